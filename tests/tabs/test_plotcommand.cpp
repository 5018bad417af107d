// The plot command end to end: the command text reaches PlotterCtrl's slot,
// the data files (real files in a temporary folder) load in the loader
// thread, and the results and options land in the plot that asked for them.
#include "tabs/plotterctrl.h"

#include "core/idarray.h"
#include "core/messages.h"
#include "core/settings.h"
#include "import/parsingevents.h"
#include "plot/actionlabel.h"
#include "plot/plotdiag.h"
#include "plot/plotter.h"
#include "plot/rotlabel.h"
#include "platform/scriptedprompter.h"
#include "tabs/plotterquad.h"
#include "tabs/progressbar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/markuptraps.h"
#include "support/peers.h"
#include "support/qtprinters.h"
#include "support/test_env.h"
#include "support/plotprobe.h"

namespace {

// A plot that records the analysis, marker and export calls of the plot
// command instead of carrying them out.
class ProbePlotter : public Plotter {
    Q_OBJECT
public:
    explicit ProbePlotter(QWidget* parent = nullptr) : Plotter(parent, "probe") {}
    QStringList calls;

public Q_SLOTS:
    void removeMean(const IdArray& ids) override { calls << QStringLiteral("removeMean %1").arg(ids.count()); }
    void ndiff(int order, const IdArray& ids) override { calls << QStringLiteral("ndiff %1 %2").arg(order).arg(ids.isAll()); }
    void smoothData(int points, const IdArray&, bool overlay) override
    {
        calls << QStringLiteral("smoothData %1 %2").arg(points).arg(overlay);
    }
    void addHMarker(double* v, bool redraw) override { calls << QStringLiteral("addHMarker %1 %2").arg(*v).arg(redraw); }
    void addVMarker(const double* v, bool redraw) override { calls << QStringLiteral("addVMarker %1 %2").arg(*v).arg(redraw); }
    void expression(const QString& e, bool flag) override { calls << QStringLiteral("expression %1 %2").arg(e).arg(flag); }
    void saveData(const QString& path, const QStringList&) override
    {
        calls << QStringLiteral("saveData %1").arg(path);
    }
    QString setLegendPosition(const QString& pos, int, bool) override
    {
        calls << QStringLiteral("legendpos %1").arg(pos);
        return pos;
    }
};

class PlotCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        kro::test::clearSettingsStore();
        kro::setVerbose(false);
        ASSERT_TRUE(dir.isValid());
        prompter = new kro::ScriptedPrompter;
        previous = kro::installPrompter(std::unique_ptr<kro::Prompter>(prompter));
        ctrl = std::make_unique<PlotterCtrl>(nullptr, &bar, &undo);
        ctrl->resize(800, 600);
        QObject::connect(ctrl.get(), &PlotterCtrl::transcript, [this](const QString& t) { transcripts << t; });
        QObject::connect(ctrl.get(), &PlotterCtrl::kroscript, [this](const QString& t) { scripts << t; });
        QObject::connect(ctrl.get(), &PlotterCtrl::verbose,
                         [this](ZEVOVE::TYPE, const QString& t) { verboses << t; });
    }
    void TearDown() override
    {
        ctrl.reset();
        kro::installPrompter(std::move(previous));
        kro::test::clearSettingsStore();
    }

    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Runs a command ("%d" stands for the temporary folder) and waits until
    // every load it started has been taken over.
    void run(QString command)
    {
        command.replace(QLatin1String("%d"), dir.path());
        ctrl->on_kroplot(command);
        waitIdle();
    }
    void loadWhileBigFileLoads(const char* secondOptions);
    // Writes a file of `lines` identical data lines, large enough that its
    // load is still running when the next statement executes.
    void writeRepeated(const QString& name, const QByteArray& line, int lines)
    {
        QByteArray text;
        text.reserve(line.size() * lines);
        for (int i = 0; i < lines; ++i)
            text += line;
        write(name, text);
    }
    void waitIdle()
    {
        QElapsedTimer t;
        t.start();
        while (ctrl->m_busy && t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(ctrl->m_busy);
    }
    static std::vector<double> ys(const Plotter* p, int id)
    {
        std::vector<double> v;
        const CurveData& c = p->curves().at(id);
        for (std::size_t i = 0; i < c.pointCount(); ++i)
            v.push_back(c.y(i));
        return v;
    }
    static std::vector<double> xs(const Plotter* p, int id)
    {
        std::vector<double> v;
        const CurveData& c = p->curves().at(id);
        for (std::size_t i = 0; i < c.pointCount(); ++i)
            v.push_back(c.x(i));
        return v;
    }
    static std::vector<int> ids(const Plotter* p)
    {
        std::vector<int> v;
        for (const auto& [id, c] : p->curves())
            v.push_back(id);
        return v;
    }
    Plotter* plot() const { return ctrl->currentPlotter(); }
    QString titleText(const Plotter* p) const { return p->titleLabel()->plainText(); }

    QTemporaryDir dir;
    ProgressBar bar;
    QToolButton undo;
    std::unique_ptr<PlotterCtrl> ctrl;
    kro::ScriptedPrompter* prompter = nullptr;
    std::unique_ptr<kro::Prompter> previous;
    QStringList transcripts, scripts, verboses;
};

using V = std::vector<double>;

} // namespace

TEST_F(PlotCommand, LoadsColumnsIntoTheCurrentPlot)
{
    write("a.dat", "1 10 100\n2 20 200\n3 30 300\n");
    QSignalSpy cleared(ctrl.get(), &PlotterCtrl::plotterCleared);
    ctrl->on_kroplot(QStringLiteral("kro -f %1 -x 1 -y 2 3").arg(path("a.dat")));
    // The slot returns at once; the load runs in its own thread.
    EXPECT_TRUE(ctrl->m_busy);
    EXPECT_TRUE(plot()->curves().empty());
    EXPECT_EQ(cleared.count(), 1);
    waitIdle();
    EXPECT_EQ(ids(plot()), (std::vector<int>{0, 1}));
    EXPECT_EQ(ys(plot(), 1), (V{100, 200, 300}));
    EXPECT_EQ(plot()->curveTitles().at(0), path("a.dat") + ":2");
    EXPECT_EQ(titleText(plot()), path("a.dat"));
    EXPECT_TRUE(PlotProbe::userCacheValid(plot())) << "the loaded state fills the user cache";
    EXPECT_TRUE(transcripts.isEmpty()) << transcripts.join('|').toStdString();
}

TEST_F(PlotCommand, EveryOptionReachesTheCurvesOrThePlot)
{
    write("opt.dat",
          "time value other\n"
          "skip this\n"
          "0.5 1 7\n1.5 2 7\n2.5 3 7\n3.5 500 7\n4.5 nan 7\n");
    run(QStringLiteral("kro -f %d/opt.dat -header -skip 1 -x 1 -y 2 3 -mult 10 1 -addx 100 -limitymax 1000 "
                       "-title \"My Title\" -ylbl Volts -pntrad 3 -linewidth 2 -bar -barfloor 0 -logy "
                       "-domain 0 200 -granv 5 -titlefontsize 20 -legend first second"));
    Plotter* p = plot();
    EXPECT_EQ(ids(p), (std::vector<int>{0, 1}));
    EXPECT_EQ(xs(p, 0), (V{100.5, 101.5, 102.5}));
    EXPECT_EQ(ys(p, 0), (V{10, 20, 30}));
    EXPECT_EQ(ys(p, 1), (V{7, 7, 7, 7, 7})) << "a nan leaves only its own column's point out";
    EXPECT_EQ(titleText(p), QStringLiteral("My Title"));
    EXPECT_EQ(p->xLabelWidget()->plainText(), QStringLiteral("time")) << "the header's x title";
    EXPECT_EQ(p->pointDiameter(), 7);
    EXPECT_EQ(p->lineWidth(0, GET), 2);
    EXPECT_TRUE(p->switches().barMode);
    EXPECT_EQ(p->barFloor(0, GET), 0);
    EXPECT_TRUE(p->switches().logY);
    EXPECT_FALSE(p->switches().logX);
    EXPECT_EQ(p->xTickGranularity(), 5);
    EXPECT_EQ(p->legend()->findItem(0)->text(), QStringLiteral("value")) << "header titles replace -legend";
    EXPECT_EQ(p->legend()->findItem(1)->text(), QStringLiteral("other"));
    EXPECT_EQ(p->titleLabel()->font().pointSize(), 20);
    ASSERT_EQ(transcripts.size(), 1) << transcripts.join('|').toStdString();
    EXPECT_TRUE(transcripts.value(0).startsWith(QStringLiteral("Note: File %1: ").arg(path("opt.dat"))));
    EXPECT_TRUE(transcripts.value(0).contains("Column 2: 1 missing value (empty, NA, NaN, n/a, null, ., - or a spreadsheet error such as #N/A) was left out."))
        << transcripts.value(0).toStdString();
}

