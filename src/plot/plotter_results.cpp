// Plotter: the steps shared by analyses whose results go to a new plot.
#include <exception>

#include "plot/plotdiag.h"
#include "plot/plotter.h"

Plotter* Plotter::runResultAnalysis(const ResultPlotSetup& setup,
                                    const std::function<void(Plotter& result, ResultPlotTexts& texts)>& compute)
{
    Plotter* result = clonePlotter(setup.name, setup.logX ? 1 : 0, setup.logY ? 1 : 0, setup.copyLegend);
    result->showMessage(tr("Computing. Please Wait..."), -1);
    ResultPlotTexts texts;
    try {
        compute(*result, texts);
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
        return result;
    }
    result->nameResultCurves(texts.legend, *this);
    if (setup.takeUndo)
        result->cache(0);
    if (!texts.title.isNull())
        result->title(texts.title, SET);
    if (!texts.xLabel.isNull())
        result->xLabel(texts.xLabel, SET);
    if (!texts.yLabel.isNull())
        result->yLabel(texts.yLabel, SET);
    if (!texts.footnote.isNull())
        result->footnote(texts.footnote, SET);
    result->deleteMsg();
    result->rescale();
    if (setup.refreshLegend) {
        result->legend()->adjustSize();
        result->legend()->update();
        result->reshapeLabels();
    }
    Q_EMIT plotterSettingsChanged(result);
    return result;
}

QString Plotter::legendTextOf(int id) const
{
    return m_legend->findItem(id) ? m_legend->itemText(id) : QStringLiteral("C%1").arg(id + 1);
}

void Plotter::nameResultCurves(const std::map<int, QString>& texts, const Plotter& source)
{
    // Entries copied from the source for ids that hold no result curve go;
    // a result curve the analysis did not name takes the source's text for
    // its id (or the source curve's name).
    for (int i = m_legend->count() - 1; i >= 0; --i) {
        const int id = m_legend->item(i)->m_id;
        if (!m_curves.count(id))
            m_legend->removeItem(id);
    }
    for (const auto& [id, c] : m_curves) {
        const auto given = texts.find(id);
        placeCurveTitle(id, given != texts.end() ? given->second : source.legendTextOf(id));
    }
    layOutLegend();
}
