#include "core/polyfit.h"

#include "core/compensatedsum.h"
#include "core/kernelclones.h"
#include "core/parallelfor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

Matrix allocateMatrix(int rows, int cols)
{
    if (rows < 0 || cols < 0)
        throw std::bad_alloc();
    return Matrix(static_cast<std::size_t>(rows), std::vector<double>(static_cast<std::size_t>(cols), 0.0));
}

void copyMatrixRow(const Matrix& matrix, std::vector<double>& dest, int, int cols, int row)
{
    const std::vector<double>& r = matrix.at(static_cast<std::size_t>(row));
    dest.assign(r.begin(), r.begin() + std::min<std::ptrdiff_t>(cols, static_cast<std::ptrdiff_t>(r.size())));
}

void transposeMatrix(Matrix& matrix, int rows, int cols)
{
    Matrix t = allocateMatrix(cols, rows);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            t[j][i] = matrix[i][j];
    matrix = std::move(t);
}

void luDecompose(const Matrix& A, int n, Matrix& lower, Matrix& upper)
{
    lower = allocateMatrix(n, n);
    upper = allocateMatrix(n, n);
    for (int j = 0; j < n; ++j) {
        upper[j][j] = 1.0;
        for (int r = j; r < n; ++r) {
            double s = A[r][j];
            for (int m = 0; m < j; ++m)
                s -= lower[r][m] * upper[m][j];
            lower[r][j] = s;
        }
        for (int k = j + 1; k < n; ++k) {
            double s = A[j][k];
            for (int m = 0; m < j; ++m)
                s -= lower[j][m] * upper[m][k];
            upper[j][k] = s / lower[j][j];
        }
    }
}

void luSolve(const Matrix& lower, const Matrix& upper, const std::vector<double>& rhs, int n,
             std::vector<double>& out)
{
    std::vector<double> t(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        double s = rhs[i];
        for (int k = 0; k < i; ++k)
            s -= lower[i][k] * t[k];
        t[i] = s / lower[i][i];
    }
    out.assign(static_cast<std::size_t>(n), 0.0);
    for (int i = n - 1; i >= 0; --i) {
        double s = t[i];
        for (int k = i + 1; k < n; ++k)
            s -= upper[i][k] * out[k];
        out[i] = s / upper[i][i];
    }
}

void interleavePoints(const std::vector<double>& xs, const std::vector<double>& ys, std::vector<double>& out)
{
    const std::size_t n = std::min(xs.size(), ys.size());
    out.clear();
    out.reserve(2 * n);
    for (std::size_t k = 0; k < n; ++k) {
        out.push_back(xs[k]);
        out.push_back(ys[k]);
    }
}

namespace {
// The Euclidean norm of n values, summed as squares scaled by a power of two
// that keeps them from overflowing or underflowing (hypot per value took
// most of a large fit's time).
double columnNorm(const double* v, std::size_t n)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        largest = std::max(largest, std::fabs(v[i]));
    if (!(largest > 0.0) || !std::isfinite(largest))
        return largest;
    const double scale = kro::scaleFor(largest);
    double squares = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = v[i] * scale;
        squares += s * s;
    }
    return std::sqrt(squares) / scale;
}

double frobeniusNorm(const Matrix& a)
{
    double squares = 0.0;
    for (const std::vector<double>& row : a)
        for (double v : row)
            squares += v * v;
    return std::sqrt(squares);
}

// ||a||_F ||a^-1||_F of an n x n matrix with its LU factors, infinite where
// it is singular.
double conditionOf(const Matrix& a, const Matrix& lower, const Matrix& upper, int n)
{
    Matrix inverse = allocateMatrix(n, n);
    std::vector<double> unit(static_cast<std::size_t>(n)), column;
    for (int j = 0; j < n; ++j) {
        std::fill(unit.begin(), unit.end(), 0.0);
        unit[j] = 1.0;
        luSolve(lower, upper, unit, n, column);
        for (int i = 0; i < n; ++i)
            inverse[i][j] = column[i];
    }
    const double c = frobeniusNorm(a) * frobeniusNorm(inverse);
    return std::isfinite(c) ? c : std::numeric_limits<double>::infinity();
}

} // namespace

