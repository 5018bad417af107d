// Plotter: the curve set, curve titles, undo caches and result plots.
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "analysis/noisegendiag.h"
#include "analysis/sampleinterval.h"
#include "analysis/timeunits.h"
#include "core/curvesummary.h"
#include "core/curvewalks.h"
#include "core/linecolors.h"
#include "platform/prompter.h"
#include "plot/actionlabel.h"
#include "plot/arrowtable.h"
#include "plot/labeler.h"
#include "plot/plotdiag.h"
#include "plot/plotter.h"
#include "plot/rotlabel.h"

namespace {

// Palette entry of a curve index; the unset colour for a negative index.
Rgb paletteColour(int index)
{
    return index < 0 ? Rgb(Rgb::NotSet) : paletteColor(index);
}

QColor toQColor(Rgb c) { return QColor::fromRgb(QRgb(c.rgb())); }

} // namespace

// Looks the id up in the curve map and gives null when no curve has it; placeCurveTitle and
// curveExists rely on that null.
const CurveData* Plotter::curve(int index) const
{
    const auto it = m_curves.find(index);
    return it == m_curves.end() ? nullptr : &it->second;
}

void Plotter::setCurveData(int index, const CurveData& curve, bool redraw)
{
    // The plot shares the caller's values until one of the two changes them.
    setCurveData(index, CurveData(curve), redraw);
}

// Takes over the values under the id, replacing any curve already there. With either axis
// logarithmic, updateLogScale gets 1 for each logarithmic axis and 2 for the other, and sets the
// ranges itself. Otherwise, and only when redraw is set, the base view's automatic ranges are
// taken from all curves' extremes. Without redraw, both paths return before rescale and
// refreshPixmap.
void Plotter::setCurveData(int index, CurveData&& curve, bool redraw)
{
    m_curves[index] = std::move(curve);
    // New points: what a logarithmic axis leaves out of them is said anew.
    m_logLeftOutSaid.erase(index);
    // Fills only the colours still marked as needing the palette, so colours the caller chose
    // survive the replacement.
    applyDefaultAttributes(index);
    if (m_logX || m_logY) {
        updateLogScale(m_logX ? 1 : 2, m_logY ? 1 : 2);
        if (!redraw)
            return;
    } else {
        if (!redraw)
            return;
        // View 0 is the unzoomed base view; at() throws if the zoom history is empty.
        ViewRect& base = m_views.at(0);
        base.autoX = AxisRange(minX(), maxX());
        base.autoY = AxisRange(minY(), maxY());
        computeAxisTicks(base, 0);
        computeAxisTicks(base, 1);
    }
    rescale();
    refreshPixmap();
}

// Only colours flagged as needing the palette are replaced, each by the palette entry of the
// curve's id. Curve 3 with an unset line colour gets palette entry 3, and a negative id gets the
// unset colour. An id with no curve is ignored.
void Plotter::applyDefaultAttributes(int index)
{
    auto it = m_curves.find(index);
    if (it == m_curves.end())
        return;
    Zavozi::CurveAttributes& a = it->second.attributes;
    if (a.lineColor.needsPalette())
        a.lineColor = paletteColour(index);
    if (a.pointShapeColor.needsPalette())
        a.pointShapeColor = paletteColour(index);
}

void Plotter::setCurveTitle(int index, const QString& title)
{
    placeCurveTitle(index, title);
    layOutLegend();
}

// Creates or updates the legend entry without laying the legend out; setCurveTitle and the title
// batch do that afterwards. Only a null title becomes "Curve N"; an empty but non-null string
// stays empty. The colour comes from the curve, or from the palette when the curve does not exist
// yet.
void Plotter::placeCurveTitle(int index, const QString& title)
{
    const QString text = title.isNull() ? QStringLiteral("Curve %1").arg(index) : title;
    const CurveData* c = curve(index);
    const QColor colour = toQColor(c ? c->attributes.lineColor : paletteColour(index));
    LegendItem* item = m_legend->findItem(index);
    if (item) {
        item->setText(text);
        item->m_color = colour;
    } else {
        // The item is created with the legend as its parent, and findItem finds it from then on.
        item = new LegendItem(m_legend, text, colour, index);
    }
    // The sample shows what the curve shows (its points too, also after
    // undo rebuilt the legend).
    item->m_style = c ? legendStyleOf(c->attributes) : m_legend->m_itemStyle;
}

