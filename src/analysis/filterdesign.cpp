/*
 * Designs FIR, moving-average and Butterworth IIR filters as coefficient vectors and evaluates
 * their magnitude response. designFilter validates the inputs, then branches by type: the moving
 * average gets equal taps, FIR gets windowed-sinc taps from firTaps and applyWindow, and IIR
 * builds its denominator from bilinear-mapped poles multiplied out by binomialMult or
 * trinomialMult, with a scaled binomial numerator. IIR results then face a Schur-Cohn stability
 * test and a comparison against the ideal Butterworth magnitude, and failed() clears them if
 * either fails. Complex sequences travel as interleaved real and imaginary doubles through at and
 * put.
 */
#include "analysis/filterdesign.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "core/linearfilter.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
using Complex = std::complex<double>;

// Complex entry k occupies doubles 2k and 2k + 1; indices are not checked.
Complex at(const std::vector<double>& v, int k) { return {v[2 * k], v[2 * k + 1]}; }
void put(std::vector<double>& v, int k, Complex z)
{
    v[2 * k] = z.real();
    v[2 * k + 1] = z.imag();
}

QString tr(const char* text) { return QCoreApplication::translate("FiltDesign", text); }

// True when every root of a(0) z^m + ... + a(m) lies inside the unit
// circle (the step-down recursion of the Schur-Cohn test).
bool stableDenominator(std::vector<double> a)
{
    // Each step normalises by a[0], takes the last coefficient as the reflection coefficient k,
    // and reduces to a polynomial one degree lower. The inner loop runs down to j = 0 so a[0] is
    // divided last and every other entry uses its old value. Example: {1, 0.5} gives k = 0.5 and
    // passes; {1, 2} gives k = 2 and fails.
    for (int i = static_cast<int>(a.size()) - 1; i >= 1; --i) {
        for (int j = i; j >= 0; --j)
            a[j] /= a[0];
        const double k = a[i];
        // Written negated so a NaN coefficient also fails.
        if (!(std::fabs(k) < 1.0))
            return false;
        std::vector<double> next(static_cast<std::size_t>(i));
        for (int j = 0; j < i; ++j)
            next[j] = (a[j] - k * a[i - j]) / (1.0 - k * k);
        a = std::move(next);
    }
    return true;
}

// |B/A| at the angular frequency w.
double gainAt(const std::vector<double>& b, const std::vector<double>& a, double w)
{
    // Both polynomials are evaluated at z^-1 = e^(-iw); a zero A gives a non-finite result, which
    // responseDeviation turns into infinity.
    Complex B, A;
    for (std::size_t k = 0; k < b.size(); ++k)
        B += b[k] * std::polar(1.0, -w * static_cast<double>(k));
    for (std::size_t k = 0; k < a.size(); ++k)
        A += a[k] * std::polar(1.0, -w * static_cast<double>(k));
    return std::abs(B / A);
}

// The largest difference between the magnitude response of the designed
// Butterworth coefficients and the magnitude the design stands for,
// 1 / sqrt(1 + L^2n) with L the prewarped frequency of the lowpass
// prototype, over frequencies spread across (0, pi).
double responseDeviation(const FilterDesign& d, int response, int n)
{
    // Samples w = pi i / 1024 for i = 1..1023, skipping both ends where tan(w/2) is 0 or infinite.
    // Outside bandpass fhiNorm is 0, so c2 is unused. Example: for a lowpass at w equal to the
    // cut-off, t = c1 and L = 1, so ideal is 1/sqrt(2).
    constexpr int kSteps = 1024;
    const double c1 = std::tan(kPi * d.fcNorm / 2), c2 = std::tan(kPi * d.fhiNorm / 2);
    double worst = 0.0;
    for (int i = 1; i < kSteps; ++i) {
        const double w = kPi * i / kSteps;
        const double t = std::tan(w / 2);
        double l;
        if (response == LOWPASS)
            l = t / c1;
        else if (response == HIGHPASS)
            l = c1 / t;
        else
            l = (t * t - c1 * c2) / (t * (c2 - c1));
        const double ideal = 1.0 / std::sqrt(1.0 + std::pow(l * l, n));
        const double e = std::fabs(gainAt(d.b, d.a, w) - ideal);
        if (!std::isfinite(e))
            return std::numeric_limits<double>::infinity();
        worst = std::max(worst, e);
    }
    return worst;
}

// The coefficients are cleared so a failed design never carries partly built b and a; the
// frequencies already read stay in d.
FilterDesign failed(FilterDesign d, const QString& problem)
{
    d.ok = false;
    d.problem = problem;
    d.b.clear();
    d.a.clear();
    return d;
}

