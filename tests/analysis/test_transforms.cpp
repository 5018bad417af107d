// In-place transforms of a curve's y values against values written out
// here: scaling into a range, running sums, derivative, integral and n-th
// differences, with their edge cases and the round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "analysis/arithmetic.h"
#include "analysis/curvetransforms.h"
#include "core/curvedata.h"
#include "core/curvesummary.h"

using namespace transforms;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

std::vector<double> points(const std::vector<double>& x, const std::vector<double>& y)
{
    std::vector<double> v;
    for (std::size_t i = 0; i < x.size(); ++i) {
        v.push_back(x[i]);
        v.push_back(y[i]);
    }
    return v;
}

std::vector<double> ysOf(const std::vector<double>& v)
{
    std::vector<double> y;
    for (std::size_t i = 1; i < v.size(); i += 2)
        y.push_back(v[i]);
    return y;
}

} // namespace

TEST(Transforms, NormalizeIntoARange)
{
    struct Case {
        std::vector<double> y;
        double a, b;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {{2, 4, 6}, 0, 1, {0, 0.5, 1}},
        {{2, 4, 6}, 0, 0, {-1, 0, 1}},   // equal bounds: into [-1, 1]
        {{2, 4, 6}, 1, -1, {1, 0, -1}},  // a > b turns the curve over
        {{2, kInf, 6}, 0, 1, {0, kInf, 1}},
        // A range that overflows (max - min is inf), a spread so small that
        // the scale overflows, bounds whose distance overflows: every value
        // as the closed form (y - min) / (max - min) * (b - a) + a gives it.
        {{-1.7e308, 0, 1.7e308}, 0, 1, {0, 0.5, 1}},
        {{1.7e308, -1.7e308, 0}, 1, 0, {0, 1, 0.5}},
        {{-1.7e308, kInf, 1.7e308, -kInf}, 0, 1, {0, kInf, 1, -kInf}},
        {{0, 5e-324, 1e-323}, 0, 1, {0, 0.5, 1}},
        {{2, 4, 6}, -1e308, 1e308, {-1e308, 0, 1e308}},
        {{2, 4, 6}, 1.7e308, 1.75e308, {1.7e308, 1.725e308, 1.75e308}},
    };
    for (const Case& c : cases) {
        std::vector<double> x(c.y.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = double(i);
        std::vector<double> v = points(x, c.y);
        EXPECT_TRUE(normalizeY(v, c.a, c.b));
        EXPECT_EQ(ysOf(v), c.expected) << c.y[0] << " into " << c.a << ", " << c.b;
    }
    // No spread or no number: left alone.
    for (std::vector<double> y : {std::vector<double>{3, 3, 3}, std::vector<double>{kInf, -kInf, kInf}}) {
        std::vector<double> v = points({0, 1, 2}, y);
        const std::vector<double> before = v;
        EXPECT_FALSE(normalizeY(v, 0, 1));
        EXPECT_EQ(v, before);
    }
}

// The smallest finite y becomes a and the largest b exactly, and no value
// lands outside [a, b], over many sets of normal values (where a rounded
// scale carried the largest an ulp past b in some 3 % of them); every value
// lies within a few ulp of the closed form a + (y - min) (b - a) / (max -
// min), taken in long double (64 bits).
TEST(Transforms, NormalizeEndsOnTheBoundsExactly)
{
    std::mt19937_64 rng(98);
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> place(-1e3, 1e3);
    const struct {
        double a, b;
    } bounds[] = {{0, 10}, {-1, 1}, {1, -1}, {0.1, 0.7}, {-3e5, 7.25}};
    int outside = 0, offEnds = 0, offForm = 0;
    for (int set = 0; set < 20000; ++set) {
        const auto [a, b] = bounds[set % 5];
        const double centre = set % 2 ? place(rng) : 0.0, spread = std::ldexp(1.0, set % 41 - 20);
        std::vector<double> v;
        for (int i = 0; i < 50; ++i)
            v.insert(v.end(), {double(i), centre + spread * normal(rng)});
        if (set % 7 == 0)
            v[9] = kInf; // passes through as it is
        double lo = kInf, hi = -kInf;
        for (std::size_t i = 1; i < v.size(); i += 2)
            if (std::isfinite(v[i])) {
                lo = std::min(lo, v[i]);
                hi = std::max(hi, v[i]);
            }
        const std::vector<double> out = normalizedY(v, a, b);
        ASSERT_EQ(out.size(), v.size());
        double least = kInf, most = -kInf;
        const double tolerance = 8 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(a), std::fabs(b));
        for (std::size_t i = 1; i < v.size(); i += 2) {
            if (!std::isfinite(v[i])) {
                EXPECT_EQ(out[i], (v[i] > 0) == (b > a) ? kInf : -kInf);
                continue;
            }
            least = std::min(least, out[i]);
            most = std::max(most, out[i]);
            outside += out[i] < std::min(a, b) || out[i] > std::max(a, b);
            const long double form =
                a + (static_cast<long double>(v[i]) - lo) * (static_cast<long double>(b) - a) / (hi - static_cast<long double>(lo));
            offForm += std::fabs(static_cast<long double>(out[i]) - form) > tolerance;
        }
        offEnds += least != std::min(a, b) || most != std::max(a, b);
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(offEnds, 0);
    EXPECT_EQ(offForm, 0);
}

TEST(Transforms, SumsDerivativeAndIntegral)
{
    std::vector<double> v = points({0, 1, 2, 3}, {1, 2, 3, 4});
    cumulativeSumY(v);
    EXPECT_EQ(ysOf(v), (std::vector<double>{1, 3, 6, 10}));

    v = points({0, 1, 3}, {1, 3, 3});
    EXPECT_TRUE(integrateY(v));
    EXPECT_EQ(ysOf(v), (std::vector<double>{0, 2, 8}));

    // y = x^2: the parabola extrapolation makes both ends exact.
    v = points({0, 1, 2, 3}, {0, 1, 4, 9});
    EXPECT_TRUE(differentiateY(v));
    const std::vector<double> d = ysOf(v);
    const double expected[] = {0, 2, 4, 6};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(d[std::size_t(i)], expected[i], 1e-12);
    // Uneven spacing inside: (y_{i+1} - y_{i-1}) / (x_{i+1} - x_{i-1}).
    v = points({0, 1, 3, 4, 6}, {5, 1, 2, 8, 3});
    differentiateY(v);
    EXPECT_EQ(v[3], (2.0 - 5.0) / 3.0);
    EXPECT_EQ(v[5], (8.0 - 1.0) / 3.0);
    EXPECT_EQ(v[7], (3.0 - 2.0) / 3.0);

    // Too short: unchanged.
    std::vector<double> two = points({0, 1}, {5, 7});
    EXPECT_FALSE(differentiateY(two));
    std::vector<double> one = points({0}, {5});
    EXPECT_FALSE(integrateY(one));
    EXPECT_EQ(one, points({0}, {5}));
}

// Points at an x met before, or without a number, give no slope: they are
// left out of the result and of the differences and end parabolas of the
// others, so nothing stored is NaN or infinite. y = x^2 (slope 2x) wherever
// the kept points allow the exact answer.
TEST(Transforms, DerivativeLeavesOutPointsWithoutASlope)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> x, y;
        std::vector<double> keptX, slopes;  // none: left alone
        std::size_t repeated, noSlope;
        bool backwards;
    };
    const Case cases[] = {
        {"rising", {0, 1, 2, 3}, {0, 1, 4, 9}, {0, 1, 2, 3}, {0, 2, 4, 6}, 0, 0, false},
        {"one x twice", {0, 1, 1, 2}, {0, 1, 1, 4}, {0, 1, 2}, {0, 2, 4}, 1, 0, false},
        {"one x twice, another y", {0, 1, 1, 2, 3}, {0, 1, 7, 4, 9}, {0, 1, 2, 3}, {0, 2, 4, 6}, 1, 0, false},
        {"constant x", {5, 5, 5, 5}, {1, 2, 3, 4}, {}, {}, 3, 0, false},
        {"falling", {3, 2, 1, 0}, {9, 4, 1, 0}, {3, 2, 1, 0}, {6, 4, 2, 0}, 0, 0, true},
        {"back to an x met before", {0, 1, 2, 1, 3}, {0, 1, 4, 5, 9}, {0, 1, 2, 3}, {0, 2, 4, 6}, 1, 0, true},
        {"back and forth", {0, 2, 1, 3}, {0, 4, 1, 9}, {0, 2, 1, 3}, {0, 1, 5, 6}, 0, 0, true},
        {"a y that is no number", {0, 1, 2, 3, 4}, {0, 1, nan, 9, 16}, {0, 1, 3, 4}, {0, 3, 5, 8}, 0, 1, false},
        {"an x that is no number", {0, 1, nan, 2, 3}, {0, 1, 5, 4, 9}, {0, 1, 2, 3}, {0, 2, 4, 6}, 0, 1, false},
        {"an infinite y", {0, 1, 2, 3}, {0, kInf, 4, 9}, {0, 2, 3}, {0, 3, 6}, 0, 1, false},
        {"too few left", {0, 1, 1, 1}, {0, 1, 2, 3}, {}, {}, 2, 0, false},
    };
    for (const Case& c : cases) {
        DerivativeNotes notes;
        const std::vector<double> d = derivative(points(c.x, c.y), &notes);
        EXPECT_EQ(notes.repeatedX, c.repeated) << c.name;
        EXPECT_EQ(notes.noSlope, c.noSlope) << c.name;
        EXPECT_EQ(notes.backwards, c.backwards) << c.name;
        ASSERT_EQ(d.size(), 2 * c.keptX.size()) << c.name;
        for (std::size_t i = 0; i < c.keptX.size(); ++i) {
            EXPECT_EQ(d[2 * i], c.keptX[i]) << c.name << " " << i;
            EXPECT_NEAR(d[2 * i + 1], c.slopes[i], 1e-12) << c.name << " " << i;
        }
        // The same through the curve values the plot stores.
        EXPECT_EQ(derivativeValues(CurveValues(points(c.x, c.y))).vec(), d) << c.name;
    }
    // Differences beyond the largest double are left out too.
    DerivativeNotes notes;
    const std::vector<double> d =
        derivative(points({0, 1e-10, 2e-10, 3e-10, 4e-10}, {0, 1e308, -1e308, 1e308, 0}), &notes);
    EXPECT_EQ(notes.noSlope + d.size() / 2, 5u);
    EXPECT_GT(notes.noSlope, 0u);
    for (double v : d)
        EXPECT_TRUE(std::isfinite(v)) << v;
}

