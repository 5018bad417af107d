#include "core/savefile.h"

#include "core/appfolders.h"
#include "core/filenames.h"
#include "core/ownfiles.h"
#include "core/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kro {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool namesSameFile(const QString& a, const QString& b)
{
    struct stat first {}, second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

QString fileBehindLink(const QString& path)
{
    // A link may name another link, whose file need not exist yet: the
    // chain is followed link by link to its end. (As many links as the
    // system follows in one path; past them the path is still a link.)
    QString at = path;
    for (int links = 0; links < kMostLinksFollowed; ++links) {
        const QFileInfo info(at);
        if (!info.isSymLink())
            return at;
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
        at = info.symLinkTarget();
    }
    return at;
}

namespace {

// Of a path fileBehindLink gave: a chain of links that goes round, or is
// longer than the system follows, ends at a link, never a file; the link
// there is not replaced, and this is the reason.
QString chainEndRefusal(const QByteArray& target)
{
    struct stat st {};
    return ::lstat(target.constData(), &st) == 0 && S_ISLNK(st.st_mode) ? systemReason(ELOOP) : QString();
}

} // namespace

namespace {


// While it lives, a write to a pipe whose reader has gone fails with EPIPE
// in this thread, and the SIGPIPE it raises is taken back, not delivered.
class BrokenPipeGuard {
public:
    explicit BrokenPipeGuard(bool active) : m_active(active)
    {
        if (!m_active)
            return;
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_before);
    }
    ~BrokenPipeGuard()
    {
        if (!m_active)
            return;
        sigset_t pending;
        sigpending(&pending);
        if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
            const struct timespec now {};
            while (sigtimedwait(&m_pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    BrokenPipeGuard(const BrokenPipeGuard&) = delete;
    BrokenPipeGuard& operator=(const BrokenPipeGuard&) = delete;

private:
    bool m_active;
    bool m_wasPending = false;
    sigset_t m_pipe {};
    sigset_t m_before {};
};

// A name beside target that no file has: "<name>.<tag>-XXXXXX".
QByteArray nameBeside(const QString& target, const char* tag)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = QFile::encodeName(target) + '.' + tag + '-';
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return name;
}

// Creates an empty file beside target, locked (flock) by *lock, a file
// descriptor open on it: the lock tells a start that cleans up after a
// killed save (removeAbandonedTemporaries) that the file is being written.
// Its name, or empty with errno set.
QByteArray createBeside(const QString& target, int* lock)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = nameBeside(target, "part");
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST)
                return {};
            continue;
        }
        // A disk without locks: the file is written unlocked (a clean-up
        // cannot lock it either and leaves it).
        if (::flock(fd, LOCK_EX) != 0) {
            *lock = fd;
            return name;
        }
        // A clean-up may have found the file in the moment before the lock
        // and removed it: the name must still be this file's.
        struct stat locked {}, named {};
        if (::fstat(fd, &locked) == 0 && ::stat(name.constData(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            *lock = fd;
            return name;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return {};
}

// A second name beside target for the same file; empty when none could be made.
QByteArray linkBeside(const QString& target, const char* tag)
{
    const QByteArray from = QFile::encodeName(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = nameBeside(target, tag);
        if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

bool sameSettingValue(const QVariant& a, const QVariant& b)
{
    if (a.typeId() == b.typeId())
        return a == b;
    // A text file holds texts: what was a number or a flag reads back as
    // its text, a list of one as that one text.
    if (a.typeId() == QMetaType::QStringList || b.typeId() == QMetaType::QStringList)
        return a.toStringList() == b.toStringList();
    return a.toString() == b.toString();
}

// True when a fresh read of the file at path gives every key and value of
// expected (or when no fresh read can be made).
bool readsBackAs(const QString& path, const QVariantMap& expected)
{
    // The toolkit keeps what it read of each file name and reads the file
    // again only when its size or time changed; a name it never saw is read
    // from the disk.
    const QByteArray check = linkBeside(path, "check");
    if (check.isEmpty())
        return true;
    bool same = false;
    {
        QSettings reader(QFile::decodeName(check), QSettings::IniFormat);
        reader.setFallbacksEnabled(false);
        same = reader.allKeys().size() == expected.size();
        for (auto it = expected.cbegin(); same && it != expected.cend(); ++it)
            same = sameSettingValue(it.value(), reader.value(it.key()));
    }
    ::unlink(check.constData());
    return same;
}

// Writes bytes whole to a file opened by name; false (and *why) when not.
bool writeBytes(const QString& path, const QByteArray& bytes, QString* why)
{
    // Unbuffered: a full disk shows in the write that meets it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *why = file.errorString();
        return false;
    }
    // A disk that fills up takes part of a write without an error; the
    // rest, written again, gets the system's reason.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written != bytes.size()) {
        *why = file.errorString();
        return false;
    }
    return true;
}

qint64 modifiedMilliseconds(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// Opens a device or a FIFO for writing without waiting: a FIFO that no
// program reads refuses at once (ENXIO), and a terminal does not become the
// program's. The descriptor, or -1 with *why.
int openDeviceOrFifo(const QByteArray& name, QString* why)
{
    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = errno == ENXIO ? QStringLiteral("it is a FIFO that no program reads") : systemReason(errno);
        return -1;
    }
    // The name may have been given to a file of another kind meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        ::close(fd);
        *why = QStringLiteral("it changed while it was opened");
        return -1;
    }
    return fd;
}

// Opens for writing what the status describes when it is no regular file: a
// device or a FIFO is written into (-1, with why, where it cannot be);
// anything else is refused with why.
int openSpecialForWriting(const QByteArray& name, const struct stat& st, QString* why)
{
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))
        return openDeviceOrFifo(name, why);
    *why = S_ISDIR(st.st_mode) ? systemReason(EISDIR)
                               : QStringLiteral("it is %1, not a file").arg(kro::fileKindText(st));
    return -1;
}

