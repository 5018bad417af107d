// The program's own small files read back: only their last lines, within a
// bound; a stored toolkit state only when it matches its check; a file that
// cannot be used kept aside under another name.
#include "core/ownfiles.h"

#include "core/filenames.h"
#include "core/savefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/settings.h"
#include "support/files.h"
#include "support/ordinaryuser.h"
#include "support/qtprinters.h"
#include "support/savetargets.h"
#include "support/test_env.h"

using kro::test::readFile;
using kro::test::writeFile;

namespace {

// The last keep non-empty lines, as splitting the whole file at every CR
// and LF gives them.
QList<QByteArray> lastLinesOfWholeFile(const QByteArray& bytes, qsizetype keep)
{
    QList<QByteArray> lines;
    QByteArray line;
    for (const char c : bytes + '\n') {
        if (c != '\n' && c != '\r') {
            line += c;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        line.clear();
    }
    return lines.mid(std::max<qsizetype>(0, lines.size() - keep));
}

// The last keep lines of a file whose lines end in LF: split at each LF, a
// final empty piece dropped, a CR before each LF dropped.
QList<QByteArray> lastLinesEndingInLineFeeds(const QByteArray& bytes, qsizetype keep)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines.mid(std::max<qsizetype>(0, lines.size() - keep));
}

} // namespace

// Read from its end, a file gives the same last lines as a whole read, and
// says how many bytes before them it did not read.
TEST(OwnFiles, TheLastLinesOfAFileAreThoseOfAWholeRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("h.hist");
    const struct {
        const char* what;
        QByteArray bytes;
        qsizetype keep;
        qint64 leftOut;
    } cases[] = {
        {"fewer lines than kept", "one\ntwo\n", 5, 0},
        {"no final break", "one\ntwo", 5, 0},
        {"CR LF and empty lines", "\r\n\r\none\r\n\r\ntwo\r\nthree\r\n\r\n", 2, 7},
        {"more lines than kept", "a\nbb\nccc\ndddd\n", 2, 4},
        {"exactly as many", "a\nbb\n", 2, 0},
        {"an empty file", "", 3, 0},
        {"only breaks", "\n\r\n\n", 3, 0},
        {"lone CRs", "x\ry\rz", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.bytes);
        const kro::FileTail tail = kro::readLastLines(path, c.keep, 100);
        EXPECT_TRUE(tail.read);
        EXPECT_TRUE(tail.error.isEmpty());
        EXPECT_EQ(tail.lines, lastLinesOfWholeFile(c.bytes, c.keep));
        EXPECT_EQ(tail.leftOut, c.leftOut);
        EXPECT_FALSE(tail.lineTooLong);
    }

    // Random lines and breaks.
    QRandomGenerator random(88);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes;
        const int size = random.bounded(300);
        for (int i = 0; i < size; ++i)
            bytes += "ab\n\r"[random.bounded(4)];
        const qsizetype keep = random.bounded(1, 12);
        writeFile(path, bytes);
        const kro::FileTail tail = kro::readLastLines(path, keep, 1000);
        const QList<QByteArray> expected = lastLinesOfWholeFile(bytes, keep);
        ASSERT_EQ(tail.lines, expected) << bytes.toStdString();
        // The lines taken and the bytes left out make the file, breaks aside.
        QByteArray before = bytes.left(tail.leftOut);
        EXPECT_EQ(lastLinesOfWholeFile(before + '\n' + expected.join('\n'), 1 << 20),
                  lastLinesOfWholeFile(bytes, 1 << 20));
        EXPECT_TRUE(tail.leftOut == 0 || !QByteArray("\r\n").contains(bytes[tail.leftOut - 1]));

        // The same file as lines that end in LF, empty ones kept.
        const kro::FileTail lf = kro::readLastLines(path, keep, 1000, kro::LineBreaks::LineFeed);
        const QList<QByteArray> expectedLf = lastLinesEndingInLineFeeds(bytes, keep);
        ASSERT_EQ(lf.lines, expectedLf) << bytes.toStdString();
        const qsizetype allLf = lastLinesEndingInLineFeeds(bytes, 1 << 20).size();
        if (allLf > keep) {
            EXPECT_EQ(lastLinesEndingInLineFeeds(bytes.left(lf.leftOut) + '\n', 1 << 20).size(), allLf - keep);
            EXPECT_EQ(bytes[lf.leftOut], '\n');
        } else {
            EXPECT_EQ(lf.leftOut, 0);
        }
    }
}

