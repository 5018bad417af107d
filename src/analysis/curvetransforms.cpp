#include "analysis/curvetransforms.h"

#include "core/curvedata.h"
#include "core/onepass.h"
#include "core/recycledvalues.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace transforms {

namespace {

void requireEven(const std::vector<double>& points)
{
    if (points.size() % 2 != 0)
        throwCorruptCurve();
}

// The slope at x(a) of the parabola through the points a, b, c (each end of
// a curve takes its own three): the central difference between b and the
// parabola's value one step beyond a, written in the slopes of the two
// chords, so that three equal values give 0 exactly.
double parabolaSlope(const double* p, std::size_t a, std::size_t b, std::size_t c)
{
    const double xa = p[2 * a], xb = p[2 * b], xc = p[2 * c];
    const double ab = (p[2 * b + 1] - p[2 * a + 1]) / (xb - xa);
    const double bc = (p[2 * c + 1] - p[2 * b + 1]) / (xc - xb);
    return ab - (xb - xa) * ((bc - ab) / (xc - xa));
}

} // namespace

namespace {
// Whether (y - lo) * scale + a, scale = (b - a) / (hi - lo), can be taken as
// it stands: the spans and the scale are numbers (a normal one, so that no
// digits are lost) and the bounds small enough that no product or sum on
// the way overflows.
bool plainScale(double lo, double hi, double a, double b)
{
    constexpr double quarter = std::numeric_limits<double>::max() / 4;
    const double scale = (b - a) / (hi - lo);
    return std::isfinite(hi - lo) && std::fabs(scale) >= std::numeric_limits<double>::min() && std::isfinite(scale)
           && std::fabs(a) <= quarter && std::fabs(b) <= quarter;
}

// y's place between lo and hi, 0 to 1, then the point as far between a and
// b (std::lerp: a at 0 and b at 1 exactly, never beyond them). Where the
// span overflows (-1.7e308 to 1.7e308) the values are halved before they
// are subtracted. An infinite y stays infinite, on its side of the range.
double scaledBetween(double y, double lo, double hi, double a, double b)
{
    if (std::isnan(y))
        return y;
    if (std::isinf(y))
        return (y > 0) == (b >= a) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    const double span = hi - lo;
    const double t = std::isfinite(span) ? (y - lo) / span : (y * 0.5 - lo * 0.5) / (hi * 0.5 - lo * 0.5);
    return std::lerp(a, b, t);
}

// The scaling of normalizedY from the extremes of the finite y.
template <typename Result>
Result normalizedFrom(const double* points, std::size_t count, double lo, double hi, double a, double b)
{
    if (plainScale(lo, hi, a, b)) {
        // The rounded scale may carry the largest y an ulp past b, and
        // values near it too: hi gives b itself, and the values between
        // the extremes stay between the bounds (lo gives a as it stands).
        const double scale = (b - a) / (hi - lo);
        const double least = std::min(a, b), most = std::max(a, b);
        return onepass::mappedY<Result>(points, count, [=](std::size_t, double y) {
            const double v = (y - lo) * scale + a;
            if (y > lo && y < hi)
                return v < least ? least : (v > most ? most : v);
            return y == hi ? b : v; // an infinite y stays infinite
        });
    }
    return onepass::mappedY<Result>(
        points, count, [lo, hi, a, b](std::size_t, double y) { return scaledBetween(y, lo, hi, a, b); });
}

void orderedRange(double& a, double& b)
{
    if (a == b) {
        a = -1;
        b = 1;
    }
}
} // namespace

