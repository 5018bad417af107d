// Command lines a new user types by mistake, through the console of the
// whole program: every command that takes numbers, given one decimal
// number, three numbers, a decimal before a curve id or "all", or text that
// is no number, either does its work or is refused with its usage, and
// leaves the plot as it was; commands on curves or markers that do not
// exist say so, and so does a command that removes data.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "command/commandedit.h"
#include "core/messages.h"
#include "core/settings.h"
#include "gui/krogui.h"
#include "plot/plotter.h"
#include "support/test_env.h"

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

class CommandSweep : public ::testing::Test {
protected:
    void SetUp() override
    {
        kro::test::clearSettingsStore();
        writeSetting(QStringLiteral("quickstart"), QVariant(false));
        window = std::make_unique<KROGui>(QStringList{QStringLiteral("kro")});
        plot = window->activePlotter();
        ASSERT_NE(plot, nullptr);
        for (int id : {0, 1}) {
            CurveData c;
            for (std::size_t i = 0; i < kY1.size(); ++i)
                c.append(double(i), id == 0 ? kY1[i] : kY2[i]);
            plot->setCurveData(id, c, true);
        }
    }
    void TearDown() override { kro::setVerbose(false); }

    // What the console said to a command line: the lines between its echo
    // and the new prompt, each without the prompt or indent before it.
    QString run(const QString& line)
    {
        const qsizetype echoLine = window->console()->toPlainText().count(QLatin1Char('\n'));
        window->console()->command(line, true);
        QStringList lines = window->console()->toPlainText().split(QLatin1Char('\n'));
        lines = lines.mid(echoLine + 1, lines.size() - echoLine - 2);
        for (QString& l : lines)
            l.remove(0, 2);
        return lines.join(QLatin1Char('\n'));
    }
    PlotState state() const
    {
        return {plot->curves(), plot->markers().size(), plot->barFloor(0.0, GET), plot->xTickGranularity(),
                plot->yTickGranularity()};
    }

    std::unique_ptr<KROGui> window;
    Plotter* plot = nullptr;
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
        {"add", {eachValue({0, 1}, false, add(0.5)), nullptr, eachValue({0}, false, add(0.5)), nullptr}},
        {"subx", {eachValue({0, 1}, true, add(-0.5)), nullptr, eachValue({0}, true, add(-0.5)), nullptr}},
        {"mul", {eachValue({0, 1}, false, times(0.5)), nullptr, eachValue({0}, false, times(0.5)), nullptr}},
        {"div", {eachValue({0, 1}, false, times(2)), nullptr, eachValue({0}, false, times(2)), nullptr}},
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

TEST_F(CommandSweep, CommandsOnCurvesThatDoNotExistSaySo)
{
    const PlotState before = state();
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"csum C999", "Error: Invalid parameter. C999 does not exist."},
        {"remove C999", "Error: Invalid parameter. C999 does not exist."},
        {"line off C999", "Error: Invalid parameter. C999 does not exist."},
        {"pnts off C999", "Error: Invalid parameter. C999 does not exist."},
        {"rotl 5 C999", "Error: Invalid parameter. C999 does not exist."},
        {"rotr 5 C9", "Error: Invalid parameter. C9 does not exist."},
        {"remove C3 C99999999999", "Error: Invalid parameter. C3 does not exist.\n"
                                   "Error: Invalid parameter. C2147483647 does not exist."},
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
    for (const char* line : {"remove C999", "rotl 5 C999", "line off C999"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run(QString::fromUtf8(line)).toStdString(), "Error: Invalid parameter. C999 does not exist.");
    }
    run(QStringLiteral("verbose off"));

    // A curve that exists beside one that does not is still acted on.
    EXPECT_EQ(run(QStringLiteral("line off C2 C9")).toStdString(), "Error: Invalid parameter. C9 does not exist.");
    EXPECT_FALSE(plot->curve(1)->attributes.showLine);
    EXPECT_TRUE(plot->curve(0)->attributes.showLine);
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
        // Limits of no span, x or y, are refused alike.
        {"crop 1 1", "Error (crop): The limits 1 and 1 hold no span between them. No curve was changed.", nullptr},
        {"crop 1 1 2 2", "Error (crop): The limits 2 and 2 hold no span between them. No curve was changed.",
         nullptr},
        {"crop 1 2 3 3", "Error (crop): The limits 3 and 3 hold no span between them. No curve was changed.",
         nullptr},
        {"crop 1 2 3 3 C1", "Error (crop): The limits 3 and 3 hold no span between them. No curve was changed.",
         nullptr},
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
        {"copy C9 Elsewhere", "Error in copy command. C9 does not exist in the source plot."},
        {"move C9 Elsewhere", "Error in move command. C9 does not exist in the source plot."},
        {"add 5 C9", "Error: Invalid parameter. C9 does not exist.\nWarning (arithmetic): C9 was left as it is."},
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
