// The instrument links against real peers: pseudo-terminal pairs for the
// serial link, loopback TCP servers for the TCP link.
#include <gtest/gtest.h>

#include "support/peers.h"
#include "miscio/deviceinterface.h"
#include "miscio/serialportio.h"
#include "miscio/socketcontroller.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTimer>

#include <memory>
#include <sys/socket.h>

using kro::test::PtyPair;
using kro::test::TcpPeer;
using kro::test::waitUntil;

namespace {

// Each int is narrowed to char, so values from 128 to 255 become the raw byte of that value (255
// becomes 0xFF). This lets the tests spell telnet commands, escape sequences and Latin-1 bytes as
// plain numbers.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// Collects what a link delivers; sets the ready flag like a consumer.
struct Received {
    // The lambda keeps references to this object and to the link. The fixtures therefore declare
    // the link before this member, so the link already exists when the connection is made.
    explicit Received(DeviceInterface& link)
    {
        QObject::connect(&link, &DeviceInterface::stringReady, [this, &link](const QString& text) {
            texts.append(text);
            all += text;
            // Storing true in m_ready tells the link that its consumer has taken the text. Tests
            // that play a busy or slow consumer clear autoReady and handle the flag themselves.
            if (autoReady)
                link.frame().m_ready.store(true);
        });
    }
    // Each delivery is kept apart so that tests can count pieces and check their sizes. all holds
    // the same texts joined into one string.
    QStringList texts;
    QString all;
    bool autoReady = true;
};

// ------------------------------------------------------------ frame

TEST(DeviceFrame, DefaultsAndIndependentCopies)
{
    DeviceFrame f;
    EXPECT_FALSE(f.m_connected);
    EXPECT_EQ(f.m_mode, IOMode::SERIAL);
    EXPECT_TRUE(f.m_comPort.isEmpty());
    EXPECT_EQ(f.m_baud, 19200);
    EXPECT_EQ(f.m_dataBits, 8);
    EXPECT_EQ(f.m_parity, 0);
    EXPECT_EQ(f.m_stopBits, 0);
    EXPECT_EQ(f.m_flow, 0);
    EXPECT_EQ(f.m_tcpPort, 23);
    EXPECT_EQ(f.m_ip, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(f.m_ready.load());

    // The ready flag is held apart from the copy: after the copy is changed, f keeps its label and
    // its false flag.
    f.m_label = QStringLiteral("Counter");
    f.m_ready.store(false);
    DeviceFrame copy = f;
    copy.m_label = QStringLiteral("Other");
    copy.m_ready.store(true);
    EXPECT_EQ(f.m_label, QStringLiteral("Counter"));
    EXPECT_FALSE(f.m_ready.load());
    // A copy made from f shows false, so copying takes over the source's ready value rather than
    // the default of true.
    EXPECT_FALSE(DeviceFrame(f).m_ready.load());
}

TEST(DeviceFrame, SettingWords)
{
    // Only the exact upper-case words map to codes. Lower case, an empty word and a trailing space
    // all fall back to 0.
    const std::vector<std::pair<const char*, int>> parities{
        {"NONE", 0}, {"ODD", 1}, {"EVEN", 2}, {"MARK", 3}, {"SPACE", 4}, {"odd", 0}, {"", 0}, {"ODD ", 0}};
    for (const auto& [word, code] : parities)
        EXPECT_EQ(parityFromName(QString::fromLatin1(word)), code) << word;
    // Codes 1 to 4 survive a round trip through their names. For -1, 0 and 5, whatever name comes
    // back parses as 0.
    for (int code = -1; code <= 5; ++code)
        EXPECT_EQ(parityFromName(parityName(code)), code >= 1 && code <= 4 ? code : 0) << code;
    // An unknown flow word parses as 0, and the unknown code 7 is named "NONE".
    EXPECT_EQ(flowFromName(QStringLiteral("XONXOFF")), 2);
    EXPECT_EQ(flowFromName(QStringLiteral("hardware")), 0);
    EXPECT_EQ(flowName(7), QStringLiteral("NONE"));

    // Only exactly 1.5 and 2.0 give codes 1 and 2. Everything else gives 0, including values in
    // between, 0.0 and NaN.
    const std::vector<std::pair<double, int>> stops{{1.0, 0}, {1.2, 0}, {1.5, 1}, {1.8, 0}, {2.0, 2},
                                                    {2.5, 0}, {0.0, 0}, {std::nan(""), 0}};
    for (const auto& [s, code] : stops)
        EXPECT_EQ(stopBitsFromNumber(s), code) << s;
    for (int code = 0; code < 3; ++code)
        EXPECT_EQ(stopBitsFromNumber(stopBitsNumber(code)), code);
}

TEST(DeviceFrame, KeyCodeBytes)
{
    // Bytes are taken from the low byte upward. For 0x445B1B that is 0x1B (27), then 0x5B (91),
    // then 0x44 (68). The last case shows that all four bytes are used when none of them is zero.
    EXPECT_EQ(keyCodeBytes(0), QByteArray());
    EXPECT_EQ(keyCodeBytes(0x0D), bytes({13}));
    EXPECT_EQ(keyCodeBytes(0x445B1B), bytes({27, 91, 68}));
    EXPECT_EQ(keyCodeBytes(0x00410042), bytes({0x42})); // stops at the first zero byte
    EXPECT_EQ(keyCodeBytes(static_cast<int>(0xFF0A0D41)), bytes({0x41, 13, 10, 0xFF}));
}

// ------------------------------------------------------------ TCP

class TcpLink : public ::testing::Test {
protected:
    // The port comes from the peer, so the link connects to the loopback server. Both sides must
    // see the connection before a test runs; the link's open state only appears later, so it is
    // polled.
    void SetUp() override
    {
        link.frame().m_tcpPort = peer.port();
        link.openPort(true);
        ASSERT_TRUE(peer.waitConnected());
        ASSERT_TRUE(waitUntil([&] { return link.isPortOpen(); }));
    }
    // Member order matters: the peer exists, with its port, before the link, and received is built
    // after the link it refers to.
    TcpPeer peer;
    SocketController link;
    Received received{link};
};

TEST_F(TcpLink, AnswersOptionNegotiation)
{
    struct Case {
        QByteArray request;
        QByteArray answer;
    };
    // A DO for option 31 is answered with WILL followed by a subnegotiation block (255 250 … 255
    // 240). WILL ECHO gets DO and DO for option 24 gets WONT. DONT and WONT come back unchanged.
    const std::vector<Case> cases{
        {bytes({255, 253, 31}), bytes({255, 251, 31, 255, 250, 31, 0, 80, 0, 24, 255, 240})}, // DO NAWS
        {bytes({255, 251, 1}), bytes({255, 253, 1})},   // WILL ECHO: agree
        {bytes({255, 253, 24}), bytes({255, 252, 24})}, // DO TERMINAL-TYPE: refuse
        {bytes({255, 254, 31}), bytes({255, 254, 31})}, // DONT: echoed
        {bytes({255, 252, 3}), bytes({255, 252, 3})},   // WONT: echoed
    };
    // The peer's buffer is cleared before each case, so each answer is compared on its own.
    for (const Case& c : cases) {
        peer.received().clear();
        peer.write(c.request);
        ASSERT_TRUE(waitUntil([&] { return peer.received().size() >= c.answer.size(); }));
        EXPECT_EQ(peer.received(), c.answer);
    }
    // Negotiation bytes never reach stringReady.
    EXPECT_TRUE(received.all.isEmpty());
}

TEST_F(TcpLink, TelnetSplitAcrossReadsAndEscapedBytes)
{
    // IAC and its verb in one segment, the option in the next.
    peer.writeSeparately(QByteArray("ab") + bytes({255}));
    // The parser has to keep its state between reads. Otherwise the 251 arriving alone, and then
    // option 1, would leak into the text.
    peer.writeSeparately(bytes({251}));
    peer.writeSeparately(bytes({1}) + QByteArray("cd"));
    // IAC IAC is the data byte 255; NOP is a two-byte command; a
    // subnegotiation is skipped; NUL bytes are dropped.
    peer.write(bytes({'e', 255, 255, 'f', 255, 241, 'g', 255, 250, 24, 1, 255, 240, 'h', 0, 'i', '\n'}));
    ASSERT_TRUE(waitUntil([&] { return received.all.endsWith(QLatin1Char('\n')); }));
    // Traced: "ab", then IAC WILL 1 is taken out, then "cd", "e", 255 255 becomes one 0xFF byte,
    // "f", NOP is skipped, "g", the subnegotiation is skipped, "h", the NUL is dropped, and "i\n"
    // follows.
    EXPECT_EQ(received.all, QString::fromLatin1("abcde\xFF" "fghi\n"));
    ASSERT_TRUE(waitUntil([&] { return peer.received().size() >= 3; }));
    // The WILL ECHO that was split over three reads is still answered with DO ECHO.
    EXPECT_EQ(peer.received(), bytes({255, 253, 1}));
}

TEST_F(TcpLink, SubnegotiationSplitAcrossReads)
{
    // IAC SB 24 arrives in the first read, 1 and IAC in the second, and SE in the third. Only 'x',
    // 'y' and the line feed may pass.
    peer.writeSeparately(bytes({'x', 255, 250, 24}));
    peer.writeSeparately(bytes({1, 255}));
    peer.write(bytes({240, 'y', '\n'}));
    ASSERT_TRUE(waitUntil([&] { return received.all.endsWith(QLatin1Char('\n')); }));
    EXPECT_EQ(received.all, QStringLiteral("xy\n"));
}

TEST_F(TcpLink, DeliversPiecesOfAtMost1023Characters)
{
    QByteArray data;
    // The letters cycle from a to z, so equal content also proves the order of the pieces.
    for (int i = 0; i < 2500; ++i)
        data.append(static_cast<char>('a' + i % 26));
    peer.write(data);
    ASSERT_TRUE(waitUntil([&] { return received.all.size() == data.size(); }));
    EXPECT_EQ(received.all, QString::fromLatin1(data));
    for (const QString& piece : received.texts)
        EXPECT_LE(piece.size(), SocketController::MAX_PIECE);
    // 2500 characters in pieces of at most 1023 need at least three pieces (1023 + 1023 + 454).
    EXPECT_GE(received.texts.size(), 3);
}

TEST_F(TcpLink, SendsKeysAndText)
{
    struct Case {
        std::function<bool()> send;
        QByteArray wire;
    };
    // On TCP a lone 13 goes out as CR LF, while 0x0A0D already gives the bytes 13 then 10. An
    // escape sequence passes unchanged. sendString sends Latin-1, so é is the single byte 0xE9.
    const std::vector<Case> cases{
        {[&] { return link.sendAscii(13); }, bytes({13, 10})},
        {[&] { return link.sendAscii(0x0A0D); }, bytes({13, 10})},
        {[&] { return link.sendAscii(0x445B1B); }, bytes({27, 91, 68})},
        {[&] { return link.sendString(QString::fromLatin1("*IDN?\r\xE9")); }, QByteArray("*IDN?\r\xE9")},
    };
    for (const Case& c : cases) {
        peer.received().clear();
        EXPECT_TRUE(c.send());
        ASSERT_TRUE(waitUntil([&] { return peer.received().size() >= c.wire.size(); }));
        EXPECT_EQ(peer.received(), c.wire);
    }
    peer.received().clear();
    // A zero key code reports success but sends nothing. The "!" sent afterwards proves it, since
    // it must be the only byte the peer gets.
    EXPECT_TRUE(link.sendAscii(0));
    link.sendString(QStringLiteral("!"));
    ASSERT_TRUE(waitUntil([&] { return !peer.received().isEmpty(); }));
    EXPECT_EQ(peer.received(), QByteArray("!"));
}

TEST_F(TcpLink, RemoteCloseIsReported)
{
    QSignalSpy remote(&link, &SocketController::portClosedRemote);
    // Data written just before the close must be delivered before the closing notice text.
    peer.write("last\n");
    peer.closeConnection();
    ASSERT_TRUE(waitUntil([&] { return remote.count() == 1; }));
    EXPECT_EQ(received.all, QStringLiteral("last\nSocket Controller: Port closed.\n"));
    EXPECT_FALSE(link.isPortOpen());
}

TEST_F(TcpLink, ResetConnectionIsReportedAsClosed)
{
    QSignalSpy remote(&link, &SocketController::portClosedRemote);
    QSignalSpy errors(&link, &SocketController::socketError);
    // The test waits for "last\n" to arrive before the reset, so the text check below does not
    // depend on the reset dropping unread data.
    peer.writeSeparately("last\n");
    ASSERT_TRUE(waitUntil([&] { return received.all == QStringLiteral("last\n"); }));
    // Closing with a zero linger time sends a reset instead of a close.
    const linger abortive{1, 0};
    ASSERT_EQ(::setsockopt(static_cast<int>(peer.socket()->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                           sizeof abortive),
              0);
    peer.socket()->abort();
    ASSERT_TRUE(waitUntil([&] { return remote.count() == 1; }));
    EXPECT_EQ(received.all, QStringLiteral("last\nSocket Controller: Port closed.\n"));
    // A reset is reported as a remote close and not through socketError.
    EXPECT_EQ(errors.count(), 0);
    EXPECT_FALSE(link.isPortOpen());
}

TEST_F(TcpLink, LocalCloseIsNoError)
{
    QSignalSpy local(&link, &SocketController::portClosedLocal);
    QSignalSpy errors(&link, &SocketController::socketError);
    // Closing from this side emits portClosedLocal, reports no error and shows no text. A later
    // sendString returns false.
    link.openPort(false);
    ASSERT_TRUE(waitUntil([&] { return local.count() == 1; }));
    EXPECT_FALSE(link.isPortOpen());
    EXPECT_EQ(errors.count(), 0);
    EXPECT_TRUE(received.all.isEmpty());
    EXPECT_FALSE(link.sendString(QStringLiteral("x")));
}

TEST(TcpLinkErrors, RefusedAndUnknownHost)
{
    // 0 means no port could be found that is known to be closed, and the test stops.
    const quint16 closedPort = kro::test::closedLoopbackPort();
    ASSERT_NE(closedPort, 0);
    struct Case {
        QString host;
        int code;
        QString reason;  // of the failed opening
    };
    // "no..such" is no host name: its lookup fails before any query
    // leaves the machine.
    for (const Case& c : {Case{QStringLiteral("127.0.0.1"), 0, QStringLiteral("Connection refused")},
                          Case{QStringLiteral("no..such"), 1, QStringLiteral("Host not found")}}) {
        SocketController link;
        QSignalSpy errors(&link, &SocketController::socketError);
        QSignalSpy failed(&link, &DeviceInterface::openFailed);
        link.frame().m_ip = c.host;
        link.frame().m_tcpPort = closedPort;
        link.openPort(true);
        // The codes expected here match the errorCode mapping checked in the next test. openFailed
        // must come exactly once and carry the reason text.
        ASSERT_TRUE(waitUntil([&] { return errors.count() > 0; })) << qPrintable(c.host);
        EXPECT_EQ(errors.at(0).at(0).toInt(), c.code);
        EXPECT_FALSE(link.isPortOpen());
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.at(0).at(0).toString(), c.reason);
    }
}

TEST(TcpLinkErrors, ErrorCodes)
{
    EXPECT_EQ(SocketController::errorCode(QAbstractSocket::ConnectionRefusedError), 0);
    EXPECT_EQ(SocketController::errorCode(QAbstractSocket::HostNotFoundError), 1);
    EXPECT_EQ(SocketController::errorCode(QAbstractSocket::NetworkError), 2);
    // A remote close maps to -1 and not to any of the error codes 0 to 2.
    EXPECT_EQ(SocketController::errorCode(QAbstractSocket::RemoteHostClosedError), -1);
}

TEST(TcpLinkStress, ReopensWhileStreaming)
{
    TcpPeer peer;
    QTimer stream;
    // While connected, the peer writes a line every millisecond, so each reopen meets data already
    // arriving.
    QObject::connect(&stream, &QTimer::timeout, [&] {
        if (peer.connected())
            peer.write("1.0 2.0 3.0\n");
    });
    stream.start(1);
    SocketController link;
    Received received(link);
    link.frame().m_tcpPort = peer.port();
    // Each round must open, receive new text and close. Exactly 100 accepted connections show that
    // each openPort(true) made one connection, neither lost nor repeated.
    for (int i = 0; i < 100; ++i) {
        const qsizetype before = received.all.size();
        link.openPort(true);
        ASSERT_TRUE(waitUntil([&] { return received.all.size() > before; })) << "reopen " << i;
        link.openPort(false);
    }
    EXPECT_EQ(peer.accepted(), 100);
}

// ------------------------------------------------------------ serial

class SerialLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opening the serial link is checked right after openPort(true) with no waiting, unlike
        // the TCP link.
        ASSERT_TRUE(pty.valid());
        link.frame().m_comPort = pty.slavePath();
        link.openPort(true);
        ASSERT_TRUE(link.isPortOpen()) << qPrintable(link.errorText());
    }
    PtyPair pty;
    SerialPortController link;
    Received received{link};
};

