// Polynomial fits of a plot's curves: the four modes, the report, the undo
// point, the mode box and the order question of the buttons, and refused
// input.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <cmath>

#include "analysis_plots.h"
#include "plot_fixture.h"
#include "plot_signals.h"
#include "support/prompts.h"
#include "support/ulps.h"
#include "platform/backgroundpool.h"
#include "plot/plotfits.h"

using namespace plottest;

namespace {

// Presses a button of the fit-mode box (an empty text: Esc).
std::function<int(QDialog*)> pressMode(const QString& text)
{
    return [text](QDialog* d) {
        auto* box = dynamic_cast<QMessageBox*>(d);
        if (!box)
            return int(QDialog::Rejected);
        EXPECT_EQ(box->windowTitle(), "Model Polynomial");
        // The box says what each choice does, not only that one is wanted.
        for (const char* choice : {"Overlay:", "Replace:", "Model Only:", "Esc:"})
            EXPECT_TRUE(box->text().contains(choice)) << choice;
        for (QAbstractButton* b : box->buttons())
            if (!text.isEmpty() && b->text() == text)
                b->click();
        if (text.isEmpty())
            box->escapeButton()->click();
        return box->result();
    };
}

std::unique_ptr<Plotter> linePlot()
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 1}, {1, 3}, {2, 5}}), true);
    p->setCurveTitle(0, "Curve 1");
    return p;
}

} // namespace

TEST(PolyFit, OverlayAddsTheFitAndReportsTheEquation)
{
    auto p = linePlot();
    Reports reports(*p);
    p->poly(1, "overlay", IdArray::all());
    EXPECT_EQ(reports.lines, QStringList{"C1: Polynomial equation: f(x) = 2x + 1"});
    ASSERT_NE(p->curve(1), nullptr);
    const std::vector<double> want = {0, 1, 1, 3, 2, 5};
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(p->curve(1)->values[i], want[i], 1e-12);
    EXPECT_EQ(p->curveTitles().at(1), "poly1(Curve 1)");
    EXPECT_TRUE(p->autoCacheFilled());

    // The new curve takes the lowest free id, here between C1 and C3.
    auto q = makePlot();
    q->setCurveData(0, curveOf({{0, 0}, {1, 1}, {2, 4}, {3, 9}}), false);
    q->setCurveData(2, curveOf({{0, 1}, {1, 1}, {2, 1}}), true);
    q->poly(2, "OVERLAY", IdArray{1, 2});
    ASSERT_NE(q->curve(1), nullptr);
    EXPECT_EQ(q->curveTitles().at(1), "poly2()") << "C3 has no legend text";
}

TEST(PolyFit, DetrendReplaceAndModel)
{
    // A parabola detrended leaves zeros and reports in verbose mode only.
    auto p = makePlot();
    p->setCurveData(0, sampledCurve(9, [](int i) { return 0.5 * i * i - 2.0 * i + 3; }), true);
    const CurveMap before = p->curves();
    Reports reports(*p);
    p->poly(2, "detrend", IdArray::all());
    for (double y : ysOf(*p->curve(0)))
        EXPECT_NEAR(y, 0.0, 1e-12);
    EXPECT_TRUE(reports.lines.isEmpty());
    ASSERT_FALSE(reports.texts().isEmpty());
    EXPECT_TRUE(reports.typed.back().second.startsWith("C1: Removed polynomial equation: f(x) = 0.5x^2 - 2x + 3"))
        << reports.typed.back().second.toStdString();
    p->undo();
    EXPECT_EQ(p->curves(), before);

    // Replace: the fitted values; a point without a usable x keeps its y.
    auto q = makePlot();
    q->setCurveData(0, curveOf({{0, 1}, {1, 2}, {std::nan(""), 7}, {2, 2}, {3, 5}}), true);
    q->poly(1, "replace", IdArray::all());
    const CurveData& c = *q->curve(0);
    // The line through (0, 1), (1, 2), (2, 2), (3, 5): 0.7 + 1.2 x.
    EXPECT_NEAR(c.y(0), 0.7, 1e-12);
    EXPECT_NEAR(c.y(1), 1.9, 1e-12);
    EXPECT_EQ(c.y(2), 7.0);
    EXPECT_NEAR(c.y(4), 4.3, 1e-12);

    // Model: a report, no change, no undo point.
    auto m = linePlot();
    const CurveMap same = m->curves();
    Reports modelReports(*m);
    m->poly(1, "model", IdArray::all());
    EXPECT_EQ(m->curves(), same);
    EXPECT_FALSE(m->autoCacheFilled());
    EXPECT_EQ(modelReports.lines, QStringList{"C1: Polynomial equation: f(x) = 2x + 1"});
}

