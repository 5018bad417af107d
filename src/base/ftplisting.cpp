#include "base/ftplisting.h"

#include "platform/ftpclient.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <QVarLengthArray>

#include <array>
#include <charconv>
#include <utility>

namespace {

bool toNumber(QByteArrayView text, qint64& out)
{
    if (text.isEmpty())
        return false;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

// The fields of a line separated by runs of blanks, with where each ends.
struct Field {
    QByteArrayView text;
    qsizetype end;
};

QList<Field> fields(QByteArrayView line, int count)
{
    QList<Field> out;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (out.size() < count) {
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && line[i] != ' ' && line[i] != '\t')
            ++i;
        out.push_back(Field{line.sliced(start, i - start), i});
    }
    return out;
}

int monthOf(QByteArrayView word)
{
    static constexpr std::array<const char*, 12> months = {"jan", "feb", "mar", "apr", "may", "jun",
                                                            "jul", "aug", "sep", "oct", "nov", "dec"};
    if (word.size() != 3)
        return 0;
    for (int m = 0; m < 12; ++m) {
        bool same = true;
        for (int k = 0; k < 3; ++k)
            same = same && (word[k] | 0x20) == months[std::size_t(m)][k];
        if (same)
            return m + 1;
    }
    return 0;
}

// "hh:mm" into minutes of the day, -1 otherwise.
int clockOf(QByteArrayView text)
{
    const qsizetype colon = text.indexOf(':');
    qint64 h = 0, m = 0;
    if (colon < 1 || !toNumber(text.first(colon), h) || !toNumber(text.sliced(colon + 1), m) || h > 23 || m > 59)
        return -1;
    return int(h * 60 + m);
}

// The rest of the line after the field that ends at end and one blank.
QByteArrayView nameAfter(QByteArrayView line, qsizetype end)
{
    if (end + 1 >= line.size())
        return {};
    return line.sliced(end + 1);
}

void setTime(DirEntry& e, const QDate& date, int minutes)
{
    if (!date.isValid())
        return;
    const QDateTime t(date, QTime(minutes / 60, minutes % 60), Qt::UTC);
    e.lastModified = t.toSecsSinceEpoch();
    e.timeValid = true;
}

// Gives the entry its name; false for a name no folder can hold.
bool setName(DirEntry& e, QByteArrayView bytes)
{
    if (bytes.contains('/') || bytes.contains('\0'))
        return false;
    e.name = decodeRemoteName(bytes);
    // The bytes are kept apart only where the name's UTF-8 form is not
    // them (10^6 names held twice took 50 MB).
    if (e.name.toUtf8() != bytes)
        e.rawName = bytes.toByteArray();
    return true;
}

std::optional<DirEntry> finish(DirEntry e)
{
    if (e.name.isEmpty() || e.name == QLatin1String("."))
        return std::nullopt;
    if (e.name == QLatin1String("..")) {
        e.isDir = true;
        e.isFile = false;
    }
    return e;
}

std::optional<DirEntry> parseUnix(QByteArrayView line, const QDate& today)
{
    // perms links owner [group] size month day year-or-time name
    const QList<Field> f = fields(line, 9);
    if (f.size() < 8)
        return std::nullopt;
    const QByteArrayView perms = f[0].text;
    if (perms.size() < 10 || !QByteArrayView("-dlbcps").contains(perms[0]))
        return std::nullopt;
    // The month is the first field from the fourth on that names one, with
    // a size before it and a day and a year or time after it.
    for (int m = 3; m + 2 < f.size(); ++m) {
        const int month = monthOf(f[m].text);
        qint64 size = 0, day = 0;
        if (month == 0 || !toNumber(f[m - 1].text, size) || !toNumber(f[m + 1].text, day) || day < 1 || day > 31)
            continue;
        const QByteArrayView yearOrTime = f[m + 2].text;
        qint64 year = 0;
        int minutes = 0;
        QDate date;
        if (toNumber(yearOrTime, year)) {
            date = QDate(int(year), month, int(day));
        } else {
            minutes = clockOf(yearOrTime);
            if (minutes < 0)
                continue;
            // The latest year that puts the date at most two days ahead
            // (next year's early January seen on the last days of December).
            const QDate latest = today.addDays(2);
            for (int y = today.year() + 1; y >= today.year() - 1 && !date.isValid(); --y) {
                const QDate candidate(y, month, int(day));
                if (candidate.isValid() && candidate <= latest)
                    date = candidate;
            }
        }
        DirEntry e;
        QByteArrayView name = nameAfter(line, f[m + 2].end);
        const char kind = perms[0];
        if (kind == 'l') {
            const qsizetype arrow = name.indexOf(" -> ");
            if (arrow >= 0)
                name = name.first(arrow);
            e.isSymLink = true;
        }
        if (!setName(e, name))
            return std::nullopt;
        e.isDir = kind == 'd';
        e.isFile = kind == '-' || kind == 'l';
        e.size = e.isFile ? size : 0;
        e.readable = perms[1] == 'r' || perms[4] == 'r' || perms[7] == 'r';
        e.writable = false;
        e.executable = e.isDir;
        setTime(e, date, minutes);
        return finish(std::move(e));
    }
    return std::nullopt;
}

std::optional<DirEntry> parseDos(QByteArrayView line)
{
    // MM-DD-YY[YY]  hh:mm[AM|PM]  <DIR>|size  name
    const QList<Field> f = fields(line, 3);
    if (f.size() < 3)
        return std::nullopt;
    const QByteArrayView d = f[0].text;
    if (d.size() != 8 && d.size() != 10)
        return std::nullopt;
    if (d[2] != '-' && d[2] != '/')
        return std::nullopt;
    qint64 month = 0, day = 0, year = 0;
    if (!toNumber(d.first(2), month) || !toNumber(d.sliced(3, 2), day) || !toNumber(d.sliced(6), year))
        return std::nullopt;
    if (d.size() == 8)
        year += year < 70 ? 2000 : 1900;
    QByteArrayView clock = f[1].text;
    int extra = 0;
    if (clock.size() > 2 && (clock.endsWith("AM") || clock.endsWith("PM") || clock.endsWith("am") ||
                             clock.endsWith("pm"))) {
        const bool pm = (clock[clock.size() - 2] | 0x20) == 'p';
        clock.chop(2);
        int m = clockOf(clock);
        if (m < 0 || m >= 13 * 60)
            return std::nullopt;
        if (m >= 12 * 60)
            m -= 12 * 60;  // 12:xx AM is just after midnight, 12:xx PM just after noon
        extra = m + (pm ? 12 * 60 : 0);
    } else {
        extra = clockOf(clock);
        if (extra < 0)
            return std::nullopt;
    }
    DirEntry e;
    qint64 size = 0;
    if (f[2].text == "<DIR>") {
        e.isDir = true;
        e.executable = true;
    } else if (toNumber(f[2].text, size)) {
        e.isFile = true;
        e.size = size;
    } else {
        return std::nullopt;
    }
    // Blanks between the size column and the name are padding.
    QByteArrayView name = nameAfter(line, f[2].end);
    while (!name.isEmpty() && name.front() == ' ')
        name = name.sliced(1);
    if (!setName(e, name))
        return std::nullopt;
    e.readable = true;
    setTime(e, QDate(int(year), int(month), int(day)), extra);
    return finish(std::move(e));
}

struct MlsdFact {
    QByteArrayView key, value;
};
using MlsdFacts = QVarLengthArray<MlsdFact, 16>;

// The facts of an MLSD line (its line end taken off) and the name after
// them; an empty name for a line that has none. The facts, "name=value;"
// each, end with the blank before the name. Fact by fact: a value may hold
// blanks (a link's target, as some servers write it), so the first blank
// of the line need not end them. A part without "=" belongs to the value
// before it (a ";" inside the value). A line without "; " is read as facts,
// one blank, the name.
QByteArrayView splitMlsdLine(QByteArrayView line, MlsdFacts& facts)
{
    QByteArrayView name;
    bool ended = false;
    for (qsizetype at = 0; at < line.size();) {
        const qsizetype semicolon = line.indexOf(';', at);
        if (semicolon < 0)
            break;
        const QByteArrayView part = line.sliced(at, semicolon - at);
        const qsizetype eq = part.indexOf('=');
        if (eq > 0 && !part.first(eq).contains(' ')) {
            facts.push_back(MlsdFact{part.first(eq), part.sliced(eq + 1)});
        } else if (!facts.empty()) {
            MlsdFact& last = facts.back();
            last.value = QByteArrayView(last.value.data(), part.data() + part.size() - last.value.data());
        } else {
            break;
        }
        at = semicolon + 1;
        if (at < line.size() && line[at] == ' ') {
            name = line.sliced(at + 1);
            ended = true;
            break;
        }
    }
    if (!ended) {
        const qsizetype blank = line.indexOf(' ');
        if (blank < 0)
            return {};
        name = line.sliced(blank + 1);
        facts.clear();
        const QByteArrayView before = line.first(blank);
        for (qsizetype at = 0; at < before.size();) {
            qsizetype semicolon = before.indexOf(';', at);
            if (semicolon < 0)
                semicolon = before.size();
            const QByteArrayView part = before.sliced(at, semicolon - at);
            const qsizetype eq = part.indexOf('=');
            if (eq > 0)
                facts.push_back(MlsdFact{part.first(eq), part.sliced(eq + 1)});
            at = semicolon + 1;
        }
    }
    return name;
}

} // namespace

