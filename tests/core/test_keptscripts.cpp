// The text of scripts the user did not save, kept in files of their own when
// the program ends without asking, and the record the next start reads.
#include "core/keptscripts.h"
#include "core/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "support/files.h"
#include "support/filesizelimit.h"
#include "support/qtprinters.h"
#include "support/scratchmount.h"
#include "support/test_env.h"

using kro::test::readFile;

namespace {

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// An application folder and a temporary folder of the test's own.
class KeptScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(app) && QDir().mkpath(temp));
    }
    // A folder that cannot take a file, whoever runs the test: its path
    // goes through a plain file.
    QString unwritableFolder() const
    {
        kro::test::writeFile(dir.filePath(QStringLiteral("plain")), "a file, not a folder\n");
        return dir.filePath(QStringLiteral("plain/folder"));
    }

    QTemporaryDir dir;
    const QString app = dir.filePath(QStringLiteral("app"));
    const QString temp = dir.filePath(QStringLiteral("temp"));
};

TEST_F(KeptScripts, ATextGoesToTheFirstFolderThatTakesItWholeAndNothingElseIsLeft)
{
    const QByteArray text = "title x\n  two  blanks\n";
    const struct {
        const char* what;
        QStringList folders;
        QString expectedFolder;  // empty: kept nowhere
        const char* error = "";
        std::int64_t sizeLimit = 0;  // bytes a file may hold; 0: no limit
    } cases[] = {
        {"the application folder", {app, temp}, app},
        {"the application folder cannot be written", {unwritableFolder(), temp}, temp},
        {"no folder can be written", {unwritableFolder()}, QString(), "Not a directory"},
        {"no folder", {}, QString(), "No such file or directory"},
        // As on a disk that fills up while the text is written.
        {"no folder takes the whole text", {app, temp}, QString(), "File too large", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<kro::test::FileSizeLimit> limit;
        if (c.sizeLimit > 0) {
            limit.emplace(c.sizeLimit);
            ASSERT_TRUE(limit->isSet());
        }
        const kro::KeptScript kept = kro::keepScriptText(QStringLiteral("new 1"), text, c.folders);
        limit.reset();
        EXPECT_EQ(kept.label, QStringLiteral("new 1"));
        if (c.expectedFolder.isEmpty()) {
            EXPECT_TRUE(kept.path.isEmpty());
            EXPECT_EQ(kept.error, QString::fromLatin1(c.error));
            EXPECT_TRUE(filesIn(app).isEmpty() && filesIn(temp).isEmpty())
                << "a part of the text was left: " << (filesIn(app) + filesIn(temp)).join(' ').toStdString();
            continue;
        }
        EXPECT_EQ(QFileInfo(kept.path).absolutePath(), c.expectedFolder);
        EXPECT_TRUE(QFileInfo(kept.path).fileName().startsWith(QStringLiteral("new_1.unsaved-")));
        EXPECT_TRUE(kept.path.endsWith(QStringLiteral(".krs")));
        EXPECT_EQ(readFile(kept.path), text);
        EXPECT_EQ(filesIn(c.expectedFolder), QStringList{QFileInfo(kept.path).fileName()}) << "no temporary file";
        QFile::remove(kept.path);
    }
}

// A disk that takes every write of the text and refuses only its flush (a
// thin or a network disk out of room): the text goes to the next folder,
// or, with none, is said lost with the reason; no part of it stays behind.
TEST_F(KeptScripts, ATextWhoseFlushIsRefusedGoesToTheNextFolderAndLeavesNothing)
{
    kro::test::ThinDisk thin(dir.filePath(QStringLiteral("thin")));
    if (!thin.ok())
        GTEST_SKIP() << thin.error().toStdString();
    ASSERT_TRUE(thin.exhaust());
    const QByteArray text(64 * 1024, 'x');

    const kro::KeptScript next = kro::keepScriptText(QStringLiteral("new 1"), text, {thin.path(), temp});
    EXPECT_EQ(QFileInfo(next.path).absolutePath(), temp);
    EXPECT_EQ(readFile(next.path), text);

    const kro::KeptScript lost = kro::keepScriptText(QStringLiteral("new 2"), text, {thin.path()});
    EXPECT_TRUE(lost.path.isEmpty());
    EXPECT_TRUE(lost.error == QLatin1String("No space left on device") || lost.error == QLatin1String("Input/output error"))
        << lost.error.toStdString();
    QStringList left = filesIn(thin.path());
    left.removeAll(QStringLiteral("lost+found"));
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

TEST_F(KeptScripts, TwoScriptsOfOneNameInOneSecondKeepTwoFiles)
{
    QStringList paths;
    for (const char* text : {"first", "second", "third"})
        paths << kro::keepScriptText(QStringLiteral("run.krs"), text, {app}).path;
    paths.removeDuplicates();
    ASSERT_EQ(paths.size(), 3);
    QByteArrayList texts;
    for (const QString& path : paths) {
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("run.unsaved-")));
        texts << readFile(path);
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (QByteArrayList{"first", "second", "third"}));
}

