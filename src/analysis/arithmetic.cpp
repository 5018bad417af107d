#include "analysis/arithmetic.h"

#include "core/curveargpattern.h"
#include "core/exceptions.h"
#include "core/onepass.h"
#include "core/specialsymbols.h"
#include "core/statfunctions.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>

namespace arith {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Plotter", text); }

// A multiple of pi as the command grammar writes it.
const QRegularExpression& piMultiple()
{
    static const QRegularExpression re(QStringLiteral("(%1)").arg(CurveArgPattern::piMultipleWord()));
    return re;
}

// The whole grammar of a command line.
CurveArgPattern commandGrammar()
{
    CurveArgPattern p(true);
    p.addReal();
    p.addPiMultiple();
    p.addFunction(true);
    p.addCurveList();
    return p;
}

// A value written into the command text so that it reads back exactly.
QString exactText(double value, int digits) { return QString::asprintf("%.*g", digits, value); }

// "added", "subtracted", ... for what an operation does.
QString doneWord(int operation)
{
    switch (operation) {
    case ADD:
        return tr("added");
    case SUB:
        return tr("subtracted");
    case MUL:
        return tr("multiplied");
    default:
        return tr("divided");
    }
}

} // namespace

namespace {
using onepass::finite;

// The values with the chosen ones (Y: every y, else every x) run through
// op, written once into new memory; made receives how many chosen values
// were finite and are not now, counted in the same pass.
template <bool Y, typename Result, typename Op>
Result withEverySecond(const double* v, std::size_t size, Op op, std::size_t& made)
{
    constexpr std::size_t changed = Y ? 1 : 0, kept = 1 - changed;
    std::atomic<std::size_t> total{0};
    Result r = onepass::written<Result>(size / 2, [v, op, &total](std::size_t a, std::size_t b, double* out) {
        std::size_t n = 0;
        for (std::size_t k = a; k < b; ++k) {
            const double old = v[2 * k + changed];
            const double now = op(old);
            out[2 * k + kept] = v[2 * k + kept];
            out[2 * k + changed] = now;
            n += std::size_t(finite(old) & !finite(now));
        }
        total.fetch_add(n, std::memory_order_relaxed);
    });
    made = total.load();
    return r;
}

template <typename Result, typename Op>
Result withEverySecond(const double* v, std::size_t size, std::size_t first, Op op, std::size_t& made)
{
    return first == 1 ? withEverySecond<true, Result>(v, size, op, made)
                      : withEverySecond<false, Result>(v, size, op, made);
}

// The result of one operation, or nothing for an unknown operation code.
template <typename Result>
std::optional<Result> arithmeticOf(const double* v, std::size_t size, double value, int operation, int axis,
                                   std::size_t& made)
{
    made = 0;
    if (size % 2 != 0)
        throwCorruptCurve();
    const std::size_t first = axis == Y_AXIS ? 1 : 0;
    switch (operation) {
    case ADD:
        return withEverySecond<Result>(v, size, first, [value](double a) { return value + a; }, made);
    case SUB:
        return withEverySecond<Result>(v, size, first, [value](double a) { return a - value; }, made);
    case MUL:
        return withEverySecond<Result>(v, size, first, [value](double a) { return value * a; }, made);
    case DIV:
        return withEverySecond<Result>(v, size, first, [value](double a) { return a / value; }, made);
    default:
        return std::nullopt;
    }
}
} // namespace

std::vector<double> arithmeticResult(const std::vector<double>& values, double value, int operation, int axis)
{
    std::size_t made = 0;
    std::optional<std::vector<double>> r =
        arithmeticOf<std::vector<double>>(values.data(), values.size(), value, operation, axis, made);
    return r ? std::move(*r) : values;
}

CurveValues arithmeticValues(const CurveValues& values, double value, int operation, int axis,
                             std::size_t* madeNonFinite)
{
    std::size_t made = 0;
    std::optional<CurveValues> r =
        arithmeticOf<CurveValues>(values.data(), values.size(), value, operation, axis, made);
    if (madeNonFinite)
        *madeNonFinite = made;
    return r ? std::move(*r) : values;
}

void applyArithmeticToValues(std::vector<double>& values, double value, int operation, int axis)
{
    values = arithmeticResult(values, value, operation, axis);
}

double piMultipleValue(const QString& text) { return CurveArgPattern::piFactor(text) * std::numbers::pi; }

QString shortNumber(double value) { return QString::number(value, 'g', 6); }

