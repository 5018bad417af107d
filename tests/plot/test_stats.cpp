// Curve statistics of a plot: pooled over listed curves and per curve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/statfunctions.h"
#include "plot_fixture.h"
#include "support/plotprobe.h"

using namespace plottest;
using namespace StatisticFunction;

namespace {

// Points at x = 0, 1, 2, ... with the given y values, so column 0 reads the indices and column 1
// the values.
CurveData ys(std::initializer_list<double> values)
{
    CurveData c;
    double x = 0;
    for (double y : values)
        c.append(x++, y);
    return c;
}

// Returns what() of a std::exception, or "no error" when the call returns normally; other
// exception types propagate.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(PlotStatistics, PooledAndPerCurve)
{
    auto p = makePlot();
    p->setCurveData(0, ys({1, 2, 3}), false);
    p->setCurveData(1, ys({10}), false);
    // A list of count 2 over curves 0 and 1 pools all four y values: (1 + 2 + 3 + 10) / 4 = 4.
    EXPECT_DOUBLE_EQ(p->aggregateStatistic(MEAN, 1, IdArray{2, 0, 1}), 4.0);
    EXPECT_DOUBLE_EQ(p->aggregateStatistic(MEAN, 1, IdArray{0}), 4.0) << "no list: every curve";
    // Column 0 is x: 0 + 1 + 2 from C1 plus 0 from C2.
    EXPECT_DOUBLE_EQ(p->aggregateStatistic(SUM, 0, IdArray::all()), 0 + 1 + 2 + 0);
    EXPECT_DOUBLE_EQ(p->aggregateStatistic(MAX, 1, IdArray{1, 0}), 3.0);
    const std::map<int, double> means = p->curveStatistics(MEAN, 1);
    EXPECT_EQ(means, (std::map<int, double>{{0, 2.0}, {1, 10.0}}));
    EXPECT_DOUBLE_EQ(p->curveStatistics(STDEV, 1).at(0), 1.0);
    // Ids are 0-based and reported 1-based, so id 7 becomes C8.
    EXPECT_EQ(errorOf([&] { p->aggregateStatistic(MEAN, 1, IdArray{1, 7}); }), "Curve C8 does not exist.");
}

// max(Cj) and min(Cj) give each curve's value by the rule of max(C1): NaN
// left out, an infinite value counted wherever it stands (numpy's nanmax and
// nanmin), 0 for a curve without points.
TEST(PlotStatistics, PerCurveExtremesFollowThePooledRule)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto p = makePlot();
    p->setCurveData(0, ys({5, nan, 7}), false);
    p->setCurveData(1, CurveData(), false);
    p->setCurveData(2, ys({nan, 4, -2, inf}), false);
    p->setCurveData(3, ys({-inf, 1, 2}), false);
    const auto maxima = p->curveStatistics(MAX, 1);
    const auto minima = p->curveStatistics(MIN, 1);
    EXPECT_EQ(maxima, (std::map<int, double>{{0, 7.0}, {1, 0.0}, {2, inf}, {3, 2.0}}));
    EXPECT_EQ(minima, (std::map<int, double>{{0, 5.0}, {1, 0.0}, {2, -2.0}, {3, -inf}}));
    for (int id : {0, 2, 3}) {
        EXPECT_EQ(maxima.at(id), p->aggregateStatistic(MAX, 1, IdArray{1, id})) << "C" << id + 1;
        EXPECT_EQ(minima.at(id), p->aggregateStatistic(MIN, 1, IdArray{1, id})) << "C" << id + 1;
    }
}

TEST(PlotStatistics, ViewBoundsComeFromTheRangeInForce)
{
    auto p = makePlot();
    p->setCurveData(0, ys({1, 2, 3}), true);
    p->setCurveData(1, ys({4}), true);
    ViewRect zoomed = p->views()[0];
    zoomed.userX = AxisRange(0.25, 1.5);
    zoomed.userXInForce = true;
    PlotProbe::views(p).push_back(zoomed);
    // Selects the zoomed view, whose x range is in force.
    PlotProbe::viewIndex(p) = 1;
    // Id 5 names no curve, yet no error is raised, because the view bounds are taken without
    // reading the curves.
    EXPECT_EQ(p->aggregateStatistic(MINVIEW, 0, IdArray{1, 5}), 0.25) << "the curves are not read";
    EXPECT_EQ(p->curveStatistics(MAXVIEW, 0), (std::map<int, double>{{0, 1.5}, {1, 1.5}}));
}

TEST(PlotStatistics, EmptyPlotsAndUnknownFunctions)
{
    auto p = makePlot();
    EXPECT_EQ(errorOf([&] { p->aggregateStatistic(MEAN, 1, IdArray{0}); }),
              "No valid curves were supplied for operation.");
    // With no curves, MINVIEW still answers from the view's y range instead of throwing.
    EXPECT_EQ(p->aggregateStatistic(MINVIEW, 1, IdArray{0}), p->view().yRange().min);
    EXPECT_TRUE(p->curveStatistics(MEAN, 1).empty());
    p->setCurveData(0, ys({1, 2}), false);
    // NONE and the codes 3 and 0 are all refused with the same message, both pooled and per curve.
    for (int f : {int(NONE), 3, 0}) {
        EXPECT_EQ(errorOf([&] { p->aggregateStatistic(f, 1, IdArray{0}); }), "Warning: Function has not been implemented.");
        EXPECT_EQ(errorOf([&] { p->curveStatistics(f, 1); }), "Warning: Function has not been implemented.");
    }
}
