// Curve expressions on a plot: every operator and function against values
// computed here, curves aligned by x, the warnings, the dialog, the worker
// threads (six parts for long curves, results in point order), a plot
// closed while its worker runs, and the undo copy.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <iomanip>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <numbers>

#include "analysis/expressionprep.h"
#include "core/expressionthread.h"
#include "platform/inputdialog.h"
#include "plot/plotdiag.h"
#include "plot/plot_fixture.h"
#include "plot/plot_signals.h"
#include "support/prompts.h"

using namespace plottest;

namespace {

using F = std::function<double(double, double, double)>; // (x of C1, y of C1, y of C2)

// A plot holding the curves C1, C2, ... in turn.
std::unique_ptr<Plotter> plotOf(const std::vector<CurveData>& curves)
{
    auto p = makePlot();
    for (std::size_t i = 0; i < curves.size(); ++i)
        p->setCurveData(int(i), curves[i], false);
    return p;
}

// C1 and C2 on the same x values 0..19: C1 within (0.05, 0.95), C2 within (1.1, 3).
std::unique_ptr<Plotter> twoCurves()
{
    auto p = makePlot();
    CurveData c1, c2;
    for (int i = 0; i < 20; ++i) {
        c1.append(i, 0.05 + 0.045 * i);
        c2.append(i, 1.1 + 0.1 * i);
    }
    p->setCurveData(0, c1, false);
    p->setCurveData(1, c2, true);
    return p;
}

const CurveData& newest(const Plotter& p) { return p.curves().rbegin()->second; }

constexpr int kSlowTerms = 400;

} // namespace

TEST(CurveExpression, OperatorsAndFunctionsAgainstDirectComputation)
{
    const double pi = std::numbers::pi;
    const std::pair<const char*, F> cases[] = {
        {"C1+C2", [](double, double a, double b) { return a + b; }},
        {"C1-C2", [](double, double a, double b) { return a - b; }},
        {"C1 * C2", [](double, double a, double b) { return a * b; }},
        {"C1/C2", [](double, double a, double b) { return a / b; }},
        {"C2^C1", [](double, double a, double b) { return std::pow(b, a); }},
        {"-C1+C2*C1^2", [](double, double a, double b) { return -a + b * std::pow(a, 2); }},
        {"(C1+C2)*(C2-C1)", [](double, double a, double b) { return (a + b) * (b - a); }},
        {"C1--C2", [](double, double a, double b) { return a + b; }},
        {"C1x*2+C2", [](double x, double, double b) { return x * 2 + b; }},
        {"2pi*C1", [pi](double, double a, double) { return 2 * pi * a; }},
        {"C1*(180/pi)", [pi](double, double a, double) { return a * (180 / pi); }},
        {"20*log10(sqrt(C1^2 + C2^2))", [](double, double a, double b) { return 20 * std::log10(std::sqrt(a * a + b * b)); }},
        {"cos(C1)", [](double, double a, double) { return std::cos(a); }},
        {"sin(C1)", [](double, double a, double) { return std::sin(a); }},
        {"tan(C1)", [](double, double a, double) { return std::tan(a); }},
        {"acos(C1)", [](double, double a, double) { return std::acos(a); }},
        {"asin(C1)", [](double, double a, double) { return std::asin(a); }},
        {"atan(C2)", [](double, double, double b) { return std::atan(b); }},
        {"cosh(C2)", [](double, double, double b) { return std::cosh(b); }},
        {"sinh(C2)", [](double, double, double b) { return std::sinh(b); }},
        {"tanh(C2)", [](double, double, double b) { return std::tanh(b); }},
        {"acosh(C2)", [](double, double, double b) { return std::acosh(b); }},
        {"asinh(C2)", [](double, double, double b) { return std::asinh(b); }},
        {"atanh(C1)", [](double, double a, double) { return std::atanh(a); }},
        {"abs(C1-C2)", [](double, double a, double b) { return std::fabs(a - b); }},
        {"exp(C2)", [](double, double, double b) { return std::exp(b); }},
        {"log(C2)", [](double, double, double b) { return std::log(b); }},
        {"log10(C2)", [](double, double, double b) { return std::log10(b); }},
        {"sqrt(C2)", [](double, double, double b) { return std::sqrt(b); }},
        {"cbrt(C2)", [](double, double, double b) { return std::cbrt(b); }},
        {"erf(C1)", [](double, double a, double) { return std::erf(a); }},
        {"erfc(C1)", [](double, double a, double) { return std::erfc(a); }},
        {"gamma(C2)", [](double, double, double b) { return std::tgamma(b); }},
        {"gammaln(C2)", [](double, double, double b) { return std::lgamma(b); }},
    };
    for (const auto& [text, f] : cases) {
        auto p = twoCurves();
        Reports reports(*p);
        p->expression(QString::fromLatin1(text), true);
        ASSERT_EQ(p->curves().size(), 3u) << text << ": " << reports.lines.join(" / ").toStdString();
        const CurveData& r = p->curves().at(2);
        ASSERT_EQ(r.pointCount(), 20u) << text;
        for (std::size_t i = 0; i < 20; ++i) {
            const double x = p->curves().at(0).x(i), a = p->curves().at(0).y(i), b = p->curves().at(1).y(i);
            const double expected = f(x, a, b);
            EXPECT_EQ(r.x(i), x) << text;
            EXPECT_NEAR(r.y(i), expected, 1e-13 * std::max(1.0, std::fabs(expected))) << text << " at " << i;
        }
    }
}

