// Plotter: markers (numbered vertical and horizontal lines at data
// positions), their differences, their widgets and the marker table.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>

#include <QFontMetrics>

#include "core/curvestats.h"
#include "core/curvewalks.h"
#include "core/mjd.h"
#include "platform/prompter.h"
#include "plot/curvelistbox.h"
#include "plot/linewidget.h"
#include "plot/markerlabels.h"
#include "plot/plotdiag.h"
#include "plot/plotter.h"

// A static counter is shared by every Plotter. Unlike m_nextMarkerNumber, it is never reset by
// removeAllMarkers.
int Plotter::s_nextMarkerDiffNumber = 1;

namespace {
// Orientation 1 is horizontal; any other value is vertical, as everywhere in this file.
QString orientationWord(int orientation)
{
    return orientation == 1 ? QStringLiteral("Horizontal") : QStringLiteral("Vertical");
}

// Smallest and largest finite value of one axis over every point; false
// without one.
bool dataExtremes(const CurveMap& curves, int axis, double& lo, double& hi)
{
    // axis 0 reads the x values (even indices) and axis 1 the y values (odd indices). NaN and
    // infinities are skipped, and lo and hi are written only once a finite value is found.
    bool any = false;
    for (const auto& [id, c] : curves) {
        const std::vector<double>& v = c.values;
        for (std::size_t i = std::size_t(axis); i < v.size(); i += 2) {
            const double a = v[i];
            if (!std::isfinite(a))
                continue;
            // The first finite value seeds both bounds, so their values on entry never take part.
            lo = any ? std::min(lo, a) : a;
            hi = any ? std::max(hi, a) : a;
            any = true;
        }
    }
    return any;
}

// A marker's position as its label and the marker table show it, with the
// same digits.
QString positionText(double position) { return QString::number(position, 'g', 8); }

// The widget of a marker or difference number, or widgets.end().
template <typename W>
auto findNumbered(const std::vector<W*>& widgets, int number)
{
    // If several widgets carry the number, the first one is found.
    return std::find_if(widgets.begin(), widgets.end(), [number](const W* w) { return w->m_number == number; });
}

template <typename W>
W* numbered(const std::vector<W*>& widgets, int number)
{
    const auto it = findNumbered(widgets, number);
    return it == widgets.end() ? nullptr : *it;
}

template <typename W>
void deleteNumbered(std::vector<W*>& widgets, int number)
{
    const auto it = findNumbered(widgets, number);
    if (it == widgets.end())
        return;
    delete *it;
    widgets.erase(it);
}

// Deletes the widgets from the last one made to the first.
template <typename W>
void deleteAll(std::vector<W*>& widgets)
{
    // The widgets are deleted from the last one made to the first, each one removed from the
    // vector right after its delete.
    while (!widgets.empty()) {
        delete widgets.back();
        widgets.pop_back();
    }
}
} // namespace

// tl and br are the pixel corners of the view's ranges; overlay is the rectangle each marker
// widget is given.
struct Plotter::MarkerFrame {
    QPoint tl;
    QPoint br;
    QRect overlay; // in plot pixels
};

QString Plotter::mjdDateText(double mjd)
{
    // A date that cannot be shown as calendar text yields the fixed text instead of a formatted
    // one.
    if (!hasCalendarText(mjd))
        return QStringLiteral("Out of bounds");
    std::tm t{};
    mjdToTm(t, mjd, true);
    char buf[64];
    // The %.3s conversions cut the weekday and month names to three letters and %3d pads the day,
    // giving the weekday, month, day, hh:mm:ss and the year in one line.
    std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", weekdayName(t.tm_wday),
                  monthName(t.tm_mon), t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
    return QString::fromLatin1(buf);
}

// A logarithmic axis stores s*log10(|v|), and this undoes that. With sign 1, bound 2 gives 100;
// with sign -1, bound 2 gives -1*10^-2 = -0.01, and dataToPixel maps -0.01 back to 2.
double Plotter::viewBoundToData(int axis, double bound) const
{
    const bool logarithmic = axis == 0 ? m_logX : m_logY;
    if (!logarithmic)
        return bound;
    const int s = axis == 0 ? m_logXSign : m_logYSign;
    return s * std::pow(10.0, s * bound);
}

