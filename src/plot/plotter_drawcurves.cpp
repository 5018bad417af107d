// Plotter: curves as lines, symbols and bars, the 3-D (waterfall) mode and
// the blinking highlight of one curve.
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

#include "core/curvesummary.h"
#include "core/parallelfor.h"
#include "plot/curveraster.h"
#include "plot/denseline.h"
#include "plot/plotter.h"
#include "plot/polylinedraw.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The line path buffer is reused between redraws up to this many points (a
// reduced drawing needs a few per pixel column).
constexpr std::size_t kReusedPathPoints = 1 << 16;
// Curves drawn as lines walk their values side by side from this many
// points together: below it the walks take less than waking the workers.
constexpr std::size_t kSideBySidePoints = 1 << 19;

int roundHalfAway(double v) { return static_cast<int>(v > 0 ? v + 0.5 : v - 0.5); }

// Each channel raised 70 % of the way to white.
QColor lighten(const QColor& c)
{
    auto up = [](int v) { return v + static_cast<int>(0.7 * (255 - v)); };
    return QColor(up(c.red()), up(c.green()), up(c.blue()));
}

QColor rgbColour(Rgb c) { return QColor::fromRgb(QRgb(c.rgb())); }

// Walks a curve's values into its line paths (see curveraster.h); the
// options are the line's, taken on the widget's thread. The summary is
// built once per version of the values: redraws of any view read about as
// many values as the plot has pixel columns.
void walkLine(const CurveValues& values, const curveraster::Mapping& m, const curveraster::Options& o,
              curveraster::Polylines& out, curveraster::PassInfo* info)
{
    curveraster::linePaths(values.data(), values.size() / 2, m, o, out, info, &values.summary());
}

// A curve draws from two points on; a single point shows as its symbol
// when symbols are shown (a line of one point has nothing to draw), and as
// its bar where bars span bins (the one bin of a constant curve).
bool drawable(const CurveData& c, bool binBars)
{
    return c.values.size() >= 4
           || (c.values.size() == 2 && (c.attributes.showPoints || (binBars && c.attributes.showLine)));
}

// Symbols are drawn from a small pre-rendered image: the same pixels as
// drawing each symbol with the painter (no antialiasing, integer centres),
// at a fraction of the cost.
class SymbolSprite {
public:
    SymbolSprite(int diameter, int style, const QPen& pen, const QBrush& brush)
    {
        m_half = diameter / 2 + 4;
        m_image = QImage(2 * m_half + 1, 2 * m_half + 1, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        QPainter p(&m_image);
        p.setPen(pen);
        p.setBrush(brush);
        Plotter::drawPointShape(p, QPoint(m_half, m_half), diameter, style);
    }
    void draw(QPainter& p, const QPoint& centre) const { p.drawImage(centre.x() - m_half, centre.y() - m_half, m_image); }

private:
    QImage m_image;
    int m_half = 0;
};

} // namespace

void Plotter::drawPointShape(QPainter& p, const QPoint& c, int d, int style)
{
    const int h = d / 2;
    switch (style) {
    case Zavozi::CurveAttributes::CIRCLE:
        // The painter strokes an ellipse one pixel larger than its box.
        p.drawEllipse(c.x() - h, c.y() - h, d - 1, d - 1);
        break;
    case Zavozi::CurveAttributes::DIAMOND:
        pointShapePolygon(p, c, 4, std::sqrt(kPi * h * h / 2.0));
        break;
    case Zavozi::CurveAttributes::HEXAGON:
        pointShapePolygon(p, c, 6, d / 2.0);
        break;
    case Zavozi::CurveAttributes::PENTAGON:
        pointShapePolygon(p, c, 5, d / 2.0);
        break;
    case Zavozi::CurveAttributes::SQUARE: {
        int s = roundHalfAway(std::sqrt(kPi) * d / 2.0);
        if (s % 2 == 0)
            s += 1;
        p.drawRect(c.x() - s / 2, c.y() - s / 2, s - 1, s - 1);
        break;
    }
    case Zavozi::CurveAttributes::TRIANGLE:
        pointShapePolygon(p, c, 3, std::sqrt(4.0 * kPi * h * h / (3.0 * std::sqrt(3.0))));
        break;
    default:
        break;
    }
}

