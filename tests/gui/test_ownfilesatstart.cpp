// The program's own files as a start finds them: a saved layout, the web
// fetch history, the command histories, the record of kept scripts and the
// application folder itself. Whatever they hold, the window starts, says
// once what it could not use, and keeps aside what it did not read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <iterator>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "command/commandedit.h"
#include "core/keptscripts.h"
#include "core/ownfiles.h"
#include "core/settings.h"
#include "gui/krogui.h"
#include "miscio/webfetch.h"
#include "platform/labeledwidget.h"
#include "support/files.h"
#include "support/program.h"
#include "support/qtprinters.h"
#include "support/scratchmount.h"
#include "support/test_env.h"

using kro::test::readFile;
using kro::test::writeFile;

namespace {

class OwnFilesAtStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        kro::test::clearSettingsStore();
        writeSetting(QStringLiteral("quickstart"), QVariant(false));
        m_app = getAppPath();
        ASSERT_TRUE(QDir().mkpath(m_app));
        removeOwnFiles();
    }
    void TearDown() override
    {
        removeOwnFiles();
        kro::test::clearSettingsStore();
    }
    void removeOwnFiles() const
    {
        const QDir app(m_app);
        for (const QString& name : app.entryList({"docksettings.ini*", "webhistory.ini*", "*.hist*",
                                                  kro::keptScriptsRecordName() + "*"},
                                                 QDir::Files | QDir::Hidden))
            QFile::remove(app.filePath(name));
    }

    static std::unique_ptr<KROGui> make() { return std::make_unique<KROGui>(QStringList{QStringLiteral("kro")}); }
    // The messages the console showed, each as it was said (its
    // continuation lines joined again by line breaks).
    static QStringList messages(const KROGui& w)
    {
        QStringList said;
        for (QString line : w.console()->toPlainText().split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("  ")) && !said.isEmpty()) {
                said.last() += QLatin1Char('\n') + line.mid(2);
                continue;
            }
            // A message takes the place of the prompt's line.
            if (line.startsWith(QLatin1String("> ")))
                line.remove(0, 2);
            said << line;
        }
        return said;
    }
    static QStringList warnings(const KROGui& w) { return messages(w).filter(QRegularExpression("\\AWarning: ")); }
    // The files kept aside for the file of that name in the application folder.
    QStringList keptAside(const QString& name) const
    {
        QStringList paths;
        for (const QString& entry : QDir(m_app).entryList({name + ".unused-*"}, QDir::Files))
            paths << QDir(m_app).filePath(entry);
        return paths;
    }
    QString inApp(const QString& name) const { return QDir(m_app).filePath(name); }

    QString m_app;
};

QString layoutSaid(const QString& path, const QString& problem, const QString& aside)
{
    return QStringLiteral("Warning: The saved layout in %1 could not be used (%2).\nThe window has its default layout; "
                          "the file was kept as\n%3")
        .arg(path, problem, aside);
}

} // namespace

