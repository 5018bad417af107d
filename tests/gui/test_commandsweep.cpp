// Command lines a new user types by mistake, through the console of the
// whole program: every command that takes numbers, given one decimal
// number, three numbers, a decimal before a curve id or "all", or text that
// is no number, either does its work or is refused with its usage, and
// leaves the plot as it was; commands on curves or markers that do not
// exist say so, and so does a command that removes data; and the table of
// transforms over data far from zero against exact values.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "command/commandedit.h"
#include "core/messages.h"
#include "core/settings.h"
#include "gui/krogui.h"
#include "plot/plotter.h"
#include "gui/mainwindowtest.h"
#include "support/test_env.h"
#include "support/ulps.h"

namespace {

// What a command can change on the plot.
struct PlotState {
    CurveMap curves;
    std::size_t markers = 0;
    double barFloor = 0;
    double xGranularity = 0;
    double yGranularity = 0;

    bool operator==(const PlotState&) const = default;
};

// The y values of the two fixture curves at x = 0 .. 4; C1 rolls over once
// by 0.5, C2 never jumps by a quarter.
const std::vector<double> kY1 = {0.0, 0.125, 0.25, 0.375, 0.0625};
const std::vector<double> kY2 = {1.0, 1.125, 1.25, 1.125, 1.0};

class CommandSweep : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        loadFixture();
    }
    // The two curves as the test begins, in place of whatever the plot holds.
    void loadFixture()
    {
        plot->removeAllCurves();
        for (int id : {0, 1}) {
            CurveData c;
            for (std::size_t i = 0; i < kY1.size(); ++i)
                c.append(double(i), id == 0 ? kY1[i] : kY2[i]);
            plot->setCurveData(id, c, true);
        }
    }
    void TearDown() override { kro::setVerbose(false); }

    PlotState state() const
    {
        return {plot->curves(), plot->markers().size(), plot->barFloor(0.0, GET), plot->xTickGranularity(),
                plot->yTickGranularity()};
    }

};

// The expected state after a command, from the state before.
using Change = std::function<void(PlotState&)>;

// Applies f to the y (or x) of the listed curves.
Change eachValue(std::vector<int> ids, bool xAxis, std::function<double(double)> f)
{
    return [=](PlotState& s) {
        for (int id : ids) {
            CurveData& c = s.curves.at(id);
            std::vector<double> v = c.values.vec();
            for (std::size_t i = xAxis ? 0 : 1; i < v.size(); i += 2)
                v[i] = f(v[i]);
            c.values = CurveValues(std::move(v));
        }
    };
}

Change markersAdded(std::size_t n)
{
    return [n](PlotState& s) { s.markers += n; };
}

// np.unwrap([0, .125, .25, .375, .0625], period=0.5) = [0, .125, .25, .375, .5625]
Change c1Unwrapped()
{
    return [](PlotState& s) {
        const std::vector<double> y = {0.0, 0.125, 0.25, 0.375, 0.5625};
        std::vector<double> v;
        for (std::size_t i = 0; i < y.size(); ++i)
            v.insert(v.end(), {double(i), y[i]});
        s.curves.at(0).values = CurveValues(std::move(v));
    };
}

// A refusal names the line and the way to its usage.
bool isRefusal(const QString& reply)
{
    static const QRegularExpression refusal(
        QStringLiteral(R"~(\A(Command Info: The command ".*" is not properly formatted\.|Invalid (command|use of command))~"
                       R"~( .*help [a-z]+.*)\z)~"),
        QRegularExpression::DotMatchesEverythingOption);
    return refusal.match(reply).hasMatch();
}

} // namespace

