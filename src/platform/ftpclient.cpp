#include "platform/ftpclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QStringList>

#include "core/savefile.h"
#include "platform/curlloader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <string_view>

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A byte below 0x20 (a CR, LF, NUL ...): a command to an FTP server cannot
// carry it.
bool holdsControlCharacter(const QByteArray& bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::atomic<int> timeoutMs{30000};

// "user@host:port" of an address: the key of a remembered password.
QString loginKey(const QUrl& url)
{
    return url.userName(QUrl::FullyDecoded) + QLatin1Char('@') + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(21));
}

struct Passwords {
    QMutex lock;
    QHash<QString, QString> byLogin;
};

Passwords& passwords()
{
    static Passwords p;
    return p;
}

QString schemeOf(const QString& text)
{
    // A scheme is letters, digits, "+", "-" and "." before "://", starting
    // with a letter.
    const qsizetype colon = text.indexOf(QLatin1String("://"));
    if (colon <= 0)
        return QString();
    const QString scheme = text.left(colon);
    if (!scheme.at(0).isLetter())
        return QString();
    for (const QChar c : scheme)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            return QString();
    return scheme.toLower();
}

} // namespace

namespace kro {

bool isFtpAddress(const QString& text) { return schemeOf(text) == QLatin1String("ftp"); }

bool isUnsupportedAddress(const QString& text)
{
    const QString scheme = schemeOf(text);
    return !scheme.isEmpty() && scheme != QLatin1String("ftp") && scheme != QLatin1String("file");
}

void rememberFtpPassword(const QUrl& url)
{
    if (url.userName().isEmpty() || url.password().isEmpty())
        return;
    Passwords& p = passwords();
    const QMutexLocker locked(&p.lock);
    p.byLogin.insert(loginKey(url), url.password(QUrl::FullyDecoded));
}

QUrl withRememberedPassword(const QUrl& url)
{
    if (url.userName().isEmpty() || !url.password().isEmpty())
        return url;
    Passwords& p = passwords();
    const QMutexLocker locked(&p.lock);
    const auto it = p.byLogin.constFind(loginKey(url));
    if (it == p.byLogin.constEnd())
        return url;
    QUrl with = url;
    with.setPassword(*it, QUrl::DecodedMode);
    return with;
}

QString ftpDisplayText(const QUrl& url) { return url.toString(QUrl::RemovePassword); }

QString ftpNameText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = utf8.decode(bytes);
    if (utf8.hasError())
        name = QString::fromLatin1(bytes.data(), bytes.size());
    return name;
}

QString ftpFileName(const QUrl& url)
{
    // The escaped form: decoding it whole would turn bytes that are not
    // UTF-8 into replacement characters.
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    return ftpNameText(QByteArray::fromPercentEncoding(path.mid(path.lastIndexOf('/') + 1)));
}

bool isLookupableHost(const QString& host)
{
    if (host.isEmpty())
        return false;
    // An IPv6 address (the address keeps its colons, without brackets).
    if (host.contains(QLatin1Char(':')))
        return true;
    const QStringList labels = host.split(QLatin1Char('.'));
    auto numeric = [](const QString& label) {
        return !label.isEmpty() && std::all_of(label.begin(), label.end(), [](QChar c) { return c.isDigit(); });
    };
    if (!numeric(labels.last()))
        return true;
    // Digits last: only an IPv4 address, as the address parser writes it.
    if (labels.size() != 4)
        return false;
    return std::all_of(labels.begin(), labels.end(),
                       [&](const QString& l) { return numeric(l) && l.size() <= 3 && l.toInt() <= 255; });
}

int ftpTimeoutMs() { return timeoutMs; }

void setFtpTimeoutMs(int ms) { timeoutMs = std::max(1, ms); }

} // namespace kro

// ---------------------------------------------------------------------------

