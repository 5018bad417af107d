// The column-role table: the preview of a file's first lines, the role
// boxes above it, the rule that a role belongs to one column, and files that
// cannot be shown.
#include "importsetup/combotable.h"

#include "core/exceptions.h"
#include "core/markupbounds.h"
#include "import/readnotes.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include "support/files.h"
#include "support/markuptraps.h"
#include "support/qtprinters.h"

namespace {

// The real files the loader's tests read (tests/import/data/realfiles).
QString realFile(const char* name)
{
    return QDir::cleanPath(QStringLiteral(KRO_TEST_DATA_DIR "/../../import/data/realfiles/") + QLatin1String(name));
}

class Table : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString write(const QString& name, const QByteArray& bytes) { return kro::test::writeFile(dir.filePath(name), bytes); }

    static QString cell(const ComboTable& t, int row, int column)
    {
        if (const auto* label = qobject_cast<QLabel*>(t.preview()->cellWidget(row, column)))
            return label->text();
        const QTableWidgetItem* item = t.preview()->item(row, column);
        return item ? item->text() : QString();
    }
    static QStringList row(const ComboTable& t, int r)
    {
        QStringList cells;
        for (int c = 0; c < t.columnCount(); ++c)
            cells << cell(t, r, c);
        return cells;
    }
    static QStringList rowLabels(const ComboTable& t)
    {
        QStringList labels;
        for (int r = 0; r < t.preview()->rowCount(); ++r)
            labels << t.preview()->verticalHeaderItem(r)->text();
        return labels;
    }
    static QStringList roles(const ComboTable& t)
    {
        QStringList r;
        for (int c = 0; c < t.columnCount(); ++c)
            r << t.headerSelection(c);
        return r;
    }
    static QStringList entries(const ComboTable& t, int column)
    {
        QStringList e;
        for (int i = 0; i < t.roleBox(column)->count(); ++i)
            e << t.roleBox(column)->itemText(i);
        return e;
    }
    // A numbered file: line n holds "n", "n*10" and "n*100".
    QString numbered(int lines)
    {
        QByteArray b;
        for (int n = 1; n <= lines; ++n)
            b += QByteArray::number(n) + " " + QByteArray::number(n * 10) + " " + QByteArray::number(n * 100) + "\n";
        return write(QStringLiteral("numbered.dat"), b);
    }

    QTemporaryDir dir;
};

// Column names read from a file's header are shown as written: markup in
// them, in any spelling that names a pipe, is never read.
TEST_F(Table, ColumnNamesFromTheHeaderAreShownAsWritten)
{
    kro::test::PipeTrap trap;
    kro::test::CurrentFolder inTrapFolder(trap.folder());
    kro::test::RecordingResourceRule recorder;
    // One quoted header field per spelling (single quotes inside), each a
    // name the toolkit would read as an image or background of the pipe.
    QStringList names{"time"};
    for (const kro::test::HostileMarkup& m : kro::test::hostileMarkups(trap)) {
        QString name = m.text;
        name.replace('"', '\'');
        if (!name.contains('\n') && !kro::richTextProblem(name).isEmpty())
            names << name;
    }
    ASSERT_GE(names.size(), 10);
    QByteArray file = "\"" + names.join("\"\t\"").toUtf8() + "\"\n";
    for (int row = 0; row < 3; ++row)
        file += QByteArray("1\t").repeated(int(names.size())) + "\n";
    ComboTable t;
    t.show();
    t.readFile(write("h.dat", file), 1, 0);
    ASSERT_EQ(row(t, 0), names);
    for (int c = 0; c < names.size(); ++c) {
        const auto* label = qobject_cast<QLabel*>(t.preview()->cellWidget(0, c));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << c;
    }
    t.grab();
    EXPECT_EQ(trap.openings(), 0);
    EXPECT_TRUE(recorder.asked().isEmpty()) << recorder.asked().join(' ').toStdString();
}

} // namespace

TEST(ComboTableRoles, OneColumnOffersY1AloneMoreColumnsTheFullList)
{
    EXPECT_EQ(ComboTable::roleList(1), QStringList{"y1"});
    EXPECT_EQ(ComboTable::roleList(3),
              (QStringList{"-", "x", "y1", "y2", "y3", "k", "date", "time", "datetime"}));
}

