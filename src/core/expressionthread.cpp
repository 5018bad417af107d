#include "core/expressionthread.h"

#include "core/curvesummary.h"
#include "core/curvewalks.h"
#include "core/parallelfor.h"
#include "core/recycledvalues.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Points of one task of a parallel run: small enough that the result of a
// task is still in the core's cache when it is summed up, large enough that
// handing out tasks costs nothing.
constexpr std::size_t kTaskPoints = 8192;
static_assert(kTaskPoints % CurveSummary::blockPoints(1) == 0);
// Fewer points than this run on the calling thread alone.
constexpr std::size_t kThreadedFrom = 4 * kTaskPoints;

// The number of points the cursor has from its current one on.
std::size_t pointsLeft(const ExpressionInput& c) { return c.atEnd() ? 0 : std::size_t(c.end - c.x) / 2; }

// True when every one of the n values is usable (ok, where given, and
// finite); notes a valid value other than 0 in nonZero (without ok, any
// value other than 0).
KRO_KERNEL_CLONES
bool allUsable(const double* values, const unsigned char* ok, std::size_t n, bool& nonZero)
{
    bool usable = true, nz = false;
    if (!ok) {
        // Counts rather than flags: a loop the compiler vectorises.
        std::size_t bad = 0, nonZero = 0;
        for (std::size_t j = 0; j < n; ++j) {
            bad += !(std::fabs(values[j]) < kInf);
            nonZero += values[j] != 0;
        }
        usable = bad == 0;
        nz = nonZero != 0;
    } else {
        for (std::size_t j = 0; j < n; ++j) {
            usable &= ok[j] && std::fabs(values[j]) < kInf;
            nz |= ok[j] && values[j] != 0;
        }
    }
    nonZero = nonZero || nz;
    return usable;
}

// Why the points left out were left out, counted where a run says it.
struct LeftOutKinds {
    // The columns of the block (slot s of point j at columns[s][2j]) and
    // the slots the expression reads.
    const double* const* columns = nullptr;
    const std::vector<int>* readSlots = nullptr;
    // The points where an input read holds a value that is not a finite
    // number, and those inputs (bit i: input i, the first 64).
    int* notFinite = nullptr;
    std::uint64_t* notFiniteInputs = nullptr;
    // Of the others, those whose value is valid but infinite (an overflow).
    int* overflows = nullptr;

    void count(const double* values, const unsigned char* ok, std::size_t j) const
    {
        bool inputsFinite = true;
        for (const int s : *readSlots) {
            if (!std::isfinite(columns[s][2 * j])) {
                inputsFinite = false;
                if (s / 2 < 64)
                    *notFiniteInputs |= std::uint64_t(1) << (s / 2);
            }
        }
        if (!inputsFinite)
            ++*notFinite;
        else if ((!ok || ok[j]) && std::isinf(values[j]))
            ++*overflows;
    }
};

// Writes the n points (x[2j], values[j]) whose value is usable (ok, where
// given, and finite) to out; returns the number of values written, counts
// the other points in bad (and, where given, why in kinds) and notes a
// valid value other than 0 in nonZero.
KRO_KERNEL_CLONES
std::size_t storePoints(const double* x, const double* values, const unsigned char* ok, std::size_t n, double* out,
                        int& bad, bool& nonZero, const LeftOutKinds* kinds)
{
    // Mostly every point is usable: without validity bytes written and
    // checked in one pass, and left as they are when they all are.
    if (!ok) {
        std::size_t odd = 0, nz = 0;
        for (std::size_t j = 0; j < n; ++j) {
            out[2 * j] = x[2 * j];
            out[2 * j + 1] = values[j];
            odd += !(std::fabs(values[j]) < kInf);
            nz += values[j] != 0;
        }
        nonZero = nonZero || nz != 0;
        if (odd == 0)
            return 2 * n;
    } else if (allUsable(values, ok, n, nonZero)) {
        for (std::size_t j = 0; j < n; ++j) {
            out[2 * j] = x[2 * j];
            out[2 * j + 1] = values[j];
        }
        return 2 * n;
    }
    // Every point is written; only a usable one moves the end on. A value
    // without ok (the scan stopped early) is no data point.
    std::size_t written = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const bool good = (!ok || ok[j]) && std::fabs(values[j]) < kInf;
        out[written] = x[2 * j];
        out[written + 1] = values[j];
        written += good ? 2 : 0;
        bad += good ? 0 : 1;
        if (kinds && !good)
            kinds->count(values, ok, j);
    }
    return written;
}

