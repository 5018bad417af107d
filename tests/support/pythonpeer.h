#pragma once
// A peer program run by python3 for tests and benchmarks (FTP servers and
// the like), on loopback only.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <csignal>

#include <sys/types.h>

namespace kro::test {

// A peer program run by python3 on loopback: started by the test, waited
// for until it takes connections, stopped when the object goes. The program
// binds port 0 (given where "%PORT%" stands in the arguments) and prints the
// port it got on a line of its own before anything else, so that no other
// test can take the port between a choice and the bind.
class PythonPeer {
public:
    explicit PythonPeer(QStringList arguments)
    {
        // The system's python3 is the one the install script gives the
        // peers' modules to; another one earlier on the path may lack them.
        QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo(python).isExecutable())
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            return;
        m_found = true;
        arguments.replaceInStrings(QStringLiteral("%PORT%"), QStringLiteral("0"));
        m_process.start(python, arguments);
        // Up to 20 s for the interpreter and its modules to load.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && m_port == 0 && m_process.state() != QProcess::NotRunning) {
            if (!m_process.canReadLine())
                m_process.waitForReadyRead(100);
            while (m_process.canReadLine()) {
                bool number = false;
                const uint port = m_process.readLine().trimmed().toUInt(&number);
                if (number && port > 0 && port < 65536) {
                    m_port = quint16(port);
                    break;
                }
            }
        }
        if (m_port == 0)
            return;
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_port);
        m_ready = s.waitForConnected(5000);
    }
    ~PythonPeer()
    {
        resume();
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;

    bool python() const { return m_found; }
    bool ready() const { return m_ready && m_process.state() == QProcess::Running; }
    quint16 port() const { return m_port; }
    // "ftp://[login]127.0.0.1:port/path": login "user:password@" or empty.
    QString address(const QString& path = QString(), const QString& login = QString()) const
    {
        return QStringLiteral("ftp://") + login + QStringLiteral("127.0.0.1:") + QString::number(m_port) +
               QLatin1Char('/') + path;
    }
    // The peer stops answering (its process is stopped; the system still
    // takes connections for it), and answers again.
    void pause()
    {
        if (m_process.state() == QProcess::Running && ::kill(pid_t(m_process.processId()), SIGSTOP) == 0)
            m_paused = true;
    }
    void resume()
    {
        if (m_paused)
            ::kill(pid_t(m_process.processId()), SIGCONT);
        m_paused = false;
    }
    QString output()
    {
        return QString::fromLocal8Bit(m_process.readAllStandardOutput() + m_process.readAllStandardError());
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
    bool m_found = false;
    bool m_ready = false;
    bool m_paused = false;
};

} // namespace kro::test
