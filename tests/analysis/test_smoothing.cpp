// Smoothing, averaging by count and by span, and filtering of points,
// against plain loops over their definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include <boost/multiprecision/cpp_bin_float.hpp>

#include "analysis/smoothing.h"
#include "core/linearfilter.h"
#include "support/ulps.h"

namespace {
using V = std::vector<double>;

// Points (x, y) with x = x0 + i and random y.
V randomPoints(std::size_t n, unsigned seed, double x0 = 0)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1000.0, 1000.0);
    V p;
    for (std::size_t i = 0; i < n; ++i) {
        p.push_back(x0 + static_cast<double>(i));
        p.push_back(dist(gen));
    }
    return p;
}

V xsOf(const V& p)
{
    V x;
    for (std::size_t i = 0; i < p.size(); i += 2)
        x.push_back(p[i]);
    return x;
}
} // namespace

// The window means against each window summed in full by a plain loop: to
// 1e-12 of the window's mean magnitude, and exactly where a window holds a
// value that is not finite. 41999 points by 101 is enough work to be shared
// out among threads, with shares that do not divide the windows evenly.
TEST(MovingAverage, MatchesThePlainWindowSum)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Data {
        const char* name;
        std::function<void(V&)> change; // applied to random points
    } data[] = {
        {"random", [](V&) {}},
        // A running sum without its rounding errors kept loses the small
        // values next to a large one for every window after it.
        {"a spike of 1e15", [](V& p) { p[2 * (p.size() / 6) + 1] = 1e15; }},
        {"an offset of 1e9", [](V& p) { for (std::size_t i = 1; i < p.size(); i += 2) p[i] += 1e9; }},
        {"undefined and infinite values",
         [&](V& p) {
             const std::size_t c = p.size() / 2;
             for (const auto& [at, y] : {std::pair{c / 3, std::nan("")}, {c / 2, inf}, {c / 2 + 3, -inf}, {c - 1, inf}})
                 if (at < c)
                     p[2 * at + 1] = y;
         }},
    };
    for (const Data& d : data) {
        for (int n : {1, 2, 5, 6, 13, 101}) {
            for (std::size_t count :
                 {std::size_t(n), std::size_t(2 * n), std::size_t(2 * n + 7), std::size_t(1000), std::size_t(41999)}) {
                V p = randomPoints(count, static_cast<unsigned>(n * 1000 + count));
                d.change(p);
                const V got = centredMovingAverage(p, n);
                const std::size_t outCount = count - static_cast<std::size_t>(n) + 1;
                ASSERT_EQ(got.size(), 2 * outCount) << "n " << n << " count " << count;
                for (std::size_t k = 0; k < outCount; ++k) {
                    double s = 0, magnitude = 0;
                    for (int j = 0; j < n; ++j) {
                        const double y = p[2 * (k + static_cast<std::size_t>(j)) + 1];
                        s = j == 0 ? y : s + y;
                        magnitude += std::fabs(y);
                    }
                    const double want = s / n;
                    if (std::isfinite(magnitude))
                        ASSERT_NEAR(got[2 * k + 1], want, 1e-12 * magnitude / n)
                            << d.name << ", n " << n << " count " << count << " k " << k;
                    else if (std::isnan(want))
                        ASSERT_TRUE(std::isnan(got[2 * k + 1])) << d.name << ", n " << n << " k " << k;
                    else
                        ASSERT_EQ(got[2 * k + 1], want) << d.name << ", n " << n << " k " << k;
                    ASSERT_EQ(got[2 * k], p[2 * (k + static_cast<std::size_t>((n - 1) / 2))]);
                }
            }
        }
    }
}

namespace {
// The window means of y in exact arithmetic (400 decimal digits hold every
// sum of these doubles exactly), each rounded once to a double.
V exactMeans(const V& p, int n)
{
    using Exact = boost::multiprecision::number<boost::multiprecision::cpp_bin_float<400>>;
    const std::size_t w = static_cast<std::size_t>(n);
    Exact sum = 0;
    V means;
    for (std::size_t i = 0; 2 * i < p.size(); ++i) {
        sum += p[2 * i + 1];
        if (i >= w)
            sum -= p[2 * (i - w) + 1];
        if (i + 1 >= w)
            means.push_back(Exact(sum / n).convert_to<double>());
    }
    return means;
}
} // namespace

