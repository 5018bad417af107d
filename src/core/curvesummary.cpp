#include "core/curvesummary.h"

#include "core/usablecores.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
using Block = CurveSummary::Block;
using Group = CurveSummary::Group;
constexpr std::uint32_t kNone = CurveSummary::kNone;
constexpr std::size_t kGroupPoints = CurveSummary::kGroupPoints;
constexpr std::size_t kGroupsPerBlock = CurveSummary::kGroupsPerBlock;

// The curve-wide part of a summary over a stretch of points, as plain
// values a loop keeps in registers.
struct Totals {
    double xLo = kInf, xHi = -kInf, yLo = kInf, yHi = -kInf;
    double axLo = kInf, axHi = -kInf, ayLo = kInf, ayHi = -kInf;
    bool allXFinite = true;
    bool ascending = true;

    void merge(const Totals& o)
    {
        xLo = std::min(xLo, o.xLo);
        xHi = std::max(xHi, o.xHi);
        yLo = std::min(yLo, o.yLo);
        yHi = std::max(yHi, o.yHi);
        axLo = std::min(axLo, o.axLo);
        axHi = std::max(axHi, o.axHi);
        ayLo = std::min(ayLo, o.ayLo);
        ayHi = std::max(ayHi, o.ayHi);
        allXFinite = allXFinite && o.allXFinite;
        ascending = ascending && o.ascending;
    }
};

// The groups of the whole block at p, point by point.
void groupsOf(const double* p, Group* groups)
{
    for (std::size_t g = 0; g < kGroupsPerBlock; ++g) {
        Group group{kInf, -kInf};
        bool finite = true;
        for (std::size_t k = g * kGroupPoints; k < (g + 1) * kGroupPoints; ++k) {
            const double x = p[2 * k], y = p[2 * k + 1];
            finite = finite && std::fabs(x) < kInf && std::fabs(y) < kInf;
            group.yMin = y < group.yMin ? y : group.yMin;
            group.yMax = y > group.yMax ? y : group.yMax;
        }
        groups[g] = finite ? group : Group{kInf, -kInf};
    }
}

// Points [first, first + count) into the totals and one block (and, for a
// whole block, its groups). Selects instead of branches: the data decide
// nothing about the flow.
inline void scanEveryPoint(const double* p, std::size_t count, Totals& t, Block& b, double& previousX,
                           Group* groups)
{
    double xLo = t.xLo, xHi = t.xHi, yLo = t.yLo, yHi = t.yHi;
    double axLo = t.axLo, axHi = t.axHi, ayLo = t.ayLo, ayHi = t.ayHi;
    bool allX = t.allXFinite, ascending = t.ascending;
    double prev = previousX;
    double bxLo = kInf, bxHi = -kInf, byLo = kInf, byHi = -kInf;
    std::uint32_t loAt = kNone, hiAt = kNone, firstUsable = kNone, lastUsable = kNone;
    for (std::uint32_t k = 0; k < count; ++k) {
        const double x = p[2 * k], y = p[2 * k + 1];
        const double ax = std::fabs(x), ay = std::fabs(y);
        const bool fx = ax < kInf, fy = ay < kInf;
        xLo = fx && x < xLo ? x : xLo;
        xHi = fx && x > xHi ? x : xHi;
        yLo = fy && y < yLo ? y : yLo;
        yHi = fy && y > yHi ? y : yHi;
        axLo = fx && ax > 0.0 && ax < axLo ? ax : axLo;
        axHi = fx && ax > axHi ? ax : axHi;
        ayLo = fy && ay > 0.0 && ay < ayLo ? ay : ayLo;
        ayHi = fy && ay > ayHi ? ay : ayHi;
        allX = allX && fx;
        ascending = ascending && fx && !(x < prev);
        prev = x;
        const bool usable = fx && fy;
        bxLo = usable && x < bxLo ? x : bxLo;
        bxHi = usable && x > bxHi ? x : bxHi;
        const bool lower = usable && y < byLo;
        const bool higher = usable && y > byHi;
        byLo = lower ? y : byLo;
        loAt = lower ? k : loAt;
        byHi = higher ? y : byHi;
        hiAt = higher ? k : hiAt;
        firstUsable = usable && firstUsable == kNone ? k : firstUsable;
        lastUsable = usable ? k : lastUsable;
    }
    t.xLo = xLo, t.xHi = xHi, t.yLo = yLo, t.yHi = yHi;
    t.axLo = axLo, t.axHi = axHi, t.ayLo = ayLo, t.ayHi = ayHi;
    t.allXFinite = allX;
    t.ascending = ascending;
    previousX = prev;
    b = Block{bxLo, bxHi, byLo, byHi, loAt, hiAt, firstUsable, lastUsable};
    if (groups)
        groupsOf(p, groups);
}

