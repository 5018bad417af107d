// Plotter: point size, line width, line and point switches, point shapes and
// curve colours, bar mode, grid and intensity switches, the plot-wide colours
// with their light and dark schemes, the tick font, the 3-D depth and the
// curve identification panel.
#include <QLabel>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "core/plotoptions.h"
#include "core/settings.h"
#include "platform/prompter.h"
#include "plot/actionlabel.h"
#include "plot/plotdiag.h"
#include "plot/plotter.h"
#include "plot/rotlabel.h"
#include "plot/ticklabels.h"

namespace {

// Default grid, axes and footnote colours of the light and dark schemes; the colour changers below
// switch a colour between schemes only while it still equals one of these.
const QColor kLightGrid(192, 192, 192);
const QColor kDarkGrid(128, 128, 128);
const QColor kLightAxes(53, 53, 80);
const QColor kDarkAxes(170, 170, 255);
const QColor kLightFootnote(103, 103, 140);

// Sets only the Window role, so text colours stay; a null widget is skipped.
void setBackgroundOf(QWidget* w, const QColor& colour)
{
    if (!w)
        return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
}

} // namespace

int Plotter::legendStyleOf(const Zavozi::CurveAttributes& a)
{
    // A shown line gives 2, a hidden one 5, and shown points add bit 4: line and points give 6,
    // points alone give 5 | 4 = 5, since 5 already holds bit 4.
    return (a.showLine ? 2 : 5) | (a.showPoints ? 4 : 0);
}

// ---------------------------------------------------------------------------
// Set-or-query values

int Plotter::pointRadius(int radius, SETGET mode)
{
    // A query answers the radius as half the odd diameter, e.g. diameter 7 gives 3.
    if (mode != SET)
        return m_pointDiameter / 2;
    if (radius < 0) {
        // The stored setting is a diameter.
        m_pointDiameter = readSettingInt("pntrad", 5);
    } else {
        // Done in long long so a huge radius can't overflow before the clamp; radius 3 gives
        // diameter 7, and the clamped diameter stays odd within the limits.
        const long long d = 2LL * radius + 1;
        m_pointDiameter = int(std::clamp(d, 2LL * kMinPointRadius + 1, 2LL * kMaxPointRadius + 1));
    }
    return m_pointDiameter / 2;
}

int Plotter::lineWidth(int width, SETGET mode)
{
    // A negative width, or a query, leaves the width as it is.
    if (width >= 0 && mode == SET)
        m_lineWidth = std::min(width, kMaxLineWidth);
    return m_lineWidth;
}

bool Plotter::barMode(bool on, SETGET mode)
{
    if (mode == SET)
        m_barMode = on;
    return m_barMode;
}

double Plotter::barSpan(double span, SETGET mode)
{
    // Zero, negative, NaN and infinite spans all store 0.
    if (mode == SET)
        m_barSpan = span > 0.0 && std::isfinite(span) ? span : 0.0;
    return m_barSpan;
}

double Plotter::barFloor(double floor, SETGET mode)
{
    if (mode == SET)
        m_barFloor = floor;
    return m_barFloor;
}

QString Plotter::barFloorBeyondDoubles(double floor) const
{
    // Text is made only on a log y axis, and a floor of DBL_MAX gives none.
    if (!m_logY || floor == DBL_MAX)
        return QString();
    // On a log axis the floor is the exponent: sign x 10^(sign x floor).
    const int sign = m_logYSign < 0 ? -1 : 1;
    // With sign 1, floor 400 gives 10^400, which overflows to infinity, and floor -400 underflows
    // to 0; either yields the base, a caret and 400 or -400, while a floor whose value fits in a
    // double returns a null string.
    const double value = sign * std::pow(10.0, sign * floor);
    if (std::isfinite(value) && value != 0.0)
        return QString();
    return ticklabels::decadeBase(sign) + QLatin1Char('^') + QString::number(sign * floor, 'g', 15);
}

int Plotter::tickFontSize(int size, SETGET mode)
{
    // A size of zero or less is ignored; others are capped at kMaxFontSize before the font is
    // fitted and the plot redrawn.
    if (mode == SET && size > 0) {
        m_tickFont.setPointSize(std::min(size, kMaxFontSize));
        fitTickFont();
        refreshPixmap();
    }
    return m_tickFont.pointSize();
}

