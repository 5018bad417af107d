#pragma once
// How the rows of a data file split into fields. A file has one separator
// style, decided once from its header row and its first data rows, and every
// reader of data rows (the loader, the import preview, live links and the
// pipe) splits with it:
//   Blank      runs of blanks, tabs, commas and semicolons are one separation
//              (blank-separated columns, ", " between fields, and files that
//              mix separators, such as "1, 2;3<TAB>4");
//   Comma      fields between commas, as spreadsheets and R's write.csv write
//              them: an empty field keeps its place;
//   Semicolon  the same between semicolons (R's write.csv2), where a comma
//              between digits is a decimal mark;
//   Tab        the same between single tabs, the blanks that pad a field
//              no part of it (tabulate's tsv);
//   Bar        the same between '|' (sqlite3's list mode, psql -A, and the
//              rows of psql's aligned output, whose blanks around each
//              field are no part of it);
//   BlanksOnly runs of blanks and tabs alone, in a blank-separated file whose
//              numbers write decimal commas (R's write.table(dec = ",")).
// In every style a field in double quotes is one field (its separators and
// blanks kept, the quotes removed, "" and \" inside read as one quote), and
// a separator at the very end of a row adds no field.
#include "import/numparse.h"
#include "import/tableextents.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kro::import {

enum class FieldStyle : std::uint8_t { Blank, Comma, Semicolon, Tab, BlanksOnly, Bar };

// Runs of blanks separate fields.
inline bool blankSeparated(FieldStyle s) { return s == FieldStyle::Blank || s == FieldStyle::BlanksOnly; }

// The character between fields of a style; 0 for the blank-separated ones.
inline char delimiterOf(FieldStyle s)
{
    switch (s) {
    case FieldStyle::Comma: return ',';
    case FieldStyle::Semicolon: return ';';
    case FieldStyle::Tab: return '\t';
    case FieldStyle::Bar: return '|';
    case FieldStyle::Blank:
    case FieldStyle::BlanksOnly: break;
    }
    return 0;
}

// The style a row shows on its own: one kind of delimiter (commas, or
// semicolons with at most decimal commas besides, or single tabs, or bars
// with no tab besides) gives that style; none, a mix, runs of tabs, or numbers set apart by blanks
// inside a delimited field ("1 2,5 3", "1.5 \t-3  100") give Blank.
FieldStyle rowStyle(std::string_view row);

// Whether a piece of the row between blanks, tabs, commas and semicolons
// begins with a number (a digit of any script).
bool rowHoldsNumber(std::string_view row);

// The data rows a file's style is decided from: at most its first
// kStyleRows rows that are neither comments nor blank, and the rows that
// begin within its first kStyleBytes.
inline constexpr std::size_t kStyleRows = 8;
inline constexpr std::size_t kStyleBytes = std::size_t(64) << 10;

// The style of a file from its header row and its first data rows (either
// may be absent). The header decides, unless its delimiter does not occur
// in the first data row while that row has fields of its own (a header
// "time, volts" above blank-separated numbers), or the row holds it among
// other separators and splits into as many fields as the header has names
// in the rows' own style only ("h1;h2;h3;h4" above "1, 2;3<TAB>4"): then
// the data rows decide, as they do without the header.
// A header of one name leaves it to the data rows; a header that mixes
// delimiters takes the data rows' delimiter when it holds that one
// ("dose;mg" is one name in a comma file).
// The data rows decide by the first row's own style, unless another style
// that a row shows gives more rows the same number of fields (a first row
// with an empty field between tabs, a note above the columns). A row with
// no number in it (column names read as data, "Nr;Temp, °C", a note) does
// not decide for the numbers below it, unless no row holds a number.
FieldStyle decideFieldStyle(std::optional<std::string_view> header, std::span<const std::string_view> firstRows);
inline FieldStyle decideFieldStyle(std::optional<std::string_view> header, std::optional<std::string_view> firstData)
{
    return firstData ? decideFieldStyle(header, std::span<const std::string_view>(&*firstData, 1))
                     : decideFieldStyle(header, std::span<const std::string_view>());
}

