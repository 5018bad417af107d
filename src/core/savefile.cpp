#include "core/savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kro {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

namespace {

// The file a path names: a link is followed to the file it points to (also
// one that does not exist yet), which is the file to replace.
QString resolvedTarget(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// A name beside target that no file has: "<name>.<tag>-XXXXXX".
QByteArray nameBeside(const QString& target, const char* tag)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = QFile::encodeName(target) + '.' + tag + '-';
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return name;
}

// Creates an empty file beside target; its name, or empty with errno set.
QByteArray createBeside(const QString& target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = nameBeside(target, "part");
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            return {};
    }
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

// The least a settings object's file takes: its keys and their values as
// text, one line each.
qint64 leastFileSize(QSettings& settings)
{
    const bool fallbacks = settings.fallbacksEnabled();
    settings.setFallbacksEnabled(false);
    qint64 size = 0;
    for (const QString& key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                       : value.toString();
        size += key.toUtf8().size() + text.toUtf8().size() + 2;
    }
    settings.setFallbacksEnabled(fallbacks);
    return size;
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

// True when a fresh read of the file at target gives every key and value
// the object holds (or when no fresh read can be made).
bool readsBackAsWritten(QSettings& settings, const QString& target)
{
    // The toolkit keeps what it read of each file name and reads the file
    // again only when its size or time changed; a name it never saw is read
    // from the disk.
    const QByteArray check = linkBeside(target, "check");
    if (check.isEmpty())
        return true;
    const bool fallbacks = settings.fallbacksEnabled();
    settings.setFallbacksEnabled(false);
    QStringList keys = settings.allKeys();
    bool same = false;
    {
        QSettings reader(QFile::decodeName(check), settings.format());
        QStringList found = reader.allKeys();
        std::sort(keys.begin(), keys.end());
        std::sort(found.begin(), found.end());
        same = keys == found;
        for (qsizetype i = 0; same && i < keys.size(); ++i)
            same = sameSettingValue(settings.value(keys[i]), reader.value(keys[i]));
    }
    settings.setFallbacksEnabled(fallbacks);
    ::unlink(check.constData());
    return same;
}

} // namespace

FileReplacement::FileReplacement(const QString& path)
{
    if (path.isEmpty()) {
        m_error = QStringLiteral("No file name given");
        return;
    }
    const QString target = resolvedTarget(path);
    const QFileInfo info(target);
    if (info.isDir()) {
        m_error = QStringLiteral("%1 is a folder").arg(path);
        return;
    }
    // A file that may not be changed is not replaced either, although
    // renaming over it would succeed where its folder may be written.
    if (info.exists() && !info.isWritable()) {
        m_error = whyNotWritable(target, QStringLiteral("%1 cannot be written").arg(target));
        return;
    }
    m_temporary = createBeside(target);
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
        path,
        [&](const QString& temporary, QString* why) {
            // Unbuffered: a full disk shows in the write that meets it.
            QFile file(temporary);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                *why = file.errorString();
                return false;
            }
            // A disk that fills up takes part of a write without an error;
            // the rest, written again, gets the system's reason.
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
        },
        error);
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

bool syncSettingsFile(QSettings& settings, QString* error)
{
    const QString target = resolvedTarget(settings.fileName());
    const QByteArray name = QFile::encodeName(target);
    struct stat before {};
    const bool existed = ::stat(name.constData(), &before) == 0;
    // A second name keeps the file as it is, to be put back should the new
    // one be cut off.
    QByteArray kept = existed ? linkBeside(target, "kept") : QByteArray();

    settings.sync();
    QString why;
    // A write refused before the file was replaced leaves it as it was; a
    // file that does not read back as written (cut off, or not written at
    // all while an error found earlier hid the refusal) is put back.
    bool ok = settings.status() != QSettings::AccessError && readsBackAsWritten(settings, target);
    if (!ok) {
        // The toolkit keeps the system's reason to itself: the disk and the
        // limits are asked whether they have room for the file.
        why = whyNotWritable(target,
                             settings.status() == QSettings::AccessError
                                 ? QStringLiteral("The file could not be written")
                                 : QStringLiteral("The file was written only in part"),
                             leastFileSize(settings));
        struct stat after {};
        const bool replaced = ::stat(name.constData(), &after) == 0 &&
                              (!existed || after.st_ino != before.st_ino || after.st_dev != before.st_dev);
        if (replaced) {
            if (!kept.isEmpty() && ::rename(kept.constData(), name.constData()) == 0)
                kept.clear();
            else if (!existed)
                ::unlink(name.constData());
        }
    }
    if (!kept.isEmpty())
        ::unlink(kept.constData());
    if (!ok && error)
        *error = why;
    return ok;
}

} // namespace kro
