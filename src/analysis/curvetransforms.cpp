#include "analysis/curvetransforms.h"

#include "core/curvedata.h"
#include "core/onepass.h"
#include "core/recycledvalues.h"
#include "core/polyfit.h"

#include <cmath>
#include <limits>

namespace transforms {

namespace {

void requireEven(const std::vector<double>& points)
{
    if (points.size() % 2 != 0)
        throwCorruptCurve();
}

// The least-squares parabola through three points, evaluated at g.
double parabolaAt(const double* p, double g)
{
    const std::vector<double> three(p, p + 6);
    std::vector<double> centred, plain;
    const double t = polynomialFit(three, centred, plain, 2);
    double value = 0, power = 1;
    for (std::size_t i = 0; i < centred.size() && i < 3; ++i) {
        value += centred[i] * power;
        power *= g - t;
    }
    return value;
}

} // namespace

namespace {
// The scaling of normalizedY from the extremes of the finite y.
template <typename Result>
Result normalizedFrom(const double* points, std::size_t count, double lo, double hi, double a, double b)
{
    const double scale = (b - a) / (hi - lo);
    return onepass::mappedY<Result>(points, count, [lo, scale, a](std::size_t, double y) { return (y - lo) * scale + a; });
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

std::vector<double> minusY(const std::vector<double>& points, double m)
{
    requireEven(points);
    return onepass::mappedY<std::vector<double>>(points.data(), points.size() / 2, [m](std::size_t, double y) { return y - m; });
}

CurveValues minusYValues(const CurveValues& points, double m)
{
    requireEven(points);
    return onepass::mappedY<CurveValues>(points.data(), points.size() / 2, [m](std::size_t, double y) { return y - m; });
}

std::vector<double> cumulativeSum(const std::vector<double>& points)
{
    requireEven(points);
    // In order, on this thread: every sum adds to the one before.
    std::vector<double> out = kro::takeValues(points.size());
    const std::size_t n = points.size() / 2;
    const double* p = points.data();
    double* o = out.data();
    double sum = 0;
    for (std::size_t k = 0; k < n; ++k) {
        o[2 * k] = p[2 * k];
        // y_0 stays as it is (also its sign when it is -0).
        sum = k == 0 ? p[1] : sum + p[2 * k + 1];
        o[2 * k + 1] = sum;
    }
    return out;
}

void cumulativeSumY(std::vector<double>& points) { points = cumulativeSum(points); }

namespace {
template <typename Result>
Result derivativeOf(const std::vector<double>& points)
{
    requireEven(points);
    const std::size_t n = points.size() / 2;
    if (n < 3)
        return {};
    const double* p = points.data();
    auto x = [p](std::size_t i) { return p[2 * i]; };
    auto y = [p](std::size_t i) { return p[2 * i + 1]; };

    const double g = 2 * x(0) - x(1);
    const double first = (y(1) - parabolaAt(p, g)) / (x(1) - g);
    const double h = 2 * x(n - 1) - x(n - 2);
    const double last = (parabolaAt(p + 2 * (n - 3), h) - y(n - 2)) / (h - x(n - 2));
    return onepass::mappedY<Result>(p, n, [&](std::size_t i, double) {
        if (i == 0)
            return first;
        if (i + 1 == n)
            return last;
        return (y(i + 1) - y(i - 1)) / (x(i + 1) - x(i - 1));
    });
}
} // namespace

std::vector<double> derivative(const std::vector<double>& points) { return derivativeOf<std::vector<double>>(points); }

CurveValues derivativeValues(const CurveValues& points) { return derivativeOf<CurveValues>(points); }

bool differentiateY(std::vector<double>& points)
{
    std::vector<double> result = derivative(points);
    if (result.empty())
        return false;
    points = std::move(result);
    return true;
}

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
        const double value = previousNew + (yk + previousOld) * (points[2 * k] - points[2 * k - 2]) * 0.5;
        points[2 * k + 1] = value;
        previousOld = yk;
        previousNew = value;
    }
    return true;
}

std::vector<double> differenceCoefficients(int n)
{
    // Row r of Pascal's triangle, built in place from row 1; then the signs.
    std::vector<double> row(static_cast<std::size_t>(n) + 1, 0.0);
    row[0] = 1;
    for (int r = 1; r <= n; ++r)
        for (int k = r; k >= 1; --k)
            row[std::size_t(k)] += row[std::size_t(k - 1)];
    for (std::size_t k = 1; k < row.size(); k += 2)
        row[k] = -row[k];
    return row;
}

namespace {
template <typename Result>
Result nthDifferenceOf(const std::vector<double>& points, const std::vector<double>& b)
{
    requireEven(points);
    const std::size_t n = b.empty() ? 0 : b.size() - 1;
    const std::size_t count = points.size() / 2;
    if (count <= n)
        return {};
    const std::size_t m = count - n;
    const double* p = points.data();
    const double* c = b.data();
    return onepass::written<Result>(m, [p, c, n](std::size_t first, std::size_t last, double* out) {
        for (std::size_t i = first; i < last; ++i) {
            out[2 * i] = p[2 * i];
            // Summed from the oldest value, b_n y_i first.
            double sum = 0;
            for (std::size_t j = 0; j <= n; ++j)
                sum += c[n - j] * p[2 * (i + j) + 1];
            out[2 * i + 1] = sum;
        }
    });
}
} // namespace

std::vector<double> nthDifference(const std::vector<double>& points, const std::vector<double>& b)
{
    return nthDifferenceOf<std::vector<double>>(points, b);
}

CurveValues nthDifferenceValues(const CurveValues& points, const std::vector<double>& b)
{
    return nthDifferenceOf<CurveValues>(points, b);
}

} // namespace transforms
