// The "Directory Browser" dock of the main window: the browser follows the
// working folder, and what the user opens there is plotted, run, viewed or
// edited by the main window.
#include <gtest/gtest.h>

#include "base/dirbrowser.h"
#include "base/fileviews.h"
#include "base/direntrymodel.h"
#include "command/commandedit.h"
#include "command/krseditor.h"
#include "core/settings.h"
#include "gui/krogui.h"
#include "importsetup/filesetup.h"
#include "platform/desktopopen.h"
#include "support/files.h"
#include "support/prompts.h"
#include "support/test_env.h"
#include "support/webpeers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDockWidget>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QStyle>
#include <QTest>
#include <QTreeView>

namespace {

using kro::test::writeFile;

class DirectoryDock : public ::testing::Test {
protected:
    void SetUp() override
    {
        kro::test::clearSettingsStore();
        writeSetting(QStringLiteral("quickstart"), QVariant(false));
        QFile::remove(KROGui::dockFilePath());
        ASSERT_TRUE(m_tmp.isValid());
        m_root = QDir(m_tmp.path()).canonicalPath();
        m_savedCwd = QDir::currentPath();
        QDir::setCurrent(m_root);
        DirBrowser::resetSharedState();
    }
    void TearDown() override
    {
        // Deletes any import setup windows a test left open, since they are top-level widgets that
        // destroying the main window does not remove here; doing it before the working folder is
        // restored keeps their teardown in the test's folder.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<FileSetup*>(w))
                delete w;
        QDir::setCurrent(m_savedCwd);
        DirBrowser::resetSharedState();
    }

