#include "core/curveargpattern.h"

#include "core/exceptions.h"

#include <QCoreApplication>

#include <array>
#include <cmath>
#include <limits>
#include <variant>

namespace {

constexpr auto kReOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

QString tr(const char* text) { return QCoreApplication::translate("CurveArgPattern", text); }

// Removes the separator after a part of the line (the text is simplified):
// a blank, and after an argument one comma with the blanks around it.
// True when it took a comma.
bool dropSeparator(QString& rest, bool comma)
{
    qsizetype n = 0;
    bool took = false;
    if (n < rest.size() && rest.at(n) == QLatin1Char(' '))
        ++n;
    if (comma && n < rest.size() && rest.at(n) == QLatin1Char(',')) {
        ++n;
        took = true;
        if (n < rest.size() && rest.at(n) == QLatin1Char(' '))
            ++n;
    }
    rest.remove(0, n);
    return took;
}

// True when the text (simplified) starts with a comma, after a blank or not.
bool startsWithComma(const QString& text)
{
    return text.startsWith(QLatin1Char(',')) || text.startsWith(QLatin1String(" ,"));
}

const QRegularExpression& wholeNumber()
{
    static const QRegularExpression re(QStringLiteral("\\A(?:%1)\\z").arg(CurveArgPattern::numberElement()));
    return re;
}

// What stands between two numbers of a run: one comma with the blanks
// around it, or blanks.
const QRegularExpression& numberSeparator()
{
    static const QRegularExpression re(QStringLiteral("\\s*,\\s*|\\s+"));
    return re;
}

// The fields of a run of numbers: what stands between the separators, an
// empty field between two commas kept. One comma after the last number
// ends it, as a comma after any argument of a command does.
QList<QStringView> numberFields(QStringView text)
{
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(',')))
        text = text.chopped(1).trimmed();
    if (text.isEmpty())
        return {};
    return text.split(numberSeparator());
}

// True when a number's digits before its exponent hold one other than 0.
bool writtenNonZero(QStringView text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            break;
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return true;
    }
    return false;
}

