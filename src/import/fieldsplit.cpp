#include "import/fieldsplit.h"

#include "import/numparse.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kro::import {
namespace {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A digit, of ASCII or of another script, begins at i / ends before i.
bool digitAt(std::string_view row, std::size_t i)
{
    int d = 0;
    return i < row.size() && (isDigit(row[i]) || scriptDigitLength(row.data() + i, row.data() + row.size(), d) > 0);
}
bool digitBefore(std::string_view row, std::size_t i)
{
    if (i == 0)
        return false;
    if (isDigit(row[i - 1]))
        return true;
    std::size_t j = i - 1;
    while (j > 0 && i - j < 4 && (static_cast<unsigned char>(row[j]) & 0xC0) == 0x80)
        --j;
    int d = 0;
    return scriptDigitLength(row.data() + j, row.data() + i, d) == i - j;
}

// What a row shows of its separators, quoted text left out.
struct RowShape {
    int commas = 0;
    int decimalCommas = 0; // commas between two digits
    int semicolons = 0;
    int tabs = 0;
    int bars = 0;
    bool tabRuns = false;     // a tab next to another tab (blanks beside a tab pad its fields)
    bool separated = false;   // more than one field in any style
};

RowShape shapeOf(std::string_view row)
{
    RowShape s;
    const std::size_t n = row.size();
    bool inQuote = false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = row[i];
        if (inQuote) {
            if (c == '\\' && i + 1 < n && row[i + 1] == '"')
                ++i;
            else if (c == '"' && i + 1 < n && row[i + 1] == '"')
                ++i;
            else if (c == '"')
                inQuote = false;
            continue;
        }
        // A quote opens a quoted field only where a field starts.
        if (c == '"' && (i == 0 || isBlankSeparator(row[i - 1]) || row[i - 1] == '|')) {
            inQuote = true;
            continue;
        }
        switch (c) {
        case ',':
            ++s.commas;
            if (digitBefore(row, i) && digitAt(row, i + 1))
                ++s.decimalCommas;
            s.separated = true;
            break;
        case ';':
            ++s.semicolons;
            s.separated = true;
            break;
        case '|':
            ++s.bars;
            s.separated = true;
            break;
        case '\t':
        case ' ': {
            if (c == '\t') {
                ++s.tabs;
                if ((i > 0 && row[i - 1] == '\t') || (i + 1 < n && row[i + 1] == '\t'))
                    s.tabRuns = true;
            }
            // Blanks between two pieces of text set fields apart in the
            // Blank style.
            if (i > 0 && !isBlankSeparator(row[i - 1]) && !isLineEnd(row[i - 1])) {
                std::size_t j = i;
                while (j < n && (row[j] == ' ' || row[j] == '\t'))
                    ++j;
                if (j < n && !isLineEnd(row[j]) && !isBlankSeparator(row[j]))
                    s.separated = true;
            }
            break;
        }
        default: break;
        }
    }
    return s;
}

// A whole number with nothing after it.
bool isWholeNumber(std::string_view t)
{
    if (t.empty())
        return false;
    double v = 0;
    const char* e = t.data() + t.size();
    return readLeadingDouble(t.data(), e, v) == e;
}

// Two or more numbers set apart by blanks ("1 234", "2 5"): the row is
// blank-separated, whatever other separators it holds. Where blanks may
// group thousands (between tabs and semicolons), a number grouped by them
// ("58 212 109") is one.
bool holdsNumbersApart(std::string_view text, bool blankGroups)
{
    double v = 0;
    if (blankGroups && readGroupedNumber(text.data(), text.data() + text.size(), " ", ".,", v))
        return false;
    int numbers = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i == start)
            break;
        if (!isWholeNumber(text.substr(start, i - start)))
            return false;
        ++numbers;
    }
    return numbers >= 2;
}

FieldStyle styleOf(const RowShape& s, std::string_view row)
{
    FieldStyle style;
    // Commas between digits are decimal marks or group thousands of a tab
    // or semicolon file's numbers.
    if (s.tabs > 0 && s.commas == s.decimalCommas && s.semicolons == 0 && !s.tabRuns)
        style = FieldStyle::Tab;
    // Bars between fields, where no more commas or semicolons separate
    // ("1|a, b|2.5"; a bar inside the text of a comma row leaves it one).
    else if (s.bars > 0 && s.tabs == 0 && s.bars >= s.commas - s.decimalCommas && s.bars >= s.semicolons)
        style = FieldStyle::Bar;
    else if (s.commas > 0 && s.tabs == 0 && s.semicolons == 0)
        style = FieldStyle::Comma;
    else if (s.semicolons > 0 && s.tabs == 0 && s.commas == s.decimalCommas)
        style = FieldStyle::Semicolon;
    else
        return FieldStyle::Blank;
    const char* p = row.data();
    const char* const end = p + row.size();
    FieldText f;
    while (nextField(p, end, style, f))
        if (!f.quoted && holdsNumbersApart(std::string_view(f.begin, std::size_t(f.end - f.begin)), blanksGroup(style)))
            return FieldStyle::Blank;
    return style;
}

int delimiterCount(const RowShape& s, FieldStyle style)
{
    switch (style) {
    case FieldStyle::Comma: return s.commas;
    case FieldStyle::Semicolon: return s.semicolons;
    case FieldStyle::Tab: return s.tabs;
    case FieldStyle::Bar: return s.bars;
    case FieldStyle::Blank:
    case FieldStyle::BlanksOnly: break;
    }
    return 0;
}

// Whether a row's fields are set apart by `style`'s delimiter and by no
// other (empty tab fields included: the header showed single tabs).
bool onlySeparatedBy(std::string_view row, FieldStyle style)
{
    const RowShape s = shapeOf(row);
    bool only = false;
    if (style == FieldStyle::Tab)
        only = s.tabs > 0 && s.commas == s.decimalCommas && s.semicolons == 0;
    else if (style == FieldStyle::Semicolon)
        only = s.semicolons > 0 && s.tabs == 0 && s.commas == s.decimalCommas;
    if (!only)
        return false;
    const char* p = row.data();
    const char* const end = p + row.size();
    FieldText f;
    while (nextField(p, end, style, f))
        if (!f.quoted && holdsNumbersApart(std::string_view(f.begin, std::size_t(f.end - f.begin)), blanksGroup(style)))
            return false;
    return true;
}

// The most rows that share one number of fields, two or more, in a style.
std::size_t rowsAgreeing(std::span<const std::string_view> rows, FieldStyle style)
{
    std::vector<std::size_t> counts;
    counts.reserve(rows.size());
    for (const std::string_view row : rows)
        counts.push_back(countFields(row, style));
    std::size_t most = 0;
    for (const std::size_t n : counts)
        if (n >= 2)
            most = std::max(most, std::size_t(std::count(counts.begin(), counts.end(), n)));
    return most;
}

} // namespace

