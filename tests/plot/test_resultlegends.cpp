// The legends of result plots: every result curve has its entry under the
// id it has, and no entry names a curve the result plot does not hold.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <map>

#include "analysis_plots.h"
#include "core/settings.h"
#include "plot/plotdiag.h"
#include "plot_fixture.h"
#include "support/prompts.h"
#include "support/qtprinters.h"
#include "support/test_env.h"

using namespace plottest;

namespace {

using Entries = std::map<int, QString>;

// C1 "first", C3 "third" and C4 without a title: a gap in the ids and a
// curve the source's legend does not name.
std::unique_ptr<Plotter> sourcePlot()
{
    auto p = makePlot();
    p->setCurveData(0, sampledCurve(64, [](int i) { return std::sin(0.3 * i); }), false);
    p->setCurveData(2, sampledCurve(64, [](int i) { return std::cos(0.7 * i) + 0.01 * i; }), false);
    p->setCurveData(3, sampledCurve(64, [](int i) { return (i % 5) - 2.0; }), true);
    p->setCurveTitle(0, "first");
    p->setCurveTitle(2, "third");
    return p;
}

// Every entry of the legend, by the id it stands under.
Entries legendEntries(const Plotter& p)
{
    Entries e;
    for (int i = 0; i < p.legend()->count(); ++i)
        e[p.legend()->item(i)->m_id] = p.legend()->item(i)->text();
    return e;
}

// "C1: first" for each entry, for readable failures.
QStringList shown(const Entries& e)
{
    QStringList lines;
    for (const auto& [id, text] : e)
        lines << QStringLiteral("C%1: %2").arg(id + 1).arg(text);
    return lines;
}

std::vector<int> curveIds(const Plotter& p)
{
    std::vector<int> ids;
    for (const auto& [id, c] : p.curves())
        ids.push_back(id);
    return ids;
}

std::vector<int> entryIds(const Entries& e)
{
    std::vector<int> ids;
    for (const auto& [id, text] : e)
        ids.push_back(id);
    return ids;
}

} // namespace

TEST(ResultLegends, EveryResultCurveHasItsEntryUnderItsOwnId)
{
    kro::test::ScriptedPrompts prompts;
    const auto accept = [](QDialog*) { return int(QDialog::Accepted); };
    struct Case {
        const char* name;
        std::function<void(Plotter&)> run;
        Entries expected;
    } cases[] = {
        {"power spectral density", [&](Plotter& p) { prompts->answerDialog(accept); p.plotpsd(); },
         {{0, "first"}, {2, "third"}, {3, "C4"}}},
        {"oscillation power", [&](Plotter& p) { prompts->answerDialog(accept); p.plotoscpwr(); },
         {{0, "first"}, {2, "third"}, {3, "C4"}}},
        {"phase noise", [&](Plotter& p) { prompts->answerDialog(accept); p.plotphasenoise(); },
         {{0, "first"}, {2, "third"}, {3, "C4"}}},
        // The results are numbered afresh: C3's result is C2, C4's is C3.
        {"inverse FFT", [](Plotter& p) { p.plotifft(); }, {{0, "first"}, {1, "third"}, {2, "C4"}}},
        {"auto-correlation", [](Plotter& p) { p.plotacf(); },
         {{0, "Auto-Correlation (first)"}, {2, "Auto-Correlation (third)"}, {3, "Auto-Correlation (of C4)"}}},
        {"cross-correlation", [&](Plotter& p) { prompts->answerDialog(chooseRows({0, 1})); p.plotxcf(); },
         {{0, "Cross-Correlation"}}},
        {"convolution", [&](Plotter& p) { prompts->answerDialog(chooseRows({1, 2})); p.plotconv(); },
         {{0, "Convolution"}}},
        {"histogram", [&](Plotter& p) { prompts->answerInt(5); p.plothist(); },
         {{0, "first"}, {2, "third"}, {3, "C4"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = sourcePlot();
        ResultPlots results(*p);
        c.run(*p);
        ASSERT_EQ(results.made.size(), 1u);
        const Plotter& r = *results.last();
        const Entries entries = legendEntries(r);
        EXPECT_EQ(shown(entries), shown(c.expected));
        EXPECT_EQ(entryIds(entries), curveIds(r)) << "an entry for every curve and for nothing else";
        EXPECT_EQ(prompts->pending(), 0);
        // The source keeps its own legend.
        EXPECT_EQ(shown(legendEntries(*p)), shown({{0, "first"}, {2, "third"}}));
    }
}

// The deviations arrive in the order their jobs finish: each under its key,
// named after its source curve, an untitled one by its name.
TEST(ResultLegends, AllanDeviationsNameTheirSourceCurves)
{
    kro::test::clearSettingsStore();
    auto p = sourcePlot();
    QSignalSpy built(p.get(), &Plotter::newPlotterBuilt);
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerDialog([](QDialog*) { return int(QDialog::Accepted); });
        p->plotAdev();
    }
    ASSERT_EQ(built.size(), 1);
    std::unique_ptr<Plotter> r(built.at(0).at(0).value<Plotter*>());
    QElapsedTimer t;
    t.start();
    while ((r->adevRunning() || r->curves().size() < 3) && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(r->curves().size(), 3u);
    const Entries entries = legendEntries(*r);
    EXPECT_EQ(entryIds(entries), (std::vector<int>{0, 1, 2}));
    QStringList texts;
    for (const auto& [id, text] : entries)
        texts << text;
    texts.sort();
    EXPECT_EQ(texts, QStringList({"C4 (Normal)", "first (Normal)", "third (Normal)"}));
    kro::test::clearSettingsStore();
}
