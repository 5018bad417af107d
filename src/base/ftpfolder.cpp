#include "base/ftpfolder.h"

#include "base/ftplisting.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <curl/curl.h>

#include <exception>
#include <mutex>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("DirBrowser", text); }

// The library's global set-up is not thread-safe: done once, on the thread
// that makes the first worker (the GUI thread).
void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The address without its user and password, which go to the library
// apart (so they never show in a message).
QByteArray plainAddress(const QUrl& url, QByteArray* user, QByteArray* password)
{
    *user = url.userName(QUrl::FullyDecoded).toUtf8();
    *password = url.password(QUrl::FullyDecoded).toUtf8();
    QUrl plain = url;
    plain.setUserInfo(QString());
    return plain.toEncoded();
}

long timeoutSeconds(int ms) { return std::max(1L, long((ms + 999) / 1000)); }

void commonOptions(CURL* curl, const QByteArray& url, const QByteArray& user, const QByteArray& password,
                   int timeoutMs)
{
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeoutSeconds(timeoutMs));
    // A transfer that stalls ends as well.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeoutSeconds(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

} // namespace

// ---------------------------------------------------------------------------
// Listing

FtpFolderListing::FtpFolderListing(const QUrl& folder, int timeoutMs, QObject* parent)
    : QThread(parent), m_timeoutMs(timeoutMs)
{
    initCurl();
    QUrl dir = folder;
    if (!dir.path().endsWith(QLatin1Char('/')))
        dir.setPath(dir.path() + QLatin1Char('/'));
    m_url = plainAddress(dir, &m_user, &m_password);
}

FtpFolderListing::~FtpFolderListing()
{
    cancel();
    wait();
}

size_t FtpFolderListing::write(char* data, size_t size, size_t count, void* self)
{
    auto* l = static_cast<FtpFolderListing*>(self);
    const size_t n = size * count;
    if (l->m_cancel)
        return 0;
    l->m_sawData = true;
    QList<DirEntry> batch;
    const QDate today = QDate::currentDate();
    for (const QByteArray& line : takeListingLines(l->m_carry, QByteArrayView(data, qsizetype(n)))) {
        const std::optional<DirEntry> e = l->m_parseMlsd ? parseMlsdLine(line) : parseListLine(line, today);
        if (e)
            batch.push_back(*e);
    }
    if (!batch.isEmpty())
        Q_EMIT l->entriesArrived(batch);
    return n;
}

int FtpFolderListing::progress(void* self, long long, long long, long long, long long)
{
    return static_cast<FtpFolderListing*>(self)->m_cancel ? 1 : 0;
}

bool FtpFolderListing::list(const char* command)
{
    CURL* curl = curl_easy_init();
    if (!curl) {
        m_failure = OtherFailure;
        m_error = tr("The FTP client could not be started.");
        return false;
    }
    commonOptions(curl, m_url, m_user, m_password, m_timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, bufferSize);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &FtpFolderListing::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &FtpFolderListing::progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    m_parseMlsd = qstrcmp(command, "MLSD") == 0;
    m_carry.clear();
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK) {
        // A last line without its line break.
        if (!m_carry.isEmpty()) {
            const QByteArray last = std::exchange(m_carry, {});
            const std::optional<DirEntry> e =
                m_parseMlsd ? parseMlsdLine(last) : parseListLine(last, QDate::currentDate());
            if (e)
                Q_EMIT entriesArrived({*e});
        }
        return true;
    }
    const QString host = QUrl::fromEncoded(m_url).host();
    const QString why = QString::fromUtf8(detail[0] ? detail : curl_easy_strerror(rc));
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
        m_failure = UnknownHost;
        m_error = tr("Host %1 not found").arg(host);
        break;
    case CURLE_COULDNT_CONNECT:
        m_failure = Refused;
        m_error = tr("Connection to %1 refused").arg(host);
        break;
    case CURLE_LOGIN_DENIED:
        m_failure = LoginRefused;
        m_error = tr("Login to %1 refused").arg(host);
        break;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
        m_failure = NotAFolder;
        m_error = tr("%1 is not a folder on %2").arg(QUrl::fromEncoded(m_url).path(), host);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        m_failure = TimedOut;
        m_error = tr("%1 did not answer in time").arg(host);
        break;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
        m_failure = m_cancel ? Cancelled : OtherFailure;
        m_error = m_cancel ? tr("Stopped") : why;
        break;
    default:
        m_failure = OtherFailure;
        m_error = tr("Listing %1 failed: %2").arg(QUrl::fromEncoded(m_url).toDisplayString(), why);
        break;
    }
    return false;
}

void FtpFolderListing::run()
{
    try {
        m_mlsd = list("MLSD");
        // A server that does not know MLSD refuses it after the folder was
        // entered; LIST then gives the entries. Other failures stand.
        if (!m_mlsd && !m_sawData && !m_cancel &&
            (m_failure == OtherFailure || m_failure == NotAFolder)) {
            const Failure first = m_failure;
            const QString firstError = m_error;
            m_failure = NoFailure;
            m_error.clear();
            if (!list("LIST") && first == NotAFolder && m_failure != NotAFolder) {
                m_failure = first;
                m_error = firstError;
            }
        }
    } catch (const std::exception& e) {
        m_failure = OtherFailure;
        m_error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        m_failure = OtherFailure;
        m_error = tr("The listing failed.");
    }
}

// ---------------------------------------------------------------------------
// Fetching one file

FtpFileFetch::FtpFileFetch(const QUrl& file, const QString& destination, int timeoutMs, QObject* parent)
    : QThread(parent), m_destination(destination), m_timeoutMs(timeoutMs)
{
    initCurl();
    m_url = plainAddress(file, &m_user, &m_password);
}

FtpFileFetch::~FtpFileFetch()
{
    cancel();
    wait();
}

int FtpFileFetch::progress(void* self, long long total, long long now, long long, long long)
{
    auto* f = static_cast<FtpFileFetch*>(self);
    if (now > 0)
        Q_EMIT f->progressed(now, total > 0 ? total : -1);
    return f->m_cancel ? 1 : 0;
}

void FtpFileFetch::run()
{
    try {
        QSaveFile out(m_destination);
        if (!out.open(QIODevice::WriteOnly)) {
            m_error = tr("Could not write\n%1\n%2").arg(m_destination, out.errorString());
            return;
        }
        CURL* curl = curl_easy_init();
        if (!curl) {
            m_error = tr("The FTP client could not be started.");
            return;
        }
        commonOptions(curl, m_url, m_user, m_password, m_timeoutMs);
        auto write = +[](char* data, size_t size, size_t count, void* file) -> size_t {
            auto* f = static_cast<QSaveFile*>(file);
            const qint64 n = qint64(size * count);
            return f->write(data, n) == n ? size_t(n) : 0;
        };
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &FtpFileFetch::progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        char detail[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
        const CURLcode rc = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (rc != CURLE_OK) {
            out.cancelWriting();
            m_error = m_cancel ? tr("Stopped")
                               : tr("Could not fetch\n%1\n%2")
                                     .arg(QUrl::fromEncoded(m_url).toDisplayString(),
                                          QString::fromUtf8(detail[0] ? detail : curl_easy_strerror(rc)));
            return;
        }
        if (!out.commit())
            m_error = tr("Could not write\n%1\n%2").arg(m_destination, out.errorString());
    } catch (const std::exception& e) {
        m_error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        m_error = tr("The transfer failed.");
    }
}
