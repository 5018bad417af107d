// Drawing from a curve's summary: the line paths and symbol pixels taken
// from the level-of-detail blocks (and, for increasing x, from the points
// in view only) are exactly those read from every point, for every kind of
// data and view.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/curvedata.h"
#include "core/curvesummary.h"
#include "plot/curveraster.h"

namespace {

using curveraster::Mapping;

constexpr std::size_t kPoints = 300000; // three levels of blocks

// Kinds of data, each with its x and y for point i.
struct DataKind {
    const char* name;
    std::function<void(std::size_t i, QRandomGenerator& rng, double& x, double& y)> point;
    double yShift = 0; // added to the linear y ranges of the views
};

const std::vector<DataKind>& dataKinds()
{
    static const std::vector<DataKind> kinds = {
        {"noisy", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             x = 1000.0 * double(i) / kPoints;
             y = std::sin(x / 50.0) + 0.5 * (r.generateDouble() - 0.5) + 2.0;
         }},
        // Slow change: long stretches of points in one pixel row.
        {"smooth", [](std::size_t i, QRandomGenerator&, double& x, double& y) {
             x = 1000.0 * double(i) / kPoints;
             y = std::sin(x / 80.0) + 1.5;
         }},
        // Flat runs, spikes of one point and steps.
        {"steps", [](std::size_t i, QRandomGenerator&, double& x, double& y) {
             x = 1000.0 * double(i) / kPoints;
             y = 1.0 + double((i / 5000) % 3);
             if (i % 7919 == 3)
                 y = 5.0;
         }},
        // Gaps of undefined or infinite values, in y and in x.
        {"gaps", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             x = 1000.0 * double(i) / kPoints;
             y = std::sin(x / 20.0) + 0.3 * r.generateDouble() + 2.0;
             if ((i / 3000) % 7 == 2)
                 y = std::nan("");
             if (i % 10007 == 5)
                 y = INFINITY;
             if ((i / 100) % 501 == 17)
                 x = std::nan("");
         }},
        // x that goes back and forth (a random walk).
        {"walk", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             static double at = 0;
             if (i == 0)
                 at = 500;
             at += r.generateDouble() - 0.5;
             x = at;
             y = std::cos(double(i) / 1e4) + 0.2 * r.generateDouble() + 1.5;
         }},
        // x running backwards, y crossing zero (no place on a log axis).
        {"backwards", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             x = 1000.0 - 1000.0 * double(i) / kPoints;
             y = std::sin(x / 30.0) + 0.1 * r.generateDouble();
         }},
        // Far from zero: pixel rows a few units in the last place apart.
        {"far from zero", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             x = 1000.0 * double(i) / kPoints;
             y = 1e9 + std::sin(x / 50.0) + 0.01 * r.generateDouble() + 2.0;
         }, 1e9},
        // Increasing x with repeated values and one far-off spike.
        {"repeated x", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             x = std::floor(1000.0 * double(i) / kPoints);
             y = r.generateDouble() + 1.0;
             if (i == kPoints / 2)
                 y = 1e9;
         }},
    };
    return kinds;
}

CurveValues makeData(const DataKind& kind)
{
    QRandomGenerator rng(11);
    std::vector<double> v(2 * kPoints);
    for (std::size_t i = 0; i < kPoints; ++i)
        kind.point(i, rng, v[2 * i], v[2 * i + 1]);
    return CurveValues(std::move(v));
}

// A view: x and y ranges in axis coordinates (log10 on a log axis).
struct View {
    const char* name;
    double x0, x1, y0, y1;
    bool logX = false, logY = false;
    double shift = 0;    // 3-D shift in pixels
    bool corner = false; // the plot area at the widget's corner: the margin lies at negative pixels
};

const std::vector<View>& views()
{
    static const std::vector<View> v = {
        {"full", -10, 1010, -1, 4},
        {"zoom 1%", 400, 410, -1, 4},
        {"zoom 10%", 123.4, 223.4, -1, 4},
        {"pan past the end", 950, 1150, -1, 4},
        {"pan before the start", -150, 50, -1, 4},
        {"y zoom", 0, 1000, 1.2, 1.8},
        {"log y", -10, 1010, -1, 1, false, true},
        {"log x", 0, 3, -1, 4, true, false},
        {"log both zoomed", 2.5, 2.7, -0.2, 0.7, true, true},
        {"shifted", -10, 1010, -1, 4, false, false, 37.5},
        {"nothing in view", 2000, 3000, -1, 4},
        {"corner, top cut off", -10, 1010, -1, 3.2, false, false, 0, true},
        {"corner, zoom 1%", 600, 610, -1, 3.2, false, false, 0, true},
    };
    return v;
}

