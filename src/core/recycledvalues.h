#pragma once
// Large value vectors kept a while for the next result of about the same
// size. A command that makes a new curve from a large one writes its result
// into memory whose pages the system has to clear first (and, on a virtual
// machine, its host to map); the vector of the version before last (freed
// when the undo copy moves on) spares that, and so does memory made ahead
// for the first results of a new size. A vector unused for kKeptFor is
// left to the system: its pages are the system's to take back whenever it
// needs memory, and stay mapped, with nothing to clear, until it does, so
// that a command typed some seconds later finds them still; the keeper's
// first use after a further kLazilyKeptFor frees it. At most kMaxKeptBytes
// are kept, no more than kMaxKept at once.
#include <chrono>
#include <cstddef>
#include <vector>

namespace kro {

// Vectors of fewer values are left to the allocator.
inline constexpr std::size_t kRecycledFrom = std::size_t(1) << 20;
// A result of at least this many values for which nothing is kept gets
// memory made ahead for the next two of its size (prepareAheadFrom).
inline constexpr std::size_t kPreparedFrom = std::size_t(1) << 24;
inline constexpr std::size_t kMaxKept = 2;
inline constexpr std::size_t kMaxKeptBytes = std::size_t(1) << 30;
inline constexpr std::chrono::milliseconds kKeptFor{2000};
inline constexpr std::chrono::milliseconds kLazilyKeptFor{60000};

// How long a vector is kept as it is from now on, and how long after that
// with its pages left to the system (kKeptFor and kLazilyKeptFor unless
// changed).
void keepValuesFor(std::chrono::milliseconds time, std::chrono::milliseconds lazily = kLazilyKeptFor);

// The size from which a result that finds nothing kept has memory made
// ahead for the next two (kPreparedFrom unless changed).
void prepareAheadFrom(std::size_t n);

// A vector of n values whose contents are unspecified (values of an older
// curve, or zeros): a kept one that fits when there is one, else new memory
// whose pages were faulted in on several cores. A result of a size for
// which nothing is kept is the first of its kind (the first operation
// after a load): the curve and its undo copy will hold the next two
// versions before its memory is freed, so memory for those two is made
// now, on the pool, while this result is computed.
std::vector<double> takeValues(std::size_t n);

// A kept vector that holds n values without wasting more than a quarter of
// its room, resized to n (its values unspecified; none is written where it
// held at least n), or an empty vector without room when none fits. One
// being made ahead for its size is waited for.
std::vector<double> takeKeptValues(std::size_t n);

// Keeps the memory of a vector no longer needed (or frees it, when it is
// small, would exceed the bound, or the program is ending).
void recycleValues(std::vector<double>&& values);

// The bytes kept now, and dropping them all.
std::size_t keptValueBytes();
void releaseKeptValues();

} // namespace kro
