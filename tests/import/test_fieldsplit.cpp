// How the rows of a data file split into fields: the separator style a file
// is read in, decided once from its header row and first data row, the
// fields of each style, and the header names.
#include "import/fieldsplit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using kro::import::FieldStyle;
using Fields = std::vector<std::string>;

namespace {

const char* name(FieldStyle s)
{
    switch (s) {
    case FieldStyle::Blank: return "Blank";
    case FieldStyle::Comma: return "Comma";
    case FieldStyle::Semicolon: return "Semicolon";
    case FieldStyle::Tab: return "Tab";
    case FieldStyle::BlanksOnly: return "BlanksOnly";
    case FieldStyle::Bar: return "Bar";
    }
    return "?";
}

} // namespace

TEST(FieldStyle, IsDecidedFromTheHeaderRowAndTheFirstDataRow)
{
    struct Case {
        std::optional<std::string> header, data;
        FieldStyle style;
    };
    const Case cases[] = {
        // Files that read right with runs of separators keep that reading.
        {std::nullopt, "1 2 3", FieldStyle::Blank},
        {std::nullopt, "  1    2\t\t3  ", FieldStyle::Blank},
        {std::nullopt, "1, 2;3\t4", FieldStyle::Blank},
        {"time volts", "1,2", FieldStyle::Blank},
        // A header with delimiters over blank-separated numbers: the data
        // row decides.
        {"time, volts, current", "0.1 2 3", FieldStyle::Blank},
        {"a,b,c", "1 2 3", FieldStyle::Blank},
        // Blank-separated numbers with decimal commas stay blank-separated.
        {std::nullopt, "1 2,5 3", FieldStyle::Blank},
        {std::nullopt, "1,5 2,5 3,5", FieldStyle::Blank},
        // Runs of tabs line columns up; blanks beside a tab pad its fields
        // (tabulate's tsv, read as pandas' sep="\t"), unless a field then
        // holds numbers set apart by blanks.
        {std::nullopt, "1\t\t2", FieldStyle::Blank},
        {std::nullopt, "1 \t2", FieldStyle::Tab},
        {"       a\tstation       \t     n", " nan    \t\xC3\x85lesund fjord \t-38092", FieldStyle::Tab},
        {std::nullopt, "1.5  \t-3  100", FieldStyle::Blank},
        // One kind of delimiter.
        {std::nullopt, "1,2,3", FieldStyle::Comma},
        {std::nullopt, "1, 2, 3", FieldStyle::Comma},
        {"t,a,b,c", "2,,21,31", FieldStyle::Comma},
        {"x,y", "7,1 234", FieldStyle::Comma},
        {"Year,Art and Performance", "1970,1", FieldStyle::Comma},
        {"id,label,v", "1,\"rate, total\",5", FieldStyle::Comma},
        {"a\tb\tc", "1\t\t3", FieldStyle::Tab},
        {std::nullopt, "1\t2\t3", FieldStyle::Tab},
        {"\"\";\"Wind\";\"Temp\"", "\"1\";7,4;67", FieldStyle::Semicolon},
        {std::nullopt, "1;7,4;67", FieldStyle::Semicolon},
        {std::nullopt, "1;2;3", FieldStyle::Semicolon},
        // Bars: sqlite3's list mode and psql -A, psql's aligned rows.
        {"id|ts|v", "1|2026-03-28 21:15:00|2.5", FieldStyle::Bar},
        {std::nullopt, "|2.5|x, y", FieldStyle::Bar},
        {" id |   v   |  w   ", "  2 |       | 20.0", FieldStyle::Bar},
        {"t,note,v", "1,a|b,2", FieldStyle::Comma},
        // Bars between texts of a comma row where commas outnumber them; a
        // quote after a bar opens a field whose commas separate nothing.
        {std::nullopt, "7,x|y|z,3,b", FieldStyle::Comma},
        {std::nullopt, "1|\"a, b, c, d\"|2", FieldStyle::Bar},
        {std::nullopt, "1\t2|3", FieldStyle::Tab},
        // Commas inside quotes are no delimiters.
        {std::nullopt, "\"a,b\" 1 2", FieldStyle::Blank},
        {"\"Time (s)\",\"Voltage, V\";Current", "1.5,2.5,3.5", FieldStyle::Blank},
        // Names holding a separator of another kind: the rarer one of the
        // header is the file's when the first data row holds it alone.
        {"Zeit [s];Temperatur, C;Spannung", "1;7,4;2,5", FieldStyle::Semicolon},
        {"t,dose;mg,rate", "0,1,2", FieldStyle::Comma},
        {"t,R&amp;D,rate", "0,1,2", FieldStyle::Comma},
        {"Time, s\tVolts, V\tAmps", "2\t\t200", FieldStyle::Tab},
        {"Time, s\tVolts, V\tAmps", "2\t20\t200", FieldStyle::Tab},
        {"Time, s\tVolts; V\tAmps", "2\t20\t200", FieldStyle::Tab},
        {"Zeit [s];Temperatur, C", "1,5 2", FieldStyle::Blank},
        {"Time, s\tVolts", "1 2", FieldStyle::Blank},
        {"Time, s\t\tVolts", "1\t2", FieldStyle::Blank},
        // Rows that hold the header's delimiter among others split as they
        // do without the header where that gives them its names; where
        // the header's delimiter does, it decides.
        {"h1;h2;h3;h4", "1, 2;3\t4", FieldStyle::Blank},
        {"h1,h2,h3", "1;2, 3", FieldStyle::Blank},
        {"id,comment,v", "1,see note; late,3", FieldStyle::Comma},
        // A header of one name, or none, leaves it to the data row; no data
        // row leaves it to the header.
        {"value", "1,2", FieldStyle::Comma},
        {"# time,volts", std::nullopt, FieldStyle::Comma},
        {"a,b", "5", FieldStyle::Comma},
        {std::nullopt, std::nullopt, FieldStyle::Blank},
    };
    for (const Case& c : cases) {
        const auto h = c.header ? std::optional<std::string_view>(*c.header) : std::nullopt;
        const auto d = c.data ? std::optional<std::string_view>(*c.data) : std::nullopt;
        EXPECT_STREQ(name(kro::import::decideFieldStyle(h, d)), name(c.style))
            << (c.header ? *c.header : "(none)") << " / " << (c.data ? *c.data : "(none)");
    }
}

