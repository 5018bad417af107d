// What the user does with entries: the context menu, deleting, new
// folders, renaming in place, keys, copy progress and drag and drop.
#include "browser_fixture.h"

#include "base/dirbrowserpictures.h"
#include "base/fdprogressdialog.h"
#include "core/filenames.h"
#include "support/files.h"
#include "support/markuptraps.h"
#include "support/scratchmount.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

namespace {

using kro::test::readFile;
using kro::test::writeFile;

// Right-clicks an entry (an empty name: the empty area below the entries).
void rightClick(DirBrowser& b, QAbstractItemView* view, const QString& name)
{
    // The default point sits 5 pixels in from the viewport's bottom-left corner, below the few
    // entries these tests list. For a named entry, the entry is scrolled into view first, so that
    // its visual rectangle lies on the viewport before its centre is taken.
    QPoint at(5, view->viewport()->height() - 5);
    if (!name.isEmpty()) {
        const QModelIndex i = b.model()->index(b.model()->rowOf(name), 0);
        view->scrollTo(i);
        at = view->visualRect(i).center();
    }
    // The event carries both the viewport-local point and its global position, as a real
    // right-click does. It is sent to the viewport, where item views take their mouse events. The
    // callers read the prompt straight after, so the menu is asked during this send.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
}

// The entries of the menu the last prompt showed.
QString lastMenu(kro::test::ScriptedPrompts& prompts) { return prompts->asked().back().text; }

// Drops local files on a point of a view.
void dropFiles(QAbstractItemView* view, const QPoint& at, const QStringList& files,
               Qt::DropAction action = Qt::CopyAction)
{
    // The events only point at this local mime data, so all three are sent before it goes out of
    // scope.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    // Enter, move and drop go in that order because a view only sees a drop after it has taken the
    // drag's entry. Every event offers both copy and move.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drop alone chooses among the offered actions: Copy by default, while passing
    // Qt::MoveAction makes the browser move the sources instead.
    drop.setDropAction(action);
    QApplication::sendEvent(view->viewport(), &drop);
}

// This is the same point rightClick uses for an empty name, so a drop here lands on the folder
// being shown rather than on an entry.
QPoint emptyArea(QAbstractItemView* view) { return QPoint(5, view->viewport()->height() - 5); }


// The expected strings put one menu entry per line, with "-" for a separator. Parentheses surround
// the entries that ".." and a read-only folder's entries show that way. "*" marks the checked sort
// key, and "Sort > " prefixes the entries under Sort.
TEST_F(BrowserTest, MenusOfferWhatTheEntryAllows)
{
    kro::test::buildTree(m_root);
    // These two folders carry file suffixes, so their menus show what the folder kind changes:
    // Plot instead of Run or View Image. x.krs still offers Edit, and y.png offers neither
    // View/Edit nor an image entry.
    QDir().mkpath(path("x.krs"));
    QDir().mkpath(path("y.png"));
    auto b = make();
    struct Case {
        QString name;
        const char* entries;
    };
    // The cases cover a script, an image with an upper-case suffix, a data file, "..", a plain
    // folder, the two suffixed folders and the empty area.
    for (const Case& c :
         {Case{"run.krs", "Run\n-\nEdit\nRename\nDelete"}, Case{"Photo.PNG", "View Image\n-\nRename\nDelete"},
          Case{"b.dat", "Plot\n-\nView/Edit\nRename\nDelete"},
          Case{"..", "Plot\n-\n(View/Edit)\n(Rename)\n(Delete)"}, Case{"alpha", "Plot\n-\nView/Edit\nRename\nDelete"},
          Case{"x.krs", "Plot\n-\nEdit\nRename\nDelete"}, Case{"y.png", "Plot\n-\nRename\nDelete"},
          Case{"", "Reload\nSort > *Sort by Name\nSort > Sort by Size\nSort > Sort by Date\nSort > -\n"
                   "Sort > Unsorted\n-\nShow hidden files"}}) {
        SCOPED_TRACE(c.name.toStdString());
        // Each case is checked in both views, and the view mode is switched first so that the view
        // being clicked is the one on show.
        for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(b->detailView()),
                                        static_cast<QAbstractItemView*>(b->listView())}) {
            b->setViewMode(view == b->listView() ? DirBrowser::List : DirBrowser::Detail);
            kro::test::ScriptedPrompts prompts;
            // An empty answer closes the menu without a choice, so the recorded text is all the
            // test looks at.
            prompts->answerMenu(QString());
            rightClick(*b, view, c.name);
            EXPECT_EQ(lastMenu(prompts), c.entries);
        }
    }
    // In AnyFile mode only the first entry of a data file's menu changes, from Plot to Save.
    b->setMode(DirBrowser::AnyFile);
    kro::test::ScriptedPrompts prompts;
    prompts->answerMenu(QString());
    rightClick(*b, b->listView(), "b.dat");
    EXPECT_EQ(lastMenu(prompts), "Save\n-\nView/Edit\nRename\nDelete");
}

TEST_F(BrowserTest, MenuChoicesReachTheirSignals)
{
    kro::test::buildTree(m_root);
    auto b = make();
    QSignalSpy selected(b.get(), &DirBrowser::fileSelected);
    QSignalSpy edit(b.get(), &DirBrowser::fileEditRequest);
    QSignalSpy view(b.get(), &DirBrowser::fileViewRequest);
    kro::test::ScriptedPrompts prompts;
    // Run and Edit go to different signals, each with the script's full path. The counts checked
    // below show that each choice reached only one spy.
    for (const char* choice : {"Run", "Edit"}) {
        prompts->answerMenu(choice);
        rightClick(*b, b->detailView(), "run.krs");
    }
    prompts->answerMenu("View Image");
    rightClick(*b, b->detailView(), "Photo.PNG");
    prompts->answerMenu("View/Edit");
    rightClick(*b, b->detailView(), kro::test::oddName());
    // There are two selections in order: Run on the script, then View Image on the picture. View
    // Image is therefore reported through fileSelected as well.
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[0][0].toString(), path("run.krs"));
    EXPECT_EQ(selected[1][0].toString(), path("Photo.PNG"));
    ASSERT_EQ(edit.size(), 1);
    EXPECT_EQ(edit[0][0].toString(), path("run.krs"));
    ASSERT_EQ(view.size(), 1);
    EXPECT_EQ(view[0][0].toString(), path(kro::test::oddName()));
    // "Plot" on a folder enters it.
    prompts->answerMenu("Plot");
    rightClick(*b, b->detailView(), "Sub dir");
    // The folder change completes asynchronously, so the test waits until the browser shows "Sub
    // dir" instead of checking right after the click.
    ASSERT_TRUE(waitIn(*b, path("Sub dir")));
}

