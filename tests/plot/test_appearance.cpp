// Curve appearance and plot colours: point size and line width, the line and
// point switches, colour rotation, the colour schemes, the 3-D prompts and the
// curve identification panel.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cmath>

#include "core/plotoptions.h"
#include "core/settings.h"
#include "plot/actionlabel.h"
#include "plot/plotdiag.h"
#include "plot_fixture.h"
#include "plot_signals.h"
#include "support/prompts.h"
#include "support/plotprobe.h"

using namespace plottest;

namespace {

// Builds the two-point test curve with its line, point-shape and point-fill colours all set to one
// value, so a colour rotation can be followed by one number per curve.
CurveData coloured(quint32 rgb, bool line = true, bool points = false)
{
    CurveData c = curveOf({{0, 0}, {1, 1}}, line, points);
    c.attributes.lineColor = Rgb(rgb);
    c.attributes.pointShapeColor = Rgb(rgb);
    c.attributes.pointFillColor = Rgb(rgb);
    return c;
}

// True when the plot redrew its pixmap while f ran.
template <typename F>
bool redraws(Plotter& p, F f)
{
    // A replaced or repainted pixmap gets a new Qt cache key, so an unchanged key means f caused
    // no redraw.
    const qint64 before = p.pixmap().cacheKey();
    f();
    return p.pixmap().cacheKey() != before;
}

} // namespace

TEST(PlotAppearance, PointRadiusIsStoredAsADiameter)
{
    auto p = makePlot();
    struct Case {
        int radius;
        int diameter;
        int reported;
    };
    // The stored value is a diameter, 2r+1, held between 3 and 201, and the reported radius is the
    // clamped one: 4 gives 9 and 4, 0 gives 3 and 1, 150 gives 201 and 100. 2000000000 checks that
    // 2r+1 does not wrap around past the int range.
    for (const Case& c : {Case{0, 3, 1}, Case{1, 3, 1}, Case{4, 9, 4}, Case{100, 201, 100}, Case{150, 201, 100},
                          Case{2000000000, 201, 100}}) {
        EXPECT_EQ(p->pointRadius(c.radius, SET), c.reported) << c.radius;
        EXPECT_EQ(p->pointDiameter(), c.diameter) << c.radius;
    }
    // A negative radius rereads the setting, which holds a diameter.
    writeSetting("pntrad", QString("5"));
    // The setting "5" is read as a diameter, so the reported radius is (5-1)/2 = 2.
    EXPECT_EQ(p->pointRadius(-1, SET), 2);
    EXPECT_EQ(p->pointDiameter(), 5);
    // GET ignores its argument and returns the current radius, 2.
    EXPECT_EQ(p->pointRadius(40, GET), 2) << "a query changes nothing";

    // The slots step the diameter by 2, without the 201 ceiling.
    p->pointRadius(100, SET);
    // Starting from the 201 ceiling, five steps of 2 reach 211, because the slots do not clamp as
    // pointRadius does.
    for (int i = 0; i < 5; ++i)
        p->increasePntRadius();
    EXPECT_EQ(p->pointDiameter(), 211);
    // The diameter is forced to the floor of 3. A decrease at the floor must keep 3 and must not
    // repaint.
    PlotProbe::pointDiameter(p) = 3;
    EXPECT_FALSE(redraws(*p, [&] { p->decreasePntRadius(); }));
    EXPECT_EQ(p->pointDiameter(), 3);
}

