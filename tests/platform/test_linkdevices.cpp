// The link devices' module: found where the build puts it, its TCP socket
// reports to the handlers it was made with (and nothing after its end), its
// serial port reads a pseudo-terminal; a module that cannot be opened is a
// clear error naming the file.
#include "platform/linkdevices.h"

#include <gtest/gtest.h>

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <functional>

using kro::platform::LinkDevices;

namespace {

// Runs events in 10 ms slices until done holds or ms elapse. It checks done once more at the end,
// so a condition met on the last pass still counts.
bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// EXPECT_NE records the reason but still returns null, so each caller checks with ASSERT_NE to
// stop its test.
LinkDevices* devices()
{
    QString why;
    LinkDevices* d = kro::platform::linkDevices(&why);
    EXPECT_NE(d, nullptr) << why.toStdString();
    return d;
}

} // namespace

TEST(LinkDevices, ATcpSocketReportsToItsHandlersUntilItsEnd)
{
    LinkDevices* d = devices();
    ASSERT_NE(d, nullptr);
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject context;
    int connected = 0, disconnected = 0;
    QByteArray received;
    std::vector<int> errors;
    kro::platform::TcpEvents events;
    events.connected = [&] { ++connected; };
    events.disconnected = [&] { ++disconnected; };
    // Declared before the readyRead handler so that handler can capture it. It is filled at the
    // next assignment, before any event can be processed.
    std::unique_ptr<kro::platform::TcpSocket> socket;
    events.readyRead = [&] { received += socket->readAll(); };
    events.errorOccurred = [&](int e) { errors.push_back(e); };
    socket = d->newTcpSocket(&context, events);
    socket->connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
    // Waits for both sides: the handler has run, and the server has queued the connection for
    // acceptance.
    ASSERT_TRUE(waitUntil([&] { return connected == 1 && server.hasPendingConnections(); }));
    EXPECT_EQ(socket->state(), int(QAbstractSocket::ConnectedState));
    QTcpSocket* peer = server.nextPendingConnection();
    peer->write("hello");
    ASSERT_TRUE(waitUntil([&] { return received == "hello"; }));
    ASSERT_EQ(socket->write("back"), 4);
    socket->flush();
    ASSERT_TRUE(waitUntil([&] { return peer->bytesAvailable() == 4; }));
    EXPECT_EQ(peer->readAll(), "back");

    // The peer's close is reported; after the socket's end nothing is.
    peer->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return disconnected == 1; }));
    // The peer's close also arrives through errorOccurred, as RemoteHostClosedError, alongside
    // disconnected.
    EXPECT_EQ(errors, std::vector<int>{int(QAbstractSocket::RemoteHostClosedError)});
    // The same socket object connects again; connected must then reach 2.
    socket->connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
    ASSERT_TRUE(waitUntil([&] { return connected == 2 && server.hasPendingConnections(); }));
    QTcpSocket* second = server.nextPendingConnection();
    // Ends the socket while its second connection is open. Neither the "late" data nor the
    // disconnect that follows may reach the handlers.
    socket.reset();
    second->write("late");
    // The server side sees the connection closed, which shows that ending the socket also closed
    // it.
    ASSERT_TRUE(waitUntil([&] { return second->state() == QAbstractSocket::UnconnectedState; }));
    QCoreApplication::processEvents();
    // Runs pending deleteLater calls, so the check below sees whether the socket under context is
    // really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(received, "hello");
    EXPECT_EQ(disconnected, 1);
    EXPECT_EQ(context.findChildren<QTcpSocket*>().size(), 0) << "the socket is deleted after its end";
}

TEST(LinkDevices, ARefusedConnectionIsReportedWithItsCode)
{
    LinkDevices* d = devices();
    ASSERT_NE(d, nullptr);
    // Takes a port that was just free by listening briefly. The server closes at the end of the
    // scope, so a connection to the port is expected to be refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    QObject context;
    std::vector<int> errors;
    kro::platform::TcpEvents events;
    events.errorOccurred = [&](int e) { errors.push_back(e); };
    const auto socket = d->newTcpSocket(&context, events);
    socket->connectToHost(QStringLiteral("127.0.0.1"), closedPort);
    ASSERT_TRUE(waitUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors.front(), int(QAbstractSocket::ConnectionRefusedError));
    EXPECT_EQ(socket->error(), int(QAbstractSocket::ConnectionRefusedError));
    EXPECT_FALSE(socket->errorString().isEmpty());
}

TEST(LinkDevices, ASerialPortReadsAndWritesAPseudoTerminal)
{
    LinkDevices* d = devices();
    ASSERT_NE(d, nullptr);
    int master = -1, slave = -1;
    char name[256] = {};
    termios raw{};
    // Raw mode keeps the terminal from echoing or translating bytes, so what is written on one
    // side arrives unchanged on the other.
    cfmakeraw(&raw);
    // name receives the path of the slave side, which the port opens; the test talks through
    // master.
    ASSERT_EQ(::openpty(&master, &slave, name, &raw, nullptr), 0);
    const auto port = d->newSerialPort();
    port->setPortName(QString::fromLocal8Bit(name));
    ASSERT_TRUE(port->open(QIODevice::ReadWrite)) << port->errorString().toStdString();
    EXPECT_TRUE(port->setBaudRate(9600));
    EXPECT_TRUE(port->setDataBits(8));
    ASSERT_EQ(::write(master, "ping", 4), 4);
    QByteArray got;
    QElapsedTimer t;
    t.start();
    // Bytes may arrive in pieces, so reading repeats until all 4 are in or 5 s have passed.
    while (got.size() < 4 && t.elapsed() < 5000) {
        port->waitForReadyRead(10);
        got += port->read(port->bytesAvailable());
    }
    EXPECT_EQ(got, "ping");
    ASSERT_EQ(port->write("pong"), 4);
    ASSERT_TRUE(port->waitForBytesWritten(1000));
    char back[4] = {};
    // What the port wrote must come out of the master side unchanged.
    ASSERT_EQ(::read(master, back, 4), 4);
    EXPECT_EQ(QByteArray(back, 4), "pong");
    port->close();
    ::close(slave);
    ::close(master);
}

TEST(LinkDevices, AModuleThatCannotBeOpenedIsAClearError)
{
    QTemporaryDir dir;
    // A text file named like a library, so loading fails at the library format rather than because
    // the file is missing.
    const QString text = dir.filePath(QStringLiteral("libtext.so"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library\n");
    f.close();
    const struct {
        QString path;
        const char* reason; // part of the message
    } cases[] = {
        {dir.filePath(QStringLiteral("libkro_linkdevices.so")), "No such file"},
        {text, ""},
        // A library without the module's entry point.
        {QStringLiteral("libz.so.1"), "no devices in the module"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString why;
        // Each failure returns null and puts into why a message that opens with the path.
        EXPECT_EQ(kro::platform::openLinkDevices(c.path, &why), nullptr);
        EXPECT_TRUE(why.startsWith(QStringLiteral("The link devices (%1) cannot be loaded: ").arg(c.path)))
            << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
    }
}
