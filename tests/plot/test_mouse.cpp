// Mouse tools driven by pointer events: zoom to a rectangle and back, crop,
// erase and data selection by rubber band, pan, the coordinate readout, the
// snap-to-curve pointer, the right-button menu, dropped files.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "mouse_helpers.h"
#include "plot/actionlabel.h"
#include "plot/curvelistbox.h"
#include "plot/plotdiag.h"
#include "plot_fixture.h"
#include "support/prompts.h"
#include "support/plotprobe.h"

using namespace plottest;
using kro::test::ScriptedPrompts;

namespace {

// A plot whose pixels map exactly onto data: margins 50, an area of 513 x 257
// pixels, x 0..64 and y 0..32, so 8 pixels are one unit on both axes.
struct ExactPlot {
    // The widget is 613 x 357, so margins of 50 on each side leave an area of 513 x 257 pixels.
    // That is 512 steps of 8 pixels across x 0..64 (pixels 50 to 562) and 256 steps down y 32..0
    // (pixels 50 to 306), which is where the 306 in at() comes from.
    std::unique_ptr<Plotter> p = makePlot(613, 357);
    // Left and top margins, matching the margins passed to setGeometry in fix().
    static constexpr int L = 50, T = 50;

    // Call after the curves are set. The snap test calls it again after redrawCurves, so a redraw
    // does not leave this exact geometry in place.
    void fix()
    {
        // Margins of 50 on the left, top, right and bottom, with x forced to 0..64 and y to 0..32,
        // so at() and the plot agree pixel for pixel.
        setGeometry(*p, 50, 50, 50, 50, {0, 64}, {0, 32});
        PlotProbe::xTickDecimals(p) = 1;
    }
    // The pixel of a data point.
    QPoint at(double x, double y) const { return {L + int(x * 8), 306 - int(y * 8)}; }
};

// Flattens pairs into the interleaved x, y layout that CurveData values are compared in; for
// example {{1, 1}, {2, 1}} becomes {1, 1, 2, 1}.
std::vector<double> points(std::initializer_list<std::pair<double, double>> pts)
{
    std::vector<double> v;
    for (const auto& [x, y] : pts) {
        v.push_back(x);
        v.push_back(y);
    }
    return v;
}

// Samples y = slope * x + offset from x0 up to x1. The 1e-9 slack keeps x1 when repeated float
// steps land just above it. line(0, 10, 1, 1, 0) gives the 11 points (0, 0) to (10, 10).
CurveData line(double x0, double x1, double step, double slope, double offset)
{
    CurveData c;
    for (double x = x0; x <= x1 + 1e-9; x += step)
        c.append(x, slope * x + offset);
    return c;
}

// The view after a drag is computed independently from the base view and the plot area, then
// compared exactly with what the plotter stored.
TEST(MouseZoom, DragZoomsToTheBandAndZoomOutReturns)
{
    auto p = makePlot();
    p->setCurveData(0, line(0, 10, 1, 1, 0), true);
    const ViewRect base = p->view();
    const QRect area = p->plotArea();
    // The new view from the band, as the plot area maps it.
    auto expected = [&](QRect band) {
        // Normalizing the corners makes a band dragged up and left give the same rectangle as one
        // dragged down and right. Translating by the margins puts the band in plot-area pixels.
        band = cornerNormalized(band).translated(-p->marginLeft(), -p->marginTop());
        const double sx = base.xRange().span() / area.width();
        const double sy = base.yRange().span() / area.height();
        // Pixel rows grow downward, so the band's bottom row gives the new y minimum and its top
        // row the new y maximum, both counted down from the old y maximum.
        return std::make_pair(
            AxisRange(base.xRange().min + band.left() * sx, base.xRange().min + band.right() * sx),
            AxisRange(base.yRange().max - band.bottom() * sy, base.yRange().max - band.top() * sy));
    };
    // The band spans offsets (60, 40) to (260, 190) inside the area, well clear of its edges.
    const QPoint a = area.topLeft() + QPoint(60, 40), b = area.topLeft() + QPoint(260, 190);
    const auto want = expected(QRect(a, b));

    // A zoom pushes a new view at index 1. ZOOM_OUT is the state the plotter reports afterwards.
    drag(*p, a, b);
    ASSERT_EQ(p->viewIndex(), 1);
    EXPECT_DOUBLE_EQ(p->view().xRange().min, want.first.min);
    EXPECT_DOUBLE_EQ(p->view().xRange().max, want.first.max);
    EXPECT_DOUBLE_EQ(p->view().yRange().min, want.second.min);
    EXPECT_DOUBLE_EQ(p->view().yRange().max, want.second.max);
    EXPECT_EQ(p->zoomState(), ZOOM_OUT);

    // Back, then the same band dragged up and to the left: the same view,
    // replacing the one after the view in force.
    p->zoomOut();
    EXPECT_EQ(p->viewIndex(), 0);
    EXPECT_EQ(p->view().xRange(), base.xRange());
    // The reverse drag after zoomOut must land on the same view and overwrite view 1 instead of
    // appending, so the list stays at two.
    drag(*p, b, a);
    EXPECT_EQ(p->viewIndex(), 1);
    EXPECT_EQ(p->views().size(), 2u);
    EXPECT_DOUBLE_EQ(p->view().xRange().min, want.first.min);
    EXPECT_DOUBLE_EQ(p->view().yRange().max, want.second.max);
}

// A band is counted inclusively: c to c + (2, 80) is 3 pixels wide and too thin, while c + (3, 3)
// makes the 4 x 4 band that is the smallest that zooms.
TEST(MouseZoom, ClickAndThinBandsDoNotZoom)
{
    auto p = makePlot();
    p->setCurveData(0, line(0, 10, 1, 1, 0), true);
    const QPoint c = p->plotArea().center();
    click(*p, c);
    drag(*p, c, c + QPoint(2, 80)); // 3 pixels wide
    drag(*p, c, c + QPoint(80, 2));
    EXPECT_EQ(p->viewIndex(), 0);
    EXPECT_EQ(p->views().size(), 1u);
    drag(*p, c, c + QPoint(3, 3)); // 4 x 4 is the least that zooms
    EXPECT_EQ(p->viewIndex(), 1);
}

// With no curves the left button draws no band and adds no view, yet the release still emits
// plotterClicked once.
TEST(MouseZoom, EmptyPlotIgnoresTheLeftButton)
{
    auto p = makePlot();
    QSignalSpy clicked(p.get(), &Plotter::plotterClicked);
    drag(*p, {200, 150}, {300, 250});
    EXPECT_FALSE(PlotProbe::rubberBandShown(p));
    EXPECT_EQ(p->views().size(), 1u);
    EXPECT_EQ(clicked.count(), 1); // every release reports the click
}

// Data from 1 to 10000 on a log axis shows decades 0..4. A band from 30% to 60% of the width
// covers 1.2 to 2.4 decades, and the result 1..3 is that band widened outward to whole decades.
TEST(MouseZoom, LogarithmicAxisZoomsToWholeDecades)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{1, 1}, {10, 2}, {100, 3}, {1000, 4}, {10000, 5}}), true);
    p->on_togLogScaleX();
    const AxisRange decades = p->view().xRange();
    ASSERT_EQ(decades, AxisRange(0, 4));
    const QRect area = p->plotArea();
    p->zoomToRect(QRect(QPoint(area.left() + area.width() * 3 / 10, area.top() + 10),
                        QPoint(area.left() + area.width() * 6 / 10, area.bottom() - 10)),
                  true);
    EXPECT_EQ(p->view().xRange(), AxisRange(1, 3));
}

