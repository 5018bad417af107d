// The web fetch feeding real live plots: a loopback HTTP server, a real FTP
// server and files in temporary folders on one side, the plot tabs' live
// links on the other, wired as the main window wires them. What counts is
// what the plot holds in the end.
#include "plottabs_fixture.h"

#include "miscio/liveadvancedsetup.h"
#include "miscio/webfetch.h"
#include "platform/analogtimer.h"
#include "plot/plotter.h"
#include "tabs/liveplotter.h"

#include "support/files.h"
#include "support/webpeers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>

#include "platform/labeledwidget.h"

using kro::test::FtpServer;
using kro::test::HttpPeer;
using kro::test::httpOk;
using kro::test::waitUntil;

namespace {

// Rows "i 2i" for i = 1 .. n.
QByteArray numberedRows(int n)
{
    QByteArray out;
    for (int i = 1; i <= n; ++i)
        out += QByteArray::number(i) + ' ' + QByteArray::number(2 * i) + '\n';
    return out;
}

class WebFetchLive : public PlotTabsTest {
protected:
    void SetUp() override
    {
        PlotTabsTest::SetUp();
        QFile::remove(WebFetchWidget::historyPath());
        widget = std::make_unique<WebFetchWidget>();
        widget->setTiming({5000, 1, 100});
        QObject::connect(widget.get(), &WebFetchWidget::linkStatusChanged, ctrl.get(),
                         &PlotterCtrl::on_linkStatusChanged);
        QObject::connect(widget.get(), &WebFetchWidget::newWebString, ctrl.get(), &PlotterCtrl::on_newWebString,
                         Qt::DirectConnection);
        QObject::connect(widget.get(), &WebFetchWidget::status, [this](const QString& t) { statuses << t; });
        widget->linkBox()->setChecked(true);
    }
    void TearDown() override
    {
        widget.reset();
        PlotTabsTest::TearDown();
    }

    void fetch(const QString& address)
    {
        widget->setAddress(address);
        widget->connectButton()->click();
    }
    // Waits until the status says the transfer has finished.
    bool finished()
    {
        return waitUntil([this] {
            return !statuses.isEmpty() && statuses.last().startsWith(QLatin1String("Transfer finished")) &&
                   widget->queuedJobs() == 0;
        });
    }
    std::vector<double> points(const QString& label) const
    {
        Plotter* plot = ctrl->findPlotter(label, 0);
        const CurveData* c = plot ? plot->curve(0) : nullptr;
        return c ? std::vector<double>(c->values.begin(), c->values.end()) : std::vector<double>{};
    }

    std::unique_ptr<WebFetchWidget> widget;
    QStringList statuses;
};

TEST_F(WebFetchLive, SkipRowsApplyOncePerFetchedTextHoweverItIsFed)
{
    // 200,000 rows reach the plot in several blocks (an HTTP body spooled to
    // a file, and a local file); each fetch skips its first 3 rows only.
    const int n = 200000;
    const QByteArray data = numberedRows(n);
    QTemporaryDir dir;
    const QString path = kro::test::writeFile(dir.filePath(QStringLiteral("rows.txt")), data);
    HttpPeer peer;
    peer.answer(httpOk(data));
    struct Case {
        const char* name;
        QString address;
        QString label;
    };
    const Case cases[] = {
        {"HTTP body", QStringLiteral("http://127.0.0.1:%1/rows.txt").arg(peer.port()), QStringLiteral("127.0.0.1")},
        {"local file", QStringLiteral("file://") + path, path},
    };
    widget->advancedSetup()->skipBox()->setChecked(true);
    widget->advancedSetup()->skipRowsBox()->setValue(3);
    widget->advancedSetup()->slideBox()->setValue(1); // keep every point
    widget->setBlockSize(qsizetype(1) << 18);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fetched twice, appended: the second text skips its 3 rows again.
        for (int round = 1; round <= 2; ++round) {
            statuses.clear();
            fetch(c.address);
            ASSERT_TRUE(finished()) << qPrintable(statuses.join(QLatin1Char('|')));
            const std::vector<double> p = points(c.label);
            ASSERT_EQ(p.size(), std::size_t(2 * round * (n - 3)));
            const std::size_t first = std::size_t(2 * (round - 1) * (n - 3));
            EXPECT_EQ(p[first], 4.0);
            EXPECT_EQ(p[first + 1], 8.0);
            EXPECT_EQ(p[p.size() - 2], double(n));
            // No row is missing inside the text either.
            std::size_t gaps = 0;
            for (std::size_t i = first + 2; i < p.size(); i += 2)
                gaps += p[i] != p[i - 2] + 1;
            EXPECT_EQ(gaps, 0u);
            // The skipped rows are not counted as rows the plot took.
            EXPECT_EQ(statuses.last(), QStringLiteral("Transfer finished: %1 rows handed to the plot.").arg(n - 3));
        }
    }
}