// True when every cursor has the same x as the first at points [first,
// last).
KRO_KERNEL_CLONES
bool sameXOver(const ExpressionInput* cursors, std::size_t inputs, std::size_t first, std::size_t last)
{
    const double* x0 = cursors[0].x;
    // Counts rather than flags: loops the compiler can vectorise. An x that
    // is not a number matches one that is not a number either; the order
    // of the x does not matter, the points are taken one by one.
    std::size_t differ = 0;
    for (std::size_t k = 1; k < inputs; ++k) {
        const double* x = cursors[k].x;
        for (std::size_t i = first; i < last; ++i) {
            const double a = x[2 * i], b = x0[2 * i];
            differ += (a != b) & ((a == a) | (b == b));
        }
    }
    return differ == 0;
}

// How a range of points is evaluated besides the values themselves.
struct PassOptions {
    // When set: every cursor must have the first one's x at each point; the
    // pass stops at the first block where this fails and sets xDiffers.
    bool checkX = false;
    // When set: the points are read for it as they are written, while no
    // point of the range was left out.
    CurveSummary::Builder::Run* summary = nullptr;
    // When set: the pass stops before the next block, a block under way
    // before its next operation (the range is left unfinished; a cancelled
    // run keeps nothing).
    const std::atomic<bool>* cancel = nullptr;
    // When set: counts why the points counted in errors were left out
    // (LeftOutKinds; its columns and slots are the pass's own).
    std::optional<LeftOutKinds> kinds;
};

// On a line of its own: every thread of a run adds to it.
alignas(64) std::atomic<std::size_t> g_blocksEvaluated{0};

// Scratch space of one thread for evaluatePoints.
struct PassScratch {
    ExpressionEvaluator evaluator;
    std::vector<const double*> columns;
    std::vector<int> readSlots;
};

// Evaluates points [from, from + count) of the cursors (counted from their
// current points), writing (x of the first cursor, value) for every valid,
// finite value to out, which holds 2 * count values. Returns the
// number of values written; counts the other points in errors and notes a
// valid value other than 0 in nonZero. The blocks end on multiples of the
// block size counted from the cursors' current points.
std::size_t evaluatePoints(const CompiledExpression& expression, const ExpressionInput* cursors, std::size_t inputs,
                           std::size_t from, std::size_t count, double* out, int& errors, bool& nonZero,
                           PassScratch& scratch, const PassOptions& options, bool& xDiffers)
{
    constexpr std::size_t kBlock = CompiledExpression::kBlock;
    std::vector<const double*>& columns = scratch.columns;
    columns.assign(2 * inputs, nullptr);
    std::optional<LeftOutKinds> kinds = options.kinds;
    if (kinds) {
        scratch.readSlots.clear();
        for (std::size_t s = 0; s < 2 * inputs; ++s)
            if (expression.readsSlot(int(s)))
                scratch.readSlots.push_back(int(s));
        kinds->columns = columns.data();
        kinds->readSlots = &scratch.readSlots;
    }
    std::size_t written = 0;
    for (std::size_t done = 0; done < count;) {
        const std::size_t at = from + done;
        const std::size_t n = std::min(kBlock - at % kBlock, count - done);
        // A block of a costly expression takes some milliseconds, a task
        // of many blocks may take seconds: a cancel is seen block by block.
        if (options.cancel && options.cancel->load(std::memory_order_relaxed))
            break;
        // Read here, the x values are still in the cache for the program.
        if (options.checkX && !sameXOver(cursors, inputs, at, at + n)) {
            xDiffers = true;
            break;
        }
        for (std::size_t i = 0; i < inputs; ++i) {
            columns[2 * i] = cursors[i].x + 2 * at;
            columns[2 * i + 1] = columns[2 * i] + 1;
        }
        const unsigned char* ok = nullptr;
        // A block of a long program may take long: a cancel stops it
        // between two operations.
        const double* values = expression.runBlock(columns.data(), 2, n, &ok, scratch.evaluator, options.cancel);
        if (!values)
            break;
        g_blocksEvaluated.fetch_add(1, std::memory_order_relaxed);
        double* const to = out + written;
        if (options.summary && errors == 0 && allUsable(values, ok, n, nonZero)) {
            // Written and summed up in one pass.
            options.summary->writeAndScan(to, columns[0], 2, values, at, at + n);
            written += 2 * n;
        } else {
            written += storePoints(columns[0], values, ok, n, to, errors, nonZero, kinds ? &*kinds : nullptr);
            if (options.summary)
                options.summary->close();
        }
        done += n;
    }
    return written;
}

} // namespace

