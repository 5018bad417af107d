// Plotter: in-place transforms of the y values of chosen curves (scaling,
// mean removal, running sums, derivative, integral, n-th difference) and
// n-sigma trimming. Each asks for what it needs first, then changes the
// curves, taking the automatic undo copy before the first change, reports
// and rescales. A changed curve gets new values written once; its old ones
// stay with the undo copy.
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

#include "analysis/curvetransforms.h"
#include "analysis/trimming.h"
#include "analysis/timeunits.h"
#include "analysis/xorder.h"
#include "core/curvestats.h"
#include "core/curvesummary.h"
#include "core/statfunctions.h"
#include "platform/inputdialog.h"
#include "platform/prompter.h"
#include "plot/plotter.h"

#include <QSpinBox>

namespace {

// The curves a transform works on: the list given when it names curves
// (none when it names only curves the plot lacks: never every curve in
// their place); otherwise every curve, or the user's choice. Nothing when
// the user cancelled.
std::optional<IdArray> transformTargets(Plotter& plot, const IdArray* ids, bool everyCurve, const QString& title)
{
    IdArray resolved = ids ? plot.resolveCurveIds(*ids) : IdArray{0};
    if (!resolved.isEmpty())
        return resolved;
    if (ids && ids->namesIds())
        return std::nullopt; // said by the resolution
    if (everyCurve)
        return plot.resolveCurveIds(IdArray::all());
    bool accepted = true;
    IdArray asked = plot.promptCurves(true, &accepted, title);
    if (!accepted)
        return std::nullopt;
    return asked;
}

// Why a curve was left as it is: too few points for the result named.
QString tooFewPointsText(int id, std::size_t points, const QString& result, qint64 needed)
{
    return Plotter::tr("Error: C%1 has %2 point(s); %3 needs at least %4. C%1 was left as it is.")
        .arg(id + 1)
        .arg(points)
        .arg(result)
        .arg(needed);
}

// A mean that is no finite number, said for the command that would have
// subtracted it: "Error (mean): mean(C2) is not a number (nan): nothing was
// subtracted." (the words of "sub mean(C2) C2").
QString meanRefusedText(const QString& command, const QString& call, double mean)
{
    return Plotter::tr("Error (%1): %2: nothing was subtracted.").arg(command, nonFiniteStatisticText(call, mean));
}

} // namespace

template <typename Change>
bool Plotter::transformCurves(const IdArray* ids, bool everyCurve, Change change, const QString& title)
{
    try {
        const std::optional<IdArray> list = transformTargets(*this, ids, everyCurve, title);
        if (!list)
            return false;
        // The undo copy is taken before the first change, so that a command
        // that changes nothing keeps the one before it.
        UndoOnChange undo(*this);
        bool changed = false;
        for (ListedCurve at; CurveData* c = nextListedCurve(*list, at);) {
            std::optional<CurveValues> values = change(at.id, std::as_const(*c));
            if (values && undo.store(c->values, std::move(*values)))
                changed = true;
        }
        return changed;
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
        return false;
    }
}

void Plotter::normalize(double lower, double upper) { normalize(lower, upper, IdArray{0}); }

