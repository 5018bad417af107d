#include "base/direntry.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>

DirEntry dirEntryFromFileInfo(const QFileInfo& info)
{
    DirEntry e;
    e.name = info.fileName();
    e.isSymLink = info.isSymLink();
    // For a link these follow the target; a dangling or looping link has no
    // target, so it is neither.
    e.isDir = info.isDir();
    e.isFile = info.isFile();
    e.readable = info.isReadable();
    e.writable = info.isWritable();
    e.executable = info.isExecutable();
    e.size = e.isFile ? info.size() : 0;
    const QDateTime modified = info.lastModified();
    e.timeValid = modified.isValid();
    e.lastModified = e.timeValid ? modified.toSecsSinceEpoch() : 0;
    return e;
}

QByteArray remoteNameBytes(const DirEntry& entry)
{
    return entry.rawName.isEmpty() ? entry.name.toUtf8() : entry.rawName;
}

namespace {

// The collation keys of names, one after another in large blocks: a key is
// its bytes and a NUL, and keys compare as byte strings (strcmp), the way
// the toolkit's collator compares its own keys. Some 30 bytes a name where
// a key object of the toolkit took over a hundred: 10^6 names are sorted
// in a listing of that size.
class NameKeys {
public:
    explicit NameKeys(std::size_t count) : m_collator(openCollator()) { m_keys.reserve(count); }
    ~NameKeys()
    {
        if (m_collator)
            ucol_close(m_collator);
    }
    NameKeys(const NameKeys&) = delete;
    NameKeys& operator=(const NameKeys&) = delete;

    void add(const QString& name)
    {
        if (!m_collator) {
            // The C locale: the collator compares the names' UTF-8 bytes.
            const QByteArray utf8 = name.toUtf8();
            std::memcpy(room(utf8.size() + 1), utf8.constData(), std::size_t(utf8.size()) + 1);
            commit(utf8.size() + 1);
            return;
        }
        const auto* text = reinterpret_cast<const UChar*>(name.utf16());
        const auto length = int32_t(name.size());
        // A key's length is seldom more than twice the name's.
        qsizetype guess = 2 * name.size() + 16;
        char* at = room(guess);
        qsizetype needed = ucol_getSortKey(m_collator, text, length, reinterpret_cast<uint8_t*>(at), int32_t(guess));
        if (needed > guess) {
            at = room(needed);
            needed = ucol_getSortKey(m_collator, text, length, reinterpret_cast<uint8_t*>(at), int32_t(needed));
        }
        commit(needed);
    }
    const char* operator[](std::size_t i) const { return m_keys[i]; }

private:
    static constexpr qsizetype kBlockBytes = 1 << 20;

    // The user's collation as the toolkit's collator sets it up for the
    // locale (case sensitive, punctuation counted, no numeric order);
    // none for the C locale.
    static UCollator* openCollator()
    {
        const QLocale locale;
        if (locale.language() == QLocale::C)
            return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = ucol_open(locale.bcp47Name().replace(QLatin1Char('-'), QLatin1Char('_')).toLatin1(), &status);
        if (U_FAILURE(status)) {
            if (c)
                ucol_close(c);
            return nullptr;
        }
        ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(c, UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
        ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
        ucol_setAttribute(c, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
        return c;
    }
    // Space for a key of up to bytes at the end of the last block.
    char* room(qsizetype bytes)
    {
        if (m_blocks.empty() || m_used + bytes > m_blockSize) {
            m_blockSize = std::max(kBlockBytes, bytes);
            m_blocks.push_back(std::make_unique<char[]>(std::size_t(m_blockSize)));
            m_used = 0;
        }
        return m_blocks.back().get() + m_used;
    }
    void commit(qsizetype bytes)
    {
        m_keys.push_back(m_blocks.back().get() + m_used);
        m_used += bytes;
    }

    UCollator* m_collator;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    qsizetype m_blockSize = 0;
    qsizetype m_used = 0;
    std::vector<const char*> m_keys;
};

} // namespace

std::vector<quint32> dirSortOrder(std::size_t n, const std::function<const DirEntry&(std::size_t)>& entry,
                                  DirSortKey key, bool ascending)
{
    // One small record per entry: the rank (".." 0, folders 1, the rest 2),
    // the number of the key and the position, which keeps entries equal
    // under the rules in their order. Names compare by their collation keys
    // (computed once: comparing keys is far cheaper than comparing names in
    // the locale each time).
    struct Record {
        qint64 number;
        quint32 index;
        quint32 rank;
    };
    std::optional<NameKeys> names;
    if (key == DirSortKey::Name) {
        names.emplace(n);
        for (std::size_t i = 0; i < n; ++i)
            names->add(entry(i).name.toLower());
    }
    std::vector<Record> records;
    records.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const DirEntry& e = entry(i);
        const quint32 rank = e.isDir ? (e.name == QLatin1String("..") ? 0 : 1) : 2;
        const qint64 number = key == DirSortKey::Time ? e.lastModified : key == DirSortKey::Size ? e.size : 0;
        records.push_back(Record{number, quint32(i), rank});
    }
    std::sort(records.begin(), records.end(), [&names, key, ascending](const Record& x, const Record& y) {
        if (x.rank != y.rank)
            return x.rank < y.rank;
        if (key == DirSortKey::Name) {
            const int c = std::strcmp((*names)[x.index], (*names)[y.index]);
            if (c != 0)
                return ascending ? c < 0 : c > 0;
        } else if (x.number != y.number) {
            return ascending ? x.number < y.number : x.number > y.number;
        }
        return x.index < y.index;
    });
    names.reset();
    std::vector<quint32> order;
    order.reserve(n);
    for (const Record& r : records)
        order.push_back(r.index);
    return order;
}

void sortDirEntries(std::vector<DirEntry>& entries, DirSortKey key, bool ascending)
{
    const std::vector<quint32> order =
        dirSortOrder(entries.size(), [&entries](std::size_t i) -> const DirEntry& { return entries[i]; }, key,
                     ascending);
    std::vector<DirEntry> sorted;
    sorted.reserve(entries.size());
    for (const quint32 i : order)
        sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

QString escapeFileName(const QString& name)
{
    if (name.isEmpty())
        return QString();
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = name.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 128 || c == '#' || c == '%') {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 15]);
        } else {
            out += QLatin1Char(static_cast<char>(c));
        }
    }
    return out;
}

