// A plot's state, its curve set, titles and undo caches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include "analysis/adevthread.h"
#include "core/settings.h"
#include "plot/actionlabel.h"
#include "plot/plotdiag.h"
#include "plot/rotlabel.h"
#include "plot_fixture.h"
#include "support/plotprobe.h"

using namespace plottest;

namespace {

// Collects the plot's typed messages.
struct Messages {
    // Connects to the plot's verbose signal and keeps every typed message in arrival order, so it
    // must be made before the calls whose messages a test checks; anything sent earlier is not
    // recorded.
    explicit Messages(Plotter& p)
    {
        QObject::connect(&p, &Plotter::verbose, [this](ZEVOVE::TYPE t, const QString& s) { list.push_back({t, s}); });
    }
    // True when any recorded message matches both the type and the whole text exactly; a partial
    // text never matches.
    bool has(ZEVOVE::TYPE t, const QString& text) const
    {
        return std::any_of(list.begin(), list.end(), [&](const auto& m) { return m.first == t && m.second == text; });
    }
    std::vector<std::pair<ZEVOVE::TYPE, QString>> list;
};

// A new plot takes its title, axis labels and footnote from the settings, and the title setting's
// escaped line break becomes a real one.
TEST(PlotState, ANewPlotShowsTheSettingsTexts)
{
    auto p = makePlot();
    EXPECT_EQ(p->title(), "Default Title");
    EXPECT_EQ(p->xLabel(), "Default X-Axis");
    EXPECT_EQ(p->yLabel(), "Default Y-Axis");
    EXPECT_EQ(p->footnote(), "KRO - Version BETA");

    // The stored value holds a backslash followed by n; the plot made afterwards turns it into a
    // newline, and into an HTML break when the fourth argument asks for that form.
    writeSetting("title", QString("Flux\\nDensity"));
    auto q = makePlot();
    EXPECT_EQ(q->title(QString(), GET, false, true), "Flux<br />Density");
    EXPECT_EQ(q->title(), "Flux\nDensity");
    // Puts the setting back to the value the first checks expect, so tests that run later start
    // from it.
    writeSetting("title", QString("Default Title"));
}

TEST(PlotState, PointSizeFromTheSettingUnchanged)
{
    auto p = makePlot();
    EXPECT_EQ(p->pointDiameter(), 5);
    // clearAll rereads the setting, and the stored 7 comes back as a diameter of 7 with no
    // scaling.
    writeSetting("pntrad", QString("7"));
    p->clearAll();
    EXPECT_EQ(p->pointDiameter(), 7);
    writeSetting("pntrad", QString("5"));
}

TEST(PlotState, ClearAllResetsViewsAndKeepsTheCaches)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 0}, {1, 1}}), true);
    // Fills the automatic undo cache so the test can see that clearAll keeps its contents but
    // clears its filled flag.
    p->cache(0);
    // Puts the grid, the view list and the view index into states that clearAll has to undo.
    PlotProbe::gridHorizontal(p) = false;
    PlotProbe::views(p).push_back(p->views()[0]);
    PlotProbe::viewIndex(p) = 1;
    p->clearAll();
    // Bits 1 and 2 of the grid mask are the two grid directions; both are on again after the
    // reset.
    EXPECT_TRUE(((p->gridLines() & 2) != 0) && ((p->gridLines() & 1) != 0));
    ASSERT_EQ(p->views().size(), 1u);
    EXPECT_EQ(p->viewIndex(), 0);
    EXPECT_FALSE(p->views()[0].userXInForce || p->views()[0].userYInForce);
    EXPECT_FALSE(p->autoCacheFilled());
    // The copy of curve 0 is still held even though the flag now reads empty.
    EXPECT_EQ(PlotProbe::autoCache(p).size(), 1u);
    EXPECT_TRUE(p->curves().empty());
    EXPECT_EQ(PlotProbe::leftMarginOverride(p), 0);
}