// A layout the program wrote is restored exactly: the arrangement read
// back is the one written, byte for byte, and the start says nothing of it.
TEST_F(OwnFilesAtStart, ALayoutTheProgramWroteIsRestoredExactly)
{
    {
        auto w = make();
        QApplication::processEvents();
        // (The browser's width follows its listing, which comes later.)
        w->dirBrowserDock()->hide();
        w->commandDock()->hide();
        w->toolsetsDock()->setFloating(true);
        w->toolsetsDock()->move(40, 50);
        w->removeDockWidget(w->curveIdDock());
        w->addDockWidget(Qt::LeftDockWidgetArea, w->curveIdDock());
        w->curveIdDock()->show();
        QApplication::processEvents();
    }
    const kro::StoredState written = kro::readStoredState(KROGui::dockFilePath());
    ASSERT_EQ(written.problem, QString());
    ASSERT_FALSE(written.state.isEmpty());

    auto again = make();
    QApplication::processEvents();
    EXPECT_EQ(again->saveState(1), written.state);
    EXPECT_TRUE(again->commandDock()->isHidden());
    EXPECT_TRUE(again->toolsetsDock()->isFloating());
    EXPECT_EQ(again->dockWidgetArea(again->curveIdDock()), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(again->curveIdDock()->isHidden());
    EXPECT_EQ(warnings(*again), QStringList());
    again.reset();
    EXPECT_EQ(kro::readStoredState(KROGui::dockFilePath()).state, written.state) << "written back as it came";
    EXPECT_EQ(keptAside("docksettings.ini"), QStringList());
}

// The window comes back at the size it had when its layout was saved, and
// its docks as wide as they were: the Directory Browser, whose listing
// comes after the window is laid out, does not take the width of all its
// columns. The layout written at the next end is the one read.
TEST_F(OwnFilesAtStart, AWindowComesBackAtItsSizeWithItsDocksAsTheyWere)
{
    QSize size;
    int browser = 0;
    {
        auto w = make();
        QTest::qWait(300);
        // (The browser alone at the side: the room of the small screen
        // would take all of its columns.)
        w->toolsetsDock()->hide();
        w->resize(w->width() + 140, w->height() + 90);
        QTest::qWait(300);
        size = w->size();
        browser = w->dirBrowserDock()->width();
    }
    const kro::StoredState written = kro::readStoredState(KROGui::dockFilePath());
    ASSERT_EQ(written.problem, QString());
    EXPECT_EQ(written.windowSize, size);

    auto again = make();
    QTest::qWait(300);
    EXPECT_EQ(again->size(), size);
    EXPECT_TRUE(again->toolsetsDock()->isHidden());
    EXPECT_EQ(again->dirBrowserDock()->width(), browser);
    EXPECT_EQ(again->saveState(1), written.state);
    again.reset();
    EXPECT_EQ(kro::readStoredState(KROGui::dockFilePath()).state, written.state) << "written back as it came";
}

// A layout file the program did not write as it stands (bytes changed, cut,
// emptied, grown, of an earlier version or another layout version) is never
// given to the toolkit: the window starts with its default layout, says
// once which file could not be used and why, and keeps the file aside
// unchanged. At its end it writes its own layout, which the next start uses.
TEST_F(OwnFilesAtStart, ALayoutFileThatCannotBeUsedIsKeptAsideAndTheDefaultShows)
{
    const QString path = KROGui::dockFilePath();
    QByteArray good, otherVersion;
    {
        auto w = make();
        QApplication::processEvents();
        w->commandDock()->hide();
        QString error;
        ASSERT_TRUE(kro::writeStoredState(path, w->saveState(2), &error)) << error.toStdString();
        otherVersion = readFile(path);
    }
    good = readFile(path);
    const kro::StoredState saved = kro::readStoredState(path);
    ASSERT_EQ(saved.problem, QString());
    const QByteArray base64 = saved.state.toBase64();
    ASSERT_TRUE(good.contains(base64));

    // 1 to 6 letters of the state's text changed, as the faults that
    // crashed starts were.
    QRandomGenerator random(88);
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<QByteArray> changed;
    for (int n = 1; n <= 6; ++n) {
        QByteArray text = base64;
        for (int i = 0; i < n; ++i) {
            const int at = random.bounded(int(text.size()) - 2);
            char letter = text[at];
            while (letter == text[at])
                letter = letters[random.bounded(64)];
            text[at] = letter;
        }
        changed.push_back(QByteArray(good).replace(base64, text));
    }
    QByteArray huge = good + "\n[more]\n";
    while (huge.size() <= kro::kMaxStoredStateFile)
        huge += "junk=" + QByteArray(1000, 'j') + "\n";
    const QString damaged = QStringLiteral("it is damaged: it does not match its check");
    const struct {
        const char* what;
        QByteArray bytes;
        QString problem;
    } cases[] = {
        {"1 letter changed", changed[0], damaged},
        {"2 letters changed", changed[1], damaged},
        {"3 letters changed", changed[2], damaged},
        {"4 letters changed", changed[3], damaged},
        {"5 letters changed", changed[4], damaged},
        {"6 letters changed", changed[5], damaged},
        {"cut in its state", good.left(good.size() - 40), damaged},
        {"cut before its state", good.left(12), QStringLiteral("it holds no saved state")},
        {"empty", QByteArray(), QStringLiteral("it is empty")},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00", 18),
         QStringLiteral("it holds no saved state")},
        {"another layout version", otherVersion, QStringLiteral("it was saved for another version of the layout")},
        {"written by an earlier version", "[General]\nstate=" + base64 + "\n",
         QStringLiteral("it has no check, as an earlier version wrote it")},
        {"huge", huge, QStringLiteral("it is larger than the program writes it (%1 bytes)").arg(huge.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.bytes);
        {
            auto w = make();
            QApplication::processEvents();
            const QStringList aside = keptAside("docksettings.ini");
            ASSERT_EQ(aside.size(), 1);
            EXPECT_EQ(readFile(aside[0]), c.bytes) << "kept as it was";
            EXPECT_EQ(warnings(*w), QStringList{layoutSaid(path, c.problem, aside[0])});
            // The default layout: the Command Window shown, the Curve
            // Identifier closed below the plots.
            EXPECT_FALSE(w->commandDock()->isHidden());
            EXPECT_EQ(w->dockWidgetArea(w->curveIdDock()), Qt::BottomDockWidgetArea);
            EXPECT_TRUE(w->curveIdDock()->isHidden());
            EXPECT_FALSE(QFileInfo::exists(path)) << "moved, not copied";
            w->commandDock()->hide();
        }
        EXPECT_EQ(kro::readStoredState(path).problem, QString()) << "the window's own layout, written as it ended";
        auto next = make();
        QApplication::processEvents();
        EXPECT_EQ(warnings(*next), QStringList()) << "said once";
        EXPECT_TRUE(next->commandDock()->isHidden()) << "the layout written is the one used";
        next.reset();
        for (const QString& file : keptAside("docksettings.ini"))
            QFile::remove(file);
    }
}

// Anything but a regular file in the layout's place (a FIFO, a device, a
// folder, a link to one) is named for what it is; the window starts with
// its default layout and leaves the thing as it was, at its end too.
TEST_F(OwnFilesAtStart, ALayoutThatIsNoRegularFileIsNamedAndLeftAsItIs)
{
    const QString path = KROGui::dockFilePath();
    QTemporaryDir aside;
    for (const kro::test::Standing standing : kro::test::kAllStandings) {
        SCOPED_TRACE(kro::test::standingName(standing));
        QFile::remove(path);
        if (!kro::test::makeStanding(standing, path, aside.path()))
            continue;  // a device, made by root alone
        const QString before = kro::test::standingAt(path);
        const QString kind = QString::fromLatin1(kro::test::standingName(standing)).remove("a symbolic link to ");
        {
            auto w = make();
            QApplication::processEvents();
            EXPECT_EQ(warnings(*w), QStringList{QStringLiteral("Warning: The saved layout in %1 could not be used (it "
                                                               "is %2, not a file).\nThe window has its default "
                                                               "layout and leaves the file as it is.")
                                                    .arg(path, kind)});
            EXPECT_FALSE(w->commandDock()->isHidden());
            EXPECT_TRUE(w->curveIdDock()->isHidden());
        }
        EXPECT_EQ(kro::test::standingAt(path), before);
        EXPECT_EQ(keptAside("docksettings.ini"), QStringList());
        QFile::remove(path);
        QDir(path).removeRecursively();
    }
}

// A layout whose check matches may still crash the toolkit as it reads it
// (one written by another version of the toolkit): the start that crashed
// leaves the mark of its restore behind, and the next one keeps the layout
// aside, says so and shows the default layout. One start is lost, no more.
TEST_F(OwnFilesAtStart, ALayoutWhoseRestoreEndedTheLastStartIsKeptAside)
{
    const QString path = KROGui::dockFilePath();
    {
        auto w = make();
        QApplication::processEvents();
        w->commandDock()->hide();
    }
    const QByteArray layout = readFile(path);
    ASSERT_EQ(kro::readStoredState(path).problem, QString());
    // What the crashed start left: its mark, no longer held.
    writeFile(kro::RestoreMark::markPath(path));
    {
        auto w = make();
        QApplication::processEvents();
        const QStringList aside = keptAside("docksettings.ini");
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readFile(aside[0]), layout);
        EXPECT_EQ(warnings(*w), QStringList{layoutSaid(path, "the last start that restored it ended while doing so",
                                                       aside[0])});
        EXPECT_FALSE(w->commandDock()->isHidden()) << "the default layout";
        EXPECT_FALSE(QFileInfo::exists(kro::RestoreMark::markPath(path)));
    }
    auto next = make();
    QApplication::processEvents();
    EXPECT_EQ(warnings(*next), QStringList());
    EXPECT_FALSE(QFileInfo::exists(kro::RestoreMark::markPath(path)));
}