MarkerWidget* Plotter::markerWidget(int number) const { return numbered(m_markerWidgets, number); }

MarkerDiffWidget* Plotter::markerDiffWidget(int number) const { return numbered(m_markerDiffWidgets, number); }

void Plotter::deleteMarkerWidgets()
{
    // The difference widgets are deleted first, then the marker widgets.
    deleteAll(m_markerDiffWidgets);
    deleteAll(m_markerWidgets);
}

// ---------------------------------------------------------------------------
// Adding

void Plotter::addMarker(int orientation, const double* position, bool redraw)
{
    // A horizontal marker (orientation 1) measures y; any other orientation measures x.
    const int axis = orientation == 1 ? 1 : 0;
    const bool vertical = axis == 0;
    // Without a position, nothing is added here: the value is prompted for and sent as a command,
    // and the marker is added when that command runs.
    if (!position) {
        // The command takes data values: on a logarithmic axis the view's
        // decades are turned back into values first.
        const AxisRange& r = view().range(axis);
        const double lo = viewBoundToData(axis, r.min), hi = viewBoundToData(axis, r.max);
        const double mid = viewBoundToData(axis, (r.min + r.max) / 2);
        const QString caption = vertical ? tr("Add vertical marker to plot") : tr("Add horizontal marker to plot");
        const QString label = vertical ? tr("X-Value:") : tr("Y-Value:");
        const QString text = vertical ? tr("Enter the position of the vertical marker to be placed.")
                                      : tr("Enter the position of the horizontal marker to be placed.");
        // min and max are taken because a negative log sign can make lo exceed hi. The default is
        // the view's middle in view units, so on a log view from 0 to 2 it is 10, not 50.
        const auto v = kro::prompter().getDouble(this, caption, label + "\n" + text, mid, std::min(lo, hi),
                                                 std::max(lo, hi), 10);
        // Fifteen significant digits keep the value that was entered in the command text.
        if (v)
            Q_EMIT command((vertical ? QStringLiteral("vmarker %1") : QStringLiteral("hmarker %1")).arg(*v, 0, 'g', 15));
        return;
    }
    double lo = 0, hi = 0;
    // The position must lie within the data on the marker's axis, not merely within the view.
    if (pointCountOfAllCurves(m_curves) == 0 || !dataExtremes(m_curves, axis, lo, hi)) {
        Q_EMIT transcript(tr("Marker warning: Cannot add a marker to a plot with no data."));
        return;
    }
    // NaN compares false with everything: test for "inside", not "outside".
    if (!(*position >= lo && *position <= hi)) {
        const QString error =
            vertical ? tr("Marker error: Vertical marker position %1 is out of bounds.\nCurrent data range: %2, %3")
                     : tr("Marker error: Horizontal marker position %1 is out of bounds.\nCurrent data range: %2, %3");
        Q_EMIT transcript(error.arg(*position).arg(lo).arg(hi));
        return;
    }
    // Numbers only grow, so a removed marker's number is not reused until removeAllMarkers. No
    // widget is made here: placeMarkers creates it on the next redraw.
    m_markers[m_nextMarkerNumber++] = MarkerRecord{*position, orientation};
    // The table lists vertical markers only.
    if (vertical)
        updateMarkerTable();
    if (redraw)
        refreshPixmap();
}

void Plotter::addVMarker(const double* const position, bool redraw) { addMarker(0, position, redraw); }

void Plotter::addHMarker(double* position, bool redraw) { addMarker(1, position, redraw); }

