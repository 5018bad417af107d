// Plotter: the zoom history, fixed and automatic ranges, logarithmic axes,
// tick granularity and rescaling to the data.
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/curveargpattern.h"
#include "core/curvesummary.h"
#include "core/plotoptions.h"
#include "platform/prompter.h"
#include "plot/curveraster.h"
#include "plot/plotter.h"

namespace {

// An automatic range of zero width (one point, a flat curve) gets room
// around its value so the data shows in the middle of the plot area.
void openEmptyRange(AxisRange& r, bool logarithmic)
{
    if (!(r.min == r.max) || !std::isfinite(r.min))
        return;
    if (logarithmic) {
        r.min -= 1.0;
        r.max += 1.0;
        return;
    }
    const double half = r.min == 0.0 ? 1.0 : std::fabs(r.min) * 0.1;
    // Next to the largest double the room on the far side is what is left.
    r.min = std::max(r.min - half, -DBL_MAX);
    r.max = std::min(r.max + half, DBL_MAX);
}

// Smallest (which 0) or largest (which 1) log10 of the magnitude of the
// non-zero finite values of one axis of a curve.
bool log10Extreme(const CurveData& c, int which, int axis, double& out)
{
    const CurveSummary& s = c.values.summary();
    const CurveSummary::Extent& e = axis == 0 ? s.absX : s.absY;
    if (e.any)
        out = std::log10(which == 0 ? e.min : e.max);
    return e.any;
}

int signOf(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Bars hang from their floor (an axis coordinate): a floor beyond the data
// widens the automatic y range to it, so each bar shows its whole length. A
// log axis keeps whole decades, as it does for the data, as far as the
// doubles reach: a floor beyond them (set on a linear axis) takes the view
// to their end.
void takeInBarFloor(ViewRect& base, double floor, bool logY, int sign)
{
    const AxisRange r = base.yRange();
    if (!std::isfinite(floor) || r.contains(floor))
        return;
    const AxisRange doubles = logY ? logCoordinatesOfDoubles(sign) : AxisRange(-DBL_MAX, DBL_MAX);
    if (floor < r.min)
        base.autoY.min = std::max(logY ? std::floor(floor) : floor, doubles.min);
    else
        base.autoY.max = std::min(logY ? std::ceil(floor) : floor, doubles.max);
}

} // namespace

void Plotter::emitZoomState(int state)
{
    if (state == m_zoomState)
        return;
    m_zoomState = state;
    Q_EMIT zoomBtnChanged(static_cast<ZOOM>(state));
}

void Plotter::setBaseView(const ViewRect& source, bool redraw)
{
    if (m_views.empty()) {
        m_views.push_back(source);
    } else {
        m_views[0].autoX = source.autoX;
        m_views[0].autoY = source.autoY;
    }
    computeAxisTicks(m_views[0], 0);
    computeAxisTicks(m_views[0], 1);
    m_viewIndex = 0;
    if (redraw) {
        emitZoomState(m_zoomState & ~(ZOOM_IN | ZOOM_OUT));
        refreshPixmap();
    }
}

void Plotter::zoomOut()
{
    if (m_viewIndex <= 0)
        return;
    --m_viewIndex;
    emitZoomState(m_viewIndex > 0 ? (m_zoomState | ZOOM_OUT) : (m_zoomState & ~ZOOM_OUT));
    emitZoomState(m_zoomState | ZOOM_IN);
    refreshPixmap();
}

void Plotter::zoomIn()
{
    if (m_viewIndex >= int(m_views.size()) - 1)
        return;
    ++m_viewIndex;
    emitZoomState(m_viewIndex < int(m_views.size()) - 1 ? (m_zoomState | ZOOM_IN) : (m_zoomState & ~ZOOM_IN));
    emitZoomState(m_zoomState | ZOOM_OUT);
    refreshPixmap();
}

void Plotter::autoDomain() { m_views.at(0).userXInForce = false; }

void Plotter::autoRange() { m_views.at(0).userYInForce = false; }

// A range given high end first ("spanx 6 2") is put in order: the axis then
// reads left to right and bottom to top with its ticks and labels, instead
// of a mirrored plot without them.
void Plotter::setDomain(const AxisRange& r)
{
    m_views.at(0).userX = AxisRange(std::min(r.min, r.max), std::max(r.min, r.max));
    m_views.at(0).userXInForce = true;
}

void Plotter::setRange(const AxisRange& r)
{
    m_views.at(0).userY = AxisRange(std::min(r.min, r.max), std::max(r.min, r.max));
    m_views.at(0).userYInForce = true;
}

void Plotter::applyAxisOptions(const PlotOptions& o)
{
    if (o.domainSet)
        setDomain(AxisRange(o.domainMin, o.domainMax));
    if (o.rangeSet)
        setRange(AxisRange(o.rangeMin, o.rangeMax));
    // An append keeps the axes of the curves it adds to.
    if (!o.append) {
        m_logX = o.logx || o.logxy;
        m_logY = o.logy || o.logxy;
    }
    m_barMode = o.bar;
}

void Plotter::promptAxisRange(int axis)
{
    Plotter* const plot = this;
    const AxisRange& inForce = plot->view().range(axis);
    const QString prefill = QString("%1,%2").arg(inForce.min, 0, 'g', 6).arg(inForce.max, 0, 'g', 6);
    const QString label = axis == 0 ? Plotter::tr("Enter Domain (min,max):") : Plotter::tr("Enter Range (min,max):");
    const auto text = kro::prompter().getText(nullptr, Plotter::tr("Axes Dialog"), label, prefill);
    if (!text || text->trimmed().isEmpty())
        return;
    // What spanx and spany take, read by their one reader, and refused with
    // their words: "auto", or two numbers, the first below the second.
    if (text->trimmed().compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) {
        axis == 0 ? plot->autoDomain() : plot->autoRange();
        plot->rescale();
        return;
    }
    const SpanReading span = CurveArgPattern::readSpan(*text);
    if (!span.ok()) {
        const QString why = CurveArgPattern::spanRefusal(span, axis == 0);
        Q_EMIT plot->transcript(span.fault == SpanReading::BeyondDoubles
                                    ? Plotter::tr("Error (Axes Dialog): %1 The view was not changed.").arg(why)
                                    : Plotter::tr("Error (Axes Dialog): \"%1\" was refused: %2 The view was not "
                                                  "changed.")
                                          .arg(text->trimmed(), why));
        return;
    }
    const AxisRange r(span.low, span.high);
    ViewRect& base = plot->m_views.at(0);
    if (axis == 0) {
        base.userX = r;
        base.userXInForce = true;
    } else {
        base.userY = r;
        base.userYInForce = true;
    }
    plot->setBaseView(base, true);
}

void Plotter::promptDomain() { promptAxisRange(0); }

void Plotter::promptRange() { promptAxisRange(1); }

void Plotter::updateLogScale(int xMode, int yMode)
{
    const auto [extremeX, extremeY] = extremes();
    const double largestX = extremeX.max;
    const double largestY = extremeY.max;
    if (xMode == 1) {
        m_logXSign = signOf(largestX);
        if (m_logXSign == 0)
            m_logXSign = -1;
    }
    if (yMode == 1) {
        m_logYSign = signOf(largestY);
        if (m_logYSign == 0)
            m_logYSign = -1;
    }
    ViewRect& base = m_views.at(0);
    for (int axis = 0; axis < 2; ++axis) {
        const int mode = axis == 0 ? xMode : yMode;
        AxisRange& target = axis == 0 ? base.autoX : base.autoY;
        if (mode == 1) {
            double lo = 0.0, hi = 0.0;
            bool any = false;
            for (const auto& [id, c] : m_curves) {
                if (c.values.size() < 2)
                    continue;
                double cl, ch;
                if (!log10Extreme(c, 0, axis, cl) || !log10Extreme(c, 1, axis, ch))
                    continue;
                lo = any ? std::min(lo, cl) : cl;
                hi = any ? std::max(hi, ch) : ch;
                any = true;
            }
            int& sign = axis == 0 ? m_logXSign : m_logYSign;
            if (!any) {
                // Nothing to show on this axis (no curve, empty curves, only
                // zeros): the decades around 1, read as positive numbers.
                sign = 1;
                target = AxisRange(-1.0, 1.0);
            } else {
                // Whole decades, as far as the doubles reach: the decade
                // above 1e308 holds no number.
                const AxisRange doubles = logCoordinatesOfDoubles(sign);
                target = sign >= 0 ? AxisRange(std::floor(lo), std::ceil(hi))
                                   : AxisRange(-std::ceil(hi), -std::floor(lo));
                target = AxisRange(std::max(target.min, doubles.min), std::min(target.max, doubles.max));
            }
        } else if (mode == 0) {
            target = axis == 0 ? extremeX : extremeY;
        }
    }
}

std::optional<double> Plotter::barFloorInForce() const
{
    if (m_barFloor != DBL_MAX)
        return m_barFloor;
    // Automatic: a floor beyond the lowest bar, so that every bar has a
    // length. On a linear axis zero, as bars are drawn elsewhere; on a
    // logarithmic one the decade below the lowest value.
    if (!m_logY)
        return 0.0;
    double lo = 0.0, hi = 0.0;
    bool any = false;
    for (const auto& [id, c] : m_curves) {
        double cl, ch;
        if (c.values.size() < 2 || !log10Extreme(c, 0, 1, cl) || !log10Extreme(c, 1, 1, ch))
            continue;
        lo = any ? std::min(lo, cl) : cl;
        hi = any ? std::max(hi, ch) : ch;
        any = true;
    }
    if (!any)
        return std::nullopt;
    // The lowest coordinate on the axis: the smallest magnitude of positive
    // data, the largest of negative data (-log10 |y|).
    const double lowest = m_logYSign >= 0 ? lo : -hi;
    const double below = std::floor(lowest);
    return below < lowest ? below : lowest - 1.0;
}

std::optional<double> Plotter::barFloorLevel() const
{
    const std::optional<double> floor = barFloorInForce();
    if (!floor)
        return std::nullopt;
    return viewBoundToData(1, *floor);
}

void Plotter::setTickGranularity(int axis, double g)
{
    Plotter* const plot = this;
    double& stored = axis == 0 ? plot->m_xGranularity : plot->m_yGranularity;
    if (g == 0.0) {
        const auto v = kro::prompter().getDouble(plot, axis == 0 ? Plotter::tr("X-Axis Granularity") : Plotter::tr("Y-Axis Granularity"),
                                                 Plotter::tr("Enter granularity (-1 for auto):"), stored, -1, DBL_MAX, 10);
        if (!v)
            return;
        g = *v;
    }
    g = std::max(-1.0, g);
    stored = g;
    (axis == 0 ? plot->view().xGranularity : plot->view().yGranularity) = g;
    computeAxisTicks(plot->view(), 0);
    computeAxisTicks(plot->view(), 1);
    plot->plot();
}

void Plotter::setXTickGranularity(double g) { setTickGranularity(0, g); }

void Plotter::setYTickGranularity(double g) { setTickGranularity(1, g); }

void Plotter::on_togLogScaleX()
{
    m_logX = !m_logX;
    // The text runs the update once per curve with the same arguments; once
    // gives the same result.
    if (!m_curves.empty())
        updateLogScale(m_logX ? 1 : 0, 2);
    rescale();
}

void Plotter::on_togLogScaleY()
{
    m_logY = !m_logY;
    if (!m_curves.empty())
        updateLogScale(2, m_logY ? 1 : 0);
    rescale();
}

void Plotter::plot()
{
    if (m_barMode) {
        for (auto& [id, c] : m_curves) {
            const std::size_t n = c.values.size() / 2;
            // Increasing finite x is known from the summary; undefined x
            // values never compare less, so such a curve may still count
            // as sorted.
            bool sorted = c.values.summary().xAscending;
            if (!sorted) {
                sorted = true;
                for (std::size_t i = 1; i < n && sorted; ++i)
                    sorted = !(c.values[2 * i] < c.values[2 * i - 2]);
            }
            if (sorted)
                continue; // nothing to change, so a cache sharing the values keeps sharing them
            std::vector<double>& v = c.values.mut();
            std::vector<std::pair<double, double>> pts(n);
            for (std::size_t i = 0; i < n; ++i)
                pts[i] = {v[2 * i], v[2 * i + 1]};
            std::stable_sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t i = 0; i < n; ++i) {
                v[2 * i] = pts[i].first;
                v[2 * i + 1] = pts[i].second;
            }
        }
    }
    refreshPixmap();
}

