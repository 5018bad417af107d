/*
 * Counts the CPUs in the calling thread's affinity mask, or the hardware thread count if that
 * query fails, never below 1.
 */
#include "core/usablecores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace kro {

int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

} // namespace kro
