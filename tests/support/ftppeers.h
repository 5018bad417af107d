#pragma once
// FTP servers on loopback for what the plain pyftpdlib server of webpeers.h
// does not do: pyftpdlib with its handler changed (no MLSD, names passed on
// as the bytes they are), and a small server of our own that sends any
// listing text, however malformed or endless.
#include "support/peers.h"
#include "support/webpeers.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kro::test {

// A file made under the bytes of its path (which need not be UTF-8), and
// removed when the object goes: a temporary folder of the toolkit cannot
// remove a name that is not UTF-8.
class RawNamedFile {
public:
    RawNamedFile(const QByteArray& path, const QByteArray& content) : m_path(path)
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        m_ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        ::close(fd);
    }
    ~RawNamedFile() { ::unlink(m_path.constData()); }
    RawNamedFile(const RawNamedFile&) = delete;
    RawNamedFile& operator=(const RawNamedFile&) = delete;
    bool ok() const { return m_ok; }

private:
    QByteArray m_path;
    bool m_ok = false;
};

// pyftpdlib serving a folder read-only to anonymous logins, its handler
// changed: without MLSD (clients must fall back to LIST), with names read
// and sent as the bytes they are on the disk (pyftpdlib otherwise replaces
// bytes that are not UTF-8), and accepting a login with another reply code
// (232, "logged in, authorised by the security data exchange", in place of
// 230).
class TweakedFtpServer : public PythonPeer {
public:
    struct Tweaks {
        bool mlsd = true;
        bool rawNames = false;
        int loginReply = 230;
    };
    TweakedFtpServer(const QString& folder, Tweaks tweaks)
        : PythonPeer({QStringLiteral("-c"), script(tweaks), QStringLiteral("%PORT%"), folder})
    {
    }

private:
    static QString script(Tweaks tweaks)
    {
        QString script = QStringLiteral(
            "import sys\n"
            "from pyftpdlib.authorizers import DummyAuthorizer\n"
            "from pyftpdlib.handlers import FTPHandler\n"
            "from pyftpdlib.servers import FTPServer\n"
            "a = DummyAuthorizer()\n"
            "a.add_anonymous(sys.argv[2])\n"
            "class H(FTPHandler):\n"
            "    pass\n"
            "H.authorizer = a\n");
        if (!tweaks.mlsd)
            script += QStringLiteral("H.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items()"
                                     " if k not in ('MLSD', 'MLST')}\n");
        if (tweaks.rawNames)
            script += QStringLiteral("H.unicode_errors = 'surrogateescape'\n");
        if (tweaks.loginReply != 230)
            script += QStringLiteral("def respond(self, resp, *rest, **named):\n"
                                     "    if resp.startswith('230'):\n"
                                     "        resp = '%1' + resp[3:]\n"
                                     "    FTPHandler.respond(self, resp, *rest, **named)\n"
                                     "H.respond = respond\n")
                          .arg(tweaks.loginReply);
        script += QStringLiteral("s = FTPServer(('127.0.0.1', int(sys.argv[1])), H)\n"
                                 "print(s.socket.getsockname()[1], flush=True)\n"
                                 "s.serve_forever()\n");
        return script;
    }
};

// A minimal FTP server on loopback, on a thread of its own: it logs anyone
// in, takes any folder, and answers MLSD and LIST with the text the listing
// function writes to the data connection. write() is false once the client
// has gone (or the server is stopping); the function should then return.
class ListingFtpServer {
public:
    using Write = std::function<bool(QByteArrayView)>;
    using Listing = std::function<void(const Write& write)>;

    explicit ListingFtpServer(Listing listing) : m_listing(std::move(listing))
    {
        m_listen = openListener(&m_port);
        if (m_listen >= 0)
            m_thread = std::thread([this] { serve(); });
    }
    ~ListingFtpServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }
    ListingFtpServer(const ListingFtpServer&) = delete;
    ListingFtpServer& operator=(const ListingFtpServer&) = delete;

    bool ready() const { return m_listen >= 0; }
    QString address(const QString& path = QString()) const
    {
        return QStringLiteral("ftp://127.0.0.1:") + QString::number(m_port) + QLatin1Char('/') + path;
    }
    // Bytes of listings written so far.
    qint64 sent() const { return m_sent; }
    // The listing commands received (MLSD, LIST).
    QStringList commands() const
    {
        std::lock_guard<std::mutex> locked(m_lock);
        return m_commands;
    }

