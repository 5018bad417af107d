#include "plot/curveraster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <cmath>
#include <cstdint>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/curvesummary.h"
#include "core/mjd.h"

namespace curveraster {

namespace {

// A curve's x is offered a date axis where it looks like an MJD.
constexpr double kFirstDateMjd = kLikelyFirstMjd;
constexpr double kEndDateMjd = kLikelyEndMjd;

struct Box {
    double x0, y0, x1, y1;
    bool contains(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

Box extendedBox(const Options& o)
{
    // In doubles, and no wider than any pen or symbol the plot draws: a
    // margin near the largest int neither wraps the box nor makes a cache of
    // its rows that fills the memory.
    constexpr int kWidestMargin = 1 << 16;
    const QRect& r = o.visible;
    const double m = std::clamp(o.margin, 0, kWidestMargin);
    return {r.left() - m, r.top() - m, r.right() + m, r.bottom() + m};
}

// Liang-Barsky: clips the segment a-b to the box; false when nothing is left.
bool clipSegment(const Box& b, double& ax, double& ay, double& bx, double& by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - b.x0, b.x1 - ax, ay - b.y0, b.y1 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
    }
    const double nax = ax + t0 * dx, nay = ay + t0 * dy;
    const double nbx = ax + t1 * dx, nby = ay + t1 * dy;
    ax = nax;
    ay = nay;
    bx = nbx;
    by = nby;
    return true;
}

// Collapses each run of points in one pixel column to its first, lowest,
// highest and last point, in their order of occurrence. Every pixel comes
// with a key that grows along the curve (point j has 2j + 1, the clipped
// start of the segment that leads to it 2j). Of consecutive equal pixels
// only the first one's key counts, so that a whole range of points can be
// added at once and still give the same paths.
//
// A key below zero stands for one not looked up yet (finding it can mean a
// descent through the curve's summary, and most are replaced before the
// run ends); the resolver gives the real key when the run ends.
class ColumnReducer {
public:
    using Resolver = long long (*)(const void* context, long long pending);

    ColumnReducer(std::vector<QPoint>& out, bool reduce) : m_out(out), m_reduce(reduce) {}

    void setResolver(Resolver resolve, const void* context)
    {
        m_resolve = resolve;
        m_context = context;
    }

    void add(QPoint p, long long key)
    {
        if (m_have && p == m_last.p)
            return; // consecutive duplicate
        if (!m_reduce) {
            m_out.push_back(p);
            m_last = {p, key};
            m_have = true;
            return;
        }
        if (!m_have || p.x() != m_first.p.x()) {
            flush();
            m_first = m_last = {p, key};
            m_lowY = m_highY = p.y();
            m_lowN = m_highN = key;
            m_have = true;
            return;
        }
        addInColumn(p.y(), key);
    }

    // The open run's extremes and last pixel row, each with the key of the
    // point where it was first reached, as plain values for a caller's
    // tight loop over the points of the run's column: they stay in
    // registers, and the updates have no branches (noisy data would make
    // them mispredict).
    struct Column {
        int lastY, lowY, highY;
        long long lastN, lowN, highN;

        void add(int y, long long key)
        {
            // A repeat of the last row leaves its key as it is (and, lying
            // between the extremes, moves neither).
            const bool changed = y != lastY;
            lastN = changed ? key : lastN;
            const bool lower = y < lowY;
            const bool higher = y > highY;
            lowY = lower ? y : lowY;
            lowN = lower ? key : lowN;
            highY = higher ? y : highY;
            highN = higher ? key : highN;
            lastY = y;
        }
    };
    Column column() const { return {m_last.p.y(), m_lowY, m_highY, m_last.n, m_lowN, m_highN}; }
    void setColumn(const Column& c)
    {
        m_last = {QPoint(m_last.p.x(), c.lastY), c.lastN};
        m_lowY = c.lowY;
        m_highY = c.highY;
        m_lowN = c.lowN;
        m_highN = c.highN;
    }
    // Whether a run is open, and the pixel column it is in.
    bool open() const { return m_have; }
    int columnX() const { return m_first.p.x(); }

    // add() for a point known to lie in the current run's column.
    void addInColumn(int y, long long key)
    {
        Column c = column();
        c.add(y, key);
        setColumn(c);
    }

    // Ends the current run (a break in the line).
    void flush()
    {
        if (!m_have || !m_reduce) {
            m_have = false;
            return;
        }
        if (m_resolve) {
            for (long long* key : {&m_lowN, &m_highN, &m_last.n})
                if (*key < 0)
                    *key = m_resolve(m_context, *key);
        }
        m_out.push_back(m_first.p);
        const int column = m_first.p.x();
        Entry low{QPoint(column, m_lowY), m_lowN}, high{QPoint(column, m_highY), m_highN};
        const Entry* mid[2] = {&low, &high};
        if (high.n < low.n)
            std::swap(mid[0], mid[1]);
        long long lastEmitted = m_first.n;
        for (const Entry* e : mid) {
            if (e->n > lastEmitted && e->n < m_last.n) {
                m_out.push_back(e->p);
                lastEmitted = e->n;
            }
        }
        if (m_last.n > m_first.n)
            m_out.push_back(m_last.p);
        m_have = false;
    }

