#include "core/ownfiles.h"

#include "core/appfolders.h"
#include "core/filenames.h"
#include "core/savefile.h"
#include "core/settings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariantMap>

#include <algorithm>
#include <set>
#include <utility>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kro {

namespace {

// An open file of the program's own: a regular file only (a pipe or a
// device at the name would make a read wait or never end).
class OpenFile {
public:
    explicit OpenFile(const QString& path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            m_errno = errno;
            return;
        }
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) {
            m_errno = errno;
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            m_kind = fileKindText(st);
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_size = st.st_size;
    }
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int error() const { return m_errno; }
    // What stands at the path when it is no regular file ("a FIFO").
    QString kind() const { return m_kind; }
    // Why it is not open, in words that follow "it ".
    QString problem() const
    {
        return m_kind.isEmpty() ? QStringLiteral("cannot be read: %1").arg(systemReason(m_errno))
                                : QStringLiteral("is %1, not a file").arg(m_kind);
    }
    int fd() const { return m_fd; }
    qint64 size() const { return m_size; }

private:
    int m_fd = -1;
    int m_errno = 0;
    QString m_kind;
    qint64 m_size = 0;
};

// The file's bytes mapped for reading (only the pages looked at are read).
class MappedBytes {
public:
    MappedBytes(int fd, qint64 size)
    {
        if (size <= 0)
            return;
        void* at = ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (at == MAP_FAILED) {
            m_errno = errno;
            return;
        }
        m_data = static_cast<const char*>(at);
        m_size = size;
    }
    ~MappedBytes()
    {
        if (m_data)
            ::munmap(const_cast<char*>(m_data), std::size_t(m_size));
    }
    MappedBytes(const MappedBytes&) = delete;
    MappedBytes& operator=(const MappedBytes&) = delete;

    const char* data() const { return m_data; }
    int error() const { return m_errno; }

private:
    const char* m_data = nullptr;
    qint64 m_size = 0;
    int m_errno = 0;
};

QString stateCheck(const QByteArray& state)
{
    return QString::fromLatin1(QCryptographicHash::hash(state, QCryptographicHash::Sha256).toHex());
}

} // namespace

FileTail readLastLines(const QString& path, qsizetype keep, qsizetype longest, LineBreaks breaks)
{
    FileTail tail;
    const OpenFile file(path);
    if (!file.isOpen()) {
        if (file.error() != ENOENT)
            tail.error = file.kind().isEmpty() ? systemReason(file.error()) : QStringLiteral("it ") + file.problem();
        return tail;
    }
    const qint64 size = file.size();
    const MappedBytes bytes(file.fd(), size);
    if (size > 0 && !bytes.data()) {
        tail.error = systemReason(bytes.error());
        return tail;
    }
    tail.read = true;
    const char* data = bytes.data();
    const bool any = breaks == LineBreaks::Any;
    const auto isBreak = [any](char c) { return c == '\n' || (any && c == '\r'); };
    // From the end back, one line at a time: a line's start is found within
    // longest bytes or the line is none of the program's.
    qint64 end = size;
    if (!any && end > 0 && data[end - 1] == '\n')
        --end;
    bool more = size > 0;
    while (more && tail.lines.size() < keep) {
        if (any) {
            while (end > 0 && isBreak(data[end - 1]))
                --end;
            if (end == 0)
                break;
        }
        qint64 start = end;
        while (start > 0 && !isBreak(data[start - 1]) && end - start <= longest)
            --start;
        if (end - start > longest) {
            tail.lineTooLong = true;
            break;
        }
        qint64 lineEnd = end;
        if (!any && lineEnd > start && data[lineEnd - 1] == '\r')
            --lineEnd;
        tail.lines.prepend(QByteArray(data + start, lineEnd - start));
        more = start > 0;
        // The line break before the line goes with it.
        end = any ? start : std::max<qint64>(start - 1, 0);
    }
    // What lies before the lines taken, line breaks aside, was left out.
    if (any)
        while (end > 0 && isBreak(data[end - 1]))
            --end;
    tail.leftOut = more ? end : 0;
    return tail;
}