TEST_F(BrowserTest, EntriesOfAReadOnlyFolderCannotBeRenamedOrDeleted)
{
    // When ro cannot be set up, the test is skipped with its error text rather than failing.
    kro::test::ScratchMount ro(path("ro"), "size=1m");
    if (!ro.ok())
        GTEST_SKIP() << ro.error().toStdString();
    // Both files are written before makeReadOnly, because the folder takes no writes afterwards.
    // outside.dat stays in the writable root to serve as the dropped source.
    writeFile(path("ro/r.dat"), "1 2\n");
    writeFile(path("outside.dat"), "3 4\n");
    ASSERT_TRUE(ro.makeReadOnly());
    auto b = make(path("ro"));
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerMenu(QString());
        rightClick(*b, b->detailView(), "r.dat");
        // The menu is the one ".." gets, with View/Edit, Rename and Delete in parentheses.
        EXPECT_EQ(lastMenu(prompts), "Plot\n-\n(View/Edit)\n(Rename)\n(Delete)");
    }
    // No slow second click renames there.
    QAbstractItemView* view = b->detailView();
    // Two clicks on the same entry would arm the rename timer in a writable folder, as
    // ASlowSecondClickRenamesInPlace shows, so the idle timer here comes from the folder being
    // read-only.
    click(view, centreOf(view, *b, "r.dat"));
    click(view, centreOf(view, *b, "r.dat"));
    EXPECT_FALSE(b->detailView()->core()->renameTimer()->isActive());
    // A drop there copies nothing, and the status says why.
    QSignalSpy started(b->fileOperator(), &LocalFsOperator::start);
    // The refusal is decided during the drop itself, so the status is checked before the event
    // loop runs. qWait(0) then gives any queued start a chance to show in the spy.
    dropFiles(view, emptyArea(view), {path("outside.dat")});
    EXPECT_EQ(b->statusText(), QStringLiteral("Nothing was copied: %1 cannot be written.").arg(path("ro")));
    QTest::qWait(0);
    EXPECT_TRUE(started.isEmpty());
    // The operator must not know an entry of the dropped name either.
    EXPECT_FALSE(b->fileOperator()->entryExists("outside.dat"));
}

TEST_F(BrowserTest, TheEmptyAreaMenuSortsReloadsAndShowsHiddenFiles)
{
    // The sizes are 7, 1 and 2 bytes. Sorted by size once the hidden file shows, the order is
    // small (1), .dot (2), big (7), with ".." always first.
    writeFile(path("big.txt"), "1234567");
    writeFile(path("small.txt"), "1");
    writeFile(path(".dot"), "12");
    auto b = make();
    kro::test::ScriptedPrompts prompts;
    prompts->answerMenu("Sort by Size");
    rightClick(*b, b->detailView(), QString());
    EXPECT_EQ(rows(*b), QStringList({"..", "small.txt", "big.txt"}));
    // The key is read through the class rather than the browser, and the test later changes it the
    // same way with setSort.
    EXPECT_EQ(DirBrowser::sortKey(), DirSortKey::Size);

    prompts->answerMenu("Show hidden files");
    rightClick(*b, b->detailView(), QString());
    // Showing hidden files rereads the folder asynchronously, so the rows are compared only once
    // the listing has finished.
    ASSERT_TRUE(waitListed(*b));
    EXPECT_EQ(rows(*b), QStringList({"..", "small.txt", ".dot", "big.txt"}));
    prompts->answerMenu("Show hidden files");
    // The second toggle is opened in the list view. The star before the entry proves hidden files
    // were still on when that menu opened.
    rightClick(*b, b->listView(), QString());
    EXPECT_TRUE(lastMenu(prompts).contains("*Show hidden files"));
    ASSERT_TRUE(waitListed(*b));
    EXPECT_EQ(rows(*b), QStringList({"..", "small.txt", "big.txt"}));

    DirBrowser::setSort(DirSortKey::Time, true);
    // new.txt is written after the last listing, so it can only appear through the reread that
    // Reload starts. The menu also shows the key that setSort chose.
    writeFile(path("new.txt"), "n");
    prompts->answerMenu("Reload");
    rightClick(*b, b->detailView(), QString());
    EXPECT_TRUE(lastMenu(prompts).contains("Sort > *Sort by Date"));
    ASSERT_TRUE(waitListed(*b));
    EXPECT_GE(rowOf(*b, "new.txt"), 0);
}

TEST_F(BrowserTest, DeletingAsksWithTheKindOfEntry)
{
    writeFile(path("b.dat"), "1");
    // The name holds <, > and &, so the question, being rich text inside <qt>, must show it
    // escaped.
    writeFile(path("<b>bold<b> & co.txt"), "1");
    writeFile(path("alpha/kept.txt"), "kept");
    QDir().mkpath(path("empty"));
    kro::test::makeLink("alpha", path("to-alpha"));
    auto b = make();
    QSignalSpy finished(b->fileOperator(), &LocalFsOperator::finished);
    struct Case {
        QString name;
        const char* word;
        const char* shownName;
        QMessageBox::StandardButton answer;
        bool gone;
    };
    // The cases are a file, a markup-like name, an empty folder and a symlink to alpha. The first
    // two share b.dat: No leaves the file and its row, then Yes removes it.
    for (const Case& c : {Case{"b.dat", "the file", "b.dat", QMessageBox::No, false},
                          Case{"b.dat", "the file", "b.dat", QMessageBox::Yes, true},
                          Case{"<b>bold<b> & co.txt", "the file", "&lt;b&gt;bold&lt;b&gt; &amp; co.txt", QMessageBox::Yes, true},
                          Case{"empty", "the directory", "empty", QMessageBox::Yes, true},
                          Case{"to-alpha", "the symlink", "to-alpha", QMessageBox::Yes, true}}) {
        SCOPED_TRACE(c.name.toStdString());
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(c.answer);
        b->deleteFile(c.name);
        // Only the first prompt of each case is checked. Its default button is No, so accepting
        // the box with Enter keeps the entry.
        const auto& asked = prompts->asked().at(0);
        EXPECT_EQ(asked.title, QString("Delete %1").arg(c.word));
        EXPECT_EQ(asked.text, QString("<qt>Are you sure you wish to delete %1 \"%2\"?</qt>").arg(c.word, c.shownName));
        EXPECT_EQ(asked.defaultButton, QMessageBox::No);
        if (c.gone) {
            // A confirmed delete runs through the file operator and ends with its finished signal,
            // which must arrive before the disk is checked. The No case starts nothing and does
            // not wait.
            ASSERT_TRUE(finished.wait(10000));
        }
        // QFileInfo::exists follows links, so a link whose target had gone would read as absent.
        // isSymLink covers the link itself.
        EXPECT_EQ(QFileInfo(path(c.name)).exists() || QFileInfo(path(c.name)).isSymLink(), !c.gone);
        EXPECT_EQ(rowOf(*b, c.name) < 0, c.gone);
    }
    // The link went, never what it pointed to.
    EXPECT_EQ(readFile(path("alpha/kept.txt")), "kept");

    // A folder with something in it is not emptied: the reason is shown.
    kro::test::ScriptedPrompts prompts;
    // Two answers are queued in order: Yes for the question, then Ok for the error box that
    // follows the failed removal of a folder that still holds kept.txt.
    prompts->answerMessage(QMessageBox::Yes);
    prompts->answerMessage(QMessageBox::Ok);
    b->detailView()->setCurrentIndex(b->model()->index(rowOf(*b, "alpha"), 0));
    // The Delete key on the current entry leads to the same question as deleteFile.
    QTest::keyClick(b->detailView(), Qt::Key_Delete);
    // The error comes back from the operator later, so the test waits until both queued answers
    // have been used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts->pending() == 0; }, 10000));
    EXPECT_EQ(prompts->asked()[1].title, "Error");
    EXPECT_TRUE(prompts->asked()[1].text.contains("Directory not empty")) << prompts->asked()[1].text.toStdString();
    EXPECT_EQ(readFile(path("alpha/kept.txt")), "kept");
    EXPECT_GE(rowOf(*b, "alpha"), 0);
}

