// Mapping between data values and pixels of the view in force, and the
// texts of tick labels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "plot/ticklabels.h"
#include "plot_fixture.h"
#include "support/plotprobe.h"

using namespace plottest;

namespace {

struct PixelCase {
    double x, y;
    QPoint pixel;
};

TEST(PlotMapping, DataToPixelAndBack)
{
    auto p = makePlot(600, 400);
    setGeometry(*p, 80, 40, 30, 50, {0, 10}, {0, 1});
    const PixelCase cases[] = {{0, 0, {80, 349}}, {10, 1, {559, 30}}, {5, 0.5, {320, 190}}};
    for (const PixelCase& c : cases) {
        EXPECT_EQ(p->dataToPixel(c.x, c.y), c.pixel) << c.x << "," << c.y;
    }
    EXPECT_EQ(p->pixelToData({80, 349}), QPointF(0, 0));
    EXPECT_EQ(p->pixelToData({559, 30}), QPointF(10, 1));
}

TEST(PlotMapping, LogarithmicAxisWithNegativeData)
{
    auto p = makePlot(601, 400); // 480 pixel steps: coordinate -2 falls on a pixel
    setGeometry(*p, 80, 40, 30, 50, {-3, 0}, {0, 1});
    PlotProbe::logX(p) = true;
    PlotProbe::logXSign(p) = -1;
    // -100 has the axis coordinate -2; raw 2 is the coordinate itself.
    EXPECT_EQ(p->dataToPixel(-100, 0), p->dataToPixel(-2, 0, true));
    EXPECT_NE(p->dataToPixel(2, 0, true), p->dataToPixel(std::log10(2.0), 0, true));
    const QPoint px = p->dataToPixel(-2, 0, true);
    EXPECT_EQ(px.x(), 80 + 160);
    EXPECT_NEAR(p->pixelToData(px).x(), -100, 1e-9);
}

TEST(PlotMapping, DegenerateRangesAndAreasGiveNoCrash)
{
    auto p = makePlot(600, 400);
    // An empty range in force and a plot area of one pixel: the mapping
    // answers without dividing an int by zero or converting NaN to int.
    // Pixels that have no place land far outside the widget, at 2^24 from
    // its corner, on the side the value lies (NaN counts as low).
    const int far = 1 << 24;
    setGeometry(*p, 80, 40, 30, 50, {3, 3}, {1, 1});
    EXPECT_EQ(p->dataToPixel(3, 1), QPoint(-far, -far)); // 0 / 0
    EXPECT_EQ(p->dataToPixel(NAN, INFINITY), QPoint(-far, -far));
    EXPECT_EQ(p->dataToPixel(1e300, -1e300), QPoint(far, far));
    EXPECT_EQ(p->dataToPixel(-1e300, 1e300), QPoint(-far, -far));
    // A normal range: values far beyond it are held at the same bound
    // instead of wrapping round an int.
    setGeometry(*p, 80, 40, 30, 50, {0, 1}, {0, 1});
    EXPECT_EQ(p->dataToPixel(1e300, -1e300), QPoint(far, far));
    EXPECT_EQ(p->dataToPixel(0, 0), QPoint(80, 400 - 1 - 50));
    setGeometry(*p, 300, 299, 200, 199, {0, 1}, {0, 1});
    const QPointF d = p->pixelToData({300, 200});
    EXPECT_TRUE(std::isnan(d.x()));
    EXPECT_TRUE(std::isnan(d.y()));
}

AxisTicks ticks(double first, double step, int count)
{
    AxisTicks t;
    t.first = first;
    t.step = step;
    t.count = count;
    t.last = first + step * count;
    return t;
}

TEST(TickLabels, XDecimalsTellNeighboursApart)
{
    struct Case {
        AxisTicks t;
        QStringList labels;
        int decimals;
    };
    const Case cases[] = {
        {ticks(0, 0.5, 2), {"0.0", "0.5", "1.0"}, 1},
        {ticks(0, 1, 2), {"0", "1", "2"}, 0},
        {ticks(0.1, 0.1, 1), {"0.1", "0.2"}, 1},
        {ticks(-4, 2, 3), {"-4", "-2", "0", "2"}, 0},
        // The sign alone does not tell -0.5 from 0: it needs its decimal.
        {ticks(-1, 0.5, 3), {"-1", "-0.5", "0.0", "0.5"}, 1},
        {ticks(-0.1, 0.05, 2), {"-0.1", "-0.05", "0.00"}, 2},
    };
    for (const Case& c : cases) {
        int d = -1;
        EXPECT_EQ(ticklabels::fixedLabels(c.t, &d), c.labels);
        EXPECT_EQ(d, c.decimals);
    }
}

TEST(TickLabels, TicksThatCannotBeToldApartFallBackToThreeDecimals)
{
    // Two ticks 1e-50 apart look the same with 40 decimals.
    int d = -1;
    const QStringList l = ticklabels::fixedLabels(ticks(1.0, 1e-50, 1), &d);
    EXPECT_EQ(l.value(0), "1.000");
    EXPECT_EQ(d, 3);
}

TEST(TickLabels, YFormatIsTheShorterOfFixedAndExponent)
{
    const ticklabels::YFormat tiny = ticklabels::chooseYFormat(ticks(0, 2e-7, 2));
    EXPECT_EQ(tiny.format, 'e');
    EXPECT_EQ(tiny.precision, 1);
    EXPECT_EQ(ticklabels::formatNumber(2e-7, tiny.format, tiny.precision), "2.0e-07");
    const ticklabels::YFormat units = ticklabels::chooseYFormat(ticks(0, 1, 2));
    EXPECT_EQ(units.format, 'f');
    EXPECT_EQ(units.precision, 0);
}

// The y labels are plain unless plain labels would not tell the ticks apart
// or would be longer than the exponent ones, and read as drawn: every tick
// in one precision, a tick that misses zero by a rounding residue as zero.
TEST(TickLabels, YLabelsArePlainUnlessTooLongOrAlike)
{
    struct Case {
        AxisTicks t;
        char format;
        QStringList labels;
    };
    const Case cases[] = {
        // Read 2.0e+00 ...: the -0.5 tick searched 0 decimals against 0.
        {ticks(-1, 0.5, 6), 'f', {"-1.0", "-0.5", "0.0", "0.5", "1.0", "1.5", "2.0"}},
        {ticks(-2, 0.5, 8), 'f', {"-2.0", "-1.5", "-1.0", "-0.5", "0.0", "0.5", "1.0", "1.5", "2.0"}},
        // -0.3 + 3 x 0.1 is 5.6e-17.
        {ticks(-0.3, 0.1, 6), 'f', {"-0.3", "-0.2", "-0.1", "0.0", "0.1", "0.2", "0.3"}},
        {ticks(-3e-5, 1e-5, 6), 'e', {"-3.0e-05", "-2.0e-05", "-1.0e-05", "0.0e+00", "1.0e-05", "2.0e-05", "3.0e-05"}},
        {ticks(0, 1e5, 4), 'f', {"0", "100000", "200000", "300000", "400000"}},
        {ticks(0, 1e6, 2), 'e', {"0.0e+00", "1.0e+06", "2.0e+06"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels.join(' ').toStdString());
        const ticklabels::YFormat f = ticklabels::chooseYFormat(c.t);
        EXPECT_EQ(f.format, c.format);
        QStringList labels;
        QString longest;
        for (int i = 0; i <= c.t.count; ++i) {
            labels << ticklabels::formatNumber(ticklabels::labelValue(c.t, i), f.format, f.precision);
            if (labels.back().size() > longest.size())
                longest = labels.back();
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(f.longest, longest);
    }
}

// The x labels take the y labels' notation for the same ticks: fixed ones
// as they were, exponent ones in the y labels' precision.
TEST(TickLabels, XLabelsTakeTheNotationOfTheYLabels)
{
    struct Case {
        AxisTicks t;
        QStringList labels;
    };
    const Case cases[] = {
        {ticks(0, 5e11, 2), {"0.0e+00", "5.0e+11", "1.0e+12"}},
        {ticks(0, 2e-7, 2), {"0.0e+00", "2.0e-07", "4.0e-07"}},
        {ticks(-4, 2, 3), {"-4", "-2", "0", "2"}},
        {ticks(0, 0.5, 2), {"0.0", "0.5", "1.0"}},
        // Subnormal values: fixed notation would read 0.000 at every tick.
        {ticks(-1e-320, 5e-321, 4), {"-1.0e-320", "-5.0e-321", "0.0e+00", "5.0e-321", "1.0e-320"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ticklabels::numberLabels(c.t), c.labels);
        const ticklabels::YFormat y = ticklabels::chooseYFormat(c.t);
        EXPECT_EQ(ticklabels::formatNumber(c.t.last, y.format, y.precision), c.labels.back());
    }
}

// The kept format is the one chosen afresh for every ticks asked for in
// turn, also for ticks that differ only in the sign of a zero or in their
// count, and on going back to earlier ticks.
TEST(TickLabels, KeptYFormatFollowsTheTicks)
{
    const AxisTicks sequence[] = {ticks(0, 2e-7, 2), ticks(0, 2e-7, 2), ticks(0, 1, 2),   ticks(-0.0, 1, 2),
                                  ticks(0.0, 1, 2),  ticks(0, 1, 3),    ticks(1e6, 0.25, 4), ticks(0, 2e-7, 2),
                                  ticks(5, 0, 0),    ticks(0, 5, 1),    ticks(0, 5, 2)};
    ticklabels::YFormatMemo memo;
    for (const AxisTicks& t : sequence) {
        const ticklabels::YFormat fresh = ticklabels::chooseYFormat(t);
        const ticklabels::YFormat& kept = memo.of(t);
        EXPECT_EQ(kept.format, fresh.format) << t.first << " " << t.step << " " << t.count;
        EXPECT_EQ(kept.precision, fresh.precision) << t.first << " " << t.step << " " << t.count;
        EXPECT_EQ(kept.longest, fresh.longest) << t.first << " " << t.step << " " << t.count;
    }
}

// Kept widths are the widest line as measured, for each font in turn.
TEST(TickLabels, KeptTextWidthsFollowTheFont)
{
    QFont small = QApplication::font();
    small.setPointSize(8);
    QFont large = small;
    large.setPointSize(20);
    const QString texts[] = {"12.5", "-0.001", "Feb 25, 2023\n12:00:00.000", "12.5", ""};
    ticklabels::TextWidths widths;
    for (const QFont& f : {small, large, small}) {
        const QFontMetrics fm(f);
        for (const QString& t : texts) {
            int widest = 0;
            for (const QString& line : t.split('\n'))
                widest = std::max(widest, fm.horizontalAdvance(line));
            EXPECT_EQ(widths.widestLine(fm, f, 0, t), widest) << f.pointSize() << " " << t.toStdString();
        }
    }
    const QFontMetrics fm(large);
    EXPECT_EQ(widths.widestLine(fm, large, 0, "12.5"), fm.horizontalAdvance("12.5"));
}

TEST(TickLabels, DecadeLabels)
{
    EXPECT_EQ(ticklabels::decadeLabels({-2.5, 1.2}, 1), QStringList({"10-2", "10-1", "100", "101"}));
    EXPECT_EQ(ticklabels::decadeLabels({-3, -1}, -1), QStringList({"-103", "-102", "-101"}));
}

// The coarser grids of the thinned labels: the next 1-2-5 step, or the next
// 1-2-5 multiple of a user's step.
TEST(TickLabels, CoarserSteps)
{
    const struct {
        double step, user, coarser;
    } coarser[] = {
        {1, 0, 2},       {2, 0, 5},          {5, 0, 10},       {2e6, 0, 5e6},     {0.05, 0, 0.1},
        {1e-7, 0, 2e-7}, {0.3, 0.3, 0.6},    {0.6, 0.3, 1.5},  {1.5, 0.3, 3.0},   {7, 7, 14},
    };
    for (const auto& c : coarser)
        EXPECT_NEAR(ticklabels::coarserStep(c.step, c.user), c.coarser, c.coarser * 1e-12) << c.step << " " << c.user;
}

} // namespace
