// Reading data lines: fields, scaling, failures, date and time columns,
// header rows; and the date-and-time reader against the library's facet.
#include "core/mjd.h"
#include "import/datetimereader.h"
#include "import/fieldsplit.h"
#include "import/lineparser.h"
#include "import/numparse.h"

#include <QFile>
#include <gtest/gtest.h>

#include "support/qtprinters.h"

#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <random>

using kro::import::CalendarTime;
using kro::import::DateTimeReader;

namespace {

FileObject source(int x, std::vector<int> ys)
{
    FileObject fo(QStringLiteral("%Y-%m-%d"), QStringLiteral("%Y-%m-%d %H:%M:%S%F"), QStringLiteral("%H:%M:%S%F"));
    fo.m_xColumn = x;
    fo.m_yColumns.clear();
    for (int c : ys) {
        YColumn y;
        y.column = c;
        fo.m_yColumns.push_back(y);
    }
    return fo;
}

// Each column of the row read its value, or is missing (NaN) where its
// field is there.
void expectColumnsRead(const LineParser& lp, const char* row, const std::vector<double>& columns)
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (std::isnan(columns[i])) {
            EXPECT_FALSE(lp.yRead(i)) << row << ", column " << i + 1;
            EXPECT_GT(lp.m_fieldCount, int(i)) << "the field is there: " << row;
        } else {
            EXPECT_TRUE(lp.yRead(i)) << row << ", column " << i + 1;
            EXPECT_EQ(lp.m_y[i], columns[i]) << row << ", column " << i + 1;
        }
    }
}

double mjd(const std::string& text, const std::string& format)
{
    DateTimeReader reader(format);
    CalendarTime t;
    if (!reader.read(text, t))
        return -1;
    return kro::import::mjdFromCalendar(t);
}

} // namespace

TEST(ReadLeadingDouble, HasTheCLibraryPrefixMeaning)
{
    const struct {
        const char* text;
        double value;
        int used; // characters consumed
    } cases[] = {
        {"1.5", 1.5, 3},
        {"-2.25e3x", -2250, 7},
        {"+7", 7, 2},
        {"  \t3", 3, 4},
        {"1.5e", 1.5, 3},
        {".5", 0.5, 2},
        {"abc", 0, 0},
        {"", 0, 0},
        {"--5", 0, 0},
        {"0x10", 16, 4},
        {"1e400", HUGE_VAL, 5},
        {"12,5", 12, 2},
        {"3.7\r\n", 3.7, 3},
    };
    for (const auto& c : cases) {
        double v = -99;
        const char* end = c.text + std::strlen(c.text);
        const char* stop = kro::import::readLeadingDouble(c.text, end, v);
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(stop - c.text, c.used) << c.text;
    }
    double v = 0;
    const char* nan = "nan";
    kro::import::readLeadingDouble(nan, nan + 3, v);
    EXPECT_TRUE(std::isnan(v));
}

TEST(ReadLeadingDouble, AgreesWithTheCLibraryOnRandomNumbers)
{
    // Short decimals take a direct path; it must round exactly as strtod.
    std::mt19937_64 rng(7);
    const char* pieces[] = {"", "-", "+", "0", "00", ".", "e", "E-", "e+", "x"};
    for (int n = 0; n < 200000; ++n) {
        std::string text;
        if (n % 5 == 0)
            text += pieces[rng() % 3];
        const int intDigits = int(rng() % 21);
        for (int i = 0; i < intDigits; ++i)
            text.push_back(char('0' + rng() % 10));
        if (rng() % 2) {
            text.push_back('.');
            const int fracDigits = int(rng() % 21);
            for (int i = 0; i < fracDigits; ++i)
                text.push_back(char('0' + rng() % 10));
        }
        if (rng() % 3 == 0) {
            text.push_back(rng() % 2 ? 'e' : 'E');
            if (rng() % 2)
                text.push_back(rng() % 2 ? '-' : '+');
            const int expDigits = int(rng() % 4);
            for (int i = 0; i < expDigits; ++i)
                text.push_back(char('0' + rng() % 10));
        }
        if (n % 7 == 0)
            text += pieces[rng() % 10];
        char* stop = nullptr;
        const double expected = std::strtod(text.c_str(), &stop);
        double v = 0;
        const char* end = text.data() + text.size();
        const char* got = kro::import::readLeadingDouble(text.data(), end, v);
        ASSERT_EQ(got - text.data(), stop - text.c_str()) << text;
        ASSERT_TRUE(v == expected && std::signbit(v) == std::signbit(expected)) << text;
    }
}

// A tibble pads the exponents of a column that holds one of two digits:
// the number is read whole with its exponent (the C library's reading of it
// without the blanks), and only there.
TEST(ReadPaddedExponent, ReadsTheNumbersATibblePrints)
{
    const struct {
        const char* text;
        const char* plain; // nullptr: no padded exponent
        std::size_t used = 0;
    } cases[] = {
        {"1.5 e- 9", "1.5e-9"},
        {"-2.5 e+ 8", "-2.5e+8"},
        {"4   e+12", "4e+12"},
        {"-3.25e- 5", "-3.25e-5"},
        {"1   e+ 6    60", "1e+6", 8},
        {"0.125e-10", nullptr},
        {"1.5 e-9", "1.5e-9"},
        {"1.5e-9", nullptr},
        {"1.5 e 9", nullptr},
        {"1.5 e-", nullptr},
        {"1.5 e- 9x", nullptr},
        {"e- 9", nullptr},
        {"12.5 eV", nullptr},
    };
    for (const auto& c : cases) {
        const char* const end = c.text + std::strlen(c.text);
        double v = 0;
        const char* const stop = kro::import::readPaddedExponent(c.text, end, v);
        EXPECT_EQ(stop != nullptr, c.plain != nullptr) << c.text;
        if (c.plain && stop) {
            EXPECT_EQ(v, std::strtod(c.plain, nullptr)) << c.text;
            EXPECT_EQ(std::size_t(stop - c.text), c.used ? c.used : std::strlen(c.text)) << c.text;
        }
    }
}

