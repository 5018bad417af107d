// The line reader on real files, FIFOs and files cut while they are read.
#include "import/linereader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <span>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/peers.h"
#include "support/qtprinters.h"

using kro::import::LineReader;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

QList<QByteArray> readAll(LineReader& reader)
{
    QList<QByteArray> lines;
    const char* b = nullptr;
    const char* e = nullptr;
    while (reader.next(b, e))
        lines << QByteArray(b, e - b);
    return lines;
}

// A file's text and the records a reader hands out of it.
struct RecordCase {
    const char* name;
    QByteArray text;
    QList<QByteArray> records;
};

// Reads each text with a buffer that holds it and with one that must grow.
void expectRecords(std::span<const RecordCase> cases)
{
    QTemporaryDir dir;
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(dir, "records.csv", c.text);
        for (const std::size_t buffer : {std::size_t(1) << 20, std::size_t(64)}) {
            LineReader reader(buffer);
            ASSERT_TRUE(reader.open(file));
            EXPECT_EQ(readAll(reader), c.records) << "buffer " << buffer;
            EXPECT_FALSE(reader.lineTooLong());
        }
    }
}

// Whether a condition another thread makes true came within five seconds.
template <typename Condition>
bool cameWithin5s(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Counts the waits of a reader that have lasted a while with nothing
// coming: a reader that did not wait never counts one.
struct WaitCount {
    std::atomic<int> waits{0};
    explicit WaitCount(LineReader& reader) { reader.setWaitNotice([this] { ++waits; }); }
    bool waiting() { return cameWithin5s([this] { return waits.load() > 0; }); }
};

} // namespace

TEST(LineReader, AFileCutWhileItIsReadIsNoted)
{
    QTemporaryDir dir;
    QByteArray text;
    for (int i = 0; i < 100; ++i)
        text += "1 2\n";
    const QString file = writeFile(dir, "cut.dat", text);

    LineReader reader(64);
    ASSERT_TRUE(reader.open(file));
    const char* b = nullptr;
    const char* e = nullptr;
    ASSERT_TRUE(reader.next(b, e));
    ASSERT_TRUE(QFile(file).resize(10));
    const QList<QByteArray> rest = readAll(reader);
    EXPECT_EQ(rest.size(), 64 / 4 - 1) << "the first buffer's lines, then the end";
    EXPECT_TRUE(reader.truncated());
    EXPECT_EQ(reader.fileSize(), text.size());
    EXPECT_EQ(reader.bytesRead(), 64);

    // Read whole, or grown while read: not cut.
    ASSERT_TRUE(reader.open(writeFile(dir, "whole.dat", text)));
    EXPECT_EQ(readAll(reader).size(), 100);
    EXPECT_FALSE(reader.truncated());
    EXPECT_EQ(reader.bytesRead(), text.size());
}

// A file that changes while it is read: its last line, when it has no line
// end, may be half written by a logger or a piece of a cut line, and is left
// out; a file that merely lacks a final line end is read whole.
TEST(LineReader, TheUnfinishedLastLineOfAFileThatChangedWhileItWasReadIsLeftOut)
{
    QByteArray rows;
    for (int i = 0; i < 20; ++i)
        rows += "1 2\n";
    const struct {
        const char* what;
        QByteArray text;
        std::function<void(QFile&)> change; // after the first line was read
        int lines;                          // lines handed out in all
        QByteArray last;                    // the last of them
        bool tailLeftOut;
        bool truncated;
    } cases[] = {
        {"grown by a line and half a line", rows, [](QFile& f) { f.write("21 42\n22 4"); }, 21, "21 42\n", true,
         false},
        {"grown by whole lines", rows, [](QFile& f) { f.write("21 42\n22 44\n"); }, 22, "22 44\n", false, false},
        {"half a line grown to a whole one", rows + "21 4", [](QFile& f) { f.write("2\n"); }, 21, "21 42\n", false,
         false},
        {"half a line grown by more", rows + "21 4", [](QFile& f) { f.write("2\n22"); }, 21, "21 42\n", true,
         false},
        // 17 lines and "1 " of the 18th are left.
        {"cut inside a line", rows, [](QFile& f) { f.resize(70); }, 17, "1 2\n", true, true},
        {"cut at a line end", rows, [](QFile& f) { f.resize(68); }, 17, "1 2\n", false, true},
        {"no final line end, unchanged", rows + "21 4", [](QFile&) {}, 21, "21 4", false, false},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile(dir, "log.dat", c.text);
        LineReader reader(64);
        ASSERT_TRUE(reader.open(path));
        const char* b = nullptr;
        const char* e = nullptr;
        ASSERT_TRUE(reader.next(b, e));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Append));
        c.change(file);
        file.close();
        const QList<QByteArray> rest = readAll(reader);
        EXPECT_EQ(rest.size() + 1, c.lines);
        ASSERT_FALSE(rest.isEmpty());
        EXPECT_EQ(rest.back(), c.last);
        EXPECT_EQ(reader.tailLeftOut(), c.tailLeftOut);
        EXPECT_EQ(reader.truncated(), c.truncated);
        EXPECT_TRUE(reader.error().isEmpty());
        // Asked again, the reader stays at its end.
        EXPECT_FALSE(reader.next(b, e));
    }
}

