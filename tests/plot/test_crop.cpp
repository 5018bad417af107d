// Cropping and erasing points by position: the crop command's limits, the
// rectangle tools, edges and values that are not numbers, removal of emptied
// curves, the view afterwards and the undo copy.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/exceptions.h"
#include "plot/plot_fixture.h"

using namespace plottest;

namespace {

// NaN compares unequal even to itself, so the tests check it with std::isnan and never with ==.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// C1: x 0..30, y cycling -5..5; C2: x 40..50 at y 0.
std::unique_ptr<Plotter> twoCurves()
{
    auto p = makePlot();
    CurveData c1, c2;
    // x % 11 makes y run -5, -4, ..., 5 and start again at x = 11; x = 10 gives 5, and x = 11
    // gives -5 again.
    for (int x = 0; x <= 30; ++x)
        c1.append(x, -5 + x % 11);
    // C2 shares no x with C1, so a crop limited to x 10..20 empties C2 and removes it.
    for (int x = 40; x <= 50; ++x)
        c2.append(x, 0);
    p->setCurveData(0, c1, false);
    p->setCurveData(1, c2, true);
    return p;
}

// Reads values as interleaved x, y pairs and keeps the pairs the predicate accepts, in order; this
// gives each curve's expected values after a crop. The i + 1 < size bound skips a trailing lone
// value.
std::vector<double> kept(const CurveData& c, const std::function<bool(double, double)>& inside)
{
    std::vector<double> v;
    for (std::size_t i = 0; i + 1 < c.values.size(); i += 2)
        if (inside(c.values[i], c.values[i + 1])) {
            v.push_back(c.values[i]);
            v.push_back(c.values[i + 1]);
        }
    return v;
}

TEST(Crop, LimitsOfTheCommand)
{
    // One crop command, the points it should keep, and the single transcript line expected, or an
    // empty text for none.
    struct Case {
        const char* name;
        std::vector<double> limits;
        std::function<bool(double, double)> inside; // none: refused, nothing changes
        QString said;                               // what the plot says, if anything
    };
    const Case cases[] = {
        {"crop 10 20", {10, 20}, [](double x, double) { return 10 <= x && x <= 20; },
         "Warning (crop): C2 was removed: none of its points lies within\nx from 10 to 20."},
        {"crop 20 10 (taken in order)", {20, 10}, [](double x, double) { return 10 <= x && x <= 20; },
         "Warning (crop): C2 was removed: none of its points lies within\nx from 10 to 20."},
        {"crop 0 50", {0, 50}, [](double x, double) { return 0 <= x && x <= 50; }, {}},
        {"crop 0 0 -1 1: whole x range", {0, 0, -1, 1}, [](double, double y) { return -1 <= y && y <= 1; }, {}},
        {"crop 5 10 2 -2", {5, 10, 2, -2}, [](double x, double y) { return 5 <= x && x <= 10 && -2 <= y && y <= 2; },
         "Warning (crop): C2 was removed: none of its points lies within\nx from 5 to 10 and y from -2 to 2."},
        {"crop 41 60 -1 1", {41, 60, -1, 1}, [](double x, double y) { return 41 <= x && -1 <= y && y <= 1; },
         "Warning (crop): C1 was removed: none of its points lies within\nx from 41 to 60 and y from -1 to 1."},
        // Two equal y limits leave y free; two equal x limits before y
        // limits leave x free, whatever the y limits are.
        {"crop 0 10 3 3: whole y range", {0, 10, 3, 3}, [](double x, double) { return 0 <= x && x <= 10; },
         "Warning (crop): C2 was removed: none of its points lies within\nx from 0 to 10."},
        {"crop 0 0 3 3: y of 3 alone", {0, 0, 3, 3}, [](double, double y) { return y == 3; },
         "Warning (crop): C2 was removed: none of its points lies within\ny from 3 to 3."},
        // A crop that keeps no point of any curve changes nothing.
        {"crop 100 200", {100, 200}, nullptr,
         "Error (crop): No point lies within x from 100 to 200; no curve was changed."},
        {"crop 0 50 6 7", {0, 50, 6, 7}, nullptr,
         "Error (crop): No point lies within x from 0 to 50 and y from 6 to 7; no curve was changed."},
        {"crop 0 0 7 6", {0, 0, 7, 6}, nullptr,
         "Error (crop): No point lies within y from 6 to 7; no curve was changed."},
    };
    // Each case starts from a fresh pair of curves, so a removal in one case cannot leak into the
    // next.
    for (const Case& c : cases) {
        auto p = twoCurves();
        // The curves are copied before the crop so that refused cases and the undo can be compared
        // against the untouched state.
        const CurveMap before = p->curves();
        QSignalSpy notes(p.get(), &Plotter::transcript);
        // autoCacheAvailable counts the undo copies made; a refused crop must not emit it.
        QSignalSpy undoReady(p.get(), &Plotter::autoCacheAvailable);
        p->crop(c.limits, {ALL_CURVES});
        QStringList said;
        for (const auto& args : notes)
            said << args.at(0).toString();
        // At most one transcript line is expected. An empty text means the crop must say nothing.
        EXPECT_EQ(said, c.said.isEmpty() ? QStringList() : QStringList{c.said}) << c.name;
        // With no predicate the crop is refused: every curve stays as it was and no undo copy is
        // made.
        if (!c.inside) {
            EXPECT_EQ(p->curves(), before) << c.name;
            EXPECT_EQ(undoReady.count(), 0) << c.name;
            continue;
        }
        // A curve whose filtered pairs come out empty must be gone. For example, crop 10 20 leaves
        // nothing of C2 (x 40..50), so curve(1) is null, as the warning says.
        for (const auto& [id, curve] : before) {
            const std::vector<double> want = kept(curve, c.inside);
            if (want.empty())
                EXPECT_EQ(p->curve(id), nullptr) << c.name << " C" << id + 1;
            else
                EXPECT_EQ(p->curves().at(id).values, want) << c.name << " C" << id + 1;
        }
        // Undo must bring back the pre-crop map, including any curve the crop removed.
        p->undo();
        EXPECT_EQ(p->curves(), before) << c.name;
    }
}

// Limits on one axis keep every point inside them whatever its value on
// the other axis: infinite, or no number.
TEST(Crop, LimitsOnOneAxisKeepWhateverTheOtherHolds)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Pairs (0,1), (1,inf), (2,-inf), (3,2), (4,nan), (20,5). sideways swaps each pair, so the
    // y-only case sees the same numbers on the other axis.
    const std::vector<double> pts = {0, 1, 1, inf, 2, -inf, 3, 2, 4, kNaN, 20, 5};
    const std::vector<double> sideways = {1, 0, inf, 1, -inf, 2, 2, 3, kNaN, 4, 5, 20};
    struct Case {
        const char* name;
        std::vector<double> points, limits, kept;
    } cases[] = {
        {"crop 0 10: x limits", pts, {0, 10}, {0, 1, 1, inf, 2, -inf, 3, 2, 4, kNaN}},
        {"crop 1 2 -1e309 1e309: y without end", pts, {1, 2, -inf, inf}, {1, inf, 2, -inf}},
        {"crop 0 0 0 10: y limits", sideways, {0, 0, 0, 10}, {1, 0, inf, 1, -inf, 2, 2, 3, kNaN, 4}},
    };
    for (const Case& c : cases) {
        auto p = makePlot();
        // CurveData is built straight from the flat x, y vector.
        p->setCurveData(0, CurveData(c.points), true);
        p->crop(c.limits, {ALL_CURVES});
        const std::vector<double>& got = p->curves().at(0).values;
        ASSERT_EQ(got.size(), c.kept.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == c.kept[i] || (std::isnan(got[i]) && std::isnan(c.kept[i]))) << c.name << " " << i;
    }
}