void Plotter::layOutLegend()
{
    // The legend is shown only with at least two entries and when it is not docked off; one curve
    // alone gets no legend.
    m_legend->adjustSize();
    m_legend->update();
    if (m_legend->count() < 2 || m_legend->dockState() == DOCK_OFF)
        m_legend->hide();
    else
        m_legend->show();
}

// Titles are placed at once, but the legend layout and the optional plot run once, in a single
// queued call, for every title that arrives before it. A redraw request from any title in the
// batch is kept by the OR.
void Plotter::addCurveTitleToBatch(int index, const QString& title, bool redraw)
{
    placeCurveTitle(index, title);
    m_titleBatch.redraw = m_titleBatch.redraw || redraw;
    if (m_titleBatch.pending)
        return;
    // pending keeps later titles from queuing a second call until finishTitleBatch resets it.
    m_titleBatch.pending = true;
    // After the events queued now: the titles that arrived with this one.
    QMetaObject::invokeMethod(this, [this] { finishTitleBatch(); }, Qt::QueuedConnection);
}

// May be called directly before the queued call runs; the queued call then finds pending cleared
// and does nothing. A redraw needs both the argument and a request from the batch.
void Plotter::finishTitleBatch(bool redraw)
{
    if (!m_titleBatch.pending)
        return;
    redraw = redraw && m_titleBatch.redraw;
    // Reset before the layout and plot, so a title added while they run starts a fresh batch.
    m_titleBatch = {};
    layOutLegend();
    if (redraw)
        plot();
}

// Pairs names with curves by position in map order, not by id: with curves 0, 2 and 5 and names A
// and B, curve 0 gets A, curve 2 gets B and curve 5 keeps its text. The loop stops at whichever
// runs out first.
void Plotter::setLegendNames(const QStringList& names)
{
    auto name = names.begin();
    for (auto it = m_curves.begin(); it != m_curves.end() && name != names.end(); ++it, ++name)
        m_legend->setItemText(it->first, *name);
}

// Pairs texts with curves by position, like setLegendNames, but curves without a legend item are
// skipped. Their text is still used up, so the next curve takes the next text.
void Plotter::setLegendTexts(const std::vector<std::string>& texts)
{
    auto text = texts.begin();
    for (auto it = m_curves.begin(); it != m_curves.end() && text != texts.end(); ++it, ++text) {
        if (m_legend->findItem(it->first))
            m_legend->setItemText(it->first, QString::fromStdString(*text));
    }
}

// Only curves that have a legend item appear; restoreCache rebuilds the legend from this map.
std::map<int, QString> Plotter::curveTitles() const
{
    std::map<int, QString> titles;
    for (const auto& [id, c] : m_curves) {
        if (const LegendItem* item = m_legend->findItem(id))
            titles[id] = item->text();
    }
    return titles;
}

// One entry per curve in map order, whether or not the curve has a legend item.
QStringList Plotter::curveDescriptors() const
{
    QStringList texts;
    for (const auto& [id, c] : m_curves)
        texts << m_legend->itemText(id);
    return texts;
}

