#include "core/curvestats.h"

#include "core/compensatedsum.h"
#include "core/curvesummary.h"
#include "core/exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>

namespace {

// The curves a statistic walks, in order; empty when nothing is selected.
struct Selection {
    std::vector<const CurveData*> curves;
    bool found = true;  // false: a single index the map does not hold

    // Total points; raises the corrupt-curve error for an odd curve.
    long long pointCount() const
    {
        long long n = 0;
        for (const CurveData* c : curves)
            n += static_cast<long long>(c->pointCount());
        return n;
    }
};

void checkAxis(int axis)
{
    if (axis != 0 && axis != 1)
        throw std::runtime_error("Invalid axis for a curve statistic.");
}

Selection selectSingle(const CurveMap& curves, int index)
{
    Selection s;
    if (index == ALL_CURVES) {
        s.curves.reserve(curves.size());
        for (const auto& entry : curves)
            s.curves.push_back(&entry.second);
        return s;
    }
    const auto it = curves.find(index);
    if (it == curves.end())
        s.found = false;
    else
        s.curves.push_back(&it->second);
    return s;
}

// Every listed index is checked before anything is computed.
Selection selectList(const CurveMap& curves, const IdArray& ids)
{
    if (ids.count() == 0)
        throwCurveError(0);
    if (ids.isAll())
        return selectSingle(curves, ALL_CURVES);
    Selection s;
    for (int index : ids.ids()) {
        const auto it = curves.find(index);
        if (it == curves.end())
            throwCurveError(index + 1);
        s.curves.push_back(&it->second);
    }
    return s;
}


Selection selectSingle(const CurveMap& curves, int index, int axis)
{
    checkAxis(axis);
    return selectSingle(curves, index);
}

Selection selectList(const CurveMap& curves, const IdArray& ids, int axis)
{
    checkAxis(axis);
    return selectList(curves, ids);
}

// Calls f(value) for every value of the selection along the axis.
template <typename F>
void forEachValue(const Selection& s, int axis, F f)
{
    for (const CurveData* c : s.curves) {
        const std::size_t n = c->pointCount();
        if (n == 0)
            continue; // an empty curve may have no buffer to point into
        const double* v = c->values.data() + axis;
        for (std::size_t i = 0; i < n; ++i)
            f(v[2 * i]);
    }
}

// What sum(values, count) gives of each curve of the selection along the
// axis (the values read two apart), added up curve after curve by add.
template <typename Total, typename Sum, typename Add>
Total overCurves(const Selection& s, int axis, Sum sum, Add add)
{
    Total total;
    for (const CurveData* c : s.curves) {
        const std::size_t n = c->pointCount();
        if (n != 0) // an empty curve may have no buffer to point into
            add(total, sum(c->values.data() + axis, n));
    }
    return total;
}

// The values of the selection along the axis, each times scale, summed
// curve after curve, and their largest magnitude.
kro::ValueSum sumsOf(const Selection& s, int axis, double scale = 1.0)
{
    return overCurves<kro::ValueSum>(
        s, axis, [&](const double* v, std::size_t n) { return kro::sumValues(v, n, 2, scale); },
        [](kro::ValueSum& total, const kro::ValueSum& v) {
            total.sum.add(v.sum);
            total.largest = std::max(total.largest, v.largest);
        });
}

// A sum of finite values that overflows on the way (partial sums running
// off to +inf and -inf give NaN) is summed again scaled down by a power of
// two: the exact sum rounded once, or +inf or -inf where it is beyond the
// doubles (rescuedMean over 1).
double sumOf(const Selection& s, int axis)
{
    return kro::rescuedMean(1.0, sumsOf(s, axis), [&](double k) { return sumsOf(s, axis, k); }).first;
}

// The mean of the selection's values along the axis, and their largest
// magnitude (kro::rescuedMean).
std::pair<double, double> meanOf(const Selection& s, int axis)
{
    return kro::rescuedMean(static_cast<double>(s.pointCount()), sumsOf(s, axis),
                            [&](double k) { return sumsOf(s, axis, k); });
}

// Adds a part to a total that adds its own kind.
constexpr auto addPart = [](auto& total, const auto& part) { total.add(part); };

// The mean and the distance of the exact mean from it, in one reading of
// the values: their offsets from a centre inside their range (the middle
// of the extremes their summaries hold), summed with the rounding errors of
// the offsets and of the sum, over the count, added to that centre in twice
// a double's precision. Values near the largest double are scaled down
// first so that no sum of offsets (each at most twice the largest
// magnitude) overflows.
SplitMean exactMeanOf(const Selection& s, int axis)
{
    if (!s.found || s.curves.empty())
        return {};
    CurveSummary::Extent range;
    double largest = 0.0;
    for (const CurveData* c : s.curves) {
        if (c->pointCount() == 0)
            continue;
        const CurveSummary& summary = c->values.summary();
        const CurveSummary::Extent& e = axis == 0 ? summary.x : summary.y;
        const CurveSummary::Extent& magnitude = axis == 0 ? summary.absX : summary.absY;
        if (e.any) {
            range.min = range.any ? std::min(range.min, e.min) : e.min;
            range.max = range.any ? std::max(range.max, e.max) : e.max;
            range.any = true;
        }
        if (magnitude.any)
            largest = std::max(largest, magnitude.max);
    }
    const double n = static_cast<double>(s.pointCount());
    const double k = kro::sumScaleFor(largest, n);
    // Halves first: the extremes' sum may overflow.
    const double centre = range.any ? 0.5 * range.min + 0.5 * range.max : 0.0;
    const kro::CompensatedSum offsets = overCurves<kro::CompensatedSum>(
        s, axis, [&](const double* v, std::size_t count) { return kro::sumOffsets(v, count, 2, k, centre * k); },
        addPart);
    // A value that is no finite number: what a plain sum gives.
    if (!std::isfinite(offsets.hi))
        return {offsets.hi, 0.0};
    // The offsets' mean as q + low (the remainder of the division exact),
    // added to the centre: mean + rest, each sum's rounding error kept.
    const double q = offsets.hi / n;
    const double low = (std::fma(-q, n, offsets.hi) + offsets.lo) / n / k;
    kro::CompensatedSum total;
    total.add(centre);
    total.add(q / k);
    const double lower = total.lo + low;
    kro::CompensatedSum split{total.hi, 0.0};
    split.add(lower);
    return {split.hi, split.lo};
}

// The sum of (value * scale - centre)^2 over the selection.
kro::CompensatedSum squaresOf(const Selection& s, int axis, double scale, double centre)
{
    return overCurves<kro::CompensatedSum>(
        s, axis, [&](const double* v, std::size_t n) { return kro::sumSquares(v, n, 2, scale, centre); }, addPart);
}

// The sums of the powers of value * scale - centre over the selection.
kro::DeviationSums deviationsOf(const Selection& s, int axis, double scale, double centre, bool fourth)
{
    return overCurves<kro::DeviationSums>(
        s, axis, [&](const double* v, std::size_t n) { return kro::sumDeviations(v, n, 2, scale, centre, fourth); },
        addPart);
}

// The sum of squares about the mean of values scaled by k (a power of two
// chosen from their largest magnitude, so that no square overflows or
// underflows), the variance's divisor n - 1, and k: the variance is the
// sum over the divisor / k^2, the deviation its root / k.
struct ScaledSquares {
    kro::CompensatedSum squares;
    double divisor = 1.0;
    double k = 1.0;
};

// deviations(k, centre) gives the sums of the powers of value * k - centre.
ScaledSquares scaledVariance(double n, double mean, double largest, auto deviations)
{
    const double k = kro::scaleFor(largest);
    return {deviations(k, mean * k).squaresAboutMean(), n - 1, k};
}

// Memory each thread keeps for the next median: a fresh buffer for a large
// curve costs more in first-touch page faults than the selection itself.
struct MedianScratch {
    std::unique_ptr<double[]> data;
    std::size_t capacity = 0;

