// The arithmetic command on a plot: every operation, axis and operand form
// against values computed here from the definitions, the refusals with
// their messages, and the undo copy that restores every curve bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>

#include "platform/commanddialog.h"
#include "plot/plot_fixture.h"
#include "plot/plot_signals.h"
#include "support/plotprobe.h"

using namespace plottest;

namespace {

using Values = std::vector<double>;

// C1 and C2 of the fixture plot, as x and y lists.
const Values kX1 = {0, 1, 2, 3}, kY1 = {1, -2, 4, 0.5};
// C1 has four points and C2 three, so every curve operation and statistic is checked on curves of
// unequal length.
const Values kX2 = {10, 20, 30}, kY2 = {3, 6, -8};

// Pairs x[i] with y[i]. y must be at least as long as x.
CurveData curveFrom(const Values& x, const Values& y)
{
    CurveData c;
    for (std::size_t i = 0; i < x.size(); ++i)
        c.append(x[i], y[i]);
    return c;
}

// C1 goes in as id 0 and C2 as id 1. The tests read them back through curves().at(0) and at(1).
std::unique_ptr<Plotter> fixturePlot()
{
    auto p = makePlot();
    p->setCurveData(0, curveFrom(kX1, kY1), false);
    p->setCurveData(1, curveFrom(kX2, kY2), true);
    return p;
}

// Concatenates two lists, for statistics taken over both curves at once.
Values joined(const Values& a, const Values& b)
{
    Values v = a;
    v.insert(v.end(), b.begin(), b.end());
    return v;
}

// Textbook statistics, written out.
double mean(const Values& v) { return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()); }
// Divides by n-1. For kY2 {3, 6, -8} the mean is 1/3, the squared deviations sum to about 108.67,
// and the variance is about 54.33.
double sampleVariance(const Values& v)
{
    const double m = mean(v);
    double s = 0;
    for (double a : v)
        s += (a - m) * (a - m);
    return s / double(v.size() - 1);
}
// Takes its argument by value, so sorting does not touch the caller's list. For kY1, sorted to
// {-2, 0.5, 1, 4}, the median is (0.5+1)/2 = 0.75.
double median(Values v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
// For kY2 this is sqrt((9+36+64)/3) = sqrt(36.33), about 6.03.
double rms(const Values& v)
{
    double s = 0;
    for (double a : v)
        s += a * a;
    return std::sqrt(s / double(v.size()));
}
// Sample excess kurtosis G2.
double kurtosis(const Values& v)
{
    // The G2 formula divides by (n-2)(n-3), so it needs at least four values. The test uses all
    // seven of C1 and C2.
    const double n = double(v.size()), m = mean(v), s2 = sampleVariance(v);
    double s4 = 0;
    for (double a : v)
        s4 += std::pow(a - m, 4);
    return n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * s4 / (s2 * s2) - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3));
}

// Applies f to each value in order, building the expected lists from kX1, kY1, kX2 and kY2.
Values map(const Values& v, const std::function<double(double)>& f)
{
    Values out;
    for (double a : v)
        out.push_back(f(a));
    return out;
}

void expectValues(const CurveData& c, const Values& x, const Values& y, const QString& what)
{
    // The tolerance is 1e-12 times the larger of 1 and |expected|: absolute for small values,
    // relative for large ones such as the 1e9 products.
    ASSERT_EQ(c.pointCount(), x.size()) << what.toStdString();
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(c.x(i), x[i], 1e-12 * std::max(1.0, std::fabs(x[i]))) << what.toStdString() << " x" << i;
        EXPECT_NEAR(c.y(i), y[i], 1e-12 * std::max(1.0, std::fabs(y[i]))) << what.toStdString() << " y" << i;
    }
}

} // namespace