std::vector<double> normalizedY(const std::vector<double>& points, double a, double b)
{
    requireEven(points);
    orderedRange(a, b);
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (std::size_t i = 1; i < points.size(); i += 2) {
        const double y = points[i];
        if (!std::isfinite(y))
            continue;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    if (!(hi > lo))
        return {};
    return normalizedFrom<std::vector<double>>(points.data(), points.size() / 2, lo, hi, a, b);
}

CurveValues normalizedValues(const CurveValues& points, double a, double b)
{
    requireEven(points);
    orderedRange(a, b);
    // The summary's extremes of y are those of the finite y, the first of
    // equal ones kept, as the loop above finds them.
    const CurveSummary::Extent y = points.summary().y;
    if (!y.any || !(y.max > y.min))
        return {};
    return normalizedFrom<CurveValues>(points.data(), points.size() / 2, y.min, y.max, a, b);
}

bool normalizeY(std::vector<double>& points, double a, double b)
{
    std::vector<double> result = normalizedY(points, a, b);
    if (result.empty())
        return false;
    points = std::move(result);
    return true;
}

namespace {
// y - m - rest rounded once: y - m with its rounding error (two-sum), the
// error less rest added last.
inline double minusSplit(double y, double m, double rest)
{
    const double s = y - m;
    const double b = s - y;
    const double e = (y - (s - b)) + (-m - b);
    // (s alone where nothing is left to add: -0 - 0 stays -0.)
    return !onepass::finite(s) || e == rest ? s : s + (e - rest);
}

template <typename Result>
Result minusOf(const std::vector<double>& points, double m, double rest)
{
    requireEven(points);
    return onepass::mappedY<Result>(points.data(), points.size() / 2,
                                    [m, rest](std::size_t, double y) { return minusSplit(y, m, rest); });
}
} // namespace

std::vector<double> minusY(const std::vector<double>& points, double m, double rest)
{
    return minusOf<std::vector<double>>(points, m, rest);
}

CurveValues minusYValues(const CurveValues& points, double m, double rest)
{
    return minusOf<CurveValues>(points, m, rest);
}

std::vector<double> cumulativeSum(const std::vector<double>& points, std::size_t* madeNonFinite)
{
    requireEven(points);
    // In order, on this thread: every sum adds to the one before.
    std::vector<double> out = kro::takeValues(points.size());
    const std::size_t n = points.size() / 2;
    const double* p = points.data();
    double* o = out.data();
    double sum = 0;
    std::size_t odd = 0;
    for (std::size_t k = 0; k < n; ++k) {
        o[2 * k] = p[2 * k];
        // y_0 stays as it is (also its sign when it is -0).
        sum = k == 0 ? p[1] : sum + p[2 * k + 1];
        o[2 * k + 1] = sum;
        odd += !onepass::finite(sum);
    }
    if (madeNonFinite) {
        // Up to the first value that is not finite, a sum that is not
        // finite was made too large by the summing (numpy's cumsum gives
        // the same sums).
        std::size_t made = 0;
        for (std::size_t k = 0; odd != 0 && k < n && onepass::finite(p[2 * k + 1]); ++k)
            made += !onepass::finite(o[2 * k + 1]);
        *madeNonFinite = made;
    }
    return out;
}

void cumulativeSumY(std::vector<double>& points) { points = cumulativeSum(points); }

namespace {

// Points per task of the checks below.
constexpr std::size_t kCheckRange = std::size_t(1) << 16;

// The points that give a slope, gathered when some do not: a point whose x
// or y is no number, or whose x came before, gives none. The first point at
// an x keeps it. Notes what was left out and whether x ever runs backwards.
std::vector<double> pointsWithSlopes(const double* p, std::size_t n, DerivativeNotes& notes)
{
    std::vector<unsigned char> keep(n, 0);
    bool ascending = true;
    double before = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = p[2 * i];
        if (!std::isfinite(x) || !std::isfinite(p[2 * i + 1])) {
            ++notes.noSlope;
            continue;
        }
        keep[i] = 1;
        ascending = ascending && x >= before;
        before = x;
    }
    notes.backwards = !ascending;
    if (ascending) {
        // Equal x lie side by side.
        double last = std::numeric_limits<double>::quiet_NaN();
        for (std::size_t i = 0; i < n; ++i) {
            if (!keep[i])
                continue;
            if (p[2 * i] == last) {
                keep[i] = 0;
                ++notes.repeatedX;
            }
            last = p[2 * i];
        }
    } else {
        // Equal x found by sorting the places by x, then by place.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < n; ++i)
            if (keep[i])
                order.push_back(i);
        std::sort(order.begin(), order.end(), [p](std::size_t a, std::size_t b) {
            return p[2 * a] < p[2 * b] || (p[2 * a] == p[2 * b] && a < b);
        });
        for (std::size_t k = 1; k < order.size(); ++k)
            if (p[2 * order[k]] == p[2 * order[k - 1]]) {
                keep[order[k]] = 0;
                ++notes.repeatedX;
            }
    }
    std::vector<double> kept;
    kept.reserve(2 * (n - notes.noSlope - notes.repeatedX));
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) {
            kept.push_back(p[2 * i]);
            kept.push_back(p[2 * i + 1]);
        }
    return kept;
}

// The central differences of points whose x all differ, with the ends from
// the parabolas through the three points at each end; flags a slope that
// is not finite (one that overflowed).
template <typename Result>
Result slopes(const double* p, std::size_t n, std::atomic<bool>& overflow)
{
    auto x = [p](std::size_t i) { return p[2 * i]; };
    auto y = [p](std::size_t i) { return p[2 * i + 1]; };
    const double first = parabolaSlope(p, 0, 1, 2);
    const double last = parabolaSlope(p, n - 1, n - 2, n - 3);
    return onepass::mappedY<Result>(p, n, [&](std::size_t i, double) {
        const double d = i == 0 ? first : i + 1 == n ? last : (y(i + 1) - y(i - 1)) / (x(i + 1) - x(i - 1));
        if (!std::isfinite(d))
            overflow.store(true, std::memory_order_relaxed);
        return d;
    });
}

