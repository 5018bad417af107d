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
    ASSERT_TRUE(lock.tryLock(0));
    std::printf("locked\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

bool startLockHolder(QProcess& process, const QString& file, const QString& childTest)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KRO_TEST_LOCKED"), file);
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + childTest});
    QByteArray out;
    return waitUntil(
               [&] {
                   out += process.readAllStandardOutput();
                   return out.contains("locked\n") || process.state() == QProcess::NotRunning;
               },
               60000) &&
           out.contains("locked\n");
}

bool killLockHolder(QProcess& process)
{
    // Reaped, so that its number names no process the lock's reader finds.
    return ::kill(pid_t(process.processId()), SIGKILL) == 0 && process.waitForFinished(30000);
}

} // namespace kro::test
