#include "analysis/sampleinterval.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

#include "core/onepass.h"

namespace {

// Spacings read per stretch of work on the cores, and the fewest worth the
// survey below.
constexpr std::size_t kSurveyStretch = std::size_t(1) << 16;
constexpr std::size_t kSurveyFrom = std::size_t(1) << 15;

// The mean of the spacings within three sample standard deviations of their
// mean; forEach(f) calls f with every spacing, in the same order each time.
// Nothing is stored, so the spacings of long curves cost no memory.
template <typename ForEach>
double robustSpacingOf(ForEach forEach)
{
    std::size_t n = 0;
    double sum = 0.0, first = 0.0;
    // The smallest and largest spacing ride along with the sum at no cost:
    // when the band below holds both, it holds every spacing, and the sum
    // of those kept is the sum already made (same spacings, same order).
    double least = std::numeric_limits<double>::infinity(), most = -least;
    forEach([&](double d) {
        if (n == 0)
            first = d;
        sum += d;
        least = d < least ? d : least;
        most = d > most ? d : most;
        ++n;
    });
    if (n == 0)
        return std::numeric_limits<double>::quiet_NaN();
    // With one spacing the standard deviation is not a number and the band
    // below would keep nothing; that spacing is the answer.
    if (n == 1)
        return first;
    const double count = double(n);
    const double mean = sum / count;
    // Equal spacings give their mean whether or not the band holds them
    // (see the end).
    if (least == most)
        return mean;
    double ss = 0.0;
    forEach([&](double d) { ss += (d - mean) * (d - mean); });
    const double s = std::sqrt(ss / (count - 1));
    const double lo = mean - 3.0 * s, hi = mean + 3.0 * s;
    // (A spacing that is not a number makes the mean one, and lo and hi.)
    if (least >= lo && most <= hi)
        return sum / count;
    double kept = 0.0;
    std::size_t keptCount = 0;
    forEach([&](double d) {
        if (d >= lo && d <= hi) {
            kept += d;
            ++keptCount;
        }
    });
    // Equal spacings whose mean rounds off their common value leave a band
    // of width 0 that holds none of them: they all count.
    return keptCount ? kept / double(keptCount) : mean;
}

} // namespace

double robustSpacing(const std::vector<double>& spacings)
{
    return robustSpacingOf([&](auto f) {
        for (double d : spacings)
            f(d);
    });
}

namespace {

// True when r, the rounded a - b, is the difference exactly (the error term
// of Knuth's two-sum is zero; a non-finite r or operand never is).
inline bool exactDifference(double a, double b, double r)
{
    const double nb = -b;
    const double bv = r - a;
    const double av = r - bv;
    return (a - av) + (nb - bv) == 0.0;
}

// The x values of one curve read as spacings, and the running sum of all
// spacings before them when they are summed in their order.
struct Stretch {
    const double* xy;
    std::size_t points;
    double sumBefore;
};

// The extremes of the spacings and their squared deviations from the mean.
struct Survey {
    double least = std::numeric_limits<double>::infinity();
    double most = -std::numeric_limits<double>::infinity();
    double squares = 0.0; // in no particular order
};

// Spacings a + 1 .. b of one curve (x_0 = x0, the running sum before it
// `before`): true when no difference rounds. Four spacings at a time, each
// into its own extremes and squares, so that no chain of additions waits.
// From the origin (x0 and before zero) x_i - x_0 and the sum are x_i itself.
template <bool FromOrigin>
bool surveyStretch(const double* xy, std::size_t a, std::size_t b, double x0, double before, double mean, Survey& out)
{
    constexpr std::size_t lanes = 4;
    double least[lanes], most[lanes], squares[lanes];
    for (std::size_t l = 0; l < lanes; ++l) {
        least[l] = out.least;
        most[l] = out.most;
        squares[l] = 0.0;
    }
    bool ok = true;
    const auto step = [&](std::size_t i, std::size_t l) {
        const double x = xy[2 * i], prev = xy[2 * i - 2];
        const double d = x - prev;
        bool good = exactDifference(x, prev, d);
        if constexpr (!FromOrigin) {
            const double t = x - x0, u = before + t;
            good = good & exactDifference(x, x0, t) & exactDifference(before, -t, u);
        }
        ok = ok & good;
        least[l] = d < least[l] ? d : least[l];
        most[l] = d > most[l] ? d : most[l];
        const double e = d - mean;
        squares[l] += e * e;
    };
    std::size_t i = a + 1;
    for (; i + lanes - 1 <= b; i += lanes)
        for (std::size_t l = 0; l < lanes; ++l)
            step(i + l, l);
    for (; i <= b; ++i)
        step(i, 0);
    for (std::size_t l = 0; l < lanes; ++l) {
        out.least = least[l] < out.least ? least[l] : out.least;
        out.most = most[l] > out.most ? most[l] : out.most;
        out.squares += squares[l];
    }
    return ok;
}

// The sum of the spacings in their order is a chain of additions, each
// waiting for the one before. Most x values make none of its roundings
// matter: when every spacing x_i - x_(i-1), every x_i - x_0 and the sum
// before the curve plus x_i - x_0 come out exact, the chain holds after
// spacing i exactly that last value (by induction over i), so its end is
// known from the last point beforehand. This reads the points on the usable
// cores to check that, and, the mean being known then, gathers the survey
// on the way. False when some difference rounds (the survey is then void).
bool surveyExact(const std::vector<Stretch>& parts, double mean, Survey& out)
{
    std::atomic<bool> exact{true};
    std::mutex merge;
    for (const Stretch& p : parts) {
        const double* const xy = p.xy;
        const double x0 = xy[0], before = p.sumBefore;
        onepass::detail::inStretches(p.points - 1, kSurveyStretch, kSurveyStretch, [&](std::size_t a, std::size_t b) {
            if (!exact.load(std::memory_order_relaxed))
                return;
            Survey s;
            const bool ok = x0 == 0.0 && before == 0.0 ? surveyStretch<true>(xy, a, b, x0, before, mean, s)
                                                       : surveyStretch<false>(xy, a, b, x0, before, mean, s);
            if (!ok) {
                exact.store(false, std::memory_order_relaxed);
                return;
            }
            const std::lock_guard<std::mutex> lock(merge);
            out.least = s.least < out.least ? s.least : out.least;
            out.most = s.most > out.most ? s.most : out.most;
            out.squares += s.squares;
        });
        if (!exact.load())
            return false;
    }
    return true;
}

} // namespace

