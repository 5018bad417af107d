#include "core/curvesummary.h"

#include "core/kernelclones.h"
#include "core/parallelfor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif


namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
using Block = CurveSummary::Block;
using Group = CurveSummary::Group;
constexpr std::uint32_t kNone = CurveSummary::kNone;
constexpr std::size_t kGroupPoints = CurveSummary::kGroupPoints;
constexpr std::size_t kGroupsPerBlock = CurveSummary::kGroupsPerBlock;

// The curve-wide part of a summary over a range of points, as plain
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

// Totals and block of a block of count finite points (see
// scanFinitePoints) from what one pass found: the smallest (l) and largest
// (h) x and y, the smallest magnitudes of x and y other than zero (al),
// where the smallest and the largest y lie, and whether x goes back.
inline void finishFiniteBlock(const double* p, std::size_t count, const double* l, const double* h,
                              const double* al, std::uint32_t loAt, std::uint32_t hiAt, bool xBack, Totals& t,
                              Block& b, double& previousX)
{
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
    t.ascending = t.ascending && !xBack;
    previousX = p[2 * (count - 1)];
    b = Block{l[0], h[0], l[1], h[1], loAt, hiAt, 0, std::uint32_t(count - 1)};
}

// False for extremes that make a block need the reading point by point:
// non-numbers and infinities (an infinity is an extreme), and zeros (which
// of -0 and +0 came first).
inline bool plainExtremes(const double* l, const double* h)
{
    for (int a = 0; a < 2; ++a)
        if (!(std::fabs(l[a]) < kInf) || !(std::fabs(h[a]) < kInf) || l[a] == 0.0 || h[a] == 0.0)
            return false;
    return true;
}

// The smaller and the larger of two values as selects: a branch on noisy
// data guesses wrong half the time.
KRO_INLINE double lower(double a, double b) { return a < b ? a : b; }
KRO_INLINE double higher(double a, double b) { return a > b ? a : b; }

// Four points v into the running lanes of scanFinitePoints: extremes l and
// h, bad (a non-number once a value is not finite) and step (the smallest
// difference to the value two places before, prev).
KRO_INLINE void scanChunk(const double* v, const double* prev, double* l, double* h, double* bad, double* step)
{
    for (std::size_t i = 0; i < 8; ++i) {
        l[i] = v[i] < l[i] ? v[i] : l[i];
        h[i] = v[i] > h[i] ? v[i] : h[i];
        bad[i] = bad[i] + v[i] * 0.0;
        const double d = v[i] - prev[i];
        step[i] = d < step[i] ? d : step[i];
    }
}