    void breakRun()
    {
        flush();
        m_have = false;
    }

private:
    struct Entry {
        QPoint p;
        long long n = 0;
    };
    std::vector<QPoint>& m_out;
    bool m_reduce;
    Resolver m_resolve = nullptr;
    const void* m_context = nullptr;
    bool m_have = false;
    Entry m_first, m_last;
    int m_lowY = 0, m_highY = 0;
    long long m_lowN = 0, m_highN = 0;
};

inline void checkMjd(double x, PassInfo* info)
{
    if (info) {
        ++info->examined;
        if (info->allMjd && !(x >= kFirstDateMjd && x < kEndDateMjd))
            info->allMjd = false;
    }
}

// Appends the pixels of the points that map and pass keep(px, py),
// consecutive equal pixels once.
template <typename Keep>
void appendDistinctPixels(const double* xy, std::size_t n, const Mapping& m, std::vector<QPoint>& out,
                          PassInfo* info, Keep keep)
{
    QPoint last(std::numeric_limits<int>::min(), 0);
    for (std::size_t j = 0; j < n; ++j) {
        const double x = xy[2 * j];
        const double y = xy[2 * j + 1];
        checkMjd(x, info);
        double px, py;
        if (!m.map(x, y, px, py) || !keep(px, py))
            continue;
        const QPoint p(pixelOf(px), pixelOf(py));
        if (p == last)
            continue;
        out.push_back(p);
        last = p;
    }
}

// Adds the points after j (before limit) that map into the given pixel
// column inside the box: they only move the column's extremes. A tight
// loop with everything in registers. Returns the index of the last point
// added; px, py become its pixel.
template <bool CheckDates>
std::size_t extendColumn(const double* xy, std::size_t j, std::size_t limit, const Mapping& m, const Box& box,
                         int column, ColumnReducer::Column& run, bool& allMjd, double& px, double& py)
{
    const double xPre = m.xPre, xmin = m.xmin * xPre, xScale = m.xScale, left = m.left, shiftX = m.shiftX;
    const double yPre = m.yPre, ymin = m.ymin * yPre, yScale = m.yScale, bottom = m.bottom, shiftY = m.shiftY;
    const Box b = box;
    ColumnReducer::Column c = run;
    bool mjd = allMjd;
    double lastX = px, lastY = py;
    for (; j + 1 < limit; ++j) {
        const double nx = xy[2 * j + 2];
        const double ny = xy[2 * j + 3];
        const double qx = offsetPixels(nx * xPre, xmin, xScale) + left + shiftX;
        const double qy = bottom - offsetPixels(ny * yPre, ymin, yScale) - shiftY;
        if (!b.contains(qx, qy) || pixelOf(qx) != column)
            break;
        if (CheckDates)
            mjd = mjd && nx >= kFirstDateMjd && nx < kEndDateMjd;
        c.add(pixelOf(qy), 2 * static_cast<long long>(j + 1) + 1);
        lastX = qx;
        lastY = qy;
    }
    run = c;
    allMjd = mjd;
    px = lastX;
    py = lastY;
    return j;
}

} // namespace

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
using Block = CurveSummary::Block;
using Group = CurveSummary::Group;

// The extremes of the finite y among points [i, stop) into hi and lo.
void finiteYExtremes(const double* xy, std::size_t i, std::size_t stop, double& hi, double& lo)
{
    const std::size_t from = i;
    double h = hi, l = lo;
#ifdef __SSE2__
    // NaN values drop out through the order of the operands (max and min
    // return the second one when either is NaN). Infinities are rare: they
    // send the points through the slower loop at the end.
    __m128d h0 = _mm_set1_pd(hi), h1 = h0, l0 = _mm_set1_pd(lo), l1 = l0;
    for (; i + 4 <= stop; i += 4) {
        const __m128d a = _mm_unpackhi_pd(_mm_loadu_pd(xy + 2 * i), _mm_loadu_pd(xy + 2 * i + 2));
        const __m128d b = _mm_unpackhi_pd(_mm_loadu_pd(xy + 2 * i + 4), _mm_loadu_pd(xy + 2 * i + 6));
        h0 = _mm_max_pd(a, h0);
        l0 = _mm_min_pd(a, l0);
        h1 = _mm_max_pd(b, h1);
        l1 = _mm_min_pd(b, l1);
    }
    alignas(16) double hs[2], ls[2];
    _mm_store_pd(hs, _mm_max_pd(h0, h1));
    _mm_store_pd(ls, _mm_min_pd(l0, l1));
    h = std::max(hs[0], hs[1]);
    l = std::min(ls[0], ls[1]);
#endif
    for (; i < stop; ++i) {
        const double y = xy[2 * i + 1];
        h = y > h ? y : h;
        l = y < l ? y : l;
    }
    if (h < kInf && l > -kInf) {
        hi = h;
        lo = l;
        return;
    }
    for (i = from; i < stop; ++i) {
        const double y = xy[2 * i + 1];
        const bool finite = std::fabs(y) < kInf;
        hi = finite && y > hi ? y : hi;
        lo = finite && y < lo ? y : lo;
    }
}

// The first of points [i, stop) whose y lies in [lo, hi) (a NaN never
// does); stop for none.
std::size_t firstYIn(const double* xy, std::size_t i, std::size_t stop, double lo, double hi)
{
#ifdef __SSE2__
    const __m128d low = _mm_set1_pd(lo), high = _mm_set1_pd(hi);
    for (; i + 4 <= stop; i += 4) {
        const __m128d a = _mm_unpackhi_pd(_mm_loadu_pd(xy + 2 * i), _mm_loadu_pd(xy + 2 * i + 2));
        const __m128d b = _mm_unpackhi_pd(_mm_loadu_pd(xy + 2 * i + 4), _mm_loadu_pd(xy + 2 * i + 6));
        const int inA = _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(a, low), _mm_cmplt_pd(a, high)));
        const int inB = _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(b, low), _mm_cmplt_pd(b, high)));
        if ((inA | inB) != 0)
            return i + std::size_t(std::countr_zero(unsigned(inA | inB << 2)));
    }
#endif
    for (; i < stop; ++i) {
        const double y = xy[2 * i + 1];
        if (y >= lo && y < hi)
            return i;
    }
    return stop;
}

// The points whose pixel column lies in [x0, x1] of a curve whose x only
// increases: [first, last). Points without a place on a logarithmic x axis
// lie before (positive axis) or after (negative axis) all others.
struct Span {
    std::size_t first = 0, last = 0;
};

Span columnSpan(const double* xy, std::size_t n, const Mapping& m, double x0, double x1)
{
    auto column = [&](std::size_t i) {
        const double x = xy[2 * i];
        if (m.logX && !Mapping::onLogSide(x, m.signX))
            return m.signX > 0 ? -kInf : kInf;
        return m.pixelX(x);
    };
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (column(mid) < x0)
            lo = mid + 1;
        else
            hi = mid;
    }
    Span s;
    s.first = lo;
    hi = n;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (column(mid) <= x1)
            lo = mid + 1;
        else
            hi = mid;
    }
    s.last = lo;
    return s;
}

// Whether the summary's blocks can stand in for points under this mapping
// (a logarithmic axis without a sign maps every value to one place).
bool summaryApplies(const CurveSummary* s, const Mapping& m)
{
    return s && !(m.logX && m.signX == 0) && !(m.logY && m.signY == 0);
}

void passInfoFromSummary(const CurveSummary& s, PassInfo* info)
{
    if (!info || s.points == 0)
        return;
    info->examined += s.points;
    info->allMjd = info->allMjd && s.allXFinite && s.x.any && s.x.min >= kFirstDateMjd && s.x.max < kEndDateMjd;
}

// A cache of LineWalker::leastYAtMostRow for the rows around the box; NaN
// where not computed yet.
class RowLimits {
public:
    explicit RowLimits(const Options& o)
    {
        const Box box = extendedBox(o);
        m_firstRow = std::int64_t(pixelOf(box.y0)) - 2;
        m_y.assign(std::size_t(std::int64_t(pixelOf(box.y1)) + 3 - m_firstRow),
                   std::numeric_limits<double>::quiet_NaN());
    }
    // The cache entry of a row; null for a row outside the cache.
    double* at(int row)
    {
        const std::size_t i = std::size_t(std::int64_t(row) - m_firstRow);
        return i < m_y.size() ? &m_y[i] : nullptr;
    }

private:
    std::int64_t m_firstRow = 0;
    std::vector<double> m_y;
};

// Walks along a curve and turns its points into polylines: step() adds one
// point as the plain drawing does; the summary's blocks add many points at
// once where that gives the same paths.
//
// Inside one pixel column only the column's extremes, its last pixel and
// where each of them was first reached matter. Blocks give the extremes at
// once; where they were reached is looked up in the summary only for those
// still in force when the column ends (see ColumnReducer).
class LineWalker {
public:
    LineWalker(const double* xy, const Mapping& m, const Options& o, Polylines& out, bool checkDates,
               bool allMjd, const CurveSummary* summary = nullptr)
        : m_xy(xy), m_m(m), m_box(extendedBox(o)), m_out(out), m_reducer(out.points, o.reduce),
          m_columnRuns(o.reduce && !m.logX && !m.logY), m_checkDates(checkDates), m_allMjd(allMjd), m_s(summary),
          m_ranks(std::min(rankCount(summary), kMostRanks)), m_rank(ranksOf(summary, m_ranks)),
          m_ascending(m_columnRuns && !checkDates && summary && summary->xAscending && m.xScale > 0.0 &&
                     m.yScale > 0.0),
          m_groups(summary ? summary->groups.data() : nullptr), m_groupCount(summary ? summary->groups.size() : 0)
    {
        if (m_s)
            m_reducer.setResolver(&LineWalker::resolve, this);
        if (m_s && !m.logY)
            m_rowLimits.emplace(o);
    }
    LineWalker(const LineWalker&) = delete;
    LineWalker& operator=(const LineWalker&) = delete;

    bool allMjd() const { return m_allMjd; }

