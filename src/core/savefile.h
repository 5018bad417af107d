#pragma once
// Whole-file writes that never leave a damaged file behind: the bytes go to
// a temporary file beside the target, which replaces the target only when
// every byte reached the disk.
#include <QByteArray>
#include <QString>

#include <functional>

class QSettings;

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
// link and the file it names is replaced.
bool writeFileThrough(const QString& path, const std::function<bool(const QString& temporary, QString* why)>& write,
                      QString* error = nullptr);

// The same for a writer that writes the file in parts over time (data
// saved block by block): an empty temporary file beside path, made by the
// constructor, which replaces path only in commit(). A replacement that
// goes without commit() removes its temporary file and leaves path as it
// was.
class FileReplacement {
public:
    explicit FileReplacement(const QString& path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The temporary file was made; else error() says why.
    bool isOpen() const { return !m_temporary.isEmpty(); }
    QString temporaryName() const;
    // written: the writer wrote the temporary file whole (why: its reason
    // when not). Puts the bytes on the disk and the file in place; false,
    // with error(), when that failed or written was false.
    bool commit(bool written, const QString& why = QString());
    QString error() const { return m_error; }

private:
    QByteArray m_target;
    QByteArray m_temporary;
    QString m_error;
};

// Why a file could not be written at path, in the system's words ("Read-only
// file system", "Permission denied", "No space left on device", "File too
// large"): asked of the file, or of its folder when there is no file yet,
// then of the disk it is on (room for needed bytes, at least one) and of
// the size this process may write. fallback when the system finds no fault.
QString whyNotWritable(const QString& path, const QString& fallback, qint64 needed = 0);

// The system's words for an errno value ("No space left on device").
QString systemReason(int error);

// Writes what a settings object holds to its file and checks that the file
// reads back as written. The toolkit reports a full disk only when it
// notices it before the file is replaced; when the disk fills up with the
// last bytes, it puts a cut-off file in place and says nothing. Such a file
// is replaced again by the one it replaced. False (and *error) when the
// file was not written or was cut off; the file then holds what it held.
// The object must be at its top level (no group begun).
bool syncSettingsFile(QSettings& settings, QString* error = nullptr);

} // namespace kro