TEST(ReadLeadingDouble, IgnoresADecimalCommaLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    bool changed = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            changed = true;
            break;
        }
    if (!changed)
        GTEST_SKIP() << "no decimal-comma locale installed";
    const char* text = "1.5";
    double value = 0.0;
    kro::import::readLeadingDouble(text, text + 3, value);
    EXPECT_EQ(value, 1.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(LineParser, FieldsAreSeparatedByRunsOfBlanksTabsCommasAndSemicolons)
{
    FileObject fo = source(0, {1, 2, 3});
    LineParser lp(fo);
    lp.parseLine("1, 2;3\t4\n", false);
    EXPECT_EQ(lp.m_x, 1);
    EXPECT_EQ(lp.m_y, (std::vector<double>{2, 3, 4}));

    FileObject two = source(0, {1});
    LineParser lp2(two);
    lp2.parseLine("1,,2", false);
    EXPECT_EQ(lp2.m_fieldCount, 2);
    EXPECT_EQ(lp2.m_y[0], 2);
}

TEST(LineParser, ScalesXAndY)
{
    FileObject fo = source(0, {1, 1});
    fo.m_xScale.mul = 2;
    fo.m_xScale.div = 4;
    fo.m_xScale.add = 10;
    fo.m_xScale.sub = 1;
    fo.m_yColumns[0].mul = 10;
    fo.m_yColumns[1].add = 0.5;
    fo.m_yColumns[1].sub = 0.25;
    fo.m_yColumns[1].div = 2;
    LineParser lp(fo);
    lp.parseLine("8 3\n", false);
    EXPECT_EQ(lp.m_x, 8 * 2 / 4.0 + 10 - 1);
    EXPECT_EQ(lp.m_y[0], 30);
    EXPECT_EQ(lp.m_y[1], 3 / 2.0 + 0.5 - 0.25);
}

TEST(LineParser, InfinityComputedNaNAndLinesWithoutNumbersThrowTheirMessages)
{
    const struct {
        const char* line;
        double xDiv;
        int kind;
        const char* message;
        int infinite = -1; // the column whose infinite value the notes count
    } cases[] = {
        {"1 inf\n", 1, LineParserException::INF_VALUE,
         "Parsing Error: Inf value read in y column. This data point will be discarded.", 1},
        // Values the scaling makes infinite or NaN are no infinite values
        // of the file.
        {"5 1\n", 0, LineParserException::INF_VALUE,
         "Parsing Error: Inf value read in x column. This data point will be discarded."},
        {"0 1\n", 0, LineParserException::NAN_VALUE,
         "Parsing Error: NaN value read in x column. This data point will be discarded."},
        {"1 1e999\n", 1, LineParserException::INF_VALUE,
         "Parsing Error: Inf value read in y column. This data point will be discarded.", 1},
        {"time value\n", 1, LineParserException::NO_NUMBER,
         "Parsing Error: No number read in x or y columns. This line will be discarded."},
        {"\"x\",-y\n", 1, LineParserException::NO_NUMBER,
         "Parsing Error: No number read in x or y columns. This line will be discarded."},
        {"abc NA\n", 1, LineParserException::NO_NUMBER,
         "Parsing Error: No number read in x or y columns. This line will be discarded."},
    };
    for (const auto& c : cases) {
        FileObject fo = source(0, {1});
        fo.m_xScale.div = c.xDiv;
        LineParser lp(fo);
        try {
            lp.parseLine(c.line, false);
            ADD_FAILURE() << "no exception for " << c.line;
        } catch (const LineParserException& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.line;
            EXPECT_STREQ(e.what(), c.message) << c.line;
        }
        // A line that is no data leaves no note but its infinite value.
        const auto& columns = lp.notes().columns;
        if (c.infinite < 0) {
            EXPECT_TRUE(lp.notes().empty()) << c.line;
        } else {
            ASSERT_EQ(columns.size(), 1u) << c.line;
            EXPECT_EQ(columns.count(c.infinite) ? columns.at(c.infinite).infinite : 0, 1) << c.line;
        }
    }
}

// A row left out for an infinite value has the infinite values of all its x
// and y fields counted, each in its column (as pandas counts them per
// column), also those after the one that failed; a field of another role,
// or of none, is not counted. The first text of each column is kept.
TEST(LineParser, EveryInfiniteXOrYValueOfALineLeftOutIsCounted)
{
    FileObject fo = source(0, {1, 2, 3});
    fo.m_zColumn = 4;
    LineParser lp(fo);
    lp.setFieldStyle(kro::import::FieldStyle::Comma);
    const std::pair<const char*, int> lines[] = {
        {"inf,2,-inf,\"1e999\",inf,inf\n", LineParserException::INF_VALUE},
        {"1,-Infinity,3,inf,5\n", LineParserException::INF_VALUE},
        {"1,NA,inf,4\n", LineParserException::INF_VALUE},
        {"1,2,3,4,inf\n", 0}, // an infinite z is a z
        {"1,1e308,3,4\n", 0},
    };
    for (const auto& [line, kind] : lines)
        EXPECT_EQ(lp.parseData(line, line + std::strlen(line)), kind) << line;
    std::map<int, long long> counted;
    for (const auto& [column, n] : lp.notes().columns)
        if (n.infinite > 0)
            counted[column] = n.infinite;
    EXPECT_EQ(counted, (std::map<int, long long>{{0, 1}, {1, 1}, {2, 2}, {3, 2}}));
    EXPECT_EQ(lp.notes().columns.at(2).firstInfinite, "-inf");
    EXPECT_EQ(lp.notes().columns.at(3).firstInfinite, "1e999");
    EXPECT_EQ(lp.notes().columns.at(1).missing, 0) << "the missing value of a line left out is not counted";
}

// Every column of a row reads its value or is missing, whatever the other
// columns hold: the values pandas reads from the same text (NaN where it
// reads a missing value; where pandas makes the whole column text, each
// field still reads what it holds).
TEST(LineParser, EveryColumnReadsItsValueOrIsMissing)
{
    constexpr double M = std::numeric_limits<double>::quiet_NaN(); // missing
    using kro::import::FieldStyle;
    struct Case {
        const char* row;
        FieldStyle style;
        std::vector<double> columns;
    };
    const Case cases[] = {
        {"1,,3\n", FieldStyle::Comma, {1, M, 3}},
        {",2,3", FieldStyle::Comma, {M, 2, 3}},
        {"1,NA,3\r\n", FieldStyle::Comma, {1, M, 3}},
        {"n/a,.,null", FieldStyle::Comma, {M, M, M}},
        {"nan,NaN,-nan", FieldStyle::Comma, {M, M, M}},
        {"1, 2 , 3", FieldStyle::Comma, {1, 2, 3}},
        {"\"1\",\"2.5\",\"x\"", FieldStyle::Comma, {1, 2.5, M}},
        {"\"Station 1, upper\",5,6", FieldStyle::Comma, {M, 5, 6}},
        {"1e3,-.5,+7", FieldStyle::Comma, {1000, -0.5, 7}},
        {"\"1\";7,4;67\n", FieldStyle::Semicolon, {1, 7.4, 67}},
        {"1;;3", FieldStyle::Semicolon, {1, M, 3}},
        {"1\t\t3\r\n", FieldStyle::Tab, {1, M, 3}},
        {"1\tNA\t3", FieldStyle::Tab, {1, M, 3}},
        {"1  NA   3\n", FieldStyle::Blank, {1, M, 3}},
        {"1, 2;3\t4", FieldStyle::Blank, {1, 2, 3}},
        {"\"Mazda RX4\" 21 6", FieldStyle::Blank, {M, 21, 6}},
        {"abc 4 5", FieldStyle::Blank, {M, 4, 5}},
        // Spreadsheet error values and a lone "-" are missing.
        {"#DIV/0!,-,#VALUE!", FieldStyle::Comma, {M, M, M}},
        {"#REF!;#NAME?;#NUM!", FieldStyle::Semicolon, {M, M, M}},
        {"#NULL!\t#N/A\t-", FieldStyle::Tab, {M, M, M}},
        // Thousands separators where the grouping is clear; elsewhere the
        // field is left out, never read as its leading part.
        {"\"1,455.22\",\"931,800,000\",\"1,5\"\n", FieldStyle::Comma, {1455.22, 931800000, M}},
        {"931.800.000,192.168.1.1,12.5", FieldStyle::Comma, {M, M, 12.5}},
        // (A semicolon file whose first rows show no decimal comma reads
        // commas before a decimal point as grouping thousands.)
        {"1.455,22;931.800.000;1,455.22\r\n", FieldStyle::Semicolon, {1455.22, 931800000, 1455.22}},
        {"1.455,22;1,455.22.5;1,455", FieldStyle::Semicolon, {1455.22, M, 1.455}},
        {"7,4\t1,455\t\"1,455\"", FieldStyle::Tab, {M, M, 1455}},
        // Blanks inside quotes are passed over as outside them: fractions
        // padded in quotes (3 1/3 is Python's float(Fraction(10, 3))), and
        // a blank grouping thousands.
        {"\" 1/2  \";\"3   1/3  \";\" 12 345 \"", FieldStyle::Semicolon, {0.5, 3.3333333333333335, 12345}},
        // A row that begins with an error value of several words is data.
        {"#\xD0\x94\xD0\xB5\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5 \xD0\xBD\xD0\xB0 0!;Err:502;7", FieldStyle::Semicolon, {M, M, 7}},
    };
    for (const Case& c : cases) {
        FileObject fo = source(-1, {0, 1, 2});
        LineParser lp(fo);
        lp.setFieldStyle(c.style);
        EXPECT_EQ(lp.parseData(c.row, c.row + std::strlen(c.row)), 0) << c.row;
        expectColumnsRead(lp, c.row, c.columns);
    }
}

// The parser finds the fields the splitter finds, in whatever format a
// file's first rows decided: a comma outside quotes in a comma file always
// separates, a quoted number's decimal comma is read inside its quotes.
TEST(LineParser, FindsTheFieldsTheSplitterFinds)
{
    constexpr double M = std::numeric_limits<double>::quiet_NaN(); // missing
    using kro::import::FieldFormat;
    using kro::import::FieldStyle;
    struct Case {
        const char* row;
        FieldFormat format;
        std::vector<double> columns;
    };
    const Case cases[] = {
        {"1,1\r", {FieldStyle::Comma, true}, {1, 1}},
        {"-2,5,3\n", {FieldStyle::Comma, true}, {-2, 5, 3}},
        // The columns that read their quoted numbers with decimal commas.
        {"\"22,625\",1,5,\"-12,5\"\r\n", {FieldStyle::Comma, false, false, false, 0b1111}, {22.625, 1, 5, -12.5}},
        {"\"x\",,\"1,5\"", {FieldStyle::Comma, false, false, false, 0b100}, {M, M, 1.5}},
        {"1,1\r", {FieldStyle::BlanksOnly, true}, {1.1}},
    };
    for (const Case& c : cases) {
        FileObject fo = source(-1, {0, 1, 2, 3});
        LineParser lp(fo);
        lp.setFieldFormat(c.format);
        const char* const end = c.row + std::strlen(c.row);
        EXPECT_EQ(lp.parseData(c.row, end), 0) << c.row;
        EXPECT_EQ(std::size_t(lp.m_fieldCount), kro::import::splitFields(c.row, c.format.style).size()) << c.row;
        EXPECT_EQ(std::size_t(lp.m_fieldCount), c.columns.size()) << c.row;
        expectColumnsRead(lp, c.row, c.columns);
    }
}

// The notes count what each column left out or read doubtfully; a line
// that is no data adds nothing, a comment line is counted as one.
TEST(LineParser, NotesCountMissingValuesTextAndComments)
{
    FileObject fo = source(0, {1, 2});
    LineParser lp(fo);
    lp.setFieldStyle(kro::import::FieldStyle::Comma);
    for (const char* line : {"1,,3\n", "2,NA,x\n", "19-Sep-03,5,abc\n", "# made by hand\n", "text,more,words\n",
                             "25-34,6,7\n", "0x1A,1,2\n", "3,\"1,5\",#DIV/0!\n", "4,\"2,5\",-\n"})
        lp.parseData(line, line + std::strlen(line));
    const kro::import::ReadNotes& n = lp.notes();
    EXPECT_EQ(n.comments, 1);
    ASSERT_EQ(n.columns.size(), 3u);
    EXPECT_EQ(n.columns.at(1).missing, 2);
    EXPECT_EQ(n.columns.at(1).unclear, 2);
    EXPECT_EQ(n.columns.at(1).firstUnclear, "1,5");
    EXPECT_EQ(n.columns.at(2).missing, 2);
    EXPECT_EQ(n.columns.at(2).text, 2);
    EXPECT_EQ(n.columns.at(2).firstText, "x");
    EXPECT_EQ(n.columns.at(0).leading, 3);
    EXPECT_EQ(n.columns.at(0).firstLeading, "19-Sep-03");
    EXPECT_EQ(n.columns.at(0).firstLeadingValue, 19);
    EXPECT_EQ(n.columns.at(0).missing + n.columns.at(0).text, 0);
}

TEST(LineParser, ACommentLineIsNoDataAndNoFailure)
{
    FileObject fo = source(0, {1});
    LineParser lp(fo);
    for (const char* line : {"#(C) Copyright 1992 the survey team\n", "   # 1 2\n", "\t#\n"}) {
        EXPECT_EQ(lp.parseData(line, line + std::strlen(line)), 0) << line;
        EXPECT_TRUE(lp.isComment()) << line;
        EXPECT_FALSE(lp.lineComplete()) << line;
    }
    const char* data = "1 # 2\n";
    lp.parseData(data, data + std::strlen(data));
    EXPECT_FALSE(lp.isComment());
    EXPECT_EQ(lp.m_x, 1);
    EXPECT_FALSE(lp.yRead(0)) << "a '#' inside a line is text";
}

TEST(LineParser, AnEmptyLastFieldIsNotRead)
{
    // "1,2,\n": the third field holds only the terminator.
    FileObject fo = source(0, {1, 2});
    LineParser lp(fo);
    lp.parseLine("1,2,\n", false);
    EXPECT_TRUE(lp.yRead(0));
    EXPECT_FALSE(lp.yRead(1));
    lp.parseLine("1,2,5\n", false);
    EXPECT_TRUE(lp.yRead(1));
    lp.parseLine("1,2,", false);
    EXPECT_FALSE(lp.yRead(1));
    lp.parseLine("\n", false);
    EXPECT_FALSE(lp.lineComplete());
}

// With the fields a row should hold known (the header's names, or what
// most of the first rows hold), the notes count the rows that hold more,
// quoting the first, and each column of a number role that a shorter row
// (or an empty last field) leaves without a value. Blank lines and comments
// are no rows.
TEST(LineParser, RowsOfMoreOrFewerFieldsThanARowShouldHoldAreCounted)
{
    using kro::import::FieldStyle;
    const struct {
        const char* name;
        FieldStyle style;
        int rowFields;
        std::vector<const char*> lines;
        long long wider;
        const char* firstWider;
        std::map<int, long long> unreached; // by column
    } cases[] = {
        {"a name holding a blank", FieldStyle::Blank, 3,
         {"ALFA 1 2\n", "SPIDER 2000 5 6\n", "AMC 3 4\n", "FIAT X 1 2\r\n"}, 2, "SPIDER 2000 5 6", {}},
        {"an empty last field and a short row", FieldStyle::Comma, 3, {"1,2,\n", "6,,7\n", "4\n", "8,9,10"}, 0, "",
         {{1, 1}, {2, 2}}},
        {"more fields past the last column read", FieldStyle::Tab, 5, {"1\t2\t3\t4\t5\n", "1\t2\t3\t4\t5\t6\n"}, 1,
         "1\t2\t3\t4\t5\t6", {}},
        {"blank lines and comments", FieldStyle::Blank, 3, {"\n", "  \n", "# a b c d\n", "1 2 3\n"}, 0, "", {}},
        {"not known", FieldStyle::Blank, 0, {"1 2 3 4\n", "5\n"}, 0, "", {}},
    };
    FileObject fo = source(0, {1, 2});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineParser lp(fo);
        lp.setFieldStyle(c.style);
        lp.setRowFields(c.rowFields, true);
        for (const char* line : c.lines)
            lp.parseData(line, line + std::strlen(line));
        const kro::import::ReadNotes& n = lp.notes();
        EXPECT_EQ(n.widerRows, c.wider);
        EXPECT_EQ(n.firstWiderRow, c.firstWider);
        std::map<int, long long> unreached;
        for (const auto& [column, note] : n.columns)
            if (note.unreached)
                unreached[column] = note.unreached;
        EXPECT_EQ(unreached, c.unreached);
    }
}

