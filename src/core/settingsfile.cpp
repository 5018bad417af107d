#include "core/settingsfile.h"

#include "core/filenames.h"
#include "core/ownfiles.h"
#include "core/savefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <utility>

#include <sys/stat.h>

namespace kro {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Settings", text); }

// A piece of outside text as a message shows it: on one line, and short.
QString shown(QByteArrayView bytes)
{
    constexpr qsizetype kShown = 40;
    QString text = QString::fromUtf8(bytes.first(std::min(bytes.size(), kShown * 4))).simplified();
    for (QChar& c : text)
        if (!c.isPrint())
            c = QChar(0xFFFD);
    if (text.size() > kShown || bytes.size() > kShown * 4)
        text = text.left(kShown) + QStringLiteral("...");
    return text;
}

bool isUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Splits a settings file's bytes into entries as the toolkit's INI reader
// does (a backslash takes the next byte with it, a line break too; quotes
// hold line breaks and ";"; an unquoted ";" starts a comment), and finds
// what that reader cannot take or takes wrongly. Entries longer than
// longest and what follows the first largest bytes or most entries (and
// comments) are left out; kept holds
// the rest, an entry a line.
class EntryScanner {
public:
    EntryScanner(qint64 longest, qint64 largest, qint64 most) : m_longest(longest), m_largest(largest), m_most(most) {}

    // False once the scan is over: a fault, or the bound of the file met.
    bool feed(QByteArrayView bytes)
    {
        const char* at = bytes.data();
        const char* const end = at + bytes.size();
        while (at < end && !m_over) {
            // Runs of bytes that mean nothing to the reader go in one step
            // (a value of megabytes is read at the speed of the disk).
            const bool inComment = m_at == At::Comment;
            if ((m_at == At::Entry && !m_escaped && !m_pairOf) || inComment) {
                const char* run = at;
                while (run < end && !isSpecial(*run, inComment))
                    ++run;
                if (run > at) {
                    appendRun(at, run - at);
                    m_offset += run - at;
                    m_afterReturn = false;
                    at = run;
                    continue;
                }
            }
            step(*at++);
        }
        return !m_over;
    }

    void finish()
    {
        if (m_over)
            return;
        if (m_at == At::Entry)
            endEntry();
        else if (m_at == At::Comment)
            endComment();
    }

    QString fault;
    QStringList leftOut;
    int tailFromLine = 0;
    QByteArray kept;

private:
    enum class At { Start, Comment, Entry };

    void step(char c)
    {
        const int line = m_line;
        if (c == '\n') {
            if (!m_afterReturn)
                ++m_line;
            m_afterReturn = false;
        } else {
            if (c == '\r')
                ++m_line;
            m_afterReturn = c == '\r';
        }
        if (c == '\0') {
            fault = tr("line %1 holds a NUL byte").arg(line);
            m_over = true;
            return;
        }
        ++m_offset;
        const bool lineBreak = c == '\n' || c == '\r';
        switch (m_at) {
        case At::Comment:
            if (lineBreak) {
                endComment();
                m_at = At::Start;
                return;
            }
            break;
        case At::Start:
            if (lineBreak || c == ' ' || c == '\t')
                return;
            if (c == ';') {
                startEntry(At::Comment, line);
                break;
            }
            startEntry(At::Entry, line);
            [[fallthrough]];
        case At::Entry:
            if (m_pairOf) {
                // "\r\n" or "\n\r" after a backslash is one line break.
                const char first = m_pairOf;
                m_pairOf = 0;
                if ((first == '\r' && c == '\n') || (first == '\n' && c == '\r')) {
                    append(c);
                    return;
                }
            }
            if (m_escaped) {
                m_escaped = false;
                if (lineBreak)
                    m_pairOf = c;
            } else if (c == '\\') {
                m_escaped = true;
            } else if (c == '"') {
                m_quoted = !m_quoted;
            } else if (c == '=' && !m_quoted && m_equals < 0) {
                m_equals = m_entry.size();
            } else if ((lineBreak || c == ';') && !m_quoted) {
                endEntry();
                if (m_over)
                    return;
                if (lineBreak) {
                    m_at = At::Start;
                    return;
                }
                startEntry(At::Comment, line);
            }
            break;
        }
        append(c);
    }

    void startEntry(At at, int line)
    {
        m_at = at;
        m_entry.clear();
        m_entryLine = line;
        m_long = false;
        m_quoted = m_escaped = false;
        m_pairOf = 0;
        m_equals = -1;
    }

