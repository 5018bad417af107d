// Polynomial models: exact polynomials come back, high orders keep their
// precision, residuals are orthogonal to the fitted powers, points that are
// not numbers are left out, and the equation text.
#include <gtest/gtest.h>

#include <QStringList>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <stdexcept>
#include <vector>

#include "analysis/polymodel.h"
#include "analysis/statstable.h"
#include "core/polyfit.h"
#include "support/ulps.h"

namespace {
using V = std::vector<double>;

// Points of sum c(i) x^i at the given x values.
V sampled(const V& xs, const V& c)
{
    V p;
    for (double x : xs) {
        double y = 0, xp = 1;
        for (double ci : c) {
            y += ci * xp;
            xp *= x;
        }
        p.push_back(x);
        p.push_back(y);
    }
    return p;
}

// A million points: x 0 .. 999999, y 1000 plus wave times a slow sine plus
// noise of a linear congruential generator (with wave 1, those of
// bench_polyfit).
V millionPoints(double wave)
{
    V p;
    p.reserve(2000000);
    unsigned state = 12345;
    for (int i = 0; i < 1000000; ++i) {
        state = state * 1664525u + 1013904223u;
        p.push_back(i);
        p.push_back(1000 + wave * std::sin(i * 1e-5) + (state >> 8) * 1e-8);
    }
    return p;
}

V range(double from, double step, int n)
{
    V x;
    for (int i = 0; i < n; ++i)
        x.push_back(from + step * i);
    return x;
}
} // namespace

TEST(PolynomialModel, ExactPolynomialsComeBack)
{
    struct Case {
        const char* name;
        V xs;
        V c;  // coefficients of x^0 .. x^n
    } cases[] = {
        {"line", range(0, 1, 3), {1, 2}},
        {"parabola", range(-5, 0.5, 21), {-3, 0.5, 2}},
        {"cubic", range(1, 1, 7), {0, -1, 0, 1}},
        {"quartic", range(-2, 0.1, 41), {1, -2, 0.5, 0.25, -1}},
        {"order 6, uneven x", {-1, -0.9, -0.5, 0, 0.2, 0.3, 0.7, 0.8, 0.95, 1, 1.1}, {2, 0, -1, 3, 0.5, -0.5, 1}},
        {"order 8", range(-1, 0.05, 41), {1, 1, -1, 1, -1, 1, -1, 1, 0.5}},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.c.size()) - 1;
        const PolynomialModel m = fitPolynomial(sampled(c.xs, c.c), n);
        ASSERT_EQ(m.plain.size(), c.c.size()) << c.name;
        for (std::size_t i = 0; i < c.c.size(); ++i)
            EXPECT_NEAR(m.plain[i], c.c[i], 1e-9) << c.name << " x^" << i;
        for (double x : c.xs) {
            double y = 0, xp = 1;
            for (double ci : c.c) {
                y += ci * xp;
                xp *= x;
            }
            EXPECT_NEAR(m(x), y, 1e-9) << c.name << " at " << x;
        }
    }
}

TEST(PolynomialModel, HighOrdersFarFromTheOriginKeepTheirPrecision)
{
    // x around 1000, order 10: the normal equations would square a condition
    // number of about 1e13; the scaled QR keeps the fitted values to 1e-9.
    const V xs = range(995, 0.1, 101);
    V p;
    for (double x : xs) {
        const double u = (x - 1000) / 5;
        double y = 0;
        for (int i = 0; i <= 10; ++i)
            y += std::pow(u, i) * (i % 2 ? -1.0 : 1.0) / (i + 1);
        p.push_back(x);
        p.push_back(y);
    }
    const PolynomialModel m = fitPolynomial(p, 10);
    for (std::size_t i = 0; i < p.size(); i += 2)
        EXPECT_NEAR(m(p[i]), p[i + 1], 1e-9) << "x " << p[i];
}

// Orders of 16 and more take the QR factors of the powers of (x - mean)
// scaled to [-1, 1]; x near 1e6 in powers of x itself would make the
// matrix singular in doubles. The fitted values of an exact polynomial in
// (x - 1e6 - 1) / 1 come back to 1e-9.
TEST(PolynomialModel, HighOrdersFarFromZeroAreFittedAboutTheMean)
{
    for (int order : {16, 20}) {
        const V xs = range(1e6, 0.01, 201);
        V p;
        for (double x : xs) {
            const double u = x - 1e6 - 1;
            double y = 0;
            for (int i = 0; i <= order; ++i)
                y += std::pow(u, i) * (i % 2 ? -1.0 : 1.0) / (i + 1);
            p.push_back(x);
            p.push_back(y);
        }
        ASSERT_FALSE(PolynomialFitter(p, order).normalEquations()) << order;
        const PolynomialModel m = fitPolynomial(p, order);
        for (std::size_t i = 0; i < p.size(); i += 2)
            EXPECT_NEAR(m(p[i]), p[i + 1], 1e-9) << "order " << order << " at x " << p[i];
    }
}

