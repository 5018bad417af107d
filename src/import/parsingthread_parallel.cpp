// ParsingThread: the data lines of one large regular file parsed on several
// cores through the program's parallel loop (kro::parallelFor), with the
// result of reading them in order: the same points in the same order, the
// same curves made in the same order.
//
// Only sources whose points depend on nothing but their own line take this
// way (an x column; no key, dates, expression, labels, row limit, offsets or
// merging), and only regular files: a pipe, FIFO or device has no size, and
// is read in order as its data comes. A line of a NaN or infinite value is
// left out and said once the parts are joined, as the reading in order says
// it; a line that needs another message (a bad line, an overlong one) sends
// the whole file back to the reading in order, which says it.
//
// readLinesInParallel runs these steps, each a function below:
//   cutIntoPieces   cuts the data lines into pieces at line ends;
//   countLines      counts the lines of every piece, so that each piece
//                   knows the number of its first line;
//   ColumnBuffers   one buffer per y column, large enough for a point on
//                   every line, its memory faulted in by the pool's workers;
//   parsePieces     parses each piece straight into the buffers, from the
//                   place of its first line on, and sums up its points for
//                   the plot's first draw while they are in the core's cache;
//   joinColumns     closes, in line order, the holes that lines without a
//                   point left;
//   finishColumns   turns the buffers into the curves' values;
//   makeParsedCurves  makes the curves in the order the reading in order
//                   makes them.
#include "core/curvesummary.h"
#include "core/filenames.h"
#include "core/parallelfor.h"
#include "core/recycledvalues.h"
#include "import/parsingrun.h"
#include "import/pointrules.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Lines between looks at the stop request and updates of the progress.
constexpr long long kCheckLines = 1 << 14;
// Each piece holds this fraction of the bytes left after the pieces before
// it: the pieces taken last are small, so that the threads end at about the
// same time however busy the cores are with other work.
constexpr std::int64_t kPieceOfRest = 32;
// The smallest pieces: this fraction of the bytes, and of the least size
// that is read in parts.
constexpr std::int64_t kLeastPieceOfData = 1024;
constexpr std::int64_t kLeastPieceOfPartsFrom = 32;
// Points summed up at a time: whole blocks of the summary, few enough that
// the points just written are still in the core's cache.
constexpr long long kSummaryPoints = 2 * CurveSummary::kFanOut * CurveSummary::kFanOut;

// A line left out for a NaN or infinite value, with its message.
struct LineFailure {
    long long line; // among the data lines (within a piece: of the piece)
    int kind;
    const char* message;
};

// The lines left out for NaN or infinite values: the first few of each kind
// in line order, and how many of each kind.
struct LineFailures {
    std::vector<LineFailure> listed;
    long long count[LineParserException::NO_NUMBER + 1] = {};

    void note(long long line, int kind, const char* message)
    {
        if (count[kind]++ < kListedValueErrors)
            listed.push_back({line, kind, message});
    }
    // Those of lines after these, their lines from `first` on.
    void add(const LineFailures& later, long long first)
    {
        for (const LineFailure& f : later.listed)
            if (std::count_if(listed.begin(), listed.end(), [&](const LineFailure& g) { return g.kind == f.kind; })
                < kListedValueErrors)
                listed.push_back({first + f.line, f.kind, f.message});
        for (int kind = 0; kind <= LineParserException::NO_NUMBER; ++kind)
            count[kind] += later.count[kind];
    }
};

struct Piece {
    std::int64_t begin = 0, end = 0;   // bytes of the file
    long long lines = 0;               // lines in it
    long long firstLine = 0;           // number of its first line among the data lines
    long long linesDone = 0;           // lines parsed
    long long rows = 0;                // rows among them, as the reading in order counts them
    std::vector<std::size_t> written;  // points per y column
    std::vector<long long> firstPoint; // line (within the piece) of each column's first point; -1: none
    bool complete = false;             // every line of the piece was parsed
    bool needsOrder = false;           // a line the reading in order must handle
    bool cut = false;                  // the file ended inside the piece
    bool tailLeftOut = false;          // its unfinished last line was left out: the file changed
    std::int64_t bytesDone = 0;        // bytes of the lines parsed
    kro::import::ReadNotes notes;      // what its lines left out or read doubtfully
    LineFailures failures;             // its lines of NaN or infinite values
};