    static bool isSpecial(char c, bool inComment)
    {
        switch (c) {
        case '\0':
        case '\n':
        case '\r': return true;
        case '\\':
        case '"':
        case '=':
        case ';': return !inComment;
        default: return false;
        }
    }

    void appendRun(const char* bytes, qsizetype n)
    {
        const qsizetype room = std::max<qsizetype>(0, m_longest - m_entry.size());
        m_entry.append(bytes, std::min(n, room));
        if (n > room)
            m_long = true;
    }

    void append(char c)
    {
        if (m_entry.size() < m_longest)
            m_entry += c;
        else
            m_long = true;
    }

    void keep()
    {
        if (kept.size() + m_entry.size() + 1 > m_largest || m_keptLines == m_most) {
            tailFromLine = m_entryLine;
            m_over = true;
            return;
        }
        kept += m_entry;
        kept += '\n';
        ++m_keptLines;
    }

    void endComment()
    {
        if (m_long)
            leftOut << tr("a comment on line %1").arg(m_entryLine);
        else
            keep();
    }

    void endEntry()
    {
        const QByteArrayView entry(m_entry);
        if (m_long) {
            const qsizetype equals = m_equals < 0 ? entry.size() : m_equals;
            leftOut << shown(entry.first(equals).trimmed());
            return;
        }
        if (entry.startsWith('[')) {
            const qsizetype end = entry.indexOf(']');
            if (end < 0)
                fault = tr("the group on line %1 has no closing \"]\"").arg(m_entryLine);
            else if (!isUtf8(entry.sliced(1, end - 1)))
                fault = tr("the group name on line %1 is not UTF-8").arg(m_entryLine);
        } else if (m_equals < 0) {
            fault = tr("line %1 has no \"=\" (%2)").arg(m_entryLine).arg(shown(entry));
        }
        if (!fault.isEmpty()) {
            m_over = true;
            return;
        }
        keep();
    }

    const qint64 m_longest;
    const qint64 m_largest;
    const qint64 m_most;
    qint64 m_keptLines = 0;
    At m_at = At::Start;
    bool m_over = false;
    qint64 m_offset = 0;
    int m_line = 1;
    bool m_afterReturn = false;
    QByteArray m_entry;
    int m_entryLine = 0;
    bool m_long = false;
    bool m_quoted = false;
    bool m_escaped = false;
    char m_pairOf = 0;
    qsizetype m_equals = -1;
};

constexpr QByteArrayView kUtf8Mark("\xEF\xBB\xBF");

// Whether the first bytes of a file are UTF-16 text without its mark: in
// most of their pairs of bytes one byte, always the same one, is NUL and
// the other is not (as in text of the first 256 characters).
bool looksLikeUtf16(QByteArrayView start)
{
    const qsizetype pairs = std::min<qsizetype>(start.size(), 64) / 2;
    if (pairs < 2)
        return false;
    int nulFirst = 0, nulSecond = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        const char a = start[2 * i], b = start[2 * i + 1];
        nulFirst += a == '\0' && b != '\0';
        nulSecond += a != '\0' && b == '\0';
    }
    return 4 * std::max(nulFirst, nulSecond) >= 3 * pairs;
}

// A fault seen in the first bytes of a file: UTF-16 text.
QString faultOfStart(QByteArrayView start)
{
    if (start.startsWith(QByteArrayView("\xFF\xFE")) || start.startsWith(QByteArrayView("\xFE\xFF")) ||
        looksLikeUtf16(start))
        return tr("it is UTF-16 text, not UTF-8");
    return QString();
}

// The toolkit's own verdict on a settings text, where the scan saw no
// fault: read from a scratch file (its reader keeps what it read of each
// file name). No verdict when no scratch file can be made.
QString toolkitFault(const QByteArray& text)
{
    const ScratchFolder scratch;
    QFile file(scratch.filePath(QStringLiteral("check.conf")));
    if (!scratch.isValid() || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush())
        return QString();
    const QSettings reader(file.fileName(), QSettings::IniFormat);
    // (The file is read at the first look into it.)
    reader.allKeys();
    return reader.status() == QSettings::FormatError ? tr("it is not in the form of a settings file") : QString();
}

// fresh: the program goes on with fresh settings, so of a link a new,
// empty file is put where the one kept aside was: the link is not left
// naming nothing until the next save.
bool moveAside(const QString& path, SettingsFileCheck& check, bool fresh = false)
{
    const QString linked = QFileInfo(path).isSymLink() ? fileBehindLink(path) : QString();
    check.keptAs = keepFileAside(path, &check.error);
    if (!check.keptAs.isEmpty())
        check.linkedFile = linked;
    if (!check.keptAs.isEmpty() && !linked.isEmpty() && fresh) {
        QString why;
        if (!writeFileReplacing(path, QByteArray(), &why))
            check.throughLink = why;
    }
    return !check.keptAs.isEmpty();
}