// Crop mode is used here so a band with its mode image is drawn. The scripted prompts catch the
// menu that the right-button release opens near the end.
TEST(MouseZoom, BandIsDrawnWithTheDragImageAtTheMovingCorner)
{
    auto p = makePlot();
    p->setCurveData(0, line(0, 10, 1, 1, 0), true);
    p->setCropMode(true, SET);
    ScriptedPrompts prompts;
    const QPoint a = p->plotArea().center(), b = a - QPoint(100, 60);
    approach(*p, a);
    press(*p, a);
    moveTo(*p, b);
    // Dragged up and left: the image square sits inside the band at the
    // pointer's corner.
    EXPECT_TRUE(PlotProbe::rubberBandShown(p));
    // Dragged up and left, the band's top-left corner is the pointer, so the image's top-left sits
    // exactly at b.
    EXPECT_EQ(PlotProbe::modeImageRect(p).topLeft(), b);
    EXPECT_EQ(p->cursor().shape(), Qt::CrossCursor);
    moveTo(*p, a + QPoint(100, 60));
    // Dragged down and right to a + (100, 60), the image moves inside the band's moving corner, 32
    // pixels back on each axis.
    EXPECT_EQ(PlotProbe::modeImageRect(p).topLeft(), a + QPoint(100 - 32, 60 - 32));
    const QImage shot = p->grab().toImage();
    // The band's edge is dashed: dashes of the axes' colour between white,
    // never the grid's light grey.
    const QRect band = QRect(a, a + QPoint(100, 60));
    // Only the band's left edge is sampled, with the corner rows skipped, counting pixels in the
    // axes' colour and in white.
    int dark = 0, light = 0;
    for (int y = band.top() + 1; y < band.bottom() - 1; ++y) {
        const QColor c = shot.pixelColor(band.left(), y);
        EXPECT_NE(c, p->colours().grid) << y;
        dark += c == p->colours().axes;
        light += c == QColor(Qt::white);
    }
    EXPECT_GT(dark, band.height() / 4);
    EXPECT_GT(light, band.height() / 8);
    // An empty answer dismisses the menu, so the right-button release changes nothing else.
    prompts->answerMenu(QString()); // the right button's menu, dismissed
    release(*p, a + QPoint(100, 60), Qt::RightButton);
    EXPECT_TRUE(PlotProbe::rubberBandShown(p)); // another button ends no band
    // Only the left-button release ends the band and puts the arrow cursor back.
    release(*p, a + QPoint(100, 60));
    EXPECT_FALSE(PlotProbe::rubberBandShown(p));
    EXPECT_EQ(p->cursor().shape(), Qt::ArrowCursor);
}

