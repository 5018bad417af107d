// Distance in units in the last place between two doubles, for tests of
// numeric accuracy.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kro::test {

// How many doubles lie between a and b (0 when equal). Two NaNs are equal;
// a non-finite value against any other value is as far as can be.
inline std::int64_t ulps(double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b))
        return a == b || (std::isnan(a) && std::isnan(b)) ? 0 : std::numeric_limits<std::int64_t>::max();
    const auto ordered = [](double d) {
        std::int64_t i;
        std::memcpy(&i, &d, sizeof i);
        return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

} // namespace kro::test
