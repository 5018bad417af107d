// Host-program links inside one process: the plot command's link started on
// real pipes (rows in, replies out), its reader's batches, the replies and
// the closing notice, a restart with new options, and the end of input.
#include "tabs/plotterctrl.h"

#include "plottabs_fixture.h"

#include "core/messages.h"

#include "import/stdinnotify.h"
#include "plot/plotdiag.h"
#include "plot/actionlabel.h"
#include "plot/plotter.h"
#include "platform/scriptedprompter.h"
#include "tabs/liveplotter.h"
#include "tabs/plotterquad.h"
#include "tabs/progressbar.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "support/peers.h"
#include "support/plotprobe.h"
#include "support/qtprinters.h"
#include "support/stdstreams.h"
#include "support/test_env.h"

namespace {

using Points = std::vector<double>;

class HostPipe : public PlotTabsTest {
protected:
    void SetUp() override
    {
        PlotTabsTest::SetUp();
        ASSERT_EQ(::pipe2(rows, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(replies, O_CLOEXEC), 0);
        ::fcntl(replies[0], F_SETFL, O_NONBLOCK);
    }
    void TearDown() override
    {
        PlotTabsTest::TearDown();
        if (rows[1] >= 0)
            ::close(rows[1]);
        if (replyWriteEndOpen)
            ::close(replies[1]);
        ::close(replies[0]);
    }

    // The plot command's link on our pipes (the reader owns the read end).
    void startLink(const QString& command)
    {
        ctrl->startLinkedSession(command, rows[0], replies[1], 0);
        ASSERT_NE(link(), nullptr);
        ASSERT_NE(link()->m_reader, nullptr);
    }
    LivePlotter* link() const { return ctrl->findLivePlotter(PlotterCtrl::liveKey("Live Plotter -1")); }
    Plotter* plot() const { return ctrl->findPlotter("Live Plotter -1", 0); }
    Points points(int id) const
    {
        const CurveData* c = plot() ? plot()->curve(id) : nullptr;
        return c ? Points(c->values.begin(), c->values.end()) : Points{};
    }
    void write(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(rows[1], bytes.constData() + done, std::size_t(bytes.size() - done));
            ASSERT_GT(n, 0);
            done += n;
        }
    }
    void closeRows()
    {
        ::close(rows[1]);
        rows[1] = -1;
    }
    // Runs the event loop until the condition holds; false after the time
    // given (a guard against a hang, not a measure of speed).
    static bool until(const std::function<bool()>& done, int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    QByteArray readReplies()
    {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(replies[0], buffer, sizeof buffer)) > 0)
            received.append(buffer, n);
        replyEof = n == 0;
        return received;
    }
    bool replied(const QByteArray& text)
    {
        return until([&] { return readReplies().contains(text); });
    }
    int colouredPixels() const
    {
        const QImage image = plot()->pixmap().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += std::abs(c.red() - c.blue()) > 100 || std::abs(c.green() - c.blue()) > 100;
            }
        return n;
    }

    int rows[2] = {-1, -1};
    int replies[2] = {-1, -1};
    bool replyWriteEndOpen = true;
    QByteArray received;
    bool replyEof = false;
};

} // namespace

TEST_F(HostPipe, ThePlotCommandsLinkHasItsTabOptionsAndReader)
{
    startLink("kro -linked -x 1 -y 2 3 -title Host -domain 0 50 -range -1 1 -logx -bar -slide 4");
    EXPECT_EQ(ctrl->tabText(ctrl->currentIndex()), "Live Plotter -1");
    EXPECT_EQ(ctrl->currentPlotter(), plot());
    EXPECT_EQ(plot()->title(), "Host");
    EXPECT_TRUE(plot()->views().at(0).userXInForce);
    EXPECT_EQ(plot()->views().at(0).userX.max, 50);
    EXPECT_EQ(plot()->views().at(0).userY.min, -1);
    EXPECT_TRUE(plot()->switches().logX);
    EXPECT_FALSE(plot()->switches().logY);
    EXPECT_TRUE(plot()->switches().barMode);
    EXPECT_EQ(link()->m_options.slide, 4);
    EXPECT_EQ(link()->m_replyFd, replies[1]);
    EXPECT_EQ(link()->m_source.m_yColumns.size(), 2u);
    EXPECT_TRUE(link()->m_reader->isRunning());

    write("1 10 100\n2 20 200\n3 30 300\n4 40 400\n5 50 500\ncmd: title?\n");
    ASSERT_TRUE(replied("Host\n"));
    ASSERT_TRUE(until([&] { return points(1).size() == 8; }));
    EXPECT_EQ(points(1), (Points{2, 200, 3, 300, 4, 400, 5, 500}));
    // A bad plot command starts nothing.
    transcripts.clear();
    ctrl->startLinkedSession("kro -linked -x", rows[0], replies[1], 2);
    EXPECT_EQ(ctrl->findLivePlotter(PlotterCtrl::liveKey("Live Plotter 0")), nullptr);
    EXPECT_EQ(transcripts.size(), 1);
}