// Ideal impulse responses centred on n/2: lowpass sin(pi d u)/(pi d), highpass an all-pass minus
// that lowpass, bandpass the difference of two lowpasses. The centre tap (d = 0, only for even n)
// uses the limits u, 1 - u and u2 - u. For odd n the centre falls between taps: n = 3 gives d =
// -1.5, -0.5, 0.5, 1.5.
std::vector<double> firTaps(int response, int n, double u, double u2)
{
    std::vector<double> h(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double d = i - n / 2.0;
        double v;
        if (d == 0) {
            v = response == LOWPASS ? u : response == HIGHPASS ? 1.0 - u : u2 - u;
        } else {
            const double dp = d * kPi;
            if (response == LOWPASS)
                v = std::sin(dp * u) / dp;
            else if (response == HIGHPASS)
                v = (std::sin(dp) - std::sin(dp * u)) / dp;
            else
                v = (std::sin(dp * u2) - std::sin(dp * u)) / dp;
        }
        h[static_cast<std::size_t>(i)] = v;
    }
    return h;
}
} // namespace

// Factors are multiplied in one at a time, updating entries from the top down so each reads the
// previous product's lower entry before it is overwritten. Example: real p = {2, 3} gives entries
// 5, 6, i.e. 1 + 5x + 6x^2.
std::vector<double> binomialMult(int n, const double* p)
{
    std::vector<double> a(2 * static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        const Complex pi(p[2 * i], p[2 * i + 1]);
        for (int j = i; j > 0; --j)
            put(a, j, at(a, j) + pi * at(a, j - 1));
        put(a, 0, at(a, 0) + pi);
    }
    return a;
}

// Starts from the first factor's b and c as entries 0 and 1. Each further factor first updates
// entry 2i + 1, which only c times entry 2i - 1 reaches, then the entries down to 2, then 1 and 0,
// again top down. n below 1 gives an empty vector.
std::vector<double> trinomialMult(int n, const double* b, const double* c)
{
    std::vector<double> a(4 * static_cast<std::size_t>(n), 0.0);
    if (n < 1)
        return a;
    put(a, 0, Complex(b[0], b[1]));
    put(a, 1, Complex(c[0], c[1]));
    for (int i = 1; i < n; ++i) {
        const Complex bi(b[2 * i], b[2 * i + 1]);
        const Complex ci(c[2 * i], c[2 * i + 1]);
        put(a, 2 * i + 1, at(a, 2 * i + 1) + ci * at(a, 2 * i - 1));
        for (int j = 2 * i; j > 1; --j)
            put(a, j, at(a, j) + bi * at(a, j - 1) + ci * at(a, j - 2));
        put(a, 1, at(a, 1) + bi * at(a, 0) + ci);
        put(a, 0, at(a, 0) + bi);
    }
    return a;
}

// Places the n bilinear-mapped poles at angles phi = pi (2k + 1) / (2n) and multiplies out the
// factors; only real parts are copied into a. designFilter also uses this denominator for highpass
// designs.
std::vector<double> butterworthDenominatorLowpass(int n, double u)
{
    const double theta = kPi * u;
    const double s = std::sin(theta), c = std::cos(theta);
    std::vector<double> poles(2 * static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double phi = kPi * (2.0 * k + 1.0) / (2.0 * n);
        const double d = 1.0 + s * std::sin(phi);
        poles[2 * k] = -c / d;
        poles[2 * k + 1] = -s * std::cos(phi) / d;
    }
    std::vector<double> prod = binomialMult(n, poles.data());
    // a(0) = 1, a(k) = the real part of entry k - 1, moved within the array.
    std::vector<double> a(2 * static_cast<std::size_t>(n), 0.0);
    if (n >= 1) {
        a[0] = 1.0;
        for (int k = 1; k <= n; ++k)
            a[k] = prod[2 * (k - 1)];
    }
    return a;
}

std::vector<double> butterworthDenominatorBandpass(int n, double u1, double u2)
{
    // cp carries the band centre and theta the half bandwidth; s2 and c2 are sin and cos of 2
    // theta by the double-angle formulas, and each pole becomes the quadratic factor with
    // coefficients t_k and r_k.
    const double cp = std::cos(kPi * (u2 + u1) / 2.0);
    const double theta = kPi * (u2 - u1) / 2.0;
    const double s = std::sin(theta), c = std::cos(theta);
    const double s2 = 2.0 * s * c, c2 = 2.0 * c * c - 1.0;
    std::vector<double> r(2 * static_cast<std::size_t>(n)), t(2 * static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double phi = kPi * (2.0 * k + 1.0) / (2.0 * n);
        const double d = 1.0 + s2 * std::sin(phi);
        r[2 * k] = c2 / d;
        r[2 * k + 1] = s2 * std::cos(phi) / d;
        t[2 * k] = -2.0 * cp * (c + s * std::sin(phi)) / d;
        t[2 * k + 1] = -2.0 * cp * s * std::cos(phi) / d;
    }
    std::vector<double> prod = trinomialMult(n, t.data(), r.data());
    std::vector<double> a(4 * static_cast<std::size_t>(n), 0.0);
    if (n >= 1) {
        a[0] = 1.0;
        for (int k = 1; k <= 2 * n; ++k)
            a[k] = prod[2 * (k - 1)];
    }
    return a;
}

