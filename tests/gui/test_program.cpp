// The program itself: kro started as a process on the offscreen platform with
// a settings folder of its own, driven by its arguments and a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iterator>
#include <memory>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/appfolders.h"
#include "core/keptscripts.h"
#include "core/ownfiles.h"
#include "core/savefile.h"
#include "core/settings.h"
#include "gui/krogui.h"
#include "command/commandedit.h"
#include "support/qtprinters.h"
#include "support/files.h"
#include "support/layouts.h"
#include "support/lockholder.h"
#include "support/ordinaryuser.h"
#include "support/peers.h"
#include "support/program.h"
#include "support/savetargets.h"
#include "support/scratchmount.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The permission bits of a file.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The messages a console's text shows, each as it was said (its
// continuation lines joined again by line breaks, without the prompt).
QStringList messagesOf(const QString& console)
{
    QStringList messages;
    for (const QString& line : console.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("  ")) && !messages.isEmpty())
            messages.last() += QLatin1Char('\n') + line.mid(2);
        else
            messages << (line.startsWith(QLatin1String("> ")) ? line.mid(2) : line);
    }
    return messages;
}

// The messages the console of a start that builds a window in this
// process shows, as the next start of the program would.
QStringList linesOfANextStart()
{
    KROGui next(QStringList{QStringLiteral("kro")});
    return messagesOf(next.console()->toPlainText());
}

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        if (kro::test::programPath().isEmpty())
            GTEST_SKIP() << "kro is not built next to the tests";
        QDir(m_home.path()).mkpath("images");
        kro::test::writeFile(m_home.filePath("config/KROSoftware/kro.conf"),
                             "[General]\neula=Version (Linux): " KRO_VERSION_TEXT "\nquickstart=false\nimgpath=" +
                                 imageFolder().toUtf8() + "\n");
        QByteArray rows;
        for (int i = 0; i < 200; ++i)
            rows += QByteArray::number(i * 0.1) + ", " + QByteArray::number((i % 20) * 0.5) + "\n";
        kro::test::writeFile(m_home.filePath("wave.dat"), rows);
    }

    QString imageFolder() const { return m_home.filePath("images"); }
    QStringList images() const { return QDir(imageFolder()).entryList({"*_kroCapture.png"}, QDir::Files); }

    void start(QProcess& p, const QStringList& args) { kro::test::startProgram(p, m_home.path(), args); }
    static void stop(QProcess& p) { kro::test::stopProgram(p); }

    // The folder of the typing plugin (tests/support/typist), which plays
    // the user's hands in the program; empty when it is not built.
    static QString typistPlugins()
    {
        const QString plugins = QDir(QCoreApplication::applicationDirPath()).filePath("plugins");
        return QFileInfo::exists(plugins + "/generic/libkrotypist.so") ? plugins : QString();
    }
    // Starts the program with the typing plugin and its settings
    // ("KRO_TYPIST_TEXT=...").
    void startTyping(QProcess& p, const QStringList& args, const QStringList& typist)
    {
        kro::test::startProgram(p, m_home.path(), args, {},
                                QStringList{"QT_PLUGIN_PATH=" + typistPlugins(), "QT_QPA_GENERIC_PLUGINS=krotypist"} +
                                    typist);
    }
    // Reads the program's standard error into err until it holds text;
    // false when the program ended or 60 s passed first.
    static bool readErrorUntil(QProcess& p, QByteArray& err, const char* text)
    {
        return QTest::qWaitFor(
                   [&] {
                       err += p.readAllStandardError();
                       return err.contains(text) || p.state() != QProcess::Running;
                   },
                   60000) &&
               err.contains(text);
    }

    QTemporaryDir m_home;
};

} // namespace

TEST_F(Program, ScriptWithArgumentsPlotsSavesAnImageAndExits)
{
    kro::test::writeFile(m_home.filePath("scripts/show.krs"), "--> %1: data file, %2: title\n"
                                                             "kro -f %1 -x 1 ...\n"
                                                             "-->  a comment between continued lines\n"
                                                             " -y 2 -title %2 -hmarker 2.5\n"
                                                             "title %2\n"
                                                             "kro -f %1 -x 1 -y 2 -append -jpg\n"
                                                             "exit\n");
    QProcess p;
    // Relative names, as typed in a shell; the working folder moves to the script's.
    start(p, {"scripts/show.krs", "wave.dat", "Saw tooth"});
    ASSERT_TRUE(p.waitForFinished(30000)) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().startsWith("\nProgram started\nkrogui"));
    const QStringList saved = images();
    ASSERT_EQ(saved.size(), 1);
    QFile png(QDir(imageFolder()).filePath(saved.first()));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    EXPECT_EQ(png.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    png.close();
    // The curves are in the picture: strongly coloured pixels.
    const QImage image(png.fileName());
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            coloured += std::abs(c.red() - c.blue()) > 100 || std::abs(c.green() - c.blue()) > 100;
        }
    EXPECT_GT(coloured, 100);
    // The window arrangement was written when the program ended.
    EXPECT_TRUE(QFileInfo(m_home.filePath("data/KRO/docksettings.ini")).isFile());
    // The line colours were read at start (the file is written with the
    // default colours when it is missing).
    EXPECT_TRUE(QFileInfo(m_home.filePath("data/KRO/linecolors.cfg")).isFile());
}

TEST_F(Program, PlotArgumentsWithTheImageOptionSaveTheFirstPlot)
{
    QProcess p;
    start(p, {"-f", "wave.dat", "-x", "1", "-y", "2", "-jpg"});
    const bool saved = QTest::qWaitFor([&] { return !images().isEmpty(); }, 20000);
    const bool running = p.state() == QProcess::Running;
    stop(p);
    EXPECT_TRUE(saved) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(running);
}

// The start-up arguments are the words the shell passed: a name holding a
// double quote, a line break or a Latin-1 byte plots its data file or runs
// its script. (The shell's printf makes the words here: this process would
// hand its arguments over as UTF-8.)
TEST_F(Program, StartupNamesAreTheFilesTheShellNamed)
{
    const struct {
        const char* what;
        QByteArray bytes;  // the name on disk
        const char* word;  // the name as printf writes it
    } names[] = {
        {"a double quote", "q\"uote", "q\"uote"},
        {"a line break", "two\nlines", "two\\nlines"},
        {"a Latin-1 byte", "caf\xe9", "caf\\351"},
    };
    // Each word is a format of printf ("x" first: a word is no option).
    const QString shell = QStringLiteral("p=$1; shift; for a; do b=$(printf \"x$a\"); set -- \"$@\" \"${b#x}\"; shift; "
                                         "done; exec \"$p\" \"$@\"");
    const auto startWith = [&](QProcess& p, const QStringList& words) {
        kro::test::startProgram(p, m_home.path(), QStringList{"-c", shell, "sh", kro::test::programPath()} + words,
                                "/bin/sh");
    };
    const QByteArray folder = QFile::encodeName(m_home.path()) + "/";
    const QByteArray rows = kro::test::readFile(m_home.filePath("wave.dat"));
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        kro::test::writeFileAtBytes(folder + n.bytes + ".dat", rows);
        QProcess p;
        startWith(p, {"-f", QString::fromLatin1(n.word) + ".dat", "-x", "1", "-y", "2", "-o", "out"});
        const bool written = kro::test::waitUntil([&] { return QFileInfo::exists(m_home.filePath("out.dat")); });
        stop(p);
        ASSERT_TRUE(written) << p.readAllStandardError().toStdString();
        EXPECT_EQ(kro::test::readFile(m_home.filePath("out.dat")).count('\n'), 200);
        ASSERT_TRUE(QFile::remove(m_home.filePath("out.dat")));

        kro::test::writeFileAtBytes(folder + n.bytes + ".krs", "kro -f wave.dat -x 1 -y 2 -o done\nexit\n");
        startWith(p, {QString::fromLatin1(n.word) + ".krs"});
        ASSERT_TRUE(p.waitForFinished(30000)) << p.readAllStandardError().toStdString();
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(QFile::remove(m_home.filePath("done.dat"))) << p.readAllStandardError().toStdString();
    }
}

// The FTP library and the thirty libraries it brings are loaded only for a
// transfer: a start that draws a plot has none of them.
TEST_F(Program, DrawsItsFirstPlotWithoutLoadingTheFtpLibrary)
{
    QProcess p;
    start(p, {"-f", "wave.dat", "-x", "1", "-y", "2", "-jpg"});
    const bool saved = QTest::qWaitFor([&] { return !images().isEmpty(); }, 20000);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
    const QByteArray mapped = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    stop(p);
    ASSERT_TRUE(saved) << p.readAllStandardError().toStdString();
    ASSERT_TRUE(mapped.contains("libQt6Core")) << "the program's memory map was not read";
    EXPECT_FALSE(mapped.contains("libcurl"));
}

TEST_F(Program, UnknownOptionsAreReportedAndTheProgramKeepsRunning)
{
    QProcess p;
    start(p, {"-zz", "wave.dat"});
    // Wait for the report (a loaded machine may take a while to start it).
    QByteArray err;
    const bool reported = QTest::qWaitFor(
        [&] {
            err += p.readAllStandardError();
            return err.contains("kro: start-up arguments ignored") || p.state() != QProcess::Running;
        },
        20000);
    const bool running = p.state() == QProcess::Running;
    stop(p);
    err += p.readAllStandardError();
    EXPECT_TRUE(reported);
    EXPECT_TRUE(running);
    EXPECT_TRUE(err.contains("kro: start-up arguments ignored")) << err.toStdString();
    EXPECT_TRUE(images().isEmpty());
}

