#pragma once
// A run that holds the lock of one of the program's files ("<file>.lock",
// as QLockFile takes it) until it is killed: a child process of the test
// program, so that SIGKILL leaves the lock as a killed run of the program
// leaves it. Each test program that uses it declares the child's part:
//
//     TEST(Locks, DISABLED_HoldALockUntilKilled) { kro::test::holdLockUntilKilled(); }
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace kro::test {

// The child's part: takes the lock of the file KRO_TEST_LOCKED names, says
// "locked" on standard output and lives on.
void holdLockUntilKilled();
// Starts the test program's child test (e.g. "Locks.DISABLED_HoldALockUntilKilled")
// holding the lock of file; succeeds once it holds it, and otherwise says
// how the child ended and what it wrote.
::testing::AssertionResult startLockHolder(QProcess& process, const QString& file, const QString& childTest);
// Kills the holder with SIGKILL and waits for its end: its lock stays.
bool killLockHolder(QProcess& process);

} // namespace kro::test