// The plot styles of the link's command reach the curves its rows make,
// also those a later row adds and after the host cleared the points.
TEST_F(HostPipe, TheLinksPlotStylesDrawItsCurvesWithPointsAndWithoutLines)
{
    startLink("kro -linked -x 1 -y 2 3 -pnts -noline");
    auto styled = [&](int id) {
        const CurveData* c = plot()->curve(id);
        return c && c->attributes.showPoints && !c->attributes.showLine;
    };
    write("1 10 100\n2 20 200\n");
    ASSERT_TRUE(until([&] { return points(1).size() == 4; }));
    EXPECT_TRUE(styled(0));
    EXPECT_TRUE(styled(1));
    write("cmd: clear\n3 30 300\n");
    ASSERT_TRUE(until([&] { return points(1) == Points{3, 300}; }));
    EXPECT_TRUE(styled(0));
    EXPECT_TRUE(styled(1));
}

TEST_F(HostPipe, RepliesInRowOrderAndCommandsAfterABadRow)
{
    startLink("kro -linked -x 1 -y 2");
    write("cmd: size?\n1 5\n");
    ASSERT_TRUE(replied("0\n"));
    // A row without its fields abandons the points of its text: the
    // query after it counts those of the texts before.
    write("2 6\n3\ncmd: xlbl: after\ncmd: size?\n");
    ASSERT_TRUE(replied("0\n1\n"));
    EXPECT_EQ(plot()->xLabel(), "after");
    EXPECT_EQ(points(0), (Points{1, 5}));
    write("cmd: title: A\\nB\ncmd: title?\ncmd: size?\n");
    ASSERT_TRUE(replied("0\n1\nA\nB\n1\n"));
    // A title of any length is answered whole.
    const QByteArray title(5000, 'T');
    write("cmd: title: " + title + "\ncmd: title?\n");
    ASSERT_TRUE(replied("A\nB\n1\n" + title + "\n"));
    // The title comes back as the plot shows it: an '&' as it is, an
    // entity as its character, never as markup.
    write("cmd: title: T & i\ncmd: title?\ncmd: title: R&amp;D &lt;1&gt;\ncmd: title?\n");
    ASSERT_TRUE(replied("A\nB\n1\n" + title + "\nT & i\nR&D <1>\n"));
    QTextDocument shown;
    shown.setHtml(plot()->titleLabel()->text());
    EXPECT_EQ(shown.toPlainText(), "R&D <1>");
    // Markup shows as what it makes: its tags are not part of the title.
    write("cmd: title: R&amp;D <b>bold</b> <i>&lt;i&gt;</i>\ncmd: title?\n");
    ASSERT_TRUE(replied("R&D <1>\nR&D bold <i>\n"));
    shown.setHtml(plot()->titleLabel()->text());
    EXPECT_EQ(shown.toPlainText(), "R&D bold <i>");
}