// Only the first half is computed, by C(n, i) = C(n, i - 1)(n - i + 1) / i, which divides exactly,
// and then mirrored. Example n = 4: 1, 4, 6, 4, 1. For n = 1 both entries end as 1.
std::vector<long long> butterworthNumerator(int n)
{
    if (n < 1)
        return {1};
    std::vector<long long> c(static_cast<std::size_t>(n) + 1, 0);
    c[0] = 1;
    c[1] = n;
    for (int i = 2; i <= n / 2; ++i) {
        c[i] = c[i - 1] * (n - i + 1) / i;
        c[n - i] = c[i];
    }
    c[n - 1] = n;
    c[n] = 1;
    return c;
}

FilterDesign designFilter(const FilterInputs& in)
{
    FilterDesign d;
    // Order and rate are checked first; the rate test is negated so NaN fails.
    if (!in.order || *in.order <= 0)
        return failed(d, tr("Enter the order, a whole number above 0."));
    if (!in.fs || !(*in.fs > 0) || !std::isfinite(*in.fs))
        return failed(d, tr("Enter the sample rate, a number of Hz above 0."));
    int n = *in.order;
    d.fs = *in.fs;
    d.fc = in.fc.value_or(0.0);
    d.flo = in.flo.value_or(0.0);
    d.fhi = in.fhi.value_or(0.0);
    const int maxOrder = in.type == IIR ? kMaxIirOrder : kMaxFirOrder;
    if (n > maxOrder)
        return failed(d, tr("The order may be at most %1 for this filter type.").arg(maxOrder));

    // A moving average ignores the frequencies; an odd order is raised so the tap count n + 1 is
    // odd, e.g. order 3 becomes 5 taps of 0.2.
    if (in.type == SMOOTH) {
        if (n % 2)
            ++n;
        d.order = n;
        d.a = {1.0};
        d.b.assign(static_cast<std::size_t>(n) + 1, 1.0 / (n + 1));
        d.ok = true;
        return d;
    }

    const double half = d.fs / 2.0;
    const bool bandpass = in.response == BANDPASS;
    if (bandpass) {
        if (!in.flo || !in.fhi)
            return failed(d, tr("Enter both band edges (or the centre and the bandwidth)."));
        d.band = d.fhi - d.flo;
        // Negated so NaN edges fail. Example: fs = 1000, flo = 100, fhi = 200 give u = 0.2 and u2
        // = 0.4.
        if (!(d.flo > 0 && d.flo < d.fhi && d.fhi < half))
            return failed(d, tr("The band edges must lie between 0 and half the sample rate (%1 Hz), the low "
                                "edge below the high edge.")
                                 .arg(half, 0, 'g', 6));
        d.fcNorm = d.flo / half;
        d.fhiNorm = d.fhi / half;
    } else {
        if (!in.fc)
            return failed(d, tr("Enter the cut-off frequency."));
        d.band = d.fc;
        if (!(d.fc > 0 && d.fc < half))
            return failed(d, tr("The cut-off must lie between 0 and half the sample rate (%1 Hz).").arg(half, 0, 'g', 6));
        d.fcNorm = d.fc / half;
    }
    // For a bandpass, u is the low edge; outside bandpass, u2 stays 0.
    const double u = d.fcNorm, u2 = d.fhiNorm;

    if (in.type == FIR) {
        // An odd order gives an even number of taps, whose response is zero at
        // half the sample rate: no highpass can be built from them.
        if (in.response == HIGHPASS && n % 2)
            ++n;
        d.order = n;
        d.a = {1.0};
        d.b = firTaps(in.response, n, u, u2);
        applyWindow(in.window, d.b, static_cast<int>(d.b.size()));
        d.ok = true;
        return d;
    }

    d.order = n;
    std::vector<long long> binom = butterworthNumerator(n);
    if (bandpass) {
        std::vector<double> den = butterworthDenominatorBandpass(n, u, u2);
        d.a.assign(den.begin(), den.begin() + 2 * n + 1);
        // The loop multiplies r + i s by each factor p - i q, using three real multiplications per
        // step; 1 / r of the product scales the numerator (1 - z^-2)^n, whose binomial terms sit
        // at even indices with alternating signs.
        const double t = 1.0 / std::tan(kPi * (u2 - u) / 2.0);
        double r = 1.0, s = 0.0;
        for (int k = 0; k < n; ++k) {
            const double phi = kPi * (2.0 * k + 1.0) / (2.0 * n);
            const double p = t + std::sin(phi), q = std::cos(phi);
            const double e1 = (r + s) * (p - q), e2 = r * p, e3 = -s * q;
            r = e2 - e3;
            s = e1 - e2 - e3;
        }
        const double g = 1.0 / r;
        d.b.assign(static_cast<std::size_t>(2 * n) + 1, 0.0);
        for (int k = 0; k <= n; ++k)
            d.b[2 * static_cast<std::size_t>(k)] = ((k % 2) ? -1.0 : 1.0) * static_cast<double>(binom[k]) * g;
    } else {
        std::vector<double> den = butterworthDenominatorLowpass(n, u);
        d.a.assign(den.begin(), den.begin() + n + 1);
        // P multiplies one factor per conjugate pole pair, plus sin + cos of w/2 for the real pole
        // of odd n. Example: n = 1, u = 0.5 gives P = sqrt(2), g = 0.5, lowpass b = {0.5, 0.5} and
        // a = {1, 0}.
        const double w = kPi * u;
        double P = 1.0;
        for (int k = 0; k < n / 2; ++k)
            P *= 1.0 + std::sin(w) * std::sin((2.0 * k + 1.0) * kPi / (2.0 * n));
        if (n % 2)
            P *= std::sin(w / 2.0) + std::cos(w / 2.0);
        const double g = std::pow(in.response == LOWPASS ? std::sin(w / 2.0) : std::cos(w / 2.0), n) / P;
        d.b.resize(static_cast<std::size_t>(n) + 1);
        for (int k = 0; k <= n; ++k)
            d.b[k] = ((in.response == HIGHPASS && k % 2) ? -1.0 : 1.0) * static_cast<double>(binom[k]) * g;
    }

    // Where the poles crowd together, rounding the polynomial moves them
    // (outside the unit circle, or far enough to change the response): such
    // a transfer function would not filter as designed.
    if (!stableDenominator(d.a) || !(responseDeviation(d, in.response, n) < 1e-3))
        return failed(d, tr("A Butterworth filter of order %1 at these frequencies cannot be held as one transfer "
                            "function in double precision; lower the order, or move the cut-offs apart and away "
                            "from 0 and half the sample rate.")
                             .arg(n));
    d.ok = true;
    return d;
}