namespace {
// Points per range of the passes over the x values: ranges of a fixed size,
// their results combined in range order, so that a fit has the same bits on
// one core and on many.
constexpr std::size_t kRange = std::size_t(1) << 15;
// Threads for a pass of this many points times powers.
std::size_t threadsForPass(std::size_t points, std::size_t powers)
{
    return kro::threadsFor(points * powers, std::size_t(1) << 18);
}

// The largest |x xScale - m| of the n x values of points.
double largestDistance(const double* points, std::size_t n, double xScale, double m)
{
    std::vector<double> largest((n + kRange - 1) / kRange, 0.0);
    kro::parallelForRanges(
        n, kRange,
        [&](std::size_t first, std::size_t last) {
            double most = 0.0;
            for (std::size_t i = first; i < last; ++i) {
                const double a = std::fabs(points[2 * i] * xScale - m);
                most = a > most ? a : most;
            }
            largest[first / kRange] = most;
        },
        nullptr, threadsForPass(n, 1));
    double most = 0.0;
    for (double v : largest)
        most = std::max(most, v);
    return most;
}

// The sums of v^k, k = 0 .. count - 1, v = (x xScale - m) scale, over the x
// of points [first, last), added to S: four points at a time, each into its
// own lane, so that the loop over the lanes runs as vector instructions and
// the order of the additions stays that of this code.
constexpr std::size_t kPowerLanes = 4;

KRO_KERNEL_CLONES
void powerSums(const double* points, std::size_t first, std::size_t last, double xScale, double m, double scale,
               std::size_t count, double* S)
{
    constexpr std::size_t L = kPowerLanes;
    std::vector<double> lanes(count * L, 0.0);
    std::size_t i = first;
    for (; i + L <= last; i += L) {
        double v[L], p[L];
        for (std::size_t l = 0; l < L; ++l) {
            v[l] = (points[2 * (i + l)] * xScale - m) * scale;
            p[l] = 1.0;
        }
        for (std::size_t k = 1; k < count; ++k)
            for (std::size_t l = 0; l < L; ++l) {
                p[l] *= v[l];
                lanes[k * L + l] += p[l];
            }
    }
    for (; i < last; ++i) {
        const double v = (points[2 * i] * xScale - m) * scale;
        double p = 1.0;
        for (std::size_t k = 1; k < count; ++k) {
            p *= v;
            lanes[k * L] += p;
        }
    }
    for (std::size_t k = 1; k < count; ++k)
        for (std::size_t l = 0; l < L; ++l)
            S[k] += lanes[k * L + l];
}
} // namespace

PolynomialFitter::PolynomialFitter(const std::vector<double>& points, int d, const std::atomic<bool>* cancel)
    : PolynomialFitter(points.data(), points.size() / 2, 1.0, d, cancel)
{
}

