// Live links of the plot tabs: texts announced and delivered the way the
// instrument panel and the web fetch do it (linkStatusChanged and
// newDeviceString), their rows turned into points of the link's plot, and
// the link commands that rows may carry.
#include "tabs/plotterctrl.h"

#include "plottabs_fixture.h"

#include "core/messages.h"
#include "plot/actionlabel.h"
#include "plot/plotdiag.h"
#include "plot/plotter.h"
#include "plot/rotlabel.h"
#include "platform/scriptedprompter.h"
#include "tabs/liveplotter.h"
#include "tabs/plotterquad.h"
#include "tabs/progressbar.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>


#include "support/qtprinters.h"
#include "support/test_env.h"
#include "support/plotprobe.h"

namespace {

using Points = std::vector<double>;

FileObject columns(int x, std::vector<int> ys, int key = -1)
{
    FileObject f(QStringLiteral("%Y-%m-%d"), QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("%H:%M:%S"));
    f.m_xColumn = x;
    f.m_yColumns.clear();
    for (int y : ys) {
        YColumn c;
        c.column = y;
        f.m_yColumns.push_back(c);
    }
    f.m_keyColumn = key;
    return f;
}

class LiveLinks : public PlotTabsTest {
protected:
    void TearDown() override
    {
        PlotTabsTest::TearDown();
        kro::setDebugMode(false);
    }

    void announce(const FileObject& f, int slide = -1, bool linked = true, const QString& label = "Scope")
    {
        ctrl->on_linkStatusChanged(label, f, slide, linked);
    }
    void send(const QString& text, const QString& label = "Scope")
    {
        bool ready = false;
        ctrl->on_newDeviceString(label, text, ready);
        EXPECT_TRUE(ready);
    }
    Plotter* plot(const QString& label = "Scope") const { return ctrl->findPlotter(label, 0); }
    Points points(int id, const QString& label = "Scope") const
    {
        const CurveData* c = plot(label) ? plot(label)->curve(id) : nullptr;
        return c ? Points(c->values.begin(), c->values.end()) : Points{};
    }
    QString curveTitle(int id) const { return plot()->legend()->itemText(id); }
    LivePlotter* link(const QString& label = "Scope") const
    {
        return ctrl->findLivePlotter(PlotterCtrl::liveKey(label));
    }
    // A fresh link of that label, reading the columns of f below `header`
    // rows after `skip` rows, is sent the text.
    void openAndSend(const QString& label, FileObject f, int header, const QString& text, int skip = 0)
    {
        f.m_header = header;
        f.m_skip = skip;
        transcripts.clear();
        announce(f, -1, true, label);
        send(text, label);
    }
    // The link's curves hold these points, and those with points carry
    // these titles (none given: titles not looked at).
    void expectCurves(const QString& label, const std::vector<Points>& curves, const QStringList& titles = {}) const
    {
        for (std::size_t k = 0; k < curves.size(); ++k) {
            EXPECT_EQ(points(int(k), label), curves[k]) << "curve " << k;
            if (!titles.isEmpty() && !curves[k].empty()) {
                EXPECT_EQ(plot(label)->legend()->itemText(int(k)), titles[int(k)]) << "curve " << k;
            }
        }
    }
    // The one note said holds `part`; no note is said where part is empty.
    void expectNote(const char* part) const
    {
        const QStringList notes = transcripts.filter(QRegularExpression("^Note: "));
        if (*part) {
            ASSERT_EQ(notes.size(), 1) << transcripts.join('\n').toStdString();
            EXPECT_TRUE(notes[0].contains(QLatin1String(part))) << notes[0].toStdString();
        } else {
            EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
        }
    }
};

} // namespace

TEST_F(LiveLinks, AnnouncingALinkMakesItsTabAndPlot)
{
    announce(columns(0, {1}));
    ASSERT_NE(plot(), nullptr);
    EXPECT_EQ(ctrl->tabText(ctrl->currentIndex()), "Scope");
    EXPECT_EQ(link()->m_plotter, plot());
    EXPECT_EQ(ctrl->livePlotterOf(plot()), link());
    EXPECT_EQ(link()->m_options.slide, -1);
    EXPECT_FALSE(link()->m_options.linked || link()->m_options.piped);

    // A link whose tab exists feeds the tab's active plot; a text without
    // announcement makes its link too.
    ctrl->on_newTab("Bench");
    Plotter* bench = ctrl->currentPlotter();
    send("1 5\n", "Bench");
    EXPECT_EQ(link("Bench")->m_plotter, bench);
    EXPECT_EQ(points(0, "Bench"), (Points{1, 5}));
    EXPECT_EQ(ctrl->count(), 3);
}