void Plotter::pointShapePolygon(QPainter& p, const QPoint& c, int n, double r)
{
    p.drawPolygon(regularPolygon(c, n, r));
}

QPolygon Plotter::regularPolygon(const QPoint& c, int n, double r)
{
    QPolygon poly(n + 1);
    for (int i = 0; i < n; ++i) {
        const double a = i * 2.0 * kPi / n;
        const int sx = roundHalfAway(10.0 * r * std::sin(a)) / 10;
        const int sy = -(roundHalfAway(10.0 * r * std::cos(a)) / 10);
        poly[i] = QPoint(sx, sy) + c;
    }
    poly[n] = poly[0];
    return poly;
}

bool Plotter::curveMapping(curveraster::Mapping& m, int place, int curveCount) const
{
    const ViewRect& v = view();
    const AxisRange& xr = v.xRange();
    const AxisRange& yr = v.yRange();
    const int W = width() - m_marginLeft - m_marginRight;
    const int H = height() - m_marginTop - m_marginBottom;
    m.xmin = xr.min;
    m.ymin = yr.min;
    const curveraster::AxisScale sx = curveraster::axisScale(W - 1, xr.min, xr.max);
    const curveraster::AxisScale sy = curveraster::axisScale(H - 1, yr.min, yr.max);
    m.xScale = sx.scale;
    m.xPre = sx.pre;
    m.yScale = sy.scale;
    m.yPre = sy.pre;
    m.left = m_marginLeft;
    m.bottom = height() - 1 - m_marginBottom;
    m.logX = m_logX;
    m.logY = m_logY;
    m.signX = m_logXSign;
    m.signY = m_logYSign;
    if (m_threeD && curveCount > 0) {
        const double xStep = (W / curveCount) / depthX();
        const double yStep = (H / curveCount) / depthY();
        m.shiftX = (curveCount - place) * xStep;
        m.shiftY = (curveCount - place) * yStep;
    }
    return std::isfinite(m.xScale) && std::isfinite(m.yScale) && W > 1 && H > 1;
}

QColor Plotter::curveColor(const CurveData& c, int k, int n) const
{
    if (m_threeD && n > 0) {
        if (m_blueScale) {
            const int rg = static_cast<int>(100.0 * k / n);
            return QColor(rg, rg, static_cast<int>(255.0 * k * k / (double(n) * n)));
        }
        const int blue = static_cast<int>(255.0 * k / n);
        const float f = float(k) / float(n);
        const int green = static_cast<int>(255.0 * (1.0 - 4.0 * (f - 0.5) * (f - 0.5)));
        return QColor(255 - blue, std::clamp(green, 0, 255), blue);
    }
    const QColor line = rgbColour(c.attributes.lineColor);
    return m_lineIntensity ? lighten(line) : line;
}

// What one drawing of a curve shows, and how: the normal drawing, or one
// phase of the highlight's blinking.
struct Plotter::CurveLook {
    const Zavozi::CurveAttributes& a;
    QColor colour;
    bool highlight = false; // a phase of the highlight
    bool oddPhase = false;  // its odd phases: full colour, symbols filled
    bool lineShown = false;
    bool symbolsShown = false;
};

// The bars of bar mode without bins: one per distinct pixel of the curve,
// from a common base row to the pixel, the curves' bars side by side.
struct Plotter::ColumnBars {
    std::vector<QPoint> tops;
    int base = 0;              // row the bars start from
    int width = 0;             // of each bar
    int xOffset = 0;           // of this curve's bars from their pixels
    std::vector<int> tipShift; // row shift of each bar's end, for its symbol
};