void Plotter::sayLogLeftOut()
{
    const logleftout::Axes axes{m_logX, m_logXSign, m_logY, m_logYSign};
    std::map<int, logleftout::Count> now;
    QStringList lines;
    constexpr int kMostLines = 8;
    int unsaid = 0;
    if (m_logX || m_logY) {
        for (const auto& [id, c] : m_curves) {
            // A curve of one point draws nothing anyway.
            if (c.values.size() < 4)
                continue;
            const logleftout::Count n = logleftout::of(c, axes);
            if (n.leftOut == 0)
                continue;
            const auto said = m_logLeftOutSaid.find(id);
            // A live curve says it once: its count changes with every batch.
            if (said != m_logLeftOutSaid.end() && (said->second == n || (m_liveData && said->second.leftOut > 0))) {
                now.emplace(id, said->second);
                continue;
            }
            now.emplace(id, n);
            if (lines.size() < kMostLines)
                lines << logleftout::message(id, n, axes);
            else
                ++unsaid;
        }
    }
    m_logLeftOutSaid = std::move(now);
    if (unsaid > 0)
        lines << tr("Log scale: %n more curve(s) have points that are not shown.", nullptr, unsaid);
    if (!lines.isEmpty())
        Q_EMIT transcript(lines.join(QLatin1Char('\n')));
}