// More than the first row decides: the style that the first row shows on
// its own, unless another style that a row shows gives more rows the same
// number of fields. (pandas reads the files below with sep="\t" and
// header=None, and the note file with sep=" " after skiprows=1.)
TEST(FieldStyle, IsDecidedFromTheFirstRowsTogether)
{
    struct Case {
        const char* name;
        std::optional<std::string> header;
        std::vector<std::string_view> rows;
        FieldStyle style;
    };
    const Case cases[] = {
        {"an empty tab field in the first row", std::nullopt, {"1\t\t3\n", "2\t20\t30\n", "3\t21\t31\n"},
         FieldStyle::Tab},
        {"the same, one row after it", std::nullopt, {"1\t\t3", "2\t20\t30"}, FieldStyle::Tab},
        {"the same under a header of one name", "values", {"1\t\t3", "2\t20\t30"}, FieldStyle::Tab},
        {"empty tab fields after the first row", std::nullopt, {"1\t2\t3", "4\t\t6", "7\t\t9"}, FieldStyle::Tab},
        // Columns aligned with runs of tabs read as before.
        {"runs of tabs in every row", std::nullopt, {"1\t\t2", "3\t\t4", "5\t\t6"}, FieldStyle::Blank},
        {"runs of tabs and single tabs", std::nullopt, {"1\t\t2", "10\t20", "100\t200"}, FieldStyle::Blank},
        {"a note with a semicolon above blank-separated rows", std::nullopt,
         {"note: gain 2; offset 0\n", "1 2\n", "2 4\n", "3 9\n"}, FieldStyle::Blank},
        {"a note with a comma above tab rows", std::nullopt, {"run 3, cold\n", "1\t2\n", "2\t4\n"},
         FieldStyle::Tab},
        {"an empty comma field in the first row", std::nullopt, {"1,,5\r\n", "2,3,4\r\n"}, FieldStyle::Comma},
        {"decimal commas in every row", std::nullopt, {"1;7,4;67", "2;8;72"}, FieldStyle::Semicolon},
        // A header line of delimiters over tab rows whose first has an empty
        // field: the data rows decide, not the header line's split.
        {"a header t;v;w over tab rows", "t;v;w", {"1\t\t3", "2\t20\t30"}, FieldStyle::Tab},
        {"a header t,v,w over tab rows", "t,v,w", {"1\t\t3\n", "2\t20\t30\n", "3\t21\t31\n"}, FieldStyle::Tab},
        // A row of no number (names read as a row, without a header) does
        // not decide for the numbers below it (pandas: sep=";").
        {"names holding commas above decimal commas", std::nullopt,
         {"Nr;Temp, °C;Druck, bar;Notiz\r\n", "0;3,33;1,0088;ok\r\n", "1;7,43;1,0208;ok\r\n",
          "2;11,53;1,0328;\"Filter; gewechselt\"\r\n"},
         FieldStyle::Semicolon},
        {"a name with a comma above one row", std::nullopt, {"t;Temp, C\n", "1;2,5\n"}, FieldStyle::Semicolon},
        {"names t;v;w above tab rows", std::nullopt, {"t;v;w\n", "1\t\t3\n", "2\t20\t30\n"}, FieldStyle::Tab},
        // Commas between digits of tab rows are marks of their numbers, and
        // a comma in a name never splits them (pandas: sep="\t").
        {"decimal commas between tabs", std::nullopt, {"0,5\t12,75\t3,1\n", "1,0\t13,5\t3,45\n"}, FieldStyle::Tab},
        {"names holding commas above them", std::nullopt, {"Zeit\tLast, kN\tWeg, mm\n", "0,5\t12,75\t3,1\n"},
         FieldStyle::Tab},
        {"the same names as the header", "Zeit\tLast, kN\tWeg, mm", {"0,5\t12,75\t3,1\n", "1,0\t13,5\t3,45\n"},
         FieldStyle::Tab},
        {"commas grouping thousands between tabs", "Date\tUnits\tPrice", {"1/2/2026\t1,250\t$3.50\n"}, FieldStyle::Tab},
        {"a comma and a blank between tab fields", std::nullopt, {"1, 2\t3\n", "4, 5\t6\n"}, FieldStyle::Blank},
        // Blanks that group thousands between tabs and semicolons (R's
        // format(big.mark = " ") written by write.table and write.csv2);
        // numbers set apart by blanks that no group rule reads stay apart.
        {"blanks grouping thousands between tabs", std::nullopt,
         {"t\tvaleur\tnombre\n", " 0,0\t163 496,508\t58 212 109\n", " 0,5\t51,903\t55 111 523\n",
          " 1,0\t1 056,899\t338 462\n"},
         FieldStyle::Tab},
        {"blanks grouping thousands between semicolons", std::nullopt, {"1;1 234\n", "2;12 345 678\n"},
         FieldStyle::Semicolon},
        {"numbers apart in a tab field", std::nullopt, {"1\t10 20\n", "2\t30 40\n"}, FieldStyle::Blank},
        {"groups of three apart in a comma field", std::nullopt, {"1,1 234\n", "2,2 345\n"}, FieldStyle::Blank},
        {"rows of words only", std::nullopt, {"a;b, c\n", "d;e, f\n"}, FieldStyle::Blank},
        {"one row", std::nullopt, {"1\t\t3"}, FieldStyle::Blank},
        {"no row", std::nullopt, {}, FieldStyle::Blank},
    };
    for (const Case& c : cases) {
        const auto h = c.header ? std::optional<std::string_view>(*c.header) : std::nullopt;
        EXPECT_STREQ(name(kro::import::decideFieldStyle(h, std::span<const std::string_view>(c.rows))), name(c.style))
            << c.name;
    }
}

// A semicolon file writes decimal commas when a number of its first rows
// shows one: a comma between digits, or points between groups of three
// digits. Then a point only groups thousands (pandas: decimal=',',
// thousands='.').
TEST(FieldFormat, DecimalCommasAreDecidedFromTheFirstRows)
{
    using kro::import::FieldFormat;
    struct Case {
        const char* name;
        std::optional<std::string> header;
        std::vector<std::string_view> rows;
        FieldFormat format;
    };
    const Case cases[] = {
        {"a decimal comma beside points between thousands", "Datum;Druck;Zaehler",
         {"01.02.2026;2,588;19.855\n", "02.02.2026;2,601;131.324\n"}, {FieldStyle::Semicolon, true}},
        {"names read as a row above decimal commas", std::nullopt, {"Nr;Temp, °C\r\n", "0;3,33\r\n"},
         {FieldStyle::Semicolon, true}},
        {"a decimal comma in a later first row", std::nullopt, {"1;19.855\n", "2;12\n", "3;2,5\n"},
         {FieldStyle::Semicolon, true}},
        {"a quoted decimal comma", std::nullopt, {"1;\"2,5\"\n"}, {FieldStyle::Semicolon, true}},
        {"points between groups of three", std::nullopt, {"1;1.242.801\n"}, {FieldStyle::Semicolon, true}},
        {"thousands before a decimal comma", std::nullopt, {"1;1.455,22\n"}, {FieldStyle::Semicolon, true}},
        {"decimal points only", std::nullopt, {"1;19.855\n", "2;2.5\n"}, {FieldStyle::Semicolon, false}},
        {"a date of points", std::nullopt, {"01.02.2026;7\n"}, {FieldStyle::Semicolon, false}},
        {"a comma in a name", "Zeit;Temp, C", {"1;2\n"}, {FieldStyle::Semicolon, false}},
        {"a comma file", std::nullopt, {"1,2\n", "3,4\n"}, {FieldStyle::Comma, false}},
        {"a tab file", std::nullopt, {"1\t2\n"}, {FieldStyle::Tab, false}},
        {"no row", std::nullopt, {}, {FieldStyle::Blank, false}},
        // Decimal commas beside units and currency show the file's decimal
        // comma as plainly as a number alone (pandas: decimal=',',
        // thousands='.').
        {"decimal commas only beside units", "Nr;Menge;Anteil;Preis",
         {"1;245.310;12,5 %;1.245,50 \xE2\x82\xAC\n", "2;18.004;7,25 %;980,10 \xE2\x82\xAC\n"},
         {FieldStyle::Semicolon, true}},
        {"a decimal comma after a currency sign", std::nullopt, {"1;112.215;$570,21\n"}, {FieldStyle::Semicolon, true}},
        {"a decimal comma before a percent sign", std::nullopt, {"1;112.215;18,55%\n"}, {FieldStyle::Semicolon, true}},
        {"a point contradicting the decimal comma", std::nullopt, {"1;2,5\n", "2;1.5\n"}, {FieldStyle::Semicolon, true}},
        // A tab file: a comma between digits is the decimal mark when no
        // number shows the decimal point, and groups thousands when a number
        // shows the point and none the decimal comma.
        {"a tab file of decimal commas", std::nullopt, {"0,5\t12,75\t3,1\n", "1,0\t13,5\t3,45\n"},
         {FieldStyle::Tab, true}},
        {"decimal commas with exponents", "a\tb\tc", {"1,25\t3,5e-07\t-2,75E+03\n"}, {FieldStyle::Tab, true}},
        {"thousands beside prices", "Date\tUnits\tPrice", {"1/2/2026\t1,250\t$3.50\n", "1/3/2026\t12,480\t$12.25\n"},
         {FieldStyle::Tab, false, true}},
        {"decimal points", std::nullopt, {"1\t0.855\n"}, {FieldStyle::Tab, false, true}},
        {"commas that may group thousands only", std::nullopt, {"1\t1,250\n", "2\t12,480\n"}, {FieldStyle::Tab}},
        {"both decimal marks", std::nullopt, {"1\t7,4\n", "2\t8.5\n"}, {FieldStyle::Tab}},
        {"a header never votes", "Zeit, s\tLast 2.5", {"1\t7,4\n"}, {FieldStyle::Tab, true}},
        {"dates of points", std::nullopt, {"01.02.2026\t7,5\n"}, {FieldStyle::Tab, true}},
        // Blank-separated numbers with decimal commas (R's write.table(dec =
        // ",")) split at blanks alone; where a comma separates, may group
        // thousands, or a point stands beside, the commas separate.
        {"decimal commas between blanks", "\"a\" \"b\" \"c\"",
         {"\"1\" 1,25 3,5e-07 -2,75E+03\n", "\"2\" 2,5 -1,125e-07 4,5E+03\n"}, {FieldStyle::BlanksOnly, true}},
        {"decimal commas between tabs and blanks", std::nullopt, {"1,5\t\t2,5\n", "3 4,5\n"}, {FieldStyle::BlanksOnly, true}},
        {"a comma between blank fields", std::nullopt, {"1, 2 3\n"}, {FieldStyle::Blank}},
        {"commas that may group thousands between blanks", std::nullopt, {"1,250 3\n"}, {FieldStyle::Blank}},
        {"a point beside decimal commas between blanks", std::nullopt, {"1,5 2.5\n"}, {FieldStyle::Blank}},
        // Numbers grouped by blanks, no-break spaces and apostrophes show
        // their decimal marks.
        {"blanks grouping thousands between tabs", std::nullopt,
         {" 0,0\t163 496,508\t58 212 109\n", " 1,0\t1 056,899\t338 462\n"}, {FieldStyle::Tab, true}},
        {"no-break spaces grouping thousands", "Date;Montant;Nombre",
         {"02/01/2026;12\xC2\xA0" "345,67;1\xC2\xA0" "048\xC2\xA0" "576\n"}, {FieldStyle::Semicolon, true}},
        {"apostrophes grouping thousands between tabs", std::nullopt, {"1\t1'234.50\t12\xE2\x80\x99" "345\n"},
         {FieldStyle::Tab, false, true}},
        {"lakh groups between tabs", std::nullopt, {"1\t2,07,372.49\n", "2\t1,02,37,190\n"}, {FieldStyle::Tab, false, true}},
        // Digits of other scripts: a comma between them is no separator,
        // and their marks decide as ASCII ones do; the Arabic marks decide
        // nothing.
        {"Devanagari digits between tabs", std::nullopt,
         {"0\t\xE0\xA5\xA7\xE0\xA5\xAB,\xE0\xA5\xA8\xE0\xA5\xA9\xE0\xA5\xAA.\xE0\xA5\xA7\n",
          "1\t\xE0\xA5\xA7\xE0\xA5\xA6,\xE0\xA5\xAA\xE0\xA5\xAE,\xE0\xA5\xAB\xE0\xA5\xAD\xE0\xA5\xAC\n"},
         {FieldStyle::Tab, false, true}},
        {"the Arabic marks between semicolons", std::nullopt,
         {"1;31\xD9\xAC" "250\xD9\xAB" "750\n", "2;-2\xD9\xAB" "50E-05\n"}, {FieldStyle::Semicolon}},
        // Comma files decide column by column, from their quoted numbers
        // (pandas: decimal=',' for the columns of decimal commas).
        {"a comma file of quoted decimal commas", std::nullopt, {"1,\"2,5\"\n"}, {FieldStyle::Comma, false, false, false, 0b10}},
        {"quoted numbers that tell each column's mark", "t,a,b,c,d",
         {"1,\"22,625\",\"1,455.22\",\"22,625\",\"7,5\"\r\n", "2,\"-12,5\",\"931,800,000\",\"999,625\",3.5\r\n"},
         {FieldStyle::Comma, false, false, false, 0b10, 0b100}},
        {"commas that may group thousands only", std::nullopt, {"1,\"1,250\"\n", "2,\"12,480\"\n"}, {FieldStyle::Comma}},
        {"a header never votes", "\"t\",\"v, 2,5 V\"", {"1,\"1,250\"\n"}, {FieldStyle::Comma}},
    };
    for (const Case& c : cases) {
        const auto h = c.header ? std::optional<std::string_view>(*c.header) : std::nullopt;
        const FieldFormat f = kro::import::decideFieldFormat(h, std::span<const std::string_view>(c.rows));
        EXPECT_STREQ(name(f.style), name(c.format.style)) << c.name;
        EXPECT_EQ(f.decimalComma, c.format.decimalComma) << c.name;
        EXPECT_EQ(f.decimalPoint, c.format.decimalPoint) << c.name;
        EXPECT_EQ(f.commaColumns, c.format.commaColumns) << c.name;
        EXPECT_EQ(f.pointColumns, c.format.pointColumns) << c.name;
    }
}

