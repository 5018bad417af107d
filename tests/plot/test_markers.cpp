// Markers: adding by command and by prompt, differences, removal and
// numbering, computed positions, dragging with the mouse, the widgets'
// placement and the marker table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QRegularExpression>

#include "mouse_helpers.h"
#include "plot/curvelistbox.h"
#include "plot/linewidget.h"
#include "plot/markerlabels.h"
#include "plot/plotdiag.h"
#include "plot_fixture.h"
#include "support/prompts.h"
#include "support/plotprobe.h"

using namespace plottest;
using kro::test::ScriptedPrompts;

namespace {

std::unique_ptr<Plotter> plotOf(std::initializer_list<std::pair<double, double>> pts)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf(pts), true);
    return p;
}

void addV(Plotter& p, double x, bool redraw = false) { p.addVMarker(&x, redraw); }
void addH(Plotter& p, double y, bool redraw = false) { p.addHMarker(&y, redraw); }

QStringList transcriptOf(const QSignalSpy& spy)
{
    QStringList lines;
    for (const auto& args : spy)
        lines << args.at(0).toString();
    return lines;
}

QStringList verboseOf(const QSignalSpy& spy)
{
    QStringList lines;
    for (const auto& args : spy)
        lines << args.at(1).toString();
    return lines;
}

QStringList tableTexts(Plotter& p)
{
    QStringList texts;
    for (int i = 0; i < p.markerTable()->count(); ++i)
        texts << p.markerTable()->item(i)->text();
    return texts;
}

// Selects the given rows of a selector dialog and accepts it.
std::function<int(QDialog*)> choose(std::vector<int> rows)
{
    return [rows](QDialog* d) {
        auto* list = static_cast<CurveSelector*>(d)->list();
        list->clearSelection();
        for (int r : rows)
            list->item(r)->setSelected(true);
        return int(QDialog::Accepted);
    };
}

TEST(MarkerAdd, PositionsMustLieInTheDataRange)
{
    auto p = plotOf({{1, 10}, {3, 30}});
    QSignalSpy lines(p.get(), &Plotter::transcript);
    struct Case {
        bool vertical;
        double position;
        bool accepted;
    };
    const Case cases[] = {
        {true, 1, true},          {true, 3, true},          {true, 1 - 1e-12, false}, {true, 3 + 1e-12, false},
        {false, 10, true},        {false, 30, true},        {false, 9.999, false},
        {false, std::nan(""), false}, {true, std::nan(""), false},
    };
    int expectedCount = 0;
    for (const Case& c : cases) {
        const int before = int(p->markers().size());
        c.vertical ? addV(*p, c.position) : addH(*p, c.position);
        expectedCount += c.accepted;
        EXPECT_EQ(int(p->markers().size()), before + (c.accepted ? 1 : 0)) << c.position;
    }
    EXPECT_EQ(transcriptOf(lines),
              (QStringList{"Marker error: Vertical marker position 1 is out of bounds.\nCurrent data range: 1, 3",
                           "Marker error: Vertical marker position 3 is out of bounds.\nCurrent data range: 1, 3",
                           "Marker error: Horizontal marker position 9.999 is out of bounds.\nCurrent data range: 10, 30",
                           "Marker error: Horizontal marker position nan is out of bounds.\nCurrent data range: 10, 30",
                           "Marker error: Vertical marker position nan is out of bounds.\nCurrent data range: 1, 3"}));
    EXPECT_EQ(int(p->markers().size()), expectedCount);
    EXPECT_EQ(p->markers().at(3).orientation, 1); // the first horizontal one
}

TEST(MarkerAdd, EmptyPlotRefusesMarkers)
{
    auto p = makePlot();
    QSignalSpy lines(p.get(), &Plotter::transcript);
    addV(*p, 0);
    addH(*p, 0);
    EXPECT_TRUE(p->markers().empty());
    EXPECT_EQ(transcriptOf(lines), QStringList(2, "Marker warning: Cannot add a marker to a plot with no data."));
}

TEST(MarkerAdd, PromptsEmitTheCommandInDataUnits)
{
    auto p = plotOf({{1, 1}, {1000, 2}});
    ScriptedPrompts prompts;
    QSignalSpy commands(p.get(), &Plotter::command);
    prompts->answerDouble(2.5);
    p->addVMarker();
    prompts->answerDouble(std::nullopt);
    p->addHMarker();
    EXPECT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toString(), "vmarker 2.5");
    EXPECT_TRUE(p->markers().empty()); // the command makes the marker
    EXPECT_EQ(prompts->asked().at(0).title, "Add vertical marker to plot");

    // On a logarithmic axis the prompt offers values, not decades.
    p->on_togLogScaleX();
    prompts->answerDouble(10);
    p->addVMarker();
    const auto& asked = prompts->asked().back();
    const AxisRange decades = p->view().xRange();
    EXPECT_DOUBLE_EQ(asked.minimum, std::pow(10.0, decades.min));
    EXPECT_DOUBLE_EQ(asked.maximum, std::pow(10.0, decades.max));
    EXPECT_GT(asked.initial, asked.minimum);
    EXPECT_EQ(commands.at(1).at(0).toString(), "vmarker 10");
}

TEST(MarkerDiff, TwoMarkersJoinWhateverNumbersArePassed)
{
    auto p = plotOf({{0, 0}, {10, 10}});
    addV(*p, 2);
    addV(*p, 5);
    p->removeMarkers(IdArray{1, 1});
    addV(*p, 7); // markers M2 and M3
    p->addMarkerDiff(7, 9, false);
    ASSERT_EQ(p->markerDiffs().size(), 1u);
    EXPECT_EQ(p->markerDiffs().begin()->second, std::make_pair(2, 3));
}

