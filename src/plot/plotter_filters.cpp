// Plotter: filtering with a designed filter, smoothing, and averaging by
// count and by span, in place or as new curves; and the checks of input
// shared by the analyses of this family.
#include <QCoreApplication>

#include <cfloat>
#include <cmath>
#include <exception>

#include "analysis/filterdesigner.h"
#include "analysis/sampleinterval.h"
#include "analysis/smoothing.h"
#include "analysis/spectrum.h"
#include "analysis/timeunits.h"
#include "analysis/xorder.h"
#include "platform/prompter.h"
#include "plot/filterresponseview.h"
#include "plot/plotter.h"

namespace {

// The overlay question of smoothing and averaging: nothing when cancelled,
// else whether the results go to new curves.
std::optional<bool> askOverlay(QWidget* parent, const QString& label, bool overlay)
{
    // The choices are "yes" then "no", and index 0 makes "yes" the preselected answer.
    const std::optional<QString> answer =
        kro::prompter().getItem(parent, QCoreApplication::translate("Plotter", "Add as new curve, or replace existing."),
                                label, {QStringLiteral("yes"), QStringLiteral("no")}, 0, false);
    if (!answer)
        return std::nullopt;
    // Only "no" changes the outcome: any other answer keeps the overlay value the caller passed
    // in, and a cancelled prompt gives nothing so the caller stops.
    return *answer == QLatin1String("no") ? false : overlay;
}

// Designed filters are titled by band, order and response: a band of 2500000 is at least 1e6, so
// it is shown as 2.5 with MHz, while 50 stays 50 with Hz.
QString filterTitle(const FiltDesign& d)
{
    if (d.m_filterType == SMOOTH)
        return QStringLiteral("%1 moving average").arg(ordinalText(d.m_order));
    // m_responseType indexes this table directly, so it must be 0, 1 or 2.
    static const char* const responses[] = {"lowpass", "bandpass", "highpass"};
    const bool mega = d.m_band >= 1e6;
    return QStringLiteral("%1%2 %3 %4")
        .arg(QString::number(mega ? d.m_band / 1e6 : d.m_band, 'g', 6), mega ? QStringLiteral("MHz") : QStringLiteral("Hz"),
             ordinalText(d.m_order), QLatin1String(responses[d.m_responseType]));
}

} // namespace

// An empty ids list means every curve of the plot; otherwise only the listed ids are checked, and
// the first curve that fails stops the check with its own message.
bool Plotter::usableForAnalysis(int minPoints, bool finiteY, const std::vector<int>& ids)
{
    if (m_curves.empty()) {
        Q_EMIT transcript(tr("Error: The plot has no curves to analyse."));
        return false;
    }
    for (const auto& [id, c] : m_curves) {
        if (!ids.empty() && std::find(ids.begin(), ids.end(), id) == ids.end())
            continue;
        const std::size_t n = c.pointCount();
        if (n < static_cast<std::size_t>(minPoints)) {
            Q_EMIT transcript(tr("Error: Curve C%1 has %2 points; the analysis needs at least %3.")
                                  .arg(id + 1)
                                  .arg(n)
                                  .arg(minPoints));
            return false;
        }
        // Starting one value in with a step of 2 checks every second stored value (positions 1, 3,
        // 5, ...) over n points, not every value.
        if (finiteY && !allFinite(c.values.data() + 1, n, 2)) {
            Q_EMIT transcript(
                tr("Error: Curve C%1 holds values that are not finite numbers; the analysis was not run.").arg(id + 1));
            return false;
        }
    }
    return true;
}

// Collects the id of each curve that is not evenly spaced and hands the list to the overload,
// which writes one warning per curve.
void Plotter::warnUnevenSpacing()
{
    std::vector<int> uneven;
    for (const auto& [id, c] : m_curves)
        if (!evenlySpaced(c))
            uneven.push_back(id);
    warnUnevenSpacing(uneven);
}

void Plotter::warnUnevenSpacing(const std::vector<int>& uneven)
{
    for (int id : uneven)
        Q_EMIT transcript(tr("Warning: Curve C%1 is not evenly spaced in x; its points are taken as samples at equal "
                             "intervals.")
                              .arg(id + 1));
}

void Plotter::fir() { filterCurves(FIR); }
void Plotter::butterworth() { filterCurves(IIR); }
void Plotter::smooth_fir() { filterCurves(SMOOTH); }

