#include "import/lineparser.h"

#include "core/stringutils.h"
#include "import/fieldsplit.h"
#include "import/numparse.h"
#include "import/textcodec.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Separators inside a date or time text.
inline bool isDateSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == ',' || c == ';';
}

// value * mul / div + add - sub; with the neutral scaling only the sum
// remains (which turns -0 into +0 as the full formula does).
template <typename Scale>
inline double scaled(double v, const Scale& s, bool neutral)
{
    return neutral ? v + 0.0 : v * s.mul / s.div + s.add - s.sub;
}

int countFormatSeparators(const std::string& format)
{
    return static_cast<int>(std::count_if(format.begin(), format.end(), [](char c) {
        return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r' || c == '\n';
    }));
}

const FileObject& unsetSource()
{
    static const FileObject source(QStringLiteral("%Y-%m-%d"), QStringLiteral("%Y-%m-%d %H:%M:%S%F"),
                                   QStringLiteral("%H:%M:%S%F"));
    return source;
}

const char* const kNaNx = "Parsing Error: NaN value read in x column. This data point will be discarded.";
const char* const kInfx = "Parsing Error: Inf value read in x column. This data point will be discarded.";
const char* const kNaNy = "Parsing Error: NaN value read in y column. This data point will be discarded.";
const char* const kInfy = "Parsing Error: Inf value read in y column. This data point will be discarded.";
const char* const kOutDate = "Parsing Error: Out of data while reading date column.";
const char* const kOutTime = "Parsing Error: Out of data while reading time column.";
const char* const kOutDatetime = "Parsing Error: Out of data while reading datetime column.";
const char* const kNoNumber = "Parsing Error: No number read in x or y columns. This line will be discarded.";

} // namespace

LineParser::LineParser() { setupDateTime(unsetSource()); }

LineParser::LineParser(const FileObject& source) { setupDateTime(source); }