TEST(MarkerDiff, SelectorForThreeMarkersAndErrors)
{
    auto p = plotOf({{0, 0}, {10, 10}});
    addV(*p, 2);
    addV(*p, 5);
    addH(*p, 5);
    QSignalSpy commands(p.get(), &Plotter::command);
    QSignalSpy lines(p.get(), &Plotter::transcript);
    ScriptedPrompts prompts;
    prompts->answerDialog(choose({0, 2}));
    p->addMarkerDiff();
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toString(), "dmarker M1 M3");
    EXPECT_TRUE(p->markerDiffs().empty());

    p->addMarkerDiff(8, 9, false);
    p->addMarkerDiff(1, 3, false);
    EXPECT_EQ(transcriptOf(lines),
              (QStringList{"Error: Marker M8 does not exist", "Error: Marker M9 does not exist",
                           "Error: Invalid marker selection.\nThe markers must have consistent orientation. You have "
                           "chosen Marker 1 (Vertical) and Marker 3 (Horizontal)."}));
    EXPECT_TRUE(p->markerDiffs().empty());
}

TEST(MarkerDiff, NumbersGrowAcrossPlots)
{
    auto a = plotOf({{0, 0}, {10, 10}});
    auto b = plotOf({{0, 0}, {10, 10}});
    for (Plotter* p : {a.get(), b.get()}) {
        addV(*p, 2);
        addV(*p, 5);
    }
    a->addMarkerDiff(1, 2, false);
    b->addMarkerDiff(1, 2, false);
    a->addMarkerDiff(2, 2, false); // a marker joined with itself is allowed
    const int first = a->markerDiffs().begin()->first;
    EXPECT_EQ(b->markerDiffs().begin()->first, first + 1);
    EXPECT_EQ(a->markerDiffs().rbegin()->first, first + 2);
}

TEST(MarkerRemove, SingleMarkersTakeTheirDifferencesWithThem)
{
    auto p = plotOf({{0, 0}, {10, 10}});
    addV(*p, 2);
    addV(*p, 5);
    addV(*p, 7);
    p->addMarkerDiff(1, 2, false);
    p->addMarkerDiff(2, 3, false);
    p->addMarkerDiff(1, 3, false);
    p->refreshPixmap();
    ASSERT_EQ(p->markerWidgets().size(), 3u);
    ASSERT_EQ(p->markerDiffWidgets().size(), 3u);
    QSignalSpy notes(p.get(), &Plotter::verbose);
    QSignalSpy lines(p.get(), &Plotter::transcript);
    p->removeMarkers(IdArray{2, 9, 2});
    EXPECT_EQ(verboseOf(notes), (QStringList{"Marker M2 was removed.",
                                             "The delta marker connected to M1 and M2 has been removed.",
                                             "The delta marker connected to M2 and M3 has been removed."}));
    EXPECT_EQ(transcriptOf(lines), QStringList{"Warning: Could not remove marker M9. It does not exist."});
    EXPECT_EQ(p->markers().size(), 2u);
    EXPECT_EQ(p->markerDiffs().size(), 1u);
    EXPECT_EQ(p->markerWidget(2), nullptr);
    EXPECT_EQ(p->markerDiffWidgets().size(), 1u);
    addV(*p, 3);
    EXPECT_EQ(p->markers().rbegin()->first, 4);
}

TEST(MarkerRemove, MarkersWithoutWidgetsCanBeRemoved)
{
    auto p = plotOf({{0, 0}, {10, 10}});
    addV(*p, 2); // added without a redraw: no widget yet
    addH(*p, 4);
    ASSERT_EQ(p->markerWidget(1), nullptr);
    QSignalSpy lines(p.get(), &Plotter::transcript);
    p->removeMarkers(IdArray{2, 1, 2});
    EXPECT_TRUE(p->markers().empty());
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(p->markerTable()->isHidden());
}

TEST(MarkerRemove, AllMarkersAndTheNumbering)
{
    auto p = plotOf({{0, 0}, {10, 10}});
    addV(*p, 2);
    addV(*p, 5);
    p->addMarkerDiff(1, 2, true);
    QSignalSpy notes(p.get(), &Plotter::verbose);
    p->removeMarkers(IdArray{1, 0}); // "remove M0"
    EXPECT_EQ(verboseOf(notes), QStringList{"All markers removed."});
    EXPECT_TRUE(p->markers().empty());
    EXPECT_TRUE(p->markerDiffs().empty());
    EXPECT_TRUE(p->markerWidgets().empty());
    EXPECT_TRUE(p->markerDiffWidgets().empty());
    EXPECT_TRUE(p->markerTable()->isHidden());
    addV(*p, 2);
    EXPECT_EQ(p->markers().begin()->first, 3);
    p->removeAllMarkers();
    addV(*p, 2);
    EXPECT_EQ(p->markers().begin()->first, 1);
    p->clearAll();
    EXPECT_TRUE(p->markers().empty());
    EXPECT_EQ(PlotProbe::nextMarkerNumber(p), 1);
}

TEST(MarkerRemove, PromptSendsTheRemoveCommand)
{
    auto p = plotOf({{0, 0}, {10, 10}});
    p->removeMarkers(); // no markers: nothing asked
    addV(*p, 2);
    addV(*p, 5);
    addV(*p, 7);
    ScriptedPrompts prompts;
    QSignalSpy commands(p.get(), &Plotter::command);
    prompts->answerDialog(choose({1, 3})); // M1 and M3 below the all-markers entry
    p->removeMarkers();
    prompts->answerDialog(choose({0}));
    p->removeMarkers();
    prompts->answerDialog(QDialog::Rejected);
    p->removeMarkers();
    ASSERT_EQ(commands.count(), 2);
    EXPECT_EQ(commands.at(0).at(0).toString(), "remove M1 M3 ");
    EXPECT_EQ(commands.at(1).at(0).toString(), "remove M0 ");
    EXPECT_EQ(p->markers().size(), 3u);
}

// ---------------------------------------------------------------------------
// Computed positions