// Values near the largest double, and values of 1e-30 to 1e30 mixed: every
// window's mean within 2 ulp of the exact mean (Boost's 400-digit floats).
// A plain running sum overflowed in 582 of 998 windows of 1000 values near
// the largest double, and kept the rounding of values far larger than a
// window's, so that 350 of 998 windows of the mixed values were more than
// 4 ulp off, one of them with the wrong sign.
TEST(MovingAverage, EveryWindowMeanIsNearlyExactAtTheEndsOfTheDoubleRange)
{
    // Python's fractions: the means of the windows of 3 of these seven.
    {
        V p;
        for (double y : {1.7e308, 1.7e308, 1e308, -1e308, 1.5e308, 1.7e308, 1.7e308}) {
            p.push_back(static_cast<double>(p.size() / 2));
            p.push_back(y);
        }
        const V got = centredMovingAverage(p, 3);
        const V want = {1.4666666666666666e+308, 5.666666666666667e+307, 5e+307, 7.333333333333333e+307,
                        1.6333333333333334e+308};
        ASSERT_EQ(got.size(), 2 * want.size());
        for (std::size_t k = 0; k < want.size(); ++k)
            EXPECT_LE(kro::test::ulps(got[2 * k + 1], want[k]), 1) << k << ": " << got[2 * k + 1];
    }
    struct Data {
        const char* name;
        std::function<double(std::mt19937&)> value;
    } data[] = {
        {"near the largest double",
         [](std::mt19937& g) { return 1.7e308 * std::uniform_real_distribution<double>(-1, 1)(g); }},
        {"1e-30 to 1e30 mixed",
         [](std::mt19937& g) {
             const double mantissa = std::uniform_real_distribution<double>(1.0, 10.0)(g);
             const int exponent = std::uniform_int_distribution<int>(-30, 30)(g);
             return (g() % 2 ? -1.0 : 1.0) * mantissa * std::pow(10.0, exponent);
         }},
        // Sums that are far smaller than their values, between windows of
        // large values.
        {"large values cancelling",
         [](std::mt19937& g) {
             return g() % 8 == 0 ? std::uniform_real_distribution<double>(-1e-10, 1e-10)(g)
                                 : (g() % 2 ? 1.0 : -1.0) * std::uniform_real_distribution<double>(1e20, 1e21)(g);
         }},
    };
    for (const Data& d : data) {
        for (int n : {3, 5, 101}) {
            std::mt19937 gen(static_cast<unsigned>(n));
            V p;
            // More than one run of windows between fresh sums.
            for (std::size_t i = 0; i < 5000; ++i) {
                p.push_back(static_cast<double>(i));
                p.push_back(d.value(gen));
            }
            const V got = centredMovingAverage(p, n);
            const V means = exactMeans(p, n);
            ASSERT_EQ(got.size(), 2 * means.size());
            std::size_t off = 0;
            for (std::size_t k = 0; k < means.size(); ++k) {
                const double want = means[k];
                if (kro::test::ulps(got[2 * k + 1], want) > 2 && ++off <= 3)
                    ADD_FAILURE() << d.name << ", n " << n << ", window " << k << ": " << got[2 * k + 1] << " for "
                                  << want;
            }
            EXPECT_EQ(off, 0u) << d.name << ", n " << n;
        }
    }
}

// Windows of subnormal values only (and zeros), after windows near the
// largest double whose sums were taken scaled down: each mean within one
// subnormal step of the exact mean (the sum of the steps over n), as a
// window summed afresh unscaled gives it. Taken on scaled, the values would
// lose their last bits; their additions are exact, so nothing but the size
// of the sum tells that the scale no longer fits.
TEST(MovingAverage, SubnormalWindowsAfterHugeOnesKeepEveryStep)
{
    const double step = std::numeric_limits<double>::denorm_min();
    const double huge = std::ldexp(1.0, 1023);
    const std::vector<int> steps = {1, 3, 2, 7, 5, 1, 1, 9, 4, 6, 11, 3, 5, 13, 2, 7, 1, 15, 3, 9, 6, 1, 3, 5, 2};
    for (int n : {3, 5, 10}) {
        // n + 1 huge values, n zeros, then the steps.
        std::vector<int> units(static_cast<std::size_t>(n), 0);
        units.insert(units.end(), steps.begin(), steps.end());
        V p;
        for (int i = 0; i < n + 1; ++i) {
            p.push_back(static_cast<double>(p.size() / 2));
            p.push_back(huge);
        }
        for (int m : units) {
            p.push_back(static_cast<double>(p.size() / 2));
            p.push_back(m * step);
        }
        const V got = centredMovingAverage(p, n);
        // The windows from the first without a huge value.
        const std::size_t first = static_cast<std::size_t>(n) + 1;
        const std::size_t count = units.size() - static_cast<std::size_t>(n) + 1;
        ASSERT_EQ(got.size(), 2 * (first + count));
        for (std::size_t k = 0; k < count; ++k) {
            int sum = 0;
            for (std::size_t j = k; j < k + static_cast<std::size_t>(n); ++j)
                sum += units[j];
            const double exact = static_cast<double>(sum) / n; // in steps
            EXPECT_LE(std::fabs(got[2 * (first + k) + 1] / step - exact), 1.0)
                << "n " << n << ", window " << k << ": " << got[2 * (first + k) + 1] / step << " steps for " << exact;
        }
    }
}