// Writes the bytes whole to fd; false, with *why, when they were not.
// stallMs < 0: a file on a disk. Else fd is a device or a FIFO opened
// without waiting, whose reader may take nothing for stallMs before the
// write ends; a FIFO whose reader went away fails the write (EPIPE)
// instead of ending the program with SIGPIPE.
bool writeWhole(int fd, const char* data, qint64 size, int stallMs, QString* why)
{
    const bool direct = stallMs >= 0;
    const BrokenPipeGuard guard(direct);
    qint64 written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, std::size_t(size - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && direct) {
            // A reader of the FIFO (or a device) that is slow is waited
            // for, one that takes nothing for long is not.
            pollfd ready{fd, POLLOUT, 0};
            int polled = 0;
            do
                polled = ::poll(&ready, 1, stallMs);
            while (polled < 0 && errno == EINTR);
            if (polled > 0)
                continue;
            if (polled < 0)
                *why = systemReason(errno);
            else if (stallMs < 1000)
                *why = QStringLiteral("the program reading it takes nothing now");
            else
                *why = QStringLiteral("the program reading it took nothing for %1 seconds").arg(stallMs / 1000);
            return false;
        }
        // A disk that fills up takes part of a write without an error; the
        // rest, written again, gets the system's reason.
        *why = n == 0 ? systemReason(EIO) : systemReason(errno);
        return false;
    }
    return true;
}

} // namespace

FileReplacement::FileReplacement(const QString& path)
{
    if (path.isEmpty()) {
        m_error = QStringLiteral("No file name given");
        return;
    }
    const QString target = fileBehindLink(path);
    const QByteArray name = QFile::encodeName(target);
    m_error = chainEndRefusal(name);
    if (!m_error.isEmpty())
        return;
    struct stat st {};
    const bool exists = ::stat(name.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        m_fd = openSpecialForWriting(name, st, &m_error);
        m_direct = m_fd >= 0;
        return;
    }
    // A file that may not be changed is not replaced either, although
    // renaming over it would succeed where its folder may be written.
    if (exists && !QFileInfo(target).isWritable()) {
        m_error = whyNotWritable(target, QStringLiteral("%1 cannot be written").arg(target));
        return;
    }
    m_temporary = createBeside(target, &m_fd);
    if (m_temporary.isEmpty()) {
        m_error = systemReason(errno);
        return;
    }
    m_target = name;
    if (exists)
        ::chmod(m_temporary.constData(), st.st_mode & 07777);
}

FileReplacement::~FileReplacement()
{
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    if (m_fd >= 0)
        ::close(m_fd);
}

QString FileReplacement::temporaryName() const { return QFile::decodeName(m_temporary); }

bool FileReplacement::write(const char* data, qint64 size)
{
    return m_fd >= 0 && writeWhole(m_fd, data, size, m_direct ? kDirectStallMs : -1, &m_error);
}

