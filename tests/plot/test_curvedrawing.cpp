// Curve drawing: the reduced drawing gives the pixels of the full one;
// symbols, bars, 3-D, log axes and bad data.
#include "support/paramnames.h"
#include <gtest/gtest.h>

#include <QPainter>
#include <QTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>
#include <limits>

#include "core/curvesummary.h"
#include "core/plotoptions.h"
#include "plot/actionlabel.h"
#include "plot/rotlabel.h"
#include "plot/curveraster.h"
#include "plot/logleftout.h"
#include "plot_fixture.h"
#include "plot_signals.h"
#include "support/plotprobe.h"

using namespace plottest;

namespace {

CurveData noisy(std::size_t n, quint32 seed, bool line, bool symbols, double xSpan = 10.0)
{
    QRandomGenerator rng(seed);
    CurveData c;
    c.values.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = xSpan * double(i) / double(n);
        c.append(x, std::sin(x) + 0.4 * (rng.generateDouble() - 0.5));
    }
    c.attributes.showLine = line;
    c.attributes.showPoints = symbols;
    return c;
}

QImage render(Plotter& p, bool reduce)
{
    PlotProbe::reduceDrawing(p) = reduce;
    p.refreshPixmap();
    return image(p);
}

// Pixels that differ between two pictures of one size (all when the sizes differ).
int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

// The curves alone, drawn on a white widget-sized picture.
QImage curvesOnWhite(Plotter& p)
{
    QPixmap pm(p.size());
    pm.fill(Qt::white);
    QPainter painter(&pm);
    p.drawCurves(painter);
    painter.end();
    return pm.toImage();
}

struct ReduceCase {
    const char* name;
    bool line, symbols;
    int lineWidth;
    int style;
    bool fill;
    std::size_t points = 100000;
};

class ReducedDrawing : public ::testing::TestWithParam<ReduceCase> {};

TEST_P(ReducedDrawing, GivesThePixelsOfDrawingEverything)
{
    const ReduceCase c = GetParam();
    auto p = makePlot(900, 600);
    CurveData a = noisy(c.points, 1, c.line, c.symbols);
    a.attributes.pointStyle = static_cast<Zavozi::CurveAttributes::PointStyle>(c.style);
    if (c.fill)
        a.attributes.pointFillColor = Rgb(0xFFCC00);
    // A second curve over the first, running backwards in x.
    CurveData b = noisy(c.points / 2, 2, c.line, c.symbols);
    std::vector<double>& bv = b.values.mut();
    std::reverse(bv.begin(), bv.end());
    for (std::size_t i = 0; i + 1 < bv.size(); i += 2)
        std::swap(bv[i], bv[i + 1]);
    p->lineWidth(c.lineWidth, SET);
    p->setCurveData(0, std::move(a), false);
    p->setCurveData(1, std::move(b), false);
    p->rescale();
    const QImage reduced = render(*p, true);
    const QImage full = render(*p, false);
    EXPECT_GT(countColour(full, p->plotArea(), 0x0000FF) + countColour(full, p->plotArea(), 0xFF0000), 1000);
    EXPECT_EQ(differingPixels(reduced, full), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    NoisyData, ReducedDrawing,
    ::testing::Values(ReduceCase{"thin lines", true, false, 0, 1, false},
                      ReduceCase{"circles with fill", false, true, 0, 1, true},
                      ReduceCase{"squares without fill", false, true, 0, 6, false},
                      ReduceCase{"lines and triangles", true, true, 0, 7, true},
                      ReduceCase{"wide symbols", false, true, 0, 4, true},
                      // Wide pens are slow to draw in full: fewer points.
                      ReduceCase{"thick lines", true, false, 2, 1, false, 20000}),
    [](const auto& info) { return kro::test::caseName(info.param.name); });

// A long curve stored out of x order covers the plot many times over and
// is stepped by its own rule: the painter's picture of every segment but
// for a pixel here and there along the edge of what the line covers (a
// lone segment there may lie a row apart for a stretch), and nothing
// outside the plot area.
TEST(ReducedDrawing, AShuffledCurveGivesThePaintersPictureButAlongItsEdge)
{
    auto p = makePlot(900, 600);
    CurveData c = noisy(200000, 3, true, false);
    std::vector<double>& v = c.values.mut();
    QRandomGenerator rng(4);
    for (std::size_t i = v.size() / 2 - 1; i > 0; --i) {
        const std::size_t j = rng.bounded(quint32(i + 1));
        std::swap(v[2 * i], v[2 * j]);
        std::swap(v[2 * i + 1], v[2 * j + 1]);
    }
    p->setCurveData(0, std::move(c), false);
    p->rescale();
    const QImage reduced = render(*p, true);
    const QImage full = render(*p, false);
    const QRgb blue = qRgb(0, 0, 255);
    const int line = countColour(full, p->plotArea(), 0x0000FF);
    EXPECT_GT(line, p->plotArea().width() * p->plotArea().height() / 2);
    // Whether a pixel lies within eight of one the line does not cover.
    const auto nearEdge = [&](int x, int y) {
        for (int v = y - 8; v <= y + 8; ++v)
            for (int u = x - 8; u <= x + 8; ++u)
                if (!full.rect().contains(u, v) || full.pixel(u, v) != blue)
                    return true;
        return false;
    };
    int differ = 0;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            if (full.pixel(x, y) != reduced.pixel(x, y)) {
                ++differ;
                ASSERT_TRUE(p->plotArea().contains(x, y)) << x << "," << y;
                ASSERT_TRUE(nearEdge(x, y)) << x << "," << y;
            }
    EXPECT_LE(differ, line / 50);
}

// Views of 200,000 points drawn from the curves' summaries against every
// segment drawn: zoomed and panned views, log axes, gaps of undefined
// values, x going back and forth, a wide pen.
struct ViewCase {
    const char* name;
    enum Data { NOISY, GAPS, WALK, STEPS } data;
    double from = -1, to = -1; // the domain, or the whole curve
    bool logY = false;
    int lineWidth = 0;
};

CurveData viewData(ViewCase::Data kind, std::size_t n)
{
    QRandomGenerator rng(3);
    CurveData c;
    std::vector<double>& v = c.values.mut();
    v.resize(2 * n);
    double walk = 5.0;
    for (std::size_t i = 0; i < n; ++i) {
        double x = 10.0 * double(i) / double(n);
        double y = std::sin(x) + 0.4 * (rng.generateDouble() - 0.5) + 1.5;
        if (kind == ViewCase::GAPS && ((i / 3000) % 5 == 2 || i % 7919 == 11))
            y = std::nan("");
        if (kind == ViewCase::WALK) {
            walk += 0.02 * (rng.generateDouble() - 0.5);
            x = walk;
        }
        if (kind == ViewCase::STEPS)
            y = 1.0 + double((i / 4000) % 3) + (i % 7919 == 3 ? 3.0 : 0.0);
        v[2 * i] = x;
        v[2 * i + 1] = y;
    }
    return c;
}

class ReducedViews : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ReducedViews, GiveThePixelsOfDrawingEverything)
{
    const ViewCase c = GetParam();
    auto p = makePlot(900, 600);
    const std::size_t n = c.lineWidth > 1 ? 40000 : 200000;
    p->lineWidth(c.lineWidth, SET);
    p->setCurveData(0, viewData(c.data, n), false);
    PlotProbe::logY(p) = c.logY;
    if (c.from < c.to)
        p->setDomain(AxisRange(c.from, c.to));
    p->rescale();
    ASSERT_EQ(p->curves().at(0).values.summary().levels.empty(), false);
    const QImage reduced = render(*p, true);
    const QImage full = render(*p, false);
    EXPECT_GT(countColour(full, p->plotArea(), 0x0000FF), 500) << c.name;
    EXPECT_EQ(differingPixels(reduced, full), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Views, ReducedViews,
    ::testing::Values(ViewCase{"whole noisy curve", ViewCase::NOISY}, ViewCase{"zoom to 1 percent", ViewCase::NOISY, 4.0, 4.1},
                      ViewCase{"zoom to 10 percent", ViewCase::NOISY, 2.5, 3.5},
                      ViewCase{"panned past the end", ViewCase::NOISY, 9.0, 11.0},
                      ViewCase{"panned before the start", ViewCase::NOISY, -1.5, 0.5},
                      ViewCase{"log y", ViewCase::NOISY, -1, -1, true},
                      ViewCase{"log y zoomed", ViewCase::NOISY, 6.0, 6.05, true},
                      ViewCase{"x back and forth", ViewCase::WALK},
                      ViewCase{"x back and forth zoomed", ViewCase::WALK, 4.99, 5.01},
                      ViewCase{"steps and spikes", ViewCase::STEPS}, ViewCase{"steps zoomed", ViewCase::STEPS, 1.0, 1.5},
                      ViewCase{"wide pen zoomed", ViewCase::NOISY, 3.0, 3.2, false, 3},
                      ViewCase{"wide pen", ViewCase::STEPS, -1, -1, false, 2}),
    [](const auto& info) { return kro::test::caseName(info.param.name); });

// The reduced drawing against the plainest reference: every point mapped
// by the definition (value minus range start, times pixels per unit, from
// the area's edge, truncated) and all joined by one polyline; points
// without a pixel are passed over and their neighbours joined. The data has
// flat runs, single spikes and gaps, the cases the reduction must keep.
TEST(ReducedDrawingReference, EqualsOnePlainPolylineThroughEveryPoint)
{
    auto p = makePlot(900, 600);
    CurveData c;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        double y = double((i / 5000) % 3);  // flat runs of 5000 points
        if (i % 7919 == 3)
            y = 4.0;                         // spikes of one point
        if (i % 10007 == 5)
            y = std::nan("");                // gaps
        c.append(10.0 * i / n, y);
    }
    p->setCurveData(0, std::move(c), false);
    p->rescale();
    PlotProbe::reduceDrawing(p) = true;
    const QImage drawn = curvesOnWhite(*p);

