#include "core/polyfit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <tuple>
#include <stdexcept>
#include <vector>

#include "support/niststrd.h"

using V = std::vector<double>;

namespace {
V sample(double from, double to, const std::function<double(double)>& f)
{
    V p;
    for (double x = from; x <= to; x += 1) {
        p.push_back(x);
        p.push_back(f(x));
    }
    return p;
}

using Range = std::pair<std::pair<double, double>, std::pair<double, double>>;
Range yRange(double lo, double hi) { return {{0, lo}, {0, hi}}; }

V ysAsPoints(const V& ys)
{
    V p;
    for (double y : ys) {
        p.push_back(0);
        p.push_back(y);
    }
    return p;
}
} // namespace

TEST(PolynomialFit, RecoversKnownPolynomials)
{
    struct Case {
        V points;
        int d;
        double mean;
        V centred, plain;
    } cases[] = {
        {sample(10, 20, [](double x) { return 1 + 2 * x + 3 * x * x; }), 2, 15, {706, 92, 3}, {1, 2, 3}},
        {sample(1, 7, [](double x) { return x * x * x - x; }), 3, 4, {60, 47, 12, 1}, {0, -1, 0, 1}},
        {sample(0, 4, [](double x) { return 2 * x + 1; }), 1, 2, {5, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        V centred, plain;
        EXPECT_DOUBLE_EQ(polynomialFit(c.points, centred, plain, c.d), c.mean);
        ASSERT_EQ(centred.size(), c.centred.size());
        ASSERT_EQ(plain.size(), c.plain.size());
        for (std::size_t j = 0; j < centred.size(); ++j) {
            EXPECT_NEAR(centred[j], c.centred[j], 1e-9) << "d " << c.d << " j " << j;
            EXPECT_NEAR(plain[j], c.plain[j], 1e-8) << "d " << c.d << " j " << j;
        }
    }
    V coeffs;
    quadraticFit(cases[0].points, coeffs);
    ASSERT_EQ(coeffs.size(), 3u);
    EXPECT_NEAR(coeffs[0], 1, 1e-8);
    EXPECT_NEAR(coeffs[1], 2, 1e-9);
    EXPECT_NEAR(coeffs[2], 3, 1e-10);
}

TEST(PolynomialFit, SingularSystemIsSilent)
{
    V centred, plain;
    EXPECT_NO_THROW(polynomialFit({0, 1, 1, 2}, centred, plain, 2));
    EXPECT_EQ(plain.size(), 3u);
    bool anyNonFinite = false;
    for (double c : centred)
        anyNonFinite |= !std::isfinite(c);
    EXPECT_TRUE(anyNonFinite);
    EXPECT_TRUE(std::isnan(polynomialFit({}, centred, plain, 1)));
}

// From the gradient alone (the sums of (x - m)^k y), the normal equations
// give the centred coefficients of an exact polynomial, by the LU factors
// (orders up to 3) and by the QR factors (above).
TEST(PolynomialFitter, GradientGivesTheCentredCoefficients)
{
    struct Case {
        V points;
        int d;
        V centred;
    } cases[] = {
        // x^3 - x about 4
        {sample(1, 7, [](double x) { return x * x * x - x; }), 3, {60, 47, 12, 1}},
        // x^4 about 5: (u + 5)^4
        {sample(1, 9, [](double x) { return x * x * x * x; }), 4, {625, 500, 150, 20, 1}},
        // x^4 about 5 by order 6
        {sample(1, 9, [](double x) { return x * x * x * x; }), 6, {625, 500, 150, 20, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const PolynomialFitter fitter(c.points, c.d);
        V gradient(c.centred.size(), 0.0);
        for (std::size_t i = 0; i < c.points.size(); i += 2) {
            const double u = c.points[i] - fitter.mean();
            double p = c.points[i + 1];
            for (double& g : gradient) {
                g += p;
                p *= u;
            }
        }
        V centred;
        fitter.solveGradient(gradient, centred);
        ASSERT_EQ(centred.size(), c.centred.size());
        for (std::size_t j = 0; j < centred.size(); ++j)
            EXPECT_NEAR(centred[j], c.centred[j], 1e-9 * std::max(1.0, std::fabs(c.centred[j])))
                << "d " << c.d << " j " << j;
    }
}

// The condition estimate lies between that of the powers of (x - m) scaled
// to [-1, 1] (numpy.linalg.cond) and d + 1 times it.
TEST(PolynomialFitter, ConditionBoundsThatOfTheScaledPowersFromAbove)
{
    auto at = [](const V& xs) {
        V p;
        for (double x : xs) {
            p.push_back(x);
            p.push_back(0);
        }
        return p;
    };
    auto range = [](double from, double step, int n) {
        V x;
        for (int i = 0; i < n; ++i)
            x.push_back(from + step * i);
        return x;
    };
    V farX;
    for (int i = 1; i <= 8; ++i)
        farX.push_back(1e6 + 0.01 * i);
    const struct {
        const char* name;
        V points;
        int d;
        double condition;
    } cases[] = {
        {"0 .. 29, order 3", at(range(0, 1, 30)), 3, 7.69566},
        {"0 .. 29, order 6", at(range(0, 1, 30)), 6, 92.797},
        {"0 .. 199, order 10", at(range(0, 1, 200)), 10, 2988.1},
        {"two clusters, order 3", at({0, 0.001, 0.002, 1, 1.001, 1.002, 1.003}), 3, 737.983},
        {"1e6 + 0.01 i, order 5", at(farX), 5, 43.6039},
    };
    for (const auto& c : cases) {
        const double estimate = PolynomialFitter(c.points, c.d).condition();
        EXPECT_GE(estimate, c.condition * (1 - 1e-5)) << c.name;
        EXPECT_LE(estimate, c.condition * (c.d + 1)) << c.name;
    }
    // Fewer distinct x than coefficients: singular, or as good as singular
    // where rounding leaves a last diagonal value of R.
    EXPECT_TRUE(std::isinf(PolynomialFitter(at({1, 1, 2, 2}), 3).condition()));
    EXPECT_GT(PolynomialFitter(at({1, 1, 2, 2, 3, 3, 4}), 4).condition(), 1 / std::numeric_limits<double>::epsilon());
}

TEST(Matrix, Helpers)
{
    Matrix A = {{4, 2}, {2, 3}};
    Matrix lower, upper;
    luDecompose(A, 2, lower, upper);
    EXPECT_EQ(lower, (Matrix{{4, 0}, {2, 2}}));
    EXPECT_EQ(upper, (Matrix{{1, 0.5}, {0, 1}}));
    V out;
    luSolve(lower, upper, {10, 11}, 2, out); // 4a+2b=10, 2a+3b=11
    EXPECT_NEAR(out[0], 1, 1e-15);
    EXPECT_NEAR(out[1], 3, 1e-15);

    Matrix m = {{1, 2, 3}, {4, 5, 6}};
    transposeMatrix(m, 2, 3);
    EXPECT_EQ(m, (Matrix{{1, 4}, {2, 5}, {3, 6}}));
    V row;
    copyMatrixRow(m, row, 3, 2, 1);
    EXPECT_EQ(row, (V{2, 5}));

    EXPECT_EQ(allocateMatrix(2, 3), (Matrix{{0, 0, 0}, {0, 0, 0}}));
    EXPECT_THROW(allocateMatrix(-1, 3), std::bad_alloc);

    interleavePoints({1, 2, 3}, {10, 20}, out);
    EXPECT_EQ(out, (V{1, 10, 2, 20}));
}

TEST(Histogram, Bins)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double lo, hi;
        V ys;
        int bins;
        V out;
    } cases[] = {
        {"edges go up, max stays in last", 0, 4, {0, 1, 2, 3, 4}, 4, {0.5, 1, 1.5, 1, 2.5, 1, 3.5, 2}},
        {"constant: one bin", 2, 2, {2, 2, 2, nan}, 3, {2, 3}},
        {"below the range into first", 0, 4, {-1}, 2, {1, 1, 3, 0}},
        {"range wider than a double", -1e308, 1e308, {-1e308, 0, 1e308}, 2, {-5e307, 1, 5e307, 2}},
        {"one bin wider than a double, centred at 0", -1e308, 1e308, {-1e308, 0, 1e308}, 1, {0, 3}},
        {"above the range into last", 0, 4, {9}, 2, {1, 0, 3, 1}},
        {"non-finite skipped", 0, 4, {nan, inf, -inf, 1}, 2, {1, 1, 3, 0}},
        {"no bins", 0, 4, {1}, 0, {}},
        {"negative bins", 0, 4, {1}, -3, {}},
    };
    for (const Case& c : cases) {
        V out;
        histogram(yRange(c.lo, c.hi), ysAsPoints(c.ys), out, c.bins);
        EXPECT_EQ(out, c.out) << c.name;
    }
    V out;
    EXPECT_THROW(histogram(yRange(0, 1), ysAsPoints({0.5}), out, kMaxHistogramBins + 1), std::runtime_error);
    EXPECT_TRUE(out.empty());
}

// Ranges of a few doubles: bins are made where each is as wide as the
// range over their count and centred at lo + (k + 1/2) widths (to a quarter
// of a width), and refused otherwise. The counts and centres are numpy's
// (np.histogram_bin_edges, then np.histogram over those edges); numpy's own
// np.histogram fails on the subnormal range.
TEST(Histogram, RangesTooNarrowForTheirBinsAreRefused)
{
    const double step = 5e-324, ulp = std::nextafter(1.0, 2.0) - 1.0;
    const V subnormal = {step, 2 * step, 3 * step, 4 * step, 5 * step};
    const V nearOne = {1, 1 + ulp, 1 + 2 * ulp, 1 + 3 * ulp, 1 + 4 * ulp};
    // 1e15 + k / 8: in 25 bins the edges, rounded to eighths, put centres
    // up to 0.4 of a width from lo + (k + 1/2) widths.
    V eighths;
    for (int k = 0; k < 64; ++k)
        eighths.push_back(1e15 + k / 8.0);
    struct Case {
        const char* name;
        V ys;
        int bins;
        V out; // empty: refused
    } cases[] = {
        {"5 subnormal steps in 25 bins", subnormal, 25, {}},
        {"in 3 bins: edges 1, 2, 3, 5 steps", subnormal, 3, {}},
        {"in 4 bins: centres no double holds", subnormal, 4, {}},
        {"in 2 bins", subnormal, 2, {2 * step, 2, 4 * step, 3}},
        {"in 1 bin", subnormal, 1, {3 * step, 5}},
        {"4 ulp above 1 in 3 bins", nearOne, 3, {}},
        {"in 2 bins", nearOne, 2, {1 + ulp, 2, 1 + 3 * ulp, 3}},
        {"10 bins over 8 ulp at 1e9", {1e9, 1e9 + 1e-6}, 10, {}},
        {"64 eighths at 1e15 in 25 bins", eighths, 25, {}},
        {"in 8 bins", eighths, 8,
         {1000000000000000.5, 8, 1000000000000001.5, 8, 1000000000000002.5, 8, 1000000000000003.5, 8,
          1000000000000004.5, 7, 1000000000000005.4, 8, 1000000000000006.4, 8, 1000000000000007.4, 9}},
        {"10 bins over 1e-3 at 1e9", {1e9, 1e9 + 1e-3}, 10,
         {1000000000.0000501, 1, 1000000000.00015, 0, 1000000000.0002501, 0, 1000000000.00035, 0, 1000000000.00045, 0,
          1000000000.00055, 0, 1000000000.0006499, 0, 1000000000.0007501, 0, 1000000000.00085, 0,
          1000000000.0009501, 1}},
    };
    for (const Case& c : cases) {
        const double lo = *std::min_element(c.ys.begin(), c.ys.end());
        const double hi = *std::max_element(c.ys.begin(), c.ys.end());
        V out;
        if (c.out.empty()) {
            EXPECT_THROW(histogram(yRange(lo, hi), ysAsPoints(c.ys), out, c.bins), std::runtime_error) << c.name;
            EXPECT_THROW(requireEqualBins(lo, hi, c.bins), std::runtime_error) << c.name;
            continue;
        }
        EXPECT_NO_THROW(requireEqualBins(lo, hi, c.bins)) << c.name;
        histogram(yRange(lo, hi), ysAsPoints(c.ys), out, c.bins);
        EXPECT_EQ(out, c.out) << c.name;
    }
    try {
        requireEqualBins(step, 5 * step, 25);
        ADD_FAILURE() << "not refused";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The y values from 5e-324 to 2.5e-323 lie too close together for 25 bins of equal "
                               "width; choose fewer bins.");
    }
}

TEST(Histogram, BinWidthForDrawing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double lo, hi;
        int bins;
        double width;
    } cases[] = {
        {"plain", 0, 4, 4, 1},
        {"reversed range", 4, 0, 8, 0.5},
        {"constant: numpy's bin of width 1", 5, 5, 25, 1},
        {"constant too large for +-0.5", 1e20, 1e20, 3, 1e14},
        {"range not finite", nan, nan, 3, 1},
        {"range wider than a double", -1e308, 1e308, 2, 1e308},
        {"no bins", 0, 4, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(histogramBinWidth(c.lo, c.hi, c.bins), c.width) << c.name;
}

TEST(Histogram, EdgesDecideAgainstPlainLoop)
{
    // Awkward ranges and values on and next to every edge.
    for (const auto& [lo, hi, bins] : {std::tuple{-0.3, 0.7, 7}, std::tuple{0.0, 1.0, 10}, std::tuple{1e-3, 2.9e-3, 19}}) {
        const double width = (hi - lo) / bins;
        V edges;
        for (int j = 0; j < bins; ++j)
            edges.push_back(lo + j * width);
        edges.push_back(hi);
        V ys;
        for (int i = 0; i <= 700; ++i)
            ys.push_back(lo + (hi - lo) * i / 700.0);
        for (double e : edges)
            ys.insert(ys.end(), {e, std::nextafter(e, -1.0), std::nextafter(e, 2.0)});
        V out;
        histogram(yRange(lo, hi), ysAsPoints(ys), out, bins);

        // Textbook rule: bin k holds edges[k] <= y < edges[k + 1], hi and
        // anything above in the last bin, anything below in the first.
        std::vector<double> counts(bins, 0);
        for (double y : ys) {
            int k = 0;
            while (k + 1 < bins && y >= edges[k + 1])
                ++k;
            ++counts[k];
        }
        ASSERT_EQ(out.size(), 2u * bins);
        for (int k = 0; k < bins; ++k) {
            EXPECT_EQ(out[2 * k + 1], counts[k]) << lo << ".." << hi << " bin " << k;
            EXPECT_DOUBLE_EQ(out[2 * k], (edges[k] + edges[k + 1]) / 2);
        }
    }
}

TEST(Histogram, QuantisedValuesOnEdgesAgreeWithNumpy)
{
    // 5000 values k/10 (k = 0..10, the ends half as often) from the minimal
    // standard generator, so most values lie on a bin edge or next to one.
    std::minstd_rand rng(1);
    V ys;
    for (int i = 0; i < 5000; ++i)
        ys.push_back(static_cast<double>((rng() % 2000 + 100) / 200) / 10.0);
    V out;
    histogram(yRange(0, 1), ysAsPoints(ys), out, 10);
    // numpy 1.24: the same generator in Python (x = x * 48271 % 2147483647
    // from x = 1, y = ((x % 2000 + 100) // 200) / 10), then
    // numpy.histogram(y, bins=10)[0].tolist().
    const V expected = {278, 486, 1011, 0, 491, 1003, 456, 0, 516, 759};
    ASSERT_EQ(out.size(), 20u);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(out[2 * k + 1], expected[k]) << "bin " << k;
}

namespace {

// Correct significant digits of a value against a certified one.
double lre(double value, double certified) { return -std::log10(std::fabs(value - certified) / std::fabs(certified)); }

} // namespace

// The certified coefficients of NIST's Norris and Pontius fits (given to 15
// digits) to at least 11 correct digits (12 to 15 today).
TEST(PolynomialFit, NistCertifiedValues)
{
    V centred, plain;
    polynomialFit(kro::test::norrisPoints(), centred, plain, 1);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_GE(lre(plain[0], -0.262323073774029), 11) << plain[0];
    EXPECT_GE(lre(plain[1], 1.00211681802045), 11) << plain[1];

    const double pontius[] = {0.673565789473684e-03, 0.732059160401003e-06, -0.316081871345029e-14};
    polynomialFit(kro::test::pontiusPoints(), centred, plain, 2);
    V quadratic;
    quadraticFit(kro::test::pontiusPoints(), quadratic);
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(quadratic.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        EXPECT_GE(lre(plain[std::size_t(j)], pontius[j]), 11) << "polynomialFit " << j;
        EXPECT_GE(lre(quadratic[std::size_t(j)], pontius[j]), 11) << "quadraticFit " << j;
    }
}
