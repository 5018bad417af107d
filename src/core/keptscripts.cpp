#include "core/keptscripts.h"

#include "core/filenames.h"
#include "core/ownfiles.h"
#include "core/savefile.h"
#include "core/settings.h"
#include "core/utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kro {

namespace {

// What is held of one unsaved script, as plain data for exit().
struct Held {
    const void* owner = nullptr;
    std::string label;
    std::string stem;  // the kept file's name before ".unsaved-..."
    std::u16string text;  // as the editor holds it; written as UTF-8
    std::vector<std::string> folders;
};

struct HeldScripts {
    std::mutex lock;
    std::vector<Held> scripts;
    bool atExit = false;
    bool handlerSet = false;
};

// Never destroyed: exit() may need it after the other statics are gone.
HeldScripts& heldScripts()
{
    static HeldScripts* held = new HeldScripts;
    return *held;
}

const char* causeWord(AbruptEnd why)
{
    switch (why) {
    case AbruptEnd::Terminated: return "SIGTERM";
    case AbruptEnd::HungUp: return "SIGHUP";
    case AbruptEnd::Interrupted: return "SIGINT";
    case AbruptEnd::DisplayLost: return "display";
    }
    return "display";
}

std::string recordName() { return "kro-keptscripts-" + std::to_string(::geteuid()) + ".txt"; }

std::string inFolder(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + '/' + name;
}

// UTF-8 of UTF-16 text, as the toolkit converts it for a save (a lone
// surrogate becomes '?'), without the toolkit.
std::string utf8Of(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = '?';
        appendUtf8(out, c);
    }
    return out;
}

// One field of a record line: no tab or line break of its own.
std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

QByteArray unescaped(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char next = field[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return out;
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// The longest file name the folder takes (bytes).
std::size_t nameLimit(const std::string& folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? std::size_t(limit) : 255;
}

// At most size bytes of a UTF-8 text, never cut inside a character.
std::string cutUtf8(const std::string& text, std::size_t size)
{
    if (text.size() <= size)
        return text;
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
        --size;
    return text.substr(0, size);
}

// Writes text whole to a file of its own, "<stem>.unsaved-<stamp>.krs" in
// folder, made for it alone (O_EXCL): "-2", "-3" ... before ".krs" while
// the name is taken (two windows ended in the same second), the stem cut
// to fit the folder's longest name. Readable by its owner only: a script
// may hold passwords. The C library only. *error: the errno value when it
// fails.
bool writeKeptFile(const std::string& folder, const std::string& stem, const std::string& stamp,
                   const std::string& text, std::string* path, int* error)
{
    const std::size_t limit = nameLimit(folder);
    std::size_t stemRoom = stem.size();
    for (int n = 1; n <= 1000;) {
        const std::string tail = ".unsaved-" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".krs";
        const std::string shortened = cutUtf8(stem, std::min(stemRoom, limit > tail.size() ? limit - tail.size() : 1));
        const std::string name = inFolder(folder, (shortened.empty() ? std::string("s") : shortened) + tail);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                ++n;
                continue;
            }
            // A folder whose names are shorter than it says (an encrypted
            // home's): shorter stems are tried.
            if (errno == ENAMETOOLONG && shortened.size() > 1) {
                stemRoom = shortened.size() / 2;
                continue;
            }
            *error = errno;
            return false;
        }
        bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
        int why = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            why = errno;
        }
        if (!ok) {
            ::unlink(name.c_str());
            *error = why;
            return false;
        }
        *path = name;
        return true;
    }
    *error = EEXIST;
    return false;
}

// Why no folder took a text: the one reason when every folder gave the
// same, else "<folder>: <reason>" for each.
std::string reasonsText(const std::vector<std::pair<std::string, int>>& failures)
{
    if (failures.empty())
        return std::strerror(ENOENT);
    const bool one = std::all_of(failures.begin(), failures.end(),
                                 [&](const auto& f) { return f.second == failures.front().second; });
    if (one)
        return std::strerror(failures.front().second);
    std::string text;
    for (const auto& [folder, error] : failures)
        text += (text.empty() ? "" : "; ") + folder + ": " + std::strerror(error);
    return text;
}

