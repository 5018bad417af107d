#pragma once
// A cursor over the interleaved points of a curve: the expression worker
// walks one per referenced curve, and resampling walks two.
#include "core/curvedata.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

// A curve given to an expression and the points of it the expression walks,
// [first, last): all of them unless narrowed (the curve the others are
// aligned onto is walked over their common range of x, not copied).
struct ExpressionCurve {
    ExpressionCurve(CurveData c = {}, std::size_t from = 0,
                    std::size_t to = std::numeric_limits<std::size_t>::max())
        : curve(std::move(c)), first(from), last(to)
    {
    }
    CurveData curve;
    std::size_t first;
    std::size_t last;
    // Points of the curve as given that no alignment by x could place
    // (their x is not a number): left out of curve.
    std::size_t leftOut = 0;
    // Points of the curve at an x an earlier point of it holds: aligned by x,
    // it gives its last point at such an x.
    std::size_t repeatedX = 0;
    // The curve the others were aligned onto: it keeps each of its points.
    bool alignedOnto = false;
};

struct ExpressionInput {
    const CurveData* curve = nullptr; // the curve walked (informational)
    const double* begin = nullptr;    // first value of the current part
    const double* end = nullptr;      // one past the last value
    const double* x = nullptr;        // current point's x
    const double* y = nullptr;        // current point's y (x + 1)

    // A cursor at the first point of v (x, y and end equal when v is empty).
    static ExpressionInput over(const std::vector<double>& v, const CurveData* curve = nullptr)
    {
        ExpressionInput c;
        c.curve = curve;
        c.begin = v.data();
        c.end = v.data() + v.size();
        c.x = c.begin;
        c.y = v.size() >= 2 ? c.begin + 1 : c.end;
        if (c.y == c.end)
            c.x = c.end;
        return c;
    }
    static ExpressionInput over(const CurveData& c) { return over(c.values, &c); }
    // A cursor over points [first, last) of c (as many of them as it has).
    static ExpressionInput over(const CurveData& c, std::size_t first, std::size_t last)
    {
        const std::size_t points = c.values.size() / 2;
        last = std::min(last, points);
        first = std::min(first, last);
        ExpressionInput in;
        in.curve = &c;
        in.begin = c.values.data() + 2 * first;
        in.end = c.values.data() + 2 * last;
        in.x = in.begin;
        in.y = last > first ? in.begin + 1 : in.end;
        if (in.y == in.end)
            in.x = in.end;
        return in;
    }

    bool atEnd() const { return y == end; }
    // The current values; 0 at the end.
    double currentX() const { return atEnd() ? 0.0 : *x; }
    double currentY() const { return atEnd() ? 0.0 : *y; }
    // True when a point follows the current one.
    bool hasNext() const { return !atEnd() && end - y > 2; }
    // Moves one point on; at or past the end both pointers rest on end.
    void advance()
    {
        if (end - y <= 2) {
            x = y = end;
        } else {
            x += 2;
            y += 2;
        }
    }
};