// A part of a file read on its own sees a change against the size the whole
// reading began with: a part the file now ends inside, and the last part of
// a file grown since, leave an unfinished last line out.
TEST(LineReader, APartOfAFileThatChangedLeavesItsUnfinishedLastLineOut)
{
    QTemporaryDir dir;
    const struct {
        const char* what;
        QByteArray text;                    // the file when the part is read
        std::int64_t begin, end, size;      // the part, and the file's size when the reading began
        QList<QByteArray> lines;
        bool tailLeftOut;
        bool truncated;
    } cases[] = {
        {"the file ends inside the part", "1 2\n3 4\n5 6\n7 ", 4, 20, 400, {"3 4\n", "5 6\n"}, true, true},
        {"the last part of a file grown since", "1 2\n3 45\n", 4, 7, 7, {}, true, false},
        {"the last part of an unchanged file", "1 2\n3 4", 4, 7, 7, {"3 4"}, false, false},
        {"a part that ends at a line", "1 2\n3 4\n5 6\n", 4, 8, 12, {"3 4\n"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineReader reader(64);
        ASSERT_TRUE(reader.openRange(writeFile(dir, "part.dat", c.text), c.begin, c.end, nullptr, c.size));
        EXPECT_EQ(readAll(reader), c.lines);
        EXPECT_EQ(reader.tailLeftOut(), c.tailLeftOut);
        EXPECT_EQ(reader.truncated(), c.truncated);
    }
}

TEST(LineReader, ALineLongerThanTheLongestEndsTheReading)
{
    QTemporaryDir dir;
    const QByteArray text = "1 2\n" + QByteArray(300, 'x') + "\n3 4\n";
    LineReader reader(64, 256);
    ASSERT_TRUE(reader.open(writeFile(dir, "long.dat", text)));
    EXPECT_EQ(readAll(reader), QList<QByteArray>{"1 2\n"});
    EXPECT_TRUE(reader.lineTooLong());
    EXPECT_TRUE(reader.error().isEmpty());

    // Just below the limit the line is whole.
    const QByteArray fits = QByteArray(255, 'y') + "\n";
    ASSERT_TRUE(reader.open(writeFile(dir, "fits.dat", fits + "3 4")));
    EXPECT_EQ(readAll(reader), (QList<QByteArray>{fits, "3 4"}));
    EXPECT_FALSE(reader.lineTooLong());
}

// With a stop flag a FIFO is read from its first writer, which comes after
// the opening here, until that writer has gone; how the writer's bytes are
// split and when it comes do not change the lines.
TEST(LineReader, WithAStopFlagAFifoIsReadFromAWriterThatComesLater)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> writes;
        QList<QByteArray> lines;
    };
    const Case cases[] = {
        {"rows in pieces, the last without a line feed", {"1 2\n3", " 4\n", "5 6"}, {"1 2\n", "3 4\n", "5 6"}},
        {"a writer that sends nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath("late.fifo"));
        ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
        std::atomic<bool> stop{false};
        LineReader reader(64);
        reader.setStopFlag(&stop);
        WaitCount count(reader);
        ASSERT_TRUE(reader.open(QString::fromLocal8Bit(path)));
        QList<QByteArray> lines;
        std::thread consumer([&] { lines = readAll(reader); });
        // The writer comes after the reader has found the FIFO empty.
        const bool waited = count.waiting();
        kro::test::FifoWriter writer(QString::fromLocal8Bit(path), c.writes);
        consumer.join();
        writer.finish();
        EXPECT_TRUE(waited) << "the reader waits for the writer";
        EXPECT_EQ(lines, c.lines);
        EXPECT_FALSE(reader.stopped());
        EXPECT_TRUE(reader.error().isEmpty());
    }

    // No writer ever comes: only the stop ends the wait.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("idle.fifo"));
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    std::atomic<bool> stop{false};
    LineReader reader;
    reader.setStopFlag(&stop);
    WaitCount count(reader);
    ASSERT_TRUE(reader.open(QString::fromLocal8Bit(path)));
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        EXPECT_TRUE(readAll(reader).isEmpty());
        done = true;
    });
    EXPECT_TRUE(count.waiting());
    EXPECT_FALSE(done.load()) << "the reader waits for a writer";
    stop = true;
    consumer.join();
    EXPECT_TRUE(reader.stopped());
}