QString Plotter::tickFontFamily(const QString& family, SETGET mode)
{
    if (mode == SET) {
        m_tickFont.setFamily(family);
        fitTickFont();
        refreshPixmap();
    }
    return m_tickFont.family();
}

// ---------------------------------------------------------------------------
// A plot command's look

void Plotter::applyViewOptions(const PlotOptions& o)
{
    // Converts an option's Rgb into a QColor for comparing with the stored colours.
    const auto colourOf = [](Rgb c) { return QColor(QRgb(c.rgb())); };
    m_xLabel->fontPointSize(o.xaxisfontsize);
    m_yLabel->fontPointSize(o.yaxisfontsize);
    m_title->fontPointSize(o.titlefontsize);
    // The options keep to their ranges; what a hand-edited settings file
    // holds is brought into them here.
    if (o.tickfontsize > 0)
        m_tickFont.setPointSize(std::min(o.tickfontsize, kMaxFontSize));
    if (!o.tickfontfamily.isEmpty())
        m_tickFont.setFamily(o.tickfontfamily);
    fitTickFont();
    m_barFloor = o.barfloor;
    footnote(o.footnote, SET);
    setLegendPosition(o.legendpos, 0, true);
    if (o.linewidth >= 0)
        m_lineWidth = std::min(o.linewidth, kMaxLineWidth);
    m_fillPlotArea = o.pers;
    // Same clamp as pointRadius, so the stored diameter stays odd and in range: pntrad 2 gives 5.
    m_pointDiameter = int(std::clamp(2LL * o.pntrad + 1, 2LL * kMinPointRadius + 1, 2LL * kMaxPointRadius + 1));
    // Colours are taken only when set and different, and the plot is redrawn once at the end, not
    // once per colour.
    bool redraw = false;
    if (o.backgroundcolor.isSet() && colourOf(o.backgroundcolor) != m_insideColor) {
        m_insideColor = colourOf(o.backgroundcolor);
        setBackgroundOf(m_coordLabel, m_insideColor);
        redraw = true;
    }
    // Only the plot's own drawing takes these (the labels keep theirs).
    if (o.bordercolor.isSet() && colourOf(o.bordercolor) != m_outsideColor) {
        m_outsideColor = colourOf(o.bordercolor);
        redraw = true;
    }
    if (o.gridlinecolor.isSet() && colourOf(o.gridlinecolor) != m_gridColor) {
        m_gridColor = colourOf(o.gridlinecolor);
        redraw = true;
    }
    if (o.tickfontcolor.isSet() && colourOf(o.tickfontcolor) != m_axesMarkersColor) {
        m_axesMarkersColor = colourOf(o.tickfontcolor);
        redraw = true;
    }
    // The background image and its style are applied whether or not any colour changed.
    loadBackgroundImage(o.backgroundimage);
    m_backgroundImageStyle = o.backgroundimagestyle;
    if (redraw)
        refreshPixmap();
}

void Plotter::readViewOptions(PlotOptions& o) const
{
    // A missing label leaves its fields in the options untouched.
    if (m_title) {
        o.title = m_title->plainText();
        o.titlefontsize = m_title->font().pointSize();
    }
    if (m_xLabel) {
        o.xlbl = m_xLabel->plainText();
        o.xaxisfontsize = m_xLabel->font().pointSize();
    }
    if (m_yLabel) {
        o.ylbl = m_yLabel->plainText();
        o.yaxisfontsize = m_yLabel->font().pointSize();
    }
    o.tickfontsize = m_tickFont.pointSize();
    o.barfloor = m_barFloor;
    o.linewidth = m_lineWidth;
    // noline is true as soon as one curve hides its line.
    o.noline = !allLinesShown();
    // An empty plot reports no points, although all_of is true when there are no curves.
    o.pnts = !m_curves.empty() && allPointsShown();
    o.pntrad = m_pointDiameter / 2;
    o.pers = m_fillPlotArea;
    // The plot's word for its legend position; a floating legend has none.
    const QString position = legendPosition();
    o.legendpos = position.isEmpty() ? QString() : position;
}

void Plotter::setGridLines(int lines)
{
    // Bit 2 switches horizontal lines and bit 1 vertical: 3 gives both, 2 horizontal only, 0 none.
    m_gridHorizontal = (lines & 2) != 0;
    m_gridVertical = (lines & 1) != 0;
}

