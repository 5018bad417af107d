/*
 * Exercises LocalFsOperator against a fresh temporary folder: each test queues listings, removals,
 * renames, new folders, copies or moves, waits for the operator to report their end, and checks
 * both the reports and what is on disk. The fixture connects to the operator's signals before any
 * test runs and gathers what they carry into plain collections: ended operations as Reports,
 * listed entries by name, progress pairs and short event texts. Operations end only once the event
 * loop turns, so waitFinished polls until enough reports arrive. Each copied source ends two
 * operations, the last a Put. Tests needing a second or tiny file system mount one and skip when
 * that fails.
 */
#include <gtest/gtest.h>

#include "base/localfsoperator.h"
#include "fs_fixture.h"
#include "support/files.h"
#include "support/scratchmount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <map>

namespace {

using kro::test::readFile;
using kro::test::writeFile;

// What the operator reported of one operation.
struct Report {
    // Kind, state and error code are kept as ints and compared with FsOperation's enum values.
    int kind = 0;
    int state = 0;
    int error = 0;
    QString detail;
    // The operation's first two arguments, as arg(0) and arg(1) gave them.
    QStringList args;
};

class FsOperatorTest : public ::testing::Test {
protected:
    // The handlers must be connected before any operation is queued, since every signal arrives
    // later, from the event loop.
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_root = m_tmp.path();
        m_op.setDirectory(m_root);
        // Values are copied out inside the handler, so a Report never depends on the FsOperation
        // object after the signal.
        QObject::connect(&m_op, &LocalFsOperator::finished, [this](FsOperation* op) {
            m_finished.push_back({op->kind(), op->state(), op->errorCode(), op->protocolDetail(),
                                  {op->arg(0), op->arg(1)}});
        });
        // Entries may come in several batches. Keying by name lets a later entry of the same name
        // replace an earlier one, and iteration runs in name order, which the filter check relies
        // on.
        QObject::connect(&m_op, &LocalFsOperator::newChildren, [this](const QList<DirEntry>& entries, FsOperation*) {
            for (const DirEntry& e : entries)
                m_children[e.name] = e;
        });
        // The kind separates reading (Get) from writing (Put) progress in the copy test.
        QObject::connect(&m_op, &LocalFsOperator::dataTransferProgress,
                         [this](qint64 done, qint64 total, FsOperation* op) {
                             m_progress.push_back({op->kind(), done, total});
                         });
        // These texts are what the remove, rename and mkdir tests look for, so their wording must
        // match those checks.
        QObject::connect(&m_op, &LocalFsOperator::removed, [this](FsOperation* op) { m_events << "removed " + op->arg(0); });
        QObject::connect(&m_op, &LocalFsOperator::itemChanged,
                         [this](FsOperation* op) { m_events << "changed " + op->arg(0) + " > " + op->arg(1); });
        QObject::connect(&m_op, &LocalFsOperator::createdDirectory,
                         [this](const DirEntry& e, FsOperation*) { m_events << "created " + e.name; });
    }

    // The name is joined without checks, so "../outside" gives a path outside the root.
    QString path(const QString& name) const { return m_root + QLatin1Char('/') + name; }

    // Waits until n more operations have ended; the last of them.
    Report waitFinished(std::size_t n = 1)
    {
        // The target counts from the current size, so earlier reports don't count: with 3 reports
        // and n = 2 it waits for 5. On timeout the EXPECT fails but the last report is still
        // returned, possibly an older one. With none at all, a zeroed Report is returned.
        const std::size_t want = m_finished.size() + n;
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_finished.size() >= want; }, 20000));
        return m_finished.empty() ? Report{} : m_finished.back();
    }

    // Declared before m_op, so the folder is destroyed after the operator.
    QTemporaryDir m_tmp;
    QString m_root;
    LocalFsOperator m_op;
    std::vector<Report> m_finished;
    // Ordered by QString comparison, so uppercase names sort before lowercase ones.
    std::map<QString, DirEntry> m_children;
    struct Progress {
        int kind;
        qint64 done, total;
    };
    std::vector<Progress> m_progress;
    QStringList m_events;
};

