/*
 * Test fixtures that change the mounts under a folder or a file and undo that change in their
 * destructors: a tmpfs, an ext4 image on a loop device over a small tmpfs, a bind mount, and a
 * file made unwritable. Each constructor records success in m_mounted or m_reason, or else a
 * readable m_error, and each destructor undoes only what its constructor managed. ThinDisk owns a
 * ScratchMount for its backing image and calls that mount's fillLeaving() from exhaust(). The
 * backing tmpfs must therefore outlive the ext4 mount, and member destruction after ~ThinDisk's
 * body gives that order. Failures are returned as flags and messages, never thrown.
 */
#include "support/scratchmount.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace kro::test {

namespace {
// Turns an errno value into the system's message, decoded from the local encoding.
QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Under ThreadSanitizer (clang 14) a child process aborts before it runs
// anything, so mkfs.ext4 cannot make the thin disk's file system.
#if defined(__SANITIZE_THREAD__)
constexpr bool kChildProcessesFail = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kChildProcessesFail = true;
#else
constexpr bool kChildProcessesFail = false;
#endif
#else
constexpr bool kChildProcessesFail = false;
#endif
} // namespace

// The folder is made first because mount needs an existing mount point. Nosuid and nodev stop the
// scratch file system from honouring set-user-ID bits or device nodes. The options string goes to
// tmpfs as it is; for example "size=1m" caps it at one mebibyte.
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

// A lazy detach lets the unmount succeed even while a test still holds files open in the folder;
// the mount goes once they are closed.
ScratchMount::~ScratchMount()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

