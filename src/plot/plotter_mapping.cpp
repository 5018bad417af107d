// Plotter: the plot area, the mapping between data values and pixels of the
// view in force, and the texts of the tick labels.
#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/plotter.h"
#include "plot/dateticks.h"
#include "plot/ticklabels.h"

QRect Plotter::plotArea() const
{
    return QRect(QPoint(m_marginLeft, m_marginTop),
                 QPoint(width() - 1 - m_marginRight, height() - 1 - m_marginBottom));
}

namespace {
// Rounds half away from zero; values that are not finite or far outside any
// screen land far outside the widget instead of overflowing an int.
int roundPixel(double v)
{
    constexpr double limit = 1 << 24;
    if (std::isnan(v))
        return -int(limit);
    v = std::clamp(v, -limit, limit);
    return static_cast<int>(v > 0 ? v + 0.5 : v - 0.5);
}
// The plot area and the ranges in force, as the mapping uses them.
struct AreaMapping {
    AxisRange xr, yr;
    int L, B;
    double W, H;
};

// Half the distance from min to v. Halving each term first keeps the
// difference finite for any two finite values (data near +-1e308).
inline double halfOffset(double v, double min) { return v * 0.5 - min * 0.5; }

// The pixel offset of a value from the start of a range spread over
// `pixels` pixels.
double toPixelOffset(double v, double pixels, const AxisRange& r)
{
    const double offset = pixels * (v - r.min) / (r.max - r.min);
    if (std::isfinite(offset) || !std::isfinite(v))
        return offset;
    return pixels * (halfOffset(v, r.min) / halfOffset(r.max, r.min));
}

// The value at a pixel offset of a range spread over `pixels` pixels.
double fromPixelOffset(double offset, double pixels, const AxisRange& r)
{
    const double span = r.max - r.min;
    if (std::isfinite(span))
        return offset * span / pixels + r.min;
    const double half = offset * halfOffset(r.max, r.min) / pixels;
    return r.min + half + half;
}

AreaMapping areaMapping(const Plotter& p)
{
    const ViewRect& v = p.view();
    return {v.xRange(),
            v.yRange(),
            p.marginLeft(),
            p.height() - 1 - p.marginBottom(),
            double(p.width() - p.marginLeft() - p.marginRight()),
            double(p.height() - p.marginTop() - p.marginBottom())};
}
} // namespace

QPoint Plotter::dataToPixel(double x, double y, bool raw) const
{
    if (!raw) {
        if (m_logX)
            x = m_logXSign * std::log10(std::fabs(x));
        if (m_logY)
            y = m_logYSign * std::log10(std::fabs(y));
    }
    const auto [xr, yr, L, B, W, H] = areaMapping(*this);
    const double px = L + toPixelOffset(x, W - 1, xr);
    const double py = B - toPixelOffset(y, H - 1, yr);
    return QPoint(roundPixel(px), roundPixel(py));
}

QPointF Plotter::pixelToData(const QPoint& p) const
{
    const auto [xr, yr, L, B, W, H] = areaMapping(*this);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double x = W > 1 ? fromPixelOffset(p.x() - L, W - 1, xr) : nan;
    double y = H > 1 ? fromPixelOffset(B - p.y(), H - 1, yr) : nan;
    if (m_logX)
        x = m_logXSign * std::pow(10.0, m_logXSign * x);
    if (m_logY)
        y = m_logYSign * std::pow(10.0, m_logYSign * y);
    return {x, y};
}

int Plotter::tickLabelHeight(bool raw) const
{
    return (m_dateTimeAxis && !raw) ? 2 * m_tickFontHeight : m_tickFontHeight;
}

QString Plotter::tickLabel(char& format, int& precision) const
{
    const ViewRect& v = view();
    if (m_logY) {
        format = 'e';
        precision = 0;
        QString longest;
        for (const QString& s : ticklabels::decadeLabels(v.yRange(), m_logYSign))
            if (s.size() > longest.size())
                longest = s;
        return longest;
    }
    const ticklabels::YFormat& f = m_yFormats.of(labelledTicks(1));
    format = f.format;
    precision = f.precision;
    return f.longest;
}