std::vector<int> Plotter::promptMarkers(const QString& title, int minSelected, int maxSelected, bool offerAll,
                                        bool* accepted)
{
    // At least one marker is required even when minSelected is 0 or less.
    if (!enoughToChoose(title, tr("marker"), int(m_markers.size()), std::max(minSelected, 1))) {
        if (accepted)
            *accepted = false;
        return {};
    }
    CurveSelector dialog(this, QStringLiteral("Marker"), minSelected, maxSelected, title);
    std::map<int, Rgb> items;
    // When offerAll is set, id -1 is listed as the entry for every marker.
    if (offerAll)
        items.emplace(-1, Rgb(0xFF00FFu));
    for (const auto& [number, m] : m_markers) {
        // A marker added without a redraw has no widget yet: it is listed in
        // the colour new marker widgets get.
        const MarkerWidget* w = markerWidget(number);
        const QColor c = w ? w->m_color : QColor(0, 170, 255);
        // The alpha channel is masked off; only the RGB bits are passed to the list.
        items.emplace(number, Rgb(quint32(c.rgb() & 0xFFFFFFu)));
    }
    dialog.list()->setCurves(items);
    const bool ok = kro::prompter().execDialog(&dialog) == QDialog::Accepted;
    if (accepted)
        *accepted = ok;
    if (!ok)
        return {};
    // The ids are returned as the dialog gives them, including -1 when that entry was chosen.
    return dialog.list()->selectedIds();
}

void Plotter::addMarkerDiff(int first, int second, bool redraw)
{
    // With exactly two markers, those two are used whatever the arguments. Otherwise, arguments
    // that sum to zero prompt instead: (0,0) does, and so does (3,-3).
    if (m_markers.size() == 2) {
        first = m_markers.begin()->first;
        second = std::next(m_markers.begin())->first;
    } else if (first + second == 0) {
        // The chosen pair is sent as a command such as "dmarker M1 M2" rather than added here, so
        // it comes back through this method with explicit numbers.
        const std::vector<int> chosen = promptMarkers(tr("Marker: Add Delta"), 2, 2, false, nullptr);
        if (chosen.size() == 2)
            Q_EMIT command(QStringLiteral("dmarker M%1 M%2").arg(chosen[0]).arg(chosen[1]));
        return;
    }
    const auto a = m_markers.find(first);
    const auto b = m_markers.find(second);
    // Both missing markers are reported before returning, so one call can print two errors.
    if (a == m_markers.end())
        Q_EMIT transcript(tr("Error: Marker M%1 does not exist").arg(first));
    if (b == m_markers.end())
        Q_EMIT transcript(tr("Error: Marker M%2 does not exist").arg(second));
    if (a == m_markers.end() || b == m_markers.end())
        return;
    // A difference joins two vertical or two horizontal markers; a mixed pair is refused with both
    // orientations named.
    if (a->second.orientation != b->second.orientation) {
        Q_EMIT transcript(tr("Error: Invalid marker selection.\nThe markers must have consistent orientation. You "
                             "have chosen Marker %1 (%2) and Marker %3 (%4).")
                              .arg(first)
                              .arg(orientationWord(a->second.orientation))
                              .arg(second)
                              .arg(orientationWord(b->second.orientation)));
        return;
    }
    // The pair is stored unordered; its number comes from the shared static counter.
    m_markerDiffs[s_nextMarkerDiffNumber++] = {first, second};
    if (redraw)
        refreshPixmap();
}

// ---------------------------------------------------------------------------
// Removing

void Plotter::removeMarkers()
{
    // Nothing is removed here: the chosen numbers become one "remove M… " command.
    const std::vector<int> chosen = promptMarkers(tr("Marker: Remove"), 1, -1, true, nullptr);
    if (chosen.empty())
        return;
    QString text = QStringLiteral("remove ");
    for (int number : chosen)
        text += QStringLiteral("M%1 ").arg(number);
    Q_EMIT command(text);
}