ArithmeticParse parseArithmeticCommand(const QString& line, const StatisticSource& source)
{
    ArithmeticParse result;
    auto refuse = [&result](const QString& text) {
        result.error = text;
        return result;
    };

    QString display = line;
    QStringList words = line.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2)
        return refuse(tr("Error: Operation is incomplete."));

    ArithmeticCommand cmd;
    const QString& word = words.front();
    if (word.startsWith(QLatin1String("add")))
        cmd.operation = ADD;
    else if (word.startsWith(QLatin1String("sub")))
        cmd.operation = SUB;
    else if (word.startsWith(QLatin1String("mul")))
        cmd.operation = MUL;
    else if (word.startsWith(QLatin1String("div")))
        cmd.operation = DIV;
    else
        return refuse(tr("Error: Operation %1 is undefined.").arg(word));
    cmd.axis = word.endsWith(QLatin1Char('x')) ? X_AXIS : Y_AXIS;
    words.removeFirst();
    QString work = words.join(QLatin1Char(' '));

    try {
        // A statistic as the operand.
        const QRegularExpressionMatch call = statisticCallRegExp().match(work);
        if (call.hasMatch()) {
            const QString f = call.captured(1);
            // The list as typed (its words are named so), the name in any
            // letter case, as the command word.
            const qsizetype at = line.indexOf(f, 0, Qt::CaseInsensitive);
            const QString typed = at < 0 ? f : line.mid(at, f.size());
            const qsizetype open = typed.indexOf(QLatin1Char('('));
            const StatisticCall read = readStatisticCall(typed.left(open).toLower() + typed.mid(open));
            const IdArray& fnIds = read.ids;
            const bool overY = read.axis == 1;
            const int code = read.code;
            if (read.perCurve) {
                if (!fnIds.isAll())
                    return refuse(tr("Invalid function usage (%1): You cannot mix \"Cj\" with curve IDs.\nType "
                                     "\"help function\" for more information.")
                                      .arg(f));
                cmd.perCurve = source.perCurve(code, overY);
            } else {
                // Said as typed, never as a command of "nan" or "inf".
                const std::optional<double> taken = source.aggregate(code, overY, fnIds);
                if (!taken)
                    return refuse(tr("Error (arithmetic): %1 names no curve of the plot: nothing was %2.")
                                      .arg(typed, doneWord(cmd.operation)));
                const double v = *taken;
                if (!std::isfinite(v))
                    return refuse(tr("Error (arithmetic): %1: nothing was %2.")
                                      .arg(nonFiniteStatisticText(typed, v), doneWord(cmd.operation)));
                const QString value = exactText(v, 20);
                work.replace(f, value);
                display.replace(f, value, Qt::CaseInsensitive);
            }
        }

        // A multiple of pi, written out as its value.
        const QRegularExpressionMatch pi = piMultiple().match(work);
        if (pi.hasMatch()) {
            const QString p = pi.captured(1);
            work.replace(p, exactText(piMultipleValue(p), 17));
        }

        // The command as it is shown, with pi as the Greek letter.
        static const QRegularExpression anyPi(QStringLiteral("/?pi"), QRegularExpression::CaseInsensitiveOption);
        display.replace(anyPi, QStringLiteral("/pi"));
        const QString shown = replaceSpecialSymbols(display);
        if (shown != line)
            cmd.conversion = tr("Operation \"%1\" converted to ->\n          \"%2\"").arg(line, shown);

        display.replace(QLatin1String("/pi"), QLatin1String("pi"));
        parseIdList(display, cmd.targets, commandGrammar(), ID_ALL | ID_EMPTY_IS_ALL);
    } catch (const kroexception& e) {
        // The grammar's own message.
        return refuse(QString::fromLocal8Bit(e.what()));
    } catch (const std::exception& e) {
        // A statistic that could not be taken (a curve that does not exist).
        return refuse(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }

    if (!cmd.perCurve) {
        // The value ends at the first blank or comma, as the grammar reads it.
        static const QRegularExpression separator(QStringLiteral("[\\s,]"));
        const QString simplified = work.simplified();
        // A number no double holds is no value to compute with: every point
        // would become an infinity or stay as it is.
        const QStringView operand = QStringView(simplified).left(simplified.indexOf(separator));
        const NumberReading value = CurveArgPattern::readNumber(operand);
        if (value.fault == NumberFault::BeyondDoubles) {
            // The help topic of the command: add, addx, sub, subx ...
            const QString topic = QLatin1String(cmd.operation == ADD   ? "add"
                                                : cmd.operation == SUB ? "sub"
                                                : cmd.operation == MUL ? "mul"
                                                                       : "div") +
                                  (cmd.axis == X_AXIS ? QStringLiteral("x") : QString());
            return refuse(CurveArgPattern::beyondDoublesUsage(line, operand, topic));
        }
        if (!value.ok())
            return refuse(tr("Error (arithmetic): No valid value was found for the operation."));
        cmd.value = value.value;
    }
    result.command = std::move(cmd);
    return result;
}

} // namespace arith
