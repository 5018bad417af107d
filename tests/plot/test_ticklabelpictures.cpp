// Tick labels as drawn at every tick font size: a date axis zoomed to
// hours and minutes, decades of logarithmic axes, large values. No two
// labels of an axis read the same or come together, each stays inside the
// widget, and the label pixels lie in the boxes the drawing placed.
#include "support/paramnames.h"
#include <gtest/gtest.h>

#include <QFontMetrics>

#include <climits>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "core/plotoptions.h"
#include "plot/ticklabels.h"
#include "plot_fixture.h"
#include "support/plotprobe.h"

using namespace plottest;

namespace {

const QColor kLabel(200, 0, 200);
bool isLabelColour(QColor c) { return c.red() > c.green() + 80 && c.blue() > c.green() + 80; }

// 2026-12-01 00:00 UTC.
constexpr double kDec01 = 61375.0;

// Three days of 15-minute data on a date axis.
void threeDays(Plotter& p)
{
    CurveData c;
    for (int i = 0; i <= 3 * 96; ++i)
        c.append(kDec01 + i / 96.0, std::sin(i / 20.0));
    p.setCurveData(0, c, false);
    p.setDateTimeAxis(true);
    p.rescale();
}

void logDecades(Plotter& p)
{
    PlotProbe::logX(p) = PlotProbe::logY(p) = true;
    p.setCurveData(0, curveOf({{1e-6, 1e-6}, {1e6, 1e6}}), false);
    p.rescale();
}

// A zoom of the three days to the domain given.
std::function<void(Plotter&)> zoomed(double from, double to)
{
    return [=](Plotter& p) {
        threeDays(p);
        p.setDomain({from, to});
        p.rescale();
    };
}

// A date axis over a curve from one MJD to another.
std::function<void(Plotter&)> dates(double from, double to)
{
    return [=](Plotter& p) {
        CurveData c;
        for (int i = 0; i <= 200; ++i)
            c.append(from + (to - from) * i / 200, std::sin(i / 20.0));
        p.setCurveData(0, c, false);
        p.setDateTimeAxis(true);
        p.rescale();
    };
}

constexpr double kSecond = 1.0 / 86400;
// 2026-12-02 12:00 UTC; 1950-01-01, 1985-06-01, 2015-05-31, 1955-12-31,
// 1400-01-01, 1400-12-31, 9999-07-01 and 9999-12-31.
constexpr double kDec02Noon = 61376.5;
constexpr double k1950 = 33282, k1955End = 35472, k1985Jun = 46217, k2015May31 = 57173;
constexpr double k1400 = -167601, k1400End = -167237, k9999Jul = 2973300, k9999End = 2973483;

void largeValues(Plotter& p)
{
    p.setCurveData(0, curveOf({{0, 0}, {1e7, 1e7}}), false);
    p.rescale();
}

void largeValues12(Plotter& p)
{
    p.setCurveData(0, curveOf({{0, 0}, {1e12, 1e12}}), false);
    p.rescale();
}

struct LabelCase {
    const char* name;
    int fontSize; // through tickFontSize(size, SET), as the settings apply it
    std::function<void(Plotter&)> scene;
    bool clock = false; // the x labels read the time of day
    QSize plot{1000, 600};
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class TickLabelPicture : public ::testing::TestWithParam<LabelCase> {};

TEST_P(TickLabelPicture, LabelsReadApartInsideTheWidget)
{
    const LabelCase& c = GetParam();
    auto p = makePlot(c.plot.width(), c.plot.height());
    PlotProbe::axesMarkersColor(p) = kLabel;
    p->yLabel("Value", SET);
    p->tickFontSize(c.fontSize, SET);
    c.scene(*p);
    p->refreshPixmap();
    const QImage img = image(*p);
    if (const QString out = qEnvironmentVariable("KRO_PICTURES"); !out.isEmpty())
        img.save(QStringLiteral("%1/ticks-%2.png").arg(out, QString::fromLatin1(c.name).replace(' ', '_')));
    const QRect area = p->plotArea();
    const int size = std::min(c.fontSize, kMaxFontSize);
    ASSERT_EQ(p->tickFontSize(0, GET), size);
    // Drawn at the size asked for, or smaller where the labels would leave
    // the plot area less than half the widget either way.
    const QFont font = p->shownTickFont();
    EXPECT_LE(font.pointSize(), size);
    EXPECT_TRUE(font.pointSize() == size || font.pointSize() >= 9);
    EXPECT_GE(area.width(), img.width() / 2) << "the tick labels squeezed the plot area";
    EXPECT_GE(area.height(), img.height() / 2 - 20) << "the tick labels squeezed the plot area";
    const QFontMetrics fm(font);
    const bool logX = PlotProbe::logX(p), logY = PlotProbe::logY(p);

    for (int axis = 0; axis < 2; ++axis) {
        SCOPED_TRACE(axis == 0 ? "x labels" : "y labels");
        const auto& labels = p->drawnTickLabels(axis);
        ASSERT_GE(labels.size(), size <= 16 ? 3u : 1u);
        std::set<QString> texts;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const auto& [text, box] = labels[i];
            SCOPED_TRACE(text.toStdString());
            EXPECT_TRUE(texts.insert(text).second) << "two labels read the same";
            EXPECT_TRUE(img.rect().contains(box)) << "outside the widget";
            EXPECT_FALSE(box.intersects(area.adjusted(1, 1, -1, -1))) << "inside the plot area";
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(box.adjusted(-1, -1, 1, 1).intersects(labels[j].box))
                    << "runs into " << labels[j].text.toStdString();
            // Drawn at the size asked for: one line of the font per line.
            if (!(axis == 0 ? logX : logY)) {
                EXPECT_EQ(box.height(), fm.height() * (int(text.count('\n')) + 1));
            }
            // What was painted fills the box: the text is where the box
            // says, not beside it.
            const QRect painted = boundsWhere(img, box.adjusted(-2, -2, 2, 2), isLabelColour);
            ASSERT_FALSE(painted.isNull()) << "nothing painted";
            EXPECT_LE(painted.top(), box.top() + fm.height() / 3);
            EXPECT_GE(painted.bottom(), box.bottom() - fm.height() / 3);
            EXPECT_LE(painted.left(), box.left() + fm.horizontalAdvance('0') / 2);
            EXPECT_GE(painted.right(), box.right() - fm.horizontalAdvance('0') / 2);
            // A number on a linear y axis stands at its tick: the tick's
            // row passes through its box.
            if (axis == 1 && !logY) {
                bool ok = false;
                const double value = text.toDouble(&ok);
                ASSERT_TRUE(ok);
                const int py = p->dataToPixel(0, value, true).y();
                EXPECT_LE(box.top(), py);
                EXPECT_GE(box.bottom(), py);
            }
            if (axis == 0 && c.clock) {
                const QString time = text.section('\n', 0, 0);
                EXPECT_EQ(time.size(), 5) << "hh:mm";
                EXPECT_EQ(time[2], ':');
            }
            // A decade label holds its own grid line: the base centred on
            // it, the exponent raised above it.
            if (axis == 1 && logY) {
                const int d = text.section('^', 1).toInt();
                const int py = p->dataToPixel(area.left(), d, true).y();
                // Unless moved inside the widget or above the x labels.
                if (box.top() > 0 && box.bottom() < area.bottom() + 4) {
                    EXPECT_NEAR(box.bottom() - fm.height() / 2, py, 1);
                }
                EXPECT_EQ(box.height(), fm.height() + fm.height() / 2);
            }
            if (axis == 0 && logX) {
                const int d = text.section('^', 1).toInt();
                const int px = p->dataToPixel(d, 0, true).x();
                if (box.left() > 0 && box.right() < img.width() - 1) { // else moved into the widget
                    EXPECT_NEAR(box.left() + fm.horizontalAdvance("10") / 2, px, 1);
                }
            }
        }
    }
    // The labels of the two axes keep clear of each other at the corner.
    for (const auto& x : p->drawnTickLabels(0))
        for (const auto& y : p->drawnTickLabels(1))
            EXPECT_FALSE(x.box.intersects(y.box)) << x.text.toStdString() << " runs into " << y.text.toStdString();
    // Every label pixel outside the plot area lies in a label's box.
    QRegion boxes;
    for (int axis = 0; axis < 2; ++axis)
        for (const auto& label : p->drawnTickLabels(axis))
            boxes += label.box.adjusted(-2, -2, 2, 2);
    const QRect frame = area.adjusted(-1, -1, 1, 1);
    int stray = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!frame.contains(x, y) && isLabelColour(QColor(img.pixel(x, y))) && !boxes.contains(QPoint(x, y)))
                ++stray;
    EXPECT_EQ(stray, 0) << "label pixels outside the labels' boxes";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TickLabelPicture,
    ::testing::Values(
        LabelCase{"three days", 9, threeDays, true},
        LabelCase{"six hours", 9, zoomed(kDec01 + 1.1, kDec01 + 1.35), true},
        LabelCase{"thirty minutes", 9, zoomed(kDec01 + 1.5, kDec01 + 1.5 + 30.0 / 1440), true},
        LabelCase{"ninety seconds", 9, zoomed(kDec01 + 1.5, kDec01 + 1.5 + 90.0 / 86400)},
        LabelCase{"six hours at 16 points", 16, zoomed(kDec01 + 1.1, kDec01 + 1.35), true},
        LabelCase{"two weeks", 9, zoomed(kDec01 - 5, kDec01 + 9)},
        LabelCase{"two seconds", 9, dates(kDec02Noon - 0.2 * kSecond, kDec02Noon + 1.9 * kSecond)},
        LabelCase{"two seconds at 40 points", 40, dates(kDec02Noon - 0.2 * kSecond, kDec02Noon + 1.9 * kSecond)},
        LabelCase{"fifty milliseconds", 9, dates(kDec02Noon + 0.013 * kSecond, kDec02Noon + 0.061 * kSecond)},
        LabelCase{"thirty years", 9, dates(k1985Jun, k2015May31)},
        LabelCase{"thirty years at 40 points", 40, dates(k1985Jun, k2015May31)},
        LabelCase{"1950 to 1955", 9, dates(k1950, k1955End)},
        LabelCase{"year 1400", 9, dates(k1400, k1400End)},
        LabelCase{"year 9999", 9, dates(k9999Jul, k9999End)},
        LabelCase{"years 1 to 9999 at 16 points", 16, dates(-678575, k9999End)},
        LabelCase{"times of a day", 9, dates(0, 1)},
        LabelCase{"times of a day at 100 points", 100, dates(0, 1)},
        LabelCase{"log decades at 9 points", 9, logDecades},
        LabelCase{"log decades at 16 points", 16, logDecades},
        LabelCase{"log decades at 40 points", 40, logDecades},
        LabelCase{"large values at 4 points", 4, largeValues},
        LabelCase{"large values at 16 points", 16, largeValues},
        LabelCase{"large values at 64 points", 64, largeValues},
        LabelCase{"large values at 100 points", 100, largeValues},
        LabelCase{"large values at 64 points in a quadrant", 64, largeValues, false, {600, 330}},
        LabelCase{"large values at 100 points in a quadrant", 100, largeValues, false, {600, 330}},
        LabelCase{"log decades at 64 points in a quadrant", 64, logDecades, false, {600, 330}},
        LabelCase{"date axis at 64 points in a quadrant", 64, threeDays, false, {600, 330}},
        LabelCase{"values of 10^12 at 16 points", 16, largeValues12},
        // A hand-edited "tickfontsize" the settings pass on as it stands.
        LabelCase{"tickfontsize 1000000", 1000000, largeValues},
        LabelCase{"tickfontsize INT_MAX", INT_MAX, largeValues},
        LabelCase{"date axis at 100 points", 100, threeDays},
        LabelCase{"log decades at 100 points", 100, logDecades}),
    [](const auto& info) { return kro::test::caseName(info.param.name); });