// scanEveryPoint's work for a block whose points are all finite and whose
// extremes are not zero (the usual case), else false with nothing changed
// but the groups (which the reading point by point then makes anew). The
// values are read four points at a time into eight running lanes (x and y
// of each point): the extremes of both axes come out of one pass without a
// loop-carried select, which the compiler turns into vector instructions
// for each processor. Where the smallest and the largest y lie is then
// looked up (the first point equal to each: no two different values of a
// block's extremes compare equal once zero, -0 and +0, is left out).
KRO_KERNEL_CLONES
bool scanFinitePoints(const double* p, std::size_t count, Totals& t, Block& b, double& previousX, Group* groups)
{
    constexpr std::size_t L = 8; // four points
    double lo[L], hi[L], bad[L], step[L], before[L];
    for (std::size_t i = 0; i < L; ++i) {
        lo[i] = kInf;
        hi[i] = -kInf;
        bad[i] = 0.0;  // turns into a non-number (v * 0) once one passes
        step[i] = kInf; // below zero once an x goes back (x - x before)
    }
    // The value two places before each of the first four points: the x
    // before a point is previousX for the first. (A non-number there gives
    // a non-number difference, which min() below passes over.)
    before[0] = previousX;
    before[1] = 0.0;
    for (std::size_t i = 2; i < L; ++i)
        before[i] = 2 * count > i - 2 ? p[i - 2] : 0.0;
    const std::size_t chunks = count / 4;
    std::size_t c = 0;
    if (groups) {
        // A whole block: the extremes of each group on the way (they hold
        // only if the block turns out finite).
        static_assert(kGroupPoints == 16);
        for (std::size_t g = 0; g < kGroupsPerBlock; ++g) {
            double gl[L], gh[L];
            for (std::size_t i = 0; i < L; ++i) {
                gl[i] = kInf;
                gh[i] = -kInf;
            }
            for (std::size_t q = 0; q < 4; ++q, ++c)
                scanChunk(p + 8 * c, c == 0 ? before : p + 8 * c - 2, gl, gh, bad, step);
            groups[g] = Group{lower(lower(gl[1], gl[3]), lower(gl[5], gl[7])),
                              higher(higher(gh[1], gh[3]), higher(gh[5], gh[7]))};
            for (std::size_t i = 0; i < L; ++i) {
                lo[i] = gl[i] < lo[i] ? gl[i] : lo[i];
                hi[i] = gh[i] > hi[i] ? gh[i] : hi[i];
            }
        }
    }
    for (; c < chunks; ++c)
        scanChunk(p + 8 * c, c == 0 ? before : p + 8 * c - 2, lo, hi, bad, step);
    for (std::size_t k = 4 * chunks; k < count; ++k) {
        for (std::size_t a = 0; a < 2; ++a) {
            const double v = p[2 * k + a];
            lo[a] = v < lo[a] ? v : lo[a];
            hi[a] = v > hi[a] ? v : hi[a];
            bad[a] = bad[a] + v * 0.0;
        }
        const double d = p[2 * k] - (k == 0 ? previousX : p[2 * k - 2]);
        step[0] = d < step[0] ? d : step[0];
    }
    double l[2], h[2];
    bool undefined = false;
    for (std::size_t a = 0; a < 2; ++a) {
        l[a] = lower(lower(lo[a], lo[a + 2]), lower(lo[a + 4], lo[a + 6]));
        h[a] = higher(higher(hi[a], hi[a + 2]), higher(hi[a + 4], hi[a + 6]));
    }
    for (std::size_t i = 0; i < L; ++i)
        undefined = undefined || bad[i] != bad[i];
    // Non-numbers and infinities (an infinity is an extreme), and zeros
    // (which of -0 and +0 came first) need the reading point by point.
    if (undefined || !plainExtremes(l, h))
        return false;
    const bool xBack = lower(lower(step[0], step[2]), lower(step[4], step[6])) < 0.0;
    // The smallest magnitude other than zero: an end of the range unless
    // the range holds zero, then read for both axes at once.
    double al[2];
    const bool xAcross = l[0] < 0.0 && h[0] > 0.0;
    const bool yAcross = l[1] < 0.0 && h[1] > 0.0;
    if (xAcross || yAcross) {
        double m[L];
        for (std::size_t i = 0; i < L; ++i)
            m[i] = kInf;
        for (c = 0; c < chunks; ++c)
            for (std::size_t i = 0; i < L; ++i) {
                const double a = std::fabs(p[8 * c + i]);
                m[i] = a > 0.0 && a < m[i] ? a : m[i];
            }
        for (std::size_t k = 4 * chunks; k < count; ++k)
            for (std::size_t a = 0; a < 2; ++a) {
                const double v = std::fabs(p[2 * k + a]);
                m[a] = v > 0.0 && v < m[a] ? v : m[a];
            }
        for (std::size_t a = 0; a < 2; ++a)
            al[a] = lower(lower(m[a], m[a + 2]), lower(m[a + 4], m[a + 6]));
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
    finishFiniteBlock(p, count, l, h, al, loAt, hiAt, xBack, t, b, previousX);
    return true;
}

// The count points at p (x0, y0, x1, ...) into the totals and one block;
// a whole block also into its groups, unless they are null.
inline void scanPoints(const double* p, std::size_t count, Totals& t, Block& b, double& previousX, Group* groups)
{
    if (!scanFinitePoints(p, count, t, b, previousX, groups))
        scanEveryPoint(p, count, t, b, previousX, groups);
}

// The count points (x[k * xStride], y[k]) to p as pairs.
template <std::size_t xStride>
KRO_INLINE void writePairs(double* __restrict p, const double* __restrict x, const double* __restrict y,
                           std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k) {
        p[2 * k] = x[xStride * k];
        p[2 * k + 1] = y[k];
    }
}

// A whole block of them, built per processor (the interleaving is a
// shuffle of wide registers).
KRO_KERNEL_CLONES
void writeBlockPairs(double* p, const double* x, std::size_t xStride, const double* y)
{
    if (xStride == 1)
        writePairs<1>(p, x, y, CurveSummary::kFanOut);
    else
        writePairs<2>(p, x, y, CurveSummary::kFanOut);
}