// The title made of a file's name and the axis labels made of its column
// names show those names as written: markup in them that names a pipe (by
// a name relative to the current folder) is never read.
TEST_F(PlotCommand, FileAndColumnNamesAreShownAsWrittenInTheLabels)
{
    kro::test::PipeTrap trap;
    kro::test::CurrentFolder inTrapFolder(trap.folder());
    kro::test::RecordingResourceRule recorder;
    const QString name = "<img src='x' src='trap.png'>.dat";
    write(name, "\"<IMG SRC='trap.png'>\" \"<table background='trap.png'><tr><td>t</td></tr></table>\"\n1 2\n3 4\n");
    run("kro -f \"%d/" + name + "\" -header -x 1 -y 2");
    Plotter* p = plot();
    ASSERT_EQ(ids(p).size(), 1u) << transcripts.join('|').toStdString();
    ctrl->show();
    p->titleLabel()->grab();
    p->xLabelWidget()->grab();
    p->yLabelWidget()->grab();
    EXPECT_TRUE(p->titleLabel()->storedText().contains("&lt;img src='x' src='trap.png'&gt;.dat"))
        << p->titleLabel()->storedText().toStdString();
    EXPECT_TRUE(p->xLabelWidget()->storedText().contains("&lt;IMG SRC='trap.png'&gt;"))
        << p->xLabelWidget()->storedText().toStdString();
    EXPECT_EQ(trap.openings(), 0);
    EXPECT_TRUE(recorder.asked().isEmpty()) << recorder.asked().join(' ').toStdString();
    EXPECT_TRUE(verboses.filter("The markup names").isEmpty()) << verboses.join('|').toStdString();

    // Entities in a name are text too: the label shows them as written.
    write("amp.dat", "\"R&amp;D a&lt;b\" y\n1 2\n");
    run("kro -f %d/amp.dat -header -x 1 -y 2");
    const auto shown = [](const QLabel* label) {
        QTextDocument d;
        d.setHtml(label->text());
        return d.toPlainText().trimmed();
    };
    EXPECT_EQ(shown(plot()->xLabelWidget()), QStringLiteral("R&amp;D a&lt;b"));
}

TEST_F(PlotCommand, MoreOptionsReachTheCurvesOrThePlot)
{
    write("k1.dat",
          "# log\n"
          "A 1 10 5 p1\n"
          "B 2 20 5 p2\n"
          "A 3 30 1 p3\n"
          "B 4 40 5 p4\n"
          "C 5 50 5 p5\n");
    write("k2.dat", "B 6 60 5 q\n");
    QSignalSpy shots(ctrl.get(), &PlotterCtrl::screenShotReq);
    run("kro -f %d/k1.dat %d/k2.dat -regex \"[A-Z].*\" -get 4 -k 1 -x 2 -y 3 -z 4 -limitzmin 2 -pntlbl 5 "
        "-subx 1 -divx 2 -sub 5 -div 5 -modx 10 -mody 100 -xlbl Seconds -range -1 20 -logxy -granh 2 "
        "-tickfontsize 12 -xaxisfontsize 16 -yaxisfontsize 11 -jpg -xoffset");
    Plotter* p = plot();
    // Keys A, B (and B again from the second file), the row limit stops
    // before C, and the z limit drops the third row.
    EXPECT_EQ(ids(p), (std::vector<int>{0, 1}));
    // y = value / 5 - 5, x = value / 2 - 1.
    EXPECT_EQ(ys(p, 0), (V{-3}));
    EXPECT_EQ(ys(p, 1), (V{-1, 3, 7}));
    EXPECT_EQ(xs(p, 1), (V{0, 1, 2}));
    EXPECT_EQ(p->curveTitles().at(0), QStringLiteral("A"));
    EXPECT_EQ(p->curveTitles().at(1), QStringLiteral("B"));
    EXPECT_EQ(p->annotations().size(), 4u);
    EXPECT_EQ(p->xOffset(), 0);
    EXPECT_TRUE(p->switches().logX && p->switches().logY);
    EXPECT_TRUE(p->view().userYInForce);
    EXPECT_EQ(p->view().userY, AxisRange(-1, 20));
    EXPECT_EQ(p->yTickGranularity(), 2);
    EXPECT_EQ(p->tickFont().pointSize(), 12);
    EXPECT_EQ(p->xLabelWidget()->font().pointSize(), 16);
    EXPECT_EQ(p->yLabelWidget()->font().pointSize(), 11);
    EXPECT_EQ(p->xLabelWidget()->plainText(), QStringLiteral("Seconds"));
    EXPECT_EQ(shots.count(), 1);

    write("m1.dat", "1 5\n2 6\n");
    write("m2.dat", "0.5 7\n");
    run("kro -f %d/m1.dat %d/m2.dat -merge -x 1 -y 2 -domain 0 3");
    EXPECT_EQ(ids(plot()), std::vector<int>{0});
    EXPECT_EQ(xs(plot(), 0), (V{0.5, 1, 2})) << "merged curves are sorted by x";
    EXPECT_TRUE(plot()->view().userXInForce);
    EXPECT_EQ(plot()->view().userX, AxisRange(0, 3));
}

TEST_F(PlotCommand, AutomaticTitles)
{
    write("one/same.dat", "1 2\n");
    write("two/same.dat", "1 3\n");
    write("two/other.dat", "1 4\n");
    writeSetting(QStringLiteral("useshorttitles"), "true");
    const struct {
        const char* files;
        const char* title;
    } cases[] = {
        {"%d/one/same.dat %d/two/same.dat", "same.dat"},
        {"%d/one/same.dat %d/two/other.dat", "Multiple Files"},
        {"%d/two/other.dat", "other.dat"},
        {"%d/one/same.dat %d/two/same.dat %d/two/other.dat", "Multiple Files"},
        {"%d/one/same.dat -title X", "X"},
    };
    for (const auto& c : cases) {
        run(QStringLiteral("kro -f ") + QLatin1String(c.files));
        EXPECT_EQ(titleText(plot()), QString::fromLatin1(c.title)) << c.files;
    }
    EXPECT_EQ(plot()->curveTitles().at(0), QStringLiteral("same.dat:2")) << "short curve titles";
}

