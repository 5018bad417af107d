#include "core/curveargpattern.h"

#include "core/exceptions.h"

#include <array>
#include <variant>

namespace {

constexpr auto kReOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// Removes the separator after a part of the line (the text is simplified):
// a blank, and after an argument one comma with the blanks around it.
void dropSeparator(QString& rest, bool comma)
{
    qsizetype n = 0;
    if (n < rest.size() && rest.at(n) == QLatin1Char(' '))
        ++n;
    if (comma && n < rest.size() && rest.at(n) == QLatin1Char(',')) {
        ++n;
        if (n < rest.size() && rest.at(n) == QLatin1Char(' '))
            ++n;
    }
    rest.remove(0, n);
}

const QRegularExpression& wholeNumber()
{
    static const QRegularExpression re(QStringLiteral("\\A(?:%1)\\z").arg(CurveArgPattern::numberElement()));
    return re;
}

const QRegularExpression& numberSeparators()
{
    static const QRegularExpression re(QStringLiteral("[\\s,]+"));
    return re;
}

// The item expression of parseIdList for one set of options, compiled once:
// curve ids C<n> (marker ids M<n> with ID_MARKERS), then "all", "off" and
// "on" as the options allow.
const QRegularExpression& idItemExpression(int options)
{
    constexpr int kinds = ID_ALL | ID_OFF | ID_ON;
    static const std::array<QRegularExpression, 16> expressions = [] {
        std::array<QRegularExpression, 16> out;
        for (int i = 0; i < 16; ++i) {
            const int o = (i & kinds) | ((i & 8) ? ID_MARKERS : 0);
            QString text = (o & ID_MARKERS) ? QStringLiteral("(?:\\s*[Mm](\\d+)(?:\\W|$))")
                                            : QStringLiteral("(?:\\s*[Cc](\\d+)(?:\\W|$))");
            if (o & ID_ALL)
                text += QStringLiteral("|(all)");
            if (o & ID_OFF)
                text += QStringLiteral("|(off)");
            if (o & ID_ON)
                text += QStringLiteral("|(on)");
            out[i] = QRegularExpression(text, kReOptions);
            out[i].optimize();
        }
        return out;
    }();
    return expressions[(options & kinds) | ((options & ID_MARKERS) ? 8 : 0)];
}

} // namespace

CurveArgPattern::CurveArgPattern(bool withCommandWord) : m_commandWord(withCommandWord)
{
    if (withCommandWord)
        addPattern(commandWordElement());
}

QString CurveArgPattern::commandWordElement() { return QStringLiteral("[0-9a-zA-Z]+\\b"); }

QString CurveArgPattern::curveIdsElement()
{
    return QStringLiteral("((^|\\s|,)[Cc]\\d+(,|\\s)?(?=(\\s|$|,)))*");
}

QString CurveArgPattern::markerIdsElement()
{
    return QStringLiteral("((^|\\s|,)[Mm]\\d+(,|\\s)?(?=(\\s|$|,)))+");
}

QString CurveArgPattern::functionElement(bool optional)
{
    return QStringLiteral("(\\w+\\((?!(\\s)*,)\\s*[xXyY]?([\\s,]*[Cc][0-9j]+)*\\))%1")
        .arg(optional ? QStringLiteral("?") : QString());
}

QString CurveArgPattern::integerElement(bool optional)
{
    return QStringLiteral("([\\+-]?\\d+(?=(\\s|$|,)))%1").arg(optional ? QStringLiteral("?") : QString());
}

QString CurveArgPattern::numberWord()
{
    // The possessive parts never give back digits, so a long run of them is
    // read once. ASCII digits only: the conversion reads no others.
    return QStringLiteral("[\\+-]?[0-9]++(?:\\.[0-9]*+)?+(?:[eE][\\+-]?[0-9]++)?+");
}

QString CurveArgPattern::numberElement()
{
    // A number ends where a blank, a comma or the line does: "0.5" is one
    // number, never "0." and "5", and "1-2" is none.
    return numberWord() + QStringLiteral("(?=[\\s,]|$)");
}

