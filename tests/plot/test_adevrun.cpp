// The Allan-deviation run of a plot: the dialog preset from the curves and
// settings, the labelled logarithmic result plot, result curves arriving
// from the engine's threads, progress, completion, cancelling; and the
// power-law noise curve.
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/adevprompt.h"
#include "analysis/adevthread.h"
#include "analysis/noisegendiag.h"
#include "core/settings.h"
#include "plot/actionlabel.h"
#include "plot/plotdiag.h"
#include "plot/rotlabel.h"
#include "plot_fixture.h"
#include "plot_signals.h"
#include "support/prompts.h"
#include "support/test_env.h"
#include "support/plotprobe.h"

using namespace plottest;

namespace {

// Standard normal samples from a fixed seed. Each test gets the same series on every run, and
// different seeds give distinct curves.
std::vector<double> phase(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> g;
    std::vector<double> x(n);
    for (double& v : x)
        v = g(rng);
    return x;
}

// Places the samples at x = i * spacing. The run presets tau from this spacing: 0.5 with an x unit
// of ms becomes 0.0005, and without a unit it stays 0.5.
CurveData curveOfPhase(const std::vector<double>& y, double spacing)
{
    CurveData c;
    for (std::size_t i = 0; i < y.size(); ++i)
        c.append(double(i) * spacing, y[i]);
    return c;
}

// Normal Allan deviation by its definition: the series decimated by u.
double plainAdev(const std::vector<double>& x, std::size_t u, double tau0)
{
    double s = 0;
    std::size_t m = 0;
    // Stepping i by u keeps the second differences from overlapping. With 200 samples and u = 32,
    // i takes 0, 32, 64, 96 and 128, so m = 5.
    for (std::size_t i = 0; i + 2 * u < x.size(); i += u, ++m)
        s += std::pow(x[i + 2 * u] - 2 * x[i + u] + x[i], 2);
    const double tau = double(u) * tau0;
    // The sum of squared second differences is divided by 2 tau² m, and the root of that is
    // returned.
    return std::sqrt(s / (2 * tau * tau * double(m)));
}

// Overlapping Allan deviation by its definition: every second difference
// at spacing u.
double overlappingAdev(const std::vector<double>& x, std::size_t u, double tau0)
{
    double s = 0;
    // Every start index from 0 to N - 2u - 1 is used. With N = 200 and u = 32, that is 136 terms.
    const std::size_t m = x.size() - 2 * u;
    for (std::size_t i = 0; i < m; ++i)
        s += std::pow(x[i + 2 * u] - 2 * x[i + u] + x[i], 2);
    const double tau = double(u) * tau0;
    return std::sqrt(s / (2 * tau * tau * double(m)));
}

// Waits (processing events) until the condition holds, up to 20 s.
template <typename Cond>
bool waitFor(Cond cond)
{
    QElapsedTimer t;
    t.start();
    // Events are processed in slices of up to 20 ms, so results posted from the engine's threads
    // are delivered while the test waits.
    while (!cond() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The condition is checked once more after the deadline, so a success that arrives at the last
    // moment still counts.
    return cond();
}

// Runs plotAdev on the plot with the dialog accepted (after an optional
// change), and returns the result plot (owned by the caller).
std::unique_ptr<Plotter> runAdev(Plotter& p, std::function<void(ADevPrompt&)> change = {})
{
    // The result plot is only known through newPlotterBuilt, so the spy must exist before plotAdev
    // runs.
    QSignalSpy built(&p, &Plotter::newPlotterBuilt);
    kro::test::ScriptedPrompts prompts;
    // The scripted answer lets the caller read or change the dialog, cast as an ADevPrompt, before
    // it is accepted.
    prompts->answerDialog([change](QDialog* d) {
        if (change)
            change(*static_cast<ADevPrompt*>(d));
        return int(QDialog::Accepted);
    });
    p.plotAdev();
    if (built.isEmpty())
        return nullptr;
    // The plot pointer taken from the signal is wrapped here, so the result plot is deleted when
    // the caller's pointer goes.
    return std::unique_ptr<Plotter>(built.at(0).at(0).value<Plotter*>());
}

class AdevRun : public ::testing::Test {
protected:
    // Settings are cleared before and after each test, so the statistic and interval one test
    // writes never preset another's dialog.
    void SetUp() override { kro::test::clearSettingsStore(); }
    void TearDown() override { kro::test::clearSettingsStore(); }
};

} // namespace

TEST_F(AdevRun, ResultPlotReceivesEveryCurveScaledByTheYUnit)
{
    // The dialog takes its statistics and interval choices from these stored settings.
    writeSetting("adevstatistic", QVariant(NORMAL | OVERLAPPING));
    writeSetting("adevinterval", QVariant(OCTAVE));
    auto p = makePlot();
    const std::vector<double> y1 = phase(200, 1), y2 = phase(200, 2);
    p->setCurveData(0, curveOfPhase(y1, 0.5), false);
    p->setCurveData(1, curveOfPhase(y2, 0.5), false);
    p->setCurveTitle(0, "Curve 1");
    p->setCurveTitle(1, "Curve 2");
    // The ns y unit scales every deviation by 1e-9. The ms x unit turns the 0.5 spacing into a tau
    // of 0.0005 seconds.
    p->yLabel("ns", SET);
    p->xLabel("ms", SET);
    QSignalSpy started(p.get(), &Plotter::adevstarted);

    std::vector<AdevRequest> preset;
    QString tabText;
    QColor tabColour;
    auto result = runAdev(*p, [&](ADevPrompt& d) {
        preset = d.requests();
        // The dialog's tab at index 2 is expected to carry the second curve's short name C2, in
        // that curve's line colour.
        tabText = d.m_tabBar->tabText(2);
        tabColour = d.m_tabBar->tabTextColor(2);
    });
    ASSERT_TRUE(result);
    // The dialog was preset from the settings and the sample interval.
    ASSERT_EQ(preset.size(), 2u);
    EXPECT_EQ(preset[0].types, NORMAL | OVERLAPPING);
    EXPECT_EQ(preset[0].interval, OCTAVE);
    EXPECT_EQ(preset[1].curve, 1);
    EXPECT_DOUBLE_EQ(preset[1].tau, 0.0005);
    EXPECT_EQ(tabText, "C2");
    EXPECT_EQ(tabColour.rgb() & 0xFFFFFF, p->curve(1)->attributes.lineColor.rgb());

    ASSERT_EQ(started.size(), 1);
    // The source plot emits adevstarted once, with the new result plot as its argument.
    EXPECT_EQ(started.at(0).at(0).value<const Plotter*>(), result.get());
    QSignalSpy stopped(result.get(), &Plotter::adevstopped);
    // Completion comes from the engine's threads, so the test waits with events processed until
    // adevstopped arrives.
    ASSERT_TRUE(waitFor([&] { return !stopped.isEmpty(); }));

    EXPECT_TRUE(result->adevRuns().empty());
    EXPECT_TRUE(result->switches().logX);
    EXPECT_TRUE(result->switches().logY);
    EXPECT_EQ(result->titleLabel()->plainText(), "Stability");
    EXPECT_EQ(result->yLabelWidget()->plainText(), "Deviations");
    EXPECT_EQ(result->messageOverlay()->text(), "Allan Deviation computations complete.");
    // Two curves, each with two statistics, give four result curves.
    ASSERT_EQ(result->curves().size(), 4u);
    std::map<QString, int> idByTitle;
    for (const auto& [id, title] : result->curveTitles())
        idByTitle[title] = id;
    // Every result curve holds its deviations: u = 1 .. 32 while 4u < 200.
    const struct {
        const char* title;
        const std::vector<double>& y;
        double (*deviation)(const std::vector<double>&, std::size_t, double);
    } wanted[] = {
        {"Curve 1 (Normal)", y1, plainAdev},
        {"Curve 2 (Normal)", y2, plainAdev},
        {"Curve 1 (Overlapping)", y1, overlappingAdev},
        {"Curve 2 (Overlapping)", y2, overlappingAdev},
    };
    for (const auto& w : wanted) {
        SCOPED_TRACE(w.title);
        ASSERT_TRUE(idByTitle.count(w.title));
        const CurveData* c = result->curve(idByTitle[w.title]);
        EXPECT_TRUE(c->attributes.showPoints);
        // Octave spacing doubles u: 1, 2, 4, 8, 16, 32. u = 64 is left out because 4 * 64 = 256 is
        // not below 200.
        ASSERT_EQ(c->pointCount(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            const std::size_t u = std::size_t(1) << i;
            // x is the averaging time u * tau0. The last point is 32 * 0.0005 = 0.016 s.
            EXPECT_DOUBLE_EQ(c->x(i), double(u) * 0.0005);
            // The reference is computed on the raw series and scaled by 1e-9 for the ns unit. The
            // engine must match it to a relative 1e-12.
            const double want = 1e-9 * w.deviation(w.y, u, 0.0005);
            EXPECT_NEAR(c->y(i), want, 1e-12 * want);
        }
    }
    // The finished curves are both the undo copy and the user cache.
    EXPECT_TRUE(result->autoCacheFilled());
}

// The result plot's title and y label follow the statistics chosen, while the x label stays the
// same.
TEST_F(AdevRun, LabelsFollowTheChosenStatistics)
{
    struct Case {
        int types;
        const char* yLabel;
        const char* title;
    };
    const Case cases[] = {
        {TIME, "Time Deviation", "Time Stability"},
        {MTIE, "MTIE (sec)", "Time Stability"},
        {HADAMARD, "Hadamard Deviation", "Frequency Stability"},
        {0, "Deviations", "Stability"},  // nothing to compute: ends at once
    };
    for (const Case& c : cases) {
        writeSetting("adevstatistic", QVariant(c.types));
        auto p = makePlot();
        p->setCurveData(0, curveOfPhase(phase(40, 3), 1), false);
        auto result = runAdev(*p);
        ASSERT_TRUE(result);
        QSignalSpy stopped(result.get(), &Plotter::adevstopped);
        // Waiting for the run list to empty also covers the run with no statistic, which may
        // already have ended before the wait starts.
        ASSERT_TRUE(waitFor([&] { return result->adevRuns().empty(); }));
        EXPECT_EQ(result->yLabelWidget()->plainText(), c.yLabel);
        EXPECT_EQ(result->titleLabel()->plainText(), c.title);
        EXPECT_EQ(result->xLabelWidget()->plainText(), "Averaging Time, τ, Seconds");
        // Each run emits exactly one stop, even when it ends at once.
        EXPECT_EQ(stopped.size(), 1);
    }
}

// A curve with a NaN still gives a result curve, plus a typed message. A curve whose counts do not
// match stops before any dialog, with one transcript line.
TEST_F(AdevRun, BadCurvesEndWithAMessageOrAnEmptyCurve)
{
    writeSetting("adevstatistic", QVariant(OVERLAPPING));
    std::vector<double> withNan = phase(40, 5);
    // A single NaN sample among 40 makes every deviation non-finite, yet the result curve is
    // expected to keep 4 points.
    withNan[7] = std::nan("");
    CurveData odd = curveOfPhase(phase(40, 6), 1);
    // values gets one entry more than the appended points, so the numbers of x and y values no
    // longer match.
    odd.values.push_back(3.0);
    struct Case {
        const char* name;
        CurveData curve;
        std::size_t points;   // of the result curve
        const char* message;  // a transcript line starting so, or a typed message
    };
    const Case cases[] = {
        {"NaN", curveOfPhase(withNan, 1), 4,
         "Curve 1 (Overlapping): the curve holds values that are not finite numbers, and so do its deviations."},
        {"odd count", odd, 0, "Error: Critical Error: Curve has mismatched number of x and y points!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makePlot();
        p->setCurveData(0, CurveData(c.curve), false);
        p->setCurveTitle(0, "Curve 1");
        Reports source(*p);
        std::unique_ptr<Reports> reports;
        // Reports for the result plot can only be attached once it exists, so they are made inside
        // the newPlotterBuilt handler.
        QObject::connect(p.get(), &Plotter::newPlotterBuilt, [&](Plotter* r) { reports = std::make_unique<Reports>(*r); });
        if (QString(c.name) == "odd count") {
            // The curve cannot be read: no dialog (any prompt would fail the
            // test), no result plot.
            QSignalSpy built(p.get(), &Plotter::newPlotterBuilt);
            p->plotAdev();
            EXPECT_TRUE(built.isEmpty());
            ASSERT_EQ(source.lines.size(), 1);
            EXPECT_TRUE(source.lines[0].startsWith(c.message)) << source.lines[0].toStdString();
            continue;
        }
        auto result = runAdev(*p);
        ASSERT_TRUE(result);
        ASSERT_TRUE(waitFor([&] { return result->adevRuns().empty(); }));
        EXPECT_EQ(result->messageOverlay()->text(), "Allan Deviation computations complete.");
        ASSERT_EQ(result->curves().size(), 1u);
        EXPECT_EQ(result->curves().begin()->second.pointCount(), c.points);
        // The NaN note is expected among the typed messages, not in the result plot's transcript.
        EXPECT_TRUE(reports->lines.isEmpty());
        if (c.message) {
            EXPECT_TRUE(reports->texts().contains(c.message)) << reports->texts().join("|").toStdString();
        }
    }
}

// An empty result curve always has a transcript line that says why, while statistics that do yield
// values keep their points.
TEST_F(AdevRun, EmptyResultCurvesAreAlwaysExplained)
{
    writeSetting("adevinterval", QVariant(OCTAVE));
    std::vector<double> ramp(40);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 3.0 * double(i);
    struct Case {
        const char* name;
        std::vector<double> y;
        int types;
        QStringList lines;  // transcript of the result plot
        std::map<QString, std::size_t> points; // of every result curve, by title
    };
    const QString zero = "every value is exactly 0 (constant or evenly rising data), which a logarithmic axis "
                         "cannot show.";
    const Case cases[] = {
        {"constant", std::vector<double>(40, 2.0), NORMAL | MTIE,
         {"No Allan deviation points for C1 (Normal): " + zero, "No Allan deviation points for C1 (MTIE): " + zero},
         {{"Curve 1 (Normal)", 0}, {"Curve 1 (MTIE)", 0}}},
        // The MTIE of a ramp of slope 3 is 3u: only the deviations are empty.
        {"ramp", ramp, OVERLAPPING | HADAMARD | MTIE,
         {"No Allan deviation points for C1 (Overlapping): " + zero,
          "No Allan deviation points for C1 (Hadamard): " + zero},
         {{"Curve 1 (Overlapping)", 0}, {"Curve 1 (Hadamard)", 0}, {"Curve 1 (MTIE)", 6}}},
        // Three points: too few for a deviation (4u < N), enough for MTIE.
        {"three points", {1.0, 4.0, 2.0}, NORMAL | MTIE,
         {"No Allan deviation points for C1 (Normal): the curve has 3 point(s); this statistic needs at least 5."},
         {{"Curve 1 (Normal)", 0}, {"Curve 1 (MTIE)", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSetting("adevstatistic", QVariant(c.types));
        auto p = makePlot();
        p->setCurveData(0, curveOfPhase(c.y, 1), false);
        p->setCurveTitle(0, "Curve 1");
        std::unique_ptr<Reports> reports;
        QObject::connect(p.get(), &Plotter::newPlotterBuilt,
                         [&](Plotter* r) { reports = std::make_unique<Reports>(*r); });
        auto result = runAdev(*p);
        ASSERT_TRUE(result);
        ASSERT_TRUE(waitFor([&] { return result->adevRuns().empty(); }));
        // The transcript order depends on which job finishes first, so both lists are sorted
        // before they are compared.
        QStringList lines = reports->lines;
        lines.sort();
        QStringList want = c.lines;
        want.sort();
        EXPECT_EQ(lines, want) << lines.join("|").toStdString();
        // Every statistic asked for has its curve: empty where the
        // transcript explains why, with its points elsewhere.
        std::map<QString, std::size_t> points;
        for (const auto& [id, title] : result->curveTitles())
            points[title] = result->curve(id) ? result->curve(id)->pointCount() : std::size_t(-1);
        EXPECT_EQ(points, c.points);
    }
    // The MTIE values of the ramp, by definition: the largest range of u + 1
    // samples of slope 3 is 3u.
    writeSetting("adevstatistic", QVariant(MTIE));
    auto p = makePlot();
    p->setCurveData(0, curveOfPhase(ramp, 1), false);
    auto result = runAdev(*p);
    ASSERT_TRUE(result);
    ASSERT_TRUE(waitFor([&] { return result->adevRuns().empty(); }));
    const CurveData* mtie = result->curve(0);
    ASSERT_EQ(mtie->pointCount(), 6u); // u = 1 .. 32 while u < 40
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(mtie->y(i), 3.0 * double(std::size_t(1) << i));
}

// Curves with fewer than two points are reported by short name and get no dialog page. If nothing
// usable is left, no dialog is shown at all.
TEST_F(AdevRun, CurvesOfFewerThanTwoPointsAreNamedAndLeftOut)
{
    writeSetting("adevstatistic", QVariant(NORMAL));
    {
        // Only curves too short: no dialog (any prompt would fail the test).
        auto p = makePlot();
        p->setCurveData(0, curveOfPhase({1.5}, 1), false);
        // The empty curve at id 2 is named C3, the id plus one.
        p->setCurveData(2, CurveData(), false);
        Reports reports(*p);
        QSignalSpy built(p.get(), &Plotter::newPlotterBuilt);
        p->plotAdev();
        EXPECT_TRUE(built.isEmpty());
        // Both short curves are reported in one transcript line, joined by a newline.
        EXPECT_EQ(reports.lines,
                  QStringList{"C1 has too few points for the Allan deviations (1; at least 2 are needed).\n"
                              "C3 has too few points for the Allan deviations (0; at least 2 are needed)."});
    }
    // Beside a usable curve: its page alone, and no "nan" tau anywhere.
    auto p = makePlot();
    p->setCurveData(0, curveOfPhase({1.5}, 1), false);
    p->setCurveData(1, curveOfPhase(phase(40, 3), 0.5), false);
    Reports reports(*p);
    std::vector<AdevRequest> preset;
    auto result = runAdev(*p, [&](ADevPrompt& d) { preset = d.requests(); });
    ASSERT_TRUE(result);
    ASSERT_EQ(preset.size(), 1u);
    EXPECT_EQ(preset[0].curve, 1);
    // Without an x unit, the 0.5 spacing is taken as tau unchanged.
    EXPECT_EQ(preset[0].tau, 0.5);
    EXPECT_EQ(reports.lines,
              QStringList{"C1 has too few points for the Allan deviations (1; at least 2 are needed)."});
    ASSERT_TRUE(waitFor([&] { return result->adevRuns().empty(); }));
    EXPECT_EQ(result->curves().size(), 1u);
}

TEST_F(AdevRun, ResultIdsFollowTheRequestInEveryRun)
{
    // A long C1 and a short C2: C2's jobs finish first, yet C1's statistics
    // come first, each curve's in the dialog's order.
    writeSetting("adevstatistic", QVariant(OVERLAPPING | MODIFIED | TIME | HADAMARD));
    writeSetting("adevinterval", QVariant(ALL_TAU));
    auto p = makePlot();
    p->setCurveData(0, curveOfPhase(phase(20000, 1), 1), false);
    p->setCurveData(1, curveOfPhase(phase(60, 2), 1), false);
    p->setCurveTitle(0, "Long");
    p->setCurveTitle(1, "Short");
    const std::map<int, QString> expected = {
        {0, "Long (Overlapping)"}, {1, "Long (Modified)"},  {2, "Long (Time)"},  {3, "Long (Hadamard)"},
        {4, "Short (Overlapping)"}, {5, "Short (Modified)"}, {6, "Short (Time)"}, {7, "Short (Hadamard)"},
    };
    // Three runs of the same plot check that the ids never depend on thread timing.
    for (int run = 0; run < 3; ++run) {
        auto result = runAdev(*p);
        ASSERT_TRUE(result);
        ASSERT_TRUE(waitFor([&] { return result->adevRuns().empty(); }));
        EXPECT_EQ(result->curveTitles(), expected) << "run " << run;
        // The legend lists them in id order.
        for (const auto& [id, title] : expected)
            EXPECT_EQ(result->legend()->itemText(id), title);
    }
}

// A rejected dialog neither builds a result plot nor emits adevstarted.
TEST_F(AdevRun, RejectedDialogMakesNothing)
{
    auto p = makePlot();
    p->setCurveData(0, curveOfPhase(phase(40, 3), 1), false);
    QSignalSpy built(p.get(), &Plotter::newPlotterBuilt);
    QSignalSpy started(p.get(), &Plotter::adevstarted);
    kro::test::ScriptedPrompts prompts;
    prompts->answerDialog(QDialog::Rejected);
    p->plotAdev();
    EXPECT_TRUE(built.isEmpty());
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(AdevRun, CancellingKeepsThePartialCurves)
{
    writeSetting("adevstatistic", QVariant(OVERLAPPING | MODIFIED));
    writeSetting("adevinterval", QVariant(ALL_TAU));
    auto p = makePlot();
    // 300000 samples keep the run busy long enough for it to be cancelled while factors are still
    // being computed.
    p->setCurveData(0, curveOfPhase(phase(300000, 4), 1), false);
    auto result = runAdev(*p);
    ASSERT_TRUE(result);
    // The first progress text shows that factors are being computed.
    ASSERT_TRUE(waitFor([&] { return result->messageOverlay() && result->messageOverlay()->text().contains("C1 - "); }));
    QSignalSpy stopped(result.get(), &Plotter::adevstopped);
    for (AdevThread* t : result->adevRuns())
        t->cancel();
    ASSERT_TRUE(waitFor([&] { return result->adevRuns().empty(); }));
    EXPECT_EQ(result->messageOverlay()->text(), "Allan Deviation computations complete.");
    // Both statistics keep their curves after the cancel, holding only what was computed so far.
    EXPECT_EQ(result->curves().size(), 2u);
    for (const auto& [id, c] : result->curves())
        EXPECT_LT(c.pointCount(), 74999u);  // far from the 74999 factors of a full run
    EXPECT_EQ(stopped.size(), 1);
}

TEST_F(AdevRun, EventsStoreCurvesShowProgressAndFinish)
{
    // An engine that is not started: the test posts its events.
    auto p = makePlot();
    CurveMap none;
    // The engine is built with no curves and never started. Pushing it into the plot's run list
    // makes the plot accept events from it as from a live run.
    auto* engine = new AdevThread(p.get(), none, {}, 1.0);
    PlotProbe::adevThreads(p).push_back(engine);
    engine->m_results[0] = curveOfPhase({3, 2, 1}, 1);
    engine->m_results[1] = curveOfPhase({5, 4}, 1);
    engine->m_results[1].attributes.showLine = false;
    // Progress lines are kept per job key and shown in key order, one per line of the overlay.
    engine->m_progress = {{0, "C1 - Normal : 50.0%"}, {1, "C1 - MTIE : 5.0%"}};
    Reports reports(*p);
    QSignalSpy stopped(p.get(), &Plotter::adevstopped);

    AdevUpdateEvent progress(ADEVEVENT::PROGRESS, engine);
    QCoreApplication::sendEvent(p.get(), &progress);
    ASSERT_TRUE(p->messageOverlay());
    EXPECT_EQ(p->messageOverlay()->text(), "C1 - Normal : 50.0%\nC1 - MTIE : 5.0%");
    // Changing one entry and resending the event replaces just that line of the overlay.
    engine->m_progress[1] = "C1 - MTIE : 100.0%";
    QCoreApplication::sendEvent(p.get(), &progress);
    EXPECT_EQ(p->messageOverlay()->text(), "C1 - Normal : 50.0%\nC1 - MTIE : 100.0%");

    // The result for id 1 is sent before id 0. The plot is expected to store each under the id the
    // event carries, not in arrival order.
    AdevUpdateEvent result1(ADEVEVENT::RESULT, engine, &engine->m_results[1], "A (MTIE)", 1);
    // zeroSums = 2 tells the plot that two averaging times were dropped for a zero deviation,
    // which it reports as an INFO line.
    result1.zeroSums = 2;
    QCoreApplication::sendEvent(p.get(), &result1);
    AdevUpdateEvent result0(ADEVEVENT::RESULT, engine, &engine->m_results[0], "A (Normal)", 0);
    QCoreApplication::sendEvent(p.get(), &result0);
    ASSERT_EQ(p->curves().size(), 2u);
    EXPECT_TRUE(p->curve(0)->attributes.showPoints);
    // The curve with its line and the one without it get different legend styles.
    EXPECT_EQ(p->legend()->findItem(0)->m_style, 6);
    EXPECT_EQ(p->legend()->findItem(1)->m_style, 5);
    EXPECT_EQ(p->curveTitles().at(1), "A (MTIE)");
    EXPECT_TRUE(reports.has(ZEVOVE::INFO, "A (MTIE): 2 averaging time(s) left out: the deviation there is exactly 0, "
                                          "which a logarithmic axis cannot show."));

    AdevUpdateEvent done(ADEVEVENT::DONE, engine);
    // DONE takes the engine off the run list, emits adevstopped once and starts the timer for the
    // completion message.
    QCoreApplication::sendEvent(p.get(), &done);
    EXPECT_TRUE(p->adevRuns().empty());
    EXPECT_EQ(stopped.size(), 1);
    EXPECT_EQ(p->messageOverlay()->text(), "Allan Deviation computations complete.");
    EXPECT_TRUE(PlotProbe::messageTimer(p)->isActive());
    // Undo after a change brings back exactly the two result curves.
    p->removeCurve(0);
    p->undo();
    EXPECT_EQ(p->curves().size(), 2u);
}

// ---- Noise ----------------------------------------------------------------

namespace {
// Every magnitude is cleared and only the one at index 2 is set. accept is then invoked, so the
// dialog's own handling sets the result the scripted answer returns.
void fillNoiseDialog(QDialog* d, const char* whiteFm, const char* points, const char* tau)
{
    auto* n = static_cast<NoiseGenDiag*>(d);
    for (QLineEdit* e : n->m_magnitudeEdits)
        e->setText("0");
    n->m_magnitudeEdits[2]->setText(whiteFm);
    n->m_pointsEdit->setText(points);
    n->m_tauEdit->setText(tau);
    QMetaObject::invokeMethod(n, "accept");
}
} // namespace

TEST(NoiseCurve, AddsNoiseAtTheLowestFreeId)
{
    auto p = makePlot();
    // Ids 0 and 2 are taken, so the noise curve must go to id 1, the lowest free one.
    p->setCurveData(0, curveOf({{0, 0}, {1, 1}}), false);
    p->setCurveData(2, curveOf({{0, 0}, {1, 1}}), false);
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerDialog([](QDialog* d) {
            fillNoiseDialog(d, "1e-9", "1000", "1");
            return d->result();
        });
        p->buildNoise();
    }
    ASSERT_TRUE(p->curve(1));
    EXPECT_EQ(p->curveTitles().at(1), "Noise");
    ASSERT_EQ(p->curve(1)->pointCount(), 1000u);
    for (std::size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(p->curve(1)->x(i), double(i));
    EXPECT_FALSE(p->messageOverlay());

    // The dialog keeps its entries; cancelling changes nothing.
    QPointer<NoiseGenDiag> dialog = PlotProbe::noiseDialog(p);
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerDialog(QDialog::Rejected);
        p->buildNoise();
    }
    EXPECT_EQ(PlotProbe::noiseDialog(p), dialog.data());
    EXPECT_EQ(dialog->m_pointsEdit->text(), "1000");
    EXPECT_EQ(p->curves().size(), 3u);
    EXPECT_FALSE(p->messageOverlay());
}

// A point count of 0 makes the generator fail. The error goes into the transcript, no curve is
// stored and no overlay is shown.
TEST(NoiseCurve, GeneratorErrorsAreReportedAndStoreNothing)
{
    auto p = makePlot();
    Reports reports(*p);
    kro::test::ScriptedPrompts prompts;
    prompts->answerDialog([](QDialog* d) {
        fillNoiseDialog(d, "1e-9", "0", "1");
        return d->result();
    });
    p->buildNoise();
    EXPECT_TRUE(p->curves().empty());
    EXPECT_EQ(reports.lines, QStringList{"Error: Unable to run FFT. Invalid size.."});
    EXPECT_FALSE(p->messageOverlay());
}