// Each end's slope is that of the parabola through the three points at
// that end, written here from exact arithmetic (Python's fractions), to
// 1e-16 of the slopes' size: three equal end values give 0 exactly (the
// least-squares parabola's rounding gave -1.998e-15 and 1.998e-15 at the
// ends of a constant curve).
TEST(Transforms, DerivativeEndsFromTheParabolaThroughTheirThreePoints)
{
    struct Case {
        const char* name;
        std::vector<double> x, y, slopes;
        double size = 0; // 0: exactly
    } cases[] = {
        {"constant", {0, 1, 2, 3, 4}, {0.1, 0.1, 0.1, 0.1, 0.1}, {0, 0, 0, 0, 0}},
        {"constant, uneven x", {0, 0.1, 0.3, 0.7, 1.5}, {-7.7, -7.7, -7.7, -7.7, -7.7}, {0, 0, 0, 0, 0}},
        {"constant near the largest double", {0, 1, 2}, {1.7e308, 1.7e308, 1.7e308}, {0, 0, 0}},
        {"equal end values around a bump", {0, 1, 2, 3, 4, 5, 6}, {2, 2, 2, 5, 2, 2, 2}, {0, 0, 1.5, 0, -1.5, 0, 0}},
        {"x^2 at steps of 0.1", {0, 0.1, 0.2, 0.30000000000000004, 0.4},
         {0, 0.010000000000000002, 0.04000000000000001, 0.09000000000000002, 0.16000000000000003},
         {0, 0.20000000000000004, 0.4, 0.6000000000000001, 0.8000000000000003}, 0.8},
        {"x^3, uneven x", {0, 0.5, 2, 3.5, 4}, {0, 0.125, 8, 42.875, 64},
         {-1, 8 / 2.0, (42.875 - 0.125) / 3, 56 / 2.0, 47}, 47},
    };
    for (const Case& c : cases) {
        const std::vector<double> d = ysOf(derivative(points(c.x, c.y)));
        ASSERT_EQ(d.size(), c.slopes.size()) << c.name;
        for (std::size_t i = 0; i < d.size(); ++i)
            EXPECT_LE(std::fabs(d[i] - c.slopes[i]), 1e-16 * c.size) << c.name << " at " << i << ": " << d[i];
    }
}