// Command rows run in their place among the data rows: a size question
// counts the rows sent ahead of it in the same write. A view range keeps the
// rule of "spanx" and "spany" (two numbers, the first below the second);
// one that breaks it is refused in their words and named with the link, and
// the view stays.
TEST_F(HostPipe, CommandRowsRunInTheirPlaceAndViewRangesKeepTheSpanRule)
{
    // A start with a word no option reads, and with a domain of no width,
    // says both and keeps the view automatic.
    startLink("kro -linked -x 1 -y 2 -titel Host -domain 3 3");
    EXPECT_EQ(transcripts, QStringList({"-titel is no option of the plot command; it was left out.",
                                        "Parameter warning: The -domain;-spanx parameter requires two values, the "
                                        "first below the second."}));
    EXPECT_FALSE(plot()->views().at(0).userXInForce);
    write("1 5\n2 6\ncmd: size?\n3 7\ncmd: size?\ncmd: domain: 0 10\ncmd: range: -1 1\n");
    ASSERT_TRUE(replied("2\n3\n"));
    EXPECT_EQ(points(0), (Points{1, 5, 2, 6, 3, 7}));
    transcripts.clear();
    write("cmd: domain: 1e309 -1e309\ncmd: domain: nan nan\ncmd: domain: 3 3\ncmd: range: 4 4\n"
          "cmd: range: 0x1p3 5\n4 8\ncmd: size?\n");
    ASSERT_TRUE(replied("2\n3\n4\n"));
    const QString refused = QStringLiteral("Warning: The command \"%1\" from \"Live Plotter -1\" was refused: %2 The "
                                           "view was not changed.");
    const QString usageX = QStringLiteral("Spanx must be followed by a list of two valid values,\nwith value1 < "
                                          "value2. Type \"help spanx\" for help.");
    const QString usageY = QString(usageX).replace("Spanx", "Spany").replace("spanx", "spany");
    EXPECT_EQ(transcripts,
              QStringList({refused.arg("cmd: domain: 1e309 -1e309",
                                       "The range 1e309 to -1e309 must be two finite numbers: 1e309 is beyond the "
                                       "doubles (a number is 0 or from 4.94066e-324 to 1.79769e+308 in size)."),
                           refused.arg("cmd: domain: nan nan", usageX), refused.arg("cmd: domain: 3 3", usageX),
                           refused.arg("cmd: range: 4 4", usageY), refused.arg("cmd: range: 0x1p3 5", usageY)}));
    const ViewRect& base = plot()->views().at(0);
    EXPECT_EQ(base.userX, AxisRange(0, 10));
    EXPECT_EQ(base.userY, AxisRange(-1, 1));
    EXPECT_EQ(points(0), (Points{1, 5, 2, 6, 3, 7, 4, 8}));
}

// A view the host sets is drawn when its command is read, not with the next
// row: the grid lines stand at the ticks of the new ranges (whole numbers),
// not at those of the rows' own ranges (hundreds), nor where the lines of
// the picture before would land in the new view (at halves, and then at
// quarters). So also in a text whose points were given up for a row that
// lacked its fields.
TEST_F(HostPipe, AViewRangeIsDrawnWhenItsCommandIsRead)
{
    startLink("kro -linked -x 1 -y 2");
    ctrl->show();
    const QRgb grid = qRgb(1, 200, 3);
    PlotProbe::gridColor(*plot()) = QColor(grid);
    write("0 -500\n500 500\n1000 0\ncmd: size?\n");
    ASSERT_TRUE(replied("3\n"));
    // The window shows the rows.
    plot()->pixmap();

    // Where the grid lines of the picture run (over most of the plot area,
    // its frame left out), in data units.
    auto gridLines = [&](std::vector<double>& xs, std::vector<double>& ys) {
        const QImage img = plot()->pixmap().toImage();
        const QRect area = plot()->plotArea();
        auto isGrid = [&](int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == (grid & 0xFFFFFF); };
        xs.clear();
        ys.clear();
        for (int x = area.left() + 1; x < area.right(); ++x) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                n += isGrid(x, y);
            if (n > area.height() / 2)
                xs.push_back(plot()->pixelToData(QPoint(x, area.center().y())).x());
        }
        for (int y = area.top() + 1; y < area.bottom(); ++y) {
            int n = 0;
            for (int x = area.left(); x <= area.right(); ++x)
                n += isGrid(x, y);
            if (n > area.width() / 2)
                ys.push_back(plot()->pixelToData(QPoint(area.center().x(), y)).y());
        }
    };
    // At least three lines, each within a pixel of a whole number.
    auto onWholeNumbers = [](const std::vector<double>& values, double pixel) {
        if (values.size() < 3)
            return false;
        for (double v : values)
            if (std::abs(v - std::round(v)) > pixel)
                return false;
        return true;
    };
    std::vector<double> xs, ys;
    write("cmd: domain: 0.5 10.5\ncmd: range: 0.5 10.5\ncmd: size?\n");
    ASSERT_TRUE(replied("3\n3\n"));
    gridLines(xs, ys);
    const double pixelX = 10.0 / plot()->plotArea().width(), pixelY = 10.0 / plot()->plotArea().height();
    EXPECT_TRUE(onWholeNumbers(xs, pixelX)) << ::testing::PrintToString(xs);
    EXPECT_TRUE(onWholeNumbers(ys, pixelY)) << ::testing::PrintToString(ys);

    write("7\ncmd: domain: 0.25 10.25\ncmd: size?\n");
    ASSERT_TRUE(replied("3\n3\n3\n"));
    gridLines(xs, ys);
    EXPECT_TRUE(onWholeNumbers(xs, pixelX)) << ::testing::PrintToString(xs);
    EXPECT_TRUE(onWholeNumbers(ys, pixelY)) << ::testing::PrintToString(ys);
}