TEST(PlotState, ThePlotOwnsItsPanelAndOverlay)
{
    // A QPointer turns null when its object is deleted, which shows whether the plot itself
    // destroyed these widgets.
    QPointer<QWidget> panel;
    QPointer<QLabel> overlay;
    {
        auto p = makePlot();
        panel = p->curveIdPanel();
        ASSERT_TRUE(panel);
        // The panel has no parent widget, so Qt's parent chain cannot delete it; its pointer going
        // null at the end of the scope shows the plot deletes it.
        EXPECT_EQ(panel->parentWidget(), nullptr);
        // A time of -1 shows the message with no timer, so the overlay stays until it is replaced
        // or deleted.
        p->showMessage("Computing. Please Wait...", -1);
        overlay = p->messageOverlay();
        ASSERT_TRUE(overlay);
        EXPECT_EQ(overlay->text(), "Computing. Please Wait...");
        EXPECT_FALSE(PlotProbe::messageTimer(p)->isActive());
        // A timed message reuses the same label and starts the timer.
        p->showMessage("done", 1);
        EXPECT_EQ(p->messageOverlay(), overlay.data());
        EXPECT_TRUE(PlotProbe::messageTimer(p)->isActive());
        // deleteMsg destroys the label at once rather than hiding it.
        p->deleteMsg();
        EXPECT_FALSE(overlay);
    }
    EXPECT_FALSE(panel);
}

TEST(PlotState, DestroyingThePlotStopsItsResultThreads)
{
    // An all-tau run over 200000 points takes minutes; the plot's end
    // cancels it, waits for it and deletes it.
    CurveMap curves;
    CurveData c;
    for (int i = 0; i < 200000; ++i)
        c.append(i, std::sin(i * 0.37) + 1e-3 * i);
    curves[0] = c;
    QPointer<QObject> engineAlive;
    {
        auto p = makePlot();
        // The engine is handed to the plot only through its thread list, so the plot's destruction
        // is the only thing that can stop and delete it here.
        auto* engine = new AdevThread(p.get(), curves, {{0, 0, OVERLAPPING | MODIFIED, ALL_TAU, 1.0, "A"}}, 1.0);
        engineAlive = engine;
        PlotProbe::adevThreads(p).push_back(engine);
        engine->start();
        EXPECT_TRUE(engine->isRunning());
    }
    // The engine is gone once the plot leaves scope.
    EXPECT_FALSE(engineAlive);
}

// Storing a curve replaces its attributes as a whole, so showPoints falls back to the new data's
// default, while a title set separately stays.
TEST(CurveSet, StoringReplacesPointsAndAttributesKeepsTheTitle)
{
    auto p = makePlot();
    CurveData a = curveOf({{0, 0}, {1, 1}});
    a.attributes.showPoints = true;
    p->setCurveData(0, std::move(a), true);
    p->setCurveTitle(0, "first");
    p->setCurveData(0, curveOf({{0, 5}, {1, 6}, {2, 7}}), true);
    ASSERT_NE(p->curve(0), nullptr);
    EXPECT_EQ(p->curve(0)->pointCount(), 3u);
    EXPECT_FALSE(p->curve(0)->attributes.showPoints);
    EXPECT_EQ(p->curveTitles().at(0), "first");
}