TEST(LineReader, AFifoNeverBlocksWithoutAStopFlagAndWaitsUntilAStopWithOne)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("f.fifo"));
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);

    // No writer: opening does not wait, and the FIFO reads as empty.
    LineReader reader;
    ASSERT_TRUE(reader.open(QString::fromLocal8Bit(path)));
    EXPECT_TRUE(readAll(reader).isEmpty());
    EXPECT_FALSE(reader.stopped());

    // A writer that has sent one line and stays: without a stop flag the
    // reader takes what is there and does not wait for more.
    const int writer = ::open(path.constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "1 2\n", 4), 4);
    ASSERT_TRUE(reader.open(QString::fromLocal8Bit(path)));
    EXPECT_EQ(readAll(reader), QList<QByteArray>{"1 2\n"});

    // With a stop flag it waits for the next line until the stop.
    std::atomic<bool> stop{false};
    reader.setStopFlag(&stop);
    WaitCount count(reader);
    ASSERT_TRUE(reader.open(QString::fromLocal8Bit(path)));
    ASSERT_EQ(::write(writer, "3 4\n", 4), 4);
    const char* b = nullptr;
    const char* e = nullptr;
    ASSERT_TRUE(reader.next(b, e));
    EXPECT_EQ(QByteArray(b, e - b), "3 4\n");
    std::atomic<bool> done{false};
    bool more = true;
    std::thread consumer([&] {
        more = reader.next(b, e);
        done = true;
    });
    EXPECT_TRUE(count.waiting());
    EXPECT_FALSE(done.load()) << "the reader waits for the writer";
    stop = true;
    consumer.join();
    ::close(writer);
    EXPECT_FALSE(more);
    EXPECT_TRUE(reader.stopped());
}

// A FIFO that gives no byte is waited for at most the bound, from its
// opening: with no writer and with one that holds it open and writes
// nothing, the reading ends as at an end of file, and says why. Once a byte
// has come the bound is spent: the reader waits on for the rest, until the
// stop.
TEST(LineReader, AFifoThatGivesNoByteIsWaitedForAtMostTheBound)
{
    using namespace std::chrono_literals;
    constexpr auto bound = 300ms;
    for (const bool heldOpen : {false, true}) {
        SCOPED_TRACE(heldOpen ? "a writer that writes nothing" : "no writer");
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath("silent.fifo"));
        ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
        const int writer = heldOpen ? ::open(path.constData(), O_RDWR | O_NONBLOCK) : -1;
        std::atomic<bool> stop{false};
        LineReader reader;
        reader.setStopFlag(&stop);
        reader.setFirstByteWait(bound);
        const auto opened = std::chrono::steady_clock::now();
        ASSERT_TRUE(reader.open(QString::fromLocal8Bit(path)));
        EXPECT_TRUE(readAll(reader).isEmpty());
        EXPECT_GE(std::chrono::steady_clock::now() - opened, bound);
        EXPECT_TRUE(reader.firstByteWaitEnded());
        EXPECT_FALSE(reader.stopped());
        EXPECT_TRUE(reader.error().isEmpty());
        if (writer >= 0)
            ::close(writer);
    }

    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("slow.fifo"));
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    const int writer = ::open(path.constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "1 2\n", 4), 4);
    std::atomic<bool> stop{false};
    LineReader reader;
    reader.setStopFlag(&stop);
    reader.setFirstByteWait(bound);
    WaitCount count(reader);
    ASSERT_TRUE(reader.open(QString::fromLocal8Bit(path)));
    const char* b = nullptr;
    const char* e = nullptr;
    ASSERT_TRUE(reader.next(b, e));
    // The next row is waited for past the bound.
    std::this_thread::sleep_for(bound);
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        readAll(reader);
        done = true;
    });
    EXPECT_TRUE(count.waiting());
    EXPECT_FALSE(done.load()) << "the reader waits for the next row";
    stop = true;
    consumer.join();
    ::close(writer);
    EXPECT_TRUE(reader.stopped());
    EXPECT_FALSE(reader.firstByteWaitEnded());
}

