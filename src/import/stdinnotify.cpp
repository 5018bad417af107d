/*
 * Runs a thread that reads a pipe descriptor in 64 KiB chunks and hands the bytes to a receiver as
 * StdinStr events, with at most one batch awaiting the receiver at a time. m_mutex guards the
 * buffer and the running, stop, ready and last-byte state shared by run, stop, setReady and
 * finish. run adds each chunk to the buffer and posts it while the ready flag is set, and the
 * receiver's setReady sets the flag again. stop writes to a private wake pipe so that a blocked
 * poll returns. The destructor stops and joins the thread before it closes any descriptor.
 */
#include "import/stdinnotify.h"

#include "core/handover.h"

#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Serials start at 1 and each reader takes the next one, so the events carry a number that tells
// which reader posted them.
std::atomic<quint64> g_nextSerial{1};

} // namespace

StdinNotify::StdinNotify(int readFd, int stopFd, QObject* receiver, const QString& label)
    : m_receiver(receiver), m_readFd(readFd), m_stopFd(stopFd), m_label(label), m_serial(g_nextSerial++)
{
    // If this fails, both ends stay -1: run then polls the input alone, and stop writes nothing.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
}

StdinNotify::~StdinNotify()
{
    // Stopping before wait() wakes a poll that is blocked on input; otherwise wait() would last
    // until the host wrote or closed.
    stop();
    wait();
    kro::takeOver();
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
    if (m_stopFd > 2) {
        static const char bytes[2] = {'\n', '\0'};
        [[maybe_unused]] const ssize_t n = ::write(m_stopFd, bytes, 2);
        ::close(m_stopFd);
    }
    // When both are the same descriptor, it was already closed above.
    if (m_readFd > 2 && m_readFd != m_stopFd)
        ::close(m_readFd);
}

bool StdinNotify::runningFlag()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

qsizetype StdinNotify::pendingSize()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_buffer.size();
}

void StdinNotify::stop()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
    m_stopRequested = true;
    // Two bytes make the wake pipe readable, so run's poll returns through fds[1].
    if (m_wake[1] >= 0) {
        static const char bytes[2] = {'\n', '\0'};
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], bytes, 2);
    }
    // Wakes finish and the backlog wait in run so they see m_stopRequested.
    m_readyChanged.notify_all();
}

void StdinNotify::setReady()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_ready = true;
    m_readyChanged.notify_all();
    postLines();
}

void StdinNotify::postLines()
{
    if (!m_ready || m_buffer.isEmpty())
        return;
    // The flag stays clear until the receiver calls setReady, which keeps one batch in flight.
    m_ready = false;
    kro::postEvent(m_receiver, new StdinStr(std::move(m_buffer), m_readFd, m_stopFd, m_label, m_serial));
    // The moved-from buffer is replaced by a fresh empty one with reserved room.
    m_buffer = QByteArray();
    m_buffer.reserve(BUFFER_RESERVE);
}

void StdinNotify::finish(const QString& error)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A stream ending in "1 2" is handed over as "1 2\n".
    if (m_lastByte != 0 && m_lastByte != '\n')
        m_buffer.append('\n');
    // The last batch and StdinClosed wait until the receiver has processed the previous batch;
    // after a stop, nothing is posted.
    while (!m_stopRequested && !m_ready)
        m_readyChanged.wait(lock);
    if (!m_stopRequested) {
        postLines();
        kro::postEvent(m_receiver, new StdinClosed(m_readFd, m_stopFd, m_label, m_serial, error));
    }
    m_running = false;
}

void StdinNotify::run()
{
    // However the reading ends, what it wrote goes to the destructor, which
    // waits for it.
    struct HandOverAtEnd {
        ~HandOverAtEnd() { kro::handOver(); }
    } atEnd;
    try {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_buffer.clear();
            m_buffer.reserve(BUFFER_RESERVE);
        }
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_running)
                    return;
            }
            pollfd fds[2] = {{m_readFd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            const int ready = ::poll(fds, m_wake[0] >= 0 ? 2 : 1, -1);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                finish(QString::fromLocal8Bit(std::strerror(errno)));
                return;
            }
            // This is checked before the input, so a stop wins even when data also waits.
            if (fds[1].revents != 0)
                return; // stopped
            if (fds[0].revents == 0)
                continue;
            if (fds[0].revents & POLLNVAL) {
                finish(QStringLiteral("The input descriptor is not open."));
                return;
            }
            const ssize_t n = ::read(m_readFd, chunk.data(), std::size_t(chunk.size()));
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                finish(QString::fromLocal8Bit(std::strerror(errno)));
                return;
            }
            // A read of 0 bytes, which a hang-up also yields, is the normal end.
            if (n == 0) {
                finish(QString());
                return;
            }
            std::unique_lock<std::mutex> lock(m_mutex);
            m_buffer.append(chunk.constData(), qsizetype(n));
            // Here n is at least 1, so the index is valid.
            m_lastByte = chunk[qsizetype(n) - 1];
            // Example: when 8 MiB waits unacknowledged, the thread blocks here until setReady or
            // stop.
            while (!m_stopRequested && !m_ready && m_buffer.size() >= BACKLOG_LIMIT)
                m_readyChanged.wait(lock);
            if (m_running)
                postLines();
        }
    } catch (const std::exception& e) {
        // An exception also ends in finish, so the receiver gets StdinClosed with its message
        // unless stopped.
        finish(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        finish(QStringLiteral("Unknown error while reading the pipe."));
    }
}
