// Whether a curve's x runs backwards (some x that is a number below the
// last one before it), with or without the curve's summary, and the note the
// transforms that work in stored order give then.
#include <gtest/gtest.h>

#include <limits>

#include "analysis/xorder.h"
#include "core/curvedata.h"
#include "core/curvesummary.h"

TEST(XOrder, RunsBackwardsWhereAnXIsBelowTheLastNumberBeforeIt)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<double> points;
        bool backwards;
    } cases[] = {
        {"in order", {0, 5, 1, 5, 2, 5}, false},
        {"equal x side by side", {0, 5, 1, 5, 1, 6, 2, 5}, false},
        {"runs backwards", {2, 5, 1, 5, 0, 5}, true},
        {"one step back at the end", {0, 5, 1, 5, 3, 5, 2.5, 5}, true},
        // NaN x have no place in the order: passed over.
        {"NaN x in order otherwise", {0, 5, nan, 5, 1, 5, nan, 5}, false},
        {"a step back across a NaN", {0, 5, 2, 5, nan, 5, 1, 5}, true},
        {"infinite x in order", {-inf, 5, 0, 5, inf, 5}, false},
        {"no point", {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xRunsBackwards(c.points.data(), c.points.size() / 2), c.backwards) << c.name;
        // The curve's values, with their summary built and without.
        CurveValues values(c.points);
        EXPECT_EQ(xRunsBackwards(values), c.backwards) << c.name;
        values.summary();
        EXPECT_EQ(xRunsBackwards(values), c.backwards) << c.name << " (summary built)";
    }
    EXPECT_EQ(xRunsBackwardsNote(1, "some averages join points that are not neighbours in x"),
              "C2: its x runs backwards, so some averages join points that are not neighbours in x; \"sort\" puts "
              "the points in the order of x.");
}
