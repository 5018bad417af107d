// Statistics over curve maps: selection rules, the moments, medians,
// extremes and the slope, and the errors for missing, empty and corrupt
// curves.
#include "core/curvestats.h"

#include "support/niststrd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

CurveData curve(std::vector<double> values) { return CurveData(std::move(values)); }

// y values at x = 0, 1, 2, ...
CurveData ys(std::initializer_list<double> y)
{
    CurveData c;
    double x = 0;
    for (double v : y)
        c.append(x++, v);
    return c;
}

std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(CurveStats, ListSumsCountDuplicatesTwice)
{
    CurveMap m{{0, ys({1, 2, 3})}};
    EXPECT_EQ(sumOfCurveList(m, IdArray{2, 0, 0}, 1), 12);
    EXPECT_EQ(pointCountOfCurveList(m, IdArray{2, 0, 0}), 6);
    EXPECT_EQ(sumOfCurveList(m, IdArray{2, 0, 0}, 0), 6);
    EXPECT_EQ(sumOfCurveList(m, IdArray{-1, 0}, 1), 0) << "a negative count selects nothing";
    EXPECT_EQ(pointCountOfCurveList(m, IdArray{-3}), 0);
    EXPECT_EQ(sumOfCurveList(m, IdArray{1, ALL_CURVES}, 1), 6);
}

TEST(CurveStats, ListFormsRaiseForMissingCurvesAndEmptyLists)
{
    CurveMap m{{0, ys({1, 2, 3})}};
    const std::vector<std::pair<const char*, std::function<void(const IdArray&)>>> listForms = {
        {"count", [&](const IdArray& ids) { pointCountOfCurveList(m, ids); }},
        {"sum", [&](const IdArray& ids) { sumOfCurveList(m, ids, 1); }},
        {"median", [&](const IdArray& ids) { medianOfCurveList(m, ids, 1); }},
        {"variance", [&](const IdArray& ids) { varianceOfCurveList(m, ids, 1); }},
        {"kurtosis", [&](const IdArray& ids) { kurtosisOfCurveList(m, ids, 1); }},
        {"rms", [&](const IdArray& ids) { rmsOfCurveList(m, ids, 1); }},
        {"extreme", [&](const IdArray& ids) { extremeOfCurveList(m, ids, 1, 1); }},
    };
    for (const auto& form : listForms) {
        const auto& name = form.first;
        const auto& call = form.second;
        EXPECT_EQ(errorOf([&] { call(IdArray{1, 4}); }), "Curve C5 does not exist.") << name;
        EXPECT_EQ(errorOf([&] { call(IdArray{2, 0, 4}); }), "Curve C5 does not exist.") << name;
        EXPECT_EQ(errorOf([&] { call(IdArray{0}); }), "No valid curves were supplied for operation.") << name;
    }
}

TEST(CurveStats, SingleFormsGiveNeutralResultsForMissingCurves)
{
    const CurveMap withOthers{{0, ys({1, 2, 3})}};
    const CurveMap empty;
    for (const auto& [m, index] : {std::pair{&withOthers, 9}, std::pair{&empty, ALL_CURVES}}) {
        for (int axis : {0, 1}) {
            EXPECT_EQ(sumOfCurve(*m, index, axis), 0);
            EXPECT_EQ(medianOfCurve(*m, index, axis), 0);
            EXPECT_EQ(varianceOfCurve(*m, index, axis), 0);
            EXPECT_EQ(kurtosisOfCurve(*m, index, axis), 0);
            EXPECT_EQ(rmsOfCurve(*m, index, axis), 0);
            EXPECT_EQ(extremeOfCurve(*m, index, 1, axis), PointXY(0, 0));
        }
        EXPECT_TRUE(std::isnan(regressionSlope(*m, index)));
    }
}

TEST(CurveStats, MedianOfOddAndEvenCounts)
{
    const struct {
        CurveMap m;
        double median;
    } cases[] = {
        {{{0, ys({3, 1, 2})}}, 2},
        {{{0, ys({4, 1, 3, 2})}}, 2.5},
        {{{0, ys({5})}}, 5},
        {{{0, ys({4, 1})}, {3, ys({3, 2})}}, 2.5},
        {{{0, ys({-1, 7, 7, 7, 100})}}, 7},
        // Values that are no number are left out, as numpy's nanmedian
        // leaves them out: np.nanmedian([1, nan, 4]) = 2.5.
        {{{0, ys({1, NaN, 4})}}, 2.5},
        {{{0, ys({NaN, 3})}}, 3},
        {{{0, ys({4, NaN})}, {1, ys({NaN, 1, 2})}}, 2},
        // The middle of two values whose sum overflows, or whose halves
        // lose bits, is still the exact mean rounded once.
        {{{0, ys({1.7e308, 1.7e308})}}, 1.7e308},
        {{{0, ys({-1.7e308, -1.5e308})}}, -1.6e308},
        {{{0, ys({-1.7e308, 1.7e308})}}, 0},
        {{{0, ys({5e-324, 5e-324})}}, 5e-324},
        {{{0, ys({1, 1.0000000000000002})}}, 1},
        {{{0, ys({1.0000000000000002, 1.0000000000000007})}}, 1.0000000000000004},
    };
    for (const auto& c : cases)
        EXPECT_EQ(medianOfCurve(c.m, ALL_CURVES, 1), c.median) << c.m.begin()->second.y(0);
    EXPECT_TRUE(std::isnan(medianOfCurve({{0, ys({NaN, NaN})}}, 0, 1))) << "no number at all";
    const CurveMap two{{0, ys({4, 1})}, {3, ys({3, 2})}};
    EXPECT_EQ(medianOfCurveList(two, IdArray{2, 3, 0}, 1), 2.5);
    EXPECT_EQ(medianOfCurve(two, 3, 0), 0.5);
}