QString CurveArgPattern::realElement() { return QStringLiteral("(%1)?").arg(numberElement()); }

QString CurveArgPattern::realsElement(bool optional, int count)
{
    // The first number stands where the element starts; a blank or a comma
    // (or a run of them) goes before each further one.
    const QString number = numberElement();
    const QString further = QStringLiteral("(?:[\\s,]+%1)").arg(number);
    const QString run = count > 0 ? QStringLiteral("(%1%2{%3})").arg(number, further).arg(count - 1)
                                  : QStringLiteral("(%1%2*)").arg(number, further);
    return optional ? run + QLatin1Char('?') : run;
}

std::optional<double> CurveArgPattern::numberValue(QStringView text)
{
    if (!wholeNumber().match(text).hasMatch())
        return std::nullopt;
    // The text is a number: a conversion that fails has overflowed (giving
    // an infinity) or underflowed (giving 0).
    bool ok = false;
    return text.toDouble(&ok);
}

std::optional<std::vector<double>> CurveArgPattern::numberValues(QStringView text)
{
    std::vector<double> values;
    for (const QStringView part : text.split(numberSeparators(), Qt::SkipEmptyParts)) {
        const std::optional<double> v = numberValue(part);
        if (!v)
            return std::nullopt;
        values.push_back(*v);
    }
    return values;
}