    // Builds a main window with no file arguments, shows it and waits until its browser has listed
    // the test folder. EXPECT is used rather than ASSERT because gtest's ASSERT cannot return from
    // a function that returns a value.
    std::unique_ptr<KROGui> make()
    {
        auto w = std::make_unique<KROGui>(QStringList{QStringLiteral("kro")});
        w->show();
        EXPECT_TRUE(waitIn(*w->dirBrowser(), m_root));
        return w;
    }
    QString path(const QString& name) const { return m_root + QLatin1Char('/') + name; }
    // Polls for up to 15 s until the browser has finished listing and shows the given folder.
    // Paths are compared as QDir objects rather than as strings.
    static bool waitIn(DirBrowser& b, const QString& dir)
    {
        return QTest::qWaitFor([&] { return !b.isListing() && QDir(b.dirPath()) == QDir(dir); }, 15000);
    }
    // The console's lines without the prompt each output line starts with.
    static QStringList consoleLines(const KROGui& w)
    {
        // Splits the whole console text on newlines and strips a leading "> " from each line, so
        // tests can match whole output lines with contains().
        QStringList lines = w.console()->toPlainText().split(QLatin1Char('\n'));
        for (QString& line : lines)
            if (line.startsWith(QLatin1String("> ")))
                line.remove(0, 2);
        return lines;
    }
    // Sends a real mouse sequence to the row showing the given name: it scrolls the row into view
    // first, so that its visual rect lies inside the viewport, then clicks, double-clicks and
    // releases at the centre of that rect.
    static void doubleClick(DirBrowser& b, const QString& name)
    {
        QAbstractItemView* view = b.visibleView();
        const QModelIndex i = b.model()->index(b.model()->rowOf(name), 0);
        view->scrollTo(i);
        const QPoint at = view->visualRect(i).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Runs the View menu's handler each time before searching, the way opening the menu would, so
    // a later call sees the entries as they stand after the steps taken in between. Returns null
    // when no entry has the given text.
    static QAction* viewMenuEntry(KROGui& w, const QString& text)
    {
        w.on_viewmenu();
        for (QAction* a : w.viewMenu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    QTemporaryDir m_tmp;
    QString m_root;
    QString m_savedCwd;
};

// The dock gets the browser's width hint, or all the room the window leaves, whichever is smaller,
// and each of the four columns is at least as wide as its contents ask.
TEST_F(DirectoryDock, TheDockOpensWideEnoughForNameSizeTypeAndDate)
{
    writeFile(path("m.dat"), "1 2\n");
    auto w = make();
    DirBrowser* b = w->dirBrowser();
    QTreeView* view = b->detailView();
    QApplication::processEvents();
    // The dock takes what the browser asks for (the browser's own tests show
    // that its hint holds the four columns), as far as the plots, which keep
    // half the window, and the toolbox's titles leave the room.
    const int separators = 2 * w->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, w.get());
    // The plots keep width / 2, and the toolset dock and two separators are taken off the rest.
    // For example, a 1001-pixel window with a 200-pixel toolset dock and 4-pixel separators gives
    // 1001 - 500 - 200 - 8 = 293.
    const int room = w->width() - w->width() / 2 - w->toolsetsDock()->width() - separators;
    EXPECT_GE(w->dirBrowserDock()->width(), std::min(b->sizeHint().width(), room));
    for (int c = DirEntryModel::NameColumn; c <= DirEntryModel::DateColumn; ++c) {
        SCOPED_TRACE(c);
        // The cast is needed because QTreeView declares sizeHintForColumn as protected, while it
        // is public in QAbstractItemView.
        EXPECT_LE(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c), view->columnWidth(c));
    }
    // Where the window has the room, all four show side by side.
    if (b->sizeHint().width() <= w->width() / 2) {
        const int date = DirEntryModel::DateColumn;
        // The Date column's right edge must lie inside the viewport, so no horizontal scrolling is
        // needed to see it.
        EXPECT_LE(view->header()->sectionViewportPosition(date) + view->columnWidth(date), view->viewport()->width());
    }
}

TEST_F(DirectoryDock, TheDockShowsTheBrowserInTheWorkingFolder)
{
    auto w = make();
    DirBrowser* b = w->dirBrowser();
    EXPECT_EQ(w->dirBrowserDock()->widget(), b);
    EXPECT_EQ(w->dirBrowserDock()->windowTitle(), "Directory Browser");
    EXPECT_EQ(w->dockWidgetArea(w->dirBrowserDock()), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->mode(), DirBrowser::ExistingFiles);
    EXPECT_EQ(b->viewMode(), DirBrowser::Detail);
    EXPECT_FALSE(b->isSizeGripEnabled());

    QAction* entry = viewMenuEntry(*w, "Directory Browser");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(entry->isChecked());
    // The View menu closes and opens the dock.
    viewMenuEntry(*w, "Directory Browser")->trigger();
    EXPECT_FALSE(w->dirBrowserDock()->isVisible());
    viewMenuEntry(*w, "Directory Browser")->trigger();
    EXPECT_TRUE(b->isVisible());
}

// Escape in the file list hides the browser with its whole dock: no empty
// stub stays, the View menu shows it closed and brings it back as wide as
// it was.
TEST_F(DirectoryDock, EscapeClosesTheWholeDockAndViewBringsItBackAsWide)
{
    writeFile(path("m.dat"), "1 2\n");
    auto w = make();
    w->resize(1024, 640);
    QApplication::processEvents();
    DirBrowser* b = w->dirBrowser();
    QDockWidget* dock = w->dirBrowserDock();
    const int width = dock->width();
    ASSERT_TRUE(dock->isVisible());

    // Two rounds show that a dock brought back by the View menu closes on Escape again and comes
    // back at the same width again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        b->visibleView()->setFocus();
        QTest::keyClick(b->visibleView(), Qt::Key_Escape);
        // Several passes of the event loop let queued events run before visibility is checked.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_FALSE(dock->isVisible()) << "an empty dock stays behind";
        QAction* entry = viewMenuEntry(*w, "Directory Browser");
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(entry->isChecked());

        entry->trigger();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(dock->isVisible());
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(dock->width(), width);
        EXPECT_TRUE(viewMenuEntry(*w, "Directory Browser")->isChecked());
    }
}

TEST_F(DirectoryDock, TheBrowserAndTheWorkingFolderFollowEachOther)
{
    QDir().mkpath(path("sub dir"));
    QDir().mkpath(path("other"));
    auto w = make();
    DirBrowser* b = w->dirBrowser();
    // The path is quoted because the folder name contains a space.
    w->console()->command("cd \"" + path("sub dir") + "\"", true);
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(path("sub dir")));
    ASSERT_TRUE(waitIn(*b, path("sub dir")));

    // A folder entered in the browser becomes the working folder.
    b->setDir(path("other"));
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(path("other")));
    ASSERT_TRUE(waitIn(*b, path("other")));
    // Going up from "other" reaches the test root, which must become the working folder as well.
    b->cdUpClicked();
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(m_root));
    ASSERT_TRUE(waitIn(*b, m_root));
    // Neither direction of following may write a line containing "Error" to the console.
    EXPECT_EQ(consoleLines(*w).filter("Error").size(), 0);
}

