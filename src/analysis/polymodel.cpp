#include "analysis/polymodel.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/compensatedsum.h"
#include "core/kernelclones.h"
#include "core/parallelfor.h"
#include "core/polyfit.h"

namespace {
// The model at x in its scaled units where it has them.
double scaledValue(const PolynomialModel& m, double x)
{
    const bool scaled = !m.scaledCentred.empty();
    const std::vector<double>& c = scaled ? m.scaledCentred : m.centred;
    const double u = scaled ? x * m.xScale - m.scaledT : x - m.t;
    double f = 0.0;
    for (std::size_t i = c.size(); i-- > 0;)
        f = f * u + c[i];
    return f;
}
} // namespace

double PolynomialModel::operator()(double x) const
{
    const double f = scaledValue(*this, x);
    return scaledCentred.empty() ? f : f / yScale;
}

double PolynomialModel::detrended(double x, double y) const
{
    const double f = scaledValue(*this, x);
    return scaledCentred.empty() ? y - f : (y * yScale - f) / yScale;
}

namespace {
// "the coefficient of x^2", of "(x - x0)^2" about the centre.
std::string powerName(std::size_t i, bool centred)
{
    const std::string v = centred ? "(x - x0)" : "x";
    return i == 0 ? std::string("the constant term")
                  : "the coefficient of " + v + (i == 1 ? std::string() : "^" + std::to_string(i));
}

// c times 2^e, the coefficient of the unscaled polynomial, or why it cannot
// be given: where the scaling back takes it past the largest double or
// below the smallest one of full precision. certain: c lies further from 0
// than the rounding errors of the fit (noise) could have taken a
// coefficient that is 0 or well inside the doubles.
struct Unscaled {
    double value = 0.0;
    std::string refusal;
    bool certain = true;
};

Unscaled unscaled(double c, double noise, int e, std::size_t i, bool centred)
{
    Unscaled u;
    u.value = std::ldexp(c, e);
    u.certain = !(std::fabs(c) <= noise);
    if (!std::isfinite(u.value))
        u.refusal = powerName(i, centred) + " lies beyond the largest number";
    else if (std::fabs(u.value) < std::numeric_limits<double>::min()
             && std::fabs(c) >= std::numeric_limits<double>::min())
        u.refusal = powerName(i, centred) + " lies below the smallest number of full precision";
    return u;
}
} // namespace

