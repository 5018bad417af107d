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
#include "core/parallelfor.h"
#include "core/polyfit.h"

double PolynomialModel::operator()(double x) const
{
    const bool scaled = !scaledCentred.empty();
    const std::vector<double>& c = scaled ? scaledCentred : centred;
    const double u = scaled ? x * xScale - scaledT : x - t;
    double f = 0.0;
    for (std::size_t i = c.size(); i-- > 0;)
        f = f * u + c[i];
    return scaled ? f / yScale : f;
}

namespace {
std::string powerName(std::size_t i)
{
    return i == 0 ? std::string("The constant term") : i == 1 ? std::string("The coefficient of x")
                                                               : "The coefficient of x^" + std::to_string(i);
}

// c times 2^e, the coefficient of x^i of the unscaled polynomial, or why
// it is refused: where it is no number, or where the scaling back takes it
// past the largest double or below the smallest one of full precision.
// certain: c lies further from 0 than the rounding errors of the fit (noise)
// could have taken a coefficient that is 0 or well inside the doubles.
struct Unscaled {
    double value = 0.0;
    std::string refusal;
    bool certain = true;
};

Unscaled unscaled(double c, double noise, int e, std::size_t i)
{
    const std::string advice = " at this scale of x and y; x or y in other units, nearer to 1 (\"mulx\", "
                               "\"mul\"), can be fitted.";
    Unscaled u;
    if (!std::isfinite(c)) {
        u.refusal = powerName(i) + " of the fitted polynomial is no number.";
        return u;
    }
    u.value = std::ldexp(c, e);
    u.certain = std::fabs(c) > noise;
    if (!std::isfinite(u.value))
        u.refusal = powerName(i) + " of the fitted polynomial lies beyond the largest number" + advice;
    else if (std::fabs(u.value) < std::numeric_limits<double>::min()
             && std::fabs(c) >= std::numeric_limits<double>::min())
        u.refusal = powerName(i) + " of the fitted polynomial lies below the smallest number of full precision"
                    + advice;
    return u;
}
} // namespace