// A value that is not a number lies in no range: a limit of its axis
// leaves the point out, and the crop says how many points went so; an axis
// without limits keeps it (as a filter of a pandas frame on the other
// column would).
TEST(Crop, AValueThatIsNotANumberLiesInNoRange)
{
    // Pairs (0,1), (nan,1), (2,nan), (3,2), (nan,nan), (20,5). Two have a NaN x, two have a NaN y,
    // and (nan,nan) has both, so limits on both axes drop three of them.
    const std::vector<double> pts = {0, 1, kNaN, 1, 2, kNaN, 3, 2, kNaN, kNaN, 20, 5};
    const auto xIn = [](double x) { return 0 <= x && x <= 10; };
    const auto yIn = [](double y) { return 0 <= y && y <= 10; };
    struct Case {
        const char* name;
        // An empty limits vector selects the mouse rectangle path instead of the crop command.
        std::vector<double> limits; // none: the rectangle 0..10 by 0..10 drawn with the mouse
        std::function<bool(double, double)> inside;
        QString said;
    } cases[] = {
        {"crop 0 10", {0, 10}, [&](double x, double) { return xIn(x); },
         "Note (crop): 2 points of C1 whose x or y is not a number lie in no range and were left out."},
        {"crop 0 10 5 5: y free", {0, 10, 5, 5}, [&](double x, double) { return xIn(x); },
         "Note (crop): 2 points of C1 whose x or y is not a number lie in no range and were left out."},
        {"crop 0 0 0 10: x free", {0, 0, 0, 10}, [&](double, double y) { return yIn(y); },
         "Note (crop): 2 points of C1 whose x or y is not a number lie in no range and were left out."},
        {"crop 0 10 0 10", {0, 10, 0, 10}, [&](double x, double y) { return xIn(x) && yIn(y); },
         "Note (crop): 3 points of C1 whose x or y is not a number lie in no range and were left out."},
        {"rectangle", {}, [&](double x, double y) { return xIn(x) && yIn(y); },
         "Note (crop): 3 points of C1 whose x or y is not a number lie in no range and were left out."},
        {"crop 1 2", {1, 2}, [](double x, double) { return 1 <= x && x <= 2; },
         "Note (crop): 2 points of C1 whose x or y is not a number lie in no range and were left out."},
    };
    for (const Case& c : cases) {
        auto p = makePlot();
        p->setCurveData(0, CurveData(pts), true);
        QSignalSpy notes(p.get(), &Plotter::transcript);
        // The rectangle runs from (0,10) to (10,0) and covers the same box as crop 0 10 0 10. Both
        // must drop the three NaN points.
        if (c.limits.empty())
            p->cropToRect({0, 10}, {10, 0}, {ALL_CURVES});
        else
            p->crop(c.limits, {ALL_CURVES});
        // The expected pairs come from the case's predicate. For crop 1 2 only (2,nan) survives:
        // NaN on the free y axis does not matter, and the note counts just the two NaN-x points,
        // not the three dropped for range.
        std::vector<double> want;
        for (std::size_t i = 0; i < pts.size(); i += 2)
            if (c.inside(pts[i], pts[i + 1]))
                want.insert(want.end(), {pts[i], pts[i + 1]});
        const std::vector<double>& got = p->curves().at(0).values;
        ASSERT_EQ(got.size(), want.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == want[i] || (std::isnan(got[i]) && std::isnan(want[i]))) << c.name << " " << i;
        // Exactly one note is expected. In these cases it is the count of NaN points left out,
        // since no curve is emptied.
        ASSERT_EQ(notes.count(), 1) << c.name;
        EXPECT_EQ(notes.at(0).at(0).toString(), c.said) << c.name;
    }

    // One such point alone: said in the singular.
    auto p = makePlot();
    // A single NaN point switches the note to the singular wording.
    p->setCurveData(0, CurveData(std::vector<double>{0, 1, kNaN, 1}), true);
    QSignalSpy notes(p.get(), &Plotter::transcript);
    p->crop({0, 10}, {ALL_CURVES});
    EXPECT_EQ(p->curves().at(0).values, std::vector<double>({0, 1}));
    ASSERT_EQ(notes.count(), 1);
    EXPECT_EQ(notes.at(0).at(0).toString(),
              "Note (crop): 1 point of C1 whose x or y is not a number lies in no range and was left out.");
}