// How a file writes its fields and its numbers: which character separates
// fields, which is the decimal mark and which groups thousands. In a tab or
// semicolon file the decimal mark is decided from the numbers of the first
// data rows (the names line never votes), counting numbers beside units and
// currency ("12,5 %", "$3.50") as well:
//   decimalComma  a number shows the decimal comma ("2,588", "4,5E+03",
//                 "1.455,22", "1.242.801") and, in a tab file, none shows the
//                 decimal point: a comma between digits is the decimal mark
//                 and a point only groups thousands ("19.855" is 19855, as
//                 pandas reads it with thousands='.'; "1.5" is unclear);
//   decimalPoint  in a tab file, a number shows the decimal point ("3.50",
//                 "0.855", "1,250.5") and none the decimal comma: a comma
//                 between digits only groups thousands ("1,250" is 1250).
// Neither: the rows leave it open, and numbers are read as before the
// decision: a lone point is the decimal mark; in a semicolon file a comma
// between digits is one too and a number that can only be grouped is read
// as one ("931.800.000"), the numbers after the first rows that show the
// other reading being said (PointOrThousands, CommaMarks); elsewhere a
// comma groups thousands only inside quotes. A semicolon file is read with
// decimal commas when any number shows one (a point that contradicts it is
// said). A blank-separated file whose commas all stand between digits is
// read with decimal commas when a number shows one and none the decimal
// point, split at blanks and tabs alone (BlanksOnly); other blank files and
// comma files are never decided (their commas separate).
// A file that quotes its texts in single quotes (sqlite3's quote mode) has
// its rows read with them in double quotes (see requoted).
// In a comma file each column decides for itself, from the quoted numbers
// of the first rows (a spreadsheet exported in a decimal-comma locale
// quotes "22,625", "-12,5"): a comma no thousands separator reads ("-12,5",
// "1005,5", "12,75") and no number read only with the decimal point makes
// the column's commas decimal marks; a number read only with the point
// ("1,455.22", "931,800,000", "3.5") and none with a decimal comma makes
// them thousands separators. Elsewhere a quoted comma groups thousands, and
// "22,625" read so is said (see FieldKind::CommaThousands). The first 64
// columns decide (a bit each); the later ones read as undecided.
struct FieldFormat {
    FieldStyle style = FieldStyle::Blank;
    bool decimalComma = false;
    bool decimalPoint = false;
    bool singleQuotes = false;
    std::uint64_t commaColumns = 0;
    std::uint64_t pointColumns = 0;
    friend bool operator==(const FieldFormat&, const FieldFormat&) = default;
};

// The format a quoted field of a column is read in: with its column's
// decimal mark where the column decided one. Inside its quotes a comma
// separates nothing, so a decimal comma is read as between blanks; outside
// them a comma file's commas always separate.
constexpr FieldFormat quotedFieldFormat(FieldFormat format, int column)
{
    if (column < 64 && ((format.commaColumns | format.pointColumns) >> column & 1)) {
        format.decimalComma = format.commaColumns >> column & 1;
        format.decimalPoint = !format.decimalComma;
        if (format.decimalComma && format.style == FieldStyle::Comma)
            format.style = FieldStyle::BlanksOnly;
    }
    return format;
}

// Whether a file quotes its texts in single quotes, as sqlite3's quote mode
// writes them ('a, b', '' for a quote inside): a field of its header or
// first rows opens with an apostrophe that closes before a separator or the
// row's end, and none opens with one that does not (a word such as 'tis).
bool quotesWithApostrophes(std::optional<std::string_view> header, std::span<const std::string_view> firstRows);
// The row with its texts in single quotes put in double quotes, as the
// fields of every file are read: 'a, b' becomes "a, b", 'it''s' "it's", and
// 'say "hi"' "say ""hi""". The row itself where it holds none.
void requoted(std::string_view row, std::string& out);
inline std::string requoted(std::string_view row)
{
    std::string out;
    requoted(row, out);
    return out;
}
// Rows requoted, with views of them to hand on as rows are handed on.
struct RequotedRows {
    explicit RequotedRows(std::span<const std::string_view> rows)
    {
        texts.reserve(rows.size());
        for (const std::string_view row : rows)
            texts.push_back(requoted(row));
        views.assign(texts.begin(), texts.end());
    }
    std::vector<std::string> texts;
    std::vector<std::string_view> views;
};

// What the number at the start of a field says of the decimal mark, a sign
// and a currency sign before it and a unit after it passed over: Point when
// only a decimal point reads it ("570.21", "$3.50", "0.855"), Comma when
// only a decimal comma does ("18,55%", "1.245,50 €", "4,5E+03"),
// Either when both do ("1,250", "245.310"), None when it holds no mark or
// neither reads it ("12", "01.02.2026", "192.168.1.1").
enum class MarkReading : std::uint8_t { None, Point, Comma, Either };
MarkReading markReading(std::string_view field);