QStringList& pendingNotices()
{
    static QStringList notices;
    return notices;
}

// The settings files a start said cannot be saved (folders stand there).
QStringList& saidUnsavable()
{
    static QStringList paths;
    return paths;
}

} // namespace

QString settingsTextFault(QByteArrayView text)
{
    if (QString fault = faultOfStart(text); !fault.isEmpty())
        return fault;
    if (text.startsWith(kUtf8Mark))
        text = text.sliced(kUtf8Mark.size());
    EntryScanner scanner(text.size() + 1, text.size() + 1, text.size() + 1);
    scanner.feed(text);
    scanner.finish();
    return scanner.fault;
}

QString SettingsFileCheck::notice(const QString& path) const
{
    if (!standsThere.isEmpty())
        return tr("Warning: The settings file\n%1\nis %2, not a file of settings. It is left as it is; the program "
                  "goes on with its default settings and %3.")
            .arg(path, standsThere,
                 standsThere.endsWith(QLatin1String("a folder")) ? tr("cannot save them")
                                                                  : tr("keeps what is changed only until it ends"));
    if (!fault.isEmpty()) {
        if (error.isEmpty() && !linkedFile.isEmpty() && !throughLink.isEmpty())
            return tr("Warning: The settings file\n%1\nis a link to\n%2\nwhich could not be read: %3.\nThat file was "
                      "kept as\n%4\nand the program goes on with fresh settings; no new file could be made through "
                      "the link (%5).")
                .arg(path, linkedFile, fault, keptAs, throughLink);
        if (error.isEmpty() && !linkedFile.isEmpty())
            return tr("Warning: The settings file\n%1\nis a link to\n%2\nwhich could not be read: %3.\nThat file was "
                      "kept as\n%4\nand the program goes on with fresh settings, saved through the link.")
                .arg(path, linkedFile, fault, keptAs);
        if (error.isEmpty())
            return tr("Warning: The settings file\n%1\ncould not be read: %2.\nIt was kept as\n%3\nand the program "
                      "goes on with fresh settings.")
                .arg(path, fault, keptAs);
        return tr("Warning: The settings file\n%1\ncould not be read: %2.\nIt could not be kept aside (%3).")
            .arg(path, fault, error);
    }
    if (!cannotUse.isEmpty())
        return tr("Warning: The settings file\n%1\n%2. It is left as it is; the program goes on with %3 and cannot "
                  "save %4.")
            .arg(path, cannotUse,
                 cannotUse.startsWith(QLatin1String("cannot be written")) ? tr("the settings it holds")
                                                                           : tr("its default settings"),
                 cannotUse.startsWith(QLatin1String("cannot be written")) ? tr("changes to them") : tr("them"));
    QStringList what;
    if (!leftOut.isEmpty()) {
        constexpr int kNamed = 10;
        QStringList named = leftOut.mid(0, kNamed);
        if (leftOut.size() > kNamed)
            named << tr("%1 more").arg(leftOut.size() - kNamed);
        what << tr("entries longer than any the program writes (%1)").arg(named.join(QStringLiteral(", ")));
    }
    if (tailFromLine > 0)
        what << tr("the lines from line %1 on, past the size of any settings file the program writes")
                    .arg(tailFromLine);
    if (!what.isEmpty()) {
        if (error.isEmpty())
            return tr("Warning: In the settings file\n%1\n%2 were left out.\nThe file as it was is kept as\n%3")
                .arg(path, what.join(tr(" and ")), keptAs);
        return tr("Warning: In the settings file\n%1\n%2 could not be left out (%3).")
            .arg(path, what.join(tr(" and ")), error);
    }
    if (byteOrderMark && !error.isEmpty())
        return tr("Warning: The byte order mark at the start of the settings file\n%1\ncould not be removed (%2).")
            .arg(path, error);
    return QString();
}

