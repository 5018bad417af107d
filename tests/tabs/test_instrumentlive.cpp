// Instrument pages feeding real live plots: a serial instrument on a
// pseudo-terminal and a TCP instrument on a loopback server on one side,
// the plot tabs' live links on the other, wired as the main window wires
// them. What counts is what the plot holds.
#include "plottabs_fixture.h"

#include "miscio/deviceiotab.h"
#include "plot/plotter.h"
#include "tabs/liveplotter.h"
#include "platform/labeledwidget.h"

#include <QPushButton>

#include "support/peers.h"

#include <functional>
#include <memory>
#include <vector>

using kro::test::PtyPair;
using kro::test::TcpPeer;
using kro::test::waitUntil;

namespace {

class InstrumentLive : public PlotTabsTest {
protected:
    // A page for the frame, linked to the plot tabs with x in column 1 and
    // y in column 3.
    std::unique_ptr<DeviceIOTab> linkedPage(DeviceFrame frame, const QString& label)
    {
        frame.m_label = label;
        auto page = std::make_unique<DeviceIOTab>(nullptr, 0, QStringList(), frame);
        page->applyFrame();
        QObject::connect(page.get(), &DeviceIOTab::linkStatusChanged, ctrl.get(), &PlotterCtrl::on_linkStatusChanged,
                         Qt::DirectConnection);
        QObject::connect(page.get(), &DeviceIOTab::newDeviceString, ctrl.get(), &PlotterCtrl::on_newDeviceString,
                         Qt::DirectConnection);
        page->xEdit()->setText(QStringLiteral("1"));
        page->yEdit()->setText(QStringLiteral("3"));
        return page;
    }
    std::vector<double> points(const QString& label) const
    {
        Plotter* plot = ctrl->findPlotter(label, 0);
        const CurveData* c = plot ? plot->curve(0) : nullptr;
        return c ? std::vector<double>(c->values.begin(), c->values.end()) : std::vector<double>{};
    }
    // Sends the rows of the test below through the linked page and checks
    // what the plot holds; send writes as the instrument.
    void sendRowsWithAnOpenQuote(DeviceIOTab& page, const QString& label, const std::function<void(QByteArray)>& send)
    {
        // The page drops what comes before the first line feed.
        QByteArray rows = "start\n1,a,10\n5,\"never closed,50\n";
        std::vector<double> expected{1, 10, 5, 50};
        for (int i = 6; i <= 13; ++i) {
            rows += QByteArray::number(i) + ",x," + QByteArray::number(10 * i) + "\n";
            expected.insert(expected.end(), {double(i), 10.0 * i});
        }
        transcripts.clear();
        page.linkButton()->setChecked(true);
        send(rows);
        ASSERT_TRUE(waitUntil([&] { return points(label).size() == expected.size(); })) << points(label).size();
        EXPECT_EQ(points(label), expected);
        EXPECT_EQ(transcripts, QStringList{QStringLiteral("Warning: Line 3 of the link \"%1\" opens a quote that was "
                                                          "not closed in time (a row of a live link spans at most 8 "
                                                          "lines, and a \"cmd:\" line is always a row of its own); the "
                                                          "quote was read as an ordinary character.")
                                               .arg(label)});
        // Rows still waiting for a quote when the link goes off.
        send("20,\"open,200\n21,u,210\n");
        LivePlotter* link = ctrl->findLivePlotter(PlotterCtrl::liveKey(label));
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(waitUntil([&] { return link->m_carry.heldLines == 2; }));
        EXPECT_EQ(points(label), expected);
        page.linkButton()->setChecked(false);
        expected.insert(expected.end(), {20, 200, 21, 210});
        EXPECT_EQ(points(label), expected);
    }
};

// "5,"never closed,50" from an instrument costs no row after it: a row of
// a live link spans at most 8 lines, so the rows after the quote arrive
// (the quote read as an ordinary character, as a file of the same rows is
// read), and rows still waiting for a quote when the link is switched off
// are read as written.
TEST_F(InstrumentLive, ARowWhoseQuoteNeverClosesCostsNoRowAfterIt)
{
    {
        SCOPED_TRACE("serial");
        PtyPair pty;
        ASSERT_TRUE(pty.valid());
        DeviceFrame serial;
        serial.m_comPort = pty.slavePath();
        serial.m_connected = true;
        auto page = linkedPage(serial, QStringLiteral("Serial meter"));
        ASSERT_TRUE(page->link()->isPortOpen());
        sendRowsWithAnOpenQuote(*page, QStringLiteral("Serial meter"), [&](const QByteArray& b) {
            ASSERT_TRUE(pty.write(b));
        });
    }
    {
        SCOPED_TRACE("TCP");
        TcpPeer peer;
        DeviceFrame tcp;
        tcp.m_mode = IOMode::TCP;
        tcp.m_tcpPort = peer.port();
        auto page = linkedPage(tcp, QStringLiteral("TCP meter"));
        page->connectButton()->setChecked(true);
        ASSERT_TRUE(peer.waitConnected());
        sendRowsWithAnOpenQuote(*page, QStringLiteral("TCP meter"), [&](const QByteArray& b) { peer.write(b); });
    }
}

} // namespace