struct Plotter::CurveLine {
    curveraster::Polylines paths;
    curveraster::PassInfo info;
};

void Plotter::drawOneCurve(QPainter& p, const CurveData& c, int k, int n, int barSlot, const QColor& colour,
                           bool oddPhase, bool highlight, bool* mjdSeen, const CurveLine* found)
{
    curveraster::Mapping m;
    if (!curveMapping(m, k, n))
        return;
    const CurveLook look = curveLook(c, colour, oddPhase, highlight);
    // The date-range test of the x values reads what the drawing examined.
    curveraster::PassInfo info;
    curveraster::PassInfo* infoPtr = mjdSeen ? &info : nullptr;
    if (m_barMode && m_barSpan > 0.0) {
        drawBinBars(p, c, m, barSlot + n / 2, n, look);
    } else if (m_barMode) {
        ColumnBars bars;
        if (!columnBars(c, m, n, barSlot, look, infoPtr, bars))
            return;
        if (look.lineShown)
            drawColumnBarLines(p, bars, look);
        if (look.symbolsShown)
            drawColumnBarSymbols(p, bars, look);
    } else {
        // Each point is examined once for the date-range test.
        if (look.lineShown) {
            drawCurveLine(p, c, m, look.colour, infoPtr, found);
            infoPtr = nullptr;
        }
        if (look.symbolsShown)
            drawCurveSymbols(p, c, m, look, infoPtr);
    }
    noteDateRange(info, mjdSeen);
}

Plotter::CurveLook Plotter::curveLook(const CurveData& c, const QColor& colour, bool oddPhase, bool highlight) const
{
    const Zavozi::CurveAttributes& a = c.attributes;
    const std::size_t count = c.values.size() / 2;
    CurveLook look{a, colour, highlight, oddPhase, a.showLine, a.showPoints};
    if (highlight) {
        // The blinking shows the line and the symbols in turn.
        look.lineShown = a.showLine || oddPhase;
        look.symbolsShown = count < 1000000 && (m_barMode || oddPhase || a.showPoints);
    }
    return look;
}

QPen Plotter::curveSymbolPen(const CurveLook& look, int diameter) const
{
    QColor outline = rgbColour(look.a.pointShapeColor);
    if (m_threeD)
        outline = QColor(std::min(look.colour.red() + 20, 255), std::min(look.colour.green() + 20, 255),
                         std::min(look.colour.blue() + 20, 255));
    if (look.highlight)
        outline = look.colour;
    return QPen(outline, diameter > 8 ? 2 : 1);
}

std::optional<int> Plotter::barFloorRow() const
{
    const std::optional<double> floor = barFloorInForce();
    if (!floor)
        return std::nullopt;
    return dataToPixel(0, *floor, true).y();
}

void Plotter::drawBinBars(QPainter& p, const CurveData& c, const curveraster::Mapping& m, int slot, int slotCount,
                          const CurveLook& look)
{
    // Bars over their bins: each spans its bin (its part of it, side by
    // side with the other curves), neighbouring bins touch.
    std::vector<curveraster::SpanBar> bars;
    curveraster::spanBars(c.values.data(), c.values.size() / 2, m, m_barSpan, slot, slotCount, bars);
    if (bars.empty())
        return;
    int yBase = bars.front().top;
    for (const curveraster::SpanBar& b : bars)
        yBase = std::max(yBase, b.top);
    if (const std::optional<int> floor = barFloorRow())
        yBase = std::clamp(*floor, -32768, 32768);
    if (look.lineShown)
        for (const curveraster::SpanBar& b : bars)
            p.fillRect(QRect(QPoint(b.left, std::min(b.top, yBase)), QPoint(b.right - 1, std::max(b.top, yBase))),
                       look.colour);
    if (look.symbolsShown) {
        const QBrush oldBrush = p.brush();
        const int d = m_pointDiameter;
        p.setBrush(QBrush(look.highlight ? look.colour : rgbColour(look.a.lineColor)));
        p.setPen(curveSymbolPen(look, d));
        for (const curveraster::SpanBar& b : bars)
            drawPointShape(p, QPoint((b.left + b.right - 1) / 2, b.top), d, look.a.pointStyle);
        p.setBrush(oldBrush);
    }
}

