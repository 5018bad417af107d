#pragma once
// SIGTERM (a logout, a service stop, a session manager) and SIGHUP (a closed
// terminal) reach the program as a toolkit signal on the GUI thread, so it
// can end as an exit that cannot wait: the handler only writes the signal's
// number to a pipe, which a socket notifier reads in the event loop.
#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace kro::platform {

class EndSignals : public QObject {
    Q_OBJECT

public:
    // Catches both signals while it lives (one at a time); a signal that
    // was ignored from the start (nohup) stays ignored. A second signal of
    // the same kind has its default action: a program that does not end can
    // still be stopped.
    explicit EndSignals(QObject* parent = nullptr);
    // The actions from before come back.
    ~EndSignals() override;

    // False when the pipe or the handlers could not be set up.
    bool isCatching() const { return m_catching; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
    // The actions of SIGTERM and SIGHUP before.
    struct sigaction m_before[2] {};
    bool m_ownsPipe = false;
    bool m_catching = false;
};

} // namespace kro::platform