void Plotter::removeMarkers(const IdArray& numbers)
{
    // A first id of 0 stands for every marker, in both branches below.
    const std::vector<int> list = numbers.ids();
    const auto noSuchMarker = [this](int number) {
        Q_EMIT transcript(tr("Warning: Could not remove marker M%1. It does not exist.").arg(number));
    };
    // With no markers at all, "all" gets one general warning; named markers are each reported
    // missing, in reverse order.
    if (m_markers.empty()) {
        // A command naming markers on a plot without any is a slip to say.
        if (!list.empty() && list.front() == 0)
            Q_EMIT transcript(tr("Warning: Could not remove the markers. The plot holds none."));
        else
            std::for_each(list.rbegin(), list.rend(), noSuchMarker);
        return;
    }
    if (!list.empty() && list.front() == 0) {
        m_markers.clear();
        m_markerDiffs.clear();
        deleteMarkerWidgets();
        Q_EMIT verbose(ZEVOVE::INFO, tr("All markers removed."));
    } else {
        // Numbers are handled from last to first, and a missing one is reported without stopping
        // the rest.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const int number = *it;
            // A marker exists by its record: one added without a redraw has
            // no widget yet and is removed all the same.
            if (m_markers.find(number) == m_markers.end()) {
                noSuchMarker(number);
                continue;
            }
            Q_EMIT verbose(ZEVOVE::INFO, tr("Marker M%1 was removed.").arg(number));
            m_markers.erase(number);
            deleteNumbered(m_markerWidgets, number);
            // Every difference that uses the removed marker goes with it. After an erase the scan
            // restarts from the beginning because the erased iterator can no longer be advanced.
            for (auto d = m_markerDiffs.begin(); d != m_markerDiffs.end();) {
                if (d->second.first != number && d->second.second != number) {
                    ++d;
                    continue;
                }
                Q_EMIT verbose(ZEVOVE::INFO, tr("The delta marker connected to M%1 and M%2 has been removed.")
                                                 .arg(d->second.first)
                                                 .arg(d->second.second));
                deleteNumbered(m_markerDiffWidgets, d->first);
                m_markerDiffs.erase(d);
                d = m_markerDiffs.begin();
            }
        }
    }
    // The table is put away once no marker is left, even if it was docked.
    if (m_markers.empty())
        m_markerTable->hide();
    refreshPixmap();
}

// Numbering restarts at 1 here. Unlike removeMarkers(ids), this neither redraws nor writes any
// message.
void Plotter::removeAllMarkers()
{
    m_nextMarkerNumber = 1;
    m_markerTable->hide();
    m_markers.clear();
    m_markerDiffs.clear();
    deleteMarkerWidgets();
}

// ---------------------------------------------------------------------------
// Computed positions and dragging