// Crop, erase and select act on the points inside the band; the edges count
// as inside for crop and select and as inside (removed) for the eraser.
TEST(MouseBand, CropKeepsTheBandAndUndoRestores)
{
    // The band runs from (2, 3) to (5, 1). It keeps the C1 points with x 2..5 and y 1..3, dropping
    // (1, 1) and (6, 9), and removes C2 entirely because (10, 10) and (20, 20) fall outside it.
    ExactPlot e;
    auto& p = *e.p;
    p.setCurveData(0, CurveData(points({{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 9}})), false);
    p.setCurveData(1, CurveData(points({{10, 10}, {20, 20}})), false);
    e.fix();
    const CurveMap before = p.curves();
    p.setCropMode(true, SET);
    drag(p, e.at(2, 3), e.at(5, 1));
    ASSERT_EQ(p.curves().size(), 1u); // C2 had no point inside and is gone
    EXPECT_EQ(p.curves().at(0).values, points({{2, 1}, {3, 2}, {4, 3}, {5, 3}}));
    // Cropping leaves the view list alone; only the data changes, and undo restores every curve as
    // it was.
    EXPECT_EQ(p.viewIndex(), 0);
    p.undo();
    EXPECT_EQ(p.curves(), before);
}

TEST(MouseBand, EraserRemovesTheBandAndUndoRestores)
{
    ExactPlot e;
    auto& p = *e.p;
    p.setCurveData(0, CurveData(points({{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 9}})), false);
    p.setCurveData(1, CurveData(points({{3, 2}, {3.5, 2.5}})), false);
    e.fix();
    const CurveMap before = p.curves();
    p.setEraserMode(true, SET);
    // The same band erases (2, 1), (3, 2), (4, 3) and (5, 3), including the points on its edges.
    // That leaves C1 as (1, 1), (6, 9), and C2, whose two points both lie inside, is removed.
    drag(p, e.at(2, 3), e.at(5, 1));
    ASSERT_EQ(p.curves().size(), 1u); // C2 lay wholly inside
    EXPECT_EQ(p.curves().at(0).values, points({{1, 1}, {6, 9}}));
    p.undo();
    EXPECT_EQ(p.curves(), before);
}

