#pragma once
// Least-squares polynomial models of a curve's points and their equation
// text.
#include <QString>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// The highest order a fit accepts.
inline constexpr int kMaxFitOrder = 100;

struct PolynomialModel {
    int order = 0;
    double t = 0.0;               // the mean of the x values fitted
    std::vector<double> centred;  // coefficients of (x - t)^i
    std::vector<double> plain;    // coefficients of x^i
    // Why the coefficients of x^i, or those of (x - t)^i, cannot be given
    // (one lies beyond the doubles): empty where they can. The fit itself
    // is still good (operator() takes the scaled form).
    std::string plainRefusal, centredRefusal;
    // The power form, evaluated at the data, may lose digits of the fit
    // that the form about t keeps: its terms cancel far from x = 0.
    bool plainLosesDigits = false;
    // The points left out of the fit: those whose x or y is not a finite
    // number.
    std::size_t leftOut = 0;
    // The fit as it was made, of x and y scaled by powers of two:
    // y yScale = sum of scaledCentred(i) (x xScale - scaledT)^i. Empty for
    // a model written out by hand.
    double xScale = 1.0, yScale = 1.0, scaledT = 0.0;
    std::vector<double> scaledCentred;
    // f(x) = sum of centred(i) (x - t)^i, taken in the scaled form where
    // there is one (so that no power of x - t overflows on the way).
    double operator()(double x) const;
    // y - f(x), taken in the scaled form where there is one (so that it is
    // finite where f(x) alone overflows).
    double detrended(double x, double y) const;
};

// Lets another thread follow a fit and stop it.
struct FitControl {
    // Set: the fit stops soon, throwing FitCancelled.
    std::atomic<bool> cancel{false};
    // Passes done, kFitPasses per fit (counted on over several fits).
    std::atomic<int> passesDone{0};
};
inline constexpr int kFitPasses = 4;

// Fits order n to the points whose x and y are both finite, in kFitPasses
// passes: each pass fits what the earlier ones left over (where the matrix
// is not too ill-conditioned, by the gradient taken in double-double, all
// passes where the normal equations are solved, else the last two, so that
// the coefficients are those of exact least squares to about the square of
// the rounding unit), and the model is the sum of the passes. Each pass is
// one look at the points, on the usable cores, with the same bits on one
// core and on many. x and y are scaled by the powers of two that bring their
// largest magnitudes to [0.5, 1) first, so x of 1e300 or 1e-300 and y near
// the largest double fit as well as x and y near 1; the coefficients are
// those of the unscaled polynomial. Throws std::invalid_argument when fewer
// than n + 1 distinct finite x values are there to fit, or when the fit is
// no number. A coefficient of the unscaled polynomial beyond the largest
// double or below the smallest of full precision (a parabola in x of
// 1e300: x^2 has a coefficient near 1e-600) refuses only that form of it
// (plainRefusal, centredRefusal name the highest such power); a
// coefficient that is 0 within its rounding margin is no ground for a
// refusal and becomes 0 there. A constant y gives exactly 0 for every
// power of x. Runs on any thread; control (if given) follows and stops it.
PolynomialModel fitPolynomial(const std::vector<double>& points, int n, FitControl* control = nullptr);

// The points a fit leaves out: those whose x or y is not a finite number.
std::size_t pointsLeftOutOfFit(const std::vector<double>& points);

// factor times the coefficient of x^n of the least-squares polynomial of
// order n, from the same scaled, centred fit as fitPolynomial (the slope of
// the line for n = 1, half the second derivative of the parabola for n = 2),
// with no refusal: +-inf where it lies beyond the largest double. Fitted,
// as fitPolynomial fits, to the points whose x and y are finite. NaN where
// fewer than n + 1 distinct x are there, and where the value lies below
// the smallest double of full precision.
double leadingCoefficient(const std::vector<double>& points, int n, double factor = 1.0);

// "C<id+1>: Polynomial equation: f(x) = 2x + 1" (with removed "Removed
// polynomial equation"): the plain coefficients, each in the shortest form
// that reads back as the same double, highest power first. Where the power
// form loses digits at the data or cannot be given, a second line gives the
// fit about x0 = t, "... about x0 = 1000000.5: f(x) = 3(x - x0)^2 - 2(x - x0)
// + 1", saying why, t written with all its digits (the decimal that is
// exactly t); a form that cannot be given is said instead.
QString polynomialEquation(int id, const PolynomialModel& model, bool removed);

// What a fit does to a curve's points.
enum class FitUse {
    Overlay,  // (x, f(x)) for every point
    Replace,  // y becomes f(x); a point left out of the fit keeps its y
    Detrend,  // y becomes y - f(x); a point left out of the fit keeps its y
};
// The points (x0, y0, x1, y1, ...) with the fit applied as use says. Throws
// std::runtime_error, naming the x, where a value comes out beyond the
// doubles at a point whose x (and, detrending, y) is finite: nothing is
// given then.
std::vector<double> fittedPoints(const PolynomialModel& model, const std::vector<double>& points, FitUse use);