// Writes the text to the first folder that takes it; *error (the last
// failure's errno) and *reasons (see reasonsText) when none does.
bool keepInFolders(const std::vector<std::string>& folders, const std::string& stem, const std::string& text,
                   std::string* path, std::string* folderUsed, int* error, std::string* reasons)
{
    char stamp[32] = "00000000-000000";
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    if (::localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    *error = ENOENT;
    std::vector<std::pair<std::string, int>> failures;
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        if (writeKeptFile(folder, stem, stamp, text, path, error)) {
            *folderUsed = folder;
            return true;
        }
        failures.emplace_back(folder, *error);
    }
    *reasons = reasonsText(failures);
    return false;
}

// Adds the line to the record in folder; a line the disk did not take
// whole is taken back, and a record made for it alone is removed again.
// Only a file of this user's own is added to (the temporary folder is
// shared).
bool appendRecordLine(const std::string& folder, const std::string& line)
{
    const std::string name = inFolder(folder, recordName());
    // A record another window removed while this one waited for it is
    // made again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        bool made = false;
        // Without waiting: a FIFO there that no program reads would hold
        // the end for ever (and a terminal is not made the program's).
        int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            made = fd >= 0;
            if (fd < 0 && errno == EEXIST)
                continue;
        }
        if (fd < 0)
            return false;
        struct stat st {};
        bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && S_ISREG(st.st_mode);
        if (ok) {
            // Another window ending now appends to it too.
            ::flock(fd, LOCK_EX);
            ok = ::fstat(fd, &st) == 0;
            if (ok && st.st_nlink == 0) {
                ::close(fd);
                continue;
            }
            const off_t before = st.st_size;
            if (ok && !(writeAll(fd, line) && ::fsync(fd) == 0)) {
                [[maybe_unused]] const int undone = ::ftruncate(fd, before);
                if (made && before == 0)
                    ::unlink(name.c_str());
                ok = false;
            }
        }
        ::close(fd);
        return ok;
    }
    return false;
}

// Records a kept text (path) or one no folder took (reasons), for the next
// start: beside the text, or in the first of folders that takes the line.
void appendRecord(const std::vector<std::string>& folders, const std::string& preferred, AbruptEnd why,
                  const std::string& label, const std::string& path, const std::string& reasons)
{
    std::string line = std::string(causeWord(why)) + '\t' + escaped(label) + '\t' + escaped(path);
    if (path.empty())
        line += '\t' + escaped(reasons);
    line += '\n';
    if (!preferred.empty() && appendRecordLine(preferred, line))
        return;
    for (const std::string& folder : folders)
        if (!folder.empty() && folder != preferred && appendRecordLine(folder, line))
            return;
}

struct PlainKept {
    std::string label;
    std::string path;
    int error = 0;
    std::string reasons;
};

// Keeps every held text and forgets them; says on standard error what
// became of each, for a log or a terminal.
std::vector<PlainKept> keepHeld(AbruptEnd why)
{
    HeldScripts& held = heldScripts();
    std::vector<Held> scripts;
    {
        std::lock_guard<std::mutex> guard(held.lock);
        scripts.swap(held.scripts);
    }
    std::vector<PlainKept> kept;
    for (const Held& script : scripts) {
        PlainKept k;
        k.label = script.label;
        std::string folder;
        if (keepInFolders(script.folders, script.stem, utf8Of(script.text), &k.path, &folder, &k.error,
                          &k.reasons)) {
            appendRecord(script.folders, folder, why, script.label, k.path, {});
            std::fprintf(stderr, "kro: the script %s was not saved; its text was kept in %s\n", script.label.c_str(),
                         k.path.c_str());
        } else {
            appendRecord(script.folders, {}, why, script.label, {}, k.reasons);
            std::fprintf(stderr, "kro: the script %s was not saved and its text could not be kept (%s)\n",
                         script.label.c_str(), k.reasons.c_str());
        }
        kept.push_back(std::move(k));
    }
    return kept;
}