TEST_F(CommandSweep, EveryCommandTakingNumbersWorksOrRefusesWithItsUsage)
{
    const auto add = [](double d) { return [d](double v) { return v + d; }; };
    const auto times = [](double f) { return [f](double v) { return v * f; }; };
    // The argument forms of the sweep, after each command word: numbers,
    // then text that is none (a comma before the number, a point without a
    // digit before it, a number run into letters, C's hexadecimal, a sign
    // alone, an empty field between commas), none of which may become 0,
    // and numbers no double holds, which may become neither 0 nor infinite.
    constexpr int kForms = 15;
    const char* const forms[kForms] = {"0.5", "0.5 0.75 0.875", "0.5 C1", "0.5 all", ",0.5",  ", 0.5", ".5",
                                       "5abc", "0x10",          "-",      "+",       "0.5,,1", "1e400", "1e-400",
                                       "0.5 1e-400 C1"};
    // The change each form makes; none: the line is refused.
    const struct {
        const char* word;
        Change changes[kForms];
    } cases[] = {
        {"add", {eachValue({0, 1}, false, add(0.5)), nullptr, eachValue({0}, false, add(0.5)),
                 eachValue({0, 1}, false, add(0.5))}},
        {"subx", {eachValue({0, 1}, true, add(-0.5)), nullptr, eachValue({0}, true, add(-0.5)),
                  eachValue({0, 1}, true, add(-0.5))}},
        {"mul", {eachValue({0, 1}, false, times(0.5)), nullptr, eachValue({0}, false, times(0.5)),
                 eachValue({0, 1}, false, times(0.5))}},
        {"div", {eachValue({0, 1}, false, times(2)), nullptr, eachValue({0}, false, times(2)),
                 eachValue({0, 1}, false, times(2))}},
        {"barfloor", {[](PlotState& s) { s.barFloor = 0.5; }, nullptr, nullptr, nullptr}},
        {"crop", {}},
        {"diff", {}},
        {"dmark", {}},
        {"gran", {[](PlotState& s) { s.xGranularity = 0.5; }, nullptr, nullptr, nullptr}},
        {"granh", {[](PlotState& s) { s.yGranularity = 0.5; }, nullptr, nullptr, nullptr}},
        {"granv", {[](PlotState& s) { s.xGranularity = 0.5; }, nullptr, nullptr, nullptr}},
        {"hmarker", {markersAdded(1), markersAdded(3), nullptr, nullptr}},
        {"vmarker", {markersAdded(1), markersAdded(3), nullptr, nullptr}},
        {"linewidth", {}},
        {"link", {}},
        {"norm", {}},
        {"pntrad", {}},
        {"poly2", {}},
        {"remove", {}},
        {"rotl", {}},
        {"rotr", {}},
        {"smooth", {}},
        {"spanx", {}},
        {"spany", {}},
        {"unwrap", {c1Unwrapped(), nullptr, c1Unwrapped(), c1Unwrapped()}},
    };
    for (const auto& c : cases) {
        for (int f = 0; f < kForms; ++f) {
            const QString line = QStringLiteral("%1 %2").arg(QLatin1String(c.word), QLatin1String(forms[f]));
            SCOPED_TRACE(line.toStdString());
            const PlotState before = state();
            const QString reply = run(line);
            PlotState expected = before;
            if (c.changes[f]) {
                c.changes[f](expected);
                EXPECT_FALSE(reply.contains(QLatin1String("Error")) || reply.contains(QLatin1String("Invalid"))
                             || reply.contains(QLatin1String("not properly formatted")))
                    << reply.toStdString();
            } else {
                EXPECT_TRUE(isRefusal(reply)) << reply.toStdString();
            }
            EXPECT_TRUE(state() == expected);
            // The program answers the next line, and the plot goes back to
            // the fixture for the next case.
            EXPECT_EQ(run(QStringLiteral("3+4")), QStringLiteral("3+4 = 7"));
            if (!(state() == before)) {
                if (state().curves != before.curves)
                    run(QStringLiteral("undo"));
                plot->barFloor(before.barFloor, SET);
                plot->setXTickGranularity(before.xGranularity);
                plot->setYTickGranularity(before.yGranularity);
                plot->removeAllMarkers();
                ASSERT_TRUE(state() == before);
            }
        }
    }
}

// One rule for every command that takes a list of curves: a curve the list
// names that the plot lacks is left out with one warning, and the curves
// that exist are acted on as if the list named them alone, whatever the
// order; a list naming no curve of the plot changes nothing, keeps the undo
// copy of the command before and says so.
TEST_F(CommandSweep, CommandsOnCurvesThatDoNotExistSaySo)
{
    const QString missing = QStringLiteral("Warning: C9 does not exist and was left out.");
    const char* const commands[] = {"add 1",     "subx 0.5",   "muly 2",   "div 4",  "crop 1 3", "csum",
                                    "diff",      "diff2",      "diff3",    "mean",   "meanaggr", "norm 0 1",
                                    "norm 2 2",  "poly1 model", "poly1 detrend", "remove", "rotl 1", "rotr 2",
                                    "smooth 3",  "sort",       "unwrap 0.2", "line off", "pnts off"};
    const auto reset = [this] { loadFixture(); };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        reset();
        const PlotState fixture = state();
        const QString word = QString::fromUtf8(command);
        const QString alone = run(word + QStringLiteral(" C2"));
        const PlotState changed = state();
        const QString expected = alone.isEmpty() ? missing : missing + QLatin1Char('\n') + alone;
        for (const char* list : {" C2 C9", " C9 C2", " C9, C2 C9"}) {
            SCOPED_TRACE(list);
            reset();
            EXPECT_EQ(run(word + QLatin1String(list)).toStdString(), expected.toStdString());
            EXPECT_TRUE(state() == changed);
        }
        // Nothing the plot holds: nothing changes, and undo still takes back
        // the command before.
        reset();
        run(QStringLiteral("add 100 C1"));
        const PlotState added = state();
        EXPECT_EQ(run(word + QStringLiteral(" C9")).toStdString(), missing.toStdString());
        EXPECT_TRUE(state() == added);
        run(QStringLiteral("undo"));
        EXPECT_TRUE(state() == fixture);
    }
    reset();
    const PlotState before = state();
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"csum C999", "Warning: C999 does not exist and was left out."},
        {"remove C3 C99999999999", "Warning: C3 and C99999999999 do not exist and were left out."},
        {"mean C0 C3 C0", "Warning: C0 and C3 do not exist and were left out."},
        // The plot holds no markers.
        {"remove M1", "Warning: Could not remove marker M1. It does not exist."},
        {"remove M2 M5", "Warning: Could not remove marker M5. It does not exist.\n"
                         "Warning: Could not remove marker M2. It does not exist."},
        {"remove M0", "Warning: Could not remove the markers. The plot holds none."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(QString::fromUtf8(c.line)).toStdString(), c.reply);
        EXPECT_TRUE(state() == before);
    }

    // Verbose mode shows the notes a command makes: none says that an undo
    // copy was taken when nothing changed.
    run(QStringLiteral("verbose on"));
    for (const char* line : {"remove C999", "rotl 5 C999", "line off C999", "mean C999", "diff3 C999"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run(QString::fromUtf8(line)).toStdString(), "Warning: C999 does not exist and was left out.");
    }
    run(QStringLiteral("verbose off"));
}

