#pragma once
// Keeping or removing the points of a curve by a rectangle in data values
// (points interleaved x0, y0, x1, y1, ...); edges are inside.
#include <cstddef>
#include <limits>
#include <vector>

namespace cropping {

struct Rect {
    double left = 0, right = 0, bottom = 0, top = 0;
    // An axis from -inf to +inf is not limited: every value of it is inside,
    // one that is not a number too. On a limited axis a value that is not a
    // number lies in no range.
    bool limitsX() const { return !(left == -kInf && right == kInf); }
    bool limitsY() const { return !(bottom == -kInf && top == kInf); }

private:
    static constexpr double kInf = std::numeric_limits<double>::infinity();
};

// The points inside the rectangle, in their order: on each limited axis a
// point's value must lie between the limits. notNumbers, when given,
// receives how many points went only for a value that is not a number on a
// limited axis (they lie in no range).
std::vector<double> keepInside(const std::vector<double>& points, const Rect& r, std::size_t* notNumbers = nullptr);

// The points clearly outside the rectangle, in their order: a point with a
// coordinate that is not a number goes too.
std::vector<double> removeInside(const std::vector<double>& points, const Rect& r);

} // namespace cropping
