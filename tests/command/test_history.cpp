// The command history: adding, recalling, its files, the history command.
#include "command/commandedit.h"
#include "command/commandhistory.h"
#include "platform/platform.h"

#include "console_probe.h"
#include "support/filesizelimit.h"
#include "support/files.h"
#include "support/scratchmount.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

QStringList numbered(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("line %1").arg(i);
    return out;
}

using kro::test::readFile;
using kro::test::writeFile;

} // namespace

TEST(CommandHistory, KeepsAtMostItsLimit)
{
    CommandHistory h(31);
    for (const QString& l : numbered(1, 32))
        h.add(l);
    EXPECT_EQ(h.entries(), numbered(2, 32));
    EXPECT_EQ(h.cursor(), 31);
}

TEST(CommandHistory, OnlyOldestAndNewestAreCompared)
{
    CommandHistory h;
    for (const char* l : {"a", "b", "c"})
        h.add(l);
    h.add("  c  ");  // equal to the newest: stored once
    EXPECT_EQ(h.entries(), (QStringList{"a", "b", "c"}));
    h.add("a");  // equal to the oldest: moves to the newest end
    EXPECT_EQ(h.entries(), (QStringList{"b", "c", "a"}));
    h.add("c");  // equal to one in the middle: a second copy
    EXPECT_EQ(h.entries(), (QStringList{"b", "c", "a", "c"}));
}

TEST(CommandHistory, BlankLinesAreIgnoredAndKeepTheRecallPosition)
{
    CommandHistory h;
    h.add("a");
    h.add("b");
    EXPECT_EQ(h.recallPrevious(), "b");
    h.add("   \t");
    EXPECT_EQ(h.size(), 2);
    EXPECT_EQ(h.recallPrevious(), "a");
}

TEST(CommandHistory, RecallWrapsAtBothEnds)
{
    CommandHistory h;
    EXPECT_TRUE(h.recallPrevious().isNull());
    for (const char* l : {"a", "b", "c"})
        h.add(l);
    EXPECT_EQ(h.recallNext(), "a");  // the first Down after an addition: the oldest
    h.add("d");
    EXPECT_EQ(h.recallPrevious(), "d");
    EXPECT_EQ(h.recallPrevious(), "c");
    EXPECT_EQ(h.recallNext(), "d");
    EXPECT_EQ(h.recallNext(), "a");
}

TEST(CommandHistory, LowerLimitTakesEffectAtTheNextNewLine)
{
    CommandHistory h(31);
    for (const QString& l : numbered(1, 20))
        h.add(l);
    h.setLimit(11);
    EXPECT_EQ(h.size(), 20);
    h.add("line 20");  // not new: nothing changes
    EXPECT_EQ(h.size(), 20);
    h.add("new");
    EXPECT_EQ(h.entries(), numbered(11, 20) << "new");
}

TEST(CommandHistory, FileLineEndsDoNotMatter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("h.hist");
    const QByteArray forms[] = {"one\r\ntwo\r\nthree\r\n", "one\ntwo\nthree", "\n\none\n\ntwo\r\n\r\nthree\n\n"};
    for (const QByteArray& bytes : forms) {
        writeFile(path, bytes);
        CommandHistory h;
        ASSERT_TRUE(h.load(path));
        EXPECT_EQ(h.entries(), (QStringList{"one", "two", "three"})) << bytes.toStdString();
    }
}

TEST(CommandHistory, FileRoundTripKeepsAnyCharacter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("h.hist");
    CommandHistory h;
    h.add("title Ω in µs");
    h.add("legend \"Tëmp 1\" 日本");
    ASSERT_TRUE(h.save(path));
    CommandHistory back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.entries(), h.entries());

    // A file written by another program in Latin-1 still reads.
    writeFile(path, QByteArray("title caf\xe9\n"));
    CommandHistory latin;
    latin.load(path);
    EXPECT_EQ(latin.entries(), QStringList{QStringLiteral("title café")});
}

// A line longer than a command may be is no command: it enters no history,
// neither as it is added nor from a file, and a save leaves it out of the
// file it merges with.
TEST(CommandHistory, LinesLongerThanACommandStayOut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("h.hist");
    const QByteArray longest(kMaxCommandLength, 'y');
    const QByteArray tooLong(kMaxCommandLength + 1, 'x');
    writeFile(path, "a\n" + tooLong + "\nb\n" + longest + "\n");
    CommandHistory h;
    ASSERT_TRUE(h.load(path));
    EXPECT_EQ(h.entries(), (QStringList{"a", "b", QString::fromLatin1(longest)}));
    h.add(QString::fromLatin1(tooLong));
    h.add(QStringLiteral("  %1  ").arg(QString::fromLatin1(longest.left(kMaxCommandLength - 1))));  // blanks do not count
    h.add("c");
    EXPECT_EQ(h.entries(), (QStringList{"a", "b", QString::fromLatin1(longest),
                                        QString::fromLatin1(longest.left(kMaxCommandLength - 1)), "c"}));
    ASSERT_TRUE(h.save(path));
    EXPECT_EQ(readFile(path), "a\nb\n" + longest + "\n" + longest.left(kMaxCommandLength - 1) + "\nc\n");
}

