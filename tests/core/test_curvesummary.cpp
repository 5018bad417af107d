// The summary of a curve's values: extremes, the order of x and the blocks
// of the level-of-detail pyramid against plain loops over the definition;
// built once per version of the values and shared by their copies.
#include "core/curvedata.h"
#include "core/curvesummary.h"
#include "support/summarybits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
using Extent = CurveSummary::Extent;

void expectExtent(const Extent& e, bool any, double lo = 0, double hi = 0, const char* what = "")
{
    EXPECT_EQ(e.any, any) << what;
    if (any && e.any) {
        EXPECT_EQ(e.min, lo) << what;
        EXPECT_EQ(e.max, hi) << what;
    }
}

// A curve given by its point k's x and y.
struct CurveCase {
    const char* name;
    double (*x)(std::size_t);
    double (*y)(std::size_t);
};

struct ExtremesCase {
    const char* name;
    std::vector<double> xy;
    bool anyX;
    double x0, x1;
    bool anyY;
    double y0, y1;
    bool ascending, allXFinite;
};

TEST(CurveSummary, ExtremesSkipValuesThatAreNotFinite)
{
    const ExtremesCase cases[] = {
        {"empty", {}, false, 0, 0, false, 0, 0, true, true},
        {"one point", {2, -3}, true, 2, 2, true, -3, -3, true, true},
        {"plain", {0, 5, 1, -2, 2, 7, 3, 1}, true, 0, 3, true, -2, 7, true, true},
        {"undefined and infinite y", {0, kNaN, 1, kInf, 2, -kInf, 3, 4}, true, 0, 3, true, 4, 4, true, true},
        {"undefined x", {kNaN, 1, 5, 2, -kInf, 3}, true, 5, 5, true, 1, 3, false, false},
        {"nothing finite", {kNaN, kNaN, kInf, -kInf}, false, 0, 0, false, 0, 0, false, false},
        {"x going back", {0, 0, 2, 0, 1, 0}, true, 0, 2, true, 0, 0, false, true},
        {"repeated x", {1, 0, 1, 0, 1, 0}, true, 1, 1, true, 0, 0, true, true},
    };
    for (const ExtremesCase& c : cases) {
        const CurveSummary s = CurveSummary::of(c.xy.data(), c.xy.size() / 2);
        expectExtent(s.x, c.anyX, c.x0, c.x1, c.name);
        expectExtent(s.y, c.anyY, c.y0, c.y1, c.name);
        EXPECT_EQ(s.xAscending, c.ascending) << c.name;
        EXPECT_EQ(s.allXFinite, c.allXFinite) << c.name;
    }
}

TEST(CurveSummary, MagnitudesLeaveOutZero)
{
    const std::vector<double> xy = {0, -0.5, -20, 0, 3, 100, 0.25, -kInf};
    const CurveSummary s = CurveSummary::of(xy.data(), 4);
    expectExtent(s.absX, true, 0.25, 20);
    expectExtent(s.absY, true, 0.5, 100);
    const std::vector<double> zeros = {0, 0, 0, 0};
    expectExtent(CurveSummary::of(zeros.data(), 2).absX, false);
}

// Random data with stretches of undefined values, in blocks and across them.
std::vector<double> randomData(std::size_t n, unsigned seed, bool ascending)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        v[2 * i] = ascending ? double(i) * 0.5 : u(rng) * 100;
        // Coarse values: ties between the extremes of a block.
        v[2 * i + 1] = std::round(u(rng) * 50);
        if ((i / 700) % 9 == 4)
            v[2 * i + 1] = kNaN; // whole blocks without a usable point
        if (i % 97 == 3)
            v[2 * i] = (i % 2) ? kInf : kNaN;
    }
    return v;
}