// The launcher starts the program with the setting; the program started
// directly starts itself once more with it.
TEST_F(Program, RunsWithLargeBuffersOnHugePagesHoweverStarted)
{
    QFile modes(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!modes.open(QIODevice::ReadOnly) || modes.readAll().contains("[never]"))
        GTEST_SKIP() << "this kernel offers no huge pages";
    for (const char* name : {"kro", "kro-program"}) {
        QProcess p;
        kro::test::startProgram(p, m_home.path(), {},
                                QFileInfo(kro::test::programPath()).dir().filePath(QLatin1String(name)));
        const auto environment = [&p] {
            QFile file(QStringLiteral("/proc/%1/environ").arg(p.processId()));
            return file.open(QIODevice::ReadOnly) ? file.readAll().split('\0') : QList<QByteArray>();
        };
        // The start that carries the setting also carries its marker, which
        // keeps it from starting again. (The C library, once it has read the
        // tunables, may leave only the first of them in the text it shows.)
        const bool set = kro::test::waitUntil([&] {
            const QList<QByteArray> seen = environment();
            const bool tunables = std::any_of(seen.begin(), seen.end(), [](const QByteArray& entry) {
                return entry == "GLIBC_TUNABLES=glibc.malloc.hugetlb=1" ||
                       entry.startsWith("GLIBC_TUNABLES=glibc.malloc.hugetlb=1:");
            });
            return tunables && seen.contains("KRO_HUGE_PAGES_SET=1");
        });
        const bool running = p.state() == QProcess::Running;
        stop(p);
        EXPECT_TRUE(set) << name;
        EXPECT_TRUE(running) << name;
    }
}

// Under a file-size limit (ulimit -f, set on the program's process as a
// shell or a batch system sets it) a data save and an image save larger
// than the limit fail with the system's reason; the program lives, keeps
// the old files, leaves no partial file and runs the script to its end.
TEST_F(Program, ASavePastTheFileSizeLimitFailsWithItsReasonAndTheScriptGoesOn)
{
    constexpr rlim_t kLimit = 8192;
    QByteArray rows;
    for (int i = 0; i < 2000; ++i)
        rows += QByteArray::number(i) + ", " + QByteArray::number(i % 7) + "\n";
    kro::test::writeFile(m_home.filePath("big.dat"), rows);
    kro::test::writeFile(m_home.filePath("saved.dat"), "precious\n");
    kro::test::writeFile(m_home.filePath("scripts/limit.krs"), "sink " + m_home.filePath("log.txt").toUtf8() +
                                                                   "\n"
                                                                   "kro -f ../big.dat -x 1 -y 2 -jpg\n"
                                                                   "kro -f ../big.dat -x 1 -y 2 -o ../saved.dat\n"
                                                                   "kro -f ../wave.dat -x 1 -y 2 -o ../after.dat\n"
                                                                   "exit\n");
    QProcess p;
    p.setChildProcessModifier([] {
        // The program's own doing only: the signal keeps its default action.
        signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = kLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    start(p, {"scripts/limit.krs"});
    ASSERT_TRUE(p.waitForFinished(60000)) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by the signal";
    EXPECT_EQ(p.exitCode(), 0);

    const QString log = QString::fromUtf8(kro::test::readFile(m_home.filePath("log.txt")));
    EXPECT_EQ(log.count(QStringLiteral("(File too large)")), 2) << log.toStdString();
    EXPECT_EQ(kro::test::readFile(m_home.filePath("saved.dat")), "precious\n");
    EXPECT_TRUE(images().isEmpty());
    const QStringList left = QDir(imageFolder()).entryList(QDir::Files) + QDir(m_home.path()).entryList({"*.part*"});
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    // The line after the failures ran.
    EXPECT_TRUE(kro::test::readFile(m_home.filePath("after.dat")).startsWith("0.000000000000000,0"));
}

// Ended from outside (a logout's SIGTERM, a closed terminal's SIGHUP,
// Ctrl+C's SIGINT in the terminal that started it) or by exit() (as the
// toolkit ends the program when its display connection breaks) while the
// script editor holds text the user typed and did not save: the text goes
// to a file of its own, the history and the layout are saved as at any
// end, and the next start says where the text is, once.
TEST_F(Program, EndedFromOutsideItKeepsTheUnsavedScriptAndTheNextStartSaysWhere)
{
    if (typistPlugins().isEmpty())
        GTEST_SKIP() << "the typing plugin is not built next to the tests";
    const QString appFolder = m_home.filePath("data/KRO");
    const QByteArray typed = "title Kept\n  rescale";
    const struct {
        const char* what;
        int signal;  // 0: the program calls exit(1) once the text is typed
        const char* when;
    } cases[] = {
        {"SIGTERM", SIGTERM, "when the program was ended by SIGTERM"},
        {"SIGHUP", SIGHUP, "when the program was ended by SIGHUP"},
        {"SIGINT", SIGINT, "when the program was ended by Ctrl+C (SIGINT)"},
        {"exit()", 0, "when the program lost its display"},
    };
    const QString record = QDir(appFolder).filePath(kro::keptScriptsRecordName());
    QByteArray records;
    QStringList said;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(appFolder + "/docksettings.ini");
        QFile::remove(appFolder + "/command.hist");
        QProcess p;
        startTyping(p, {"-f", "wave.dat", "-x", "1", "-y", "2"},
                    {"KRO_TYPIST_TEXT=" + QString::fromUtf8(typed),
                     QStringLiteral("KRO_TYPIST_EXIT=%1").arg(c.signal == 0 ? "1" : "")});
        QByteArray err;
        ASSERT_TRUE(readErrorUntil(p, err, "typist: typed")) << err.toStdString();
        if (c.signal != 0) {
            ASSERT_EQ(::kill(pid_t(p.processId()), c.signal), 0);
        }
        // (An exit() right after the typing may have been seen already.)
        ASSERT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(20000));
        err += p.readAllStandardError();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
        EXPECT_EQ(p.exitCode(), c.signal == 0 ? 1 : 0);

        const QStringList kept = QDir(appFolder).entryList({"new_1.unsaved-*.krs"}, QDir::Files);
        ASSERT_EQ(kept.size(), 1) << err.toStdString() << kept.join(" ").toStdString();
        const QString path = QDir(appFolder).filePath(kept[0]);
        EXPECT_EQ(kro::test::readFile(path), typed);
        EXPECT_EQ(modeOf(path), 0600) << "readable by its owner only";
        EXPECT_TRUE(err.contains(("kro: the script new 1 was not saved; its text was kept in " + path).toUtf8()))
            << err.toStdString();
        EXPECT_TRUE(QDir(appFolder).entryList({"*.part*"}, QDir::Files).isEmpty());
        said << QStringLiteral("Warning: The script new 1 was not saved %1.\nIts text was kept in\n%2")
                    .arg(QLatin1String(c.when), path);
        QFile::remove(path);
        // Each start names what the run before it kept: the records are
        // put aside for the start at the end.
        records += kro::test::readFile(record);
        QFile::remove(record);
        if (c.signal != 0) {
            // As at any end: the history holds the start-up command and the
            // window's arrangement was written.
            EXPECT_TRUE(kro::test::readFile(appFolder + "/command.hist").contains("kro -f wave.dat -x 1 -y 2"));
            EXPECT_TRUE(QFileInfo(appFolder + "/docksettings.ini").isFile());
        }
    }

    // The next start (here a window in this process, on the same
    // application folder) names each kept text on the console, once.
    kro::test::writeFile(record, records);
    writeSetting(QStringLiteral("apppath"), appFolder + "/");
    writeSetting(QStringLiteral("quickstart"), QVariant(false));
    const QStringList lines = linesOfANextStart();
    for (const QString& line : said)
        EXPECT_EQ(lines.count(line), 1) << line.toStdString() << "\n" << lines.join("\n").toStdString();
    EXPECT_FALSE(QFileInfo::exists(record)) << "said once";
    // Nothing of the record stays, under any name.
    EXPECT_TRUE(QDir(appFolder).entryList({"kro-keptscripts*"}, QDir::Files | QDir::Hidden).isEmpty())
        << QDir(appFolder).entryList(QDir::Files).join(' ').toStdString();
    closeSettings();
    kro::platform::openProgramSettings()->remove(QStringLiteral("apppath"));
}