TEST(PlotAppearance, LineWidthSteppingSkipsOne)
{
    auto p = makePlot();
    struct Step {
        int from;
        bool increase;
        int to;
    };
    // The largest width is the ceiling of the steps too.
    for (const Step& s : {Step{0, true, 2}, Step{2, true, 3}, Step{2, false, 0}, Step{0, false, 0}, Step{1, false, 0},
                          Step{1, true, 2}, Step{kMaxLineWidth, true, kMaxLineWidth},
                          Step{kMaxLineWidth, false, kMaxLineWidth - 1}, Step{5, false, 4}}) {
        // Each step starts from a width that is SET, then is read back with GET. Up from 0 or 1
        // gives 2, down from 1 or 2 gives 0, and kMaxLineWidth is kept on a step up.
        p->lineWidth(s.from, SET);
        s.increase ? p->increaseLineWidth() : p->decreaseLineWidth();
        EXPECT_EQ(p->lineWidth(0, GET), s.to) << s.from << (s.increase ? " up" : " down");
    }
    // After the loop the width is 4, from the last step (5 down). A negative SET leaves it there
    // and returns it.
    EXPECT_EQ(p->lineWidth(-4, SET), 4);
    EXPECT_EQ(p->lineWidth(7, GET), 4);
    EXPECT_EQ(p->lineWidth(7, SET), 7);
    // A width above kMaxLineWidth is clamped to it.
    EXPECT_EQ(p->lineWidth(kMaxLineWidth + 1, SET), kMaxLineWidth);
}

TEST(PlotAppearance, ACurveNeverLosesBothLineAndPoints)
{
    auto p = makePlot();
    // Both curves start as lines without points, and the titles give each one a legend item whose
    // style can be checked.
    p->setCurveData(0, coloured(0xFF0000, true, false), false);
    p->setCurveData(1, coloured(0x00FF00, true, false), false);
    p->setCurveTitle(0, "a");
    p->setCurveTitle(1, "b");

    // Turning every line off turns the points on in each curve, so every curve still draws
    // something.
    p->setLines({ALL_CURVES}, OPTSTATES::OFF);
    for (const auto& [id, c] : p->curves()) {
        EXPECT_FALSE(c.attributes.showLine);
        EXPECT_TRUE(c.attributes.showPoints);
    }
    EXPECT_EQ(p->legend()->findItem(0)->m_style, 5) << "points only: light band and circle";
    EXPECT_TRUE(p->allPointsShown());
    EXPECT_FALSE(p->allLinesShown());

    // With the lines already off, switching the points off is refused for every curve.
    p->setPoints({ALL_CURVES}, OPTSTATES::OFF);
    EXPECT_TRUE(p->allPointsShown()) << "lines are off, so the points stay";
    p->on_togPnts();
    EXPECT_TRUE(p->allPointsShown());

    // The toggle turns the lines on again. With both line and points shown the legend style is 6,
    // and after the points of curve 1 are turned off alone it becomes 2.
    p->on_togLine();
    EXPECT_TRUE(p->allLinesShown());
    EXPECT_EQ(p->legend()->findItem(1)->m_style, 6);
    p->setPoints({1}, OPTSTATES::TOGGLE);
    EXPECT_FALSE(p->curve(1)->attributes.showPoints);
    EXPECT_TRUE(p->curve(0)->attributes.showPoints);
    EXPECT_EQ(p->legend()->findItem(1)->m_style, 2);

    // Ids that name no curve are passed over; through the main window's
    // signature.
    ASSERT_TRUE(QMetaObject::invokeMethod(p.get(), "setLines", Q_ARG(std::vector<int>, std::vector<int>({9, 0})),
                                          Q_ARG(OPTSTATES::QUADSTATE, OPTSTATES::OFF)));
    // The call goes through the meta-object, as a queued or cross-object caller would use it. The
    // unknown id 9 is skipped and curve 0 still changes.
    EXPECT_FALSE(p->curve(0)->attributes.showLine);
}

TEST(PlotAppearance, GridToggleSwitchesBothDirections)
{
    auto p = makePlot();
    // A mixed grid state (horizontal on, vertical off) is set directly. The first toggle turns
    // both bits (2 and 1) off, and the second turns both on.
    PlotProbe::gridHorizontal(p) = true;
    PlotProbe::gridVertical(p) = false;
    p->on_togGrid();
    EXPECT_FALSE(((p->gridLines() & 2) != 0) || ((p->gridLines() & 1) != 0));
    p->on_togGrid();
    EXPECT_TRUE(((p->gridLines() & 2) != 0) && ((p->gridLines() & 1) != 0));
}

