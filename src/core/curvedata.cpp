/*
 * The out-of-line parts of copy-on-write curve values, plus point counts and colours over a curve
 * map. Each value store owns its summary through an atomic pointer: summary() builds it on first
 * use and publishes it by compare-exchange, adoptSummary installs one only while none is set, and
 * dropSummary and the destructor free it. Every point count goes through pointCount, which throws
 * on an odd number of values.
 */
#include "core/curvedata.h"

#include "core/curvesummary.h"
#include "core/exceptions.h"
#include "core/recycledvalues.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

void throwCorruptCurve()
{
    throw std::runtime_error("Critical Error: Curve has mismatched number of x and y points!\n"
                             + kro::reportRequest());
}

CurveValues::Store::~Store()
{
    delete summary.load(std::memory_order_acquire);
    // The memory of a large curve serves the next result of its size.
    kro::recycleValues(std::move(values));
}

void CurveValues::Store::dropSummary() { delete summary.exchange(nullptr, std::memory_order_acq_rel); }

const CurveSummary& CurveValues::summary() const
{
    // Returned for values with no store, so callers always get a reference.
    static const CurveSummary none;
    if (!m_data)
        return none;
    if (const CurveSummary* built = m_data->summary.load(std::memory_order_acquire))
        return *built;
    // Two threads asking at once both build; the first to finish is kept.
    auto* mine = new CurveSummary(CurveSummary::of(m_data->values.data(), m_data->values.size() / 2));
    const CurveSummary* expected = nullptr;
    // On losing the race, expected receives the other thread's pointer; ours is deleted and theirs
    // returned.
    if (m_data->summary.compare_exchange_strong(expected, mine, std::memory_order_acq_rel))
        return *mine;
    delete mine;
    return *expected;
}

void CurveValues::adoptSummary(CurveSummary summary)
{
    if (!m_data)
        return;
    auto* mine = new CurveSummary(std::move(summary));
    const CurveSummary* expected = nullptr;
    // A summary already present wins; the given one is discarded.
    if (!m_data->summary.compare_exchange_strong(expected, mine, std::memory_order_acq_rel))
        delete mine;
}

bool sameValues(const CurveValues& a, const CurveValues& b)
{
    if (a.sharesDataWith(b))
        return true;
    // Byte comparison: +0 and -0 differ, equal NaN bit patterns match. The empty case skips
    // memcmp.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

std::size_t CurveData::pointCount() const
{
    if (values.size() % 2 != 0)
        throwCorruptCurve();
    return values.size() / 2;
}

int pointCountOfCurve(const CurveMap& curves, int index)
{
    const auto it = curves.find(index);
    // A missing index counts as no points, while a present odd curve throws.
    if (it == curves.end())
        return 0;
    return static_cast<int>(it->second.pointCount());
}

long long pointCountOfAllCurves(const CurveMap& curves)
{
    long long total = 0;
    for (const auto& [index, curve] : curves)
        total += static_cast<long long>(curve.pointCount());
    return total;
}

int maxPointCount(const CurveMap& curves)
{
    std::size_t most = 0;
    for (const auto& [index, curve] : curves)
        most = std::max(most, curve.pointCount());
    return static_cast<int>(most);
}

std::map<int, Rgb> lineColorById(const CurveMap& curves)
{
    std::map<int, Rgb> colors;
    // Index 0 becomes key 1.
    for (const auto& [index, curve] : curves)
        colors.emplace(index + 1, curve.attributes.lineColor);
    return colors;
}
