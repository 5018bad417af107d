#include "core/curvewalks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <stdexcept>
#include <vector>

using V = std::vector<double>;
using Points = std::vector<PointXY>;

namespace {
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

CurveMap oneCurve(const V& values)
{
    CurveMap m;
    m[0] = CurveData(values);
    return m;
}
} // namespace

TEST(Crossings, Examples)
{
    struct Case {
        const char* name;
        V points;
        double level;
        int axis;
        Points want;
    } cases[] = {
        {"up and down", {0, 0, 1, 2, 2, 0}, 1, 1, {{0.5, 1}, {1.5, 1}}},
        {"touch counts twice", {0, 0, 1, 1, 2, 0}, 1, 1, {{1, 1}, {1, 1}}},
        {"x axis", {0, 0, 1, 10}, 0.5, 0, {{0.5, 5}}},
        {"first point on the level never counts", {0, 1, 1, 0.5}, 1, 1, {}},
        // A flat run lying on the level gives its own points, never 0/0.
        {"flat on level", {0, 0, 1, 1, 2, 1, 3, 0}, 1, 1, {{1, 1}, {2, 1}}},
        {"equal x on the x axis", {0, 0, 1, 5, 1, 6, 2, 7}, 1, 0, {{1, 5}, {1, 6}, {1, 6}}},
        // Not-a-number points are passed over; the crossing is interpolated
        // from the last point that had a value.
        {"nan inside", {0, 0, 1, kNan, 2, 2}, 1, 1, {{1, 1}}},
        {"nan first", {0, kNan, 1, 0, 2, 2}, 1, 1, {{1.5, 1}}},
    };
    for (const Case& c : cases) {
        const Points got = crossings(oneCurve(c.points), 0, c.level, c.axis);
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].first, c.want[i].first) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(got[i].second, c.want[i].second) << c.name << " " << i;
        }
    }
}

TEST(Crossings, Selection)
{
    CurveMap m;
    m[3] = CurveData(V{0, 0, 1, 2});
    m[1] = CurveData(V{0, 2, 1, 0});
    const Points all = crossings(m, ALL_CURVES, 1, 1);
    ASSERT_EQ(all.size(), 2u); // curve 1 first, then curve 3
    EXPECT_EQ(all[0], (PointXY{0.5, 1}));
    EXPECT_EQ(all[1], (PointXY{0.5, 1}));
    EXPECT_TRUE(crossings(m, 7, 1, 1).empty());
    EXPECT_EQ(crossings(m, 3, 1, 1).size(), 1u);
}