TEST_F(SerialLink, ReceivesAndSends)
{
    ASSERT_TRUE(pty.write("12.5 3.25\r\n"));
    ASSERT_TRUE(waitUntil([&] { return received.all.endsWith(QLatin1Char('\n')); }));
    EXPECT_EQ(received.all, QStringLiteral("12.5 3.25\r\n"));

    struct Case {
        std::function<bool()> send;
        QByteArray wire;
    };
    // Serial sends bytes as given: µ goes as the single byte 0xB5, and 0x0D stays a lone CR. The
    // escape sequence comes out low byte first.
    const std::vector<Case> cases{
        {[&] { return link.sendString(QString::fromLatin1("*IDN?\r\xB5")); }, QByteArray("*IDN?\r\xB5")},
        {[&] { return link.sendAscii(0x0D); }, bytes({13})}, // no CR LF expansion on serial
        {[&] { return link.sendAscii(0x425B1B); }, bytes({27, 91, 66})},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.send());
        // Bytes can reach the master side in several parts, so they are collected until enough
        // have arrived.
        QByteArray wire;
        ASSERT_TRUE(waitUntil([&] {
            wire += pty.readAvailable();
            return wire.size() >= c.wire.size();
        }));
        EXPECT_EQ(wire, c.wire);
    }
    EXPECT_TRUE(link.sendAscii(0));
    // A zero key code still finishes as SERIAL_WRITE_DONE, yet no byte reaches the master side.
    ASSERT_TRUE(waitUntil([&] { return link.worker()->status() == SERIAL_WRITE_DONE; }));
    EXPECT_TRUE(pty.readAvailable().isEmpty());

    // Keys typed faster than the worker passes all go out, in order.
    const QByteArray typed("MEAS:FREQ? (@1)\r");
    // Each character goes out as a one-byte key code. All 16 bytes must arrive, in the order they
    // were typed.
    for (const char c : typed)
        link.sendAscii(c);
    QByteArray wire;
    ASSERT_TRUE(waitUntil([&] {
        wire += pty.readAvailable();
        return wire.size() >= typed.size();
    }));
    EXPECT_EQ(wire, typed);
}