TEST_F(Table, FieldsSplitAtSeparatorsAndApostrophesDropTheRest)
{
    ComboTable t;
    t.readFile(write("f.dat", "1,2;3 4\nab'cd 5\n'q 6 7\n"), 0, 0);
    ASSERT_EQ(t.columnCount(), 4);
    EXPECT_EQ(row(t, 0), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(row(t, 1), (QStringList{"ab", "5", "", ""}));
    EXPECT_EQ(row(t, 2), (QStringList{"", "6", "7", ""}));
    EXPECT_EQ(t.preview()->rowCount(), ComboTable::kPreviewRows);
    EXPECT_EQ(row(t, 3), (QStringList{"", "", "", ""}));
    EXPECT_TRUE(t.readProblem().isEmpty());
    // Role boxes stand above the columns, each as wide as its column.
    ASSERT_EQ(t.roleRow()->columnCount(), 4);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(t.roleRow()->columnWidth(c), t.preview()->columnWidth(c));
}

TEST_F(Table, HeaderAndSkipChooseTheLinesAndLabelTheRowsWithLineNumbers)
{
    QByteArray b = "line1\nline2\n\"time stamp\",volts;amps\n";
    for (int n = 4; n <= 40; ++n)
        b += QByteArray::number(n) + " 0 0\n";
    const QString path = write("h.dat", b);
    ComboTable t;
    t.readFile(path, 3, 2);
    EXPECT_EQ(row(t, 0), (QStringList{"time stamp", "volts", "amps"}));
    EXPECT_EQ(row(t, 1).first(), QStringLiteral("6")) << "the first data row is line 6";
    EXPECT_EQ(rowLabels(t).mid(0, 3), (QStringList{"3", "6", "7"}));
    EXPECT_EQ(rowLabels(t).last(), QStringLiteral("19"));
    const auto* label = qobject_cast<QLabel*>(t.preview()->cellWidget(0, 0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);

    // Without a header the rows are the file's lines after the skipped ones,
    // and no header name is left in row 0.
    t.readFile(path, 0, 30);
    EXPECT_EQ(row(t, 0).first(), QStringLiteral("31"));
    EXPECT_EQ(rowLabels(t).first(), QStringLiteral("31"));
    EXPECT_FALSE(t.preview()->cellWidget(0, 0));
    // Rows past the file's end are empty: nothing stays from the earlier reading.
    EXPECT_EQ(row(t, 9).first(), QStringLiteral("40"));
    for (int r = 10; r < ComboTable::kPreviewRows; ++r)
        EXPECT_EQ(row(t, r).join(QString()), QString()) << r;
}

TEST_F(Table, TooLargeAHeaderOrSkipLeavesTheRowsAndSaysWhy)
{
    ComboTable t;
    const QString path = numbered(5);
    t.readFile(path, 0, 0);
    const QStringList first = row(t, 0), second = row(t, 1);
    for (auto [header, skip] : {std::pair{9, 0}, std::pair{0, 7}, std::pair{2, 4}}) {
        testing::internal::CaptureStderr();
        t.readFile(path, header, skip);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Error. Skip parameter too large. Not enough points to continue.\n");
        EXPECT_EQ(row(t, 1), second) << header << " " << skip;
        EXPECT_FALSE(t.readProblem().isEmpty());
    }
    // Only a header row that could be read shows its new names.
    EXPECT_EQ(row(t, 0), (QStringList{"2", "20", "200"}));
    EXPECT_NE(row(t, 0), first);
}

TEST_F(Table, DefaultRolesAndOneRolePerColumn)
{
    ComboTable one;
    QSignalSpy oneSelected(&one, &ComboTable::columnSelected);
    one.readFile(write("one.dat", "1\n2\n"), 0, 0);
    one.assignDefaultRoles();
    EXPECT_EQ(entries(one, 0), QStringList{"y1"});
    EXPECT_EQ(roles(one), QStringList{"y1"});
    ASSERT_EQ(oneSelected.size(), 1);
    EXPECT_EQ(oneSelected[0][1].toString(), QStringLiteral("y1"));

    ComboTable t;
    t.readFile(numbered(3), 0, 0);
    QSignalSpy selected(&t, &ComboTable::columnSelected);
    QSignalSpy removed(&t, &ComboTable::columnRemoved);
    t.assignDefaultRoles();
    EXPECT_EQ(roles(t), (QStringList{"x", "y1", "-"}));
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[0][0].toInt(), 0);
    EXPECT_EQ(selected[1][1].toString(), QStringLiteral("y1"));

    // The user picks "x" for the third column: the first falls back to "-".
    selected.clear();
    t.roleBox(2)->setCurrentIndex(t.roleBox(2)->findText(QStringLiteral("x")));
    EXPECT_EQ(roles(t), (QStringList{"-", "y1", "x"}));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][0].toInt(), 0);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].toInt(), 2);
    EXPECT_EQ(selected[0][1].toString(), QStringLiteral("x"));

    // "-" removes the column's role.
    removed.clear();
    t.roleBox(1)->setCurrentIndex(0);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][0].toInt(), 1);

    // A role the list lacks is appended; quiet settings signal nothing.
    selected.clear();
    t.setColumnRole(1, QStringLiteral("y7"), true);
    EXPECT_EQ(t.headerSelection(1), QStringLiteral("y7"));
    EXPECT_EQ(entries(t, 1).last(), QStringLiteral("y7"));
    EXPECT_TRUE(selected.isEmpty());
    t.setColumnRole(0, QStringLiteral("y7"), false);
    EXPECT_EQ(roles(t), (QStringList{"y7", "-", "x"}));
    EXPECT_EQ(selected.size(), 1);

    // Removing the selected entry falls back to the first.
    t.removeRoleEntry(0, QStringLiteral("y7"));
    EXPECT_EQ(t.headerSelection(0), QStringLiteral("-"));
    EXPECT_FALSE(entries(t, 0).contains(QStringLiteral("y7")));
}

TEST_F(Table, RebuildingKeepsEachColumnsRoleAndTheColumnsOnlyGrow)
{
    ComboTable t;
    const QString path = write("grow.dat", "1 2\n");
    t.readFile(path, 0, 0);
    t.assignDefaultRoles();
    write("grow.dat", "1 2 3 4\n");
    t.readFile(path, 0, 0);
    EXPECT_EQ(roles(t), (QStringList{"x", "y1", "-", "-"}));
    EXPECT_EQ(entries(t, 3), ComboTable::roleList(4));
    write("grow.dat", "1\n");
    t.readFile(path, 0, 0);
    EXPECT_EQ(t.columnCount(), 4);
    EXPECT_EQ(roles(t), (QStringList{"x", "y1", "-", "-"}));
}

