// The commands that take a list of curves, typed in the console of the whole
// program, in one table: each row is a command on a small fixture with its
// result from exact arithmetic (numpy's definitions worked by hand), and the
// columns are the ways of naming its curves and of giving it data:
//   names once     "<command> C2": the result as expected, the reply as said;
//   names twice    "<command> C2 C2": the same result and reply (a list is a
//                  set: a curve named twice is acted on once);
//   changes nothing a line of the command that changes no value: after
//                  "mul 10 C2" it leaves the plot as it is, and undo takes
//                  back the "mul 10" and says what it restored.
// A column a row does not test stays empty; further columns (values that
// are no numbers, x out of order) are further fields of a row.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "command/commandedit.h"
#include "core/messages.h"
#include "core/settings.h"
#include "gui/krogui.h"
#include "plot/plotdiag.h"
#include "plot/plotter.h"
#include "gui/mainwindowtest.h"
#include "support/test_env.h"
#include "support/ulps.h"

namespace {

using Points = std::vector<std::pair<double, double>>;
using Curves = std::map<int, Points>;

// C1 (a bystander, in the aggregate mean) and C2, the curve the rows name:
// x 0 .. 5 in order, no jump of 4 or more between neighbours but two of 6.
const Points kC1 = {{0, 4}, {1, 12}};
const Points kC2 = {{0, 3}, {1, 0}, {2, 6}, {3, 9}, {4, 3}, {5, 6}};

// C2's y on x 0 .. 5.
Points onX(const std::vector<double>& y, double x0 = 0, double dx = 1)
{
    Points p;
    for (std::size_t i = 0; i < y.size(); ++i)
        p.emplace_back(x0 + dx * double(i), y[i]);
    return p;
}

class CommandTable : public MainWindowTest {
protected:
    void TearDown() override { kro::setVerbose(false); }

    void load(const Curves& curves)
    {
        plot->removeAllCurves();
        for (const auto& [id, points] : curves) {
            CurveData c;
            for (const auto& [x, y] : points)
                c.append(x, y);
            plot->setCurveData(id, c, true);
            plot->setCurveTitle(id, QStringLiteral("curve %1").arg(id + 1));
        }
    }


