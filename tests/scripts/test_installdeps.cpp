// scripts/install-deps.sh run against stand-ins for the package tools (on
// PATH before the real ones): it installs only what is missing, and when
// another package tool holds the package lock (the automatic updates of a
// machine just started) it says so and waits instead of failing at once.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/files.h"

namespace {

const QString kScript = QDir::cleanPath(QStringLiteral(KRO_TEST_DATA_DIR "/../../../scripts/install-deps.sh"));

void tool(const QString& folder, const char* name, const QByteArray& body)
{
    const QString path = kro::test::writeFile(QDir(folder).filePath(QLatin1String(name)), "#!/bin/bash\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                    QFile::ExeOther);
}

// Stand-ins: dpkg-query says the packages of $FAKE_MISSING are missing;
// lslocks shows a dpkg lock held by unattended-upgr on the looks numbered
// in $FAKE_HELD_ON; apt-get logs its arguments and refuses with apt's words
// for a held lock on the calls numbered in $FAKE_APT_REFUSED_ON.
void makeTools(const QString& folder)
{
    tool(folder, "dpkg-query",
         "for p in $FAKE_MISSING; do [ \"$p\" = \"${@: -1}\" ] && exit 1; done\n"
         "printf 'install ok installed'\n");
    tool(folder, "lslocks",
         "n=$(( $(cat \"$FAKE_DIR/looks\" 2>/dev/null || echo 0) + 1 )); echo $n > \"$FAKE_DIR/looks\"\n"
         "for h in $FAKE_HELD_ON; do [ $h = $n ] && "
         "echo '   4242 unattended-upgr  /var/lib/dpkg/lock-frontend'; done; exit 0\n");
    tool(folder, "apt-get",
         "n=$(( $(cat \"$FAKE_DIR/calls\" 2>/dev/null || echo 0) + 1 )); echo $n > \"$FAKE_DIR/calls\"\n"
         "for r in $FAKE_APT_REFUSED_ON; do if [ $r = $n ]; then\n"
         "  echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (unattended-upgr)' >&2\n"
         "  exit 100; fi; done\n"
         "echo \"$*\" >> \"$FAKE_DIR/apt.log\"\n");
    tool(folder, "locale", "echo de_DE.utf8\n");
    tool(folder, "sleep", "echo sleep >> \"$FAKE_DIR/slept\"\n");
    tool(folder, "sudo", "exec \"$@\"\n");
}

TEST(InstallDeps, InstallsWhatIsMissingAndWaitsForAPackageLockSayingSo)
{
    QTemporaryDir dir;
    const QString tools = dir.filePath(QStringLiteral("tools"));
    makeTools(tools);
    const QByteArray install = "install -y -qq --no-install-recommends xvfb poppler-utils";
    const QByteArray waiting =
        "Waiting for unattended-upgr (process 4242), which holds the package lock (up to 10 minutes)";
    const struct {
        const char* what;
        const char* missing;
        const char* heldOn;     // the looks at the locks that find one held
        const char* refusedOn;  // the apt-get calls refused for a lock
        const char* lockWait;   // seconds, empty: the script's own
        int exitCode;
        QByteArrayList aptCalls;
        bool saysWaiting;
    } cases[] = {
        {"nothing missing", "", "", "", "", 0, {}, false},
        {"no lock held", "xvfb poppler-utils", "", "", "", 0,
         {"-o DPkg::Lock::Timeout=600 update -qq", "-o DPkg::Lock::Timeout=600 " + install}, false},
        {"a lock held for the first looks", "xvfb poppler-utils", "1 2 3", "", "", 0,
         {"-o DPkg::Lock::Timeout=600 update -qq", "-o DPkg::Lock::Timeout=600 " + install}, true},
        // Taken between the look and apt-get's own attempt: the lists' lock,
        // which apt-get does not wait for.
        {"the lists' lock taken at the last moment", "xvfb poppler-utils", "2", "1", "", 0,
         {"-o DPkg::Lock::Timeout=600 update -qq", "-o DPkg::Lock::Timeout=600 " + install}, true},
        {"a lock never given back", "xvfb poppler-utils", "1 2 3 4 5 6 7 8 9", "1 2 3", "0", 100, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString state = dir.filePath(QString::fromLatin1(c.what).replace(' ', '_'));
        QDir().mkpath(state);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", tools + ":/usr/bin:/bin");
        env.insert("FAKE_DIR", state);
        env.insert("FAKE_MISSING", c.missing);
        env.insert("FAKE_HELD_ON", c.heldOn);
        env.insert("FAKE_APT_REFUSED_ON", c.refusedOn);
        if (*c.lockWait)
            env.insert("KRO_LOCK_WAIT", c.lockWait);
        else
            env.remove("KRO_LOCK_WAIT");
        p.setProcessEnvironment(env);
        p.start("bash", {kScript});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QByteArray out = p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), c.exitCode) << out.toStdString() << err.toStdString();
        // The wait apt-get is given: what is left of the ten minutes.
        QByteArrayList calls;
        for (QByteArray call : kro::test::readFile(state + "/apt.log").split('\n')) {
            const QRegularExpressionMatch m = QRegularExpression("Timeout=(\\d+) ").match(QString::fromUtf8(call));
            if (m.hasMatch()) {
                EXPECT_GE(m.captured(1).toInt(), 590) << call.toStdString();
                EXPECT_LE(m.captured(1).toInt(), 600) << call.toStdString();
                call.replace(m.capturedStart(1), m.capturedLength(1), "600");
            }
            if (!call.isEmpty())
                calls << call;
        }
        EXPECT_EQ(calls, c.aptCalls);
        EXPECT_EQ(out.count(waiting), c.saysWaiting ? 1 : 0) << out.toStdString();
        EXPECT_EQ(out.contains("Installing: "), *c.missing != '\0');
        if (c.exitCode != 0) {
            EXPECT_TRUE(err.contains("Could not get lock")) << err.toStdString();
        }
    }
}

} // namespace