void Plotter::normalize(double lower, double upper, const IdArray& ids)
{
    // Finite bounds scale every finite value to a number; others would make
    // numbers of none, so they are refused before anything changes.
    if (!std::isfinite(lower) || !std::isfinite(upper)) {
        Q_EMIT transcript(tr("Error (norm): The range %1 to %2 must be two finite numbers. No curve was changed.")
                              .arg(lower)
                              .arg(upper));
        return;
    }
    // A range of no width (typed "norm 2 2") scales into -1 to 1.
    const bool noWidth = lower == upper;
    const double bound = lower;
    if (noWidth) {
        lower = -1;
        upper = 1;
    }
    QStringList said;
    const bool done = transformCurves(&ids, true, [&](int id, const CurveData& c) -> std::optional<CurveValues> {
        // A curve without spread (or without a number) cannot be scaled: it stays.
        if (c.values.size() < 2)
            return std::nullopt;
        if (CurveValues scaled = transforms::normalizedValues(c.values, lower, upper); !scaled.empty())
            return scaled;
        const CurveSummary::Extent y = c.values.summary().y;
        said << (y.any ? tr("Warning (norm): Every finite y of C%1 is %2: without a spread C%1 cannot be "
                            "scaled into a range and was left as it is.")
                             .arg(id + 1)
                             .arg(QString::number(y.min, 'g', QLocale::FloatingPointShortest))
                       : tr("Warning (norm): C%1 holds no finite y to scale and was left as it is.").arg(id + 1));
        return std::nullopt;
    });
    if (done && noWidth)
        said.prepend(tr("Warning (norm): The range %1 to %1 has no width; the curves were scaled into -1 to 1.")
                         .arg(QString::number(bound, 'g', QLocale::FloatingPointShortest)));
    if (!said.isEmpty())
        Q_EMIT transcript(said.join(QLatin1Char('\n')));
    if (done)
        rescale();
}

void Plotter::removeMean() { removeMean(IdArray{0}); }

void Plotter::removeMean(const IdArray& ids)
{
    // Each curve less its own exact mean; a curve whose mean is no finite
    // number (it holds a NaN or an infinity) is refused and stays as it is.
    QString report;
    QStringList refused;
    transformCurves(&ids, true, [&](int id, const CurveData& c) -> std::optional<CurveValues> {
        if (c.pointCount() < 2) {
            refused << tooFewPointsText(id, c.pointCount(), tr("the removal of its mean"), 2);
            return std::nullopt;
        }
        const SplitMean m = exactMeanOfCurve(m_curves, id, 1);
        if (!std::isfinite(m.mean)) {
            refused << meanRefusedText(QStringLiteral("mean"), QStringLiteral("mean(C%1)").arg(id + 1), m.mean);
            return std::nullopt;
        }
        report += tr("Removed %1 from C%2.\n").arg(QString::number(m.mean, 'g', 6), QString::number(id + 1));
        return transforms::minusYValues(c.values, m.mean, m.rest);
    });
    if (!refused.isEmpty())
        Q_EMIT transcript(refused.join(QLatin1Char('\n')));
    if (!report.isEmpty()) {
        Q_EMIT verbose(ZEVOVE::INFO, report);
        rescale();
    }
}

void Plotter::removeMeanAggr() { removeMeanAggr(IdArray{0}); }

void Plotter::removeMeanAggr(const IdArray& ids)
{
    // One exact mean of every curve of the plot; where it is no finite
    // number, no curve changes (a NaN in one curve would turn every listed
    // curve into NaN).
    const SplitMean m = exactMeanOfCurve(m_curves, ALL_CURVES, 1);
    if (pointCountOfAllCurves(m_curves) > 0 && !std::isfinite(m.mean)) {
        // Named: the curves whose own mean is no finite number, the ones
        // that hold a value that is none.
        std::vector<int> holding;
        for (const auto& [id, c] : m_curves)
            if (!std::isfinite(exactMeanOfCurve(m_curves, id, 1).mean))
                holding.push_back(id);
        if (holding.empty()) {
            Q_EMIT transcript(meanRefusedText(QStringLiteral("meanaggr"), QStringLiteral("mean()"), m.mean));
            return;
        }
        const QString names = curveNames(holding);
        Q_EMIT transcript(tr("Error (meanaggr): %1: %2; nothing was subtracted.")
                              .arg(nonFiniteStatisticText(QStringLiteral("mean()"), m.mean),
                                   holding.size() == 1
                                       ? tr("%1 holds values that are not finite numbers").arg(names)
                                       : tr("%1 hold values that are not finite numbers").arg(names)));
        return;
    }
    QString report;
    QStringList refused;
    transformCurves(&ids, true, [&](int id, const CurveData& c) -> std::optional<CurveValues> {
        if (c.pointCount() < 2) {
            refused << tooFewPointsText(id, c.pointCount(), tr("the removal of the mean"), 2);
            return std::nullopt;
        }
        report += tr("Removed %1 from C%2.\n").arg(QString::number(m.mean, 'g', 6), QString::number(id + 1));
        return transforms::minusYValues(c.values, m.mean, m.rest);
    });
    if (!refused.isEmpty())
        Q_EMIT transcript(refused.join(QLatin1Char('\n')));
    if (!report.isEmpty()) {
        Q_EMIT verbose(ZEVOVE::INFO, report);
        rescale();
    }
}

