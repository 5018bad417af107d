// Every function of the expression language against its value to 50
// digits, rounded to the nearest double (computed once with mpmath), at the
// edges of its domain: tiny and huge arguments, the ends of the domains,
// the neighbourhoods of poles and zeros, negative non-integers and
// near-integers for gamma, large arguments for erfc, subnormal results.
// Each value within 8 ulp, one value alone and over a curve, at once and on
// the run's own thread.
#include "core/expression.h"
#include "core/expressionthread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/ulps.h"

namespace {

struct Reference {
    const char* function;
    double x;
    double value;
};

// clang-format off
const Reference kReferences[] = {
    {"cos", 1e-300, 1.0},
    {"cos", 1, 0.5403023058681398},
    {"cos", 3.141592653589793, -1.0},
    {"cos", -1.5707963267948966, 6.123233995736766e-17},
    {"cos", 1e6, 0.9367521275331447},
    {"cos", 1e22, 0.523214785395139},
    {"cos", 1e300, -0.5753861119575491},
    {"sin", 1e-300, 1e-300},
    {"sin", 1, 0.8414709848078965},
    {"sin", 3.141592653589793, 1.2246467991473532e-16},
    {"sin", -1e6, 0.34999350217129294},
    {"sin", 1e22, -0.8522008497671888},
    {"sin", 1e300, -0.8178819121159085},
    {"tan", 1e-300, 1e-300},
    {"tan", 1, 1.5574077246549023},
    {"tan", -2, 2.185039863261519},
    {"tan", 1.5707963267948966, 1.633123935319537e+16},
    {"tan", 1e22, -1.6287782256068988},
    {"tan", 1e300, 1.4214488238747245},
    {"acos", -1, 3.141592653589793},
    {"acos", 0.9999999999999999, 1.4901161193847656e-08},
    {"acos", -0.9999999999999999, 3.141592638688632},
    {"acos", 1e-300, 1.5707963267948966},
    {"acos", 0.5, 1.0471975511965979},
    {"asin", 1, 1.5707963267948966},
    {"asin", -0.9999999999999999, -1.5707963118937354},
    {"asin", 1e-300, 1e-300},
    {"asin", 0.5, 0.5235987755982989},
    {"asin", -5e-324, -5e-324},
    {"atan", 1e-300, 1e-300},
    {"atan", 1, 0.7853981633974483},
    {"atan", 0.5, 0.4636476090008061},
    {"atan", -1e16, -1.5707963267948966},
    {"atan", 1e300, 1.5707963267948966},
    {"cosh", 1e-8, 1.0},
    {"cosh", 0.5, 1.1276259652063807},
    {"cosh", -20, 242582597.70489514},
    {"cosh", 700, 5.0711602736750225e+303},
    {"cosh", 710.47, 1.7871893267684048e+308},
    {"cosh", -710.47, 1.7871893267684048e+308},
    {"sinh", 1e-300, 1e-300},
    {"sinh", 1e-8, 1e-08},
    {"sinh", 0.5, 0.5210953054937474},
    {"sinh", -20, -242582597.70489514},
    {"sinh", 700, 5.0711602736750225e+303},
    {"sinh", 710.47, 1.7871893267684048e+308},
    {"sinh", -710.47, -1.7871893267684048e+308},
    {"tanh", 1e-300, 1e-300},
    {"tanh", 1e-8, 1e-08},
    {"tanh", 0.5, 0.46211715726000974},
    {"tanh", -3, -0.9950547536867305},
    {"tanh", 19, 0.9999999999999999},
    {"acosh", 1.0000000000000002, 2.1073424255447014e-08},
    {"acosh", 1.5, 0.9624236501192069},
    {"acosh", 1e10, 23.7189981105004},
    {"acosh", 1e300, 691.4686750787737},
    {"acosh", 1.7976931348623157e308, 710.475860073944},
    {"asinh", 5e-324, 5e-324},
    {"asinh", 1e-300, 1e-300},
    {"asinh", 1e-8, 1e-08},
    {"asinh", 0.5, 0.48121182505960347},
    {"asinh", -2, -1.4436354751788103},
    {"asinh", 1e300, 691.4686750787737},
    {"asinh", -1.7976931348623157e308, -710.475860073944},
    {"atanh", 5e-324, 5e-324},
    {"atanh", 1e-300, 1e-300},
    {"atanh", -1e-8, -1e-08},
    {"atanh", 0.5, 0.5493061443340549},
    {"atanh", 0.99999, 6.1030338227611125},
    {"atanh", 0.9999999999999999, 18.714973875118524},
    {"atanh", -0.9999999999999999, -18.714973875118524},
    {"abs", -2.5, 2.5},
    {"abs", 1e-310, 1e-310},
    {"exp", 1e-10, 1.0000000001},
    {"exp", 1, 2.718281828459045},
    {"exp", -708.5, 2.006132305331306e-308},
    {"exp", -745, 5e-324},
    {"exp", 709.78, 1.7928227943945155e+308},
    {"log", 5e-324, -744.4400719213812},
    {"log", 0.9999999999999999, -1.1102230246251565e-16},
    {"log", 1.0000000000000002, 2.2204460492503128e-16},
    {"log", 2, 0.6931471805599453},
    {"log", 1.7976931348623157e308, 709.782712893384},
    {"log10", 5e-324, -323.3062153431158},
    {"log10", 1e-300, -300.0},
    {"log10", 0.9999999999999999, -4.821637332766436e-17},
    {"log10", 1.0000000000000002, 9.64327466553287e-17},
    {"log10", 2, 0.3010299956639812},
    {"log10", 1e308, 308.0},
    {"sqrt", 2, 1.4142135623730951},
    {"sqrt", 1e-310, 9.999999999999986e-156},
    {"sqrt", 1.7976931348623157e308, 1.3407807929942596e+154},
    {"cbrt", 2, 1.2599210498948732},
    {"cbrt", -8, -2.0},
    {"cbrt", 5e-324, 1.7031839360032603e-108},
    {"cbrt", -1e-300, -1e-100},
    {"cbrt", 1.7976931348623157e308, 5.643803094122362e+102},
    {"erf", 1e-300, 1.1283791670955126e-300},
    {"erf", 1e-8, 1.1283791670955126e-08},
    {"erf", 0.5, 0.5204998778130465},
    {"erf", -1, -0.8427007929497149},
    {"erf", 3, 0.9999779095030014},
    {"erf", 5.9, 0.9999999999999999},
    {"erfc", -6, 2.0},
    {"erfc", -1, 1.8427007929497148},
    {"erfc", 0.5, 0.4795001221869535},
    {"erfc", 5, 1.537459794428035e-12},
    {"erfc", 10, 2.088487583762545e-45},
    {"erfc", 26.5, 2.2109076642637343e-307},
    {"erfc", 27.2, 1e-323},
    {"gamma", 1e-300, 9.999999999999999e+299},
    {"gamma", 1e-308, 1e+308},
    {"gamma", 0.5, 1.772453850905516},
    {"gamma", 1.0000000000000002, 0.9999999999999999},
    {"gamma", 2.9999999999999996, 1.9999999999999991},
    {"gamma", 3.0000000001, 2.000000000184557},
    {"gamma", 171.6, 1.5858969096672565e+308},
    {"gamma", -0.5, -3.544907701811032},
    {"gamma", -2.5, -0.9453087204829419},
    {"gamma", -1.0000000001, 9999999172.173574},
    {"gamma", -2.9999999999999996, -375299968947541.56},
    {"gamma", -170.5, -3.3127395215386074e-308},
    {"gamma", -171.5, 1.9316265431712e-310},
    {"gamma", -172.5, -1.11978350329e-312},
    {"gamma", -175.5, 2.1075e-319},
    {"gamma", -182.5, -0.0},
    {"gammaln", 0.9999999999999999, 6.408381213480008e-17},
    {"gammaln", 1.0000000000000002, -1.2816762426960008e-16},
    {"gammaln", 1.9999999999999998, -9.387698065543117e-17},
    {"gammaln", 2.0000000000000004, 1.8775396131086244e-16},
    {"gammaln", 1e-8, 18.42068073818021},
    {"gammaln", 0.5, 0.5723649429247001},
    {"gammaln", 1e-300, 690.7755278982137},
    {"gammaln", 1000.5, 5908.674175848678},
    {"gammaln", 1e300, 6.897755278982137e+302},
    {"gammaln", 2.5e305, 1.7555118602376452e+308},
    {"gammaln", -0.5, 1.2655121234846454},
    {"gammaln", -2.5, -0.056243716497674054},
    {"gammaln", -2.4570247382208006, 5.619192358950097e-17},
    {"gammaln", -2.7476826467274127, 1.733509244024501e-16},
    {"gammaln", -100.5, -364.90096830942736},
    {"gammaln", -3000000000.5, -62465634398.43965},
    {"gammaln", -9999999999.5, -220258509299.17877},
};
// clang-format on

using kro::test::ulps;

constexpr std::int64_t kMaxUlps = 8;

// The values of function(C1) over a curve whose y are xs (x = 0, 1, ...),
// as the plot runs an expression: at once, or on the run's own thread.
std::vector<double> overCurve(const std::string& function, const std::vector<double>& xs, bool atOnce)
{
    CurveData c;
    for (std::size_t i = 0; i < xs.size(); ++i)
        c.append(double(i), xs[i]);
    const QString text = QString::fromStdString(function) + QStringLiteral("(C1)");
    ExpressionThread t(nullptr, text, text, false);
    t.addInput("C1", std::move(c));
    t.setAligner([](const std::map<std::string, const CurveData*>& in) {
        std::map<std::string, CurveData> out;
        for (const auto& [key, curve] : in)
            out[key] = *curve;
        return out;
    });
    t.setCompiled(CompiledExpression::compile(text, {QStringLiteral("C1")}));
    t.setNotify(false);
    if (!atOnce || !t.runHereIfShort()) {
        EXPECT_FALSE(atOnce) << function << " was not run at once";
        t.start();
        t.wait();
    }
    EXPECT_TRUE(t.failure().isEmpty()) << function;
    // Every reference value is finite: no point may be left out.
    std::vector<double> values(xs.size(), std::numeric_limits<double>::quiet_NaN());
    const CurveData& r = t.result();
    for (std::size_t i = 0; i < r.pointCount(); ++i)
        values[std::size_t(r.x(i))] = r.y(i);
    return values;
}

} // namespace

