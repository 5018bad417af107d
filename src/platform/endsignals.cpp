/*
 * Turns SIGTERM, SIGHUP and SIGINT into a Qt signal by way of a global non-blocking pipe. The
 * handler writes one byte per signal, and a socket notifier on the read end drains the bytes in
 * the event loop. Only the first live instance owns the pipe and the handlers.
 */
#include "platform/endsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <iterator>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kro::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's two ends; the handler writes, the event loop reads.
int g_pipe[2] = {-1, -1};

void onEndSignal(int number)
{
    // write() may change errno, so it is saved and restored for the code the signal interrupted.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // The pipe is non-blocking, so when it is full the byte is dropped instead of blocking inside
    // the handler.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent)
{
    // A second instance returns here with isCatching() false and owns nothing.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    m_ownsPipe = true;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    // A second signal of the kind ends the program at once.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    m_catching = true;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        // A signal ignored from the start stays ignored (nohup).
        if (::sigaction(kSignals[i], nullptr, &m_before[i]) == 0 && m_before[i].sa_handler == SIG_IGN)
            continue;
        // A single failed install makes isCatching() false.
        m_catching = ::sigaction(kSignals[i], &action, nullptr) == 0 && m_catching;
    }
}

EndSignals::~EndSignals()
{
    if (!m_ownsPipe)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &m_before[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void EndSignals::readPipe()
{
    unsigned char numbers[16];
    ssize_t n = 0;
    // Reads until the non-blocking pipe is empty, so a burst of signals is handled in one
    // activation.
    while ((n = ::read(g_pipe[0], numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            Q_EMIT received(numbers[i]);
}

} // namespace kro::platform
