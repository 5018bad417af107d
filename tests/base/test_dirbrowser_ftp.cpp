// Folders on an FTP server in the directory browser, against a real
// pyftpdlib server on loopback started and stopped by each test: listing as
// entries arrive, navigation, logins, failures that leave the folder before
// shown, Stop, what is not offered and why, and copying to a local folder.
#include "base/ftpfolder.h"
#include "base/fdprogressdialog.h"
#include "browser_fixture.h"
#include "platform/ftpclient.h"
#include "support/fakeftp.h"
#include "support/files.h"
#include "support/ftppeers.h"
#include "support/scratchmount.h"
#include "support/webpeers.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QToolButton>

#include <memory>
#include <vector>

#include <unistd.h>

namespace {

using kro::test::FtpServer;
using kro::test::readFile;
using kro::test::writeFile;

class RemoteFolder : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // If the temporary folder could not be made, every path from served() would be wrong, so
        // the test stops here before its body runs.
        ASSERT_TRUE(m_served.isValid());
        // Kept so that TearDown can put it back. Several tests lower the timeout through the free
        // setter kro::setFtpTimeoutMs, and a lowered value would otherwise stay for the tests that
        // run after them.
        m_savedTimeout = kro::ftpTimeoutMs();
    }
    void TearDown() override
    {
        kro::setFtpTimeoutMs(m_savedTimeout);
        BrowserTest::TearDown();
    }
    // Whatever writeFile puts at this path sits in the folder the server serves, so it shows up in
    // the server's listings.
    QString served(const QString& name) const { return m_served.filePath(name); }
    // Thin wrapper over FtpServer::address. Going by its use below, an empty path gives the root
    // address ending in '/', and login is text such as "kro:s3cret@" or "kro@" placed before the
    // host.
    static QString address(const FtpServer& s, const QString& path = QString(), const QString& login = QString())
    {
        return s.address(path, login);
    }
    // Types an address into the path box and presses Return.
    static void type(DirBrowser& b, const QString& text)
    {
        QLineEdit* edit = b.pathCombo()->lineEdit();
        edit->setFocus();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
        // Lets the browser react to the Return before the caller checks its state.
        QCoreApplication::processEvents();
    }
    static bool waitRemote(DirBrowser& b, const QString& dir)
    {
        // Waits up to 30 s until no listing runs and the browser shows exactly dir. A listing that
        // fails and goes back to the local folder never matches dir, so it returns false after the
        // full wait.
        return QTest::qWaitFor([&] { return !b.isListing() && b.dirPath() == dir; }, 30000);
    }

    QTemporaryDir m_served;
    int m_savedTimeout = 30000;
};

void rightClickEntry(DirBrowser& b, const QString& name)
{
    // The view shown at the moment, detail or other, because the context menu has to reach the
    // widget the user would click.
    QAbstractItemView* view = b.visibleView();
    const QModelIndex i = b.model()->index(b.model()->rowOf(name), 0);
    // Scrolled into view first, so that visualRect gives a point inside the viewport even for rows
    // further down the list.
    view->scrollTo(i);
    const QPoint at = view->visualRect(i).center();
    // A context menu event needs the point both in viewport terms and on screen, so the same
    // centre is mapped to global coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
}

TEST_F(RemoteFolder, ATypedAddressListsTheFolderWithSizesDatesTypesAndAwkwardNames)
{
    // These names test escaping: a blank, letters outside ASCII, and '#' and '%', which mean
    // something of their own in an address.
    const QString blank = QStringLiteral("data file 1.dat");
    const QString letters = QString::fromUtf8("M\xC3\xBCller \xC3\x9F \xE6\x97\xA5.txt");
    const QString odd = QStringLiteral("a#1%.dat");
    writeFile(served(blank), "12345");
    writeFile(served(letters), "abc");
    writeFile(served(odd), "1 2\n");
    // A dot name that the listing at the root below must leave out.
    writeFile(served(".hidden"), "x");
    writeFile(served("Sub dir/inner.txt"), "inner");
    // A file in the local start folder, used at the end to check that Back really reached this
    // computer again.
    writeFile(path("local.dat"), "1 2\n");
    FtpServer server(m_served.path());
    KRO_START_FTP_SERVER(server);

    auto b = make();
    QSignalSpy entered(b.get(), &DirBrowser::dirEntered);
    type(*b, address(server));
    ASSERT_TRUE(waitRemote(*b, address(server))) << qPrintable(b->statusText());
    EXPECT_TRUE(b->isRemote());
    ASSERT_FALSE(entered.isEmpty());
    EXPECT_EQ(entered.last()[0].toString(), address(server));
    // At the server's root: no way up, entries sorted, hidden ones left out.
    EXPECT_EQ(rows(*b), QStringList({"Sub dir", odd, blank, letters}));
    EXPECT_FALSE(b->cdUpButton()->isEnabled());
    EXPECT_FALSE(b->newFolderButton()->isEnabled());
    // "12345" is 5 bytes, so the size column has to show the byte count as the server gave it.
    EXPECT_EQ(cell(*b, blank, DirEntryModel::SizeColumn), "5");
    EXPECT_EQ(cell(*b, letters, DirEntryModel::SizeColumn), "3");
    EXPECT_EQ(cell(*b, blank, DirEntryModel::TypeColumn), "File");
    EXPECT_EQ(cell(*b, "Sub dir", DirEntryModel::TypeColumn), "Dir");
    // writeFile leaves the served file writable on disk, yet the column says Read-only for it.
    EXPECT_EQ(cell(*b, blank, DirEntryModel::AttributesColumn), "Read-only");
    // The date has to match the text the browser makes from the served file's own local
    // information, so the listing's time must turn into the same text.
    EXPECT_EQ(cell(*b, blank, DirEntryModel::DateColumn),
              dateText(dirEntryFromFileInfo(QFileInfo(served(blank)))));
    // Four entries: the folder and three files, with ".hidden" not counted.
    EXPECT_TRUE(b->statusText().contains(QStringLiteral("4 entries"))) << qPrintable(b->statusText());
    EXPECT_TRUE(b->statusText().contains(QStringLiteral("read-only"))) << qPrintable(b->statusText());
    // The entries' addresses are escaped as addresses are, and lead back to
    // the same names.
    EXPECT_EQ(QUrl(b->entryPath(odd)).fileName(), odd);
    // The name outside ASCII has to come back unchanged from the escaped address as well.
    EXPECT_EQ(QUrl(b->entryPath(letters)).fileName(), letters);

    // Double-click goes in; the way up is first.
    doubleClick(b->visibleView(), centreOf(b->visibleView(), *b, "Sub dir"));
    // The address of the subfolder as the browser reports it in dirPath, with the blank kept in
    // the text.
    const QString sub = address(server, QStringLiteral("Sub dir"));
    ASSERT_TRUE(waitRemote(*b, sub)) << qPrintable(b->statusText());
    // Below the root, ".." appears as the first row.
    EXPECT_EQ(rows(*b), QStringList({"..", "inner.txt"}));
    // The status starts with the folder's address and uses the singular form for one entry.
    EXPECT_TRUE(b->statusText().startsWith(sub + QStringLiteral(": 1 entry. "))) << qPrintable(b->statusText());
    EXPECT_TRUE(b->cdUpButton()->isEnabled());
    EXPECT_EQ(b->pathCombo()->currentText(), sub);
    // Up, Back and the way back to this computer.
    b->cdUpButton()->click();
    ASSERT_TRUE(waitRemote(*b, address(server)));
    b->backButton()->click();
    ASSERT_TRUE(waitRemote(*b, sub));
    doubleClick(b->visibleView(), centreOf(b->visibleView(), *b, ".."));
    ASSERT_TRUE(waitRemote(*b, address(server)));
    // The history still begins with the local folder, with a trailing slash, so Back can leave the
    // server.
    EXPECT_EQ(b->history().first(), m_root + QLatin1Char('/'));
    // Steps Back until the browser is no longer remote. Each step waits for its listing, and the
    // loop stops at the latest when Back is disabled.
    while (b->backButton()->isEnabled() && b->isRemote()) {
        b->backButton()->click();
        ASSERT_TRUE(waitListed(*b));
    }
    EXPECT_FALSE(b->isRemote());
    EXPECT_EQ(b->dirPath(), m_root);
    // A local folder shows an empty status, so the remote folder's status text does not stay
    // behind.
    EXPECT_TRUE(b->statusText().isEmpty());
    EXPECT_EQ(rows(*b), QStringList({"..", "local.dat"}));
}