SettingsFileCheck checkSettingsFile(const QString& path, qint64 longestLine, qint64 largestFile, qint64 mostEntries)
{
    SettingsFileCheck check;
    // A FIFO, a device or a folder at the path (or a link to one) is
    // nothing the program wrote: it is neither opened, which could wait for
    // ever, nor moved, nor written (the store is then one of this run alone).
    check.standsThere = notRegularFileKind(path);
    if (!check.standsThere.isEmpty())
        return check;
    // A chain of links that reaches no file (it goes round, or ends in a
    // folder that does not exist) is left as it is, and said.
    const OwnFileUse use = ownFileUse(path);
    if (!use.reached) {
        check.cannotUse = use.problem();
        return check;
    }
    const QString target = fileBehindLink(path);
    struct stat st {};
    if (::stat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return check;
    // Saves of this program and of other starts take the same lock.
    QLockFile lock(target + QStringLiteral(".lock"));
    lock.tryLock(2000);

    QFile file;
    QString why;
    const RegularFileOpen opened = openRegularFile(file, target, &why);
    if (opened == RegularFileOpen::NotRegular)
        return check;
    if (opened == RegularFileOpen::Failed) {
        check.fault = why;
        moveAside(path, check, true);
        return check;
    }
    EntryScanner scanner(longestLine, largestFile, mostEntries);
    constexpr qint64 kChunk = 1 << 20;
    QByteArray chunk = file.read(kChunk);
    check.fault = faultOfStart(chunk);
    if (check.fault.isEmpty()) {
        check.byteOrderMark = chunk.startsWith(kUtf8Mark);
        QByteArrayView rest(chunk);
        if (check.byteOrderMark)
            rest = rest.sliced(kUtf8Mark.size());
        bool more = scanner.feed(rest);
        while (more && !file.atEnd()) {
            chunk = file.read(kChunk);
            if (chunk.isEmpty())
                break;
            more = scanner.feed(chunk);
        }
        if (file.error() != QFileDevice::NoError) {
            // A file the disk cannot give back whole (an I/O error): read
            // as it is, and said.
            check.error = file.errorString();
            return check;
        }
        scanner.finish();
        check.fault = scanner.fault;
        if (check.fault.isEmpty())
            check.fault = toolkitFault(scanner.kept);
    }
    file.close();
    // Of a link the file it names is kept aside: the link stays, and the
    // settings are saved through it.
    if (!check.fault.isEmpty()) {
        moveAside(path, check, true);
        return check;
    }
    // Read as it is, but not to be written by this user.
    if (use.readable && !use.writable) {
        check.cannotUse = use.problem();
        return check;
    }
    check.leftOut = scanner.leftOut;
    check.tailFromLine = scanner.tailFromLine;
    if (!check.leftOut.isEmpty() || check.tailFromLine > 0) {
        // The user's file stays whole under the other name; the program's
        // file keeps every other entry.
        if (!moveAside(path, check))
            return check;
        if (!writeFileReplacing(path, scanner.kept, &why)) {
            ::rename(QFile::encodeName(check.keptAs).constData(), QFile::encodeName(target).constData());
            check.keptAs.clear();
            check.linkedFile.clear();
            check.error = why;
            return check;
        }
        ::chmod(QFile::encodeName(path).constData(), st.st_mode & 07777);
        return check;
    }
    if (check.byteOrderMark) {
        // The same file without its mark, which the toolkit's reader takes
        // for part of the first line.
        QByteArray bytes;
        if (openRegularFile(file, target, &why) == RegularFileOpen::Opened) {
            bytes = file.readAll();
            why = file.errorString();
        }
        if (!bytes.startsWith(kUtf8Mark) || !writeFileReplacing(target, bytes.sliced(kUtf8Mark.size()), &why))
            check.error = why;
    }
    return check;
}

QString checkSettingsFileAtStart(const QString& path, qint64 longestLine, qint64 largestFile)
{
    const SettingsFileCheck check = checkSettingsFile(path, longestLine, largestFile);
    if (check.standsThere.endsWith(QLatin1String("a folder")) || !check.cannotUse.isEmpty())
        saidUnsavable() << path;
    const QString notice = check.notice(path);
    sayAtStart(notice);
    return notice;
}

bool saidAtStartItCannotBeSaved(const QString& path)
{
    const QStringList& said = saidUnsavable();
    return std::any_of(said.cbegin(), said.cend(), [&](const QString& p) { return p == path || namesSameFile(p, path); });
}

void sayAtStart(const QString& notice)
{
    if (notice.isEmpty())
        return;
    pendingNotices() << notice;
    sayOnTerminal(notice);
}

void sayOnTerminal(const QString& notice)
{
    if (!notice.isEmpty())
        std::fprintf(stderr, "kro: %s\n", qPrintable(QString(notice).replace(QLatin1Char('\n'), QLatin1Char(' '))));
}

QStringList takeSettingsFileNotices() { return std::exchange(pendingNotices(), {}); }

} // namespace kro
