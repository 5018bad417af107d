#include "core/curvewalks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

template <typename F>
void forSelection(const CurveMap& curves, int index, F f)
{
    if (index == ALL_CURVES) {
        for (const auto& [id, c] : curves)
            f(c);
    } else if (const auto it = curves.find(index); it != curves.end()) {
        f(it->second);
    }
}

void crossingsOf(const CurveData& c, double level, int axis, std::vector<PointXY>& out)
{
    const std::size_t n = c.pointCount();
    const int off = axis == 0 ? 0 : 1;
    auto v = [&](std::size_t i) { return c.values[2 * i + off]; };
    bool below = false;
    // The last point whose coordinate was a number: the side flag follows
    // it, and crossings are interpolated from it.
    std::size_t prev = n;
    for (std::size_t i = 0; i < n; ++i) {
        const double vi = v(i);
        if (std::isnan(vi))
            continue;
        if (prev == n) {
            below = vi <= level;
            prev = i;
            continue;
        }
        const bool crosses = (vi > level && below) || (vi <= level && !below) || vi == level;
        if (crosses) {
            const double xi = c.x(i), yi = c.y(i);
            const double xp = c.x(prev), yp = c.y(prev);
            if (vi == v(prev)) {
                // A flat run on the level: the point itself.
                out.emplace_back(xi, yi);
            } else if (axis == 0) {
                out.emplace_back(level, yi - (yi - yp) / (xi - xp) * (xi - level));
            } else {
                out.emplace_back(xi - (yi - level) / ((yi - yp) / (xi - xp)), level);
            }
            below = !below;
        }
        prev = i;
    }
}

} // namespace

std::vector<PointXY> crossings(const CurveMap& curves, int index, double level, int axis)
{
    std::vector<PointXY> out;
    forSelection(curves, index, [&](const CurveData& c) { crossingsOf(c, level, axis, out); });
    return out;
}

double distanceToSegment(const PointXY& a, const PointXY& b, const PointXY& q, PointXY* foot)
{
    auto dist = [](const PointXY& p, const PointXY& r) {
        return std::sqrt((p.first - r.first) * (p.first - r.first) + (p.second - r.second) * (p.second - r.second));
    };
    const double aq = dist(a, q), bq = dist(b, q), ab = dist(a, b);
    if ((aq * aq - bq * bq + ab * ab) / (2 * aq * ab) < 0)
        return -1;
    if ((bq * bq - aq * aq + ab * ab) / (2 * bq * ab) < 0)
        return -1;
    PointXY B = b, Q = q;
    double k = (a.second - b.second) / (a.first - b.first);
    const bool vertical = std::isinf(k);
    if (vertical) {
        std::swap(B.first, B.second);
        std::swap(Q.first, Q.second);
        k = 0;
    }
    const double c = B.second - k * B.first;
    const double fx = (Q.first + k * (Q.second - c)) / (1 + k * k);
    const double fy = k * fx + c;
    if (foot)
        *foot = vertical ? PointXY(fy, fx) : PointXY(fx, fy);
    return std::sqrt((fx - Q.first) * (fx - Q.first) + (fy - Q.second) * (fy - Q.second));
}

void sortPointsByX(std::vector<double>& points)
{
    if (points.size() % 2 != 0)
        throwCorruptCurve();
    std::vector<PointXY> p(points.size() / 2);
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = {points[2 * i], points[2 * i + 1]};
    std::stable_sort(p.begin(), p.end(), [](const PointXY& l, const PointXY& r) {
        if (std::isnan(l.first))
            return false;
        return std::isnan(r.first) || l.first < r.first;
    });
    for (std::size_t i = 0; i < p.size(); ++i) {
        points[2 * i] = p[i].first;
        points[2 * i + 1] = p[i].second;
    }
}

void sortCurvesByX(CurveMap& curves, int index)
{
    if (index == ALL_CURVES) {
        for (auto& [id, c] : curves)
            sortPointsByX(c.values.mut());
    } else if (const auto it = curves.find(index); it != curves.end()) {
        sortPointsByX(it->second.values.mut());
    }
}

std::vector<double> xSpacings(const CurveMap& curves, int index)
{
    // Sized once: long curves are not copied again and again as it grows.
    std::size_t total = 0;
    forSelection(curves, index, [&](const CurveData& c) { total += std::max<std::size_t>(c.pointCount(), 1) - 1; });
    std::vector<double> out;
    out.reserve(total);
    forSelection(curves, index, [&](const CurveData& c) {
        const std::size_t n = c.pointCount();
        const double* v = c.values.data();
        for (std::size_t i = 1; i < n; ++i)
            out.push_back(v[2 * i] - v[2 * i - 2]);
    });
    return out;
}

std::vector<double> yDifferences(const std::vector<double>& points)
{
    std::vector<double> out;
    const std::size_t n = points.size() / 2;
    if (n > 1)
        out.reserve(n - 1);
    for (std::size_t i = 1; i < n; ++i)
        out.push_back(points[2 * i + 1] - points[2 * i - 1]);
    return out;
}