// The title and the curves' names give a file's name from the working
// folder, whether the command names it by its whole path (as the import
// setup writes it) or by a path relative to the folder.
TEST_F(PlotCommand, TitlesNameTheFileFromTheWorkingFolder)
{
    write("work/run.dat", "1 2\n");
    write("work/sub/deep.dat", "1 3\n");
    write("other.dat", "1 4\n");
    kro::test::CurrentFolder inWork(path("work"));
    const struct {
        const char* files;
        const char* shown;
    } cases[] = {
        {"%d/work/run.dat", "run.dat"},
        {"%d/work/sub/deep.dat", "sub/deep.dat"},
        {"./sub/../sub/deep.dat", "sub/deep.dat"},
        {"%d/other.dat", "../other.dat"},
        {"../work/../other.dat", "../other.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        run(QStringLiteral("kro -f ") + QLatin1String(c.files));
        ASSERT_EQ(ids(plot()), std::vector<int>{0}) << transcripts.join('|').toStdString();
        EXPECT_EQ(titleText(plot()), QString::fromLatin1(c.shown));
        EXPECT_EQ(plot()->curveTitles().at(0), QString::fromLatin1(c.shown) + ":2");
    }
}

TEST_F(PlotCommand, AppendKeepsThePlotAndFillsGaps)
{
    write("a.dat", "1 10 100\n");
    write("c.dat", "5 50\n");
    run("kro -f %d/a.dat -y 2 3 -title Kept -logx");
    plot()->removeCurve(0);
    run("kro -append -f %d/c.dat");
    EXPECT_EQ(ids(plot()), (std::vector<int>{0, 1}));
    EXPECT_EQ(ys(plot(), 0), (V{50}));
    EXPECT_EQ(ys(plot(), 1), (V{100}));
    EXPECT_EQ(titleText(plot()), QStringLiteral("Kept"));
    EXPECT_TRUE(plot()->switches().logX);
}

TEST_F(PlotCommand, AppendedCurvesNeverReplaceCurvesThePlotHolds)
{
    // Curves 0 and 2 remain after removing curve 1; an appended file with two
    // y columns fills the gap first and then goes past the last curve.
    write("a.dat", "1 10 100 1000\n");
    write("c.dat", "5 50 500\n");
    run("kro -f %d/a.dat -y 2 3 4");
    plot()->removeCurve(1);
    run("kro -append -f %d/c.dat -y 2 3");
    EXPECT_EQ(ids(plot()), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(ys(plot(), 0), (V{10}));
    EXPECT_EQ(ys(plot(), 1), (V{50}));
    EXPECT_EQ(ys(plot(), 2), (V{1000})) << "the plot's own curve keeps its points";
    EXPECT_EQ(ys(plot(), 3), (V{500}));
    EXPECT_EQ(plot()->curveTitles().at(2), path("a.dat") + ":4") << "and its title";
    EXPECT_EQ(plot()->curveTitles().at(3), path("c.dat") + ":3");

    // Keyed curves skip the plot's curves the same way.
    write("k.dat", "A 1 7\nB 2 8\n");
    run("kro -append -f %d/k.dat -k 1 -x 2 -y 3");
    EXPECT_EQ(ids(plot()), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ys(plot(), 4), (V{7}));
    EXPECT_EQ(ys(plot(), 5), (V{8}));
}

TEST_F(PlotCommand, ScriptsAndRefusedCommandsLeaveThePlotAlone)
{
    write("a.dat", "1 2\n2 3\n");
    run("kro -f %d/a.dat -title Before");
    ASSERT_EQ(ids(plot()), std::vector<int>{0});
    const auto check = [&](const char* command) {
        SCOPED_TRACE(command);
        run(QString::fromLatin1(command));
        EXPECT_EQ(ids(plot()), std::vector<int>{0});
        EXPECT_EQ(titleText(plot()), QStringLiteral("Before"));
    };

    check("kro -script run.krs 5 6");
    EXPECT_EQ(scripts, QStringList{"run.krs 5 6"});
    check("kro -script");
    EXPECT_EQ(transcripts.last(), QStringLiteral("Command processing error: -script must be followed by the name of "
                                                 "a script."));
    EXPECT_EQ(scripts.size(), 1);

    transcripts.clear();
    check("kro -version");
    EXPECT_EQ(transcripts, QStringList{"Version BETA\nBuild date: N/A"});

    check("kro -f %d/a.dat -title");
    EXPECT_EQ(transcripts.last(), QStringLiteral("Parameter warning: The -title parameter requires a title string."));
    check("kro -f %d/a.dat -limitxmin");
    EXPECT_TRUE(transcripts.last().startsWith("Parameter error: The -limitxmin;-xlimitmin parameter"));
    check("kro -x 2");
    EXPECT_EQ(transcripts.last(), QStringLiteral("Parameter error: No input source (file or pipe) was specified."));
    // A command whose files are all missing would only empty the plot.
    transcripts.clear();
    check("kro -f %d/missing.dat %d/gone.dat -title Lost");
    EXPECT_EQ(transcripts, QStringList({QStringLiteral("Error: The file %1 does not exist.").arg(path("missing.dat")),
                                        QStringLiteral("Error: The file %1 does not exist.").arg(path("gone.dat"))}));
    check("kro -f \"\"");
    EXPECT_EQ(transcripts.last(), QStringLiteral("Error: Input file missing. Check your input parameters."));
    check("kro -3d -f %d/missing.dat");
    EXPECT_EQ(transcripts.last(), QStringLiteral("Error: The file %1 does not exist.").arg(path("missing.dat")));
    QDir().mkpath(path("folder.dat"));
    check("kro -3d -f %d/folder.dat");
    EXPECT_EQ(transcripts.last(), QStringLiteral("Warning: Input file \"%1\" cannot be read.").arg(path("folder.dat")));
    check("kro -3d -f %d/a.dat -skip 9");
    EXPECT_EQ(transcripts.last(), QStringLiteral("Warning: Skip parameter (9) too large. Not enough points to continue."));

    ctrl->on_kroplot(QStringLiteral("kro -f a") + QChar(0x2603) + QChar(0xD800));
    EXPECT_TRUE(transcripts.last().startsWith("Command processing error: One or more invalid characters"));
    EXPECT_FALSE(ctrl->m_busy);
}

TEST_F(PlotCommand, WaterfallMakesEveryFieldACurve)
{
    write("m.dat", "header line\n1 2 3 4 5 \n2 3 4 5 6\n");
    run("kro -3d -f %d/m.dat -x 1 -skip 1");
    EXPECT_EQ(ids(plot()), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(ys(plot(), 3), (V{5, 6}));
    EXPECT_TRUE(plot()->threeD());
    EXPECT_FALSE(plot()->blueScale());
    run("kro -3d -f %d/m.dat -x 0 -skip 1 -bluescale");
    EXPECT_EQ(ids(plot()).size(), 5u);
    EXPECT_TRUE(plot()->blueScale());
}

TEST_F(PlotCommand, ResultsGoToThePlotThatAskedForThem)
{
    QByteArray text;
    for (int i = 0; i < 2000; ++i)
        text += QByteArray::number(i) + " " + QByteArray::number(i * 3) + "\n";
    write("big.dat", text);
    Plotter* asked = plot();
    ctrl->on_kroplot(QStringLiteral("kro -f %1").arg(path("big.dat")));
    ctrl->on_newTab("Elsewhere");
    waitIdle();
    EXPECT_EQ(asked->curves().at(0).pointCount(), 2000u);
    EXPECT_TRUE(plot()->curves().empty());

    // The asking plot goes away while its data is loading: the load stops.
    ctrl->on_kroplot(QStringLiteral("kro -f %1").arg(path("big.dat")));
    ctrl->on_closeTab("Elsewhere");
    waitIdle();
    EXPECT_EQ(transcripts.last(), "The load into tab \"Elsewhere\" was stopped.");
    EXPECT_TRUE(asked->curves().at(0).pointCount() == 2000u) << "nothing landed elsewhere";
}

TEST_F(PlotCommand, TwoLoadsAtOnceKeepTheControlBusyUntilBothFinish)
{
    // The second load reads a FIFO whose writer stays until the first load
    // has landed: it still runs then, however the threads are scheduled.
    // (Which load lands first, and whether both land within one turn of the
    // event loop, is the scheduler's choice with two files.)
    write("a.dat", "1 2\n");
    const QByteArray fifo = QFile::encodeName(path("b.fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const int writer = ::open(fifo.constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const auto send = [writer](const QByteArray& rows) {
        EXPECT_EQ(::write(writer, rows.constData(), std::size_t(rows.size())), rows.size());
    };
    send("3 4\n5 6\n");
    ctrl->on_kroplot(QStringLiteral("kro -f %1").arg(path("a.dat")));
    ctrl->on_newTab("Second");
    ctrl->on_kroplot(QStringLiteral("kro -f %1").arg(path("b.fifo")));
    Plotter* first = ctrl->findPlotter("Plot 1", 0);
    Plotter* second = ctrl->findPlotter("Second", 0);
    const bool firstLanded = QTest::qWaitFor([&] { return !first->curves().empty(); }, 20000);
    EXPECT_TRUE(firstLanded);
    EXPECT_TRUE(ctrl->m_busy) << "the second load still runs";
    EXPECT_TRUE(second->curves().empty());

    // The writer goes only once the loader has the FIFO open (it has taken
    // the first rows): a FIFO that nobody holds open drops what it held.
    const auto unread = [writer] {
        int n = -1;
        return ::ioctl(writer, FIONREAD, &n) == 0 ? n : -1;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return unread() == 0; }, 20000));
    send("7 8\n");
    ::close(writer);
    waitIdle();
    EXPECT_EQ(ys(first, 0), V{2});
    ASSERT_EQ(ids(second), std::vector<int>{0});
    EXPECT_EQ(ys(second, 0), (V{4, 6, 8}));
}

// Starts a load of a large file and, while it still runs, a second plot
// command (with the given options) for a one-line file into the same plot.
void PlotCommand::loadWhileBigFileLoads(const char* secondOptions)
{
    writeRepeated("big.dat", "3 4\n", 300000);
    write("small.dat", "1 2\n");
    ctrl->on_kroplot(QStringLiteral("kro -f %1").arg(path("big.dat")));
    ctrl->on_kroplot(QStringLiteral("kro %1 -f %2").arg(QLatin1String(secondOptions), path("small.dat")));
    waitIdle();
}

TEST_F(PlotCommand, AnAppendWhileTheSameTabStillLoadsKeepsBothLoads)
{
    // The two loads must not give their curves the same index.
    loadWhileBigFileLoads("-append");
    ASSERT_EQ(ids(plot()), (std::vector<int>{0, 1}));
    std::vector<std::size_t> counts = {plot()->curves().at(0).pointCount(), plot()->curves().at(1).pointCount()};
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 300000}));
    const auto titles = plot()->curveTitles();
    EXPECT_EQ(QStringList({titles.at(0), titles.at(1)}).filter("small.dat").size(), 1);
}