TEST(CurveExpression, ReferencesAreWholeAndValuesBound)
{
    auto p = makePlot();
    for (int id = 0; id < 10; ++id)
        p->setCurveData(id, curveOf({{0, id + 1.0}, {1, -3.0}}), false);
    p->expression(QStringLiteral("C1+C10"), true);
    EXPECT_EQ(newest(*p).values.vec(), (std::vector<double>{0, 11, 1, -6}));
    // A negative value is squared as a number, not written before "^2".
    p->expression(QStringLiteral("C2^2"), true);
    EXPECT_EQ(newest(*p).values.vec(), (std::vector<double>{0, 4, 1, 9}));
    // C1 and c1 name the same curve.
    p->expression(QStringLiteral("C1*c1"), true);
    EXPECT_EQ(newest(*p).values.vec(), (std::vector<double>{0, 1, 1, 9}));
    EXPECT_EQ(p->legend()->itemText(p->curves().rbegin()->first), QStringLiteral("C1*c1"));
}

TEST(CurveExpression, CurvesAreAlignedByX)
{
    auto p = makePlot();
    CurveData c1, c2;
    for (int x = 0; x <= 4; ++x)
        c1.append(x, x * x);
    for (double x = 1.5; x <= 4.5; x += 0.5)
        c2.append(x, 1);
    p->setCurveData(0, c1, false);
    p->setCurveData(1, c2, false);
    p->expression(QStringLiteral("C1-C2"), true);
    EXPECT_EQ(p->curves().at(2).values.vec(),
              (std::vector<double>{1.5, 1.5, 2, 3, 2.5, 5.5, 3, 8, 3.5, 11.5, 4, 15}));
}