TEST_F(BrowserTest, NewFoldersAreNumberedAndOpenForTheirName)
{
    struct Case {
        QStringList existing;
        QString created;
    };
    // Each case lists the folders already present and the name expected next. Existing 1 and 2
    // give 3, while "New Folder 1 copy" and "My New Folder" are not exact matches, so 1 is still
    // free.
    for (const Case& c : {Case{{}, "New Folder 1"}, Case{{"New Folder 1"}, "New Folder 2"},
                          Case{{"New Folder 1", "New Folder 2"}, "New Folder 3"},
                          Case{{"New Folder 1 copy", "My New Folder"}, "New Folder 1"}}) {
        SCOPED_TRACE(c.created.toStdString());
        // Each case gets a fresh folder so earlier cases cannot shift the numbering.
        QTemporaryDir dir;
        for (const QString& e : c.existing)
            QDir(dir.path()).mkpath(e);
        // Each view gets its own browser on the same folder, and the created folder is removed
        // after each so both views expect the same name.
        for (bool list : {false, true}) {
            auto b = make(dir.path());
            b->setViewMode(list ? DirBrowser::List : DirBrowser::Detail);
            b->newFolderButton()->click();
            FileViewCore* core = list ? b->listView()->core() : b->detailView()->core();
            // The folder is made and then the in-place editor opens on it. The wait covers the
            // time between the click and the editor showing.
            ASSERT_TRUE(QTest::qWaitFor([&] { return core->isRenaming(); }, 10000));
            EXPECT_TRUE(QFileInfo(dir.filePath(c.created)).isDir());
            EXPECT_EQ(core->editor()->text(), c.created);
            // The whole new name is selected, so the first key typed replaces it.
            EXPECT_EQ(core->editor()->selectedText(), c.created);
            EXPECT_TRUE(core->editorBox()->isVisible());
            QDir(dir.path()).rmdir(c.created);
        }
    }
}

// Clicks an entry's name twice, the second time slowly, and waits for the
// rename editor.
void slowSecondClick(DirBrowser& b, QAbstractItemView* view, const QString& name, int column = 0)
{
    // The column defaults to 0, the name column. A click elsewhere, such as on Size, does not arm
    // a rename, as ClicksThatDoNotRename checks. The callers wait for the editor themselves.
    const QModelIndex i = b.model()->index(b.model()->rowOf(name), column);
    const QPoint at = view->visualRect(i).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

FileViewCore* coreOf(QAbstractItemView* view)
{
    // Any view that is not a DirListBox is cast, unchecked, to DirBrowserDirListView, so only the
    // browser's two views may be passed.
    if (auto* list = qobject_cast<DirListBox*>(view))
        return list->core();
    return static_cast<DirBrowserDirListView*>(view)->core();
}

TEST_F(BrowserTest, ASlowSecondClickRenamesInPlace)
{
    writeFile(path("a.txt"), "A");
    writeFile(path("b.txt"), "B");
    auto b = make();
    // The spy counts finished renames. After focus returns to the view the count must still be 1,
    // which shows that leaving the editor does not rename a second time.
    QSignalSpy changed(b->fileOperator(), &LocalFsOperator::itemChanged);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(b->detailView()),
                                    static_cast<QAbstractItemView*>(b->listView())}) {
        b->setViewMode(view == b->listView() ? DirBrowser::List : DirBrowser::Detail);
        FileViewCore* core = coreOf(view);
        slowSecondClick(*b, view, "a.txt");
        ASSERT_TRUE(QTest::qWaitFor([&] { return core->isRenaming(); }, 10000));
        EXPECT_EQ(core->editor()->text(), "a.txt");
        EXPECT_EQ(core->editor()->selectedText(), "a.txt");
        // Return renames; the focus leaving afterwards does not again.
        core->editor()->setText("c.txt");
        // The editor started with the whole old name selected and setText replaced it. Return
        // commits the rename, and the editor closes at once.
        QTest::keyClick(core->editor(), Qt::Key_Return);
        EXPECT_FALSE(core->isRenaming());
        // The operator performs the rename after Return, so the test waits for itemChanged and
        // then for the reread listing to show c.txt.
        ASSERT_TRUE(changed.wait(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(*b, "c.txt") >= 0; }, 10000));
        // Focus moving back to the view is what would commit an editor still open. qWait(0) lets
        // any queued reaction run before the count is taken.
        view->setFocus();
        QTest::qWait(0);
        EXPECT_EQ(changed.size(), 1);
        EXPECT_EQ(readFile(path("c.txt")), "A");
        // The file is put back and the folder reread so that the next view's pass starts from
        // a.txt again. The spy is then cleared for the Escape check.
        QFile::rename(path("c.txt"), path("a.txt"));
        b->rereadDir();
        ASSERT_TRUE(waitListed(*b));
        changed.clear();

        // Escape leaves the name as it was.
        slowSecondClick(*b, view, "a.txt");
        ASSERT_TRUE(QTest::qWaitFor([&] { return core->isRenaming(); }, 10000));
        core->editor()->setText("ignored.txt");
        QTest::keyClick(core->editor(), Qt::Key_Escape);
        EXPECT_FALSE(core->isRenaming());
        // qWait(0) gives a late rename the chance to appear before the test asserts that none
        // happened.
        QTest::qWait(0);
        EXPECT_TRUE(changed.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(path("a.txt")));
    }
}

TEST_F(BrowserTest, RenamesThatWouldMoveOrReplaceAreRefused)
{
    writeFile(path("a.txt"), "A");
    writeFile(path("b.txt"), "B");
    QDir().mkpath(path("sub"));
    auto b = make();
    FileViewCore* core = b->detailView()->core();
    // The names tried would replace b.txt, move the file into sub, name the parent itself, or move
    // the file into the parent. Each must produce an error prompt beginning "Could not rename",
    // and the files stay as they were.
    for (const char* name : {"b.txt", "sub/a.txt", "..", "../a.txt"}) {
        SCOPED_TRACE(name);
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::Ok);
        b->detailView()->setCurrentIndex(b->model()->index(rowOf(*b, "a.txt"), 0));
        // beginRename opens the editor on the current entry directly, without the click timing.
        core->beginRename(false);
        core->editor()->setText(name);
        QTest::keyClick(core->editor(), Qt::Key_Return);
        // The error box may only come after the operator fails, so the test waits until the queued
        // Ok has been taken.
        ASSERT_TRUE(QTest::qWaitFor([&] { return prompts->pending() == 0; }, 10000));
        EXPECT_EQ(prompts->asked()[0].title, "Error");
        EXPECT_TRUE(prompts->asked()[0].text.startsWith("Could not rename")) << prompts->asked()[0].text.toStdString();
    }
    EXPECT_EQ(readFile(path("a.txt")), "A");
    EXPECT_EQ(readFile(path("b.txt")), "B");
    EXPECT_FALSE(QFileInfo::exists(path("sub/a.txt")));
    EXPECT_GE(rowOf(*b, "a.txt"), 0);
}

TEST_F(BrowserTest, ClicksThatDoNotRename)
{
    writeFile(path("a.txt"), "A");
    auto b = make();
    QAbstractItemView* view = b->detailView();
    FileViewCore* core = coreOf(view);
    QSignalSpy selected(b.get(), &DirBrowser::fileSelected);
    // The first click into a fresh view, even on the current entry.
    view->setCurrentIndex(b->model()->index(rowOf(*b, "a.txt"), 0));
    // Setting the current index in code is not a click, so this first real click only selects,
    // even though it lands on the current entry.
    click(view, centreOf(view, *b, "a.txt"));
    EXPECT_FALSE(core->renameTimer()->isActive());
    // A second click on the Size column.
    const QModelIndex size = b->model()->index(rowOf(*b, "a.txt"), DirEntryModel::SizeColumn);
    click(view, view->visualRect(size).center());
    EXPECT_FALSE(core->renameTimer()->isActive());
    // A double click opens the file instead.
    doubleClick(view, centreOf(view, *b, "a.txt"));
    // A single fileSelected after the double click shows the file was opened once, and that
    // neither earlier single click emitted it.
    EXPECT_FALSE(core->renameTimer()->isActive());
    EXPECT_FALSE(core->isRenaming());
    EXPECT_EQ(selected.size(), 1);
    // ".." is never renamed.
    click(view, centreOf(view, *b, ".."));
    // Two clicks on ".." leave the timer idle as well.
    click(view, centreOf(view, *b, ".."));
    EXPECT_FALSE(core->renameTimer()->isActive());
}