namespace {
// A double-double number hi + lo, |lo| at most half an ulp of hi.
struct Wide {
    double hi = 0.0, lo = 0.0;
};

KRO_INLINE Wide twoSum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

KRO_INLINE Wide add(Wide a, Wide b)
{
    const Wide s = twoSum(a.hi, b.hi);
    return twoSum(s.hi, s.lo + a.lo + b.lo);
}

KRO_INLINE Wide times(Wide a, double b)
{
    const double p = a.hi * b;
    return twoSum(p, std::fma(a.hi, b, -p) + a.lo * b);
}

KRO_INLINE Wide product(Wide a, Wide b)
{
    const double p = a.hi * b.hi;
    return twoSum(p, std::fma(a.hi, b.hi, -p) + (a.hi * b.lo + a.lo * b.hi));
}

// The coefficients of x^j of sum c(k) (x - t)^k, by Taylor shifts in
// double-double arithmetic: far from x = 0 the terms cancel, and every
// coefficient comes out as near as a double holds it of the polynomial
// the c(k) and t make.
std::vector<double> powersOfX(const std::vector<kro::CompensatedSum>& c, double t)
{
    const std::size_t size = c.size();
    std::vector<Wide> a(size);
    for (std::size_t k = 0; k < size; ++k)
        a[k] = std::isfinite(c[k].hi) ? twoSum(c[k].hi, c[k].lo) : Wide{c[k].hi, 0.0};
    for (std::size_t i = 0; i + 1 < size; ++i)
        for (std::size_t k = size - 1; k-- > i;)
            a[k] = add(a[k], times(a[k + 1], -t));
    std::vector<double> out(size);
    for (std::size_t k = 0; k < size; ++k)
        out[k] = a[k].hi + a[k].lo;
    return out;
}

// How the passes of a fit ended, for the margins of its coefficients.
struct Settled {
    // The sizes of the corrections the passes that tell made (the last by
    // the gradient, or the last two by what was left over).
    std::vector<double> corrections;
    bool byGradient = false;
    // Of the matrix of the scaled powers (PolynomialFitter::condition).
    double condition = 0.0;
    // The largest of what the fit leaves at the points.
    double largestResidual = 0.0;
};

// How far rounding may have moved each coefficient of x^j of a fit in
// scaled units from that of exact least squares (points: the scaled x, and
// the residuals; c: the coefficients of (x - t)^k). Each c(k) may be off by
// four times the last corrections, and by what the arithmetic leaves
// unsettled: refined by the gradient, 64 times the condition times the
// square of the rounding unit of the largest term (the residuals and the
// gradient are taken in double-double); refined by what was left over, 16
// rounding steps of the largest y, and four times the condition squared
// times a rounding step of the largest residual (where the rounding of the
// matrix leaves those passes). That margin of c(k) is spread over the
// powers of x as c(k) is. spread: the largest |x - t|.
struct Noise {
    std::vector<double> centred, plain;
};
Noise coefficientNoise(double spread, const std::vector<double>& c, const Settled& settled, double t,
                       double largestY)
{
    constexpr double eps = std::numeric_limits<double>::epsilon();
    const std::size_t size = c.size();
    double largestTerm = largestY;
    double power = 1.0;
    for (std::size_t k = 0; k < size; ++k) {
        largestTerm = std::max(largestTerm, std::fabs(c[k]) * power);
        power *= spread;
    }
    const double kappa = settled.condition;
    std::vector<double> centredNoise(size);
    power = 1.0;
    for (std::size_t k = 0; k < size; ++k) {
        const double corrections = 4.0 * settled.corrections[k];
        if (settled.byGradient) {
            centredNoise[k] = corrections + 64.0 * kappa * eps * eps * largestTerm / power
                              + 4.0 * eps * eps * std::fabs(c[k]);
        } else {
            const double bias = settled.largestResidual > 0 ? kappa * kappa * eps * settled.largestResidual : 0.0;
            centredNoise[k] = corrections + (16.0 * eps * largestY + 4.0 * bias) / power
                              + 4.0 * eps * double(k + 1) * std::fabs(c[k]);
        }
        power *= spread;
    }
    // x^j takes c(k) C(k, j) (-t)^(k - j) from every k >= j.
    std::vector<double> noise(size, 0.0);
    for (std::size_t k = 0; k < size; ++k) {
        double term = centredNoise[k];  // times C(k, j) |t|^(k - j), from j = k down
        for (std::size_t j = k + 1; j-- > 0;) {
            noise[j] += term;
            if (j > 0)
                term *= double(j) / double(k - j + 1) * std::fabs(t);
        }
    }
    return {std::move(centredNoise), std::move(noise)};
}

// The passes take the points in ranges of this many, shared out among
// threads where there are many points (a thread for every
// kPassWorkPerThread points times powers); the gradient's sums of the
// ranges are added in range order, so that a fit has the same bits on one
// core and on many.
constexpr std::size_t kPassGrain = std::size_t(1) << 15;
constexpr std::size_t kPassWorkPerThread = std::size_t(1) << 18;

// Points at a time in the gradient's sums, each into its own lane, so that
// the loops over the lanes run as vector instructions on every processor
// while the order of the additions stays that of this code.
constexpr std::size_t kGradientLanes = 8;

// The gradient's sums over the kGradientLanes points (x0, y0, x1, ...) of
// p, x taken times xScale and y times yScale, into the lanes S and E (size *
// kGradientLanes values each): see gradientOfFit. modelHi, modelLo: the
// model's coefficients. A lane whose keep is 0 adds nothing.
KRO_INLINE void gradientLanes(const double* p, double xScale, double yScale, const double* keep,
                              const double* modelHi, const double* modelLo, std::size_t size, double t, double* S,
                              double* E)
{
    constexpr std::size_t L = kGradientLanes;
    double x[L], y[L];
    for (std::size_t l = 0; l < L; ++l) {
        x[l] = p[2 * l] * xScale;
        y[l] = p[2 * l + 1] * yScale;
    }
    double uh[L], ul[L];
    for (std::size_t l = 0; l < L; ++l) {
        const Wide u = twoSum(x[l], -t);
        uh[l] = u.hi;
        ul[l] = u.lo;
    }
    // The model by Horner's rule, its rounding errors in a second Horner sum.
    double f[L], fe[L];
    for (std::size_t l = 0; l < L; ++l) {
        f[l] = modelHi[size - 1];
        fe[l] = modelLo[size - 1];
    }
    for (std::size_t k = size - 1; k-- > 0;)
        for (std::size_t l = 0; l < L; ++l) {
            const double h = f[l] * uh[l];
            const Wide q = twoSum(h, modelHi[k]);
            fe[l] = fe[l] * uh[l] + (std::fma(f[l], uh[l], -h) + q.lo + modelLo[k] + f[l] * ul[l]);
            f[l] = q.hi;
        }
    double rh[L], rl[L], ph[L], pl[L];
    for (std::size_t l = 0; l < L; ++l) {
        const Wide d = twoSum(y[l], -f[l]);
        const Wide r = twoSum(d.hi, d.lo - fe[l]);
        rh[l] = r.hi * keep[l];
        rl[l] = r.lo * keep[l];
        ph[l] = 1.0;
        pl[l] = 0.0;
    }
    for (std::size_t k = 0; k < size; ++k) {
        for (std::size_t l = 0; l < L; ++l) {
            const double term = ph[l] * rh[l];
            const double termError = std::fma(ph[l], rh[l], -term) + (ph[l] * rl[l] + pl[l] * rh[l]);
            const Wide q = twoSum(S[k * L + l], term);
            S[k * L + l] = q.hi;
            E[k * L + l] += q.lo + termError;
        }
        if (k + 1 < size)
            for (std::size_t l = 0; l < L; ++l) {
                const Wide power = product(Wide{ph[l], pl[l]}, Wide{uh[l], ul[l]});
                ph[l] = power.hi;
                pl[l] = power.lo;
            }
    }
}

// The gradient's sums over the points [first, last) of points (x0, y0, x1,
// ...), added to sum and sumErrors (size values each). The points past the
// last whole group of lanes go through the lanes as copies, the lanes left
// over reading x = t and adding nothing.
KRO_FMA_KERNEL_CLONES
void gradientSums(const double* points, std::size_t first, std::size_t last, double xScale, double yScale,
                  const double* modelHi, const double* modelLo, std::size_t size, double t, double* sum,
                  double* sumErrors)
{
    constexpr std::size_t L = kGradientLanes;
    std::vector<double> laneSums(size * L, 0.0), laneErrors(size * L, 0.0);
    double* const S = laneSums.data();
    double* const E = laneErrors.data();
    double all[L];
    for (std::size_t l = 0; l < L; ++l)
        all[l] = 1.0;
    std::size_t i = first;
    for (; i + L <= last; i += L)
        gradientLanes(points + 2 * i, xScale, yScale, all, modelHi, modelLo, size, t, S, E);
    if (i < last) {
        double p[2 * L], keep[L];
        for (std::size_t l = 0; l < L; ++l) {
            const bool in = i + l < last;
            p[2 * l] = in ? points[2 * (i + l)] : t / xScale;
            p[2 * l + 1] = in ? points[2 * (i + l) + 1] : 0.0;
            keep[l] = in ? 1.0 : 0.0;
        }
        gradientLanes(p, xScale, yScale, keep, modelHi, modelLo, size, t, S, E);
    }
    for (std::size_t k = 0; k < size; ++k)
        for (std::size_t l = 0; l < L; ++l) {
            const Wide q = twoSum(sum[k], S[k * L + l]);
            sum[k] = q.hi;
            sumErrors[k] += q.lo + E[k * L + l];
        }
}

// The gradient of a fit: the sum over the points of (x - t)^k times y less
// the model there (count points x0, y0, x1, ..., x taken times xScale and y
// times yScale, powers of two), each in double-double from y itself, x - t and the model's coefficients
// (model(k) of (x - t)^k), so that it is known to about the square of the
// rounding unit even where the residuals are large. (x - t is not a double
// where x lies below t / 2 or above 2 t: rounded, it would move the points
// by up to half a step of the doubles, and the fit with them.) The model by
// Horner's rule with its rounding errors gathered in a second Horner sum,
// the gradient's sums with theirs gathered beside them: each term's error
// in a double, as it needs only the precision of a double. Stops soon when
// cancel turns true.
std::vector<double> gradientOfFit(const double* points, std::size_t count, double xScale, double yScale,
                                  const std::vector<Wide>& model, double t, const std::atomic<bool>* cancel)
{
    const std::size_t size = model.size();
    const std::size_t ranges = (count + kPassGrain - 1) / kPassGrain;
    std::vector<double> modelHi(size), modelLo(size);
    for (std::size_t k = 0; k < size; ++k) {
        modelHi[k] = model[k].hi;
        modelLo[k] = model[k].lo;
    }
    // Each range's sums and their errors, added in range order after.
    std::vector<double> sums(ranges * size, 0.0), errors(ranges * size, 0.0);
    kro::parallelForRanges(
        count, kPassGrain,
        [&](std::size_t first, std::size_t last) {
            const std::size_t task = first / kPassGrain;
            gradientSums(points, first, last, xScale, yScale, modelHi.data(), modelLo.data(), size, t,
                         sums.data() + task * size, errors.data() + task * size);
        },
        cancel, kro::threadsFor(count * size, kPassWorkPerThread));
    std::vector<double> sum(size, 0.0), sumErrors(size, 0.0);
    for (std::size_t task = 0; task < ranges; ++task)
        for (std::size_t k = 0; k < size; ++k) {
            const Wide q = twoSum(sum[k], sums[task * size + k]);
            sum[k] = q.hi;
            sumErrors[k] += q.lo + errors[task * size + k];
        }
    std::vector<double> gradient(size);
    for (std::size_t k = 0; k < size; ++k)
        gradient[k] = sum[k] + sumErrors[k];
    return gradient;
}

// A fit made on x and y scaled by powers of two (model.xScale, yScale),
// before its coefficients go back to the units of x and y.
struct ScaledFit {
    PolynomialModel model;           // order, scales, scaledT, scaledCentred
    std::vector<double> scaledPlain; // coefficients of (x xScale)^i, of y yScale
    Noise noise;                     // how far rounding may have moved each
    int ex = 0, ey = 0;              // the exponents of the two scales
    double largestX = 0.0;           // the largest |x xScale|
    double spread = 0.0;             // the largest |x xScale - scaledT|
};

// Fits order n to the points whose x and y are both finite (the others
// counted in the model's leftOut). Throws std::invalid_argument where fewer
// than n + 1 distinct x are there.
ScaledFit scaledFit(const std::vector<double>& points, int n, FitControl* control)
{
    // The distinct x values, counted up to the n + 1 a fit needs.
    std::vector<double> xs;
    const std::size_t wanted = static_cast<std::size_t>(std::max(n, 0)) + 1;
    double largestX = 0.0, largestY = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        if (std::isfinite(points[i]) && std::isfinite(points[i + 1])) {
            ++count;
            if (xs.size() < wanted && std::find(xs.begin(), xs.end(), points[i]) == xs.end())
                xs.push_back(points[i]);
            largestX = std::max(largestX, std::fabs(points[i]));
            largestY = std::max(largestY, std::fabs(points[i + 1]));
        }
    }
    const auto distinct = static_cast<std::ptrdiff_t>(xs.size());
    if (n < 1 || distinct < n + 1)
        throw std::invalid_argument("A polynomial of order " + std::to_string(n) + " needs at least "
                                    + std::to_string(n + 1) + " points with different x; the curve has "
                                    + std::to_string(distinct) + ".");
    // The points fitted, read where they are when all are finite (a copy of
    // a large curve took as long as the fit: its new pages cost more than
    // the passes over them).
    std::vector<double> finite;
    const double* source = points.data();
    if (count < points.size() / 2) {
        finite.reserve(2 * count);
        for (std::size_t i = 0; i + 1 < points.size(); i += 2)
            if (std::isfinite(points[i]) && std::isfinite(points[i + 1])) {
                finite.push_back(points[i]);
                finite.push_back(points[i + 1]);
            }
        source = finite.data();
    }

