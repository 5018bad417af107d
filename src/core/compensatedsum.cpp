#include "core/compensatedsum.h"

#include "core/parallelfor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kro {

double CompensatedSum::value() const { return std::isfinite(hi) ? hi + lo : hi; }

double CompensatedSum::over(double n) const
{
    const double q = hi / n;
    if (!std::isfinite(q) || q == 0.0)
        return value() / n;
    const double remainder = std::fma(-q, n, hi); // exact
    return q + (remainder + lo) / n;
}

double scaleFor(double largest)
{
    if (!(largest > 0.0) || !std::isfinite(largest))
        return 1.0;
    int e = 0;
    std::frexp(largest, &e);
    // 2^-e; beyond 2^1023 (subnormal values) as far as a double reaches.
    return std::ldexp(1.0, e < -1023 ? 1023 : -e);
}

double sumScaleFor(double largest, double n)
{
    if (!(largest > 0.0) || !std::isfinite(largest) || !(n >= 1.0) || !std::isfinite(n))
        return scaleFor(largest);
    int e = 0, m = 0;
    std::frexp(largest, &e); // largest < 2^e
    std::frexp(n, &m);       // n < 2^m
    // Each scaled value below 2^(1022 - m), n of them below 2^1022.
    return std::ldexp(1.0, std::min(0, 1022 - e - m));
}

double rootOfMean(const CompensatedSum& sum, double n)
{
    const double q = sum.over(n);
    const double r = std::sqrt(q);
    if (!std::isfinite(r) || r == 0.0 || !std::isfinite(sum.hi))
        return r;
    // What q lacks of the exact quotient, then Newton's step from r: the
    // root of the sum's two parts over n, rounded once.
    const double rest = (std::fma(-q, n, sum.hi) + sum.lo) / n;
    return r + (std::fma(-r, r, q) + rest) / (2.0 * r);
}

namespace {

// Four sums side by side inside a range, so that an addition does not wait
// for the one before (and the compiler may run them in one vector); added
// in a fixed order at the end. With Largest, also the largest magnitude of
// the values.
constexpr std::size_t kLanes = 4;

// Calls step(lane, value) for the values of [first, last), kLanes of them
// side by side, the rest in lane 0.
template <typename Step>
inline void inLanes(const double* values, std::size_t first, std::size_t last, std::size_t stride, Step step)
{
    std::size_t i = first;
    for (; i + kLanes <= last; i += kLanes)
        for (std::size_t l = 0; l < kLanes; ++l)
            step(l, values[(i + l) * stride]);
    for (; i < last; ++i)
        step(0, values[i * stride]);
}

template <bool Largest, typename Term>
CompensatedSum rangeSum(const double* values, std::size_t first, std::size_t last, std::size_t stride, Term term,
                        double* largest = nullptr)
{
    double hi[kLanes] = {}, lo[kLanes] = {}, most[kLanes] = {};
    inLanes(values, first, last, stride, [&](std::size_t l, double v) {
        if constexpr (Largest) {
            const double a = std::fabs(v);
            most[l] = a > most[l] ? a : most[l];
        }
        twoSum(hi[l], lo[l], term(v));
    });
    CompensatedSum sum{hi[0], lo[0]};
    for (std::size_t l = 1; l < kLanes; ++l) {
        sum.add(CompensatedSum{hi[l], lo[l]});
        most[0] = most[l] > most[0] ? most[l] : most[0];
    }
    if constexpr (Largest)
        *largest = most[0];
    return sum;
}

// The sums of the fixed ranges, made on the usable cores, added in order
// (a CompensatedSum or DeviationSums, whatever range() gives).
template <typename Range>
auto inRanges(std::size_t count, std::size_t threads, Range range)
{
    using Sum = decltype(range(std::size_t(0), std::size_t(0)));
    if (count <= kSumRange)
        return range(0, count);
    std::vector<Sum> sums((count + kSumRange - 1) / kSumRange);
    parallelForRanges(
        count, kSumRange, [&](std::size_t first, std::size_t last) { sums[first / kSumRange] = range(first, last); },
        nullptr, threads);
    Sum total;
    for (const Sum& s : sums)
        total.add(s);
    return total;
}

// The sums of the powers of d = v * scale - centre over a range, four
// lanes side by side as in rangeSum.
template <bool Fourth>
DeviationSums rangeDeviations(const double* values, std::size_t first, std::size_t last, std::size_t stride,
                              double scale, double centre)
{
    double s1[kLanes] = {}, h2[kLanes] = {}, l2[kLanes] = {}, h4[kLanes] = {}, l4[kLanes] = {}, s3[kLanes] = {};
    inLanes(values, first, last, stride, [&](std::size_t l, double v) {
        const double d = v * scale - centre;
        const double d2 = d * d;
        s1[l] += d;
        twoSum(h2[l], l2[l], d2);
        if constexpr (Fourth) {
            s3[l] += d2 * d;
            twoSum(h4[l], l4[l], d2 * d2);
        }
    });
    DeviationSums sums;
    for (std::size_t l = 0; l < kLanes; ++l) {
        sums.d += s1[l];
        sums.d2.add(CompensatedSum{h2[l], l2[l]});
        sums.d4.add(CompensatedSum{h4[l], l4[l]});
        sums.d3 += s3[l];
    }
    sums.n = static_cast<double>(last - first);
    return sums;
}

} // namespace

