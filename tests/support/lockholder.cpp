/*
 * Runs a child copy of the test program that takes a file's QLockFile lock and then sleeps, and
 * lets the parent start that child, wait for its "locked" line and kill it. The parent passes the
 * file through KRO_TEST_LOCKED in the child's environment and picks the disabled child test with a
 * filter. holdLockUntilKilled reads that variable in the child, and killLockHolder ends the child
 * with SIGKILL so its lock file stays behind.
 */
#include "support/lockholder.h"

#include "support/peers.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace kro::test {

void holdLockUntilKilled()
{
    QLockFile lock(qEnvironmentVariable("KRO_TEST_LOCKED") + QStringLiteral(".lock"));
    // tryLock(0) gives up at once if the lock is already held, and the failed ASSERT then returns
    // before "locked" is printed.
    ASSERT_TRUE(lock.tryLock(0));
    std::printf("locked\n");
    // Standard output into a pipe is buffered, so without the flush the parent would not see the
    // line until its timeout.
    std::fflush(stdout);
    for (;;)
        ::pause();
}

::testing::AssertionResult startLockHolder(QProcess& process, const QString& file, const QString& childTest)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KRO_TEST_LOCKED"), file);
    process.setProcessEnvironment(env);
    // The child test's name starts with DISABLED_, so it runs only with this flag, and the filter
    // picks only that test.
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + childTest});
    QByteArray out;
    const bool timedOut = !waitUntil(
        [&] {
            // Output is gathered across polls, because each read empties what has arrived so far.
            out += process.readAllStandardOutput();
            return out.contains("locked\n") || process.state() == QProcess::NotRunning;
        },
        60000);
    // Checked again rather than relying on timedOut, since the child may have said "locked" and
    // then exited.
    if (out.contains("locked\n"))
        return ::testing::AssertionSuccess();
    out += process.readAllStandardOutput();
    auto failure = ::testing::AssertionFailure()
                   << "the lock holder for " << file.toStdString() << " did not say \"locked\"";
    if (timedOut)
        failure << " within 60 s";
    else if (process.error() == QProcess::FailedToStart)
        failure << ": it did not start: " << process.errorString().toStdString();
    else if (process.exitStatus() == QProcess::CrashExit)
        failure << ": it crashed (" << process.errorString().toStdString() << ")";
    else
        failure << ": it exited with code " << process.exitCode();
    return failure << "\n--- its standard output:\n"
                   << out.toStdString() << "\n--- its standard error:\n"
                   << process.readAllStandardError().toStdString();
}

// False if the signal cannot be sent or the child has not ended within 30 s.
bool killLockHolder(QProcess& process)
{
    // Reaped, so that its number names no process the lock's reader finds.
    return ::kill(pid_t(process.processId()), SIGKILL) == 0 && process.waitForFinished(30000);
}

} // namespace kro::test