// A layout file that cannot be moved aside (a read-only disk, a folder
// that may not be written) is not written over as the window ends either.
TEST_F(OwnFilesAtStart, ALayoutFileThatCannotBeKeptAsideIsLeftAsItIs)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("app");
    kro::test::ScratchMount disk(folder, QStringLiteral("size=1m"));
    const QByteArray old = "[General]\nstate=AAAA\n";
    writeFile(folder + "/docksettings.ini", old);
    QString reason;
    if (disk.ok() && disk.makeReadOnly())
        reason = QStringLiteral("Read-only file system");
    else if (::geteuid() != 0 && ::chmod(QFile::encodeName(folder).constData(), 0500) == 0)
        reason = QStringLiteral("Permission denied");
    else
        GTEST_SKIP() << "no folder this test cannot write: " << disk.error().toStdString();
    writeSetting(QStringLiteral("apppath"), folder + "/");
    {
        auto w = make();
        QApplication::processEvents();
        EXPECT_TRUE(warnings(*w).contains(
            QStringLiteral("Warning: The saved layout in %1/docksettings.ini could not be used (it has no check, as an "
                           "earlier version wrote it).\nThe window has its default layout; the file could not be kept "
                           "aside (%2), and is left as it is.")
                .arg(folder, reason)))
            << warnings(*w).join("\n").toStdString();
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    EXPECT_EQ(readFile(folder + "/docksettings.ini"), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"docksettings.ini"});
}

