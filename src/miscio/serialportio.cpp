/*
 * Runs a serial port on a thread of its own (SerialPortIO), driven from the GUI thread by
 * SerialPortController. openPort stops any running loop, hands the worker its settings and starts
 * a loop that opens the port, waiting up to 5 seconds for the attempt; send queues bytes and
 * starts a loop if none runs. Each pass writes queued bytes, waits up to PASS_MS for input, holds
 * text until the consumer's ready flag allows a delivery, and every LINE_POLL_MS applies line
 * requests and reads the modem lines. Shared state sits under m_mutex or in atomics, and results
 * come back as posted events that customEvent turns into signals.
 */
#include "miscio/serialportio.h"

#include "core/handover.h"
#include "platform/linkdevices.h"

#include <QApplication>
#include <QCollator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMutexLocker>
#include <QSerialPort>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

// Codes 1 to 4 pick odd, even, mark and space parity; any other code gives no parity.
QSerialPort::Parity parityOf(int code)
{
    switch (code) {
    case 1: return QSerialPort::OddParity;
    case 2: return QSerialPort::EvenParity;
    case 3: return QSerialPort::MarkParity;
    case 4: return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

// Code 1 is one and a half stop bits and 2 is two; any other code gives one.
QSerialPort::StopBits stopBitsOf(int code)
{
    switch (code) {
    case 1: return QSerialPort::OneAndHalfStop;
    case 2: return QSerialPort::TwoStop;
    default: return QSerialPort::OneStop;
    }
}

QSerialPort::FlowControl flowOf(int code)
{
    switch (code) {
    case 1: return QSerialPort::HardwareControl;
    case 2: return QSerialPort::SoftwareControl;
    default: return QSerialPort::NoFlowControl;
    }
}

// Appends Latin-1 bytes to the text, leaving out NUL bytes.
void appendWithoutNuls(QString& text, const char* data, qsizetype size)
{
    // Each run of bytes up to the next NUL is appended whole: A, B, NUL, C give "ABC", and a
    // trailing NUL just ends the loop.
    const char* end = data + size;
    while (data < end) {
        const void* nul = std::memchr(data, 0, static_cast<size_t>(end - data));
        const char* stop = nul ? static_cast<const char*>(nul) : end;
        text.append(QLatin1StringView(data, stop - data));
        data = stop + (nul ? 1 : 0);
    }
}

// Applies one setting to the open port; a refused one keeps the port's
// earlier value and says so on the debug output.
template <typename Setter>
void applySetting(kro::platform::SerialPort& port, const char* what, int value, Setter setter)
{
    if (!setter()) {
        qWarning("Serial port %s: %s %d refused (%s); the earlier setting stays.", qPrintable(port.portName()),
                 what, value, qPrintable(port.errorString()));
        // The error is cleared so later steps that read the port's error do not take it for a new
        // failure.
        port.clearError();
    }
}

} // namespace

unsigned long modemBitsFromPinout(int pinoutSignals)
{
    // Only clear to send, data set ready, carrier detect and ring map to bits; any other pinout
    // flag is dropped.
    unsigned long bits = 0;
    if (pinoutSignals & QSerialPort::ClearToSendSignal)
        bits |= MODEM_CTS;
    if (pinoutSignals & QSerialPort::DataSetReadySignal)
        bits |= MODEM_DSR;
    if (pinoutSignals & QSerialPort::DataCarrierDetectSignal)
        bits |= MODEM_DCD;
    if (pinoutSignals & QSerialPort::RingIndicatorSignal)
        bits |= MODEM_RI;
    return bits;
}

// ------------------------------------------------------------ worker

SerialPortIO::SerialPortIO(SerialPortController* controller) : m_controller(controller) {}

SerialPortIO::~SerialPortIO() { stopLoop(); }

void SerialPortIO::setSettings(const DeviceFrame& frame)
{
    QMutexLocker lock(&m_mutex);
    m_settings = frame;
}

void SerialPortIO::startLoop()
{
    {
        // The flag is taken under the mutex, so only one caller starts the thread; run clears it
        // as its last step.
        QMutexLocker lock(&m_mutex);
        if (m_loopActive)
            return;
        m_loopActive = true;
    }
    // run clears the flag just before it returns, so the thread may still be finishing; waiting
    // lets start() begin a fresh run.
    wait(); // a loop that just ended has finished completely
    // Set before start, so the new loop's end-of-pass check does not stop it after one pass.
    m_running.store(true);
    const bool opening = m_wantOpen.load();
    m_openTried.tryAcquire(m_openTried.available()); // no word of an earlier attempt
    start();
    // Only an opening loop is waited for, up to 5 seconds, until run releases the semaphore after
    // its open attempt.
    if (opening)
        m_openTried.tryAcquire(1, 5000);
}

void SerialPortIO::stopLoop()
{
    // serve checks the flag only at the end of a pass, so stopping can take one wait of PASS_MS
    // plus any write under way.
    m_running.store(false);
    wait();
}

void SerialPortIO::dropPendingWrite()
{
    QMutexLocker lock(&m_mutex);
    m_pending = false;
    m_pendingBytes.clear();
}

void SerialPortIO::setPendingWrite(const QByteArray& bytes)
{
    {
        QMutexLocker lock(&m_mutex);
        // Writes queue up: a key typed before the last one went out is sent
        // after it, not instead of it.
        if (!m_pending)
            m_pendingBytes.clear();
        m_pendingBytes += bytes;
        m_pending = true;
    }
    // A send with no loop running starts one; if no opening is wanted, that loop has no port and
    // reports that it is not open.
    startLoop();
}

void SerialPortIO::requestLine(LineStatus line, bool on)
{
    // A request is 1 or 0 until applyLineRequests takes it, -1 meaning none; lines other than RTS
    // and DTR are ignored.
    QMutexLocker lock(&m_mutex);
    if (line == LineStatus::RTS)
        m_rts = on ? 1 : 0;
    else if (line == LineStatus::DTR)
        m_dtr = on ? 1 : 0;
}

void SerialPortIO::post(int type, const QString& text)
{
    kro::postEvent(m_controller, new SerialRcvdEvent(type, text));
}

bool SerialPortIO::openPort(kro::platform::SerialPort& port)
{
    DeviceFrame settings;
    {
        QMutexLocker lock(&m_mutex);
        settings = m_settings;
    }
    port.setPortName(settings.m_comPort.trimmed());
    // A blank name is refused without trying to open, with "no port given" as the reason.
    if (settings.m_comPort.trimmed().isEmpty() || !port.open(QIODevice::ReadWrite)) {
        post(SERIAL_PORT_NOT_OPEN,
             QCoreApplication::translate("SerialPortController", "Serial error: cannot open %1: %2\n")
                 .arg(settings.m_comPort, settings.m_comPort.trimmed().isEmpty()
                                              ? QCoreApplication::translate("SerialPortController", "no port given")
                                              : port.errorString()));
        return false;
    }
    // In the order baud rate, data bits, flow control, stop bits, parity.
    applySetting(port, "baud rate", settings.m_baud, [&] { return port.setBaudRate(settings.m_baud); });
    applySetting(port, "data bits", settings.m_dataBits, [&] {
        // Data bits outside 5 to 8 are refused without asking the port: 9 leaves the port's own
        // value and a warning.
        return settings.m_dataBits >= 5 && settings.m_dataBits <= 8 &&
               port.setDataBits(settings.m_dataBits);
    });
    applySetting(port, "flow control", settings.m_flow, [&] { return port.setFlowControl(flowOf(settings.m_flow)); });
    applySetting(port, "stop bits", settings.m_stopBits,
                 [&] { return port.setStopBits(stopBitsOf(settings.m_stopBits)); });
    applySetting(port, "parity", settings.m_parity, [&] { return port.setParity(parityOf(settings.m_parity)); });
    port.clearError();
    return true;
}

void SerialPortIO::applyLineRequests(kro::platform::SerialPort& port)
{
    int rts = -1;
    int dtr = -1;
    {
        QMutexLocker lock(&m_mutex);
        // Swapping in -1 takes each request and marks it done, so a request is applied once.
        std::swap(rts, m_rts);
        std::swap(dtr, m_dtr);
    }
    if (rts >= 0)
        port.setRequestToSend(rts == 1);
    if (dtr >= 0)
        port.setDataTerminalReady(dtr == 1);
    port.clearError(); // lines a device lacks are no reason to stop
}

void SerialPortIO::run()
{
    try {
        m_status.store(SERIAL_RUNNING);
        std::unique_ptr<kro::platform::SerialPort> port;
        const bool opening = m_wantOpen.load();
        if (opening) {
            QString why;
            // Without link devices no port is made, and the reason from linkDevices is posted with
            // the port name.
            if (kro::platform::LinkDevices* devices = kro::platform::linkDevices(&why)) {
                port = devices->newSerialPort();
            } else {
                QString name;
                {
                    QMutexLocker lock(&m_mutex);
                    name = m_settings.m_comPort;
                }
                post(SERIAL_PORT_NOT_OPEN,
                     QCoreApplication::translate("SerialPortController", "Serial error: cannot open %1: %2\n")
                         .arg(name, why));
            }
            if (port && openPort(*port)) {
                m_portOpen.store(true);
            } else {
                port.reset();
                m_status.store(SERIAL_PORT_NOT_OPEN);
            }
            // Released after every open attempt, good or bad, so startLoop stops waiting.
            m_openTried.release();
        }
        // A loop started only for a send serves with no port; an opening that failed does not
        // serve.
        if (!opening || port)
            serve(port.get());
        if (port)
            port->close();
    } catch (const std::exception& e) {
        m_status.store(SERIAL_ERROR);
        post(SERIAL_ERROR, QCoreApplication::translate("SerialPortController", "Serial error: %1\n")
                               .arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        m_status.store(SERIAL_ERROR);
        post(SERIAL_ERROR, QCoreApplication::translate("SerialPortController", "Serial error: unknown failure.\n"));
    }
    // Reset on every way out; m_loopActive goes last, under the mutex, so a new startLoop can
    // start only after this.
    m_portOpen.store(false);
    m_modem.store(0);
    m_held.store(0);
    QMutexLocker lock(&m_mutex);
    m_loopActive = false;
}

void SerialPortIO::serve(kro::platform::SerialPort* port)
{
    // The buffer starts at the size an earlier loop grew it to.
    QByteArray buffer(m_bufferSize.load(), '\0');
    QString text;
    QElapsedTimer lineClock;
    lineClock.start();
    std::atomic<bool>& ready = m_controller->frame().m_ready;

    for (;;) {
        QByteArray bytes;
        bool writing = false;
        {
            QMutexLocker lock(&m_mutex);
            if (m_pending) {
                // The bytes are taken under the mutex, so keys typed during the write are queued
                // for the next pass.
                bytes = m_pendingBytes;
                m_pending = false;
                writing = true;
            }
        }
        if (writing) {
            if (!port || !port->isOpen()) {
                m_status.store(SERIAL_PORT_NOT_OPEN);
                post(SERIAL_PORT_NOT_OPEN,
                     QCoreApplication::translate("SerialPortController", "Serial error: the port is not open.\n"));
                return;
            }
            const qint64 written = bytes.isEmpty() ? 0 : port->write(bytes);
            bool ok = written == bytes.size();
            // Waits until every byte has left, each wait up to WRITE_TIMEOUT_MS; a wait that fails
            // stops the waiting and counts as a failed write.
            while (ok && port->bytesToWrite() > 0)
                ok = port->waitForBytesWritten(WRITE_TIMEOUT_MS);
            m_status.store(SERIAL_WRITE_DONE);
            if (!ok || (port->error() != QSerialPort::NoError && port->error() != QSerialPort::TimeoutError)) {
                m_status.store(SERIAL_ERROR);
                post(SERIAL_ERROR, QCoreApplication::translate("SerialPortController", "Serial error: write failed: %1\n")
                                       .arg(port->errorString()));
                return;
            }
            port->clearError();
        }

        qint64 n = 0;
        if (port) {
            // A timeout after the wait only means nothing came.
            port->waitForReadyRead(PASS_MS);
            const int error = port->error();
            if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
                // The device went away or failed: deliver what came before.
                const QString reason = port->errorString();
                // Bytes still buffered and all held text go out at once, whatever the ready flag
                // says.
                n = port->bytesAvailable();
                if (n > 0) {
                    const QByteArray rest = port->read(n);
                    appendWithoutNuls(text, rest.constData(), rest.size());
                }
                if (!text.isEmpty())
                    post(SERIAL_DATA, text);
                m_status.store(SERIAL_ERROR);
                post(SERIAL_ERROR,
                     QCoreApplication::translate("SerialPortController", "Serial error: the port %1 failed: %2\n")
                         .arg(port->portName(), reason));
                return;
            }
            port->clearError();
            n = port->bytesAvailable();
        } else {
            // Without a port the pass sleeps PASS_MS instead of waiting for input.
            msleep(PASS_MS);
        }

        // The consumer's flag, read once per pass, after the wait: a text it
        // took meanwhile lets this pass deliver.
        const bool readyNow = ready.load();
        if (n > 0 || (readyNow && !text.isEmpty())) {
            m_status.store(SERIAL_DATA);
            // The buffer grows to twice the bytes waiting when they would fill it: 1024 bytes with
            // 1500 waiting become 3000, kept for later loops and capped at INT_MAX.
            if (n >= buffer.size()) {
                buffer.resize(static_cast<qsizetype>(2 * n));
                m_bufferSize.store(static_cast<int>(std::min<qint64>(2 * n, INT_MAX)));
            }
            if (n > 0) {
                const qint64 got = port->read(buffer.data(), n);
                if (got > 0)
                    appendWithoutNuls(text, buffer.constData(), static_cast<qsizetype>(got));
            }
            if (readyNow && !text.isEmpty()) {
                // The flag is cleared before the post, so the next text waits until the consumer
                // sets it again.
                ready.store(false);
                post(SERIAL_DATA, text);
                text = QString();
            }
            m_held.store(text.size());
        }

        if (port && lineClock.elapsed() >= LINE_POLL_MS) {
            lineClock.restart();
            applyLineRequests(*port);
            m_modem.store(modemBitsFromPinout(static_cast<int>(port->pinoutSignals())));
            port->clearError();
        }

        // Checked after the whole pass, so a pass that began always finishes its write and
        // delivery.
        if (!m_running.load())
            return;
    }
}

// ------------------------------------------------------------ controller

SerialPortController::SerialPortController(QObject* parent)
    : DeviceInterface(parent), m_worker(std::make_unique<SerialPortIO>(this)), m_lineTimer(new QTimer(this))
{
    // Reports the modem lines every LINE_POLL_MS, also with no port, when the worker's value is 0.
    connect(m_lineTimer, &QTimer::timeout, this, &SerialPortController::on_lineStatusTimer);
    m_lineTimer->start(SerialPortIO::LINE_POLL_MS);
}

SerialPortController::~SerialPortController()
{
    // The worker refers to this controller: it ends before the controller goes.
    m_worker->stopLoop();
}

void SerialPortController::openPort(bool open)
{
    // A loop still running (from a send, or the last opening) ends first,
    // so the port is closed before it is opened again.
    m_worker->setWantOpen(false);
    m_worker->stopLoop();
    m_worker->dropPendingWrite(); // what was not sent before closing is not sent later
    if (!open)
        return;
    m_errorText.clear();
    // The worker gets a copy of m_frame; later changes reach the port only at the next opening.
    m_worker->setSettings(m_frame);
    m_worker->setWantOpen(true);
    m_worker->startLoop();
}

bool SerialPortController::isPortOpen() const { return m_worker->portOpen(); }

bool SerialPortController::send(const QByteArray& bytes)
{
    m_worker->setPendingWrite(bytes);
    // Always true: a failed write is told later through writeError.
    return true;
}

bool SerialPortController::sendString(const QString& text) { return send(text.toLatin1()); }

bool SerialPortController::sendAscii(int code) { return send(keyCodeBytes(code)); }

void SerialPortController::customEvent(QEvent* event)
{
    // Posted by the port's thread.
    kro::takeOver();
    auto* received = dynamic_cast<SerialRcvdEvent*>(event);
    if (!received)
        return;
    switch (static_cast<int>(event->type())) {
    case SERIAL_DATA:
        Q_EMIT stringReady(received->text());
        break;
    case SERIAL_PORT_NOT_OPEN:
        m_errorText = received->text();
        Q_EMIT invalidPort();
        break;
    case SERIAL_ERROR:
        m_errorText = received->text();
        Q_EMIT writeError();
        break;
    default:
        break;
    }
}

void SerialPortController::on_reqLineStatus(LineStatus line, bool on) { m_worker->requestLine(line, on); }

void SerialPortController::on_lineStatusTimer() { Q_EMIT currentLineStatus(m_worker->modemStatus()); }

// ------------------------------------------------------------ probe

QStringList probeComPorts()
{
    kro::platform::LinkDevices* devices = kro::platform::linkDevices();
    // Without link devices the list is empty and no port is probed.
    return probeComPorts(devices ? devices->serialPortNames() : QStringList());
}

QStringList probeComPorts(const QStringList& candidates)
{
    QStringList names = candidates;
    QCollator collator;
    collator.setNumericMode(true);
    // Numeric collation puts COM2 before COM10.
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });

    // The label has no parent, so it shows as a window of its own while the ports are probed.
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont font = label->font();
    font.setPointSize(8);
    font.setWeight(QFont::Light);
    label->setFont(font);
    QStringList lines;
    for (const QString& name : names)
        lines.append(QCoreApplication::translate("SerialPortController", "%1:\t").arg(name));
    auto show = [&] {
        label->setText(QCoreApplication::translate("SerialPortController", "Probing COM ports...\n\n") +
                       lines.join(QLatin1Char('\n')));
        label->adjustSize();
        // repaint draws at once, since the loop does not return to the event loop between ports.
        label->repaint();
    };
    show();
    label->show();

    QStringList available;
    kro::platform::LinkDevices* const devices = kro::platform::linkDevices();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::unique_ptr<kro::platform::SerialPort> port = devices ? devices->newSerialPort() : nullptr;
        if (port)
            port->setPortName(names[i]);
        // A port counts as available when it opens for reading and writing; it is closed again at
        // once.
        const bool ok = port && port->open(QIODevice::ReadWrite);
        if (ok) {
            port->close();
            available.append(names[i]);
        }
        lines[i] += ok ? QCoreApplication::translate("SerialPortController", "  Available   ")
                       : QCoreApplication::translate("SerialPortController", "  Not Available   ");
        show();
    }
    // deleteLater removes the label once control returns to the event loop.
    label->deleteLater();
    return available;
}