TEST(MovingAverage, TakesTheMiddleXOfEachWindow)
{
    // 10 points by 5: 6 points at x2 .. x7; 12 points by 6: 7 points at x2 .. x8.
    struct Case {
        std::size_t count;
        int n;
        V xs;
    } cases[] = {{10, 5, {2, 3, 4, 5, 6, 7}}, {12, 6, {2, 3, 4, 5, 6, 7, 8}}, {3, 4, {}}, {3, 0, {}}};
    for (const Case& c : cases)
        EXPECT_EQ(xsOf(centredMovingAverage(randomPoints(c.count, 1), c.n)), c.xs) << c.count << " by " << c.n;
}

TEST(BlockMeans, AverageGroupsAndDropTheRest)
{
    V p;
    for (int i = 0; i < 10; ++i) {
        p.push_back(i);
        p.push_back(i * i);
    }
    EXPECT_EQ(blockMeans(p, 3), (V{1, 5.0 / 3, 4, 50.0 / 3, 7, 149.0 / 3}));
    EXPECT_EQ(blockMeans(p, 10), (V{4.5, 28.5}));
    EXPECT_TRUE(blockMeans(p, 11).empty());
    EXPECT_TRUE(blockMeans(p, 0).empty());
    EXPECT_TRUE(blockMeans({}, 3).empty());
}

// Block and span means of values near the largest double are finite, within
// 1 ulp of the exact means (Boost's 400-digit floats); a plain sum gave inf
// for every one of them.
TEST(BlockMeans, MeansOfValuesNearTheLargestDoubleAreFinite)
{
    using Exact = boost::multiprecision::number<boost::multiprecision::cpp_bin_float<400>>;
    std::mt19937 gen(82);
    std::uniform_real_distribution<double> dist(1.5e308, 1.79e308);
    V values;
    for (int i = 0; i < 3000; ++i)
        values.push_back(dist(gen));

    V p;
    for (std::size_t i = 0; i < values.size(); ++i) {
        p.push_back(static_cast<double>(i));
        p.push_back(values[i]);
    }
    for (int n : {3, 10, 101}) {
        const V got = blockMeans(p, n);
        const V means = exactMeans(p, n);
        const std::size_t groups = values.size() / static_cast<std::size_t>(n);
        ASSERT_EQ(got.size(), 2 * groups);
        int off = 0;
        for (std::size_t g = 0; g < groups; ++g) {
            EXPECT_EQ(got[2 * g], static_cast<double>(g * n) + (n - 1) / 2.0);
            if (kro::test::ulps(got[2 * g + 1], means[g * static_cast<std::size_t>(n)]) > 1 && ++off <= 3)
                ADD_FAILURE() << "n " << n << ", group " << g << ": " << got[2 * g + 1];
        }
    }

    // The same values in ascending order as x, by spans of 1e306: the
    // means of x of each group.
    std::sort(values.begin(), values.end());
    V q;
    for (double x : values) {
        q.push_back(x);
        q.push_back(1.0);
    }
    const double span = 1e306;
    V want;
    Exact sum = 0;
    std::size_t members = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        sum += values[i];
        ++members;
        if (i + 1 == values.size() || std::floor(values[i] / span) != std::floor(values[i + 1] / span)) {
            want.push_back(Exact(sum / members).convert_to<double>());
            sum = 0;
            members = 0;
        }
    }
    const V got = spanMeans(q, span);
    ASSERT_EQ(got.size(), 2 * want.size());
    ASSERT_GT(want.size(), 10u);
    for (std::size_t g = 0; g < want.size(); ++g) {
        EXPECT_LE(kro::test::ulps(got[2 * g], want[g]), 1) << "group " << g << ": " << got[2 * g];
        EXPECT_EQ(got[2 * g + 1], 1.0);
    }
}