double robustSpacing(const CurveMap& curves, int index)
{
    auto inOrder = [&](auto f) {
        auto spacingsOf = [&](const CurveData& c) {
            const std::size_t n = c.pointCount();
            const double* v = c.values.data();
            for (std::size_t i = 1; i < n; ++i)
                f(v[2 * i] - v[2 * i - 2]);
        };
        if (index == ALL_CURVES) {
            for (const auto& [id, c] : curves)
                spacingsOf(c);
        } else if (const auto it = curves.find(index); it != curves.end()) {
            spacingsOf(it->second);
        }
    };

    // The sum each curve would leave if no difference rounds.
    std::vector<Stretch> parts;
    std::size_t count = 0;
    double sum = 0.0;
    auto add = [&](const CurveData& c) {
        const std::size_t n = c.pointCount();
        if (n < 2)
            return;
        parts.push_back({c.values.data(), n, sum});
        sum += c.x(n - 1) - c.x(0);
        count += n - 1;
    };
    if (index == ALL_CURVES) {
        for (const auto& [id, c] : curves)
            add(c);
    } else if (const auto it = curves.find(index); it != curves.end()) {
        add(it->second);
    }
    // Few spacings: the plain passes are as quick.
    if (count < kSurveyFrom)
        return robustSpacingOf(inOrder);
    // (The chain, begun at +0, never holds -0.)
    sum += 0.0;
    const double n = double(count);
    const double mean = sum / n;
    Survey survey;
    if (!surveyExact(parts, mean, survey))
        return robustSpacingOf(inOrder);
    if (survey.least == survey.most)
        return mean;
    // The same squares summed in another order than the plain pass's differ
    // from its sum by less than 2 (count + 2) u of it (u: half the machine
    // epsilon; additions round to within u of their exact sum, subnormal
    // ones not at all). A band made from the sum lowered by twice that is
    // no wider than the plain pass's band (each step to it rounds
    // monotonically), so when even that band holds the smallest and the
    // largest spacing, the plain pass keeps every spacing and gives their
    // sum over their count. (Near overflow the bound fails: plain passes.)
    if (!(survey.squares < 1e300))
        return robustSpacingOf(inOrder);
    const double u = std::numeric_limits<double>::epsilon() / 2.0;
    const double lowered = survey.squares * (1.0 - 4.0 * (n + 2.0) * u);
    const double s = std::sqrt(lowered / (n - 1));
    if (survey.least >= mean - 3.0 * s && survey.most <= mean + 3.0 * s)
        return sum / n;
    return robustSpacingOf(inOrder);
}

bool evenlySpaced(const CurveData& c)
{
    const std::size_t n = c.pointCount();
    if (n < 3)
        return true;
    const double mean = (c.x(n - 1) - c.x(0)) / static_cast<double>(n - 1);
    if (!std::isfinite(mean) || mean == 0)
        return false;
    const double tolerance = 1e-3 * std::fabs(mean);
    const double* const xy = c.values.data();
    std::atomic<bool> even{true};
    // A yes or no: any order of the points gives it, and the first uneven
    // spacing ends the search.
    onepass::detail::inStretches(n - 1, kSurveyStretch, kSurveyStretch, [&](std::size_t a, std::size_t b) {
        if (!even.load(std::memory_order_relaxed))
            return;
        bool ok = true;
        for (std::size_t i = a + 1; i <= b; ++i)
            ok &= std::fabs(xy[2 * i] - xy[2 * i - 2] - mean) <= tolerance;
        if (!ok)
            even.store(false, std::memory_order_relaxed);
    });
    return even.load();
}