// A server that lists links without their kinds and a name with a CR in
// it (pyftpdlib's LIST, as vsftpd's): a link to a folder is a folder, the
// name shows whole.
TEST_F(RemoteFolder, LinksShowTheKindsOfTheirTargetsAndANameWithACrShowsWhole)
{
    writeFile(served("sub/inner.txt"), "inner");
    writeFile(served("data.dat"), "1 2\n");
    writeFile(served("cr\rname.dat"), "3 4\n");
    // The links are relative and lie inside the served folder: one to the folder "sub" and one to
    // the file "data.dat".
    ASSERT_TRUE(QFile::link(QStringLiteral("sub"), served("linkdir")));
    ASSERT_TRUE(QFile::link(QStringLiteral("data.dat"), served("link.dat")));
    kro::test::TweakedFtpServer server(m_served.path(), {.mlsd = false});
    KRO_START_FTP_SERVER(server);

    auto b = make();
    type(*b, server.address());
    ASSERT_TRUE(waitRemote(*b, server.address())) << qPrintable(b->statusText());
    const QString cr = QStringLiteral("cr\rname.dat");
    // The link to a folder sorts among the folders, before "sub". Among the files, "cr\rname.dat"
    // comes first because 'c' sorts before 'd'.
    EXPECT_EQ(rows(*b), QStringList({"linkdir", "sub", cr, "data.dat", "link.dat"}));
    EXPECT_EQ(cell(*b, "linkdir", DirEntryModel::TypeColumn), "Symlink to Directory");
    EXPECT_EQ(cell(*b, "link.dat", DirEntryModel::TypeColumn), "Symlink to File");
    // The rows keep the real CR in the name, but the name column shows another character in its
    // place.
    EXPECT_EQ(cell(*b, cr, DirEntryModel::NameColumn), QString::fromUtf8("cr\xE2\x90\x8Dname.dat"));
    // "3 4\n" is 4 bytes, so the size is read correctly even with the CR in the name.
    EXPECT_EQ(cell(*b, cr, DirEntryModel::SizeColumn), "4");

    // The linked folder opens as a folder.
    doubleClick(b->visibleView(), centreOf(b->visibleView(), *b, "linkdir"));
    // The link opens at its own address, not at the address of its target "sub".
    ASSERT_TRUE(waitRemote(*b, server.address(QStringLiteral("linkdir")))) << qPrintable(b->statusText());
    EXPECT_EQ(rows(*b), QStringList({"..", "inner.txt"}));
}

TEST_F(RemoteFolder, SortAndFiltersWorkAsOnLocalFolders)
{
    // Sizes 3000, 1 and 200 bytes, plus a folder that holds one empty file.
    writeFile(served("big.dat"), QByteArray(3000, 'x'));
    writeFile(served("small.txt"), "1");
    writeFile(served("Mid.dat"), QByteArray(200, 'y'));
    writeFile(served("folder/x"), "");
    FtpServer server(m_served.path());
    KRO_START_FTP_SERVER(server);
    auto b = make();
    b->setDir(address(server));
    ASSERT_TRUE(waitRemote(*b, address(server))) << qPrintable(b->statusText());
    // Name order here ignores case. By byte value, "Mid" would come before "big", because 'M'
    // sorts before 'b'.
    EXPECT_EQ(rows(*b), QStringList({"folder", "big.dat", "Mid.dat", "small.txt"}));
    // Ascending by size gives 1, 200, 3000 bytes. The folder stays first in both directions.
    b->detailView()->setSorting(DirEntryModel::SizeColumn, true);
    EXPECT_EQ(rows(*b), QStringList({"folder", "small.txt", "Mid.dat", "big.dat"}));
    b->detailView()->setSorting(DirEntryModel::SizeColumn, false);
    EXPECT_EQ(rows(*b), QStringList({"folder", "big.dat", "Mid.dat", "small.txt"}));
    // Back to ascending name order, so the filtered rows below can be compared by name.
    b->detailView()->setSorting(DirEntryModel::NameColumn, true);
    // A filter shows the matching files and every folder.
    b->setFilter(QStringLiteral("Data (*.dat)"));
    // Waits in case setting the filter starts a new listing from the server.
    ASSERT_TRUE(waitRemote(*b, address(server)));
    EXPECT_EQ(rows(*b), QStringList({"folder", "big.dat", "Mid.dat"}));
    // The filter bar shows while a filter is set, and Show all clears the filter.
    EXPECT_TRUE(b->filterBar()->isVisibleTo(b.get()));
    b->showAllButton()->click();
    ASSERT_TRUE(waitRemote(*b, address(server)));
    // Four rows again: the folder and all three files.
    EXPECT_EQ(rows(*b).size(), 4);
}