TEST_F(BrowserTest, KeysOfTheViews)
{
    // The files sit in sub so the browser starts there and Backspace has m_root to go up to. apple
    // and Avocado start with the same letter in different cases.
    for (const char* f : {"apple.txt", "Avocado.txt", "banana.txt", "cherry.txt"})
        writeFile(path(QStringLiteral("sub/") + f));
    auto b = make(path("sub"));
    QAbstractItemView* view = b->detailView();
    view->setFocus();
    // Returns the name of the model item at the current index's row.
    auto current = [&] { return b->model()->item(view->currentIndex().row()).info.name; };
    // Letters move to the next entry beginning with them, in either case,
    // round from the end to the top.
    view->setCurrentIndex(b->model()->index(rowOf(*b, "cherry.txt"), 0));
    // From cherry.txt, the last entry, A wraps round to apple.txt, then reaches Avocado.txt, then
    // wraps to apple.txt again. The search runs forward from the current entry and ignores case.
    for (const char* expected : {"apple.txt", "Avocado.txt", "apple.txt"}) {
        QTest::keyClick(view, Qt::Key_A);
        EXPECT_EQ(current(), expected);
    }
    QTest::keyClick(view, Qt::Key_Z);
    // Z matches nothing, so the current entry stays put. Shift with B still finds banana.txt.
    EXPECT_EQ(current(), "apple.txt");
    QTest::keyClick(view, Qt::Key_B, Qt::ShiftModifier);
    EXPECT_EQ(current(), "banana.txt");

    // F2 neither renames nor rereads; F5 rereads.
    QTest::keyClick(view, Qt::Key_F2);
    // isListing is true while a reread runs. F2 leaves it false, while F5 sets it during the key
    // press itself, so it can be checked before the wait.
    EXPECT_FALSE(b->isListing());
    EXPECT_FALSE(b->detailView()->core()->isRenaming());
    QTest::keyClick(view, Qt::Key_F5);
    EXPECT_TRUE(b->isListing());
    ASSERT_TRUE(waitListed(*b));
    // Backspace goes up.
    QTest::keyClick(view->viewport(), Qt::Key_Backspace);
    // The key goes to the viewport, and the browser then lists m_root.
    ASSERT_TRUE(waitIn(*b, m_root));

    // Escape hides the browser, as a rejected dialog.
    QTest::keyClick(b.get(), Qt::Key_Escape);
    // The browser is a dialog: Escape hides it and leaves Rejected as its result.
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(b->result(), QDialog::Rejected);
}

TEST_F(BrowserTest, TheNameEditCompletesListedNames)
{
    writeFile(path("Bravo.dat"));
    writeFile(path("alpha.txt"));
    auto b = make();
    QLineEdit* edit = b->nameEdit();
    edit->clear();
    QTest::keyClick(edit, Qt::Key_B);
    // Completion gives the listed name's own spelling with a capital B, and selects the completed
    // tail "ravo.dat" so the next key replaces it.
    EXPECT_EQ(edit->text(), "Bravo.dat");
    EXPECT_EQ(edit->selectedText(), "ravo.dat");
    QTest::keyClick(edit, Qt::Key_X);  // no name begins "bx": the key replaces the rest
    EXPECT_EQ(edit->text(), "Bx");
}

// ---------------------------------------------------------------------------
// Copy progress

TEST_F(BrowserTest, LargeCopiesShowTheirProgressAndSmallOnesDoNot)
{
    QTemporaryDir source;
    // The file is three whole chunks plus 5 bytes, so the copy takes four reads and four writes.
    // small.txt fits in one chunk.
    const QByteArray big(3 * LocalFsOperator::chunkSize + 5, 'x');
    writeFile(source.filePath("big.bin"), big);
    writeFile(source.filePath("small.txt"), "s");
    auto b = make();
    QSignalSpy writes(b->fileOperator(), &LocalFsOperator::finished);
    // What the dialog shows at each report, right after the browser took it.
    QStringList seen;
    // Each report is recorded as "done/total writeLabel read readBar write writeBar", or "none"
    // while the browser shows no progress dialog.
    QObject::connect(b->fileOperator(), &LocalFsOperator::dataTransferProgress, b.get(),
                     [&](qint64 done, qint64 total, FsOperation*) {
                         FDProgressDialog* dialog = b->progressDialog();
                         seen << (dialog ? QString("%1/%2 %3 read %4 write %5")
                                               .arg(done)
                                               .arg(total)
                                               .arg(dialog->writeLabel()->text())
                                               .arg(dialog->readBar()->value())
                                               .arg(dialog->writeBar()->value())
                                         : QString("none"));
                     });

    // The small copy makes two reports, a read and a write, and neither has a dialog, so small
    // copies never show one.
    dropFiles(b->detailView(), emptyArea(b->detailView()), {source.filePath("small.txt")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(*b, "small.txt") >= 0; }, 10000));
    EXPECT_EQ(seen, QStringList({"none", "none"}));

    seen.clear();
    dropFiles(b->detailView(), emptyArea(b->detailView()), {source.filePath("big.bin")});
    // Both bars take the file's byte count as their maximum, and the read label names the source.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->progressDialog() != nullptr; }, 10000));
    FDProgressDialog* dialog = b->progressDialog();
    EXPECT_EQ(dialog->windowTitle(), "Copy or Move a File");
    EXPECT_EQ(dialog->readLabel()->text(), "Read: " + source.filePath("big.bin"));
    EXPECT_EQ(dialog->readBar()->maximum(), big.size());
    EXPECT_EQ(dialog->writeBar()->maximum(), big.size());
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(*b, "big.bin") >= 0; }, 10000));
    // Once the listing shows big.bin the copy is over, and the browser no longer holds a dialog.
    EXPECT_EQ(b->progressDialog(), nullptr);
    EXPECT_EQ(readFile(path("big.bin")), big);
    // The read bar follows the reading, the write label names the
    // destination and the write bar follows the writing.
    const qint64 chunk = LocalFsOperator::chunkSize, total = big.size();
    // The 8 reports are four chunk reads, each followed by its write. The first is a read of one
    // chunk: read bar at the chunk size, write bar 0, and the write label still bare "Write: ",
    // hence the two spaces. The second, the write of that chunk, names the destination. The last
    // has both bars at the total.
    ASSERT_EQ(seen.size(), 8);
    EXPECT_EQ(seen.first(), QString("%1/%2 Write:  read %1 write 0").arg(chunk).arg(total));
    EXPECT_EQ(seen[1], QString("%1/%2 Write: %3 read %1 write %1").arg(chunk).arg(total).arg(path("big.bin")));
    EXPECT_EQ(seen.last(), QString("%1/%1 Write: %2 read %1 write %1").arg(total).arg(path("big.bin")));
}