void Plotter::setThreeD(bool blueScale)
{
    m_threeD = true;
    // A 3-D plot has its legend turned off; blueScale can only switch the blue scale on, never
    // off.
    setLegendPosition(QStringLiteral("off"), 0, true);
    if (blueScale)
        m_blueScale = true;
}

void Plotter::showThreeD()
{
    m_threeD = true;
    // Hides the legend widget at once, then redraws in 3-D.
    if (m_legend)
        m_legend->hide();
    refreshPixmap();
}

// ---------------------------------------------------------------------------
// Plot colours

Plotter::Colours Plotter::colours() const
{
    return {m_insideColor,     m_outsideColor, m_gridColor,   m_axesColor,
            m_axesMarkersColor, m_titleColor,   m_footnoteColor};
}

void Plotter::takeColours(const Colours& c)
{
    // Colours go through their setters, which redraw only on change; the axes markers colour is
    // stored without a redraw of its own, and labels are recoloured only when their colour
    // differs.
    setInsideColor(c.inside);
    outsideColor(c.outside, SET);
    setGridColor(c.grid);
    if (m_axesColor != c.axes) {
        m_axesColor = c.axes;
        m_xLabel->setColor(c.axes);
        m_yLabel->setColor(c.axes);
    }
    m_axesMarkersColor = c.axesMarkers;
    if (m_titleColor != c.title) {
        m_titleColor = c.title;
        m_title->setColor(c.title);
    }
    if (m_footnoteColor != c.footnote) {
        m_footnoteColor = c.footnote;
        m_footnote->setColor(c.footnote);
    }
}

const QColor& Plotter::setGridColor(const QColor& colour)
{
    if (colour != m_gridColor) {
        m_gridColor = colour;
        refreshPixmap();
    }
    return m_gridColor;
}

const QColor& Plotter::setInsideColor(const QColor& colour)
{
    if (colour != m_insideColor) {
        m_insideColor = colour;
        setBackgroundOf(m_coordLabel, m_insideColor);
        refreshPixmap();
    }
    return m_insideColor;
}

const QColor& Plotter::outsideColor(const QColor& colour, int mode)
{
    // A query, or a colour equal to the current one, returns without touching any widget.
    if (mode == GET || colour == m_outsideColor)
        return m_outsideColor;
    m_outsideColor = colour;
    // The plot widget's Window and Base roles take the colour, then each label's background does.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::Base, colour);
    setPalette(pal);
    setBackgroundOf(m_title, colour);
    setBackgroundOf(m_xLabel, colour);
    setBackgroundOf(m_yLabel, colour);
    setBackgroundOf(m_footnote, colour);
    // Only a docked legend follows the border colour; a floating one keeps its own background.
    switch (m_legend->dockState()) {
    case DOCK_LEFT:
    case DOCK_RIGHT:
    case DOCK_TOP:
    case DOCK_BOTTOM:
        m_legend->setBackground(colour);
        break;
    default:
        break;
    }
    // The marker table follows only when docked on the right.
    if (m_markerTable->dockState() == DOCK_RIGHT)
        m_markerTable->setBackground(colour);
    refreshPixmap();
    return m_outsideColor;
}

bool Plotter::pickColour(QColor& colour)
{
    const auto chosen = kro::prompter().getColor(colour, nullptr, tr("Select Color"));
    // False on cancel, an invalid colour or the same colour, so callers skip recolouring and
    // redrawing; the colour is changed only when true is returned.
    if (!chosen || !chosen->isValid() || *chosen == colour)
        return false;
    colour = *chosen;
    return true;
}

void Plotter::changeAxesColor()
{
    if (!pickColour(m_axesColor))
        return;
    m_xLabel->setColor(m_axesColor);
    m_yLabel->setColor(m_axesColor);
    refreshPixmap();
}

void Plotter::changeAxesMarkersColor()
{
    if (pickColour(m_axesMarkersColor))
        refreshPixmap();
}

void Plotter::changeFootnoteColor()
{
    if (!pickColour(m_footnoteColor))
        return;
    m_footnote->setColor(m_footnoteColor);
    refreshPixmap();
}