TEST_F(SerialLink, NulBytesLoseNothingAfterThem)
{
    // The length is given, because building from a C string would stop at the first NUL. Four
    // characters must remain once the NULs are dropped.
    ASSERT_TRUE(pty.write(QByteArray("A\0B\0\0C\n", 7)));
    ASSERT_TRUE(waitUntil([&] { return received.all.endsWith(QLatin1Char('\n')); }));
    EXPECT_EQ(received.all, QStringLiteral("ABC\n"));
}

TEST_F(SerialLink, BusyConsumerGetsEverythingInOneText)
{
    received.autoReady = false;
    // The flag is cleared before any data arrives, so the link may not hand over anything yet.
    link.frame().m_ready.store(false);
    QByteArray data;
    for (int i = 0; i < 1000; ++i)
        data += QByteArray::number(i) + " " + QByteArray::number(i * 0.5) + "\n";
    ASSERT_TRUE(pty.write(data));
    // While the consumer is busy, the worker holds every character and emits nothing.
    ASSERT_TRUE(waitUntil([&] { return link.worker()->heldCharacters() == data.size(); }));
    EXPECT_TRUE(received.texts.isEmpty());
    // Once the flag is set, everything held comes out as one single text.
    link.frame().m_ready.store(true);
    ASSERT_TRUE(waitUntil([&] { return !received.texts.isEmpty(); }));
    ASSERT_EQ(received.texts.size(), 1);
    EXPECT_EQ(received.texts[0], QString::fromLatin1(data));
}

