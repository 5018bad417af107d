#include "analysis/statstable.h"

#include "core/specialsymbols.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace statstable {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Plotter", text); }

// General notation with statisticPrecision(v) digits, or `least` if more.
QString general(double v, int least = 0)
{
    return QString::asprintf("%.*g", std::max(statisticPrecision(v), least), v);
}

// The significant digits a number's text shows: from its first digit that
// is not 0 to its last digit before any exponent.
int significantDigits(const QString& text)
{
    int digits = 0;
    bool started = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            break;
        if (!c.isDigit())
            continue;
        started = started || c != QLatin1Char('0');
        digits += started;
    }
    return digits;
}

// A text shows its value when it reads back as that very double or holds
// at least six significant digits of it.
bool shows(const QString& text, double v)
{
    bool ok = false;
    const double back = text.toDouble(&ok);
    return (ok && back == v) || significantDigits(text) >= 6;
}

// Fixed notation with the column's decimals where that shows the value,
// general notation otherwise (0.0000 would hide a peak-to-peak of 2e-5), and
// for values with more whole digits than a double holds (1e308 would take
// 309 digits, where general notation writes 1e+308).
QString fixedWhereItShows(double v, int decimals)
{
    if (!std::isfinite(v) || std::fabs(v) >= 1e17)
        return general(v);
    const QString text = QString::number(v, 'f', decimals);
    return shows(text, v) ? text : general(v);
}

// Texts of two different numbers that read back as the same number.
bool alike(double a, const QString& ta, double b, const QString& tb)
{
    return a != b && std::isfinite(a) && std::isfinite(b) && ta.toDouble() == tb.toDouble();
}

// Where two of the values differ but their texts read alike, those texts get
// more digits, up to the 17 that tell every two doubles apart.
constexpr int kGroup = 4; // Min, Max, Mean, Median
void tellApart(const double (&values)[kGroup], QString (&texts)[kGroup])
{
    // (Two rounds at 17 digits: a text made exact may meet one that was not.)
    for (int digits = 7; digits <= 19; ++digits) {
        bool more[kGroup] = {};
        bool any = false;
        for (int i = 0; i < kGroup; ++i)
            for (int j = i + 1; j < kGroup; ++j)
                if (alike(values[i], texts[i], values[j], texts[j]))
                    more[i] = more[j] = any = true;
        if (!any)
            return;
        for (int i = 0; i < kGroup; ++i)
            if (more[i])
                texts[i] = general(values[i], std::min(digits, 17));
    }
}

// Which cells take values that are no number or infinite, and the curves
// (all but the all-curves row) that hold them; which points Rate and Drift
// left out of their fits; empty when there is nothing to say.
QString nonFiniteNote(const std::vector<Row>& rows)
{
    QStringList held, leftOut;
    bool notNumbers = false, infinite = false;
    for (const Row& r : rows) {
        if (r.curve.startsWith(QLatin1String("All")))
            continue;
        QStringList kinds;
        if (r.notNumbers > 0)
            kinds << (r.notNumbers == 1 ? tr("1 value that is no number (NaN)")
                                        : tr("%1 values that are no number (NaN)").arg(r.notNumbers));
        if (r.infinite > 0)
            kinds << (r.infinite == 1 ? tr("1 infinite value") : tr("%1 infinite values").arg(r.infinite));
        if (!kinds.isEmpty())
            held << tr("curve %1 holds %2").arg(r.curve, kinds.join(tr(" and ")));
        if (r.fitLeftOut > 0)
            leftOut << (r.fitLeftOut == 1 ? tr("1 point of curve %1").arg(r.curve)
                                          : tr("%1 points of curve %2").arg(r.fitLeftOut).arg(r.curve));
        notNumbers = notNumbers || r.notNumbers > 0;
        infinite = infinite || r.infinite > 0;
    }
    if (held.isEmpty() && leftOut.isEmpty())
        return {};
    QString note = held.isEmpty() ? tr("Note:") : tr("Note: %1.").arg(held.join(QStringLiteral("; ")));
    if (notNumbers)
        note += tr(" Min, Max, Pk-Pk and Median leave values that are no number out; Mean and Stdev take every "
                   "value, so a curve holding one gives nan there.");
    if (infinite)
        note += tr(" Infinite values count in every cell but Rate and Drift: Stdev (and the Mean of both signs of "
                   "infinity) gives nan.");
    if (!leftOut.isEmpty())
        note += tr(" Rate and Drift fit the points whose x and y are finite, as poly1 and poly2 do; they left out "
                   "%1.")
                    .arg(leftOut.join(QStringLiteral(", ")));
    // In lines of at most 100 characters, broken between words: the Command
    // Window does not wrap.
    QString wrapped, line;
    for (const QString& word : note.split(QLatin1Char(' '))) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > 100) {
            wrapped += line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return wrapped + line + QLatin1Char('\n');
}

} // namespace

