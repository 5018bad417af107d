#pragma once
// Real peers for the web fetch: a loopback HTTP server with canned answers
// and a real FTP server (pyftpdlib) on loopback.
#include "support/peers.h"
#include "support/pythonpeer.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <csignal>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace kro::test {

// A loopback HTTP server. Every request (read up to its blank line) gets the
// next queued answer; the last one is repeated when the queue runs dry.
class HttpPeer {
public:
    struct Answer {
        QList<QByteArray> pieces; // written one after another, 20 ms apart
        bool close = false;       // the server closes after the last piece
        bool silent = false;      // the server reads and never answers
        bool held = false;        // the answer waits until release()
    };

    HttpPeer() : HttpPeer(0) {}
    explicit HttpPeer(quint16 port)
    {
        m_server.listen(QHostAddress::LocalHost, port);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                auto* request = new QByteArray;
                QObject::connect(s, &QObject::destroyed, [request] { delete request; });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QTcpSocket::readyRead, [this, s, request] {
                    request->append(s->readAll());
                    const qsizetype end = request->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    requests.append(request->left(end + 4));
                    request->clear();
                    respond(s);
                });
            }
        });
    }
    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    void answer(const Answer& a) { m_answers.push_back(a); }
    void answer(const QByteArray& whole, bool close = false) { answer(Answer{{whole}, close, false}); }
    // Sends the answers that wait (held answers).
    void release()
    {
        auto held = std::move(m_held);
        m_held.clear();
        for (auto& [socket, a] : held)
            if (socket)
                write(socket, a);
    }
    qsizetype heldAnswers() const { return static_cast<qsizetype>(m_held.size()); }

    QList<QByteArray> requests;

private:
    void respond(QTcpSocket* s)
    {
        Answer a = m_answers.empty() ? Answer{} : m_answers.front();
        if (m_answers.size() > 1)
            m_answers.erase(m_answers.begin());
        if (a.silent)
            return;
        if (a.held) {
            m_held.emplace_back(QPointer<QTcpSocket>(s), a);
            return;
        }
        write(s, a);
    }
    static void write(QTcpSocket* s, const Answer& a)
    {
        QPointer<QTcpSocket> socket(s);
        for (qsizetype i = 0; i < a.pieces.size(); ++i) {
            const bool last = i + 1 == a.pieces.size();
            QTimer::singleShot(20 * int(i), s, [socket, piece = a.pieces[i], last, close = a.close] {
                if (!socket)
                    return;
                socket->write(piece);
                socket->flush();
                if (last && close)
                    socket->disconnectFromHost();
            });
        }
    }

    QTcpServer m_server;
    std::vector<Answer> m_answers;
    std::vector<std::pair<QPointer<QTcpSocket>, Answer>> m_held;
};

// A real FTP server (pyftpdlib) serving a folder read-only on loopback; with
// a user and password it takes that login only, else anonymous ones.
// writable: the user (or anyone, without a user) may also store, rename and
// remove, so that a test can see that nothing was written.
class FtpServer : public PythonPeer {
public:
    explicit FtpServer(const QString& folder, const QString& user = QString(), const QString& password = QString(),
                       bool writable = false)
        : PythonPeer(arguments(folder, user, password, writable))
    {
    }

private:
    static QStringList arguments(const QString& folder, const QString& user, const QString& password, bool writable)
    {
        // What "python3 -m pyftpdlib -i 127.0.0.1 -d folder [-u user -P
        // password] [-w]" serves, on the port the system gives.
        static const char* const script = R"PY(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
port, folder, user, password, perm = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
a = DummyAuthorizer()
if user:
    a.add_user(user, password, folder, perm=perm)
else:
    a.add_anonymous(folder, perm=perm)
FTPHandler.authorizer = a
server = FTPServer(('127.0.0.1', port), FTPHandler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)PY";
        return {QStringLiteral("-c"),
                QString::fromLatin1(script),
                QStringLiteral("%PORT%"),
                folder,
                user,
                password,
                writable ? QStringLiteral("elradfmwMT") : QStringLiteral("elr")};
    }
};

// In a test body: starts nothing itself, but skips the test when there is
// no python3 to run the server and fails it when the server did not start.
#define KRO_START_FTP_SERVER(server)                                                                               \
    if (!(server).python())                                                                                        \
        GTEST_SKIP() << "python3 is not installed, so there is no FTP server";                                     \
    ASSERT_TRUE((server).ready()) << qPrintable((server).output())

// "HTTP/1.1 200 OK" with the body and its Content-Length.
inline QByteArray httpOk(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace kro::test
