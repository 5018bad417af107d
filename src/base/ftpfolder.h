#pragma once
// A remote (ftp://) folder listed on a worker thread with libcurl. The
// listing asks for MLSD and falls back to LIST when the server does not
// know it; its entries are delivered in batches as the text arrives, so a
// large folder fills in while it is still being read. cancel() makes a
// running listing stop soon; the owner then wait()s before deleting it.
#include "base/direntry.h"

#include <QList>
#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>

class FtpFolderListing : public QThread {
    Q_OBJECT

public:
    // Why a listing ended without its entries.
    enum Failure { NoFailure, UnknownHost, Refused, LoginRefused, NotAFolder, TimedOut, Cancelled, OtherFailure };

    // folder: an ftp:// address of a folder (user and password in it, or
    // an anonymous login). A server that sends nothing for timeoutMs
    // (rounded up to whole seconds) ends the listing.
    FtpFolderListing(const QUrl& folder, int timeoutMs, QObject* parent = nullptr);
    ~FtpFolderListing() override;

    void cancel() { m_cancel = true; }
    // After the thread finished.
    Failure failure() const { return m_failure; }
    // What went wrong, for the user; empty on success.
    QString errorText() const { return m_error; }
    // Whether the server answered MLSD (else the entries came from LIST).
    bool usedMlsd() const { return m_mlsd; }
    // Bytes handed to the listing at most per delivery.
    static constexpr long bufferSize = 16 * 1024;

Q_SIGNALS:
    // Entries in the server's order; ".", and names that are not entries,
    // left out.
    void entriesArrived(const QList<DirEntry>& entries);

protected:
    void run() override;

private:
    static size_t write(char* data, size_t size, size_t count, void* self);
    static int progress(void* self, long long, long long, long long, long long);
    // One listing command; false with m_failure set when it failed.
    bool list(const char* command);

    QByteArray m_url;
    QByteArray m_user, m_password;
    int m_timeoutMs;
    std::atomic<bool> m_cancel{false};
    Failure m_failure = NoFailure;
    QString m_error;
    bool m_mlsd = false;
    bool m_sawData = false;
    bool m_parseMlsd = false;
    QByteArray m_carry;
};

// Fetches one remote file into a local file on a worker thread: the bytes
// go to a temporary name beside the destination, which takes the final
// name only when the transfer is complete.
class FtpFileFetch : public QThread {
    Q_OBJECT

public:
    FtpFileFetch(const QUrl& file, const QString& destination, int timeoutMs, QObject* parent = nullptr);
    ~FtpFileFetch() override;

    void cancel() { m_cancel = true; }
    bool ok() const { return m_error.isEmpty() && !m_cancel; }
    QString errorText() const { return m_error; }
    QString destination() const { return m_destination; }

Q_SIGNALS:
    // Bytes received so far, and the size when the server told it (else -1).
    void progressed(qint64 done, qint64 total);

protected:
    void run() override;

private:
    static int progress(void* self, long long total, long long now, long long, long long);

    QByteArray m_url;
    QByteArray m_user, m_password;
    QString m_destination;
    int m_timeoutMs;
    std::atomic<bool> m_cancel{false};
    QString m_error;
};