TEST(MarkerSearch, PeakMinMeanMedianRmsAndValue)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{1, -3}, {2, 5}, {4, -1}, {6, 15}, {9, 2}}), true);
    addV(*p, 5);
    addH(*p, 1);
    p->refreshPixmap();
    MarkerWidget* v = p->markerWidget(1);
    MarkerWidget* h = p->markerWidget(2);
    ASSERT_TRUE(v && h);
    ScriptedPrompts prompts; // one curve: the curve prompts ask nothing
    struct Case {
        MarkerWidget* w;
        SearchType type;
        double expected;
    };
    const Case cases[] = {
        {v, FIND_PEAK, 6}, {h, FIND_PEAK, 15}, {v, FIND_MIN, 1},     {h, FIND_MIN, -3},
        {v, MOVE_TO_MEAN, 4.4}, {h, MOVE_TO_MEAN, 3.6}, {v, MOVE_TO_MEDIAN, 4}, {h, MOVE_TO_MEDIAN, 2},
        {h, FIND_RMS, std::sqrt((9 + 25 + 1 + 225 + 4) / 5.0)},
    };
    for (const Case& c : cases) {
        c.w->menuSelection(c.type);
        EXPECT_DOUBLE_EQ(p->markers().at(c.w->m_number).position, c.expected) << c.type;
    }
    // y = 10 is crossed at x = 5.375 and x = 6 + 15/13; the marker at 5
    // goes to the nearer.
    addV(*p, 5);
    p->refreshPixmap();
    prompts->answerDouble(10);
    p->markerWidget(3)->menuSelection(FIND_VALUE);
    EXPECT_DOUBLE_EQ(p->markers().at(3).position, 5.375);
    EXPECT_EQ(prompts->asked().back().title, "Solve for Marker 3 position");
}

TEST(MarkerSearch, PeakOverSeveralCurvesKeepsTheFirstOfEquals)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{1, -7}, {2, -3}, {3, -9}}), false);
    p->setCurveData(1, curveOf({{7, -3}, {8, -5}}), true);
    addV(*p, 5, true);
    ScriptedPrompts prompts;
    prompts->answerDialog(choose({0})); // all curves
    p->markerWidget(1)->menuSelection(FIND_PEAK);
    EXPECT_EQ(p->markers().at(1).position, 2);
    prompts->answerDialog(QDialog::Rejected);
    const qint64 drawn = p->pixmap().cacheKey();
    p->markerWidget(1)->menuSelection(FIND_MIN);
    EXPECT_EQ(p->markers().at(1).position, 2);
    EXPECT_EQ(p->pixmap().cacheKey(), drawn); // cancelled: no redraw
}

TEST(MarkerSearch, SetPositionThroughTheContextMenu)
{
    auto p = plotOf({{1, 1}, {1000, 2}});
    p->on_togLogScaleX();
    addV(*p, 10, true);
    MarkerWidget* w = p->markerWidget(1);
    ASSERT_TRUE(w);
    ScriptedPrompts prompts;
    prompts->answerMenu("Set position");
    prompts->answerDouble(100);
    const QPoint onLine = w->mapTo(p.get(), (w->m_p1 + w->m_p2) / 2);
    approach(*p, onLine);
    press(*p, onLine, Qt::RightButton);
    release(*p, onLine, Qt::RightButton);
    EXPECT_EQ(p->markers().at(1).position, 100);
    const auto& asked = prompts->asked().back();
    EXPECT_EQ(asked.title, "Set Marker 1 position");
    EXPECT_EQ(asked.text, "X-Value:");
    EXPECT_DOUBLE_EQ(asked.minimum, std::pow(10.0, p->view().xRange().min));
    EXPECT_DOUBLE_EQ(asked.initial, 10);

    // Solving for a level on a logarithmic y axis offers values too.
    p->on_togLogScaleY();
    prompts->answerDouble(std::nullopt);
    p->markerWidget(1)->menuSelection(FIND_VALUE);
    EXPECT_DOUBLE_EQ(prompts->asked().back().maximum, std::pow(10.0, p->view().yRange().max));
    EXPECT_EQ(p->markers().at(1).position, 100);
}

// ---------------------------------------------------------------------------
// Widgets and dragging

TEST(MarkerWidgets, PlacedOnTheirDataPositionWithCaptionAndValue)
{
    auto p = plotOf({{0, 0}, {10, 10}});
    addV(*p, 2);
    addH(*p, 7.5);
    EXPECT_TRUE(p->markerWidgets().empty());
    p->refreshPixmap();
    ASSERT_EQ(p->markerWidgets().size(), 2u);
    const QRect area = p->plotArea();
    MarkerWidget* v = p->markerWidget(1);
    EXPECT_EQ(v->m_caption, "M1");
    EXPECT_EQ(v->labelText(), "M1: 2");
    EXPECT_EQ(v->pos(), area.topLeft());
    EXPECT_EQ(v->m_origin + v->m_p1, QPoint(p->dataToPixel(2, 0).x() - 1, area.top()));
    EXPECT_EQ(v->m_origin + v->m_p2, QPoint(p->dataToPixel(2, 0).x() - 1, area.bottom()));
    MarkerWidget* h = p->markerWidget(2);
    EXPECT_EQ(h->m_origin + h->m_p1, QPoint(area.right(), p->dataToPixel(0, 7.5).y()));
    EXPECT_EQ(h->m_origin + h->m_p2, QPoint(area.left(), p->dataToPixel(0, 7.5).y()));
    EXPECT_EQ(h->labelText(), "M2: 7.5");
}

TEST(MarkerWidgets, DateAxisValueTexts)
{
    auto p = plotOf({{-700000, 0}, {61000, 10}});
    p->setDateTimeAxis(true);
    addV(*p, -690000); // before year 1
    addV(*p, 30000);
    addV(*p, 60000);
    addH(*p, 5);
    p->refreshPixmap();
    EXPECT_EQ(p->markerWidget(1)->m_valueText, "Out of bounds");
    EXPECT_EQ(p->markerWidget(2)->m_valueText, "Mon Jan  6 00:00:00 1941");
    EXPECT_EQ(p->markerWidget(3)->m_valueText, "Sat Feb 25 00:00:00 2023");
    EXPECT_EQ(p->markerWidget(4)->m_valueText, "5");
}