// Each kept text is a file of its own, made for it alone and readable by
// its owner only (a script may hold an ftp://user:password@ address),
// whatever the length of the script's name: the name is cut to what the
// folder takes, keeping the time stamp and ".krs".
TEST_F(KeptScripts, EveryTextIsAFileOfItsOwnForItsOwnerWhateverItsName)
{
    // A folder whose path leaves less than a whole name's room below the
    // longest path (4096 bytes with its end): its names must be shorter
    // than the folder's name limit says.
    QString deep = dir.filePath(QStringLiteral("deep"));
    while (deep.size() < 3700)
        deep += QLatin1Char('/') + QString(200, QLatin1Char('d'));
    deep += QLatin1Char('/') + QString(3900 - deep.size() - 1, QLatin1Char('e'));
    ASSERT_TRUE(QDir().mkpath(deep));

    const QByteArray text = "ftp://user:password@host/data.txt\n";
    const struct {
        const char* what;
        QString label;
        QString folder;
    } cases[] = {
        {"a short name", QStringLiteral("new 1"), app},
        {"224 characters", QString(220, QLatin1Char('a')) + QStringLiteral(".krs"), app},
        {"255 bytes", QString(251, QLatin1Char('b')) + QStringLiteral(".krs"), app},
        {"two bytes a character", QString(130, QChar(0xE9)) + QStringLiteral(".krs"), app},
        {"a long name in a folder near the longest path", QString(220, QLatin1Char('c')) + QStringLiteral(".krs"),
         deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList paths;
        // Twice within a second: two files.
        for (int i = 0; i < 2; ++i) {
            const kro::KeptScript kept = kro::keepScriptText(c.label, text + char('0' + i), {c.folder});
            ASSERT_FALSE(kept.path.isEmpty()) << kept.error.toStdString();
            paths << kept.path;
            EXPECT_EQ(readFile(kept.path), text + char('0' + i));
            const QByteArray name = QFile::encodeName(QFileInfo(kept.path).fileName());
            EXPECT_LE(name.size(), 255);
            EXPECT_EQ(QString::fromUtf8(name).toUtf8(), name) << "cut inside a character";
            const QString stem = QFileInfo(c.label).completeBaseName().replace(QLatin1Char(' '), QLatin1Char('_'));
            EXPECT_TRUE(stem.startsWith(QString::fromUtf8(name).section(QStringLiteral(".unsaved-"), 0, 0)))
                << name.toStdString();
            EXPECT_TRUE(QRegularExpression(QStringLiteral("\\.unsaved-\\d{8}-\\d{6}(-\\d+)?\\.krs\\z"))
                            .match(QString::fromUtf8(name))
                            .hasMatch())
                << name.toStdString();
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(kept.path).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        EXPECT_NE(paths[0], paths[1]);
        for (const QString& path : paths)
            QFile::remove(path);
    }
}

// Held texts are written when the end comes, each recorded for the next
// start, which reads every record once; a text dropped (saved, closed) is
// not written.
TEST_F(KeptScripts, HeldTextsAreKeptAndRecordedAndTheNextStartReadsEachOnce)
{
    int a = 0, b = 0, c = 0, d = 0;
    // Labels with the characters a record line must carry.
    const QString odd = QStringLiteral("odd\tname\\with\nbreaks.krs");
    kro::holdUnsavedScript(&a, QStringLiteral("new 1"), "typed before", {app, temp});
    kro::holdUnsavedScript(&a, QStringLiteral("new 1"), "typed last", {app, temp});
    kro::holdUnsavedScript(&b, odd, "odd", {app, temp});
    kro::holdUnsavedScript(&c, QStringLiteral("saved.krs"), "saved", {app, temp});
    kro::holdUnsavedScript(&d, QStringLiteral("new 2"), "no room", {unwritableFolder(), temp});
    kro::dropUnsavedScript(&c);
    ASSERT_TRUE(kro::holdsUnsavedScripts());

    const std::vector<kro::KeptScript> kept = kro::keepHeldScripts(kro::AbruptEnd::Terminated);
    EXPECT_FALSE(kro::holdsUnsavedScripts());
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(readFile(kept[0].path), "typed last");
    EXPECT_EQ(QFileInfo(kept[0].path).absolutePath(), app);
    EXPECT_EQ(readFile(kept[1].path), "odd");
    EXPECT_TRUE(QFileInfo(kept[1].path).fileName().startsWith(QStringLiteral("odd_name\\with_breaks.unsaved-")))
        << kept[1].path.toStdString();
    EXPECT_EQ(QFileInfo(kept[2].path).absolutePath(), temp);

    kro::holdUnsavedScript(&a, QStringLiteral("new 3"), "hung up", {app, temp});
    const std::vector<kro::KeptScript> later = kro::keepHeldScripts(kro::AbruptEnd::HungUp);
    ASSERT_EQ(later.size(), 1u);

    const std::vector<kro::KeptRecord> records = kro::takeKeptScriptRecords({app, temp});
    ASSERT_EQ(records.size(), 4u);
    const struct {
        kro::AbruptEnd why;
        QString label;
        QString path;
    } expected[] = {
        {kro::AbruptEnd::Terminated, QStringLiteral("new 1"), kept[0].path},
        {kro::AbruptEnd::Terminated, odd, kept[1].path},
        {kro::AbruptEnd::HungUp, QStringLiteral("new 3"), later[0].path},
        {kro::AbruptEnd::Terminated, QStringLiteral("new 2"), kept[2].path},
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(records[i].why == expected[i].why);
        EXPECT_EQ(records[i].label, expected[i].label);
        EXPECT_EQ(records[i].path, expected[i].path);
    }
    EXPECT_TRUE(kro::takeKeptScriptRecords({app, temp}).empty()) << "each record is read once";
}

// A held text that no folder takes whole (full disks; here a file-size
// limit) leaves nothing of itself behind and is recorded with the reasons:
// the next start says what was lost and why, and then only what was kept
// stays in the folders.
TEST_F(KeptScripts, ATextNoFolderTookIsRecordedWithTheReasonsForTheNextStart)
{
    const QString unwritable = unwritableFolder();
    const QByteArray text(4000, 'k');
    const struct {
        const char* what;
        QStringList folders;
        QString reasons;
    } cases[] = {
        {"the same reason in every folder", {app, temp}, QStringLiteral("File too large")},
        {"a reason of each folder's own", {unwritable, app, temp},
         QStringLiteral("%1: Not a directory; %2: File too large; %3: File too large").arg(unwritable, app, temp)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int owner = 0;
        kro::holdUnsavedScript(&owner, QStringLiteral("new 1"), QString::fromLatin1(text), c.folders);
        std::vector<kro::KeptScript> kept;
        {
            // Room for the record's line, not for the text.
            kro::test::FileSizeLimit limit(1024);
            ASSERT_TRUE(limit.isSet());
            kept = kro::keepHeldScripts(kro::AbruptEnd::Interrupted);
        }
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(kept[0].path.isEmpty());
        EXPECT_EQ(kept[0].error, c.reasons);
        // The record lies in the first folder that took it.
        EXPECT_EQ(filesIn(app), QStringList{kro::keptScriptsRecordName()}) << "a part of the text was left";
        EXPECT_TRUE(filesIn(temp).isEmpty());

        const std::vector<kro::KeptRecord> records = kro::takeKeptScriptRecords(c.folders);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_TRUE(records[0].why == kro::AbruptEnd::Interrupted);
        EXPECT_EQ(records[0].label, QStringLiteral("new 1"));
        EXPECT_TRUE(records[0].path.isEmpty());
        EXPECT_EQ(records[0].error, c.reasons);
        EXPECT_TRUE(filesIn(app).isEmpty()) << "the record read stays: " << filesIn(app).join(' ').toStdString();
    }
}

// Every folder full: the text and its record are lost (standard error says
// so), and no folder keeps an empty record or any other file of them.
TEST_F(KeptScripts, WhenNoFolderTakesEvenTheRecordNothingIsLeftBehind)
{
    int owner = 0;
    kro::holdUnsavedScript(&owner, QStringLiteral("new 1"), QStringLiteral("title lost"), {app, temp});
    std::vector<kro::KeptScript> kept;
    {
        kro::test::FileSizeLimit full(0);
        ASSERT_TRUE(full.isSet());
        kept = kro::keepHeldScripts(kro::AbruptEnd::Terminated);
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].path.isEmpty());
    EXPECT_EQ(kept[0].error, QStringLiteral("File too large"));
    EXPECT_TRUE(filesIn(app).isEmpty()) << filesIn(app).join(' ').toStdString();
    EXPECT_TRUE(filesIn(temp).isEmpty()) << filesIn(temp).join(' ').toStdString();
    EXPECT_TRUE(kro::takeKeptScriptRecords({app, temp}).empty());
}

// A record line the disk takes only in part is taken back: the record
// keeps its earlier lines as they were, the line goes to the next folder,
// and a later line is not glued to a piece of it.
TEST_F(KeptScripts, ARecordLineCutShortByAFullDiskIsTakenBack)
{
    int owner = 0;
    // A long label makes a long first line.
    const QString first = QString(300, QLatin1Char('a'));
    kro::holdUnsavedScript(&owner, first, QStringLiteral("one"), {app, temp});
    const std::vector<kro::KeptScript> one = kro::keepHeldScripts(kro::AbruptEnd::Terminated);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(QFileInfo(one[0].path).absolutePath(), app);
    const QString record = QDir(app).filePath(kro::keptScriptsRecordName());
    const QByteArray before = readFile(record);
    ASSERT_GT(before.size(), 300);

    // Room for the short text and a few bytes of its record line in app.
    kro::holdUnsavedScript(&owner, QStringLiteral("new 2"), QStringLiteral("two"), {app, temp});
    std::vector<kro::KeptScript> two;
    {
        kro::test::FileSizeLimit limit(before.size() + 10);
        ASSERT_TRUE(limit.isSet());
        two = kro::keepHeldScripts(kro::AbruptEnd::HungUp);
    }
    ASSERT_EQ(two.size(), 1u);
    ASSERT_EQ(QFileInfo(two[0].path).absolutePath(), app);
    EXPECT_EQ(readFile(record), before) << "a piece of the line stays";
    EXPECT_TRUE(QFileInfo::exists(QDir(temp).filePath(kro::keptScriptsRecordName())));

    kro::holdUnsavedScript(&owner, QStringLiteral("new 3"), QStringLiteral("three"), {app, temp});
    const std::vector<kro::KeptScript> three = kro::keepHeldScripts(kro::AbruptEnd::Interrupted);
    ASSERT_EQ(three.size(), 1u);

    const std::vector<kro::KeptRecord> records = kro::takeKeptScriptRecords({app, temp});
    ASSERT_EQ(records.size(), 3u);
    const struct {
        kro::AbruptEnd why;
        QString label;
        QString path;
    } expected[] = {
        {kro::AbruptEnd::Terminated, first, one[0].path},
        {kro::AbruptEnd::Interrupted, QStringLiteral("new 3"), three[0].path},
        {kro::AbruptEnd::HungUp, QStringLiteral("new 2"), two[0].path},
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(records[i].why == expected[i].why);
        EXPECT_EQ(records[i].label, expected[i].label);
        EXPECT_EQ(records[i].path, expected[i].path);
    }
    for (const auto& k : {one[0], two[0], three[0]})
        QFile::remove(k.path);
}

// Where neither the application folder nor the temporary folder takes a
// text, it goes to the home folder.
TEST_F(KeptScripts, TheHomeFolderTakesATextTheOtherFoldersCannot)
{
    // An application folder whose path goes through a plain file, and a
    // temporary folder that exists but takes no file, even from root.
    ASSERT_TRUE(writeSetting(QStringLiteral("apppath"), unwritableFolder() + QLatin1Char('/')));
    const std::optional<QByteArray> oldTemp =
        qEnvironmentVariableIsSet("TMPDIR") ? std::optional<QByteArray>(qgetenv("TMPDIR")) : std::nullopt;
    qputenv("TMPDIR", "/proc");
    const QStringList folders = kro::keptScriptFolders();
    const kro::KeptScript kept = kro::keepScriptText(QStringLiteral("new 1"), "title home\n", folders);
    if (oldTemp)
        qputenv("TMPDIR", *oldTemp);
    else
        qunsetenv("TMPDIR");
    kro::test::clearSettingsStore();
    // (An application folder that cannot be used is not tried.)
    EXPECT_EQ(folders, (QStringList{QStringLiteral("/proc"), QDir::homePath()}));
    ASSERT_FALSE(kept.path.isEmpty()) << kept.error.toStdString();
    EXPECT_EQ(QFileInfo(kept.path).absolutePath(), QDir::homePath());
    EXPECT_EQ(readFile(kept.path), "title home\n");
    QFile::remove(kept.path);
}

// A held text follows the changes an editor reports and is written as a
// save writes it (UTF-8, as the toolkit converts it), though without the
// toolkit.
TEST_F(KeptScripts, AHeldTextFollowsItsChangesAndIsWrittenAsASaveWritesIt)
{
    QString loneSurrogates;
    loneSurrogates += QChar(0xD800);
    loneSurrogates += QLatin1String("a");
    loneSurrogates += QChar(0xDC00);
    const struct {
        const char* what;
        QString text;
        std::vector<std::tuple<int, int, QString, qsizetype>> changes;  // position, removed, added, length after
        QString expected;
    } cases[] = {
        {"typed at the end", QStringLiteral("title"), {{5, 0, QStringLiteral(" a"), 7}}, QStringLiteral("title a")},
        {"replaced in the middle", QStringLiteral("abcdef"), {{1, 3, QStringLiteral("\u00e9\U0001F600"), 6}},
         QStringLiteral("a\u00e9\U0001F600ef")},
        {"all removed", QStringLiteral("abc"), {{0, 3, QString(), 0}}, QString()},
        {"a change past the end is refused", QStringLiteral("abc"), {{2, 2, QStringLiteral("x"), -1}},
         QStringLiteral("abc")},
        {"lone surrogates", loneSurrogates, {}, loneSurrogates},
        {"characters of every width", QStringLiteral("a\u00e9\u20ac\U0001F600\u0800\u07ff"), {},
         QStringLiteral("a\u00e9\u20ac\U0001F600\u0800\u07ff")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int owner = 0;
        kro::holdUnsavedScript(&owner, QStringLiteral("new 1"), c.text, {app});
        for (const auto& [position, removed, added, length] : c.changes)
            EXPECT_EQ(kro::patchUnsavedScript(&owner, position, removed, added), length);
        const std::vector<kro::KeptScript> kept = kro::keepHeldScripts(kro::AbruptEnd::DisplayLost);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(readFile(kept[0].path), c.expected.toUtf8());
        QFile::remove(kept[0].path);
    }
    int stranger = 0;
    EXPECT_EQ(kro::patchUnsavedScript(&stranger, 0, 0, QStringLiteral("x")), -1) << "nothing held for it";
    kro::takeKeptScriptRecords({app});
}

// A record in the shared temporary folder that another user made (or a
// link planted there) is neither read nor written to.
TEST_F(KeptScripts, ARecordThatIsALinkIsLeftAlone)
{
    const QString elsewhere = kro::test::writeFile(dir.filePath(QStringLiteral("elsewhere.txt")), "");
    const QString record = QDir(temp).filePath(kro::keptScriptsRecordName());
    ASSERT_TRUE(QFile::link(elsewhere, record));
    int owner = 0;
    kro::holdUnsavedScript(&owner, QStringLiteral("new 1"), "text", {temp});
    const std::vector<kro::KeptScript> kept = kro::keepHeldScripts(kro::AbruptEnd::Terminated);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0].path), "text");
    EXPECT_EQ(readFile(elsewhere), "") << "nothing written through the link";
    EXPECT_TRUE(kro::takeKeptScriptRecords({temp}).empty());
    EXPECT_TRUE(QFileInfo(record).isSymLink()) << "the link stays";
}