TEST(CurveSet, UnsetColoursComeFromTheLineColourList)
{
    auto p = makePlot();
    CurveData c = curveOf({{0, 0}, {1, 1}});
    c.attributes.lineColor = Rgb(Rgb::NotSet);
    c.attributes.pointShapeColor = Rgb(Rgb::NotSet);
    c.attributes.pointFillColor = Rgb(Rgb::NotSet);
    p->setCurveData(9, CurveData(c), false);
    // Index 9 of the 8-entry list is entry 1, bit 30 kept; the fill stays unset.
    EXPECT_EQ(quint32(p->curve(9)->attributes.lineColor), 0x40FF0000u);
    EXPECT_EQ(quint32(p->curve(9)->attributes.pointShapeColor), 0x40FF0000u);
    EXPECT_EQ(quint32(p->curve(9)->attributes.pointFillColor), Rgb::NotSet);
    // A negative id gets no palette entry, so its unset colour stays unset.
    p->setCurveData(-1, CurveData(c), false);
    EXPECT_EQ(quint32(p->curve(-1)->attributes.lineColor), Rgb::NotSet);
    // A palette colour follows the curve to its new index.
    CurveData moved = *p->curve(9);
    p->setCurveData(2, std::move(moved), false);
    // A colour with bit 30 set counts as a palette colour and is worked out again for the new id,
    // whereas 0x123456 has no bit 30 and is kept as given.
    EXPECT_EQ(quint32(p->curve(2)->attributes.lineColor), 0x4000D200u);
    // An explicit colour stays.
    c.attributes.lineColor = Rgb(0x123456);
    p->setCurveData(3, std::move(c), false);
    EXPECT_EQ(quint32(p->curve(3)->attributes.lineColor), 0x123456u);
}

TEST(CurveSet, OneDescriptorPerCurveTitledOrNot)
{
    // Curve ids 0, 1 and 2 give three descriptors in id order, with an empty string for each curve
    // that has no title.
    auto p = makePlot();
    for (int id : {0, 1, 2})
        p->setCurveData(id, curveOf({{0, 0}, {1, 1}}), false);
    p->setCurveTitle(1, "one");
    // Curves restored from a cache or created live may have no title.
    EXPECT_EQ(p->curveDescriptors(), QStringList({"", "one", ""}));
    // Draws with untitled curves present; the test only needs this to finish.
    p->refreshPixmap();
}

// A null title becomes "Curve" plus the id, but an empty string stays empty; the legend shows only
// once there are two curves, and turning the dock off hides it whatever the titles are.
TEST(CurveSet, TitlesAndLegendVisibility)
{
    auto p = makePlot();
    p->legend()->setDockState(DOCK_TOP);
    p->setCurveData(0, curveOf({{0, 0}, {1, 1}}), false);
    p->setCurveTitle(0, QString());
    EXPECT_EQ(p->curveTitles().at(0), "Curve 0");
    EXPECT_TRUE(p->legend()->isHidden());
    p->setCurveData(1, curveOf({{0, 1}, {1, 0}}), false);
    p->setCurveTitle(1, "");
    EXPECT_EQ(p->curveTitles().at(1), "");
    EXPECT_FALSE(p->legend()->isHidden());
    p->legend()->setDockState(DOCK_OFF);
    p->setCurveTitle(1, "two");
    EXPECT_TRUE(p->legend()->isHidden());
}

// Names go to the existing curves in rising id order, here 0, 2 and 4, and "/alpha" turns into the
// Greek letter; curve 6 has no name left over and keeps its old title.
TEST(CurveSet, LegendNamesRetitleTheLowestCurves)
{
    auto p = makePlot();
    for (int id : {0, 2, 4, 6, 8}) {
        p->setCurveData(id, curveOf({{0, 0}, {1, 1}}), false);
        p->setCurveTitle(id, "old");
    }
    p->setLegendNames({"a", "/alpha", "c"});
    const auto t = p->curveTitles();
    EXPECT_EQ(t.at(0), "a");
    EXPECT_EQ(t.at(2), QString(QChar(0x03B1)));
    EXPECT_EQ(t.at(4), "c");
    EXPECT_EQ(t.at(6), "old");
    // Texts of the legend command: a curve without a title uses one up.
    p->setCurveData(1, curveOf({{0, 0}, {1, 1}}), false);
    p->setLegendTexts({"x", "y", "z"});
    const auto u = p->curveTitles();
    EXPECT_EQ(u.at(0), "x");
    // Curve 1 had no title, so it uses up "y" and still has no entry in the titles map; that is
    // why "z" lands on curve 2.
    EXPECT_EQ(u.count(1), 0u);
    EXPECT_EQ(u.at(2), "z");
}

