#pragma once
// Faulting in memory that is about to be written, so that the thread that
// asks is the one whose core the system clears the pages on.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace kro {

// Faults in the whole pages among count values from `at` on (room a vector
// reserved but holds no values in yet) writable, without writing them.
inline void faultIn(double* at, std::size_t count)
{
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t page = 4096;
    const auto begin = reinterpret_cast<std::uintptr_t>(at);
    const auto end = reinterpret_cast<std::uintptr_t>(at + count);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = end & ~(page - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)at;
    (void)count;
#endif
}

} // namespace kro