TEST_F(SerialLink, SlowConsumerLosesNothing)
{
    // The consumer takes each text only some time after it arrived.
    received.autoReady = false;
    QObject::connect(&link, &DeviceInterface::stringReady, [&] {
        // The ready flag is set 3 ms after each text. The link is the context object, so the timer
        // is dropped if the link goes away first.
        QTimer::singleShot(3, &link, [&] { link.frame().m_ready.store(true); });
    });
    QByteArray data;
    for (int i = 0; i < 100000; ++i)
        data += QByteArray::number(i) + ",x\n";
    ASSERT_TRUE(pty.write(data));
    ASSERT_TRUE(waitUntil([&] { return received.all.size() >= data.size(); }));
    EXPECT_TRUE(received.all == QString::fromLatin1(data));
    // There are fewer texts than lines, so data arriving during each wait was merged into the next
    // text rather than lost.
    EXPECT_LT(received.texts.size(), 100000);
}

TEST_F(SerialLink, VanishingPortIsReported)
{
    QSignalSpy failed(&link, &DeviceInterface::writeError);
    ASSERT_TRUE(pty.write("before\n"));
    ASSERT_TRUE(waitUntil([&] { return received.all == QStringLiteral("before\n"); }));
    // Closing the master makes the slave port fail. Exactly one writeError and an error text are
    // expected, and the link ends up closed.
    pty.closeMaster();
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    EXPECT_TRUE(link.errorText().startsWith(QStringLiteral("Serial error: the port"))) << qPrintable(link.errorText());
    EXPECT_TRUE(waitUntil([&] { return !link.isPortOpen(); }));
}