// One block by the definition: over the points with finite x and y.
CurveSummary::Block plainBlock(const std::vector<double>& v, std::size_t first, std::size_t count)
{
    CurveSummary::Block b{kInf, -kInf, kInf, -kInf, CurveSummary::kNone, CurveSummary::kNone, CurveSummary::kNone,
                          CurveSummary::kNone};
    for (std::size_t k = 0; k < count; ++k) {
        const double x = v[2 * (first + k)], y = v[2 * (first + k) + 1];
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        if (b.firstUsable == CurveSummary::kNone)
            b.firstUsable = std::uint32_t(k);
        b.lastUsable = std::uint32_t(k);
        b.xMin = std::min(b.xMin, x);
        b.xMax = std::max(b.xMax, x);
        if (y < b.yMin) {
            b.yMin = y;
            b.yMinAt = std::uint32_t(k);
        }
        if (y > b.yMax) {
            b.yMax = y;
            b.yMaxAt = std::uint32_t(k);
        }
    }
    return b;
}

TEST(CurveSummary, BlocksOfEveryLevelHoldTheirPointsExtremesAndWhereTheyLie)
{
    // 300,001 points: three levels, a partial block at the end of each.
    const std::size_t n = 300001;
    const std::vector<double> v = randomData(n, 3, false);
    const CurveSummary s = CurveSummary::of(v.data(), n);
    ASSERT_EQ(s.levels.size(), 3u);
    // The half levels: blocks of 512 and of 32768 points.
    ASSERT_EQ(s.halfLevels.size(), 2u);
    struct Kind {
        const char* name;
        const std::vector<std::vector<CurveSummary::Block>>& levels;
        std::size_t (*points)(std::size_t);
    };
    for (const Kind& kind : {Kind{"level", s.levels, [](std::size_t l) { return CurveSummary::blockPoints(l); }},
                             Kind{"half level", s.halfLevels,
                                  [](std::size_t l) { return CurveSummary::halfBlockPoints(l); }}}) {
        for (std::size_t level = 0; level < kind.levels.size(); ++level) {
            const std::size_t size = kind.points(level);
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(level));
            ASSERT_EQ(kind.levels[level].size(), n / size);
            for (std::size_t b = 0; b < kind.levels[level].size(); ++b) {
                const CurveSummary::Block want = plainBlock(v, b * size, size);
                const CurveSummary::Block& got = kind.levels[level][b];
                ASSERT_EQ(got.firstUsable, want.firstUsable) << "level " << level << " block " << b;
                if (want.firstUsable == CurveSummary::kNone)
                    continue;
                ASSERT_EQ(got.lastUsable, want.lastUsable) << "level " << level << " block " << b;
                ASSERT_EQ(got.xMin, want.xMin);
                ASSERT_EQ(got.xMax, want.xMax);
                ASSERT_EQ(got.yMin, want.yMin);
                ASSERT_EQ(got.yMax, want.yMax);
                ASSERT_EQ(got.yMinAt, want.yMinAt) << "level " << level << " block " << b;
                ASSERT_EQ(got.yMaxAt, want.yMaxAt) << "level " << level << " block " << b;
            }
        }
    }
    // Small curves have no levels.
    EXPECT_TRUE(CurveSummary::of(v.data(), CurveSummary::kLevelsFrom - 1).levels.empty());
}