void keepHeldAtExit()
{
    HeldScripts& held = heldScripts();
    bool on = false;
    {
        std::lock_guard<std::mutex> guard(held.lock);
        on = held.atExit;
    }
    if (on)
        keepHeld(AbruptEnd::DisplayLost);
}

// The file name a tab's label gives: its base name, blanks and control
// characters made '_'.
std::string stemOf(const QString& label)
{
    QString stem = QFileInfo(label).completeBaseName();
    for (QChar& c : stem)
        if (c == QLatin1Char(' ') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    if (stem.isEmpty())
        stem = QStringLiteral("script");
    return QFile::encodeName(stem).toStdString();
}

std::vector<std::string> plainFolders(const QStringList& folders)
{
    std::vector<std::string> plain;
    for (const QString& f : folders)
        plain.push_back(QFile::encodeName(f).toStdString());
    return plain;
}

KeptScript toKeptScript(const PlainKept& k)
{
    KeptScript out;
    out.label = QString::fromStdString(k.label);
    out.path = QFile::decodeName(QByteArray::fromStdString(k.path));
    if (k.path.empty())
        out.error = QString::fromLocal8Bit(k.reasons);
    return out;
}

} // namespace

QString keptScriptsRecordName() { return QString::fromStdString(recordName()); }

QStringList keptScriptFolders()
{
    QStringList folders;
    // The temporary folder as TMPDIR names it, where that is a folder (a
    // text is tried there, and goes on where it does not fit); else the
    // first that can take files: never a relative one, the working folder.
    const TemporaryFolderCheck named = checkTemporaryFolder();
    const QString temporary =
        QDir::isAbsolutePath(named.folder) && isDirectory(named.folder) ? named.folder : temporaryFolder();
    for (const QString& folder : {appFilePath(QString()), temporary, QDir::homePath()})
        if (!folder.isEmpty() && std::none_of(folders.begin(), folders.end(), [&](const QString& f) {
                return QDir::cleanPath(f) == QDir::cleanPath(folder);
            }))
            folders << folder;
    return folders;
}

KeptScript keepScriptText(const QString& label, const QByteArray& text, const QStringList& folders)
{
    PlainKept k;
    k.label = label.toStdString();
    std::string folder;
    keepInFolders(plainFolders(folders), stemOf(label), text.toStdString(), &k.path, &folder, &k.error, &k.reasons);
    return toKeptScript(k);
}

void holdUnsavedScript(const void* owner, const QString& label, const QString& text, const QStringList& folders)
{
    Held script{owner, label.toStdString(), stemOf(label), text.toStdU16String(), plainFolders(folders)};
    HeldScripts& held = heldScripts();
    std::lock_guard<std::mutex> guard(held.lock);
    for (Held& h : held.scripts)
        if (h.owner == owner) {
            h = std::move(script);
            return;
        }
    held.scripts.push_back(std::move(script));
}

qsizetype patchUnsavedScript(const void* owner, qsizetype position, qsizetype removed, QStringView added)
{
    HeldScripts& held = heldScripts();
    std::lock_guard<std::mutex> guard(held.lock);
    for (Held& h : held.scripts) {
        if (h.owner != owner)
            continue;
        if (position < 0 || removed < 0 || std::size_t(position) + std::size_t(removed) > h.text.size())
            return -1;
        h.text.replace(std::size_t(position), std::size_t(removed), reinterpret_cast<const char16_t*>(added.utf16()),
                       std::size_t(added.size()));
        return qsizetype(h.text.size());
    }
    return -1;
}

void dropUnsavedScript(const void* owner)
{
    HeldScripts& held = heldScripts();
    std::lock_guard<std::mutex> guard(held.lock);
    std::erase_if(held.scripts, [owner](const Held& h) { return h.owner == owner; });
}

bool holdsUnsavedScripts()
{
    HeldScripts& held = heldScripts();
    std::lock_guard<std::mutex> guard(held.lock);
    return !held.scripts.empty();
}

