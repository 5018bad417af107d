#include "analysis/cropping.h"

#include "core/recycledvalues.h"

#include <cmath>
#include <type_traits>

namespace cropping {

namespace {
// The points keep takes; notNumber tells of a point it leaves whether it
// went for a value that is not a number (counted in *gone).
template <typename Keep, typename NotNumber = bool (*)(double, double)>
std::vector<double> filtered(const std::vector<double>& v, Keep keep, std::size_t* gone = nullptr,
                             NotNumber notNumber = nullptr)
{
    // Room for every point (memory of an earlier curve where there is); the
    // kept points are written from the front.
    const std::size_t n = v.size() - v.size() % 2;
    std::vector<double> out = kro::takeValues(n);
    const double* in = v.data();
    double* to = out.data();
    for (std::size_t i = 0; i < n; i += 2) {
        const double x = in[i], y = in[i + 1];
        if (keep(x, y)) {
            to[0] = x;
            to[1] = y;
            to += 2;
        } else if constexpr (!std::is_same_v<NotNumber, bool (*)(double, double)>) {
            *gone += notNumber(x, y);
        }
    }
    out.resize(std::size_t(to - out.data()));
    // A few points kept of many do not hold on to the room of all.
    if (out.size() < n / 2) {
        std::vector<double> small(out.begin(), out.end());
        kro::recycleValues(std::move(out));
        return small;
    }
    return out;
}
} // namespace

std::vector<double> keepInside(const std::vector<double>& points, const Rect& r, std::size_t* notNumbers)
{
    const double l = r.left, rt = r.right, b = r.bottom, t = r.top;
    std::size_t gone = 0;
    std::vector<double> kept;
    // One loop for each set of limited axes: no test is made of an axis
    // that cannot decide.
    const bool limitsX = r.limitsX(), limitsY = r.limitsY();
    if (limitsX && limitsY)
        kept = filtered(
            points, [=](double x, double y) { return l <= x && x <= rt && b <= y && y <= t; }, &gone,
            [](double x, double y) { return std::isnan(x) || std::isnan(y); });
    else if (limitsX)
        kept = filtered(
            points, [=](double x, double) { return l <= x && x <= rt; }, &gone, [](double x, double) { return std::isnan(x); });
    else if (limitsY)
        kept = filtered(
            points, [=](double, double y) { return b <= y && y <= t; }, &gone, [](double, double y) { return std::isnan(y); });
    else
        kept = filtered(points, [](double, double) { return true; });
    if (notNumbers)
        *notNumbers = gone;
    return kept;
}

std::vector<double> removeInside(const std::vector<double>& points, const Rect& r)
{
    return filtered(points, [&r](double x, double y) { return x < r.left || x > r.right || y < r.bottom || y > r.top; });
}

} // namespace cropping