    // Adds point j and, with column runs, the points after it that stay in
    // its pixel column (before limit, or before the end of the walk when x
    // only increases); returns the last point added.
    std::size_t step(std::size_t j, std::size_t limit)
    {
        const double x = m_xy[2 * j];
        const double y = m_xy[2 * j + 1];
        if (m_checkDates)
            m_allMjd = m_allMjd && x >= kFirstDateMjd && x < kEndDateMjd;
        double px, py;
        if (!m_m.map(x, y, px, py)) {
            // The line does not cross a point a logarithmic axis leaves out.
            if (m_m.leftOut(x, y))
                breakLine();
            return j;
        }
        const bool inside = m_box.contains(px, py);
        const long long key = keyOf(j);
        if (!m_havePrev) {
            if (inside)
                startRun(px, py, key);
        } else if (inside && m_prevInside) {
            if (!m_haveRun)
                startRun(m_prevX, m_prevY, m_prevKey);
            m_reducer.add(QPoint(pixelOf(px), pixelOf(py)), key);
            if (m_columnRuns) {
                // The points that follow in the same pixel column, inside
                // the box, only move the column's extremes: a tight loop.
                ColumnReducer::Column run = m_reducer.column();
                if (m_ascending)
                    j = extendAscending(j, m_end, pixelOf(px), run, px, py);
                else
                    j = m_checkDates
                            ? extendColumn<true>(m_xy, j, limit, m_m, m_box, pixelOf(px), run, m_allMjd, px, py)
                            : extendColumn<false>(m_xy, j, limit, m_m, m_box, pixelOf(px), run, m_allMjd, px, py);
                m_reducer.setColumn(run);
            }
        } else {
            double ax = m_prevX, ay = m_prevY, bx = px, by = py;
            if (clipSegment(m_box, ax, ay, bx, by)) {
                if (!m_prevInside || !m_haveRun)
                    startRun(ax, ay, key - 1);
                m_reducer.add(QPoint(pixelOf(bx), pixelOf(by)), key);
                if (!inside) {
                    m_reducer.breakRun();
                    m_haveRun = false;
                }
            } else if (m_haveRun) {
                m_reducer.breakRun();
                m_haveRun = false;
            }
            if (inside && !m_haveRun)
                startRun(px, py, key);
        }
        setPrevious(j, px, py, inside);
        return j;
    }

    // Points [begin, end) one by one.
    void walk(std::size_t begin, std::size_t end)
    {
        m_end = end;
        for (std::size_t j = begin; j < end; ++j)
            j = step(j, end);
    }

    // Points [begin, end) with the summary's blocks where they apply.
    void walkWithSummary(std::size_t begin, std::size_t end)
    {
        constexpr std::size_t B = CurveSummary::kFanOut;
        m_end = end;
        std::size_t j = begin;
        while (j < end) {
            if (j % B == 0 && takeBlock(j, end))
                continue;
            // Point by point to the next block boundary.
            const std::size_t limit = std::min(end, (j / B + 1) * B);
            for (; j < limit; ++j)
                j = step(j, limit);
        }
    }

    // Starts the walk after point j, which maps outside the box, in the
    // state a walk over all points up to j would have reached.
    void startAfter(std::size_t j)
    {
        double px, py;
        if (m_m.map(m_xy[2 * j], m_xy[2 * j + 1], px, py))
            setPrevious(j, px, py, m_box.contains(px, py));
    }

    const Box& box() const { return m_box; }

    void finish()
    {
        m_reducer.breakRun();
        // Drop the starts of runs that ended up empty (this should not
        // happen; it leaves the runs well formed). Runs of a single point
        // stay: one comes only from a segment that led there, and the line
        // shows that pixel.
        m_out.starts.erase(std::unique(m_out.starts.begin(), m_out.starts.end()), m_out.starts.end());
        while (!m_out.starts.empty() && m_out.starts.back() >= m_out.points.size())
            m_out.starts.pop_back();
    }

private:
    static constexpr std::size_t kNotFound = std::numeric_limits<std::size_t>::max();

    static long long keyOf(std::size_t j) { return 2 * static_cast<long long>(j) + 1; }

    void startRun(double x, double y, long long key)
    {
        m_reducer.breakRun();
        m_out.starts.push_back(m_out.points.size());
        m_reducer.add(QPoint(pixelOf(x), pixelOf(y)), key);
        m_haveRun = true;
    }

    void breakLine()
    {
        if (m_haveRun) {
            m_reducer.breakRun();
            m_haveRun = false;
        }
        m_havePrev = false;
    }

    void setPrevious(std::size_t j, double px, double py, bool inside)
    {
        m_havePrev = true;
        m_prevInside = inside;
        m_prevX = px;
        m_prevY = py;
        m_prevKey = keyOf(j);
    }

    bool usable(std::size_t i) const { return std::isfinite(m_xy[2 * i]) && std::isfinite(m_xy[2 * i + 1]); }
    int rowOf(double y) const { return pixelOf(m_m.pixelY(y)); }

    // Keys looked up when the column ends: where in points [from, to) the
    // column first reached its top row or its bottom row, or where its
    // final run of points on the last row began.
    enum PendingKind { TopRow, BottomRow, LastRow };
    struct Pending {
        std::size_t from = 0, to = 0;
        int row = 0;
    };

    long long pending(PendingKind kind, std::size_t from, std::size_t to, int row)
    {
        m_pending[kind] = {from, to, row};
        return -1 - static_cast<long long>(kind);
    }

    static long long resolve(const void* context, long long key)
    {
        const LineWalker& w = *static_cast<const LineWalker*>(context);
        const auto kind = static_cast<PendingKind>(-1 - key);
        const Pending& p = w.m_pending[kind];
        constexpr int kLowest = std::numeric_limits<int>::min(), kHighest = std::numeric_limits<int>::max();
        std::size_t found = kNotFound;
        if (kind != LastRow)
            w.m_searchedRows = true;
        // No point of the range lies above its top row or below its bottom
        // row: the first point at or above the top row lies on it, and the
        // same for the bottom row.
        if (kind == LastRow)
            w.startOfLastRun(p.from, p.to, w.rowTest(p.row, p.row), w.m_ranks, found);
        else if (kind == TopRow)
            found = w.firstPassingIn(p.from, p.to, w.rowTest(kLowest, p.row), true);
        else
            found = w.firstPassingIn(p.from, p.to, w.rowTest(p.row, kHighest), false);
        return keyOf(found);
    }

    // The summary's blocks by rank: rank r holds blocks of 64 * 8^r points
    // (the levels at even ranks, the half levels between them).
    static std::size_t rankCount(const CurveSummary* s)
    {
        std::size_t ranks = 0;
        while (s && ((ranks & 1) != 0 ? s->halfLevels.size() : s->levels.size()) > (ranks >> 1))
            ++ranks;
        return ranks;
    }
    static unsigned rankShift(std::size_t rank) { return unsigned(CurveSummary::kLevelShift + 3 * rank); }
    struct Rank {
        const Block* blocks = nullptr;
        std::size_t count = 0;
    };
    // Enough for blocks of any size an index can count.
    static constexpr std::size_t kMostRanks = 20;
    static std::array<Rank, kMostRanks> ranksOf(const CurveSummary* s, std::size_t count)
    {
        std::array<Rank, kMostRanks> r{};
        for (std::size_t rank = 0; rank < count && rank < kMostRanks; ++rank) {
            const std::vector<Block>& b = (rank & 1) != 0 ? s->halfLevels[rank >> 1] : s->levels[rank >> 1];
            r[rank] = {b.data(), b.size()};
        }
        return r;
    }
    const Block& blockAt(std::size_t rank, std::size_t i) const { return m_rank[rank].blocks[i >> rankShift(rank)]; }

    // The summary's group of points [i, i + 16), for i a multiple of 16,
    // when the summary has it, all its points are finite and this column
    // reads groups; null otherwise.
    const Group* finiteGroup(std::size_t i) const
    {
        const std::size_t g = i >> CurveSummary::kGroupShift;
        return m_readGroups && g < m_groupCount && m_groups[g].allFinite() ? &m_groups[g] : nullptr;
    }

