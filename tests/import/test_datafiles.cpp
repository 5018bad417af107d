// Data files as people have them, through the loader thread: spreadsheet
// exports, R's write.csv, write.table and write.csv2, pandas and instrument
// files. Every value stays in its own column, a missing value is missing,
// and what a load leaves out or reads doubtfully is said once per file. The
// expected values are what pandas reads from the same files (data/realfiles).
#include "import/fileoptionparser.h"
#include "import/parsingthread.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "command/commandhelp.h"
#include "core/handover.h"
#include "import/datetimereader.h"
#include "core/usablecores.h"
#include "load_helpers.h"
#include "support/qtprinters.h"

namespace {

using Points = std::vector<std::pair<double, double>>;
using Curves = std::map<int, Points>;

// The events of a loader.
class Events : public QObject {
public:
    QStringList lineErrors, titles, dateWarnings, messages;
    QList<int> dateWarningKinds; // 1: the format holds no field
    void customEvent(QEvent* e) override
    {
        kro::takeOver();
        auto* u = dynamic_cast<ParsingThreadUpdate*>(e);
        if (!u)
            return;
        switch (int(e->type())) {
        case ParsingThreadUpdate::LINE_ERROR: lineErrors << u->text1(); break;
        case ParsingThreadUpdate::CURVE_TITLE: titles << u->text1(); break;
        case ParsingThreadUpdate::DATE_WARNING:
            dateWarnings << u->text3();
            dateWarningKinds << u->value();
            break;
        case ParsingThreadUpdate::MESSAGE: messages << u->text1(); break;
        default: break;
        }
    }
    QStringList notes() const { return lineErrors.filter(QRegularExpression("^Note: ")); }
    QStringList errors() const { return lineErrors.filter(QRegularExpression("^(?!Note: )")); }
};

QString realFile(const char* name) { return QStringLiteral(KRO_TEST_DATA_DIR "/realfiles/") + QLatin1String(name); }

struct Loaded {
    std::unique_ptr<ParsingThread> thread;
    std::unique_ptr<Events> events;
    Curves curves;
};

Loaded loadCommand(const QString& command, std::int64_t partsFrom = -1)
{
    Loaded l;
    FileOptionParser parser(command);
    EXPECT_TRUE(parser.parse()) << command.toStdString() << ": " << parser.errorText().toStdString();
    l.events = std::make_unique<Events>();
    l.thread = std::make_unique<ParsingThread>(l.events.get(), l.events.get());
    l.thread->setFileObjects(parser.fileObjects());
    l.thread->setVerbose(true);
    if (partsFrom >= 0)
        l.thread->setPartsFrom(partsFrom);
    l.thread->start();
    EXPECT_TRUE(l.thread->wait(kro::test::kLoadEndsWithin));
    QCoreApplication::sendPostedEvents();
    for (const auto& [id, c] : l.thread->curves())
        for (std::size_t i = 0; i < c.pointCount(); ++i)
            l.curves[id].emplace_back(c.x(i), c.y(i));
    return l;
}

// Writes the text into a file of the folder; its path.
QString writeText(const QTemporaryDir& dir, const char* name, std::string_view text)
{
    QFile f(dir.filePath(QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
    f.close();
    return f.fileName();
}

// Writes the text into a file of the folder and loads it with the options.
Loaded loadText(const QTemporaryDir& dir, const char* name, const QByteArray& text, const QString& options)
{
    const std::string_view bytes(text.data(), std::size_t(text.size()));
    return loadCommand(QStringLiteral("kro -f %1 %2").arg(writeText(dir, name, bytes), options));
}

// A large file's text loaded with the options in parts on several cores
// (from partsFrom bytes on) and, with a row limit beyond it, in order.
struct BothWays {
    Loaded parts, inOrder;
};
BothWays loadInPartsAndInOrder(const QTemporaryDir& dir, const std::string& text, const QString& options,
                               std::int64_t partsFrom = std::int64_t(1) << 20)
{
    const QString command = QStringLiteral("kro -f %1 %2").arg(writeText(dir, "large.dat", text), options);
    return {loadCommand(command, partsFrom), loadCommand(command + QStringLiteral(" -get 2000000000"), partsFrom)};
}

// A large file read in parts: the curves expected, those read in order,
// and one note, the same in order.
void expectPartsAsInOrder(const BothWays& both, const Curves& curves)
{
    EXPECT_FALSE(both.parts.events->messages.filter("parts at once").isEmpty());
    EXPECT_EQ(both.parts.curves, curves);
    EXPECT_EQ(both.parts.curves, both.inOrder.curves);
    ASSERT_EQ(both.parts.events->notes().size(), 1);
    EXPECT_EQ(both.parts.events->notes(), both.inOrder.events->notes());
}

// A file written from a text, loaded with options: its curves, and the note
// that holds noteLine (empty: no note).
struct TextCase {
    const char* name;
    QByteArray text;
    const char* options;
    Curves curves;
    const char* noteLine;
    const char* noteLacks = ""; // what the note must not say
};

void expectLoaded(std::span<const TextCase> cases, const char* fileName)
{
    QTemporaryDir dir;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = loadText(dir, fileName, c.text, QLatin1String(c.options));
        EXPECT_EQ(l.curves, c.curves);
        const QStringList notes = l.events->notes();
        if (*c.noteLine) {
            ASSERT_EQ(notes.size(), 1) << l.events->lineErrors.join('\n').toStdString();
            EXPECT_TRUE(notes[0].contains(QLatin1String(c.noteLine))) << notes[0].toStdString();
            if (*c.noteLacks) {
                EXPECT_FALSE(notes[0].contains(QLatin1String(c.noteLacks))) << notes[0].toStdString();
            }
        } else {
            EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
        }
    }
}

} // namespace

// Each file of data/realfiles read as its README says reading it right
// means: the values and missing values pandas reads, the names as pandas
// names the columns, and a note for what is left out or read doubtfully.
TEST(DataFiles, ReadAsPandasReadsThem)
{
    struct Case {
        const char* file;
        const char* options;
        Curves curves;
        QString xTitle;
        QStringList yTitles; // with one y column: its title alone
        QStringList noteLines; // parts of the file's note; none: no note
        QStringList errors;    // beginnings of the other messages
    };
    const Case cases[] = {
        {"01_empty_field_shift.csv", "-header 1 -x 1 -y 2 3 4",
         {{0, {{1, 10}, {3, 12}}}, {1, {{1, 20}, {2, 21}, {3, 22}}}, {2, {{1, 30}, {2, 31}, {3, 32}}}},
         "t", {"a", "b", "c"}, {"Column 2: 1 missing value (empty, NA, NaN, n/a, null, ., - or a spreadsheet error such as #N/A) was left out."}, {}},
        {"15_empty_tab_field.tsv", "-header 1 -x 1 -y 2 3", {{0, {{2, 5}}}, {1, {{1, 3}, {2, 6}}}}, "a", {"b", "c"},
         {"Column 2: 1 missing value"}, {}},
        {"02_na_numeric_x.csv", "-header 1 -x 1 -y 2", {{0, {{1, 10}, {3, 12}}}}, "t", {"a"},
         {"Column 2: 3 missing values (empty, NA, NaN, n/a, null, ., - or a spreadsheet error such as #N/A) were left out."}, {}},
        {"03_na_date_x.csv", "-header 1 -d 1 -y 2", {{0, {{58849, 10}, {58851, 12}}}}, "Time", {"a"},
         {"Column 2: 1 missing value"}, {}},
        {"03b_na_date_x_two_columns.csv", "-header 1 -d 1 -y 2 3",
         {{0, {{58849, 10}, {58851, 12}}}, {1, {{58849, 1}, {58850, 2}, {58851, 3}}}}, "Time", {"a", "b"},
         {"Column 2: 1 missing value"}, {}},
        {"04_text_leading_number.tsv", "-header 1 -x 1 -y 2 3 4",
         {{0, {{1, 25}, {2, 35}}}, {1, {{1, 0}, {2, 40}}}, {2, {{1, 5}, {2, 6}}}}, "id", {"agegp", "alcgp", "n"},
         {"Column 2: 2 fields hold text after a number (first \"25-34\", read as 25); only the number was read.",
          "Column 3: 2 fields hold text after a number (first \"0-39g/day\", read as 0); only the number was read."},
         {}},
        {"05_quoted_field_with_blank.csv", "-header 1 -x 0 -y 1 2 3",
         {{1, {{0, 21}, {1, 18.1}, {2, 21.4}}}, {2, {{0, 6}, {1, 6}, {2, 6}}}}, "", {"", "mpg", "cyl"},
         {"Column 1: 3 fields hold text and no number (first \"Mazda RX4\"); they were left out as missing."}, {}},
        {"06_quoted_field_with_comma.csv", "-header 1 -x 1 -y 3 -k 2", {{0, {{1, 5}}}, {1, {{2, 6}}}}, "id", {"v"}, {},
         {}},
        {"07_date_read_as_x.csv", "-header 1 -x 1 -y 2", {{0, {{19, 29.96}, {18, 29.5}, {1990, 30.1}}}}, "Date",
         {"Close"},
         {"Column 1: 3 fields hold text after a number (first \"19-Sep-03\", read as 19); only the number was read. "
          "If the column holds dates, give it as a date column with its format: -d 1 -dformat %d-%b-%y"},
         {}},
        {"07_date_read_as_x.csv", "-header 1 -d 1 -dformat %d-%b-%y -y 2", {{0, {{52901, 29.96}, {52900, 29.5}}}},
         "Time", {"Close"}, {}, {}},
        {"08_comment_line_with_number.dat", "-x 1 -y 2 3", {{0, {{1, 2}, {2, 3}}}, {1, {{1, 3}, {2, 4}}}}, "", {},
         {"1 comment line (starting with #) was passed over."}, {}},
        {"09_header_names_with_blanks.csv", "-header 1 -x 1 -y 2 3 4",
         {{0, {{1970, 1}, {1971, 2}}}, {1, {{1970, 2}, {1971, 3}}}, {2, {{1970, 3}, {1971, 4}}}}, "Year",
         {"Art and Performance", "Computer Science", "Adj. Close*"}, {}, {}},
        {"10_header_empty_quoted_name.csv", "-header 1 -x 1 -y 2 3",
         {{0, {{1, 41}, {2, 36}}}, {1, {{1, 7.4}, {2, 8}}}}, "", {"Ozone", "Wind"}, {}, {}},
        {"11_header_one_name_fewer.txt", "-header 1 -x 0 -y 2 3", {{0, {{0, 1}, {1, 3}}}, {1, {{0, 2}, {1, 4}}}}, "",
         {"a", "b"}, {}, {}},
        {"12_decimal_comma_semicolon.csv", "-header 1 -x 1 -y 2 3",
         {{0, {{1, 7.4}, {2, 8}}}, {1, {{1, 67}, {2, 72}}}}, "", {"Wind", "Temp"}, {}, {}},
        // Names holding a separator of another kind.
        {"19_semicolon_header_name_with_comma.csv", "-header 1 -x 1 -y 2 3",
         {{0, {{1, 7.4}, {2, 8.1}}}, {1, {{1, 2.5}, {2, 2.6}}}}, "Zeit [s]", {"Temperatur, C", "Spannung"}, {}, {}},
        {"20_tab_header_name_with_comma.tsv", "-header 1 -x 1 -y 2 3", {{0, {{1, 10}}}, {1, {{1, 100}, {2, 200}}}},
         "Time, s", {"Volts, V", "Amps"}, {"Column 2: 1 missing value"}, {}},
        {"13a_stats_small_values.csv", "-header 1",
         {{0, {{1, 0.0083973}, {2, 0.0087061}, {3, 0.0091}, {4, -0.0291948}}}}, "x", {"y"}, {}, {}},
        {"13b_stats_large_integers.csv", "-header 1", {{0, {{1, 27607900}, {2, 109437800}, {3, 52658300}}}}, "x",
         {"vol"}, {}, {}},
        // 1.5D3 is Fortran's 1500; "1 234" goes on past its 1 (pandas: NaN).
        {"14_number_spellings.csv", "-header 1 -x 1 -y 2", {{0, {{3, 26}, {4, 1500}, {5, 7}, {6, 0.5}}}}, "x",
         {"y"},
         {"Column 2: 1 missing value", "Column 2: 1 infinite value (first \"inf\") was left out with its row.",
          "Column 2: 1 field holds text after a number (first \"0x1A\", read as 26)",
          "Column 2: 1 field holds a number whose text goes on past it (first \"1 234\")"},
         {"Parsing Error: Inf value read in y column."}},
        {"16_date_last_field_no_final_newline.csv", "-header 1 -d 2 -y 1", {{0, {{58849, 1}, {58850, 2}}}}, "Time",
         {"v"}, {}, {}},
        {"17_no_final_newline.csv", "-header 1", {{0, {{1, 10}, {2, 20}}}}, "x", {"y"}, {}, {}},
        {"18_two_digit_year.csv", "-header 1 -d 1 -dformat %d-%b-%y -y 2",
         {{0, {{49139, 1.5}, {76746, 2.5}, {40222, 3.5}, {52901, 4.5}}}}, "Time", {"Close"}, {}, {}},
        // Offsets across the autumn clock change: the UTC instants rise.
        // Dates here: pandas' to_datetime(utc=True) less 1858-11-17 in days,
        // divided exactly (Python's fractions) and rounded once.
        {"21_time_zone_offset.csv", "-header 1 -dt 1 -dtformat \"%Y-%m-%d %H:%M:%S%z\" -y 2",
         {{0, {{55507.3125, 1}, {55507.354166666664, 2}, {55507.381944444445, 3}, {55507.4375, 4}}}}, "Time", {"v"},
         {}, {}},
        // Without %z the clock times are read (pandas, the offsets cut off)
        // and the note says how to read the instants.
        {"21_time_zone_offset.csv", "-header 1 -dt 1 -y 2",
         {{0, {{55507.020833333336, 1}, {55507.0625, 2}, {55507.04861111111, 3}, {55507.104166666664, 4}}}}, "Time",
         {"v"},
         {"Column 1: 4 times end in a time-zone offset that the format does not read (first "
          "\"2010-11-07 00:30:00-07:00\"); they were read as UTC, the offset left out. To read the UTC instants, add "
          "%z to the format: -dt 1 -dtformat \"%Y-%m-%d %H:%M:%S%F%z\""},
         {}},
        {"26_fraction_beyond_format.csv", "-header 1 -dt 1 -dtformat %Y-%m-%dT%H:%M:%S -y 2",
         {{0, {{61100.50000289352, 1}, {61100.50000868055, 2}, {61100.500014467594, 3}}}}, "Time", {"v"}, {}, {}},
        // No header, an empty field between tabs in the first row.
        {"22_headerless_tab_empty_first_row.tsv", "-x 1 -y 2 3",
         {{0, {{2, 20}, {3, 21}}}, {1, {{1, 3}, {2, 30}, {3, 31}}}}, "", {}, {"Column 2: 1 missing value"}, {}},
        // A quoted note over two lines is one record.
        {"23_quoted_line_break.csv", "-header 1 -x 3 -y 4", {{0, {{1.5, 10}, {2.5, 20}}}}, "value", {"weight"}, {},
         {}},
        {"28_semicolon_in_header_name.csv", "-header 1 -x 1 -y 2 3",
         {{0, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}}, {1, {{0, 2}, {1, 3}, {2, 5}, {3, 4}}}}, "t", {"dose;mg", "rate"}, {},
         {}},
        // The note is no data: said, as pandas needs skiprows=1 for it.
        {"29_note_line_with_semicolon.dat", "-x 1 -y 2", {{0, {{1, 2}, {2, 4}, {3, 9}}}}, "", {""}, {},
         {"Parsing Error: No number read in x or y columns."}},
        // Thousands separators (pandas: thousands=','; sep=';', decimal=',',
        // thousands='.').
        {"24_thousands_in_quotes.csv", "-header 1 -d 1 -y 2 3",
         {{0, {{51546, 1455.22}, {51547, 1399.42}}}, {1, {{51546, 931800000}, {51547, 1009000000}}}}, "Time",
         {"close", "volume"}, {}, {}},
        {"25_thousands_semicolon.csv", "-header 1 -d 1 -y 2 3",
         {{0, {{51546, 1455.22}, {51547, 1399.42}}}, {1, {{51546, 931800000}, {51547, 1009000000}}}}, "Time",
         {"Schluss", "Volumen"}, {}, {}},
        // Spreadsheet error values (pandas: na_values=['#DIV/0!', '#VALUE!',
        // '-']; #N/A is one of its own).
        {"27_spreadsheet_errors.csv", "-header 1 -d 1 -dformat %Y-%m-%d -y 2", {{0, {{55928, 1.5}}}}, "Time",
         {"ratio"}, {"Column 2: 4 missing values"}, {}},
        // Names holding commas above decimal commas (pandas: sep=';',
        // decimal=','): without -header the names are a row of no number,
        // which leaves the separator to the numbers below it.
        {"30_semicolon_header_names_with_commas.csv", "-x 1 -y 2 3",
         {{0, {{0, 3.33}, {1, 7.43}, {2, 11.53}, {3, 15.63}, {4, 19.73}, {5, 23.83}}},
          {1, {{0, 1.0088}, {1, 1.0208}, {2, 1.0328}, {3, 1.0448}, {4, 1.0568}, {5, 1.0688}}}},
         "", {}, {}, {"Parsing Error: No number read in x or y columns."}},
        {"30_semicolon_header_names_with_commas.csv", "-header 1 -x 1 -y 2 3",
         {{0, {{0, 3.33}, {1, 7.43}, {2, 11.53}, {3, 15.63}, {4, 19.73}, {5, 23.83}}},
          {1, {{0, 1.0088}, {1, 1.0208}, {2, 1.0328}, {3, 1.0448}, {4, 1.0568}, {5, 1.0688}}}},
         "Nr", {"Temp, °C", "Druck, bar"}, {}, {}},
        // Decimal commas in one column, points between thousands in another
        // (pandas: sep=';', decimal=',', thousands='.').
        {"31_thousands_whole_numbers_decimal_comma.csv", "-header 1 -d 1 -dformat %d.%m.%Y -y 2 3",
         {{0, {{61072, 2.588}, {61073, 2.601}, {61074, 2.597}}}, {1, {{61072, 19855}, {61073, 131324}, {61074, 1242801}}}},
         "Time", {"Druck", "Zaehler"}, {}, {}},
        // A column of words without an x column: counted as text, as with
        // one (pandas: the index as x).
        {"35_text_column_without_x.csv", "-header 1 -x 0 -y 2", {{0, {{3, 12}}}}, "", {"name"},
         {"Column 2: 1 missing value",
          "Column 2: 2 fields hold text and no number (first \"ok\"); they were left out as missing."},
         {}},
        {"35_text_column_without_x.csv", "-header 1 -x 1 -y 2", {{0, {{4, 12}}}}, "id", {"name"},
         {"Column 2: 1 missing value",
          "Column 2: 2 fields hold text and no number (first \"ok\"); they were left out as missing."},
         {}},
        // A 10 kHz logger: each point its own x, the nearest double of its
        // instant (pandas' to_datetime less 1858-11-17, divided exactly).
        {"32_microseconds.csv", "-header 1 -dt 1 -y 2",
         {{0,
           {{61072.395833333336, 0}, {61072.39583333449, 0.3272}, {61072.39583333565, 0.6184},
            {61072.39583333681, 0.8415}, {61072.39583333796, 0.9719}, {61072.39583333912, 0.9954},
            {61072.39583334028, 0.9093}, {61072.395833341434, 0.7231}, {61072.39583334259, 0.4573},
            {61072.39583334375, 0.1411}, {61072.395833344905, -0.1906}, {61072.39583334606, -0.5013}}}},
         "Time", {"signal"}, {}, {}},
        // pandas and R refuse a row of more fields than the header: it is
        // read by position and said.
        {"33_name_with_blank_extra_field.txt", "-header 1 -x 2 -y 3", {{0, {{1, 2}, {2000, 5}, {3, 4}}}}, "x", {"y"},
         {"1 row holds more than the 3 fields the header names (first \"SPIDER 2000 5 6\"); it was read by "
          "position: a value may stand in the wrong column."},
         {}},
        // Records continued after a trailing backslash are joined, as the
        // astronomy table readers join them: 1 2 3 7 8 and 4 5 6 9 10.
        {"34_continuation_lines.dat", "-x 1 -y 2 3 4 5",
         {{0, {{1, 2}, {4, 5}}}, {1, {{1, 3}, {4, 6}}}, {2, {{1, 7}, {4, 9}}}, {3, {{1, 8}, {4, 10}}}}, "", {},
         {"1 comment line (starting with #) was passed over."}, {}},
        // What spreadsheets and R write in European and US locales. A tab
        // export with decimal commas whose names hold commas (pandas:
        // sep='\t', decimal=','), with and without -header.
        {"37_tab_decimal_comma_name_with_comma.txt", "-header 1 -x 1 -y 2 3",
         {{0, {{0.5, 12.75}, {1, 13.5}, {1.5, 14.25}}}, {1, {{0.5, 3.1}, {1, 3.45}, {1.5, 3.8}}}}, "Zeit",
         {"Last, kN", "Weg, mm"}, {}, {}},
        {"37_tab_decimal_comma_name_with_comma.txt", "-x 1 -y 2 3",
         {{0, {{0.5, 12.75}, {1, 13.5}, {1.5, 14.25}}}, {1, {{0.5, 3.1}, {1, 3.45}, {1.5, 3.8}}}}, "", {}, {},
         {"Parsing Error: No number read in x or y columns."}},
        // Decimal commas only beside units and currency (pandas: sep=';',
        // decimal=',', thousands='.'; the fields with units as numbers
        // before a unit).
        {"38_semicolon_commas_only_beside_units.csv", "-header 1 -x 1 -y 2 3 4",
         {{0, {{1, 245310}, {2, 18004}, {3, 1002500}}},
          {1, {{1, 12.5}, {2, 7.25}, {3, 80}}},
          {2, {{1, 1245.5}, {2, 980.1}, {3, 2010}}}},
         "Nr", {"Menge", "Anteil", "Preis"},
         {"Column 3: 3 fields hold text after a number (first \"12,5 %\", read as 12.5); only the number was read.",
          "Column 4: 3 fields hold text after a number (first \"1.245,50 \xE2\x82\xAC\", read as 1245.5); only the "
          "number was read."},
         {}},
        // R's write.table(dec = ",", sep = "\t").
        {"39_tab_decimal_comma_exponents.txt", "-header 1 -x 0 -y 1 2 3",
         {{0, {{0, 1.25}, {1, 2.5}}}, {1, {{0, 3.5e-07}, {1, -1.125e-07}}}, {2, {{0, -2750}, {1, 4500}}}}, "",
         {"a", "b", "c"}, {}, {}},
        // A US tab export: the prices' points are decimal marks, so the
        // commas group thousands (pandas: thousands=','). A price after its
        // currency sign is text.
        {"40_tab_comma_thousands.txt", "-header 1 -d 1 -dformat %m/%d/%Y -y 2 3",
         {{0, {{61042, 1250}, {61043, 12480}, {61044, 310}}}}, "Time", {"Units", "Price"},
         {"Column 3: 3 fields hold text and no number (first \"$3.50\"); they were left out as missing. A number "
          "after a currency sign is not read: export the column as plain numbers (a number format without the "
          "currency sign) to read it."},
         {}},
        // The minus sign U+2212 and fractions, as spreadsheets show numbers
        // formatted (pandas leaves them text; their values here).
        {"41_typographic_minus.csv", "-header 1 -x 1 -y 2", {{0, {{0, -0.00125}, {1, 0.0025}, {2, -0.5}}}}, "t", {"v"},
         {}, {}},
        {"42_fractions.csv", "-header 1 -x 1 -y 2", {{0, {{1, 0.25}, {2, 1.75}, {3, 2}, {4, 0.375}}}}, "n", {"share"}, {},
         {}},
        // Error values of a German spreadsheet (pandas: na_values).
        {"43_localised_spreadsheet_errors.csv", "-header 1 -x 1 -y 2 3",
         {{0, {{1, 2.5}, {3, 3.75}}}, {1, {{2, 0.5}, {4, 1.25}}}}, "Nr", {"Wert", "Rate"},
         {"Column 2: 2 missing values", "Column 3: 2 missing values"}, {}},
        // Thousands grouped as French, Polish, Russian, Swiss, R and Indian
        // writers group them (pandas reads each field as text; the values
        // are those fields with their marks removed and the decimal comma
        // made a point, as what_peers_read.py prints them). No-break spaces
        // U+00A0 in a semicolon export, dates day first.
        {"44_nbsp_thousands_semicolon.csv", "-header 1 -d 1 -dformat %d/%m/%Y -y 2 3",
         {{0, {{61042, 12345.67}, {61043, 987.1}, {61053, 1000000}, {61054, -4210.05}}},
          {1, {{61042, 1048576}, {61043, 2500}, {61053, 17}, {61054, 310002}}}},
         "Time", {"Montant", "Nombre"}, {}, {}},
        // Narrow no-break spaces U+202F and the minus sign U+2212 between tabs.
        {"45_narrow_nbsp_thousands_tab.txt", "-header 1 -x 1 -y 2 3",
         {{0, {{0.5, 14289.423}, {1, 1100.892}, {1.5, -13245.981}}}, {1, {{0.5, 204736244}, {1, 607798}, {1.5, 359}}}},
         "t", {"Puissance", "Compteur"}, {}, {}},
        // Swiss groups: ' and U+2019 beside a decimal point, in a semicolon file.
        {"46_apostrophe_thousands.csv", "-header 1 -x 1 -y 2 3",
         {{0, {{1, 1234.5}, {2, 987.25}, {3, 45000.05}}}, {1, {{1, 12345678}, {2, 1000}, {3, 7}}}}, "t",
         {"Betrag", "Stueck"}, {}, {}},
        // R's format(big.mark = " ", decimal.mark = ","): blanks group
        // thousands between tabs, with and without -header.
        {"47_blank_thousands_tab.txt", "-header 1 -x 1 -y 2 3",
         {{0, {{0, 163496.508}, {0.5, 51.903}, {1, 1056.899}}}, {1, {{0, 58212109}, {0.5, 55111523}, {1, 338462}}}},
         "t", {"valeur", "nombre"}, {}, {}},
        {"47_blank_thousands_tab.txt", "-x 1 -y 2 3",
         {{0, {{0, 163496.508}, {0.5, 51.903}, {1, 1056.899}}}, {1, {{0, 58212109}, {0.5, 55111523}, {1, 338462}}}},
         "", {}, {}, {"Parsing Error: No number read in x or y columns."}},
        // Lakh groups of an en_IN writer in a comma file.
        {"48_indian_grouping.csv", "-header 1 -x 1 -y 2 3",
         {{0, {{1, 207372.49}, {2, 1705533.15}, {3, 45920.5}}}, {1, {{1, 1212657}, {2, 719}, {3, 10237190}}}}, "day",
         {"amount", "count"}, {}, {}},
        // Fractions padded in quotes; 3 1/3 is Python's float(Fraction(10, 3)).
        {"49_padded_fractions.csv", "-header 1 -x 1 -y 2",
         {{0, {{1, 3.3333333333333335}, {2, 0.5}, {3, 0.25}, {4, 1.75}, {5, 3}}}}, "t", {"Frac"}, {}, {}},
        // Error words of Spanish, Italian and Dutch spreadsheets and
        // another's Err:502 are missing; an old C runtime's NaN is missing,
        // its infinity infinite (the row left out and said).
        {"50_more_error_words.csv", "-header 1 -x 1 -y 2 3", {{0, {{6, 7.25}}}, {1, {{4, 2.5}, {6, 3.5}}}}, "t",
         {"a", "b"},
         {"Column 2: 3 missing values", "Column 3: 2 missing values",
          "Column 3: 2 infinite values (first \"1.#INF00\") were left out with their rows."},
         {"Parsing Error: Inf value read in y column.", "Parsing Error: Inf value read in y column."}},
        // What Fortran, accounting formats, Arabic, Persian and Indian locales
        // and C's %a write (Python's float() with each writer's marks, as
        // what_peers_read.py prints them). Fortran's D exponents, and E
        // exponents past 99 written without their letter.
        {"51_fortran_d_exponent.txt", "-header 1 -x 1 -y 2 3",
         {{0, {{0, 101325}, {0.25, 102559.5}, {0.5, 103794}, {0.75, 105028.5}, {1, 106263}, {1.25, 107497.5}}},
          {1, {{0, -3.5e-07}, {0.25, -7e-07}, {0.5, -1.05e-06}, {0.75, -1.4e-06}, {1, -1.75e-06}, {1.25, -2.1e-06}}}},
         "time(s)", {"pressure(Pa)", "current(A)"}, {}, {}},
        {"52_fortran_three_digit_exponent.txt", "-x 1 -y 2 3",
         {{0, {{0, 2.5e-140}, {1, 2.5e-85}, {2, 2.5e-30}, {3, 2.5e+25}, {4, 2.5e+80}, {5, 2.5e+135}}},
          {1, {{0, 2.5e-140}, {1, 2.5e-85}, {2, 2.5e-30}, {3, 2.5e+25}, {4, 2.5e+80}, {5, 2.5e+135}}}},
         "", {}, {}, {}},
        // The minus after the number; commas group thousands before a
        // decimal point in a semicolon file of no decimal comma.
        {"53_trailing_minus.csv", "-header 1 -x 1 -y 2 3",
         {{0, {{1, 1250.5}, {2, -87}, {3, -4210.75}, {4, 999.99}}}, {1, {{1, -320.25}, {2, 15.5}, {3, -0.5}, {4, 12}}}},
         "Item", {"Balance", "Change"}, {}, {}},
        // The Arabic thousands and decimal marks U+066C and U+066B.
        {"54_arabic_marks_semicolon.csv", "-header 1 -x 1 -y 2 3",
         {{0, {{1, 31250.75}, {2, -1840.125}, {3, 2650000.5}}}, {1, {{1, -2.5e-05}, {2, 3.75e-06}, {3, 1.25e-04}}}},
         "Item", {"Amount", "Rate"}, {}, {}},
        // Arabic-Indic digits (x too), the letter mark U+061C before a minus.
        {"55_arabic_indic_digits.csv", "-header 1 -x 1 -y 2", {{0, {{0, 15234.125}, {1, -872.5}, {2, 1048576}, {3, 0.375}}}},
         "n", {"value"}, {}, {}},
        // Persian digits after U+200E and U+2212; Devanagari digits in lakh
        // groups.
        {"56_persian_and_devanagari_digits_tab.txt", "-header 1 -x 1 -y 2 3",
         {{0, {{0, 15234.125}, {1, -872.5}, {2, 1048576}, {3, 0.375}}},
          {1, {{0, 15234.125}, {1, -872.5}, {2, 1048576}, {3, 0.375}}}},
         "n", {"fa", "hi"}, {}, {}},
        // C's %a, read whole (float.fromhex).
        {"58_hex_floats.csv", "-header 1 -x 1 -y 2", {{0, {{0, 0.1}, {1, -2.5}, {2, 1e-310}, {3, 6.02214076e+23}}}}, "n",
         {"value"}, {}, {}},
        // An empty last field and a short row: missing values, as pandas
        // counts NaN (b: 2, c: 2).
        {"36_empty_last_field_and_short_row.csv", "-header 1 -x 1 -y 2 3",
         {{0, {{1, 2}, {8, 9}}}, {1, {{6, 7}, {8, 10}}}}, "a", {"b", "c"},
         {"Column 2: 2 missing values (empty, NA, NaN, n/a, null, ., - or a spreadsheet error such as #N/A) were "
          "left out.",
          "Column 3: 2 missing values"},
         {}},
        // An office suite's Shift_JIS export: the names in the set its first
        // rows show, which the note names.
        {"57_shift_jis_names.csv", "-header 1 -x 1 -y 2 3",
         {{0, {{0, 1.25}, {0.5, 1.375}, {1, 1.5}, {1.5, 1.625}}}, {1, {{0, 22.5}, {0.5, 21.75}, {1, 21}, {1.5, 20.25}}}},
         "時刻 s", {"電圧 V", "温度 °C"},
         {"its names and texts are not UTF-8; they were read as Shift_JIS, which is a guess (\"時刻\", \"電圧\", "
          "\"温度\"): if they look wrong, save the file as UTF-8."},
         {}},
        // UTF-16 without a byte order mark (a converter's charset=UTF-16LE)
        // is refused as UTF-16 with one is, never read as text without a
        // number.
        {"61_utf16le_no_bom.csv", "-header 1 -x 2 -y 3", {}, "", {""}, {},
         {QStringLiteral("Error: The file %1 holds UTF-16 text, which cannot be read as data. Save it as UTF-8 or plain "
                         "text and load it again.")
              .arg(realFile("61_utf16le_no_bom.csv"))}},
        // š, ť and ž are bytes 0x8A-0x9E, control codes in ISO-8859-2.
        {"62_windows_1250_texts.csv", "-header 1 -x 0 -y 2", {{0, {{0, 12.5}, {1, 14.25}, {2, 9.75}}}}, "", {"Teplota"},
         {"they were read as Windows-1250, which is a guess"}, {}},
        // The sign after a number beside the Arabic marks (an office suite
        // under ar_EG; Python's float() with the writer's marks).
        {"59_arabic_marks_trailing_sign.csv", "-header 1 -d 1 -dformat %d/%m/%Y -y 2 3 4",
         {{0, {{61111, -48250.75}, {61112, 1500}, {61113, -307.4}, {61114, 9999.99}}},
          {1, {{61111, 0.25}, {61112, -3.5}, {61113, 0}, {61114, -1.05}}},
          {2, {{61111, -2048}, {61112, 0}, {61113, -96512}, {61114, 12}}}},
         "Time", {"Debit", "Net", "Units"}, {}, {}},
        // astropy's aligned table: the rule under the names gives each
        // column's extent, and the masked rate is missing in its own column
        // (pandas' read_fwf).
        {"60_aligned_table_blank_field.txt", "-header 1 -x 2 -y 3 4",
         {{0, {{0.5, 0.00325}, {1, -0.015}, {2, 4.75}}}, {1, {{0.5, 21.5}, {1, 21.75}, {1.5, 22}, {2, 22.25}}}}, "t",
         {"rate", "temp"}, {"Column 3: 1 missing value"}, {}},
        {"60_aligned_table_blank_field.txt", "-x 2 -y 3 4",
         {{0, {{0.5, 0.00325}, {1, -0.015}, {2, 4.75}}}, {1, {{0.5, 21.5}, {1, 21.75}, {1.5, 22}, {2, 22.25}}}}, "",
         {}, {"Column 3: 1 missing value"}, {"Parsing Error: No number read in x or y columns."}},
        // The same table without its rule: its names and rows line up, so
        // the columns are where they stand (pandas' read_fwf).
        {"65_aligned_table_blank_field_no_rule.txt", "-header 1 -x 2 -y 3 4",
         {{0, {{0.5, 0.00325}, {1, -0.015}, {2, 4.75}}}, {1, {{0.5, 21.5}, {1, 21.75}, {1.5, 22}, {2, 22.25}}}}, "t",
         {"rate", "temp"}, {"Column 3: 1 missing value"}, {}},
        // `column -t` of a file with empty fields: most rows short, each
        // value under its name (pandas' read_fwf).
        {"63_column_t_blank_cells.txt", "-header 1 -x 1 -y 2 3 4",
         {{0, {{1, 2.5}, {3, 4.75}, {4, 0.001}}}, {1, {{2, 3.25}, {3, 5}, {4, -2}}}, {2, {{1, 7}, {2, 8}, {4, 9}}}},
         "id", {"a", "b", "c"}, {"Column 2: 1 missing value", "Column 3: 1 missing value", "Column 4: 1 missing value"},
         {}},
        // Tables drawn with borders, read by the rule under their names,
        // bars, frames and psql's count of rows left out; a NULL is missing
        // in its own column (id, v and w are columns 1 to 3).
        {"64_psql_aligned_null.txt", "-header 1 -x 1 -y 2 3",
         {{0, {{1, 0.5}, {3, -1.25}}}, {1, {{1, 10}, {2, 20}, {3, 30}}}}, "id", {"v", "w"},
         {"Column 2: 1 missing value"}, {}},
        {"65_sqlite_box_null.txt", "-header 2 -x 1 -y 2 3",
         {{0, {{1, 0.5}, {3, -1.25}}}, {1, {{1, 10}, {2, 20}, {3, 30}}}}, "id", {"v", "w"},
         {"Column 2: 1 missing value"}, {}},
        // Without -header the names are a row of no number; the frame above
        // them is no row at all.
        {"65_sqlite_box_null.txt", "-x 1 -y 2 3", {{0, {{1, 0.5}, {3, -1.25}}}, {1, {{1, 10}, {2, 20}, {3, 30}}}}, "",
         {}, {"Column 2: 1 missing value"}, {"Parsing Error: No number read in x or y columns."}},
        // An issue tracker's table markup: the names between doubled bars,
        // each cell between bars, no rule; the bars frame the cells
        // (pandas' read_csv(sep="|") of the cells, the frame's empty columns
        // dropped).
        {"72_bars_without_rule.txt", "-header 1 -x 3 -y 4 5",
         {{0, {{-38092, -0.00292518}, {-3207, 6.95303e-08}, {31646, -1.34421e-08}, {-19697, -0.0457616},
               {-15840, -1.90122e-08}, {-22158, -1.28954e-06}, {21947, -1.84174}, {-24514, -2.35091e+06},
               {49045, -0.126745}}},
          {1, {{-38092, 0.834336}, {-3207, 0.258453}, {31646, 0.0282353}, {-19697, -0.00625313}, {-22158, -0.976412},
               {21947, -0.615196}, {-24514, 0.384064}, {49045, -0.598787}}}},
         "n", {"v", "ratio"}, {"Column 5: 1 missing value"}, {}},
        // astropy's fixed_width writer: bars between and around the cells,
        // blank cells missing in their own columns (astropy's and pandas'
        // reading of the cells).
        {"74_fixed_width_bars_blank_cells.txt", "-header 1 -x 0 -y 1 3 5",
         {{0, {{1, 298.746}, {2, -274.138}, {3, -890.592}, {4, -454.671}, {5, -991.647}, {6, 60.144}, {7, 1340.215},
               {8, -492.207}}},
          {1, {{0, -38092}, {1, -3207}, {2, 31646}, {3, -19697}, {4, -15840}, {5, -22158}, {6, 21947}, {7, -24514},
               {8, 49045}}},
          {2, {{0, 0.8343355463857045}, {1, 0.2584525089820209}, {2, 0.028235293199027733}, {3, -0.006253129212991482},
               {5, -0.9764119489149883}, {6, -0.6151957120293787}, {7, 0.38406424176367837}, {8, -0.5987865520260096}}}},
         "", {"a", "n", "ratio"}, {"Column 1: 1 missing value", "Column 5: 1 missing value"}, {}},
        {"74_fixed_width_bars_blank_cells.txt", "-x 3 -y 6",
         {{0, {{-38092, 2.5774}, {-3207, 4.9024}, {31646, 7.6532}, {-19697, 3.2492}, {-15840, 4.6649}, {-22158, 5.3314},
               {21947, 5.1913}, {-24514, 1.3248}}}},
         "", {}, {"Column 6: 1 missing value"}, {"Parsing Error: No number read in x or y columns."}},
        // A tibble's print: the row numbers unnamed, a line of types under
        // the names, exponents set apart by a blank ("2.5 e-9"), read with
        // their numbers (R's own values).
        {"78_tibble_print.txt", "-header 2 -skip 1 -x 2 -y 3 4",
         {{0, {{1, 2.5e-09}, {2, -3.75e+08}, {3, 0.00125}, {4, 44}}}, {1, {{1, 0.5}, {2, -1}, {3, 2}}}}, "run",
         {"gain", "offset"}, {"Column 4: 1 missing value"}, {}},
        // sqlite3's list mode: fields between bars (pandas' read_csv(sep="|")),
        // a date-time holding a blank read whole.
        {"66_sqlite_list_pipes.txt", "-header 1 -x 1 -y 3", {{0, {{1, 2.5}, {2, -7}}}}, "id", {"v"}, {}, {}},
        {"66_sqlite_list_pipes.txt", "-header 1 -dt 2 -dtformat \"%Y-%m-%d %H:%M:%S\" -y 3",
         {{0, {{61127.885416666664, 2.5}, {61127.98993055556, -7}}}}, "Time", {"v"}, {}, {}},
        // sqlite3's quote mode: a text in single quotes is one field, its
        // comma kept (pandas' read_csv(quotechar="'")).
        {"69_sqlite_quote_mode.txt", "-header 1 -x 1 -y 3", {{0, {{1, 2.5}, {2, -7}}}}, "id", {"v"}, {}, {}},
        {"69_sqlite_quote_mode.txt", "-header 1 -x 1 -y 2 3", {{1, {{1, 2.5}, {2, -7}}}}, "id", {"note", "v"},
         {"Column 2: 2 fields hold text and no number (first \"a, b\")"}, {}},
        // PostgreSQL's timestamptz: offsets of whole hours are read by %z
        // (pandas' to_datetime(utc=True) less 1858-11-17, divided exactly);
        // without it the clocks are read and the note says how to read the
        // instants.
        {"67_psql_timestamptz_whole_hours.csv", "-header 1 -dt 1 -dtformat \"%Y-%m-%d %H:%M:%S%z\" -y 2",
         {{0, {{61128.020833333336, 1}, {61128.0625, 2}}}}, "Time", {"v"}, {}, {}},
        {"67_psql_timestamptz_whole_hours.csv", "-header 1 -dt 1 -y 2",
         {{0, {{61128.0625, 1}, {61128.145833333336, 2}}}}, "Time", {"v"},
         {"Column 1: 2 times end in a time-zone offset that the format does not read (first \"2026-03-29 "
          "01:30:00+01\"); they were read as UTC, the offset left out. To read the UTC instants, add %z to the "
          "format: -dt 1 -dtformat \"%Y-%m-%d %H:%M:%S%F%z\""},
         {}},
        // Ukrainian names in KOI8-U: Є, і and ґ are box-drawing signs in
        // KOI8-R (pandas: encoding="koi8_u").
        {"68_koi8u_names.csv", "-header 1 -x 1 -y 2 3",
         {{0, {{1, 20.5}, {2, 21}, {3, 21.5}, {4, 22}, {5, 22.5}, {6, 23}, {7, 23.5}, {8, 24}}},
          {1, {{1, -0.125}, {2, -0.25}, {3, -0.375}, {4, -0.5}, {5, -0.625}, {6, -0.75}, {7, -0.875}, {8, -1}}}},
         "Час", {"Сила струму", "Єдність ґрунту"}, {"its names and texts are not UTF-8; they were read as KOI8-U."},
         {}},
        // The right-to-left mark U+200F before a sign, and digits of four
        // UTF-8 bytes: mathematical (U+1D7CE..) and segmented (U+1FBF0..)
        // ones (Python's float() with the mark left out).
        {"66_rtl_mark_and_four_byte_digits.csv", "-header 1 -x 1 -y 2",
         {{0, {{1, -12.5}, {2, 12.5}, {3, 120}, {4, -3.5}, {5, -0.12}}}}, "n", {"value"}, {}, {}},
        // R's print() of a data frame: its row names are column 1 (no name
        // above them), texts hold blanks and wide characters padded by their
        // cells, a date and time is one cell; NA is missing (pandas' read_fwf
        // at the columns R drew).
        {"70_r_print_data_frame.txt", "-header 1 -x 1 -y 2 4 5 7",
         {{0, {{2, 26.594}, {3, -1516.553}, {4, -1362.653}, {5, 1178.489}, {6, -934.151}, {7, 1323.606}, {8, 624.918},
               {9, -45.723}, {10, -1004.121}, {11, -828.433}, {12, -348.352}}},
          {1, {{1, -18345}, {2, -48938}, {3, 41629}, {4, -28526}, {5, -36735}, {6, 22322}, {7, 19327}, {8, 29626},
               {9, -49097}, {10, 35996}, {11, -20940}, {12, -10877}}},
          {2, {{1, -110428400.0}, {2, -93.81502}, {3, 6786242.0}, {4, -1577498.0}, {6, 4.84677e-06}, {7, -18.60527},
               {8, 0.01545555}, {9, -6.113801e-07}, {10, -34.77565}, {11, -1636.516}, {12, 2038144.0}}},
          {3, {{1, 1.8002}, {2, 0.9769}, {3, 7.7699}, {4, 3.4506}, {5, 4.6124}, {6, 2.9311}, {7, 3.3338}, {8, 2.1438},
               {9, 0.6164}, {10, 8.1931}, {11, 6.0026}}}},
         "", {"a", "n", "v", "last"},
         {"Column 2: 1 missing value", "Column 5: 1 missing value", "Column 7: 1 missing value"}, {}},
        {"70_r_print_data_frame.txt", "-header 1 -dt 6 -dtformat \"%Y-%m-%d %H:%M\" -y 4",
         {{0, {{61098.0, -18345}, {61098.708333333336, -48938}, {61099.416666666664, 41629}, {61100.125, -28526},
               {61100.833333333336, -36735}, {61101.541666666664, 22322}, {61102.25, 19327}, {61102.958333333336, 29626},
               {61103.666666666664, -49097}, {61104.375, 35996}, {61105.083333333336, -20940},
               {61105.791666666664, -10877}}}},
         "Time", {"n"}, {}, {}},
        // pandas' to_string(): the index is column 1; pandas counts a wide
        // character as one (read_fwf at the gaps, the date and time joined).
        {"71_pandas_to_string.txt", "-header 1 -x 1 -y 2 4 6 8",
         {{0, {{1, 298.746}, {2, -274.138}, {3, -890.592}, {4, -454.671}, {5, -991.647}, {6, 60.144}, {7, 1340.215},
               {8, -492.207}}},
          {1, {{0, -38092}, {1, -3207}, {2, 31646}, {3, -19697}, {4, -15840}, {5, -22158}, {6, 21947}, {7, -24514},
               {8, 49045}}},
          {2, {{0, 0.834336}, {1, 0.258453}, {2, 0.028235}, {3, -0.006253}, {5, -0.976412}, {6, -0.615196},
               {7, 0.384064}, {8, -0.598787}}},
          {3, {{0, 2.5774}, {1, 4.9024}, {2, 7.6532}, {3, 3.2492}, {4, 4.6649}, {5, 5.3314}, {6, 5.1913}, {7, 1.3248}}}},
         "", {"a", "n", "ratio", "last"},
         {"Column 2: 1 missing value", "Column 6: 1 missing value", "Column 8: 1 missing value"}, {}},
        // org-mode's result under a heading and a source block: the frame's
        // bars are no columns, whatever stands above the rows (pandas'
        // read_csv(sep="|", skiprows=6, header=None), the frame's empty
        // columns dropped).
        {"75_org_results_table.org", "-x 1 -y 2 3",
         {{0, {{0, 1.5}, {10, 2.25}, {20, 3}}}, {1, {{0, 20.1}, {10, 20.4}}}}, "", {},
         {"Column 3: 1 missing value", "3 comment lines (starting with #) were passed over.",
          "2 lines above the rows framed by bars (first \"* Calibration\") were passed over"},
         {}},
        // pandas' print of a wide frame in two blocks of columns: the first
        // block read, its ".." row no row, the second block's rows not
        // added to it (its own names at line 12 read it).
        {"76_pandas_print_wrapped.txt", "-header 1 -x 2 -y 3",
         {{0, {{0, 1.2004}, {0.5, 1.2896}, {1, 1.1178}, {5, 1.347}, {5.5, 1.3071}, {6, 1.2316}, {6.5, 0.9209}}}},
         "time_s", {"volts"},
         {"Column 3: 1 missing value",
          "1 row of dots (first \"..     ...     ...      ...     ...\") stands for rows that the print left out",
          "Line 12 begins another block of columns (\"pressure_hPa  humidity_pct  flow_lpm\")",
          "To read that block, give -header 12."},
         {}},
        {"76_pandas_print_wrapped.txt", "-header 12 -x 2 -y 3 4",
         {{0, {{1010.55, 39.8}, {1013.15, 42}, {1015.72, 44.32}, {1009.91, 37.97}, {1013.15, 42.7}, {1014.15, 43.44},
               {1012.62, 36.03}, {1014.37, 37.62}}},
          {1, {{1010.55, 3.129}, {1013.15, 2.602}, {1015.72, 2.907}, {1009.91, 2.981}, {1013.15, 2.914},
               {1014.15, 2.939}, {1012.62, 3.071}, {1014.37, 2.976}}}},
         "pressure_hPa", {"humidity_pct", "flow_lpm"}, {"1 row of dots"}, {}},
        // Two psql results: the first read up to its count of rows; the
        // second begins at line 7, which its -header reads.
        {"77_psql_two_results.txt", "-header 1 -x 0 -y 2", {{0, {{0, 12.75}, {1, -3.5}}}}, "", {"reading"},
         {"Line 7 begins a second table (\"sensor | offset\"): only the rows of the table above it were read. To read "
          "the second one, give -header 7."},
         {}},
        {"77_psql_two_results.txt", "-header 7 -x 0 -y 2", {{0, {{0, 0.125}, {1, -0.25}}}}, "", {"offset"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.options);
        const Loaded l = loadCommand(QStringLiteral("kro -f %1 %2").arg(realFile(c.file), QLatin1String(c.options)));
        EXPECT_EQ(l.curves, c.curves);
        EXPECT_EQ(l.thread->xTitle(), c.xTitle);
        if (c.yTitles.size() == 1) {
            EXPECT_EQ(l.thread->yTitle(), c.yTitles[0]);
        } else {
            EXPECT_EQ(l.thread->yTitles(), c.yTitles);
        }
        const QStringList notes = l.events->notes();
        if (c.noteLines.isEmpty()) {
            EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
        } else {
            ASSERT_EQ(notes.size(), 1) << "one note per file";
            EXPECT_TRUE(notes[0].startsWith(QStringLiteral("Note: File %1: ").arg(realFile(c.file))));
            for (const QString& line : c.noteLines)
                EXPECT_TRUE(notes[0].contains(line)) << notes[0].toStdString() << "\nlacks: " << line.toStdString();
        }
        const QStringList errors = l.events->errors();
        ASSERT_EQ(errors.size(), c.errors.size()) << errors.join('\n').toStdString();
        for (int i = 0; i < errors.size(); ++i)
            EXPECT_TRUE(errors[i].startsWith(c.errors[i])) << errors[i].toStdString();
    }
}

// The options a note suggests for a column of dates, times or offsets read
// the column when pasted after the command: a format holding blanks comes
// quoted, and 12 may be a month (12/03/2024 is no proof of day-first). The
// MJDs are pandas' to_datetime (utc=True for offsets) less 1858-11-17.
TEST(DataFiles, TheOptionsANoteSuggestsReadTheColumnWhenPasted)
{
    struct Case {
        const char* name;
        QByteArray text;
        const char* options;
        const char* suggested; // the options the note ends with
        Points points;         // read with them
        const char* counted;   // the count the note begins with
    };
    const Case cases[] = {
        {"a date of blank-separated pieces", "d,v\n01 Aug 2021,5\n", "-header 1 -x 1 -y 2",
         "-d 1 -dformat \"%d %b %Y\"", {{59427, 5}}, "Column 1: 1 field holds text"},
        {"a date whose first number is 12", "d,v\n12/03/2024,5\n11/30/2024,6\n", "-header 1 -x 1 -y 2",
         "-d 1 -dformat %m/%d/%Y", {{60647, 5}, {60644, 6}}, "Column 1: 2 fields hold text after a number"},
        // A ledger's dates, day first: the first rows show a day above 12.
        {"day-first dates", "Datum;Betrag\n02/01/2026;1\n13/01/2026;2\n", "-header 1 -x 1 -y 2",
         "-d 1 -dformat %d/%m/%Y", {{61042, 1}, {61053, 2}}, "Column 1: 2 fields hold text after a number"},
        {"day-first date-times", "t\tv\n02/01/2026 12:30\t1\n13/01/2026 00:00\t2\n", "-header 1 -x 1 -y 2",
         "-dt 1 -dtformat \"%d/%m/%Y %H:%M\"", {{61042.520833333336, 1}, {61053, 2}},
         "Column 1: 2 fields hold text after a number"},
        {"a date-time with a blank", "t,v\n\"2021-08-01 12:00:00\",5\n", "-header 1 -x 1 -y 2",
         "-dt 1 -dtformat \"%Y-%m-%d %H:%M:%S\"", {{59427.5, 5}}, "Column 1: 1 field holds text"},
        // Each offset is counted once, a UTC one not at all; the options
        // are those of the column whose text ends in the offset.
        {"offsets the format does not read", "t,v\n2010-11-07 00:30:00-07:00,1\n2010-11-07 01:10:00-08:00,3\n",
         "-header 1 -dt 1 -y 2", "-dt 1 -dtformat \"%Y-%m-%d %H:%M:%S%F%z\"",
         {{55507.3125, 1}, {55507.381944444445, 3}}, "Column 1: 2 times end in a time-zone offset"},
        {"offsets after the time", "d,t,v\n2010-11-07,12:00:00-07:00,1\n2010-11-08,12:00:00+00:00,2\n"
                                   "2010-11-09,06:00:00-0700,3\n",
         "-header 1 -d 1 -t 2 -y 3", "-t 2 -tformat %H:%M:%S%F%z",
         {{55507.791666666664, 1}, {55508.5, 2}, {55509.541666666664, 3}}, "Column 2: 2 times end in a time-zone offset"},
        {"offsets after the date", "t,d,v\n12:00:00,2010-11-07-07:00,1\n12:00:00,2010-11-08Z,2\n"
                                   "06:00:00,2010-11-09-07:00,3\n",
         "-header 1 -t 1 -d 2 -y 3", "-d 2 -dformat %Y-%m-%d%z",
         {{55507.791666666664, 1}, {55508.5, 2}, {55509.541666666664, 3}}, "Column 2: 2 times end in a time-zone offset"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded first = loadText(dir, "dates.csv", c.text, QLatin1String(c.options));
        const QStringList notes = first.events->notes();
        ASSERT_EQ(notes.size(), 1) << first.events->lineErrors.join('\n').toStdString();
        ASSERT_TRUE(notes[0].endsWith(QLatin1String(c.suggested))) << notes[0].toStdString();
        EXPECT_TRUE(notes[0].contains(QLatin1String(c.counted))) << notes[0].toStdString();
        const Loaded pasted = loadText(dir, "dates.csv", c.text,
                                       QStringLiteral("%1 %2").arg(QLatin1String(c.options), QLatin1String(c.suggested)));
        ASSERT_EQ(pasted.curves.size(), 1u) << pasted.events->lineErrors.join('\n').toStdString();
        EXPECT_EQ(pasted.curves.at(0), c.points);
        EXPECT_TRUE(pasted.events->dateWarnings.isEmpty()) << pasted.events->dateWarnings.join('\n').toStdString();
    }
}

// A French ledger's dates (02/01/2026 ... 13/01/2026) are hinted day first,
// as 13/01 shows, and the hint read them on the days they name (pandas'
// to_datetime(dayfirst=True) less 1858-11-17); any first row may show it,
// and where none shows a number above 12, the note names both orders.
TEST(DataFiles, TheDateHintTakesTheOrderOfDayAndMonthFromTheFirstRows)
{
    const QString ledger = realFile("44_nbsp_thousands_semicolon.csv");
    const Loaded hinted = loadCommand(QStringLiteral("kro -f %1 -header 1 -x 1 -y 3").arg(ledger));
    ASSERT_EQ(hinted.events->notes().size(), 1);
    const QString note = hinted.events->notes()[0];
    EXPECT_TRUE(note.contains(QLatin1String("If the column holds dates, give it as a date column with its format: "
                                            "-d 1 -dformat %d/%m/%Y")))
        << note.toStdString();
    EXPECT_FALSE(note.contains(QLatin1String("%m/%d/%Y"))) << note.toStdString();
    const Loaded dated = loadCommand(QStringLiteral("kro -f %1 -header 1 -d 1 -dformat %d/%m/%Y -y 3").arg(ledger));
    ASSERT_EQ(dated.curves.size(), 1u);
    std::vector<double> days;
    for (const auto& [x, y] : dated.curves.at(0))
        days.push_back(x);
    EXPECT_EQ(days, (std::vector<double>{61042, 61043, 61053, 61054}));
    EXPECT_TRUE(dated.events->dateWarnings.isEmpty()) << dated.events->dateWarnings.join('\n').toStdString();

    const TextCase open[] = {
        {"a day above 12 in a first row before the last", "d,v\n02/01/2026,1\n13/01/2026,2\n03/01/2026,3\n",
         "-header 1 -x 1 -y 2", {{0, {{2, 1}, {13, 2}, {3, 3}}}},
         "If the column holds dates, give it as a date column with its format: -d 1 -dformat %d/%m/%Y",
         "%m/%d/%Y"},
        {"dates whose first rows leave the order open", "d,v\n02/01/2026,1\n03/01/2026,2\n", "-header 1 -x 1 -y 2",
         {{0, {{2, 1}, {3, 2}}}},
         "If the column holds dates, give it as a date column with its format: -d 1 -dformat %d/%m/%Y if the day "
         "comes first, -d 1 -dformat %m/%d/%Y if the month does."},
    };
    expectLoaded(open, "open.csv");
}

// Date-times finer than x holds (nanoseconds on 2026-12-15, where the
// doubles of an MJD step by 2^-37 days, 0.63 µs) are each the double
// nearest their instant, and the note says once that their digits were
// rounded. A time x holds to its last digit (whole microseconds there) is
// not counted; a microsecond is below x's step after 2038, and so is any
// digit beyond nanoseconds. The half day of PM is added to the instant
// before it is rounded (Python's fractions).
TEST(DataFiles, TimesFinerThanXHoldsAreTheNearestXAndSaidOnce)
{
    constexpr std::int64_t nsPerDay = 86400LL * 1000000000;
    std::string text = "t,v\n";
    Points expected;
    long long rounded = 0;
    for (std::int64_t i = 0; i < 4000; ++i) {
        const std::int64_t ns = i % 2000;
        char row[64];
        std::snprintf(row, sizeof row, "2026-12-%02d 00:00:00.%09lld,%lld\n", int(15 + i / 2000), (long long)ns,
                      (long long)i);
        text += row;
        // The grid point of 2^-37 days nearest the instant, ties to even.
        std::int64_t q = (ns << 37) / nsPerDay;
        const std::int64_t r = (ns << 37) % nsPerDay;
        if (2 * r > nsPerDay || (2 * r == nsPerDay && q % 2 == 1))
            ++q;
        expected.emplace_back(double(61389 + i / 2000) + std::ldexp(double(q), -37), double(i));
        rounded += ns % 1000 != 0;
    }
    QTemporaryDir dir;
    const Loaded l = loadText(dir, "ns.csv", QByteArray::fromStdString(text), QStringLiteral("-header 1 -dt 1 -y 2"));
    ASSERT_EQ(l.curves.size(), 1u);
    EXPECT_EQ(l.curves.at(0), expected);
    std::vector<double> firstDay;
    for (std::size_t i = 0; i < 2000; ++i)
        firstDay.push_back(l.curves.at(0)[i].first);
    EXPECT_EQ(std::set<double>(firstDay.begin(), firstDay.end()).size(), 4u);
    const QString said = QStringLiteral("Column 1: %1 times hold digits below what x holds (first \"2026-12-15 "
                                        "00:00:00.000000001\", where x steps by 0.63 µs); they were rounded to the "
                                        "nearest x, so times closer than that may share one.")
                             .arg(rounded);
    ASSERT_EQ(l.events->notes().size(), 1);
    EXPECT_TRUE(l.events->notes()[0].contains(said)) << l.events->notes()[0].toStdString();

    const TextCase cases[] = {
        {"whole microseconds in 2026", "t,v\n2026-12-15 00:00:00.000001,1\n2026-12-15 00:00:00.000002000,2\n",
         "-header 1 -dt 1 -y 2", {{0, {{61389.000000000015, 1}, {61389.00000000002, 2}}}}, ""},
        {"whole microseconds in 2040", "t,v\n2040-01-01 00:00:00.000001,1\n2040-01-01 00:00:00.000002,2\n",
         "-header 1 -dt 1 -y 2", {{0, {{66154.00000000001, 1}, {66154.00000000003, 2}}}},
         "Column 1: 2 times hold digits below what x holds (first \"2040-01-01 00:00:00.000001\", where x steps "
         "by 1.3 "},
        {"a digit beyond nanoseconds", "t,v\n2026-12-15 00:00:00.0000000004,1\n", "-header 1 -dt 1 -y 2",
         {{0, {{61389, 1}}}}, "Column 1: 1 time holds digits below what x holds"},
        {"a time of day alone", "t,v\n00:00:00.000000001,1\n", "-header 1 -t 1 -y 2",
         {{0, {{1.1574074074074074e-14, 1}}}}, ""},
        {"the half day of PM", "d,t,v\n1858-11-16,01:00:00.000000001 PM,1\n", "-header 1 -d 1 -t 2 -y 3",
         {{0, {{-0.45833333333332177, 1}}}}, ""},
    };
    expectLoaded(cases, "fine.csv");
}

// A number whose text goes on past it is left out and said, never read in
// part: psql's wrapped format cuts 113.625 into "113.6." and ".   25" on the
// line below (which is part of the row above, and no row), digits after a
// blank between commas (pandas: NaN). An exponent a printer set apart by a
// blank ends the number it goes with (R's values). Lines of a document's
// markup around a table are no rows, and a comma or semicolon before a
// blank separates fields (pandas: sep=r"[,;]\s*").
TEST(DataFiles, NumbersThatGoOnAndMarkupAroundATableReadAsTheUserCountsThem)
{
    const QByteArray psqlWrapped = " k |   n   |   w\n---+-------+-------\n 1 | 113.6.| -5331\n   |.   25 |\n"
                                   " 2 |   0.5 |     7\n 3 | -9.25 |    12\n(3 rows)\n";
    const char* const wrappedNote = "Column 2: 1 field holds a number whose text goes on past it (first \"113.6.\")";
    const TextCase cases[] = {
        {"psql's wrapped format", psqlWrapped, "-header 1 -x 1 -y 2 3",
         {{0, {{2, 0.5}, {3, -9.25}}}, {1, {{1, -5331}, {2, 7}, {3, 12}}}}, wrappedNote, "No number"},
        {"psql's wrapped format, the rows numbered", psqlWrapped, "-header 1 -x 0 -y 2 3",
         {{0, {{1, 0.5}, {2, -9.25}}}, {1, {{0, -5331}, {1, 7}, {2, 12}}}}, wrappedNote, "Column 3"},
        {"digits after a blank between commas", "a,b\n1,1 234\n2,5\n", "-header 1 -x 1 -y 2", {{0, {{2, 5}}}},
         "Column 2: 1 field holds a number whose text goes on past it (first \"1 234\")"},
        {"exponents set apart by a blank", "t\tv\n1\t-1.5 e-9\n2\t4.4 e+1\n3\t2.5 E-3 V\n", "-header 1 -x 1 -y 2",
         {{0, {{1, -1.5e-9}, {2, 44}}}}, "Column 2: 1 field holds a number whose text goes on past it (first \"2.5 "
         "E-3 V\")"},
        {"a unit after a blank", "t\tv\n1\t12.5 ms\n", "-header 1 -x 1 -y 2", {{0, {{1, 12.5}}}},
         "Column 2: 1 field holds text after a number (first \"12.5 ms\", read as 12.5)"},
        {"a reStructuredText csv-table",
         ".. csv-table:: Calibration\n   :header: \"t\", \"v\", \"w\"\n   :widths: 20, 10, 10\n\n   1, 2.5, 3\n"
         "   2, 3.5, 4\n   3, 4.5, 5\n",
         "-x 1 -y 2 3", {{0, {{1, 2.5}, {2, 3.5}, {3, 4.5}}}, {1, {{1, 3}, {2, 4}, {3, 5}}}}, ""},
        {"names over fields set apart by a comma and a blank",
         "\"Time (s)\",Voltage;Current\n1, 2; 3\n2, 4; 5\n3, 6; 7\n", "-header 1 -x 1 -y 2 3",
         {{0, {{1, 2}, {2, 4}, {3, 6}}}, {1, {{1, 3}, {2, 5}, {3, 7}}}}, ""},
    };
    expectLoaded(cases, "shapes.txt");
}

// psql's wrapped format cuts a number wherever the column ends: before its
// point ("-276543." over "..210988", "1234567." over ".     .5") as well as
// after ("113.6." over ".   25"). Every cut cell is left out and counted,
// whatever its sign, and the lines of the rests are no rows (the values
// psql was given: -276543.210988, 113.625, 0.5, -2.25, 1234567.5, -9.125,
// -7.5, 12.0).
TEST(DataFiles, CellsPsqlsWrappedFormatCutAreLeftOutWhateverTheirNumbers)
{
    const QString file = QStringLiteral(KRO_TEST_DATA_DIR "/psql_wrapped_negatives.txt");
    for (const char* x : {"-x 1", "-x 0"}) {
        SCOPED_TRACE(x);
        const Loaded l = loadCommand(QStringLiteral("kro -f %1 -header 1 %2 -y 2 3").arg(file, QLatin1String(x)));
        const bool numbered = x[3] == '0';
        const double second = numbered ? 1 : 2, fourth = numbered ? 3 : 4;
        EXPECT_EQ(l.curves, (Curves{{0, {{second, 0.5}, {fourth, -7.5}}}, {1, {{second, -2.25}, {fourth, 12}}}}));
        ASSERT_EQ(l.events->notes().size(), 1) << l.events->lineErrors.join('\n').toStdString();
        const QString note = l.events->notes()[0];
        EXPECT_TRUE(note.contains("Column 2: 2 fields hold a number whose text goes on past it (first \"-276543.\")"))
            << note.toStdString();
        EXPECT_TRUE(note.contains("Column 3: 2 fields hold a number whose text goes on past it (first \"113.6.\")"))
            << note.toStdString();
        EXPECT_FALSE(note.contains("missing value")) << note.toStdString();
        EXPECT_TRUE(l.events->errors().isEmpty()) << l.events->errors().join('\n').toStdString();
    }
}

// A tibble pads the exponents of a column that spans e-9 to e+12
// ("1.5 e- 9", "4   e+12", "-3.25e- 5"): each is read whole, and a row
// whose text holds blanks beyond what the first rows showed ("Ciudad de
// México", "東京 都庁") is read by the tibble's columns (the values R was
// given, tibble_padded_exponents.R); a large print reads so in every part.
TEST(DataFiles, ATibblesPaddedExponentsAndLongTextsReadByItsColumns)
{
    const Loaded l = loadCommand(QStringLiteral("kro -f %1 -header 2 -skip 1 -x 2 -y 4 5")
                                     .arg(QStringLiteral(KRO_TEST_DATA_DIR "/tibble_padded_exponents.txt")));
    const double e3[] = {0.5, 1.25, 2.25, -1, 300, 0.125, 7, 8, 9, 0.009, 2.5, 3};
    const double big[] = {1.5e-9, -2.5e8, 4e12, 7, -3.25e-5, 1e6, 1, 2, 3, -2.5e8, 4e12, 5};
    Curves expected;
    for (int i = 0; i < 12; ++i) {
        expected[0].emplace_back(i + 1, e3[i]);
        expected[1].emplace_back(i + 1, big[i]);
    }
    EXPECT_EQ(l.curves, expected);
    EXPECT_TRUE(l.events->notes().isEmpty()) << l.events->notes().join('\n').toStdString();

    // Every value of the first 8 rows padded alike: the blanks before "e"
    // and after its sign stand in one place down those rows, under a name
    // narrower than the numbers.
    const Loaded lined = loadCommand(QStringLiteral("kro -f %1 -header 2 -skip 1 -x 3 -y 2")
                                         .arg(QStringLiteral(KRO_TEST_DATA_DIR "/tibble_padded_exponents_lined_up.txt")));
    const double x[] = {1.5e-9, -2.5e8, 3e-7, 4e6, -5e-5, 6e4, 7e-3, 8e2, 4e12, 1.25e-11};
    Curves linedUp;
    for (int i = 0; i < 10; ++i)
        linedUp[0].emplace_back(i + 1, x[i]);
    EXPECT_EQ(lined.curves, linedUp);
    EXPECT_TRUE(lined.events->notes().isEmpty()) << lined.events->notes().join('\n').toStdString();
    // The same rows read without their names: each padded number is still
    // one field, never its mantissa alone.
    for (const char* options : {"-skip 3 -x 3 -y 2", "-header 0 -skip 3 -x 3 -y 2"}) {
        SCOPED_TRACE(options);
        const Loaded rows = loadCommand(QStringLiteral("kro -f %1 %2")
                                            .arg(QStringLiteral(KRO_TEST_DATA_DIR "/tibble_padded_exponents_lined_up.txt"),
                                                 QLatin1String(options)));
        EXPECT_EQ(rows.curves, linedUp);
        EXPECT_TRUE(rows.events->notes().isEmpty()) << rows.events->notes().join('\n').toStdString();
    }
    {
        // One such row alone.
        QTemporaryDir dir;
        const Loaded one = loadText(dir, "one.txt", " 2 -2.5 e+ 8     2\n", QStringLiteral("-x 3 -y 2"));
        EXPECT_EQ(one.curves, (Curves{{0, {{2, -2.5e8}}}}));
        EXPECT_TRUE(one.events->notes().isEmpty()) << one.events->notes().join('\n').toStdString();
    }

    if (kro::usableCores() < 2)
        return;
    // The same shape at 60000 rows: row names five wide, texts padded to
    // the cells of the widest.
    constexpr int kRows = 60000;
    const char* const cities[] = {"Lyon", "Oslo", "Bergen", "Nice", "Graz", "Turku", "Brno", "Pisa",
                                  "Ciudad de M\xC3\xA9xico", "\xE6\x9D\xB1\xE4\xBA\xAC \xE9\x83\xBD\xE5\xBA\x81",
                                  "S\xC3\xA3o Paulo"};
    const int cityCells[] = {4, 4, 6, 4, 4, 5, 4, 4, 16, 9, 9};
    const char* const mantissas[] = {"1.5 ", "-2.5 ", "4   ", "-3.25", "7   ", "2.25"};
    const int exponents[] = {-9, 8, 12, -5, 0, -12};
    std::string text = "# A tibble: 60,000 \xC3\x97 4\n";
    char line[160];
    std::snprintf(line, sizeof line, "%5s %5s %-16s %6s %9s\n%5s %5s %-16s %6s %9s\n", "", "id", "city", "e3", "big", "",
                  "<int>", "<chr>", "<dbl>", "<dbl>");
    text += line;
    Curves large;
    for (int i = 0; i < kRows; ++i) {
        const int c = i % 11, m = i % 6, e = (i / 6) % 6;
        const double v3 = (i % 13 - 6) * 0.125;
        std::string mantissa = mantissas[m];
        if (mantissa[0] != '-')
            mantissa.insert(0, " ");
        std::snprintf(line, sizeof line, "%5d %5d %s%*s %6g %se%c%2d\n", i + 1, i + 1, cities[c], 16 - cityCells[c], "",
                      v3, mantissa.c_str(), exponents[e] < 0 ? '-' : '+', std::abs(exponents[e]));
        text += line;
        // (The C library's reading of the mantissa with its exponent.)
        const std::string plain = std::string(mantissas[m]).substr(0, std::string(mantissas[m]).find(' ')) + "e"
            + std::to_string(exponents[e]);
        large[0].emplace_back(i + 1, v3);
        large[1].emplace_back(i + 1, std::strtod(plain.c_str(), nullptr));
    }
    QTemporaryDir dir;
    // With its names, and its rows alone.
    for (const char* options : {"-header 2 -skip 1 -x 2 -y 4 5", "-skip 3 -x 2 -y 4 5"}) {
        SCOPED_TRACE(options);
        const auto [parts, inOrder] =
            loadInPartsAndInOrder(dir, text, QLatin1String(options), std::int64_t(1) << 19);
        EXPECT_FALSE(parts.events->messages.filter("parts at once").isEmpty());
        EXPECT_EQ(parts.curves, large);
        EXPECT_EQ(inOrder.curves, large);
        EXPECT_TRUE(parts.events->notes().isEmpty()) << parts.events->notes().join('\n').toStdString();
    }
}

// A date or time format that reads less than the text holds keeps what it
// read and says so once, with the first text and the format that reads it
// whole (Python's strptime refuses: "unconverted data remains"); a leap
// second read into the next minute is said (Python's datetime refuses it);
// a format that holds no field reads nothing and the warning names the
// fields that help kro lists.
TEST(DataFiles, DateFormatsThatDoNotFitTheTextAreSaid)
{
    const TextCase cases[] = {
        {"%Y on dates", "when,v\n2026-02-27,1\n2026-02-28,2\n", "-header 1 -d 1 -dformat %Y -y 2",
         {{0, {{61041, 1}, {61041, 2}}}},
         "Column 1: 2 texts hold more than the format reads (first: read 2026 of 2026-02-27: -02-27 was left unread; "
         "the format reads less than the text holds); their values were kept as read. To read the whole text: -d 1 "
         "-dformat %Y-%m-%d"},
        {"minutes of times with seconds", "when,v\n2026-02-27 06:00:30,1\n",
         "-header 1 -dt 1 -dtformat \"%Y-%m-%d %H:%M\" -y 2", {{0, {{61098.25, 1}}}},
         "read 2026-02-27 06:00 of 2026-02-27 06:00:30: :30 was left unread"},
        {"a date and a time column", "d t v\n2026-02-27 06:00:30 1\n", "-header 1 -d 1 -t 2 -tformat %H:%M -y 3",
         {{0, {{61098.25, 1}}}}, ":30 was left unread; the format reads less than the text holds); its value was kept "
         "as read.", "To read"},
        {"a leap second", "when,v\n2016-12-31 23:59:59,1\n2016-12-31 23:59:60,2\n2017-01-01 00:00:00,3\n",
         "-header 1 -dt 1 -y 2", {{0, {{57753.99998842592, 1}, {57754, 2}, {57754, 3}}}},
         "Column 1: 1 time holds a second of 60 or more, as a leap second is written (first \"2016-12-31 "
         "23:59:60\"); it was read into the next minute"},
        {"an offset of UTC itself", "when,v\n2026-02-27T06:00:00Z,1\n",
         "-header 1 -dt 1 -dtformat %Y-%m-%dT%H:%M:%S -y 2", {{0, {{61098.25, 1}}}}, ""},
    };
    expectLoaded(cases, "dates.csv");

    // Formats of no field the reader knows: every date fails with the
    // warning, which names the fields help kro lists.
    const QString help = findCommandHelp(programCommandHelp(), "kro")->text;
    for (const QString& field : QString::fromLatin1(kro::import::kDateTimeFields).split(QLatin1Char(' ')))
        EXPECT_TRUE(help.contains(field + QLatin1Char(' '))) << field.toStdString();
    QTemporaryDir dir;
    for (const char* format : {"\"dd/MM/yyyy hh:mm:ss\"", "yyyy", "abc"}) {
        SCOPED_TRACE(format);
        const Loaded l = loadText(dir, "nofield.csv", "when,v\n27/02/2026 06:00:30,1\n",
                                  QStringLiteral("-header 1 -dt 1 -dtformat %1 -y 2").arg(QLatin1String(format)));
        EXPECT_TRUE(l.curves.empty() || l.curves.begin()->second.empty());
        ASSERT_EQ(l.events->dateWarnings.size(), 1);
        EXPECT_EQ(l.events->dateWarnings[0], QStringLiteral("27/02/2026 06:00:30"));
        EXPECT_EQ(l.events->dateWarningKinds[0], 1);
    }
    EXPECT_TRUE(kro::import::unreadFormatText(QStringLiteral("yyyy"), true)
                    .contains(QLatin1String(kro::import::kDateTimeFields)));
    // A format that fails on its texts names the fields help kro does not
    // list, once each; one of listed fields alone adds nothing.
    const std::pair<const char*, const char*> unlisted[] = {
        {"%Y-%m-%d %H:%M:%S%F", ""}, {"%d.%m.%Y %z", ""}, {"%s", "%s"}, {"%H:%M:%s", "%s"},
        {"%d/%m/%Y %T %p %T", "%T, %p"}, {"100%% %Y", ""},
    };
    for (const auto& [format, named] : unlisted) {
        const QString text = kro::import::unreadFormatText(QLatin1String(format), false);
        EXPECT_EQ(text.isEmpty(), !*named) << format;
        if (*named) {
            EXPECT_TRUE(text.startsWith(QStringLiteral("The format \"%1\" holds %2, which help kro does not list: ")
                                            .arg(QLatin1String(format), QLatin1String(named))))
                << text.toStdString();
        }
    }
}

// A format of one field reads that field: hourly data by %H (6/24 of a
// day), minutes by %M, years by %Y (the MJD of their January 1st).
TEST(DataFiles, AFormatOfOneFieldReadsIt)
{
    const TextCase cases[] = {
        {"hours", "h,v\n06,1\n07,2\n", "-header 1 -t 1 -tformat %H -y 2", {{0, {{6.0 / 24, 1}, {7.0 / 24, 2}}}}, ""},
        {"minutes", "m,v\n30,1\n45,2\n", "-header 1 -t 1 -tformat %M -y 2", {{0, {{30.0 / 1440, 1}, {45.0 / 1440, 2}}}},
         ""},
        {"years", "year,v\n2025,1\n2026,2\n", "-header 1 -d 1 -dformat %Y -y 2", {{0, {{60676, 1}, {61041, 2}}}}, ""},
    };
    expectLoaded(cases, "onefield.csv");
}

// A row whose date or whose time is missing (empty or a missing-value
// word) is left out and counted as missing: x is never made from the other
// piece alone, and no date fails to read.
TEST(DataFiles, ARowMissingItsDateOrItsTimeIsLeftOut)
{
    struct Case {
        const char* name;
        QByteArray text;
        const char* options;
        QStringList noteLines;
    };
    // Rows 1 and 6 are whole: 2021-08-01 12:00:00 and 2021-08-06 06:00:00.
    const Points whole{{59427.5, 1}, {59432.25, 6}};
    const Case cases[] = {
        {"the date first", "2021-08-01,12:00:00,1\n2021-08-02,,2\n,12:00:00,3\nNA,12:00:00,4\n2021-08-05,NA,5\n"
                           "2021-08-06,06:00:00,6\n",
         "-d 1 -t 2 -y 3", {"Column 1: 2 missing values", "Column 2: 2 missing values"}},
        {"the time first", "12:00:00,2021-08-01,1\n,2021-08-02,2\n12:00:00,,3\n12:00:00,NA,4\nNA,2021-08-05,5\n"
                           "06:00:00,2021-08-06,6\n",
         "-t 1 -d 2 -y 3", {"Column 1: 2 missing values", "Column 2: 2 missing values"}},
        {"blank-separated", "2021-08-01 12:00:00 1\n2021-08-02 NA 2\nNA 12:00:00 3\n2021-08-06 06:00:00 6\n",
         "-d 1 -t 2 -y 3", {"Column 1: 1 missing value", "Column 2: 1 missing value"}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = loadText(dir, "pieces.dat", c.text, QLatin1String(c.options));
        EXPECT_EQ(l.curves, (Curves{{0, whole}}));
        EXPECT_TRUE(l.events->dateWarnings.isEmpty()) << l.events->dateWarnings.join('\n').toStdString();
        ASSERT_EQ(l.events->notes().size(), 1) << l.events->lineErrors.join('\n').toStdString();
        for (const QString& line : c.noteLines)
            EXPECT_TRUE(l.events->notes()[0].contains(line)) << l.events->notes()[0].toStdString();
    }
}

// Thousands separators are read where the file's decimal mark leaves no
// doubt; a number whose marks could be either is left out and said, never
// read as its leading part.
TEST(DataFiles, NumbersWithUnclearMarksAreLeftOutAndSaid)
{
    struct Case {
        const char* name;
        QByteArray text;
        Curves curves;
        const char* noteLine;
    };
    // A point after first rows of decimal commas.
    QByteArray laterPoint = "t\tv\n";
    Points commaColumn;
    for (int i = 1; i <= 8; ++i) {
        laterPoint += QByteArray::number(i) + "\t7,4\n";
        commaColumn.emplace_back(i, 7.4);
    }
    laterPoint += "9\t1.5\n";
    const Case cases[] = {
        // A comma file's column whose first rows show both marks.
        {"decimal commas quoted beside a decimal point", "t,v\n1,\"1,5\"\n2,\"2,25\"\n3,\"1,455.5\"\n",
         {{0, {{3, 1455.5}}}},
         "Column 2: 2 fields hold a number whose thousands separators or decimal mark are unclear (first \"1,5\"); "
         "they were left out as missing."},
        {"points grouping thousands in a comma file", "t,v\n1,931.800.000\n2,12.5\n", {{0, {{2, 12.5}}}},
         "Column 2: 1 field holds a number whose thousands separators or decimal mark are unclear (first "
         "\"931.800.000\"); it was left out as missing."},
        // A date of points is no number whose marks the decimal comma
        // explains: only its hint follows.
        {"a date of points in a file of decimal commas", "t;v\n1;01.02.2026\n2;2,5\n", {{0, {{2, 2.5}}}},
         "(first \"01.02.2026\"); it was left out as missing. If the column holds dates, give it as a date column "
         "with its format: -d 2 -dformat %d.%m.%Y"},
        // A tab file's first rows that leave its decimal mark open: said.
        {"both decimal marks in a tab file", "t\tv\n1\t7,4\n2\t8.5\n", {{0, {{2, 8.5}}}},
         "Column 2: 1 field holds a number whose thousands separators or decimal mark are unclear (first \"7,4\"); it "
         "was left out as missing. The file's first rows write numbers both with a decimal point (first \"8.5\") and "
         "with a decimal comma (first \"7,4\"), so its decimal mark is unclear."},
        {"commas that may group thousands in a tab file", "t\tv\n1\t1,250\n2\t12,480\n3\t8\n", {{0, {{3, 8}}}},
         "Column 2: 2 fields hold a number whose thousands separators or decimal mark are unclear (first \"1,250\"); "
         "they were left out as missing. No number of the file's first rows shows whether its decimal mark is a point "
         "or a comma: \"1,250\" may be 1250 or 1.25."},
        // A number that contradicts the decimal mark the first rows show.
        {"a point in a tab file of decimal commas", laterPoint, {{0, commaColumn}},
         "(first \"1.5\"); it was left out as missing. The file writes decimal commas (first \"7,4\"), so a point may "
         "only group thousands (1.234,5)."},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = loadText(dir, "marks.csv", c.text, QStringLiteral("-header 1"));
        EXPECT_EQ(l.curves, c.curves);
        const QStringList notes = l.events->notes();
        ASSERT_EQ(notes.size(), 1) << l.events->lineErrors.join('\n').toStdString();
        EXPECT_TRUE(notes[0].contains(QLatin1String(c.noteLine))) << notes[0].toStdString();
        EXPECT_TRUE(l.events->errors().isEmpty()) << l.events->errors().join('\n').toStdString();
    }
}

// A spreadsheet of a decimal-comma locale exported with commas between
// fields quotes its numbers ("22,625", "-12,5"): a column whose first rows
// show a comma that groups no thousands reads its commas as decimal marks
// (pandas: decimal=","), one whose numbers never tell keeps the comma
// between thousands and says so; a large file reads so in every part.
TEST(DataFiles, QuotedDecimalCommasAreReadByTheirColumn)
{
    const Loaded l = loadCommand(QStringLiteral("kro -f %1 -header 1 -x 1 -y 2 3 4")
                                     .arg(QStringLiteral(KRO_TEST_DATA_DIR "/quoted_decimal_commas.csv")));
    // pandas' read_csv(decimal=",") of the file (quoted_decimal_commas.py),
    // but for the column that shows no decimal comma.
    const Curves expected = {{0, {{1, 22.625}, {2, -12.5}, {3, 999.625}, {4, 1005.5}, {5, 0.125}}},
                             {1, {{1, 1250}, {2, -3}, {3, 7}, {4, 40}, {5, 5}}},
                             {2, {{1, 22625}, {2, 999625}, {3, 4125}, {4, -3375}, {5, 2875}}}};
    EXPECT_EQ(l.curves, expected);
    ASSERT_EQ(l.events->notes().size(), 1) << l.events->lineErrors.join('\n').toStdString();
    const QString note = l.events->notes()[0];
    EXPECT_TRUE(note.contains("Column 4: 5 fields hold a quoted number whose comma may group thousands or be the "
                              "decimal mark (first \"22,625\"); they were read with the comma as a thousands "
                              "separator, as no number of the column in the first rows shows its decimal mark. "
                              "\"22,625\" was read as 22625, not 22.625."))
        << note.toStdString();
    EXPECT_FALSE(note.contains("Column 2")) << note.toStdString();

    if (kro::usableCores() < 2)
        return;
    std::string text = "\xEF\xBB\xBFt,a,b\r\n";
    Points a, b;
    const char* const fractions[] = {"5", "25", "125"};
    for (int i = 0; i < 120000; ++i) {
        const int whole = i % 1000;
        const char* const fraction = fractions[i % 3];
        const double value = whole + std::stod(std::string("0.") + fraction);
        const bool negative = i % 7 == 3;
        text += std::to_string(i) + ",\"" + (negative ? "-" : "") + std::to_string(whole) + ',' + fraction + "\",\""
            + std::to_string(i % 9 + 1) + ",250\"\r\n";
        a.emplace_back(i, negative ? -value : value);
        b.emplace_back(i, (i % 9 + 1) * 1000 + 250);
    }
    QTemporaryDir dir;
    const BothWays both = loadInPartsAndInOrder(dir, text, QStringLiteral("-header 1 -x 1 -y 2 3"));
    expectPartsAsInOrder(both, Curves{{0, a}, {1, b}});
    const QStringList notes = both.parts.events->notes();
    EXPECT_TRUE(!notes.isEmpty() && notes[0].contains("Column 3: 120000 fields hold a quoted number whose comma"))
        << notes.join('\n').toStdString();
}

// In a semicolon file whose numbers show the decimal comma, a point between
// groups of three digits groups thousands (pandas: sep=';', decimal=',',
// thousands='.'); a point before other than three digits is unclear. A file
// that shows no decimal comma keeps the decimal point, and one whose decimal
// commas come only after its first rows says so: a column never mixes the
// two readings in silence.
TEST(DataFiles, PointsGroupThousandsWhereTheNumbersShowADecimalComma)
{
    QByteArray late;
    Points lateColumn;
    for (int i = 1; i <= 9; ++i) {
        late += QByteArray::number(i) + ";19.855\n";
        lateColumn.emplace_back(i, 19.855);
    }
    late += "10;2,5\n";
    lateColumn.emplace_back(10, 2.5);
    const TextCase cases[] = {
        {"a decimal comma in another column", "1;2,588;19.855\n2;2,601;131.324\n3;2,597;1.242.801\n", "-y 2 3",
         {{0, {{1, 2.588}, {2, 2.601}, {3, 2.597}}}, {1, {{1, 19855}, {2, 131324}, {3, 1242801}}}}, ""},
        {"points between thousands in the column", "1;19.855\n2;1.242.801\n", "", {{0, {{1, 19855}, {2, 1242801}}}},
         ""},
        {"a point before other than three digits", "1;2,5\n2;1.5\n3;4\n", "", {{0, {{1, 2.5}, {3, 4}}}},
         "Column 2: 1 field holds a number whose thousands separators or decimal mark are unclear (first \"1.5\"); it "
         "was left out as missing."},
        {"no decimal comma anywhere", "1;19.855\n2;131.324\n", "", {{0, {{1, 19.855}, {2, 131.324}}}}, ""},
        {"a decimal comma only after the first rows", late, "", {{0, lateColumn}},
         "Column 2: 9 fields hold a number with a point before three digits (first \"19.855\"); they were read with "
         "the point as the decimal mark, as the first rows show no decimal comma. Other rows write numbers with a "
         "decimal comma or with points between thousands (first \"2,5\"), by which \"19.855\" is 19855, not "
         "19.855."},
    };
    expectLoaded(cases, "marks.csv");
}

// Blank-separated numbers with decimal commas, as R's write.table(dec = ",")
// writes them, split at blanks alone (pandas: sep=" ", decimal=","); a
// date and time of blank-separated pieces read as before. Where a comma may
// separate fields the file reads as before.
TEST(DataFiles, DecimalCommasBetweenBlanksAreDecimalMarks)
{
    const TextCase cases[] = {
        {"R's write.table(dec = \",\")", "\"a\" \"b\"\n\"1\" 1,25 3,5e-07\n\"2\" 2,5 -1,125e-07\n", "-header 1 -x 1 -y 2 3",
         {{0, {{1, 1.25}, {2, 2.5}}}, {1, {{1, 3.5e-07}, {2, -1.125e-07}}}}, ""},
        {"a date and a time before them", "2021-08-01 12:00:00 1,5 7\n2021-08-02 00:00:00 -2,25 8\n", "-d 1 -t 2 -y 3",
         {{0, {{59427.5, 1.5}, {59428, -2.25}}}}, ""},
        // A date-time of two pieces keeps its time of day (pandas'
        // to_datetime less 1858-11-17: 59427.520833333336).
        {"a date-time before them", "2021-08-01 12:30:00 1,5 7\n2021-08-02 06:00:00 -2,25 8\n", "-dt 1 -y 3",
         {{0, {{59427.520833333336, 1.5}, {59428.25, -2.25}}}}, ""},
        {"commas that may group thousands", "1,250 3\n2,500 4\n", "-x 1 -y 3", {{0, {{1, 3}, {2, 4}}}}, ""},
        {"a point beside", "1,5 2.5\n", "-x 1 -y 3", {{0, {{1, 2.5}}}}, ""},
    };
    expectLoaded(cases, "rdec.txt");
}

// The key column keeps its quoted text whole: "rate, total" is one key.
TEST(DataFiles, QuotedKeysAreOneField)
{
    const Loaded l = loadCommand(QStringLiteral("kro -f %1 -header 1 -x 1 -y 3 -k 2").arg(realFile("06_quoted_field_with_comma.csv")));
    EXPECT_EQ(l.events->titles, (QStringList{"rate, total", "plain"}));
}

// Shapes of files that read right before separator styles were decided per
// file read exactly as before, and leave nothing to note.
TEST(DataFiles, FilesThatReadRightKeepTheirReading)
{
    struct Case {
        const char* name;
        QByteArray text;
        const char* options;
        Curves curves;
        const char* noteLine = ""; // a part of the one note; empty: no message at all
    };
    const Points three{{1, 2}, {3, 4}, {5, 6}};
    const Case cases[] = {
        {"blank-separated columns", "1 2\n3 4\n5 6\n", "", {{0, three}}},
        {"runs of blanks and tabs", "  1   2\n3\t\t4\n 5 \t 6 \n", "", {{0, three}}},
        {"comma and blank between fields", "1, 2\n3, 4\n5, 6\n", "", {{0, three}}},
        {"quoted numbers", "\"1\",\"2\"\n\"3\",\"4\"\n\"5\",\"6\"\n", "", {{0, three}}},
        {"a byte order mark", "\xEF\xBB\xBF" "1,2\n3,4\n5,6\n", "", {{0, three}}},
        {"CR LF line ends", "1;2\r\n3;4\r\n5;6\r\n", "", {{0, three}}},
        {"a last line without a line end", "1\t2\n3\t4\n5\t6", "", {{0, three}}},
        // Lines short of fields: between blanks their values may be any
        // column's, which is said (none is counted missing).
        {"ragged lines", "1 2 7\n3 4\n5 6 8 9\n", "-y 2 3", {{0, three}, {1, {{1, 7}, {5, 8}}}},
         "2 rows hold fewer than the 4 fields most rows hold (first \"1 2 7\")"},
        {"mixed separators in one line", "1, 2;3\t4\n5,6;7\t8\n", "-y 2 3 4",
         {{0, {{1, 2}, {5, 6}}}, {1, {{1, 3}, {5, 7}}}, {2, {{1, 4}, {5, 8}}}}},
        {"a header with commas over blank-separated data", "time, volts\n1 2\n3 4\n5 6\n", "-header 1", {{0, three}}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = loadText(dir, "shape.dat", c.text, QLatin1String(c.options));
        EXPECT_EQ(l.curves, c.curves);
        if (!*c.noteLine) {
            EXPECT_TRUE(l.events->lineErrors.isEmpty()) << l.events->lineErrors.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(l.events->lineErrors.size(), 1) << l.events->lineErrors.join('\n').toStdString();
        EXPECT_TRUE(l.events->notes().value(0).contains(QLatin1String(c.noteLine))) << l.events->lineErrors[0].toStdString();
    }
}

// A large file with missing values and fields of text is still read in
// parts on several cores, with the points and the note of reading it in
// order.
TEST(DataFiles, MissingValuesInALargeFileReadInPartsAsInOrder)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "a single core never reads in parts";
    std::string text = "t,a,b\n";
    long long missingA = 0, textB = 0, unclearB = 0;
    for (int i = 0; i < 200000; ++i) {
        text += std::to_string(i) + ',';
        if (i % 13 == 5) {
            text += i % 2 ? "" : "NA";
            ++missingA;
        } else {
            text += std::to_string(i % 100) + ".5";
        }
        text += ',';
        if (i % 29 == 7) {
            text += "\"n/c\"";
            ++textB;
        } else if (i % 31 == 3) {
            text += "\"1,5\"";
            ++unclearB;
        } else {
            // (Decimal points: the column's "1,5" is unclear.)
            text += std::to_string(i % 7) + ".5";
        }
        text += '\n';
    }
    QTemporaryDir dir;
    const auto [parts, inOrder] = loadInPartsAndInOrder(dir, text, QStringLiteral("-header 1 -x 1 -y 2 3"));
    EXPECT_FALSE(parts.events->messages.filter("parts at once").isEmpty());
    EXPECT_TRUE(inOrder.events->messages.filter("parts at once").isEmpty());
    ASSERT_EQ(parts.curves.size(), 2u);
    EXPECT_EQ(parts.curves.at(0).size(), std::size_t(200000 - missingA));
    EXPECT_EQ(parts.curves.at(1).size(), std::size_t(200000 - textB - unclearB));
    EXPECT_EQ(parts.curves, inOrder.curves);
    ASSERT_EQ(parts.events->notes().size(), 1);
    EXPECT_EQ(parts.events->notes(), inOrder.events->notes());
    EXPECT_TRUE(parts.events->notes()[0].contains(
        QStringLiteral("Column 2: %1 missing values (empty, NA, NaN, n/a, null, ., - or a spreadsheet error such as #N/A) were left out.").arg(missingA)));
    EXPECT_TRUE(parts.events->notes()[0].contains(
        QStringLiteral("Column 3: %1 fields hold text and no number (first \"n/c\")").arg(textB)));
    EXPECT_TRUE(parts.events->notes()[0].contains(
        QStringLiteral("Column 3: %1 fields hold a number whose thousands separators or decimal mark are unclear "
                       "(first \"1,5\"); they were left out as missing.")
            .arg(unclearB)));
    EXPECT_TRUE(parts.events->messages.contains(QStringLiteral("Lines read: 200000")));
    EXPECT_TRUE(inOrder.events->messages.contains(QStringLiteral("Lines read: 200000")));
}

// A large file with infinite values is still read in parts: their rows are
// left out, the note counts them per column and the messages list the first
// few lines (verbose mode) and count the rest, as the reading in order does.
// A column of day-first dates read as numbers is hinted so in both.
TEST(DataFiles, InfiniteValuesInALargeFileAreCountedInPartsAsInOrder)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "a single core never reads in parts";
    const char* const spellings[] = {"Infinity", "inf", "-inf", "1e999"};
    std::string text = "d,t,a,b\n";
    long long infiniteA = 0, infiniteB = 0, leftOut = 0;
    const int rows = 200000;
    for (int i = 0; i < rows; ++i) {
        text += (i % 16 < 3 ? "0" : "") + std::to_string(i % 16 + 7) + "/01/2026," + std::to_string(i) + ',';
        const bool a = i % 17 == 5, b = i % 23 == 7;
        text += a ? spellings[i % 4] : std::to_string(i % 100);
        text += ',';
        text += b ? "1e999" : "2.5";
        text += '\n';
        infiniteA += a;
        infiniteB += b;
        leftOut += a || b;
    }
    QTemporaryDir dir;
    const auto [parts, inOrder] = loadInPartsAndInOrder(dir, text, QStringLiteral("-header 1 -x 2 -y 1 3 4"));
    EXPECT_FALSE(parts.events->messages.filter("parts at once").isEmpty());
    ASSERT_EQ(parts.curves.size(), 3u);
    EXPECT_EQ(parts.curves.at(1).size(), std::size_t(rows - leftOut));
    EXPECT_EQ(parts.curves, inOrder.curves);
    ASSERT_EQ(parts.events->notes().size(), 1);
    EXPECT_EQ(parts.events->notes(), inOrder.events->notes());
    const QString note = parts.events->notes()[0];
    EXPECT_TRUE(note.contains(
        QStringLiteral("Column 3: %1 infinite values (first \"inf\") were left out with their rows.").arg(infiniteA)))
        << note.toStdString();
    EXPECT_TRUE(note.contains(
        QStringLiteral("Column 4: %1 infinite values (first \"1e999\") were left out with their rows.").arg(infiniteB)))
        << note.toStdString();
    EXPECT_TRUE(note.contains(QLatin1String("-d 1 -dformat %d/%m/%Y\n"))) << note.toStdString();

    const QStringList errors = parts.events->errors();
    EXPECT_EQ(errors, inOrder.events->errors());
    const QString file = dir.filePath(QStringLiteral("large.dat"));
    ASSERT_EQ(errors.size(), 6) << errors.join('\n').toStdString();
    // Rows 5 and 7 (lines 7 and 9) are the first.
    EXPECT_EQ(errors[0], QStringLiteral("Parsing Error: Inf value read in y column. This data point will be discarded."
                                        "\n               File: %1, Line 7")
                             .arg(file));
    EXPECT_TRUE(errors[1].endsWith(QLatin1String("Line 9"))) << errors[1].toStdString();
    EXPECT_EQ(errors[5], QStringLiteral("Parsing Error: Inf value read in %1 more lines (%2 in all); their data points "
                                        "were discarded.\n               File: %3")
                             .arg(leftOut - 5)
                             .arg(leftOut)
                             .arg(file));
    const QString linesRead = QStringLiteral("Lines read: %1").arg(rows - leftOut);
    EXPECT_TRUE(parts.events->messages.contains(linesRead)) << parts.events->messages.join('\n').toStdString();
    EXPECT_TRUE(inOrder.events->messages.contains(linesRead));
}

// The line said for a bad line of a large file read in parts counts the
// lines before its data: the rows before the names line, the names line and
// the rows skipped after it.
TEST(DataFiles, ABadLineOfALargeFileIsNamedByItsLineInTheFile)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "a single core never reads in parts";
    std::string text = "Press 4, run 7\nt,v\nunits s,N\n---\nstart\n";
    const int rows = 200000, bad = 123457;
    for (int i = 0; i < rows; ++i)
        text += std::to_string(i) + ',' + (i == bad ? std::string("inf") : std::to_string(i % 9)) + '\n';
    QTemporaryDir dir;
    const auto [parts, inOrder] = loadInPartsAndInOrder(dir, text, QStringLiteral("-header 2 -skip 3 -x 1 -y 2"));
    EXPECT_FALSE(parts.events->messages.filter("parts at once").isEmpty());
    const QStringList errors = parts.events->errors();
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_EQ(errors, inOrder.events->errors());
    // 2 lines to the names, 3 skipped, then the data line.
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("Line %1").arg(2 + 3 + bad + 1))) << errors[0].toStdString();
    EXPECT_EQ(parts.curves, inOrder.curves);
}