namespace {
// A double-double number hi + lo, |lo| at most half an ulp of hi.
struct Wide {
    double hi = 0.0, lo = 0.0;
};

Wide twoSum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

Wide add(Wide a, Wide b)
{
    const Wide s = twoSum(a.hi, b.hi);
    return twoSum(s.hi, s.lo + a.lo + b.lo);
}

Wide times(Wide a, double b)
{
    const double p = a.hi * b;
    return twoSum(p, std::fma(a.hi, b, -p) + a.lo * b);
}

Wide product(Wide a, Wide b)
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
// powers of x as c(k) is.
std::vector<double> coefficientNoise(const std::vector<double>& points, const std::vector<double>& c,
                                     const Settled& settled, double t, double largestY)
{
    constexpr double eps = std::numeric_limits<double>::epsilon();
    double spread = 0.0;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
        spread = std::max(spread, std::fabs(points[i] - t));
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
    return noise;
}

// The passes take the points in ranges of this many, shared out among
// threads where there are many points (a thread for every
// kPassWorkPerThread points times powers); the gradient's sums of the
// ranges are added in range order, so that a fit has the same bits on one
// core and on many.
constexpr std::size_t kPassGrain = std::size_t(1) << 15;
constexpr std::size_t kPassWorkPerThread = std::size_t(1) << 18;

// The gradient of a fit: the sum over the points of (x - t)^k times y less
// the model there (x from points, y from ys), each in double-double from y
// itself, x - t and the model's coefficients (model(k) of (x - t)^k), so
// that it is known to about the square of the rounding unit even where the
// residuals are large. (x - t is not a double where x lies below t / 2 or
// above 2 t: rounded, it would move the points by up to half a step of the
// doubles, and the fit with them.) The model by Horner's rule with its
// rounding errors gathered in a second Horner sum, the gradient's sums
// with theirs gathered beside them: each term's error in a double, as it
// needs only the precision of a double. Stops soon when cancel turns true.
std::vector<double> gradientOfFit(const std::vector<double>& points, const std::vector<double>& ys,
                                  const std::vector<Wide>& model, double t, const std::atomic<bool>* cancel)
{
    const std::size_t size = model.size();
    const std::size_t count = ys.size();
    const std::size_t ranges = (count + kPassGrain - 1) / kPassGrain;
    // Each range's sums and their errors, added in range order after.
    std::vector<double> sums(ranges * size, 0.0), errors(ranges * size, 0.0);
    const auto range = [&](std::size_t task) {
        double* const sum = sums.data() + task * size;
        double* const sumErrors = errors.data() + task * size;
        const std::size_t end = std::min(count, (task + 1) * kPassGrain);
        for (std::size_t i = task * kPassGrain; i < end; ++i) {
            const Wide u = twoSum(points[2 * i], -t);
            double f = model[size - 1].hi, fError = model[size - 1].lo;
            for (std::size_t k = size - 1; k-- > 0;) {
                const double p = f * u.hi;
                const Wide q = twoSum(p, model[k].hi);
                fError = fError * u.hi + (std::fma(f, u.hi, -p) + q.lo + model[k].lo + f * u.lo);
                f = q.hi;
            }
            const Wide d = twoSum(ys[i], -f);
            const Wide r = twoSum(d.hi, d.lo - fError);
            Wide power{1.0, 0.0};
            for (std::size_t k = 0; k < size; ++k) {
                const double term = power.hi * r.hi;
                const double termError = std::fma(power.hi, r.hi, -term) + (power.hi * r.lo + power.lo * r.hi);
                const Wide q = twoSum(sum[k], term);
                sum[k] = q.hi;
                sumErrors[k] += q.lo + termError;
                if (k + 1 < size)
                    power = product(power, u);
            }
        }
    };
    kro::parallelFor(ranges, range, cancel, kro::threadsFor(count * size, kPassWorkPerThread));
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
    std::vector<double> noise;       // how far rounding may have moved each
    int ex = 0, ey = 0;              // the exponents of the two scales
};

// Fits order n to the points whose x and y are both finite (with
// everyValue, only where every x and y is: otherwise nullopt). Throws
// std::invalid_argument where fewer than n + 1 distinct x are there.
std::optional<ScaledFit> scaledFit(const std::vector<double>& points, int n, bool everyValue, FitControl* control)
{
    std::vector<double> work;
    work.reserve(points.size());
    // The distinct x values, counted up to the n + 1 a fit needs.
    std::vector<double> xs;
    double largestX = 0.0, largestY = 0.0;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        if (std::isfinite(points[i]) && std::isfinite(points[i + 1])) {
            work.push_back(points[i]);
            work.push_back(points[i + 1]);
            if (xs.size() < static_cast<std::size_t>(std::max(n, 0)) + 1
                && std::find(xs.begin(), xs.end(), points[i]) == xs.end())
                xs.push_back(points[i]);
            largestX = std::max(largestX, std::fabs(points[i]));
            largestY = std::max(largestY, std::fabs(points[i + 1]));
        } else if (everyValue) {
            return std::nullopt;
        }
    }
    const auto distinct = static_cast<std::ptrdiff_t>(xs.size());
    if (n < 1 || distinct < n + 1)
        throw std::invalid_argument("A polynomial of order " + std::to_string(n) + " needs at least "
                                    + std::to_string(n + 1) + " points with different x; the curve has "
                                    + std::to_string(distinct) + ".");