void Plotter::insertPoint(int index, double x, double y)
{
    // operator[] creates an empty curve when the id is absent, so the first point starts a new
    // curve.
    CurveData& c = m_curves[index];
    ViewRect& base = m_views.at(0);
    // The first point gives a range of zero width at that point. Later points only widen the
    // automatic range, compared against the range in use.
    if (c.values.empty()) {
        base.autoX = AxisRange(x, x);
        base.autoY = AxisRange(y, y);
    } else {
        if (x < base.xRange().min)
            base.autoX.min = x;
        if (x > base.xRange().max)
            base.autoX.max = x;
        if (y < base.yRange().min)
            base.autoY.min = y;
        if (y > base.yRange().max)
            base.autoY.max = y;
    }
    computeAxisTicks(base, 0);
    computeAxisTicks(base, 1);

    // Values are stored flat as x,y pairs, so pair i is v[2i] and v[2i+1].
    std::vector<double>& v = c.values.mut();
    const std::size_t n = v.size() / 2;
    // Line mode keeps x ascending. The point goes before the first pair whose x is not smaller:
    // with x values 1, 3 and 5, a new x of 3 lands at pair 1, ahead of the old 3.
    if (!m_barMode) {
        std::size_t i = 0;
        while (i < n && v[2 * i] < x)
            ++i;
        v.insert(v.begin() + std::ptrdiff_t(2 * i), {x, y});
    } else {
        // Bar mode keeps one bar per x. An equal x replaces that bar's y in place; a new x is
        // appended at the end, unsorted.
        for (std::size_t i = 0; i < n; ++i) {
            if (v[2 * i] == x) {
                v[2 * i + 1] = y;
                return;
            }
        }
        v.push_back(x);
        v.push_back(y);
    }
}

void Plotter::removeCurve(int index)
{
    auto it = m_curves.find(index);
    if (it == m_curves.end()) {
        // Curves are named to the user one-based, so id 0 is C1.
        Q_EMIT verbose(ZEVOVE::ERROR, tr("Could not remove curve C%1 - it does not exist.").arg(index + 1));
        return;
    }
    eraseCurve(it);
}

// Returns the iterator after the erased curve, so removeAllCurves can erase from begin() until the
// map is empty. end() passes straight through, which lets removeCurves hand over failed lookups.
CurveMap::iterator Plotter::eraseCurve(CurveMap::iterator it)
{
    if (it == m_curves.end())
        return it;
    if (m_legend->removeItem(it->first))
        m_legend->adjustSize();
    if (m_highlightedCurve == it->first) {
        // A curve removed while it blinks ends its highlight quietly.
        m_refreshTimer->stop();
        m_highlightedCurve = -1;
        m_highlightDrawCount = 0;
    }
    return m_curves.erase(it);
}

void Plotter::on_addPoint()
{
    const IdArray ids = promptCurves(true, nullptr, tr("Insert a point"));
    if (ids.isEmpty())
        return;
    // The undo copy is taken before the coordinates are asked for, so cancelling the prompt still
    // replaces the earlier undo copy.
    cache(0);
    constexpr double most = std::numeric_limits<double>::max();
    // Any finite double is accepted for both coordinates, with 0 as the starting value.
    const auto point = kro::prompter().getDoublePair(this, tr("Insert Point"), tr("x"), tr("y"),
                                                     tr("Enter x and y, and click ok."), 0.0, -most, most);
    if (!point)
        return;
    // Every resolved id gets the same point; an id without a curve gets a new curve through
    // insertPoint.
    for (int id : resolveCurveIds(ids).ids())
        insertPoint(id, point->first, point->second);
    refreshPixmap();
}

void Plotter::removeCurves(const IdArray& ids)
{
    // Curves named that do not exist are said; the undo copy is only taken
    // when a curve goes.
    const std::vector<int> found = resolveCurveIds(ids).ids();
    if (found.empty())
        return;
    cache(0);
    for (int id : found)
        eraseCurve(m_curves.find(id));
    refreshPixmap();
}

void Plotter::removeAllCurves()
{
    // Takes no undo copy and does not redraw; callers such as clearAll do the redraw.
    while (!m_curves.empty())
        eraseCurve(m_curves.begin());
}

void Plotter::clearAll()
{
    removeAllMarkers();
    m_annotations.clear();
    // The custom labels stay; their table and the arrows go.
    delete m_labeler;
    m_labeler = nullptr;
    delete m_arrowTable;
    m_arrowTable = nullptr;
    removeAllCurves();
    resetSettings();
    // The noise dialog starts again from its defaults.
    if (m_noiseDialog) {
        m_noiseDialog->deleteLater();
        m_noiseDialog = nullptr;
    }
    refreshPixmap();
}

// Copying every curve may fail for lack of memory. The target is then emptied and false returned,
// so a copy that is only partly taken is never used. Titles come from the legend, so curves
// without a legend item have none saved.
bool Plotter::takeCache(CurveMap& target, std::map<int, QString>& titles)
{
    try {
        target = m_curves;
    } catch (const std::bad_alloc&) {
        target.clear();
        return false;
    }
    titles = curveTitles();
    return true;
}