void Plotter::filterCurves(int type)
{
    try {
        FiltDesign design(static_cast<FilterType>(type), makeFilterResponseView, this);
        // The sampling frequency offered in the dialog is the reciprocal of the interval over all
        // curves: an interval of 0.001 gives "1000".
        design.field(FiltDesign::FS)->setText(QString::number(1.0 / sampleInterval(ALL_CURVES), 'g', 6));
        // Warned before the dialog opens, so the spacing is known while the filter is designed.
        warnUnevenSpacing();
        if (kro::prompter().execDialog(&design) != QDialog::Accepted)
            return;
        // The undo copy is taken once, before the first curve is replaced or added.
        cache(0);
        // With delay removal the shift is half the order, rounded down by integer division: order
        // 5 gives 2 points.
        const int delay = design.m_removeDelay ? design.m_order / 2 : 0;
        // The ids are taken before the loop so that curves added as overlays during it are not
        // themselves filtered.
        std::vector<int> ids;
        for (const auto& [id, c] : m_curves)
            ids.push_back(id);
        for (int id : ids) {
            const CurveData& c = m_curves.at(id);
            // A value that is not a number would spread through every later
            // output of a recursive filter.
            if (!allFinite(c.values.data() + 1, c.pointCount(), 2)) {
                Q_EMIT transcript(
                    tr("Error: Curve C%1 holds values that are not finite numbers; it was not filtered.").arg(id + 1));
                continue;
            }
            // A curve shorter than a moving-average or FIR filter has no
            // output beyond the start-up; one no longer than the delay has
            // none at all.
            const std::size_t n = c.pointCount();
            const bool finiteImpulse = type == FIR || type == SMOOTH;
            // A curve of 2 points with a delay of 2 would keep nothing, so it is skipped.
            if (n <= static_cast<std::size_t>(delay)) {
                Q_EMIT transcript(tr("Error: C%1 has %2 point(s); removing the filter's delay of %3 points would "
                                     "leave none. C%1 was left as it is.")
                                      .arg(id + 1)
                                      .arg(n)
                                      .arg(delay));
                continue;
            }
            // The coefficient-count check applies only to FIR and moving-average filters; a
            // Butterworth curve passes it whatever its length.
            if (finiteImpulse && n < design.m_b.size()) {
                Q_EMIT transcript(tr("Error: C%1 has %2 point(s), fewer than the %3 coefficients of the filter. C%1 "
                                     "was left as it is.")
                                      .arg(id + 1)
                                      .arg(n)
                                      .arg(design.m_b.size()));
                continue;
            }
            if (xRunsBackwards(c.values))
                Q_EMIT transcript(xRunsBackwardsNote(
                    id, tr("the filter takes the points in the order they are stored, not in the order of x")));
            CurveData filtered(filterPoints(c.values, design.m_b, design.m_a, delay));
            // Overlay puts the output on a new curve id and titles it; otherwise the output
            // replaces the curve's own data.
            const int target = design.m_overlay ? nextFreeCurveId() : id;
            setCurveData(target, std::move(filtered), false);
            if (design.m_overlay)
                setCurveTitle(target, filterTitle(design));
        }
        // One rescale after every curve is done, rather than one per curve.
        rescale();
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

// Without a list of ids, the curves are asked for, and the results go to new curves unless the
// prompt says otherwise.
void Plotter::smoothData(int points) { smoothCurves(points, nullptr, true); }

void Plotter::smoothData(int points, const IdArray& ids, bool overlay) { smoothCurves(points, &ids, overlay); }

void Plotter::smoothCurves(int n, const IdArray* given, bool overlay)
{
    try {
        // Any count of 1 or less means the count is asked for (30 preselected, 2 at least), and
        // only then is the overlay question asked; a count given by the caller keeps the overlay
        // given with it.
        if (n <= 1) {
            const std::optional<int> asked =
                kro::prompter().getInt(this, tr("Smooth data"), tr("Number of points: "), 30, 2, 2147483647, 1);
            if (!asked)
                return;
            const std::optional<bool> o = askOverlay(this, tr("Overlay smoothed data?"), overlay);
            if (!o)
                return;
            n = *asked;
            overlay = *o;
        }
        // Given ids are resolved against the plot; without them the user picks curves.
        const IdArray ids = given ? resolveCurveIds(*given) : promptCurves(true, nullptr, tr("Smooth data"));
        if (ids.isEmpty())
            return; // cancelled, or the list named no curve of the plot (said)
        UndoOnChange undo(*this);
        showMessage(tr("Computing. Please Wait..."), -1);
        ListedCurve at;
        QStringList said;
        while (CurveData* c = nextListedCurve(ids, at)) {
            const std::size_t count = c->pointCount();
            // Smoothing by n needs at least twice n points: n of 30 needs 60, and shorter curves
            // are left unchanged with a message.
            if (count < 2 * static_cast<std::size_t>(n)) {
                said << tr("Error: C%1 has %2 point(s); smoothing by %3 points needs at least %4. C%1 was left "
                              "as it is.")
                               .arg(at.id + 1)
                               .arg(count)
                               .arg(n)
                               .arg(2 * static_cast<qint64>(n));
                continue;
            }
            if (xRunsBackwards(c->values))
                said << xRunsBackwardsNote(at.id, tr("some averages join points that are not neighbours in x"));
            std::vector<double> smoothed = centredMovingAverage(c->values, n);
            if (overlay) {
                undo.take();
                const int target = nextFreeCurveId();
                setCurveData(target, CurveData(std::move(smoothed)), false);
                Q_EMIT verbose(ZEVOVE::INFO, tr("Smoothed curve C%1 by %2 points. New curve: C%3.")
                                                 .arg(at.id + 1)
                                                 .arg(n)
                                                 .arg(target + 1));
                setCurveTitle(target, tr("Smoothed across %1 points").arg(n));
            } else {
                undo.store(c->values, CurveValues(std::move(smoothed)));
                Q_EMIT verbose(ZEVOVE::INFO, tr("Smoothed curve C%1 by %2 points.").arg(at.id + 1).arg(n));
            }
        }
        deleteMsg();
        if (!said.isEmpty())
            Q_EMIT transcript(said.join(QLatin1Char('\n')));
        rescale();
    } catch (const std::exception& e) {
        // The wait message is removed on failure too, so it does not stay on screen.
        deleteMsg();
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

void Plotter::avgData(int points, bool overlay)
{
    try {
        if (points <= 1) {
            const std::optional<int> asked =
                kro::prompter().getInt(this, tr("Average data"), tr("Number of points: "), 30, 2, 2147483647, 1);
            if (!asked)
                return;
            const std::optional<bool> o = askOverlay(this, tr("Overlay averaged data?"), overlay);
            if (!o)
                return;
            points = *asked;
            overlay = *o;
        }
        // The lambda runs once per chosen curve inside averageCurves; a curve with fewer than
        // twice n points gives nothing and is skipped without a message.
        const std::size_t n = static_cast<std::size_t>(points);
        averageCurves(overlay, [n](const CurveData& c) -> std::optional<std::vector<double>> {
            if (c.pointCount() < 2 * n)
                return std::nullopt;
            return blockMeans(c.values, static_cast<int>(n));
        }, tr("Averaged across %1 points").arg(points));
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

void Plotter::avgDataSpan(double span, bool overlay)
{
    try {
        // A NaN span is not at most 0, so it skips the prompt and is refused by the check below;
        // the prompt itself accepts 0, which is refused there too.
        if (span <= 0) {
            const std::optional<double> asked =
                kro::prompter().getDouble(this, tr("Average data"), tr("Span: "), 1, 0, DBL_MAX, 15);
            if (!asked)
                return;
            const std::optional<bool> o = askOverlay(this, tr("Overlay averaged data?"), overlay);
            if (!o)
                return;
            span = *asked;
            overlay = *o;
        }
        // Every x would fall into a span of its own, or into none.
        if (!(span > 0) || !std::isfinite(span)) {
            Q_EMIT transcript(tr("Error: The span must be a number larger than 0; the curves were left as they are."));
            return;
        }
        averageCurves(overlay, [span](const CurveData& c) -> std::optional<std::vector<double>> {
            // An empty curve gives nothing and is skipped.
            if (c.pointCount() == 0)
                return std::nullopt;
            return spanMeans(c.values, span);
        }, tr("Averaged across span of %1").arg(QString::number(span, 'g', 6)));
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

void Plotter::averageCurves(bool overlay,
                            const std::function<std::optional<std::vector<double>>(const CurveData&)>& average,
                            const QString& title)
{
    bool accepted = false;
    // Cancelling, or choosing no curve, returns before the undo copy is taken, so the previous
    // undo state stays.
    const IdArray chosen = promptCurves(true, &accepted, tr("Average data"));
    if (!accepted || chosen.isEmpty())
        return;
    const std::vector<int> ids = chosen.ids();
    cache(0);
    // The ids present are taken before the loop so that curves added as overlays are not averaged
    // in turn.
    std::vector<int> present;
    for (const auto& [id, c] : m_curves)
        present.push_back(id);
    for (int id : present) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            continue;
        // When the average function gives nothing, the curve is left as it is and nothing is said
        // about it here.
        std::optional<std::vector<double>> out = average(m_curves.at(id));
        if (!out)
            continue;
        if (xRunsBackwards(m_curves.at(id).values))
            Q_EMIT transcript(
                xRunsBackwardsNote(id, tr("some averages join points that are not neighbours in x")));
        // With overlay the result goes to a new id and gets the title given; otherwise it replaces
        // the curve in place.
        const int target = overlay ? nextFreeCurveId() : id;
        setCurveData(target, CurveData(std::move(*out)), false);
        if (overlay)
            setCurveTitle(target, title);
    }
    // One rescale after every chosen curve is handled.
    rescale();
}