QString shownName(const QString& name)
{
    const auto control = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; };
    if (std::none_of(name.begin(), name.end(), control))
        return name;
    QString shown = name;
    for (QChar& c : shown)
        if (control(c))
            c = QChar(c.unicode() == 0x7f ? 0x2421 : 0x2400 + c.unicode());
    return shown;
}

bool isRootPath(const QString& path)
{
    if (path == QLatin1String("/"))
        return true;
    if (path.size() == 3 && path.endsWith(QLatin1String(":/")))
        return true;
    if (path.startsWith(QLatin1String("//"))) {
        const qsizetype slashes = path.count(QLatin1Char('/'));
        return slashes <= 3 || (slashes == 4 && path.endsWith(QLatin1Char('/')));
    }
    return false;
}

FileKind fileKindOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return FileKind::Other;
    const QString ext = name.mid(dot + 1).toLower();
    if (ext == QLatin1String("krs"))
        return FileKind::Script;
    for (const char* image : {"png", "jpg", "bmp", "gif"})
        if (ext == QLatin1String(image))
            return FileKind::Image;
    return FileKind::Other;
}

namespace {
const QRegularExpression& filterExpression()
{
    static const QRegularExpression re(QStringLiteral("([a-zA-Z0-9 ]*)\\(([a-zA-Z0-9_.*? +;#\\[\\]]*)\\)$"));
    return re;
}
} // namespace

QString filterPattern(const QString& filterText)
{
    const QRegularExpressionMatch m = filterExpression().match(filterText);
    return m.hasMatch() ? m.captured(2) : filterText;
}

QString filterDescription(const QString& filterText)
{
    const QRegularExpressionMatch m = filterExpression().match(filterText);
    return m.hasMatch() ? m.captured(1) : filterText;
}

QStringList nameFilterList(const QString& nameFilter)
{
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    QStringList patterns = nameFilter.split(separators, Qt::SkipEmptyParts);
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    return patterns;
}

QString typeText(const DirEntry& e, const DirDisplayTexts& t)
{
    if (e.isFile)
        return e.isSymLink ? t.symlinkToFile : t.file;
    if (e.isDir)
        return e.isSymLink ? t.symlinkToDir : t.dir;
    return e.isSymLink ? t.symlinkToSpecial : t.special;
}

QString attributesText(const DirEntry& e, const DirDisplayTexts& t)
{
    if (e.readable)
        return e.writable ? t.readWrite : t.readOnly;
    return e.writable ? t.writeOnly : t.inaccessible;
}

QString dateText(const DirEntry& e)
{
    if (!e.timeValid)
        return QString();
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(e.lastModified).toLocalTime(), QLocale::ShortFormat);
}

NameMatcher::NameMatcher(const QStringList& patterns)
{
    QStringList parts;
    for (const QString& p : patterns) {
        if (p == QLatin1String("*"))
            return;  // everything matches
        parts << QRegularExpression::wildcardToRegularExpression(p);
    }
    m_re.setPattern(parts.join(QLatin1Char('|')));
    m_re.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
    m_re.optimize();
    m_all = parts.isEmpty();
}