// Curves whose x are not in order: a curve alone, or curves on the very
// same x, keep every point in their own order; curves on different x are
// aligned on their points in x order (numpy.interp of the sorted points),
// and a point no order can place (its x not a number) is left out with a
// word.
TEST(CurveExpression, CurvesWithXOutOfOrderKeepTheirPoints)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Forty x in shuffled order (random.shuffle, seed 103), y = x / 2.
    const int shuffled[40] = {25, 30, 23, 15, 6,  33, 8,  17, 35, 14, 11, 27, 10, 12, 22, 20, 38, 5, 9, 16,
                              19, 34, 3,  28, 1,  0,  26, 18, 32, 37, 2,  31, 36, 21, 39, 24, 7,  4, 13, 29};
    CurveData forty, fortyTwice, fortySorted, ones;
    for (int x : shuffled) {
        forty.append(x, x / 2.0);
        fortyTwice.append(x, double(x));
    }
    for (int x = 0; x < 40; ++x) {
        fortySorted.append(x, x / 2.0 + 1);
        ones.append(x, 1);
    }
    const CurveData fiveOutOfOrder = curveOf({{3, 30}, {1, 10}, {2, 20}, {5, 50}, {4, 40}});
    const struct {
        const char* name;
        std::vector<CurveData> curves;
        const char* text;
        std::vector<double> want;
        QStringList warnings;
    } cases[] = {
        {"five points", {fiveOutOfOrder}, "C1*2", {3, 60, 1, 20, 2, 40, 5, 100, 4, 80}, {}},
        {"forty shuffled points", {forty}, "C1*2", fortyTwice.values.vec(), {}},
        {"two curves on the same x out of order",
         {fiveOutOfOrder, curveOf({{3, 3.5}, {1, 1.5}, {2, 2.5}, {5, 5.5}, {4, 4.5}})},
         "C1-C2",
         {3, 26.5, 1, 8.5, 2, 17.5, 5, 44.5, 4, 35.5},
         {}},
        // numpy.interp([1, 2, 3, 4, 5], [0.5, ..., 5.5], x**2) + 10 x
        {"aligned onto the curve out of order",
         {fiveOutOfOrder, curveOf({{0.5, 0.25}, {1.5, 2.25}, {2.5, 6.25}, {3.5, 12.25}, {4.5, 20.25}, {5.5, 30.25}})},
         "C1+C2",
         {1, 11.25, 2, 24.25, 3, 39.25, 4, 56.25, 5, 75.25},
         {}},
        // numpy.interp(arange(1, 5.5, 0.5), [1, 2, 3, 4, 5], [10, ..., 50]) + 2 x
        {"the curve out of order aligned onto another",
         {fiveOutOfOrder,
          curveOf({{1, 2}, {1.5, 3}, {2, 4}, {2.5, 5}, {3, 6}, {3.5, 7}, {4, 8}, {4.5, 9}, {5, 10}})},
         "C1+C2",
         {1, 12, 1.5, 18, 2, 24, 2.5, 30, 3, 36, 3.5, 42, 4, 48, 4.5, 54, 5, 60},
         {}},
        {"forty shuffled aligned with forty in order", {forty, ones}, "C1+C2", fortySorted.values.vec(), {}},
        {"an x that is not a number",
         {curveOf({{3, 30}, {nan, 99}, {1, 10}, {2, 20}, {5, 50}, {nan, 98}, {4, 40}}),
          curveOf({{1, 2}, {1.5, 3}, {2, 4}, {2.5, 5}, {3, 6}, {3.5, 7}, {4, 8}, {4.5, 9}, {5, 10}})},
         "C1+C2",
         {1, 12, 1.5, 18, 2, 24, 2.5, 30, 3, 36, 3.5, 42, 4, 48, 4.5, 54, 5, 60},
         {"Warning: C1 has 2 points whose x is not a number: they have no place on the x axis and were left "
          "out."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = plotOf(c.curves);
        Reports reports(*p);
        p->expression(QString::fromLatin1(c.text), true);
        ASSERT_EQ(p->curves().size(), c.curves.size() + 1) << reports.lines.join(" / ").toStdString();
        EXPECT_EQ(newest(*p).values.vec(), c.want);
        EXPECT_EQ(reports.lines, c.warnings);
        EXPECT_EQ(reports.count(ZEVOVE::WARNING), 0);
    }
}

// A curve aligned to the x values of another keeps its own values at its
// own x, exactly, and its values in between are the line's (within an ulp
// of the exact midpoint), also between values near the largest double.
TEST(CurveExpression, AlignedCurvesKeepTheirOwnValues)
{
    struct Case {
        const char* name;
        double first, second;
    } cases[] = {
        {"tiny first value", 1e-20, 5},
        {"0.1", 0.1, 0.7},
        {"four digits", 12.34, 56.78},
        {"huge values of both signs", -1e308, 1e308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makePlot();
        Reports reports(*p);
        // C2 has more points: C1 is brought onto its x values.
        p->setCurveData(0, curveOf({{0, c.first}, {1, c.second}, {2, 3}}), false);
        p->setCurveData(1, curveOf({{0, 1}, {0.5, 1}, {1, 1}, {1.5, 1}, {2, 1}}), false);
        p->expression(QStringLiteral("C1*C2"), true);
        ASSERT_EQ(p->curves().size(), 3u) << reports.lines.join(" / ").toStdString();
        const CurveData& r = p->curves().at(2);
        ASSERT_EQ(r.pointCount(), 5u) << "no point undefined";
        EXPECT_EQ(reports.count(ZEVOVE::WARNING), 0);
        EXPECT_EQ(r.y(0), c.first) << std::setprecision(17) << r.y(0);
        EXPECT_EQ(r.y(2), c.second) << std::setprecision(17) << r.y(2);
        EXPECT_EQ(r.y(4), 3.0);
        // The midpoints, from the exact mean in long double.
        const double between[] = {double((static_cast<long double>(c.first) + c.second) / 2),
                                  double((static_cast<long double>(c.second) + 3) / 2)};
        for (int k = 0; k < 2; ++k)
            EXPECT_LE(std::fabs(r.y(1 + 2 * k) - between[k]),
                      std::nextafter(std::fabs(between[k]), INFINITY) - std::fabs(between[k]))
                << "between " << k;
    }
}

// A curve of one point beside C1 = (0, 1), (5, 2), (10, 3): on one of C1's
// x its value is there (numpy.interp(5, [5], [7]) = 7), between them C1 is
// brought onto its x (numpy.interp(4, [0, 5, 10], [1, 2, 3]) = 1.8).
TEST(CurveExpression, ACurveOfOnePointGivesItsValueAtItsX)
{
    const struct {
        std::pair<double, double> point;
        std::vector<double> want; // the points of C1+C2
    } cases[] = {
        {{5, 7}, {5, 9}},
        {{0, 7}, {0, 8}},
        {{10, 7}, {10, 10}},
        {{4, 7}, {4, 8.8}},
    };
    for (const auto& c : cases) {
        auto p = makePlot();
        Reports reports(*p);
        p->setCurveData(0, curveOf({{0, 1}, {5, 2}, {10, 3}}), false);
        p->setCurveData(1, curveOf({c.point}), false);
        p->expression(QStringLiteral("C1+C2"), true);
        ASSERT_EQ(p->curves().size(), 3u) << c.point.first << ": " << reports.lines.join(" / ").toStdString();
        EXPECT_EQ(p->curves().at(2).values.vec(), c.want) << c.point.first;
    }
}

TEST(CurveExpression, WarningsAndRefusals)
{
    struct Case {
        const char* text;
        QString line;
    };
    const QString check = QStringLiteral("\nPlease check your expression: ");
    const Case cases[] = {
        {"C1/0", QStringLiteral("Warning: Uh oh... no valid points were returned: all 20 points resulted in an "
                                "undefined value.\nThis is typically due to divide-by-0 situations or to values "
                                "outside a function's domain.") +
                     check + "C1/0"},
        {"C1*0", QStringLiteral("Warning: Uh oh... the expression returned all 0s.") + check + "C1*0"},
        {"C1**2", QStringLiteral("Warning: Uh oh... no valid points were returned.") + check + "C1**2"},
        {"2+3", QStringLiteral("Warning: You must express curves to operate on using \"Cn\"\nwhere n is the curve "
                               "number.")},
    };
    for (const Case& c : cases) {
        auto p = twoCurves();
        p->cache(0);
        p->arithmeticCommand(QStringLiteral("add 1 C2")); // the undo copy holds C2 before this
        const CurveMap before = p->curves();
        Reports reports(*p);
        p->expression(QString::fromLatin1(c.text), true);
        EXPECT_EQ(reports.lines, QStringList{c.line}) << c.text;
        EXPECT_EQ(p->curves(), before) << c.text;
        EXPECT_TRUE(p->expressionWorkers().empty());
        // A refused expression leaves the undo copy as it was.
        p->undo();
        EXPECT_EQ(p->curves().at(1).y(0), 1.1) << c.text;
    }
    // A missing curve: the curve error, nothing else.
    auto p = twoCurves();
    Reports reports(*p);
    p->expression(QStringLiteral("C1+C9"), true);
    EXPECT_TRUE(reports.has(ZEVOVE::ERROR, QStringLiteral("Invalid parameter. C9 does not exist.")));
    EXPECT_EQ(p->curves().size(), 2u);

    // Undefined points are dropped and counted.
    p->setCurveData(2, curveOf({{0, 1}, {1, 0}, {2, 4}}), false);
    reports.clear();
    p->expression(QStringLiteral("1/C3"), true);
    // Said whatever the verbose mode: points a user had are gone.
    EXPECT_TRUE(reports.lines.contains(
        QStringLiteral("Warning: A total of 1 point resulted in an undefined value.\nThis is typically due to "
                       "divide-by-0 situations or to values outside a function's domain.\nThese points have been "
                       "removed.")))
        << reports.lines.join(" / ").toStdString();
    EXPECT_EQ(newest(*p).values.vec(), (std::vector<double>{0, 1, 2, 0.25}));
}

TEST(CurveExpression, TextThatIsNotOneExpressionIsRefused)
{
    const QString check = QStringLiteral("\nPlease check your expression: ");
    const QString deep = QString(2001, '(') + "C1" + QString(2001, ')');
    const std::pair<QString, QString> cases[] = {
        // C4 is 0 at three x: the stray ")" used to store those points as y = 0.
        {"C1/C4)", R"~(Error: Unmatched ")": the expression stops after "C1/C4" and ")" is left over.)~"},
        {"C1+1)*2", R"~(Error: Unmatched ")": the expression stops after "C1+1" and ")*2" is left over.)~"},
        {"2pi * C1 )", R"~(Error: Unmatched ")": the expression stops after "2π*C1" and ")" is left over.)~"},
        {"C1(2)", R"~(Error: Text after the end of the expression: it stops after "C1" and "(2)" is left over.)~"},
        {"(C1+1", R"~(Error: Missing ")": the "(" at the start of the expression is never closed.)~"},
        {"foo(C1)", "Error: Unknown function \"foo\". The functions are cos, sin, tan, acos, asin, atan, cosh, "
                    "sinh, tanh, acosh, asinh, atanh, abs, exp, log, log10, sqrt, cbrt, erf, erfc, gamma and "
                    "gammaln."},
        {"2*sinx(C1)", "Error: Unknown function \"sinx\". The functions are cos, sin, tan, acos, asin, atan, "
                       "cosh, sinh, tanh, acosh, asinh, atanh, abs, exp, log, log10, sqrt, cbrt, erf, erfc, gamma "
                       "and gammaln."},
        {deep, "Error: The expression is too deeply nested: more than 2000 levels of parentheses."},
        // Said, not left to give no point.
        {"C1*1e999", "Error: 1e999 is beyond the doubles (a number is 0 or from 4.94066e-324 to 1.79769e+308 in "
                     "size)."},
        {"C1*1e-400+1", "Error: 1e-400 is beyond the doubles (a number is 0 or from 4.94066e-324 to 1.79769e+308 "
                        "in size)."},
        {"C1*abc", R"~(Error: "abc" is neither a number nor a curve ("Cn", or "Cnx" for its x).)~"},
        {"2C1", R"~(Error: "2C1" is neither a number nor a curve ("Cn", or "Cnx" for its x).)~"},
        {"C1+", R"~(Error: A number or a curve is missing after "C1+".)~"},
    };
    for (const auto& [text, message] : cases) {
        auto p = makePlot();
        CurveData c1, c4;
        for (int i = 0; i < 6; ++i) {
            c1.append(i, i + 1.0);
            c4.append(i, i % 2 ? 2.0 : 0.0);
        }
        p->setCurveData(0, c1, false);
        p->setCurveData(3, c4, false);
        const CurveMap before = p->curves();
        Reports reports(*p);
        p->expression(text, true);
        EXPECT_EQ(reports.lines, QStringList{message + check + text}) << text.left(40).toStdString();
        EXPECT_EQ(p->curves(), before) << text.left(40).toStdString();
        EXPECT_TRUE(p->expressionWorkers().empty());
    }
    // The same text without the stray ")" drops the three undefined points.
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 1}, {1, 2}, {2, 3}, {3, 4}}), false);
    p->setCurveData(3, curveOf({{0, 0}, {1, 2}, {2, 0}, {3, 4}}), false);
    p->expression(QStringLiteral("C1/C4"), true);
    EXPECT_EQ(p->curves().at(1).values.vec(), (std::vector<double>{1, 1, 3, 1}));
    // 2000 levels are still an expression.
    p->expression(QString(2000, '(') + "C1*3" + QString(2000, ')'), true);
    EXPECT_EQ(p->curves().at(2).values.vec(), (std::vector<double>{0, 3, 1, 6, 2, 9, 3, 12}));
}