TEST(PlotAppearance, ColourRotation)
{
    auto p = makePlot();
    // Ids 0, 3 and 5 leave gaps, so the rotation must follow the curves in order and not the ids.
    // One cycle gives each curve the colours of the next one and the last curve the first one's:
    // red, green, blue becomes green, blue, red.
    p->setCurveData(0, coloured(0xFF0000), false);
    p->setCurveData(3, coloured(0x00FF00), false);
    p->setCurveData(5, coloured(0x0000FF), false);
    auto lines = [&] {
        std::vector<quint32> v;
        for (const auto& [id, c] : p->curves())
            v.push_back(c.attributes.lineColor.value);
        return v;
    };
    p->cycleCurveColors();
    EXPECT_EQ(lines(), (std::vector<quint32>{0x00FF00, 0x0000FF, 0xFF0000}));
    // The point fill colour moves along with the line colour, so curve 5 takes red.
    EXPECT_EQ(p->curve(5)->attributes.pointFillColor.value, 0xFF0000u);
    // Three rotations of three curves bring every colour back to where it started.
    p->cycleCurveColors();
    p->cycleCurveColors();
    EXPECT_EQ(lines(), (std::vector<quint32>{0xFF0000, 0x00FF00, 0x0000FF}));

    // Palette colours move with their palette mark.
    auto q = makePlot();
    // Curves added without colours get palette marks. After a rotation, curve 0 must hold curve
    // 1's mark itself, not a colour resolved from it.
    q->setCurveData(0, curveOf({{0, 0}}), false);
    q->setCurveData(1, curveOf({{0, 0}}), false);
    const Rgb second = q->curve(1)->attributes.lineColor;
    ASSERT_TRUE(second.isPalette());
    q->cycleCurveColors();
    EXPECT_EQ(q->curve(0)->attributes.lineColor, second);
}

TEST(PlotAppearance, DarkAndLightSchemesKeepTheUsersColours)
{
    kro::test::ScriptedPrompts prompts;
    auto p = makePlot();
    // A user-chosen title colour must survive both scheme changes below.
    PlotProbe::titleColor(p) = Qt::red;
    // A black outside switches the dark scheme on: axes and footnote (170,170,255), markers white.
    // The x-axis label widget follows the axes colour.
    prompts->answerColor(QColor(Qt::black));
    p->changeOutsideColor();
    EXPECT_EQ(p->colours().outside, QColor(Qt::black));
    EXPECT_EQ(p->colours().title, QColor(Qt::red));
    EXPECT_EQ(p->colours().axes, QColor(170, 170, 255));
    EXPECT_EQ(p->colours().axesMarkers, QColor(Qt::white));
    EXPECT_EQ(p->colours().footnote, QColor(170, 170, 255));
    EXPECT_EQ(p->xLabelWidget()->color(), QColor(170, 170, 255));

    // A white outside gives the light values, and the red title is still kept.
    prompts->answerColor(QColor(Qt::white));
    p->changeOutsideColor();
    EXPECT_EQ(p->colours().axes, QColor(53, 53, 80));
    EXPECT_EQ(p->colours().axesMarkers, QColor(Qt::black));
    EXPECT_EQ(p->colours().footnote, QColor(103, 103, 140));
    EXPECT_EQ(p->colours().title, QColor(Qt::red));

    // A black inside gives a grid of (128,128,128) and white text on the coordinate label. A white
    // inside gives a grid of (192,192,192).
    prompts->answerColor(QColor(Qt::black));
    p->changeInsideColor();
    EXPECT_EQ(p->colours().grid, QColor(128, 128, 128));
    EXPECT_EQ(p->coordLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    prompts->answerColor(QColor(Qt::white));
    p->changeInsideColor();
    EXPECT_EQ(p->colours().grid, QColor(192, 192, 192));

    // Cancelled or unchanged: nothing, not even a redraw.
    prompts->answerColor(std::nullopt);
    EXPECT_FALSE(redraws(*p, [&] { p->changeGridColor(); }));
    prompts->answerColor(QColor(Qt::white));
    EXPECT_FALSE(redraws(*p, [&] { p->changeInsideColor(); }));
}

TEST(PlotAppearance, OutsideColourReachesOnlyDockedPanels)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 0}, {1, 1}}), false);
    p->setCurveData(1, curveOf({{0, 1}, {1, 0}}), false);
    p->setCurveTitle(0, "a");
    p->setCurveTitle(1, "b");
    // The legend floats, so it keeps its white background. The marker table is docked, so it takes
    // the black.
    p->legend()->setDockState(DOCK_FLOAT);
    p->outsideColor(QColor(Qt::black), SET);
    EXPECT_EQ(p->legend()->background(), QColor(Qt::white));
    EXPECT_EQ(p->markerTable()->background(), QColor(Qt::black)) << "the marker table is docked right";

    // Once docked at the top, the legend follows the next outside colour. GET returns the stored
    // gray whatever colour is passed.
    p->legend()->setDockState(DOCK_TOP);
    p->outsideColor(QColor(Qt::gray), SET);
    EXPECT_EQ(p->legend()->background(), QColor(Qt::gray));
    EXPECT_EQ(p->outsideColor(QColor(Qt::red), GET), QColor(Qt::gray));
}