bool FileReplacement::commit(bool written, const QString& why)
{
    if (m_fd < 0)
        return false;
    if (m_direct) {
        if (!written)
            m_error = why.isEmpty() ? QStringLiteral("The file could not be written") : why;
        const bool closed = ::close(m_fd) == 0;
        if (written && !closed)
            m_error = systemReason(errno);
        m_fd = -1;
        return written && closed;
    }
    bool ok = written;
    // A writer often knows only that a write fell short; the disk and the
    // limits say why, when it is theirs.
    if (!ok)
        m_error = whyNotWritable(temporaryName(),
                                 why.isEmpty() ? QStringLiteral("The file could not be written") : why);
    if (ok) {
        // The bytes are on the disk before the old file goes.
        const int fd = ::open(m_temporary.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            ok = false;
            m_error = systemReason(errno);
        }
        if (fd >= 0)
            ::close(fd);
    }
    if (ok && ::rename(m_temporary.constData(), m_target.constData()) != 0) {
        ok = false;
        m_error = systemReason(errno);
    }
    if (!ok)
        ::unlink(m_temporary.constData());
    m_temporary.clear();
    ::close(m_fd);
    m_fd = -1;
    return ok;
}

void FileAppender::setPath(const QString& path)
{
    close();
    m_path = path;
}

void FileAppender::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_direct = false;
}

bool FileAppender::open(QString* why, bool emptied)
{
    if (m_fd >= 0)
        return true;
    if (m_path.isEmpty()) {
        *why = QStringLiteral("No file name given");
        return false;
    }
    const QByteArray name = QFile::encodeName(m_path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m_fd = openSpecialForWriting(name, st, why);
        m_direct = m_fd >= 0;
        return m_direct;
    }
    // Without waiting: a FIFO put at the name meanwhile is refused below.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *why = systemReason(errno);
        return false;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why = QStringLiteral("it changed while it was opened");
        return false;
    }
    if (emptied && ::ftruncate(fd, 0) != 0) {
        *why = systemReason(errno);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool FileAppender::append(const QByteArray& bytes, QString* why)
{
    if (!open(why))
        return false;
    const bool written = writeWhole(m_fd, bytes.constData(), bytes.size(), m_direct ? 0 : -1, why);
    if (!m_direct) {
        close();
        return written;
    }
    // A FIFO whose reader went away is opened again at the next addition,
    // for a reader that came since (or to say that none did).
    pollfd state{m_fd, POLLOUT, 0};
    if (!written && ::poll(&state, 1, 0) > 0 && (state.revents & (POLLERR | POLLHUP)) != 0)
        close();
    return written;
}

bool writeFileThrough(const QString& path, const std::function<bool(const QString& temporary, QString* why)>& write,
                      QString* error)
{
    FileReplacement file(path);
    if (file.isOpen()) {
        QString why;
        bool written = false;
        if (file.isDirect()) {
            // The writer's file is made in a folder of the program's and
            // copied into the device or FIFO once it is whole.
            const ScratchFolder scratch;
            const QString draft = scratch.filePath(QFileInfo(path).fileName());
            if (!scratch.isValid()) {
                why = QStringLiteral("The file could not be prepared: %1").arg(scratch.error());
            } else if (write(draft, &why)) {
                QFile made(draft);
                if (!made.open(QIODevice::ReadOnly)) {
                    why = made.errorString();
                } else {
                    const QByteArray bytes = made.readAll();
                    written = file.write(bytes.constData(), bytes.size());
                    why = file.error();
                }
            }
        } else {
            written = write(file.temporaryName(), &why);
        }
        if (file.commit(written, why))
            return true;
    }
    if (error)
        *error = file.error();
    return false;
}

bool writeFileReplacing(const QString& path, const QByteArray& bytes, QString* error)
{
    FileReplacement file(path);
    if (file.isOpen() && file.commit(file.write(bytes.constData(), bytes.size()), file.error()))
        return true;
    if (error)
        *error = file.error();
    return false;
}

namespace {

// Calls found, with its name and path, for each file in folder whose name
// ours accepts that is a regular file of this user's and that nobody holds
// locked (no save is writing it), while its lock is held.
void forEachAbandoned(const QString& folder, const QStringList& nameFilters,
                      const std::function<bool(const QString&)>& ours,
                      const std::function<void(const QString& name, const QByteArray& path)>& found)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(nameFilters, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!ours(name))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Not locked: nobody is writing it. The name must still be the
        // file's that was locked.
        struct stat locked {}, named {};
        if (::fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) && locked.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 &&
            named.st_dev == locked.st_dev && named.st_ino == locked.st_ino)
            found(name, path);
        ::close(fd);
    }
}