void Plotter::rescale()
{
    updateLogScale(m_logX ? 1 : 0, m_logY ? 1 : 0);
    sayLogLeftOut();
    ViewRect& base = m_views.at(0);
    if (m_barMode && !m_logX && std::isfinite(base.autoX.min) && std::isfinite(base.autoX.max)) {
        // The view holds the end bars whole: the outer edges of the end bins,
        // or of the bars drawn point by point.
        double reach = 0.5 * m_barSpan;
        if (m_barSpan <= 0.0) {
            const double resolution = (base.autoX.max - base.autoX.min) / std::max(1, plotArea().width());
            for (const auto& [id, c] : m_curves)
                reach = std::max(reach, curveraster::columnBarReach(c.values.data(), c.values.size() / 2, resolution));
        }
        const double lo = base.autoX.min - reach, hi = base.autoX.max + reach;
        if (reach > 0.0 && std::isfinite(lo) && std::isfinite(hi)) {
            base.autoX = AxisRange(lo, hi);
            computeAxisTicks(base, 0);
        }
    }
    openEmptyRange(base.autoX, m_logX);
    openEmptyRange(base.autoY, m_logY);

    if (const std::optional<double> floor = m_barMode ? barFloorInForce() : std::nullopt) {
        takeInBarFloor(base, *floor, m_logY, m_logYSign);
        computeAxisTicks(base, 0);
        computeAxisTicks(base, 1);
    }
    setBaseView(base, false);

    const int edge = m_barMode ? 15 : 5;
    const QPointF p0 = pixelToData(QPoint(0, 0));
    const QPointF p1 = pixelToData(QPoint(edge, edge));
    if (!m_logX) {
        const double dx = p1.x() - p0.x();
        const AxisRange r = base.xRange();
        if (std::isfinite(dx) && std::isfinite(r.min - dx) && std::isfinite(r.max + dx))
            base.autoX = AxisRange(r.min - dx, r.max + dx);
    }
    if (!m_logY) {
        const double dy = p0.y() - p1.y();
        const AxisRange r = base.yRange();
        if (std::isfinite(dy) && std::isfinite(r.min - dy) && std::isfinite(r.max + dy))
            base.autoY = AxisRange(r.min - dy, r.max + dy);
    }
    computeAxisTicks(base, 0);
    computeAxisTicks(base, 1);
    setBaseView(base, true);
}