// The count points at p, which go on a range whose last x so far is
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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KRO_SUMMARY_AVX512 1
#define KRO_AVX512 __attribute__((target("avx512f")))
// GCC 12 takes the undefined lanes the AVX-512 intrinsics start from for
// uninitialised values.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
// The smallest and the largest lane of each of four registers, in lanes
// (2g, 2g + 1) of the result for register g (both lanes the same).
KRO_AVX512 inline __m512d lowestOfFour(__m512d a, __m512d b, __m512d c, __m512d d)
{
    const __m512d ab = _mm512_min_pd(_mm512_shuffle_f64x2(a, b, 0x44), _mm512_shuffle_f64x2(a, b, 0xEE));
    const __m512d cd = _mm512_min_pd(_mm512_shuffle_f64x2(c, d, 0x44), _mm512_shuffle_f64x2(c, d, 0xEE));
    const __m512d q = _mm512_min_pd(_mm512_shuffle_f64x2(ab, cd, 0x88), _mm512_shuffle_f64x2(ab, cd, 0xDD));
    return _mm512_min_pd(q, _mm512_shuffle_pd(q, q, 0x55));
}
KRO_AVX512 inline __m512d highestOfFour(__m512d a, __m512d b, __m512d c, __m512d d)
{
    const __m512d ab = _mm512_max_pd(_mm512_shuffle_f64x2(a, b, 0x44), _mm512_shuffle_f64x2(a, b, 0xEE));
    const __m512d cd = _mm512_max_pd(_mm512_shuffle_f64x2(c, d, 0x44), _mm512_shuffle_f64x2(c, d, 0xEE));
    const __m512d q = _mm512_max_pd(_mm512_shuffle_f64x2(ab, cd, 0x88), _mm512_shuffle_f64x2(ab, cd, 0xDD));
    return _mm512_max_pd(q, _mm512_shuffle_pd(q, q, 0x55));
}

