#include "plot/ticklabels.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ticklabels {

QString formatNumber(double v, char format, int precision)
{
    return QString::number(v, format, std::max(precision, 0));
}

double labelValue(const AxisTicks& t, int i)
{
    // first + i * step misses zero by a rounding residue (-0.3 + 3 * 0.1 is
    // 5.6e-17), which the exponent notation would print as it is.
    const double v = t.value(i);
    return std::fabs(v) < std::fabs(t.step) * 1e-9 ? 0.0 : v;
}

namespace {

constexpr int kMaxDecimals = 40;

// Whether two labels read the same up to their last p decimals: the texts
// with p + 1 decimals agree once their last character is dropped. Two ticks
// of opposite signs (one of them is zero) are compared by their size: "-0."
// and "0." differ by the sign alone, and -0.5 must not take 0 decimals.
bool agreeUpTo(double a, double b, char format, int p)
{
    if ((a < 0) != (b < 0)) {
        a = std::fabs(a);
        b = std::fabs(b);
    }
    return formatNumber(a, format, p + 1).chopped(1) == formatNumber(b, format, p + 1).chopped(1);
}

// The decimals search shared by the x labels and both y formats: for each
// tick, p grows while the tick and the next one agree up to p decimals; the
// tick's label takes p + labelExtra decimals; p drops by one before the
// next search, so it never shrinks from one tick to the next.
template <typename Visit>
int searchDecimals(const AxisTicks& t, char format, int labelExtra, Visit visit)
{
    int p = -1;
    for (int i = 0; i <= t.count; ++i) {
        if (i < t.count) {
            do {
                ++p;
            } while (p < kMaxDecimals && agreeUpTo(labelValue(t, i), labelValue(t, i + 1), format, p));
        }
        if (p >= kMaxDecimals)
            p = 3;
        visit(i, formatNumber(labelValue(t, i), format, p + labelExtra));
        if (i + 1 < t.count)
            --p;
    }
    return p;
}

// Every tick in one format and precision: the longest label, and whether
// neighbours read differently.
struct Written {
    QString longest;
    bool apart = true;
};
Written writeAll(const AxisTicks& t, char format, int precision)
{
    Written out;
    QString last;
    for (int i = 0; i <= t.count; ++i) {
        const QString s = formatNumber(labelValue(t, i), format, precision);
        if (s.size() > out.longest.size())
            out.longest = s;
        if (i > 0 && s == last)
            out.apart = false;
        last = s;
    }
    return out;
}

} // namespace

QStringList fixedLabels(const AxisTicks& t, int* decimals)
{
    QStringList labels;
    if (t.count <= 0 || !t.hasStep()) {
        if (t.hasStep() || t.count == 0)
            labels << formatNumber(t.first, 'f', 0);
        if (decimals)
            *decimals = 0;
        return labels;
    }
    const int p = searchDecimals(t, 'f', 0, [&](int, const QString& s) { labels << s; });
    if (decimals)
        *decimals = std::max(p, 0);
    return labels;
}

YFormat chooseYFormat(const AxisTicks& t)
{
    YFormat out;
    if (t.count <= 0 || !t.hasStep()) {
        out.format = 'f';
        out.precision = 0;
        out.longest = formatNumber(t.first, 'f', 0);
        return out;
    }
    // Both notations as every label is drawn: all ticks in the precision the
    // search ends with. Fixed notation wins when its labels tell the ticks
    // apart (they cannot where it runs out of decimals, ticks 1e-321 apart)
    // and are strictly shorter.
    const int pf = std::max(searchDecimals(t, 'f', 0, [](int, const QString&) {}), 0);
    const int pe = std::max(searchDecimals(t, 'e', 1, [](int, const QString&) {}) + 1, 0);
    const Written fixed = writeAll(t, 'f', pf);
    const Written exponent = writeAll(t, 'e', pe);
    if (fixed.apart && fixed.longest.size() < exponent.longest.size()) {
        out.format = 'f';
        out.precision = pf;
        out.longest = fixed.longest;
    } else {
        out.format = 'e';
        out.precision = pe;
        out.longest = exponent.longest;
    }
    return out;
}