    // Scaled, no sum of powers of x or of products with y overflows or
    // underflows, and no digit changes (but of subnormal values, which are
    // then far below the largest).
    ScaledFit f;
    PolynomialModel& m = f.model;
    m.order = n;
    m.xScale = kro::scaleFor(largestX);
    m.yScale = kro::scaleFor(largestY);
    kro::CompensatedSum ySum;
    for (std::size_t i = 0; i + 1 < work.size(); i += 2) {
        work[i] *= m.xScale;
        work[i + 1] *= m.yScale;
        ySum.add(work[i + 1]);
    }
    // The first pass fits y less its mean: a constant leaves nothing to fit,
    // so every coefficient but the constant term comes out exactly 0. What
    // it leaves over is taken of y itself, so that no digit of y is lost to
    // the subtraction.
    const double yMean = ySum.over(static_cast<double>(work.size() / 2));
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    // The coefficients of (x - t)^i summed over the passes with the digits
    // the sums lose.
    std::vector<kro::CompensatedSum> centredSum(size);
    std::vector<double> centred;
    // The x stay as they are from pass to pass: their matrix is factored once.
    const std::atomic<bool>* const cancel = control ? &control->cancel : nullptr;
    const PolynomialFitter fitter(work, n, cancel);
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
    // double-double: they come to exact least squares.
    Settled settled;
    settled.corrections.assign(size, 0.0);
    settled.condition = fitter.condition();
    constexpr double eps = std::numeric_limits<double>::epsilon();
    settled.byGradient = settled.condition * settled.condition * eps <= 1.0 / 16;
    std::vector<double> ys;
    if (settled.byGradient) {
        ys.reserve(work.size() / 2);
        for (std::size_t i = 1; i < work.size(); i += 2)
            ys.push_back(work[i]);
    }
    for (int pass = 0; pass < kFitPasses; ++pass) {
        const bool gradientPass = settled.byGradient && pass >= kFitPasses - 2;
        if (gradientPass) {
            std::vector<Wide> model(size);
            for (std::size_t k = 0; k < size; ++k)
                model[k] = twoSum(centredSum[k].hi, centredSum[k].lo);
            model[0] = add(model[0], Wide{yMean, 0.0});
            fitter.solveGradient(gradientOfFit(work, ys, model, t, cancel), centred);
        } else {
            fitter.solve(work, centred, pass == 0 ? yMean : 0.0);
            // y less the fit, the fit taken in double-double: the next pass
            // sees what this one left over to below the last digit of y (a
            // pass by the gradient takes y itself).
            if (!(settled.byGradient && pass + 1 >= kFitPasses - 2)) {
                const Wide constant = twoSum(centred[0], pass == 0 ? yMean : 0.0);
                const std::size_t count = work.size() / 2;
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
    for (std::size_t i = 1; i < work.size(); i += 2)
        settled.largestResidual = std::max(settled.largestResidual, std::fabs(work[i]));
    centredSum[0].add(yMean);
    m.scaledCentred.resize(size);
    for (std::size_t i = 0; i < size; ++i)
        m.scaledCentred[i] = centredSum[i].value();
    f.scaledPlain = powersOfX(centredSum, t);
    f.noise = coefficientNoise(work, m.scaledCentred, settled, t, largestY * m.yScale);
    m.scaledT = t;
    m.t = t / m.xScale;
    f.ex = std::ilogb(m.xScale);
    f.ey = std::ilogb(m.yScale);
    return f;
}
} // namespace

PolynomialModel fitPolynomial(const std::vector<double>& points, int n, FitControl* control)
{
    ScaledFit f = *scaledFit(points, n, false, control);
    PolynomialModel& m = f.model;
    // Back to the units of x and y: the coefficient of x^i takes
    // xScale^i / yScale.
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    m.centred.resize(size);
    m.plain.resize(size);
    // From the highest power down, so that a refusal names the one that
    // matters most. A coefficient that the rounding errors of the fit may
    // have taken beyond from 0 is no ground for a refusal: it becomes 0, and
    // a refusal names a power whose coefficient lies beyond for certain.
    for (std::size_t i = size; i-- > 0;) {
        const int e = static_cast<int>(i) * f.ex - f.ey;
        const Unscaled u = unscaled(f.scaledPlain[i], f.noise[i], e, i);
        if (!u.refusal.empty() && u.certain)
            throw std::invalid_argument(u.refusal);
        m.plain[i] = u.refusal.empty() ? u.value : 0.0;
        m.centred[i] = std::ldexp(m.scaledCentred[i], e);
    }
    return m;
}

double leadingCoefficient(const std::vector<double>& points, int n, double factor)
{
    std::optional<ScaledFit> f;
    try {
        f = scaledFit(points, n, true, nullptr);
    } catch (const std::invalid_argument&) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (!f)
        return std::numeric_limits<double>::quiet_NaN();
    // The coefficient of (x - t)^n is that of x^n. Taken times the factor
    // before the scaling goes back, so that only a result beyond the
    // doubles overflows.
    const double c = f->model.scaledCentred[static_cast<std::size_t>(n)] * factor;
    const double v = std::ldexp(c, n * f->ex - f->ey);
    if (c != 0.0 && std::fabs(v) < std::numeric_limits<double>::min())
        return std::numeric_limits<double>::quiet_NaN();
    return v;
}

QString polynomialEquation(int id, const PolynomialModel& model, bool removed)
{
    // Each coefficient as the shortest text that reads back as exactly that
    // double: far from x = 0 the terms cancel, and fewer digits would give
    // an equation that no longer evaluates to the fitted values.
    auto g = [](double v) {
        char buf[64];
        const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v + 0.0);
        return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
    };
    const int n = model.order;
    const std::vector<double>& D = model.plain;
    QString text = QCoreApplication::translate("Plotter", "C%1: %2olynomial equation: f(x) = ")
                       .arg(id + 1)
                       .arg(removed ? QStringLiteral("Removed p") : QStringLiteral("P"));
    if (n == 1)
        text += g(D[1]) + QLatin1Char('x');
    else
        text += g(D[n]) + QStringLiteral("x^") + QString::number(n);
    for (int k = n - 1; k >= 0; --k) {
        text += D[k] < 0 ? QStringLiteral(" - ") + g(std::fabs(D[k])) : QStringLiteral(" + ") + g(D[k]);
        if (k >= 1)
            text += QLatin1Char('x');
        if (k >= 2)
            text += QLatin1Char('^') + QString::number(k);
    }
    return text;
}
