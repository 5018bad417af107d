// Plotter: the legend and the marker table as panels of the plot (their
// dock states and colours), the legend position by word, and the curve
// identification panel's connections.
#include "plot/plotdiag.h"
#include "plot/plotter.h"

// Both panels report dock changes through the same signal, and each goes to its own handler, so
// the legend and the marker table can react differently to the same dock state.
void Plotter::connectPanels()
{
    connect(m_legend, &PlotDiag::dockChanged, this, &Plotter::dockLegend);
    connect(m_markerTable, &PlotDiag::dockChanged, this, &Plotter::dockMarkerTable);

    // The panel has no parent widget: the plot deletes it.
    m_curveIdPanel = new CurveIDPanel(nullptr);
    // The curve identification panel is set up (font, prefix, spacing) before its signals are
    // connected.
    m_curveIdPanel->setFont(QFont("Times", 10));
    m_curveIdPanel->m_prefix = QStringLiteral("C");
    m_curveIdPanel->m_spacedIds = false;
    // The panel only reports clicks and the colour and shape choices made in it; these five
    // connections hand them to the plotter, which applies them.
    connect(m_curveIdPanel, &CurveIDPanel::curve_id_clicked, this, &Plotter::curveIdentifierItemClicked);
    connect(m_curveIdPanel, &CurveIDPanel::line_color_selected, this, &Plotter::setLineColor);
    connect(m_curveIdPanel, &CurveIDPanel::shape_color_selected, this, &Plotter::setPointShapeColor);
    connect(m_curveIdPanel, &CurveIDPanel::fill_color_selected, this, &Plotter::setPointFillColor);
    connect(m_curveIdPanel, &CurveIDPanel::point_shape_selected, this, &Plotter::setPointShape);
}

namespace {
// The colour behind an embedded panel: the inside colour when its position
// lies strictly inside the plot area, else the outside colour.
QColor embeddedBackground(const Plotter& p, const QWidget* panel)
{
    // Only the panel's top-left corner decides, and a corner lying on the edge of the plot area
    // counts as outside: with marginLeft 60, a panel at x=60 gets the outside colour and one at
    // x=61 the inside colour.
    const QPoint at = panel->pos();
    const bool inside = at.x() > p.marginLeft() && at.y() > p.marginTop() &&
                        at.x() < p.width() - 1 - p.marginRight() && at.y() < p.height() - 1 - p.marginBottom();
    return inside ? p.colours().inside : p.colours().outside;
}
} // namespace

void Plotter::dockLegend(DockState state)
{
    switch (state) {
    case DOCK_OFF:
        m_legend->hide();
        refreshPixmap();
        break;
    // A legend docked on an edge sits in the margin, so it takes the outside colour; the left and
    // right edges get the vertical alignment, the top and bottom edges the horizontal one.
    case DOCK_LEFT:
    case DOCK_RIGHT:
        m_legend->realign(ALIGN_VERTICAL);
        m_legend->setBackground(m_outsideColor);
        refreshPixmap();
        break;
    case DOCK_TOP:
    case DOCK_BOTTOM:
        m_legend->realign(ALIGN_HORIZONTAL);
        m_legend->setBackground(m_outsideColor);
        refreshPixmap();
        break;
    // A floating legend keeps its colour and alignment; only the plot is redrawn.
    case DOCK_FLOAT:
        refreshPixmap();
        break;
    // Embedding only changes the background, and this is the one state that does not redraw the
    // plot.
    case DOCK_EMBED:
        m_legend->setBackground(embeddedBackground(*this, m_legend));
        break;
    }
}

void Plotter::dockMarkerTable(DockState state)
{
    // Only off, right, float and embed are handled; any other dock state leaves the table as it
    // is. Unlike a floating legend, a floating table takes the inside colour.
    switch (state) {
    case DOCK_OFF:
        m_markerTable->hide();
        refreshPixmap();
        break;
    case DOCK_RIGHT:
        m_markerTable->setBackground(m_outsideColor);
        refreshPixmap();
        break;
    case DOCK_FLOAT:
        m_markerTable->setBackground(m_insideColor);
        refreshPixmap();
        break;
    case DOCK_EMBED:
        m_markerTable->setBackground(embeddedBackground(*this, m_markerTable));
        break;
    default:
        break;
    }
}

namespace {

// The words serve both directions: setLegendPosition reads a word into a state, and legendPosition
// writes the state back as a word. Float and embed have no word.
const std::pair<const char*, DockState> kLegendWords[] = {
    {"off", DOCK_OFF}, {"top", DOCK_TOP}, {"bottom", DOCK_BOTTOM}, {"left", DOCK_LEFT}, {"right", DOCK_RIGHT},
};

} // namespace

QString Plotter::setLegendPosition(const QString& word, int mode, bool force)
{
    // Only SET changes anything; any other mode just reports the position. An unknown word keeps
    // the present dock state, which is then applied again.
    if (mode == SET) {
        DockState state = m_legend->dockState();
        for (const auto& [w, s] : kLegendWords)
            if (word == QLatin1String(w))
                state = s;
        // A legend with fewer than two entries stays hidden unless forced, so with one curve "top"
        // alone hides it.
        if ((m_legend->count() > 1 || force) && state != DOCK_OFF)
            m_legend->show();
        else
            m_legend->hide();
        // The state is stored through setDockStateQuietly and then applied by calling dockLegend
        // directly.
        m_legend->setDockStateQuietly(state);
        dockLegend(state);
    }
    return legendPosition();
}

QString Plotter::legendPosition() const
{
    for (const auto& [w, s] : kLegendWords)
        if (s == m_legend->dockState())
            return QString::fromLatin1(w);
    // A floating or embedded legend has no word, so an empty string is returned.
    return QString("");
}