void Plotter::moveMarker(int number, SearchType type)
{
    // An unknown number does nothing.
    const auto it = m_markers.find(number);
    if (it == m_markers.end())
        return;
    MarkerRecord& marker = it->second;
    const int axis = marker.orientation == 1 ? 1 : 0;
    // The curves of a computed position; false when the answer is empty.
    auto askCurves = [&](IdArray& ids) {
        ids = promptCurves(true, nullptr, tr("Move Marker %1").arg(number));
        return !ids.isEmpty();
    };
    // Only a cancelled SET_POSITION clears this; every other cancel or failure returns early, so
    // the plot is redrawn only after a change attempt.
    bool accepted = true;
    switch (type) {
    case SET_POSITION: {
        const AxisRange& r = view().range(axis);
        const double lo = viewBoundToData(axis, r.min), hi = viewBoundToData(axis, r.max);
        // The bounds are the view's in data units, ordered low to high whatever the log sign; the
        // current position is the default.
        const auto v = kro::prompter().getDouble(this, tr("Set Marker %1 position").arg(number),
                                                 axis == 0 ? tr("X-Value:") : tr("Y-Value:"), marker.position,
                                                 std::min(lo, hi), std::max(lo, hi), 10);
        if (v)
            marker.position = *v;
        else
            accepted = false;
        break;
    }
    // FIND_VALUE needs a level first and then exactly one curve, and moves the marker to the x of
    // a crossing.
    case FIND_VALUE: {
        // The level is a data value: bounds in data units on a log axis too.
        const AxisRange& r = view().yRange();
        const double lo = viewBoundToData(1, r.min), hi = viewBoundToData(1, r.max);
        const auto level = kro::prompter().getDouble(this, tr("Solve for Marker %1 position").arg(number),
                                                     tr("Y-Value:"), 0.0, std::min(lo, hi), std::max(lo, hi), 10);
        if (!level)
            return;
        bool ok = false;
        const IdArray ids = promptExactCurves(1, 1, &ok, tr("Solve for Marker %1 position").arg(number));
        if (!ok || ids.isEmpty())
            return;
        // The crossing nearest to the present position; the first of equals.
        const double from = marker.position;
        double best = 0;
        bool found = false;
        // Example: crossings at x=2 and x=8 with the marker at 4 give distances 2 and 4, so the
        // marker moves to 2. With the marker at 5 both distances are 3, and the strict < keeps the
        // first, x=2. With no crossing, the marker stays.
        for (const PointXY& c : crossings(m_curves, ids.id(0), *level, 1)) {
            const double d = std::fabs(c.first - from);
            if (!found || d < best) {
                best = d;
                found = true;
                marker.position = c.first;
            }
        }
        break;
    }
    case FIND_PEAK:
    case FIND_MIN: {
        IdArray ids;
        if (!askCurves(ids))
            return;
        // Kind 1 asks extremeOfPoints for a peak, 0 for a minimum.
        const int kind = type == FIND_PEAK ? 1 : 0;
        PointXY kept{0.0, 0.0};
        bool any = false;
        for (int id : ids.ids()) {
            const auto c = m_curves.find(id);
            if (c == m_curves.end() || c->second.values.size() < 2)
                continue;
            const PointXY p = extremeOfPoints(c->second.values, kind, 1);
            // The first usable curve's first point seeds the result, so a seed that is not finite
            // is replaced by the first extreme found.
            if (!any) {
                kept = {c->second.values[0], c->second.values[1]};
                any = true;
            }
            // Curves are compared by the y of their extremes: the highest peak or the lowest
            // minimum over all chosen curves wins.
            if (!std::isfinite(kept.second) || (kind == 1 ? p.second > kept.second : p.second < kept.second))
                kept = p;
        }
        // Without any point the marker stays where it is.
        if (any)
            marker.position = axis == 0 ? kept.first : kept.second;
        break;
    }
    case MOVE_TO_MEAN:
    case MOVE_TO_MEDIAN:
    case FIND_RMS: {
        IdArray ids;
        if (!askCurves(ids))
            return;
        try {
            // RMS is always taken over y values; the mean and median use the marker's own axis.
            const int dataAxis = type == FIND_RMS ? 1 : axis;
            if (type == MOVE_TO_MEAN) {
                // A mean over zero points returns before dividing, leaving the marker in place.
                const long long n = pointCountOfCurveList(m_curves, ids);
                if (n == 0)
                    return;
                marker.position = sumOfCurveList(m_curves, ids, dataAxis) / double(n);
            } else if (type == MOVE_TO_MEDIAN)
                marker.position = medianOfCurveList(m_curves, ids, dataAxis);
            else
                marker.position = rmsOfCurveList(m_curves, ids, dataAxis);
        } catch (const std::exception& e) {
            // A failing statistic is reported in the transcript, and the marker stays where it
            // was.
            Q_EMIT transcript(QString::fromUtf8(e.what()));
            return;
        }
        break;
    }
    default:
        return;
    }
    if (accepted)
        refreshPixmap();
}

void Plotter::setMarkerValueText(MarkerWidget* w, const MarkerRecord& m) const
{
    // Only a vertical marker on a date-time axis shows a date; every other marker shows its number
    // with eight significant digits.
    if (m.orientation == 0 && m_dateTimeAxis)
        w->m_valueText = mjdDateText(m.position);
    else
        w->m_valueText = positionText(m.position);
}

void Plotter::updateMarkerLocation(int number)
{
    const auto it = m_markers.find(number);
    MarkerWidget* w = markerWidget(number);
    if (it == m_markers.end() || !w)
        return;
    MarkerRecord& marker = it->second;
    const int axis = marker.orientation == 1 ? 1 : 0;
    // m_p1 is relative to the widget's origin, so adding m_origin gives plot pixels to map back
    // into data.
    const QPointF d = pixelToData(w->m_origin + w->m_p1);
    double candidate = axis == 0 ? d.x() : d.y();
    // A value already held by any marker, this one included, ends the update. A drag that maps to
    // an unchanged position therefore does nothing, and no two markers share a position by
    // dragging.
    for (const auto& [n, m] : m_markers)
        if (m.position == candidate)
            return;
    const AxisRange& r = view().range(axis);
    const double lo = viewBoundToData(axis, r.min), hi = viewBoundToData(axis, r.max);
    // The dragged position is held to the view's bounds in data units.
    if (candidate < lo)
        candidate = lo;
    if (candidate > hi)
        candidate = hi;
    marker.position = candidate;
    // Only vertical markers appear in the table, so only they refresh it.
    if (axis == 0)
        updateMarkerTable();
    setMarkerValueText(w, marker);
    w->refresh();
}