TEST_F(BrowserTest, CancellingACopyLeavesNothingBehind)
{
    QTemporaryDir source;
    QFile large(source.filePath("large.bin"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // 200 << 20 is 200 MiB, large enough that the copy is still running when the dialog's Cancel
    // is clicked.
    ASSERT_TRUE(large.resize(200 << 20));
    large.close();
    auto b = make();
    dropFiles(b->detailView(), emptyArea(b->detailView()), {source.filePath("large.bin")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->progressDialog() != nullptr; }, 10000));
    b->progressDialog()->cancelButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->progressDialog() == nullptr; }, 10000));
    // Once the dialog has gone, the root must hold no entry at all, hidden ones included, so no
    // partial copy is left. The source must keep its full size.
    const QStringList left = QDir(m_root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
    EXPECT_EQ(QFileInfo(source.filePath("large.bin")).size(), 200 << 20);
}

TEST(CopyAnimation, TheFileFliesFromFolderToFolder)
{
    const DirBrowserPictures& p = dirBrowserPictures();
    FDProgressAnimation animation(nullptr);
    // The animation is 300 by 50 pixels and steps through frames 0 to 10 before wrapping to 0.
    EXPECT_EQ(animation.size(), QSize(300, 50));
    // The interval stays 0 until a dialog starts the timer, at 150 ms, as checked below.
    EXPECT_EQ(animation.timer()->interval(), 0);  // started by the dialog
    // Is the picture drawn with its top left at (x, y)? Opaque pixels only.
    auto drawnAt = [](const QImage& frame, const QPixmap& picture, int x, int y) {
        // Only fully opaque pixels of the picture are compared, so whatever shows through its
        // transparent or half-transparent parts does not matter.
        const QImage pic = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int py = 0; py < pic.height(); ++py)
            for (int px = 0; px < pic.width(); ++px) {
                const QColor want = pic.pixelColor(px, py);
                if (want.alpha() == 255 && frame.pixelColor(x + px, y + py) != want)
                    return false;
            }
        return true;
    };
    struct Expected {
        const QPixmap* picture;
        int x, y;
    };
    // Pictures are centred in the 50-pixel height at (50 − height) / 2. A 20-pixel-high folder,
    // for example, would have its top at y = 15.
    const int folderTop = (50 - p.openFolder.height()) / 2;
    for (int frame = 0; frame <= 10; ++frame) {
        SCOPED_TRACE(frame);
        const QImage image = animation.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(300, 50));
        std::vector<Expected> expected;
        if (frame == 0) {
            // Frame 0 shows the start picture at x = 5 and an open folder at x = 279. Frame 10
            // shows an open folder at the left and the end picture at the right. In between, both
            // ends show open folders while the file moves from x = 53 at frame 1 to 53 + 27 × 8 =
            // 269 at frame 9.
            expected = {{&p.startCopy, 5, (50 - p.startCopy.height()) / 2}, {&p.openFolder, 279, folderTop}};
        } else if (frame == 10) {
            expected = {{&p.openFolder, 5, folderTop}, {&p.endCopy, 279, (50 - p.endCopy.height()) / 2}};
        } else {
            // 27-pixel steps from x = 53, one picture height above the centre.
            expected = {{&p.openFolder, 5, folderTop}, {&p.openFolder, 279, folderTop},
                        {&p.file, 53 + 27 * (frame - 1), 1}};
        }
        for (const Expected& e : expected)
            EXPECT_TRUE(drawnAt(image, *e.picture, e.x, e.y)) << e.x;
        // frame() reports the frame drawn before next() advances it, and after frame 10 it wraps
        // back to 0.
        EXPECT_EQ(animation.frame(), frame);
        animation.next();
    }
    EXPECT_EQ(animation.frame(), 0);

    // 5 << 30 bytes is 5 GiB, beyond an int's range of about 2.1 billion. Building the dialog
    // starts the animation's timer at 150 ms.
    FDProgressDialog dialog(nullptr, "src", qint64(5) << 30);
    EXPECT_EQ(dialog.animation()->timer()->interval(), 150);
    EXPECT_TRUE(dialog.animation()->timer()->isActive());
    // Byte counts beyond an int still fill the bars to the end.
    dialog.setReadProgress(qint64(5) << 30);
    // Reporting the whole 5 GiB as read must still fill the read bar to its maximum.
    EXPECT_EQ(dialog.readBar()->value(), dialog.readBar()->maximum());
    QSignalSpy cancelled(&dialog, &FDProgressDialog::cancelled);
    dialog.cancelButton()->click();
    EXPECT_EQ(cancelled.size(), 1);
}

// ---------------------------------------------------------------------------
// Drag and drop

TEST_F(BrowserTest, DraggingTakesTheWholeSelection)
{
    // Clicking a.txt, then Ctrl+clicking c.txt, selects both. The drag started on c.txt carries
    // both URLs in row order, a.txt first.
    for (const char* f : {"a.txt", "b.txt", "c.txt"})
        writeFile(path(f));
    auto b = make();
    QAbstractItemView* view = b->detailView();
    click(view, centreOf(view, *b, "a.txt"));
    click(view, centreOf(view, *b, "c.txt"), Qt::ControlModifier);
    const QList<QUrl> dragged = dragOut(view, centreOf(view, *b, "c.txt")).urls;
    EXPECT_EQ(dragged, QList<QUrl>({QUrl::fromLocalFile(path("a.txt")), QUrl::fromLocalFile(path("c.txt"))}));
}

TEST_F(BrowserTest, DropsCopyOrMoveIntoFoldersAndRefuseClashes)
{
    QTemporaryDir outside;
    // In a URL "#" marks a fragment and "%" an escape, so the copy has to arrive under exactly the
    // same name. The other sources and the clashing target file are set up beside it.
    writeFile(outside.filePath("x#1%.dat"), "x");
    writeFile(outside.filePath("y.dat"), "y");
    writeFile(outside.filePath("clash.txt"), "new");
    writeFile(path("target/clash.txt"), "old");
    writeFile(path("plain.txt"), "p");
    auto b = make();
    QSignalSpy finished(b->fileOperator(), &LocalFsOperator::finished);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(b->detailView()),
                                    static_cast<QAbstractItemView*>(b->listView())}) {
        b->setViewMode(view == b->listView() ? DirBrowser::List : DirBrowser::Detail);
        SCOPED_TRACE(view->objectName().toStdString());
        // Onto a plain file, or with a name the folder has: nothing is
        // copied, and the status says why.
        dropFiles(view, centreOf(view, *b, "plain.txt"), {outside.filePath("y.dat")});
        // Dropping on a file is refused at once with a status naming it. startsWith allows more
        // text after the reason.
        EXPECT_TRUE(b->statusText().startsWith(QStringLiteral("Nothing is dropped on \"plain.txt\": it is not a folder.")))
            << qPrintable(b->statusText());
        // The target already holds clash.txt: nothing is started, the old content stays, and y.dat
        // from the earlier refused drop is still absent.
        dropFiles(view, centreOf(view, *b, "target"), {outside.filePath("clash.txt")});
        EXPECT_EQ(b->statusText(), QStringLiteral("Nothing was copied: \"%1\" (%2 holds an entry of that name).")
                                       .arg(outside.filePath("clash.txt"), path("target")));
        QTest::qWait(0);
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_EQ(readFile(path("target/clash.txt")), "old");
        EXPECT_FALSE(QFileInfo::exists(path("target/y.dat")));
    }
    // Onto a folder: copied there; names with "#" and "%" stay themselves.
    dropFiles(b->detailView(), centreOf(b->detailView(), *b, "target"), {outside.filePath("x#1%.dat")});
    // The source still exists afterwards, because the default drop action is Copy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path("target/x#1%.dat")); }, 10000));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("x#1%.dat")));
    // With the Move action the source goes.
    dropFiles(b->detailView(), centreOf(b->detailView(), *b, "target"), {outside.filePath("y.dat")}, Qt::MoveAction);
    // With Move the test waits for the copy to appear and then for the source to vanish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path("target/y.dat")); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(outside.filePath("y.dat")); }, 10000));
    // Onto the empty area: into the folder shown, which is reread.
    dropFiles(b->listView(), emptyArea(b->listView()), {outside.filePath("clash.txt")});
    // The root has no clash.txt, so this drop succeeds there with the new content.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(*b, "clash.txt") >= 0; }, 10000));
    EXPECT_EQ(readFile(path("clash.txt")), "new");
}