    double* reserve(std::size_t n)
    {
        if (n > capacity) {
            data.reset();
            data.reset(new double[n]); // left uninitialised: it is written before it is read
            capacity = n;
        }
        return data.get();
    }
};

// A small fast generator for pivots and samples; fixed seed, so a median
// takes the same steps every time.
struct XorShift {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::size_t below(std::size_t n)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return std::size_t(state % n);
    }
};

// Puts the value of rank nth - first in place at nth, every value before it
// no greater and every value after it no smaller (values without NaN).
// Quickselect with the median of three random values as pivot, splitting
// off the values equal to the pivot when nothing is below it: smooth or
// periodic data, sorted data and long runs of equal values stay linear,
// where pivots from fixed places can end in a heap selection of half.
void selectNth(double* first, double* nth, double* last)
{
    XorShift random;
    while (last - first > 16) {
        const std::size_t n = std::size_t(last - first);
        const double a = first[random.below(n)], b = first[random.below(n)], c = first[random.below(n)];
        const double pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
        double* const less = std::partition(first, last, [pivot](double v) { return v < pivot; });
        if (nth < less) {
            last = less;
        } else if (less != first) {
            first = less;
        } else {
            // The pivot is the smallest value: take its equals off the front.
            double* const equal = std::partition(first, last, [pivot](double v) { return !(pivot < v); });
            if (nth < equal)
                return;
            first = equal;
        }
    }
    std::sort(first, last);
}

