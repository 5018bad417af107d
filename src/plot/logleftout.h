#pragma once
// What a logarithmic axis leaves out: the points whose value lies on the
// other side of zero than the axis's data (zero itself included) have no
// place on it. Counted per curve, and the words that say so. No widget code.
#include <QString>

#include <cstddef>

#include "core/curvedata.h"

namespace logleftout {

// The logarithmic axes in force and the sign of their data (+1 or -1; 0
// leaves nothing out).
struct Axes {
    bool logX = false;
    int signX = 0;
    bool logY = false;
    int signY = 0;
};

struct Count {
    std::size_t points = 0;  // the curve's points
    std::size_t leftOut = 0; // points with finite x and y that have no place
    bool byX = false;        // some of them for their x
    bool byY = false;        // some of them for their y
    bool operator==(const Count&) const = default;
};

// The points of a curve the axes leave out (the other points that never
// draw, with a value that is no number or infinite, are not counted).
Count of(const CurveData& curve, const Axes& axes);

// One line for the transcript, e.g. "Log scale: 20 of 200 points of C1 are
// not shown (y at or below 0)." (id is the curve's id, shown as C<id + 1>).
QString message(int id, const Count& count, const Axes& axes);

} // namespace logleftout
