// ParsingThread: the data lines of one large file read on several cores.
//
// The lines after the header and skipped lines are cut into chunks at line
// ends, several for every thread; each thread takes the next chunk nobody
// has taken. Each chunk is first counted, so every chunk knows the line
// number it starts at; then each is parsed straight into the curves, chunk
// k's points of a column from the place of its first line on. Lines that
// give a column no point leave holes, which are closed in line order at
// the end. The result is the one the reading in order gives: the same
// points in the same order, the same curves made in the same order.
//
// Only sources whose points depend on nothing but their own line take this
// way (an x column, no key, dates, expression, labels, row limit, offsets or
// merging). A line that would need a message (a bad line, an overlong one)
// sends the whole file back to the reading in order, which says it.
//
// No pass over all points is left for one thread: the workers fault in the
// memory for the points on every core, one of them makes the values right
// behind them while the others already parse, and the workers sum up the
// points they write (extremes, level of detail, for the plot's first draw)
// while these are still in the core's cache.
#include "core/curvesummary.h"
#include "core/filenames.h"
#include "core/recycledvalues.h"
#include "core/usablecores.h"
#include "import/parsingrun.h"
#include "import/pointrules.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Lines between looks at the stop request and updates of the progress.
constexpr long long kCheckLines = 1 << 14;
// The smallest chunks: a thread's share of the bytes in this many (see
// runTasks).
constexpr std::int64_t kLeastChunksPerThread = 64;
// Points summed up at a time: whole blocks of the summary, few enough that
// the points just written are still in the core's cache.
constexpr long long kPiecePoints = 2 * CurveSummary::kFanOut * CurveSummary::kFanOut;

struct Chunk {
    std::int64_t begin = 0, end = 0; // bytes of the file
    long long lines = 0;             // lines in it
    long long firstLine = 0;         // number of its first line among the data lines
    long long linesDone = 0;         // lines parsed
    std::vector<std::size_t> written;   // points per y column
    std::vector<long long> firstPoint;  // line (within the chunk) of each column's first point; -1: none
    bool complete = false;           // every line of the chunk was read
    bool needsOrder = false;         // a line the reading in order must handle
    bool cut = false;                // the file ended inside the chunk
};

// The start of the line at or after `at`: just after the first line feed at
// or after at - 1. -1 when there is none within the longest line.
std::int64_t lineStartFrom(int fd, std::int64_t at, std::int64_t fileEnd)
{
    std::vector<char> window(1 << 16);
    std::int64_t pos = at - 1;
    while (pos < fileEnd && pos < at + std::int64_t(kro::import::kMaxLineLength)) {
        const ssize_t n = ::pread(fd, window.data(), window.size(), off_t(pos));
        if (n <= 0)
            return -1;
        if (const void* lf = std::memchr(window.data(), '\n', std::size_t(n)))
            return pos + (static_cast<const char*>(lf) - window.data()) + 1;
        pos += n;
    }
    return -1;
}

// The line feeds among n bytes.
std::size_t lineFeeds(const char* p, std::size_t n)
{
    std::size_t count = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (n - i >= 16) {
        // Up to 255 blocks of 16 bytes counted in bytes, then summed up.
        const std::size_t blocks = std::min<std::size_t>((n - i) / 16, 255);
        __m128i sums = zero;
        for (std::size_t b = 0; b < blocks; ++b, i += 16)
            sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), lf));
        const __m128i wide = _mm_sad_epu8(sums, zero);
        count += std::size_t(_mm_cvtsi128_si32(wide)) + std::size_t(_mm_extract_epi16(wide, 4));
    }
#endif
    for (; i < n; ++i)
        count += p[i] == '\n';
    return count;
}

