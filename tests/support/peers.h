#pragma once
// Real peers for the instrument tests: a pseudo-terminal pair (the test is
// the instrument on the master side, the link opens the slave path), a
// loopback TCP server on a free port and the writer of a FIFO; a condition
// wait that keeps the event loop running.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <linux/sockios.h>
#include <functional>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace kro::test {

// A loopback port where nothing listens: one the system gave a listening
// socket that is closed again (0 when none could be had).
inline quint16 closedLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Runs the event loop until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the event loop until the condition holds, as long as the work goes
// on: false when what progress() gives has stood still for timeoutMs.
inline bool waitWhileProgressing(const std::function<bool()>& condition, const std::function<qint64()>& progress,
                                 int timeoutMs = 20000)
{
    QElapsedTimer still;
    still.start();
    qint64 last = progress();
    while (!condition()) {
        if (const qint64 now = progress(); now != last) {
            last = now;
            still.restart();
        } else if (still.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class PtyPair {
public:
    PtyPair()
    {
        char name[256] = {};
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&m_master, &m_slave, name, &raw, nullptr) == 0) {
            m_path = QString::fromLocal8Bit(name);
            // The link opens the slave by its path; our descriptor of it only
            // keeps the pair alive until then.
            ::close(m_slave);
            m_slave = -1;
            const int flags = fcntl(m_master, F_GETFL);
            fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
        }
    }
    ~PtyPair() { closeMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool valid() const { return !m_path.isEmpty(); }
    const QString& slavePath() const { return m_path; }
    int master() const { return m_master; }

    // Writes all bytes to the master side (the instrument sends them).
    bool write(const QByteArray& bytes)
    {
        qsizetype done = 0;
        QElapsedTimer clock;
        clock.start();
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n > 0) {
                done += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else {
                if (clock.elapsed() > 20000)
                    return false;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
        }
        return true;
    }
    // What the link wrote so far (non-blocking).
    QByteArray readAvailable()
    {
        QByteArray out;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, n);
        }
        return out;
    }
    // The instrument goes away (a USB adapter pulled out).
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

// A loopback TCP server that accepts one connection at a time; the test
// writes as the instrument and reads what the link sent.
class TcpPeer {
public:
    TcpPeer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                m_socket = s;
                ++m_accepted;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    if (s == m_socket)
                        m_received += s->readAll();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int accepted() const { return m_accepted; }
    bool connected() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
    bool waitConnected() { return waitUntil([this] { return connected(); }); }
    void write(const QByteArray& bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }
    // Writes and waits until the bytes have left, so the next write is a
    // separate segment (however slowly the link takes them).
    void writeSeparately(const QByteArray& bytes)
    {
        write(bytes);
        waitWhileProgressing([this] { return m_socket->bytesToWrite() == 0; }, [this] { return unsent(); });
    }
    // The bytes written that the link has not taken yet: those still here
    // and those in the system's queue of the connection.
    qint64 unsent() const
    {
        if (!m_socket)
            return 0;
        int queued = 0;
        if (::ioctl(int(m_socket->socketDescriptor()), SIOCOUTQ, &queued) != 0)
            queued = 0;
        return m_socket->bytesToWrite() + queued;
    }
    QByteArray& received() { return m_received; }
    QTcpSocket* socket() const { return m_socket; }
    void closeConnection()
    {
        if (m_socket)
            m_socket->disconnectFromHost();
    }

private:
    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_received;
    int m_accepted = 0;
};

// A loopback instrument that takes no more connections: it listens with a
// queue of one and accepts nothing, and once a connection fills the queue
// the system drops every new connection's first packet, so a connect waits
// (SYN-SENT) until the system gives up, minutes later.
class FullBacklogPeer {
public:
    FullBacklogPeer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Connections until one of them waits: the queue is full then.
        for (int i = 0; i < 8 && !m_full; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return;
            m_fillers.push_back(fd);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0)
                continue;
            if (errno != EINPROGRESS)
                return;
            pollfd p{fd, POLLOUT, 0};
            m_full = ::poll(&p, 1, 500) == 0;
        }
    }
    ~FullBacklogPeer()
    {
        for (const int fd : m_fillers)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    FullBacklogPeer(const FullBacklogPeer&) = delete;
    FullBacklogPeer& operator=(const FullBacklogPeer&) = delete;

    // Whether a connect to it now waits.
    bool full() const { return m_full; }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    std::vector<int> m_fillers;
    quint16 m_port = 0;
    bool m_full = false;
};

// A program writing a FIFO, on its own thread: it opens the FIFO for writing
// the usual way (the open waits until a reader has opened it), writes its
// bytes and closes. finish() (and the end) lets a writer still waiting in
// open() go, as a reader that gave up before the writer came leaves it
// there, and joins it.
class FifoWriter {
public:
    FifoWriter(const QString& path, std::vector<QByteArray> writes) : m_path(QFile::encodeName(path))
    {
        m_thread = std::thread([this, writes = std::move(writes)] {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
            EXPECT_GE(fd, 0) << "opening the FIFO for writing";
            for (const QByteArray& w : writes)
                EXPECT_EQ(::write(fd, w.constData(), std::size_t(w.size())), w.size());
            ::close(fd);
        });
    }
    ~FifoWriter() { finish(); }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    void finish()
    {
        if (!m_thread.joinable())
            return;
        const int reader = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_thread.join();
        if (reader >= 0)
            ::close(reader);
    }

private:
    QByteArray m_path;
    std::thread m_thread;
};

} // namespace kro::test
