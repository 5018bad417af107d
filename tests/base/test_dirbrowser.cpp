// The browser as a whole: construction, modes, listing, navigation,
// selection and filters, on real folders.
#include "browser_fixture.h"

#include "base/diriconprovider.h"
#include "platform/backgroundpool.h"
#include "support/files.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QThreadPool>
#include <QToolButton>

#include <functional>

namespace {

using kro::test::writeFile;

// An item of the folder /x/ as a listing gives it: a folder or a file.
DirFileItem entry(const char* name, bool dir)
{
    // Each item made here is either a folder or a file, never both, and sits in the same folder
    // "/x/". The three other fields of DirFileItem are left false or empty, so only the name and
    // the kind differ between items.
    DirEntry e;
    e.name = QString::fromLatin1(name);
    e.isDir = dir;
    e.isFile = !dir;
    return DirFileItem{e, QStringLiteral("/x/"), false, {}, false};
}

// The fixture has already made the tree's root the current folder; this test moves the current
// folder again before any browser exists.
TEST_F(BrowserTest, StartsInTheGivenFolderOrTheRememberedOne)
{
    QDir().mkpath(path("start"));
    QDir().mkpath(path("elsewhere"));
    writeFile(path("file.txt"));
    // After the reset the browser has remembered nothing, so a start folder it cannot use falls
    // back to the process's current folder, here "elsewhere", and not to the tree's root.
    QDir::setCurrent(path("elsewhere"));
    DirBrowser::resetSharedState();  // a fresh process started there
    struct Case {
        QString given;
        QString shown;
    };
    // A real folder is shown as given. An empty string, a path that names a file and a path that
    // does not exist all end in the current folder.
    for (const Case& c : {Case{path("start"), path("start")}, Case{QString(""), path("elsewhere")},
                          Case{path("file.txt"), path("elsewhere")}, Case{path("missing"), path("elsewhere")}}) {
        SCOPED_TRACE(c.given.toStdString());
        // Passing false leaves the mode and the view as the browser sets them itself. Each browser
        // is deleted at the end of its pass through the fixture's deleter, so the next case starts
        // with no other browser alive.
        auto b = make(c.given, false);
        EXPECT_EQ(b->dirPath(), c.shown);
    }

    // What one browser remembers, the next one starts with.
    auto first = make(path("start"));
    first->resize(640, 320);
    // The first browser was built by make with its defaults, so it is in Detail view. It is
    // resized just before the cancel, and the size it had then is the one checked on the next
    // browser.
    first->cancelClicked();
    // A plain object built with an empty path, not through make: it is neither shown nor waited
    // for, and only the state it takes at construction is read.
    DirBrowser second{QString("")};
    EXPECT_EQ(second.dirPath(), path("start"));
    EXPECT_EQ(second.viewMode(), DirBrowser::Detail);
    EXPECT_EQ(second.visibleView(), static_cast<QAbstractItemView*>(second.detailView()));
    EXPECT_EQ(second.size(), QSize(640, 320));
}

TEST_F(BrowserTest, BuildsItsToolRowAndHidesTheChooserRows)
{
    auto b = make(QString(), false);
    struct Case {
        QToolButton* button;
        const char* name;
        const char* tip;
    };
    // All seven tool buttons are checked the same way: object name, tooltip, visible, auto-raised
    // and with an icon. The object names are compared exactly as they stand, and they do not
    // follow the tooltips.
    for (const Case& c : {Case{b->backButton(), "go back", "Back"},
                          Case{b->browseButton(), "browse to directory", "Browse to directory"},
                          Case{b->cdUpButton(), "cd to parent", "One directory up"},
                          Case{b->newFolderButton(), "new folder", "Create New Folder"},
                          Case{b->listViewButton(), "mclistbox view", "List View"},
                          Case{b->detailViewButton(), "list view", "Detail View"},
                          Case{b->refreshButton(), "refresh listing", "Refresh listing"}}) {
        EXPECT_EQ(c.button->objectName(), c.name);
        EXPECT_EQ(c.button->toolTip(), c.tip);
        EXPECT_TRUE(c.button->isVisible()) << c.name;
        EXPECT_TRUE(c.button->autoRaise());
        EXPECT_FALSE(c.button->icon().isNull()) << c.name;
    }
    // A browser that has not moved yet has no history, so Back is off. Built without the main
    // window's settings, it starts in list view in ExistingFile mode, with the preview buttons,
    // the name edit and the type list hidden.
    EXPECT_FALSE(b->backButton()->isEnabled());
    EXPECT_TRUE(b->listViewButton()->isChecked());
    EXPECT_FALSE(b->previewInfoButton()->isVisible());
    EXPECT_FALSE(b->previewContentsButton()->isVisible());
    EXPECT_FALSE(b->nameEdit()->isVisible());
    EXPECT_FALSE(b->fileTypes()->isVisible());
    EXPECT_EQ(b->fileTypes()->count(), 1);
    EXPECT_EQ(b->fileTypes()->itemText(0), "All Files (*)");
    EXPECT_EQ(b->mode(), DirBrowser::ExistingFile);
    EXPECT_EQ(b->detailView()->model()->headerData(1, Qt::Horizontal).toString(), "Size");
    // The path combo holds the root, the home folder and the folder shown.
    QStringList paths;
    for (int i = 0; i < b->pathCombo()->count(); ++i)
        paths << b->pathCombo()->itemText(i);
    EXPECT_EQ(paths, QStringList({"/", QDir::homePath(), m_root}));
    EXPECT_EQ(b->pathCombo()->currentText(), m_root);
}

TEST_F(BrowserTest, ModesSetSelectionTypeListAndNameLabel)
{
    auto b = make(QString(), false);
    // A change of mode starts a new listing, so the test waits for it to finish before reading the
    // labels.
    b->setMode(DirBrowser::Directory);
    EXPECT_TRUE(waitListed(*b));
    EXPECT_EQ(b->nameLabel()->text(), "Directory:");
    EXPECT_EQ(b->fileTypes()->count(), 1);
    EXPECT_EQ(b->fileTypes()->itemText(0), "Directories");
    // In Directory mode the type list holds one entry that cannot be changed, and only one row can
    // be selected at a time.
    EXPECT_FALSE(b->fileTypes()->isEnabled());
    EXPECT_EQ(b->detailView()->selectionMode(), QAbstractItemView::SingleSelection);

    b->setMode(DirBrowser::ExistingFiles);
    EXPECT_TRUE(waitListed(*b));
    EXPECT_EQ(b->nameLabel()->text(), "File &name:");
    EXPECT_EQ(b->fileTypes()->itemText(0), "All Files (*)");
    EXPECT_EQ(b->detailView()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(b->listView()->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The limit is the largest 32-bit int, 2^31 - 1, so a long list of quoted names is never cut
    // short.
    EXPECT_EQ(b->nameEdit()->maxLength(), 2147483647);

    // The same mode again: labels only, no new listing.
    b->setMode(DirBrowser::ExistingFiles);
    EXPECT_FALSE(b->isListing());
}

// Which rows can be selected, for each setting of the model: a folder and
// a file row, with the flags the views rely on.
TEST(DirEntryModelTest, SelectableRowsFollowTheKindOfEntry)
{
    // The model is tested alone, with no browser and no files: the items are built in memory.
    DirEntryModel model{DirDisplayTexts{}};
    DirEntry dir;
    dir.name = QStringLiteral("folder");
    dir.isDir = true;
    DirEntry file;
    file.name = QStringLiteral("file.txt");
    file.isFile = true;
    // Row 0 is the folder and row 1 is the file. The file's flags are read in the Size column, so
    // the check also covers columns other than the name.
    model.setItems({DirFileItem{dir, QStringLiteral("/x/"), false, {}, false}, DirFileItem{file, QStringLiteral("/x/"), false, {}, false}});
    struct Case {
        bool directories, files;
    };
    // All four combinations of "folders selectable" and "files selectable" are tried on the same
    // two rows.
    for (const Case& c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "directories " << c.directories << ", files " << c.files);
        model.setSelectable(c.directories, c.files);
        const Qt::ItemFlags folderFlags = model.flags(model.index(0, 0));
        const Qt::ItemFlags fileFlags = model.flags(model.index(1, DirEntryModel::SizeColumn));
        EXPECT_EQ(folderFlags.testFlag(Qt::ItemIsSelectable), c.directories);
        EXPECT_EQ(fileFlags.testFlag(Qt::ItemIsSelectable), c.files);
        // Whatever the selectable setting, every row stays enabled and has no children, so the
        // views can still draw and activate rows they cannot select.
        for (const Qt::ItemFlags f : {folderFlags, fileFlags}) {
            EXPECT_TRUE(f.testFlag(Qt::ItemIsEnabled));
            EXPECT_TRUE(f.testFlag(Qt::ItemNeverHasChildren));
        }
    }
    // An invalid index, such as the root of the model, gets no flags at all.
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
}

// The flags follow each row's own entry through every change of the rows:
// entries added while a listing arrives, a row removed, the rows replaced.
TEST(DirEntryModelTest, SelectabilityFollowsEachRowThroughChangesOfTheRows)
{
    DirEntryModel model{DirDisplayTexts{}};
    model.setSelectable(false, true);  // files only, as when several files are chosen
    // With only files selectable, a row is selectable exactly when its entry is not a folder. The
    // lambda checks this for every row after each step below, with the step's name in the trace.
    const auto expectFollowsEntries = [&](const char* step, int rows) {
        SCOPED_TRACE(step);
        ASSERT_EQ(model.rowCount(), rows);
        for (int r = 0; r < rows; ++r)
            EXPECT_EQ(model.flags(model.index(r, 0)).testFlag(Qt::ItemIsSelectable), !model.item(r).info.isDir)
                << model.item(r).info.name.toStdString();
    };
    model.setItems({entry("a", true), entry("b", false), entry("c", true)});
    expectFollowsEntries("set", 3);
    // Entries added as waiting only become rows when showWaiting is called; "e" is a folder and
    // must come up unselectable.
    model.addWaiting(entry("d", false));
    model.addWaiting(entry("e", true));
    model.showWaiting();
    expectFollowsEntries("arrived", 5);
    // Row 1 is "b", so the rows left are a, c, d and e. The flags must follow these entries, not
    // keep the row numbers they had before.
    model.removeItem(1);
    expectFollowsEntries("removed", 4);
    model.addWaiting(entry("f", false));
    model.showWaiting();
    expectFollowsEntries("arrived after the removal", 5);
    // swapItems returns the items it replaced. Here the result is dropped, and only the two new
    // rows are checked.
    std::deque<DirFileItem> replacement;
    replacement.push_back(entry("y", true));
    replacement.push_back(entry("x", false));
    (void)model.swapItems(std::move(replacement));
    expectFollowsEntries("replaced", 2);
}

// Entries of a listing under way wait unseen after the rows until they are
// shown, as one insertion of all of them; rows removed or replaced
// meanwhile leave the waiting entries in order.
TEST(DirEntryModelTest, WaitingEntriesBecomeRowsInOneInsertion)
{
    DirEntryModel model{DirDisplayTexts{}};
    model.setItems({entry("a", false), entry("b", false)});
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // A waiting entry is not yet a row: the row count stays at 2, rowOf does not find "c" (-1),
    // and no rowsInserted signal has been sent.
    model.addWaiting(entry("c", false));
    model.addWaiting(entry("d", false));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.waitingCount(), 2);
    EXPECT_EQ(model.rowOf(QStringLiteral("c")), -1);
    EXPECT_TRUE(inserted.isEmpty());

    model.removeItem(0);
    // Removing "a" leaves the single row "b" and does not touch the two entries that are still
    // waiting.
    model.removeItem(5);  // no such row: nothing changes
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.waitingCount(), 2);

