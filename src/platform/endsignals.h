#pragma once
// SIGTERM (a logout, a service stop, a session manager), SIGHUP (a closed
// terminal) and SIGINT (Ctrl+C in the terminal that started the program)
// reach the program as a toolkit signal on the GUI thread, so it can end as
// an exit that cannot wait: the handler only writes the signal's number to
// a pipe, which a socket notifier reads in the event loop.
#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace kro::platform {

class EndSignals : public QObject {
    Q_OBJECT

public:
    // Catches the three signals while it lives (one at a time); a signal
    // that was ignored from the start (nohup, a background job of a shell)
    // stays ignored. A second signal of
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
    // The actions of SIGTERM, SIGHUP and SIGINT before.
    struct sigaction m_before[3] {};
    bool m_ownsPipe = false;
    bool m_catching = false;
};

} // namespace kro::platform
