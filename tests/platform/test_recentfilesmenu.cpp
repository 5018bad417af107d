// The recent-files menu and its list file.
#include "platform/recentfilesmenu.h"
#include "support/filesizelimit.h"
#include "support/files.h"
#include "support/qtprinters.h"
#include "support/prompts.h"
#include "support/savetargets.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace {

// Each test gets its own temporary folder, which holds the list file and any files used as
// entries.
class RecentFiles : public ::testing::Test {
protected:
    // If the temporary folder cannot be made, the test stops before any file is touched.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString listFile() const { return m_dir.filePath(QStringLiteral("recent.ini")); }
    // A menu with the owner's items around the list, as the script editor has.
    std::unique_ptr<RecentFilesMenu> makeMenu(int leading = 5, int trailing = 1)
    {
        // The leading and trailing counts tell the menu how many owner items sit around the list.
        // The list entries go between those items, each group set off by a separator.
        auto menu = std::make_unique<RecentFilesMenu>(nullptr, leading, trailing, listFile());
        for (int i = 0; i < leading; ++i)
            menu->addAction(QStringLiteral("L%1").arg(i + 1));
        for (int i = 0; i < trailing; ++i)
            menu->addAction(QStringLiteral("T%1").arg(i + 1));
        // An empty path is added only after the owner's items exist. Later checks show that
        // paths() never holds an empty entry.
        menu->addFile(QString());
        return menu;
    }
    // The menu's item texts, separators as "-".
    static QStringList items(const QMenu& menu)
    {
        QStringList texts;
        for (QAction* a : menu.actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    QString file(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// The list file's first line is the maximum, here 3, followed by paths oldest first. A CR-only
// line end still separates entries and the empty line is skipped, so the last three paths are kept
// and shown newest first. A backslash counts as a separator, so "C:\old\e.krs" shows as "e.krs".
TEST_F(RecentFiles, ReadsTheListAndShowsTheNewestFirstWithinTheMaximum)
{
    // Non-ASCII names, a CR-only line end and an empty line on the way.
    kro::test::writeFile(listFile(), QStringLiteral("3\r\n/d/a.krs\r\n/d/b.krs\r/d/\u00e9t\u00e9.krs\r\n\r\n"
                                                    "/d/\u6e2c\u5b9a.krs\r\nC:\\old\\e.krs\r\n")
                                         .toUtf8());
    auto menu = makeMenu();
    EXPECT_EQ(menu->maximumCount(), 3);
    EXPECT_EQ(items(*menu), QStringList({"L1", "L2", "L3", "L4", "L5", "-", "&1 e.krs", "&2 \u6e2c\u5b9a.krs",
                                         "&3 \u00e9t\u00e9.krs", "-", "T1"}));
    // The data holds the action's position in the menu. Positions 0–4 are L1–L5 and 5 is the
    // separator, so entry 1 sits at 6.
    EXPECT_EQ(menu->entryAction(1)->data().toInt(), 6);
    // Destroying the menu rewrites the file. The maximum comes first, then the three kept paths
    // oldest first, each line ending in CRLF.
    menu.reset();
    EXPECT_EQ(kro::test::readFile(listFile()),
              QStringLiteral("3\r\n/d/\u00e9t\u00e9.krs\r\n/d/\u6e2c\u5b9a.krs\r\nC:\\old\\e.krs\r\n").toUtf8());
}

TEST_F(RecentFiles, AMaximumThatIsNoPositiveNumberBecomesTen)
{
    // Zero, a negative number and text that is not a number are each replaced by 10 in the
    // rewritten file.
    for (const char* first : {"0", "-4", "abc"}) {
        kro::test::writeFile(listFile(), QByteArray(first) + "\r\n/x/one.krs\r\n");
        makeMenu().reset();
        EXPECT_EQ(kro::test::readFile(listFile()), QByteArray("10\r\n/x/one.krs\r\n")) << first;
    }
    // A missing file is an empty list: the owner's items only.
    QFile::remove(listFile());
    auto menu = makeMenu(2, 2);
    // With an empty list, no separators are added around the owner's items.
    EXPECT_EQ(items(*menu), QStringList({"L1", "L2", "T1", "T2"}));
}

// Re-adding f3 moves it to the top rather than adding a copy. F3 counts as a different file
// because names are case-sensitive, so the eleventh distinct path pushes out f1.
TEST_F(RecentFiles, AddingMovesToTheTopAndDropsTheOldest)
{
    auto menu = makeMenu(2, 2);
    for (int i = 1; i <= 10; ++i)
        menu->addFile(QStringLiteral("/s/f%1.krs").arg(i));
    menu->addFile(QStringLiteral("/s/f3.krs"));  // already listed
    menu->addFile(QStringLiteral("/s/F3.krs"));  // another file
    EXPECT_EQ(menu->paths().size(), 10);
    EXPECT_EQ(menu->paths().count(QStringLiteral("/s/f3.krs")), 1);
    EXPECT_FALSE(menu->paths().contains(QStringLiteral("/s/f1.krs")));  // the oldest went
    const QStringList shown = items(*menu);
    EXPECT_EQ(shown.mid(0, 3), QStringList({"L1", "L2", "-"}));
    EXPECT_EQ(shown.at(3), QStringLiteral("&1 F3.krs"));
    EXPECT_EQ(shown.at(4), QStringLiteral("&2 f3.krs"));
    // After L1, L2 and the separator, the entries run F3, f3, then f10 down to f4, and finally f2
    // at index 12 as entry 10.
    EXPECT_EQ(shown.at(12), QStringLiteral("&10 f2.krs"));
    EXPECT_EQ(shown.mid(13), QStringList({"-", "T1", "T2"}));
    // Every change is in the file at once, oldest first.
    const QByteArray onDisk = kro::test::readFile(listFile());
    EXPECT_TRUE(onDisk.startsWith("10\r\n/s/f2.krs\r\n/s/f4.krs\r\n"));
    EXPECT_TRUE(onDisk.endsWith("/s/f3.krs\r\n/s/F3.krs\r\n"));
}

TEST_F(RecentFiles, ChoosingAnEntryOpensItOrOffersToDropAVanishedFile)
{
    const QString kept = kro::test::writeFile(file(QStringLiteral("kept.krs")), "title kept\n");
    const QString gone = file(QStringLiteral("gone.krs"));
    const QString other = kro::test::writeFile(file(QStringLiteral("other.krs")));
    auto menu = makeMenu();
    for (const QString& p : {kept, gone, other})
        menu->addFile(p);
    QSignalSpy clicked(menu.get(), &RecentFilesMenu::fileclicked);
    QSignalSpy error(menu.get(), &RecentFilesMenu::fileerror);

    // Entries are numbered newest first, so the order is other, gone, kept and entry 3 is kept.
    // Opening it moves it to entry 1, which makes gone entry 3.
    menu->entryAction(3)->trigger();  // kept.krs: it opens and moves up
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toString(), kept);
    EXPECT_EQ(menu->entryAction(1)->text(), QStringLiteral("&1 kept.krs"));

    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::No);
        menu->entryAction(3)->trigger();  // gone.krs
        ASSERT_EQ(prompts->asked().size(), 1u);
        EXPECT_EQ(prompts->asked()[0].title, QStringLiteral("File not found"));
        EXPECT_EQ(prompts->asked()[0].text,
                  QStringLiteral("The file \"%1\" appears to be no longer available\nWould you like to remove it "
                                 "from the list?")
                      .arg(gone));
        // Answering No leaves the vanished file in the list.
        EXPECT_EQ(menu->paths().size(), 3);
        prompts->answerMessage(QMessageBox::Yes);
        menu->entryAction(3)->trigger();
    }
    EXPECT_EQ(menu->paths(), QStringList({other, kept}));
    EXPECT_EQ(items(*menu).mid(5), QStringList({"-", "&1 kept.krs", "&2 other.krs", "-", "T1"}));
    // A vanished file is never reported through fileclicked.
    EXPECT_EQ(clicked.count(), 1);

    // There is no entry 42, so an error is reported instead of a file.
    menu->fileOpenReqest(42);
    ASSERT_EQ(error.count(), 1);
    EXPECT_EQ(error[0][0].toString(), QStringLiteral("Error loading file! Load canceled"));
}

// Choosing a FIFO (data read as a pipe) hands it on at once: the menu
// does not wait for a program to write it.
TEST_F(RecentFiles, ChoosingAFifoHandsItOnWithoutWaitingForAWriter)
{
    const QString fifo = file(QStringLiteral("live.dat"));
    // The FIFO has no writer, so opening it for reading would block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto menu = makeMenu();
    menu->addFile(fifo);
    QSignalSpy clicked(menu.get(), &RecentFilesMenu::fileclicked);
    kro::test::ScriptedPrompts prompts;
    {
        kro::test::FifoWatch watch(fifo);
        menu->entryAction(1)->trigger();
        EXPECT_FALSE(watch.rescued()) << "the menu waited for a writer";
    }
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toString(), fifo);
    // The FIFO counts as present, so no "File not found" prompt appears.
    EXPECT_TRUE(prompts->asked().empty());
}

