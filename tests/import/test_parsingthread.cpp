// The loader thread on real files in a temporary folder: curves and their
// indices, titles, keys, limits, scaling, offsets, labels, date and time
// columns, progress, and the messages for bad input.
#include "import/fileoptionparser.h"
#include "import/parsingthread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <random>
#include <thread>
#include <cmath>
#include <string>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/curvesummary.h"
#include "core/handover.h"
#include "core/messages.h"
#include "core/recycledvalues.h"
#include "core/usablecores.h"
#include "import/linereader.h"
#include "load_helpers.h"
#include "support/addresslimit.h"

#include "support/peers.h"
#include "support/qtprinters.h"
#include "support/stdstreams.h"
#include "support/test_env.h"

namespace {

struct Event {
    int type;
    qint64 value;
    QString text1, text2, text3;
};

// Records the events of a loader.
class Recorder : public QObject {
public:
    std::vector<Event> events;
    void customEvent(QEvent* e) override
    {
        kro::takeOver();
        if (auto* u = dynamic_cast<ParsingThreadUpdate*>(e))
            events.push_back({int(e->type()), u->value(), u->text1(), u->text2(), u->text3()});
        else if (auto* p = dynamic_cast<ProgressBarUpdate*>(e))
            events.push_back({int(e->type()), p->value(), p->text(), {}, {}});
    }
    std::vector<Event> ofType(int type) const
    {
        std::vector<Event> v;
        for (const Event& e : events)
            if (e.type == type)
                v.push_back(e);
        return v;
    }
    QStringList texts(int type) const
    {
        QStringList l;
        for (const Event& e : ofType(type))
            l << e.text1;
        return l;
    }
};

struct Flags {
    bool verbose = false;
    std::int64_t partsFrom = -1; // -1: the loader's own
    bool merge = false;
    bool xoffset = false;
    bool yoffset = false;
    int first = 0;
};

class Loader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString write(const QString& name, const QByteArray& content)
    {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Runs a loader on the sources of a plot command ("%d" stands for the
    // temporary folder) and collects its events.
    std::unique_ptr<ParsingThread> load(QString command, Flags flags = {})
    {
        command.replace(QLatin1String("%d"), m_dir.path());
        FileOptionParser parser(command);
        EXPECT_TRUE(parser.parse()) << parser.errorText().toStdString();
        return run(parser.fileObjects(), flags);
    }
    std::unique_ptr<ParsingThread> run(const std::vector<FileObject>& files, Flags flags = {})
    {
        main.events.clear();
        progress.events.clear();
        auto t = std::make_unique<ParsingThread>(&progress, &main);
        t->setFileObjects(files);
        t->setVerbose(flags.verbose);
        t->setMerge(flags.merge);
        t->setXOffsetFlag(flags.xoffset);
        t->setYOffsetFlag(flags.yoffset);
        t->setFirstCurveIndex(flags.first);
        if (flags.partsFrom >= 0)
            t->setPartsFrom(flags.partsFrom);
        t->start();
        EXPECT_TRUE(t->wait(kro::test::kLoadEndsWithin));
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(main.events.empty());
        if (!main.events.empty()) {
            EXPECT_EQ(main.events.back().type, ParsingThreadUpdate::FINISHED) << "the finished event comes last";
        }
        return t;
    }

    static std::vector<double> xs(const CurveData& c)
    {
        std::vector<double> v;
        for (std::size_t i = 0; i < c.pointCount(); ++i)
            v.push_back(c.x(i));
        return v;
    }
    static std::vector<double> ys(const CurveData& c)
    {
        std::vector<double> v;
        for (std::size_t i = 0; i < c.pointCount(); ++i)
            v.push_back(c.y(i));
        return v;
    }
    static std::vector<int> indices(const CurveMap& m)
    {
        std::vector<int> v;
        for (const auto& [k, c] : m)
            v.push_back(k);
        return v;
    }

    QTemporaryDir m_dir;
    Recorder main;
    Recorder progress;
};

using V = std::vector<double>;

} // namespace

TEST_F(Loader, TwoFilesTwoYColumnsEachTakeConsecutiveIndices)
{
    write("a.dat", "1 10 100\n2 20 200\n");
    write("b.dat", "3;30;300\n4;40;400\n5;50;500\n");
    auto t = load("kro -f %d/a.dat %d/b.dat -y 2 3", {.first = 3});
    EXPECT_EQ(indices(t->curves()), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(ys(t->curves().at(4)), (V{100, 200}));
    EXPECT_EQ(xs(t->curves().at(5)), (V{3, 4, 5}));
    EXPECT_EQ(main.texts(ParsingThreadUpdate::CURVE_TITLE),
              (QStringList{path("a.dat:2"), path("a.dat:3"), path("b.dat:2"), path("b.dat:3")}));
    std::vector<qint64> titleIds;
    for (const Event& e : main.ofType(ParsingThreadUpdate::CURVE_TITLE))
        titleIds.push_back(e.value);
    EXPECT_EQ(titleIds, (std::vector<qint64>{3, 4, 5, 6}));
}

TEST_F(Loader, MergingFeedsTheSameCurvesAndNumbersPointsAcrossFiles)
{
    write("a.dat", "10 100\n20 200\n");
    write("b.dat", "30 300\n");
    auto t = load("kro -f %d/a.dat %d/b.dat -x 0 -y 1 2", {.merge = true});
    EXPECT_EQ(indices(t->curves()), (std::vector<int>{0, 1}));
    // Without an x column the running number counts every y column of a line.
    EXPECT_EQ(xs(t->curves().at(0)), (V{0, 2, 4}));
    EXPECT_EQ(xs(t->curves().at(1)), (V{1, 3, 5}));
    EXPECT_EQ(ys(t->curves().at(1)), (V{100, 200, 300}));

    // Without merging each file numbers its points from 0.
    t = load("kro -f %d/a.dat %d/b.dat -x 0 -y 1");
    EXPECT_EQ(xs(t->curves().at(0)), (V{0, 1}));
    EXPECT_EQ(xs(t->curves().at(1)), (V{0}));
}

TEST_F(Loader, KeyColumnsMakeOneCurvePerKeyAcrossFiles)
{
    write("k1.dat", "A 1 10\nB 2 20\nA 3 30\n");
    write("k2.dat", "B 4 40\n\"C\" 5 50\n");
    auto t = load("kro -f %d/k1.dat %d/k2.dat -k 1 -x 2 -y 3");
    EXPECT_EQ(indices(t->curves()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ys(t->curves().at(0)), (V{10, 30}));
    EXPECT_EQ(ys(t->curves().at(1)), (V{20, 40}));
    EXPECT_EQ(ys(t->curves().at(2)), (V{50}));
    EXPECT_EQ(main.texts(ParsingThreadUpdate::CURVE_TITLE), (QStringList{"A", "B", "C"}));
}

TEST_F(Loader, KeysWithSeveralYColumnsMakeOneCurvePerKeyAndColumn)
{
    // Each y column of a key is a curve of its own (never the two columns'
    // values mixed in one curve), titled like a keyed live link's curves.
    write("k1.dat", "A 1 10 100\nB 2 20 200\nA 3 30 300\n");
    write("k2.dat", "B 4 40 400\nC 5 50 500\n");
    auto t = load("kro -f %d/k1.dat %d/k2.dat -k 1 -x 2 -y 3 4 -pntlbl 1");
    EXPECT_EQ(indices(t->curves()), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ys(t->curves().at(0)), (V{10, 30}));
    EXPECT_EQ(ys(t->curves().at(1)), (V{100, 300}));
    EXPECT_EQ(xs(t->curves().at(3)), (V{2, 4}));
    EXPECT_EQ(ys(t->curves().at(3)), (V{200, 400}));
    EXPECT_EQ(ys(t->curves().at(5)), (V{500}));
    EXPECT_EQ(main.texts(ParsingThreadUpdate::CURVE_TITLE),
              (QStringList{"A(1)", "A(2)", "B(1)", "B(2)", "C(1)", "C(2)"}));
    std::vector<qint64> titleIds;
    for (const Event& e : main.ofType(ParsingThreadUpdate::CURVE_TITLE))
        titleIds.push_back(e.value);
    EXPECT_EQ(titleIds, (std::vector<qint64>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(t->annotations().size(), 5u);
    EXPECT_EQ(t->annotations()[1].curveId, 3) << "a label goes to the line's last y column";
}

TEST_F(Loader, NewKeysNeverTakeTheIndicesOfEarlierFiles)
{
    write("plain.dat", "1 10 100\n");
    write("keyed.dat", "1 5 X\n2 6 Y\n");
    auto t = load("kro -f %d/plain.dat %d/keyed.dat -y 2 3 -y 2 -k 0 3");
    EXPECT_EQ(indices(t->curves()), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(ys(t->curves().at(1)), (V{100}));
    EXPECT_EQ(ys(t->curves().at(2)), (V{5}));
}

TEST_F(Loader, AnEmptyYColumnStillReservesItsIndex)
{
    // The second y column of a.dat keeps no point (limits); b.dat's curves
    // must not be appended to it.
    write("a.dat", "1 1 50\n2 2 60\n");
    write("b.dat", "3 3 3\n");
    auto t = load("kro -f %d/a.dat %d/b.dat -y 2 3 -limitymax 10 100");
    EXPECT_EQ(indices(t->curves()), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(ys(t->curves().at(2)), (V{3}));
}

TEST_F(Loader, RowLimitCountsDataLinesOnly)
{
    QByteArray text = "# comment\n";
    for (int i = 1; i <= 30; ++i) {
        text += QByteArray::number(i) + " " + QByteArray::number(i * 2) + "\n";
        if (i == 3)
            text += "inf 1\n";
        if (i == 5)
            text += "skip me\n";
    }
    write("g.dat", text);
    auto t = load("kro -f %d/g.dat -get 10 -regex \"[0-9n].*\"");
    EXPECT_EQ(xs(t->curves().at(0)), (V{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    auto fe = progress.ofType(ProgressBarUpdate::FILE_NAME);
    ASSERT_EQ(fe.size(), 1u);
    EXPECT_EQ(fe[0].value, 10) << "the progress total is the row limit";
    EXPECT_EQ(progress.ofType(ProgressBarUpdate::PROGRESS).back().value, 9);
}

// A blank line is no row, as pandas reads with skip_blank_lines (its
// default): -get n reads n rows of numbers (read_csv's nrows=3 reads 1, 2
// and 3 from each file below), "Lines read" counts the rows alone, and
// points numbered by row take the numbers of pandas' index.
TEST_F(Loader, BlankLinesAreNoRows)
{
    const struct {
        const char* what;
        QByteArray text;
        const char* options;
        V x, y;
        int rows;
    } cases[] = {
        {"empty lines and lines of blanks and tabs", "1 10\n\n2 20\n   \n3 30\n\t\n4 40\n5 50\n", "-get 3",
         {1, 2, 3}, {10, 20, 30}, 3},
        {"line ends of CR and LF", "1 10\r\n\r\n2 20\r\n \r\n3 30\r\n4 40\r\n", "-get 3", {1, 2, 3}, {10, 20, 30}, 3},
        {"commas", "1,10\n\n2,20\n  \n3,30\n4,40\n", "-get 3", {1, 2, 3}, {10, 20, 30}, 3},
        {"comments among them", "# a\n\n1 10\n# b\n\n2 20\n\n3 30\n4 40\n", "-get 3", {1, 2, 3}, {10, 20, 30}, 3},
        {"blank lines at the end", "1 10\n\n2 20\n\n\n", "", {1, 2}, {10, 20}, 2},
        {"two comments and a blank line", "# a\n# b\n\n", "", {}, {}, 0},
        {"points numbered by row", "5\n\n6\n  \n7\n", "-x 0 -y 1", {0, 1, 2}, {5, 6, 7}, 3},
        {"numbered, -get 2", "5\n\n6\n  \n7\n", "-x 0 -y 1 -get 2", {0, 1}, {5, 6}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write("blank.dat", c.text);
        auto t = load(QStringLiteral("kro -f %d/blank.dat %1").arg(QLatin1String(c.options)), {.verbose = true});
        if (c.rows == 0) {
            EXPECT_TRUE(t->curves().empty());
        } else {
            ASSERT_EQ(indices(t->curves()), std::vector<int>{0});
            EXPECT_EQ(xs(t->curves().at(0)), c.x);
            EXPECT_EQ(ys(t->curves().at(0)), c.y);
        }
        EXPECT_EQ(main.texts(ParsingThreadUpdate::MESSAGE).filter("Lines read"),
                  QStringList{QStringLiteral("Lines read: %1").arg(c.rows)});
    }
}

TEST_F(Loader, HugeRowLimitIsHarmless)
{
    write("h.dat", "1 2\n3 4\n");
    auto t = load("kro -f %d/h.dat -get 2000000000");
    EXPECT_EQ(ys(t->curves().at(0)), (V{2, 4}));
    EXPECT_LT(t->curves().at(0).values.vec().capacity(), 4096u);
    EXPECT_TRUE(main.ofType(ParsingThreadUpdate::OUT_OF_MEMORY).empty());
}

TEST_F(Loader, XOffsetAndYUnit)
{
    write("o.dat", "105.25 3.2e-7\n105.75 4e-7\n");
    auto t = load("kro -f %d/o.dat", {.xoffset = true, .yoffset = true});
    EXPECT_EQ(t->xOffset(), 105);
    EXPECT_EQ(t->yUnit(), ParsingThread::NANO);
    EXPECT_EQ(xs(t->curves().at(0)), (V{0.25, 0.75}));
    EXPECT_NEAR(ys(t->curves().at(0))[0], 320, 1e-9);

    // A point label sits on its point: offset, unit and remainders apply to
    // it as they do to the point.
    write("ol.dat", "105.25 3.2e-7 first\n113.75 4e-7 second\n");
    t = load("kro -f %d/ol.dat -pntlbl 3 -xmod 10", {.xoffset = true, .yoffset = true});
    ASSERT_EQ(t->annotations().size(), 2u);
    EXPECT_EQ(xs(t->curves().at(0)), (V{0.25, -1.25}));
    EXPECT_EQ(t->annotations()[0].x, 0.25);
    EXPECT_NEAR(t->annotations()[0].y, 320, 1e-9);
    EXPECT_EQ(t->annotations()[1].x, -1.25);
    EXPECT_NEAR(t->annotations()[1].y, 400, 1e-9);

    write("n.dat", "-2.5 1\n");
    t = load("kro -f %d/n.dat", {.xoffset = true});
    EXPECT_EQ(t->xOffset(), -2);
    EXPECT_EQ(t->yUnit(), ParsingThread::NONE);

    // Millisecond time stamps are far beyond a 32-bit offset.
    write("ms.dat", "1628000000123.5 1\n1628000000124.5 2\n");
    t = load("kro -f %d/ms.dat", {.xoffset = true});
    EXPECT_EQ(t->xOffset(), 1628000000123.0);
    EXPECT_EQ(xs(t->curves().at(0)), (V{0.5, 1.5}));

    const struct {
        const char* y;
        int unit;
        double scaled;
    } units[] = {{"5e-13", ParsingThread::PICO, 0.5}, {"2e-6", ParsingThread::MICRO, 2}, {"0.5", ParsingThread::MILLI, 500}};
    for (const auto& u : units) {
        write("u.dat", QByteArray("1 ") + u.y + "\n");
        t = load("kro -f %d/u.dat", {.yoffset = true});
        EXPECT_EQ(t->yUnit(), u.unit) << u.y;
        EXPECT_NEAR(ys(t->curves().at(0))[0], u.scaled, 1e-12) << u.y;
    }
}

TEST_F(Loader, LimitsAreInclusiveAndRemaindersFollowThem)
{
    write("l.dat", "0 1 9\n1 2 9\n2 3 5\n3 4 9\n4 5 9\n13 6 9\n");
    auto t = load("kro -f %d/l.dat -xlimitmin 1 -xlimitmax 13 -ylimitmax 5 -z 3 -zlimitmin 6 -xmod 10 -mean");
    EXPECT_EQ(xs(t->curves().at(0)), (V{1, 3, 4}));
    EXPECT_EQ(ys(t->curves().at(0)), (V{2, 4, 5}));
    EXPECT_EQ(t->meanMap(), (std::map<int, bool>{{0, true}}));

    // A line whose z field is empty has no z to test: it adds no point
    // (it must not borrow the z of the line before).
    write("z.dat", "1 1 9\n2 2 \n3 3,\n4 4 7\n");
    t = load("kro -f %d/z.dat -z 3 -zlimitmin 6");
    EXPECT_EQ(xs(t->curves().at(0)), (V{1, 4}));

    t = load("kro -f %d/l.dat -xlimitmin 12 -xmod 10 -ymod 4");
    EXPECT_EQ(xs(t->curves().at(0)), (V{3}));
    EXPECT_EQ(ys(t->curves().at(0)), (V{2}));
}

TEST_F(Loader, MultipliersAndPointLabels)
{
    write("s.dat", "1 2 first\n2 4 \"second\"\n3 6\n");
    auto t = load("kro -f %d/s.dat -mult 10 -addx 100 -pntlbl 3");
    EXPECT_EQ(xs(t->curves().at(0)), (V{101, 102, 103}));
    EXPECT_EQ(ys(t->curves().at(0)), (V{20, 40, 60}));
    ASSERT_EQ(t->annotations().size(), 2u);
    EXPECT_EQ(t->annotations()[0].x, 101);
    EXPECT_EQ(t->annotations()[0].y, 20);
    EXPECT_EQ(t->annotations()[0].text, QStringLiteral("first"));
    EXPECT_EQ(t->annotations()[1].text, QStringLiteral("second"));
    EXPECT_EQ(t->annotations()[1].curveId, 0);
}

TEST_F(Loader, SeparatorsQuotesHeaderAndSkipLines)
{
    write("csv.dat",
          "Instrument log\n"
          "\"Time (s)\",\"Voltage, V\";Current\r\n"
          "units: s V A\r\n"
          "\"1.5\",\"2.5\",\"3.5\"\r\n"
          "2.5;3.5;4.5\r\n"
          "3.5\t4.5 5.5\r\n");
    auto t = load("kro -f %d/csv.dat -header 2 -skip 1 -y 2 3", {.verbose = true});
    EXPECT_EQ(xs(t->curves().at(0)), (V{1.5, 2.5, 3.5}));
    EXPECT_EQ(ys(t->curves().at(1)), (V{3.5, 4.5, 5.5}));
    EXPECT_EQ(t->xTitle(), QStringLiteral("Time (s)"));
    EXPECT_EQ(t->yTitles(), (QStringList{"Voltage, V", "Current"}));
    EXPECT_TRUE(main.texts(ParsingThreadUpdate::MESSAGE).contains("Starting read at line 3."));

    // A file that starts with a UTF-8 byte order mark (spreadsheet exports
    // write one): the mark belongs to no field.
    write("bom.dat", "\xEF\xBB\xBF" "1 2\n3 4\n");
    t = load("kro -f %d/bom.dat");
    EXPECT_EQ(xs(t->curves().at(0)), (V{1, 3}));
    // Lines ended by a carriage return alone (old Macintosh text files).
    write("cr.dat", "\"Time\",Volt\r1,2\r3,4\r5,6");
    t = load("kro -f %d/cr.dat -header");
    EXPECT_EQ(xs(t->curves().at(0)), (V{1, 3, 5}));
    EXPECT_EQ(ys(t->curves().at(0)), (V{2, 4, 6}));
    EXPECT_EQ(t->yTitle(), QStringLiteral("Volt"));
    write("bomh.dat", "\xEF\xBB\xBF" "\"Time\",Volt\n1,2\n");
    t = load("kro -f %d/bomh.dat -header");
    EXPECT_EQ(t->xTitle(), QStringLiteral("Time"));
    EXPECT_EQ(ys(t->curves().at(0)), (V{2}));
}

TEST_F(Loader, HeaderOrSkipBeyondTheFile)
{
    write("short.dat", "1 2\n3 4\n5 6\n");
    auto t = load("kro -f %d/short.dat -header 10");
    EXPECT_TRUE(t->curves().empty());
    EXPECT_TRUE(main.ofType(ParsingThreadUpdate::MESSAGE).empty());
    EXPECT_TRUE(main.ofType(ParsingThreadUpdate::LINE_ERROR).empty());

    t = load("kro -f %d/short.dat -header 10", {.verbose = true});
    EXPECT_TRUE(main.texts(ParsingThreadUpdate::MESSAGE)
                    .contains("Error. Header parameter too large. Not enough data rows to continue."));
    t = load("kro -f %d/short.dat -skip 5", {.verbose = true});
    EXPECT_TRUE(main.texts(ParsingThreadUpdate::MESSAGE)
                    .contains("Error. Skip parameter too large. Not enough data rows to continue."));
}

TEST_F(Loader, BadLinesAreReportedAndTheGoodOnesLoaded)
{
    QByteArray text;
    for (int i = 0; i < 50; ++i)
        text += "time value" + QByteArray::number(i) + "\n";
    text += "1 inf\n7 8\n9\n10 11\n";
    write("bad.dat", text);

    auto t = load("kro -f %d/bad.dat");
    EXPECT_EQ(xs(t->curves().at(0)), (V{7, 10})) << "a line too short for the y column adds nothing";
    const QString hint = QStringLiteral("\n               File: %1\n               For display of line numbers, "
                                        "enable verbose mode and run again.")
                             .arg(path("bad.dat"));
    // Between blanks the short line's one value may be either column's:
    // said, and counted missing in neither.
    EXPECT_EQ(main.texts(ParsingThreadUpdate::LINE_ERROR),
              (QStringList{"Parsing Error: No number read in x or y columns. This line will be discarded." + hint,
                           "Parsing Error: Inf value read in y column. This data point will be discarded." + hint,
                           QStringLiteral("Note: File %1: some fields were left out or read doubtfully.\n"
                                          "               1 row holds fewer than the 2 fields most rows hold (first "
                                          "\"9\"); its values may stand in other columns, as a blank field is no "
                                          "field between blanks. Write NA where a value is missing, or separate the "
                                          "fields with tabs or commas.\n"
                                          "               Column 2: 1 infinite value (first \"inf\") was left out "
                                          "with its row.")
                               .arg(path("bad.dat"))}));

    t = load("kro -f %d/bad.dat -header 2 -skip 1", {.verbose = true});
    const QStringList errors = main.texts(ParsingThreadUpdate::LINE_ERROR).filter(QRegularExpression("^(?!Note: )"));
    ASSERT_EQ(errors.size(), 48);
    EXPECT_EQ(errors.first(), QStringLiteral("Parsing Error: No number read in x or y columns. This line will be "
                                             "discarded.\n               File: %1, Line 4")
                                  .arg(path("bad.dat")));
    EXPECT_TRUE(errors.last().endsWith("Line 51"));
}

// Lines of infinite values are left out and their values counted per
// column in the note. Verbose mode lists the first five such lines with
// their numbers and counts the rest in one line (a column of them would write
// a line each); otherwise the first is said, with the hint.
TEST_F(Loader, LinesOfInfiniteValuesAreListedFirstAndCounted)
{
    QByteArray text = "1 2\n";
    for (int i = 2; i <= 13; ++i)
        text += QByteArray::number(i) + (i % 2 ? " -inf\n" : " inf\n");
    text += "inf 5\n1e999 6\ninf 7\n20 21\n";
    const QString file = write("inf.dat", text);
    const QString note = QStringLiteral("Note: File %1: some fields were left out or read doubtfully.\n"
                                        "               Column 1: 3 infinite values (first \"inf\") were left out "
                                        "with their rows.\n"
                                        "               Column 2: 12 infinite values (first \"inf\") were left out "
                                        "with their rows.")
                             .arg(file);
    const QString yInf = QStringLiteral("Parsing Error: Inf value read in y column. This data point will be discarded.");

    auto t = load("kro -f %d/inf.dat", {.verbose = true});
    EXPECT_EQ(xs(t->curves().at(0)), (V{1, 20}));
    QStringList expected;
    for (int line = 2; line <= 6; ++line)
        expected << QStringLiteral("%1\n               File: %2, Line %3").arg(yInf, file).arg(line);
    expected << QStringLiteral("Parsing Error: Inf value read in 10 more lines (15 in all); their data points were "
                               "discarded.\n               File: %1")
                    .arg(file)
             << note;
    EXPECT_EQ(main.texts(ParsingThreadUpdate::LINE_ERROR), expected);
    EXPECT_TRUE(main.texts(ParsingThreadUpdate::MESSAGE).contains(QStringLiteral("Lines read: 2")));

    t = load("kro -f %d/inf.dat");
    EXPECT_EQ(main.texts(ParsingThreadUpdate::LINE_ERROR),
              (QStringList{QStringLiteral("%1\n               File: %2\n               For display of line numbers, "
                                          "enable verbose mode and run again.")
                               .arg(yInf, file),
                           note}));
}

// A repeated header row inside the data is no point at (0, 0): a line whose
// x and y fields all hold text without a number is reported and dropped. A
// comment line ('#' first) is passed over without a report of its own; the
// note of the file counts it. A line with some number leaves its fields of
// text out as missing values.
TEST_F(Loader, LinesWithoutANumberAreNotData)
{
    struct Case {
        const char* name;
        QByteArray text;
        const char* options;
        V xs, ys;
        std::vector<int> reportedLines;
        const char* note; // a line of the file's note; empty: no note
    };
    const Case cases[] = {
        {"comment at the top", "# run 1\n1 2\n2 3\n", "", {1, 2}, {2, 3}, {}, "1 comment line (starting with #) was passed over."},
        {"comment and header in the middle", "1 2\n# run 2\ntime value\n3 4\n", "", {1, 3}, {2, 4}, {3},
         "1 comment line (starting with #) was passed over."},
        {"quoted header row", "\"t\",\"v\"\n1,2\n", "", {1}, {2}, {1}, ""},
        {"only separators", "1 2\n , ;\t,\n3 4\n", "", {1, 3}, {2, 4}, {}, ""},
        {"partly numeric", "abc 5\n1 x\n.5 -.5\n", "", {.5}, {-.5}, {},
         "Column 1: 1 field holds text and no number (first \"abc\"); it was left out as missing."},
        {"second y column", "1 2 3\n# a b\n4 5 6\n", "-y 3", {1, 4}, {3, 6}, {}, "1 comment line"},
        {"date x: the y fields decide", "2021-08-01 1\n# run 2\n2021-08-02 n/a\n2021-08-03 3\n", "-d 1",
         {59427, 59429}, {1, 3}, {}, "Column 2: 1 missing value (empty, NA, NaN, n/a, null, ., - or a spreadsheet error such as #N/A) was left out."},
        // A line whose date was read is data, whatever its y field holds.
        {"date x: a spreadsheet error as y", "2021-08-01 1\n2021-08-02 #DIV/0!\n2021-08-03 3\n", "-d 1",
         {59427, 59429}, {1, 3}, {}, "Column 2: 1 missing value"},
        {"date x: text as y", "2021-08-01 1\n2021-08-02 n.v.\n2021-08-03 3\n", "-d 1", {59427, 59429}, {1, 3}, {},
         "Column 2: 1 field holds text and no number (first \"n.v.\"); it was left out as missing."},
        {"date x: a repeated header row is still no data", "2021-08-01 1\ndate value\n2021-08-03 3\n", "-d 1",
         {59427, 59429}, {1, 3}, {2}, ""},
        // Without an x column a word is text of its y column, as with one.
        {"numbered x: a word as y", "1\nok\n3\n", "-x 0 -y 1", {0, 2}, {1, 3}, {},
         "Column 1: 1 field holds text and no number (first \"ok\"); it was left out as missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("c.dat", c.text);
        auto t = load(QStringLiteral("kro -f %d/c.dat %1").arg(QLatin1String(c.options)), {.verbose = true});
        ASSERT_EQ(indices(t->curves()), std::vector<int>{0});
        EXPECT_EQ(xs(t->curves().at(0)), c.xs);
        EXPECT_EQ(ys(t->curves().at(0)), c.ys);
        QStringList expected;
        for (int line : c.reportedLines)
            expected << QStringLiteral("Parsing Error: No number read in x or y columns. This line will be "
                                       "discarded.\n               File: %1, Line %2")
                            .arg(path("c.dat"))
                            .arg(line);
        const QStringList texts = main.texts(ParsingThreadUpdate::LINE_ERROR);
        EXPECT_EQ(texts.filter(QRegularExpression("^Parsing Error")), expected);
        const QStringList notes = texts.filter(QRegularExpression("^Note: "));
        if (*c.note) {
            ASSERT_EQ(notes.size(), 1);
            EXPECT_TRUE(notes[0].startsWith(QStringLiteral("Note: File %1: ").arg(path("c.dat"))));
            EXPECT_TRUE(notes[0].contains(QLatin1String(c.note))) << notes[0].toStdString();
        } else {
            EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
        }
        EXPECT_TRUE(main.ofType(ParsingThreadUpdate::DATE_WARNING).empty()) << "a comment is no bad date";
    }

    // Without verbose mode: once per file, with the hint.
    write("c.dat", "a b\n1 2\nc d\n");
    load("kro -f %d/c.dat");
    EXPECT_EQ(main.texts(ParsingThreadUpdate::LINE_ERROR),
              QStringList{QStringLiteral("Parsing Error: No number read in x or y columns. This line will be "
                                         "discarded.\n               File: %1\n               For display of line "
                                         "numbers, enable verbose mode and run again.")
                              .arg(path("c.dat"))});
}

TEST_F(Loader, EmptyFieldsAndShortDateLinesAddNoPoints)
{
    write("e.dat", "1,2,3\n2,,\n3,4,\n4,5,6\n");
    auto t = load("kro -f %d/e.dat -y 2 3");
    EXPECT_EQ(xs(t->curves().at(0)), (V{1, 3, 4}));
    EXPECT_EQ(xs(t->curves().at(1)), (V{1, 4}));

    write("d.dat", "5 2021-08-01\n6\n7 2021-08-02\n");
    t = load("kro -f %d/d.dat -y 1 -d 2");
    EXPECT_EQ(xs(t->curves().at(0)), (V{59427, 59428}));
}

TEST_F(Loader, DateAndTimeColumnsInSeveralFormats)
{
    write("dt1.dat", "2021-08-01 12:00:00 1\n2021-08-01 18:00:00.5 2\n");
    write("dt2.dat", "8/1/2021,1:30:00 PM,3\n8/2/2021,12:15:00 AM,4\n");
    write("dt3.dat", "01.08.2021 06:00 5\n");
    FileOptionParser p(QStringLiteral("kro -f %1 -dt 1 -y 3").arg(path("dt1.dat")));
    ASSERT_TRUE(p.parse());
    std::vector<FileObject> files = p.fileObjects();
    // Comma-separated: the time with its blank is one field.
    FileOptionParser p2(QStringLiteral("kro -f %1 -d 1 -t 2 -y 3 -dformat %m/%d/%Y -tformat \"%H:%M:%S %p\"")
                            .arg(path("dt2.dat")));
    ASSERT_TRUE(p2.parse());
    files.push_back(p2.fileObjects()[0]);
    FileOptionParser p3(QStringLiteral("kro -f %1 -t 2 -d 1 -y 3 -dformat %d.%m.%Y -tformat %H:%M").arg(path("dt3.dat")));
    ASSERT_TRUE(p3.parse());
    files.push_back(p3.fileObjects()[0]);

    auto t = run(files);
    ASSERT_EQ(indices(t->curves()), (std::vector<int>{0, 1, 2}));
    const V x0 = xs(t->curves().at(0));
    ASSERT_EQ(x0.size(), 2u);
    EXPECT_NEAR(x0[0], 59427.5, 1e-9);
    EXPECT_NEAR(x0[1], 59427.75 + 0.5 / 86400, 1e-9);
    const V x1 = xs(t->curves().at(1));
    ASSERT_EQ(x1.size(), 2u);
    EXPECT_NEAR(x1[0], 59427 + 13.5 / 24, 1e-9);
    EXPECT_NEAR(x1[1], 59428 + 0.25 / 24, 1e-9);
    EXPECT_NEAR(xs(t->curves().at(2))[0], 59427.25, 1e-9);
    EXPECT_TRUE(main.ofType(ParsingThreadUpdate::DATE_WARNING).empty());
}

TEST_F(Loader, BadDatesAreCountedPerFileAndInTotal)
{
    write("bd1.dat", "2021-02-30 1\n2021-08-01 2\nxx 3\n");
    write("bd2.dat", "2021-13-01 4\n");
    auto t = load("kro -f %d/bd1.dat %d/bd2.dat -d 1");
    EXPECT_EQ(xs(t->curves().at(0)), (V{59427}));
    const auto warnings = main.ofType(ParsingThreadUpdate::DATE_WARNING);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].text1, path("bd1.dat"));
    EXPECT_EQ(warnings[0].text2, QStringLiteral("%Y-%m-%d"));
    EXPECT_EQ(warnings[0].text3, QStringLiteral("2021-02-30"));
    EXPECT_EQ(warnings[1].text3, QStringLiteral("2021-13-01"));
    const auto total = main.ofType(ParsingThreadUpdate::DATE_TOTAL);
    ASSERT_EQ(total.size(), 1u);
    EXPECT_EQ(total[0].value, 3);
}

TEST_F(Loader, MissingUnreadableAndInvalidSources)
{
    write("ok.dat", "1 2\n");
    QDir(m_dir.path()).mkdir("folder.dat");
    auto t = load("kro -f %d/nothere.dat %d/folder.dat %d/ok.dat %d/ok.dat -regex \"(\" \"(\" \"(\" \"1.*\"");
    EXPECT_EQ(t->missingFile(), path("nothere.dat"));
    EXPECT_EQ(indices(t->curves()), (std::vector<int>{0}));
    const QStringList errors = main.texts(ParsingThreadUpdate::LINE_ERROR);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error opening file %1: ").arg(path("folder.dat"))))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[1].startsWith(QStringLiteral("Error: The regular expression \"(\" is invalid: ")))
        << errors[1].toStdString();
    EXPECT_TRUE(errors[1].endsWith(QStringLiteral("File: %1 was not read.").arg(path("ok.dat"))));

    // UTF-16 text (a spreadsheet's "Unicode text", a converter's
    // "charset=UTF-16LE" without a byte order mark) would read as numbers
    // cut at the first zero byte: such a file is reported and not read.
    for (const QByteArray& bytes : {QByteArray("\xFF\xFE" "1\0 \0" "2\0\n\0", 10), QByteArray("\xFE\xFF\0" "1\0 \0" "2\0\n", 10),
                                    QByteArray("1\0 \0" "2\0\n\0", 8), QByteArray("\0" "1\0 \0" "2\0\n", 8)}) {
        write("u16.dat", bytes);
        t = load("kro -f %d/u16.dat");
        EXPECT_TRUE(t->curves().empty());
        EXPECT_EQ(main.texts(ParsingThreadUpdate::LINE_ERROR),
                  QStringList{QStringLiteral("Error: The file %1 holds UTF-16 text, which cannot be read as data. "
                                             "Save it as UTF-8 or plain text and load it again.")
                                  .arg(path("u16.dat"))});
    }
}

TEST_F(Loader, RegularExpressionsSelectWholeLines)
{
    write("r.dat", "DATA 1 2\nJUNK 3 4\nDATA 5 6\r\nxDATA 7 8\n");
    auto t = load("kro -f %d/r.dat -x 2 -y 3 -regex \"DATA .*\"");
    EXPECT_EQ(xs(t->curves().at(0)), (V{1, 5}));
}

TEST_F(Loader, AVeryLongLineIsOneLine)
{
    QByteArray line = "1 2";
    line += QByteArray(700000, ' ');
    line += "3\n4 5 6\n";
    write("long.dat", line);
    auto t = load("kro -f %d/long.dat -y 2 3");
    EXPECT_EQ(xs(t->curves().at(0)), (V{1, 4}));
    EXPECT_EQ(ys(t->curves().at(1)), (V{3, 6}));
}

TEST_F(Loader, ProgressIsBoundedAndReachesTheEnd)
{
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += QByteArray::number(i) + " " + QByteArray::number(i % 7) + "\n";
    write("p.dat", text);
    auto t = load("kro -f %d/p.dat");
    EXPECT_EQ(t->curves().at(0).pointCount(), 20000u);
    const auto names = progress.ofType(ProgressBarUpdate::FILE_NAME);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].text1, path("p.dat"));
    EXPECT_EQ(names[0].value, text.size());
    const auto steps = progress.ofType(ProgressBarUpdate::PROGRESS);
    EXPECT_GE(steps.size(), 90u);
    EXPECT_LE(steps.size(), 101u);
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_GT(steps[i].value, steps[i - 1].value);
    EXPECT_EQ(steps.back().value, text.size());

    // Lines that the regular expression passes over still move the bar.
    t = load("kro -f %d/p.dat -regex \"19999 .*\"");
    EXPECT_EQ(t->curves().at(0).pointCount(), 1u);
    EXPECT_GE(progress.ofType(ProgressBarUpdate::PROGRESS).size(), 90u);
}

TEST_F(Loader, VerboseMessagesNameFilesAndTimes)
{
    write("v.dat", "1 2\n3 4\n");
    auto t = load("kro -f %d/v.dat", {.verbose = true});
    const QStringList m = main.texts(ParsingThreadUpdate::MESSAGE);
    ASSERT_GE(m.size(), 4);
    EXPECT_EQ(m[0], QStringLiteral("Loading %1...").arg(path("v.dat")));
    EXPECT_EQ(m[1], QStringLiteral("Lines read: 2"));
    EXPECT_TRUE(m[2].startsWith(QStringLiteral("File %1 processed in ").arg(path("v.dat"))));
    EXPECT_TRUE(m[3].startsWith("Done. Completed in "));
    load("kro -f %d/v.dat");
    EXPECT_TRUE(main.ofType(ParsingThreadUpdate::MESSAGE).empty());
}

// The loader's word of progress goes to standard output, or to standard
// error while a host reads standard output: a host reads nothing there but
// its replies.
TEST_F(Loader, ALoadWritesItsProgressWordWhereNoHostReads)
{
    write("w.dat", "1 2\n3 4\n");
    for (bool host : {false, true}) {
        SCOPED_TRACE(host ? "a host reads standard output" : "no host");
        kro::setStandardOutputForHost(host);
        const auto [out, err] = kro::test::writtenToStandardStreams([&] { load("kro -f %d/w.dat"); });
        EXPECT_EQ(out, host ? "" : "\nprocessthread");
        EXPECT_EQ(err.find("processthread") != std::string::npos, host) << err;
    }
    kro::setStandardOutputForHost(false);
}

// A large file is read in parts on several cores: the curves, their order
// and their titles are those of reading it in order (a row limit larger
// than the file keeps the reading in order).
TEST_F(Loader, ALargeFileReadInPartsGivesTheResultOfReadingInOrder)
{
    std::string text;
    std::size_t expectedFirst = 0, expectedThird = 0;
    long long shortLines = 0;
    char number[32];
    auto add = [&](double v) {
        const auto end = std::to_chars(number, number + sizeof number, v, std::chars_format::fixed, 3);
        text.append(number, end.ptr);
    };
    for (int i = 0; i < 120000; ++i) {
        const double y1 = (i % 11 == 0) ? -1.5 : double(i % 1000) * 0.25;
        const double z = double(i % 60);
        add(i * 0.5);
        text += ',';
        add(y1);
        if (i % 7 == 3) { // a short line: no y but the first, no z: no point under the z limit
            text += '\n';
            ++shortLines;
            continue;
        }
        text += ", ";
        add(double(i % 13));
        text += ';';
        add(double(i % 17) - 8);
        text += ' ';
        add(z);
        text += '\n';
        expectedFirst += y1 >= 0 && z <= 50;
        expectedThird += double(i % 17) - 8 >= 0 && z <= 50;
    }
    ASSERT_GT(text.size(), std::size_t(3) << 20);
    write("big.dat", QByteArray::fromStdString(text));
    const std::int64_t partsFrom = std::int64_t(1) << 20;

    struct Result {
        std::vector<int> indices;
        std::vector<std::vector<double>> values;
        QStringList titles;
        QStringList messages;
        QStringList errors;
    };
    auto loadWith = [&](const char* extra) {
        auto t = load(QStringLiteral("kro -f %d/big.dat -x 1 -y 2 3 4 -mody 0 0 5 -zlimitmax 50 -ylimitmin 0 -z 5 %1")
                          .arg(QLatin1String(extra)),
                      {.verbose = true, .partsFrom = partsFrom});
        Result r;
        r.indices = indices(t->curves());
        for (const auto& [id, c] : t->curves())
            r.values.push_back(c.values.vec());
        r.titles = main.texts(ParsingThreadUpdate::CURVE_TITLE);
        r.messages = main.texts(ParsingThreadUpdate::MESSAGE);
        r.errors = main.texts(ParsingThreadUpdate::LINE_ERROR);
        return r;
    };
    const Result parts = loadWith("");
    EXPECT_FALSE(parts.messages.filter(QRegularExpression("^Read in \\d+ parts at once\\.$")).isEmpty())
        << parts.messages.join('\n').toStdString();
    const Result inOrder = loadWith("-get 2000000000");
    EXPECT_TRUE(inOrder.messages.filter("parts at once").isEmpty());
    // The note says the short lines, the same in parts.
    ASSERT_EQ(parts.errors.size(), 1) << parts.errors.join('\n').toStdString();
    EXPECT_EQ(parts.errors, inOrder.errors);
    EXPECT_TRUE(parts.errors[0].contains(QStringLiteral("%1 rows hold fewer than the 5 fields most rows hold").arg(shortLines)))
        << parts.errors[0].toStdString();
    EXPECT_EQ(parts.indices, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(parts.indices, inOrder.indices);
    EXPECT_EQ(parts.titles, inOrder.titles);
    ASSERT_EQ(parts.values.size(), 3u);
    EXPECT_EQ(parts.values[0].size(), 2 * expectedFirst);
    EXPECT_EQ(parts.values[2].size(), 2 * expectedThird);
    for (std::size_t k = 0; k < parts.values.size(); ++k)
        EXPECT_TRUE(parts.values[k] == inOrder.values[k]) << "curve " << k;
    // Lines without a point move the points after them: a summary the
    // workers made of their parts before that would be wrong.
    for (const std::vector<double>& v : parts.values)
        EXPECT_TRUE(CurveValues(v).summary() == CurveSummary::of(v.data(), v.size() / 2));

    // A stop while the parts are read: the run ends, and what it holds of
    // each curve is where that curve starts.
    {
        FileOptionParser p(QStringLiteral("kro -f %1 -x 1 -y 2 3 4 -mody 0 0 5 -zlimitmax 50 -ylimitmin 0 -z 5")
                               .arg(path("big.dat")));
        ASSERT_TRUE(p.parse());
        auto t = std::make_unique<ParsingThread>(&progress, &main);
        t->setFileObjects(p.fileObjects());
        t->setPartsFrom(partsFrom);
        t->start();
        t->requestStop();
        ASSERT_TRUE(t->wait(kro::test::kLoadEndsWithin));
        for (const auto& [id, c] : t->curves()) {
            const std::vector<double>& whole = inOrder.values.at(std::size_t(id));
            ASSERT_LE(c.values.size(), whole.size());
            EXPECT_TRUE(std::equal(c.values.begin(), c.values.end(), whole.begin())) << "curve " << id;
        }
        QCoreApplication::sendPostedEvents();
    }

    // A bad line deep in the file: the reading in order takes over and
    // reports it; the good lines still load.
    text.insert(text.size() / 2 + text.substr(text.size() / 2).find('\n') + 1, "time,volts,amps;watts ohms\n");
    write("big.dat", QByteArray::fromStdString(text));
    const Result bad = loadWith("");
    EXPECT_TRUE(bad.messages.filter("parts at once").isEmpty());
    ASSERT_EQ(bad.errors.size(), 2);
    EXPECT_TRUE(bad.errors[0].startsWith("Parsing Error: No number read in x or y columns."))
        << bad.errors[0].toStdString();
    EXPECT_EQ(bad.errors[1], parts.errors[0]);
    ASSERT_EQ(bad.values.size(), 3u);
    EXPECT_EQ(bad.values[0].size(), 2 * expectedFirst);
}

// Cuts a file inside the row where a load's progress stands once it has
// passed a point: it takes the progress events on a thread of its own while
// the load goes on, so the cut meets the parts being read.
class CutAtProgress : public QObject {
public:
    CutAtProgress(const QString& file, qint64 from, int rowBytes, int inside)
        : m_file(QFile::encodeName(file)), m_from(from), m_rowBytes(rowBytes), m_inside(inside)
    {
    }
    void customEvent(QEvent* e) override
    {
        kro::takeOver();
        auto* p = dynamic_cast<ProgressBarUpdate*>(e);
        if (!p || p->type() != QEvent::Type(ProgressBarUpdate::PROGRESS) || p->value() < m_from || cutRow >= 0)
            return;
        const qint64 row = p->value() / m_rowBytes;
        cutRow = row;
        EXPECT_EQ(::truncate(m_file.constData(), off_t(row * m_rowBytes + m_inside)), 0);
    }
    std::atomic<qint64> cutRow{-1};

private:
    const QByteArray m_file;
    const qint64 m_from;
    const int m_rowBytes;
    const int m_inside;
};

// A file that changes while it is loaded (read in parts or in order), once
// per load; only the loads the change met while they read are looked at.
// Cut inside a row where the load stands: the warning says the bytes and
// rows really read, which are the rows kept. Grown, at a random time from
// none to about the time a load takes, by a logger that had written half a
// row: that row is left out and the warning says the file changed. Either
// way every row kept is right, and the piece of a row is no row: no
// missing value is said.
TEST_F(Loader, AFileThatChangesWhileItIsLoadedKeepsWholeRowsAndSaysWhatWasRead)
{
    constexpr int kRowBytes = 20; // "%09d %09d\n"
    const auto row = [](int i) {
        char text[kRowBytes + 1];
        std::snprintf(text, sizeof text, "%09d %09d\n", i, 2 * i);
        return QByteArray(text, kRowBytes);
    };
    constexpr int kRows = 400000;
    const struct {
        bool grows;
        const char* mode;
        std::int64_t partsFrom;
    } variants[] = {
        {false, "cut, in parts", std::int64_t(1) << 20},
        {false, "cut, in order", std::int64_t(1) << 40},
        {true, "grown, in parts", std::int64_t(1) << 20},
        {true, "grown, in order", std::int64_t(1) << 40},
    };
    QByteArray rows(qsizetype(kRows) * kRowBytes, '\0');
    for (int i = 0; i < kRows; ++i)
        std::memcpy(rows.data() + qsizetype(i) * kRowBytes, row(i).constData(), kRowBytes);
    const QRegularExpression shorter(QStringLiteral(
        "became shorter while it was read \\((\\d+) of (\\d+) bytes were read\\)\\. The (\\d+) rows read were kept"));
    const QRegularExpression changed(QStringLiteral(
        "changed while it was read; its last line, which had no line end yet, was left out\\. The (\\d+) rows read"));
    std::mt19937 random(81);
    for (const auto& [grows, mode, partsFrom] : variants) {
        SCOPED_TRACE(mode);
        // A logger's file ends in half a row; the next write ends it and
        // begins another.
        const QByteArray text = grows ? rows + row(kRows).left(12) : rows;
        const QString file = write("log.dat", text);
        QElapsedTimer clock;
        clock.start();
        load(QStringLiteral("kro -f %d/log.dat -x 1 -y 2"), {.partsFrom = partsFrom});
        const qint64 loadMs = std::max<qint64>(clock.elapsed(), 5);
        int met = 0;
        for (int attempt = 0; attempt < 60 && met < 4; ++attempt) {
            write("log.dat", text);
            FileOptionParser parser(QStringLiteral("kro -f %1 -x 1 -y 2").arg(file));
            ASSERT_TRUE(parser.parse());
            // The cut: from a tenth to two thirds into the file, inside x or
            // inside y.
            QThread cutting;
            CutAtProgress cutter(file, std::uniform_int_distribution<qint64>(text.size() / 10, 2 * text.size() / 3)(random),
                                 kRowBytes, attempt % 2 ? 7 : 14);
            cutter.moveToThread(&cutting);
            cutting.start();
            const auto delay =
                std::chrono::microseconds(std::uniform_int_distribution<qint64>(0, loadMs * 1000)(random));
            std::thread logger([&, grows = grows] {
                if (!grows)
                    return;
                std::this_thread::sleep_for(delay);
                QFile f(file);
                EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
                f.write(row(kRows).mid(12) + row(kRows + 1).left(12));
            });
            main.events.clear();
            auto t = std::make_unique<ParsingThread>(grows ? static_cast<QObject*>(&progress) : &cutter, &main);
            t->setFileObjects(parser.fileObjects());
            t->setPartsFrom(partsFrom);
            t->start();
            // The logger and the cutting thread end before any check can
            // end the test: they use its locals.
            const bool ended = t->wait(kro::test::kLoadEndsWithin);
            if (!ended) {
                t->requestStop();
                t->wait();
            }
            logger.join();
            cutting.quit();
            cutting.wait();
            ASSERT_TRUE(ended);
            QCoreApplication::sendPostedEvents();
            const qint64 cutRow = cutter.cutRow.load();
            const QStringList errors = main.texts(ParsingThreadUpdate::LINE_ERROR);
            const QStringList warnings = errors.filter(grows ? changed : shorter);
            if (warnings.isEmpty())
                continue;
            ++met;
            SCOPED_TRACE(warnings[0].toStdString());
            EXPECT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
            const QRegularExpressionMatch m = (grows ? changed : shorter).match(warnings[0]);
            const long long kept = m.captured(grows ? 1 : 3).toLongLong();
            if (grows) {
                // In parts the rows end where the file ended when the
                // load began; in order the reading goes on to its end.
                EXPECT_TRUE(kept == kRows || kept == kRows + 1) << kept;
            } else {
                // Rows read before the cut reached them are kept too.
                EXPECT_GE(kept, cutRow);
                EXPECT_LT(kept, kRows);
                EXPECT_EQ(m.captured(1).toLongLong(), kept * kRowBytes);
                EXPECT_EQ(m.captured(2).toLongLong(), text.size());
            }
            const std::size_t points = t->curves().empty() ? 0 : t->curves().begin()->second.pointCount();
            ASSERT_EQ(points, std::size_t(kept));
            const CurveData& c = t->curves().begin()->second;
            for (std::size_t i = 0; i < points; ++i)
                if (c.x(i) != double(i) || c.y(i) != 2.0 * double(i)) {
                    ADD_FAILURE() << "point " << i << ": " << c.x(i) << " " << c.y(i);
                    break;
                }
        }
        EXPECT_GT(met, 0) << "no change came while the file was read";
    }
}

// Renames another file over a loaded file's name (or removes the name) once
// the load's progress has passed a point, on a thread of its own while the
// load goes on.
class ReplaceAtProgress : public QObject {
public:
    ReplaceAtProgress(const QString& file, const QString& other, qint64 from)
        : m_file(QFile::encodeName(file)), m_other(QFile::encodeName(other)), m_from(from)
    {
    }
    void customEvent(QEvent* e) override
    {
        kro::takeOver();
        auto* p = dynamic_cast<ProgressBarUpdate*>(e);
        if (!p || p->type() != QEvent::Type(ProgressBarUpdate::PROGRESS) || p->value() < m_from || done)
            return;
        done = true;
        EXPECT_EQ(m_other.isEmpty() ? ::unlink(m_file.constData()) : ::rename(m_other.constData(), m_file.constData()),
                  0);
    }
    std::atomic<bool> done{false};

private:
    const QByteArray m_file, m_other;
    const qint64 m_from;
};

// A file that another file is renamed over while it is loaded (as a writer
// that saves by renaming does), or whose name is removed: the load, in parts
// or in order, goes on with the file it opened and reads it whole, never the
// other file's rows, and says what happened, not that the file became
// shorter.
TEST_F(Loader, AFileReplacedWhileItIsLoadedIsReadWholeAsItWasAndSaidReplaced)
{
    constexpr int kRows = 400000;
    std::string rows;
    rows.reserve(std::size_t(kRows) * 20);
    for (int i = 0; i < kRows; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%09d %09d\n", i, 2 * i);
        rows += text;
    }
    const QByteArray text = QByteArray::fromStdString(rows);
    const struct {
        const char* mode;
        std::int64_t partsFrom;
        bool removed;
    } variants[] = {
        {"replaced, in parts", std::int64_t(1) << 20, false},
        {"replaced, in order", std::int64_t(1) << 40, false},
        {"removed, in order", std::int64_t(1) << 40, true},
    };
    std::mt19937 random(90);
    for (const auto& [mode, partsFrom, removed] : variants) {
        SCOPED_TRACE(mode);
        const QRegularExpression said(QStringLiteral("The file .*/log\\.dat was %1 while it was read\\. The %2 rows read "
                                                     "are those of the file as it was when the load began")
                                          .arg(QLatin1String(removed ? "removed or moved" : "replaced by another file"))
                                          .arg(kRows));
        int met = 0;
        for (int attempt = 0; attempt < 40 && met < 3; ++attempt) {
            const QString file = write("log.dat", text);
            // A short file of other rows (that would read as 7 rows).
            const QString other = write("log.new", removed ? QByteArray() : QByteArray("1 -1\n").repeated(7));
            QThread replacing;
            ReplaceAtProgress replacer(file, removed ? QString() : other,
                                       std::uniform_int_distribution<qint64>(text.size() / 10, text.size() / 2)(random));
            replacer.moveToThread(&replacing);
            replacing.start();
            FileOptionParser parser(QStringLiteral("kro -f %1 -x 1 -y 2").arg(file));
            ASSERT_TRUE(parser.parse());
            main.events.clear();
            auto t = std::make_unique<ParsingThread>(&replacer, &main);
            t->setFileObjects(parser.fileObjects());
            t->setPartsFrom(partsFrom);
            t->start();
            ASSERT_TRUE(t->wait(20000));
            replacing.quit();
            replacing.wait();
            QCoreApplication::sendPostedEvents();
            const QStringList errors = main.texts(ParsingThreadUpdate::LINE_ERROR);
            if (!replacer.done || errors.filter(QStringLiteral("while it was read")).isEmpty())
                continue;
            ++met;
            EXPECT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
            EXPECT_TRUE(said.match(errors[0]).hasMatch()) << errors[0].toStdString();
            ASSERT_EQ(t->curves().size(), 1u);
            const CurveData& c = t->curves().begin()->second;
            ASSERT_EQ(c.pointCount(), std::size_t(kRows));
            for (std::size_t i = 0; i < c.pointCount(); ++i)
                if (c.x(i) != double(i) || c.y(i) != 2.0 * double(i)) {
                    ADD_FAILURE() << "point " << i << ": " << c.x(i) << " " << c.y(i);
                    break;
                }
        }
        EXPECT_GT(met, 0) << "no replacement came while the file was read";
    }
}

// Under a limit of the address space (ulimit -v, as a batch system sets
// it), a file whose points do not all fit keeps the rows that fit, each
// whole, in parts or in order, and the warning says how many; one that
// cannot be read at all says that none of its rows were loaded. Run in a
// child process, which the limit leaves to itself.
TEST_F(Loader, UnderAMemoryLimitTheRowsThatFitAreKeptAndTheWarningSaysHowMany)
{
#ifdef KRO_SANITIZED_BUILD
    GTEST_SKIP() << "a sanitizer maps more address space than any limit leaves";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string fault = [this]() -> std::string {
                // 400000 rows, whose 64 columns' points take 400 MB.
                constexpr int kRows = 400000;
                QByteArray rows;
                for (int i = 0; i < kRows; ++i)
                    rows += QByteArray::number(i) + ' ' + QByteArray::number(i % 7) + '\n';
                write("many.dat", rows);
                // A first line of 48 MB, whose reading needs a buffer of 64.
                write("wide.dat", "1 " + QByteArray(48 << 20, '5') + "\n2 3\n");
                QString ys;
                for (int i = 0; i < 64; ++i)
                    ys += QStringLiteral(" 2");
                if (!kro::test::limitAddressSpace(rlim_t(120) << 20))
                    return "no limit set";
                const QRegularExpression kept(QStringLiteral(
                    "^Warning: Not enough program memory to load all of the file .*many\\.dat: its first (\\d+) rows "
                    "were kept, the rest was not read\\.$"));
                for (const std::int64_t partsFrom : {std::int64_t(1) << 20, std::int64_t(1) << 40}) {
                    const auto t = load(QStringLiteral("kro -f %d/many.dat -x 1 -y") + ys, {.partsFrom = partsFrom});
                    const std::vector<Event> full = main.ofType(ParsingThreadUpdate::OUT_OF_MEMORY);
                    if (full.size() != 1)
                        return "out-of-memory events: " + std::to_string(full.size());
                    const QRegularExpressionMatch m = kept.match(full[0].text1);
                    if (!m.hasMatch())
                        return "said: " + full[0].text1.toStdString();
                    const long long n = m.captured(1).toLongLong();
                    if (n <= 0 || n >= kRows)
                        return "rows kept: " + std::to_string(n);
                    for (const auto& [id, c] : t->curves()) {
                        if (c.pointCount() != std::size_t(n))
                            return "curve " + std::to_string(id) + " holds " + std::to_string(c.pointCount());
                        for (std::size_t i = 0; i < c.pointCount(); ++i)
                            if (c.x(i) != double(i) || c.y(i) != double(i % 7))
                                return "point " + std::to_string(i) + " of curve " + std::to_string(id);
                    }
                }
                load(QStringLiteral("kro -f %d/wide.dat -x 1 -y 2"));
                const QStringList none = main.texts(ParsingThreadUpdate::OUT_OF_MEMORY);
                if (none != QStringList{QStringLiteral("Warning: Not enough program memory to load the file %1: none "
                                                       "of its rows were loaded.")
                                            .arg(path("wide.dat"))})
                    return "said: " + none.join('|').toStdString();
                return {};
            }();
            std::fprintf(stderr, "%s\n", fault.empty() ? "passed" : fault.c_str());
            std::exit(fault.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "passed");
#endif
}

// Pins the calling thread (and the threads it starts) to one CPU of its
// mask while it lives.
class OneCpu {
public:
    OneCpu()
    {
        CPU_ZERO(&m_saved);
        m_pinned = sched_getaffinity(0, sizeof m_saved, &m_saved) == 0;
        int first = 0;
        while (m_pinned && !CPU_ISSET(first, &m_saved))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        m_pinned = m_pinned && sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCpu()
    {
        if (m_pinned)
            sched_setaffinity(0, sizeof m_saved, &m_saved);
    }
    bool pinned() const { return m_pinned; }

private:
    cpu_set_t m_saved;
    bool m_pinned = false;
};

// The loader starts as many threads as its CPU mask leaves it cores (not
// as many as the machine has): under a mask of one CPU it reads in order,
// with the very result of reading in parts. Reading in parts sums up each
// curve as it is read, for the plot's first draw.
TEST_F(Loader, TheCpuMaskDecidesTheThreadsButNotTheResult)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "a single core never reads in parts";
    std::string text;
    char number[32];
    auto add = [&](double v) {
        const auto end = std::to_chars(number, number + sizeof number, v, std::chars_format::fixed, 3);
        text.append(number, end.ptr);
    };
    for (int i = 0; i < 150000; ++i) {
        add(i % 40000 == 39999 ? 0.0 : i * 0.25); // x goes back now and then
        text += ' ';
        add(double((i * 7919) % 10007) - 5000);
        text += ' ';
        add(i % 3000 == 1 ? 1e9 : double(i % 977) * 0.125);
        text += '\n';
    }
    write("mask.dat", QByteArray::fromStdString(text));
    const Flags flags{.verbose = true, .partsFrom = std::int64_t(1) << 20};
    const QString command = QStringLiteral("kro -f %d/mask.dat -x 1 -y 2 3");

    auto parts = load(command, flags);
    EXPECT_FALSE(main.texts(ParsingThreadUpdate::MESSAGE).filter("parts at once").isEmpty());
    ASSERT_EQ(parts->curves().size(), 2u);
    for (const auto& [id, c] : parts->curves()) {
        ASSERT_EQ(c.pointCount(), 150000u);
        const CurveSummary* made = c.values.builtSummary();
        ASSERT_NE(made, nullptr) << "curve " << id << ": the workers summed it up";
        EXPECT_TRUE(*made == CurveSummary::of(c.values.data(), c.pointCount())) << "curve " << id;
    }

    OneCpu pin;
    ASSERT_TRUE(pin.pinned());
    EXPECT_EQ(kro::usableCores(), 1);
    auto single = load(command, flags);
    EXPECT_TRUE(main.texts(ParsingThreadUpdate::MESSAGE).filter("parts at once").isEmpty());
    ASSERT_EQ(single->curves().size(), 2u);
    for (const auto& [id, c] : single->curves())
        EXPECT_TRUE(c.values.vec() == parts->curves().at(id).values.vec()) << "curve " << id;
}

// A file whose lines are much shorter or much longer further on than at
// its start, or whose last line has no line feed: reading it in parts
// gives the result of reading in order, in buffers of its own size, summed
// up for the first draw.
TEST_F(Loader, LinesUnlikeTheFirstOnesStillLoadInParts)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "a single core never reads in parts";
    auto longLine = [](int i) { return std::to_string(i) + ".000000000001,-12345.678901234567," +
                                       std::to_string(i % 97) + ".25000000000000000000000\n"; };
    auto shortLine = [](int i) { return std::to_string(i % 1000) + "," + std::to_string(i % 7) + ",1\n"; };
    const struct {
        const char* name;
        bool longFirst;
        bool lastLineFeed;
    } shapes[] = {{"short lines after long ones", true, true},
                  {"long lines after short ones", false, true},
                  {"no line feed after the last line", false, false}};
    for (const auto& shape : shapes) {
        std::string text;
        int i = 0;
        while (text.size() < (std::size_t(3) << 19))
            text += shape.longFirst ? longLine(i++) : shortLine(i++);
        while (text.size() < (std::size_t(4) << 20))
            text += shape.longFirst ? shortLine(i++) : longLine(i++);
        if (!shape.lastLineFeed)
            text.pop_back();
        write("unlike.dat", QByteArray::fromStdString(text));
        const QString command = QStringLiteral("kro -f %d/unlike.dat -x 1 -y 2 3");
        const Flags flags{.verbose = true, .partsFrom = std::int64_t(1) << 20};

        auto parts = load(command, flags);
        EXPECT_FALSE(main.texts(ParsingThreadUpdate::MESSAGE).filter("parts at once").isEmpty()) << shape.name;
        auto inOrder = load(command + QStringLiteral(" -get 2000000000"), flags);
        EXPECT_TRUE(main.texts(ParsingThreadUpdate::MESSAGE).filter("parts at once").isEmpty()) << shape.name;
        ASSERT_EQ(parts->curves().size(), 2u) << shape.name;
        for (const auto& [id, c] : parts->curves()) {
            ASSERT_EQ(c.pointCount(), std::size_t(i)) << shape.name;
            EXPECT_TRUE(c.values.vec() == inOrder->curves().at(id).values.vec()) << shape.name << ", curve " << id;
            EXPECT_LE(c.values.vec().capacity(), c.values.size() + c.values.size() / 4 + 1024) << shape.name;
            const CurveSummary* made = c.values.builtSummary();
            ASSERT_NE(made, nullptr) << shape.name << ", curve " << id;
            EXPECT_TRUE(*made == CurveSummary::of(c.values.data(), c.pointCount())) << shape.name << ", curve " << id;
        }
    }
}

namespace {

// Comma-separated rows of x and two y values, in several number formats
// and of varied length.
std::string numberRows(long long count)
{
    std::string text;
    char number[64];
    auto add = [&](double v, std::chars_format format, int precision) {
        const auto end = precision < 0 ? std::to_chars(number, number + sizeof number, v)
                                       : std::to_chars(number, number + sizeof number, v, format, precision);
        text.append(number, end.ptr);
    };
    for (long long i = 0; i < count; ++i) {
        add(1e6 + double(i) * 0.001, std::chars_format::general, -1);
        text += ',';
        add(double((i * 7919) % 100003) * 1.2345678901234567e-3 - 50.0, std::chars_format::scientific, 14);
        text += ',';
        add(-(double(i % 977) + 7.5) / 7.0, std::chars_format::fixed, int(i % 12));
        text += '\n';
    }
    return text;
}

// What reading comma-separated lines plainly, one after the other, gives:
// x from the first field and a curve of (x, y) pairs for each further field
// (trailing spaces ignored); a line whose fields are not all finite numbers
// gives no point, and its number (from 1) is noted.
struct PlainReading {
    std::vector<V> curves;
    long long rows = 0;
    std::vector<long long> badLines;
};

PlainReading readPlainly(const std::string& text, std::size_t ny)
{
    PlainReading r;
    r.curves.resize(ny);
    long long number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.find('\n', at), text.size());
        const std::size_t next = end + 1;
        ++number;
        while (end > at && text[end - 1] == ' ')
            --end;
        std::vector<double> fields;
        bool good = true;
        for (std::size_t f = at; good && f <= end;) {
            const std::size_t comma = std::min(text.find(',', f), end);
            double v = 0;
            const auto parsed = std::from_chars(text.data() + f, text.data() + comma, v);
            good = parsed.ec == std::errc() && parsed.ptr == text.data() + comma && std::isfinite(v);
            fields.push_back(v);
            f = comma + 1;
        }
        if (good && fields.size() == ny + 1) {
            for (std::size_t i = 0; i < ny; ++i) {
                r.curves[i].push_back(fields[0]);
                r.curves[i].push_back(fields[i + 1]);
            }
            ++r.rows;
        } else {
            r.badLines.push_back(number);
        }
        at = next;
    }
    return r;
}

} // namespace

// A file large enough for many pieces, read in parts, against the plain
// reading line by line: the same numbers bit for bit and the same rows.
// Pieces end at line ends: rows of many lengths, one far longer than a
// piece, and a last row without a line feed all arrive whole. A row of an
// infinite x in the second piece (pieces take a 32nd of the bytes left) is
// left out there and its line named; a row of words sends the file back to
// the reading in order, which names the row's line.
TEST_F(Loader, AFileReadInPartsGivesThePointsOfAPlainReadingLineByLine)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "a single core never reads in parts";
    struct Case {
        const char* name;
        double longRowAt; // where a row of 100 kB goes, as a fraction of the bytes; < 0: none
        double badRowAt;  // where the bad row goes; < 0: none
        bool lastLineFeed;
        const char* badRow = "";
        const char* message = ""; // what is said of the bad row
    };
    const Case cases[] = {
        {"rows of many lengths", -1, -1, true},
        {"a row longer than a piece, no line feed at the end", 0.75, -1, false},
        {"an infinite x in the middle of the second piece", -1, 1.5 / 32, true, "inf,1,2\n",
         "Parsing Error: Inf value read in x column. This data point will be discarded."},
        {"a row of words in the middle of the second piece", -1, 1.5 / 32, true, "x,y,z\n",
         "Parsing Error: No number read in x or y columns. This line will be discarded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = numberRows(90000);
        auto rowStartAfter = [&](double fraction) {
            return text.find('\n', std::size_t(double(text.size()) * fraction)) + 1;
        };
        if (c.longRowAt >= 0)
            text.insert(rowStartAfter(c.longRowAt), "17.5,-3.25e-7,42" + std::string(100000, ' ') + "\n");
        if (c.badRowAt >= 0)
            text.insert(rowStartAfter(c.badRowAt), c.badRow);
        if (!c.lastLineFeed)
            text.pop_back();
        ASSERT_GT(text.size(), std::size_t(3) << 20);
        const QString file = write("plain.dat", QByteArray::fromStdString(text));
        const PlainReading plain = readPlainly(text, 2);
        ASSERT_EQ(plain.badLines.size(), c.badRowAt >= 0 ? 1u : 0u);

        auto t = load("kro -f %d/plain.dat -x 1 -y 2 3", {.verbose = true, .partsFrom = std::int64_t(1) << 20});
        const QStringList messages = main.texts(ParsingThreadUpdate::MESSAGE);
        const QStringList parts = messages.filter(QRegularExpression("^Read in \\d+ parts at once\\.$"));
        ASSERT_EQ(t->curves().size(), 2u);
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_TRUE(t->curves().at(int(i)).values.vec() == plain.curves[i]) << "curve " << i;
        EXPECT_TRUE(messages.contains(QStringLiteral("Lines read: %1").arg(plain.rows))) << messages.join('\n').toStdString();
        if (plain.badLines.empty()) {
            ASSERT_EQ(parts.size(), 1);
            EXPECT_GE(parts[0].section(' ', 2, 2).toInt(), 3) << "several pieces";
            EXPECT_TRUE(main.texts(ParsingThreadUpdate::LINE_ERROR).isEmpty());
        } else {
            const bool infinite = std::string_view(c.badRow).starts_with("inf");
            EXPECT_EQ(parts.size(), infinite ? 1 : 0);
            QStringList said{
                QStringLiteral("%1\n               File: %2, Line %3").arg(QLatin1String(c.message), file).arg(plain.badLines[0])};
            if (infinite)
                said << QStringLiteral("Note: File %1: some fields were left out or read doubtfully.\n               "
                                       "Column 1: 1 infinite value (first \"inf\") was left out with its row.")
                            .arg(file);
            EXPECT_EQ(main.texts(ParsingThreadUpdate::LINE_ERROR), said);
        }
    }
}

// A stop while a large file is read in parts ends the load well before the
// file's end. What it holds are whole rows: each curve the start of the
// file's curve, both curves the same rows, a summary made for the first
// draw only of the rows it holds.
TEST_F(Loader, AStopWhileAFileIsReadInPartsEndsItEarlyWithWholeRowsOnly)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "a single core never reads in parts";
    const std::string text = numberRows(800000);
    write("stop.dat", QByteArray::fromStdString(text));
    const PlainReading whole = readPlainly(text, 2);
    FileOptionParser p(QStringLiteral("kro -f %1 -x 1 -y 2 3").arg(path("stop.dat")));
    ASSERT_TRUE(p.parse());
    auto t = std::make_unique<ParsingThread>(&progress, &main);
    t->setFileObjects(p.fileObjects());
    t->setVerbose(true);
    t->setPartsFrom(std::int64_t(1) << 20);
    t->start();
    // The first step of progress comes from the parsing of the pieces.
    while (progress.ofType(ProgressBarUpdate::PROGRESS).empty() && main.ofType(ParsingThreadUpdate::FINISHED).empty())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    t->requestStop();
    ASSERT_TRUE(t->wait(kro::test::kLoadEndsWithin));
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(main.events.empty());
    EXPECT_EQ(main.events.back().type, ParsingThreadUpdate::FINISHED);
    const QStringList messages = main.texts(ParsingThreadUpdate::MESSAGE);
    EXPECT_FALSE(messages.filter("parts at once").isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(main.texts(ParsingThreadUpdate::LINE_ERROR).isEmpty());

    std::size_t rows = 0;
    for (const auto& [id, c] : t->curves()) {
        const V& all = whole.curves.at(std::size_t(id));
        ASSERT_LE(c.values.size(), all.size());
        EXPECT_TRUE(std::equal(c.values.begin(), c.values.end(), all.begin())) << "curve " << id;
        if (id == 0)
            rows = c.pointCount();
        EXPECT_EQ(c.pointCount(), rows) << "curve " << id << " holds the rows of curve 0";
        if (const CurveSummary* made = c.values.builtSummary()) {
            EXPECT_TRUE(*made == CurveSummary::of(c.values.data(), c.pointCount())) << "curve " << id;
        }
    }
    EXPECT_LT(rows, std::size_t(whole.rows)) << "the stop ended the load before the file's end";
    EXPECT_TRUE(messages.contains(QStringLiteral("Lines read: %1").arg(rows))) << messages.join('\n').toStdString();
}

// A large file read in parts writes its points into the memory of an
// earlier large curve when one of about the buffer's size waits for reuse
// (its old values are there, and must all be written over or cut off), and
// into new memory otherwise: either way the result is that of reading in
// order. The sizes put the buffer's end on either side of a 2 MiB bound (and
// of the 8 MiB range the workers fault in at a time); one column misses points, so the
// points after a hole move down over values of the earlier curve.
TEST_F(Loader, ALargeFileReadInPartsIntoRecycledOrNewMemoryGivesTheResultOfReadingInOrder)
{
    if (kro::usableCores() < 2)
        GTEST_SKIP() << "a single core never reads in parts";
    constexpr std::size_t kPage = (std::size_t(2) << 20) / sizeof(double);
    constexpr double kOld = -7.5e300; // a value no line of the file gives
    struct Case {
        const char* name;
        long long lines;
        bool lastLineFeed;
        std::size_t recycledSize, recycledCapacity; // a recycled vector (capacity 0: none)
    };
    const auto even = static_cast<long long>(kro::kRecycledFrom / 2);
    const Case cases[] = {
        {"new memory, a buffer of whole 2 MiB pages", even, true, 0, 0},
        {"new memory, a buffer one point past a 2 MiB bound", even + 1, false, 0, 0},
        {"recycled memory of the very size", even + 1, false, 2 * std::size_t(even + 1), 2 * std::size_t(even + 1)},
        {"recycled memory, larger capacity, fewer values", static_cast<long long>(5 * kPage / 2 + 3), true, 5 * kPage - 4,
         5 * kPage + 4096},
    };
    kro::keepValuesFor(std::chrono::hours(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        long long holes = 0;
        char number[32];
        auto add = [&](double v) {
            const auto end = std::to_chars(number, number + sizeof number, v, std::chars_format::fixed, 2);
            text.append(number, end.ptr);
        };
        for (long long i = 0; i < c.lines; ++i) {
            add(double(i) * 0.25);
            text += ',';
            add(double(i % 1009) - 300.5);
            if (i % 5 != 2) {
                text += ',';
                add(double((i * 7919) % 10007));
            } else {
                ++holes;
            }
            text += '\n';
        }
        if (!c.lastLineFeed)
            text.pop_back();
        write("kept.dat", QByteArray::fromStdString(text));
        const QString command = QStringLiteral("kro -f %d/kept.dat -x 1 -y 2 3");
        const Flags flags{.verbose = true, .partsFrom = std::int64_t(1) << 20};

        kro::releaseKeptValues();
        for (int k = 0; k < 2 && c.recycledCapacity > 0; ++k) {
            std::vector<double> old;
            old.reserve(c.recycledCapacity);
            old.assign(c.recycledSize, kOld);
            kro::recycleValues(std::move(old));
        }
        ASSERT_EQ(kro::keptValueBytes() > 0, c.recycledCapacity > 0);
        std::vector<std::vector<double>> parts;
        {
            auto t = load(command, flags);
            EXPECT_FALSE(main.texts(ParsingThreadUpdate::MESSAGE).filter("parts at once").isEmpty());
            EXPECT_EQ(kro::keptValueBytes(), 0u) << "a recycled vector that fits is taken";
            ASSERT_EQ(t->curves().size(), 2u);
            for (const auto& [id, curve] : t->curves()) {
                parts.push_back(curve.values.vec());
                const CurveSummary* made = curve.values.builtSummary();
                if (id == 0) {
                    ASSERT_NE(made, nullptr);
                    EXPECT_TRUE(*made == CurveSummary::of(curve.values.data(), curve.pointCount()));
                }
            }
        }
        kro::releaseKeptValues();
        auto inOrder = load(command + QStringLiteral(" -get 2000000000"), flags);
        EXPECT_TRUE(main.texts(ParsingThreadUpdate::MESSAGE).filter("parts at once").isEmpty());
        ASSERT_EQ(inOrder->curves().size(), 2u);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[0].size(), 2 * std::size_t(c.lines));
        EXPECT_EQ(parts[1].size(), 2 * std::size_t(c.lines - holes));
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_TRUE(parts[k] == inOrder->curves().at(int(k)).values.vec()) << "curve " << k;
            EXPECT_EQ(std::count(parts[k].begin(), parts[k].end(), kOld), 0) << "curve " << k;
        }
    }
    kro::releaseKeptValues();
    kro::keepValuesFor(kro::kKeptFor);
}

// A FIFO that something holds open for writing: reading it waits for data
// until the writer goes or a stop ends the wait.
struct HeldFifo {
    explicit HeldFifo(const QString& path) : path(path)
    {
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
        EXPECT_GE(fd, 0);
    }
    ~HeldFifo()
    {
        if (fd >= 0)
            ::close(fd);
    }
    void write(const char* text) { EXPECT_EQ(::write(fd, text, std::strlen(text)), ssize_t(std::strlen(text))); }
    QString path;
    int fd = -1;
};

TEST_F(Loader, AStopRequestEndsTheRunWithItsFinishedEvent)
{
    // The first source never ends by itself: only the stop ends the run,
    // and the files after it are not read.
    write("after.dat", "5 6\n7 8\n");
    HeldFifo fifo(path("held.fifo"));
    fifo.write("1 2\n3 4\n");
    FileOptionParser p(QStringLiteral("kro -f %1 %2 %2").arg(fifo.path, path("after.dat")));
    ASSERT_TRUE(p.parse());
    auto t = std::make_unique<ParsingThread>(&progress, &main);
    t->setFileObjects(p.fileObjects());
    t->start();
    EXPECT_FALSE(t->wait(200)) << "a held FIFO keeps the loader waiting for data";
    t->requestStop();
    ASSERT_TRUE(t->wait(kro::test::kLoadEndsWithin));
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(main.events.empty());
    EXPECT_EQ(main.events.back().type, ParsingThreadUpdate::FINISHED);
    EXPECT_EQ(indices(t->curves()), std::vector<int>{0}) << "the files after the stop were not read";
    EXPECT_EQ(xs(t->curves().at(0)), (V{1, 3}));
}

TEST_F(Loader, AFifoIsReadFromAWriterThatComesAfterTheLoadStarted)
{
    const QString fifo = path("late.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    write("after.dat", "5 6\n");
    FileOptionParser p(QStringLiteral("kro -f %1 %2").arg(fifo, path("after.dat")));
    ASSERT_TRUE(p.parse());
    auto t = std::make_unique<ParsingThread>(&progress, &main);
    t->setFileObjects(p.fileObjects());
    t->start();
    EXPECT_FALSE(t->wait(200)) << "the load waits for its writer";
    // The writer comes only now, and opens the FIFO as a program would.
    kro::test::FifoWriter writer(fifo, {"1 2\n3 4\n"});
    const bool ended = t->wait(kro::test::kLoadEndsWithin);
    if (!ended)
        t->requestStop();
    writer.finish();
    t->wait();
    ASSERT_TRUE(ended);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(main.events.back().type, ParsingThreadUpdate::FINISHED);
    EXPECT_EQ(indices(t->curves()), (std::vector<int>{0, 1}));
    EXPECT_EQ(xs(t->curves().at(0)), (V{1, 3}));
    EXPECT_EQ(xs(t->curves().at(1)), (V{5}));

    // A FIFO no writer ever opens keeps the load waiting until a stop.
    const QString idle = path("idle.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(idle).constData(), 0600), 0);
    FileOptionParser q(QStringLiteral("kro -f %1").arg(idle));
    ASSERT_TRUE(q.parse());
    auto u = std::make_unique<ParsingThread>(&progress, &main);
    u->setFileObjects(q.fileObjects());
    u->start();
    EXPECT_FALSE(u->wait(200)) << "the load waits for a writer";
    u->requestStop();
    ASSERT_TRUE(u->wait(kro::test::kLoadEndsWithin));
    EXPECT_TRUE(u->curves().empty());
}

// With numbered x, the x of a point is the number of its line among the
// data lines, also when lines before it gave no point.
TEST_F(Loader, NumberedXFollowsTheLineNumbersPastLinesWithoutAPoint)
{
    struct Case {
        const char* name;
        QByteArray text;
        const char* options;
        std::vector<V> xs, ys;
    };
    const Case cases[] = {
        {"text in the y field", "1\nNA\n3\n4\n", "-y 1", {{0, 2, 3}}, {{1, 3, 4}}},
        {"NaN and Inf", "1\nnan\ninf\n4\n", "-y 1", {{0, 3}}, {{1, 4}}},
        {"two y columns, one line without numbers", "1 10\nNA NA\n3 30\n", "-y 1 2", {{0, 2}, {0, 2}},
         {{1, 3}, {10, 30}}},
        {"one empty y field", "1,10\n2,\n3,30\n", "-y 1 2", {{0, 1, 2}, {0, 2}}, {{1, 2, 3}, {10, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("n.dat", c.text);
        auto t = load(QStringLiteral("kro -f %d/n.dat -x 0 %1").arg(QLatin1String(c.options)));
        ASSERT_EQ(t->curves().size(), c.xs.size());
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_EQ(xs(t->curves().at(int(i))), c.xs[i]) << "curve " << i;
            EXPECT_EQ(ys(t->curves().at(int(i))), c.ys[i]) << "curve " << i;
        }
    }
}

// A line longer than any data line (here a file of zeros without a line
// feed) ends the reading with a message; the rows before it stay.
TEST_F(Loader, ALineBeyondTheLongestLineEndsTheFileWithAMessage)
{
    const QString file = write("zeros.dat", "1 2\n3 4\n");
    {
        QFile f(file);
        ASSERT_TRUE(f.resize(f.size() + qint64(kro::import::kMaxLineLength) + 4096)); // sparse: no disk used
    }
    write("next.dat", "5 6\n");
    auto t = load("kro -f %d/zeros.dat %d/next.dat");
    ASSERT_EQ(t->curves().size(), 2u);
    EXPECT_EQ(xs(t->curves().at(0)), (V{1, 3}));
    EXPECT_EQ(xs(t->curves().at(1)), (V{5})) << "the next file is read";
    EXPECT_EQ(main.texts(ParsingThreadUpdate::LINE_ERROR),
              QStringList{QStringLiteral("Error: Line 3 of the file %1 is longer than 64 MB. The rest of the file "
                                         "was not read; the 2 rows before it were kept.")
                              .arg(file)});
}