    // The first of points [i, stop) whose y lies in [lo, hi), as firstYIn,
    // passing over the groups whose y all lie outside.
    std::size_t firstYInGroups(std::size_t i, std::size_t stop, double lo, double hi) const
    {
        constexpr std::size_t G = CurveSummary::kGroupPoints;
        if (!m_readGroups)
            return firstYIn(m_xy, i, stop, lo, hi);
        while (i < stop) {
            const std::size_t end = std::min(stop, (i / G + 1) * G);
            const Group* g = end - i == G ? finiteGroup(i) : nullptr;
            if (!g || (g->yMax >= lo && g->yMin < hi)) {
                const std::size_t found = firstYIn(m_xy, i, end, lo, hi);
                if (found < end)
                    return found;
            }
            i = end;
        }
        return stop;
    }

    // The rank of the largest whole block below rank `below` that has one
    // end at the block boundary `at` and holds at most `maxPoints` points
    // (after `at`, or before it when `ending`); -1 for none.
    int largestBlock(std::size_t at, std::size_t maxPoints, std::size_t below, bool ending) const
    {
        constexpr unsigned kBase = CurveSummary::kLevelShift;
        if (at % CurveSummary::kFanOut != 0 || maxPoints < CurveSummary::kFanOut)
            return -1;
        // Each rank's blocks are 8 times those of the rank below: the
        // alignment of `at` and maxPoints give the highest possible rank.
        const unsigned aligned = at == 0 ? 63u : unsigned(std::countr_zero(at));
        const unsigned fits = unsigned(std::bit_width(maxPoints)) - 1;
        std::size_t rank = std::min<std::size_t>(std::min(below, m_ranks), (std::min(aligned, fits) - kBase) / 3 + 1);
        while (rank-- > 0) {
            if ((at >> rankShift(rank)) - (ending ? 1 : 0) < m_rank[rank].count)
                return int(rank);
        }
        return -1;
    }
    // The block that starts at i and ends by `to`.
    int blockFrom(std::size_t i, std::size_t to, std::size_t below) const
    {
        return largestBlock(i, to - i, below, false);
    }
    // The block that ends at e and starts at from or later.
    int blockTo(std::size_t e, std::size_t from, std::size_t below) const
    {
        return largestBlock(e, e - from, below, true);
    }

    // The usable points a lookup looks for: those whose pixel row lies in
    // [rowLo, rowHi]. On a linear y axis these are the points with y in
    // [yLo, yHi), computed once, so that each point or block costs one
    // comparison; on a logarithmic axis their rows are compared.
    struct RowTest {
        int rowLo, rowHi;
        bool byValue = false;
        double yLo = 0.0, yHi = 0.0;
    };

    RowTest rowTest(int rowLo, int rowHi) const
    {
        RowTest t{rowLo, rowHi};
        if (m_m.logY)
            return t;
        t.byValue = true;
        // Rows fall as y grows: the row is at most rowHi from yLo upward,
        // and below rowLo (at most rowLo - 1) from yHi upward.
        t.yLo = rowHi == std::numeric_limits<int>::max() ? -std::numeric_limits<double>::max()
                                                         : leastYAtMostRow(rowHi);
        t.yHi = rowLo == std::numeric_limits<int>::min() ? kInf : leastYAtMostRow(rowLo - 1);
        return t;
    }

    // Whether a usable point's y passes the test.
    bool passes(const RowTest& t, double y) const
    {
        if (t.byValue)
            return y >= t.yLo && y < t.yHi;
        const int row = rowOf(y);
        return row >= t.rowLo && row <= t.rowHi;
    }

    bool usableX(std::size_t i) const { return m_s->allXFinite || std::isfinite(m_xy[2 * i]); }

    // The least finite y whose pixel row on the linear y axis is at most
    // `row`; +inf for none. The rows around the box are asked for once or
    // twice per pixel column, so each is computed once and cached.
    double leastYAtMostRow(int row) const
    {
        double* at = m_rowLimits ? m_rowLimits->at(row) : nullptr;
        if (!at)
            return findLeastYAtMostRow(row);
        if (std::isnan(*at))
            *at = findLeastYAtMostRow(row);
        return *at;
    }

    // Starts from the inverse of the mapping and makes it exact by
    // bisection over the neighbouring doubles (ordered as integers).
    double findLeastYAtMostRow(int row) const
    {
        // pixelOf(p) <= row, for the truncation toward zero of pixelOf.
        auto atMost = [&](double y) {
            const double p = m_m.pixelY(y);
            return row >= 0 ? p < double(row) + 1.0 : p <= double(row);
        };
        auto keyOf = [](double d) {
            const auto i = std::bit_cast<std::int64_t>(d);
            return i >= 0 ? i : -(i & std::numeric_limits<std::int64_t>::max());
        };
        const std::int64_t kMin = keyOf(-std::numeric_limits<double>::max());
        const std::int64_t kMax = keyOf(std::numeric_limits<double>::max());
        // Offsets from kMin: the finite doubles in order.
        auto value = [&](std::uint64_t u) {
            const auto k = static_cast<std::int64_t>(u + static_cast<std::uint64_t>(kMin));
            return k >= 0 ? std::bit_cast<double>(k)
                          : std::bit_cast<double>(static_cast<std::uint64_t>(-k) | (std::uint64_t(1) << 63));
        };
        auto at = [&](std::uint64_t u) { return atMost(value(u)); };
        const std::uint64_t last = static_cast<std::uint64_t>(kMax) - static_cast<std::uint64_t>(kMin);
        double guess =
            m_m.ymin + (m_m.bottom - m_m.shiftY - (row >= 0 ? double(row) + 1.0 : double(row))) / m_m.yScale / m_m.yPre;
        if (!std::isfinite(guess))
            guess = 0.0;
        const std::uint64_t start =
            static_cast<std::uint64_t>(std::clamp(keyOf(guess), kMin, kMax)) - static_cast<std::uint64_t>(kMin);
        // Widen [lo, hi] around the guess until at(lo) fails and at(hi)
        // holds, then halve it.
        std::uint64_t lo = 0, hi = 0, step = 1;
        auto grow = [](std::uint64_t s) { return s < (std::uint64_t(1) << 62) ? 2 * s : s; };
        if (at(start)) {
            for (hi = start;; step = grow(step)) {
                if (hi == 0)
                    return value(0);
                const std::uint64_t next = hi - std::min(step, hi);
                if (!at(next)) {
                    lo = next;
                    break;
                }
                hi = next;
            }
        } else {
            for (lo = start;; step = grow(step)) {
                if (lo == last)
                    return kInf;
                const std::uint64_t next = lo + std::min(step, last - lo);
                if (at(next)) {
                    hi = next;
                    break;
                }
                lo = next;
            }
        }
        while (hi - lo > 1) {
            const std::uint64_t mid = lo + (hi - lo) / 2;
            (at(mid) ? hi : lo) = mid;
        }
        return value(hi);
    }