#ifdef __SSE2__
// The same for a block whose points are all finite and whose extremes are
// not zero (the usual case), else false with nothing changed but the
// groups (which the reading point by point then makes anew). One point,
// x and y, fills one register: the extremes of both axes come out of one
// pass without selects; where the smallest and the largest y lie is then
// looked up (the first point equal to each: no two different values of a
// block's extremes compare equal once zero, -0 and +0, is left out).
inline bool scanFinitePoints(const double* p, std::size_t count, Totals& t, Block& b, double& previousX,
                             Group* groups)
{
    const __m128d inf = _mm_set1_pd(kInf);
    // Two of each running value, one for the even and one for the odd
    // points, so that a step need not wait for the one before.
    __m128d lo0 = inf, lo1 = inf, hi0 = -inf, hi1 = -inf;
    __m128d undefined = _mm_setzero_pd(), back = _mm_setzero_pd();
    __m128d before = _mm_set_pd(0.0, previousX);
    std::size_t k = 0;
    auto step = [&](__m128d& l0, __m128d& l1, __m128d& h0, __m128d& h1) {
        const __m128d v0 = _mm_loadu_pd(p + 2 * k);
        const __m128d v1 = _mm_loadu_pd(p + 2 * k + 2);
        undefined = _mm_or_pd(undefined, _mm_or_pd(_mm_cmpunord_pd(v0, v0), _mm_cmpunord_pd(v1, v1)));
        l0 = _mm_min_pd(l0, v0);
        l1 = _mm_min_pd(l1, v1);
        h0 = _mm_max_pd(h0, v0);
        h1 = _mm_max_pd(h1, v1);
        back = _mm_or_pd(back, _mm_or_pd(_mm_cmplt_pd(v0, before), _mm_cmplt_pd(v1, v0)));
        before = v1;
    };
    if (groups) {
        // A whole block: the extremes of each group on the way (they hold
        // only if the block turns out finite).
        for (std::size_t g = 0; g < kGroupsPerBlock; ++g) {
            __m128d gl0 = inf, gl1 = inf, gh0 = -inf, gh1 = -inf;
            for (const std::size_t end = k + kGroupPoints; k < end; k += 2)
                step(gl0, gl1, gh0, gh1);
            const __m128d gl = _mm_min_pd(gl0, gl1), gh = _mm_max_pd(gh0, gh1);
            _mm_storeh_pd(&groups[g].yMin, gl);
            _mm_storeh_pd(&groups[g].yMax, gh);
            lo0 = _mm_min_pd(lo0, gl);
            hi0 = _mm_max_pd(hi0, gh);
        }
    }
    for (; k + 2 <= count; k += 2)
        step(lo0, lo1, hi0, hi1);
    if (k < count) {
        const __m128d v = _mm_loadu_pd(p + 2 * k);
        undefined = _mm_or_pd(undefined, _mm_cmpunord_pd(v, v));
        lo0 = _mm_min_pd(lo0, v);
        hi0 = _mm_max_pd(hi0, v);
        back = _mm_or_pd(back, _mm_cmplt_pd(v, before));
    }
    alignas(16) double l[2], h[2];
    _mm_store_pd(l, _mm_min_pd(lo0, lo1));
    _mm_store_pd(h, _mm_max_pd(hi0, hi1));
    // Non-numbers and infinities (an infinity is an extreme), and zeros
    // (which of -0 and +0 came first) need the reading point by point.
    if (_mm_movemask_pd(undefined) != 0 || !(std::fabs(l[0]) < kInf) || !(std::fabs(l[1]) < kInf)
        || !(std::fabs(h[0]) < kInf) || !(std::fabs(h[1]) < kInf) || l[0] == 0.0 || l[1] == 0.0 || h[0] == 0.0
        || h[1] == 0.0)
        return false;
    // The smallest magnitude other than zero: an end of the range unless
    // the range holds zero, then read for both axes at once.
    alignas(16) double al[2];
    const bool xAcross = l[0] < 0.0 && h[0] > 0.0;
    const bool yAcross = l[1] < 0.0 && h[1] > 0.0;
    if (xAcross || yAcross) {
        const __m128d signless = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
        const __m128d zero = _mm_setzero_pd();
        __m128d m0 = inf, m1 = inf;
        auto nonzero = [&](__m128d v) {
            const __m128d a = _mm_and_pd(v, signless);
            const __m128d some = _mm_cmpgt_pd(a, zero);
            return _mm_or_pd(_mm_and_pd(some, a), _mm_andnot_pd(some, inf));
        };
        std::size_t j = 0;
        for (; j + 2 <= count; j += 2) {
            m0 = _mm_min_pd(m0, nonzero(_mm_loadu_pd(p + 2 * j)));
            m1 = _mm_min_pd(m1, nonzero(_mm_loadu_pd(p + 2 * j + 2)));
        }
        if (j < count)
            m0 = _mm_min_pd(m0, nonzero(_mm_loadu_pd(p + 2 * j)));
        _mm_store_pd(al, _mm_min_pd(m0, m1));
    }
    if (!xAcross)
        al[0] = std::min(std::fabs(l[0]), std::fabs(h[0]));
    if (!yAcross)
        al[1] = std::min(std::fabs(l[1]), std::fabs(h[1]));
    std::uint32_t loAt = 0, hiAt = 0;
    while (p[2 * loAt + 1] != l[1])
        ++loAt;
    while (p[2 * hiAt + 1] != h[1])
        ++hiAt;
    t.xLo = l[0] < t.xLo ? l[0] : t.xLo;
    t.xHi = h[0] > t.xHi ? h[0] : t.xHi;
    t.yLo = l[1] < t.yLo ? l[1] : t.yLo;
    t.yHi = h[1] > t.yHi ? h[1] : t.yHi;
    const double axHi = std::max(std::fabs(l[0]), std::fabs(h[0]));
    const double ayHi = std::max(std::fabs(l[1]), std::fabs(h[1]));
    t.axLo = al[0] < t.axLo ? al[0] : t.axLo;
    t.axHi = axHi > t.axHi ? axHi : t.axHi;
    t.ayLo = al[1] < t.ayLo ? al[1] : t.ayLo;
    t.ayHi = ayHi > t.ayHi ? ayHi : t.ayHi;
    t.ascending = t.ascending && (_mm_movemask_pd(back) & 1) == 0;
    previousX = p[2 * (count - 1)];
    b = Block{l[0], h[0], l[1], h[1], loAt, hiAt, 0, std::uint32_t(count - 1)};
    return true;
}
#endif