std::vector<double> frequencyResponse(const std::vector<double>& b, const std::vector<double>& a, double fs,
                                      int points)
{
    std::vector<double> out;
    out.reserve(2 * static_cast<std::size_t>(std::max(points, 0)));
    for (int i = 0; i < points; ++i) {
        // The exponent is +k w, not -k w; that conjugates both B and A and leaves both squared
        // magnitudes unchanged. Example: points = 4 gives 0, fs/8, fs/4, 3fs/8; points of 0 or
        // less give an empty vector.
        const double w = i * kPi / points;
        double bre = 0, bim = 0, are = 0, aim = 0;
        for (std::size_t k = 0; k < b.size(); ++k) {
            bre += b[k] * std::cos(static_cast<double>(k) * w);
            bim += b[k] * std::sin(static_cast<double>(k) * w);
        }
        for (std::size_t k = 0; k < a.size(); ++k) {
            are += a[k] * std::cos(static_cast<double>(k) * w);
            aim += a[k] * std::sin(static_cast<double>(k) * w);
        }
        out.push_back(fs * 0.5 * w / kPi);
        out.push_back(10.0 * std::log10((bre * bre + bim * bim) / (are * are + aim * aim)));
    }
    return out;
}

double lowestShownLevel(const std::vector<double>& points)
{
    const std::size_t n = points.size() / 2;
    double level = 0;
    bool any = false;
    // Only the second and last points are examined; the n < 2 test comes first, so neither index
    // is read when fewer than two points exist. Non-finite levels such as -inf are skipped.
    // Example: ends at -60 and -90 give -90; -200 is clamped to -150.
    for (std::size_t i : {std::size_t(1), n - 1}) {
        if (n < 2 || !std::isfinite(points[2 * i + 1]))
            continue;
        level = any ? std::min(level, points[2 * i + 1]) : points[2 * i + 1];
        any = true;
    }
    return any ? std::max(level, kLowestShownLevel) : kLowestShownLevel;
}
