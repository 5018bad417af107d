#include "analysis/cropping.h"

#include "core/recycledvalues.h"

namespace cropping {

namespace {
template <typename Keep>
std::vector<double> filtered(const std::vector<double>& v, Keep keep)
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

std::vector<double> keepInside(const std::vector<double>& points, const Rect& r)
{
    return filtered(points,
                    [&r](double x, double y) { return !(x < r.left || x > r.right || y < r.bottom || y > r.top); });
}

std::vector<double> removeInside(const std::vector<double>& points, const Rect& r)
{
    return filtered(points, [&r](double x, double y) { return x < r.left || x > r.right || y < r.bottom || y > r.top; });
}

} // namespace cropping