// "<name>.part-XXXXXX": name is the target's.
const QStringList kTemporaryNames{QStringLiteral("*.part-??????")};
const QRegularExpression& temporaryNamePattern()
{
    static const QRegularExpression temporary(QStringLiteral("\\A(.+)\\.part-[A-Za-z0-9]{6}\\z"));
    return temporary;
}

QStringList removeAbandoned(const QString& folder, const QStringList& nameFilters,
                            const std::function<bool(const QString&)>& ours)
{
    QStringList removed;
    forEachAbandoned(folder, nameFilters, ours, [&](const QString& name, const QByteArray& path) {
        if (::unlink(path.constData()) == 0)
            removed << name;
    });
    return removed;
}

} // namespace

QStringList removeAbandonedFiles(const QString& folder, const std::function<bool(const QString&)>& ours)
{
    return removeAbandoned(folder, {}, ours);
}

QStringList removeAbandonedTemporaries(const QString& folder, const QStringList& targets)
{
    return removeAbandoned(folder, kTemporaryNames, [&](const QString& name) {
        const QRegularExpressionMatch m = temporaryNamePattern().match(name);
        return m.hasMatch() && QDir::match(targets, m.captured(1));
    });
}

namespace {
// The lock file of a scratch folder.
constexpr const char* kScratchLock = "lock";

// Where the system keeps temporary files when TMPDIR says nothing.
constexpr const char* kSystemTemporary = "/tmp";

// Why folder cannot take scratch files: no full path of a folder this user
// may write, or one whose disk is full. Empty when it can.
QString scratchFolderProblem(const QString& folder)
{
    if (QString problem = writableFolderProblem(folder); !problem.isEmpty())
        return problem;
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) == 0 &&
        (disk.f_bavail == 0 || (disk.f_files > 0 && disk.f_favail == 0)))
        return QStringLiteral("it is full: %1").arg(systemReason(ENOSPC));
    return QString();
}

// The folder TMPDIR names; empty when it names none.
QString environmentTemporary() { return QFile::decodeName(qgetenv("TMPDIR")); }

// The folder of the program's settings file.
QString settingsFolder() { return QFileInfo(kro::platform::programSettingsPath()).absolutePath(); }

// Adds folder to folders unless it is one of them already, however written.
void addFolder(QStringList& folders, const QString& folder)
{
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return;
    const QString clean = QDir::cleanPath(folder);
    if (std::none_of(folders.cbegin(), folders.cend(),
                     [&](const QString& f) { return f == clean || namesSameFile(f, clean); }))
        folders << clean;
}

} // namespace

TemporaryFolderCheck checkTemporaryFolder()
{
    TemporaryFolderCheck check;
    check.folder = environmentTemporary();
    check.fromEnvironment = !check.folder.isEmpty();
    if (!check.fromEnvironment)
        check.folder = QString::fromLatin1(kSystemTemporary);
    check.problem = scratchFolderProblem(check.folder);
    return check;
}

QStringList temporaryFolders()
{
    QStringList folders;
    for (const QString& folder : {environmentTemporary(), QString::fromLatin1(kSystemTemporary), settingsFolder()})
        if (!folder.isEmpty() && scratchFolderProblem(folder).isEmpty())
            addFolder(folders, folder);
    return folders;
}

QString temporaryFolder()
{
    const QStringList folders = temporaryFolders();
    return folders.isEmpty() ? QString() : folders.first();
}