    // Scaled, no sum of powers of x or of products with y overflows or
    // underflows, and no digit changes (but of subnormal values, which are
    // then far below the largest).
    ScaledFit f;
    PolynomialModel& m = f.model;
    m.order = n;
    m.leftOut = points.size() / 2 - count;
    m.xScale = kro::scaleFor(largestX);
    m.yScale = kro::scaleFor(largestY);
    const kro::CompensatedSum ySum = kro::sumValues(source + 1, count, 2, m.yScale).sum;
    // The first pass fits y less its mean: a constant leaves nothing to fit,
    // so every coefficient but the constant term comes out exactly 0. What
    // it leaves over is taken of y itself, so that no digit of y is lost to
    // the subtraction.
    const double yMean = ySum.over(static_cast<double>(count));
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    // The coefficients of (x - t)^i summed over the passes with the digits
    // the sums lose.
    std::vector<kro::CompensatedSum> centredSum(size);
    std::vector<double> centred;
    // The x stay as they are from pass to pass: their matrix is factored once.
    const std::atomic<bool>* const cancel = control ? &control->cancel : nullptr;
    const PolynomialFitter fitter(source, count, m.xScale, n, cancel);
    const double t = fitter.mean();
    // Each pass fits what the earlier ones left over. Such passes settle
    // where the rounding of the matrix and of the residuals leaves them, off
    // exact least squares by rounding steps of the residuals times the
    // condition squared: next to nothing where the data lie close to a
    // polynomial, but elsewhere more than the terms far from x = 0 can bear
    // (the coefficient of x^j takes those of (x - t)^k times t^(k - j)). So
    // where the matrix allows it (a pass by the gradient shrinks the error
    // by the condition squared times the rounding unit, here at most 1/16),
    // the last two passes are taken by the gradient, from y itself in
    // double-double: they come to exact least squares. Where the normal
    // equations are solved, every pass is taken by the gradient (the first
    // of the model yMean): one pass over the points each, writing nothing.
    Settled settled;
    settled.corrections.assign(size, 0.0);
    settled.condition = fitter.condition();
    constexpr double eps = std::numeric_limits<double>::epsilon();
    settled.byGradient = settled.condition * settled.condition * eps <= 1.0 / 16;
    const bool everyPassByGradient = settled.byGradient && fitter.normalEquations();
    // Else the passes not by the gradient leave what they fitted over in a
    // scaled copy of the points.
    std::vector<double> work;
    if (!everyPassByGradient) {
        work.resize(2 * count);
        for (std::size_t i = 0; i < count; ++i) {
            work[2 * i] = source[2 * i] * m.xScale;
            work[2 * i + 1] = source[2 * i + 1] * m.yScale;
        }
    }
    for (int pass = 0; pass < kFitPasses; ++pass) {
        const bool gradientPass = everyPassByGradient || (settled.byGradient && pass >= kFitPasses - 2);
        if (gradientPass) {
            std::vector<Wide> model(size);
            for (std::size_t k = 0; k < size; ++k)
                model[k] = twoSum(centredSum[k].hi, centredSum[k].lo);
            model[0] = add(model[0], Wide{yMean, 0.0});
            fitter.solveGradient(gradientOfFit(source, count, m.xScale, m.yScale, model, t, cancel), centred);
        } else {
            fitter.solve(work, centred, pass == 0 ? yMean : 0.0);
            // y less the fit, the fit taken in double-double: the next pass
            // sees what this one left over to below the last digit of y (a
            // pass by the gradient takes y itself).
            if (!(settled.byGradient && pass + 1 >= kFitPasses - 2)) {
                const Wide constant = twoSum(centred[0], pass == 0 ? yMean : 0.0);
                kro::parallelForRanges(
                    count, kPassGrain,
                    [&](std::size_t first, std::size_t last) {
                        for (std::size_t i = 2 * first; i < 2 * last; i += 2) {
                            const double u = work[i] - t;
                            Wide f{centred[n], 0.0};
                            for (std::size_t k = size - 1; k-- > 1;)
                                f = add(times(f, u), Wide{centred[k], 0.0});
                            f = add(times(f, u), constant);
                            const Wide r = add(Wide{work[i + 1], 0.0}, Wide{-f.hi, -f.lo});
                            work[i + 1] = r.hi + r.lo;
                        }
                    },
                    cancel, kro::threadsFor(count * size, kPassWorkPerThread));
            }
        }
        // What is left of a coefficient after the last passes is what they
        // could not settle: after a pass by the gradient, a small part of
        // its correction.
        const bool tells = settled.byGradient ? pass == kFitPasses - 1 : pass >= kFitPasses - 2;
        for (std::size_t i = 0; i < size; ++i) {
            centredSum[i].add(centred[i]);
            if (tells)
                settled.corrections[i] += std::fabs(centred[i]);
        }
        if (control)
            ++control->passesDone;
    }
    if (!settled.byGradient)
        for (std::size_t i = 1; i < work.size(); i += 2)
            settled.largestResidual = std::max(settled.largestResidual, std::fabs(work[i]));
    centredSum[0].add(yMean);
    m.scaledCentred.resize(size);
    for (std::size_t i = 0; i < size; ++i)
        m.scaledCentred[i] = centredSum[i].value();
    f.scaledPlain = powersOfX(centredSum, t);
    f.spread = fitter.spread();
    f.largestX = largestX * m.xScale;
    f.noise = coefficientNoise(f.spread, m.scaledCentred, settled, t, largestY * m.yScale);
    m.scaledT = t;
    m.t = t / m.xScale;
    f.ex = std::ilogb(m.xScale);
    f.ey = std::ilogb(m.yScale);
    return f;
}
} // namespace

