#include "core/recycledvalues.h"

#include "core/memorypages.h"
#include "core/onepass.h"
#include "core/parallelfor.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace kro {

namespace {

using Clock = std::chrono::steady_clock;

struct Kept {
    std::vector<double> values;
    Clock::time_point since;
    bool lazy = false; // its pages left to the system
};

// Leaves the whole pages of a kept vector to the system: it takes them back
// when it needs memory (they read as zeros then), else they stay ours,
// mapped and with nothing to clear, until they are written again.
void leaveToSystem(std::vector<double>& v)
{
#ifdef MADV_FREE
    adviseWholePages(v.data(), v.capacity(), 4096, MADV_FREE);
#else
    (void)v;
#endif
}

// The kept vectors. Never destroyed: vectors may come back from any thread
// up to the very end, and the sweep may still wait then.
struct Keeper {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Kept> kept; // oldest first
    std::size_t bytes = 0;
    std::chrono::milliseconds keptFor = kKeptFor;
    std::chrono::milliseconds lazilyFor = kLazilyKeptFor;
    bool sweeping = false;
    bool ending = false;
    std::size_t preparedFrom = kPreparedFrom;
    // Vectors of `preparedSize` values being made ahead, one after another.
    std::size_t preparing = 0;
    std::size_t preparedSize = 0;

    // Whether room for `room` values fits n: at least n, wasting no more
    // than a quarter.
    static bool fits(std::size_t room, std::size_t n) { return room >= n && room - n <= n / 4; }

    static std::size_t bytesOf(const std::vector<double>& v) { return v.capacity() * sizeof(double); }

    // Leaves to the system what stayed unused for keptFor; ends when all
    // that is kept was left to it (a task of the worker pool, which has room
    // for it beside the loops, held no longer than keptFor).
    void sweep()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            for (Kept& k : kept) {
                if (k.lazy)
                    continue;
                if (now >= k.since + keptFor) {
                    leaveToSystem(k.values);
                    k.lazy = true;
                } else {
                    next = std::min(next, k.since + keptFor);
                }
            }
            if (next == Clock::time_point::max())
                break;
            wake.wait_until(lock, next);
        }
        sweeping = false;
    }

    // Takes out what was left to the system lazilyFor ago, to be freed by
    // the caller outside the lock: at the keeper's next use after that.
    std::vector<Kept> expired()
    {
        std::vector<Kept> gone;
        const Clock::time_point now = Clock::now();
        for (auto it = kept.begin(); it != kept.end();) {
            if (it->lazy && now >= it->since + keptFor + lazilyFor) {
                bytes -= bytesOf(it->values);
                gone.push_back(std::move(*it));
                it = kept.erase(it);
            } else {
                ++it;
            }
        }
        return gone;
    }
};

Keeper& keeper()
{
    static Keeper* const k = [] {
        auto* made = new Keeper;
        std::atexit([] {
            Keeper& k = keeper();
            std::vector<Kept> drop;
            {
                const std::lock_guard<std::mutex> lock(k.mutex);
                k.ending = true;
                drop.swap(k.kept);
                k.bytes = 0;
            }
        });
        return made;
    }();
    return *k;
}

// Faults in the pages of [v.data(), v.data() + v.capacity()) for writing,
// huge pages advised, in ranges of 2 MiB on the usable cores, so that the
// system clears them on several cores at once (a vector's own fill would
// fault them in one by one on this thread).
void faultInParallel(std::vector<double>& v)
{
    constexpr std::size_t rangeSize = (std::size_t(2) << 20) / sizeof(double);
    double* const base = v.data();
    const std::size_t n = v.capacity();
    adviseHugePages(base, n);
    onepass::detail::inRanges(n, rangeSize, 4 * rangeSize, [base, n](std::size_t first, std::size_t last) {
        faultIn(base + first, std::min(last, n) - first);
    });
}

} // namespace