bool rowHoldsNumber(std::string_view row)
{
    const char* p = row.data();
    const char* const end = p + row.size();
    FieldText f;
    while (nextField(p, end, FieldStyle::Blank, f)) {
        const char* b = f.begin;
        if (b < f.end && (*b == '+' || *b == '-'))
            ++b;
        if (b < f.end && *b == '.')
            ++b;
        // (The byte after a field's text is ASCII: no digit runs past it.)
        if (b < f.end && digitAt(row, std::size_t(b - row.data())))
            return true;
    }
    return false;
}

namespace {

// The style of the data rows: the first row's own, unless another style
// that a row shows on its own lets more rows agree on their fields. Rows
// without a number leave it to the rows with one.
FieldStyle dataStyle(std::span<const std::string_view> all)
{
    std::vector<std::string_view> numbered;
    for (const std::string_view row : all)
        if (rowHoldsNumber(row))
            numbered.push_back(row);
    const std::span<const std::string_view> rows =
        numbered.empty() || numbered.size() == all.size() ? all : std::span<const std::string_view>(numbered);
    FieldStyle best = rowStyle(rows[0]);
    if (rows.size() < 2)
        return best;
    std::size_t agreeing = rowsAgreeing(rows, best);
    unsigned tried = 1u << unsigned(best);
    for (const std::string_view row : rows.subspan(1)) {
        const FieldStyle style = rowStyle(row);
        if (tried & (1u << unsigned(style)))
            continue;
        tried |= 1u << unsigned(style);
        const std::size_t n = rowsAgreeing(rows, style);
        if (n > agreeing) {
            best = style;
            agreeing = n;
        }
    }
    return best;
}

} // namespace

FieldStyle rowStyle(std::string_view row) { return styleOf(shapeOf(row), row); }

FieldStyle decideFieldStyle(std::optional<std::string_view> header, std::span<const std::string_view> firstRows)
{
    const std::optional<std::string_view> firstData =
        firstRows.empty() ? std::nullopt : std::optional<std::string_view>(firstRows[0]);
    if (header) {
        const std::string_view h = withoutCommentMarker(*header);
        const RowShape hs = shapeOf(h);
        const FieldStyle style = styleOf(hs, h);
        if (style != FieldStyle::Blank) {
            if (!firstData)
                return style;
            const RowShape ds = shapeOf(*firstData);
            if (!ds.separated)
                return style;
            if (delimiterCount(ds, style) == 0)
                return dataStyle(firstRows);
            // Rows that hold the header's delimiter among others ("h1;h2;h3"
            // over "1, 2;3<TAB>4") keep their own style where it gives them
            // the header's names and the header's does not: a header row
            // never splits the rows otherwise than they split themselves.
            const auto fits = [&](FieldStyle s) {
                const std::size_t names = countFields(h, s);
                const std::size_t fields = countFields(*firstData, s);
                return names == fields || names + 1 == fields;
            };
            const FieldStyle data = dataStyle(firstRows);
            if (data != style && !fits(style) && fits(data))
                return data;
            return style;
        }
        if (firstData) {
            // Names may hold a separator of another kind ("Temperatur, C"
            // in a semicolon file, "Time, s" in a tab file): the rarer
            // separator of the header is the file's when the first data row
            // holds it and nothing else.
            const FieldStyle named = hs.tabs > 0 ? FieldStyle::Tab : FieldStyle::Semicolon;
            if (!hs.tabRuns && delimiterCount(hs, named) > 0 && onlySeparatedBy(*firstData, named))
                return named;
            // Otherwise the data rows' delimiter, where it gives the header
            // as many names as the first row has fields ("dose;mg" in a
            // comma file).
            const FieldStyle data = dataStyle(firstRows);
            if (!hs.tabRuns && data != FieldStyle::Blank && delimiterCount(hs, data) > 0
                && countFields(h, data) == countFields(*firstData, data))
                return data;
        }
        if (hs.separated || !firstData)
            return FieldStyle::Blank;
    }
    return firstData ? dataStyle(firstRows) : FieldStyle::Blank;
}

namespace {

// The numbers of the rows that only one decimal mark reads, split in the
// style (the first of each kind kept).
void gatherMarks(std::span<const std::string_view> rows, FieldStyle style, MarkEvidence& marks)
{
    for (const std::string_view row : rows) {
        const char* p = row.data();
        const char* const end = p + row.size();
        FieldText f;
        while (nextField(p, end, style, f)) {
            const std::string_view text(f.begin, std::size_t(f.end - f.begin));
            MarkReading reading = markReading(text);
            // A semicolon file's commas group no thousands ("2,588").
            if (reading == MarkReading::Either && style == FieldStyle::Semicolon
                && text.find(',') != std::string_view::npos)
                reading = MarkReading::Comma;
            if (reading == MarkReading::Point && marks.point.empty())
                marks.point = text;
            else if (reading == MarkReading::Comma && marks.comma.empty())
                marks.comma = text;
        }
    }
}

// The decimal mark of each of the first 64 columns of a comma file, from
// the numbers of its first rows (see FieldFormat).
void decideQuotedColumns(std::span<const std::string_view> rows, FieldFormat& format)
{
    std::uint64_t comma = 0, point = 0;
    for (const std::string_view row : rows) {
        const char* p = row.data();
        const char* const end = p + row.size();
        FieldText f;
        for (int column = 0; column < 64 && nextField(p, end, FieldStyle::Comma, f); ++column) {
            const MarkReading reading = markReading(std::string_view(f.begin, std::size_t(f.end - f.begin)));
            if (reading == MarkReading::Comma)
                comma |= std::uint64_t(1) << column;
            else if (reading == MarkReading::Point)
                point |= std::uint64_t(1) << column;
        }
    }
    format.commaColumns = comma & ~point;
    format.pointColumns = point & ~comma;
}

// Blank-separated rows whose commas all stand between digits, among the
// rows that hold a number: no other separator than blanks and tabs.
bool commasOnlyInNumbers(std::span<const std::string_view> rows)
{
    bool commas = false;
    for (const std::string_view row : rows) {
        if (!rowHoldsNumber(row))
            continue;
        const RowShape s = shapeOf(row);
        if (s.semicolons > 0 || s.commas != s.decimalCommas)
            return false;
        commas = commas || s.commas > 0;
    }
    return commas;
}

} // namespace

namespace {

// A quote of a field may open where a field starts.
bool atFieldStart(std::string_view row, std::size_t i)
{
    return i == 0 || row[i - 1] == ',' || row[i - 1] == ';' || row[i - 1] == '\t' || row[i - 1] == '|'
        || row[i - 1] == ' ';
}

// The apostrophe that closes the text opened by the one at i: the next one
// that is not doubled, before a separator, a blank or the row's end; npos
// for none.
std::size_t closingApostrophe(std::string_view row, std::size_t i)
{
    for (std::size_t j = i + 1; j < row.size(); ++j) {
        if (row[j] != '\'')
            continue;
        if (j + 1 < row.size() && row[j + 1] == '\'') {
            ++j;
            continue;
        }
        if (j + 1 == row.size() || std::string_view(",; \t|\r\n").find(row[j + 1]) != std::string_view::npos)
            return j;
        return std::string_view::npos;
    }
    return std::string_view::npos;
}

NumberStyle decideFromRows(std::optional<std::string_view> header, std::span<const std::string_view> firstRows,
                           std::span<const std::string_view> passedOver);

} // namespace