TEST(MouseBand, DataSelectMovesBandPointsIntoUserData)
{
    ExactPlot e;
    auto& p = *e.p;
    p.setCurveData(0, CurveData(points({{1, 1}, {2, 2}, {3, 3}, {4, 4}})), false);
    p.setCurveData(1, CurveData(points({{1, 4}, {2, 3}, {3, 2}, {4, 1}})), false);
    e.fix();
    p.setDataSelectMode(true, SET);
    // The band covers x 2..3 and y 2..3, catching (2, 2) and (3, 3) from C1 and (2, 3) and (3, 2)
    // from C2. The new third curve lists them curve by curve, in the order the points had in each
    // curve.
    drag(p, e.at(2, 3), e.at(3, 2)); // edges inside
    ASSERT_EQ(p.curves().size(), 3u);
    EXPECT_EQ(p.curves().at(0).values, points({{1, 1}, {4, 4}}));
    EXPECT_EQ(p.curves().at(1).values, points({{1, 4}, {4, 1}}));
    EXPECT_EQ(p.curves().at(2).values, points({{2, 2}, {3, 3}, {2, 3}, {3, 2}}));
    EXPECT_EQ(p.curveTitles().at(2), "UserData");
    EXPECT_TRUE(p.curves().at(2).attributes.lineColor.isSet()); // stored with its default colour
}

TEST(MouseBand, DataSelectTakingAWholeCurveReusesItsId)
{
    ExactPlot e;
    auto& p = *e.p;
    p.setCurveData(0, CurveData(points({{2, 2}, {3, 3}})), false);
    p.setCurveData(1, CurveData(points({{10, 10}})), false);
    e.fix();
    p.setDataSelectMode(true, SET);
    // Both points of C1 fall inside, so the selection replaces C1 under id 0 instead of adding a
    // third curve. C2's point at (10, 10) lies outside and stays where it is.
    drag(p, e.at(1, 4), e.at(4, 1));
    ASSERT_EQ(p.curves().size(), 2u);
    EXPECT_EQ(p.curves().at(0).values, points({{2, 2}, {3, 3}}));
    EXPECT_EQ(p.curveTitles().at(0), "UserData");
}

TEST(MouseBand, EmptyDataSelectTakesTheUndoCopyButDoesNotRedraw)
{
    ExactPlot e;
    auto& p = *e.p;
    p.setCurveData(0, CurveData(points({{2, 2}, {3, 3}})), false);
    e.fix();
    p.setDataSelectMode(true, SET);
    const qint64 before = p.pixmap().cacheKey();
    QSignalSpy undoReady(&p, &Plotter::autoCacheAvailable);
    // This band holds no point, yet autoCacheAvailable still fires once, while the pixmap's cache
    // key shows no redraw and the curve count is unchanged.
    drag(p, e.at(10, 20), e.at(20, 10));
    EXPECT_EQ(undoReady.count(), 1);
    EXPECT_EQ(p.pixmap().cacheKey(), before);
    EXPECT_EQ(p.curves().size(), 1u);
}

