#pragma once
// The program's own small files read back (a window's layout, histories):
// they may have been damaged, cut, edited or grown since the program wrote
// them, so each is read within a bound that fits what the program writes
// and checked before anything else parses it. A file that cannot be used
// is kept aside under another name rather than overwritten.
#include <QByteArray>
#include <QList>
#include <QString>

namespace kro {

// How a file's lines end: at every CR and LF, empty lines left out; or at
// each LF, a CR before it dropped, empty lines kept (a final LF ends the
// last line).
enum class LineBreaks { Any, LineFeed };

// The last lines of a text file, read from its end: at most keep lines,
// none longer than longest bytes. A longer line is none the program wrote:
// it ends the reading, and it and everything before it are left out.
struct FileTail {
    bool read = false;        // the file could be read (a missing file: false, error empty)
    QString error;            // why it could not, in the system's words
    QList<QByteArray> lines;  // oldest first, without their line breaks
    qint64 leftOut = 0;       // bytes before the lines taken (and their break), not read
    bool lineTooLong = false; // the reading ended at a line longer than longest
};
FileTail readLastLines(const QString& path, qsizetype keep, qsizetype longest,
                       LineBreaks breaks = LineBreaks::Any);

// A state the toolkit saved (a main window's arrangement of its docks),
// kept in a settings file with its length and SHA-256 written beside it:
// only bytes that match them are ever handed back to the toolkit.
struct StoredState {
    bool exists = false;  // there is a file at the path
    QByteArray state;     // the state, when it can be used
    QString problem;      // else why not ("it is empty"); empty when usable or missing
};
// The most a file of a stored state holds: the state of a window with a
// few docks and toolbars is a few kilobytes.
inline constexpr qint64 kMaxStoredStateFile = qint64(1) << 20;
StoredState readStoredState(const QString& path);
// Writes state with its check (see writeSettingsFile: a failed write keeps
// the old file and *error says why).
bool writeStoredState(const QString& path, const QByteArray& state, QString* error = nullptr);

// Why the application folder (the setting "apppath") cannot hold the
// program's files: "it is not a full path", "it does not exist", "it is not
// a folder", "it cannot be written: <reason>"; empty when it can.
QString appFolderProblem(const QString& folder);

// Keeps a file of the program's own that could not be used: renames it to
// "<name>.unused-<yyyyMMdd-hhmmss>" beside it ("-2", "-3" ... added when
// that name is taken; no file is replaced), where name is namedAs when
// given (a file first taken under a name of the process's own). A link to
// a regular file is renamed itself, the file it names stays; anything
// that is not a regular file (a device, a FIFO, a folder, or a link to
// one) is left as it is. Returns the new path, or an empty one with
// *error, the system's reason or what stands at path.
QString keepFileAside(const QString& path, QString* error = nullptr, const QString& namedAs = QString());

} // namespace kro
