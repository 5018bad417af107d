#pragma once
// LocalFsOperator: the file operations of the directory browser on one local
// directory (listing, creating, removing, renaming, copying and moving),
// each an FsOperation whose start, results and end are reported by signals,
// later on the GUI thread, never inside the call that asked for it (only
// stop() reports the operations it ends at once).
//
// Listings run on a worker thread; the other operations run one after the
// other on the GUI thread, copies in chunks on a zero timer with progress
// reports, so nothing blocks the window for long.
//
// A source of a copy may be an ftp:// address: the file is fetched from the
// server (never removed there, also when moved).
//
// Safety rules: a removal never follows a link (the link goes, its target
// stays) and removes a directory only when it is empty; a rename never moves
// an entry to another directory and never replaces an existing entry; a copy
// is written under a temporary name and takes its final name only when it is
// complete, so a failed or stopped copy leaves no partial file; a move
// removes its source only after the complete copy has its final name.
#include "base/direntry.h"
#include "base/folderoperator.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QTimer;

class LocalFsOperator : public FolderOperator {
    Q_OBJECT

public:
    explicit LocalFsOperator(QObject* parent = nullptr);
    ~LocalFsOperator() override;

    // The directory worked on, an absolute path ending with "/".
    void setDirectory(const QString& path) override;
    QString directory() const override { return m_dir; }

    // The entry as the file system describes it now (a dangling link
    // counts as existing: its name is taken).
    DirEntry entryInfo(const QString& name) const override;
    bool entryExists(const QString& name) const override;
    QString entryPath(const QString& name) const override { return m_dir + name; }

    FsOperation* listChildren() override;
    void cancelListing(FsOperation* op) override;
    FsOperation* mkdir(const QString& name) override;
    FsOperation* remove(const QString& name) override;
    FsOperation* rename(const QString& oldName, const QString& newName) override;
    // Sources are local paths or ftp:// addresses of files.
    QList<FsOperation*> copy(const QStringList& sources, const QString& destinationDir, bool move) override;

    // Stops every operation but listings: a copy under way removes what it
    // wrote; queued operations end as stopped without running. Their ends
    // are reported at once, inside this call (block the signals to hear
    // nothing).
    void stop() override;

    // Bytes a copy moves per timer tick.
    static constexpr qint64 chunkSize = 1 << 20;

private:
    struct CopyJob;

    FsOperation* enqueue(FsOperation::Kind kind, const QStringList& args);
    void scheduleNext();
    void runNext();
    void runMkdir(FsOperation* op);
    void runRemove(FsOperation* op);
    void runRename(FsOperation* op);
    void startCopy(FsOperation* get);
    // The copy of a file on an FTP server: fetched on a worker thread.
    void startRemoteCopy();
    void remoteCopyEnded();
    void copyStep();
    void endCopy(bool ok);

    QString m_dir = QStringLiteral("/");
    QList<QPointer<FsOperation>> m_queue;  // waiting operations, in order
    QTimer* m_queueTimer = nullptr;
    QTimer* m_copyTimer = nullptr;
    std::unique_ptr<CopyJob> m_copy;  // the copy under way
    bool m_running = false;           // an operation of the queue is under way
    // The stop flag of each listing's scan, shared with its worker.
    QHash<const FsOperation*, std::shared_ptr<std::atomic<bool>>> m_listingStops;
};

// Renames without ever replacing an entry that exists at the new path;
// false with the reason in error otherwise.
bool renameWithoutReplacing(const QString& from, const QString& to, QString* error);
