#pragma once
// Operations that walk the points of a curve: crossings of a level, the
// distance of a point from a segment, sorting by x, spacings and
// differences, and resampling one curve at the x values of another.
#include "core/curvedata.h"
#include "core/curvestats.h"
#include "core/expressioninput.h"

#include <utility>
#include <vector>

// The points where curve index (or every curve for ALL_CURVES) crosses
// level along axis (0 x, 1 y), by linear interpolation, in the order found.
std::vector<PointXY> crossings(const CurveMap& curves, int index, double level, int axis);
// Distance of q from the segment a-b, or -1 when the foot of the
// perpendicular lies outside the segment; foot receives that foot.
double distanceToSegment(const PointXY& a, const PointXY& b, const PointXY& q, PointXY* foot = nullptr);
// Stable sort of the points by x; points whose x is not a number go last.
void sortPointsByX(std::vector<double>& points);
void sortCurvesByX(CurveMap& curves, int index);
// x(i+1) - x(i) of each curve, never across two curves.
std::vector<double> xSpacings(const CurveMap& curves, int index);
// y(i+1) - y(i) of a point vector.
std::vector<double> yDifferences(const std::vector<double>& points);
// Appends, for each reference x from the first to the last source x, the
// source's y interpolated linearly at it: at one of the source's own x its
// own y, exactly, and in between a value that does not overflow where the
// line's value is finite. The source's x are in order. Where the source
// holds an x more than once (repeatedX: it may), the value at that x is
// its last point there, as numpy.interp takes it (just before it, the line
// runs to the first; without repeatedX the first is taken at the x too).
void alignByX(ExpressionInput source, ExpressionInput reference, std::vector<double>& out, bool repeatedX = false);
// The same into out, which has room for two values for each reference point
// from the current one on; returns the number of values written.
std::size_t alignByX(ExpressionInput source, ExpressionInput reference, double* out, bool repeatedX = false);
// The points at an x that an earlier point holds too (x that are no numbers
// are not counted): 0 where every x differs. ascending: no x is smaller than
// the one before it, so that equal x lie side by side.
std::size_t repeatedXCount(const double* xy, std::size_t points, bool ascending);
