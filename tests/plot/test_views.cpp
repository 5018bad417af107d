// The zoom history, fixed ranges, logarithmic axes, granularity and rescale.
#include <gtest/gtest.h>

#include "platform/scriptedprompter.h"
#include "plot_fixture.h"
#include "support/plotprobe.h"

using namespace plottest;

namespace {

// Installs a scripted prompter for the scope of one test and puts back the prompter that was there
// before. The unique_ptr handed to installPrompter holds the object, so m_p is only a handle to it
// and is valid while it stays installed.
class Prompts {
public:
    Prompts() : m_p(new kro::ScriptedPrompter) { m_old = kro::installPrompter(std::unique_ptr<kro::Prompter>(m_p)); }
    // Restoring the earlier prompter keeps scripted answers from reaching later tests.
    ~Prompts() { kro::installPrompter(std::move(m_old)); }
    kro::ScriptedPrompter* operator->() { return m_p; }

private:
    kro::ScriptedPrompter* m_p;
    std::unique_ptr<kro::Prompter> m_old;
};

TEST(ZoomHistory, StepsAndTheirBits)
{
    auto p = makePlot();
    QSignalSpy changed(p.get(), &Plotter::zoomBtnChanged);
    p->zoomOut(); // at view 0: nothing
    p->zoomIn();  // at the last view: nothing
    EXPECT_EQ(changed.count(), 0);
    // Two copies of view 0 plus a view index of 2 build a three-view history without zooming, so
    // each step can be checked from the last view.
    PlotProbe::views(p).push_back(p->views()[0]);
    PlotProbe::views(p).push_back(p->views()[0]);
    PlotProbe::viewIndex(p) = 2;
    p->zoomOut();
    EXPECT_EQ(p->viewIndex(), 1);
    // At the middle view both directions are open, so both bits are set.
    EXPECT_EQ(p->zoomState(), ZOOM_IN | ZOOM_OUT);
    p->zoomOut();
    EXPECT_EQ(p->zoomState(), ZOOM_IN);
    p->zoomIn();
    p->zoomIn();
    EXPECT_EQ(p->viewIndex(), 2);
    EXPECT_EQ(p->zoomState(), ZOOM_OUT);
    // Back to the base view: bits cleared, later views kept.
    p->setBaseView(p->views()[0], true);
    EXPECT_EQ(p->zoomState(), 0);
    EXPECT_EQ(p->views().size(), 3u);
    // Stepping in from view 0 lands on view 1, which shows the later views survived setBaseView.
    p->zoomIn();
    EXPECT_EQ(p->viewIndex(), 1);
}

TEST(ZoomHistory, FixedRangesStayInForceAcrossRescale)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 0}, {10, 1}}), true);
    // A fixed domain holds across rescale. autoDomain then lets rescale widen x past the data's
    // 0..10.
    p->setDomain({2, 4});
    p->rescale();
    EXPECT_EQ(p->view().xRange(), AxisRange(2, 4));
    p->autoDomain();
    p->rescale();
    EXPECT_LT(p->view().xRange().min, 0);
    EXPECT_GT(p->view().xRange().max, 10);
}

TEST(ZoomHistory, RescaleLeavesFivePixelsAroundTheData)
{
    auto p = makePlot(600, 400);
    p->setCurveData(0, curveOf({{0, 0}, {10, 1}}), true);
    const QRect area = p->plotArea();
    // Data 0..10 by 0..1 fills the plot area less 5 pixels on each side. y is flipped, so y = 0
    // sits 5 pixels above the bottom.
    EXPECT_EQ(p->dataToPixel(0, 0), QPoint(area.left() + 5, area.bottom() - 5));
    EXPECT_EQ(p->dataToPixel(10, 1), QPoint(area.right() - 5, area.top() + 5));
}

TEST(ZoomHistory, FlatDataAndSinglePointsGetARange)
{
    auto p = makePlot();
    // Constant y = 3 still needs a range around it and at least one tick. The second curve repeats
    // one point and tests x the same way.
    p->setCurveData(0, curveOf({{0, 3}, {10, 3}}), true);
    const AxisRange y = p->view().yRange();
    EXPECT_LT(y.min, 3);
    EXPECT_GT(y.max, 3);
    EXPECT_GT(p->view().yTicks.count, 0);
    p->setCurveData(0, curveOf({{0, 0}, {0, 0}}), true);
    EXPECT_LT(p->view().xRange().min, 0);
    EXPECT_GT(p->view().xRange().max, 0);
}

TEST(LogScale, RangesInWholeDecades)
{
    auto p = makePlot();
    // All x negative gives sign -1. Magnitudes 1..1000 span log10 0..3, which is expected as the
    // range -3..0.
    p->setCurveData(0, curveOf({{-1, 1}, {-1000, 2}}), false);
    p->updateLogScale(1, 2);
    EXPECT_EQ(PlotProbe::logXSign(p), -1);
    EXPECT_EQ(p->views()[0].autoX, AxisRange(-3, 0));
    // Whole decades round outward: log10(0.02) is about -1.7 and floors to -2, and log10(350) is
    // about 2.54 and ceils to 3, giving -2..3.
    p->setCurveData(0, curveOf({{0.02, 1}, {350, 2}}), false);
    p->updateLogScale(1, 2);
    EXPECT_EQ(PlotProbe::logXSign(p), 1);
    EXPECT_EQ(p->views()[0].autoX, AxisRange(-2, 3));
    // Largest value exactly 0 counts as negative data.
    p->setCurveData(0, curveOf({{-5, 1}, {0, 2}}), false);
    p->updateLogScale(1, 2);
    EXPECT_EQ(PlotProbe::logXSign(p), -1);
}