namespace {
// Whether the power form, evaluated at the data, may lose digits of the fit
// that the form about t keeps: the rounding of its coefficients alone may
// move it by a rounding unit of the sum of its terms' magnitudes at the
// largest |x|; over a billionth of the fit's size (the same sum of the
// centred terms at the largest |x - t|), the power form no longer gives the
// fit. Near x = 0 the two sums are alike; at x of 1e6 a few units apart a
// cubic's terms are 1e18 times the fit.
bool plainLosesDigits(const ScaledFit& f)
{
    constexpr double eps = std::numeric_limits<double>::epsilon();
    double plain = 0.0, centred = 0.0, xPower = 1.0, uPower = 1.0;
    for (std::size_t i = 0; i < f.scaledPlain.size(); ++i) {
        plain += std::fabs(f.scaledPlain[i]) * xPower;
        centred += std::fabs(f.model.scaledCentred[i]) * uPower;
        xPower *= f.largestX;
        uPower *= f.spread;
    }
    return eps * plain > 1e-9 * centred;
}
} // namespace

PolynomialModel fitPolynomial(const std::vector<double>& points, int n, FitControl* control)
{
    ScaledFit f = scaledFit(points, n, control);
    PolynomialModel& m = f.model;
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    for (std::size_t i = 0; i < size; ++i)
        if (!std::isfinite(m.scaledCentred[i]))
            throw std::invalid_argument("The fitted polynomial is no number: its " + powerName(i, true)
                                        + " is not finite.");
    // Back to the units of x and y: the coefficient of x^i takes
    // xScale^i / yScale. From the highest power down, so that a refusal
    // names the one that matters most. A coefficient that the rounding
    // errors of the fit may have taken beyond from 0 is no ground for a
    // refusal: it becomes 0, and a refusal names a power whose coefficient
    // lies beyond for certain.
    m.centred.resize(size);
    m.plain.resize(size);
    for (std::size_t i = size; i-- > 0;) {
        const int e = static_cast<int>(i) * f.ex - f.ey;
        const Unscaled plain = unscaled(f.scaledPlain[i], f.noise.plain[i], e, i, false);
        const Unscaled centred = unscaled(m.scaledCentred[i], f.noise.centred[i], e, i, true);
        m.plain[i] = plain.refusal.empty() ? plain.value : 0.0;
        m.centred[i] = centred.refusal.empty() ? centred.value : 0.0;
        if (!plain.refusal.empty() && plain.certain && m.plainRefusal.empty())
            m.plainRefusal = plain.refusal;
        if (!centred.refusal.empty() && centred.certain && m.centredRefusal.empty())
            m.centredRefusal = centred.refusal;
    }
    m.plainLosesDigits = m.plainRefusal.empty() && plainLosesDigits(f);
    return m;
}

