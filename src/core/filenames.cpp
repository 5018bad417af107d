/*
 * Converts file names between the program's QString text and the file system's bytes, and inspects
 * and opens paths through those bytes. Decoding turns each valid UTF-8 sequence into UTF-16 and
 * each other byte b into the character kEscapeBase + b; encoding reverses both steps, so decoding
 * and then encoding gives back the same bytes. The stat helpers and openRegularFile all pass
 * encodeFileName's bytes to the system calls. openRegularFile opens without blocking, checks the
 * descriptor with fstat, then hands it to QFile.
 */
#include "core/filenames.h"

#include "core/utf8.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kro {
namespace {

// A byte that decoding cannot use becomes this base plus the byte. Only bytes 0x80..0xFF can fail,
// so the escapes are U+DC80..U+DCFF.
constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at b[0], 0 when it is not one
// (overlong forms, encoded surrogates and values past U+10FFFF are not).
int validSequence(const unsigned char* b, qsizetype left, char32_t& code)
{
    const unsigned char c = b[0];
    int n = 0;
    char32_t min = 0;
    if (c < 0x80) {
        code = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2, code = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, code = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, code = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is invalid, so its lead byte is escaped on its
    // own.
    if (left < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((b[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (b[i] & 0x3F);
    }
    // For example, C3 A9 gives code 0xE9 and is valid. The overlong C0 80 gives code 0, which is
    // below min 0x80, so it is rejected.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

QByteArray encodeFileName(const QString& name)
{
    QByteArray out;
    out.reserve(name.size());
    const char16_t* s = reinterpret_cast<const char16_t*>(name.utf16());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i];
        // For example, the pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is
        // written as four UTF-8 bytes.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            out += char(u - kEscapeBase); // a byte kept from a name that was not UTF-8
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            appendUtf8(out, 0xFFFD); // a lone surrogate no name can hold
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

QString decodeFileName(const char* bytes, qsizetype size)
{
    QString out;
    out.reserve(size);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    for (qsizetype i = 0; i < size;) {
        char32_t code = 0;
        const int n = validSequence(b + i, size - i, code);
        // Only the one bad byte is escaped; the scan resumes at the next byte, which may start a
        // valid sequence.
        if (n == 0) {
            out += QChar(char16_t(kEscapeBase + b[i]));
            ++i;
            continue;
        }
        // For example, 0x1F600 is split into D83D and DE00, the reverse of encodeFileName's
        // joining.
        if (code >= 0x10000) {
            out += QChar(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            out += QChar(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out += QChar(char16_t(code));
        }
        i += n;
    }
    return out;
}

QString decodeFileName(const QByteArray& bytes) { return decodeFileName(bytes.constData(), bytes.size()); }

bool statPath(const QString& path, struct stat& st)
{
    return !path.isEmpty() && ::stat(encodeFileName(path).constData(), &st) == 0;
}

bool pathExists(const QString& path)
{
    struct stat st {};
    // lstat does not follow a link, so a dangling link still counts as existing.
    return !path.isEmpty() && ::lstat(encodeFileName(path).constData(), &st) == 0;
}

bool isDirectory(const QString& path)
{
    struct stat st {};
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return statPath(path, st) && S_ISREG(st.st_mode);
}

QString notDataReason(const struct stat& st)
{
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("it is a device, not a file of data");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("it is a socket, not a file of data");
    return QString();
}

QString fileKindText(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return QStringLiteral("a regular file");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("a device");
    // Said so: written as a file, a disk would lose what it holds.
    if (S_ISBLK(st.st_mode))
        return QStringLiteral("a disk device");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    // This is reached only when none of the kinds above matched.
    return QStringLiteral("a symbolic link");
}

QString notRegularFileKind(const QString& path)
{
    struct stat own {};
    // The link itself is looked at first. A path that cannot be read, or that is a regular file,
    // gives empty.
    if (path.isEmpty() || ::lstat(encodeFileName(path).constData(), &own) != 0 || S_ISREG(own.st_mode))
        return QString();
    if (!S_ISLNK(own.st_mode))
        return fileKindText(own);
    struct stat named {};
    // For a link, its target decides: a dangling link or a link to a regular file gives empty.
    if (!statPath(path, named) || S_ISREG(named.st_mode))
        return QString();
    return QStringLiteral("a symbolic link to %1").arg(fileKindText(named));
}

int openForReading(const QString& path)
{
    // With O_NONBLOCK, opening a FIFO that has no writer returns at once instead of waiting.
    return ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

RegularFileOpen openRegularFile(QFile& file, const QString& path, QString* reason)
{
    const int fd = openForReading(path);
    if (fd < 0) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        return RegularFileOpen::Failed;
    }
    struct stat st {};
    // fstat checks the file that was actually opened, whatever the path names by now.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (reason)
            *reason = notRegularFileText(path);
        return RegularFileOpen::NotRegular;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // With AutoCloseHandle, the QFile closes the descriptor once it is open; when open fails, the
    // descriptor is closed here instead.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (reason)
            *reason = file.errorString();
        return RegularFileOpen::Failed;
    }
    return RegularFileOpen::Opened;
}

QString notRegularFileText(const QString& path)
{
    return QStringLiteral("%1 is not a regular file (a pipe, a device or a folder).").arg(path);
}

} // namespace kro