TEST_F(RemoteFolder, AUserLogsInAndNoPasswordIsShown)
{
    writeFile(served("private.dat"), "1 2\n");
    writeFile(served("inner/deeper.dat"), "3 4\n");
    // This server takes only the user kro with the password s3cret.
    FtpServer server(m_served.path(), QStringLiteral("kro"), QStringLiteral("s3cret"));
    KRO_START_FTP_SERVER(server);
    auto b = make();
    type(*b, address(server, QString(), QStringLiteral("kro:s3cret@")));
    // The address the browser should report keeps the user but leaves out the password.
    const QString shown = address(server, QString(), QStringLiteral("kro@"));
    ASSERT_TRUE(waitRemote(*b, shown)) << qPrintable(b->statusText());
    EXPECT_EQ(rows(*b), QStringList({"inner", "private.dat"}));
    // Deeper folders and the way back log in with the password given once.
    doubleClick(b->visibleView(), centreOf(b->visibleView(), *b, "inner"));
    // shown ends with '/', so appending "inner" gives the subfolder's address.
    ASSERT_TRUE(waitRemote(*b, shown + QStringLiteral("inner"))) << qPrintable(b->statusText());
    EXPECT_EQ(rows(*b), QStringList({"..", "deeper.dat"}));
    // Going up needs a fresh login as well, which can only work with the password kept from the
    // first typed address.
    b->cdUpButton()->click();
    ASSERT_TRUE(waitRemote(*b, shown)) << qPrintable(b->statusText());
    // Neither the path box items nor the history may hold the password anywhere.
    for (int i = 0; i < b->pathCombo()->count(); ++i)
        EXPECT_FALSE(b->pathCombo()->itemText(i).contains(QStringLiteral("s3cret")));
    for (const QString& h : b->history())
        EXPECT_FALSE(h.contains(QStringLiteral("s3cret")));
}

TEST_F(RemoteFolder, ARefusedLoginEndsTheListingInTheStatusAndLeavesTheFolderBefore)
{
    writeFile(served("private.dat"), "1 2\n");
    writeFile(path("here.dat"), "1 2\n");
    FtpServer server(m_served.path(), QStringLiteral("kro"), QStringLiteral("s3cret"));
    KRO_START_FTP_SERVER(server);
    auto b = make();
    // Two refusals: a wrong password, and no login at all at a server that only takes the user
    // kro.
    for (const QString& login : {QStringLiteral("kro:wrong@"), QString()}) {
        SCOPED_TRACE(login.toStdString());
        type(*b, address(server, QString(), login));
        // The listing has to end with the browser local again, meaning it went back to the folder
        // shown before.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !b->isListing() && !b->isRemote(); }, 30000));
        EXPECT_EQ(b->dirPath(), m_root);
        EXPECT_EQ(rows(*b), QStringList({"..", "here.dat"}));
        EXPECT_TRUE(b->statusText().contains(QStringLiteral("refused"))) << qPrintable(b->statusText());
        // The status names the refusal but never repeats the wrong password.
        EXPECT_FALSE(b->statusText().contains(QStringLiteral("wrong")));
        // The path box shows the local folder again, not the refused address.
        EXPECT_EQ(b->pathCombo()->currentText(), m_root);
    }
}

TEST_F(RemoteFolder, TenThousandEntriesShowAsTheyArrive)
{
    for (int i = 0; i < 10000; ++i)
        writeFile(served(QStringLiteral("entry%1.dat").arg(9999 - i, 5, 10, QLatin1Char('0'))), "");
    FtpServer server(m_served.path());
    KRO_START_FTP_SERVER(server);
    auto b = make();
    // The rows shown each time new ones arrive, and whether the listing
    // still ran then.
    std::vector<std::pair<int, bool>> seen;
    QObject::connect(b->model(), &QAbstractItemModel::rowsInserted, b.get(),
                     [&] { seen.emplace_back(b->model()->count(), b->isListing()); });
    b->setDir(address(server));
    ASSERT_TRUE(waitRemote(*b, address(server))) << qPrintable(b->statusText());
    // More than ten insertions show that the rows arrived in many batches, not all at once.
    ASSERT_GT(seen.size(), 10u);
    EXPECT_LT(seen.front().first, 10000) << "the first entries show before the last arrive";
    // The first batch came while the listing was still running.
    EXPECT_TRUE(seen.front().second);
    EXPECT_EQ(seen.back().first, 10000);
    // Sorted when the listing ended.
    ASSERT_EQ(b->model()->count(), 10000);
    // Once the listing has ended, the rows are in ascending name order.
    EXPECT_EQ(b->model()->item(0).info.name, "entry00000.dat");
    EXPECT_EQ(b->model()->item(9999).info.name, "entry09999.dat");
}

