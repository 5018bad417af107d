/*
 * Finds the built program beside the tests, starts it as a child process whose home, settings,
 * data and runtime folders all lie in one test folder, and ends it again. startProgram puts its
 * signal resets in front of any child modifier the caller already set, so that modifier still
 * runs, after them.
 */
#include "support/program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace kro::test {

QString programPath()
{
    // The program sits one folder above the test binary's folder; an empty path here makes the
    // start below fail the test.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../kro"));
    return QFileInfo(path).isExecutable() ? path : QString();
}

void startProgram(QProcess& process, const QString& home, const QStringList& arguments, const QString& program,
                  const QStringList& environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    for (const QString& entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    // The program starts as from a desktop: SIGTERM, SIGHUP and SIGINT have
    // their default action even where the tests run with them ignored
    // (nohup, a background job of a shell).
    const std::function<void()> more = process.childProcessModifier();
    process.setChildProcessModifier([more] {
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        if (more)
            more();
    });
    process.start(program.isEmpty() ? programPath() : program, arguments);
    ASSERT_TRUE(process.waitForStarted(10000)) << process.errorString().toStdString();
}

void stopProgram(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // Five seconds for a clean end on SIGTERM, then SIGKILL, which the program cannot refuse.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace kro::test
