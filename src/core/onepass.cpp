#include "core/onepass.h"

#include "core/parallelfor.h"

#include <algorithm>

namespace onepass::detail {

void runRanges(std::size_t count, std::size_t grain, std::size_t perThread, std::size_t threads, RangeFn fn,
               void* context)
{
    if (count == 0)
        return;
    grain = std::max<std::size_t>(grain, 1);
    const std::size_t ranges = (count + grain - 1) / grain;
    if (threads == 0) {
        const std::size_t cores = std::min<std::size_t>(kro::parallelThreads(), 16);
        threads = std::clamp<std::size_t>(count / std::max<std::size_t>(perThread, 1), 1, cores);
    }
    threads = std::min(threads, ranges);

    kro::parallelFor(
        ranges, [&](std::size_t s) { fn(context, s * grain, std::min(count, (s + 1) * grain)); }, nullptr, threads);
}

} // namespace onepass::detail