// A column asked for that no line of the file reaches (an old command on a
// file now split in its separator style: a date and time between commas is
// one field) reads nothing, and the note says which column and how many
// fields the lines hold. In a column that some line reaches the lines too
// short for it miss a value.
TEST(DataFiles, AColumnBeyondEveryLineIsNamedInTheNote)
{
    const TextCase cases[] = {
        {"a date and time between commas", "2021-08-01 12:30:00,5.0\n2021-08-01 12:31:00,6.0\n", "-dt 1 -y 3", {},
         "Column 3 (-y 3) lies beyond every line: the lines hold at most 2 fields separated by commas; nothing was "
         "read from it."},
        {"the same read right", "2021-08-01 12:00:00,5.0\n", "-dt 1 -y 2", {{0, {{59427.5, 5}}}}, ""},
        {"an x column of blank-separated lines", "1 2\n3 4\n", "-x 3 -y 2", {},
         "Column 3 (-x 3) lies beyond every line: the lines hold at most 2 fields; nothing was read from it."},
        {"a key column of semicolon lines", "1;2\n3;4\n", "-y 2 -k 4", {},
         "Column 4 (-k 4) lies beyond every line: the lines hold at most 2 fields separated by semicolons"},
        {"a date column of tab lines", "1\t2\n", "-d 3 -y 2", {},
         "Column 3 (-d 3) lies beyond every line: the lines hold at most 2 fields separated by tabs"},
        {"a column of lines split at bars", "1|2|3\n4|5|6\n", "-y 2 4", {{0, {{1, 2}, {4, 5}}}},
         "Column 4 (-y 4) lies beyond every line: the lines hold at most 3 fields separated by bars (|)"},
        {"a second y column beyond", "1,2\n3,4\n", "-y 2 5", {{0, {{1, 2}, {3, 4}}}},
         "Column 5 (-y 5) lies beyond every line: the lines hold at most 2 fields"},
        // Rows of the usual width are no rows of more fields for it.
        {"a column beyond rows of three fields", "1,2,3\n4,5,6\n", "-y 2 4", {{0, {{1, 2}, {4, 5}}}},
         "Column 4 (-y 4) lies beyond every line: the lines hold at most 3 fields separated by commas", "more than"},
        {"ragged lines", "1 2 7\n3 4\n", "-y 3", {{0, {{1, 7}}}},
         "1 row holds fewer than the 3 fields most rows hold (first \"3 4\")", "missing value"},
        {"a file of no data line", "x y\n", "-y 5", {}, ""},
    };
    expectLoaded(cases, "old.csv");
    QTemporaryDir dir;

    // Read in parts on several cores, the note is the one of a reading in order.
    if (kro::usableCores() < 2)
        return;
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += std::to_string(i) + ',' + std::to_string(i % 7) + ",0\n";
    const auto [parts, inOrder] = loadInPartsAndInOrder(dir, text, QStringLiteral("-y 2 4"));
    EXPECT_FALSE(parts.events->messages.filter("parts at once").isEmpty());
    ASSERT_EQ(parts.events->notes().size(), 1);
    EXPECT_EQ(parts.events->notes(), inOrder.events->notes());
    EXPECT_TRUE(parts.events->notes()[0].contains(
        "Column 4 (-y 4) lies beyond every line: the lines hold at most 3 fields separated by commas"));
    EXPECT_FALSE(parts.events->notes()[0].contains("more than")) << parts.events->notes()[0].toStdString();
}