// Runs job(k) for every task k < tasks on `threads` threads: the calling
// thread and threads - 1 helpers, each taking the next task nobody has
// taken yet (in the order of k), so that a thread slowed down by other work
// on its core holds up the others by one small task at most. The calling
// thread first runs `alongside`, then takes tasks too, calling `tick` now
// and then (between its tasks, and every few milliseconds while it waits
// for the helpers at the end). Jobs must not throw; without any helper,
// the calling thread runs every task.
template <typename Job, typename Alongside, typename Tick>
void runTasks(std::size_t tasks, int threads, Job job, Alongside alongside, Tick tick)
{
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable done;
    std::size_t finished = 0;
    auto work = [&] {
        for (std::size_t k = next++; k < tasks; k = next++)
            job(k);
        const std::lock_guard<std::mutex> lock(mutex);
        ++finished;
        done.notify_one();
    };
    std::vector<std::thread> helpers;
    helpers.reserve(std::size_t(std::max(threads - 1, 0)));
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // the threads there are take every task
        }
    }
    // What `alongside` throws waits until the helpers are done.
    std::exception_ptr failed;
    try {
        alongside();
    } catch (...) {
        failed = std::current_exception();
    }
    auto lastTick = std::chrono::steady_clock::now();
    for (std::size_t k = next++; k < tasks; k = next++) {
        job(k);
        if (std::chrono::steady_clock::now() - lastTick >= std::chrono::milliseconds(50)) {
            tick();
            lastTick = std::chrono::steady_clock::now();
        }
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!done.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished == helpers.size(); })) {
            lock.unlock();
            tick();
            lock.lock();
        }
    }
    for (std::thread& t : helpers)
        t.join();
    if (failed)
        std::rethrow_exception(failed);
}

// A job on a chunk that catches everything: a failed job only marks its
// chunk for the reading in order.
template <typename Job>
auto chunkJob(std::vector<Chunk>& chunks, Job& job)
{
    return [&chunks, &job](std::size_t k) {
        try {
            job(chunks[k]);
        } catch (...) {
            chunks[k].needsOrder = true;
        }
    };
}

// Room for values in the columns, made on several threads at once. A
// column takes the memory of an earlier large curve where one of about its
// size is kept: its pages are there already (new memory costs the system
// a clearing of every page, and far more on a virtual machine whose host
// took back the memory freed before), and its old values are written over
// or cut off. Otherwise the room is reserved and advised huge pages here;
// its memory is faulted in by the workers stretch by stretch (the system
// clears pages on every core at once), and the values are made (cleared,
// as a vector's new values are) by one thread of clear(), right behind the
// workers. Writers of values wait for them with waitCleared().
class ColumnRoom {
public:
    ColumnRoom(std::vector<std::vector<double>>& columns, std::size_t values)
        : m_columns(columns), m_values(values), m_stretches((values + kStretch - 1) / kStretch)
    {
        m_state = std::make_unique<std::atomic<int>[]>(tasks());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            std::vector<double>& v = columns[i];
            // The memory of an earlier large curve has its pages already:
            // its old values are there to be written over.
            v = kro::takeKeptValues(values);
            if (v.size() == values) {
                for (std::size_t task = i; task < tasks(); task += columns.size())
                    m_state[task] = kMade;
            } else {
                v.reserve(values);
                kro::import::adviseHugePages(v);
            }
            m_bases.push_back(v.data());
        }
        if (ready())
            m_cleared = values;
    }
    // Every column's values are there from the start: no thread need fault
    // in or clear anything, nor wait for that.
    bool ready() const
    {
        for (std::size_t task = 0; task < tasks(); ++task)
            if (m_state[task].load() != kMade)
                return false;
        return true;
    }
    // Where the values of column i are.
    double* base(std::size_t i) const { return m_bases[i]; }
    // A task faults in one stretch of one column: each stretch of every
    // column in turn.
    std::size_t tasks() const { return m_stretches * m_columns.size(); }
    // Faults in the stretch of a task, unless another thread has taken it.
    void fault(std::size_t task)
    {
        int free = kFree;
        if (!m_state[task].compare_exchange_strong(free, kTaken))
            return;
        const std::size_t first = task / m_columns.size() * kStretch;
        kro::import::faultIn(m_bases[task % m_columns.size()] + first, std::min(kStretch, m_values - first));
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_state[task] = kFaulted;
        m_changed.notify_all();
    }
    // Makes the values of every column, stretch by stretch as they are
    // faulted in (a stretch no worker has taken yet is faulted in here).
    // On one thread; nothing else may use the columns meanwhile.
    void clear()
    {
        for (std::size_t task = 0; task < tasks(); ++task) {
            const std::size_t end = std::min(m_values, (task / m_columns.size() + 1) * kStretch);
            if (m_state[task].load() != kMade) {
                fault(task);
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_changed.wait(lock, [&] { return m_state[task].load() == kFaulted; });
                }
                m_columns[task % m_columns.size()].resize(end);
            }
            if (task % m_columns.size() == m_columns.size() - 1) {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_cleared = std::max(m_cleared, end);
                m_changed.notify_all();
            }
        }
    }
    // Waits until the first `values` of every column are made.
    void waitCleared(std::size_t values)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_cleared >= std::min(values, m_values); });
    }