TEST(LogScale, ToggleRescalesAndRedraws)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{1, 0.5}, {1000, 2}}), true);
    p->on_togLogScaleX();
    EXPECT_TRUE(p->switches().logX);
    // x from 1 to 1000 on a log axis is decades 0..3.
    EXPECT_EQ(p->view().xRange(), AxisRange(0, 3));
    p->on_togLogScaleX();
    EXPECT_FALSE(p->switches().logX);
    // Back on a linear axis, the rescale margin puts the minimum below the data's 1.
    EXPECT_LT(p->view().xRange().min, 1);
}

// The Axes Dialog takes what spanx and spany take, and refuses the rest
// with their words: nothing becomes 0, no third number is dropped.
TEST(RangePrompts, TheDialogTakesWhatTheSpanCommandsTake)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 0}, {10, 1}}), true);
    Prompts prompts;
    prompts->answerText(QString("-2,5"));
    // promptRange sets the y range and marks it in force on view 0.
    p->promptRange();
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].title, "Axes Dialog");
    EXPECT_EQ(prompts->asked()[0].text, "Enter Range (min,max):");
    EXPECT_TRUE(p->views()[0].userYInForce);
    EXPECT_EQ(p->view().yRange(), AxisRange(-2, 5));
    // A cancelled prompt (no answer) must leave the range as it was.
    prompts->answerText(std::nullopt);
    p->promptRange();
    EXPECT_EQ(p->view().yRange(), AxisRange(-2, 5));

    const QString usage = "Spanx must be followed by a list of two valid values,\nwith value1 < value2. Type "
                          "\"help spanx\" for help.";
    // Builds the exact transcript line expected for a refused answer, quoting the text trimmed.
    const auto refused = [&](const char* text) {
        return QStringLiteral("Error (Axes Dialog): \"%1\" was refused: %2 The view was not changed.")
            .arg(QLatin1String(text), usage);
    };
    // An empty message means the answer is taken; otherwise it is refused with that message.
    const struct {
        const char* text;
        AxisRange taken;
        QString said;
    } cases[] = {
        {" 1 , 4 ", AxisRange(1, 4), {}},
        {"0.5, 5", AxisRange(0.5, 5), {}},
        {"-2.5e1 3.", AxisRange(-25, 3), {}},
        {"abc,50", {}, refused("abc,50")},
        {" 1 , a ", {}, refused("1 , a")},
        {"1,2,3", {}, refused("1,2,3")},
        {"1,,2", {}, refused("1,,2")},
        {"0x10,5", {}, refused("0x10,5")},
        {".5,5", {}, refused(".5,5")},
        {"6,2", {}, refused("6,2")},
        {"3,3", {}, refused("3,3")},
        {"inf,1", {}, refused("inf,1")},
        {"5", {}, refused("5")},
        {"1e400,5", {}, "Error (Axes Dialog): The range 1e400 to 5 must be two finite numbers: 1e400 is beyond the "
                        "doubles (a number is 0 or from 4.94066e-324 to 1.79769e+308 in size). The view was not "
                        "changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Taken before the prompt, so a refused answer can be checked to leave the view unchanged.
        const AxisRange before = p->view().xRange();
        // A fresh spy for each case keeps the message count per case.
        QSignalSpy said(p.get(), &Plotter::transcript);
        prompts->answerText(QString::fromUtf8(c.text));
        p->promptDomain();
        if (c.said.isEmpty()) {
            EXPECT_EQ(said.size(), 0);
            EXPECT_TRUE(p->views()[0].userXInForce);
            EXPECT_EQ(p->view().xRange(), c.taken);
        } else {
            ASSERT_EQ(said.size(), 1);
            EXPECT_EQ(said[0][0].toString(), c.said);
            EXPECT_EQ(p->view().xRange(), before);
        }
    }
    // "auto", as the span commands take it, shows the whole data again.
    prompts->answerText(QString("Auto"));
    p->promptDomain();
    EXPECT_FALSE(p->views()[0].userXInForce);
    EXPECT_TRUE(p->view().xRange().min <= 0 && p->view().xRange().max >= 10);
}

TEST(Granularity, UserStepsAndTheirLimits)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 0}, {1e6, 1}}), true);
    // 250000 over 0..1e6 gives a step of exactly 250000, that is four intervals.
    p->setXTickGranularity(250000);
    EXPECT_DOUBLE_EQ(p->view().xTicks.step, 250000);
    // A tiny step would ask for 10^18 ticks: the axis falls back to the
    // automatic step at once.
    p->setXTickGranularity(1e-12);
    EXPECT_LE(p->view().xTicks.count, kMaxTickIntervals);
    EXPECT_GT(p->view().xTicks.step, 1.0);
    // A negative step is stored as -1.
    p->setXTickGranularity(-5);
    EXPECT_EQ(p->xTickGranularity(), -1);
    Prompts prompts;
    // Without an argument, setYTickGranularity asks the prompter for the step.
    prompts->answerDouble(0.25);
    p->setYTickGranularity();
    EXPECT_EQ(p->yTickGranularity(), 0.25);
    EXPECT_DOUBLE_EQ(p->view().yTicks.step, 0.25);
    // Cancelling the prompt keeps the earlier step of 0.25.
    prompts->answerDouble(std::nullopt);
    p->setYTickGranularity();
    EXPECT_EQ(p->yTickGranularity(), 0.25);
    // A huge step: at most a tick or two, still a picture.
    p->setYTickGranularity(1e300);
    EXPECT_LE(p->view().yTicks.count, 2);
    // Drawing must still finish with a step far larger than the data.
    p->refreshPixmap();
}

} // namespace