    // Both waiting entries arrive in one insertion after the one row that is left: first row 1,
    // last row 2, which gives b, c, d.
    model.showWaiting();
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
    QStringList names;
    for (int r = 0; r < model.rowCount(); ++r)
        names << model.data(model.index(r, 0)).toString();
    EXPECT_EQ(names, QStringList({"b", "c", "d"}));
    EXPECT_EQ(model.rowOf(QStringLiteral("d")), 2);
    // With nothing waiting, showWaiting sends no signal, so the spy still holds one insertion.
    model.showWaiting();
    EXPECT_EQ(inserted.size(), 1);

    // New rows replace the waiting entries too.
    model.addWaiting(entry("e", false));
    // The items returned include the waiting entry: the rows b, c and d plus the waiting "e" make
    // 4.
    const std::deque<DirFileItem> before = model.swapItems({entry("z", false)});
    EXPECT_EQ(before.size(), 4u);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.waitingCount(), 0);
}

// A sorted order shows the items in it, waiting entries made rows too;
// rows removed or given pictures afterwards are the ones shown there.
TEST(DirEntryModelTest, ReorderedRowsShowTheirItemsInTheNewOrder)
{
    DirEntryModel model{DirDisplayTexts{}};
    model.setSelectable(false, true);
    // The lambda collects the names in row order and checks on each row that only files are
    // selectable, as set above.
    const auto shown = [&] {
        QStringList names;
        for (int r = 0; r < model.rowCount(); ++r) {
            names << model.data(model.index(r, 0)).toString();
            EXPECT_EQ(model.flags(model.index(r, 0)).testFlag(Qt::ItemIsSelectable), !model.item(r).info.isDir)
                << model.item(r).info.name.toStdString();
        }
        return names;
    };
    model.setItems({entry("c", false), entry("a", true), entry("d", false)});
    model.addWaiting(entry("b", true));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The indices count the rows first and then the waiting entries: c=0, a=1, d=2, b=3. So {1, 3,
    // 0, 2} gives a, b, c, d. The waiting "b" becomes a row, and the change comes as one reset.
    model.reorder({1, 3, 0, 2});
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.waitingCount(), 0);
    EXPECT_EQ(shown(), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(model.rowOf(QStringLiteral("c")), 2);
    // Sorted again, in the other direction.
    model.reorder({3, 2, 1, 0});
    EXPECT_EQ(shown(), QStringList({"d", "c", "b", "a"}));

    // Row 1 in the sorted order is "c"; after it goes, "a" moves up to row 2.
    model.removeItem(1);
    EXPECT_EQ(shown(), QStringList({"d", "b", "a"}));
    EXPECT_EQ(model.rowOf(QStringLiteral("a")), 2);
    QPixmap picture(4, 4);
    picture.fill(Qt::red);
    // Row 2 is now "a". Its picture is the one just set, and row 0 ("d") does not get it.
    model.setTypeIcon(2, picture);
    EXPECT_EQ(model.picture(2).cacheKey(), picture.cacheKey());
    EXPECT_NE(model.picture(0).cacheKey(), picture.cacheKey());
    // An entry that arrives after a reorder is added after the sorted rows; it is not sorted in
    // among them.
    model.addWaiting(entry("e", false));
    model.showWaiting();
    EXPECT_EQ(shown(), QStringList({"d", "b", "a", "e"}));
    // Clearing the model returns all four items, d, b, a and e.
    EXPECT_EQ(model.swapItems({}).size(), 4u);
}

TEST_F(BrowserTest, HiddenFilesRereadOnlyWhenTheSettingChanges)
{
    kro::test::buildTree(m_root);
    auto b = make();
    // buildTree makes ".hidden", but it is not listed while hidden files are off.
    EXPECT_EQ(rowOf(*b, ".hidden"), -1);
    // Setting the value it already has starts no listing. Turning it on starts one, and ".hidden"
    // then appears.
    b->setShowHiddenFiles(false);
    EXPECT_FALSE(b->isListing());
    b->setShowHiddenFiles(true);
    EXPECT_TRUE(b->isListing());
    EXPECT_TRUE(waitListed(*b));
    EXPECT_GE(rowOf(*b, ".hidden"), 0);
}

// A previewer that keeps the local path of every URL it is asked to preview, in the order they
// come.
class Recorder final : public DirPreviewer {
public:
    void previewUrl(const QUrl& url) override { urls << url.toLocalFile(); }
    QStringList urls;
};

TEST_F(BrowserTest, PreviewsNeedTheirKindEnabled)
{
    writeFile(path("a.txt"), "abc");
    auto b = make();
    // Info mode is refused while no info previewer is set and enabled: the mode stays NoPreview
    // and the preview area stays hidden.
    b->setPreviewMode(DirBrowser::Info);
    EXPECT_EQ(b->previewMode(), DirBrowser::NoPreview);
    EXPECT_FALSE(b->previewStack()->isVisible());

    Recorder info;
    b->setInfoPreviewer(&info);
    b->setInfoPreviewEnabled(true);
    EXPECT_TRUE(b->previewInfoButton()->isVisible());
    // "a.txt" is made current first, so the preview has an entry to show when the Info button is
    // clicked.
    b->detailView()->setCurrentIndex(b->model()->index(rowOf(*b, "a.txt"), 0));
    b->previewInfoButton()->click();
    EXPECT_TRUE(b->previewStack()->isVisible());
    EXPECT_EQ(b->previewMode(), DirBrowser::Info);
    EXPECT_EQ(info.urls.last(), path("a.txt"));
    // Going to Detail view closes the preview area again.
    b->detailViewButton()->click();
    EXPECT_FALSE(b->previewStack()->isVisible());
}

TEST_F(BrowserTest, AcceptingChecksThatTheFilesExist)
{
    writeFile(path("a.txt"), "abc");
    auto b = make();
    // Two quoted names, each followed by a space, as the browser itself fills the name edit when
    // several files are selected. "a.txt" exists and "gone.txt" does not.
    b->nameEdit()->setText("\"a.txt\" \"gone.txt\" ");
    {
        // The scripted prompts answer the error message with Ok and record what was asked. They
        // stay in force only inside this block.
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::Ok);
        b->done(QDialog::Accepted);
        ASSERT_EQ(prompts->asked().size(), 1u);
        EXPECT_EQ(prompts->asked()[0].title, "Error");
        // Only the missing file is reported, as its full path followed by two lines of advice.
        EXPECT_EQ(prompts->asked()[0].text, path("gone.txt") + "\nFile not found.\nCheck path and filename.");
    }
    // Since the check failed, the accept is refused and the browser stays open.
    EXPECT_TRUE(b->isVisible());
    // In AnyFile mode the same names pass without the check, and the browser closes.
    b->setMode(DirBrowser::AnyFile);
    b->done(QDialog::Accepted);
    EXPECT_FALSE(b->isVisible());
}