// Drags the line of a marker widget from its middle to a plot position in
// one move.
void dragMarker(Plotter& p, MarkerWidget* w, const QPoint& to)
{
    const QPoint from = w->mapTo(&p, (w->m_p1 + w->m_p2) / 2);
    drag(p, from, to, 1);
}

TEST(MarkerWidgets, DragMovesTheMarkerWithinTheView)
{
    auto p = plotOf({{0, 0}, {10, 10}});
    // Without the table the layout (and so the pixel of each value) stays put.
    p->markerTable()->setDockState(DOCK_OFF);
    p->markerTable()->hide();
    addV(*p, 2);
    addV(*p, 5);
    p->addMarkerDiff(1, 2, true);
    const QRect area = p->plotArea();
    QSignalSpy released(p->markerWidget(1), &LineWidget::releaseEvent);
    // Far beyond the right end: the view's maximum.
    dragMarker(*p, p->markerWidget(1), QPoint(p->width() + 50, area.center().y()));
    EXPECT_EQ(released.count(), 1);
    EXPECT_DOUBLE_EQ(p->markers().at(1).position, p->view().xRange().max);
    EXPECT_EQ(p->markerDiffWidget(p->markerDiffs().begin()->first)->m_caption,
              QString("%1x: %2").arg(QChar(0x394)).arg(std::fabs(p->view().xRange().max - 5)));

    // M1 dropped on a pixel; M2 dropped on the same pixel would take exactly
    // M1's value and stays where it was.
    const QPoint target(area.left() + area.width() / 3, area.center().y());
    dragMarker(*p, p->markerWidget(1), target);
    const double m1 = p->markers().at(1).position;
    EXPECT_EQ(m1, p->pixelToData(target).x());
    dragMarker(*p, p->markerWidget(2), target);
    EXPECT_EQ(p->markers().at(2).position, 5);
    EXPECT_EQ(p->markerWidget(2)->m_origin.x() + p->markerWidget(2)->m_p1.x(), p->dataToPixel(5, 0).x() - 1);
}

TEST(MarkerWidgets, DifferenceArrowStartsCentredAndKeepsItsHeight)
{
    auto p = plotOf({{0, 0}, {10, 10}});
    addV(*p, 2);
    addV(*p, 5);
    p->addMarkerDiff(1, 2, true);
    MarkerDiffWidget* d = p->markerDiffWidget(p->markerDiffs().begin()->first);
    ASSERT_TRUE(d);
    const QRect area = p->plotArea();
    const int midY = int((area.top() + area.bottom()) * 0.5);
    EXPECT_EQ(d->m_origin.y() + d->m_p1.y(), midY);
    EXPECT_EQ(d->m_orientation, 1);
    EXPECT_EQ(d->m_caption, QString("%1x: 3").arg(QChar(0x394)));
    EXPECT_TRUE(d->m_headAtP1 && d->m_headAtP2);
    EXPECT_EQ(d->m_origin.x() + d->m_p1.x(), p->dataToPixel(5, 0).x());
    EXPECT_EQ(d->m_origin.x() + d->m_p2.x(), p->dataToPixel(2, 0).x());

    // Dragged up by its line, then redrawn: it stays up.
    const QPoint on = d->mapTo(p.get(), (d->m_p1 + d->m_p2) / 2);
    drag(*p, on, on - QPoint(0, 60), 3);
    p->refreshPixmap();
    EXPECT_EQ(d->m_origin.y() + d->m_p1.y(), midY - 60);
    EXPECT_EQ(d->m_origin.y() + d->m_p2.y(), midY - 60);
}

// What the screen shows of a plot: its picture with the child widgets over
// it, painted onto green so that pixels nobody paints stand out.
QImage shownOnScreen(Plotter& p)
{
    QImage shown(p.size(), QImage::Format_RGB32);
    shown.fill(Qt::green);
    p.render(&shown);
    return shown;
}

// The pixels the marker and difference widgets draw, in plot pixels.
QRegion markerPixels(const Plotter& p)
{
    QRegion covered;
    for (const LineWidget* w : p.findChildren<LineWidget*>())
        if (w->isVisible())
            covered += (w->m_maskRegion & w->rect()).translated(w->pos());
    return covered;
}

// A line of the marker colour (or its darker edge) across the plot area at
// a row (horizontal) or a column (vertical): its share of the pixels there.
double markerLineShare(const QImage& img, const QRect& area, bool horizontal, int at)
{
    const QColor light(0, 170, 255), dark(0, 119, 178);
    int hits = 0, total = 0;
    for (int i = horizontal ? area.left() : area.top(); i <= (horizontal ? area.right() : area.bottom()); ++i) {
        bool hit = false;
        for (int d = -1; d <= 1; ++d) {
            const QColor c(horizontal ? img.pixel(i, at + d) : img.pixel(at + d, i));
            hit = hit || c == light || c == dark;
        }
        hits += hit;
        ++total;
    }
    return total ? double(hits) / total : 0.0;
}