// The values of ranks `upper` and, when wanted, upper - 1 of the numbers in
// [values, end), by selection.
std::pair<double, double> ranksBySelection(double* values, double* end, std::size_t upper, bool both)
{
    double* const mid = values + upper;
    selectNth(values, mid, end);
    return {both ? *std::max_element(values, mid) : *mid, *mid};
}

// Values that are no number (NaN) are left out, as numpy's nanmedian leaves
// them out; no number at all gives NaN. Large selections are narrowed
// first: a sample gives two bounds around the median's rank, one pass
// counts the values below them and keeps only those between, and the
// selection runs on those few; when the rank falls outside the bounds,
// every value is gathered.
double medianOf(const Selection& s, int axis)
{
    if (!s.found)
        return 0;
    const std::size_t total = static_cast<std::size_t>(s.pointCount());
    if (total == 0) {
        if (s.curves.empty())
            return 0;  // ALL_CURVES over an empty map
        throwCurveError(0);
    }
    thread_local MedianScratch scratch;
    auto median = [&](std::size_t count, auto&& select) {
        // Ranks count / 2 (and count / 2 - 1 for an even count) of the numbers.
        if (count == 0)
            return std::numeric_limits<double>::quiet_NaN();
        const auto [low, high] = select(count / 2, count % 2 == 0);
        // The middle of two values whose sum would overflow is still found
        // (and that of two ordinary ones is their exact mean rounded once).
        return count % 2 == 1 ? high : std::midpoint(low, high);
    };

    constexpr std::size_t kNarrowFrom = 1 << 17;
    constexpr std::size_t kSample = 1 << 14;
    if (total >= kNarrowFrom) {
        // The sample: values at random places of the selection.
        std::vector<std::size_t> starts;
        for (const CurveData* c : s.curves)
            starts.push_back((starts.empty() ? 0 : starts.back()) + c->pointCount());
        std::vector<double> sample;
        sample.reserve(kSample);
        XorShift random;
        for (std::size_t i = 0; i < kSample; ++i) {
            const std::size_t at = random.below(total);
            const std::size_t k = std::size_t(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin());
            const std::size_t local = at - (k == 0 ? 0 : starts[k - 1]);
            const double v = s.curves[k]->values[2 * local + std::size_t(axis)];
            if (!std::isnan(v))
                sample.push_back(v);
        }
        if (sample.size() > kSample / 2) {
            std::sort(sample.begin(), sample.end());
            // About the median's place in the sample, give or take four
            // standard deviations of a sampled rank.
            const std::size_t centre = sample.size() / 2, margin = 512;
            const double lo = sample[centre > margin ? centre - margin : 0];
            const double hi = sample[std::min(centre + margin, sample.size() - 1)];
            double* const band = scratch.reserve(total);
            double* bandEnd = band;
            std::size_t below = 0, above = 0;
            double maxBelow = -std::numeric_limits<double>::infinity();
            forEachValue(s, axis, [&](double v) {
                if (v < lo) {
                    ++below;
                    maxBelow = std::max(maxBelow, v);
                } else if (v > hi) {
                    ++above;
                } else if (v == v) {
                    *bandEnd++ = v;
                }
            });
            const std::size_t inBand = std::size_t(bandEnd - band);
            const std::size_t count = below + inBand + above;
            const std::size_t upper = count / 2;
            const bool even = count % 2 == 0;
            // Both ranks wanted must lie in the band, or just below it for
            // the lower of an even count.
            if (upper >= below && upper < below + inBand && (!even || upper > 0)) {
                return median(count, [&](std::size_t rank, bool both) {
                    const std::size_t r = rank - below;
                    auto [low, high] = ranksBySelection(band, bandEnd, r, both && r > 0);
                    if (both && r == 0)
                        low = maxBelow;
                    return std::pair<double, double>(low, high);
                });
            }
        }
    }
    // Every number gathered.
    double* const values = scratch.reserve(total);
    double* end = values;
    forEachValue(s, axis, [&](double v) {
        *end = v;
        end += !std::isnan(v);
    });
    return median(std::size_t(end - values),
                  [&](std::size_t rank, bool both) { return ranksBySelection(values, end, rank, both); });
}