TEST(CurveSummary, GroupsHoldTheExtremesOfTheirYOrMarkAValueThatIsNotFinite)
{
    // Groups of 16 points over the whole blocks of level 0: their y
    // extremes where every x and y of the group is finite, else marked to
    // be read point by point. Blocks read in one pass (finite, extremes
    // not zero) and point by point (a zero extreme, values not finite).
    const CurveCase cases[] = {
        {"finite", [](std::size_t k) { return double(k); },
         [](std::size_t k) { return std::sin(double(k) * 0.37) * 3.0 + double(k % 5); }},
        {"zero extremes of groups, not of blocks", [](std::size_t k) { return double(k); },
         [](std::size_t k) { return k % 64 == 7 ? -5.0 : k % 64 == 60 ? 5.0 : k % 16 == 3 ? -0.0 : double(k % 4); }},
        {"zero extremes of blocks", [](std::size_t k) { return double(k); },
         [](std::size_t k) { return k % 16 == 9 ? 0.0 : 1.0 + double(k % 7); }},
        {"undefined and infinite y", [](std::size_t k) { return double(k); },
         [](std::size_t k) {
             return k % 101 == 50 ? kNaN : k % 233 == 17 ? -kInf : k % 311 == 2 ? kInf : double(k % 13) - 6.5;
         }},
        {"undefined and infinite x",
         [](std::size_t k) { return k % 89 == 4 ? kNaN : k % 157 == 30 ? kInf : 0.5 * double(k); },
         [](std::size_t k) { return double(k % 11) + 0.25; }},
    };
    const std::size_t n = CurveSummary::kLevelsFrom + 37; // a partial block at the end
    for (const CurveCase& c : cases) {
        std::vector<double> v(2 * n);
        for (std::size_t k = 0; k < n; ++k) {
            v[2 * k] = c.x(k);
            v[2 * k + 1] = c.y(k);
        }
        const CurveSummary s = CurveSummary::of(v.data(), n);
        ASSERT_EQ(s.groups.size(), n / 64 * 4) << c.name;
        for (std::size_t g = 0; g < s.groups.size(); ++g) {
            double lo = kInf, hi = -kInf;
            bool finite = true;
            for (std::size_t k = 16 * g; k < 16 * g + 16; ++k) {
                finite = finite && std::isfinite(v[2 * k]) && std::isfinite(v[2 * k + 1]);
                lo = std::min(lo, v[2 * k + 1]);
                hi = std::max(hi, v[2 * k + 1]);
            }
            const CurveSummary::Group& got = s.groups[g];
            ASSERT_EQ(got.allFinite(), finite) << c.name << ", group " << g;
            if (finite) {
                EXPECT_EQ(got.yMin, lo) << c.name << ", group " << g;
                EXPECT_EQ(got.yMax, hi) << c.name << ", group " << g;
            }
        }
    }
    // Small curves have no groups.
    const std::vector<double> small(2 * 100, 1.0);
    EXPECT_TRUE(CurveSummary::of(small.data(), 100).groups.empty());
}

TEST(CurveSummary, ReadOnSeveralThreadsGivesWhatOneLoopGives)
{
    // Large enough to be shared among threads; the order of x breaks
    // exactly at the seam between two of them in the second case.
    const std::size_t n = std::size_t(3) << 20;
    std::vector<double> v(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        v[2 * i] = double(i);
        v[2 * i + 1] = std::sin(double(i) * 1e-3) * double(i % 1000);
    }
    v[2 * 123457 + 1] = -1e6;
    v[2 * (n - 5) + 1] = 2e6;
    const CurveSummary s = CurveSummary::of(v.data(), n);
    expectExtent(s.x, true, 0, double(n - 1));
    expectExtent(s.y, true, -1e6, 2e6);
    EXPECT_TRUE(s.xAscending);
    EXPECT_EQ(s.levels[0][123457 / 64].yMinAt, 123457u % 64);
    EXPECT_EQ(s.levels.back().size(), n / CurveSummary::blockPoints(s.levels.size() - 1));

    for (std::size_t seam : {n / 2, n / 3, 2 * n / 3}) {
        std::vector<double> w = v;
        // Align to a block: stretches start on block boundaries.
        const std::size_t at = seam / 64 * 64;
        w[2 * at] = w[2 * at - 2] - 1;
        EXPECT_FALSE(CurveSummary::of(w.data(), n).xAscending) << at;
    }
}