TEST_F(LiveLinks, RowsBecomePointsPerYColumnAcrossTexts)
{
    announce(columns(0, {1, 2}));
    send("1 10 100\n2 20");
    EXPECT_EQ(points(0), (Points{1, 10}));
    EXPECT_EQ(points(1), (Points{1, 100}));
    // The unfinished row is completed by the next text.
    send("0 200\n3,30;300\n");
    EXPECT_EQ(points(0), (Points{1, 10, 2, 200, 3, 30}));
    EXPECT_EQ(points(1), (Points{1, 100, 2, 200, 3, 300}));
    // A curve without a title is "Live_" and its number.
    EXPECT_EQ(curveTitle(0), "Live_1");
    EXPECT_EQ(curveTitle(1), "Live_2");
    // Re-announcing with linked false drops the kept row ("5 5" would have
    // become the complete row "5 50 500").
    send("4 40 400\n5 5");
    announce(columns(0, {1, 2}), -1, false);
    send("0 500\n6 60 600\n");
    EXPECT_EQ(points(0), (Points{1, 10, 2, 200, 3, 30, 4, 40}));
}

TEST_F(LiveLinks, SlideWindowKeepsTheNewestPoints)
{
    announce(columns(0, {1}), 3);
    send("1 1\n2 2\n");
    send("3 3\n4 4\n5 5\n");
    EXPECT_EQ(points(0), (Points{3, 3, 4, 4, 5, 5}));
}

TEST_F(LiveLinks, HeaderAndSkipCounts)
{
    FileObject f = columns(0, {1, 2});
    f.m_header = 2;
    f.m_skip = 1;
    announce(f);
    // Row 1 is no data, row 2 the titles, row 3 skipped, data from row 4.
    send("junk line\ntime, left, right\n9 9 9\n1 10 100\n2 20 200\n");
    EXPECT_EQ(points(0), (Points{1, 10, 2, 20}));
    EXPECT_EQ(plot()->xLabelWidget()->plainText(), "time");
    EXPECT_EQ(curveTitle(0), "left");
    EXPECT_EQ(curveTitle(1), "right");
    EXPECT_EQ(link()->m_source.m_header, -1);
    // Later texts have no title row; the skip count applies to each text.
    send("8 8 8\n3 30 300\n");
    EXPECT_EQ(points(0), (Points{1, 10, 2, 20, 3, 30}));
}

TEST_F(LiveLinks, KeyedRowsGetACurvePerKeyAndColumn)
{
    announce(columns(1, {2, 3}, 0));
    send("A 1 10 100\nB 1 11 110\nA 2 20 200\n");
    EXPECT_EQ(curveTitle(0), "A(1)");
    EXPECT_EQ(curveTitle(1), "A(2)");
    EXPECT_EQ(curveTitle(2), "B(1)");
    EXPECT_EQ(curveTitle(3), "B(2)");
    EXPECT_EQ(points(0), (Points{1, 10, 2, 20}));
    EXPECT_EQ(points(1), (Points{1, 100, 2, 200}));
    EXPECT_EQ(points(3), (Points{1, 110}));

    // One y column: the key is the title. A key that reads like another
    // key's curve name ("A(1)") is a key of its own.
    announce(columns(1, {2}, 0), -1, true, "Keys");
    send("A 1 5\nA(1) 1 6\nA 2 7\n", "Keys");
    Plotter* keys = plot("Keys");
    EXPECT_EQ(keys->legend()->itemText(0), "A");
    EXPECT_EQ(keys->legend()->itemText(1), "A(1)");
    EXPECT_EQ(points(0, "Keys"), (Points{1, 5, 2, 7}));
    EXPECT_EQ(points(1, "Keys"), (Points{1, 6}));

    // "clear" forgets the keys: they get ids from 0 again.
    send("cmd: clear\nB 3 8\n", "Keys");
    EXPECT_EQ(points(0, "Keys"), (Points{3, 8}));
    EXPECT_EQ(keys->legend()->itemText(0), "B");
}

TEST_F(LiveLinks, WithoutXColumnPointsAreNumbered)
{
    announce(columns(-1, {0}));
    send("5\n6\n7\n");
    send("8\n9\n");
    EXPECT_EQ(points(0), (Points{0, 5, 1, 6, 2, 7, 3, 8, 4, 9}));
}