TEST(PolynomialModel, ResidualsAreOrthogonalToTheFittedPowers)
{
    std::mt19937 gen(17);
    std::normal_distribution<double> noise(0, 1);
    for (int n : {1, 2, 3, 5}) {
        V p;
        for (int i = 0; i < 200; ++i) {
            const double x = 10 + 0.05 * i;
            p.push_back(x);
            p.push_back(std::sin(x) + noise(gen));
        }
        const PolynomialModel m = fitPolynomial(p, n);
        for (int k = 0; k <= n; ++k) {
            double dot = 0, scale = 0;
            for (std::size_t i = 0; i < p.size(); i += 2) {
                const double u = std::pow(p[i] - m.t, k);
                dot += (p[i + 1] - m(p[i])) * u;
                scale += std::fabs(p[i + 1] * u);
            }
            EXPECT_LT(std::fabs(dot), 1e-10 * scale) << "order " << n << " power " << k;
        }
    }
}

TEST(PolynomialModel, PointsThatAreNotNumbersAreLeftOut)
{
    const double nan = std::nan("");
    V p = sampled(range(0, 1, 6), {1, 2});
    p.insert(p.begin() + 4, {nan, 5.0, 7.0, INFINITY});
    const PolynomialModel m = fitPolynomial(p, 1);
    EXPECT_NEAR(m.plain[0], 1, 1e-12);
    EXPECT_NEAR(m.plain[1], 2, 1e-12);
}

TEST(PolynomialModel, TooFewDistinctXAreRefused)
{
    struct Case {
        const char* name;
        V points;
        int n;
    } cases[] = {
        {"no points", {}, 1},
        {"one point", {1, 2}, 1},
        {"three points for a cubic", sampled({0, 1, 2}, {1, 1}), 3},
        {"repeated x", {1, 1, 1, 2, 1, 3, 2, 4}, 2},
        {"order 0", sampled({0, 1, 2}, {1, 1}), 0},
    };
    for (const Case& c : cases)
        EXPECT_THROW(fitPolynomial(c.points, c.n), std::invalid_argument) << c.name;
}

// Far from 1 in x or y: x and y are scaled by powers of two for the fit and
// the coefficients are those of the unscaled polynomial, as exact least
// squares gives them (Python's fractions, to 4 ulp). The plain normal
// equations gave "0x + 11" for x of 1e300 and nan for the others. A
// coefficient that no double holds in full is refused, saying which.
TEST(PolynomialModel, FitsAtTheEndsOfTheDoubleRange)
{
    auto at = [](double scale, const std::function<double(int)>& y) {
        V p;
        for (int i = 1; i <= 5; ++i) {
            p.push_back(scale * i);
            p.push_back(y(i));
        }
        return p;
    };
    const auto line = [](int i) { return 2.0 + 3 * i; };
    struct Case {
        const char* name;
        V points;
        V plain;  // coefficients of x^0, x^1
    } cases[] = {
        {"x of 1e300", at(1e300, line), {2.0, 2.9999999999999996e-300}},
        {"x of 1e200", at(1e200, line), {1.9999999999999996, 3.0000000000000005e-200}},
        {"x of 1e-300", at(1e-300, line), {1.9999999999999998, 3e300}},
        {"y near the largest double", at(1, [](int i) { return 1.7e308 - 1e307 * i; }),
         {1.7e308, -1.0000000000000002e307}},
    };
    for (const Case& c : cases) {
        const PolynomialModel m = fitPolynomial(c.points, 1);
        ASSERT_EQ(m.plain.size(), 2u) << c.name;
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_LE(kro::test::ulps(m.plain[i], c.plain[i]), 4) << c.name << " x^" << i << ": " << m.plain[i];
        for (std::size_t i = 0; i < c.points.size(); i += 2)
            EXPECT_LE(std::fabs(m(c.points[i]) - c.points[i + 1]), 1e-15 * std::fabs(c.points[i + 1]))
                << c.name << " at " << c.points[i];
    }
    // Large values of both signs: exactly a mean of 3.4e307 and no slope.
    const PolynomialModel flat = fitPolynomial(at(1, [](int i) { return i % 2 ? 1.7e308 : -1.7e308; }), 1);
    EXPECT_LE(kro::test::ulps(flat.plain[0], 3.4e307), 4) << flat.plain[0];
    EXPECT_LE(std::fabs(flat.plain[1]), 1e-15 * 1.7e308) << flat.plain[1];

    // A parabola whose coefficients no double holds, in either form: the
    // fit is made all the same, and its values are those of the data.
    const auto square = [](int i) { return double(i) * i; };
    const struct {
        V points;
        std::string plain, centred;
    } unprintable[] = {
        {at(1e300, square), "the coefficient of x^2 lies below the smallest number of full precision",
         "the coefficient of (x - x0)^2 lies below the smallest number of full precision"},
        {at(1e-300, square), "the coefficient of x^2 lies beyond the largest number",
         "the coefficient of (x - x0)^2 lies beyond the largest number"},
    };
    for (const auto& u : unprintable) {
        const PolynomialModel m = fitPolynomial(u.points, 2);
        EXPECT_EQ(m.plainRefusal, u.plain);
        EXPECT_EQ(m.centredRefusal, u.centred);
        for (std::size_t i = 0; i < u.points.size(); i += 2)
            EXPECT_LE(std::fabs(m(u.points[i]) - u.points[i + 1]), 1e-14 * u.points[i + 1]) << u.plain;
    }
}