TEST(ArithmeticCommand, EveryOperationAndOperandAgainstTheDefinitions)
{
    const double pi = std::numbers::pi;
    struct Case {
        const char* line;
        Values x1, y1, x2, y2;
    };
    auto plus = [](double k) { return [k](double a) { return a + k; }; };
    auto times = [](double k) { return [k](double a) { return a * k; }; };
    const Values all = joined(kY1, kY2), allX = joined(kX1, kX2);
    // Each case gives the expected x and y of C1 and C2 after one command line. A curve not named
    // keeps its values. Per-curve forms such as max(y, Cj) use each curve's own statistic: 4 for
    // C1 and 6 for C2. min(c1 c2) is -8, and sum(x c1) is 0+1+2+3 = 6. The separate "pi" in "add 2
    // pi" leaves the addend at 2.
    const Case cases[] = {
        {"add 5", kX1, map(kY1, plus(5)), kX2, map(kY2, plus(5))},
        {"addy 5", kX1, map(kY1, plus(5)), kX2, map(kY2, plus(5))},
        {"Mult 1e9", kX1, map(kY1, times(1e9)), kX2, map(kY2, times(1e9))},
        {"sub 0.25 C2", kX1, kY1, kX2, map(kY2, plus(-0.25))},
        {"Subx 53000 C2", kX1, kY1, map(kX2, plus(-53000)), kY2},
        {"divx 4", map(kX1, times(0.25)), kY1, map(kX2, times(0.25)), kY2},
        {"div -2 c1", kX1, map(kY1, [](double a) { return a / -2; }), kX2, kY2},
        {"mulx 3 C1 C2", map(kX1, times(3)), kY1, map(kX2, times(3)), kY2},
        {"mul 2pi", kX1, map(kY1, times(2 * pi)), kX2, map(kY2, times(2 * pi))},
        {"mul 2*pi C1", kX1, map(kY1, times(2 * pi)), kX2, kY2},
        {"mul -pi", kX1, map(kY1, times(-pi)), kX2, map(kY2, times(-pi))},
        {"muly .5pi c2", kX1, kY1, kX2, map(kY2, times(0.5 * pi))},
        {"mul 1e-20pi c2", kX1, kY1, kX2, map(kY2, times(1e-20 * pi))},
        // The factor is the whole number before "pi".
        {"mul 12.5pi c2", kX1, kY1, kX2, map(kY2, times(12.5 * pi))},
        {"mul 12pi c2", kX1, kY1, kX2, map(kY2, times(12 * pi))},
        {"add 2 pi", kX1, map(kY1, plus(2)), kX2, map(kY2, plus(2))},
        {"sub mean(c2) c1", kX1, map(kY1, plus(-mean(kY2))), kX2, kY2},
        {"Sub Mean(C2) C1", kX1, map(kY1, plus(-mean(kY2))), kX2, kY2},
        {"subx mean(x)", map(kX1, plus(-mean(allX))), kY1, map(kX2, plus(-mean(allX))), kY2},
        {"subx mean(x, Cj)", map(kX1, plus(-mean(kX1))), kY1, map(kX2, plus(-mean(kX2))), kY2},
        {"div stdev(C2) C2", kX1, kY1, kX2, map(kY2, times(1 / std::sqrt(sampleVariance(kY2))))},
        {"add max(y, Cj)", kX1, map(kY1, plus(4)), kX2, map(kY2, plus(6))},
        {"add min(c1 c2)", kX1, map(kY1, plus(-8)), kX2, map(kY2, plus(-8))},
        {"add median(c1)", kX1, map(kY1, plus(median(kY1))), kX2, map(kY2, plus(median(kY1)))},
        {"add median(y)", kX1, map(kY1, plus(median(all))), kX2, map(kY2, plus(median(all)))},
        {"mul rms(c2) c1", kX1, map(kY1, times(rms(kY2))), kX2, kY2},
        {"add sum(x c1)", kX1, map(kY1, plus(6)), kX2, map(kY2, plus(6))},
        {"add var(c2) c1", kX1, map(kY1, plus(sampleVariance(kY2))), kX2, kY2},
        {"add kurtosis(c1 c2) c2", kX1, kY1, kX2, map(kY2, plus(kurtosis(all)))},
        {"add minview(x) c1", kX1, map(kY1, plus(-1)), kX2, kY2},
        {"add maxview(y) c1", kX1, map(kY1, plus(9)), kX2, kY2},
        {"sub stdev(y, Cj)", kX1, map(kY1, plus(-std::sqrt(sampleVariance(kY1)))), kX2,
         map(kY2, plus(-std::sqrt(sampleVariance(kY2))))},
    };
    for (const Case& c : cases) {
        auto p = fixturePlot();
        // Sets the shown x range to -1..31 and the y range to -9..9, which minview(x) (-1) and
        // maxview(y) (9) read.
        setGeometry(*p, 60, 40, 30, 40, {-1, 31}, {-9, 9});
        const CurveMap before = p->curves();
        // A command that succeeds must report nothing here, so any line collected is shown in the
        // failure message.
        Reports reports(*p);
        p->arithmeticCommand(QString::fromLatin1(c.line));
        EXPECT_TRUE(reports.lines.isEmpty()) << c.line << ": " << reports.lines.join(" / ").toStdString();
        expectValues(p->curves().at(0), c.x1, c.y1, QString::fromLatin1(c.line) + " C1");
        expectValues(p->curves().at(1), c.x2, c.y2, QString::fromLatin1(c.line) + " C2");
        // Undo must restore both curves exactly, compared with ==, not with a tolerance.
        p->undo();
        EXPECT_EQ(p->curves(), before) << c.line << ": undo";
    }
}