void Plotter::changeGridColor()
{
    if (pickColour(m_gridColor))
        refreshPixmap();
}

void Plotter::changeTitleColor()
{
    if (!pickColour(m_titleColor))
        return;
    m_title->setColor(m_titleColor);
    refreshPixmap();
}

void Plotter::changeInsideColor()
{
    // Picked on a copy so setInsideColor still sees a change and redraws.
    QColor chosen = m_insideColor;
    if (!pickColour(chosen))
        return;
    auto readout = [this](const QColor& back, const QColor& text) {
        QPalette pal = m_coordLabel->palette();
        pal.setColor(QPalette::Window, back);
        pal.setColor(QPalette::WindowText, text);
        m_coordLabel->setPalette(pal);
    };
    // Black moves a grid still at the light default to the dark one and gives the coordinate
    // readout white text on black; white does the reverse; any other colour leaves grid and
    // readout as they are.
    if (chosen == QColor(Qt::black)) {
        if (m_gridColor == kLightGrid)
            m_gridColor = kDarkGrid;
        readout(Qt::black, Qt::white);
    } else if (chosen == QColor(Qt::white)) {
        if (m_gridColor == kDarkGrid)
            m_gridColor = kLightGrid;
        readout(Qt::white, Qt::black);
    }
    // pickColour made sure the colour differs, so this always redraws, which also shows a grid
    // colour changed above.
    setInsideColor(chosen);
}

void Plotter::changeOutsideColor()
{
    QColor chosen = m_outsideColor;
    if (!pickColour(chosen))
        return;
    // Only colours still at the other scheme's value follow the swap; a
    // colour the user chose stays.
    auto swap = [](QColor& c, const QColor& from, const QColor& to) {
        if (c != from)
            return false;
        c = to;
        return true;
    };
    // Example: choosing black turns axes and title at kLightAxes into kDarkAxes, black tick
    // markers white, and a kLightFootnote footnote kDarkAxes; choosing white reverses each swap.
    const bool dark = chosen == QColor(Qt::black);
    const bool light = chosen == QColor(Qt::white);
    if (dark || light) {
        const QColor axesFrom = dark ? kLightAxes : kDarkAxes, axesTo = dark ? kDarkAxes : kLightAxes;
        if (swap(m_axesColor, axesFrom, axesTo)) {
            m_xLabel->setColor(m_axesColor);
            m_yLabel->setColor(m_axesColor);
        }
        // Tick markers are drawn only in the plot's pixmap, so no label needs recolouring for
        // them.
        swap(m_axesMarkersColor, dark ? QColor(Qt::black) : QColor(Qt::white),
             dark ? QColor(Qt::white) : QColor(Qt::black));
        if (swap(m_footnoteColor, dark ? kLightFootnote : kDarkAxes, dark ? kDarkAxes : kLightFootnote))
            m_footnote->setColor(m_footnoteColor);
        if (swap(m_titleColor, axesFrom, axesTo))
            m_title->setColor(m_titleColor);
    }
    // The border colour itself is applied last, and that also redraws.
    outsideColor(chosen, SET);
}

// ---------------------------------------------------------------------------
// Lines, points and shapes of curves

void Plotter::setLinesOrPoints(int id, bool points, OPTSTATES::QUADSTATE state)
{
    // An unknown id is ignored.
    const auto it = m_curves.find(id);
    if (it == m_curves.end())
        return;
    Zavozi::CurveAttributes& a = it->second.attributes;
    // TOGGLE inverts the current switch of the chosen kind; ON gives on and every other state off.
    const bool on = state == OPTSTATES::TOGGLE ? !(points ? a.showPoints : a.showLine) : state == OPTSTATES::ON;
    // A curve always shows its lines or its points.
    if (points) {
        // Points go off only while the line is shown, and lines going off force points on: with
        // line on and points off, toggling the line off turns points on.
        a.showPoints = on || !a.showLine;
    } else {
        a.showLine = on;
        if (!on && !a.showPoints)
            a.showPoints = true;
    }
    // The legend entry's style is recomputed so its sample matches the curve.
    if (LegendItem* item = m_legend->findItem(id)) {
        item->m_style = legendStyleOf(a);
        m_legend->update();
    }
}