TEST_F(WebFetchLive, FtpTextsWithoutFinalLineBreakKeepTheirLastRowAndNeverRunTogether)
{
    QTemporaryDir dir;
    // Ten rows "0 0" .. "9 81", the last without line break.
    QByteArray data;
    for (int i = 0; i < 10; ++i)
        data += QByteArray::number(i) + ' ' + QByteArray::number(i * i) + (i < 9 ? "\n" : "");
    kro::test::writeFile(dir.filePath(QStringLiteral("pub/squares.txt")), data);
    FtpServer server(dir.path());
    if (!server.python())
        GTEST_SKIP() << "python3 is not installed, so there is no FTP server to fetch from";
    ASSERT_TRUE(server.ready()) << qPrintable(server.output());

    qint64 now = 0;
    widget->countdown()->setClock([&now] { return now; });
    widget->continuousButton()->click();
    fetch(QStringLiteral("ftp://127.0.0.1:%1/pub/squares.txt").arg(server.port()));
    std::vector<double> expected;
    for (int fetchNo = 1; fetchNo <= 3; ++fetchNo) {
        for (int i = 0; i < 10; ++i)
            expected.insert(expected.end(), {double(i), double(i * i)});
        ASSERT_TRUE(waitUntil([&] { return points(QStringLiteral("127.0.0.1")).size() >= expected.size(); }))
            << qPrintable(statuses.join(QLatin1Char('|')));
        ASSERT_TRUE(finished());
        EXPECT_EQ(points(QStringLiteral("127.0.0.1")), expected);
        now += 5 * 60 * 1000; // the next period
    }
    widget->connectButton()->click(); // Stop
}