ScratchFolder::ScratchFolder(const QString& in)
{
    const QStringList folders = in.isEmpty() ? temporaryFolders() : QStringList{in};
    QStringList failures;
    for (const QString& folder : folders) {
        // A start cleaning up takes an empty folder without a lock for one
        // a killed run left: one taken before its lock's file was in is
        // made again.
        QString failure = QStringLiteral("%1: %2").arg(folder, systemReason(ENOENT));
        for (int attempt = 0; attempt < 100 && !m_folder; ++attempt) {
            auto made = std::make_unique<QTemporaryDir>(QDir(folder).filePath(QStringLiteral("kro-settings-XXXXXX")));
            if (!made->isValid()) {
                failure = QStringLiteral("%1: %2").arg(folder, made->errorString());
                break;
            }
            made->setAutoRemove(false);
            const int lock = placeLock(QFile::encodeName(made->filePath(QString::fromLatin1(kScratchLock))));
            if (lock == kFolderTaken)
                continue;
            m_lock = lock;
            m_folder = std::move(made);
        }
        if (m_folder)
            break;
        failures << failure;
    }
    if (!m_folder) {
        if (folders.isEmpty()) {
            const TemporaryFolderCheck check = checkTemporaryFolder();
            m_error = QStringLiteral("no temporary folder can be used (%1 %2)").arg(check.folder, check.problem);
        } else {
            m_error = QStringLiteral("no folder could be made in %1").arg(failures.join(QStringLiteral("; nor in ")));
        }
    }
}

int ScratchFolder::placeLock(const QByteArray& lock)
{
    // The lock comes into place held (made under a name of its own, then
    // linked): a start never finds it free while this run lives.
    QByteArray made = lock + ".XXXXXX";
    const int fd = ::mkostemp(made.data(), O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? kFolderTaken : -1;
    int held = -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::link(made.constData(), lock.constData()) == 0)
        held = fd;
    else
        ::close(fd);
    ::unlink(made.constData());
    return held;
}

ScratchFolder::~ScratchFolder()
{
    if (m_folder) {
        // The lock goes last: a run killed on the way leaves its lock free
        // or its folder empty, and a later start removes either.
        const QString lock = QString::fromLatin1(kScratchLock);
        QDir folder(m_folder->path());
        for (const QFileInfo& entry :
             folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (entry.fileName() == lock)
                continue;
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                ::unlink(QFile::encodeName(entry.filePath()).constData());
        }
        ::unlink(QFile::encodeName(folder.filePath(lock)).constData());
        ::rmdir(QFile::encodeName(m_folder->path()).constData());
    }
    if (m_lock >= 0)
        ::close(m_lock);
}

