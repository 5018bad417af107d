#pragma once
// A new array of values written in one pass: each value is computed as the
// fresh memory is first written, with no fill before it. Operations on
// large curves build their result this way and leave the old values, still
// shared with the undo copy, untouched.
//
// Results of operations that compute each point on its own are written in
// ranges on the usable cores (written()), into recycled memory where
// there is (see recycledvalues.h); a result made as curve values also gets
// its summary from the same workers, read while the points are still in
// the cache, so the plot never reads the result again for it.
#include "core/curvedata.h"
#include "core/curvesummary.h"
#include "core/parallelfor.h"
#include "core/recycledvalues.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <vector>

namespace onepass {

// Whether v is a number other than an infinity (one comparison, cheap
// inside a loop): a pass counts the values it made too large with it.
inline bool finite(double v) { return std::fabs(v) <= std::numeric_limits<double>::max(); }

namespace detail {
// Calls work(first, last) for ranges covering [0, count) once, each
// beginning at a multiple of `grain` (the last ends at count), on up to
// `threads` threads (0: one for every `perThread` items, at most
// kro::kStreamingThreads), the calling thread among them. Returns when
// every call has returned; the first exception a call threw is thrown
// again here.
template <typename Work>
void inRanges(std::size_t count, std::size_t grain, std::size_t perThread, Work work, std::size_t threads = 0)
{
    kro::parallelForRanges(count, grain, work, nullptr,
                           threads ? threads : kro::threadsFor(count, perThread, kro::kStreamingThreads));
}

// Whether test(first, last) holds for every range of [0, count) (split as
// inRanges splits it, `grain` items per thread and range). The answer does
// not depend on the order the ranges run in: once one range fails, those
// not yet begun are skipped.
template <typename Test>
bool everyRange(std::size_t count, std::size_t grain, Test test)
{
    std::atomic<bool> holds{true};
    inRanges(count, grain, grain, [&](std::size_t first, std::size_t last) {
        if (holds.load(std::memory_order_relaxed) && !test(first, last))
            holds.store(false, std::memory_order_relaxed);
    });
    return holds.load();
}

// Points per range: whole blocks of the summary, small enough that a
// range just written is still in the core's cache when it is summed up.
inline constexpr std::size_t kRangePoints = 2 * CurveSummary::kFanOut * CurveSummary::kFanOut;
// Fewer points than this per thread are not worth one more thread.
inline constexpr std::size_t kPointsPerThread = std::size_t(1) << 16;
} // namespace detail

// `points` interleaved points written by write(first, last, xy), which
// writes points [first, last) into xy[2 * first] ... xy[2 * last - 1] and
// reads nothing of xy. The calls cover every point once, in any order and
// on several threads at once, so each point must depend only on the input.
// Result is std::vector<double>, or CurveValues that carry their summary.
// `threads` as for detail::inRanges.
template <typename Result, typename Write>
Result written(std::size_t points, Write write, std::size_t threads = 0)
{
    static_assert(std::is_same_v<Result, std::vector<double>> || std::is_same_v<Result, CurveValues>);
    std::vector<double> v = kro::takeValues(2 * points);
    double* const xy = v.data();
    if constexpr (std::is_same_v<Result, CurveValues>) {
        CurveSummary::Builder summary(xy, points);
        detail::inRanges(
            points, detail::kRangePoints, detail::kPointsPerThread,
            [&](std::size_t first, std::size_t last) {
                write(first, last, xy);
                summary.scan(first, last);
            },
            threads);
        CurveValues result(std::move(v));
        result.adoptSummary(summary.finish());
        return result;
    } else {
        detail::inRanges(
            points, detail::kRangePoints, detail::kPointsPerThread,
            [&](std::size_t first, std::size_t last) { write(first, last, xy); }, threads);
        return v;
    }
}

// Interleaved points of which only the y values change: x copied, y_k
// replaced by y(k, old y_k), on several threads as written() does.
template <typename Result, typename Y>
Result mappedY(const double* points, std::size_t count, Y y, std::size_t threads = 0)
{
    return written<Result>(
        count,
        [points, &y](std::size_t first, std::size_t last, double* xy) {
            for (std::size_t k = first; k < last; ++k) {
                xy[2 * k] = points[2 * k];
                xy[2 * k + 1] = y(k, points[2 * k + 1]);
            }
        },
        threads);
}

} // namespace onepass
