/*
 * Collects what an import noticed while reading a text table (rows too wide or too short, fields
 * left out or read doubtfully, lines passed over) and turns it into one multi-line note. Each note
 * method on ReadNotes raises a counter and keeps a short quote of the first case only. merge folds
 * a later part's notes into an earlier one, keeping the earlier first examples and summing the
 * counts. describeNotes reads the gathered state in a fixed order and writes one indented line per
 * finding, adding date-format hints from dateHintFor, which matches a text against common date and
 * time shapes and checks that the format reads it. dayMonthOrders gathers the first rows' evidence
 * of day and month order per column for those hints, and withTextSet adds how the characters were
 * decoded.
 */
#include "import/readnotes.h"

#include "core/messages.h"
#include "import/datetimereader.h"
#include "import/numparse.h"
#include "import/textcodec.h"

#include <QLocale>

#include <algorithm>

namespace kro::import {
namespace {

// Texts quoted in a note are cut to this many bytes.
constexpr std::size_t kQuotedBytes = 60;

// The words that agree with a count: one for 1, many for any other.
QLatin1String byCount(long long n, const char* one, const char* many) { return QLatin1String(n == 1 ? one : many); }

// Keeps at most kQuotedBytes bytes; a longer text is shortened and marked with a trailing "...",
// which quoted() later treats as the sign of a cut. A text of 60 bytes or fewer comes back whole
// with no mark.
std::string cut(std::string_view text)
{
    std::string t(text.substr(0, kQuotedBytes));
    // Not inside a UTF-8 character.
    if (text.size() > kQuotedBytes) {
        // text[n] is the first byte left out; while it is a UTF-8 continuation byte (10xxxxxx),
        // its character began inside t, so n steps back to that character's lead byte and the
        // partial character is dropped.
        std::size_t n = t.size();
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        t.resize(n);
        // The mark is added only after a real cut, so the quote can exceed kQuotedBytes by the
        // three dots.
        t += "...";
    }
    return t;
}

// Digits become '9', letters 'a'; the rest stays.
std::string shapeOf(const std::string& t)
{
    // Only ASCII digits and letters change; bytes of other characters stay as they are, so a
    // non-ASCII month name never matches an "aaa" shape. Example: "27-Feb-26" becomes "99-aaa-99".
    std::string s = t;
    for (char& c : s) {
        if (c >= '0' && c <= '9')
            c = '9';
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            c = 'a';
    }
    return s;
}

// One known layout of a date or time: the shape text that shapeOf gives, the role ("d", "t" or
// "dt", as roleName and hintText read it), and the format that reads it.
struct Shape {
    const char* shape;
    const char* role;
    const char* format;
    const char* dayFirst; // the same with the day before the month (format: the month first); null: one order
};

// The common shapes of dates and times, digits padded to two.
const Shape kShapes[] = {
    {"9999-99-99", "d", "%Y-%m-%d", nullptr},
    {"9999/99/99", "d", "%Y/%m/%d", nullptr},
    {"9999.99.99", "d", "%Y.%m.%d", nullptr},
    {"99-aaa-99", "d", "%d-%b-%y", nullptr},
    {"99-aaa-9999", "d", "%d-%b-%Y", nullptr},
    {"99/aaa/9999", "d", "%d/%b/%Y", nullptr},
    {"99 aaa 9999", "d", "%d %b %Y", nullptr},
    {"aaa 99 9999", "d", "%b %d %Y", nullptr},
    {"99.99.9999", "d", "%d.%m.%Y", nullptr},
    {"99.99.99", "d", "%d.%m.%y", nullptr},
    {"99/99/9999", "d", "%m/%d/%Y", "%d/%m/%Y"},
    {"99/99/99", "d", "%m/%d/%y", "%d/%m/%y"},
    {"99-99-9999", "d", "%m-%d-%Y", "%d-%m-%Y"},
    {"99:99:99", "t", "%H:%M:%S", nullptr},
    {"99:99", "t", "%H:%M", nullptr},
    {"9999-99-99 99:99:99", "dt", "%Y-%m-%d %H:%M:%S", nullptr},
    {"9999-99-99a99:99:99", "dt", "%Y-%m-%dT%H:%M:%S", nullptr},
    {"9999-99-99 99:99", "dt", "%Y-%m-%d %H:%M", nullptr},
    {"9999/99/99 99:99:99", "dt", "%Y/%m/%d %H:%M:%S", nullptr},
    {"99.99.9999 99:99:99", "dt", "%d.%m.%Y %H:%M:%S", nullptr},
    {"99.99.9999 99:99", "dt", "%d.%m.%Y %H:%M", nullptr},
    {"99/99/9999 99:99:99", "dt", "%m/%d/%Y %H:%M:%S", "%d/%m/%Y %H:%M:%S"},
    {"99/99/9999 99:99", "dt", "%m/%d/%Y %H:%M", "%d/%m/%Y %H:%M"},
};

// Words naming the field separator for the note on columns beyond every line; blank-separated
// styles give an empty string, so that note then names only the field count.
QString separatedBy(FieldStyle style)
{
    switch (style) {
    case FieldStyle::Comma: return QStringLiteral(" separated by commas");
    case FieldStyle::Semicolon: return QStringLiteral(" separated by semicolons");
    case FieldStyle::Tab: return QStringLiteral(" separated by tabs");
    case FieldStyle::Bar: return QStringLiteral(" separated by bars (|)");
    case FieldStyle::Blank:
    case FieldStyle::BlanksOnly: break;
    }
    return {};
}

QString optionsOf(const DateHint& hint, int column)
{
    // A format holding a blank is quoted so that it stays one argument when the options are
    // pasted.
    QString format = QString::fromStdString(hint.format);
    if (format.contains(QLatin1Char(' ')))
        format = QLatin1Char('"') + format + QLatin1Char('"');
    // Columns are zero-based here and one-based in options. Example: role "dt", column 0, format
    // "%Y-%m-%d %H:%M" gives -dt 1 -dtformat "%Y-%m-%d %H:%M".
    return QStringLiteral("-%1 %2 -%1format %3").arg(QLatin1String(hint.role)).arg(column + 1).arg(format);
}

// The import setup's name of a role.
QString roleName(std::string_view r)
{
    // Any role other than "d" or "t" is named datetime.
    return r == "d" ? QStringLiteral("date") : r == "t" ? QStringLiteral("time") : QStringLiteral("datetime");
}

// The options or the role's format of a hint, and where the order of day
// and month is open, both.
QString hintFormats(const DateHint& hint, int column, NoteFor target)
{
    // For the command each format becomes a full set of options; for the import setup it is the
    // bare format.
    const auto named = [&](const std::string& format) {
        return target == NoteFor::Command ? optionsOf(DateHint{hint.role, format, {}}, column)
                                          : QString::fromStdString(format);
    };
    // An empty otherFormat means dateHintFor settled the order, so one format is offered.
    if (hint.otherFormat.empty())
        return named(hint.format);
    return QStringLiteral("%1 if the day comes first, %2 if the month does")
        .arg(named(hint.format), named(hint.otherFormat));
}

// The column's evidence from the first rows is used only when the text's own numbers leave the day
// and month order open.
QString hintText(const std::string& text, int column, NoteFor target, const std::map<int, DayMonthOrder>& rows)
{
    const auto order = rows.find(column);
    const std::optional<DateHint> hint = dateHintFor(text, order == rows.end() ? DayMonthOrder{} : order->second);
    // No hint when the text has none of the common shapes or no format of its shape reads it.
    if (!hint)
        return {};
    const std::string_view r = hint->role;
    const QString holds = r == "d" ? QStringLiteral("dates") : r == "t" ? QStringLiteral("times") : QStringLiteral("dates and times");
    // With one format the options end the sentence bare, to be pasted as they stand; with two, the
    // sentence ends in words and gets its period.
    if (target == NoteFor::Command) {
        const QString kind = r == "d" ? QStringLiteral("a date") : r == "t" ? QStringLiteral("a time") : QStringLiteral("a date-time");
        // (One set of options ends the note's line, to be pasted.)
        return QStringLiteral(" If the column holds %1, give it as %2 column with its format: %3%4")
            .arg(holds, kind, hintFormats(*hint, column, target),
                 hint->otherFormat.empty() ? QString() : QStringLiteral("."));
    }
    const QString role = roleName(r);
    return QStringLiteral(" If the column holds %1, give it the role %2 with the format %3.")
        .arg(holds, role, hintFormats(*hint, column, target));
}

// The format with %z that reads the offsets, as options or as a role's format.
QString offsetHintText(const DateHint& hint, int column, NoteFor target)
{
    // The hint's format already ends in %z, added by noteUnreadOffset.
    if (target == NoteFor::Command)
        return QStringLiteral(" To read the UTC instants, add %z to the format: %1").arg(optionsOf(hint, column));
    return QStringLiteral(" To read the UTC instants, give the role %1 the format %2.")
        .arg(roleName(hint.role), QString::fromStdString(hint.format));
}

} // namespace

// Columns asked for by option whose index is at or past the most fields any line held. Example:
// widest 3 and an asked column 3 (the fourth) is beyond.
std::vector<AskedColumn> ReadNotes::beyondEveryLine() const
{
    std::vector<AskedColumn> beyond;
    // A file of no data line says nothing here (its lines say why).
    if (widest > 0)
        for (const AskedColumn& a : asked)
            if (a.column >= widest)
                beyond.push_back(a);
    return beyond;
}

// True when the file showed comma marks and some column read a point before three digits as a
// decimal mark; describeNotes reports pointLine under the same two conditions, so empty() and the
// note agree.
bool ReadNotes::mixedMarks() const
{
    if (commaMarks == 0)
        return false;
    for (const auto& [column, n] : columns)
        if (n.pointOrThousands > 0)
            return true;
    return false;
}

bool ReadNotes::empty() const
{
    // The conditions must cover every finding describeNotes reports, or a note could be dropped;
    // pointOrThousands alone is not a finding, only through mixedMarks.
    if (comments > 0 || widerRows > 0 || shorterRows > 0 || !borders.empty() || !unsettled.empty() || drawnHeader
        || mixedMarks() || leftOutRows > 0 || linesAbove > 0 || !title.empty() || misfits > 0 || next.line > 0)
        return false;
    // A column counts as a finding by any nonzero counter except pointOrThousands, which
    // mixedMarks covers.
    for (const auto& [column, n] : columns)
        if (n.missing > 0 || n.unreached > 0 || n.text > 0 || n.leading > 0 || n.unclear > 0 || n.unreadOffset > 0
            || n.infinite > 0 || n.rounded > 0 || n.continued > 0 || n.unreadText > 0 || n.leapSeconds > 0
            || n.commaThousands > 0)
            return false;
    return beyondEveryLine().empty();
}

// this holds the notes of the earlier part. A first example is taken from later only while this
// counter is still zero, and that test must come before the counter's sum, or a nonzero count
// would keep an empty example.
void ReadNotes::merge(const ReadNotes& later)
{
    if (asked.empty())
        asked = later.asked;
    // widest and style move together, so the separator named in the note is the style of the part
    // that held the widest line.
    if (later.widest > widest) {
        widest = later.widest;
        style = later.style;
    }
    comments += later.comments;
    frames += later.frames;
    if (commaMarks == 0)
        firstCommaMarks = later.firstCommaMarks;
    commaMarks += later.commaMarks;
    // The fields per row and whether the header named them come from the first part that had a
    // count.
    if (rowFields == 0) {
        rowFields = later.rowFields;
        rowFieldsNamed = later.rowFieldsNamed;
    }
    if (widerRows == 0)
        firstWiderRow = later.firstWiderRow;
    if (usualFields == 0)
        usualFields = later.usualFields;
    if (shorterRows == 0)
        firstShorterRow = later.firstShorterRow;
    if (borders.empty())
        borders = later.borders;
    if (unsettled.empty())
        unsettled = later.unsettled;
    // A drawn header seen in any part stays noted.
    drawnHeader = drawnHeader || later.drawnHeader;
    if (leftOutRows == 0)
        firstLeftOutRow = later.firstLeftOutRow;
    leftOutRows += later.leftOutRows;
    if (linesAbove == 0)
        firstLineAbove = later.firstLineAbove;
    // markup is set by noteLineAbove and noteMisfit, so it is taken from later only when this part
    // recorded neither.
    if (linesAbove == 0 && misfits == 0)
        markup = later.markup;
    linesAbove += later.linesAbove;
    if (title.empty())
        title = later.title;
    if (misfits == 0)
        firstMisfit = later.firstMisfit;
    misfits += later.misfits;
    if (next.line == 0)
        next = later.next;
    shorterRows += later.shorterRows;
    // The decimal mark evidence of the first part that decided it is kept.
    if (!marks.decided)
        marks = later.marks;
    if (dayMonth.empty())
        dayMonth = later.dayMonth;
    widerRows += later.widerRows;
    for (const auto& [column, n] : later.columns) {
        // operator[] adds a zeroed note for a column only the later part saw, so every first
        // example below then comes from later.
        ColumnNote& c = columns[column];
        if (c.text == 0)
            c.firstText = n.firstText;
        if (c.leading == 0) {
            c.firstLeading = n.firstLeading;
            c.firstLeadingValue = n.firstLeadingValue;
        }
        if (c.unreadOffset == 0) {
            c.firstUnreadOffset = n.firstUnreadOffset;
            c.offsetHint = n.offsetHint;
        }
        // Each sum follows its first-example test above for the same reason as in the file-wide
        // counts.
        c.unreadOffset += n.unreadOffset;
        if (c.rounded == 0) {
            c.firstRounded = n.firstRounded;
            c.roundedStep = n.roundedStep;
        }
        c.rounded += n.rounded;
        if (c.unclear == 0)
            c.firstUnclear = n.firstUnclear;
        if (c.continued == 0)
            c.firstContinued = n.firstContinued;
        c.continued += n.continued;
        if (c.unreadText == 0) {
            c.firstUnreadText = n.firstUnreadText;
            c.firstUnreadAt = n.firstUnreadAt;
            c.unreadRole = n.unreadRole;
        }
        c.unreadText += n.unreadText;
        if (c.leapSeconds == 0)
            c.firstLeapSecond = n.firstLeapSecond;
        c.leapSeconds += n.leapSeconds;
        if (c.pointOrThousands == 0)
            c.firstPointOrThousands = n.firstPointOrThousands;
        if (c.infinite == 0)
            c.firstInfinite = n.firstInfinite;
        c.infinite += n.infinite;
        c.pointOrThousands += n.pointOrThousands;
        if (c.commaThousands == 0)
            c.firstCommaThousands = n.firstCommaThousands;
        c.commaThousands += n.commaThousands;
        // These counters were tested above (text, leading, unclear) or have no example (missing,
        // unreached), so they are summed last.
        c.missing += n.missing;
        c.unreached += n.unreached;
        c.text += n.text;
        c.leading += n.leading;
        c.unclear += n.unclear;
    }
}

void ReadNotes::noteWiderRow(std::string_view row)
{
    // The post-increment is zero only on the first call, so only the first wider row is quoted and
    // later calls just count.
    if (widerRows++ == 0)
        firstWiderRow = cut(row);
}

void ReadNotes::noteShorterRow(std::string_view row)
{
    if (shorterRows++ == 0)
        firstShorterRow = cut(row);
}

void ReadNotes::noteLeftOutRows(std::string_view row)
{
    // The quote stops where trimmedEnd puts the row's end, so trailing characters it skips are not
    // shown.
    if (leftOutRows++ == 0)
        firstLeftOutRow = cut(row.substr(0, std::size_t(trimmedEnd(row.data(), row.data() + row.size()) - row.data())));
}

void ReadNotes::noteLineAbove(std::string_view line, Markup in)
{
    if (linesAbove++ == 0)
        firstLineAbove = cut(line.substr(0, std::size_t(trimmedEnd(line.data(), line.data() + line.size()) - line.data())));
    // Set on every call, so the markup of the latest line above stands, unlike noteMisfit, which
    // sets it only on the first misfit.
    markup = in;
}

void ReadNotes::noteTitle(std::string_view line)
{
    // No counter: each call replaces the title, so the last noted one stands.
    const char* b = line.data();
    const char* e = line.data() + line.size();
    trimBlanks(b, e);
    title = cut(std::string_view(b, std::size_t(e - b)));
}

void ReadNotes::noteMisfit(std::string_view row, Markup in)
{
    if (misfits++ == 0) {
        firstMisfit = cut(row.substr(0, std::size_t(trimmedEnd(row.data(), row.data() + row.size()) - row.data())));
        markup = in;
    }
}

void ReadNotes::noteNextTable(long long line, bool block, std::string_view text, long long header, long long skip)
{
    next.line = line;
    next.isBlock = block;
    const char* b = text.data();
    const char* e = text.data() + text.size();
    trimBlanks(b, e);
    next.text = cut(std::string_view(b, std::size_t(e - b)));
    next.header = header;
    next.skip = skip;
}

void ReadNotes::noteText(int column, std::string_view text)
{
    // operator[] creates the column's note on its first finding.
    ColumnNote& c = columns[column];
    if (c.text++ == 0)
        c.firstText = cut(text);
}

void ReadNotes::noteLeading(int column, std::string_view text, double value)
{
    ColumnNote& c = columns[column];
    // The value read from the first such field is kept for the note's "read as" part.
    if (c.leading++ == 0) {
        c.firstLeading = cut(text);
        c.firstLeadingValue = value;
    }
}

void ReadNotes::noteUnreadOffset(int column, std::string_view text, const char* role, std::string_view format)
{
    ColumnNote& c = columns[column];
    if (c.unreadOffset++ == 0) {
        c.firstUnreadOffset = cut(text);
        // The hint keeps the role and appends %z to the format that read the time. Example:
        // "%Y-%m-%d %H:%M:%S" becomes "%Y-%m-%d %H:%M:%S%z".
        c.offsetHint = DateHint{role, std::string(format) + "%z", {}};
    }
}

void ReadNotes::noteRoundedTime(int column, std::string_view text, double step)
{
    ColumnNote& c = columns[column];
    // The step is in seconds; stepText shows it in ns or µs.
    if (c.rounded++ == 0) {
        c.firstRounded = cut(text);
        c.roundedStep = step;
    }
}

void ReadNotes::noteUnclear(int column, std::string_view text)
{
    ColumnNote& c = columns[column];
    if (c.unclear++ == 0)
        c.firstUnclear = cut(text);
}

void ReadNotes::noteContinued(int column, std::string_view text)
{
    ColumnNote& c = columns[column];
    if (c.continued++ == 0)
        c.firstContinued = cut(text);
}

void ReadNotes::noteUnreadText(int column, std::string_view text, std::size_t at, const char* role)
{
    ColumnNote& c = columns[column];
    // at is the byte offset where reading stopped in the full text; unreadLine clamps it to the
    // cut quote's size.
    if (c.unreadText++ == 0) {
        c.firstUnreadText = cut(text);
        c.firstUnreadAt = at;
        c.unreadRole = role;
    }
}

void ReadNotes::noteLeapSecond(int column, std::string_view text)
{
    ColumnNote& c = columns[column];
    if (c.leapSeconds++ == 0)
        c.firstLeapSecond = cut(text);
}

void ReadNotes::noteInfinite(int column, std::string_view text)
{
    ColumnNote& c = columns[column];
    if (c.infinite++ == 0)
        c.firstInfinite = cut(text);
}

void ReadNotes::notePointOrThousands(int column, std::string_view text)
{
    ColumnNote& c = columns[column];
    if (c.pointOrThousands++ == 0)
        c.firstPointOrThousands = cut(text);
}

void ReadNotes::noteCommaThousands(int column, std::string_view text)
{
    ColumnNote& c = columns[column];
    if (c.commaThousands++ == 0)
        c.firstCommaThousands = cut(text);
}

void ReadNotes::noteCommaMarks(std::string_view text)
{
    // Comma marks are counted for the whole file, not per column; pointLine quotes this first one.
    if (commaMarks++ == 0)
        firstCommaMarks = cut(text);
}

void ReadNotes::noteField(int column, FieldKind kind, std::string_view text, double value)
{
    // Number records nothing, and CommaMarks ignores the column.
    switch (kind) {
    case FieldKind::Missing: noteMissing(column); break;
    case FieldKind::Text: noteText(column, text); break;
    case FieldKind::Leading: noteLeading(column, text, value); break;
    case FieldKind::Unclear: noteUnclear(column, text); break;
    case FieldKind::Continued: noteContinued(column, text); break;
    case FieldKind::PointOrThousands: notePointOrThousands(column, text); break;
    case FieldKind::CommaMarks: noteCommaMarks(text); break;
    case FieldKind::CommaThousands: noteCommaThousands(column, text); break;
    case FieldKind::Number: break;
    }
}

namespace {

// The shape of a date or time text among the common ones, the text padded
// (normalizeDateText) and a fraction of a second after the seconds set
// apart; null when it has none of them.
const Shape* shapeMatch(std::string_view text, std::string& padded, bool& fraction)
{
    // The padded text is returned through padded, so callers read its numbers at fixed places.
    padded.assign(text);
    normalizeDateText(padded);
    std::string shape = shapeOf(padded);
    fraction = false;
    // A fraction after seconds is cut from the shape only: the last dot must follow ":99" and be
    // followed only by one or more digits. Example: "12:30:45.250" has shape "99:99:99.999",
    // matched as "99:99:99" with fraction set; "01.02.2026" keeps its shape, as ".99" stands
    // before its last dot.
    const std::size_t dot = shape.rfind('.');
    if (dot != std::string::npos && dot >= 3 && shape.compare(dot - 3, 3, ":99") == 0 && dot + 1 < shape.size()
        && shape.find_first_not_of('9', dot + 1) == std::string::npos) {
        shape.resize(dot);
        fraction = true;
    }
    // No two shapes in kShapes are equal, so at most one matches.
    for (const Shape& s : kShapes)
        if (shape == s.shape)
            return &s;
    return nullptr;
}

// What a date of two numbers before the year shows of their order (its
// text padded: both numbers have two digits).
DayMonthOrder orderShown(const std::string& padded)
{
    // Every shape with two orders begins with two two-digit numbers and one separator, so the
    // second starts at offset 3; atoi stops at the separator. A number over 12 cannot be a month:
    // "25/03/2026" shows the day first, "03/25/2026" the month first, "03/04/2026" neither.
    const int first = std::atoi(padded.c_str());
    const int second = std::atoi(padded.c_str() + 3);
    return {first > 12, second > 12};
}

} // namespace

// Per column, the evidence of all first rows is ORed, so a column whose rows disagree ends with
// both orders shown, which dateHintFor treats like no evidence. Only columns holding a shape with
// two orders get an entry.
std::map<int, DayMonthOrder> dayMonthOrders(std::span<const std::string_view> firstRows, FieldStyle style)
{
    std::map<int, DayMonthOrder> orders;
    std::string padded;
    for (const std::string_view row : firstRows) {
        const char* p = row.data();
        const char* const end = p + row.size();
        FieldText f;
        // The column index counts fields as nextField splits them by style, starting at 0 for each
        // row.
        for (int column = 0; nextField(p, end, style, f); ++column) {
            bool fraction = false;
            const Shape* shape = shapeMatch(std::string_view(f.begin, std::size_t(f.end - f.begin)), padded, fraction);
            if (!shape || !shape->dayFirst)
                continue;
            const DayMonthOrder shown = orderShown(padded);
            DayMonthOrder& order = orders[column];
            order.dayFirst = order.dayFirst || shown.dayFirst;
            order.monthFirst = order.monthFirst || shown.monthFirst;
        }
    }
    return orders;
}

// s->format is the month-first format where the order is open; the day-first one replaces it when
// the evidence says so, and both are kept when the evidence is absent or contradictory.
std::optional<DateHint> dateHintFor(std::string_view text, DayMonthOrder rows)
{
    std::string t;
    bool fraction = false;
    const Shape* s = shapeMatch(text, t, fraction);
    if (!s)
        return std::nullopt;
    DateHint hint{s->role, s->format, {}};
    // Example: "31/12/2026" shows 31 first, so the format becomes "%d/%m/%Y" alone; "04/05/2026"
    // shows nothing, so without column evidence "%d/%m/%Y" is offered with "%m/%d/%Y" as the
    // other.
    if (s->dayFirst) {
        // The text's own numbers tell first, then the column's first rows.
        DayMonthOrder order = orderShown(t);
        if (!order.dayFirst && !order.monthFirst)
            order = rows;
        if (order.dayFirst == order.monthFirst) {
            hint.format = s->dayFirst;
            hint.otherFormat = s->format;
        } else if (order.dayFirst) {
            hint.format = s->dayFirst;
        }
    }
    // The fraction cut from the shape is read by %F on each format offered.
    if (fraction) {
        hint.format += "%F";
        if (!hint.otherFormat.empty())
            hint.otherFormat += "%F";
    }
    // A date that no calendar holds is no date; a format that cannot read
    // the text is not named.
    CalendarTime when;
    // Each format is tried on the padded text; the one that fails is dropped, and the day-first
    // format yields its place when only the other reads.
    const bool reads = DateTimeReader(hint.format).read(t, when);
    const bool otherReads = !hint.otherFormat.empty() && DateTimeReader(hint.otherFormat).read(t, when);
    if (!reads && !otherReads)
        return std::nullopt;
    if (!reads)
        hint.format = hint.otherFormat;
    if (!reads || !otherReads)
        hint.otherFormat.clear();
    return hint;
}

namespace {
// A text of the file as a note quotes it: in the file's character set, the
// character that a cut split left out.
QString quoted(const TextCodec& codec, std::string_view text)
{
    // Any text ending in "..." is taken as a quote that cut shortened; the dots are kept after the
    // decoded part.
    if (text.ends_with("..."))
        return codec.decodeCut(text.substr(0, text.size() - 3)) + QStringLiteral("...");
    return codec.decode(text);
}
// One line of the note: "2 fields hold <what> (first "<text>"); they were <done>".
QString fieldsLine(long long n, const char* one, const char* many, const QString& what, const std::string& first,
                   const char* done, const TextCodec& codec)
{
    // byCount picks the singular words for a count of 1. Example: n = 2 with text "abc" gives "...
    // (first "abc"); they were left out as missing."
    return QStringLiteral("%1 %2 (first \"%3\"); %4 %5")
        .arg(kro::counted(n, one, many), what, quoted(codec, first), byCount(n, "it was", "they were"),
             QLatin1String(done));
}
// A column whose points before three digits were read as decimal marks in
// a file that other rows show to write decimal commas.
QString pointLine(const ColumnNote& n, const std::string& firstComma, const TextCodec& codec)
{
    // Two readings of the first such number: readLeadingDouble as done with the point as decimal
    // mark, and readGroupedNumber with points between thousands and a decimal comma, as the file's
    // comma marks suggest. Numbers are printed in the C locale with 15 significant digits.
    const std::string& first = n.firstPointOrThousands;
    double decimal = 0;
    const char* const b = first.data();
    readLeadingDouble(b, b + first.size(), decimal);
    double grouped = 0;
    readGroupedNumber(b, b + first.size(), ".", ",", grouped);
    return fieldsLine(n.pointOrThousands, "field holds", "fields hold",
                      QStringLiteral("a number with a point before three digits"), first,
                      "read with the point as the decimal mark, as the first rows show no decimal comma.", codec)
        + QStringLiteral(" Other rows write numbers with a decimal comma or with points between thousands (first "
                         "\"%1\"), by which \"%2\" is %3, not %4.")
              .arg(quoted(codec, firstComma), quoted(codec, first), QLocale::c().toString(grouped, 'g', 15),
                   QLocale::c().toString(decimal, 'g', 15));
}
// A column whose quoted numbers such as "22,625" were read with the comma
// between thousands, nothing having told its decimal mark.
QString commaThousandsLine(const ColumnNote& n, const TextCodec& codec)
{
    // The reverse of pointLine: the value as read, with commas grouping thousands, against a copy
    // whose commas are points read as a decimal. Example: "22,625" was read as 22625, not 22.625.
    const std::string& first = n.firstCommaThousands;
    double grouped = 0;
    const char* const b = first.data();
    readGroupedNumber(b, b + first.size(), ",", ".", grouped);
    std::string pointed = first;
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    double decimal = 0;
    readLeadingDouble(pointed.data(), pointed.data() + pointed.size(), decimal);
    return fieldsLine(n.commaThousands, "field holds", "fields hold",
                      QStringLiteral("a quoted number whose comma may group thousands or be the decimal mark"), first,
                      "read with the comma as a thousands separator, as no number of the column in the first rows "
                      "shows its decimal mark.",
                      codec)
        + QStringLiteral(" \"%1\" was read as %2, not %3.")
              .arg(quoted(codec, first), QLocale::c().toString(grouped, 'g', 15),
                   QLocale::c().toString(decimal, 'g', 15));
}
// A number after a currency sign ("$3.50") is text: say how to read it.
QString currencyText(std::string_view text)
{
    // currencySignLength of 0 means the text starts with no currency sign; blanks and minus signs
    // after the sign are skipped, and a digit must follow. Example: "$ -3.50" gets the advice,
    // "$abc" does not.
    const std::size_t sign = currencySignLength(text);
    const std::size_t digit = text.find_first_not_of(" -", sign);
    if (sign == 0 || digit == std::string_view::npos || text[digit] < '0' || text[digit] > '9')
        return {};
    return QStringLiteral(" A number after a currency sign is not read: export the column as plain numbers (a number "
                          "format without the currency sign) to read it.");
}

// A step of x in seconds as users read it: "0.63 µs", "15 ns".
QString stepText(double seconds)
{
    // Below 0.1 µs the step is shown in nanoseconds, with two significant digits. Example: 6.3e-7
    // s gives "0.63 µs", 1.5e-8 s gives "15 ns".
    if (seconds < 1e-7)
        return QStringLiteral("%1 ns").arg(QLocale::c().toString(seconds * 1e9, 'g', 2));
    return QStringLiteral("%1 µs").arg(QLocale::c().toString(seconds * 1e6, 'g', 2));
}

// Why a number's marks were unclear, by what the file's first rows showed
// of its decimal mark; empty where the number has no mark a decimal mark
// could read (a date of points) or the marks were not decided.
QString marksText(const MarkEvidence& marks, const std::string& unclear, const TextCodec& codec)
{
    // The cases go from decided to open: a decided decimal comma, a decided decimal point, first
    // rows showing both, then no evidence.
    const MarkReading reading = markReading(unclear);
    if (!marks.decided || reading == MarkReading::None)
        return {};
    if (marks.decimal == ',')
        return QStringLiteral(" The file writes decimal commas (first \"%1\"), so a point may only group thousands "
                              "(1.234,5).")
            .arg(quoted(codec, marks.comma));
    if (marks.decimal == '.')
        return QStringLiteral(" The file writes decimal points (first \"%1\"), so a comma may only group thousands "
                              "(1,234.5).")
            .arg(quoted(codec, marks.point));
    if (!marks.point.empty() && !marks.comma.empty())
        return QStringLiteral(" The file's first rows write numbers both with a decimal point (first \"%1\") and with "
                              "a decimal comma (first \"%2\"), so its decimal mark is unclear.")
            .arg(quoted(codec, marks.point), quoted(codec, marks.comma));
    QString text = QStringLiteral(" No number of the file's first rows shows whether its decimal mark is a point or a "
                                  "comma");
    // Both values are given only when the number could be read either way and reads with commas
    // grouping thousands. Example: "1,234" may be 1234 or 1.234.
    double grouped = 0, decimal = 0;
    const char* const b = unclear.data();
    if (reading == MarkReading::Either && readGroupedNumber(b, b + unclear.size(), ",", ".", grouped)) {
        std::string pointed = unclear;
        std::replace(pointed.begin(), pointed.end(), ',', '.');
        readLeadingDouble(pointed.data(), pointed.data() + pointed.size(), decimal);
        text += QStringLiteral(": \"%1\" may be %2 or %3")
                    .arg(quoted(codec, unclear), QLocale::c().toString(grouped, 'g', 15),
                         QLocale::c().toString(decimal, 'g', 15));
    }
    return text + QLatin1Char('.');
}
// A number cut by the wrap mark of a wrapped cell ("113.6.", ".   25"), as
// a note quotes it (a long text ends in "...").
bool wrapMarked(const std::string& quotedText)
{
    // A lone trailing dot or a leading dot is a wrap mark; a trailing "..." is the mark of a cut
    // quote, not of a wrapped cell.
    return quotedText.starts_with('.') || (quotedText.ends_with('.') && !quotedText.ends_with("..."));
}

// A date or time text that goes on past its format: "read 2026 of
// 2026-02-27: -02-27 was left unread", and the format that reads the whole
// text where its shape is a common one.
QString unreadLine(const ColumnNote& n, int column, NoteFor target, const TextCodec& codec)
{
    // at is clamped, as it counts bytes of the full text while the stored quote may have been cut
    // shorter.
    const std::string& text = n.firstUnreadText;
    const std::size_t at = std::min(n.firstUnreadAt, text.size());
    const std::string_view read = std::string_view(text).substr(0, at);
    // The unread rest starts at its first non-blank byte; when only blanks follow, it is empty and
    // starts at at.
    const std::string_view rest = std::string_view(text).substr(text.find_first_not_of(" \t", at) == std::string::npos
                                                                    ? at
                                                                    : text.find_first_not_of(" \t", at));
    // When read is all blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // trimmed part is empty. Example: "2026-02-27" with at 4 reads "2026" and leaves "-02-27".
    const std::string_view readTrimmed = read.substr(0, read.find_last_not_of(" \t") + 1);
    const QString line =
        QStringLiteral("%1 more than the format reads (first: read %2 of %3: %4 was left unread; the format reads less "
                       "than the text holds); %5 kept as read.")
            .arg(kro::counted(n.unreadText, "text holds", "texts hold"), quoted(codec, readTrimmed),
                 quoted(codec, text), quoted(codec, rest),
                 byCount(n.unreadText, "its value was", "their values were"));
    // A cut quote no longer holds the whole value, so no format is offered for it; a hint needs
    // the role the column was read with.
    if (n.unreadRole.empty() || text.ends_with("..."))
        return line;
    // Only the text's own numbers settle its day and month order here; the column evidence is not
    // passed.
    const std::optional<DateHint> hint = dateHintFor(text);
    if (!hint)
        return line;
    if (target == NoteFor::Command)
        return line + QStringLiteral(" To read the whole text: %1").arg(hintFormats(*hint, column, target));
    return line + QStringLiteral(" To read the whole text, give the column the role %1 with the format %2.")
                      .arg(roleName(hint->role), hintFormats(*hint, column, target));
}

// Where the next table or block of columns begins, and the options (or
// the settings of the import setup) that read it.
QString nextTableText(const ReadNotes& notes, NoteFor target, const TextCodec& codec)
{
    // Example: header 12 and skip 0 gives "give -header 12"; header 0 and skip 5 gives "give -skip
    // 5 without -header"; the import setup always gets both numbers.
    QString how;
    if (target == NoteFor::Command) {
        how = notes.next.header > 0 ? QStringLiteral("give -header %1").arg(notes.next.header)
                                   : QStringLiteral("give -skip %1 without -header").arg(notes.next.skip);
        if (notes.next.header > 0 && notes.next.skip > 0)
            how += QStringLiteral(" -skip %1").arg(notes.next.skip);
    } else {
        how = QStringLiteral("set Header to %1 and Skip to %2").arg(notes.next.header).arg(notes.next.skip);
    }
    // inRows picks whether the position counts rows of the text or lines of the file.
    const QString at = notes.next.inRows ? QStringLiteral("Row %1 of the text").arg(notes.next.line)
                                        : QStringLiteral("Line %1").arg(notes.next.line);
    if (notes.next.isBlock)
        return QStringLiteral("%1 begins another block of columns (\"%2\"), as pandas and R print a wide table (or a "
                              "second print): only the rows above it were read, and the rows of that block were not "
                              "added to them. To read that block, %3.")
            .arg(at, quoted(codec, notes.next.text), how);
    return QStringLiteral("%1 begins a second table (\"%2\"): only the rows of the table above it were read. To read "
                          "the second one, %3.")
        .arg(at, quoted(codec, notes.next.text), how);
}

// The rows of a table that reads no row by position which do not fit its
// columns, as its kind of table has them.
QString misfitText(const ReadNotes& notes, const TextCodec& codec)
{
    // The wording follows the kind of table; Markup::None falls through to the note on rows that
    // do not line up with the columns.
    const QString first = quoted(codec, notes.firstMisfit);
    switch (notes.markup) {
    case Markup::Latex:
        return QStringLiteral("%1 among the rows of the LaTeX table (first \"%2\") %3 no row of its cells (cells "
                              "between '&', the row ended by \\\\); %4 left out.")
            .arg(kro::counted(notes.misfits, "line", "lines"), first, byCount(notes.misfits, "is", "are"),
                 byCount(notes.misfits, "it was", "they were"));
    case Markup::ArrayPrint:
        return QStringLiteral("%1 of numpy's print of an array (first \"%2\") %3 no whole row (a row wrapped over "
                              "several lines, or shortened with \"...\"); %4 left out. Print the array with "
                              "numpy.savetxt(), or with np.set_printoptions(linewidth=, threshold=) wide enough for "
                              "its rows, and load that.")
            .arg(kro::counted(notes.misfits, "line", "lines"), first, byCount(notes.misfits, "holds", "hold"),
                 byCount(notes.misfits, "it was", "they were"));
    case Markup::None: break;
    }
    return QStringLiteral("%1 (first \"%2\") %3 not line up with the columns of the rows above, whether counted by "
                          "screen cells or by characters; %4 left out, as %5 values cannot be placed in columns. "
                          "Write the table with a separator between its fields (sqlite3 -csv, pandas' to_csv()) "
                          "and load that.")
        .arg(kro::counted(notes.misfits, "row", "rows"), first, byCount(notes.misfits, "does", "do"),
             byCount(notes.misfits, "it was", "they were"), byCount(notes.misfits, "its", "their"));
}

} // namespace

// Findings go in a fixed order: the header, then at most one note on how rows were split (borders,
// else blank gaps, else wider rows), shorter rows, each column by index, asked columns beyond
// every line, and the lines that were passed over.
QString describeNotes(const ReadNotes& notes, const QString& source, NoteFor target, const TextCodec& codec)
{
    if (notes.empty())
        return {};
    // Each finding starts a new line with this indent; withTextSet uses the same one.
    const QString indent = QStringLiteral("\n               ");
    QString text = QStringLiteral("Note: %1: some fields were left out or read doubtfully.").arg(source);
    if (notes.drawnHeader)
        text += indent +
                QStringLiteral("The header row is a line of the table's drawing (a rule or a frame), and no line "
                               "beside it holds the names: the columns were given none. Give the line that holds "
                               "the names with -header.");
    if (!notes.borders.empty())
        text += indent +
                QStringLiteral("The rows are drawn with '%1' borders, and no rule line under the names marks their "
                               "columns: each bar was read as a field of its own, so a value may stand at another "
                               "column number than you count. Give the line that holds the names (above the rule "
                               "line) with -header, or write the table without borders (psql --csv, sqlite3 -csv).")
                    .arg(textFromBytes(notes.borders));
    else if (!notes.unsettled.empty())
        text += indent +
                QStringLiteral("The names and rows line up in columns whose cells hold blanks (a table printed for "
                               "reading, as R's print() and pandas' to_string() write it), but the blank gaps do not "
                               "show which column \"%1\" belongs to: the rows were split at blanks, so a value may "
                               "stand at another column number than you count. Write the table with a separator "
                               "between its fields (R's write.csv(), pandas' to_csv()) and load that.")
                    .arg(quoted(codec, notes.unsettled));
    else if (notes.widerRows > 0)
        text += indent +
                fieldsLine(notes.widerRows, "row holds", "rows hold",
                           (notes.rowFieldsNamed ? QStringLiteral("more than the %1 fields the header names")
                                                 : QStringLiteral("more than the %1 fields most rows hold"))
                               .arg(notes.rowFields),
                           notes.firstWiderRow, "read by position: a value may stand in the wrong column.", codec);
    // Shorter rows are not reported with borders or blank gaps, whose own note already says that
    // values may stand in other columns.
    if (notes.shorterRows > 0 && notes.borders.empty() && notes.unsettled.empty())
        text += indent +
                QStringLiteral("%1 fewer than the %2 fields %3 (first \"%4\"); %5 values may stand in other columns, "
                               "as a blank field is no field between blanks. Write NA where a value is missing, or "
                               "separate the fields with tabs or commas.")
                    .arg(kro::counted(notes.shorterRows, "row holds", "rows hold"))
                    .arg(notes.usualFields)
                    .arg(QLatin1String(notes.rowFieldsNamed && notes.usualFields == notes.rowFields
                                           ? "the header names"
                                           : "most rows hold"))
                    .arg(quoted(codec, notes.firstShorterRow), byCount(notes.shorterRows, "its", "their"));
    // Computed once and used both for the count of missing values and for the lines after the
    // columns.
    const std::vector<AskedColumn> beyond = notes.beyondEveryLine();
    for (const auto& [column, n] : notes.columns) {
        const QString col = QStringLiteral("Column %1: ").arg(column + 1);
        // Rows too short for a column that some row reaches miss its value.
        const bool reached = std::none_of(beyond.begin(), beyond.end(), [c = column](const AskedColumn& a) {
            return a.column == c;
        });
        const long long missing = n.missing + (reached ? n.unreached : 0);
        if (missing > 0)
            text += indent + col +
                    QStringLiteral("%1 (empty, NA, NaN, n/a, null, ., - or a spreadsheet error such as #N/A) %2 left out.")
                        .arg(kro::counted(missing, "missing value", "missing values"),
                             byCount(missing, "was", "were"));
        if (n.infinite > 0)
            text += indent + col +
                    QStringLiteral("%1 (first \"%2\") %3 left out with %4.")
                        .arg(kro::counted(n.infinite, "infinite value", "infinite values"),
                             quoted(codec, n.firstInfinite),
                             byCount(n.infinite, "was", "were"),
                             byCount(n.infinite, "its row", "their rows"));
        // The currency advice and the date hint are appended to the same line when the first text
        // fits them.
        if (n.text > 0)
            text += indent + col +
                    fieldsLine(n.text, "field holds", "fields hold", "text and no number", n.firstText,
                               "left out as missing.", codec) +
                    currencyText(n.firstText) + hintText(n.firstText, column, target, notes.dayMonth);
        if (n.leading > 0)
            text += indent + col +
                    QStringLiteral("%1 text after a number (first \"%2\", read as %3); only the number was read.")
                        .arg(kro::counted(n.leading, "field holds", "fields hold"), quoted(codec, n.firstLeading),
                             QLocale::c().toString(n.firstLeadingValue, 'g', 15)) +
                    hintText(n.firstLeading, column, target, notes.dayMonth);
        if (n.unreadOffset > 0)
            text += indent + col +
                    fieldsLine(n.unreadOffset, "time ends", "times end",
                               "in a time-zone offset that the format does not read", n.firstUnreadOffset,
                               "read as UTC, the offset left out.", codec) +
                    offsetHintText(n.offsetHint, column, target);
        // The counter is checked here because unreadLine builds its own text.
        if (n.unreadText > 0)
            text += indent + col + unreadLine(n, column, target, codec);
        if (n.leapSeconds > 0)
            text += indent + col +
                    fieldsLine(n.leapSeconds, "time holds", "times hold",
                               QStringLiteral("a second of 60 or more, as a leap second is written"), n.firstLeapSecond,
                               "read into the next minute (23:59:60 as 00:00:00 of the next day), as x counts no "
                               "leap seconds.",
                               codec);
        // stepText shows the step in nanoseconds or microseconds so that the spacing of the
        // rounded times is visible.
        if (n.rounded > 0)
            text += indent + col +
                    QStringLiteral("%1 digits below what x holds (first \"%2\", where x steps by %3); %4 rounded to "
                                   "the nearest x, so times closer than that may share one.")
                        .arg(kro::counted(n.rounded, "time holds", "times hold"), quoted(codec, n.firstRounded),
                             stepText(n.roundedStep), byCount(n.rounded, "it was", "they were"));
        // The marks explanation uses the file-wide evidence, and the date hint covers numbers that
        // are really dates with points.
        if (n.unclear > 0)
            text += indent + col +
                    fieldsLine(n.unclear, "field holds", "fields hold",
                               "a number whose thousands separators or decimal mark are unclear", n.firstUnclear,
                               "left out as missing.", codec) +
                    marksText(notes.marks, n.firstUnclear, codec) +
                    hintText(n.firstUnclear, column, target, notes.dayMonth);
        if (n.continued > 0)
            text += indent + col +
                    QStringLiteral("%1 a number whose text goes on past it (first \"%2\"): an exponent after a "
                                   "blank, the mark of a wrapped cell or digits after a blank; %3 left out as missing, "
                                   "not read in part.")
                        .arg(kro::counted(n.continued, "field holds", "fields hold"), quoted(codec, n.firstContinued),
                             byCount(n.continued, "it was", "they were")) +
                    (wrapMarked(n.firstContinued)
                         ? QStringLiteral(" A table printed with its cells wrapped (psql's \\pset format wrapped) "
                                          "reads whole when printed unwrapped or as csv.")
                         : QString());
        // The same condition as mixedMarks, so empty() and the note agree on when this line
        // appears.
        if (n.pointOrThousands > 0 && notes.commaMarks > 0)
            text += indent + col + pointLine(n, notes.firstCommaMarks, codec);
        if (n.commaThousands > 0)
            text += indent + col + commaThousandsLine(n, codec);
    }
    // The count of fields and the separator come from the widest line, as merge keeps them
    // together.
    for (const AskedColumn& a : beyond)
        text += indent +
                QStringLiteral("Column %1 (%2 %1) lies beyond every line: the lines hold at most %3%4; nothing "
                               "was read from it.")
                    .arg(a.column + 1)
                    .arg(QLatin1String(a.option))
                    .arg(kro::counted(notes.widest, "field", "fields"), separatedBy(notes.style));
    // These dots stand for rows that are not in the file, so they are passed over rather than
    // counted as missing.
    if (notes.leftOutRows > 0)
        text += indent +
                QStringLiteral("%1 of dots (first \"%2\") %3 for rows that the print left out (as pandas shortens a "
                               "long table); %4 passed over: those rows are not in the file.")
                    .arg(kro::counted(notes.leftOutRows, "row", "rows"), quoted(codec, notes.firstLeftOutRow),
                         byCount(notes.leftOutRows, "stands", "stand"),
                         byCount(notes.leftOutRows, "it was", "they were"));
    // Any markup other than LaTeX or numpy's array print is named as rows framed by bars.
    if (notes.linesAbove > 0)
        text += indent +
                QStringLiteral("%1 above the %2 (first \"%3\") %4 passed over: the table begins below %5.")
                    .arg(kro::counted(notes.linesAbove, "line", "lines"),
                         QLatin1String(notes.markup == Markup::Latex        ? "rows of the LaTeX table"
                                       : notes.markup == Markup::ArrayPrint ? "rows of numpy's print of an array"
                                                                            : "rows framed by bars"),
                         quoted(codec, notes.firstLineAbove),
                         byCount(notes.linesAbove, "was", "were"),
                         byCount(notes.linesAbove, "it", "them"));
    if (!notes.title.empty())
        text += indent +
                QStringLiteral("\"%1\" stands above the table's names and the rule under them, as its title: it was "
                               "passed over.")
                    .arg(quoted(codec, notes.title));
    // misfitText picks its wording from notes.markup, set by the first misfit or the latest line
    // above.
    if (notes.misfits > 0)
        text += indent + misfitText(notes, codec);
    // A next table is noted only with a line number above 0, the same test as in empty().
    if (notes.next.line > 0)
        text += indent + nextTableText(notes, target, codec);
    if (notes.comments > 0)
        text += indent +
                QStringLiteral("%1 (starting with #) %2 passed over.")
                    .arg(kro::counted(notes.comments, "comment line", "comment lines"),
                         byCount(notes.comments, "was", "were"));
    return text;
}

// An empty codec name leaves the note unchanged; otherwise the decoding is named, and a guess also
// shows the first words decoded with it, for the user to judge.
QString withTextSet(const QString& note, const TextCodec& codec, const QString& source)
{
    if (codec.name().isEmpty())
        return note;
    // A guess shows what it made of the first words, to be judged.
    QString made;
    // The words are joined as "a", "b", "c", with no separator before the first.
    for (const QString& word : codec.example())
        made += (made.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1Char('"') + word + QLatin1Char('"');
    const QString read = codec.isGuess()
                             ? QStringLiteral("they were read as %1, which is a guess%2: if they look wrong, save the "
                                              "file as UTF-8.")
                                   .arg(codec.name(), made.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(made))
                             : QStringLiteral("they were read as %1.").arg(codec.name());
    // When the note is empty, a note of its own is started for the source; otherwise the decoding
    // is added as one more indented line.
    if (note.isEmpty())
        return QStringLiteral("Note: %1: its names and texts are not UTF-8; ").arg(source) + read;
    return note + QStringLiteral("\n               Names and texts are not UTF-8: ") + read;
}

} // namespace kro::import