QStringList removeAbandonedScratchFolders(const QStringList& given)
{
    // Wherever a run may have made them: also in a temporary folder that is
    // full now, which their removal frees.
    QStringList places = given;
    if (places.isEmpty())
        for (const QString& folder : {environmentTemporary(), QString::fromLatin1(kSystemTemporary), settingsFolder()})
            if (isDirectory(folder))
                addFolder(places, folder);
    QStringList removed;
    for (const QString& place : places) {
        const QDir temporary(place);
        for (const QString& name : temporary.entryList({QStringLiteral("kro-settings-??????")},
                                                       QDir::Dirs | QDir::NoSymLinks | QDir::Hidden)) {
            const QByteArray folder = QFile::encodeName(temporary.filePath(name));
            struct stat st {};
            if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
                continue;
            // The lock is looked at before it is opened: anything but a
            // regular file of this user's (a FIFO, a device) is no lock of
            // a run, and is not opened.
            const QByteArray lock = folder + '/' + kScratchLock;
            struct stat named {};
            if (::lstat(lock.constData(), &named) != 0) {
                // No lock: a run killed in its last step left the folder
                // empty. (Only an empty folder is removed: a run making one
                // puts its lock's file in at once, and makes another when
                // its folder went before that.)
                if (errno == ENOENT && ::rmdir(folder.constData()) == 0)
                    removed << temporary.filePath(name);
                continue;
            }
            if (!S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
                continue;
            const int fd = ::open(lock.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            // Free: the run that held it has ended. (Held while it is removed.)
            struct stat locked {};
            if (::fstat(fd, &locked) == 0 && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino &&
                ::flock(fd, LOCK_EX | LOCK_NB) == 0 && QDir(QFile::decodeName(folder)).removeRecursively())
                removed << temporary.filePath(name);
            ::close(fd);
        }
    }
    return removed;
}

bool removeAbandonedLock(const QString& path)
{
    const QString lock = path + QStringLiteral(".lock");
    struct stat st {};
    if (::lstat(QFile::encodeName(lock).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // The toolkit's lock takes the place of one whose run no longer lives
    // (and only of such: not by its age); given back, it is gone.
    QLockFile taken(lock);
    taken.setStaleLockTime(0);
    if (!taken.tryLock(0))
        return false;
    taken.unlock();
    return true;
}

QStringList removeAbandonedLocks(const QString& folder, const QStringList& targets)
{
    QStringList removed;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const QString stem = name.chopped(5);
        if (QDir::match(targets, stem) && removeAbandonedLock(dir.filePath(stem)))
            removed << name;
    }
    return removed;
}

QString abandonedTemporariesNotice(const QString& target)
{
    static std::mutex lock;
    static std::set<QString> named;
    const QString folder = QFileInfo(fileBehindLink(target)).absolutePath();
    QStringList found;
    forEachAbandoned(
        folder, kTemporaryNames, [](const QString& name) { return temporaryNamePattern().match(name).hasMatch(); },
        [&](const QString& name, const QByteArray& path) {
            const std::lock_guard<std::mutex> guard(lock);
            if (named.insert(QFile::decodeName(path)).second)
                found << name;
        });
    if (found.isEmpty())
        return QString();
    found.sort();
    // The folder and each name on a line of its own, under the text after
    // "Warning: "; a folder full of them is not listed whole.
    static constexpr qsizetype kNamesListed = 20;
    const QString indent = QStringLiteral("\n         ");
    QString notice = QStringLiteral("Warning: Unfinished files of saves that were stopped midway are in") + indent +
                     folder + indent + QStringLiteral("Remove them when they are not needed:");
    for (const QString& name : found.mid(0, kNamesListed))
        notice += indent + name;
    if (found.size() > kNamesListed)
        notice += indent + QStringLiteral("and %1 more").arg(found.size() - kNamesListed);
    return notice;
}

QString whyNotWritable(const QString& path, const QString& fallback, qint64 needed)
{
    const QFileInfo info(path);
    const QString asked = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    const QByteArray name = QFile::encodeName(asked);
    if (::access(name.constData(), W_OK) != 0)
        return systemReason(errno);
    // A disk without the room (or without a file entry left).
    struct statvfs disk {};
    if (::statvfs(name.constData(), &disk) == 0 &&
        (qint64(disk.f_bavail) * qint64(disk.f_frsize) < std::max<qint64>(needed, 1) ||
         (disk.f_files > 0 && disk.f_favail == 0)))
        return systemReason(ENOSPC);
    // A file larger than this process may write one.
    struct rlimit limit {};
    const qint64 size = std::max(needed, info.isFile() ? info.size() : 0);
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size >= qint64(limit.rlim_cur))
        return systemReason(EFBIG);
    return fallback;
}

namespace {

// What came of making a settings file's new text in a draft.
enum class Draft { Made, Failed, NotSettings };

// The new text of a settings file holding old, with the values of changes
// set, made by the toolkit in the file draft and read back (*bytes); else
// *why: the disk's or the limit's reason, or that old is no settings text
// (NotSettings). needed: the least the text takes.
Draft draftSettings(const QString& draft, const QByteArray& old, const QVariantMap& changes, qint64 needed,
                    QByteArray* bytes, QString* why)
{
    const QString noDraft = QStringLiteral("The settings could not be prepared");
    if (!writeBytes(draft, old, why)) {
        *why = whyNotWritable(draft, *why, needed);
        return Draft::Failed;
    }
    QVariantMap expected;
    {
        QSettings settings(draft, QSettings::IniFormat);
        settings.setFallbacksEnabled(false);
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        if (settings.status() == QSettings::FormatError) {
            *why = QStringLiteral("it is not in the form of a settings file");
            return Draft::NotSettings;
        }
        if (settings.status() != QSettings::NoError) {
            *why = whyNotWritable(draft, noDraft, needed);
            return Draft::Failed;
        }
        for (const QString& key : settings.allKeys())
            expected.insert(key, settings.value(key));
    }
    // A draft that cannot be read back is never written in the file's place.
    QFile file(draft);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return Draft::Failed;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *why = file.errorString();
        return Draft::Failed;
    }
    if (!readsBackAs(draft, expected)) {
        *why = whyNotWritable(draft, QStringLiteral("The new settings did not read back as written"), needed);
        return Draft::Failed;
    }
    return Draft::Made;
}

} // namespace

bool writeSettingsFile(const QString& path, const QVariantMap& changes, QString* error)
{
    const QString target = fileBehindLink(path);
    QString why;
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QFileInfo info(target);
    // The file is read before it is written: only a regular file is (a
    // device may never end, a FIFO wait for a writer), and nothing is made
    // beside a device or FIFO.
    const QByteArray name = QFile::encodeName(target);
    if (const QString refusal = chainEndRefusal(name); !refusal.isEmpty())
        return fail(refusal);
    if (struct stat st {}; ::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? systemReason(EISDIR)
                                        : QStringLiteral("it is %1, not a settings file").arg(kro::fileKindText(st)));
    // The folder is made as the toolkit makes it for its files; the folder
    // a link names is the user's, and is not made (a save through a link
    // into a folder that does not exist is refused, as every save is).
    if (!info.exists() && !isDirectory(info.absolutePath())) {
        struct stat own {};
        if (::lstat(QFile::encodeName(path).constData(), &own) == 0 && S_ISLNK(own.st_mode))
            return fail(systemReason(ENOENT));
        if (!QDir().mkpath(info.absolutePath()))
            return fail(whyNotWritable(info.absolutePath(), QStringLiteral("The folder could not be made")));
    }
    // Another program of the toolkit writing the file takes the same lock.
    QLockFile lock(target + QStringLiteral(".lock"));
    lock.tryLock(2000);

    QByteArray old;
    if (info.exists()) {
        QFile file(target);
        if (!file.open(QIODevice::ReadOnly))
            return fail(file.errorString());
        old = file.readAll();
    }
    // The toolkit's writer drops what its reader cannot take: a file it
    // cannot read whole is not written over (a start keeps such a file
    // aside), and its fault is the reason. A byte order mark, which that
    // reader takes for part of the first line, is left out.
    if (old.startsWith("\xEF\xBB\xBF"))
        old.remove(0, 3);
    const QString fault = settingsTextFault(old);
    if (!fault.isEmpty())
        return fail(QStringLiteral("it could not be read: %1").arg(fault));
    // The least the new text takes: the old one and the new values.
    qint64 needed = old.size();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        needed += it.key().size() + it.value().toString().size();

    // The file's new text, made by the toolkit from what the file holds and
    // the changes, in a folder of its own: the toolkit flushes what it
    // writes and does not look whether the flush worked, and a failed flush
    // is told only once. The file itself is written by this program. The
    // folder is made in the temporary folder, or where that cannot take it
    // (full, or TMPDIR naming no folder) beside the file.
    QStringList folders = temporaryFolders();
    if (std::none_of(folders.cbegin(), folders.cend(),
                     [&](const QString& f) { return namesSameFile(f, info.absolutePath()); }))
        folders << info.absolutePath();
    QByteArray bytes;
    QStringList failures, reasons;
    bool drafted = false;
    for (const QString& folder : folders) {
        const ScratchFolder scratch(folder);
        if (!scratch.isValid()) {
            failures << scratch.error();
            reasons << scratch.error();
            continue;
        }
        switch (draftSettings(scratch.filePath(QStringLiteral("draft.conf")), old, changes, needed, &bytes, &why)) {
        case Draft::Made: drafted = true; break;
        case Draft::NotSettings: return fail(why);
        case Draft::Failed:
            failures << QStringLiteral("its draft could not be written in %1: %2").arg(folder, why);
            reasons << why;
            break;
        }
        if (drafted)
            break;
    }
    // A reason of every folder alike (a limit of the process's, the disk
    // of the file itself full) is the reason; else each folder is named.
    reasons.removeDuplicates();
    if (!drafted)
        return fail(failures.isEmpty()    ? QStringLiteral("no folder can take its draft")
                    : reasons.size() == 1 ? reasons[0]
                                          : failures.join(QStringLiteral("; ")));

    FileReplacement replacement(target);
    if (!replacement.isOpen())
        return fail(replacement.error());
    const QByteArray temporary = QFile::encodeName(replacement.temporaryName());
    const bool written = writeBytes(replacement.temporaryName(), bytes, &why);
    // Readers of the toolkit take a file for unchanged while its size and
    // time (in milliseconds) are: the new file is at least a millisecond
    // younger than the one it replaces.
    struct stat before {}, now {};
    if (written && ::stat(QFile::encodeName(target).constData(), &before) == 0 &&
        ::stat(temporary.constData(), &now) == 0 && modifiedMilliseconds(now) <= modifiedMilliseconds(before)) {
        const qint64 ms = modifiedMilliseconds(before) + 1;
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000}};
        ::utimensat(AT_FDCWD, temporary.constData(), times, 0);
    }
    if (!replacement.commit(written, why))
        return fail(replacement.error());
    return true;
}

} // namespace kro