// Each undo restores the cached state, including the removal of curve 1, which was added after the
// cache was taken; a second undo restores the same state even though the first one already cleared
// the filled flag.
TEST(CurveSet, UndoReturnsToTheCopyEveryTime)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 0}, {1, 1}}), false);
    p->setCurveTitle(0, "before");
    p->cache(0);
    p->setCurveData(0, curveOf({{0, 9}, {1, 9}, {2, 9}}), false);
    p->setCurveData(1, curveOf({{0, 0}, {1, 1}}), false);
    p->setCurveTitle(0, "after");
    for (int round = 0; round < 2; ++round) {
        p->undo();
        ASSERT_EQ(p->curves().size(), 1u);
        EXPECT_EQ(p->curve(0)->pointCount(), 2u);
        EXPECT_EQ(p->curveTitles().at(0), "before");
        EXPECT_FALSE(p->autoCacheFilled());
    }
}

TEST(CurveSet, CachesShareTheCurvesUntilAChangeAndUndoRestoresThemBitForBit)
{
    auto p = makePlot();
    const CurveData original = curveOf({{0, 0.1}, {1, -2.5e-300}, {2, 3e300}, {3, 4}});
    p->setCurveData(0, original, false);
    // Curve values are implicitly shared, so storing a curve or caching it shares one buffer until
    // something writes to it.
    EXPECT_TRUE(p->curve(0)->values.sharesDataWith(original.values)) << "storing a curve copies nothing";
    p->cache(0);
    p->cache(1);
    EXPECT_TRUE(PlotProbe::autoCache(p).at(0).values.sharesDataWith(p->curve(0)->values)) << "the undo copy copies nothing";
    EXPECT_TRUE(PlotProbe::userCache(p).at(0).values.sharesDataWith(p->curve(0)->values));

    // Cropping curve 0 to x from 0.5 to 2.5 keeps only the points at x 1 and 2, and the write
    // gives the curve its own buffer.
    p->crop({0.5, 2.5}, {0});
    ASSERT_EQ(p->curve(0)->pointCount(), 2u);
    EXPECT_FALSE(PlotProbe::autoCache(p).at(0).values.sharesDataWith(p->curve(0)->values));
    EXPECT_EQ(PlotProbe::autoCache(p).at(0).values.vec(), original.values.vec()) << "the change left the undo copy alone";

    p->undo();
    ASSERT_NE(p->curve(0), nullptr);
    // Eight doubles are the four x, y pairs, compared byte for byte, so values near the limits of
    // double come back exactly.
    EXPECT_EQ(0, std::memcmp(p->curve(0)->values.data(), original.values.data(), 8 * sizeof(double)));
    // Restores from the user cache filled before the crop, which holds the same original data.
    p->cache(2);
    EXPECT_EQ(p->curve(0)->values.vec(), original.values.vec());
}

TEST(CurveSet, RestoringACacheNeverFilledChangesNothing)
{
    auto p = makePlot();
    Messages m(*p);
    QSignalSpy emptied(p.get(), &Plotter::autoCacheEmptied);
    p->setCurveData(0, curveOf({{0, 0}, {1, 1}}), false);
    // Neither restore call acts on a cache that was never filled: no signal, no message, and curve
    // 0 stays.
    p->cache(3);
    p->cache(2);
    EXPECT_EQ(p->curves().size(), 1u);
    EXPECT_EQ(emptied.count(), 0);
    EXPECT_FALSE(m.has(ZEVOVE::INFO, "Auto data-cache empty."));
    // Once filled, the user cache restores as often as asked.
    p->cache(1);
    EXPECT_TRUE(m.has(ZEVOVE::INFO, "User data-cache populated."));
    p->removeAllCurves();
    // After every curve is removed, restoring the user cache brings curve 0 back each time, and
    // the cache is not used up.
    p->cache(2);
    p->cache(2);
    EXPECT_EQ(p->curves().size(), 1u);
}