template <typename Result>
Result derivativeOf(const std::vector<double>& points, DerivativeNotes* notes)
{
    requireEven(points);
    DerivativeNotes local;
    std::size_t n = points.size() / 2;
    const double* p = points.data();
    // Most curves have numbers throughout and x rising: their points are
    // used as they are.
    const bool plain = n < 3 || onepass::detail::everyRange(n, kCheckRange, [p](std::size_t a, std::size_t b) {
        bool ok = true;
        for (std::size_t i = a; i < b; ++i)
            ok &= std::isfinite(p[2 * i + 1]) && std::isfinite(p[2 * i]) && (i == 0 || p[2 * i] > p[2 * i - 2]);
        return ok;
    });
    std::vector<double> kept;
    if (!plain) {
        kept = pointsWithSlopes(p, n, local);
        p = kept.data();
        n = kept.size() / 2;
    }
    local.used = n;
    Result result;
    if (n >= 3) {
        std::atomic<bool> overflow{false};
        result = slopes<Result>(p, n, overflow);
        if (overflow.load()) {
            // Slopes beyond the largest double are left out too.
            const std::vector<double>& d = result;
            std::vector<double> finite;
            finite.reserve(d.size());
            for (std::size_t i = 0; i < n; ++i) {
                if (std::isfinite(d[2 * i + 1])) {
                    finite.push_back(d[2 * i]);
                    finite.push_back(d[2 * i + 1]);
                } else {
                    ++local.noSlope;
                }
            }
            result = Result(std::move(finite));
        }
    }
    if (notes)
        *notes = local;
    return result;
}

} // namespace

std::vector<double> derivative(const std::vector<double>& points, DerivativeNotes* notes)
{
    return derivativeOf<std::vector<double>>(points, notes);
}

CurveValues derivativeValues(const CurveValues& points, DerivativeNotes* notes)
{
    return derivativeOf<CurveValues>(points, notes);
}

bool differentiateY(std::vector<double>& points)
{
    std::vector<double> result = derivative(points);
    if (result.empty())
        return false;
    points = std::move(result);
    return true;
}

namespace {
// a + b as f 2^e with f in [0.5, 1) (frexp's form); halves first where the
// sum of finite a and b overflows.
double sumParts(double a, double b, int& e)
{
    const double s = a + b;
    if (std::isfinite(s) || !std::isfinite(a) || !std::isfinite(b))
        return std::frexp(s, &e);
    const double f = std::frexp(0.5 * a + 0.5 * b, &e);
    ++e;
    return f;
}

// The integral after the trapezoid (ya + yb) (xb - xa) / 2 that came out as
// value, not finite: where the integral before and every value are finite,
// the trapezoid again with the sum and the difference taken apart into
// fractions and powers of two, so that only a trapezoid that is itself
// beyond the largest double overflows.
[[gnu::noinline]] double wideStep(double before, double ya, double yb, double xa, double xb, double value)
{
    if (!std::isfinite(before) || !std::isfinite(ya) || !std::isfinite(yb) || !std::isfinite(xa)
        || !std::isfinite(xb))
        return value;
    int es = 0, ed = 0;
    const double fs = sumParts(ya, yb, es);
    const double fd = sumParts(xb, -xa, ed);
    return before + std::ldexp(fs * fd, es + ed - 1);
}
} // namespace

bool integrateY(std::vector<double>& points)
{
    requireEven(points);
    const std::size_t n = points.size() / 2;
    if (n < 2)
        return false;
    double previousOld = points[1];
    double previousNew = 0;
    points[1] = 0;
    for (std::size_t k = 1; k < n; ++k) {
        const double yk = points[2 * k + 1];
        const double xa = points[2 * k - 2], xb = points[2 * k];
        double value = previousNew + (yk + previousOld) * (xb - xa) * 0.5;
        // The sum of two heights or the step in x may overflow where the
        // area does not (1e308 and 1e308 over a step of 1).
        if (!std::isfinite(value)) [[unlikely]]
            value = wideStep(previousNew, previousOld, yk, xa, xb, value);
        points[2 * k + 1] = value;
        previousOld = yk;
        previousNew = value;
    }
    return true;
}