TEST_F(SerialLink, ReopensWhileStreaming)
{
    QTimer stream;
    QObject::connect(&stream, &QTimer::timeout, [&] { pty.write("1.0 2.0\n"); });
    stream.start(1);
    // The first round relies on the port opened in SetUp. Each later round relies on the reopen at
    // the end of the one before.
    for (int i = 0; i < 100; ++i) {
        const qsizetype before = received.all.size();
        ASSERT_TRUE(link.isPortOpen()) << "reopen " << i << ": " << qPrintable(link.errorText());
        ASSERT_TRUE(waitUntil([&] { return received.all.size() > before; })) << "reopen " << i;
        link.openPort(false);
        EXPECT_FALSE(link.isPortOpen());
        link.openPort(true);
    }
    stream.stop();
}

TEST(SerialLinkErrors, MissingPortAndClosedLink)
{
    SerialPortController link;
    QSignalSpy invalid(&link, &DeviceInterface::invalidPort);
    link.frame().m_comPort = QStringLiteral("/dev/kro-no-such-port");
    // A missing device makes the open fail at once. invalidPort arrives later, which is why it is
    // polled.
    link.openPort(true);
    EXPECT_FALSE(link.isPortOpen());
    ASSERT_TRUE(waitUntil([&] { return invalid.count() == 1; }));
    EXPECT_TRUE(link.errorText().startsWith(QStringLiteral("Serial error: cannot open /dev/kro-no-such-port")));

    // A send on a link that is not open sends nothing and says why.
    link.openPort(false);
    // On a closed serial link sendString still returns true. The failure shows up as a second
    // invalidPort and as the worker status SERIAL_PORT_NOT_OPEN.
    EXPECT_TRUE(link.sendString(QStringLiteral("x")));
    ASSERT_TRUE(waitUntil([&] { return invalid.count() == 2; }));
    EXPECT_EQ(link.worker()->status(), SERIAL_PORT_NOT_OPEN);
    EXPECT_EQ(link.errorText(), QStringLiteral("Serial error: the port is not open.\n"));
}