TEST(CurveExpression, DialogWithRemoveExistingAndUndo)
{
    auto p = twoCurves();
    const CurveMap before = p->curves();
    kro::test::ScriptedPrompts prompts;
    prompts->answerDialog([](QDialog* d) {
        auto* input = static_cast<InputDialog*>(d);
        input->lineEdit()->setText(QStringLiteral("C2*2"));
        input->checkBox()->setChecked(true);
        return int(QDialog::Accepted);
    });
    p->expression();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->expressionWorkers().empty(); }, 20000));
    ASSERT_EQ(p->curves().size(), 1u);
    EXPECT_EQ(p->curves().begin()->first, 0);
    EXPECT_EQ(p->curves().at(0).y(0), 2.2);
    p->undo();
    EXPECT_EQ(p->curves(), before);

    // Cancelled: nothing happens.
    prompts->answerDialog(int(QDialog::Rejected));
    p->expression();
    EXPECT_TRUE(p->expressionWorkers().empty());
    EXPECT_EQ(p->curves(), before);
}

TEST(CurveExpression, LongCurvesRunInSixPartsInPointOrder)
{
    auto p = makePlot();
    CurveData c1, c2;
    const int n = 60001;
    for (int i = 0; i < n; ++i) {
        c1.append(i, std::sin(i * 1e-3));
        c2.append(i, (i % 1000 == 0) ? 0.0 : 1.0 + i * 1e-4);
    }
    p->setCurveData(0, c1, false);
    p->setCurveData(1, c2, false);
    EXPECT_EQ(ExpressionThread::partCount(n), 6);
    p->expression(QStringLiteral("C1/C2"), false);
    // A short run over curves on the same x is done when the call returns.
    EXPECT_TRUE(p->expressionWorkers().empty());
    const CurveData& r = p->curves().at(2);
    ASSERT_EQ(r.pointCount(), std::size_t(n - 61)); // the divisions by zero are dropped
    std::size_t k = 0;
    for (int i = 0; i < n; ++i) {
        if (i % 1000 == 0)
            continue;
        ASSERT_EQ(r.x(k), double(i));
        ASSERT_EQ(r.y(k), std::sin(i * 1e-3) / (1.0 + i * 1e-4)) << i;
        ++k;
    }
}