// Large selections take a narrower path; the answer is still the textbook
// median of the numbers (NaN left out, as numpy's nanmedian): the middle of
// them sorted, the mean of the two middle ones for an even count.
TEST(CurveStats, MedianOfLargeSelectionsIsTheMiddleOfTheSortedValues)
{
    auto reference = [](const CurveMap& m) {
        std::vector<double> all;
        for (const auto& [id, c] : m)
            for (std::size_t i = 0; i < c.pointCount(); ++i)
                if (!std::isnan(c.y(i)))
                    all.push_back(c.y(i));
        std::sort(all.begin(), all.end());
        const std::size_t n = all.size();
        if (n == 0)
            return NaN;
        return n % 2 ? all[n / 2] : (all[n / 2 - 1] + all[n / 2]) / 2;
    };
    auto fill = [](std::size_t n, auto&& value) {
        CurveData c;
        c.values.reserve(2 * n);
        for (std::size_t i = 0; i < n; ++i)
            c.append(double(i), value(i));
        return c;
    };
    std::uint32_t state = 12345;
    auto noise = [&](std::size_t) {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) * 1e-3;
    };
    const struct {
        const char* name;
        CurveMap m;
    } cases[] = {
        {"random, odd", {{0, fill(200001, noise)}}},
        {"random, even", {{0, fill(200000, noise)}}},
        {"sorted", {{0, fill(300000, [](std::size_t i) { return double(i); })}}},
        {"smooth and periodic", {{0, fill(400000, [](std::size_t i) { return std::sin(i * 1e-4); })}}},
        {"long flat runs", {{0, fill(250000, [](std::size_t i) { return double((i / 5000) % 7); })}}},
        {"two values", {{0, fill(200000, [](std::size_t i) { return double(i % 2); })}}},
        {"all equal", {{0, fill(150000, [](std::size_t) { return 4.25; })}}},
        {"some NaN", {{0, fill(200000, [&](std::size_t i) { return i % 3 ? noise(i) : NaN; })}}},
        {"mostly NaN", {{0, fill(200000, [&](std::size_t i) { return i % 5 ? NaN : noise(i); })}}},
        {"half NaN, even", {{0, fill(200000, [&](std::size_t i) { return i % 2 ? NaN : double(i); })}}},
        {"all NaN", {{0, fill(150000, [](std::size_t) { return NaN; })}}},
        {"the middle pair across a gap", {{0, fill(200000, [](std::size_t i) { return i < 100000 ? 0.0 : 1e9; })}}},
        {"several curves", {{0, fill(90000, noise)}, {4, fill(70001, [](std::size_t i) { return -double(i); })}}},
    };
    for (const auto& c : cases) {
        const double expected = reference(c.m);
        const double got = medianOfCurve(c.m, ALL_CURVES, 1);
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got)) << c.name;
        } else {
            EXPECT_EQ(got, expected) << c.name;
        }
    }
}

TEST(CurveStats, MedianOfNoValuesIsACurveErrorNotAnEscapingLibraryError)
{
    const CurveMap m{{0, CurveData()}, {1, CurveData()}};
    const char* text = "No valid curves were supplied for operation.";
    EXPECT_EQ(errorOf([&] { medianOfCurve(m, 0, 1); }), text);
    EXPECT_EQ(errorOf([&] { medianOfCurve(m, ALL_CURVES, 1); }), text);
    EXPECT_EQ(errorOf([&] { medianOfCurveList(m, IdArray{2, 0, 1}, 1); }), text);
    const CurveMap full{{0, ys({1})}};
    EXPECT_EQ(errorOf([&] { medianOfCurveList(full, IdArray{-1}, 1); }), text);
}