// Writes the whole block of points (x[k * xStride], y[k]) to p as pairs
// and, when its points are all finite, its y values none zero and its x
// extremes not zero, reads it into the totals, the block and its groups as
// scanFinitePoints would, reading the columns rather than the pairs; false
// otherwise (the pairs are written either way). With those values nothing
// depends on the order in which the extremes are found. For processors
// with AVX-512: a loader writes each point once and reads it from the
// registers it wrote it from, where the plain loops write and read again
// (measured 1.3-1.6x the time of this on noisy data).
template <std::size_t xStride>
KRO_AVX512 bool writeFiniteColumnsWide(double* p, const double* x, const double* y, Totals& t, Block& b,
                                      double& previousX, Group* groups)
{
    static_assert(CurveSummary::kFanOut == 64 && kGroupPoints == 16);
    const __m512d inf = _mm512_set1_pd(kInf);
    const __m512d zero = _mm512_setzero_pd();
    const __m512i even = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i pairsLow = _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0);
    const __m512i pairsHigh = _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4);
    __m512d xs[8], ys[8];
    __mmask8 odd = 0; // a value not finite, or a y of zero
    __mmask8 back = 0;
    __m512d before = _mm512_set1_pd(previousX);
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        if constexpr (xStride == 1)
            xs[j] = _mm512_loadu_pd(x + 8 * j);
        else
            xs[j] = _mm512_permutex2var_pd(_mm512_loadu_pd(x + 16 * j), even, _mm512_loadu_pd(x + 16 * j + 8));
        ys[j] = _mm512_loadu_pd(y + 8 * j);
        _mm512_storeu_pd(p + 16 * j, _mm512_permutex2var_pd(xs[j], pairsLow, ys[j]));
        _mm512_storeu_pd(p + 16 * j + 8, _mm512_permutex2var_pd(xs[j], pairsHigh, ys[j]));
        odd |= _mm512_cmp_pd_mask(_mm512_abs_pd(xs[j]), inf, _CMP_NLT_UQ);
        odd |= _mm512_cmp_pd_mask(_mm512_abs_pd(ys[j]), inf, _CMP_NLT_UQ);
        odd |= _mm512_cmp_pd_mask(ys[j], zero, _CMP_EQ_OQ);
        // The x before each: the last lane of the register before, then
        // lanes 0 to 6 of this one.
        const __m512d previous =
            _mm512_castsi512_pd(_mm512_alignr_epi64(_mm512_castpd_si512(xs[j]), _mm512_castpd_si512(before), 7));
        back |= _mm512_cmp_pd_mask(xs[j], previous, _CMP_LT_OQ);
        before = xs[j];
    }
    if (odd != 0)
        return false;
    const __m512d gLo = lowestOfFour(_mm512_min_pd(ys[0], ys[1]), _mm512_min_pd(ys[2], ys[3]),
                                     _mm512_min_pd(ys[4], ys[5]), _mm512_min_pd(ys[6], ys[7]));
    const __m512d gHi = highestOfFour(_mm512_max_pd(ys[0], ys[1]), _mm512_max_pd(ys[2], ys[3]),
                                      _mm512_max_pd(ys[4], ys[5]), _mm512_max_pd(ys[6], ys[7]));
    const __m512d xLo = _mm512_min_pd(_mm512_min_pd(_mm512_min_pd(xs[0], xs[1]), _mm512_min_pd(xs[2], xs[3])),
                                      _mm512_min_pd(_mm512_min_pd(xs[4], xs[5]), _mm512_min_pd(xs[6], xs[7])));
    const __m512d xHi = _mm512_max_pd(_mm512_max_pd(_mm512_max_pd(xs[0], xs[1]), _mm512_max_pd(xs[2], xs[3])),
                                      _mm512_max_pd(_mm512_max_pd(xs[4], xs[5]), _mm512_max_pd(xs[6], xs[7])));
    alignas(64) double lo[8], hi[8];
    _mm512_store_pd(lo, gLo);
    _mm512_store_pd(hi, gHi);
    double l[2], h[2];
    l[0] = _mm512_reduce_min_pd(xLo);
    h[0] = _mm512_reduce_max_pd(xHi);
    l[1] = std::min(std::min(lo[0], lo[2]), std::min(lo[4], lo[6]));
    h[1] = std::max(std::max(hi[0], hi[2]), std::max(hi[4], hi[6]));
    if (!plainExtremes(l, h))
        return false;
    if (groups)
        for (std::size_t g = 0; g < kGroupsPerBlock; ++g)
            groups[g] = Group{lo[2 * g], hi[2 * g]};
    double al[2];
    if (l[0] < 0.0 && h[0] > 0.0) {
        __m512d m = inf;
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            const __m512d a = _mm512_abs_pd(xs[j]);
            m = _mm512_mask_min_pd(m, _mm512_cmp_pd_mask(a, zero, _CMP_GT_OQ), m, a);
        }
        al[0] = _mm512_reduce_min_pd(m);
    } else {
        al[0] = std::min(std::fabs(l[0]), std::fabs(h[0]));
    }
    if (l[1] < 0.0 && h[1] > 0.0) {
        __m512d m = inf;
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j)
            m = _mm512_min_pd(m, _mm512_abs_pd(ys[j]));
        al[1] = _mm512_reduce_min_pd(m);
    } else {
        al[1] = std::min(std::fabs(l[1]), std::fabs(h[1]));
    }
    // The first point holding each y extreme (one is there).
    const __m512d yLo = _mm512_set1_pd(l[1]), yHi = _mm512_set1_pd(h[1]);
    std::uint64_t atLo = 0, atHi = 0;
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        atLo |= std::uint64_t(_mm512_cmp_pd_mask(ys[j], yLo, _CMP_EQ_OQ)) << (8 * j);
        atHi |= std::uint64_t(_mm512_cmp_pd_mask(ys[j], yHi, _CMP_EQ_OQ)) << (8 * j);
    }
    finishFiniteBlock(p, CurveSummary::kFanOut, l, h, al, std::uint32_t(__builtin_ctzll(atLo)),
                      std::uint32_t(__builtin_ctzll(atHi)), back != 0, t, b, previousX);
    return true;
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

bool wideScan()
{
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f");
    }();
    return yes;
}
#endif