// One notation on both axes: where the y labels of a range take the
// exponent format, so do its x labels (10^12 read "1000000000000" on x and
// "1.0e+12" on y), and small numbers stay fixed on both.
TEST(TickLabelNotation, BothAxesWriteARangeAlike)
{
    struct Case {
        double top;
        bool exponent;
    };
    const Case cases[] = {{1e12, true}, {1e7, true}, {-1e7, true}, {1000, false}, {2.5, false}, {1e-7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        auto p = makePlot(1000, 600);
        p->setCurveData(0, curveOf({{0, 0}, {c.top, c.top}}), false);
        p->rescale();
        p->refreshPixmap();
        for (int axis = 0; axis < 2; ++axis) {
            const auto& labels = p->drawnTickLabels(axis);
            ASSERT_GE(labels.size(), 2u);
            for (const auto& l : labels) {
                EXPECT_EQ(l.text.contains('e'), c.exponent) << axis << " " << l.text.toStdString();
                bool ok = false;
                l.text.toDouble(&ok);
                EXPECT_TRUE(ok) << l.text.toStdString();
            }
        }
    }
}

// The exponent notation only where plain labels would not do. The ranges
// were plotted once with matplotlib 3.6 (its default formatter): where it
// writes plain labels (-1.0 ... 2.5 for a curve from -0.85 to 2.0), so does
// the plot, with the same texts for the ticks both show; where it writes
// them over a common power of ten (1e-7, 1e6, 1e7, 1e12), the plot writes
// each in the exponent notation; it does so where the plain labels are the
// longer ones, so 0 to 4e6 keeps 4000000 where matplotlib writes 4.0 and
// 1e6. A curve from -0.85 to 2.0 read 2.0e+00, 1.5e+00 ...
TEST(TickLabelNotation, ExponentOnlyWherePlainLabelsWouldNotDo)
{
    struct Case {
        double lo, hi;
        bool exponent;
        QStringList matplotlib; // its labels, "-" for its minus sign
    };
    const Case cases[] = {
        {-0.85, 2.0, false, {"-1.0", "-0.5", "0.0", "0.5", "1.0", "1.5", "2.0", "2.5"}},
        {-2, 2, false, {"-2.5", "-2.0", "-1.5", "-1.0", "-0.5", "0.0", "0.5", "1.0", "1.5", "2.0", "2.5"}},
        {20.824, 22.172, false, {"20.6", "20.8", "21.0", "21.2", "21.4", "21.6", "21.8", "22.0", "22.2", "22.4"}},
        {-3.5338, 3.8221, false, {"-4", "-3", "-2", "-1", "0", "1", "2", "3", "4", "5"}},
        {0, 4e5, false, {"0", "50000", "100000", "150000", "200000", "250000", "300000", "350000", "400000"}},
        {0, 4e-7, true, {}},
        {0, 4e7, true, {}},
        {-1e6, 1e6, true, {}},
        {0, 1e12, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 to %2").arg(c.lo).arg(c.hi).toStdString());
        auto p = makePlot(1024, 640);
        PlotProbe::axesMarkersColor(p) = kLabel;
        p->setCurveData(0, curveOf({{0, c.lo}, {1, c.hi}}), false);
        p->rescale();
        p->refreshPixmap();
        const auto& labels = p->drawnTickLabels(1);
        ASSERT_GE(labels.size(), 3u);
        QString widest;
        for (const auto& l : labels) {
            SCOPED_TRACE(l.text.toStdString());
            EXPECT_EQ(l.text.contains('e'), c.exponent);
            if (!c.exponent) {
                EXPECT_TRUE(c.matplotlib.contains(l.text));
            }
            if (l.text.size() > widest.size())
                widest = l.text;
        }
        // On the screen: the labels' ink left of the plot area is no wider
        // than the widest label drawn.
        const QImage img = image(*p);
        const QRect area = p->plotArea();
        const QRect ink = boundsWhere(img, QRect(0, area.top(), area.left() - 5, area.height()), isLabelColour);
        ASSERT_FALSE(ink.isNull());
        const QFontMetrics fm(p->shownTickFont());
        EXPECT_LE(ink.width(), fm.horizontalAdvance(widest) + 2);
        if (!c.exponent) {
            EXPECT_LT(ink.width(), fm.horizontalAdvance(QStringLiteral("-0.0e+00")));
        }
    }
}

// The three days of the report: labels 12 hours apart read the time of day
// under each date; zoomed to six hours or thirty minutes, every label
// still reads differently and shows the time.
TEST(DateAxisLabels, ZoomedToHoursAndMinutesReadTheClock)
{
    auto p = makePlot(1280, 800);
    threeDays(*p);
    const struct {
        AxisRange domain;
        double seconds; // apart, at least
    } zooms[] = {
        {{kDec01 + 1.1, kDec01 + 1.35}, 1800},
        {{kDec01 + 1.5, kDec01 + 1.5 + 30.0 / 1440}, 60},
    };
    for (const auto& z : zooms) {
        p->setDomain(z.domain);
        p->rescale();
        p->refreshPixmap();
        const auto& labels = p->drawnTickLabels(0);
        ASSERT_GE(labels.size(), 4u);
        for (const auto& l : labels)
            EXPECT_TRUE(l.text.contains(QLatin1String("Dec 02, 2026"))) << l.text.toStdString();
        // The ticks fall on the clock: whole minutes, whole multiples of
        // the step.
        const Plotter::XTicks t = p->labelledXTicks();
        ASSERT_TRUE(t.step.has_value());
        const double step = t.step->days() * 86400;
        EXPECT_GE(step, z.seconds - 1e-6);
        EXPECT_NEAR(step, std::round(step), 1e-6);
        for (double v : t.values) {
            const double s = (v - std::floor(v)) * 86400;
            EXPECT_NEAR(s / step, std::round(s / step), 1e-6) << s;
        }
    }
}

// The date axis as drawn at 1280 x 800: each range's labels read the
// calendar values Python gives for the range (see test_dateticks.cpp), and
// its vertical grid lines stand at exactly those values' pixels and nowhere
// else.
TEST(DateAxisLabels, GridLinesStandOnTheCalendarValuesTheLabelsRead)
{
    const QRgb grid = qRgb(1, 200, 3);
    const struct {
        const char* name;
        double from, to;
        std::vector<std::pair<double, const char*>> ticks;
    } cases[] = {
        {"two seconds",
         61376.49999768518,
         61376.50002199074,
         {{61376.5, "12:00:00.000\nDec 02, 2026"},
          {61376.500005787035, "12:00:00.500"},
          {61376.50001157408, "12:00:01.000"},
          {61376.50001736111, "12:00:01.500"}}},
        {"fifty milliseconds",
         61376.50000015046,
         61376.500000706015,
         {{61376.500000231485, "12:00:00.020\nDec 02, 2026"},
          {61376.50000034722, "12:00:00.030"},
          {61376.50000046296, "12:00:00.040"},
          {61376.5000005787, "12:00:00.050"},
          {61376.50000069445, "12:00:00.060"}}},
        {"times of a day",
         0,
         1,
         {{0, "00:00:00.000"}, {0.25, "06:00:00.000"}, {0.5, "12:00:00.000"}, {0.75, "18:00:00.000"},
          {1, "24:00:00.000"}}},
        {"one year",
         61109,
         61473,
         {{61161, "May 2026"}, {61222, "Jul 2026"}, {61284, "Sep 2026"}, {61345, "Nov 2026"}, {61406, "Jan 2027"},
          {61465, "Mar 2027"}}},
        {"thirty years",
         k1985Jun,
         k2015May31,
         {{47892, "1990"}, {49718, "1995"}, {51544, "2000"}, {53371, "2005"}, {55197, "2010"}, {57023, "2015"}}},
        {"1950 to 1955",
         k1950,
         k1955End,
         {{33282, "1950"}, {33647, "1951"}, {34012, "1952"}, {34378, "1953"}, {34743, "1954"}, {35108, "1955"}}},
        {"year 1400",
         k1400,
         k1400End,
         {{-167601, "Jan 1400"}, {-167542, "Mar 1400"}, {-167481, "May 1400"}, {-167420, "Jul 1400"},
          {-167358, "Sep 1400"}, {-167297, "Nov 1400"}}},
        {"year 9999",
         k9999Jul,
         k9999End,
         {{2973300, "Jul 9999"}, {2973331, "Aug 9999"}, {2973362, "Sep 9999"}, {2973392, "Oct 9999"},
          {2973423, "Nov 9999"}, {2973453, "Dec 9999"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makePlot(1280, 800);
        PlotProbe::gridColor(p) = QColor(grid);
        PlotProbe::gridVertical(p) = true;
        PlotProbe::gridHorizontal(p) = false;
        // An unseen curve: nothing but the grid crosses the plot area.
        p->setCurveData(0, curveOf({{c.from, 0}, {c.to, 1}}, false, false), false);
        p->setDateTimeAxis(true);
        p->rescale();
        p->setDomain({c.from, c.to}); // without the margin of a rescale
        p->refreshPixmap();
        const QImage img = image(*p);
        if (const QString out = qEnvironmentVariable("KRO_PICTURES"); !out.isEmpty())
            img.save(QStringLiteral("%1/dates-%2.png").arg(out, QString::fromLatin1(c.name).replace(' ', '_')));
        const QRect area = p->plotArea();
        QStringList drawn, expected;
        for (const auto& l : p->drawnTickLabels(0))
            drawn << l.text;
        std::set<int> expectedColumns;
        for (const auto& [mjd, text] : c.ticks) {
            expected << QString::fromLatin1(text);
            const int x = p->dataToPixel(mjd, 0).x();
            if (x > area.left() && x < area.right()) // the frame covers the edges
                expectedColumns.insert(x);
        }
        EXPECT_EQ(drawn, expected);
        std::set<int> gridColumns;
        const int y = area.center().y();
        for (int x = area.left() + 1; x < area.right(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (grid & 0xFFFFFF)) {
                gridColumns.insert(x);
                EXPECT_GE(countColour(img, QRect(x, area.top() + 1, 1, area.height() - 2), grid), area.height() - 2)
                    << "a whole grid line at " << x;
            }
        EXPECT_EQ(gridColumns, expectedColumns);
    }
}

} // namespace
