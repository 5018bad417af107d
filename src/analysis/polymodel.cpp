#include "analysis/polymodel.h"

#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/compensatedsum.h"
#include "core/polyfit.h"

double PolynomialModel::operator()(double x) const
{
    const bool scaled = !scaledCentred.empty();
    const std::vector<double>& c = scaled ? scaledCentred : centred;
    const double u = scaled ? x * xScale - scaledT : x - t;
    double f = 0.0;
    for (std::size_t i = c.size(); i-- > 0;)
        f = f * u + c[i];
    return scaled ? f / yScale : f;
}

namespace {
std::string powerName(std::size_t i)
{
    return i == 0 ? std::string("The constant term") : i == 1 ? std::string("The coefficient of x")
                                                               : "The coefficient of x^" + std::to_string(i);
}

// c times 2^e, the coefficient of x^i of the unscaled polynomial; refused
// where it is no number, or where the scaling back takes it past the
// largest double or below the smallest one of full precision.
double unscaled(double c, int e, std::size_t i)
{
    const std::string advice = " at this scale of x and y; x or y in other units, nearer to 1 (\"mulx\", "
                               "\"mul\"), can be fitted.";
    if (!std::isfinite(c))
        throw std::invalid_argument(powerName(i) + " of the fitted polynomial is no number.");
    const double v = std::ldexp(c, e);
    if (!std::isfinite(v))
        throw std::invalid_argument(powerName(i) + " of the fitted polynomial lies beyond the largest number" + advice);
    if (std::fabs(v) < std::numeric_limits<double>::min() && std::fabs(c) >= std::numeric_limits<double>::min())
        throw std::invalid_argument(powerName(i)
                                    + " of the fitted polynomial lies below the smallest number of full precision"
                                    + advice);
    return v;
}
} // namespace

PolynomialModel fitPolynomial(const std::vector<double>& points, int n)
{
    std::vector<double> work;
    work.reserve(points.size());
    std::vector<double> xs;
    double largestX = 0.0, largestY = 0.0;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        if (std::isfinite(points[i]) && std::isfinite(points[i + 1])) {
            work.push_back(points[i]);
            work.push_back(points[i + 1]);
            xs.push_back(points[i]);
            largestX = std::max(largestX, std::fabs(points[i]));
            largestY = std::max(largestY, std::fabs(points[i + 1]));
        }
    }
    std::sort(xs.begin(), xs.end());
    const auto distinct = std::unique(xs.begin(), xs.end()) - xs.begin();
    if (n < 1 || distinct < n + 1)
        throw std::invalid_argument("A polynomial of order " + std::to_string(n) + " needs at least "
                                    + std::to_string(n + 1) + " points with different x; the curve has "
                                    + std::to_string(distinct) + ".");

    // Scaled, no sum of powers of x or of products with y overflows or
    // underflows, and no digit changes (but of subnormal values, which are
    // then far below the largest).
    PolynomialModel m;
    m.order = n;
    m.xScale = kro::scaleFor(largestX);
    m.yScale = kro::scaleFor(largestY);
    for (std::size_t i = 0; i + 1 < work.size(); i += 2) {
        work[i] *= m.xScale;
        work[i + 1] *= m.yScale;
    }
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    m.scaledCentred.assign(size, 0.0);
    std::vector<double> scaledPlain(size, 0.0);
    std::vector<double> centred, plain;
    double t = 0.0;
    for (int pass = 0; pass < 4; ++pass) {
        t = polynomialFit(work, centred, plain, n);
        PolynomialModel step;
        step.t = t;
        step.centred = centred;
        for (std::size_t i = 0; i + 1 < work.size(); i += 2)
            work[i + 1] -= step(work[i]);
        for (std::size_t i = 0; i < size; ++i) {
            m.scaledCentred[i] += centred[i];
            scaledPlain[i] += plain[i];
        }
    }
    // Back to the units of x and y: the coefficient of x^i takes
    // xScale^i / yScale.
    const int ex = std::ilogb(m.xScale), ey = std::ilogb(m.yScale);
    m.scaledT = t;
    m.t = t / m.xScale;
    m.centred.resize(size);
    m.plain.resize(size);
    // From the highest power down, so that a refusal names the one that
    // matters most.
    for (std::size_t i = size; i-- > 0;) {
        const int e = static_cast<int>(i) * ex - ey;
        m.plain[i] = unscaled(scaledPlain[i], e, i);
        m.centred[i] = std::ldexp(m.scaledCentred[i], e);
    }
    return m;
}

QString polynomialEquation(int id, const PolynomialModel& model, bool removed)
{
    // Each coefficient as the shortest text that reads back as exactly that
    // double: far from x = 0 the terms cancel, and fewer digits would give
    // an equation that no longer evaluates to the fitted values.
    auto g = [](double v) {
        char buf[64];
        const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v + 0.0);
        return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
    };
    const int n = model.order;
    const std::vector<double>& D = model.plain;
    QString text = QCoreApplication::translate("Plotter", "C%1: %2olynomial equation: f(x) = ")
                       .arg(id + 1)
                       .arg(removed ? QStringLiteral("Removed p") : QStringLiteral("P"));
    if (n == 1)
        text += g(D[1]) + QLatin1Char('x');
    else
        text += g(D[n]) + QStringLiteral("x^") + QString::number(n);
    for (int k = n - 1; k >= 0; --k) {
        text += D[k] < 0 ? QStringLiteral(" - ") + g(std::fabs(D[k])) : QStringLiteral(" + ") + g(D[k]);
        if (k >= 1)
            text += QLatin1Char('x');
        if (k >= 2)
            text += QLatin1Char('^') + QString::number(k);
    }
    return text;
}