TEST(SerialLinkErrors, BusyPort)
{
    PtyPair pty;
    ASSERT_TRUE(pty.valid());
    SerialPortController first;
    first.frame().m_comPort = pty.slavePath();
    first.openPort(true);
    ASSERT_TRUE(first.isPortOpen());
    SerialPortController second;
    QSignalSpy invalid(&second, &DeviceInterface::invalidPort);
    second.frame().m_comPort = pty.slavePath();
    // A second controller on a slave path that is already open must fail. The first controller
    // must keep working.
    second.openPort(true);
    EXPECT_FALSE(second.isPortOpen());
    ASSERT_TRUE(waitUntil([&] { return invalid.count() == 1; }));
    EXPECT_TRUE(second.errorText().startsWith(QStringLiteral("Serial error: cannot open ") + pty.slavePath()));
    // The first link goes on receiving.
    Received received(first);
    ASSERT_TRUE(pty.write("still here\n"));
    ASSERT_TRUE(waitUntil([&] { return received.all == QStringLiteral("still here\n"); }));
}

TEST(SerialLinkErrors, DeletingAnOpenLinkWhileStreaming)
{
    PtyPair pty;
    ASSERT_TRUE(pty.valid());
    for (int i = 0; i < 20; ++i) {
        auto link = std::make_unique<SerialPortController>();
        link->frame().m_comPort = pty.slavePath();
        link->openPort(true);
        ASSERT_TRUE(link->isPortOpen());
        // Each link is destroyed with incoming data and a pending write, twenty times over.
        pty.write("5 6 7\n");
        link->sendString(QStringLiteral("ping\r"));
        link.reset(); // worker stopped and joined first
        // Events posted during the round are handled before the next link is made.
        QCoreApplication::processEvents();
    }
}