// The count points at p (x0, y0, x1, ...) into the totals and one block;
// a whole block also into its groups, unless they are null.
inline void scanPoints(const double* p, std::size_t count, Totals& t, Block& b, double& previousX, Group* groups)
{
#ifdef __SSE2__
    if (scanFinitePoints(p, count, t, b, previousX, groups))
        return;
#endif
    scanEveryPoint(p, count, t, b, previousX, groups);
}

// The count points at p, which go on a stretch whose last x so far is
// previousX, into its totals; their whole blocks of level 0 go to blocks
// and their groups to groups (p starts a block), the points after the last
// whole block count for the totals only.
void scanPiece(const double* p, std::size_t count, Totals& t, Block* blocks, Group* groups, double& previousX)
{
    constexpr std::size_t B = CurveSummary::kFanOut;
    std::size_t i = 0;
    for (; i + B <= count; i += B, groups += kGroupsPerBlock)
        scanPoints(p + 2 * i, B, t, *blocks++, previousX, groups);
    if (i < count) {
        Block tail;
        scanPoints(p + 2 * i, count - i, t, tail, previousX, nullptr);
    }
}

// Points [first, last) of a curve (first is a multiple of the block size)
// into the blocks and groups of the whole curve.
Totals scanStretch(const double* xy, std::size_t first, std::size_t last, Block* blocks, Group* groups)
{
    Totals t;
    double previousX = -kInf;
    scanPiece(xy + 2 * first, last - first, t, blocks + first / CurveSummary::kFanOut,
              groups + first / kGroupPoints, previousX);
    return t;
}