TEST_F(DirectoryDock, OpenedFilesArePlottedRunOrShown)
{
    writeFile(path("data.dat"), "1 2\n2 3\n");
    writeFile(path("Show.krs"), "title shown\n");
    writeFile(path("picture.png"), "png");
    QStringList opened;
    // Replaces the desktop opener with one that records the local path and reports success, so no
    // outside application starts. The previous opener is put back at the end of the test.
    const kro::platform::FileOpener saved = kro::platform::setFileOpener([&](const QUrl& url) {
        opened << url.toLocalFile();
        return true;
    });
    auto w = make();
    DirBrowser* b = w->dirBrowser();

    // A data file opens the import setup window, whose built command must name the file.
    doubleClick(*b, "data.dat");
    FileSetup* setup = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<FileSetup*>(top))
            setup = s;
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->isVisible());
    EXPECT_TRUE(setup->buildCommand().contains(path("data.dat"))) << setup->buildCommand().toStdString();

    doubleClick(*b, "picture.png");
    EXPECT_EQ(opened, QStringList({path("picture.png")}));

    // A script is run, and the test waits until the script queue has drained before checking that
    // the browser is still visible.
    doubleClick(*b, "Show.krs");
    EXPECT_TRUE(consoleLines(*w).contains("Running KroScript: " + path("Show.krs")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->scriptQueue().isEmpty(); }, 10000));
    EXPECT_TRUE(b->isVisible());
    kro::platform::setFileOpener(saved);
}

TEST_F(DirectoryDock, TheMenusEditAndViewEntriesReachTheMainWindow)
{
    writeFile(path("data file.dat"), "1 2\n");
    writeFile(path("edit.krs"), "title x\n");
    const QString marker = path("viewer-ran");
    // Sets the viewer to a shell command that copies its first argument ($0 under sh -c) to the
    // marker file. Matching contents then prove the viewer got the file's path intact, even though
    // the name contains a space.
    writeSetting(QStringLiteral("datafileviewer"), "sh -c \"cp \\\"$0\\\" '" + marker + "'\"");
    auto w = make();
    DirBrowser* b = w->dirBrowser();
    kro::test::ScriptedPrompts prompts;
    // Sends a mouse context-menu event to the viewport at the centre of the named row. The menu
    // choice itself comes from the scripted prompts.
    auto rightClick = [&](const QString& name) {
        QAbstractItemView* view = b->visibleView();
        const QPoint at = view->visualRect(b->model()->index(b->model()->rowOf(name), 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
    };
    // "View/Edit" on a data file starts the configured viewer; the marker may appear only after
    // the process runs, hence the wait.
    prompts->answerMenu("View/Edit");
    rightClick("data file.dat");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(marker); }, 10000));
    EXPECT_EQ(kro::test::readFile(marker), "1 2\n");

    // "Edit" on a script opens it in the script editor as the current tab, showing the file's text
    // unchanged.
    prompts->answerMenu("Edit");
    rightClick("edit.krs");
    ASSERT_NE(w->scriptEditor(), nullptr);
    EXPECT_TRUE(w->scriptEditor()->isVisible());
    ASSERT_NE(w->scriptEditor()->tabOf(path("edit.krs")), nullptr);
    EXPECT_EQ(w->scriptEditor()->currentEdit(), w->scriptEditor()->tabOf(path("edit.krs")));
    EXPECT_EQ(w->scriptEditor()->currentEdit()->toPlainText(), "title x\n");
}