    // The first usable point of [from, to) that passes the test, which
    // accepts every row from some row upward (top) or downward: descends
    // into the first block that reaches those rows (only up to the block's
    // extreme, which passes). Blocks of rank `below` and higher are not
    // used.
    std::size_t firstPassing(std::size_t from, std::size_t to, const RowTest& t, bool top, std::size_t below) const
    {
        constexpr std::size_t B = CurveSummary::kFanOut;
        for (std::size_t i = from; i < to;) {
            const int rank = blockFrom(i, to, below);
            if (rank < 0) {
                std::size_t stop = std::min(to, (i / B + 1) * B);
                const std::size_t next = stop;
                if (m_ranks > 0 && i / B < m_rank[0].count) {
                    // The smallest block around these points bounds them:
                    // none passes unless its extreme does, and its extreme,
                    // if it is among them, passes.
                    const Block& k = blockAt(0, i);
                    if (k.firstUsable == CurveSummary::kNone || !passes(t, top ? k.yMax : k.yMin)) {
                        i = next;
                        continue;
                    }
                    const std::size_t extreme = i / B * B + (top ? k.yMaxAt : k.yMinAt);
                    if (extreme >= i && extreme < stop)
                        stop = extreme + 1;
                }
                if (t.byValue && m_s->allXFinite) {
                    const std::size_t found = firstYInGroups(i, stop, t.yLo, t.yHi);
                    if (found < stop)
                        return found;
                    i = next;
                    continue;
                }
                for (; i < stop; ++i) {
                    const double y = m_xy[2 * i + 1];
                    if (std::isfinite(y) && passes(t, y) && usableX(i))
                        return i;
                }
                i = next;
                continue;
            }
            const Block& k = blockAt(std::size_t(rank), i);
            if (k.firstUsable != CurveSummary::kNone && passes(t, top ? k.yMax : k.yMin)) {
                const std::size_t extreme = i + (top ? k.yMaxAt : k.yMinAt);
                const std::size_t found = firstPassing(i, extreme + 1, t, top, std::size_t(rank));
                if (found != kNotFound)
                    return found;
            }
            i += std::size_t(1) << rankShift(std::size_t(rank));
        }
        return kNotFound;
    }

    // firstPassing over a range, through the blocks extremesOver used when
    // it last covered the same range.
    std::size_t firstPassingIn(std::size_t from, std::size_t to, const RowTest& t, bool top) const
    {
        const Layout& l = m_layout;
        if (from != l.from || to != l.to)
            return firstPassing(from, to, t, top, m_ranks);
        std::size_t found = firstPassing(from, l.headEnd, t, top, 0);
        for (std::size_t b = 0; b < l.blocks.size() && found == kNotFound; ++b) {
            const auto [start, rank] = l.blocks[b];
            const Block& k = blockAt(std::size_t(rank), start);
            if (k.firstUsable != CurveSummary::kNone && passes(t, top ? k.yMax : k.yMin))
                found = firstPassing(start, start + (top ? k.yMaxAt : k.yMinAt) + 1, t, top, std::size_t(rank));
        }
        return found != kNotFound ? found : firstPassing(l.tailBegin, to, t, top, 0);
    }

    // Walks [from, to) backwards over the usable points that pass the
    // test, setting first to each; true once it meets a usable point that
    // fails (first is then the start of the final run of passing points).
    bool startOfLastRun(std::size_t from, std::size_t to, const RowTest& t, std::size_t below, std::size_t& first) const
    {
        constexpr std::size_t B = CurveSummary::kFanOut;
        for (std::size_t e = to; e > from;) {
            const int rank = blockTo(e, from, below);
            if (rank < 0) {
                constexpr std::size_t G = CurveSummary::kGroupPoints;
                const std::size_t stop = std::max(from, (e - 1) / B * B);
                for (; e > stop; --e) {
                    if (m_readGroups && t.byValue && e % G == 0 && e - G >= stop) {
                        // A group whose extremes pass passes as a whole.
                        const Group* g = finiteGroup(e - G);
                        if (g && passes(t, g->yMax) && passes(t, g->yMin)) {
                            first = e - G;
                            e -= G - 1;
                            continue;
                        }
                    }
                    const double y = m_xy[2 * e - 1];
                    if (!std::isfinite(y) || !usableX(e - 1))
                        continue;
                    if (!passes(t, y))
                        return true;
                    first = e - 1;
                }
                continue;
            }
            const std::size_t size = std::size_t(1) << rankShift(std::size_t(rank));
            e -= size;
            const Block& k = blockAt(std::size_t(rank), e);
            if (k.firstUsable == CurveSummary::kNone)
                continue;
            if (passes(t, k.yMax) && passes(t, k.yMin)) {
                first = e + k.firstUsable;
                continue;
            }
            if (startOfLastRun(e, e + size, t, std::size_t(rank), first))
                return true;
        }
        return false;
    }

    // Adds points i, i + 1, ... (before limit) to the column run one by
    // one, up to the first one outside the given pixel column or the box.
    // Points without a pixel are skipped, as the walk skips them.
    void takePoints(std::size_t i, std::size_t limit, int column, ColumnReducer::Column& run, std::size_t& taken,
                    double& px, double& py) const
    {
        const double xPre = m_m.xPre, xmin = m_m.xmin * xPre, xScale = m_m.xScale, left = m_m.left, shiftX = m_m.shiftX;
        const double yPre = m_m.yPre, ymin = m_m.ymin * yPre, yScale = m_m.yScale, bottom = m_m.bottom, shiftY = m_m.shiftY;
        const Box b = m_box;
        ColumnReducer::Column c = run;
        for (std::size_t k = i; k < limit; ++k) {
            const double qx = offsetPixels(m_xy[2 * k] * xPre, xmin, xScale) + left + shiftX;
            if (!(qx >= b.x0 && qx <= b.x1) || pixelOf(qx) != column)
                break;
            const double qy = bottom - offsetPixels(m_xy[2 * k + 1] * yPre, ymin, yScale) - shiftY;
            if (!std::isfinite(qy))
                continue;
            if (!(qy >= b.y0 && qy <= b.y1))
                break;
            c.add(pixelOf(qy), keyOf(k));
            taken = k;
            px = qx;
            py = qy;
        }
        run = c;
    }

    // With x only increasing: the first point from i on (before limit)
    // that is not in the given pixel column inside the box, limit for
    // none; found by bisection (the pixel columns of x never decrease).
    std::size_t columnEnd(std::size_t i, std::size_t limit, int column) const
    {
        if (i >= limit || inColumn(limit - 1, column))
            return limit;
        return columnEdge(i, limit - 1, column); // limit - 1 is not in the column
    }

    // Whether point k lies in the given pixel column inside the box.
    bool inColumn(std::size_t k, int column) const
    {
        const double qx = m_m.pixelX(m_xy[2 * k]);
        return qx >= m_box.x0 && qx <= m_box.x1 && pixelOf(qx) == column;
    }