TEST(CurveSet, CacheSignalsAndMessages)
{
    auto p = makePlot();
    Messages m(*p);
    QSignalSpy available(p.get(), &Plotter::autoCacheAvailable);
    // Filling the automatic cache emits the available signal once and reports it; undo then uses
    // it up and says so.
    p->cache(0);
    EXPECT_EQ(available.count(), 1);
    EXPECT_TRUE(p->autoCacheFilled());
    EXPECT_TRUE(m.has(ZEVOVE::INFO, "Auto data-cache available."));
    p->undo();
    EXPECT_TRUE(m.has(ZEVOVE::INFO, "Undo."));
    EXPECT_TRUE(m.has(ZEVOVE::INFO, "Auto data-cache empty."));
    p->cache(7); // nothing
}

TEST(CurveSet, RemovingCurves)
{
    auto p = makePlot();
    Messages m(*p);
    // Ids are zero-based, but messages show them one-based, so id 7 appears as C8.
    p->removeCurve(7);
    EXPECT_TRUE(m.has(ZEVOVE::ERROR, "Could not remove curve C8 - it does not exist."));
    for (int id : {0, 1, 2})
        p->setCurveData(id, curveOf({{0, 0}, {1, 1}}), false);
    p->setCurveTitle(1, "one");
    QSignalSpy available(p.get(), &Plotter::autoCacheAvailable);
    QSignalSpy said(p.get(), &Plotter::transcript);
    p->removeCurves(IdArray{2, 1, 5}); // 5 does not exist: said, the others go
    ASSERT_EQ(said.count(), 1);
    EXPECT_EQ(said.at(0).at(0).toString(), "Warning: C6 does not exist and was left out.");
    // Removing two curves takes one undo point, not one per curve.
    EXPECT_EQ(available.count(), 1);
    EXPECT_EQ(p->curves().size(), 2u);
    // The legend entry of the titled curve 1 goes with the curve.
    EXPECT_EQ(p->legend()->findItem(1), nullptr);
    // Nothing to remove: the undo copy of the last change stays.
    p->removeCurves(IdArray{0});
    p->removeCurves(IdArray{1, 5});
    EXPECT_EQ(p->curves().size(), 2u);
    EXPECT_EQ(available.count(), 1);
    // The all-curves list removes whatever is left.
    p->removeCurves(IdArray::all());
    EXPECT_TRUE(p->curves().empty());
}

TEST(CurveSet, InsertingPoints)
{
    auto p = makePlot();
    // The first point creates curve 0 and makes each automatic range zero wide around it.
    p->insertPoint(0, 3, 4);
    EXPECT_EQ(p->views()[0].autoX, AxisRange(3, 3));
    EXPECT_EQ(p->views()[0].autoY, AxisRange(4, 4));
    p->insertPoint(0, 1, 10);
    p->insertPoint(0, 2, -1);
    // Outside bar mode, each inserted point goes into place in x order.
    EXPECT_EQ(p->curve(0)->values, (std::vector<double>{1, 10, 2, -1, 3, 4}));
    EXPECT_EQ(p->views()[0].autoX, AxisRange(1, 3));
    EXPECT_EQ(p->views()[0].autoY, AxisRange(-1, 10));
    p->barMode(true, SET);
    p->insertPoint(0, 2, 7);
    p->insertPoint(0, 0, 5);
    // In bar mode, a point at an existing x replaces that point's y (2, -1 became 2, 7), and a new
    // x is added at the end without sorting.
    EXPECT_EQ(p->curve(0)->values, (std::vector<double>{1, 10, 2, 7, 3, 4, 0, 5}));
}