TEST(PlotAppearance, ThreeDPrompts)
{
    kro::test::ScriptedPrompts prompts;
    auto p = makePlot();
    // The prompt's answer sets depthX: 30 gives 1.0 and 0 gives about 107.45.
    prompts->answerInt(30);
    p->rotate3Dx();
    EXPECT_DOUBLE_EQ(PlotProbe::depthX(p), 1.0);
    prompts->answerInt(0);
    p->rotate3Dx();
    EXPECT_NEAR(PlotProbe::depthX(p), 107.45, 0.01);
    // A cancelled prompt keeps depthY at 3.0 but still repaints.
    prompts->answerInt(std::nullopt);
    EXPECT_TRUE(redraws(*p, [&] { p->rotate3Dy(); })) << "a cancelled prompt still redraws";
    EXPECT_DOUBLE_EQ(PlotProbe::depthY(p), 3.0);
    // 11 makes the depth 0: the drawing still gets a usable divisor.
    prompts->answerInt(11);
    p->rotate3Dy();
    EXPECT_DOUBLE_EQ(PlotProbe::depthY(p), 0.0);
    PlotProbe::threeD(p) = true;
    p->setCurveData(0, curveOf({{0, 0}, {1, 1}}), true);
    EXPECT_FALSE(p->pixmap().isNull());

    // After the font size changes, the cached tick font height must be recomputed from the new
    // metrics.
    prompts->answerInt(14);
    p->setTickFontSize();
    EXPECT_EQ(p->tickFont().pointSize(), 14);
    EXPECT_EQ(p->tickFontHeight(), QFontMetrics(p->tickFont()).height());
}

TEST(PlotAppearance, PerCurveColoursAndShapes)
{
    auto p = makePlot();
    p->setCurveData(2, coloured(0x111111, true, false), false);
    p->setCurveTitle(2, "c");
    // The top byte 0x40 is stored with the line colour and not stripped.
    p->setLineColor(2, Rgb(0x40ABCDEFu));
    EXPECT_EQ(p->curve(2)->attributes.lineColor.value, 0x40ABCDEFu) << "stored as given";
    // A value with only the top byte 0x80 set leaves the point fill colour unset.
    p->setPointFillColor(2, Rgb(0x80000000u));
    EXPECT_FALSE(p->curve(2)->attributes.pointFillColor.isSet());
    // A shape for id 7, which names no curve, changes nothing and causes no redraw.
    EXPECT_FALSE(redraws(*p, [&] { p->setPointShape(7, Zavozi::CurveAttributes::SQUARE); }));
    // Setting a shape on a line-only curve also turns its points on, so the legend style becomes 6
    // (line and points).
    p->setPointShape(2, Zavozi::CurveAttributes::SQUARE);
    EXPECT_EQ(p->curve(2)->attributes.pointStyle, Zavozi::CurveAttributes::SQUARE);
    EXPECT_TRUE(p->curve(2)->attributes.showPoints);
    EXPECT_EQ(p->legend()->findItem(2)->m_style, 6);
}