TEST(CurveStats, Moments)
{
    const CurveMap m{{0, ys({2, 4, 4, 4, 5, 5, 7, 9})}, {1, ys({1, 2, 3, 4, 5})}, {2, ys({3, 4})}};
    EXPECT_DOUBLE_EQ(varianceOfCurve(m, 0, 1), 32.0 / 7);
    EXPECT_DOUBLE_EQ(varianceOfCurve(m, 1, 0), 2.5);
    EXPECT_DOUBLE_EQ(kurtosisOfCurve(m, 1, 1), -1.2);
    EXPECT_DOUBLE_EQ(kurtosisOfCurveList(m, IdArray{1, 1}, 1), -1.2);
    EXPECT_DOUBLE_EQ(rmsOfCurve(m, 2, 1), std::sqrt(12.5));
    EXPECT_DOUBLE_EQ(rmsOfCurveList(m, IdArray{2, 2, 2}, 1), std::sqrt(12.5));
    // Variance over two listed curves pools their values.
    EXPECT_DOUBLE_EQ(varianceOfCurveList(m, IdArray{2, 1, 2}, 1), varianceOfCurve({{0, ys({1, 2, 3, 4, 5, 3, 4})}}, 0, 1));
    // One point: no divisor; NaN flows out without an error.
    EXPECT_TRUE(std::isnan(varianceOfCurve({{0, ys({5})}}, 0, 1)));
    EXPECT_FALSE(std::isfinite(kurtosisOfCurve({{0, ys({1, 2, 3})}}, 0, 1)));
}

TEST(CurveStats, EmptyCurvesAddNothing)
{
    const CurveMap m{{0, CurveData()}, {1, ys({1, 2, 3})}, {2, CurveData()}};
    EXPECT_EQ(sumOfCurve(m, ALL_CURVES, 1), 6);
    EXPECT_DOUBLE_EQ(varianceOfCurve(m, ALL_CURVES, 1), 1);
    EXPECT_DOUBLE_EQ(rmsOfCurve(m, ALL_CURVES, 1), std::sqrt(14.0 / 3));
    EXPECT_EQ(sumOfCurveList(m, IdArray{3, 0, 1, 2}, 1), 6);
    EXPECT_EQ(sumOfCurve(m, 0, 1), 0);
    EXPECT_EQ(rmsOfCurve(m, 0, 1), 0);
}

TEST(CurveStats, StandardDeviationOfPlainValues)
{
    EXPECT_EQ(standardDeviation({}), 0);
    EXPECT_TRUE(std::isnan(standardDeviation({4})));
    EXPECT_DOUBLE_EQ(standardDeviation({2, 4, 4, 4, 5, 5, 7, 9}), std::sqrt(32.0 / 7));
    EXPECT_DOUBLE_EQ(meanY({0, 1, 1, 5, 2, 6}), 4);
}

// Over many ranges of points, every y counts once: y = 0, 1, ..., n-1 (exact
// sums) have the mean (n - 1) / 2, also when the last range is short.
TEST(CurveStats, MeanOfManyPointsCountsEachOnce)
{
    for (const std::size_t n : {std::size_t(65536), std::size_t(65537), std::size_t(1000003)}) {
        std::vector<double> p(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            p[2 * i] = -1e300; // x is never read
            p[2 * i + 1] = double(i);
        }
        EXPECT_EQ(meanY(p), double(n - 1) / 2) << n;
    }
}

TEST(CurveStats, ExtremeOfPoints)
{
    const struct {
        std::vector<double> points;
        int kind;
        int axis;
        PointXY expected;
    } cases[] = {
        {{0, 1, 1, 5, 2, 5, 3, inf}, 1, 1, {1, 5}},   // tie keeps the earlier point; inf skipped
        {{0, NaN, 1, 5, 2, 7}, 1, 1, {0, NaN}},       // a NaN start is never replaced
        {{0, 3, 1, -inf, 2, -2, 3, NaN}, 0, 1, {2, -2}},
        {{5, 0, 1, 0, 9, 0}, 0, 0, {1, 0}},
        {{5, 0, 1, 0, 9, 0}, 1, 0, {9, 0}},
        {{5, 0, 1, 0, 9, 0}, 2, 0, {5, 0}},           // other kinds keep the start
        {{7}, 1, 1, {0, 0}},
        {{}, 0, 1, {0, 0}},
    };
    for (const auto& c : cases) {
        const PointXY r = extremeOfPoints(c.points, c.kind, c.axis);
        EXPECT_EQ(r.first, c.expected.first);
        if (std::isnan(c.expected.second))
            EXPECT_TRUE(std::isnan(r.second));
        else
            EXPECT_EQ(r.second, c.expected.second);
    }
}