// A device is never read as data (the zero device would give lines for
// ever): the reader refuses it when it opens it, with the reason, whoever
// asked for it. The node is the test's own, made in its folder.
TEST(LineReader, ADeviceIsRefusedWhenItIsOpened)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "device nodes are made only as root";
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("zero"));
    ASSERT_EQ(::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 5)), 0);
    LineReader reader;
    QString error;
    EXPECT_FALSE(reader.open(QString::fromLocal8Bit(path), &error));
    EXPECT_EQ(error, QStringLiteral("it is a device, not a file of data"));
}

// A stop that comes while the reader waits for the rest of a row ends the
// reading after the whole rows: the piece of the row that had come is no
// row of its own.
TEST(LineReader, AStopInTheMiddleOfAFifoRowLeavesOnlyTheWholeRows)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("row.fifo"));
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    std::atomic<bool> stop{false};
    LineReader reader;
    reader.setStopFlag(&stop);
    WaitCount count(reader);
    ASSERT_TRUE(reader.open(QString::fromLocal8Bit(path)));
    // A writer that has sent one row and the start of the next, and stays.
    const int writer = ::open(path.constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "1 2\n3", 5), 5);
    QList<QByteArray> lines;
    std::thread consumer([&] { lines = readAll(reader); });
    const bool waited = count.waiting();
    stop = true;
    consumer.join();
    ::close(writer);
    EXPECT_TRUE(waited) << "the reader waits for the rest of the row";
    EXPECT_EQ(lines, QList<QByteArray>{"1 2\n"});
    EXPECT_TRUE(reader.stopped());
}

// A quoted field holding a line break keeps its record whole (as pandas and
// R read such files); a quote that never closes is an ordinary character.
// Each file is read through a buffer of 64 bytes too, so that records and
// quotes cross the buffer's refills.
TEST(LineReader, AQuotedLineBreakBelongsToItsRecord)
{
    const QByteArray longNote(100, 'n');
    const RecordCase cases[] = {
        {"a note over two lines", "name,note,value\na,\"line one\nline two\",1.5\nb,plain,2.5\n",
         {"name,note,value\n", "a,\"line one\nline two\",1.5\n", "b,plain,2.5\n"}},
        {"CR LF line ends", "a,\"x\r\ny\",1\r\nb,2,3\r\n", {"a,\"x\r\ny\",1\r\n", "b,2,3\r\n"}},
        {"doubled and escaped quotes inside", "\"say \"\"hi\"\"\nthere\",1\n\"a \\\"b\\\"\nc\",2\n",
         {"\"say \"\"hi\"\"\nthere\",1\n", "\"a \\\"b\\\"\nc\",2\n"}},
        {"blank-separated fields", "\"r 1\" 1\n\"r\n2\" 2\n", {"\"r 1\" 1\n", "\"r\n2\" 2\n"}},
        {"semicolon-separated fields", "1;\"Filter;\ngewechselt\";2\n3;4\n", {"1;\"Filter;\ngewechselt\";2\n", "3;4\n"}},
        {"a record over many lines", "1,\"a\n\nb\nc\",2\n3,4,5", {"1,\"a\n\nb\nc\",2\n", "3,4,5"}},
        {"a long note across refills", "1,\"" + longNote + "\n" + longNote + "\",2\n3,4\n",
         {"1,\"" + longNote + "\n" + longNote + "\",2\n", "3,4\n"}},
        // A quote inside a field opens nothing.
        {"inch marks", "5\",3\n6\",4\n", {"5\",3\n", "6\",4\n"}},
        {"a quote after text", "ab\"c,1\nd\",2\n", {"ab\"c,1\n", "d\",2\n"}},
        {"a closed field before a line end", "\"a\",1\n\"b\"\n2\n", {"\"a\",1\n", "\"b\"\n", "2\n"}},
        // No closing quote up to the end: every line is a line.
        {"a quote that never closes", "1,\"abc\n2,3\n4,5\n", {"1,\"abc\n", "2,3\n", "4,5\n"}},
        {"an unclosed quote after a record", "1,\"a\nb\",2\n3,\"c\n4,5\n",
         {"1,\"a\nb\",2\n", "3,\"c\n", "4,5\n"}},
        {"carriage returns alone", "a,\"x\ry\",1\rb,2,3\r", {"a,\"x\ry\",1\r", "b,2,3\r"}},
    };
    expectRecords(cases);
}