std::size_t expressionBlocksEvaluated() { return g_blocksEvaluated.load(std::memory_order_relaxed); }

std::size_t evaluateExpressionPart(const CompiledExpression& expression, std::vector<ExpressionInput> cursors,
                                   double* out, std::size_t capacity, int& errors, std::atomic<bool>& allZero)
{
    if (cursors.empty())
        return 0;
    // Every input steps on together; the part ends with the first input
    // that has no point left, or when out is full.
    std::size_t points = std::numeric_limits<std::size_t>::max();
    for (const ExpressionInput& c : cursors)
        points = std::min(points, pointsLeft(c));
    points = std::min(points, capacity / 2);
    PassScratch scratch;
    bool nonZero = false, differs = false;
    const std::size_t written = evaluatePoints(expression, cursors.data(), cursors.size(), 0, points, out, errors,
                                               nonZero, scratch, PassOptions(), differs);
    if (nonZero)
        allZero.store(false, std::memory_order_relaxed);
    return written;
}

namespace {

// With sharedX, what no range of points can tell: the inputs have the same
// number of points. A curve with a point more than the others is aligned:
// its point may lie among theirs.
bool sameCounts(const std::vector<ExpressionInput>& cursors, std::size_t n)
{
    for (const ExpressionInput& c : cursors)
        if (pointsLeft(c) != n)
            return false;
    return n != 0;
}

// A range of consecutive points evaluated as one task of parallelFor, and
// what it gave.
struct PointTask {
    std::size_t first, last;
    int part;
    std::size_t written = 0;
    int errors = 0;
    int overflows = 0;
    int notFinite = 0;
    std::uint64_t notFiniteInputs = 0;
};

// Cuts the m points into tasks, none across the end of one of the parts of
// n points, the other ends on multiples of kTaskPoints: whole blocks of the
// summary's upper levels, made by the task that wrote their points. The cut
// depends on the points alone, never on the number of threads.
std::vector<PointTask> cutIntoTasks(std::size_t n, std::size_t m, int parts)
{
    std::vector<PointTask> tasks;
    const std::size_t d = parts == 1 ? n : n / std::size_t(parts);
    for (int p = 0; p < parts; ++p) {
        const std::size_t begin = std::min(m, std::size_t(p) * d);
        const std::size_t end = std::min(m, p + 1 < parts ? begin + d : n);
        for (std::size_t t = begin; t < end;) {
            const std::size_t stop = std::min(end, (t / kTaskPoints + 1) * kTaskPoints);
            tasks.push_back({t, stop, p});
            t = stop;
        }
    }
    return tasks;
}

// Evaluates every task on up to `threads` threads, each writing its points
// to out at twice its first point's index and summing them up while they
// are in the cache. Stops early when cancel is set or, with checkX, at the
// first block off the shared x (xDiffers). Throws what a task threw.
void runTasks(const CompiledExpression& expression, const std::vector<ExpressionInput>& cursors,
              std::vector<PointTask>& tasks, double* out, CurveSummary::Builder* summary, bool checkX, int threads,
              const std::atomic<bool>* cancel, bool& nonZero, bool& xDiffers)
{
    std::atomic<bool> stop{false}, anyNonZero{false}, differs{false};
    kro::parallelFor(
        tasks.size(),
        [&](std::size_t i) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                stop.store(true, std::memory_order_relaxed);
                return;
            }
            PassScratch scratch;
            std::optional<CurveSummary::Builder::Run> run;
            PassOptions options;
            options.checkX = checkX;
            options.cancel = cancel;
            options.kinds = LeftOutKinds{nullptr, nullptr, &tasks[i].notFinite, &tasks[i].notFiniteInputs,
                                         &tasks[i].overflows};
            if (summary)
                options.summary = &run.emplace(*summary);
            bool nz = false, off = false;
            PointTask& t = tasks[i];
            t.written = evaluatePoints(expression, cursors.data(), cursors.size(), t.first, t.last - t.first,
                                       out + 2 * t.first, t.errors, nz, scratch, options, off);
            if (nz)
                anyNonZero.store(true, std::memory_order_relaxed);
            if (off) {
                differs.store(true, std::memory_order_relaxed);
                stop.store(true, std::memory_order_relaxed);
            }
        },
        &stop, std::size_t(std::max(threads, 0)));
    nonZero = anyNonZero.load();
    xDiffers = differs.load();
}