TEST(Crop, ZeroSpanAndBadLimitCounts)
{
    auto p = twoCurves();
    const CurveMap before = p->curves();
    QSignalSpy notes(p.get(), &Plotter::transcript);
    QSignalSpy undoReady(p.get(), &Plotter::autoCacheAvailable);
    // Two equal limits alone give no span and are refused. Equal limits next to y limits mean a
    // free axis instead, as LimitsOfTheCommand shows.
    p->crop({5, 5}, {ALL_CURVES});
    EXPECT_EQ(p->curves(), before);
    EXPECT_EQ(undoReady.count(), 0);
    ASSERT_EQ(notes.count(), 1);
    EXPECT_EQ(notes.at(0).at(0).toString(),
              "Error (crop): The limits 5 and 5 hold no span between them. No curve was changed.");
    // A limits vector of any size other than 2 or 4 throws rather than writing to the transcript.
    try {
        p->crop({1, 2, 3}, {ALL_CURVES});
        ADD_FAILURE() << "no exception";
    } catch (const kroexception& e) {
        EXPECT_STREQ(e.what(), "Error: Crop limits vector size is not 2 or 4.");
    }
    // The throw must leave every curve untouched.
    EXPECT_EQ(p->curves(), before);
}

TEST(Crop, ListedCurvesOnlyAndMissingOnesReported)
{
    auto p = twoCurves();
    const CurveData c2 = p->curves().at(1);
    QSignalSpy notes(p.get(), &Plotter::transcript);
    // The curve list holds id 7, which does not exist (named C8, as names are id + 1), and id 0.
    // Only C1 is cropped: x 10..12 keeps y 5, -5, -4.
    p->crop({10, 12}, {7, 0});
    EXPECT_EQ(p->curves().at(0).values, std::vector<double>({10, 5, 11, -5, 12, -4}));
    // C2 is not in the list, so it stays whole even though none of its points lies in x 10..12.
    EXPECT_EQ(p->curves().at(1), c2);
    ASSERT_EQ(notes.count(), 1);
    EXPECT_EQ(notes.at(0).at(0).toString(), "Warning: C8 does not exist and was left out.");
}

