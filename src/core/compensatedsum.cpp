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

namespace {

// Four sums side by side inside a range, so that an addition does not wait
// for the one before (and the compiler may run them in one vector); added
// in a fixed order at the end. With Largest, also the largest magnitude of
// the values.
constexpr std::size_t kLanes = 4;

template <bool Largest, typename Term>
CompensatedSum rangeSum(const double* values, std::size_t first, std::size_t last, std::size_t stride, Term term,
                        double* largest = nullptr)
{
    double hi[kLanes] = {}, lo[kLanes] = {}, most[kLanes] = {};
    const auto step = [&](std::size_t l, double v) {
        if constexpr (Largest) {
            const double a = std::fabs(v);
            most[l] = a > most[l] ? a : most[l];
        }
        const double t = term(v);
        const double s = hi[l] + t;
        const double b = s - hi[l];
        lo[l] += (hi[l] - (s - b)) + (t - b);
        hi[l] = s;
    };
    std::size_t i = first;
    for (; i + kLanes <= last; i += kLanes)
        for (std::size_t l = 0; l < kLanes; ++l)
            step(l, values[(i + l) * stride]);
    for (; i < last; ++i)
        step(0, values[i * stride]);
    CompensatedSum sum{hi[0], lo[0]};
    for (std::size_t l = 1; l < kLanes; ++l) {
        sum.add(CompensatedSum{hi[l], lo[l]});
        most[0] = most[l] > most[0] ? most[l] : most[0];
    }
    if constexpr (Largest)
        *largest = most[0];
    return sum;
}

// The sums of the fixed ranges, made on the usable cores, added in order.
template <typename Range>
CompensatedSum inRanges(std::size_t count, std::size_t threads, Range range)
{
    if (count <= kSumRange)
        return range(0, count);
    std::vector<CompensatedSum> sums((count + kSumRange - 1) / kSumRange);
    parallelForRanges(
        count, kSumRange, [&](std::size_t first, std::size_t last) { sums[first / kSumRange] = range(first, last); },
        nullptr, threads);
    CompensatedSum total;
    for (const CompensatedSum& s : sums)
        total.add(s);
    return total;
}

} // namespace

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

} // namespace kro