// A trapezoid of finite values overflows only where its area is itself
// beyond the largest double; the integrals are exact ones (Python's
// fractions) rounded once.
TEST(Transforms, IntegralOverflowsOnlyWhereItIsBeyondTheLargestDouble)
{
    struct Case {
        const char* name;
        std::vector<double> x, y, integral;
    } cases[] = {
        {"heights whose sum overflows", {0, 1, 2}, {1e308, 1e308, -1e308}, {0, 1e308, 1e308}},
        {"a step in x that overflows", {-1e308, 1e308}, {0.5, 0.5}, {0, 1e308}},
        {"heights that cancel over a step that overflows", {-1e308, 1e308}, {1e308, -1e308}, {0, 0}},
        {"an area beyond the largest double", {-1.5e308, 1.5e308}, {1.5e308, 1.5e308}, {0, kInf}},
        {"a running integral beyond it", {0, 1, 2}, {1.7e308, 1.7e308, 1.7e308}, {0, 1.7e308, kInf}},
        {"small steps under large heights", {0, 1e-300, 3e-300}, {1e308, 1.7e308, 1.3e308},
         {0, 135000000.0, 435000000.00000006}},
        {"a height that is not finite", {0, 1, 2, 3}, {1, kInf, 1, 1}, {0, kInf, kInf, kInf}},
    };
    for (const Case& c : cases) {
        std::vector<double> v = points(c.x, c.y);
        ASSERT_TRUE(integrateY(v)) << c.name;
        const std::vector<double> got = ysOf(v);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == c.integral[i]
                        || std::fabs(got[i] - c.integral[i]) <= 2e-16 * std::fabs(c.integral[i]))
                << c.name << " at " << i << ": " << got[i];
    }
}