// The start of the line at or after `at`: just after the first line feed at
// or after at - 1. -1 when there is none within the longest line.
std::int64_t lineStartFrom(int fd, std::int64_t at, std::int64_t fileEnd)
{
    std::vector<char> buffer(1 << 16);
    std::int64_t pos = at - 1;
    while (pos < fileEnd && pos < at + std::int64_t(kro::import::kMaxLineLength)) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), off_t(pos));
        if (n <= 0)
            return -1;
        if (const void* lf = std::memchr(buffer.data(), '\n', std::size_t(n)))
            return pos + (static_cast<const char*>(lf) - buffer.data()) + 1;
        pos += n;
    }
    return -1;
}

// Cuts the bytes [begin, end) of a file into pieces at line ends, each
// kPieceOfRest-th of the bytes left but at least `least` (the last one takes
// a rest under half of that). The sizes do not depend on the number of
// cores. Empty when the file cannot be opened.
std::vector<Piece> cutIntoPieces(const QString& file, std::int64_t begin, std::int64_t end, std::int64_t least)
{
    std::vector<Piece> pieces;
    const int fd = kro::openForReading(file);
    if (fd < 0)
        return pieces;
    least = std::max<std::int64_t>(least, 1);
    while (begin < end) {
        const std::int64_t left = end - begin;
        const std::int64_t size = std::max(least, left / kPieceOfRest);
        std::int64_t pieceEnd = end;
        if (left - size >= least / 2) {
            pieceEnd = lineStartFrom(fd, begin + size, end);
            if (pieceEnd < 0)
                pieceEnd = end;
        }
        Piece piece;
        piece.begin = begin;
        piece.end = pieceEnd;
        pieces.push_back(std::move(piece));
        begin = pieceEnd;
    }
    ::close(fd);
    return pieces;
}

// The line feeds among n bytes; quote is set when they hold a quote, and
// backslash when they hold a backslash.
std::size_t lineFeeds(const char* p, std::size_t n, bool& quote, bool& backslash)
{
    std::size_t count = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i dq = _mm_set1_epi8('"');
    const __m128i bs = _mm_set1_epi8('\\');
    const __m128i zero = _mm_setzero_si128();
    __m128i quotes = zero;
    __m128i backslashes = zero;
    while (n - i >= 16) {
        // Up to 255 blocks of 16 bytes counted in bytes, then summed up.
        const std::size_t blocks = std::min<std::size_t>((n - i) / 16, 255);
        __m128i sums = zero;
        for (std::size_t b = 0; b < blocks; ++b, i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(bytes, lf));
            quotes = _mm_or_si128(quotes, _mm_cmpeq_epi8(bytes, dq));
            backslashes = _mm_or_si128(backslashes, _mm_cmpeq_epi8(bytes, bs));
        }
        const __m128i wide = _mm_sad_epu8(sums, zero);
        count += std::size_t(_mm_cvtsi128_si32(wide)) + std::size_t(_mm_extract_epi16(wide, 4));
    }
    quote = quote || _mm_movemask_epi8(quotes) != 0;
    backslash = backslash || _mm_movemask_epi8(backslashes) != 0;
#endif
    for (; i < n; ++i) {
        count += p[i] == '\n';
        quote = quote || p[i] == '"';
        backslash = backslash || p[i] == '\\';
    }
    return count;
}

// Whether a backslash of the n bytes may end a line, blanks, tabs and
// carriage returns after it aside, where it stands as a field of its own
// (a continuation mark: see continuationMark; LaTeX's "\\" that ends a
// row is none). pending: the bytes before ended in one with nothing but
// those after it; updated for the bytes after these. before: the byte
// before them.
bool backslashEndsLine(const char* p, std::size_t n, bool& pending, char before)
{
    for (std::size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\\')
            pending = before == '\n' || kro::import::isBlankSeparator(before);
        else if (c == '\n' && pending)
            return true;
        else if (c != ' ' && c != '\t' && c != '\r')
            pending = false;
        before = c;
    }
    return false;
}