void Plotter::cumulativeSum() { cumulativeSumOf(nullptr); }
void Plotter::cumulativeSum(const IdArray& ids) { cumulativeSumOf(&ids); }

void Plotter::cumulativeSumOf(const IdArray* ids)
{
    // Sums past the largest double are kept (undo brings the old values
    // back) but never in silence, as the arithmetic command's.
    QStringList said;
    const bool done = transformCurves(
        ids, false,
        [&](int id, const CurveData& c) -> std::optional<CurveValues> {
            if (c.pointCount() == 0)
                return std::nullopt;
            std::size_t made = 0;
            CurveValues sums(transforms::cumulativeSum(c.values, &made));
            warnTooLarge(QStringLiteral("csum"), made, id);
            if (xRunsBackwards(c.values))
                said << xRunsBackwardsNote(id, tr("the sums add the points in the order they are stored, not in "
                                                  "the order of x"));
            return sums;
        },
        tr("Cumulative Sum"));
    if (!said.isEmpty())
        Q_EMIT transcript(said.join(QLatin1Char('\n')));
    if (done)
        rescale();
}

void Plotter::differentiate() { differentiateOf(nullptr); }
void Plotter::differentiate(const IdArray& ids) { differentiateOf(&ids); }

void Plotter::differentiateOf(const IdArray* ids)
{
    QStringList said;
    const bool done = transformCurves(ids, false, [&](int id, const CurveData& c) -> std::optional<CurveValues> {
        if (c.pointCount() < 3) {
            said << tooFewPointsText(id, c.pointCount(), Plotter::tr("its derivative"), 3);
            return std::nullopt;
        }
        transforms::DerivativeNotes notes;
        CurveValues slopes = transforms::derivativeValues(c.values, &notes);
        std::optional<CurveValues> result;
        if (slopes.empty() && notes.used >= 3) {
            said << tr("Error: Every slope of C%1 is beyond the largest number. C%1 was left as it is.").arg(id + 1);
        } else if (slopes.empty()) {
            said << tr("Error: C%1 has %2 points, but only %3 with numbers at an x not met before; its derivative "
                       "needs at least 3. C%1 was left as it is.")
                        .arg(id + 1)
                        .arg(c.pointCount())
                        .arg(notes.used);
        } else {
            result = std::move(slopes);
            if (notes.repeatedX > 0)
                said << tr("C%1: %2 point(s) at an x met before give no slope and were left out.")
                            .arg(id + 1)
                            .arg(notes.repeatedX);
            if (notes.noSlope > 0)
                said << tr("C%1: %2 point(s) without a finite slope (an x or y that is no number, or a slope "
                           "too large) were left out.")
                            .arg(id + 1)
                            .arg(notes.noSlope);
        }
        if (notes.backwards)
            said << xRunsBackwardsNote(id, tr("some differences join points that are not neighbours in x"));
        return result;
    }, tr("Differentiate"));
    if (!said.isEmpty())
        Q_EMIT transcript(said.join(QLatin1Char('\n')));
    if (done)
        rescale();
}

void Plotter::integrate() { integrateOf(nullptr); }
void Plotter::integrate(const IdArray& ids) { integrateOf(&ids); }

