#pragma once
// Transforms of the y values of one curve (points interleaved x0, y0, x1,
// y1, ...): scaling into a range, removing a mean, running sums, the
// numerical derivative and integral, and the n-th order difference. The
// forms that return a vector write their result once into new memory and
// leave the given points alone (a plot's old values stay with its undo
// copy); the others change the points they are given.
#include <cstddef>
#include <vector>

class CurveValues;

namespace transforms {

// The forms that return CurveValues make the same values on several
// threads, with their summary.

// Maps the finite y values linearly so that the smallest becomes a and the
// largest b exactly, every other one between them (a == b: into [-1, 1]);
// non-finite values go through the same formula (an infinite y stays
// infinite). Where the range or the scale
// overflows (-1.7e308 to 1.7e308, a spread of 1e-323 scaled into [0, 1],
// bounds near the largest double), each y is placed by its share of the
// range, the values halved before they are subtracted: with finite bounds
// every finite y gives a finite result between a and b. False, with
// nothing changed, when there is no finite y or all finite y are equal (the
// scale would divide by zero).
bool normalizeY(std::vector<double>& points, double a, double b);
// The same scaling into new points; empty where normalizeY gives false.
std::vector<double> normalizedY(const std::vector<double>& points, double a, double b);
CurveValues normalizedValues(const CurveValues& points, double a, double b);

// Subtracts m + rest from every y, rounded once (rest below the last digit
// of m: the rest of an exact mean, kro's SplitMean), so that 1e15 + k/8 less
// its exact mean 1e15 + 0.5625 gives k/8 - 0.5625 exactly. A y - m that is
// not finite stays as it is.
std::vector<double> minusY(const std::vector<double>& points, double m, double rest = 0.0);
CurveValues minusYValues(const CurveValues& points, double m, double rest = 0.0);

// y_k becomes y_0 + ... + y_k, summed in order (the sums numpy's cumsum
// gives). madeNonFinite, when given, receives how many sums are not finite
// although every value up to them is (made too large by the summing).
void cumulativeSumY(std::vector<double>& points);
std::vector<double> cumulativeSum(const std::vector<double>& points, std::size_t* madeNonFinite = nullptr);

// Every y becomes the central difference (y_{i+1} - y_{i-1}) / (x_{i+1} -
// x_{i-1}); each end uses one neighbour extrapolated one spacing beyond it
// by the parabola through the three points at that end (so three equal end
// values give a slope of 0 exactly).
// Points that give no slope are left out, of the result and of the
// differences and parabolas of the others: those at an x that came before
// (the first point at an x keeps it) and those whose x or y is no finite
// number. Slopes that overflow are left out of the result. Curves with
// fewer than 3 points that give a slope are left alone (false).
bool differentiateY(std::vector<double>& points);
// What the derivative left out, and whether x runs backwards somewhere
// (the differences then join points that are not neighbours in x).
struct DerivativeNotes {
    std::size_t repeatedX = 0; // points at an x that came before
    std::size_t noSlope = 0;   // points without a number, or whose slope overflowed
    std::size_t used = 0;      // points the differences were taken of
    bool backwards = false;    // some x is smaller than the one before it
};
// The same derivative into new points; empty when fewer than 3 points give
// a slope.
std::vector<double> derivative(const std::vector<double>& points, DerivativeNotes* notes = nullptr);
CurveValues derivativeValues(const CurveValues& points, DerivativeNotes* notes = nullptr);

// The trapezoid integral from x_0: y_0 becomes 0, y_k the integral up to
// x_k. A trapezoid of finite values overflows only where its area is itself
// beyond the largest double (heights of 1e308 and 1e308 over a step of 1
// give 1e308). Curves of fewer than 2 points are left alone (false).
bool integrateY(std::vector<double>& points);

// The largest difference order offered: each order is one more pass over
// the points.
inline constexpr int kMaxDifferenceOrder = 1000;

// The n-th difference (n >= 1): the points (x_i, d_i) for i = 0..N-n-1,
// where d is y differenced n times, each difference of differences rounded
// (numpy's diff applied n times gives the same doubles: at 1e15 + k/8 every
// one is exact, where one weighted sum of n + 1 values loses its last
// digits); empty for N <= n or n < 1. A difference of finite values
// overflows only where it is itself beyond the largest double (where a
// difference overflows on the way, it is taken again of values scaled
// down). madeNonFinite, when given, receives how many differences are not
// finite although every value they are made of is.
std::vector<double> nthDifference(const std::vector<double>& points, int n);
CurveValues nthDifferenceValues(const CurveValues& points, int n, std::size_t* madeNonFinite = nullptr);

} // namespace transforms