// A logout ends every window of the user at once: two windows, each with a
// script the user did not save, ended by SIGTERM together. Each text is
// kept in a file of its own and the next start names both.
TEST_F(Program, TwoWindowsEndedTogetherKeepEachUnsavedScript)
{
    if (typistPlugins().isEmpty())
        GTEST_SKIP() << "the typing plugin is not built next to the tests";
    const QString appFolder = m_home.filePath("data/KRO");
    const QByteArray texts[] = {"title First window", "title Second window"};
    QProcess windows[2];
    for (int i = 0; i < 2; ++i)
        startTyping(windows[i], {}, {"KRO_TYPIST_TEXT=" + QString::fromUtf8(texts[i])});
    QByteArray err[2];
    const bool typed = QTest::qWaitFor(
        [&] {
            bool both = true;
            for (int i = 0; i < 2; ++i) {
                err[i] += windows[i].readAllStandardError();
                both = both && err[i].contains("typist: typed");
            }
            return both;
        },
        30000);
    ASSERT_TRUE(typed) << err[0].toStdString() << err[1].toStdString();
    for (QProcess& w : windows)
        ASSERT_EQ(::kill(pid_t(w.processId()), SIGTERM), 0);
    for (QProcess& w : windows) {
        ASSERT_TRUE(w.waitForFinished(20000));
        EXPECT_EQ(w.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(w.exitCode(), 0);
    }

    const QStringList kept = QDir(appFolder).entryList({"new_1.unsaved-*.krs"}, QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
    QByteArrayList keptTexts;
    for (const QString& name : kept) {
        keptTexts << kro::test::readFile(QDir(appFolder).filePath(name));
        EXPECT_EQ(modeOf(QDir(appFolder).filePath(name)), 0600);
    }
    std::sort(keptTexts.begin(), keptTexts.end());
    EXPECT_EQ(keptTexts, (QByteArrayList{texts[0], texts[1]}));

    writeSetting(QStringLiteral("apppath"), appFolder + "/");
    writeSetting(QStringLiteral("quickstart"), QVariant(false));
    const QStringList lines = linesOfANextStart();
    for (const QString& name : kept) {
        const QString line =
            QStringLiteral("Warning: The script new 1 was not saved when the program was ended by SIGTERM.\nIts "
                           "text was kept in\n%1")
                .arg(QDir(appFolder).filePath(name));
        EXPECT_EQ(lines.filter(line).size(), 1) << line.toStdString() << "\n" << lines.join("\n").toStdString();
    }
    closeSettings();
    kro::platform::openProgramSettings()->remove(QStringLiteral("apppath"));
}

// SIGTERM or SIGHUP while the program starts (its splash shows for a
// second before the window is built) ends it as an exit, not by the signal.
TEST_F(Program, EndedWhileStartingItEndsAsAnExit)
{
    // The signals the process catches, from its status in /proc.
    const auto catches = [](qint64 pid, int signal) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1) & 1) != 0;
        return false;
    };
    const QString settings = m_home.filePath("config/KROSoftware/kro.conf");
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess p;
        start(p, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return catches(p.processId(), signal); }, 20000));
        // The window, as it is built, notes its first start in the settings.
        ASSERT_FALSE(kro::test::readFile(settings).contains("doduvurede")) << "the window is built already";
        ASSERT_EQ(::kill(pid_t(p.processId()), signal), 0);
        const bool ended = p.waitForFinished(20000);
        stop(p);
        ASSERT_TRUE(ended);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
        EXPECT_EQ(p.exitCode(), 0);
    }
}

// A script whose only line is very long (10 MB) opened in the script
// editor leaves the window free: it is refused with its reason instead of
// being laid out for minutes, and SIGTERM ends the program as soon as it
// has saved its state (a few seconds; the bound leaves room for the
// sanitizers on a busy machine).
TEST_F(Program, AScriptOfOneVeryLongLineLeavesTheWindowFreeToEnd)
{
    if (typistPlugins().isEmpty())
        GTEST_SKIP() << "the typing plugin is not built next to the tests";
    const QString script = kro::test::writeFile(m_home.filePath("long.krs"), "title " + QByteArray(10 << 20, 'x'));
    QProcess p;
    startTyping(p, {}, {"KRO_TYPIST_OPEN=" + script});
    QByteArray err;
    ASSERT_TRUE(readErrorUntil(p, err, "typist: opening")) << err.toStdString();
    QTest::qWait(500);
    ASSERT_EQ(::kill(pid_t(p.processId()), SIGTERM), 0);
    const bool ended = p.waitForFinished(60000);
    stop(p);
    ASSERT_TRUE(ended) << "still running 60 s after SIGTERM";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

// A script whose only command is "exit" ends the program, as one that
// draws a plot first does: the "exit" comes before the window's event loop.
TEST_F(Program, AScriptThatOnlyExitsEndsTheProgram)
{
    const struct {
        const char* what;
        QByteArray script;
    } cases[] = {
        {"exit alone", "exit\n"},
        {"exit without a line end", "exit"},
        {"a comment, then exit", "--> nothing to do\nexit\n"},
        {"a command, then exit", "title a\nexit\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kro::test::writeFile(m_home.filePath("s.krs"), c.script);
        QProcess p;
        start(p, {"s.krs"});
        const bool ended = p.waitForFinished(30000);
        stop(p);
        ASSERT_TRUE(ended) << "still running";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
}

// A start whose script only exits ends before its window's first pass; the
// layout it keeps still gives the toolbox the room a first start that ran
// gives it (its titles measured in the window's own font).
TEST_F(Program, AStartThatOnlyExitsKeepsALayoutInWhichTheToolboxTitlesFit)
{
    kro::test::writeFile(m_home.filePath("s.krs"), "exit\n");
    QProcess p;
    start(p, {"s.krs"});
    const bool ended = p.waitForFinished(30000);
    stop(p);
    ASSERT_TRUE(ended) << "still running";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray kept = kro::test::readFile(m_home.filePath("data/KRO/docksettings.ini"));
    ASSERT_FALSE(kept.isEmpty());

    const auto toolboxWidth = [] {
        KROGui w(QStringList{QStringLiteral("kro")});
        w.show();
        EXPECT_TRUE(kro::test::waitLaidOut(w));
        return w.toolsetsDock()->width();
    };
    QFile::remove(KROGui::dockFilePath());
    const int atAFirstStart = toolboxWidth();
    kro::test::writeFile(KROGui::dockFilePath(), kept);
    EXPECT_GE(toolboxWidth(), atAFirstStart);
}

// A save killed midway (a second SIGTERM as the first is handled) leaves a
// temporary file beside the file it was to replace, and a web fetch killed
// while feeding its spool file; the next start removes those beside the
// program's own files, but not the one a save of another window is writing
// now, nor files of other programs.
TEST_F(Program, AStartRemovesWhatSavesKilledMidwayLeft)
{
    const QString config = m_home.filePath("config/KROSoftware");
    const QString app = m_home.filePath("data/KRO");
    const QStringList abandoned = {config + "/kro.conf.part-Ab3dE6", app + "/docksettings.ini.part-x1y2z3",
                                   app + "/command.hist.part-qqqqqq", app + "/webfetch-k2Lm9Q.spool"};
    const QStringList others = {app + "/notes.txt.part-abcdef", config + "/other.txt"};
    for (const QString& path : abandoned + others)
        kro::test::writeFile(path, "half a file");
    // Another window saving its web-fetch history as this one starts.
    kro::FileReplacement running(app + "/webhistory.ini");
    ASSERT_TRUE(running.isOpen()) << running.error().toStdString();

    // Beside the file a link of the program's names, in a folder of the
    // user's, it is named as in the user's other folders, and stays.
    const QString dotfiles = m_home.filePath("dotfiles");
    kro::test::writeFile(dotfiles + "/commands.hist", "title x\n");
    kro::test::writeFile(dotfiles + "/commands.hist.part-Zz9Yy8", "half a file");
    ASSERT_TRUE(QFile::link(dotfiles + "/commands.hist", app + "/debug.hist"));

    kro::test::writeFile(m_home.filePath("s.krs"), "title a\nexit\n");
    QProcess p;
    start(p, {"s.krs"});
    ASSERT_TRUE(p.waitForFinished(30000)) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 0);
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(err.count("kro: Warning: Unfinished files of saves that were stopped midway are in          " +
                        QFile::encodeName(dotfiles) +
                        "          Remove them when they are not needed:          commands.hist.part-Zz9Yy8\n"),
              1)
        << err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dotfiles + "/commands.hist.part-Zz9Yy8"));
    for (const QString& path : abandoned)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : others)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(running.temporaryName()));
    EXPECT_TRUE(running.commit(true)) << running.error().toStdString();
}

// A run whose settings file is no file of settings keeps its settings in a
// folder of its own in the temporary folder. Killed, it leaves the folder
// (or, killed in its last step, the folder empty); the next start removes
// it, and a start while another run lives leaves that run's folder alone.
TEST_F(Program, AStartRemovesTheScratchFolderOfAKilledRunAndNotOfALivingOne)
{
    if (typistPlugins().isEmpty())
        GTEST_SKIP() << "the typing plugin is not built next to the tests";
    const QString settings = m_home.filePath("config/KROSoftware/kro.conf");
    QFile::remove(settings);
    ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    const QString temporary = m_home.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    const QStringList environment{"TMPDIR=" + temporary};
    const auto scratch = [&] { return QDir(temporary).entryList({"kro-settings-*"}, QDir::AllEntries | QDir::System); };
    // A run asked for the agreement (no settings file keeps it) waits for
    // the user: it lives until it is ended.
    const auto startWaiting = [&](QProcess& p, const QStringList& known) {
        kro::test::startProgram(p, m_home.path(), {}, {}, environment);
        // (Its store is the folder that holds the settings it writes as it
        // starts; drafts of other files come and go beside it.)
        QStringList made;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                made = scratch();
                for (const QString& name : known)
                    made.removeAll(name);
                made.removeIf([&](const QString& name) { return !QFileInfo::exists(temporary + "/" + name + "/kro.conf"); });
                return !made.isEmpty() || p.state() != QProcess::Running;
            },
            60000));
        return made.size() == 1 ? made[0] : QString();
    };

    QProcess killed;
    const QString killedFolder = startWaiting(killed, {});
    ASSERT_FALSE(killedFolder.isEmpty()) << killed.readAllStandardError().toStdString();
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    // (With drafts of its settings files, when it was killed writing them.)
    const QStringList killedLeft = scratch();
    ASSERT_TRUE(killedLeft.contains(killedFolder)) << "a killed run leaves its folder";

    // And a folder a run killed in its last step left empty, its lock gone.
    ASSERT_TRUE(QDir(temporary).mkdir("kro-settings-Emp7yd"));
    const QStringList knownBefore = killedLeft + QStringList{"kro-settings-Emp7yd"};
    QProcess living;
    const QString livingFolder = startWaiting(living, knownBefore);
    ASSERT_FALSE(livingFolder.isEmpty()) << living.readAllStandardError().toStdString();
    // (The start removes what killed runs left before it reads its settings.)
    for (const QString& name : knownBefore)
        EXPECT_FALSE(scratch().contains(name)) << name.toStdString();

    // A start that ends while the other run lives: its folder stays.
    QProcess ending;
    kro::test::startProgram(ending, m_home.path(), {}, {},
                            environment + QStringList{"QT_PLUGIN_PATH=" + typistPlugins(),
                                                      "QT_QPA_GENERIC_PLUGINS=krotypist", "KRO_TYPIST_CONSOLE=1"});
    ASSERT_TRUE(ending.waitForFinished(90000)) << ending.readAllStandardError().toStdString();
    EXPECT_EQ(ending.exitCode(), 0);
    EXPECT_TRUE(scratch().contains(livingFolder));
    stop(living);
    EXPECT_EQ(scratch(), QStringList()) << "an ended run takes its folder along";
    QFile::remove(settings);
}