TEST(CurveExpression, ClosingThePlotWhileItsWorkerRuns)
{
    auto p = makePlot();
    CurveData c;
    for (int i = 0; i < 300000; ++i)
        c.append(i, i * 0.5);
    p->setCurveData(0, c, false);
    p->expression(QStringLiteral("(abs(C1)/100)^1.5+erf(C1)"), false);
    EXPECT_EQ(p->expressionWorkers().size(), 1u);
    // The plot waits for its worker and drops it with its pending result.
    p.reset();
    QCoreApplication::processEvents();
    SUCCEED();
}

namespace {

// An expression that takes long whatever the machine: 2^20 points, each
// through 400 powers the C library computes point by point (some seconds
// on eight cores, a minute on a busy machine; a block of 512 points takes
// some 5 ms).
CurveData slowExpressionInput()
{
    CurveData c;
    const int n = 1 << 20;
    for (int i = 0; i < n; ++i)
        c.append(i, (i % 1000) * 1e-3);
    return c;
}

QString slowExpressionText()
{
    QStringList terms;
    for (int k = 0; k < kSlowTerms; ++k)
        terms << QStringLiteral("C1^1.%1").arg(k, 3, 10, QLatin1Char('0'));
    return terms.join(QLatin1Char('+'));
}

} // namespace

