// Plotter: grid lines, 3-D depth lines, tick marks, tick labels and the frame.
#include <QPainter>

#include <cmath>

#include "plot/fastlines.h"
#include "plot/plotter.h"
#include "plot/ticklabels.h"

namespace {

int roundHalfAway(double v)
{
    if (std::isnan(v))
        return 0;
    v = std::clamp(v, -double(1 << 24), double(1 << 24));
    return static_cast<int>(v > 0 ? v + 0.5 : v - 0.5);
}

QRect corners(int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2, y2)); }

// Pixels a decade of a logarithmic axis needs for the grid lines of its
// nine positions to stay apart; narrower decades get a line at each
// labelled decade alone.
constexpr double kPixelsForNineLines = 18.0;

} // namespace

double Plotter::depthX() const { return std::isfinite(m_depthX) && m_depthX >= 1.0 ? m_depthX : 1.0; }

double Plotter::depthY() const { return std::isfinite(m_depthY) && m_depthY >= 1.0 ? m_depthY : 1.0; }

// What the steps of drawAxes share: the painter with the tick font, the
// pens, the plot area's edges (inclusive) and size, the height of an x
// label and the view's ranges.
struct Plotter::AxesPass {
    QPainter& p;
    QPen gridPen, markerPen;
    bool gridFill;
    const DirectImage& direct;
    int L, R, T, B, W, H;
    int labelHeight;
    AxisRange xr, yr;
};

void Plotter::drawAxes(QPainter& p)
{
    const QPen gridPen(m_gridColor, 0, Qt::SolidLine);
    const QPen markerPen(m_axesMarkersColor);
    p.setFont(m_tickFontShown);
    // Grid lines and tick marks: straight ones filled as rectangles when the
    // pixels are the same.
    p.setPen(gridPen);
    const bool gridFill = fastlines::thinPenFillable(p);
    const DirectImage direct(p);
    const AxesPass a{p,
                     gridPen,
                     markerPen,
                     gridFill,
                     direct,
                     m_marginLeft,
                     width() - 1 - m_marginRight,
                     m_marginTop,
                     height() - 1 - m_marginBottom,
                     width() - m_marginLeft - m_marginRight,
                     height() - m_marginTop - m_marginBottom,
                     tickLabelHeight(false),
                     view().xRange(),
                     view().yRange()};

    for (auto& drawn : m_drawnTickLabels)
        drawn.clear();
    m_logX ? drawLogXAxis(a) : drawXAxis(a);
    m_logY ? drawLogYAxis(a) : drawYAxis(a);
    drawFrame(a);
}

std::vector<Plotter::PlacedLabel> Plotter::placeXLabels(const std::vector<double>& values,
                                                        const QStringList& labels) const
{
    std::vector<PlacedLabel> out;
    const AxisRange& xr = view().xRange();
    const double ymin = view().yRange().min;
    const int B = height() - 1 - m_marginBottom;
    const QFontMetrics fm(m_tickFontShown);
    for (int i = 0; i < int(values.size()) && i < labels.size(); ++i) {
        const double value = values[i];
        if (!(value >= xr.min && value <= xr.max))
            continue;
        const int px = dataToPixel(value, ymin, true).x();
        const int w = m_marginLabelWidths.widestLine(fm, m_tickFontShown, 0, labels[i]);
        const int lines = int(labels[i].count(QLatin1Char('\n'))) + 1;
        const int x = ticklabels::shiftInside(px - w / 2, w, width());
        out.push_back({i, labels[i], QRect(x, B + 5, w, lines * m_tickFontHeight)});
    }
    return out;
}