// The lines of a piece as the reading in order hands them out: its line
// feeds, and an unfinished last line at the end of the file, counted a
// buffer at a time. A line that may be too long, a read error or a file cut
// short mark the piece for the reading in order, which says so; so does a
// line feed inside quotes, which only the reading in order knows to be
// inside a record (the piece begins at a line, and the line may lie within
// a record), and so does a line that may go on to the next (a continuation
// mark). A piece without them begins and ends at records, and so does
// the next, when the file's first piece begins at a record.
void countPieceLines(const QString& file, Piece& piece, const std::atomic<bool>& stop)
{
    constexpr std::size_t kBytes = std::size_t(1) << 17; // far fewer than a longest line
    const int fd = kro::openForReading(file);
    if (fd < 0) {
        piece.needsOrder = true;
        return;
    }
    const std::unique_ptr<char[]> buffer(new char[kBytes]);
    const char* const b = buffer.get();
    std::int64_t at = piece.begin;
    std::size_t unfinished = 0; // bytes after the last line feed
    bool tooLong = false;
    kro::import::QuoteScan quotes;
    bool quotedBreak = false;
    bool markPending = false; // the bytes so far end in a backslash and blanks
    bool continued = false;
    char last = '\n'; // the byte before the buffer
    while (at < piece.end && !stop.load()) {
        const ssize_t n = ::pread(fd, buffer.get(), std::size_t(std::min<std::int64_t>(kBytes, piece.end - at)), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bool quote = false, backslash = false;
        const std::size_t feeds = lineFeeds(b, std::size_t(n), quote, backslash);
        if ((backslash || markPending) && backslashEndsLine(b, std::size_t(n), markPending, last)) {
            continued = true;
            break;
        }
        if (quote || quotes.busy()) {
            if (!quotes.busy())
                quotes.resumeAfter(last);
            if (quotes.feed(b, b + n)) {
                quotedBreak = true;
                break;
            }
        }
        last = b[n - 1];
        if (feeds == 0) {
            unfinished += std::size_t(n);
        } else {
            const auto first = static_cast<const char*>(std::memchr(b, '\n', std::size_t(n)));
            tooLong = tooLong || unfinished + std::size_t(first - b) + 1 >= kro::import::kMaxLineLength;
            unfinished = std::size_t(b + n - (static_cast<const char*>(::memrchr(b, '\n', std::size_t(n))) + 1));
        }
        tooLong = tooLong || unfinished >= kro::import::kMaxLineLength;
        piece.lines += (long long)feeds;
        at += n;
    }
    ::close(fd);
    if (unfinished > 0)
        ++piece.lines;
    piece.needsOrder = tooLong || quotedBreak || continued || at < piece.end;
}

// Counts the lines of every piece, one piece a task, and gives each piece
// the number of its first line. The lines of the data, or nothing when a
// piece needs the reading in order (or a stop cut the counting short).
std::optional<long long> countLines(const QString& file, std::vector<Piece>& pieces, const std::atomic<bool>& stop,
                                    std::size_t threads)
{
    kro::parallelFor(
        pieces.size(),
        [&](std::size_t k) {
            try {
                countPieceLines(file, pieces[k], stop);
            } catch (...) {
                pieces[k].needsOrder = true;
            }
        },
        &stop, threads);
    if (stop.load())
        return std::nullopt;
    long long lines = 0;
    for (Piece& piece : pieces) {
        if (piece.needsOrder)
            return std::nullopt;
        piece.firstLine = lines;
        lines += piece.lines;
    }
    return lines;
}

// One buffer per y column large enough for `values` values, filled on several
// threads at once. A column takes the memory of an earlier large curve of
// about its size when one waits for reuse: its pages are mapped already
// (new memory costs the system a clearing of every page, and far more on a
// virtual machine whose host took back the memory freed before), and its
// old values are written over or cut off. Otherwise the buffer is reserved
// with huge pages advised; the pool's workers fault its memory in, one range
// a task (the system clears the pages on every core at once), and the task
// of makeValues() makes the values (zeros, as a vector's new values are)
// right behind them. Writers of values wait for theirs with waitMade().
class ColumnBuffers {
public:
    ColumnBuffers(std::vector<std::vector<double>>& columns, std::size_t values, const std::atomic<bool>& stop)
        : m_columns(columns), m_values(values), m_ranges((values + kRange - 1) / kRange), m_stop(stop)
    {
        m_state = std::make_unique<std::atomic<int>[]>(ranges());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            std::vector<double>& v = columns[i];
            v = kro::takeKeptValues(values);
            if (v.size() == values) {
                for (std::size_t range = i; range < ranges(); range += columns.size())
                    m_state[range] = kMade;
            } else {
                v.reserve(values);
                kro::import::adviseHugePages(v);
            }
            m_bases.push_back(v.data());
        }
        m_ready = std::all_of(m_state.get(), m_state.get() + ranges(), [](const std::atomic<int>& s) {
            return s.load() == kMade;
        });
        if (m_ready)
            m_made = values;
    }

    // Where the values of column i are.
    double* base(std::size_t i) const { return m_bases[i]; }
    // The tasks of fault(): none when every buffer holds its values from
    // the start.
    std::size_t faultTasks() const { return m_ready ? 0 : ranges(); }
    // A task: faults in one range of one column (each range of every column
    // in turn), unless another thread has taken it or the load stops.
    void fault(std::size_t range)
    {
        if (!m_stop.load())
            take(range);
    }
    // A task: makes the values of every column, range by range as they are
    // faulted in (a range no worker has taken yet is faulted in here).
    // Nothing else may resize the columns meanwhile. A stop ends it, and
    // releases the writers that wait. Throws nothing: writers wait for it.
    void makeValues() noexcept
    {
        if (m_ready)
            return;
        for (std::size_t range = 0; range < ranges(); ++range) {
            if (m_stop.load()) {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_abandoned = true;
                m_changed.notify_all();
                return;
            }
            const std::size_t column = range % m_columns.size();
            const std::size_t end = std::min(m_values, (range / m_columns.size() + 1) * kRange);
            if (m_state[range].load() != kMade) {
                take(range);
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_changed.wait(lock, [&] { return m_state[range].load() == kFaulted; });
                }
                m_columns[column].resize(end); // within the reserved memory: no allocation
            }
            if (column == m_columns.size() - 1) {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_made = std::max(m_made, end);
                m_changed.notify_all();
            }
        }
    }
    // Waits until the first `values` of every column are made; false when a
    // stop ended the making before.
    bool waitMade(std::size_t values)
    {
        values = std::min(values, m_values);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_made >= values || m_abandoned; });
        return m_made >= values;
    }