namespace {
// The value at rx on the line from (cx, cy) to (nx, ny), the careful way:
// at a source x that point's own value, exactly; x values so far apart that
// their distance overflows are halved first; values of opposite sign whose
// difference overflows (-1e308 and 1e308) are each weighed by their share,
// which gives their finite mean instead of an overflow.
double valueBetween(double rx, double cx, double cy, double nx, double ny)
{
    // The next point first: two source points at one x give the later value.
    if (rx == nx)
        return ny;
    if (rx == cx)
        return cy;
    double span = nx - cx, offset = rx - cx;
    if (!std::isfinite(span)) {
        span = nx * 0.5 - cx * 0.5;
        offset = rx * 0.5 - cx * 0.5;
    }
    const double t = offset / span;
    const double rise = ny - cy;
    return std::isfinite(rise) ? cy + t * rise : (1 - t) * cy + t * ny;
}

// The walk of alignByX with one way of taking the value between two source
// points, into o; the end of what it wrote, and whether every value it
// wrote is a number (and every x span it divided by).
// With LastOfRepeats, at an x the source holds more than once its last
// point there is taken (numpy.interp's rule); without, the walk need not
// look beyond the next point.
template <bool LastOfRepeats, typename Value>
double* alignWith(ExpressionInput source, ExpressionInput reference, double* o, bool& numbers, Value value)
{
    const double x0 = source.currentX();
    while (!reference.atEnd() && reference.currentX() < x0)
        reference.advance();
    // A source of one point has its value at its own x alone (numpy.interp
    // gives it there too).
    if (!source.atEnd() && !source.hasNext()) {
        const double y0 = source.currentY();
        for (; !reference.atEnd() && reference.currentX() == x0; reference.advance()) {
            *o++ = x0;
            *o++ = y0;
        }
        numbers = true;
        return o;
    }
    // v - v is 0 for a number and NaN for any other value: the sum tells
    // whether all values and x spans were numbers, without a test per value.
    double check = 0;
    while (source.hasNext() && !reference.atEnd()) {
        const double cx = *source.x, cy = *source.y;
        const double nx = source.y[1], ny = source.y[2];
        const double rx = reference.currentX();
        if constexpr (LastOfRepeats) {
            // A point after the next at the same x: on to it.
            if (rx == nx && source.end - source.y > 4 && source.y[3] == nx) {
                source.advance();
                continue;
            }
        }
        if (rx <= nx) {
            const double v = value(rx, cx, cy, nx, ny);
            const double span = nx - cx;
            check += (v - v) + (span - span);
            *o++ = rx;
            *o++ = v;
            reference.advance();
        } else {
            source.advance();
        }
    }
    numbers = check == 0;
    return o;
}
} // namespace

std::size_t alignByX(ExpressionInput source, ExpressionInput reference, double* out, bool repeatedX)
{
    if (repeatedX) {
        bool numbers = true;
        double* end = alignWith<true>(source, reference, out, numbers, valueBetween);
        return std::size_t(end - out);
    }
    // The line through the two points as the share of the way times the
    // rise: the share is taken first, so that a rise between values near the
    // smallest double is not made subnormal (and loses digits) before it is
    // divided. The own values at the source's x are picked without a branch,
    // which keeps the walk as quick as the formula alone. Where it gives a
    // value that is no number (values or x near the largest double, or
    // curves holding such values), or divides by an x span that overflowed
    // (which would give the left value all the way), the walk is made again
    // the careful way; both ways give the same value wherever the plain one
    // is sound, so no segment's value depends on another's.
    bool numbers = true;
    double* end = alignWith<false>(source, reference, out, numbers, [](double rx, double cx, double cy, double nx, double ny) {
        const double v = cy + (rx - cx) / (nx - cx) * (ny - cy);
        return rx == nx ? ny : rx == cx ? cy : v;
    });
    if (!numbers)
        end = alignWith<false>(source, reference, out, numbers, valueBetween);
    return std::size_t(end - out);
}

void alignByX(ExpressionInput source, ExpressionInput reference, std::vector<double>& out, bool repeatedX)
{
    // Room for two values for each reference point from the current one on.
    const std::size_t start = out.size();
    out.resize(start + std::size_t(reference.end - reference.x));
    out.resize(start + alignByX(source, reference, out.data() + start, repeatedX));
}

std::size_t repeatedXCount(const double* xy, std::size_t points, bool ascending)
{
    std::size_t repeated = 0;
    if (ascending) {
        // Equal x lie side by side. (Counts: a loop the compiler vectorises.)
        for (std::size_t i = 1; i < points; ++i)
            repeated += xy[2 * i] == xy[2 * i - 2];
        return repeated;
    }
    std::vector<double> x;
    x.reserve(points);
    for (std::size_t i = 0; i < points; ++i)
        if (!std::isnan(xy[2 * i]))
            x.push_back(xy[2 * i]);
    std::sort(x.begin(), x.end());
    for (std::size_t i = 1; i < x.size(); ++i)
        repeated += x[i] == x[i - 1];
    return repeated;
}
