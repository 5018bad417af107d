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

TEST(TickLabels, CalendarLabels)
{
    const double noon = 60000.5; // 2023-02-25 12:00 UTC
    EXPECT_EQ(ticklabels::dateLabel(noon, 1.0, false), "Feb 25, 2023");
    EXPECT_EQ(ticklabels::dateLabel(noon, 2.0, false), "Feb 25, 2023");
    const QString fine = ticklabels::dateLabel(noon, 0.2 / 86400, false);
    EXPECT_TRUE(fine.startsWith("Feb 25, 2023\n")) << fine.toStdString();
    EXPECT_TRUE(fine.endsWith("12:00:00.000")) << fine.toStdString();
    EXPECT_EQ(ticklabels::dateLabel(0.25, 0.1, true), " 06:00:00.000");
    EXPECT_EQ(ticklabels::dateLabel(30000, 1, false), "Out of bounds");
    EXPECT_EQ(ticklabels::dateLabel(NAN, 1, false), "Out of bounds");
}

// Ticks a second to a day apart read the time of day over the date, to the
// minute where the step is whole minutes, else to the second.
TEST(TickLabels, ClockLabels)
{
    const double day = 60000.0; // 2023-02-25 00:00 UTC
    const struct {
        double mjd, step;
        const char* label;
    } cases[] = {
        {day + 0.5, 1.0 / 24, "12:00\nFeb 25, 2023"},
        {day + 0.5, 0.5, "12:00\nFeb 25, 2023"},
        {day + 13.5 / 24, 15.0 / 1440, "13:30\nFeb 25, 2023"},
        {day + 1, 6.0 / 24, "00:00\nFeb 26, 2023"},
        {day + 10.0 / 86400, 5.0 / 86400, "00:00:10\nFeb 25, 2023"},
        {day + 86.4 / 86400, 86.4 / 86400, "00:01:26\nFeb 25, 2023"}, // 86.4 s, to the second
        {day - 0.4 / 86400, 1.0 / 86400, "00:00:00\nFeb 25, 2023"}, // rounds into the next day
        {30000.5, 1.0 / 24, "Out of bounds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ticklabels::dateLabel(c.mjd, c.step, false), QString::fromLatin1(c.label)) << c.mjd << " " << c.step;
}

// The steps of a date axis on the clock and the coarser grids of the
// thinned labels.
TEST(TickLabels, ClockAndCoarserSteps)
{
    const double s = 1.0 / 86400;
    const struct {
        double step, clock;
    } clock[] = {
        {0.5 * s, 0.5 * s}, // under a second: left to the 1-2-5 rule
        {1e-5, 1e-5},       // 0.864 s
        {2e-5, 2 * s},      // 1.728 s
        {1e-4, 10 * s},     // 8.64 s
        {2e-4, 15 * s},     // 17.28 s
        {1e-3, 120 * s},    // 86.4 s: nearer 2 min than 1 min on a log scale
        {0.002, 120 * s},   // 2.88 min
        {0.01, 900 * s},    // 14.4 min
        {0.05, 3600 * s},   // 72 min
        {0.2, 0.25},        // 4.8 h
        {0.5, 0.5},         // 12 h
        {0.6, 0.5},
        {1.0, 1.0},
        {2.0, 2.0},
    };
    for (const auto& c : clock)
        EXPECT_NEAR(ticklabels::clockStep(c.step), c.clock, 1e-12) << c.step;
    // The next coarser clock step, then the 1-2-5 steps of whole days.
    const double next[][2] = {{s, 2 * s},          {30 * s, 60 * s},   {900 * s, 1800 * s},
                              {3600 * s, 7200 * s}, {0.25, 0.5},        {0.5, 1.0},
                              {1.0, 2.0},           {2.0, 5.0}};
    for (const auto& n : next)
        EXPECT_NEAR(ticklabels::coarserClockStep(n[0]), n[1], 1e-12) << n[0];

    const struct {
        double step, user, coarser;
    } coarser[] = {
        {1, 0, 2},       {2, 0, 5},          {5, 0, 10},       {2e6, 0, 5e6},     {0.05, 0, 0.1},
        {1e-7, 0, 2e-7}, {0.3, 0.3, 0.6},    {0.6, 0.3, 1.5},  {1.5, 0.3, 3.0},   {7, 7, 14},
    };
    for (const auto& c : coarser)
        EXPECT_NEAR(ticklabels::coarserStep(c.step, c.user), c.coarser, c.coarser * 1e-12) << c.step << " " << c.user;
}

TEST(TickLabels, CalendarLabelsIgnoreTheLocalTimeZone)
{
    // 2023-03-26 02:30 UTC lies in the hour that central European clocks
    // skip; the label is the UTC date all the same.
    const QByteArray old = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const double mjd = 60029.0 + 2.5 / 24;
    const QString label = ticklabels::dateLabel(mjd, 1.0 / 24, false);
    const QString text = ticklabels::dateLabel(mjd, 0.1 / 86400, false);
    if (old.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", old);
    tzset();
    EXPECT_EQ(label, "02:30\nMar 26, 2023");
    EXPECT_TRUE(text.endsWith("02:30:00.000")) << text.toStdString();
}

} // namespace