void LineParser::setupDateTime(const FileObject& source)
{
    m_source = &source;
    const std::string dateFormat = source.m_dateFormat.toStdString();
    const std::string timeFormat = source.m_timeFormat.toStdString();
    const std::string datetimeFormat = source.m_datetimeFormat.toStdString();
    const int d = source.m_dateColumn;
    const int t = source.m_timeColumn;
    if (d < 0 && t < 0)
        m_combinedFormat = datetimeFormat;
    else if (d >= 0 && (t < 0 || d < t))
        m_combinedFormat = t < 0 ? dateFormat : dateFormat + ' ' + timeFormat;
    else
        m_combinedFormat = d < 0 ? timeFormat : timeFormat + ' ' + dateFormat;
    m_dateSeparators = countFormatSeparators(dateFormat);
    m_datetimeSeparators = countFormatSeparators(datetimeFormat);
    m_timeSeparators = countFormatSeparators(timeFormat);
    m_reader.setFormat(m_combinedFormat);
    // A format that holds no field reads nothing of its column's texts.
    m_formatWithoutField.clear();
    for (const auto& [column, format] : {std::pair{d, &dateFormat}, std::pair{t, &timeFormat},
                                         std::pair{source.m_datetimeColumn, &datetimeFormat}})
        if (column >= 0 && m_formatWithoutField.empty() && !kro::import::DateTimeReader(*format).holdsField())
            m_formatWithoutField = *format;

    const std::size_t ny = source.m_yColumns.size();
    const XScale& xs = source.m_xScale;
    m_xNeutral = xs.mul == 1 && xs.div == 1 && xs.add == 0 && xs.sub == 0;
    m_yNeutral.clear();
    for (const YColumn& y : source.m_yColumns)
        m_yNeutral.push_back(y.mul == 1 && y.div == 1 && y.add == 0 && y.sub == 0);
    m_y.assign(ny, 0.0);
    m_yRead.assign(ny, 0);
    m_notes.clear();
    m_notes.style = m_format.style;

    // Roles by column.
    m_lastColumn = -1;
    auto widen = [&](int c) { m_lastColumn = std::max(m_lastColumn, c); };
    widen(source.m_xColumn);
    widen(source.m_zColumn);
    widen(source.m_dateColumn);
    widen(source.m_timeColumn);
    widen(source.m_datetimeColumn);
    widen(source.m_labelColumn);
    widen(source.m_keyColumn);
    for (const YColumn& y : source.m_yColumns)
        widen(y.column);
    // Only the columns with a role are listed, in column order: a column
    // number far out costs nothing but the fields a line holds.
    m_columns.clear();
    auto entry = [&](int c) -> ColumnRoles& {
        auto it = std::lower_bound(m_columns.begin(), m_columns.end(), c,
                                   [](const ColumnRoles& e, int column) { return e.column < column; });
        if (it == m_columns.end() || it->column != c)
            it = m_columns.insert(it, ColumnRoles{c, 0, {}});
        return *it;
    };
    auto mark = [&](int c, Role r) {
        if (c >= 0)
            entry(c).roles |= r;
    };
    // Dates and times give x; an x column beside them (a live link's
    // mapping keeps one) is not read.
    const int xColumn = source.hasDateOrTime() ? -1 : source.m_xColumn;
    mark(xColumn, X);
    for (std::size_t i = 0; i < ny; ++i) {
        const int c = source.m_yColumns[i].column;
        if (c >= 0) {
            ColumnRoles& e = entry(c);
            e.roles |= Y;
            e.ys.push_back(static_cast<int>(i));
        }
    }
    mark(source.m_dateColumn, DATE);
    mark(source.m_timeColumn, TIME);
    mark(source.m_datetimeColumn, DATETIME);
    mark(source.m_zColumn, Z);
    mark(source.m_labelColumn, LABEL);
    mark(source.m_keyColumn, KEY);
    m_events.reserve(m_columns.size());
    m_rowFields = 0;
    m_rowFieldsNamed = false;
    m_usualFields = 0;
    m_scanLast = m_lastColumn;

    // The columns asked for, by their options, for the note of a column
    // that no line reaches.
    auto ask = [&](const char* option, int c) {
        if (c >= 0)
            m_notes.asked.push_back({option, c});
    };
    ask("-x", xColumn);
    for (const YColumn& y : source.m_yColumns)
        ask("-y", y.column);
    ask("-z", source.m_zColumn);
    ask("-d", source.m_dateColumn);
    ask("-t", source.m_timeColumn);
    ask("-dt", source.m_datetimeColumn);
    ask("-k", source.m_keyColumn);
    ask("-pntlbl", source.m_labelColumn);
}

void LineParser::setRowFields(int fields, bool named, int usual)
{
    m_rowFields = std::max(fields, 0);
    m_rowFieldsNamed = named;
    m_usualFields = std::max(usual, 0);
    m_notes.usualFields = m_usualFields;
    // A row is looked at up to one field past what it should hold.
    m_scanLast = std::max(m_lastColumn, m_rowFields);
    m_notes.rowFields = m_rowFields;
    m_notes.rowFieldsNamed = named;
}

void LineParser::resetDateErrors()
{
    m_dateErrors = 0;
    m_firstErrorFormat.clear();
    m_firstErrorText.clear();
}

void LineParser::noteDateError(const std::string& text)
{
    if (m_dateErrors == 0) {
        m_firstErrorFormat = m_formatWithoutField.empty() ? m_combinedFormat : m_formatWithoutField;
        m_firstErrorText = text;
    }
    m_lineDateError = true;
    ++m_dateErrors;
}

double LineParser::dateTimeToMjd(const std::string& text)
{
    kro::import::CalendarTime t;
    if (!m_formatWithoutField.empty() || !m_reader.read(text, t)) {
        m_unreadOffset = false;
        m_roundingStep = 0.0;
        m_unreadAt = std::string::npos;
        m_leapSecond = false;
        noteDateError(text);
        return 0.0;
    }
    m_unreadOffset = t.unreadOffset;
    m_unreadAt = unreadFrom(text, t.used);
    m_leapSecond = t.leapSecond;
    // The half day of PM (or of 12 AM) goes into the fields, so that the
    // instant is rounded once.
    if (m_pm)
        t.hour += 12;
    if (m_am12)
        t.hour -= 12;
    const double mjd = kro::import::mjdFromCalendar(t);
    m_roundingStep = kro::import::roundingStep(t, mjd);
    return mjd;
}