// ---------------------------------------------------------------------------
// The listing

TEST_F(BrowserTest, RowsInOrderWithTheirColumnTexts)
{
    kro::test::buildTree(m_root);
    // ".." comes first, then the folders (including a link to one), then every other entry. Each
    // group is sorted by name without regard to case, so "Sub dir" follows "link-to-alpha" and
    // "Photo.PNG" follows "loop2".
    auto b = make();
    EXPECT_EQ(rows(*b), QStringList({"..", "alpha", "link-to-alpha", "Sub dir", "a.txt", "b.dat", "big.bin",
                                     "dangling", "link-to-a", "loop1", "loop2", kro::test::oddName(), "Photo.PNG",
                                     "run.krs"}));
    struct Case {
        QString name;
        const char* size;
        const char* type;
        const char* attributes;
    };
    // Folders and links that lead nowhere have an empty Size. A link to a file shows its target's
    // size of 3 bytes. "big.bin" shows the full 5368709120 (5 × 2^30), which is beyond 32 bits. A
    // dangling link and a loop both read "Symlink to Special" and "Inaccessible".
    for (const Case& c : {Case{"..", "", "Dir", "Read-write"}, Case{"Sub dir", "", "Dir", "Read-write"},
                          Case{"link-to-alpha", "", "Symlink to Directory", "Read-write"},
                          Case{"a.txt", "3", "File", "Read-write"}, Case{"big.bin", "5368709120", "File", "Read-write"},
                          Case{"link-to-a", "3", "Symlink to File", "Read-write"},
                          Case{"dangling", "", "Symlink to Special", "Inaccessible"},
                          Case{"loop1", "", "Symlink to Special", "Inaccessible"},
                          Case{kro::test::oddName(), "4", "File", "Read-write"}}) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(cell(*b, c.name, DirEntryModel::SizeColumn), c.size);
        EXPECT_EQ(cell(*b, c.name, DirEntryModel::TypeColumn), c.type);
        EXPECT_EQ(cell(*b, c.name, DirEntryModel::AttributesColumn), c.attributes);
    }
    // The date is the file's modification time, in the short format of the current locale.
    const QDateTime modified = QFileInfo(path("b.dat")).lastModified();
    EXPECT_EQ(cell(*b, "b.dat", DirEntryModel::DateColumn), QLocale().toString(modified, QLocale::ShortFormat));

    // The Size column asks the file system each time: a file that grew or
    // went away shows so without a new listing.
    writeFile(path("a.txt"), "abcdef");
    EXPECT_EQ(cell(*b, "a.txt", DirEntryModel::SizeColumn), "6");
    QFile::remove(path("a.txt"));
    EXPECT_EQ(cell(*b, "a.txt", DirEntryModel::SizeColumn), "");
    // Both views show the same entries.
    EXPECT_EQ(b->listView()->model(), b->detailView()->model());
    // The two views share one model and one selection model, so a selection made in one view is
    // the selection of the other.
    EXPECT_EQ(b->listView()->selectionModel(), b->detailView()->selectionModel());
}

