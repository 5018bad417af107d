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
#include "pythonpeer.h"

#include <QString>
#include <QTemporaryDir>

namespace kro::test {

// The made-up file system's home, made before the server starts in it.
struct FakeFtpHome {
    QTemporaryDir m_home;
};

class FakeFtpServer : private FakeFtpHome, public PythonPeer {
public:
    enum Kind { Endless, Huge };

    // count: for Endless the bytes sent at most per file, for Huge the
    // number of entries listed.
    FakeFtpServer(Kind kind, qint64 count)
        : PythonPeer({QStringLiteral("-c"), QString::fromLatin1(script()), QStringLiteral("%PORT%"),
                      kind == Endless ? QStringLiteral("endless") : QStringLiteral("huge"), QString::number(count),
                      m_home.path()})
    {
    }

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
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)PY";
    }
};

} // namespace kro::test