std::size_t LineParser::unreadFrom(const std::string& text, std::size_t used) const
{
    const std::size_t from = text.find_first_not_of(" \t\r\n", used);
    if (from == std::string::npos)
        return std::string::npos;
    // The half of the day after a time, which the hour takes (noteAmPm).
    if (m_source->m_timeColumn >= 0) {
        const std::size_t to = text.find_last_not_of(" \t\r\n");
        const std::string_view rest(text.data() + from, to + 1 - from);
        if (rest == "AM" || rest == "PM" || rest == "am" || rest == "pm")
            return std::string::npos;
    }
    return used;
}

double LineParser::xFromDateTime(const std::string& text)
{
    const double v = dateTimeToMjd(text);
    const XScale& s = m_source->m_xScale;
    return v * s.mul / s.div + s.add - s.sub;
}

void LineParser::noteAmPm(const std::string& time)
{
    // The hour is the first run of digits as collected.
    const auto digit = std::find_if(time.begin(), time.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digit == time.end())
        return;
    const auto digitsEnd = std::find_if(digit, time.end(), [](char c) { return c < '0' || c > '9'; });
    const bool twelve = std::string(digit, digitsEnd) == "12";
    if (time.find("PM") != std::string::npos || time.find("pm") != std::string::npos)
        m_pm = !twelve;
    else if (time.find("AM") != std::string::npos || time.find("am") != std::string::npos)
        m_am12 = twelve;
}

void LineParser::completePiece(std::string& piece, const std::string& earlier, bool last, bool& xRead)
{
    if (!last) {
        piece.push_back(' ');
        return;
    }
    m_datetimeText = earlier + piece;
    m_x = xFromDateTime(m_datetimeText);
    xRead = true;
}

bool LineParser::collect(const char* p, const char* end, int sep, std::string& out)
{
    int seen = 0;
    for (; p < end; ++p) {
        const char c = *p;
        const bool isSep = isDateSeparator(c);
        if (isSep && seen >= sep)
            return true;
        out.push_back(c);
        if (isSep)
            ++seen;
    }
    // The line ended: the text is complete when it holds all its pieces and
    // does not end in a separator (the last line of a file often has no
    // terminator). A text of nothing at all is left to the date reader,
    // which fails on it.
    return out.empty() || (seen >= sep && !isDateSeparator(out.back()));
}

void LineParser::parseLine(const char* line, bool header) { parseLine(line, line + std::strlen(line), header); }

void LineParser::parseLine(const char* begin, const char* end, bool header)
{
    if (header) {
        readTitles(begin, end, 0);
        return;
    }
    switch (parseData(begin, end)) {
    case LineParserException::OUT_OF_DATA: throw OutOfData(m_errorMessage);
    case LineParserException::NAN_VALUE: throw NaNExcept(m_errorMessage);
    case LineParserException::INF_VALUE: throw InfExcept(m_errorMessage);
    case LineParserException::NO_NUMBER: throw NoNumberExcept(m_errorMessage);
    default: break;
    }
}