TEST(PlotAppearance, CurvePanelMatchesTheCurvesTitledOrNot)
{
    auto p = makePlot();
    // Three curves, ids 0, 1 and 4, where only id 1 has a title. Drawing them must raise no BUG
    // report.
    p->setCurveData(0, curveOf({{0, 0}, {1, 1}}), false);
    p->setCurveData(1, curveOf({{0, 1}, {1, 0}}), false);
    p->setCurveData(4, curveOf({{0, 2}, {1, 3}}), false);
    p->setCurveTitle(1, "Pressure");
    Reports reports(*p);
    p->refreshPixmap();
    EXPECT_EQ(reports.count(ZEVOVE::BUG), 0);
    CurveIDPanel* panel = p->curveIdPanel();
    ASSERT_EQ(panel->count(), 3);
    // Item names are "C" followed by id + 1, so the third item (id 4) reads "C5".
    EXPECT_EQ(panel->item(2)->text(), "C5");
    // An untitled curve gets no extra text, and a titled one gets " - " followed by its title.
    EXPECT_TRUE(panel->curveItem(0)->m_extraText.isEmpty());
    EXPECT_EQ(panel->curveItem(1)->m_extraText, " - Pressure");

    // The panel's menu reaches the plot.
    Q_EMIT panel->line_color_selected(4, Rgb(0x00FF00));
    EXPECT_EQ(p->curve(4)->attributes.lineColor.value, 0x00FF00u);
}

// The panel follows every change of the curves it shows, through redraws
// that change nothing of them (which leave its items, and the user's
// choice among them, as they were).
TEST(PlotAppearance, CurvePanelFollowsTheCurvesThroughRedraws)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 0}, {1, 1}}), false);
    p->setCurveData(1, curveOf({{0, 1}, {1, 0}}), false);
    p->setCurveData(4, curveOf({{0, 2}, {1, 3}}), false);
    p->refreshPixmap();
    CurveIDPanel* panel = p->curveIdPanel();

    // What the panel must show: "C<id + 1>" in the line colour, the title.
    auto expectMatches = [&](const char* step) {
        // The panel is checked against curves() item by item in order. Only the low 24 bits of the
        // colours are compared, so the alpha byte is ignored.
        ASSERT_EQ(panel->count(), int(p->curves().size())) << step;
        int i = 0;
        for (const auto& [id, c] : p->curves()) {
            const CurveListItem* item = panel->curveItem(i++);
            ASSERT_NE(item, nullptr) << step;
            EXPECT_EQ(item->text(), QStringLiteral("C%1").arg(id + 1)) << step;
            EXPECT_EQ(item->m_color.rgb() & 0xFFFFFFu, c.attributes.lineColor.value & 0xFFFFFFu) << step;
            const QString title = p->legend()->itemText(id);
            EXPECT_EQ(item->m_extraText, title.isEmpty() ? QString() : QStringLiteral(" - ") + title) << step;
        }
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        bool keepsChoice;
    };
    // Zoom and pan touch only the domain, so the panel items and the selection of item 1 must be
    // kept. The other steps change an item's colour or title, or the set of items, so the
    // selection is not checked for them.
    const Step steps[] = {
        {"zoom", [&] { p->setDomain({0.2, 0.6}); }, true},
        {"pan", [&] { p->setDomain({0.4, 0.8}); }, true},
        {"line colour", [&] { p->setLineColor(4, Rgb(0x00FF00)); }, false},
        {"title", [&] { p->setCurveTitle(0, "Pressure"); }, false},
        {"new title", [&] { p->setCurveTitle(0, "Flow"); }, false},
        {"curve removed", [&] { p->removeCurve(1); }, false},
        {"curve added", [&] { p->setCurveData(7, curveOf({{0, 5}, {1, 4}}), false); }, false},
    };
    expectMatches("first drawing");
    for (const Step& s : steps) {
        // Item 1 is selected again before every step, so each step is judged against a known
        // choice.
        panel->clearSelection();
        panel->item(1)->setSelected(true);
        s.change();
        p->refreshPixmap();
        expectMatches(s.name);
        if (s.keepsChoice) {
            EXPECT_TRUE(panel->item(1)->isSelected()) << s.name;
        }
    }
}