// The web fetch history: a file of its addresses is read as it was; one
// holding anything else (lines no address field takes, more than the
// addresses kept, bytes of another file) gives the list the addresses
// found in it, is kept aside whole and is said once, when the window opens.
TEST_F(OwnFilesAtStart, AWebHistoryWithMoreThanItsAddressesIsKeptAside)
{
    const QString path = inApp("webhistory.ini");
    QByteArray many;
    QStringList lastAddresses;
    for (int i = 1; i <= 1500; ++i) {
        const QString address = QStringLiteral("http://host%1.example/data.csv").arg(i);
        many += address.toUtf8() + "\n";
        if (i > 500)
            lastAddresses << address;
    }
    const qint64 before501 = many.indexOf("http://host501.");
    const QByteArray longLine = "http://example.org/" + QByteArray(40000, 'q');
    const QString warning = QStringLiteral("Warning: The web fetch history\n%1\nholds more than the program keeps there "
                                           "(its last 1000 addresses, of up to 32767 characters each).\nLeft out: %2. "
                                           "The file was kept as\n%3");
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList items;
        QString leftOut;  // empty: nothing said, nothing kept aside
    } cases[] = {
        {"addresses", "http://a.example/x\r\n\nftp://b.example/pub/y.txt\n",
         {"http://a.example/x", "", "ftp://b.example/pub/y.txt"}, {}},
        {"empty", "", {}, {}},
        {"more addresses than kept", many, lastAddresses, QStringLiteral("its first %1 bytes").arg(before501 - 1)},
        {"binary bytes", "http://a.example/\n" + QByteArray("\0\1\2\3\n", 5) + "GIF89a\1\x7f\nhttp://b.example/\n",
         {"http://a.example/", "http://b.example/"}, QStringLiteral("2 lines that are no addresses")},
        {"a line longer than the field takes", "http://a.example/\n" + longLine + "\nhttp://b.example/\n",
         {"http://a.example/", "http://b.example/"}, QStringLiteral("1 line that is no address")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.bytes);
        auto w = make();
        w->on_showwget();
        ASSERT_TRUE(w->webFetch());
        QComboBox* combo = w->webFetch()->widget()->addressBox()->combo();
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        EXPECT_EQ(items, c.items);
        const QStringList aside = keptAside("webhistory.ini");
        if (c.leftOut.isEmpty()) {
            EXPECT_EQ(warnings(*w), QStringList());
            EXPECT_EQ(aside, QStringList());
        } else {
            ASSERT_EQ(aside.size(), 1);
            EXPECT_EQ(readFile(aside[0]), c.bytes);
            EXPECT_EQ(warnings(*w), QStringList{warning.arg(path, c.leftOut, aside[0])});
        }
        w.reset();
        // The list as the window had it is written at its end, and read
        // back without a word.
        EXPECT_EQ(QString::fromUtf8(readFile(path)), c.items.isEmpty() ? QString() : c.items.join('\n') + '\n');
        auto next = make();
        next->on_showwget();
        EXPECT_EQ(warnings(*next), QStringList());
        next.reset();
        for (const QString& file : aside)
            QFile::remove(file);
    }
}