// A summary built in stretches (as a loader's workers sum up the points
// each wrote) is the one read in one go, whatever the stretches: out of
// order, not on block bounds, with points no stretch covers, and with x
// going back right where a stretch starts.
TEST(CurveSummaryBuilder, StretchesInAnyOrderGiveTheSummaryOfTheWhole)
{
    const std::size_t n = 300001;
    std::vector<double> clean(2 * n);
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        clean[2 * i] = double(i) * 0.5;
        clean[2 * i + 1] = (i / 500) % 7 == 3 ? kNaN : std::round(u(rng) * 50);
    }
    // 99990 rounds up to the block bound 100032, where that stretch starts.
    std::vector<double> back = clean;
    back[2 * 100032] = back[2 * 100031] - 1;
    const struct {
        const char* name;
        const std::vector<double>& xy;
    } data[] = {{"ascending", clean}, {"x back at a seam", back}, {"undefined x", randomData(n, 5, false)}};

    using Stretches = std::vector<std::pair<std::size_t, std::size_t>>;
    const struct {
        const char* name;
        Stretches stretches;
    } splits[] = {
        {"none", {}},
        {"whole", {{0, n}}},
        {"out of order, off the bounds", {{200000, n}, {0, 99990}, {99990, 200000}}},
        {"with gaps", {{10, 50}, {70, 140000}, {250000, 260000}}},
        {"the end only", {{299999, n}}},
    };
    for (const auto& d : data) {
        const CurveSummary whole = CurveSummary::of(d.xy.data(), n);
        for (const auto& split : splits) {
            CurveSummary::Builder b(d.xy.data(), n);
            for (const auto& [first, last] : split.stretches)
                b.scan(first, last);
            EXPECT_TRUE(b.finish() == whole) << d.name << ", " << split.name;
        }
    }
    EXPECT_FALSE(CurveSummary::of(back.data(), n).xAscending);

    // A curve too small for levels.
    CurveSummary::Builder small(clean.data(), 100);
    small.scan(30, 100);
    EXPECT_TRUE(small.finish() == CurveSummary::of(clean.data(), 100));
}

// Runs that read the points piece by piece as they are written (from a
// copy: each piece from where it was handed, here a scratch buffer) give
// the summary of the whole: pieces off the block bounds, a gap in a run,
// x going back where one piece of a run ends and the next begins, and the
// last piece ending at the end.
TEST(CurveSummaryBuilder, RunsOfPiecesGiveTheSummaryOfTheWhole)
{
    const std::size_t n = 70001;
    std::vector<double> xy(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        xy[2 * i] = double(i) * 0.25;
        xy[2 * i + 1] = std::sin(double(i) * 0.01) * 4;
    }
    // Where a piece of a run ends and the next begins, on a block bound.
    std::vector<double> back = xy;
    back[2 * 10240] = back[2 * 10239] - 1;
    using Pieces = std::vector<std::pair<std::size_t, std::size_t>>;
    const struct {
        const char* name;
        std::vector<Pieces> runs;
    } layouts[] = {
        {"one run in blocks of 512", {[&] {
             Pieces p;
             for (std::size_t f = 0; f < n; f += 512)
                 p.push_back({f, std::min(n, f + 512)});
             return p;
         }()}},
        {"pieces off the bounds", {{{0, 10240}, {10240, 20500}, {20500, 20510}}, {{20510, 40000}, {40000, n}}}},
        {"a gap inside a run", {{{100, 5000}, {9000, 30000}, {30000, 30001}}, {{60000, n}}}},
        {"runs in any order", {{{35000, n}}, {{0, 35000}}}},
    };
    for (const std::vector<double>* d : {&xy, &back}) {
        const CurveSummary whole = CurveSummary::of(d->data(), n);
        for (const auto& layout : layouts) {
            CurveSummary::Builder b(d->data(), n);
            for (const Pieces& pieces : layout.runs) {
                CurveSummary::Builder::Run run(b);
                for (const auto& [first, last] : pieces) {
                    const std::vector<double> piece(d->begin() + std::ptrdiff_t(2 * first),
                                                    d->begin() + std::ptrdiff_t(2 * last));
                    run.scan(piece.data(), first, last);
                }
            }
            EXPECT_TRUE(b.finish() == whole) << layout.name << (d == &back ? ", x back" : "");
        }
    }
    EXPECT_FALSE(CurveSummary::of(back.data(), n).xAscending);
}