TEST(MousePan, DragShiftsTheViewAndKeepsTheBase)
{
    ExactPlot e;
    auto& p = *e.p;
    p.setCurveData(0, CurveData(points({{2, 2}, {3, 3}})), false);
    e.fix();
    // The main window's part: shift, then redraw the curves.
    QObject::connect(&p, &Plotter::mousePanEvent, &p, [&](int dx, int dy, QPoint origin) {
        p.panBy(dx, dy, origin);
        p.redrawCurves();
    });
    QSignalSpy pans(&p, &Plotter::mousePanEvent);
    p.setPanMode(true, SET);
    // Pan mode has the value 8 in mouseMode, which is how modeCursors is indexed.
    EXPECT_EQ(p.cursor().shape(), PlotProbe::modeCursors(p)[8].normal.shape());
    // Five steps from (10, 10) to (15, 7.5) each move 1 unit (8 pixels) right and 0.5 unit (4
    // pixels) up. The view moves against the drag: x from 0..64 to -5..59, and y from 0..32 to
    // 2.5..34.5.
    drag(p, e.at(10, 10), e.at(15, 7.5), 5);
    EXPECT_EQ(pans.count(), 5);
    // Each move reports the displacement since the last shift.
    EXPECT_EQ(pans.at(0).at(0).toInt(), 8);
    EXPECT_EQ(pans.at(4).at(0).toInt(), 8);
    ASSERT_EQ(p.viewIndex(), 1);
    EXPECT_EQ(p.view().xRange(), AxisRange(-5, 59));
    EXPECT_EQ(p.view().yRange(), AxisRange(2.5, 34.5));
    // Panning pushes a new view at index 1 and leaves the base view at index 0 untouched.
    EXPECT_EQ(p.views().at(0).xRange(), AxisRange(0, 64));
    EXPECT_EQ(p.zoomState(), ZOOM_OUT);
}

TEST(MousePan, FixedRangeInForceMovesToo)
{
    ExactPlot e;
    auto& p = *e.p;
    p.setCurveData(0, CurveData(points({{2, 2}, {3, 3}})), false);
    e.fix();
    // The user range 0..64 is put in force while the automatic range is moved to 100..200. The pan
    // must therefore act on the range that is actually shown.
    ViewRect& v = PlotProbe::views(p)[0];
    v.userX = v.autoX;
    v.autoX = AxisRange(100, 200);
    v.userXInForce = true;
    // A dx of -16 pixels is -2 units, and a negative dx moves the view toward larger x: 0..64
    // becomes 2..66.
    p.panBy(-16, 0, QPoint());
    EXPECT_EQ(p.view().xRange(), AxisRange(2, 66));
    EXPECT_TRUE(p.view().userXInForce);
    EXPECT_EQ(p.views().at(0).xRange(), AxisRange(0, 64));
}

// ---------------------------------------------------------------------------
// Readout

std::string readoutAt(Plotter& p, const QPoint& pos)
{
    // Moves the pointer over pos and returns whatever the coordinate label then shows.
    approach(p, pos);
    return p.coordLabel()->text().toStdString();
}

TEST(Readout, ThreeFormats)
{
    ExactPlot e;
    auto& p = *e.p;
    p.setCurveData(0, CurveData(points({{2, 2}, {3, 3}})), false);
    e.fix();
    const QPoint at = e.at(3, 2);
    struct Case {
        void (Plotter::*toggle)();
        double offset;
        std::string text;
    };
    // Each case turns a format on, sets the x offset, reads at data point (3, 2), and turns the
    // format off again. The offset is added to x, so 3 + 0.25 reads 3.25 and 3 + 59997 reads
    // 60000.00.
    const Case cases[] = {
        {&Plotter::toggleMouseXY, 0, "(3.00, 2)"},
        {&Plotter::toggleMouseXY, 0.25, "(3.25, 2)"},
        {&Plotter::toggleMouseDateY, 59997, "(Sat Feb 25 00:00:00 2023 UTC, 2)"},
        {&Plotter::toggleMouseDateY, 29997, "(Mon Jan  6 00:00:00 1941 UTC, 2)"},
        {&Plotter::toggleMouseDateY, 2973481, "(Out of bounds UTC, 2)"}, // 10000-01-01
        {&Plotter::toggleMouseDateXY, 59997, "(60000.00, 2)\n(Sat Feb 25 00:00:00 2023 UTC, 2)"},
    };
    for (const Case& c : cases) {
        (p.*c.toggle)();
        // The offset is set only after the toggle, just before the pointer moves, so the toggle
        // has no chance to overwrite it.
        PlotProbe::xOffset(p) = c.offset;
        EXPECT_TRUE(p.coordLabel()->isVisibleTo(&p));
        EXPECT_EQ(readoutAt(p, at), c.text);
        (p.*c.toggle)();
        EXPECT_FALSE(p.coordLabel()->isVisibleTo(&p));
    }
}

