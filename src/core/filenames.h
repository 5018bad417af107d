#pragma once
// File names between the program's text and the file system's bytes.
// Linux stores names as bytes that need not be UTF-8; the program shows and
// handles them as text. Decoding keeps every byte that is not part of valid
// UTF-8 as one of the characters U+DC80..U+DCFF (a lone low surrogate, which
// no valid UTF-8 decodes to), and encoding turns those back into the bytes,
// so every name read from a folder goes back to the same file.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace kro {

QByteArray encodeFileName(const QString& name);
QString decodeFileName(const char* bytes, qsizetype size);
QString decodeFileName(const QByteArray& bytes);

// The status of the path (links followed); false when it cannot be read.
bool statPath(const QString& path, struct stat& st);
// Whether anything, a dangling link too, stands at the path.
bool pathExists(const QString& path);
// Whether the path is a folder (or a link to one).
bool isDirectory(const QString& path);
// Whether the path is a regular file (or a link to one).
bool isRegularFile(const QString& path);
// Why what the status describes is no file of data: a device (which may
// never end, as /dev/urandom) or a socket; empty for a regular file, a FIFO
// (which ends when its writer does) and anything else.
QString notDataReason(const struct stat& st);
// What the status describes, in words for a message: "a regular file", "a
// folder", "a FIFO", "a device", "a disk device", "a socket" or
// "a symbolic link".
QString fileKindText(const struct stat& st);
// What stands at the path when it is not a regular file nor a link to one:
// "a FIFO", "a folder", "a device", ..., or "a symbolic link to
// a FIFO" and so on; empty for a regular file, a link to one, nothing, or
// a link to nothing. A program's own file is opened only when this is
// empty, since a FIFO would make its opening wait and a device may never end.
QString notRegularFileKind(const QString& path);
// Opens the file for reading without waiting (a FIFO without a writer does
// not block) and returns its descriptor, or -1 with errno set.
int openForReading(const QString& path);

// What opening a file that must be a regular one came to.
enum class RegularFileOpen { Opened, NotRegular, Failed };
// Opens the path into file (read-only) only when it is a regular file, and
// never waits: a FIFO, whose opening would wait for a writer, a device,
// which may never end, and a folder are NotRegular; *reason then holds
// notRegularFileText(path), on Failed the system's reason. Code on the GUI
// thread reads files this way.
RegularFileOpen openRegularFile(QFile& file, const QString& path, QString* reason = nullptr);
// "<path> is not a regular file (a pipe, a device or a folder)."
QString notRegularFileText(const QString& path);

} // namespace kro
