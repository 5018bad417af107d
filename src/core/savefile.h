#pragma once
// Whole-file writes that never leave a damaged file behind: the bytes go to
// a temporary file beside the target, which replaces the target only when
// every byte reached the disk. That holds where the target (a link followed)
// is a regular file or nothing yet. A device or a FIFO there is never
// replaced: the bytes are written into it, as a shell's ">" would (a FIFO
// that no program reads is refused at once, never waited on); a disk
// device, a socket or a folder is refused, named in the reason.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace kro {

// Writes bytes to path. On any failure (no temporary file, a short write, a
// full disk noticed when the data is flushed, the final rename) the old file
// stays as it was, false comes back and *error (when given) says why.
bool writeFileReplacing(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The same for a writer that needs a file name of its own (a printer, a
// library that opens the file itself): write is handed the name of an empty
// temporary file beside path and returns whether it wrote it whole (with
// *why, when it can say, on failure). The temporary file replaces path only
// then, with the permissions of the file it replaces; a link at path stays a
// link and the file it names is replaced. Into a device or a FIFO the
// writer's file is copied when it is whole.
bool writeFileThrough(const QString& path, const std::function<bool(const QString& temporary, QString* why)>& write,
                      QString* error = nullptr);

// The same for a writer that writes the file in parts over time (data
// saved block by block): an empty temporary file beside path, made by the
// constructor, which replaces path only in commit(). A replacement that
// goes without commit() removes its temporary file and leaves path as it
// was. At a device or a FIFO the constructor opens it for writing instead,
// and write() writes into it.
class FileReplacement {
public:
    explicit FileReplacement(const QString& path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The temporary file was made (or the device or FIFO opened); else
    // error() says why.
    bool isOpen() const { return m_fd >= 0; }
    // The bytes go straight into a device or a FIFO: there is no temporary
    // file, and what was written stays written whatever commit() is told.
    bool isDirect() const { return m_direct; }
    // The temporary file's name, for a writer that opens it by name; empty
    // when isDirect().
    QString temporaryName() const;
    // Writes the bytes whole to the temporary file (or into the device or
    // FIFO); false, with error(), when they were not. A reader of a FIFO
    // that takes nothing for kDirectStallMs ends the write.
    bool write(const char* data, qint64 size);
    static constexpr int kDirectStallMs = 10000;
    // written: the writer wrote the temporary file whole (why: its reason
    // when not). Puts the bytes on the disk and the file in place; false,
    // with error(), when that failed or written was false.
    bool commit(bool written, const QString& why = QString());
    QString error() const { return m_error; }

private:
    QByteArray m_target;
    QByteArray m_temporary;
    // Open on the temporary file, and holding its lock until it is in place
    // or gone; or on the device or FIFO.
    int m_fd = -1;
    bool m_direct = false;
    QString m_error;
};

// A log a user named, added to entry by entry, never waited on: a regular
// file (or a new one) is opened for appending around each addition, so a
// log moved or removed meanwhile shows at the next one. Into a device or a
// FIFO the entries are written directly, as a shell's ">>" would: it is
// opened without waiting (a FIFO that no program reads is refused at once)
// and kept open while the log lasts, so a program reading the FIFO gets
// every entry until the log ends; a reader that takes nothing now fails
// the addition instead of holding the program. A disk device, a socket or
// a folder is refused, named in the reason.
class FileAppender {
public:
    explicit FileAppender(const QString& path = QString()) : m_path(path) {}
    ~FileAppender() { close(); }
    FileAppender(const FileAppender&) = delete;
    FileAppender& operator=(const FileAppender&) = delete;

    const QString& path() const { return m_path; }
    // Another file (none: empty); the one open is closed.
    void setPath(const QString& path);
    // Opens the file unless it is open; emptied: a regular file is emptied
    // (a device or a FIFO has nothing to empty). False, with *why, when it
    // cannot be written.
    bool open(QString* why, bool emptied = false);
    // Adds the bytes at the end (opening the file first); false, with *why,
    // when they were not written whole.
    bool append(const QByteArray& bytes, QString* why);
    void close();

private:
    QString m_path;
    int m_fd = -1;
    bool m_direct = false;
};


// A save killed midway (a second SIGTERM, a power cut) leaves its
// temporary file "<name>.part-XXXXXX" beside the file it was to replace.
// Removes from folder the temporary files of the files whose names match
// one of targets (wildcards, "*.ini") that no save is writing now: a
// FileReplacement holds a lock on its temporary file while it lives, so the
// save of another window running at the same time is left alone. Only
// regular files of this user's own are removed. Returns their names.
QStringList removeAbandonedTemporaries(const QString& folder, const QStringList& targets);

// The same for any scratch file of the program that is held locked (flock)
// while it is in use: removes from folder the files whose names ours
// accepts that nobody holds locked, and returns their names.
QStringList removeAbandonedFiles(const QString& folder, const std::function<bool(const QString&)>& ours);

// The folders the program's scratch files may go into, best first: the
// one TMPDIR names, the system's (/tmp), and the folder of the settings
// file. Each is a full path of a folder this user may write, none twice;
// never the working folder (a relative TMPDIR is no full path).
QStringList temporaryFolders();
// The first of them; empty when none can be used.
QString temporaryFolder();
// The temporary folder TMPDIR names (the system's without it) and why it
// cannot be used ("it does not exist", "it is a regular file, not a
// folder", "it cannot be written: Permission denied", "it is full: No
// space left on device"); problem empty when it can.
struct TemporaryFolderCheck {
    QString folder;
    bool fromEnvironment = false; // TMPDIR names it
    QString problem;
};
TemporaryFolderCheck checkTemporaryFolder();

// A folder of this run's own, "kro-settings-XXXXXX" (settings drafts, a
// store that lasts the run), made in the first temporary folder that takes
// it (or in the folder given), removed with what it holds when it goes. A
// lock file in it, held while the folder lives, tells a later start
// whether the run that made it ended without removing it (killed).
class ScratchFolder {
public:
    explicit ScratchFolder(const QString& in = QString());
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool isValid() const { return m_folder && m_folder->isValid(); }
    QString path() const { return isValid() ? m_folder->path() : QString(); }
    QString filePath(const QString& name) const { return isValid() ? m_folder->filePath(name) : QString(); }
    // Why none was made: each folder tried and the system's reason.
    QString error() const { return m_error; }

private:
    // The lock's file made in its place in the folder, held: its file
    // descriptor, -1 when none could be made, kFolderTaken when the folder
    // was gone first.
    static constexpr int kFolderTaken = -2;
    static int placeLock(const QByteArray& lock);

    std::unique_ptr<QTemporaryDir> m_folder;
    int m_lock = -1;
    QString m_error;
};
// Removes the scratch folders of this user's runs that have ended from the
// temporary folders, or from places when given (those whose lock nobody
// holds); a folder of a run still going stays, and so does one whose lock
// is no regular file (it is not opened). Returns their paths.
QStringList removeAbandonedScratchFolders(const QStringList& places = {});

// The lock files ("<name>.lock") that runs killed while they held them
// left beside the program's own files in folder, of the files whose names
// match one of targets: removed when the run that wrote the lock no longer
// lives. Only regular files of this user's own are looked into. Returns
// their names.
QStringList removeAbandonedLocks(const QString& folder, const QStringList& targets);
// The same for the lock of one file ("<path>.lock").
bool removeAbandonedLock(const QString& path);

// A warning that names the temporary files that saves killed midway left
// in the folder of target (a save of data or a picture into a folder of
// the user's), each named once a run; empty when there is none to name.
// They are not removed: there the name alone does not prove a file the
// program's.
QString abandonedTemporariesNotice(const QString& target);

// Why a file could not be written at path, in the system's words ("Read-only
// file system", "Permission denied", "No space left on device", "File too
// large"): asked of the file, or of its folder when there is no file yet,
// then of the disk it is on (room for needed bytes, at least one) and of
// the size this process may write. fallback when the system finds no fault.
QString whyNotWritable(const QString& path, const QString& fallback, qint64 needed = 0);

// The system's words for an errno value ("No space left on device").
QString systemReason(int error);

// The file a path names: a link, or a chain of links, is followed to the
// file at its end (also one that does not exist yet), which is the file a
// save replaces. A chain that goes round gives a link.
QString fileBehindLink(const QString& path);
inline constexpr int kMostLinksFollowed = 40;

// Whether two paths name one file, however each is written (a relative
// path, a symbolic link, a second hard link): the same device and inode.
// False when either names no file.
bool namesSameFile(const QString& a, const QString& b);

// Writes a settings file (the toolkit's format, readable by QSettings):
// what the file holds, with the values of changes set, through the same
// steps as writeFileReplacing, so a file the disk did not take whole (a full
// disk, a file-size limit, a flush refused) keeps its old content and
// *error says why. The toolkit writes its files itself but does not look
// whether the flush to the disk worked. A change to a file other objects
// of the toolkit hold open is seen by them at their next sync().
bool writeSettingsFile(const QString& path, const QVariantMap& changes, QString* error = nullptr);

} // namespace kro