// A row whose quote never closes costs at most that row: the rows after it
// reach the plot, and the commands after it are answered and acted on (a
// host waiting for a reply never hangs).
TEST_F(HostPipe, ARowWhoseQuoteNeverClosesHoldsBackNoRowAndNoCommand)
{
    startLink("kro -linked -x 1 -y 3 -title Host");
    QStringList exits;
    QObject::connect(ctrl.get(), &PlotterCtrl::exit, [&] { exits << "exit"; });
    write("1,a,10\n5,\"never closed,50\n6,b,60\ncmd: title?\n");
    ASSERT_TRUE(replied("Host\n"));
    write("cmd: size?\n");
    ASSERT_TRUE(replied("Host\n3\n"));
    EXPECT_EQ(points(0), (Points{1, 10, 5, 50, 6, 60}));
    EXPECT_EQ(transcripts, QStringList{QStringLiteral(
                               "Warning: Line 2 of the link \"Live Plotter -1\" opens a quote that was not closed in "
                               "time (a row of a live link spans at most 8 lines, and a \"cmd:\" line is always a row "
                               "of its own); the quote was read as an ordinary character.")});
    write("8,\"open,80\ncmd: exit\n");
    ASSERT_TRUE(until([&] { return !exits.isEmpty(); }));
}

// Rows whose quote closes on a later line keep their line breaks; a row
// whose quote is still open when the host ends its input is read as
// written, with the rows after it.
TEST_F(HostPipe, AQuoteStillOpenWhenTheInputEndsCostsNothing)
{
    startLink("kro -linked -x 1 -y 3");
    write("7,\"two\nlines\",70\n8,\"open,80\n9,c,90");
    closeRows();
    ASSERT_TRUE(until([&] { return plot()->messageOverlay() && plot()->messageOverlay()->text() == "Notice: Pipe closed."; }));
    EXPECT_EQ(points(0), (Points{7, 70, 8, 80, 9, 90}));
}

TEST_F(HostPipe, ClosingTheTabTellsTheHostOnce)
{
    startLink("kro -linked -x 1 -y 2");
    ctrl->on_newTab("Other");
    write("1 5\ncmd: size?\n");
    ASSERT_TRUE(replied("1\n"));
    ctrl->on_closeTab("Live Plotter -1");
    EXPECT_EQ(link(), nullptr);
    readReplies();
    EXPECT_EQ(received, QByteArray("1\nkro closed\n", 13) + '\0');
    EXPECT_TRUE(ctrl->livePlotters().empty());
    // The reader has stopped and closed its end: the host's writes fail
    // (the test, like the program, ignores broken pipes).
    EXPECT_EQ(::write(rows[1], "2 6\n", 4), -1);
}

TEST_F(HostPipe, AddinDoneEndsTheRepliesAndTheReader)
{
    startLink("kro -linked -x 1 -y 2");
    write("1 5\ncmd: addin: done\ncmd: size?\n2 6\n");
    ASSERT_TRUE(until([&] { return !link()->m_reader->isRunning(); }));
    EXPECT_EQ(link()->m_replyFd, 0);
    replyWriteEndOpen = false; // the link closed it
    ASSERT_TRUE(until([&] {
        readReplies();
        return replyEof;
    }));
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(points(0), (Points{1, 5, 2, 6}));
    // No closing notice either.
    ctrl->on_newTab("Other");
    ctrl->on_closeTab("Live Plotter -1");
    EXPECT_EQ(link(), nullptr);
}

TEST_F(HostPipe, ArgumentsRestartTheLinkWithinTheSameText)
{
    startLink("kro -linked -x 1 -y 2");
    write("1 10 100\ncmd: arguments: -x 1 -y 3 -title Second\n2 20 200\ncmd: title?\n");
    ASSERT_TRUE(replied("Second\n"));
    ASSERT_TRUE(until([&] { return points(0).size() == 4; }));
    // The row before the restart was read with -y 2, the row after with -y 3.
    EXPECT_EQ(points(0), (Points{1, 10, 2, 200}));
    EXPECT_EQ(link()->m_source.m_yColumns.front().column, 2);
    EXPECT_EQ(ctrl->livePlotters().size(), 1u);
    // A row after the restart that waits for its quote to close at the end
    // of the text is read once, in its place.
    write("cmd: arguments: -x 1 -y 3 -title Third\n3 30 300\n4 40 400 \"x\n");
    ASSERT_TRUE(until([&] { return points(0).size() >= 6; }));
    write("5 50 500\ncmd: title?\n");
    ASSERT_TRUE(replied("Second\nThird\n"));
    EXPECT_EQ(points(0), (Points{1, 10, 2, 200, 3, 300, 4, 400, 5, 500}));
}