// Moves the points of each task down to where the task before ended (where
// points were left out) and adds up its errors and points per part; gives
// the number of values kept.
std::size_t closeUpGaps(const std::vector<PointTask>& tasks, double* out, ExpressionOutcome& o)
{
    std::size_t total = 0;
    for (const PointTask& t : tasks) {
        if (2 * t.first != total && t.written != 0)
            std::memmove(out + total, out + 2 * t.first, t.written * sizeof(double));
        total += t.written;
        o.errors += t.errors;
        o.overflows += t.overflows;
        o.notFinite += t.notFinite;
        o.notFiniteInputs |= t.notFiniteInputs;
        o.partPoints[std::size_t(t.part)] += static_cast<long long>(t.written / 2);
    }
    return total;
}

// Makes the total values of out the result, with the summary built on the
// way when no point was left out, made again otherwise.
void takeResult(ExpressionOutcome& o, std::vector<double> out, std::size_t total,
                std::optional<CurveSummary::Builder>& summary, bool summarize)
{
    if (o.errors == 0) {
        CurveSummary s = summary ? summary->finish() : CurveSummary();
        o.result.values = CurveValues(std::move(out));
        if (summarize)
            o.result.values.adoptSummary(std::move(s));
    } else if (total != 0) {
        out.resize(total);
        // Much of the buffer left unused goes back.
        if (total < out.capacity() - out.capacity() / 8)
            out.shrink_to_fit();
        o.result.values = CurveValues(std::move(out));
        if (summarize)
            o.result.values.summary();
    } else {
        kro::recycleValues(std::move(out));
    }
}

} // namespace

