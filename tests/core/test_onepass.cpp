// Results written in stretches on several threads against plain loops:
// every point written once whatever the thread count and the size around
// the stretch bounds, the summary made by the workers equal to the one of
// the finished values, failures passed on; and the memory of large values
// kept for the next result of their size, within its bounds.
#include "core/curvedata.h"
#include "core/curvesummary.h"
#include "core/onepass.h"
#include "core/recycledvalues.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::size_t S = onepass::detail::kRangePoints;

// Point k of an awkward curve: x mostly rising with a step back, y with
// signed zeros, non-numbers and infinities among ordinary values.
double xAt(std::size_t k) { return k == 70 ? 3.0 : k % 4099 == 5 ? kNaN : double(k) * 0.5; }
double yAt(std::size_t k)
{
    switch (k % 11) {
    case 3: return -0.0;
    case 5: return k % 3 ? kNaN : -kInf;
    case 7: return k % 2 ? kInf : 0.0;
    default: return std::sin(double(k)) * 1e3;
    }
}

bool sameBits(const double* a, const double* b, std::size_t n)
{
    return n == 0 || std::memcmp(a, b, n * sizeof(double)) == 0;
}

TEST(Written, EveryPointOnceForAnyThreadCountAndSize)
{
    const std::size_t sizes[] = {0, 1, 63, 64, 65, S - 1, S, S + 1, 3 * S + 17};
    const std::size_t threadCounts[] = {1, 2, 3, 7};
    for (std::size_t n : sizes) {
        std::vector<double> want(2 * n);
        for (std::size_t k = 0; k < n; ++k) {
            want[2 * k] = xAt(k);
            want[2 * k + 1] = yAt(k);
        }
        for (std::size_t threads : threadCounts) {
            const auto writes = std::make_unique<std::atomic<int>[]>(n + 1);
            auto write = [&](std::size_t first, std::size_t last, double* xy) {
                for (std::size_t k = first; k < last; ++k) {
                    ++writes[k];
                    xy[2 * k] = xAt(k);
                    xy[2 * k + 1] = yAt(k);
                }
            };
            const std::vector<double> v = onepass::written<std::vector<double>>(n, write, threads);
            const CurveValues c = onepass::written<CurveValues>(n, write, threads);
            ASSERT_EQ(v.size(), 2 * n);
            ASSERT_EQ(c.size(), 2 * n);
            EXPECT_TRUE(sameBits(v.data(), want.data(), 2 * n)) << n << " points, " << threads << " threads";
            EXPECT_TRUE(sameBits(c.data(), want.data(), 2 * n)) << n << " points, " << threads << " threads";
            for (std::size_t k = 0; k < n; ++k)
                ASSERT_EQ(writes[k].load(), 2) << "point " << k << " of " << n << ", " << threads << " threads";
            // The summary the workers made is there, and is the one of the values.
            ASSERT_NE(c.builtSummary(), nullptr);
            EXPECT_TRUE(*c.builtSummary() == CurveSummary::of(want.data(), n)) << n << " points, " << threads << " threads";
        }
    }
}

TEST(Written, AFailingStretchFailsTheWholeResult)
{
    auto write = [](std::size_t first, std::size_t last, double* xy) {
        for (std::size_t k = first; k < last; ++k) {
            if (k == 2 * S + 5)
                throw std::runtime_error("no value");
            xy[2 * k] = xy[2 * k + 1] = 0;
        }
    };
    for (std::size_t threads : {1, 3})
        EXPECT_THROW(onepass::written<CurveValues>(4 * S, write, threads), std::runtime_error) << threads;
}