// The first rows of a file decide its separator style together: an empty
// field in the first row stays a missing value in its column, a note above
// the columns does not decide, and columns aligned by runs of tabs read as
// before. (pandas: sep="\t" or "," with header=None; the note file with
// sep=" " after skiprows=1.)
TEST(DataFiles, TheFirstRowsDecideTheSeparatorTogether)
{
    const TextCase cases[] = {
        {"a CR LF file opening with an empty line", "\r\n1,,5\r\n2,3,4\r\n3,4,5\r\n", "-y 2 3",
         {{0, {{2, 3}, {3, 4}}}, {1, {{1, 5}, {2, 4}, {3, 5}}}}, "Column 2: 1 missing value"},
        {"the same with one row", "\r\n1,,5\r\n", "-y 2 3", {{1, {{1, 5}}}}, "Column 2: 1 missing value"},
        {"an empty tab field in the first row", "1\t\t3\n2\t20\t30\n", "-y 2 3",
         {{0, {{2, 20}}}, {1, {{1, 3}, {2, 30}}}}, "Column 2: 1 missing value"},
        {"a comment and an empty tab field", "# run 4\n1\t\t3\n2\t20\t30\n3\t21\t31\n", "-y 2 3",
         {{0, {{2, 20}, {3, 21}}}, {1, {{1, 3}, {2, 30}, {3, 31}}}}, "Column 2: 1 missing value"},
        {"columns aligned by runs of tabs", "1\t\t2\t\t7\n3\t\t4\t\t8\n10\t20\t9\n", "-y 2 3",
         {{0, {{1, 2}, {3, 4}, {10, 20}}}, {1, {{1, 7}, {3, 8}, {10, 9}}}}, ""},
        // A header line split by other delimiters than the rows.
        {"a header t,v,w over tab rows", "t,v,w\n1\t\t3\n2\t20\t30\n3\t21\t31\n", "-header 1 -y 2 3",
         {{0, {{2, 20}, {3, 21}}}, {1, {{1, 3}, {2, 30}, {3, 31}}}}, "Column 2: 1 missing value"},
        {"a header t;v;w over tab rows", "t;v;w\n1\t\t3\n2\t20\t30\n3\t21\t31\n", "-header 1 -y 2 3",
         {{0, {{2, 20}, {3, 21}}}, {1, {{1, 3}, {2, 30}, {3, 31}}}}, "Column 2: 1 missing value"},
    };
    expectLoaded(cases, "rows.dat");
}