FtpTransfer::FtpTransfer(const QUrl& url, int timeoutMs, QObject* parent) : QThread(parent), m_timeoutMs(timeoutMs)
{
    const QUrl full = kro::withRememberedPassword(url);
    m_user = full.userName(QUrl::FullyDecoded).toUtf8();
    m_password = full.password(QUrl::FullyDecoded).toUtf8();
    QUrl plain = full;
    plain.setUserInfo(QString());
    m_url = plain.toEncoded();
    m_display = kro::ftpDisplayText(full);
}

FtpTransfer::~FtpTransfer()
{
    cancel();
    wait();
}

QString FtpTransfer::displayAddress() const { return m_display; }

void FtpTransfer::setFailure(Failure failure, const QString& text)
{
    m_failure = failure;
    m_error = text;
}

size_t FtpTransfer::write(char* data, size_t size, size_t count, void* self)
{
    auto* t = static_cast<FtpTransfer*>(self);
    const size_t n = size * count;
    if (t->m_cancel)
        return 0;
    // A listing's bytes were taken as they came (takeRaw); these are the
    // library's copy with its line ends changed.
    if (t->m_listing)
        return t->m_consumeRefused ? 0 : n;
    if (!t->consume(QByteArrayView(data, qsizetype(n)))) {
        t->m_consumeRefused = true;
        return 0;
    }
    return n;
}

void FtpTransfer::takeRaw(QByteArrayView data)
{
    if (m_cancel || m_consumeRefused)
        return;
    if (!consume(data))
        m_consumeRefused = true;
}

int FtpTransfer::progress(void* self, long long dlTotal, long long dlNow, long long, long long)
{
    auto* t = static_cast<FtpTransfer*>(self);
    if (dlNow > 0)
        t->moved(dlNow, dlTotal > 0 ? dlTotal : -1);
    return t->m_cancel || t->m_consumeRefused ? 1 : 0;
}

void FtpTransfer::reach(Stage stage)
{
    if (stage <= m_stage)
        return;
    m_stage = stage;
    reached(stage);
}

struct FtpTransfer::StageHooks {
    // A socket for the server is made once its address is known: the
    // lookup is over and connecting starts (the data connection's socket
    // comes later and changes nothing).
    static int socketMade(void* self, curl_socket_t, curlsocktype)
    {
        static_cast<FtpTransfer*>(self)->reach(Connecting);
        return CURL_SOCKOPT_OK;
    }

    // The control connection's lines as the library sends and receives
    // them: the server's replies tell what it accepted. Only reply codes,
    // the last refusal and the QUIT command are looked at; nothing else is
    // kept (the PASS line holds the password). And a listing's bytes as
    // they came from the server.
    static int traced(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        auto* t = static_cast<FtpTransfer*>(self);
        if (type == CURLINFO_DATA_IN && t->m_listing) {
            t->takeRaw(QByteArrayView(data, qsizetype(size)));
            return 0;
        }
        const std::string_view text(data, size);
        if (type == CURLINFO_HEADER_OUT) {
            if (text.starts_with("QUIT"))
                t->reach(Closing);
            return 0;
        }
        if (type != CURLINFO_HEADER_IN)
            return 0;
        // A reply may come as several lines; its last line, "NNN text",
        // carries the code.
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view line = text.substr(start, end - start);
            start = end + 1;
            if (line.size() < 4 || line[3] != ' ')
                continue;
            const std::string_view code = line.substr(0, 3);
            if (code == "220")
                t->reach(Connected);
            else if (code == "230" || code == "232")
                t->reach(LoggedIn);
            // The last refusal before the client says QUIT, unless a later
            // command succeeded (a client tries EPSV before PASV).
            if (t->m_stage < Closing)
                t->m_reply = code[0] == '4' || code[0] == '5' ? replyText(line) : QString();
        }
        return 0;
    }

    // A reply line as the user reads it: its bytes as a name's (UTF-8 or
    // Latin-1), control characters as blanks, at most 300 bytes.
    static QString replyText(std::string_view line)
    {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
            line.remove_suffix(1);
        constexpr std::size_t most = 300;
        const bool cut = line.size() > most;
        QByteArray bytes(line.data(), qsizetype(std::min(line.size(), most)));
        for (char& c : bytes)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = ' ';
        QString text = kro::ftpNameText(bytes);
        if (cut)
            text += QStringLiteral("...");
        return text;
    }
};