TEST_F(PlotCommand, ACommandThatReplacesThePlotDropsTheLoadStillRunningIntoIt)
{
    loadWhileBigFileLoads("");
    ASSERT_EQ(ids(plot()), (std::vector<int>{0}));
    EXPECT_EQ(ys(plot(), 0), V{2}) << "the older load must not land over the newer one";
    EXPECT_EQ(plot()->curveTitles().at(0), path("small.dat") + ":2");
    EXPECT_EQ(titleText(plot()), path("small.dat"));
    EXPECT_TRUE(transcripts.filter("closed").isEmpty()) << transcripts.join('|').toStdString();
}

TEST_F(PlotCommand, ClearingThePlotDropsTheLoadStillRunningIntoIt)
{
    writeRepeated("big.dat", "3 4\n", 300000);
    ctrl->on_kroplot(QStringLiteral("kro -f %1").arg(path("big.dat")));
    ctrl->clearPlot(plot());
    waitIdle();
    EXPECT_TRUE(plot()->curves().empty()) << "the cleared plot must stay empty";
    // The plot takes new data as usual afterwards.
    write("small.dat", "1 2\n");
    run(QStringLiteral("kro -f %1").arg(path("small.dat")));
    EXPECT_EQ(ys(plot(), 0), V{2});
}

TEST_F(PlotCommand, LoadResultsOptions)
{
    write("s.dat", "3 1\n1 3\n2 2\n");
    run("kro -f %d/s.dat -sort");
    EXPECT_EQ(xs(plot(), 0), (V{1, 2, 3}));
    EXPECT_TRUE(plot()->autoCacheFilled()) << "sorting takes the undo copy";
    EXPECT_TRUE(undo.isEnabled());

    write("u.dat", "1 2e-6\n2 3e-6\n");
    run("kro -f %d/u.dat -yoffset");
    EXPECT_EQ(plot()->yLabelWidget()->plainText(), QStringLiteral("micro"));
    EXPECT_NEAR(ys(plot(), 0)[0], 2, 1e-12);

    write("x.dat", "56293.7 1\n56294.2 2\n");
    run("kro -f %d/x.dat -xoffset");
    EXPECT_EQ(plot()->xOffset(), 56293);
    EXPECT_EQ(plot()->xLabelWidget()->plainText(), QStringLiteral("Offset from 56293"));

    // One file of several missing: the others load and the plot names it.
    run("kro -f %d/s.dat %d/nothing.dat -title Kept");
    EXPECT_EQ(ids(plot()), std::vector<int>{0});
    ASSERT_TRUE(plot()->messageOverlay());
    EXPECT_EQ(plot()->messageOverlay()->text(), QStringLiteral("The file %1 does not exist.").arg(path("nothing.dat")));
    EXPECT_EQ(titleText(plot()), QStringLiteral("Kept")) << "the options of the command still apply";

    write("h.dat", "T1 T2\n1 2\n");
    run("kro -f %d/h.dat -header -x 0 -y 1 2");
    run("kro -append -f %d/h.dat -header -x 0 -y 1 2");
    EXPECT_EQ(ids(plot()), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(plot()->legend()->findItem(0)->text(), QStringLiteral("T1")) << "titles start at the first curve";
    EXPECT_EQ(plot()->legend()->findItem(1)->text(), QStringLiteral("T2"));
}

// The header numpy's savetxt and many loggers write starts with a comment
// marker; the names after it head the columns, so the x axis and the curves
// take the names of their own columns.
TEST_F(PlotCommand, ACommentedHeaderRowNamesTheAxisAndTheCurves)
{
    for (const QByteArray header : {"# time volts current\n", "#time,volts,current\n", "## time\tvolts\tcurrent\n"}) {
        SCOPED_TRACE(header.toStdString());
        write("logged.dat", header + "0 1 2\n1 3 5\n");
        run("kro -f %d/logged.dat -header -x 1 -y 2 3");
        ASSERT_EQ(ids(plot()), (std::vector<int>{0, 1}));
        EXPECT_EQ(plot()->xLabelWidget()->plainText(), QStringLiteral("time"));
        EXPECT_EQ(plot()->legend()->findItem(0)->text(), QStringLiteral("volts"));
        EXPECT_EQ(plot()->legend()->findItem(1)->text(), QStringLiteral("current"));
        EXPECT_EQ(ys(plot(), 1), (V{2, 5}));

        run("kro -f %d/logged.dat -header 1 -x 1 -y 3");
        EXPECT_EQ(plot()->yLabelWidget()->plainText(), QStringLiteral("current")) << "one curve names the y axis";
    }
    EXPECT_TRUE(transcripts.isEmpty()) << transcripts.join('|').toStdString();
}

// A spreadsheet export with every way a file can hold its values, through
// the plot command: the quoted header names the axis and the curves, every
// value stays in its column, missing values and text are left out, text
// after a number is read as the number, comment lines pass, and one note in
// the Command Window says it all.
TEST_F(PlotCommand, ASpreadsheetExportLoadsEveryValueInItsColumnAndSaysWhatItLeftOut)
{
    write("export.csv", "\"Time (s)\",\"Art and Performance\",\"Adj. Close*\",\"Site\"\n"
                        "1,10,100,\"Station 1, upper\"\n"
                        "2,,101,b\n"
                        "# pause\n"
                        "3,NA,102,c\n"
                        "4,abc,103,d\n"
                        "5,19-Sep-03,104,e\n"
                        "6,12,n/a,f");
    run("kro -f %d/export.csv -header 1 -x 1 -y 2 3");
    ASSERT_EQ(ids(plot()), (std::vector<int>{0, 1}));
    EXPECT_EQ(xs(plot(), 0), (V{1, 5, 6}));
    EXPECT_EQ(ys(plot(), 0), (V{10, 19, 12}));
    EXPECT_EQ(xs(plot(), 1), (V{1, 2, 3, 4, 5}));
    EXPECT_EQ(ys(plot(), 1), (V{100, 101, 102, 103, 104}));
    EXPECT_EQ(plot()->xLabelWidget()->plainText(), QStringLiteral("Time (s)"));
    EXPECT_EQ(plot()->legend()->findItem(0)->text(), QStringLiteral("Art and Performance"));
    EXPECT_EQ(plot()->legend()->findItem(1)->text(), QStringLiteral("Adj. Close*"));
    ASSERT_EQ(transcripts.size(), 1) << transcripts.join('|').toStdString();
    const QString indent = QStringLiteral("\n               ");
    EXPECT_EQ(transcripts[0],
              QStringLiteral("Note: File %1: some fields were left out or read doubtfully.").arg(path("export.csv")) +
                  indent + "Column 2: 2 missing values (empty, NA, NaN, n/a, null, ., - or a spreadsheet error such as #N/A) were left out." + indent +
                  "Column 2: 1 field holds text and no number (first \"abc\"); it was left out as missing." + indent +
                  "Column 2: 1 field holds text after a number (first \"19-Sep-03\", read as 19); only the number "
                  "was read. If the column holds dates, give it as a date column with its format: -d 2 -dformat "
                  "%d-%b-%y" +
                  indent + "Column 3: 1 missing value (empty, NA, NaN, n/a, null, ., - or a spreadsheet error such as #N/A) was left out." + indent +
                  "1 comment line (starting with #) was passed over.");
}

// An old command on a file whose date and time now stand in one field
// between commas asks for a column no line reaches: the Command Window
// names it, and the curve that does read is plotted.
TEST_F(PlotCommand, AColumnBeyondEveryLineIsNamedInTheCommandWindow)
{
    write("log.csv", "2021-08-01 12:00:00,5.0\n2021-08-01 18:00:00,6.0\n");
    transcripts.clear();
    run("kro -f %d/log.csv -dt 1 -y 2 3");
    ASSERT_EQ(ids(plot()), std::vector<int>{0});
    EXPECT_EQ(ys(plot(), 0), (V{5, 6}));
    const QStringList notes = transcripts.filter(QRegularExpression("^Note: "));
    ASSERT_EQ(notes.size(), 1) << transcripts.join('|').toStdString();
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral("Note: File %1: ").arg(path("log.csv"))));
    EXPECT_TRUE(notes[0].contains("Column 3 (-y 3) lies beyond every line: the lines hold at most 2 fields separated "
                                  "by commas; nothing was read from it."))
        << notes[0].toStdString();
}