TEST(CropRect, EdgesAndNonNumbers)
{
    // Crop keeps points on the edges and leaves out points with a
    // coordinate that is not a number (they lie in no range); the eraser
    // removes both.
    const std::vector<double> pts = {1, 1, 2, 2, 3, 3, 2, kNaN, kNaN, 2, 9, 9};
    auto p = makePlot();
    p->setCurveData(0, CurveData(pts), true);
    // The corners span x 1..3 and y 1..3. The points on the edges, (1,1) and (3,3), are kept,
    // while the NaN points and (9,9) go.
    p->cropToRect({1, 3}, {3, 1}, {ALL_CURVES});
    EXPECT_EQ(p->curves().at(0).values, std::vector<double>({1, 1, 2, 2, 3, 3}));

    auto q = makePlot();
    q->setCurveData(0, CurveData(pts), true);
    // The eraser takes out everything the crop would keep plus the NaN points, which leaves only
    // (9,9).
    q->erasePointsInRect({1, 3}, {3, 1});
    EXPECT_EQ(q->curves().at(0).values, std::vector<double>({9, 9}));
}

// A rectangle drawn over no point of any curve changes nothing, and says so.
TEST(CropRect, ARectangleOverNoPointChangesNothing)
{
    auto p = twoCurves();
    const CurveMap before = p->curves();
    QSignalSpy notes(p.get(), &Plotter::transcript);
    QSignalSpy undoReady(p.get(), &Plotter::autoCacheAvailable);
    // x 32..38 falls in the gap between C1 (ends at 30) and C2 (starts at 40), so no point is
    // inside.
    p->cropToRect({32, 10}, {38, -10}, {ALL_CURVES});
    EXPECT_EQ(p->curves(), before);
    EXPECT_EQ(undoReady.count(), 0);
    ASSERT_EQ(notes.count(), 1);
    EXPECT_EQ(notes.at(0).at(0).toString(),
              "Error (crop): No point lies within x from 32 to 38 and y from -10 to 10; no curve was changed.");
}

TEST(CropRect, EmptiedCurvesGoAndTheViewFollows)
{
    auto p = twoCurves();
    // Base view: rescaled to what is left.
    p->erasePointsInRect({-1, 10}, {35, -10});
    ASSERT_EQ(p->curves().size(), 1u);
    EXPECT_EQ(p->curves().count(1), 1u);
    // With no zoom the view is rescaled to C2 alone, so its x minimum moves past 35 to at most 40.
    EXPECT_LE(p->view().xRange().min, 40);
    EXPECT_GT(p->view().xRange().min, 35);

    // Zoomed: the view stays.
    auto q = twoCurves();
    // Zooming into the upper-left quarter of the plot area moves the view index to 1.
    q->zoomToRect(QRect(q->plotArea().topLeft() + QPoint(10, 10), q->plotArea().center()), true);
    const ViewRect zoomed = q->view();
    // x 0..20 holds no C2 point, so C2 goes. While zoomed, the view must keep its range.
    q->cropToRect({0, 10}, {20, -10}, {ALL_CURVES});
    EXPECT_EQ(q->viewIndex(), 1);
    EXPECT_EQ(q->view().xRange(), zoomed.xRange());
    EXPECT_EQ(q->curves().size(), 1u);
    // Undo restores the removed curve as well as the cropped one.
    q->undo();
    EXPECT_EQ(q->curves().size(), 2u);
}

} // namespace
