#pragma once
// Whether a curve's points are stored in the order of their x, for the
// transforms that work in the order the points are stored (differences,
// running sums and means, filters, unwrap, rotation), and the note that
// says where they are not.
#include <QString>

#include <cstddef>

class CurveValues;

// True when some x that is a number is smaller than the last x before it
// that is a number: the points are not stored in the order of x. (x values
// that are no numbers have no place in that order and are passed over.)
bool xRunsBackwards(const double* xy, std::size_t points);
bool xRunsBackwards(const CurveValues& values);

// The note of a transform over a curve whose x runs backwards: "C2: its x
// runs backwards, so some differences join points that are not neighbours
// in x; "sort" puts the points in the order of x." consequence says what
// the transform made of the stored order ("some differences join points
// that are not neighbours in x").
QString xRunsBackwardsNote(int id, const QString& consequence);