// What the number at the start of a field says of the decimal mark, with a
// sign, a currency sign or a unit beside it.
TEST(FieldFormat, ANumberShowsTheDecimalMarksThatReadIt)
{
    using kro::import::MarkReading;
    struct Case {
        const char* text;
        MarkReading reading;
    };
    const Case cases[] = {
        {"570.21", MarkReading::Point},     {"0.855", MarkReading::Point},       {"$3.50", MarkReading::Point},
        {"1,250.5", MarkReading::Point},    {"1,234,567", MarkReading::Point},   {".5", MarkReading::Point},
        {"-1.25E-03", MarkReading::Point},  {"\xE2\x88\x92" "1.25E\xE2\x88\x92" "03", MarkReading::Point},
        {"18,55%", MarkReading::Comma},     {"$570,21", MarkReading::Comma},     {"989,11 \xE2\x82\xAC", MarkReading::Comma},
        {"1.245,50 \xE2\x82\xAC", MarkReading::Comma}, {"1.002.500", MarkReading::Comma}, {"4,93794e-08", MarkReading::Comma},
        {"0,250", MarkReading::Comma},      {"\xE2\x82\xAC 1.234,5", MarkReading::Comma},
        {"1,250", MarkReading::Either},     {"245.310", MarkReading::Either},    {"-18.004", MarkReading::Either},
        {"12", MarkReading::None},          {"01.02.2026", MarkReading::None},   {"192.168.1.1", MarkReading::None},
        {"1/2/2026", MarkReading::None},    {"12:30:45.5", MarkReading::None},   {"Last, kN", MarkReading::None},
        {"1.", MarkReading::None},          {"1,5,3", MarkReading::None},        {"", MarkReading::None},
        // Lakh groups, and the marks that group thousands beside either
        // decimal mark.
        {"2,07,372.49", MarkReading::Point}, {"1,02,37,190", MarkReading::Point},
        {"1'234.50", MarkReading::Point},    {"12\xC2\xA0" "345,67", MarkReading::Comma},
        {"\xE2\x88\x92" "13\xE2\x80\xAF" "245,981", MarkReading::Comma}, {"163 496,508", MarkReading::Comma},
        {"1\xC2\xA0" "245,50\xC2\xA0\xE2\x82\xAC", MarkReading::Comma}, {"1\xE2\x80\x99" "000", MarkReading::Either},
        {"58 212 109", MarkReading::Either}, {"1'234'5", MarkReading::None},     {"12 30", MarkReading::None},
        {"1'234.567,5", MarkReading::None},
        // Digits of other scripts show their marks; the Arabic marks have
        // one reading each and show nothing of the others.
        {"\xE0\xA5\xA7\xE0\xA5\xAB,\xE0\xA5\xA8\xE0\xA5\xA9\xE0\xA5\xAA.\xE0\xA5\xA7\xE0\xA5\xA8\xE0\xA5\xAB",
         MarkReading::Point},
        {"\xE0\xA5\xA7,\xE0\xA5\xAB", MarkReading::Comma},
        {"\xE0\xB9\x91,\xE0\xB9\x92\xE0\xB9\x93\xE0\xB9\x94", MarkReading::Either},
        {"\xD9\xA1\xD9\xA5\xD9\xAC\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xAB\xD9\xA1\xD9\xA2\xD9\xA5", MarkReading::None},
        {"31\xD9\xAC" "250\xD9\xAB" "750", MarkReading::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(kro::import::markReading(c.text)), int(c.reading)) << c.text;
}

// The fields of each style, as pandas (sep=",", ";" or "\t", and
// delim_whitespace for blanks) and R read them.
TEST(SplitFields, EachStyleKeepsEveryValueInItsOwnColumn)
{
    struct Case {
        const char* row;
        FieldStyle style;
        Fields fields;
    };
    const Case cases[] = {
        {"1  2\t 3\r\n", FieldStyle::Blank, {"1", "2", "3"}},
        {"1, 2;3\t4", FieldStyle::Blank, {"1", "2", "3", "4"}},
        {" ,; ", FieldStyle::Blank, {}},
        {"\"Mazda RX4\" 21 6", FieldStyle::Blank, {"Mazda RX4", "21", "6"}},
        {"\"r1\" 1 2\n", FieldStyle::Blank, {"r1", "1", "2"}},
        {"2,,21,31", FieldStyle::Comma, {"2", "", "21", "31"}},
        {",2", FieldStyle::Comma, {"", "2"}},
        {"1,2,\r\n", FieldStyle::Comma, {"1", "2"}},
        {"1,2, \n", FieldStyle::Comma, {"1", "2"}},
        {"2,,", FieldStyle::Comma, {"2", ""}},
        {"1, 2 ,3", FieldStyle::Comma, {"1", "2", "3"}},
        {"7,1 234", FieldStyle::Comma, {"7", "1 234"}},
        {"1,\"rate, total\",5", FieldStyle::Comma, {"1", "rate, total", "5"}},
        {"\"\",\"mpg\"", FieldStyle::Comma, {"", "mpg"}},
        {"\"say \"\"hi\"\"\",2", FieldStyle::Comma, {"say \"hi\"", "2"}},
        {"\"a \\\"b\\\"\",2", FieldStyle::Comma, {"a \"b\"", "2"}},
        // An unclosed quote is an ordinary character.
        {"\"abc,1,2", FieldStyle::Comma, {"\"abc", "1", "2"}},
        {"5\",3", FieldStyle::Comma, {"5\"", "3"}},
        {"\"1\";7,4;67\n", FieldStyle::Semicolon, {"1", "7,4", "67"}},
        {"1;;3", FieldStyle::Semicolon, {"1", "", "3"}},
        {"1\t\t3\r\n", FieldStyle::Tab, {"1", "", "3"}},
        {"a\tb\t", FieldStyle::Tab, {"a", "b"}},
        {"Art and Performance\t2", FieldStyle::Tab, {"Art and Performance", "2"}},
        {"", FieldStyle::Comma, {}},
        {"\r\n", FieldStyle::Tab, {}},
        {"a \r b\n", FieldStyle::Blank, {"a", "", "b"}},
        {" 1 \t\n", FieldStyle::Tab, {"1"}},
        {"1\t \t3 \n", FieldStyle::Tab, {"1", "", "3"}},
        {"1;2; \t\r\n", FieldStyle::Semicolon, {"1", "2"}},
        // Rows longer than a block of 16 bytes, fields across the blocks.
        {"123456789012345 6 78901234567890 12345678901234  5 6\r\n", FieldStyle::Blank,
         {"123456789012345", "6", "78901234567890", "12345678901234", "5", "6"}},
        {"1234567890123456 ;,\t7 89012345678901234,5,\n", FieldStyle::Blank,
         {"1234567890123456", "7", "89012345678901234", "5"}},
        {"a,bb,ccc,dddd,eeeee,ffffff,ggggggg,,hhhhhhhh, \r\n", FieldStyle::Comma,
         {"a", "bb", "ccc", "dddd", "eeeee", "ffffff", "ggggggg", "", "hhhhhhhh"}},
        // Blanks alone separate: commas and semicolons belong to the fields.
        {"\"1\"  1,25\t\t3,5e-07 -2,75E+03 \r\n", FieldStyle::BlanksOnly, {"1", "1,25", "3,5e-07", "-2,75E+03"}},
        {"a;b,c \"d e\"", FieldStyle::BlanksOnly, {"a;b,c", "d e"}},
        // Between bars an empty field keeps its place (pandas' sep="|"),
        // the blanks around a field are no part of it.
        {"|2026-03-28 21:15:00||-7.0\r\n", FieldStyle::Bar, {"", "2026-03-28 21:15:00", "", "-7.0"}},
        {"  2 |       | 20.0", FieldStyle::Bar, {"2", "", "20.0"}},
        {"1|\"a|b\"|2|\n", FieldStyle::Bar, {"1", "a|b", "2"}},
        {"1|\"a, b, c, d\"|2", FieldStyle::Bar, {"1", "a, b, c, d", "2"}},
        // Between tabs the blanks that pad a field are no part of it.
        {" nan    \t\xC3\x85lesund fjord \t-38092\t  0.834336  \t2026-02-27 00:00\t      \t  2.5\n",
         FieldStyle::Tab, {"nan", "\xC3\x85lesund fjord", "-38092", "0.834336", "2026-02-27 00:00", "", "2.5"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kro::import::splitFields(c.row, c.style), c.fields) << c.row << " in " << name(c.style);
        EXPECT_EQ(kro::import::countFields(c.row, c.style), c.fields.size()) << c.row;
        const char* const end = c.row + std::strlen(c.row);
        EXPECT_EQ(kro::import::fieldsFrom(c.row, end, c.style), c.fields.size()) << c.row << " in " << name(c.style);
    }
}

// The count of the fields after the last column a reading uses agrees with
// splitting the row field by field, in rows of any length and any mix of
// separators, quotes and line ends.
TEST(SplitFields, TheFieldsAfterAPlaceAreCountedAsSplittingCountsThem)
{
    const std::string alphabet = "12ab  ,,;;\t\t\r\"x";
    std::mt19937 rng(61);
    std::uniform_int_distribution<int> length(0, 80), pick(0, int(alphabet.size()) - 1);
    for (int n = 0; n < 20000; ++n) {
        std::string row;
        for (int i = length(rng); i > 0; --i)
            row.push_back(alphabet[std::size_t(pick(rng))]);
        if (n % 2)
            row += "\n";
        for (const FieldStyle style :
             {FieldStyle::Blank, FieldStyle::Comma, FieldStyle::Semicolon, FieldStyle::Tab, FieldStyle::BlanksOnly}) {
            const char* const end = row.data() + row.size();
            ASSERT_EQ(kro::import::fieldsFrom(row.data(), end, style), kro::import::countFields(row, style))
                << "'" << row << "' in " << name(style);
        }
    }
}

TEST(HeaderNames, AreSplitAsTheDataRowsAndAlignedWithThem)
{
    struct Case {
        const char* header;
        const char* firstData;
        Fields names;
    };
    const Case cases[] = {
        {"Year,Art and Performance,Computer Science,Adj. Close*", "1970,1,2,3",
         {"Year", "Art and Performance", "Computer Science", "Adj. Close*"}},
        {"\"\",\"Ozone\",\"Wind\"", "\"1\",41,7.4", {"", "Ozone", "Wind"}},
        // R's write.table: the row names have no name.
        {"\"a\" \"b\"", "\"r1\" 1 2", {"", "a", "b"}},
        {"\"\";\"Wind\";\"Temp\"", "\"1\";7,4;67", {"", "Wind", "Temp"}},
        {"a\tb\tc", "1\t\t3", {"a", "b", "c"}},
        {"# time volts current", "1 2 3", {"time", "volts", "current"}},
        {"#\t\"time (s)\",\"volts\"", "1,2", {"time (s)", "volts"}},
        {"time, left, right", "1 10 100", {"time", "left", "right"}},
        // Names hold the separators of other styles (pandas reads these names).
        {"t,dose;mg,rate", "0,1,2", {"t", "dose;mg", "rate"}},
        {"t,R&amp;D,rate", "0,1,2", {"t", "R&amp;D", "rate"}},
        {"\"Time (s)\",\"Voltage, V\";Current", "1.5,2.5,3.5", {"Time (s)", "Voltage, V", "Current"}},
        // More than one name fewer: no guess.
        {"a", "1 2 3", {"a"}},
        // Names between semicolons over rows between tabs: the rows keep
        // their split, and the names line its own where the rows' makes one
        // name of it.
        {"a;b;c", "1\t2\t3", {"a", "b", "c"}},
        {"a;b", "r1\t2\t3", {"", "a", "b"}},
        {"time,volts", "0.5\t1.25", {"time", "volts"}},
        {"a;b", "1\t2\t3\t4", {"a;b"}},
        {"a;b;c", "1\t2", {"", "a;b;c"}},
    };
    for (const Case& c : cases) {
        const FieldStyle style = kro::import::decideFieldStyle(std::string_view(c.header), std::string_view(c.firstData));
        const std::size_t fields = kro::import::countFields(c.firstData, style);
        std::vector<std::string> names = kro::import::headerNames(c.header, style, fields);
        kro::import::alignHeaderNames(names, fields);
        EXPECT_EQ(names, c.names) << c.header;
    }
}

TEST(FieldKind, NumbersMissingValuesAndTextAfterANumber)
{
    using kro::import::FieldKind;
    using kro::import::FieldFormat;
    // Semicolon files: one whose first rows show the decimal comma, one
    // whose first rows show none.
    constexpr FieldFormat comma{FieldStyle::Comma}, tab{FieldStyle::Tab}, blank{FieldStyle::Blank},
        semicolon{FieldStyle::Semicolon}, decimalComma{FieldStyle::Semicolon, true}, tabComma{FieldStyle::Tab, true},
        tabPoint{FieldStyle::Tab, false, true},
        commaColumn = kro::import::quotedFieldFormat({FieldStyle::Comma, false, false, false, 0b1}, 0),
        pointColumn = kro::import::quotedFieldFormat({FieldStyle::Comma, false, false, false, 0, 0b1}, 0);
    struct Case {
        const char* text;
        FieldFormat format;
        FieldKind kind;
        double value;
        bool quoted = false;
    };
    const Case cases[] = {
        {"12.5", comma, FieldKind::Number, 12.5},
        {"+.5", comma, FieldKind::Number, 0.5},
        {"-1e3", comma, FieldKind::Number, -1000},
        {"", comma, FieldKind::Missing, 0},
        {"NA", comma, FieldKind::Missing, 0},
        {"n/a", comma, FieldKind::Missing, 0},
        {"N/A", comma, FieldKind::Missing, 0},
        {"null", comma, FieldKind::Missing, 0},
        {".", comma, FieldKind::Missing, 0},
        {"nan", comma, FieldKind::Missing, 0},
        {"NaN", comma, FieldKind::Missing, 0},
        {"-nan", comma, FieldKind::Missing, 0},
        // NaN as an old compiler's C runtime prints it (pandas reads these
        // as missing too).
        {"-1.#IND", comma, FieldKind::Missing, 0},
        {"1.#QNAN", tab, FieldKind::Missing, 0},
        {"-1.#QNAN", blank, FieldKind::Missing, 0},
        {"1.#INDx", comma, FieldKind::Leading, 1},
        {"abc", comma, FieldKind::Text, 0},
        {"-", comma, FieldKind::Missing, 0},
        {"#DIV/0!", comma, FieldKind::Missing, 0},
        {"--", comma, FieldKind::Text, 0},
        {"19-Sep-03", comma, FieldKind::Leading, 19},
        {"25-34", tab, FieldKind::Leading, 25},
        {"0-39g/day", tab, FieldKind::Leading, 0},
        {"1.5D3", comma, FieldKind::Number, 1500},
        {"1 234", comma, FieldKind::Continued, 0},
        {"0x1A", comma, FieldKind::Leading, 26},
        {"5V", blank, FieldKind::Leading, 5},
        // Decimal commas in semicolon-separated files only.
        {"7,4", decimalComma, FieldKind::Number, 7.4},
        {"-0,25e2", decimalComma, FieldKind::Number, -25},
        {"1.234,5", decimalComma, FieldKind::Number, 1234.5},
        {"inf", comma, FieldKind::Number, HUGE_VAL},
        // Thousands separators are read where the grouping is clear: groups
        // of three digits after a first group of one to three, marked by the
        // character that is not the file's decimal mark (a point in a
        // semicolon file, a comma inside quotes elsewhere). Anything else
        // that goes on past the number with a mark and a digit is unclear
        // and left out: never its leading part (1 for "1,5", 931.8 for
        // "931.800.000").
        {"1,455.22", comma, FieldKind::Number, 1455.22, true},
        {"931,800,000", comma, FieldKind::Number, 931800000, true},
        {"1,009,000,000", comma, FieldKind::Number, 1009000000, true},
        // One comma before three digits may as well be a decimal comma:
        // read as grouping thousands where nothing decided, and said.
        {"-1,455", comma, FieldKind::CommaThousands, -1455, true},
        {"+12,345.5", comma, FieldKind::Number, 12345.5, true},
        {"999,999,999,999,999,999,999", comma, FieldKind::Number, 999999999999999999999.0, true},
        // Beyond 53 bits and 19 digits: rounded as Python's float() rounds.
        {"9,007,199,254,740,993", comma, FieldKind::Number, 9007199254740992.0, true},
        {"1\xC2\xA0" "234,567890123456789012345", decimalComma, FieldKind::Number, 1234.567890123457},
        {"345\xE2\x80\xAF" "608\xE2\x80\xAF" "942\xE2\x80\xAF" "992,53671", decimalComma, FieldKind::Number,
         345608942992.5367},
        {"1,5", comma, FieldKind::Unclear, 0, true},
        {"0,455", comma, FieldKind::Unclear, 0, true},
        {"1234,567", comma, FieldKind::Unclear, 0, true},
        {"1,45,500", comma, FieldKind::Number, 145500, true}, // lakh groups
        {"1,4550", comma, FieldKind::Unclear, 0, true},
        {"1,455.", comma, FieldKind::Unclear, 0, true},
        {"1,455.22.5", comma, FieldKind::Unclear, 0, true},
        {"1,455e3", comma, FieldKind::Unclear, 0, true},
        {"1.455,22", comma, FieldKind::Unclear, 0, true},
        {"931.800.000", comma, FieldKind::Unclear, 0},
        {"192.168.1.1", comma, FieldKind::Unclear, 0},
        // Tab and blank-separated files may hold decimal commas: a comma
        // groups only inside quotes.
        {"7,4", tab, FieldKind::Unclear, 0},
        {"7,4", blank, FieldKind::Unclear, 0},
        {"1,455.22", tab, FieldKind::Unclear, 0},
        {"1,455.22", tab, FieldKind::Number, 1455.22, true},
        {"1,455", blank, FieldKind::CommaThousands, 1455, true},
        {"1,455", tabPoint, FieldKind::Number, 1455, true},
        // A comma file's column whose first rows showed the decimal comma
        // (pandas: decimal=','), or the decimal point.
        {"22,625", commaColumn, FieldKind::Number, 22.625, true},
        {"-12,5", commaColumn, FieldKind::Number, -12.5, true},
        {"1005,5", commaColumn, FieldKind::Number, 1005.5, true},
        {"1.234,5", commaColumn, FieldKind::Number, 1234.5, true},
        {"1,455.22", commaColumn, FieldKind::Unclear, 0, true},
        {"22,625", pointColumn, FieldKind::Number, 22625, true},
        {"-12,5", pointColumn, FieldKind::Unclear, 0, true},
        // A semicolon file of decimal commas: the comma is the decimal
        // mark, a point groups thousands and does nothing else (pandas:
        // decimal=',', thousands='.').
        {"1.455,22", decimalComma, FieldKind::Number, 1455.22},
        {"931.800.000", decimalComma, FieldKind::Number, 931800000},
        {"-1.009.000.000", decimalComma, FieldKind::Number, -1009000000},
        {"1.455,22", decimalComma, FieldKind::Number, 1455.22, true},
        {"19.855", decimalComma, FieldKind::Number, 19855},
        {"1.242.801", decimalComma, FieldKind::Number, 1242801},
        {"1.455", decimalComma, FieldKind::Number, 1455},
        {"1.5", decimalComma, FieldKind::Unclear, 0},
        {"0.855", decimalComma, FieldKind::Unclear, 0},
        {"12.5e3", decimalComma, FieldKind::Unclear, 0},
        {"1,455.22", decimalComma, FieldKind::Unclear, 0},
        {"1.45,5", decimalComma, FieldKind::Unclear, 0},
        {"12.05.2020", decimalComma, FieldKind::Unclear, 0},
        {"2,588", decimalComma, FieldKind::Number, 2.588},
        {"12", decimalComma, FieldKind::Number, 12},
        // A semicolon file whose first rows show no decimal comma: a lone
        // point is the decimal mark; a point before three digits, and the
        // numbers that tell of decimal commas, are named for the note.
        {"2.5", semicolon, FieldKind::Number, 2.5},
        {"0.855", semicolon, FieldKind::Number, 0.855},
        {"1234.567", semicolon, FieldKind::Number, 1234.567},
        {"19.8551", semicolon, FieldKind::Number, 19.8551},
        {"19.855", semicolon, FieldKind::PointOrThousands, 19.855},
        {"-131.324", semicolon, FieldKind::PointOrThousands, -131.324},
        {"2,5", semicolon, FieldKind::CommaMarks, 2.5},
        {"1.242.801", semicolon, FieldKind::CommaMarks, 1242801},
        {"1.455,22", semicolon, FieldKind::CommaMarks, 1455.22},
        {"12.05.2020", semicolon, FieldKind::Unclear, 0},
        // Text after a number that is no mark and digit is read as before.
        {"5,V", tab, FieldKind::Leading, 5},
        // A number whose text goes on past it is no number: the wrap mark of
        // psql's wrapped format ("113.625" printed as "113.6." over ".   25"),
        // and the cell under it, digits after a blank, an exponent after a
        // blank with text after it. Where the exponent ends the field (a
        // tibble's "-1.5 e-9") the number is read with it; a unit after a
        // blank stays a unit.
        {"3.5.", comma, FieldKind::Continued, 0},
        {"113.6.", blank, FieldKind::Continued, 0},
        {"-5.", tab, FieldKind::Number, -5},
        {".   25", tab, FieldKind::Continued, 0},
        {". 2.5", comma, FieldKind::Continued, 0},
        {".25", tab, FieldKind::Number, 0.25},
        {"12.5 7", comma, FieldKind::Continued, 0},
        {"-1.5 e-9", tab, FieldKind::Number, -1.5e-9},
        {"4.4 e+1", tab, FieldKind::Number, 44},
        {"2.5  E3", comma, FieldKind::Number, 2500},
        {"2,5 e-3", decimalComma, FieldKind::Number, 0.0025},
        // Padded as a tibble pads an exponent of two digits beside one of
        // one (R's values).
        {"1.5 e- 9", tab, FieldKind::Number, 1.5e-9},
        {"-2.5 e+ 8", tab, FieldKind::Number, -2.5e8},
        {"4   e+12", tab, FieldKind::Number, 4e12},
        {"-3.25e- 5", tab, FieldKind::Number, -3.25e-5},
        {"7   e+ 0", blank, FieldKind::Number, 7},
        {"1.5 e- 9 s", tab, FieldKind::Continued, 0},
        {"1.5e-", tab, FieldKind::Leading, 1.5},
        // A second exponent is no padded one.
        {"8E8E-5", tab, FieldKind::Leading, 8e8},
        {"8E8E5", comma, FieldKind::Leading, 8e8},
        {"8E8E-\t5", comma, FieldKind::Continued, 0},
        {"8E8 e- 5", tab, FieldKind::Continued, 0},
        {"1.5 e-9 s", tab, FieldKind::Continued, 0},
        {"1.5 e-9x", tab, FieldKind::Continued, 0},
        {"12.5 ms", tab, FieldKind::Leading, 12.5},
        {"12.5 eV", comma, FieldKind::Leading, 12.5},
        {"12.5 e", comma, FieldKind::Leading, 12.5},
        // A number with its marks before a unit is read as any number
        // before a unit: never left out where the number alone is read.
        {"2.243,83 \xE2\x82\xAC", decimalComma, FieldKind::Leading, 2243.83},
        {"989,11 \xE2\x82\xAC", decimalComma, FieldKind::Leading, 989.11},
        {"1.245 kg", decimalComma, FieldKind::Leading, 1245},
        {"1,455.22 USD", comma, FieldKind::Leading, 1455.22, true},
        {"1,455.22.5 kg", comma, FieldKind::Unclear, 0, true},
        // A tab file of decimal commas, and one of decimal points whose
        // commas group thousands.
        {"12,75", tabComma, FieldKind::Number, 12.75},
        {"4,93794e-08", tabComma, FieldKind::Number, 4.93794e-08},
        {"-2,75E+03", tabComma, FieldKind::Number, -2750},
        {"1.234,5", tabComma, FieldKind::Number, 1234.5},
        {"19.855", tabComma, FieldKind::Number, 19855},
        {"1.5", tabComma, FieldKind::Unclear, 0},
        {"1,250", tabPoint, FieldKind::Number, 1250},
        {"1,234,567.5", tabPoint, FieldKind::Number, 1234567.5},
        {"-12,480", tabPoint, FieldKind::Number, -12480},
        {"3.50", tabPoint, FieldKind::Number, 3.5},
        {"7,4", tabPoint, FieldKind::Unclear, 0},
        {"1,250", tab, FieldKind::Unclear, 0},
        // The minus sign U+2212 of numbers shown formatted.
        {"\xE2\x88\x92" "1.25E\xE2\x88\x92" "03", comma, FieldKind::Number, -0.00125},
        {"4.631064E\xE2\x88\x92" "09", comma, FieldKind::Number, 4.631064e-09},
        {"\xE2\x88\x92" "0.5", comma, FieldKind::Number, -0.5},
        {"\xE2\x88\x92" "2,5", decimalComma, FieldKind::Number, -2.5},
        {"\xE2\x88\x92" "5 V", blank, FieldKind::Leading, -5},
        {"\xE2\x88\x92", comma, FieldKind::Missing, 0},
        // Fractions as a spreadsheet shows them: their values, never the
        // numerator; one over zero is text.
        {"1/4", comma, FieldKind::Number, 0.25},
        {"1  3/4", comma, FieldKind::Number, 1.75},
        {"-2 1/8", tab, FieldKind::Number, -2.125},
        {"\xE2\x88\x92" "3/8", comma, FieldKind::Number, -0.375},
        {"1/0", comma, FieldKind::Text, 0},
        {"1/2/2026", comma, FieldKind::Leading, 1},
        {"1.5/2", comma, FieldKind::Leading, 1.5},
        {"1 3/", comma, FieldKind::Continued, 0},
        // Lakh groups where the decimal mark is the point: two digits each
        // before the last three, after a first group of one or two.
        {"2,07,372.49", comma, FieldKind::Number, 207372.49, true},
        {"12,12,657", comma, FieldKind::Number, 1212657, true},
        {"-1,02,37,190", tabPoint, FieldKind::Number, -10237190},
        {"12,34,567.5", tabPoint, FieldKind::Number, 1234567.5},
        {"1,23,45", comma, FieldKind::Unclear, 0, true},
        {"123,45,678", comma, FieldKind::Unclear, 0, true},
        {"1,23,456,789", comma, FieldKind::Unclear, 0, true},
        {"1,234,56", comma, FieldKind::Unclear, 0, true},
        {"1.02.37.190", decimalComma, FieldKind::Unclear, 0},
        // The no-break spaces U+00A0 and U+202F, the thin space U+2009, the
        // apostrophe and U+2019 group thousands in every style, with the
        // file's decimal mark, or the one after the groups where the file's
        // first rows left it open.
        {"12\xC2\xA0" "345,67", decimalComma, FieldKind::Number, 12345.67},
        {"1\xC2\xA0" "212\xC2\xA0" "657", decimalComma, FieldKind::Number, 1212657},
        {"\xE2\x88\x92" "2\xC2\xA0" "662\xC2\xA0" "962,552", decimalComma, FieldKind::Number, -2662962.552},
        {"207\xE2\x80\xAF" "372,49", tabComma, FieldKind::Number, 207372.49},
        {"\xE2\x88\x92" "13\xE2\x80\xAF" "245,981", tabComma, FieldKind::Number, -13245.981},
        {"1\xE2\x80\x89" "234\xE2\x80\x89" "567.25", comma, FieldKind::Number, 1234567.25},
        {"1'234.50", semicolon, FieldKind::Number, 1234.5},
        {"12\xE2\x80\x99" "345\xE2\x80\x99" "678", semicolon, FieldKind::Number, 12345678},
        {"45'000.05", tabPoint, FieldKind::Number, 45000.05},
        {"1'234", blank, FieldKind::Number, 1234},
        {"1\xA0" "234,5", tabComma, FieldKind::Number, 1234.5}, // Latin-1
        {"12\xC2\xA0" "345,67", semicolon, FieldKind::CommaMarks, 12345.67},
        {"1\xC2\xA0" "245,50 \xE2\x82\xAC", decimalComma, FieldKind::Leading, 1245.5},
        {"3,5\xC2\xA0%", decimalComma, FieldKind::Leading, 3.5},
        {"1'234.50", tabComma, FieldKind::Unclear, 0},
        {"1\xC2\xA0" "234,5", tabPoint, FieldKind::Unclear, 0},
        {"1\xC2\xA0" "23,5", decimalComma, FieldKind::Unclear, 0},
        {"1234\xC2\xA0" "567", decimalComma, FieldKind::Unclear, 0},
        {"1\xC2\xA0" "234\xC2\xA0" "5", decimalComma, FieldKind::Unclear, 0},
        {"1\xC2\xA0" "234.567,5", decimalComma, FieldKind::Unclear, 0},
        {"1\xC2\xA0" "234,5\xC2\xA0" "678", decimalComma, FieldKind::Unclear, 0},
        {"1'5", semicolon, FieldKind::Unclear, 0},
        // A blank groups thousands between tabs and semicolons and inside
        // quotes; between commas it stays text after a number.
        {"163 496,508", tabComma, FieldKind::Number, 163496.508},
        {"58 212 109", tabComma, FieldKind::Number, 58212109},
        {"-1 234.5", tabPoint, FieldKind::Number, -1234.5},
        {"1 234,5", semicolon, FieldKind::CommaMarks, 1234.5},
        {"1 234", comma, FieldKind::Number, 1234, true},
        {"1 234", comma, FieldKind::Continued, 0},
        {"12 30", tab, FieldKind::Unclear, 0},
        {"12 5/8", tab, FieldKind::Number, 12.625},
        {"5 V", tab, FieldKind::Leading, 5},
        // An old C runtime's infinity; its NaN is missing.
        {"1.#INF00", decimalComma, FieldKind::Number, HUGE_VAL},
        {"-1.#INF00", comma, FieldKind::Number, -HUGE_VAL},
        {"1.#INF", blank, FieldKind::Number, HUGE_VAL},
        {"-1.#INF00e+000", tab, FieldKind::Number, -HUGE_VAL},
        {"-1.#IND00", decimalComma, FieldKind::Missing, 0},
        {"1.#QNAN0", comma, FieldKind::Missing, 0},
        {"1.#INF0x", comma, FieldKind::Leading, 1},
        // An accounting format's sign after the number, with the file's
        // marks; never after a sign, a letter or a second sign.
        {"3,00-", decimalComma, FieldKind::Number, -3},
        {"0,50+", decimalComma, FieldKind::Number, 0.5},
        {"18.00-", comma, FieldKind::Number, -18},
        {"4,210.75-", comma, FieldKind::Number, -4210.75, true},
        {"4,210.75-", semicolon, FieldKind::Number, -4210.75},
        {"1.234,5-", decimalComma, FieldKind::Number, -1234.5},
        {"12 345,67-", tabComma, FieldKind::Number, -12345.67},
        {"-3-", comma, FieldKind::Leading, -3},
        {"3--", comma, FieldKind::Leading, 3},
        {"5V-", comma, FieldKind::Leading, 5},
        {"1,5-", comma, FieldKind::Unclear, 0, true},
        // Commas before a decimal point group thousands in a semicolon file
        // of no decimal comma; "1,250" alone stays a decimal comma there.
        {"1,250.50", semicolon, FieldKind::Number, 1250.5},
        {"1,250", semicolon, FieldKind::CommaMarks, 1.25},
        {"1,250.50", decimalComma, FieldKind::Unclear, 0},
        // Fortran's exponents: D, and E past 99 written without its letter,
        // where the whole field is such a number.
        {"-0.8641975D+06", comma, FieldKind::Number, -864197.5},
        {"0.1013250000d-06", blank, FieldKind::Number, 1.01325e-07},
        {"0,25D+03", decimalComma, FieldKind::Number, 250},
        {"0.100000-149", blank, FieldKind::Number, 1e-150},
        {"0.2500000+136", tab, FieldKind::Number, 2.5e+135},
        {"-.5-100", comma, FieldKind::Number, -5e-101},
        {"1.5D", comma, FieldKind::Leading, 1.5},
        {"1.5D3 m", comma, FieldKind::Leading, 1.5},
        {"3D", comma, FieldKind::Leading, 3},
        {"0.5-99", comma, FieldKind::Leading, 0.5},
        {"0.5-1000", comma, FieldKind::Leading, 0.5},
        {"1-100", comma, FieldKind::Leading, 1},
        {"0x1D+100", comma, FieldKind::Leading, 29},
        // C's hexadecimal floating point is read whole; a hexadecimal
        // integer is said.
        {"-0x1.0e0eff2e48e8ap+13", comma, FieldKind::Number, -8641.8746},
        {"0x0.012688b70e62bp-1022", comma, FieldKind::Number, 1e-310},
        {"0X1.8P1", comma, FieldKind::Number, 3},
        {"0x1A", tab, FieldKind::Leading, 26},
        // Digits of other scripts with their locale's marks, and the Arabic
        // marks U+066B and U+066C (as Python's float() reads the digits).
        {"\xD9\xA1\xD9\xA5\xD9\xAC\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xAB\xD9\xA1\xD9\xA2\xD9\xA5", semicolon,
         FieldKind::Number, 15234.125},
        {"\xD8\x9C-\xD9\xA8\xD9\xA7\xD9\xA2\xD9\xAB\xD9\xA5", semicolon, FieldKind::Number, -872.5},
        {"\xE2\x80\x8E\xE2\x88\x92\xDB\xB8\xDB\xB7\xDB\xB2\xD9\xAB\xDB\xB5", tab, FieldKind::Number, -872.5},
        {"207\xD9\xAC" "372\xD9\xAB" "49", comma, FieldKind::Number, 207372.49},
        {"-1\xD9\xAB" "85E-06", decimalComma, FieldKind::Number, -1.85e-06},
        {"1\xD9\xAC" "250", decimalComma, FieldKind::Number, 1250},
        {"1\xD9\xAC" "25", semicolon, FieldKind::Unclear, 0},
        {"1\xD9\xAC" "250.5", semicolon, FieldKind::Leading, 1},
        {"\xE0\xA5\xA7\xE0\xA5\xA6,\xE0\xA5\xAA\xE0\xA5\xAE,\xE0\xA5\xAB\xE0\xA5\xAD\xE0\xA5\xAC", tabPoint,
         FieldKind::Number, 1048576},
        {"\xE0\xA5\xA7\xE0\xA5\xA6,\xE0\xA5\xAA\xE0\xA5\xAE,\xE0\xA5\xAB\xE0\xA5\xAD\xE0\xA5\xAC", tab,
         FieldKind::Unclear, 0},
        {"\xE0\xA7\xA7,\xE0\xA7\xA8\xE0\xA7\xA9\xE0\xA7\xAA.\xE0\xA7\xAB", comma, FieldKind::Number, 1234.5, true},
        {"\xE0\xB9\x93.\xE0\xB9\x91\xE0\xB9\x94", blank, FieldKind::Number, 3.14},
        {"\xE0\xB9\x93.\xE0\xB9\x91\xE0\xB9\x94 kg", blank, FieldKind::Leading, 3.14},
        {"\xE0\xA5\xA7,\xE0\xA5\xAB", decimalComma, FieldKind::Number, 1.5},
        {"\xE2\x80\x8E" "abc", comma, FieldKind::Text, 0},
        // Digits of four UTF-8 bytes: mathematical (U+1D7CE..) and segmented
        // (U+1FBF0..) digits.
        {"\xF0\x9D\x9F\x8F\xF0\x9D\x9F\x90.\xF0\x9D\x9F\x93", comma, FieldKind::Number, 12.5},
        {"\xF0\x9D\x9F\x98\xF0\x9D\x9F\x99", tab, FieldKind::Number, 1},
        {"\xF0\x9F\xAF\xB1\xF0\x9F\xAF\xB2\xF0\x9F\xAF\xB0", semicolon, FieldKind::Number, 120},
        // The right-to-left mark U+200F before a sign, as right-to-left
        // spreadsheets write it.
        {"\xE2\x80\x8F-12.5", comma, FieldKind::Number, -12.5},
        {"\xE2\x80\x8F\xE2\x88\x92\xD9\xA3\xD9\xAB\xD9\xA5", tab, FieldKind::Number, -3.5},
        // The Arabic marks with an accounting format's sign after the
        // number; a sign on both ends or broken groups stay unclear.
        {"135\xD9\xAC" "802\xD9\xAB" "46-", semicolon, FieldKind::Number, -135802.46},
        {"0\xD9\xAB" "00+", semicolon, FieldKind::Number, 0},
        {"1\xD9\xAC" "256\xD9\xAC" "748-", semicolon, FieldKind::Number, -1256748},
        {"0\xD9\xAB" "50-", decimalComma, FieldKind::Number, -0.5},
        {"1\xD9\xAC" "234-", comma, FieldKind::Number, -1234},
        {"2\xD9\xAB" "5+", tab, FieldKind::Number, 2.5},
        {"-1\xD9\xAB" "5-", semicolon, FieldKind::Unclear, 0},
        {"1\xD9\xAC" "25-", semicolon, FieldKind::Unclear, 0},
        {"1\xD9\xAB" "5--", semicolon, FieldKind::Unclear, 0},
    };
    for (const Case& c : cases) {
        // In a buffer of the text's size: a read past the field is seen by
        // AddressSanitizer.
        const std::size_t n = std::strlen(c.text);
        const std::unique_ptr<char[]> text(new char[n ? n : 1]);
        std::memcpy(text.get(), c.text, n);
        const char* b = text.get();
        const char* e = b + n;
        double v = 0;
        const char* stop = kro::import::readFieldNumber(b, e, c.format, v);
        const FieldKind kind = kro::import::numberFieldKind(b, e, stop, c.format, c.quoted, v);
        EXPECT_EQ(int(kind), int(c.kind)) << c.text << ' ' << name(c.format.style)
                                          << (c.format.decimalComma ? " decimal comma" : "") << (c.quoted ? " quoted" : "");
        if (kro::import::holdsNumber(kind)) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// A file that quotes its texts in single quotes (sqlite3's quote mode) has
// them read whole, as pandas reads it with quotechar="'": each such field is
// put in double quotes and split as any quoted field. An apostrophe that
// opens no closed text (a word, a group of thousands) leaves the file as it
// is.
TEST(FieldFormat, TextsInSingleQuotesAreReadWholeWhereTheFileQuotesWithThem)
{
    const struct {
        const char* what;
        std::optional<std::string> header;
        std::vector<std::string_view> rows;
        bool single;
    } files[] = {
        {"sqlite3 .mode quote", "'id','note','v'", {"1,'a, b',2.5\n", "2,'c',-7.0\n"}, true},
        {"names alone", "'a';'b'", {}, true},
        {"a quote inside, blanks around", std::nullopt, {"1, 'it''s' ,2"}, true},
        {"between blanks", std::nullopt, {"'a b' 1 2"}, true},
        {"an apostrophe opening a word", std::nullopt, {"1,'tis,2"}, false},
        {"one row unclosed", std::nullopt, {"1,'x',2", "3,'y,4"}, false},
        {"apostrophes inside words", "name,v", {"O'Brien,3", "d'Arc,4"}, false},
        {"Swiss thousands", "t;Betrag", {"1;1'234.50", "2;'987.25"}, false},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        const auto h = f.header ? std::optional<std::string_view>(*f.header) : std::nullopt;
        EXPECT_EQ(kro::import::quotesWithApostrophes(h, f.rows), f.single);
        EXPECT_EQ(kro::import::decideFieldFormat(h, f.rows).singleQuotes, f.single);
    }
    const struct {
        const char* row;
        const char* requoted;
        Fields fields; // split as a comma row
    } rows[] = {
        {"1,'a, b',2.5\n", "1,\"a, b\",2.5\n", {"1", "a, b", "2.5"}},
        {"'it''s','say \"hi\"'", "\"it's\",\"say \"\"hi\"\"\"", {"it's", "say \"hi\""}},
        {"O'Brien,'x',NULL", "O'Brien,\"x\",NULL", {"O'Brien", "x", "NULL"}},
        {"'',1", "\"\",1", {"", "1"}},
        {"2,'unclosed", "2,'unclosed", {"2", "'unclosed"}},
    };
    for (const auto& r : rows) {
        const std::string requoted = kro::import::requoted(r.row);
        EXPECT_EQ(requoted, r.requoted);
        EXPECT_EQ(kro::import::splitFields(requoted, FieldStyle::Comma), r.fields) << r.row;
    }
}

// Every spelling of a missing value the loader knows, each on its own (a
// date or time field asks the word list alone, without reading a number
// first), and words that only look like one.
// reStructuredText's directive and its options around a table are markup;
// data rows, times, markdown's alignment rows and comments are not.
TEST(MarkupLine, ADirectiveAndItsOptionsAreMarkup)
{
    const struct {
        const char* line;
        bool markup;
    } cases[] = {
        {".. csv-table:: Calibration\n", true},
        {".. table::", true},
        {"   :header: \"t\", \"v\", \"w\"\n", true},
        {"   :widths: 20, 10, 10\r\n", true},
        {":header-rows: 1", true},
        {":delim:\t;", true},
        {"   1, 2.5, 3\n", false},
        {".5 1.5\n", false},
        {"..5 1\n", false},
        {"12:30:00 1\n", false},
        {":---:|---:\n", false},
        {": 1 2 :\n", false},
        {":12: 5\n", false},
        {":note text\n", false},
        {"# :widths: 1\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kro::import::isMarkupLine(c.line), c.markup) << c.line;
}

TEST(MissingWord, EverySpellingIsMissingAndNoOtherWord)
{
    const char* const missing[] = {
        "", ".", "-", "NA", "N/A", "n/a", "NaN", "nan", "NAN", "#NA", "NULL", "null", "Null", "-nan", "-NaN", "#N/A",
        "<NA>", "1.#IND", "-1.#IND", "1.#QNAN", "-1.#QNAN",
        // A spreadsheet's error values, in English, German, French and Spanish.
        "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#NULL!", "#NV", "#WERT!", "#BEZUG!", "#ZAHL!", "#VALEUR!",
        "#NOM?", "#NOMBRE!", "#NUL!", "#\xC2\xA1VALOR!", "#\xC2\xA1" "DIV/0!", "#\xC2\xA1REF!", "#\xC2\xBFNOMBRE?",
        "#\xC2\xA1NUM!", "#\xC2\xA1NULO!",
        // ... in Spanish and Portuguese, Italian, Dutch, Polish and Russian,
        // and another spreadsheet's numbered errors.
        "#N/D", "#N\xC3\x9AM!", "#VALOR!", "#NULO!", "#NOME?", "#VALORE!", "#RIF!", "#NULLO!", "#WAARDE!", "#N/B",
        "#GETAL!", "#DEEL/0!", "#DEEL/0", "#VERW!", "#NAAM?", "#LEEG!", "#DZIEL/0!", "#LICZBA!", "#WARTO\xC5\x9A\xC4\x86!",
        "#\xD0\x94\xD0\xB5\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5 \xD0\xBD\xD0\xB0 0!", "#\xD0\x94\xD0\x95\xD0\x9B/0!",
        "#\xD0\x97\xD0\x9D\xD0\x90\xD0\xA7!", "#\xD0\xA1\xD0\xA1\xD0\xAB\xD0\x9B\xD0\x9A\xD0\x90!", "#\xD0\x98\xD0\x9C\xD0\xAF?",
        "#\xD0\xA7\xD0\x98\xD0\xA1\xD0\x9B\xD0\x9E!", "#\xD0\x9D/\xD0\x94", "#\xD0\x9F\xD0\xA3\xD0\xA1\xD0\xA2\xD0\x9E!",
        "Err:502", "Err:007",
        // NaN with the digits of a precision, and in the e format.
        "-1.#IND00", "1.#QNAN0", "1.#SNAN", "+1.#IND000000e+000",
    };
    for (const char* w : missing)
        EXPECT_TRUE(kro::import::isMissingWord(w)) << '"' << w << '"';
    const char* const notMissing[] = {"0", "+", "--", "..", "na", "N", "#", "NAs", "#DIV/0", "#VALUE", "#N/A!",
                                      "#NAME!", "1.#INF", "1.#INF00", "nil", "None", " NA", "#nv", "#WERT",
                                      "#NOMBRE?", "#VALORE", "#N/D!", "Err:50", "Err:5021", "err:502", "Err:5O2",
                                      "ERR:502", "2.#IND", "1.#INDx", "1.#IND00e", "1#IND", "E"};
    for (const char* w : notMissing)
        EXPECT_FALSE(kro::import::isMissingWord(w)) << '"' << w << '"';
}