TEST(ArithmeticCommand, ReportsEachCurveAndTheConvertedForm)
{
    auto p = fixturePlot();
    Reports reports(*p);
    // Each changed curve is reported on its own line, with the operand in %g form (1e+09) and the
    // axis in parentheses.
    p->arithmeticCommand(QStringLiteral("Mult 1e9"));
    EXPECT_TRUE(reports.has(ZEVOVE::INFO, QStringLiteral("Multiplied C1 by 1e+09(y)")));
    EXPECT_TRUE(reports.has(ZEVOVE::INFO, QStringLiteral("Multiplied C2 by 1e+09(y)")));

    reports.clear();
    // Only C1 is named, so no report may mention C2.
    p->arithmeticCommand(QStringLiteral("addx 2 C1"));
    EXPECT_TRUE(reports.has(ZEVOVE::INFO, QStringLiteral("Added 2 to C1(x)")));
    EXPECT_EQ(reports.texts().filter(QStringLiteral("C2")).size(), 0);

    reports.clear();
    // After the multiplication above, C1's maximum is 4 × 1e9. The report shows the function
    // replaced by that value in full digits.
    p->arithmeticCommand(QStringLiteral("Div max(C1) C1"));
    // The maximum of C1 (now 4e9) replaces the function in the shown form.
    EXPECT_TRUE(reports.has(ZEVOVE::INFO, QStringLiteral("Operation \"Div max(C1) C1\" converted to ->\n"
                                                         "          \"Div 4000000000 C1\"")));
    EXPECT_TRUE(reports.has(ZEVOVE::INFO, QStringLiteral("Divided C1 by 4e+09(y)")));

    reports.clear();
    // The converted form writes pi as the Greek letter π.
    p->arithmeticCommand(QStringLiteral("mul 2pi C2"));
    EXPECT_TRUE(reports.has(ZEVOVE::INFO, QString::fromUtf8("Operation \"mul 2pi C2\" converted to ->\n"
                                                            "          \"mul 2\u03c0 C2\"")));
}