TEST_F(DirectoryDock, TheWorkspaceFolderAndSavedScriptsMoveTheBrowser)
{
    QDir().mkpath(path("workspace"));
    auto w = make();
    DirBrowser* b = w->dirBrowser();
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerDirectory(path("workspace"));
        w->setWorkspacePath();
        // The first recorded prompt must be the folder dialog with this title.
        EXPECT_EQ(prompts->asked()[0].title, "Set Workspace Path");
    }
    ASSERT_TRUE(waitIn(*b, path("workspace")));
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(path("workspace")));
    EXPECT_EQ(readSettingText(QStringLiteral("workspacepath"), QString()), path("workspace"));
    EXPECT_TRUE(consoleLines(*w).contains("Workspace path set to " + path("workspace") + "."));

    // A script saved from the editor shows in the browser at once, whether
    // it went into the folder shown or into a folder made below it while
    // saving.
    w->on_showKRSEditor();
    KRSEditor* editor = w->scriptEditor();
    ASSERT_NE(editor, nullptr);
    struct Case {
        QString answer;  // what the save dialog gives
        QString listed;  // the entry that appears in the browser
    };
    // Two cases. A save answer without an extension must appear in the browser as "new.krs", and a
    // file saved into a subfolder must make that subfolder appear as an entry.
    for (const Case& c : {Case{path("workspace/new"), "new.krs"}, Case{path("workspace/made/other.krs"), "made"}}) {
        SCOPED_TRACE(c.answer.toStdString());
        // Creates the answer's parent folder before saving; in the first case that is the
        // workspace folder itself, which already exists.
        QDir().mkpath(QFileInfo(c.answer).absolutePath());
        editor->action(QStringLiteral("&New"))->trigger();
        editor->currentEdit()->insertPlainText(QStringLiteral("title saved\n"));
        {
            kro::test::ScriptedPrompts prompts;
            prompts->answerSaveFile(c.answer);
            editor->action(QStringLiteral("&Save"))->trigger();
        }
        // A non-negative row means the entry is listed; the listing must also have finished.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !b->isListing() && b->model()->rowOf(c.listed) >= 0; }, 10000));
    }
    EXPECT_TRUE(QFileInfo::exists(path("workspace/made/other.krs")));
}

} // namespace

namespace {

// Returns the first visible import setup window among the top-level widgets, or null when none is
// showing. Hidden ones are skipped.
FileSetup* openSetup()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<FileSetup*>(top); s && s->isVisible())
            return s;
    return nullptr;
}

} // namespace

TEST_F(DirectoryDock, AFileOnAnFtpServerOpensInTheImportSetupFromAFetchedCopy)
{
    QTemporaryDir served;
    const QByteArray bytes = "1 2\n2 3\n3 5\n";
    writeFile(served.filePath(QStringLiteral("pub/remote data.dat")), bytes);
    writeFile(served.filePath(QStringLiteral("pub/Show.krs")), "title shown\n");
    kro::test::FtpServer server(served.path());
    KRO_START_FTP_SERVER(server);
    auto w = make();
    DirBrowser* b = w->dirBrowser();
    // The URL uses the port the test server reports.
    const QString folder = QStringLiteral("ftp://127.0.0.1:%1/pub").arg(server.port());
    // The folder is given with a trailing slash, while the wait below expects dirPath() without
    // it.
    b->setDir(folder + QLatin1Char('/'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->isListing() && b->dirPath() == folder; }, 30000))
        << qPrintable(b->statusText());
    // The working folder stays on this computer, without a word of error.
    EXPECT_EQ(QDir::currentPath(), m_root);
    EXPECT_EQ(consoleLines(*w).filter("Error").size(), 0) << qPrintable(consoleLines(*w).join('\n'));

    // Double-click: the window opens on a copy with the same bytes, which
    // goes when the window is cancelled.
    doubleClick(*b, "remote data.dat");
    ASSERT_TRUE(QTest::qWaitFor([&] { return openSetup() != nullptr; }, 30000))
        << qPrintable(consoleLines(*w).join('\n'));
    // A QPointer becomes null once the window is deleted. Sending the deferred-delete events lets
    // a deleteLater() run, so the ASSERT_FALSE below shows that Cancel destroyed the window and
    // not just hid it.
    QPointer<FileSetup> setup = openSetup();
    ASSERT_EQ(setup->pageList()->count(), 1);
    const QString copy = setup->pageList()->item(0)->text();
    EXPECT_EQ(QFileInfo(copy).fileName(), "remote data.dat");
    EXPECT_EQ(kro::test::readFile(copy), bytes);
    setup->cancelButton()->click();
    EXPECT_FALSE(QFileInfo::exists(copy));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(setup);

    // The menu's Plot does the same.
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerMenu("Plot");
        QAbstractItemView* view = b->visibleView();
        const QPoint at = view->visualRect(b->model()->index(b->model()->rowOf("remote data.dat"), 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return openSetup() != nullptr; }, 30000));
    setup = openSetup();
    EXPECT_EQ(kro::test::readFile(setup->pageList()->item(0)->text()), bytes);
    // Only closed here; TearDown deletes any import setup window that is left over.
    setup->close();

    // A script on the server is not run.
    const int lines = consoleLines(*w).size();
    doubleClick(*b, "Show.krs");
    EXPECT_EQ(consoleLines(*w).size(), lines);
    EXPECT_TRUE(b->statusText().contains("Scripts and images")) << qPrintable(b->statusText());
}