bool Plotter::columnBars(const CurveData& c, const curveraster::Mapping& m, int n, int barSlot,
                         const CurveLook& look, curveraster::PassInfo* info, ColumnBars& bars) const
{
    std::vector<QPoint>& pixels = bars.tops;
    curveraster::collectPixels(c.values.data(), c.values.size() / 2, m, pixels, info);
    if (pixels.empty())
        return false;
    int yBase = pixels.front().y();
    for (const QPoint& q : pixels)
        yBase = std::max(yBase, q.y());
    bars.base = barFloorRow().value_or(yBase);
    const int W = width() - m_marginLeft - m_marginRight;
    const int g = curveraster::smallestColumnStep(pixels);
    // A single bar (no spacing) is as wide as the plot area at most.
    int w = (static_cast<int>(0.8 * g) - 1) / std::max(n, 1);
    w = std::min(w, W);
    bars.width = w;
    bars.xOffset = static_cast<int>(((n + 1) % 2) * 0.5 * w + w * barSlot);
    // With symbols, a bar and its symbol end half a bar short of the point
    // (toward the base); a point on the base row keeps the shift before it.
    bars.tipShift.assign(pixels.size(), 0);
    if (look.a.showPoints || (look.highlight && look.oddPhase)) {
        const int halfW = w / 2;
        int adj = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            if (bars.base > pixels[i].y())
                adj = halfW - 1;
            else if (pixels[i].y() > bars.base)
                adj = -halfW - 1;
            bars.tipShift[i] = adj;
        }
    }
    return true;
}

void Plotter::drawColumnBarLines(QPainter& p, const ColumnBars& bars, const CurveLook& look)
{
    // Flat ends: a bar spans exactly from its base to its value.
    QPen barPen = curveLinePen(look.colour);
    barPen.setWidth(std::max(bars.width, 0));
    barPen.setCapStyle(Qt::FlatCap);
    p.setPen(barPen);
    const bool plainBars = !look.a.showPoints && !look.highlight && m_reduceDrawing;
    std::vector<QPoint> reduced;
    if (plainBars)
        curveraster::reduceBars(bars.tops, reduced);
    const std::vector<QPoint>& drawn = plainBars ? reduced : bars.tops;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const int adj = plainBars ? 0 : bars.tipShift[i];
        const int x = drawn[i].x() + bars.xOffset;
        p.drawLine(x, bars.base, x, drawn[i].y() + adj);
    }
}

void Plotter::drawColumnBarSymbols(QPainter& p, const ColumnBars& bars, const CurveLook& look)
{
    const QBrush oldBrush = p.brush();
    const int w = bars.width;
    const int d = look.highlight ? (look.lineShown ? 2 * w : m_pointDiameter) : (look.lineShown ? w : m_pointDiameter);
    p.setBrush(QBrush(look.highlight ? look.colour : rgbColour(look.a.lineColor)));
    p.setPen(curveSymbolPen(look, d));
    const int offset = look.lineShown ? bars.xOffset : 0;
    int adj = 0;
    for (std::size_t i = 0; i < bars.tops.size(); ++i) {
        const QPoint& q = bars.tops[i];
        if (!look.lineShown) {
            // Without bars the bar width counts as 2.
            if (bars.base > q.y())
                adj = 0;
            else if (q.y() > bars.base)
                adj = -2;
        } else {
            adj = bars.tipShift[i];
        }
        drawPointShape(p, QPoint(q.x() + offset, q.y() + adj), d, look.a.pointStyle);
    }
    p.setBrush(oldBrush);
}

