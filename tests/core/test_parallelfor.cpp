// The parallel loop: every task runs once whatever the thread count, a
// cancel stops the handing out of tasks, a task's exception comes back to
// the caller after the running tasks end, loops inside tasks finish, and
// per-task results combined by task number do not depend on the threads.
#include "core/parallelfor.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(ParallelFor, EveryTaskRunsOnceOnAnyNumberOfThreads)
{
    for (std::size_t tasks : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(1000)}) {
        for (std::size_t threads : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(64)}) {
            std::vector<std::atomic<int>> runs(tasks);
            kro::parallelFor(tasks, [&](std::size_t t) { runs[t].fetch_add(1); }, nullptr, threads);
            for (std::size_t t = 0; t < tasks; ++t)
                EXPECT_EQ(runs[t].load(), 1) << "task " << t << " of " << tasks << ", threads " << threads;
        }
    }
}

TEST(ParallelFor, RangesCoverTheCountOnceEachEndingAtTheCount)
{
    for (std::size_t count : {std::size_t(1), std::size_t(99), std::size_t(100), std::size_t(101)}) {
        std::vector<std::atomic<int>> hits(count);
        kro::parallelForRanges(count, 10, [&](std::size_t first, std::size_t last) {
            EXPECT_EQ(first % 10, 0u);
            EXPECT_LE(last, count);
            for (std::size_t i = first; i < last; ++i)
                hits[i].fetch_add(1);
        });
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(hits[i].load(), 1) << i << " of " << count;
    }
}

TEST(ParallelFor, SumsCombinedByTaskNumberAreTheSameOnOneThreadAndOnMany)
{
    std::vector<double> v(1 << 20);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = std::sin(double(i)) * 1e10 + 1.0 / double(i + 1);
    auto sum = [&](std::size_t threads) {
        constexpr std::size_t grain = 4096;
        std::vector<double> parts((v.size() + grain - 1) / grain);
        kro::parallelForRanges(
            v.size(), grain,
            [&](std::size_t first, std::size_t last) {
                parts[first / grain] = std::accumulate(v.begin() + long(first), v.begin() + long(last), 0.0);
            },
            nullptr, threads);
        return std::accumulate(parts.begin(), parts.end(), 0.0);
    };
    const double one = sum(1);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(sum(0), one); // bit for bit
}

TEST(ParallelFor, ACancelStopsHandingOutTasks)
{
    std::atomic<bool> cancel{false};
    std::atomic<std::size_t> ran{0};
    kro::parallelFor(
        100000,
        [&](std::size_t t) {
            ran.fetch_add(1);
            if (t == 10)
                cancel.store(true);
        },
        &cancel);
    EXPECT_LT(ran.load(), 100000u);
    EXPECT_GE(ran.load(), 11u);
}