void Plotter::applyLinesOrPoints(const std::vector<int>& ids, bool points, OPTSTATES::QUADSTATE state)
{
    // The plot is redrawn once after all curves, not per curve.
    for (int id : resolveCurveIdVector(ids))
        setLinesOrPoints(id, points, state);
    refreshPixmap();
}

void Plotter::setLines(const std::vector<int>& ids, OPTSTATES::QUADSTATE state)
{
    applyLinesOrPoints(ids, false, state);
}

void Plotter::setPoints(const std::vector<int>& ids, OPTSTATES::QUADSTATE state)
{
    applyLinesOrPoints(ids, true, state);
}

bool Plotter::allPointsShown() const
{
    // True for a plot with no curves.
    return std::all_of(m_curves.begin(), m_curves.end(), [](const auto& e) { return e.second.attributes.showPoints; });
}

bool Plotter::allLinesShown() const
{
    return std::all_of(m_curves.begin(), m_curves.end(), [](const auto& e) { return e.second.attributes.showLine; });
}

void Plotter::cycleCurveColors()
{
    if (!m_curves.empty()) {
        auto colours = [](const Zavozi::CurveAttributes& a) {
            return std::array<Rgb, 3>{a.pointShapeColor, a.pointFillColor, a.lineColor};
        };
        auto assign = [](Zavozi::CurveAttributes& a, const std::array<Rgb, 3>& c) {
            a.pointShapeColor = c[0];
            a.pointFillColor = c[1];
            a.lineColor = c[2];
        };
        // The first curve's colours are saved before the loop overwrites them.
        const std::array<Rgb, 3> first = colours(m_curves.begin()->second.attributes);
        // Each curve takes the next curve's three colours in id order and the last takes the
        // first's: colours a, b, c become b, c, a.
        for (auto it = m_curves.begin(); it != m_curves.end(); ++it) {
            const auto next = std::next(it);
            assign(it->second.attributes, next == m_curves.end() ? first : colours(next->second.attributes));
        }
    }
    // Redraws even when there are no curves.
    refreshPixmap();
}

void Plotter::setCurveColour(int id, Rgb Zavozi::CurveAttributes::*which, Rgb colour)
{
    const auto it = m_curves.find(id);
    if (it == m_curves.end())
        return;
    // which selects one of the three colour fields: line, point shape or point fill.
    it->second.attributes.*which = colour;
    refreshPixmap();
}

void Plotter::setLineColor(int id, Rgb colour) { setCurveColour(id, &Zavozi::CurveAttributes::lineColor, colour); }

void Plotter::setPointShapeColor(int id, Rgb colour)
{
    setCurveColour(id, &Zavozi::CurveAttributes::pointShapeColor, colour);
}

void Plotter::setPointFillColor(int id, Rgb colour)
{
    setCurveColour(id, &Zavozi::CurveAttributes::pointFillColor, colour);
}

void Plotter::setPointShape(int id, Zavozi::CurveAttributes::PointStyle shape)
{
    const auto it = m_curves.find(id);
    if (it == m_curves.end())
        return;
    it->second.attributes.pointStyle = shape;
    // Points are switched on so the new shape is seen.
    setLinesOrPoints(id, true, OPTSTATES::ON);
    refreshPixmap();
}

// ---------------------------------------------------------------------------
// Switches

void Plotter::on_togBar()
{
    m_barMode = !m_barMode;
    plot();
}

void Plotter::on_togGrid()
{
    // If either direction is on, both go off; only when both are off do both come on, so
    // horizontal lines alone become none.
    const bool on = !(m_gridHorizontal || m_gridVertical);
    m_gridHorizontal = m_gridVertical = on;
    plot();
}

void Plotter::on_togLine()
{
    // Each curve flips on its own, so curves with mixed states stay mixed, and hiding a line may
    // switch its points on.
    for (auto& [id, c] : m_curves)
        setLinesOrPoints(id, false, OPTSTATES::TOGGLE);
    plot();
}

void Plotter::on_togLineIntensity()
{
    m_lineIntensity = !m_lineIntensity;
    plot();
}

void Plotter::on_togPnts()
{
    for (auto& [id, c] : m_curves)
        setLinesOrPoints(id, true, OPTSTATES::TOGGLE);
    plot();
}

// ---------------------------------------------------------------------------
// Stepping line width and point size

