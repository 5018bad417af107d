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
#include <cstring>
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
    kro::keepValuesFor(std::chrono::milliseconds(0));
    kro::recycleValues(std::vector<double>(n));
    while (kro::keptValueBytes() != 0)
        std::this_thread::yield();
}

TEST_F(RecycledValues, TheSweepIsATaskOfTheWorkerPool)
{
    // The sweep waits beside a kept vector as a task of the one pool, and
    // the pool is done once the vector went back to the system.
    ASSERT_TRUE(kro::workerPool().waitForDone(10000));
    const int idle = kro::workerPool().activeThreadCount();
    kro::recycleValues(std::vector<double>(kro::kRecycledFrom));
    EXPECT_EQ(kro::workerPool().activeThreadCount(), idle + 1);
    kro::keepValuesFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(kro::workerPool().waitForDone(10000));
    EXPECT_EQ(kro::keptValueBytes(), 0u);
}

} // namespace