TEST(Readout, FormatsExcludeEachOtherAndTheLabelStaysOnScreen)
{
    ExactPlot e;
    auto& p = *e.p;
    p.setCurveData(0, CurveData(points({{2, 2}, {3, 3}})), false);
    e.fix();
    // The three readout formats exclude one another: turning one on turns off whichever was on
    // before.
    p.toggleMouseXY();
    p.toggleMouseDateY();
    EXPECT_FALSE(p.switches().readoutXY);
    EXPECT_TRUE(p.switches().readoutDateY);
    p.toggleMouseDateXY();
    EXPECT_FALSE(p.switches().readoutDateY);
    EXPECT_TRUE(p.coordLabel()->isVisibleTo(&p));

    p.toggleMouseXY();
    const QPoint left = e.at(3, 2);
    readoutAt(p, left);
    // Away from the edge the label sits 15 pixels right of the pointer and 10 pixels above it.
    EXPECT_EQ(p.coordLabel()->pos(), left + QPoint(15, -10));
    const QPoint nearRight(p.width() - 20, left.y());
    readoutAt(p, nearRight);
    // Near the right edge the label flips to the pointer's left, with its right edge 16 pixels
    // short of the pointer.
    EXPECT_EQ(p.coordLabel()->geometry().right(), nearRight.x() - 16);
}

// ---------------------------------------------------------------------------
// Snap to a curve

TEST(Snap, SingleCurveAsksNothingAndReadsTheNearestPoint)
{
    ExactPlot e;
    auto& p = *e.p;
    p.setCurveData(0, CurveData(points({{2, 2}, {3, 3}, {4, 3}, {5, 1}})), false);
    e.fix();
    // No prompt is shown because there is only one curve. GET returns the current state and
    // ignores its bool argument.
    EXPECT_TRUE(p.snapTo(true, SET));
    EXPECT_TRUE(p.snapTo(false, GET));
    EXPECT_TRUE(p.snapCircle()->isVisibleTo(&p));
    p.toggleMouseXY();
    // At (4.2, 3.6) the nearest point is (4, 3), about 0.63 away, against 1.2 for (3, 3). The
    // readout shows the snapped point, not the pointer's position.
    EXPECT_EQ(readoutAt(p, e.at(4.2, 3.6)), "(4.00, 3)");
    EXPECT_EQ(p.snapCircle()->geometry().center(), e.at(4, 3));
    EXPECT_TRUE(p.snapCircle()->m_running);
    // Equally near two points: the first wins.
    EXPECT_EQ(readoutAt(p, e.at(3.5, 3)), "(3.00, 3)");
    EXPECT_FALSE(p.snapTo(false, SET));
    EXPECT_FALSE(p.snapCircle()->isVisibleTo(&p));
}

