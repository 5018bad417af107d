#include "core/savefile.h"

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
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

namespace {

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

} // namespace

FileReplacement::FileReplacement(const QString& path)
{
    if (path.isEmpty()) {
        m_error = QStringLiteral("No file name given");
        return;
    }
    const QString target = fileBehindLink(path);
    const QFileInfo info(target);
    if (info.isDir()) {
        m_error = systemReason(EISDIR);
        return;
    }
    // A file that may not be changed is not replaced either, although
    // renaming over it would succeed where its folder may be written.
    if (info.exists() && !info.isWritable()) {
        m_error = whyNotWritable(target, QStringLiteral("%1 cannot be written").arg(target));
        return;
    }
    m_temporary = createBeside(target, &m_lock);
    if (m_temporary.isEmpty()) {
        m_error = systemReason(errno);
        return;
    }
    m_target = QFile::encodeName(target);
    struct stat old {};
    if (::stat(m_target.constData(), &old) == 0)
        ::chmod(m_temporary.constData(), old.st_mode & 07777);
}

FileReplacement::~FileReplacement()
{
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    if (m_lock >= 0)
        ::close(m_lock);
}

QString FileReplacement::temporaryName() const { return QFile::decodeName(m_temporary); }

bool FileReplacement::commit(bool written, const QString& why)
{
    if (m_temporary.isEmpty())
        return false;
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
    ::close(m_lock);
    m_lock = -1;
    return ok;
}

bool writeFileThrough(const QString& path, const std::function<bool(const QString& temporary, QString* why)>& write,
                      QString* error)
{
    FileReplacement file(path);
    if (file.isOpen()) {
        QString why;
        const bool written = write(file.temporaryName(), &why);
        if (file.commit(written, why))
            return true;
    }
    if (error)
        *error = file.error();
    return false;
}

bool writeFileReplacing(const QString& path, const QByteArray& bytes, QString* error)
{
    return writeFileThrough(
        path, [&](const QString& temporary, QString* why) { return writeBytes(temporary, bytes, why); }, error);
}

QStringList removeAbandonedFiles(const QString& folder, const std::function<bool(const QString&)>& ours)
{
    QStringList removed;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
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
            named.st_dev == locked.st_dev && named.st_ino == locked.st_ino && ::unlink(path.constData()) == 0)
            removed << name;
        ::close(fd);
    }
    return removed;
}

QStringList removeAbandonedTemporaries(const QString& folder, const QStringList& targets)
{
    static const QRegularExpression temporary(QStringLiteral("\\A(.+)\\.part-[A-Za-z0-9]{6}\\z"));
    return removeAbandonedFiles(folder, [&](const QString& name) {
        const QRegularExpressionMatch m = temporary.match(name);
        return m.hasMatch() && QDir::match(targets, m.captured(1));
    });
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
    if (info.isDir())
        return fail(systemReason(EISDIR));
    // The folder is made as the toolkit makes it for its files.
    if (!info.exists() && !QDir().mkpath(info.absolutePath()))
        return fail(whyNotWritable(info.absolutePath(), QStringLiteral("The folder could not be made")));
    // Another program of the toolkit writing the file takes the same lock.
    QLockFile lock(target + QStringLiteral(".lock"));
    lock.tryLock(2000);

    // The file's new text, made by the toolkit from what the file holds and
    // the changes, in a folder of its own: the toolkit flushes what it
    // writes and does not look whether the flush worked, and a failed flush
    // is told only once. The file itself is written by this program.
    const QTemporaryDir scratch(QDir(QDir::tempPath()).filePath(QStringLiteral("kro-settings-XXXXXX")));
    const QString draft = QDir(scratch.path()).filePath(QStringLiteral("draft.conf"));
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
    const QString noDraft = QStringLiteral("The settings could not be prepared in %1").arg(QDir::tempPath());
    if (!scratch.isValid())
        return fail(whyNotWritable(QDir::tempPath(), noDraft, needed));
    if (!writeBytes(draft, old, &why))
        return fail(why);
    QVariantMap expected;
    {
        QSettings settings(draft, QSettings::IniFormat);
        settings.setFallbacksEnabled(false);
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        if (settings.status() == QSettings::FormatError)
            return fail(QStringLiteral("it is not in the form of a settings file"));
        if (settings.status() != QSettings::NoError)
            return fail(whyNotWritable(draft, noDraft, needed));
        for (const QString& key : settings.allKeys())
            expected.insert(key, settings.value(key));
    }
    // A draft that cannot be read back is never written in the file's place.
    QByteArray bytes;
    {
        QFile file(draft);
        if (!file.open(QIODevice::ReadOnly))
            return fail(file.errorString());
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return fail(file.errorString());
    }
    if (!readsBackAs(draft, expected))
        return fail(whyNotWritable(draft, QStringLiteral("The new settings did not read back as written"), needed));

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
