// The instrument panel from the main window: the Tools menu entry and the
// commands "link" and "loaddevices", with a loopback instrument.
#include <gtest/gtest.h>

#include "support/peers.h"
#include "command/commandedit.h"
#include "core/settings.h"
#include "gui/krogui.h"
#include "miscio/deviceconfigfiler.h"
#include "miscio/deviceiotab.h"
#include "miscio/miscio.h"
#include "miscio/webfetch.h"
#include "plot/plotter.h"
#include "support/test_env.h"
#include "tabs/plotterctrl.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using kro::test::TcpPeer;
using kro::test::waitUntil;

namespace {

class InstrumentCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        kro::test::clearSettingsStore();
        writeSetting(QStringLiteral("quickstart"), QVariant(false));
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<KROGui>(QStringList{QStringLiteral("kro")});
        window->instrumentPanel()->setPortProbe([] { return QStringList(); });
    }
    // The console text a command line added.
    QString run(const QString& line)
    {
        const qsizetype before = window->console()->toPlainText().size();
        window->console()->command(line, true);
        return window->console()->toPlainText().mid(before);
    }
    DeviceIOSetupGUI& panel() { return *window->instrumentPanel()->setupGUI(); }

    QTemporaryDir dir;
    std::unique_ptr<KROGui> window;
};

TEST_F(InstrumentCommands, ToolsMenuShowsThePanel)
{
    QAction* entry = nullptr;
    for (QAction* menu : window->menuBar()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == QStringLiteral("Device Interface"))
                    entry = a;
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(window->instrumentPanel()->isHidden());
    entry->trigger();
    EXPECT_TRUE(window->instrumentPanel()->isVisible());
    EXPECT_EQ(panel().count(), 2); // one TCP page and "+"
}

TEST_F(InstrumentCommands, LinkOpensATcpInstrumentOnce)
{
    TcpPeer peer;
    const QString line = QStringLiteral("link 127.0.0.1 %1 Counter").arg(peer.port());
    run(line);
    ASSERT_TRUE(peer.waitConnected());
    ASSERT_EQ(panel().pages().size(), 1u);
    DeviceIOTab* page = panel().pages()[0];
    EXPECT_EQ(panel().tabText(0), QStringLiteral("Counter"));
    EXPECT_EQ(page->frame().m_mode, IOMode::TCP);
    EXPECT_TRUE(page->connectButton()->isChecked());
    EXPECT_TRUE(page->linkButton()->isChecked());

    EXPECT_TRUE(run(line).contains(QStringLiteral("Link \"Counter\" is already established.")));
    EXPECT_EQ(panel().pages().size(), 1u);

    // The pages of the first show come after it.
    window->on_showmiscio();
    EXPECT_EQ(panel().tabText(0), QStringLiteral("Counter"));
    EXPECT_EQ(panel().tabText(1), QStringLiteral("Instrument 2"));
}

// A link to a port where nothing listens: the refusal is said with its
// reason, the page is left closed, and "link" tries again.
TEST_F(InstrumentCommands, ALinkThatIsRefusedIsSaidAndCanBeTriedAgain)
{
    const quint16 closedPort = kro::test::closedLoopbackPort();
    ASSERT_NE(closedPort, 0);
    const QString line = QStringLiteral("link 127.0.0.1 %1 x").arg(closedPort);
    const QString refused = QStringLiteral("Link \"x\" could not be established: Connection refused.");
    const auto said = [&](const QString& text) { return window->console()->toPlainText().count(text); };
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_FALSE(run(line).contains(QStringLiteral("already established")));
        ASSERT_TRUE(waitUntil([&] { return said(refused) == attempt; })) << qPrintable(window->console()->toPlainText());
        ASSERT_EQ(panel().pages().size(), std::size_t(attempt));
        DeviceIOTab* page = panel().pages().back();
        EXPECT_FALSE(page->frame().m_connected);
        EXPECT_FALSE(page->connectButton()->isChecked());
        EXPECT_EQ(page->connectButton()->text(), QStringLiteral("Connect to Device"));
        EXPECT_FALSE(page->linkButton()->isChecked());
        EXPECT_FALSE(page->link()->isPortOpen());
    }

    // Where an instrument listens, the next try connects; that link is the
    // label's, whichever of its pages holds it.
    TcpPeer peer;
    run(QStringLiteral("link 127.0.0.1 %1 x").arg(peer.port()));
    ASSERT_TRUE(peer.waitConnected());
    ASSERT_EQ(panel().pages().size(), 3u);
    EXPECT_TRUE(panel().pages().back()->connectButton()->isChecked());
    EXPECT_TRUE(panel().pages().back()->linkButton()->isChecked());
    EXPECT_TRUE(run(line).contains(QStringLiteral("Link \"x\" is already established.")));
    EXPECT_EQ(panel().pages().size(), 3u);
    EXPECT_EQ(said(refused), 2);
}