// A record holds a line for each text kept since the last start: a few.
// One far larger (grown by anything but the program) is read for its first
// kMaxKeptRecords lines, within kMaxKeptRecordBytes; it is kept aside whole,
// not removed, and the start is told how much was not read.
TEST_F(KeptScripts, ARecordLargerThanAStartReadsIsReadInPartAndKeptAside)
{
    const QString record = QDir(app).filePath(kro::keptScriptsRecordName());
    const auto line = [&](int i) {
        return QStringLiteral("SIGTERM\tnew %1\t%2/new_%1.unsaved-20240101-000000.krs\n").arg(i).arg(app).toUtf8();
    };
    QByteArray lines200k;
    for (int i = 1; i <= 200000; ++i)
        lines200k += line(i);
    const QByteArray longLine = "SIGHUP\tlong\t" + QByteArray(kro::kMaxKeptRecordBytes, 'p') + "\n";
    const struct {
        const char* what;
        QByteArray bytes;
        int listed;
    } cases[] = {
        {"200,000 records", lines200k, int(kro::kMaxKeptRecords)},
        {"a line past the bytes read", line(1) + line(2) + longLine + line(3), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kro::test::writeFile(record, c.bytes);
        std::vector<kro::KeptRecordsLeftOut> leftOut;
        const std::vector<kro::KeptRecord> records = kro::takeKeptScriptRecords({app, temp}, &leftOut);
        ASSERT_EQ(records.size(), std::size_t(c.listed));
        qint64 listedBytes = 0;
        for (int i = 0; i < c.listed; ++i) {
            EXPECT_EQ(records[std::size_t(i)].label, QStringLiteral("new %1").arg(i + 1));
            listedBytes += line(i + 1).size();
        }
        ASSERT_EQ(leftOut.size(), 1u);
        EXPECT_EQ(leftOut[0].record, record);
        EXPECT_EQ(leftOut[0].bytes, c.bytes.size() - listedBytes);
        EXPECT_TRUE(leftOut[0].keptAs.startsWith(record + ".unused-")) << leftOut[0].keptAs.toStdString();
        EXPECT_EQ(readFile(leftOut[0].keptAs), c.bytes) << "kept whole";
        EXPECT_FALSE(QFileInfo::exists(record));
        EXPECT_TRUE(kro::takeKeptScriptRecords({app, temp}).empty());
        QFile::remove(leftOut[0].keptAs);
    }
}

// Two windows: one ends and waits for the record's lock, which another
// window ending holds; meanwhile a third window starts and takes the
// record away. The line of the waiting window goes to a record made again,
// not to the file removed under it, and the next start reads it.
TEST_F(KeptScripts, ARecordRemovedWhileAWindowWaitsForItsLockIsMadeAgain)
{
    int first = 0, second = 0;
    kro::holdUnsavedScript(&first, QStringLiteral("first"), "one", {app});
    ASSERT_EQ(kro::keepHeldScripts(kro::AbruptEnd::Terminated).size(), 1u);
    const QString record = QDir(app).filePath(kro::keptScriptsRecordName());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(record).constData(), &st), 0);

    // The window ending first holds the lock.
    const int held = ::open(QFile::encodeName(record).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    kro::holdUnsavedScript(&second, QStringLiteral("second"), "two", {app});
    std::vector<kro::KeptScript> kept;
    std::thread ending([&] { kept = kro::keepHeldScripts(kro::AbruptEnd::HungUp); });
    // The system lists the wait for the lock on the record's inode.
    const QByteArray inode = ':' + QByteArray::number(qulonglong(st.st_ino)) + ' ';
    const bool waiting = QTest::qWaitFor(
        [&] {
            for (const QByteArray& lock : readFile(QStringLiteral("/proc/locks")).split('\n'))
                if (lock.contains("->") && lock.contains(inode))
                    return true;
            return false;
        },
        20000);
    // A start takes the record while the second window waits.
    const std::vector<kro::KeptRecord> before = kro::takeKeptScriptRecords({app});
    ::close(held);
    ending.join();
    ASSERT_TRUE(waiting) << "the second window never waited for the lock";
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].label, QStringLiteral("first"));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(QFileInfo(kept[0].path).absolutePath(), app);

    const std::vector<kro::KeptRecord> after = kro::takeKeptScriptRecords({app});
    ASSERT_EQ(after.size(), 1u) << "the line went to the record removed";
    EXPECT_EQ(after[0].label, QStringLiteral("second"));
    EXPECT_EQ(after[0].path, kept[0].path);
    EXPECT_TRUE(after[0].why == kro::AbruptEnd::HungUp);
}

} // namespace
