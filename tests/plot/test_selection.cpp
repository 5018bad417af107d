// Curve selections: the prompts, ALL_CURVES, and the walk over a selection.
#include <gtest/gtest.h>

#include <QLabel>

#include <functional>

#include "plot_fixture.h"
#include "plot_signals.h"
#include "support/prompts.h"

using namespace plottest;

namespace {

// Each listed curve is (0, id), (1, id), so its y shows which curve it is. emptyId, when 0 or
// more, adds a curve with no points.
std::unique_ptr<Plotter> plotWith(std::initializer_list<int> ids, int emptyId = -1)
{
    auto p = makePlot();
    for (int id : ids)
        p->setCurveData(id, curveOf({{0, double(id)}, {1, double(id)}}), false);
    if (emptyId >= 0)
        p->setCurveData(emptyId, CurveData(), false);
    return p;
}

// Steps the cursor at through the selection and checks that each returned pointer is the stored
// curve for at.id. The walk stops after 21 visits, so a walk that never ends fails instead of
// hanging.
std::vector<int> visited(Plotter& p, const IdArray& ids)
{
    std::vector<int> order;
    Plotter::ListedCurve at;
    while (CurveData* c = p.nextListedCurve(ids, at)) {
        EXPECT_EQ(c, &p.curves().at(at.id));
        order.push_back(at.id);
        if (order.size() > 20)
            break;
    }
    return order;
}

} // namespace

TEST(CurveSelection, PromptsAskOnlyWhenTheCountDoesNotDecide)
{
    kro::test::ScriptedPrompts prompts;
    auto one = plotWith({4});
    bool ok = false;
    // The expected arrays put the count first: {1, 4} is the one curve 4. With a single curve it
    // is taken without a dialog and ok is set.
    EXPECT_EQ(one->promptCurves(true, &ok), (IdArray{1, 4}));
    EXPECT_TRUE(ok);

    auto two = plotWith({1, 6});
    EXPECT_EQ(two->promptExactCurves(2, 2, &ok), (IdArray{2, 1, 6}));
    EXPECT_TRUE(prompts->asked().empty());
}

TEST(CurveSelection, AllCurvesItemWithOthersGivesEveryCurve)
{
    kro::test::ScriptedPrompts prompts;
    auto p = plotWith({0, 2, 5});
    // With the All Curves row shown, row 0 is that row and rows 1.. are the curves in id order.
    // Choosing it together with others still gives all three curves.
    prompts->answerDialog(chooseRows({0, 1, 3}));  // All Curves, Curve 1, Curve 6
    EXPECT_EQ(p->promptCurves(true), (IdArray{3, 0, 2, 5}));

    prompts->answerDialog(chooseRows({1, 2}));
    // Without the All Curves row, rows 1 and 2 are curves 2 and 5.
    EXPECT_EQ(p->promptCurves(false), (IdArray{2, 2, 5}));
}

TEST(CurveSelection, CancelGivesAnEmptySelection)
{
    kro::test::ScriptedPrompts prompts;
    auto p = plotWith({0, 1, 2});
    bool ok = true;
    prompts->answerDialog(QDialog::Rejected);
    // A rejected dialog gives the empty selection {0} and clears ok, even though ok started true.
    EXPECT_EQ(p->promptExactCurves(2, 2, &ok), IdArray{0});
    EXPECT_FALSE(ok);
}