// A line longer than the program writes ends the reading: it and all
// before it are left out, and however large the file, only the bytes near
// its end are looked at.
TEST(OwnFiles, ALineLongerThanTheBoundEndsTheReading)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("h.hist");
    const QByteArray junk(300, 'j');
    writeFile(path, "first\n" + junk + "\nlast one\nlast two\n");
    kro::FileTail tail = kro::readLastLines(path, 10, 100);
    EXPECT_EQ(tail.lines, (QList<QByteArray>{"last one", "last two"}));
    EXPECT_EQ(tail.leftOut, 6 + 300);
    EXPECT_TRUE(tail.lineTooLong);

    // A line exactly as long as the bound is read.
    writeFile(path, "first\n" + junk + "\n");
    tail = kro::readLastLines(path, 10, 300);
    EXPECT_EQ(tail.lines, (QList<QByteArray>{"first", junk}));
    EXPECT_FALSE(tail.lineTooLong);

    // 256 MiB without a line break, as a sparse file: reading it does not
    // touch more than the bound (a whole read would take seconds).
    const QString huge = dir.filePath("huge.hist");
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64(256) << 20));
    file.close();
    tail = kro::readLastLines(huge, 31, 3 << 20);
    EXPECT_TRUE(tail.read);
    EXPECT_TRUE(tail.lines.isEmpty());
    EXPECT_EQ(tail.leftOut, qint64(256) << 20);
    EXPECT_TRUE(tail.lineTooLong);
}

// A name with no file, no regular file or no permission: nothing is read,
// and nothing waits (a pipe without a writer).
TEST(OwnFiles, OnlyARegularFileIsRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.hist");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath("folder.hist");
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        const char* what;
        QString path;
        QString error;
    } cases[] = {
        {"missing", dir.filePath("none.hist"), QString()},
        {"a pipe", fifo, QStringLiteral("it is a FIFO, not a file")},
        {"a folder", folder, QStringLiteral("it is a folder, not a file")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kro::FileTail tail = kro::readLastLines(c.path, 5, 100);
        EXPECT_FALSE(tail.read);
        EXPECT_EQ(tail.error, c.error);
        EXPECT_TRUE(tail.lines.isEmpty());
    }
}

// A state written with its check reads back as it was; any other file is
// refused with its reason and never given to the toolkit.
TEST(OwnFiles, AStoredStateIsUsedOnlyWhenItMatchesItsCheck)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("docksettings.ini");
    QByteArray state;
    for (int i = 0; i < 600; ++i)
        state += char(i * 37 % 256);
    ASSERT_TRUE(kro::writeStoredState(path, state));
    kro::StoredState read = kro::readStoredState(path);
    EXPECT_TRUE(read.exists);
    EXPECT_EQ(read.problem, QString());
    EXPECT_EQ(read.state, state);
    const QByteArray written = readFile(path);
    // The check is the length and SHA-256 of the state's bytes.
    EXPECT_TRUE(written.contains("length=600\n")) << written.toStdString();
    EXPECT_TRUE(written.contains(
        "sha256=" + QCryptographicHash::hash(state, QCryptographicHash::Sha256).toHex() + "\n"));

    const QByteArray base64 = state.toBase64();
    const auto withState = [&](const QByteArray& text) {
        QByteArray file = written;
        file.replace(base64, text);
        return file;
    };
    QByteArray oneByteChanged = state;
    oneByteChanged[300] = char(oneByteChanged[300] ^ 0x10);
    QByteArray huge = written;
    huge += "\n[junk]\n" + QByteArray(kro::kMaxStoredStateFile, 'x');
    const QString damaged = QStringLiteral("it is damaged: it does not match its check");
    const struct {
        const char* what;
        QByteArray file;
        QString problem;
    } cases[] = {
        {"one byte of the state changed", withState(oneByteChanged.toBase64()), damaged},
        {"the state cut short", withState(base64.left(base64.size() / 2)), damaged},
        {"the file cut in its state", written.left(written.size() - 101), damaged},
        {"the file cut before its state", written.left(30), "it holds no saved state"},
        {"a letter that is no base64", withState(base64.left(20) + "%" + base64.mid(21)),
         damaged},
        {"an empty file", "", "it is empty"},
        {"binary bytes", QByteArray("\x00\x01\xff\xfe[\x00]=\x00\n", 10), "it holds no saved state"},
        {"an earlier version's file", "[General]\nstate=" + base64 + "\n",
         "it has no check, as an earlier version wrote it"},
        {"a check without the length", "[General]\nstate=" + base64 + "\nsha256=00\n",
         damaged},
        {"larger than such a file", huge,
         QStringLiteral("it is larger than the program writes it (%1 bytes)").arg(huge.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.file);
        read = kro::readStoredState(path);
        EXPECT_TRUE(read.exists);
        EXPECT_EQ(read.problem, c.problem);
        EXPECT_TRUE(read.state.isEmpty());
    }

    QFile::remove(path);
    read = kro::readStoredState(path);
    EXPECT_FALSE(read.exists);
    EXPECT_EQ(read.problem, QString());

    // Anything but a regular file is named for what it is (and never read:
    // a FIFO would wait for a writer).
    for (const kro::test::Standing standing : kro::test::kAllStandings) {
        SCOPED_TRACE(kro::test::standingName(standing));
        if (!kro::test::makeStanding(standing, path, dir.filePath("aside")))
            continue;  // a device, made by root alone
        read = kro::readStoredState(path);
        // (What a link names.)
        const QString kind = kro::notRegularFileKind(path).remove(QStringLiteral("a symbolic link to "));
        EXPECT_TRUE(read.exists);
        EXPECT_EQ(read.standsThere, kind);
        EXPECT_EQ(read.problem, QStringLiteral("it is %1, not a file").arg(kind));
        EXPECT_TRUE(read.state.isEmpty());
        QFile::remove(path);
        QDir(path).removeRecursively();
    }
}