TEST_F(FsOperatorTest, ListingDescribesEveryEntry)
{
    kro::test::buildTree(m_root);
    m_op.listChildren();
    // listChildren only queues the work and returns before any entry is delivered.
    EXPECT_TRUE(m_children.empty());  // nothing inside the call
    const Report r = waitFinished();
    EXPECT_EQ(r.kind, FsOperation::ListChildren);
    EXPECT_EQ(r.state, FsOperation::Done);

    struct Case {
        QString name;
        bool isDir, isFile, isLink;
        qint64 size;
    };
    // ".." is listed as a folder. Links report their target's type with isSymLink set, while
    // dangling and looping links are neither file nor folder. Sizes are 0 for anything but regular
    // files. The 5 GiB file checks sizes beyond 32 bits.
    const std::vector<Case> cases = {
        {"..", true, false, false, 0},          {"Sub dir", true, false, false, 0},
        {"alpha", true, false, false, 0},       {"a.txt", false, true, false, 3},
        {".hidden", false, true, false, 1},     {"big.bin", false, true, false, kro::test::fiveGiB},
        {kro::test::oddName(), false, true, false, 4},
        {"link-to-a", false, true, true, 3},    {"link-to-alpha", true, false, true, 0},
        {"dangling", false, false, true, 0},    {"loop1", false, false, true, 0},
        {"loop2", false, false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_EQ(m_children.count(c.name), 1u);
        const DirEntry& e = m_children[c.name];
        EXPECT_EQ(e.isDir, c.isDir);
        EXPECT_EQ(e.isFile, c.isFile);
        EXPECT_EQ(e.isSymLink, c.isLink);
        EXPECT_EQ(e.size, c.size);
    }
    EXPECT_EQ(m_children.count("."), 0u);
    // The three extra entries are counted here but not described.
    EXPECT_EQ(m_children.size(), cases.size() + 3);  // b.dat, run.krs, Photo.PNG
    EXPECT_TRUE(m_children["a.txt"].readable && m_children["a.txt"].writable);
    // lastModified is whole seconds, so one second of slack is allowed.
    EXPECT_NEAR(double(m_children["a.txt"].lastModified), double(QFileInfo(path("a.txt")).lastModified().toSecsSinceEpoch()), 1);

    // A name filter leaves out the files that do not match, never folders.
    m_children.clear();
    // Space-separated patterns. Files that don't match are dropped (b.dat, .hidden, big.bin and
    // others), while folders and links to folders stay.
    m_op.setNameFilter("*.txt *.csv");
    m_op.listChildren();
    waitFinished();
    QStringList names;
    for (const auto& [name, e] : m_children)
        names << name;
    // Map order: ".." first, then "Sub dir" before lowercase names.
    EXPECT_EQ(names, QStringList({"..", "Sub dir", "a.txt", "alpha", "link-to-alpha", kro::test::oddName()}));
}

// A folder large enough to be described on several threads: every entry as
// readdir and stat see it, in the order readdir gives.
TEST_F(FsOperatorTest, ALargeFolderIsDescribedAsReaddirAndStatSeeIt)
{
    // 12388 entries. Every 500th is a folder (f0 among them), every other 777th is a link to f1 (a
    // 1-byte file), and the rest hold i % 7 bytes, from 0 to 6.
    const int count = 3 * 4096 + 100;
    for (int i = 0; i < count; ++i) {
        const QString name = path(QStringLiteral("f%1").arg(i));
        if (i % 500 == 0)
            ASSERT_TRUE(QDir().mkdir(name));
        else if (i % 777 == 0)
            ASSERT_TRUE(QFile::link(path("f1"), name));
        else
            writeFile(name, QByteArray(i % 7, 'x'));
    }
    QStringList order;
    // Connected alongside the fixture's handler, to record arrival order across all batches.
    QObject::connect(&m_op, &LocalFsOperator::newChildren, [&](const QList<DirEntry>& entries, FsOperation*) {
        for (const DirEntry& e : entries)
            order << e.name;
    });
    m_op.listChildren();
    ASSERT_EQ(waitFinished().state, FsOperation::Done);

    // The test's own listing.
    QStringList expected;
    // The test's own readdir keeps ".." and skips ".", as the listing above does.
    DIR* dir = ::opendir(QFile::encodeName(m_root).constData());
    ASSERT_NE(dir, nullptr);
    while (const dirent* de = ::readdir(dir))
        if (std::strcmp(de->d_name, ".") != 0)
            expected << QFile::decodeName(de->d_name);
    ::closedir(dir);
    // Entries must arrive in exactly readdir's order, so work split over threads must be delivered
    // in sequence.
    EXPECT_EQ(order, expected);
    for (const QString& name : expected) {
        SCOPED_TRACE(name.toStdString());
        // lstat describes the entry itself and stat its target. Every link here points at f1, so
        // stat succeeds for every entry.
        struct stat own {}, target {};
        const QByteArray at = QFile::encodeName(m_root + QLatin1Char('/') + name);
        ASSERT_EQ(::lstat(at.constData(), &own), 0);
        ASSERT_EQ(::stat(at.constData(), &target), 0);
        const DirEntry& e = m_children[name];
        EXPECT_EQ(e.isSymLink, S_ISLNK(own.st_mode));
        EXPECT_EQ(e.isDir, S_ISDIR(target.st_mode));
        EXPECT_EQ(e.isFile, S_ISREG(target.st_mode));
        EXPECT_EQ(e.size, S_ISREG(target.st_mode) ? qint64(target.st_size) : 0);
        // ".." is the temporary folder's parent, which other programs may
        // change between the listing and this stat.
        if (name != QLatin1String("..")) {
            // Only whole seconds are compared.
            EXPECT_EQ(e.lastModified, qint64(target.st_mtim.tv_sec));
        }
    }
}

// The program keeps the toolkit's global pool to one thread, which the
// painter waits on: a listing taken there would wait behind whatever runs
// on it, and a slow folder would hold up the drawing.
TEST_F(FsOperatorTest, ListingEndsWhileTheToolkitsPoolIsBusy)
{
    writeFile(path("a.txt"), "abc");
    QThreadPool* global = QThreadPool::globalInstance();
    const int threads = global->maxThreadCount();
    // One thread, taken at once by a task blocked on a semaphore with no permits, so nothing else
    // queued on the global pool can run until release.
    global->setMaxThreadCount(1);
    QSemaphore busy;
    global->start([&busy] { busy.acquire(); });
    m_op.listChildren();
    // This happens before the release, so if the listing used the global pool it would time out
    // here.
    const Report r = waitFinished();
    busy.release();
    global->waitForDone();
    // Restored so later tests see the pool as it was.
    global->setMaxThreadCount(threads);
    EXPECT_EQ(r.kind, FsOperation::ListChildren);
    EXPECT_EQ(r.state, FsOperation::Done);
    EXPECT_EQ(m_children.count("a.txt"), 1u);
}

TEST_F(FsOperatorTest, FoldersThatCannotBeListedFailWithTheReason)
{
    writeFile(path("plain"), "x");
    // A link to itself, so opening it fails with too many levels of links.
    kro::test::makeLink("self", path("self"));
    struct Case {
        QString dir;
        QString reason;
    };
    // Each reason is the strerror text for ENOENT, ENOTDIR and ELOOP. The detail must name both
    // the folder and the reason.
    for (const Case& c : {Case{path("gone"), "No such file or directory"}, Case{path("plain"), "Not a directory"},
                          Case{path("self"), "Too many levels of symbolic links"}}) {
        SCOPED_TRACE(c.dir.toStdString());
        // Later operations work in this folder, and each case waits for its report before the next
        // starts.
        m_op.setDirectory(c.dir);
        m_op.listChildren();
        const Report r = waitFinished();
        EXPECT_EQ(r.state, FsOperation::Failed);
        EXPECT_EQ(r.error, FsOperation::ErrListChildren);
        EXPECT_TRUE(r.detail.contains(c.dir)) << r.detail.toStdString();
        EXPECT_TRUE(r.detail.contains(c.reason)) << r.detail.toStdString();
    }
}

TEST_F(FsOperatorTest, RemovingNeverFollowsLinksNorEmptiesFolders)
{
    kro::test::buildTree(m_root);
    writeFile(path("alpha/kept.txt"), "kept");
    QDir().mkpath(path("empty"));
    struct Case {
        QString name;
        bool removed;
    };
    // Links of every kind are removed as links, and so is an empty folder. A non-empty folder, a
    // missing name and names reaching above the folder fail.
    for (const Case& c : {Case{"link-to-a", true}, Case{"link-to-alpha", true}, Case{"dangling", true},
                          Case{"loop1", true}, Case{"empty", true}, Case{"b.dat", true}, Case{"Sub dir", false},
                          Case{"missing", false}, Case{"../outside", false}, Case{"..", false}}) {
        SCOPED_TRACE(c.name.toStdString());
        m_op.remove(c.name);
        const Report r = waitFinished();
        EXPECT_EQ(r.state, c.removed ? FsOperation::Done : FsOperation::Failed);
        if (!c.removed) {
            EXPECT_EQ(r.error, FsOperation::ErrRemove);
            EXPECT_FALSE(r.detail.isEmpty());
        }
        // A removed event comes only on success, carrying the name as given.
        EXPECT_EQ(m_events.contains("removed " + c.name), c.removed);
    }
    // The targets of the removed links and a non-empty folder are untouched.
    EXPECT_EQ(readFile(path("a.txt")), "abc");
    EXPECT_EQ(readFile(path("alpha/kept.txt")), "kept");
    EXPECT_EQ(readFile(path("Sub dir/inner.txt")), "inner");
    // Removing loop1 leaves loop2 a link.
    EXPECT_TRUE(QFileInfo(path("loop2")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path("empty")));
}

TEST_F(FsOperatorTest, RenamingStaysInTheFolderAndNeverReplaces)
{
    writeFile(path("a.txt"), "A");
    writeFile(path("c.txt"), "C");
    QDir().mkpath(path("sub"));
    struct Case {
        QString from, to;
        bool renamed;
    };
    // Cases that fail: an existing target, a target with a slash, "..", ".", an empty name, an
    // embedded NUL, a source inside a subfolder, and a missing source. A plain file and a folder
    // rename succeed. Every failing case runs while a.txt still exists.
    for (const Case& c : {Case{"a.txt", "c.txt", false}, Case{"a.txt", "sub/a.txt", false},
                          Case{"a.txt", "..", false}, Case{"a.txt", ".", false}, Case{"a.txt", "", false},
                          Case{"a.txt", QString("x") + QChar(0) + "y", false}, Case{"sub/none", "b", false},
                          Case{"missing", "b", false}, Case{"a.txt", kro::test::oddName(), true},
                          Case{"sub", "sub 2", true}}) {
        SCOPED_TRACE((c.from + " > " + c.to).toStdString());
        m_op.rename(c.from, c.to);
        const Report r = waitFinished();
        EXPECT_EQ(r.state, c.renamed ? FsOperation::Done : FsOperation::Failed);
        // A changed event comes only on success.
        EXPECT_EQ(m_events.contains("changed " + c.from + " > " + c.to), c.renamed);
        if (!c.renamed) {
            EXPECT_EQ(r.error, FsOperation::ErrRename);
        }
    }
    // c.txt keeping its content shows the existing name was never replaced.
    EXPECT_EQ(readFile(path("c.txt")), "C");
    EXPECT_EQ(readFile(path(kro::test::oddName())), "A");
    EXPECT_TRUE(QFileInfo(path("sub 2")).isDir());
    EXPECT_FALSE(QFileInfo::exists(path("sub/a.txt")));
}

TEST_F(FsOperatorTest, NewFoldersAreReportedAndNamesAreChecked)
{
    m_op.mkdir("New Folder 1");
    EXPECT_EQ(waitFinished().state, FsOperation::Done);
    EXPECT_TRUE(QFileInfo(path("New Folder 1")).isDir());
    EXPECT_EQ(m_events, QStringList({"created New Folder 1"}));
    // The new folder also arrives through newChildren, since only that handler fills m_children.
    EXPECT_TRUE(m_children["New Folder 1"].isDir);
    // Fails for an existing name, a name with a slash, and "..".
    for (const QString& bad : {QString("New Folder 1"), QString("a/b"), QString("..")}) {
        m_op.mkdir(bad);
        const Report r = waitFinished();
        EXPECT_EQ(r.state, FsOperation::Failed) << bad.toStdString();
        EXPECT_EQ(r.error, FsOperation::ErrMkDir);
    }
}

// The bytes of a file whose content tells where each byte sits.
QByteArray patterned(qint64 size)
{
    // Byte i is (7i + i/251) mod 256. For example, i = 251 gives (1757 + 1) & 255 = 222. Since 7i
    // alone repeats every 256 bytes, the i/251 term shifts each period, so a chunk written at the
    // wrong offset shows up.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

QStringList entriesOf(const QString& dir)
{
    // Hidden and system entries are included, sorted by name, without "." and "..", so checks can
    // assert nothing else was left behind.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST_F(FsOperatorTest, CopiesArriveWholeUnderTheirOwnNameWithProgress)
{
    // Three whole chunks plus 123 bytes, so the last chunk is partial.
    const QByteArray content = patterned(3 * LocalFsOperator::chunkSize + 123);
    writeFile(path("src/data.bin"), content);
    QDir().mkpath(path("dest"));
    m_op.copy({path("src/data.bin")}, path("dest"), false);
    // The read (Get) and the write (Put) each end, the Put last.
    const Report put = waitFinished(2);
    EXPECT_EQ(put.kind, FsOperation::Put);
    EXPECT_EQ(put.state, FsOperation::Done);
    EXPECT_EQ(readFile(path("dest/data.bin")), content);
    EXPECT_EQ(readFile(path("src/data.bin")), content);
    // Only data.bin remains: no temporary file is left in the destination.
    EXPECT_EQ(entriesOf(path("dest")), QStringList({"data.bin"}));

    // Reads and writes report alternately, each growing to the total.
    std::vector<qint64> reads, writes;
    for (const auto& p : m_progress) {
        EXPECT_EQ(p.total, content.size());
        (p.kind == FsOperation::Get ? reads : writes).push_back(p.done);
    }
    // With chunk size c, both sides report c, 2c, 3c, then 3c + 123.
    const std::vector<qint64> expected = {LocalFsOperator::chunkSize, 2 * LocalFsOperator::chunkSize,
                                          3 * LocalFsOperator::chunkSize, content.size()};
    EXPECT_EQ(reads, expected);
    EXPECT_EQ(writes, expected);
}

TEST_F(FsOperatorTest, FolderCopiesTakeTheirTreeAndLinkTexts)
{
    writeFile(path("src/tree/a.txt"), "a");
    writeFile(path("src/tree/deep/b.txt"), "b");
    writeFile(path("src/tree/.dot"), "d");
    QDir().mkpath(path("src/tree/empty"));
    // A relative link text. Resolving the copied link inside dest/tree shows the text was kept
    // unchanged.
    kro::test::makeLink("deep/b.txt", path("src/tree/link"));
    kro::test::makeLink("nowhere", path("src/tree/dangling"));
    QDir().mkpath(path("dest"));
    m_op.copy({path("src/tree")}, path("dest"), false);
    EXPECT_EQ(waitFinished(2).state, FsOperation::Done);
    EXPECT_EQ(readFile(path("dest/tree/a.txt")), "a");
    EXPECT_EQ(readFile(path("dest/tree/deep/b.txt")), "b");
    EXPECT_EQ(readFile(path("dest/tree/.dot")), "d");
    EXPECT_TRUE(QFileInfo(path("dest/tree/empty")).isDir());
    EXPECT_EQ(QFile::symLinkTarget(path("dest/tree/link")), path("dest/tree/deep/b.txt"));
    EXPECT_TRUE(QFileInfo(path("dest/tree/dangling")).isSymLink());
    EXPECT_EQ(entriesOf(path("dest")), QStringList({"tree"}));
    EXPECT_EQ(readFile(path("src/tree/a.txt")), "a");
}

TEST_F(FsOperatorTest, CopiesThatCannotBeDoneChangeNothing)
{
    writeFile(path("a.txt"), "A");
    writeFile(path("dest/a.txt"), "old");
    writeFile(path("tree/sub/x"), "x");
    struct Case {
        const char* what;
        QString source, destination;
        bool move;
        int error;
    };
    // A taken name, the same folder, a folder into itself or its own subfolder, and a missing
    // destination all give ErrPut. A missing source gives ErrFileNotExisting.
    for (const Case& c :
         {Case{"name taken", path("a.txt"), path("dest"), false, FsOperation::ErrPut},
          Case{"onto itself", path("a.txt"), m_root, true, FsOperation::ErrPut},
          Case{"folder into itself", path("tree"), path("tree"), false, FsOperation::ErrPut},
          Case{"folder into its subfolder", path("tree"), path("tree/sub"), true, FsOperation::ErrPut},
          Case{"no source", path("missing"), path("dest"), false, FsOperation::ErrFileNotExisting},
          Case{"no destination", path("a.txt"), path("nowhere"), false, FsOperation::ErrPut}}) {
        SCOPED_TRACE(c.what);
        const std::size_t before = m_finished.size();
        m_op.copy({c.source}, c.destination, c.move);
        waitFinished(2);
        int error = 0;
        // The larger code of the two reports is taken, so an error on either one wins over 0.
        for (std::size_t i = before; i < m_finished.size(); ++i)
            error = std::max(error, m_finished[i].error);
        EXPECT_EQ(error, c.error);
    }
    // No case created or removed anything.
    EXPECT_EQ(entriesOf(m_root), QStringList({"a.txt", "dest", "tree"}));
    EXPECT_EQ(entriesOf(path("dest")), QStringList({"a.txt"}));
    EXPECT_EQ(entriesOf(path("tree")), QStringList({"sub"}));
    EXPECT_EQ(entriesOf(path("tree/sub")), QStringList({"x"}));
    EXPECT_EQ(readFile(path("dest/a.txt")), "old");
}

TEST_F(FsOperatorTest, MovesWithinAFileSystemRename)
{
    writeFile(path("a.txt"), "A");
    writeFile(path("tree/x"), "x");
    QDir().mkpath(path("dest"));
    m_op.copy({path("a.txt"), path("tree")}, path("dest"), true);
    // Two sources, two reports each.
    waitFinished(4);
    for (const Report& r : m_finished)
        EXPECT_EQ(r.state, FsOperation::Done);
    EXPECT_EQ(entriesOf(m_root), QStringList({"dest"}));
    EXPECT_EQ(readFile(path("dest/a.txt")), "A");
    EXPECT_EQ(readFile(path("dest/tree/x")), "x");
    // One report each, complete at once: no progress dialog for a rename.
    for (const auto& p : m_progress)
        EXPECT_EQ(p.done, p.total);
}

TEST_F(FsOperatorTest, MovesAcrossFileSystemsRemoveTheSourceOnlyWhenTheCopyIsWhole)
{
    // A separate 8m file system mounted inside the temporary folder. The test is skipped where
    // mounting fails.
    kro::test::ScratchMount other(path("other"), "size=8m");
    if (!other.ok())
        GTEST_SKIP() << other.error().toStdString();
    writeFile(path("a.txt"), "A");
    writeFile(path("tree/deep/x"), "x");
    // Across file systems a move copies and then removes the sources.
    m_op.copy({path("a.txt"), path("tree")}, other.path(), true);
    waitFinished(4);
    for (const Report& r : m_finished)
        EXPECT_EQ(r.state, FsOperation::Done) << r.detail.toStdString();
    EXPECT_EQ(readFile(path("other/a.txt")), "A");
    EXPECT_EQ(readFile(path("other/tree/deep/x")), "x");
    EXPECT_FALSE(QFileInfo::exists(path("a.txt")));
    EXPECT_FALSE(QFileInfo::exists(path("tree")));
}

TEST_F(FsOperatorTest, AFullDiskFailsTheCopyAndLeavesNoPartialFile)
{
    kro::test::ScratchMount small(path("small"), "size=1m");
    if (!small.ok())
        GTEST_SKIP() << small.error().toStdString();
    // Three chunks, checked below to fail with no space on the 1m mount.
    const QByteArray content = patterned(3 * LocalFsOperator::chunkSize);
    writeFile(path("big.bin"), content);
    writeFile(path("tree/big.bin"), content);
    for (bool move : {false, true}) {
        for (const QString& source : {path("big.bin"), path("tree")}) {
            SCOPED_TRACE(source.toStdString() + (move ? " moved" : " copied"));
            const std::size_t before = m_finished.size();
            m_op.copy({source}, small.path(), move);
            waitFinished(2);
            const Report& put = m_finished.back();
            EXPECT_EQ(put.kind, FsOperation::Put);
            EXPECT_EQ(put.error, FsOperation::ErrPut);
            EXPECT_TRUE(put.detail.contains("No space left on device")) << put.detail.toStdString();
            // Exactly two reports, so a failed move queues no removal of its source.
            EXPECT_EQ(m_finished.size(), before + 2);
            // The partial copy is gone, both for a file and for a folder tree.
            EXPECT_TRUE(entriesOf(small.path()).isEmpty()) << entriesOf(small.path()).join(", ").toStdString();
        }
    }
    // Sources survive even the moves.
    EXPECT_EQ(readFile(path("big.bin")), content);
    EXPECT_EQ(readFile(path("tree/big.bin")), content);
}

TEST_F(FsOperatorTest, StoppingALargeCopyLeavesNoPartialFileAndTheSourceIntact)
{
    kro::test::ScratchMount other(path("other"), "size=300m");
    // A sparse 200 MB source costs no disk; its copy is written for real.
    QFile source(path("large.bin"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    // resize extends the empty file to 200 << 20 = 209715200 bytes.
    ASSERT_TRUE(source.resize(200 << 20));
    source.close();
    QDir().mkpath(path("dest"));
    QStringList destinations = {path("dest")};
    if (other.ok())
        destinations << other.path();  // a move there is a copy, not a rename
    for (const QString& destination : destinations) {
        for (bool move : {false, true}) {
            SCOPED_TRACE(destination.toStdString() + (move ? " moved" : " copied"));
            if (move && destination == path("dest"))
                continue;  // a rename on one file system has nothing to stop
            m_progress.clear();
            m_op.copy({path("large.bin")}, destination, move);
            // Six progress reports mean the copy is under way but far from done.
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_progress.size() >= 6; }, 20000));
            const std::size_t before = m_finished.size();
            m_op.stop();  // reports the copy's end at once
            // stop emits both reports before it returns, with no waiting.
            ASSERT_EQ(m_finished.size(), before + 2);
            EXPECT_EQ(m_finished.back().state, FsOperation::Stopped);
            // The partly written copy is removed.
            EXPECT_TRUE(entriesOf(destination).isEmpty()) << entriesOf(destination).join(", ").toStdString();
            EXPECT_EQ(QFileInfo(path("large.bin")).size(), 200 << 20);
        }
    }
}

TEST_F(FsOperatorTest, OperationsRunInTheOrderAskedAndStopDropsTheQueue)
{
    m_op.mkdir("one");
    m_op.mkdir("two");
    m_op.rename("one", "three");
    // All three are still queued when stopped.
    m_op.stop();  // nothing ran yet: all three end as stopped, at once
    ASSERT_EQ(m_finished.size(), 3u);
    for (const Report& r : m_finished)
        EXPECT_EQ(r.state, FsOperation::Stopped);
    // Stopped operations changed nothing on disk.
    EXPECT_TRUE(entriesOf(m_root).isEmpty());
    m_finished.clear();
    m_op.mkdir("one");
    m_op.rename("one", "two");
    m_op.remove("two");
    waitFinished(3);
    // Each operation sees the result of the one queued before it, so they ran in order.
    EXPECT_EQ(m_events, QStringList({"created one", "changed one > two", "removed two"}));
    EXPECT_TRUE(entriesOf(m_root).isEmpty());
}

} // namespace