TEST(LineParser, ZLabelAndKeyColumns)
{
    FileObject fo = source(0, {1, 2});
    fo.m_zColumn = 3;
    fo.m_labelColumn = 4;
    fo.m_keyColumn = 5;
    LineParser lp(fo);
    lp.parseLine("1 2 3 7.5 peak;A1 sensorB\r\n", false);
    EXPECT_EQ(lp.m_z, 7.5);
    EXPECT_EQ(lp.m_annotation.text, "peak");
    EXPECT_EQ(lp.m_annotation.x, 1);
    EXPECT_EQ(lp.m_annotation.y, 3); // the last y column read wins
    EXPECT_EQ(lp.m_key, "A1");
    EXPECT_TRUE(lp.lineComplete());

    lp.parseLine("1 2 3 7.5\n", false);
    EXPECT_FALSE(lp.lineComplete()) << "a line too short for its key is not complete";

    const std::string longKey(5000, 'k');
    lp.parseLine(("1 2 3 4 l " + longKey + "\n").c_str(), false);
    EXPECT_EQ(lp.m_key.size(), LineParser::KEY_LIMIT);
}

TEST(LineParser, DatePiecesCountAsFields)
{
    FileObject fo = source(0, {3});
    fo.m_dateColumn = 0;
    fo.m_dateFormat = QStringLiteral("%d %b %Y");
    fo.m_xColumn = FileObject::X_FROM_DATETIME;
    LineParser lp(fo);
    lp.parseLine("01 Aug 2021 5.0\n", false);
    EXPECT_EQ(lp.m_y[0], 5.0);
    EXPECT_EQ(lp.m_x, 59427);
    EXPECT_EQ(lp.m_dateErrors, 0);
}

