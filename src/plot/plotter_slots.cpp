// Plotter: the small slots of the plot's interface that no other family owns.
#include <cmath>

#include "core/curvewalks.h"
#include "platform/commanddialog.h"
#include "plot/plotter.h"

void Plotter::removeCurves() { removeCurves(promptCurves(true, nullptr, tr("Remove curve(s)"))); }

namespace {
// Maps every y of the plot's curves through f. A point whose result is not a
// number (log10 of 0 or less, 10^y past the largest double) is left out and
// counted, never stored; a curve left with no point stays as it was.
template <typename F>
QStringList mapYLeavingOut(CurveMap& curves, F f, const QString& leftOut, const QString& noneLeft)
{
    QStringList report;
    for (auto& [id, c] : curves) {
        const std::vector<double>& in = c.values.vec();
        std::vector<double> out;
        out.reserve(in.size());
        std::size_t dropped = 0;
        for (std::size_t i = 0; i + 1 < in.size(); i += 2) {
            const double y = f(in[i + 1]);
            if (!std::isfinite(y)) {
                ++dropped;
                continue;
            }
            out.push_back(in[i]);
            out.push_back(y);
        }
        if (out.empty() && dropped > 0) {
            report << noneLeft.arg(id + 1);
            continue;
        }
        if (!in.empty())
            c.values = CurveValues(std::move(out));
        if (dropped > 0)
            report << leftOut.arg(dropped).arg(id + 1);
    }
    return report;
}
} // namespace

void Plotter::linData()
{
    cache(0);
    const QStringList report = mapYLeavingOut(
        m_curves, [](double y) { return std::pow(10.0, y); },
        tr("10^y: %1 point(s) of C%2 too large for a number were left out."),
        tr("10^y: every value of C%1 is too large for a number; C%1 was left as it is."));
    if (!report.isEmpty())
        Q_EMIT transcript(report.join(QLatin1Char('\n')));
    rescale();
}

void Plotter::logData()
{
    cache(0);
    const QStringList report = mapYLeavingOut(
        m_curves, [](double y) { return y > 0 ? std::log10(y) : std::nan(""); },
        tr("log10(y): %1 point(s) of C%2 at or below 0 were left out."),
        tr("log10(y): every value of C%1 is at or below 0; C%1 was left as it is."));
    if (!report.isEmpty())
        Q_EMIT transcript(report.join(QLatin1Char('\n')));
    rescale();
}

bool Plotter::logScaleX(bool on, SETGET mode)
{
    if (mode == SET && on != m_logX) {
        m_logX = on;
        if (!m_curves.empty())
            updateLogScale(on ? 1 : 0, 2);
    }
    return m_logX;
}

bool Plotter::logScaleY(bool on, SETGET mode)
{
    if (mode == SET && on != m_logY) {
        m_logY = on;
        if (!m_curves.empty())
            updateLogScale(2, on ? 1 : 0);
    }
    return m_logY;
}

void Plotter::on_togDateTimeAxis()
{
    m_dateTimeAxis = !m_dateTimeAxis;
    plot();
}

void Plotter::sort(int index, bool redraw)
{
    cache(0);
    sortCurvesByX(m_curves, index);
    if (redraw)
        refreshPixmap();
}

void Plotter::sort(const IdArray& ids)
{
    const IdArray list = resolveCurveIds(ids);
    if (list.isEmpty())
        return;
    // A curve already in the order of x keeps its values and the undo copy
    // of the command before.
    UndoOnChange undo(*this);
    ListedCurve at;
    while (CurveData* c = nextListedCurve(list, at)) {
        std::vector<double> sorted = c->values.vec();
        sortPointsByX(sorted);
        undo.store(c->values, CurveValues(std::move(sorted)));
    }
    rescale();
}

void Plotter::arithDiagClosed()
{
    if (!m_arithDialog)
        return;
    if (m_arithDialog->acceptedCommand())
        Q_EMIT command(m_arithDialog->commandText());
    m_arithDialog->deleteLater();
    m_arithDialog = nullptr;
}

void Plotter::curveIdentifierItemClicked(CurveListItem* item)
{
    if (item)
        highlightCurve(item->m_id - 1);
}

void Plotter::moveCopyCurve() { Q_EMIT reqCurvesMove(this); }