// A listing too large to sort while the window waits: its rows show as
// they arrive, can be selected meanwhile, and when it ends every entry is
// shown sorted with the selection and the current entry kept.
TEST_F(RemoteFolder, ALargeListingEndsSortedAndKeepsTheSelectionMadeWhileItArrived)
{
    // 10000 above the browser's own threshold, so this listing is sorted in the background.
    const int count = DirBrowser::backgroundSortFrom + 10000;
    // Names entry0000000.dat ... in a scrambled order.
    kro::test::FakeFtpServer server(kro::test::FakeFtpServer::Huge, count);
    KRO_START_FTP_SERVER(server);
    auto b = make();
    // When the first rows show, two of them are picked (the first one,
    // then the second with Ctrl, which makes it current).
    QItemSelectionModel* selection = b->detailView()->selectionModel();
    QString first, second;
    bool pickedWhileListing = false;
    // Declared after the captured locals, so it is destroyed first and takes the connection with
    // it before they go.
    QObject watch;
    QObject::connect(b->model(), &QAbstractItemModel::rowsInserted, &watch, [&] {
        // Acts only once, on the first insertion that brings at least two rows.
        if (!first.isEmpty() || b->model()->count() < 2)
            return;
        pickedWhileListing = b->isListing();
        first = b->model()->item(0).info.name;
        second = b->model()->item(1).info.name;
        // Row 0 is selected first. setCurrentIndex with Select then adds row 1 and makes it the
        // current row, as Ctrl-click does.
        selection->select(b->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->setCurrentIndex(b->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    });
    b->setDir(server.address());
    ASSERT_TRUE(waitRemote(*b, server.address())) << qPrintable(b->statusText());
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(pickedWhileListing);

    QStringList expected;
    // Seven padded digits match the fake server's names, for example i = 42 gives
    // "entry0000042.dat".
    for (int i = 0; i < count; ++i)
        expected << QStringLiteral("entry%1.dat").arg(i, 7, 10, QLatin1Char('0'));
    EXPECT_EQ(rows(*b), expected);
    QStringList selected;
    // The rows moved during sorting, so the selection is checked by name and not by row number.
    for (const QModelIndex& i : selection->selectedRows())
        selected << b->model()->item(i.row()).info.name;
    selected.sort();
    QStringList picked = {first, second};
    picked.sort();
    EXPECT_EQ(selected, picked);
    ASSERT_TRUE(selection->currentIndex().isValid());
    // The current index has to follow the entry "second" to its sorted row.
    EXPECT_EQ(b->model()->item(selection->currentIndex().row()).info.name, second);
    EXPECT_TRUE(b->statusText().contains(QStringLiteral("%1 entries").arg(count))) << qPrintable(b->statusText());
}

TEST_F(RemoteFolder, FailuresEndTheListingInTheStatusAndLeaveTheFolderBefore)
{
    writeFile(served("plain.txt"), "x");
    writeFile(path("here.dat"), "1 2\n");
    FtpServer server(m_served.path());
    KRO_START_FTP_SERVER(server);
    quint16 closed = 0;
    {
        // Listening on port 0 takes a free port. The probe closes at the end of the block, so
        // nothing in this test listens on that port afterwards.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closed = probe.serverPort();
    }
    // With 1500 ms the timeout case ends quickly. The status expected further down states it as 2
    // s.
    kro::setFtpTimeoutMs(1500);
    auto b = make();
    struct Case {
        QString address;
        QString says;
    };
    // Each case pairs an address with the text the status must contain.
    const Case cases[] = {
        // The server's own reason.
        {address(server, QStringLiteral("missing/")),
         QStringLiteral("refused to list /missing/: 550 No such file or directory.")},
        {address(server, QStringLiteral("plain.txt/")), QStringLiteral("refused to list /plain.txt/: 550 Not a directory.")},
        {QStringLiteral("ftp://127.0.0.1:%1/").arg(closed), QStringLiteral("refused")},
        // Not a host name: refused before any query leaves the machine.
        {QStringLiteral("ftp://no-such-host.0/"), QStringLiteral("Host no-such-host.0 not found.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        // No message box: the status tells (the test prompter fails any).
        type(*b, c.address);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !b->isListing() && !b->isRemote(); }, 30000));
        EXPECT_EQ(b->dirPath(), m_root);
        EXPECT_EQ(rows(*b), QStringList({"..", "here.dat"}));
        EXPECT_TRUE(b->statusText().startsWith(QStringLiteral("Listing ftp://"))) << qPrintable(b->statusText());
        EXPECT_TRUE(b->statusText().contains(c.says)) << qPrintable(b->statusText());
    }

    // A server that stops answering: a folder of the server stays shown.
    b->setDir(address(server));
    ASSERT_TRUE(waitRemote(*b, address(server)));
    // With the server paused, a new reading of a folder already shown ends in a timeout. Unlike
    // the cases above, the folder stays on screen.
    server.pause();
    b->rereadDir();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->isListing(); }, 30000));
    EXPECT_EQ(b->dirPath(), address(server));
    // No ".." row, because the served folder is the server's root.
    EXPECT_EQ(rows(*b), QStringList({"plain.txt"}));
    EXPECT_TRUE(b->statusText().contains(QStringLiteral("did not answer within 2 s"))) << qPrintable(b->statusText());
    server.resume();
}

TEST_F(RemoteFolder, AServerThatStopsAnsweringWhileListingLeavesTheFolderBefore)
{
    for (int i = 0; i < 10000; ++i)
        writeFile(served(QStringLiteral("entry%1.dat").arg(i, 5, 10, QLatin1Char('0'))), "");
    writeFile(path("here.dat"), "1 2\n");
    FtpServer server(m_served.path());
    KRO_START_FTP_SERVER(server);
    kro::setFtpTimeoutMs(1500);
    auto b = make();
    // The server stops when the first entries have arrived.
    QObject::connect(b->model(), &QAbstractItemModel::rowsInserted, b.get(), [&] {
        // The first remote rows pause the server, so the rest of the listing never comes.
        if (b->isRemote())
            server.pause();
    });
    b->setDir(address(server));
    // The half-received listing is thrown away: the browser ends up local, not remote with a
    // partial folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->isListing() && !b->isRemote(); }, 30000));
    ASSERT_TRUE(waitIn(*b, m_root));
    // Only the local folder's rows show; none of the remote rows that had arrived are left.
    EXPECT_EQ(rows(*b), QStringList({"..", "here.dat"}));
    EXPECT_TRUE(b->statusText().contains(QStringLiteral("did not answer"))) << qPrintable(b->statusText());
    server.resume();
}

