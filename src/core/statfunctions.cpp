/*
 * Reads statistic calls such as "max(y C1)" inside a command text and puts their values in their
 * place. substituteStatistics finds the first call with the shared expression and reads it with
 * readStatisticCall. When a resolver is given and the call names curves, it asks the resolver for
 * the curves. It then gets the value from evaluateStatistic and writes the number over the call,
 * repeating until no call is left. evaluateStatistic answers the view-range functions from the
 * view and hands every other function to the curve statistics. Every failure is thrown as an
 * exception.
 */
#include "core/statfunctions.h"

#include "core/curveargpattern.h"
#include "core/curvestats.h"
#include "core/idarray.h"

#include <cmath>
#include <stdexcept>

// Linear search over the eleven rows, case-sensitive, so callers must pass the name with only its
// first letter upper-cased.
int statisticFromName(const std::string& name)
{
    using namespace StatisticFunction;
    static const struct {
        const char* name;
        Code code;
    } table[] = {{"Max", MAX},   {"Mean", MEAN}, {"Median", MEDIAN},     {"Min", MIN},
                 {"Rms", RMS},   {"Stdev", STDEV}, {"Sum", SUM},         {"Var", VAR},
                 {"Kurtosis", KURTOSIS}, {"Minview", MINVIEW}, {"Maxview", MAXVIEW}};
    for (const auto& row : table)
        if (name == row.name)
            return row.code;
    return NONE;
}

int statisticFromName(const QString& name) { return statisticFromName(name.toStdString()); }

std::vector<int> expandCurveList(const CurveMap& curves, const std::vector<int>& ids)
{
    // Only the first entry is checked: ALL_CURVES elsewhere in the list is passed on unchanged.
    // The keys come in the map's iteration order.
    if (!ids.empty() && ids.front() == ALL_CURVES) {
        std::vector<int> keys;
        keys.reserve(curves.size());
        for (const auto& [key, curve] : curves)
            keys.push_back(key);
        return keys;
    }
    return ids;
}