TEST_F(BrowserTest, DotDotIsFirstExceptAtTheRoot)
{
    // The tree's root is still empty here, so only ".." is listed, and One directory up is
    // enabled.
    auto b = make(path(""));
    EXPECT_EQ(rows(*b), QStringList({".."}));
    EXPECT_TRUE(b->cdUpButton()->isEnabled());
    // At the file system root there is no ".." row, and the up button is disabled.
    b->setDir("/");
    ASSERT_TRUE(waitIn(*b, "/"));
    EXPECT_EQ(rowOf(*b, ".."), -1);
    EXPECT_FALSE(b->cdUpButton()->isEnabled());
}

TEST_F(BrowserTest, HeaderClicksSortAndDescendingKeepsFoldersOnTop)
{
    writeFile(path("small.txt"), "1");
    writeFile(path("Large.txt"), "1234567");
    writeFile(path("mid.txt"), "1234");
    QDir().mkpath(path("dir"));
    auto b = make();
    QHeaderView* header = b->detailView()->header();
    // By name, ".." and the folder come before the files, and "Large.txt" sorts between "dir" and
    // "mid.txt" because case is ignored.
    const QStringList byName = {"..", "dir", "Large.txt", "mid.txt", "small.txt"};
    EXPECT_EQ(rows(*b), byName);
    const QPoint sizeHeader(header->sectionViewportPosition(1) + 5, header->height() / 2);
    // One click on the Size header sorts by size ascending: small (1 byte), mid (4), Large (7),
    // with ".." and the folder still on top. The key is read from the browser class, which holds
    // it for every browser and is reset for each test by the fixture.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, sizeHeader);
    EXPECT_EQ(rows(*b), QStringList({"..", "dir", "small.txt", "mid.txt", "Large.txt"}));
    EXPECT_EQ(DirBrowser::sortKey(), DirSortKey::Size);
    // A second click on the same header reverses the order. The folders still stay above the
    // files.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, sizeHeader);
    EXPECT_EQ(rows(*b), QStringList({"..", "dir", "Large.txt", "mid.txt", "small.txt"}));
    EXPECT_FALSE(DirBrowser::sortAscending());
    // Descending by name: the files Z to A below ".." and the folders.
    QDir().mkpath(path("zeta"));
    b->rereadDir();
    ASSERT_TRUE(waitListed(*b));
    const QPoint nameHeader(header->sectionViewportPosition(0) + 5, header->height() / 2);
    // After two clicks on Name the order is descending. The folders come reversed below "..", and
    // the files follow from small to Large, still ignoring case.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, nameHeader);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, nameHeader);
    EXPECT_EQ(rows(*b), QStringList({"..", "zeta", "dir", "small.txt", "mid.txt", "Large.txt"}));
    EXPECT_FALSE(DirBrowser::sortAscending());
    // "zeta" is removed and the folder read again, so the rows match byName for the last check.
    QDir(path("zeta")).removeRecursively();
    b->rereadDir();
    ASSERT_TRUE(waitListed(*b));
    // Type and Attributes sort by name.
    b->detailView()->changeSortColumn2(DirEntryModel::TypeColumn);
    EXPECT_EQ(rows(*b), byName);
    EXPECT_EQ(DirBrowser::sortKey(), DirSortKey::Name);
}

TEST_F(BrowserTest, RemovalsAndRenamesUpdateTheViews)
{
    writeFile(path("a#1.txt"), "1");
    writeFile(path("b.txt"), "22");
    writeFile(path("c.txt"), "333");
    auto b = make();
    // Each file operation reports its end through this signal, so the test waits for it before
    // reading the rows.
    QSignalSpy finished(b->fileOperator(), &LocalFsOperator::finished);
    // A name with "#", which starts a fragment in a URL, is removed by its plain name.
    b->fileOperator()->remove("a#1.txt");
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(rows(*b), QStringList({"..", "b.txt", "c.txt"}));
    // The listing forgot it too: a new sort order does not bring it back.
    b->detailView()->setSorting(DirEntryModel::SizeColumn, false);
    EXPECT_EQ(rows(*b), QStringList({"..", "c.txt", "b.txt"}));

    // The renamed entry keeps its place in the order of its new name.
    b->detailView()->setSorting(DirEntryModel::NameColumn, true);
    // With the sort by name ascending, "d.txt" takes its place after "c.txt" instead of keeping
    // the row "b.txt" had.
    b->fileOperator()->rename("b.txt", "d.txt");
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(rows(*b), QStringList({"..", "c.txt", "d.txt"}));

    // A file removed behind the browser's back still shows, with an empty
    // size, and the view is drawn without a fault.
    QFile::remove(path("c.txt"));
    // The row of a file removed outside the browser stays, with an empty size; its neighbour's
    // size still reads "2". Drawing the whole view into a pixmap then has to succeed.
    const QModelIndex size = b->model()->index(rowOf(*b, "c.txt"), DirEntryModel::SizeColumn);
    EXPECT_TRUE(b->model()->data(size).toString().isEmpty());
    EXPECT_EQ(b->model()->data(size.siblingAtRow(rowOf(*b, "d.txt"))).toString(), QStringLiteral("2"));
    EXPECT_FALSE(b->detailView()->grab().isNull());
}

