#include "core/statfunctions.h"
#include "core/exceptions.h"
#include "core/idarray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
CurveMap plot()
{
    CurveMap m;
    m[0] = CurveData(std::vector<double>{0, 1, 1, 5, 2, 3}); // C1: y 1, 5, 3
    m[1] = CurveData(std::vector<double>{10, -2, 20, 0.5});  // C2
    return m;
}

ViewRect view()
{
    ViewRect v;
    v.autoX = {-1, 25};
    v.autoY = {-4, 9};
    v.userX = {2, 3};
    v.userXInForce = true;
    return v;
}

template <typename E>
std::string errorOf(const CurveMap& m, const char* text)
{
    try {
        substituteStatistics(m, view(), text);
    } catch (const E& e) {
        return e.what();
    }
    return "(no error)";
}
} // namespace

TEST(StatisticFunctions, NamesAreExact)
{
    using namespace StatisticFunction;
    struct {
        const char* name;
        int code;
    } cases[] = {{"Max", MAX},   {"Mean", MEAN}, {"Median", MEDIAN}, {"Min", MIN},           {"Rms", RMS},
                 {"Stdev", STDEV}, {"Sum", SUM}, {"Var", VAR},       {"Kurtosis", KURTOSIS}, {"Minview", MINVIEW},
                 {"Maxview", MAXVIEW}, {"max", NONE}, {"MAX", NONE}, {"StDev", NONE}, {"kurtosis", NONE}, {"", NONE}};
    for (const auto& c : cases)
        EXPECT_EQ(statisticFromName(std::string(c.name)), c.code) << c.name;
}

TEST(StatisticFunctions, SubstitutesEveryCall)
{
    const CurveMap m = plot();
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"echo max(y C1) done", "echo 5 done"},
        {"echo Max(y C1)", "echo 5"},
        {"min(y c1, C2)", "-2"},
        {"max(x)", "20"},
        {"sum(y C1 C1)", "18"},
        {"mean(x C2)", "15"},
        {"median(y C1)", "3"},
        {"var(y C1)", "4"},
        {"stdev(y C1)", "2"},
        {"minview(x) maxview(y C7)", "2 9"},
        {"max(y C1)+1", "max(y C1)+1"},
        {"no calls here", "no calls here"},
        {"a sum(y C2) b sum(y C2)", "a -1.5 b -1.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(substituteStatistics(m, view(), c.text).toStdString(), c.result) << c.text;

    // "all", in any case and anywhere in the list, is every curve, as no
    // list is.
    for (const char* every : {"max(y all)", "max(y ALL)", "max(y C1 All)", "max(y all C1)", "max(y all all)"})
        EXPECT_EQ(substituteStatistics(m, view(), every), substituteStatistics(m, view(), "max(y)")) << every;

    CurveMap tenths;
    tenths[0] = CurveData(std::vector<double>{0, 0.1});
    EXPECT_EQ(substituteStatistics(tenths, view(), "mean(y)"), "0.10000000000000000555");
}

TEST(StatisticFunctions, Errors)
{
    const CurveMap m = plot();
    EXPECT_EQ(errorOf<kroexception>(m, "max(y C1,,C2)"),
              "Command Info: The command \"max(y C1,,C2)\" is not properly formatted.");
    EXPECT_EQ(errorOf<kroexception>(m, "x max(y C1)+min(y C2)"),
              "Command Info: The command \"max(y C1)+min(y C2)\" is not properly formatted.");
    EXPECT_EQ(errorOf<std::runtime_error>(m, "MAX(y C1)"), "Warning: Function has not been implemented.");
    EXPECT_EQ(errorOf<std::runtime_error>(m, "max(y C9)"), "Curve C9 does not exist.");
    EXPECT_EQ(errorOf<std::runtime_error>(CurveMap{}, "mean(x)"), "No valid curves were supplied for operation.");
    // A value that is no finite number stands in no command.
    const CurveMap odd{{0, CurveData(std::vector<double>{0, 4})}, {1, CurveData(std::vector<double>{0, 1e308, 1, 1e308})}};
    EXPECT_EQ(errorOf<std::runtime_error>(odd, "echo stdev(y C1) done"),
              "stdev(y C1) is not a number (nan): the command was not run.");
    EXPECT_EQ(errorOf<std::runtime_error>(odd, "echo mean(y C2) Sum(y C2)"),
              "Sum(y C2) is infinite (inf): the command was not run.");
    // The view needs no curve.
    EXPECT_EQ(substituteStatistics(CurveMap{}, view(), "maxview(x)"), "3");
    EXPECT_THROW(evaluateStatistic(m, 4096, 1, view(), {}), std::runtime_error);
}