// Lines that would remove data a user had: a crop that keeps nothing is
// refused, one that empties curves names them, and an expression whose
// results are undefined says how many it dropped, verbose or not.
TEST_F(CommandSweep, NothingIsRemovedWithoutAWord)
{
    // C3: acos is undefined at 2, 3 and 1e300.
    CurveData c3;
    const std::vector<double> y3 = {0.5, 2, 3, -0.25, 1e300};
    for (std::size_t i = 0; i < y3.size(); ++i)
        c3.append(double(i), y3[i]);
    plot->setCurveData(2, c3, true);
    const PlotState fixture = state();

    const struct {
        const char* line;
        const char* reply;
        Change change; // none: the curves stay
    } cases[] = {
        // x limits of no span alone are refused; before y limits they
        // leave x free, and y limits of no span leave y free.
        {"crop 1 1", "Error (crop): The limits 1 and 1 hold no span between them. No curve was changed.", nullptr},
        {"crop 1 1 2 2", "Warning (crop): C1 and C2 were removed: none of their points lies within\ny from 2 to 2.",
         [](PlotState& s) {
             s.curves.erase(0);
             s.curves.erase(1);
             s.curves.at(2).values = CurveValues(std::vector<double>{1, 2});
         }},
        {"crop 1 2 3 3", "",
         [](PlotState& s) {
             s.curves.at(0).values = CurveValues(std::vector<double>{1, 0.125, 2, 0.25});
             s.curves.at(1).values = CurveValues(std::vector<double>{1, 1.125, 2, 1.25});
             s.curves.at(2).values = CurveValues(std::vector<double>{1, 2, 2, 3});
         }},
        {"crop 1 2 3 3 C1", "",
         [](PlotState& s) { s.curves.at(0).values = CurveValues(std::vector<double>{1, 0.125, 2, 0.25}); }},
        // A crop that keeps no point of any listed curve changes nothing.
        {"crop 100 200", "Error (crop): No point lies within x from 100 to 200; no curve was changed.", nullptr},
        {"crop 200 100 C2", "Error (crop): No point lies within x from 100 to 200; no curve was changed.", nullptr},
        {"crop 0 4 5 6", "Error (crop): No point lies within x from 0 to 4 and y from 5 to 6; no curve was changed.",
         nullptr},
        {"crop 0 0 5 6", "Error (crop): No point lies within y from 5 to 6; no curve was changed.", nullptr},
        // One that empties some curves names those it removed.
        {"crop 0 4 0 0.5",
         "Warning (crop): C2 was removed: none of its points lies within\nx from 0 to 4 and y from 0 to 0.5.",
         [](PlotState& s) {
             s.curves.erase(1);
             s.curves.at(2).values = CurveValues(std::vector<double>{0, 0.5});
         }},
        {"crop 0 0 0 0.3",
         "Warning (crop): C2 and C3 were removed: none of their points lies within\ny from 0 to 0.3.",
         [](PlotState& s) {
             s.curves.erase(1);
             s.curves.erase(2);
             s.curves.at(0).values = CurveValues(std::vector<double>{0, 0, 1, 0.125, 2, 0.25, 4, 0.0625});
         }},
        // acos(2), acos(3) and acos(1e300) are undefined.
        {"expr acos(C3)",
         "Warning: A total of 3 points resulted in an undefined value.\nThis is typically due to divide-by-0 "
         "situations or to values outside a function's domain.\nThese points have been removed.",
         [](PlotState& s) {
             CurveData c = s.curves.at(2);
             c.values = CurveValues(std::vector<double>{0, std::acos(0.5), 3, std::acos(-0.25)});
             s.curves.emplace(3, c);
         }},
    };
    for (const bool verbose : {false, true}) {
        kro::setVerbose(verbose);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.line) + (verbose ? ", verbose" : ""));
            PlotState expected = state();
            ASSERT_TRUE(expected == fixture);
            if (c.change)
                c.change(expected);
            const QString reply = run(QString::fromUtf8(c.line));
            // Verbose mode may add its notes; the word is said in both.
            if (verbose)
                EXPECT_TRUE(reply.contains(QString::fromUtf8(c.reply))) << reply.toStdString();
            else
                EXPECT_EQ(reply.toStdString(), c.reply);
            EXPECT_EQ(state().curves.size(), expected.curves.size());
            for (const auto& [id, curve] : expected.curves) {
                ASSERT_TRUE(state().curves.count(id)) << id;
                const std::vector<double>& got = state().curves.at(id).values.vec();
                const std::vector<double>& want = curve.values.vec();
                ASSERT_EQ(got.size(), want.size()) << id;
                for (std::size_t i = 0; i < want.size(); ++i)
                    EXPECT_NEAR(got[i], want[i], 4e-16 * std::fabs(want[i])) << id << " at " << i;
            }
            if (c.change)
                run(QStringLiteral("undo"));
        }
    }
    kro::setVerbose(false);
}