TEST_F(RemoteFolder, StopEndsAListingThatWaitsAndKeepsWhatArrived)
{
    writeFile(served("a.dat"), "1");
    writeFile(path("here.dat"), "1 2\n");
    FtpServer server(m_served.path());
    KRO_START_FTP_SERVER(server);
    auto b = make();
    // Paused before the listing starts, so the listing can make no progress until Stop.
    server.pause();
    b->setDir(address(server));
    // The wait cursor shows, and Stop once the listing takes a while.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->stopButton()->isVisibleTo(b.get()); }, 5000));
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(rows(*b), QStringList({"..", "here.dat"})) << "the folder before stays shown while nothing arrived";
    EXPECT_FALSE(b->visibleView()->isEnabled()) << "greyed: its entries are not the folder being listed";
    // The click has immediate effect: the view is enabled again, the wait cursor is gone and the
    // browser is local, all checked without waiting.
    b->stopButton()->click();
    EXPECT_TRUE(b->visibleView()->isEnabled());
    EXPECT_FALSE(b->isListing());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(b->isRemote());
    EXPECT_EQ(b->dirPath(), m_root);
    EXPECT_FALSE(b->stopButton()->isVisibleTo(b.get()));
    EXPECT_TRUE(b->statusText().contains(QStringLiteral("stopped"))) << qPrintable(b->statusText());
    // Nothing of the stopped listing arrives later: neither its entries
    // nor its end, once the server sends them.
    bool reported = false;
    // The connections go with `watch`, before `reported` does.
    QObject watch;
    // Any later signal, from the operator or from the model, would mark that the stopped listing
    // still reports something.
    QObject::connect(b->remoteOperator(), &FolderOperator::newChildren, &watch, [&] { reported = true; });
    QObject::connect(b->remoteOperator(), &FolderOperator::finished, &watch, [&] { reported = true; });
    QObject::connect(b->model(), &QAbstractItemModel::modelReset, &watch, [&] { reported = true; });
    QObject::connect(b->model(), &QAbstractItemModel::rowsInserted, &watch, [&] { reported = true; });
    server.resume();
    // Three seconds after the resume with no signal show that the stopped listing's results are
    // dropped.
    EXPECT_FALSE(QTest::qWaitFor([&] { return reported; }, 3000));
    EXPECT_EQ(rows(*b), QStringList({"..", "here.dat"})) << "nothing of the stopped listing arrives later";
}

TEST_F(RemoteFolder, WhatWouldChangeTheServerIsNotOfferedAndTheStatusSaysWhy)
{
    writeFile(served("data.dat"), "1 2\n");
    writeFile(served("run.krs"), "title x\n");
    writeFile(served("sub/x.dat"), "1 2\n");
    // The server would take files: only the browser keeps them off it.
    FtpServer server(m_served.path(), QString(), QString(), true);
    KRO_START_FTP_SERVER(server);
    auto b = make();
    b->setDir(address(server));
    ASSERT_TRUE(waitRemote(*b, address(server))) << qPrintable(b->statusText());
    {
        // The prompter records every menu it is shown and answers this one with an empty choice.
        // Going by the test's name, the items in parentheses below are the ones not offered.
        kro::test::ScriptedPrompts prompts;
        prompts->answerMenu(QString());
        // The status is cleared first, so whatever it says afterwards comes from the right-click.
        b->showStatus(QString());
        rightClickEntry(*b, "data.dat");
        // The menu as recorded: its items joined by line breaks, with "-" as a separator.
        EXPECT_EQ(prompts->asked().back().text, "Plot\n-\n(View/Edit)\n(Rename)\n(Delete)");
        EXPECT_TRUE(b->statusText().contains(QStringLiteral("read-only"))) << qPrintable(b->statusText());
        prompts->answerMenu(QString());
        rightClickEntry(*b, "run.krs");
        EXPECT_EQ(prompts->asked().back().text, "(Run)\n-\n(Edit)\n(Rename)\n(Delete)");
        EXPECT_TRUE(b->statusText().contains(QStringLiteral("Scripts and images"))) << qPrintable(b->statusText());
        prompts->answerMenu(QString());
        // A folder gets the same menu as a data file.
        rightClickEntry(*b, "sub");
        EXPECT_EQ(prompts->asked().back().text, "Plot\n-\n(View/Edit)\n(Rename)\n(Delete)");
    }
    // Delete asks nothing (the test prompter would fail) and says why.
    b->showStatus(QString());
    b->detailView()->setFocus();
    // NoUpdate makes data.dat the current entry without changing the selection, and that entry is
    // the one Delete would act on.
    b->detailView()->selectionModel()->setCurrentIndex(b->model()->index(b->model()->rowOf("data.dat"), 0),
                                                       QItemSelectionModel::NoUpdate);
    QTest::keyClick(b->detailView(), Qt::Key_Delete);
    EXPECT_TRUE(b->statusText().contains(QStringLiteral("read-only")));
    b->showStatus(QString());
    // Called directly because the button is disabled in a remote folder (see the first test).
    b->newFolderClicked();
    EXPECT_TRUE(b->statusText().contains(QStringLiteral("read-only")));
    // Double-clicking a script runs nothing.
    QSignalSpy selected(b.get(), &DirBrowser::fileSelected);
    doubleClick(b->visibleView(), centreOf(b->visibleView(), *b, "run.krs"));
    // A script is not reported, and the status says why.
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_TRUE(b->statusText().contains(QStringLiteral("Scripts and images")));
    // A data file is reported by its address.
    doubleClick(b->visibleView(), centreOf(b->visibleView(), *b, "data.dat"));
    ASSERT_EQ(selected.size(), 1);
    // The data file is reported by its ftp address, not by a local path.
    EXPECT_EQ(selected[0][0].toString(), address(server, QStringLiteral("data.dat")));

    // A drop into the server's folder is not tried.
    writeFile(path("local.dat"), "5 6\n");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path("local.dat"))});
    QAbstractItemView* view = b->visibleView();
    // Near the bottom-left corner, below the rows, so the drop would target the folder itself.
    const QPoint empty(5, view->viewport()->height() - 5);
    QDragEnterEvent enter(empty, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    // The view refuses the drag as soon as it enters.
    EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);
    b->showStatus(QString());
    const QPoint folder = centreOf(view, *b, "sub");
    bool started = false;
    QObject watch; // the connection goes before `started` does
    QObject::connect(b->remoteOperator(), &FolderOperator::start, &watch, [&] { started = true; });
    // Dropped straight onto the "sub" entry without an enter event first, to check the drop path
    // on its own.
    QDropEvent drop(folder, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    EXPECT_TRUE(b->statusText().contains(QStringLiteral("read-only")));
    // An upload would start an operation and put the file on the server.
    EXPECT_FALSE(QTest::qWaitFor([&] { return started || QFileInfo::exists(served("sub/local.dat")); }, 3000));
    EXPECT_FALSE(QFileInfo::exists(served("sub/local.dat")));
}