    QPixmap reference(p->size());
    reference.fill(Qt::white);
    QPainter painter(&reference);
    const QRect area = p->plotArea();
    painter.setClipRect(QRect(QPoint(area.left() + 1, area.top() + 1), QPoint(area.right() - 1, area.bottom() - 1)));
    painter.setPen(QPen(QColor(0, 0, 255), p->lineWidth(0, GET), Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    const AxisRange xr = p->view().xRange(), yr = p->view().yRange();
    const double perX = (area.width() - 1) / (xr.max - xr.min);
    const double perY = (area.height() - 1) / (yr.max - yr.min);
    QPolygon line;
    const CurveData& curve = p->curves().at(0);
    for (std::size_t i = 0; i < curve.pointCount(); ++i) {
        const double x = curve.x(i), y = curve.y(i);
        if (std::isnan(x) || std::isnan(y))
            continue;
        const QPoint at(int((x - xr.min) * perX + area.left()), int(area.bottom() - (y - yr.min) * perY));
        // A polyline that stays on a pixel goes nowhere (the painter would
        // leave the last pixel of a zero-length end out).
        if (line.isEmpty() || line.back() != at)
            line << at;
    }
    painter.drawPolyline(line);
    painter.end();
    const QImage expected = reference.toImage();

    ASSERT_GT(countColour(expected, area, 0x0000FF), 1000);
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            differing += (drawn.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
}

// Pixel = value on both axes.
curveraster::Mapping identityMapping()
{
    curveraster::Mapping m;
    m.bottom = 0;
    m.yScale = -1;
    return m;
}

// Drawing options for a visible area of 100 x 100 pixels at the origin.
curveraster::Options area100()
{
    curveraster::Options o;
    o.visible = QRect(0, 0, 100, 100);
    return o;
}

TEST(CurveRaster, FarPointsAreClippedNotDropped)
{
    // A segment from inside the area to a point 10^9 pixels away is drawn
    // up to the edge along its own direction; it is not replaced by a
    // segment to some other point.
    curveraster::Mapping m = identityMapping();
    curveraster::Options o = area100();
    o.margin = 0;
    const double xy[] = {10, 50, 1e9, 50 + 1e8, 20, 60};
    curveraster::Polylines out;
    curveraster::linePaths(xy, 3, m, o, out);
    ASSERT_EQ(out.runCount(), 2u);
    // First run: (10,50) to the right edge at the slope 0.1.
    EXPECT_EQ(out.points[out.runBegin(0)], QPoint(10, 50));
    EXPECT_EQ(out.points[out.runEnd(0) - 1], QPoint(99, 58));
    // Second run comes back in at the right edge and ends at (20,60).
    EXPECT_EQ(out.points[out.runBegin(1)].x(), 99);
    EXPECT_EQ(out.points[out.runEnd(1) - 1], QPoint(20, 60));
}

// A margin near the largest int (a line width of 2^31 - 1 plus two) wrapped
// the extended rectangle, and every point fell outside it.
TEST(CurveRaster, AMarginNearTheLargestIntKeepsThePoints)
{
    curveraster::Mapping m = identityMapping();
    curveraster::Options o = area100();
    o.reduce = false;
    const double xy[] = {10, 10, 50, 50, -60000, 50};
    for (const int margin : {std::numeric_limits<int>::max() - 1, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(margin);
        o.margin = margin;
        curveraster::Polylines out;
        curveraster::linePaths(xy, 3, m, o, out);
        EXPECT_EQ(out.points, (std::vector<QPoint>{{10, 10}, {50, 50}, {-60000, 50}}));
        std::vector<QPoint> symbols;
        curveraster::symbolPixels(xy, 3, m, o, symbols);
        EXPECT_EQ(symbols, (std::vector<QPoint>{{10, 10}, {50, 50}, {-60000, 50}}));
    }
}

TEST(CurveRaster, UndrawablePointsAreSkippedAndALogAxisBreaksTheLine)
{
    curveraster::Mapping m = identityMapping();
    curveraster::Options o = area100();
    const double xy[] = {10, 10, NAN, 20, 30, INFINITY, 40, 40};
    curveraster::Polylines out;
    curveraster::linePaths(xy, 4, m, o, out);
    ASSERT_EQ(out.runCount(), 1u);
    EXPECT_EQ(out.points, (std::vector<QPoint>{{10, 10}, {40, 40}}));

    // On a log y axis of positive data, y <= 0 has no place: the line
    // breaks there (and still passes over a point that is no number).
    m.logY = true;
    m.signY = 1;
    m.yScale = -10;
    const double ly[] = {10, 1, 20, 10, 30, 0, 40, 100, 50, NAN, 60, 1000, 70, -5, 80, 10};
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce);
        curveraster::Options lo = o;
        lo.reduce = reduce;
        out.clear();
        curveraster::linePaths(ly, 8, m, lo, out);
        EXPECT_EQ(out.points, (std::vector<QPoint>{{10, 0}, {20, 10}, {40, 20}, {60, 30}, {80, 10}}));
        EXPECT_EQ(out.starts, (std::vector<std::size_t>{0, 2, 4}));
    }
    // The same on a log x axis of negative data: x >= 0 has no place.
    m.logY = false;
    m.yScale = -1;
    m.logX = true;
    m.signX = -1;
    m.xScale = 10;
    m.xmin = -2;
    const double lx[] = {-100, 10, -10, 20, 0, 30, -1, 40, 5, 50, -10, 60};
    out.clear();
    curveraster::linePaths(lx, 6, m, o, out);
    EXPECT_EQ(out.points, (std::vector<QPoint>{{0, 10}, {10, 20}, {20, 40}, {10, 60}}));
    EXPECT_EQ(out.starts, (std::vector<std::size_t>{0, 2, 3}));
}

TEST(CurveRaster, SymbolsKeepTheLastDrawingAtEachPixel)
{
    curveraster::Mapping m = identityMapping();
    curveraster::Options o = area100();
    const double xy[] = {10, 10, 20, 20, 10, 10, 30, 30, 20, 20, 500, 500};
    std::vector<QPoint> out;
    curveraster::symbolPixels(xy, 6, m, o, out);
    EXPECT_EQ(out, (std::vector<QPoint>{{10, 10}, {30, 30}, {20, 20}}));
}

// How far bars drawn point by point reach past their points: four tenths
// of the smallest step between neighbouring x, over the points that can be
// drawn, in any order; steps below the resolution (one pixel column) and
// repeated x are no steps.
TEST(CurveRaster, BarsReachFourTenthsOfTheSmallestStep)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::vector<double> xy;
        double resolution;
        double reach;
    } cases[] = {
        {"even steps", {0, 1, 2, 1, 4, 1}, 0, 0.8},
        {"the smallest step in the middle", {0, 1, 5, 1, 5.5, 1, 10, 1}, 0, 0.2},
        {"out of order", {10, 1, 0, 1, 7, 1, 3, 1}, 0, 1.2},
        {"repeated x", {0, 1, 0, 2, 3, 1, 3, 5}, 0, 1.2},
        {"below the resolution", {0, 1, 0.001, 1, 4, 1, 6, 1}, 0.01, 0.8},
        {"undrawable points left out", {0, 1, 1, nan, 2, 1, nan, 1, 2.5, inf, 4, 1}, 0, 0.8},
        {"one point", {3, 1}, 0, 0},
        {"one column", {3, 1, 3, 2}, 0, 0},
        {"no point", {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(curveraster::columnBarReach(c.xy.data(), c.xy.size() / 2, c.resolution), c.reach);
    }
}

struct ShapeCase {
    int style, diameter;
    int width, height;
};

TEST(PointShapes, SizesOfTheSymbols)
{
    // SQUARE: sqrt(pi) d / 2 rounded, made odd; circles fill d x d.
    const ShapeCase cases[] = {{6, 11, 11, 11}, {6, 15, 13, 13}, {6, 10, 9, 9}, {6, 12, 11, 11},
                               {1, 9, 9, 9},    {1, 5, 5, 5}};
    for (const ShapeCase& c : cases) {
        QImage img(60, 60, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::black);
        Plotter::drawPointShape(p, QPoint(30, 30), c.diameter, c.style);
        p.end();
        const QRect box = boundsOf(img, img.rect(), qRgb(0, 0, 0));
        EXPECT_EQ(box.width(), c.width) << "style " << c.style << " d " << c.diameter;
        EXPECT_EQ(box.height(), c.height) << "style " << c.style << " d " << c.diameter;
    }
}

TEST(PointShapes, PolygonCorners)
{
    // TRIANGLE d 10: radius sqrt(4 pi 25 / (3 sqrt 3)) = 7.78.
    const double r = std::sqrt(4.0 * M_PI * 25.0 / (3.0 * std::sqrt(3.0)));
    EXPECT_EQ(Plotter::regularPolygon(QPoint(0, 0), 3, r),
              QPolygon({QPoint(0, -7), QPoint(6, 3), QPoint(-6, 3), QPoint(0, -7)}));
    EXPECT_EQ(Plotter::regularPolygon(QPoint(10, 20), 4, 5.0),
              QPolygon({QPoint(10, 15), QPoint(15, 20), QPoint(10, 25), QPoint(5, 20), QPoint(10, 15)}));
}

TEST(CurveDrawing, ACurveOfOnePointShowsItsSymbol)
{
    auto p = makePlot(400, 300);
    const QRgb blue = 0x0000FF;
    // With symbols: the symbol around the point's pixel, nothing else.
    p->setCurveData(0, curveOf({{5, 5}}, true, true), true);
    const QPoint at = p->dataToPixel(5, 5);
    const int d = p->pointDiameter();
    const QRect symbol = boundsOf(image(*p), p->plotArea(), blue);
    ASSERT_FALSE(symbol.isNull());
    EXPECT_TRUE(QRect(at.x() - d, at.y() - d, 2 * d + 1, 2 * d + 1).contains(symbol)) << "at " << at.x() << "," << at.y();
    EXPECT_GE(symbol.width(), d - 1);
    // The range around the single point is open, not empty.
    EXPECT_LT(p->view().xRange().min, 5);
    EXPECT_GT(p->view().xRange().max, 5);

    // A line alone has nothing to draw for one point.
    p->setCurveData(0, curveOf({{5, 5}}, true, false), true);
    EXPECT_EQ(countColour(image(*p), p->plotArea(), blue), 0);
}

TEST(CurveDrawing, BadDataDrawsWhatCanBeDrawn)
{
    auto p = makePlot(400, 300);
    p->setCurveData(0, curveOf({{0, 0}, {1, NAN}, {2, INFINITY}, {3, 1}, {NAN, 2}, {4, -INFINITY}, {5, 0}}), true);
    p->setCurveData(1, CurveData(), true);
    EXPECT_TRUE(std::isfinite(p->view().yRange().min));
    EXPECT_TRUE(std::isfinite(p->view().yRange().max));
    EXPECT_GT(countColour(image(*p), p->plotArea(), 0x0000FF), 50);
}

TEST(CurveDrawing, NegativeValuesOnALogAxis)
{
    auto p = makePlot(400, 300);
    p->setCurveData(0, curveOf({{1, -5}, {2, 10}, {3, 0}, {4, 100}, {5, 1000}}), false);
    PlotProbe::logY(p) = true;
    p->rescale();
    EXPECT_EQ(PlotProbe::logYSign(p), 1);
    // The smallest magnitude is |-5|: decades 0 to 3.
    EXPECT_EQ(p->view().yRange(), AxisRange(0, 3));
    EXPECT_GT(countColour(image(*p), p->plotArea(), 0x0000FF), 20);
    // All data negative: the axis shows the magnitudes with sign -1.
    p->setCurveData(0, curveOf({{1, -1}, {2, -1000}}), false);
    p->rescale();
    EXPECT_EQ(PlotProbe::logYSign(p), -1);
    EXPECT_EQ(p->view().yRange(), AxisRange(-3, 0));
}

// What a logarithmic axis has no place for: zero and the values on the
// other side of zero than its data; values that never draw are not counted.
TEST(LogLeftOut, CountsThePointsEachAxisHasNoPlaceFor)
{
    using logleftout::Axes;
    struct Case {
        const char* name;
        std::vector<double> xy;
        Axes axes;
        std::size_t leftOut;
        bool byX, byY;
    };
    const std::vector<double> mixed{-1, 5, 0, 0, 1, -2, 2, 3, 3, NAN, NAN, -4, 4, -INFINITY};
    const Case cases[] = {
        {"linear axes leave nothing out", mixed, {false, 1, false, 1}, 0, false, false},
        {"log y of positive data: y = 0 and y = -2", mixed, {false, 0, true, 1}, 2, false, true},
        {"log x of positive data: x = -1 and x = 0", mixed, {true, 1, false, 0}, 2, true, false},
        {"both: a point off on both axes counts once", mixed, {true, 1, true, 1}, 3, true, true},
        {"log y of negative data: y = 5, 0 and 3", mixed, {false, 0, true, -1}, 3, false, true},
        {"an axis without a sign leaves nothing out", mixed, {false, 0, true, 0}, 0, false, false},
        {"all above zero", {1, 1, 2, 10}, {true, 1, true, 1}, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const logleftout::Count n = logleftout::of(CurveData(c.xy), c.axes);
        EXPECT_EQ(n.points, c.xy.size() / 2);
        EXPECT_EQ(n.leftOut, c.leftOut);
        EXPECT_EQ(n.byX, c.byX);
        EXPECT_EQ(n.byY, c.byY);
    }
    EXPECT_EQ(logleftout::message(0, {200, 20, false, true}, {false, 0, true, 1}),
              "Log scale: 20 of 200 points of C1 are not shown (y at or below 0).");
    EXPECT_EQ(logleftout::message(2, {7, 1, true, false}, {true, 1, true, -1}),
              "Log scale: 1 of 7 points of C3 is not shown (x at or below 0).");
    EXPECT_EQ(logleftout::message(1, {7, 3, true, true}, {true, 1, true, -1}),
              "Log scale: 3 of 7 points of C2 are not shown (x at or below 0 or y at or above 0).");
}

// 20 of 200 points at or below zero on a log y axis: said once when the
// axis or the data change, not at every rescale or redraw.
TEST(CurveDrawing, ALogAxisSaysOnceHowManyPointsItLeavesOut)
{
    auto p = makePlot(400, 300);
    plottest::Reports said(*p);
    std::vector<double> xy;
    for (int i = 0; i < 200; ++i) {
        xy.push_back(i);
        xy.push_back(i % 10 == 5 ? -(i + 1.0) : (i % 10 == 7 ? 0.0 : i + 1.0));
    }
    p->setCurveData(0, CurveData(xy), true);
    EXPECT_TRUE(said.lines.isEmpty()) << "a linear axis leaves nothing out";
    p->on_togLogScaleY();
    EXPECT_EQ(said.lines, QStringList{"Log scale: 40 of 200 points of C1 are not shown (y at or below 0)."});
    said.clear();
    p->rescale();
    p->resize(500, 350);
    p->refreshPixmap();
    EXPECT_TRUE(said.lines.isEmpty()) << said.lines.join('\n').toStdString();
    // x = 0 is left out too once x is logarithmic: the count changes.
    p->on_togLogScaleX();
    EXPECT_EQ(said.lines, QStringList{"Log scale: 41 of 200 points of C1 are not shown (x or y at or below 0)."});
    said.clear();
    p->on_togLogScaleY();
    EXPECT_EQ(said.lines, QStringList{"Log scale: 1 of 200 points of C1 is not shown (x at or below 0)."});
    said.clear();
    p->on_togLogScaleX();
    EXPECT_TRUE(said.lines.isEmpty());
    // The same points loaded again are said again; a second curve of its own.
    p->on_togLogScaleY();
    said.clear();
    p->setCurveData(0, CurveData(xy), false);
    p->setCurveData(1, curveOf({{1, 2}, {2, -3}}), true);
    EXPECT_EQ(said.lines, QStringList{"Log scale: 40 of 200 points of C1 are not shown (y at or below 0).\n"
                                      "Log scale: 1 of 2 points of C2 is not shown (y at or below 0)."});
    EXPECT_EQ(p->logLeftOutSaid().at(1).leftOut, 1u);
}

// The line of a log y axis stops at a point of y <= 0 and starts again
// after it: nothing is drawn between its neighbours. On a linear axis the
// same points are joined.
TEST(CurveDrawing, ALogAxisBreaksItsLineAtThePointsItLeavesOut)
{
    auto p = makePlot(400, 300);
    p->setCurveData(0, curveOf({{0, 1}, {1, 10}, {2, 50}, {3, 0}, {4, 50}, {5, 10}, {6, 1}}, true, false), true);
    auto between = [&] {
        const int left = p->dataToPixel(2, 50).x() + 3, right = p->dataToPixel(4, 50).x() - 3;
        const QRect area = p->plotArea();
        return countColour(curvesOnWhite(*p), QRect(left, area.top() + 1, right - left, area.height() - 2), 0x0000FF);
    };
    EXPECT_GT(between(), 10) << "a linear axis joins (2, 50) and (3, 0) and (4, 50)";
    p->on_togLogScaleY();
    EXPECT_EQ(between(), 0);
    // Either side of the gap is drawn.
    EXPECT_GT(countColour(curvesOnWhite(*p), p->plotArea(), 0x0000FF), 100);
}

// A line width near the largest int wrapped the drawing's arithmetic and the
// curve vanished; 100000 covered the plot. Any width past the largest is
// drawn at the largest, however it was set.
TEST(CurveDrawing, SizesPastTheirRangesAreDrawnAtTheLargest)
{
    auto p = makePlot(600, 500);
    p->setCurveData(0, curveOf({{0, 1}, {2, 1}}), false);
    setGeometry(*p, 50, 50, 20, 20, {0, 2}, {0, 2});
    const QPoint middle = p->dataToPixel(1, 1);
    const QRect column(middle.x(), 0, 1, 500);
    for (const int width : {kMaxLineWidth, 100000, std::numeric_limits<int>::max() - 1,
                            std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(p->lineWidth(width, SET), kMaxLineWidth);
        const QRect band = boundsOf(curvesOnWhite(*p), column, 0x0000FF);
        EXPECT_NEAR(band.height(), kMaxLineWidth, 1);
        EXPECT_NEAR(band.center().y(), middle.y(), 2);
    }
    p->lineWidth(0, SET);

    // A settings file holding such sizes: the point radius 2^30 wrapped to
    // 1, a font of a million points took half a minute to lay out.
    PlotOptions o;
    loadPlotOptions(o);
    o.linewidth = std::numeric_limits<int>::max();
    o.pntrad = 1 << 30;
    o.tickfontsize = o.titlefontsize = o.xaxisfontsize = o.yaxisfontsize = 1000000;
    p->applyViewOptions(o);
    EXPECT_EQ(p->lineWidth(0, GET), kMaxLineWidth);
    EXPECT_EQ(p->pointDiameter(), 2 * kMaxPointRadius + 1);
    EXPECT_EQ(p->tickFontSize(0, GET), kMaxFontSize);
    for (const ActionLabel* label :
         std::initializer_list<const ActionLabel*>{p->titleLabel(), p->xLabelWidget(), p->yLabelWidget()})
        EXPECT_EQ(label->font().pointSize(), kMaxFontSize);
    p->setCurveData(0, curveOf({{1, 1}}, false, true), false);
    setGeometry(*p, 50, 50, 20, 20, {0, 2}, {0, 2});
    const QRect symbol = boundsOf(curvesOnWhite(*p), p->plotArea(), 0x0000FF);
    EXPECT_NEAR(symbol.width(), 2 * kMaxPointRadius + 1, 2);
    EXPECT_NEAR(symbol.height(), 2 * kMaxPointRadius + 1, 2);
}

TEST(CurveDrawing, BarsShareTheSlotBetweenCurves)
{
    // Points 20 pixels apart, two curves: bar width (16 - 1) / 2 = 7, the
    // first curve's bars 3 pixels left of their point, the second's 3 right.
    auto p = makePlot(400, 300);
    p->barMode(true, SET);
    p->setCurveData(0, curveOf({{0, 1}, {1, 2}, {2, 3}}), false);
    p->setCurveData(1, curveOf({{0, 1}, {1, 2}, {2, 3}}), false);
    // Plot area 200 pixels wide: 199 / 9.95 = 20 pixels per unit; x = 2 at 220.
    setGeometry(*p, 100, 100, 50, 50, {-4, -4 + 199 / 20.0}, {0, 4});
    const QImage img = curvesOnWhite(*p);
    const int row = p->dataToPixel(2, 2.5).y();
    const QRect blue = boundsOf(img, QRect(200, row, 40, 1), 0x0000FF);
    const QRect red = boundsOf(img, QRect(200, row, 40, 1), 0xFF0000);
    EXPECT_EQ(blue.left(), 217 - 3);
    EXPECT_EQ(red.left(), 223 - 3);
    EXPECT_EQ(red.width(), 7);
}

TEST(CurveDrawing, BarsRunFromTheirBaseToTheirValue)
{
    // Wide bars end at their value and at the base: the ends are not drawn
    // out by half the bar width (a bar of 2 must not read 2.5).
    auto p = makePlot(400, 300);
    p->barMode(true, SET);
    p->barFloor(0, SET);
    p->setCurveData(0, curveOf({{0, 1}, {1, 2}, {2, 3}}), false);
    setGeometry(*p, 50, 50, 20, 20, {-1, 3}, {-1, 4});
    const QImage img = curvesOnWhite(*p);
    const int floorRow = p->dataToPixel(0, 0).y();
    for (double x : {0.0, 1.0, 2.0}) {
        const QPoint top = p->dataToPixel(x, x + 1);
        const QRect bar = boundsOf(img, QRect(top.x(), 0, 1, 300), 0x0000FF);
        EXPECT_NEAR(bar.top(), top.y(), 1) << "bar at " << x;
        EXPECT_NEAR(bar.bottom(), floorRow, 1) << "bar at " << x;
    }
}

// The bar of each point (blue) runs from the point's value to the floor's
// row, within 2 pixels.
void expectBarsFromFloor(const Plotter& p, const QImage& img, int floorRow,
                         std::initializer_list<std::pair<double, double>> points)
{
    const QRect area = p.plotArea();
    for (const auto& [x, y] : points) {
        const QPoint top = p.dataToPixel(x, y);
        const QRect bar = boundsOf(img, QRect(top.x(), area.top(), 1, area.height()), 0x0000FF);
        ASSERT_FALSE(bar.isNull()) << "no bar at " << x;
        EXPECT_NEAR(bar.top(), std::min(top.y(), floorRow), 2) << "bar at " << x;
        EXPECT_NEAR(bar.bottom(), std::max(top.y(), floorRow), 2) << "bar at " << x;
    }
}

// Bars hang from their floor (an axis coordinate: the exponent on a log
// axis): where the floor lies beyond the data the view takes it in, so every
// bar shows its whole length.
TEST(CurveDrawing, TheViewTakesInABarFloorBeyondTheData)
{
    const struct {
        const char* name;
        double floor;
        bool logY;
    } cases[] = {
        {"above the data", 10.0, false}, {"below the data", -5.0, false}, {"among the data", 3.0, false},
        {"above, log axis", 2.0, true}, {"below, log axis", -2.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makePlot(400, 300);
        p->barMode(true, SET);
        p->barFloor(c.floor, SET);
        p->setCurveData(0, curveOf({{0, 1}, {1, 4}, {2, 7}, {3, 7.3}}), false);
        PlotProbe::logY(p) = c.logY;
        p->rescale();
        const QImage img = image(*p);
        const QRect area = p->plotArea();
        const int floorRow = p->dataToPixel(0, c.floor, true).y();
        EXPECT_GE(floorRow, area.top());
        EXPECT_LE(floorRow, area.bottom());
        expectBarsFromFloor(*p, img, floorRow, {{0.0, 1.0}, {2.0, 7.0}});
    }
}

// On a log axis the bar floor is the exponent: bars hang from 10^floor.
// A floor whose power of ten no double holds (one set on a linear axis)
// takes the view to the end of the doubles, no further; whatever the floor,
// the axis keeps its decade labels and grid lines, apart where they would
// merge into one grey area.
TEST(CurveDrawing, ABarFloorOnALogAxisIsAPowerOfTen)
{
    const QRgb grid = qRgb(1, 200, 3);
    const AxisRange doubles = logCoordinatesOfDoubles(1);
    const struct {
        const char* name;
        double floor;
        double from; // the y value the bars hang from; 0: an edge of the view
    } cases[] = {
        {"10^2", 2, 100},
        {"10^-1", -1, 0.1},
        {"three hundred decades up", 300, 1e300},
        {"beyond the largest double", 1000, 0},
        {"beyond the smallest double", -1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makePlot(400, 300);
        PlotProbe::gridColor(p) = QColor(grid);
        PlotProbe::axesMarkersColor(p) = QColor(200, 0, 200);
        PlotProbe::gridHorizontal(p) = true;
        PlotProbe::gridVertical(p) = false;
        p->barMode(true, SET);
        p->barFloor(c.floor, SET);
        p->setCurveData(0, curveOf({{0, 1}, {1, 40}, {2, 700}, {3, 3000}}), false);
        PlotProbe::logY(p) = true;
        p->rescale();
        p->refreshPixmap();
        const QImage img = image(*p);
        const QRect area = p->plotArea();
        const AxisRange view = p->view().yRange();
        EXPECT_GE(view.min, doubles.min);
        EXPECT_LE(view.max, doubles.max);
        EXPECT_TRUE(std::isfinite(std::pow(10.0, view.max)) && std::pow(10.0, view.min) > 0);

        EXPECT_FALSE(p->drawnTickLabels(1).empty()) << "no decade label";
        EXPECT_FALSE(boundsWhere(img, QRect(0, area.top(), area.left() - 6, area.height()), [](QColor col) {
                         return col.red() > col.green() + 80 && col.blue() > col.green() + 80;
                     }).isNull())
            << "no label ink";
        const int gridPixels = countColour(img, area, grid);
        EXPECT_GT(gridPixels, 0) << "no grid line";
        EXPECT_LT(gridPixels, area.width() * area.height() / 4) << "the grid lines merge into one area";

        const int floorRow = c.from != 0 ? p->dataToPixel(0, c.from).y()
                                         : (c.floor > 0 ? area.top() : area.bottom());
        EXPECT_EQ(floorRow, p->dataToPixel(0, std::clamp(c.floor, view.min, view.max), true).y());
        expectBarsFromFloor(*p, img, floorRow, {{0.0, 1.0}, {3.0, 3000.0}});
    }
}

// With the floor automatic every bar shows, the smallest too (it hung from
// the lowest value and had no length): on a linear axis the bars rise (or
// hang) from 0, which the view takes in; on a log axis they rise from the
// decade below the lowest bar.
TEST(CurveDrawing, AnAutomaticBarFloorShowsEveryBar)
{
    const struct {
        const char* name;
        bool logY;
        std::vector<std::pair<double, double>> points;
        double from; // the y value every bar starts at
    } cases[] = {
        {"positive", false, {{0, 2}, {1, 5}, {2, 3}}, 0.0},
        {"negative", false, {{0, -2}, {1, -5}, {2, -3}}, 0.0},
        {"both signs", false, {{0, -2}, {1, 5}, {2, 3}}, 0.0},
        {"log", true, {{0, 3}, {1, 40}, {2, 700}}, 1.0},
        {"log, the lowest a power of ten", true, {{0, 1}, {1, 40}, {2, 700}}, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makePlot(400, 300);
        p->barMode(true, SET);
        ASSERT_EQ(p->barFloor(0, GET), DBL_MAX);
        CurveData curve;
        for (const auto& [x, y] : c.points)
            curve.append(x, y);
        curve.attributes.showLine = true;
        p->setCurveData(0, curve, false);
        PlotProbe::logY(p) = c.logY;
        p->rescale();
        const QImage img = image(*p);
        const QRect area = p->plotArea();
        const int floorRow = p->dataToPixel(0, c.from).y();
        EXPECT_GE(floorRow, area.top());
        EXPECT_LE(floorRow, area.bottom());
        for (const auto& [x, y] : c.points) {
            const QPoint top = p->dataToPixel(x, y);
            const QRect bar = boundsOf(img, QRect(top.x(), area.top(), 1, area.height()), 0x0000FF);
            ASSERT_FALSE(bar.isNull()) << "no bar at " << x;
            EXPECT_GE(bar.height(), 10) << "bar at " << x;
            EXPECT_NEAR(bar.top(), std::min(top.y(), floorRow), 2) << "bar at " << x;
            EXPECT_NEAR(bar.bottom(), std::max(top.y(), floorRow), 2) << "bar at " << x;
        }
    }
}

// The first and last bars show whole, as wide as the others, clear of the
// frame: the view takes in half a bar beyond the end points (bars are four
// fifths of the smallest step wide, shared by the curves side by side),
// whatever the floor, the spacing or the order of the points.
TEST(CurveDrawing, TheEndBarsShowWhole)
{
    using Points = std::vector<std::pair<double, double>>;
    const struct {
        const char* name;
        std::vector<Points> curves;
        double floor; // DBL_MAX: automatic
        int size;     // plot width
    } cases[] = {
        {"five bars", {{{1, 3}, {2, 5}, {3, 2}, {4, 6}, {5, 4}}}, DBL_MAX, 640},
        {"floor set", {{{1, 3}, {2, 5}, {3, 2}, {4, 6}, {5, 4}}}, 1.0, 640},
        {"two bars", {{{0, 1}, {10, 2}}}, DBL_MAX, 400},
        {"the smallest step inside", {{{0, 1}, {4, 2}, {5, 3}, {9, 4}}}, DBL_MAX, 640},
        {"out of order", {{{3, 2}, {1, 3}, {2, 5}}}, DBL_MAX, 400},
        {"two curves side by side", {{{1, 3}, {2, 5}, {3, 2}}, {{1, 2}, {2, 4}, {3, 1}}}, DBL_MAX, 640},
    };
    const QRgb colours[] = {0x0000FF, 0xFF0000};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makePlot(c.size, 400);
        p->barMode(true, SET);
        p->barFloor(c.floor, SET);
        for (std::size_t k = 0; k < c.curves.size(); ++k) {
            CurveData curve;
            for (const auto& [x, y] : c.curves[k])
                curve.append(x, y);
            curve.attributes.showLine = true;
            p->setCurveData(int(k), curve, false);
        }
        p->rescale();
        p->plot();
        const QImage img = image(*p);
        const QRect area = p->plotArea();
        for (std::size_t k = 0; k < c.curves.size(); ++k) {
            std::vector<double> xs;
            for (const auto& pt : c.curves[k])
                xs.push_back(pt.first);
            std::sort(xs.begin(), xs.end());
            double step = xs.back() - xs.front();
            for (std::size_t i = 1; i < xs.size(); ++i)
                step = std::min(step, xs[i] - xs[i - 1]);
            // Each bar's columns within half a step of its point, on the row
            // just off the floor.
            const int half = (p->dataToPixel(step, 0).x() - p->dataToPixel(0, 0).x()) / 2;
            const int row = p->dataToPixel(0, c.floor == DBL_MAX ? 0.0 : c.floor).y() - 2;
            std::vector<QRect> bars;
            for (double x : xs) {
                const int at = p->dataToPixel(x, 0).x();
                const QRect bar = boundsOf(img, QRect(at - half, row, 2 * half + 1, 1), colours[k]);
                ASSERT_FALSE(bar.isNull()) << "no bar at " << x;
                bars.push_back(bar);
            }
            const int width = bars[bars.size() / 2].width();
            EXPECT_GT(width, 8);
            for (std::size_t i = 0; i < bars.size(); ++i)
                EXPECT_NEAR(bars[i].width(), width, 1) << "bar at " << xs[i];
            EXPECT_GE(bars.front().left() - area.left(), 10);
            EXPECT_GE(area.right() - bars.back().right(), 10);
        }
    }
}

// Values of a few hundred units of the smallest double: the curve is drawn
// over the plot area, each point at its place, and the labels tell the
// ticks apart.
TEST(CurveDrawing, SubnormalValuesAreDrawnAtTheirPlaces)
{
    auto p = makePlot(400, 300);
    CurveData c;
    for (int i = 0; i <= 100; ++i)
        c.append(i, (i - 50) * 2e-322);
    p->setCurveData(0, c, true);
    p->rescale();
    p->refreshPixmap();
    const QImage img = image(*p);
    const QRect area = p->plotArea();
    const QRect line = boundsOf(img, area, 0x0000FF);
    ASSERT_FALSE(line.isNull()) << "nothing drawn";
    EXPECT_GT(line.height(), area.height() * 3 / 4);
    for (int i : {0, 25, 50, 75, 100}) {
        const QPoint at = p->dataToPixel(i, (i - 50) * 2e-322);
        EXPECT_TRUE(area.contains(at)) << i;
        const QRect column = boundsOf(img, QRect(at.x(), area.top(), 1, area.height()), 0x0000FF);
        EXPECT_NEAR(column.center().y(), at.y(), 2) << "point " << i;
    }
    std::set<QString> texts;
    for (const auto& label : p->drawnTickLabels(1))
        EXPECT_TRUE(texts.insert(label.text).second) << "two y labels read " << label.text.toStdString();
    EXPECT_GE(texts.size(), 3u);
    EXPECT_TRUE(texts.count("1.0e-320") || texts.count("1.00e-320")) << "no label reads 1.0e-320";
}

// A y span of four of the smallest doubles ("spany 0 2e-323"): a tick at
// each of them, each with its label and a grid line across the plot area,
// as wider subnormal spans have.
TEST(CurveDrawing, ASubnormalSpanOfAFewStepsHasLabelsAndGridLines)
{
    const QRgb grid = qRgb(1, 200, 3);
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    auto p = makePlot(400, 300);
    PlotProbe::gridColor(p) = QColor(grid);
    PlotProbe::axesMarkersColor(p) = QColor(200, 0, 200);
    PlotProbe::gridHorizontal(p) = true;
    PlotProbe::gridVertical(p) = false;
    p->setCurveData(0, curveOf({{1, 1}, {2, 4}, {3, 7}}), true);
    p->setRange({0, 2e-323});
    p->rescale();
    p->refreshPixmap();
    const QImage img = image(*p);
    const QRect area = p->plotArea();
    std::set<QString> texts;
    for (const auto& label : p->drawnTickLabels(1))
        EXPECT_TRUE(texts.insert(label.text).second) << "two y labels read " << label.text.toStdString();
    EXPECT_EQ(texts.size(), 5u);
    for (int k = 0; k <= 4; ++k) {
        const int row = p->dataToPixel(0, k * tiny, true).y();
        ASSERT_TRUE(area.contains(area.center().x(), row)) << k;
        // Label ink left of the axis beside the tick's row.
        const int fh = p->tickFontHeight();
        EXPECT_FALSE(boundsWhere(img, QRect(0, row - fh, area.left() - 6, 2 * fh), [](QColor c) {
                         return c.red() > c.green() + 80 && c.blue() > c.green() + 80;
                     }).isNull())
            << "no label at tick " << k;
        // The tick at the frame may be covered by it: the others show their grid line.
        if (k > 0 && k < 4) {
            EXPECT_GT(countColour(img, QRect(area.left(), row, area.width(), 1), grid), area.width() / 2) << k;
        }
    }
}

TEST(CurveDrawing, SingleBarIsNoWiderThanThePlotArea)
{
    auto p = makePlot(400, 300);
    p->barMode(true, SET);
    p->setCurveData(0, curveOf({{1, 1}, {1, 2}}), true);
    // One column of points: no spacing, so the bar would be 800000 pixels.
    const QImage img = image(*p);
    EXPECT_GT(countColour(img, p->plotArea(), 0x0000FF), 0);
}

TEST(CurveDrawing, ThreeDColoursByPlace)
{
    auto p = makePlot(400, 300);
    for (int k = 0; k < 3; ++k)
        p->setCurveData(k, curveOf({{0, double(k)}, {1, double(k) + 1}}), false);
    PlotProbe::threeD(p) = true;
    p->rescale();
    const QImage img = image(*p);
    EXPECT_GT(countColour(img, p->plotArea(), qRgb(255, 0, 0)), 0);    // place 0
    EXPECT_GT(countColour(img, p->plotArea(), qRgb(85, 226, 170)), 0); // place 2
}

TEST(CurveDrawing, ThreeDWithDegenerateDepthsAndTicks)
{
    // Depth divisors of 0 or below (the vertical prompt allows them) and a
    // user step on an empty range must not divide by zero.
    auto p = makePlot(400, 300);
    p->setCurveData(0, curveOf({{0, 0}, {1, 1}}), false);
    p->setCurveData(1, curveOf({{0, 1}, {1, 2}}), false);
    PlotProbe::threeD(p) = true;
    for (double depth : {0.0, -19.0, 1e-300, double(NAN)}) {
        PlotProbe::depthX(p) = depth;
        PlotProbe::depthY(p) = depth;
        p->rescale();
        // Drawn as with the deepest setting (1): the front curve in view.
        EXPECT_GT(countColour(image(*p), p->plotArea(), qRgb(128, 255, 127)), 0) << depth;
    }
    PlotProbe::depthX(p) = 6;
    PlotProbe::depthY(p) = 3;
    p->setDomain({2, 2});
    PlotProbe::xGranularity(p) = 1;
    PlotProbe::views(p)[0].xGranularity = 1;
    p->rescale();
    p->refreshPixmap();
}

TEST(CurveDrawing, LongCurvesDrawnTogetherGiveThePixelsOfEachDrawnAlone)
{
    // Several long curves have their line paths found at once; each must
    // still be drawn with its own paths, at its own place and in its order,
    // also behind a curve of symbols only (whose line nobody walks).
    auto p = makePlot(900, 600);
    const std::size_t n = 250000;
    CurveData rising = noisy(n, 3, true, false);
    CurveData backwards = noisy(n, 4, true, false);
    for (std::size_t i = 0; i < n; ++i)
        backwards.values.mut()[2 * i] = 10.0 - backwards.values.vec()[2 * i];
    CurveData gaps = noisy(n, 5, true, false, 8.0);
    for (std::size_t i = 0; i < n; i += 997)
        gaps.values.mut()[2 * i + 1] = std::nan("");
    p->setCurveData(0, noisy(300, 7, false, true), false);
    p->setCurveData(1, std::move(rising), false);
    p->setCurveData(2, std::move(backwards), false);
    p->setCurveData(3, std::move(gaps), false);
    p->setCurveData(4, noisy(1000, 6, true, false), false); // short: walked ahead with the long ones
    constexpr int kCurves = 5;
    auto show = [&](int only) {
        for (int k = 0; k < kCurves; ++k) {
            PlotProbe::curves(p).at(k).attributes.showLine = k != 0 && (only < 0 || k == only);
            PlotProbe::curves(p).at(k).attributes.showPoints = k == 0 && (only < 0 || k == only);
        }
    };
    for (const bool threeD : {false, true}) {
        PlotProbe::threeD(p) = threeD;
        p->rescale();
        show(-1);
        const QImage together = curvesOnWhite(*p);
        // Each curve alone over the ones before it.
        QImage expected = together;
        expected.fill(Qt::white);
        for (int shown = 0; shown < kCurves; ++shown) {
            show(shown);
            const QImage alone = curvesOnWhite(*p);
            for (int y = 0; y < alone.height(); ++y)
                for (int x = 0; x < alone.width(); ++x)
                    if (alone.pixel(x, y) != qRgb(255, 255, 255))
                        expected.setPixel(x, y, alone.pixel(x, y));
        }
        show(-1);
        EXPECT_GT(differingPixels(together, QImage(together.size(), together.format())), 1000);
        EXPECT_EQ(differingPixels(together, expected), 0) << (threeD ? "3-D" : "flat");
    }
}

TEST(CurveDrawing, HighlightBlinksFiveFramesThenEnds)
{
    auto p = makePlot(400, 300);
    p->setCurveData(0, curveOf({{0, 0}, {1, 1}}), true);
    p->highlightCurve(0);
    int frames = 1;
    while (PlotProbe::highlightedCurve(p) != -1 && frames < 20) {
        p->refreshPixmap();
        ++frames;
    }
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(PlotProbe::highlightDrawCount(p), 0);
}

TEST(CurveDrawing, RemovingTheBlinkingCurveEndsTheHighlightQuietly)
{
    auto p = makePlot(400, 300);
    p->setCurveData(0, curveOf({{0, 0}, {1, 1}}), true);
    p->setCurveData(1, curveOf({{0, 1}, {1, 0}}), true);
    p->highlightCurve(1);
    // Removed behind the plot's back (as a direct map edit would).
    PlotProbe::curves(p).erase(1);
    p->refreshPixmap();
    EXPECT_EQ(PlotProbe::highlightedCurve(p), -1);
    EXPECT_FALSE(PlotProbe::refreshTimer(p)->isActive());
    // And through the plot's own removal.
    p->highlightCurve(0);
    p->removeCurve(0);
    EXPECT_EQ(PlotProbe::highlightedCurve(p), -1);
    p->refreshPixmap();
}

} // namespace
