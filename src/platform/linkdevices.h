#pragma once
// TCP sockets and serial ports for the live links: the toolkit's classes
// behind a small interface, in a module of their own (kro_linkdevices) that
// the first link to need one opens. A start that opens no link loads neither
// the toolkit's network nor its serial-port library, nor the dozen libraries
// under them.
//
// The QIODevice of each device reads and writes; the codes and settings
// are the values of QAbstractSocket's and QSerialPort's enums.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;

namespace kro::platform {

// One serial port, used on one thread (the one that made it).
class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual QIODevice& device() = 0;
    virtual void setPortName(const QString& name) = 0;
    virtual QString portName() const = 0;
    virtual bool setBaudRate(qint32 rate) = 0;
    virtual bool setDataBits(int bits) = 0;
    virtual bool setFlowControl(int flow) = 0;
    virtual bool setStopBits(int stopBits) = 0;
    virtual bool setParity(int parity) = 0;
    virtual bool setRequestToSend(bool on) = 0;
    virtual bool setDataTerminalReady(bool on) = 0;
    virtual int error() const = 0;
    virtual void clearError() = 0;
    virtual int pinoutSignals() = 0;

    bool open(QIODevice::OpenMode mode) { return device().open(mode); }
    void close() { device().close(); }
    bool isOpen() { return device().isOpen(); }
    QString errorString() { return device().errorString(); }
    qint64 bytesAvailable() { return device().bytesAvailable(); }
    qint64 bytesToWrite() { return device().bytesToWrite(); }
    qint64 read(char* data, qint64 size) { return device().read(data, size); }
    QByteArray read(qint64 size) { return device().read(size); }
    qint64 write(const QByteArray& bytes) { return device().write(bytes); }
    bool waitForReadyRead(int ms) { return device().waitForReadyRead(ms); }
    bool waitForBytesWritten(int ms) { return device().waitForBytesWritten(ms); }
};

// What a TCP socket reports, called in the thread of the context object
// it was made with.
struct TcpEvents {
    std::function<void()> connected;
    std::function<void()> disconnected;
    std::function<void()> readyRead;
    std::function<void(int error)> errorOccurred;
};

// One TCP socket. Its end reports nothing more, aborts the connection and
// deletes the socket once control is back in the event loop (so a handler
// of the socket's own report may end it).
class TcpSocket {
public:
    virtual ~TcpSocket() = default;
    virtual QIODevice& device() = 0;
    virtual void connectToHost(const QString& host, quint16 port) = 0;
    virtual void disconnectFromHost() = 0;
    virtual void abort() = 0;
    virtual bool flush() = 0;
    virtual int state() const = 0;
    virtual int error() const = 0;

    QString errorString() { return device().errorString(); }
    qint64 bytesAvailable() { return device().bytesAvailable(); }
    QByteArray read(qint64 size) { return device().read(size); }
    QByteArray readAll() { return device().readAll(); }
    qint64 write(const QByteArray& bytes) { return device().write(bytes); }
};

class LinkDevices {
public:
    virtual ~LinkDevices() = default;
    virtual std::unique_ptr<SerialPort> newSerialPort() = 0;
    // The names of the serial ports the system knows.
    virtual QStringList serialPortNames() = 0;
    virtual std::unique_ptr<TcpSocket> newTcpSocket(QObject* context, TcpEvents events) = 0;
};

// The module's devices, opened on the first call (from any thread); null
// when it cannot be opened, with the reason in *why.
LinkDevices* linkDevices(QString* why = nullptr);
// The devices of the module at a path (for the tests); null with the reason.
LinkDevices* openLinkDevices(const QString& path, QString* why);

} // namespace kro::platform

// The module's entry point.
extern "C" kro::platform::LinkDevices* kro_link_devices();