TEST(Transforms, NthDifference)
{
    // ndiff(2) of squares: (0, 2), (1, 2), (2, 2).
    EXPECT_EQ(nthDifference(points({0, 1, 2, 3, 4}, {1, 4, 9, 16, 25}), 2),
              points({0, 1, 2}, {2, 2, 2}));
    // A curve of n points or fewer becomes empty.
    EXPECT_TRUE(nthDifference(points({0, 1}, {1, 4}), 2).empty());
    EXPECT_TRUE(nthDifference(points({0}, {1}), 2).empty());

    // Order n gives the doubles of n first differences taken one after the
    // other (numpy.diff applied n times), each at the first N - n x; also
    // over a curve long enough to be written in ranges on several threads.
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> dist(-10, 10);
    for (const auto& [count, orders] : {std::pair<std::size_t, std::vector<int>>{50, {1, 2, 3, 4, 5, 7}},
                                        std::pair<std::size_t, std::vector<int>>{20000, {3, 600}}}) {
        std::vector<double> x, y;
        for (std::size_t i = 0; i < count; ++i) {
            x.push_back(double(i) * 0.5);
            y.push_back(1e6 + dist(gen));
        }
        for (int order : orders) {
            std::vector<double> iterated = y;
            for (int pass = 0; pass < order; ++pass) {
                for (std::size_t i = 0; i + 1 < iterated.size(); ++i)
                    iterated[i] = iterated[i + 1] - iterated[i];
                iterated.pop_back();
            }
            const CurveValues d = nthDifferenceValues(CurveValues(points(x, y)), order);
            ASSERT_EQ(d.size(), 2 * iterated.size()) << order;
            std::size_t off = 0;
            for (std::size_t i = 0; i < iterated.size(); ++i)
                off += d[2 * i] != x[i] || d[2 * i + 1] != iterated[i];
            EXPECT_EQ(off, 0u) << count << " points, order " << order;
        }
    }
}