// A file kept aside keeps its bytes under a new name beside it; a second
// one in the same second gets a name of its own, and none is replaced.
TEST(OwnFiles, AFileKeptAsideKeepsItsBytesUnderANameOfItsOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("docksettings.ini");
    // (Not static: the folder is another at each run of the test.)
    const QRegularExpression named(
        QStringLiteral("\\A%1\\.unused-\\d{8}-\\d{6}(-\\d+)?\\z").arg(QRegularExpression::escape(path)));
    QStringList kept;
    for (int i = 0; i < 3; ++i) {
        const QByteArray bytes = "damaged " + QByteArray::number(i);
        writeFile(path, bytes);
        QString error;
        const QString aside = kro::keepFileAside(path, &error);
        ASSERT_FALSE(aside.isEmpty()) << error.toStdString();
        EXPECT_TRUE(named.match(aside).hasMatch()) << aside.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(readFile(aside), bytes);
        kept << aside;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(readFile(kept[i]), "damaged " + QByteArray::number(i));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);

    QString error;
    EXPECT_TRUE(kro::keepFileAside(dir.filePath("none.ini"), &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("No such file or directory"));
}

// Only a regular file is kept aside, and of a link to one the file it
// names, beside itself: the link stays, and what is saved next through it
// takes the file's place. A device, a FIFO, a folder, or a link to any of
// them (or to nothing yet), is never renamed: the reason names it.
TEST(OwnFiles, OnlyARegularFileOrALinkToOneIsKeptAside)
{
    std::vector<kro::test::TargetKind> targets(std::begin(kro::test::kTargetKinds), std::end(kro::test::kTargetKinds));
    targets.insert(targets.end(), std::begin(kro::test::kLinkTargetKinds), std::end(kro::test::kLinkTargetKinds));
    for (const kro::test::TargetKind& target : targets) {
        SCOPED_TRACE(target.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("kro.conf");
        kro::test::TargetAt at(target.target, path, "damaged");
        if (!at.ready())
            GTEST_SKIP() << at.skipReason().toStdString();
        const bool link = target.target == kro::test::Target::LinkToRegular ||
                          target.target == kro::test::Target::LinkToUnreadableSettings;
        const bool kept = target.target == kro::test::Target::Regular || link;
        const QByteArray bytes = kept ? kro::test::readFile(path) : QByteArray();
        QString error;
        const QString aside = kro::keepFileAside(path, &error);
        EXPECT_EQ(aside.isEmpty(), !kept) << error.toStdString();
        if (kept) {
            EXPECT_EQ(kro::test::whatStandsAt(aside), "regular file");
            EXPECT_EQ(readFile(aside), bytes);
            if (link) {
                EXPECT_EQ(at.standing(), "link to nothing") << "the link stays";
                EXPECT_TRUE(kro::namesSameFile(QFileInfo(aside).path(), QFileInfo(at.linkedFile()).path()))
                    << "beside the file it names";
                EXPECT_TRUE(QFileInfo(aside).fileName().startsWith(QFileInfo(at.linkedFile()).fileName() + ".unused-"))
                    << aside.toStdString();
                ASSERT_TRUE(kro::writeFileReplacing(path, "fresh"));
                EXPECT_EQ(readFile(at.linkedFile()), "fresh") << "saved through the link";
            } else {
                EXPECT_EQ(at.standing(), "nothing");
            }
            continue;
        }
        EXPECT_EQ(at.standing(), at.before());
        const char* reason = "";
        switch (target.target) {
        case kro::test::Target::LinkToDevice: reason = "it is a link to a device"; break;
        case kro::test::Target::Device: reason = "it is a device"; break;
        case kro::test::Target::ReadFifo:
        case kro::test::Target::UnreadFifo: reason = "it is a FIFO"; break;
        case kro::test::Target::ChainToMissing:
        case kro::test::Target::ChainIntoMissingFolder: reason = "it is a link to nothing"; break;
        default: reason = "No such file or directory"; break;
        }
        EXPECT_EQ(error, QString::fromLatin1(reason));
        EXPECT_EQ(QDir(dir.path()).entryList({"*.unused-*"}, QDir::AllEntries | QDir::System), QStringList());
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath("docksettings.ini");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("dangling.ini")));
    // A loop of two links; a chain of 41 links to a file (Linux follows 40).
    ASSERT_TRUE(QFile::link("round-b.ini", dir.filePath("round-a.ini")));
    ASSERT_TRUE(QFile::link("round-a.ini", dir.filePath("round-b.ini")));
    writeFile(dir.filePath("chain-41.ini"), "the layout");
    for (int i = 0; i < 41; ++i)
        ASSERT_TRUE(QFile::link(QStringLiteral("chain-%1.ini").arg(i + 1), dir.filePath(QStringLiteral("chain-%1.ini").arg(i))));
    const struct {
        QString path;
        const char* reason;
    } others[] = {{folder, "it is a folder"},
                  {dir.filePath("dangling.ini"), "it is a link to nothing"},
                  {dir.filePath("round-a.ini"), "its links go round in a loop"},
                  {dir.filePath("chain-0.ini"), "its chain of links is longer than the system follows (40)"}};
    for (const auto& o : others) {
        QString error;
        EXPECT_TRUE(kro::keepFileAside(o.path, &error).isEmpty());
        EXPECT_EQ(error, QString::fromLatin1(o.reason));
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath("dangling.ini")).isSymLink());
    EXPECT_EQ(readFile(dir.filePath("chain-41.ini")), "the layout");
    EXPECT_EQ(QDir(dir.path()).entryList({"*.unused-*"}, QDir::AllEntries | QDir::System), QStringList());
}

