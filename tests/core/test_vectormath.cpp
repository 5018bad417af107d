// The vectorised functions of expressions against precise scalar ones:
// every function of the table over a block, within an ulp or two, with the
// same non-numbers, infinities and signed zeros, on arguments over many
// scales, at the ends of the domains and at the special values; constant
// powers against pow.
#include <gtest/gtest.h>

#include <boost/math/special_functions/acosh.hpp>
#include <boost/math/special_functions/asinh.hpp>
#include <boost/math/special_functions/atanh.hpp>
#include <boost/math/special_functions/cbrt.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "core/expression.h"
#include "core/vectormath.h"
#include "support/ulps.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

using kro::test::ulps;

// The value of f(), or +infinity when it throws.
template <typename F>
double orInfinity(F f)
{
    try {
        return f();
    } catch (...) {
        return kInf;
    }
}

std::vector<double> arguments()
{
    std::vector<double> a = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 1e-310, -1e-310, 1e300, -1e300, kInf, -kInf, kNan,
                             709.7, -745.1, 1e22, 3.14159265358979, 1.5707963267948966, 0.9999999999999999};
    std::mt19937_64 rng(5);
    for (int i = 0; i < 200000; ++i) {
        const double scale = std::ldexp(1.0, int(rng() % 90) - 45);
        a.push_back((double(rng() >> 11) * 0x1p-53 * 2 - 1) * scale);
    }
    return a;
}

} // namespace

TEST(VectorMath, EveryFunctionAgreesWithAPreciseScalarOne)
{
    struct Function {
        const char* name;
        double (*scalar)(double);
        std::int64_t ulps;
    };
    // The table in its order. The C library's functions where they are
    // within half an ulp, else the function in long double (acosh, asinh,
    // atanh, cbrt and the gamma functions through Boost.Math's default
    // policy, which promotes double to long double and reports an error as
    // an exception: the language's +infinity). Far out on the negative axis,
    // where Boost's forms overflow, gamma as the C library gives it (a zero
    // with the sign of its interval, or a pole) and gammaln in long double.
    const Function table[] = {
        {"cos", [](double v) { return std::cos(v); }, 1},
        {"sin", [](double v) { return std::sin(v); }, 1},
        {"tan", [](double v) { return std::tan(v); }, 1},
        {"acos", [](double v) { return std::acos(v); }, 1},
        {"asin", [](double v) { return std::asin(v); }, 1},
        {"atan", [](double v) { return std::atan(v); }, 1},
        {"cosh", [](double v) { return double(std::cosh(static_cast<long double>(v))); }, 1},
        {"sinh", [](double v) { return double(std::sinh(static_cast<long double>(v))); }, 1},
        {"tanh", [](double v) { return double(std::tanh(static_cast<long double>(v))); }, 1},
        {"acosh", [](double v) { return orInfinity([v] { return boost::math::acosh(v); }); }, 1},
        {"asinh", [](double v) { return orInfinity([v] { return boost::math::asinh(v); }); }, 1},
        {"atanh", [](double v) { return orInfinity([v] { return boost::math::atanh(v); }); }, 1},
        {"abs", [](double v) { return std::fabs(v); }, 0},
        {"exp", [](double v) { return std::exp(v); }, 1},
        {"log", [](double v) { return std::log(v); }, 1},
        {"log10", [](double v) { return double(std::log10(static_cast<long double>(v))); }, 1},
        {"sqrt", [](double v) { return std::sqrt(v); }, 0},
        {"cbrt", [](double v) { return orInfinity([v] { return boost::math::cbrt(v); }); }, 1},
        {"erf", [](double v) { return double(std::erf(static_cast<long double>(v))); }, 1},
        {"erfc", [](double v) { return double(std::erfc(static_cast<long double>(v))); }, 2},
        {"gamma",
         [](double v) {
             if (v < -200) {
                 const double g = std::tgamma(v);
                 return std::isnan(g) ? kInf : g;
             }
             return orInfinity([v] { return boost::math::tgamma(v); });
         },
         1},
        {"gammaln",
         [](double v) {
             if (v < -2147483648.0)
                 return double(std::lgamma(static_cast<long double>(v)));
             return orInfinity([v] { return boost::math::lgamma(v); });
         },
         1},
    };
    const std::vector<double> args = arguments();
    for (int f = 0; f < int(std::size(table)); ++f) {
        const Function& fn = table[f];
        // Over blocks of the expression's own size, as the worker runs it.
        const CompiledExpression e = CompiledExpression::compile(QString::fromLatin1(fn.name) + "(C1)", {"C1"});
        ExpressionEvaluator ev;
        std::vector<double> points;
        for (double a : args)
            points.insert(points.end(), {0.0, a});
        std::int64_t worst = 0;
        double worstAt = 0;
        for (std::size_t start = 0; start < args.size(); start += CompiledExpression::kBlock) {
            const std::size_t n = std::min(CompiledExpression::kBlock, args.size() - start);
            const double* cols[] = {&points[2 * start], &points[2 * start + 1]};
            std::vector<double> values(n);
            std::vector<unsigned char> ok(n);
            e.evaluateBlock(cols, 2, n, values.data(), ok.data(), &ev);
            for (std::size_t j = 0; j < n; ++j) {
                const double x = args[start + j];
                // The value one point at a time is the block's value.
                ASSERT_EQ(ulps(values[j], applyExpressionFunction(f, x)), 0) << fn.name << "(" << x << ")";
                const double want = fn.scalar(x);
                if (want == 0) {
                    EXPECT_EQ(std::signbit(values[j]), std::signbit(want)) << fn.name << "(" << x << ")";
                }
                if (const std::int64_t d = ulps(values[j], want); d > worst) {
                    worst = d;
                    worstAt = x;
                }
            }
        }
        EXPECT_LE(worst, fn.ulps) << fn.name << " at " << worstAt;
    }
}