// A difference of finite values overflows only where it is itself beyond
// the largest double, and the running sum and the differences count the
// values they made too large (made of finite values, and not finite). The
// values are those of numpy (np.diff(y, n), np.cumsum(y)) or, where numpy's
// differences of differences overflow on the way, exact arithmetic
// (Python's fractions), to an ulp.
TEST(Transforms, DifferencesOverflowOnlyWhereTheirResultDoes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int order;
        std::vector<double> y, want;
        std::size_t made;
    } cases[] = {
        {"numpy: np.diff([1e308, 1e308, 1e308, 1], 2)", 2, {1e308, 1e308, 1e308, 1}, {0, -1e308}, 0},
        // numpy: -inf (1e308 + 0.8e308 overflows); exact -9e307.
        {"a first difference past the largest double", 2, {-1e308, 0.8e308, 1.7e308}, {-9e307}, 0},
        {"numpy: np.diff([1.7e308, -1.7e308, 0])", 1, {1.7e308, -1.7e308, 0}, {-kInf, 1.7e308}, 1},
        {"numpy: np.diff([1e308, -1e308, 1e308], 2)", 2, {1e308, -1e308, 1e308}, {kInf}, 1},
        // Values that are not finite make no finite difference; it was not made so.
        {"numpy: np.diff([1, nan, 3, 4, inf, 1e308], 2)", 2, {1, nan, 3, 4, kInf, 1e308}, {nan, nan, kInf, -kInf}, 0},
    };
    for (const Case& c : cases) {
        std::vector<double> x(c.y.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = double(i);
        std::size_t made = 12345;
        const CurveValues d = nthDifferenceValues(CurveValues(points(x, c.y)), c.order, &made);
        const std::vector<double> got = ysOf(d.vec());
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (std::isnan(c.want[i])) {
                EXPECT_TRUE(std::isnan(got[i])) << c.name << " at " << i;
            } else {
                const double ulp = std::nextafter(std::fabs(c.want[i]), kInf) - std::fabs(c.want[i]);
                EXPECT_TRUE(got[i] == c.want[i] || std::fabs(got[i] - c.want[i]) <= ulp)
                    << c.name << " at " << i << ": " << got[i];
            }
        }
        EXPECT_EQ(made, c.made) << c.name;
    }

    // y_k = ((7919 k mod 1000) - 500) / 500 * 1.7e308, the same doubles in
    // numpy: np.cumsum(y) of the first 1000 holds 996 values that are not
    // finite; over 300,000 (read on several threads) np.diff(y) 24300 and
    // np.diff(y, 2) 48599, as many as the exact differences past the largest
    // double (the plain sum y0 - 2 y1 + y2 overflowed at 469 of the first 1000).
    std::vector<double> x, y;
    for (std::size_t k = 0; k < 300000; ++k) {
        x.push_back(double(k));
        y.push_back(double(int((k * 7919) % 1000) - 500) / 500.0 * 1.7e308);
    }
    const CurveValues curve(points(x, y));
    std::size_t made = 0;
    const std::vector<double> first1000(curve.begin(), curve.begin() + 2000);
    cumulativeSum(first1000, &made);
    EXPECT_EQ(made, 996u) << "csum";
    for (const auto& [order, count] : {std::pair{1, 24300u}, std::pair{2, 48599u}}) {
        made = 0;
        const CurveValues d = nthDifferenceValues(curve, order, &made);
        EXPECT_EQ(made, count) << "diff" << order;
        std::size_t notFinite = 0;
        for (std::size_t i = 1; i < d.size(); i += 2)
            notFinite += !std::isfinite(d[i]);
        EXPECT_EQ(notFinite, count) << "diff" << order;
    }
}