// The legend is cleared and rebuilt only from the saved titles; setCurveTitle lays it out again
// for each one.
void Plotter::restoreCache(const CurveMap& source, const std::map<int, QString>& titles)
{
    m_curves = source;
    m_legend->clear();
    for (const auto& [id, text] : titles)
        setCurveTitle(id, text);
    rescale();
}

// Mode 0 takes the automatic undo copy and drops any saved labels and look, so a plain undo
// restores only curves. Mode 1 takes the user copy. Mode 2 restores the user copy and keeps it for
// later restores. Mode 3 undoes from the automatic copy. Any other mode does nothing.
void Plotter::cache(int mode)
{
    switch (mode) {
    case 0:
        if (!takeCache(m_autoCache, m_autoCacheTitles)) {
            m_autoCacheValid = false;
            Q_EMIT verbose(ZEVOVE::ERROR, "Not enough (auto) cache memory to backup data.");
            return;
        }
        m_autoCacheValid = true;
        m_autoCacheFilled = true;
        m_autoCacheYLabel.reset();
        m_autoCacheLook.reset();
        Q_EMIT autoCacheAvailable();
        Q_EMIT verbose(ZEVOVE::INFO, "Auto data-cache available.");
        break;
    case 1:
        if (!takeCache(m_userCache, m_userCacheTitles)) {
            m_userCacheValid = false;
            Q_EMIT verbose(ZEVOVE::ERROR, "Not enough (user) cache memory to backup data.");
            return;
        }
        m_userCacheValid = true;
        Q_EMIT verbose(ZEVOVE::INFO, "User data-cache populated.");
        break;
    case 2:
        if (!m_userCacheValid) {
            // A request that restores nothing says so whatever the verbose mode.
            Q_EMIT transcript(tr("Warning: The user data-cache is empty; nothing was restored."));
            return;
        }
        restoreCache(m_userCache, m_userCacheTitles);
        Q_EMIT verbose(ZEVOVE::INFO, "User data-cache retrieved.");
        break;
    case 3: {
        if (!m_autoCacheValid) {
            Q_EMIT transcript(tr("Warning: There is nothing to undo; the curves were left as they are."));
            return;
        }
        // Computed before restoring, since it compares the undo copy against the curves as they
        // are now.
        const QString restored = undoText();
        if (m_autoCacheYLabel)
            yLabel(*m_autoCacheYLabel, SET, false, true);
        if (const std::optional<UndoLook> look = m_autoCacheLook) {
            // Everything restored inside this scope lays out at once and paints once, when the
            // batch ends.
            const DrawBatch batch(this);
            title(look->title, SET, false, true);
            xLabel(look->xLabel, SET, false, true);
            yLabel(look->yLabel, SET, false, true);
            m_logX = look->logX;
            m_logY = look->logY;
            m_dateTimeAxis = look->dateTimeAxis;
            m_xOffset = look->xOffset;
            m_xGranularity = look->xGranularity;
            m_yGranularity = look->yGranularity;
            restoreCache(m_autoCache, m_autoCacheTitles);
            // The zoom history as it was, on the curves it was made for.
            m_views = look->views;
            const int last = int(m_views.size()) - 1;
            // Keeps the index inside the saved history. With three views and index 1, both zoom in
            // and zoom out are offered; index 0 offers only zoom in.
            m_viewIndex = std::clamp(look->viewIndex, 0, last);
            emitZoomState((m_viewIndex > 0 ? int(ZOOM_OUT) : 0) | (m_viewIndex < last ? int(ZOOM_IN) : 0));
            refreshPixmap();
        } else {
            restoreCache(m_autoCache, m_autoCacheTitles);
        }
        m_autoCacheFilled = false;
        Q_EMIT autoCacheEmptied();
        Q_EMIT transcript(restored);
        Q_EMIT verbose(ZEVOVE::INFO, "Auto data-cache empty.");
        break;
    }
    default:
        break;
    }
}

