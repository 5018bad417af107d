// Command and debug logs: real files in a temporary folder.
#include "command/commandedit.h"
#include "command/commandlog.h"

#include "console_probe.h"
#include "support/filesizelimit.h"
#include "support/files.h"
#include "support/qtprinters.h"
#include "support/savetargets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

QString readFile(const QString& path) { return QString::fromUtf8(kro::test::readFile(path)); }

// The entries of a log file with their time stamps replaced by "<stamp>".
QString withoutStamps(const QString& text)
{
    // Matches a stamp such as "Aug 01, 2021 (09:05:03) ", meaning a three-letter month, a
    // two-digit day, a comma, a four-digit year, the time in parentheses and a trailing blank. It
    // is static, so it is compiled once for all calls.
    static const QRegularExpression stamp(R"([A-Z][a-z]{2} \d\d, \d{4} \(\d\d:\d\d:\d\d\) )");
    QString out = text;
    // Every stamp in the text is replaced, so expected logs compare equal whenever the test runs.
    // The "> " that follows each stamp is kept.
    out.replace(stamp, "<stamp>");
    return out;
}

// Each test gets a fresh temporary folder, a console with the banner "Banner\n", and a probe that
// runs commands through that console and captures what they print.
class Log : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so console already exists when probe takes
    // it. Setting the Command console kind makes messages speak of the "Command log".
    Log() : console("Banner\n"), probe(console) { console.setConsoleKind(CommandEdit::CommandConsole); }
    QString path(const char* name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    CommandEdit console;
    kro::test::ConsoleProbe probe;
};

} // namespace

TEST(CommandLog, TimeStampHasTwentyFourCharacters)
{
    const QDateTime when(QDate(2021, 8, 1), QTime(9, 5, 3));
    // The stamp is 24 characters: "Aug " (4), "01, " (8), "2021 " (13), "(09:05:03)" (23) and a
    // blank (24). The day and hour are zero-padded.
    EXPECT_EQ(CommandLog::timeStamp(when), "Aug 01, 2021 (09:05:03) ");
}

TEST(CommandLog, EntryIndentsContinuationLinesUnderTheStamp)
{
    QTemporaryDir dir;
    CommandLog log;
    log.setLabel("Command log ");
    // The trailing blank in the label is what joins it to "file" in every message.
    ASSERT_EQ(log.setFile(dir.filePath("a.log")), "Info: Command log file set to " + dir.filePath("a.log"));
    const QDateTime when(QDate(2021, 8, 1), QTime(23, 59, 59));
    // A null return means the entry was written.
    EXPECT_TRUE(log.write("first\n  second", when).isNull());
    // An empty text adds no entry: the file below holds only the first one.
    EXPECT_TRUE(log.write("", when).isNull());
    // Each entry starts with "\n", then the stamp and "> ". A continuation line is indented by 24
    // blanks so it lines up under the text, and keeps its own leading blanks.
    EXPECT_EQ(readFile(dir.filePath("a.log")),
              "\nAug 01, 2021 (23:59:59) > first\n" + QString(24, ' ') + "  second");
}

TEST_F(Log, SinkCommandsDriveTheLog)
{
    const QString file = path("session.log");
    EXPECT_EQ(probe.run("sink").printed, "Command log file has not been set.");
    EXPECT_EQ(probe.run("sink on").printed, "Warning: You cannot enable a Command log file before it has been set.");
    EXPECT_EQ(probe.run("sink disable").printed,
              "Warning: There is no need to disable the Command log file - it has not yet been set.");
    EXPECT_EQ(probe.run("sink " + file).printed, "Info: Command log file set to " + file);
    EXPECT_EQ(probe.run("sink").printed, "(Enabled) Command log file: " + file);

    // "crop 1" is malformed, and its Command Info message is logged after the command.
    probe.run("title Logged");
    probe.run("crop 1");
    EXPECT_EQ(probe.run("sink off").printed, "Command log file " + file + " disabled");
    // This command is missing from the log below because logging is off while it runs. The same
    // holds for the status query and for "sink ENABLE" itself; the keyword is accepted in
    // capitals.
    probe.run("title Not logged");
    EXPECT_EQ(probe.run("sink").printed, "(Disabled) Command log file: " + file);
    EXPECT_EQ(probe.run("sink ENABLE").printed, "Command log file " + file + " enabled");

    // The log's first entry is the message that set it. The "sink off" command is logged before
    // its own "disabled" reply.
    EXPECT_EQ(withoutStamps(readFile(file)),
              "\n<stamp>> Info: Command log file set to " + file +  // the first entry of the new log
                  "\n<stamp>> sink" + "\n<stamp>> (Enabled) Command log file: " + file +
                  "\n<stamp>> title Logged" + "\n<stamp>> crop 1" +
                  "\n<stamp>> Command Info: The command \"crop 1\" is not properly formatted." +
                  "\n<stamp>> sink off" + "\n<stamp>> Command log file " + file + " disabled" +
                  "\n<stamp>> Command log file " + file + " enabled");
}

