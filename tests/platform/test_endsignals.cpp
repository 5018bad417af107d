// SIGTERM and SIGHUP reach the event loop as a toolkit signal; a signal
// ignored from the start (nohup) stays ignored; the actions from before
// come back.
#include "platform/endsignals.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using sighandler = void (*)(int);

sighandler handlerOf(int number)
{
    struct sigaction now {};
    sigaction(number, nullptr, &now);
    return now.sa_handler;
}

TEST(EndSignals, ReachTheEventLoopAndTheActionsFromBeforeComeBack)
{
    ASSERT_EQ(handlerOf(SIGTERM), SIG_DFL);
    ASSERT_EQ(handlerOf(SIGHUP), SIG_DFL);
    {
        kro::platform::EndSignals ends;
        ASSERT_TRUE(ends.isCatching());
        QSignalSpy received(&ends, &kro::platform::EndSignals::received);
        EXPECT_NE(handlerOf(SIGTERM), SIG_DFL);
        ASSERT_EQ(raise(SIGHUP), 0);
        ASSERT_EQ(raise(SIGTERM), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 5000));
        EXPECT_EQ(received[0][0].toInt(), SIGHUP);
        EXPECT_EQ(received[1][0].toInt(), SIGTERM);
        // A second signal of a kind would end the program at once.
        EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);
        EXPECT_EQ(handlerOf(SIGHUP), SIG_DFL);
    }
    EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);
    EXPECT_EQ(handlerOf(SIGHUP), SIG_DFL);
}

TEST(EndSignals, ASignalIgnoredFromTheStartStaysIgnored)
{
    signal(SIGHUP, SIG_IGN);
    {
        kro::platform::EndSignals ends;
        QSignalSpy received(&ends, &kro::platform::EndSignals::received);
        EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
        EXPECT_NE(handlerOf(SIGTERM), SIG_DFL);
        ASSERT_EQ(raise(SIGHUP), 0);
        QTest::qWait(100);
        EXPECT_EQ(received.size(), 0);
    }
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);
    signal(SIGHUP, SIG_DFL);
}

} // namespace