// cache(0) drops any saved look, so the look is recorded after it, and only when the copy
// succeeded. An undo then brings back the labels, axes and zoom history along with the curves.
void Plotter::cacheBeforeReplacing()
{
    cache(0);
    if (!m_autoCacheValid)
        return;
    m_autoCacheLook = UndoLook{title(QString(), GET, false, true),
                               xLabel(QString(), GET, false, true),
                               yLabel(QString(), GET, false, true),
                               m_views,
                               m_viewIndex,
                               m_xGranularity,
                               m_yGranularity,
                               m_logX,
                               m_logY,
                               m_dateTimeAxis,
                               m_xOffset};
}

QString Plotter::undoText() const
{
    // What the undo copy holds against the curves as they are: the curves it
    // changes back, those it brings back, and those it takes away.
    std::vector<int> restored, back, removed;
    // A curve is counted as restored when its values or attributes differ. Curves that are equal
    // in both are left out of every list.
    for (const auto& [id, kept] : m_autoCache) {
        const auto now = m_curves.find(id);
        if (now == m_curves.end())
            back.push_back(id);
        else if (!sameValues(now->second.values, kept.values) || !(now->second.attributes == kept.attributes))
            restored.push_back(id);
    }
    for (const auto& [id, c] : m_curves)
        if (!m_autoCache.count(id))
            removed.push_back(id);
    QStringList parts;
    if (!restored.empty())
        parts << tr("restored %1").arg(curveNames(restored));
    if (!back.empty())
        parts << tr("brought back %1").arg(curveNames(back));
    if (!removed.empty())
        parts << tr("removed %1").arg(curveNames(removed));
    if (parts.isEmpty())
        return tr("Undo: the curves are already as the undo copy holds them; no value changed.");
    return tr("Undo %1.").arg(parts.join(QStringLiteral("; ")));
}

// Only the first change through this object takes the undo copy, so an undo rolls back all of its
// changes together.
void Plotter::UndoOnChange::take()
{
    if (m_taken)
        return;
    m_taken = true;
    m_plot.cache(0);
}

// Values equal to the current ones take no undo copy and are not stored; the result says whether
// they were replaced.
bool Plotter::UndoOnChange::store(CurveValues& target, CurveValues&& values)
{
    if (sameValues(target, values))
        return false;
    take();
    target = std::move(values);
    return true;
}

void Plotter::undo()
{
    Q_EMIT verbose(ZEVOVE::INFO, "Undo.");
    cache(3);
}

// Builds a result plot beside this one with its look copied, but no curves. Only a logX or logY of
// exactly 1 turns that axis logarithmic.
Plotter* Plotter::clonePlotter(const char* name, int logX, int logY, bool copyLegend)
{
    auto* p = new Plotter(parentWidget(), name);
    p->m_fillPlotArea = m_fillPlotArea;

    // Each label keeps its own stored text and is set again after its font size changes.
    p->m_xLabel->fontPointSize(m_xLabel->fontPointSize(0));
    p->m_xLabel->setText(p->m_xLabel->storedText());
    p->m_yLabel->fontPointSize(m_yLabel->fontPointSize(0));
    p->m_yLabel->setText(p->m_yLabel->storedText());
    p->m_yLabel->adjustSize();
    p->m_title->fontPointSize(m_title->fontPointSize(0));
    p->m_title->setText(p->m_title->storedText());
    p->m_tickFont = m_tickFont;
    p->fitTickFont();
    p->refreshPixmap();

    // Titles are copied only into an empty legend, keeping each curve id.
    if (copyLegend && p->m_legend->count() == 0) {
        for (int i = 0; i < m_legend->count(); ++i)
            p->setCurveTitle(m_legend->item(i)->m_id, m_legend->item(i)->text());
    }

    p->takeColours(colours());
    p->refreshPixmap();

    p->show();
    p->m_logX = (logX == 1);
    p->m_logY = (logY == 1);
    p->resize(size());
    // A legend that is merely hidden (fewer than two curves) stays on in
    // the result, which may hold more curves than its source.
    if (m_legend->dockState() == DOCK_OFF) {
        p->m_legend->setDockState(DOCK_OFF);
        p->m_legend->hide();
    }
    Q_EMIT newPlotterBuilt(p);
    return p;
}

