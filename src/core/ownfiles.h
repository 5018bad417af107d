#pragma once
// The program's own small files read back (a window's layout, histories):
// they may have been damaged, cut, edited or grown since the program wrote
// them, so each is read within a bound that fits what the program writes
// and checked before anything else parses it. A file that cannot be used
// is kept aside under another name rather than overwritten.
#include <QByteArray>
#include <QList>
#include <QSize>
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
    QString standsThere;  // what is there when it is no regular file ("a FIFO"): left alone
    QSize windowSize;     // the size of the window the state was saved from; invalid when none was written
};
// The most a file of a stored state holds: the state of a window with a
// few docks and toolbars is a few kilobytes.
inline constexpr qint64 kMaxStoredStateFile = qint64(1) << 20;
StoredState readStoredState(const QString& path);
// Writes state with its check, and the size of its window when valid (see
// writeSettingsFile: a failed write keeps the old file and *error says why).
bool writeStoredState(const QString& path, const QByteArray& state, QString* error = nullptr,
                      QSize windowSize = QSize());

// A state that matches its check may still crash the toolkit's parser
// (one a newer or older version of the toolkit wrote), and so every start
// that hands it over. While a state is handed over a mark stands beside
// its file ("<path>.restoring"), locked by the process: a start that finds
// the mark unlocked knows that the start that set it did not get past the
// restore, and does not hand the state over again.
class RestoreMark {
public:
    // Sets the mark for the state kept at path, unless a start that ended
    // while restoring it left one: then leftBehind() is true. A mark that
    // another start holds now is left to it. Where no mark can be made (a
    // folder that cannot be written) the state is handed over unguarded.
    explicit RestoreMark(const QString& path);
    // Removes the mark (also one left behind).
    ~RestoreMark();
    RestoreMark(const RestoreMark&) = delete;
    RestoreMark& operator=(const RestoreMark&) = delete;

    bool leftBehind() const { return m_leftBehind; }
    static QString markPath(const QString& path) { return path + QStringLiteral(".restoring"); }

private:
    QByteArray m_mark;
    int m_fd = -1;
    bool m_leftBehind = false;
};

// Why the application folder (the setting "apppath") cannot hold the
// program's files: "it is not a full path", "it does not exist", "it is a
// regular file, not a folder", "it cannot be written: <reason>"; empty
// when it can.
QString appFolderProblem(const QString& folder);
// The same for any folder that is to take files of the program's.
QString writableFolderProblem(const QString& folder);
// The path of the program's file name in the application folder, joined
// as a path; empty when the folder is none (not a full path, missing, not
// a folder): then none of the program's files is read or written, neither
// in the working folder nor beside a file. A folder that cannot be written
// still gives the path (its files are read; a write says why it failed).
QString appFilePath(const QString& name);

// Why the system follows the links at path to no file when it says they
// are too many (ELOOP): "its links go round in a loop", or "its chain of
// links is longer than the system follows (40)"; empty when neither (the
// fault lies in a folder on the way).
QString linkChainFault(const QString& path);

// Whether one of the program's own files at path can be read and written,
// found without opening it (what stands there may be a FIFO). A chain of
// links that goes round or is longer than the system follows, or a link
// into a folder that does not exist, reaches no file; a file this user may
// not read or write, or whose folder a save cannot write its new file in,
// is said with the system's reason. Nothing at path (or a link to a file
// not made yet, in a folder that exists) is no problem: a save makes it.
// Anything but a regular file there is left to the checks that name it.
struct OwnFileUse {
    bool reached = true;
    bool readable = true;
    bool writable = true;
    QString reason;  // the system's words for the first that failed (of a chain of links, linkChainFault's)
    // "cannot be used: <reason>" (not reached), "cannot be read: <reason>",
    // "cannot be written: <reason>"; empty when it can be used.
    QString problem() const;
};
OwnFileUse ownFileUse(const QString& path);

// Keeps a file of the program's own that could not be used: renames it to
// "<name>.unused-<yyyyMMdd-hhmmss>" beside it ("-2", "-3" ... added when
// that name is taken; no file is replaced), where name is namedAs when
// given (a file first taken under a name of the process's own). Of a link
// to a regular file (or a chain of links) the file at its end is renamed
// so beside itself and the link stays: what is saved next through it
// takes that file's place. Anything that is not a regular file (a device,
// a FIFO, a folder, or a link to one) is left as it is. Returns the new
// path, or an empty one with *error, the system's reason or what stands
// at path.
QString keepFileAside(const QString& path, QString* error = nullptr, const QString& namedAs = QString());

} // namespace kro