// An application folder that cannot be used is said in the Command Window
// as the window starts, once: none of the program's files is then read or
// written, neither in the working folder nor beside a file. A folder named
// without its "/" holds them as one with it.
TEST_F(OwnFilesAtStart, AnApplicationFolderThatCannotBeUsedIsSaidAtStartAndHoldsNothing)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath("plain"), "x");
    QTemporaryDir work;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    const struct {
        const char* what;
        QString folder;
        QString problem;
    } cases[] = {
        {"relative", QStringLiteral("KRO/"), QStringLiteral("it is not a full path")},
        {"a word", QStringLiteral("banana"), QStringLiteral("it is not a full path")},
        {"missing", dir.filePath("gone/KRO/"), QStringLiteral("it does not exist")},
        {"a file", file, QStringLiteral("it is a regular file, not a folder")},
        {"a file named as a folder", file + "/", QStringLiteral("it is a regular file, not a folder")},
        {"empty", QString(), QStringLiteral("it is empty")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeSetting(QStringLiteral("apppath"), c.folder);
        {
            auto w = make();
            w->console()->addHistory(QStringLiteral("title kept nowhere"));
            EXPECT_EQ(warnings(*w),
                      QStringList{QStringLiteral("Warning: The application folder (the setting \"apppath\")\n%1\n"
                                                 "cannot be used: %2.\nThe command history, the window layout and "
                                                 "the other files kept there are neither read nor saved, there or "
                                                 "anywhere else.")
                                      .arg(c.folder, c.problem)});
            QDir::setCurrent(work.path());
        }
        EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"plain"});
    }
    // Without its "/": the files go into the folder, not beside it.
    const QString folder = dir.filePath("kro");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeSetting(QStringLiteral("apppath"), folder);
    {
        auto w = make();
        EXPECT_EQ(warnings(*w), QStringList());
        w->console()->addHistory(QStringLiteral("title kept"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"plain"});
    EXPECT_EQ(kro::readStoredState(folder + "/docksettings.ini").problem, QString());
    EXPECT_EQ(readFile(folder + "/command.hist"), "title kept\n");
    QDir::setCurrent(before);
    writeSetting(QStringLiteral("apppath"), m_app);
    auto w = make();
    EXPECT_EQ(warnings(*w), QStringList());
}