ExpressionOutcome evaluateExpressionOver(const CompiledExpression& expression,
                                         const std::vector<ExpressionInput>& cursors, bool sharedX, int threads,
                                         bool summarize, const std::atomic<bool>* cancel)
{
    ExpressionOutcome o;
    if (cursors.empty())
        return o;
    const std::size_t n = pointsLeft(cursors.front());
    std::size_t m = n;
    for (const ExpressionInput& c : cursors)
        m = std::min(m, pointsLeft(c));
    o.partPoints.assign(static_cast<std::size_t>(ExpressionThread::partCount(static_cast<long long>(n))), 0);
    if (sharedX && !sameCounts(cursors, n)) {
        o.xDiffers = true;
        return o;
    }
    if (m == 0)
        return o;

    std::vector<PointTask> tasks = cutIntoTasks(n, m, int(o.partPoints.size()));
    // Every value is written before it is read: no fill needed.
    std::vector<double> out = kro::takeValues(2 * m);
    std::optional<CurveSummary::Builder> summary;
    if (summarize)
        summary.emplace(out.data(), m);
    bool nonZero = false, xDiffers = false;
    runTasks(expression, cursors, tasks, out.data(), summary ? &*summary : nullptr, sharedX,
             m < kThreadedFrom ? 1 : threads, cancel, nonZero, xDiffers);
    if ((cancel && cancel->load()) || xDiffers) {
        // The run over the aligned curves may have this memory again.
        kro::recycleValues(std::move(out));
        o.cancelled = !xDiffers;
        o.xDiffers = xDiffers;
        return o;
    }
    const std::size_t total = closeUpGaps(tasks, out.data(), o);
    o.allZero = !nonZero;
    takeResult(o, std::move(out), total, summary, summarize);
    return o;
}

ExpressionThread::ExpressionThread(QObject* receiver, const QString& expression, const QString& title,
                                   bool removeExisting, QObject* parent)
    : QThread(parent), m_receiver(receiver), m_expression(expression), m_title(title),
      m_removeExisting(removeExisting)
{
}

ExpressionThread::~ExpressionThread()
{
    wait();
    kro::takeOver();
}

void ExpressionThread::addInput(const std::string& key, ExpressionCurve input)
{
    CurveData& stored = m_curves[key];
    stored = std::move(input.curve);
    m_inputs[key] = ExpressionInput::over(stored, input.first, input.last);
}

void ExpressionThread::keep(ExpressionOutcome outcome)
{
    m_result = std::move(outcome.result);
    m_errorCount = outcome.errors;
    m_overflowCount = outcome.overflows;
    m_notFiniteCount = outcome.notFinite;
    m_notFiniteInputs.clear();
    int i = 0;
    for (const auto& [key, in] : m_inputs) {
        if (i < 64 && (outcome.notFiniteInputs >> i) & 1)
            m_notFiniteInputs << QString::fromStdString(key);
        ++i;
    }
    m_allZero.store(outcome.allZero);
    m_partPoints = std::move(outcome.partPoints);
}

std::size_t ExpressionThread::inputPoints() const
{
    if (m_inputs.empty())
        return 0;
    std::size_t m = std::numeric_limits<std::size_t>::max();
    for (const auto& [key, in] : m_inputs)
        m = std::min(m, pointsLeft(in));
    return m;
}

void ExpressionThread::prepareInputs()
{
    if (m_prepared || !m_aligner)
        return;
    m_prepared = true;
    // A point whose x is not a number has no place on the x axis: it is left
    // out of every run, over one curve as over several, and counted once
    // for each curve (inputs that name one curve share its values and the
    // copy without those points).
    std::map<const double*, std::optional<CurveData>> withoutNaN;
    for (auto& [key, in] : m_inputs) {
        CurveData& c = m_curves.at(key);
        const auto [it, first] = withoutNaN.try_emplace(c.values.data());
        if (first && !c.values.summary().allXFinite) {
            std::vector<double> kept;
            kept.reserve(std::size_t(in.end - in.x));
            std::size_t gone = 0;
            for (const double* p = in.x; p + 1 < in.end; p += 2) {
                if (std::isnan(p[0])) {
                    ++gone;
                } else {
                    kept.push_back(p[0]);
                    kept.push_back(p[1]);
                }
            }
            if (gone > 0) {
                CurveData copy = c;
                copy.values = CurveValues(std::move(kept));
                it->second = std::move(copy);
                m_leftOut[key] = gone;
            }
        }
        if (it->second) {
            c = *it->second;
            in = ExpressionInput::over(c);
        }
    }
    // Two curves or more, one of which holds an x twice: aligned by x even
    // where they share their x, so that at such an x each curve but the one
    // the others are aligned onto gives its last point (as numpy.interp
    // reads it), not the one at the same place.
    std::map<const double*, const CurveData*> curves;
    for (const auto& [key, c] : m_curves)
        curves.try_emplace(c.values.data(), &c);
    if (curves.size() < 2)
        return;
    for (const auto& [data, c] : curves)
        if (repeatedXCount(data, c->pointCount(), c->values.summary().xAscending) > 0) {
            m_xDiffers = true;
            return;
        }
}