// A plot that goes while its expression runs cancels it: the threads stop
// after the stretch of points they are on, and the plot goes at once, not
// when the whole expression would have ended.
TEST(CurveExpression, APlotThatGoesCancelsItsRunningExpression)
{
    auto p = makePlot();
    p->setCurveData(0, slowExpressionInput(), false);
    p->expression(slowExpressionText(), false);
    ASSERT_EQ(p->expressionWorkers().size(), 1u);
    QTest::qWait(300); // the run is well under way
    QElapsedTimer gone;
    gone.start();
    p.reset();
    EXPECT_LT(gone.elapsed(), 2000);
    QCoreApplication::processEvents();
}

// Short runs over curves on the same x are carried out at once; long ones,
// ones that call the C library's pow point by point over many points and
// ones whose curves need aligning go to a worker; a short run waits for the
// runs before it on a worker too, never overtaking them at once.
TEST(CurveExpression, ShortRunsAtOnceLongOnesOnAWorkerResultsInOrder)
{
    struct Case {
        const char* name;
        int points;
        bool shiftC2; // C2 on other x than C1
        const char* text;
        bool atOnce;
    } cases[] = {
        {"short, same x", 50000, false, "C1*sin(C2)+C1^2", true},
        {"short, special functions", 50000, false, "cosh(abs(C1)+1)+erf(C2)", true},
        {"many points, special functions", 300000, false, "cosh(abs(C1)+1)+erf(C2)", true},
        // gamma and gammaln go point by point on the negative axis.
        {"few points, gamma", 10000, false, "gamma(C1)+erf(C2)", true},
        {"more points, gamma", 50000, false, "gamma(C1)+erf(C2)", false},
        {"short, powers point by point", 50000, false, "(abs(C1)+1)^1.5+C2", true},
        {"many points, powers point by point", 300000, false, "(abs(C1)+1)^1.5+C2", false},
        {"short, other x", 50000, true, "C1+C2", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CurveData c1, c2;
        for (int i = 0; i < k.points; ++i) {
            c1.append(i, std::sin(i * 1e-3));
            c2.append(i + (k.shiftC2 ? 0.5 : 0.0), 1.0 + (i % 5));
        }
        auto p = makePlot();
        p->setCurveData(0, c1, false);
        p->setCurveData(1, c2, false);
        p->expression(QString::fromLatin1(k.text), false);
        EXPECT_EQ(p->expressionWorkers().empty(), k.atOnce);
        ASSERT_TRUE(QTest::qWaitFor([&] { return p->expressionWorkers().empty(); }, 20000));
        ASSERT_EQ(p->curves().size(), 3u);
        EXPECT_GT(p->curves().at(2).pointCount(), 0u);
    }

    // A short run asked for while a long one is on goes to a worker too.
    CurveData c1;
    for (int i = 0; i < 300000; ++i)
        c1.append(i, 1.0 + (i % 9));
    auto p = makePlot();
    p->setCurveData(0, c1, false);
    p->expression(QStringLiteral("C1^2.5"), false);
    p->expression(QStringLiteral("C1*2"), false);
    EXPECT_EQ(p->expressionWorkers().size(), 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->expressionWorkers().empty(); }, 20000));
    ASSERT_EQ(p->curves().size(), 3u);
    std::multiset<double> fourth = {p->curves().at(1).y(3), p->curves().at(2).y(3)};
    EXPECT_EQ(fourth, (std::multiset<double>{32.0, 8.0}));
}