// The sum of squares about the mean already taken, with the largest
// magnitude (see scaledVariance).
ScaledSquares varianceAbout(const Selection& s, int axis, double mean, double largest)
{
    const double n = static_cast<double>(s.pointCount());
    return scaledVariance(n, mean, largest,
                          [&](double k, double centre) { return deviationsOf(s, axis, k, centre, false); });
}

// The sum of squares about the mean (see scaledVariance).
ScaledSquares varianceOf(const Selection& s, int axis)
{
    if (!s.found || s.curves.empty())
        return {};
    const auto [mean, largest] = meanOf(s, axis);
    return varianceAbout(s, axis, mean, largest);
}

// The values are scaled by a power of two from their largest magnitude
// before their deviations are raised to the fourth power, which would
// overflow beyond about 1e77 and underflow below 1e-77; the statistic does
// not depend on the scale. The moments are those about the exact mean
// (DeviationSums), not about the mean rounded to a double (for subnormal
// values rounded to their coarse steps).
double kurtosisOf(const Selection& s, int axis)
{
    if (!s.found || s.curves.empty())
        return 0;
    const double n = static_cast<double>(s.pointCount());
    const auto [mean, largest] = meanOf(s, axis);
    const double k = kro::scaleFor(largest);
    const kro::DeviationSums sums = deviationsOf(s, axis, k, mean * k, true);
    const double m2 = sums.squaresAboutMean().value() / n;
    const double m4 = sums.fourthPowersAboutMean() / n;
    return ((n + 1) * m4 / (m2 * m2) - 3 * (n - 1)) * (n - 1) / ((n - 2) * (n - 3));
}

// The root mean square of values whose squares may overflow or underflow:
// squared as they are first, and when their sum overflows or is tiny (values
// beyond 1e154, or all below about 1e-135), once more scaled by a power of
// two from their largest magnitude.
double rootMeanSquare(double n, auto squares, auto largest)
{
    if (n == 0)
        return 0;
    // The root of both parts of the sum, rounded once (kro::rootOfMean).
    const kro::CompensatedSum plain = squares(1.0);
    if (std::isfinite(plain.hi) && plain.hi > 0x1p-900)
        return kro::rootOfMean(plain, n);
    const double most = largest();
    if (!std::isfinite(most) || most == 0)
        return kro::rootOfMean(plain, n);
    const double k = kro::scaleFor(most);
    return kro::rootOfMean(squares(k), n) / k;
}

double rmsOf(const Selection& s, int axis)
{
    if (!s.found || s.curves.empty())
        return 0;
    return rootMeanSquare(
        static_cast<double>(s.pointCount()), [&](double k) { return squaresOf(s, axis, k, 0.0); },
        [&] { return sumsOf(s, axis).largest; });
}

bool replaces(double candidate, double current, int kind)
{
    if (kind == 0)
        return candidate < current;
    if (kind == 1)
        return candidate > current;
    return false;
}

PointXY extremeOf(const Selection& s, int kind, int axis)
{
    PointXY best(0, 0);
    bool started = false;
    for (const CurveData* c : s.curves) {
        if (c->pointCount() == 0)
            continue;
        const PointXY candidate = extremeOfPoints(c->values, kind, axis);
        if (!started) {
            best = candidate;
            started = true;
            continue;
        }
        const double cv = axis == 0 ? candidate.first : candidate.second;
        const double bv = axis == 0 ? best.first : best.second;
        if (replaces(cv, bv, kind))
            best = candidate;
    }
    return best;
}

} // namespace

void throwCurveError(int curveNumber)
{
    if (curveNumber == 0)
        throw std::runtime_error("No valid curves were supplied for operation.");
    throw std::runtime_error(kro::formatPrintf("Curve C%d does not exist.", curveNumber));
}

