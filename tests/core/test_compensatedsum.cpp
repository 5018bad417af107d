// Compensated sums: digits a running sum loses, the mean of a sum, the
// power-of-two scale, non-finite values, and the same bits on any number of
// threads.
#include "core/compensatedsum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <vector>

using kro::CompensatedSum;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

double sumOf(const std::vector<double>& v, std::size_t threads = 0)
{
    return kro::sumValues(v.data(), v.size(), 1, 1.0, threads).sum.value();
}

} // namespace

// Expected sums are those of the exact values rounded once (Python's
// fractions over the same doubles).
TEST(CompensatedSum, KeepsWhatARunningSumLoses)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        double sum;
    };
    std::vector<double> tenths(1000000, 0.1); // a running sum: 100000.00000133288
    std::vector<double> cancelling;
    for (int i = 0; i < 1000; ++i)
        cancelling.insert(cancelling.end(), {1e16, 1.0, -1e16});
    const Case cases[] = {
        {"big, small, minus big", {1e16, 1.0, -1e16}, 1.0},
        {"a million tenths", tenths, 100000.0},
        {"a thousand cancellations", cancelling, 1000.0},
        {"none", {}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sumOf(c.values), c.sum) << c.name;
}

TEST(CompensatedSum, MeanOfASumIsRoundedOnce)
{
    // 0.1 + 0.2 + 0.3 is 0.6000000000000000055... exactly: its third rounds to
    // the double 0.2, where (0.1 + 0.2 + 0.3) / 3 gives 0.20000000000000004.
    CompensatedSum s;
    for (double v : {0.1, 0.2, 0.3})
        s.add(v);
    EXPECT_EQ(s.over(3), 0.2);
    // NIST's NumAcc2-4: x.2, then x.1 and x.3 in turn 500 times; the exact
    // mean of these doubles rounds to the double of x.2, where hi and lo of
    // the sum each over 1001 miss it by an ulp.
    for (const double base : {1.0, 1000000.0, 10000000.0}) {
        std::vector<double> numAcc = {base + 0.2};
        for (int i = 0; i < 500; ++i)
            numAcc.insert(numAcc.end(), {base + 0.1, base + 0.3});
        const double mean = kro::sumValues(numAcc.data(), numAcc.size(), 1).sum.over(1001);
        EXPECT_EQ(mean, base + 0.2) << std::setprecision(17) << mean;
    }
    std::vector<double> tenths(1000000, 0.1);
    EXPECT_EQ(kro::sumValues(tenths.data(), tenths.size(), 1).sum.over(1e6), 0.1);
    EXPECT_TRUE(std::isnan(CompensatedSum{}.over(0)));
}

TEST(CompensatedSum, NonFiniteValuesGiveWhatAPlainSumGives)
{
    EXPECT_EQ(sumOf({1, inf, 2}), inf);
    EXPECT_EQ(sumOf({-inf, 1}), -inf);
    EXPECT_TRUE(std::isnan(sumOf({inf, -inf})));
    EXPECT_TRUE(std::isnan(sumOf({1, std::nan(""), 2})));
    EXPECT_EQ(sumOf({1e308, 1e308}), inf) << "a sum that overflows";
    // The largest magnitude skips NaN.
    EXPECT_EQ(kro::sumValues(std::vector<double>{-3, std::nan(""), 2}.data(), 3, 1).largest, 3);
}

TEST(CompensatedSum, ScaleIsAPowerOfTwoToHalfOrMore)
{
    for (const double largest : {1.0, 0.75, 3.0, 1e-200, 1e300, 1.7976931348623157e308, 2.2250738585072014e-308}) {
        const double k = kro::scaleFor(largest);
        int e = 0;
        EXPECT_EQ(std::frexp(k, &e), 0.5) << largest;
        EXPECT_GE(largest * k, 0.5) << largest;
        EXPECT_LT(largest * k, 1.0) << largest;
    }
    // Subnormal magnitudes reach as far as a double does.
    EXPECT_EQ(kro::scaleFor(4.9406564584124654e-324), std::ldexp(1.0, 1023));
    for (const double none : {0.0, inf, std::nan("")})
        EXPECT_EQ(kro::scaleFor(none), 1.0) << none;
}