private:
    static constexpr std::size_t kRange = std::size_t(1) << 20; // values: 8 MiB
    enum { kFree, kTaken, kFaulted, kMade };                    // kMade: values there from the start

    std::size_t ranges() const { return m_ranges * m_columns.size(); }
    // Faults in a range, unless another thread has taken it.
    void take(std::size_t range)
    {
        int free = kFree;
        if (!m_state[range].compare_exchange_strong(free, kTaken))
            return;
        const std::size_t first = range / m_columns.size() * kRange;
        kro::import::faultIn(m_bases[range % m_columns.size()] + first, std::min(kRange, m_values - first));
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_state[range] = kFaulted;
        m_changed.notify_all();
    }

    std::vector<std::vector<double>>& m_columns;
    std::vector<double*> m_bases;
    const std::size_t m_values;
    const std::size_t m_ranges; // per column
    const std::atomic<bool>& m_stop;
    std::unique_ptr<std::atomic<int>[]> m_state; // per range
    bool m_ready = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_made = 0;
    bool m_abandoned = false;
};

// The progress of the parsing: the bytes parsed so far, after the header
// lines, posted one percent at a time by whichever thread adds bytes. One
// thread posts at a time; one that finds another posting leaves it to that
// one, so the values posted only grow.
class ParseProgress {
public:
    ParseProgress(std::int64_t start, std::int64_t total, int& steps, std::function<void(std::int64_t)> post)
        : m_start(start), m_total(total), m_steps(steps), m_post(std::move(post))
    {
    }
    void add(std::int64_t bytes)
    {
        m_bytes.fetch_add(bytes, std::memory_order_relaxed);
        const std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
        if (lock.owns_lock())
            postSteps();
    }
    void report()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        postSteps();
    }
    std::int64_t position() const { return m_start + m_bytes.load(); }

private:
    void postSteps()
    {
        const std::int64_t value = position();
        while (m_total > 0 && value * 100 >= std::int64_t(m_steps + 1) * m_total) {
            m_post(value);
            ++m_steps;
        }
    }

    const std::int64_t m_start, m_total;
    int& m_steps;
    const std::function<void(std::int64_t)> m_post;
    std::atomic<std::int64_t> m_bytes{0};
    std::mutex m_mutex;
};