int LineParser::parseCut(const char* p, const char* end)
{
    if (m_format.singleQuotes) {
        kro::import::requoted(std::string_view(p, std::size_t(end - p)), m_requotedRow);
        p = m_requotedRow.data();
        end = p + m_requotedRow.size();
        if (m_extents.empty())
            return parseFields(p, end);
    }
    const std::string_view line(p, std::size_t(end - p));
    if (kro::import::isTableFrame(line, m_extents)) {
        // The rule under the names, a frame, a count of rows: no data, and
        // nothing to say.
        parseFields(end, end);
        m_lineComplete = false;
        m_frame = true;
        m_heldBack = false;
        ++m_notes.frames;
        return 0;
    }
    if (!kro::import::cutAtExtents(line, m_extents, m_alignedRow, &m_wrappedCells)) {
        m_wrappedCells = 0;
        const bool above = (m_extents.atBars || m_extents.markup == kro::import::Markup::Latex) && !m_tableBegun;
        // A line above the rows framed by bars or of a LaTeX table (a
        // title, org-mode's "#+RESULTS:"); or a row of numbers that does
        // not fit a table whose rows are never read by position.
        const bool misfit = !above && m_extents.leavesOutMisfits() && kro::import::rowHoldsNumber(line);
        if ((above || misfit) && !kro::import::isCommentLine(line) && !kro::import::isBlankLine(line)) {
            parseFields(end, end);
            m_lineComplete = false;
            m_frame = true;
            m_heldBack = false;
            if (above)
                m_notes.noteLineAbove(line, m_extents.markup);
            else
                m_notes.noteMisfit(line, m_extents.markup);
            return 0;
        }
        return parseFields(p, end);
    }
    m_tableBegun = true;
    if (m_wrappedCells && kro::import::onlyWrappedRest(m_alignedRow, m_wrappedCells)) {
        // The rest of the cells psql's wrapped format cut on the lines
        // above: part of that row's drawing, said there.
        parseFields(end, end);
        m_wrappedCells = 0;
        m_lineComplete = false;
        m_frame = true;
        ++m_notes.frames;
        return 0;
    }
    const kro::import::FieldStyle style = m_format.style;
    m_format.style = kro::import::FieldStyle::Tab;
    m_wholeRow = line;
    const int failure = parseFields(m_alignedRow.data(), m_alignedRow.data() + m_alignedRow.size());
    m_wholeRow = {};
    m_wrappedCells = 0;
    m_format.style = style;
    return failure;
}

