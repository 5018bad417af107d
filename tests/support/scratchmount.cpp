#include "support/scratchmount.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace kro::test {

ScratchMount::ScratchMount(const QString& folder, const QString& options) : m_folder(folder)
{
    QDir().mkpath(folder);
    const QByteArray where = QFile::encodeName(folder);
    const QByteArray opts = options.toLatin1();
    if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, opts.constData()) == 0)
        m_mounted = true;
    else
        m_error = QStringLiteral("cannot mount a tmpfs on %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
}

ScratchMount::~ScratchMount()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool ScratchMount::makeReadOnly()
{
    const QByteArray where = QFile::encodeName(m_folder);
    return m_mounted && ::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool ScratchMount::fillLeaving(qint64 bytesFree)
{
    if (!m_mounted)
        return false;
    const QByteArray name = QFile::encodeName(QDir(m_folder).filePath(QStringLiteral(".filler")));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Whole pages until none is left, then the room asked for given back.
    const std::vector<char> page(4096, 'f');
    off_t size = 0;
    ssize_t n = 0;
    while ((n = ::write(fd, page.data(), page.size())) > 0)
        size += n;
    bool ok = n < 0 && errno == ENOSPC && size >= bytesFree && ::ftruncate(fd, size - bytesFree) == 0;
    ::close(fd);
    struct statvfs fs {};
    ok = ok && ::statvfs(QFile::encodeName(m_folder).constData(), &fs) == 0 &&
         qint64(fs.f_bavail) * qint64(fs.f_frsize) == bytesFree;
    return ok;
}

namespace {
QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
} // namespace

BindMount::BindMount(const QString& source, const QString& target) : m_target(target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    if (::mount(from.constData(), to.constData(), nullptr, MS_BIND, nullptr) == 0)
        m_mounted = true;
    else
        m_error = QStringLiteral("cannot mount %1 over %2: %3").arg(source, target, systemReason(errno));
}

BindMount::~BindMount()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_target).constData(), MNT_DETACH);
}

LockedFile::LockedFile(const QString& path) : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    ::chmod(name.constData(), 0444);
    if (::access(name.constData(), W_OK) != 0) {
        m_reason = systemReason(errno);
        return;
    }
    QStringList failures{QStringLiteral("the file stays writable without its write permission (root)")};

    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        m_immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!m_immutable)
        failures << QStringLiteral("no immutable flag (%1)").arg(systemReason(errno));
    if (fd >= 0)
        ::close(fd);
    if (m_immutable && ::access(name.constData(), W_OK) != 0) {
        m_reason = systemReason(errno);
        return;
    }

    if (::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) == 0) {
        m_mounted = true;
        if (::mount(nullptr, name.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0 &&
            ::access(name.constData(), W_OK) != 0) {
            m_reason = systemReason(errno);
            return;
        }
    }
    failures << QStringLiteral("no read-only mount (%1)").arg(systemReason(errno));
    m_error = failures.join(QStringLiteral("; "));
}

LockedFile::~LockedFile()
{
    const QByteArray name = QFile::encodeName(m_path);
    if (m_mounted)
        ::umount2(name.constData(), MNT_DETACH);
    if (m_immutable) {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    ::chmod(name.constData(), 0644);
}

} // namespace kro::test