TEST(StatisticFunctions, CurveOperatorCheck)
{
    struct {
        const char* text;
        bool free;
    } cases[] = {{"echo max(y cj)", false},
                 {"max(y CI) x", false},
                 {"sum(x cN)", false},
                 {"sum(y C1 C2)", true},
                 {"run cj now", true},
                 {"no calls", true},
                 {"max(y cj)+1", true}};
    for (const auto& c : cases)
        EXPECT_EQ(functionsFreeOfCurveOperator(c.text), c.free) << c.text;
}

TEST(StatisticFunctions, ExpandCurveList)
{
    const CurveMap m = plot();
    EXPECT_EQ(expandCurveList(m, {ALL_CURVES, 5}), (std::vector<int>{0, 1}));
    EXPECT_EQ(expandCurveList(m, {3, ALL_CURVES}), (std::vector<int>{3, ALL_CURVES}));
    EXPECT_TRUE(expandCurveList(m, {}).empty());
}

// The single-figure functions sum without losing digits: NIST's NumAcc4
// (10000000.2, then 10000000.1 and 10000000.3 in turn, 500 times each) has
// the certified mean 10000000.2, here its double written to 20 digits (a
// running sum: 10000000.200000098), and the deviation of its doubles
// (Python's fractions) to 2 ulp; values near the largest double keep a
// finite deviation and mean.
TEST(StatisticFunctions, SumsKeepTheirDigits)
{
    CurveData c;
    c.append(0, 10000000.2);
    for (int i = 0; i < 500; ++i) {
        c.append(2 * i + 1, 10000000.1);
        c.append(2 * i + 2, 10000000.3);
    }
    CurveMap m;
    m[0] = c;
    m[1] = CurveData(std::vector<double>{0, 1e308, 1, 1.5e308, 2, 1.7e308});
    EXPECT_EQ(substituteStatistics(m, view(), "mean(y C1)"), "10000000.199999999255");
    using namespace StatisticFunction;
    const double ulp2 = 2 * std::numeric_limits<double>::epsilon();
    const struct {
        int function;
        int curve;
        double value;
    } cases[] = {
        {STDEV, 0, 0.10000000055879354},  {VAR, 0, 0.10000000055879354 * 0.10000000055879354},
        {RMS, 0, 10000000.200000001},     {MEAN, 1, 1.4e308},
        {STDEV, 1, 3.605551275463989e+307}, {RMS, 1, 1.430617582258329e+308},
    };
    for (const auto& k : cases)
        EXPECT_NEAR(evaluateStatistic(m, k.function, 1, view(), {k.curve}), k.value, ulp2 * k.value)
            << k.function << " C" << k.curve + 1;
}