// The running sum counts the sums it made too large: those that are not
// finite before the first value that is itself infinite or no number
// (numpy's np.cumsum gives the same sums; after such a value every sum is
// inf or nan whatever the summing does).
TEST(Transforms, RunningSumCountsOnlyTheSumsItMadeTooLarge)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> y;
        std::size_t made;
    } cases[] = {
        {{1e308, 1e308, kInf, 1}, 1},
        {{kInf, 1e308, 1e308}, 0},
        {{1, nan, 1e308, 1e308}, 0},
        {{1e308, 1e308, 1e308}, 2},
        {{1e308, -1e308, 1e308}, 0},
    };
    for (const Case& c : cases) {
        std::vector<double> x(c.y.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = double(i);
        std::size_t made = 12345;
        cumulativeSum(points(x, c.y), &made);
        EXPECT_EQ(made, c.made) << c.y[0] << ", " << c.y[1] << ", " << c.y[2];
    }
}

TEST(Transforms, FirstDifferenceThenRunningSumGivesTheDataBack)
{
    // Whole numbers (as counters deliver them) come back exactly.
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> dist(-1000000, 1000000);
    std::vector<double> x, y;
    for (int i = 0; i < 1000; ++i) {
        x.push_back(i);
        y.push_back(dist(gen));
    }
    std::vector<double> v = nthDifference(points(x, y), 1);
    cumulativeSumY(v);
    // Point k holds y_{k+1} - y_0.
    for (std::size_t k = 0; k + 1 < y.size(); ++k)
        EXPECT_EQ(v[2 * k + 1], y[k + 1] - y[0]) << k;
}