using Summaries = std::vector<std::unique_ptr<CurveSummary::Builder>>;

// What every task of the parsing uses.
struct ParseJob {
    const FileObject& fo;
    const QString& file; // the path that opens the file read in order
    std::int64_t fileSize; // the size of the file when its reading began
    kro::import::FieldFormat format;
    const kro::import::ColumnExtents& extents;
    int rowFields;       // what a row should hold (see LineParser::setRowFields)
    bool rowFieldsNamed;
    int usualFields;
    ColumnBuffers& buffers;
    Summaries& summaries;
    std::shared_future<void> summariesMade;
    const std::atomic<bool>& stop;
    ParseProgress& progress;
};

// Parses the lines of one piece into the column buffers, from the place of
// its first line on. A line that needs a message, a read error or a line
// too long marks the piece for the reading in order.
void parsePiece(ParseJob& job, Piece& piece)
{
    const std::size_t ny = job.summaries.size();
    if (job.stop.load() || !job.buffers.waitMade(2 * std::size_t(piece.firstLine + piece.lines)))
        return;
    job.summariesMade.wait();
    if (job.stop.load())
        return;
    kro::import::LineReader reader;
    reader.setStopFlag(&job.stop);
    if (!reader.openRange(job.file, piece.begin, piece.end, nullptr, job.fileSize)) {
        piece.needsOrder = true;
        return;
    }
    LineParser lp(job.fo);
    lp.setFieldFormat(job.format);
    lp.setColumnExtents(job.extents);
    lp.setRowFields(job.rowFields, job.rowFieldsNamed, job.usualFields);
    // The rows of a table framed by bars begin in the first piece.
    if (piece.firstLine > 0)
        lp.setTableBegun();
    // What the lines change for each column, on cache lines of this thread's
    // own (the counters of neighbouring pieces lie side by side, and other
    // threads parse those pieces at the same time), handed to the piece at
    // the end.
    struct alignas(64) Column {
        double* at;
        std::size_t written = 0;
        long long firstPoint = -1;
    };
    std::vector<Column> own(ny);
    for (std::size_t i = 0; i < ny; ++i)
        own[i].at = job.buffers.base(i) + 2 * std::size_t(piece.firstLine);
    // A column with a point on every line so far has its points where they
    // stay: they are summed up a block at a time while still in the core's
    // cache. (A column that misses a point gets no summary from here: its
    // later points move.)
    std::vector<std::optional<CurveSummary::Builder::Run>> runs(ny);
    for (std::size_t i = 0; i < ny; ++i)
        if (job.summaries[i])
            runs[i].emplace(*job.summaries[i]);
    long long summedTo = 0; // lines of the piece summed up
    auto sumUp = [&](long long to) {
        for (std::size_t i = 0; i < ny; ++i)
            if (runs[i] && own[i].written == std::size_t(to))
                runs[i]->scan(job.buffers.base(i) + 2 * std::size_t(piece.firstLine + summedTo),
                              std::size_t(piece.firstLine + summedTo), std::size_t(piece.firstLine + to));
        summedTo = to;
    };
    // The first block ends on a block bound of the whole column.
    long long blockEnd =
        std::min<long long>(piece.lines, (piece.firstLine / kSummaryPoints + 1) * kSummaryPoints - piece.firstLine);
    const char* b = nullptr;
    const char* e = nullptr;
    std::int64_t bytes = 0;
    long long line = 0;
    // psql's count of rows ends the table: in the last piece, with nothing
    // after it but blank lines and lines of the drawing, it ends the file
    // too; anywhere else the reading in order tells where the next table
    // begins.
    const bool lastPiece = piece.end >= job.fileSize;
    bool footed = false;
    while (line < piece.lines && reader.next(b, e)) {
        bytes += e - b;
        piece.bytesDone += e - b;
        if (footed) {
            const std::string_view l(b, std::size_t(e - b));
            if (!kro::import::isBlankLine(l) && !kro::import::isCommentLine(l) && !kro::import::isDrawnLine(l)
                && kro::import::dotPieces(l) != 1 && !kro::import::isTableFooter(l)) {
                piece.needsOrder = true;
                job.progress.add(bytes);
                return;
            }
        } else if (const int failure = lp.parseData(b, e)) {
            // A line of a NaN or infinite value is left out and said after
            // the parts are joined; any other failure is said by the
            // reading in order.
            if (!isValueError(failure)) {
                piece.needsOrder = true;
                job.progress.add(bytes);
                return;
            }
            piece.failures.note(line, failure, lp.errorMessage());
        } else if (lp.isFrame() && kro::import::isTableFooter(std::string_view(b, std::size_t(e - b)))) {
            if (!lastPiece) {
                piece.needsOrder = true;
                job.progress.add(bytes);
                return;
            }
            footed = true;
        } else if (!lp.lineComplete() && !lp.isComment() && !lp.isFrame()
                   && kro::import::mayHoldNames(std::string_view(b, std::size_t(e - b)))) {
            // A line that may be the names of the next table or block of
            // columns: the reading in order tells.
            piece.needsOrder = true;
            job.progress.add(bytes);
            return;
        } else if (lp.lineComplete()) {
            ++piece.rows;
            const bool noZ = kro::import::zMissing(job.fo, lp);
            for (std::size_t i = 0; i < ny; ++i) {
                double x = lp.m_x, y = 0.0;
                if (!kro::import::columnPoint(job.fo, lp, i, noZ, x, y))
                    continue;
                Column& column = own[i];
                if (column.firstPoint < 0)
                    column.firstPoint = line;
                *column.at++ = x;
                *column.at++ = y;
                ++column.written;
            }
        } else {
            // A row without its x is a row all the same; a comment, a line
            // of the drawing or a blank line is none.
            piece.rows += !lp.isComment() && !lp.isFrame() && !isBlankRow(lp, b, e);
        }
        ++line;
        if (line == blockEnd) {
            sumUp(line);
            blockEnd = std::min<long long>(piece.lines, line + kSummaryPoints);
        }
        if ((line & (kCheckLines - 1)) == 0) {
            job.progress.add(bytes);
            bytes = 0;
            if (job.stop.load())
                break;
        }
    }
    job.progress.add(bytes);
    for (std::size_t i = 0; i < ny; ++i) {
        piece.written[i] = own[i].written;
        piece.firstPoint[i] = own[i].firstPoint;
    }
    piece.linesDone = line;
    piece.notes = std::move(lp.notes());
    // The last piece of a file that grows may end in a line not yet
    // finished, which is left out; a file cut inside a piece leaves it
    // unfinished.
    piece.tailLeftOut = reader.tailLeftOut();
    piece.complete = line == piece.lines || (piece.tailLeftOut && line + 1 == piece.lines && !reader.truncated());
    // (Rows framed by bars that begin beyond the first piece are read in
    // order.)
    piece.needsOrder = piece.needsOrder || reader.lineTooLong() || !reader.error().isEmpty() || !lp.tableBegun();
    // A stop leaves the piece unfinished too; only an end of the file before
    // the piece's end means the file was cut.
    piece.cut = !piece.complete && !reader.stopped() && !job.stop.load();
}