// A number written with the digits of another script (see
// scriptDigitLength) or with the Arabic decimal and thousands marks U+066B
// and U+066C, spelt in ASCII: each digit as its ASCII digit, U+066B as '.',
// U+066C as ',', the minus sign U+2212 as '-', and the direction marks
// U+061C, U+200E and U+200F that right-to-left locales write before a sign
// left out. arabicMarks: the text holds U+066B or U+066C (its commas then
// only group thousands). False, out untouched, where the text holds none of
// these digits and marks, or mixes the Arabic marks with '.' or ','.
bool asciiNumberText(std::string_view text, std::string& out, bool& arabicMarks);

// A text holds a byte beyond ASCII.
inline bool hasHighByte(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// The bytes of the currency sign ($, €, £, ¥) that opens a text; 0 for none.
std::size_t currencySignLength(std::string_view text);

// What the first rows showed of a file's decimal mark, for the note that
// says why a number was unclear.
struct MarkEvidence {
    bool decided = false;   // the marks were decided from the rows (tab and semicolon files)
    char decimal = 0;       // '.', ',' or 0: the rows left it open
    std::string point;      // the first number that only a decimal point reads
    std::string comma;      // the first number that only a decimal comma reads
};

// A file's number style as its first rows decide it: the format its rows
// are read in, what the rows showed, and in a file split at blanks the
// extents of its columns where a rule under the names gives them, or its
// names and rows line up (its rows that fit them are read as fields
// between tabs). borders: the bar ("|", "│") the first rows draw between
// their fields where no rule line marks the columns (the bars are then
// fields of their own, said in the notes). unsettled: where the names and
// rows line up in columns whose cells hold blanks, but the gaps do not tell
// which column a piece belongs to, its first text (the rows are then split
// at blanks, said in the notes).
struct NumberStyle {
    FieldFormat format;
    MarkEvidence marks;
    ColumnExtents columns;
    std::string borders;
    std::string unsettled;
};

// The style of a file from the same rows as decideFieldStyle, and its
// decimal mark from its first rows (never from the header). One rule for
// the loader, the parts of a large file, the import preview and live texts.
// passedOver: the first of the lines -skip passed over (see drawnColumns).
NumberStyle decideNumberStyle(std::optional<std::string_view> header, std::span<const std::string_view> firstRows,
                              std::span<const std::string_view> passedOver = {});
inline FieldFormat decideFieldFormat(std::optional<std::string_view> header, std::span<const std::string_view> firstRows)
{
    return decideNumberStyle(header, firstRows).format;
}

// A line whose first character that is not a blank or a tab is '#', and
// whose first field is no missing-value word (#N/A, #DIV/0! ...).
bool isCommentLine(std::string_view line);
// A line of reStructuredText markup around a table: a directive
// (".. csv-table:: Title") or one of its options (":widths: 20, 10, 10",
// ":header: "t", "v"").
bool isMarkupLine(std::string_view line);
// A line of blanks, tabs and line ends only.
bool isBlankLine(std::string_view line);

// The fields of a row in column order, quotes removed; the line end (CR,
// LF) is no part of the last field.
std::vector<std::string> splitFields(std::string_view row, FieldStyle style);
// The number of fields of a row.
std::size_t countFields(std::string_view row, FieldStyle style);
// The number of fields from p (where a field or the blanks before it begin)
// to the end of the row, as nextField hands them out; a row without quotes
// is counted in one pass.
std::size_t fieldsFrom(const char* p, const char* end, FieldStyle style);

// The number of fields a row of a file should hold: the names of its
// header row (named; 0 without one), unless most of its first rows hold
// more (a header that names only some columns): then what most of them
// hold (of two numbers held equally often, the larger). 0: unknown.
struct RowWidth {
    int fields = 0;
    bool named = false; // the header's names give it
    int usual = 0;      // what most of the first rows hold, or the names where
                        // a row holds them all (the rows short of them are
                        // short, however many)
};
RowWidth rowWidth(std::size_t named, std::span<const std::string_view> firstRows, FieldStyle style);

// The column names of a header row, split as the data rows are. A comment
// marker that opens the row ("# time volts", as numpy's savetxt and many
// loggers write it) names no column, nor does a backslash that ends it
// (pandas' mark that a wide table goes on in another block of columns).
// Where the rows hold dataFields fields (0: unknown) and the style makes one
// name of a row whose own delimiter splits it into as many names, or one
// fewer (row names), the row is split at its own delimiter ("a;b;c" above
// rows split at tabs): the names line is the header, the rows keep their
// split.
std::vector<std::string> headerNames(std::string_view row, FieldStyle style, std::size_t dataFields = 0);
// The header row with its opening comment marker removed.
std::string_view withoutCommentMarker(std::string_view row);
// A header of one name fewer than the data rows have fields (R's
// write.table, whose row names have no name): the names belong to the last
// columns, so an empty name goes first.
void alignHeaderNames(std::vector<std::string>& names, std::size_t dataFields);

// A field that stands for a missing value: empty, NA, N/A, n/a, NaN, nan,
// NAN, -nan, -NaN, #NA, NULL, null, Null, #N/A, <NA>, a lone "." or "-", NaN
// as an old compiler's C runtime prints it (1.#IND, -1.#IND00, 1.#QNAN0 ...),
// or a spreadsheet's error value: in English (#DIV/0!, #VALUE!, #REF!,
// #NAME?, #NUM!, #NULL!), German (#NV, #WERT!, #BEZUG!, #ZAHL!), French
// (#VALEUR!, #NOM?, #NOMBRE!, #NUL!), Spanish and Portuguese (#¡VALOR!,
// #¡DIV/0!, #¡REF!, #¿NOMBRE?, #¡NUM!, #¡NULO!, #N/D, #NÚM!, #VALOR!, #NULO!,
// #NOME?), Italian (#VALORE!, #RIF!, #NULLO!), Dutch (#WAARDE!, #N/B,
// #GETAL!, #DEEL/0!, #VERW!, #NAAM?, #LEEG!), Polish (#DZIEL/0!, #LICZBA!,
// #WARTOŚĆ!), Russian (#Деление на 0!, #ДЕЛ/0!, #ЗНАЧ!, #ССЫЛКА!, #ИМЯ?,
// #ЧИСЛО!, #Н/Д, #ПУСТО!), and "Err:" with three digits (Err:502).
bool isMissingWord(std::string_view text);

// Infinity and NaN as the C runtime of an old compiler prints them: a sign,
// "1.#INF", "1.#IND", "1.#QNAN" or "1.#SNAN", the digits of the precision
// asked for ("1.#INF00", "-1.#IND00", "1.#QNAN0") and the exponent of the e
// format ("1.#INF00e+000"). None for any other text; negative is set for a
// minus sign.
enum class OldRuntimeValue : std::uint8_t { None, Infinity, NaN };
OldRuntimeValue oldRuntimeValue(std::string_view text, bool& negative);

// What a field of a number role holds.
enum class FieldKind : std::uint8_t {
    Number,  // a number and nothing else
    Leading, // a number with text after it ("19-Sep-03", "5V"), or a
             // hexadecimal integer ("0x1A"): read as that number, and said
    Text,    // text without a number: missing
    Missing, // empty, or a missing-value word
    Unclear, // digits and marks that are no clear number ("1,5" in a comma
             // file, "192.168.1.1"): missing, never its leading part
    Continued, // a number whose text goes on past it: an exponent after a
               // blank and more ("2.5 e-9 s"), the mark of a wrapped line
               // ("113.6.", and ".   25" that goes on under it), digits after
               // a blank ("1 234" between commas): missing, never its
               // leading part
    // In a semicolon file whose first rows show no decimal comma, numbers
    // that tell of the decimal mark: both are read as numbers, and a file
    // that holds both is said.
    PointOrThousands, // a point before three digits ("19.855"), read as the
                      // decimal mark
    CommaMarks,       // a decimal comma or points grouping thousands
                      // ("2,5", "1.242.801")
    // A quoted number whose one comma stands before three digits ("22,625")
    // where nothing decided the decimal mark: read with the comma grouping
    // thousands (22625), and said.
    CommaThousands
};

// A kind that gives the field's number.
inline bool holdsNumber(FieldKind k)
{
    return k == FieldKind::Number || k == FieldKind::Leading || k == FieldKind::PointOrThousands
        || k == FieldKind::CommaMarks || k == FieldKind::CommaThousands;
}

// The number at the start of [p, end) (see readLeadingDouble); where a
// comma between digits may be the decimal mark (a semicolon file, or a file
// of decimal commas) it is read as one, and in a file of decimal commas the
// number ends before a point (numberFieldKind reads the point as grouping
// thousands, or finds it unclear). Returns where the number ended (p when
// there is none).
const char* readDecimalComma(const char* p, const char* q, const char* end, FieldStyle style, double& value);
inline const char* readFieldNumber(const char* p, const char* end, FieldFormat format, double& value)
{
    const char* q = readLeadingDouble(p, end, value);
    if (q > p && (format.decimalComma || format.style == FieldStyle::Semicolon)) {
        if (format.decimalComma)
            for (const char* d = p; d < q; ++d)
                if (*d == '.') {
                    q = d;
                    break;
                }
        if (q + 1 < end && *q == ',')
            return readDecimalComma(p, q, end, format.style, value);
    }
    return q;
}

// What a field's text [begin, end) holds, given where its number ended and
// the value read.
inline FieldKind fieldKind(const char* begin, const char* end, const char* numberEnd, double value)
{
    if (begin == end)
        return FieldKind::Missing;
    if (numberEnd == begin)
        return isMissingWord(std::string_view(begin, std::size_t(end - begin))) ? FieldKind::Missing : FieldKind::Text;
    if (value != value)
        return FieldKind::Missing; // nan, -nan
    if (numberEnd != end) // "-1.#IND" begins with a number too
        return isMissingWord(std::string_view(begin, std::size_t(end - begin))) ? FieldKind::Missing : FieldKind::Leading;
    const char* d = begin + (*begin == '+' || *begin == '-');
    return end - d >= 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X') ? FieldKind::Leading : FieldKind::Number;
}

// A field of a number role whose plain number stops at a ',' or '.'
// before a digit: a number with thousands separators where its grouping is
// clear (Number, value set; CommaMarks in a semicolon file whose first rows
// left the decimal mark open; Leading, value set, where a unit follows it:
// "2.243,83 €"), else Unclear. A file of decimal commas groups with
// points, one of decimal points with commas; where the rows left it open
// the semicolon file groups with points, the others with commas inside
// quotes only (an unquoted "1,455" in a tab file may hold a decimal comma).
// Commas group lakhs too ("2,07,372.49").
FieldKind groupedFieldKind(const char* begin, const char* end, FieldFormat format, bool quoted, double& value);

// Whether a blank inside a field may group thousands: between tabs or
// semicolons, where blanks separate no fields, and inside quotes.
inline bool blanksGroup(FieldStyle style, bool quoted = false)
{
    return quoted || style == FieldStyle::Tab || style == FieldStyle::Semicolon;
}

// A field of a number role whose plain number stops at a group mark (see
// groupMarkLength: a no-break or thin space, an apostrophe, or a blank
// where blanks group) before a digit: the number with its digits grouped by
// that mark ("12 345,67", "1'234.50", "58 212 109") and the file's decimal
// mark, or where its first rows left the mark open the one after the groups.
// The kinds and values of groupedFieldKind.
FieldKind markGroupedFieldKind(const char* begin, const char* end, std::string_view mark, FieldFormat format,
                               double& value);

// For a number of a semicolon file whose first rows show no decimal comma:
// PointOrThousands, CommaMarks or Number (see FieldKind).
FieldKind decimalMarkKind(const char* begin, const char* end);

// For a field that holds text after its number, or text first: the
// numbers spreadsheets and other writers write that the plain reading stops
// inside of. Digits of other scripts and the Arabic marks (see
// asciiNumberText: "١٥٬٢٣٤٫١٢٥" is 15234.125, "१०,४८,५७६" 1048576 where
// the file's commas group thousands); thousands separators
// (groupedFieldKind, markGroupedFieldKind); the minus sign U+2212 of
// numbers shown formatted ("−1.25E−03" is -0.00125); C's hexadecimal
// floating point ("-0x1.4p+1"); an accounting format's sign after the
// number ("4,210.75-" is -4210.75, "0,50+" 0.5); Fortran's exponents
// ("-0.8641975D+06", "0.100000-149" is 1e-150); fractions ("1/4", "1  3/4",
// read as 0.25 and 1.75; one over zero is text); an old C runtime's infinity
// ("1.#INF00", "-1.#INF00"); an exponent that a printer set apart by a
// blank ("-1.5 e-9", as R's tibbles print it, is -1.5e-9). Text that goes
// on with the number otherwise is Continued (see FieldKind). Anything else
// keeps the kind given.
FieldKind spreadsheetNumberKind(const char* begin, const char* end, const char* numberEnd, FieldFormat format,
                                bool quoted, FieldKind kind, double& value);

// fieldKind for a field of a number role, the numbers of spreadsheets read.
// The plain number stays on the fast path: only a field with text after its
// number, or text first, is looked at again, and in a semicolon file whose
// rows left the decimal mark open a number's marks.
inline FieldKind numberFieldKind(const char* begin, const char* end, const char* numberEnd, FieldFormat format,
                                 bool quoted, double& value)
{
    const FieldKind kind = fieldKind(begin, end, numberEnd, value);
    if (kind == FieldKind::Number)
        return format.style == FieldStyle::Semicolon && !format.decimalComma ? decimalMarkKind(begin, end) : kind;
    if (kind == FieldKind::Leading || kind == FieldKind::Text)
        return spreadsheetNumberKind(begin, end, numberEnd, format, quoted, kind, value);
    return kind;
}

// ---- The scanning kernel the line parser runs per field. ----

inline bool isBlankSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; }
inline bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// The closing quote of a quoted field that opens at p (*p == '"'), or
// nullptr when the line holds none: then the quote is an ordinary
// character. escaped is set when the text holds "" or \".
inline const char* closingQuote(const char* p, const char* end, bool& escaped)
{
    escaped = false;
    for (const char* q = p + 1; q < end; ++q) {
        if (*q == '\\' && q + 1 < end && q[1] == '"') {
            escaped = true;
            ++q;
        } else if (*q == '"') {
            if (q + 1 < end && q[1] == '"') {
                escaped = true;
                ++q;
            } else {
                return q;
            }
        }
    }
    return nullptr;
}