bool quotesWithApostrophes(std::optional<std::string_view> header, std::span<const std::string_view> firstRows)
{
    bool quoted = false;
    const auto scan = [&](std::string_view row) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (row[i] != '\'' || !atFieldStart(row, i))
                continue;
            const std::size_t close = closingApostrophe(row, i);
            if (close == std::string_view::npos)
                return false;
            quoted = true;
            i = close;
        }
        return true;
    };
    if (header && !scan(*header))
        return false;
    for (const std::string_view row : firstRows)
        if (!scan(row))
            return false;
    return quoted;
}

void requoted(std::string_view row, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < row.size(); ++i) {
        const std::size_t close =
            row[i] == '\'' && atFieldStart(row, i) ? closingApostrophe(row, i) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out.push_back(row[i]);
            continue;
        }
        out.push_back('"');
        for (std::size_t j = i + 1; j < close; ++j) {
            if (row[j] == '"')
                out.push_back('"');
            out.push_back(row[j]);
            j += row[j] == '\'';
        }
        out.push_back('"');
        i = close;
    }
}

NumberStyle decideNumberStyle(std::optional<std::string_view> header, std::span<const std::string_view> firstRows,
                              std::span<const std::string_view> passedOver)
{
    if (!quotesWithApostrophes(header, firstRows))
        return decideFromRows(header, firstRows, passedOver);
    // The rows as they are read: their texts in double quotes.
    const std::optional<std::string> h = header ? std::optional<std::string>(requoted(*header)) : std::nullopt;
    const RequotedRows rows(firstRows);
    NumberStyle decided =
        decideFromRows(h ? std::optional<std::string_view>(*h) : std::nullopt, rows.views, passedOver);
    decided.format.singleQuotes = true;
    return decided;
}

namespace {

// A row where a comma or a semicolon stands between a number and a blank
// ("1, 2; 3"), quoted text left out: the separators part its fields, as a
// comma before a blank is no decimal mark.
bool separatedAfterNumbers(std::span<const std::string_view> rows)
{
    for (const std::string_view row : rows) {
        bool inQuote = false;
        for (std::size_t i = 0; i + 2 < row.size(); ++i) {
            const char c = row[i];
            if (c == '"')
                inQuote = !inQuote;
            if (!inQuote && isDigit(c) && (row[i + 1] == ',' || row[i + 1] == ';')
                && (row[i + 2] == ' ' || row[i + 2] == '\t'))
                return true;
        }
    }
    return false;
}

NumberStyle decideFromRows(std::optional<std::string_view> header, std::span<const std::string_view> firstRows,
                           std::span<const std::string_view> passedOver)
{
    NumberStyle decided;
    FieldFormat& format = decided.format;
    MarkEvidence& marks = decided.marks;
    // A table in a markup (LaTeX's, numpy's print) is read by its cells,
    // and one drawn with borders by its rule or its frame, whatever their
    // bars and blanks would make of the rows as separators.
    if (ColumnExtents markup = markupColumns(firstRows); !markup.empty()) {
        decided.columns = std::move(markup);
        return decided;
    }
    ColumnExtents rule = drawnColumns(header, firstRows, passedOver);
    if (rule.bordered()) {
        decided.columns = std::move(rule);
        return decided;
    }
    format.style = decideFieldStyle(header, firstRows);
    if (format.style == FieldStyle::Blank) {
        // A rule under the names, or else names and rows in line; rows
        // whose numbers a comma or semicolon and a blank set apart ("1, 2;
        // 3") are delimited, whatever their blanks line up with.
        if (!rule.empty())
            decided.columns = std::move(rule);
        else if (!separatedAfterNumbers(firstRows))
            decided.columns = columnsUnderNames(header, firstRows, &decided.unsettled);
        if (decided.columns.empty())
            decided.borders = barBetweenBlanks(header, firstRows);
        // Blank-separated numbers with decimal commas (R's write.table(dec =
        // ",")): split at blanks alone, where no number shows the point.
        if (!commasOnlyInNumbers(firstRows))
            return decided;
        gatherMarks(firstRows, FieldStyle::BlanksOnly, marks);
        if (marks.comma.empty() || !marks.point.empty()) {
            marks = {};
            return decided;
        }
        format = {FieldStyle::BlanksOnly, true};
        marks.decided = true;
        marks.decimal = ',';
        return decided;
    }
    if (format.style == FieldStyle::Comma) {
        decideQuotedColumns(firstRows, format);
        return decided;
    }
    if (format.style != FieldStyle::Semicolon && format.style != FieldStyle::Tab)
        return decided;
    marks.decided = true;
    gatherMarks(firstRows, format.style, marks);
    // A semicolon file writes decimal commas when any number shows one (R's
    // write.csv2, spreadsheets of many locales); a tab file when none shows
    // a decimal point besides, and decimal points when none shows a comma.
    if (!marks.comma.empty() && (format.style == FieldStyle::Semicolon || marks.point.empty()))
        marks.decimal = ',';
    else if (!marks.point.empty() && marks.comma.empty() && format.style == FieldStyle::Tab)
        marks.decimal = '.';
    format.decimalComma = marks.decimal == ',';
    format.decimalPoint = marks.decimal == '.';
    return decided;
}

} // namespace

namespace {

// The whole of [p, end) as a number whose decimal mark is `decimal` and
// whose digits may be grouped by one mark (the other of '.' and ',', or a
// group mark): digits, then groups (see readGroupedPrefix), then the
// decimal mark and digits. A number of no group mark does too.
bool readsWith(const char* p, const char* end, char decimal)
{
    const char* q = p;
    while (q < end && isDigit(*q))
        ++q;
    if (q < end && *q != decimal) {
        const std::size_t mark = *q == '.' || *q == ',' ? 1 : groupMarkLength(q, end, true);
        double v = 0;
        return mark && readGroupedNumber(p, end, std::string_view(q, mark), std::string_view(&decimal, 1), v);
    }
    if (q < end) {
        const char* const fraction = ++q;
        while (q < end && isDigit(*q))
            ++q;
        if (q == fraction)
            return false;
    }
    return q == end;
}

// Past one character of those that may stand before a number: a blank, a
// sign (also U+2212) or a currency sign. p when there is none.
const char* pastPrefix(const char* p, const char* end)
{
    const std::string_view rest(p, std::size_t(end - p));
    for (const std::string_view prefix : {" ", "+", "-", "\xE2\x88\x92"})
        if (rest.starts_with(prefix))
            return p + prefix.size();
    return p + currencySignLength(rest);
}

// How the ASCII spelling of a number takes the code point at p (a byte
// above ASCII): `length` bytes become `ascii` (nothing where it is 0);
// `changes` where the code point is a digit of another script, an Arabic
// mark or a direction mark, which a plain reading cannot take.
struct Spelling {
    std::size_t length;
    char ascii;
    bool changes;
    bool arabic;
};

Spelling spellingAt(const char* p, const char* end)
{
    const auto lead = static_cast<unsigned char>(*p);
    const auto at = [&](std::ptrdiff_t k) { return end - p > k ? static_cast<unsigned char>(p[k]) : 0; };
    // Below U+061C, and in the punctuation and signs of U+2000..U+2FFF that
    // group numbers, no code point changes: no digit table to search.
    if (lead < 0xD8)
        return {1, *p, false, false};
    if (lead == 0xE2) {
        if (at(1) == 0x80 && (at(2) == 0x8E || at(2) == 0x8F)) // U+200E, U+200F
            return {3, 0, true, false};
        if (at(1) == 0x88 && at(2) == 0x92) // U+2212
            return {3, '-', false, false};
        return {1, *p, false, false};
    }
    if (lead == 0xD9 && (at(1) == 0xAB || at(1) == 0xAC)) // U+066B, U+066C
        return {2, at(1) == 0xAB ? '.' : ',', true, true};
    if (lead == 0xD8 && at(1) == 0x9C) // U+061C
        return {2, 0, true, false};
    int digit = 0;
    if (const std::size_t n = scriptDigitLength(p, end, digit))
        return {n, char('0' + digit), true, false};
    return {1, *p, false, false};
}

} // namespace

