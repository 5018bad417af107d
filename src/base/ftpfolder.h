#pragma once
// Remote (ftp://) folders for the directory browser.
//
// FtpFolderListing lists one folder on a worker thread: it asks for MLSD
// and falls back to LIST when the server does not know it, and delivers the
// entries in batches as the text arrives, so a large folder fills in while
// it is still being read. Entries whose names no local file system could
// hold are left out and counted; a line that never ends ends the listing.
//
// FtpFolderOperator is the browser's operator for a folder on an FTP
// server. It lists; everything that would change the server (new folders,
// removing, renaming, copying into the folder) is refused with the reason,
// and the browser does not offer it.
#include "base/direntry.h"
#include "base/folderoperator.h"
#include "base/ftplisting.h"
#include "platform/ftpclient.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A listing's entries by name (the last of a name counts), filled by the
// listing's worker as they arrive and read from any thread. It keeps the
// batches as delivered (shared with their receivers, not copied) and where
// each name is in them.
class FtpEntryIndex {
public:
    void insert(const QList<DirEntry>& entries);
    std::optional<DirEntry> find(const QString& name) const;
    void clear();

private:
    mutable QMutex m_lock;
    std::vector<QList<DirEntry>> m_batches;
    // Name -> batch (high 32 bits) and position in it.
    QHash<QString, quint64> m_where;
};

class FtpFolderListing : public FtpTransfer {
    Q_OBJECT

public:
    // folder: the ftp:// address of a folder.
    FtpFolderListing(const QUrl& folder, int timeoutMs, QObject* parent = nullptr);

    // After the thread finished: whether the server answered MLSD (else
    // the entries came from LIST).
    bool usedMlsd() const { return m_mlsd; }
    // The entries left out because their names are longer than a local
    // file system holds (kMaxEntryNameBytes); read after the thread
    // finished.
    int skipped() const { return m_skipped; }
    // Whether the listing ended at the most entries it delivers, with more
    // to come; read after the thread finished.
    bool truncated() const { return m_truncated; }

    // A server may list without end: beyond this many entries a listing
    // stops, and memory stays bounded (some 2-3 GB while these are sorted).
    static constexpr int kMaxListedEntries = 2000000;
    // A link's listing line does not say whether it leads to a folder: the
    // first kMaxProbedLinks links are held back and delivered last, each
    // one a folder when the server enters it. Asking stops after
    // kLinkProbeMs (a slow server); the links not asked stay files.
    static constexpr int kMaxProbedLinks = 1000;
    static constexpr int kLinkProbeMs = 5000;
    // Set before start: the most entries delivered.
    void setMaxEntries(int most) { m_maxEntries = most; }
    int maxEntries() const { return m_maxEntries; }

    // Set before start: only folders and the entries whose names match are
    // delivered.
    void setNameMatcher(std::shared_ptr<const NameMatcher> matcher) { m_matcher = std::move(matcher); }
    // Set before start: the delivered entries are also kept by name, each
    // batch before it is delivered.
    void setKeepIndex(bool keep) { m_index = keep ? std::make_shared<FtpEntryIndex>() : nullptr; }
    // That index (none without setKeepIndex); the listing lets go of it
    // with takeIndex once its thread finished.
    std::shared_ptr<const FtpEntryIndex> index() const { return m_index; }
    std::shared_ptr<const FtpEntryIndex> takeIndex() { return std::exchange(m_index, nullptr); }

Q_SIGNALS:
    // Entries in the server's order (links last), from the worker thread;
    // ".", and lines that name no entry, left out.
    void entriesArrived(const QList<DirEntry>& entries);

protected:
    void run() override;
    bool consume(QByteArrayView block) override;

private:
    void deliver(const QList<QByteArray>& lines);
    void send(QList<DirEntry> batch);
    // The links held back, with their kinds asked of the server.
    void deliverLinks();

    bool m_mlsd = false;
    bool m_parseMlsd = false;
    bool m_sawData = false;
    ListingLines m_lines;
    QList<DirEntry> m_links;
    int m_skipped = 0;
    int m_delivered = 0;
    int m_maxEntries = kMaxListedEntries;
    bool m_truncated = false;
    std::shared_ptr<const NameMatcher> m_matcher;
    std::shared_ptr<FtpEntryIndex> m_index;
};

class FtpFolderOperator : public FolderOperator {
    Q_OBJECT

public:
    explicit FtpFolderOperator(QObject* parent = nullptr);
    ~FtpFolderOperator() override;

    // An ftp:// address; a password in it is remembered for the session
    // and left out of everything shown.
    void setDirectory(const QString& address) override;
    QString directory() const override;
    // The folder's address, without a password.
    QUrl url() const { return m_url; }
    bool isRemote() const override { return true; }
    QString readOnlyReason() const override;
    // The address of a folder as the operator keeps it: no password, no
    // query, the path cleaned and ending with "/".
    static QUrl folderUrl(const QUrl& address);

    // What the latest listing of this folder told of the entry; "." and
    // ".." are folders. Nothing here is writable.
    DirEntry entryInfo(const QString& name) const override;
    bool entryExists(const QString& name) const override;
    // The entry's address (escaped as addresses are; no password). An
    // entry of the latest listing is addressed by the bytes the server
    // sent for its name.
    QString entryPath(const QString& name) const override;

    // The most entries a listing shows (FtpFolderListing::setMaxEntries).
    void setEntryLimit(int most) { m_entryLimit = most; }
    FsOperation* listChildren() override;
    void cancelListing(FsOperation* op) override;
    FsOperation* mkdir(const QString& name) override;
    FsOperation* remove(const QString& name) override;
    FsOperation* rename(const QString& oldName, const QString& newName) override;
    QList<FsOperation*> copy(const QStringList& sources, const QString& destinationDir, bool move) override;
    void stop() override {}

private:
    // An operation refused with the reason, reported later.
    FsOperation* refuse(FsOperation::Kind kind, const QStringList& args, FsOperation::Error code);

    QUrl m_url = QUrl(QStringLiteral("ftp://localhost/"));
    int m_entryLimit = FtpFolderListing::kMaxListedEntries;
    // The entry of the latest listing of the folder shown.
    std::optional<DirEntry> cached(const QString& name) const;
    // The index of the folder dir replaces the one before.
    void setCache(const QString& dir, std::shared_ptr<const FtpEntryIndex> index);

    // The entries of the latest listing that delivered any, and its folder:
    // the index its worker builds (10^6 inserts on the GUI thread would
    // hold up the window).
    QString m_cacheDir;
    std::shared_ptr<const FtpEntryIndex> m_cache;
    // The listing whose entries count; older ones are cancelled.
    QPointer<FsOperation> m_latest;
    QHash<FsOperation*, QPointer<FtpFolderListing>> m_listings;
};
