#include "import/tableextents.h"

#include "import/fieldsplit.h"

#include <algorithm>
#include <climits>

namespace kro::import {
namespace {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

namespace {

// The bytes of the character at p: a UTF-8 sequence, or one byte of any
// other text.
std::size_t charLength(const char* p, const char* end)
{
    const auto b = static_cast<unsigned char>(*p);
    const std::size_t n = b < 0xC2 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 1;
    if (n == 1 || end - p < std::ptrdiff_t(n))
        return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(p[k]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// The runs of one rule character ('-' or '=') set apart by blanks that make
// up a line, its line end passed over; empty where it holds anything else
// or fewer than two runs.
std::vector<std::pair<std::size_t, std::size_t>> ruleRuns(std::string_view line)
{
    const std::size_t n = std::size_t(trimmedEnd(line.data(), line.data() + line.size()) - line.data());
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    char mark = 0;
    for (std::size_t i = 0; i < n;) {
        const char c = line[i];
        if (c == ' ') {
            ++i;
            continue;
        }
        if ((c != '-' && c != '=') || (mark && c != mark))
            return {};
        mark = c;
        const std::size_t from = i;
        while (i < n && line[i] == c)
            ++i;
        runs.emplace_back(from, i);
    }
    if (runs.size() < 2)
        runs.clear();
    return runs;
}

// What a character of a table's drawing is: a dash of a rule, a bar
// between fields, or another junction of rules (a corner, a cross).
enum class Drawn : std::uint8_t { None, Dash, Bar, Junction };

// The character at p as a table draws it, and its length in bytes.
Drawn drawnAt(const char* p, const char* end, std::size_t& n)
{
    n = 1;
    switch (*p) {
    case '-':
    case '=':
    case ':': return Drawn::Dash; // (markdown's alignment marks stand in its rule)
    case '|': return Drawn::Bar;
    case '+': return Drawn::Junction;
    default: break;
    }
    // The box drawing characters U+2500..U+257F: E2 94 80 .. E2 95 BF.
    const auto b = [&](std::ptrdiff_t k) { return static_cast<unsigned char>(p[k]); };
    if (end - p < 3 || b(0) != 0xE2 || (b(1) != 0x94 && b(1) != 0x95) || b(2) < 0x80 || b(2) > 0xBF)
        return Drawn::None;
    n = 3;
    const unsigned cp = 0x2500u + (b(1) == 0x95 ? 0x40u : 0u) + (b(2) - 0x80u);
    switch (cp) {
    case 0x2500: case 0x2501: case 0x2504: case 0x2505: case 0x2508: case 0x2509: case 0x254C: case 0x254D:
    case 0x2550: return Drawn::Dash;
    case 0x2502: case 0x2503: case 0x2506: case 0x2507: case 0x250A: case 0x250B: case 0x254E: case 0x254F:
    case 0x2551: return Drawn::Bar;
    default: break;
    }
    // Corners, tees and crosses, single and double, square and round.
    if ((cp >= 0x250C && cp <= 0x254B) || (cp >= 0x2552 && cp <= 0x2570))
        return Drawn::Junction;
    n = 1;
    return Drawn::None;
}

// The rule of a table drawn with borders: dashes whose runs meet at
// junctions, blanks beside them ("----+-----", "| --- | --- |"). Its
// columns lie between the junctions (and beyond the first and the last
// where the rule does not end in one); each holds dashes of the rule. Empty
// for any other line, and for fewer than two columns.
ColumnExtents junctionRule(std::string_view line)
{
    const char* const end = trimmedEnd(line.data(), line.data() + line.size());
    ColumnExtents x;
    std::vector<bool> dashed(1, false); // whether each piece between junctions holds a dash
    bool first = true, lastJunction = false;
    std::size_t column = 0;
    for (const char* p = line.data(); p < end; ++column) {
        std::size_t n = 1;
        if (*p != ' ') {
            const Drawn d = drawnAt(p, end, n);
            if (d == Drawn::None)
                return {};
            lastJunction = d != Drawn::Dash;
            if (lastJunction) {
                x.framedLeft = x.framedLeft || first;
                x.junctions.push_back(column);
                dashed.push_back(false);
            } else {
                dashed.back() = true;
            }
            first = false;
        }
        p += n;
    }
    x.framedRight = lastJunction;
    // At least two columns between the frames.
    if (x.junctions.size() + 1 < 2 + std::size_t(x.framedLeft) + std::size_t(x.framedRight))
        return {};
    const std::size_t pieces = x.junctions.size() + 1;
    for (std::size_t k = x.framedLeft ? 1 : 0; k < pieces - (x.framedRight ? 1 : 0); ++k) {
        if (!dashed[k])
            return {};
        x.runs.emplace_back(k == 0 ? 0 : x.junctions[k - 1] + 1, k < x.junctions.size() ? x.junctions[k] : SIZE_MAX);
    }
    return x;
}

// The text [b, e) of one field, its blanks trimmed, and a tab after it
// unless it is the last of count.
void appendField(std::string& out, const char* b, const char* e, std::size_t k, std::size_t count)
{
    while (b < e && *b == ' ')
        ++b;
    while (e > b && e[-1] == ' ')
        --e;
    out.append(b, e);
    if (k + 1 < count)
        out.push_back('\t');
}

// The pieces of a row between its bars, from its first character that is
// no blank: a quoted text that opens a piece is whole, bars inside it
// included. doubled: two bars side by side are one, and every bar is one of
// two ("||a||b||": the names of Jira's and YouTrack's table markup). False
// where the row holds a tab, or a single bar with doubled.
using Pieces = std::vector<std::pair<const char*, const char*>>;
bool barPieces(const char* p, const char* end, bool doubled, Pieces& pieces)
{
    pieces.clear();
    const char* from = p;
    bool opening = true; // blanks alone since the piece began: a quote opens a text
    std::size_t n = 1;
    for (const char* q = p; q < end; q += n) {
        if (*q == '\t')
            return false;
        bool escaped = false;
        if (const char* close = opening && *q == '"' ? closingQuote(q, end, escaped) : nullptr) {
            n = std::size_t(close + 1 - q);
            opening = false;
        } else if (drawnAt(q, end, n) == Drawn::Bar) {
            if (doubled) {
                std::size_t m = 1;
                if (q + n == end || drawnAt(q + n, end, m) != Drawn::Bar)
                    return false;
                n += m;
            }
            pieces.emplace_back(from, q);
            from = q + n;
            opening = true;
        } else {
            n = charLength(q, end);
            opening = opening && *q == ' ';
        }
    }
    pieces.emplace_back(from, end);
    return true;
}

// The fields of a row of a table drawn with borders between its bars: the
// frame's bars at its ends where the table has them (each leaves an empty
// piece before or after it) set apart.
bool framedPieces(const char* p, const char* end, const ColumnExtents& x, bool doubled, Pieces& pieces)
{
    if (!barPieces(p, end, doubled, pieces))
        return false;
    if (x.framedLeft) {
        if (pieces.size() < 2 || pieces.front().first != pieces.front().second)
            return false;
        pieces.erase(pieces.begin());
    }
    if (x.framedRight) {
        if (pieces.size() < 2 || pieces.back().first != pieces.back().second)
            return false;
        pieces.pop_back();
    }
    return true;
}

// A row of a table drawn with borders split at its bars wherever they
// stand (markdown written without padding, rows framed without a rule): as
// many fields as the table has columns; a names line of doubled bars has
// them between its pairs.
bool splitAtBars(const char* p, const char* end, const ColumnExtents& x, std::string& out)
{
    while (p < end && *p == ' ')
        ++p;
    Pieces pieces;
    const auto fits = [&](bool doubled) {
        return framedPieces(p, end, x, doubled, pieces) && pieces.size() == x.runs.size();
    };
    if (!fits(false) && !fits(true))
        return false;
    for (std::size_t k = 0; k < pieces.size(); ++k)
        appendField(out, pieces[k].first, pieces[k].second, k, pieces.size());
    return true;
}

// Whether a line is a drawing: dashes, junctions or bars and blanks, with a
// dash and a junction or bar. Where `at` is given, its junctions and bars
// stand at exactly those columns. (Looked at as it goes: it serves every
// row of a bordered table.)
bool isDrawing(std::string_view line, const std::vector<std::size_t>* at)
{
    const char* const end = trimmedEnd(line.data(), line.data() + line.size());
    bool dash = false;
    std::size_t column = 0, junctions = 0;
    for (const char* p = line.data(); p < end; ++column) {
        std::size_t n = 1;
        if (*p != ' ') {
            const Drawn d = drawnAt(p, end, n);
            if (d == Drawn::None)
                return false;
            if (d == Drawn::Dash) {
                dash = dash || *p != ':';
            } else {
                if (at && (junctions >= at->size() || (*at)[junctions] != column))
                    return false;
                ++junctions;
            }
        }
        p += n;
    }
    return dash && (at ? junctions == at->size() : junctions > 0);
}

// The words of a line between blanks: the column each begins at, and where
// each ends. False where the line holds a tab.
bool wordSpans(std::string_view line, std::vector<std::pair<std::size_t, std::size_t>>& words)
{
    const char* const end = trimmedEnd(line.data(), line.data() + line.size());
    std::size_t column = 0;
    for (const char* p = line.data(); p < end;) {
        if (*p == '\t')
            return false;
        if (*p == ' ') {
            ++p;
            ++column;
            continue;
        }
        const std::size_t from = column;
        while (p < end && *p != ' ' && *p != '\t') {
            p += charLength(p, end);
            ++column;
        }
        words.emplace_back(from, column);
    }
    return true;
}

} // namespace

ColumnExtents ruleExtents(std::string_view names, std::string_view rule)
{
    ColumnExtents x;
    x.runs = ruleRuns(rule);
    if (x.empty()) {
        // A rule of junctions: the names line draws its bars at them.
        x = junctionRule(rule);
        std::string cut;
        if (x.empty() || isDrawnLine(names) || !cutAtExtents(names, x, cut))
            return {};
        return x;
    }
    // Each name lies within a run, in turn, and each run holds a name (or
    // the words of one).
    std::vector<std::pair<std::size_t, std::size_t>> words;
    if (!wordSpans(names, words))
        return {};
    std::size_t k = 0, named = 0;
    bool used = false;
    for (const auto& [from, to] : words) {
        while (k < x.runs.size() && from >= x.runs[k].second) {
            ++k;
            used = false;
        }
        if (k == x.runs.size() || from < x.runs[k].first || to > x.runs[k].second)
            return {};
        named += !used;
        used = true;
    }
    if (named != x.runs.size())
        return {};
    return x;
}

ColumnExtents alignedExtents(std::string_view names, std::span<const std::string_view> rows)
{
    std::vector<std::pair<std::size_t, std::size_t>> nameWords;
    if (rows.empty() || !wordSpans(names, nameWords) || nameWords.size() < 2)
        return {};
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> rowWords(rows.size());
    std::vector<bool> used; // by column: a character of the names or of a row
    const auto occupy = [&](const std::vector<std::pair<std::size_t, std::size_t>>& words) {
        for (const auto& [from, to] : words) {
            if (used.size() < to)
                used.resize(to, false);
            std::fill(used.begin() + std::ptrdiff_t(from), used.begin() + std::ptrdiff_t(to), true);
        }
    };
    occupy(nameWords);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!wordSpans(rows[i], rowWords[i]))
            return {};
        occupy(rowWords[i]);
    }
    ColumnExtents x;
    for (std::size_t c = 0; c < used.size();) {
        if (!used[c]) {
            ++c;
            continue;
        }
        const std::size_t from = c;
        while (c < used.size() && used[c])
            ++c;
        x.runs.emplace_back(from, c);
    }
    // Each column holds one name and at most one word of each row (a word
    // of another row between two words would join them), and a row holds a
    // blank cell.
    const auto oneEach = [&](const std::vector<std::pair<std::size_t, std::size_t>>& words, bool all) {
        std::vector<int> held(x.runs.size(), 0);
        std::size_t k = 0;
        for (const auto& word : words) {
            while (word.first >= x.runs[k].second)
                ++k;
            if (++held[k] > 1)
                return false;
        }
        return !all || words.size() == x.runs.size();
    };
    if (!oneEach(nameWords, true))
        return {};
    bool blankCell = false;
    for (const auto& words : rowWords) {
        if (!oneEach(words, false))
            return {};
        blankCell = blankCell || words.size() < x.runs.size();
    }
    if (!blankCell)
        return {};
    x.runs.front().first = 0;
    x.runs.back().second = SIZE_MAX;
    return x;
}

bool isDrawnLine(std::string_view line) { return isDrawing(line, nullptr); }

bool isRowCountLine(std::string_view line)
{
    // "(" digits " row" or " rows" ")"
    const std::size_t n = std::size_t(trimmedEnd(line.data(), line.data() + line.size()) - line.data());
    if (n < 7 || line[0] != '(' || line[n - 1] != ')')
        return false;
    std::size_t i = 1;
    while (i < n && isDigit(line[i]))
        ++i;
    const std::string_view rest = line.substr(i, n - i);
    return i > 1 && (rest == " row)" || rest == " rows)");
}

bool isBarTableFrame(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return false;
    switch (line[first]) {
    case '(': return isRowCountLine(line.substr(first));
    case '-':
    case '+':
    case '|':
    case ':':
    case '=': return isDrawnLine(line);
    default: return false;
    }
}

bool isTableFrame(std::string_view line, const ColumnExtents& extents)
{
    if (extents.empty())
        return false;
    if (!line.empty() && line[0] == '(')
        return isRowCountLine(line);
    if (extents.bordered())
        return isDrawing(line, extents.atBars ? nullptr : &extents.junctions);
    // (Rows of data hold other characters: no runs to list for them.)
    return line.find_first_not_of(" -=\r\n") == std::string_view::npos && ruleRuns(line) == extents.runs;
}

namespace {

// A row cut at the columns' extents: false where text stands between
// columns or after the last, or a tab anywhere. In a table drawn with
// borders, a bar or a junction stands at each junction of its rule.
bool cutAtRuns(const char* begin, const char* end, const ColumnExtents& extents, std::string& out)
{
    const auto& runs = extents.runs;
    const auto& junctions = extents.junctions;
    std::size_t column = 0, k = 0, next = 0;
    // The text of the column k so far: from its first character that is
    // no blank to the end of its last.
    const char* textBegin = nullptr;
    const char* textEnd = nullptr;
    const auto close = [&] {
        if (textBegin)
            out.append(textBegin, textEnd);
        if (k + 1 < runs.size())
            out.push_back('\t');
        textBegin = textEnd = nullptr;
        ++k;
    };
    for (const char* p = begin; p < end; ++column) {
        std::size_t n = charLength(p, end);
        while (k < runs.size() && column >= runs[k].second)
            close();
        if (next < junctions.size() && column == junctions[next]) {
            // (A frame's corners and crosses cut its dashes as bars do.)
            if (const Drawn d = drawnAt(p, end, n); d != Drawn::Bar && d != Drawn::Junction)
                return false;
            ++next;
        } else if (*p == '\t') {
            return false;
        } else if (*p != ' ') {
            // Text between columns or after the last.
            if (k == runs.size() || column < runs[k].first)
                return false;
            if (!textBegin)
                textBegin = p;
            textEnd = p + n;
        }
        p += n;
    }
    while (k < runs.size())
        close();
    return true;
}

} // namespace

bool cutAtExtents(std::string_view row, const ColumnExtents& extents, std::string& out)
{
    out.clear();
    const char* const end = trimmedEnd(row.data(), row.data() + row.size());
    // A blank row holds no field, where its cut would hold empty ones.
    if (end == row.data())
        return false;
    if (!extents.atBars && cutAtRuns(row.data(), end, extents, out))
        return true;
    if (!extents.bordered())
        return false;
    out.clear();
    return splitAtBars(row.data(), end, extents, out);
}

ColumnExtents ruleUnderNames(std::optional<std::string_view> header, std::span<const std::string_view> firstRows)
{
    if (header)
        return firstRows.empty() ? ColumnExtents{} : ruleExtents(*header, firstRows[0]);
    for (std::size_t i = 1; i < std::min<std::size_t>(firstRows.size(), 4); ++i)
        if (ColumnExtents x = ruleExtents(firstRows[i - 1], firstRows[i]); !x.empty())
            return x;
    return {};
}

namespace {

// The fields between a framed row's bars: the frame's bars at its ends (a
// bar opens and ends the row), doubled where the bars all are. 0 where it
// is no such row.
std::size_t framedFields(std::string_view row, bool doubled)
{
    const char* p = row.data();
    const char* const end = trimmedEnd(p, p + row.size());
    while (p < end && *p == ' ')
        ++p;
    ColumnExtents framed;
    framed.framedLeft = framed.framedRight = true;
    Pieces pieces;
    std::size_t n = 0;
    if (p == end || drawnAt(p, end, n) != Drawn::Bar || !framedPieces(p, end, framed, doubled, pieces))
        return 0;
    return pieces.size();
}

// Whether each row after the lines -skip passed over is a line of the
// table's drawing or cut at its columns, and one at least is cut.
bool rowsFit(const ColumnExtents& x, std::span<const std::string_view> rows)
{
    std::string cut;
    bool any = false;
    for (const std::string_view row : rows) {
        if (isTableFrame(row, x))
            continue;
        if (!cutAtExtents(row, x, cut))
            return false;
        any = true;
    }
    return any;
}

} // namespace

ColumnExtents framedRows(std::optional<std::string_view> header, std::span<const std::string_view> firstRows)
{
    // The number of fields of each row framed with single bars.
    std::vector<std::size_t> fields;
    for (const std::string_view row : firstRows) {
        if (isDrawnLine(row) || isRowCountLine(row))
            continue;
        const std::size_t n = framedFields(row, false);
        if (n == 0 && framedFields(row, true) == 0)
            return {};
        fields.push_back(n);
    }
    if (header && framedFields(*header, false) == 0 && framedFields(*header, true) == 0)
        return {};
    // What most rows hold (a names line among the rows may double its bars).
    std::size_t columns = 0, most = 0;
    for (const std::size_t n : fields) {
        const auto held = std::size_t(std::count(fields.begin(), fields.end(), n));
        if (n >= 2 && held > most) {
            columns = n;
            most = held;
        }
    }
    if (2 * most <= fields.size())
        return {};
    ColumnExtents x;
    x.runs.assign(columns, {0, SIZE_MAX});
    x.framedLeft = x.framedRight = x.atBars = true;
    return x;
}

ColumnExtents drawnColumns(std::optional<std::string_view> header, std::span<const std::string_view> firstRows,
                           std::span<const std::string_view> passedOver)
{
    if (ColumnExtents rule = ruleUnderNames(header, firstRows); !rule.empty())
        return rule;
    if (!passedOver.empty()) {
        // The rule among the lines passed over, with the names above it.
        std::vector<std::string_view> head(passedOver.begin(), passedOver.end());
        head.insert(head.end(), firstRows.begin(), firstRows.end());
        if (ColumnExtents rule = ruleUnderNames(header, head); !rule.empty() && rowsFit(rule, firstRows))
            return rule;
    }
    return framedRows(header, firstRows);
}

std::optional<int> namesBesideHeader(std::optional<std::string_view> above, std::string_view header,
                                     std::optional<std::string_view> below)
{
    // A frame or rule drawn with junctions, or a rule of dashes alone.
    const auto drawn = [](std::string_view line) { return isDrawnLine(line) || !ruleRuns(line).empty(); };
    if (!drawn(header))
        return 0;
    // The names line draws its bars at the rule's junctions, or holds a name
    // in each run of its dashes.
    if (above && !drawn(*above) && !ruleExtents(*above, header).empty())
        return -1;
    if (below && !drawn(*below) && !ruleExtents(*below, header).empty())
        return 1;
    return std::nullopt;
}

ColumnExtents columnsUnderNames(std::optional<std::string_view> header, std::span<const std::string_view> firstRows)
{
    if (header)
        return withoutCommentMarker(*header).size() == header->size() ? alignedExtents(*header, firstRows)
                                                                       : ColumnExtents{};
    if (firstRows.size() >= 2 && !rowHoldsNumber(firstRows[0]))
        return alignedExtents(firstRows[0], firstRows.subspan(1));
    return {};
}

std::string barBetweenBlanks(std::optional<std::string_view> header, std::span<const std::string_view> firstRows)
{
    const auto find = [](std::string_view row) -> std::string {
        const char* p = row.data();
        const char* const end = p + row.size();
        FieldText f;
        while (nextField(p, end, FieldStyle::Blank, f)) {
            std::size_t n = 0;
            if (!f.quoted && drawnAt(f.begin, f.end, n) == Drawn::Bar && f.begin + n == f.end)
                return std::string(f.begin, f.end);
        }
        return {};
    };
    if (header)
        if (std::string bar = find(*header); !bar.empty())
            return bar;
    for (const std::string_view row : firstRows)
        if (std::string bar = find(row); !bar.empty())
            return bar;
    return {};
}

} // namespace kro::import