long long pointCountOfCurveList(const CurveMap& curves, const IdArray& ids)
{
    const Selection s = selectList(curves, ids);
    long long values = 0;
    for (const CurveData* c : s.curves)
        values += static_cast<long long>(c->values.size());
    return values / 2;
}

double sumOfCurve(const CurveMap& curves, int index, int axis)
{
    return sumOf(selectSingle(curves, index, axis), axis);
}

double sumOfCurveList(const CurveMap& curves, const IdArray& ids, int axis)
{
    return sumOf(selectList(curves, ids, axis), axis);
}

double meanY(const std::vector<double>& points)
{
    const std::size_t n = points.size() / 2;
    if (n == 0)
        return std::numeric_limits<double>::quiet_NaN(); // 0 / 0
    const double* y = points.data() + 1;
    return kro::rescuedMean(static_cast<double>(n), kro::sumValues(y, n, 2),
                            [&](double k) { return kro::sumValues(y, n, 2, k); })
        .first;
}

double meanOfCurve(const CurveMap& curves, int index, int axis)
{
    const Selection s = selectSingle(curves, index, axis);
    return s.found ? meanOf(s, axis).first : 0;
}

double meanOfCurveList(const CurveMap& curves, const IdArray& ids, int axis)
{
    return meanOf(selectList(curves, ids, axis), axis).first;
}

SplitMean exactMeanOfCurve(const CurveMap& curves, int index, int axis)
{
    return exactMeanOf(selectSingle(curves, index, axis), axis);
}

double medianOfCurve(const CurveMap& curves, int index, int axis)
{
    return medianOf(selectSingle(curves, index, axis), axis);
}

double medianOfCurveList(const CurveMap& curves, const IdArray& ids, int axis)
{
    if (ids.count() < 0)
        throwCurveError(0);  // a negative count selects nothing: no values
    return medianOf(selectList(curves, ids, axis), axis);
}

namespace {
double variance(const ScaledSquares& s) { return s.squares.over(s.divisor) / s.k / s.k; }
double deviation(const ScaledSquares& s) { return kro::rootOfMean(s.squares, s.divisor) / s.k; }
} // namespace

double varianceOfCurve(const CurveMap& curves, int index, int axis)
{
    return variance(varianceOf(selectSingle(curves, index, axis), axis));
}

double varianceOfCurveList(const CurveMap& curves, const IdArray& ids, int axis)
{
    return variance(varianceOf(selectList(curves, ids, axis), axis));
}

double standardDeviationOfCurve(const CurveMap& curves, int index, int axis)
{
    return deviation(varianceOf(selectSingle(curves, index, axis), axis));
}

std::pair<double, double> meanAndDeviationOfCurve(const CurveMap& curves, int index, int axis)
{
    const Selection s = selectSingle(curves, index, axis);
    if (!s.found)
        return {0.0, deviation({})};
    const auto [mean, largest] = meanOf(s, axis);
    return {mean, deviation(s.curves.empty() ? ScaledSquares{} : varianceAbout(s, axis, mean, largest))};
}

double standardDeviationOfCurveList(const CurveMap& curves, const IdArray& ids, int axis)
{
    return deviation(varianceOf(selectList(curves, ids, axis), axis));
}

double standardDeviation(const std::vector<double>& values)
{
    if (values.empty())
        return 0;
    const double n = static_cast<double>(values.size());
    const double* v = values.data();
    const auto [mean, largest] =
        kro::rescuedMean(n, kro::sumValues(v, values.size(), 1),
                         [&](double k) { return kro::sumValues(v, values.size(), 1, k); });
    return deviation(scaledVariance(n, mean, largest, [&](double k, double centre) {
        return kro::sumDeviations(v, values.size(), 1, k, centre, false);
    }));
}

double kurtosisOfCurve(const CurveMap& curves, int index, int axis)
{
    return kurtosisOf(selectSingle(curves, index, axis), axis);
}

double kurtosisOfCurveList(const CurveMap& curves, const IdArray& ids, int axis)
{
    return kurtosisOf(selectList(curves, ids, axis), axis);
}

double rmsOfCurve(const CurveMap& curves, int index, int axis)
{
    return rmsOf(selectSingle(curves, index, axis), axis);
}

double rmsOfCurveList(const CurveMap& curves, const IdArray& ids, int axis)
{
    return rmsOf(selectList(curves, ids, axis), axis);
}