    // The plot's curves as they are, within `ulps` of what is expected.
    void expectCurves(const Curves& expected, std::int64_t ulps)
    {
        ASSERT_EQ(plot->curves().size(), expected.size());
        for (const auto& [id, points] : expected) {
            const CurveData* c = plot->curve(id);
            ASSERT_NE(c, nullptr) << "C" << id + 1;
            ASSERT_EQ(c->pointCount(), points.size()) << "C" << id + 1;
            for (std::size_t i = 0; i < points.size(); ++i) {
                EXPECT_EQ(c->x(i), points[i].first) << "C" << id + 1 << " x at " << i;
                EXPECT_LE(kro::test::ulps(c->y(i), points[i].second), ulps)
                    << "C" << id + 1 << " y at " << i << ": " << c->y(i) << ", expected " << points[i].second;
            }
        }
    }

};

struct Row {
    // The command with "%1" where its list goes.
    const char* command;
    // The curves after "<command> C2" on {C1, C2}, and the reply.
    Curves once;
    QString reply;
    // Units in the last place the results may be off (the scaling's own rule).
    std::int64_t ulps = 0;
    // Whether C2 shows its points and its line afterwards (rows that change
    // how it is drawn).
    std::optional<bool> points = std::nullopt;
    std::optional<bool> line = std::nullopt;
    // A line of the command that changes no value of the fixture (none: the
    // row does not test that column).
    const char* changesNothing = nullptr;
};

const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {"add 1 %1", {{0, kC1}, {1, onX({4, 1, 7, 10, 4, 7})}}, "", 0, {}, {}, "add 0 %1"},
        {"sub 0.5 %1", {{0, kC1}, {1, onX({2.5, -0.5, 5.5, 8.5, 2.5, 5.5})}}, "", 0, {}, {}, "sub 0 %1"},
        {"mul 2 %1", {{0, kC1}, {1, onX({6, 0, 12, 18, 6, 12})}}, "", 0, {}, {}, "mul 1 %1"},
        {"div 4 %1", {{0, kC1}, {1, onX({0.75, 0, 1.5, 2.25, 0.75, 1.5})}}, "", 0, {}, {}, "div 1 %1"},
        {"addx 1 %1", {{0, kC1}, {1, onX({3, 0, 6, 9, 3, 6}, 1)}}, "", 0, {}, {}, "addx 0 %1"},
        {"mulx 2 %1", {{0, kC1}, {1, onX({3, 0, 6, 9, 3, 6}, 0, 2)}}, "", 0, {}, {}, "mulx 1 %1"},
        // np.cumsum, np.diff(y, 2) on the first N - 2 x.
        {"csum %1", {{0, kC1}, {1, onX({3, 3, 9, 18, 21, 27})}}, ""},
        {"diff2 %1", {{0, kC1}, {1, onX({9, -3, -9, 9})}}, ""},
        // y - 27/6; y - (16 + 27)/8, the mean of every curve.
        {"mean %1", {{0, kC1}, {1, onX({-1.5, -4.5, 1.5, 4.5, -1.5, 1.5})}}, ""},
        {"meanaggr %1", {{0, kC1}, {1, onX({-2.375, -5.375, 0.625, 3.625, -2.375, 0.625})}}, ""},
        // y / 9, each rounded once.
        {"norm 0 1 %1", {{0, kC1}, {1, onX({1.0 / 3, 0, 2.0 / 3, 1, 1.0 / 3, 2.0 / 3})}}, "", 8},
        // np.roll(y, -2).
        {"rotl 2 %1", {{0, kC1}, {1, onX({6, 9, 3, 6, 3, 0})}}, "", 0, {}, {}, "rotl 6 %1"},
        // The means of three neighbours, at the middle one's x.
        {"smooth 3 %1", {{0, kC1}, {1, onX({3, 5, 6, 6}, 1)}}, ""},
        {"smooth 3 %1 overlay", {{0, kC1}, {1, kC2}, {2, onX({3, 5, 6, 6}, 1)}}, ""},
        // np.unwrap(y, period=8): the jumps of 6 lose a turn.
        {"unwrap 8 %1", {{0, kC1}, {1, onX({3, 0, -2, 1, 3, 6})}}, "", 0, {}, {}, "unwrap 1000 %1"},
        {"sort %1", {{0, kC1}, {1, kC2}}, "", 0, {}, {}, "sort %1"},
        {"crop 1 4 %1", {{0, kC1}, {1, onX({0, 6, 9, 3}, 1)}}, "", 0, {}, {}, "crop 0 5 %1"},
        {"remove %1", {{0, kC1}}, ""},
        {"pnts %1", {{0, kC1}, {1, kC2}}, "", 0, true, true},
        {"line %1", {{0, kC1}, {1, kC2}}, "", 0, true, false},
        {"sum(y %1)", {{0, kC1}, {1, kC2}}, "Sum(y) of C2: 27"},
        {"mean(y %1)", {{0, kC1}, {1, kC2}}, "Mean(y) of C2: 4.5"},
    };
    return table;
}

} // namespace

TEST_F(CommandTable, ACurveNamedOnceOrTwiceIsActedOnOnce)
{
    const Curves fixture = {{0, kC1}, {1, kC2}};
    for (const Row& row : rows()) {
        for (const char* list : {"C2", "C2 C2", "C2, C2 C2"}) {
            SCOPED_TRACE(QString::fromUtf8(row.command).arg(QLatin1String(list)).toStdString());
            load(fixture);
            EXPECT_EQ(run(QString::fromUtf8(row.command).arg(QLatin1String(list))).toStdString(),
                      row.reply.toStdString());
            expectCurves(row.once, row.ulps);
            if (const CurveData* c2 = plot->curve(1)) {
                if (row.points) {
                    EXPECT_EQ(c2->attributes.showPoints, *row.points);
                }
                if (row.line) {
                    EXPECT_EQ(c2->attributes.showLine, *row.line);
                }
            }
            // The overlay is made once: no second curve of the same.
            EXPECT_EQ(plot->curves().size(), row.once.size());
        }
    }
}

TEST_F(CommandTable, ALineThatChangesNoValueKeepsTheUndoOfTheChangeBefore)
{
    const Curves fixture = {{0, kC1}, {1, kC2}};
    Curves tenfold = fixture;
    for (auto& [x, y] : tenfold[1])
        y *= 10;
    for (const Row& row : rows()) {
        if (!row.changesNothing)
            continue;
        const QString line = QString::fromUtf8(row.changesNothing).arg(QLatin1String("C2"));
        SCOPED_TRACE(line.toStdString());
        load(fixture);
        run(QStringLiteral("mul 10 C2"));
        // (sort and crop are given the curve ten times as large: still in
        // order, still within 0 to 5 in x.)
        run(line);
        expectCurves(tenfold, 0);
        EXPECT_TRUE(plot->autoCacheFilled());
        EXPECT_EQ(run(QStringLiteral("undo")).toStdString(), "Undo restored C2.");
        expectCurves(fixture, 0);
    }
}