// The mapping and options of a 900 x 600 plot area at (60, 20), or at
// (0, 0) for a view in the corner.
Mapping mappingOf(const View& v, int signX = 1, int signY = 1, double yShift = 0)
{
    Mapping m;
    const int W = 900, H = 600;
    const double y0 = v.y0 + (v.logY ? 0.0 : yShift), y1 = v.y1 + (v.logY ? 0.0 : yShift);
    m.xmin = v.x0;
    m.ymin = y0;
    m.xScale = curveraster::pixelsPerUnit(W - 1, v.x0, v.x1);
    m.yScale = curveraster::pixelsPerUnit(H - 1, y0, y1);
    m.left = v.corner ? 0 : 60;
    m.bottom = (v.corner ? 0 : 20) + H - 1;
    m.logX = v.logX;
    m.logY = v.logY;
    m.signX = signX;
    m.signY = signY;
    m.shiftX = m.shiftY = v.shift;
    return m;
}

curveraster::Options optionsOf(int margin, bool corner = false)
{
    curveraster::Options o;
    const int left = corner ? 0 : 60, top = corner ? 0 : 20;
    o.visible = QRect(QPoint(left + 1, top + 1), QPoint(left + 900 - 2, top + 600 - 2));
    o.margin = margin;
    return o;
}

class LevelDrawing : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LevelDrawing, LinePathsAreThoseOfEveryPoint)
{
    const DataKind& kind = dataKinds()[GetParam()];
    const CurveValues values = makeData(kind);
    const CurveSummary& summary = values.summary();
    ASSERT_EQ(summary.levels.size(), 3u);
    for (const View& view : views()) {
        for (int margin : {2, 5}) {
            const Mapping m = mappingOf(view, 1, 1, kind.yShift);
            const curveraster::Options o = optionsOf(margin, view.corner);
            curveraster::Polylines plain, fromSummary;
            curveraster::PassInfo plainInfo, summaryInfo;
            curveraster::linePaths(values.data(), kPoints, m, o, plain, &plainInfo);
            curveraster::linePaths(values.data(), kPoints, m, o, fromSummary, &summaryInfo, &summary);
            const std::string where = std::string(kind.name) + ", " + view.name + ", margin " + std::to_string(margin);
            EXPECT_EQ(fromSummary.points, plain.points) << where;
            EXPECT_EQ(fromSummary.starts, plain.starts) << where;
            EXPECT_EQ(summaryInfo.examined, plainInfo.examined) << where;
            EXPECT_EQ(summaryInfo.allMjd, plainInfo.allMjd) << where;
        }
    }
}