// ---------------------------------------------------------------------------
// Placement

Plotter::MarkerFrame Plotter::markerFrame() const
{
    const ViewRect& v = view();
    MarkerFrame f;
    // The ranges are already in view units (log-transformed where needed), so raw mapping is used
    // to avoid taking the logarithm twice.
    f.tl = dataToPixel(v.xRange().min, v.yRange().max, true);
    f.br = dataToPixel(v.xRange().max, v.yRange().min, true);
    // The plot area and no more: what lies beyond the view is not drawn over
    // the margins.
    f.overlay = plotArea();
    return f;
}

namespace {
// Places a widget over the frame; one just made is shown.
void fitToFrame(LineWidget* w, const QPoint& tl, const QRect& overlay, bool created)
{
    // The widget is placed at the view's top-left corner with the plot area's size, and its bounds
    // are the plot area in the widget's own coordinates.
    w->m_origin = tl;
    w->m_bounds = overlay.translated(-tl);
    w->setGeometry(tl.x(), tl.y(), overlay.width(), overlay.height());
    if (created)
        w->show();
}
} // namespace

void Plotter::arrangeMarkerLabels()
{
    // Every label readable: none over another, none crossed by a marker
    // line. Labels the user dragged stay where they are (and whole); the
    // others are placed in marker order.
    std::vector<MarkerWidget*> shown;
    std::vector<markerlabels::Label> labels;
    for (const auto& [number, m] : m_markers) {
        MarkerWidget* w = markerWidget(number);
        if (!w || w->isHidden())
            continue;
        shown.push_back(w);
        // A label shortened to its name last time gets a chance to show whole again.
        w->m_nameOnly = false;
        if (!w->m_labelPlacedByUser)
            w->m_labelPlace = QPoint();
        const QPoint p1 = w->m_p1 + w->m_origin;
        const bool vertical = w->m_orientation == 0;
        // The line is marked as taking up half the widget's line width plus one pixel on each
        // side: a width of 3 gives 2.
        const markerlabels::Line line{vertical, vertical ? p1.x() : p1.y(), w->m_lineWidth / 2 + 1};
        const QRect whole = (w->m_labelPlacedByUser ? w->shownLabelRect() : w->defaultLabelRect()).translated(w->m_origin);
        // Each label goes in with its line, its whole rectangle in plot pixels, the caption's
        // width in the widget's font, and whether the user fixed it.
        labels.push_back({line, whole, QFontMetrics(w->font()).horizontalAdvance(w->m_caption), w->m_labelPlacedByUser});
    }
    // The places come back in the order of labels, which is also the order of shown.
    const std::vector<markerlabels::Place> places = markerlabels::arrange(labels, plotArea());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        MarkerWidget* w = shown[i];
        if (labels[i].fixed)
            continue;
        w->m_nameOnly = places[i].nameOnly;
        // The new place is stored as an offset from the default label rectangle, not as an
        // absolute point.
        w->m_labelPlace = places[i].rect.topLeft() - w->defaultLabelRect().translated(w->m_origin).topLeft();
    }
}