int LineParser::parseFields(const char* p, const char* const end)
{
    using kro::import::FieldKind;
    using kro::import::FieldStyle;
    using kro::import::FieldText;
    const FileObject& src = *m_source;
    m_dateText.clear();
    m_timeText.clear();
    m_datetimeText.clear();
    m_lineDateError = false;
    m_offsetRole = 0;
    m_unreadOffset = false;
    m_unreadRole = 0;
    m_unreadAt = std::string::npos;
    m_leapSecond = false;
    m_leapColumn = -1;
    m_roundingStep = m_roundedStep = 0.0;
    m_pm = m_am12 = false;
    m_annotation.x = m_annotation.y = NOT_SET;
    m_annotation.text.clear();
    m_fieldCount = 0;
    std::fill(m_yRead.begin(), m_yRead.end(), 0);
    m_zRead = false;
    m_comment = false;
    m_frame = false;
    m_numberRead = false;
    m_heldBack = false;
    m_events.clear();
    if (kro::import::isCommentLine(std::string_view(p, std::size_t(end - p)))) {
        m_comment = true;
        m_lineComplete = false;
        ++m_notes.comments;
        return 0;
    }
    const char* const lineBegin = p;
    // The markup of a table in a document (reStructuredText's directive and
    // its options) is no row, and nothing to say.
    if (const char* c = p; (c < end && (*c == ' ' || *c == ':' || *c == '.'))) {
        while (c < end && (*c == ' ' || *c == '\t'))
            ++c;
        if (c < end && (*c == ':' || *c == '.')
            && kro::import::isMarkupLine(std::string_view(c, std::size_t(end - c)))) {
            m_lineComplete = false;
            m_frame = true;
            ++m_notes.frames;
            return 0;
        }
    }
    const FieldStyle style = m_format.style;
    if (style == FieldStyle::Bar && kro::import::isBarTableFrame(std::string_view(p, std::size_t(end - p)))) {
        m_lineComplete = false;
        m_frame = true;
        ++m_notes.frames;
        return 0;
    }
    const bool needsX = src.m_xColumn >= 0 || src.m_xColumn == FileObject::X_FROM_DATETIME;
    bool xRead = false;
    bool keyRead = src.m_keyColumn < 0;
    const bool labelled = src.m_labelColumn >= 0;
    // Whether an x or y field held a number, and whether one held text
    // without a number.
    bool numberSeen = false;
    bool textSeen = false;
    // A field that goes on with the number of a wrapped cell above.
    bool wrapSeen = false;
    // A date or time piece of the line is missing: no x from them.
    bool pieceMissing = false;
    const int dateErrorsBefore = m_dateErrors;

    int field = 0;
    auto nextRoles = m_columns.cbegin();
    for (;;) {
        p = kro::import::fieldStart(p, end, style);
        if (p == end || (kro::import::isLineEnd(*p) && kro::import::restIsEmpty(p, end)))
            break;
        if (field > m_lastColumn) {
            // No role beyond here: the count only needs to pass every
            // column, and the fields a row should hold.
            if (field <= m_scanLast)
                field += int(std::min<std::size_t>(kro::import::fieldsFrom(p, end, style), INT_MAX - field));
            break;
        }
        std::uint16_t roles = 0;
        const std::vector<int>* ys = nullptr;
        if (nextRoles != m_columns.cend() && nextRoles->column == field) {
            roles = nextRoles->roles;
            ys = &nextRoles->ys;
            ++nextRoles;
        }
        FieldText f;
        if (!roles) {
            kro::import::nextField(p, end, style, f);
            ++field;
            continue;
        }
        const char* const fieldBegin = p;
        const bool numeric = roles & (X | Y | Z);
        double value = 0.0;
        const char* numberEnd = nullptr;
        if (numeric && ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.')) {
            // A number that starts the field holds no separator: the
            // field's end is looked for from the number's end on.
            numberEnd = kro::import::readFieldNumber(p, end, m_format, value);
            const char* e = kro::import::fieldEnd(numberEnd, end, style);
            f = {p, kro::import::trimmedEnd(p, e), false, false};
            p = e;
            if (style != FieldStyle::Blank && p < end)
                ++p;
        } else {
            kro::import::nextField(p, end, style, f);
        }
        if (numeric) {
            const char* cb = f.begin;
            const char* ce = f.end;
            // A quoted number is read with its column's decimal mark.
            const kro::import::FieldFormat format = f.quoted ? kro::import::quotedFieldFormat(m_format, field) : m_format;
            if (!numberEnd) {
                kro::import::trimBlanks(cb, ce);
                numberEnd = kro::import::readFieldNumber(cb, ce, format, value);
            }
            FieldKind kind = kro::import::numberFieldKind(cb, ce, numberEnd, format, f.quoted, value);
            // A cell psql's wrapped format cut: its number goes on below.
            if (m_wrappedCells && field < 64 && (m_wrappedCells >> field & 1) && kro::import::holdsNumber(kind))
                kind = FieldKind::Continued;
            if (kind != FieldKind::Number)
                m_events.push_back({field, kind, cb, ce, value});
            const bool isNumber = kro::import::holdsNumber(kind);
            if (roles & (X | Y)) {
                numberSeen |= isNumber;
                textSeen |= kind == FieldKind::Text;
                wrapSeen |= kind == FieldKind::Continued && *cb == '.';
            }
            if ((roles & X) && isNumber) {
                m_x = scaled(value, src.m_xScale, m_xNeutral);
                if (std::isnan(m_x))
                    return failNotFinite(LineParserException::NAN_VALUE, kNaNx, field, cb, ce, value, p, end,
                                         std::size_t(nextRoles - m_columns.cbegin()));
                if (std::isinf(m_x))
                    return failNotFinite(LineParserException::INF_VALUE, kInfx, field, cb, ce, value, p, end,
                                         std::size_t(nextRoles - m_columns.cbegin()));
                xRead = true;
                if (labelled)
                    m_annotation.x = m_x;
            }
            if ((roles & Y) && isNumber) {
                for (const int i : *ys) {
                    const double y = scaled(value, src.m_yColumns[std::size_t(i)], m_yNeutral[std::size_t(i)]);
                    if (std::isnan(y))
                        return failNotFinite(LineParserException::NAN_VALUE, kNaNy, field, cb, ce, value, p, end,
                                             std::size_t(nextRoles - m_columns.cbegin()));
                    if (std::isinf(y))
                        return failNotFinite(LineParserException::INF_VALUE, kInfy, field, cb, ce, value, p, end,
                                             std::size_t(nextRoles - m_columns.cbegin()));
                    m_y[std::size_t(i)] = y;
                    m_yRead[std::size_t(i)] = 1;
                    if (labelled)
                        m_annotation.y = y;
                }
            }
            if ((roles & Z) && isNumber) {
                m_z = value;
                m_zRead = true;
            }
        }
        if (roles & (DATE | TIME | DATETIME)) {
            if (const int kind = readDateTimeField(roles, f, fieldBegin, end, field, numeric, pieceMissing, xRead))
                return kind;
        }
        if (roles & (LABEL | KEY))
            readTextRoles(roles, f, keyRead);
        ++field;
    }
    m_fieldCount = field;
    // A line whose date or time gave x is data, whatever its y fields hold.
    const bool dateRead = xRead && !m_lineDateError;
    m_numberRead = numberSeen || dateRead;
    // Not a data line: its date or time text failing to read is no date
    // error either.
    const auto noDates = [&] {
        m_dateErrors = dateErrorsBefore;
        if (m_dateErrors == 0) {
            m_firstErrorFormat.clear();
            m_firstErrorText.clear();
        }
        m_lineDateError = false;
        m_lineComplete = false;
    };
    // A line that only goes on with the cells of a wrapped row above (psql's
    // wrapped format) is part of that row's drawing: the number it
    // continues was said there.
    if (wrapSeen && !numberSeen && !textSeen && !dateRead) {
        noDates();
        m_frame = true;
        ++m_notes.frames;
        return 0;
    }
    if (!m_numberRead && field > 0) {
        // A line of dots: asciidoc's "...." around psql's count of rows, or
        // the row pandas prints for the rows it leaves out.
        if (const std::size_t dots = kro::import::dotPieces(std::string_view(lineBegin, std::size_t(end - lineBegin)))) {
            noDates();
            m_frame = true;
            if (dots == 1)
                ++m_notes.frames;
            else
                m_notes.noteLeftOutRows(m_wholeRow.empty() ? std::string_view(lineBegin, std::size_t(end - lineBegin))
                                                           : m_wholeRow);
            return 0;
        }
    }
    // Without an x column (points numbered by line) a word in a y column is
    // text of that column, counted as with an x column that was read.
    if (needsX && textSeen && !numberSeen && !dateRead) {
        noDates();
        return fail(LineParserException::NO_NUMBER, kNoNumber);
    }
    if (m_holdRows && !m_numberRead && field > 0) {
        noDates();
        m_heldBack = true;
        return 0;
    }
    noteLineEvents();
    if (m_offsetRole)
        noteUnreadOffset();
    if (m_unreadRole)
        noteUnreadText();
    if (m_leapColumn >= 0)
        m_notes.noteLeapSecond(m_leapColumn, m_datetimeText);
    if (m_roundedStep > 0)
        m_notes.noteRoundedTime(m_roundedColumn, m_datetimeText, m_roundedStep);
    if (m_rowFields > 0 && field > 0 && (field != m_rowFields || nextRoles != m_columns.cend()))
        noteRowShape(lineBegin, end, field, std::size_t(nextRoles - m_columns.cbegin()));
    // (The count stops past the last column with a role, or past the
    // fields a row should hold: enough to tell a column beyond every line.)
    m_notes.widest = std::max(m_notes.widest, field);
    m_lineComplete = (!needsX || xRead) && keyRead;
    return 0;
}