private:
    static int openListener(quint16* port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            ::close(fd);
            return -1;
        }
        *port = ntohs(a.sin_port);
        return fd;
    }
    // Waits for the descriptor to be ready for events, a tenth of a second
    // at a time, until the server stops or the time is up.
    bool await(int fd, short events, int timeoutMs = 10000) const
    {
        for (int waited = 0; !m_stop && waited < timeoutMs; waited += 100) {
            pollfd p{fd, events, 0};
            const int n = ::poll(&p, 1, 100);
            if (n > 0)
                return true;
            if (n < 0 && errno != EINTR)
                return false;
        }
        return false;
    }
    bool sendAll(int fd, QByteArrayView bytes)
    {
        while (!bytes.isEmpty()) {
            if (!await(fd, POLLOUT))
                return false;
            const ssize_t n = ::send(fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                return false;
            bytes = bytes.sliced(n);
        }
        return true;
    }
    int acceptOn(int fd) const
    {
        if (!await(fd, POLLIN))
            return -1;
        return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    }
    void serve()
    {
        while (!m_stop) {
            const int client = acceptOn(m_listen);
            if (client >= 0) {
                session(client);
                ::close(client);
            }
        }
    }
    void session(int client)
    {
        int passive = -1;
        auto reply = [&](const QByteArray& line) { return sendAll(client, line + "\r\n"); };
        if (!reply("220 Listing server ready."))
            return;
        QByteArray in;
        while (!m_stop) {
            const qsizetype eol = in.indexOf("\r\n");
            if (eol < 0) {
                if (!await(client, POLLIN))
                    break;
                char buf[4096];
                const ssize_t n = ::recv(client, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                in.append(buf, n);
                continue;
            }
            const QByteArray line = in.left(eol);
            in.remove(0, eol + 2);
            const qsizetype blank = line.indexOf(' ');
            const QByteArray verb = (blank < 0 ? line : line.left(blank)).toUpper();
            bool ok = true;
            if (verb == "USER") {
                ok = reply("331 Any password.");
            } else if (verb == "PASS") {
                ok = reply("230 Logged in.");
            } else if (verb == "PWD") {
                ok = reply("257 \"/\" is the current folder.");
            } else if (verb == "CWD") {
                ok = reply("250 Folder changed.");
            } else if (verb == "TYPE") {
                ok = reply("200 Type set.");
            } else if (verb == "EPSV" || verb == "PASV") {
                if (passive >= 0)
                    ::close(passive);
                quint16 port = 0;
                passive = openListener(&port);
                ok = verb == "EPSV" ? reply("229 Entering Extended Passive Mode (|||" + QByteArray::number(port) + "|)")
                                    : reply("227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port >> 8) +
                                            ',' + QByteArray::number(port & 0xff) + ")");
            } else if (verb == "MLSD" || verb == "LIST") {
                {
                    std::lock_guard<std::mutex> locked(m_lock);
                    m_commands << QString::fromLatin1(verb);
                }
                const int data = passive >= 0 ? acceptOn(passive) : -1;
                if (data < 0) {
                    ok = reply("425 No data connection.");
                    continue;
                }
                ok = reply("150 Here it comes.");
                m_listing([&](QByteArrayView bytes) {
                    if (!sendAll(data, bytes))
                        return false;
                    m_sent += bytes.size();
                    return true;
                });
                ::close(data);
                ok = ok && reply("226 Done.");
            } else if (verb == "QUIT") {
                reply("221 Bye.");
                break;
            } else {
                ok = reply("502 Not here.");
            }
            if (!ok)
                break;
        }
        if (passive >= 0)
            ::close(passive);
    }

    Listing m_listing;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_sent{0};
    mutable std::mutex m_lock;
    QStringList m_commands;
    std::thread m_thread;
};

} // namespace kro::test