// Undo after a plot command that loaded nothing brings back the plot before
// the command: also when the command's own options (sort, smoothing, ...)
// would take undo copies of the empty plot, and when the command replaced a
// load still running into the plot.
TEST_F(PlotCommand, UndoAfterAFailedLoadBringsBackThePlotBeforeTheCommand)
{
    write("a.dat", "1 10\n2 20\n");
    write("words.dat", "no numbers\nat all\n");
    writeRepeated("big.dat", "3 4\n", 300000);
    run("kro -f %d/a.dat -title Before");
    auto expectBefore = [&] {
        ASSERT_EQ(ids(plot()), std::vector<int>{0});
        EXPECT_EQ(ys(plot(), 0), (V{10, 20}));
        EXPECT_EQ(plot()->curveTitles().at(0), path("a.dat") + ":2");
        EXPECT_EQ(titleText(plot()), QStringLiteral("Before"));
    };

    run("kro -f %d/words.dat -sort -merge -1stdiff -smooth 3 -expr C1*2");
    EXPECT_TRUE(plot()->curves().empty());
    EXPECT_TRUE(undo.isEnabled());
    plot()->undo();
    expectBefore();

    // A load still running into the plot: one that replaced the plot took
    // the undo copy already, one that appends to it did not. (Each starts
    // with an undo copy of another plot.)
    write("b.dat", "5 6\n");
    for (const char* running : {"", "-append "}) {
        SCOPED_TRACE(running);
        run("kro -f %d/b.dat");
        run("kro -f %d/a.dat -title Before");
        ctrl->on_kroplot(QStringLiteral("kro %1-f %2").arg(QLatin1String(running), path("big.dat")));
        ctrl->on_kroplot(QStringLiteral("kro -f %1").arg(path("words.dat")));
        waitIdle();
        EXPECT_TRUE(plot()->curves().empty());
        plot()->undo();
        expectBefore();
    }
    EXPECT_EQ(transcripts.filter("Undo (the Undo button").size(), 3) << transcripts.join('|').toStdString();
}