TEST_F(RecentFiles, AListFileThatCannotBeWrittenIsReportedOnce)
{
    // A folder sits where the list file should be, so every save fails.
    ASSERT_TRUE(QDir().mkpath(listFile()));  // a folder where the file should be
    auto menu = makeMenu();
    QSignalSpy error(menu.get(), &RecentFilesMenu::fileerror);
    menu->addFile(QStringLiteral("/s/a.krs"));
    menu->addFile(QStringLiteral("/s/b.krs"));
    // Two failed saves give a single report.
    ASSERT_EQ(error.count(), 1);
    EXPECT_TRUE(error[0][0].toString().contains(listFile()));
    // The list goes on in memory.
    EXPECT_EQ(menu->paths(), QStringList({"/s/a.krs", "/s/b.krs"}));
    EXPECT_EQ(menu->entryAction(1)->text(), QStringLiteral("&1 b.krs"));
}

// A list the disk cannot take whole (here a file-size limit) keeps the
// file as it was; the failure, with its reason, is reported once until the
// list can be written again.
TEST_F(RecentFiles, AListThatCannotBeWrittenWholeKeepsTheOldFileAndSaysWhyOnce)
{
    auto menu = makeMenu();
    menu->addFile(QStringLiteral("/s/a.krs"));
    const QByteArray before = kro::test::readFile(listFile());
    QSignalSpy error(menu.get(), &RecentFilesMenu::fileerror);
    {
        // The limit equals the current file's size, so any longer list cannot be written whole and
        // the file must stay unchanged.
        kro::test::FileSizeLimit limit(before.size());
        menu->addFile(QStringLiteral("/s/b.krs"));
        menu->addFile(QStringLiteral("/s/c.krs"));
    }
    EXPECT_EQ(kro::test::readFile(listFile()), before);
    ASSERT_EQ(error.count(), 1);
    EXPECT_EQ(error[0][0].toString(),
              QStringLiteral("The list of recent files could not be saved to %1 (File too large).").arg(listFile()));
    // With the limit lifted, the save succeeds, so a later failure counts as new.
    menu->addFile(QStringLiteral("/s/d.krs"));
    EXPECT_TRUE(kro::test::readFile(listFile()).endsWith("/s/d.krs\r\n"));
    {
        kro::test::FileSizeLimit limit(8);
        menu->addFile(QStringLiteral("/s/e.krs"));
    }
    // The 8-byte limit brings a second report, because the save in between succeeded.
    EXPECT_EQ(error.count(), 2);
}

} // namespace