void Plotter::drawCurveLine(QPainter& p, const CurveData& c, const curveraster::Mapping& m, const QColor& colour,
                            curveraster::PassInfo* info, const CurveLine* found)
{
    p.setPen(curveLinePen(colour));
    PolylineDrawer drawer(p);
    const curveraster::Options options = curveOptions(m_lineWidth + 2);
    if (found) {
        if (info)
            *info = found->info;
    } else {
        // A long curve stored out of x order crosses the plot again and
        // again: it is walked and stepped in ranges, without its paths.
        if (drawer.direct() && options.reduce && !c.values.summary().xAscending) {
            if (const auto line = denseline::coverCurve(c.values.data(), c.values.size() / 2, m, options,
                                                        drawer.clip(), info)) {
                drawer.draw(*line);
                return;
            }
        }
        m_linePaths.clear();
        walkLine(c.values, m, options, m_linePaths, info);
    }
    drawer.drawPaths(found ? found->paths : m_linePaths, options.reduce);
    if (m_linePaths.points.capacity() > kReusedPathPoints)
        m_linePaths = curveraster::Polylines();
}

void Plotter::drawCurveSymbols(QPainter& p, const CurveData& c, const curveraster::Mapping& m, const CurveLook& look,
                               curveraster::PassInfo* info)
{
    const int d = m_pointDiameter;
    std::vector<QPoint> centres;
    curveraster::symbolPixels(c.values.data(), c.values.size() / 2, m, curveOptions(d + 4), centres, info,
                              &c.values.summary());
    QBrush brush = Qt::NoBrush;
    if (look.highlight && look.oddPhase)
        brush = QBrush(look.colour);
    else if (!look.highlight && look.a.pointFillColor.isSet())
        brush = QBrush(rgbColour(look.a.pointFillColor));
    const QPen pen = curveSymbolPen(look, d);
    if (m_reduceDrawing && centres.size() > 16) {
        const SymbolSprite sprite(d, look.a.pointStyle, pen, brush);
        for (const QPoint& q : centres)
            sprite.draw(p, q);
    } else {
        const QBrush oldBrush = p.brush();
        p.setPen(pen);
        p.setBrush(brush);
        for (const QPoint& q : centres)
            drawPointShape(p, q, d, look.a.pointStyle);
        p.setBrush(oldBrush);
    }
}

void Plotter::noteDateRange(const curveraster::PassInfo& info, bool* mjdSeen)
{
    if (mjdSeen && info.examined > 0) {
        if (m_mjdRangeTestOn) {
            m_mjdInRange = info.allMjd;
            if (!info.allMjd)
                m_mjdRangeTestOn = false;
        }
        *mjdSeen = true;
    }
}

curveraster::Options Plotter::curveOptions(int margin) const
{
    curveraster::Options o;
    o.visible = QRect(QPoint(m_marginLeft + 1, m_marginTop + 1),
                      QPoint(width() - 2 - m_marginRight, height() - 2 - m_marginBottom));
    o.margin = margin;
    o.reduce = m_reduceDrawing;
    return o;
}