TEST_F(BrowserTest, ANewListingReplacesOneStillUnderWay)
{
    // A folder of 2000 files. The switch to "few" follows at once, without waiting for that
    // listing to end.
    for (int i = 0; i < 2000; ++i)
        writeFile(path(QStringLiteral("many/f%1").arg(i)));
    writeFile(path("few/only.txt"));
    auto b = make();
    b->setDir(path("many"));
    b->setDir(path("few"));
    ASSERT_TRUE(waitIn(*b, path("few")));
    // Only the entries of the second folder are shown; none from "many" are mixed in.
    EXPECT_EQ(rows(*b), QStringList({"..", "only.txt"}));
}

// A folder too large to sort while the window waits: it is sorted on a
// worker, and only the latest sort of the folder shown reaches the views.
TEST_F(BrowserTest, ALargeFolderIsSortedOnAWorkerAndOnlyTheLatestSortIsShown)
{
    // Enough entries to go past the size at which sorting moves to a worker.
    const int count = DirBrowser::backgroundSortFrom + 500;
    ASSERT_TRUE(makeLargeFolder("big", count));
    writeFile(path("small/only.dat"));
    auto b = make();
    // The names expected after ".." in name order: e000000.dat up to the last number, in six
    // digits.
    QStringList byName = {".."};
    for (int n = 0; n < count; ++n)
        byName << QStringLiteral("e%1.dat").arg(n, 6, 10, QLatin1Char('0'));
    // The file sizes 4 down to 0 (the name's number modulo 5), each once
    // per name.
    auto sizesDown = [](const QStringList& rows) {
        QStringList sizes;
        for (const QString& r : rows)
            if (r != QLatin1String(".."))
                sizes << QString::number(r.mid(1, 6).toInt() % 5);
        return sizes;
    };
    // The sizes expected in largest-first order: as many 4s as there are numbers n with n % 5 ==
    // 4, then the 3s, and so on down to the 0s.
    QStringList bySizeDown;
    for (int size = 4; size >= 0; --size)
        for (int n = 0; n < count; ++n)
            if (n % 5 == size)
                bySizeDown << QString::number(size);
    struct Case {
        const char* meanwhile;
        std::function<void()> act;
        QString shown;
        QStringList rows;
        bool bySize;
    };
    // Three things done while the sort runs: nothing, a move to another folder, and a new order by
    // size. Each case states the folder and the rows that must show at the end.
    const Case cases[] = {
        {"nothing", [] {}, path("big"), byName, false},
        {"another folder", [&] { b->setDir(path("small")); }, path("small"), QStringList({"..", "only.dat"}), false},
        {"another order", [&] { b->detailView()->setSorting(DirEntryModel::SizeColumn, false); }, path("big"), byName,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        // Every case starts the same way, sorted by name ascending and showing the root, so the
        // move to "big" is a real change of folder.
        b->detailView()->setSorting(DirEntryModel::NameColumn, true);
        b->setDir(m_root);
        ASSERT_TRUE(waitIn(*b, m_root));
        // When the listing has ended (the browser heard it first), its sort
        // still runs: the views are empty and the window goes on.
        bool sorting = false, empty = false, done = false;
        // The hook runs only once, on the first end of a ListChildren operation. At that moment it
        // records whether the browser still counts itself as listing and whether the model is
        // empty, and then it does the case's action while the worker sort is still running.
        const QMetaObject::Connection hook =
            QObject::connect(b->localOperator(), &FolderOperator::finished, b.get(), [&](FsOperation* op) {
                if (done || op->kind() != FsOperation::ListChildren)
                    return;
                done = true;
                sorting = b->isListing();
                empty = b->model()->count() == 0;
                c.act();
            });
        b->setDir(path("big"));
        // The listing's end is awaited through the hook's flag, allowing up to 30 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        QObject::disconnect(hook);
        EXPECT_TRUE(sorting);
        EXPECT_TRUE(empty);
        ASSERT_TRUE(waitIn(*b, c.shown));
        // Every sort has ended and been heard of: the latest one shows.
        ASSERT_TRUE(kro::platform::backgroundPool()->waitForDone(30000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitIn(*b, c.shown));
        const QStringList shown = rows(*b);
        // Files of equal size may come in any order among themselves, so only the run of sizes and
        // the set of names are checked.
        if (c.bySize) {
            EXPECT_EQ(sizesDown(shown), bySizeDown);
            QStringList names = shown;
            names.sort();
            EXPECT_EQ(names, c.rows);
        } else {
            EXPECT_EQ(shown, c.rows);
        }
        // The status line must not still report a sort that is running.
        EXPECT_FALSE(b->statusText().startsWith(QStringLiteral("Sorting"))) << qPrintable(b->statusText());
    }
}

// Sorted again by another column, a large folder keeps the entries the
// user selected selected, and the current one current.
TEST_F(BrowserTest, ALargeFolderSortedAgainKeepsItsSelection)
{
    const int count = DirBrowser::backgroundSortFrom + 500;
    ASSERT_TRUE(makeLargeFolder("big", count));
    auto b = make(path("big"));
    // The count of rows is the files plus "..".
    ASSERT_EQ(b->model()->count(), count + 1);
    QItemSelectionModel* selection = b->detailView()->selectionModel();
    const QStringList picked = {"e000007.dat", "e000123.dat", "e020000.dat"};
    // Each setCurrentIndex call adds its row to the selection and also makes it current, so the
    // last name, "e020000.dat", ends up as the current row.
    for (const QString& name : picked)
        selection->setCurrentIndex(b->model()->index(rowOf(*b, name), 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // The new order for a folder this large is sorted on the worker like a listing, so the test
    // waits for the listing to end.
    b->detailView()->setSorting(DirEntryModel::SizeColumn, false);
    ASSERT_TRUE(waitListed(*b));
    // Sorted by size, largest first: the first file has 4 bytes.
    ASSERT_EQ(b->model()->count(), count + 1);
    EXPECT_EQ(cell(*b, b->model()->item(1).info.name, DirEntryModel::SizeColumn), "4");
    QStringList selected;
    for (const QModelIndex& i : selection->selectedRows())
        selected << b->model()->item(i.row()).info.name;
    // The selected names are sorted before the comparison, because the rows that hold them have
    // changed with the new order.
    selected.sort();
    EXPECT_EQ(selected, picked);
    ASSERT_TRUE(selection->currentIndex().isValid());
    EXPECT_EQ(b->model()->item(selection->currentIndex().row()).info.name, "e020000.dat");
}

TEST_F(BrowserTest, AFolderThatCannotBeListedShowsErrorAndGoesBack)
{
    writeFile(path("a.txt"));
    // "self" is a link that points to itself. It is still listed as an entry like any other.
    kro::test::makeLink("self", path("self"));
    auto b = make();
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::Ok);
        // A path typed with a trailing "/" for a folder that does not exist. Return triggers a
        // critical "Error" message naming the path, and the browser goes back to the root.
        b->pathCombo()->setEditText(path("missing/"));
        QTest::keyClick(b->pathCombo()->lineEdit(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return prompts->pending() == 0; }, 10000));
        EXPECT_EQ(prompts->asked()[0].title, "Error");
        EXPECT_EQ(prompts->asked()[0].messageKind, kro::Prompter::MessageKind::Critical);
        EXPECT_TRUE(prompts->asked()[0].text.contains(path("missing"))) << prompts->asked()[0].text.toStdString();
        ASSERT_TRUE(waitIn(*b, m_root));
    }
    EXPECT_EQ(rows(*b), QStringList({"..", "a.txt", "self"}));

    // A folder removed while shown: the error, and the browser still works.
    QDir().mkpath(path("doomed"));
    // The folder is entered first and removed afterwards, so it fails only when it is read again.
    b->setDir(path("doomed"));
    ASSERT_TRUE(waitIn(*b, path("doomed")));
    QDir().rmdir(path("doomed"));
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::Ok);
        b->rereadDir();
        ASSERT_TRUE(QTest::qWaitFor([&] { return prompts->pending() == 0; }, 10000));
        // The message carries the system's own error text for a missing path.
        EXPECT_TRUE(prompts->asked()[0].text.contains("No such file or directory"));
    }
    // Back in the folder shown before.
    ASSERT_TRUE(waitIn(*b, m_root));
    EXPECT_EQ(rows(*b), QStringList({"..", "a.txt", "self"}));
}