// Parses every piece into the column buffers, in one parallel loop whose
// tasks are, in this order: making the buffers' values, making the
// summaries' memory, faulting in the buffers' ranges, and the pieces. A
// task waits only for work a running task already holds (tasks are handed
// out in order), so the loop always ends.
void parsePieces(const FileObject& fo, const QString& file, std::int64_t fileSize, const LineParser& reading,
                 std::vector<Piece>& pieces,
                 ColumnBuffers& buffers, Summaries& summaries, long long lines, const std::atomic<bool>& stop,
                 ParseProgress& progress, std::size_t threads)
{
    for (Piece& piece : pieces) {
        piece.written.assign(summaries.size(), 0);
        piece.firstPoint.assign(summaries.size(), -1);
    }
    std::promise<void> made;
    ParseJob job{fo,
                 file,
                 fileSize,
                 reading.fieldFormat(),
                 reading.columnExtents(),
                 reading.rowFields(),
                 reading.rowFieldsNamed(),
                 reading.usualFields(),
                 buffers,
                 summaries,
                 made.get_future().share(),
                 stop,
                 progress};
    // (A summary that finds no memory is made when it is first asked for.)
    auto makeSummaries = [&] {
        try {
            for (std::size_t i = 0; i < summaries.size(); ++i)
                summaries[i] = std::make_unique<CurveSummary::Builder>(buffers.base(i), std::size_t(lines));
        } catch (const std::bad_alloc&) {
        }
        made.set_value();
    };
    const std::size_t firstPiece = 2 + buffers.faultTasks();
    kro::parallelFor(
        firstPiece + pieces.size(),
        [&](std::size_t task) {
            if (task == 0) {
                buffers.makeValues();
            } else if (task == 1) {
                makeSummaries();
            } else if (task < firstPiece) {
                buffers.fault(task - 2);
            } else {
                Piece& piece = pieces[task - firstPiece];
                try {
                    parsePiece(job, piece);
                } catch (...) {
                    piece.needsOrder = true;
                }
            }
        },
        nullptr, threads);
}