// A large file whose records go over several lines (quoted notes holding
// line breaks, lines continued after a trailing backslash) keeps every
// record whole when it would be read in parts (a part may not begin inside
// a record): the points are those of the reading in order, each value in
// its column. A large file whose quotes hold no line break, or whose
// backslashes end no line, is still read in parts.
TEST(DataFiles, RecordsOverSeveralLinesInALargeFileKeepTheirValues)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "a single core never reads in parts";
    struct Case {
        const char* name;
        const char* note; // the note of every period-th row
        int period;
        bool inParts;
        const char* lineEnd = "\n";
    };
    const Case cases[] = {
        // One mark far past the first rows, where a part's block scan
        // alone sees it; with CR LF line ends too.
        {"one record continued far past the first rows", "\\\n  n", 123456, false},
        {"the same with CR LF line ends", "\\\r\n  n", 123456, false, "\r\n"},
        // Far past the first rows, each half a line that reads without an
        // error: only the parts' own look at quotes sees it.
        {"one note over two lines", "\"5 spare\n6 parts\"", 125000, false},
        {"notes over two lines", "\"line one\nline two\"", 1000, false},
        {"notes in quotes on one line", "\"one line, quoted\"", 1000, true},
        {"a record continued after a backslash", "\\\n  n", 1000, false},
        {"a backslash inside a note", "a\\b", 1000, true},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "t,note,v\n";
        const int rows = 200000;
        for (int i = 0; i < rows; ++i)
            text += std::to_string(i) + ',' + (i % c.period == c.period - 1 ? c.note : "n") + ',' + std::to_string(i % 7)
                + c.lineEnd;
        const Loaded l = loadCommand(
            QStringLiteral("kro -f %1 -header 1 -x 1 -y 3").arg(writeText(dir, "notes.csv", text)), std::int64_t(1) << 20);
        EXPECT_EQ(!l.events->messages.filter("parts at once").isEmpty(), c.inParts);
        ASSERT_EQ(l.curves.size(), 1u);
        const Points& p = l.curves.at(0);
        EXPECT_EQ(p.size(), std::size_t(rows));
        if (p.size() != std::size_t(rows))
            continue; // (the next cases still run)
        std::size_t misplaced = 0;
        for (int i = 0; i < rows; ++i)
            misplaced += p[std::size_t(i)] != std::make_pair(double(i), double(i % 7));
        EXPECT_EQ(misplaced, 0u);
        EXPECT_TRUE(l.events->errors().isEmpty()) << l.events->errors().join('\n').toStdString();
        EXPECT_TRUE(l.events->messages.contains(QStringLiteral("Lines read: %1").arg(rows)));
    }
}

