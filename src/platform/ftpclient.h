#pragma once
// FTP with libcurl on worker threads: FtpTransfer runs one request to a
// server (a folder listing or the bytes of one file) and hands what arrives
// to its subclass on the worker thread; FtpFileFetch writes one remote file
// into a new local file. The library is loaded by the first transfer
// (platform/curlloader.h); when it cannot be, the transfer fails and says
// why. cancel() makes a running transfer stop soon (the
// library is asked at least once a second); the owner wait()s before it
// deletes a worker, which the destructor of each subclass does itself (its
// consume() must not run once the subclass is gone).
//
// Passwords never show: an address keeps its user name in every text the
// program shows, and the password of a user on a server, once given in an
// address, is remembered for the session (rememberFtpPassword), so that
// addresses built later without it still log in.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <vector>

namespace kro::curl {
struct Api;
}

namespace kro {

// Whether a text is an ftp:// address (the only remote scheme the program
// lists and fetches).
bool isFtpAddress(const QString& text);
// Whether a text names another scheme than file:// and ftp:// ("http://",
// "sftp://", ...): an address the program cannot open.
bool isUnsupportedAddress(const QString& text);

// The password given for the address's user on its server, kept for the
// session; an address without a password takes the one remembered.
void rememberFtpPassword(const QUrl& url);
QUrl withRememberedPassword(const QUrl& url);
// The address as the program shows it: no password.
QString ftpDisplayText(const QUrl& url);

// A name as an FTP server sent it, as the program shows it: UTF-8, or
// Latin-1 when the bytes are not valid UTF-8.
QString ftpNameText(QByteArrayView bytes);
// The name of the file an ftp:// address ends in, read as ftpNameText
// reads the bytes the address names (its escapes decoded): the local name
// of a copy.
QString ftpFileName(const QUrl& url);

// Whether a host name may be looked up: false for a name that is neither
// an address nor a name the name service could know (empty, or a last label
// of digits only such as "no-such-host.0" or "300.1.1.1": top-level domains
// are never numeric). Such a name is not found, without any query.
bool isLookupableHost(const QString& host);

// How long a server may stay silent before a transfer ends (30 s unless
// changed; tests shorten it).
int ftpTimeoutMs();
void setFtpTimeoutMs(int ms);

} // namespace kro

class FtpTransfer : public QThread {
    Q_OBJECT

public:
    // Why a transfer ended without its data.
    enum Failure { NoFailure, UnknownHost, Refused, LoginRefused, NotFound, TimedOut, Cancelled, TooLarge, OtherFailure };
    // The points a request passes, in this order: the host name is looked
    // up (not for a numeric address), the control connection is being
    // made, the server greeted, it took the login, the client says QUIT.
    // A request that fails stops at the last one it really reached.
    enum Stage { HostLookup = 1, Connecting, Connected, LoggedIn, Closing };

    // url: the ftp:// address (a remembered password is added); a server
    // that sends nothing for timeoutMs (rounded up to whole seconds) ends
    // the transfer.
    FtpTransfer(const QUrl& url, int timeoutMs, QObject* parent = nullptr);
    ~FtpTransfer() override;

    // The failure a libcurl result code stands for (CURLE_OK: NoFailure).
    static Failure failureOf(int curlCode);

    void cancel() { m_cancel = true; }
    bool isCancelled() const { return m_cancel; }
    // After the thread finished.
    Failure failure() const { return m_failure; }
    // What went wrong, for the user (no password in it); empty on success.
    // A path the server refused (a folder it would not enter, a file it
    // would not send) is reported with the server's own reply.
    QString errorText() const { return m_error; }
    // The address without its password.
    QString displayAddress() const;

protected:
    // One request: with a command (MLSD, LIST) that listing of the folder
    // the address names, without one the file's bytes. False, with the
    // failure and its text set, when it failed.
    bool perform(const char* command);
    // Called on the worker thread with each block that arrives; false
    // stops the transfer (it then fails as cancelled, or as set before).
    virtual bool consume(QByteArrayView block) = 0;
    // Called on the worker thread as the transfer moves: the bytes so far
    // and the whole size when the server told it (else -1).
    virtual void moved(qint64 done, qint64 total) {}
    // Called on the worker thread when a request reaches a stage (each at
    // most once a request, in the order of Stage).
    virtual void reached(Stage stage) {}
    void setFailure(Failure failure, const QString& text);
    // Which of the names of the folder this transfer's address names are
    // folders: each is entered (CWD) on one connection of its own. 1 for a
    // folder, 0 for an entry the server does not enter (a file, a link to
    // nothing, a folder it refuses), -1 where nothing is known: asking
    // stops once mostMs have passed, when cancelled, or when the connection
    // fails. For links, whose listing lines do not tell what they lead to.
    std::vector<int> probeFolders(const QList<QByteArray>& names, int mostMs);
    // A file the server says is larger than this fails as TooLarge before
    // its bytes come (set before the thread starts; negative: no limit).
    void setSizeLimit(qint64 bytes) { m_sizeLimit = bytes; }

private:
    // The options every request sets: login, time limits, the protocol and
    // the progress callback that sees a cancel.
    void setCommonOptions(const kro::curl::Api* lib, void* curl);
    static size_t write(char* data, size_t size, size_t count, void* self);
    // A listing's bytes as the server sent them. The library hands a
    // listing on with its line ends changed, a lone CR made a line break
    // too: a name holding a CR would come as two lines. So a listing is
    // taken from the library's trace of the data it receives instead.
    void takeRaw(QByteArrayView data);
    static int progress(void* self, long long dlTotal, long long dlNow, long long, long long);
    // The library's callbacks that follow a request's stages.
    struct StageHooks;
    friend struct StageHooks;
    void reach(Stage stage);

    QByteArray m_url;  // without user and password
    QByteArray m_user, m_password;
    QString m_display;
    int m_timeoutMs;
    std::atomic<bool> m_cancel{false};
    Failure m_failure = NoFailure;
    QString m_error;
    bool m_consumeRefused = false;
    bool m_listing = false;  // the running request lists a folder
    QString m_reply;  // the last reply that refused a command, as the server sent it
    qint64 m_sizeLimit = -1;
    int m_stage = 0; // the last Stage reached by the running request
};

// One remote file fetched into a local file that must not exist yet; a
// fetch that fails or is cancelled removes what it wrote.
class FtpFileFetch : public FtpTransfer {
    Q_OBJECT

public:
    FtpFileFetch(const QUrl& file, const QString& destination, int timeoutMs, QObject* parent = nullptr);
    ~FtpFileFetch() override;

    bool ok() const { return isFinished() && failure() == NoFailure; }
    QString destination() const { return m_destination; }
    // The system's error number when the local file could not be written
    // (a full disk: ENOSPC); 0 otherwise. After the thread finished.
    int writeError() const { return m_writeError; }

Q_SIGNALS:
    // Bytes received so far and the file's size when the server told it
    // (else -1); from the worker thread, at most every 50 ms (a fast
    // server must not flood the receiving thread with reports).
    void progressed(qint64 done, qint64 total);

protected:
    void run() override;
    bool consume(QByteArrayView block) override;
    void moved(qint64 done, qint64 total) override;

private:
    QString m_destination;
    int m_fd = -1;
    int m_writeError = 0;
    qint64 m_reported = -1;
    qint64 m_reportedAtMs = 0;
};