TEST(CurveValuesSummary, BuiltOnceSharedByCopiesDroppedByAChange)
{
    CurveValues a(std::vector<double>{0, 1, 1, 5, 2, 3});
    EXPECT_EQ(a.builtSummary(), nullptr);
    const CurveSummary* first = &a.summary();
    EXPECT_EQ(first->y.max, 5);
    EXPECT_EQ(&a.summary(), first) << "asked again: the same summary";

    CurveValues copy = a;
    EXPECT_EQ(copy.builtSummary(), first) << "a copy shares the summary with the values";

    // A change through the copy splits it off with no summary; the original keeps its own.
    copy.mut()[3] = 9;
    EXPECT_EQ(copy.builtSummary(), nullptr);
    EXPECT_EQ(copy.summary().y.max, 9);
    EXPECT_EQ(a.summary().y.max, 5);

    // A change to values held alone drops the summary.
    a.mut()[1] = -4;
    EXPECT_EQ(a.builtSummary(), nullptr);
    EXPECT_EQ(a.summary().y.min, -4);
    a.push_back(7);
    a.push_back(20);
    EXPECT_EQ(a.summary().y.max, 20);
    EXPECT_EQ(a.summary().points, 4u);

    // Writes through a reference kept from an earlier mut(): changed().
    std::vector<double>& kept = a.mut();
    EXPECT_EQ(a.summary().x.max, 7);
    kept[6] = 70;
    a.changed();
    EXPECT_EQ(a.summary().x.max, 70);

    EXPECT_EQ(CurveValues().summary().points, 0u);
}

TEST(CurveValuesSummary, ThreadsAskingAtOnceGetOneSummary)
{
    std::vector<double> v(2 * 200000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = double(i % 1013);
    const CurveValues values(std::move(v));
    std::vector<const CurveSummary*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] { seen[t] = &values.summary(); });
    for (std::thread& t : threads)
        t.join();
    for (const CurveSummary* s : seen)
        EXPECT_EQ(s, values.builtSummary());
    EXPECT_EQ(values.summary().y.max, 1012);
}

} // namespace