TEST_F(CommandSweep, ZeroSpanCropAndTypedSlipsAreSaid)
{
    const PlotState before = state();
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"crop 1e309 1e309", "Invalid command (crop 1e309 1e309) usage: 1e309 is beyond the doubles (a number is 0 or "
                             "from 4.94066e-324 to 1.79769e+308 in size).\nType \"help crop\" for proper syntax."},
        {"crop 2 2 C1", "Error (crop): The limits 2 and 2 hold no span between them. No curve was changed."},
        {"copy C9 Elsewhere", "Error in copy command. C9 does not exist in plot Q1 of tab \"Plot 1\"."},
        {"move C9 Elsewhere", "Error in move command. C9 does not exist in plot Q1 of tab \"Plot 1\"."},
        {"add 5 C9", "Warning: C9 does not exist and was left out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(QString::fromUtf8(c.line)).toStdString(), c.reply);
        EXPECT_TRUE(state() == before);
    }
}

// A command whose receiver throws, run from a script: the console says it
// as an error and the script goes on with its next line.
TEST_F(CommandSweep, ACommandThatThrowsInAScriptIsSaidAndTheScriptGoesOn)
{
    QObject::connect(window->console(), &CommandEdit::title, window.get(), [](const QString& t) {
        if (t == QLatin1String("boom"))
            throw std::runtime_error("the title broke");
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("throws.krs"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("title boom\nadd 1 C1\n");
    file.close();

    run(script);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->scriptQueue().isEmpty() && plot->curve(0)->y(0) == 1.0; },
                                10000))
        << window->console()->toPlainText().toStdString();
    EXPECT_TRUE(window->console()->toPlainText().contains(QStringLiteral("Error: the title broke")));
    EXPECT_EQ(plot->curve(1)->y(0), kY2[0]);
    EXPECT_EQ(run(QStringLiteral("3+4")), QStringLiteral("3+4 = 7"));
}

// The transforms a user types, over data far from zero, with values that
// are no number or infinite and with lists that name a curve the plot
// lacks: each curve afterwards against exact fractions (Python's fractions
// module, rounded once) or numpy (whose diff applied n times gives the same
// doubles here), each reply as said.
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// 1e15 + k/8, k = 0 .. 9: every value a double; the exact mean 1e15 + 9/16
// is none (half a step of the values from the nearest).
std::vector<double> far()
{
    std::vector<double> y;
    for (int k = 0; k < 10; ++k)
        y.push_back(1e15 + k / 8.0);
    return y;
}

// The same with a NaN at k = 3, and with +inf at k = 5.
std::vector<double> farWith(int at, double v)
{
    std::vector<double> y = far();
    y[std::size_t(at)] = v;
    return y;
}

// 1e15 + k/4, k = 0 .. 5.
const std::vector<double> kQuarters = {1e15, 1e15 + 0.25, 1e15 + 0.5, 1e15 + 0.75, 1e15 + 1, 1e15 + 1.25};

