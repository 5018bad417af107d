// Plotter: removing points by position. The crop command keeps the points
// inside x (and y) limits; the crop and eraser mouse tools keep or remove
// the points inside a dragged rectangle. A curve left without points is
// removed; the automatic undo copy is taken before the first change.
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include <QStringList>

#include "analysis/cropping.h"
#include "core/exceptions.h"
#include "plot/plotter.h"

namespace {

// The limits of a crop rectangle as a message names them: the axes it
// limits ("x from 1 to 2 and y from 3 to 4").
QString limitsText(const cropping::Rect& r)
{
    QStringList parts;
    if (r.limitsX())
        parts << Plotter::tr("x from %1 to %2").arg(r.left).arg(r.right);
    if (r.limitsY())
        parts << Plotter::tr("y from %1 to %2").arg(r.bottom).arg(r.top);
    return parts.isEmpty() ? Plotter::tr("the limits") : parts.join(Plotter::tr(" and "));
}

} // namespace

void Plotter::crop(const std::vector<double>& limits, const std::vector<int>& ids)
{
    if (limits.size() != 2 && limits.size() != 4)
        throw kroexception("Error: Crop limits vector size is not 2 or 4.");
    // Limits given high before low are taken in order. An axis without
    // limits keeps every value, infinite ones and NaN too: x limits alone
    // keep each point inside them whatever its y. Of four limits, two equal
    // x limits leave x free (y from c to d, c equal to d too), else two equal
    // y limits leave y free; two equal x limits alone limit nothing.
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double a = std::min(limits[0], limits[1]);
    const double b = std::max(limits[0], limits[1]);
    double xLow = a, xHigh = b, yLow = -inf, yHigh = inf;
    if (limits.size() == 4) {
        if (a == b) {
            xLow = -inf;
            xHigh = inf;
            yLow = std::min(limits[2], limits[3]);
            yHigh = std::max(limits[2], limits[3]);
        } else if (limits[2] != limits[3]) {
            yLow = std::min(limits[2], limits[3]);
            yHigh = std::max(limits[2], limits[3]);
        }
    } else if (a == b) {
        // Two equal limits (two infinite ones too) keep no span.
        Q_EMIT transcript(tr("Error (crop): The limits %1 and %2 hold no span between them. No curve was changed.")
                              .arg(limits[0])
                              .arg(limits[1]));
        return;
    }
    cropToRect(QPointF(xLow, yHigh), QPointF(xHigh, yLow), ids);
}

void Plotter::cropToRect(const QPointF& topLeft, const QPointF& bottomRight, const std::vector<int>& ids)
{
    const cropping::Rect r{topLeft.x(), bottomRight.x(), bottomRight.y(), topLeft.y()};
    // Every listed curve is cropped before any changes: a crop that keeps
    // no point of any of them changes nothing. The kept points go straight
    // into new values; the old ones stay with the undo copy.
    std::vector<std::pair<int, std::vector<double>>> kept;
    bool keepsAny = false;
    // Points gone for a value that is not a number, by curve: they are
    // unseen on the plot, so they are named.
    QStringList notNumbers;
    for (int id : resolveCurveIdVector(ids)) {
        if (!curveExists(id))
            continue;
        std::size_t gone = 0;
        kept.emplace_back(id, cropping::keepInside(m_curves[id].values, r, &gone));
        keepsAny = keepsAny || !kept.back().second.empty();
        if (gone > 0)
            notNumbers << (gone == 1 ? tr("Note (crop): 1 point of C%1 whose x or y is not a number lies in no range "
                                          "and was left out.")
                                           .arg(id + 1)
                                     : tr("Note (crop): %2 points of C%1 whose x or y is not a number lie in no "
                                          "range and were left out.")
                                           .arg(id + 1)
                                           .arg(gone));
    }
    if (kept.empty())
        return;
    if (!keepsAny) {
        Q_EMIT transcript(tr("Error (crop): No point lies within %1; no curve was changed.").arg(limitsText(r)));
        return;
    }
    // A crop that keeps every point keeps the undo copy of the command before.
    UndoOnChange undo(*this);
    std::vector<int> removed;
    for (auto& [id, points] : kept) {
        if (points.empty()) {
            undo.take();
            removeCurve(id);
            removed.push_back(id);
        } else {
            undo.store(m_curves[id].values, CurveValues(std::move(points)));
        }
    }
    // Curves gone are said, whatever the verbose mode: undo brings them back.
    if (!removed.empty())
        Q_EMIT transcript(
            (removed.size() == 1 ? tr("Warning (crop): %1 was removed: none of its points lies within\n%2.")
                                 : tr("Warning (crop): %1 were removed: none of their points lies within\n%2."))
                .arg(curveNames(removed), limitsText(r)));
    if (!notNumbers.isEmpty())
        Q_EMIT transcript(notNumbers.join(QLatin1Char('\n')));
    if (m_viewIndex == 0)
        rescale();
    else
        refreshPixmap();
}

void Plotter::erasePointsInRect(const QPointF& topLeft, const QPointF& bottomRight)
{
    cache(0);
    const cropping::Rect r{topLeft.x(), bottomRight.x(), bottomRight.y(), topLeft.y()};
    for (int id : resolveCurveIdVector({ALL_CURVES})) {
        if (!curveExists(id))
            continue;
        CurveValues& v = m_curves[id].values;
        v = CurveValues(cropping::removeInside(v, r));
        if (v.empty())
            eraseCurve(m_curves.find(id));
    }
    if (m_viewIndex == 0)
        rescale();
    else
        refreshPixmap();
}