// Counts the provider's requests; pictures by extension.
class CountingIcons final : public FileIconSource {
public:
    // Folders are yellow, executables green, and a plain file asks for no picture. Every other
    // picture comes from forFileName, which counts each request.
    QPixmap folder(const QSize& size) override { return filled(size, Qt::yellow); }
    QPixmap file(const QSize&) override { return {}; }
    QPixmap executable(const QSize& size) override { return filled(size, Qt::green); }
    static QPixmap filled(const QSize& size, Qt::GlobalColor colour)
    {
        QPixmap p(size);
        p.fill(colour);
        return p;
    }
    QPixmap forFileName(const QString& name, const QSize& size) override
    {
        // Only the last part of the path is recorded, so the list of requests can be compared by
        // file names alone.
        asked << QFileInfo(name).fileName();
        QPixmap p(size);
        p.fill(name.endsWith(".txt") ? Qt::red : Qt::blue);
        return p;
    }
    QStringList asked;
};

TEST_F(BrowserTest, FileTypePicturesAreLookedUpOncePerExtension)
{
    // Three names end in ".txt" and two end in ".dat". "run.txt" is given a ".txt" name even
    // though it is made executable below.
    for (const char* f : {"1.txt", "2.txt", "3.txt", "a.dat", "b.dat", "run.txt"})
        writeFile(path(f));
    // What an entry is decides before its name: an executable, a folder, and
    // a link that shows its target's picture.
    QFile::setPermissions(path("run.txt"), QFile::permissions(path("run.txt")) | QFile::ExeOwner);
    QDir().mkpath(path("folder.txt"));
    QFile::link(path("a.dat"), path("link.txt"));
    // The provider takes ownership of the source. The raw pointer is kept only to read the
    // requests, and the provider on the stack outlives every check that uses it.
    auto* source = new CountingIcons;
    DirIconProvider* before = dirIconProvider();
    ShellIconProvider provider{std::unique_ptr<FileIconSource>(source)};
    // The provider is installed for the whole program and the earlier one is put back once no
    // lookups are pending. The pictures are already stored in the model by then.
    setDirIconProvider(&provider);
    auto b = make();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->pendingIconLookups() == 0; }, 10000));
    setDirIconProvider(before);
    // Only one lookup per extension: "1.txt" for .txt and "a.dat" for .dat. The others reuse those
    // answers. "run.txt" and "folder.txt" get their kind's picture without a lookup, and
    // "link.txt" shows the blue of its ".dat" target.
    EXPECT_EQ(source->asked, QStringList({"1.txt", "a.dat"}));
    EXPECT_EQ(b->model()->picture(rowOf(*b, "3.txt")).toImage().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(b->model()->picture(rowOf(*b, "b.dat")).toImage().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(b->model()->picture(rowOf(*b, "run.txt")).toImage().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(b->model()->picture(rowOf(*b, "folder.txt")).toImage().pixelColor(0, 0), QColor(Qt::yellow));
    EXPECT_EQ(b->model()->picture(rowOf(*b, "link.txt")).toImage().pixelColor(0, 0), QColor(Qt::blue));
}

// ---------------------------------------------------------------------------
// Navigation

TEST_F(BrowserTest, BackGoesThroughTheHistory)
{
    for (const char* d : {"A", "B", "C"})
        QDir().mkpath(path(d));
    struct Case {
        const char* name;
        QStringList visits;
        QStringList afterEachBack;  // the folder shown after each press
    };
    // Each case starts a new browser in its first folder, visits the others in turn, then presses
    // Back once for each folder it expects. After the last press Back must be disabled.
    for (const Case& c : {Case{"three folders", {"A", "B", "C"}, {"B", "A"}},
                          Case{"back to the first", {"A", "B", "A"}, {"B"}},
                          // Nothing left after the second press: the browser stays.
                          Case{"twice each", {"A", "B", "A", "B"}, {"A", "A"}}}) {
        SCOPED_TRACE(c.name);
        auto b = make(path(c.visits.first()));
        for (const QString& v : c.visits.mid(1)) {
            b->setDir(path(v));
            ASSERT_TRUE(waitIn(*b, path(v)));
        }
        for (const QString& shown : c.afterEachBack) {
            ASSERT_TRUE(b->backButton()->isEnabled());
            b->backButton()->click();
            ASSERT_TRUE(waitIn(*b, path(shown)));
        }
        EXPECT_FALSE(b->backButton()->isEnabled());
    }
}

TEST_F(BrowserTest, DoubleClickOpensFilesAndEntersFolders)
{
    kro::test::buildTree(m_root);
    auto b = make();
    // The spies record every file opened and every folder entered, across all the cases below.
    QSignalSpy selected(b.get(), &DirBrowser::fileSelected);
    QSignalSpy entered(b.get(), &DirBrowser::dirEntered);
    QAbstractItemView* view = b->detailView();
    struct Case {
        QString name;
        QString selected;  // empty: nothing opened
    };
    // A link to a file opens like a file; a link to nothing opens nothing;
    // names with "#", "%" and non-ASCII letters keep their path.
    for (const Case& c : {Case{"a.txt", path("a.txt")}, Case{"link-to-a", path("link-to-a")},
                          Case{kro::test::oddName(), path(kro::test::oddName())}, Case{"dangling", ""}}) {
        SCOPED_TRACE(c.name.toStdString());
        selected.clear();
        // A full double click, as the fixture sends it, on the centre of the entry's name after
        // scrolling it into view.
        doubleClick(view, centreOf(view, *b, c.name));
        if (c.selected.isEmpty()) {
            EXPECT_TRUE(selected.isEmpty());
        } else {
            ASSERT_EQ(selected.size(), 1);
            EXPECT_EQ(selected[0][0].toString(), c.selected);
        }
        // Opening a file neither closes the browser nor changes the folder shown.
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(b->dirPath(), m_root);
        // An opened file stays selected.
        if (!c.selected.isEmpty()) {
            EXPECT_TRUE(view->selectionModel()->isSelected(b->model()->index(rowOf(*b, c.name), 0)));
        }
    }
    // None of the file cases entered a folder.
    EXPECT_TRUE(entered.isEmpty());

    // Folders, also linked ones, are entered.
    selected.clear();
    // The link to a folder is entered under the link's own path, not its target's, and no file is
    // reported as opened.
    doubleClick(view, centreOf(view, *b, "link-to-alpha"));
    ASSERT_TRUE(waitIn(*b, path("link-to-alpha")));
    EXPECT_EQ(entered.last()[0].toString(), path("link-to-alpha"));
    EXPECT_TRUE(selected.isEmpty());

    // ".." goes up, and a file name typed before stays.
    auto single = make(path("Sub dir"), false);
    single->nameEdit()->setText("typed.txt");
    doubleClick(single->visibleView(), centreOf(single->visibleView(), *single, ".."));
    ASSERT_TRUE(waitIn(*single, m_root));
    EXPECT_EQ(single->nameEdit()->text(), "typed.txt");
}

TEST_F(BrowserTest, UrlsAndSelectionsOfFilesShowTheirFolder)
{
    writeFile(path("sub/data.txt"), "1 2\n");
    auto b = make(QString(), false);
    QSignalSpy entered(b.get(), &DirBrowser::dirEntered);
    QSignalSpy highlighted(b.get(), &DirBrowser::fileHighlighted);
    // An empty folder is ignored: no signal is sent and no listing starts.
    b->setDir(QString());
    EXPECT_TRUE(entered.isEmpty());
    EXPECT_FALSE(b->isListing());

    // A URL that names a file shows the file's folder, sends one dirEntered, selects and
    // highlights the file, and puts its bare name into the name edit.
    b->setUrl(QUrl::fromLocalFile(path("sub/data.txt")));
    ASSERT_TRUE(waitIn(*b, path("sub")));
    EXPECT_EQ(entered.size(), 1);
    EXPECT_EQ(entered[0][0].toString(), path("sub"));
    EXPECT_EQ(b->selectedFile(), path("sub/data.txt"));
    EXPECT_EQ(highlighted.last()[0].toString(), path("sub/data.txt"));
    EXPECT_EQ(b->nameEdit()->text(), "data.txt");

    // Whether a name that does not exist is a folder is told by its "/".
    kro::test::ScriptedPrompts prompts;
    prompts->answerMessage(QMessageBox::Ok);  // the listing of that folder fails
    // The trailing "/" marks "new" as a folder: it becomes the folder shown at once. Its listing
    // then fails, the message is answered Ok, and the browser goes back to "sub".
    b->setSelection(path("new/"));
    EXPECT_EQ(b->dirPath(), path("new"));
    ASSERT_TRUE(waitIn(*b, path("sub")));
    // Without a "/" a name that does not exist is taken as a file: its folder is shown and the
    // bare name is put into the name edit.
    b->setSelection(path("sub/new.txt"));
    EXPECT_EQ(b->dirPath(), path("sub"));
    EXPECT_EQ(b->nameEdit()->text(), "new.txt");
}

TEST_F(BrowserTest, SeveralSelectedFilesFillTheNameEditInViewOrder)
{
    writeFile(path("b.txt"));
    writeFile(path("a.txt"));
    writeFile(path("c.txt"));
    QDir().mkpath(path("folder"));
    auto b = make();
    QAbstractItemView* view = b->detailView();
    // "c.txt" is clicked first, then "a.txt" and the folder are added with Ctrl.
    click(view, centreOf(view, *b, "c.txt"));
    click(view, centreOf(view, *b, "a.txt"), Qt::ControlModifier);
    click(view, centreOf(view, *b, "folder"), Qt::ControlModifier);  // folders cannot be selected here
    // The names come in view order (a before c) and not in click order, each quoted and followed
    // by a space.
    EXPECT_EQ(b->nameEdit()->text(), "\"a.txt\" \"c.txt\" ");
    EXPECT_EQ(b->selectedFiles(), QStringList({path("a.txt"), path("c.txt")}));
    EXPECT_FALSE(view->selectionModel()->isSelected(b->model()->index(rowOf(*b, "folder"), 0)));
}

TEST_F(BrowserTest, FiltersNarrowTheListingAndAreNotListedTwice)
{
    // Patterns match names in either case, folders are always listed.
    for (const char* f : {"a.txt", "b.csv", "c.dat", "d.png", "E.TXT", "F.Png", "g.txt.bak"})
        writeFile(path(f));
    QDir().mkpath(path("folder"));
    auto b = make();
    // ";;" separates the two entries. The first entry is selected, and the patterns between its
    // parentheses become the operator's name filter.
    b->setFilters(QStringLiteral("Data Files (*.txt *.csv *.dat);;All Files (*)"));
    ASSERT_TRUE(waitListed(*b));
    EXPECT_EQ(b->fileTypes()->count(), 2);
    EXPECT_EQ(b->selectedFilter(), "Data Files (*.txt *.csv *.dat)");
    EXPECT_EQ(b->fileOperator()->nameFilter(), "*.txt *.csv *.dat");
    // "E.TXT" matches "*.txt" because case is ignored. "g.txt.bak" does not match, since a pattern
    // has to match the whole name. The folder is listed whatever the filter.
    EXPECT_EQ(rows(*b), QStringList({"..", "folder", "a.txt", "b.csv", "c.dat", "E.TXT"}));

    struct Case {
        QString text;
        QString nameFilter;
    };
    // "All Files (*.*)" gives the pattern in its parentheses, and a bare pattern is used as it
    // stands. Empty text leaves the last filter, "*.png", in place.
    for (const Case& c : {Case{"All Files (*.*)", "*.*"}, Case{"*.png", "*.png"}, Case{"", "*.png"}}) {
        b->setFilter(c.text);
        EXPECT_EQ(b->fileOperator()->nameFilter(), c.nameFilter) << c.text.toStdString();
    }
    ASSERT_TRUE(waitListed(*b));
    EXPECT_EQ(rows(*b), QStringList({"..", "folder", "d.png", "F.Png"}));

    // The same bare pattern applied twice adds one entry, so the count goes from 2 to 3, and that
    // entry is selected.
    b->applyFilterText("*.dat");
    b->applyFilterText("*.dat");
    EXPECT_EQ(b->fileTypes()->count(), 3);
    EXPECT_EQ(b->selectedFilter(), "*.dat");
    // Text whose pattern equals that of an entry already in the list selects that entry instead of
    // adding a new one.
    b->applyFilterText("Data (*.txt *.csv *.dat)");  // the same pattern as the first entry
    EXPECT_EQ(b->fileTypes()->count(), 3);
    EXPECT_EQ(b->selectedFilter(), "Data Files (*.txt *.csv *.dat)");
    // A wildcard typed as a name becomes a filter, never a selection.
    b->setUrl(QUrl::fromLocalFile(path("*.csv")));
    ASSERT_TRUE(waitListed(*b));
    EXPECT_EQ(b->selectedFilter(), "*.csv");
    EXPECT_TRUE(b->selectedFile().isEmpty());
    EXPECT_EQ(rows(*b), QStringList({"..", "folder", "b.csv"}));
}

TEST_F(BrowserTest, AFilterTypedIntoThePathBoxIsShownUntilRemoved)
{
    for (const char* f : {"a.dat", "b.txt", "sub/c.dat", "sub/d.txt"})
        writeFile(path(f));
    auto b = make();
    // The bar that reports a filter stays hidden until one is typed.
    EXPECT_TRUE(b->filterBar()->isHidden());
    // A pattern typed into the path box with Return filters the folder shown. It does not try to
    // enter a folder of that name.
    b->pathCombo()->setEditText(QStringLiteral("*.dat"));
    QTest::keyClick(b->pathCombo()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitListed(*b));
    EXPECT_EQ(rows(*b), QStringList({"..", "sub", "a.dat"}));
    EXPECT_TRUE(b->filterBar()->isVisible());
    EXPECT_TRUE(b->filterLabel()->text().contains("*.dat"));
    // In another folder the filter still holds, and says so.
    b->setDir(path("sub"));
    ASSERT_TRUE(waitIn(*b, path("sub")));
    EXPECT_EQ(rows(*b), QStringList({"..", "c.dat"}));
    EXPECT_TRUE(b->filterBar()->isVisible());
    EXPECT_TRUE(b->filterLabel()->text().contains("*.dat"));
    // Show all removes the filter, lists every file again and hides the bar.
    b->showAllButton()->click();
    ASSERT_TRUE(waitListed(*b));
    EXPECT_EQ(rows(*b), QStringList({"..", "c.dat", "d.txt"}));
    EXPECT_TRUE(b->filterBar()->isHidden());
}

TEST_F(BrowserTest, DetailColumnsShowTheirTextsUncutWithRoomToSpare)
{
    writeFile(path("a-name.dat"), "12345");
    QDir().mkpath(path("a folder"));
    ASSERT_TRUE(kro::test::makeLink(QStringLiteral("a folder"), path("link")));
    auto b = make();
    DirBrowserDirListView* view = b->detailView();
    // The view asks for room for Name, Size, Type and Date.
    const int wanted = view->sizeHint().width();
    QHeaderView* header = view->header();
    EXPECT_GE(wanted, DirBrowserDirListView::minimumNameWidth + view->columnWidth(DirEntryModel::SizeColumn) +
                          view->columnWidth(DirEntryModel::TypeColumn) + view->columnWidth(DirEntryModel::DateColumn));
    // Tried at exactly the wanted width and at 300 pixels more, with the window made 40 pixels
    // wider than the view's width.
    for (int width : {wanted, wanted + 300}) {
        b->resize(width + 40, 400);
        QApplication::processEvents();
        SCOPED_TRACE(width);
        for (int c = DirEntryModel::NameColumn; c <= DirEntryModel::DateColumn; ++c) {
            SCOPED_TRACE(c);
            // What the toolkit needs to draw every row and the header uncut.
            EXPECT_LE(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c), view->columnWidth(c));
            EXPECT_LE(header->sectionSizeHint(c), view->columnWidth(c));
            EXPECT_LE(header->sectionViewportPosition(c) + view->columnWidth(c), view->viewport()->width());
        }
    }
    // Room to spare goes to the names.
    const int narrow = view->columnWidth(DirEntryModel::NameColumn);
    b->resize(b->width() + 200, 400);
    QApplication::processEvents();
    EXPECT_EQ(view->columnWidth(DirEntryModel::NameColumn), narrow + 200);
}

TEST_F(BrowserTest, BrowsingAsksForAFolder)
{
    QDir().mkpath(path("picked"));
    auto b = make();
    QSignalSpy entered(b.get(), &DirBrowser::dirEntered);
    kro::test::ScriptedPrompts prompts;
    // The first answer is an empty folder, as when the prompt is cancelled, and nothing is
    // entered.
    prompts->answerDirectory(QString());
    b->browseButton()->click();
    EXPECT_TRUE(entered.isEmpty());
    // The second answer is "picked": the prompt's title is checked, and the folder is entered
    // once.
    prompts->answerDirectory(path("picked"));
    b->browseButton()->click();
    EXPECT_EQ(prompts->asked().back().title, "Set current directory");
    ASSERT_TRUE(waitIn(*b, path("picked")));
    EXPECT_EQ(entered.size(), 1);
}

} // namespace

// A path typed over by mistake (Tab into the path box selects it whole, so
// the first key replaces it) comes back with Escape; Escape again hides.
TEST_F(BrowserTest, EscapeInThePathBoxPutsBackTheFolderShown)
{
    writeFile(path("sub/a.dat"));
    auto b = make(path("sub"));
    QLineEdit* edit = b->pathCombo()->lineEdit();
    // Keyboard focus only moves by Tab in an active window, so the test waits until the window is
    // active.
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.get()));
    b->visibleView()->setFocus(Qt::MouseFocusReason);
    // Tab from the view moves focus to the path box, and the whole path in it is selected.
    QTest::keyClick(b->visibleView(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->pathCombo()->hasFocus(); }, 2000));
    EXPECT_EQ(edit->selectedText(), path("sub"));
    // Because the path was selected, the typed "q" replaces the whole text.
    QTest::keyClicks(edit, QStringLiteral("q"));
    EXPECT_EQ(b->pathCombo()->currentText(), QStringLiteral("q"));
    // The first Escape restores the folder shown, without closing the browser or moving to another
    // folder.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(b->pathCombo()->currentText(), path("sub"));
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->dirPath(), path("sub"));
    // The second Escape, with nothing left to put back, hides the browser.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(b->isVisible());
}