// A plot reached by the keyboard shows that it has the focus: a frame two
// pixels wide along its edge that stands out from the border around the
// plot; without the focus the edge is the border's colour alone.
TEST(PlotAppearance, APlotReachedByTheKeyboardShowsAFocusFrame)
{
    QWidget window;
    // The line edit sits above the plot (the plot starts at y 40), so a single Tab moves the focus
    // from it to the plot.
    auto* before = new QLineEdit(&window);
    auto* plot = new Plotter(&window, "test");
    plot->setGeometry(0, 40, 400, 300);
    plot->setCurveData(0, curveOf({{0, 0}, {1, 1}}), false);
    window.resize(400, 340);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Giving the focus by mouse reason makes the plot start unfocused, and the later Tab gives it
    // keyboard focus.
    before->setFocus(Qt::MouseFocusReason);
    // Collects the two outermost rows and columns of the plot's own grab, converted to RGB32 so
    // pixel() returns plain RGB values.
    auto edgePixels = [&] {
        const QImage shot = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QList<QRgb> edge;
        for (int in = 0; in < 2; ++in) {
            for (int x = 0; x < shot.width(); ++x)
                edge << shot.pixel(x, in) << shot.pixel(x, shot.height() - 1 - in);
            for (int y = 0; y < shot.height(); ++y)
                edge << shot.pixel(in, y) << shot.pixel(shot.width() - 1 - in, y);
        }
        return edge;
    };
    // The border colour is sampled at (3,3), just inside the two-pixel frame.
    const QColor border = plot->grab().toImage().pixelColor(3, 3);
    // Counts edge pixels whose summed absolute difference from the border colour across red, green
    // and blue exceeds 96.
    auto standingOut = [&](const QList<QRgb>& edge) {
        qsizetype n = 0;
        for (QRgb c : edge) {
            const int d = std::abs(qRed(c) - border.red()) + std::abs(qGreen(c) - border.green()) +
                          std::abs(qBlue(c) - border.blue());
            n += d > 96 ? 1 : 0;
        }
        return n;
    };
    const QList<QRgb> unfocused = edgePixels();
    QTest::keyClick(before, Qt::Key_Tab);
    // Waits up to 2000 ms for the focus to move.
    ASSERT_TRUE(QTest::qWaitFor([&] { return plot->hasFocus(); }, 2000));
    const QList<QRgb> focused = edgePixels();
    // When KRO_PICTURES is set, a screenshot is saved there for inspection.
    if (const QString out = qEnvironmentVariable("KRO_PICTURES"); !out.isEmpty())
        window.grab().save(out + QStringLiteral("/plot-focus.png"));
    // With focus, more than three quarters of the edge must stand out. Without it, fewer edge
    // pixels may stand out than a quarter of the focused count.
    EXPECT_GT(standingOut(focused), focused.size() * 3 / 4) << "no frame to be seen";
    EXPECT_LT(standingOut(unfocused), standingOut(focused) / 4);
}
