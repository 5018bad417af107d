/*
 * Runs a TCP link that understands a little telnet, all on the GUI thread: the socket callbacks
 * set up in the constructor drive readPort, onDisconnected and onSocketError. Received bytes go
 * through consume, a byte-by-byte state machine whose state lasts from one read to the next. It
 * answers option requests through answer and writeControl and gathers text in m_text, which
 * deliver sends out as one stringReady. m_connecting and m_closing record which openPort request
 * is under way, so an error or disconnect is reported as a failed open, a local close or a remote
 * close.
 */
#include "miscio/socketcontroller.h"

#include "platform/linkdevices.h"

namespace {
const char* kPortClosed = "Socket Controller: Port closed.\n";
const char* kControlWriteError = "Socket Controller: Error writing control data.\n";
} // namespace

SocketController::SocketController(QObject* parent) : DeviceInterface(parent)
{
    m_frame.m_mode = IOMode::TCP;
    m_text.reserve(MAX_PIECE);
    kro::platform::TcpEvents events;
    events.connected = [this] {
        m_connecting = false;
        Q_EMIT portOpened();
    };
    events.errorOccurred = [this](int error) { onSocketError(QAbstractSocket::SocketError(error)); };
    events.disconnected = [this] { onDisconnected(); };
    events.readyRead = [this] { readPort(); };
    // Without link devices m_socket stays null and m_missingDevices holds the reason;
    // openPort(true) then reports that reason instead of connecting.
    if (kro::platform::LinkDevices* devices = kro::platform::linkDevices(&m_missingDevices))
        m_socket = devices->newTcpSocket(this, std::move(events));
}

// The socket's end reports nothing more: nothing reaches a half-destroyed link.
SocketController::~SocketController() = default;

int SocketController::errorCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return CONNECTION_REFUSED;
    case QAbstractSocket::HostNotFoundError: return HOST_NOT_FOUND;
    // A remote close gives -1, which onSocketError treats as nothing to report; onDisconnected
    // reports the close instead.
    case QAbstractSocket::RemoteHostClosedError: return -1;
    default: return READ_FAILED;
    }
}

void SocketController::openPort(bool open)
{
    if (!m_socket) {
        if (open) {
            m_text = m_missingDevices.toLatin1() + '\n';
            deliver();
            Q_EMIT socketError(READ_FAILED);
            Q_EMIT openFailed(m_missingDevices);
        }
        return;
    }
    if (open) {
        // Any earlier connection or connection attempt is dropped first, so the new one starts
        // from the unconnected state.
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->abort();
        // The telnet state and any partial text left from an earlier session are reset, so a
        // command cut off by the old close cannot swallow bytes of the new one.
        m_telnet = Telnet::Data;
        m_text.clear();
        m_closing = false;
        m_connecting = true;
        m_socket->connectToHost(m_frame.m_ip.trimmed(), static_cast<quint16>(m_frame.m_tcpPort));
        return;
    }
    m_connecting = false;
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
    m_closing = true;
    m_socket->disconnectFromHost();
    if (m_socket->state() == QAbstractSocket::UnconnectedState && m_closing) {
        // Closed at once (onDisconnected may have reported it already).
        m_closing = false;
        Q_EMIT portClosedLocal();
    }
}

bool SocketController::isPortOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool SocketController::writeAll(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return true;
    // A short write counts as a failure; bytes the socket accepted are flushed at once rather than
    // left for the event loop.
    if (!m_socket || m_socket->write(bytes) != bytes.size())
        return false;
    m_socket->flush();
    return true;
}

bool SocketController::sendString(const QString& text) { return writeAll(text.toLatin1()); }

bool SocketController::sendAscii(int code)
{
    QByteArray bytes = keyCodeBytes(code);
    // Only when keyCodeBytes gives exactly one CR byte is LF added, so 13 goes out as 13 10;
    // longer sequences go out unchanged.
    if (bytes == QByteArray(1, '\r'))
        bytes.append('\n');
    return writeAll(bytes);
}

void SocketController::onSocketError(QAbstractSocket::SocketError error)
{
    const int code = errorCode(error);
    if (code >= 0)
        Q_EMIT socketError(code);
    // An error while connecting also ends the open attempt, so whoever waits for portOpened gets
    // openFailed with the socket's message.
    if (m_connecting) {
        m_connecting = false;
        Q_EMIT openFailed(m_socket->errorString());
    }
}

