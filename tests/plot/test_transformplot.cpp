// In-place transforms and trimming on a plot: which curves they take (the
// list, every curve, or the user's choice), the reports, cancelling, and
// the undo copy that restores every curve bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "plot/plot_fixture.h"
#include "plot/plot_signals.h"
#include "support/prompts.h"

using namespace plottest;

namespace {

std::unique_ptr<Plotter> twoCurves()
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 1}, {1, 2}, {2, 3}}), false);
    p->setCurveData(1, curveOf({{0, 10}, {1, 11}}), true);
    return p;
}

std::vector<double> ys(const CurveData& c)
{
    std::vector<double> y;
    for (std::size_t i = 0; i < c.pointCount(); ++i)
        y.push_back(c.y(i));
    return y;
}

} // namespace

TEST(PlotTransforms, EachOperationWithItsListAndUndo)
{
    struct Case {
        const char* name;
        std::function<void(Plotter&)> run;
        std::vector<double> y1, y2;
    };
    const Case cases[] = {
        {"normalize(0, 1, C1)", [](Plotter& p) { p.normalize(0, 1, IdArray{1, 0}); }, {0, 0.5, 1}, {10, 11}},
        {"normalize()", [](Plotter& p) { p.normalize(); }, {-1, 0, 1}, {-1, 1}},
        {"removeMean(C2)", [](Plotter& p) { p.removeMean(IdArray{1, 1}); }, {1, 2, 3}, {-0.5, 0.5}},
        {"removeMeanAggr(C1)", [](Plotter& p) { p.removeMeanAggr(IdArray{1, 0}); }, {1 - 5.4, 2 - 5.4, 3 - 5.4}, {10, 11}},
        {"cumulativeSum(all)", [](Plotter& p) { p.cumulativeSum(IdArray::all()); }, {1, 3, 6}, {10, 21}},
        {"integrate(C1)", [](Plotter& p) { p.integrate(IdArray{1, 0}); }, {0, 1.5, 4}, {10, 11}},
        {"differentiate(C1)", [](Plotter& p) { p.differentiate(IdArray{1, 0}); }, {1, 1, 1}, {10, 11}},
    };
    for (const Case& c : cases) {
        auto p = twoCurves();
        const CurveMap before = p->curves();
        c.run(*p);
        for (int id : {0, 1}) {
            const std::vector<double> got = ys(p->curves().at(id)), want = id == 0 ? c.y1 : c.y2;
            ASSERT_EQ(got.size(), want.size()) << c.name;
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i], want[i], 1e-12) << c.name << " C" << id + 1 << " " << i;
        }
        p->undo();
        EXPECT_EQ(p->curves(), before) << c.name;
    }
}

// norm where the range overflows: the values of the closed form
// (y - min) / (max - min) * (b - a) + a, no NaN and no word; bounds that
// are no number would make no number of any value: refused, nothing changes.
TEST(PlotTransforms, NormalizeValuesNearTheLargestDouble)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, -1.7e308}, {1, 0}, {2, 1.7e308}}), true);
    Reports reports(*p);
    p->normalize(0, 1, IdArray{1, 0});
    EXPECT_EQ(ys(p->curves().at(0)), (std::vector<double>{0, 0.5, 1}));
    EXPECT_TRUE(reports.lines.isEmpty()) << reports.lines.join('\n').toStdString();
    p->normalize(-1e308, 1e308, IdArray{1, 0});
    EXPECT_EQ(ys(p->curves().at(0)), (std::vector<double>{-1e308, 0, 1e308}));

    const CurveMap before = p->curves();
    for (const auto& [a, b] : {std::pair{std::nan(""), 1.0}, std::pair{0.0, HUGE_VAL}}) {
        reports.clear();
        p->normalize(a, b, IdArray{1, 0});
        ASSERT_EQ(reports.lines.size(), 1);
        EXPECT_TRUE(reports.lines[0].startsWith(QStringLiteral("Error (norm): The range "))) << reports.lines[0].toStdString();
        EXPECT_TRUE(reports.lines[0].endsWith(QStringLiteral(" must be two finite numbers. No curve was changed.")));
        EXPECT_EQ(p->curves(), before);
    }
}