TEST_F(Log, SinkWithoutBlankNamesTheFile)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // With no blank after "sink", the rest names the file. The relative name is resolved against
    // the current folder into a full path.
    EXPECT_EQ(probe.run("sinklog.txt").printed, "Info: Command log file set to " + path("log.txt"));
    // The working folder is restored before the file check. EXPECT does not return, so this line
    // always runs.
    QDir::setCurrent(previous);
    EXPECT_TRUE(QFile::exists(path("log.txt")));
}

// A log set by a relative name is written where it was set: the name is
// made whole when sink takes it, so a new working folder (cd, a folder the
// Directory Browser showed) takes no log of its own.
TEST_F(Log, ARelativeLogNameStaysWhereItWasSetWhenTheWorkingFolderChanges)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    QDir::setCurrent(dir.path());
    // Results are kept in locals and checked only after the working folder is restored at the end.
    const QString first = probe.run("sink log.txt").printed;
    QDir::setCurrent(path("sub"));
    probe.run("title after cd");
    const QString state = probe.run("sink").printed;
    QDir::setCurrent(previous);
    EXPECT_EQ(first, "Info: Command log file set to " + path("log.txt"));
    EXPECT_EQ(state, "(Enabled) Command log file: " + path("log.txt"));
    EXPECT_TRUE(readFile(path("log.txt")).contains("> title after cd"));
    // No second log appears in the new working folder.
    EXPECT_FALSE(QFileInfo::exists(path("sub/log.txt")));
}

TEST_F(Log, ExistingFileIsAppendedTo)
{
    const QString file = path("old.log");
    kro::test::writeFile(file, "earlier\n");
    console.setLogFile(file);
    // The old contents stay in place, and the new first entry begins with its own "\n".
    EXPECT_TRUE(readFile(file).startsWith("earlier\n\n"));
}

TEST_F(Log, MultiLineMessageIsOneEntry)
{
    const QString file = path("m.log");
    console.setLogFile(file);
    console.transcript("one\ntwo");
    // A multi-line transcript message becomes one entry, with its second line indented by 24
    // blanks.
    EXPECT_TRUE(withoutStamps(readFile(file)).endsWith("\n<stamp>> one\n" + QString(24, ' ') + "  two"));
}

TEST_F(Log, UnwritableFileIsRefusedAndTheRunningLogKept)
{
    const QString good = path("good.log");
    console.setLogFile(good);
    // The folders do not exist, so opening fails.
    const auto r = probe.run("sink " + path("no/such/dir/x.log"));
    EXPECT_TRUE(r.printed.startsWith("Error: could not open Command log file for writing: ")) << r.printed.toStdString();
    // The refusal leaves the log that was running enabled.
    EXPECT_EQ(probe.run("sink").printed, "(Enabled) Command log file: " + good);
}

TEST_F(Log, LogThatBecomesUnwritableSwitchesItselfOff)
{
    QDir sub(dir.filePath("sub"));
    ASSERT_TRUE(sub.mkpath("."));
    const QString file = sub.filePath("x.log");
    console.setLogFile(file);
    // Removing the folder under the open log makes the next entry fail.
    ASSERT_TRUE(sub.removeRecursively());

    const auto r = probe.run("title after");
    // The command itself still runs. The log is then dropped altogether, so sink reports it as not
    // set rather than disabled.
    EXPECT_EQ(r.calls, QStringList{R"(title("after"))"});
    EXPECT_TRUE(r.printed.startsWith("Error: Disabling Command log file. " + file +
                                     " could not open file for writing: "))
        << r.printed.toStdString();
    EXPECT_EQ(probe.run("sink").printed, "Command log file has not been set.");
}

TEST(CommandLog, DebugConsoleSpeaksOfTheDebugLog)
{
    // A Debug console words its messages with "Debug log" instead.
    CommandEdit debug("");
    debug.setConsoleKind(CommandEdit::DebugConsole);
    kro::test::ConsoleProbe probe(debug);
    EXPECT_EQ(probe.run("sink").printed, "Debug log file has not been set.");
}

