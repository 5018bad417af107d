/*
 * Writes and reads test files, gets a PDF's text through the pdftotext tool, and makes or
 * describes entries that are not plain files: FIFOs, character and block devices, sockets, folders
 * and symbolic links to these. Problems are reported with gtest's ADD_FAILURE plus a neutral
 * return value, so the calling test carries on. makeStanding and standingAt work as a pair: a test
 * makes an entry of one kind, then checks with standingAt what stands at that path.
 */
#include "support/files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace kro::test {

// Makes the parent folders first, so a path in a new folder can be written. On failure it records
// a test failure but still returns the path.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    else
        ADD_FAILURE() << "cannot write the test file " << path.toStdString();
    return path;
}

// Takes the name as raw bytes, so names that are not valid in the file name encoding can be made.
// O_EXCL makes it fail where anything already stands. A short write also counts as a failure. The
// name is printed in hex because its bytes may not print.
void writeFileAtBytes(const QByteArray& nativePath, const QByteArray& bytes)
{
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), std::size_t(bytes.size())) != bytes.size())
        ADD_FAILURE() << "cannot write the test file " << nativePath.toHex().constData();
    if (fd >= 0)
        ::close(fd);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString pdfText(const QString& pdfPath)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")});
    // A run longer than 20 seconds, a crash or a non-zero exit all count as failures and give an
    // empty string.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext cannot read " << pdfPath.toStdString() << ": "
                      << p.readAllStandardError().toStdString() << p.errorString().toStdString();
        return QString();
    }
    // Compatibility forms: ligatures such as "fi" become their letters,
    // no-break spaces blanks.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

const char* standingName(Standing standing)
{
    switch (standing) {
    case Standing::Fifo: return "a FIFO";
    case Standing::Device: return "a device";
    case Standing::LinkToFifo: return "a symbolic link to a FIFO";
    case Standing::LinkToDevice: return "a symbolic link to a device";
    case Standing::Folder: return "a folder";
    case Standing::Socket: return "a socket";
    case Standing::DiskDevice: return "a disk device";
    case Standing::LinkToSocket: return "a symbolic link to a socket";
    case Standing::LinkToDiskDevice: return "a symbolic link to a disk device";
    case Standing::LinkToFolder: return "a symbolic link to a folder";
    }
    // Reached only for a value outside the enumerators listed.
    return "";
}

// The link kinds first make their target in `aside`, named from the file name, the kind's number
// and ".target". For a path ending in data.bin, that gives aside/data.bin.<number>.target. Each
// kind then gets its own target.
bool makeStanding(Standing standing, const QString& path, const QString& aside)
{
    QDir().mkpath(QFileInfo(path).path());
    QDir().mkpath(aside);
    const QByteArray at = QFile::encodeName(path);
    const auto fifo = [](const QByteArray& name) { return ::mkfifo(name.constData(), 0600) == 0; };
    // The numbers of the system's zero device: its reading never ends.
    const auto device = [](const QByteArray& name) {
        // mknod of a device needs root, so without root this returns false without trying.
        return ::geteuid() == 0 && ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    };
    // A number no driver serves: nothing could be read or written there.
    const auto disk = [](const QByteArray& name) {
        return ::geteuid() == 0 && ::mknod(name.constData(), S_IFBLK | 0600, makedev(240, 240)) == 0;
    };
    const auto socket = [](const QByteArray& name) {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // sun_path must hold the name and its terminating zero, which the zeroed address already
        // supplies. A name as long as sun_path or longer is refused.
        if (std::size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Binding creates the socket file. Closing the descriptor afterwards leaves that file in
        // place, which is all the entry needs.
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    };
    const bool root = ::geteuid() == 0;
    const QByteArray target = QFile::encodeName(
        QDir(aside).filePath(QStringLiteral("%1.%2.target").arg(QFileInfo(path).fileName()).arg(int(standing))));
    bool made = false;
    switch (standing) {
    case Standing::Fifo: made = fifo(at); break;
    case Standing::Device: made = device(at); break;
    case Standing::LinkToFifo: made = fifo(target) && ::symlink(target.constData(), at.constData()) == 0; break;
    case Standing::LinkToDevice:
        // Without root, the links to devices give false at once, with no test failure.
        if (::geteuid() != 0)
            return false;
        made = device(target) && ::symlink(target.constData(), at.constData()) == 0;
        break;
    case Standing::Folder: made = QDir().mkpath(path); break;
    case Standing::Socket: made = socket(at); break;
    case Standing::DiskDevice: made = disk(at); break;
    case Standing::LinkToSocket: made = socket(target) && ::symlink(target.constData(), at.constData()) == 0; break;
    case Standing::LinkToDiskDevice:
        if (!root)
            return false;
        made = disk(target) && ::symlink(target.constData(), at.constData()) == 0;
        break;
    case Standing::LinkToFolder:
        made = QDir().mkpath(QFile::decodeName(target)) && ::symlink(target.constData(), at.constData()) == 0;
        break;
    }
    // Without root, a plain device that could not be made is expected and not reported. Any other
    // kind that was not made is reported.
    if (!made && !(!root && (standing == Standing::Device || standing == Standing::DiskDevice)))
        ADD_FAILURE() << "cannot make " << standingName(standing) << " at " << path.toStdString();
    return made;
}

// Describes the entry itself without following a final link. For example, a link to a FIFO reads
// "link to …target: fifo", and a dangling link ends in ": nothing".
QString standingAt(const QString& path)
{
    const auto kind = [](const struct stat& st) -> QString {
        if (S_ISREG(st.st_mode))
            return QStringLiteral("file of %1 bytes").arg(st.st_size);
        if (S_ISDIR(st.st_mode))
            return QStringLiteral("folder");
        if (S_ISFIFO(st.st_mode))
            return QStringLiteral("fifo");
        if (S_ISCHR(st.st_mode))
            return QStringLiteral("character device %1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
        if (S_ISBLK(st.st_mode))
            return QStringLiteral("block device %1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
        if (S_ISSOCK(st.st_mode))
            return QStringLiteral("socket");
        return QStringLiteral("other");
    };
    const QByteArray at = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(at.constData(), &st) != 0)
        return QStringLiteral("nothing");
    if (!S_ISLNK(st.st_mode))
        return kind(st);
    char target[4096];
    // readlink adds no terminating zero, so the name is built from the byte count. A failed
    // readlink gives an empty name.
    const ssize_t n = ::readlink(at.constData(), target, sizeof target);
    struct stat named {};
    return QStringLiteral("link to %1: %2")
        .arg(QFile::decodeName(QByteArray(target, n > 0 ? int(n) : 0)),
             ::stat(at.constData(), &named) == 0 ? kind(named) : QStringLiteral("nothing"));
}

} // namespace kro::test
