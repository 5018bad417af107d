#include "analysis/sampleinterval.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "analysis/spectrum.h"
#include "core/onepass.h"

namespace {

// Spacings read per task on the cores, and the fewest worth the survey
// below.
constexpr std::size_t kSurveyPerTask = std::size_t(1) << 16;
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
        return mean;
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

// What a curve's evenness is measured against: the mean spacing its ends
// give, and how far each spacing may lie from it. A curve of fewer than
// three points is even; otherwise the mean must be a number other than zero.
struct EvenRule {
    double mean = 0.0, tolerance = 0.0;

    explicit EvenRule(const CurveData& c)
    {
        const std::size_t n = c.pointCount();
        if (n > 2) {
            mean = (c.x(n - 1) - c.x(0)) / static_cast<double>(n - 1);
            tolerance = 1e-3 * std::fabs(mean);
        }
    }
    bool usable() const { return std::isfinite(mean) && mean != 0; }
};

// True when the spacings ending at points first .. last - 1 (first >= 1)
// lie within the rule's tolerance of its mean.
bool evenOver(const double* xy, std::size_t first, std::size_t last, const EvenRule& rule)
{
    bool ok = true;
    for (std::size_t i = first; i < last; ++i)
        ok &= std::fabs(xy[2 * i] - xy[2 * i - 2] - rule.mean) <= rule.tolerance;
    return ok;
}

// One curve as the survey below reads it: its points, the running sum of
// all spacings before its own when they are summed in their order, and the
// mean spacing its evenness is measured against.
struct Part {
    const double* xy;
    std::size_t points;
    double sumBefore;
    EvenRule even;
    // What the survey finds.
    bool exact = true, evenSpacings = true;
    std::size_t firstNonFiniteY = 0;
};

// The extremes of the spacings and their squared deviations from the mean.
struct Survey {
    double least = std::numeric_limits<double>::infinity();
    double most = -std::numeric_limits<double>::infinity();
    double squares = 0.0; // in no particular order
};

// Points a .. b - 1 of a curve (the spacings ending at them): true when no
// difference rounds; even and finite clear on an uneven spacing or a y that
// is no finite number. Four spacings at a time, each into its own extremes
// and squares, so that no chain of additions waits. From the origin (x_0 and
// the sum before zero) x_i - x_0 and the running sum are x_i itself.
template <bool FromOrigin>
bool surveyRange(const Part& p, std::size_t a, std::size_t b, double mean, Survey& out, bool& even, bool& finite)
{
    const double* const xy = p.xy;
    const double x0 = xy[0], before = p.sumBefore, evenMean = p.even.mean, tolerance = p.even.tolerance;
    constexpr std::size_t lanes = 4;
    double least[lanes], most[lanes], squares[lanes];
    for (std::size_t l = 0; l < lanes; ++l) {
        least[l] = out.least;
        most[l] = out.most;
        squares[l] = 0.0;
    }
    bool ok = true, level = true, defined = a > 0 || std::isfinite(xy[1]);
    const auto step = [&](std::size_t i, std::size_t l) {
        const double x = xy[2 * i], prev = xy[2 * i - 2];
        const double d = x - prev;
        bool good = exactDifference(x, prev, d);
        if constexpr (!FromOrigin) {
            const double t = x - x0, u = before + t;
            good = good & exactDifference(x, x0, t) & exactDifference(before, -t, u);
        }
        ok = ok & good;
        level = level & (std::fabs(d - evenMean) <= tolerance);
        defined = defined & std::isfinite(xy[2 * i + 1]);
        least[l] = d < least[l] ? d : least[l];
        most[l] = d > most[l] ? d : most[l];
        const double e = d - mean;
        squares[l] += e * e;
    };
    std::size_t i = std::max<std::size_t>(a, 1);
    for (; i + lanes <= b; i += lanes)
        for (std::size_t l = 0; l < lanes; ++l)
            step(i + l, l);
    for (; i < b; ++i)
        step(i, 0);
    for (std::size_t l = 0; l < lanes; ++l) {
        out.least = least[l] < out.least ? least[l] : out.least;
        out.most = most[l] > out.most ? most[l] : out.most;
        out.squares += squares[l];
    }
    even = level;
    finite = defined;
    return ok;
}

// The sum of the spacings in their order is a chain of additions, each
// waiting for the one before. Most x values make none of its roundings
// matter: when every spacing x_i - x_(i-1), every x_i - x_0 and the sum
// before the curve plus x_i - x_0 come out exact, the chain holds after
// spacing i exactly that last value (by induction over i), so its end is
// known from the last point beforehand. This reads the points on the usable
// cores to check that for each part, and, the mean being known then,
// gathers the survey on the way (void unless every part is exact), and
// each part's evenness and first y that is no finite number.
void surveyParts(std::vector<Part>& parts, double mean, Survey& out)
{
    std::mutex merge;
    for (Part& p : parts) {
        p.firstNonFiniteY = p.points;
        onepass::detail::inRanges(p.points, kSurveyPerTask, kSurveyPerTask, [&](std::size_t a, std::size_t b) {
            Survey s;
            bool even = true, finite = true;
            const bool exact = p.xy[0] == 0.0 && p.sumBefore == 0.0
                                   ? surveyRange<true>(p, a, b, mean, s, even, finite)
                                   : surveyRange<false>(p, a, b, mean, s, even, finite);
            std::size_t bad = b;
            for (std::size_t i = a; !finite && i < b; ++i)
                if (!std::isfinite(p.xy[2 * i + 1]))
                    bad = i, finite = true;
            const std::lock_guard<std::mutex> lock(merge);
            p.exact = p.exact && exact;
            p.evenSpacings = p.evenSpacings && even;
            p.firstNonFiniteY = std::min(p.firstNonFiniteY, bad < b ? bad : p.points);
            out.least = s.least < out.least ? s.least : out.least;
            out.most = s.most > out.most ? s.most : out.most;
            out.squares += s.squares;
        });
    }
}

// The robust spacing of the curves' spacings in their order (the curves
// given by forEachCurve), with the survey's evenness and finiteness of each
// curve in `parts` when that is not null.
template <typename ForEachCurve>
double spacingOf(ForEachCurve forEachCurve, std::vector<Part>* checked)
{
    auto inOrder = [&](auto f) {
        forEachCurve([&](const CurveData& c) {
            const std::size_t n = c.pointCount();
            const double* v = c.values.data();
            for (std::size_t i = 1; i < n; ++i)
                f(v[2 * i] - v[2 * i - 2]);
        });
    };

    // The sum each curve would leave if no difference rounds.
    std::vector<Part> parts;
    std::size_t count = 0, points = 0;
    double sum = 0.0;
    forEachCurve([&](const CurveData& c) {
        const std::size_t n = c.pointCount();
        parts.push_back(Part{c.values.data(), n, sum, EvenRule(c)});
        points += n;
        if (n < 2)
            return;
        sum += c.x(n - 1) - c.x(0);
        count += n - 1;
    });
    // Few points: the plain passes are as quick.
    if (points < kSurveyFrom) {
        if (checked) {
            for (Part& p : parts) {
                p.firstNonFiniteY = p.points;
                for (std::size_t i = 0; i < p.points && p.firstNonFiniteY == p.points; ++i)
                    if (!std::isfinite(p.xy[2 * i + 1]))
                        p.firstNonFiniteY = i;
                p.evenSpacings = evenOver(p.xy, 1, p.points, p.even);
            }
            *checked = std::move(parts);
        }
        return robustSpacingOf(inOrder);
    }
    // (The chain, begun at +0, never holds -0.)
    sum += 0.0;
    const double n = double(count);
    const double mean = sum / n;
    Survey survey;
    surveyParts(parts, mean, survey);
    const bool exact = std::all_of(parts.begin(), parts.end(), [](const Part& p) { return p.exact; });
    if (checked)
        *checked = std::move(parts);
    if (!exact || count < 2)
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
        return mean;
    return robustSpacingOf(inOrder);
}

// Evenness as the survey measures it: a mean spacing that is a number other
// than zero, and every spacing within the tolerance of it.
bool evenPart(const Part& p)
{
    return p.points < 3 || (p.even.usable() && p.evenSpacings);
}

} // namespace

