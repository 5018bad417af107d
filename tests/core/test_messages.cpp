// Message kinds, their prefixes and the process-wide verbose flag.
#include "core/messages.h"
#include "support/stdstreams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

// Each kind has its own prefix, and the numbers 0, 3 and 32 must give an empty prefix.
TEST(Messages, PrefixesByKind)
{
    const struct {
        int type;
        const char* prefix;
    } cases[] = {
        {ZEVOVE::INFO, "Info (verbose): "}, {ZEVOVE::WARNING, "Warning (verbose): "}, {ZEVOVE::ERROR, "Error: "},
        {ZEVOVE::CRITICAL, "Critical: "},   {ZEVOVE::BUG, "Bug: "},                   {0, ""},
        {3, ""},                            {32, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kro::messagePrefix(c.type), QString(c.prefix)) << c.type;
}

TEST(Messages, InfoAndWarningOnlyInVerboseMode)
{
    // The flag is process-wide, so its value is saved here and put back at the end, leaving later
    // tests as they found it.
    const bool before = kro::isVerbose();
    kro::setVerbose(false);
    EXPECT_FALSE(kro::isMessageShown(ZEVOVE::INFO));
    EXPECT_FALSE(kro::isMessageShown(ZEVOVE::WARNING));
    // Error, critical and bug messages show whatever the flag says.
    for (auto t : {ZEVOVE::ERROR, ZEVOVE::CRITICAL, ZEVOVE::BUG})
        EXPECT_TRUE(kro::isMessageShown(t));
    kro::setVerbose(true);
    EXPECT_TRUE(kro::isMessageShown(ZEVOVE::INFO));
    EXPECT_TRUE(kro::isMessageShown(ZEVOVE::WARNING));
    kro::setVerbose(before);
}

TEST(Messages, VerboseFlagIsSharedAcrossThreads)
{
    // Four threads each read the flag once after the main thread set it; joining them all before
    // the checks makes every write to seen finish first.
    const bool before = kro::isVerbose();
    kro::setVerbose(true);
    std::vector<std::thread> readers;
    // This holds chars rather than bools so each thread writes its own element, since
    // std::vector<bool> packs bits that neighbouring threads would share.
    std::vector<char> seen(4, 0);
    for (std::size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&seen, i] { seen[i] = kro::isVerbose(); });
    for (auto& t : readers)
        t.join();
    for (char s : seen)
        EXPECT_TRUE(s);
    kro::setVerbose(before);
}

// Words of progress go to standard output, or to standard error while a
// host reads standard output, also from a loader's thread.
TEST(Messages, ProgressWordsLeaveAHostsStandardOutputAlone)
{
    // The test runs once as a plain program and once beside a host; both words, one from this
    // thread and one from a new thread, must land wholly on one stream.
    for (bool host : {false, true}) {
        kro::setStandardOutputForHost(host);
        const auto [out, err] = kro::test::writtenToStandardStreams([] {
            kro::printProgressWord("\nProgram started");
            std::thread([] { kro::printProgressWord("\nprocessthread"); }).join();
        });
        const std::string words = "\nProgram started\nprocessthread";
        EXPECT_EQ(out, host ? "" : words) << host;
        EXPECT_EQ(err, host ? words : "") << host;
    }
    // This resets the flag so later tests print progress to standard output again.
    kro::setStandardOutputForHost(false);
}