private:
    static constexpr std::size_t kStretch = std::size_t(1) << 20; // values: 8 MiB
    enum { kFree, kTaken, kFaulted, kMade }; // kMade: values there from the start
    std::vector<std::vector<double>>& m_columns;
    std::vector<double*> m_bases;
    const std::size_t m_values;
    const std::size_t m_stretches;
    std::unique_ptr<std::atomic<int>[]> m_state;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_cleared = 0;
};

} // namespace

bool ParsingThread::readLinesInParallel(FileRun& r)
{
    const FileObject& fo = r.fo;
    const bool plain = !r.keyed && fo.m_xColumn >= 0 && !fo.hasDateOrTime() && !r.hasRegex && fo.m_labelColumn < 0 &&
                       fo.m_get <= 0 && !m_merge && !m_xOffsetFlag && !m_yOffsetFlag &&
                       r.reader.terminator() == '\n' && r.ny > 0;
    const std::int64_t dataStart = r.reader.position();
    const std::int64_t dataBytes = r.size - dataStart;
    const int cores = std::min(kro::usableCores(), 16);
    if (!plain || dataBytes < m_partsFrom || cores < 2)
        return false;

    // Chunks cut at line ends, each about a (2 x threads)th of the bytes
    // left after the chunks before it, down to a least size: the chunks
    // taken last are small, so that the threads end at about the same
    // time however the cores are shared with other work. The least size is
    // a 32nd of the least size that is read in parts, and a 64th of a
    // thread's share.
    const int threadCount = cores;
    const std::int64_t least = std::max({m_partsFrom / 32, dataBytes / (std::int64_t(cores) * kLeastChunksPerThread),
                                         std::int64_t(1)});
    std::vector<Chunk> chunks;
    {
        const int fd = kro::openForReading(fo.m_file);
        if (fd < 0)
            return false;
        std::int64_t begin = dataStart;
        while (begin < r.size) {
            const std::int64_t left = r.size - begin;
            const std::int64_t size = std::max(least, left / (2 * std::int64_t(cores)));
            std::int64_t end = r.size;
            if (left - size >= least / 2) {
                end = lineStartFrom(fd, begin + size, r.size);
                if (end < 0)
                    end = r.size;
            }
            Chunk c;
            c.begin = begin;
            c.end = end;
            chunks.push_back(c);
            begin = end;
        }
        ::close(fd);
    }
    if (chunks.size() < 2)
        return false;
    for (Chunk& c : chunks) {
        c.written.assign(r.ny, 0);
        c.firstPoint.assign(r.ny, -1);
    }

    // Progress: the bytes parsed so far, after the header lines.
    std::atomic<std::int64_t> parsedBytes{0};
    auto reportProgress = [&] {
        const std::int64_t value = dataStart + parsedBytes.load();
        while (r.progressTotal > 0 && value * 100 >= std::int64_t(r.progressCounter + 1) * r.progressTotal) {
            postProgress(new ProgressBarUpdate(ProgressBarUpdate::PROGRESS, value));
            ++r.progressCounter;
        }
    };

    // A chunk that cannot be opened is read in order instead.
    auto openChunk = [&](kro::import::LineReader& reader, Chunk& c) {
        reader.setStopFlag(&m_stop);
        if (!reader.openRange(fo.m_file, c.begin, c.end)) {
            c.needsOrder = true;
            return false;
        }
        return true;
    };

    // 1. Count the lines of every chunk.
    // The lines of a chunk as the reading in order hands them out: its line
    // feeds, and an unfinished last line at the end of the file. A line
    // that may be too long, a read error or a file cut short: the reading in
    // order says so.
    auto count = [&](Chunk& c) {
        constexpr std::size_t kBytes = std::size_t(1) << 17; // far fewer than a longest line
        const int fd = kro::openForReading(fo.m_file);
        if (fd < 0) {
            c.needsOrder = true;
            return;
        }
        const std::unique_ptr<char[]> buffer(new char[kBytes]);
        const char* const b = buffer.get();
        std::int64_t at = c.begin;
        std::size_t unfinished = 0; // bytes after the last line feed
        bool tooLong = false;
        while (at < c.end && !m_stop.load()) {
            const ssize_t n = ::pread(fd, buffer.get(), std::size_t(std::min<std::int64_t>(kBytes, c.end - at)), off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            const std::size_t feeds = lineFeeds(b, std::size_t(n));
            if (feeds == 0) {
                unfinished += std::size_t(n);
            } else {
                const auto first = static_cast<const char*>(std::memchr(b, '\n', std::size_t(n)));
                tooLong = tooLong || unfinished + std::size_t(first - b) + 1 >= kro::import::kMaxLineLength;
                unfinished = std::size_t(b + n - (static_cast<const char*>(::memrchr(b, '\n', std::size_t(n))) + 1));
            }
            tooLong = tooLong || unfinished >= kro::import::kMaxLineLength;
            c.lines += (long long)feeds;
            at += n;
        }
        ::close(fd);
        if (unfinished > 0)
            ++c.lines;
        c.needsOrder = tooLong || at < c.end;
    };
    runTasks(chunks.size(), threadCount, chunkJob(chunks, count), [] {}, [] {});
    if (m_stop.load())
        return true; // the load ends; nothing of this file is kept
    long long totalLines = 0;
    for (Chunk& c : chunks) {
        if (c.needsOrder)
            return false;
        c.firstLine = totalLines;
        totalLines += c.lines;
    }

    // 2. Room for a point of every column on every line (see ColumnRoom):
    // the helpers first make the summaries' room and fault the columns'
    // memory in, then parse the chunks, each chunk's points written in place
    // once its values are made; meanwhile this thread makes the values right
    // behind the faults, before it parses chunks too.
    const std::size_t lineValues = 2 * std::size_t(totalLines);
    std::vector<std::vector<double>> columns(r.ny);
    ColumnRoom room(columns, lineValues);
    std::vector<std::unique_ptr<CurveSummary::Builder>> summaries(r.ny);
    std::promise<void> summariesMade;
    const std::shared_future<void> summariesThere = summariesMade.get_future().share();
    auto makeSummaries = [&] {
        // (A summary that finds no memory is made when it is first asked for.)
        try {
            for (std::size_t i = 0; i < r.ny; ++i)
                summaries[i] = std::make_unique<CurveSummary::Builder>(room.base(i), std::size_t(totalLines));
        } catch (const std::bad_alloc&) {
        }
        summariesMade.set_value();
    };
    auto parse = [&](Chunk& c) {
        if (m_stop.load())
            return;
        room.waitCleared(2 * std::size_t(c.firstLine + c.lines));
        summariesThere.wait();
        if (m_stop.load())
            return;
        kro::import::LineReader reader;
        if (!openChunk(reader, c))
            return;
        LineParser lp(fo);
        // What the lines change for each column, kept by this thread on
        // cache lines of its own (the chunks' counters lie side by side,
        // and the chunks next to this one are read by other threads at the
        // same time), handed to the chunk at the end.
        struct alignas(64) Column {
            double* at;
            std::size_t written = 0;
            long long firstPoint = -1;
        };
        std::vector<Column> own(r.ny);
        for (std::size_t i = 0; i < r.ny; ++i)
            own[i].at = room.base(i) + 2 * std::size_t(c.firstLine);
        // A column with a point on every line so far has its points where
        // they stay: they are summed up piece by piece while they are
        // still in the core's cache. (A column that misses a point gets
        // no summary from here: its later points move.)
        std::vector<std::optional<CurveSummary::Builder::Run>> runs(r.ny);
        for (std::size_t i = 0; i < r.ny; ++i)
            if (summaries[i])
                runs[i].emplace(*summaries[i]);
        long long summedTo = 0; // lines of the chunk summed up
        auto sumUp = [&](long long to) {
            for (std::size_t i = 0; i < r.ny; ++i)
                if (runs[i] && own[i].written == std::size_t(to))
                    runs[i]->scan(room.base(i) + 2 * std::size_t(c.firstLine + summedTo),
                                  std::size_t(c.firstLine + summedTo), std::size_t(c.firstLine + to));
            summedTo = to;
        };
        // The first piece ends on a piece bound of the whole column.
        long long pieceEnd = std::min<long long>(
            c.lines, (c.firstLine / kPiecePoints + 1) * kPiecePoints - c.firstLine);
        const char* b = nullptr;
        const char* e = nullptr;
        std::int64_t bytes = 0;
        long long line = 0;
        while (line < c.lines && reader.next(b, e)) {
            bytes += e - b;
            if (lp.parseData(b, e) != 0) {
                c.needsOrder = true;
                return;
            }
            if (lp.lineComplete()) {
                const bool noZ = kro::import::zMissing(fo, lp);
                for (std::size_t i = 0; i < r.ny; ++i) {
                    double x = lp.m_x, y = 0.0;
                    if (!kro::import::columnPoint(fo, lp, i, noZ, x, y))
                        continue;
                    Column& column = own[i];
                    if (column.firstPoint < 0)
                        column.firstPoint = line;
                    *column.at++ = x;
                    *column.at++ = y;
                    ++column.written;
                }
            }
            ++line;
            if (line == pieceEnd) {
                sumUp(line);
                pieceEnd = std::min<long long>(c.lines, line + kPiecePoints);
            }
            if ((line & (kCheckLines - 1)) == 0) {
                parsedBytes += bytes;
                bytes = 0;
                if (m_stop.load())
                    break;
            }
        }
        parsedBytes += bytes;
        for (std::size_t i = 0; i < r.ny; ++i) {
            c.written[i] = own[i].written;
            c.firstPoint[i] = own[i].firstPoint;
        }
        c.linesDone = line;
        c.complete = line == c.lines;
        c.needsOrder = c.needsOrder || reader.lineTooLong() || !reader.error().isEmpty();
        // A stop leaves the chunk unfinished too; only an end of the file
        // before the chunk's end means the file was cut.
        c.cut = c.cut || (!c.complete && !reader.stopped() && !m_stop.load());
    };
    {
        // Tasks: the summaries' room, the faults, the chunks. Where the
        // room is there already, this thread makes the summaries' room at
        // once, and the threads start on the chunks.
        const auto parsed = chunkJob(chunks, parse);
        const bool ready = room.ready();
        if (ready)
            makeSummaries();
        const std::size_t first = ready ? 0 : 1 + room.tasks();
        runTasks(
            first + chunks.size(), threadCount,
            [&](std::size_t k) {
                if (k >= first)
                    parsed(k - first);
                else if (k == 0)
                    makeSummaries();
                else
                    room.fault(k - 1);
            },
            [&] { room.clear(); }, reportProgress);
    }
    for (const Chunk& c : chunks)
        if (c.needsOrder)
            return false;

    // 3. The points of each column closed up in line order. A chunk the stop
    // or a cut file left unfinished is the last one kept.
    std::vector<std::size_t> points(r.ny, 0);
    std::vector<long long> firstLine(r.ny, -1);
    for (const Chunk& c : chunks) {
        for (std::size_t i = 0; i < r.ny; ++i) {
            if (c.written[i] == 0)
                continue;
            if (firstLine[i] < 0)
                firstLine[i] = c.firstLine + c.firstPoint[i];
            double* const from = columns[i].data() + 2 * std::size_t(c.firstLine);
            double* const to = columns[i].data() + 2 * points[i];
            if (from != to)
                std::memmove(to, from, 2 * c.written[i] * sizeof(double));
            points[i] += c.written[i];
        }
        r.linesRead += c.linesDone;
        r.dataLines += c.linesDone;
        r.cut = r.cut || c.cut;
        if (!c.complete)
            break;
    }
    r.bytesRead = dataStart + parsedBytes.load();

    // The summaries of the columns with a point on every line (nothing moved
    // since the workers summed up their parts), finished at once. One that
    // finds no memory is left to be made when it is first asked for.
    std::vector<std::optional<CurveSummary>> finished(r.ny);
    const auto finish = [&](std::size_t i) {
        try {
            if (summaries[i] && points[i] == std::size_t(totalLines) && totalLines > 0)
                finished[i] = summaries[i]->finish();
        } catch (const std::bad_alloc&) {
            finished[i].reset();
        }
    };
    runTasks(r.ny, int(std::min<std::size_t>(r.ny, std::size_t(threadCount))), finish, [] {}, [] {});

    // 4. The curves, made in the order of their first points (within one
    // line, in column order), as the reading in order makes them.
    for (std::size_t i = 0; i < r.ny; ++i)
        if (points[i] > 0)
            r.usedOrder.push_back(int(i));
    std::stable_sort(r.usedOrder.begin(), r.usedOrder.end(),
                     [&](int a, int b) { return firstLine[std::size_t(a)] < firstLine[std::size_t(b)]; });
    for (const int i : r.usedOrder) {
        const std::size_t column = std::size_t(i);
        const int index = curveIndex(r.yIds[column]);
        std::vector<double>& v = columns[column];
        v.resize(2 * points[column]);
        CurveData& curve = m_curves[index];
        curve.values = CurveValues(std::move(v));
        if (finished[column])
            curve.values.adoptSummary(std::move(*finished[column]));
        r.yCurves[column] = &curve;
        m_meanMap[index] = fo.m_mean;
        m_firstPoint = false;
    }
    reportProgress();
    postMessage(QStringLiteral("Read in %1 parts at once.").arg(chunks.size()));
    return true;
}