TEST(OwnFiles, AnApplicationFolderMustBeAFullPathToAWritableFolder)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath("plain"), "x");
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString readOnly = dir.filePath("readonly");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0500), 0);
    const struct {
        const char* what;
        QString folder;
        QString problem;
    } cases[] = {
        {"a writable folder", dir.path() + "/", QString()},
        {"relative", QStringLiteral("KRO/"), QStringLiteral("it is not a full path")},
        {"a home folder not expanded", QStringLiteral("~/KRO/"), QStringLiteral("it is not a full path")},
        {"empty", QString(), QStringLiteral("it is empty")},
        {"missing", dir.filePath("gone/KRO/"), QStringLiteral("it does not exist")},
        {"a file", file, QStringLiteral("it is a regular file, not a folder")},
        {"a file named as a folder", file + "/", QStringLiteral("it is a regular file, not a folder")},
        {"a FIFO", fifo + "/", QStringLiteral("it is a FIFO, not a folder")},
        {"read-only", readOnly + "/",
         ::geteuid() == 0 ? QString() : QStringLiteral("it cannot be written: Permission denied")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kro::appFolderProblem(c.folder), c.problem);
    }
    ::chmod(QFile::encodeName(readOnly).constData(), 0700);
}

// The program's files are joined to the application folder as paths (with
// or without its "/"); a folder it cannot use gives none, so that no file
// of the program's lands in the working folder or beside a file.
TEST(OwnFiles, TheProgramsFilesAreInTheApplicationFolderOrNowhere)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath("plain"), "x");
    const QString readOnly = dir.filePath("readonly");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0500), 0);
    const struct {
        QString folder;
        QString path;
    } cases[] = {
        {dir.path(), dir.filePath("docksettings.ini")},
        {dir.path() + "/", dir.filePath("docksettings.ini")},
        {readOnly, readOnly + "/docksettings.ini"},
        {QStringLiteral("banana"), QString()},
        {QString(), QString()},
        {file, QString()},
        {file + "/", QString()},
        {dir.filePath("gone"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        writeSetting(QStringLiteral("apppath"), c.folder);
        EXPECT_EQ(kro::appFilePath(QStringLiteral("docksettings.ini")), c.path);
    }
    ::chmod(QFile::encodeName(readOnly).constData(), 0700);
    kro::test::clearSettingsStore();
}

// The mark of a state being handed to the toolkit: it stands, locked,
// while the state is handed over and goes after; one left unlocked by a
// start that ended meanwhile is found (and goes then); one another start
// holds now is left to it.
TEST(OwnFiles, TheMarkOfARestoreTellsAStartThatEndedWhileRestoring)
{
    QTemporaryDir dir;
    const QString layout = writeFile(dir.filePath("docksettings.ini"), "x");
    const QString mark = kro::RestoreMark::markPath(layout);
    {
        const kro::RestoreMark restoring(layout);
        EXPECT_FALSE(restoring.leftBehind());
        EXPECT_TRUE(QFileInfo(mark).isFile());
        // A second start meanwhile sees the mark held: not one left behind.
        const kro::RestoreMark other(layout);
        EXPECT_FALSE(other.leftBehind());
    }
    EXPECT_FALSE(QFileInfo::exists(mark));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"docksettings.ini"});

    // What a start that crashed in the restore leaves.
    writeFile(mark);
    {
        const kro::RestoreMark next(layout);
        EXPECT_TRUE(next.leftBehind());
    }
    EXPECT_FALSE(QFileInfo::exists(mark));
    const kro::RestoreMark after(layout);
    EXPECT_FALSE(after.leftBehind());

    // A FIFO of that name is none of the program's marks, and stays.
    QTemporaryDir other;
    const QString fifoLayout = other.filePath("docksettings.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(kro::RestoreMark::markPath(fifoLayout)).constData(), 0600), 0);
    {
        const kro::RestoreMark fifo(fifoLayout);
        EXPECT_FALSE(fifo.leftBehind());
    }
    EXPECT_EQ(kro::test::standingAt(kro::RestoreMark::markPath(fifoLayout)), "fifo");
}