// One list rule in every command that takes a list: "all" in any case (also
// after curve ids) is every curve, as the list of all of them is; a word
// that names no curve is named as it was written, and the curves named
// with it are acted on.
TEST_F(CommandTable, EveryListTakesAllAndNamesWhatItLacksAsWritten)
{
    const Curves fixture = {{0, kC1}, {1, kC2}};
    for (const Row& row : rows()) {
        const QString command = QString::fromUtf8(row.command);
        const bool statistic = command.contains(QLatin1Char('('));
        SCOPED_TRACE(command.toStdString());
        load(fixture);
        const QString every = run(command.arg(QLatin1String("C1 C2")));
        const CurveMap everyCurve = plot->curves();
        for (const char* all : {"all", "ALL", "All", "C2 all", "all C2", "all all", "all, C2,"}) {
            SCOPED_TRACE(all);
            load(fixture);
            const QString reply = run(command.arg(QLatin1String(all)));
            // A statistic of every curve names none: its value is the same.
            EXPECT_EQ(statistic ? reply.section(QLatin1String(": "), -1) : reply,
                      statistic ? every.section(QLatin1String(": "), -1) : every);
            EXPECT_TRUE(plot->curves() == everyCurve);
        }
        // A comma may end the list.
        load(fixture);
        EXPECT_EQ(run(command.arg(QLatin1String("C2,"))).toStdString(), row.reply.toStdString());
        expectCurves(row.once, row.ulps);
        for (const QString& word : {QStringLiteral("C99999999999"), QString::fromUtf8("C\u0661"),
                                    QString::fromUtf8("C\uFF11")}) {
            SCOPED_TRACE(word.toStdString());
            load(fixture);
            const QString said = QStringLiteral("Warning: %1 does not exist and was left out.").arg(word);
            EXPECT_EQ(run(command.arg(QStringLiteral("C2 ") + word)).toStdString(),
                      (row.reply.isEmpty() ? said : said + QLatin1Char('\n') + row.reply).toStdString());
            expectCurves(row.once, row.ulps);
        }
    }
}