TEST_F(HostPipe, EndOfInputShowsTheNoticeAndPipedRedrawsOnlyThen)
{
    startLink("kro -piped -x 1 -y 2");
    ctrl->show();
    QByteArray text;
    for (int i = 0; i < 50; ++i)
        text += QByteArray::number(i) + " " + QByteArray::number(i % 7) + "\n";
    write(text + "cmd: title?\n");
    ASSERT_TRUE(replied("\n"));
    ASSERT_TRUE(until([&] { return points(0).size() == 100; }));
    const int before = colouredPixels();
    // The last row has no line feed: the end of input completes it.
    write("50 3");
    closeRows();
    ASSERT_TRUE(until([&] { return plot()->messageOverlay() && plot()->messageOverlay()->text() == "Notice: Pipe closed."; }));
    EXPECT_EQ(points(0).size(), 102u);
    EXPECT_FALSE(link()->m_rescaleTimer->isActive());
    EXPECT_GT(colouredPixels(), before + 50);
}

TEST_F(HostPipe, ManyRowsArriveWholeAndInOrder)
{
    startLink("kro -linked -x 1 -y 2");
    constexpr int count = 1000000;
    std::thread host([&] {
        QByteArray text;
        for (int i = 0; i < count; ++i) {
            text += QByteArray::number(i) + " " + QByteArray::number(count - i) + "\n";
            if (text.size() > 100000) {
                write(text);
                text.clear();
            }
        }
        write(text + "cmd: size?\n");
    });
    // A sanitized build on a busy machine takes well over 20 s for these.
    const bool done = until([&] { return points(0).size() == 2 * count; }, 90000);
    host.join();
    ASSERT_TRUE(done);
    const Points p = points(0);
    bool ordered = true;
    for (int i = 0; i < count && ordered; ++i)
        ordered = p[2 * std::size_t(i)] == i && p[2 * std::size_t(i) + 1] == count - i;
    EXPECT_TRUE(ordered);
}

TEST_F(HostPipe, BatchesOfAReleasedReaderAreDropped)
{
    startLink("kro -linked -x 1 -y 2");
    const quint64 stale = link()->m_reader->serial() + 1000;
    QCoreApplication::postEvent(ctrl.get(), new StdinStr("7 7\n", 0, 0, "Live Plotter -1", stale));
    QCoreApplication::postEvent(ctrl.get(), new StdinClosed(0, 0, "Live Plotter -1", stale));
    QCoreApplication::postEvent(ctrl.get(), new StdinStr("8 8\n", 0, 0, "Live Plotter 5", stale));
    QCoreApplication::processEvents();
    EXPECT_TRUE(points(0).empty());
    EXPECT_EQ(ctrl->livePlotters().size(), 1u);
    EXPECT_TRUE(link()->m_rescaleTimer->isActive());
    EXPECT_TRUE(transcripts.isEmpty());
}

TEST_F(HostPipe, TheProgramsEndTellsTheHost)
{
    startLink("kro -linked -x 1 -y 2");
    write("cmd: size?\n");
    ASSERT_TRUE(replied("0\n"));
    ctrl.reset();
    readReplies();
    EXPECT_EQ(received, QByteArray("0\nkro closed\n", 13) + '\0');
}