// A load that reads no row says so on an empty plot as on a full one, and
// why where the file's lines tell; an append keeps the curves the plot held.
TEST_F(PlotCommand, ALoadThatReadsNoRowSaysSoAndWhy)
{
    QByteArray fifty;
    for (int i = 1; i <= 50; ++i)
        fifty += QByteArray::number(i) + " " + QByteArray::number(2 * i) + "\n";
    write("fifty.dat", fifty);
    write("rules.dat", "+----+----+\n|---|---|\n");
    write("empty.dat", "");
    write("comments.dat", "# only\n\n# comments\n");
    write("words.dat", "no numbers\nat all\n");
    write("a.dat", "1 10\n2 20\n");
    kro::test::CurrentFolder inDir(dir.path());
    const QString none = "Error: No data was loaded.";
    const QString emptied = "Error: No data was loaded, and the plot was emptied. Undo (the Undo button or the "
                            "command \"undo\") brings back its curves, titles and view.";
    const struct {
        const char* before; // a command run first
        const char* command;
        QString said;
        std::size_t curves; // the plot holds afterwards
    } cases[] = {
        {"", "kro -f fifty.dat -skip 60", none + "\n-skip 60 passes over all 50 lines of fifty.dat.", 0},
        {"", "kro -f fifty.dat -header 60", none + "\n-header 60 passes over all 50 lines of fifty.dat.", 0},
        {"", "kro -f fifty.dat -header 10 -skip 40",
         none + "\n-header 10 and -skip 40 pass over all 50 lines of fifty.dat.", 0},
        {"", "kro -f rules.dat", none + "\nrules.dat holds only the rules of a drawn table.", 0},
        {"", "kro -f empty.dat", none + "\nempty.dat is empty.", 0},
        {"", "kro -f comments.dat", none + "\ncomments.dat holds only comments and blank lines.", 0},
        {"", "kro -f fifty.dat -regex \"(zzz)\"", none + "\nThe regular expression \"(zzz)\" matches no line of fifty.dat.",
         0},
        // The parser's error says why.
        {"", "kro -f words.dat", none, 0},
        {"kro -f a.dat", "kro -f fifty.dat -skip 60", emptied + "\n-skip 60 passes over all 50 lines of fifty.dat.", 0},
        {"kro -f a.dat", "kro -append -f fifty.dat -skip 60", none + "\n-skip 60 passes over all 50 lines of fifty.dat.",
         1},
        {"kro -f a.dat", "kro -f empty.dat fifty.dat -skip 60",
         emptied + "\nempty.dat is empty.\n-skip 60 passes over all 50 lines of fifty.dat.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        if (*c.before)
            run(QString::fromLatin1(c.before));
        else
            ctrl->clearPlot(plot());
        transcripts.clear();
        run(QString::fromLatin1(c.command));
        EXPECT_EQ(plot()->curves().size(), c.curves);
        EXPECT_EQ(transcripts.filter("No data was loaded"), QStringList{c.said}) << transcripts.join('|').toStdString();
    }
}

// An append keeps the plot: when it loads nothing, the plot keeps its curves
// and nothing says it was emptied.
TEST_F(PlotCommand, AnAppendThatLoadsNothingLeavesThePlotAsItWas)
{
    write("a.dat", "1 10\n2 20\n");
    write("b.dat", "1 5\n2 6\n");
    write("words.dat", "no numbers\nat all\n");
    run("kro -f %d/a.dat");
    run("kro -f %d/b.dat -title Shown"); // the undo copy holds a.dat's curve
    transcripts.clear();
    run("kro -append -f %d/words.dat");
    ASSERT_EQ(ids(plot()), std::vector<int>{0});
    EXPECT_EQ(ys(plot(), 0), (V{5, 6}));
    EXPECT_EQ(titleText(plot()), QStringLiteral("Shown"));
    EXPECT_TRUE(transcripts.filter("emptied").isEmpty()) << transcripts.join('|').toStdString();
}

// A change after a plot command is undone on the command's plot: its title,
// labels, log axes and zoom stay, only the curves go back.
TEST_F(PlotCommand, UndoingAChangeAfterAPlotCommandKeepsTheCommandsLook)
{
    write("a.dat", "1 10\n2 20\n");
    write("b.dat", "1 5\n10 50\n100 500\n");
    run("kro -f %d/a.dat -title Before -xlabel Old");
    run("kro -f %d/b.dat -title Command -xlabel Time -logx -spanx 2 50");
    const ViewRect shown = plot()->view();
    ASSERT_TRUE(shown.userXInForce);
    const std::size_t views = plot()->views().size();
    plot()->logData();
    EXPECT_NEAR(ys(plot(), 0)[0], std::log10(5.0), 1e-12);
    plot()->undo();
    EXPECT_EQ(ys(plot(), 0), (V{5, 50, 500}));
    EXPECT_EQ(titleText(plot()), QStringLiteral("Command"));
    EXPECT_EQ(plot()->xLabelWidget()->plainText(), QStringLiteral("Time"));
    EXPECT_TRUE(plot()->logScaleX());
    EXPECT_EQ(plot()->views().size(), views);
    EXPECT_TRUE(plot()->view().userXInForce);
    EXPECT_EQ(plot()->view().xRange(), shown.xRange());
}

TEST_F(PlotCommand, DateAndTimeDataSetTheDateAxisAndReportBadDates)
{
    write("d.dat", "2021-08-01 12:00:00 1\n2021-02-30 12:00:00 2\n2021-08-02 00:00:00 3\n");
    run("kro -f %d/d.dat -d 1 -t 2 -y 3");
    EXPECT_TRUE(plot()->switches().dateTimeAxis);
    EXPECT_EQ(xs(plot(), 0), (V{59427.5, 59428}));
    ASSERT_EQ(transcripts.size(), 2);
    EXPECT_EQ(transcripts[0], QStringLiteral("Warning: Date/time parser unable to convert value. File: %1\n         "
                                             "Format specifier : %Y-%m-%d %H:%M:%S%F\n         Input value      : "
                                             "2021-02-30 12:00:00")
                                  .arg(path("d.dat")));
    EXPECT_EQ(transcripts[1], QStringLiteral("Total date/time parser warnings: 1"));
}

// The warning of dates a format cannot read names the format that failed:
// the date format alone where it holds no field (not the date and time
// formats joined), and a field that help kro does not list ("%s" reads the
// seconds of a minute with their fraction, not seconds since 1970), each
// with the fields help kro lists.
TEST_F(PlotCommand, TheWarningOfUnreadDatesNamesTheFormatAndTheFieldsHelpKroLists)
{
    const QString fields = QStringLiteral(
        "write it with the fields that help kro lists, %Y %y %m %d %b %B %j %H %M %S %F %z (eg \"%d.%m.%Y %H:%M:%S\").");
    const struct {
        const char* rows;
        const char* options;
        QString warning; // after the file's name
        int total;
    } cases[] = {
        {"2026-01-05,06,1\n2026-01-05,07,2\n", "-d 1 -dformat abc -t 2 -y 3",
         "\n         Format specifier : abc\n         Input value      : 2026-01-05 06\n         The format \"abc\" "
         "holds no field, so it reads nothing of the text: " + fields, 2},
        {"1767225600,1\n1767229200,2\n1767232800,3\n", "-dt 1 -dtformat %s -y 2",
         "\n         Format specifier : %s\n         Input value      : 1767225600\n         The format \"%s\" holds "
         "%s, which help kro does not list: " + fields, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        transcripts.clear();
        write("d.csv", c.rows);
        run(QStringLiteral("kro -f %d/d.csv %1").arg(QLatin1String(c.options)));
        // (Then the load says that it read no row.)
        ASSERT_GE(transcripts.size(), 2) << transcripts.join('\n').toStdString();
        EXPECT_EQ(transcripts[0],
                  QStringLiteral("Warning: Date/time parser unable to convert value. File: %1").arg(path("d.csv")) + c.warning);
        EXPECT_EQ(transcripts[1], QStringLiteral("Total date/time parser warnings: %1").arg(c.total));
    }
}

// A record of 1950 to 1955 read with its date format: the date axis labels
// its years, as it does every date the reader makes (years 1 to 9999).
// A view a few days past the data may reach the next January 1st (never
// one of year 10000).
TEST_F(PlotCommand, DatesBefore1970AndAfter2099ReadOnTheDateAxis)
{
    const struct {
        const char* rows;
        QStringList years;
    } cases[] = {
        {"1950-01-01 1\n1951-07-01 2\n1953-01-01 3\n1955-12-31 4\n", {"1950", "1951", "1952", "1953", "1954", "1955"}},
        {"1400-01-01 1\n1403-12-31 2\n", {"1400", "1401", "1402", "1403"}},
        {"0001-01-01 1\n0004-12-31 2\n", {"0001", "0002", "0003", "0004"}},
        {"1397-01-01 1\n1400-12-31 2\n", {"1397", "1398", "1399", "1400"}},
        {"9996-01-01 1\n9999-12-31 2\n", {"9996", "9997", "9998", "9999"}},
    };
    ctrl->show();
    QApplication::processEvents();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        write("d.dat", c.rows);
        run("kro -f %d/d.dat -d 1 -dformat %Y-%m-%d -y 2");
        ASSERT_TRUE(plot()->switches().dateTimeAxis);
        plot()->refreshPixmap();
        QStringList labels;
        for (const auto& l : plot()->drawnTickLabels(0))
            labels << l.text;
        QStringList expected = c.years;
        if (labels.size() == expected.size() + 1 && expected.last() != QLatin1String("9999"))
            expected << QString::number(expected.last().toInt() + 1);
        EXPECT_EQ(labels, expected);
    }
}

// Date-times 1 ns apart, finer than x holds in 2026 (its doubles step by
// 0.63 µs there): the load says once that their digits were rounded, and
// diff then says how many points share an x with one before.
TEST_F(PlotCommand, TimesFinerThanXHoldsAreSaidAtLoadAndByDiff)
{
    QByteArray text;
    for (int i = 0; i < 2000; ++i)
        text += "2026-12-15 00:00:00." + QByteArray::number(i).rightJustified(9, '0') + ' ' + QByteArray::number(i) +
                '\n';
    write("ns.dat", text);
    run("kro -f %d/ns.dat -dt 1 -y 2");
    ASSERT_EQ(transcripts.size(), 1) << transcripts.join('|').toStdString();
    EXPECT_TRUE(transcripts[0].contains(QStringLiteral(
        "Column 1: 1998 times hold digits below what x holds (first \"2026-12-15 00:00:00.000000001\", where x "
        "steps by 0.63 µs); they were rounded to the nearest x, so times closer than that may share one.")))
        << transcripts[0].toStdString();
    std::vector<double> x = xs(plot(), 0);
    std::sort(x.begin(), x.end());
    EXPECT_EQ(std::unique(x.begin(), x.end()) - x.begin(), 4);
    transcripts.clear();
    plot()->differentiate();
    EXPECT_EQ(transcripts,
              QStringList{QStringLiteral("C1: 1996 point(s) at an x met before give no slope and were left out.")});
}

TEST_F(PlotCommand, BadInputIsReportedAndGoodLinesLoad)
{
    write("bad.dat", "1 2\nabc def\n3 inf\n4\n5 6\n");
    write("ok.dat", "7 8\n");
    QDir(dir.path()).mkdir("adir.dat");
    run("kro -f %d/bad.dat %d/adir.dat %d/ok.dat -regex \".*\" \".*\" \"([\"");
    EXPECT_EQ(ids(plot()), (std::vector<int>{0}));
    EXPECT_EQ(xs(plot(), 0), (V{1, 5})) << "a line of text adds no point";
    ASSERT_EQ(transcripts.size(), 5) << transcripts.join("\n").toStdString();
    EXPECT_TRUE(transcripts[0].startsWith("Parsing Error: No number read in x or y columns."));
    EXPECT_TRUE(transcripts[1].startsWith("Parsing Error: Inf value read in y column."));
    // The line "4" holds one value of two: which one, blanks cannot tell.
    EXPECT_TRUE(transcripts[2].startsWith(QStringLiteral("Note: File %1: ").arg(path("bad.dat"))));
    EXPECT_TRUE(transcripts[2].contains("1 row holds fewer than the 2 fields most rows hold (first \"4\")"))
        << transcripts[2].toStdString();
    EXPECT_TRUE(transcripts[3].startsWith(QStringLiteral("Error opening file %1: ").arg(path("adir.dat"))));
    EXPECT_TRUE(transcripts[4].startsWith("Error: The regular expression \"([\" is invalid"));
}

TEST_F(PlotCommand, TheProgressBarMovesDuringALoadAndHidesAfterIt)
{
    QByteArray text;
    for (int i = 0; i < 50000; ++i)
        text += QByteArray::number(i) + ",1\n";
    write("p.dat", text);
    std::vector<int> values;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
    ctrl->on_kroplot(QStringLiteral("kro -f %1").arg(path("p.dat")));
    EXPECT_TRUE(bar.isArmed());
    waitIdle();
    EXPECT_GT(values.size(), 50u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end() - 1));
    EXPECT_GE(*std::max_element(values.begin(), values.end()), 990);
    EXPECT_FALSE(bar.isArmed());
    EXPECT_FALSE(bar.isVisibleTo(nullptr));
    EXPECT_EQ(bar.total(), text.size());
}