PolynomialFitter::PolynomialFitter(const double* points, std::size_t count, double xScale, int d,
                                   const std::atomic<bool>* cancel)
    : m_d(d), m_n(count), m_cancel(cancel)
{
    if (d < 1)
        throw std::runtime_error("The order of a polynomial fit must be at least 1.");
    stopIfCancelled();
    const std::size_t N = m_n;
    m_mean = kro::sumValues(points, N, 2, xScale).sum.over(static_cast<double>(N));
    const double m = m_mean;
    m_spread = largestDistance(points, N, xScale, m);
    const std::size_t cols = static_cast<std::size_t>(d) + 1;
    // The normal equations in v = (x - m) 2^e, |v| < 1: S[k] = sum of v^k
    // for k = 0 .. 2d, the powers by multiplication (std::pow per point and
    // power took most of a large fit's time).
    const double scale = kro::scaleFor(m_spread);
    m_exponent = std::ilogb(scale);
    const std::size_t powers = 2 * cols - 1;
    const std::size_t ranges = (N + kRange - 1) / kRange;
    std::vector<double> sums(ranges * powers, 0.0);
    kro::parallelForRanges(
        N, kRange,
        [&](std::size_t first, std::size_t last) {
            powerSums(points, first, last, xScale, m, scale, powers, sums.data() + first / kRange * powers);
        },
        m_cancel, threadsForPass(N, powers));
    stopIfCancelled();
    std::vector<double> S(powers, 0.0);
    for (std::size_t r = 0; r < ranges; ++r)
        for (std::size_t k = 1; k < powers; ++k)
            S[k] += sums[r * powers + k];
    S[0] = static_cast<double>(N);
    Matrix M = allocateMatrix(d + 1, d + 1);
    for (std::size_t i = 0; i < cols; ++i)
        for (std::size_t j = 0; j < cols; ++j)
            M[i][j] = S[i + j];
    luDecompose(M, d + 1, m_lower, m_upper);
    // The normal equations have the condition of the powers squared; that
    // of the powers of (x - m) / spread (scaled to [-1, 1] exactly) is told.
    if (m_spread > 0 && std::isfinite(m_spread)) {
        const double r = 1.0 / (m_spread * scale);
        Matrix scaled = M;
        for (std::size_t i = 0; i < cols; ++i)
            for (std::size_t j = 0; j < cols; ++j)
                scaled[i][j] *= std::pow(r, static_cast<double>(i + j));
        Matrix lower, upper;
        luDecompose(scaled, d + 1, lower, upper);
        m_condition = std::sqrt(conditionOf(scaled, lower, upper, d + 1));
    }
    // Up to cubics the normal equations serve at any condition (refined by
    // the passes of a fit); above, only where their rounding leaves a solve
    // off by less than a millionth of itself (a condition of the powers up
    // to about 7e4: order 13 over evenly spread x), so that four passes
    // refined by the gradient come to exact least squares: else the QR
    // factorisation, whose precision does not suffer the square.
    constexpr double eps = std::numeric_limits<double>::epsilon();
    if (d <= 3 || m_condition * m_condition * eps <= 1e-6)
        return;
    m_lower.clear();
    m_upper.clear();
    m_condition = std::numeric_limits<double>::infinity();
    factorQR(points, xScale);
}

void PolynomialFitter::factorQR(const double* points, double xScale)
{
    const std::size_t N = m_n;
    const double m = m_mean;
    const std::size_t cols = static_cast<std::size_t>(m_d) + 1;
    // Householder QR of the Vandermonde matrix in the scaled variable
    // v = (x - m) / scale, whose columns stay of comparable size, so high
    // orders keep their precision.
    m_scale = m_spread > 0 && std::isfinite(m_spread) ? m_spread : 1.0;
    // Column-major N x cols, every value written below (not cleared first:
    // for a million points that took as long as the factorisation).
    m_qr.reset(new double[N * cols]);
    double* const A = m_qr.get();
    kro::parallelForRanges(
        N, kRange,
        [&](std::size_t first, std::size_t last) {
            // A column at a time: v^j = v^(j - 1) v, written in order.
            for (std::size_t i = first; i < last; ++i)
                A[i] = 1.0;
            if (cols > 1)
                for (std::size_t i = first; i < last; ++i)
                    A[N + i] = (points[2 * i] * xScale - m) / m_scale;
            for (std::size_t j = 2; j < cols; ++j)
                for (std::size_t i = first; i < last; ++i)
                    A[j * N + i] = A[(j - 1) * N + i] * A[N + i];
        },
        m_cancel, threadsForPass(N, cols));
    m_head.assign(cols, 0.0);
    m_uu.assign(cols, 0.0);
    const std::size_t steps = std::min(N, cols);
    for (std::size_t j = 0; j < steps; ++j) {
        stopIfCancelled();
        double* col = A + j * N;
        const double norm = columnNorm(col + j, N - j);
        if (norm == 0.0)
            continue;
        const double alpha = col[j] > 0 ? -norm : norm;
        // The reflector u = col(j..) - alpha e_j, applied as I - 2 u u' / u'u.
        col[j] -= alpha;
        double uu = 0.0;
        for (std::size_t i = j; i < N; ++i)
            uu += col[i] * col[i];
        m_head[j] = col[j];
        m_uu[j] = uu;
        // Each column on its own: the same bits on one core and on many.
        kro::parallelFor(
            cols - j - 1, [&](std::size_t k) { reflect(j, A + (j + 1 + k) * N); }, m_cancel,
            threadsForPass(N - j, cols - j - 1));
        // The reflector stays below the diagonal, its first value in
        // m_head; R(j, j) takes its place.
        col[j] = alpha;
    }
    // ||R||_F ||R^-1||_F, R^-1 a column at a time.
    if (N < cols)
        return;
    double squares = 0.0, inverseSquares = 0.0;
    std::vector<double> unit(cols, 0.0);
    for (std::size_t c = 0; c < cols; ++c) {
        for (std::size_t r = 0; r <= c; ++r)
            squares += A[c * N + r] * A[c * N + r];
        unit[c] = 1.0;
        for (double v : backSubstitute(unit.data()))
            inverseSquares += v * v;
        unit[c] = 0.0;
    }
    const double condition = std::sqrt(squares) * std::sqrt(inverseSquares);
    if (std::isfinite(condition))
        m_condition = condition;
}