// A command history larger than the program writes and a record of kept
// scripts of 200,000 lines: the start reads what it keeps of them and says
// what it left out.
TEST_F(OwnFilesAtStart, HistoriesAndRecordsLargerThanTheProgramWritesAreSaidAtStart)
{
    QByteArray history;
    for (int i = 1; i <= 100000; ++i)
        history += "title line " + QByteArray::number(i) + "\n";
    writeFile(inApp("command.hist"), history);
    const qint64 leftOut = history.indexOf("title line 99970\n") - 1;
    const QString record = inApp(kro::keptScriptsRecordName());
    QByteArray lines;
    for (int i = 1; i <= 200000; ++i)
        lines += "SIGTERM\tnew " + QByteArray::number(i) + "\t" + m_app.toUtf8() + "new_" + QByteArray::number(i) +
                 ".unsaved-20240101-000000.krs\n";
    writeFile(record, lines);

    auto w = make();
    // (Records of other programs' tests may lie in the shared temporary folder.)
    const QStringList said = warnings(*w).filter(m_app);
    ASSERT_EQ(said.size(), 100 + 2) << said.mid(100).join('\n').toStdString();
    EXPECT_EQ(said[0], QStringLiteral("Warning: The script new 1 was not saved when the program was ended by "
                                      "SIGTERM.\nIts text was kept in\n%1new_1.unsaved-20240101-000000.krs")
                           .arg(m_app));
    const QStringList aside = keptAside(kro::keptScriptsRecordName());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(aside[0]), lines);
    const qint64 listed = lines.indexOf("SIGTERM\tnew 101\t");
    EXPECT_EQ(said[100], QStringLiteral("Warning: The record of unsaved scripts\n%1\nholds more than a start reads "
                                        "(100 scripts): the %2 bytes after those listed were not read.\nThe record "
                                        "was kept as\n%3")
                             .arg(record)
                             .arg(lines.size() - listed)
                             .arg(aside[0]));
    EXPECT_EQ(said[101], QStringLiteral("Warning: The history file\n%1\nholds more than the history keeps (its last 30 "
                                        "commands, none longer than 1048576 characters):\nits first %2 bytes were "
                                        "left out.")
                             .arg(inApp("command.hist"))
                             .arg(leftOut));
    EXPECT_EQ(w->console()->history().size(), 31);
    EXPECT_EQ(w->console()->history().entries().last(), QStringLiteral("title line 100000"));
}