// A fit over a curve holding values that are no numbers or infinite: the
// line of the other points (numpy.polyfit of (0, 1.5), (1, 2), (3, 5.25),
// (4, 6), (7, 10): exactly 1.25x + 1.2), the reply says how many points it
// left out, and replace and detrend leave those points as they were (before,
// replace wrote the line over the NaN and the infinity).
TEST(PolyFit, PointsLeftOutOfTheFitAreSaidAndKept)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    const CurveData gaps = curveOf({{0, 1.5}, {1, 2}, {2, nan}, {3, 5.25}, {4, 6}, {5, inf}, {inf, 9.5}, {7, 10}});
    const auto line = [](double x) { return 1.25 * x + 1.2; };
    struct Case {
        const char* mode;
        std::vector<double> y; // of C1 afterwards (model, overlay: as it was)
        QString leftOut;
    } cases[] = {
        {"model", {1.5, 2, nan, 5.25, 6, inf, 9.5, 10},
         "C1: 3 points whose x or y is not a finite number were left out of the fit."},
        {"overlay", {1.5, 2, nan, 5.25, 6, inf, 9.5, 10},
         "C1: 3 points whose x or y is not a finite number were left out of the fit."},
        {"replace", {line(0), line(1), nan, line(3), line(4), inf, 9.5, line(7)},
         "C1: 3 points whose x or y is not a finite number were left out of the fit and keep their values."},
        {"detrend", {1.5 - line(0), 2 - line(1), nan, 5.25 - line(3), 6 - line(4), inf, 9.5, 10 - line(7)},
         "C1: 3 points whose x or y is not a finite number were left out of the fit and keep their values."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto p = makePlot();
        p->setCurveData(0, gaps, true);
        Reports reports(*p);
        p->poly(1, QString::fromLatin1(c.mode), IdArray::all());
        const QString equation = QStringLiteral("C1: Polynomial equation: f(x) = 1.25x + 1.2");
        if (QLatin1String(c.mode) == QLatin1String("detrend"))
            EXPECT_EQ(reports.lines, QStringList{c.leftOut});
        else
            EXPECT_EQ(reports.lines, (QStringList{equation, c.leftOut}));
        const CurveData& c1 = *p->curve(0);
        ASSERT_EQ(c1.pointCount(), c.y.size());
        for (std::size_t i = 0; i < c.y.size(); ++i) {
            EXPECT_EQ(c1.x(i), gaps.x(i)) << i;
            if (std::isnan(c.y[i]))
                EXPECT_TRUE(std::isnan(c1.y(i))) << i;
            else if (std::isinf(c.y[i]))
                EXPECT_EQ(c1.y(i), c.y[i]) << i;
            else
                EXPECT_NEAR(c1.y(i), c.y[i], 1e-14) << i;
        }
    }
    // One point left out: said in the singular.
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 1}, {1, nan}, {2, 5}, {3, 7}}), true);
    Reports reports(*p);
    p->poly(1, "model", IdArray::all());
    ASSERT_EQ(reports.lines.size(), 2);
    EXPECT_EQ(reports.lines[1], "C1: 1 point whose x or y is not a finite number was left out of the fit.");
}

