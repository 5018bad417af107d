/*
 * Removes points whose y lies outside mean plus or minus n deviations and returns a text report of
 * the bounds used and of the points removed per curve and in total. The bounds come either once
 * from all curves together or from each curve alone. boundsOf takes the mean and deviation from
 * the curve statistics and widens them by n. Curves of fewer than two points are never trimmed but
 * still get a line in the report.
 */
#include "analysis/trimming.h"

#include "core/curvestats.h"
#include "core/specialsymbols.h"

#include <QCoreApplication>

#include <cmath>
#include <tuple>

namespace trimming {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Plotter", text); }
QString num(double v) { return QString::number(v, 'g', 6); }

struct Bounds {
    double s = 0, m = 0, lower = 0, upper = 0;
};

// The mean and deviation as the statistics take them: finite where the sum
// of the values or the variance is beyond the largest double (values near
// 1.6e308).
Bounds boundsOf(const CurveMap& curves, int index, double n)
{
    Bounds b;
    std::tie(b.m, b.s) = meanAndDeviationOfCurve(curves, index, 1);
    // With m = 10, s = 2 and n = 3, the kept range is [4, 16].
    b.upper = b.m + n * b.s;
    b.lower = b.m - n * b.s;
    return b;
}

} // namespace

QString trimOutliers(CurveMap& curves, double n, bool concatenated)
{
    const QString sigma = replaceSpecialSymbols(QStringLiteral("/sigma"));
    const QString mu = replaceSpecialSymbols(QStringLiteral("/mu"));
    const long long total = pointCountOfAllCurves(curves);
    QString report;
    Bounds bounds;
    // When concatenated, one set of bounds from ALL_CURVES serves every curve; otherwise the
    // bounds are recomputed per curve in the loop below.
    if (concatenated) {
        bounds = boundsOf(curves, ALL_CURVES, n);
        report += tr("Concatenated data: %1 = %2, %3 = %4, Upper Bound = %5, Lower Bound = %6\n")
                      .arg(sigma, num(bounds.s), mu, num(bounds.m), num(bounds.upper), num(bounds.lower));
    }
    long long removedTotal = 0;
    for (auto& [id, curve] : curves) {
        const long long count = static_cast<long long>(curve.pointCount());
        long long removed = 0;
        if (count >= 2) {
            if (!concatenated) {
                bounds = boundsOf(curves, id, n);
                report += tr("C%1: %2 = %3, %4 = %5, Upper Bound = %6, Lower Bound = %7\n")
                              .arg(QString::number(id + 1), sigma, num(bounds.s), mu, num(bounds.m),
                                   num(bounds.upper), num(bounds.lower));
            }
            const std::vector<double>& old = curve.values;
            std::vector<double> kept;
            kept.reserve(old.size());
            // The condition i + 1 < size steps over whole (x, y) pairs only.
            for (std::size_t i = 0; i + 1 < old.size(); i += 2) {
                const double y = old[i + 1];
                // A y equal to a bound is kept, and a NaN y fails both comparisons, so it is kept
                // too.
                if (bounds.lower > y || y > bounds.upper) {
                    ++removed;
                    continue;
                }
                kept.push_back(old[i]);
                kept.push_back(y);
            }
            // The values are rebuilt only when a point was removed, so untouched curves keep their
            // values as they were.
            if (removed > 0)
                curve.values = CurveValues(std::move(kept));
        }
        removedTotal += removed;
        report += tr("C%1 Trimmed: %2 points (%3%).\n")
                      .arg(QString::number(id + 1), QString::number(removed),
                           QString::number(100.0 * double(removed) / double(count), 'f', 3));
    }
    report += tr("Total trimmed: %1 points (%2%).")
                  .arg(QString::number(removedTotal), num(100.0 * double(removedTotal) / double(total)));
    return report;
}

} // namespace trimming