// A history file that is no file of commands (a FIFO, a folder, a socket,
// a disk, or a link to one) is named once at start, as the program's other
// files are, and left as it is: neither read nor written as the window
// ends. A history linked to a device (/dev/null) keeps no history, as
// asked, and is said nothing of.
TEST_F(OwnFilesAtStart, AHistoryThatIsNoFileOfCommandsIsNamedOnceAndLeftAsItIs)
{
    const QString path = inApp("command.hist");
    QTemporaryDir aside;
    std::vector<kro::test::Standing> standings(std::begin(kro::test::kAllStandings),
                                               std::end(kro::test::kAllStandings));
    standings.insert(standings.end(), std::begin(kro::test::kMoreStandings), std::end(kro::test::kMoreStandings));
    for (const kro::test::Standing standing : standings) {
        SCOPED_TRACE(kro::test::standingName(standing));
        QFile::remove(path);
        QDir(path).removeRecursively();
        if (!kro::test::makeStanding(standing, path, aside.path()))
            continue;  // a device, made by root alone
        const QString before = kro::test::standingAt(path);
        const bool device = standing == kro::test::Standing::Device || standing == kro::test::Standing::LinkToDevice;
        {
            auto w = make();
            w->console()->addHistory(QStringLiteral("title typed"));
            const QStringList said = warnings(*w).filter(path);
            if (device) {
                EXPECT_EQ(said, QStringList());
            } else {
                EXPECT_EQ(said, QStringList{QStringLiteral("Warning: The history file\n%1\nis %2, not a file of "
                                                           "commands. It is left as it is; the commands of this "
                                                           "session are kept only until it ends.")
                                                .arg(path, kro::test::standingName(standing))});
            }
        }
        EXPECT_EQ(kro::test::standingAt(path), before);
        EXPECT_EQ(QDir(m_app).entryList({"command.hist?*"}, QDir::AllEntries | QDir::Hidden | QDir::System),
                  QStringList())
            << "nothing beside it";
        QFile::remove(path);
        QDir(path).removeRecursively();
    }
}

// The program itself, started on damaged and oversized files of its own:
// it starts, runs its start-up script and ends as always, keeps aside what
// it could not use and writes its own layout in place of the damaged one.
TEST(OwnFilesOfTheProgram, TheProgramStartsAndEndsWhateverItsOwnFilesHold)
{
    if (kro::test::programPath().isEmpty())
        GTEST_SKIP() << "kro is not built next to the tests";
    QTemporaryDir home;
    writeFile(home.filePath("config/KROSoftware/kro.conf"),
              "[General]\neula=Version (Linux): " KRO_VERSION_TEXT "\nquickstart=false\n");
    writeFile(home.filePath("quit.krs"), "exit\n");
    const QString app = home.filePath("data/KRO");
    // A layout of an earlier version whose bytes are anything.
    QByteArray junk;
    QRandomGenerator random(88);
    for (int i = 0; i < 900; ++i)
        junk += char(random.bounded(256));
    const QByteArray layout = "[General]\nstate=" + junk.toBase64() + "\n";
    writeFile(app + "/docksettings.ini", layout);
    QByteArray history;
    for (int i = 0; history.size() < (20 << 20); ++i)
        history += "title line " + QByteArray::number(i) + "\n";
    writeFile(app + "/command.hist", history);
    QByteArray record;
    for (int i = 1; i <= 200000; ++i)
        record += "SIGTERM\tnew " + QByteArray::number(i) + "\t" + app.toUtf8() + "/new_" + QByteArray::number(i) +
                  ".unsaved-20240101-000000.krs\n";
    const QString recordPath = app + "/" + kro::keptScriptsRecordName();
    writeFile(recordPath, record);

    QProcess p;
    kro::test::startProgram(p, home.path(), {QStringLiteral("quit.krs")});
    ASSERT_TRUE(p.waitForFinished(60000)) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    const QStringList layouts = QDir(app).entryList({"docksettings.ini.unused-*"}, QDir::Files);
    ASSERT_EQ(layouts.size(), 1);
    EXPECT_EQ(readFile(app + "/" + layouts[0]), layout);
    EXPECT_EQ(kro::readStoredState(app + "/docksettings.ini").problem, QString()) << "its own layout written";
    const QStringList records = QDir(app).entryList({kro::keptScriptsRecordName() + ".unused-*"}, QDir::Files);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(readFile(app + "/" + records[0]), record);
    EXPECT_FALSE(QFileInfo::exists(recordPath));
    // The history keeps its last commands, the start's own the newest.
    const QList<QByteArray> kept = readFile(app + "/command.hist").split('\n');
    ASSERT_EQ(kept.size(), 31 + 1);
    EXPECT_EQ(kept[29], history.split('\n')[history.count('\n') - 1]);
    EXPECT_EQ(kept[30], "quit.krs");
}