QStringList numberLabels(const AxisTicks& t, int* decimals)
{
    QStringList labels = fixedLabels(t, decimals);
    const YFormat f = chooseYFormat(t);
    if (f.format != 'e')
        return labels;
    labels.clear();
    for (int i = 0; i <= t.count; ++i)
        labels << formatNumber(labelValue(t, i), 'e', f.precision);
    return labels;
}

const YFormat& YFormatMemo::of(const AxisTicks& t)
{
    // The labels follow first + i * step for i up to count: the same bits
    // (a zero's sign shows in its label) give the same format.
    auto same = [](double a, double b) { return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b); };
    if (!m_last || !same(m_last->first.first, t.first) || !same(m_last->first.step, t.step) ||
        m_last->first.count != t.count)
        m_last.emplace(t, chooseYFormat(t));
    return m_last->second;
}

int TextWidths::widestLine(const QFontMetrics& fm, const QFont& font, int dpi, const QString& text)
{
    if (dpi != m_dpi || !(font == m_font)) {
        m_font = font;
        m_dpi = dpi;
        m_widths.clear();
    }
    if (const auto found = m_widths.constFind(text); found != m_widths.constEnd())
        return *found;
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    if (m_widths.size() >= 1024)
        m_widths.clear();
    m_widths.insert(text, w);
    return w;
}

QString decadeBase(int sign) { return sign < 0 ? QStringLiteral("-10") : QStringLiteral("10"); }

QString decadeExponent(int d, int sign) { return QString::number(sign < 0 ? -d : d); }

namespace {
// Decade numbers stay far inside an int (a user range may be anything).
bool decadeNumbersFit(double lo, double hi) { return std::fabs(lo) < 1e7 && std::fabs(hi) < 1e7; }
} // namespace

std::vector<int> decadesIn(const AxisRange& r)
{
    std::vector<int> out;
    if (!std::isfinite(r.min) || !std::isfinite(r.max))
        return out;
    const double lo = std::ceil(r.min), hi = std::floor(r.max);
    if (hi - lo > kMaxDecades || !decadeNumbersFit(lo, hi))
        return out;
    for (double d = lo; d <= hi; ++d)
        out.push_back(int(d));
    return out;
}

QStringList decadeLabels(const AxisRange& r, int sign)
{
    QStringList out;
    for (int d : decadesIn(r))
        out << decadeBase(sign) + decadeExponent(d, sign);
    return out;
}

std::vector<LogPosition> logPositions(const AxisRange& r, int sign)
{
    std::vector<LogPosition> out;
    if (!std::isfinite(r.min) || !std::isfinite(r.max) || !(r.max > r.min) || r.max - r.min > kMaxDecades)
        return out;
    // Positive data fill (d, d + 1) above each decade, negative data
    // (d - 1, d) below it: the first and last decades may lie just outside
    // the range and still place positions inside it.
    const double lo = sign < 0 ? std::ceil(r.min) : std::floor(r.min);
    const double hi = sign < 0 ? std::ceil(r.max) : std::floor(r.max);
    if (!decadeNumbersFit(lo, hi))
        return out;
    for (double d = lo; d <= hi; ++d) {
        for (int j = 1; j <= 9; ++j) {
            const double step = std::log10(double(j));
            const double c = sign < 0 ? d - step : d + step;
            if (c >= r.min && c <= r.max)
                out.push_back({c, int(d), j});
        }
    }
    return out;
}

double coarserStep(double step, double userStep)
{
    // stepFor gives the 1-2-5 step at or below its argument: 2.6 times a
    // 1-2-5 step lies just above the next one.
    if (userStep > 0.0)
        return userStep * viewrect_detail::stepFor(std::round(step / userStep) * 2.6);
    return viewrect_detail::stepFor(step * 2.6);
}

bool spansKeepApart(std::vector<std::pair<int, int>> spans, int gap)
{
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first - spans[i - 1].second - 1 < gap)
            return false;
    return true;
}

int shiftInside(int start, int size, int room) { return std::max(0, std::min(start, room - size)); }

} // namespace ticklabels