// Writes the count points (x[k * xStride], y[k]) to p as pairs and reads
// them as scanPiece does, a whole block at a time while it is at hand.
template <std::size_t xStride>
void writePiece(double* p, const double* x, const double* y, std::size_t count, Totals& t, Block* blocks,
                Group* groups, double& previousX)
{
    constexpr std::size_t B = CurveSummary::kFanOut;
    std::size_t i = 0;
    for (; i + B <= count; i += B, groups += kGroupsPerBlock, ++blocks) {
#ifdef KRO_SUMMARY_AVX512
        if (wideScan()) {
            if (!writeFiniteColumnsWide<xStride>(p + 2 * i, x + xStride * i, y + i, t, *blocks, previousX, groups))
                scanPoints(p + 2 * i, B, t, *blocks, previousX, groups);
            continue;
        }
#endif
        writeBlockPairs(p + 2 * i, x + xStride * i, xStride, y + i);
        scanPoints(p + 2 * i, B, t, *blocks, previousX, groups);
    }
    if (i < count) {
        writePairs<xStride>(p + 2 * i, x + xStride * i, y + i, count - i);
        Block tail;
        scanPoints(p + 2 * i, count - i, t, tail, previousX, nullptr);
    }
}

// Points [first, last) of a curve (first is a multiple of the block size)
// into the blocks and groups of the whole curve.
Totals scanRange(const double* xy, std::size_t first, std::size_t last, Block* blocks, Group* groups)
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

struct CurveSummary::Builder::Range {
    std::size_t first, last;
    Totals totals;
};

CurveSummary::Builder::Builder(const double* xy, std::size_t points)
    : m_xy(xy), m_points(points), m_blocks(points / kFanOut), m_groups(points / kFanOut * kGroupsPerBlock)
{
    if (points >= kLevelsFrom) {
        m_above.resize(points / blockPoints(1));
        m_aboveMade.resize(m_above.size());
        m_half.resize(points / halfBlockPoints(0));
        m_halfMade.resize(m_half.size());
    }
}

namespace {

// Level-0 blocks per block of level 1 and of half level 0.
constexpr std::size_t kAboveGroup = CurveSummary::blockPoints(1) / CurveSummary::kFanOut;
constexpr std::size_t kHalfGroup = CurveSummary::halfBlockPoints(0) / CurveSummary::kFanOut;

// Block g of the blocks made of `group` blocks of level 0 each.
Block upperBlock(const std::vector<Block>& level0, std::size_t group, std::size_t g)
{
    return combine(level0.data() + g * group, group, CurveSummary::kFanOut);
}

} // namespace

void CurveSummary::Builder::makeAbove(std::size_t first, std::size_t last, std::size_t from)
{
    if (m_above.empty() && m_half.empty())
        return;
    const std::size_t firstBlock = first / kFanOut, lastBlock = last / kFanOut, fromBlock = from / kFanOut;
    auto make = [&](std::vector<Block>& out, std::vector<unsigned char>& made, std::size_t group) {
        const std::size_t begin = std::max((firstBlock + group - 1) / group, fromBlock / group);
        for (std::size_t g = begin; g < lastBlock / group && g < out.size(); ++g) {
            out[g] = upperBlock(m_blocks, group, g);
            made[g] = 1;
        }
    };
    make(m_above, m_aboveMade, kAboveGroup);
    make(m_half, m_halfMade, kHalfGroup);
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
    Range s{first, last, scanRange(m_xy, first, last, m_blocks.data(), m_groups.data())};
    makeAbove(first, last, first);
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_ranges.push_back(s);
}

CurveSummary::Builder::Run::Run(Builder& builder)
    : m_builder(builder), m_open(new Range{0, 0, {}}), m_lastX(-kInf)
{
}

CurveSummary::Builder::Run::~Run() { close(); }

void CurveSummary::Builder::Run::close()
{
    if (m_open->last > m_open->first) {
        const std::lock_guard<std::mutex> lock(m_builder.m_mutex);
        m_builder.m_ranges.push_back(*m_open);
    }
    *m_open = Range{0, 0, {}};
    m_lastX = -kInf;
}

CurveSummary::Builder::Range& CurveSummary::Builder::Run::rangeFrom(std::size_t from)
{
    if (from != m_open->last)
        close();
    Range& s = *m_open;
    if (s.last == s.first)
        s.first = s.last = from;
    return s;
}

void CurveSummary::Builder::Run::scan(const double* piece, std::size_t first, std::size_t last)
{
    const std::size_t end = std::min(last, m_builder.m_points);
    std::size_t from = (first + kFanOut - 1) / kFanOut * kFanOut;
    const std::size_t to = end < m_builder.m_points ? end / kFanOut * kFanOut : end;
    if (from >= to)
        return;
    Range& s = rangeFrom(from);
    scanPiece(piece + 2 * (from - first), to - from, s.totals, m_builder.m_blocks.data() + from / kFanOut,
              m_builder.m_groups.data() + from / kGroupPoints, m_lastX);
    s.last = to;
    m_builder.makeAbove(s.first, s.last, from);
}