void Plotter::decreaseLineWidth()
{
    if (m_lineWidth <= 0)
        return;
    // Width 1 is skipped in both directions: 3 steps to 2 then 0, and 0 steps up to 2.
    m_lineWidth = m_lineWidth == 2 ? 0 : m_lineWidth - 1;
    refreshPixmap();
}

void Plotter::increaseLineWidth()
{
    if (m_lineWidth >= kMaxLineWidth)
        return;
    m_lineWidth = m_lineWidth == 0 ? 2 : m_lineWidth + 1;
    refreshPixmap();
}

void Plotter::decreasePntRadius()
{
    // The diameter moves by 2 so it stays odd; 3, radius 1, is the smallest a step down reaches.
    if (m_pointDiameter <= 3)
        return;
    m_pointDiameter -= 2;
    refreshPixmap();
}

void Plotter::increasePntRadius()
{
    // Grows by 2 per step, keeping the diameter odd.
    m_pointDiameter += 2;
    refreshPixmap();
}

// ---------------------------------------------------------------------------
// Prompts

void Plotter::rotate3Dx()
{
    // The prompt's 0..30 maps to depthX = 31 * (ln 31 - ln(n + 1)) + 1, so 30 gives 1 and 0 about
    // 107.45; this line inverts that to preset the prompt.
    const int initial = int(std::trunc(std::exp(std::log(31.0) - (m_depthX - 1.0) / 31.0) - 1.0));
    // A cancelled prompt leaves the depth, but the plot is still redrawn.
    if (auto n = kro::prompter().getInt(this, tr("3D Rotation"), tr("Horizontal"), initial, 0, 30, 1))
        m_depthX = 31.0 * (std::log(31.0) - std::log(*n + 1.0)) + 1.0;
    refreshPixmap();
}

void Plotter::rotate3Dy()
{
    // Vertical depth is linear, depthY = 11 - n, so 0..30 covers 11 down to -19 and n = 5 gives 6.
    const int initial = int(std::trunc(11.0 - m_depthY));
    if (auto n = kro::prompter().getInt(this, tr("3D Rotation"), tr("Vertical"), initial, 0, 30, 1))
        m_depthY = 11.0 - *n;
    refreshPixmap();
}

void Plotter::setTickFontSize()
{
    // The prompt limits the size to 4..32 points.
    if (auto size = kro::prompter().getInt(this, tr("Tick Font Size"), tr("Adjust font size"),
                                           m_tickFont.pointSize(), 4, 32, 1))
        tickFontSize(*size, SET);
}

// ---------------------------------------------------------------------------
// Curve identification panel

void Plotter::refreshCurveIdPanel()
{
    // Nothing to do without a panel.
    if (!m_curveIdPanel)
        return;
    const std::map<int, Rgb> colours = lineColorById(m_curves);
    // One text per curve, empty for a curve without a legend entry (curves
    // restored without a title, or created by a live batch), so the panel
    // and the curves always match.
    const QStringList descriptors = curveDescriptors();
    std::vector<QString> texts(descriptors.begin(), descriptors.end());
    // A redraw that leaves the curves as the panel shows them (a zoom, a
    // pan) leaves the panel alone: making its items and laying them out
    // again costs as much as drawing the plot's labels.
    if (m_curveIdPanel->count() == int(colours.size()) && colours == m_curveIdPanelColours &&
        texts == m_curveIdPanel->m_descriptors)
        return;
    // The panel's descriptors are emptied before setCurves rebuilds its items and refilled
    // afterwards.
    m_curveIdPanel->m_descriptors.clear();
    m_curveIdPanel->setCurves(colours);
    m_curveIdPanelColours = colours;
    m_curveIdPanel->m_descriptors = texts;
    // Bounded by both counts; a non-empty text is shown after a " - " separator, an empty one adds
    // nothing.
    for (int i = 0; i < m_curveIdPanel->count() && i < int(texts.size()); ++i) {
        if (CurveListItem* item = m_curveIdPanel->curveItem(i))
            item->m_extraText = texts[std::size_t(i)].isEmpty() ? QString() : QStringLiteral(" - ") + texts[std::size_t(i)];
    }
    // Items are laid out again and the viewport repainted so the new texts show.
    m_curveIdPanel->doItemsLayout();
    m_curveIdPanel->viewport()->update();
}
