// The line reader on real files, FIFOs and files cut while they are read.
#include "import/linereader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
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