TEST(LineParser, ADateThatTheLineEndsBeforeItIsCompleteRunsOutOfData)
{
    FileObject fo = source(FileObject::X_FROM_DATETIME, {0});
    fo.m_dateColumn = 1;
    LineParser lp(fo);
    // The file's last line without a line terminator: the date is complete.
    lp.parseLine("5 2021-08-01", false);
    EXPECT_EQ(lp.m_x, 59427);
    lp.parseLine("5 2021-08-02\n", false);
    EXPECT_EQ(lp.m_x, 59428);

    // A date of two pieces that the line ends inside of.
    fo.m_dateFormat = QStringLiteral("%Y-%m-%d %H:%M");
    lp.setupDateTime(fo);
    lp.parseLine("5 2021-08-01 12:00", false);
    EXPECT_EQ(lp.m_x, 59427.5);
    for (const char* line : {"5 2021-08-01\n", "5 2021-08-01", "5 2021-08-01 "}) {
        SCOPED_TRACE(line);
        try {
            lp.parseLine(line, false);
            ADD_FAILURE() << "no exception";
        } catch (const OutOfData& e) {
            EXPECT_STREQ(e.what(), "Parsing Error: Out of data while reading date column.");
        }
    }
}

TEST(LineParser, TimeColumnAloneGivesTheFractionOfADayWithAmPm)
{
    const struct {
        const char* line;
        double x;
    } cases[] = {
        {"01:30:00PM 1\n", 0.5625},
        {"1:30:00 PM 1\n", 0.5625},
        {"12:30:00PM 1\n", 12.5 / 24},
        {"12:15:00AM 1\n", 12.25 / 24 - 0.5},
        {"09:00:00am 1\n", 9.0 / 24},
        {"13:30:00 1\n", 0.5625},
        {"9:5:3 1\n", (9 * 3600 + 5 * 60 + 3) / 86400.0},
        {"9:5:3.5 1\n", (9 * 3600 + 5 * 60 + 3.5) / 86400.0},
    };
    for (const auto& c : cases) {
        FileObject fo = source(FileObject::X_FROM_DATETIME, {1});
        fo.m_timeColumn = 0;
        if (std::string(c.line).find(" PM") != std::string::npos) {
            fo.m_timeFormat = QStringLiteral("%H:%M:%S %p");
            fo.m_yColumns[0].column = 2;
        }
        LineParser lp(fo);
        lp.parseLine(c.line, false);
        EXPECT_NEAR(lp.m_x, c.x, 1e-12) << c.line;
        EXPECT_EQ(lp.m_dateErrors, 0) << c.line;
    }
}

TEST(LineParser, DateAndTimeColumnsCombineInEitherOrder)
{
    const double expected = 59427 + (12 * 3600 + 30 * 60) / 86400.0;
    {
        FileObject fo = source(FileObject::X_FROM_DATETIME, {2});
        fo.m_dateColumn = 0;
        fo.m_timeColumn = 1;
        LineParser lp(fo);
        EXPECT_EQ(lp.m_combinedFormat, "%Y-%m-%d %H:%M:%S%F");
        lp.parseLine("2021-08-01,12:30:00,4\n", false);
        EXPECT_NEAR(lp.m_x, expected, 1e-9);
        EXPECT_EQ(lp.m_y[0], 4);
    }
    {
        FileObject fo = source(FileObject::X_FROM_DATETIME, {0});
        fo.m_timeColumn = 1;
        fo.m_dateColumn = 2;
        fo.m_dateFormat = QStringLiteral("%m/%d/%Y");
        LineParser lp(fo);
        EXPECT_EQ(lp.m_combinedFormat, "%H:%M:%S%F %m/%d/%Y");
        lp.parseLine("4 12:30:00 8/1/2021\n", false);
        EXPECT_NEAR(lp.m_x, expected, 1e-9);
    }
    {
        FileObject fo = source(FileObject::X_FROM_DATETIME, {2});
        fo.m_datetimeColumn = 0;
        fo.m_xScale.add = 0.25;
        LineParser lp(fo);
        lp.parseLine("2021-08-01 12:30:00.5 4\n", false);
        EXPECT_NEAR(lp.m_x, expected + 0.5 / 86400 + 0.25, 1e-9);
        EXPECT_EQ(lp.m_y[0], 4) << "the two pieces of the date-time count as two fields";
    }
}

// In a file: a date column and a time column give the date before 1900;
// a year the reader cannot place is a noted failure, whose line is dropped
// and reported.
TEST(LineParser, DatesBefore1900AreReadAndUnplacedYearsNoted)
{
    FileObject fo = source(FileObject::X_FROM_DATETIME, {2});
    fo.m_dateColumn = 0;
    fo.m_timeColumn = 1;
    LineParser lp(fo);
    lp.parseLine("1858-12-27 23:43:21.118740 5\n", false);
    EXPECT_EQ(lp.m_x, 40.98843887430556);
    EXPECT_EQ(lp.m_dateErrors, 0);
    lp.parseLine("0000-12-31 12:00:00 5\n", false);
    EXPECT_TRUE(lp.m_lineDateError);
    EXPECT_EQ(lp.m_dateErrors, 1);
    EXPECT_EQ(lp.m_firstErrorText, "0000-12-31 12:00:00");

    fo.m_dateFormat = QStringLiteral("%d.%m");
    lp.setupDateTime(fo);
    lp.parseLine("31.12 12:00:00 5\n", false);
    EXPECT_TRUE(lp.m_lineDateError);
    EXPECT_EQ(lp.m_dateErrors, 2);
}