StoredState readStoredState(const QString& path)
{
    StoredState stored;
    const OpenFile file(path);
    if (!file.isOpen()) {
        stored.exists = file.error() != ENOENT;
        stored.standsThere = file.kind();
        if (stored.exists)
            stored.problem = QStringLiteral("it ") + file.problem();
        return stored;
    }
    stored.exists = true;
    if (file.size() == 0) {
        stored.problem = QStringLiteral("it is empty");
        return stored;
    }
    if (file.size() > kMaxStoredStateFile) {
        stored.problem = QStringLiteral("it is larger than the program writes it (%1 bytes)").arg(file.size());
        return stored;
    }
    const QSettings settings(path, QSettings::IniFormat);
    const QString text = settings.value(QStringLiteral("state")).toString();
    const QVariant length = settings.value(QStringLiteral("length"));
    const QVariant check = settings.value(QStringLiteral("sha256"));
    if (settings.status() != QSettings::NoError || text.isEmpty()) {
        stored.problem = QStringLiteral("it holds no saved state");
        return stored;
    }
    // A file of an earlier version has no check: its bytes may be anything.
    if (!length.isValid() && !check.isValid()) {
        stored.problem = QStringLiteral("it has no check, as an earlier version wrote it");
        return stored;
    }
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    bool lengthRead = false;
    const qlonglong expectedLength = length.toString().toLongLong(&lengthRead);
    if (!decoded || !lengthRead || expectedLength != decoded.decoded.size() ||
        check.toString() != stateCheck(decoded.decoded)) {
        stored.problem = QStringLiteral("it is damaged: it does not match its check");
        return stored;
    }
    stored.state = decoded.decoded;
    // (The toolkit's window keeps a size within its bounds itself.)
    bool widthRead = false, heightRead = false;
    const int width = settings.value(QStringLiteral("width")).toString().toInt(&widthRead);
    const int height = settings.value(QStringLiteral("height")).toString().toInt(&heightRead);
    if (widthRead && heightRead && width > 0 && height > 0)
        stored.windowSize = QSize(width, height);
    return stored;
}

bool writeStoredState(const QString& path, const QByteArray& state, QString* error, QSize windowSize)
{
    QVariantMap values{{QStringLiteral("state"), QString::fromLatin1(state.toBase64())},
                       {QStringLiteral("length"), QString::number(state.size())},
                       {QStringLiteral("sha256"), stateCheck(state)}};
    if (windowSize.isValid() && !windowSize.isEmpty()) {
        values.insert(QStringLiteral("width"), QString::number(windowSize.width()));
        values.insert(QStringLiteral("height"), QString::number(windowSize.height()));
    }
    return writeSettingsFile(path, values, error);
}