// Where the points of each column stand once the pieces are joined.
struct Joined {
    std::vector<std::size_t> points;  // per column
    std::vector<long long> firstLine; // data line of each column's first point; -1: none
    long long lines = 0;              // lines read, comment lines among them
    long long rows = 0;               // the rows among them
    bool cut = false;                 // the file became shorter while it was read
    bool tailLeftOut = false;         // the file changed; its unfinished last line was left out
    std::int64_t end = 0;             // the file offset after the last line read
    kro::import::ReadNotes notes;     // what the lines read left out or read doubtfully
    LineFailures failures;            // the lines of NaN or infinite values
};

// Closes up the points of each column in line order. The first piece that a
// stop or a cut file left unfinished is the last one joined.
Joined joinColumns(const std::vector<Piece>& pieces, std::vector<std::vector<double>>& columns)
{
    Joined j;
    j.end = pieces.empty() ? 0 : pieces.front().begin;
    j.points.assign(columns.size(), 0);
    j.firstLine.assign(columns.size(), -1);
    for (const Piece& piece : pieces) {
        if (piece.needsOrder)
            break;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (piece.written[i] == 0)
                continue;
            if (j.firstLine[i] < 0)
                j.firstLine[i] = piece.firstLine + piece.firstPoint[i];
            double* const from = columns[i].data() + 2 * std::size_t(piece.firstLine);
            double* const to = columns[i].data() + 2 * j.points[i];
            if (from != to)
                std::memmove(to, from, 2 * piece.written[i] * sizeof(double));
            j.points[i] += piece.written[i];
        }
        j.failures.add(piece.failures, piece.firstLine);
        j.lines += piece.linesDone;
        j.rows += piece.rows;
        j.notes.merge(piece.notes);
        j.cut = j.cut || piece.cut;
        j.tailLeftOut = j.tailLeftOut || piece.tailLeftOut;
        j.end = piece.begin + piece.bytesDone;
        if (!piece.complete)
            break;
    }
    return j;
}

// The values of each column with points, cut to them, one column a task.
// A column with a point on every line gets the summary the workers made
// (nothing moved since they summed up their pieces); one that finds no
// memory is left to be made when it is first asked for.
std::vector<CurveValues> finishColumns(std::vector<std::vector<double>>& columns, Summaries& summaries,
                                       const Joined& joined, long long lines, std::size_t threads)
{
    std::vector<CurveValues> values(columns.size());
    kro::parallelFor(
        columns.size(),
        [&](std::size_t i) {
            if (joined.points[i] == 0)
                return;
            std::optional<CurveSummary> summary;
            try {
                if (summaries[i] && joined.points[i] == std::size_t(lines))
                    summary = summaries[i]->finish();
            } catch (const std::bad_alloc&) {
                // No summary: it is made when it is first asked for.
            }
            columns[i].resize(2 * joined.points[i]);
            values[i] = CurveValues(std::move(columns[i]));
            if (summary)
                values[i].adoptSummary(std::move(*summary));
        },
        nullptr, threads);
    return values;
}

// The columns with points in the order of their first points (within one
// line, in column order): the order in which the reading in order makes
// their curves.
std::vector<int> columnsInLineOrder(const Joined& joined)
{
    std::vector<int> order;
    for (std::size_t i = 0; i < joined.points.size(); ++i)
        if (joined.points[i] > 0)
            order.push_back(int(i));
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return joined.firstLine[std::size_t(a)] < joined.firstLine[std::size_t(b)];
    });
    return order;
}

} // namespace

