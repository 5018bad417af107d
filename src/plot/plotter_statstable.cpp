// Plotter: the statistics table of the plot's curves in the command window.
#include <cmath>
#include <exception>
#include <new>
#include <tuple>

#include "analysis/polymodel.h"
#include "analysis/statstable.h"
#include "analysis/timeunits.h"
#include "core/curvestats.h"
#include "core/messages.h"
#include "plot/actionlabel.h"
#include "plot/plotter.h"
#include "plot/rotlabel.h"

namespace {
// A statistic that cannot be taken (no values) shows as not-a-number.
template <typename F>
double orNaN(F f)
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        // Not a statistic without values: the table cannot be made.
        throw;
    } catch (const std::exception&) {
        return std::nan("");
    }
}
} // namespace

void Plotter::showStatistics()
{
    try {
        const QString xl = m_xLabel->plainText(), yl = m_yLabel->plainText();
        const double sx = timeUnitSeconds(xl), sy = timeUnitSeconds(yl);
        auto rowOf = [&](int index, const QString& name) {
            statstable::Row r;
            r.curve = name;
            // Extremes as the mean sees the values: an infinite value is the
            // largest or smallest (NaN counts for neither).
            std::tie(r.start, r.stop) = valueRangeOfCurve(m_curves, index, 0);
            std::tie(r.min, r.max) = valueRangeOfCurve(m_curves, index, 1);
            r.points = index == ALL_CURVES ? pointCountOfAllCurves(m_curves) : pointCountOfCurve(m_curves, index);
            if (r.points == 0)
                return r; // shown as N/A
            const NonFiniteCount odd = nonFiniteCountOfCurve(m_curves, index, 1);
            r.notNumbers = odd.notNumbers;
            r.infinite = odd.infinite;
            r.mean = meanOfCurve(m_curves, index, 1);
            r.median = orNaN([&] { return medianOfCurve(m_curves, index, 1); });
            r.stdev = standardDeviationOfCurve(m_curves, index, 1);
            if (index != ALL_CURVES) {
                // The slope of the line and twice the x^2 coefficient of the
                // parabola, fitted as "poly1" and "poly2" fit them.
                const std::vector<double>& values = m_curves.at(index).values;
                r.rate = leadingCoefficient(values, 1, sy / sx);
                r.drift = leadingCoefficient(values, 2, 2.0 * (sy / sx) / sx);
                r.fitLeftOut = static_cast<long long>(pointsLeftOutOfFit(values));
            }
            return r;
        };
        std::vector<statstable::Row> rows;
        if (m_curves.size() != 1)
            rows.push_back(rowOf(ALL_CURVES, tr("All %1").arg(m_curves.size())));
        for (const auto& [id, c] : m_curves)
            rows.push_back(rowOf(id, QString::number(id + 1)));
        Q_EMIT transcript(statstable::formatTable(rows, statstable::rateUnits(xl, yl, sx, sy)));
    } catch (const std::bad_alloc&) {
        Q_EMIT transcript(kro::notEnoughMemoryText());
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}