// "-o" never replaces a file the same plot command reads, however the
// output is named (the same name, a relative path, a symbolic link, a hard
// link): the command says so and writes nothing; an output file of its own
// is written as always.
TEST_F(Program, ThePlotCommandsOutputNeverReplacesAFileItReads)
{
    const QByteArray data = "1 10 100\n2 20 200\n3 30 300\n";
    for (const char* name : {"d.dat", "e.dat"})
        kro::test::writeFile(m_home.filePath(name), data);
    // A file of its own that happens to have the input's size.
    const QByteArray sameSize = "9 90 900\n8 80 800\n7 70 700\n";
    ASSERT_EQ(sameSize.size(), data.size());
    kro::test::writeFile(m_home.filePath("same.dat"), sameSize);
    ASSERT_TRUE(QDir(m_home.path()).mkpath("sub"));
    ASSERT_TRUE(QFile::link(m_home.filePath("d.dat"), m_home.filePath("link.dat")));
    ASSERT_EQ(::link(QFile::encodeName(m_home.filePath("d.dat")).constData(),
                     QFile::encodeName(m_home.filePath("hard.dat")).constData()),
              0);
    const struct {
        const char* what;
        QByteArray command;
        QString refused;  // the output file as the message names it
    } cases[] = {
        {"the same name", "kro -f d.dat -x 1 -y 2 -o d", "d.dat"},
        {"a relative path", "kro -f d.dat -x 1 -y 2 -o sub/../d", "sub/../d.dat"},
        {"an absolute path", "kro -f d.dat -x 1 -y 2 -o " + m_home.filePath("d").toUtf8(), m_home.filePath("d.dat")},
        {"a symbolic link to it", "kro -f d.dat -x 1 -y 2 -o link", "link.dat"},
        {"the file a symbolic link read names", "kro -f link.dat -x 1 -y 3 -o d", "d.dat"},
        {"a hard link to it", "kro -f d.dat -x 1 -y 2 -o hard", "hard.dat"},
        {"the second of two files read", "kro -f e.dat d.dat -x 1 -y 2 -o d", "d.dat"},
    };
    QByteArray script = "sink " + m_home.filePath("log.txt").toUtf8() + "\n";
    for (const auto& c : cases)
        script += c.command + "\n";
    script += "kro -f d.dat -x 1 -y 2 -o out\nkro -f d.dat -x 1 -y 2 -o same\nexit\n";
    kro::test::writeFile(m_home.filePath("s.krs"), script);
    QProcess p;
    start(p, {"s.krs"});
    ASSERT_TRUE(p.waitForFinished(60000)) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 0);

    const QString log = QString::fromUtf8(kro::test::readFile(m_home.filePath("log.txt")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(log.contains(QStringLiteral("Error: %1 is a file this command reads (").arg(c.refused)))
            << log.toStdString();
    }
    EXPECT_EQ(log.count(QStringLiteral("; the data were not saved.")), qsizetype(std::size(cases)));
    for (const char* name : {"d.dat", "e.dat", "hard.dat"})
        EXPECT_EQ(kro::test::readFile(m_home.filePath(name)), data) << name;
    EXPECT_TRUE(QFileInfo(m_home.filePath("link.dat")).isSymLink());
    EXPECT_TRUE(QDir(m_home.path()).entryList({"*.part*"}).isEmpty());
    // The output of its own: the plotted pairs, as pandas reads columns 1
    // and 2 of the file.
    EXPECT_TRUE(log.contains(QStringLiteral("Info: Data written to: out.dat"))) << log.toStdString();
    // Another file of the same size is no file the command reads.
    EXPECT_TRUE(log.contains(QStringLiteral("Info: Data written to: same.dat"))) << log.toStdString();
    EXPECT_EQ(kro::test::readFile(m_home.filePath("same.dat")), kro::test::readFile(m_home.filePath("out.dat")));
    const QList<QByteArray> rows = kro::test::readFile(m_home.filePath("out.dat")).trimmed().split('\n');
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> cells = rows[i].split(',');
        ASSERT_EQ(cells.size(), 2) << rows[i].toStdString();
        EXPECT_EQ(cells[0].toDouble(), i + 1.0);
        EXPECT_EQ(cells[1].toDouble(), 10.0 * (i + 1));
    }
}

// Data saved with "-o" onto a FIFO reach the program reading it, and a
// FIFO that nobody reads is refused at once with the reason; a history
// linked to a device keeps no history, without a word, and stays a link to
// the device. Nothing is made beside any of them.
TEST_F(Program, SavesIntoAFifoOrADeviceNeverReplaceIt)
{
    const QString app = m_home.filePath("data/KRO");
    ASSERT_TRUE(QDir().mkpath(app));
    const QString history = app + "/command.hist";
    kro::test::TargetAt linkedHistory(kro::test::Target::LinkToDevice, history);
    if (!linkedHistory.ready())
        GTEST_SKIP() << linkedHistory.skipReason().toStdString();
    kro::test::TargetAt read(kro::test::Target::ReadFifo, m_home.filePath("read.dat"));
    kro::test::TargetAt unread(kro::test::Target::UnreadFifo, m_home.filePath("unread.dat"));
    kro::test::writeFile(m_home.filePath("s.krs"), "sink " + m_home.filePath("log.txt").toUtf8() +
                                                       "\nkro -f wave.dat -x 1 -y 2 -o read\n"
                                                       "kro -f wave.dat -x 1 -y 2 -o unread\nexit\n");
    QProcess p;
    start(p, {"s.krs"});
    ASSERT_TRUE(p.waitForFinished(60000)) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 0);
    const QByteArray err = p.readAllStandardError();
    EXPECT_FALSE(err.contains("history")) << err.toStdString();

    const QString log = QString::fromUtf8(kro::test::readFile(m_home.filePath("log.txt")));
    EXPECT_TRUE(log.contains("Info: Data written to: read.dat")) << log.toStdString();
    EXPECT_TRUE(log.contains("Error: Could not open \"unread.dat\" for output (it is a FIFO that no program "
                             "reads). Curve C1 will not be saved."))
        << log.toStdString();
    const QByteArray got = read.received();
    EXPECT_EQ(got.count('\n'), 200);
    EXPECT_TRUE(got.startsWith("0.000000000000000,0\n")) << got.left(100).toStdString();
    for (kro::test::TargetAt* target : {&linkedHistory, &read, &unread})
        EXPECT_EQ(target->standing(), target->before());
    EXPECT_TRUE(QDir(m_home.path()).entryList({"*.part-*"}, QDir::AllEntries | QDir::System).isEmpty());
    EXPECT_TRUE(QDir(app).entryList({"*.part-*", "*.lock"}, QDir::AllEntries | QDir::System).isEmpty());
}

namespace {

// Two windows that run a script calling another: each adds both calls to
// its history, and writes "<name>-done.dat" once both have run.
void writeHistoryScripts(const QString& folder, const QString& name)
{
    kro::test::writeFile(QDir(folder).filePath(name + ".krs"), "sub-" + name.toUtf8() + ".krs\n");
    kro::test::writeFile(QDir(folder).filePath("sub-" + name + ".krs"),
                         "kro -f wave.dat -x 1 -y 2 -o " + name.toUtf8() + "-done\n");
}

} // namespace

