// The kept threads of the expression kernel: every task of a run is done
// by the time the run returns, on no more threads than asked for, run after
// run with changing numbers of helpers, woken ahead or not, and two runs at
// once both finish.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/expressioncrew.h"

namespace {

// Hands out `tasks` tasks to whoever calls it; notes the threads.
struct TaskRun {
    explicit TaskRun(int tasks) : done(std::size_t(tasks)) {}
    std::atomic<int> next{0};
    std::vector<std::atomic<int>> done;
    std::atomic<int> calls{0}, inside{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;

    void operator()()
    {
        ++calls;
        ++inside;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        for (int i; (i = next++) < int(done.size());) {
            if (i % 7 == 0)
                std::this_thread::yield();
            ++done[std::size_t(i)];
        }
        --inside;
    }
    bool allOnce() const
    {
        for (const std::atomic<int>& d : done)
            if (d.load() != 1)
                return false;
        return true;
    }
};

} // namespace

TEST(ExpressionCrew, EveryTaskOnceOnAtMostTheThreadsAskedFor)
{
    for (const int helpers : {0, 1, 3, 7, 2, 7, 0, 5}) {
        TaskRun run(5000);
        expressioncrew::runTogether(helpers, [&run] { run(); });
        EXPECT_TRUE(run.allOnce()) << helpers;
        EXPECT_EQ(run.inside.load(), 0) << helpers; // every call has returned
        EXPECT_GE(run.calls.load(), 1) << helpers;
        EXPECT_LE(run.calls.load(), helpers + 1) << helpers;
        EXPECT_EQ(run.threads.size(), std::size_t(run.calls.load())) << helpers;
        EXPECT_TRUE(run.threads.count(std::this_thread::get_id())) << helpers;
    }
}

TEST(ExpressionCrew, HelpersWokenAheadTakePartAsAskedAndSleepAgain)
{
    // Woken ahead for more or fewer helpers than the run then asks for, at
    // once or long before (they have gone back to sleep), or while another
    // thread wakes them meanwhile: every task once, on at most the threads
    // asked for.
    const struct {
        int standBy, helpers, pauseMs;
    } cases[] = {{7, 7, 0}, {7, 3, 0}, {2, 6, 0}, {5, 5, 5}, {7, 0, 0}, {3, 4, 0}};
    for (const auto& c : cases) {
        expressioncrew::standBy(c.standBy);
        if (c.pauseMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
        TaskRun run(5000);
        std::thread other([&] { expressioncrew::standBy(c.standBy); });
        expressioncrew::runTogether(c.helpers, [&run] { run(); });
        other.join();
        EXPECT_TRUE(run.allOnce()) << c.standBy << " " << c.helpers;
        EXPECT_EQ(run.inside.load(), 0) << c.standBy << " " << c.helpers;
        EXPECT_LE(run.calls.load(), c.helpers + 1) << c.standBy << " " << c.helpers;
        EXPECT_EQ(run.threads.size(), std::size_t(run.calls.load())) << c.standBy << " " << c.helpers;
    }
}

TEST(ExpressionCrew, RunsAtOnceFromSeveralThreadsAllFinish)
{
    std::vector<std::unique_ptr<TaskRun>> runs;
    for (int i = 0; i < 4; ++i)
        runs.push_back(std::make_unique<TaskRun>(20000));
    std::vector<std::thread> callers;
    for (int r = 0; r < 4; ++r)
        callers.emplace_back([&, r] {
            for (int again = 0; again < 20; ++again) {
                TaskRun run(2000);
                expressioncrew::runTogether(3, [&run] { run(); });
                if (!run.allOnce() || run.inside.load() != 0)
                    return;
            }
            expressioncrew::runTogether(3, [&, r] { (*runs[std::size_t(r)])(); });
        });
    for (std::thread& t : callers)
        t.join();
    for (const auto& run : runs) {
        EXPECT_TRUE(run->allOnce());
        EXPECT_EQ(run->inside.load(), 0);
    }
}