TEST(PolyFit, RefusedRequests)
{
    kro::test::ScriptedPrompts prompts;
    struct Case {
        const char* name;
        int order;
        const char* word;  // null: the mode box is asked and left with Esc
        QString error;     // empty: the cancel note
    } cases[] = {
        {"order 0", 0, "overlay", "Error: The order of a polynomial fit must be at least 1; 0 was given."},
        {"negative order", -3, "model", "Error: The order of a polynomial fit must be at least 1; -3 was given."},
        {"unknown mode", 1, "sideways",
         "Error: \"sideways\" is not a fit mode; use overlay, replace, model or detrend."},
        {"order past the limit", 101, "model", "Error: The order of a polynomial fit may be at most 100."},
        {"Esc in the mode box", 1, nullptr, QString()},
    };
    for (const Case& c : cases) {
        auto p = linePlot();
        const CurveMap before = p->curves();
        Reports reports(*p);
        if (!c.word)
            prompts->answerDialog(pressMode(QString()));
        p->poly(c.order, c.word ? QString::fromLatin1(c.word) : QString(), IdArray::all());
        EXPECT_EQ(p->curves(), before) << c.name;
        if (c.error.isEmpty())
            EXPECT_TRUE(reports.has(ZEVOVE::INFO, "Curve fit canceled.")) << c.name;
        else
            EXPECT_EQ(reports.lines, QStringList{c.error}) << c.name;
    }
    // A curve too short for the order is skipped with a reason; the others are fitted.
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 1}, {1, 2}}), false);
    p->setCurveData(1, curveOf({{0, 1}, {1, 2}, {2, 5}}), true);
    Reports reports(*p);
    p->poly(2, "model", IdArray::all());
    ASSERT_EQ(reports.lines.size(), 2);
    EXPECT_TRUE(reports.lines[0].startsWith("Error: C1 was not fitted")) << reports.lines[0].toStdString();
    EXPECT_TRUE(reports.lines[1].startsWith("C2: Polynomial equation: f(x) = 1x^2"));
}

// x of 1e300 and 1e-300 through the command's slot: the line's equation
// as exact least squares gives it (Python's fractions: 2.9999999999999996e-300
// x + 2 and 3e300 x + 1.9999999999999998, read back to 4 ulp) and an overlay
// of numbers; a parabola whose coefficients no double holds is drawn all the
// same, and the report says why neither form of its equation is given.
TEST(PolyFit, ExtremeScalesOfX)
{
    struct Case {
        double scale;
        int order;
        double slope, intercept;
        QString report;  // null: the line's equation
    } cases[] = {
        {1e300, 1, 2.9999999999999996e-300, 2.0, QString()},
        {1e-300, 1, 3e300, 1.9999999999999998, QString()},
        {1e-300, 2, 0, 0,
         "C1: Polynomial equation: none in powers of x: the coefficient of x^2 lies beyond the largest number at "
         "this scale of x and y; x or y in other units, nearer to 1 (\"mulx\", \"mul\"), give it in powers of "
         "x.\n"
         "C1: Polynomial equation about x0 = 3e-300: none: the coefficient of (x - x0)^2 lies beyond the largest "
         "number at this scale of x and y."},
    };
    for (const Case& c : cases) {
        auto p = makePlot();
        CurveData curve;
        for (int i = 1; i <= 5; ++i)
            curve.append(c.scale * i, c.order == 1 ? 2.0 + 3 * i : double(i) * i);
        p->setCurveData(0, curve, true);
        Reports reports(*p);
        p->poly(c.order, "overlay", IdArray::all());
        ASSERT_EQ(reports.lines.size(), 1) << c.scale;
        const QString line = reports.lines[0];
        ASSERT_NE(p->curve(1), nullptr) << c.scale;
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(p->curve(1)->y(i), p->curve(0)->y(i), 1e-14 * p->curve(0)->y(i)) << c.scale << " " << i;
        if (!c.report.isNull()) {
            EXPECT_EQ(line, c.report);
            continue;
        }
        // "C1: Polynomial equation: f(x) = <slope>x + <intercept>"
        const QString prefix = "C1: Polynomial equation: f(x) = ";
        ASSERT_TRUE(line.startsWith(prefix)) << line.toStdString();
        const QStringList terms = line.mid(prefix.size()).split(" + ");
        ASSERT_EQ(terms.size(), 2) << line.toStdString();
        ASSERT_TRUE(terms[0].endsWith('x')) << line.toStdString();
        EXPECT_LE(kro::test::ulps(terms[0].chopped(1).toDouble(), c.slope), 4) << line.toStdString();
        EXPECT_LE(kro::test::ulps(terms[1].toDouble(), c.intercept), 4) << line.toStdString();
    }
}