    // The first point of [lo, hi) outside the given pixel column, hi for
    // none; the points in the column must come first.
    std::size_t columnEdge(std::size_t lo, std::size_t hi, int column) const
    {
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (inColumn(mid, column))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    // A range of points inside one pixel column and the box, added as a
    // whole: the extremes of their y and their first and last usable
    // point.
    struct ColumnRange {
        std::size_t from;
        double top = -kInf, bottom = kInf;
        std::size_t first = kNotFound, last = kNotFound;

        void add(double hi, double lo, std::size_t firstUsable, std::size_t lastUsable)
        {
            top = std::max(top, hi);
            bottom = std::min(bottom, lo);
            if (first == kNotFound)
                first = firstUsable;
            last = lastUsable;
        }
        // Whether the range stays inside the box with y extremes hi and lo
        // added.
        bool fits(double hi, double lo, const Mapping& m, const Box& b) const
        {
            return (hi <= top || m.pixelY(hi) >= b.y0) && (lo >= bottom || m.pixelY(lo) <= b.y1);
        }
    };

    // Adds the range [s.from, to) to the column run: its extremes, its last
    // pixel, and where in it they were reached (looked up when needed).
    void applyRange(const ColumnRange& s, std::size_t to, ColumnReducer::Column& c, std::size_t& taken,
                      double& px, double& py)
    {
        if (s.first == kNotFound)
            return;
        const int topRow = rowOf(s.top), bottomRow = rowOf(s.bottom);
        if (topRow < c.lowY) {
            c.lowY = topRow;
            c.lowN = pending(TopRow, s.from, to, topRow);
        }
        if (bottomRow > c.highY) {
            c.highY = bottomRow;
            c.highN = pending(BottomRow, s.from, to, bottomRow);
        }
        px = m_m.pixelX(m_xy[2 * s.last]);
        py = m_m.pixelY(m_xy[2 * s.last + 1]);
        const int lastRow = pixelOf(py);
        if (topRow != bottomRow)
            c.lastN = pending(LastRow, s.from, to, lastRow);
        else if (topRow != c.lastY)
            c.lastN = keyOf(s.first);
        c.lastY = lastRow;
        taken = s.last;
    }

    // As columnEnd, but searched for from i plus the point count of the
    // previous column (evenly spaced x give columns of about equal
    // counts), in doubling steps and then by bisection: a few reads of x
    // per column.
    std::size_t columnEndNear(std::size_t i, std::size_t limit, int column)
    {
        // [i, lo) lie in the column, [hi, limit) do not.
        std::size_t lo = i, hi = limit;
        const std::size_t guess = std::min(limit, i + m_columnPoints);
        if (guess < limit && inColumn(guess, column)) {
            lo = guess + 1;
            for (std::size_t step = 1; lo < limit; step *= 2) {
                const std::size_t k = std::min(limit - 1, lo - 1 + step);
                if (!inColumn(k, column)) {
                    hi = k;
                    break;
                }
                lo = k + 1;
            }
        } else {
            hi = guess;
            for (std::size_t step = 1; hi > i; step *= 2) {
                const std::size_t k = hi - std::min(step, hi - i);
                if (inColumn(k, column)) {
                    lo = k + 1;
                    break;
                }
                hi = k;
            }
        }
        lo = columnEdge(lo, hi, column);
        m_columnPoints = lo - i;
        return lo;
    }

    // The extremes of the finite y of points [from, to) and the first and
    // last point with one (the others never draw): the largest whole blocks
    // from the summary, the loose points at either end one by one where
    // the block around them may hold a new extreme. The blocks used are
    // recorded in m_layout for finding where the extremes were reached.
    struct Extremes {
        double top = -kInf, bottom = kInf;
        std::size_t first = kNotFound, last = kNotFound;
    };
    Extremes extremesOver(std::size_t from, std::size_t to)
    {
        constexpr std::size_t B = CurveSummary::kFanOut;
        Extremes x;
        Layout& l = m_layout;
        l.from = from;
        l.to = to;
        l.headEnd = std::min(to, (from + B - 1) / B * B);
        l.blocks.clear();
        std::size_t i = l.headEnd, blocksFirst = kNotFound, blocksLast = kNotFound;
        while (i < to) {
            const int rank = blockFrom(i, to, m_ranks);
            if (rank < 0)
                break;
            l.blocks.push_back({i, rank});
            const Block& k = blockAt(std::size_t(rank), i);
            if (k.firstUsable != CurveSummary::kNone) {
                x.top = std::max(x.top, k.yMax);
                x.bottom = std::min(x.bottom, k.yMin);
                if (blocksFirst == kNotFound)
                    blocksFirst = i + k.firstUsable;
                blocksLast = i + k.lastUsable;
            }
            i += std::size_t(1) << rankShift(std::size_t(rank));
        }
        l.tailBegin = i;
        looseExtremes(from, l.headEnd, x);
        looseExtremes(l.tailBegin, to, x);
        auto finite = [&](std::size_t k) { return std::fabs(m_xy[2 * k + 1]) < kInf; };
        for (std::size_t k = from; k < l.headEnd && x.first == kNotFound; ++k)
            x.first = finite(k) ? k : kNotFound;
        if (x.first == kNotFound)
            x.first = blocksFirst;
        for (std::size_t k = l.tailBegin; k < to && x.first == kNotFound; ++k)
            x.first = finite(k) ? k : kNotFound;
        for (std::size_t k = to; k > l.tailBegin && x.last == kNotFound; --k)
            x.last = finite(k - 1) ? k - 1 : kNotFound;
        if (x.last == kNotFound)
            x.last = blocksLast;
        for (std::size_t k = l.headEnd; k > from && x.last == kNotFound; --k)
            x.last = finite(k - 1) ? k - 1 : kNotFound;
        return x;
    }

    // Points [from, to), outside whole blocks, into the extremes: whole
    // groups of them from the summary, the others one by one.
    void looseExtremes(std::size_t from, std::size_t to, Extremes& x) const
    {
        constexpr std::size_t B = CurveSummary::kFanOut, G = CurveSummary::kGroupPoints;
        if (from >= to)
            return;
        if (m_ranks > 0 && from / B == (to - 1) / B && from / B < m_rank[0].count) {
            // Within one block: it bounds them.
            const Block& k = blockAt(0, from);
            if (k.firstUsable == CurveSummary::kNone || (k.yMax <= x.top && k.yMin >= x.bottom))
                return;
        }
        if (!m_readGroups) {
            finiteYExtremes(m_xy, from, to, x.top, x.bottom);
            return;
        }
        std::size_t i = std::min(to, (from + G - 1) / G * G);
        if (from < i)
            finiteYExtremes(m_xy, from, i, x.top, x.bottom);
        for (; i + G <= to; i += G) {
            if (const Group* g = finiteGroup(i)) {
                x.top = std::max(x.top, g->yMax);
                x.bottom = std::min(x.bottom, g->yMin);
            } else {
                finiteYExtremes(m_xy, i, i + G, x.top, x.bottom);
            }
        }
        if (i < to)
            finiteYExtremes(m_xy, i, to, x.top, x.bottom);
    }

    // With x only increasing: adds the points after j (before end) in
    // pixel column `column` inside the box, as extendColumn does. The
    // column's points are found by bisection on x and their extremes read
    // from the summary's blocks; a column that leaves the box is added in
    // parts.
    std::size_t extendAscending(std::size_t j, std::size_t end, int column, ColumnReducer::Column& c, double& px,
                                double& py)
    {
        // When the previous column had to look up where its extremes were
        // reached (data spread over many rows within a column, such as
        // noise), the lookups read the points at the column's ends anyway;
        // reading those points directly costs less than reading their
        // groups first.
        m_readGroups = !m_searchedRows;
        m_searchedRows = false;
        const std::size_t e = columnEndNear(j + 1, end, column);
        const Extremes x = extremesOver(j + 1, e);
        if (x.first == kNotFound)
            return j;
        ColumnRange s{j + 1};
        if (!s.fits(x.top, x.bottom, m_m, m_box))
            return extendAscendingInParts(j, end, column, c, px, py);
        s.add(x.top, x.bottom, x.first, x.last);
        std::size_t taken = j;
        applyRange(s, e, c, taken, px, py);
        return taken;
    }

    // extendAscending for a column that leaves the box: adds whole blocks
    // of its points from the summary and the other points by their y, up
    // to the first point outside.
    std::size_t extendAscendingInParts(std::size_t j, std::size_t end, int column, ColumnReducer::Column& c,
                                       double& px, double& py)
    {
        constexpr std::size_t B = CurveSummary::kFanOut;
        std::size_t taken = j;
        std::size_t i = j + 1;
        ColumnRange s{i};
        while (i < end) {
            int rank = blockFrom(i, end, m_ranks);
            for (; rank >= 0; --rank) {
                const Block& k = blockAt(std::size_t(rank), i);
                if (k.firstUsable == CurveSummary::kNone)
                    break; // nothing in it draws
                const double right = m_m.pixelX(k.xMax);
                if (!(right >= m_box.x0 && right <= m_box.x1) || pixelOf(right) != column ||
                    !s.fits(k.yMax, k.yMin, m_m, m_box))
                    continue;
                s.add(k.yMax, k.yMin, i + k.firstUsable, i + k.lastUsable);
                break;
            }
            if (rank >= 0) {
                i += std::size_t(1) << rankShift(std::size_t(rank));
                continue;
            }
            // Points to the next block boundary, as far as they lie in
            // the column.
            const std::size_t limit = std::min(end, (i / B + 1) * B);
            const std::size_t stop = columnEnd(i, limit, column);
            double hi = -kInf, lo = kInf;
            std::size_t first = kNotFound, last = kNotFound;
            for (std::size_t k = i; k < stop; ++k) {
                const double y = m_xy[2 * k + 1];
                hi = y > hi ? y : hi; // undefined values change nothing
                lo = y < lo ? y : lo;
            }
            if (hi >= lo) {
                if (!s.fits(hi, lo, m_m, m_box) || !std::isfinite(hi) || !std::isfinite(lo)) {
                    // These points leave the box (or have infinite
                    // values): the column ends at the first one that does.
                    applyRange(s, i, c, taken, px, py);
                    takePoints(i, stop, column, c, taken, px, py);
                    return taken;
                }
                for (first = i; !(m_xy[2 * first + 1] == m_xy[2 * first + 1]); ++first) {
                }
                for (last = stop - 1; !(m_xy[2 * last + 1] == m_xy[2 * last + 1]); --last) {
                }
                s.add(hi, lo, first, last);
            }
            i = stop;
            if (stop < limit)
                break; // the next point lies in another column
        }
        applyRange(s, i, c, taken, px, py);
        return taken;
    }

    // Adds the largest block that starts at j, ends by end and can stand in
    // for its points; false when none can (the points are then added one
    // by one).
    bool takeBlock(std::size_t& j, std::size_t end)
    {
        for (int rank = blockFrom(j, end, m_ranks); rank >= 0; --rank) {
            if (applyBlock(std::size_t(rank), j)) {
                j += std::size_t(1) << rankShift(std::size_t(rank));
                return true;
            }
        }
        return false;
    }

    // Adds the block of the given rank that starts at point start; false
    // when it cannot stand in for its points.
    bool applyBlock(std::size_t rank, std::size_t start)
    {
        const Block& k = blockAt(rank, start);
        if (k.firstUsable == CurveSummary::kNone)
            return true; // nothing in it draws
        // On a logarithmic axis every usable point must have a place.
        if (m_m.logX && !(Mapping::onLogSide(k.xMin, m_m.signX) && Mapping::onLogSide(k.xMax, m_m.signX)))
            return false;
        if (m_m.logY && !(Mapping::onLogSide(k.yMin, m_m.signY) && Mapping::onLogSide(k.yMax, m_m.signY)))
            return false;
        // The pixels of the extremes bound the pixels of every point.
        const double left = m_m.pixelX(k.xMin), right = m_m.pixelX(k.xMax);
        const double top = m_m.pixelY(k.yMax), bottom = m_m.pixelY(k.yMin);
        if (!(std::isfinite(left) && std::isfinite(right) && std::isfinite(top) && std::isfinite(bottom)))
            return false;
        const std::size_t size = std::size_t(1) << rankShift(rank);
        if (right < m_box.x0 || left > m_box.x1 || bottom < m_box.y0 || top > m_box.y1) {
            // Every point on one side outside the box: only the segment
            // into the block can show; the walk goes on from its last
            // point, outside, with no run open.
            const std::size_t first = start + k.firstUsable, last = start + k.lastUsable;
            step(first, first + 1);
            if (last != first)
                setPrevious(last, m_m.pixelX(m_xy[2 * last]), m_m.pixelY(m_xy[2 * last + 1]), false);
            return true;
        }
        // (A part of a walk cut at a column starts with its column closed.)
        if (!(m_haveRun && m_prevInside && m_reducer.open()))
            return false;
        const int column = m_reducer.columnX();
        if (pixelOf(left) != column || pixelOf(right) != column || !m_box.contains(left, top) ||
            !m_box.contains(right, bottom))
            return false;
        // Every point inside the box in the open run's pixel column: the
        // block moves the column's extremes and its last pixel.
        ColumnReducer::Column c = m_reducer.column();
        const int topRow = pixelOf(top), bottomRow = pixelOf(bottom);
        const std::size_t last = start + k.lastUsable;
        const double lastY = m_m.pixelY(m_xy[2 * last + 1]);
        if (topRow < c.lowY) {
            c.lowY = topRow;
            c.lowN = pending(TopRow, start, start + size, topRow);
        }
        if (bottomRow > c.highY) {
            c.highY = bottomRow;
            c.highN = pending(BottomRow, start, start + size, bottomRow);
        }
        if (topRow != bottomRow)
            c.lastN = pending(LastRow, start, start + size, pixelOf(lastY));
        else if (topRow != c.lastY)
            c.lastN = keyOf(start + k.firstUsable);
        c.lastY = pixelOf(lastY);
        m_reducer.setColumn(c);
        setPrevious(last, m_m.pixelX(m_xy[2 * last]), lastY, true);
        return true;
    }

    const double* m_xy;
    const Mapping& m_m;
    const Box m_box;
    Polylines& m_out;
    ColumnReducer m_reducer;
    const bool m_columnRuns;
    const bool m_checkDates;
    bool m_allMjd;
    const CurveSummary* const m_s;
    const std::size_t m_ranks; // ranks of blocks in the summary
    const std::array<Rank, kMostRanks> m_rank;
    const bool m_ascending; // column runs read from the summary, x only increasing
    const Group* const m_groups;
    const std::size_t m_groupCount;
    bool m_readGroups = true;           // finiteGroup gives the groups
    mutable bool m_searchedRows = false; // a column's top or bottom row was looked up among its points
    std::size_t m_end = 0;  // end of the walk
    std::size_t m_columnPoints = 0; // points of the last column found by columnEndNear
    // How extremesOver took points [from, to): loose points up to
    // headEnd, whole blocks, loose points from tailBegin on.
    struct Layout {
        struct Piece {
            std::size_t start;
            int rank;
        };
        std::size_t from = 0, to = 0, headEnd = 0, tailBegin = 0;
        std::vector<Piece> blocks;
    };
    Layout m_layout;
    Pending m_pending[3];
    // Cache of leastYAtMostRow for the rows around the box.
    mutable std::optional<RowLimits> m_rowLimits;
    bool m_haveRun = false;  // a run is open and its last point is the previous valid point
    bool m_havePrev = false; // the previous valid point
    bool m_prevInside = false;
    double m_prevX = 0.0, m_prevY = 0.0;
    long long m_prevKey = 0;
};

} // namespace