bool asciiNumberText(std::string_view text, std::string& out, bool& arabicMarks)
{
    const char* const end = text.data() + text.size();
    // Most fields with bytes above ASCII hold group marks or the minus sign
    // alone: nothing to spell, and no copy is made.
    bool changes = false;
    for (const char* p = text.data(); p < end && !changes;) {
        if (static_cast<unsigned char>(*p) < 0xD8) {
            ++p;
            continue;
        }
        const Spelling s = spellingAt(p, end);
        changes = s.changes;
        p += s.length;
    }
    if (!changes)
        return false;
    std::string t;
    t.reserve(text.size());
    bool arabic = false, asciiMarks = false;
    for (const char* p = text.data(); p < end;) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            asciiMarks = asciiMarks || *p == '.' || *p == ',';
            t.push_back(*p++);
            continue;
        }
        const Spelling s = spellingAt(p, end);
        if (s.ascii)
            t.push_back(s.ascii);
        arabic = arabic || s.arabic;
        p += s.length;
    }
    if (arabic && asciiMarks)
        return false;
    out = std::move(t);
    arabicMarks = arabic;
    return true;
}

std::size_t currencySignLength(std::string_view text)
{
    for (const std::string_view sign : {"$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"})
        if (text.starts_with(sign))
            return sign.size();
    return 0;
}

MarkReading markReading(std::string_view field)
{
    // Digits of another script read as their ASCII digits; the Arabic marks
    // have one reading each and tell nothing of the others.
    std::string ascii;
    if (bool arabic = false; hasHighByte(field) && asciiNumberText(field, ascii, arabic))
        return arabic ? MarkReading::None : markReading(ascii);
    const char* p = field.data();
    const char* const end = p + field.size();
    for (int i = 0; i < 4; ++i)
        p = pastPrefix(p, end);
    // The digits and marks of the number; what follows is a unit or an
    // exponent. A group mark goes on with the number where a digit stands
    // on each side of it.
    const char* q = p;
    bool marked = false;
    for (;;) {
        std::size_t n = q < end && (isDigit(*q) || *q == '.' || *q == ',') ? 1 : 0;
        if (!n && q > p && isDigit(q[-1])) {
            n = groupMarkLength(q, end, true);
            if (end - q <= std::ptrdiff_t(n) || !isDigit(q[n]))
                n = 0;
        }
        if (!n)
            break;
        marked = marked || !isDigit(*q);
        q += n;
    }
    if (!marked || !isDigit(q[-1]))
        return MarkReading::None;
    const bool point = readsWith(p, q, '.');
    const bool comma = readsWith(p, q, ',');
    if (point && comma)
        return MarkReading::Either;
    return point ? MarkReading::Point : comma ? MarkReading::Comma : MarkReading::None;
}

bool isCommentLine(std::string_view line)
{
    const std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos || line[i] != '#')
        return false;
    // A row whose first field is a spreadsheet error (#N/A, #DIV/0! ...,
    // also of several words: #Деление на 0!) is data.
    const std::string_view first = line.substr(i);
    for (const char* ends : {" \t,;\r\n", "\t,;\r\n"})
        if (isMissingWord(first.substr(0, first.find_first_of(ends))))
            return false;
    return true;
}

bool isMarkupLine(std::string_view line)
{
    const std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(i);
    const auto isNameChar = [](char c) {
        return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == ' ';
    };
    // A name of letters (digits, dashes and blanks between) and what ends
    // it: "::" for a directive, ":" for an option; then a blank or the end.
    const auto named = [&](std::string_view t, std::string_view close) {
        const std::size_t n = std::size_t(std::find_if_not(t.begin(), t.end(), isNameChar) - t.begin());
        if (n == 0 || !std::isalpha(static_cast<unsigned char>(t[0])) || !t.substr(n).starts_with(close))
            return false;
        const std::string_view after = t.substr(n + close.size());
        return after.empty() || after[0] == ' ' || after[0] == '\t' || isLineEnd(after[0]);
    };
    if (rest.starts_with(".. "))
        return named(rest.substr(3), "::");
    return rest[0] == ':' && named(rest.substr(1), ":");
}