// norm of a curve it cannot scale (no spread, or no finite y) says why the
// curve stays; the others are scaled.
TEST(PlotTransforms, NormalizeSaysWhyACurveStaysAsItIs)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 5}, {1, 5}, {2, 5}}), false);
    p->setCurveData(1, curveOf({{0, std::nan("")}, {1, HUGE_VAL}}), false);
    p->setCurveData(2, curveOf({{0, 1}, {1, 3}}), true);
    const CurveMap before = p->curves();
    Reports reports(*p);
    p->normalize(0, 1, IdArray::all());
    EXPECT_EQ(reports.lines,
              QStringList{QStringLiteral("Warning (norm): Every finite y of C1 is 5: without a spread C1 cannot be "
                                         "scaled into a range and was left as it is.\n"
                                         "Warning (norm): C2 holds no finite y to scale and was left as it is.")});
    EXPECT_EQ(p->curves().at(0), before.at(0));
    EXPECT_EQ(p->curves().at(1), before.at(1));
    EXPECT_EQ(ys(p->curves().at(2)), (std::vector<double>{0, 1}));
}

// csum and diffN say how many values they made too large for a number, as
// the arithmetic command does, with numpy's counts: y_k = ((7919 k mod
// 1000) - 500) / 500 * 1.7e308 for k < 1000 gives 996 sums in np.cumsum(y)
// that are not finite, 81 in np.diff(y) and 161 in np.diff(y, 2).
TEST(PlotTransforms, SumsAndDifferencesSayWhatTheyMadeTooLarge)
{
    CurveData c;
    for (int k = 0; k < 1000; ++k)
        c.append(k, double((k * 7919) % 1000 - 500) / 500.0 * 1.7e308);
    const std::pair<const char*, QString> cases[] = {
        {"csum", QStringLiteral("Warning (csum): 996 value(s) of C1 are too large for a number.")},
        {"diff1", QStringLiteral("Warning (diff1): 81 value(s) of C1 are too large for a number.")},
        {"diff2", QStringLiteral("Warning (diff2): 161 value(s) of C1 are too large for a number.")},
    };
    for (const auto& [command, warning] : cases) {
        auto p = makePlot();
        p->setCurveData(0, c, true);
        p->setCurveData(1, curveOf({{0, 1}, {1, 2}, {2, 4}}), false);
        Reports reports(*p);
        if (std::string(command) == "csum")
            p->cumulativeSum(IdArray::all());
        else
            p->ndiff(command[4] - '0', IdArray::all());
        EXPECT_EQ(reports.lines, QStringList{warning}) << command;
        p->undo();
        EXPECT_EQ(p->curves().at(0).values, c.values) << command;
    }
}

// The ends of the double range through the plot: the integral and the
// derivative as exact arithmetic gives them (Python's fractions), and csum
// counts only the sums it made too large before a value that is itself
// infinite or no number (numpy's np.cumsum gives the same sums).
TEST(PlotTransforms, EndsOfTheDoubleRange)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> y;
        std::function<void(Plotter&)> run;
        std::vector<double> want;
        QStringList lines;
    };
    const Case cases[] = {
        {"integral", {1e308, 1e308, -1e308}, [](Plotter& p) { p.integrate(IdArray::all()); }, {0, 1e308, 1e308}, {}},
        {"derivative of a constant", {0.1, 0.1, 0.1, 0.1}, [](Plotter& p) { p.differentiate(IdArray::all()); },
         {0, 0, 0, 0}, {}},
        {"csum with an infinite value", {1e308, 1e308, inf, 1}, [](Plotter& p) { p.cumulativeSum(IdArray::all()); },
         {1e308, inf, inf, inf}, {QStringLiteral("Warning (csum): 1 value(s) of C1 are too large for a number.")}},
        {"csum after an infinite value", {inf, 1e308, 1e308}, [](Plotter& p) { p.cumulativeSum(IdArray::all()); },
         {inf, inf, inf}, {}},
        {"csum after a value that is no number", {1, nan, 1e308, 1e308},
         [](Plotter& p) { p.cumulativeSum(IdArray::all()); }, {1, nan, nan, nan}, {}},
    };
    for (const Case& c : cases) {
        auto p = makePlot();
        CurveData curve;
        for (std::size_t i = 0; i < c.y.size(); ++i)
            curve.append(double(i), c.y[i]);
        p->setCurveData(0, curve, true);
        Reports reports(*p);
        c.run(*p);
        const std::vector<double> got = ys(p->curves().at(0));
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == c.want[i] || (std::isnan(got[i]) && std::isnan(c.want[i])))
                << c.name << " at " << i << ": " << got[i];
        EXPECT_EQ(reports.lines, c.lines) << c.name;
    }
}

