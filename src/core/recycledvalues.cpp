#include "core/recycledvalues.h"

#include "core/memorypages.h"
#include "core/onepass.h"
#include "core/parallelfor.h"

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
};

// The kept vectors. Never destroyed: vectors may come back from any thread
// up to the very end, and the sweep may still wait then.
struct Keeper {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Kept> kept; // oldest first
    std::size_t bytes = 0;
    std::chrono::milliseconds keptFor = kKeptFor;
    bool sweeping = false;
    bool ending = false;

    static std::size_t bytesOf(const std::vector<double>& v) { return v.capacity() * sizeof(double); }

    // Frees what stayed unused for kKeptFor; ends when nothing is kept. A
    // task of the worker pool, which has room for it beside the loops.
    void sweep()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!kept.empty()) {
            const Clock::time_point due = kept.front().since + keptFor;
            if (Clock::now() < due) {
                wake.wait_until(lock, due);
                continue;
            }
            std::vector<double> old = std::move(kept.front().values);
            bytes -= bytesOf(old);
            kept.erase(kept.begin());
            lock.unlock();
            old = {};
            lock.lock();
        }
        sweeping = false;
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
    if (n >= kRecycledFrom) {
        Keeper& k = keeper();
        const std::lock_guard<std::mutex> lock(k.mutex);
        // The smallest that holds n values without wasting more than a quarter.
        auto best = k.kept.end();
        for (auto it = k.kept.begin(); it != k.kept.end(); ++it) {
            const std::size_t room = it->values.capacity();
            if (room >= n && room - n <= n / 4 && (best == k.kept.end() || room < best->values.capacity()))
                best = it;
        }
        if (best != k.kept.end()) {
            v = std::move(best->values);
            k.bytes -= Keeper::bytesOf(v);
            k.kept.erase(best);
        }
    }
    if (v.capacity() != 0)
        v.resize(n);
    return v;
}

std::vector<double> takeValues(std::size_t n)
{
    std::vector<double> v = takeKeptValues(n);
    if (v.capacity() == 0) {
        v.reserve(n);
        if (n >= kRecycledFrom)
            faultInParallel(v);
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
    k.wake.notify_one();
}

void keepValuesFor(std::chrono::milliseconds time)
{
    Keeper& k = keeper();
    {
        const std::lock_guard<std::mutex> lock(k.mutex);
        k.keptFor = time;
    }
    k.wake.notify_one();
}

std::size_t keptValueBytes()
{
    Keeper& k = keeper();
    const std::lock_guard<std::mutex> lock(k.mutex);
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
    k.wake.notify_one(); // the sweep ends: nothing is left to wait for
}

} // namespace kro