// A log that stops taking entries (a full disk; here a file-size limit)
// stays on and says so once, until an entry is written again.
TEST_F(Log, AnEntryThatCannotBeWrittenIsSaidOnce)
{
    const QString file = path("full.log");
    console.setLogFile(file);
    probe.run("title before");
    const qint64 size = QFileInfo(file).size();
    QStringList printed;
    {
        // The limit allows only ten more bytes, less than one stamp, so every entry fails until
        // the scope ends.
        kro::test::FileSizeLimit limit(size + 10);
        for (const char* line : {"title one", "title two", "title three"})
            printed << probe.run(line).printed;
    }
    // Three failing entries produce a single report.
    EXPECT_EQ(printed.filter("could not be written").size(), 1) << printed.join('|').toStdString();
    EXPECT_TRUE(printed.first().startsWith("Error: Command log file " + file + " could not be written: File too large"))
        << printed.first().toStdString();
    // The log stays enabled, and writing resumes once the limit is gone.
    EXPECT_EQ(probe.run("sink").printed, "(Enabled) Command log file: " + file);
    probe.run("title after");
    EXPECT_TRUE(readFile(file).endsWith("> title after"));
}

// Whatever stands at the name given to sink, the command returns at once
// and leaves it as it was: a regular file (or a link to one, or nothing
// yet) is appended to, a device or a FIFO that a program reads is written
// into, and a FIFO that no program reads is refused with the reason while
// the running log goes on.
TEST_F(Log, SinkWritesIntoDevicesAndFifosAndRefusesAFifoNoProgramReads)
{
    using kro::test::Target;
    const QString running = path("running.log");
    QString skipped;
    for (const kro::test::TargetKind& target : kro::test::kTargetKinds) {
        SCOPED_TRACE(target.name);
        // Target names hold blanks, which become hyphens in the file name.
        const QString file = path(target.name).replace(' ', '-');
        kro::test::TargetAt at(target.target, file);
        // Kinds that cannot be set up on this machine are skipped, and the last reason is kept for
        // the final skip.
        if (!at.ready()) {
            skipped = at.skipReason();
            continue;
        }
        // The running log is reset each round, so a refused sink has a log to fall back to.
        console.setLogFile(running);
        const bool refused = target.target == Target::UnreadFifo;
        {
            std::optional<kro::test::FifoWatch> watch;
            // A watch is placed only on the FIFO that no program reads. If rescued() is true, the
            // test reports that sink waited for a reader.
            if (refused)
                watch.emplace(file);
            const QString said = probe.run("sink " + file).printed;
            if (watch) {
                EXPECT_FALSE(watch->rescued()) << "sink waited for a program to read the FIFO";
            }
            EXPECT_EQ(said, refused ? "Error: could not open Command log file for writing: it is a FIFO that no "
                                      "program reads"
                                    : "Info: Command log file set to " + file);
        }
        probe.run("title Logged");
        // After a refusal, entries keep going to the running log.
        EXPECT_EQ(probe.run("sink").printed, "(Enabled) Command log file: " + (refused ? running : file));
        // A program reading a FIFO sees its end.
        probe.run("sink off");

        // A missing target becomes a regular file. Every other target keeps the kind it had
        // before.
        EXPECT_EQ(at.standing(), target.target == Target::Missing ? "regular file" : at.before());
        const QString received = withoutStamps(QString::fromUtf8(at.received()));
        // Regular files and links start with "old", so they also get the prefix check before the
        // checks they share with Missing and ReadFifo. Every other kind, devices and the unread
        // FIFO included, gives back nothing.
        switch (target.target) {
        case Target::Regular:
        case Target::LinkToRegular:
            EXPECT_TRUE(received.startsWith("old\n\n<stamp>> Info: Command log file set to ")) << received.toStdString();
            [[fallthrough]];
        case Target::Missing:
        case Target::ReadFifo:
            EXPECT_TRUE(received.contains("\n<stamp>> title Logged\n<stamp>> sink\n")) << received.toStdString();
            EXPECT_TRUE(received.endsWith("\n<stamp>> sink off\n<stamp>> Command log file " + file + " disabled"))
                << received.toStdString();
            break;
        default:
            EXPECT_EQ(received, "");
            break;
        }
        if (refused) {
            EXPECT_TRUE(readFile(running).contains("> title Logged"));
        }
    }
    // The skip is reported after the loop, so the kinds that could be set up are still checked.
    if (!skipped.isEmpty())
        GTEST_SKIP() << "the devices were left out: " << skipped.toStdString();
}