TEST(ProgressBarTest, PerMilleProgressOnlyWhileArmed)
{
    QWidget window;
    ProgressBar bar(&window);
    window.show();
    bar.show();
    EXPECT_FALSE(bar.isVisible()) << "not armed";
    QApplication::sendEvent(&bar, new ProgressBarUpdate(ProgressBarUpdate::PROGRESS, 500));
    EXPECT_EQ(bar.value(), 0) << "no total yet";
    ProgressBarUpdate name(ProgressBarUpdate::FILE_NAME, 2000, QStringLiteral("data.txt"));
    QApplication::sendEvent(&bar, &name);
    EXPECT_EQ(bar.windowTitle(), QStringLiteral("data.txt"));
    ProgressBarUpdate half(ProgressBarUpdate::PROGRESS, 500);
    QApplication::sendEvent(&bar, &half);
    EXPECT_EQ(bar.value(), 250);
    bar.arm();
    bar.show();
    EXPECT_TRUE(bar.isVisible());
    bar.hide();
    EXPECT_FALSE(bar.isArmed());
    window.hide();
    window.show();
    EXPECT_FALSE(bar.isVisible());
}

// A burst of steps (a small file reports every line) takes each value at
// once but draws the bar once, with the window's next paint.
TEST(ProgressBarTest, ABurstOfStepsIsDrawnOnce)
{
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    QWidget window;
    window.resize(300, 40);
    ProgressBar bar(&window);
    bar.resize(300, 30);
    window.show();
    bar.arm();
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    bar.installEventFilter(&counter);
    ProgressBarUpdate name(ProgressBarUpdate::FILE_NAME, 10, QStringLiteral("ten.dat"));
    QApplication::sendEvent(&bar, &name);
    for (int row = 1; row <= 10; ++row) {
        ProgressBarUpdate step(ProgressBarUpdate::PROGRESS, row);
        QApplication::sendEvent(&bar, &step);
        EXPECT_EQ(bar.value(), row * 100);
    }
    EXPECT_EQ(counter.paints, 0);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(bar.text(), QStringLiteral("ten.dat - 100%"));
}

TEST_F(PlotCommand, CallsThePlotsAnalysisAndMarkerSlots)
{
    auto* probe = new ProbePlotter;
    ctrl->on_addPlotter(probe);
    ASSERT_EQ(plot(), probe);
    EXPECT_EQ(probe->calls, QStringList{"legendpos bottom"}) << "a new plot takes the stored options";
    probe->calls.clear();
    write("a.dat", "1 2 3\n2 4 5\n");
    run("kro -f %d/a.dat -y 2 3 -mean -1stdiff -smooth 5 -nooverlay -hmarker 1.5 -marker 2 -expr C1*2 -expr_only "
        "-o out.txt -legendpos top");
    EXPECT_EQ(probe->calls, (QStringList{"legendpos top", "ndiff 1 1", "removeMean 2", "smoothData 5 0",
                                         "addHMarker 1.5 0", "addVMarker 2 0", "expression C1*2 1", "saveData out.txt"}));
    EXPECT_TRUE(probe->curves().empty()) << "-expr_only removes the loaded curves";

    // A real plot smooths the loaded curve in place: means of 3 neighbours
    // at the middle one's x.
    ctrl->on_usingTab("Plot 1");
    write("c.dat", "1 2\n2 4\n3 6\n4 8\n5 10\n6 12\n");
    run("kro -f %d/c.dat -smooth 3 -nooverlay");
    ASSERT_EQ(plot()->curves().size(), 1u) << transcripts.join(" / ").toStdString();
    EXPECT_EQ(xs(plot(), 0), (std::vector<double>{2, 3, 4, 5}));
    EXPECT_EQ(ys(plot(), 0), (std::vector<double>{4, 6, 8, 10}));
}

TEST_F(PlotCommand, MeanAndExpressionOptionsChangeTheLoadedCurves)
{
    write("b.dat", "1 2 3\n2 4 5\n3 9 7\n");
    // The means (5 and 5) removed, then a new curve from both.
    run("kro -f %d/b.dat -y 2 3 -mean -expr C1*2+C2");
    Plotter* p = plot();
    ASSERT_EQ(p->curves().size(), 3u) << transcripts.join(" / ").toStdString();
    EXPECT_EQ(xs(p, 0), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(ys(p, 0), (std::vector<double>{-3, -1, 4}));
    EXPECT_EQ(ys(p, 1), (std::vector<double>{-2, 0, 2}));
    EXPECT_EQ(ys(p, 2), (std::vector<double>{-8, -2, 10}));

    // -expr_only keeps the expression's curve alone (under the id it was
    // given next to the loaded curves).
    run("kro -f %d/b.dat -y 2 3 -expr C2-C1 -expr_only");
    ASSERT_EQ(plot()->curves().size(), 1u);
    EXPECT_EQ(ys(plot(), plot()->curves().begin()->first), (std::vector<double>{1, 1, -2}));
}

TEST_F(PlotCommand, FirstDifferenceOptionDifferencesEveryLoadedCurve)
{
    write("b.dat", "1 2 3\n2 4 5\n3 9 7\n");
    // Each curve keeps its first two x values with y_(i+1) - y_i.
    run("kro -f %d/b.dat -y 2 3 -1stdiff");
    Plotter* p = plot();
    ASSERT_EQ(p->curves().size(), 2u) << transcripts.join(" / ").toStdString();
    EXPECT_EQ(xs(p, 0), (std::vector<double>{1, 2}));
    EXPECT_EQ(ys(p, 0), (std::vector<double>{2, 5}));
    EXPECT_EQ(ys(p, 1), (std::vector<double>{2, 2}));
    EXPECT_TRUE(transcripts.filter("not available").isEmpty());
}

// A device is no data file: /dev/zero and /dev/urandom would be read for
// ever. A command whose files are all devices is refused before the plot
// changes; among other files the device is named and the others load.
TEST_F(PlotCommand, ADeviceIsNoDataFile)
{
    write("small.dat", "5 6\n7 8\n");
    run("kro -f %d/small.dat -title Kept");
    ASSERT_EQ(ys(plot(), 0), (V{6, 8}));
    for (const char* device : {"/dev/zero", "/dev/urandom"}) {
        transcripts.clear();
        ctrl->on_kroplot(QStringLiteral("kro -f %1 -x 1 -y 2").arg(device));
        EXPECT_FALSE(ctrl->m_busy) << device;
        EXPECT_EQ(transcripts,
                  QStringList{QStringLiteral("Error opening file %1: it is a device, not a file of data").arg(device)});
        EXPECT_EQ(ys(plot(), 0), (V{6, 8})) << "the plot stays";
        EXPECT_EQ(plot()->title(), "Kept");
    }
    transcripts.clear();
    run("kro -f /dev/zero %d/small.dat");
    EXPECT_EQ(transcripts.filter("/dev/zero"), QStringList{"Error opening file /dev/zero: it is a device, not a file of data"});
    ASSERT_EQ(plot()->curves().size(), 1u);
    EXPECT_EQ(ys(plot(), plot()->curves().begin()->first), (V{6, 8}));
}

TEST_F(PlotCommand, ClosingTheTabsWhileALoadRunsStopsIt)
{
    // A FIFO whose writer stays and sends nothing: the load would wait for
    // data for ever; only the stop that closing sends ends it.
    const QByteArray fifo = QFile::encodeName(path("held.fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const int writer = ::open(fifo.constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ctrl->on_kroplot(QStringLiteral("kro -f %1").arg(path("held.fifo")));
    ASSERT_TRUE(ctrl->m_busy);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !transcripts.filter("waits for a writer").isEmpty(); }, 5000));
    ASSERT_TRUE(ctrl->m_busy) << "the load waits for the writer";
    QElapsedTimer t;
    t.start();
    ctrl.reset();
    EXPECT_LT(t.elapsed(), 5000);
    ::close(writer);
}