int Plotter::logYExponentWidth(const QFontMetrics& fm) const
{
    int r = 0;
    for (int d : ticklabels::decadesIn(view().yRange()))
        r = std::max(r, fm.horizontalAdvance(ticklabels::decadeExponent(d, m_logYSign)));
    return r;
}

int Plotter::yTickLabelWidth() const
{
    const QFontMetrics fm(m_tickFontShown);
    if (m_logY)
        return fm.horizontalAdvance(ticklabels::decadeBase(m_logYSign)) + logYExponentWidth(fm);
    char format;
    int precision;
    return m_marginLabelWidths.widestLine(fm, m_tickFontShown, 0, tickLabel(format, precision));
}

bool Plotter::timeOfDayAxis() const { return !m_curves.empty() && minX() >= 0.0 && maxX() <= 1.0; }

namespace {
std::vector<double> valuesOf(const AxisTicks& t)
{
    std::vector<double> out;
    for (int i = 0; i <= t.count; ++i)
        out.push_back(t.value(i));
    return out;
}
} // namespace

QStringList Plotter::xTickLabels(const AxisTicks& t, int* decimals) const
{
    int p = 0;
    QStringList labels = ticklabels::numberLabels(t, &p);
    if (m_dateTimeAxis) {
        const bool timeOfDay = timeOfDayAxis();
        labels = dateticks::labels(valuesOf(t), view().xRange(), dateticks::styleOfEvenStep(t.step, timeOfDay));
    }
    if (decimals)
        *decimals = p;
    return labels;
}

namespace {
int ticksInRange(const std::vector<double>& values, const AxisRange& r)
{
    return int(std::count_if(values.begin(), values.end(), [&](double v) { return r.contains(v); }));
}

template <typename Item, typename Span>
std::vector<std::pair<int, int>> spansOf(const std::vector<Item>& items, Span span)
{
    std::vector<std::pair<int, int>> out;
    for (const Item& item : items)
        out.push_back(span(item));
    return out;
}

// The room left between labels: a digit's width across, a quarter of a
// line up and down.
int acrossGap(const QFontMetrics& fm) { return std::max(3, fm.horizontalAdvance(QLatin1Char('0'))); }
int upDownGap(const QFontMetrics& fm) { return std::max(2, fm.height() / 4); }
} // namespace

bool Plotter::xLabelsKeepApart(const std::vector<double>& values, const QStringList& labels) const
{
    const auto placed = placeXLabels(values, labels);
    return ticklabels::spansKeepApart(
        spansOf(placed, [](const PlacedLabel& l) { return std::pair(l.box.left(), l.box.right()); }),
        acrossGap(QFontMetrics(m_tickFontShown)));
}

AxisTicks Plotter::labelledTicks(int axis) const
{
    const ViewRect& v = view();
    AxisTicks t = v.ticks(axis);
    const AxisRange& r = v.range(axis);
    if (!t.hasStep() || (axis == 0 ? m_logX : m_logY))
        return t;
    const double g = v.granularity(axis);
    const double userStep = std::isfinite(g) && g > 0.0 && t.step == g ? g : 0.0;
    const QFontMetrics fm(m_tickFontShown);
    auto fits = [&](const AxisTicks& ticks) {
        if (axis == 0)
            return xLabelsKeepApart(valuesOf(ticks), xTickLabels(ticks));
        const ticklabels::YFormat f = ticklabels::chooseYFormat(ticks);
        const auto placed = placeYLabels(ticks, f.format, f.precision);
        return ticklabels::spansKeepApart(
            spansOf(placed, [](const PlacedLabel& l) { return std::pair(l.box.top(), l.box.bottom()); }),
            upDownGap(fm));
    };
    // Each coarser grid at least halves the ticks: a few dozen steps reach
    // a single tick from the most an axis has.
    for (int tries = 0; tries < 64 && !fits(t); ++tries) {
        const double step = ticklabels::coarserStep(t.step, userStep);
        AxisTicks coarser = t;
        if (!(step > t.step) || !viewrect_detail::fillTicks(coarser, r, step) || ticksInRange(valuesOf(coarser), r) == 0)
            break;
        t = coarser;
    }
    return t;
}