void PolynomialFitter::stopIfCancelled() const
{
    if (m_cancel && m_cancel->load(std::memory_order_relaxed))
        throw FitCancelled();
}

void PolynomialFitter::reflect(std::size_t j, double* target) const
{
    const double* col = m_qr.get() + j * m_n;
    double dot = m_head[j] * target[j];
    for (std::size_t i = j + 1; i < m_n; ++i)
        dot += col[i] * target[i];
    const double f = 2.0 * dot / m_uu[j];
    target[j] -= f * m_head[j];
    for (std::size_t i = j + 1; i < m_n; ++i)
        target[i] -= f * col[i];
}

double PolynomialFitter::solve(const std::vector<double>& points, std::vector<double>& centred, double yShift) const
{
    stopIfCancelled();
    const std::size_t N = m_n;
    const int size = m_d + 1;
    const std::size_t cols = static_cast<std::size_t>(size);
    const double m = m_mean;
    std::vector<double> c;
    if (normalEquations()) {
        // r[j] = sum of u^j y.
        std::vector<double> r(cols, 0.0);
        for (std::size_t i = 0; i < N; ++i) {
            const double u = points[2 * i] - m;
            double p = points[2 * i + 1] - yShift;
            r[0] += p;
            for (std::size_t k = 1; k < cols; ++k) {
                p *= u;
                r[k] += p;
            }
        }
        solveGradient(r, c);
    } else {
        // Q' y by the reflectors, then back substitution with R (the upper
        // triangle of the factored matrix).
        std::vector<double> r(N);
        for (std::size_t i = 0; i < N; ++i)
            r[i] = points[2 * i + 1] - yShift;
        for (std::size_t j = 0; j < std::min(N, cols); ++j)
            if (m_uu[j] != 0.0)
                reflect(j, r.data());
        c.assign(cols, std::numeric_limits<double>::quiet_NaN());
        if (N >= cols)
            c = backSubstitute(r.data());
        toCentred(c);
    }
    centred = std::move(c);
    return m;
}

std::vector<double> PolynomialFitter::backSubstitute(const double* rhs) const
{
    const std::size_t N = m_n;
    const std::size_t cols = static_cast<std::size_t>(m_d) + 1;
    const double* const A = m_qr.get();
    std::vector<double> c(cols);
    for (std::size_t j = cols; j-- > 0;) {
        double s = rhs[j];
        for (std::size_t k = j + 1; k < cols; ++k)
            s -= A[k * N + j] * c[k];
        c[j] = s / A[j * N + j];
    }
    return c;
}

void PolynomialFitter::toCentred(std::vector<double>& c) const
{
    double f = 1.0;
    for (double& v : c) {
        v /= f;
        f *= m_scale;
    }
}

void PolynomialFitter::solveGradient(const std::vector<double>& gradient, std::vector<double>& centred) const
{
    stopIfCancelled();
    if (normalEquations()) {
        // In v = u 2^e the gradient is g(k) 2^(k e), and the coefficient of
        // v^k that of u^k over 2^(k e).
        const int size = m_d + 1;
        std::vector<double> g(gradient.begin(), gradient.begin() + size);
        for (int k = 0; k < size; ++k)
            g[k] = std::ldexp(g[k], k * m_exponent);
        luSolve(m_lower, m_upper, g, size, centred);
        for (int k = 0; k < size; ++k)
            centred[k] = std::ldexp(centred[k], k * m_exponent);
        return;
    }
    // R'R c = g in the scaled variable, whose gradient is g(k) / scale^k:
    // forward with R', back with R.
    const std::size_t N = m_n;
    const std::size_t cols = static_cast<std::size_t>(m_d) + 1;
    const double* const A = m_qr.get();
    std::vector<double> h(cols);
    double f = 1.0;
    for (std::size_t j = 0; j < cols; ++j) {
        double s = gradient[j] / f;
        for (std::size_t k = 0; k < j; ++k)
            s -= A[j * N + k] * h[k];
        h[j] = s / A[j * N + j];
        f *= m_scale;
    }
    centred = backSubstitute(h.data());
    toCentred(centred);
}

