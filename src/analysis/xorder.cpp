#include "analysis/xorder.h"

#include "core/curvedata.h"
#include "core/curvesummary.h"

#include <QCoreApplication>

#include <cmath>

bool xRunsBackwards(const double* xy, std::size_t points)
{
    double before = -INFINITY;
    for (std::size_t i = 0; i < points; ++i) {
        const double x = xy[2 * i];
        if (x < before)
            return true;
        // (A NaN leaves the last number in place.)
        before = std::isnan(x) ? before : x;
    }
    return false;
}

bool xRunsBackwards(const CurveValues& values)
{
    // The summary, where there is one, knows already: every x finite and
    // none smaller than the one before it.
    if (const CurveSummary* s = values.builtSummary(); s && s->xAscending)
        return false;
    return xRunsBackwards(values.data(), values.size() / 2);
}

QString xRunsBackwardsNote(int id, const QString& consequence)
{
    return QCoreApplication::translate("Plotter", "C%1: its x runs backwards, so %2; \"sort\" puts the points in "
                                                  "the order of x.")
        .arg(id + 1)
        .arg(consequence);
}