TEST(FunctionAccuracy, EveryFunctionWithinEightUlpOfItsReferenceAtTheEdges)
{
    std::map<std::string, std::vector<const Reference*>> byFunction;
    for (const Reference& r : kReferences)
        byFunction[r.function].push_back(&r);
    EXPECT_EQ(byFunction.size(), 22u);
    for (const auto& [function, refs] : byFunction) {
        std::vector<double> xs;
        for (const Reference* r : refs)
            xs.push_back(r->x);
        const std::vector<double> atOnce = overCurve(function, xs, true);
        const std::vector<double> onThread = overCurve(function, xs, false);
        const CompiledExpression alone =
            CompiledExpression::compile(QString::fromStdString(function) + QStringLiteral("(C1)"), {"C1"});
        for (std::size_t i = 0; i < refs.size(); ++i) {
            const Reference& r = *refs[i];
            const double bound[] = {0.0, r.x};
            bool ok = false;
            const double one = alone.evaluate(bound, &ok, nullptr);
            EXPECT_TRUE(ok) << function << "(" << r.x << ")";
            for (const auto& [path, got] : {std::pair{"alone", one}, std::pair{"at once", atOnce[i]},
                                            std::pair{"on its thread", onThread[i]}}) {
                EXPECT_LE(ulps(got, r.value), kMaxUlps)
                    << function << "(" << r.x << ") " << path << ": " << got << ", reference " << r.value;
                if (r.value == 0) {
                    EXPECT_EQ(std::signbit(got), std::signbit(r.value)) << function << "(" << r.x << ") " << path;
                }
            }
        }
    }
}