void Plotter::placeMarkers()
{
    if (m_markers.empty())
        return;
    const MarkerFrame f = markerFrame();
    const ViewRect& v = view();
    // The view's bounds in data values, low first whatever the log sign.
    double lo[2], hi[2];
    // lo and hi hold the view's bounds in data units, ordered low to high, for the visibility test
    // below.
    for (int axis = 0; axis < 2; ++axis) {
        const AxisRange& r = v.range(axis);
        const double a = viewBoundToData(axis, r.min), b = viewBoundToData(axis, r.max);
        lo[axis] = std::min(a, b);
        hi[axis] = std::max(a, b);
    }
    for (const auto& [number, m] : m_markers) {
        MarkerWidget* w = markerWidget(number);
        const bool created = !w;
        if (created) {
            // A widget is made only for a marker without one; new widgets show their position and
            // offer the menu.
            w = new MarkerWidget(number, this);
            w->m_showPosition = true;
            w->m_menuEnabled = true;
        }
        w->setDifferenceMarker(false);
        w->m_orientation = m.orientation;
        fitToFrame(w, f.tl, f.overlay, created);
        // A horizontal marker spans the frame from its right edge to its left edge at the marker's
        // y; x0 only serves the mapping call.
        if (m.orientation == 1) {
            const double x0 = viewBoundToData(0, v.xRange().min);
            const int py = dataToPixel(x0, m.position).y();
            w->m_p1 = QPoint(f.br.x(), py) - w->m_origin;
            w->m_p2 = QPoint(f.tl.x(), py) - w->m_origin;
        } else {
            const double y0 = viewBoundToData(1, v.yRange().max);
            // A vertical marker spans the frame from top to bottom, one pixel left of the mapped
            // x.
            const int px = dataToPixel(m.position, y0).x() - 1;
            w->m_p1 = QPoint(px, f.tl.y()) - w->m_origin;
            w->m_p2 = QPoint(px, f.br.y()) - w->m_origin;
        }
        setMarkerValueText(w, m);
        // A marker outside the view shows nothing, its label neither: the
        // label would otherwise sit at the edge, far from the value.
        const int axis = m.orientation == 1 ? 1 : 0;
        // NaN fails both comparisons, so such a marker stays hidden.
        w->setVisible(m.position >= lo[axis] && m.position <= hi[axis]);
        if (created) {
            // The connections are made once, when the widget is created. Qt calls slots in
            // connection order, so a move updates the position before the differences are redrawn
            // from it.
            connect(w, qOverload<int>(&LineWidget::moveEvent), this, &Plotter::updateMarkerLocation);
            connect(w, qOverload<int>(&LineWidget::moveEvent), this, &Plotter::drawMarkerDifferences);
            connect(w, &LineWidget::releaseEvent, this, &Plotter::refreshPixmap);
            connect(w, &MarkerWidget::searchReq, this, &Plotter::moveMarker);
            m_markerWidgets.push_back(w);
        }
    }
    // Labels are arranged only after every widget's visibility is set, because hidden widgets are
    // left out; the refresh comes after.
    arrangeMarkerLabels();
    for (const auto& [number, m] : m_markers)
        if (MarkerWidget* w = markerWidget(number))
            w->refresh();
    // The differences are redrawn last, from the positions just placed.
    drawMarkerDifferences();
}

void Plotter::drawMarkerDifferences()
{
    if (m_markerDiffs.empty())
        return;
    const MarkerFrame f = markerFrame();
    const ViewRect& v = view();
    // The midpoints of the frame in pixels place a new arrow; the data midpoints below place the
    // arrow ends on the marker lines.
    const int midPX = int((f.tl.x() + f.br.x()) * 0.5);
    const int midPY = int((f.tl.y() + f.br.y()) * 0.5);
    const double midX = (viewBoundToData(0, v.xRange().min) + viewBoundToData(0, v.xRange().max)) / 2;
    const double midY = (viewBoundToData(1, v.yRange().min) + viewBoundToData(1, v.yRange().max)) / 2;
    for (const auto& [number, pair] : m_markerDiffs) {
        const auto a = m_markers.find(pair.first);
        const auto b = m_markers.find(pair.second);
        if (a == m_markers.end() || b == m_markers.end())
            continue;
        // Both markers share one orientation (addMarkerDiff requires it), so the first marker's
        // orientation stands for the pair.
        const int w0 = a->second.orientation;
        MarkerDiffWidget* w = markerDiffWidget(number);
        const bool created = !w;
        if (created) {
            w = new MarkerDiffWidget(number, this);
            w->m_showPosition = false;
            w->m_menuEnabled = false;
            w->setDifferenceMarker(true);
            w->m_lineWidth = 1;
            w->m_headAtP1 = true;
            w->m_headAtP2 = true;
            m_markerDiffWidgets.push_back(w);
        }
        QPoint qa, qb;
        // For horizontal markers the arrow runs vertically between their y values, and for
        // vertical markers it runs horizontally.
        if (w0 == 1) {
            qa = dataToPixel(midX, a->second.position);
            qb = dataToPixel(midX, b->second.position);
        } else {
            qa = dataToPixel(a->second.position, midY);
            qb = dataToPixel(b->second.position, midY);
        }
        // An existing arrow keeps its own x (or y), so an arrow the user moved stays where it is
        // across the lines it joins.
        if (!created) {
            // The arrow keeps its place across the lines it joins.
            if (w0 == 1) {
                qa.setX(w->m_p1.x() + w->m_origin.x());
                qb.setX(qa.x());
            } else {
                qa.setY(w->m_p1.y() + w->m_origin.y());
                qb.setY(qa.y());
            }
        } else {
            if (w0 == 1) {
                qa.setX(midPX);
                qb.setX(midPX);
            } else {
                qa.setY(midPY);
                qb.setY(midPY);
            }
            // The arrow lies across its markers' orientation. This is set only when the arrow is
            // created.
            w->m_orientation = w0 == 0 ? 1 : 0;
        }
        // The caption is a delta sign with the axis and the absolute gap: markers at 2.5 and 7
        // give "Δx: 4.5".
        w->m_caption = (w0 == 1 ? QStringLiteral("%1y: %2") : QStringLiteral("%1x: %2"))
                           .arg(QChar(0x0394))
                           .arg(std::fabs(b->second.position - a->second.position));
        fitToFrame(w, f.tl, f.overlay, created);
        // p1 ends at the second marker and p2 at the first; both have heads.
        w->m_p1 = qb - w->m_origin;
        w->m_p2 = qa - w->m_origin;
        w->refresh();
    }
}