// After a new view (spany, spanx, a crop), the screen shows the
// curves at the new scale, exactly as the same view without markers, and
// each marker on the pixel the new scale gives its value; markers outside
// the view (and a difference between two of them) show nowhere.
TEST(MarkerWidgets, ShownAtTheScaleOfANewView)
{
    struct Case {
        const char* name;
        bool horizontal;
        std::vector<double> positions;
        AxisRange view;
        std::vector<double> inside; // the positions that must show
        bool byCrop = false;        // the curve cropped to the view instead
    };
    const std::vector<Case> cases = {
        {"hmarks above spany", true, {0.5, 1.0}, AxisRange(0, 0.3), {}},
        {"hmarks one inside", true, {0.2, 1.0}, AxisRange(0, 0.3), {0.2}},
        {"hmarks below spany", true, {0.1, 0.2}, AxisRange(0.6, 1.2), {}},
        {"vmarks right of spanx", false, {50, 90}, AxisRange(0, 30), {}},
        {"vmarks one inside", false, {20, 90}, AxisRange(0, 30), {20}},
        // At the bottom of the view the label has no room below its line.
        {"hmark at the bottom of spany", true, {0.0, 1.0}, AxisRange(0, 0.3), {0.0}},
        {"vmark at the right of spanx", false, {30, 1}, AxisRange(0, 30), {30, 1}},
        // Beyond the view by a few pixels: past the plot area, not beside it.
        {"hmarks just above spany", true, {0.31, 1.2}, AxisRange(0, 0.3), {}},
        {"vmarks just right of spanx", false, {31, 95}, AxisRange(0, 30), {}},
        {"hmarks above a crop", true, {0.5, 1.0}, AxisRange(0, 0.3), {}, true},
        {"vmarks one right of a crop", false, {20, 90}, AxisRange(0, 30), {20}, true},
    };
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i <= 100; ++i)
        points.emplace_back(i, 1.5 * i / 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Plotter> plots[2];
        for (auto& p : plots) {
            p = makePlot();
            CurveData curve;
            for (const auto& [x, y] : points)
                curve.append(x, y);
            curve.attributes.showLine = true;
            p->setCurveData(0, curve, true);
            // Without the table both plots keep the same layout.
            p->markerTable()->setDockState(DOCK_OFF);
            p->markerTable()->hide();
        }
        Plotter& marked = *plots[0];
        for (double v : c.positions)
            c.horizontal ? addH(marked, v) : addV(marked, v);
        marked.addMarkerDiff(1, 2, false);
        marked.plot();
        ASSERT_EQ(marked.markerWidgets().size(), 2u);
        for (auto& p : plots) {
            if (c.byCrop) {
                p->crop(c.horizontal ? std::vector<double>{0, 0, c.view.min, c.view.max}
                                     : std::vector<double>{c.view.min, c.view.max},
                        {0});
                continue;
            }
            c.horizontal ? p->setRange(c.view) : p->setDomain(c.view);
            p->rescale();
        }
        const QImage shown = shownOnScreen(marked);
        const QImage plain = shownOnScreen(*plots[1]);
        ASSERT_EQ(marked.plotArea(), plots[1]->plotArea());
        ASSERT_EQ(image(marked), image(*plots[1]));
        const QRegion covered = markerPixels(marked);
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += !covered.contains(QPoint(x, y)) && shown.pixel(x, y) != plain.pixel(x, y);
        EXPECT_EQ(differing, 0);
        const QRect area = marked.plotArea();
        // Nothing is drawn over the margins.
        EXPECT_TRUE((covered - area).isEmpty());
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            const double v = c.positions[i];
            const bool inside = std::find(c.inside.begin(), c.inside.end(), v) != c.inside.end();
            const int at = c.horizontal ? marked.dataToPixel(0, v).y() : marked.dataToPixel(v, 0).x() - 1;
            const LineWidget* w = marked.markerWidget(int(i) + 1);
            const QRegion shape = w->isVisible() ? (w->m_maskRegion & w->rect()).translated(w->pos()) : QRegion();
            if (inside) {
                EXPECT_GT(markerLineShare(shown, area, c.horizontal, at), 0.8) << v;
                // Its label shows beside the line.
                const QRect line = c.horizontal ? QRect(area.left(), at - 2, area.width(), 5)
                                                : QRect(at - 2, area.top(), 5, area.height());
                EXPECT_FALSE((shape - line).isEmpty()) << v;
            } else {
                EXPECT_FALSE(area.contains(c.horizontal ? QPoint(area.left(), at) : QPoint(at, area.top()))) << v;
                // Neither its line nor its label.
                EXPECT_TRUE(shape.isEmpty()) << v;
            }
        }
        if (c.inside.empty()) {
            EXPECT_TRUE(covered.isEmpty());
        }
    }
}

// The markers in colours of their own, so that each label and line can be
// told from the others on the screen (and from the curve's blue).
const std::vector<QColor> kMarkerColours = [] {
    std::vector<QColor> colours{QColor(220, 0, 0), QColor(0, 160, 0), QColor(0, 0, 230), QColor(200, 0, 200)};
    for (int k = 0; k < 12; ++k)
        colours.push_back(QColor(QColor::fromHsv(15 + 30 * k, 255, k % 2 ? 150 : 230).rgb()));
    return colours;
}();

void colourMarkers(Plotter& p)
{
    std::size_t k = 0;
    for (const auto& [number, m] : p.markers()) {
        MarkerWidget* w = p.markerWidget(number);
        w->m_color = kMarkerColours[k++ % kMarkerColours.size()];
        w->refresh();
    }
}

// Whether a screen pixel is of a marker's colour or of its darker edge.
bool isMarkerColour(QRgb px, const QColor& c)
{
    const QColor dark(int(c.red() * 0.7), int(c.green() * 0.7), int(c.blue() * 0.7));
    const QColor got(px);
    return got == c || got == dark;
}

// The band of plot pixels a marker's line covers: its column or row, and
// its half width (the outline included).
struct LineBand {
    bool vertical;
    int at;
    int half;
    bool covers(const QRect& r) const
    {
        return vertical ? at + half >= r.left() && at - half <= r.right() : at + half >= r.top() && at - half <= r.bottom();
    }
};

LineBand bandOf(const MarkerWidget* w)
{
    const QPoint a = w->m_origin + w->m_p2;
    return {w->m_orientation == 0, w->m_orientation == 0 ? a.x() : a.y(), w->m_lineWidth / 2};
}

