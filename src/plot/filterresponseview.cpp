/*
 * Shows a filter's magnitude response in a Plotter through the FilterResponseView interface.
 * makeFilterResponseView builds a PlotterResponseView whose plotter gets the given parent, and
 * responsePlot hands that plotter back to callers that need it directly. showResponse replaces the
 * curve and the vertical markers, sets the title and autoranges, then raises the bottom of the y
 * range to lowestShownLevel when the autoranged range spans that level.
 */
#include "plot/filterresponseview.h"

#include <QPointer>

#include "analysis/filterdesign.h"
#include "plot/actionlabel.h"
#include "plot/plotter.h"
#include "plot/rotlabel.h"

namespace {

class PlotterResponseView final : public FilterResponseView {
public:
    explicit PlotterResponseView(QWidget* parent) : m_plot(new Plotter(parent, "FilterResponse"))
    {
        m_plot->setFillPlotArea(true);
        m_plot->titleLabel()->fontPointSize(8);
        m_plot->xLabelWidget()->fontPointSize(8);
        m_plot->yLabelWidget()->fontPointSize(8);
        m_plot->xLabel(QStringLiteral("Frequency (Hz)"), SET);
        m_plot->yLabel(QStringLiteral("Magnitude (dB)"), SET);
        m_plot->footnote(QString(), SET);
    }

    QWidget* widget() override { return m_plot; }
    Plotter* plot() const { return m_plot; }

    void showResponse(const std::vector<double>& points, const std::vector<double>& markers,
                      const QString& title) override
    {
        // The QPointer turns null once the plotter is deleted, so a response sent after that is
        // dropped.
        if (!m_plot)
            return;
        m_plot->setCurveData(0, CurveData(points), false);
        m_plot->removeAllMarkers();
        for (double x : markers)
            m_plot->addVMarker(&x, false);
        m_plot->title(title, SET);
        // Levels far below the stop band reached at the ends (the zeros of
        // the response) would squeeze the pass band into a thin strip.
        m_plot->autoRange();
        m_plot->rescale();
        const double lowest = lowestShownLevel(points);
        const AxisRange shown = m_plot->view().yRange();
        // The range is cut only when the lowest level to show lies strictly inside it: a range of
        // -200 to 0 with a lowest level of -80 becomes -80 to 0, while a range whose bottom is
        // already above -80 stays.
        if (shown.min < lowest && shown.max > lowest) {
            m_plot->setRange(AxisRange(lowest, shown.max));
            m_plot->rescale();
        }
    }

private:
    QPointer<Plotter> m_plot;
};

} // namespace

std::unique_ptr<FilterResponseView> makeFilterResponseView(QWidget* parent)
{
    return std::make_unique<PlotterResponseView>(parent);
}

Plotter* responsePlot(FilterResponseView* view)
{
    // Null for a view that makeFilterResponseView did not make.
    auto* v = dynamic_cast<PlotterResponseView*>(view);
    return v ? v->plot() : nullptr;
}