std::vector<Plotter::PlacedLabel> Plotter::placeYLabels(const AxisTicks& t, char format, int precision) const
{
    std::vector<PlacedLabel> out;
    const AxisRange& yr = view().yRange();
    const double xmin = view().xRange().min;
    const int fh = m_tickFontHeight;
    const int xLabelsTop = height() - 1 - m_marginBottom + 5;
    const QFontMetrics fm(m_tickFontShown);
    for (int i = 0; i <= t.count; ++i) {
        const double value = t.value(i);
        if (!(value >= yr.min && value <= yr.max))
            continue;
        const int py = dataToPixel(xmin, value, true).y();
        const QString text = ticklabels::formatNumber(ticklabels::labelValue(t, i), format, precision);
        const int w = m_marginLabelWidths.widestLine(fm, m_tickFontShown, 0, text);
        // Right-aligned in the strip left of the tick marks, above the row
        // where the x labels start.
        out.push_back({i, text, QRect(m_marginLeft - 5 - w, ticklabels::shiftInside(py - fh / 2, fh, xLabelsTop), w, fh)});
    }
    return out;
}

std::vector<Plotter::PlacedDecade> Plotter::placeDecades(int axis, int stride) const
{
    std::vector<PlacedDecade> out;
    const bool x = axis == 0;
    const AxisRange r = x ? view().xRange() : view().yRange();
    const int sign = x ? m_logXSign : m_logYSign;
    const QFontMetrics fm(m_tickFontShown);
    const int w10 = fm.horizontalAdvance(ticklabels::decadeBase(sign));
    const int fh = m_tickFontHeight;
    const int L = m_marginLeft, B = height() - 1 - m_marginBottom;
    const int W = width() - m_marginLeft - m_marginRight, H = height() - m_marginTop - m_marginBottom;
    // A range of one decade alone (no span) puts its label at the start.
    const double span = r.max > r.min ? r.max - r.min : 1.0;
    // The y labels end where the widest exponent ends, 6 pixels left of
    // the plot area (the layout keeps that room, yTickLabelWidth).
    const int room = x ? 0 : logYExponentWidth(fm);
    for (int d : ticklabels::decadesIn(r)) {
        if (d % stride != 0)
            continue;
        const int we = fm.horizontalAdvance(ticklabels::decadeExponent(d, sign));
        if (x) {
            // The base below the exponent, the exponent raised at its right.
            const int px = roundHalfAway(L + (W - 1) * (d - r.min) / span);
            const int bx = ticklabels::shiftInside(px - w10 / 2, w10 + we, width());
            out.push_back({d, px, QRect(bx, B + 5 + tickLabelHeight(false) / 2, w10, fh), QRect(bx + w10, B + 5, we, fh)});
        } else {
            // The base centred on its grid line, the exponent half a line
            // higher at its right.
            const int py = roundHalfAway(B - (H - 1) * (d - r.min) / span);
            const int top = ticklabels::shiftInside(py - fh / 2 - fh / 2, fh / 2 + fh, B + 5);
            const int bx = L - 5 - room - w10;
            out.push_back({d, py, QRect(bx, top + fh / 2, w10, fh), QRect(bx + w10, top, we, fh)});
        }
    }
    return out;
}

