#include "core/polyfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <tuple>
#include <stdexcept>
#include <vector>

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

// NIST's StRD Norris: 36 points (x, y) of a line.
V norrisPoints()
{
    const double xy[][2] = {
        {0.2, 0.1},     {337.4, 338.8}, {118.2, 118.1}, {884.6, 888.0}, {10.1, 9.2},    {226.5, 228.1},
        {666.3, 668.5}, {996.3, 998.5}, {448.6, 449.1}, {777.0, 778.9}, {558.2, 559.2}, {0.4, 0.3},
        {0.6, 0.1},     {775.5, 778.1}, {666.9, 668.8}, {338.0, 339.3}, {447.5, 448.9}, {11.6, 10.8},
        {556.0, 557.7}, {228.1, 228.3}, {995.8, 998.0}, {887.6, 888.8}, {120.2, 119.6}, {0.3, 0.3},
        {0.3, 0.6},     {556.8, 557.6}, {339.1, 339.3}, {887.2, 888.0}, {999.0, 998.5}, {779.0, 778.9},
        {11.1, 10.2},   {118.3, 117.6}, {229.2, 228.9}, {669.1, 668.4}, {448.9, 449.2}, {0.5, 0.2}};
    V p;
    for (const auto& point : xy) {
        p.push_back(point[0]);
        p.push_back(point[1]);
    }
    return p;
}

// NIST's StRD Pontius: deflection against load, 40 points of a parabola.
V pontiusPoints()
{
    const double deflection[] = {.11019, .21956, .32949, .43899, .54803, .65694, .76562, .87487, .98292, 1.09146,
                                 1.20001, 1.30822, 1.41599, 1.52399, 1.63194, 1.73947, 1.84646, 1.95392, 2.06128,
                                 2.16844, .11052, .22018, .32939, .43886, .54798, .65739, .76596, .87474, .98300,
                                 1.09150, 1.20004, 1.30818, 1.41613, 1.52408, 1.63159, 1.73965, 1.84696, 1.95445,
                                 2.06177, 2.16829};
    V p;
    for (int i = 0; i < 40; ++i) {
        p.push_back(150000.0 * (i % 20 + 1));
        p.push_back(deflection[i]);
    }
    return p;
}

// Correct significant digits of a value against a certified one.
double lre(double value, double certified) { return -std::log10(std::fabs(value - certified) / std::fabs(certified)); }

} // namespace

// The certified coefficients of NIST's Norris and Pontius fits (given to 15
// digits) to at least 11 correct digits (12 to 15 today).
TEST(PolynomialFit, NistCertifiedValues)
{
    V centred, plain;
    polynomialFit(norrisPoints(), centred, plain, 1);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_GE(lre(plain[0], -0.262323073774029), 11) << plain[0];
    EXPECT_GE(lre(plain[1], 1.00211681802045), 11) << plain[1];

    const double pontius[] = {0.673565789473684e-03, 0.732059160401003e-06, -0.316081871345029e-14};
    polynomialFit(pontiusPoints(), centred, plain, 2);
    V quadratic;
    quadraticFit(pontiusPoints(), quadratic);
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(quadratic.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        EXPECT_GE(lre(plain[std::size_t(j)], pontius[j]), 11) << "polynomialFit " << j;
        EXPECT_GE(lre(quadratic[std::size_t(j)], pontius[j]), 11) << "quadraticFit " << j;
    }
}
