/*
 * Checks stored settings against a table in which each key has a kind, least and most values, and
 * a fallback. storedInteger, storedReal and storedFlag turn a stored value into a number or a flag
 * only when it parses and, for a key in the table, lies in that key's range. whyUnusable puts into
 * words the rule a value broke. unusableSettingsNotice runs the whole table against a QSettings
 * and builds one warning that names each unusable value and the default used in its place.
 */
#include "core/settingranges.h"

#include "core/plotoptions.h"

#include <QCoreApplication>
#include <QSettings>

#include <cfloat>
#include <climits>
#include <cmath>
#include <iterator>

namespace {

using K = SettingKind;

// The table's bound for values whose reader takes any non-negative int (slide, smooth).
constexpr double kIntMax = INT_MAX;

// The ranges are those of the settings page and of the commands that set
// the same values; where neither bounds a value, the range is what its
// reader can take.
constexpr SettingRange kRanges[] = {
    {"adevinterval", K::Choice, 0, 8, 1},  // Octave 1, Decade 2, Many Tau 4, All Tau 8
    {"adevstatistic", K::Integer, 0, 63, 1},  // six statistics, one bit each
    {"autoconvertmjdlive", K::Flag, 0, 1, 1},
    {"backgroundcolor", K::Colour, INT_MIN, UINT_MAX, 0xFFFFFF},
    {"backgroundimagestyle", K::Flag, 0, 1, 0},
    {"barfloor", K::Real, -DBL_MAX, DBL_MAX, DBL_MAX},
    {"bordercolor", K::Colour, INT_MIN, UINT_MAX, 0xF0F0F0},
    {"doduvurede", K::Flag, 0, 1, 0},
    {"gridlinecolor", K::Colour, INT_MIN, UINT_MAX, 0xC0C0C0},
    {"height", K::Integer, 0, kMaxStoredHeight, 0},
    {"history", K::Integer, kMinHistoryEntries, kMaxHistoryEntries, 30},
    {"imgborder", K::Flag, 0, 1, 0},
    {"imgqual", K::Integer, 0, 2, 0},  // High, Medium, Low
    {"linewidth", K::Integer, -1, kMaxLineWidth, -1},
    {"noline", K::Flag, 0, 1, 0},
    {"nooverlay", K::Flag, 0, 1, 0},
    {"pers", K::Flag, 0, 1, 1},
    {"pntrad", K::Integer, kMinPointRadius, kMaxPointRadius, 5},
    {"pnts", K::Flag, 0, 1, 0},
    {"quickstart", K::Flag, 0, 1, 1},
    {"slide", K::Integer, -1, kIntMax, -1},
    {"smooth", K::Integer, 0, kIntMax, 0},
    {"sort", K::Flag, 0, 1, 0},
    {"tickfontcolor", K::Colour, INT_MIN, UINT_MAX, 0x000000},
    {"tickfontsize", K::Integer, kMinFontSize, kMaxFontSize, 9},
    {"titlefontsize", K::Integer, kMinFontSize, kMaxFontSize, 18},
    {"useshorttitles", K::Flag, 0, 1, 0},
    {"verbose", K::Flag, 0, 1, 0},
    {"width", K::Integer, 0, kMaxStoredWidth, 0},
    {"xaxisfontsize", K::Integer, kMinFontSize, kMaxFontSize, 14},
    {"xoffset", K::Flag, 0, 1, 0},
    {"yaxisfontsize", K::Integer, kMinFontSize, kMaxFontSize, 14},
    {"yoffset", K::Flag, 0, 1, 0},
};

// Zero, or a single set bit no larger than most: with most 8, 4 passes (4 & 3 is 0), 6 fails (6 &
// 5 is 4), and 16 fails as too large.
bool isChoice(qint64 v, double most) { return v == 0 || (v > 0 && v <= most && (v & (v - 1)) == 0); }

bool inRange(const SettingRange& r, qint64 v)
{
    if (r.kind == K::Choice)
        return isChoice(v, r.most);
    // Compared as doubles so the table's double bounds, such as a colour's UINT_MAX, need no cast;
    // whole numbers up to 2^53 compare exactly.
    return double(v) >= r.least && double(v) <= r.most;
}

std::optional<qint64> wholeNumber(const QVariant& stored)
{
    // A list is never taken as a number, whatever its items hold.
    if (!stored.isValid() || stored.typeId() == QMetaType::QStringList)
        return std::nullopt;
    bool ok = false;
    // Text such as "12" parses; "abc" fails the conversion and gives nullopt.
    const qint64 v = stored.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

QString tr(const char* text) { return QCoreApplication::translate("Settings", text); }

// A stored text as the notice shows it: on one line, and short.
QString shownValue(const QVariant& stored)
{
    // A list is shown with all its items, joined, so the notice names what was stored.
    QString text = stored.typeId() == QMetaType::QStringList ? stored.toStringList().join(QStringLiteral(", "))
                                                             : stored.toString();
    text = text.simplified();
    constexpr int kShown = 40;
    // With 50 characters stored, the first 40 are shown and "..." is added.
    if (text.size() > kShown)
        text = text.left(kShown) + QStringLiteral("...");
    return text;
}

QString defaultText(const SettingRange& r)
{
    switch (r.kind) {
    case K::Flag: return r.fallback != 0 ? QStringLiteral("true") : QStringLiteral("false");
    // Seventeen significant digits print a double so it reads back exactly, so DBL_MAX is shown
    // whole.
    case K::Real: return QString::number(r.fallback, 'g', 17);
    default: return QString::number(qint64(r.fallback));
    }
}

} // namespace

const SettingRange* settingRangesBegin() { return std::begin(kRanges); }
const SettingRange* settingRangesEnd() { return std::end(kRanges); }

const SettingRange* settingRange(QStringView key)
{
    // Linear, case-sensitive scan; a key not in the table gives nullptr.
    for (const SettingRange& r : kRanges)
        if (key == QLatin1String(r.key))
            return &r;
    return nullptr;
}

std::optional<qint64> storedInteger(QStringView key, const QVariant& stored)
{
    const std::optional<qint64> v = wholeNumber(stored);
    const SettingRange* range = settingRange(key);
    // A key with no range keeps its parsed value unbounded; only a range can refuse it.
    if (v && range && !inRange(*range, *v))
        return std::nullopt;
    return v;
}

std::optional<double> storedReal(QStringView key, const QVariant& stored)
{
    if (!stored.isValid() || stored.typeId() == QMetaType::QStringList)
        return std::nullopt;
    bool ok = false;
    const double v = stored.toDouble(&ok);
    // "inf" and "nan" parse as doubles but are refused, even where the range is ±DBL_MAX.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    const SettingRange* range = settingRange(key);
    if (range && (v < range->least || v > range->most))
        return std::nullopt;
    return v;
}

std::optional<bool> storedFlag(const QVariant& stored)
{
    if (!stored.isValid())
        return std::nullopt;
    // A stored bool is taken as it is; text is trimmed and lowercased first, so " Yes " counts as
    // true.
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (stored.typeId() == QMetaType::QStringList)
        return std::nullopt;
    const QString text = stored.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes") || text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("no") || text == QLatin1String("off"))
        return false;
    bool ok = false;
    const double number = text.toDouble(&ok);
    // Any other number counts as true unless it is zero ("0.0" is false); NaN has no truth value
    // and is refused.
    if (ok && !std::isnan(number))
        return number != 0;
    return std::nullopt;
}

QString whyUnusable(const SettingRange& r, const QVariant& stored)
{
    const QString key = QString::fromLatin1(r.key);
    switch (r.kind) {
    case K::Integer:
        if (storedInteger(key, stored))
            return QString();
        return tr("must be a whole number from %1 to %2").arg(qint64(r.least)).arg(qint64(r.most));
    case K::Choice: {
        if (storedInteger(key, stored))
            return QString();
        QStringList allowed{QStringLiteral("0")};
        // Lists the powers of two up to most: with most 8 this gives 0, 1, 2, 4, 8, and the last
        // is split off so the text reads "must be 0, 1, 2, 4 or 8".
        for (qint64 v = 1; v <= r.most; v *= 2)
            allowed << QString::number(v);
        const QString last = allowed.takeLast();
        return tr("must be %1 or %2").arg(allowed.join(QStringLiteral(", ")), last);
    }
    case K::Real:
        return storedReal(key, stored) ? QString() : tr("must be a finite number");
    case K::Colour:
        if (storedInteger(key, stored))
            return QString();
        return tr("must be a colour number from %1 to %2").arg(qint64(r.least)).arg(qint64(r.most));
    case K::Flag: return storedFlag(stored) ? QString() : tr("must be true or false");
    }
    // Reached only for a kind the switch does not name, which then counts as usable.
    return QString();
}

QString unusableSettingsNotice(const QSettings& settings)
{
    QStringList lines;
    for (const SettingRange& r : kRanges) {
        const QString key = QString::fromLatin1(r.key);
        const QVariant stored = settings.value(key);
        // A key that is absent takes its default without a word.
        if (!stored.isValid())
            continue;
        const QString why = whyUnusable(r, stored);
        if (!why.isEmpty())
            lines << tr("%1=%2 (%3; the default %4 is used)").arg(key, shownValue(stored), why, defaultText(r));
    }
    if (lines.isEmpty())
        return QString();
    // The console does not wrap its lines: the path goes on a line of its
    // own, whole, and each setting on one of its own.
    return tr("Warning: Settings in\n%1\nthat the program cannot use were ignored:\n%2")
        .arg(settings.fileName(), lines.join(QLatin1Char('\n')));
}
