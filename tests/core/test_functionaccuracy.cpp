// Every function of the expression language against its value to 50
// digits, rounded to the nearest double (computed once with mpmath), at the
// edges of its domain: tiny and huge arguments, the ends of the domains,
// the neighbourhoods of poles and zeros, negative non-integers and
// near-integers for gamma, large arguments for erfc, subnormal results;
// then gamma near its poles from -171 to -177 and the largest finite
// results of exp and gamma. Each value within 8 ulp, one value alone and
// over a curve, at once and on the run's own thread.
#include "core/expression.h"
#include "core/expressionthread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/ulps.h"

namespace {

// One checked point: a function of the expression language, its argument and the expected result,
// already rounded to a double. Both reference tables are built from it, and expectReferences reads
// it only through pointers into those static arrays.
struct Reference {
    // The name exactly as the expression language spells it. It becomes the call text "name(C1)"
    // and is the key that groups the references, so every spelling counts as a separate function.
    const char* function;
    // The argument. Over a curve it is the y of a point; alone it is the second entry of the bound
    // values.
    double x;
    // The expected double. An infinite value means the true result lies beyond the largest double,
    // and a zero value also fixes the expected sign: gamma at -182.5 must give -0.0, not +0.0.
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

// The tolerance in units in the last place, as measured by ulps(). Each table entry in the first
// test gets it, and the edge test uses it for normal results only.
constexpr std::int64_t kMaxUlps = 8;
// Marks a reference whose result overflows. expectReferences then expects +infinity from the value
// alone but NaN from a curve, where the point is left out.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The values of function(C1) over a curve whose y are xs (x = 0, 1, ...),
// as the plot runs an expression: at once, or on the run's own thread.
std::vector<double> overCurve(const std::string& function, const std::vector<double>& xs, bool atOnce)
{
    // Each point's x is its index in xs, so a result point can be put back at its position below.
    // For example, xs = {1e-300, 1} gives the points (0, 1e-300) and (1, 1).
    CurveData c;
    for (std::size_t i = 0; i < xs.size(); ++i)
        c.append(double(i), xs[i]);
    // For example, "cos(C1)": the function applied to the single input curve, named C1.
    const QString text = QString::fromStdString(function) + QStringLiteral("(C1)");
    ExpressionThread t(nullptr, text, text, false);
    // The curve is moved into the run, so c is not used again after this line.
    t.addInput("C1", std::move(c));
    // With one input there is nothing to line up. Each input curve is copied unchanged into an
    // ExpressionCurve under its own key.
    t.setAligner([](const std::map<std::string, const CurveData*>& in) {
        std::map<std::string, ExpressionCurve> out;
        for (const auto& [key, curve] : in)
            out[key] = *curve;
        return out;
    });
    // Compiled with C1 as the only name the text may use, matching the input added above.
    t.setCompiled(CompiledExpression::compile(text, {QStringLiteral("C1")}));
    t.setNotify(false);
    // When atOnce is set, the run is first tried on this thread. If runHereIfShort declines, the
    // expectation fails but the run still goes through the thread, so the values are checked
    // anyway. Without atOnce the thread is started and waited for before its result or failure is
    // read.
    if (!atOnce || !t.runHereIfShort()) {
        EXPECT_FALSE(atOnce) << function << " was not run at once";
        t.start();
        t.wait();
    }
    // An empty failure text means the run as a whole succeeded; points dropped for overflow are
    // not failures.
    EXPECT_TRUE(t.failure().isEmpty()) << function;
    // A point left out (an overflow, no number) stays NaN.
    std::vector<double> values(xs.size(), std::numeric_limits<double>::quiet_NaN());
    const CurveData& r = t.result();
    for (std::size_t i = 0; i < r.pointCount(); ++i)
        values[std::size_t(r.x(i))] = r.y(i);
    return values;
}

} // namespace

namespace {

// Each reference's function at its argument, alone and over a curve at
// once and on the run's own thread, within maxUlps(reference) of it; an
// infinite reference (an overflow) is +infinity alone and a point left
// out of the curve.
void expectReferences(const std::vector<const Reference*>& refs, std::int64_t (*maxUlps)(double))
{
    // Grouping by name means each function runs over one curve holding all its arguments. Within a
    // group the order of refs is kept, so position i of each curve result matches the i-th
    // reference.
    std::map<std::string, std::vector<const Reference*>> byFunction;
    for (const Reference* r : refs)
        byFunction[r->function].push_back(r);
    // This refs is the group of one function and hides the parameter of the same name inside the
    // loop.
    for (const auto& [function, refs] : byFunction) {
        std::vector<double> xs;
        for (const Reference* r : refs)
            xs.push_back(r->x);
        // The same arguments go through both curve paths, so the run on this thread and the run on
        // the run's own thread are compared against the same references.
        const std::vector<double> atOnce = overCurve(function, xs, true);
        const std::vector<double> onThread = overCurve(function, xs, false);
        // Compiled once per function and evaluated below for each argument, independently of any
        // curve.
        const CompiledExpression alone =
            CompiledExpression::compile(QString::fromStdString(function) + QStringLiteral("(C1)"), {"C1"});
        for (std::size_t i = 0; i < refs.size(); ++i) {
            const Reference& r = *refs[i];
            // The values bound for the evaluation: the argument goes in the second slot, after a
            // zero in the first.
            const double bound[] = {0.0, r.x};
            bool ok = false;
            // ok reports whether evaluate produced a value. Each reference, an overflow too, must
            // be evaluated with ok set.
            const double one = alone.evaluate(bound, &ok, nullptr);
            EXPECT_TRUE(ok) << function << "(" << r.x << ")";
            for (const auto& [path, got] : {std::pair{"alone", one}, std::pair{"at once", atOnce[i]},
                                            std::pair{"on its thread", onThread[i]}}) {
                // An overflow is expected as the reference itself (+infinity) alone, but as NaN on
                // a curve, since the point is left out there and stays NaN in overCurve.
                const double want =
                    std::isinf(r.value) && path != std::string("alone") ? std::nan("") : r.value;
                // The bound is chosen from the reference value, not from the result, so a result
                // that wrongly leaves the subnormal range is still judged by the reference's
                // tolerance.
                EXPECT_LE(ulps(got, want), maxUlps(r.value))
                    << std::setprecision(17) << function << "(" << r.x << ") " << path << ": " << got
                    << ", reference " << want;
                // A zero reference also has its sign bit checked, so -0.0 and +0.0 are told apart
                // whatever ulps() makes of the two.
                if (r.value == 0) {
                    EXPECT_EQ(std::signbit(got), std::signbit(r.value)) << function << "(" << r.x << ") " << path;
                }
            }
        }
    }
}

} // namespace

TEST(FunctionAccuracy, EveryFunctionWithinEightUlpOfItsReferenceAtTheEdges)
{
    std::vector<const Reference*> refs;
    std::map<std::string, int> functions;
    // Each reference of the table is checked, and the names it uses are counted along the way.
    for (const Reference& r : kReferences) {
        refs.push_back(&r);
        ++functions[r.function];
    }
    // 22 distinct names appear in kReferences. A misspelt name adds a group of its own, and a
    // function whose references were all removed drops one, so the count changes either way.
    EXPECT_EQ(functions.size(), 22u);
    // One bound for every reference of this table: kMaxUlps, whatever the value.
    expectReferences(refs, [](double) { return kMaxUlps; });
}

namespace {

// gamma near its poles from -171 to -177, where its magnitude falls
// through the smallest normal double (about 2.2e-308), and exp and gamma
// at the largest finite results: 50-digit values rounded once to the
// nearest double (mpmath, mp.dps = 60; results below the smallest normal
// rounded to the nearest multiple of 2^-1074; kInf: beyond the largest
// double). Arguments from the pole at their distance, the last normal and
// first subnormal result on each side, and the example -174.9999999999798.
// clang-format off
const Reference kEdgeReferences[] = {
    {"gamma", -170.5005, -3.30423803503787e-308},
    {"gamma", -170.999, -8.099475063166162e-307},
    {"gamma", -170.999999999, -8.057985654324065e-301},
    {"gamma", -170.9999999999999, -7.08780414508417e-297},
    {"gamma", -170.99999999999997, -2.835121658032425e-296},
    {"gamma", -171.00000000000003, 2.835121658031596e-296},
    {"gamma", -171.0000000000001, 7.08780414507588e-297},
    {"gamma", -171.000000001, 8.057985571414964e-301},
    {"gamma", -171.001, 8.016565459387046e-307},
    {"gamma", -171.0309, 2.227951554444592e-308},
    {"gamma", -171.03124, 2.1999287907874426e-308},
    {"gamma", -171.5, 1.9316265431712e-310},
    {"gamma", -171.9997871, 2.2028961873184594e-308},
    {"gamma", -171.9997894, 2.226928024123232e-308},
    {"gamma", -171.999999, 4.684849952503877e-306},
    {"gamma", -171.999999999, 4.684875380448206e-303},
    {"gamma", -171.9999999999999, 4.1208163634210325e-299},
    {"gamma", -171.99999999999997, 1.648326545367689e-298},
    {"gamma", -172.00000000000003, -1.6483265453672064e-298},
    {"gamma", -172.00000000001, -4.682745867279871e-301},
    {"gamma", -172.000001, -4.684801695062927e-306},
    {"gamma", -172.0002101, -2.2273962154496343e-308},
    {"gamma", -172.0002124, -2.2032504803635e-308},
    {"gamma", -172.5, -1.11978350329e-312},
    {"gamma", -172.999998771, -2.20342471752776e-308},
    {"gamma", -172.999998784, -2.2269809266684814e-308},
    {"gamma", -172.99999999999, -2.7067895189379863e-303},
    {"gamma", -172.99999999999997, -9.527899106171614e-301},
    {"gamma", -173.00000000000003, 9.527899106168822e-301},
    {"gamma", -173.000000001, 2.708020423216003e-305},
    {"gamma", -173.000001216, 2.2269530008876803e-308},
    {"gamma", -173.000001229, 2.203396791746959e-308},
    {"gamma", -173.999999992936, 2.2031706044348354e-308},
    {"gamma", -173.999999993013, 2.227448829692567e-308},
    {"gamma", -173.999999999, 1.556333592619165e-307},
    {"gamma", -173.99999999999997, 5.4758040840066757e-303},
    {"gamma", -174.00000000000003, -5.475804084005069e-303},
    {"gamma", -174.00000000001, -1.5556261601486052e-305},
    {"gamma", -174.000000006987, -2.2274486690206866e-308},
    {"gamma", -174.000000007064, -2.203170443762955e-308},
    {"gamma", -174.99999999995964, -2.203542891407608e-308},
    {"gamma", -174.99999999996007, -2.2270682603501137e-308},
    {"gamma", -174.9999999999798, -4.4008873494697156e-308},
    {"gamma", -174.9999999999999, -7.822577262870129e-306},
    {"gamma", -174.99999999999997, -3.1290309051466723e-305},
    {"gamma", -175.00000000000003, 3.1290309051457535e-305},
    {"gamma", -175.00000000001, 8.889292343705807e-308},
    {"gamma", -175.00000000003993, 2.227068259430972e-308},
    {"gamma", -175.00000000004036, 2.2035428904884664e-308},
    {"gamma", -175.5, 2.1075e-319},
    {"gamma", -175.99999999999977, 2.2223230860439583e-308},
    {"gamma", -175.9999999999998, 2.5397978126212936e-308},
    {"gamma", -175.9999999999999, 4.444646172085303e-308},
    {"gamma", -175.99999999999997, 1.7778584688333368e-307},
    {"gamma", -176.00000000000003, -1.7778584688328141e-307},
    {"gamma", -176.0000000000001, -4.444646172080075e-308},
    {"gamma", -176.0000000000002, -2.5397978126160654e-308},
    {"gamma", -176.00000000000023, -2.22232308603873e-308},
    {"gamma", -176.99999999999997, -1.00443981290019e-309},
    {"gamma", -177.00000000000003, 1.004439812899894e-309},
    {"exp", 709.7827111496, 1.7976900000765371e+308},
    {"exp", 709.7827111495574, 1.7976899999998969e+308},
    {"exp", 709.7827111495575, 1.7976900000001013e+308},
    {"exp", 709.7827115, 1.7976906299872245e+308},
    {"exp", 709.782712, 1.7976915288326598e+308},
    {"exp", 709.78271289, 1.7976931287788753e+308},
    {"exp", 709.782712893384, 1.7976931348622732e+308},
    {"exp", 709.7827128933841, kInf},
    {"gamma", 171.614, 1.704279069359065e+308},
    {"gamma", 171.61447887182297, 1.708481059359643e+308},
    {"gamma", 171.615, 1.7130656144668292e+308},
    {"gamma", 171.62, 1.7576826789978127e+308},
    {"gamma", 171.624, 1.7942117599248104e+308},
    {"gamma", 171.6243769563027, 1.7976931348622299e+308},
    {"gamma", 171.62437695630274, kInf},
};
// clang-format on

} // namespace

// Normal results within 8 ulp; subnormal ones, which have fewer digits,
// within one step of the subnormal doubles (2^-1074): the exact value
// rounded once.
TEST(FunctionAccuracy, GammaNearItsPolesAndTheLargestFiniteResults)
{
    std::vector<const Reference*> refs;
    // Pointers into the static table, which lives for the whole run, so they stay valid throughout
    // expectReferences.
    for (const Reference& r : kEdgeReferences)
        refs.push_back(&r);
    // The bound depends on whether the reference is subnormal.
    expectReferences(refs, [](double value) -> std::int64_t {
        // Below the smallest normal double (about 2.2e-308) the bound is one step of 2^-1074; at
        // or above it, kMaxUlps. For example, gamma(-171.5) = 1.93e-310 gets 1, while
        // gamma(-171.0309) = 2.228e-308 gets 8. Infinite references are not below the limit, so
        // they get kMaxUlps.
        return std::fabs(value) < std::numeric_limits<double>::min() ? 1 : kMaxUlps;
    });
}
