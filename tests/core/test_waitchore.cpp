// The chore a thread may do while it waits for other threads: run once, by
// the thread that set it only, inner chores before outer ones, and run by a
// crew's caller before its share of the work.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/expressioncrew.h"
#include "core/waitchore.h"

TEST(WaitChore, RunsOnceOnTheThreadThatSetItInnerOnesFirst)
{
    std::string done;
    kro::runWaitChore(); // none set: nothing happens
    {
        const kro::WaitChore outer([&] { done += "outer "; });
        {
            const kro::WaitChore inner([&] { done += "inner "; });
            // Not on another thread.
            std::thread([] { kro::runWaitChore(); }).join();
            EXPECT_EQ(done, "");
            kro::runWaitChore();
            kro::runWaitChore();
            EXPECT_EQ(done, "inner ");
        }
        kro::runWaitChore();
        EXPECT_EQ(done, "inner outer ");
    }
    kro::runWaitChore();
    EXPECT_EQ(done, "inner outer ");
}

TEST(WaitChore, AChoreThatFailsOrWaitsItselfEndsQuietly)
{
    int calls = 0;
    {
        const kro::WaitChore c([&] {
            ++calls;
            kro::runWaitChore(); // a wait inside the chore: not run again
            throw std::runtime_error("failed");
        });
        EXPECT_NO_THROW(kro::runWaitChore());
        EXPECT_NO_THROW(kro::runWaitChore());
    }
    EXPECT_EQ(calls, 1);
}

TEST(WaitChore, ACrewsCallerDoesItsChoreBeforeItsShareOfTheWork)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> workCalls{0};
    std::atomic<int> callerWorkBeforeChore{0};
    std::atomic<bool> choreDone{false};
    std::thread::id choreThread;
    const kro::WaitChore c([&] {
        choreThread = std::this_thread::get_id();
        choreDone = true;
    });
    expressioncrew::runTogether(3, [&] {
        if (std::this_thread::get_id() == caller && !choreDone)
            ++callerWorkBeforeChore;
        ++workCalls;
    });
    EXPECT_TRUE(choreDone);
    EXPECT_EQ(choreThread, caller);
    EXPECT_EQ(callerWorkBeforeChore, 0);
    EXPECT_GE(workCalls, 1);
}
