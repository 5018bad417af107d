#include "plot/logleftout.h"

#include <QCoreApplication>

#include "core/curvesummary.h"

#include <cmath>

namespace logleftout {

namespace {

// Zero and the values on the other side of it than the axis's data.
bool offAxis(double v, int sign) { return sign > 0 ? v <= 0.0 : (sign < 0 ? v >= 0.0 : false); }

// Whether a finite value of that axis may be off it, from the extent of
// its finite values.
bool mayBeOff(const CurveSummary::Extent& e, int sign)
{
    return e.any && (sign > 0 ? e.min <= 0.0 : (sign < 0 ? e.max >= 0.0 : false));
}

QString tr(const char* text) { return QCoreApplication::translate("Plotter", text); }

QString side(int sign) { return sign < 0 ? tr("at or above 0") : tr("at or below 0"); }

} // namespace

Count of(const CurveData& curve, const Axes& a)
{
    Count out;
    out.points = curve.values.size() / 2;
    const bool checkX = a.logX && a.signX != 0, checkY = a.logY && a.signY != 0;
    if (!checkX && !checkY)
        return out;
    // Most curves hold no such value: their summary says so without a look
    // at the points.
    const CurveSummary& s = curve.values.summary();
    const bool xMay = checkX && mayBeOff(s.x, a.signX), yMay = checkY && mayBeOff(s.y, a.signY);
    if (!xMay && !yMay)
        return out;
    const double* v = curve.values.data();
    for (std::size_t i = 0; i < out.points; ++i) {
        const double x = v[2 * i], y = v[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        const bool offX = xMay && offAxis(x, a.signX), offY = yMay && offAxis(y, a.signY);
        out.byX = out.byX || offX;
        out.byY = out.byY || offY;
        out.leftOut += (offX || offY) ? 1 : 0;
    }
    return out;
}

QString message(int id, const Count& c, const Axes& a)
{
    QString which;
    if (c.byX && c.byY && a.signX != a.signY)
        which = tr("x %1 or y %2").arg(side(a.signX), side(a.signY));
    else if (c.byX && c.byY)
        which = tr("x or y %1").arg(side(a.signX));
    else if (c.byX)
        which = tr("x %1").arg(side(a.signX));
    else
        which = tr("y %1").arg(side(a.signY));
    const QString text = c.leftOut == 1 ? tr("Log scale: %1 of %2 points of C%3 is not shown (%4).")
                                        : tr("Log scale: %1 of %2 points of C%3 are not shown (%4).");
    return text.arg(c.leftOut).arg(c.points).arg(id + 1).arg(which);
}

} // namespace logleftout