TEST(CurveStats, ExtremeOverCurvesStartsFromTheFirstCurveWithPoints)
{
    const CurveMap m{{0, CurveData()}, {1, curve({10, 5, 11, 7})}, {4, curve({20, 6, 21, 4})}};
    EXPECT_EQ(extremeOfCurve(m, ALL_CURVES, 0, 1), PointXY(21, 4));
    EXPECT_EQ(extremeOfCurve(m, ALL_CURVES, 1, 1), PointXY(11, 7));
    EXPECT_EQ(extremeOfCurve(m, ALL_CURVES, 1, 0), PointXY(21, 4));
    EXPECT_EQ(extremeOfCurveList(m, IdArray{2, 0, 1}, 0, 1), PointXY(10, 5)) << "not the (0, 0) of the empty curve";
    EXPECT_EQ(extremeOfCurveList(m, IdArray{2, 4, 1}, 1, 1), PointXY(11, 7));
    EXPECT_EQ(extremeOfCurve(m, 0, 1, 1), PointXY(0, 0));
}

// The range of the values as numpy's nanmin and nanmax give it: infinite
// values count, NaN does not.
TEST(CurveStats, ValueRangeCountsInfiniteValues)
{
    const CurveMap m{{0, ys({inf, 5, 2.5})}, {1, ys({NaN, -inf, 7})}, {2, ys({NaN, NaN})}, {3, ys({inf, inf})},
                     {4, CurveData()}};
    const struct {
        int index, axis;
        double lo, hi; // NaN: no number
    } cases[] = {
        {0, 1, 2.5, inf}, {1, 1, -inf, 7}, {2, 1, NaN, NaN},        {3, 1, inf, inf},
        {4, 1, NaN, NaN}, {9, 1, NaN, NaN}, {ALL_CURVES, 1, -inf, inf}, {1, 0, 0, 2},
    };
    for (const auto& c : cases) {
        const auto [lo, hi] = valueRangeOfCurve(m, c.index, c.axis);
        EXPECT_TRUE(lo == c.lo || (std::isnan(lo) && std::isnan(c.lo))) << c.index << ": " << lo;
        EXPECT_TRUE(hi == c.hi || (std::isnan(hi) && std::isnan(c.hi))) << c.index << ": " << hi;
    }
}

TEST(CurveStats, Log10Extreme)
{
    const std::vector<double> p = {1, 0, 2, -100, 3, 10};
    EXPECT_EQ(log10ExtremeOfPoints(p, 0, 1), PointXY(3, 1));
    EXPECT_EQ(log10ExtremeOfPoints(p, 1, 1), PointXY(2, 2));
    EXPECT_EQ(log10ExtremeOfPoints({1, 0, 2, 0}, 1, 1), PointXY(0, 0));
    EXPECT_EQ(log10ExtremeOfPoints({1000, 4, 0.01, 5}, 0, 0), PointXY(-2, 5));
    EXPECT_EQ(log10ExtremeOfPoints({5}, 0, 0), PointXY(0, 0));
}

TEST(CurveStats, RegressionSlope)
{
    const CurveMap m{{0, curve({0, 1, 1, 3, 2, 5})}, {1, curve({10, 21})}, {2, curve({3, 7, 4, 9})}};
    EXPECT_DOUBLE_EQ(regressionSlope(m, 0), 2);
    EXPECT_DOUBLE_EQ(regressionSlope(m, 2), 2);
    // A curve with one point counts in the means but adds nothing to the sums.
    const CurveMap lone{{0, curve({0, 1, 1, 3, 2, 5})}, {1, curve({10, 21})}};
    const double meanX = 13.0 / 4, meanY = 30.0 / 4;
    double sxy = 0, sxx = 0;
    for (auto [x, y] : {std::pair{0.0, 1.0}, {1.0, 3.0}, {2.0, 5.0}}) {
        sxy += (x - meanX) * (y - meanY);
        sxx += (x - meanX) * (x - meanX);
    }
    EXPECT_DOUBLE_EQ(regressionSlope(lone, ALL_CURVES), sxy / sxx);
    EXPECT_FALSE(std::isfinite(regressionSlope({{0, curve({1, 1, 1, 2})}}, 0)));
}

