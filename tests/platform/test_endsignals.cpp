// SIGTERM and SIGHUP reach the event loop as a toolkit signal; a signal
// ignored from the start (nohup) stays ignored; the actions from before
// come back. Each case runs in a child process that sets the actions it
// starts from: the test run itself may have SIGHUP ignored (nohup).
#include "platform/endsignals.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using sighandler = void (*)(int);

sighandler handlerOf(int number)
{
    struct sigaction now {};
    sigaction(number, nullptr, &now);
    return now.sa_handler;
}

// Runs body in a child process started afresh (the toolkit runs threads),
// with SIGTERM's and SIGHUP's actions set first; body returns what went
// wrong, empty when nothing did.
void runInChild(sighandler term, sighandler hangUp, const std::function<std::string()>& body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            signal(SIGTERM, term);
            signal(SIGHUP, hangUp);
            const std::string fault = body();
            std::fprintf(stderr, "%s\n", fault.empty() ? "passed" : fault.c_str());
            std::exit(fault.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "passed");
}

TEST(EndSignals, ReachTheEventLoopAndTheActionsFromBeforeComeBack)
{
    runInChild(SIG_DFL, SIG_DFL, []() -> std::string {
        {
            kro::platform::EndSignals ends;
            if (!ends.isCatching())
                return "not catching";
            QSignalSpy received(&ends, &kro::platform::EndSignals::received);
            if (handlerOf(SIGTERM) == SIG_DFL || handlerOf(SIGHUP) == SIG_DFL)
                return "no handler set";
            raise(SIGHUP);
            raise(SIGTERM);
            if (!QTest::qWaitFor([&] { return received.size() == 2; }, 5000))
                return "received " + std::to_string(received.size()) + " of 2 signals";
            if (received[0][0].toInt() != SIGHUP || received[1][0].toInt() != SIGTERM)
                return "received in another order";
            // A second signal of a kind would end the program at once.
            if (handlerOf(SIGTERM) != SIG_DFL || handlerOf(SIGHUP) != SIG_DFL)
                return "a second signal would be caught";
        }
        if (handlerOf(SIGTERM) != SIG_DFL || handlerOf(SIGHUP) != SIG_DFL)
            return "the actions from before did not come back";
        return {};
    });
}

TEST(EndSignals, ASignalIgnoredFromTheStartStaysIgnored)
{
    runInChild(SIG_DFL, SIG_IGN, []() -> std::string {
        {
            kro::platform::EndSignals ends;
            QSignalSpy received(&ends, &kro::platform::EndSignals::received);
            if (handlerOf(SIGHUP) != SIG_IGN)
                return "SIGHUP is no longer ignored";
            if (handlerOf(SIGTERM) == SIG_DFL)
                return "SIGTERM is not caught";
            raise(SIGHUP);
            QTest::qWait(100);
            if (!received.isEmpty())
                return "an ignored SIGHUP was received";
        }
        if (handlerOf(SIGHUP) != SIG_IGN || handlerOf(SIGTERM) != SIG_DFL)
            return "the actions from before did not come back";
        return {};
    });
}

} // namespace