TEST(LineParser, UnreadableDatesCountOneFailureEachAndReadZero)
{
    FileObject fo = source(FileObject::X_FROM_DATETIME, {1});
    fo.m_dateColumn = 0;
    LineParser lp(fo);
    lp.parseLine("2021-02-30 1\n", false);
    EXPECT_TRUE(lp.m_lineDateError);
    EXPECT_EQ(lp.m_x, 0);
    EXPECT_EQ(lp.m_dateErrors, 1);
    EXPECT_EQ(lp.m_firstErrorText, "2021-02-30");
    EXPECT_EQ(lp.m_firstErrorFormat, "%Y-%m-%d");
    lp.parseLine("2021-08-01 1\n", false);
    EXPECT_FALSE(lp.m_lineDateError);
    lp.parseLine("garbage 1\n", false);
    EXPECT_EQ(lp.m_dateErrors, 2);
    // A line that is no data (no number in the y field) is no date failure.
    EXPECT_THROW(lp.parseLine("notes here\n", false), NoNumberExcept);
    EXPECT_EQ(lp.m_dateErrors, 2);
    EXPECT_FALSE(lp.m_lineDateError);
    EXPECT_EQ(lp.m_firstErrorText, "2021-02-30");
    lp.resetDateErrors();
    EXPECT_EQ(lp.m_dateErrors, 0);
}

TEST(LineParser, HeaderRowGivesTheColumnTitles)
{
    {
        FileObject fo = source(0, {1, 2});
        LineParser lp(fo);
        lp.parseLine("\"Time (s)\",Voltage;Current\r\n", true);
        EXPECT_EQ(lp.m_xTitle, QStringLiteral("Time (s)"));
        EXPECT_EQ(lp.m_yTitles, (QStringList{QStringLiteral("Voltage"), QStringLiteral("Current")}));
        EXPECT_TRUE(lp.m_yTitle.isNull());
    }
    {
        FileObject fo = source(0, {2});
        fo.m_dateColumn = 3;
        LineParser lp(fo);
        lp.parseLine("a b Wärme\n", true);
        EXPECT_EQ(lp.m_yTitle, QStringLiteral("Wärme"));
        EXPECT_EQ(lp.m_xTitle, QStringLiteral("Time"));
    }
}

// A comment marker that opens the header row is no column: the names stay
// over the columns they head.
TEST(LineParser, ACommentMarkerOpeningTheHeaderRowNamesNoColumn)
{
    using Names = std::vector<std::string>;
    const struct {
        const char* row;
        Names names;
    } cases[] = {
        {"# time volts current\n", {"time", "volts", "current"}},
        {"#time,volts,current\r\n", {"time", "volts", "current"}},
        {"  ## time;volts;current", {"time", "volts", "current"}},
        {"#\t\"time (s)\",\"volts\"", {"time (s)", "volts"}},
        {"#", {}},
        // A marker inside the row, or a name that merely contains one, stays.
        {"time #volts current", {"time", "#volts", "current"}},
        {"t# volts", {"t#", "volts"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kro::import::headerNames(c.row, kro::import::decideFieldStyle(c.row, std::nullopt)), c.names) << c.row;

    FileObject fo = source(0, {1, 2});
    LineParser lp(fo);
    lp.parseLine("# time volts current\n", true);
    EXPECT_EQ(lp.m_xTitle, QStringLiteral("time"));
    EXPECT_EQ(lp.m_yTitles, (QStringList{QStringLiteral("volts"), QStringLiteral("current")}));
}

TEST(MjdDate, DatePartOfTheCivilCalendar)
{
    EXPECT_EQ(kro::import::mjdDatePart(2000, 1, 1), 51544);
    EXPECT_EQ(kro::import::mjdDatePart(1970, 1, 1), 40587);
    EXPECT_EQ(kro::import::mjdDatePart(1858, 11, 17), 0);
    EXPECT_EQ(kro::import::mjdDatePart(1900, 1, 1), 15020);
    EXPECT_EQ(kro::import::mjdDatePart(2024, 2, 29), 60369);
    // Before 1900 and before the MJD's day 0 (Python's date.toordinal()
    // less that of 1858-11-17).
    EXPECT_EQ(kro::import::mjdDatePart(1899, 12, 31), 15019);
    EXPECT_EQ(kro::import::mjdDatePart(1858, 11, 16), -1);
    EXPECT_EQ(kro::import::mjdDatePart(1800, 1, 1), -21504);
    EXPECT_EQ(kro::import::mjdDatePart(1582, 10, 15), -100840);
    EXPECT_EQ(kro::import::mjdDatePart(1400, 1, 1), -167601);
    EXPECT_EQ(kro::import::mjdDatePart(9999, 12, 31), 2973483);
}

// A date before 1900 keeps its date (negative before 1858-11-17), through
// the direct scanner and the library's facet alike; a format without date
// fields reads the time of day; a year the reader cannot place (the year 0,
// or none in a format that reads a month or a day) is refused. The
// MJDs are Python's date.toordinal() less that of 1858-11-17 plus the time
// as a fraction of a day (fractions, rounded once).
TEST(DateTimeReader, DatesBefore1900KeepTheirDate)
{
    const double refused = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* text;
        const char* format;
        double mjd;
    } cases[] = {
        {"1858-12-27 23:43:21.118740", "%Y-%m-%d %H:%M:%S%F", 40.98843887430556},
        {"1899-12-31 12:00:00", "%Y-%m-%d %H:%M:%S%F", 15019.5},
        {"1900-01-01 12:00:00", "%Y-%m-%d %H:%M:%S%F", 15020.5},
        {"1858-11-17 00:00:00.000001", "%Y-%m-%d %H:%M:%S%F", 1.1574074074074074e-11},
        {"1858-11-16 23:59:59.999999", "%Y-%m-%d %H:%M:%S%F", -1.1574074074074074e-11},
        {"1858-11-16 18:00:00", "%Y-%m-%d %H:%M:%S", -0.25},
        {"1776-07-04 09:30:00.5", "%Y-%m-%d %H:%M:%S", -30084.60416087963},
        {"1400-01-01", "%Y-%m-%d", -167601},
        {"01.03.1850", "%d.%m.%Y", -3183},
        {"15 Jun 1850", "%d %b %Y", -3077},
        {"15.06.50 12:00", "%d.%m.%y %H:%M", 69972.5}, // two-digit years stay 1969-2068
        {"12:00:00", "%H:%M:%S", 0.5},
        {"18:00:00.5", "%H:%M:%S%F", 0.750005787037037},
        {"1399-12-31 12:00:00", "%Y-%m-%d %H:%M:%S", -167601.5},
        {"0999-12-31", "%Y-%m-%d", -313699},
        {"0000-12-31", "%Y-%m-%d", refused},
        {"31.12 12:00", "%d.%m %H:%M", refused},
        {"Dec 31 12:00", "%b %d %H:%M", refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.format);
        DateTimeReader reader(c.format);
        CalendarTime t;
        ASSERT_EQ(reader.read(c.text, t), !std::isnan(c.mjd));
        if (std::isnan(c.mjd))
            continue;
        EXPECT_EQ(kro::import::mjdFromCalendar(t), c.mjd);
        // The facet, where it holds the fraction (microseconds at most).
        CalendarTime f;
        ASSERT_TRUE(reader.readWithFacet(c.text, f));
        EXPECT_EQ(kro::import::mjdFromCalendar(f), c.mjd);
    }
}

// Years from 1 to 1399 are read in the Gregorian calendar carried back, as
// the date axis labels them (and Python's datetime reads them): through the
// direct scanner and through the library's facet, whose own calendar
// begins in 1400, with names of months and weekdays and with an offset.
// 1000 is no leap year in it, 400 and 800 are; there is no year 0. The MJDs
// are Python's date.toordinal() less that of 1858-11-17 plus the time as a
// fraction of a day (fractions, rounded once); the labels its strftime.
TEST(DateTimeReader, YearsBefore1400AreReadInTheCalendarOfTheDateAxis)
{
    const double refused = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* text;
        const char* format;
        double mjd;
        const char* label; // the date axis's text of the MJD, its first line
    } cases[] = {
        {"0001-01-01 00:00:00", "%Y-%m-%d %H:%M:%S", -678575, "Jan  1, 0001"},
        {"0800-02-29 18:00:00.25", "%Y-%m-%d %H:%M:%S%F", -386687.2499971065, "Feb 29, 0800"},
        {"1399-12-31 23:59:59", "%Y-%m-%d %H:%M:%S", -167601.00001157407, "Dec 31, 1399"},
        {"31.12.1399", "%d.%m.%Y", -167602, "Dec 31, 1399"},
        {"0800-02-29 06:00:00+02", "%Y-%m-%d %H:%M:%S%z", -386687.8333333333, "Feb 29, 0800"},
        {"15 Jun 1215", "%d %b %Y", -235006, "Jun 15, 1215"},
        {"15 Jun 1215 12:00:00.123456789", "%d %b %Y %H:%M:%S%F", -235005.4999985711, "Jun 15, 1215"},
        {"Monday, January 01, 0001", "%A, %B %d, %Y", -678575, "Jan  1, 0001"},
        {"29-Feb-0400 06:00", "%d-%b-%Y %H:%M", -532784.75, "Feb 29, 0400"},
        {"1000-02-29", "%Y-%m-%d", refused, ""},
        {"29 Feb 1000", "%d %b %Y", refused, ""},
        {"0000-01-01", "%Y-%m-%d", refused, ""},
        {"01 Jan 0000", "%d %b %Y", refused, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.format);
        DateTimeReader reader(c.format);
        CalendarTime t;
        ASSERT_EQ(reader.read(c.text, t), !std::isnan(c.mjd));
        if (std::isnan(c.mjd)) {
            EXPECT_FALSE(reader.readWithFacet(c.text, t));
            continue;
        }
        const double read = kro::import::mjdFromCalendar(t);
        EXPECT_EQ(read, c.mjd);
        EXPECT_EQ(mjdToText(read).substr(0, 12), c.label);
        CalendarTime f;
        ASSERT_TRUE(reader.readWithFacet(c.text, f));
        EXPECT_EQ(kro::import::mjdFromCalendar(f), c.mjd);
    }
}