// Two windows share the command history: each adds its own new commands to
// the file as it stands when it ends, whichever ends last, also when both
// end together.
TEST_F(Program, TwoWindowsEachAddTheirOwnCommandsToTheHistory)
{
    const QString history = m_home.filePath("data/KRO/command.hist");
    for (const char* name : {"a", "b"})
        writeHistoryScripts(m_home.path(), QString::fromLatin1(name));
    const QByteArray before = "old 1\nold 2\n";
    const QByteArray ofA = "a.krs\nsub-a.krs\n", ofB = "b.krs\nsub-b.krs\n";
    const struct {
        const char* what;
        bool together;
    } cases[] = {{"one after the other", false}, {"together", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kro::test::writeFile(history, before);
        QFile::remove(m_home.filePath("a-done.dat"));
        QFile::remove(m_home.filePath("b-done.dat"));
        QProcess windows[2];
        start(windows[0], {"a.krs"});
        start(windows[1], {"b.krs"});
        ASSERT_TRUE(kro::test::waitUntil([&] {
            return QFileInfo::exists(m_home.filePath("a-done.dat")) && QFileInfo::exists(m_home.filePath("b-done.dat"));
        })) << windows[0].readAllStandardError().toStdString() << windows[1].readAllStandardError().toStdString();
        for (QProcess& w : windows) {
            ASSERT_EQ(::kill(pid_t(w.processId()), SIGTERM), 0);
            if (!c.together) {
                ASSERT_TRUE(w.waitForFinished(20000));
            }
        }
        for (QProcess& w : windows) {
            ASSERT_TRUE(w.state() == QProcess::NotRunning || w.waitForFinished(20000));
            EXPECT_EQ(w.exitCode(), 0) << w.readAllStandardError().toStdString();
        }
        const QByteArray written = kro::test::readFile(history);
        if (c.together) {
            EXPECT_TRUE(written == before + ofA + ofB || written == before + ofB + ofA) << written.toStdString();
        } else {
            EXPECT_EQ(written, before + ofA + ofB);
        }
        EXPECT_FALSE(QFileInfo::exists(history + ".lock"));
    }
}

// A window that ends while another writes the history (holding its lock)
// waits for it and adds its commands to what that one wrote.
TEST_F(Program, AWindowEndingWhileAnotherWritesTheHistoryWaitsForIt)
{
    const QString history = m_home.filePath("data/KRO/command.hist");
    writeHistoryScripts(m_home.path(), QStringLiteral("a"));
    kro::test::writeFile(history, "old 1\n");
    QProcess p;
    start(p, {"a.krs"});
    ASSERT_TRUE(kro::test::waitUntil([&] { return QFileInfo::exists(m_home.filePath("a-done.dat")); }))
        << p.readAllStandardError().toStdString();
    {
        QLockFile other(history + ".lock");
        ASSERT_TRUE(other.tryLock(0));
        ASSERT_EQ(::kill(pid_t(p.processId()), SIGTERM), 0);
        // A window that did not wait would have written the file by now.
        p.waitForFinished(3000);
        QString why;
        ASSERT_TRUE(kro::writeFileReplacing(history, "old 1\nother window\n", &why)) << why.toStdString();
    }
    ASSERT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(kro::test::readFile(history), "old 1\nother window\na.krs\nsub-a.krs\n");
}

// SIGTERM, SIGHUP or SIGINT while the main window is being built ends the
// start as an exit. Here the window's start-up script warns, in a box that
// waits for an answer, about a broken device file before the window stands.
TEST_F(Program, EndedWhileTheWindowIsBuiltItEndsAsAnExit)
{
    kro::test::writeFile(m_home.filePath("broken.json"), "{ not a device file");
    kro::test::writeFile(m_home.filePath("s.krs"), "loaddevices broken.json\ntitle after\n");
    const QString settings = m_home.filePath("config/KROSoftware/kro.conf");
    const QByteArray fresh = kro::test::readFile(settings);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        kro::test::writeFile(settings, fresh);
        QProcess p;
        start(p, {"s.krs"});
        // The window notes its first start as it is built, just before its
        // start-up script runs.
        ASSERT_TRUE(kro::test::waitUntil([&] { return kro::test::readFile(settings).contains("doduvurede"); }))
            << p.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(pid_t(p.processId()), signal), 0);
        const bool ended = p.waitForFinished(20000);
        stop(p);
        ASSERT_TRUE(ended) << "runs on";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
        EXPECT_EQ(p.exitCode(), 0);
    }
}