TEST(CurveStats, CorruptCurvesAndBadAxesRaise)
{
    const CurveMap m{{0, curve({1, 2, 3, 4, 5})}, {1, ys({1, 2})}};
    const std::string corrupt = "Critical Error: Curve has mismatched number of x and y points!";
    const std::vector<std::function<void()>> calls = {
        [&] { sumOfCurve(m, 0, 1); },
        [&] { sumOfCurve(m, ALL_CURVES, 1); },
        [&] { sumOfCurveList(m, IdArray{1, 0}, 1); },
        [&] { medianOfCurve(m, 0, 1); },
        [&] { varianceOfCurveList(m, IdArray{2, 1, 0}, 1); },
        [&] { extremeOfCurve(m, ALL_CURVES, 0, 1); },
        [&] { regressionSlope(m, 0); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(errorOf(call).substr(0, corrupt.size()), corrupt);
    EXPECT_EQ(sumOfCurve(m, 1, 1), 3) << "the sound curve is still usable";
    EXPECT_THROW(sumOfCurve(m, 1, 2), std::runtime_error);
    EXPECT_THROW(extremeOfPoints({1, 2}, 0, -1), std::runtime_error);
}


// The certified mean is the nearest double in every set; the deviation is
// the exact one of the doubles (which differ from the decimals the
// certificate rests on) to 2 ulp, and within that difference of the
// certified 1 or 0.1. Exact values of the doubles: Python's fractions.
// A running sum gives 1.1999999999999889 for NumAcc2 and 10000000.200000098
// for NumAcc4.
TEST(CurveStats, NistNumericalAccuracySets)
{
    struct Case {
        const char* name;
        CurveData curve;
        double mean, certifiedSd, sd, rms;
        double representation; // relative: the doubles' deviation against the certified one
    };
    const Case cases[] = {
        {"NumAcc1", ys({10000001, 10000003, 10000002}), 10000002, 1, 1, 10000002.000000034, 0},
        {"NumAcc2", kro::test::numAcc("1"), 1.2, 0.1, 0.09999999999999998, 1.2041553097462179, 3e-16},
        {"NumAcc3", kro::test::numAcc("1000000"), 1000000.2, 0.1, 0.1000000000349246, 1000000.200000005, 4e-10},
        {"NumAcc4", kro::test::numAcc("10000000"), 10000000.2, 0.1, 0.10000000055879354, 10000000.200000001, 6e-9},
    };
    for (const Case& c : cases) {
        const CurveMap m{{0, c.curve}, {1, ys({-5})}};
        const double mean = meanOfCurve(m, 0, 1), sd = standardDeviationOfCurve(m, 0, 1);
        EXPECT_EQ(mean, c.mean) << c.name;
        EXPECT_EQ(meanOfCurveList(m, IdArray{1, 0}, 1), c.mean) << c.name;
        EXPECT_NEAR(sd, c.sd, 2 * std::numeric_limits<double>::epsilon() * c.sd) << c.name;
        EXPECT_NEAR(sd, c.certifiedSd, c.representation * c.certifiedSd) << c.name;
        EXPECT_NEAR(standardDeviationOfCurveList(m, IdArray{1, 0}, 1), c.sd, 4e-16 * c.sd) << c.name;
        EXPECT_NEAR(varianceOfCurve(m, 0, 1), c.sd * c.sd, 4e-16 * c.sd * c.sd) << c.name;
        EXPECT_NEAR(rmsOfCurve(m, 0, 1), c.rms, 2 * std::numeric_limits<double>::epsilon() * c.rms) << c.name;
    }
}

// Squares of values near 1e-200 underflow and near 1e200 overflow; the sum
// of values near 1e308 overflows. The deviations are those of the exact
// values (Python's fractions), to 2 ulp.
TEST(CurveStats, TinyAndHugeValuesKeepTheirDeviation)
{
    struct Case {
        std::initializer_list<double> values;
        double mean, sd, rms;
    };
    const Case cases[] = {
        {{1e-200, -2e-200, 3e-200}, 6.666666666666667e-201, 2.5166114784235833e-200, 2.1602468994692867e-200},
        {{1e200, -2e200, 3e200}, 6.666666666666667e+199, 2.5166114784235833e+200, 2.1602468994692866e+200},
        {{1e308, 1.5e308, 1.7e308}, 1.4e308, 3.605551275463989e+307, 1.430617582258329e+308},
        // Parts of the sum overflowing both ways (NaN, not infinity).
        {{1e308, -1e308, 0, 0, 1e308, -1e308, 0, 0}, 0, 7.559289460184544e307, 7.0710678118654755e307},
        // The huge values where the first of every four is small: the
        // largest magnitude is that of all the values, not of those first.
        {{1, 1.7e308, 1.7e308, 1.7e308, 1, 1.7e308, 1.7e308, 1.7e308}, 1.275e308, 7.869470848066687e+307,
         1.4722431864335457e+308},
        // Squares below the smallest normal double (their sum keeps few bits).
        {{3e-160, 4e-160}, 3.5e-160, 7.071067811865475e-161, 3.5355339059327374e-160},
    };
    const double ulp2 = 2 * std::numeric_limits<double>::epsilon();
    for (const Case& c : cases) {
        const CurveMap m{{0, ys(c.values)}};
        const double first = *c.values.begin();
        EXPECT_NEAR(meanOfCurve(m, 0, 1), c.mean, ulp2 * std::fabs(c.mean)) << first;
        EXPECT_NEAR(standardDeviationOfCurve(m, 0, 1), c.sd, ulp2 * c.sd) << first;
        EXPECT_NEAR(rmsOfCurve(m, 0, 1), c.rms, ulp2 * c.rms) << first;
        EXPECT_NEAR(standardDeviation(c.values), c.sd, ulp2 * c.sd) << first;
        EXPECT_NEAR(meanY(m.at(0).values), c.mean, ulp2 * std::fabs(c.mean)) << first;
    }
    // Beyond the largest double the variance itself is infinite.
    EXPECT_EQ(varianceOfCurve({{0, ys({1e308, 1.5e308, 1.7e308})}}, 0, 1), inf);
    EXPECT_EQ(varianceOfCurve({{0, ys({1e-200, -2e-200, 3e-200})}}, 0, 1), 0.0) << "6.3e-400 is no double";
}

// Partial sums of finite values running off to +inf and -inf (four of them
// side by side) make NaN; the sum is that of the exact values: infinite
// with the exact sum's sign where it is beyond the doubles (6.8e308,
// 1.11e309), else that sum.
TEST(CurveStats, SumsBeyondTheDoublesAreInfiniteNotNan)
{
    const struct {
        const char* name;
        std::initializer_list<double> values;
        double sum;
    } cases[] = {
        {"positive", {1.7e308, -1.7e308, 1.7e308, 1.7e308, 1.7e308, -1.7e308, 1.7e308, 1.7e308}, inf},
        {"negative", {-1.7e308, 1.7e308, -1.7e308, -1.7e308, -1.7e308, 1.7e308, -1.7e308, -1.7e308}, -inf},
        {"mixed", {1.79e308, -1.5e308, 1.79e308, 1.6e308, 1.79e308, -1.5e308, 1.79e308, 1.6e308, 1.79e308, -1.5e308, 1.79e308,
                   1.6e308},
         inf},
        {"finite", {1.7e308, -1.7e308, 1e308, 0, 1.7e308, -1.7e308, 0, 0}, 1e308},
        {"not a number stays", {1.7e308, -1.7e308, NaN, 0, 1.7e308, -1.7e308, 0, 0}, NaN},
    };
    for (const auto& c : cases) {
        const CurveMap m{{0, ys(c.values)}};
        if (std::isnan(c.sum)) {
            EXPECT_TRUE(std::isnan(sumOfCurve(m, 0, 1))) << c.name;
            continue;
        }
        EXPECT_EQ(sumOfCurve(m, 0, 1), c.sum) << c.name;
        EXPECT_EQ(sumOfCurveList(m, IdArray{2, 0, 0}, 1), c.sum * 2) << c.name;
    }
}

// The excess kurtosis does not depend on the scale: values near 1e160 or
// 1e-160, whose fourth powers are no double, give the kurtosis of the same
// values near 1. Expected: the exact sample excess kurtosis of the doubles
// as given (Python's fractions, the formula of scipy.stats.kurtosis with
// bias=False), to 1e-14 (the formula's cancellation costs some 20 ulp at
// n = 4); scipy 1.10 gives nan for the values near 1e160 and 1e-160.
TEST(CurveStats, KurtosisDoesNotDependOnTheScale)
{
    const double subnormal = std::ldexp(1.0, -1070);
    const double tiny = std::numeric_limits<double>::denorm_min();
    const struct {
        const char* name;
        std::initializer_list<double> values;
        double kurtosis;
    } cases[] = {
        {"near 1", {1, 2, 3, 5}, 0.34285714285714286}, // 12/35
        {"times 1e160", {1e160, 2e160, 3e160, 5e160}, 0.34285714285714364},
        {"times 1e300", {1e300, 2e300, 3e300, 5e300}, 0.34285714285714286},
        {"times 1e-160", {1e-160, 2e-160, 3e-160, 5e-160}, 0.34285714285714286},
        {"subnormal", {subnormal, 2 * subnormal, 3 * subnormal, 5 * subnormal}, 0.34285714285714286},
        // Multiples of the smallest subnormal, whose mean lies between them.
        {"5e-324 steps", {tiny, 2 * tiny, 3 * tiny, 5 * tiny}, 0.34285714285714286},
        {"5e-324 steps, seven", {tiny, tiny, 2 * tiny, 3 * tiny, 5 * tiny, 8 * tiny, 13 * tiny}, 1.0246576802173797},
    };
    for (const auto& c : cases) {
        const CurveMap m{{0, ys(c.values)}};
        EXPECT_NEAR(kurtosisOfCurve(m, 0, 1), c.kurtosis, 1e-14 * c.kurtosis)
            << c.name << ": " << std::setprecision(17) << kurtosisOfCurve(m, 0, 1);
    }
}

// Far from zero the mean rounded to a double lies up to half its last digit
// off the exact mean, which beside a small spread is not small (1e15 +
// k / 8: 0.0625 against a deviation of 36): the moments are those about the
// exact mean all the same. Clock readings in seconds or nanoseconds are such
// data. Expected: the exact values of the doubles as given (Python's
// fractions, and its decimal for the root), rounded once; the kurtosis by
// the formula of scipy.stats.kurtosis with bias=False. numpy's two passes
// about the rounded mean give a deviation of 36.1024... only to 5 digits.
TEST(CurveStats, MomentsOfDataFarFromZeroAreThoseAboutTheExactMean)
{
    struct Case {
        const char* name;
        std::function<double(int)> value; // of i = 0 .. 999
        double mean, var, sd, kurtosis;
    };
    const Case cases[] = {
        {"eighths", [](int i) { return 1e15 + i / 8.0; }, 1000000000000062.5, 1303.3854166666667, 36.10242951196867,
         -1.2},
        {"eighths squared", [](int i) { return 1e15 + ((i * i) % 997) / 8.0; }, 1000000000000062.1,
         1345.3176595188938, 36.67857221210899, -1.254120305714575},
        {"milliseconds", [](int i) { return 1.7e9 + 0.001 * i; }, 1700000000.4995, 0.08341666647192711,
         0.28881943575861907, -1.2000000055391555},
        {"nanoseconds", [](int i) { return 1.7e18 + 256.0 * ((i * 7919) % 1000); }, 1.700000000000128e+18,
         5466794666.666667, 73937.77564051184, -1.2},
        {"negative", [](int i) { return -3e12 - ((i * 31) % 200) / 1024.0; }, -3000000000000.097,
         0.003182016932093226, 0.056409369187159206, -1.2000578905454198},
    };
    for (const Case& c : cases) {
        CurveData data;
        std::vector<double> plain;
        for (int i = 0; i < 1000; ++i) {
            data.append(i, c.value(i));
            plain.push_back(c.value(i));
        }
        // The same values as two curves pooled, in two ranges.
        CurveData first, second;
        for (int i = 0; i < 1000; ++i)
            (i < 300 ? first : second).append(i, c.value(i));
        const CurveMap m{{0, data}, {1, first}, {2, second}};
        SCOPED_TRACE(c.name);
        EXPECT_EQ(meanOfCurve(m, 0, 1), c.mean);
        EXPECT_EQ(varianceOfCurve(m, 0, 1), c.var);
        EXPECT_EQ(standardDeviationOfCurve(m, 0, 1), c.sd);
        EXPECT_EQ(standardDeviation(plain), c.sd);
        EXPECT_EQ(varianceOfCurveList(m, IdArray{2, 1, 2}, 1), c.var);
        EXPECT_EQ(standardDeviationOfCurveList(m, IdArray{2, 2, 1}, 1), c.sd);
        EXPECT_NEAR(kurtosisOfCurve(m, 0, 1), c.kurtosis, 4e-15 * std::fabs(c.kurtosis));
        EXPECT_NEAR(kurtosisOfCurveList(m, IdArray{2, 1, 2}, 1), c.kurtosis, 4e-15 * std::fabs(c.kurtosis));
    }

    // Ranges summed on several cores: the eighths 200 times over.
    CurveData many;
    for (int i = 0; i < 200000; ++i)
        many.append(i, 1e15 + (i % 1000) / 8.0);
    const CurveMap big{{0, many}};
    EXPECT_EQ(varianceOfCurve(big, 0, 1), 1302.0885416927085);
    EXPECT_EQ(standardDeviationOfCurve(big, 0, 1), 36.08446399342394);
    EXPECT_NEAR(kurtosisOfCurve(big, 0, 1), -1.2000024000023997, 4e-15 * 1.2);
}

// A sum of finite values that overflows on the way is made again of the
// values scaled down, by no more than it takes: a small value among values
// near the largest double keeps its digits in the sum and the mean (the
// exact ones rounded once: Python's fractions).
TEST(CurveStats, MeansOfValuesWhoseSumOverflows)
{
    const struct {
        std::initializer_list<double> values;
        double sum, mean;
    } cases[] = {
        {{1.7e308, 1.7e308, -1.7e308, -1.7e308, 1}, 1, 0.2},
        {{1.7e308, 1.7e308, -1.7e308, -1.7e308, 1.3}, 1.3, 0.26},
        {{1.7e308, 1.7e308, -1.7e308, -1.7e308, 1e-300}, 1e-300, 2e-301},
    };
    for (const auto& c : cases) {
        const CurveMap m{{0, ys(c.values)}};
        EXPECT_EQ(sumOfCurve(m, 0, 1), c.sum) << c.sum;
        EXPECT_EQ(meanOfCurve(m, 0, 1), c.mean) << c.sum;
        EXPECT_EQ(meanY(m.at(0).values), c.mean) << c.sum;
    }
}

// The root of a mean square that is 0 is 0, not NaN: the deviation of a
// constant curve (near 1, far from zero, and long enough for the parallel
// sums) and the root mean square of a curve of zeros.
TEST(CurveStats, TheRootOfAZeroMeanSquareIsZero)
{
    CurveData constant;
    for (int i = 0; i < 200000; ++i)
        constant.append(i, 1e15 + 0.125);
    const CurveMap m{{0, ys({5, 5, 5})}, {1, ys({1e15, 1e15, 1e15, 1e15})}, {2, constant},
                     {3, ys({0, 0, 0})}, {4, ys({-0.0, 0.0, -0.0})}};
    for (int id : {0, 1, 2}) {
        EXPECT_EQ(standardDeviationOfCurve(m, id, 1), 0) << id;
        EXPECT_EQ(meanAndDeviationOfCurve(m, id, 1).second, 0) << id;
        EXPECT_EQ(varianceOfCurve(m, id, 1), 0) << id;
    }
    EXPECT_EQ(standardDeviationOfCurveList(m, IdArray{2, 1, 1}, 1), 0);
    EXPECT_EQ(standardDeviation({7, 7, 7}), 0);
    for (int id : {3, 4})
        EXPECT_EQ(rmsOfCurve(m, id, 1), 0) << id;
    EXPECT_EQ(rmsOfCurveList(m, IdArray{2, 3, 4}, 1), 0);
}

// Where the sum of the values of several curves overflows, the values are
// summed again scaled by the largest of them all, wherever it stands: the
// mean of {1.5e308, 1.5e308} and {1, 3} is 7.5e307 + 1 (Python's
// fractions), 7.5e307 as a double, not infinite.
TEST(CurveStats, AnOverflowingSumOfSeveralCurvesIsScaledByTheLargestOfAll)
{
    const CurveMap m{{0, ys({1.5e308, 1.5e308})}, {1, ys({1, 3})}};
    EXPECT_EQ(meanOfCurve(m, ALL_CURVES, 1), 7.5e307);
    EXPECT_EQ(meanOfCurveList(m, IdArray{2, 0, 1}, 1), 7.5e307);
    EXPECT_EQ(exactMeanOfCurve(m, ALL_CURVES, 1).mean, 7.5e307);
}

// The exact mean as the double nearest it and what it lies beyond that
// (Python's fractions): 1e15 + k/8 (k = 0 .. 9) has the mean 1e15 + 9/16,
// half a step of the values from 1e15 + 0.5 (its double, ties to even);
// with 1e15 + k/4 (k = 0 .. 5) beside it, 1e15 + 75/128; 200,000 values
// 1e15 + (i mod 8)/8 on the parallel path, 1e15 + 7/16. Means far from the
// middle of the values' range: 1e15 + k/8 with 1e15 + 1000 (and the same
// below zero), 1e15 + 1000/11 + 45/88; the 200,000 with every thousandth
// value 4096 higher, 1e15 + 4.5335. Near zero, where offsets from the mean
// round: 1.6, -1.4 and 0.4, whose mean is the double 0.20000000000000007.
TEST(CurveStats, TheExactMeanIsTheMeanAndWhatItLacks)
{
    CurveData far, quarters, many, outlier, below, spikes;
    for (int k = 0; k < 10; ++k) {
        far.append(k, 1e15 + k / 8.0);
        outlier.append(k, 1e15 + k / 8.0);
        below.append(k, -(1e15 + k / 8.0));
    }
    outlier.append(10, 1e15 + 1000);
    below.append(10, -(1e15 + 1000));
    for (int k = 0; k < 6; ++k)
        quarters.append(k, 1e15 + k / 4.0);
    for (int i = 0; i < 200000; ++i) {
        many.append(i, 1e15 + (i % 8) / 8.0);
        spikes.append(i, 1e15 + (i % 8) / 8.0 + (i % 1000 == 999 ? 4096 : 0));
    }
    const CurveMap m{{0, far},     {1, quarters}, {2, many},   {3, ys({1, NaN, 2})},      {4, ys({1, inf})},
                     {5, outlier}, {6, below},    {7, spikes}, {8, ys({1.6, -1.4, 0.4})}};
    const struct {
        int index;
        double mean, rest;
    } cases[] = {
        {0, 1e15 + 0.5, 0.0625},
        {2, 1e15 + 0.5, -0.0625},
        {3, NaN, 0},
        {4, inf, 0},
        {5, 1000000000000091.4, 0.045454545454545456},
        {6, -1000000000000091.4, -0.045454545454545456},
        {7, 1000000000000004.5, 0.0335},
        {8, 0.20000000000000007, 0},
        {9, 0, 0},
    };
    for (const auto& c : cases) {
        const SplitMean s = exactMeanOfCurve(m, c.index, 1);
        EXPECT_TRUE(s.mean == c.mean || (std::isnan(s.mean) && std::isnan(c.mean))) << c.index << ": " << s.mean;
        EXPECT_EQ(s.rest, c.rest) << c.index;
    }
    const CurveMap two{{0, far}, {1, quarters}};
    const SplitMean both = exactMeanOfCurve(two, ALL_CURVES, 1);
    EXPECT_EQ(both.mean, 1e15 + 0.625);
    EXPECT_EQ(both.rest, 75.0 / 128 - 0.625);
}
