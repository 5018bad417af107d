#include "analysis/smoothing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/compensatedsum.h"
#include "core/linearfilter.h"
#include "core/parallelfor.h"

namespace {

// The sum of a window's y values from its first point to its last: how a
// window holding a value that is not finite is summed.
double windowSum(const double* y, std::size_t k, std::size_t w)
{
    double acc = y[2 * k];
    for (std::size_t j = 1; j < w; ++j)
        acc += y[2 * (k + j)];
    return acc;
}

bool finiteWindow(const double* y, std::size_t k, std::size_t w)
{
    for (std::size_t j = 0; j < w; ++j)
        if (!std::isfinite(y[2 * (k + j)]))
            return false;
    return true;
}

// Outputs between two fresh sums of a whole window.
constexpr std::size_t kRunLength = 2048;

// A window's sum held as sum + carry: every addition keeps its rounding
// error in carry (Knuth's two-sum, exact), so sum + carry is the exact sum
// but for the roundings of carry itself. drift adds up |carry| after every
// addition: those roundings come to at most drift * 2^-53.
struct RunningSum {
    double sum = 0.0, carry = 0.0, drift = 0.0;
    void add(double v)
    {
        const double t = sum + v;
        const double b = t - sum;
        carry += (sum - (t - b)) + (v - b);
        sum = t;
        drift += std::fabs(carry);
    }
};

// A window's running sum with the scale its values are summed at, and the
// mean of the window it was started on.
struct Window {
    RunningSum r;
    double scale = 1.0, unscale = 1.0; // the values are summed times scale
    double least = 0.0;                // a scaled sum below it is summed afresh unscaled
    double mean = 0.0;
};

// Window k summed in full. Where its finite values overflow when added, of
// values scaled down by down = 1 / up (a power of two with up >= w); where
// it holds a value that is not finite, in order.
Window freshWindow(const double* y, std::size_t k, std::size_t w, double down, double up)
{
    constexpr double top = std::numeric_limits<double>::max();
    const double n = static_cast<double>(w);
    Window s;
    for (std::size_t j = 0; j < w; ++j)
        s.r.add(y[2 * (k + j)]);
    const double total = s.r.sum + s.r.carry;
    if (std::isfinite(total)) {
        s.mean = total / n;
        return s;
    }
    if (!finiteWindow(y, k, w)) {
        s.mean = windowSum(y, k, w) / n;
        return s;
    }
    s = Window{};
    s.scale = down;
    s.unscale = up;
    s.least = 0.5 * top * down;
    for (std::size_t j = 0; j < w; ++j)
        s.r.add(y[2 * (k + j)] * down);
    s.mean = (s.r.sum + s.r.carry) / n * up;
    return s;
}

// Takes s on from window k - 1 to the windows k, k + 1, ... before end,
// each taking the value coming in and giving back the one going out, and
// writes their points while the running sum keeps its promise: the
// roundings its carry took are at most half a rounding of the sum (drift <=
// |sum| / 2), so that the mean is within about two roundings of the exact
// one, and the sum is finite (and, scaled, still large). Gives the first
// window it did not write (end when none).
template <bool Scaled>
std::size_t slide(Window& s, const double* points, std::size_t w, std::size_t k, std::size_t end, double* out)
{
    constexpr double top = std::numeric_limits<double>::max();
    const double n = static_cast<double>(w);
    const std::size_t middle = (w - 1) / 2;
    const double* y = points + 1; // y(i) is y[2 i]
    RunningSum r = s.r;
    for (; k < end; ++k) {
        const double in = y[2 * (k + w - 1)], gone = y[2 * (k - 1)];
        r.add(Scaled ? in * s.scale : in);
        r.add(Scaled ? -gone * s.scale : -gone);
        const double total = r.sum + r.carry;
        const double a = std::fabs(total);
        if (!(a <= top && r.drift <= 0.5 * a && (!Scaled || a >= s.least)))
            break;
        out[2 * k] = points[2 * (k + middle)];
        out[2 * k + 1] = Scaled ? total / n * s.unscale : total / n;
    }
    s.r = r;
    return k;
}

// Fills out(2k) and out(2k + 1), k = first .. last - 1, with the x of the
// window's middle point and the mean of the window's y values. A window is
// summed in full at the start of each run of outputs, and again wherever
// the running sum that takes it on cannot keep its promise: where values
// far larger than the window's passed through the sum, or the sum is not
// finite. A window whose values overflow when added is summed of values
// scaled down by a power of two (2^-b, 2^b >= w); its successors keep that
// scale while their sums stay large. A window holding a value that is not
// finite is summed in order.
void windowMeans(const double* points, std::size_t w, std::size_t first, std::size_t last, double* out)
{
    const std::size_t middle = (w - 1) / 2;
    const double* y = points + 1; // y(i) is y[2 i]
    int bits = 0;
    while ((std::size_t(1) << bits) < w)
        ++bits;
    const double down = std::ldexp(1.0, -bits), up = std::ldexp(1.0, bits);

    for (std::size_t run = first; run < last; run += kRunLength) {
        const std::size_t end = std::min(last, run + kRunLength);
        for (std::size_t k = run; k < end;) {
            Window s = freshWindow(y, k, w, down, up);
            out[2 * k] = points[2 * (k + middle)];
            out[2 * k + 1] = s.mean;
            ++k;
            k = s.scale == 1.0 ? slide<false>(s, points, w, k, end, out) : slide<true>(s, points, w, k, end, out);
        }
    }
}

} // namespace