TEST(Transforms, NewValuesEqualPlainLoopsAndLeaveTheInputAlone)
{
    // Awkward values: signed zeros, non-numbers, infinities, uneven x.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> input;
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(-3, 3);
    double x = 0;
    for (int i = 0; i < 300; ++i) {
        x += 0.25 + std::abs(u(rng));
        const double y = i % 37 == 0 ? -0.0 : i % 41 == 0 ? nan : i % 43 == 0 ? kInf : u(rng);
        input.push_back(i == 17 ? -0.0 : x);
        input.push_back(y);
    }
    const std::vector<double> kept = input;
    const auto sameBits = [](const std::vector<double>& a, const std::vector<double>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
    };
    // Each definition written as the loop over a copy.
    const auto loop = [&](auto change) {
        std::vector<double> v = input;
        change(v);
        return v;
    };
    const std::size_t n = input.size() / 2;
    struct Case {
        const char* name;
        std::vector<double> got, want;
    };
    const double a = -2.5;
    const Case cases[] = {
        {"add y", arith::arithmeticResult(input, a, arith::ADD, arith::Y_AXIS),
         loop([&](std::vector<double>& v) { for (std::size_t i = 1; i < v.size(); i += 2) v[i] = a + v[i]; })},
        {"sub x", arith::arithmeticResult(input, a, arith::SUB, arith::X_AXIS),
         loop([&](std::vector<double>& v) { for (std::size_t i = 0; i < v.size(); i += 2) v[i] = v[i] - a; })},
        {"mul y", arith::arithmeticResult(input, a, arith::MUL, arith::Y_AXIS),
         loop([&](std::vector<double>& v) { for (std::size_t i = 1; i < v.size(); i += 2) v[i] = a * v[i]; })},
        {"div y", arith::arithmeticResult(input, a, arith::DIV, arith::Y_AXIS),
         loop([&](std::vector<double>& v) { for (std::size_t i = 1; i < v.size(); i += 2) v[i] = v[i] / a; })},
        {"minus", minusY(input, a),
         loop([&](std::vector<double>& v) { for (std::size_t i = 1; i < v.size(); i += 2) v[i] -= a; })},
        {"running sum", cumulativeSum(input), loop([&](std::vector<double>& v) {
             for (std::size_t i = 3; i < v.size(); i += 2) v[i] += v[i - 2];
         })},
        // Of the points whose y is a number (the others give no slope).
        {"derivative inside", derivative(input), [&] {
             std::vector<double> v;
             for (std::size_t k = 0; k < n; ++k)
                 if (std::isfinite(input[2 * k + 1]))
                     v.insert(v.end(), {input[2 * k], input[2 * k + 1]});
             const std::vector<double> p = v, d = derivative(p); // the ends come from the parabola
             const std::size_t m = p.size() / 2;
             for (std::size_t k = 1; k + 1 < m; ++k)
                 v[2 * k + 1] = (p[2 * k + 3] - p[2 * k - 1]) / (p[2 * k + 2] - p[2 * k - 2]);
             v[1] = d[1];
             v[2 * m - 1] = d[2 * m - 1];
             return v;
         }()},
        {"first difference", nthDifference(input, 1), [&] {
             std::vector<double> v;
             for (std::size_t k = 0; k + 1 < n; ++k) {
                 double sum = 0;
                 sum += -1 * input[2 * k + 1];
                 sum += 1 * input[2 * k + 3];
                 v.insert(v.end(), {input[2 * k], sum});
             }
             return v;
         }()},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameBits(c.got, c.want)) << c.name;
    EXPECT_TRUE(sameBits(input, kept));

    // Scaling into a range: the finite extremes, then one formula for all.
    std::vector<double> scaled = normalizedY(input, 2, 5);
    double lo = kInf, hi = -kInf;
    for (std::size_t i = 1; i < input.size(); i += 2)
        if (std::isfinite(input[i])) {
            lo = std::min(lo, input[i]);
            hi = std::max(hi, input[i]);
        }
    std::vector<double> want = input;
    for (std::size_t i = 1; i < want.size(); i += 2) {
        const double y = want[i];
        want[i] = y == hi ? 5.0 : std::isfinite(y) ? std::clamp((y - lo) * ((5.0 - 2.0) / (hi - lo)) + 2, 2.0, 5.0)
                                                   : (y - lo) * ((5.0 - 2.0) / (hi - lo)) + 2;
    }
    EXPECT_TRUE(sameBits(scaled, want));
    EXPECT_TRUE(sameBits(input, kept));
}