namespace {
// A time of day has no dates to step over.
bool stepFits(const std::optional<dateticks::DateStep>& s, bool timeOfDay)
{
    return s && (!timeOfDay || s->days() < 1.0);
}
} // namespace

std::optional<dateticks::DateStep> Plotter::xCalendarStep() const
{
    const ViewRect& v = view();
    const AxisTicks& t = v.ticks(0);
    const double g = v.granularity(0);
    // A step the user chose keeps its even grid.
    if (!m_dateTimeAxis || m_logX || !t.hasStep() || (std::isfinite(g) && g > 0.0 && t.step == g))
        return std::nullopt;
    const AxisRange& r = v.xRange();
    const bool timeOfDay = timeOfDayAxis();
    // The step nearest to the ticks the view asks for, or a coarser one
    // where its ticks could not be told apart or would be too many.
    std::optional<dateticks::DateStep> step = dateticks::nearestStep(r.span() / std::max(t.wanted, 1));
    while (stepFits(step, timeOfDay) && dateticks::ticksOf(r, *step).empty())
        step = dateticks::coarserStep(*step);
    if (!stepFits(step, timeOfDay) || ticksInRange(dateticks::ticksOf(r, *step), r) == 0)
        return std::nullopt;
    return step;
}

Plotter::XTicks Plotter::labelledXTicks() const
{
    XTicks out;
    std::optional<dateticks::DateStep> step = xCalendarStep();
    if (!step) {
        const AxisTicks t = labelledTicks(0);
        out.values = valuesOf(t);
        out.labels = xTickLabels(t, &out.decimals);
        return out;
    }
    // A date axis on the calendar: coarser steps while the labels crowd,
    // passing over those without a tick in the range (a month's first day
    // may fall inside where no Monday does) and, on a time of day, those of
    // a day or more that would repeat a label.
    const AxisRange& r = view().xRange();
    const bool timeOfDay = timeOfDayAxis();
    ticklabels::fixedLabels(view().ticks(0), &out.decimals);
    for (; step; step = dateticks::coarserStep(*step)) {
        std::vector<double> values = dateticks::ticksOf(r, *step);
        const int inside = ticksInRange(values, r);
        if (inside == 0 || (inside > 1 && !stepFits(step, timeOfDay)))
            continue;
        out.values = std::move(values);
        out.labels = dateticks::labels(out.values, r, dateticks::styleOf(*step, timeOfDay));
        out.step = step;
        if (xLabelsKeepApart(out.values, out.labels))
            break;
    }
    return out;
}

int Plotter::decadeStride(int axis) const
{
    const QFontMetrics fm(m_tickFontShown);
    auto fits = [&](const std::vector<PlacedDecade>& placed) {
        if (placed.size() < 2)
            return true;
        if (axis == 0)
            return ticklabels::spansKeepApart(
                spansOf(placed, [](const PlacedDecade& d) { return std::pair(d.base.left(), d.exponent.right()); }),
                acrossGap(fm));
        return ticklabels::spansKeepApart(
            spansOf(placed, [](const PlacedDecade& d) { return std::pair(d.exponent.top(), d.base.bottom()); }),
            upDownGap(fm));
    };
    // A coarser stride is taken while the labels crowd and it still labels
    // a decade; its placement is the one tested next.
    int stride = 1;
    std::vector<PlacedDecade> placed = placeDecades(axis, stride);
    for (int tries = 0; tries < 32 && !fits(placed); ++tries) {
        const int next = int(ticklabels::coarserStep(stride, 0.0));
        std::vector<PlacedDecade> coarser = placeDecades(axis, next);
        if (coarser.empty())
            break;
        stride = next;
        placed = std::move(coarser);
    }
    return stride;
}