TEST(SpanMeans, GroupOnTheSpanNumberOfX)
{
    const double nan = std::nan("");
    struct Case {
        const char* name;
        V xs;
        double span;
        std::vector<V> groups;  // the x values of each group
    } cases[] = {
        {"0..9 by 4", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9}}},
        {"a boundary between the first two points", {3.9, 4.1, 4.2}, 4, {{3.9}, {4.1, 4.2}}},
        {"across zero", {-3, -1, 0.5, 1, 2.5}, 2, {{-3}, {-1}, {0.5, 1}, {2.5}}},
        {"a gap of several spans", {0, 0.5, 10, 10.5}, 1, {{0, 0.5}, {10, 10.5}}},
        {"one point", {7}, 3, {{7}}},
        {"no points", {}, 3, {}},
        {"x not a number", {0, nan, 0.2}, 1, {{0}, {nan}, {0.2}}},
    };
    for (const Case& c : cases) {
        V p, want;
        for (double x : c.xs) {
            p.push_back(x);
            p.push_back(10 * x + 1);
        }
        for (const V& g : c.groups) {
            double sx = 0;
            for (double x : g)
                sx += x;
            want.push_back(sx / static_cast<double>(g.size()));
            want.push_back(10 * sx / static_cast<double>(g.size()) + 1);
        }
        const V got = spanMeans(p, c.span);
        ASSERT_EQ(got.size(), want.size()) << c.name;
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (std::isnan(want[i]))
                EXPECT_TRUE(std::isnan(got[i])) << c.name;
            else
                EXPECT_NEAR(got[i], want[i], 1e-12) << c.name << " value " << i;
        }
    }
    for (double span : {0.0, -1.0, nan, double(INFINITY)})
        EXPECT_THROW(spanMeans({0, 1, 1, 2}, span), std::invalid_argument) << span;
}

TEST(FilterPoints, LongCurvesEqualOnePassOfTheDifferenceEquation)
{
    // A second-order recursive filter over 200000 points (several pieces):
    // y(n) = sum b(k) x(n-k) - sum a(k) y(n-k), written out plainly.
    const V b = {0.0675, 0.1349, 0.0675};
    const V a = {1.0, -1.1430, 0.4128};
    const V p = randomPoints(200000, 7, 50.0);
    for (int delay : {0, 3}) {
        const V got = filterPoints(p, b, a, delay);
        const std::size_t n = p.size() / 2;
        ASSERT_EQ(got.size(), 2 * (n - static_cast<std::size_t>(delay)));
        V y(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            double s = 0;
            for (std::size_t k = 0; k < b.size() && k <= i; ++k)
                s += b[k] * p[2 * (i - k) + 1];
            for (std::size_t k = 1; k < a.size() && k <= i; ++k)
                s -= a[k] * y[i - k];
            y[i] = s;
        }
        // The same filter run over all values in one call: identical.
        V x = xsOf(V(p.begin() + 1, p.end())), state, once;
        linearFilter(b.data(), a.data(), 3, 3, x, state, once);
        for (std::size_t i = 0; i + static_cast<std::size_t>(delay) < n; ++i) {
            ASSERT_EQ(got[2 * i + 1], once[i + static_cast<std::size_t>(delay)]) << "point " << i;
            ASSERT_EQ(got[2 * i], p[2 * i]) << "x keeps its place, delay " << delay;
            ASSERT_NEAR(got[2 * i + 1], y[i + static_cast<std::size_t>(delay)], 1e-9 * (1 + std::fabs(y[i])))
                << "point " << i << " delay " << delay;
        }
    }
}

TEST(FilterPoints, DelayRemovalShiftsTheOutputBackAndDropsTheLastXs)
{
    // A moving average of order 4 (5 taps) with its delay of 2 removed:
    // y(i) is the mean of x(i-2) .. x(i+2) and the last two x values go.
    const V b(5, 0.2);
    V p;
    for (int i = 0; i < 8; ++i) {
        p.push_back(i * 10);
        p.push_back(i);
    }
    const V got = filterPoints(p, b, {1.0}, 2);
    EXPECT_EQ(xsOf(got), (V{0, 10, 20, 30, 40, 50}));
    const V ys = {0.6, 1.2, 2.0, 3.0, 4.0, 5.0};
    for (std::size_t i = 0; i < ys.size(); ++i)
        EXPECT_NEAR(got[2 * i + 1], ys[i], 1e-12);
    // Without the removal the curve keeps its length and the start-up.
    const V whole = filterPoints(p, b, {1.0}, 0);
    ASSERT_EQ(whole.size(), p.size());
    EXPECT_NEAR(whole[1], 0.0, 1e-15);
    EXPECT_NEAR(whole[3], 0.2, 1e-15);
    // A curve no longer than the delay has nothing left.
    EXPECT_TRUE(filterPoints({0, 1, 1, 2}, b, {1.0}, 2).empty());
    EXPECT_TRUE(filterPoints({}, b, {1.0}, 0).empty());
}