TEST(ArithmeticCommand, RefusalsChangeNothingAndKeepTheUndoCopy)
{
    struct Case {
        const char* line;
        QString message;
    };
    // Each refusal's report lines, joined with newlines, must equal the expected message exactly.
    const Case cases[] = {
        {"add", QStringLiteral("Error: Operation is incomplete.")},
        {"pow 2", QStringLiteral("Error: Operation pow is undefined.")},
        {"add x 5", QStringLiteral("Command Info: The command \"add x 5\" is not properly formatted.")},
        {"add 5 junk", QStringLiteral("Command Info: The command \"add 5 junk\" is not properly formatted.")},
        {"add C1", QStringLiteral("Error (arithmetic): No valid value was found for the operation.")},
        // An operand no double holds would make every value an infinity (or
        // change none): refused as every command refuses it.
        {"add 1e400", QStringLiteral("Invalid command (add 1e400) usage: 1e400 is beyond the doubles (a number is 0 "
                                     "or from 4.94066e-324 to 1.79769e+308 in size).\nType \"help add\" for proper "
                                     "syntax.")},
        {"mulx -1e309 C2", QStringLiteral("Invalid command (mulx -1e309 C2) usage: -1e309 is beyond the doubles (a "
                                          "number is 0 or from 4.94066e-324 to 1.79769e+308 in size).\nType \"help "
                                          "mulx\" for proper syntax.")},
        {"div 1e-400", QStringLiteral("Invalid command (div 1e-400) usage: 1e-400 is beyond the doubles (a number is "
                                      "0 or from 4.94066e-324 to 1.79769e+308 in size).\nType \"help div\" for "
                                      "proper syntax.")},
        {"add 1,,C2", QStringLiteral("Command Info: The command \"add 1,,C2\" is not properly formatted.")},
        {"mul mean(x, C2 Cj)", QStringLiteral("Invalid function usage (mean(x, c2 cj)): You cannot mix \"Cj\" with "
                                              "curve IDs.\nType \"help function\" for more information.")},
        // (The call named as it was typed.)
        {"mul mean(Ci)", QStringLiteral("Command Info: The command \"mean(Ci)\" is not properly formatted.")},
        // A statistic's list follows the rule of every list.
        {"add mean(C9)", QStringLiteral("Warning: C9 does not exist and was left out.\nError (arithmetic): mean(C9) "
                                        "names no curve of the plot: nothing was added.")},
    };
    for (const Case& c : cases) {
        auto p = fixturePlot();
        // This changes C2's first y value from 3 to 4 and fills the undo copy. After the refused
        // command, undo must still bring back 3.
        p->arithmeticCommand(QStringLiteral("add 1 C2")); // fills the undo copy
        const CurveMap before = p->curves();
        Reports reports(*p);
        p->arithmeticCommand(QString::fromLatin1(c.line));
        EXPECT_EQ(reports.lines.join(QLatin1Char('\n')), c.message) << c.line;
        EXPECT_EQ(p->curves(), before) << c.line;
        // The undo copy is still the one from before the refused command.
        p->undo();
        EXPECT_EQ(p->curves().at(1).y(0), kY2[0]) << c.line;
    }
}

// A statistic that is no number (the deviation of one point) or is
// infinite (a sum beyond the largest double) cannot be an operand: the
// reply says what it gave and that nothing was done, never names a command
// of "nan" the user did not type.
TEST(ArithmeticCommand, StatisticsThatAreNoNumberAreSaidAndChangeNothing)
{
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"add stdev(C3) C2", "Error (arithmetic): stdev(C3) is not a number (nan): nothing was added."},
        {"SUB Var(y C3)", "Error (arithmetic): Var(y C3) is not a number (nan): nothing was subtracted."},
        {"mul sum(C4) C1", "Error (arithmetic): sum(C4) is infinite (inf): nothing was multiplied."},
        {"divx min(x C4)", "Error (arithmetic): min(x C4) is infinite (-inf): nothing was divided."},
    };
    for (const auto& c : cases) {
        auto p = fixturePlot();
        // C3 (id 2) has one point, so its deviation and variance are nan. C4 (id 3) holds -inf in
        // x, and its two y values of 1.7e308 sum past the largest double, giving inf.
        p->setCurveData(2, curveOf({{5, 7}}), false);
        p->setCurveData(3, curveOf({{-std::numeric_limits<double>::infinity(), 1.7e308}, {1, 1.7e308}}), false);
        p->arithmeticCommand(QStringLiteral("add 1 C2")); // fills the undo copy
        const CurveMap before = p->curves();
        Reports reports(*p);
        p->arithmeticCommand(QString::fromLatin1(c.line));
        // Exactly one line is expected: the statistic's value and what was not done.
        EXPECT_EQ(reports.lines, QStringList{QString::fromLatin1(c.message)}) << c.line;
        EXPECT_EQ(p->curves(), before) << c.line;
        p->undo();
        EXPECT_EQ(p->curves().at(1).y(0), kY2[0]) << c.line;
    }
}