// A drag delivered to a view's viewport the way the toolkit delivers it:
// moves and the drop reach the view only after it took the drag's entry
// (each entry followed by a move at the same point), and the drop only
// where the last move was accepted with an action.
class DragAlong {
public:
    // Holds the view and the mime data without owning either, so the data must outlive the object.
    // Copy and move are offered on every event.
    DragAlong(QAbstractItemView* view, const QMimeData* data) : m_view(view), m_data(data) {}
    void enter(const QPoint& at)
    {
        QDragEnterEvent e(at, Qt::CopyAction | Qt::MoveAction, m_data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &e);
        // If the view ignores the entry, every later move and the drop are skipped.
        m_entered = e.isAccepted();
        // Droppability is set by this first move at the same point, never by the entry's
        // acceptance alone.
        move(at);
    }
    void move(const QPoint& at)
    {
        if (!m_entered)
            return;
        QDragMoveEvent e(at, Qt::CopyAction | Qt::MoveAction, m_data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &e);
        // A move that is accepted with IgnoreAction still leaves the drag undroppable.
        m_droppable = e.isAccepted() && e.dropAction() != Qt::IgnoreAction;
    }
    // Whether the view was given the drop.
    bool drop(const QPoint& at)
    {
        if (!m_entered || !m_droppable)
            return false;
        QDropEvent e(at, Qt::CopyAction | Qt::MoveAction, m_data, Qt::LeftButton, Qt::NoModifier);
        // The drop always performs Copy, whatever the moves reported.
        e.setDropAction(Qt::CopyAction);
        QApplication::sendEvent(m_view->viewport(), &e);
        return true;
    }
    // This reflects only the last move, and stays false while no entry has been accepted.
    bool droppable() const { return m_droppable; }

private:
    QAbstractItemView* m_view;
    const QMimeData* m_data;
    // Set by each enter, and read by move and drop to stay silent when the view turned the drag
    // away.
    bool m_entered = false;
    bool m_droppable = false;
};

// Presses on an entry and moves just past the drag distance:
// the view's drag starts and the runner plays it. The press comes well
// after any earlier click, so it is no double click.
void startDragFrom(QAbstractItemView* view, const QPoint& from)
{
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from, QApplication::doubleClickInterval() + 100);
    // The move goes one pixel past startDragDistance to the right, so it alone crosses the
    // threshold. The view's drag, and with it the installed runner, runs inside this send, before
    // the release.
    const QPoint to = from + QPoint(QApplication::startDragDistance() + 1, 0);
    QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
}