TEST(CurveSet, ExtremesAndIds)
{
    auto p = makePlot();
    // With no curves, every extreme is 0 and the lowest free id is 0.
    EXPECT_EQ(p->maxX(), 0);
    EXPECT_EQ(p->extremes(), std::make_pair(AxisRange(0, 0), AxisRange(0, 0)));
    EXPECT_EQ(p->nextFreeCurveId(), 0);
    p->setCurveData(0, curveOf({{1, NAN}, {5, 2}, {INFINITY, -3}}), false);
    p->setCurveData(2, curveOf({{-2, 8}}), false);
    EXPECT_EQ(p->minX(), -2);
    EXPECT_EQ(p->maxX(), 5);
    EXPECT_EQ(p->minY(), -3);
    EXPECT_EQ(p->maxY(0), 2);
    // A curve id that does not exist gives 0, not an error.
    EXPECT_EQ(p->maxY(7), 0);
    // Ids 0 and 2 are taken, so the lowest free one is 1.
    EXPECT_EQ(p->nextFreeCurveId(), 1);
    // The one-pass extremes agree with the four separate ones.
    EXPECT_EQ(p->extremes(), std::make_pair(AxisRange(-2, 5), AxisRange(-3, 8)));
    // A curve without a finite x still gives its y; an odd last value is no point.
    CurveData noX = curveOf({{NAN, 20}, {INFINITY, -9}});
    noX.values.push_back(-100);
    p->setCurveData(3, noX, false);
    EXPECT_EQ(p->extremes(), std::make_pair(AxisRange(-2, 5), AxisRange(-9, 20)));
    p->removeCurve(3);
    // Infinities and NaN anywhere in a curve never win.
    p->setCurveData(5, curveOf({{NAN, 0}, {3, 0}, {-INFINITY, 0}, {1, 0}, {INFINITY, 0}, {NAN, 0}, {2, 0}}), false);
    EXPECT_EQ(p->minX(5), 1);
    EXPECT_EQ(p->maxX(5), 3);
    p->removeCurve(5);
    Messages m(*p);
    p->setCurveData(4, CurveData(), false);
    // The all-curves id always counts as existing; curve 3 was removed and curve 4 is empty, and
    // both are reported with one-based names.
    EXPECT_TRUE(p->curveExists(ALL_CURVES));
    EXPECT_FALSE(p->curveExists(3));
    EXPECT_FALSE(p->curveExists(4));
    EXPECT_TRUE(m.has(ZEVOVE::ERROR, "Invalid parameter. C4 does not exist."));
    EXPECT_TRUE(m.has(ZEVOVE::ERROR, "Invalid parameter. C5 does not have enough data points."));
}

TEST(CurveSet, ResultPlotLooksLikeItsSource)
{
    QWidget page;
    auto* p = new Plotter(&page, "source");
    p->resize(500, 300);
    p->setCurveData(0, curveOf({{0, 0}, {1, 1}}), false);
    p->setCurveTitle(0, "zero");
    p->setCurveData(3, curveOf({{0, 0}, {1, 1}}), false);
    p->setCurveTitle(3, "three");
    p->setFillPlotArea(true);
    PlotProbe::insideColor(p) = Qt::black;
    p->titleLabel()->fontPointSize(24);
    // Cloning emits newPlotterBuilt once; the clone shares the source's parent widget, fill,
    // inside colour, title font size, size and legend texts, but gets no curves.
    QSignalSpy built(p, &Plotter::newPlotterBuilt);
    Plotter* q = p->clonePlotter("result", 1, 0, true);
    ASSERT_EQ(built.count(), 1);
    EXPECT_EQ(q->parentWidget(), &page);
    EXPECT_EQ(q->objectName(), "result");
    EXPECT_TRUE(q->fillsPlotArea());
    EXPECT_EQ(q->colours().inside, QColor(Qt::black));
    EXPECT_EQ(q->titleLabel()->fontPointSize(0), 24);
    EXPECT_TRUE(q->switches().logX);
    EXPECT_FALSE(q->switches().logY);
    EXPECT_EQ(q->size(), p->size());
    EXPECT_EQ(q->legend()->itemText(3), "three");
    EXPECT_TRUE(q->curves().empty());
}

} // namespace