namespace {

// The part of a curve whose x only increases that the walk with the
// summary covers: points [begin, end), starting after point `before` when
// there is one.
struct WalkRange {
    std::size_t begin = 0, end = 0;
    std::size_t before = 0;
    bool hasBefore = false;
};

WalkRange ascendingWalk(const double* xy, std::size_t n, const Mapping& m, const Box& box)
{
    // Before the first point in the box's columns everything lies to its
    // left, after the last to its right: only the segments from the last
    // point before and to the first point after can show.
    WalkRange r;
    const Span span = columnSpan(xy, n, m, box.x0, box.x1);
    r.begin = span.first;
    for (std::size_t i = r.begin; i-- > 0;) {
        double px, py;
        if (m.leftOut(xy[2 * i], xy[2 * i + 1]))
            break; // the line breaks there
        if (m.map(xy[2 * i], xy[2 * i + 1], px, py)) {
            r.before = i;
            r.hasBefore = true;
            break;
        }
    }
    std::size_t end = span.last;
    while (end < n) {
        double px, py;
        if (m.map(xy[2 * end], xy[2 * end + 1], px, py))
            break;
        ++end;
    }
    r.end = std::min(n, end + 1);
    return r;
}

bool walksWithSummary(std::size_t n, const Mapping& m, const Options& o, const CurveSummary* summary)
{
    return o.reduce && summaryApplies(summary, m) && summary->points == n;
}

} // namespace