const QRegularExpression& statisticCallRegExp()
{
    // Lazy quantifiers: a call ends at the first ')' followed by white space
    // or the end of the text.
    static const QRegularExpression re(
        QStringLiteral("(minview\\(.*?\\)|maxview\\(.*?\\)|max\\(.*?\\)|mean\\(.*?\\)|median\\(.*?\\)|min\\(.*?\\)"
                       "|rms\\(.*?\\)|stdev\\(.*?\\)|sum\\(.*?\\)|var\\(.*?\\)|kurtosis\\(.*?\\))(?=\\s|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

namespace {
// The call from its first '(' on, lower-cased.
QString argumentPart(const QString& call) { return call.mid(call.indexOf(QLatin1Char('('))).toLower(); }

// A plain substring search, so the caller must lower-case the text first, as argumentPart does.
bool holdsCurveOperator(const QString& arguments)
{
    return arguments.contains(QLatin1String("ci")) || arguments.contains(QLatin1String("cj")) ||
           arguments.contains(QLatin1String("cn"));
}
} // namespace

StatisticCall readStatisticCall(const QString& call)
{
    // Built once and shared by every call; the same grammar reads every argument list.
    static const CurveArgPattern grammar = [] {
        CurveArgPattern g(false);
        g.addFunction(false);
        return g;
    }();
    StatisticCall read;
    // With ID_EMPTY_IS_ALL, "mean()" reads as every curve.
    parseIdList(call, read.ids, grammar, ID_ALL | ID_EMPTY_IS_ALL);
    const QString arguments = argumentPart(call);
    // Any 'x' in the argument part selects the x axis: "max(x C1)" gives 0, while "max(C1)" stays
    // on y (1).
    read.axis = arguments.contains(QLatin1Char('x')) ? 0 : 1;
    read.perCurve = holdsCurveOperator(arguments);
    // Only the first letter is raised, so "mean" becomes "Mean", which statisticFromName knows.
    read.name = call.left(call.indexOf(QLatin1Char('('))).trimmed();
    if (!read.name.isEmpty())
        read.name[0] = read.name[0].toUpper();
    read.code = statisticFromName(read.name);
    return read;
}

bool functionsFreeOfCurveOperator(const QString& text)
{
    qsizetype pos = 0;
    for (;;) {
        const QRegularExpressionMatch m = statisticCallRegExp().match(text, pos);
        if (!m.hasMatch())
            return true;
        if (holdsCurveOperator(argumentPart(m.captured(1))))
            return false;
        // Searching goes on after the end of this match, so each call is looked at once.
        pos = m.capturedStart(0) + m.capturedLength(0);
    }
}

QString substituteStatistics(const CurveMap& curves, const ViewRect& view, const QString& text,
                             const std::function<std::vector<int>(const IdArray&)>& resolve)
{
    // Only this copy is changed, so a throw leaves the caller's text as it was.
    QString work = text;
    for (;;) {
        // Each search starts at the beginning, since the call found last has already been
        // replaced.
        const QRegularExpressionMatch m = statisticCallRegExp().match(work);
        if (!m.hasMatch())
            return work;
        const QString call = m.captured(1);
        const StatisticCall read = readStatisticCall(call);
        std::vector<int> listed = read.ids.ids();
        // The resolver is consulted only when the list names curves; otherwise the ids are taken
        // as read.
        if (resolve && read.ids.namesIds()) {
            listed = resolve(read.ids);
            if (listed.empty())
                throw std::runtime_error(
                    QStringLiteral("%1 names no curve of the plot: the command was not run.").arg(call).toStdString());
        }
        const double value = evaluateStatistic(curves, read.code, read.axis, view, listed);
        if (!std::isfinite(value))
            throw std::runtime_error(
                (nonFiniteStatisticText(call, value) + QStringLiteral(": the command was not run.")).toStdString());
        // Replaces every occurrence of the call's text, so repeated identical calls are all filled
        // in at once.
        work.replace(call, QString::number(value, 'g', 20));
    }
}

QString nonFiniteStatisticText(const QString& call, double value)
{
    return std::isnan(value) ? QStringLiteral("%1 is not a number (nan)").arg(call)
                             : QStringLiteral("%1 is infinite (%2)").arg(call, QLatin1String(value > 0 ? "inf" : "-inf"));
}

double evaluateStatistic(const CurveMap& curves, int function, int axis, const ViewRect& view,
                         const std::vector<int>& ids)
{
    using namespace StatisticFunction;
    // View functions return before any curve is looked at, and unknown codes throw before the
    // curve list is built.
    switch (function) {
    case MINVIEW:
        return view.range(axis).min;
    case MAXVIEW:
        return view.range(axis).max;
    case MAX:
    case MIN:
    case MEAN:
    case MEDIAN:
    case RMS:
    case STDEV:
    case SUM:
    case VAR:
    case KURTOSIS:
        break;
    default:
        throw std::runtime_error("Warning: Function has not been implemented.");
    }

    std::vector<int> list = expandCurveList(curves, ids);
    // A list that expands to nothing falls back to every curve.
    if (list.empty())
        list = expandCurveList(curves, {ALL_CURVES});
    const IdArray selection = IdArray::fromIds(list);
    switch (function) {
    case MAX:
    case MIN: {
        // Infinite values count wherever they stand, as in the statistics
        // table and numpy's nanmax; curves without points keep giving 0.
        if (pointCountOfCurveList(curves, selection) == 0)
            return 0.0;
        const auto [lo, hi] = valueRangeOfCurveList(curves, selection, axis);
        return function == MAX ? hi : lo;
    }
    case MEAN:
        return meanOfCurveList(curves, selection, axis);
    case MEDIAN:
        return medianOfCurveList(curves, selection, axis);
    case RMS:
        return rmsOfCurveList(curves, selection, axis);
    case STDEV:
        return standardDeviationOfCurveList(curves, selection, axis);
    case SUM:
        return sumOfCurveList(curves, selection, axis);
    case VAR:
        return varianceOfCurveList(curves, selection, axis);
    // Only KURTOSIS can reach here, because the first switch has already refused every other code.
    default:
        return kurtosisOfCurveList(curves, selection, axis);
    }
}
