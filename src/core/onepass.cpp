/*
 * Picks a thread count of one per perThread items, clamped between 1 and the usable threads capped
 * at 16; for example, 100000 items at 65536 each give 1.
 */
#include "core/onepass.h"

#include "core/parallelfor.h"

#include <algorithm>

namespace onepass::detail {

std::size_t threadsFor(std::size_t count, std::size_t perThread)
{
    const std::size_t cores = std::min<std::size_t>(kro::parallelThreads(), 16);
    return std::clamp<std::size_t>(count / std::max<std::size_t>(perThread, 1), 1, cores);
}

} // namespace onepass::detail
