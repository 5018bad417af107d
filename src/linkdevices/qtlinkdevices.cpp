// The link devices of the toolkit: QSerialPort and QTcpSocket behind the
// interface of platform/linkdevices.h. Built as a module of its own, opened
// by the first link that needs a device.
#include "platform/linkdevices.h"

#include <QPointer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTcpSocket>

namespace {

using kro::platform::LinkDevices;
using kro::platform::SerialPort;
using kro::platform::TcpEvents;
using kro::platform::TcpSocket;

// Owns its QSerialPort by value and forwards each call to it, returning the toolkit's own result.
// The int codes are cast straight to QSerialPort's enumerations, so the caller's numbers must
// equal those enum values: data bits 8 becomes QSerialPort::Data8.
class QtSerialPort final : public SerialPort {
public:
    QIODevice& device() override { return m_port; }
    void setPortName(const QString& name) override { m_port.setPortName(name); }
    QString portName() const override { return m_port.portName(); }
    bool setBaudRate(qint32 rate) override { return m_port.setBaudRate(rate); }
    bool setDataBits(int bits) override { return m_port.setDataBits(static_cast<QSerialPort::DataBits>(bits)); }
    bool setFlowControl(int flow) override
    {
        return m_port.setFlowControl(static_cast<QSerialPort::FlowControl>(flow));
    }
    bool setStopBits(int stopBits) override { return m_port.setStopBits(static_cast<QSerialPort::StopBits>(stopBits)); }
    bool setParity(int parity) override { return m_port.setParity(static_cast<QSerialPort::Parity>(parity)); }
    bool setRequestToSend(bool on) override { return m_port.setRequestToSend(on); }
    bool setDataTerminalReady(bool on) override { return m_port.setDataTerminalReady(on); }
    int error() const override { return m_port.error(); }
    void clearError() override { m_port.clearError(); }
    // The toolkit's pinout flags are returned as a plain int bit mask.
    int pinoutSignals() override { return static_cast<int>(m_port.pinoutSignals()); }

private:
    QSerialPort m_port;
};

class QtTcpSocket final : public TcpSocket {
public:
    // The socket is created as a child of the context, so the context deletes it no later than
    // itself. Each handler that is set is connected with the context as receiver, so it runs in
    // the context's thread and stops with it. Empty handlers are not connected.
    QtTcpSocket(QObject* context, TcpEvents events) : m_socket(new QTcpSocket(context))
    {
        if (events.connected)
            QObject::connect(m_socket, &QTcpSocket::connected, context, events.connected);
        if (events.disconnected)
            QObject::connect(m_socket, &QTcpSocket::disconnected, context, events.disconnected);
        if (events.readyRead)
            QObject::connect(m_socket, &QTcpSocket::readyRead, context, events.readyRead);
        // The lambda holds a copy of the handler and turns the socket's error enumeration into an
        // int.
        if (events.errorOccurred)
            QObject::connect(m_socket, &QTcpSocket::errorOccurred, context,
                             [report = events.errorOccurred](QAbstractSocket::SocketError e) { report(int(e)); });
    }
    // The QPointer is null once the context has already deleted the socket. Otherwise all its
    // signals are cut first, so the abort's own state changes reach no handler. Then the
    // connection is dropped and deletion is left to the event loop.
    ~QtTcpSocket() override
    {
        if (!m_socket)
            return;
        m_socket->disconnect();
        m_socket->abort();
        m_socket->deleteLater();
    }
    // Dereferences the QPointer, so it is valid only while the context still lives.
    QIODevice& device() override { return *m_socket; }
    void connectToHost(const QString& host, quint16 port) override { m_socket->connectToHost(host, port); }
    void disconnectFromHost() override { m_socket->disconnectFromHost(); }
    void abort() override { m_socket->abort(); }
    bool flush() override { return m_socket->flush(); }
    int state() const override { return m_socket->state(); }
    int error() const override { return m_socket->error(); }

private:
    // The context owns the socket too: it goes with it at the latest.
    QPointer<QTcpSocket> m_socket;
};

class QtLinkDevices final : public LinkDevices {
public:
    // Each call makes a new port, owned by the caller.
    std::unique_ptr<SerialPort> newSerialPort() override { return std::make_unique<QtSerialPort>(); }
    QStringList serialPortNames() override
    {
        QStringList names;
        // The ports present at the moment of the call.
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            names.append(info.portName());
        return names;
    }
    std::unique_ptr<TcpSocket> newTcpSocket(QObject* context, TcpEvents events) override
    {
        return std::make_unique<QtTcpSocket>(context, std::move(events));
    }
};

} // namespace

// Unmangled and visible, so the module can be looked up by this name. It returns a function-local
// static, built on the first call; every call returns the same object.
extern "C" __attribute__((visibility("default"))) kro::platform::LinkDevices* kro_link_devices()
{
    static QtLinkDevices devices;
    return &devices;
}
