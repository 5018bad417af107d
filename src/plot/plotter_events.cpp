// Plotter: results that worker threads post to the plot. The Allan-deviation
// engines deliver result curves, progress texts and their completion; the
// expression workers their finished curve.
#include <algorithm>
#include <cmath>
#include <exception>

#include "analysis/adevthread.h"
#include "core/expressionthread.h"
#include "core/handover.h"
#include "plot/plotdiag.h"
#include "plot/plotter.h"

void Plotter::customEvent(QEvent* event)
{
    // Posted by a worker thread.
    kro::takeOver();
    // Each handler below may throw; the exception is caught here and reported as an error line in
    // the transcript, so it does not propagate out of the event handler.
    try {
        switch (int(event->type())) {
        case KroEvent::EXPRESSION_DONE:
            // The event's type number decides which event class it is cast to, so each type must
            // be posted only with its matching class.
            expressionFinished(static_cast<ExpressionThreadDone*>(event)->thread());
            return;
        case ADEVEVENT::RESULT:
            adevResult(static_cast<AdevUpdateEvent*>(event));
            return;
        case ADEVEVENT::PROGRESS:
            adevProgress(static_cast<AdevUpdateEvent*>(event));
            return;
        case ADEVEVENT::DONE:
            adevDone(static_cast<AdevUpdateEvent*>(event));
            return;
        // Types this plot does not handle go to the base widget.
        default:
            QWidget::customEvent(event);
        }
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

// Events from an engine no longer listed in m_adevThreads, or that carry no result, are dropped
// without any message.
void Plotter::adevResult(AdevUpdateEvent* event)
{
    // Only an engine this plot owns keeps the curve alive.
    if (std::find(m_adevThreads.begin(), m_adevThreads.end(), event->thread) == m_adevThreads.end() ||
        !event->result)
        return;
    // An error is reported but does not stop the curve from being stored below.
    if (!event->error.isEmpty())
        Q_EMIT transcript(tr("Error: %1").arg(event->error));
    // A finished, error-free but empty result gets one reason: for example, a non-MTIE curve of 3
    // samples fails 3 < 5 and is told it needs at least 5 points.
    if (event->result->values.empty() && event->error.isEmpty() && event->finished) {
        // An empty curve is always explained: the legend alone would not.
        const std::size_t need = event->type == MTIE ? 2 : 5;
        QString why;
        if (event->samples < need)
            why = tr("the curve has %1 point(s); this statistic needs at least %2").arg(event->samples).arg(need);
        else if (event->zeroSums > 0)
            why = tr("every value is exactly 0 (constant or evenly rising data), which a logarithmic axis cannot "
                     "show");
        else
            why = tr("no averaging time gave a value");
        Q_EMIT transcript(tr("No Allan deviation points for C%1 (%2): %3.")
                              .arg(event->curve + 1)
                              .arg(adevTypeName(event->type), why));
    } else if (event->zeroSums > 0)
        Q_EMIT verbose(ZEVOVE::INFO,
                       tr("%1: %2 averaging time(s) left out: the deviation there is exactly 0, which a "
                          "logarithmic axis cannot show.")
                           .arg(event->title)
                           .arg(event->zeroSums));
    // Values are stored as x,y pairs, so starting at 1 and stepping by 2 reads only the y values;
    // the warning is emitted at most once per result.
    const std::vector<double>& points = event->result->values.vec();
    for (std::size_t i = 1; i < points.size(); i += 2) {
        if (!std::isfinite(points[i])) {
            Q_EMIT verbose(ZEVOVE::WARNING,
                           tr("%1: the curve holds values that are not finite numbers, and so do its deviations.")
                               .arg(event->title));
            break;
        }
    }
    // The curve is stored first so that the lookup below finds it; its symbols are then turned on
    // and the legend style follows whether the line is shown.
    setCurveData(event->key, CurveData(*event->result), false);
    setCurveTitle(event->key, event->title);
    auto it = m_curves.find(event->key);
    if (it != m_curves.end()) {
        it->second.attributes.showPoints = true;
        if (LegendItem* item = m_legend->findItem(event->key)) {
            item->m_style = it->second.attributes.showLine ? 6 : 5;
            m_legend->adjustSize();
            m_legend->update();
        }
    }
    // The curves grow in a plot that follows them.
    rescale();
    Q_EMIT plotterSettingsChanged(this);
}

void Plotter::adevProgress(AdevUpdateEvent* event)
{
    // Progress from an engine this plot does not own is ignored.
    if (std::find(m_adevThreads.begin(), m_adevThreads.end(), event->thread) == m_adevThreads.end())
        return;
    showMessage(tr("%1").arg(event->thread->progressText()), -1);
}

void Plotter::adevDone(AdevUpdateEvent* event)
{
    auto it = std::find(m_adevThreads.begin(), m_adevThreads.end(), event->thread);
    if (it == m_adevThreads.end())
        return;
    cache(0);
    cache(1);
    showMessage(tr("Allan Deviation computations complete."), 2);
    Q_EMIT plotterSettingsChanged(this);
    AdevThread* engine = *it;
    // Waiting first means the engine object is deleted only after its thread has returned, and it
    // is removed from m_adevThreads before deletion so no later event can match it.
    engine->wait();  // DONE is the engine thread's last act
    m_adevThreads.erase(it);
    delete engine;
    Q_EMIT adevstopped(this);
}
