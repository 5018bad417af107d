// Unit words of axis labels, ordinal numbers, the robust sample spacing and
// the rotation of y values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "analysis/rotation.h"
#include "analysis/sampleinterval.h"
#include "analysis/timeunits.h"

namespace {

// Only a whole label from the table gives a factor. A singular or unlisted word ("hour", "min"), a
// unit inside longer text ("Time (s)"), an empty label and one with a leading space all give 1.
TEST(TimeUnits, LabelWordsGiveSecondsPerUnit)
{
    const struct {
        QString label;
        double seconds;
    } cases[] = {
        {"MJD", 86400},           {"days", 86400},         {"Days", 86400},
        {"hours", 3600},          {"minutes", 60},         {"ns", 1e-9},
        {"NanoSeconds", 1e-9},    {"us", 1e-6},            {"microseconds", 1e-6},
        {"ms", 1e-3},             {"milliseconds", 1e-3},  {QString::fromUtf8("\u03bcs"), 1e-6},
        {QString::fromUtf8("\u03bc"), 1e-6},
        // The keyboard's micro sign U+00B5 counts as the Greek letter.
        {QString::fromUtf8("\u00b5s"), 1e-6},
        {QString::fromUtf8("\u00b5"), 1e-6},
        {"Time (s)", 1},          {"Time (MJD)", 1},       {"s", 1},
        {"seconds", 1},           {"hour", 1},             {"min", 1},
        {"", 1},                  {" ns", 1},
    };
    // The comparison is exact, so each factor must be the very double of its literal; a factor got
    // by dividing or multiplying could differ in its last bit.
    for (const auto& c : cases)
        EXPECT_EQ(timeUnitSeconds(c.label), c.seconds) << c.label.toStdString();
}

TEST(TimeUnits, OrdinalsFollowEnglishUsage)
{
    // Going up to 1200 puts 111..113 and 1011..1013 under the teens rule, not just 11..13.
    for (int n = 0; n <= 1200; ++n) {
        // Worked: n = 112 gives lastTwo 12, so "th" stays although n % 10 is 2; n = 122 gives 22,
        // outside 11..13, and case 2 picks "nd".
        const int lastTwo = n % 100;
        const char* suffix = "th";
        if (lastTwo < 11 || lastTwo > 13) {
            switch (n % 10) {
            case 1: suffix = "st"; break;
            case 2: suffix = "nd"; break;
            case 3: suffix = "rd"; break;
            default: break;
            }
        }
        EXPECT_EQ(ordinalText(n), QString::number(n) + suffix);
    }
    // Written out as text, so an error shared by the loop's own rule and ordinalText would still
    // show.
    EXPECT_EQ(ordinalText(111), "111th");
    EXPECT_EQ(ordinalText(122), "122nd");
}

TEST(SampleSpacing, OutliersBeyondThreeDeviationsDoNotCount)
{
    std::vector<double> gap(10, 1.0);
    gap.push_back(50.0);
    const struct {
        std::vector<double> spacings;
        double expected;
    } cases[] = {
        // Mean 5.45, deviation 14.77: the bound 49.78 leaves the gap out.
        {gap, 1.0},
        // Mean 20.2, deviation 42.9: every spacing is kept.
        {{1, 1, 1, 97, 1}, 20.2},
        // One spacing is the answer (its deviation is not a number).
        {{3.5}, 3.5},
        {{0, 0, 0}, 0.0},
        {{10, 10, 10, 10}, 10.0},
    };
    // The expected values are literals, such as 20.2, while the function divides a sum, so they
    // are compared within 1e-12.
    for (const auto& c : cases)
        EXPECT_NEAR(robustSpacing(c.spacings), c.expected, 1e-12);
    // An empty list has no mean and gives NaN, which EXPECT_NEAR could never match, hence the
    // separate check.
    EXPECT_TRUE(std::isnan(robustSpacing({})));
}

TEST(SampleSpacing, EqualSpacingsThatRoundOffStillCount)
{
    // 0.1 added eleven times does not divide back to 0.1 exactly, so the
    // band of width 0 around the mean holds none of the spacings.
    const std::vector<double> d(11, 0.1);
    EXPECT_NEAR(robustSpacing(d), 0.1, 1e-15);
}

// The robust spacing by its definition: the mean of the spacings within
// three sample deviations of their mean, summed in their order (the mean
// when none is within).
double threePassSpacing(const std::vector<double>& d)
{
    // NaN for no spacings, as robustSpacing({}) gives above.
    if (d.empty())
        return std::nan("");
    // With a single spacing, n - 1 is 0 and the deviation below would be 0 / 0, so the spacing is
    // returned as it is.
    if (d.size() == 1)
        return d[0];
    // Plain left-to-right sums with no compensation fix the exact rounding that robustSpacing must
    // reproduce bit for bit.
    double sum = 0;
    for (double v : d)
        sum += v;
    const double mean = sum / double(d.size());
    double ss = 0;
    for (double v : d)
        ss += (v - mean) * (v - mean);
    // Sample deviation, dividing by n - 1.
    const double s = std::sqrt(ss / double(d.size() - 1));
    double kept = 0;
    std::size_t count = 0;
    for (double v : d) {
        // Bounds are inclusive. A NaN spacing makes mean and s NaN, so no comparison holds and the
        // NaN mean is returned. An infinite one makes the mean infinite and s NaN (inf - inf), so
        // the infinite mean is returned.
        if (v >= mean - 3 * s && v <= mean + 3 * s) {
            kept += v;
            ++count;
        }
    }
    // With nothing in the band (s NaN, or s rounded to 0 with no spacing equal to the mean, as for
    // eleven 0.1), the mean itself is the answer.
    return count ? kept / double(count) : mean;
}

TEST(SampleSpacing, GivesTheDefinitionsBitsHoweverTheSpacingsLie)
{
    // Fixed seeds give the same data on every run, so a failure can be repeated.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> jitter(-1e-9, 1e-9);
    std::vector<double> jittered, steps, withGap, withNan, withInf, zeros, tenths(11, 0.1);
    for (int i = 0; i < 5000; ++i) {
        jittered.push_back(0.001 + jitter(rng));
        steps.push_back(double(i + 1) * 0.001 - double(i) * 0.001); // rounding differs from step to step
        withGap.push_back(1.0 + jitter(rng));
        withNan.push_back(2.0);
        withInf.push_back(2.0);
        // Alternating +0 and -0: memcmp tells their sign bits apart, so the result's zero must
        // carry the sign the reference's sums give.
        zeros.push_back(i % 2 ? 0.0 : -0.0);
    }
    withGap[2500] = 40.0;
    withNan[17] = std::nan("");
    withInf[4000] = std::numeric_limits<double>::infinity();
    // Worked, {5, 5, 5, 6}: mean 5.25, squares 3 * 0.0625 + 0.5625 = 0.75, s = sqrt(0.75 / 3) =
    // 0.5, band 3.75..6.75, and all four are kept.
    const std::vector<double> all[] = {jittered, steps, withGap, withNan, withInf, zeros, tenths, {1e-300, 1e-300},
                                       {5, 5, 5, 6}};
    for (const auto& d : all) {
        const double want = threePassSpacing(d);
        const double got = robustSpacing(d);
        // NaN is matched only as NaN; its bits (sign, payload) are not compared.
        if (std::isnan(want))
            EXPECT_TRUE(std::isnan(got)) << d.size();
        else
            EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << want << " vs " << got << " over " << d.size();
    }
}

// A curve of n points with x = x(i) and y = 0.
template <typename X>
CurveData curveOf(std::size_t n, X x)
{
    // Interleaved pairs: x of point i at 2i, its y at 2i + 1, left at 0.
    std::vector<double> v(2 * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        v[2 * i] = x(i);
    return CurveData(std::move(v));
}

// The x spacings of one curve or of all, in the order the plot keeps them.
std::vector<double> spacingsOf(const CurveMap& curves, int index)
{
    std::vector<double> d;
    // Curves are visited in the map's key order. No spacing joins the last x of one curve to the
    // first x of the next, and a curve of one point adds none.
    for (const auto& [id, c] : curves)
        if (index == ALL_CURVES || id == index)
            for (std::size_t i = 1; i < c.pointCount(); ++i)
                d.push_back(c.x(i) - c.x(i - 1));
    return d;
}

TEST(SampleSpacing, LongCurvesGiveTheDefinitionsBits)
{
    // Long enough to be read on several cores; x values whose differences
    // and sums are exact and others where they round, spacings that all
    // count and spacings with outliers, several curves whose spacings are
    // summed one after the other.
    const std::size_t n = 300'000;
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> jitter(-1e-7, 1e-7);
    std::vector<double> jittered(n);
    for (std::size_t i = 1; i < n; ++i)
        jittered[i] = 1e-3 * double(i) + jitter(rng);
    // 1000 i / n rounds for most i when n is 300000, so neighbouring spacings differ in their last
    // bits.
    const auto division = [n](std::size_t i) { return 1000.0 * double(i) / double(n); };
    const auto integers = [](std::size_t i) { return double(i); };
    const struct {
        const char* name;
        CurveMap curves;
        int index;
    } cases[] = {
        {"x = 1000 i / n", {{0, curveOf(n, division)}}, ALL_CURVES},
        {"x from 1000 by 0.001", {{0, curveOf(n, [](std::size_t i) { return 1000.0 + 0.001 * double(i); })}}, ALL_CURVES},
        {"x from 0.1 by 0.37", {{0, curveOf(n, [](std::size_t i) { return 0.1 + 0.37 * double(i); })}}, ALL_CURVES},
        {"jittered", {{0, curveOf(n, [&](std::size_t i) { return jittered[i]; })}}, ALL_CURVES},
        {"falling x", {{0, curveOf(n, [](std::size_t i) { return -0.5 * double(i) + 1e-6 * double(i % 3); })}},
         ALL_CURVES},
        {"equal spacings", {{0, curveOf(n, [](std::size_t i) { return 0.25 * double(i); })}}, ALL_CURVES},
        {"integers with a gap", {{0, curveOf(n, [n](std::size_t i) { return double(i) + (i > n / 2 ? 1e4 : 0.0); })}},
         ALL_CURVES},
        {"x not a number once", {{0, curveOf(n, [n](std::size_t i) { return i == n - 2 ? std::nan("") : double(i); })}},
         ALL_CURVES},
        {"two curves of integers",
         {{0, curveOf(n, integers)}, {1, curveOf(n, [](std::size_t i) { return 5.0 + 3.0 * double(i); })}},
         ALL_CURVES},
        {"two curves whose running sum rounds", {{0, curveOf(n, division)}, {3, curveOf(n, division)}}, ALL_CURVES},
        {"a point alone between them",
         {{0, curveOf(n, division)}, {1, curveOf(1, integers)}, {2, curveOf(n, integers)}},
         ALL_CURVES},
        {"one curve of several", {{0, curveOf(n, integers)}, {1, curveOf(n, division)}}, 1},
    };
    for (const auto& c : cases) {
        const std::vector<double> d = spacingsOf(c.curves, c.index);
        const double want = threePassSpacing(d);
        const double got = robustSpacing(c.curves, c.index);
        if (std::isnan(want))
            EXPECT_TRUE(std::isnan(got)) << c.name;
        else
            EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << c.name << ": " << want << " vs " << got;
    }
}

TEST(SampleSpacing, EvenSpacingIsWithinATenthOfAPercentOfTheMean)
{
    const std::size_t n = 500'000;
    const struct {
        const char* name;
        std::size_t at;   // the point moved, or n for none
        double by;        // in units of the spacing
        bool even;
    } cases[] = {
        {"regular", n, 0, true},
        {"moved within the bound", n / 3, 4e-4, true},
        {"moved past it near the start", 1, 2e-3, false},
        {"moved past it at the last point", n - 1, -2e-3, false},
        {"x not a number", n / 2, std::nan(""), false},
    };
    for (const auto& c : cases) {
        // The point at c.at moves by c.by times the spacing 2. at = n matches no i, so nothing
        // moves. Worked: 4e-4 makes neighbouring spacings 2.0008 and 1.9992, inside the bound
        // 0.002; 2e-3 moves by 0.004, beyond it.
        const CurveData curve = curveOf(n, [&](std::size_t i) { return 2.0 * double(i) + (i == c.at ? 2.0 * c.by : 0); });
        EXPECT_EQ(evenlySpaced(curve), c.even) << c.name;
    }
    EXPECT_FALSE(evenlySpaced(curveOf(n, [](std::size_t i) { return i % 2 ? 1.0 : 0.0; }))) << "first and last x equal";
    // Two points count as even whatever their order, as evenByDefinition returns true below three
    // points.
    EXPECT_TRUE(evenlySpaced(curveOf(2, [](std::size_t i) { return i ? 1.0 : 5.0; }))) << "two points";
}

// Evenness by its definition: a mean spacing (x_last - x_0) / (n - 1) that
// is a number other than zero, and each spacing within 0.1 % of it.
bool evenByDefinition(const CurveData& c)
{
    const std::size_t n = c.pointCount();
    // With under three points there is at most one spacing, and it equals the mean by
    // construction.
    if (n < 3)
        return true;
    // The mean comes from the end points alone, not from summing the spacings.
    const double mean = (c.x(n - 1) - c.x(0)) / double(n - 1);
    if (!std::isfinite(mean) || mean == 0)
        return false;
    for (std::size_t i = 1; i < n; ++i)
        if (!(std::fabs(c.x(i) - c.x(i - 1) - mean) <= 1e-3 * std::fabs(mean)))
            return false;
    return true;
}

TEST(SampleSpacing, OneSurveyOfAllCurvesAgreesWithEachDefinition)
{
    const std::size_t n = 300'000;
    const auto division = [n](std::size_t i) { return 1000.0 * double(i) / double(n); };
    auto withY = [](CurveData c, std::initializer_list<std::pair<std::size_t, double>> ys) {
        // Index 2 * at + 1 is the y of point at.
        std::vector<double>& v = c.values.mut();
        for (const auto& [at, y] : ys)
            v[2 * at + 1] = y;
        return c;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Curve 0 has a NaN y at point 0, so its first non-finite index is 0; curve 5 has one point
    // with an infinite y and no spacing.
    const CurveMap small = {
        {0, withY(curveOf(10, division), {{0, std::nan("")}})},
        {2, curveOf(12, [](std::size_t i) { return double(i * i); })},
        {5, withY(curveOf(1, division), {{0, inf}})},
        {6, curveOf(2, division)},
    };
    CurveMap large = small;
    large[1] = withY(curveOf(n, division), {{270'000, inf}, {200'000, std::nan("")}});
    // A bump of 0.01 near the end makes curve 3 uneven; curve 4's equal x give a mean spacing of
    // 0, so it is uneven too.
    large[3] = curveOf(n, [n](std::size_t i) { return double(i) + (i == n - 5 ? 0.01 : 0.0); });
    large[4] = withY(curveOf(n, [](std::size_t) { return 3.0; }), {{n - 1, -inf}});
    // 1e308 is finite, so curve 7's first non-finite index stays n.
    large[7] = withY(curveOf(n, division), {{70'000, 1e308}});
    for (const CurveMap* curves : {&small, static_cast<const CurveMap*>(&large)}) {
        const CurvesSurvey got = surveyCurves(*curves);
        const double want = threePassSpacing(spacingsOf(*curves, ALL_CURVES));
        EXPECT_EQ(std::memcmp(&want, &got.spacing, sizeof want), 0) << want << " vs " << got.spacing;
        std::vector<int> uneven;
        for (const auto& [id, c] : *curves) {
            if (!evenByDefinition(c))
                uneven.push_back(id);
            // The index of the first y that is not finite, or the point count when every y is
            // finite.
            std::size_t first = 0;
            while (first < c.pointCount() && std::isfinite(c.y(first)))
                ++first;
            EXPECT_EQ(got.curves.at(id).firstNonFiniteY, first) << "C" << id + 1;
            // The first `first` y are finite by construction. Asking about one more point takes in
            // the non-finite y, unless there is none and first is the point count.
            EXPECT_EQ(got.finiteY(id, c, first), true) << "C" << id + 1;
            EXPECT_EQ(got.finiteY(id, c, first + 1), first == c.pointCount()) << "C" << id + 1;
        }
        // Uneven ids in the map's key order.
        EXPECT_EQ(got.uneven, uneven);
    }
    // Curves that changed or came after the survey are read again.
    CurveMap later = large;
    const CurvesSurvey before = surveyCurves(later);
    later[7] = withY(curveOf(n, division), {{5, std::nan("")}});
    later[9] = withY(curveOf(3, division), {{1, inf}});
    // Curve 7 was all finite when surveyed; its replacement has a NaN at point 5 and must not be
    // answered from the survey.
    EXPECT_FALSE(before.finiteY(7, later.at(7), n));
    EXPECT_FALSE(before.finiteY(9, later.at(9), 3));
    // The first y of the new curve 9 is finite, so one point checks true.
    EXPECT_TRUE(before.finiteY(9, later.at(9), 1));
}

// x = 10 i, so the rotation tests can see that x values stay where they were.
std::vector<double> pointsOf(const std::vector<double>& y)
{
    std::vector<double> v;
    for (std::size_t i = 0; i < y.size(); ++i) {
        v.push_back(double(i) * 10);
        v.push_back(y[i]);
    }
    return v;
}

TEST(Rotation, YValuesMoveAndXValuesStay)
{
    const struct {
        // Counts above the length wrap: 7 left on five values acts as 2 left, 12 right as 2 right,
        // and 5 or 0 leave the order alone.
        long long n;
        bool left;
        std::vector<double> expected;
    } cases[] = {
        {2, true, {3, 4, 5, 1, 2}},  {2, false, {4, 5, 1, 2, 3}}, {7, true, {3, 4, 5, 1, 2}},
        {5, true, {1, 2, 3, 4, 5}},  {0, false, {1, 2, 3, 4, 5}}, {12, false, {4, 5, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        std::vector<double> v = pointsOf({1, 2, 3, 4, 5});
        rotateYValues(v, c.n, c.left);
        EXPECT_EQ(v, pointsOf(c.expected)) << c.n << (c.left ? " left" : " right");
    }
    std::vector<double> none;
    // An empty curve must come back empty whatever the count.
    rotateYValues(none, 3, true);
    EXPECT_TRUE(none.empty());
}

TEST(Rotation, MatchesTheIndexDefinitionOnLongCurves)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 20; ++trial) {
        // n is at least 1, so the modulo by m below never divides by 0.
        const std::size_t n = 1 + rng() % 300;
        const long long k = rng() % 1000;
        std::vector<double> y(n);
        for (double& v : y)
            v = double(rng());
        for (bool left : {true, false}) {
            std::vector<double> v = pointsOf(y);
            rotateYValues(v, k, left);
            for (std::size_t i = 0; i < n; ++i) {
                const long long m = static_cast<long long>(n), at = static_cast<long long>(i);
                // Left: point i takes the y of i + k; right: the y of i - k, with + m bringing
                // C++'s negative remainder into 0..m-1. Worked: m 5, i 0, k 2 right gives -2 + 5 =
                // 3, so y[3] = 4, as in {4, 5, 1, 2, 3}.
                const long long j = left ? (at + k) % m : ((at - k) % m + m) % m;
                // ASSERT stops at the first mismatch instead of reporting hundreds.
                ASSERT_EQ(v[2 * i + 1], y[std::size_t(j)]);
                ASSERT_EQ(v[2 * i], double(i) * 10);
            }
        }
    }
}

} // namespace