// A block from `count` consecutive blocks of `childPoints` points.
Block combine(const Block* children, std::size_t count, std::size_t childPoints)
{
    Block b{kInf, -kInf, kInf, -kInf, kNone, kNone, kNone, kNone};
    for (std::size_t c = 0; c < count; ++c) {
        const Block& k = children[c];
        if (k.firstUsable == kNone)
            continue;
        const auto offset = std::uint32_t(c * childPoints);
        if (b.firstUsable == kNone)
            b.firstUsable = offset + k.firstUsable;
        b.lastUsable = offset + k.lastUsable;
        b.xMin = std::min(b.xMin, k.xMin);
        b.xMax = std::max(b.xMax, k.xMax);
        if (k.yMin < b.yMin) {
            b.yMin = k.yMin;
            b.yMinAt = offset + k.yMinAt;
        }
        if (k.yMax > b.yMax) {
            b.yMax = k.yMax;
            b.yMaxAt = offset + k.yMaxAt;
        }
    }
    return b;
}

CurveSummary::Extent extentOf(double lo, double hi)
{
    CurveSummary::Extent e;
    if (lo <= hi)
        e = {lo, hi, true};
    return e;
}

} // namespace

struct CurveSummary::Builder::Stretch {
    std::size_t first, last;
    Totals totals;
};

CurveSummary::Builder::Builder(const double* xy, std::size_t points)
    : m_xy(xy), m_points(points), m_blocks(points / kFanOut), m_groups(points / kFanOut * kGroupsPerBlock)
{
}

CurveSummary::Builder::~Builder() = default;

void CurveSummary::Builder::scan(std::size_t first, std::size_t last)
{
    last = std::min(last, m_points);
    first = (first + kFanOut - 1) / kFanOut * kFanOut;
    if (last < m_points)
        last = last / kFanOut * kFanOut;
    if (first >= last)
        return;
    Stretch s{first, last, scanStretch(m_xy, first, last, m_blocks.data(), m_groups.data())};
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stretches.push_back(s);
}

CurveSummary::Builder::Run::Run(Builder& builder)
    : m_builder(builder), m_open(new Stretch{0, 0, {}}), m_lastX(-kInf)
{
}

CurveSummary::Builder::Run::~Run() { close(); }

void CurveSummary::Builder::Run::close()
{
    if (m_open->last > m_open->first) {
        const std::lock_guard<std::mutex> lock(m_builder.m_mutex);
        m_builder.m_stretches.push_back(*m_open);
    }
    *m_open = Stretch{0, 0, {}};
    m_lastX = -kInf;
}