bool isBlankLine(std::string_view line) { return line.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::string unescapeQuoted(const char* begin, const char* end)
{
    std::string out;
    out.reserve(std::size_t(end - begin));
    for (const char* p = begin; p < end; ++p) {
        if ((*p == '\\' || *p == '"') && p + 1 < end && p[1] == '"')
            ++p;
        out.push_back(*p);
    }
    return out;
}

std::vector<std::string> splitFields(std::string_view row, FieldStyle style)
{
    std::vector<std::string> fields;
    const char* p = row.data();
    const char* const end = p + row.size();
    FieldText f;
    while (nextField(p, end, style, f))
        fields.push_back(f.escaped ? unescapeQuoted(f.begin, f.end) : std::string(f.begin, f.end));
    return fields;
}

std::size_t countFields(std::string_view row, FieldStyle style)
{
    std::size_t n = 0;
    const char* p = row.data();
    const char* const end = p + row.size();
    FieldText f;
    while (nextField(p, end, style, f))
        ++n;
    return n;
}

namespace {

#ifdef __SSE2__
inline __m128i loadBlock(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The number of bytes of a mask that are 0xFF.
inline std::size_t bytesSet(__m128i mask)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide = _mm_sad_epu8(_mm_sub_epi8(zero, mask), zero);
    return std::size_t(_mm_cvtsi128_si32(wide)) + std::size_t(_mm_extract_epi16(wide, 4));
}

// A mask of the last n bytes of a block (n from 0 to 16).
inline __m128i lastBytes(std::size_t n)
{
    alignas(16) static const unsigned char kMask[32] = {0,    0,    0,    0,    0,    0,    0,    0,
                                                        0,    0,    0,    0,    0,    0,    0,    0,
                                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kMask + n));
}

// The bytes that are 0xFF in the masks the step gives for each 16 bytes of
// [p, end), counted up to 255 blocks at a time; p moves past the blocks.
template <typename Step>
std::size_t countMasked(const char*& p, const char* end, Step step)
{
    const __m128i zero = _mm_setzero_si128();
    std::size_t n = 0;
    while (end - p >= 16) {
        const std::size_t blocks = std::min<std::size_t>(std::size_t(end - p) / 16, 255);
        __m128i sums = zero;
        for (std::size_t b = 0; b < blocks; ++b, p += 16)
            sums = _mm_sub_epi8(sums, step(loadBlock(p)));
        const __m128i wide = _mm_sad_epu8(sums, zero);
        n += std::size_t(_mm_cvtsi128_si32(wide)) + std::size_t(_mm_extract_epi16(wide, 4));
    }
    return n;
}

// The blanks, tabs, commas and semicolons of a block.
inline __m128i blankSeparators(__m128i bytes)
{
    const auto is = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    return _mm_or_si128(_mm_or_si128(is(' '), is('\t')), _mm_or_si128(is(','), is(';')));
}

// The bytes that start a run of non-separators in a block, given whether
// the byte before it (in the first byte of before) is a separator.
inline __m128i runStarts(__m128i separators, __m128i before)
{
    return _mm_andnot_si128(separators, _mm_or_si128(_mm_slli_si128(separators, 1), before));
}
#endif

// How often the byte c stands in [p, end).
std::size_t countOf(const char* p, const char* end, char c)
{
    std::size_t n = 0;
#ifdef __SSE2__
    const char* const begin = p;
    const __m128i wanted = _mm_set1_epi8(c);
    n = countMasked(p, end, [&](__m128i bytes) { return _mm_cmpeq_epi8(bytes, wanted); });
    // The rest as the last 16 bytes, those counted already masked out.
    if (p < end && end - begin >= 16) {
        const __m128i hits = _mm_cmpeq_epi8(loadBlock(end - 16), wanted);
        return n + bytesSet(_mm_and_si128(hits, lastBytes(std::size_t(end - p))));
    }
#endif
    for (; p < end; ++p)
        n += *p == c;
    return n;
}

// The runs of anything but blanks, tabs, commas and semicolons in [p, end).
std::size_t runsBetweenBlanks(const char* p, const char* end)
{
    std::size_t n = 0;
    bool afterSeparator = true;
#ifdef __SSE2__
    const char* const begin = p;
    __m128i before = _mm_cvtsi32_si128(0xFF); // the row's start parts fields
    n = countMasked(p, end, [&](__m128i bytes) {
        const __m128i separators = blankSeparators(bytes);
        const __m128i starts = runStarts(separators, before);
        before = _mm_srli_si128(separators, 15);
        return starts;
    });
    // The rest as the last 16 bytes, those counted already masked out (the
    // first of them always is, so what stands before it does not matter).
    if (p < end && end - begin >= 16) {
        const __m128i starts = runStarts(blankSeparators(loadBlock(end - 16)), _mm_setzero_si128());
        return n + bytesSet(_mm_and_si128(starts, lastBytes(std::size_t(end - p))));
    }
    afterSeparator = (_mm_cvtsi128_si32(before) & 0xFF) != 0;
#endif
    for (; p < end; ++p) {
        const bool separator = isBlankSeparator(*p);
        n += !separator && afterSeparator;
        afterSeparator = separator;
    }
    return n;
}

} // namespace

std::size_t fieldsFrom(const char* p, const char* end, FieldStyle style)
{
    std::size_t n = 0;
    const bool quoted = std::memchr(p, '"', std::size_t(end - p)) != nullptr;
    // The blanks and line ends that end the row.
    const char* const stop = trimmedEnd(p, end);
    if (const char d = delimiterOf(style); d && !quoted) {
        // Every delimiter before the last one that text follows ends a
        // field; what follows that one is split as splitFields splits it.
        if (const auto last = static_cast<const char*>(::memrchr(p, d, std::size_t(stop - p)))) {
            n = countOf(p, last + 1, d);
            p = last + 1;
        }
    } else if (style == FieldStyle::Blank && !quoted) {
        return runsBetweenBlanks(p, stop);
    }
    FieldText f;
    while (nextField(p, end, style, f))
        ++n;
    return n;
}

RowWidth rowWidth(std::size_t named, std::span<const std::string_view> firstRows, FieldStyle style)
{
    std::map<std::size_t, std::size_t> rowsHolding; // by number of fields
    for (const std::string_view row : firstRows)
        ++rowsHolding[countFields(row, style)];
    std::size_t usual = 0, most = 0;
    for (const auto& [fields, count] : rowsHolding) {
        if (count >= most) {
            most = count;
            usual = fields;
        }
    }
    // A row that holds every field the header names shows the others
    // short, also where they are the most.
    if (named > usual && !rowsHolding.empty() && rowsHolding.rbegin()->first >= named)
        usual = named;
    return {int(std::min<std::size_t>(std::max(named, usual), INT_MAX)), named > 0 && named >= usual,
            int(std::min<std::size_t>(usual, INT_MAX))};
}

std::string_view withoutCommentMarker(std::string_view row)
{
    const std::size_t first = row.find_first_not_of(" \t");
    if (first == std::string_view::npos || row[first] != '#')
        return row;
    const std::size_t rest = row.find_first_not_of('#', first);
    return rest == std::string_view::npos ? std::string_view() : row.substr(rest);
}

std::vector<std::string> headerNames(std::string_view row, FieldStyle style, std::size_t dataFields)
{
    const std::string_view names = withoutCommentMarker(row);
    std::vector<std::string> split = splitFields(names, style);
    if (split.size() == 1 && dataFields >= 2) {
        const FieldStyle own = rowStyle(names);
        if (own != style && delimiterOf(own) != 0)
            if (std::vector<std::string> apart = splitFields(names, own);
                apart.size() == dataFields || apart.size() + 1 == dataFields)
                split = std::move(apart);
    }
    // pandas ends the names line of a wide table it prints in blocks with a
    // backslash: no name.
    if (split.size() > 1 && split.back() == "\\")
        split.pop_back();
    return split;
}

void alignHeaderNames(std::vector<std::string>& names, std::size_t dataFields)
{
    if (!names.empty() && names.size() + 1 == dataFields)
        names.insert(names.begin(), std::string());
}