QString decodeRemoteName(QByteArrayView bytes) { return kro::ftpNameText(bytes); }

std::optional<DirEntry> parseMlsdLine(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n'))
        line.chop(1);
    MlsdFacts facts;
    const QByteArrayView name = splitMlsdLine(line, facts);
    if (name.isEmpty())
        return std::nullopt;
    DirEntry e;
    if (!setName(e, name))
        return std::nullopt;
    bool typed = false;
    bool hasPerm = false;
    QByteArrayView perm;
    const auto is = [](QByteArrayView text, QByteArrayView word) {
        return text.compare(word, Qt::CaseInsensitive) == 0;
    };
    for (const MlsdFact& fact : std::as_const(facts)) {
        const QByteArrayView key = fact.key;
        const QByteArrayView value = fact.value;
        if (is(key, "type")) {
            typed = true;
            // "OS.unix=slink:target": the kind is the part before the colon.
            const qsizetype colon = value.indexOf(':');
            const QByteArrayView type = colon < 0 ? value : value.first(colon);
            if (is(type, "cdir"))
                return std::nullopt;
            if (is(type, "pdir")) {
                e.name = QStringLiteral("..");
                e.rawName.clear();
                e.isDir = true;
            } else if (is(type, "dir")) {
                e.isDir = true;
            } else if (is(type, "file")) {
                e.isFile = true;
            } else if (is(type, "os.unix=slink") || is(type, "os.unix=symlink")) {
                // The listing does not say what the link leads to.
                e.isSymLink = true;
                e.isFile = true;
            }
        } else if (is(key, "size")) {
            qint64 size = 0;
            if (toNumber(value, size))
                e.size = size;
        } else if (is(key, "modify")) {
            // YYYYMMDDHHMMSS, perhaps with a fraction.
            const QByteArrayView digits = value.first(std::min<qsizetype>(value.size(), 14));
            qint64 y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
            if (digits.size() == 14 && toNumber(digits.first(4), y) && toNumber(digits.sliced(4, 2), mo) &&
                toNumber(digits.sliced(6, 2), d) && toNumber(digits.sliced(8, 2), h) &&
                toNumber(digits.sliced(10, 2), mi) && toNumber(digits.sliced(12, 2), s)) {
                const QDateTime t(QDate(int(y), int(mo), int(d)), QTime(int(h), int(mi), int(s)), Qt::UTC);
                if (t.isValid()) {
                    e.lastModified = t.toSecsSinceEpoch();
                    e.timeValid = true;
                }
            }
        } else if (is(key, "perm")) {
            hasPerm = true;
            perm = value;
        }
    }
    if (!typed)
        e.isFile = true;
    if (!e.isFile)
        e.size = 0;
    e.executable = e.isDir;
    // Without permissions the entry is taken as readable; nothing remote
    // is writable from here.
    e.readable = !hasPerm || (e.isDir ? (perm.contains('e') || perm.contains('l')) : perm.contains('r'));
    e.writable = false;
    return finish(std::move(e));
}

