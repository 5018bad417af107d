#pragma once
// Files for tests: small fixtures written in temporary folders and read back.
#include <QByteArray>
#include <QString>

namespace kro::test {

// Writes the bytes to the file (an empty file without them), creating its
// folder first; a file that cannot be written fails the test. Returns the path.
QString writeFile(const QString& path, const QByteArray& bytes = QByteArray());
// Writes a new file named by raw bytes (a name that need not be UTF-8); a
// file that cannot be made fails the test.
void writeFileAtBytes(const QByteArray& nativePath, const QByteArray& bytes);
// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);
// The text of a PDF file as pdftotext reads it, in compatibility form
// (ligatures as letters, no-break spaces as blanks); a file that cannot be
// read fails the test and gives an empty text.
QString pdfText(const QString& pdfPath);

// What a test puts in the place of a file: a FIFO without a writer (whose
// opening for reading waits for one), a character device with the numbers
// of the system's zero device (whose reading never ends), a symbolic link
// to either, or a folder; and more: a socket, a disk device (a number no
// driver serves), a link to either or to a folder.
enum class Standing {
    Fifo,
    Device,
    LinkToFifo,
    LinkToDevice,
    Folder,
    Socket,
    DiskDevice,
    LinkToSocket,
    LinkToDiskDevice,
    LinkToFolder
};
inline constexpr Standing kAllStandings[] = {Standing::Fifo, Standing::Device, Standing::LinkToFifo,
                                             Standing::LinkToDevice, Standing::Folder};
inline constexpr Standing kMoreStandings[] = {Standing::Socket, Standing::DiskDevice, Standing::LinkToSocket,
                                              Standing::LinkToDiskDevice, Standing::LinkToFolder};
const char* standingName(Standing standing);
// Makes it at path (its folder too); the FIFO and device a link names are
// made in the folder aside, of the test's own, never under /dev. A device
// only root can make (mknod): false, and nothing made, for anyone else.
// (The socket is left without a listener.)
bool makeStanding(Standing standing, const QString& path, const QString& aside);
// What stands at path, to compare before and after: its kind, a device's
// numbers, a link's target and what that is ("link to /t/x: fifo").
QString standingAt(const QString& path);

} // namespace kro::test
