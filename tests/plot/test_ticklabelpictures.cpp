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

void largeValues(Plotter& p)
{
    p.setCurveData(0, curveOf({{0, 0}, {1e7, 1e7}}), false);
    p.rescale();
}

struct LabelCase {
    const char* name;
    int fontSize; // through tickFontSize(size, SET), as the settings apply it
    std::function<void(Plotter&)> scene;
    bool clock = false; // the x labels read the time of day
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class TickLabelPicture : public ::testing::TestWithParam<LabelCase> {};

TEST_P(TickLabelPicture, LabelsReadApartInsideTheWidget)
{
    const LabelCase& c = GetParam();
    auto p = makePlot(1000, 600);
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
    QFont font = p->tickFont();
    font.setPointSize(size);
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
        LabelCase{"log decades at 9 points", 9, logDecades},
        LabelCase{"log decades at 16 points", 16, logDecades},
        LabelCase{"log decades at 40 points", 40, logDecades},
        LabelCase{"large values at 4 points", 4, largeValues},
        LabelCase{"large values at 16 points", 16, largeValues},
        LabelCase{"large values at 100 points", 100, largeValues},
        // A hand-edited "tickfontsize" the settings pass on as it stands.
        LabelCase{"tickfontsize 1000000", 1000000, largeValues},
        LabelCase{"tickfontsize INT_MAX", INT_MAX, largeValues},
        LabelCase{"date axis at 100 points", 100, threeDays},
        LabelCase{"log decades at 100 points", 100, logDecades}),
    [](const auto& info) { return kro::test::caseName(info.param.name); });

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
        const AxisTicks t = p->labelledTicks(0);
        const double step = t.step * 86400;
        EXPECT_GE(step, z.seconds - 1e-6);
        EXPECT_NEAR(step, std::round(step), 1e-6);
        for (int i = 0; i <= t.count; ++i) {
            const double s = (t.value(i) - std::floor(t.value(i))) * 86400;
            EXPECT_NEAR(s / step, std::round(s / step), 1e-6) << s;
        }
    }
}

} // namespace