std::vector<double> centredMovingAverage(const std::vector<double>& points, int n)
{
    const std::size_t count = points.size() / 2;
    if (n < 1 || count < static_cast<std::size_t>(n))
        return {};
    const std::size_t w = static_cast<std::size_t>(n);
    const std::size_t outCount = count - w + 1;
    std::vector<double> out(2 * outCount);

    // Long curves are shared out among threads in whole runs.
    const std::size_t runs = (outCount + kRunLength - 1) / kRunLength;
    const std::size_t threads = kro::threadsFor(outCount * (w + 4), std::size_t(1) << 21);
    kro::parallelFor(
        runs,
        [&](std::size_t r) {
            windowMeans(points.data(), w, r * kRunLength, std::min(outCount, (r + 1) * kRunLength), out.data());
        },
        nullptr, threads);
    return out;
}

std::vector<double> blockMeans(const std::vector<double>& points, int n)
{
    std::vector<double> out;
    if (n < 1)
        return out;
    const std::size_t w = static_cast<std::size_t>(n);
    const std::size_t groups = points.size() / 2 / w;
    out.reserve(2 * groups);
    for (std::size_t g = 0; g < groups; ++g) {
        const double* group = points.data() + 2 * g * w;
        out.push_back(kro::meanOfValues(group, w, 2));
        out.push_back(kro::meanOfValues(group + 1, w, 2));
    }
    return out;
}

std::vector<double> spanMeans(const std::vector<double>& points, double span)
{
    if (!(span > 0) || !std::isfinite(span))
        throw std::invalid_argument("The span must be a positive number.");
    std::vector<double> out;
    const std::size_t count = points.size() / 2;
    std::size_t first = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // A value that is not a number never equals the next span number,
        // so such a point closes its group and loses nothing.
        const bool last = i + 1 == count;
        if (last || !(std::floor(points[2 * i] / span) == std::floor(points[2 * i + 2] / span))) {
            const double* group = points.data() + 2 * first;
            out.push_back(kro::meanOfValues(group, i + 1 - first, 2));
            out.push_back(kro::meanOfValues(group + 1, i + 1 - first, 2));
            first = i + 1;
        }
    }
    return out;
}

std::vector<double> filterPoints(const std::vector<double>& points, const std::vector<double>& b,
                                 const std::vector<double>& a, int delay)
{
    const std::size_t count = points.size() / 2;
    const std::size_t drop = static_cast<std::size_t>(std::max(delay, 0));
    std::vector<double> out;
    if (count <= drop)
        return out;
    out.resize(2 * (count - drop));
    // Pieces bound the filter's working memory on long curves.
    constexpr std::size_t kPiece = 1 << 16;
    std::vector<double> state, x, y;
    for (std::size_t start = 0; start < count; start += kPiece) {
        const std::size_t len = std::min(kPiece, count - start);
        x.resize(len);
        for (std::size_t i = 0; i < len; ++i)
            x[i] = points[2 * (start + i) + 1];
        y.clear();
        linearFilter(b.data(), a.data(), static_cast<int>(b.size()), static_cast<int>(a.size()), x, state, y);
        for (std::size_t i = 0; i < len; ++i) {
            const std::size_t n = start + i;
            if (n < drop)
                continue;
            const std::size_t at = n - drop;
            out[2 * at] = points[2 * at];
            out[2 * at + 1] = y[i];
        }
    }
    return out;
}