TEST(EveryStretch, HoldsOnlyWhenEveryStretchHolds)
{
    // Stretches of 1000 items over a count that gives several threads a
    // share; the failing item anywhere, in the first or the last stretch.
    const std::size_t grain = 1000, n = 64 * grain + 7;
    const struct {
        std::size_t count, bad; // bad == count: no failing item
        bool holds;
    } cases[] = {
        {0, 0, true}, {1, 1, true}, {n, n, true}, {n, 0, false}, {n, grain, false}, {n, n / 2, false}, {n, n - 1, false},
    };
    for (const auto& c : cases) {
        std::vector<char> seen(c.count, 0);
        const bool holds = onepass::detail::everyRange(c.count, grain, [&](std::size_t a, std::size_t b) {
            bool ok = true;
            for (std::size_t i = a; i < b; ++i)
                ok &= (++seen[i], i != c.bad);
            return ok;
        });
        EXPECT_EQ(holds, c.holds) << c.count << " items, failing at " << c.bad;
        if (c.holds) { // every item looked at once
            for (std::size_t i = 0; i < c.count; ++i)
                ASSERT_EQ(seen[i], 1) << i;
        }
    }
}

// The keeper is shared by the whole program: each case starts from nothing
// kept and keeps what it gives back for as long as it runs.
class RecycledValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        kro::keepValuesFor(std::chrono::hours(1));
        kro::releaseKeptValues();
    }
    void TearDown() override
    {
        kro::releaseKeptValues();
        kro::keepValuesFor(kro::kKeptFor);
        kro::prepareAheadFrom(kro::kPreparedFrom);
    }
};

TEST_F(RecycledValues, ALargeVectorServesTheNextOfAboutItsSize)
{
    const std::size_t n = kro::kRecycledFrom * 2;
    struct Case {
        const char* name;
        std::size_t asked;
        bool reused;
    };
    const Case cases[] = {
        {"same size", n, true},
        {"a little smaller", n - n / 5, true},
        {"much smaller", n / 2, false},
        {"larger", n + 1, false},
    };
    for (const Case& c : cases) {
        std::vector<double> given = kro::takeValues(n);
        given.back() = 42;
        const double* memory = given.data();
        kro::recycleValues(std::move(given));
        EXPECT_EQ(kro::keptValueBytes(), n * sizeof(double)) << c.name;
        const std::vector<double> taken = kro::takeValues(c.asked);
        EXPECT_EQ(taken.size(), c.asked) << c.name;
        EXPECT_EQ(taken.data() == memory, c.reused) << c.name;
        EXPECT_EQ(kro::keptValueBytes(), c.reused ? 0 : n * sizeof(double)) << c.name;
        kro::releaseKeptValues();
    }
}

TEST_F(RecycledValues, KeepsLittleAndGivesItBack)
{
    // Small vectors are the allocator's.
    kro::recycleValues(std::vector<double>(kro::kRecycledFrom - 1));
    EXPECT_EQ(kro::keptValueBytes(), 0u);
    // No more than kMaxKept at once: the oldest go.
    const std::size_t n = kro::kRecycledFrom;
    for (std::size_t i = 0; i < kro::kMaxKept + 2; ++i)
        kro::recycleValues(std::vector<double>(n));
    EXPECT_EQ(kro::keptValueBytes(), kro::kMaxKept * n * sizeof(double));
    // Values freed with their last curve come back here too.
    kro::releaseKeptValues();
    {
        const CurveValues curve(std::vector<double>(n, 1.0));
        EXPECT_EQ(kro::keptValueBytes(), 0u);
    }
    EXPECT_EQ(kro::keptValueBytes(), n * sizeof(double));
    // Kept for no time: the keeper frees it on its own.
    kro::keepValuesFor(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    kro::recycleValues(std::vector<double>(n));
    while (kro::keptValueBytes() != 0)
        std::this_thread::yield();
}

// The mappings that overlap [at, at + size) (advice splits a mapping), from
// /proc/self/smaps: their size, and their anonymous memory that the system
// may not take back (not left to it lazily).
struct Mappings {
    bool found = false;
    std::size_t bytes = 0;
    std::size_t keptAnonymous = 0;
};

Mappings mappingsOf(const void* at, std::size_t size)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(at), end = begin + size;
    std::ifstream smaps("/proc/self/smaps");
    Mappings m;
    bool inside = false;
    std::size_t anonymous = 0;
    const auto close = [&] {
        if (inside)
            m.keptAnonymous += anonymous;
        anonymous = 0;
    };
    for (std::string line; std::getline(smaps, line);) {
        unsigned long long first = 0, last = 0, kb = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &first, &last) == 2 && line.find(':') > line.find(' ')) {
            close();
            inside = first < end && last > begin;
            if (inside) {
                m.found = true;
                m.bytes += std::size_t(last - first);
            }
        } else if (inside && std::sscanf(line.c_str(), "Anonymous: %llu kB", &kb) == 1) {
            anonymous += std::size_t(kb) * 1024;
        } else if (inside && std::sscanf(line.c_str(), "LazyFree: %llu kB", &kb) == 1) {
            anonymous -= std::min(anonymous, std::size_t(kb) * 1024);
        }
    }
    close();
    return m;
}