double robustSpacing(const CurveMap& curves, int index)
{
    return spacingOf(
        [&](auto f) {
            if (index == ALL_CURVES) {
                for (const auto& [id, c] : curves)
                    f(c);
            } else if (const auto it = curves.find(index); it != curves.end()) {
                f(it->second);
            }
        },
        nullptr);
}

CurvesSurvey surveyCurves(const CurveMap& curves)
{
    std::vector<Part> parts;
    CurvesSurvey r;
    r.spacing = spacingOf(
        [&](auto f) {
            for (const auto& [id, c] : curves)
                f(c);
        },
        &parts);
    std::size_t k = 0;
    for (const auto& [id, c] : curves) {
        const Part& p = parts[k++];
        if (!evenPart(p))
            r.uneven.push_back(id);
        r.curves[id] = {p.xy, p.points, p.firstNonFiniteY};
    }
    return r;
}

bool CurvesSurvey::finiteY(int id, const CurveData& c, std::size_t count) const
{
    const std::size_t n = std::min(count, c.pointCount());
    const auto it = curves.find(id);
    if (it != curves.end() && it->second.values == c.values.data() && it->second.points == c.pointCount())
        return it->second.firstNonFiniteY >= n;
    return allFinite(c.values.data() + 1, n, 2);
}

bool evenlySpaced(const CurveData& c)
{
    const std::size_t n = c.pointCount();
    if (n < 3)
        return true;
    const EvenRule rule(c);
    if (!rule.usable())
        return false;
    const double* const xy = c.values.data();
    return onepass::detail::everyRange(n - 1, kSurveyPerTask, [&](std::size_t a, std::size_t b) {
        return evenOver(xy, a + 1, b + 1, rule);
    });
}