TEST_F(RemoteFolder, DraggedToALocalFolderAFileIsCopiedWholeWithProgress)
{
    QByteArray data;
    // 24 << 20 is 25,165,824 bytes.
    data.reserve(24 << 20);
    for (int i = 0; i < (24 << 20); ++i)
        data.append(char((i * 7 + i / 251) & 0xff));
    writeFile(served("pub/all bytes.bin"), data);
    QDir().mkpath(path("into"));
    FtpServer server(m_served.path());
    KRO_START_FTP_SERVER(server);
    auto b = make();
    // Given with a trailing "pub/". The browser's dirPath has no trailing slash, which is why the
    // wait compares with "pub".
    b->setDir(address(server, QStringLiteral("pub/")));
    ASSERT_TRUE(waitRemote(*b, address(server, QStringLiteral("pub")))) << qPrintable(b->statusText());

    // The drag carries the file's address and offers a copy only.
    QAbstractItemView* view = b->detailView();
    const QPoint from = centreOf(view, *b, "all bytes.bin");
    click(view, from);
    // dragOut returns the dragged addresses and the actions the drag offered.
    const auto [dragged, offered] = dragOut(view, from);
    ASSERT_EQ(dragged.size(), 1);
    EXPECT_EQ(dragged[0].scheme(), "ftp");
    EXPECT_EQ(dragged[0].fileName(), "all bytes.bin");
    // Only copying is offered: the drag never offers to move a file off the server.
    EXPECT_EQ(offered, Qt::DropActions(Qt::CopyAction));

    // Held over Back, the drag goes back to the local folder.
    QMimeData payload;
    payload.setUrls(dragged);
    // The drag is held over the Back button until the browser is back in the local folder m_root.
    ASSERT_TRUE(holdOverBack(*b, &payload, m_root));

    // Dropped on a folder there, it is copied with the progress dialog.
    bool dialogSeen = false;
    QObject::connect(b->localOperator(), &FolderOperator::dataTransferProgress, b.get(),
                     [&] { dialogSeen = dialogSeen || b->progressDialog(); });
    const QPoint target = centreOf(b->detailView(), *b, "into");
    // Enter and move events come before the drop, as they do in a real drag.
    QDragEnterEvent enter(target, Qt::CopyAction | Qt::MoveAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b->detailView()->viewport(), &enter);
    QDragMoveEvent over(target, Qt::CopyAction | Qt::MoveAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b->detailView()->viewport(), &over);
    // Even asked to move, nothing goes from the server.
    QDropEvent drop(target, Qt::CopyAction | Qt::MoveAction, &payload, Qt::LeftButton, Qt::NoModifier);
    // A move is requested, yet the check at the end shows the served file is still there.
    drop.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(b->detailView()->viewport(), &drop);
    const QString copy = path("into/all bytes.bin");
    // Up to 60 s for the copy to finish and for the dialog to close.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(copy) && !b->progressDialog(); }, 60000));
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(readFile(copy), data);
    EXPECT_EQ(QDir(path("into")).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no partial file stays";
    EXPECT_TRUE(QFileInfo::exists(served("pub/all bytes.bin")));
}

TEST_F(RemoteFolder, ACopyFromAServerCancelledOnItsWayLeavesNothing)
{
    // 64 << 20 is 67,108,864 bytes, large enough for the copy to still be running when Cancel
    // comes.
    writeFile(served("big.bin"), QByteArray(64 << 20, 'k'));
    QDir().mkpath(path("into"));
    FtpServer server(m_served.path());
    KRO_START_FTP_SERVER(server);
    auto b = make();
    QMimeData payload;
    payload.setUrls({QUrl(address(server, QStringLiteral("big.bin")))});
    // The server stops once the copy is under way; Cancel ends it.
    QObject::connect(b->localOperator(), &FolderOperator::dataTransferProgress, b.get(), [&] { server.pause(); });
    const QPoint target = centreOf(b->detailView(), *b, "into");
    QDragEnterEvent enter(target, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b->detailView()->viewport(), &enter);
    QDropEvent drop(target, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b->detailView()->viewport(), &drop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->progressDialog() != nullptr; }, 30000));
    // The dialog's cancel button is found by its object name.
    b->progressDialog()->findChild<QPushButton*>(QStringLiteral("qt_cancel_btn"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->progressDialog(); }, 5000));
    // Resumed only after the dialog has gone, so the worker can get past its stalled read.
    server.resume();
    // The worker ends soon and takes what it wrote with it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QDir(path("into")).entryList(QDir::Files | QDir::Hidden).isEmpty(); },
                                10000))
        << qPrintable(QDir(path("into")).entryList(QDir::Files | QDir::Hidden).join(' '));
    // The full name must be gone too, not only hidden partial files.
    EXPECT_FALSE(QFileInfo::exists(path("into/big.bin")));
}

// Drops the address on a folder entry of the browser's detail view.
void dropOnFolder(DirBrowser& b, const QString& address, const QString& folder)
{
    QMimeData payload;
    payload.setUrls({QUrl(address)});
    QAbstractItemView* view = b.detailView();
    const QModelIndex i = b.model()->index(b.model()->rowOf(folder), 0);
    const QPoint target = view->visualRect(i).center();
    // Only enter and drop events are sent, with no move in between. The target is the folder row's
    // centre.
    QDragEnterEvent enter(target, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDropEvent drop(target, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
}

// Hidden files are listed too, so a partial file with a dot name would still be counted.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

// The byte count the dialog shows for a copy of unknown size.
qint64 bytesShown(const FDProgressDialog* dialog)
{
    const QLabel* label = dialog->findChild<QLabel*>(QStringLiteral("qt_bytes_lbl"));
    // The first word of the label is taken as the count. Without the label the result is -1, and
    // text that is not a number reads as 0.
    return label ? label->text().section(QLatin1Char(' '), 0, 0).toLongLong() : -1;
}

TEST_F(RemoteFolder, AFileOfUnknownSizeShowsTheBytesSoFarAndCancelLeavesNothing)
{
    // No size, and bytes without end (bounded at 1 GB should all else fail).
    kro::test::FakeFtpServer server(kro::test::FakeFtpServer::Endless, qint64(1) << 30);
    KRO_START_FTP_SERVER(server);
    QDir().mkpath(path("into"));
    auto b = make();
    dropOnFolder(*b, server.address(QStringLiteral("endless.bin")), QStringLiteral("into"));
    // Without the dialog there is no Cancel, so the message shows the status instead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->progressDialog() != nullptr; }, 30000))
        << "no progress dialog, so no Cancel: " << qPrintable(b->statusText());
    FDProgressDialog* dialog = b->progressDialog();
    EXPECT_TRUE(dialog->isVisible());
    // The bars cannot tell a share of an unknown total: they run to and fro,
    // and a line counts the bytes, growing as they come.
    EXPECT_EQ(dialog->readBar()->maximum(), 0);
    EXPECT_EQ(dialog->writeBar()->maximum(), 0);
    const qint64 first = bytesShown(dialog);
    EXPECT_GE(first, 0);
    // Waits for more than 1 << 20 = 1,048,576 bytes past the first reading. The dialog is fetched
    // again each time in case it has closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->progressDialog() && bytesShown(b->progressDialog()) > first + (1 << 20); },
                                30000));
    EXPECT_TRUE(dialog->bytesLabel()->text().endsWith(QStringLiteral("bytes so far; the size is not known.")))
        << qPrintable(dialog->bytesLabel()->text());
    dialog->cancelButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->progressDialog(); }, 5000));
    // The worker ends soon and takes what it wrote with it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return filesIn(path("into")).isEmpty(); }, 10000))
        << qPrintable(filesIn(path("into")).join(' '));
}