TEST_F(WebFetchLive, APageCannotEndTheProgram)
{
    HttpPeer peer;
    peer.answer(httpOk("1 2\ncmd: exit\ncmd: title: Fetched\n3 4\n"));
    QSignalSpy exits(ctrl.get(), &PlotterCtrl::exit);
    fetch(QStringLiteral("http://127.0.0.1:%1/page").arg(peer.port()));
    ASSERT_TRUE(finished()) << qPrintable(statuses.join(QLatin1Char('|')));
    EXPECT_EQ(exits.count(), 0);
    EXPECT_TRUE(transcripts.contains(QStringLiteral("Warning: The command \"cmd: exit\" from \"127.0.0.1\" was "
                                                    "refused: only the host program of a linked session can end "
                                                    "KRO.")))
        << qPrintable(transcripts.join(QLatin1Char('|')));
    // The rows and the other commands around it still count.
    EXPECT_EQ(points(QStringLiteral("127.0.0.1")), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(ctrl->findPlotter(QStringLiteral("127.0.0.1"), 0)->title(), QStringLiteral("Fetched"));
}

TEST_F(WebFetchLive, ADateFormatThatReadsNothingIsReportedAndPlotsNothing)
{
    QTemporaryDir dir;
    const QString path =
        kro::test::writeFile(dir.filePath(QStringLiteral("dated.txt")), "2024-03-01 5\n2024-03-02 6\n");
    LiveAdvancedSetup& adv = *widget->advancedSetup();
    adv.useDateBox()->setChecked(true);
    adv.dateColumnBox()->setValue(1);
    adv.dateFormatBox()->combo()->setEditText(QStringLiteral("%Q"));
    fetch(QStringLiteral("file://") + path);
    ASSERT_TRUE(finished()) << qPrintable(statuses.join(QLatin1Char('|')));
    EXPECT_TRUE(points(path).empty());
    EXPECT_EQ(statuses.last(), QStringLiteral("Transfer finished: the plot took none of the 2 rows."));
    ASSERT_EQ(transcripts.size(), 1) << qPrintable(transcripts.join(QLatin1Char('|')));
    EXPECT_EQ(transcripts[0], QStringLiteral("Error: The date/time format \"%Q\" of the live link \"%1\" reads nothing "
                                             "(after each '%' one of a A b B d j m U W w y Y H M S s p P F z Z is "
                                             "needed); its rows are not plotted.")
                                  .arg(path));

    // A sound format that cannot read the file's dates: those rows give no
    // point at x = 0, and the transcript says which value failed.
    transcripts.clear();
    adv.dateFormatBox()->combo()->setEditText(QStringLiteral("%d.%m.%Y"));
    fetch(QStringLiteral("file://") + path);
    ASSERT_TRUE(finished()) << qPrintable(statuses.join(QLatin1Char('|')));
    EXPECT_TRUE(points(path).empty()) << points(path).size();
    ASSERT_EQ(transcripts.size(), 1) << qPrintable(transcripts.join(QLatin1Char('|')));
    EXPECT_TRUE(transcripts[0].startsWith(QStringLiteral("Warning: Date/time parser unable to convert value. Link: ") +
                                          path))
        << qPrintable(transcripts[0]);
    EXPECT_TRUE(transcripts[0].contains(QStringLiteral("2024-03-01"))) << qPrintable(transcripts[0]);
}

// The last word of a transfer counts the rows whose points the plot took,
// not the rows that were sent, and says so when it took none.
TEST_F(WebFetchLive, TheFinishedStatusCountsOnlyTheRowsThePlotTook)
{
    struct Case {
        const char* name;
        QByteArray body;
        QString status;
    };
    const QString took = QStringLiteral("Transfer finished: %1 rows handed to the plot.");
    const QString none = QStringLiteral("Transfer finished: the plot took none of the %1 rows.");
    const Case cases[] = {
        {"every row", "1 2\n\n3 4\n", took.arg(2)},
        {"a row without a number and a comment row", "1 2\n5 nan\n# note\n3 4\n", took.arg(2)},
        {"a row without its y field abandons the text", "1 2\n3\n4 5\n", none.arg(3)},
        {"words only", "no numbers here\nnor here\n", none.arg(2)},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = kro::test::writeFile(dir.filePath(QStringLiteral("%1.txt").arg(++n)), c.body);
        statuses.clear();
        fetch(QStringLiteral("file://") + path);
        ASSERT_TRUE(finished()) << qPrintable(statuses.join(QLatin1Char('|')));
        EXPECT_EQ(statuses.last(), c.status);
    }
}

// When the plot keeps fewer rows than a transfer handed it (an appending
// plot keeps the last "Slide" rows), the last word says so. A replacing
// plot keeps the whole text, however it was fed.
TEST_F(WebFetchLive, TheFinishedStatusSaysWhatThePlotKeeps)
{
    const QByteArray rows = numberedRows(3000);
    QTemporaryDir dir;
    const QString path = kro::test::writeFile(dir.filePath(QStringLiteral("rows.txt")), rows);
    const QString keeps = QStringLiteral(
        "Transfer finished: 3000 rows handed to the plot, which keeps the last 1000 (Slide in the advanced setup).");
    const QString all = QStringLiteral("Transfer finished: 3000 rows handed to the plot.");
    const struct {
        const char* what;
        bool file;  // a file, fed in blocks; else a page handed over whole
        bool append;
        int slide;  // 1: off
        QString status;
        std::size_t points;  // the plot holds
    } cases[] = {
        {"appended, a slide of 1000", false, true, 1000, keeps, 1000},
        {"appended in blocks, a slide of 1000", true, true, 1000, keeps, 1000},
        {"appended, no slide", false, true, 1, all, 3000},
        {"replacing, a slide of 1000", false, false, 1000, all, 3000},
        {"replacing in blocks: the text is kept whole", true, false, 1000, all, 3000},
    };
    widget->setBlockSize(4096);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpPeer peer;
        peer.answer(httpOk(rows));
        const QString address =
            c.file ? QStringLiteral("file://") + path : QStringLiteral("http://127.0.0.1:%1/rows.txt").arg(peer.port());
        const QString label = c.file ? path : QStringLiteral("127.0.0.1");
        widget->advancedSetup()->appendBox()->setChecked(c.append);
        widget->advancedSetup()->slideBox()->setValue(c.slide);
        if (Plotter* plot = ctrl->findPlotter(label, 0))
            plot->clearAll();
        statuses.clear();
        fetch(address);
        ASSERT_TRUE(finished()) << qPrintable(statuses.join(QLatin1Char('|')));
        EXPECT_EQ(statuses.last(), c.status);
        EXPECT_EQ(points(label).size(), 2 * c.points);
    }
}

