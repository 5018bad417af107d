#pragma once
// Faulting in memory that is about to be written, so that the thread that
// asks is the one whose core the system clears the pages on, and advising
// huge pages for large buffers written once.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace kro {

// Gives the system the advice for the whole pages of `page` bytes among
// count values from `at` on.
inline void adviseWholePages(double* at, std::size_t count, std::uintptr_t page, int advice)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(at);
    const auto end = reinterpret_cast<std::uintptr_t>(at + count);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = end & ~(page - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, advice);
}

// Faults in the whole pages among count values from `at` on (room a vector
// reserved but holds no values in yet) writable, without writing them.
inline void faultIn(double* at, std::size_t count)
{
#ifdef MADV_POPULATE_WRITE
    adviseWholePages(at, count, 4096, MADV_POPULATE_WRITE);
#else
    (void)at;
    (void)count;
#endif
}

// Advises huge pages for the whole huge pages among count values from `at`
// on: a large buffer filled front to back once costs far fewer page faults
// (on a virtual machine, a fault of memory the host took back costs some
// microseconds per page).
inline void adviseHugePages(double* at, std::size_t count)
{
    adviseWholePages(at, count, std::uintptr_t(2) << 20, MADV_HUGEPAGE);
}

} // namespace kro