const char* readDecimalComma(const char* p, const char* q, const char* end, FieldStyle style, double& value)
{
    // A comma between digits: read again with a point in its place.
    if (!isDigit(q[-1]) || !isDigit(q[1]))
        return q;
    const std::size_t n = std::size_t(fieldEnd(q, end, style) - p);
    const std::size_t comma = std::size_t(q - p);
    char small[64];
    std::string large;
    char* text = small;
    if (n > sizeof small) {
        large.assign(p, n);
        text = large.data();
    } else {
        std::memcpy(small, p, n);
    }
    text[comma] = '.';
    double v = 0.0;
    const char* r = readLeadingDouble(text, text + n, v);
    if (r > text + comma + 1) {
        value = v;
        q = p + (r - text);
    }
    return q;
}

namespace {

// A unit after a number: text that does not go on with the number (no
// digit, mark, group mark before a digit, or exponent).
bool isUnit(const char* p, const char* end)
{
    if (p == end)
        return false;
    if (isDigit(*p) || *p == '.' || *p == ',')
        return false;
    if (const std::size_t mark = groupMarkLength(p, end, true); mark && end - p > std::ptrdiff_t(mark) && isDigit(p[mark]))
        return false;
    return !((*p == 'e' || *p == 'E') && p + 1 < end && (isDigit(p[1]) || p[1] == '+' || p[1] == '-'));
}

// The kind of a number read with its groups, from begin to stop (nullptr:
// the groups break the rule): Unclear unless the number ends the field or a
// unit follows it (Leading).
FieldKind groupedKind(const char* stop, const char* end, double v, double& value)
{
    if (!stop || (stop != end && !isUnit(stop, end)))
        return FieldKind::Unclear;
    value = v;
    return stop == end ? FieldKind::Number : FieldKind::Leading;
}

// A kind of a number that is the whole field.
bool readWhole(FieldKind k)
{
    return k == FieldKind::Number || k == FieldKind::PointOrThousands || k == FieldKind::CommaMarks
        || k == FieldKind::CommaThousands;
}

// An accounting format's sign after the number ("4,210.75-", "0,50+"):
// after a digit, in a text that no sign opens.
bool signAfterNumber(const char* begin, const char* end)
{
    return end - begin >= 2 && (end[-1] == '-' || end[-1] == '+') && isDigit(end[-2]) && *begin != '-'
        && *begin != '+';
}

// The kind of [b, e), a field's text spelt in plain ASCII or a part of it,
// read again as the file's numbers are; its number in v.
FieldKind rereadKind(const char* b, const char* e, FieldFormat format, bool quoted, double& v)
{
    return numberFieldKind(b, e, readFieldNumber(b, e, format, v), format, quoted, v);
}

// The kind of a field spelt in ASCII by asciiNumberText: a number with the
// Arabic marks is read whole by their one reading, one of other digits as
// the file's numbers are. kind where the text holds no number.
FieldKind scriptNumberKind(const std::string& ascii, bool arabicMarks, FieldFormat format, bool quoted, FieldKind kind,
                           double& value)
{
    const char* const b = ascii.data();
    const char* const e = b + ascii.size();
    double v = 0;
    if (arabicMarks) {
        // An accounting format's sign after the number ("135٬802٫46-").
        const char* const n = signAfterNumber(b, e) ? e - 1 : e;
        const bool whole = ascii.find(',') != std::string::npos ? readGroupedNumber(b, n, ",", ".", v)
                                                                : n > b && readLeadingDouble(b, n, v) == n;
        // Marks that break the rule after a number: never its leading part.
        if (!whole)
            return readLeadingDouble(b, e, v) > b ? FieldKind::Unclear : kind;
        value = n != e && e[-1] == '-' ? -v : v;
        return FieldKind::Number;
    }
    const FieldKind k = rereadKind(b, e, format, quoted, v);
    if (k == FieldKind::Text)
        return kind;
    if (holdsNumber(k))
        value = v;
    return k;
}

// The field as a number of Fortran's exponents, spelt with E: D (the double
// precision exponent, "-0.8641975D+06"), or the E format's exponent past 99
// written without its letter ("0.100000-149": a sign and three digits after
// a mantissa with a decimal mark). The number [begin, numberEnd) read
// before the exponent holds only digits, marks and a sign.
bool fortranNumberText(const char* begin, const char* end, const char* numberEnd, std::string& out)
{
    const char* q = numberEnd;
    const bool letter = *q == 'D' || *q == 'd';
    if (letter)
        ++q;
    const char* const sign = q;
    if (q < end && (*q == '+' || *q == '-'))
        ++q;
    const char* const digits = q;
    while (q < end && isDigit(*q))
        ++q;
    if (q != end || q == digits)
        return false;
    if (!letter && (sign == digits || end - digits != 3 || *digits == '0'
                    || std::find_if(begin, numberEnd, [](char c) { return c == '.' || c == ','; }) == numberEnd))
        return false;
    for (const char* c = begin; c < numberEnd; ++c)
        if (!isDigit(*c) && *c != '.' && *c != ',' && *c != '+' && *c != '-')
            return false;
    out.assign(begin, numberEnd);
    out.push_back('E');
    out.append(sign, end);
    return true;
}

// A fraction as spreadsheets show one: "n/d" or "w n/d" (blanks between),
// a sign before the whole; false for anything else.
bool readFraction(const char* p, const char* end, double& value, bool& zero)
{
    const char* q = p;
    const bool negative = q < end && *q == '-';
    if (q < end && (*q == '-' || *q == '+'))
        ++q;
    auto digits = [&](double& v) {
        const char* const from = q;
        v = 0;
        for (; q < end && isDigit(*q) && q - from < 18; ++q)
            v = v * 10 + (*q - '0');
        return q > from && (q == end || !isDigit(*q));
    };
    double whole = 0, numerator = 0, denominator = 0;
    if (!digits(numerator))
        return false;
    if (q < end && *q == ' ') {
        while (q < end && *q == ' ')
            ++q;
        whole = numerator;
        if (!digits(numerator))
            return false;
    }
    if (q == end || *q != '/')
        return false;
    ++q;
    if (!digits(denominator) || q != end)
        return false;
    zero = denominator == 0;
    const double v = whole + numerator / denominator;
    value = negative ? -v : v;
    return true;
}

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The cell under a wrapped one, as psql's wrapped format prints it: its wrap
// mark, blanks and the digits of the number cut above (".   25" under
// "113.6.").
bool wrapGoesOn(const char* begin, const char* end)
{
    if (end - begin < 3 || *begin != '.' || !isBlank(begin[1]))
        return false;
    const char* q = begin + 1;
    while (q < end && isBlank(*q))
        ++q;
    return q < end && isDigit(*q);
}

// A number [begin, numberEnd) and text after it that goes on with it: the
// wrap mark of a cut cell ("113.6."), digits after blanks ("1 234" where
// blanks group no thousands), or an exponent after blanks, which is read
// with the number where it ends the field ("-1.5 e-9", as a tibble prints
// it) and is no clear number where text follows it. Leading for a unit or
// anything else.
FieldKind continuedKind(const char* begin, const char* end, const char* numberEnd, FieldFormat format, bool quoted,
                        double& value)
{
    if (end - numberEnd == 1 && *numberEnd == '.')
        return FieldKind::Continued;
    const char* q = numberEnd;
    while (q < end && isBlank(*q))
        ++q;
    // (An exponent whose digits a blank sets apart from its sign follows
    // the number at once: "-3.25e- 5".)
    if ((q == numberEnd && *q != 'e' && *q != 'E') || q == end)
        return FieldKind::Leading;
    if (isDigit(*q))
        return FieldKind::Continued;
    if (*q != 'e' && *q != 'E')
        return FieldKind::Leading;
    const char* r = q + 1;
    const char* digits = r;
    if (r < end && (*r == '+' || *r == '-')) {
        // A tibble pads the exponent's digits: "1.5 e- 9".
        digits = r + 1;
        while (digits < end && isBlank(*digits))
            ++digits;
    }
    if (digits == end || !isDigit(*digits))
        return FieldKind::Leading; // a unit ("12.5 eV")
    // No blank to take out: text after a number that has its exponent
    // ("8E8E5").
    if (q == numberEnd && digits <= r + 1)
        return FieldKind::Leading;
    const char* stop = digits;
    while (stop < end && isDigit(*stop))
        ++stop;
    if (stop != end)
        return FieldKind::Continued;
    std::string whole(begin, numberEnd);
    whole.append(q, r + (digits > r ? 1 : 0));
    whole.append(digits, end);
    double v = 0;
    const FieldKind k = rereadKind(whole.data(), whole.data() + whole.size(), format, quoted, v);
    if (!readWhole(k))
        return FieldKind::Continued;
    value = v;
    return k;
}

} // namespace