QLabel* Plotter::messageOverlay() const { return m_message.data(); }

void Plotter::showMessage(const QString& text, int seconds)
{
    if (!m_message) {
        m_message = new QLabel(this);
        // Messages name files and curves and pass on a host program's words.
        m_message->setTextFormat(Qt::PlainText);
        m_message->setFont(QFont("Times", 12, QFont::Bold));
        QPalette pal = m_message->palette();
        pal.setColor(QPalette::Window, m_insideColor);
        if (m_insideColor == QColor(Qt::black))
            pal.setColor(QPalette::WindowText, Qt::white);
        m_message->setPalette(pal);
        m_message->setAutoFillBackground(true);
        m_message->setAlignment(Qt::AlignCenter);
    }
    m_message->setText(text);
    // Centred on the plot area across, on the whole plot from top to bottom.
    const QSize size = m_message->sizeHint();
    const int x = m_marginLeft + (width() - m_marginLeft - m_marginRight) / 2 - size.width() / 2;
    const int y = height() / 2 - size.height() / 2;
    const QRect geometry(QPoint(x, y), size);
    if (m_message->geometry() != geometry)
        m_message->setGeometry(geometry);
    m_message->show();
    m_message->raise();
    m_message->repaint();
    // A message without a time limit stays even when an earlier one had a
    // timer running.
    if (seconds != -1)
        m_messageTimer->start(seconds * 1000);
    else
        m_messageTimer->stop();
}

void Plotter::deleteMsg()
{
    delete m_message.data();
    m_message = nullptr;
}