TEST(Transforms, CurveValueFormsEqualTheVectorFormsAndCarryTheirSummary)
{
    // Long enough for several threads; y with its smallest value, zero,
    // first as -0 and later as +0 in other stretches, non-numbers and
    // infinities; x with a step back.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::size_t n = 5 * 32768 + 37;
    std::vector<double> input(2 * n);
    for (std::size_t k = 0; k < n; ++k) {
        input[2 * k] = k == 1000 ? 3.0 : double(k) * 0.25;
        double y = 1.5 + std::sin(double(k));
        if (k == 7 || k == 140000)
            y = -0.0;
        else if (k == 40000 || k == 90000)
            y = 0.0;
        else if (k % 101 == 0)
            y = nan;
        else if (k % 103 == 0)
            y = k % 2 ? kInf : -kInf;
        input[2 * k + 1] = y;
    }
    const CurveValues values(input);
    const auto sameBits = [](const CurveValues& a, const std::vector<double>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), b.size() * sizeof(double)) == 0;
    };
    struct Case {
        const char* name;
        CurveValues got;
        std::vector<double> want;
    };
    const double a = -2.5;
    std::vector<Case> cases;
    for (int op : {arith::ADD, arith::SUB, arith::MUL, arith::DIV})
        for (int axis : {arith::X_AXIS, arith::Y_AXIS})
            cases.push_back({"arithmetic", arith::arithmeticValues(values, a, op, axis),
                             arith::arithmeticResult(input, a, op, axis)});
    cases.push_back({"minus", minusYValues(values, a), minusY(input, a)});
    cases.push_back({"derivative", derivativeValues(values), derivative(input)});
    for (int order : {1, 3})
        cases.push_back({"difference", nthDifferenceValues(values, order),
                         nthDifference(input, order)});
    // The extremes come from the summary here, from a loop there; -0 as
    // the lower end shows in the sign of zero results.
    cases.push_back({"scaled", normalizedValues(values, -0.0, 1), normalizedY(input, -0.0, 1)});
    for (const Case& c : cases) {
        EXPECT_TRUE(sameBits(c.got, c.want)) << c.name;
        ASSERT_NE(c.got.builtSummary(), nullptr) << c.name;
        EXPECT_TRUE(*c.got.builtSummary() == CurveSummary::of(c.want.data(), c.want.size() / 2)) << c.name;
    }
    EXPECT_TRUE(sameBits(values, input));
}

// The arithmetic counts, as it writes them, the changed values that were
// numbers and are no longer finite: over a curve long enough for several
// threads, with values already infinite or no number that stay so, on the
// axis it changes only.
TEST(Transforms, ArithmeticCountsTheValuesItMadeTooLarge)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::size_t n = 5 * 32768 + 37;
    std::vector<double> input(2 * n);
    for (std::size_t k = 0; k < n; ++k) {
        double v = std::sin(double(k));
        if (k % 97 == 0)
            v = k % 2 ? 1.5e308 : -1.5e308;
        else if (k % 89 == 0)
            v = 1e300;
        else if (k % 101 == 0)
            v = nan;
        else if (k % 103 == 0)
            v = k % 2 ? kInf : -kInf;
        // x and y hold the same kinds of values at other points.
        input[2 * k + (k % 3 == 0 ? 0 : 1)] = v;
        input[2 * k + (k % 3 == 0 ? 1 : 0)] = double(k);
    }
    const CurveValues values(input);
    struct Case {
        int op;
        double value;
    };
    const Case cases[] = {{arith::ADD, 1e308}, {arith::SUB, -1e308}, {arith::SUB, 1e308},
                          {arith::MUL, 1e10},  {arith::DIV, 1e-9},   {arith::MUL, 0.5}};
    for (const Case& c : cases)
        for (int axis : {arith::X_AXIS, arith::Y_AXIS}) {
            const std::vector<double> out = arith::arithmeticResult(input, c.value, c.op, axis);
            std::size_t want = 0;
            for (std::size_t i = axis == arith::Y_AXIS ? 1 : 0; i < input.size(); i += 2)
                want += std::isfinite(input[i]) && !std::isfinite(out[i]);
            std::size_t made = 12345;
            arith::arithmeticValues(values, c.value, c.op, axis, &made);
            EXPECT_EQ(made, want) << "operation " << c.op << " by " << c.value << " on axis " << axis;
            if (c.value == 0.5) {
                EXPECT_EQ(made, 0u);
            } else {
                EXPECT_GT(made, 0u);
            }
        }
}