namespace {
// The y of points first .. last + n - 1, each times scale, differenced n
// times (n >= 1), each difference rounded as numpy's diff rounds it: w[j]
// becomes the n-th difference at point first + j.
void repeatedDifferences(const double* p, std::size_t n, std::size_t first, std::size_t last, double scale,
                         std::vector<double>& w)
{
    const std::size_t values = last - first + n;
    w.resize(values - 1);
    const double* y = p + 2 * first + 1;
    if (scale == 1.0) {
        for (std::size_t j = 0; j + 1 < values; ++j)
            w[j] = y[2 * j + 2] - y[2 * j];
    } else {
        for (std::size_t j = 0; j + 1 < values; ++j)
            w[j] = y[2 * j + 2] * scale - y[2 * j] * scale;
    }
    // Each pass in place, from the front: w[j + 1] is read before it is
    // written.
    for (std::size_t pass = 2; pass <= n; ++pass) {
        double* d = w.data();
        const std::size_t left = values - pass;
        for (std::size_t j = 0; j < left; ++j)
            d[j] = d[j + 1] - d[j];
    }
}

// Points [first, last) of the difference that are not finite, taken again
// where every value they are made of is finite: of the values scaled by
// 2^-n no difference on the way can overflow (a pass at most doubles the
// largest magnitude), and the result is scaled back, so a difference
// overflows only where it is itself too large (-1e308, 0.8e308, 1.7e308
// gives -9e307 where numpy's differences of differences overflow). A scale
// by a power of two changes no digit of a value that stays normal, so such
// a point has the digits the plain differences would have had. Beyond
// order 1000 the scale would take ordinary values below the normal doubles
// (and differences of that order pass the largest double anyway): such
// points are counted, not taken again. Gives how many points stay
// non-finite although made of finite values.
std::size_t mendOverflows(const double* p, std::size_t n, std::size_t first, std::size_t last, double* out,
                          std::vector<double>& w)
{
    const bool mend = n <= 1000;
    bool scaled = false;
    const double up = std::ldexp(1.0, int(n));
    std::size_t made = 0;
    // Values that are not finite in the window y_i .. y_{i+n}, kept as it slides.
    std::size_t odd = 0;
    for (std::size_t j = first; j < first + n; ++j)
        odd += !onepass::finite(p[2 * j + 1]);
    for (std::size_t i = first; i < last; ++i) {
        odd += !onepass::finite(p[2 * (i + n) + 1]);
        if (!onepass::finite(out[2 * i + 1]) && odd == 0 && !mend) {
            ++made;
        } else if (!onepass::finite(out[2 * i + 1]) && odd == 0) {
            if (!scaled) {
                repeatedDifferences(p, n, first, last, std::ldexp(1.0, -int(n)), w);
                scaled = true;
            }
            out[2 * i + 1] = w[i - first] * up;
            made += !onepass::finite(out[2 * i + 1]);
        }
        odd -= !onepass::finite(p[2 * i + 1]);
    }
    return made;
}

template <typename Result>
Result nthDifferenceOf(const std::vector<double>& points, int order, std::size_t* madeNonFinite)
{
    requireEven(points);
    const std::size_t n = order < 1 ? 0 : std::size_t(order);
    const std::size_t count = points.size() / 2;
    if (madeNonFinite)
        *madeNonFinite = 0;
    if (n == 0 || count <= n)
        return {};
    const double* p = points.data();
    std::atomic<std::size_t> made{0};
    Result r = onepass::written<Result>(count - n, [p, n, &made](std::size_t first, std::size_t last, double* out) {
        // The differences of a range with the n values after it, in memory
        // each thread keeps.
        thread_local std::vector<double> w;
        repeatedDifferences(p, n, first, last, 1.0, w);
        std::size_t odd = 0;
        for (std::size_t i = first; i < last; ++i) {
            out[2 * i] = p[2 * i];
            const double d = w[i - first];
            out[2 * i + 1] = d;
            odd += !onepass::finite(d);
        }
        // Mended before the range is summed up for drawing.
        if (odd != 0)
            made.fetch_add(mendOverflows(p, n, first, last, out, w), std::memory_order_relaxed);
    });
    if (madeNonFinite)
        *madeNonFinite = made.load();
    return r;
}
} // namespace

std::vector<double> nthDifference(const std::vector<double>& points, int n)
{
    return nthDifferenceOf<std::vector<double>>(points, n, nullptr);
}

CurveValues nthDifferenceValues(const CurveValues& points, int n, std::size_t* madeNonFinite)
{
    return nthDifferenceOf<CurveValues>(points, n, madeNonFinite);
}

} // namespace transforms