// A file reached through a link and kept aside under a name given for it
// (as the record of kept scripts is, taken first under a name of the
// process's own) is kept beside itself, at the link's end: the name given
// is of the place the link stands, where the user did not put the file.
TEST(OwnFiles, AFileKeptAsideThroughALinkUnderAGivenNameStaysBesideTheLinksEnd)
{
    QTemporaryDir dir;
    const QString end = writeFile(dir.filePath("dotfiles/record"), "the record\n");
    const QString link = dir.filePath("app/record.taken-1");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("app")));
    ASSERT_TRUE(QFile::link(end, link));
    QString error;
    const QString aside = kro::keepFileAside(link, &error, dir.filePath("app/record"));
    ASSERT_FALSE(aside.isEmpty()) << error.toStdString();
    EXPECT_TRUE(aside.startsWith(end + ".unused-")) << aside.toStdString();
    EXPECT_EQ(readFile(aside), "the record\n");
    EXPECT_EQ(QDir(dir.filePath("app")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList("record.taken-1"))
        << "nothing beside the name given";
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // A regular file takes the name given.
    const QString taken = writeFile(dir.filePath("app/record.taken-2"), "taken\n");
    const QString named = kro::keepFileAside(taken, &error, dir.filePath("app/record"));
    EXPECT_TRUE(named.startsWith(dir.filePath("app/record.unused-"))) << named.toStdString();
}