// What becomes of a link is said in the Command Window: while it is still
// being made (an instrument that takes no more connections), when it opens,
// and when its instrument closes it, which is no failure to open; the page
// is then closed and unlinked, and "link" opens it again.
TEST_F(InstrumentCommands, ALinkIsSaidWhileItConnectsWhenItOpensAndWhenItsInstrumentClosesIt)
{
    const auto said = [&](const QString& text) { return window->console()->toPlainText().count(text); };
    kro::test::FullBacklogPeer busy;
    ASSERT_TRUE(busy.full()) << "no connection waited";
    const QString slow = QStringLiteral("link 127.0.0.1 %1 slow").arg(busy.port());
    run(slow);
    ASSERT_EQ(panel().pages().size(), 1u);
    EXPECT_TRUE(panel().pages()[0]->link()->isConnecting());
    const QString again = run(slow);
    EXPECT_TRUE(again.contains(QStringLiteral("Link \"slow\" is still being established."))) << qPrintable(again);
    EXPECT_FALSE(again.contains(QStringLiteral("already established"))) << qPrintable(again);
    EXPECT_EQ(panel().pages().size(), 1u);

    TcpPeer peer;
    const QString line = QStringLiteral("link 127.0.0.1 %1 x").arg(peer.port());
    const QString opened = QStringLiteral("Link \"x\" established.");
    run(line);
    ASSERT_TRUE(peer.waitConnected());
    ASSERT_TRUE(waitUntil([&] { return said(opened) == 1; })) << qPrintable(window->console()->toPlainText());
    EXPECT_TRUE(run(line).contains(QStringLiteral("Link \"x\" is already established.")));
    EXPECT_EQ(said(QStringLiteral("Link \"slow\" established.")), 0);

    peer.closeConnection();
    ASSERT_TRUE(waitUntil([&] { return said(QStringLiteral("Link \"x\" was closed by the instrument.")) == 1; }))
        << qPrintable(window->console()->toPlainText());
    EXPECT_EQ(said(QStringLiteral("could not be established")), 0) << qPrintable(window->console()->toPlainText());
    DeviceIOTab* page = panel().pages().back();
    EXPECT_FALSE(page->frame().m_connected);
    EXPECT_FALSE(page->connectButton()->isChecked());
    EXPECT_FALSE(page->linkButton()->isChecked());

    EXPECT_FALSE(run(line).contains(QStringLiteral("already established")));
    ASSERT_TRUE(waitUntil([&] { return said(opened) == 2; })) << qPrintable(window->console()->toPlainText());
    EXPECT_EQ(peer.accepted(), 2);
}

TEST_F(InstrumentCommands, LoadDevices)
{
    DeviceRecord a;
    a.label = "A";
    a.tcp = true;
    a.xColumns = {1};
    a.yColumns = {2};
    DeviceRecord b = a;
    b.label = "B";
    DeviceConfigFiler filer(dir.filePath(QStringLiteral("lab devices.json")));
    filer.records() = {a, b};
    ASSERT_TRUE(filer.save());

    run(QStringLiteral("loaddevices %1").arg(filer.path()));
    ASSERT_EQ(panel().pages().size(), 2u);
    EXPECT_EQ(panel().tabText(1), QStringLiteral("B"));

    const QString out = run(QStringLiteral("loaddevices %1").arg(dir.filePath(QStringLiteral("none.json"))));
    EXPECT_TRUE(out.contains(QStringLiteral("is not accessible."))) << qPrintable(out);
    EXPECT_EQ(panel().pages().size(), 2u);
}

// Whether the plot tabs take live links (the slots of the live-data part).
bool plotTabsTakeLiveLinks(const PlotterCtrl& tabs)
{
    const QMetaObject* mo = tabs.metaObject();
    for (int i = 0; i < mo->methodCount(); ++i)
        if (mo->method(i).name() == "on_newDeviceString")
            return true;
    return false;
}

TEST_F(InstrumentCommands, LinkedInstrumentStreamsIntoALivePlot)
{
    if (!plotTabsTakeLiveLinks(*window->plotterCtrl()))
        GTEST_SKIP() << "the plot tabs take no live links in this build";
    // The panel's signals must reach them: the receiver sets the ready flag.
    bool ready = false;
    Q_EMIT window->instrumentPanel()->newDeviceString(QStringLiteral("Probe"), QString(), ready);
    EXPECT_TRUE(ready) << "the panel's newDeviceString is not connected to the plot tabs";

    TcpPeer peer;
    run(QStringLiteral("link 127.0.0.1 %1 Counter").arg(peer.port()));
    ASSERT_TRUE(peer.waitConnected());
    QByteArray rows;
    for (int i = 1; i <= 1000; ++i)
        rows += QByteArray::number(i) + " " + QByteArray::number(2 * i) + "\r\n";
    peer.write(rows);
    // The first line is dropped while the link waits for a complete line.
    const auto points = [&]() -> std::size_t {
        const Plotter* plot = window->plotterCtrl()->findPlotter(QStringLiteral("Counter"), 0);
        if (!plot || plot->curves().empty())
            return 0;
        return plot->curves().begin()->second.pointCount();
    };
    ASSERT_TRUE(waitUntil([&] { return points() == 999; })) << points();
    const CurveData& curve = window->plotterCtrl()->findPlotter(QStringLiteral("Counter"), 0)->curves().begin()->second;
    EXPECT_EQ(curve.x(0), 2.0);
    EXPECT_EQ(curve.x(998), 1000.0);
    EXPECT_EQ(curve.values[2 * 998 + 1], 2000.0);
}