TEST_F(RemoteFolder, ACopyThatRunsOutOfSpaceStopsWithTheReasonAndLeavesNothing)
{
    // Mounts a 2 MB scratch filesystem at "into". The test is skipped, with the mount's error,
    // where that is not possible.
    kro::test::ScratchMount small(path("into"), "size=2m");
    if (!small.ok())
        GTEST_SKIP() << small.error().toStdString();
    kro::test::FakeFtpServer server(kro::test::FakeFtpServer::Endless, qint64(1) << 30);
    KRO_START_FTP_SERVER(server);
    // A file that was in the folder before the copy; it has to survive the failed copy.
    writeFile(path("into/kept.dat"), "1 2\n");
    auto b = make();
    kro::test::ScriptedPrompts prompts;
    // The error message box is answered with Ok.
    prompts->answerMessage(QMessageBox::Ok);
    dropOnFolder(*b, server.address(QStringLiteral("endless.bin")), QStringLiteral("into"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts->asked().empty(); }, 30000));
    // The message gives the target path, the system's reason and what became of the copy.
    EXPECT_EQ(prompts->asked().back().text,
              QStringLiteral("Could not write\n%1\nNo space left on device\nThe copy was stopped; nothing of it is kept.")
                  .arg(path("into/endless.bin")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !b->progressDialog(); }, 5000));
    // Only the file that was there before remains.
    EXPECT_TRUE(QTest::qWaitFor([&] { return filesIn(path("into")) == QStringList({"kept.dat"}); }, 10000))
        << qPrintable(filesIn(path("into")).join(' '));
}