int LineParser::readDateTimeField(std::uint16_t roles, const kro::import::FieldText& f, const char* fieldBegin,
                                  const char* end, int field, bool numeric, bool& pieceMissing, bool& xRead)
{
    using kro::import::FieldKind;
    using kro::import::FieldStyle;
    const FileObject& src = *m_source;
    const FieldStyle style = m_format.style;
    // In the Blank style a date or time may span several pieces of
    // the line, each a field of its own; otherwise it is the field.
    const bool pieces = kro::import::blankSeparated(style) && !f.quoted;
    const char* firstEnd = pieces ? kro::import::trimmedEnd(fieldBegin, kro::import::fieldEnd(fieldBegin, end, style))
                                  : f.end;
    const char* firstBegin = pieces ? fieldBegin : f.begin;
    const bool missing = kro::import::isMissingWord(std::string_view(firstBegin, std::size_t(firstEnd - firstBegin)));
    if (missing) {
        pieceMissing = true;
        if (!numeric)
            m_events.push_back({field, FieldKind::Missing, firstBegin, firstEnd, 0.0});
    }
    auto take = [&](std::string& text, int separators) {
        if (pieces)
            return collect(fieldBegin, end, separators, text);
        if (f.escaped)
            text += kro::import::unescapeQuoted(f.begin, f.end);
        else
            text.append(f.begin, f.end);
        return true;
    };
    if ((roles & DATE) && !missing) {
        if (!take(m_dateText, m_dateSeparators))
            return fail(LineParserException::OUT_OF_DATA, kOutDate);
        kro::import::normalizeDateText(m_dateText);
        if (!pieceMissing)
            completePiece(m_dateText, m_timeText, src.m_timeColumn < src.m_dateColumn, xRead);
        notePieceOffset(DATE, field);
    }
    if ((roles & TIME) && !missing) {
        if (!take(m_timeText, m_timeSeparators))
            return fail(LineParserException::OUT_OF_DATA, kOutTime);
        noteAmPm(m_timeText);
        kro::import::normalizeDateText(m_timeText);
        if (!pieceMissing)
            completePiece(m_timeText, m_dateText, src.m_dateColumn < src.m_timeColumn, xRead);
        notePieceOffset(TIME, field);
    }
    if ((roles & DATETIME) && !missing) {
        if (!take(m_datetimeText, m_datetimeSeparators))
            return fail(LineParserException::OUT_OF_DATA, kOutDatetime);
        kro::import::normalizeDateText(m_datetimeText);
        m_x = xFromDateTime(m_datetimeText);
        xRead = true;
        notePieceOffset(DATETIME, field);
    }
    return 0;
}