TEST(SerialLinkLines, ModemBits)
{
    struct Case {
        int pinout;
        unsigned long bits;
    };
    // CTS, DSR, DCD and RI give bits 1, 2, 4 and 8. The output lines RTS and DTR, and any other
    // signal, add nothing. CTS together with RI and another signal gives 9.
    const std::vector<Case> cases{
        {QSerialPort::NoSignal, 0},
        {QSerialPort::ClearToSendSignal, 1},
        {QSerialPort::DataSetReadySignal, 2},
        {QSerialPort::DataCarrierDetectSignal, 4},
        {QSerialPort::RingIndicatorSignal, 8},
        {QSerialPort::RequestToSendSignal | QSerialPort::DataTerminalReadySignal, 0},
        {QSerialPort::ClearToSendSignal | QSerialPort::RingIndicatorSignal | QSerialPort::SecondaryTransmittedDataSignal, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modemBitsFromPinout(c.pinout), c.bits) << c.pinout;
}

TEST(SerialProbe, ListsThePortsThatOpen)
{
    // The pairs are created in reverse order and passed to the probe out of order, so the expected
    // sorted order comes from the probe itself. The absent path must be left out.
    PtyPair second;
    PtyPair first;
    ASSERT_TRUE(first.valid() && second.valid());
    const QStringList found = probeComPorts({QStringLiteral("/dev/kro-absent"), second.slavePath(), first.slavePath()});
    QStringList expected{first.slavePath(), second.slavePath()};
    // Natural order of the names.
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        // Shorter names come first and names of equal length compare as text, so a name ending in
        // 9 sorts before one ending in 10.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    EXPECT_EQ(found, expected);
}

} // namespace