std::vector<double> takeKeptValues(std::size_t n)
{
    std::vector<double> v;
    bool lazy = false;
    if (n >= kRecycledFrom) {
        Keeper& k = keeper();
        std::vector<Kept> gone;
        std::unique_lock<std::mutex> lock(k.mutex);
        gone = k.expired();
        // The smallest that fits.
        const auto best = [&] {
            auto found = k.kept.end();
            for (auto it = k.kept.begin(); it != k.kept.end(); ++it) {
                const std::size_t room = it->values.capacity();
                if (Keeper::fits(room, n) && (found == k.kept.end() || room < found->values.capacity()))
                    found = it;
            }
            return found;
        };
        // A vector being made ahead for this size is waited for: the rest
        // of its pages cost less than all of new ones.
        k.wake.wait(lock, [&] {
            return k.preparing == 0 || !Keeper::fits(k.preparedSize, n) || best() != k.kept.end();
        });
        if (const auto it = best(); it != k.kept.end()) {
            v = std::move(it->values);
            lazy = it->lazy;
            k.bytes -= Keeper::bytesOf(v);
            k.kept.erase(it);
        }
    }
    // Pages the system took back meanwhile are faulted in on several
    // cores; those it left are ours again.
    if (lazy)
        faultInParallel(v);
    if (v.capacity() != 0)
        v.resize(n);
    return v;
}

namespace {

// One vector made ahead is kept (or could not be made): takers of its size
// wait for one fewer.
void preparedOne()
{
    Keeper& k = keeper();
    {
        const std::lock_guard<std::mutex> lock(k.mutex);
        --k.preparing;
    }
    k.wake.notify_all();
}

// Makes kMaxKept vectors of n values on the pool, one after another, and
// keeps them (takeValues says why).
void prepareAhead(std::size_t n)
{
    Keeper& k = keeper();
    {
        const std::lock_guard<std::mutex> lock(k.mutex);
        if (n < k.preparedFrom || k.preparing != 0 || k.ending || kMaxKept * n * sizeof(double) > kMaxKeptBytes)
            return;
        k.preparing = kMaxKept;
        k.preparedSize = n;
    }
    try {
        startInPool([n] {
            for (std::size_t i = 0; i < kMaxKept; ++i) {
                std::vector<double> v;
                try {
                    v.reserve(n);
                    faultInParallel(v);
                    v.resize(n);
                } catch (const std::bad_alloc&) {
                    v = {};
                }
                recycleValues(std::move(v));
                preparedOne();
            }
        });
    } catch (const std::bad_alloc&) {
        // Nothing is made: no taker waits for it.
        for (std::size_t i = 0; i < kMaxKept; ++i)
            preparedOne();
    }
}

} // namespace

std::vector<double> takeValues(std::size_t n)
{
    std::vector<double> v = takeKeptValues(n);
    if (v.capacity() == 0) {
        v.reserve(n);
        if (n >= kRecycledFrom) {
            faultInParallel(v);
            prepareAhead(n);
        }
    }
    v.resize(n);
    return v;
}

void recycleValues(std::vector<double>&& values)
{
    std::vector<double> v = std::move(values);
    const std::size_t size = Keeper::bytesOf(v);
    if (v.capacity() < kRecycledFrom || size > kMaxKeptBytes)
        return;
    Keeper& k = keeper();
    std::vector<Kept> drop;
    {
        const std::lock_guard<std::mutex> lock(k.mutex);
        if (k.ending)
            return;
        drop = k.expired();
        // The oldest make room.
        while (!k.kept.empty() && (k.bytes + size > kMaxKeptBytes || k.kept.size() >= kMaxKept)) {
            k.bytes -= Keeper::bytesOf(k.kept.front().values);
            drop.push_back(std::move(k.kept.front()));
            k.kept.erase(k.kept.begin());
        }
        if (!k.sweeping) {
            k.sweeping = true;
            startInPool([&k] { k.sweep(); });
        }
        k.kept.push_back({std::move(v), Clock::now()});
        k.bytes += size;
    }
    k.wake.notify_all();
}

void prepareAheadFrom(std::size_t n)
{
    Keeper& k = keeper();
    const std::lock_guard<std::mutex> lock(k.mutex);
    k.preparedFrom = n;
}

void keepValuesFor(std::chrono::milliseconds time, std::chrono::milliseconds lazily)
{
    Keeper& k = keeper();
    {
        const std::lock_guard<std::mutex> lock(k.mutex);
        k.keptFor = time;
        k.lazilyFor = lazily;
    }
    k.wake.notify_all();
}

std::size_t keptValueBytes()
{
    Keeper& k = keeper();
    std::vector<Kept> gone;
    const std::lock_guard<std::mutex> lock(k.mutex);
    gone = k.expired();
    return k.bytes;
}

void releaseKeptValues()
{
    Keeper& k = keeper();
    std::vector<Kept> drop;
    {
        const std::lock_guard<std::mutex> lock(k.mutex);
        drop.swap(k.kept);
        k.bytes = 0;
    }
    k.wake.notify_all();
}

} // namespace kro