TEST(ParallelFor, AnExceptionComesBackAfterTheRunningTasksEnd)
{
    std::atomic<int> running{0};
    std::atomic<int> runningAtThrowBack{-1};
    try {
        kro::parallelFor(64, [&](std::size_t t) {
            running.fetch_add(1);
            if (t == 3) {
                running.fetch_sub(1);
                throw std::runtime_error("task 3 failed");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            running.fetch_sub(1);
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        runningAtThrowBack = running.load();
        EXPECT_STREQ(e.what(), "task 3 failed");
    }
    EXPECT_EQ(runningAtThrowBack.load(), 0);
}

TEST(ParallelFor, AFailedTaskSkipsTheTasksNotBegun)
{
    // Tasks after the failing one wait for its throw and then take a
    // millisecond, so that only those already taken when it failed end:
    // on one thread none, on many about one a thread.
    constexpr std::size_t tasks = 2000;
    for (std::size_t threads : {std::size_t(1), std::size_t(0)}) {
        std::atomic<std::size_t> ran{0};
        std::atomic<bool> thrown{false};
        EXPECT_THROW(kro::parallelFor(
                         tasks,
                         [&](std::size_t t) {
                             ran.fetch_add(1);
                             if (t == 10) {
                                 thrown.store(true);
                                 throw std::runtime_error("task 10 failed");
                             }
                             if (t > 10) {
                                 while (!thrown.load())
                                     std::this_thread::yield();
                                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
                             }
                         },
                         nullptr, threads),
                     std::runtime_error);
        if (threads == 1)
            EXPECT_EQ(ran.load(), 11u);
        else
            EXPECT_LT(ran.load(), tasks / 4) << "threads " << threads;
    }
}

TEST(ParallelFor, LoopsInsideTasksFinish)
{
    std::atomic<std::size_t> inner{0};
    kro::parallelFor(4 * kro::parallelThreads(), [&](std::size_t) {
        kro::parallelFor(50, [&](std::size_t) { inner.fetch_add(1); });
    });
    EXPECT_EQ(inner.load(), 4 * kro::parallelThreads() * 50);
}

TEST(ParallelFor, OneRuleDecidesTheThreads)
{
    const std::size_t cores = kro::parallelThreads();
    struct Case {
        std::size_t count, perThread, most, threads; // threads before the cores' limit
    };
    const Case cases[] = {
        {0, 1, kro::kNoLimit, 1},           // nothing to do still takes the caller
        {3, 1, kro::kNoLimit, 3},           // one a task
        {1000, 1, kro::kNoLimit, 1000},     // no more than the cores
        {(1 << 16) - 1, 1 << 16, kro::kNoLimit, 1}, // less than a thread's worth
        {5 << 16, 1 << 16, kro::kNoLimit, 5},
        {5 << 16, 1 << 16, 2, 2},           // the caller's limit
        {100, 0, kro::kNoLimit, 100},       // no grain: one a task
        {100, 1, 0, 1},                     // a limit of none is one
    };
    for (const Case& c : cases)
        EXPECT_EQ(kro::threadsFor(c.count, c.perThread, c.most), std::min(c.threads, cores))
            << c.count << " items, " << c.perThread << " a thread, at most " << c.most;
}

TEST(ParallelFor, ALoopRunsOnNoMoreThreadsThanTheRuleGives)
{
    for (std::size_t limit : {std::size_t(1), std::size_t(2), std::size_t(0)}) {
        std::mutex mutex;
        std::set<std::thread::id> seen;
        kro::parallelFor(
            64,
            [&](std::size_t) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const std::lock_guard<std::mutex> lock(mutex);
                seen.insert(std::this_thread::get_id());
            },
            nullptr, limit);
        EXPECT_LE(seen.size(), kro::threadsFor(64, 1, limit == 0 ? kro::kNoLimit : limit)) << "limit " << limit;
    }
}

TEST(ParallelFor, WorkThatWaitsInThePoolLeavesTheLoopsTheirWorkers)
{
    // Two tasks of the pool that wait (a sweep, a folder listing): a loop
    // still runs one task on every core at the same time.
    std::atomic<bool> release{false};
    std::atomic<int> waiting{0};
    // The tasks' last act: the test returns, and its locals go, only after
    // both told so here (the pool's own waitForDone is an ordering that
    // ThreadSanitizer does not see).
    std::atomic<int> left{0};
    for (int k = 0; k < 2; ++k) {
        kro::startInPool([&] {
            waiting.fetch_add(1);
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            left.fetch_add(1, std::memory_order_release);
        });
    }
    while (waiting.load() < 2)
        std::this_thread::yield();
    const std::size_t threads = kro::parallelThreads();
    std::atomic<std::size_t> arrived{0};
    std::atomic<std::size_t> together{threads};
    kro::parallelFor(threads, [&](std::size_t) {
        arrived.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (arrived.load() < threads) {
            if (std::chrono::steady_clock::now() > until) {
                together = std::min(together.load(), arrived.load());
                return;
            }
            std::this_thread::yield();
        }
    });
    release = true;
    EXPECT_EQ(together.load(), threads) << "tasks that ran at the same time";
    while (left.load(std::memory_order_acquire) < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace
