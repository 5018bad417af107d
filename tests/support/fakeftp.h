#pragma once
// An FTP server on loopback that misbehaves on purpose, built on pyftpdlib
// with a made-up file system, for what a real folder cannot give:
//
//   Endless: every file it is asked for has no size (SIZE is refused) and
//            its bytes never end (up to a safety bound the test gives);
//   Huge:    its root folder lists the given number of files, made up as
//            they are sent, without a single file on the disk.
//
// Started and stopped like FtpServer (webpeers.h); skip with
// KRO_START_FTP_SERVER when there is no python3.
#include <QByteArray>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QElapsedTimer>

namespace kro::test {

class FakeFtpServer {
public:
    enum Kind { Endless, Huge };

    // count: for Endless the bytes sent at most per file, for Huge the
    // number of entries listed.
    FakeFtpServer(Kind kind, qint64 count)
    {
        QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo(python).isExecutable())
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty() || !m_home.isValid())
            return;
        m_found = true;
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            m_port = probe.serverPort();
        }
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(python, {QStringLiteral("-c"), QString::fromLatin1(script()), QString::number(m_port),
                                 kind == Endless ? QStringLiteral("endless") : QStringLiteral("huge"),
                                 QString::number(count), m_home.path()});
        if (!m_process.waitForStarted(10000))
            return;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && m_process.state() != QProcess::NotRunning) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, m_port);
            if (s.waitForConnected(200)) {
                m_ready = true;
                break;
            }
            QThread::msleep(50);
        }
    }
    ~FakeFtpServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    FakeFtpServer(const FakeFtpServer&) = delete;
    FakeFtpServer& operator=(const FakeFtpServer&) = delete;

    bool python() const { return m_found; }
    bool ready() const { return m_ready && m_process.state() == QProcess::Running; }
    QString address(const QString& path = QString()) const
    {
        return QStringLiteral("ftp://127.0.0.1:") + QString::number(m_port) + QLatin1Char('/') + path;
    }
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }

private:
    static const char* script()
    {
        return R"PY(
import errno, logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

port, kind, count, home = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
logging.basicConfig(level=logging.WARNING)
block = b'k' * 65536

class EndlessFile:
    name = 'endless'
    closed = False
    def __init__(self):
        self.sent = 0
    def read(self, n):
        if self.sent >= count:
            return b''
        n = min(n, len(block), count - self.sent)
        self.sent += n
        return block[:n]
    def close(self):
        self.closed = True

class MadeUpFS(AbstractedFS):
    def open(self, filename, mode):
        if kind == 'endless' and 'r' in mode:
            return EndlessFile()
        return AbstractedFS.open(self, filename, mode)
    def getsize(self, path):
        if kind == 'endless':
            raise OSError(errno.EPERM, 'the size is not known')
        return AbstractedFS.getsize(self, path)
    def isfile(self, path):
        return True if kind == 'endless' else AbstractedFS.isfile(self, path)
    def format_mlsx(self, basedir, listing, perms, facts, ignore_err=True):
        if kind != 'huge':
            yield from AbstractedFS.format_mlsx(self, basedir, listing, perms, facts, ignore_err)
            return
        for i in range(count):
            yield ('type=file;size=%d;modify=20240102030405;perm=r; entry%07d.dat\r\n' % (i % 1000, (i * 7919) % count)).encode()
    def format_list(self, basedir, listing, ignore_err=True):
        if kind != 'huge':
            yield from AbstractedFS.format_list(self, basedir, listing, ignore_err)
            return
        for i in range(count):
            yield ('-rw-r--r--   1 kro kro %8d Jan 02 03:04 entry%07d.dat\r\n' % (i % 1000, (i * 7919) % count)).encode()

authorizer = DummyAuthorizer()
authorizer.add_anonymous(home)
class Handler(FTPHandler):
    use_sendfile = False
    abstracted_fs = MadeUpFS
    def ftp_SIZE(self, path):
        if kind == 'endless':
            self.respond('502 Command not implemented.')
        else:
            FTPHandler.ftp_SIZE(self, path)
Handler.authorizer = authorizer
server = FTPServer(('127.0.0.1', port), Handler)
server.serve_forever()
)PY";
    }

    QTemporaryDir m_home;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_found = false;
    bool m_ready = false;
};

} // namespace kro::test