TEST(CurveSelection, ResolvingLeavesOutWhatNamesNoCurveAndSaysSo)
{
    // Missing ids are named as C(id + 1), once each, in the order first met; -1 shows as C0.
    // ALL_CURVES only means every curve in first place; later it is read as one more missing id.
    const struct {
        const char* name;
        std::vector<int> ids;
        std::vector<int> resolved;
        QString said;
    } cases[] = {
        {"every curve", {ALL_CURVES}, {0, 3}, ""},
        {"all first, the rest not read", {ALL_CURVES, 9}, {0, 3}, ""},
        {"a list is a set: a curve named twice is kept once, where first named", {3, 0, 3, 0}, {3, 0}, ""},
        {"one missing", {5, 3}, {3}, "Warning: C6 does not exist and was left out."},
        {"several missing, each named once", {7, 0, 5, 7, -1}, {0},
         "Warning: C8, C6 and C0 do not exist and were left out."},
        {"only missing", {5}, {}, "Warning: C6 does not exist and was left out."},
        {"all not first names no curve", {7, ALL_CURVES}, {}, "Warning: C8 and C2147483648 do not exist and were left out."},
    };
    // Only ids 0 and 3 exist, so 0 and 3 resolve and every other id is missing.
    auto p = plotWith({0, 3});
    Reports reports(*p);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        EXPECT_EQ(p->resolveCurveIdVector(c.ids), c.resolved);
        EXPECT_EQ(p->resolveCurveIds(IdArray::fromIds(c.ids)), IdArray::fromIds(c.resolved));
        // Each case resolves twice, once as a vector and once as an IdArray, so a warning is
        // expected twice. typed stays empty because the warning arrives as a plain line.
        const QStringList once = c.said.isEmpty() ? QStringList{} : QStringList{c.said, c.said};
        EXPECT_EQ(reports.lines, once);
        EXPECT_TRUE(reports.typed.empty());
    }
    // An empty selection stays empty, and ALL_CURVES on a plot with no curves resolves to the
    // empty selection, not to an error.
    EXPECT_EQ(p->resolveCurveIds(IdArray{0}), IdArray{0});
    auto empty = makePlot();
    EXPECT_EQ(empty->resolveCurveIds(IdArray::all()), IdArray{0});

    // A word that names no curve is named as it was written, once.
    IdArray written = IdArray::fromIds({ALL_CURVES - 1, 3, 8, ALL_CURVES - 1, ALL_CURVES - 1});
    // Entries 0, 3 and 4 hold the same id but entry 3 is written differently. The warning merges
    // entries by written text, not by id, so it names C99999999999 once and C١ separately. The
    // unwritten 8 shows as C9.
    written.setWritten(0, "C99999999999");
    written.setWritten(3, QString::fromUtf8("C١"));
    written.setWritten(4, "C99999999999");
    reports.clear();
    EXPECT_EQ(p->resolveCurveIds(written), (IdArray{1, 3}));
    EXPECT_EQ(reports.lines,
              QStringList{QString::fromUtf8("Warning: C99999999999, C9 and C١ do not exist and were left out.")});
}

// Unlike resolving, the walk reports nothing: missing ids are skipped silently, and duplicates are
// not merged.
TEST(CurveSelection, WalkingASelection)
{
    struct Case {
        const char* name;
        IdArray ids;
        std::vector<int> visits;
    };
    // (Curve 5 is empty: commands decide what their sizes need.)
    const std::vector<Case> cases = {
        {"an id that names no curve is passed over", IdArray{3, 0, 7, 1}, {0, 1}},
        {"an empty curve is visited", IdArray{2, 4, 1}, {4, 1}},
        {"all curves", IdArray{1, ALL_CURVES}, {0, 1, 2, 4, 5}},
        {"a curve listed twice is visited twice and the walk ends", IdArray{3, 0, 1, 0}, {0, 1, 0}},
        {"empty selection", IdArray{0}, {}},
    };
    for (const Case& c : cases) {
        // Curves 0, 1, 2 and 5 have points and curve 4 is empty. Each case gets a new plot and its
        // own Reports.
        auto p = plotWith({0, 1, 2, 5}, 4);
        Reports reports(*p);
        EXPECT_EQ(visited(*p, c.ids), c.visits) << c.name;
        EXPECT_TRUE(reports.typed.empty() && reports.lines.empty()) << c.name;
    }
}

