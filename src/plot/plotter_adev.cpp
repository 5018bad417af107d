// Plotter: the Allan-deviation run of a plot. The dialog is preset from the
// curves, the result plot is cloned and labelled, and an engine computing
// on worker threads delivers its curves to the result plot, which owns it.
#include <algorithm>
#include <exception>
#include <memory>

#include "analysis/adevprompt.h"
#include "analysis/adevthread.h"
#include "analysis/timeunits.h"
#include "core/exceptions.h"
#include "core/settings.h"
#include "platform/prompter.h"
#include "plot/plotdiag.h"
#include "plot/plotter.h"
#include "plot/rotlabel.h"

namespace {

// Appended to dialog errors before they reach the transcript, so a preset failure carries the
// request to report it.
QString supportRequest()
{
    return Plotter::tr("Please report this error to %1.").arg(QString::fromLatin1(kro::kSupportAddress));
}

// The y-axis label and title for the statistics of a run.
std::pair<QString, QString> adevTexts(int types)
{
    // Each case is one statistic; the caller passes the OR of every request's statistics, so a
    // value matching no single case, as a mix of statistics may, gets the generic texts.
    switch (types) {
    case NORMAL:
        return {"Normal Allan Deviation", "Frequency Stability"};
    case OVERLAPPING:
        return {"Overlapping Allan Deviation", "Frequency Stability"};
    case MODIFIED:
        return {"Modified Allan Deviation", "Frequency Stability"};
    case TIME:
        return {"Time Deviation", "Time Stability"};
    case HADAMARD:
        return {"Hadamard Deviation", "Frequency Stability"};
    case MTIE:
        return {"MTIE (sec)", "Time Stability"};
    default:
        return {"Deviations", "Stability"};
    }
}

QString legendWord(DockState state)
{
    switch (state) {
    case DOCK_OFF:
        return "off";
    case DOCK_LEFT:
        return "left";
    case DOCK_RIGHT:
        return "right";
    case DOCK_TOP:
        return "top";
    case DOCK_BOTTOM:
        return "bottom";
    // A floating legend, or any other state, gives a null string, and the result plot then keeps
    // its own legend position.
    default:
        return QString();
    }
}

} // namespace

void Plotter::plotAdev()
{
    try {
        std::vector<int> ids;
        std::vector<QColor> colours;
        QStringList tooShort;
        for (const auto& [id, c] : m_curves) {
            // A curve needs two points for a sample spacing and a result.
            if (c.values.size() < 4) {
                // The point count reported is half the value count, as the limit of 4 values for
                // two points implies: 3 values report 1 point.
                tooShort << tr("C%1 has too few points for the Allan deviations (%2; at least 2 are needed).")
                                .arg(id + 1)
                                .arg(c.values.size() / 2);
                continue;
            }
            ids.push_back(id);
            colours.push_back(QColor(QRgb(c.attributes.lineColor.rgb())));
        }
        if (!tooShort.isEmpty())
            Q_EMIT transcript(tooShort.join(QLatin1Char('\n')));
        // The run stops here only when curves were rejected and none is left; a plot with no
        // curves at all still goes on to the dialog.
        if (ids.empty() && !tooShort.isEmpty())
            return;
        const IdArray list = IdArray::fromIds(ids);
        std::unique_ptr<ADevPrompt> dialog;
        // A dialog that can't be built throws the program's own exception, which is reported and
        // ends the run; other exceptions reach the outer handler.
        try {
            dialog = std::make_unique<ADevPrompt>(&list, colours, this);
        } catch (const kroexception& e) {
            Q_EMIT transcript(QString::fromLocal8Bit(e.what()));
            return;
        }
        // The stored statistic and interval, both 1 when unset, preset every curve alike; only the
        // sample spacing differs per curve.
        const int types = readSettingInt("adevstatistic", 1);
        const int interval = readSettingInt("adevinterval", 1);
        for (int id : ids) {
            dialog->setTau(sampleInterval(id), id);
            dialog->setTypes(types, id);
            dialog->setAFInterval(interval, id);
            // Checked after each curve, so the first preset failure ends the run before the dialog
            // is shown.
            if (!dialog->m_errors.isEmpty()) {
                Q_EMIT transcript(QString("%1\n%2").arg(dialog->m_errors, supportRequest()));
                return;
            }
        }
        // A rejected dialog ends the run with nothing cloned; the unique_ptr frees the dialog.
        if (kro::prompter().execDialog(dialog.get()) != QDialog::Accepted)
            return;

        Plotter* result = clonePlotter("Allan Deviation", 1, 1, false);
        result->xLabel(tr("Averaging Time, /tau, Seconds"), SET);
        result->pointRadius(2, SET);

        // The requests are copied out now because the dialog is destroyed before the engine
        // starts.
        std::vector<AdevRequest> requests = dialog->requests();
        int allTypes = 0;
        for (AdevRequest& r : requests) {
            // Each result curve is named after the source curve's legend text, and the statistics
            // of all requests are gathered for the axis texts.
            r.name = legendTextOf(r.curve);
            allTypes |= r.types;
        }
        const QString word = legendWord(m_legend->dockState());
        if (!word.isNull())
            result->setLegendPosition(word, SET);
        const auto [yText, titleText] = adevTexts(allTypes);
        // The English texts are translated here, at run time.
        result->yLabel(tr(yText.toUtf8().constData()), SET);
        result->title(tr(titleText.toUtf8().constData()), SET);
        dialog.reset();

        // The source plot's y-label text is turned into a time-unit value for the engine, which
        // gets the source curves, not the clone's.
        auto* engine = new AdevThread(result, m_curves, std::move(requests), timeUnitSeconds(m_yLabel->plainText()));
        // Registering the engine with the result plot lets that plot's adevRunning and
        // cancelAdevRuns see it.
        result->m_adevThreads.push_back(engine);
        engine->start();
        // Emitted only after the engine has started.
        Q_EMIT adevstarted(result);
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

bool Plotter::adevRunning() const
{
    // True while any registered engine is still running; null entries are skipped.
    return std::any_of(m_adevThreads.begin(), m_adevThreads.end(),
                       [](const AdevThread* t) { return t && t->isRunning(); });
}

void Plotter::cancelAdevRuns()
{
    // Only asks each engine to cancel; it doesn't wait for the threads to finish.
    for (AdevThread* t : m_adevThreads)
        if (t)
            t->cancel();
}