double polynomialFit(const std::vector<double>& points, std::vector<double>& centred, std::vector<double>& plain,
                     int d)
{
    std::vector<double> c;
    const double m = PolynomialFitter(points, d).solve(points, c);
    centred = c;
    const int size = d + 1;
    // Powers of x by the binomial theorem: plain(j) = sum_k c(k) C(k,j) (-m)^(k-j).
    Matrix binom = allocateMatrix(size, size);
    for (int k = 0; k < size; ++k) {
        binom[k][0] = 1.0;
        for (int j = 1; j <= k; ++j)
            binom[k][j] = binom[k - 1][j - 1] + (j < k ? binom[k - 1][j] : 0.0);
    }
    plain.assign(static_cast<std::size_t>(size), 0.0);
    for (int j = 0; j < size; ++j) {
        double s = c[j];
        for (int k = j + 1; k < size; ++k) {
            const double sign = ((k - j) % 2) ? -1.0 : 1.0;
            s += c[k] * binom[k][j] * sign * std::pow(m, k - j);
        }
        plain[j] = s;
    }
    return m;
}

void quadraticFit(const std::vector<double>& points, std::vector<double>& coeffs)
{
    std::vector<double> centred;
    polynomialFit(points, centred, coeffs, 2);
}

namespace {
bool finiteValue(double v) { return std::fabs(v) <= std::numeric_limits<double>::max(); }

// Edge k = lo + k * width, k = 0 .. n - 1, and the top edge hi itself (lo <
// hi, both finite). Where hi - lo does not fit in a double the edges are
// built from halves.
std::vector<double> binEdges(double lo, double hi, std::size_t n)
{
    std::vector<double> edge(n + 1);
    const double width = (hi - lo) / static_cast<double>(n);
    const double halfWidth = (0.5 * hi - 0.5 * lo) / static_cast<double>(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double kd = static_cast<double>(k);
        edge[k] = finiteValue(width) ? lo + kd * width : 2.0 * (0.5 * lo + kd * halfWidth);
    }
    edge[n] = hi;
    return edge;
}

// The centre of the bin between edges a and b: half the width up from a
// (between subnormal edges 1 and 5 steps up, 3 steps up, where 0.5 a + 0.5 b
// gives 2), from halves where the width overflows.
double binCentre(double a, double b)
{
    const double width = b - a;
    return finiteValue(width) ? a + 0.5 * width : 0.5 * a + 0.5 * b;
}

// Whether the bins between the edges are what they stand for: each as wide
// as the range over n, and its centre where the range over n puts it (lo
// plus k + 1/2 widths), to within a quarter of that width. Centres placed
// in the middle of edges that are themselves rounded (1e15 + k / 8 in 25
// bins) can be off by more. Not so where a bin spans only a few of the doubles between
// lo and hi (5e-324 to 2.5e-323 in 3 bins: edges 1, 2, 3 and 5 steps of
// 5e-324; in 4 bins of one step, centres that are no double). Measured on
// the edges and centres scaled by a power of two into [-1, 1], where every
// step between them is a normal number. A range wider than the largest
// double leaves room enough for any count of bins, and one bin is taken as
// it comes.
bool equalBins(const std::vector<double>& edge, double lo, double hi, std::size_t n)
{
    if (n <= 1 || !finiteValue((hi - lo) / static_cast<double>(n)))
        return true;
    const double scale = kro::scaleFor(std::max(std::fabs(lo), std::fabs(hi)));
    const double width = (hi * scale - lo * scale) / static_cast<double>(n);
    const double slack = 0.25 * width;
    for (std::size_t k = 0; k < n; ++k) {
        const double a = edge[k] * scale, b = edge[k + 1] * scale;
        const double centre = binCentre(edge[k], edge[k + 1]) * scale;
        const double wanted = lo * scale + (static_cast<double>(k) + 0.5) * width;
        if (!(std::fabs((b - a) - width) <= slack) || !(std::fabs(centre - wanted) <= slack))
            return false;
    }
    return true;
}

std::string shortest(double v)
{
    char buf[32];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

[[noreturn]] void throwTooNarrow(double lo, double hi, int bins)
{
    throw std::runtime_error("The y values from " + shortest(lo) + " to " + shortest(hi)
                             + " lie too close together for " + std::to_string(bins)
                             + " bins of equal width; choose fewer bins.");
}
} // namespace

void requireEqualBins(double lo, double hi, int bins)
{
    if (hi < lo)
        std::swap(lo, hi);
    if (bins <= 1 || !(hi > lo) || !finiteValue(lo) || !finiteValue(hi) || bins > kMaxHistogramBins)
        return;
    const std::size_t n = static_cast<std::size_t>(bins);
    if (!equalBins(binEdges(lo, hi, n), lo, hi, n))
        throwTooNarrow(lo, hi, bins);
}

void histogram(const std::pair<std::pair<double, double>, std::pair<double, double>>& range,
               const std::vector<double>& points, std::vector<double>& out, int bins)
{
    if (bins <= 0)
        return;
    if (bins > kMaxHistogramBins)
        throw std::runtime_error("A histogram may have at most " + std::to_string(kMaxHistogramBins)
                                 + " bins; " + std::to_string(bins) + " were asked for.");
    double lo = range.first.second;
    double hi = range.second.second;
    if (hi < lo)
        std::swap(lo, hi);
    const std::size_t nPoints = points.size() / 2;
    const auto finite = [](double y) { return finiteValue(y); };
    // All values equal (or no usable range): one bin holds every value.
    if (!(hi > lo) || !finite(lo) || !finite(hi)) {
        long long count = 0;
        for (std::size_t i = 0; i < nPoints; ++i)
            count += finite(points[2 * i + 1]);
        out.push_back(finite(lo) ? lo : 0.0);
        out.push_back(static_cast<double>(count));
        return;
    }

    const std::size_t n = static_cast<std::size_t>(bins);
    const std::vector<double> edge = binEdges(lo, hi, n);
    if (!equalBins(edge, lo, hi, n))
        throwTooNarrow(lo, hi, bins);
    const double halfWidth = (0.5 * hi - 0.5 * lo) / static_cast<double>(n);

    // Bin k holds edge[k] <= y < edge[k + 1]; the last bin also holds hi.
    // Values below lo count in the first bin, values above hi in the last.
    // The bin is first estimated from the value and then checked against
    // its two edges, so the edges alone decide; a value the estimate misses
    // finds its bin by a binary search over the inner edges.
    const double halfLo = 0.5 * lo;
    const double perHalf = 1.0 / halfWidth;
    const double* inner = edge.data() + 1;
    std::vector<long long> count(n, 0);
    for (std::size_t i = 0; i < nPoints; ++i) {
        const double y = points[2 * i + 1];
        if (!finite(y))
            continue;
        const double t = (0.5 * y - halfLo) * perHalf;
        std::size_t k = t >= 1.0 ? (t < static_cast<double>(n) ? static_cast<std::size_t>(t) : n - 1) : 0;
        if ((k > 0 && y < edge[k]) || (k + 1 < n && !(y < edge[k + 1])))
            k = static_cast<std::size_t>(std::upper_bound(inner, inner + (n - 1), y) - inner);
        ++count[k];
    }
    out.reserve(out.size() + 2 * n);
    for (std::size_t k = 0; k < n; ++k) {
        out.push_back(binCentre(edge[k], edge[k + 1]));
        out.push_back(static_cast<double>(count[k]));
    }
}

double histogramBinWidth(double lo, double hi, int bins)
{
    if (bins <= 0)
        return 0.0;
    if (hi < lo)
        std::swap(lo, hi);
    const double top = std::numeric_limits<double>::max();
    if (!(hi > lo) || !(std::fabs(lo) <= top) || !(std::fabs(hi) <= top)) {
        const double v = std::fabs(lo) <= top ? lo : 0.0;
        return (v + 0.5 != v && v - 0.5 != v) ? 1.0 : std::fabs(v) * 1e-6;
    }
    const double width = (hi - lo) / static_cast<double>(bins);
    return std::isfinite(width) ? width : 2.0 * ((0.5 * hi - 0.5 * lo) / static_cast<double>(bins));
}