void Plotter::updateMarkerTable()
{
    // A table that is hidden and docked off is not rebuilt, and neither is one on a plot without
    // curves.
    if ((m_markerTable->isHidden() && m_markerTable->dockState() == DOCK_OFF) || m_curves.empty())
        return;
    QStringList texts{QStringLiteral("Position"), QStringLiteral("Value")};
    bool anyVertical = false;
    for (const auto& [number, m] : m_markers) {
        if (m.orientation == 1)
            continue;
        anyVertical = true;
        for (const auto& [id, c] : m_curves) {
            // Each crossing of any curve with a vertical marker's x gives a row. Curve ids are
            // shown one higher, so curve 0 reads C1.
            for (const PointXY& p : crossings(m_curves, id, m.position, 0)) {
                texts << QStringLiteral("M%1(C%2): %3").arg(number).arg(id + 1).arg(positionText(p.first));
                // Values above 1 in size get three decimals (123.45678 gives "123.457"); smaller
                // ones get eight significant digits (0.000123456789 gives "0.00012345679").
                texts << (std::fabs(p.second) > 1 ? QString::number(p.second, 'f', 3)
                                                  : QString::number(p.second, 'g', 8));
            }
        }
    }
    if (!anyVertical) {
        // Only horizontal markers (or none) are left: the table has nothing
        // to list, so it is emptied and put away (a closed table stays closed).
        m_markerTable->clear();
        m_markerTable->hide();
        return;
    }
    QStringList ordered;
    // The texts arrive as position-value pairs and are regrouped into all positions and then all
    // values: [P,V,a1,b1,a2,b2] becomes [P,a1,a2,V,b1,b2].
    for (int i = 0; i < texts.size(); i += 2)
        ordered << texts[i];
    for (int i = 1; i < texts.size(); i += 2)
        ordered << texts[i];
    m_markerTable->clear();
    // A fixed column count, when set, is applied again after the table is cleared.
    if (m_markerTable->m_fixedColumns > 0)
        m_markerTable->setColumnCount(m_markerTable->m_fixedColumns);
    for (int i = 0; i < ordered.size(); ++i) {
        // Each entry is created with the table as its parent and its index in ordered, and takes
        // the table's item style.
        auto* item = new LegendItem(m_markerTable, ordered[i], Qt::black, i);
        item->m_style = m_markerTable->m_itemStyle;
    }
    m_markerTable->adjustSize();
    // A hidden table that is docked somewhere is shown again now that it has rows.
    if (m_markerTable->isHidden() && m_markerTable->dockState() != DOCK_OFF)
        m_markerTable->show();
}