TEST_F(Table, FilesWithoutDataShowWhyAndKeepWhatWasShown)
{
    ComboTable t;
    QSignalSpy errors(&t, &ComboTable::fileReadError);
    t.readFile(write("blank.dat", "\n  \n,;\n"), 0, 0);
    EXPECT_EQ(t.columnCount(), 0);
    ASSERT_EQ(t.roleRow()->columnCount(), 1);
    EXPECT_EQ(t.roleRow()->item(0, 0)->text(), QStringLiteral("NO DATA DETECTED"));
    EXPECT_TRUE(t.roleRow()->horizontalHeader()->isHidden());
    EXPECT_FALSE(t.readProblem().isEmpty());
    EXPECT_TRUE(errors.isEmpty());

    t.readFile(write("empty.dat", ""), 0, 0);
    EXPECT_EQ(t.readProblem(), QStringLiteral("The file is empty."));

    // Data arriving later brings the role boxes back.
    t.readFile(numbered(2), 0, 0);
    EXPECT_EQ(t.columnCount(), 3);
    EXPECT_TRUE(t.roleBox(0));
    EXPECT_FALSE(t.roleRow()->horizontalHeader()->isHidden());

    for (const QString& bad : {dir.filePath("missing.dat"), write("bin.dat", QByteArray("1\0 2\n", 5)),
                               write("u16.dat", QByteArray("\xFF\xFE" "1\0\n\0", 6))}) {
        errors.clear();
        t.readFile(bad, 0, 0);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0][0].toString(), bad);
        EXPECT_TRUE(t.readFailed());
        EXPECT_FALSE(t.readProblem().isEmpty());
        EXPECT_EQ(row(t, 0), (QStringList{"1", "10", "100"})) << "the preview keeps its rows";
    }
}

TEST_F(Table, AHugeSparseFileShowsItsFirstLines)
{
    const QString path = numbered(40);
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), off_t(1) << 30), 0);
    ComboTable t;
    t.readFile(path, 0, 0);
    EXPECT_EQ(row(t, 14), (QStringList{"15", "150", "1500"}));
    // Asking for lines beyond the text reaches the hole, which ends it.
    testing::internal::CaptureStderr();
    t.readFile(path, 0, 1000);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(t.readProblem().isEmpty());
}

TEST_F(Table, ManyColumnsAreCutAtTheBound)
{
    QByteArray line;
    for (int i = 0; i < ComboTable::kMaxColumns + 50; ++i)
        line += QByteArray::number(i) + " ";
    ComboTable t;
    t.readFile(write("wide.dat", line + "\n"), 0, 0);
    EXPECT_EQ(t.columnCount(), ComboTable::kMaxColumns);
    EXPECT_TRUE(t.readProblem().contains(QString::number(ComboTable::kMaxColumns)));
}

TEST_F(Table, BadColumnNumbersAndScrolling)
{
    ComboTable t;
    t.readFile(numbered(3), 0, 0);
    EXPECT_TRUE(t.headerSelection(3).isNull());
    try {
        t.headerSelection(-2);
        FAIL() << "a negative column must raise";
    } catch (const kroexception& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("Error: Invalid column number (-2) passed to ComboTable::headerSelection().\n", 0), 0u);
        EXPECT_NE(text.find("issue tracker"), std::string::npos);
    }

    // The role row follows the preview's horizontal scroll bar.
    ComboTable wide;
    QByteArray line;
    for (int i = 0; i < 40; ++i)
        line += "123456789 ";
    wide.readFile(write("scroll.dat", line + "\n"), 0, 0);
    wide.resize(300, 400);
    wide.show();
    QScrollBar* bar = wide.preview()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    EXPECT_EQ(wide.roleRow()->horizontalScrollBar()->value(), bar->value());
}