void LineParser::notePieceOffset(Role role, int field)
{
    // Only the piece that completed the text was read; it ends the text.
    if (m_unreadOffset) {
        m_offsetRole = role;
        m_offsetColumn = field;
        m_unreadOffset = false;
    }
    if (m_unreadAt != std::string::npos) {
        m_unreadRole = role;
        m_unreadColumn = field;
        m_unreadTextAt = m_unreadAt;
        m_unreadAt = std::string::npos;
    }
    if (m_leapSecond) {
        m_leapColumn = field;
        m_leapSecond = false;
    }
    if (m_roundingStep > 0) {
        m_roundedStep = m_roundingStep;
        m_roundedColumn = field;
        m_roundingStep = 0.0;
    }
}

void LineParser::noteUnreadOffset()
{
    const FileObject& src = *m_source;
    const QString& format = m_offsetRole == DATE ? src.m_dateFormat
                            : m_offsetRole == TIME ? src.m_timeFormat
                                                   : src.m_datetimeFormat;
    const char* role = m_offsetRole == DATE ? "d" : m_offsetRole == TIME ? "t" : "dt";
    m_notes.noteUnreadOffset(m_offsetColumn, m_datetimeText, role, format.toStdString());
}

void LineParser::noteUnreadText()
{
    const FileObject& src = *m_source;
    // A text of a date and a time column together has no one format to
    // give for it.
    const bool both = src.m_dateColumn >= 0 && src.m_timeColumn >= 0;
    const char* role = both ? "" : m_unreadRole == DATE ? "d" : m_unreadRole == TIME ? "t" : "dt";
    m_notes.noteUnreadText(m_unreadColumn, m_datetimeText, m_unreadTextAt, role);
}

void LineParser::noteRowShape(const char* begin, const char* end, int fields, std::size_t unreached)
{
    const std::string_view row(begin, std::size_t(kro::import::trimmedEnd(begin, end) - begin));
    if (fields > m_rowFields) {
        m_notes.noteWiderRow(row);
    } else if (fields < m_usualFields && kro::import::blankSeparated(m_format.style)) {
        // Between blanks a blank field is no field: the row's values may
        // stand in other columns, so none is known to be the missing one.
        m_notes.noteShorterRow(row);
        return;
    }
    // A row that ends before a column leaves it without a value, as pandas
    // reads a short row (or an empty last field after a separator).
    for (std::size_t i = unreached; i < m_columns.size(); ++i)
        if (m_columns[i].roles & (X | Y | Z | DATE | TIME | DATETIME))
            m_notes.noteUnreached(m_columns[i].column);
}