QPen Plotter::curveLinePen(const QColor& colour) const
{
    return QPen(colour, m_lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
}

void Plotter::drawCurves(QPainter& p)
{
    const int L = m_marginLeft, T = m_marginTop;
    const int R = width() - 1 - m_marginRight, B = height() - 1 - m_marginBottom;
    p.setClipRect(QRect(QPoint(L + 1, T + 1), QPoint(R - 1, B - 1)));
    m_mjdRangeTestOn = true;
    bool seen = false;
    const int n = int(m_curves.size());
    const std::vector<std::optional<CurveLine>> found = lineWalksSideBySide();
    const auto walked = [&](int k) -> const CurveLine* {
        return std::size_t(k) < found.size() && found[std::size_t(k)] ? &*found[std::size_t(k)] : nullptr;
    };
    int k = 0;
    int barSlot = -(n / 2);
    for (const auto& [id, c] : m_curves) {
        if (drawable(c, m_barMode && m_barSpan > 0.0)) {
            drawOneCurve(p, c, k, n, barSlot, curveColor(c, k, n), false, false, &seen, walked(k));
            if (m_barMode && c.attributes.showLine)
                ++barSlot;
        }
        ++k;
    }
    if (!m_liveData)
        Q_EMIT mjdInRange(m_mjdInRange);
}

std::vector<std::optional<Plotter::CurveLine>> Plotter::lineWalksSideBySide() const
{
    // The walk along a large curve's values is most of its drawing; curves
    // walk side by side, one per task, and are painted in order on this
    // thread afterwards.
    struct Walk {
        const CurveData* curve;
        std::size_t place;
        curveraster::Mapping mapping;
    };
    if (m_barMode)
        return {};
    std::vector<Walk> walks;
    std::size_t points = 0;
    const int n = int(m_curves.size());
    int k = 0;
    for (const auto& [id, c] : m_curves) {
        Walk w{&c, std::size_t(k), {}};
        // A long curve out of x order is walked by itself, in ranges.
        const bool walksInRanges =
            c.values.size() / 2 >= 2 * denseline::kSeedPoints && !c.values.summary().xAscending;
        if (c.attributes.showLine && drawable(c, false) && !walksInRanges && curveMapping(w.mapping, k, n)) {
            walks.push_back(w);
            points += c.values.size() / 2;
        }
        ++k;
    }
    if (walks.size() < 2 || points < kSideBySidePoints)
        return {};
    std::vector<std::optional<CurveLine>> found(m_curves.size());
    const curveraster::Options options = curveOptions(m_lineWidth + 2);
    kro::parallelFor(walks.size(), [&](std::size_t t) {
        const Walk& w = walks[t];
        CurveLine line;
        walkLine(w.curve->values, w.mapping, options, line.paths, &line.info);
        found[w.place] = std::move(line);
    });
    return found;
}

void Plotter::highlightCurve(int index)
{
    m_refreshTimer->stop();
    m_highlightedCurve = index;
    m_highlightDrawCount = 0;
    refreshPixmap();
}

void Plotter::drawHighlightedCurve(QPainter& p)
{
    const auto it = m_curves.find(m_highlightedCurve);
    if (it == m_curves.end()) {
        // The curve went away while it blinked: the highlight ends quietly.
        m_refreshTimer->stop();
        m_highlightedCurve = -1;
        m_highlightDrawCount = 0;
        return;
    }
    const int n = int(m_curves.size());
    const int k = int(std::distance(m_curves.begin(), it));
    const int L = m_marginLeft, T = m_marginTop;
    const int R = width() - 1 - m_marginRight, B = height() - 1 - m_marginBottom;
    p.setClipRect(QRect(QPoint(L + 1, T + 1), QPoint(R - 1, B - 1)));
    const bool odd = (m_highlightDrawCount % 2) == 1;
    const QColor base = m_threeD ? curveColor(it->second, k, n) : rgbColour(it->second.attributes.lineColor);
    const QColor colour = odd ? base : lighten(base);
    if (drawable(it->second, m_barMode && m_barSpan > 0.0))
        drawOneCurve(p, it->second, k, n, k - n / 2, colour, odd, true, nullptr);

    ++m_highlightDrawCount;
    if (m_highlightDrawCount >= 6) {
        m_highlightDrawCount = 0;
        m_highlightedCurve = -1;
        if (m_curveIdPanel)
            QMetaObject::invokeMethod(m_curveIdPanel, "clearSelection");
    } else {
        m_refreshTimer->setSingleShot(true);
        m_refreshTimer->start(500);
    }
}