// A TCP instrument's "cmd: domain: " and "cmd: range: " are read as
// "spanx" and "spany" read theirs: two numbers of the one grammar, the
// first below the second. A range that breaks the rule is refused in their
// words and named with the link; the view stays.
TEST_F(InstrumentLive, AViewRangeFromAnInstrumentKeepsTheSpanCommandsRule)
{
    TcpPeer peer;
    DeviceFrame tcp;
    tcp.m_mode = IOMode::TCP;
    tcp.m_tcpPort = peer.port();
    const QString label = QStringLiteral("TCP meter");
    auto page = linkedPage(tcp, label);
    page->connectButton()->setChecked(true);
    ASSERT_TRUE(peer.waitConnected());
    page->linkButton()->setChecked(true);
    peer.write("start\n1,a,10\ncmd: domain: 1 5\ncmd: range: 2,6\n");
    ASSERT_TRUE(waitUntil([&] { return points(label).size() == 2; }));
    Plotter* plot = ctrl->findPlotter(label, 0);
    const ViewRect& base = plot->views().at(0);
    ASSERT_TRUE(base.userXInForce && base.userYInForce);
    EXPECT_EQ(base.userX, AxisRange(1, 5));
    EXPECT_EQ(base.userY, AxisRange(2, 6));

    const QString refused = QStringLiteral("Warning: The command \"%1\" from \"TCP meter\" was refused: %2 The view "
                                           "was not changed.");
    const QString usageX = QStringLiteral("Spanx must be followed by a list of two valid values,\nwith value1 < "
                                          "value2. Type \"help spanx\" for help.");
    const QString usageY = QString(usageX).replace("Spanx", "Spany").replace("spanx", "spany");
    const struct {
        const char* row;
        QString notice;
    } cases[] = {
        {"cmd: domain: 1e309 -1e309", refused.arg("cmd: domain: 1e309 -1e309",
                                                  "The range 1e309 to -1e309 must be two finite numbers: 1e309 is "
                                                  "beyond the doubles (a number is 0 or from 4.94066e-324 to "
                                                  "1.79769e+308 in size).")},
        {"cmd: domain: nan nan", refused.arg("cmd: domain: nan nan", usageX)},
        {"cmd: domain: 3 3", refused.arg("cmd: domain: 3 3", usageX)},
        {"cmd: domain: 6 2", refused.arg("cmd: domain: 6 2", usageX)},
        {"cmd: domain: 0x10 5", refused.arg("cmd: domain: 0x10 5", usageX)},
        {"cmd: domain: 5", refused.arg("cmd: domain: 5", usageX)},
        {"cmd: range: 2 2", refused.arg("cmd: range: 2 2", usageY)},
        {"cmd: range: -inf 0", refused.arg("cmd: range: -inf 0", usageY)},
        {"cmd: range: 1 abc", refused.arg("cmd: range: 1 abc", usageY)},
    };
    double x = 2;
    for (const auto& c : cases) {
        transcripts.clear();
        // A data row after the command tells when the text has been read.
        peer.write(QByteArray(c.row) + "\n" + QByteArray::number(x) + ",b,20\n");
        const std::size_t size = std::size_t(2 * x);
        ASSERT_TRUE(waitUntil([&] { return points(label).size() == size; })) << c.row;
        EXPECT_EQ(transcripts, QStringList{c.notice}) << c.row;
        EXPECT_EQ(base.userX, AxisRange(1, 5)) << c.row;
        EXPECT_EQ(base.userY, AxisRange(2, 6)) << c.row;
        ++x;
    }
}