TEST_P(LevelDrawing, SymbolPixelsAreThoseOfEveryPoint)
{
    const DataKind& kind = dataKinds()[GetParam()];
    const CurveValues values = makeData(kind);
    for (const View& view : views()) {
        const Mapping m = mappingOf(view, 1, 1, kind.yShift);
        const curveraster::Options o = optionsOf(9, view.corner);
        std::vector<QPoint> plain, fromSummary;
        curveraster::symbolPixels(values.data(), kPoints, m, o, plain);
        curveraster::symbolPixels(values.data(), kPoints, m, o, fromSummary, nullptr, &values.summary());
        EXPECT_EQ(fromSummary, plain) << kind.name << ", " << view.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Data, LevelDrawing, ::testing::Range<std::size_t>(0, 8), [](const auto& info) {
    std::string s = dataKinds()[info.param].name;
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return s;
});

// Increasing x placed against the pixel columns: in the views below one x
// unit is one pixel column (or 256 or 768 of them), and x = i / 256 is
// exact, so whole columns begin and end exactly on points.
struct ColumnCase {
    const char* name;
    std::function<void(std::size_t i, QRandomGenerator& rng, double& x, double& y)> point;
    View view;

    // The curve of kPoints points, the same every time.
    CurveValues values() const
    {
        QRandomGenerator rng(23);
        std::vector<double> xy(2 * kPoints);
        for (std::size_t i = 0; i < kPoints; ++i)
            point(i, rng, xy[2 * i], xy[2 * i + 1]);
        return CurveValues(std::move(xy));
    }
};

double noisyY(std::size_t i, QRandomGenerator& r) { return std::sin(double(i) / 3e3) + 0.4 * r.generateDouble() + 2.0; }

const std::vector<ColumnCase>& columnCases()
{
    // One x unit a column, the edges on whole x (on the points i % 256 == 0)
    // or halfway between them.
    const View unitColumns{"one unit a column", 100, 999, -1, 4};
    const View halfwayEdges{"edges halfway", 99.5, 998.5, -1, 4};
    const View unalignedColumns{"137 points a column", 100.3, 100.3 + 899.0 * 137.0 / 256.0, -1, 4};
    static const std::vector<ColumnCase> cases = {
        {"edges on points", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             x = double(i) / 256.0;
             y = noisyY(i, r);
         }, unitColumns},
        {"edges on points, halfway view", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             x = double(i) / 256.0;
             y = noisyY(i, r);
         }, halfwayEdges},
        // Runs of 100 equal x, every fourth run on a column edge.
        {"equal x at the edges", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             x = std::floor(double(i) / 100.0) / 4.0;
             y = noisyY(i, r);
         }, unitColumns},
        // The first and the last point of every column undefined, and
        // in some columns the first or last few.
        {"undefined at the column ends", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             x = double(i) / 256.0;
             y = noisyY(i, r);
             const std::size_t k = i % 256, column = i / 256;
             if (k == 0 || k == 255 || (column % 5 == 1 && k < 70) || (column % 7 == 2 && k > 190))
                 y = std::nan("");
         }, unitColumns},
        // A column of undefined points only now and then, and infinities.
        {"undefined columns", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             x = double(i) / 256.0;
             y = noisyY(i, r);
             if ((i / 256) % 9 == 4)
                 y = std::nan("");
             if (i % 1009 == 0)
                 y = -INFINITY;
         }, unitColumns},
        // One point a column, each on the column's left edge.
        {"one point a column", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             x = double(i) / 256.0;
             y = noisyY(i, r);
         }, View{"256 units a column", 500, 500 + 899.0 / 256.0, -1, 4}},
        // A point every third column, two columns between without one.
        {"columns without a point", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             x = double(i) / 256.0;
             y = noisyY(i, r);
         }, View{"768 units a column", 700, 700 + 899.0 / 768.0, -1, 4}},
        // A trend within each column: the extremes lie at its ends.
        {"trend within columns", [](std::size_t i, QRandomGenerator&, double& x, double& y) {
             x = double(i) / 256.0;
             y = std::sin(double(i) / 500.0) + 2.0;
         }, unitColumns},
        // About 137 points a column, its edges anywhere between blocks of
        // points: the points at either end of a column are read in groups.
        {"unaligned columns, noisy", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             x = double(i) / 256.0;
             y = noisyY(i, r);
         }, unalignedColumns},
        {"unaligned columns, slow trend", [](std::size_t i, QRandomGenerator&, double& x, double& y) {
             x = double(i) / 256.0;
             y = std::sin(double(i) / 4e4) + 2.0;
         }, unalignedColumns},
        // Steps with one-point spikes: where a column first reaches its
        // extremes lies inside a group.
        {"unaligned columns, spikes", [](std::size_t i, QRandomGenerator&, double& x, double& y) {
             x = double(i) / 256.0;
             y = 1.0 + double((i / 3000) % 3) + (i % 997 == 3 ? 1.5 : 0.0) - (i % 1201 == 600 ? 0.7 : 0.0);
         }, unalignedColumns},
        // The plot area at the widget's corner: pixel column 0 (which takes
        // two units, as pixels truncate toward zero) begins on a whole block
        // of points.
        {"column 0 on a block, in the corner", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             x = double(i) / 256.0 + 1.0 / 512.0;
             y = noisyY(i, r);
         }, View{"one unit a column, in the corner", 100, 999, -1, 4, false, false, 0, true}},
        // Undefined and infinite values scattered: groups that hold one are
        // read point by point.
        {"unaligned columns, undefined points", [](std::size_t i, QRandomGenerator& r, double& x, double& y) {
             x = double(i) / 256.0;
             y = std::sin(double(i) / 4e4) + 2.0 + 0.01 * r.generateDouble();
             if (i % 37 == 5)
                 y = std::nan("");
             if (i % 211 == 7)
                 y = i % 2 ? INFINITY : -INFINITY;
         }, unalignedColumns},
    };
    return cases;
}