// The value of a text in the shape of a number (the number word, or the
// factor of a multiple of pi), or why a double cannot hold it: a
// conversion that fails has overflowed (giving an infinity) or underflowed
// (giving 0), and a number written other than 0 that reads as 0 has
// underflowed too.
NumberReading convert(QStringView text)
{
    NumberReading r;
    bool ok = false;
    r.value = text.toDouble(&ok);
    r.fault = !std::isfinite(r.value) || (r.value == 0.0 && writtenNonZero(text)) ? NumberFault::BeyondDoubles
                                                                                 : NumberFault::None;
    return r;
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

namespace {
// The one reading of a list, in a command line as in a statistic call: the
// items, with a blank or one comma between two (never a comma after the
// comma the item before took: an empty field) and one comma after the
// last. start is what may stand before the first item besides a
// separator, end what follows the list.
QString listElement(const QString& item, const QString& start, const QString& end)
{
    return QStringLiteral("((%1|\\s|(?<!,),)(?:%2)(,|\\s)?(?=(\\s|,|%3)))*").arg(start, item, end);
}

// A curve id in digits of any script (an id no curve has is named as
// written), and with "all" the word that names every curve, anywhere in
// the list.
QString curveItem(bool withAll)
{
    return withAll ? QStringLiteral("[Cc]\\d+|all") : QStringLiteral("[Cc]\\d+");
}
} // namespace

QString CurveArgPattern::curveIdsElement() { return listElement(curveItem(false), QStringLiteral("^"), QStringLiteral("$")); }

QString CurveArgPattern::curveListElement() { return listElement(curveItem(true), QStringLiteral("^"), QStringLiteral("$")); }

QString CurveArgPattern::markerIdsElement()
{
    return QStringLiteral("((^|\\s|(?<!,),)[Mm]\\d+(,|\\s)?(?=(\\s|$|,)))+");
}

QString CurveArgPattern::functionElement(bool optional)
{
    // In the parentheses an optional axis letter, then the list as a
    // command reads it, which may also be the per-curve word "Cj"; a comma
    // may follow the last argument, as in a command.
    return QStringLiteral("(\\w+\\((?!\\s?,)\\s?(?:[xy](,|\\s)?(?=[\\s,)]))?%1(?:(?<!,)\\s?,)?\\s?\\))%2")
        .arg(listElement(curveItem(true) + QStringLiteral("|[Cc]j"), QStringLiteral("(?<=\\()"), QStringLiteral("\\)")),
             optional ? QStringLiteral("?") : QString());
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
    // The first number stands where the element starts; a blank or one
    // comma (with a blank before or after it) goes before each further one:
    // "1,,2" holds an empty field, which is no number.
    const QString number = numberElement();
    const QString further = QStringLiteral("(?:(?:\\s?,\\s?|\\s)%1)").arg(number);
    const QString run = count > 0 ? QStringLiteral("(%1%2{%3})").arg(number, further).arg(count - 1)
                                  : QStringLiteral("(%1%2*)").arg(number, further);
    return optional ? run + QLatin1Char('?') : run;
}

NumberReading CurveArgPattern::readNumber(QStringView text)
{
    if (!wholeNumber().match(text).hasMatch())
        return {};
    return convert(text);
}

std::optional<double> CurveArgPattern::numberValue(QStringView text)
{
    const NumberReading r = readNumber(text);
    return r.ok() ? std::optional<double>(r.value) : std::nullopt;
}

NumbersReading CurveArgPattern::readNumbers(QStringView text)
{
    NumbersReading out;
    for (const QStringView part : numberFields(text)) {
        const NumberReading r = readNumber(part);
        if (!r.ok()) {
            out.values.clear();
            out.fault = r.fault;
            out.part = part.toString();
            return out;
        }
        out.values.push_back(r.value);
    }
    return out;
}

std::optional<std::vector<double>> CurveArgPattern::numberValues(QStringView text)
{
    NumbersReading r = readNumbers(text);
    return r.ok() ? std::optional<std::vector<double>>(std::move(r.values)) : std::nullopt;
}

SpanReading CurveArgPattern::readSpan(QStringView text)
{
    SpanReading s;
    const QList<QStringView> fields = numberFields(text);
    if (fields.size() != 2)
        return s;
    s.first = fields.at(0).toString();
    s.second = fields.at(1).toString();
    const NumberReading a = readNumber(s.first);
    const NumberReading b = readNumber(s.second);
    if (a.fault == NumberFault::NotNumber || b.fault == NumberFault::NotNumber)
        return s;
    if (!a.ok() || !b.ok()) {
        s.fault = SpanReading::BeyondDoubles;
        s.beyond = a.ok() ? s.second : s.first;
        return s;
    }
    s.low = a.value;
    s.high = b.value;
    s.fault = s.high > s.low ? SpanReading::None : SpanReading::NotAscending;
    return s;
}

QString CurveArgPattern::spanRefusal(const SpanReading& span, bool xAxis)
{
    switch (span.fault) {
    case SpanReading::None:
        return QString();
    case SpanReading::BeyondDoubles:
        return tr("The range %1 to %2 must be two finite numbers: %3.")
            .arg(span.first, span.second, beyondDoublesText(span.beyond));
    case SpanReading::NotTwoNumbers:
    case SpanReading::NotAscending:
        break;
    }
    return tr("%1 must be followed by a list of two valid values,\nwith value1 < value2. Type \"help %2\" for help.")
        .arg(xAxis ? QStringLiteral("Spanx") : QStringLiteral("Spany"),
             xAxis ? QStringLiteral("spanx") : QStringLiteral("spany"));
}

QString CurveArgPattern::beyondDoublesText(QStringView word)
{
    return tr("%1 is beyond the doubles (a number is 0 or from 4.94066e-324 to 1.79769e+308 in size)").arg(word);
}

QString CurveArgPattern::beyondDoublesUsage(const QString& line, QStringView word, const QString& topic)
{
    return tr("Invalid command (%1) usage: %2.\nType \"help %3\" for proper syntax.")
        .arg(line, beyondDoublesText(word), topic);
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
    // The word's shape is a number's, which may start at its point.
    const NumberReading r = convert(factor);
    return r.ok() ? r.value : std::numeric_limits<double>::quiet_NaN();
}

QString CurveArgPattern::piMultipleWord()
{
    // The factor is the whole number before "pi": "12.5pi" is 12.5 pi.
    return QStringLiteral(
        "((\\b|^)|[\\+-])((?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][\\+-]?\\d+)?(\\*)?)?(?=[Pp][Ii])[Pp][Ii]+");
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

void CurveArgPattern::addCurveList() { addPattern(curveListElement()); }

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
        // One comma only: "1,,2" holds an empty field, which is no argument.
        const bool tookComma = m.captured(0).endsWith(QLatin1Char(','));
        if ((dropSeparator(r, !tookComma && count > (m_commandWord ? 0 : -1)) || tookComma) && startsWithComma(r))
            return false;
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

    // An item is a keyword as the options allow it ("all" in any case, "on"
    // and "off" in lower case) or a number with the word it was written as.
    struct Number {
        int value;
        QString word; // set when no int holds the number
    };
    std::vector<std::variant<QString, Number>> items;
    bool anyAll = false;
    qsizetype pos = 0;
    for (;;) {
        const QRegularExpressionMatch m = item.match(text, pos);
        if (!m.hasMatch() || m.capturedLength(0) == 0)
            break;
        const QString t = m.captured(0);
        const bool all = (options & ID_ALL) && t.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
        if (all || ((options & ID_OFF) && t == QLatin1String("off")) || ((options & ID_ON) && t == QLatin1String("on"))) {
            items.emplace_back(all ? QStringLiteral("all") : t);
            anyAll = anyAll || all;
        } else {
            bool ok = false;
            const int v = m.captured(1).toInt(&ok, 10);
            if (ok)
                items.emplace_back(Number{v, QString()});
            else if (!m.captured(1).isEmpty())
                // A number no int holds (or digits of another script) names a
                // curve or marker that cannot exist. It still counts as an
                // item, so a typing slip never turns the line into one that
                // acts on every curve, and it is named as it was written.
                items.emplace_back(Number{kUnreachableId + ((options & ID_MARKERS) ? 0 : 1),
                                          text.mid(m.capturedStart(1) - 1, m.capturedLength(1) + 1)});
        }
        pos = m.capturedStart(0) + m.capturedLength(0);
    }

    int outcome = IDS_NONE;
    const QString* first = items.empty() ? nullptr : std::get_if<QString>(&items.front());
    if (items.empty()) {
        ids = (options & ID_EMPTY_IS_ALL) ? IdArray::all() : IdArray();
    } else if (first && *first == QLatin1String("off")) {
        ids = IdArray();
        outcome = IDS_OFF;
    } else if (first && *first == QLatin1String("on")) {
        ids = IdArray::all();
        outcome = IDS_ON;
    } else if (anyAll) {
        // "all" among curve ids names every curve, those listed with it too.
        ids = IdArray::all();
        outcome = IDS_ALL;
    } else {
        const int offset = (options & ID_MARKERS) ? 0 : 1;
        std::vector<int> list;
        std::vector<QString> words;
        list.reserve(items.size());
        for (const auto& it : items) {
            // A keyword among later items counts as the number 0.
            const Number* n = std::get_if<Number>(&it);
            list.push_back((n ? n->value : 0) - offset);
            words.push_back(n ? n->word : QString());
        }
        ids = IdArray::fromIds(list);
        for (std::size_t i = 0; i < words.size(); ++i)
            if (!words[i].isEmpty())
                ids.setWritten(int(i), words[i]);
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
    else if (options & ID_ALL)
        p.addCurveList();
    else
        p.addCurveIds();
    if (options & ID_ON)
        p.addWord(QStringLiteral("on"), true);
    if (options & ID_OFF)
        p.addWord(QStringLiteral("off"), true);
    return p;
}