TEST(VectorMath, ConstantPowersAgreeWithPow)
{
    // x^2 as a product and x^0.5 as a square root, also at the values where
    // pow has its own rules (signed zeros, infinities, negative numbers).
    for (double x : {0.0, -0.0, 2.0, -3.0, 1e-200, 1e200, 0.1, -kInf, kInf, kNan, 7.25}) {
        for (const char* text : {"C1^2", "C1^0.5", "3*C1^2", "3*C1^0.5"}) {
            const CompiledExpression e = CompiledExpression::compile(QString::fromLatin1(text), {"C1"});
            const double bound[] = {0.0, x};
            bool ok = false;
            const double v = e.evaluate(bound, &ok, nullptr);
            const bool square = std::strstr(text, "^2") != nullptr;
            const double power = std::pow(x, square ? 2.0 : 0.5);
            const double want = text[0] == '3' ? 3 * power : power;
            EXPECT_LE(ulps(v, want), 1) << text << " at " << x;
            EXPECT_EQ(std::signbit(v), std::signbit(want)) << text << " at " << x;
            // Over a block the same.
            const double* cols[] = {&bound[0], &bound[1]};
            double blockValue = 0;
            unsigned char blockOk = 0;
            e.evaluateBlock(cols, 2, 1, &blockValue, &blockOk, nullptr);
            EXPECT_EQ(ulps(blockValue, v), 0) << text << " at " << x;
        }
    }
}

TEST(VectorMath, EightAndFourAtATimeGiveTheSameBits)
{
    // A block's values may not depend on how wide the processor's vectors
    // are: the eight-wide forms (where the processor has them) against the
    // four-wide ones, at lengths that leave every size of remainder.
    const std::vector<double> args = arguments();
    for (int f = 0; f < 22; ++f) {
        for (std::size_t length : {args.size(), std::size_t(13), std::size_t(7), std::size_t(1)}) {
            std::vector<double> eight(args.begin(), args.begin() + std::ptrdiff_t(length)), four = eight;
            ASSERT_TRUE(vectormath::apply(f, eight.data(), length, 8));
            ASSERT_TRUE(vectormath::apply(f, four.data(), length, 4));
            for (std::size_t i = 0; i < length; ++i)
                ASSERT_EQ(ulps(eight[i], four[i]), 0) << "function " << f << " at " << args[i];
        }
    }
}
