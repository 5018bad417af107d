/*
 * Compares two CurveSummary values field by field, with each double compared through its bytes, so
 * a test can demand that two ways of building a summary give identical results. sameSummary checks
 * the point count, the extents, the flags, both block pyramids and the group bounds, and returns
 * false at the first difference.
 */
#pragma once
// Two curve summaries compared to the bit: the sign of a zero counts, which
// CurveSummary's == does not see.
#include "core/curvesummary.h"

#include <cstring>
#include <vector>

namespace summarybits {

// memcmp on the object bytes means 0.0 and -0.0 differ, while a NaN equals a NaN of the same bit
// pattern, unlike with ==.
inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline bool sameBlock(const CurveSummary::Block& a, const CurveSummary::Block& b)
{
    return sameBits(a.xMin, b.xMin) && sameBits(a.xMax, b.xMax) && sameBits(a.yMin, b.yMin)
           && sameBits(a.yMax, b.yMax) && a.yMinAt == b.yMinAt && a.yMaxAt == b.yMaxAt
           && a.firstUsable == b.firstUsable && a.lastUsable == b.lastUsable;
}

inline bool sameSummary(const CurveSummary& a, const CurveSummary& b)
{
    auto sameExtent = [](const CurveSummary::Extent& p, const CurveSummary::Extent& q) {
        return p.any == q.any && sameBits(p.min, q.min) && sameBits(p.max, q.max);
    };
    // It checks the level count, then each level's block count, then each block in order. Sizes
    // are checked first, so indexing q never runs past its end.
    auto sameLevels = [](const std::vector<std::vector<CurveSummary::Block>>& p,
                         const std::vector<std::vector<CurveSummary::Block>>& q) {
        if (p.size() != q.size())
            return false;
        for (std::size_t l = 0; l < p.size(); ++l) {
            if (p[l].size() != q[l].size())
                return false;
            for (std::size_t i = 0; i < p[l].size(); ++i)
                if (!sameBlock(p[l][i], q[l][i]))
                    return false;
        }
        return true;
    };
    if (a.points != b.points || !sameExtent(a.x, b.x) || !sameExtent(a.y, b.y) || !sameExtent(a.absX, b.absX)
        || !sameExtent(a.absY, b.absY) || a.allXFinite != b.allXFinite || a.xAscending != b.xAscending
        || !sameLevels(a.levels, b.levels) || !sameLevels(a.halfLevels, b.halfLevels)
        || a.groups.size() != b.groups.size())
        return false;
    // Only yMin and yMax of each group are compared.
    for (std::size_t g = 0; g < a.groups.size(); ++g)
        if (!sameBits(a.groups[g].yMin, b.groups[g].yMin) || !sameBits(a.groups[g].yMax, b.groups[g].yMax))
            return false;
    return true;
}

} // namespace summarybits