TEST_F(BrowserTest, AFileDraggedOntoAFolderOfItsViewIsCopiedThere)
{
    writeFile(path("a-long-file-name.txt"), "the content\n");
    QDir().mkpath(path("into"));
    auto b = make();
    // The runner is a static hook: each test saves it, replaces it with a lambda that plays the
    // drag through DragAlong, and puts it back at the end.
    FileViewCore::DragRunner saved = FileViewCore::dragRunner();
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(b->detailView()),
                                    static_cast<QAbstractItemView*>(b->listView())}) {
        SCOPED_TRACE(view->objectName().toStdString());
        b->setViewMode(view == b->listView() ? DirBrowser::List : DirBrowser::Detail);
        const QString copied = path("into/a-long-file-name.txt");
        QFile::remove(copied);
        // The list view lays its entries out once shown.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !view->visualRect(b->model()->index(rowOf(*b, "into"), 0)).isEmpty(); }, 5000));
        // The start point is kept, because the replayed drag enters just beside it, still over the
        // file.
        const QPoint file = centreOf(view, *b, "a-long-file-name.txt");
        bool refusedOverTheFile = false, droppedOnTheFolder = false;
        QString saidOverTheFile;
        FileViewCore::dragRunner() = [&](QDrag* drag, Qt::DropActions) {
            // The drag enters where it started, over the file, then moves
            // onto the folder and is dropped there.
            DragAlong along(view, drag->mimeData());
            // The entry point lies over the file itself, so the move there is refused and the
            // status names the file.
            along.enter(file + QPoint(QApplication::startDragDistance() + 1, 0));
            refusedOverTheFile = !along.droppable();
            saidOverTheFile = b->statusText();
            along.move(centreOf(view, *b, "into"));
            droppedOnTheFolder = along.drop(centreOf(view, *b, "into"));
            // The QDrag is deleted through the event loop, after the view's handler that runs this
            // lambda has returned.
            drag->deleteLater();
        };
        // Only the file's row is selected, so the drag carries that file alone in either view.
        view->selectionModel()->select(b->model()->index(rowOf(*b, "a-long-file-name.txt"), 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        startDragFrom(view, file);
        EXPECT_TRUE(refusedOverTheFile);
        EXPECT_TRUE(saidOverTheFile.startsWith(QStringLiteral("Nothing is dropped on \"a-long-file-name.txt\"")))
            << qPrintable(saidOverTheFile);
        EXPECT_TRUE(droppedOnTheFolder);
        // The test waits both for the copy and for the end of the reread, so the next view works
        // from a settled listing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(copied) && !b->isListing(); }, 10000));
        EXPECT_EQ(readFile(copied), "the content\n");
        // The source is still in place, because the drop performed Copy.
        EXPECT_EQ(readFile(path("a-long-file-name.txt")), "the content\n");
    }
    // Held over the folder, the same drag opens it.
    QAbstractItemView* view = b->detailView();
    // The second drag only moves onto "into" and never drops. waitIn inside the runner spins the
    // event loop while the drag is held there, and the folder opens then.
    b->setViewMode(DirBrowser::Detail);
    const QPoint file = centreOf(view, *b, "a-long-file-name.txt");
    FileViewCore::dragRunner() = [&](QDrag* drag, Qt::DropActions) {
        DragAlong along(view, drag->mimeData());
        along.enter(file + QPoint(QApplication::startDragDistance() + 1, 0));
        along.move(centreOf(view, *b, "into"));
        EXPECT_TRUE(along.droppable());
        EXPECT_TRUE(waitIn(*b, path("into")));
        drag->deleteLater();
    };
    startDragFrom(view, file);
    FileViewCore::dragRunner() = saved;
    // QDir equality compares canonical paths when both folders exist, so spelling differences in
    // the two paths do not matter.
    EXPECT_EQ(QDir(b->dirPath()), QDir(path("into")));
}

TEST_F(BrowserTest, ADragBackIntoItsOwnFolderIsRefused)
{
    writeFile(path("a.txt"), "a");
    QDir().mkpath(path("into"));
    auto b = make();
    QAbstractItemView* view = b->detailView();
    FileViewCore::DragRunner saved = FileViewCore::dragRunner();
    bool refused = false;
    bool intoFolder = false;
    QString refusedSaid, saidOverFolder;
    FileViewCore::dragRunner() = [&](QDrag* drag, Qt::DropActions) {
        // While this view's drag runs: the empty area is its own folder,
        // a folder item is somewhere else.
        DragAlong along(view, drag->mimeData());
        // Entering over the empty area, which is the folder the drag came from, is refused with a
        // status naming that folder. A move onto "into" is then accepted, and the status is empty.
        along.enter(emptyArea(view));
        refused = !along.droppable();
        refusedSaid = b->statusText();
        along.move(centreOf(view, *b, "into"));
        intoFolder = along.droppable();
        saidOverFolder = b->statusText();
        drag->deleteLater();
    };
    const QPoint from = centreOf(view, *b, "a.txt");
    // The press has no delay, and the 30-pixel move with the button held starts the view's drag,
    // which calls the runner within this send.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, from + QPoint(30, 0), view->viewport()->mapToGlobal(from + QPoint(30, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    // The hook is restored before any of the checks.
    FileViewCore::dragRunner() = saved;
    EXPECT_TRUE(refused);
    EXPECT_EQ(refusedSaid,
              QStringLiteral("The dragged entries are in %1 already: drop them on a folder to copy them there.")
                  .arg(m_root));
    EXPECT_TRUE(intoFolder);
    EXPECT_TRUE(saidOverFolder.isEmpty()) << "the refusal goes where the drag may drop";
}

TEST_F(BrowserTest, EachRefusedEntryOfADropIsNamedWithItsReasonAndTheOthersAreCopied)
{
    QTemporaryDir outside;
    // The outside folder is used by its canonical path, so the paths in the expected status texts
    // are spelled as in the dropped URLs.
    const QString out = QDir(outside.path()).canonicalPath();
    writeFile(out + "/x/inner.dat", "inner");
    writeFile(out + "/sub/inner.dat", "inner");
    writeFile(out + "/clash.txt", "new");
    for (const char* f : {"ok1.dat", "ok2.dat", "ok3.dat", "ok4.dat"})
        writeFile(out + "/" + f, f);
    writeFile(path("target/clash.txt"), "old");
    auto b = make();
    const QString target = path("target");
    const QString notAName = QStringLiteral("it does not end in the name of a file or folder");
    const QString taken = QStringLiteral("%1 holds an entry of that name").arg(target);
    struct Case {
        QList<QUrl> dropped;
        QStringList copied;  // into the target
        QString status;
    };
    // Worked cases: "x/.." and "sub/" each end in no name, so 1 of 2 entries is copied. One clash
    // among three gives 2 of 3. The last case copies nothing, and its reasons are joined by "; "
    // in drop order.
    const Case cases[] = {
        {{QUrl::fromLocalFile(out + "/x/.."), QUrl::fromLocalFile(out + "/ok1.dat")},
         {"ok1.dat"},
         QStringLiteral("Copying 1 of 2 entries into %1; not copied: \"%2/x/..\" (%3).").arg(target, out, notAName)},
        {{QUrl::fromLocalFile(out + "/sub/"), QUrl::fromLocalFile(out + "/ok2.dat")},
         {"ok2.dat"},
         QStringLiteral("Copying 1 of 2 entries into %1; not copied: \"%2/sub/\" (%3).").arg(target, out, notAName)},
        // One clashing name of three: the two others are copied.
        {{QUrl::fromLocalFile(out + "/ok3.dat"), QUrl::fromLocalFile(out + "/clash.txt"),
          QUrl::fromLocalFile(out + "/ok4.dat")},
         {"ok3.dat", "ok4.dat"},
         QStringLiteral("Copying 2 of 3 entries into %1; not copied: \"%2/clash.txt\" (%3).").arg(target, out, taken)},
        // Nothing copies: every entry named.
        {{QUrl(QStringLiteral("ftp://127.0.0.1:1/pub/")), QUrl::fromLocalFile(out + "/clash.txt"),
          QUrl(QStringLiteral("http://127.0.0.1:1/a.dat"))},
         {},
         QStringLiteral("Nothing was copied: \"ftp://127.0.0.1:1/pub/\" (%1); \"%2/clash.txt\" (%3); "
                        "\"http://127.0.0.1:1/a.dat\" (neither a file of this computer nor one on an FTP server).")
             .arg(notAName, out, taken)},
    };
    QAbstractItemView* view = b->detailView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        QMimeData data;
        data.setUrls(c.dropped);
        const QPoint at = centreOf(view, *b, "target");
        // This drop sends no move and offers only Copy. The status is set during the drop, and the
        // copied files are waited for one by one.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);
        EXPECT_EQ(b->statusText(), c.status);
        for (const QString& name : c.copied) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(target + "/" + name); }, 10000)) << name.toStdString();
            // Each file's content is its own name, so reading it back proves the right source
            // arrived.
            EXPECT_EQ(readFile(target + "/" + name), name.toUtf8());
        }
        // Waiting for the reread keeps the next case's drop from landing while a listing is still
        // running.
        ASSERT_TRUE(waitListed(*b));
    }
    // Nothing else reached the target: no ".." or "sub" copy, the old file kept.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"clash.txt", "ok1.dat", "ok2.dat", "ok3.dat", "ok4.dat"}));
    // The clash never overwrote the target's file.
    EXPECT_EQ(readFile(target + "/clash.txt"), "old");
}

// Held over Back during its drag, an entry goes back to the folder before
// and is dropped on the empty part of its list: copied into that folder.
TEST_F(BrowserTest, AFileHeldOverBackDropsIntoTheEmptyPartOfTheFolderBefore)
{
    writeFile(path("src/a.dat"), "a data\n");
    writeFile(path("here.txt"), "h");
    auto b = make();
    // Starting in the root and then entering src gives Back the root to return to.
    b->setDir(path("src"));
    ASSERT_TRUE(waitIn(*b, path("src")));
    QAbstractItemView* view = b->detailView();
    FileViewCore::DragRunner saved = FileViewCore::dragRunner();
    bool droppable = false;
    QString said;
    FileViewCore::dragRunner() = [&](QDrag* drag, Qt::DropActions) {
        // The drag first leaves the view, as one heading for the Back button would. holdOverBack
        // must bring the browser back to m_root while the drag is held.
        QDragLeaveEvent leaveView;
        QApplication::sendEvent(view->viewport(), &leaveView);
        EXPECT_TRUE(holdOverBack(*b, drag->mimeData(), m_root));
        DragAlong along(view, drag->mimeData());
        // The empty area now belongs to the root rather than to src, the dragged file's folder, so
        // unlike in ADragBackIntoItsOwnFolderIsRefused the drop is allowed.
        along.enter(emptyArea(view));
        droppable = along.droppable();
        said = b->statusText();
        along.drop(emptyArea(view));
        drag->deleteLater();
    };
    view->selectionModel()->select(b->model()->index(rowOf(*b, "a.dat"), 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    startDragFrom(view, centreOf(view, *b, "a.dat"));
    FileViewCore::dragRunner() = saved;
    EXPECT_TRUE(droppable) << qPrintable(said);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path("a.dat")) && !b->isListing(); }, 10000))
        << qPrintable(b->statusText());
    EXPECT_EQ(readFile(path("a.dat")), "a data\n");
    EXPECT_EQ(readFile(path("src/a.dat")), "a data\n");
    // The reread root lists ".." first, then the folder, then the files by name, with the copy
    // among them.
    EXPECT_EQ(rows(*b), QStringList({"..", "src", "a.dat", "here.txt"}));
}