// A script's link, then an append load of a FIFO into the link's plot: the
// host's rows that arrive while the load waits for the FIFO's writer stay
// the link's curve, and the loaded curve joins them under the next id.
TEST_F(HostPipe, AnAppendLoadOfAFifoKeepsTheRowsTheHostSendsMeanwhile)
{
    startLink("kro -linked -x 1 -y 2");
    QTemporaryDir dir;
    const QString fifo = dir.filePath("rows.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ctrl->on_kroplot(QStringLiteral("kro -f %1 -x 1 -y 2 -append").arg(fifo));
    ASSERT_TRUE(ctrl->m_busy);

    constexpr int count = 1000;
    QByteArray rows;
    Points expected;
    for (int i = 0; i < count; ++i) {
        rows += QByteArray::number(i) + " " + QByteArray::number(2 * i) + "\n";
        expected.insert(expected.end(), {double(i), double(2 * i)});
    }
    write(rows);
    const bool hostRowsPlotted = until([&] { return points(0).size() == 2 * count; });
    write("cmd: size?\n");
    EXPECT_TRUE(replied("1000\n")) << "the plot holds the host's rows alone";
    EXPECT_TRUE(ctrl->m_busy) << "the load still waits for the FIFO's writer";
    // The writer comes only now, and opens the FIFO as a program would.
    kro::test::FifoWriter writer(fifo, {"10 100\n20 200\n"});
    const bool loaded = until([&] { return !ctrl->m_busy; });
    writer.finish();
    ASSERT_TRUE(hostRowsPlotted);
    ASSERT_TRUE(loaded);

    EXPECT_EQ(points(0), expected) << "the link's curve survives the load";
    EXPECT_EQ(points(1), (Points{10, 100, 20, 200})) << "the loaded curve takes the next free id";
    EXPECT_EQ(plot()->legend()->itemText(0), "Live_1");
    EXPECT_EQ(plot()->legend()->itemText(1), fifo + ":2");
    // Later rows still go to the link's curve.
    write("1000 2000\n");
    ASSERT_TRUE(until([&] { return points(0).size() == 2 * (count + 1); }));
    write("cmd: size?\n");
    EXPECT_TRUE(replied("1000\n1003\n"));
}

// Rows a host program pipes in, written as a spreadsheet or R writes them:
// the title row names the curves (a quoted title with a comma is one
// title), an empty field or NA leaves only its own point out, and the note
// comes once. A link counts its title row as "-header" stores it (the value
// less one), so "-header 2" makes the first row the title row.
TEST_F(HostPipe, SpreadsheetRowsKeepEveryValueInItsColumn)
{
    startLink("kro -linked -header 2 -x 1 -y 2 3");
    transcripts.clear();
    write("\"t\",\"Station 1, upper\",\"b\"\n1,,20\n2,NA,21\n3,12,22\n");
    ASSERT_TRUE(until([&] { return points(1).size() == 6; }));
    EXPECT_EQ(points(0), (Points{3, 12}));
    EXPECT_EQ(points(1), (Points{1, 20, 2, 21, 3, 22}));
    EXPECT_EQ(plot()->legend()->itemText(0), "Station 1, upper");
    EXPECT_EQ(plot()->legend()->itemText(1), "b");
    write("4,,23\n");
    ASSERT_TRUE(until([&] { return points(1).size() == 8; }));
    const QStringList notes = transcripts.filter(QRegularExpression("^Note: "));
    ASSERT_EQ(notes.size(), 1) << transcripts.join('\n').toStdString();
    EXPECT_TRUE(notes[0].contains("Column 2: 2 missing values")) << notes[0].toStdString();
}

// A link begun by a plot command replies on standard output: from then on
// the program's own words go to standard error, and the host reads only its
// replies there. A link that replies elsewhere leaves standard output as it
// was.
TEST_F(HostPipe, APlotCommandsLinkMovesTheProgramsWordsToStandardError)
{
    using Streams = std::pair<std::string, std::string>;
    const auto words = [] {
        return kro::test::writtenToStandardStreams([] { kro::printProgressWord("\nprocessthread"); });
    };
    kro::setStandardOutputForHost(false);
    startLink("kro -linked -x 1 -y 2");
    EXPECT_EQ(words(), Streams("\nprocessthread", ""));
    ctrl->on_newTab("Other");
    ctrl->on_closeTab("Live Plotter -1");
    readReplies();
    received.clear();

    // The plot command's standard input and output, on pipes.
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    const int savedIn = ::dup(0), savedOut = ::dup(1);
    ::dup2(input[0], 0);
    ::close(input[0]);
    ::dup2(replies[1], 1);
    ctrl->on_kroplot("kro -linked -x 1 -y 2 -title Host");
    EXPECT_EQ(::write(input[1], "cmd: title?\n", 12), 12);
    const bool answered = replied("Host\n");
    const Streams afterLink = words();
    ctrl.reset(); // its closing notice goes to the host as well
    ::dup2(savedIn, 0);
    ::dup2(savedOut, 1);
    ::close(savedIn);
    ::close(savedOut);
    ::close(input[1]);
    kro::setStandardOutputForHost(false);
    EXPECT_TRUE(answered) << received.toStdString();
    EXPECT_EQ(afterLink, Streams("", "\nprocessthread"));
}