std::size_t pointsLeftOutOfFit(const std::vector<double>& points)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
        n += !(std::isfinite(points[i]) && std::isfinite(points[i + 1]));
    return n;
}

double leadingCoefficient(const std::vector<double>& points, int n, double factor)
{
    std::optional<ScaledFit> f;
    try {
        f = scaledFit(points, n, nullptr);
    } catch (const std::invalid_argument&) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The coefficient of (x - t)^n is that of x^n. Taken times the factor
    // before the scaling goes back, so that only a result beyond the
    // doubles overflows.
    const double c = f->model.scaledCentred[static_cast<std::size_t>(n)] * factor;
    const double v = std::ldexp(c, n * f->ex - f->ey);
    if (c != 0.0 && std::fabs(v) < std::numeric_limits<double>::min())
        return std::numeric_limits<double>::quiet_NaN();
    return v;
}

namespace {
// Each coefficient as the shortest text that reads back as exactly that
// double: far from x = 0 the terms cancel, and fewer digits would give an
// equation that no longer evaluates to the fitted values.
QString shortestText(double v)
{
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v + 0.0);
    return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
}

// Every digit of a double, as a decimal that is exactly that value: the
// centre of an equation printed about it must be the very value the terms
// were taken about (61000.123245 is 2.5e-12 from the double it reads back
// as, and far from zero the terms of (x - x0)^k take that difference times
// their slopes).
QString exactText(double v)
{
    char buf[800];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v + 0.0, std::chars_format::general, 767);
    return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
}