// The import setup's hint for a column of dates takes the order of day and
// month from the rows shown, as the loader's note does from its first rows.
TEST_F(Table, ThePreviewsDateHintTakesTheOrderFromTheRowsShown)
{
    struct Case {
        const char* name;
        QString file;
        const char* hint;
        const char* lacks;
    };
    const Case cases[] = {
        {"a French ledger", realFile("44_nbsp_thousands_semicolon.csv"),
         "If the column holds dates, give it the role date with the format %d/%m/%Y.", "%m/%d/%Y"},
        {"a month above 12 second", write(QStringLiteral("us.csv"), "Date,v\n1/2/2026,1\n1/13/2026,2\n"),
         "give it the role date with the format %m/%d/%Y.", "%d/%m/%Y"},
        {"no number above 12", write(QStringLiteral("open.csv"), "Date,v\n1/2/2026,1\n1/3/2026,2\n"),
         "give it the role date with the format %d/%m/%Y if the day comes first, %m/%d/%Y if the month does.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComboTable t;
        t.readFile(c.file, 1, 0);
        const QString note = kro::import::describeNotes(t.readNotes(), QStringLiteral("The lines shown"),
                                                        kro::import::NoteFor::ImportSetup);
        EXPECT_TRUE(note.contains(QLatin1String(c.hint))) << note.toStdString();
        if (*c.lacks) {
            EXPECT_FALSE(note.contains(QLatin1String(c.lacks))) << note.toStdString();
        }
    }
}

// The preview splits rows as the loader does: the file's separator style,
// empty fields in their places, quoted fields whole, header names over the
// columns they name; comment lines are no rows. What a load would leave out
// or read doubtfully is noted.
TEST_F(Table, ThePreviewShowsTheColumnsTheLoaderReads)
{
    struct Case {
        const char* file;          // in data/realfiles, or written from text
        int header;
        QStringList first, second; // preview rows 0 and 1
        QString firstLabel;        // the line number of the first data row
        QStringList noteLines = {}; // parts of the note; none: no note
        QStringList noteLacks = {}; // what the note must not say
        QByteArray text = {};       // the file's text, when not a real file
    };
    const Case cases[] = {
        {"01_empty_field_shift.csv", 1, {"t", "a", "b", "c"}, {"1", "10", "20", "30"}, "2",
         {"Column 2: 1 missing value (empty, NA, NaN, n/a, null, ., - or a spreadsheet error such as #N/A) was left out."}},
        {"15_empty_tab_field.tsv", 0, {"a", "b", "c"}, {"1", "", "3"}, "1", {"Column 2: 1 missing value"}},
        {"05_quoted_field_with_blank.csv", 1, {"", "mpg", "cyl"}, {"Mazda RX4", "21", "6"}, "2", {}},
        {"06_quoted_field_with_comma.csv", 1, {"id", "label", "v"}, {"1", "rate, total", "5"}, "2", {}},
        {"09_header_names_with_blanks.csv", 1, {"Year", "Art and Performance", "Computer Science", "Adj. Close*"},
         {"1970", "1", "2", "3"}, "2", {}},
        {"11_header_one_name_fewer.txt", 1, {"", "a", "b"}, {"r1", "1", "2"}, "2", {}},
        {"12_decimal_comma_semicolon.csv", 1, {"", "Wind", "Temp"}, {"1", "7,4", "67"}, "2", {}},
        {"07_date_read_as_x.csv", 1, {"Date", "Close"}, {"19-Sep-03", "29.96"}, "2",
         {"Column 1: 3 fields hold text after a number (first \"19-Sep-03\", read as 19)",
          "If the column holds dates, give it the role date with the format %d-%b-%y."}},
        {"08_comment_line_with_number.dat", 0, {"1.0", "2.0", "3.0"}, {"2.0", "3.0", "4.0"}, "2",
         {"1 comment line (starting with #) was passed over."}},
        {"14_number_spellings.csv", 1, {"x", "y"}, {"1", "nan"}, "2",
         {"Column 2: 1 missing value", "Column 2: 1 infinite value (first \"inf\") was left out with its row.",
          "Column 2: 1 field holds text after a number (first \"0x1A\", read as 26)",
          "Column 2: 1 field holds a number whose text goes on past it (first \"1 234\")"}},
        {"24_thousands_in_quotes.csv", 1, {"date", "close", "volume"}, {"2000-01-03", "1,455.22", "931,800,000"}, "2",
         {"Column 1: 2 fields hold text after a number"}, {"Column 2", "Column 3"}},
        {"25_thousands_semicolon.csv", 1, {"Datum", "Schluss", "Volumen"}, {"2000-01-03", "1.455,22", "931.800.000"},
         "2", {"Column 1: 2 fields hold text after a number"}, {"Column 2", "Column 3"}},
        {"27_spreadsheet_errors.csv", 1, {"date", "ratio"}, {"2012-01-01", "#DIV/0!"}, "2",
         {"Column 2: 4 missing values"}},
        // No header, an empty field between tabs in the first row: it stays
        // in its column.
        {"22_headerless_tab_empty_first_row.tsv", 0, {"1", "", "3"}, {"2", "20", "30"}, "1",
         {"Column 2: 1 missing value"}},
        {"unclear.csv", 1, {"t", "v"}, {"1", "1,5"}, "2",
         {"Column 2: 2 fields hold a number whose thousands separators or decimal mark are unclear (first \"1,5\"); "
          "they were left out as missing."},
         {}, "t,v\n1,\"1,5\"\n2,\"2,25\"\n3,\"1,455.5\"\n"},
        // A spreadsheet's quoted decimal commas, column by column: column 2
        // shows its decimal comma, column 3 never does.
        {"commas.csv", 1, {"t", "a", "c"}, {"1", "22,625", "22,625"}, "2",
         {"Column 3: 2 fields hold a quoted number whose comma may group thousands or be the decimal mark"},
         {"Column 2"}, "t,a,c\r\n1,\"22,625\",\"22,625\"\r\n2,\"-12,5\",\"999,625\"\r\n"},
        // psql's wrapped format: the cut cells noted, the lines of their
        // rests no rows.
        {"wrapped.txt", 1, {"id", "v", "w", "site"}, {"----", "---------", "-------", "---------"}, "2",
         {"Column 2: 2 fields hold a number whose text goes on past it (first \"-276543.\")",
          "Column 3: 2 fields hold a number whose text goes on past it (first \"113.6.\")"},
         {"missing value", "text and no number", "text after a number"},
         " id |    v    |   w   |  site   \n----+---------+-------+---------\n  1 | -276543.| 113.6.| Ciudad .\n"
         "    |..210988 |.   25 |.de Mexi.\n    |         |       |.co\n  2 |     0.5 | -2.25 | Oslo\n"
         "  3 | 1234567.| -9.12.| Lyon\n    |.     .5 |.    5 | \n  4 |    -7.5 |  12.0 | Graz\n(4 rows)\n"},
        // Names with commas read as a row: the numbers below decide.
        {"30_semicolon_header_names_with_commas.csv", 0, {"Nr", "Temp, °C", "Druck, bar", "Notiz"},
         {"0", "3,33", "1,0088", "ok"}, "1", {}},
        // Decimal commas in one column: points group thousands in another.
        {"31_thousands_whole_numbers_decimal_comma.csv", 1, {"Datum", "Druck", "Zaehler"},
         {"01.02.2026", "2,588", "19.855"}, "2",
         {"Column 1: 3 fields hold a number whose thousands separators or decimal mark are unclear (first "
          "\"01.02.2026\")",
          "If the column holds dates, give it the role date with the format %d.%m.%Y."},
         {"Column 2", "Column 3"}},
        {"33_name_with_blank_extra_field.txt", 1, {"name", "x", "y", ""}, {"ALFA", "1", "2", ""}, "2",
         {"1 row holds more than the 3 fields the header names (first \"SPIDER 2000 5 6\")"}},
        // A record continued after a trailing backslash is one row.
        {"34_continuation_lines.dat", 0, {"1", "2", "3", "7", "8"}, {"4", "5", "6", "9", "10"}, "2",
         {"1 comment line (starting with #) was passed over."}, {"Column"}},
        {"36_empty_last_field_and_short_row.csv", 1, {"a", "b", "c"}, {"1", "2", ""}, "2",
         {"Column 2: 2 missing values", "Column 3: 2 missing values"}, {"Column 1"}},
        // What spreadsheets and R write in European and US locales: split at
        // tabs only, whether the names are a header or a row; decimal commas
        // beside units decide; the commas of a US export group thousands.
        {"37_tab_decimal_comma_name_with_comma.txt", 1, {"Zeit", "Last, kN", "Weg, mm"}, {"0,5", "12,75", "3,1"}, "2", {}},
        {"37_tab_decimal_comma_name_with_comma.txt", 0, {"Zeit", "Last, kN", "Weg, mm"}, {"0,5", "12,75", "3,1"}, "1", {}},
        {"38_semicolon_commas_only_beside_units.csv", 1, {"Nr", "Menge", "Anteil", "Preis"},
         {"1", "245.310", "12,5 %", "1.245,50 \xE2\x82\xAC"}, "2",
         {"Column 3: 3 fields hold text after a number (first \"12,5 %\", read as 12.5)",
          "Column 4: 3 fields hold text after a number (first \"1.245,50 \xE2\x82\xAC\", read as 1245.5)"},
         {"Column 2"}},
        {"39_tab_decimal_comma_exponents.txt", 1, {"a", "b", "c"}, {"1,25", "3,5e-07", "-2,75E+03"}, "2", {}},
        {"40_tab_comma_thousands.txt", 1, {"Date", "Units", "Price"}, {"1/2/2026", "1,250", "$3.50"}, "2",
         {"Column 1: 3 fields hold text after a number (first \"1/2/2026\", read as 1)"}, {"Column 2"}},
        {"41_typographic_minus.csv", 1, {"t", "v"}, {"0", "\xE2\x88\x92" "1.25E\xE2\x88\x92" "03"}, "2", {}},
        {"42_fractions.csv", 1, {"n", "share"}, {"1", "1/4"}, "2", {}},
        {"43_localised_spreadsheet_errors.csv", 1, {"Nr", "Wert", "Rate"}, {"1", "2,5", "#NV"}, "2",
         {"Column 2: 2 missing values", "Column 3: 2 missing values"}},
        // Thousands grouped by no-break spaces, apostrophes, blanks between
        // tabs and lakh groups; fractions padded in quotes; more error words.
        {"44_nbsp_thousands_semicolon.csv", 1, {"Date", "Montant", "Nombre", "Taux"},
         {"02/01/2026", "12\xC2\xA0" "345,67", "1\xC2\xA0" "048\xC2\xA0" "576", "3,5%"}, "2",
         {"Column 1: 4 fields hold text after a number (first \"02/01/2026\", read as 2)",
          "Column 4: 4 fields hold text after a number (first \"3,5%\", read as 3.5)"},
         {"Column 2", "Column 3"}},
        {"45_narrow_nbsp_thousands_tab.txt", 1, {"t", "Puissance", "Compteur"},
         {"0,5", "14\xE2\x80\xAF" "289,423", "204\xE2\x80\xAF" "736\xE2\x80\xAF" "244"}, "2", {}},
        {"46_apostrophe_thousands.csv", 1, {"t", "Betrag", "Stueck"},
         {"1", "1'234.50", "12\xE2\x80\x99" "345\xE2\x80\x99" "678"}, "2", {}},
        {"47_blank_thousands_tab.txt", 1, {"t", "valeur", "nombre"}, {"0,0", "163 496,508", "58 212 109"}, "2", {}},
        {"47_blank_thousands_tab.txt", 0, {"t", "valeur", "nombre"}, {"0,0", "163 496,508", "58 212 109"}, "1", {}},
        {"48_indian_grouping.csv", 1, {"day", "amount", "count"}, {"1", "2,07,372.49", "12,12,657"}, "2", {}},
        {"49_padded_fractions.csv", 1, {"t", "Frac"}, {"1", "3   1/3  "}, "2", {}},
        {"50_more_error_words.csv", 1, {"t", "a", "b"}, {"1", "#N/D", "1.#INF00"}, "2",
         {"Column 2: 5 missing values", "Column 3: 2 missing values",
          "Column 3: 2 infinite values (first \"1.#INF00\") were left out with their rows."},
         {"text"}},
        // Fortran's exponents, signs after the number, the Arabic marks,
        // digits of other scripts (a comma between them separates no
        // fields) and C's %a: read, nothing to note.
        {"52_fortran_three_digit_exponent.txt", 0, {"0.0", "0.2500000-139", "2.500000E-140"},
         {"1.0", "0.2500000E-84", "2.500000E-085"}, "1", {}},
        {"53_trailing_minus.csv", 1, {"Item", "Balance", "Change"}, {"1", "1,250.50", "320.25-"}, "2", {}},
        {"54_arabic_marks_semicolon.csv", 1, {"Item", "Amount", "Rate"},
         {"1", "31\xD9\xAC" "250\xD9\xAB" "750", "-2\xD9\xAB" "50E-05"}, "2", {}},
        {"56_persian_and_devanagari_digits_tab.txt", 0, {"n", "fa", "hi"},
         {"0", "\xDB\xB1\xDB\xB5\xD9\xAC\xDB\xB2\xDB\xB3\xDB\xB4\xD9\xAB\xDB\xB1\xDB\xB2\xDB\xB5",
          "\xE0\xA5\xA7\xE0\xA5\xAB,\xE0\xA5\xA8\xE0\xA5\xA9\xE0\xA5\xAA.\xE0\xA5\xA7\xE0\xA5\xA8\xE0\xA5\xAB"},
         "1", {}},
        {"58_hex_floats.csv", 1, {"n", "value"}, {"0", "0x1.999999999999ap-4"}, "2", {}},
        // The sign after a number beside the Arabic marks: read.
        {"59_arabic_marks_trailing_sign.csv", 1, {"Date", "Debit", "Net", "Units"},
         {"12/03/2026", "48\xD9\xAC" "250\xD9\xAB" "75-", "0\xD9\xAB" "25+", "2\xD9\xAC" "048-"}, "2",
         {"Column 1: 4 fields hold text after a number"}, {"Column 2", "Column 3", "Column 4"}},
        // An aligned table: under its rule, or with its names and rows in
        // line, each column keeps its fields, a blank one too.
        {"60_aligned_table_blank_field.txt", 1, {"id", "t", "rate", "temp", "flag"},
         {"--", "---", "-------", "-----", "----"}, "2", {"Column 3: 1 missing value"}, {"fewer", "Column 4"}},
        {"65_aligned_table_blank_field_no_rule.txt", 1, {"id", "t", "rate", "temp", "flag"},
         {"1", "0.5", "0.00325", "21.5", "a"}, "2", {"Column 3: 1 missing value"}, {"fewer", "Column 4"}},
        {"63_column_t_blank_cells.txt", 1, {"id", "a", "b", "c"}, {"1", "2.5", "", "7"}, "2",
         {"Column 2: 1 missing value", "Column 3: 1 missing value", "Column 4: 1 missing value"}, {"fewer"}},
        // Tables drawn with borders: cut at the bars of their rule, which
        // holds no data, as psql's count of rows does not.
        {"64_psql_aligned_null.txt", 1, {"id", "v", "w"}, {"----", "-------", "------"}, "2",
         {"Column 2: 1 missing value"}, {"Column 1", "Column 3", "fewer", "more"}},
        {"65_sqlite_box_null.txt", 2, {"id", "v", "w"},
         {"\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80",
          "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80",
          "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"},
         "3", {"Column 2: 1 missing value"}, {"Column 1", "Column 3", "fewer", "more"}},
        // Rows framed by bars without a rule: cut at their bars, the frame's
        // bars no columns, a blank cell empty in its own column; the names of
        // an issue tracker's markup between doubled bars.
        {"72_bars_without_rule.txt", 1, {"a", "station", "n", "v", "ratio", "when", "last"},
         {"nan", "\xC3\x85lesund fjord", "-38092", "-0.00292518", "0.834336", "2026-02-27 00:00", "2.5774"}, "2",
         {"Column 1: 1 missing value"}, {"Column 2", "Column 3", "Column 4", "fewer", "more"}},
        {"74_fixed_width_bars_blank_cells.txt", 1, {"a", "station", "n", "v", "ratio", "last"},
         {"", "\xC3\x85lesund fjord", "-38092", "-0.002925182246327349", "0.8343355463857045", "2.5774"}, "2",
         {"Column 1: 1 missing value"}, {"Column 2", "Column 3", "Column 4", "fewer", "more"}},
        // sqlite3's list mode: split at its bars, a date-time with a blank
        // one field.
        {"66_sqlite_list_pipes.txt", 1, {"id", "ts", "v"}, {"1", "2026-03-28 21:15:00", "2.5"}, "2",
         {"Column 2: 2 fields hold text after a number (first \"2026-03-28 21:15:00\", read as 2026)",
          "give it the role datetime with the format %Y-%m-%d %H:%M:%S."},
         {"Column 1", "Column 3"}},
        // Tables printed for reading whose cells hold blanks: cut at the
        // gaps every row leaves (R's row names and pandas' index a column
        // of no name), wide characters in the cells they show in (R, column
        // -t) or one each (pandas).
        {"70_r_print_data_frame.txt", 1, {"", "a", "site", "n", "v", "when", "last"},
         {"1", "NA", "\xC3\x85lesund fjord", "-18345", "-1.104284e+08", "2026-02-27 00:00", "1.8002"}, "2",
         {"Column 2: 1 missing value", "Column 3: 1 missing value", "Column 5: 1 missing value",
          "Column 6: 12 fields hold text after a number (first \"2026-02-27 00:00\", read as 2026)",
          "give it the role datetime with the format %Y-%m-%d %H:%M.", "Column 7: 1 missing value"},
         {"fewer", "more", "Column 4"}},
        {"71_pandas_to_string.txt", 1, {"", "a", "station", "n", "v", "ratio", "when", "last"},
         {"0", "NaN", "\xC3\x85lesund fjord", "-38092", "-2.925182e-03", "0.834336", "2026-02-27 00:00", "2.5774"}, "2",
         {"Column 2: 1 missing value", "Column 6: 1 missing value",
          "Column 7: 9 fields hold text after a number (first \"2026-02-27 00:00\", read as 2026)",
          "Column 8: 1 missing value"},
         {"fewer", "more", "Column 3", "Column 4", "Column 5"}},
        {"texts.txt", 1, {"a", "station", "n", "v", "when"}, {"1.5", "S\xC3\xA3o Paulo", "-3", "2.5e-08", "2026-02-27 00:00"},
         "2", {"Column 5: 3 fields hold text after a number (first \"2026-02-27 00:00\", read as 2026)"},
         {"fewer", "more", "Column 4"},
         "       a  station          n         v  when\n"
         "  1.5     S\xC3\xA3o Paulo       -3    2.5e-08  2026-02-27 00:00\n"
         " -2.25    Krak\xC3\xB3w          44   -0.125    2026-02-27 17:00\n"
         "  3       Z\xC3\xBCrich HB      -50    7         2026-02-28 10:00\n"},
        {"names.txt", 1, {"id", "site", "v"}, {"1", "New York", "2.5"}, "2", {}, {},
         " id  site       v\n  1  New York   2.5\n  2  Oslo      -1\n"},
        {"cjk.txt", 1, {"id", "\xE6\xB8\xA9\xE5\xBA\xA6", "\xE5\x8E\x8B\xE5\x8A\x9B"}, {"1", "20.5", "101.3"}, "2",
         {"Column 2: 1 missing value"}, {"fewer"},
         "id  \xE6\xB8\xA9\xE5\xBA\xA6  \xE5\x8E\x8B\xE5\x8A\x9B\n1   20.5  101.3\n2         102.0\n"},
        // tabulate's tsv: split at the tabs, the blanks that pad each cell
        // no part of it (pandas' sep="\t").
        {"73_tsv_padded_cells.txt", 1, {"a", "station", "n", "v", "ratio", "when", "last"},
         {"nan", "\xC3\x85lesund fjord", "-38092", "-0.00292518", "0.834336", "2026-02-27 00:00", "2.5774"}, "2",
         {"Column 1: 1 missing value", "Column 5: 1 missing value", "Column 7: 1 missing value"},
         {"fewer", "Column 3", "Column 4", "separate the fields"}},
        // R's write.table(dec = ","): blanks alone separate.
        {"rdec.txt", 1, {"", "a", "b"}, {"1", "1,25", "3,5e-07"}, "2", {}, {},
         "\"a\" \"b\"\n\"1\" 1,25 3,5e-07\n\"2\" 2,5 -1,125e-07\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ComboTable t;
        t.readFile(c.text.isEmpty() ? realFile(c.file) : write(QLatin1String(c.file), c.text), c.header, 0);
        EXPECT_EQ(t.columnCount(), c.first.size());
        EXPECT_EQ(row(t, 0), c.first);
        EXPECT_EQ(row(t, 1), c.second);
        EXPECT_EQ(rowLabels(t).at(c.header ? 1 : 0), c.firstLabel);
        EXPECT_TRUE(t.readProblem().isEmpty()) << t.readProblem().toStdString();
        const QString note = kro::import::describeNotes(t.readNotes(), QStringLiteral("The lines shown"),
                                                        kro::import::NoteFor::ImportSetup);
        if (c.noteLines.isEmpty()) {
            EXPECT_TRUE(note.isEmpty()) << note.toStdString();
        }
        for (const QString& line : c.noteLines)
            EXPECT_TRUE(note.contains(line)) << note.toStdString() << "\nlacks: " << line.toStdString();
        for (const QString& line : c.noteLacks)
            EXPECT_FALSE(note.contains(line)) << note.toStdString() << "\nholds: " << line.toStdString();
    }
}

// A grid table shows the columns of its rule whatever the lines skipped,
// its rows labelled with their lines; a header row given on its top frame or
// on its rule shows the names of the line beside it, labelled with that line.
TEST_F(Table, AGridTableKeepsTheColumnsOfItsRule)
{
    const QString path = write(QStringLiteral("grid.txt"), "+-------+-------+\n"
                                                           "|     t |     v |\n"
                                                           "+=======+=======+\n"
                                                           "|     1 |  -0.5 |\n"
                                                           "+-------+-------+\n"
                                                           "|     2 |       |\n"
                                                           "+-------+-------+\n");
    const struct {
        int header, skip;
        QString headerLabel;
        QString firstRow, firstLabel; // the first row whose cells hold data
    } cases[] = {
        {2, 0, "2", "1", "4"}, {2, 1, "2", "1", "4"}, {2, 2, "2", "2", "6"}, {2, 3, "2", "2", "6"},
        {1, 0, "2", "1", "4"}, {1, 1, "2", "1", "4"}, {1, 3, "2", "2", "6"}, {3, 0, "2", "1", "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "-header " << c.header << " -skip " << c.skip);
        ComboTable t;
        t.readFile(path, c.header, c.skip);
        EXPECT_TRUE(t.readProblem().isEmpty()) << t.readProblem().toStdString();
        ASSERT_EQ(t.columnCount(), 2);
        EXPECT_EQ(row(t, 0), (QStringList{"t", "v"}));
        const QStringList labels = rowLabels(t);
        EXPECT_EQ(labels[0], c.headerLabel);
        int r = 1;
        while (r < t.preview()->rowCount() && !row(t, r)[0].contains(QRegularExpression("^[0-9]+$")))
            ++r;
        ASSERT_LT(r, t.preview()->rowCount());
        EXPECT_EQ(row(t, r)[0], c.firstRow);
        EXPECT_EQ(labels[r], c.firstLabel);
        const QString note = kro::import::describeNotes(t.readNotes(), QStringLiteral("The lines shown"),
                                                        kro::import::NoteFor::ImportSetup);
        EXPECT_TRUE(note.contains(QStringLiteral("Column 2: 1 missing value"))) << note.toStdString();
        EXPECT_FALSE(note.contains(QStringLiteral("Column 1"))) << note.toStdString();
    }
}

// Names and texts in another character set than UTF-8 are shown in the set
// the lines show, as the loader reads them; a set told from a few words is a
// guess.
TEST_F(Table, NamesAndTextsOfAnotherCharacterSetAreShownInIt)
{
    struct Case {
        const char* name;
        QString file;
        QStringList names;
        QStringList first;
        const char* set; // empty: UTF-8
        bool guess;
    };
    const Case cases[] = {
        {"Shift_JIS", realFile("57_shift_jis_names.csv"), {"時刻 s", "電圧 V", "温度 °C"}, {"0", "1.25", "22.5"},
         "Shift_JIS", true},
        {"Windows-1250", realFile("62_windows_1250_texts.csv"), {"Místo", "Teplota", "Poznámka"},
         {"Šumava", "12,5", "déšť"}, "Windows-1250", true},
        {"Windows-1251",
         write("ru.csv", "\xC3\xEE\xF0\xEE\xE4;t;T\n\xCC\xEE\xF1\xEA\xE2\xE0;0;-5,5\n\xCA\xE0\xE7\xE0\xED\xFC;0;-7,25\n"),
         {"Город", "t", "T"}, {"Москва", "0", "-5,5"}, "Windows-1251", true},
        {"Windows-1251, many words",
         write("ru2.csv", "\xC3\xEE\xF0\xEE\xE4;\xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0\n\xCC\xEE\xF1\xEA\xE2"
                          "\xE0;-5,5\n\xCA\xE0\xE7\xE0\xED\xFC;-7,25\n"),
         {"Город", "Температура"}, {"Москва", "-5,5"}, "Windows-1251", false},
        // Russian names in KOI8-R, which the detector takes for Greek.
        {"KOI8-R",
         write("koi8r.csv", "t,\xEF\xC2\xDF\xA3\xCD,\xF3\xC9\xCC\xC1 \xD4\xCF\xCB\xC1,\xF5\xC7\xCF\xCC,\xFE\xC1\xD3\xD4"
                            "\xCF\xD4\xC1\n0,1.5,-0.25,12,50\n0.5,1.75,-0.5,\xCE\xC5\xD4,49.5\n1,2,-0.75,16,50.25\n"),
         {"t", "Объём", "Сила тока", "Угол", "Частота"}, {"0", "1.5", "-0.25", "12", "50"}, "KOI8-R", false},
        {"UTF-8", write("utf8.csv", "Gr\xC3\xB6\xC3\x9F" "e;t\n\xC3\xA4;1\n"), {"Größe", "t"}, {"ä", "1"}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComboTable t;
        t.readFile(c.file, 1, 0);
        EXPECT_EQ(row(t, 0), c.names);
        EXPECT_EQ(row(t, 1), c.first);
        EXPECT_EQ(t.textCodec().name(), QString::fromUtf8(c.set));
        EXPECT_EQ(t.textCodec().isGuess(), c.guess);
    }
}

// The preview shows what the loader reads of tables beside other lines:
// rows framed by bars below a title, cut at their bars (the title no row);
// the rows of a print up to where its next block of columns begins, or of a
// first table up to its count of rows, the note saying where the rest
// begins and which settings read it.
TEST_F(Table, ThePreviewShowsOneTableAtATimeAsTheLoaderReadsIt)
{
    const struct {
        const char* name;
        QByteArray text; // empty: the real file
        int header;
        QStringList first;     // the first data row shown
        int rowsShown;         // rows shown below the header row
        QStringList noteLines; // none: no note
    } cases[] = {
        {"75_org_results_table.org", "", 0, {"*", "Calibration"}, 5,
         {"2 lines above the rows framed by bars (first \"* Calibration\") were passed over"}},
        {"77_psql_two_results.txt", "", 1, {"--------", "---------"}, 4,
         {"Line 7 begins a second table (\"sensor | offset\")", "To read the second one, set Header to 7 and Skip to 0."}},
        {"76_pandas_print_wrapped.txt", "", 1, {"0", "0.0", "1.2004", "-0.02015", "19.981"}, 9,
         {"1 row of dots", "Line 12 begins another block of columns", "set Header to 12 and Skip to 0."}},
        // psql's title above the names: shown, no row; Header on it reads
        // the names below it.
        {"83_psql_title_number.txt", "", 0, {}, 8,
         {"\"Readings, 2026\" stands above the table's names and the rule under them, as its title"}},
        {"83_psql_title_number.txt", "", 1, {"-----", "------------", "-------", "--------"}, 6,
         {"\"Readings, 2026\" stands above the table's names and the rule under them, as its title"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComboTable t;
        t.readFile(c.text.isEmpty() ? realFile(c.name) : write(QLatin1String(c.name), c.text), c.header, 0);
        const int first = c.header ? 1 : 0;
        EXPECT_EQ(row(t, first).mid(0, c.first.size()), c.first);
        int shown = 0;
        for (int r = first; r < t.preview()->rowCount(); ++r)
            shown += row(t, r).join(QString()).isEmpty() ? 0 : 1;
        EXPECT_EQ(shown, c.rowsShown);
        const QString note = kro::import::describeNotes(t.readNotes(), QStringLiteral("The lines shown"),
                                                        kro::import::NoteFor::ImportSetup);
        EXPECT_EQ(note.isEmpty(), c.noteLines.isEmpty()) << note.toStdString();
        for (const QString& line : c.noteLines)
            EXPECT_TRUE(note.contains(line)) << note.toStdString() << "\nlacks: " << line.toStdString();
    }
    // Header on a title above the names: the names are those below it.
    ComboTable titled;
    titled.readFile(realFile("83_psql_title_number.txt"), 1, 0);
    EXPECT_EQ(row(titled, 0), (QStringList{"t", "k", "n", "w"}));
    EXPECT_EQ(rowLabels(titled).mid(0, 2), (QStringList{"2", "3"}));
    // A title above framed rows is shown but no row of the table: the
    // framed rows are cut at their bars, the title's words not noted.
    ComboTable t;
    t.readFile(write("title.txt", "Calibration of sensor 7\n| 2.0 | -0.75 | 0.12 |\n| 4.0 | -0.5  |      |\n"), 0, 0);
    EXPECT_EQ(row(t, 1).mid(0, 3), (QStringList{"2.0", "-0.75", "0.12"}));
    const QString note = kro::import::describeNotes(t.readNotes(), QStringLiteral("The lines shown"),
                                                    kro::import::NoteFor::ImportSetup);
    EXPECT_TRUE(note.contains("1 line above the rows framed by bars (first \"Calibration of sensor 7\")")) << note.toStdString();
    EXPECT_FALSE(note.contains("text")) << note.toStdString();
}

// A header row given on a line of a table's drawing beside which no line
// holds names: the line below it is shown as the first row, not lost.
TEST_F(Table, TheLineBelowADrawnHeaderRowWithoutNamesIsShown)
{
    ComboTable t;
    t.readFile(write("rule.txt", "-----  -----\n1.5 2\n2.5 3\n"), 1, 0);
    EXPECT_EQ(row(t, 1), (QStringList{"1.5", "2"}));
    EXPECT_EQ(rowLabels(t).at(1), "2");
    EXPECT_TRUE(kro::import::describeNotes(t.readNotes(), QStringLiteral("The lines shown"),
                                           kro::import::NoteFor::ImportSetup)
                    .contains("The header row is a line of the table's drawing"));
}