// Whether a file of the program's own can be used is found without
// opening it, for the user who runs the program: root reads and writes
// any file, an ordinary user only what its permission bits allow. A link
// that reaches no file is of no use to either.
TEST(OwnFiles, WhetherAnOwnFileCanBeReadAndWrittenIsFoundWithoutOpeningIt)
{
    enum State {
        Loop,
        LongChain,
        FullChain,
        IntoMissingFolder,
        ToFileNotMadeYet,
        Unreadable,
        ReadOnly,
        InReadOnlyFolder,
        Fifo
    };
    const struct {
        const char* name;
        State state;
        const char* asRoot;      // the problem, "" for none
        const char* asOrdinary;
    } cases[] = {
        {"a loop of links", Loop, "cannot be used: its links go round in a loop",
         "cannot be used: its links go round in a loop"},
        // Linux follows 40 links in one path.
        {"a chain of 41 links", LongChain, "cannot be used: its chain of links is longer than the system follows (40)",
         "cannot be used: its chain of links is longer than the system follows (40)"},
        {"a chain of 40 links", FullChain, "", ""},
        {"a link into a folder that does not exist", IntoMissingFolder, "cannot be used: No such file or directory",
         "cannot be used: No such file or directory"},
        {"a link to a file not made yet", ToFileNotMadeYet, "", ""},
        {"a file no one may read", Unreadable, "", "cannot be read: Permission denied"},
        {"a read-only file", ReadOnly, "", "cannot be written: Permission denied"},
        {"a file in a read-only folder", InReadOnlyFolder, "", "cannot be written: Permission denied"},
        {"a FIFO (named by the checks of kinds)", Fifo, "", ""},
    };
    for (const bool ordinary : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (ordinary ? " as an ordinary user" : " as root"));
            QTemporaryDir dir;
            const QString folder = dir.filePath("own");
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString path = folder + "/kro.conf";
            const QByteArray at = QFile::encodeName(path);
            switch (c.state) {
            case Loop:
                ASSERT_EQ(::symlink("other.conf", at.constData()), 0);
                ASSERT_EQ(::symlink("kro.conf", QFile::encodeName(folder + "/other.conf").constData()), 0);
                break;
            case LongChain:
            case FullChain: {
                // Each link names the next; the last a file.
                const int links = c.state == LongChain ? 41 : 40;
                writeFile(folder + "/link-" + QString::number(links));
                for (int i = links - 1; i >= 1; --i)
                    ASSERT_EQ(::symlink(QByteArray("link-" + QByteArray::number(i + 1)).constData(),
                                        QFile::encodeName(folder + "/link-" + QString::number(i)).constData()),
                              0);
                ASSERT_EQ(::symlink("link-1", at.constData()), 0);
                break;
            }
            case IntoMissingFolder: ASSERT_EQ(::symlink("../gone/kro.conf", at.constData()), 0); break;
            case ToFileNotMadeYet: ASSERT_EQ(::symlink("later.conf", at.constData()), 0); break;
            case Unreadable:
                writeFile(path, "[General]\n");
                ASSERT_EQ(::chmod(at.constData(), 0200), 0);
                break;
            case ReadOnly:
                writeFile(path, "[General]\n");
                ASSERT_EQ(::chmod(at.constData(), 0444), 0);
                break;
            case InReadOnlyFolder:
                writeFile(path, "[General]\n");
                break;
            case Fifo: ASSERT_EQ(::mkfifo(at.constData(), 0600), 0); break;
            }
            ASSERT_TRUE(kro::test::giveToOrdinaryUser(dir.path()));
            if (c.state == InReadOnlyFolder) {
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
            }
            const QString before = kro::test::standingAt(path);
            QString problem;
            {
                std::unique_ptr<kro::test::AsOrdinaryUser> user;
                if (ordinary) {
                    ASSERT_TRUE(kro::test::letOrdinaryUserReach(path));
                    user = std::make_unique<kro::test::AsOrdinaryUser>();
                    ASSERT_TRUE(user->ok());
                } else if (::geteuid() != 0) {
                    GTEST_SKIP() << "the tests do not run as root";
                }
                problem = kro::ownFileUse(path).problem();
            }
            EXPECT_EQ(problem, QString::fromLatin1(ordinary ? c.asOrdinary : c.asRoot));
            EXPECT_EQ(kro::test::standingAt(path), before) << "left as it was";
            ::chmod(QFile::encodeName(folder).constData(), 0700);
        }
    }
}