void linePaths(const double* xy, std::size_t n, const Mapping& m, const Options& o, Polylines& out,
               PassInfo* info, const CurveSummary* summary)
{
    if (!walksWithSummary(n, m, o, summary)) {
        LineWalker w(xy, m, o, out, info != nullptr, info ? info->allMjd : true);
        w.walk(0, n);
        w.finish();
        if (info) {
            info->examined += n;
            info->allMjd = w.allMjd();
        }
        return;
    }
    passInfoFromSummary(*summary, info);
    LineWalker w(xy, m, o, out, false, true, summary);
    std::size_t begin = 0, end = n;
    if (summary->xAscending) {
        const WalkRange r = ascendingWalk(xy, n, m, w.box());
        if (r.hasBefore)
            w.startAfter(r.before);
        begin = r.begin;
        end = r.end;
    }
    w.walkWithSummary(begin, end);
    w.finish();
}

void symbolPixels(const double* xy, std::size_t n, const Mapping& m, const Options& o, std::vector<QPoint>& out,
                  PassInfo* info, const CurveSummary* summary)
{
    const Box box = extendedBox(o);
    const std::size_t first = out.size();
    auto inBox = [&](double px, double py) { return box.contains(px, py); };
    if (summaryApplies(summary, m) && summary->points == n && summary->xAscending) {
        // Symbols outside the box's columns are left out anyway.
        passInfoFromSummary(*summary, info);
        const Span span = columnSpan(xy, n, m, box.x0, box.x1);
        appendDistinctPixels(xy + 2 * span.first, span.last - span.first, m, out, nullptr, inBox);
    } else {
        appendDistinctPixels(xy, n, m, out, info, inBox);
    }
    if (!o.reduce || out.size() - first < 2)
        return;
    // Keep the last symbol at each pixel: walk backwards, marking pixels.
    const int x0 = pixelOf(box.x0) - 1, y0 = pixelOf(box.y0) - 1;
    const int w = pixelOf(box.x1) - x0 + 2, h = pixelOf(box.y1) - y0 + 2;
    std::vector<std::uint64_t> seen((std::size_t(w) * std::size_t(h) + 63) / 64, 0);
    std::size_t keep = out.size();
    for (std::size_t i = out.size(); i-- > first;) {
        const QPoint p = out[i];
        const std::size_t bit = std::size_t(p.y() - y0) * std::size_t(w) + std::size_t(p.x() - x0);
        std::uint64_t& word = seen[bit >> 6];
        const std::uint64_t mask = std::uint64_t(1) << (bit & 63);
        if (word & mask)
            continue;
        word |= mask;
        out[--keep] = p;
    }
    out.erase(out.begin() + std::ptrdiff_t(first), out.begin() + std::ptrdiff_t(keep));
}

void collectPixels(const double* xy, std::size_t n, const Mapping& m, std::vector<QPoint>& out, PassInfo* info)
{
    appendDistinctPixels(xy, n, m, out, info,
                         [](double px, double py) { return std::fabs(px) < 32768.0 && std::fabs(py) < 32768.0; });
}

int smallestColumnStep(const std::vector<QPoint>& pixels)
{
    int g = 1000000;
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const int d = pixels[i].x() - pixels[i - 1].x();
        if (d > 0 && d < g)
            g = d;
    }
    return g;
}

double columnBarReach(const double* xy, std::size_t n, double resolution)
{
    auto finite = [&](std::size_t i) { return std::isfinite(xy[2 * i]) && std::isfinite(xy[2 * i + 1]); };
    double step = std::numeric_limits<double>::infinity();
    auto take = [&](double d) {
        if (d > 0 && d >= resolution && d < step)
            step = d;
    };
    // Bar plots keep their points in x order: read in place; only points
    // out of order need a sorted copy.
    bool ascending = true;
    double last = 0;
    bool any = false;
    for (std::size_t i = 0; i < n && ascending; ++i) {
        if (!finite(i))
            continue;
        const double x = xy[2 * i];
        ascending = !any || !(x < last);
        if (any)
            take(x - last);
        last = x;
        any = true;
    }
    if (!ascending) {
        std::vector<double> xs;
        for (std::size_t i = 0; i < n; ++i)
            if (finite(i))
                xs.push_back(xy[2 * i]);
        std::sort(xs.begin(), xs.end());
        step = std::numeric_limits<double>::infinity();
        for (std::size_t i = 1; i < xs.size(); ++i)
            take(xs[i] - xs[i - 1]);
    }
    return std::isfinite(step) ? 0.4 * step : 0.0;
}

void reduceBars(const std::vector<QPoint>& pixels, std::vector<QPoint>& out)
{
    if (pixels.empty())
        return;
    int lo = pixels.front().x(), hi = lo;
    for (const QPoint& p : pixels) {
        lo = std::min(lo, p.x());
        hi = std::max(hi, p.x());
    }
    const std::size_t cols = std::size_t(hi - lo) + 1;
    if (cols > 4 * pixels.size()) {
        out = pixels; // sparse columns: nothing to gain
        return;
    }
    constexpr int none = std::numeric_limits<int>::min();
    std::vector<int> minY(cols, none), maxY(cols, none);
    for (const QPoint& p : pixels) {
        const std::size_t c = std::size_t(p.x() - lo);
        if (minY[c] == none || p.y() < minY[c])
            minY[c] = p.y();
        if (maxY[c] == none || p.y() > maxY[c])
            maxY[c] = p.y();
    }
    for (std::size_t c = 0; c < cols; ++c) {
        if (minY[c] == none)
            continue;
        out.emplace_back(lo + int(c), minY[c]);
        if (maxY[c] != minY[c])
            out.emplace_back(lo + int(c), maxY[c]);
    }
}

void spanBars(const double* xy, std::size_t n, const Mapping& m, double span, int slot, int slotCount,
              std::vector<SpanBar>& out)
{
    constexpr double far = 32768.0;
    slotCount = std::max(slotCount, 1);
    slot = std::clamp(slot, 0, slotCount - 1);
    const double half = 0.5 * span;
    // The column of an edge: the nearest column boundary.
    auto column = [&](double x, bool leftEdge) {
        if (m.logX && !Mapping::onLogSide(x, m.signX))
            return int(leftEdge ? -far : far);
        const double px = m.pixelX(x);
        if (!(px == px))
            return int(leftEdge ? -far : far);
        return int(std::clamp(std::floor(px + 0.5), -far, far));
    };
    auto valid = [&](std::size_t j) {
        double px, py;
        return m.map(xy[2 * j], xy[2 * j + 1], px, py);
    };
    auto nextValid = [&](std::size_t j) {
        while (j < n && !valid(j))
            ++j;
        return j;
    };
    auto neighbours = [&](double a, double b) { return std::fabs(b - a) <= span * (1.0 + 1e-9); };
    std::size_t previous = n;
    for (std::size_t j = nextValid(0), next; j < n; previous = j, j = next) {
        next = nextValid(j + 1);
        const double x = xy[2 * j];
        int left, right;
        if (previous < n && neighbours(xy[2 * previous], x))
            left = column(0.5 * xy[2 * previous] + 0.5 * x, true);
        else
            left = column(x - half, true);
        if (next < n && neighbours(x, xy[2 * next]))
            right = column(0.5 * x + 0.5 * xy[2 * next], false);
        else
            right = column(x + half, false);
        if (right < left)
            std::swap(left, right);
        // Integer parts of the bin: consecutive parts meet at one column.
        const long long w = static_cast<long long>(right) - left;
        SpanBar b;
        b.left = left + static_cast<int>(w * slot / slotCount);
        b.right = left + static_cast<int>(w * (slot + 1) / slotCount);
        b.right = std::max(b.right, b.left + 1);
        const double py = m.pixelY(xy[2 * j + 1]);
        b.top = int(std::clamp(std::floor(py), -far, far));
        out.push_back(b);
    }
}

} // namespace curveraster