// Rows of more fields than the header names and rows that end early are
// counted in a large file read in parts as in order: the counts of the parts
// add up, and the row quoted is the file's first such row.
TEST(DataFiles, RowsThatDoNotFitInALargeFileAreCountedInPartsAsInOrder)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "a single core never reads in parts";
    std::string text = "t,a,b\n";
    long long wider = 0, shorter = 0;
    for (int i = 0; i < 200000; ++i) {
        text += std::to_string(i) + ',' + std::to_string(i % 7);
        if (i % 1009 == 3) {
            ++shorter;
        } else {
            text += ',' + std::to_string(i % 5);
            if (i % 1000 == 500) {
                text += ",extra";
                ++wider;
            }
        }
        text += '\n';
    }
    QTemporaryDir dir;
    const auto [parts, inOrder] = loadInPartsAndInOrder(dir, text, QStringLiteral("-header 1 -x 1 -y 2 3"));
    EXPECT_FALSE(parts.events->messages.filter("parts at once").isEmpty());
    EXPECT_EQ(parts.curves, inOrder.curves);
    ASSERT_EQ(parts.events->notes().size(), 1);
    EXPECT_EQ(parts.events->notes(), inOrder.events->notes());
    const QString note = parts.events->notes()[0];
    EXPECT_TRUE(note.contains(QStringLiteral("%1 rows hold more than the 3 fields the header names (first "
                                             "\"500,3,0,extra\")")
                                  .arg(wider)))
        << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("Column 3: %1 missing values").arg(shorter))) << note.toStdString();
    EXPECT_FALSE(note.contains(QStringLiteral("Column 2:"))) << note.toStdString();
}

// The shapes that spreadsheets and R write in European and US locales read
// alike in a large file read in parts and in order: every part reads its
// numbers with the marks the file's first rows decided ("245.310" is
// 245310 in every part, "1,250" 1250), and counts the missing values.
// The files are read in parts from 64 KB on: some 20000 rows make dozens of
// parts, and the twenty cases stay quick under the sanitizers.
TEST(DataFiles, NumberStylesOfALargeFileHoldInEveryPart)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "a single core never reads in parts";
    struct Case {
        const char* name;
        const char* header;
        char separator;
        std::vector<const char*> rest; // what follows x on each row, in turn
        const char* options;
        std::vector<double> values;    // y of each, in turn; NaN: missing
        const char* noteLine;          // part of the note (%1: the rows missing); empty: no note
    };
    const double na = std::nan("");
    const Case cases[] = {
        {"decimal commas beside units", "Nr;Menge;Anteil", ';', {"245.310;12,5 %", "18.004;7,25 %", "1.002.500;80,0 %"},
         "-header 1 -x 1 -y 2", {245310, 18004, 1002500}, ""},
        {"decimal commas with exponents between tabs", "a\tb", '\t', {"3,5e-07", "-1,125e-07", "-2,75E+03", "4,5E+03"},
         "-header 1 -x 1 -y 2", {3.5e-07, -1.125e-07, -2750, 4500}, ""},
        {"commas grouping thousands beside prices", "n\tUnits\tPrice", '\t', {"1,250\t$3.50", "12,480\t$12.25", "310\t$7.00"},
         "-header 1 -x 1 -y 2", {1250, 12480, 310}, ""},
        {"the minus sign U+2212", "t,v", ',', {"\xE2\x88\x92" "1.25E\xE2\x88\x92" "03", "2.5E\xE2\x88\x92" "03"},
         "-header 1 -x 1 -y 2", {-0.00125, 0.0025}, ""},
        {"fractions", "n,share", ',', {"1/4 ", "1  3/4", "2   ", "3/8 "}, "-header 1 -x 1 -y 2", {0.25, 1.75, 2, 0.375},
         ""},
        {"decimal commas between blanks", "t a b", ' ', {"1,25 3,5e-07", "2,5 -1,125e-07"}, "-header 1 -x 1 -y 3",
         {3.5e-07, -1.125e-07}, ""},
        {"error values of a German spreadsheet", "Nr;Wert", ';', {"2,5", "#NV", "3,75", "#WERT!", "#ZAHL!"},
         "-header 1 -x 1 -y 2", {2.5, na, 3.75, na, na}, "Column 2: %1 missing values"},
        // Thousands grouped by no-break spaces, apostrophes, blanks between
        // tabs and lakh groups; fractions padded in quotes; more error words.
        {"no-break spaces", "Nr;Montant", ';',
         {"12\xC2\xA0" "345,67", "987,10", "1\xC2\xA0" "000\xC2\xA0" "000,00", "\xE2\x88\x92" "4\xC2\xA0" "210,05"},
         "-header 1 -x 1 -y 2", {12345.67, 987.1, 1000000, -4210.05}, ""},
        {"narrow no-break spaces between tabs", "t\tv", '\t',
         {"14\xE2\x80\xAF" "289,423", "\xE2\x88\x92" "13\xE2\x80\xAF" "245,981", "359"}, "-header 1 -x 1 -y 2",
         {14289.423, -13245.981, 359}, ""},
        {"apostrophes", "t;v", ';', {"1'234.50", "12\xE2\x80\x99" "345\xE2\x80\x99" "678", "987.25"},
         "-header 1 -x 1 -y 2", {1234.5, 12345678, 987.25}, ""},
        {"blanks between tabs", "t\tv", '\t', {"163 496,508", "58 212 109", "51,903"}, "-header 1 -x 1 -y 2",
         {163496.508, 58212109, 51.903}, ""},
        {"lakh groups in quotes", "t,v", ',', {"\"2,07,372.49\"", "\"1,02,37,190\"", "\"719\""}, "-header 1 -x 1 -y 2",
         {207372.49, 10237190, 719}, ""},
        {"padded fractions in quotes", "t;v", ';', {"\" 1/2  \"", "\"3   1/3  \"", "\"3   \""}, "-header 1 -x 1 -y 2",
         {0.5, 3.3333333333333335, 3}, ""},
        {"more error words", "t;v", ';', {"2,5", "#N/D", "Err:502", "#WAARDE!", "-1.#IND00"}, "-header 1 -x 1 -y 2",
         {2.5, na, na, na, na}, "Column 2: %1 missing values"},
        // Signs after the number; commas grouping thousands before a decimal
        // point in a semicolon file, and decimal commas.
        {"signs after the number", "Item;Balance", ';', {"\"1,250.50\"", "87.00-", "\"4,210.75-\"", "999.99"},
         "-header 1 -x 1 -y 2", {1250.5, -87, -4210.75, 999.99}, ""},
        {"signs after decimal commas", "t;v", ';', {"3,00-", "0,50+", "12,5"}, "-header 1 -x 1 -y 2", {-3, 0.5, 12.5},
         ""},
        // The Arabic marks; digits of other scripts, whose marks the first
        // rows decide (the Devanagari commas group thousands).
        {"the Arabic marks", "Item;Amount", ';',
         {"31\xD9\xAC" "250\xD9\xAB" "750", "-2\xD9\xAB" "50E-05", "2\xD9\xAC" "650\xD9\xAC" "000\xD9\xAB" "500"},
         "-header 1 -x 1 -y 2", {31250.75, -2.5e-05, 2650000.5}, ""},
        {"digits of other scripts", "n\tv", '\t',
         {"\xE0\xA5\xA7\xE0\xA5\xAB,\xE0\xA5\xA8\xE0\xA5\xA9\xE0\xA5\xAA.\xE0\xA5\xA7\xE0\xA5\xA8\xE0\xA5\xAB",
          "\xE0\xA5\xA7\xE0\xA5\xA6,\xE0\xA5\xAA\xE0\xA5\xAE,\xE0\xA5\xAB\xE0\xA5\xAD\xE0\xA5\xAC",
          "\xE2\x80\x8E\xE2\x88\x92\xDB\xB8\xDB\xB7\xDB\xB2\xD9\xAB\xDB\xB5",
          "\xD8\x9C-\xD9\xA0\xD9\xAB\xD9\xA3\xD9\xA7\xD9\xA5", "\xE0\xB9\x93.\xE0\xB9\x91\xE0\xB9\x94"},
         "-header 1 -x 1 -y 2", {15234.125, 1048576, -872.5, -0.375, 3.14}, ""},
        // Fortran's exponents, C's hexadecimal floating point read whole, a
        // Dutch spreadsheet's division error written without "!".
        // An exponent a tibble sets apart by a blank; a wrapped cell's
        // number, left out.
        {"numbers that go on", "t\tv", '\t', {"-1.5 e-9", "113.6.", "2.5", "4.4 e+1"},
         "-header 1 -x 1 -y 2", {-1.5e-9, na, 2.5, 44},
         "Column 2: %1 fields hold a number whose text goes on past it (first \"113.6.\")"},
        {"Fortran's exponents and C's %a", "t,v", ',',
         {"-0.8641975D+06", "0.100000-149", "-0x1.0e0eff2e48e8ap+13", "#DEEL/0"}, "-header 1 -x 1 -y 2",
         {-864197.5, 1e-150, -8641.8746, na}, "Column 2: %1 missing values"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = std::string(c.header) + '\n';
        Points expected;
        const int rows = 20000;
        for (int i = 0; i < rows; ++i) {
            const std::size_t k = std::size_t(i) % c.rest.size();
            text += std::to_string(i) + c.separator + c.rest[k] + '\n';
            if (!std::isnan(c.values[k]))
                expected.emplace_back(i, c.values[k]);
        }
        const std::int64_t partsFrom = std::int64_t(64) << 10;
        ASSERT_GT(std::int64_t(text.size()), 2 * partsFrom);
        const auto [parts, inOrder] = loadInPartsAndInOrder(dir, text, QLatin1String(c.options), partsFrom);
        EXPECT_FALSE(parts.events->messages.filter("parts at once").isEmpty());
        ASSERT_EQ(parts.curves.size(), 1u);
        std::size_t wrong = 0;
        const Points& p = parts.curves.at(0);
        ASSERT_EQ(p.size(), expected.size());
        for (std::size_t i = 0; i < p.size(); ++i)
            wrong += p[i] != expected[i];
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(parts.curves, inOrder.curves);
        EXPECT_EQ(parts.events->notes(), inOrder.events->notes());
        if (*c.noteLine) {
            ASSERT_EQ(parts.events->notes().size(), 1);
            const QString line = QString::fromLatin1(c.noteLine).arg(std::size_t(rows) - expected.size());
            EXPECT_TRUE(parts.events->notes()[0].contains(line)) << parts.events->notes()[0].toStdString();
        } else {
            EXPECT_TRUE(parts.events->notes().isEmpty()) << parts.events->notes().join('\n').toStdString();
        }
    }
}

// A names line between semicolons over rows between tabs (as loggers write
// them) names the columns the rows split into, and the rows keep their
// split: no row holds more fields than the names, no name is two columns'.
TEST(DataFiles, ANamesLineOfAnotherDelimiterNamesTheColumnsOfTheRows)
{
    QTemporaryDir dir;
    const Loaded l = loadText(dir, "logger.txt", "time;volts;amps\n0.5\t1.25\t3\n1.0\t1.5\t4\n1.5\t1.75\t4.5\n",
                              QStringLiteral("-header 1 -x 1 -y 2 3"));
    EXPECT_EQ(l.curves, (Curves{{0, {{0.5, 1.25}, {1, 1.5}, {1.5, 1.75}}}, {1, {{0.5, 3}, {1, 4}, {1.5, 4.5}}}}));
    EXPECT_EQ(l.thread->xTitle(), QStringLiteral("time"));
    EXPECT_EQ(l.thread->yTitles(), (QStringList{"volts", "amps"}));
    EXPECT_TRUE(l.events->lineErrors.isEmpty()) << l.events->lineErrors.join('\n').toStdString();
}