FieldKind groupedFieldKind(const char* begin, const char* end, FieldFormat format, bool quoted, double& value)
{
    // The grouping mark: a point where decimal commas are written (or may
    // be, in a semicolon file), a comma where decimal points are, and
    // elsewhere a comma inside quotes.
    const bool points = format.decimalComma || format.style == FieldStyle::Semicolon;
    if (!points && !quoted && !format.decimalPoint)
        return FieldKind::Unclear;
    double v = 0;
    const char* stop = readGroupedPrefix(begin, end, points ? "." : ",", points ? "," : ".", v);
    if (!stop && format.style == FieldStyle::Semicolon && !format.decimalComma) {
        // Where the rows show no decimal comma, commas before a decimal
        // point group thousands ("1,250.50", as accounting formats export
        // it); "1,250" alone stays a decimal comma.
        stop = readGroupedPrefix(begin, end, ",", ".", v);
        if (stop && std::find(begin, stop, '.') != stop)
            return groupedKind(stop, end, v, value);
        stop = nullptr;
    }
    const FieldKind kind = groupedKind(stop, end, v, value);
    if (kind != FieldKind::Number)
        return kind;
    if (format.style == FieldStyle::Semicolon && !format.decimalComma)
        return FieldKind::CommaMarks;
    // One comma before three digits, where nothing told the decimal mark:
    // "22,625" may as well be 22.625.
    if (!points && !format.decimalPoint && std::count(begin, stop, ',') == 1 && std::find(begin, stop, '.') == stop)
        return FieldKind::CommaThousands;
    return kind;
}

FieldKind markGroupedFieldKind(const char* begin, const char* end, std::string_view mark, FieldFormat format,
                               double& value)
{
    // The file's decimal mark; where its first rows left it open, the one
    // that follows the groups (neither mark groups beside this one).
    const std::string_view decimals = format.decimalComma ? "," : format.decimalPoint ? "." : ".,";
    double v = 0;
    const char* stop = readGroupedPrefix(begin, end, mark, decimals, v);
    const FieldKind kind = groupedKind(stop, end, v, value);
    // A decimal comma in a semicolon file whose first rows showed none.
    if (kind == FieldKind::Number && format.style == FieldStyle::Semicolon && !format.decimalComma
        && std::find(begin, stop, ',') != stop)
        return FieldKind::CommaMarks;
    return kind;
}

FieldKind spreadsheetNumberKind(const char* begin, const char* end, const char* numberEnd, FieldFormat format,
                                bool quoted, FieldKind kind, double& value)
{
    static constexpr std::string_view kMinus = "\xE2\x88\x92";
    const std::string_view text(begin, std::size_t(end - begin));
    // Digits of other scripts and the Arabic marks, read in ASCII.
    std::string ascii;
    if (bool arabic = false; hasHighByte(text) && asciiNumberText(text, ascii, arabic))
        return scriptNumberKind(ascii, arabic, format, quoted, kind, value);
    // A number after the minus sign: the number negated.
    if (text.size() > kMinus.size() && text.starts_with(kMinus) && (isDigit(text[3]) || text[3] == '.')) {
        double v = 0;
        const FieldKind restKind = rereadKind(begin + kMinus.size(), end, format, quoted, v);
        if (holdsNumber(restKind))
            value = -v;
        return restKind == FieldKind::Text ? kind : restKind;
    }
    // The minus sign elsewhere (in an exponent): read with plain ones.
    if ((kind == FieldKind::Text || (numberEnd < end && (*numberEnd == 'e' || *numberEnd == 'E')))
        && text.find(kMinus) != std::string_view::npos) {
        char small[64];
        std::string large;
        char* const b = text.size() <= sizeof small ? small : (large.resize(text.size()), large.data());
        char* e = b;
        for (std::size_t at = 0;;) {
            const std::size_t next = std::min(text.find(kMinus, at), text.size());
            e = std::copy(text.begin() + std::ptrdiff_t(at), text.begin() + std::ptrdiff_t(next), e);
            if (next == text.size())
                break;
            *e++ = '-';
            at = next + kMinus.size();
        }
        double v = 0;
        const FieldKind plainKind = rereadKind(b, e, format, quoted, v);
        if (holdsNumber(plainKind))
            value = v;
        return plainKind == FieldKind::Text ? kind : plainKind;
    }
    if (kind == FieldKind::Text && wrapGoesOn(begin, end))
        return FieldKind::Continued;
    if (kind != FieldKind::Leading)
        return kind;
    // A hexadecimal number is Leading with nothing after it: C's hexadecimal
    // floating point ("%a": -0x1.4p+1) is a number read whole, an integer
    // such as 0x1A perhaps a code, and said.
    if (numberEnd == end)
        return std::find_if(begin, end, [](char c) { return c == 'p' || c == 'P'; }) != end ? FieldKind::Number : kind;
    // An accounting format's sign after the number ("4,210.75-", "0,50+").
    if (signAfterNumber(begin, end)) {
        double v = 0;
        const FieldKind withoutSign = rereadKind(begin, end - 1, format, quoted, v);
        if (readWhole(withoutSign)) {
            value = end[-1] == '-' ? -v : v;
            return withoutSign;
        }
    }
    // Fortran's exponents.
    if (std::string fortran; fortranNumberText(begin, end, numberEnd, fortran)) {
        double v = 0;
        const FieldKind plain = rereadKind(fortran.data(), fortran.data() + fortran.size(), format, quoted, v);
        if (readWhole(plain)) {
            value = v;
            return plain;
        }
    }
    if (end - numberEnd >= 2 && (*numberEnd == ',' || *numberEnd == '.') && isDigit(numberEnd[1]))
        return groupedFieldKind(begin, end, format, quoted, value);
    if (*numberEnd == '/' || *numberEnd == ' ') {
        double v = 0;
        bool zero = false;
        if (readFraction(begin, end, v, zero)) {
            if (zero)
                return FieldKind::Text;
            value = v;
            return FieldKind::Number;
        }
    }
    if (const std::size_t mark = groupMarkLength(numberEnd, end, blanksGroup(format.style, quoted));
        mark && end - numberEnd > std::ptrdiff_t(mark) && isDigit(numberEnd[mark]))
        return markGroupedFieldKind(begin, end, std::string_view(numberEnd, mark), format, value);
    if (bool negative = false;
        oldRuntimeValue(std::string_view(begin, std::size_t(end - begin)), negative) == OldRuntimeValue::Infinity) {
        value = negative ? -HUGE_VAL : HUGE_VAL;
        return FieldKind::Number;
    }
    return continuedKind(begin, end, numberEnd, format, quoted, value);
}