// Grid lines (or 3-D depth lines), tick marks and labels of a linear x axis.
void Plotter::drawXAxis(const AxesPass& a)
{
    QPainter& p = a.p;
    const int L = a.L, R = a.R, T = a.T, B = a.B, W = a.W, H = a.H;
    const AxisRange& yr = a.yr;
    const QPen& gridPen = a.gridPen;
    const bool gridFill = a.gridFill;
    const DirectImage& direct = a.direct;
    const XTicks t = labelledXTicks();
    const int intervals = int(t.values.size()) - 1;
    const std::vector<PlacedLabel> placed = placeXLabels(t.values, t.labels);
    p.setPen(gridPen);
    for (const PlacedLabel& label : placed) {
        const int i = label.tick;
        const int px = dataToPixel(t.values[std::size_t(i)], yr.min, true).x();
        if (m_threeD) {
            int bx = px + static_cast<int>(W / depthX());
            int by = B - static_cast<int>(H / depthY());
            bool depthLine = true;
            if (bx > R) {
                if (bx == px) {
                    depthLine = false;
                } else {
                    by = by - (bx - R) * (by - B) / (bx - px);
                    bx = R;
                }
            }
            const int spacing = intervals > 0 ? W / intervals : 0;
            if (depthLine && spacing > 0 && double(px - L) / spacing > 0.4) {
                fastlines::line(p, gridFill, px, B, bx, by, &direct);
                fastlines::line(p, gridFill, bx, by, bx, T, &direct);
            }
            if (depthLine && i == 1) {
                const int dx = bx - px;
                fastlines::line(p, gridFill, L, B, L + dx, by, &direct);
                fastlines::line(p, gridFill, L + dx, by, L + dx, T, &direct);
                fastlines::line(p, gridFill, L + dx, by, R, by, &direct);
            }
        } else if (m_gridVertical) {
            fastlines::line(p, gridFill, px, T, px, B, &direct);
        }
        fastlines::line(p, gridFill, px, B, px, B + 5, &direct);
    }
    p.setPen(a.markerPen);
    for (const PlacedLabel& label : placed) {
        const QRect& b = label.box;
        m_tickLabelStamps.draw(p, corners(b.left() - 1, B + 5, b.right() + 1, B + 4 + a.labelHeight),
                               Qt::AlignHCenter | Qt::AlignTop, label.text);
        m_drawnTickLabels[0].push_back({label.text, b});
    }
    m_xTickDecimals = t.decimals;
}

// Grid lines and decade labels of a logarithmic x axis.
void Plotter::drawLogXAxis(const AxesPass& a)
{
    QPainter& p = a.p;
    const int L = a.L, T = a.T, B = a.B, W = a.W;
    const AxisRange& xr = a.xr;
    // Only positions inside the plot area are drawn: after a zoom or pan
    // the decades next to the range would land on the labels and margins.
    m_xTickDecimals = 3;
    const double span = xr.max - xr.min;
    p.setPen(a.gridPen);
    if (m_gridVertical && (W - 1) / span < kPixelsForNineLines) {
        for (const PlacedDecade& d : placeDecades(0, decadeStride(0)))
            if (m_logXSign >= 0 || double(d.decade) != xr.min)
                fastlines::line(p, a.gridFill, d.pixel, T, d.pixel, B, &a.direct);
    } else if (m_gridVertical) {
        for (const ticklabels::LogPosition& pos : ticklabels::logPositions(xr, m_logXSign)) {
            const int px = roundHalfAway(L + (W - 1) * (pos.coordinate - xr.min) / span);
            if (m_logXSign >= 0 || double(pos.decade) != xr.min)
                fastlines::line(p, a.gridFill, px, T, px, B, &a.direct);
        }
    }
    p.setPen(a.markerPen);
    drawDecadeLabels(p, 0);
}

// Grid lines (or 3-D depth lines), tick marks and labels of a linear y axis.
void Plotter::drawYAxis(const AxesPass& a)
{
    QPainter& p = a.p;
    const int L = a.L, R = a.R, T = a.T, B = a.B, W = a.W, H = a.H;
    const AxisRange& xr = a.xr;
    const QPen& gridPen = a.gridPen;
    const bool gridFill = a.gridFill;
    const DirectImage& direct = a.direct;
    // Found once a pass, in the format the margins' layout chose for the
    // same ticks (kept, or chosen now when they differ).
    const AxisTicks t = labelledTicks(1);
    const ticklabels::YFormat& f = m_yFormats.of(t);
    const std::vector<PlacedLabel> placed = placeYLabels(t, f.format, f.precision);
    p.setPen(gridPen);
    for (const PlacedLabel& label : placed) {
        const int i = label.tick;
        const int py = dataToPixel(xr.min, t.value(i), true).y();
        if (m_threeD) {
            int bx = L + static_cast<int>(W / depthX());
            int by = py - static_cast<int>(H / depthY());
            bool depthLine = bx != L;
            if (depthLine && by < T) {
                const double slope = double(by - py) / double(bx - L);
                if (slope == 0.0) {
                    depthLine = false;
                } else {
                    bx = bx - static_cast<int>((by - T) / slope);
                    by = T;
                }
            }
            const int spacing = t.count > 0 ? H / t.count : 0;
            if (depthLine && spacing > 0 && double(B - py) / spacing > 0.4) {
                fastlines::line(p, gridFill, L, py, bx, by, &direct);
                fastlines::line(p, gridFill, bx, by, R, by, &direct);
            }
            if (depthLine && i == 1)
                fastlines::line(p, gridFill, bx, by, bx, T, &direct);
        } else if (m_gridHorizontal) {
            fastlines::line(p, gridFill, L, py, R, py, &direct);
        }
        fastlines::line(p, gridFill, L - 5, py, L, py, &direct);
    }
    p.setPen(a.markerPen);
    for (const PlacedLabel& label : placed) {
        const QRect& b = label.box;
        m_tickLabelStamps.draw(p, corners(0, b.top(), L - 6, b.bottom()), Qt::AlignRight | Qt::AlignVCenter, label.text);
        m_drawnTickLabels[1].push_back({label.text, b});
    }
}

