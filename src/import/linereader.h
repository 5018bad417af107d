#pragma once
// Whole lines of a file through one growable read buffer. A line is handed
// out with its line feed (the last line of a file may have none); a line
// longer than the buffer makes the buffer grow, so no line is ever split,
// up to a longest line (kMaxLineLength by default). A line is a record: a
// line break inside a quoted field (see QuoteScan) belongs to the line, so
// long as its quote closes before the end of the file and within the
// longest line; a quote that does not is an ordinary character, and the
// rest of the file is read at its line breaks alone. A line that ends in a
// backslash standing as a field of its own (" \", as instruments and
// astronomy tables continue a long record) goes on with the next line: the
// backslash and the line break become blanks (see continuationMark; a line
// of names alone goes on in none).
//
// Opening and reading never block for good: the file is opened without
// waiting for a writer, and a read that would wait for data waits only while
// no stop has been asked for. Without a stop flag nothing waits: a FIFO
// nobody writes reads as empty. With one, a FIFO is read as a reader of a
// FIFO expects: from its first writer, which may come after the opening,
// until the last one has gone.
#include "import/quotescan.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace kro::import {

// The longest line read; a longer one ends the reading with an error.
inline constexpr std::size_t kMaxLineLength = std::size_t(64) << 20;
// The number of columns such a line can hold: a field and its separator
// take at least two bytes.
inline constexpr long long kMaxColumns = (long long)(kMaxLineLength / 2);

// "Error: Line N of <source> is longer than M MB." for a line longer than
// maxBytes; the file reader and the live links both say it this way.
QString lineTooLongText(unsigned long long line, const QString& source, std::size_t maxBytes);
// "Error opening file <path>: <reason>".
QString openErrorText(const QString& path, const QString& reason);

// The continuation mark that ends the line [begin, lineEnd): a backslash
// after a blank, tab, comma or semicolon (or alone), with nothing after it
// but blanks, tabs and a carriage return; nullptr when there is none, the
// line is a comment, or words of no number and no quote stand before the
// mark (the names line of a wide table that pandas prints in blocks of
// columns).
const char* continuationMark(const char* begin, const char* lineEnd);