double CurveArgPattern::piFactor(QStringView text)
{
    static const QRegularExpression piWord(QStringLiteral("[Pp][Ii]+"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    QString factor = text.toString();
    factor.remove(QLatin1Char('*'));
    factor.remove(piWord);
    factor = factor.trimmed();
    if (!factor.contains(digit))
        return factor.startsWith(QLatin1Char('-')) ? -1.0 : 1.0;
    // The word's shape is a number's, which may start at its point: what
    // does not convert has overflowed (infinite) or underflowed (0).
    return factor.toDouble();
}

QString CurveArgPattern::piMultipleWord()
{
    return QStringLiteral("((\\b|^)|[\\+-])(\\d?\\.?(\\d+)?([eE][\\+-]?\\d+)?(\\*)?)?(?=[Pp][Ii])[Pp][Ii]+");
}

void CurveArgPattern::addPattern(const QString& text)
{
    Element e;
    e.text = QStringLiteral("(^%1)").arg(text);
    // The element can only match at the start of what remains of the line,
    // whatever alternation the text itself holds.
    e.re = QRegularExpression(QStringLiteral("\\A(?:%1)").arg(e.text), kReOptions);
    m_patterns.append(std::move(e));
}

void CurveArgPattern::addWord(const QString& word, bool optional)
{
    addPattern(QStringLiteral("(%1)%2").arg(word, optional ? QStringLiteral("?") : QString()));
}

void CurveArgPattern::addCurveIds(bool) { addPattern(curveIdsElement()); }

void CurveArgPattern::addFunction(bool optional) { addPattern(functionElement(optional)); }

void CurveArgPattern::addInteger(bool optional) { addPattern(integerElement(optional)); }

void CurveArgPattern::addReal() { addPattern(realElement()); }

void CurveArgPattern::addReals(bool optional, int count) { addPattern(realsElement(optional, count)); }

void CurveArgPattern::addPiMultiple() { addWord(piMultipleWord(), true); }

QStringList CurveArgPattern::patternTexts() const
{
    QStringList out;
    for (const Element& e : m_patterns)
        out << e.text;
    return out;
}

template <typename Part>
bool CurveArgPattern::walk(const QString& text, Part&& part, QString* rest) const
{
    QString& r = *rest;
    r = text.simplified();
    int count = -1;
    for (const Element& e : m_patterns) {
        const QRegularExpressionMatch m = e.re.match(r);
        if (!m.hasMatch())
            return false;
        if (m.capturedLength(0) == 0)
            continue;
        ++count;
        if (m_maxArguments >= 0 && count > m_maxArguments)
            return false;
        if (!part(m.captured(0)))
            return true;
        r.remove(0, m.capturedLength(0));
        // A comma separates two arguments: one right after the command word
        // (",0.5") separates nothing, and an element must take it itself.
        dropSeparator(r, count > (m_commandWord ? 0 : -1));
    }
    return true;
}

bool CurveArgPattern::matches(const QString& text) const
{
    if (m_patterns.isEmpty() || text.isEmpty())
        return true;
    QString rest;
    return walk(text, [](const QString&) { return true; }, &rest) && rest.isEmpty();
}

QString CurveArgPattern::argument(const QString& text, int n) const
{
    if (m_patterns.isEmpty() || n >= m_patterns.size() || text.isEmpty())
        return QStringLiteral("");
    int count = -1;
    QString found;
    QString rest;
    const bool matched = walk(
        text,
        [&](const QString& part) {
            if (++count <= n)
                return true;
            found = part;
            return false;
        },
        &rest);
    if (!found.isNull())
        return found;
    return matched ? QString() : QStringLiteral("");
}

void validateCommand(const QString& line, const CurveArgPattern& pattern)
{
    if (!pattern.matches(line))
        throw kroexception(QStringLiteral("Command Info: The command \"%1\" is not properly formatted.").arg(line));
}

namespace {
// An id no curve or marker can have (ALL_CURVES is the largest int).
constexpr int kUnreachableId = ALL_CURVES - 1;
} // namespace

void parseIdList(const QString& text, IdArray& ids, const CurveArgPattern& pattern, int options, int* kind)
{
    const QRegularExpression& item = idItemExpression(options);
    ids = IdArray();

    // An item is a keyword (exactly as allowed, lower case) or a number.
    std::vector<std::variant<QString, int>> items;
    qsizetype pos = 0;
    for (;;) {
        const QRegularExpressionMatch m = item.match(text, pos);
        if (!m.hasMatch() || m.capturedLength(0) == 0)
            break;
        const QString t = m.captured(0);
        if (((options & ID_ALL) && t == QLatin1String("all")) || ((options & ID_OFF) && t == QLatin1String("off"))
            || ((options & ID_ON) && t == QLatin1String("on"))) {
            items.emplace_back(t);
        } else {
            bool ok = false;
            const int v = m.captured(1).toInt(&ok, 10);
            if (ok)
                items.emplace_back(v);
            else if (!m.captured(1).isEmpty())
                // A number too large for an int names a curve or marker that cannot
                // exist. It still counts as an item, so a typing slip never turns
                // the line into one that acts on every curve.
                items.emplace_back(kUnreachableId + ((options & ID_MARKERS) ? 0 : 1));
        }
        pos = m.capturedStart(0) + m.capturedLength(0);
    }

    int outcome = IDS_NONE;
    if (items.empty()) {
        ids = (options & ID_EMPTY_IS_ALL) ? IdArray::all() : IdArray();
    } else if (const QString* w = std::get_if<QString>(&items.front())) {
        if (*w == QLatin1String("off")) {
            ids = IdArray();
            outcome = IDS_OFF;
        } else {
            ids = IdArray::all();
            outcome = (*w == QLatin1String("all")) ? IDS_ALL : IDS_ON;
        }
    } else {
        const int offset = (options & ID_MARKERS) ? 0 : 1;
        std::vector<int> list;
        list.reserve(items.size());
        for (const auto& it : items) {
            // A keyword among later items counts as the number 0.
            const int v = std::holds_alternative<int>(it) ? std::get<int>(it) : 0;
            list.push_back(v - offset);
        }
        ids = IdArray::fromIds(list);
        outcome = IDS_LIST;
    }
    if (kind)
        *kind = outcome;
    validateCommand(text, pattern);
}

CurveArgPattern standardIdPattern(int options)
{
    CurveArgPattern p(true);
    if (options & ID_MARKERS)
        p.addPattern(CurveArgPattern::markerIdsElement());
    else
        p.addCurveIds();
    if (options & ID_ALL)
        p.addWord(QStringLiteral("all"), true);
    if (options & ID_ON)
        p.addWord(QStringLiteral("on"), true);
    if (options & ID_OFF)
        p.addWord(QStringLiteral("off"), true);
    return p;
}