// Far from x = 0 the terms of a fit cancel: x = 1e6 + 0.01 i, y = 1.7e308 -
// 1e306 i (i = 1 .. 6) have, in exact least squares (Python's fractions), a
// constant term of 1e314 (orders 1 and 2), an x term of -1.8e309 (order 3),
// an x^2 term of 7.5e311 (order 4) and an x^3 term of 5e313 (order 5), each
// the highest power beyond the doubles. The fit's values are the data's:
// overlay, replace and detrend are made, and the report names the power
// that keeps the equation from being given in powers of x, then gives it
// about the mean of x (where orders 3 to 5 printed 0 for those powers, and
// later the whole fit was refused).
TEST(PolyFit, TermsBeyondTheDoublesFarFromZeroRefuseOnlyThePowerForm)
{
    const char* const powers[] = {"the constant term", "the constant term", "the coefficient of x",
                                  "the coefficient of x^2", "the coefficient of x^3"};
    for (int order = 1; order <= 5; ++order) {
        for (const char* mode : {"overlay", "replace", "detrend", "model"}) {
            auto p = makePlot();
            CurveData curve;
            for (int i = 1; i <= 6; ++i)
                curve.append(1e6 + 0.01 * i, 1.7e308 - 1e306 * i);
            p->setCurveData(0, curve, true);
            const CurveMap before = p->curves();
            Reports reports(*p);
            p->poly(order, mode, IdArray::all());
            const QString report = reports.lines.isEmpty() ? reports.texts().value(reports.texts().size() - 1)
                                                           : reports.lines.join('\n');
            const QStringList lines = report.split('\n');
            ASSERT_EQ(lines.size(), 2) << order << mode << ": " << report.toStdString();
            const QString removed = QString(mode) == "detrend" ? "Removed p" : "P";
            EXPECT_TRUE(lines[0].startsWith("C1: " + removed + "olynomial equation: none in powers of x: "
                                            + powers[order - 1] + " lies beyond the largest number"))
                << order << mode << ": " << lines[0].toStdString();
            EXPECT_TRUE(lines[1].startsWith("C1: " + removed + "olynomial equation about x0 = 1000000.035"))
                << order << mode << ": " << lines[1].toStdString();
            EXPECT_TRUE(lines[1].contains(": f(x) = ")) << order << mode << ": " << lines[1].toStdString();
            const std::vector<double> ys = ysOf(before.at(0));
            for (std::size_t i = 0; i < 6; ++i) {
                if (QString(mode) == "overlay")
                    EXPECT_NEAR(p->curve(1)->y(i), ys[i], 1e-9 * ys[i]) << order << mode << i;
                else if (QString(mode) == "replace")
                    EXPECT_NEAR(p->curve(0)->y(i), ys[i], 1e-9 * ys[i]) << order << mode << i;
                else if (QString(mode) == "detrend")
                    EXPECT_NEAR(p->curve(0)->y(i), 0.0, 1e-9 * ys[i]) << order << mode << i;
                else
                    EXPECT_EQ(p->curves(), before) << order;
            }
        }
    }
}

// A fit whose values lie beyond the doubles at a point is not applied: the
// line through (0, M), (1, M), (2, M), (3, -M), M = 1.7e308, is 1.4 M at x
// = 0. The data less it are numbers, and a detrend is made.
TEST(PolyFit, FitsBeyondTheDoublesAtTheDataAreNotApplied)
{
    const double M = 1.7e308;
    for (const char* mode : {"overlay", "replace", "detrend"}) {
        auto p = makePlot();
        p->setCurveData(0, curveOf({{0, M}, {1, M}, {2, M}, {3, -M}}), true);
        const CurveMap before = p->curves();
        Reports reports(*p);
        p->poly(1, mode, IdArray::all());
        if (QString(mode) == "detrend") {
            EXPECT_NEAR(p->curve(0)->y(0), -0.4 * M, 1e-14 * M);
            EXPECT_NEAR(p->curve(0)->y(3), -0.6 * M, 1e-14 * M);
            continue;
        }
        EXPECT_EQ(p->curves(), before) << mode;
        ASSERT_EQ(reports.lines.size(), 1) << mode;
        EXPECT_EQ(reports.lines[0], "Error: The fit of C1 was not applied: The fitted polynomial lies beyond the "
                                    "largest number at x = 0; the curve is left as it was.");
    }
}