bool ExpressionThread::runHereIfShort()
{
    prepareInputs();
    if (!m_aligner || !m_compiled || m_inputs.empty() || m_xDiffers)
        return false;
    if (!m_compiled->isShortOver(inputPoints()))
        return false;
    // Curves to align are aligned on a thread of the run's own: that may
    // take long.
    return evaluate(true);
}

bool ExpressionThread::evaluate(bool sharedXOnly)
{
    m_timer.start();
    try {
        // A cancelled run ends as a failed one: nothing is kept.
        const auto stopIfCancelled = [this] {
            if (m_cancel.load())
                throw std::runtime_error("The expression was cancelled.");
        };
        stopIfCancelled();
        m_result.values.clear();
        m_errorCount = 0;
        m_overflowCount = 0;
        m_notFiniteCount = 0;
        m_notFiniteInputs.clear();
        if (m_inputs.empty())
            throw std::runtime_error("No curve was given to the expression.");
        if (!m_compiled) {
            QStringList keys;
            for (const auto& [key, in] : m_inputs)
                keys << QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
            m_compiled = CompiledExpression::compile(m_expression, keys);
        }
        const CompiledExpression& compiled = *m_compiled;
        auto cursors = [this] {
            std::vector<ExpressionInput> c;
            for (const auto& [key, in] : m_inputs)
                c.push_back(in);
            return c;
        };

        ExpressionOutcome outcome;
        bool done = false;
        prepareInputs();
        if (m_aligner) {
            // Curves on the same x values need no alignment.
            if (!m_xDiffers) {
                outcome = evaluateExpressionOver(compiled, cursors(), true, 0, true, &m_cancel);
                done = !outcome.xDiffers;
                m_xDiffers = outcome.xDiffers;
            }
            if (!done && sharedXOnly)
                return false;
            if (!done) {
                stopIfCancelled();
                std::map<std::string, const CurveData*> given;
                for (const auto& [key, c] : m_curves)
                    given[key] = &c;
                std::map<std::string, ExpressionCurve> aligned = m_aligner(given);
                for (auto& [key, c] : aligned) {
                    if (c.leftOut != 0)
                        m_leftOut[key] += c.leftOut;
                    if (c.repeatedX != 0)
                        m_repeatedX[key] = c.repeatedX;
                    if (c.alignedOnto && m_alignedOnto.empty())
                        m_alignedOnto = key;
                    addInput(key, std::move(c));
                }
            }
        }
        if (!done)
            outcome = evaluateExpressionOver(compiled, cursors(), false, 0, true, &m_cancel);
        stopIfCancelled();
        keep(std::move(outcome));
    } catch (const std::exception& e) {
        m_failure = QString::fromLocal8Bit(e.what());
        m_result.values.clear();
    } catch (...) {
        m_failure = QStringLiteral("Unknown error while evaluating the expression.");
        m_result.values.clear();
    }
    m_elapsedMs = m_timer.elapsed();
    return true;
}

void ExpressionThread::run()
{
    evaluate(false);
    if (m_notify && m_receiver)
        kro::postEvent(m_receiver, new ExpressionThreadDone(this));
    else
        kro::handOver();
}