void SocketController::onDisconnected()
{
    readPort(); // what arrived before the close
    // m_closing, set by openPort(false), marks the close as one this side asked for; otherwise the
    // peer closed, and a notice follows its last text.
    if (m_closing) {
        m_closing = false;
        Q_EMIT portClosedLocal();
        return;
    }
    m_text.append(kPortClosed);
    deliver();
    Q_EMIT portClosedRemote();
}

void SocketController::readPort()
{
    const qint64 available = m_socket ? m_socket->bytesAvailable() : 0;
    if (available <= 0)
        return;
    // Everything waiting is read in one call; consume may deliver several full pieces, and the
    // deliver after it sends the rest.
    const QByteArray bytes = m_socket->read(available);
    consume(bytes.constData(), bytes.size());
    deliver();
}

void SocketController::appendText(char c)
{
    m_text.append(c);
    // With MAX_PIECE at 1023, appending the 1023rd character sends the piece, so no stringReady
    // carries more than that.
    if (m_text.size() >= MAX_PIECE)
        deliver();
}

void SocketController::deliver()
{
    if (m_text.isEmpty())
        return;
    // Latin-1 maps each byte to exactly one character, so the data byte 255 from a doubled IAC
    // becomes character 255.
    const QString text = QString::fromLatin1(m_text);
    m_text.clear();
    Q_EMIT stringReady(text);
}

void SocketController::consume(const char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // m_telnet survives between calls, so an IAC that ends one read is completed by the first
        // byte of the next read.
        switch (m_telnet) {
        case Telnet::Data:
            if (b == IAC)
                m_telnet = Telnet::Iac;
            else if (b != 0)
                appendText(static_cast<char>(b));
            break;
        case Telnet::Iac:
            if (b == IAC) {
                appendText(static_cast<char>(IAC)); // a doubled IAC is the data byte 255
                m_telnet = Telnet::Data;
            } else if (b >= WILL && b <= DONT) {
                m_verb = b;
                m_telnet = Telnet::Option;
            } else if (b == SB) {
                m_subLength = 0;
                m_telnet = Telnet::Sub;
            } else {
                m_telnet = Telnet::Data; // a two-byte command such as NOP or GA
            }
            break;
        case Telnet::Option:
            m_telnet = Telnet::Data;
            answer(m_verb, b);
            break;
        case Telnet::Sub:
        case Telnet::SubIac:
            // Every byte inside a subnegotiation counts toward MAX_SUBNEGOTIATION; past that limit
            // the machine returns to data, and this byte is kept as text unless it is IAC or NUL.
            if (++m_subLength > MAX_SUBNEGOTIATION) {
                m_telnet = Telnet::Data;
                if (b != IAC && b != 0)
                    appendText(static_cast<char>(b));
            } else if (m_telnet == Telnet::SubIac) {
                // Within a subnegotiation only IAC followed by SE ends it; IAC followed by any
                // other byte stays inside it.
                m_telnet = b == SE ? Telnet::Data : Telnet::Sub;
            } else if (b == IAC) {
                m_telnet = Telnet::SubIac;
            }
            break;
        }
    }
}

bool SocketController::writeControl(const QByteArray& bytes)
{
    // Used for negotiation replies; after a short write, any text already gathered is delivered
    // first and the error text after it, as two pieces.
    if (m_socket->write(bytes) == bytes.size())
        return true;
    // Text received before the failure comes first, then the message.
    deliver();
    m_text.append(kControlWriteError);
    deliver();
    return false;
}

void SocketController::answer(unsigned char verb, unsigned char option)
{
    // Asked to report its window size, the link agrees and then sends the size; both are fixed
    // byte strings, and the size goes out only if the agreement was written in full.
    if (verb == DO && option == NAWS) {
        static const QByteArray will("\xFF\xFB\x1F", 3);
        static const QByteArray size("\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0", 9);
        if (writeControl(will))
            writeControl(size);
        m_socket->flush();
        return;
    }
    // Refuse what we are asked to do, agree to what is offered.
    QByteArray triple;
    // For example, IAC DO 24 is answered IAC WONT 24, and IAC WILL 1 is answered IAC DO 1; DONT
    // and WONT are sent back unchanged.
    for (const unsigned char b : {static_cast<unsigned char>(IAC), verb, option}) {
        unsigned char out = b;
        if (b == DO)
            out = WONT;
        else if (b == WILL)
            out = DO;
        triple.append(static_cast<char>(out));
    }
    writeControl(triple);
    m_socket->flush();
}