// Names and texts of files in another character set than UTF-8 are read in
// the set their first rows show, and the note names it; the values are read
// as in any file. The bytes are Python's codecs' encodings of the texts.
TEST(DataFiles, NamesInAnotherCharacterSetAreReadInIt)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* options;
        Curves curves;
        const char* xTitle;
        QStringList yTitles;
        QStringList legend; // titles of keyed curves (none: not keyed)
        const char* set;    // named in the note (empty: no note)
        bool guess;         // the note says the set is a guess
        QString made = {};  // what a guess quotes
    };
    const Case cases[] = {
        {"a Russian semicolon export (Windows-1251)",
         "\xC2\xF0\xE5\xEC\xFF, \xF1;\xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0 \xB0" "C;\xC4\xE0\xE2\xEB\xE5\xED\xE8"
         "\xE5, \xEA\xCF\xE0\n0;22,5;101,3\n0,5;21,75;101,4\n",
         "-header 1 -x 1 -y 2 3", {{0, {{0, 22.5}, {0.5, 21.75}}}, {1, {{0, 101.3}, {0.5, 101.4}}}}, "Время, с",
         {"Температура °C", "Давление, кПа"}, {}, "Windows-1251", false},
        {"keys of the legend (Windows-1251)",
         "\xC3\xEE\xF0\xEE\xE4;t;T\n\xCC\xEE\xF1\xEA\xE2\xE0;0;-5,5\n\xCA\xE0\xE7\xE0\xED\xFC;0;-7,25\n\xCC\xEE\xF1\xEA"
         "\xE2\xE0;1;-6\n",
         "-header 1 -x 2 -y 3 -k 1", {{0, {{0, -5.5}, {1, -6}}}, {1, {{0, -7.25}}}}, "t", {"T"},
         {"Москва", "Казань"}, "Windows-1251", true},
        // A character of GB18030 beyond GBK: the micro sign.
        {"GB18030", "\xCA\xB1\xBC\xE4 s,\xB5\xE7\xC1\xF7 \x81\x30\x85\x38" "A,\xCE\xC2\xB6\xC8 \xA1\xE3" "C\n0,1.25,22.5\n"
                    "0.5,1.375,21.75\n",
         "-header 1 -x 1 -y 2 3", {{0, {{0, 1.25}, {0.5, 1.375}}}, {1, {{0, 22.5}, {0.5, 21.75}}}}, "时间 s",
         {"电流 µA", "温度 °C"}, {}, "GB18030", true},
        // GBK is read as GB18030, which holds it.
        {"GBK", "\xCA\xB1\xBC\xE4 s,\xB5\xE7\xD1\xB9 V,\xCE\xC2\xB6\xC8 \xA1\xE3" "C\n0,1.25,22.5\n0.5,1.375,21.75\n",
         "-header 1 -x 1 -y 2 3", {{0, {{0, 1.25}, {0.5, 1.375}}}, {1, {{0, 22.5}, {0.5, 21.75}}}}, "时间 s",
         {"电压 V", "温度 °C"}, {}, "GB18030", true},
        {"EUC-KR", "\xBD\xC3\xB0\xA3 s,\xC0\xFC\xBE\xD0 V,\xBF\xC2\xB5\xB5 \xA1\xC6" "C\n0,1.25,22.5\n0.5,1.375,21.75\n",
         "-header 1 -x 1 -y 2 3", {{0, {{0, 1.25}, {0.5, 1.375}}}, {1, {{0, 22.5}, {0.5, 21.75}}}}, "시간 s",
         {"전압 V", "온도 °C"}, {}, "EUC-KR", true},
        // CP932's circled numbers, which Shift_JIS lacks.
        {"CP932", "\"No.\",\"\x91\xAA\x92\xE8\x92l\x87@\",\"\x89\xB7\x93x \x81\x8B" "C\"\n1,1.25,22.5\n2,1.375,21.75\n",
         "-header 1 -x 1 -y 2 3", {{0, {{1, 1.25}, {2, 1.375}}}, {1, {{1, 22.5}, {2, 21.75}}}}, "No.",
         {"測定値①", "温度 °C"}, {}, "Shift_JIS", true},
        {"Latin-1 stays Latin-1", "Zeit s;Gr\xF6\xDF" "e \xB5m;Temperatur \xB0" "C\n0;1,25;22,5\n0,5;1,375;21,75\n",
         "-header 1 -x 1 -y 2 3", {{0, {{0, 1.25}, {0.5, 1.375}}}, {1, {{0, 22.5}, {0.5, 21.75}}}}, "Zeit s",
         {"Größe µm", "Temperatur °C"}, {}, "Latin-1", true},
        // Keys in Windows-1250, whose š, ť and ž are control codes in the
        // ISO-8859-2 the detector names.
        {"keys of the legend (Windows-1250)",
         "M\xEDsto;Teplota;Pozn\xE1mka\n\x8Aumava;12,5;d\xE9\x9A\x9D\n\x8E\xEF\xE1r;14,25;\x9Elu\x9Dou\xE8k\xFD k\xF9\xF2"
         "\nT\xF8" "ebo\xF2;9,75;\x9A\x9D\xE1va\n",
         "-header 1 -x 0 -y 2 -k 1", {{0, {{0, 12.5}}}, {1, {{1, 14.25}}}, {2, {{2, 9.75}}}}, "", {"Teplota"},
         {"Šumava", "Žďár", "Třeboň"}, "Windows-1250", true},
        // KOI8-R names, which the detector takes for Greek (ISO-8859-7), in
        // which they make no words.
        {"KOI8-R", "t;\xE4\xC1\xD7\xCC\xC5\xCE\xC9\xC5;\xEF\xC2\xDF\xA3\xCD\n0;1.5;2\n", "-header 1 -x 1 -y 2 3",
         {{0, {{0, 1.5}}}, {1, {{0, 2}}}}, "t", {"Давление", "Объём"}, {}, "KOI8-R", true,
         "(\"Давление\", \"Объём\")"},
        // Words all in capitals or all in small letters read as words of one
        // case in KOI8-R and in Windows-1251 alike (хорошо in KOI8-R is
        // ИПТПЫП in Windows-1251): the letters of each reading tell.
        {"KOI8-R in capitals", "t;\xF7\xF2\xE5\xED\xF1;\xE8\xEF\xF2\xEF\xFB\xEF;\xF4\xEF\xEB\n0;1.5;2;3\n",
         "-header 1 -x 1 -y 2 3 4", {{0, {{0, 1.5}}}, {1, {{0, 2}}}, {2, {{0, 3}}}}, "t", {"ВРЕМЯ", "ХОРОШО", "ТОК"}, {},
         "KOI8-R", true, "(\"ВРЕМЯ\", \"ХОРОШО\", \"ТОК\")"},
        {"KOI8-R in small letters", "t;\xD7\xD2\xC5\xCD\xD1;\xC8\xCF\xD2\xCF\xDB\xCF;\xD4\xCF\xCB\n0;1.5;2;3\n",
         "-header 1 -x 1 -y 2 3 4", {{0, {{0, 1.5}}}, {1, {{0, 2}}}, {2, {{0, 3}}}}, "t", {"время", "хорошо", "ток"}, {},
         "KOI8-R", true, "(\"время\", \"хорошо\", \"ток\")"},
        // Capitals in KOI8-R, which the detector takes for Greek small
        // letters ("ξονες;υςοχεξψ"); iconv wrote them.
        {"KOI8-R in capitals taken for Greek",
         "\xEE\xEF\xED\xE5\xF2;\xF5\xF2\xEF\xF7\xE5\xEE\xF8;\xF2\xE1\xF3\xE8\xEF\xE4;\xE4\xE1\xF7\xEC\xE5\xEE\xE9\xE5\n"
         "1;1,25;3,5;101,3\n2;1,5;3,75;101,1\n",
         "-header 1 -x 1 -y 2 3", {{0, {{1, 1.25}, {2, 1.5}}}, {1, {{1, 3.5}, {2, 3.75}}}}, "НОМЕР", {"УРОВЕНЬ", "РАСХОД"},
         {}, "KOI8-R", false},
        {"Windows-1251 in capitals", "t;\xC2\xD0\xC5\xCC\xDF;\xD5\xCE\xD0\xCE\xD8\xCE;\xD2\xCE\xCA\n0;1.5;2;3\n",
         "-header 1 -x 1 -y 2 3 4", {{0, {{0, 1.5}}}, {1, {{0, 2}}}, {2, {{0, 3}}}}, "t", {"ВРЕМЯ", "ХОРОШО", "ТОК"}, {},
         "Windows-1251", true, "(\"ВРЕМЯ\", \"ХОРОШО\", \"ТОК\")"},
        {"UTF-8", "Zeit s;Gr\xC3\xB6\xC3\x9F" "e \xC2\xB5m\n0;1,25\n", "-header 1 -x 1 -y 2", {{0, {{0, 1.25}}}},
         "Zeit s", {"Größe µm"}, {}, "", false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = loadText(dir, "names.csv", c.bytes, QLatin1String(c.options));
        EXPECT_EQ(l.curves, c.curves);
        EXPECT_EQ(l.thread->xTitle(), QString::fromUtf8(c.xTitle));
        if (c.yTitles.size() == 1) {
            EXPECT_EQ(l.thread->yTitle(), c.yTitles[0]);
        } else {
            EXPECT_EQ(l.thread->yTitles(), c.yTitles);
        }
        if (!c.legend.isEmpty()) {
            EXPECT_EQ(l.events->titles, c.legend);
        }
        const QStringList notes = l.events->notes();
        if (*c.set) {
            ASSERT_EQ(notes.size(), 1) << l.events->lineErrors.join('\n').toStdString();
            const QString read = QStringLiteral("they were read as %1").arg(QLatin1String(c.set));
            // A guess quotes the first words as it read them.
            if (c.guess) {
                EXPECT_TRUE(notes[0].contains(read + QStringLiteral(", which is a guess (\"")));
                EXPECT_TRUE(notes[0].endsWith(QStringLiteral("\"): if they look wrong, save the file as UTF-8.")));
                EXPECT_TRUE(notes[0].contains(c.made)) << notes[0].toStdString();
            } else {
                EXPECT_TRUE(notes[0].endsWith(read + QLatin1Char('.'))) << notes[0].toStdString();
            }
        } else {
            EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
        }
    }
}

// Tables drawn with borders as command-line tools draw them are read by the
// rule under their names (or, where it does not line up, by their bars);
// psql's rows without their rule are split at the bars. Where no rule marks
// the columns, the note says that the bars were read as fields.
TEST(DataFiles, ATableDrawnWithBordersIsReadByItsRuleOrSaid)
{
    const Curves idVW = {{0, {{1, 0.5}}}, {1, {{1, 10}, {2, 20}}}};
    const TextCase cases[] = {
        {"sqlite3 .mode table",
         "+----+-------+------+\n| id |   v   |  w   |\n+----+-------+------+\n| 1  | 0.5   | 10.0 |\n"
         "| 2  |       | 20.0 |\n+----+-------+------+\n",
         "-header 2 -x 1 -y 2 3", idVW, "Column 2: 1 missing value", "Column 1"},
        {"Miller's markdown, unpadded", "| id | v | w |\n| --- | --- | --- |\n| 1 | 0.5 | 10.0 |\n| 2 | - | 20.0 |\n",
         "-header 1 -x 1 -y 2 3", idVW, "Column 2: 1 missing value", "Column 1"},
        {"psql's rows after their rule", " id |   v   |  w   \n----+-------+------\n  1 |   0.5 | 10.0\n  2 |       | 20.0\n"
         "(2 rows)\n",
         "-header 1 -skip 1 -x 1 -y 2 3", idVW, "Column 2: 1 missing value", "Column 1"},
        // The frame named as the header row: the names are on the line below.
        {"a frame given as the names",
         "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90\n"
         "\xE2\x94\x82 a \xE2\x94\x82 b \xE2\x94\x82\n"
         "\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80\xE2\x94\xBC\xE2\x94\x80\xE2\x94\x80\xE2\x94\xA4\n"
         "\xE2\x94\x82 1 \xE2\x94\x82 2 \xE2\x94\x82\n",
         "-header 1 -x 1 -y 2", {{0, {{1, 2}}}}, ""},
        // psql's rows in its unicode line style, unframed, their rule passed
        // over by -header: no reading fits, and the note says why.
        {"box bars without a rule or a frame", " a \xE2\x94\x82 b\n 1 \xE2\x94\x82 2\n 3 \xE2\x94\x82 4\n",
         "-header 1 -x 1 -y 2", {}, "borders, and no rule line under the names marks their columns", "fewer than"},
    };
    expectLoaded(cases, "drawn.txt");
}

// A grid table (tabulate's grid, psql's \pset border 2 with a rule of
// '='), its rows between frames.
const char* const kGrid = "+----------+---------------+--------+---------------+\n"
                          "|        a | station       |      n |             v |\n"
                          "+==========+===============+========+===============+\n"
                          "|      nan | \xC3\x85lesund fjord | -38092 | -0.00292518   |\n"
                          "+----------+---------------+--------+---------------+\n"
                          "|  298.746 | S\xC3\xA3o Paulo     |  -3207 |  6.95303e-08  |\n"
                          "+----------+---------------+--------+---------------+\n"
                          "| -274.138 | Krak\xC3\xB3w        |  31646 | -1.34421e-08  |\n"
                          "+----------+---------------+--------+---------------+\n";

// Rows framed by bars without a rule line are read by their cells, the
// frame's bars no columns (-y 2 is the second named column); a drawn
// table's columns stay those of its rule whatever -skip passes over, and
// -get counts its data rows, not its frames. The values are the cells as
// written (pandas' read_csv(sep="|") of the cells).
TEST(DataFiles, FramedRowsAndDrawnTablesKeepTheirColumns)
{
    const QByteArray framed = "|     a |     b |     c |\n|   1.5 |  -3.0 |   100 |\n| -2.25 |  44.5 |   200 |\n";
    const QByteArray jira = "||a||b||c||\n|1.5|-3.0|100|\n|-2.25|44.5|200|\n";
    const Curves nv = {{0, {{-38092, -0.00292518}, {-3207, 6.95303e-08}, {31646, -1.34421e-08}}}};
    const Curves nvLast = {{0, {{-3207, 6.95303e-08}, {31646, -1.34421e-08}}}};
    const Curves nvFirst = {{0, {{-38092, -0.00292518}, {-3207, 6.95303e-08}}}};
    const TextCase cases[] = {
        {"framed rows", framed, "-x 0 -y 2 -header", {{0, {{0, -3}, {1, 44.5}}}}, ""},
        {"framed rows, the names a row", framed, "-x 1 -y 3", {{0, {{1.5, 100}, {-2.25, 200}}}}, ""},
        {"Jira's markup", jira, "-x 1 -y 3 -header", {{0, {{1.5, 100}, {-2.25, 200}}}}, ""},
        {"a blank cell", "|   t |     v |  w |\n|   1 |       |  7 |\n|   2 |  -0.5 |  8 |\n", "-header 1 -x 1 -y 2 3",
         {{0, {{2, -0.5}}}, {1, {{1, 7}, {2, 8}}}}, "Column 2: 1 missing value", "Column 1"},
        {"grid, -skip 0", kGrid, "-header 2 -skip 0 -x 3 -y 4", nv, ""},
        {"grid, -skip 1", kGrid, "-header 2 -skip 1 -x 3 -y 4", nv, ""},
        {"grid, -skip 2", kGrid, "-header 2 -skip 2 -x 3 -y 4", nvLast, ""},
        {"grid, -skip 3", kGrid, "-header 2 -skip 3 -x 3 -y 4", nvLast, ""},
        {"grid without -header, -skip 0", kGrid, "-skip 0 -x 3 -y 4", nv, ""},
        {"grid without -header, -skip 1", kGrid, "-skip 1 -x 3 -y 4", nv, ""},
        {"grid without -header, -skip 2", kGrid, "-skip 2 -x 3 -y 4", nv, ""},
        {"grid without -header, -skip 3", kGrid, "-skip 3 -x 3 -y 4", nv, ""},
        {"grid, -get 2", kGrid, "-header 2 -get 2 -x 3 -y 4", nvFirst, ""},
        {"grid, -skip 1 -get 2", kGrid, "-header 2 -skip 1 -get 2 -x 3 -y 4", nvFirst, ""},
        {"grid, -skip 2 -get 1", kGrid, "-header 2 -skip 2 -get 1 -x 3 -y 4", {{0, {{-3207, 6.95303e-08}}}}, ""},
        // -header on the frame above the names, or on the rule under them.
        {"grid, -header on its top frame", kGrid, "-header 1 -x 3 -y 4", nv, ""},
        {"grid, -header on its rule", kGrid, "-header 3 -x 3 -y 4", nv, ""},
        {"grid, -header on its top frame, -skip 1", kGrid, "-header 1 -skip 1 -x 3 -y 4", nv, ""},
        {"grid, -header on its top frame, -skip 3", kGrid, "-header 1 -skip 3 -x 3 -y 4", nvLast, ""},
        {"a frame without names beside it", "+---+---+\n+---+---+\n| 1 | 2 |\n| 3 | 4 |\n", "-header 1 -x 1 -y 2",
         {{0, {{1, 2}, {3, 4}}}}, "The header row is a line of the table's drawing"},
    };
    expectLoaded(cases, "drawn.txt");
    // The names are read from the line of names, the frame or rule named by
    // -header beside it.
    QTemporaryDir dir;
    for (const char* header : {"-header 1", "-header 2", "-header 3"}) {
        SCOPED_TRACE(header);
        const Loaded l = loadText(dir, "grid.txt", kGrid, QStringLiteral("%1 -x 3 -y 4 1").arg(QLatin1String(header)));
        EXPECT_EQ(l.thread->xTitle(), "n");
        EXPECT_EQ(l.thread->yTitles(), (QStringList{"v", "a"}));
        EXPECT_TRUE(l.events->errors().isEmpty()) << l.events->errors().join('\n').toStdString();
    }
}

// Double lines and rounded corners are a drawn table's junctions: its
// double-lined rule under the names and its frames hold no data.
TEST(DataFiles, TablesDrawnWithDoubleLinesAndRoundCornersAreReadByTheirRule)
{
    const QByteArray fancy = "\xE2\x95\x92\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\xA4\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x95\n"
                             "\xE2\x94\x82 t \xE2\x94\x82  v \xE2\x94\x82\n"
                             "\xE2\x95\x9E\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\xAA\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\xA1\n"
                             "\xE2\x94\x82 1 \xE2\x94\x82 -5 \xE2\x94\x82\n"
                             "\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xBC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xA4\n"
                             "\xE2\x94\x82 2 \xE2\x94\x82    \xE2\x94\x82\n"
                             "\xE2\x95\x98\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\xA7\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x9B\n";
    const QByteArray rounded = "\xE2\x95\xAD\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x95\xAE\n"
                               "\xE2\x94\x82 t \xE2\x94\x82  v \xE2\x94\x82\n"
                               "\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xBC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xA4\n"
                               "\xE2\x94\x82 1 \xE2\x94\x82 -5 \xE2\x94\x82\n"
                               "\xE2\x94\x82 2 \xE2\x94\x82    \xE2\x94\x82\n"
                               "\xE2\x95\xB0\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xB4\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x95\xAF\n";
    const TextCase cases[] = {
        {"fancy_grid", fancy, "-header 2 -x 1 -y 2", {{0, {{1, -5}}}}, "Column 2: 1 missing value", "Column 1"},
        {"fancy_grid, -header on its top frame", fancy, "-header 1 -x 1 -y 2", {{0, {{1, -5}}}},
         "Column 2: 1 missing value", "Column 1"},
        {"rounded_grid", rounded, "-header 2 -x 1 -y 2", {{0, {{1, -5}}}}, "Column 2: 1 missing value", "Column 1"},
        {"rounded_grid without -header", rounded, "-skip 3 -x 1 -y 2", {{0, {{1, -5}}}}, "Column 2: 1 missing value",
         "Column 1"},
    };
    expectLoaded(cases, "drawn.txt");
}

// In a file split at bars (sqlite3's list mode, psql -A), psql's count of
// rows and a rule of bars and dashes are no rows; a quoted bar between
// blanks is text, no border. Nothing to say of any of them.
TEST(DataFiles, LinesOfADrawingAmongBarSeparatedRowsAreNoRows)
{
    const struct {
        const char* what;
        const char* text;
        const char* options;
    } cases[] = {
        {"psql -A's count of rows", "id|v\n1|2.5\n2|-7\n(2 rows)\n", "-header 1 -x 1 -y 2"},
        {"a rule of bars", "id|v\n1|2.5\n|---|---|\n2|-7\n", "-header 1 -x 1 -y 2"},
        {"a quoted bar between blanks", "t \"|\" v\n1 \"|\" 2.5\n2 \"|\" -7\n", "-header 1 -x 1 -y 3"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded l = loadText(dir, "bars.txt", c.text, QLatin1String(c.options));
        EXPECT_EQ(l.curves, (Curves{{0, {{1, 2.5}, {2, -7}}}}));
        EXPECT_TRUE(l.events->lineErrors.isEmpty()) << l.events->lineErrors.join('\n').toStdString();
    }
}

// A blank line is no row of a large file read in parts, as in order: the
// rows are counted alike ("Lines read"), between rows as after psql's count
// of rows, which psql follows with a blank line.
TEST(DataFiles, BlankLinesOfALargeFileAreNoRowsInPartsAsInOrder)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "a single core never reads in parts";
    const int rows = 120000;
    std::string spaced;
    std::string drawn = "     id |       v\n--------+--------\n";
    Points points;
    for (int i = 0; i < rows; ++i) {
        const double v = (i % 9) * 0.25 - 1;
        char row[64];
        std::snprintf(row, sizeof row, "%d %.2f\n", i, v);
        spaced += row;
        spaced += i % 7 == 0 ? "\n" : i % 11 == 0 ? "   \n" : i % 13 == 0 ? "\t\n" : i % 17 == 0 ? " \r\n" : "";
        std::snprintf(row, sizeof row, "%7d | %7.2f\n", i, v);
        drawn += row;
        points.emplace_back(i, v);
    }
    drawn += "(120000 rows)\n\n";
    QTemporaryDir dir;
    for (const auto& [what, text, options] :
         {std::tuple{"blank lines between the rows", &spaced, "-x 1 -y 2"},
          std::tuple{"psql's count of rows and the blank line after it", &drawn, "-header 1 -x 1 -y 2"}}) {
        SCOPED_TRACE(what);
        const auto [parts, inOrder] = loadInPartsAndInOrder(dir, *text, QLatin1String(options));
        EXPECT_FALSE(parts.events->messages.filter("parts at once").isEmpty());
        EXPECT_EQ(parts.curves, (Curves{{0, points}}));
        EXPECT_EQ(inOrder.curves, parts.curves);
        const QStringList linesRead{QStringLiteral("Lines read: %1").arg(rows)};
        EXPECT_EQ(parts.events->messages.filter("Lines read"), linesRead);
        EXPECT_EQ(inOrder.events->messages.filter("Lines read"), linesRead);
    }
}