TEST_F(LiveLinks, MergingEqualXOverwritesTheFirstMatch)
{
    FileObject f = columns(0, {1});
    f.m_mergeEqualX = true;
    announce(f);
    send("1 10\n2 11\n3 12\n2 13\n");
    // Within one text nothing merges; against the plot's points it does.
    EXPECT_EQ(points(0), (Points{1, 10, 2, 11, 3, 12, 2, 13}));
    send("2 20\n5 50\n");
    EXPECT_EQ(points(0), (Points{1, 10, 2, 20, 3, 12, 2, 13, 5, 50}));
}

TEST_F(LiveLinks, ReplacementModeReplacesOnlyWithAWholeText)
{
    FileObject f = columns(0, {1, 2});
    f.m_append = false;
    announce(f);
    send("1 10 100\n2 20 200\n");
    send("3 30 300\n");
    EXPECT_EQ(points(0), (Points{3, 30}));
    EXPECT_EQ(points(1), (Points{3, 300}));
    // A text of commands only, and an abandoned text, leave the points.
    send("cmd: title: Only a title\n");
    send("4 40 400\n5\n");
    EXPECT_EQ(points(0), (Points{3, 30}));
    EXPECT_EQ(plot()->title(), "Only a title");
}

TEST_F(LiveLinks, ARowWithoutItsFieldsAbandonsTheTextAndIsReportedOnce)
{
    announce(columns(0, {1}));
    send("1 10\n");
    send("2 20\n3\n4 40\n");
    send("5\n6 60\n");
    EXPECT_EQ(points(0), (Points{1, 10}));
    EXPECT_EQ(transcripts, QStringList{"Parsing Error: Out of data while reading y column.\nPlease "
                                       "check your input parameters."});
    // Announcing the link again shows it again; a missing value or an
    // infinite x only drops its row's point, and both are noted.
    announce(columns(0, {1}));
    send("7\n");
    send("8 nan\n9 90\ninf 1\n");
    ASSERT_EQ(transcripts.size(), 3);
    EXPECT_TRUE(transcripts[2].startsWith("Note: The link \"Scope\": ")) << transcripts[2].toStdString();
    EXPECT_TRUE(transcripts[2].contains("Column 1: 1 infinite value (first \"inf\") was left out with its row."))
        << transcripts[2].toStdString();
    EXPECT_EQ(points(0), (Points{1, 10, 9, 90}));
}

// A blank line is no row of a link, as it is none of a file: an empty line,
// one of blanks or tabs, or a line end alone neither ends the text as a row
// without its fields nor counts toward -skip.
TEST_F(LiveLinks, BlankLinesAreNoRows)
{
    const QString blanks = QStringLiteral("\n   \n\t\n \r\n\r\n");
    openAndSend("Blank", columns(0, {1}), 0, "1 10\n" + blanks + "2 20\n" + blanks + "3 30\n");
    expectCurves("Blank", {{1, 10, 2, 20, 3, 30}});
    EXPECT_TRUE(transcripts.isEmpty()) << transcripts.join('\n').toStdString();
    openAndSend("Skip", columns(0, {1}), 0, blanks + "9 90\n" + blanks + "1 10\n2 20\n", 1);
    expectCurves("Skip", {{1, 10, 2, 20}});
    EXPECT_TRUE(transcripts.isEmpty()) << transcripts.join('\n').toStdString();
}

// A link's note hints its column of dates with the order of day and month
// its first rows show: 13/01 is day first.
TEST_F(LiveLinks, TheDateHintOfALinkTakesTheOrderFromItsFirstRows)
{
    announce(columns(0, {1}));
    send("02/01/2026 1\n13/01/2026 2\n");
    ASSERT_EQ(transcripts.size(), 1);
    EXPECT_TRUE(transcripts[0].contains("give it as a date column with its format: -d 1 -dformat %d/%m/%Y"))
        << transcripts[0].toStdString();
    EXPECT_FALSE(transcripts[0].contains("%m/%d/%Y")) << transcripts[0].toStdString();
}