void FtpTransfer::setCommonOptions(const kro::curl::Api* lib, void* curl)
{
    const long seconds = std::max(1L, long((m_timeoutMs + 999) / 1000));
    const auto set = lib->easy_setopt;
    set(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    if (!m_user.isEmpty()) {
        set(curl, CURLOPT_USERNAME, m_user.constData());
        set(curl, CURLOPT_PASSWORD, m_password.constData());
    }
    set(curl, CURLOPT_NOSIGNAL, 1L);
    set(curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeoutMs));
    set(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    // A transfer that stalls ends as well.
    set(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(curl, CURLOPT_LOW_SPEED_TIME, seconds);
    // Cancelling is seen at least once a second.
    int (*mover)(void*, long long, long long, long long, long long) = &FtpTransfer::progress;
    set(curl, CURLOPT_NOPROGRESS, 0L);
    set(curl, CURLOPT_XFERINFOFUNCTION, mover);
    set(curl, CURLOPT_XFERINFODATA, static_cast<void*>(this));
}

std::vector<int> FtpTransfer::probeFolders(const QList<QByteArray>& names, int mostMs)
{
    std::vector<int> kinds(std::size_t(names.size()), -1);
    if (names.isEmpty() || m_cancel || !m_url.endsWith('/'))
        return kinds;
    // No listing runs now (one that ended at its most entries was refused).
    m_listing = false;
    m_consumeRefused = false;
    const kro::curl::Api* lib = kro::curl::api(nullptr);
    CURL* curl = lib ? lib->easy_init() : nullptr;
    if (!curl)
        return kinds;
    const auto set = lib->easy_setopt;
    setCommonOptions(lib, curl);
    // One connection for all: each name costs a CWD to it and one back.
    set(curl, CURLOPT_NOBODY, 1L);
    set(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    QElapsedTimer clock;
    clock.start();
    for (qsizetype i = 0; i < names.size() && !m_cancel && clock.elapsed() < mostMs; ++i) {
        const QByteArray& name = names[i];
        if (name.isEmpty() || name.contains('/') || holdsControlCharacter(name))
            continue;
        const QByteArray url = m_url + name.toPercentEncoding() + '/';
        set(curl, CURLOPT_URL, url.constData());
        const CURLcode rc = lib->easy_perform(curl);
        if (rc == CURLE_OK)
            kinds[std::size_t(i)] = 1;
        else if (rc == CURLE_REMOTE_ACCESS_DENIED)
            kinds[std::size_t(i)] = 0;
        else
            break;  // the connection failed: the rest stay unknown
    }
    lib->easy_cleanup(curl);
    return kinds;
}

namespace {

// Why a path is not sent, or nothing. A command ends at its line break,
// and servers differ in what they make of a CR or other control character
// before it (one takes it as part of the name, one replaces it, one ends
// the command there): such a name could name another entry. The CR NUL of
// the protocol's first definition is understood by none of the common
// servers. So it is not sent at all.
QString controlCharacterRefusal(const QUrl& address, bool listing)
{
    const QByteArray encoded = address.path(QUrl::FullyEncoded).toLatin1();
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
    if (!holdsControlCharacter(bytes))
        return {};
    const QString shown = QString::fromLatin1(encoded);
    return listing ? FtpTransfer::tr("%1 on %2 is not listed: its name holds a control character such as a CR, "
                                     "which a command to an FTP server cannot carry.")
                         .arg(shown, address.host())
                   : FtpTransfer::tr("%1 on %2 is not fetched: its name holds a control character such as a CR, "
                                     "which a command to an FTP server cannot carry.")
                         .arg(shown, address.host());
}

} // namespace

bool FtpTransfer::perform(const char* command)
{
    m_failure = NoFailure;
    m_error.clear();
    m_reply.clear();
    m_consumeRefused = false;
    m_listing = command != nullptr;
    m_stage = 0;
    const QUrl plain = QUrl::fromEncoded(m_url);
    if (!kro::isLookupableHost(plain.host())) {
        setFailure(UnknownHost, tr("Host %1 not found.").arg(plain.host()));
        return false;
    }
    if (const QString refusal = controlCharacterRefusal(plain, command != nullptr); !refusal.isEmpty()) {
        setFailure(OtherFailure, refusal);
        return false;
    }
    QString unavailable;
    const kro::curl::Api* lib = kro::curl::api(&unavailable);
    if (!lib) {
        setFailure(OtherFailure, unavailable);
        return false;
    }
    CURL* curl = lib->easy_init();
    if (!curl) {
        setFailure(OtherFailure, tr("The FTP client could not be started."));
        return false;
    }
    const auto set = lib->easy_setopt;
    setCommonOptions(lib, curl);
    set(curl, CURLOPT_URL, m_url.constData());
    // Small blocks, so that a listing is handed on as it arrives.
    set(curl, CURLOPT_BUFFERSIZE, 16L * 1024L);
    // The library's own callbacks are C functions through a pointer each.
    size_t (*writer)(char*, size_t, size_t, void*) = &FtpTransfer::write;
    set(curl, CURLOPT_WRITEFUNCTION, writer);
    set(curl, CURLOPT_WRITEDATA, static_cast<void*>(this));
    if (m_sizeLimit >= 0)
        set(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_sizeLimit));
    if (command)
        set(curl, CURLOPT_CUSTOMREQUEST, command);
    // The stages as they are reached. The connection closes with the
    // request, so its QUIT is seen as well.
    int (*socketMade)(void*, curl_socket_t, curlsocktype) = &StageHooks::socketMade;
    int (*traced)(CURL*, curl_infotype, char*, size_t, void*) = &StageHooks::traced;
    set(curl, CURLOPT_SOCKOPTFUNCTION, socketMade);
    set(curl, CURLOPT_SOCKOPTDATA, static_cast<void*>(this));
    set(curl, CURLOPT_DEBUGFUNCTION, traced);
    set(curl, CURLOPT_DEBUGDATA, static_cast<void*>(this));
    set(curl, CURLOPT_VERBOSE, 1L);
    set(curl, CURLOPT_FORBID_REUSE, 1L);
    char detail[CURL_ERROR_SIZE] = {};
    set(curl, CURLOPT_ERRORBUFFER, detail);
    {
        // A numeric address is not looked up.
        const QByteArray host = QUrl::fromEncoded(m_url).host().toUtf8();
        unsigned char address[sizeof(in6_addr)];
        const bool numeric = ::inet_pton(AF_INET, host.constData(), address) == 1 ||
                             ::inet_pton(AF_INET6, host.constData(), address) == 1;
        if (!numeric)
            reach(HostLookup);
    }
    const CURLcode rc = lib->easy_perform(curl);
    long osError = 0;
    lib->easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
    lib->easy_cleanup(curl);
    // The library takes a 450 reply to a listing command for "no files":
    // a folder the server would not list now is no empty folder.
    const bool listingRefused = rc == CURLE_OK && command && !m_reply.isEmpty();
    if (rc == CURLE_OK && !m_consumeRefused && !listingRefused)
        return true;

    const QString host = plain.port() > 0 ? plain.host() + QLatin1Char(':') + QString::number(plain.port())
                                          : plain.host();
    const QString path = plain.path(QUrl::FullyDecoded);
    const QString why = QString::fromUtf8(detail[0] ? detail : lib->easy_strerror(rc)).trimmed();
    if (m_cancel) {
        setFailure(Cancelled, tr("Stopped."));
        return false;
    }
    if (m_consumeRefused) {
        // The subclass said why, or nothing more is known.
        if (m_failure == NoFailure)
            setFailure(OtherFailure, tr("The transfer from %1 failed.").arg(host));
        return false;
    }
    switch (listingRefused ? NotFound : failureOf(rc)) {
    case UnknownHost:
        setFailure(UnknownHost, tr("Host %1 not found.").arg(plain.host()));
        break;
    case Refused:
        setFailure(Refused, osError == ECONNREFUSED ? tr("Connection to %1 refused.").arg(host)
                                                    : tr("Could not connect to %1: %2").arg(host, why));
        break;
    case LoginRefused:
        setFailure(LoginRefused, m_user.isEmpty()
                                     ? tr("Login to %1 refused: the server takes no anonymous login.").arg(host)
                                     : tr("Login to %1 as %2 refused.").arg(host, QString::fromUtf8(m_user)));
        break;
    case NotFound:
        // The server knows why: a missing entry, no permission, not a
        // folder.
        if (!m_reply.isEmpty())
            setFailure(NotFound, command ? tr("%1 refused to list %2: %3").arg(host, path, m_reply)
                                         : tr("%1 refused to send %2: %3").arg(host, path, m_reply));
        else
            setFailure(NotFound, command ? tr("%1 is not a folder on %2.").arg(path, host)
                                         : tr("There is no file %1 on %2.").arg(path, host));
        break;
    case TooLarge:
        setFailure(TooLarge, tr("The file %1 on %2 is larger than %3 bytes.").arg(path, host).arg(m_sizeLimit));
        break;
    case TimedOut:
        setFailure(TimedOut, tr("%1 did not answer within %2 s.").arg(host).arg((m_timeoutMs + 999) / 1000));
        break;
    default:
        setFailure(OtherFailure, tr("The transfer from %1 failed: %2").arg(host, why));
        break;
    }
    return false;
}

FtpTransfer::Failure FtpTransfer::failureOf(int curlCode)
{
    switch (curlCode) {
    case CURLE_OK:
        return NoFailure;
    case CURLE_COULDNT_RESOLVE_HOST:
        return UnknownHost;
    case CURLE_COULDNT_CONNECT:
        return Refused;
    case CURLE_LOGIN_DENIED:
        return LoginRefused;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
        return NotFound;
    case CURLE_FILESIZE_EXCEEDED:
        return TooLarge;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return TimedOut;
    default:
        return OtherFailure;
    }
}

// ---------------------------------------------------------------------------

FtpFileFetch::FtpFileFetch(const QUrl& file, const QString& destination, int timeoutMs, QObject* parent)
    : FtpTransfer(file, timeoutMs, parent), m_destination(destination)
{
}

FtpFileFetch::~FtpFileFetch()
{
    cancel();
    wait();
}

bool FtpFileFetch::consume(QByteArrayView block)
{
    const char* p = block.data();
    qsizetype left = block.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            m_writeError = n < 0 ? errno : EIO;
            setFailure(OtherFailure, tr("Could not write\n%1\n%2")
                                         .arg(m_destination, kro::systemReason(m_writeError)));
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

void FtpFileFetch::moved(qint64 done, qint64 total)
{
    if (done == m_reported)
        return;
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    // The first report, the last one of a known size, and then one each
    // 50 ms.
    if (m_reported >= 0 && done != total && now - m_reportedAtMs < 50)
        return;
    m_reported = done;
    m_reportedAtMs = now;
    Q_EMIT progressed(done, total);
}

void FtpFileFetch::run()
{
    const QByteArray path = QFile::encodeName(m_destination);
    try {
        m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            setFailure(OtherFailure,
                       tr("Could not write\n%1\n%2").arg(m_destination, kro::systemReason(errno)));
            return;
        }
        bool ok = perform(nullptr);
        // The bytes must be on the disk before the copy counts.
        if (ok && ::fsync(m_fd) != 0) {
            m_writeError = errno;
            setFailure(OtherFailure,
                       tr("Could not write\n%1\n%2").arg(m_destination, kro::systemReason(errno)));
            ok = false;
        }
        if (::close(m_fd) != 0 && ok) {
            m_writeError = errno;
            setFailure(OtherFailure,
                       tr("Could not write\n%1\n%2").arg(m_destination, kro::systemReason(errno)));
            ok = false;
        }
        m_fd = -1;
        if (!ok)
            ::unlink(path.constData());
    } catch (const std::exception& e) {
        setFailure(OtherFailure, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        setFailure(OtherFailure, tr("The transfer failed."));
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(path.constData());
    }
}