// max() and min() count an infinite value wherever it stands and leave NaN
// out, as numpy's nanmax and nanmin do (and the statistics table).
TEST(StatisticFunctions, ExtremesCountInfiniteValuesWhereverTheyStand)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::vector<double> y;
        double max, min;
    } cases[] = {
        {{5, inf, 2.5}, inf, 2.5},      // numpy.nanmax([5, inf, 2.5]) = inf
        {{inf, 5, 2.5}, inf, 2.5},
        {{5, -inf, 2.5}, 5, -inf},
        {{nan, 1, 2}, 2, 1},            // nanmax ignores the NaN, even first
        {{1, nan, -3}, 1, -3},
        {{-inf, inf}, inf, -inf},
    };
    for (const auto& k : cases) {
        std::vector<double> points;
        for (std::size_t i = 0; i < k.y.size(); ++i) {
            points.push_back(double(i));
            points.push_back(k.y[i]);
        }
        CurveMap m;
        m[0] = CurveData(points);
        EXPECT_EQ(evaluateStatistic(m, StatisticFunction::MAX, 1, view(), {0}), k.max) << k.y[0] << " " << k.y[1];
        EXPECT_EQ(evaluateStatistic(m, StatisticFunction::MIN, 1, view(), {0}), k.min) << k.y[0] << " " << k.y[1];
    }
    // Over a list the extreme of every curve counts.
    CurveMap m = plot();
    m[2] = CurveData(std::vector<double>{0, 1, 1, inf});
    EXPECT_EQ(evaluateStatistic(m, StatisticFunction::MAX, 1, view(), {0, 2}), inf);
    EXPECT_EQ(substituteStatistics(m, view(), "max(y C1 C2)"), "5");

    // Curves without points give 0 (where nanmax would have nothing).
    m[3] = CurveData();
    m[4] = CurveData();
    for (int f : {StatisticFunction::MAX, StatisticFunction::MIN})
        for (int axis : {0, 1}) {
            EXPECT_EQ(evaluateStatistic(m, f, axis, view(), {3}), 0.0) << f << " " << axis;
            EXPECT_EQ(evaluateStatistic(m, f, axis, view(), {3, 4}), 0.0) << f << " " << axis;
        }
    EXPECT_EQ(substituteStatistics(m, view(), "min(x C4) max(C5)"), "0 0");
}

// With a resolver, a call's list is the curves it gives back (each once,
// the others named by it); a list it gives nothing for runs no command.
TEST(StatisticFunctions, AResolverDecidesTheCurvesOfAList)
{
    const CurveMap m = plot();
    std::vector<std::vector<int>> asked;
    const auto resolve = [&](const IdArray& ids) {
        asked.push_back(ids.ids());
        std::vector<int> found;
        for (int id : ids.ids())
            if (m.count(id) && std::find(found.begin(), found.end(), id) == found.end())
                found.push_back(id);
        return found;
    };
    EXPECT_EQ(substituteStatistics(m, view(), "sum(y C1 C1 C9)", resolve), substituteStatistics(m, view(), "sum(y C1)"));
    EXPECT_EQ(asked, (std::vector<std::vector<int>>{{0, 0, 8}}));
    asked.clear();
    EXPECT_EQ(substituteStatistics(m, view(), "max(y) max(y all)", resolve),
              substituteStatistics(m, view(), "max(y) max(y)"));
    EXPECT_TRUE(asked.empty()) << "every curve: nothing to resolve";
    // A list is read as every command reads one: an id no curve can have
    // is given on (to be named as written), a comma may end the list.
    std::vector<QString> written;
    const auto keepWritten = [&](const IdArray& ids) {
        for (int i = 0; i < ids.count(); ++i)
            written.push_back(ids.written(i));
        return resolve(ids);
    };
    const QString arabic = QString::fromUtf8("C\u0661"), wide = QString::fromUtf8("C\uFF11");
    EXPECT_EQ(substituteStatistics(m, view(), QStringLiteral("sum(y C1 %1,) sum(%2 C2)").arg(arabic, wide), keepWritten),
              substituteStatistics(m, view(), "sum(y C1) sum(C2)"));
    EXPECT_EQ(asked, (std::vector<std::vector<int>>{{0, ALL_CURVES - 1}, {ALL_CURVES - 1, 1}}));
    EXPECT_EQ(written, (std::vector<QString>{"", arabic, wide, ""}));
    asked.clear();
    try {
        substituteStatistics(m, view(), "echo max(y C9)", resolve);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "max(y C9) names no curve of the plot: the command was not run.");
    }
}