// The rows of a link split as the rows of a file: the link's separator
// style is decided from its title row and first data row, an empty field or
// a missing value leaves only its own point out, quoted fields are whole,
// decimal commas are read in semicolon-separated rows, and the note of what
// was left out comes once per link.
TEST_F(LiveLinks, EveryValueOfARowStaysInItsColumn)
{
    struct Case {
        const char* name;
        int header;
        int x;               // zero-based x column
        std::vector<int> ys; // zero-based y columns
        const char* text;
        std::vector<Points> curves;
        QStringList titles; // of the curves with points
        const char* note;   // a part of the note; empty: none
    };
    const Case cases[] = {
        {"empty fields", 0, 0, {1, 2}, "1,,3\n2,NA,6\n3,30,9\n", {{3, 30}, {1, 3, 2, 6, 3, 9}}, {"Live_1", "Live_2"},
         "Column 2: 2 missing values"},
        {"empty tab fields", 1, 0, {1, 2}, "a\tb\tc\n1\t\t3\n2\t5\t6\n", {{2, 5}, {1, 3, 2, 6}}, {"b", "c"},
         "Column 2: 1 missing value"},
        {"decimal commas", 1, 0, {1, 2}, "\"\";\"Wind\";\"Temp\"\n\"1\";7,4;67\n\"2\";8;72\n",
         {{1, 7.4, 2, 8}, {1, 67, 2, 72}}, {"Wind", "Temp"}, ""},
        {"quoted fields", 0, 0, {1, 2}, "1,\"rate, total\",5\n2,\"plain\",6\n", {{}, {1, 5, 2, 6}}, {"", "Live_2"},
         "Column 2: 2 fields hold text and no number"},
        {"a header of one name fewer", 1, 1, {2, 3}, "\"x\" \"a\" \"b\"\n\"r1\" 1 1 2\n\"r2\" 2 3 4\n",
         {{1, 1, 2, 3}, {1, 2, 2, 4}}, {"a", "b"}, ""},
        {"a comment row", 0, 0, {1, 2}, "# from the bench\n1 10 100\n", {{1, 10}, {1, 100}}, {"Live_1", "Live_2"},
         "1 comment line"},
        // Names holding commas, sent as a row: the numbers below decide.
        {"names read as a row above decimal commas", 0, 0, {1, 2}, "Nr;Temp, C;Druck, bar\n0;3,33;1,0088\n1;7,43;1,0208\n",
         {{0, 3.33, 1, 7.43}, {0, 1.0088, 1, 1.0208}}, {"Live_1", "Live_2"}, ""},
        {"points between thousands beside decimal commas", 1, 0, {1, 2},
         "n;Druck;Zaehler\n1;2,588;19.855\n2;2,601;131.324\n", {{1, 2.588, 2, 2.601}, {1, 19855, 2, 131324}},
         {"Druck", "Zaehler"}, ""},
        // Words without an x column are text of their column.
        {"words without an x column", 0, -1, {1}, "1,12\n2,ok\n", {{0, 12}}, {"Live_1"},
         "Column 2: 1 field holds text and no number (first \"ok\")"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString label = QStringLiteral("Link %1").arg(++n);
        openAndSend(label, columns(c.x, c.ys), c.header, c.text);
        expectCurves(label, c.curves, c.titles);
        const QStringList notes = transcripts.filter(QRegularExpression("^Note: "));
        if (*c.note) {
            ASSERT_EQ(notes.size(), 1) << transcripts.join('\n').toStdString();
            EXPECT_TRUE(notes[0].startsWith(QStringLiteral("Note: The link \"%1\": ").arg(label)));
            EXPECT_TRUE(notes[0].contains(QLatin1String(c.note))) << notes[0].toStdString();
        } else {
            EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
        }
        // Said once per link.
        send(c.text, label);
        EXPECT_EQ(transcripts.filter(QRegularExpression("^Note: ")).size(), notes.size());
    }
}

// The rows of a link framed by bars without a rule are read by their
// cells, the frame's bars no columns; a drawn table keeps the columns of its
// rule whatever rows are skipped, a title row given on its rule or its top
// frame takes the names beside it, and its frames are no rows; an aligned
// table whose texts hold blanks is read at its gaps.
TEST_F(LiveLinks, FramedRowsAndDrawnTablesKeepTheirColumns)
{
    const char* const grid = "+---+---+---+\n| t | a | v |\n+===+===+===+\n| 1 | 5 | 7 |\n+---+---+---+\n| 2 |   | 8 |\n"
                             "+---+---+---+\n";
    const struct {
        const char* name;
        int header, skip;
        const char* text;
        std::vector<Points> curves;
        QStringList titles;
        const char* note; // a part of the note; empty: none
    } cases[] = {
        {"framed rows", 1, 0, "|     t |     a |     v |\n|   1.5 |  -3.0 |   100 |\n| -2.25 |  44.5 |   200 |\n",
         {{1.5, -3, -2.25, 44.5}, {1.5, 100, -2.25, 200}}, {"a", "v"}, ""},
        {"Jira's markup", 1, 0, "||t||a||v||\n|1.5|-3.0|100|\n|-2.25|44.5|200|\n",
         {{1.5, -3, -2.25, 44.5}, {1.5, 100, -2.25, 200}}, {"a", "v"}, ""},
        {"a grid", 2, 0, grid, {{1, 5}, {1, 7, 2, 8}}, {"a", "v"}, "Column 2: 1 missing value"},
        {"a grid, its rule skipped", 2, 1, grid, {{1, 5}, {1, 7, 2, 8}}, {"a", "v"}, "Column 2: 1 missing value"},
        {"a grid, its first row skipped", 2, 3, grid, {{}, {2, 8}}, {"a", "v"}, "Column 2: 1 missing value"},
        {"a grid, the title row on its top frame", 1, 0, grid, {{1, 5}, {1, 7, 2, 8}}, {"a", "v"},
         "Column 2: 1 missing value"},
        {"a grid, the title row on its rule", 3, 0, grid, {{1, 5}, {1, 7, 2, 8}}, {"a", "v"},
         "Column 2: 1 missing value"},
        {"aligned, texts holding blanks", 1, 0,
         "      t      a      v  site\n    1.5   -3.0    100  S\xC3\xA3o Paulo\n  -2.25   44.5         Krak\xC3\xB3w\n",
         {{1.5, -3, -2.25, 44.5}, {1.5, 100}}, {"a", "v"}, "Column 3: 1 missing value"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString label = QStringLiteral("Table %1").arg(++n);
        openAndSend(label, columns(0, {1, 2}), c.header, QString::fromUtf8(c.text), c.skip);
        expectCurves(label, c.curves, c.titles);
        EXPECT_EQ(plot(label)->xLabelWidget()->plainText(), "t");
        expectNote(c.note);
        EXPECT_TRUE(transcripts.filter(QRegularExpression("Error")).isEmpty()) << transcripts.join('\n').toStdString();
    }
}

// Thousands grouped as French, Swiss, R and Indian writers group them,
// fractions padded in quotes and more spreadsheet error words, sent as the
// texts of links: read as the loader reads the same files (the values are
// those of the loader's test of these files).
TEST_F(LiveLinks, NumbersGroupedInTheWaysOfManyLocalesAreRead)
{
    struct Case {
        const char* file;
        int x;
        std::vector<int> ys;
        std::vector<Points> curves;
        const char* note; // a part of the note; empty: none
    };
    const Case cases[] = {
        {"44_nbsp_thousands_semicolon.csv", -1, {1, 2},
         {{0, 12345.67, 1, 987.1, 2, 1000000, 3, -4210.05}, {0, 1048576, 1, 2500, 2, 17, 3, 310002}}, ""},
        {"45_narrow_nbsp_thousands_tab.txt", 0, {1, 2},
         {{0.5, 14289.423, 1, 1100.892, 1.5, -13245.981}, {0.5, 204736244, 1, 607798, 1.5, 359}}, ""},
        {"46_apostrophe_thousands.csv", 0, {1, 2}, {{1, 1234.5, 2, 987.25, 3, 45000.05}, {1, 12345678, 2, 1000, 3, 7}},
         ""},
        {"47_blank_thousands_tab.txt", 0, {1, 2},
         {{0, 163496.508, 0.5, 51.903, 1, 1056.899}, {0, 58212109, 0.5, 55111523, 1, 338462}}, ""},
        {"48_indian_grouping.csv", 0, {1, 2}, {{1, 207372.49, 2, 1705533.15, 3, 45920.5}, {1, 1212657, 2, 719, 3, 10237190}},
         ""},
        {"49_padded_fractions.csv", 0, {1}, {{1, 3.3333333333333335, 2, 0.5, 3, 0.25, 4, 1.75, 5, 3}}, ""},
        {"50_more_error_words.csv", 0, {1}, {{6, 7.25}}, "Column 2: 5 missing values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(QDir::cleanPath(QStringLiteral(KRO_TEST_DATA_DIR "/../../import/data/realfiles/") + QLatin1String(c.file)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString label = QString::fromLatin1(c.file);
        // As the links hand their bytes on: one character per byte.
        openAndSend(label, columns(c.x, c.ys), 1, QString::fromLatin1(file.readAll()));
        expectCurves(label, c.curves);
        expectNote(c.note);
    }
}

TEST_F(LiveLinks, CommandsOfAnInstrumentLink)
{
    announce(columns(0, {1}));
    send("1 10\ncmd: clear\n2 20\ncmd: title: Pressure\\nkPa\ncmd: xlbl: t\ncmd: ylbl: p\n"
         "cmd: message: Hello\n");
    // "clear" drops the points of the rows before it; the curve stays.
    EXPECT_EQ(points(0), (Points{2, 20}));
    EXPECT_EQ(plot()->title(), "Pressure\nkPa");
    EXPECT_EQ(plot()->xLabel(), "t");
    EXPECT_EQ(plot()->yLabel(), "p");
    ASSERT_TRUE(plot()->messageOverlay());
    EXPECT_EQ(plot()->messageOverlay()->text(), "Hello");

    struct Case {
        const char* row;
        bool set;
        double min;
        double max;
    };
    const Case cases[] = {{"cmd: domain: 5\n", false, 0, 0},
                          {"cmd: domain: 1 2\n", true, 1, 2},
                          // Text that is no number reads as none, not as 0:
                          // the range is refused and stays.
                          {"cmd: domain: 1 abc\n", true, 1, 2},
                          {"cmd: domain: \n", true, 1, 2}};
    for (const Case& c : cases) {
        send(c.row);
        const ViewRect& base = plot()->views().at(0);
        EXPECT_EQ(base.userXInForce, c.set) << c.row;
        if (c.set) {
            EXPECT_EQ(base.userX.min, c.min) << c.row;
            EXPECT_EQ(base.userX.max, c.max) << c.row;
        }
    }
    send("cmd: range: -3 3\n");
    EXPECT_TRUE(plot()->views().at(0).userYInForce);
    EXPECT_EQ(plot()->views().at(0).userY.max, 3);
    plot()->refreshPixmap();

    // The host-pipe commands mean nothing on an instrument link; an unknown
    // command word is a data row.
    send("cmd: addin: done\ncmd: arguments: -x 1 -y 2\n3 30\n");
    EXPECT_EQ(points(0), (Points{2, 20, 3, 30}));
    EXPECT_EQ(link()->m_source.m_yColumns.front().column, 1);
    // An instrument cannot end the program: the command is refused and
    // named, and the rows after it count.
    QSignalSpy exits(ctrl.get(), &PlotterCtrl::exit);
    send("cmd: exit\n4 40\n");
    EXPECT_EQ(exits.count(), 0);
    EXPECT_EQ(points(0), (Points{2, 20, 3, 30, 4, 40}));
    EXPECT_EQ(transcripts.last(), "Warning: The command \"cmd: exit\" from \"Scope\" was refused: only the host "
                                  "program of a linked session can end KRO.");
}

TEST_F(LiveLinks, ClearingALivePlotKeepsItsCurves)
{
    announce(columns(0, {1, 2}));
    send("1 10 100\n");
    plot()->setCurveTitle(1, "second");
    ctrl->clearPlot(plot());
    ASSERT_EQ(plot()->curves().size(), 2u);
    EXPECT_TRUE(points(0).empty());
    EXPECT_EQ(curveTitle(1), "second");
    EXPECT_GT(link()->m_leftMargin, 0);
}

// Curve pixels of the plot's picture (the frame and grid are grey).
int colouredPixels(const Plotter& plot)
{
    const QImage image = plot.pixmap().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - c.blue()) > 100 || std::abs(c.green() - c.blue()) > 100;
        }
    return n;
}

TEST_F(LiveLinks, ATextRightAfterAnotherIsDrawnToo)
{
    ctrl->show();
    announce(columns(0, {1}));
    send("0 0\n10 10\n"); // the first text scales and draws the plot
    const int before = colouredPixels(*plot());
    EXPECT_GT(before, 0);
    // Texts that follow each other closely are drawn together, but drawn.
    send("0 5\n");
    send("10 0\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return colouredPixels(*plot()) > before + 50; }, 5000));
}

// New data of a link that widen the y labels (units, then hundreds of
// thousands) lay the margin out again as the link draws them: the labels
// stay clear of the y-axis label (a picture test).
TEST_F(LiveLinks, NewDataThatWidenTheYLabelsWidenTheMargin)
{
    const auto isLabelColour = [](QColor c) { return c.red() > c.green() + 80 && c.blue() > c.green() + 80; };
    ctrl->show();
    announce(columns(0, {1}));
    send("0 0\n1 1\n2 2\n3 3\n"); // the first text lays the plot out and draws it
    Plotter* p = plot();
    PlotProbe::axesMarkersColor(p) = QColor(200, 0, 200);
    p->yLabel("Default Y-Axis", SET);
    // The next text comes after the link's drawing pause: it is drawn as it
    // arrives, through the link's own redraw.
    QTest::qWait(LivePlotter::DRAW_INTERVAL_MS + 20);
    QString rows;
    for (int i = 4; i < 24; ++i)
        rows += QStringLiteral("%1 %2\n").arg(i).arg(8e5 + 1000.0 * i, 0, 'f', 0);
    send(rows);
    const QImage img = p->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect area = p->plotArea();
    QRect labels;
    for (int y = 0; y <= area.bottom(); ++y)
        for (int x = 0; x < area.left(); ++x)
            if (isLabelColour(QColor(img.pixel(x, y))))
                labels |= QRect(x, y, 1, 1);
    ASSERT_FALSE(labels.isNull()) << "y labels";
    EXPECT_GT(labels.left(), p->yLabelWidget()->geometry().right()) << "y labels under the y-axis label";
}

TEST_F(LiveLinks, ClosingTheTabEndsTheLink)
{
    announce(columns(0, {1}));
    send("1 10\n");
    ASSERT_NE(link(), nullptr);
    ctrl->on_closeTab("Scope");
    EXPECT_EQ(link(), nullptr);
    EXPECT_TRUE(ctrl->livePlotters().empty());
    // A later text opens the link again on a new tab.
    send("2 20\n");
    EXPECT_EQ(points(0), (Points{2, 20}));
}

TEST_F(LiveLinks, LivePlotsOfATabShareTheirLeftMargin)
{
    announce(columns(0, {1}), -1, true, "Pair");
    Plotter* first = plot("Pair");
    ctrl->addPlotter(nullptr, "Pair");
    Plotter* second = ctrl->findPlotter("Pair", 2);
    // The second plot gets its own link by binding it to another label's
    // link record.
    announce(columns(0, {1}), -1, true, "Other");
    link("Other")->m_plotter = second;
    ctrl->showTab("Pair");
    PlotProbe::marginLeft(first) = 80;
    PlotProbe::marginLeft(second) = 50;
    ctrl->alignLiveMargins();
    EXPECT_EQ(PlotProbe::leftMarginOverride(second), 80);
    EXPECT_EQ(link("Other")->m_leftMargin, 80);
    EXPECT_EQ(link("Pair")->m_leftMargin, 80);
}

TEST_F(LiveLinks, DebugModeNamesTheRowCountWhenTheViewIsRefitted)
{
    kro::setDebugMode(true);
    announce(columns(0, {1}));
    send("1 10\ncmd: xlbl: x\n2 20\n");
    send("3 30\n");
    EXPECT_EQ(debugs, QStringList{QStringLiteral("Live Plotter (Scope) \u2192 Node count: 3")});
    // The 10-second clock asks for the next refit.
    QMetaObject::invokeMethod(link(), "on_liveRescale");
    send("4 40\n");
    EXPECT_EQ(debugs.size(), 2);
}

TEST_F(LiveLinks, AnAppendLoadTakesItsCurveIdsWhenItStoresThem)
{
    // The load's curves are stored only when the plot tabs handle its end,
    // after the link's rows below have made curve 0: the loaded curve must
    // not replace it.
    QTemporaryDir dir;
    const QString file = dir.filePath("rows.dat");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("10 100\n20 200\n");
    out.close();
    announce(columns(0, {1}));
    ASSERT_EQ(ctrl->currentPlotter(), plot());
    ctrl->on_kroplot(QStringLiteral("kro -f %1 -x 1 -y 2 -append").arg(file));
    ASSERT_TRUE(ctrl->m_busy);
    send("1 5\n2 6\n");
    ASSERT_EQ(points(0), (Points{1, 5, 2, 6}));
    QElapsedTimer t;
    t.start();
    while (ctrl->m_busy && t.elapsed() < 20000)
        QTest::qWait(10);
    ASSERT_FALSE(ctrl->m_busy);

    EXPECT_EQ(points(0), (Points{1, 5, 2, 6})) << "the live curve survives the load";
    EXPECT_EQ(points(1), (Points{10, 100, 20, 200})) << "the loaded curve takes the next free id";
    EXPECT_EQ(curveTitle(0), "Live_1");
    EXPECT_EQ(curveTitle(1), file + ":2");
    // Later rows still go to the link's own curve.
    send("3 7\n");
    EXPECT_EQ(points(0), (Points{1, 5, 2, 6, 3, 7}));
    EXPECT_EQ(points(1), (Points{10, 100, 20, 200}));
}

TEST_F(LiveLinks, ALinksTitleBeyondTheMarkupBoundsIsShownWithoutItsMarkup)
{
    announce(columns(0, {1}));
    QString title;
    for (int i = 0; i < 600; ++i)
        title += QStringLiteral("<table><tr><td>");
    send("cmd: title: " + title + "Scope\n1 2\n");
    EXPECT_EQ(plot()->titleLabel()->storedText(), "Scope");
    EXPECT_FALSE(verboses.filter("The markup nests tables more than 4 deep").isEmpty()) << verboses.join('|').toStdString();
    EXPECT_FALSE(plot()->grab().isNull());
    EXPECT_EQ(points(0), (Points{1, 2}));
}

// A link's text is read as the loader reads a file: rows framed by bars
// below a title, cut at their bars; the rows of a first table up to its
// count of rows or to the next block of columns of a wide print, the note
// saying at which of the text's rows (as -header counts them) the rest
// begins.
TEST_F(LiveLinks, ATextIsReadOneTableAtATime)
{
    static constexpr char kTitledPsql[] =
        "   Readings, 2026\n  t  |   v   \n-----+-------\n 0.5 | -5331\n 1.0 |    17\n(2 rows)\n\n";
    const struct {
        const char* name;
        int header;
        int x;
        std::vector<int> ys;
        const char* text;
        std::vector<Points> curves;
        const char* note;
    } cases[] = {
        {"a title above framed rows", 0, -1, {1},
         "Calibration of sensor 7\n| 2.0 | -0.75 | 0.12 |\n| 4.0 | -0.5  |      |\n| 6.0 | -0.25 | 0.14 |\n",
         {{0, -0.75, 1, -0.5, 2, -0.25}}, "1 line above the rows framed by bars"},
        {"two psql results", 1, -1, {1},
         " sensor | reading \n--------+---------\n a1     |   12.75\n b2     |    -3.5\n(2 rows)\n\n"
         " sensor | offset \n--------+--------\n a1     |  0.125\n b2     |  -0.25\n(2 rows)\n\n",
         {{0, 12.75, 1, -3.5}}, "Row 6 of the text begins a second table (\"sensor | offset\")"},
        {"R's print in blocks", 1, 1, {2},
         "  time_s  volts\n1    0.0 1.2004\n2    0.5 1.2896\n     amps\n1 -0.0201\n2 -0.0165\n",
         {{0, 1.2004, 0.5, 1.2896}}, "Row 4 of the text begins another block of columns (\"amps\")"},
        // The column asked for begins with NA: the print's rows began
        // with the row before its first number.
        {"R's print in blocks, NA first in the column asked for", 1, -1, {1},
         "  count time_s\n1    NA    0.0\n2    12    0.5\n3    15    1.0\n  volts\n1 1.2004\n2 1.2896\n3 1.1178\n",
         {{0, 12, 1, 15}}, "Row 5 of the text begins another block of columns (\"volts\")"},
        // psql's \pset title above the names: no row, the names below it.
        {"a title above a psql result", 0, 0, {1}, kTitledPsql, {{0.5, -5331, 1, 17}},
         "\"Readings, 2026\" stands above the table's names and the rule under them, as its title"},
        {"a title above a psql result, named as the title row", 1, 0, {1}, kTitledPsql, {{0.5, -5331, 1, 17}},
         "\"Readings, 2026\" stands above the table's names and the rule under them, as its title"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString label = QStringLiteral("Tables %1").arg(++n);
        openAndSend(label, columns(c.x, c.ys), c.header, QString::fromUtf8(c.text));
        expectCurves(label, c.curves);
        expectNote(c.note);
        EXPECT_TRUE(transcripts.filter(QRegularExpression("Error")).isEmpty()) << transcripts.join('\n').toStdString();
    }
}