TEST(CommandHistory, LoadingAppliesTheLimitAndMissingFilesLeaveItEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("h.hist");
    writeFile(path, numbered(1, 40).join('\n').toUtf8());
    CommandHistory h(31);
    h.load(path);
    EXPECT_EQ(h.entries(), numbered(10, 40));
    CommandHistory none;
    EXPECT_FALSE(none.load(dir.filePath("missing.hist")));
    EXPECT_TRUE(none.isEmpty());
}

// A file larger than the program writes (grown by hand, filled by another
// program) is read only for the commands the list keeps: its last lines,
// none after a line longer than any command. The bytes before them are
// counted, not read, and the next save writes the list within its limit.
TEST(CommandHistory, OnlyTheLastCommandsOfALargeFileAreRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("h.hist");
    QByteArray many;
    for (int i = 1; i <= 200000; ++i)
        many += "line " + QByteArray::number(i) + "\r\n";
    const QByteArray last31 = numbered(199970, 200000).join("\r\n").toUtf8() + "\r\n";
    const QByteArray overlong(3 * kMaxCommandLength + 1, 'z');
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList entries;
        qint64 leftOut;
    } cases[] = {
        {"200,000 lines", many, numbered(199970, 200000), many.size() - last31.size() - 2},
        {"a line longer than any command before the last ones", "old\n" + overlong + "\nline 1\nline 2\n",
         numbered(1, 2), 4 + overlong.size()},
        {"a line of a command's longest UTF-8 before the last ones",
         "old\n" + QString(kMaxCommandLength, QChar(0x20AC)).toUtf8() + "\nline 1\n",
         QStringList{"old", QString(kMaxCommandLength, QChar(0x20AC)), "line 1"}, 0},
        {"as many lines as kept", last31, numbered(199970, 200000), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.bytes);
        CommandHistory h(31);
        qint64 leftOut = -1;
        ASSERT_TRUE(h.load(path, &leftOut));
        EXPECT_EQ(h.entries(), c.entries);
        EXPECT_EQ(leftOut, c.leftOut);
        h.add("new");
        ASSERT_TRUE(h.save(path));
        EXPECT_EQ(readFile(path), (c.entries.mid(c.entries.size() == 31 ? 1 : 0) << "new").join('\n').toUtf8() + "\n");
    }
}

TEST(CommandHistory, EmptyListLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("h.hist");
    writeFile(path, "old\n");
    CommandHistory h;
    h.add("x");
    h.clear();
    EXPECT_EQ(h.cursor(), 0);
    EXPECT_TRUE(h.save(path));
    EXPECT_EQ(readFile(path), QByteArray("old\n"));
}

// A history the disk cannot take whole keeps the file as it was and says
// why: a file-size limit refuses the writes; a thin disk out of room takes
// every write and refuses only the flush.
TEST(CommandHistory, ASaveThatFailsKeepsTheOldFile)
{
    QTemporaryDir dir;
    const struct {
        const char* what;
        bool thin;
        const char* reason;
        const char* orReason;  // the same fault in an older kernel's words
    } cases[] = {
        {"a file-size limit", false, "File too large", nullptr},
        {"the flush refused", true, "No space left on device", "Input/output error"},
    };
    std::string skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<kro::test::ThinDisk> thin;
        QString folder = dir.filePath("plain");
        if (c.thin) {
            thin.emplace(dir.filePath("thin"));
            if (!thin->ok()) {
                skipped += std::string(c.what) + ": " + thin->error().toStdString() + "\n";
                continue;
            }
            folder = thin->path();
        }
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath("h.hist");
        writeFile(path, "old\n");
        CommandHistory h;
        for (int i = 0; i < 20; ++i)
            h.add(QStringLiteral("title line %1").arg(i));
        QString error;
        {
            std::optional<kro::test::FileSizeLimit> limit;
            if (thin)
                ASSERT_TRUE(thin->exhaust());
            else
                limit.emplace(64);
            EXPECT_FALSE(h.save(path, &error));
        }
        if (!c.orReason || error != QString::fromLatin1(c.orReason)) {
            EXPECT_EQ(error, QString::fromLatin1(c.reason));
        }
        EXPECT_EQ(readFile(path), QByteArray("old\n"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"h.hist"});
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// Two windows share one history file. Each adds the lines it added itself
// to the file as it stands when it ends, by the rules of add() and within
// its limit: the window that ends last keeps the other's lines. A window
// that added nothing leaves the file alone; one whose history was cleared
// writes its own lines alone.
TEST(CommandHistory, EachWindowAddsItsOwnLinesToTheFileAsItStandsWhenItEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("h.hist");
    const struct {
        const char* what;
        int limit;
        QStringList first, second;  // the lines each window adds, in order
        bool secondClearsFirst;
        QByteArray expected;
    } cases[] = {
        {"both add", 31, {"a1", "a2"}, {"b1"}, false, "old 1\nold 2\na1\na2\nb1\n"},
        {"the second adds nothing", 31, {"a1"}, {}, false, "old 1\nold 2\na1\n"},
        {"neither adds", 31, {}, {}, false, "old 1\nold 2\n"},
        {"the newest line again is not added twice", 31, {"x"}, {"x"}, false, "old 1\nold 2\nx\n"},
        {"the oldest line again moves to the end", 31, {"a1"}, {"old 1"}, false, "old 2\na1\nold 1\n"},
        {"within the limit", 4, {"a1", "a2"}, {"b1", "b2"}, false, "a1\na2\nb1\nb2\n"},
        {"the second cleared its history", 31, {"a1"}, {"history clear", "b1"}, true, "history clear\nb1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, "old 1\nold 2\n");
        // Both windows start before either ends.
        CommandHistory first(c.limit), second(c.limit);
        first.load(path);
        second.load(path);
        for (const QString& line : c.first)
            first.add(line);
        if (c.secondClearsFirst)
            second.clear();
        for (const QString& line : c.second)
            second.add(line);
        ASSERT_TRUE(first.save(path));
        ASSERT_TRUE(second.save(path));
        EXPECT_EQ(readFile(path), c.expected);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"h.hist"}) << "no lock or temporary left";
    }
}