RestoreMark::RestoreMark(const QString& path) : m_mark(encodeFileName(markPath(path)))
{
    // The mark comes into place locked (made under a name of its own, then
    // linked): no other start ever sees it unlocked while this one lives.
    QByteArray made = m_mark + ".XXXXXX";
    const int fd = ::mkostemp(made.data(), O_CLOEXEC);
    if (fd >= 0) {
        const bool placed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::link(made.constData(), m_mark.constData()) == 0;
        ::unlink(made.constData());
        if (placed) {
            m_fd = fd;
            return;
        }
        ::close(fd);
    }
    // A mark stands already: one another start holds now, or one left
    // by a start that ended while restoring the state.
    const int found = ::open(m_mark.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (found < 0)
        return;
    struct stat st {};
    if (::fstat(found, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(found, LOCK_EX | LOCK_NB) != 0) {
        ::close(found);
        return;
    }
    m_fd = found;
    m_leftBehind = true;
}

RestoreMark::~RestoreMark()
{
    if (m_fd < 0)
        return;
    // Gone while still locked.
    ::unlink(m_mark.constData());
    ::close(m_fd);
}

namespace {

// Why the folder cannot hold the program's files; *readable: whether its
// files can still be read (a folder that cannot be written).
QString folderProblem(const QString& folder, bool* readable)
{
    *readable = false;
    // A relative folder is looked for in whatever folder is the working
    // one when a file is read or written, which changes as the program runs.
    if (folder.isEmpty())
        return QStringLiteral("it is empty");
    if (QDir::isRelativePath(folder))
        return QStringLiteral("it is not a full path");
    // (A file named with a "/" after it is no file to the system.)
    QString bare = folder;
    while (bare.size() > 1 && bare.endsWith(QLatin1Char('/')))
        bare.chop(1);
    struct stat st {};
    if (!statPath(bare, st))
        return errno == ENOENT || errno == ENOTDIR ? QStringLiteral("it does not exist")
                                                   : QStringLiteral("it cannot be used: %1").arg(systemReason(errno));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("it is %1, not a folder").arg(fileKindText(st));
    *readable = true;
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("it cannot be written: %1").arg(systemReason(errno));
    return QString();
}

} // namespace

QString writableFolderProblem(const QString& folder)
{
    bool readable = false;
    return folderProblem(folder, &readable);
}

QString appFolderProblem(const QString& folder)
{
    bool readable = false;
    return folderProblem(folder, &readable);
}

QString appFilePath(const QString& name)
{
    const QString folder = getAppPath();
    bool readable = false;
    folderProblem(folder, &readable);
    return readable ? kro::platform::joinPath(folder, name) : QString();
}

QString linkChainFault(const QString& path)
{
    const QString longer =
        QStringLiteral("its chain of links is longer than the system follows (%1)").arg(kMostLinksFollowed);
    std::set<std::pair<dev_t, ino_t>> seen;
    QString at = path;
    int links = 0;
    // (Bounded: a chain is never walked further than well past the end.)
    for (; links <= 4 * kMostLinksFollowed; ++links) {
        const QByteArray name = encodeFileName(at);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return links > kMostLinksFollowed ? longer : QString();
        if (!seen.insert({st.st_dev, st.st_ino}).second)
            return QStringLiteral("its links go round in a loop");
        char target[4096];
        const ssize_t n = ::readlink(name.constData(), target, sizeof target);
        if (n <= 0 || n == ssize_t(sizeof target))
            return QString();
        const QString next = QFile::decodeName(QByteArray(target, qsizetype(n)));
        at = QDir::isRelativePath(next) ? QFileInfo(at).path() + QLatin1Char('/') + next : next;
    }
    return longer;
}

namespace {
// What stops the system at a chain of links, in words that follow "it is"
// or stand alone: the chain's fault, else the system's reason.
QString unfollowedLinkReason(const QString& path, int error)
{
    const QString chain = error == ELOOP ? linkChainFault(path) : QString();
    return chain.isEmpty() ? systemReason(error) : chain;
}
} // namespace

QString OwnFileUse::problem() const
{
    if (!reached)
        return QStringLiteral("cannot be used: %1").arg(reason);
    if (!readable)
        return QStringLiteral("cannot be read: %1").arg(reason);
    if (!writable)
        return QStringLiteral("cannot be written: %1").arg(reason);
    return QString();
}

OwnFileUse ownFileUse(const QString& path)
{
    OwnFileUse use;
    const QByteArray name = encodeFileName(path);
    struct stat own {}, st {};
    if (path.isEmpty() || ::lstat(name.constData(), &own) != 0)
        return use;
    const auto fails = [&use](int error) {
        use.reason = systemReason(error);
        return use;
    };
    if (::stat(name.constData(), &st) != 0) {
        const int error = errno;
        // A link to a file not made yet: a save makes it, in the folder
        // the link names, when that folder exists.
        if ((error == ENOENT || error == ENOTDIR) && isDirectory(QFileInfo(fileBehindLink(path)).absolutePath()))
            return use;
        use.reached = use.readable = use.writable = false;
        use.reason = unfollowedLinkReason(path, error);
        return use;
    }
    if (!S_ISREG(st.st_mode))
        return use;
    if (::access(name.constData(), R_OK) != 0) {
        use.readable = use.writable = false;
        return fails(errno);
    }
    // A save puts a new file in the place of the one at the end of the links.
    const QByteArray folder = encodeFileName(QFileInfo(fileBehindLink(path)).absolutePath());
    if (::access(name.constData(), W_OK) != 0 || ::access(folder.constData(), W_OK | X_OK) != 0) {
        use.writable = false;
        return fails(errno);
    }
    return use;
}

QString keepFileAside(const QString& path, QString* error, const QString& namedAs)
{
    // Only a regular file is renamed. A link stays, and still names the
    // place of the file it named: a new one is saved there through it. A
    // device, a FIFO, a folder and what a link to one of them names stay
    // as they are.
    const QByteArray given = QFile::encodeName(path);
    struct stat named {}, behind {};
    QString refusal;
    if (::lstat(given.constData(), &named) != 0)
        refusal = systemReason(errno);
    else if (!S_ISLNK(named.st_mode) && !S_ISREG(named.st_mode))
        refusal = QStringLiteral("it is %1").arg(fileKindText(named));
    else if (S_ISLNK(named.st_mode) && ::stat(given.constData(), &behind) != 0)
        refusal = errno == ELOOP ? unfollowedLinkReason(path, ELOOP) : QStringLiteral("it is a link to nothing");
    else if (S_ISLNK(named.st_mode) && !S_ISREG(behind.st_mode))
        refusal = QStringLiteral("it is a link to %1").arg(fileKindText(behind));
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return QString();
    }
    const bool link = S_ISLNK(named.st_mode);
    const QString file = fileBehindLink(path);
    const QByteArray from = QFile::encodeName(file);
    const QString stem = (namedAs.isEmpty() || link ? file : namedAs) + QStringLiteral(".unused-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    int why = EEXIST;
    for (int n = 1; n <= 1000; ++n) {
        const QString name = n == 1 ? stem : stem + QLatin1Char('-') + QString::number(n);
        const QByteArray to = QFile::encodeName(name);
        // Never over a file of that name: two windows may start together.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return name;
        why = errno;
        if (why == EINVAL || why == ENOSYS) {
            // A file system without that rename: a second name, then the
            // first goes.
            if (::link(from.constData(), to.constData()) == 0) {
                ::unlink(from.constData());
                return name;
            }
            why = errno;
        }
        if (why != EEXIST)
            break;
    }
    if (error)
        *error = systemReason(why);
    return QString();
}

} // namespace kro