// Closing the tab of a load that waits for a FIFO's writer stops the wait
// and the reading, as the wait's notice says: nobody reads the FIFO after
// it, so no row written later lands anywhere. The only tab stays (there is
// always one), its load stopped all the same, its plot empty.
TEST_F(PlotCommand, ClosingTheTabOfALoadWaitingForAFifoStopsIt)
{
    const struct {
        const char* what;
        bool onlyTab;
    } cases[] = {{"one of two tabs, by its label", false}, {"the only tab, by its button", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        transcripts.clear();
        const QByteArray fifo = QFile::encodeName(path(QStringLiteral("wait-%1.fifo").arg(int(c.onlyTab))));
        ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
        if (!c.onlyTab)
            ctrl->on_newTab(QStringLiteral("Second"));
        const int tabs = ctrl->count();
        ASSERT_EQ(tabs, c.onlyTab ? 1 : 2);
        const QString label = ctrl->tabText(ctrl->currentIndex());
        ctrl->on_kroplot(QStringLiteral("kro -f %1").arg(QFile::decodeName(fifo)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !transcripts.filter("waits for a writer").isEmpty(); }, 5000));
        if (c.onlyTab)
            Q_EMIT ctrl->closeClicked();
        else
            ctrl->on_closeTab(label);
        EXPECT_EQ(ctrl->count(), 1);
        EXPECT_TRUE(transcripts.contains(QStringLiteral("The load into tab \"%1\" was stopped.").arg(label)))
            << transcripts.join('|').toStdString();
        waitIdle();
        errno = 0;
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        EXPECT_EQ(writer, -1) << "the FIFO is still read";
        EXPECT_EQ(errno, ENXIO);
        if (writer >= 0)
            ::close(writer);
        EXPECT_TRUE(plot()->curves().empty());
    }
}

// A load that waits for a FIFO's first writer says so once, with the ways
// to stop it; the writer's rows load when it comes, and a new plot command
// stops a wait.
TEST_F(PlotCommand, ALoadWaitingForTheWriterOfAFifoSaysSoOnce)
{
    const QString fifo = path("late.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString notice = QStringLiteral("The load waits for a writer of the FIFO %1. Closing the tab or a new plot "
                                          "command stops it.")
                               .arg(fifo);
    auto noticed = [&](int times) { return QTest::qWaitFor([&] { return transcripts.count(notice) == times; }, 5000); };

    ctrl->on_kroplot(QStringLiteral("kro -f %1").arg(fifo));
    ASSERT_TRUE(noticed(1)) << transcripts.join('|').toStdString();
    {
        kro::test::FifoWriter writer(fifo, {"1 2\n", "3 4\n"});
        waitIdle();
    }
    EXPECT_EQ(ys(plot(), 0), (V{2, 4}));
    EXPECT_EQ(transcripts, QStringList{notice});

    ctrl->on_kroplot(QStringLiteral("kro -f %1").arg(fifo));
    ASSERT_TRUE(noticed(2));
    write("small.dat", "5 6\n");
    run("kro -f %d/small.dat");
    EXPECT_EQ(ys(plot(), 0), V{6}) << "the new command's data";
    EXPECT_EQ(transcripts.count(notice), 2);
}

TEST_F(PlotCommand, LabelTemplates)
{
    const QString templates = getLabelTemplatePath();
    QDir().mkpath(templates);
    QFile f(QDir(templates).filePath("title.etm"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("  <b>Big\r\n\tTitle</b> \n");
    f.close();
    QDir(templates).mkdir("folder");
    EXPECT_EQ(ctrl->resolveLabelTemplate("title.etm"), QStringLiteral("<b>BigTitle</b>"));
    EXPECT_EQ(ctrl->resolveLabelTemplate("plain text"), QStringLiteral("plain text"));
    EXPECT_EQ(ctrl->resolveLabelTemplate("folder"), QStringLiteral("folder"));
    EXPECT_EQ(ctrl->resolveLabelTemplate(""), QStringLiteral(""));
}

TEST_F(PlotCommand, VerboseModeDescribesTheSources)
{
    kro::setVerbose(true);
    write("a.dat", "1 2\n");
    run("kro -f %d/a.dat -y 2 -xlimitmin 0.5 -k 3");
    kro::setVerbose(false);
    const QStringList dumps = verboses.filter("FileObjects:");
    ASSERT_EQ(dumps.size(), 1);
    EXPECT_TRUE(dumps[0].contains(QStringLiteral("File: %1\n").arg(path("a.dat"))));
    EXPECT_TRUE(dumps[0].contains("Y-Column(s): 2 \n"));
    EXPECT_TRUE(dumps[0].contains("X Min-Filter: 0.5\n"));
    EXPECT_TRUE(dumps[0].contains("Key: 3\n"));
    EXPECT_FALSE(dumps[0].contains("Regex:"));
    EXPECT_TRUE(dumps[0].endsWith("Y Add: 0\nY Sub: 0\nY Mul: 1\nY Div: 1\n--------------------------------------\n"));
    EXPECT_TRUE(verboses.filter("Lines read: ").size() == 1);
}

#include "test_plotcommand.moc"

TEST_F(PlotCommand, ACommandPaintsTheShownPlotOnceAndItsLoadOnceMore)
{
    write("p.dat", "0.5 1\n1.5 4\n2.5 2\n3.5 3\n");
    ctrl->show();
    QApplication::processEvents();
    Plotter* p = plot();
    // Each paint of the plot announces whether its x values are dates.
    QSignalSpy paints(p, &Plotter::mjdInRange);
    ctrl->on_kroplot(QStringLiteral("kro -f %1 -x 1 -y 2 -title \"My Title\" -xlbl Seconds -ylbl Volts "
                                    "-footnote Note -titlefontsize 20 -granv 5 -hmarker 2")
                         .arg(path("p.dat")));
    EXPECT_EQ(paints.count(), 1) << "clearing, options and title";
    waitIdle();
    EXPECT_EQ(paints.count(), 2) << "the curves, labels, marker and view of the load";
    EXPECT_FALSE(p->hasPendingDraw());
    const QImage loaded = p->pixmap().toImage();
    p->refreshPixmap();
    EXPECT_EQ(loaded, p->pixmap().toImage()) << "the same picture as a redraw made now";
}

// The plot styles of "help kro" act on the curves the command loads, as the
// commands "pnts on" and "lines off" act on them: the same picture.
TEST_F(PlotCommand, PlotStyleOptionsDrawTheLoadedCurvesWithPointsAndWithoutLines)
{
    write("d.dat", "0 1 5\n1 4 3\n2 2 4\n3 3 1\n");
    ctrl->show();
    auto picture = [&](const QString& command, bool points, bool noLine) {
        run(command);
        std::vector<int> all{ALL_CURVES};
        if (points)
            plot()->setPoints(all, OPTSTATES::ON);
        if (noLine)
            plot()->setLines(all, OPTSTATES::OFF);
        plot()->refreshPixmap();
        return plot()->pixmap().toImage();
    };
    const QString load = QStringLiteral("kro -f %d/d.dat -x 1 -y 2 3");
    const QImage plain = picture(load, false, false);
    struct Case {
        const char* options;
        bool points, noLine;
    };
    for (const Case& c : {Case{" -pnts", true, false}, Case{" -pnt", true, false}, Case{" -noline", false, true},
                          Case{" -pnts -noline", true, true}}) {
        SCOPED_TRACE(c.options);
        const QImage styled = picture(load + QLatin1String(c.options), false, false);
        EXPECT_NE(styled, plain) << "the option changes the picture";
        EXPECT_EQ(styled, picture(load, c.points, c.noLine)) << "as the commands draw the curves";
        for (const auto& [id, curve] : plot()->curves()) {
            EXPECT_EQ(curve.attributes.showPoints, c.points || c.noLine) << "C" << id + 1;
            EXPECT_EQ(curve.attributes.showLine, !c.noLine) << "C" << id + 1;
        }
    }
    // An appended load styles its own curves and leaves those the plot held.
    run(load);
    run(QStringLiteral("kro -append -f %d/d.dat -x 1 -y 2 -pnts -noline"));
    ASSERT_EQ(ids(plot()), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(plot()->curves().at(0).attributes.showLine);
    EXPECT_FALSE(plot()->curves().at(0).attributes.showPoints);
    EXPECT_FALSE(plot()->curves().at(2).attributes.showLine);
    EXPECT_TRUE(plot()->curves().at(2).attributes.showPoints);
}