// "2x^2 - 0.5x + 1" of the coefficients c(k) of variable^k, highest first.
QString termsOf(const std::vector<double>& c, const QString& variable)
{
    const int n = static_cast<int>(c.size()) - 1;
    auto power = [&](int k) {
        return k == 0 ? QString() : k == 1 ? variable : variable + QLatin1Char('^') + QString::number(k);
    };
    QString text = shortestText(c[n]) + power(n);
    for (int k = n - 1; k >= 0; --k)
        text += (c[k] < 0 ? QStringLiteral(" - ") + shortestText(std::fabs(c[k]))
                          : QStringLiteral(" + ") + shortestText(c[k]))
                + power(k);
    return text;
}
} // namespace

QString polynomialEquation(int id, const PolynomialModel& model, bool removed)
{
    const QString head = QCoreApplication::translate("Plotter", "C%1: %2olynomial equation")
                             .arg(id + 1)
                             .arg(removed ? QStringLiteral("Removed p") : QStringLiteral("P"));
    const QString scale = QCoreApplication::translate("Plotter", " at this scale of x and y");
    QString text = head;
    if (model.plainRefusal.empty())
        text += QStringLiteral(": f(x) = ") + termsOf(model.plain, QStringLiteral("x"));
    else
        text += QCoreApplication::translate("Plotter", ": none in powers of x: %1%2; x or y in other units, nearer "
                                                       "to 1 (\"mulx\", \"mul\"), give it in powers of x.")
                    .arg(QString::fromStdString(model.plainRefusal), scale);
    if (model.plainRefusal.empty() && !model.plainLosesDigits)
        return text;
    // (Where no equation is taken about x0, the shortest text of it does.)
    const bool centred = model.centredRefusal.empty();
    text += QLatin1Char('\n') + head
            + QCoreApplication::translate("Plotter", " about x0 = %1")
                  .arg(centred ? exactText(model.t) : shortestText(model.t));
    if (!centred)
        return text + QStringLiteral(": none: ") + QString::fromStdString(model.centredRefusal) + scale
               + QLatin1Char('.');
    text += QStringLiteral(": f(x) = ") + termsOf(model.centred, QStringLiteral("(x - x0)"));
    if (model.plainLosesDigits)
        text += QCoreApplication::translate("Plotter", " (the power form above loses digits at these x)");
    return text;
}

std::vector<double> fittedPoints(const PolynomialModel& model, const std::vector<double>& points, FitUse use)
{
    std::vector<double> out(points.size() - points.size() % 2);
    for (std::size_t i = 0; i < out.size(); i += 2) {
        const double x = points[i], y = points[i + 1];
        out[i] = x;
        if (!std::isfinite(x)) {
            out[i + 1] = use == FitUse::Overlay ? std::numeric_limits<double>::quiet_NaN() : y;
            continue;
        }
        // A point left out of the fit keeps its y where the fit replaces
        // or detrends the data.
        if (use != FitUse::Overlay && !std::isfinite(y)) {
            out[i + 1] = y;
            continue;
        }
        const bool detrend = use == FitUse::Detrend;
        out[i + 1] = detrend ? model.detrended(x, y) : model(x);
        if (!std::isfinite(out[i + 1]) && (!detrend || std::isfinite(y)))
            throw std::runtime_error(std::string(detrend ? "y less the fitted polynomial" : "The fitted polynomial")
                                     + " lies beyond the largest number at x = " + shortestText(x).toStdString()
                                     + "; the curve is left as it was.");
    }
    return out;
}