class LineReader {
public:
    explicit LineReader(std::size_t bufferSize = std::size_t(1) << 20, std::size_t maxLineLength = kMaxLineLength);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Reads that wait for data give up once *stop is set (the flag must
    // outlive the reading). Without a flag they do not wait at all.
    void setStopFlag(const std::atomic<bool>* stop) { m_stopFlag = stop; }
    // Called on the reading thread when a read has waited for data for a
    // moment (one wait slice) and none came; once per wait. A FIFO whose
    // bytesRead() is still 0 waits for its first writer.
    void setWaitNotice(std::function<void()> notice) { m_waitNotice = std::move(notice); }
    // A FIFO that has given no byte yet is waited for at most this long
    // from its opening (0: until a stop); the reading then ends as at an
    // end of file, and firstByteWaitEnded() says so.
    void setFirstByteWait(std::chrono::milliseconds bound) { m_firstByteWait = bound; }
    bool firstByteWaitEnded() const { return m_firstByteWaitEnded; }

    // Opens a file for reading; false with the system's reason on failure.
    bool open(const QString& path, QString* error = nullptr);
    // Opens the bytes [begin, end) of a file: lines end in line feeds and
    // the range ends as a file would (its last line may have no line feed).
    // No byte order mark or line end is looked for; the range is expected
    // to start at the start of a line. fileSize: the size of the file when
    // its reading began (-1: its size now), against which a change of the
    // file is seen.
    bool openRange(const QString& path, std::int64_t begin, std::int64_t end, QString* error = nullptr,
                   std::int64_t fileSize = -1);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // The next line as [begin, end); false at the end of the file, on a
    // read error (see error()), on a line longer than the longest line
    // (lineTooLong()) or when a stop ended a wait (stopped()). The pointers
    // stay valid until the next call. A UTF-8 byte order mark that starts
    // the file is not part of the line. Lines end in a line feed; in a file
    // whose first buffer holds no line feed but a carriage return, they end
    // in a carriage return. The last line of a file that changed size while
    // it was read is handed out only when it is finished (see tailLeftOut()).
    bool next(const char*& begin, const char*& end);
    // Hands the line that next() gave last out once more with the next
    // call (at most one line back, before any other call).
    void unreadLast()
    {
        m_start = m_lastStart;
        m_scanned = 0;
        m_quotes.reset();
    }
    // Reading on from here may go back to here with rewind() (once): the
    // lines read in between stay in the buffer until then.
    void mark()
    {
        m_mark = m_start;
        m_marked = true;
    }
    void rewind()
    {
        m_start = m_mark;
        m_scanned = 0;
        m_marked = false;
        m_quotes.reset();
    }
    // Whether the file holds UTF-16 text, with or without a byte order mark
    // (see holdsUtf16; reads the first buffer when no line was read yet).
    bool holdsUtf16();

    // Size of the open file in bytes when it was opened, or the size given
    // to openRange (0 when unknown).
    std::int64_t fileSize() const { return m_fileSize; }
    // The mean length of the lines in the first buffer read (0 before it).
    double sampleLineLength() const { return m_sampleLineLength; }
    // The system's reason of a failed read, empty when none.
    const QString& error() const { return m_error; }
    // The reading ended at a line longer than the longest line.
    bool lineTooLong() const { return m_lineTooLong; }
    std::size_t maxLineLength() const { return m_maxLineLength; }
    // The reading ended because a stop was asked for while it waited.
    bool stopped() const { return m_stopped; }
    // The open file is a FIFO.
    bool isFifo() const { return m_fifo; }
    // The end of the file was reached, and the file is now shorter than it
    // was when opened: it was cut while it was read.
    bool truncated() const { return m_truncated; }
    // The file changed size while it was read (a logger appends to it, or
    // it was cut) and its last line had no line end: that line, half
    // written or a piece of a longer one, was left out. A file that did not
    // change hands out such a line as its last.
    bool tailLeftOut() const { return m_tailLeftOut; }
    // Bytes read from the file so far.
    std::int64_t bytesRead() const { return m_bytesRead; }
    // A path that opens the very file this reader reads, also once another
    // file has been renamed over its name (empty: none is known).
    QString samePath() const;
    // What stands at the path now, against the open file: the same file, an
    // other one (a file renamed over it: the reader goes on with the old),
    // or none (removed or moved away).
    enum class AtPath : std::uint8_t { Same, Replaced, Gone };
    AtPath atPath(const QString& path) const;
    // The file offset of the first byte not handed out yet.
    std::int64_t position() const { return m_begin + m_bytesRead - std::int64_t(m_filled - m_start); }
    // The end of line in force ('\n', or '\r' for a file of carriage
    // returns alone; known once the first buffer is read).
    char terminator() const { return m_terminator; }

private:
    bool fill();
    // Waits until the file has data or an end; false when a stop (or the
    // lack of a stop flag) ends the wait. With untilData, an end (a FIFO's
    // writer gone) ends the wait with false too, and only data gives true.
    bool waitForData(bool untilData = false);
    void noteEnd();
    // Whether the regular file changed size since its reading began, as far
    // as the reading came.
    bool changedWhileRead() const;
    // Whether the bytes [from, to) of the buffer hold a quote.
    bool holdsQuote(std::size_t from, std::size_t to);
    // When the line of the record at `record` that ends at `lineEnd` (its
    // line break; both offsets in the buffer) ends in a continuation mark,
    // blanks out the mark and the line break.
    bool joinContinued(std::size_t record, std::size_t lineEnd);

    // Bytes of the buffer are left as they come from the allocator: only
    // what a read fills is ever touched, so a small file costs the few pages
    // it fills, not the whole buffer's.
    template <typename T>
    struct Uncleared : std::allocator<T> {
        template <typename U>
        struct rebind {
            using other = Uncleared<U>;
        };
        Uncleared() = default;
        template <typename U>
        Uncleared(const Uncleared<U>&) noexcept {}
        template <typename U>
        void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    };

    int m_fd = -1;
    std::vector<char, Uncleared<char>> m_buffer;
    std::size_t m_maxLineLength;
    std::size_t m_start = 0;   // first byte not yet handed out
    std::size_t m_scanned = 0; // bytes from m_start known to hold no line feed
    std::size_t m_lastStart = 0; // where the line handed out last began
    std::size_t m_mark = 0;      // where rewind() goes back to
    bool m_marked = false;
    // Records: the quotes of the bytes m_scanned covers, and whether
    // quoted line breaks are still read as part of a record.
    QuoteScan m_quotes;
    bool m_records = true;
    // File offsets: [m_quoteFrom, m_quoteTo) was searched for a quote, and
    // the first one is at m_quoteAt (-1: none).
    std::int64_t m_quoteFrom = 0, m_quoteTo = 0, m_quoteAt = -1;
    std::size_t m_filled = 0;
    bool m_eof = false;
    bool m_utf16 = false; // the first buffer holds UTF-16 text
    bool m_lineTooLong = false;
    bool m_stopped = false;
    bool m_truncated = false;
    bool m_tailLeftOut = false;
    bool m_regular = false;
    bool m_fifo = false;
    char m_terminator = '\n'; // '\r' for a file whose lines end in a carriage return alone
    std::int64_t m_fileSize = 0;
    std::int64_t m_bytesRead = 0;
    std::int64_t m_begin = 0;       // file offset where the reading started
    std::int64_t m_rangeLeft = -1;  // bytes of the range still to read; -1: to the end of the file
    double m_sampleLineLength = 0.0;
    QString m_error;
    const std::atomic<bool>* m_stopFlag = nullptr;
    std::function<void()> m_waitNotice;
    std::chrono::milliseconds m_firstByteWait{0};
    std::chrono::steady_clock::time_point m_openedAt;
    bool m_firstByteWaitEnded = false;
};

} // namespace kro::import