FieldKind decimalMarkKind(const char* begin, const char* end)
{
    if (std::memchr(begin, ',', std::size_t(end - begin)))
        return FieldKind::CommaMarks; // read with its decimal comma
    // [+-]d{1,3}.ddd, the first digit no 0: a point that may group thousands.
    const char* d = begin + (begin < end && (*begin == '+' || *begin == '-'));
    const std::ptrdiff_t n = end - d;
    if (n < 5 || n > 7 || *d == '0' || end[-4] != '.')
        return FieldKind::Number;
    for (const char* p = d; p < end; ++p)
        if (p != end - 4 && !isDigit(*p))
            return FieldKind::Number;
    return FieldKind::PointOrThousands;
}

namespace {

// The error values of spreadsheets, in the languages of their users.
constexpr std::string_view kErrorWords[] = {
    // English
    "#N/A", "#NA", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#NULL!",
    // German
    "#NV", "#WERT!", "#BEZUG!", "#ZAHL!",
    // French
    "#VALEUR!", "#NOM?", "#NOMBRE!", "#NUL!",
    // Spanish and Portuguese
    "#\xC2\xA1VALOR!", // #¡VALOR!
    "#\xC2\xA1" "DIV/0!", // #¡DIV/0!
    "#\xC2\xA1REF!", // #¡REF!
    "#\xC2\xBFNOMBRE?", // #¿NOMBRE?
    "#\xC2\xA1NUM!", // #¡NUM!
    "#\xC2\xA1NULO!", // #¡NULO!
    "#N/D", "#VALOR!", "#NULO!", "#NOME?",
    "#N\xC3\x9AM!", // #NÚM!
    // Italian
    "#VALORE!", "#RIF!", "#NULLO!",
    // Dutch
    "#WAARDE!", "#N/B", "#GETAL!", "#DEEL/0!", "#DEEL/0", "#VERW!", "#NAAM?", "#LEEG!",
    // Polish
    "#DZIEL/0!", "#LICZBA!",
    "#WARTO\xC5\x9A\xC4\x86!", // #WARTOŚĆ!
    // Russian
    "#\xD0\x94\xD0\xB5\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5 \xD0\xBD\xD0\xB0 0!", // #Деление на 0!
    "#\xD0\x94\xD0\x95\xD0\x9B/0!", // #ДЕЛ/0!
    "#\xD0\x97\xD0\x9D\xD0\x90\xD0\xA7!", // #ЗНАЧ!
    "#\xD0\xA1\xD0\xA1\xD0\xAB\xD0\x9B\xD0\x9A\xD0\x90!", // #ССЫЛКА!
    "#\xD0\x98\xD0\x9C\xD0\xAF?", // #ИМЯ?
    "#\xD0\xA7\xD0\x98\xD0\xA1\xD0\x9B\xD0\x9E!", // #ЧИСЛО!
    "#\xD0\x9D/\xD0\x94", // #Н/Д
    "#\xD0\x9F\xD0\xA3\xD0\xA1\xD0\xA2\xD0\x9E!", // #ПУСТО!
};

// Another spreadsheet's error values: "Err:" and a number of three digits.
bool isErrNumber(std::string_view t)
{
    return t.size() == 7 && t.starts_with("Err:") && isDigit(t[4]) && isDigit(t[5]) && isDigit(t[6]);
}

} // namespace

OldRuntimeValue oldRuntimeValue(std::string_view t, bool& negative)
{
    // [+-]1.#INF, 1.#IND, 1.#QNAN or 1.#SNAN, the digits of the precision
    // asked for, and the exponent of the e format.
    const std::size_t sign = !t.empty() && (t[0] == '-' || t[0] == '+');
    if (t.size() < sign + 6 || t.compare(sign, 3, "1.#") != 0)
        return OldRuntimeValue::None;
    negative = t[0] == '-';
    std::string_view rest = t.substr(sign + 3);
    OldRuntimeValue kind = OldRuntimeValue::None;
    for (const auto& [word, k] : {std::pair<std::string_view, OldRuntimeValue>{"INF", OldRuntimeValue::Infinity},
                                  {"IND", OldRuntimeValue::NaN}, {"QNAN", OldRuntimeValue::NaN},
                                  {"SNAN", OldRuntimeValue::NaN}})
        if (rest.starts_with(word)) {
            kind = k;
            rest.remove_prefix(word.size());
            break;
        }
    while (!rest.empty() && isDigit(rest[0]))
        rest.remove_prefix(1);
    if (rest.size() >= 3 && (rest[0] == 'e' || rest[0] == 'E') && (rest[1] == '+' || rest[1] == '-')
        && std::all_of(rest.begin() + 2, rest.end(), isDigit))
        rest = {};
    return rest.empty() ? kind : OldRuntimeValue::None;
}

bool isMissingWord(std::string_view t)
{
    // Spreadsheets write their error values (#DIV/0! ..., in the user's
    // language: #NV, #WERT! ...) and a lone "-" where a cell has no value;
    // the C runtime of an old compiler prints NaN as 1.#IND or 1.#QNAN.
    if (t.size() <= 1)
        return t.empty() || t[0] == '.' || t[0] == '-';
    bool negative = false;
    switch (t[0]) {
    case '#': return std::find(std::begin(kErrorWords), std::end(kErrorWords), t) != std::end(kErrorWords);
    case 'E': return isErrNumber(t);
    case '-': return t == "-nan" || t == "-NaN" || oldRuntimeValue(t, negative) == OldRuntimeValue::NaN;
    case '+':
    case '1': return oldRuntimeValue(t, negative) == OldRuntimeValue::NaN;
    case 'N':
    case 'n':
    case '<':
        return t == "NA" || t == "N/A" || t == "n/a" || t == "NaN" || t == "nan" || t == "NAN" || t == "NULL"
            || t == "null" || t == "Null" || t == "<NA>";
    default: return false;
    }
}

} // namespace kro::import