// A large aligned table read in parts reads each part's rows by the extents
// of its columns (a blank rate is missing in its own column, as pandas'
// read_fwf reads it), as the reading in order does: the extents a rule under
// the names gives, those of names and rows in line without a rule, and those
// of psql's bars, whose count of rows under the table is no row.
TEST(DataFiles, AnAlignedTableOfALargeFileIsReadByItsRuleInEveryPart)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "a single core never reads in parts";
    const int rows = 60000;
    std::string ruled = "    id     t    rate\n------ ----- -------\n";
    std::string lined = "    id     t    rate\n";
    std::string drawn = "    id |     t |    rate\n-------+-------+--------\n";
    Points t, rate;
    long long blanks = 0;
    for (int i = 0; i < rows; ++i) {
        char row[64];
        char bars[64];
        const double v = (i % 9) * 0.25 - 1;
        if (i % 1000 == 7) {
            std::snprintf(row, sizeof row, "%6d %5.1f        \n", i, i % 50 * 0.5);
            std::snprintf(bars, sizeof bars, "%6d | %5.1f | \n", i, i % 50 * 0.5);
            ++blanks;
        } else {
            std::snprintf(row, sizeof row, "%6d %5.1f %7.2f\n", i, i % 50 * 0.5, v);
            std::snprintf(bars, sizeof bars, "%6d | %5.1f | %7.2f\n", i, i % 50 * 0.5, v);
            rate.emplace_back(i, v);
        }
        t.emplace_back(i, i % 50 * 0.5);
        ruled += row;
        lined += row;
        drawn += bars;
    }
    drawn += "(60000 rows)\n\n";
    QTemporaryDir dir;
    for (const auto& [what, text] : {std::pair{"under a rule", &ruled}, std::pair{"names and rows in line", &lined},
                                     std::pair{"drawn by psql", &drawn}}) {
        SCOPED_TRACE(what);
        const auto [parts, inOrder] = loadInPartsAndInOrder(dir, *text, QStringLiteral("-header 1 -x 1 -y 3 2"));
        EXPECT_FALSE(parts.events->messages.filter("parts at once").isEmpty());
        EXPECT_EQ(parts.curves, (Curves{{0, rate}, {1, t}}));
        EXPECT_EQ(parts.curves, inOrder.curves);
        ASSERT_EQ(parts.events->notes().size(), 1);
        EXPECT_EQ(parts.events->notes(), inOrder.events->notes());
        const QString note = parts.events->notes()[0];
        EXPECT_TRUE(note.contains(QStringLiteral("Column 3: %1 missing values").arg(blanks))) << note.toStdString();
        EXPECT_FALSE(note.contains(QStringLiteral("fewer than"))) << note.toStdString();
        EXPECT_TRUE(parts.events->errors().isEmpty()) << parts.events->errors().join('\n').toStdString();
    }
    // Rows that do not line up: the short ones are said, in the parts as
    // in order, and no value of theirs is counted missing.
    std::string ragged = "id t rate\n";
    for (int i = 0; i < rows; ++i)
        ragged += i % 1000 == 7 ? QStringLiteral("%1 %2\n").arg(i).arg(i % 50 * 0.5).toStdString()
                                : QStringLiteral("%1 %2 %3\n").arg(i).arg(i % 50 * 0.5).arg((i % 9) * 0.25 - 1).toStdString();
    const auto [parts, inOrder] =
        loadInPartsAndInOrder(dir, ragged, QStringLiteral("-header 1 -x 1 -y 3 2"), std::int64_t(1) << 18);
    EXPECT_FALSE(parts.events->messages.filter("parts at once").isEmpty());
    EXPECT_EQ(parts.curves, inOrder.curves);
    ASSERT_EQ(parts.events->notes().size(), 1);
    EXPECT_EQ(parts.events->notes(), inOrder.events->notes());
    const QString note = parts.events->notes()[0];
    EXPECT_TRUE(
        note.contains(QStringLiteral("%1 rows hold fewer than the 3 fields the header names (first \"7 3.5\")").arg(blanks)))
        << note.toStdString();
    EXPECT_FALSE(note.contains(QStringLiteral("missing value"))) << note.toStdString();
}

// Tables printed for reading whose text cells hold blanks, without a rule
// (R's print(), pandas' to_string(), tabulate's plain format): read at the
// gaps every row leaves blank, as pandas.read_fwf reads them at those
// columns; a name set beside its values names them, a blank cell is missing
// in its own column, a date and time is one cell, and names of wide
// characters padded by their cells (`column -t`) stand above their columns.
// Where the gaps do not place a piece, the note says so and names what
// helps, in place of a note on rows of fewer fields.
TEST(DataFiles, AnAlignedTableWhoseCellsHoldBlanksIsReadAtItsGaps)
{
    const QByteArray table = "       a  station          n         v  when\n"
                             "  1.5     S\xC3\xA3o Paulo       -3    2.5e-08  2026-02-27 00:00\n"
                             " -2.25    Krak\xC3\xB3w          44   -0.125    2026-02-27 17:00\n"
                             "  3       Z\xC3\xBCrich HB      -50    7         2026-02-28 10:00\n";
    QByteArray blankCell = table;
    blankCell.replace("   -0.125 ", "          ");
    const TextCase cases[] = {
        {"texts and date-times", table, "-x 0 -y 4 -header", {{0, {{0, 2.5e-08}, {1, -0.125}, {2, 7}}}}, ""},
        {"a name set beside its values", table, "-header 1 -x 0 -y 1 3",
         {{0, {{0, 1.5}, {1, -2.25}, {2, 3}}}, {1, {{0, -3}, {1, 44}, {2, -50}}}}, ""},
        {"a blank cell", blankCell, "-header 1 -dt 5 -dtformat \"%Y-%m-%d %H:%M\" -y 4",
         {{0, {{61098.0, 2.5e-08}, {61099.416666666664, 7}}}}, "Column 4: 1 missing value", "fewer than"},
        {"names of wide characters padded by cells",
         "id  \xE6\xB8\xA9\xE5\xBA\xA6  \xE5\x8E\x8B\xE5\x8A\x9B\n1   20.5  101.3\n2         102.0\n3   21.0  103.5\n",
         "-header 1 -x 1 -y 2 3", {{0, {{1, 20.5}, {3, 21}}}, {1, {{1, 101.3}, {2, 102}, {3, 103.5}}}},
         "Column 2: 1 missing value", "fewer than"},
        {"gaps that do not place a piece", " k      v\n 1  a b 2\n 2  c d 3\n 3      4\n", "-header 1 -x 1 -y 4",
         {{0, {{1, 2}, {2, 3}}}},
         "the blank gaps do not show which column \"a\" belongs to: the rows were split at blanks, so a value may "
         "stand at another column number than you count. Write the table with a separator between its fields (R's "
         "write.csv(), pandas' to_csv()) and load that.",
         "fewer than"},
    };
    expectLoaded(cases, "aligned.txt");
    // The names stand above their columns, where the first row split at
    // blanks holds one field more than they (no name goes first then).
    QTemporaryDir dir;
    const Loaded l = loadText(dir, "names.txt", " id  site       v\n  1  New York   2.5\n  2  Oslo      -1\n",
                              QStringLiteral("-header 1 -x 1 -y 3"));
    EXPECT_EQ(l.curves, (Curves{{0, {{1, 2.5}, {2, -1}}}}));
    EXPECT_EQ(l.thread->xTitle(), "id");
    EXPECT_EQ(l.thread->yTitle(), "v");
}

// A large table of texts with blanks and wide characters, and a name of wide
// characters, as R pads it (by cells) and as pandas pads it (one a
// character), read in parts: each part cuts its rows at the columns the
// first rows give, as the reading in order does, and a blank cell is
// missing in its own column.
TEST(DataFiles, AnAlignedTableOfTextsIsReadAtItsGapsInEveryPart)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "a single core never reads in parts";
    struct Site {
        const char* text;
        int cells, characters;
    };
    const Site sites[] = {{"S\xC3\xA3o Paulo", 9, 9},
                          {"New York", 8, 8},
                          {"\xE6\x9D\xB1\xE4\xBA\xAC \xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC", 11, 6},
                          {"a b c", 5, 5}};
    const int rows = 60000;
    QTemporaryDir dir;
    for (const bool byCells : {true, false}) {
        SCOPED_TRACE(byCells ? "padded by cells (R)" : "padded by characters (pandas)");
        // The last name is wide characters, padded as the rows are.
        std::string text = std::string("              a          site             when") +
                           (byCells ? "    " : "      ") + "\xE6\xB8\xA9\xE5\xBA\xA6\n";
        Points a, v;
        long long blanks = 0;
        for (int i = 0; i < rows; ++i) {
            const Site& s = sites[i % 4];
            const std::string pad(std::size_t(13 - (byCells ? s.cells : s.characters)), ' ');
            char row[96];
            const double av = (i % 1000) * 0.5 - 3;
            std::snprintf(row, sizeof row, "%-6d %8.3f %s%s 2026-03-01 %02d:00 ", i + 1, av, pad.c_str(), s.text, i % 24);
            text += row;
            a.emplace_back(i + 1, av);
            if (i % 1000 == 7) {
                text += "       \n";
                ++blanks;
            } else {
                std::snprintf(row, sizeof row, "%7.2f\n", (i % 9) * 0.25 - 1);
                text += row;
                v.emplace_back(i + 1, (i % 9) * 0.25 - 1);
            }
        }
        const BothWays both = loadInPartsAndInOrder(dir, text, QStringLiteral("-header 1 -x 1 -y 2 5"));
        const auto& [parts, inOrder] = both;
        expectPartsAsInOrder(both, Curves{{0, a}, {1, v}});
        if (parts.events->notes().isEmpty())
            continue;
        const QString note = parts.events->notes()[0];
        EXPECT_TRUE(note.contains(QStringLiteral("Column 5: %1 missing values").arg(blanks))) << note.toStdString();
        EXPECT_FALSE(note.contains(QStringLiteral("fewer than"))) << note.toStdString();
        EXPECT_TRUE(parts.events->errors().isEmpty()) << parts.events->errors().join('\n').toStdString();
        EXPECT_EQ(parts.thread->yTitles(), QStringList({"a", QStringLiteral("\u6E29\u5EA6")}));
        EXPECT_EQ(parts.thread->yTitles(), inOrder.thread->yTitles());
    }
    // Words between two columns that no name claims: split at blanks, and
    // said alike in the parts and in order.
    std::string unplaced = "     k         v\n";
    Points v;
    for (int i = 0; i < rows; ++i) {
        char row[64];
        if (i % 1000 == 7) {
            std::snprintf(row, sizeof row, "%6d  a b\n", i);
        } else {
            std::snprintf(row, sizeof row, "%6d  a b %7.2f\n", i, (i % 9) * 0.25 - 1);
            v.emplace_back(i, (i % 9) * 0.25 - 1);
        }
        unplaced += row;
    }
    const auto [parts, inOrder] = loadInPartsAndInOrder(dir, unplaced, QStringLiteral("-header 1 -x 1 -y 4"));
    EXPECT_FALSE(parts.events->messages.filter("parts at once").isEmpty());
    EXPECT_EQ(parts.curves, (Curves{{0, v}}));
    EXPECT_EQ(parts.curves, inOrder.curves);
    ASSERT_EQ(parts.events->notes().size(), 1);
    EXPECT_EQ(parts.events->notes(), inOrder.events->notes());
    EXPECT_TRUE(parts.events->notes()[0].contains(QStringLiteral("do not show which column \"a\" belongs to")))
        << parts.events->notes()[0].toStdString();
}