// One rule for a point whose x is not a number: left out with the warning
// over one curve as over two (before, over one curve or curves on the same x
// it was kept in silence). And one rule for an x a curve holds twice where
// curves are aligned: the curve aligned onto keeps each of its points, every
// other curve gives its last point at that x, as numpy.interp does (before,
// its first there, and curves on the same repeated x paired their k-th
// points), and the reply says that x repeats.
TEST(CurveExpression, NoNumberXAndRepeatedXFollowOneRule)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const QString aligned = QStringLiteral(
        "%1: 1 point at an x met before; the curves were aligned onto the x of %1, so the new curve holds such an "
        "x as often as %1 does, and every other curve gives its last point there, as numpy.interp does.");
    const QString read = QStringLiteral("%1: 1 point at an x met before; at such an x %1 gives its last point, as "
                                        "numpy.interp does.");
    const struct {
        const char* name;
        std::vector<CurveData> curves;
        const char* text;
        std::vector<double> want;
        QStringList said;
    } cases[] = {
        {"an x that is not a number, one curve", {curveOf({{0, 1}, {nan, 5}, {1, 2}})}, "C1*2", {0, 2, 1, 4},
         {"Warning: C1 has 1 point whose x is not a number: it has no place on the x axis and was left out."}},
        {"an x that is not a number, two curves on the same x",
         {curveOf({{0, 1}, {nan, 5}, {1, 2}}), curveOf({{0, 10}, {nan, 50}, {1, 20}})},
         "C1+C2",
         {0, 11, 1, 22},
         {"Warning: C1 has 1 point whose x is not a number: it has no place on the x axis and was left out.",
          "Warning: C2 has 1 point whose x is not a number: it has no place on the x axis and was left out."}},
        // numpy.interp([0, .5, 1, 1.5, 2, 2.5, 3], [0, 1, 1, 2, 3], [0, 10, 20, 30, 40]) + 100
        {"a repeated x read at its last point",
         {curveOf({{0, 0}, {1, 10}, {1, 20}, {2, 30}, {3, 40}}),
          curveOf({{0, 100}, {0.5, 100}, {1, 100}, {1.5, 100}, {2, 100}, {2.5, 100}, {3, 100}})},
         "C1+C2",
         {0, 100, 0.5, 105, 1, 120, 1.5, 125, 2, 130, 2.5, 135, 3, 140},
         {read.arg("C1")}},
        // y1 + numpy.interp(x1, x2, y2), x1 = x2 = [0, 1, 1, 2]
        {"two curves on the same repeated x",
         {curveOf({{0, 1}, {1, 2}, {1, 3}, {2, 4}}), curveOf({{0, 10}, {1, 20}, {1, 30}, {2, 40}})},
         "C1+C2",
         {0, 11, 1, 32, 1, 33, 2, 44},
         {aligned.arg("C1"), read.arg("C2")}},
        // y1 - numpy.interp(x1, [0, 2, 4], [0, 20, 40])
        {"the curve aligned onto holds an x twice",
         {curveOf({{0, 0}, {1, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}), curveOf({{0, 0}, {2, 20}, {4, 40}})},
         "C1-C2",
         {0, 0, 1, -9, 1, -8, 2, -17, 3, -26, 4, -35},
         {aligned.arg("C1")}},
        // One curve: nothing to align, every point kept.
        {"one curve holding an x twice", {curveOf({{0, 1}, {1, 2}, {1, 3}})}, "C1-c1*2", {0, -1, 1, -2, 1, -3}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = plotOf(c.curves);
        Reports reports(*p);
        p->expression(QString::fromLatin1(c.text), true);
        ASSERT_EQ(p->curves().size(), c.curves.size() + 1) << reports.lines.join(" / ").toStdString();
        const std::vector<double>& got = newest(*p).values.vec();
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.want[i], 1e-12) << i;
        EXPECT_EQ(reports.lines, c.said);
    }
}