// An end that cannot ask, with the application folder and the temporary
// folder full (each with room for a part of the text only): the unsaved text
// goes to the home folder. With the home folder full too it is lost; no
// part of it is left anywhere, and the next start says what could not be
// kept and why.
TEST_F(Program, WithItsFoldersFullAnEndKeepsTheTextInTheHomeFolderOrSaysWhyNot)
{
    if (typistPlugins().isEmpty())
        GTEST_SKIP() << "the typing plugin is not built next to the tests";
    QByteArray typed;
    for (int i = 0; typed.size() < 6000; ++i)
        typed += "title line " + QByteArray::number(i) + " of a script longer than a page of the disk\n";
    const QString appFolder = m_home.filePath("data/KRO");
    const struct {
        const char* what;
        bool homeFull;
    } cases[] = {{"the home folder has room", false}, {"the home folder is full too", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kro::test::ScratchMount app(appFolder, QStringLiteral("size=1m"));
        kro::test::ScratchMount temp(m_home.filePath("tmp"), QStringLiteral("size=1m"));
        kro::test::ScratchMount fullHome(m_home.filePath("fullhome"), QStringLiteral("size=1m"));
        if (!app.ok() || !temp.ok() || !fullHome.ok())
            GTEST_SKIP() << app.error().toStdString() << temp.error().toStdString();
        const QString home = c.homeFull ? fullHome.path() : m_home.path();
        QProcess p;
        QByteArray err;
        startTyping(p, {}, {"KRO_TYPIST_TEXT=" + QString::fromUtf8(typed), "TMPDIR=" + temp.path(), "HOME=" + home});
        ASSERT_TRUE(readErrorUntil(p, err, "typist: typed")) << err.toStdString();
        ASSERT_TRUE(app.fillLeaving(4096) && temp.fillLeaving(4096) && (!c.homeFull || fullHome.fillLeaving(4096)));
        ASSERT_EQ(::kill(pid_t(p.processId()), SIGTERM), 0);
        ASSERT_TRUE(p.waitForFinished(20000));
        err += p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), 0);

        // No part of the text is left where it did not fit.
        const QStringList pattern{"new_1.unsaved-*"};
        for (const QString& full : {app.path(), temp.path(), fullHome.path()})
            EXPECT_TRUE(QDir(full).entryList(pattern, QDir::Files).isEmpty()) << full.toStdString();
        const QStringList kept = QDir(m_home.path()).entryList(pattern, QDir::Files);
        const QString record = kro::keptScriptsRecordName();
        QString said;
        QString recordPath;
        if (c.homeFull) {
            EXPECT_TRUE(kept.isEmpty());
            EXPECT_TRUE(err.contains("kro: the script new 1 was not saved and its text could not be kept (No space "
                                     "left on device)"))
                << err.toStdString();
            // The record lies in the first folder with room for it.
            recordPath = QDir(appFolder).filePath(record);
            said = QStringLiteral("Warning: The script new 1 was not saved when the program was ended by SIGTERM.\n"
                                  "Its text could not be kept (No space left on device).");
        } else {
            ASSERT_EQ(kept.size(), 1) << err.toStdString();
            const QString path = m_home.filePath(kept[0]);
            EXPECT_EQ(kro::test::readFile(path), typed);
            EXPECT_EQ(modeOf(path), 0600);
            EXPECT_TRUE(err.contains(("kro: the script new 1 was not saved; its text was kept in " + path).toUtf8()))
                << err.toStdString();
            recordPath = m_home.filePath(record);
            said = QStringLiteral("Warning: The script new 1 was not saved when the program was ended by SIGTERM.\n"
                                  "Its text was kept in\n%1")
                       .arg(path);
            QFile::remove(path);
        }
        ASSERT_TRUE(QFileInfo::exists(recordPath)) << err.toStdString();

        // The next start (a window in this process, whose home folder holds
        // the record now) says it once, and the record goes.
        const QString homeRecord = QDir(QDir::homePath()).filePath(record);
        kro::test::writeFile(homeRecord, kro::test::readFile(recordPath));
        QFile::remove(recordPath);
        const QStringList lines = linesOfANextStart();
        EXPECT_EQ(lines.count(said), 1) << said.toStdString() << "\n" << lines.join("\n").toStdString();
        EXPECT_TRUE(QDir::home().entryList({"kro-keptscripts*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

// The program's own settings file as a hand, an editor or a wrong copy
// leaves it, through the whole start: the program starts; a file it cannot
// read is kept aside before anything reads or writes it (the agreement is
// then asked once); a byte order mark is read as the editor meant it;
// entries longer than any the program writes are left out, the file as it
// was kept aside. The Command Window says so once; the settings are saved
// again (before, every start said they could not be saved, and a binary or
// UTF-16 file had the agreement asked at every start); the next start asks
// and says nothing.
TEST_F(Program, ItsOwnSettingsFileDamagedOrOversizedNeverStopsAStart)
{
    if (typistPlugins().isEmpty())
        GTEST_SKIP() << "the typing plugin is not built next to the tests";
    const QString config = m_home.filePath("config/KROSoftware");
    const QString settings = config + "/kro.conf";
    const QByteArray version = "Version (Linux): " KRO_VERSION_TEXT;
    const QByteArray accepted = "eula=" + version + "\nquickstart=false\n";
    const QString fresh = QStringLiteral("\nand the program goes on with fresh settings.");
    const struct {
        const char* name;
        QByteArray bytes;
        bool asked;        // the agreement is asked (once)
        const char* said;  // the notice, "%1" the file, "%2" where it went; empty: none
    } cases[] = {
        {"a binary file", QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0", 20), true,
         "Warning: The settings file\n%1\ncould not be read: line 1 holds a NUL byte.\nIt was kept as\n%2"},
        {"UTF-16", QByteArray("\xff\xfe[\0G\0e\0n\0e\0r\0a\0l\0]\0\n\0", 22), true,
         "Warning: The settings file\n%1\ncould not be read: it is UTF-16 text, not UTF-8.\nIt was kept as\n%2"},
        {"a line without =", "[General]\n" + accepted + "tidy up later\n", true,
         "Warning: The settings file\n%1\ncould not be read: line 4 has no \"=\" (tidy up later).\nIt was kept "
         "as\n%2"},
        {"a group that is not UTF-8", "[Einstellungen f\xfcr KRO]\n" + accepted, true,
         "Warning: The settings file\n%1\ncould not be read: the group name on line 1 is not UTF-8.\nIt was "
         "kept as\n%2"},
        {"a byte order mark", "\xEF\xBB\xBF[General]\r\n" + accepted, false, ""},
        {"a value of 10 MB", "[General]\n" + accepted + "title=" + QByteArray(10 << 20, 'T') + "\n", false,
         "Warning: In the settings file\n%1\nentries longer than any the program writes (title) were left "
         "out.\nThe file as it was is kept as\n%2"},
    };
    // One start, read by the typing plugin: whether the agreement was asked,
    // and the Command Window's messages.
    const auto startOnce = [&](bool& asked, QStringList& said) {
        QProcess p;
        startTyping(p, {}, {"KRO_TYPIST_CONSOLE=1"});
        const bool ended = p.waitForFinished(90000);
        stop(p);
        const QByteArray err = p.readAllStandardError();
        EXPECT_TRUE(ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) << err.toStdString();
        asked = err.count("typist: agreement\n") > 0;
        EXPECT_LE(err.count("typist: agreement\n"), 1);
        const qsizetype from = err.indexOf("typist: console\n");
        const qsizetype to = err.indexOf("\ntypist: console end");
        EXPECT_TRUE(from >= 0 && to > from) << err.toStdString();
        said = messagesOf(QString::fromUtf8(err.mid(from + 16, to - from - 16)));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(config).removeRecursively();
        kro::test::writeFile(settings, c.bytes);
        bool asked = false;
        QStringList said;
        startOnce(asked, said);
        EXPECT_EQ(asked, c.asked);
        const QStringList aside = QDir(config).entryList({"kro.conf.unused-*"}, QDir::Files);
        const bool keptAside = *c.said != 0;
        ASSERT_EQ(aside.size(), keptAside ? 1 : 0) << aside.join(' ').toStdString();
        QString notice;
        if (keptAside) {
            const QString keptAs = config + "/" + aside[0];
            EXPECT_EQ(kro::test::readFile(keptAs), c.bytes) << "kept as it was";
            notice = QString::fromUtf8(c.said).arg(settings, keptAs) + (c.asked ? fresh : QString());
            EXPECT_EQ(said.count(notice), 1) << said.join("\n").toStdString();
        }
        for (const QString& line : said)
            EXPECT_TRUE(line == notice || !line.contains("settings", Qt::CaseInsensitive)) << line.toStdString();
        // Saved again: the agreement, and what every start writes.
        const QSettings saved(settings, QSettings::IniFormat);
        EXPECT_EQ(saved.value("eula").toString(), version);
        EXPECT_EQ(saved.value("version").toString(), version);
        EXPECT_EQ(saved.value("doduvurede").toString(), "true");
        EXPECT_EQ(saved.status(), QSettings::NoError);
        EXPECT_LT(QFileInfo(settings).size(), 4096);

        startOnce(asked, said);
        EXPECT_FALSE(asked) << "asked again";
        for (const QString& line : said)
            EXPECT_FALSE(line.contains("settings", Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_EQ(QDir(config).entryList({"kro.conf.unused-*"}, QDir::Files).size(), aside.size());
    }

    // The same care for the regular-expression tool's file.
    const QString regex = config + "/RegExBuilder.conf";
    const QByteArray damaged("[General]\nlastpath=/data\nsearchhist=a\0b\n", 40);
    kro::test::writeFile(regex, damaged);
    bool asked = false;
    QStringList said;
    startOnce(asked, said);
    const QStringList aside = QDir(config).entryList({"RegExBuilder.conf.unused-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(kro::test::readFile(config + "/" + aside[0]), damaged);
    EXPECT_FALSE(QFileInfo::exists(regex));
    EXPECT_EQ(said.count(QStringLiteral("Warning: The settings file\n%1\ncould not be read: line 3 holds a NUL byte.\n"
                                        "It was kept as\n%2\nand the program goes on with fresh settings.")
                             .arg(regex, config + "/" + aside[0])),
              1)
        << said.join("\n").toStdString();
}

// Whatever stands in the place of the files of its own that a start reads
// (its settings, the regular-expression tool's settings, the line colours,
// the layout, the command history): a FIFO without a writer, a device whose reading never ends,
// a link to either, a folder. The start ends as any start does (it asks
// the agreement, which no settings file keeps), says once what it found
// at each, and leaves each as it was: nothing is renamed, locked or
// written in its place or beside what a link names.
TEST_F(Program, WhateverStandsAtItsOwnFilesAStartEndsSaysSoAndLeavesIt)
{
    if (typistPlugins().isEmpty())
        GTEST_SKIP() << "the typing plugin is not built next to the tests";
    const QString config = m_home.filePath("config/KROSoftware");
    const QString app = m_home.filePath("data/KRO");
    const QString settings = config + "/kro.conf", regex = config + "/RegExBuilder.conf";
    const QString colours = app + "/linecolors.cfg", layout = app + "/docksettings.ini";
    // (A history that is a device, or a link to one, is written into
    // silently: kept nowhere, as asked.)
    const QString history = app + "/command.hist";
    QTemporaryDir targets;
    for (const kro::test::Standing standing : kro::test::kAllStandings) {
        SCOPED_TRACE(kro::test::standingName(standing));
        const QString aside = targets.filePath(QString::number(int(standing)));
        bool made = true;
        for (const QString& path : {settings, regex, colours, layout, history}) {
            QFile::remove(path);
            made = kro::test::makeStanding(standing, path, aside) && made;
        }
        if (!made)
            continue;  // a device, made by root alone
        QStringList before;
        for (const QString& path : {settings, regex, colours, layout, history})
            before << kro::test::standingAt(path);
        const QStringList besideTargets = QDir(aside).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

        QProcess p;
        startTyping(p, {}, {"KRO_TYPIST_CONSOLE=1"});
        const bool ended = p.waitForFinished(90000);
        stop(p);
        const QByteArray err = p.readAllStandardError();
        ASSERT_TRUE(ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) << err.toStdString();
        EXPECT_EQ(err.count("typist: agreement\n"), 1);
        const qsizetype from = err.indexOf("typist: console\n");
        const qsizetype to = err.indexOf("\ntypist: console end");
        ASSERT_TRUE(from >= 0 && to > from) << err.toStdString();
        const QStringList said = messagesOf(QString::fromUtf8(err.mid(from + 16, to - from - 16)));

        const QString kind = QString::fromLatin1(kro::test::standingName(standing));
        const QString named = QString(kind).remove(QStringLiteral("a symbolic link to "));
        const QString settingsSaid =
            QStringLiteral("Warning: The settings file\n%1\nis %2, not a file of settings. It is left as it is; the "
                           "program goes on with its default settings and %3.")
                .arg("%1", kind,
                     standing == kro::test::Standing::Folder ? "cannot save them"
                                                             : "keeps what is changed only until it ends");
        for (const QString& notice :
             {settingsSaid.arg(settings), settingsSaid.arg(regex),
              QStringLiteral("Warning: The line colours file\n%1\nis %2, not a file of colours. It is left as it is; "
                             "the curves take the default colours.")
                  .arg(colours, kind),
              QStringLiteral("Warning: The saved layout in %1 could not be used (it is %2, not a file).\nThe window "
                             "has its default layout and leaves the file as it is.")
                  .arg(layout, named)})
            EXPECT_EQ(said.count(notice), 1) << notice.toStdString() << "\n--\n" << said.join('\n').toStdString();
        const QString historySaid = QStringLiteral("Warning: The history file\n%1\nis %2, not a file of commands. It is "
                                                   "left as it is; the commands of this session are kept only until "
                                                   "it ends.")
                                        .arg(history, kind);
        const bool device =
            standing == kro::test::Standing::Device || standing == kro::test::Standing::LinkToDevice;
        EXPECT_EQ(said.count(historySaid), device ? 0 : 1) << said.join('\n').toStdString();
        // Each said once: a folder that takes no settings is not said again when a save fails.
        EXPECT_EQ(said.filter("could not be saved").size(), 0) << said.join('\n').toStdString();
        EXPECT_FALSE(err.contains("could not be saved")) << err.toStdString();
        QStringList after;
        for (const QString& path : {settings, regex, colours, layout, history})
            after << kro::test::standingAt(path);
        EXPECT_EQ(after, before);
        EXPECT_EQ(QDir(aside).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), besideTargets);
        const QDir::Filters all = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden;
        QStringList inConfig = QDir(config).entryList(all);
        inConfig.sort();
        EXPECT_EQ(inConfig, QStringList() << "RegExBuilder.conf" << "kro.conf");
        EXPECT_EQ(QDir(app).entryList({"*.unused-*", "*.lock", "*.part-*", "*.restoring*"}, all), QStringList());
        for (const QString& path : {settings, regex, colours, layout, history}) {
            QFile::remove(path);
            QDir(path).removeRecursively();
        }
    }
}

// A layout whose check matches but whose state crashes the toolkit as it
// reads it (bytes of a state the program wrote changed, its check written
// again: what another version of the toolkit may have written): the start
// that meets it ends there, the next one keeps it aside, says so once and
// ends as always, with the default layout. One start is lost, no more.
TEST_F(Program, ALayoutThatCrashesTheToolkitCostsOneStartAtMost)
{
    if (typistPlugins().isEmpty())
        GTEST_SKIP() << "the typing plugin is not built next to the tests";
    const QByteArray state = QByteArray::fromBase64(
        "AAAA/wAAAAH9AAAAAwQAAAAAAAFyAAABNvwCAAAAAfsAAAAiAEQAaQByAGUAYwB0AG8AcgB5ACAAQgByAG8AdwBzAGUAcgEAAAA4"
        "AAABNgAAAKUA////AAAAAQAAAEQAAAE2/AIAAAAB+wAAABAAVABvAG8AbABzAGUAdABzAQAAADgAAAE2AAAAVwD///8AAAADAAAB"
        "4AAAAKD8AQAAAAL7AAAAHABDAG8AbQBtAGEAbgBkACAAVwBpAG4AZABvAHcBAAAAAAAAAeAAAACpAP////sAAAAgAEMAdQByAHYA"
        "ZQAgAEkAZABlAG4AdABpAGYAaQBlAHIAAAAAAP////8AAAA6AP///wAAAL4AAAE2AAAABAAAAAQAAAAIAAAACPwAAAABAAAAAgAA"
        "AAEAAAAaAFAAbABvAHQAdABlAHIAIABUAG8AbwBsAHMBAAAAAP////8AAAAAAAAAAA==");
    const QString app = m_home.filePath("data/KRO");
    const QString layout = app + "/docksettings.ini";
    const QByteArray file = "[General]\nstate=" + state.toBase64() + "\nlength=" + QByteArray::number(state.size()) +
                            "\nsha256=" + QCryptographicHash::hash(state, QCryptographicHash::Sha256).toHex() + "\n";
    kro::test::writeFile(layout, file);
    kro::test::writeFile(m_home.filePath("quit.krs"), "exit\n");
    QProcess first;
    start(first, {"quit.krs"});
    ASSERT_TRUE(first.waitForFinished(60000));
    if (first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0)
        GTEST_SKIP() << "this version of the toolkit reads the state without crashing";
    EXPECT_TRUE(QFileInfo::exists(kro::RestoreMark::markPath(layout))) << "the mark of the restore it did not end";

    QProcess next;
    startTyping(next, {}, {"KRO_TYPIST_CONSOLE=1"});
    ASSERT_TRUE(next.waitForFinished(90000));
    const QByteArray err = next.readAllStandardError();
    EXPECT_TRUE(next.exitStatus() == QProcess::NormalExit && next.exitCode() == 0) << err.toStdString();
    const QStringList aside = QDir(app).entryList({"docksettings.ini.unused-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(kro::test::readFile(app + "/" + aside[0]), file);
    const qsizetype from = err.indexOf("typist: console\n");
    const qsizetype to = err.indexOf("\ntypist: console end");
    ASSERT_TRUE(from >= 0 && to > from) << err.toStdString();
    const QStringList said = messagesOf(QString::fromUtf8(err.mid(from + 16, to - from - 16)));
    EXPECT_EQ(said.count(QStringLiteral("Warning: The saved layout in %1 could not be used (the last start that "
                                        "restored it ended while doing so).\nThe window has its default layout; the "
                                        "file was kept as\n%2")
                             .arg(layout, app + "/" + aside[0])),
              1)
        << said.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(kro::RestoreMark::markPath(layout)));
    EXPECT_EQ(kro::readStoredState(layout).problem, QString()) << "the window's own layout, written as it ended";
}

namespace {

// The messages of the Command Window a typing start wrote on standard
// error; fails the test when there are none.
QStringList consoleOf(const QByteArray& err)
{
    const qsizetype from = err.indexOf("typist: console\n");
    const qsizetype to = err.indexOf("\ntypist: console end");
    EXPECT_TRUE(from >= 0 && to > from) << err.toStdString();
    return from >= 0 && to > from ? messagesOf(QString::fromUtf8(err.mid(from + 16, to - from - 16))) : QStringList();
}

// What the agreement said of why it was asked; null when it was not asked
// or said nothing.
QString agreementReasonOf(const QByteArray& err)
{
    const qsizetype from = err.indexOf("typist: agreement reason\n");
    const qsizetype to = err.indexOf("\ntypist: reason end\n");
    return from >= 0 && to > from ? QString::fromUtf8(err.mid(from + 25, to - from - 25)) : QString();
}

} // namespace

// The child's part of the test of killed runs' locks.
TEST(ProgramLocks, DISABLED_HoldALockUntilKilled) { kro::test::holdLockUntilKilled(); }

// Every file of its own that a start cannot use is named in the window,
// once, with the system's reason, whoever runs the program: kro.conf,
// RegExBuilder.conf, the command history and the line colours that are a
// loop of links, a chain longer than the system follows, a link into a
// folder that does not exist, unreadable or read-only. Root reads and
// writes any file; an ordinary user is told what it may not. The run goes
// on: each file is left as it was (a settings file it cannot read, kept
// aside as always), no failed save is said again at the end, and the
// agreement, which the settings keep, says why it is asked.
TEST_F(Program, EveryOwnFileThatCannotBeUsedIsNamedAtStartWhoeverRunsIt)
{
    if (typistPlugins().isEmpty())
        GTEST_SKIP() << "the typing plugin is not built next to the tests";
    enum State { Loop, LongChain, IntoMissingFolder, Unreadable, ReadOnly };
    const struct {
        const char* name;
        State state;
    } states[] = {{"a loop of links", Loop},
                  {"a chain longer than the system follows", LongChain},
                  {"a link into a folder that does not exist", IntoMissingFolder},
                  {"unreadable", Unreadable},
                  {"read-only", ReadOnly}};
    const QByteArray settingsText = "[General]\neula=Version (Linux): " KRO_VERSION_TEXT "\nquickstart=false\n";
    kro::test::letOrdinaryUserReach(qEnvironmentVariable("FONTCONFIG_FILE"));
    for (const bool ordinary : {false, true}) {
        if (!ordinary && ::geteuid() != 0)
            continue;
        for (const auto& s : states) {
            SCOPED_TRACE(std::string(s.name) + (ordinary ? " for an ordinary user" : " for root"));
            QTemporaryDir home;
            const QString config = home.filePath("config/KROSoftware");
            const QString app = home.filePath("data/KRO");
            const QString settings = config + "/kro.conf", regex = config + "/RegExBuilder.conf";
            const QString history = app + "/command.hist", colours = app + "/linecolors.cfg";
            const struct {
                QString path;
                QByteArray bytes;
            } files[] = {{settings, settingsText},
                         {regex, "[General]\nlastpath=/data\n"},
                         {history, "title old\n"},
                         {colours, "0x123456\n"}};
            for (const auto& f : files) {
                const QString folder = QFileInfo(f.path).path();
                const QString name = QFileInfo(f.path).fileName();
                ASSERT_TRUE(QDir().mkpath(folder));
                const QByteArray at = QFile::encodeName(f.path);
                switch (s.state) {
                case Loop:
                    ASSERT_EQ(::symlink(QFile::encodeName(name + ".loop").constData(), at.constData()), 0);
                    ASSERT_EQ(::symlink(QFile::encodeName(name).constData(),
                                        QFile::encodeName(f.path + ".loop").constData()), 0);
                    break;
                case LongChain:
                    kro::test::writeFile(folder + "/chain/" + name + "-50", f.bytes);
                    for (int i = 49; i >= 0; --i)
                        ASSERT_EQ(::symlink(QFile::encodeName(QStringLiteral("%1-%2").arg(name).arg(i + 1)).constData(),
                                            QFile::encodeName(QStringLiteral("%1/chain/%2-%3").arg(folder, name).arg(i))
                                                .constData()),
                                  0);
                    ASSERT_EQ(::symlink(QFile::encodeName("chain/" + name + "-0").constData(), at.constData()), 0);
                    break;
                case IntoMissingFolder:
                    ASSERT_EQ(::symlink(QFile::encodeName("../dotfiles/" + name).constData(), at.constData()), 0);
                    break;
                case Unreadable:
                    kro::test::writeFile(f.path, f.bytes);
                    ASSERT_EQ(::chmod(at.constData(), 0200), 0);
                    break;
                case ReadOnly:
                    kro::test::writeFile(f.path, f.bytes);
                    ASSERT_EQ(::chmod(at.constData(), 0444), 0);
                    break;
                }
            }
            // The layout, which the window reads and writes as a whole, of
            // the links (a file there is the window's own to keep aside).
            const QString layout = app + "/docksettings.ini";
            const QByteArray layoutAt = QFile::encodeName(layout);
            if (s.state == Loop) {
                ASSERT_EQ(::symlink("docksettings.ini.loop", layoutAt.constData()), 0);
                ASSERT_EQ(::symlink("docksettings.ini", QFile::encodeName(layout + ".loop").constData()), 0);
            } else if (s.state == LongChain) {
                kro::test::writeFile(app + "/chain/docksettings.ini-50", "[General]\nstate=\n");
                for (int i = 49; i >= 0; --i)
                    ASSERT_EQ(::symlink(QFile::encodeName(QStringLiteral("docksettings.ini-%1").arg(i + 1)).constData(),
                                        QFile::encodeName(QStringLiteral("%1/chain/docksettings.ini-%2").arg(app).arg(i))
                                            .constData()),
                              0);
                ASSERT_EQ(::symlink("chain/docksettings.ini-0", layoutAt.constData()), 0);
            } else if (s.state == IntoMissingFolder) {
                ASSERT_EQ(::symlink("../dotfiles/docksettings.ini", layoutAt.constData()), 0);
            }
            QStringList before;
            for (const auto& f : files)
                before << kro::test::standingAt(f.path);
            const QString layoutBefore = kro::test::standingAt(layout);
            QProcess p;
            if (ordinary) {
                ASSERT_TRUE(kro::test::giveToOrdinaryUser(home.path()));
                ASSERT_TRUE(kro::test::letOrdinaryUserReach(home.path() + "/x"));
                p.setChildProcessModifier(kro::test::runAsOrdinaryUser());
            }
            kro::test::startProgram(p, home.path(), {}, {},
                                    {"QT_PLUGIN_PATH=" + typistPlugins(), "QT_QPA_GENERIC_PLUGINS=krotypist",
                                     "KRO_TYPIST_CONSOLE=1"});
            const bool ended = p.waitForFinished(90000);
            stop(p);
            const QByteArray err = p.readAllStandardError();
            ASSERT_TRUE(ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) << err.toStdString();
            const QStringList said = consoleOf(err);

            // What the user who runs it cannot do with the files.
            QString problem;
            switch (s.state) {
            case Loop: problem = "cannot be used: its links go round in a loop"; break;
            case LongChain: problem = "cannot be used: its chain of links is longer than the system follows (40)"; break;
            case IntoMissingFolder: problem = "cannot be used: No such file or directory"; break;
            case Unreadable: problem = ordinary ? "cannot be read: Permission denied" : ""; break;
            case ReadOnly: problem = ordinary ? "cannot be written: Permission denied" : ""; break;
            }
            const bool keptAside = s.state == Unreadable && ordinary;
            QStringList expected;
            for (const QString& path : {settings, regex}) {
                const QStringList aside =
                    QDir(config).entryList({QFileInfo(path).fileName() + ".unused-*"}, QDir::Files | QDir::System);
                if (keptAside) {
                    ASSERT_EQ(aside.size(), 1);
                    expected << QStringLiteral("Warning: The settings file\n%1\ncould not be read: Permission "
                                               "denied.\nIt was kept as\n%2\nand the program goes on with fresh "
                                               "settings.")
                                    .arg(path, config + "/" + aside[0]);
                } else if (!problem.isEmpty()) {
                    const bool unwritable = problem.startsWith("cannot be written");
                    expected << QStringLiteral("Warning: The settings file\n%1\n%2. It is left as it is; the "
                                               "program goes on with %3 and cannot save %4.")
                                    .arg(path, problem, unwritable ? "the settings it holds" : "its default settings",
                                         unwritable ? "changes to them" : "them");
                }
            }
            if (!problem.isEmpty()) {
                expected << QStringLiteral("Warning: The history file\n%1\n%2. It is left as it is; the commands of "
                                           "this session are kept only until it ends.")
                                .arg(history, problem);
                if (!problem.startsWith("cannot be written"))
                    expected << QStringLiteral("Warning: The line colours file\n%1\n%2. It is left as it is; the "
                                               "curves take the default colours.")
                                    .arg(colours, problem);
            }
            if (s.state == Loop || s.state == LongChain || s.state == IntoMissingFolder)
                expected << QStringLiteral("Warning: The saved layout in %1 %2.\nThe window leaves the file as it is; "
                                           "its layout at its end is not kept.")
                                .arg(layout, problem);
            // Each is said in the window and on the terminal, once.
            for (const QString& notice : expected) {
                EXPECT_EQ(said.count(notice), 1) << notice.toStdString() << "\n--\n" << said.join('\n').toStdString();
                EXPECT_EQ(err.count("kro: " + QString(notice).replace('\n', ' ').toUtf8()), 1)
                    << notice.toStdString() << "\n--\n" << err.toStdString();
            }
            if (layoutBefore != "nothing") {
                EXPECT_EQ(kro::test::standingAt(layout), layoutBefore) << "the links of the layout stay";
            }
            if (s.state == LongChain) {
                EXPECT_EQ(kro::test::readFile(app + "/chain/docksettings.ini-50"), "[General]\nstate=\n");
            }
            for (const QString& line : said)
                EXPECT_TRUE((!line.startsWith("Warning: The settings file") &&
                             !line.startsWith("Warning: The history file") &&
                             !line.startsWith("Warning: The line colours file") &&
                             !line.startsWith("Warning: The saved layout")) ||
                            expected.contains(line))
                    << "said: " << line.toStdString();
            EXPECT_FALSE(err.contains("could not be saved")) << err.toStdString();

            // The agreement, which the settings keep, is asked where they
            // could not be read, and says why.
            const bool asked = err.contains("typist: agreement\n");
            EXPECT_EQ(asked, s.state != ReadOnly && !(s.state == Unreadable && !ordinary));
            if (asked) {
                EXPECT_EQ(agreementReasonOf(err),
                          "The agreement is asked because of what the start found in the settings file, which keeps "
                          "it:\n" + expected.value(0));
            }
            // Each it could not use left as it was (a settings file it could
            // not read, kept aside).
            for (qsizetype i = 0; i < qsizetype(std::size(files)); ++i) {
                if (problem.isEmpty() || (keptAside && i < 2))
                    continue;
                EXPECT_EQ(kro::test::standingAt(files[i].path), before[i]) << files[i].path.toStdString();
            }
            EXPECT_FALSE(QFileInfo::exists(home.filePath("config/dotfiles"))) << "no folder made where a link points";
            EXPECT_FALSE(QFileInfo::exists(home.filePath("data/dotfiles"))) << "no folder made where a link points";
            // (Root takes the home back to remove it.)
            ::chown(QFile::encodeName(home.path()).constData(), 0, 0);
        }
    }
}

// A start whose TMPDIR names no folder that can take its scratch files
// (nothing, a file, a FIFO, a socket, a device, a full disk) says so in
// the window, naming the folder, puts them in the system's temporary
// folder and never in the working folder (the user's data), and saves its
// settings and its layout as always.
TEST_F(Program, AStartWhoseTemporaryFolderCannotBeUsedSavesAllAndSaysWhy)
{
    if (typistPlugins().isEmpty())
        GTEST_SKIP() << "the typing plugin is not built next to the tests";
    enum Made { Nothing, File, Fifo, Socket, Device, Full };
    const struct {
        const char* name;
        Made made;
        const char* problem;
    } cases[] = {
        {"nothing", Nothing, "it does not exist"},
        {"a file", File, "it is a regular file, not a folder"},
        {"a FIFO", Fifo, "it is a FIFO, not a folder"},
        {"a socket", Socket, "it is a socket, not a folder"},
        {"a device", Device, "it is a device, not a folder"},
        {"a full disk", Full, "it is full: No space left on device"},
    };
    const QString settings = m_home.filePath("config/KROSoftware/kro.conf");
    const QString layout = m_home.filePath("data/KRO/docksettings.ini");
    const QByteArray kept = kro::test::readFile(settings);
    QTemporaryDir aside;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tmpdir = aside.filePath(QStringLiteral("tmp-%1").arg(int(c.made)));
        std::unique_ptr<kro::test::ScratchMount> mount;
        switch (c.made) {
        case Nothing: break;
        case File: kro::test::writeFile(tmpdir, "a file"); break;
        case Fifo: ASSERT_TRUE(kro::test::makeStanding(kro::test::Standing::Fifo, tmpdir, aside.path())); break;
        case Socket: ASSERT_TRUE(kro::test::makeStanding(kro::test::Standing::Socket, tmpdir, aside.path())); break;
        case Device:
            if (!kro::test::makeStanding(kro::test::Standing::Device, tmpdir, aside.path()))
                continue; // root alone makes one
            break;
        case Full:
            mount = std::make_unique<kro::test::ScratchMount>(tmpdir, "size=64k");
            if (!mount->ok() || !mount->fillLeaving(0))
                continue; // no right to mount
            break;
        }
        kro::test::writeFile(settings, kept);
        QFile::remove(layout);
        // What the run makes in the working folder, by name.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(m_home.path()).constData(), IN_CREATE), 0);
        QProcess p;
        kro::test::startProgram(p, m_home.path(), {}, {},
                                {"TMPDIR=" + tmpdir, "QT_PLUGIN_PATH=" + typistPlugins(),
                                 "QT_QPA_GENERIC_PLUGINS=krotypist", "KRO_TYPIST_CONSOLE=1"});
        const bool ended = p.waitForFinished(90000);
        stop(p);
        const QByteArray err = p.readAllStandardError();
        ASSERT_TRUE(ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) << err.toStdString();
        QStringList made;
        alignas(inotify_event) char events[8192];
        for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
            for (char* at = events; at < events + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0)
                    made << QString::fromUtf8(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        ::close(watch);
        EXPECT_EQ(made.filter("kro-"), QStringList()) << "nothing made in the working folder";

        const QStringList said = consoleOf(err);
        const QString notice = QStringLiteral("Warning: The temporary folder\n%1\n(named by TMPDIR) cannot be used: "
                                              "%2.\nThe program keeps its scratch files in\n/tmp")
                                   .arg(tmpdir, c.problem);
        EXPECT_EQ(said.count(notice), 1) << said.join('\n').toStdString();
        EXPECT_FALSE(err.contains("could not be saved")) << err.toStdString();
        // What the start writes, and the layout the window wrote as it ended.
        const QSettings saved(settings, QSettings::IniFormat);
        EXPECT_EQ(saved.value("doduvurede").toString(), "true");
        EXPECT_EQ(kro::readStoredState(layout).problem, QString());
        EXPECT_TRUE(kro::readStoredState(layout).exists);
    }
}

// A run killed while it held the lock of one of its files leaves the lock
// (kro.conf.lock, command.hist.lock); the next start removes it, and
// leaves the lock a living run holds.
TEST_F(Program, AStartRemovesTheLocksOfKilledRunsAndNotOfALivingOne)
{
    if (typistPlugins().isEmpty())
        GTEST_SKIP() << "the typing plugin is not built next to the tests";
    const QString settings = m_home.filePath("config/KROSoftware/kro.conf");
    const QString app = m_home.filePath("data/KRO");
    ASSERT_TRUE(QDir().mkpath(app));
    const QString child = QStringLiteral("ProgramLocks.DISABLED_HoldALockUntilKilled");
    QProcess killedSettings, killedHistory, living;
    ASSERT_TRUE(kro::test::startLockHolder(killedSettings, settings, child));
    ASSERT_TRUE(kro::test::startLockHolder(killedHistory, app + "/command.hist", child));
    ASSERT_TRUE(kro::test::startLockHolder(living, app + "/debug.hist", child));
    ASSERT_TRUE(kro::test::killLockHolder(killedSettings));
    ASSERT_TRUE(kro::test::killLockHolder(killedHistory));
    ASSERT_TRUE(QFileInfo::exists(settings + ".lock"));
    ASSERT_TRUE(QFileInfo::exists(app + "/command.hist.lock"));

    // A start that runs no command: it writes no history.
    QProcess p;
    startTyping(p, {}, {"KRO_TYPIST_CONSOLE=1"});
    const bool ended = p.waitForFinished(90000);
    stop(p);
    ASSERT_TRUE(ended && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(settings + ".lock"));
    EXPECT_FALSE(QFileInfo::exists(app + "/command.hist.lock"));
    EXPECT_TRUE(QFileInfo::exists(app + "/debug.hist.lock")) << "a living run's lock stays";
    living.kill();
    living.waitForFinished(30000);
}