void DeviationSums::add(const DeviationSums& other)
{
    d += other.d;
    d2.add(other.d2);
    d4.add(other.d4);
    d3 += other.d3;
    n += other.n;
}

CompensatedSum DeviationSums::squaresAboutMean() const
{
    CompensatedSum s = d2;
    if (n > 0.0) {
        s.add(-(d * (d / n)));
    }
    // Never below zero, whatever the last roundings did.
    return s.value() < 0.0 ? CompensatedSum{} : s;
}

double DeviationSums::fourthPowersAboutMean() const
{
    // sum (d - delta)^4 = S4 - 4 delta S3 + 6 delta^2 S2 - 4 delta^3 S1 + n delta^4,
    // where S1 = n delta: the last two terms are -3 n delta^4.
    const double delta = d / n;
    return d4.value() + delta * (-4.0 * d3 + delta * (6.0 * d2.value() - 3.0 * n * delta * delta));
}

DeviationSums sumDeviations(const double* values, std::size_t count, std::size_t stride, double scale, double centre,
                            bool fourth, std::size_t threads)
{
    return inRanges(count, threads, [&](std::size_t first, std::size_t last) {
        return fourth ? rangeDeviations<true>(values, first, last, stride, scale, centre)
                      : rangeDeviations<false>(values, first, last, stride, scale, centre);
    });
}

ValueSum sumValues(const double* values, std::size_t count, std::size_t stride, double scale, std::size_t threads)
{
    const auto term = [scale](double v) { return v * scale; };
    ValueSum result;
    if (count <= kSumRange) {
        result.sum = rangeSum<true>(values, 0, count, stride, term, &result.largest);
        return result;
    }
    // The largest magnitude of each range, gathered beside its sum.
    std::vector<double> largest(std::max<std::size_t>(1, (count + kSumRange - 1) / kSumRange), 0.0);
    result.sum = inRanges(count, threads, [&](std::size_t first, std::size_t last) {
        return rangeSum<true>(values, first, last, stride, term, &largest[first / kSumRange]);
    });
    for (const double m : largest)
        result.largest = m > result.largest ? m : result.largest;
    return result;
}

double meanOfValues(const double* values, std::size_t count, std::size_t stride)
{
    return rescuedMean(static_cast<double>(count), sumValues(values, count, stride, 1.0, 1),
                       [&](double k) { return sumValues(values, count, stride, k, 1); })
        .first;
}

CompensatedSum sumSquares(const double* values, std::size_t count, std::size_t stride, double scale, double centre,
                          std::size_t threads)
{
    return inRanges(count, threads, [&](std::size_t first, std::size_t last) {
        return rangeSum<false>(values, first, last, stride, [scale, centre](double v) {
            const double d = v * scale - centre;
            return d * d;
        });
    });
}

CompensatedSum sumOffsets(const double* values, std::size_t count, std::size_t stride, double scale, double centre,
                          std::size_t threads)
{
    return inRanges(count, threads, [&](std::size_t first, std::size_t last) {
        double hi[kLanes] = {}, lo[kLanes] = {};
        inLanes(values, first, last, stride, [&](std::size_t l, double v) {
            // The offset d and what its rounding lost (two-sum), then d
            // added to the lane's sum: lo takes both errors at once.
            const double a = v * scale;
            const double d = a - centre;
            const double b = d - a;
            const double lost = (a - (d - b)) + (-centre - b);
            const double s = hi[l] + d;
            const double bs = s - hi[l];
            lo[l] += ((hi[l] - (s - bs)) + (d - bs)) + lost;
            hi[l] = s;
        });
        CompensatedSum sum{hi[0], lo[0]};
        for (std::size_t l = 1; l < kLanes; ++l)
            sum.add(CompensatedSum{hi[l], lo[l]});
        return sum;
    });
}

} // namespace kro
