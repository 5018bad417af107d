// The parallel loop: every task runs once whatever the thread count, a
// cancel stops the handing out of tasks, a task's exception comes back to
// the caller after the running tasks end, loops inside tasks finish, and
// per-task results combined by task number do not depend on the threads.
#include "core/parallelfor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numeric>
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

} // namespace