namespace {
// The value at x of the equation printed after "f(x) = ", read term by term
// ("c", "cx", "cx^k", joined by " + " and " - ") and summed in long double;
// the coefficients read go to coefficients[k].
long double evaluatePrinted(const QString& text, long double x, std::vector<double>& coefficients)
{
    const QStringList words = text.mid(text.indexOf("f(x) = ") + 7).split(' ');
    long double sum = 0;
    double sign = 1;
    for (const QString& w : words) {
        if (w == "+" || w == "-") {
            sign = w == "+" ? 1 : -1;
            continue;
        }
        const qsizetype at = w.indexOf('x');
        const double c = sign * std::strtod(w.left(at < 0 ? w.size() : at).toLatin1().constData(), nullptr);
        const int k = at < 0 ? 0 : (w.size() > at + 1 ? w.mid(at + 2).toInt() : 1);
        if (coefficients.size() <= std::size_t(k))
            coefficients.resize(std::size_t(k) + 1);
        coefficients[std::size_t(k)] = c;
        sum += c * std::pow(x, (long double)k);
    }
    return sum;
}
} // namespace

TEST(PolynomialModel, PrintedEquationGivesTheFittedValuesFarFromTheOrigin)
{
    // Ten days of MJD-like x and an exact cubic in (x - 60005): the printed
    // equation must give the cubic's values again (with six digits per
    // coefficient it missed by about 1e4).
    auto f = [](double x) {
        const double u = x - 60005;
        return 1 + 2e-3 * u - 3e-4 * u * u + 5e-5 * u * u * u;
    };
    V points;
    for (int i = 0; i <= 1000; ++i) {
        const double x = 60000 + 0.01 * i;
        points.push_back(x);
        points.push_back(f(x));
    }
    const PolynomialModel m = fitPolynomial(points, 3);
    const QString text = polynomialEquation(0, m, false).section('\n', 0, 0);
    std::vector<double> printed;
    for (std::size_t i = 0; i < points.size(); i += 2) {
        printed.clear();
        EXPECT_NEAR(double(evaluatePrinted(text, points[i], printed)), points[i + 1], 1e-4)
            << text.toStdString() << " at x = " << points[i];
    }
    // Each printed coefficient reads back as exactly the fitted one.
    ASSERT_EQ(printed.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(printed[k], m.plain[k]) << k;
}

// Far from x = 0 no power form in doubles gives the fit: x = 1e6 + i / 19
// (i = 0 .. 19) fitted by a cubic has, in exact least squares (Python's
// fractions), coefficients of x^3 .. 1 near 5e-3, -1.6e4, 1.6e10 and
// -5.3e15 for values near 0.005, and those rounded to doubles give 0.026 at
// x = 1e6 where the fit is 0.0037. There a second line gives the fit about
// x0, the mean of x, and says why; it evaluates to the fitted values. Fits
// whose power form holds the fit (to 1e-9 of its size, at every x of the
// data) print one line as they always did.
TEST(PolynomialModel, PrintedEquationAboutTheCentreWherePowersLoseDigits)
{
    const V exactAtIssue = {0.003716770185509086, 0.004155802549653048, 0.004522589080912939, 0.004821796178372244,
                            0.00505809023861099,  0.0052361376587658345, 0.005360604837085319, 0.005436158170465965,
                            0.005467464056702904, 0.005459188893046143, 0.00541599907709589,  0.00534256100612198,
                            0.005243541077652551, 0.00512360568944208,  0.0049874212384208964, 0.004839654122638589,
                            0.0046849707389023665, 0.004528037484997486, 0.004373520758729109, 0.004226086956874584};
    V farCubic, mjd, wave, aboutZero;
    for (int i = 0; i < 20; ++i) {
        farCubic.push_back(1e6 + i / 19.0);
        farCubic.push_back(1e-3 * ((7 * i) % 11));
    }
    for (int i = 0; i <= 1000; ++i) {
        const double x = 60000 + 0.01 * i, u = x - 60005;
        mjd.push_back(x);
        mjd.push_back(1 + 2e-3 * u - 3e-4 * u * u + 5e-5 * u * u * u);
    }
    for (int i = 0; i < 1000; ++i) {
        wave.push_back(i);
        wave.push_back(1000 + std::sin(i * 1e-2) + 1e-3 * ((37 * i) % 101));
    }
    for (int i = -20; i <= 20; ++i) {
        aboutZero.push_back(i / 20.0);
        aboutZero.push_back(std::cos(3.0 * i / 20.0));
    }
    const struct {
        const char* name;
        V points;
        int n;
        bool centred;  // a second line about the centre
        V exact;       // the fitted values of exact least squares, where known
    } cases[] = {
        {"a line near 0", {0, 1, 1, 3, 2, 5}, 1, false, {1, 3, 5}},
        {"x 0 .. 999, order 5", wave, 5, false, {}},
        {"x -1 .. 1, order 8", aboutZero, 8, false, {}},
        {"x 60000 .. 60010, order 3", mjd, 3, true, {}},
        {"x 1e6 + i / 19, order 3", farCubic, 3, true, exactAtIssue},
    };
    for (const auto& c : cases) {
        const PolynomialModel m = fitPolynomial(c.points, c.n);
        const QStringList lines = polynomialEquation(0, m, false).split('\n');
        ASSERT_EQ(lines.size(), c.centred ? 2 : 1) << c.name << ": " << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith("C1: Polynomial equation: f(x) = ")) << c.name;
        double size = 0;
        for (std::size_t i = 0; i < c.points.size(); i += 2)
            size = std::max(size, std::fabs(m(c.points[i])));
        std::vector<double> printed;
        for (std::size_t i = 0; i < c.points.size(); i += 2) {
            const double x = c.points[i];
            if (!c.exact.empty()) {
                EXPECT_NEAR(m(x), c.exact[i / 2], 1e-14 * size) << c.name << " at " << x;
            }
            if (!c.centred) {
                EXPECT_NEAR(double(evaluatePrinted(lines[0], x, printed)), m(x), 1e-9 * size) << c.name << " at " << x;
                continue;
            }
            // "C1: Polynomial equation about x0 = <t>: f(x) = <c3>(x - x0)^3 + ... (why)"
            const QString about = "C1: Polynomial equation about x0 = ";
            ASSERT_TRUE(lines[1].startsWith(about)) << lines[1].toStdString();
            EXPECT_TRUE(lines[1].endsWith(" (the power form above loses digits at these x)")) << c.name;
            const double x0 = lines[1].mid(about.size()).section(':', 0, 0).toDouble();
            EXPECT_EQ(x0, m.t) << c.name;
            QString terms = lines[1].section(" (the power", 0, 0);
            terms.replace("(x - x0)", "x");
            const long double u = (long double)x - x0;
            EXPECT_NEAR(double(evaluatePrinted(terms, u, printed)), m(x), 1e-14 * size) << c.name << " at " << x;
        }
    }
}

// The centre of the equation printed about it is written as the very value
// the fit was taken about: x = c + i / 2^20 (i = -10 .. 10) about c, the
// double nearest 61000.123245, whose exact value is 61000.12324500000249827
// 28064060211181640625 (Python's Decimal); "61000.123245" is 2.5e-12 from
// it, a quarter of a millionth of the spread of x, and read by a reader
// with more digits than a double (a long double here) the equation about
// it would miss the fit by that much of its slope.
TEST(PolynomialModel, ThePrintedCentreIsTheValueTheFitWasTakenAbout)
{
    const double c = 61000.123245;
    V points;
    for (int i = -10; i <= 10; ++i) {
        const double u = i / 1048576.0;
        points.push_back(c + u);
        points.push_back(3 + 2e5 * u - 4e9 * u * u);
    }
    const PolynomialModel m = fitPolynomial(points, 2);
    ASSERT_EQ(m.t, c);
    const QStringList lines = polynomialEquation(0, m, false).split('\n');
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    const QString about = "C1: Polynomial equation about x0 = ";
    ASSERT_TRUE(lines[1].startsWith(about)) << lines[1].toStdString();
    const QString x0 = lines[1].mid(about.size()).section(':', 0, 0);
    EXPECT_EQ(x0.toStdString(), "61000.1232450000024982728064060211181640625");
    const long double centre = std::strtold(x0.toLatin1().constData(), nullptr);
    QString terms = lines[1].section(" (the power", 0, 0);
    terms.replace("(x - x0)", "x");
    std::vector<double> printed;
    for (std::size_t i = 0; i < points.size(); i += 2)
        EXPECT_NEAR(double(evaluatePrinted(terms, (long double)points[i] - centre, printed)), m(points[i]), 1e-9)
            << "at " << points[i];
}

// A fit applied to a curve: overlay, replace and detrend at every point
// (one left out of the fit, its x or y not finite, keeps its y, or gets
// none in an overlay where its x is not finite), or nothing at all where a
// value lies beyond the doubles. The line of least
// squares through (0, M), (1, M), (2, M), (3, -M), M = 1.7e308, is 1.4 M at
// x = 0: no overlay or replace, while y less it is finite everywhere (-0.4
// M, 0.2 M, 0.8 M, -0.6 M in exact arithmetic).
TEST(PolynomialModel, FittedPointsAreGivenWholeOrNotAtAll)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const V line = {0, 1, 1, 3, nan, 7, 2, 5, 3, nan, 4, -inf, inf, 2};
    const PolynomialModel m = fitPolynomial(line, 1);  // 2x + 1
    EXPECT_EQ(m.leftOut, 4u);
    EXPECT_EQ(pointsLeftOutOfFit(line), 4u);
    const struct {
        FitUse use;
        V points;
    } uses[] = {
        {FitUse::Overlay, {0, 1, 1, 3, nan, nan, 2, 5, 3, 7, 4, 9, inf, nan}},
        {FitUse::Replace, {0, 1, 1, 3, nan, 7, 2, 5, 3, nan, 4, -inf, inf, 2}},
        {FitUse::Detrend, {0, 0, 1, 0, nan, 7, 2, 0, 3, nan, 4, -inf, inf, 2}},
    };
    for (const auto& u : uses) {
        const V out = fittedPoints(m, line, u.use);
        ASSERT_EQ(out.size(), u.points.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (std::isnan(u.points[i]))
                EXPECT_TRUE(std::isnan(out[i])) << int(u.use) << " " << i;
            else if (std::isinf(u.points[i]))
                EXPECT_EQ(out[i], u.points[i]) << int(u.use) << " " << i;
            else
                EXPECT_NEAR(out[i], u.points[i], 1e-14) << int(u.use) << " " << i;
        }
    }

    const double M = 1.7e308;
    const V large = {0, M, 1, M, 2, M, 3, -M};
    const PolynomialModel big = fitPolynomial(large, 1);
    for (FitUse use : {FitUse::Overlay, FitUse::Replace}) {
        try {
            fittedPoints(big, large, use);
            ADD_FAILURE() << "no refusal";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "The fitted polynomial lies beyond the largest number at x = 0; the curve is left "
                                   "as it was.");
        }
    }
    const V detrended = fittedPoints(big, large, FitUse::Detrend);
    const double want[] = {-0.4 * M, 0.2 * M, 0.8 * M, -0.6 * M};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_LE(kro::test::ulps(detrended[2 * i + 1], want[i]), 8) << i << ": " << detrended[2 * i + 1];
}