TEST(PlotTransforms, ReportsAndAskingForCurves)
{
    auto p = twoCurves();
    Reports reports(*p);
    p->removeMean();
    EXPECT_TRUE(reports.has(ZEVOVE::INFO, QStringLiteral("Removed 2 from C1.\nRemoved 10.5 from C2.\n")));

    // Without a list the running sum asks; cancelling changes nothing and
    // keeps the undo copy.
    kro::test::ScriptedPrompts prompts;
    prompts->answerDialog(int(QDialog::Rejected));
    const CurveMap before = p->curves();
    p->cumulativeSum();
    EXPECT_EQ(p->curves(), before);
    p->undo();
    EXPECT_EQ(ys(p->curves().at(0)), (std::vector<double>{1, 2, 3}));

    // A plot of one curve is taken without asking.
    auto one = makePlot();
    one->setCurveData(0, curveOf({{0, 1}, {1, 2}}), true);
    one->cumulativeSum();
    EXPECT_EQ(ys(one->curves().at(0)), (std::vector<double>{1, 3}));
}

TEST(PlotTransforms, TrimmingReportsAndAsks)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 10}}), true);
    const CurveMap before = p->curves();
    Reports reports(*p);
    kro::test::ScriptedPrompts prompts;
    prompts->answerDouble(1.0);
    p->trimOutliers_n(false);
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].title, QStringLiteral("n-Sigma"));
    EXPECT_EQ(prompts->asked()[0].initial, 3);
    EXPECT_EQ(p->curves().at(0).pointCount(), 4u);
    ASSERT_EQ(reports.texts().filter(QStringLiteral("Trimmed")).size(), 1);
    EXPECT_TRUE(reports.texts().last().contains(QStringLiteral("C1 Trimmed: 1 points (20.000%).")));
    p->undo();
    EXPECT_EQ(p->curves(), before);

    // Cancelled: no undo point, no message.
    reports.clear();
    prompts->answerDouble(std::nullopt);
    p->arithmeticCommand(QStringLiteral("add 1"));
    p->trimOutliers_n(true);
    EXPECT_TRUE(reports.texts().filter(QStringLiteral("Trimmed")).isEmpty());
    p->undo();
    EXPECT_EQ(p->curves(), before);
}

// The derivative through the plot: what it left out is said, nothing stored
// is NaN or infinite, a curve of one x stays as it is, and an x that runs
// backwards brings a hint to sort.
TEST(PlotTransforms, DerivativeSaysWhatItLeftOut)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 0}, {1, 1}, {1, 1}, {2, 4}}), false);
    p->setCurveData(1, curveOf({{5, 1}, {5, 2}, {5, 3}}), false);
    p->setCurveData(2, curveOf({{3, 9}, {2, 4}, {1, 1}, {0, 0}}), true);
    p->setCurveData(3, curveOf({{0, -1e308}, {1e-300, 0}, {2e-300, 1e308}}), true); // every slope overflows
    Reports reports(*p);
    p->differentiate(IdArray::all());

    const std::vector<std::vector<double>> expected = {{0, 2, 4}, {1, 2, 3}, {6, 4, 2, 0}};
    for (int id = 0; id < 3; ++id) {
        const std::vector<double> got = ys(p->curves().at(id));
        ASSERT_EQ(got.size(), expected[std::size_t(id)].size()) << "C" << id + 1;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[std::size_t(id)][i], 1e-12) << "C" << id + 1 << " " << i;
    }
    EXPECT_EQ(ys(p->curves().at(3)), (std::vector<double>{-1e308, 0, 1e308}));
    ASSERT_EQ(reports.lines.size(), 1);
    const QStringList said = reports.lines.first().split(QLatin1Char('\n'));
    EXPECT_EQ(said, (QStringList{
                        "C1: 1 point(s) at an x met before give no slope and were left out.",
                        "Error: C2 has 3 points, but only 1 with numbers at an x not met before; its derivative "
                        "needs at least 3. C2 was left as it is.",
                        "C3: its x runs backwards, so some differences join points that are not neighbours in x; "
                        "\"sort\" puts the points in the order of x.",
                        "Error: Every slope of C4 is beyond the largest number. C4 was left as it is.",
                    }));
}