bool ParsingThread::readLinesInParallel(FileRun& r)
{
    const FileObject& fo = r.fo;
    const bool lineByLine = !r.keyed && fo.m_xColumn >= 0 && !fo.hasDateOrTime() && !r.hasRegex &&
                            fo.m_labelColumn < 0 && fo.m_get <= 0 && !m_merge && !m_xOffsetFlag && !m_yOffsetFlag &&
                            r.reader.terminator() == '\n' && r.ny > 0;
    // (A file that is not regular has size 0.)
    const std::int64_t dataStart = r.reader.position();
    const std::size_t threads =
        kro::threadsFor(std::size_t(std::max<std::int64_t>(r.size - dataStart, 0)), kLeastPieceOfData, kro::kStreamingThreads);
    if (!lineByLine || r.size - dataStart < m_partsFrom || threads < 2)
        return false;

    // The parts read the file that the reading in order has open, also
    // when another file is renamed over its name meanwhile.
    const QString same = r.reader.samePath();
    const QString& file = same.isEmpty() ? fo.m_file : same;
    std::vector<Piece> pieces = cutIntoPieces(
        file, dataStart, r.size,
        std::max((r.size - dataStart) / kLeastPieceOfData, m_partsFrom / kLeastPieceOfPartsFrom));
    if (pieces.size() < 2)
        return false;
    const std::optional<long long> lines = countLines(file, pieces, m_stop, threads);
    if (m_stop.load())
        return true; // the load ends; nothing of this file is loaded
    if (!lines)
        return false;

    std::vector<std::vector<double>> columns(r.ny);
    std::optional<ColumnBuffers> made;
    try {
        made.emplace(columns, 2 * std::size_t(*lines), m_stop);
    } catch (const std::bad_alloc&) {
        // No room for every point at once: the reading in order keeps what
        // there is room for.
        return false;
    }
    ColumnBuffers& buffers = *made;
    Summaries summaries(r.ny);
    ParseProgress progress(dataStart, r.progressTotal, r.progressCounter, [this](std::int64_t at) {
        postProgress(new ProgressBarUpdate(ProgressBarUpdate::PROGRESS, at));
    });
    parsePieces(fo, file, r.size, m_lineParser, pieces, buffers, summaries, *lines, m_stop, progress, threads);
    const bool inOrder = std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.needsOrder; });
    if (inOrder && !m_stop.load())
        return false;

    const Joined joined = joinColumns(pieces, columns);
    // The lines of NaN or infinite values, said as the reading in order says
    // them, with their numbers in the file.
    const long long lineOffset = std::max(fo.m_header, 0) + (long long)fo.m_skip;
    long long listed[LineParserException::NO_NUMBER + 1] = {};
    for (const LineFailure& f : joined.failures.listed) {
        reportLineError(r, f.kind, f.message, r.linesRead + f.line + 1 + lineOffset);
        ++listed[f.kind];
    }
    for (int kind = 0; kind <= LineParserException::NO_NUMBER; ++kind)
        r.errorCount[kind] += joined.failures.count[kind] - listed[kind];
    r.linesRead += joined.lines;
    r.dataLines += joined.rows;
    r.notes.merge(joined.notes);
    r.cut = r.cut || joined.cut;
    r.tailLeftOut = r.tailLeftOut || joined.tailLeftOut;
    // The bytes of the lines joined: pieces a cut file left beyond them
    // may have been read as well, but none of their rows is kept.
    r.bytesRead = joined.end;
    std::vector<CurveValues> values = finishColumns(columns, summaries, joined, *lines, threads);
    r.usedOrder = columnsInLineOrder(joined);
    makeParsedCurves(r, values);
    progress.report();
    postMessage(QStringLiteral("Read in %1 parts at once.").arg(pieces.size()));
    return true;
}

void ParsingThread::makeParsedCurves(FileRun& r, std::vector<CurveValues>& values)
{
    for (const int i : r.usedOrder) {
        const std::size_t column = std::size_t(i);
        const int index = curveIndex(r.yIds[column]);
        CurveData& curve = m_curves[index];
        curve.values = std::move(values[column]);
        r.yCurves[column] = &curve;
        m_meanMap[index] = r.fo.m_mean;
        m_firstPoint = false;
    }
}