TEST(Snap, CancelledPromptLeavesItOffAndAChosenCurveIsUsed)
{
    ExactPlot e;
    auto& p = *e.p;
    p.setCurveData(0, CurveData(points({{2, 2}})), false);
    p.setCurveData(1, CurveData(points({{6, 6}})), false);
    e.fix();
    ScriptedPrompts prompts;
    // Rejecting the curve chooser leaves snapping off and the snap circle hidden.
    prompts->answerDialog(QDialog::Rejected);
    EXPECT_FALSE(p.snapTo(true, SET));
    EXPECT_FALSE(p.snapCircle()->isVisibleTo(&p));

    prompts->answerDialog([](QDialog* d) {
        auto* list = static_cast<CurveSelector*>(d)->list();
        list->clearSelection();
        list->item(1)->setSelected(true); // C2
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(p.snapTo(true, SET));
    EXPECT_EQ(p.snapCurveId(), 1);
    // Snapping follows only the chosen C2, so even a pointer right on C1's (2, 2) snaps to C2's
    // single point (6, 6).
    EXPECT_EQ(p.nearestPoint(e.at(2, 2)), QPointF(6, 6));
}

TEST(Snap, RemovedCurveEndsTheSnap)
{
    ExactPlot e;
    auto& p = *e.p;
    p.setCurveData(0, CurveData(points({{2, 2}})), false);
    e.fix();
    ASSERT_TRUE(p.snapTo(true, SET));
    // Removing the snapped curve and then adding a new curve under the same id keeps snapping
    // alive on the new curve's points.
    p.removeCurve(0);
    p.setCurveData(0, CurveData(points({{5, 5}})), false); // a new curve under the old id is fine
    EXPECT_EQ(p.nearestPoint(e.at(5, 5)), QPointF(5, 5));
    // Once no curve is left, nearestPoint returns the origin and snapping turns itself off.
    p.removeAllCurves();
    EXPECT_EQ(p.nearestPoint(e.at(5, 5)), QPointF(0, 0));
    EXPECT_FALSE(p.snapTo(false, GET));
    EXPECT_FALSE(p.snapCircle()->isVisibleTo(&p));
}

TEST(Snap, NoPointOnTheShownSideOfALogAxisGivesOrigin)
{
    auto p = makePlot();
    // C2 holds only negative x values, none of which a log x axis can show, so once it is chosen
    // there is no point to snap to and the origin comes back.
    p->setCurveData(0, curveOf({{1, 1}, {100, 2}}), true);
    p->setCurveData(1, curveOf({{-5, 1}, {-50, 2}}), true);
    p->on_togLogScaleX();
    ScriptedPrompts prompts;
    prompts->answerDialog([](QDialog* d) {
        auto* list = static_cast<CurveSelector*>(d)->list();
        list->clearSelection();
        list->item(1)->setSelected(true);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(p->snapTo(true, SET));
    EXPECT_EQ(p->nearestPoint(p->plotArea().center()), QPointF(0, 0));
}

TEST(Snap, FollowsDataChangedBetweenRedraws)
{
    ExactPlot e;
    auto& p = *e.p;
    p.setCurveData(0, CurveData(points({{2, 2}, {8, 8}})), false);
    e.fix();
    ASSERT_TRUE(p.snapTo(true, SET));
    EXPECT_EQ(p.nearestPoint(e.at(8, 8)), QPointF(8, 8));
    // A live window rewritten in place, then redrawn.
    PlotProbe::curves(p)[0].values = points({{2, 2}, {7, 7}});
    p.redrawCurves();
    e.fix();
    EXPECT_EQ(p.nearestPoint(e.at(8, 8)), QPointF(7, 7));
}

// ---------------------------------------------------------------------------
// Modes, menu, clicks, drops, floating legend

TEST(MouseModes, SettersSwitchOneModeAndQueryWithoutChange)
{
    auto p = makePlot();
    using Setter = bool (Plotter::*)(bool, SETGET);
    // Each setter is paired with the mouseMode value it sets.
    const std::pair<Setter, int> modes[] = {{&Plotter::setCropMode, 1},
                                            {&Plotter::setEraserMode, 2},
                                            {&Plotter::setDataSelectMode, 4},
                                            {&Plotter::setPanMode, 8}};
    for (const auto& [setter, value] : modes) {
        // GET reports the mode without changing it, even with true passed.
        EXPECT_FALSE((p.get()->*setter)(true, GET)) << value;
        EXPECT_EQ(p->mouseMode(), 0);
        EXPECT_TRUE((p.get()->*setter)(true, SET));
        EXPECT_EQ(p->mouseMode(), value);
        for (const auto& [other, otherValue] : modes)
            EXPECT_EQ((p.get()->*other)(false, GET), otherValue == value);
        // Turning any mode off gives the pointer.
        EXPECT_FALSE((p.get()->*setter)(false, SET));
        EXPECT_EQ(p->mouseMode(), 0);
        EXPECT_EQ(p->cursor().shape(), Qt::ArrowCursor);
    }
    // There is one cursor for the pointer (0) and one for each of the four modes.
    for (int m : {0, 1, 2, 4, 8})
        EXPECT_EQ(PlotProbe::modeCursors(p).count(m), 1u);
}

TEST(MouseMenu, RightClickOffersMoveCopyOnlyWithCurves)
{
    // Without curves a right click opens no menu. Once a curve exists, the scripted answer picks
    // the move/copy entry and reqCurvesMove fires once.
    auto p = makePlot();
    QSignalSpy moves(p.get(), &Plotter::reqCurvesMove);
    QSignalSpy clicked(p.get(), &Plotter::plotterClicked);
    click(*p, p->plotArea().center(), Qt::RightButton); // no menu: the failing prompter would object
    p->setCurveData(0, line(0, 10, 1, 1, 0), true);
    ScriptedPrompts prompts;
    prompts->answerMenu("Move/copy curve...");
    click(*p, p->plotArea().center(), Qt::RightButton);
    EXPECT_EQ(moves.count(), 1);
    // Both right clicks report plotterClicked, and each carries the plotter itself.
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(1).at(0).value<Plotter*>(), p.get());
}

// Local files by their paths and other addresses as they are (the plot
// tabs fetch files of FTP servers and refuse other schemes), in one signal.
TEST(MouseDrop, FilesAndAddressesInOneSignal)
{
    auto p = makePlot();
    QSignalSpy dropped(p.get(), &Plotter::dropfiles);
    // Four addresses: two local files, one https and one ftp, the ftp one with an escaped space
    // and a user name.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/data/a b.dat"), QUrl("https://example.org/c.dat"),
                  QUrl("ftp://user@example.org/pub/d%20e.dat"), QUrl::fromLocalFile("/data/b.dat")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.get(), &drop);
    ASSERT_EQ(dropped.count(), 1);
    const QStringList files = dropped.at(0).at(0).toStringList();
    ASSERT_EQ(files.size(), 4);
    EXPECT_EQ(files[0], "/data/a b.dat");
    EXPECT_EQ(files[1], "https://example.org/c.dat");
    // The ftp entry is compared as a QUrl, so either spelling of the escaped space matches.
    EXPECT_EQ(QUrl(files[2]), QUrl("ftp://user@example.org/pub/d%20e.dat"));
    EXPECT_EQ(files[3], "/data/b.dat");

    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent other(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Acceptance is cleared first, so the check sees only what the plotter did with a text-only
    // drag.
    other.setAccepted(false);
    QApplication::sendEvent(p.get(), &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST(MouseLegend, FloatingLegendFollowsThePlot)
{
    QWidget page;
    page.resize(900, 600);
    // The page owns the plotter and deletes it at the end of the test. processEvents lets the page
    // lay out and show it before the legend is used.
    auto* p = new Plotter(&page, "inside");
    p->setGeometry(0, 0, 600, 400);
    page.show();
    QApplication::processEvents();
    p->legend()->setDockState(DOCK_FLOAT);
    const QPoint start = p->legend()->pos();
    p->move(30, 20);
    // A floating legend moves by the plotter's own offset, here (30, 20).
    EXPECT_EQ(p->legend()->pos(), start + QPoint(30, 20));
    p->legend()->setDockState(DOCK_TOP);
    const QPoint docked = p->legend()->pos();
    p->move(0, 0);
    // A docked legend stays put when the plotter moves back.
    EXPECT_EQ(p->legend()->pos(), docked);
}

} // namespace