TEST(PolynomialModel, EquationText)
{
    auto model = [](V plain) {
        PolynomialModel m;
        m.order = static_cast<int>(plain.size()) - 1;
        m.plain = std::move(plain);
        return m;
    };
    struct Case {
        V plain;
        int id;
        bool removed;
        const char* text;
    } cases[] = {
        {{1, 2}, 0, false, "C1: Polynomial equation: f(x) = 2x + 1"},
        {{-0.5, 3}, 1, false, "C2: Polynomial equation: f(x) = 3x - 0.5"},
        {{4, 0, -1.5, -2}, 2, true, "C3: Removed polynomial equation: f(x) = -2x^3 - 1.5x^2 + 0x + 4"},
        // Every digit a coefficient needs, and no more.
        {{1e-7, 123456789, 1}, 0, false, "C1: Polynomial equation: f(x) = 1x^2 + 123456789x + 1e-07"},
        {{0.1, 1.0 / 3, -2.5e-12}, 0, false,
         "C1: Polynomial equation: f(x) = -2.5e-12x^2 + 0.3333333333333333x + 0.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(polynomialEquation(c.id, model(c.plain), c.removed), c.text);
    // Through a fit: the points (0, 1), (1, 3), (2, 5).
    EXPECT_EQ(polynomialEquation(0, fitPolynomial({0, 1, 1, 3, 2, 5}, 1), false),
              "C1: Polynomial equation: f(x) = 2x + 1");
}

namespace {
// The Rate and Drift cells of a statistics table row holding the values.
std::pair<QString, QString> rateAndDriftCells(double rate, double drift)
{
    statstable::Row row;
    row.curve = QStringLiteral("1");
    row.points = 5;
    row.rate = rate;
    row.drift = drift;
    const QStringList cells = statstable::formatRow(row);
    return {cells.at(9), cells.at(10)};
}
} // namespace

// The statistics table's Rate (slope of the line) and Drift (twice the x^2
// coefficient of the parabola) from the scaled, centred fit: every printed
// digit that of exact least squares (Python's fractions, 20 digits), N/A
// only where the value lies beyond the doubles (below the smallest of full
// precision or above the largest). A separate unscaled fit gave a wrong 5th
// digit for 10^6 points, 0 or N/A at x of 1e200, 1e+-100 and 1e-150 and at y
// near the largest double, and -3.4e-16 for a constant.
TEST(PolynomialModel, RateAndDriftAsExactLeastSquaresGivesThem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto points = [](int from, int to, const std::function<double(int)>& x, const std::function<double(int)>& y) {
        V p;
        for (int i = from; i <= to; ++i) {
            p.push_back(x(i));
            p.push_back(y(i));
        }
        return p;
    };
    const V noisy = millionPoints(0);
    const double ys[] = {5.0, 8.5, 11.0, 14.25, 17.0};
    const auto times = [](double s) { return [s](int i) { return s * i; }; };
    const auto square = [](double s) { return [s](int i) { return (s * i) * (s * i); }; };
    struct Case {
        const char* name;
        V points;
        double rate, drift;  // exact; NaN: beyond the doubles
    } cases[] = {
        {"10^6 points", noisy, 2.3315209361760052788e-10, -5.4912474434621784994e-16},
        {"x of 1e200", points(1, 5, times(1e200), [&](int i) { return ys[i - 1]; }), 2.9750000000000002957e-200,
         nan /* -1.07e-401 */},
        {"y = x^2 at x of 1e100", points(1, 5, times(1e100), square(1e100)), 5.9999999999999995385e+100,
         1.9999999999999995985},
        {"y = x^2 at x of 1e-100", points(1, 5, times(1e-100), square(1e-100)), 6.0000000000000003528e-100,
         2.0000000000000005473},
        {"x of 1e-150", points(1, 5, times(1e-150), [](int i) { return double(i * i); }), 6.0000000000000000708e+150,
         2.000000000000000595e+300},
        {"y near the largest double",
         points(0, 9, times(1), [](int i) { return 1.7e308 - 1e306 * i + 2e304 * i * i - 3e302 * (i % 3); }),
         -8.2000545454545483292e+305, 4.0020454545453787586e+304},
        {"a constant", points(0, 9, times(1), [](int) { return 3.3; }), 0.0, 0.0},
        {"beyond the largest", points(1, 5, times(1e-300), [](int i) { return 1e308 * (1 - 0.1 * (i % 2)) - 1e306 * i; }),
         nan /* -1e606 */, nan /* -2.9e906 */},
        {"below the smallest",
         points(1, 5, times(1e300), [](int i) { return 1e-300 * (1 + 0.5 * (i % 2)) + 1e-301 * i; }),
         nan /* 1e-601 */, nan /* 1.4e-901 */},
    };
    for (const Case& c : cases) {
        const double rate = leadingCoefficient(c.points, 1);
        const double drift = leadingCoefficient(c.points, 2, 2.0);
        const auto [rateText, driftText] = rateAndDriftCells(rate, drift);
        const auto [exactRate, exactDrift] = rateAndDriftCells(c.rate, c.drift);
        EXPECT_EQ(rateText, exactRate) << c.name << ": " << rate;
        EXPECT_EQ(driftText, exactDrift) << c.name << ": " << drift;
        if (std::isfinite(c.rate)) {
            EXPECT_LE(std::fabs(rate - c.rate), 1e-12 * std::fabs(c.rate)) << c.name << ": " << rate;
        }
        if (std::isfinite(c.drift)) {
            EXPECT_LE(std::fabs(drift - c.drift), 1e-9 * std::fabs(c.drift)) << c.name << ": " << drift;
        }
    }
    // Points whose x or y is not finite are left out, as fitPolynomial
    // leaves them out: numpy.polyfit of the others, (0, 1.5), (1, 2), (3,
    // 5.25), (4, 6), (7, 10), gives exactly 5/4 x + 6/5 and 1/96 x^2 + ...
    // (the drift twice that); no rate where all x are the same.
    const double inf = std::numeric_limits<double>::infinity();
    const V gaps = {0, 1.5, 1, 2, 2, nan, 3, 5.25, 4, 6, 5, inf, inf, 9.5, 7, 10};
    EXPECT_EQ(leadingCoefficient(gaps, 1), 1.25);
    EXPECT_NEAR(leadingCoefficient(gaps, 2, 2.0), 1.0 / 48, 1e-17);
    EXPECT_EQ(fitPolynomial(gaps, 1).plain, (V{1.2, 1.25}));
    EXPECT_EQ(leadingCoefficient({0, 1, 1, nan, 2, 3}, 1), 1.0);
    EXPECT_TRUE(std::isnan(leadingCoefficient({1, 1, 1, 2, 1, 3}, 1)));
    EXPECT_TRUE(std::isnan(leadingCoefficient({1, 1, 2, nan, 1, 3}, 1)));
}

// The power form is refused naming the highest power whose coefficient lies
// beyond the doubles in exact least squares (Python's fractions), never one
// whose exact coefficient is 0 or well inside them, which rounding alone
// took out of range; a fit whose coefficients all lie inside is not
// refused. x = s, 2s, .. 6s; the old refusals named x^3, x^4, x^3, x^4, x^2,
// x^4 and x^3 here. Far from x = 0 the terms cancel, and a coefficient
// beyond the doubles is still refused: x = 1e6 + 0.01 i, y = 1.7e308 -
// 1e306 i were fitted by orders 3 to 5 with 0 for the constant and x terms
// (3.4e315 and -1e310 for i = 1 .. 5), a polynomial of 6.6e315 at the data.
// The fit itself is made whatever its power form: about the centre the far
// line prints, and its values are those of the data.
TEST(PolynomialModel, RefusalsNameThePowerThatLiesBeyond)
{
    auto at = [](double s, const std::function<double(int)>& y) {
        V p;
        for (int i = 1; i <= 6; ++i) {
            p.push_back(s * i);
            p.push_back(y(i));
        }
        return p;
    };
    // x = 1e6 + 0.01 i, y = 1.7e308 - 1e306 i, i = 1 .. count.
    auto farLine = [](int count) {
        V p;
        for (int i = 1; i <= count; ++i) {
            p.push_back(1e6 + 0.01 * i);
            p.push_back(1.7e308 - 1e306 * i);
        }
        return p;
    };
    const auto square = [](int i) { return double(i * i); };
    const char* beyond = "lies beyond the largest number";
    const char* below = "lies below the smallest number of full precision";
    struct Case {
        const char* name;
        V points;
        int n;
        const char* power;  // the start of the refusal
        const char* where;
    } refused[] = {
        // exact x^3 0, x^2 1e-600
        {"y = i^2 at x of 1e300, order 3", at(1e300, square), 3, "the coefficient of x^2 ", below},
        // exact x^4, x^3 0, x^2 1e400
        {"y = i^2 at x of 1e-200, order 4", at(1e-200, square), 4, "the coefficient of x^2 ", beyond},
        {"y = i^2 at x of 2^-700, order 4", at(std::ldexp(1.0, -700), square), 4, "the coefficient of x^2 ", beyond},
        // exact x^2, x^3 0, x 1e500
        {"y = 1e300 i at x of 1e-200, order 3", at(1e-200, [](int i) { return 1e300 * i; }), 3,
         "the coefficient of x lies", beyond},
        // exact x^4 0, x^3 1e600
        {"y = i^3 - i at x of 1e-200, order 4", at(1e-200, [](int i) { return double(i * i * i - i); }), 4,
         "the coefficient of x^3 ", beyond},
        // Far from x = 0, i = 1 .. 5. Exact: x 1.0000016990686790339e314,
        // x^2 0; with x^3 -3.3264005065973440254e297, x^2
        // 9.9792018191680779488e303, x -1.0079202118450999575e310, 1
        // 3.4264009758802656517e315 (x^4 0).
        {"far line of 5, order 1", farLine(5), 1, "the constant term ", beyond},
        {"far line of 5, order 2", farLine(5), 2, "the constant term ", beyond},
        {"far line of 5, order 3", farLine(5), 3, "the coefficient of x lies", beyond},
        {"far line of 5, order 4", farLine(5), 4, "the coefficient of x lies", beyond},
        // i = 1 .. 6. Exact: 1 1.0000016990686784637e314 (order 1),
        // 1.0000017347086864195e314 (order 2); x -1.7632003767575607975e309
        // below x^2 1.6632003150746814785e303 (order 3); x^2
        // 7.4844016734137235864e311 below x^3 -4.9896009354291156571e305
        // (order 4); x^3 4.9896010499782096226e313 below x^4
        // -2.4948004501450915283e307 (order 5).
        {"far line of 6, order 1", farLine(6), 1, "the constant term ", beyond},
        {"far line of 6, order 2", farLine(6), 2, "the constant term ", beyond},
        {"far line of 6, order 3", farLine(6), 3, "the coefficient of x lies", beyond},
        {"far line of 6, order 4", farLine(6), 4, "the coefficient of x^2 ", beyond},
        {"far line of 6, order 5", farLine(6), 5, "the coefficient of x^3 ", beyond},
    };
    for (const Case& c : refused) {
        const PolynomialModel m = fitPolynomial(c.points, c.n);
        const std::string& what = m.plainRefusal;
        EXPECT_EQ(what.rfind(c.power, 0), 0u) << c.name << ": " << what;
        EXPECT_NE(what.find(c.where), std::string::npos) << c.name << ": " << what;
        // y is a line in i: every order gives it back.
        if (std::string(c.name).rfind("far", 0) == 0) {
            EXPECT_EQ(m.centredRefusal, "") << c.name;
        }
        for (std::size_t i = 0; i < c.points.size(); i += 2)
            EXPECT_LE(std::fabs(m(c.points[i]) - c.points[i + 1]), 1e-9 * std::fabs(c.points[i + 1]))
                << c.name << " at " << c.points[i];
    }
    // Every exact coefficient inside the doubles: a fit in powers of x, each
    // term within 1e-12 of the largest y over the points.
    const struct {
        const char* name;
        V points;
        V plain;
    } fitted[] = {
        {"y = 3 at x of 1e300, order 2", at(1e300, [](int) { return 3.0; }), {3, 0, 0}},
        {"y = i at x of 1e-100, order 4", at(1e-100, [](int i) { return double(i); }),
         {0, 9.9999999999999998001e+99, 0, 0, 0}},
    };
    for (const auto& f : fitted) {
        const PolynomialModel m = fitPolynomial(f.points, int(f.plain.size()) - 1);
        EXPECT_EQ(m.plainRefusal, "") << f.name;
        const double largestX = f.points[f.points.size() - 2], largestY = f.points.back();
        for (std::size_t i = 0; i < f.plain.size(); ++i) {
            const double off = std::fabs(m.plain[i] - f.plain[i]);
            EXPECT_TRUE(off == 0 || off * std::pow(largestX, double(i)) <= 1e-12 * largestY)
                << f.name << " x^" << i << ": " << m.plain[i];
        }
    }
}

// The coefficients are those of exact least squares (Python's fractions, 20
// digits), each to 1e-14 of itself: far from x = 0, where each takes those
// of the powers of (x - t) times powers of t, and where the points lie on
// both sides of 0, where x - t is no double. Refined by what each pass left
// over, they came out 1e-8 off far from 0 (where a power's exact coefficient
// is 0, rounding left one of 4e-13), and the small x^3 of a parabola about
// 0 six percent off.
TEST(PolynomialModel, CoefficientsAreThoseOfExactLeastSquares)
{
    auto points = [](int count, const std::function<double(int)>& x, const std::function<double(int)>& y) {
        V p;
        for (int i = 1; i <= count; ++i) {
            p.push_back(x(i));
            p.push_back(y(i));
        }
        return p;
    };
    const auto farX = [](int i) { return 1e6 + 0.01 * i; };
    const auto bumpy = [](int i) { return 1.0 + 0.01 * ((7 * i) % 5); };
    const auto aboutZero = [](int i) { return (i - 6.3) / 1000; };
    const auto parabola = [](int i) { return 1.0 + i * i / 1000.0; };
    const struct {
        const char* name;
        V points;
        V plain;
    } cases[] = {
        {"far from 0, order 3",
         points(5, farX, bumpy),
         {-3.5714287290618836382e+13, 7.1428572938382551438e+7, -3.5714285647762705055e+1, 0}},
        {"far from 0, order 4",
         points(6, farX, bumpy),
         {-1.8518520411222888698e+21, 5.5555559289224113577e+15, -5.5555557344779616908e+9,
          1.8518518466778392028e+3, 0}},
        {"about 0, order 3",
         points(10, aboutZero, parabola),
         {1.0396899999999999705, 1.2600000000000003137e+1, 1.0000000000000030038e+3, 8.6976265189017796921e-10}},
        {"about 0, order 5",
         points(10, aboutZero, parabola),
         {1.0396899999999999902, 1.2600000000000021277e+1, 9.9999999999999029649e+2, -3.5585509323151624303e-9,
          8.9529700305499663592e-7, 2.2626465338101332113e-4}},
    };
    for (const auto& c : cases) {
        const PolynomialModel m = fitPolynomial(c.points, int(c.plain.size()) - 1);
        ASSERT_EQ(m.plain.size(), c.plain.size()) << c.name;
        // An exact 0: its term within 1e-14 of the largest y over the x
        // about their mean.
        double mean = 0, spread = 0, largestY = 0;
        for (std::size_t i = 0; i < c.points.size(); i += 2)
            mean += c.points[i] / double(c.points.size() / 2);
        for (std::size_t i = 0; i < c.points.size(); i += 2) {
            spread = std::max(spread, std::fabs(c.points[i] - mean));
            largestY = std::max(largestY, std::fabs(c.points[i + 1]));
        }
        for (std::size_t i = 0; i < c.plain.size(); ++i) {
            const double off = std::fabs(m.plain[i] - c.plain[i]);
            if (c.plain[i] != 0)
                EXPECT_LE(off, 1e-14 * std::fabs(c.plain[i])) << c.name << " x^" << i << ": " << m.plain[i];
            else
                EXPECT_LE(off * std::pow(spread, double(i)), 1e-14 * largestY)
                    << c.name << " x^" << i << ": " << m.plain[i];
        }
    }
}

// Large fits run their passes on the usable cores in ranges of a fixed size:
// a thread allowed one core gives the same bits as one allowed them all, by
// the normal equations (orders 1, 3 and 6) and by the QR factors (order 14,
// too ill-conditioned for the normal equations), with a gap in the data.
TEST(PolynomialModel, SameBitsOnOneCoreAndOnMany)
{
    V p;
    unsigned state = 7;
    for (int i = 0; i < 300000; ++i) {
        state = state * 1664525u + 1013904223u;
        p.push_back(5e4 + 0.25 * i);
        p.push_back(i == 1000 ? std::nan("") : 20 + std::sin(i * 3e-5) + (state >> 8) * 1e-9);
    }
    for (int n : {1, 3, 6, 14}) {
        const PolynomialModel many = fitPolynomial(p, n);
        PolynomialModel one;
        std::thread([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(sched_getcpu(), &set);
            ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
            one = fitPolynomial(p, n);
        }).join();
        ASSERT_EQ(one.scaledCentred.size(), many.scaledCentred.size()) << n;
        for (std::size_t k = 0; k < many.scaledCentred.size(); ++k) {
            EXPECT_EQ(one.scaledCentred[k], many.scaledCentred[k]) << "order " << n << " power " << k;
            EXPECT_EQ(one.plain[k], many.plain[k]) << "order " << n << " power " << k;
        }
    }
}

// A million points with a slow wave (those of bench_polyfit), by a quintic: every coefficient within 2 ulp of exact
// least squares (Python's integers and fractions, 25 digits). numpy.polyfit
// gives the constant term 5e-14 and that of x^5 5e-11 off.
TEST(PolynomialModel, MillionPointsAsExactLeastSquaresGivesThem)
{
    const V p = millionPoints(1);
    const double exact[] = {999.5034720727677653030552,       0.00003277026528310845464497633,
                            -1.977238774170998935284618E-10, 4.035821978977045158385935E-16,
                            -3.230715518290643908269435E-22, 8.403537233338158490462408E-29};
    const PolynomialModel m = fitPolynomial(p, 5);
    ASSERT_EQ(m.plain.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_LE(kro::test::ulps(m.plain[k], exact[k]), 2) << "x^" << k << ": " << m.plain[k];
    EXPECT_EQ(m.plainRefusal, "");
}