// An instrument that sends more than the longest row without a line end
// has those data dropped, and the command window says so, whether the link
// waits for its first line end or is under way; the rows after them plot.
TEST_F(InstrumentCommands, DataWithoutALineEndPastTheRowBoundAreDroppedAndSaid)
{
    if (!plotTabsTakeLiveLinks(*window->plotterCtrl()))
        GTEST_SKIP() << "the plot tabs take no live links in this build";
    TcpPeer peer;
    run(QStringLiteral("link 127.0.0.1 %1 Counter").arg(peer.port()));
    ASSERT_TRUE(peer.waitConnected());
    const auto points = [&]() -> std::size_t {
        const Plotter* plot = window->plotterCtrl()->findPlotter(QStringLiteral("Counter"), 0);
        if (!plot || plot->curves().empty())
            return 0;
        return plot->curves().begin()->second.pointCount();
    };
    const auto console = [&] { return window->console()->toPlainText(); };
    // More than 64 MB without a line end, sent in pieces.
    const QByteArray piece(1 << 20, 'z');
    const auto sendEndless = [&] {
        for (int i = 0; i <= 64; ++i)
            peer.writeSeparately(piece);
    };
    // (The link takes over 64 MB byte by byte: the waits go on while it
    // takes them, however slow the machine.)
    const auto taken = [&](std::size_t count) {
        return kro::test::waitWhileProgressing([&] { return points() == count; }, [&] { return peer.unsent(); });
    };
    sendEndless();
    peer.write("\n1 2\n3 4\n");
    ASSERT_TRUE(taken(2)) << points();
    const QString said = QStringLiteral("Error: Line %1 of the link \"Counter\" is longer than 64 MB. The line was "
                                        "dropped; the lines after it are read.");
    EXPECT_EQ(console().count(said.arg(1)), 1) << console().right(2000).toStdString();
    sendEndless();
    peer.write("\n5 6\n");
    ASSERT_TRUE(taken(3)) << points();
    EXPECT_EQ(console().count(said.arg(4)), 1) << console().right(2000).toStdString();
}

TEST_F(InstrumentCommands, WebInterfaceShowsOneWebFetchWindow)
{
    QAction* entry = nullptr;
    for (QAction* menu : window->menuBar()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == QStringLiteral("Web Interface"))
                    entry = a;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(window->webFetch(), nullptr);
    entry->trigger();
    WebFetch* web = window->webFetch();
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->isVisible());
    EXPECT_EQ(web->windowTitle(), QStringLiteral("KRO - web fetch"));
    web->hide();
    entry->trigger();
    EXPECT_EQ(window->webFetch(), web);
    EXPECT_TRUE(web->isVisible());
}

TEST_F(InstrumentCommands, WebFetchFeedsALivePlot)
{
    if (!plotTabsTakeLiveLinks(*window->plotterCtrl()))
        GTEST_SKIP() << "the plot tabs take no live links in this build";
    QTemporaryDir data;
    QFile file(data.filePath(QStringLiteral("feed.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 100; ++i)
        file.write(QByteArray::number(i) + " " + QByteArray::number(3 * i) + "\n");
    file.close();
    window->on_showwget();
    WebFetchWidget& w = *window->webFetch()->widget();
    w.setAddress(QStringLiteral("file://") + file.fileName());
    w.linkBox()->setChecked(true);
    w.connectButton()->click();
    const auto points = [&]() -> std::size_t {
        const Plotter* plot = window->plotterCtrl()->findPlotter(file.fileName(), 0);
        if (!plot || plot->curves().empty())
            return 0;
        return plot->curves().begin()->second.pointCount();
    };
    ASSERT_TRUE(waitUntil([&] { return points() == 100; })) << points();
    const CurveData& curve = window->plotterCtrl()->findPlotter(file.fileName(), 0)->curves().begin()->second;
    EXPECT_EQ(curve.x(99), 100.0);
    EXPECT_EQ(curve.values[2 * 99 + 1], 300.0);
}

} // namespace