TEST_F(RecycledValues, AVectorUnusedAWhileIsLeftToTheSystemAndStillServes)
{
    // Unused for no time, then left to the system for an hour.
    kro::keepValuesFor(std::chrono::milliseconds(0), std::chrono::hours(1));
    const std::size_t n = 8 * kro::kRecycledFrom, bytes = n * sizeof(double);
    // Its first and last pages, which it may share with others, and the
    // huge pages they may lie in.
    const std::size_t ends = 2 * (std::size_t(2) << 20) + 2 * 4096;
    std::vector<double> v = kro::takeValues(n);
    std::fill(v.begin(), v.end(), 1.5);
    const double* memory = v.data();
    const Mappings written = mappingsOf(memory, bytes);
    ASSERT_TRUE(written.found);
    ASSERT_GE(written.keptAnonymous + ends, bytes);
    kro::recycleValues(std::move(v));
    // Its pages no longer count as memory the program keeps (left lazily,
    // or taken back by the system already), and it is still mapped.
    Mappings now = mappingsOf(memory, bytes);
    while (now.found && now.keptAnonymous + bytes > now.bytes + ends) {
        std::this_thread::yield();
        now = mappingsOf(memory, bytes);
    }
    ASSERT_TRUE(now.found) << "the vector went back to the system whole";
    EXPECT_EQ(kro::keptValueBytes(), bytes);
    // It serves the next result of its size, and its pages are the
    // program's again.
    const std::vector<double> again = kro::takeValues(n);
    EXPECT_EQ(again.data(), memory);
    EXPECT_EQ(kro::keptValueBytes(), 0u);
    EXPECT_GE(mappingsOf(memory, bytes).keptAnonymous + ends, bytes);
}

TEST_F(RecycledValues, TheFirstResultOfALargeSizeHasMemoryMadeForTheNextTwo)
{
    const std::size_t n = 2 * kro::kRecycledFrom;
    kro::prepareAheadFrom(n);
    // Smaller results have none made.
    const std::vector<double> small = kro::takeValues(n / 2);
    EXPECT_TRUE(kro::takeKeptValues(n / 2).empty());
    // A result that finds nothing kept, as the first after a load: the
    // next two of its size find memory (waiting for it while it is made),
    // a third finds none.
    const std::vector<double> first = kro::takeValues(n);
    const std::vector<double> second = kro::takeKeptValues(n), third = kro::takeKeptValues(n);
    EXPECT_EQ(second.size(), n);
    EXPECT_EQ(third.size(), n);
    EXPECT_NE(second.data(), third.data());
    EXPECT_TRUE(kro::takeKeptValues(n).empty());
    EXPECT_EQ(kro::keptValueBytes(), 0u);
}

TEST_F(RecycledValues, TheSweepIsATaskOfTheWorkerPool)
{
    // The sweep waits beside a kept vector as a task of the one pool, and
    // the pool is done once the vector went back to the system.
    ASSERT_TRUE(kro::workerPool().waitForDone(10000));
    const int idle = kro::workerPool().activeThreadCount();
    kro::recycleValues(std::vector<double>(kro::kRecycledFrom));
    EXPECT_EQ(kro::workerPool().activeThreadCount(), idle + 1);
    kro::keepValuesFor(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    EXPECT_TRUE(kro::workerPool().waitForDone(10000));
    EXPECT_EQ(kro::keptValueBytes(), 0u);
}

} // namespace