// "Data replacement mode" writes new points over old ones of the same x
// while a link adds rows; a text that replaces the plot's data is kept as
// it is, also when it is fed in blocks.
TEST_F(WebFetchLive, AReplacingTextFedInBlocksKeepsItsRowsOfEqualX)
{
    QByteArray rows;
    std::vector<double> expected;
    for (int i = 0; i < 3000; ++i) {
        rows += QByteArray::number(i % 100) + ' ' + QByteArray::number(i) + '\n';
        expected.insert(expected.end(), {double(i % 100), double(i)});
    }
    QTemporaryDir dir;
    const QString path = kro::test::writeFile(dir.filePath(QStringLiteral("rows.txt")), rows);
    widget->setBlockSize(4096);
    widget->advancedSetup()->appendBox()->setChecked(false);
    widget->advancedSetup()->replaceBox()->setChecked(true);
    fetch(QStringLiteral("file://") + path);
    ASSERT_TRUE(finished()) << qPrintable(statuses.join(QLatin1Char('|')));
    EXPECT_EQ(points(path), expected);
    EXPECT_EQ(statuses.last(), QStringLiteral("Transfer finished: 3000 rows handed to the plot."));
}

// A stray quote in a fetched text is said with its line in that text, once
// for that line: a text fed in blocks says it once, and fetching the same
// text again says nothing new; a quote on another line is said again.
TEST_F(WebFetchLive, AnUnclosedQuoteIsSaidOnceWithItsLineInTheFetchedText)
{
    // Rows "i,2i", and a quote that never closes on the given lines.
    const auto text = [](std::initializer_list<int> quoted) {
        QByteArray out;
        for (int i = 1; i <= 3000; ++i) {
            out += QByteArray::number(i) + ',' + QByteArray::number(2 * i);
            if (std::find(quoted.begin(), quoted.end(), i) != quoted.end())
                out += ",\"stray";
            out += '\n';
        }
        return out;
    };
    QTemporaryDir dir;
    const QString path = kro::test::writeFile(dir.filePath(QStringLiteral("quotes.csv")), text({500, 1500, 2500}));
    const QString said = QStringLiteral(
        "Warning: Line %1 of the link \"%2\" opens a quote that was not closed in time (a row of a live link spans "
        "at most 8 lines, and a \"cmd:\" line is always a row of its own); the quote was read as an ordinary "
        "character.");
    widget->setBlockSize(4096);
    widget->advancedSetup()->slideBox()->setValue(1);
    for (int round = 1; round <= 3; ++round) {
        statuses.clear();
        fetch(QStringLiteral("file://") + path);
        ASSERT_TRUE(finished()) << qPrintable(statuses.join(QLatin1Char('|')));
        EXPECT_EQ(points(path).size(), std::size_t(2 * 3000 * round));
    }
    EXPECT_EQ(transcripts, QStringList{said.arg(500).arg(path)});

    kro::test::writeFile(path, text({700}));
    statuses.clear();
    fetch(QStringLiteral("file://") + path);
    ASSERT_TRUE(finished()) << qPrintable(statuses.join(QLatin1Char('|')));
    EXPECT_EQ(transcripts, (QStringList{said.arg(500).arg(path), said.arg(700).arg(path)}));
}

TEST_F(WebFetchLive, ARowPastTheFileReadersCapIsDroppedWithItsMessage)
{
    // A link that sends digits and never a line feed (a host pipe, an
    // instrument or a fetched file alike): past 64 MB the row is dropped, the
    // link's memory stays bounded, and the rows after it count.
    FileObject f(QStringLiteral("%Y-%m-%d"), QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("%H:%M:%S"));
    f.m_xColumn = 0;
    f.m_yColumns.resize(1);
    f.m_yColumns[0].column = 1;
    ctrl->on_linkStatusChanged(QStringLiteral("Pipe"), f, -1, true);
    const QString digits(8 << 20, QLatin1Char('7'));
    bool ready = false;
    ctrl->on_newDeviceString(QStringLiteral("Pipe"), QStringLiteral("1 2\n"), ready);
    for (int i = 0; i < 9; ++i)
        ctrl->on_newDeviceString(QStringLiteral("Pipe"), digits, ready);
    LivePlotter* link = ctrl->findLivePlotter(PlotterCtrl::liveKey(QStringLiteral("Pipe")));
    ASSERT_NE(link, nullptr);
    EXPECT_LE(link->m_carry.partial.capacity(), std::size_t(64) << 20);
    ctrl->on_newDeviceString(QStringLiteral("Pipe"), digits + QStringLiteral("\n3 4\n"), ready);
    EXPECT_EQ(transcripts, QStringList{QStringLiteral("Error: Line 2 of the link \"Pipe\" is longer than 64 MB. The "
                                                      "line was dropped; the lines after it are read.")});
    EXPECT_EQ(points(QStringLiteral("Pipe")), (std::vector<double>{1, 2, 3, 4}));
}