// 1e15 + (k^3 mod 13)/8, k = 0 .. 11.
const std::vector<double> kCubesMod13 = {1e15,         1e15 + 0.125, 1e15 + 1,     1e15 + 0.125,
                                         1e15 + 1.5,   1e15 + 1,     1e15 + 1,     1e15 + 0.625,
                                         1e15 + 0.625, 1e15 + 0.125, 1e15 + 1.5,   1e15 + 0.625};

// The doubles nearest 1e6 + k^3/7, k = 0 .. 11 (float(Fraction(10**6) +
// Fraction(k**3, 7))).
const std::vector<double> kMillion = {1000000.0,          1000000.1428571428, 1000001.1428571428, 1000003.8571428572,
                                      1000009.1428571428, 1000017.8571428572, 1000030.8571428572, 1000049.0,
                                      1000073.1428571428, 1000104.1428571428, 1000142.8571428572, 1000190.1428571428};

// The y of one curve; its x are 0, 1, 2 ... (after a difference of order n
// the first N - n of them, as written).
using Ys = std::vector<double>;

class TransformTable : public CommandSweep {
protected:
    void load(const std::vector<Ys>& curves)
    {
        plot->removeAllCurves();
        for (std::size_t id = 0; id < curves.size(); ++id) {
            CurveData c;
            for (std::size_t i = 0; i < curves[id].size(); ++i)
                c.append(double(i), curves[id][i]);
            plot->setCurveData(int(id), c, true);
        }
    }
    // Each curve as expected: x 0, 1, 2 ..., y within `ulps` (NaN where NaN).
    void expectCurves(const std::vector<Ys>& expected, std::int64_t ulps)
    {
        ASSERT_EQ(plot->curves().size(), expected.size());
        for (std::size_t id = 0; id < expected.size(); ++id) {
            const CurveData* c = plot->curve(int(id));
            ASSERT_NE(c, nullptr) << "C" << id + 1;
            ASSERT_EQ(c->pointCount(), expected[id].size()) << "C" << id + 1;
            for (std::size_t i = 0; i < expected[id].size(); ++i) {
                EXPECT_EQ(c->x(i), double(i)) << "C" << id + 1 << " at " << i;
                EXPECT_LE(kro::test::ulps(c->y(i), expected[id][i]), ulps)
                    << "C" << id + 1 << " at " << i << ": " << c->y(i) << ", expected " << expected[id][i];
            }
        }
    }
};

} // namespace

