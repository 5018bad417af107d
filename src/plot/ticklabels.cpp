#include "plot/ticklabels.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ticklabels {

QString formatNumber(double v, char format, int precision)
{
    return QString::number(v, format, std::max(precision, 0));
}

namespace {

constexpr int kMaxDecimals = 40;

// The decimals search shared by the x labels and both y formats: for each
// tick, p grows while the texts of the tick and the next one (with p + 1
// decimals) agree once their last character is dropped; the tick's label
// takes p + labelExtra decimals; p drops by one before the next search, so
// it never shrinks from one tick to the next.
template <typename Visit>
int searchDecimals(const AxisTicks& t, char format, int labelExtra, Visit visit)
{
    int p = -1;
    for (int i = 0; i <= t.count; ++i) {
        if (i < t.count) {
            QString a, b;
            while (a.chopped(a.isEmpty() ? 0 : 1) == b.chopped(b.isEmpty() ? 0 : 1) && p < kMaxDecimals) {
                ++p;
                a = formatNumber(t.value(i), format, p + 1);
                b = formatNumber(t.value(i + 1), format, p + 1);
            }
        }
        if (p >= kMaxDecimals)
            p = 3;
        visit(i, formatNumber(t.value(i), format, p + labelExtra));
        if (i + 1 < t.count)
            --p;
    }
    return p;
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
    QString longestF, longestE;
    // Fixed notation runs out of decimals for the smallest numbers (ticks
    // 1e-321 apart): its labels would all read 0.000.
    QString lastF;
    bool fixedTellsApart = true;
    const int pf = searchDecimals(t, 'f', 0, [&](int i, const QString& s) {
        if (s.size() > longestF.size())
            longestF = s;
        if (i > 0 && s == lastF)
            fixedTellsApart = false;
        lastF = s;
    });
    const int pe = searchDecimals(t, 'e', 1, [&](int, const QString& s) {
        if (s.size() > longestE.size())
            longestE = s;
    });
    if (fixedTellsApart && longestF.size() < longestE.size()) {
        out.format = 'f';
        out.precision = std::max(pf, 0);
        out.longest = longestF;
    } else {
        out.format = 'e';
        out.precision = std::max(pe + 1, 0);
        out.longest = longestE;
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
        labels << formatNumber(t.value(i), 'e', f.precision);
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