// The statistics of a list take the same rule: the curves the plot holds
// give the value, the others are named; a list naming none gives no value.
// So does a statistic that an arithmetic command takes as its operand.
TEST_F(CommandTable, StatisticsOfAListLeaveOutWhatThePlotLacks)
{
    const struct {
        const char* line;
        const char* reply;
        Curves after;
    } cases[] = {
        {"mean(y C1 C5)", "Warning: C5 does not exist and was left out.\nMean(y) of C1: 8", {}},
        {"sum(y C2 C5 C1 C2)", "Warning: C5 does not exist and was left out.\nSum(y) of {C2, C1}: 43", {}},
        {"max(x C7)", "Warning: C7 does not exist and was left out.", {}},
        {"max(y all)", "Max(y): 12", {}},
        // C2 + mean(C1) = C2 + 8, once.
        {"add mean(C1 C5) C2 C2", "Warning: C5 does not exist and was left out.",
         {{0, kC1}, {1, onX({11, 8, 14, 17, 11, 14})}}},
        {"add mean(all C1,) C2", "", {{0, kC1}, {1, onX({8.375, 5.375, 11.375, 14.375, 8.375, 11.375})}}},
        {"add mean(C1 C\u0661) C2", "Warning: C\u0661 does not exist and was left out.",
         {{0, kC1}, {1, onX({11, 8, 14, 17, 11, 14})}}},
        {"add mean(C5) C2", "Warning: C5 does not exist and was left out.\nError (arithmetic): mean(C5) names no curve "
                            "of the plot: nothing was added.",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        load({{0, kC1}, {1, kC2}});
        EXPECT_EQ(run(QString::fromUtf8(c.line)).toStdString(), c.reply);
        expectCurves(c.after.empty() ? Curves{{0, kC1}, {1, kC2}} : c.after, 0);
    }
}

// mean and meanaggr name a curve too short for them, as every other
// transform does, and leave it as it is.
TEST_F(CommandTable, AMeanOfOnePointIsRefusedInWords)
{
    const Points one = {{0, 7}};
    const struct {
        const char* line;
        const char* reply;
        Curves after;
    } cases[] = {
        {"mean C1", "Error: C1 has 1 point(s); the removal of its mean needs at least 2. C1 was left as it is.",
         {{0, one}, {1, kC2}}},
        {"mean", "Error: C1 has 1 point(s); the removal of its mean needs at least 2. C1 was left as it is.",
         {{0, one}, {1, onX({-1.5, -4.5, 1.5, 4.5, -1.5, 1.5})}}},
        // (7 + 27) / 7 is no double: C2 is left out of the row to stay exact.
        {"meanaggr C1", "Error: C1 has 1 point(s); the removal of the mean needs at least 2. C1 was left as it is.",
         {{0, one}, {1, kC2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        load({{0, one}, {1, kC2}});
        EXPECT_EQ(run(QString::fromUtf8(c.line)).toStdString(), c.reply);
        expectCurves(c.after, 0);
    }
}

// An expression says an overflow as one, apart from the points a division
// by 0 leaves undefined and those where a curve it reads holds a value
// that is no finite number, and says that curves without a common range of
// x have none.
TEST_F(CommandTable, ExpressionsSayOverflowsAndRangesThatDoNotMeet)
{
    const Points far = {{10, 1}, {11, 2}, {12, 3}};
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // C4 on C2's x: inf, nan and -inf among finite values.
    const Points odd = {{0, 1}, {1, inf}, {2, nan}, {3, -inf}, {4, 0.5}, {5, 1}};
    const struct {
        const char* expression;
        const char* reply;
        std::size_t points; // of the new curve, 0 for none
    } cases[] = {
        {"C4*2",
         "Warning: A total of 3 points came from values of C4 that were not finite numbers (infinite or not a "
         "number).\nThese points have been removed.",
         3},
        // Apart from C4's three: 3e308 / -3 at x = 0 (an overflow), 6e308 / 0
        // at x = 5 (undefined); -5e307 at x = 4 is kept.
        {"C4*1e308*C2/(C2-6)",
         "Warning: A total of 3 points came from values of C4 that were not finite numbers (infinite or not a "
         "number).\nThese points have been removed.\nWarning: A total of 1 point resulted in a value beyond the "
         "largest number (an overflow).\nThese points have been removed.\nWarning: A total of 1 point resulted in an "
         "undefined value.\nThis is typically due to divide-by-0 situations or to values outside a function's "
         "domain.\nThese points have been removed.",
         1},
        // Where the expression gives a finite value (1 / inf), the point is
        // kept: only the NaN goes.
        {"1/(C4*C4+1)",
         "Warning: A total of 1 point came from values of C4 that were not finite numbers (infinite or not a "
         "number).\nThese points have been removed.",
         5},
        // Of two curves, the one that holds them is named.
        {"C2+C4",
         "Warning: A total of 3 points came from values of C4 that were not finite numbers (infinite or not a "
         "number).\nThese points have been removed.",
         3},
        {"C2*1e308+1",
         "Warning: A total of 5 points resulted in a value beyond the largest number (an overflow).\nThese points "
         "have been removed.",
         1},
        // 1/(y - 3) at y = 3, twice.
        {"1/(C2-3)",
         "Warning: A total of 2 points resulted in an undefined value.\nThis is typically due to divide-by-0 "
         "situations or to values outside a function's domain.\nThese points have been removed.",
         4},
        // No point left: the warning says why.
        {"C1*1e308*1e308",
         "Warning: Uh oh... no valid points were returned: all 2 points resulted in a value beyond the largest "
         "number (an overflow).\nPlease check your expression: C1*1e308*1e308",
         0},
        {"C4*1e308*1e308",
         "Warning: Uh oh... no valid points were returned: 3 points came from values of C4 that were not finite "
         "numbers (infinite or not a number) and 3 points resulted in a value beyond the largest number (an "
         "overflow).\nPlease check your expression: C4*1e308*1e308",
         0},
        {"C4/(C4-C4)",
         "Warning: Uh oh... no valid points were returned: 3 points came from values of C4 that were not finite "
         "numbers (infinite or not a number) and 3 points resulted in an undefined value.\nThis is typically due "
         "to divide-by-0 situations or to values outside a function's domain.\nPlease check your expression: "
         "C4/(C4-C4)",
         0},
        {"C4*0+C4x/0",
         "Warning: Uh oh... no valid points were returned: 3 points came from values of C4 that were not finite "
         "numbers (infinite or not a number) and 3 points resulted in an undefined value.\nThis is typically due "
         "to divide-by-0 situations or to values outside a function's domain.\nPlease check your expression: "
         "C4*0+C4x/0",
         0},
        {"C1+C3",
         "Warning: C1 and C3 have no range of x in common (C1 from 0 to 1; C3 from 10 to 12): the expression has no "
         "point.\nPlease check your expression: C1+C3",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        load({{0, kC1}, {1, kC2}, {2, far}, {3, odd}});
        EXPECT_EQ(run(QStringLiteral("expr ") + QString::fromUtf8(c.expression)).toStdString(), c.reply);
        const CurveData* made = plot->curve(4);
        EXPECT_EQ(made ? made->pointCount() : 0u, c.points);
    }
}

// A number below the smallest normal double is read as Python's float()
// reads it (its values in the table) by the expression and by the commands
// that take numbers; one that no double holds is refused by each in the
// same words and changes nothing.
TEST_F(CommandTable, ANumberIsReadAlikeByTheExpressionAndEveryCommand)
{
    const double refused = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* text;
        double value;       // NaN: refused
        const char* digits; // as the console shows it: Python's "%.15g" % value
    } numbers[] = {
        {"1e-308", 0x0.730d67819e8d2p-1022, "1e-308"},
        {"0.000000001e-300", 0x0.0b8157268fdafp-1022, "1e-309"},
        {"1e-310", 0x0.012688b70e62bp-1022, "9.99999999999997e-311"},
        {"-1e-310", -0x0.012688b70e62bp-1022, "-9.99999999999997e-311"},
        {"4.9e-324", 0x0.0000000000001p-1022, "4.94065645841247e-324"},
        {"2.2250738585072014e-308", 0x1p-1022, "2.2250738585072e-308"},
        {"1e-400", refused, nullptr},
        {"1e999", refused, nullptr},
    };
    // C1's y are powers of two: every product is exact.
    const Points c1 = {{0, 1}, {1, -2}};
    for (const auto& n : numbers) {
        const QString text = QString::fromUtf8(n.text);
        SCOPED_TRACE(n.text);
        const QString beyond =
            text + " is beyond the doubles (a number is 0 or from 4.94066e-324 to 1.79769e+308 in size)";
        const Points times = std::isnan(n.value) ? c1 : Points{{0, n.value}, {1, -2 * n.value}};
        load({{0, c1}});
        plot->removeAllMarkers();

        const QString expr = run("expr C1*" + text);
        if (std::isnan(n.value)) {
            EXPECT_EQ(expr, "Error: " + beyond + ".\nPlease check your expression: C1*" + text);
            expectCurves({{0, c1}}, 0);
        } else {
            EXPECT_EQ(expr, QString());
            expectCurves({{0, c1}, {1, times}}, 0);
        }

        load({{0, c1}});
        const QString mul = run("mul " + text + " C1");
        EXPECT_EQ(mul, std::isnan(n.value) ? "Invalid command (mul " + text + " C1) usage: " + beyond +
                                                 ".\nType \"help mul\" for proper syntax."
                                           : QString());
        expectCurves({{0, times}}, 0);

        const QString mark = run("hmark " + text);
        if (std::isnan(n.value)) {
            EXPECT_EQ(mark, "Invalid command (hmark " + text + ") usage: " + beyond +
                                ".\nType \"help hmarker\" for proper syntax.");
            EXPECT_TRUE(plot->markers().empty());
        } else {
            ASSERT_EQ(plot->markers().size(), 1u) << mark.toStdString();
            EXPECT_EQ(plot->markers().begin()->second.position, n.value);
            EXPECT_EQ(plot->markers().begin()->second.orientation, 1);
        }

        // A line that is a number alone is worked out.
        EXPECT_EQ(run(text), std::isnan(n.value) ? "Error: " + beyond + "." : text + " = " + n.digits);
    }
}

// Undo rebuilds the legend: each entry shows the symbols its curve shows.
TEST_F(CommandTable, AfterUndoTheLegendShowsWhatTheCurvesShow)
{
    load({{0, kC1}, {1, kC2}});
    run(QStringLiteral("pnts on C1 C2"));
    run(QStringLiteral("line off C2"));
    const auto styles = [this] {
        return std::pair(plot->legend()->findItem(0)->m_style, plot->legend()->findItem(1)->m_style);
    };
    // Points and line; points alone (a light band and a circle).
    const std::pair<int, int> drawn(6, 5);
    ASSERT_EQ(styles(), drawn);
    run(QStringLiteral("mul 2 C1"));
    EXPECT_EQ(run(QStringLiteral("undo")).toStdString(), "Undo restored C1.");
    EXPECT_EQ(styles(), drawn);
    EXPECT_TRUE(plot->curve(0)->attributes.showPoints);
}