// The text of a quoted field with its escaped quotes read.
std::string unescapeQuoted(const char* begin, const char* end);

// Past the blanks that may stand before a field's text: the separators of
// the Blank style, the blanks (and tabs, but in the Tab style) of the others.
// (BlanksOnly skips what Comma does.)
inline const char* fieldStart(const char* p, const char* end, FieldStyle style)
{
    if (style == FieldStyle::Blank) {
        while (p < end && isBlankSeparator(*p))
            ++p;
    } else {
        const bool tabs = style != FieldStyle::Tab;
        while (p < end && (*p == ' ' || (tabs && *p == '\t')))
            ++p;
    }
    return p;
}

// Nothing but line ends and blanks from p on: the line holds no further
// field (also after a separator at its end).
inline bool restIsEmpty(const char* p, const char* end)
{
    for (; p < end; ++p)
        if (!isLineEnd(*p) && *p != ' ' && *p != '\t')
            return false;
    return true;
}

// The text of one field: inside its quotes when it is quoted.
struct FieldText {
    const char* begin = nullptr;
    const char* end = nullptr;
    bool quoted = false;
    bool escaped = false; // quoted, with "" or \" inside
};

// Where the field that starts at p ends: at the next separator of the style
// or the end of the line.
inline const char* fieldEnd(const char* p, const char* end, FieldStyle style)
{
    if (style == FieldStyle::Blank) {
        while (p < end && !isBlankSeparator(*p))
            ++p;
    } else if (style == FieldStyle::BlanksOnly) {
        while (p < end && *p != ' ' && *p != '\t')
            ++p;
    } else {
        const char d = delimiterOf(style);
        while (p < end && *p != d)
            ++p;
    }
    return p;
}

// The end of a field's text without the blanks and line ends after it.
inline const char* trimmedEnd(const char* begin, const char* end)
{
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || isLineEnd(end[-1])))
        --end;
    return end;
}

// The text of a field that a number is read from: without the blanks and
// line ends around it, inside quotes as outside them (" 1/2  ").
inline void trimBlanks(const char*& begin, const char*& end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    end = trimmedEnd(begin, end);
}

// The field that starts at or after p (past the separator of the field
// before); false when the line holds no further field. p moves past the
// field and its separator.
inline bool nextField(const char*& p, const char* end, FieldStyle style, FieldText& f)
{
    p = fieldStart(p, end, style);
    if (p == end || (isLineEnd(*p) && restIsEmpty(p, end)))
        return false;
    const char* e = nullptr;
    if (*p == '"') {
        bool escaped = false;
        if (const char* q = closingQuote(p, end, escaped)) {
            f = {p + 1, q, true, escaped};
            e = fieldEnd(q + 1, end, style);
        }
    }
    if (!e) {
        e = fieldEnd(p, end, style);
        f = {p, trimmedEnd(p, e), false, false};
    }
    p = e;
    if (style != FieldStyle::Blank && p < end)
        ++p; // the delimiter
    return true;
}

} // namespace kro::import