// sqlite3's column mode with its headers off pads its texts one place per
// character: the rows of wide texts line up counted so, and each value
// stays in its column (the values the rows were written from); a row that
// lines up neither by screen cells nor by characters is left out and said,
// never read by position, in the parts of a large file as in order.
TEST(DataFiles, RowsInLineWithoutNamesAreReadByTheirColumnsOrLeftOut)
{
    QFile file(realFile("88_sqlite_column_no_headers.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rows = file.readAll();
    const Curves written = {
        {0, {{1, 12.5}, {2, 13.25}, {3, -14.75}, {4, 15}, {5, 16.5}, {6, -17.25}, {7, 18}, {8, 19.5}, {9, 20.25},
             {10, -21.5}}},
        {1, {{1, -250000000}, {2, 1.5}, {4, -3.5}, {5, 22.125}, {6, 4}, {7, -5.5}, {8, 7.75}, {9, -9}, {10, 10.5}}},
        {2,
         {{1, 3.75e-05}, {2, 0.5}, {3, 0.001}, {4, 2.5}, {6, 1e-09}, {7, 6.25}, {8, -8.5}, {9, 0.125}, {10, -0.25}}}};
    const QByteArray misfit = "11  Lima 2     -0.5    3.5           7       \n";
    const TextCase cases[] = {
        {"sqlite3's rows", rows, "-x 1 -y 3 4 5", written, "Column 4: 1 missing value", "fewer than"},
        {"a row that does not line up", rows + misfit, "-x 1 -y 3 4 5", written,
         "1 row (first \"11  Lima 2     -0.5    3.5           7\") does not line up with the columns of the rows "
         "above, whether counted by screen cells or by characters; it was left out"},
    };
    expectLoaded(cases, "nohead.txt");

    if (kro::usableCores() < 2)
        return;
    std::string large;
    Curves expected;
    const int times = 2000;
    for (int i = 0; i < times; ++i) {
        large.append(rows.constData(), std::size_t(rows.size()));
        if (i % 100 == 99)
            large.append(misfit.constData(), std::size_t(misfit.size()));
        for (const auto& [id, points] : written)
            for (const auto& [x, y] : points)
                expected[id].emplace_back(x, y);
    }
    QTemporaryDir dir;
    const auto [parts, inOrder] =
        loadInPartsAndInOrder(dir, large, QStringLiteral("-x 1 -y 3 4 5"), std::int64_t(1) << 17);
    EXPECT_FALSE(parts.events->messages.filter("parts at once").isEmpty());
    EXPECT_EQ(parts.curves, expected);
    EXPECT_EQ(inOrder.curves, expected);
    ASSERT_EQ(parts.events->notes().size(), 1);
    EXPECT_EQ(parts.events->notes(), inOrder.events->notes());
    EXPECT_TRUE(parts.events->notes()[0].contains(QStringLiteral("%1 rows (first").arg(times / 100)))
        << parts.events->notes()[0].toStdString();
}

// psql's LaTeX format and numpy's print of a 2-D array are read by their
// cells, each value in its column as psql and numpy were given it: the
// commands, braces and ends of rows of LaTeX no fields, its \hline and
// \begin{tabular} no rows, the lines above its rows (a title) passed over
// and said; numpy's brackets no fields. A print whose rows numpy wrapped
// over several lines reads no row, and the note names it. The rows many
// times over read alike in the parts of a large file and in order.
TEST(DataFiles, TablesInAMarkupAreReadByTheirCellsOrLeftOutAndSaid)
{
    const Curves psql = {{0, {{1, 12.5}, {2, 13.25}, {3, -14.75}, {4, 15}, {5, -16.125}}},
                         {1, {{1, -250000000}, {2, 1.5}, {3, 3.75e-05}, {5, -3.5}}}};
    const Curves numpy = {{0, {{1, -2.5}, {2, 13.25}, {3, -14.75}, {4, 15}}},
                          {1, {{1, 3.75e-05}, {2, 0.5}, {3, 0.001}}},
                          {2, {{1, -250000000}, {2, 1.5}, {3, 22.125}, {4, -3.5}}}};
    const struct {
        const char* file;
        const char* options;
        Curves curves;
        QStringList titles; // x, then y
        QStringList noteLines;
        int namesLine; // reported as no data (0: none)
        int repeatedFrom, repeatedTo; // the lines repeated in a large file (1-based, inclusive)
    } cases[] = {
        {"84_psql_latex_title.txt", "-header 6 -x 2 -y 3 4", psql, {"k", "n", "w"}, {"Column 4: 1 missing value"}, 0,
         8, 12},
        {"84_psql_latex_title.txt", "-x 2 -y 3 4", psql, {"", "", ""},
         {"Column 4: 1 missing value",
          "1 line above the rows of the LaTeX table (first \"Station readings January 2026\") was passed over"},
         6, 8, 12},
        {"85_psql_latex_border3.txt", "-header 3 -x 2 -y 3 4", psql, {"k", "n", "w"}, {"Column 4: 1 missing value"},
         0, 5, 14},
        {"86_numpy_print_2d.txt", "-x 1 -y 2 3 4", numpy, {"", "", "", ""}, {"Column 3: 1 missing value"}, 0, 2, 3},
        {"87_numpy_print_wrapped.txt", "-x 1 -y 2", {}, {"", ""},
         {"4 lines of numpy's print of an array (first \"[[ 1.000e+00 -2.500e+00",
          "hold no whole row (a row wrapped over several lines, or shortened with \"...\"); they were left out. Print "
          "the array with numpy.savetxt()"},
         0, 3, 4},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.options);
        QFile file(realFile(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        const Loaded l = loadCommand(QStringLiteral("kro -f %1 %2").arg(realFile(c.file), QLatin1String(c.options)));
        EXPECT_EQ(l.curves, c.curves);
        EXPECT_EQ(l.thread->xTitle(), c.titles[0]);
        if (c.titles.size() == 2) {
            EXPECT_EQ(l.thread->yTitle(), c.titles[1]);
        } else {
            EXPECT_EQ(l.thread->yTitles(), c.titles.mid(1).join("").isEmpty() ? QStringList() : c.titles.mid(1));
        }
        ASSERT_EQ(l.events->notes().size(), 1) << l.events->lineErrors.join('\n').toStdString();
        for (const QString& line : c.noteLines)
            EXPECT_TRUE(l.events->notes()[0].contains(line)) << l.events->notes()[0].toStdString();
        const QStringList errors = l.events->errors().filter(QStringLiteral("Parsing Error"));
        ASSERT_EQ(errors.size(), c.namesLine ? 1 : 0) << errors.join('\n').toStdString();
        if (c.namesLine) {
            EXPECT_TRUE(errors[0].endsWith(QStringLiteral("Line %1").arg(c.namesLine))) << errors[0].toStdString();
        }

        if (kro::usableCores() < 2)
            continue;
        const QList<QByteArray> lines = text.split('\n');
        const QByteArray head = lines.mid(0, c.repeatedFrom - 1).join('\n') + '\n';
        const QByteArray repeated = lines.mid(c.repeatedFrom - 1, c.repeatedTo - c.repeatedFrom + 1).join('\n') + '\n';
        const QByteArray tail = lines.mid(c.repeatedTo).join('\n');
        std::string large = head.toStdString();
        const int times = int((std::size_t(1) << 18) / std::size_t(repeated.size())) + 1;
        for (int i = 0; i < times; ++i)
            large += repeated.toStdString();
        large += tail.toStdString();
        const auto [parts, inOrder] =
            loadInPartsAndInOrder(dir, large, QLatin1String(c.options), std::int64_t(1) << 17);
        // (A line reported as no data is reported by the reading in order.)
        EXPECT_EQ(parts.events->messages.filter("parts at once").isEmpty(), c.namesLine != 0);
        EXPECT_EQ(parts.curves, inOrder.curves);
        EXPECT_EQ(parts.events->notes(), inOrder.events->notes());
        EXPECT_EQ(parts.thread->yTitles(), inOrder.thread->yTitles());
        EXPECT_EQ(parts.curves.empty(), c.curves.empty());
    }
}

// A large table framed by bars without a rule, and a large grid table read
// with an odd -skip, are read by their cells in every part as in order: a
// blank rate is missing in its own column, and the frames between the rows
// are no rows.
TEST(DataFiles, FramedAndGridTablesOfALargeFileKeepTheirColumnsInEveryPart)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "a single core never reads in parts";
    const int rows = 60000;
    const std::string frame = "+---------+-------+---------+\n";
    std::string framed = "|      id |     t |    rate |\n";
    std::string grid = frame + "|      id |     t |    rate |\n+=========+=======+=========+\n";
    for (int i = 0; i < rows; ++i) {
        char row[64];
        if (i % 1000 == 7)
            std::snprintf(row, sizeof row, "| %7d | %5.1f |         |\n", i, i % 50 * 0.5);
        else
            std::snprintf(row, sizeof row, "| %7d | %5.1f | %7.2f |\n", i, i % 50 * 0.5, (i % 9) * 0.25 - 1);
        framed += row;
        grid += row + frame;
    }
    // The points of the rows from `first` on, and the blank rates among them.
    const auto expected = [&](int first, long long& blanks) {
        Points t, rate;
        blanks = 0;
        for (int i = first; i < rows; ++i) {
            t.emplace_back(i, i % 50 * 0.5);
            if (i % 1000 == 7)
                ++blanks;
            else
                rate.emplace_back(i, (i % 9) * 0.25 - 1);
        }
        return Curves{{0, rate}, {1, t}};
    };
    QTemporaryDir dir;
    const struct {
        const char* what;
        const std::string* text;
        const char* options;
        int first; // the first row read
    } cases[] = {
        {"framed without a rule", &framed, "-header 1 -x 1 -y 3 2", 0},
        {"a grid, -skip 1", &grid, "-header 2 -skip 1 -x 1 -y 3 2", 0},
        {"a grid, -skip 3", &grid, "-header 2 -skip 3 -x 1 -y 3 2", 1},
        {"a grid without -header, -skip 5", &grid, "-skip 5 -x 1 -y 3 2", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        long long blanks = 0;
        const Curves curves = expected(c.first, blanks);
        const auto [parts, inOrder] = loadInPartsAndInOrder(dir, *c.text, QLatin1String(c.options));
        EXPECT_FALSE(parts.events->messages.filter("parts at once").isEmpty());
        EXPECT_EQ(parts.curves, curves);
        EXPECT_EQ(inOrder.curves, curves);
        ASSERT_EQ(parts.events->notes().size(), 1);
        EXPECT_EQ(parts.events->notes(), inOrder.events->notes());
        const QString note = parts.events->notes()[0];
        EXPECT_TRUE(note.contains(QStringLiteral("Column 3: %1 missing values").arg(blanks))) << note.toStdString();
        EXPECT_FALSE(note.contains(QStringLiteral("fewer than"))) << note.toStdString();
        EXPECT_FALSE(note.contains(QStringLiteral("more than"))) << note.toStdString();
        EXPECT_TRUE(parts.events->errors().isEmpty()) << parts.events->errors().join('\n').toStdString();
        // Frames are no data lines.
        EXPECT_EQ(parts.events->messages.filter(QStringLiteral("Lines read: %1").arg(rows - c.first)).size(), 1)
            << parts.events->messages.join('\n').toStdString();
        EXPECT_EQ(inOrder.events->messages.filter(QStringLiteral("Lines read: %1").arg(rows - c.first)).size(), 1);
    }
}

// Tables pasted from other tools, each shape read as pandas reads it (the
// option of read_csv named with each), through the loader and, its rows
// many times over, as a large file read in parts and in order. Texts in
// KOI8-R and KOI8-U are Python's codecs' encodings.
TEST(DataFiles, PastedTableShapesReadAsPandasReadsThem)
{
    QFile padded(realFile("73_tsv_padded_cells.txt"));
    ASSERT_TRUE(padded.open(QIODevice::ReadOnly));
    const QByteArray tsv = padded.readAll();
    struct Shape {
        const char* name;
        QByteArray text; // the names line (if any) and the rows
        int headerLines;
        const char* options;
        Curves curves;
        QString xTitle;
        QStringList yTitles;
        QStringList noteLines; // parts of the note; none: no note
        QStringList noteLacks;
    };
    const Shape shapes[] = {
        // tabulate's tsv: every cell padded with blanks, texts and a
        // date-time holding blanks, "nan" (sep="\t", the cells stripped).
        {"padded tab cells", tsv, 1, "-header 1 -x 3 -y 4 5",
         {{0, {{-38092, -0.00292518}, {-3207, 6.95303e-08}, {31646, -1.34421e-08}, {-19697, -0.0457616},
               {-15840, -1.90122e-08}, {-22158, -1.28954e-06}, {21947, -1.84174}, {-24514, -2350910.0},
               {49045, -0.126745}}},
          {1, {{-38092, 0.834336}, {-3207, 0.258453}, {31646, 0.0282353}, {-19697, -0.00625313}, {-22158, -0.976412},
               {21947, -0.615196}, {-24514, 0.384064}, {49045, -0.598787}}}},
         "n", {"v", "ratio"}, {"Column 5: 1 missing value"}, {"fewer", "Column 3", "Column 4"}},
        {"padded tab cells, the date-times as x", tsv, 1, "-header 1 -dt 6 -dtformat \"%Y-%m-%d %H:%M\" -y 1 7",
         {{0, {{61098.708333333336, 298.746}, {61099.416666666664, -274.138}, {61100.125, -890.592},
               {61100.833333333336, -454.671}, {61101.541666666664, -991.647}, {61102.25, 60.144},
               {61102.958333333336, 1340.21}, {61103.666666666664, -492.207}}},
          {1, {{61098.0, 2.5774}, {61098.708333333336, 4.9024}, {61099.416666666664, 7.6532}, {61100.125, 3.2492},
               {61100.833333333336, 4.6649}, {61101.541666666664, 5.3314}, {61102.25, 5.1913},
               {61102.958333333336, 1.3248}}}},
         "Time", {"a", "last"}, {"Column 1: 1 missing value", "Column 7: 1 missing value"}, {"fewer", "Column 6"}},
        // Russian names in KOI8-R, which the detector takes for Greek
        // (encoding="koi8_r"); the note quotes the text in the set.
        {"KOI8-R names",
         "t,\xEF\xC2\xDF\xA3\xCD,\xF3\xC9\xCC\xC1 \xD4\xCF\xCB\xC1,\xF5\xC7\xCF\xCC,\xFE\xC1\xD3\xD4\xCF\xD4\xC1\n"
         "0,1.5,-0.25,12,50\n0.5,1.75,-0.5,\xCE\xC5\xD4,49.5\n1,2,-0.75,16,50.25\n",
         1, "-header 1 -x 1 -y 2 3 4",
         {{0, {{0, 1.5}, {0.5, 1.75}, {1, 2}}}, {1, {{0, -0.25}, {0.5, -0.5}, {1, -0.75}}}, {2, {{0, 12}, {1, 16}}}},
         "t", {"Объём", "Сила тока", "Угол"},
         {"Column 4: 1 field holds text and no number (first \"нет\")", "they were read as KOI8-R."}, {"guess"}},
        {"a KOI8-U text quoted",
         "\xFE\xC1\xD3;\xF3\xC9\xCC\xC1 \xD3\xD4\xD2\xD5\xCD\xD5;\xB4\xC4\xCE\xA6\xD3\xD4\xD8 \xAD\xD2\xD5\xCE\xD4\xD5\n"
         "1;20.5;-.125\n2;21.0;-.250\n3;\xEB\xC9\xA7\xD7;-.375\n4;22.0;-.500\n",
         1, "-header 1 -x 1 -y 2 3",
         {{0, {{1, 20.5}, {2, 21}, {4, 22}}}, {1, {{1, -0.125}, {2, -0.25}, {3, -0.375}, {4, -0.5}}}}, "Час",
         {"Сила струму", "Єдність ґрунту"},
         {"Column 2: 1 field holds text and no number (first \"Київ\")", "they were read as KOI8-U."}, {}},
        // Bars inside the texts of a comma file (header=None); a quoted text
        // holding commas between bars (sep="|", header=None).
        {"bars in the texts of a comma file", "7,x|y|z,3,b\n8,p|q|r,4,c\n", 0, "-x 1 -y 3", {{0, {{7, 3}, {8, 4}}}},
         "", {}, {}, {}},
        {"a quoted text after a bar", "1|\"a, b, c, d\"|2\n2|\"e, f, g, h\"|3\n", 0, "-x 1 -y 3",
         {{0, {{1, 2}, {2, 3}}}}, "", {}, {}, {}},
    };
    QTemporaryDir dir;
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const Loaded l = loadText(dir, "pasted.txt", s.text, QLatin1String(s.options));
        EXPECT_EQ(l.curves, s.curves);
        EXPECT_EQ(l.thread->xTitle(), s.xTitle);
        if (s.yTitles.size() == 1) {
            EXPECT_EQ(l.thread->yTitle(), s.yTitles[0]);
        } else if (!s.yTitles.isEmpty()) {
            EXPECT_EQ(l.thread->yTitles(), s.yTitles);
        }
        EXPECT_TRUE(l.events->errors().isEmpty()) << l.events->errors().join('\n').toStdString();
        const QStringList notes = l.events->notes();
        if (s.noteLines.isEmpty()) {
            EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
        } else {
            ASSERT_EQ(notes.size(), 1) << l.events->lineErrors.join('\n').toStdString();
            for (const QString& line : s.noteLines)
                EXPECT_TRUE(notes[0].contains(line)) << notes[0].toStdString() << "\nlacks: " << line.toStdString();
            for (const QString& line : s.noteLacks)
                EXPECT_FALSE(notes[0].contains(line)) << notes[0].toStdString() << "\nholds: " << line.toStdString();
        }

        // The rows many times over, read in parts as in order.
        if (kro::usableCores() < 2)
            continue;
        const QList<QByteArray> lines = s.text.split('\n');
        std::string large;
        for (int i = 0; i < s.headerLines; ++i)
            large += lines[i].toStdString() + '\n';
        const QByteArray rows = lines.mid(s.headerLines).join('\n');
        const int times = int((std::size_t(1) << 19) / std::size_t(rows.size())) + 1;
        for (int i = 0; i < times; ++i)
            large.append(rows.constData(), std::size_t(rows.size()));
        Curves expected;
        for (const auto& [id, points] : s.curves)
            for (int i = 0; i < times; ++i)
                expected[id].insert(expected[id].end(), points.begin(), points.end());
        const auto [parts, inOrder] =
            loadInPartsAndInOrder(dir, large, QLatin1String(s.options), std::int64_t(1) << 17);
        // (Dates are read in order.)
        EXPECT_EQ(parts.events->messages.filter("parts at once").isEmpty(), s.xTitle == QLatin1String("Time"));
        EXPECT_EQ(parts.curves, expected);
        EXPECT_EQ(inOrder.curves, expected);
        EXPECT_EQ(parts.thread->xTitle(), s.xTitle);
        EXPECT_EQ(parts.thread->yTitles(), inOrder.thread->yTitles());
        EXPECT_EQ(parts.events->notes(), inOrder.events->notes());
        ASSERT_EQ(parts.events->notes().size(), s.noteLines.isEmpty() ? 0 : 1);
        for (const QString& line : s.noteLines.filter(QStringLiteral("read as")))
            EXPECT_TRUE(parts.events->notes()[0].contains(line)) << parts.events->notes()[0].toStdString();
    }
}

// Tables as printers and markup write them besides their rows, each read
// as the user counts its columns (the peer named with each): rows framed by
// bars under other lines; a rule drawn one place per character under wide
// names; a print wrapped into blocks of columns, a second table after the
// first. What is not read is said, with the options that read it. Each
// shape, its rows many times over, reads alike in parts and in order.
TEST(DataFiles, TablesBesideOtherLinesAreReadOneAtATimeByTheirColumns)
{
    const QByteArray hangul = "  t  \xEC\xB8\xA1\xEC\xA0\x95 \xEC\x9C\x84\xEC\xB9\x98            k         w\n"
                              "---  -------------  ---  --------\n"
                              "0.5  Seoul station   12   3.5e-05\n"
                              "1    Busan           -7  -0.5\n"
                              "1.5  Daegu north     30   9\n";
    const QByteArray rBlocks = "  time_s  volts\n1    0.0 1.2004\n2    0.5     NA\n3    1.0 1.1178\n"
                               "     amps temp_C\n1 -0.0201 19.981\n2 -0.0165 20.045\n3 -0.0267 19.388\n";
    const QByteArray asciidoc = "\n[options=\"header\",cols=\"<l,>l,>l\",frame=\"none\"]\n|====\n^l|k ^l|n ^l|w\n"
                                "|113.625 |-5331 |-9.25\n|2.5 |17 |\n|-0.125 | |4\n|====\n\n....\n(3 rows)\n....\n";
    const TextCase cases[] = {
        // A title above rows framed by bars (pandas' read_csv(sep="|",
        // skiprows=1, header=None), the frame's empty columns dropped).
        {"a title above framed rows",
         "Calibration of sensor 7\n| 2.0 | -0.75 | 0.12 |\n| 4.0 | -0.5  |      |\n| 6.0 | -0.25 | 0.14 |\n", "-x 0 -y 2",
         {{0, {{0, -0.75}, {1, -0.5}, {2, -0.25}}}},
         "1 line above the rows framed by bars (first \"Calibration of sensor 7\") was passed over"},
        // psql's \pset format asciidoc: each cell opened by a bar, the names'
        // by "^l|"; the count of rows in its block of dots.
        {"psql's asciidoc", asciidoc, "-header 4 -x 1 -y 2 3",
         {{0, {{113.625, -5331}, {2.5, 17}}}, {1, {{113.625, -9.25}, {-0.125, 4}}}}, "Column 2: 1 missing value"},
        // tabulate's "simple" format written without its width library
        // (pandas.read_fwf at the rule's runs, counted in characters).
        {"a rule drawn by characters", hangul, "-x 0 -y 4 -header",
         {{0, {{0, 3.5e-05}, {1, -0.5}, {2, 9}}}}, ""},
        {"a rule drawn by characters, named by -header 2", hangul, "-x 0 -y 3 -header 2",
         {{0, {{0, 12}, {1, -7}, {2, 30}}}}, ""},
        // R's print() under a narrow width: the second block repeats the
        // rows' names under its own names.
        {"R's print in blocks", rBlocks, "-header 1 -x 2 -y 3", {{0, {{0, 1.2004}, {1, 1.1178}}}},
         "Line 5 begins another block of columns (\"amps temp_C\")", "Column 4"},
        {"R's print in blocks, the second read", rBlocks, "-header 5 -x 0 -y 2 3",
         {{0, {{0, -0.0201}, {1, -0.0165}, {2, -0.0267}}}, {1, {{0, 19.981}, {1, 20.045}, {2, 19.388}}}}, ""},
        // A second names line with its rule (astropy's fixed_width_two_line
        // written twice).
        {"a second table under its own rule", "  t      v\n---  -----\n0.5   1.25\n1.0    2.5\n  a      b\n---  -----\n  1      2\n",
         "-header 1 -x 1 -y 2", {{0, {{0.5, 1.25}, {1, 2.5}}}}, "Line 5 begins a second table (\"a      b\")"},
    };
    expectLoaded(cases, "printed.txt");
    // The note says how to read the rest: those options read it.
    QTemporaryDir dir;
    const Loaded first = loadText(dir, "blocks.txt", rBlocks, "-header 1 -x 2 -y 3");
    ASSERT_EQ(first.events->notes().size(), 1);
    EXPECT_TRUE(first.events->notes()[0].endsWith("To read that block, give -header 5.")) << first.events->notes()[0].toStdString();
    EXPECT_TRUE(first.events->errors().isEmpty()) << first.events->errors().join('\n').toStdString();
}

// Where the first table of a print ends is told from its rows, whatever
// column is asked: each column of a wide print's first block (or of a first
// print) reads its own values alone, also where its first row holds a
// missing value, and the note names the line where the next block or print
// begins; the options it gives read that one. The values are those the
// writer was given (pandas' frames with nullable ids, R's with NA).
TEST(DataFiles, WhereAPrintEndsDoesNotDependOnTheColumnAsked)
{
    constexpr double NA = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* file;
        double firstRow; // the name of the first row: pandas' index 0, R's 1
        std::vector<std::vector<double>> columns; // of the first block, after the rows' names
        int next;                                 // the line of the next block's names
        std::vector<double> nextFirst;            // the next block's first column
    } cases[] = {
        // pandas at display.width=100: 7 columns, then 4 more under a
        // names line that ends in a backslash.
        {"79_pandas_print_wrapped_na_ids.txt", 0,
         {{NA, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, NA},
          {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5},
          {1.3027, 1.0037, 1.1274, 1.2925, 1.2012, 1.1101, 1.2002, 1.1771, 1.1309, 1.1102, 1.2319, 1.1536},
          {-0.03301, -0.02034, -0.02263, -0.02266, -0.0198, -0.02318, -0.01946, -0.01754, -0.02427, -0.02214,
           -0.01834, -0.01775},
          {20.011, 20.02, 19.987, 19.655, 20.076, 20.126, 20.0, 20.07, 20.108, 20.448, 19.659, 20.144},
          {1012.14, 1017.02, 1013.75, 1012.14, 1014.79, 1011.76, 1013.04, 1011.63, 1015.64, 1013.81, 1013.3, 1012.6},
          {36.04, 40.08, 39.1, 34.32, 43.83, 37.59, 37.14, 43.35, 41.03, 38.42, 42.71, 42.35}},
         15, {2.89, 3.055, 2.961, 3.092, 3.359, 2.891, 2.95, 2.985, 2.843, 3.15, 3.345, 3.057}},
        // Two print(df) one after the other, the first one's ids missing
        // at both ends.
        {"80_pandas_two_prints.txt", 0,
         {{NA, 7, 8, 9, NA}, {0, 0.25, 0.5, 0.75, 1}, {1.5, -2.25, 3.125, 4, -0.5}}, 7, {31, 32, 33}},
        // R's print() at options(width = 60), NA first in its first column.
        {"81_r_print_blocks_na_first.txt", 1,
         {{NA, 12, 15, 9, NA, 21},
          {0, 0.5, 1, 1.5, 2, 2.5},
          {1.2004, 1.2896, 1.1178, NA, 1.347, 1.3071},
          {-0.02015, -0.01652, -0.02672, -0.02229, -0.01922, -0.02093},
          {19.981, 20.045, 19.388, 19.809, 19.767, 19.955}},
         8, {1010.55, 1013.15, 1015.72, 1009.91, 1013.15, 1014.15}},
    };
    const auto points = [](const std::vector<double>& values, double first) {
        Points p;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!std::isnan(values[i]))
                p.emplace_back(first + double(i), values[i]);
        return p;
    };
    for (const auto& c : cases) {
        const QString file = realFile(c.file);
        // x the rows' names, or the rows counted from 0.
        for (std::size_t k = 0; k < 2 * c.columns.size(); ++k) {
            const int x = int(k % 2);
            const QString options = QStringLiteral("-header 1 -x %1 -y %2").arg(x).arg(k / 2 + 2);
            SCOPED_TRACE(std::string(c.file) + " " + options.toStdString());
            const Loaded l = loadCommand(QStringLiteral("kro -f %1 %2").arg(file, options));
            EXPECT_EQ(l.curves, (Curves{{0, points(c.columns[k / 2], x ? c.firstRow : 0)}}));
            const QStringList notes = l.events->notes();
            ASSERT_EQ(notes.size(), 1) << l.events->lineErrors.join('\n').toStdString();
            EXPECT_TRUE(notes[0].contains(QStringLiteral("Line %1 begins another block of columns").arg(c.next)))
                << notes[0].toStdString();
            EXPECT_TRUE(notes[0].endsWith(QStringLiteral("give -header %1.").arg(c.next))) << notes[0].toStdString();
            EXPECT_FALSE(notes[0].contains("fewer")) << notes[0].toStdString();
            EXPECT_TRUE(l.events->errors().isEmpty()) << l.events->errors().join('\n').toStdString();
        }
        SCOPED_TRACE(std::string(c.file) + " the next block");
        const Loaded next = loadCommand(QStringLiteral("kro -f %1 -header %2 -x 1 -y 2").arg(file).arg(c.next));
        EXPECT_EQ(next.curves, (Curves{{0, points(c.nextFirst, c.firstRow)}}));
    }
}

// A title above a table's names and the rule under them (psql's \pset
// title, centred over the names) is no row, whatever it holds, and said:
// the table's rows are read by its rule, as without the title; -header on
// the title takes the names from the line below it. The values are those
// psql was given.
TEST(DataFiles, ATitleAboveATablesNamesAndRuleIsPassedOverAndSaid)
{
    const Curves psqlCurves{{0, {{0.5, -5331}, {1, 17}, {2, 902}}}, {1, {{0.5, -9.25}, {1.5, 4.125}, {2, 0.0625}}}};
    const struct {
        const char* file;
        const char* options;
        const char* title;
        QString xTitle;
        QStringList yTitles;
        QStringList errors; // beginnings
    } cases[] = {
        {"82_psql_title_words.txt", "-x 1 -y 3 4", "Station readings January 2026", "", {},
         {"Parsing Error: No number read in x or y columns."}},
        {"82_psql_title_words.txt", "-header 1 -x 1 -y 3 4", "Station readings January 2026", "t", {"n", "w"}, {}},
        {"83_psql_title_number.txt", "-x 1 -y 3 4", "Readings, 2026", "", {},
         {"Parsing Error: No number read in x or y columns."}},
        {"83_psql_title_number.txt", "-header 1 -x 1 -y 3 4", "Readings, 2026", "t", {"n", "w"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.options);
        const Loaded l = loadCommand(QStringLiteral("kro -f %1 %2").arg(realFile(c.file), QLatin1String(c.options)));
        EXPECT_EQ(l.curves, psqlCurves);
        EXPECT_EQ(l.thread->xTitle(), c.xTitle);
        EXPECT_EQ(l.thread->yTitles(), c.yTitles);
        const QStringList notes = l.events->notes();
        EXPECT_EQ(notes.size(), 1) << l.events->lineErrors.join('\n').toStdString();
        if (notes.size() != 1)
            continue;
        EXPECT_TRUE(notes[0].contains(
            QStringLiteral("\"%1\" stands above the table's names and the rule under them, as its title: it was "
                           "passed over.")
                .arg(QLatin1String(c.title))))
            << notes[0].toStdString();
        EXPECT_FALSE(notes[0].contains("second table")) << notes[0].toStdString();
        const QStringList errors = l.events->errors();
        EXPECT_EQ(errors.size(), c.errors.size()) << errors.join('\n').toStdString();
        for (int i = 0; i < std::min(errors.size(), c.errors.size()); ++i)
            EXPECT_TRUE(errors[i].startsWith(c.errors[i])) << errors[i].toStdString();
    }
    // A caption above an aligned table's names and its rule of dashes.
    const TextCase captioned[] = {
        {"a caption above names over dashes", "Calibration 7, 2026-02-27\n  t      v\n---  -----\n0.5   1.25\n1.0    2.5\n",
         "-header 1 -x 1 -y 2", {{0, {{0.5, 1.25}, {1, 2.5}}}},
         "\"Calibration 7, 2026-02-27\" stands above the table's names"},
    };
    expectLoaded(captioned, "captioned.txt");
}

// A large table read in parts gives what reading it in order gives where
// its rows stand below other lines, and where it ends before the end of the
// file (a count of rows, the next block of columns): the lines after it are
// read by none.
TEST(DataFiles, ALargeTableBesideOtherLinesReadsAlikeInPartsAndInOrder)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "one core: no parts";
    constexpr int kRows = 40000;
    std::string framed = "Calibration of sensor 7\n", psql = " t | v \n---+---\n", blocks = "  time_s  volts\n";
    std::string titled = "   Readings, 2026\n" + psql;
    Curves framedCurves, psqlCurves, blockCurves;
    for (int i = 0; i < kRows; ++i) {
        const std::string t = std::to_string(i), v = std::to_string(i % 7) + ".25";
        framed += "| " + t + " | " + v + " |\n";
        psql += " " + t + " | " + v + "\n";
        titled += " " + t + " | " + v + "\n";
        blocks += std::to_string(i + 1) + " " + t + " " + v + "\n";
        framedCurves[0].emplace_back(i, (i % 7) + 0.25);
    }
    psqlCurves = framedCurves;
    // (The rows' names, 1 to kRows, as x.)
    for (int i = 0; i < kRows; ++i)
        blockCurves[0].emplace_back(i + 1, i);
    psql += "(" + std::to_string(kRows) + " rows)\n\n t | w \n---+---\n 1 | 99\n(1 row)\n";
    blocks += "     amps\n";
    for (int i = 0; i < kRows; ++i)
        blocks += std::to_string(i + 1) + " 99\n";
    const struct {
        const char* what;
        const std::string* text;
        const char* options;
        const Curves* curves;
        const char* noteLine;
        bool inParts = false; // read in parts to its end (else in order may take over)
    } cases[] = {
        {"framed rows under a title", &framed, "-x 1 -y 2", &framedCurves, "1 line above the rows framed by bars"},
        {"a psql result and a second one", &psql, "-header 1 -x 1 -y 2", &psqlCurves,
         "begins a second table (\"t | w\")"},
        {"R's print in blocks", &blocks, "-header 1 -x 1 -y 2", &blockCurves, "begins another block of columns"},
        {"a psql result under its title", &titled, "-header 1 -x 1 -y 2", &psqlCurves,
         "\"Readings, 2026\" stands above the table's names", true},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [parts, inOrder] = loadInPartsAndInOrder(dir, *c.text, QLatin1String(c.options), std::int64_t(1) << 17);
        EXPECT_EQ(inOrder.curves, *c.curves);
        EXPECT_EQ(parts.curves, *c.curves);
        ASSERT_EQ(inOrder.events->notes().size(), 1);
        EXPECT_EQ(parts.events->notes(), inOrder.events->notes());
        EXPECT_TRUE(inOrder.events->notes()[0].contains(QLatin1String(c.noteLine))) << inOrder.events->notes()[0].toStdString();
        EXPECT_TRUE(parts.events->errors().isEmpty()) << parts.events->errors().join('\n').toStdString();
        if (c.inParts) {
            EXPECT_FALSE(parts.events->messages.filter("parts at once").isEmpty());
        }
    }
}

// What -skip and -header pass over of a table drawn for people keeps its
// rows in their columns: -skip over the names and the rule of an aligned
// table (its rule still cuts the rows: a blank cell stays in its column),
// -header on the rule under names one of which holds a blank, and -header on
// a box's top frame with -skip over its names and rule (its first row kept).
TEST(DataFiles, WhatSkipAndHeaderPassOverOfADrawnTableKeepsItsColumns)
{
    const QByteArray aligned = " t   rate   temp\n---  ----  -----\n0.5  1.25   21.5\n1.0        21.75\n1.5  2.5    22\n";
    const QByteArray blankName = "t    flux err  w\n---  --------  ---\n1    0.5       3\n2              4\n3    0.7       5\n";
    const QByteArray box = "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
                           "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90\n"
                           "\xE2\x94\x82 t \xE2\x94\x82 v    \xE2\x94\x82\n"
                           "\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xBC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
                           "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xA4\n"
                           "\xE2\x94\x82 1 \xE2\x94\x82 0.5  \xE2\x94\x82\n"
                           "\xE2\x94\x82 2 \xE2\x94\x82 0.75 \xE2\x94\x82\n"
                           "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xB4\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
                           "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98\n";
    const TextCase cases[] = {
        {"-skip over the names and the rule", aligned, "-skip 2 -x 1 -y 2 3",
         {{0, {{0.5, 1.25}, {1.5, 2.5}}}, {1, {{0.5, 21.5}, {1, 21.75}, {1.5, 22}}}}, "Column 2: 1 missing value", "fewer"},
        {"-header on the rule under a name with a blank", blankName, "-header 2 -x 1 -y 3",
         {{0, {{1, 3}, {2, 4}, {3, 5}}}}, ""},
        {"-header on a box's top frame, -skip over its names and rule", box, "-header 1 -skip 2 -x 1 -y 2",
         {{0, {{1, 0.5}, {2, 0.75}}}}, ""},
    };
    expectLoaded(cases, "drawn.txt");
    QTemporaryDir dir;
    EXPECT_EQ(loadText(dir, "named.txt", blankName, "-header 2 -x 1 -y 3").thread->yTitle(), "w");
}

// Each file of a command is read as it would be alone: what the rows of the
// first left the reader set to (a table begun, rows of no number held back
// until the next table is ruled out) does not reach the second, whose names
// line read as a row is counted as the first file's is.
TEST(DataFiles, EachFileOfACommandIsReadAsItWouldBeAlone)
{
    QTemporaryDir dir;
    const QString a = writeText(dir, "a.txt", "t v\n1 2\n3 4\n");
    const QString b = writeText(dir, "b.txt", "t v\n5 6\n");
    const Loaded l = loadCommand(QStringLiteral("kro -f %1 %2 -x 0 -y 2").arg(a, b));
    const QStringList notes = l.events->notes();
    ASSERT_EQ(notes.size(), 2) << l.events->lineErrors.join('\n').toStdString();
    for (const QString& note : notes)
        EXPECT_TRUE(note.contains("Column 2: 1 field holds text and no number (first \"v\")")) << note.toStdString();
    EXPECT_EQ(l.curves, (Curves{{0, {{1, 2}, {2, 4}}}, {1, {{1, 6}}}}));
}