int statisticPrecision(double value)
{
    constexpr int least = 6;
    const QString text = QString::asprintf("%.30g", value);
    const qsizetype p = text.indexOf(QLatin1Char('.'));
    if (p < 0) {
        // A whole number prints in full while its digits are exact (up to
        // 17); larger ones, and non-numbers, get six.
        const int digits = int(std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }));
        return text.contains(QLatin1Char('e')) || digits > 17 ? least : std::max(least, digits);
    }
    // Digits before the point plus 4 (plus 3 for a value written 0.xxx).
    if (p == 1 && text.startsWith(QLatin1Char('0')))
        return std::max(least, int(p) + 3);
    return std::max(least, int(p) + 4);
}

Units rateUnits(const QString& xLabel, const QString& yLabel, double sx, double sy)
{
    const QString xl = xLabel.toLower(), yl = yLabel.toLower();
    QString xWord = replaceSpecialSymbols(QStringLiteral("/deltax"));
    QString yWord = replaceSpecialSymbols(QStringLiteral("/deltay"));
    if (sx != 1 || xl == QLatin1String("seconds") || xl == QLatin1String("s"))
        xWord = QStringLiteral("second");
    if (sy != 1 || yl == QLatin1String("s") || yl == QLatin1String("seconds"))
        yWord = QStringLiteral("seconds");
    return {QStringLiteral("%1/%2").arg(yWord, xWord), QStringLiteral("%1/%2^2").arg(yWord, xWord)};
}

QStringList formatRow(const Row& row)
{
    QStringList cells;
    cells << row.curve;
    if (row.points == 0) {
        // No points: no statistic.
        for (int k = 0; k < 10; ++k)
            cells << QStringLiteral("N/A");
        cells << QStringLiteral("0");
        return cells;
    }
    cells << fixedWhereItShows(row.start, 5) << fixedWhereItShows(row.stop, 5);
    const double m = std::fabs(row.mean);
    const bool fixed = m >= 0.001 && m < 100000;
    auto text = [fixed](double v) { return fixed ? fixedWhereItShows(v, 4) : general(v); };
    const double group[kGroup] = {row.min, row.max, row.mean, row.median};
    QString texts[kGroup];
    for (int k = 0; k < kGroup; ++k)
        texts[k] = text(group[k]);
    tellApart(group, texts);
    for (const QString& t : texts)
        cells << t;
    cells << text(row.max - row.min);
    cells << (row.points > 1 ? general(row.stdev) : QStringLiteral("N/A"));
    for (const std::optional<double>& v : {row.rate, row.drift})
        cells << (v && std::isfinite(*v) ? general(*v) : QStringLiteral("N/A"));
    cells << QString::number(row.points);
    return cells;
}

QString formatTable(const std::vector<Row>& rows, const Units& units)
{
    const QStringList headers = {QStringLiteral("Curve"),
                                 QStringLiteral("Start"),
                                 QStringLiteral("Stop"),
                                 QStringLiteral("Min"),
                                 QStringLiteral("Max"),
                                 QStringLiteral("Mean"),
                                 QStringLiteral("Median"),
                                 QStringLiteral("Pk-Pk"),
                                 QStringLiteral("Stdev"),
                                 tr("Rate (%1)").arg(units.rate),
                                 tr("Drift (%1)").arg(units.drift),
                                 QStringLiteral("Points")};
    const int columns = int(headers.size());
    std::vector<QStringList> cells;
    for (const Row& r : rows)
        cells.push_back(formatRow(r));

    // Each cell spans the widest value of its column plus its two blanks,
    // at least its header plus two.
    std::vector<qsizetype> width(std::size_t(columns), 0);
    for (int k = 0; k < columns; ++k) {
        width[std::size_t(k)] = headers[k].size() + 2;
        for (const QStringList& c : cells)
            width[std::size_t(k)] = std::max(width[std::size_t(k)], c[k].size() + 2);
    }
    QString separator, header;
    for (int k = 0; k < columns; ++k) {
        const qsizetype w = width[std::size_t(k)];
        separator += QLatin1Char('+') + QString(w, QLatin1Char('-'));
        header += QStringLiteral("| ") + headers[k] + QString(w - headers[k].size() - 1, QLatin1Char(' '));
    }
    separator += QStringLiteral("+\n");
    header += QStringLiteral("|\n");

    QStringList lines;
    for (const QStringList& c : cells) {
        QString line;
        for (int k = 0; k < columns; ++k)
            line += QStringLiteral("| ") + c[k] + QString(width[std::size_t(k)] - c[k].size() - 1, QLatin1Char(' '));
        lines << line + QLatin1Char('|');
    }
    return separator + header + separator + lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + separator
           + nonFiniteNote(rows) + QLatin1Char('\n');
}

} // namespace statstable
