#pragma once
// Least-squares polynomial fits with the small dense-matrix toolkit they
// solve with, and the histogram of a curve's y values. Points are
// interleaved x0, y0, x1, y1, ... as in CurveData.
#include <atomic>
#include <cstddef>
#include <exception>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

// rows x cols of doubles, every row of the same length.
using Matrix = std::vector<std::vector<double>>;

// A rows x cols matrix of zeros; a negative count throws std::bad_alloc.
Matrix allocateMatrix(int rows, int cols);
// dest = the cols values of row number row.
void copyMatrixRow(const Matrix& matrix, std::vector<double>& dest, int rows, int cols, int row);
// matrix becomes its cols x rows transpose.
void transposeMatrix(Matrix& matrix, int rows, int cols);
// A = lower * upper: lower triangular with a general diagonal, upper with a
// unit diagonal; no pivoting. lower and upper are n x n on return.
void luDecompose(const Matrix& A, int n, Matrix& lower, Matrix& upper);
// Solves lower * upper * out = rhs for n values.
void luSolve(const Matrix& lower, const Matrix& upper, const std::vector<double>& rhs, int n,
             std::vector<double>& out);
// out = x0, y0, x1, y1, ... up to the shorter of the two arrays.
void interleavePoints(const std::vector<double>& xs, const std::vector<double>& ys, std::vector<double>& out);

// coeffs = the coefficients of 1, x, x^2 of the least-squares parabola.
void quadraticFit(const std::vector<double>& points, std::vector<double>& coeffs);
// Fits a polynomial of order d >= 1. centred(j) is the coefficient of
// (x - m)^j, plain(j) that of x^j; returns the mean m of the x values.
// Orders up to 3 solve the normal equations, higher orders a QR
// factorisation of the Vandermonde matrix in (x - m) scaled to [-1, 1]. A
// singular system is not reported: the coefficients come out non-finite.
double polynomialFit(const std::vector<double>& points, std::vector<double>& centred, std::vector<double>& plain,
                     int d);

// A least-squares polynomial of order d >= 1 over fixed x values, its
// matrix factored once and solved for as many sets of y on those x as
// wanted (a fit refined by fitting what it left over), as polynomialFit
// solves it. Up to cubics, and above where the powers are well conditioned,
// it solves the normal equations in (x - m) scaled by a power of two into
// [-1, 1], their sums taken in one pass over the points on the usable cores
// (in ranges of a fixed size, so the bits do not depend on their number);
// else a QR factorisation of the Vandermonde matrix in (x - m) scaled to
// [-1, 1]. When cancel (if given) is set, the work stops soon, throwing
// FitCancelled.
class PolynomialFitter {
public:
    // Reads the x of points (x0, y0, x1, y1, ...).
    PolynomialFitter(const std::vector<double>& points, int d, const std::atomic<bool>* cancel = nullptr);
    // Reads the x of count points (x0, y0, x1, ...), each taken times
    // xScale (a power of two), with no copy of them.
    PolynomialFitter(const double* points, std::size_t count, double xScale, int d,
                     const std::atomic<bool>* cancel = nullptr);
    // centred(j) is the coefficient of (x - m)^j of the fit to the y of
    // points less yShift, whose x are the ones given; returns m, the mean
    // of the x values.
    double solve(const std::vector<double>& points, std::vector<double>& centred, double yShift = 0.0) const;
    // The correction of the centred coefficients of a fit from its gradient:
    // gradient(k) is the sum over the points of (x - m)^k times what the fit
    // leaves there. The normal equations, solved with the matrix factored
    // here, so that refined by it a fit tends to exact least squares even
    // where the residuals stay large (refined by solve, a fit keeps what the
    // rounding of the matrix makes of those residuals).
    void solveGradient(const std::vector<double>& gradient, std::vector<double>& centred) const;
    // The mean m of the x values.
    double mean() const { return m_mean; }
    // The largest |x - m|.
    double spread() const { return m_spread; }
    // Whether the normal equations are solved (else the QR factors).
    bool normalEquations() const { return !m_qr; }
    // An estimate from above of the condition number of the matrix of the
    // powers of (x - m) scaled to [-1, 1]: infinite where it is singular.
    double condition() const { return m_condition; }

private:
    void stopIfCancelled() const;
    // Solves R c = rhs (its first d + 1 values) with the upper triangle of
    // the factored matrix.
    std::vector<double> backSubstitute(const double* rhs) const;
    // From coefficients of the scaled variable to those of (x - m).
    void toCentred(std::vector<double>& c) const;
    // Applies reflector j of the QR factorisation to target (N values).
    void reflect(std::size_t j, double* target) const;

    // Factors the Vandermonde matrix (the QR path) of the x of points
    // times xScale.
    void factorQR(const double* points, double xScale);

    int m_d;
    std::size_t m_n;
    const std::atomic<bool>* m_cancel;
    double m_mean = 0.0;
    double m_spread = 0.0;
    double m_condition = std::numeric_limits<double>::infinity();
    // The normal equations: the LU factors of the matrix of the sums of
    // v^(i + j), v = (x - m) 2^m_exponent.
    int m_exponent = 0;
    Matrix m_lower, m_upper;
    // Above: the Householder factorisation of the Vandermonde matrix in
    // (x - m) / m_scale, column-major: R on and above the diagonal, the
    // reflectors below it (their first values in m_head, u'u in m_uu).
    double m_scale = 1.0;
    std::unique_ptr<double[]> m_qr;
    std::vector<double> m_head, m_uu;
};

// A fit stopped by its caller.
struct FitCancelled : std::exception {
    const char* what() const noexcept override { return "The fit was cancelled."; }
};

// The largest bin count histogram accepts.
inline constexpr int kMaxHistogramBins = 10'000'000;
// Appends (centre, count) of each of bins equal bins between the y values of
// range.first (lowest) and range.second (highest). Edge k is lo + k * (hi -
// lo) / bins, the last edge hi itself; a y goes into the bin whose two edges
// hold it (lower edge included), hi into the last bin. Finite values above
// hi go into the last bin, below lo into the first; non-finite values are
// not counted. With lo == hi (a constant curve) there is one bin, centred on
// lo. bins <= 0 appends nothing; more than kMaxHistogramBins throws
// std::runtime_error, and so does a range too narrow for bins of equal width
// (requireEqualBins).
void histogram(const std::pair<std::pair<double, double>, std::pair<double, double>>& range,
               const std::vector<double>& points, std::vector<double>& out, int bins);

// Throws std::runtime_error, saying so, where lo and hi lie too close
// together for bins of equal width: where the doubles make some bin's width
// or centre more than a quarter of a width off (a range of a few subnormal
// steps in 25 bins, 1 to 1 + 4 ulp in 3). One bin always fits.
void requireEqualBins(double lo, double hi, int bins);

// The width of the bins histogram builds between lo and hi, for drawing
// each bin as a bar over its whole width. The one bin of a constant curve
// (or of a range that is not finite) is given the width 1, the bin
// [lo - 0.5, lo + 0.5] numpy makes of such data; where 0.5 vanishes
// against lo, a millionth of |lo|. 0 for bins <= 0.
double histogramBinWidth(double lo, double hi, int bins);