// A line that ends in a backslash of its own (after a blank, tab, comma or
// semicolon; blanks and a CR after it) goes on with the next line: the mark
// and the line break become blanks, so the fields part as in one line. A
// backslash that ends a word, or one in a comment line, continues nothing.
TEST(LineReader, ALineEndingInABackslashGoesOnWithTheNext)
{
    const QByteArray longField(100, '7');
    const RecordCase cases[] = {
        {"records over two lines", "1 2 3 \\\n  7 8\n4 5 6 \\\n  9 10\n",
         {"1 2 3     7 8\n", "4 5 6     9 10\n"}},
        {"over three lines, CR LF", "1,\\\r\n2, \\ \r\n3\r\n4\r\n", {"1,   2,     3\r\n", "4\r\n"}},
        {"a tab and a semicolon before", "1\t\\\n2;\\\n3\n", {"1\t  2;  3\n"}},
        {"the last line of the file", "1 \\\n", {"1   "}},
        {"across refills", "1 " + longField + " \\\n" + longField + "\n2\n",
         {"1 " + longField + "   " + longField + "\n", "2\n"}},
        {"a quoted line break before", "\"a\nb\" \\\n1\n", {"\"a\nb\"   1\n"}},
        {"carriage returns alone", "1 \\\r2\r3\r", {"1   2\r", "3\r"}},
        {"a backslash ending a word", "C:\\data\\\n1\n", {"C:\\data\\\n", "1\n"}},
        {"a comment line", "# a b \\\n1 2\n", {"# a b \\\n", "1 2\n"}},
        {"a backslash inside a line", "1 \\ 2\n3\n", {"1 \\ 2\n", "3\n"}},
    };
    expectRecords(cases);
}

// A record whose quote does not close within the longest line is read as
// lines, not as one overlong line that ends the reading.
TEST(LineReader, AQuoteOpenPastTheLongestLineLeavesTheLinesAsLines)
{
    QTemporaryDir dir;
    QByteArray text = "1,\"open\n";
    for (int i = 0; i < 40; ++i)
        text += "2,3\n";
    const QString file = writeFile(dir, "open.csv", text);
    LineReader reader(64, 64);
    ASSERT_TRUE(reader.open(file));
    const QList<QByteArray> lines = readAll(reader);
    ASSERT_EQ(lines.size(), 41);
    EXPECT_EQ(lines[0], "1,\"open\n");
    EXPECT_EQ(lines[40], "2,3\n");
    EXPECT_FALSE(reader.lineTooLong());
}

// Lines read after mark() come again after rewind(), however far the
// reading went meanwhile (the buffer keeps them across refills).
TEST(LineReader, RewindGivesTheLinesAfterTheMarkAgain)
{
    QTemporaryDir dir;
    QByteArray text;
    for (int i = 0; i < 50; ++i)
        text += QByteArray::number(i) + ",\"a\nb\"\n";
    const QString file = writeFile(dir, "rewind.csv", text);
    LineReader reader(64);
    ASSERT_TRUE(reader.open(file));
    QList<QByteArray> ahead;
    const char* b = nullptr;
    const char* e = nullptr;
    for (int i = 0; i <= 20 && reader.next(b, e); ++i) {
        if (i == 0)
            reader.mark(); // after the first line
        else
            ahead << QByteArray(b, e - b);
    }
    ASSERT_EQ(ahead.size(), 20);
    reader.rewind();
    const QList<QByteArray> rest = readAll(reader);
    ASSERT_EQ(rest.size(), 49);
    EXPECT_EQ(rest.mid(0, 20), ahead);
    EXPECT_EQ(rest[0], "1,\"a\nb\"\n");
}
