// SIGTERM, SIGHUP and SIGINT reach the event loop as a toolkit signal; a
// signal ignored from the start (nohup) stays ignored; the actions from
// before come back. Each case runs in a child process that sets the actions
// it starts from: the test run itself may have SIGHUP ignored (nohup), or
// SIGINT (a background job of a shell).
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

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Runs body in a child process started afresh (the toolkit runs threads),
// with the actions of SIGTERM, SIGHUP and SIGINT set first; body returns
// what went wrong, empty when nothing did.
void runInChild(sighandler term, sighandler hangUp, sighandler interrupt, const std::function<std::string()>& body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            signal(SIGTERM, term);
            signal(SIGHUP, hangUp);
            signal(SIGINT, interrupt);
            const std::string fault = body();
            std::fprintf(stderr, "%s\n", fault.empty() ? "passed" : fault.c_str());
            std::exit(fault.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "passed");
}

TEST(EndSignals, ReachTheEventLoopAndTheActionsFromBeforeComeBack)
{
    runInChild(SIG_DFL, SIG_DFL, SIG_DFL, []() -> std::string {
        {
            kro::platform::EndSignals ends;
            if (!ends.isCatching())
                return "not catching";
            QSignalSpy received(&ends, &kro::platform::EndSignals::received);
            for (const int number : kEndSignals)
                if (handlerOf(number) == SIG_DFL)
                    return "no handler set for signal " + std::to_string(number);
            // SIGINT as Ctrl+C in a terminal sends it.
            raise(SIGHUP);
            raise(SIGTERM);
            raise(SIGINT);
            if (!QTest::qWaitFor([&] { return received.size() == 3; }, 5000))
                return "received " + std::to_string(received.size()) + " of 3 signals";
            if (received[0][0].toInt() != SIGHUP || received[1][0].toInt() != SIGTERM ||
                received[2][0].toInt() != SIGINT)
                return "received in another order";
            // A second signal of a kind would end the program at once.
            for (const int number : kEndSignals)
                if (handlerOf(number) != SIG_DFL)
                    return "a second signal " + std::to_string(number) + " would be caught";
        }
        for (const int number : kEndSignals)
            if (handlerOf(number) != SIG_DFL)
                return "the action of signal " + std::to_string(number) + " from before did not come back";
        return {};
    });
}

TEST(EndSignals, ASignalIgnoredFromTheStartStaysIgnored)
{
    runInChild(SIG_DFL, SIG_IGN, SIG_IGN, []() -> std::string {
        {
            kro::platform::EndSignals ends;
            QSignalSpy received(&ends, &kro::platform::EndSignals::received);
            if (handlerOf(SIGHUP) != SIG_IGN || handlerOf(SIGINT) != SIG_IGN)
                return "SIGHUP or SIGINT is no longer ignored";
            if (handlerOf(SIGTERM) == SIG_DFL)
                return "SIGTERM is not caught";
            raise(SIGHUP);
            raise(SIGINT);
            QTest::qWait(100);
            if (!received.isEmpty())
                return "an ignored SIGHUP or SIGINT was received";
        }
        if (handlerOf(SIGHUP) != SIG_IGN || handlerOf(SIGINT) != SIG_IGN || handlerOf(SIGTERM) != SIG_DFL)
            return "the actions from before did not come back";
        return {};
    });
}

} // namespace