TEST_F(TransformTable, FarFromZeroWithNonFiniteValuesAndMissingCurves)
{
    const Ys A = far();
    const Ys N = farWith(3, kNaN);
    const Ys I = farWith(5, kInf);
    // A less its exact mean 1e15 + 9/16.
    const Ys centred = {-0.5625, -0.4375, -0.3125, -0.1875, -0.0625, 0.0625, 0.1875, 0.3125, 0.4375, 0.5625};
    // A and kQuarters less the exact mean of both, 1e15 + 75/128.
    const Ys aggregateA = {-0.5859375, -0.4609375, -0.3359375, -0.2109375, -0.0859375,
                           0.0390625,  0.1640625,  0.2890625,  0.4140625,  0.5390625};
    const Ys aggregateQ = {-0.5859375, -0.3359375, -0.0859375, 0.1640625, 0.4140625, 0.6640625};
    // np.diff(y, n) of kCubesMod13 and kMillion: every difference exact.
    const Ys cubes3 = {-2.5, 4.0, -4.125, 2.375, -0.875, 0.75, -0.875, 2.375, -4.125};
    const Ys cubes4 = {6.5, -8.125, 6.5, -3.25, 1.625, -1.625, 3.25, -6.5};
    const Ys cubes5 = {-14.625, 14.625, -9.75, 4.875, -3.25, 4.875, -9.75};
    const Ys million3 = {0.8571428571594879, 0.8571428570430726, 0.8571428572759032,
                         0.8571428570430726, 0.8571428571594879, 0.8571428571594879,
                         0.8571428571594879, 0.8571428571594879, 0.8571428570430726};
    const Ys million4 = {-1.1641532182693481e-10, 2.3283064365386963e-10, -2.3283064365386963e-10,
                         1.1641532182693481e-10,  0.0,                    0.0,
                         0.0,                     -1.1641532182693481e-10};
    const Ys million5 = {3.4924596548080444e-10, -4.656612873077393e-10, 3.4924596548080444e-10,
                         -1.1641532182693481e-10, 0.0, 0.0, -1.1641532182693481e-10};
    // (y - min) / (max - min) * (b - a) + a, exactly, rounded once.
    const Ys ninths = {0.0,
                       0.1111111111111111,
                       0.2222222222222222,
                       0.3333333333333333,
                       0.4444444444444444,
                       0.5555555555555556,
                       0.6666666666666666,
                       0.7777777777777778,
                       0.8888888888888888,
                       1.0};
    const Ys ninthsOfN = {0.0, 0.1111111111111111, 0.2222222222222222, kNaN, 0.4444444444444444,
                          0.5555555555555556, 0.6666666666666666, 0.7777777777777778, 0.8888888888888888, 1.0};
    const Ys minusOneToOne = {-1.0, -0.7777777777777778, -0.5555555555555556, -0.3333333333333333,
                              -0.1111111111111111, 0.1111111111111111, 0.3333333333333333, 0.5555555555555556,
                              0.7777777777777778, 1.0};
    const Ys fifths = {0.0, 0.2, 0.4, 0.6, 0.8, 1.0};
    // A + 0.1, A / 3, A + 1, each rounded once.
    const Ys plusTenth = {1000000000000000.1, 1000000000000000.2, 1000000000000000.4, 1000000000000000.5,
                          1000000000000000.6, 1000000000000000.8, 1000000000000000.9, 1000000000000001.0,
                          1000000000000001.1, 1000000000000001.2};
    const Ys third = {333333333333333.3,  333333333333333.4,  333333333333333.44, 333333333333333.44,
                      333333333333333.5,  333333333333333.56, 333333333333333.56, 333333333333333.6,
                      333333333333333.7,  333333333333333.7};
    Ys plusOne, nPlusOne;
    for (double v : A)
        plusOne.push_back(v + 1);
    for (double v : N)
        nPlusOne.push_back(v + 1);
    // "sub mean(C1)" subtracts the mean as a double, 1e15 + 0.5 (the exact
    // 1e15 + 0.5625 rounded to even).
    const Ys lessRoundedMean = {-0.5, -0.375, -0.25, -0.125, 0.0, 0.125, 0.25, 0.375, 0.5, 0.625};

    const QString missing5 = QStringLiteral("Warning: C5 does not exist and was left out.");
    const struct {
        const char* line;
        std::vector<Ys> given, expected;
        QString reply;
        std::int64_t ulps = 0;
    } rows[] = {
        {"mean", {A}, {centred}, ""},
        {"mean C1 C5", {A}, {centred}, missing5},
        {"mean C5", {A}, {A}, missing5},
        {"meanaggr C1", {A, kQuarters}, {aggregateA, kQuarters}, ""},
        {"meanaggr", {A, kQuarters}, {aggregateA, aggregateQ}, ""},
        {"meanaggr C5 C1", {A, kQuarters}, {aggregateA, kQuarters}, missing5},
        // A mean that is no number or infinite is refused, and only that.
        {"mean C1 C2", {A, N}, {centred, N}, "Error (mean): mean(C2) is not a number (nan): nothing was subtracted."},
        {"mean", {I}, {I}, "Error (mean): mean(C1) is infinite (inf): nothing was subtracted."},
        {"meanaggr C1", {A, N}, {A, N},
         "Error (meanaggr): mean() is not a number (nan): C2 holds values that are not finite numbers; nothing was "
         "subtracted."},
        {"meanaggr", {I, A, N}, {I, A, N},
         "Error (meanaggr): mean() is not a number (nan): C1 and C3 hold values that are not finite numbers; nothing "
         "was subtracted."},
        {"meanaggr", {A, I}, {A, I},
         "Error (meanaggr): mean() is infinite (inf): C2 holds values that are not finite numbers; nothing was "
         "subtracted."},
        // The mean of curves whose sum passes the largest double.
        {"meanaggr", {{1.5e308, 1.5e308}, {1, 3}}, {{7.5e307, 7.5e307}, {-7.5e307, -7.5e307}}, ""},
        // Offsets from the mean that round, each the same way: their mean
        // 0.20000000000000007 is a double, and each value less it is
        // rounded once (numpy's y - y.mean() gives the same).
        {"mean", {{1.6, -1.4, 0.4}}, {{1.4, -1.6, 0.19999999999999996}}, ""},
        {"diff3", {kCubesMod13}, {cubes3}, ""},
        {"diff4 C1", {kCubesMod13}, {cubes4}, ""},
        {"diff5", {kCubesMod13}, {cubes5}, ""},
        {"diff3", {kMillion}, {million3}, ""},
        {"diff4", {kMillion}, {million4}, ""},
        {"diff5", {kMillion}, {million5}, ""},
        {"diff4 C2 C5", {kCubesMod13, kMillion}, {kCubesMod13, million4}, missing5},
        // (Scaled values within 8 units in the last place of the closed form,
        // the ends exact: the scaling's own rule.)
        {"norm 0 1", {A}, {ninths}, "", 8},
        {"norm 0 1", {N}, {ninthsOfN}, "", 8},
        {"norm 5 5 C1", {A}, {minusOneToOne},
         "Warning (norm): The range 5 to 5 has no width; the curves were scaled into -1 to 1.", 8},
        {"norm 0 1 C2 C5", {A, kQuarters}, {A, fifths}, missing5, 8},
        {"norm 5 5 C5", {A}, {A}, missing5},
        {"add 0.1 C1", {A}, {plusTenth}, ""},
        {"div 3", {A}, {third}, ""},
        {"add 1 C2", {A, N}, {A, nPlusOne}, ""},
        {"add 1 C1 C5", {A}, {plusOne}, missing5},
        {"mul 3 C5", {A}, {A}, missing5},
        {"sub mean(C1) C1", {A}, {lessRoundedMean}, ""},
        {"sub mean(C2) C1", {A, N}, {A, N},
         "Error (arithmetic): mean(C2) is not a number (nan): nothing was subtracted."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        load(row.given);
        EXPECT_EQ(run(QString::fromUtf8(row.line)).toStdString(), row.reply.toStdString());
        expectCurves(row.expected, row.ulps);
    }
}

// The commands of the table over curves that hold values that are no
// numbers or infinite, and over curves whose x runs backwards: each curve
// afterwards against numpy (unwrap of the finite values, polyfit of the
// finite points, diff, cumsum, convolve, interp, roll) and each reply as
// said: what a command left out or passed over, and that it took the
// points in their stored order.
TEST_F(TransformTable, ValuesThatAreNoNumbersAndXOutOfOrder)
{
    using Points = std::vector<std::pair<double, double>>;
    const auto curve = [](const Points& p) {
        CurveData c;
        for (const auto& [x, y] : p)
            c.append(x, y);
        return c;
    };
    const auto loadPoints = [&](const std::vector<Points>& curves) {
        plot->removeAllCurves();
        for (std::size_t id = 0; id < curves.size(); ++id)
            plot->setCurveData(int(id), curve(curves[id]), true);
    };
    const QString backwards = QStringLiteral("C1: its x runs backwards, so %1; \"sort\" puts the points in the "
                                             "order of x.");
    // 1.25 x + 1.2: numpy.polyfit of the finite points of `gaps`.
    const Points gaps = {{0, 1.5}, {1, 2}, {2, kNaN}, {3, 5.25}, {4, 6}, {5, kInf}, {kInf, 9.5}, {7, 10}};
    const auto line = [](double x) { return 1.25 * x + 1.2; };
    // x out of order; y = 1, 4, 9, 16, 25, 36.
    const Points shuffled = {{0, 1}, {2, 4}, {1, 9}, {3, 16}, {5, 25}, {4, 36}};
    // A wrapped ramp with values that are no numbers among it;
    // numpy.unwrap(finite, period=2 pi) gives the ramp 0.2 + 1.1 k back.
    const Points wrapped = {{0, 0.20000000000000018}, {1, 1.2999999999999998}, {2, 2.4000000000000004},
                            {3, kInf},                {4, kNaN},               {5, -2.7831853071795862},
                            {6, -1.6831853071795857}};
    const struct {
        const char* line;
        std::vector<Points> given, expected;
        QString reply;
    } rows[] = {
        // Holds NaN or infinite values.
        {"crop 0 2", {{{0, 1}, {kNaN, 5}, {1, kInf}, {2, 3}, {3, 4}}}, {{{0, 1}, {1, kInf}, {2, 3}}},
         "Note (crop): 1 point of C1 whose x or y is not a number lies in no range and was left out."},
        {"crop 1 1 0 4", {{{0, 1}, {kNaN, 2}, {1, kNaN}, {2, 5}}}, {{{0, 1}, {kNaN, 2}}},
         "Note (crop): 1 point of C1 whose x or y is not a number lies in no range and was left out."},
        {"crop 0 10 3 3", {{{0, 1}, {kNaN, 2}, {1, kNaN}, {20, 5}}}, {{{0, 1}, {1, kNaN}}},
         "Note (crop): 1 point of C1 whose x or y is not a number lies in no range and was left out."},
        {"unwrap 2pi", {wrapped},
         {{{0, 0.2}, {1, 1.3}, {2, 2.4}, {3, kInf}, {4, kNaN}, {5, 3.5}, {6, 4.6}}},
         "Note (unwrap): 2 values of C1 that are no numbers or infinite were passed over: they make no jump and "
         "stay as they are."},
        {"poly1 model", {gaps}, {gaps},
         "C1: Polynomial equation: f(x) = 1.25x + 1.2\nC1: 3 points whose x or y is not a finite number were "
         "left out of the fit."},
        {"poly1 replace", {gaps},
         {{{0, line(0)}, {1, line(1)}, {2, kNaN}, {3, line(3)}, {4, line(4)}, {5, kInf}, {kInf, 9.5}, {7, line(7)}}},
         "C1: Polynomial equation: f(x) = 1.25x + 1.2\nC1: 3 points whose x or y is not a finite number were "
         "left out of the fit and keep their values."},
        {"poly1 detrend", {gaps},
         {{{0, 1.5 - line(0)}, {1, 2 - line(1)}, {2, kNaN}, {3, 5.25 - line(3)}, {4, 6 - line(4)}, {5, kInf},
           {kInf, 9.5}, {7, 10 - line(7)}}},
         "C1: 3 points whose x or y is not a finite number were left out of the fit and keep their values."},
        {"expr C1*2", {{{0, 1}, {kNaN, 5}, {1, 2}}}, {{{0, 1}, {kNaN, 5}, {1, 2}}, {{0, 2}, {1, 4}}},
         "Warning: C1 has 1 point whose x is not a number: it has no place on the x axis and was left out."},
        // x out of order.
        {"smooth 3", {shuffled}, {{{2, 14.0 / 3}, {1, 29.0 / 3}, {3, 50.0 / 3}, {5, 77.0 / 3}}},
         backwards.arg("some averages join points that are not neighbours in x")},
        {"diff2", {shuffled}, {{{0, 2}, {2, 2}, {1, 2}, {3, 2}}},
         backwards.arg("some differences join points that are not neighbours in x")},
        {"csum", {shuffled}, {{{0, 1}, {2, 5}, {1, 14}, {3, 30}, {5, 55}, {4, 91}}},
         backwards.arg("the sums add the points in the order they are stored, not in the order of x")},
        {"rotl 1", {shuffled}, {{{0, 4}, {2, 9}, {1, 16}, {3, 25}, {5, 36}, {4, 1}}},
         backwards.arg("the y values move by places as the points are stored, not in the order of x")},
        {"unwrap 10", {{{1, 1}, {0, 8}, {2, 2}}}, {{{1, 1}, {0, -2}, {2, 2}}},
         backwards.arg("some jumps are taken between points that are not neighbours in x")},
        // Curves on the same x that holds an x twice: y1 + numpy.interp(x1, x2, y2).
        {"expr C1+C2", {{{0, 1}, {1, 2}, {1, 3}, {2, 4}}, {{0, 10}, {1, 20}, {1, 30}, {2, 40}}},
         {{{0, 1}, {1, 2}, {1, 3}, {2, 4}}, {{0, 10}, {1, 20}, {1, 30}, {2, 40}}, {{0, 11}, {1, 32}, {1, 33}, {2, 44}}},
         "C1: 1 point at an x met before; the curves were aligned onto the x of C1, so the new curve holds such an "
         "x as often as C1 does, and every other curve gives its last point there, as numpy.interp does.\nC2: 1 "
         "point at an x met before; at such an x C2 gives its last point, as numpy.interp does."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        loadPoints(row.given);
        // What the plot says, also once an expression run on a worker is done.
        QSignalSpy said(plot, &Plotter::transcript);
        run(QString::fromUtf8(row.line));
        ASSERT_TRUE(QTest::qWaitFor([&] { return plot->expressionWorkers().empty(); }, 20000));
        QStringList lines;
        for (const QList<QVariant>& args : said)
            lines << args.at(0).toString();
        EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), row.reply.toStdString());
        ASSERT_EQ(plot->curves().size(), row.expected.size());
        for (std::size_t id = 0; id < row.expected.size(); ++id) {
            const CurveData* c = plot->curve(int(id));
            ASSERT_NE(c, nullptr) << "C" << id + 1;
            ASSERT_EQ(c->pointCount(), row.expected[id].size()) << "C" << id + 1;
            for (std::size_t i = 0; i < row.expected[id].size(); ++i) {
                const auto [x, y] = row.expected[id][i];
                for (const auto& [got, want] : {std::pair{c->x(i), x}, std::pair{c->y(i), y}}) {
                    if (std::isfinite(want))
                        EXPECT_NEAR(got, want, 1e-12) << "C" << id + 1 << " at " << i;
                    else
                        EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want)))
                            << "C" << id + 1 << " at " << i << ": " << got;
                }
            }
        }
    }
}

// A transform that changes nothing (a mean refused, a list naming no curve
// of the plot) keeps the undo copy of the command before it.
TEST_F(TransformTable, WhatChangesNothingKeepsTheUndoCopy)
{
    const Ys A = far();
    const Ys N = farWith(3, kNaN);
    load({A, N});
    run(QStringLiteral("add 1 C1"));
    for (const char* line : {"mean C2", "meanaggr", "norm 0 1 C9", "diff3 C9", "csum C9", "mean C9"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(run(QString::fromUtf8(line)).isEmpty());
        EXPECT_EQ(plot->curve(0)->y(0), 1e15 + 1);
    }
    run(QStringLiteral("undo"));
    expectCurves({A, N}, 0);
}