TEST(CurveExpression, CurvesOnTheSameXPointByPointOthersAligned)
{
    // Long curves (several workers) that share their x, in any order, give
    // the values at every point in their order, as evaluating the curves as
    // they stand does; curves whose x differ anywhere give what evaluating
    // over the aligned curves gives.
    const int n = 40000;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        const char* text;
        std::function<void(std::vector<double>&, std::vector<double>&)> change; // x of C1, x of C2
        bool shared;
    } cases[] = {
        {"same x", "C1*sin(C2)+C1^2", [](auto&, auto&) {}, true},
        {"same curve twice", "C1*c1-C1x", [](auto&, auto&) {}, true},
        {"x goes back", "C1-C2", [](auto& a, auto& b) { a[25000] = b[25000] = -1; }, true},
        {"an x above the last", "C1+C2", [](auto& a, auto& b) { a[100] = b[100] = 1e6; }, true},
        // (The point is left out, of both curves.)
        {"a NaN x", "C1+C2", [](auto& a, auto& b) { a[20000] = b[20000] = nan; }, true},
        {"one x differs deep inside", "C1-C2", [](auto&, auto& b) { b[30001] += 0.1; }, false},
        {"last x differs", "C1-C2", [](auto&, auto& b) { b[n - 1] += 0.1; }, false},
        {"a NaN x in one curve", "C1-C2", [](auto&, auto& b) { b[20000] = nan; }, false},
    };
    for (const Case& c : cases) {
        std::vector<double> xa(n), xb(n);
        for (int i = 0; i < n; ++i)
            xa[i] = xb[i] = 0.25 * i;
        c.change(xa, xb);
        CurveData c1, c2;
        for (int i = 0; i < n; ++i) {
            c1.append(xa[i], std::cos(i * 1e-3));
            c2.append(xb[i], 0.5 + (i % 7));
        }
        auto p = makePlot();
        p->setCurveData(0, c1, false);
        p->setCurveData(1, c2, false);
        p->expression(QString::fromLatin1(c.text), true);
        ASSERT_EQ(p->curves().size(), 3u) << c.name;

        // A point whose x is not a number where both have one is left out.
        CurveData s1, s2;
        for (int i = 0; i < n; ++i)
            if (!(std::isnan(xa[i]) && std::isnan(xb[i]))) {
                s1.append(c1.x(std::size_t(i)), c1.y(std::size_t(i)));
                s2.append(c2.x(std::size_t(i)), c2.y(std::size_t(i)));
            }
        std::map<std::string, const CurveData*> inputs = {{"C1", &s1}, {"C2", &s2}};
        if (std::string(c.text).find("c1") != std::string::npos)
            inputs = {{"C1", &s1}, {"c1", &s1}};
        // Without an aligner the thread takes the curves as they stand.
        ExpressionThread want(nullptr, QString::fromLatin1(c.text), c.text, false);
        if (c.shared) {
            for (const auto& [key, curve] : inputs)
                want.addInput(key, *curve);
        } else {
            for (auto& [key, aligned] : expressions::alignInputs(inputs))
                want.addInput(key, std::move(aligned));
        }
        want.setNotify(false);
        want.start();
        want.wait();
        const std::vector<double>& got = p->curves().at(2).values.vec();
        ASSERT_EQ(got.size(), want.result().values.size()) << c.name;
        if (c.shared) {
            EXPECT_EQ(got.size(), 2 * s1.pointCount()) << c.name;
        }
        // Bit for bit.
        EXPECT_EQ(std::memcmp(got.data(), want.result().values.data(), got.size() * sizeof(double)), 0) << c.name;
    }
}