std::optional<DirEntry> parseListLine(QByteArrayView line, const QDate& today)
{
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n'))
        line.chop(1);
    if (line.isEmpty())
        return std::nullopt;
    if (line.front() >= '0' && line.front() <= '9')
        return parseDos(line);
    return parseUnix(line, today);
}

bool ListingLines::take(QByteArrayView block, QList<QByteArray>& lines)
{
    while (!block.isEmpty()) {
        const qsizetype nl = block.indexOf('\n');
        const QByteArrayView part = nl < 0 ? block : block.first(nl);
        if (m_dropping < 0 && m_carry.size() + part.size() > kMaxLineBytes) {
            // Too long for an entry: nothing more of it is kept.
            m_dropping = m_carry.size();
            m_carry.clear();
        }
        if (m_dropping >= 0) {
            m_dropping += part.size();
            if (nl < 0)
                return m_dropping <= kEndlessLineBytes;
            ++m_dropped;
            m_dropping = -1;
        } else if (nl < 0) {
            m_carry.append(part.data(), part.size());
            return true;
        } else {
            QByteArray line = std::exchange(m_carry, {});
            line.append(part.data(), part.size());
            if (line.endsWith('\r'))
                line.chop(1);
            lines.push_back(std::move(line));
        }
        block = block.sliced(nl + 1);
    }
    return true;
}

QByteArray ListingLines::finish()
{
    if (m_dropping >= 0) {
        ++m_dropped;
        m_dropping = -1;
    }
    QByteArray line = std::exchange(m_carry, {});
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}