// Remounting keeps the files already written. It is false when nothing was mounted or when the
// kernel refuses the remount.
bool ScratchMount::makeReadOnly()
{
    const QByteArray where = QFile::encodeName(m_folder);
    return m_mounted && ::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool ScratchMount::fillLeaving(qint64 bytesFree)
{
    if (!m_mounted)
        return false;
    // .filler lives inside the mounted folder, so it counts against the tmpfs limit, and O_TRUNC
    // lets a second call start again from an empty file.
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
    // Success needs the writes to have stopped on ENOSPC rather than on another error, with at
    // least bytesFree written. Truncating to size - bytesFree then frees exactly that much. For
    // example, if the writes stop at size 1048576, fillLeaving(8192) truncates to 1040384.
    bool ok = n < 0 && errno == ENOSPC && size >= bytesFree && ::ftruncate(fd, size - bytesFree) == 0;
    ::close(fd);
    // The free space is measured, not assumed: blocks available times the fragment size must equal
    // bytesFree exactly, so any mismatch makes the call false.
    struct statvfs fs {};
    ok = ok && ::statvfs(QFile::encodeName(m_folder).constData(), &fs) == 0 &&
         qint64(fs.f_bavail) * qint64(fs.f_frsize) == bytesFree;
    return ok;
}

ThinDisk::ThinDisk(const QString& folder) : m_folder(folder)
{
    QDir().mkpath(folder);
    // This is checked before any mount, so under ThreadSanitizer nothing is mounted, m_backing
    // stays null and ok() is false with this message.
    if (kChildProcessesFail) {
        m_error = QStringLiteral("no child process (mkfs.ext4) can run under ThreadSanitizer");
        return;
    }
    // The backing tmpfs sits beside the folder and holds 8 MiB, while the image made below claims
    // 32 MiB. That gap is what lets ext4 accept more data than the backing store can keep.
    m_backing = std::make_unique<ScratchMount>(folder + QStringLiteral(".backing"), QStringLiteral("size=8m"));
    if (!m_backing->ok()) {
        m_error = m_backing->error();
        return;
    }
    const QByteArray image = QFile::encodeName(QDir(m_backing->path()).filePath(QStringLiteral("disk.img")));
    const int backing = ::open(image.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // ftruncate makes a sparse file of 32 << 20 = 33554432 bytes, so tmpfs pages are used only as
    // ext4 blocks get written.
    if (backing < 0 || ::ftruncate(backing, 32 << 20) != 0) {
        m_error = QStringLiteral("no disk image: %1").arg(systemReason(errno));
        if (backing >= 0)
            ::close(backing);
        return;
    }
    const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"),
                                                        {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    QProcess format;
    if (!mkfs.isEmpty())
        // Blocks of a page each: a new file's block never shares a page of
        // the backing store that is already there.
        format.start(mkfs, {"-q", "-F", "-b", "4096", "-O", "^has_journal", "-E",
                            "lazy_itable_init=0,lazy_journal_init=0", QFile::decodeName(image)});
    // A missing mkfs.ext4, a run longer than 30 s or a nonzero exit all end here, with mkfs's
    // standard error as the reason. When no executable was found the process never started, and
    // that text is empty.
    if (mkfs.isEmpty() || !format.waitForFinished(30000) || format.exitCode() != 0) {
        m_error = QStringLiteral("mkfs.ext4 did not make a file system: %1")
                      .arg(QString::fromLocal8Bit(format.readAllStandardError()));
        ::close(backing);
        return;
    }
    // A free loop device (another process may take the one offered first);
    // it goes by itself once unmounted.
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    QByteArray device;
    // There are up to ten tries. If LOOP_SET_FD fails because the offered device was taken in the
    // meantime, the loop asks for another free one. It stops at the first device attached, whether
    // or not the mount then succeeds.
    for (int attempt = 0; control >= 0 && attempt < 10 && device.isEmpty(); ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0)
            break;
        const QByteArray name = "/dev/loop" + QByteArray::number(number);
        const int loop = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (loop < 0)
            break;
        if (::ioctl(loop, LOOP_SET_FD, backing) == 0) {
            loop_info64 info{};
            info.lo_flags = LO_FLAGS_AUTOCLEAR;
            ::ioctl(loop, LOOP_SET_STATUS64, &info);
            device = name;
            const QByteArray where = QFile::encodeName(folder);
            // A failed mount still sets device, so its message is not replaced by the "no loop
            // device" one below.
            m_mounted = ::mount(name.constData(), where.constData(), "ext4", MS_NOSUID | MS_NODEV, "") == 0;
            if (!m_mounted)
                m_error = QStringLiteral("cannot mount %1: %2").arg(QString::fromLatin1(name), systemReason(errno));
        }
        ::close(loop);
    }
    if (device.isEmpty())
        m_error = QStringLiteral("no loop device: %1").arg(systemReason(errno));
    // Closing the image descriptor after attaching is fine, because the loop device keeps its own
    // reference to the file.
    if (control >= 0)
        ::close(control);
    ::close(backing);
}

// A plain unmount is tried first so that ext4 is written out and the loop device autocleared; only
// if that fails is the mount detached lazily. The backing ScratchMount is destroyed after this
// body runs.
ThinDisk::~ThinDisk()
{
    if (m_mounted && ::umount2(QFile::encodeName(m_folder).constData(), 0) != 0)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

// syncfs first pushes ext4's dirty pages through the loop device into the image, so they already
// hold tmpfs pages. fillLeaving(0) then takes every page left, so later flushes of new data fail.
// m_mounted is tested before m_backing is touched, so a ThinDisk whose constructor stopped before
// making its backing never dereferences the null pointer.
bool ThinDisk::exhaust()
{
    const int fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return m_mounted && synced && m_backing->fillLeaving(0);
}

// MS_BIND ignores the file system type and data, hence the nulls. Source and target must both
// exist and be of the same kind, file or directory.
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

// Three ways are tried in turn, each only if the one before left the file writable for this
// process. access(W_OK) is the test, and the errno it leaves becomes reason(). For an unprivileged
// user the chmod alone is enough, and EACCES gives "Permission denied".
LockedFile::LockedFile(const QString& path) : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    ::chmod(name.constData(), 0444);
    if (::access(name.constData(), W_OK) != 0) {
        m_reason = systemReason(errno);
        return;
    }
    // This first failure is known once access still grants writing after the chmod, which happens
    // for root.
    QStringList failures{QStringLiteral("the file stays writable without its write permission (root)")};

    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        // m_immutable records that the flag was set, so that the destructor clears it. On failure,
        // errno still holds the error of whichever call failed, for the message below.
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

    // Binding the file onto itself makes it a mount point that can then be remounted read-only.
    // m_mounted is set before the remount, so the destructor unmounts even when the remount fails.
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

// The steps are undone in reverse. The mount goes first, so that the flag ioctl and chmod reach
// the file itself rather than the read-only mount over it. The immutable flag goes next, because
// chmod is refused while it is set. The mode always ends as 0644, whatever it was before.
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
