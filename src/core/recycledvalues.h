#pragma once
// Large value vectors kept a short while for the next result of about the
// same size. A command that makes a new curve from a large one writes its
// result into memory whose pages the system has to clear first; the
// vector of the version before last (freed when the undo copy moves on)
// spares that. At most kMaxKeptBytes are kept, none for longer than
// kKeptFor (keepValuesFor), no more than kMaxKept at once: memory nobody asks for goes
// back to the system.
#include <chrono>
#include <cstddef>
#include <vector>

namespace kro {

// Vectors of fewer values are left to the allocator.
inline constexpr std::size_t kRecycledFrom = std::size_t(1) << 20;
inline constexpr std::size_t kMaxKept = 2;
inline constexpr std::size_t kMaxKeptBytes = std::size_t(1) << 30;
inline constexpr std::chrono::milliseconds kKeptFor{2000};

// How long a vector is kept from now on (kKeptFor unless changed).
void keepValuesFor(std::chrono::milliseconds time);

// A vector of n values whose contents are unspecified (values of an older
// curve, or zeros): a kept one that fits when there is one, else new memory
// whose pages were faulted in on several cores.
std::vector<double> takeValues(std::size_t n);

// A kept vector that holds n values without wasting more than a quarter of
// its room, resized to n (its values unspecified; none is written where it
// held at least n), or an empty vector without room when none fits.
std::vector<double> takeKeptValues(std::size_t n);

// Keeps the memory of a vector no longer needed (or frees it, when it is
// small, would exceed the bound, or the program is ending).
void recycleValues(std::vector<double>&& values);

// The bytes kept now, and dropping them all.
std::size_t keptValueBytes();
void releaseKeptValues();

} // namespace kro