void LineParser::readTextRoles(std::uint16_t roles, const kro::import::FieldText& f, bool& keyRead)
{
    const std::size_t n = std::size_t(f.end - f.begin);
    if (roles & LABEL) {
        if (f.escaped)
            m_annotation.text = kro::import::unescapeQuoted(f.begin, f.end);
        else
            m_annotation.text.assign(f.begin, n);
    }
    if (roles & KEY) {
        if (f.escaped)
            m_key = kro::import::unescapeQuoted(f.begin, f.end);
        else
            m_key.assign(f.begin, std::min(n, KEY_LIMIT));
        if (m_key.size() > KEY_LIMIT)
            m_key.resize(KEY_LIMIT);
        keyRead = !m_key.empty();
    }
}

int LineParser::failNotFinite(int kind, const char* message, int field, const char* begin, const char* end,
                              double value, const char* rest, const char* lineEnd, std::size_t nextRole)
{
    using kro::import::FieldText;
    // The row is left out: the infinite values of its x and y fields are
    // counted, this one's and those of the fields after it.
    if (std::isinf(value))
        m_notes.noteInfinite(field, std::string_view(begin, std::size_t(end - begin)));
    FieldText f;
    for (int column = field + 1; nextRole < m_columns.size() && kro::import::nextField(rest, lineEnd, m_format.style, f);
         ++column) {
        const ColumnRoles& c = m_columns[nextRole];
        if (c.column != column)
            continue;
        ++nextRole;
        if (!(c.roles & (X | Y)))
            continue;
        const char* b = f.begin;
        const char* e = f.end;
        kro::import::trimBlanks(b, e);
        double v = 0.0;
        const kro::import::FieldFormat format = f.quoted ? kro::import::quotedFieldFormat(m_format, column) : m_format;
        const char* const numberEnd = kro::import::readFieldNumber(b, e, format, v);
        if (kro::import::holdsNumber(kro::import::numberFieldKind(b, e, numberEnd, format, f.quoted, v))
            && std::isinf(v))
            m_notes.noteInfinite(column, std::string_view(b, std::size_t(e - b)));
    }
    return fail(kind, message);
}

void LineParser::noteLineEvents()
{
    for (const LineEvent& e : m_events)
        m_notes.noteField(e.column, e.kind, std::string_view(e.begin, std::size_t(e.end - e.begin)), e.value);
}

std::size_t LineParser::readTitles(const char* begin, const char* end, std::size_t dataFields)
{
    const FileObject& src = *m_source;
    std::string_view row(begin, std::size_t(end - begin));
    if (m_format.singleQuotes) {
        kro::import::requoted(row, m_requotedRow);
        row = m_requotedRow;
    }
    // Names cut at the columns' extents stand above their columns
    // already (R's row names have none: an empty one).
    const bool cut = !m_extents.empty() && kro::import::cutAtExtents(row, m_extents, m_alignedRow);
    std::vector<std::string> words = cut ? kro::import::splitFields(m_alignedRow, kro::import::FieldStyle::Tab)
                                         : kro::import::headerNames(row, m_format.style, dataFields);
    if (!cut)
        kro::import::alignHeaderNames(words, dataFields);
    const int n = static_cast<int>(words.size());
    if (src.m_xColumn >= 0 && src.m_xColumn < n)
        m_xTitle = m_textCodec.decode(words[std::size_t(src.m_xColumn)]);
    const bool single = src.m_yColumns.size() == 1;
    for (const YColumn& y : src.m_yColumns) {
        if (y.column < 0 || y.column >= n)
            continue;
        const QString title = m_textCodec.decode(words[std::size_t(y.column)]);
        if (single)
            m_yTitle = title;
        else
            m_yTitles << title;
    }
    if (src.hasDateOrTime())
        m_xTitle = QStringLiteral("Time");
    return words.size();
}