// The user's way: a file dragged from an FTP folder is held over Back until
// the local folder shows, and dropped on the empty part of its list.
TEST_F(RemoteFolder, HeldOverBackARemoteFileDropsIntoTheEmptyPartOfTheLocalFolder)
{
    writeFile(served("pub/data.dat"), "1 2\n3 4\n");
    writeFile(path("here.txt"), "h");
    FtpServer server(m_served.path());
    KRO_START_FTP_SERVER(server);
    auto b = make();
    b->setDir(address(server, QStringLiteral("pub/")));
    ASSERT_TRUE(waitRemote(*b, address(server, QStringLiteral("pub")))) << qPrintable(b->statusText());
    QAbstractItemView* view = b->detailView();
    const QPoint from = centreOf(view, *b, "data.dat");
    click(view, from);
    // The drag runner is swapped so that no real drag loop starts. The lambda plays the user's
    // moves, and the old runner is put back after the release.
    const FileViewCore::DragRunner saved = FileViewCore::dragRunner();
    bool entered = false, dropped = false;
    FileViewCore::dragRunner() = [&](QDrag* drag, Qt::DropActions) {
        // The drag leaves the list for Back, which goes back after a while.
        QDragLeaveEvent leaveView;
        QApplication::sendEvent(view->viewport(), &leaveView);
        EXPECT_TRUE(holdOverBack(*b, drag->mimeData(), m_root));
        // Into the list again, over its empty part, where it is dropped if
        // the view takes it there (as the toolkit does).
        const QPoint empty(5, view->viewport()->height() - 5);
        QDragEnterEvent enter(empty, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(empty, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        // The drop is sent only if the view accepts the move as a copy, as the toolkit would
        // decide.
        entered = move.isAccepted() && move.dropAction() == Qt::CopyAction;
        if (entered) {
            QDropEvent drop(empty, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &drop);
            dropped = drop.isAccepted();
        }
        // The runner is handed the drag and is responsible for freeing it.
        drag->deleteLater();
    };
    // Pressed after a delay longer than the double-click interval, so this press is not taken as a
    // second click after the one above.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from, QApplication::doubleClickInterval() + 100);
    // One pixel past the drag distance, the least movement that starts a drag.
    const QPoint to = from + QPoint(QApplication::startDragDistance() + 1, 0);
    QMouseEvent moved(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &moved);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    FileViewCore::dragRunner() = saved;
    EXPECT_TRUE(entered) << qPrintable(b->statusText());
    EXPECT_TRUE(dropped);
    // Dropped on the empty part of the list, the file lands in the folder shown, m_root, under its
    // own name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path("data.dat")) && !b->isListing(); }, 30000))
        << qPrintable(b->statusText());
    EXPECT_EQ(readFile(path("data.dat")), "1 2\n3 4\n");
    // The local list is read again and shows the new file.
    EXPECT_EQ(rows(*b), QStringList({"..", "data.dat", "here.txt"}));
}

TEST_F(RemoteFolder, OtherSchemesAreNotSupported)
{
    auto b = make();
    for (const QString& text : {QStringLiteral("http://127.0.0.1/x/"), QStringLiteral("sftp://host/")}) {
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::Ok);
        type(*b, text);
        // Each unsupported address gives exactly one message and no listing.
        ASSERT_EQ(prompts->asked().size(), 1u);
        // The message names the scheme, as QUrl reads it from the typed text.
        EXPECT_TRUE(prompts->asked().back().text.startsWith(QStringLiteral("The protocol `%1' is not supported")
                                                                 .arg(QUrl(text).scheme())))
            << qPrintable(prompts->asked().back().text);
        EXPECT_FALSE(b->isRemote());
        EXPECT_EQ(b->dirPath(), m_root);
    }
}

TEST_F(RemoteFolder, NamesTooLongForThisComputerAreLeftOutAndTheStatusSaysHowMany)
{
    // The fake server sends these bytes as its listing, exactly as written.
    kro::test::ListingFtpServer server([](const kro::test::ListingFtpServer::Write& write) {
        write("type=file;size=1; first.dat\r\n");
        // A 256-byte name. The 255-byte name further down is kept, and the status names 255 bytes.
        write("type=file;size=2; " + QByteArray(256, 'n') + "\r\n");
        write("type=file;size=3; ");
        const QByteArray block(64 * 1024, 'n');
        // 160 × 64 KiB = 10,485,760 bytes in a single name.
        for (int i = 0; i < 160; ++i)  // a 10 MB name
            write(block);
        // Ends the long line, then adds a 255-byte name and a folder, to check that parsing goes
        // on past the oversized lines.
        write("\r\ntype=file;size=4; " + QByteArray(255, 'k') + "\r\ntype=dir; last\r\n");
    });
    ASSERT_TRUE(server.ready());
    auto b = make();
    b->setDir(server.address());
    ASSERT_TRUE(waitRemote(*b, server.address())) << qPrintable(b->statusText());
    // Three entries are kept, with the folder first. The 256-byte name and the 10 MB name are left
    // out.
    EXPECT_EQ(rows(*b), QStringList({"last", "first.dat", QString(255, QLatin1Char('k'))}));
    const QStringList status = b->statusText().split(QLatin1Char('\n'));
    // Two lines: the usual count, then how many names were left out and why.
    ASSERT_EQ(status.size(), 2) << qPrintable(b->statusText());
    EXPECT_TRUE(status[0].contains(QStringLiteral(": 3 entries."))) << qPrintable(status[0]);
    EXPECT_TRUE(status[1].startsWith(QStringLiteral("2 entries were left out"))) << qPrintable(status[1]);
    EXPECT_TRUE(status[1].contains(QStringLiteral("255 bytes"))) << qPrintable(status[1]);
}

TEST_F(RemoteFolder, AListingLineThatNeverEndsEndsTheListingWithTheReasonInTheStatus)
{
    writeFile(path("here.dat"), "1 2\n");
    kro::test::ListingFtpServer server([](const kro::test::ListingFtpServer::Write& write) {
        write("type=file;size=1; first.dat\r\n");
        const QByteArray block(64 * 1024, 'x');
        // Sends 64 KiB blocks without any line break until write reports false.
        while (write(block)) {
        }
    });
    ASSERT_TRUE(server.ready());
    auto b = make();
    b->setDir(server.address());
    // Only the end of the listing is waited for, since the browser must not end up remote.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->isListing(); }, 30000));
    // The folder before is shown again, and the status says why.
    EXPECT_FALSE(b->isRemote());
    EXPECT_EQ(b->dirPath(), m_root);
    EXPECT_EQ(rows(*b), QStringList({"..", "here.dat"}));
    // The status starts with the server's address followed by "failed".
    EXPECT_TRUE(b->statusText().startsWith(QStringLiteral("Listing ") + server.address() + QStringLiteral(" failed")))
        << qPrintable(b->statusText());
    EXPECT_TRUE(b->statusText().contains(QStringLiteral("without a line break"))) << qPrintable(b->statusText());
}

TEST_F(RemoteFolder, DraggedFilesAreFetchedAndSavedByTheBytesOfTheirNames)
{
    // Two names one blank apart, and one that is not UTF-8 (shown as
    // Latin-1: "\xff\xfe" reads "ÿþ").
    const QByteArray latin = "\xff\xfe latin.dat";
    // The served folder's path as raw bytes, so names that are not UTF-8 can be joined to it.
    const QByteArray served = QFile::encodeName(m_served.path()) + '/';
    struct Case {
        QByteArray name;
        QByteArray content;
        QByteArray saved;  // the local name's bytes
    };
    // Each case gives the name's bytes, its content and the bytes of the local name. The third
    // case is saved as the UTF-8 form of its Latin-1 reading.
    const Case cases[] = {{" lead blank.dat", "with the blank", " lead blank.dat"},
                          {"lead blank.dat", "without", "lead blank.dat"},
                          {latin, "not UTF-8", QString::fromLatin1(latin).toUtf8()}};
    std::vector<std::unique_ptr<kro::test::RawNamedFile>> files;
    for (const Case& c : cases) {
        // Each file is created by the bytes of its name, which a QString path could not always
        // express.
        files.push_back(std::make_unique<kro::test::RawNamedFile>(served + c.name, c.content));
        ASSERT_TRUE(files.back()->ok());
    }
    QDir().mkpath(path("into"));
    // The server is set to hand out names as raw bytes.
    kro::test::TweakedFtpServer server(m_served.path(), {.rawNames = true});
    KRO_START_FTP_SERVER(server);
    auto remote = make();
    remote->setDir(server.address());
    ASSERT_TRUE(waitRemote(*remote, server.address())) << qPrintable(remote->statusText());
    // All three are listed, including the two names that differ only by the leading blank.
    EXPECT_EQ(rows(*remote).size(), 3) << qPrintable(rows(*remote).join('|'));

    // Each file dragged out alone, then all dropped together.
    QList<QUrl> dragged;
    QAbstractItemView* view = remote->detailView();
    for (const Case& c : cases) {
        // The display text the browser makes from the name's bytes, used to find its row.
        const QString shown = kro::ftpNameText(c.name);
        SCOPED_TRACE(shown.toStdString());
        ASSERT_GE(rowOf(*remote, shown), 0);
        const QPoint from = centreOf(view, *remote, shown);
        click(view, from);
        const QList<QUrl> urls = dragOut(view, from).urls;
        ASSERT_EQ(urls.size(), 1);
        dragged << urls;
    }
    // A second browser in the local start folder, which holds "into".
    auto local = make();
    QMimeData payload;
    payload.setUrls(dragged);
    const QPoint target = centreOf(local->detailView(), *local, "into");
    QDragEnterEvent enter(target, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(local->detailView()->viewport(), &enter);
    QDropEvent drop(target, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(local->detailView()->viewport(), &drop);
    const QByteArray into = QFile::encodeName(path("into")) + '/';
    // Checked with access() on the raw bytes, because a name decoded to a QString might not lead
    // back to the same file.
    auto copied = [&] {
        for (const Case& c : cases)
            if (::access((into + c.saved).constData(), F_OK) != 0)
                return false;
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return copied() && !local->progressDialog(); }, 30000))
        << qPrintable(QDir(path("into")).entryList(QDir::Files).join('|'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved.toStdString());
        // decodeName turns the bytes back into the path readFile expects.
        EXPECT_EQ(readFile(QFile::decodeName(into + c.saved)), c.content);
    }
    // Exactly three files, so nothing extra or partial was left behind.
    EXPECT_EQ(QDir(path("into")).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

} // namespace