std::vector<KeptScript> keepHeldScripts(AbruptEnd why)
{
    std::vector<KeptScript> kept;
    for (const PlainKept& k : keepHeld(why))
        kept.push_back(toKeptScript(k));
    return kept;
}

void keepHeldScriptsAtExit(bool on)
{
    HeldScripts& held = heldScripts();
    std::lock_guard<std::mutex> guard(held.lock);
    held.atExit = on;
    if (on && !held.handlerSet)
        held.handlerSet = std::atexit(keepHeldAtExit) == 0;
}

std::vector<KeptRecord> takeKeptScriptRecords(const QStringList& folders, std::vector<KeptRecordsLeftOut>* leftOut)
{
    std::vector<KeptRecord> records;
    for (const QString& folder : folders) {
        const std::string plainFolder = QFile::encodeName(folder).toStdString();
        const std::string record = inFolder(plainFolder, recordName());
        // Only a file of this user's own is read (the temporary folder is
        // shared); anything else there is left alone. It is taken under a
        // name of this process's own first: of two windows starting
        // together only one says what it holds, and a window ending now
        // starts a new record.
        const auto ownFile = [](const struct stat& st) { return st.st_uid == ::geteuid() && S_ISREG(st.st_mode); };
        struct stat st {};
        const std::string taken = record + ".taken-" + std::to_string(::getpid());
        if (::lstat(record.c_str(), &st) != 0 || !ownFile(st) || ::rename(record.c_str(), taken.c_str()) != 0)
            continue;
        // A record holds a line for each text kept as windows ended since
        // the last start: a few. Only the first kMaxKeptRecords are read.
        QByteArray bytes;
        qint64 size = 0;
        const int fd = ::open(taken.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && ::fstat(fd, &st) == 0 && ownFile(st)) {
            size = st.st_size;
            QFile file;
            if (file.open(fd, QIODevice::ReadOnly))
                bytes = file.read(kMaxKeptRecordBytes);
        }
        if (fd >= 0)
            ::close(fd);
        qsizetype used = 0;
        std::size_t listed = 0;
        while (used < bytes.size() && listed < kMaxKeptRecords) {
            qsizetype end = bytes.indexOf('\n', used);
            // A last line cut by the bound is not read.
            if (end < 0 && size > bytes.size())
                break;
            if (end < 0)
                end = bytes.size();
            const QByteArray line = bytes.mid(used, end - used);
            used = end + 1;
            // A kept text: cause, label, path; one no folder took: an empty
            // path and the reasons.
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() != 3 && fields.size() != 4)
                continue;
            const AbruptEnd why = fields[0] == "SIGTERM"  ? AbruptEnd::Terminated
                                  : fields[0] == "SIGHUP" ? AbruptEnd::HungUp
                                  : fields[0] == "SIGINT" ? AbruptEnd::Interrupted
                                                          : AbruptEnd::DisplayLost;
            KeptRecord kept{why, QString::fromUtf8(unescaped(fields[1])), QFile::decodeName(unescaped(fields[2])), {}};
            if (kept.path.isEmpty())
                kept.error = QString::fromLocal8Bit(fields.size() == 4 ? unescaped(fields[3]) : QByteArray());
            records.push_back(kept);
            ++listed;
        }
        // What was not read stays in the record, kept aside for the user.
        const qint64 rest = size - std::min<qint64>(used, size);
        if (rest > 0) {
            KeptRecordsLeftOut left;
            left.record = QFile::decodeName(QByteArray::fromStdString(record));
            left.bytes = rest;
            left.keptAs = keepFileAside(QFile::decodeName(QByteArray::fromStdString(taken)), &left.error, left.record);
            if (left.keptAs.isEmpty())
                left.keptAs = QFile::decodeName(QByteArray::fromStdString(taken));
            if (leftOut)
                leftOut->push_back(left);
            continue;
        }
        ::unlink(taken.c_str());
    }
    return records;
}

} // namespace kro