TEST(CompensatedSum, SquaresScaledAndCentred)
{
    // (2 * 0.5 - 1)^2 + (4 * 0.5 - 1)^2 + (6 * 0.5 - 1)^2 = 0 + 1 + 4, read with stride 2.
    const std::vector<double> xy = {9, 2, 9, 4, 9, 6};
    EXPECT_EQ(kro::sumSquares(xy.data() + 1, 3, 2, 0.5, 1.0).value(), 5.0);
}

// Sums about a centre that is not the mean give the sums about the mean:
// 1e15 and 1e15 + 1/8 about 1e15 (their mean 1e15 + 1/16 is no double)
// are 1/16 either side of it; 1, 2, 3, 5 about 3 have the squares 8.75
// and the fourth powers 35.328125 about 2.75.
TEST(CompensatedSum, DeviationsFromACentreGiveThoseFromTheMean)
{
    struct Case {
        std::vector<double> values;
        double scale, centre, squares, fourth;
    } cases[] = {
        {{1e15, 1e15 + 0.125}, 1.0, 1e15, 2.0 / 256, 2.0 / 65536},
        {{1, 2, 3, 5}, 1.0, 3.0, 8.75, 35.328125},
        {{1, 2, 3, 5}, 0.25, 0.75, 8.75 / 16, 35.328125 / 256},
        {{7}, 1.0, 6.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const kro::DeviationSums d =
            kro::sumDeviations(c.values.data(), c.values.size(), 1, c.scale, c.centre, true);
        EXPECT_EQ(d.squaresAboutMean().value(), c.squares) << c.values[0];
        EXPECT_EQ(d.fourthPowersAboutMean(), c.fourth) << c.values[0];
    }
    // The root from both parts of the sum: 1 + 3 * 2^-52 + 2^-100 lies above
    // the square of 1 + 1.5 * 2^-52, the middle between two doubles, and 1 +
    // 3 * 2^-52 alone below it.
    const double hi = 0x1.0000000000003p0, lo = 0x1p-100;
    ASSERT_EQ(std::sqrt(hi), 0x1.0000000000001p0);
    EXPECT_EQ(kro::rootOfMean(CompensatedSum{hi, lo}, 1.0), 0x1.0000000000002p0);
    EXPECT_EQ(kro::rootOfMean(CompensatedSum{2 * hi, 2 * lo}, 2.0), 0x1.0000000000002p0);
}

// The ranges are cut by the data alone: one thread, two and every core give
// the same bits, also when the last range is short.
TEST(CompensatedSum, SameBitsOnAnyNumberOfThreads)
{
    const std::size_t n = 9 * kro::kSumRange + 12345;
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = std::sin(double(i) * 0.37) * 1e6 + 1e-3 * double(i % 101);
    auto bitsOf = [&](std::size_t threads) {
        const kro::ValueSum s = kro::sumValues(v.data(), n, 1, 1.0, threads);
        const CompensatedSum q = kro::sumSquares(v.data(), n, 1, 0.5, 3.0, threads);
        const kro::DeviationSums d = kro::sumDeviations(v.data(), n, 1, 0.5, 3.0, true, threads);
        const double all[] = {s.sum.hi, s.sum.lo, s.largest, q.hi, q.lo, d.d, d.d2.hi, d.d2.lo, d.d3, d.d4.hi, d.d4.lo, d.n};
        return std::vector<double>(std::begin(all), std::end(all));
    };
    const std::vector<double> one = bitsOf(1);
    for (const std::size_t threads : {2, 3, 0}) {
        const std::vector<double> other = bitsOf(threads);
        EXPECT_EQ(std::memcmp(one.data(), other.data(), one.size() * sizeof(double)), 0) << threads;
    }
}