// A page whose note line holds a semicolon above blank-separated rows: the
// rows decide how the fields are separated, and they are plotted (pandas
// reads them with sep=" " after the note). A quoted field holding a line
// break through the pipe keeps its row whole, its values in their columns.
TEST_F(WebFetchLive, TheRowsOfAPageDecideItsSeparatorAndKeepQuotedLineBreaks)
{
    HttpPeer peer;
    peer.answer(httpOk("note: gain 2; offset 0\n1 2\n2 4\n3 9\n"));
    fetch(QStringLiteral("http://127.0.0.1:%1/gain.dat").arg(peer.port()));
    ASSERT_TRUE(finished()) << qPrintable(statuses.join(QLatin1Char('|')));
    EXPECT_EQ(points(QStringLiteral("127.0.0.1")), (std::vector<double>{1, 2, 2, 4, 3, 9}));

    FileObject f(QStringLiteral("%Y-%m-%d"), QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("%H:%M:%S"));
    f.m_xColumn = 2;
    f.m_yColumns.resize(1);
    f.m_yColumns[0].column = 3;
    ctrl->on_linkStatusChanged(QStringLiteral("Pipe"), f, -1, true);
    bool ready = false;
    for (const char* text : {"a,\"line one\n", "line two\",1.5,10\nb,plain,2.5,20\n"})
        ctrl->on_newDeviceString(QStringLiteral("Pipe"), QString::fromLatin1(text), ready);
    EXPECT_EQ(points(QStringLiteral("Pipe")), (std::vector<double>{1.5, 10, 2.5, 20}));
}

// A fetched text ends where it ends: a quote that never closes in it costs
// no row after it (its row read as written, as a file of the same rows
// loads), and the status counts every row. Rows whose quoted line breaks
// a small block size cuts keep their rows: only the last block of a text
// ends it.
TEST_F(WebFetchLive, AQuoteThatNeverClosesCostsNoRowOfThePage)
{
    HttpPeer peer;
    peer.answer(httpOk("1,10,a\n5,50,\"never closed\n6,60,b\n7,70,c\n8,80,d\n9,90,e\n"));
    fetch(QStringLiteral("http://127.0.0.1:%1/open.csv").arg(peer.port()));
    ASSERT_TRUE(finished()) << qPrintable(statuses.join(QLatin1Char('|')));
    EXPECT_EQ(statuses.last(), QStringLiteral("Transfer finished: 6 rows handed to the plot."));
    EXPECT_EQ(points(QStringLiteral("127.0.0.1")), (std::vector<double>{1, 10, 5, 50, 6, 60, 7, 70, 8, 80, 9, 90}));
    EXPECT_EQ(transcripts, QStringList{QStringLiteral(
                               "Warning: Line 2 of the link \"127.0.0.1\" opens a quote that was not closed in time (a "
                               "row of a live link spans at most 8 lines, and a \"cmd:\" line is always a row of its "
                               "own); the quote was read as an ordinary character.")});

    QByteArray notes;
    std::vector<double> expected;
    for (int i = 1; i <= 2000; ++i) {
        notes += "\"note " + QByteArray::number(i) + "\nline two\"," + QByteArray::number(i) + "," +
                 QByteArray::number(2 * i) + "\n";
        expected.insert(expected.end(), {double(i), 2.0 * i});
    }
    QTemporaryDir dir;
    const QString path = kro::test::writeFile(dir.filePath(QStringLiteral("notes.csv")), notes);
    widget->setBlockSize(4096);
    widget->xEdit()->setText(QStringLiteral("2"));
    widget->yEdit()->setText(QStringLiteral("3"));
    statuses.clear();
    fetch(QStringLiteral("file://") + path);
    ASSERT_TRUE(finished()) << qPrintable(statuses.join(QLatin1Char('|')));
    EXPECT_EQ(statuses.last(), QStringLiteral("Transfer finished: 2000 rows handed to the plot."));
    EXPECT_EQ(points(path), expected);
}

} // namespace