TEST(PolyFit, ButtonsAskAndRunTheCommand)
{
    kro::test::ScriptedPrompts prompts;
    auto p = linePlot();
    QSignalSpy commands(p.get(), &Plotter::command);
    Reports reports(*p);

    p->detrendQuad();
    prompts->answerInt(5);
    p->detrendPoly();
    EXPECT_EQ(prompts->asked().back().title, "Polynomial order");
    EXPECT_EQ(prompts->asked().back().maximum, 100);
    prompts->answerInt(std::nullopt);
    p->detrendPoly();

    prompts->answerDialog(pressMode("Replace"));
    p->modelCubic();
    prompts->answerDialog(pressMode("Model Only"));
    prompts->answerInt(7);
    p->modelPoly();
    prompts->answerDialog(pressMode(QString()));
    p->modelLin();
    prompts->answerDialog(pressMode("Overlay"));
    prompts->answerInt(std::nullopt);
    p->modelPoly();

    QStringList sent;
    for (const auto& args : commands)
        sent << args[0].toString();
    EXPECT_EQ(sent, (QStringList{"poly2 detrend", "poly5 detrend", "poly3 replace", "poly7 model"}));
    EXPECT_TRUE(reports.has(ZEVOVE::INFO, "Curve detrend canceled."));
    EXPECT_EQ(std::count_if(reports.typed.begin(), reports.typed.end(),
                            [](const auto& m) { return m.second == "Curve fit canceled."; }),
              2);
    EXPECT_EQ(p->curves().size(), 1u) << "the buttons only send commands";
}

namespace {
// n points of y = 0.5 x^2 - 3 x + 7 plus a small wave, x from 0 to 1.
CurveData manyPoints(int n = 1000000)
{
    CurveData c;
    c.values.reserve(2 * std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const double x = double(i) / n;
        c.append(x, 0.5 * x * x - 3 * x + 7 + 1e-3 * std::sin(40 * x));
    }
    return c;
}
} // namespace

// A fit of 10^6 points runs on a worker: the call returns at once, the window
// keeps handling events, and the result reaches the plot that asked for it
// (in every mode's way), with an undo point taken when it arrives.
TEST(PolyFit, LargeFitsRunOffTheWindowAndReachTheirPlot)
{
    auto p = makePlot();
    p->setCurveData(0, manyPoints(), true);
    const CurveData before = *p->curve(0);
    Reports reports(*p);
    p->poly(2, "replace", IdArray::all());
    EXPECT_EQ(runningFits(*p), 1);
    EXPECT_TRUE(reports.lines.isEmpty());
    EXPECT_TRUE(p->curve(0)->values.sharesDataWith(before.values));
    ASSERT_TRUE(QTest::qWaitFor([&] { return runningFits(*p) == 0; }, 60000));
    ASSERT_EQ(reports.lines.size(), 1);
    EXPECT_TRUE(reports.lines[0].startsWith("C1: Polynomial equation: f(x) = 0.5")) << reports.lines[0].toStdString();
    const CurveData& c = *p->curve(0);
    for (std::size_t i : {std::size_t(0), std::size_t(500000), std::size_t(999999)}) {
        const double x = c.x(i);
        EXPECT_NEAR(c.y(i), 0.5 * x * x - 3 * x + 7, 2e-3) << x;
    }
    p->undo();
    EXPECT_EQ(*p->curve(0), before);

    // A script waits for the fit: its result is there when the call is done.
    p->poly(1, "detrend", IdArray::all());
    waitForFits(*p);
    EXPECT_EQ(runningFits(*p), 0);
    EXPECT_NE(*p->curve(0), before);
}

// A curve changed while it was fitted keeps its new values and says so; a
// plot closed while it fits goes at once and its worker stops soon after.
TEST(PolyFit, LargeFitsMeetChangesAndClosing)
{
    auto p = makePlot();
    p->setCurveData(0, manyPoints(), true);
    Reports reports(*p);
    p->poly(3, "replace", IdArray::all());
    const CurveData other = curveOf({{0, 1}, {1, 2}, {2, 4}});
    p->setCurveData(0, other, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runningFits(*p) == 0; }, 60000));
    EXPECT_EQ(reports.lines, QStringList{"Error: C1 changed while it was fitted; the fit was not applied."});
    EXPECT_EQ(p->curve(0)->values.vec(), other.values.vec());

    // Order 50 of 400000 points takes many seconds: closing the plot tells
    // the worker to stop, and the pool is free again long before that.
    auto q = makePlot();
    q->setCurveData(0, manyPoints(400000), true);
    q->poly(50, "overlay", IdArray::all());
    EXPECT_EQ(runningFits(*q), 1);
    QTest::qWait(50);
    q.reset();
    EXPECT_TRUE(kro::platform::backgroundPool()->waitForDone(10000));
    QTest::qWait(10);
}