TEST_F(BrowserTest, HoveringOverAFolderOpensIt)
{
    QDir().mkpath(path("deeper/inside"));
    // The 200 zero-padded names, file000 to file199, make the view tall enough to scroll.
    for (int i = 0; i < 200; ++i)
        writeFile(path(QStringLiteral("file%1.txt").arg(i, 3, 10, QLatin1Char('0'))));
    auto b = make();
    QAbstractItemView* view = b->detailView();
    FileViewCore* core = coreOf(view);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path("file000.txt"))});
    // A drag enters at the point and moves there.
    auto hover = [&](const QPoint& at) {
        // The drag enters at the point and then moves one pixel to the right.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at + QPoint(1, 0), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    };
    // Leaving, or scrolling, forgets the folder.
    hover(centreOf(view, *b, "deeper"));
    // After the hover, the folder under the drag is held as the core's drop target.
    EXPECT_TRUE(core->dropTarget().isValid());
    QDragLeaveEvent leave;
    QApplication::sendEvent(view->viewport(), &leave);
    EXPECT_FALSE(core->dropTarget().isValid());
    hover(centreOf(view, *b, "deeper"));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    // Scrolling alone, with no drag event, clears the target. The view is scrolled back so that
    // centreOf finds "deeper" again.
    EXPECT_FALSE(core->dropTarget().isValid());
    view->verticalScrollBar()->setValue(0);
    // Staying goes in after 750 ms.
    hover(centreOf(view, *b, "deeper"));
    // The interval is checked while the timer waits, and waitIn then sees the folder open.
    EXPECT_EQ(core->changeDirTimer()->interval(), 750);
    ASSERT_TRUE(waitIn(*b, path("deeper")));
    // The new folder lists ".." and its one subfolder.
    EXPECT_EQ(rows(*b), QStringList({"..", "inside"}));
}

} // namespace

TEST_F(BrowserTest, ANameThatIsNotUtf8IsListedOpenedRenamedAndDeleted)
{
    // The name's bytes are not UTF-8; the file is made and checked by them.
    const QByteArray bytes("bad\xff\xfename.dat");
    // The root's encoded bytes plus the raw name give the file's path as bytes, so it is made and
    // checked without any decoding. lstat also does not follow a link.
    const QByteArray folder = kro::encodeFileName(m_root) + '/';
    auto existsBytes = [&](const QByteArray& name) {
        struct stat st {};
        return ::lstat((folder + name).constData(), &st) == 0;
    };
    kro::test::writeFileAtBytes(folder + bytes, "1 2\n3 4\n");
    writeFile(path("same.dat"), "1 2\n3 4\n");
    // The decoded QString is what the browser lists. Encoding it back must give the same bytes,
    // which the Plot check confirms.
    const QString name = kro::decodeFileName(bytes);
    auto b = make();
    ASSERT_GE(rowOf(*b, name), 0) << rows(*b).join(' ').toStdString();
    // same.dat has the same content, so equal, non-empty sizes show that the odd name's file was
    // really read.
    EXPECT_EQ(cell(*b, name, DirEntryModel::SizeColumn), cell(*b, "same.dat", DirEntryModel::SizeColumn));
    EXPECT_FALSE(cell(*b, name, DirEntryModel::SizeColumn).isEmpty());

    // Every menu entry is offered, and Plot hands on a path that names the file.
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerMenu(QString());
        rightClick(*b, b->detailView(), name);
        EXPECT_EQ(lastMenu(prompts), "Plot\n-\nView/Edit\nRename\nDelete");
    }
    {
        // Plot may report through either signal, so the first path from whichever one fired is
        // taken.
        QSignalSpy selected(b.get(), &DirBrowser::filesSelected);
        QSignalSpy selectedOne(b.get(), &DirBrowser::fileSelected);
        kro::test::ScriptedPrompts prompts;
        prompts->answerMenu("Plot");
        rightClick(*b, b->detailView(), name);
        QString chosen;
        if (!selectedOne.isEmpty())
            chosen = selectedOne[0][0].toString();
        else if (!selected.isEmpty())
            chosen = selected[0][0].toStringList().value(0);
        // Encoding the reported path must give back the folder's bytes plus the original name
        // bytes exactly.
        EXPECT_EQ(kro::encodeFileName(chosen), folder + bytes);
    }

    // Renamed in place, and back to the same bytes.
    QSignalSpy changed(b->fileOperator(), &LocalFsOperator::itemChanged);
    FileViewCore* core = b->detailView()->core();
    b->detailView()->setCurrentIndex(b->model()->index(rowOf(*b, name), 0));
    core->beginRename(false);
    core->editor()->setText("renamed.dat");
    QTest::keyClick(core->editor(), Qt::Key_Return);
    ASSERT_TRUE(changed.wait(10000));
    // The old byte name is gone after the first rename.
    EXPECT_FALSE(existsBytes(bytes));
    EXPECT_EQ(readFile(path("renamed.dat")), "1 2\n3 4\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(*b, "renamed.dat") >= 0; }, 10000));
    b->detailView()->setCurrentIndex(b->model()->index(rowOf(*b, "renamed.dat"), 0));
    core->beginRename(false);
    // Renaming to the decoded name must recreate exactly the original bytes.
    core->editor()->setText(name);
    QTest::keyClick(core->editor(), Qt::Key_Return);
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_TRUE(existsBytes(bytes));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(*b, name) >= 0; }, 10000));

    // Deleted.
    QSignalSpy finished(b->fileOperator(), &LocalFsOperator::finished);
    // Deleting by the decoded name must remove the file stored under the raw bytes.
    kro::test::ScriptedPrompts prompts;
    prompts->answerMessage(QMessageBox::Yes);
    b->deleteFile(name);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(existsBytes(bytes));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowOf(*b, name) < 0; }, 10000));
}

// File names that are markup naming a pipe (relative to the current folder)
// are shown as written by the real dialogs: the delete question quotes the
// name escaped, and nothing opens the pipe.
TEST_F(BrowserTest, MarkupInFileNamesIsNeverReadByTheDialogs)
{
    kro::test::PipeTrap trap;
    // The trap's folder stays current for the whole test, so a relative trap.png in any name would
    // resolve against it.
    kro::test::CurrentFolder inTrapFolder(trap.folder());
    kro::test::RecordingResourceRule recorder;
    // The names vary the tag's case, quoting, a repeated attribute and a table background, and
    // include a spaced "< img" that is no tag.
    const QStringList names = {"<img src=\"x\" src=\"trap.png\">.dat", "<IMG SRC=trap.png> b.dat",
                               "<table background='trap.png'><tr><td>t.dat",
                               "a < img src=trap.png>.dat"};
    for (const QString& name : names)
        kro::test::writeFile(path(name), "1 2\n");
    auto b = make();
    struct RealDialogs {
        // The real Qt prompter is installed for the test's scope. The struct is destroyed before b
        // and puts the previous prompter back.
        std::unique_ptr<kro::Prompter> previous = kro::installPrompter(kro::makeQtPrompter());
        ~RealDialogs() { kro::installPrompter(std::move(previous)); }
    } realDialogs;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_GE(rowOf(*b, name), 0) << rows(*b).join(QLatin1Char('|')).toStdString();
        kro::test::ShownDialog shown;
        // The next dialog's text is noted in shown and the dialog is closed, so deleteFile returns
        // without a Yes. The file must still exist afterwards.
        kro::test::noteAndCloseNextDialog(shown);
        b->deleteFile(name);
        ASSERT_TRUE(shown.seen);
        // The question must contain the name escaped, with &lt;, &gt;, &amp; and &quot;, as
        // toHtmlEscaped writes it.
        EXPECT_TRUE(shown.text.contains(name.toHtmlEscaped())) << shown.text.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path(name)));
        // grab paints the browser, so the names drawn in its views are rendered as well before the
        // trap and the recorder are checked.
        b->grab();
    }
    EXPECT_EQ(trap.openings(), 0);
    EXPECT_TRUE(recorder.asked().isEmpty()) << recorder.asked().join(' ').toStdString();
}