TEST(ArithmeticCommand, SkippedCurvesAreReportedAndTheOthersChange)
{
    auto p = fixturePlot();
    Reports reports(*p);
    // The missing C9 is warned about and left out, and C2 is still changed.
    p->arithmeticCommand(QStringLiteral("add 5 C9 C2"));
    EXPECT_EQ(reports.lines, QStringList{QStringLiteral("Warning: C9 does not exist and was left out.")});
    expectValues(p->curves().at(1), kX2, map(kY2, [](double a) { return a + 5; }), QStringLiteral("C2"));

    // Division by zero leaves the curve alone but takes the undo copy.
    reports.clear();
    const CurveMap before = p->curves();
    // A zero divisor is warned about, and every curve keeps its values.
    p->arithmeticCommand(QStringLiteral("div 0 C1"));
    EXPECT_EQ(reports.lines, QStringList{QStringLiteral("Warning (arithmetic): Cannot divide C1 by 0.")});
    EXPECT_EQ(p->curves(), before);

    // A per-curve value that is no number (one point has no deviation) skips its curve.
    p->setCurveData(2, curveOf({{5, 7}}), false);
    reports.clear();
    p->arithmeticCommand(QStringLiteral("div stdev(y, Cj)"));
    EXPECT_TRUE(reports.lines.contains(QStringLiteral("Warning (arithmetic): No valid value for C3.")));
    EXPECT_EQ(p->curves().at(2).y(0), 7);

    // A product past the largest double is said, on the axis it was made.
    p->setCurveData(2, curveOf({{1, 1e300}, {1e-10, -1e300}, {2, 1}}), false);
    reports.clear();
    p->arithmeticCommand(QStringLiteral("mul 1e10 C3"));
    EXPECT_EQ(reports.lines,
              QStringList{QStringLiteral("Warning (arithmetic): 2 value(s) of C3 are too large for a number.")});
    reports.clear();
    p->arithmeticCommand(QStringLiteral("mulx 1e308 C3"));
    EXPECT_EQ(reports.lines,
              QStringList{QStringLiteral("Warning (arithmetic): 1 value(s) of C3 are too large for a number.")});
    // Values too large before are not said again.
    reports.clear();
    // The values are already infinite from the steps above, so adding 1 reports nothing new.
    p->arithmeticCommand(QStringLiteral("add 1 C3"));
    EXPECT_EQ(reports.lines, QStringList{});
}

// A command that changes no value takes no undo copy: on a plot without
// curves, "add 5" says nothing and leaves nothing to undo.
TEST(ArithmeticCommand, EmptyPlotChangesNothingAndTakesNoUndoCopy)
{
    auto p = makePlot();
    Reports reports(*p);
    p->arithmeticCommand(QStringLiteral("add 5"));
    EXPECT_TRUE(reports.lines.isEmpty());
    EXPECT_TRUE(p->curves().empty());
    // autoCacheFilled being false shows that no undo copy was taken.
    EXPECT_FALSE(p->autoCacheFilled());
}

TEST(ArithmeticCommand, BuilderHandsItsLineToTheConsole)
{
    auto p = fixturePlot();
    QSignalSpy commands(p.get(), &Plotter::command);
    p->arithDiag();
    ASSERT_TRUE(PlotProbe::arithDialog(p));
    // A QPointer is used so that the destruction of the first dialog can be seen: it becomes null
    // once the second arithDiag replaces it.
    QPointer<CommandDialog> first = PlotProbe::arithDialog(p).data();
    // Opening it again replaces the open one.
    p->arithDiag();
    ASSERT_TRUE(PlotProbe::arithDialog(p));
    EXPECT_FALSE(first);
    // Accepting emits one command signal carrying the dialog's default line "add 0.0". The dialog
    // is gone afterwards.
    PlotProbe::arithDialog(p)->accept();
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toString(), QStringLiteral("add 0.0"));
    EXPECT_FALSE(PlotProbe::arithDialog(p));
}