class HistoryFiles : public ::testing::Test {
protected:
    HistoryFiles()
    {
        kro::platform::openProgramSettings()->setValue("apppath", dir.path() + "/");
        kro::platform::openProgramSettings()->setValue("history", 3);
    }
    ~HistoryFiles() override
    {
        auto settings = kro::platform::openProgramSettings();
        settings->remove("apppath");
        settings->remove("history");
    }
    QTemporaryDir dir;
};

TEST_F(HistoryFiles, EachConsoleKindKeepsItsOwnFile)
{
    {
        CommandEdit commands("");
        CommandEdit debug("");
        commands.setConsoleKind(CommandEdit::CommandConsole);
        debug.setConsoleKind(CommandEdit::DebugConsole);
        EXPECT_EQ(commands.historyFilePath(), dir.filePath("command.hist"));
        EXPECT_EQ(debug.historyFilePath(), dir.filePath("debug.hist"));
        for (const char* l : {"a", "b", "c", "d", "e"})
            commands.command(l, true);
        debug.command("only here", true);
        debug.command("not here", false);
    }
    // The setting "history" is 3: four lines are kept.
    EXPECT_EQ(readFile(dir.filePath("command.hist")), QByteArray("b\nc\nd\ne\n"));
    EXPECT_EQ(readFile(dir.filePath("debug.hist")), QByteArray("only here\n"));

    CommandEdit again("");
    again.setConsoleKind(CommandEdit::CommandConsole);
    EXPECT_EQ(again.history().entries(), (QStringList{"b", "c", "d", "e"}));
    // A plain console has no file.
    CommandEdit plain("");
    EXPECT_TRUE(plain.historyFilePath().isEmpty());
}

TEST_F(HistoryFiles, HistoryCommandListsAndClears)
{
    CommandEdit console("");
    console.setConsoleKind(CommandEdit::CommandConsole);
    kro::test::ConsoleProbe probe(console);
    EXPECT_EQ(probe.run("history", false).printed, "The command history is empty.");

    probe.run("title one", true);
    probe.run("rescale", true);
    // Typed: the history command itself is recorded first, then left out.
    EXPECT_EQ(probe.run("history", true).printed, "1: title one\n2: rescale");
    EXPECT_EQ(console.history().entries(), (QStringList{"title one", "rescale"}));
    // From a script the line was never recorded: the entry before it stays.
    EXPECT_EQ(probe.run("hist", false).printed, "1: title one\n2: rescale");
    EXPECT_EQ(console.history().size(), 2);

    probe.run("history clear", true);
    EXPECT_EQ(console.history().entries(), QStringList{"history clear"});
    EXPECT_EQ(probe.run("history", true).printed, "1: history clear");
    EXPECT_EQ(console.history().cursor(), 1);
}

// A stored limit the history cannot use keeps the default of 30 commands:
// 2147483647 + 1 overflowed to a negative limit, and every command was
// dropped ("The command history is empty.").
TEST_F(HistoryFiles, AStoredLimitOutsideItsRangeKeepsThirtyCommands)
{
    for (const char* stored : {"2147483647", "2147483648", "-2147483648", "0", "1001", "lots"}) {
        SCOPED_TRACE(stored);
        QFile::remove(dir.filePath("command.hist"));
        kro::platform::openProgramSettings()->setValue("history", stored);
        CommandEdit console("");
        console.setConsoleKind(CommandEdit::CommandConsole);
        kro::test::ConsoleProbe probe(console);
        for (const QString& l : numbered(1, 40))
            probe.run(l, true);
        EXPECT_EQ(console.history().entries(), numbered(10, 40));
        EXPECT_TRUE(probe.run("history", true).printed.startsWith("1: line 11\n2: line 12\n"));
    }
}