void CurveSummary::Builder::Run::scan(const double* piece, std::size_t first, std::size_t last)
{
    const std::size_t end = std::min(last, m_builder.m_points);
    std::size_t from = (first + kFanOut - 1) / kFanOut * kFanOut;
    const std::size_t to = end < m_builder.m_points ? end / kFanOut * kFanOut : end;
    if (from >= to)
        return;
    if (from != m_open->last)
        close();
    Stretch& s = *m_open;
    if (s.last == s.first)
        s.first = s.last = from;
    scanPiece(piece + 2 * (from - first), to - from, s.totals, m_builder.m_blocks.data() + from / kFanOut,
              m_builder.m_groups.data() + from / kGroupPoints, m_lastX);
    s.last = to;
}

CurveSummary CurveSummary::Builder::finish()
{
    CurveSummary s;
    s.points = m_points;
    if (m_points == 0)
        return s;
    // The points no stretch covered: whole blocks between the stretches
    // (their ends lie on block bounds), and the rest at the end.
    std::sort(m_stretches.begin(), m_stretches.end(),
              [](const Stretch& a, const Stretch& b) { return a.first < b.first; });
    std::vector<Stretch> all;
    std::size_t at = 0;
    for (const Stretch& t : m_stretches) {
        if (t.first > at)
            all.push_back({at, t.first, scanStretch(m_xy, at, t.first, m_blocks.data(), m_groups.data())});
        all.push_back(t);
        at = t.last;
    }
    if (at < m_points)
        all.push_back({at, m_points, scanStretch(m_xy, at, m_points, m_blocks.data(), m_groups.data())});
    Totals total = all.front().totals;
    for (std::size_t k = 1; k < all.size(); ++k) {
        total.merge(all[k].totals);
        // Each stretch checked its own order; the seams are left.
        const std::size_t seam = all[k].first;
        if (m_xy[2 * seam] < m_xy[2 * seam - 2])
            total.ascending = false;
    }
    s.x = extentOf(total.xLo, total.xHi);
    s.y = extentOf(total.yLo, total.yHi);
    s.absX = extentOf(total.axLo, total.axHi);
    s.absY = extentOf(total.ayLo, total.ayHi);
    s.allXFinite = total.allXFinite;
    s.xAscending = total.ascending;

    // Small curves get no levels (their blocks only served the scan).
    if (m_points >= kLevelsFrom) {
        s.groups = std::move(m_groups);
        s.levels.push_back(std::move(m_blocks));
        for (std::size_t level = 1; m_points / blockPoints(level) > 0; ++level) {
            const std::vector<Block>& below = s.levels.back();
            std::vector<Block> next(m_points / blockPoints(level));
            for (std::size_t b = 0; b < next.size(); ++b)
                next[b] = combine(below.data() + b * kFanOut, kFanOut, blockPoints(level - 1));
            s.levels.push_back(std::move(next));
        }
        for (std::size_t level = 0; level < s.levels.size() && m_points / halfBlockPoints(level) > 0; ++level) {
            const std::vector<Block>& below = s.levels[level];
            std::vector<Block> half(m_points / halfBlockPoints(level));
            for (std::size_t b = 0; b < half.size(); ++b)
                half[b] = combine(below.data() + b * 8, 8, blockPoints(level));
            s.halfLevels.push_back(std::move(half));
        }
    }
    return s;
}

CurveSummary CurveSummary::of(const double* xy, std::size_t points)
{
    Builder builder(xy, points);
    // About a million points per thread at least; stretches of whole blocks.
    const std::size_t threads =
        std::clamp<std::size_t>(points >> 20, 1, std::size_t(std::min(kro::usableCores(), 16)));
    const std::size_t blockCount = points / kFanOut;
    std::vector<std::size_t> starts(threads + 1);
    for (std::size_t t = 0; t < threads; ++t)
        starts[t] = blockCount * t / threads * kFanOut;
    starts[threads] = points;
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            workers.emplace_back([&, t] { builder.scan(starts[t], starts[t + 1]); });
        } catch (const std::system_error&) {
            builder.scan(starts[t], starts[t + 1]);
        }
    }
    builder.scan(starts[0], starts[1]);
    for (std::thread& w : workers)
        w.join();
    return builder.finish();
}