namespace {

// The same value, zero's sign included.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

TEST(CurveSummary, FiniteBlocksGiveWhatThePointByPointDefinitionGives)
{
    // Blocks of finite points read in one pass where their extremes are
    // not zero; the first of equal extremes (and of -0 and +0) counts.
    const CurveCase cases[] = {
        {"ties of extremes", [](std::size_t k) { return double(k); },
         [](std::size_t k) { return double(int(k % 5) - 2) * 1.5; }},
        {"zero the smallest y, -0 first", [](std::size_t k) { return double(k); },
         [](std::size_t k) { return k % 13 == 2 ? -0.0 : k % 13 == 9 ? 0.0 : 1.0 + double(k % 3); }},
        {"zero the smallest y, +0 first", [](std::size_t k) { return double(k); },
         [](std::size_t k) { return k % 13 == 2 ? 0.0 : k % 13 == 9 ? -0.0 : 1.0 + double(k % 3); }},
        {"zero the largest x", [](std::size_t k) { return k % 64 == 10 ? 0.0 : k % 64 == 20 ? -0.0 : -double(k + 1); },
         [](std::size_t k) { return double(k % 17) - 8.5; }},
        {"x back inside a block", [](std::size_t k) { return k == 100 ? 50.0 : double(k); },
         [](std::size_t k) { return 2.0 + double(k % 9); }},
        {"x back at a block's first point", [](std::size_t k) { return k == 128 ? 0.5 : double(k); },
         [](std::size_t k) { return 2.0 + double(k % 9); }},
        {"magnitudes around zero", [](std::size_t k) { return double(k) - 100.0; },
         [](std::size_t k) { return k % 2 ? -1e-300 * double(k) : 3.0; }},
    };
    // Partial blocks at the end of each length: 9, 6 and 3 points.
    for (const std::size_t n : {5 * 64 + 9, 3 * 64 + 6, 64 + 3})
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(std::to_string(n) + " points");
        std::vector<double> v(2 * n);
        for (std::size_t k = 0; k < n; ++k) {
            v[2 * k] = c.x(k);
            v[2 * k + 1] = c.y(k);
        }
        // The totals by the definition, in point order.
        double xLo = kInf, xHi = -kInf, yLo = kInf, yHi = -kInf, axLo = kInf, axHi = -kInf, ayLo = kInf, ayHi = -kInf;
        bool ascending = true;
        for (std::size_t k = 0; k < n; ++k) {
            const double x = v[2 * k], y = v[2 * k + 1];
            xLo = x < xLo ? x : xLo;
            xHi = x > xHi ? x : xHi;
            yLo = y < yLo ? y : yLo;
            yHi = y > yHi ? y : yHi;
            axLo = std::fabs(x) > 0 && std::fabs(x) < axLo ? std::fabs(x) : axLo;
            axHi = std::max(axHi, std::fabs(x));
            ayLo = std::fabs(y) > 0 && std::fabs(y) < ayLo ? std::fabs(y) : ayLo;
            ayHi = std::max(ayHi, std::fabs(y));
            ascending = ascending && (k == 0 || !(x < v[2 * k - 2]));
        }
        // Whole and one partial block, on one thread and in two stretches.
        CurveSummary::Builder twice(v.data(), n);
        twice.scan(128, n);
        twice.scan(0, 128);
        const CurveSummary summaries[] = {CurveSummary::of(v.data(), n), twice.finish()};
        for (const CurveSummary& s : summaries) {
            EXPECT_TRUE(sameBits(s.x.min, xLo) && sameBits(s.x.max, xHi)) << c.name;
            EXPECT_TRUE(sameBits(s.y.min, yLo) && sameBits(s.y.max, yHi)) << c.name;
            EXPECT_TRUE(sameBits(s.absX.min, axLo) && sameBits(s.absX.max, axHi)) << c.name;
            EXPECT_TRUE(sameBits(s.absY.min, ayLo) && sameBits(s.absY.max, ayHi)) << c.name;
            EXPECT_EQ(s.xAscending, ascending) << c.name;
        }
        // Blocks are kept only for long curves: the points again, followed
        // by ordinary ones.
        std::vector<double> longer(2 * CurveSummary::kLevelsFrom);
        std::copy(v.begin(), v.end(), longer.begin());
        for (std::size_t k = n; k < CurveSummary::kLevelsFrom; ++k)
            longer[2 * k] = longer[2 * k + 1] = 1e9 + double(k);
        const CurveSummary s = CurveSummary::of(longer.data(), CurveSummary::kLevelsFrom);
        for (std::size_t b = 0; b < n / 64; ++b) {
            const CurveSummary::Block want = plainBlock(longer, b * 64, 64);
            const CurveSummary::Block& got = s.levels[0][b];
            EXPECT_TRUE(sameBits(got.xMin, want.xMin) && sameBits(got.xMax, want.xMax)) << c.name << " block " << b;
            EXPECT_TRUE(sameBits(got.yMin, want.yMin) && sameBits(got.yMax, want.yMax)) << c.name << " block " << b;
            EXPECT_EQ(got.yMinAt, want.yMinAt) << c.name << " block " << b;
            EXPECT_EQ(got.yMaxAt, want.yMaxAt) << c.name << " block " << b;
            EXPECT_EQ(got.firstUsable, want.firstUsable) << c.name << " block " << b;
            EXPECT_EQ(got.lastUsable, want.lastUsable) << c.name << " block " << b;
        }
    }
}