class LevelDrawingColumns : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LevelDrawingColumns, PathsAreThoseOfEveryPoint)
{
    const ColumnCase& c = columnCases()[GetParam()];
    const CurveValues values = c.values();
    ASSERT_TRUE(values.summary().xAscending);
    for (int margin : {2, 5}) {
        const Mapping m = mappingOf(c.view);
        const curveraster::Options o = optionsOf(margin);
        curveraster::Polylines plain, fromSummary;
        curveraster::linePaths(values.data(), kPoints, m, o, plain);
        curveraster::linePaths(values.data(), kPoints, m, o, fromSummary, nullptr, &values.summary());
        ASSERT_GT(plain.points.size(), 100u) << c.name;
        EXPECT_EQ(fromSummary.points, plain.points) << c.name << ", margin " << margin;
        EXPECT_EQ(fromSummary.starts, plain.starts) << c.name << ", margin " << margin;
    }
    const Mapping m = mappingOf(c.view);
    std::vector<QPoint> plain, fromSummary;
    curveraster::symbolPixels(values.data(), kPoints, m, optionsOf(9), plain);
    curveraster::symbolPixels(values.data(), kPoints, m, optionsOf(9), fromSummary, nullptr, &values.summary());
    EXPECT_EQ(fromSummary, plain) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelDrawingColumns, ::testing::Range<std::size_t>(0, columnCases().size()),
                         [](const auto& info) {
                             std::string s = columnCases()[info.param].name;
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return s;
                         });

TEST(LevelDrawingRowEdges, ValuesAtTheEdgesOfPixelRowsFallInTheirRows)
{
    // Every y lies within a few units in the last place of the edge
    // between two pixel rows, so that a point counted in the wrong row
    // changes the paths: the rows of blocks and points must be exactly
    // those of the plain drawing.
    const View view{"whole", -10, 1010, -1, 4};
    for (int margin : {2, 5}) {
        for (const bool corner : {false, true}) {
            View v = view;
            v.corner = corner;
            const Mapping m = mappingOf(v);
            QRandomGenerator rng(17);
            std::vector<double> xy(2 * kPoints);
            for (std::size_t i = 0; i < kPoints; ++i) {
                const int row = int(300 + 250 * std::sin(double(i) / 2e4)) + int(rng.bounded(3));
                // The pixel edge above the row, back to a value of y.
                double y = m.ymin + (m.bottom - m.shiftY - double(row)) / m.yScale;
                for (int step = int(rng.bounded(7)) - 3; step != 0; step += step > 0 ? -1 : 1)
                    y = std::nextafter(y, step > 0 ? INFINITY : -INFINITY);
                xy[2 * i] = 1000.0 * double(i) / kPoints;
                xy[2 * i + 1] = y;
            }
            const CurveValues values(std::move(xy));
            const curveraster::Options o = optionsOf(margin, corner);
            curveraster::Polylines plain, fromSummary;
            curveraster::linePaths(values.data(), kPoints, m, o, plain);
            curveraster::linePaths(values.data(), kPoints, m, o, fromSummary, nullptr, &values.summary());
            EXPECT_EQ(fromSummary.points, plain.points) << "margin " << margin << (corner ? ", corner" : "");
            EXPECT_EQ(fromSummary.starts, plain.starts);
        }
    }
}

TEST(LevelDrawingSigns, NegativeLogAxesAndUnsignedOnes)
{
    // All-negative data on log axes of sign -1, and data on both sides of
    // zero on axes of either sign or none.
    std::vector<double> v(2 * kPoints);
    QRandomGenerator rng(5);
    for (std::size_t i = 0; i < kPoints; ++i) {
        v[2 * i] = -1000.0 + 999.0 * double(i) / kPoints;
        v[2 * i + 1] = -(std::sin(double(i) / 5e3) + 1.5 + 0.2 * rng.generateDouble());
    }
    const CurveValues negative(v);
    for (std::size_t i = kPoints / 3; i < kPoints / 2; ++i)
        v[2 * i + 1] = -v[2 * i + 1];
    const CurveValues mixed(v);
    const View logBoth{"log both", -3, 0, -1, 1, true, true};
    for (const CurveValues* values : {&negative, &mixed}) {
        for (int sign : {-1, 0, 1}) {
            const Mapping m = mappingOf(logBoth, sign, sign);
            curveraster::Polylines plain, fromSummary;
            curveraster::linePaths(values->data(), kPoints, m, optionsOf(2), plain);
            curveraster::linePaths(values->data(), kPoints, m, optionsOf(2), fromSummary, nullptr, &values->summary());
            EXPECT_EQ(fromSummary.points, plain.points) << "sign " << sign;
            EXPECT_EQ(fromSummary.starts, plain.starts) << "sign " << sign;
        }
    }
}

} // namespace
