// Plotter: statistics of the plot's curves, pooled over a list of curves or
// one value per curve.
#include "core/statfunctions.h"
#include "plot/plotter.h"

double Plotter::aggregateStatistic(int function, int axis, const IdArray& ids) const
{
    return evaluateStatistic(m_curves, function, axis, view(), ids.ids());
}

std::map<int, double> Plotter::curveStatistics(int function, int axis) const
{
    std::map<int, double> result;
    // Each the pooled statistic of that one curve, by the same rule.
    for (const auto& [id, c] : m_curves)
        result.emplace(id, evaluateStatistic(m_curves, function, axis, view(), {id}));
    return result;
}