// Each accepted addition emits autoCacheAvailable once, which the test counts as the undo copy
// being taken.
TEST(PromptedCurveOperations, AddPointGoesIntoEachChosenCurveInXOrder)
{
    kro::test::ScriptedPrompts prompts;
    auto p = plotWith({0, 2, 5});  // each curve: (0, id), (1, id)
    QSignalSpy cached(p.get(), &Plotter::autoCacheAvailable);

    prompts->answerDialog(chooseRows({0}));  // All Curves
    // x = 0.5 lands between the points at x 0 and x 1 of every chosen curve, so each curve becomes
    // (0, id), (0.5, -3), (1, id).
    prompts->answerDoublePair(std::pair(0.5, -3.0));
    p->on_addPoint();
    for (int id : {0, 2, 5})
        EXPECT_EQ(p->curve(id)->values, (std::vector<double>{0, double(id), 0.5, -3, 1, double(id)})) << id;
    const auto& asked = prompts->asked().back();
    EXPECT_EQ(asked.kind, kro::ScriptedPrompter::Kind::DoublePair);
    EXPECT_EQ(asked.title, "Insert Point");
    EXPECT_EQ(asked.text, "Enter x and y, and click ok.\nx\ny");
    EXPECT_EQ(asked.initial, 0.0);
    EXPECT_EQ(asked.minimum, -std::numeric_limits<double>::max());
    EXPECT_EQ(asked.maximum, std::numeric_limits<double>::max());
    EXPECT_EQ(cached.count(), 1);

    prompts->answerDialog(chooseRows({3}));  // Curve 6 only; the point goes after its last
    prompts->answerDoublePair(std::pair(2.0, 9.0));
    // x = 2 is past every x of curve 5, so the point is appended, and the unchosen curve 2 keeps
    // its 3 points (6 values).
    p->on_addPoint();
    EXPECT_EQ(p->curve(5)->values, (std::vector<double>{0, 5, 0.5, -3, 1, 5, 2, 9}));
    EXPECT_EQ(p->curve(2)->values.size(), 6u);

    // A cancelled point leaves the curves as they were (the undo copy is taken).
    prompts->answerDialog(chooseRows({1}));
    prompts->answerDoublePair(std::nullopt);
    p->on_addPoint();
    EXPECT_EQ(p->curve(0)->values.size(), 6u);
    // The count goes from 1 to 3: one copy for the second addition and one for the cancelled
    // point, taken before the point was asked for.
    EXPECT_EQ(cached.count(), 3);
    // Cancelled curves: no point asked, no undo copy.
    prompts->answerDialog(QDialog::Rejected);
    p->on_addPoint();
    EXPECT_EQ(cached.count(), 3);
    // Only the curve dialog was shown; no point was asked after it was rejected.
    EXPECT_EQ(prompts->asked().back().kind, kro::ScriptedPrompter::Kind::Dialog);
}

TEST(PromptedCurveOperations, RemoveCurvesWithoutASelectionAsks)
{
    kro::test::ScriptedPrompts prompts;
    auto p = plotWith({0, 2, 5});
    // Rows 1 and 3 are curves 0 and 5, so only curve 2 is left.
    prompts->answerDialog(chooseRows({1, 3}));  // Curve 1 and Curve 6
    p->removeCurves();
    ASSERT_EQ(p->curves().size(), 1u);
    EXPECT_EQ(p->curves().begin()->first, 2);
    EXPECT_EQ(prompts->asked().size(), 1u);

    p->setCurveData(7, curveOf({{0, 1}}), false);
    prompts->answerDialog(QDialog::Rejected);
    p->removeCurves();
    EXPECT_EQ(p->curves().size(), 2u) << "cancel removes nothing";

    p->removeCurve(7);
    // The one remaining curve, 2, is removed without a dialog, so the whole test asks only twice.
    p->removeCurves();  // one curve: taken without asking
    EXPECT_TRUE(p->curves().empty());
    EXPECT_EQ(prompts->asked().size(), 2u);
}

// The tools that ask for curves (or markers) name themselves in the
// dialog's title and say what to choose; with nothing to choose they say
// so in the transcript and open no dialog.
namespace {
struct ChoosingTool {
    const char* title;
    std::function<void(Plotter&)> run;
    // Either 1 or 2; the message and the plot built for the test depend on it.
    int needed;  // curves the tool needs
};

const std::vector<ChoosingTool>& choosingTools()
{
    // Built once and shared by both CurveChoice tests. The titles must match the dialog titles
    // exactly, arrows included.
    static const std::vector<ChoosingTool> tools = {
        {"Insert a point", [](Plotter& p) { p.on_addPoint(); }, 1},
        {"Remove curve(s)", [](Plotter& p) { p.removeCurves(); }, 1},
        {"Unwrap", [](Plotter& p) { p.unwrap(); }, 1},
        {"Differentiate", [](Plotter& p) { p.differentiate(); }, 1},
        {"Integrate", [](Plotter& p) { p.integrate(); }, 1},
        {"Cumulative Sum", [](Plotter& p) { p.cumulativeSum(); }, 1},
        {"nth-Difference", [](Plotter& p) { p.ndiff(); }, 1},
        {"Cross-correlation (XCF)", [](Plotter& p) { p.plotxcf(); }, 2},
        {"Convolution (CONV)", [](Plotter& p) { p.plotconv(); }, 2},
        {"Time-Interval \u2192 Frac. Frequency", [](Plotter& p) { p.timeintToFracfreq(); }, 1},
        {"Frac. Frequency \u2192 Time-Interval", [](Plotter& p) { p.fracFreqToTimeInt(); }, 1},
    };
    return tools;
}
} // namespace