void Plotter::integrateOf(const IdArray* ids)
{
    QStringList said;
    const bool done = transformCurves(ids, false, [&](int id, const CurveData& c) -> std::optional<CurveValues> {
        if (c.pointCount() < 2) {
            said << tooFewPointsText(id, c.pointCount(), Plotter::tr("its integral"), 2);
            return std::nullopt;
        }
        std::vector<double> integral = c.values.vec();
        transforms::integrateY(integral);
        if (xRunsBackwards(c.values))
            said << xRunsBackwardsNote(id, tr("some trapezoids join points that are not neighbours in x"));
        return CurveValues(std::move(integral));
    }, tr("Integrate"));
    if (!said.isEmpty())
        Q_EMIT transcript(said.join(QLatin1Char('\n')));
    if (done)
        rescale();
}

void Plotter::ndiff(int order) { ndiffOf(order, nullptr); }

void Plotter::ndiff(int order, const IdArray& ids) { ndiffOf(order, &ids); }

void Plotter::ndiffOf(int order, const IdArray* ids)
{
    // Without curves there is no order to ask for.
    if (order == -1 && !ids && !enoughToChoose(tr("nth-Difference"), tr("curve"), int(m_curves.size()), 1))
        return;
    if (order == -1) {
        InputDialog dialog(tr("Order"),
                           tr("<b><u>nth-Difference Order</u></b><p>"
                              "The order of the difference relates to how many times the\n"
                              "difference iterates. Order 1 is a 1st-difference. Order 2\n"
                              "is a 2nd-difference, and so on.\n\n"
                              "Kro takes differences of differences, each one rounded\n"
                              "on its own, as numpy.diff applied n times does: data far\n"
                              "from zero keep every digit a single pass with the\n"
                              "binomial coefficients would lose.\n"),
                           this, 7);
        dialog.setWindowTitle(tr("n-Difference Order"));
        dialog.spinBox()->setRange(1, 2147483647);
        dialog.spinBox()->setValue(1);
        if (kro::prompter().execDialog(&dialog) != QDialog::Accepted) {
            Q_EMIT verbose(ZEVOVE::INFO, tr("ndiff canceled."));
            return;
        }
        order = dialog.spinBox()->value();
    }
    // Each order is one more pass over the points.
    if (order < 1 || order > transforms::kMaxDifferenceOrder) {
        Q_EMIT transcript(tr("Error: The difference order must be between 1 and %1.")
                              .arg(transforms::kMaxDifferenceOrder));
        return;
    }
    QString report;
    QStringList said;
    const bool done = transformCurves(ids, false, [&](int id, const CurveData& c) -> std::optional<CurveValues> {
        // The difference of a curve of order or fewer points has no point.
        const std::size_t n = c.pointCount();
        if (n <= static_cast<std::size_t>(order)) {
            said << tooFewPointsText(id, n, Plotter::tr("its %1-order difference").arg(ordinalText(order)),
                                        static_cast<qint64>(order) + 1);
            return std::nullopt;
        }
        std::size_t made = 0;
        CurveValues differences = transforms::nthDifferenceValues(c.values, order, &made);
        warnTooLarge(QStringLiteral("diff%1").arg(order), made, id);
        if (xRunsBackwards(c.values))
            said << xRunsBackwardsNote(id, tr("some differences join points that are not neighbours in x"));
        report += tr("Curve C%1 replaced by its %2-order difference.\n").arg(QString::number(id + 1), ordinalText(order));
        return differences;
    }, tr("nth-Difference"));
    if (!said.isEmpty())
        Q_EMIT transcript(said.join(QLatin1Char('\n')));
    if (!report.isEmpty())
        Q_EMIT verbose(ZEVOVE::INFO, report);
    if (done)
        rescale();
}

void Plotter::trimOutliers(double sigma, bool flag)
{
    try {
        cache(0);
        const QString report = trimming::trimOutliers(m_curves, sigma, flag);
        Q_EMIT verbose(ZEVOVE::INFO, report);
        rescale();
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

void Plotter::trimOutliers_n(bool flag)
{
    const std::optional<double> n =
        kro::prompter().getDouble(this, tr("n-Sigma"), tr("Enter a value for n: "), 3, 0, 100000, 5);
    if (n)
        trimOutliers(*n, flag);
}