TEST(NormalizeDateText, PadsLoneDigitsButNotTheTenthsOfASecond)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"8/1/2021 9:5:3", "08/01/2021 09:05:03"},
        {"12:30:45.5", "12:30:45.5"},
        {"9:5:3.5", "09:05:03.5"},
        {"1.8.2021", "01.08.2021"},
        {"2021-08-01", "2021-08-01"},
        {"7", "07"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string t = c.in;
        kro::import::normalizeDateText(t);
        EXPECT_EQ(t, c.out) << c.in;
    }
}

TEST(DateTimeReader, ReadsTheCommonFormats)
{
    const struct {
        std::string text, format;
        double mjd;
    } cases[] = {
        {"2021-08-01", "%Y-%m-%d", 59427},
        {"2021-08-01 12:00:00", "%Y-%m-%d %H:%M:%S%F", 59427.5},
        {"2021-08-01 12:00:00.250", "%Y-%m-%d %H:%M:%S%F", 59427.5 + 0.25 / 86400},
        {"2021-08-01 12:00:00.2509", "%Y-%m-%d %H:%M:%S%F", 59427.5 + 0.2509 / 86400},
        {"2021/08/01", "%Y-%m-%d", 59427}, // literal characters of the format skip any one character
        {"01.08.21", "%d.%m.%y", 59427},
        // Two-digit years as C, pandas and R read them: 69-99 in the 1900s.
        {"01.08.93", "%d.%m.%y", 49200},
        {"31.12.68", "%d.%m.%y", 76746},
        {"01.01.69", "%d.%m.%y", 40222},
        {"01-Jun-93", "%d-%b-%y", 49139},
        {"19-Sep-03", "%d-%b-%y", 52901},
        {"01 Aug 2021", "%d %b %Y", 59427},
        {"2021-8-01", "%Y-%m-%d", 59427},
        {"12:00:00", "%H:%M:%S", 0.5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(mjd(c.text, c.format), c.mjd, 1e-9) << c.text << " / " << c.format;
    for (const std::string bad : {"", "2021-13-01", "2021-02-29", "x021-08-01", "0000-01-01"})
        EXPECT_EQ(mjd(bad, "%Y-%m-%d"), -1) << bad;
}

// A date-time with a time-zone offset is its UTC instant, a fraction of a
// second beyond a format that ends in %S is kept, and an offset the format
// does not read is flagged. The MJDs are pandas' to_datetime(text, utc=True,
// format=...) less 1858-11-17, divided by a day exactly (Python's fractions)
// and rounded once.
TEST(DateTimeReader, ReadsOffsetsAsTheUtcInstantAndFractionsBeyondTheSeconds)
{
    const struct {
        const char* text;
        const char* format;
        double mjd; // -1: not read
        bool unreadOffset;
    } cases[] = {
        {"2010-11-07 00:30:00-07:00", "%Y-%m-%d %H:%M:%S%z", 55507.3125, false},
        {"2010-11-07 01:10:00-08:00", "%Y-%m-%d %H:%M:%S%F%z", 55507.381944444445, false},
        {"2010-11-07T23:30:00-0130", "%Y-%m-%dT%H:%M:%S%z", 55508.041666666664, false}, // into the next day
        {"2010-11-07 00:30:00+01:00", "%Y-%m-%d %H:%M:%S%z", 55506.979166666664, false}, // into the day before
        {"2010-11-07 12:00:00Z", "%Y-%m-%d %H:%M:%S%z", 55507.5, false},
        {"2010-11-07 12:00:00.250+05:30", "%Y-%m-%d %H:%M:%S%F%z", 55507.27083622685, false},
        {"2010-11-07 12:00:00.250-07:00", "%Y-%m-%d %H:%M:%S%z", 55507.79166956018, false},
        {"2010-11-07 12:00:00 -0700", "%Y-%m-%d %H:%M:%S %z", 55507.791666666664, false},
        {"2010-11-07 12:00:00.250 -0700", "%Y-%m-%d %H:%M:%S %z", 55507.79166956018, false},
        // Whole hours alone, as PostgreSQL writes them; a colon not before a
        // digit is no part of the offset.
        {"2026-03-29 01:30:00+01", "%Y-%m-%d %H:%M:%S%z", 61128.020833333336, false},
        {"2026-03-29 03:30:00.5+02", "%Y-%m-%d %H:%M:%S%F%z", 61128.062505787035, false},
        {"2010-11-07 00:30:00-07", "%Y-%m-%d %H:%M:%S%z", 55507.3125, false},
        {"2010-11-07 00:30:00-07:", "%Y-%m-%d %H:%M:%S%z", 55507.3125, false},
        // Month names go through the library's facet: the same reading after it.
        {"07 Nov 2010 12:00:00 +0100", "%d %b %Y %H:%M:%S %z", 55507.458333333336, false},
        {"29 Mar 2026 01:30:00+01", "%d %b %Y %H:%M:%S%z", 61128.020833333336, false},
        {"01 Mar 2026 12:00:00.750", "%d %b %Y %H:%M:%S", 61100.50000868055, false},
        {"2026-03-01T12:00:00.250", "%Y-%m-%dT%H:%M:%S", 61100.50000289352, false},
        {"12:00:00.5", "%H:%M:%S", 0.500005787037037, false},
        // An offset the format does not read: the clock as written, flagged
        // unless it is UTC's own.
        {"2010-11-07 00:30:00-07:00", "%Y-%m-%d %H:%M:%S%F", 55507.020833333336, true},
        {"2010-11-07 00:30:00.5-0700", "%Y-%m-%d %H:%M:%S", 55507.02083912037, true},
        {"2010-11-07 12:00:00Z", "%Y-%m-%d %H:%M:%S%F", 55507.5, false},
        {"2010-11-07 12:00:00+00:00", "%Y-%m-%d %H:%M:%S%F", 55507.5, false},
        {"2010-11-07 12:00:00-07:00 x", "%Y-%m-%d %H:%M:%S%F", 55507.5, false},
        {"2026-03-29 01:30:00+01", "%Y-%m-%d %H:%M:%S%F", 61128.0625, true},
        {"2010-11-07 00:30:00.5-07", "%Y-%m-%d %H:%M:%S", 55507.02083912037, true},
        // Two digits after a date, or after a blank, are no offset.
        {"2021-08-15", "%Y-%m", 59427, false},
        {"2010-11-07 12:00:00 -07", "%Y-%m-%d %H:%M:%S%F", 55507.5, false},
        // A format that names an offset the text lacks or spells otherwise.
        {"2010-11-07 12:00:00", "%Y-%m-%d %H:%M:%S%z", -1, false},
        {"2010-11-07 12:00:00+7:00", "%Y-%m-%d %H:%M:%S%z", -1, false},
        {"2010-11-07 12:00:00+7", "%Y-%m-%d %H:%M:%S%z", -1, false},
        {"2010-11-07 12:00:00+070", "%Y-%m-%d %H:%M:%S%z", -1, false},
        {"2010-11-07 12:00:00+07:3", "%Y-%m-%d %H:%M:%S%z", -1, false},
        {"2010-11-07 12:00:00+24", "%Y-%m-%d %H:%M:%S%z", -1, false},
        {"2010-11-07 12:00:00+24:00", "%Y-%m-%d %H:%M:%S%z", -1, false},
        {"2010-11-07 12:00:00+01:60", "%Y-%m-%d %H:%M:%S%z", -1, false},
        {"2010-11-07 12:00:00 UTC", "%Y-%m-%d %H:%M:%S %z", -1, false},
        // %z before the end of the format is read by no path.
        {"12:00:00+0100 2010-11-07", "%H:%M:%S%z %Y-%m-%d", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.format);
        DateTimeReader reader(c.format);
        CalendarTime t;
        const bool read = reader.read(c.text, t);
        ASSERT_EQ(read, c.mjd >= 0);
        if (!read)
            continue;
        EXPECT_EQ(kro::import::mjdFromCalendar(t), c.mjd);
        EXPECT_EQ(t.unreadOffset, c.unreadOffset);
    }
}

// A fraction below the millisecond keeps every digit a double can hold: a
// 10 kHz logger's points each have their own x, and every MJD is the double
// nearest the instant. subsecond_times.csv holds 2000 random date-times
// from 1900 to 2262 with microseconds (a tenth with nanoseconds) and, beside
// each, pandas' reading of it: its nanoseconds less 1858-11-17, divided by a
// day exactly (Python's fractions) and rounded once.
TEST(DateTimeReader, KeepsEveryDigitOfTheFractionThatADoubleHolds)
{
    const struct {
        const char* text;
        const char* format;
        double mjd;
    } cases[] = {
        // realfiles 32: 100 us apart.
        {"2026-02-01 09:30:00.000000", "%Y-%m-%d %H:%M:%S%F", 61072.395833333336},
        {"2026-02-01 09:30:00.000100", "%Y-%m-%d %H:%M:%S%F", 61072.39583333449},
        {"2026-02-01 09:30:00.000200", "%Y-%m-%d %H:%M:%S%F", 61072.39583333565},
        {"2026-02-01 09:30:00.000900", "%Y-%m-%d %H:%M:%S%F", 61072.39583334375},
        {"2026-02-01 09:30:00.001100", "%Y-%m-%d %H:%M:%S%F", 61072.39583334606},
        // Beyond a format that ends in %S, through the scanner and the facet.
        {"2026-03-01T12:00:00.000250", "%Y-%m-%dT%H:%M:%S", 61100.500000002896},
        {"01 Mar 2026 12:00:00.000250", "%d %b %Y %H:%M:%S", 61100.500000002896},
        // Nine digits through the facet, which holds six.
        {"01 Mar 2026 12:00:00.123456789", "%d %b %Y %H:%M:%S%F", 61100.500001428896},
        // Nanoseconds, with an offset; beyond 2^53 microseconds (after 2144).
        {"2010-11-07 12:00:00.123456789-07:00", "%Y-%m-%d %H:%M:%S%F%z", 55507.79166809557},
        {"2200-01-01 00:00:00.000001", "%Y-%m-%d %H:%M:%S%F", 124593.00000000001},
        {"2262-04-11 23:47:16.854775807", "%Y-%m-%d %H:%M:%S%F", 147338.99116730064},
        {"1900-01-01 00:00:00.000001", "%Y-%m-%d %H:%M:%S%F", 15020.000000000011},
        // A time alone: the fraction of a day holds far finer digits.
        {"12:00:00.000000001", "%H:%M:%S%F", 0.5000000000000115},
        {"12:00:00.000001", "%H:%M:%S%F", 0.5000000000115741},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mjd(c.text, c.format), c.mjd) << c.text << " / " << c.format;

    QFile file(QStringLiteral(KRO_TEST_DATA_DIR "/subsecond_times.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    file.readLine(); // the names
    DateTimeReader scanner("%Y-%m-%d %H:%M:%S%F");
    DateTimeReader facet("%Y-%m-%d %H:%M:%S%F");
    int rows = 0, wrong = 0, wrongFacet = 0;
    std::string firstWrong;
    while (!file.atEnd()) {
        const std::string line = file.readLine().trimmed().toStdString();
        const std::size_t comma = line.find(',');
        ASSERT_NE(comma, std::string::npos) << line;
        const std::string text = line.substr(0, comma);
        double expected = 0;
        std::from_chars(line.data() + comma + 1, line.data() + line.size(), expected);
        ++rows;
        CalendarTime t;
        ASSERT_TRUE(scanner.read(text, t)) << text;
        if (kro::import::mjdFromCalendar(t) != expected && wrong++ == 0)
            firstWrong = line;
        // The library's facet holds microseconds: it reads those texts alike.
        if (text.size() - text.find('.') == 7) {
            ASSERT_TRUE(facet.readWithFacet(text, t)) << text;
            wrongFacet += kro::import::mjdFromCalendar(t) != expected;
        }
    }
    EXPECT_EQ(rows, 2000);
    EXPECT_EQ(wrong, 0) << "first: " << firstWrong;
    EXPECT_EQ(wrongFacet, 0);
}

// The step of x a time was rounded to: the spacing of doubles at its MJD
// (2^-37 days from 1948 to 2038, 2^-36 to 2127), where that is coarser than
// the last digit of its fraction (not counting trailing zeros); a digit
// beyond nanoseconds is always below it, and never said finer than 1 ns.
TEST(DateTimeReader, SaysTheStepOfXATimeWasRoundedTo)
{
    const double step2026 = std::ldexp(86400.0, -37);
    const double step2040 = std::ldexp(86400.0, -36);
    const struct {
        const char* text;
        const char* format;
        double step;
    } cases[] = {
        {"2026-12-15 00:00:00.000000001", "%Y-%m-%d %H:%M:%S%F", step2026},
        {"2026-12-15 23:59:59.999999999", "%Y-%m-%d %H:%M:%S%F", step2026},
        {"2026-12-15 00:00:00.000001", "%Y-%m-%d %H:%M:%S%F", 0},
        {"2026-12-15 00:00:00.000001000", "%Y-%m-%d %H:%M:%S%F", 0},
        {"2026-12-15 00:00:00.001", "%Y-%m-%d %H:%M:%S%F", 0},
        {"2026-12-15 00:00:00", "%Y-%m-%d %H:%M:%S%F", 0},
        {"2040-01-01 00:00:00.000001", "%Y-%m-%d %H:%M:%S%F", step2040},
        {"2040-01-01 00:00:00.000001-01", "%Y-%m-%d %H:%M:%S%F%z", step2040},
        {"2026-12-15 00:00:00.0000010000001", "%Y-%m-%d %H:%M:%S%F", step2026},
        {"15 Dec 2026 00:00:00.000000001", "%d %b %Y %H:%M:%S%F", step2026},
        {"12:00:00.000000001", "%H:%M:%S%F", 0},
        {"1858-11-17 00:00:00.0000000001", "%Y-%m-%d %H:%M:%S%F", 1e-9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.format);
        DateTimeReader reader(c.format);
        CalendarTime t;
        ASSERT_TRUE(reader.read(c.text, t));
        EXPECT_EQ(kro::import::roundingStep(t, kro::import::mjdFromCalendar(t)), c.step);
    }
}

// A format reads as far as its fields go and leaves the rest of the text
// unread, where Python's strptime refuses it ("unconverted data remains");
// a fraction after the seconds and an offset at the end count as read. A
// leap second runs into the next minute, as the library reads it (Python's
// datetime refuses second 60). A format that holds no field reads nothing.
// The MJDs: Python's date.toordinal() less that of 1858-11-17, the time as a
// fraction of a day.
TEST(DateTimeReader, SaysWhereTheFormatStoppedAndRunsALeapSecondOn)
{
    const double refused = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* text;
        const char* format;
        double mjd;
        const char* read; // the text the format read
        bool leap = false;
    } cases[] = {
        {"2026-02-27", "%Y", 61041, "2026"},
        {"2026-02-27 06:00:30", "%Y-%m-%d %H:%M", 61098.25, "2026-02-27 06:00"},
        {"2026-02-27 06:00", "%Y-%m-%d", 61098, "2026-02-27"},
        {"27 Feb 2026 06:00", "%d %b %Y", 61098, "27 Feb 2026"},
        {"2021-08-15", "%Y-%m", 59427, "2021-08"},
        {"2026-02-27 06:00:30", "%Y-%m-%d %H:%M:%S", 61098.25034722222, "2026-02-27 06:00:30"},
        {"2026-02-27 06:00:30.25", "%Y-%m-%d %H:%M:%S", 61098.25035011574, "2026-02-27 06:00:30.25"},
        {"2010-11-07 00:30:00-07:00", "%Y-%m-%d %H:%M:%S", 55507.020833333336, "2010-11-07 00:30:00-07:00"},
        {"2010-11-07 12:00:00Z", "%Y-%m-%d %H:%M:%S", 55507.5, "2010-11-07 12:00:00Z"},
        {"2010-11-07 12:00:00-07:00 x", "%Y-%m-%d %H:%M:%S", 55507.5, "2010-11-07 12:00:00"},
        {"2016-12-31 23:59:60", "%Y-%m-%d %H:%M:%S", 57754, "2016-12-31 23:59:60", true},
        {"2016-12-31 23:59:60.5", "%Y-%m-%d %H:%M:%S%F", 57754.000005787035, "2016-12-31 23:59:60.5", true},
        {"31 Dec 2016 23:59:60", "%d %b %Y %H:%M:%S", 57754, "31 Dec 2016 23:59:60", true},
        {"23:59:60", "%H:%M:%S", 1, "23:59:60", true},
        {"27/02/2026 06:00:30", "dd/MM/yyyy hh:mm:ss", refused, ""},
        {"2026", "yyyy", refused, ""},
        {"abc", "abc", refused, ""},
        {"Fri", "%a", refused, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.format);
        DateTimeReader reader(c.format);
        EXPECT_EQ(reader.holdsField(), std::string_view(c.format).find('%') != std::string_view::npos
                                           && std::string_view(c.format) != "%a");
        CalendarTime t;
        ASSERT_EQ(reader.read(c.text, t), !std::isnan(c.mjd));
        if (std::isnan(c.mjd)) {
            EXPECT_FALSE(reader.readWithFacet(c.text, t));
            continue;
        }
        EXPECT_EQ(kro::import::mjdFromCalendar(t), c.mjd);
        EXPECT_EQ(std::string(c.text).substr(0, t.used), c.read);
        EXPECT_EQ(t.leapSecond, c.leap);
        CalendarTime f;
        ASSERT_TRUE(reader.readWithFacet(c.text, f));
        EXPECT_EQ(kro::import::mjdFromCalendar(f), c.mjd);
        EXPECT_EQ(f.used, t.used);
        EXPECT_EQ(f.leapSecond, c.leap);
    }
}

TEST(DateTimeReader, AgreesWithTheLibraryFacet)
{
    // The direct scanner must never give a result the facet would not.
    const std::vector<std::string> formats = {"%Y-%m-%d %H:%M:%S%F", "%Y-%m-%d", "%H:%M:%S%F", "%d/%m/%Y %H:%M",
                                              "%Y%m%d%H%M%S",        "%m/%d/%y", "%H:%M:%s",   "%Y-%m-%d %H:%M:%S %p",
                                              "%Y-%m-%d %H:%M:%S",   "%Y-%m-%d %H:%M:%S%z"};
    const std::string alphabet = "0123456789012345678901234567890123456789-:/. PM";
    std::mt19937 rng(12345);
    DateTimeReader facetOnly;
    for (const std::string& format : formats) {
        DateTimeReader reader(format);
        DateTimeReader reference(format);
        EXPECT_TRUE(reader.hasFastPath()) << format;
        std::uniform_int_distribution<int> len(0, 24), pick(0, int(alphabet.size()) - 1);
        for (int n = 0; n < 4000; ++n) {
            std::string text;
            const int l = len(rng);
            for (int i = 0; i < l; ++i)
                text.push_back(alphabet[std::size_t(pick(rng))]);
            if (n % 3 == 0)
                text = "2021-0" + std::to_string(n % 9 + 1) + "-1" + std::to_string(n % 10) + " 1"
                    + std::to_string(n % 10) + ":" + std::to_string(n % 6) + "5:0" + std::to_string(n % 10) + "."
                    + std::to_string(n) + (n % 2 ? "" : n % 4 ? "-0" + std::to_string(n % 10) + ":30" : "Z");
            CalendarTime a, b;
            const bool ra = reader.read(text, a);
            const bool rb = reference.readWithFacet(text, b);
            ASSERT_EQ(ra, rb) << "'" << text << "' / " << format;
            if (ra) {
                EXPECT_EQ(kro::import::mjdFromCalendar(a), kro::import::mjdFromCalendar(b))
                    << "'" << text << "' / " << format;
                EXPECT_EQ(a.unreadOffset, b.unreadOffset) << "'" << text << "' / " << format;
                EXPECT_EQ(a.used, b.used) << "'" << text << "' / " << format;
            }
        }
    }
}