void CurveSummary::Builder::Run::writeAndScan(double* piece, const double* x, std::size_t xStride, const double* y,
                                              std::size_t first, std::size_t last)
{
    auto write = [&](std::size_t from, std::size_t to) {
        const std::size_t k = from - first;
        if (xStride == 1)
            writePairs<1>(piece + 2 * k, x + k, y + k, to - from);
        else
            writePairs<2>(piece + 2 * k, x + 2 * k, y + k, to - from);
    };
    const std::size_t end = std::min(last, m_builder.m_points);
    std::size_t from = std::min((first + kFanOut - 1) / kFanOut * kFanOut, end);
    const std::size_t to = end < m_builder.m_points ? std::max(from, end / kFanOut * kFanOut) : end;
    // What is not read is only written.
    write(first, from);
    write(to, last);
    if (from >= to)
        return;
    Range& s = rangeFrom(from);
    const std::size_t k = from - first;
    Block* const blocks = m_builder.m_blocks.data() + from / kFanOut;
    Group* const groups = m_builder.m_groups.data() + from / kGroupPoints;
    if (xStride == 1)
        writePiece<1>(piece + 2 * k, x + k, y + k, to - from, s.totals, blocks, groups, m_lastX);
    else
        writePiece<2>(piece + 2 * k, x + 2 * k, y + k, to - from, s.totals, blocks, groups, m_lastX);
    s.last = to;
    m_builder.makeAbove(s.first, s.last, from);
}

CurveSummary CurveSummary::Builder::finish()
{
    CurveSummary s;
    s.points = m_points;
    if (m_points == 0)
        return s;
    // The points no range covered: whole blocks between the ranges
    // (their ends lie on block bounds), and the rest at the end.
    std::sort(m_ranges.begin(), m_ranges.end(),
              [](const Range& a, const Range& b) { return a.first < b.first; });
    std::vector<Range> all;
    std::size_t at = 0;
    for (const Range& t : m_ranges) {
        if (t.first > at)
            all.push_back({at, t.first, scanRange(m_xy, at, t.first, m_blocks.data(), m_groups.data())});
        all.push_back(t);
        at = t.last;
    }
    if (at < m_points)
        all.push_back({at, m_points, scanRange(m_xy, at, m_points, m_blocks.data(), m_groups.data())});
    Totals total = all.front().totals;
    for (std::size_t k = 1; k < all.size(); ++k) {
        total.merge(all[k].totals);
        // Each range checked its own order; the seams are left.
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
        // The blocks of level 1 and of half level 0 that no range held
        // whole are made here; the others were made by their range.
        auto makeMissing = [&](std::vector<Block>& out, const std::vector<unsigned char>& made, std::size_t group) {
            for (std::size_t b = 0; b < out.size(); ++b)
                if (!made[b])
                    out[b] = upperBlock(m_blocks, group, b);
        };
        makeMissing(m_above, m_aboveMade, kAboveGroup);
        makeMissing(m_half, m_halfMade, kHalfGroup);
        s.levels.push_back(std::move(m_blocks));
        for (std::size_t level = 1; m_points / blockPoints(level) > 0; ++level) {
            if (level == 1) {
                s.levels.push_back(std::move(m_above));
                continue;
            }
            const std::vector<Block>& below = s.levels.back();
            std::vector<Block> next(m_points / blockPoints(level));
            for (std::size_t b = 0; b < next.size(); ++b)
                next[b] = combine(below.data() + b * kFanOut, kFanOut, blockPoints(level - 1));
            s.levels.push_back(std::move(next));
        }
        s.halfLevels.push_back(std::move(m_half));
        for (std::size_t level = 1; level < s.levels.size() && m_points / halfBlockPoints(level) > 0; ++level) {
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
    // Ranges of about a million points, on bounds of level 1, so that each
    // task makes the blocks above its own.
    const std::size_t grain = std::max<std::size_t>(1, (std::size_t(1) << 20) / blockPoints(1)) * blockPoints(1);
    kro::parallelForRanges(points, grain, [&](std::size_t first, std::size_t last) { builder.scan(first, last); });
    return builder.finish();
}
