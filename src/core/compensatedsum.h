#pragma once
// Sums that keep the digits a running sum loses: every addition carries its
// rounding error along (Knuth's two-sum), so a sum of millions of values is
// as good as one made in twice the precision and rounded once. Long sums run
// in ranges of a fixed size on the usable cores, and the ranges' sums are
// added in order, so a sum has the same bits on one core and on many.
//
// Values are read `stride` apart (2 reads the y of interleaved points from
// values + 1). Non-finite values give what a plain sum gives: an infinite
// value an infinite sum, NaN or opposite infinities NaN.
#include <cmath>
#include <cstddef>
#include <utility>

namespace kro {

// Adds v to the sum hi + lo: hi takes the rounded sum, lo what it lost.
inline void twoSum(double& hi, double& lo, double v)
{
    const double s = hi + v;
    const double b = s - hi;
    lo += (hi - (s - b)) + (v - b);
    hi = s;
}

// A sum held as hi + lo, where lo gathers the rounding errors of hi.
struct CompensatedSum {
    double hi = 0.0;
    double lo = 0.0;

    void add(double v) { twoSum(hi, lo, v); }
    void add(const CompensatedSum& other)
    {
        add(other.hi);
        lo += other.lo;
    }
    // The sum rounded once (hi alone when it is not finite: lo is then NaN).
    double value() const;
    // The sum divided by n: q = hi / n with its exact remainder, and the
    // remainder and lo divided in turn, so that the mean of values whose
    // exact mean is a double (the mean of equal values, of 1, 2 and 3)
    // comes out as that double.
    double over(double n) const;
};

// The sum of values[0], values[stride], ... (count values), each times
// `scale`, and the largest magnitude among them (unscaled; NaN values
// skipped). A scale that is a power of two changes no digit.
struct ValueSum {
    CompensatedSum sum;
    double largest = 0.0;
};
ValueSum sumValues(const double* values, std::size_t count, std::size_t stride, double scale = 1.0,
                   std::size_t threads = 0);

// The mean of count values read stride apart (rescuedMean). One thread.
double meanOfValues(const double* values, std::size_t count, std::size_t stride);

// The sum of (value * scale - centre)^2 over the same values.
CompensatedSum sumSquares(const double* values, std::size_t count, std::size_t stride, double scale,
                          double centre, std::size_t threads = 0);

// The sum of value * scale - centre over the same values, the rounding
// error of each offset carried along with those of the sum: over the count,
// what the exact mean lies beyond that centre, wherever the values lie.
CompensatedSum sumOffsets(const double* values, std::size_t count, std::size_t stride, double scale,
                          double centre, std::size_t threads = 0);

// The sums of the powers of d = value * scale - centre over the same values:
// d^2 and (where asked) d^4 with their rounding errors carried along, d and
// d^3 plain (they only correct the others by a little). A centre that is
// the mean rounded to a double is off the exact mean by up to half its last
// digit, which far from zero (1e15 + k / 8) is not small beside the spread;
// these sums give the sums about the exact mean all the same.
struct DeviationSums {
    double d = 0.0;
    CompensatedSum d2, d4;
    double d3 = 0.0;
    double n = 0.0; // the count of values

    void add(const DeviationSums& other);
    // The sums of (v - mean)^2 and of (v - mean)^4 about the exact mean of
    // the values (scaled and less the centre as above): with delta = sum d
    // / n the mean's distance from the centre, sum d^2 - n delta^2 and the
    // binomial expansion of the fourth powers.
    CompensatedSum squaresAboutMean() const;
    double fourthPowersAboutMean() const;
};
DeviationSums sumDeviations(const double* values, std::size_t count, std::size_t stride, double scale, double centre,
                            bool fourth, std::size_t threads = 0);

// The square root of the sum over n, from the sum's two parts: rounded
// once where a root of its rounded value could be an ulp off.
double rootOfMean(const CompensatedSum& sum, double n);

// A power of two that brings the magnitude `largest` to [0.5, 1): values
// scaled by it neither overflow when squared or summed nor underflow
// (1 for 0 and for values that are not finite).
double scaleFor(double largest);

// A power of two that keeps the sum of n values of magnitude up to
// `largest` below the largest double, and no lower: the small values among
// them keep their digits (1 beside 1.7e308 is scaled to 2^-5, not to a
// subnormal 2^-1024 that over 5 loses digits).
double sumScaleFor(double largest, double n);

// The mean over n of the values summed in plain (CompensatedSum::over), and
// their largest magnitude. Where that sum overflowed although no value is
// infinite, the values are summed again scaled down by a power of two
// (sumScaled(k): their ValueSum times k) and the mean scaled back, so that
// the mean of values near the largest double is finite. Over n = 1 this is
// their sum rounded once (over(1.0) is value()), or +inf or -inf where the
// sum is beyond the doubles.
template <class F>
std::pair<double, double> rescuedMean(double n, const ValueSum& plain, F sumScaled)
{
    if (!std::isfinite(plain.sum.hi) && std::isfinite(plain.largest)) {
        const double k = sumScaleFor(plain.largest, n);
        return {sumScaled(k).sum.over(n) / k, plain.largest};
    }
    return {plain.sum.over(n), plain.largest};
}

// Values per range of the parallel sums: the cut that keeps the bits the
// same on any number of cores.
inline constexpr std::size_t kSumRange = std::size_t(1) << 16;

} // namespace kro
