#include "core/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "support/textbook.h"

using V = std::vector<double>;

namespace {
void expectNear(const V& got, const V& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << "index " << i;
}
} // namespace

TEST(Fft, ForwardThenInverseGivesNTimesInput)
{
    V data = {1, 0, 2, -1, -3, 0.5, 4, 0, 0.25, 2};
    const V original = data;
    fft(data.data(), data.data(), 5, 0);
    EXPECT_NEAR(data[0], 1 + 2 - 3 + 4 + 0.25, 1e-12); // X(0) is the sum
    fft(data.data(), data.data(), 5, 1);
    for (std::size_t i = 0; i < data.size(); ++i)
        EXPECT_NEAR(data[i], 5 * original[i], 1e-12);
}

TEST(Fft, InvalidSizeThrowsAndLeavesOutputAlone)
{
    double d[2] = {1, 2};
    EXPECT_THROW(fft(d, d, 0, 0), std::runtime_error);
    const V sentinel = {42};
    struct Case {
        const char* name;
        void (*run)(V&);
    } cases[] = {
        {"auto", [](V& out) { autocorrelation({}, out); }},
        {"cross", [](V& out) { crossCorrelation({}, {}, out); }},
        {"conv", [](V& out) { convolution({}, {}, out); }},
    };
    for (const Case& c : cases) {
        V out = sentinel;
        try {
            c.run(out);
            ADD_FAILURE() << c.name;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unable to run FFT. Invalid size.") << c.name;
        }
        EXPECT_EQ(out, sentinel) << c.name;
    }
}

TEST(Fft, CorrelationAndConvolutionExamples)
{
    V out;
    autocorrelation({1, 2}, out);
    expectNear(out, {1, 0.8});

    convolution({1, 1}, {1, 1}, out); // circular: wraps at N = 2
    expectNear(out, {1, 1});

    const V a = {1, 2, 3};
    const V b = {1};
    crossCorrelation(a, b, out);
    expectNear(out, {1.0 / 3, 2.0 / 3, 1});
    convolution(a, b, out);
    expectNear(out, {1.0 / 3, 2.0 / 3, 1});

    crossCorrelation({0, 1, 0}, {1, 0, 0}, out);
    expectNear(out, {0, 1, 0});
    crossCorrelation({1, 0, 0}, {0, 1, 0}, out);
    expectNear(out, {0, 0, 1});

    crossCorrelation({-2}, {3}, out);
    expectNear(out, {-1});

    autocorrelation({0, 0, 0}, out);
    ASSERT_EQ(out.size(), 3u);
    for (double v : out)
        EXPECT_TRUE(std::isnan(v));
}

TEST(Fft, CrossCorrelationMatchesDefinitionForUnequalLengths)
{
    const V a = {0.5, -1, 2, 3, -0.25, 1, 4};
    const V b = {1, 2, -1, 0.5};
    V out;
    crossCorrelation(a, b, out);
    expectNear(out, textbook::circularSum(a, b, false));
}

// The three measures against the circular sums of their definitions (a
// textbook loop) at even, odd and prime lengths, the inputs of equal and of
// unequal lengths: the transforms of real values keep only the lower half
// of each spectrum, and an even length has a last value there of its own.
TEST(Fft, MeasuresMatchTheirDefinitionsAtEvenOddAndPrimeLengths)
{
    auto values = [](std::size_t n, unsigned seed) {
        V v(n);
        for (double& x : v) {
            seed = seed * 1664525u + 1013904223u;
            x = double(seed >> 8) / double(1u << 24) - 0.5;
        }
        return v;
    };
    const std::pair<std::size_t, std::size_t> lengths[] = {
        {1, 1},   {2, 2},   {8, 8},     {64, 64},    {9, 9},   {15, 15}, {7, 7},
        {13, 13}, {101, 101}, {1000, 999}, {16, 5}, {97, 60}, {60, 97},
    };
    for (const auto& [na, nb] : lengths) {
        SCOPED_TRACE(testing::Message() << "lengths " << na << " and " << nb);
        const V a = values(na, unsigned(na)), b = values(nb, unsigned(nb) + 7u);
        V out;
        crossCorrelation(a, b, out);
        expectNear(out, textbook::circularSum(a, b, false));
        convolution(a, b, out);
        expectNear(out, textbook::circularSum(a, b, true));
        autocorrelation(a, out);
        expectNear(out, textbook::circularSum(a, a, false));
    }
}

// The normalised measures do not depend on the scale of their input: at
// 1e154 and 1e-165 times [1, 2, 3, 4] (where products overflow or underflow)
// they are what exact arithmetic gives for [1, 2, 3, 4] (Python's
// fractions), to 1e-15. Unscaled, they were nan from 1e152 up and at 1e-165.
TEST(Fft, NormalisedMeasuresDoNotDependOnTheScale)
{
    const V a = {1, 2, 3, 4}, b = {1, 0, 2, -1};
    const V acf = {1, 4.0 / 5, 11.0 / 15, 4.0 / 5};
    const V xcf = {1.0 / 3, 1, 1.0 / 3, 5.0 / 9};
    const V conv = {5.0 / 7, 1, 1.0 / 7, 1};
    auto scaled = [](const V& v, double s) {
        V out;
        for (double x : v)
            out.push_back(x * s);
        return out;
    };
    for (const auto& [sa, sb] : {std::pair{1e154, 1e154}, std::pair{1e152, 1.0}, std::pair{1e-165, 1e-165},
                                 std::pair{1.5e307, 1e-300}, std::pair{1e-300, 1e200}}) {
        SCOPED_TRACE(testing::Message() << sa << " and " << sb);
        struct {
            const char* name;
            void (*run)(const V&, const V&, V&);
            const V& want;
        } measures[] = {
            {"auto-correlation", [](const V& x, const V&, V& out) { autocorrelation(x, out); }, acf},
            {"cross-correlation", crossCorrelation, xcf},
            {"convolution", convolution, conv},
        };
        for (const auto& m : measures) {
            V out;
            m.run(scaled(a, sa), scaled(b, sb), out);
            ASSERT_EQ(out.size(), m.want.size()) << m.name;
            for (std::size_t i = 0; i < out.size(); ++i)
                EXPECT_NEAR(out[i], m.want[i], 1e-15) << m.name << " at " << i;
        }
    }
}