// Grid lines and decade labels of a logarithmic y axis.
void Plotter::drawLogYAxis(const AxesPass& a)
{
    QPainter& p = a.p;
    const int L = a.L, R = a.R, B = a.B, H = a.H;
    const AxisRange& yr = a.yr;
    const double span = yr.max - yr.min;
    const int sign = m_logYSign;
    p.setPen(a.gridPen);
    if (m_gridHorizontal && (H - 1) / span < kPixelsForNineLines) {
        for (const PlacedDecade& d : placeDecades(1, decadeStride(1)))
            if (sign >= 0 || double(d.decade) != yr.min)
                fastlines::line(p, a.gridFill, L, d.pixel, R, d.pixel, &a.direct);
    } else if (m_gridHorizontal) {
        for (const ticklabels::LogPosition& pos : ticklabels::logPositions(yr, sign)) {
            const int py = roundHalfAway(B - (H - 1) * (pos.coordinate - yr.min) / span);
            if (sign >= 0 || double(pos.decade) != yr.min)
                fastlines::line(p, a.gridFill, L, py, R, py, &a.direct);
        }
    }
    p.setPen(a.markerPen);
    drawDecadeLabels(p, 1);
}

// The decade labels of a logarithmic axis: each base with its own
// exponent, every decadeStride-th decade.
void Plotter::drawDecadeLabels(QPainter& p, int axis)
{
    const int sign = axis == 0 ? m_logXSign : m_logYSign;
    const QString base = ticklabels::decadeBase(sign);
    for (const PlacedDecade& d : placeDecades(axis, decadeStride(axis))) {
        const QString exponent = ticklabels::decadeExponent(d.decade, sign);
        m_tickLabelStamps.draw(p, d.base, Qt::AlignHCenter | Qt::AlignVCenter, base);
        m_tickLabelStamps.draw(p, d.exponent.adjusted(0, 0, 4, 0), Qt::AlignLeft | Qt::AlignVCenter, exponent);
        m_drawnTickLabels[axis].push_back({base + QLatin1Char('^') + exponent, d.base.united(d.exponent)});
    }
}

// The frame around the plot area: a raised double outline around a filled
// area, else a thin line in the pen in force.
void Plotter::drawFrame(const AxesPass& a)
{
    QPainter& p = a.p;
    const int L = a.L, R = a.R, T = a.T, B = a.B;
    const DirectImage& direct = a.direct;
    QRect frame = corners(L, T, R, B);
    if (m_fillPlotArea) {
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        m_frameOutlines[0].draw(p, frame, &direct);
        p.setPen(QPen(QColor(192, 192, 192), 3));
        // QPainter strokes a rectangle one pixel wider and taller than its size.
        m_frameOutlines[1].draw(p, corners(L - 3, T - 3, R + 2, B + 2).adjusted(0, 0, -1, -1), &direct);
        return;
    }
    p.setBrush(Qt::NoBrush);
    fastlines::outline(p, fastlines::thinPenFillable(p), frame.adjusted(0, 0, -1, -1), &direct);
}