PointXY extremeOfPoints(const std::vector<double>& points, int kind, int axis)
{
    checkAxis(axis);
    const std::size_t n = points.size() / 2;
    if (n == 0)
        return PointXY(0, 0);
    const double* v = points.data() + axis;
    std::size_t best = 0;
    double current = v[0];
    // A NaN candidate never compares; of the infinite ones only -inf could
    // win a minimum and +inf a maximum, and both are skipped.
    if (kind == 0) {
        for (std::size_t i = 1; i < n; ++i) {
            const double c = v[2 * i];
            if (c < current && c != -std::numeric_limits<double>::infinity()) {
                current = c;
                best = i;
            }
        }
    } else if (kind == 1) {
        for (std::size_t i = 1; i < n; ++i) {
            const double c = v[2 * i];
            if (c > current && c != std::numeric_limits<double>::infinity()) {
                current = c;
                best = i;
            }
        }
    }
    return PointXY(points[2 * best], points[2 * best + 1]);
}

PointXY extremeOfCurve(const CurveMap& curves, int index, int kind, int axis)
{
    return extremeOf(selectSingle(curves, index, axis), kind, axis);
}

PointXY extremeOfCurveList(const CurveMap& curves, const IdArray& ids, int kind, int axis)
{
    return extremeOf(selectList(curves, ids, axis), kind, axis);
}

namespace {
std::pair<double, double> valueRange(const Selection& s, int axis)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    double lo = inf, hi = -inf;
    for (const CurveData* c : s.curves) {
        const std::size_t n = c->pointCount();
        if (n == 0)
            continue;
        const double* v = c->values.data() + axis;
        // A NaN compares false both ways and so counts for neither.
        for (std::size_t i = 0; i < n; ++i) {
            const double value = v[2 * i];
            lo = value < lo ? value : lo;
            hi = value > hi ? value : hi;
        }
    }
    // Every value +inf leaves lo at +inf, as it should; nothing seen at all
    // leaves lo above hi.
    if (lo > hi)
        return {std::nan(""), std::nan("")};
    return {lo, hi};
}
} // namespace

std::pair<double, double> valueRangeOfCurve(const CurveMap& curves, int index, int axis)
{
    return valueRange(selectSingle(curves, index, axis), axis);
}

std::pair<double, double> valueRangeOfCurveList(const CurveMap& curves, const IdArray& ids, int axis)
{
    return valueRange(selectList(curves, ids, axis), axis);
}

NonFiniteCount nonFiniteCountOfCurve(const CurveMap& curves, int index, int axis)
{
    NonFiniteCount n;
    forEachValue(selectSingle(curves, index, axis), axis, [&n](double v) {
        n.notNumbers += std::isnan(v);
        n.infinite += std::isinf(v);
    });
    return n;
}

PointXY log10ExtremeOfPoints(const std::vector<double>& points, int kind, int axis)
{
    checkAxis(axis);
    const std::size_t n = points.size() / 2;
    if (n == 0)
        return PointXY(0, 0);
    std::size_t start = 0;
    while (start < n && points[2 * start + axis] == 0)
        ++start;
    if (start == n)
        return PointXY(0, 0);
    PointXY best(points[2 * start], points[2 * start + 1]);
    double& bestAxis = axis == 0 ? best.first : best.second;
    bestAxis = std::log10(std::fabs(bestAxis));
    for (std::size_t i = 1; i < n; ++i) {
        const double d = std::log10(std::fabs(points[2 * i + axis]));
        bool take = false;
        if (kind == 1)
            take = d > bestAxis;
        else if (kind == 0)
            take = d < bestAxis && !std::isinf(d);
        if (take) {
            best = PointXY(points[2 * i], points[2 * i + 1]);
            bestAxis = d;
        }
    }
    return best;
}

double regressionSlope(const CurveMap& curves, int index)
{
    const Selection s = selectSingle(curves, index);
    const double meanX = meanOf(s, 0).first;
    const double meanY = meanOf(s, 1).first;
    double sxy = 0;
    double sxx = 0;
    for (const CurveData* c : s.curves) {
        const std::size_t points = c->pointCount();
        if (points < 2)
            continue;
        for (std::size_t i = 0; i < points; ++i) {
            const double dx = c->values[2 * i] - meanX;
            sxy += dx * (c->values[2 * i + 1] - meanY);
            sxx += dx * dx;
        }
    }
    return sxy / sxx;
}