// On the screen every marker label reads whole: inside the plot area, its
// text in its marker's colour, no pixel of another marker (line or label)
// over it, no marker line through it, apart from every other label; and
// every marker line runs whole across the plot area, no label over it
// (where two lines cross, one of them is on top).
void expectMarkersReadable(Plotter& p)
{
    const QImage shown = shownOnScreen(p);
    const QRect area = p.plotArea();
    std::vector<const MarkerWidget*> widgets;
    std::vector<QRect> labels;
    for (const auto& [number, m] : p.markers()) {
        widgets.push_back(p.markerWidget(number));
        labels.push_back(widgets.back()->shownLabelRect().translated(widgets.back()->m_origin));
    }
    for (std::size_t k = 0; k < widgets.size(); ++k) {
        const MarkerWidget* w = widgets[k];
        SCOPED_TRACE(QString("M%1 \"%2\"").arg(w->m_number).arg(w->labelText()).toStdString());
        const QColor own = kMarkerColours[k % kMarkerColours.size()];
        const QRect label = labels[k];
        EXPECT_TRUE(area.contains(label)) << label.x() << "," << label.y();
        int ownInk = 0, foreign = 0;
        for (int y = label.top(); y <= label.bottom(); ++y)
            for (int x = label.left(); x <= label.right(); ++x) {
                const QRgb px = shown.pixel(x, y);
                ownInk += isMarkerColour(px, own);
                for (const QColor& c : kMarkerColours)
                    foreign += c != own && isMarkerColour(px, c);
            }
        EXPECT_GT(ownInk, 10) << "no text";
        EXPECT_EQ(foreign, 0) << "another marker over the label";
        for (std::size_t j = 0; j < widgets.size(); ++j) {
            EXPECT_FALSE(bandOf(widgets[j]).covers(label)) << "crossed by the line of M" << widgets[j]->m_number;
            if (j != k) {
                EXPECT_FALSE(labels[j].intersects(label)) << "over the label of M" << widgets[j]->m_number;
            }
        }
        // The line's middle pixels, from end to end, but where another
        // marker's line crosses it.
        const LineBand band = bandOf(w);
        auto crossed = [&](int along) {
            return std::any_of(widgets.begin(), widgets.end(), [&](const MarkerWidget* o) {
                const LineBand b = bandOf(o);
                return b.vertical != band.vertical && std::abs(b.at - along) <= b.half + 1;
            });
        };
        int gaps = 0;
        if (!band.vertical) {
            for (int x = area.left() + 1; x < area.right(); ++x)
                gaps += !crossed(x) && shown.pixel(x, band.at) != own.rgb();
        } else {
            for (int y = area.top() + 1; y < area.bottom(); ++y)
                gaps += !crossed(y) && shown.pixel(band.at, y) != own.rgb();
        }
        EXPECT_EQ(gaps, 0) << "the line at " << band.at << " is covered";
    }
}

// The example script's "-hmarker 1 -1" and the Quick Start's "hmark 0.5,
// 1.5" over the displacement and the temperature of the example data: the
// four lines a few pixels apart. Their labels moved apart (they printed over
// each other, "M1: 1" unseen, "M3: 0.5" struck through by the lines).
TEST(MarkerWidgets, LabelsOfCloseHorizontalMarkersReadApart)
{
    auto p = makePlot(1024, 640);
    p->setCurveData(0, curveOf({{0, -3.5338}, {15, 3.8221}, {30, 0}}), false);
    p->setCurveData(1, curveOf({{0, 21.515}, {15, 20.824}, {30, 22.172}}), false);
    p->rescale();
    for (double y : {1.0, -1.0, 0.5, 1.5})
        addH(*p, y);
    p->plot();
    ASSERT_LT(std::abs(p->dataToPixel(0, 1.0).y() - p->dataToPixel(0, 1.5).y()), 15);
    colourMarkers(*p);
    expectMarkersReadable(*p);
    // Drawn again, the labels keep their places.
    std::vector<QRect> before;
    for (const auto& [number, m] : p->markers())
        before.push_back(p->markerWidget(number)->shownLabelRect());
    p->refreshPixmap();
    int k = 0;
    for (const auto& [number, m] : p->markers())
        EXPECT_EQ(p->markerWidget(number)->shownLabelRect(), before[std::size_t(k++)]);
}

// Two vertical markers, the second dragged next to the first: when the
// drag ends, their labels stand apart, off both lines. A label the user
// dragged stays where it was put.
TEST(MarkerWidgets, LabelsOfVerticalMarkersDraggedCloseReadApart)
{
    auto p = makePlot(1024, 640);
    p->setCurveData(0, curveOf({{0, 0}, {10, 10}}), false);
    p->markerTable()->setDockState(DOCK_OFF);
    p->markerTable()->hide();
    p->rescale();
    addV(*p, 2);
    addV(*p, 6);
    p->plot();
    colourMarkers(*p);
    const QRect area = p->plotArea();
    const int m1 = p->dataToPixel(2, 0).x();
    dragMarker(*p, p->markerWidget(2), QPoint(m1 + 12, area.center().y()));
    ASSERT_NEAR(p->dataToPixel(p->markers().at(2).position, 0).x(), m1 + 13, 2);
    expectMarkersReadable(*p);

    // The user's place for a label is kept through redraws.
    MarkerWidget* w = p->markerWidget(1);
    const QPoint grab = w->mapTo(p.get(), w->shownLabelRect().center());
    drag(*p, grab, grab + QPoint(0, -100), 2);
    const QRect placed = w->shownLabelRect();
    EXPECT_NEAR(placed.center().y(), w->mapFrom(p.get(), grab).y() - 100, 1);
    p->refreshPixmap();
    EXPECT_EQ(w->shownLabelRect(), placed);
}