TEST(CurveChoice, NothingToChooseIsSaidInsteadOfAnEmptyDialog)
{
    for (const ChoosingTool& tool : choosingTools()) {
        kro::test::ScriptedPrompts prompts;
        // One curve short of what the tool needs.
        auto p = tool.needed == 2 ? plotWith({3}) : makePlot();
        Reports reports(*p);
        tool.run(*p);
        EXPECT_TRUE(prompts->asked().empty()) << tool.title;
        const QString expected = tool.needed == 2 ? QString::fromUtf8(tool.title) + " needs 2 curves; the plot has only 1."
                                                  : QString::fromUtf8(tool.title) + " needs a curve; the plot has none.";
        EXPECT_TRUE(reports.lines.contains(expected)) << tool.title << ": " << reports.lines.join('|').toStdString();
    }

    kro::test::ScriptedPrompts prompts;
    auto p = plotWith({0});
    Reports reports(*p);
    // The first call sees no marker and the second, after one vertical marker at x 0.5, sees one;
    // both refuse, report and create no difference.
    p->addMarkerDiff();
    double at = 0.5;
    p->addVMarker(&at, false);
    p->addMarkerDiff();
    EXPECT_TRUE(prompts->asked().empty());
    EXPECT_EQ(reports.lines, (QStringList{"Marker: Add Delta needs 2 markers; the plot has none.",
                                          "Marker: Add Delta needs 2 markers; the plot has only 1."}));
    EXPECT_TRUE(p->markerDiffs().empty());
}

TEST(CurveChoice, TheDialogNamesTheToolAndWhatToChoose)
{
    for (const ChoosingTool& tool : choosingTools()) {
        kro::test::ScriptedPrompts prompts;
        auto p = plotWith({0, 1, 2});
        // nth-Difference asks for its order before any curve. Queuing a rejection first makes that
        // prompt consume it, leaving the next answer for the curve dialog.
        if (QString(tool.title) == "nth-Difference")
            prompts->answerDialog(QDialog::Rejected);  // the order is asked first: cancel it
        QString question;
        // Records the selector's question and returns Rejected so no tool changes the plot. With
        // KRO_PICTURES set, it also saves a screenshot named by the first six characters of the
        // title.
        prompts->answerDialog([&](QDialog* d) {
            auto* s = dynamic_cast<CurveSelector*>(d);
            if (s)
                question = s->question()->text();
            if (const QString out = qEnvironmentVariable("KRO_PICTURES"); s && !out.isEmpty()) {
                s->adjustSize();
                s->grab().save(QStringLiteral("%1/choice-%2.png").arg(out).arg(QString(tool.title).left(6)));
            }
            return int(QDialog::Rejected);
        });
        if (QString(tool.title) == "nth-Difference") {
            // The order dialog comes first; with it cancelled no curve is asked.
            tool.run(*p);
            ASSERT_EQ(prompts->asked().size(), 1u);
            // Given an order, ndiff goes straight to the curve dialog, which consumes the
            // recording answer.
            p->ndiff(1);
            EXPECT_EQ(prompts->asked().back().title, "nth-Difference");
            EXPECT_EQ(question, "Choose one or more curves:");
            continue;
        }
        tool.run(*p);
        ASSERT_FALSE(prompts->asked().empty()) << tool.title;
        // The first prompt must be the tool's own dialog, titled with its name.
        EXPECT_EQ(prompts->asked().front().title, QString::fromUtf8(tool.title));
        EXPECT_EQ(question, tool.needed == 2 ? "Choose 2 curves:" : "Choose one or more curves:") << tool.title;
    }
}