TEST(DistanceToSegment, Examples)
{
    PointXY foot{-9, -9};
    EXPECT_DOUBLE_EQ(distanceToSegment({0, 0}, {2, 0}, {1, 1}, &foot), 1);
    EXPECT_EQ(foot, (PointXY{1, 0}));

    foot = {-9, -9};
    EXPECT_EQ(distanceToSegment({0, 0}, {2, 0}, {3, 1}, &foot), -1);
    EXPECT_EQ(foot, (PointXY{-9, -9}));
    EXPECT_EQ(distanceToSegment({0, 0}, {2, 0}, {-1, 1}), -1);

    EXPECT_DOUBLE_EQ(distanceToSegment({0, 0}, {0, 2}, {0, 1}, &foot), 0);
    EXPECT_EQ(foot, (PointXY{0, 1}));
    EXPECT_DOUBLE_EQ(distanceToSegment({0, 0}, {0, 2}, {0.5, 1.5}, &foot), 0.5);
    EXPECT_EQ(foot, (PointXY{0, 1.5}));

    EXPECT_NEAR(distanceToSegment({0, 0}, {2, 2}, {0, 2}, &foot), std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(foot.first, 1, 1e-15);
    EXPECT_NEAR(foot.second, 1, 1e-15);

    EXPECT_TRUE(std::isnan(distanceToSegment({1, 1}, {1, 1}, {2, 2})));
}

TEST(Sort, StableByXWithNanLast)
{
    V p = {2, 1, 1, 2, 2, 3};
    sortPointsByX(p);
    EXPECT_EQ(p, (V{1, 2, 2, 1, 2, 3}));

    V withNan = {kNan, 1, 3, 2, 1, 3, kNan, 4, 2, 5};
    sortPointsByX(withNan);
    EXPECT_EQ(V(withNan.begin(), withNan.begin() + 6), (V{1, 3, 2, 5, 3, 2}));
    EXPECT_TRUE(std::isnan(withNan[6]));
    EXPECT_EQ(withNan[7], 1);
    EXPECT_TRUE(std::isnan(withNan[8]));
    EXPECT_EQ(withNan[9], 4);

    V empty;
    sortPointsByX(empty);
    EXPECT_TRUE(empty.empty());
    V odd = {1, 2, 3};
    EXPECT_THROW(sortPointsByX(odd), std::runtime_error);

    CurveMap m;
    m[0] = CurveData(V{3, 0, 1, 0});
    m[1] = CurveData(V{});
    m[2] = CurveData(V{9, 9, 8, 8});
    sortCurvesByX(m, 0);
    EXPECT_EQ(m[0].values, (V{1, 0, 3, 0}));
    EXPECT_EQ(m[2].values, (V{9, 9, 8, 8}));
    sortCurvesByX(m, ALL_CURVES);
    EXPECT_EQ(m[2].values, (V{8, 8, 9, 9}));
    EXPECT_TRUE(m[1].values.empty());
    sortCurvesByX(m, 5);
}

TEST(Spacings, XSpacingsAndYDifferences)
{
    CurveMap m;
    m[0] = CurveData(V{0, 0, 1, 0, 3, 0});
    m[1] = CurveData(V{});
    m[2] = CurveData(V{10, 0, 11, 0});
    m[3] = CurveData(V{50, 1});
    EXPECT_EQ(xSpacings(m, 0), (V{1, 2}));
    EXPECT_EQ(xSpacings(m, ALL_CURVES), (V{1, 2, 1}));
    EXPECT_TRUE(xSpacings(m, 1).empty());
    EXPECT_TRUE(xSpacings(m, 9).empty());
    EXPECT_TRUE(xSpacings(CurveMap{}, ALL_CURVES).empty());

    EXPECT_EQ(yDifferences({0, 1, 1, 4, 2, 9}), (V{3, 5}));
    EXPECT_TRUE(yDifferences({0, 1}).empty());
    EXPECT_TRUE(yDifferences({}).empty());
}

TEST(AlignByX, InterpolatesInsideTheSourceOnly)
{
    struct Case {
        const char* name;
        V source, referenceX;
        V want;
    } cases[] = {
        {"example", {0, 0, 10, 10}, {-5, 0, 5, 10, 15}, {0, 0, 5, 5, 10, 10}},
        {"empty source", {}, {0, 1}, {}},
        // A source of one point gives its value at its own x, as
        // numpy.interp(1, [1], [1]) = 1 (and nothing beside it).
        {"one source point", {1, 1}, {0, 1, 1, 2}, {1, 1, 1, 1}},
        {"reference before source", {5, 0, 6, 1}, {0, 1, 2}, {}},
        {"empty reference", {0, 0, 1, 1}, {}, {}},
        {"duplicate source x", {0, 0, 1, 4, 1, 6, 2, 8}, {1, 1.5}, {1, 4, 1.5, 7}},
        // At a source x its own value, exactly (ny - (ny - cy) is not cy:
        // 0, 0.09999999999999998, 0.12340000000000018).
        {"first value tiny", {0, 1e-20, 1, 5}, {0, 0.5, 1}, {0, 1e-20, 0.5, 2.5, 1, 5}},
        {"first value 0.1", {0, 0.1, 1, 0.7, 2, 0.7}, {0, 1, 1.5}, {0, 0.1, 1, 0.7, 1.5, 0.7}},
        {"four-digit values", {0, 0.1234, 1, 7.391, 2, 12.34, 3, 56.78}, {0, 2}, {0, 0.1234, 2, 12.34}},
        // Between values of opposite sign near the largest double: their
        // mean, not an overflow; x values whose distance overflows.
        {"huge values of both signs", {0, -1e308, 1, 1e308}, {0, 0.5, 1}, {0, -1e308, 0.5, 0, 1, 1e308}},
        {"x far apart", {-1e308, 2, 1e308, 4}, {-1e308, 0, 1e308}, {-1e308, 2, 0, 3, 1e308, 4}},
        {"largest values", {0, 1.7976931348623157e308, 4, 1.7976931348623157e308}, {1},
         {1, 1.7976931348623157e308}},
        // An infinite value: infinite on both sides of it, the others as they are.
        {"an infinite value", {0, 1, 1, kInf, 2, 3}, {0, 0.5, 1, 1.5, 2}, {0, 1, 0.5, kInf, 1, kInf, 1.5, kInf, 2, 3}},
    };
    for (const Case& c : cases) {
        V ref;
        for (double x : c.referenceX) {
            ref.push_back(x);
            ref.push_back(0);
        }
        V out;
        alignByX(ExpressionInput::over(c.source), ExpressionInput::over(ref), out);
        EXPECT_EQ(out, c.want) << c.name;
    }
}

// A source that holds an x more than once, read as numpy.interp reads it:
// at that x its last point there, just before it the line to its first.
// numpy.interp([0, 0.5, 0.999, 1, 1.5, 2, 2.5, 3], [0, 1, 1, 1, 2, 3, 3],
// [0, 10, 20, 30, 40, 50, 60]) = [0, 5, 9.99, 30, 35, 40, 45, 60]; a
// source beginning with a repeated x gives its last there too.
TEST(AlignByX, RepeatedSourceXGiveTheirLastPointAsNumpyInterp)
{
    struct Case {
        const char* name;
        V source, referenceX, wantY;
    } cases[] = {
        {"repeats inside and at the end", {0, 0, 1, 10, 1, 20, 1, 30, 2, 40, 3, 50, 3, 60},
         {0, 0.5, 0.999, 1, 1.5, 2, 2.5, 3}, {0, 5, 9.99, 30, 35, 40, 45, 60}},
        {"repeats first", {1, 7, 1, 8, 2, 9}, {1, 1.5, 2}, {8, 8.5, 9}},
        {"a reference x held twice", {0, 0, 1, 10, 1, 20, 2, 40}, {1, 1, 2}, {20, 20, 40}},
    };
    for (const Case& c : cases) {
        V ref;
        for (double x : c.referenceX)
            ref.insert(ref.end(), {x, 0});
        V out;
        alignByX(ExpressionInput::over(c.source), ExpressionInput::over(ref), out, true);
        ASSERT_EQ(out.size(), 2 * c.wantY.size()) << c.name;
        for (std::size_t i = 0; i < c.wantY.size(); ++i) {
            EXPECT_EQ(out[2 * i], c.referenceX[i]) << c.name << " " << i;
            EXPECT_NEAR(out[2 * i + 1], c.wantY[i], 1e-12) << c.name << " " << i;
        }
    }
}

TEST(RepeatedX, PointsAtAnXMetBefore)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        V points;
        bool ascending;
        std::size_t repeated;
    } cases[] = {
        {"every x differs", {0, 1, 1, 1, 2, 1}, true, 0},
        {"in order", {0, 1, 1, 1, 1, 2, 1, 3, 2, 1}, true, 2},
        {"out of order", {2, 1, 1, 1, 2, 5, 0, 1, 1, 3}, false, 2},
        {"NaN x are not counted", {nan, 1, 1, 2, nan, 3}, false, 0},
        {"infinite x", {kInf, 1, 0, 1, kInf, 2}, false, 1},
        {"no point", {}, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(repeatedXCount(c.points.data(), c.points.size() / 2, c.ascending), c.repeated) << c.name;
}

// Values at the ends of the double range, each from exact arithmetic
// (Python's fractions over the doubles as given), to an ulp: between
// subnormal values the share of the way is taken before the rise is
// scaled (the rise times the offset alone would be subnormal before the
// division, 268 ulp off); a segment whose x span overflows is halved, not
// held at its left value; and a segment's value is the same whether or not
// another segment of the curve needs the careful way.
TEST(AlignByX, ValuesNearTheEndsOfTheDoubleRangeToAnUlp)
{
    // A segment that takes the careful way (the rise from -1e308 to 1e308
    // overflows), appended to a source, and a reference point on it.
    const V careful = {1.5e308, -1e308, 1.6e308, 1e308};
    struct Case {
        const char* name;
        V source;
        double x, exact;
    } cases[] = {
        {"subnormal values", {0, 0, 0.001, 1e-313}, 0.0007, 7e-314},  // numpy.interp: 7e-314
        {"subnormal values, falling", {0, 1e-320, 0.001, 5e-321}, 0.0002, 9e-321},
        {"x span past the largest double", {-1e308, 0, 1e308, 1}, 0, 0.5},  // numpy.interp: 0.0
        {"ordinary values", {0, 0.1, 1, 0.7}, 0.3, 0.27999999999999997},
    };
    for (const Case& c : cases) {
        for (bool withCareful : {false, true}) {
            V source = c.source;
            if (withCareful)
                source.insert(source.end(), careful.begin(), careful.end());
            const V ref = {c.x, 0, 1.55e308, 0};
            V out;
            alignByX(ExpressionInput::over(source), ExpressionInput::over(ref), out);
            ASSERT_EQ(out.size(), withCareful ? 4u : 2u) << c.name;
            const double ulp = std::nextafter(std::fabs(c.exact), INFINITY) - std::fabs(c.exact);
            EXPECT_LE(std::fabs(out[1] - c.exact), ulp)
                << c.name << (withCareful ? " (with a careful segment)" : "") << ": " << std::setprecision(17)
                << out[1];
        }
    }
}

TEST(ExpressionInput, CursorRules)
{
    const V v = {1, 2, 3, 4};
    ExpressionInput c = ExpressionInput::over(v);
    EXPECT_FALSE(c.atEnd());
    EXPECT_TRUE(c.hasNext());
    EXPECT_EQ(c.currentX(), 1);
    c.advance();
    EXPECT_EQ(c.currentY(), 4);
    EXPECT_FALSE(c.hasNext());
    c.advance();
    EXPECT_TRUE(c.atEnd());
    EXPECT_EQ(c.currentX(), 0);
    EXPECT_EQ(c.x, c.end);

    const V empty;
    const ExpressionInput e = ExpressionInput::over(empty);
    EXPECT_TRUE(e.atEnd());
    EXPECT_EQ(e.x, e.end);
    EXPECT_FALSE(e.hasNext());
}
