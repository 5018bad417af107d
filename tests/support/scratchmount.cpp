#include "support/scratchmount.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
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

} // namespace kro::test
