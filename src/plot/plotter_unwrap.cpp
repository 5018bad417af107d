// Plotter: phase unwrap of chosen curves. The rollover is given, recognised
// as pi or 2 pi from the range of the data, or asked for as the frequency
// of the measured signal.
#include <exception>

#include "analysis/timeunits.h"
#include "analysis/unwrap.h"
#include "analysis/xorder.h"
#include "platform/inputdialog.h"
#include "plot/plotter.h"
#include "plot/rotlabel.h"

// The overload without a list passes nullptr, which leads to the curve prompt.
void Plotter::unwrap(double phase) { unwrapOf(phase, nullptr); }

void Plotter::unwrap(double phase, const IdArray& ids) { unwrapOf(phase, &ids); }

void Plotter::unwrapOf(double phase, const IdArray* ids)
{
    try {
        IdArray list = ids ? resolveCurveIds(*ids) : IdArray{0};
        // The resolution has already reported that the list named no curve, so nothing more is
        // said here.
        if (list.isEmpty() && ids && ids->namesIds())
            return; // the list named no curve of the plot (said)
        if (list.isEmpty()) {
            bool accepted = true;
            list = promptCurves(true, &accepted, tr("Unwrap"));
            // A cancel returns before the undo copy exists, so the earlier one is kept.
            if (!accepted)
                return;
        }
        // Taken at the first value that moves: an unwrap with no jump keeps
        // the undo copy of the command before.
        UndoOnChange undo(*this);
        // The seconds of the y label's unit link a signal frequency to a rollover in y units.
        const double seconds = timeUnitSeconds(m_yLabel->plainText());
        QStringList said;
        for (ListedCurve at; CurveData* c = nextListedCurve(list, at);) {
            // Skip leaves that curve untouched, and the loop moves on to the next one.
            unwrapping::Plan plan = unwrapping::planUnwrap(c->values, phase);
            if (plan.kind == unwrapping::Rollover::Skip)
                continue;
            if (plan.kind == unwrapping::Rollover::Ask) {
                const double suggested = unwrapping::suggestedRollover(c->values, plan.range);
                bool ok = false;
                const double f = InputDialog::getDouble(tr("kro"), tr("Signal frequency (Hz):"),
                                                        tr("Sample period (s):"), QString(), 1 / (seconds * suggested),
                                                        2.2250738585072014e-308, 1.7976931348623157e+308, &ok);
                // A cancel, zero or NaN skips only this curve, and later curves are still asked.
                if (!ok || !(f > 0))
                    continue;
                plan.rollover = 1 / (f * seconds);
            }
            // The note is only a warning: the curve is still unwrapped in its stored order.
            if (xRunsBackwards(c->values))
                said << xRunsBackwardsNote(at.id, tr("some jumps are taken between points that are not "
                                                     "neighbours in x"));
            std::vector<double> unwrapped = c->values.vec();
            const std::size_t passedOver = unwrapping::unwrapY(unwrapped, plan);
            undo.store(c->values, CurveValues(std::move(unwrapped)));
            // Values that are not finite were left where they are, and their count is reported per
            // curve.
            if (passedOver > 0)
                said << (passedOver == 1 ? tr("Note (unwrap): 1 value of C%1 that is no number or infinite was "
                                              "passed over: it makes no jump and stays as it is.")
                                               .arg(at.id + 1)
                                         : tr("Note (unwrap): %2 values of C%1 that are no numbers or infinite "
                                              "were passed over: they make no jump and stay as they are.")
                                               .arg(at.id + 1)
                                               .arg(passedOver));
        }
        if (!said.isEmpty())
            Q_EMIT transcript(said.join(QLatin1Char('\n')));
        // Rescaling runs even when no curve changed.
        rescale();
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}