TEST(CurveSummaryBuilder, WritingWhileReadingGivesWhatReadingTheWrittenPointsGives)
{
    // Points handed as columns (x every value or every second one, y every
    // value) are written as pairs and summed up in the same pass: the pairs
    // and, to the bit, the summary of reading the written pairs, for
    // blocks the one pass takes (finite, no y of zero, no x extreme of
    // zero) and the others, in pieces on and off the block bounds.
    const CurveCase cases[] = {
        {"plain", [](std::size_t k) { return double(k) * 0.5; },
         [](std::size_t k) { return std::sin(double(k) * 0.01) * 4 + 5; }},
        {"y across zero, ties of extremes", [](std::size_t k) { return double(k); },
         [](std::size_t k) { return double(int(k % 5) - 2) * 1.5 + 0.25; }},
        {"zeros of y, -0 and +0", [](std::size_t k) { return double(k); },
         [](std::size_t k) { return k % 13 == 2 ? -0.0 : k % 13 == 9 ? 0.0 : 1.0 + double(k % 3); }},
        {"zeros of y inside the extremes", [](std::size_t k) { return double(k); },
         [](std::size_t k) {
             return k % 7 == 2 ? -0.0 : k % 7 == 5 ? 0.0 : k % 64 == 40 ? -5.0 : k % 64 == 41 ? 9.0 : 1.0;
         }},
        {"x across zero, zero x extreme", [](std::size_t k) { return k % 64 == 10 ? 0.0 : double(k % 64) - 20.0; },
         [](std::size_t k) { return double(k % 17) - 8.5; }},
        {"x back", [](std::size_t k) { return k % 100 == 7 ? 3.0 : k % 128 == 0 ? -1.0 : double(k); },
         [](std::size_t k) { return 2.0 + double(k % 9); }},
        {"not finite", [](std::size_t k) { return k % 211 == 5 ? kInf : double(k); },
         [](std::size_t k) { return k % 97 == 3 ? kNaN : k % 101 == 50 ? -kInf : double(k % 7) + 1.0; }},
        {"tiny magnitudes", [](std::size_t k) { return double(k) - 100.0; },
         [](std::size_t k) { return k % 2 ? -1e-300 * double(k + 1) : 3.0; }},
    };
    using Pieces = std::vector<std::pair<std::size_t, std::size_t>>;
    for (const std::size_t n : {CurveSummary::kLevelsFrom + 3 * 64 + 9, std::size_t(64 + 3)})
    for (const CurveCase& c : cases) {
        std::vector<double> xs(2 * n), ys(n), xy(2 * n);
        for (std::size_t k = 0; k < n; ++k) {
            xy[2 * k] = xs[2 * k] = c.x(k);
            xs[2 * k + 1] = 1e300; // never read
            xy[2 * k + 1] = ys[k] = c.y(k);
        }
        Pieces blocks, off = {{0, n / 7}, {n / 7, n / 2}, {n / 2, n}};
        for (std::size_t f = 0; f < n; f += 512)
            blocks.push_back({f, std::min(n, f + 512)});
        for (const Pieces& pieces : {blocks, off})
        for (const std::size_t stride : {std::size_t(1), std::size_t(2)}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(n)
                         + " points, " + std::to_string(pieces.size()) + " pieces, x stride "
                         + std::to_string(stride));
            std::vector<double> x(n);
            for (std::size_t k = 0; k < n; ++k)
                x[k] = xs[2 * k];
            const double* xColumn = stride == 1 ? x.data() : xs.data();
            std::vector<double> written(2 * n, 7.0), read = xy;
            CurveSummary::Builder both(written.data(), n), after(read.data(), n);
            {
                CurveSummary::Builder::Run runBoth(both), runAfter(after);
                for (const auto& [first, last] : pieces) {
                    runBoth.writeAndScan(written.data() + 2 * first, xColumn + stride * first, stride,
                                         ys.data() + first, first, last);
                    runAfter.scan(read.data() + 2 * first, first, last);
                }
            }
            for (std::size_t i = 0; i < 2 * n; ++i)
                ASSERT_TRUE(sameBits(written[i], xy[i])) << "value " << i;
            const CurveSummary s = both.finish();
            EXPECT_TRUE(summarybits::sameSummary(s, after.finish()));
            EXPECT_TRUE(s == CurveSummary::of(xy.data(), n));
        }
    }
}