// ---------------------------------------------------------------------------
// Curve extremes and ids

namespace {
// The extent of the finite values of one axis (0 x, 1 y) of a curve, from
// its summary: the values are read only when they changed.
const CurveSummary::Extent& axisExtent(const CurveData& c, int axis)
{
    const CurveSummary& s = c.values.summary();
    return axis == 0 ? s.x : s.y;
}
} // namespace

// which picks the minimum (0) or maximum (1); axis picks x (0) or y (1). Curves without finite
// values on that axis are skipped. The result is 0.0 when nothing qualifies, including an id with
// no curve.
static double extremeOf(const CurveMap& curves, int index, int which, int axis)
{
    double result = 0.0;
    bool found = false;
    auto consider = [&](const CurveData& c) {
        const CurveSummary::Extent& e = axisExtent(c, axis);
        if (!e.any)
            return;
        const double v = which == 0 ? e.min : e.max;
        if (!found || (which == 0 ? v < result : v > result)) {
            result = v;
            found = true;
        }
    };
    if (index == ALL_CURVES) {
        for (const auto& [id, c] : curves)
            consider(c);
    } else if (auto it = curves.find(index); it != curves.end()) {
        consider(it->second);
    }
    return result;
}

std::pair<AxisRange, AxisRange> Plotter::extremes() const
{
    // Each curve's extremes come with its summary, kept while it does not
    // change: a rescale after a copy or move reads no point again.
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The infinities are the starting values, so any finite extent replaces them. When lo stays
    // above hi, no curve had a value and the range falls back to 0..0.
    double lo[2] = {inf, inf}, hi[2] = {-inf, -inf};
    for (const auto& [id, c] : m_curves) {
        for (int axis = 0; axis < 2; ++axis) {
            const CurveSummary::Extent& e = axisExtent(c, axis);
            if (e.any) {
                lo[axis] = std::min(lo[axis], e.min);
                hi[axis] = std::max(hi[axis], e.max);
            }
        }
    }
    auto range = [&](int axis) { return lo[axis] <= hi[axis] ? AxisRange(lo[axis], hi[axis]) : AxisRange(0.0, 0.0); };
    return {range(0), range(1)};
}

double Plotter::minX(int index) const { return extremeOf(m_curves, index, 0, 0); }
double Plotter::maxX(int index) const { return extremeOf(m_curves, index, 1, 0); }
double Plotter::minY(int index) const { return extremeOf(m_curves, index, 0, 1); }
double Plotter::maxY(int index) const { return extremeOf(m_curves, index, 1, 1); }

// Matches by address, so only the values object held in the map is found; a copy of it gives -1.
int Plotter::curveIdOf(const CurveValues& values) const
{
    for (const auto& [id, c] : m_curves) {
        if (&c.values == &values)
            return id;
    }
    return -1;
}

double Plotter::sampleInterval(int index) const
{
    return secondsOfSpacing(robustSpacing(m_curves, index));
}

// The x label's text decides the time unit, and the spacing in x units is multiplied by that
// unit's seconds.
double Plotter::secondsOfSpacing(double spacing) const
{
    return spacing * timeUnitSeconds(m_xLabel->plainText());
}

// Walks the ids in ascending map order and stops at the first gap: ids 0, 1 and 3 give 2, and ids
// 0 and 1 give 2.
int Plotter::nextFreeCurveId() const
{
    int id = 0;
    for (const auto& [key, c] : m_curves) {
        if (key != id)
            break;
        ++id;
    }
    return id;
}

// ALL_CURVES always passes. A single id must exist and have a values size of at least two; each
// failure is reported with its one-based name.
bool Plotter::curveExists(int index)
{
    if (index == ALL_CURVES)
        return true;
    const CurveData* c = curve(index);
    if (!c) {
        Q_EMIT verbose(ZEVOVE::ERROR, tr("Invalid parameter. C%1 does not exist.").arg(index + 1));
        return false;
    }
    if (c->values.size() < 2) {
        Q_EMIT verbose(ZEVOVE::ERROR, tr("Invalid parameter. C%1 does not have enough data points.").arg(index + 1));
        return false;
    }
    return true;
}