// The example data's damped oscillation: a displacement in mm every 0.05 s
// for 30 s, to four decimals.
CurveData oscillation()
{
    CurveData c;
    for (int i = 0; i < 600; ++i) {
        const double t = i * 0.05;
        c.append(t, std::round(3.8e4 * std::exp(-t / 12) * std::cos(2 * M_PI * t / 2.35)) / 1e4);
    }
    c.attributes.showLine = true;
    return c;
}

// The example script's "-hmarker 1 -1", the Quick Start's "hmark 0.5, 1.5"
// and "vmarker 3 6 9 12 15 18 21 24 27 29" over the example data, in a plot
// of the size a window of 1024x640 and one of 1280x800 give it (the marker
// table beside it): every label reads whole and apart from the others, off
// every line. A vertical marker's label shows its name alone only where its
// whole text fits on neither side of its line, and stands beside another
// line only where not even its name fits beside its own (the labels ran
// into the next marker's line, or lay far from their own).
TEST(MarkerWidgets, LabelsOfSpreadMarkersReadApart)
{
    const struct {
        const char* name;
        QSize size;
    } cases[] = {{"window of 1024x640", {587, 370}}, {"window of 1280x800", {765, 500}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makePlot(c.size.width(), c.size.height());
        p->setCurveData(0, oscillation(), false);
        p->rescale();
        for (double y : {1.0, -1.0, 0.5, 1.5})
            addH(*p, y);
        for (double x : {3, 6, 9, 12, 15, 18, 21, 24, 27, 29})
            addV(*p, x);
        p->plot();
        ASSERT_TRUE(p->markerTable()->isVisible());
        colourMarkers(*p);
        expectMarkersReadable(*p);

        const QRect area = p->plotArea();
        std::vector<int> columns{area.left(), area.right()};
        for (const auto& [number, m] : p->markers())
            if (m.orientation == 0)
                columns.push_back(bandOf(p->markerWidget(number)).at);
        std::sort(columns.begin(), columns.end());
        for (const auto& [number, m] : p->markers()) {
            const MarkerWidget* w = p->markerWidget(number);
            if (m.orientation != 0)
                continue;
            SCOPED_TRACE(w->labelText().toStdString());
            const LineBand band = bandOf(w);
            const QRect label = w->shownLabelRect().translated(w->m_origin);
            auto beside = [&](int column) {
                const int right = label.left() - (column + band.half), left = (column - band.half) - label.right();
                return (right >= 1 && right <= 8) || (left >= 1 && left <= 8);
            };
            // The room between its line and the next line (or the frame) on
            // either side, two pixels off each.
            const auto at = std::find(columns.begin(), columns.end(), band.at);
            const int room = std::max(*(at + 1) - band.at, band.at - *(at - 1)) - 2 * band.half - 5;
            const QFontMetrics fm(w->font());
            const QString name = QString("M%1").arg(number), whole = name + QString(": %1").arg(m.position);
            if (!beside(band.at)) {
                // Not even its name fits there: beside another line.
                EXPECT_GT(fm.horizontalAdvance(name), room);
                EXPECT_TRUE(std::any_of(columns.begin() + 1, columns.end() - 1, beside)) << "beside no line";
            }
            if (w->labelText() != whole) {
                EXPECT_EQ(w->labelText(), name);
                EXPECT_GT(fm.horizontalAdvance(whole), room);
            }
        }
    }
}

// A marker dragged to a pixel shows its value with the digits the marker
// table gives it.
TEST(MarkerWidgets, ADraggedMarkerShowsTheTablesDigits)
{
    auto p = makePlot(765, 500);
    p->setCurveData(0, oscillation(), false);
    p->rescale();
    addV(*p, 9, true);
    const QRect area = p->plotArea();
    dragMarker(*p, p->markerWidget(1), QPoint(area.left() + area.width() * 3 / 5 + 1, area.center().y()));
    const double at = p->markers().at(1).position;
    ASSERT_NE(at, 9);
    const QStringList table = tableTexts(*p);
    ASSERT_EQ(table.size(), 4);
    ASSERT_TRUE(table[1].startsWith("M1(C1): "));
    const QString digits = table[1].mid(8);
    EXPECT_LE(digits.count(QRegularExpression("[0-9]")), 8);
    EXPECT_EQ(p->markerWidget(1)->labelText(), "M1: " + digits);
}

// ---------------------------------------------------------------------------
// Label places

namespace {
markerlabels::Label vLabel(int at, QRect whole, int nameWidth, bool fixed = false)
{
    return {{true, at, 2}, whole, nameWidth, fixed};
}
markerlabels::Label hLabel(int at, QRect whole, int nameWidth, bool fixed = false)
{
    return {{false, at, 2}, whole, nameWidth, fixed};
}
} // namespace

// Lines of 2 half-width, labels 16 high 4 pixels off their line (right of a
// vertical one near the bottom, below a horizontal one at the left), in an
// area of 400x200.
TEST(MarkerLabelPlaces, BesideTheirLinesClearOfLinesAndLabels)
{
    using markerlabels::Place;
    const QRect area(0, 0, 400, 200);
    const struct {
        const char* name;
        std::vector<markerlabels::Label> labels;
        std::vector<Place> places;
    } cases[] = {
        {"room for every whole label",
         {vLabel(100, {106, 170, 40, 16}, 20), vLabel(200, {206, 170, 40, 16}, 20)},
         {{{106, 170, 40, 16}, false}, {{206, 170, 40, 16}, false}}},
        // 30 pixels apart: a whole label is crossed by the next line on
        // either side but the first one's left; the name alone fits.
        {"lines closer than a whole label",
         {vLabel(100, {106, 170, 40, 16}, 20), vLabel(130, {136, 170, 40, 16}, 20),
          vLabel(160, {166, 170, 40, 16}, 20)},
         {{{55, 170, 40, 16}, false}, {{136, 170, 20, 16}, true}, {{166, 170, 40, 16}, false}}},
        // Two pixels off its line: as far off the next one at least.
        {"as far off another line as off its own",
         {vLabel(100, {104, 170, 40, 16}, 20), vLabel(146, {150, 170, 40, 16}, 20)},
         {{{57, 170, 40, 16}, false}, {{150, 170, 40, 16}, false}}},
        // A label the user put in the way: the next row up.
        {"a row up past a label the user placed",
         {hLabel(20, {106, 170, 40, 16}, 20, true), vLabel(100, {106, 170, 40, 16}, 20)},
         {{{106, 170, 40, 16}, false}, {{106, 151, 40, 16}, false}}},
        // At the right edge: left of the line.
        {"no room right of the line", {vLabel(380, {386, 170, 40, 16}, 20)}, {{{335, 170, 40, 16}, false}}},
        // Between two lines too close for its name: beside the nearest
        // other line, a row up from the label there.
        {"no room beside its own line",
         {vLabel(300, {306, 170, 40, 16}, 20), vLabel(360, {366, 170, 40, 16}, 20),
          vLabel(380, {386, 170, 40, 16}, 20)},
         {{{306, 170, 40, 16}, false}, {{315, 151, 40, 16}, false}, {{315, 132, 40, 16}, false}}},
        // A vertical line through its place: along its line past it.
        {"past a vertical line",
         {hLabel(100, {8, 107, 40, 16}, 20), vLabel(30, {36, 170, 40, 16}, 20)},
         {{{36, 107, 40, 16}, false}, {{36, 170, 40, 16}, false}}},
        // Placed above its line (no room below): along it on that side.
        {"above its line at the bottom",
         {hLabel(190, {8, 167, 40, 16}, 20), vLabel(30, {36, 140, 40, 16}, 20)},
         {{{36, 167, 40, 16}, false}, {{36, 140, 40, 16}, false}}},
        // Lines 10 apart: no band between them holds a label; the middle
        // one's goes beside the nearest other line, past the label there.
        {"between lines too close",
         {hLabel(100, {8, 107, 40, 16}, 20), hLabel(110, {8, 117, 40, 16}, 20), hLabel(120, {8, 127, 40, 16}, 20)},
         {{{8, 78, 40, 16}, false}, {{53, 78, 40, 16}, false}, {{8, 127, 40, 16}, false}}},
        // The first label has no room beside its line: it goes beside the
        // second's, which keeps its own place.
        {"its own place before another's",
         {hLabel(100, {8, 107, 40, 16}, 20), hLabel(110, {8, 117, 40, 16}, 20), hLabel(85, {8, 92, 40, 16}, 20)},
         {{{53, 117, 40, 16}, false}, {{8, 117, 40, 16}, false}, {{8, 63, 40, 16}, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Place> got = markerlabels::arrange(c.labels, area);
        ASSERT_EQ(got.size(), c.places.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].rect, c.places[i].rect) << i;
            EXPECT_EQ(got[i].nameOnly, c.places[i].nameOnly) << i;
        }
    }
}

// Lines closer than any label: each label still lies in the area, its name
// alone where it covers least.
TEST(MarkerLabelPlaces, WithoutAFreePlaceInsideTheArea)
{
    const QRect area(0, 0, 60, 40);
    std::vector<markerlabels::Label> labels;
    for (int at = 10; at <= 50; at += 10)
        labels.push_back(vLabel(at, {at + 6, 16, 40, 16}, 20));
    for (const markerlabels::Place& p : markerlabels::arrange(labels, area)) {
        EXPECT_TRUE(area.contains(p.rect)) << p.rect.x() << "," << p.rect.y();
        EXPECT_TRUE(p.nameOnly);
    }
}

// ---------------------------------------------------------------------------
// Marker table

TEST(MarkerTable, CurveValuesAtEachVerticalMarker)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{1, 10}, {3, 30}, {5, 10}}), false);
    p->setCurveData(1, curveOf({{0, 0}, {2, 1}, {6, 0}}), true);
    addV(*p, 2);
    addH(*p, 5);
    addV(*p, 4);
    EXPECT_EQ(tableTexts(*p), (QStringList{"Position", "M1(C1): 2", "M1(C2): 2", "M3(C1): 4", "M3(C2): 4",
                                           "Value", "20.000", "1", "20.000", "0.5"}));
    EXPECT_FALSE(p->markerTable()->isHidden());
    // Two columns: positions on the left, values on the right.
    EXPECT_EQ(p->markerTable()->columnCount(), 2);

    // A curve crossing a marker twice gives two rows.
    p->setCurveData(2, curveOf({{1, 0}, {3, 2}, {1, 4}}), true);
    p->removeMarkers(IdArray{1, 3});
    EXPECT_EQ(tableTexts(*p), (QStringList{"Position", "M1(C1): 2", "M1(C2): 2", "M1(C3): 2", "M1(C3): 2",
                                           "Value", "20.000", "1", "1", "3.000"}));
}

TEST(MarkerTable, HorizontalMarkersAloneLeaveItHiddenAndEmpty)
{
    auto p = plotOf({{0, 0}, {10, 10}});
    addH(*p, 5, true);
    EXPECT_TRUE(p->markerTable()->isHidden());
    addV(*p, 2, true);
    EXPECT_FALSE(p->markerTable()->isHidden());
    p->removeMarkers(IdArray{1, 2});
    EXPECT_TRUE(p->markerTable()->isHidden());
    EXPECT_EQ(p->markerTable()->count(), 0);
}

TEST(MarkerTable, ClosedTableStaysClosed)
{
    auto p = plotOf({{0, 0}, {10, 10}});
    addV(*p, 2, true);
    p->markerTable()->setDockState(DOCK_OFF);
    p->markerTable()->hide();
    addV(*p, 5, true);
    EXPECT_TRUE(p->markerTable()->isHidden());
    EXPECT_EQ(p->markerTable()->dockState(), DOCK_OFF);
}

} // namespace
