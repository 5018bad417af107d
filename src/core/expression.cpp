/*
 * Compiles an arithmetic text into a postfix program and runs it, either one point at a time or
 * over blocks of points. compile first replaces pi by its decimal (rewritePi); Compiler then
 * parses by recursive descent, appending instructions to the expression's code and keeping the
 * first problem it finds. compile then sums each instruction's effect on the stack to get the
 * deepest stack the program needs. evaluate runs the program over a stack of values, each with a
 * validity byte; runBlock and evaluateBlock run it over up to kBlock points per level, reading
 * curve values lazily through operands. An ExpressionEvaluator holds the stack buffers, grows them
 * on demand, and can be reused when the caller passes one in.
 */
#include "core/expression.h"
#include "core/curveargpattern.h"
#include "core/vectormath.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {

// The value an invalid result takes when the scan did not stop at a stray character (see evaluate
// and evaluateBlock).
constexpr double kInf = std::numeric_limits<double>::infinity();
// The constant pi has always been this decimal (not the double nearest pi).
constexpr double kPi = 3.14159265358979;

// The function names in the order they are tried.
const char* const kFunctionNames[] = {"cos",   "sin",   "tan",   "acos", "asin", "atan",  "cosh",   "sinh",
                                      "tanh",  "acosh", "asinh", "atanh", "abs", "exp",   "log",    "log10",
                                      "sqrt",  "cbrt",  "erf",   "erfc", "gamma", "gammaln"};
// Counted from the array itself, so matchFunction's loop and the name list in
// describeExpressionProblem cover the same names.
constexpr int kFunctionCount = sizeof(kFunctionNames) / sizeof(kFunctionNames[0]);
// A Func instruction carries an index into kFunctionNames, so an arg at or above this is gamma or
// gammaln, which isShortOver weighs far above the others.
constexpr int kGamma = 20; // gamma, then gammaln

// base^exponent, with the square and the square root users write most as
// a product and a square root (pow's own results at -0 and -infinity kept).
double power(double base, double exponent)
{
    if (exponent == 2.0)
        return base * base;
    // sqrt alone would give NaN at -infinity and -0 at -0, where pow gives +infinity and +0; the
    // two tests keep pow's values.
    if (exponent == 0.5)
        return base == -kInf ? kInf : base == 0 ? 0.0 : std::sqrt(base);
    return std::pow(base, exponent);
}

// A word character as regular expressions know it: letter, number, mark, '_'.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_'); }

// A number conversion that does not depend on the process locale.
locale_t cLocale()
{
    // Made once, on first use, as a function-local static (so its creation is thread-safe), and
    // kept for the life of the process. In the "C" locale '.' is the decimal point, so "1.5" reads
    // as 1.5 whatever the user's locale.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// What a run of the text is as a number.
enum class RunReading { Number, NotNumber, BeyondDoubles };

// Reads a whole run as a number, as Python's float() reads it: a value
// below the smallest normal double is the subnormal nearest it. A run that
// is a number no double holds (past the largest, or one other than 0 that
// rounds to 0) is BeyondDoubles, as every command refuses it.
RunReading convertRun(const QString& run, double& value)
{
    // An empty run (a missing operand, or no factor before pi) is no number, and value is left
    // untouched; rewritePi relies on that for its default of 1.
    if (run.isEmpty())
        return RunReading::NotNumber;
    // Characters outside Latin-1 do not survive this conversion, so runs of digits from other
    // scripts never read as numbers.
    const QByteArray latin = run.toLatin1();
    const char* begin = latin.constData();
    char* stop = nullptr;
    errno = 0;
    // strtod also takes "inf", "nan" and hexadecimal forms such as "0x1p3", so such runs are
    // numbers too. errno is cleared first because strtod only ever sets it.
    const double v = strtod_l(begin, &stop, cLocale());
    // The whole run must be used: "12abc" stops after "12" and is no number.
    if (stop == begin || stop != begin + latin.size())
        return RunReading::NotNumber;
    // The C library says ERANGE of a subnormal result too: only an
    // infinity or a 0 has left the doubles.
    if (errno == ERANGE && (std::isinf(v) || v == 0))
        return RunReading::BeyondDoubles;
    // A subnormal such as "1e-310" arrives here with its value; "1e400" (infinity) and "1e-400"
    // (0) were stopped above.
    value = v;
    return RunReading::Number;
}

// A recursive-descent parser that writes postfix code into code as it reads: each operand pushes,
// and each operator follows its operands. '+' and '-' bind loosest. '*', '/' and '^' share one
// level, read left to right, except that a '^' right after the right operand of one of them binds
// to that operand alone. For "2*3^2" that gives PushConst 2, PushConst 3, PushConst 2, MulExp, so
// 18; for "2^3*4" it gives Pow then Mul, so 32.
class Compiler {
public:
    // The text, keys and code are held by reference, so they must outlive the Compiler; code
    // receives every instruction.
    Compiler(const QString& text, const QStringList& keys, std::vector<CompiledExpression::Instr>& code)
        : t(text), n(text.size()), keys(keys), code(code)
    {
    }

    // Returns true when the scan stopped at a stray character.
    bool top()
    {
        parseTerm();
        const bool stray = additiveRest();
        // A ')' met here has no '(' open, since a ')' that closes a parenthesis is consumed by
        // parseFactor.
        if (stray)
            note(ch() == QLatin1Char(')') ? ExpressionProblem::UnmatchedClose : ExpressionProblem::TrailingText, pos);
        return stray;
    }

    // The first problem met, or kind None; compile reads it after top.
    ExpressionProblem problem;

private:
    using Op = CompiledExpression::Op;
    const QString& t;
    const qsizetype n;
    const QStringList& keys;
    std::vector<CompiledExpression::Instr>& code;
    // Index of the next character to read. It can pass n, and ch() then yields a null character.
    qsizetype pos = 0;
    // Open parentheses around pos, checked against kMaxNesting.
    int depth = 0;
    static constexpr int kMaxNesting = kMaxExpressionNesting;

    // Keeps the first problem found.
    void note(ExpressionProblem::Kind kind, qsizetype at, qsizetype length = 0)
    {
        // Later problems often follow from the first (the unwinding after a missing ')' notes
        // another), so only the first is kept.
        if (problem.kind == ExpressionProblem::None)
            problem = {kind, at, length};
    }

    // Past the end this gives a null QChar, which matches no operator, digit or parenthesis, so
    // every loop stops there.
    QChar ch() const { return pos < n ? t.at(pos) : QChar(); }
    void skipBlanks()
    {
        while (pos < n && t.at(pos) == QLatin1Char(' '))
            ++pos;
    }
    void put(Op op, int arg = 0, double value = 0) { code.push_back({op, arg, value}); }

    // The '+' and '-' terms after a first term; true when the scan stopped at
    // a character that is no operator, false at the end of the text.
    bool additiveRest()
    {
        // Each pass reads one operator and the term after it, then emits Add or Sub. So "1-2+3"
        // becomes 1 2 Sub 3 Add, which is (1-2)+3.
        while (pos < n) {
            skipBlanks();
            const QChar c = ch();
            if (c != QLatin1Char('+') && c != QLatin1Char('-'))
                return true;
            ++pos;
            parseTerm();
            put(c == QLatin1Char('+') ? CompiledExpression::Add : CompiledExpression::Sub);
        }
        return false;
    }

    // Used inside parentheses. Whether it stopped at a stray character is decided by parseFactor's
    // check for ')'.
    void parseExpression()
    {
        parseTerm();
        additiveRest();
    }

    void parseTerm()
    {
        parseFactor();
        while (pos < n) {
            skipBlanks();
            const QChar op = ch();
            if (op != QLatin1Char('*') && op != QLatin1Char('/') && op != QLatin1Char('^'))
                break;
            ++pos;
            parseFactor();
            skipBlanks();
            // Only one further '^' is joined to the right factor. In "2*3^2^2", MulExp takes 3^2,
            // then the loop reads the second '^' as an operator of this level, giving (2*9)^2, so
            // 324.
            bool exponent = false;
            if (ch() == QLatin1Char('^')) {
                ++pos;
                parseFactor();
                exponent = true;
            }
            if (op == QLatin1Char('*'))
                put(exponent ? CompiledExpression::MulExp : CompiledExpression::Mul);
            else if (op == QLatin1Char('/'))
                put(exponent ? CompiledExpression::DivExp : CompiledExpression::Div);
            else
                put(exponent ? CompiledExpression::PowExp : CompiledExpression::Pow);
        }
    }

    int matchFunction()
    {
        // Names are tried in the array's order, so a name that starts a longer one is passed over
        // only by the word-character test. In "log10(x)", "log" is followed by '1' and fails, then
        // "log10" matches; "gamma" and "gammaln" work the same way. The test also needs a
        // character after the name, so a name at the very end of the text is not a function.
        for (int f = 0; f < kFunctionCount; ++f) {
            const QLatin1String name(kFunctionNames[f]);
            const qsizetype len = name.size();
            // The name must be followed by a non-word character.
            if (pos + len < n && QStringView(t).mid(pos, len) == name && !isWordChar(t.at(pos + len))) {
                pos += len;
                return f;
            }
        }
        return -1;
    }

    void parseFactor()
    {
        bool negate = false;
        int function = -1;
        // A leading '-' is read instead of a function name. Its Neg is put after the operand's
        // code.
        if (ch() == QLatin1Char('-')) {
            negate = true;
            ++pos;
        } else {
            function = matchFunction();
        }
        if (ch() == QLatin1Char('(')) {
            const qsizetype open = pos;
            ++pos;
            // Where the parenthesised code starts. A failure drops everything after it and leaves
            // one PushInvalid in its place, so the stack still holds exactly one value for the
            // factor.
            const std::size_t mark = code.size();
            if (++depth > kMaxNesting) {
                // Deeper than any real expression: no value, and no
                // recursion that could exhaust the stack.
                note(ExpressionProblem::TooDeep, open);
                code.resize(mark);
                put(CompiledExpression::PushInvalid);
                // Past the end, every loop and ch() stop. The callers unwinding the recursion then
                // only add their own PushInvalid, and their problems are not kept after this one.
                pos = n + 1;
                return;
            }
            parseExpression();
            --depth;
            if (ch() != QLatin1Char(')')) {
                if (pos < n)
                    note(ExpressionProblem::TrailingText, pos);
                else
                    note(ExpressionProblem::MissingClose, open);
                code.resize(mark);
                put(CompiledExpression::PushInvalid);
            }
            // Steps over the ')'; when it is missing this goes past the end, which ch() handles.
            ++pos;
        } else {
            numberRun();
        }
        // At most one of negate and function is set, as only one of '-' and a function name is
        // read before the operand.
        if (negate)
            put(CompiledExpression::Neg);
        if (function >= 0)
            put(CompiledExpression::Func, function);
    }

    // The longest run of letters and digits of any script, '.', a '-' first
    // in the run, or a '-' or '+' right after an 'e' or 'E' of the run.
    void numberRun()
    {
        // "1.5e-3" is one run, and so is "C1x"; "2-3" stops before the '-', which becomes an
        // operator.
        const qsizetype start = pos;
        while (pos < n) {
            const QChar c = t.at(pos);
            const bool first = pos == start;
            const QChar prev = first ? QChar() : t.at(pos - 1);
            const bool afterE = !first && (prev == QLatin1Char('e') || prev == QLatin1Char('E'));
            if (c.isLetterOrNumber() || c == QLatin1Char('.') || (c == QLatin1Char('-') && (first || afterE))
                || (c == QLatin1Char('+') && afterE))
                ++pos;
            else
                break;
        }
        const QString run = t.mid(start, pos - start);
        // With keys, a run is first matched against the curve names. Without them (as in
        // evaluateExpression) every run is a number or a problem.
        if (!keys.isEmpty() && reference(run, start))
            return;
        double v = 0;
        const RunReading reading = convertRun(run, v);
        if (reading == RunReading::Number) {
            put(CompiledExpression::PushConst, 0, v);
            return;
        }
        // An operand that failed still pushes a value, so the code stays balanced and evaluate
        // finds the result invalid rather than a short stack.
        put(CompiledExpression::PushInvalid);
        if (reading == RunReading::BeyondDoubles)
            note(ExpressionProblem::BeyondDoubles, start, run.size());
        // A word before a parenthesis is meant as a function.
        else if (!run.isEmpty() && run.at(0).isLetter() && ch() == QLatin1Char('('))
            note(ExpressionProblem::UnknownFunction, start, run.size());
        else
            note(ExpressionProblem::NotAnOperand, start, run.size());
    }

    // A run (at start) that names a curve reference. Returns false when the
    // run holds no reference at all (it is then read as a number).
    bool reference(const QString& run, qsizetype start)
    {
        // A '-' can open the run, as the second '-' of "--C1" does; it is kept in the instruction
        // as PushNegSlot.
        const bool minus = run.startsWith(QLatin1Char('-'));
        const QStringView body = QStringView(run).mid(minus ? 1 : 0);
        for (int i = 0; i < keys.size(); ++i) {
            const QString& key = keys.at(i);
            int slot = -1;
            // Slots pair each key as x, then y. With keys "C1" and "C2", "C2" is slot 3 and "C2x"
            // slot 2. The slot indexes bound in evaluate and columns in runProgram.
            if (body == key)
                slot = 2 * i + 1;
            else if (body.size() == key.size() + 1 && body.startsWith(key) && body.back() == QLatin1Char('x'))
                slot = 2 * i;
            if (slot >= 0) {
                put(minus ? CompiledExpression::PushNegSlot : CompiledExpression::PushSlot, slot);
                return true;
            }
        }
        // A reference glued to other characters ("2C1", "C1e2") is no number.
        for (const QString& key : keys) {
            qsizetype from = 0;
            for (;;) {
                const qsizetype at = run.indexOf(key, from);
                if (at < 0)
                    break;
                const qsizetype after = at + key.size();
                const QChar next = after < run.size() ? run.at(after) : QChar();
                // A digit after the key means a longer name ("C1" inside "C10"), not a glued
                // reference, so the search goes on from the next position.
                if (next < QLatin1Char('0') || next > QLatin1Char('9')) {
                    put(CompiledExpression::PushInvalid);
                    note(ExpressionProblem::NotAnOperand, start, run.size());
                    return true;
                }
                from = at + 1;
            }
        }
        // No key anywhere, so the run goes to convertRun; "C10" with only the key "C1" ends there
        // as NotAnOperand.
        return false;
    }
};

} // namespace

double applyExpressionFunction(int f, double v)
{
    // One value through the same vector form as a block: a point alone
    // gets the value it gets among others.
    if (vectormath::apply(f, &v, 1))
        return v;
    // The value when vectormath::apply reports that it did not apply f.
    return std::numeric_limits<double>::quiet_NaN();
}

// Replaces each pi, together with any number written before it, by one decimal constant, so "2pi"
// and "2*pi" both become kPi times 2 written with 14 decimals. The rewritten text is what compile
// parses, so problem positions refer to it, not to the caller's text.
QString rewritePi(const QString& text)
{
    // Text with none of these spellings is returned as it is, without running the regular
    // expression.
    if (!text.contains(QLatin1String("pi")) && !text.contains(QLatin1String("PI"))
        && !text.contains(QLatin1String("Pi")))
        return text;
    // The whole number before pi (never digits that end a word such as C1).
    static const QRegularExpression form(
        QStringLiteral("(?<![\\w.])((?:\\d+\\.?\\d*|\\.\\d+)?(?:[eE][+-]?\\d+)?)(\\*)?([Pp][Ii]+)"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString out;
    out.reserve(text.size() + 16);
    qsizetype last = 0;
    auto it = form.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // No factor, or none that reads, is 1.
        double multiplier = 1;
        const RunReading factor = convertRun(m.captured(1), multiplier);
        // Text between matches is copied unchanged. "1e999pi" keeps its factor as
        // "1e999*3.14159265358979", and numberRun later reports "1e999" as BeyondDoubles.
        out += QStringView(text).mid(last, m.capturedStart(0) - last);
        // A factor no double holds stays as written, to be named as such.
        if (factor == RunReading::BeyondDoubles)
            out += m.captured(1) + QLatin1Char('*') + QString::number(kPi, 'f', 14);
        else
            out += QString::number(kPi * multiplier, 'f', 14);
        last = m.capturedEnd(0);
    }
    out += QStringView(text).mid(last);
    return out;
}

// The Compiler reads e.m_text and writes e.m_code, so the rewritten text is stored before the
// Compiler is made.
CompiledExpression CompiledExpression::compile(const QString& text, const QStringList& keys)
{
    CompiledExpression e;
    e.m_text = rewritePi(text);
    Compiler c(e.m_text, keys, e.m_code);
    // Whether the scan stopped at a stray character decides the fallback value for invalid
    // results: 0 then, infinity otherwise.
    e.m_strayEnd = c.top();
    e.m_problem = c.problem;
    // Only these three instructions can make a point invalid. Without any of them every result is
    // valid, and runProgram skips the validity bytes altogether.
    e.m_masked = std::any_of(e.m_code.begin(), e.m_code.end(), [](const Instr& in) {
        return in.op == PushInvalid || in.op == Div || in.op == DivExp;
    });
    // The deepest stack the program reaches. Each push adds a level, Neg and Func keep it, a
    // binary operation frees one and a three-operand one frees two. For "2*3^2" the depth goes 1,
    // 2, 3, 1, so m_depth is 3.
    int depth = 0;
    for (const Instr& in : e.m_code) {
        switch (in.op) {
        case PushConst:
        case PushInvalid:
        case PushSlot:
        case PushNegSlot:
            ++depth;
            break;
        case Neg:
        case Func:
            break;
        case MulExp:
        case DivExp:
        case PowExp:
            depth -= 2;
            break;
        default:
            --depth;
            break;
        }
        e.m_depth = std::max(e.m_depth, depth);
    }
    return e;
}

// Whether the program reads slot (numbered as in Compiler::reference), negated or not.
bool CompiledExpression::readsSlot(int slot) const
{
    return std::any_of(m_code.begin(), m_code.end(), [slot](const Instr& in) {
        return (in.op == PushSlot || in.op == PushNegSlot) && in.arg == slot;
    });
}

// Whether a run over points is light enough to count as short: the estimated work per point, times
// the points, is compared against 2^22. "sin(C1)" weighs 1 and is short up to 4194304 points;
// "gamma(C1)" weighs 256 and is short up to 16384.
bool CompiledExpression::isShortOver(std::size_t points) const
{
    // The work of a point in functions over a block: a function in vector
    // form 1, a sum, product or power made in place a tenth, a power the C
    // library computes point by point 16, gamma and gammaln 256 (on the
    // negative axis they are computed point by point in long double).
    double work = 0;
    for (std::size_t i = 0; i < m_code.size(); ++i) {
        const Instr& in = m_code[i];
        switch (in.op) {
        case Func:
            work += in.arg >= kGamma ? 256 : 1;
            break;
        case Pow: {
            // An exponent pushed just before as the constant 2 or 0.5 is the square or root that
            // runProgram makes in place.
            const bool inPlace = i > 0 && m_code[i - 1].op == PushConst
                                 && (m_code[i - 1].value == 2.0 || m_code[i - 1].value == 0.5);
            work += inPlace ? 0.1 : 16;
            break;
        }
        case MulExp:
        case DivExp:
        case PowExp:
            work += 16.1;
            break;
        case Neg:
        case Mul:
        case Div:
        case Add:
        case Sub:
            work += 0.1;
            break;
        default:
            break;
        }
    }
    constexpr double kShortWork = double(std::size_t(1) << 22);
    // At least 1 per point, so a program of pushes alone still counts its points: 2^22 points of
    // "C1" are short, and one more is not.
    return double(points) * std::max(work, 1.0) <= kShortWork;
}

// Runs the program for one point, with bound holding the slot values; ok receives whether the
// result is valid. A passed evaluator keeps its buffers between calls; without one, a local
// evaluator allocates on each call.
double CompiledExpression::evaluate(const double* bound, bool* ok, ExpressionEvaluator* evaluator) const
{
    ExpressionEvaluator local;
    ExpressionEvaluator& ev = evaluator ? *evaluator : local;
    // At least one level, so k[0] can always be read at the end.
    const std::size_t need = static_cast<std::size_t>(std::max(m_depth, 1));
    if (ev.m_values.size() < need) {
        ev.m_values.resize(need);
        ev.m_valid.resize(need);
    }
    double* v = ev.m_values.data();
    unsigned char* k = ev.m_valid.data();
    // Index of the top value; -1 is the empty stack.
    std::ptrdiff_t sp = -1;
    for (const Instr& in : m_code) {
        switch (in.op) {
        case PushConst:
            ++sp;
            v[sp] = in.value;
            k[sp] = 1;
            break;
        case PushInvalid:
            ++sp;
            v[sp] = 0;
            k[sp] = 0;
            break;
        case PushSlot:
            ++sp;
            v[sp] = bound[in.arg];
            k[sp] = 1;
            break;
        case PushNegSlot:
            ++sp;
            v[sp] = -bound[in.arg];
            k[sp] = 1;
            break;
        case Neg:
            v[sp] = -v[sp];
            break;
        case Func:
            // An invalid value is left as it is; only its validity byte matters.
            if (k[sp])
                v[sp] = applyExpressionFunction(in.arg, v[sp]);
            break;
        case Mul:
            --sp;
            k[sp] &= k[sp + 1];
            v[sp] *= v[sp + 1];
            break;
        case Div:
            --sp;
            // A zero divisor makes the point invalid, so "1/0" gives ok false and, with no stray
            // end, infinity.
            k[sp] &= k[sp + 1] & (v[sp + 1] != 0);
            v[sp] /= v[sp + 1];
            break;
        case Pow:
            --sp;
            k[sp] &= k[sp + 1];
            v[sp] = power(v[sp], v[sp + 1]);
            break;
        case MulExp:
        case DivExp:
        case PowExp: {
            // Three levels: the left operand, then the base and exponent of the '^' joined to it.
            // The power is made first, so "8/2^2" is 8/4.
            sp -= 2;
            const unsigned char valid = k[sp] & k[sp + 1] & k[sp + 2];
            // An invalid point skips the power and uses 0; that result is never returned as valid.
            const double right = valid ? power(v[sp + 1], v[sp + 2]) : 0.0;
            k[sp] = valid;
            if (in.op == MulExp) {
                v[sp] *= right;
            } else if (in.op == DivExp) {
                k[sp] &= (right != 0);
                v[sp] /= right;
            } else {
                v[sp] = power(v[sp], right);
            }
            break;
        }
        case Add:
            --sp;
            k[sp] &= k[sp + 1];
            v[sp] += v[sp + 1];
            break;
        case Sub:
            --sp;
            k[sp] &= k[sp + 1];
            v[sp] -= v[sp + 1];
            break;
        }
    }
    // Valid only with exactly one value left on the stack, and that value valid.
    const bool valid = sp == 0 && k[0];
    if (ok)
        *ok = valid;
    if (valid)
        return v[0];
    return m_strayEnd ? 0.0 : kInf;
}

namespace {

using Operand = ExpressionOperand;

// Reading an operand at point i.
struct FromBlock {
    // __restrict tells the compiler the source is not written through another pointer in the loop,
    // so the block loops can be vectorised.
    const double* __restrict p;
    double operator()(std::size_t i) const { return p[i]; }
};
struct FromColumn {
    const double* __restrict p;
    // Value i of a column whose stride is 2 lies at 2*i.
    double operator()(std::size_t i) const { return p[2 * i]; }
};
struct FromConstant {
    double c;
    double operator()(std::size_t) const { return c; }
};

struct AddOp {
    // Each operation is a static function, so inPlace and into compile one loop per operation and
    // reader.
    static double f(double a, double b) { return a + b; }
};
struct SubOp {
    static double f(double a, double b) { return a - b; }
};
struct MulOp {
    static double f(double a, double b) { return a * b; }
};
struct DivOp {
    static double f(double a, double b) { return a / b; }
};
struct PowOp {
    static double f(double a, double b) { return power(a, b); }
};
// Powers with a constant exponent: the square and the square root as
// power() makes them, anything else through pow.
struct SquareOp {
    static double f(double a, double) { return a * a; }
};
struct RootOp {
    static double f(double a, double) { return a == -kInf ? kInf : a == 0 ? 0.0 : std::sqrt(a); }
};
struct PowConstOp {
    static double f(double a, double b) { return std::pow(a, b); }
};

// a = a op right, in place.
template <typename Op, typename R>
KRO_INLINE void inPlace(double* __restrict a, R right, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        a[i] = Op::f(a[i], right(i));
}
// out = left op right, left read where it lies.
template <typename Op, typename L, typename R>
KRO_INLINE void into(double* __restrict out, L left, R right, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = Op::f(left(i), right(i));
}

// An operand as a block of values v (validity bytes k).
KRO_INLINE void materialize(Operand& o, double* v, unsigned char* k, bool masked, std::size_t n)
{
    // Already a block: nothing to copy, and its validity bytes are already set.
    if (o.kind == Operand::Values)
        return;
    if (o.kind == Operand::Column) {
        const double* src = o.column;
        for (std::size_t i = 0; i < n; ++i)
            v[i] = src[2 * i];
    } else {
        std::fill_n(v, n, o.constant);
    }
    // Columns and constants are valid at every point.
    if (masked)
        std::fill_n(k, n, static_cast<unsigned char>(1));
    o.kind = Operand::Values;
}

// a = left op right over a block, the left operand at a (as a block or
// not), the right one as given.
template <typename Op, typename R>
KRO_INLINE void binaryWith(Operand& left, double* a, R right, std::size_t n)
{
    // The result always lands in a, even when the left operand was a column or a constant; left is
    // therefore a block afterwards.
    switch (left.kind) {
    case Operand::Values:
        inPlace<Op>(a, right, n);
        break;
    case Operand::Column:
        into<Op>(a, FromColumn{left.column}, right, n);
        break;
    case Operand::Constant:
        into<Op>(a, FromConstant{left.constant}, right, n);
        break;
    }
    left.kind = Operand::Values;
}

template <typename Op>
KRO_INLINE void binary(Operand& left, double* a, const Operand& right, const double* b, std::size_t n)
{
    switch (right.kind) {
    case Operand::Values:
        binaryWith<Op>(left, a, FromBlock{b}, n);
        break;
    case Operand::Column:
        binaryWith<Op>(left, a, FromColumn{right.column}, n);
        break;
    case Operand::Constant:
        binaryWith<Op>(left, a, FromConstant{right.constant}, n);
        break;
    }
}

// Validity of left op right: both valid, and for a division a divisor
// other than 0.
template <typename R>
KRO_INLINE void andNonZero(unsigned char* __restrict k, R right, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        k[i] &= static_cast<unsigned char>(right(i) != 0);
}

KRO_INLINE void binaryValidity(const Operand& left, unsigned char* ka, const Operand& right, const double* b,
                    const unsigned char* kb, bool division, std::size_t n)
{
    // A left operand that is not a block has no bytes of its own yet, so it counts as valid
    // everywhere.
    if (left.kind != Operand::Values)
        std::fill_n(ka, n, static_cast<unsigned char>(1));
    if (right.kind == Operand::Values)
        for (std::size_t i = 0; i < n; ++i)
            ka[i] &= kb[i];
    if (!division)
        return;
    switch (right.kind) {
    case Operand::Values:
        andNonZero(ka, FromBlock{b}, n);
        break;
    case Operand::Column:
        andNonZero(ka, FromColumn{right.column}, n);
        break;
    case Operand::Constant:
        // A constant divisor of 0 makes every point invalid.
        if (right.constant == 0)
            std::fill_n(ka, n, static_cast<unsigned char>(0));
        break;
    }
}

// The program over one block (see CompiledExpression::runBlock) with the
// stack's values, validity bytes and operands given. Built a second time
// for processors with AVX2, whose wider registers the block loops use.
KRO_KERNEL_CLONES
const double* runProgram(const CompiledExpression::Instr* code, const CompiledExpression::Instr* end, bool masked,
                         double* values, unsigned char* validity, Operand* operand, const double* const* columns,
                         std::size_t stride, std::size_t n, const unsigned char** valid,
                         const std::atomic<bool>* cancel)
{
    constexpr std::size_t kBlock = CompiledExpression::kBlock;
    // Level l of the stack is the block at l * kBlock.
    auto val = [values](std::ptrdiff_t level) { return values + level * std::ptrdiff_t(kBlock); };
    auto val_ok = [validity](std::ptrdiff_t level) { return validity + level * std::ptrdiff_t(kBlock); };
    auto asBlock = [&](std::ptrdiff_t level) { materialize(operand[level], val(level), val_ok(level), masked, n); };
    std::ptrdiff_t sp = -1;
    for (const CompiledExpression::Instr* at = code; at != end; ++at) {
        // The cancel flag is checked once per instruction, so a block stops within one
        // instruction's loop; nullptr tells the caller the run was cancelled.
        if (cancel && cancel->load(std::memory_order_relaxed))
            return nullptr;
        const CompiledExpression::Instr& in = *at;
        switch (in.op) {
        case CompiledExpression::PushConst:
            ++sp;
            operand[sp] = {Operand::Constant, nullptr, in.value};
            break;
        case CompiledExpression::PushInvalid:
            ++sp;
            // An invalid operand is held as a block of zeros with bytes 0.
            operand[sp] = {};
            std::fill_n(val(sp), n, 0.0);
            std::fill_n(val_ok(sp), n, static_cast<unsigned char>(0));
            break;
        case CompiledExpression::PushSlot:
        case CompiledExpression::PushNegSlot: {
            ++sp;
            const double* src = columns[in.arg];
            // Only a stride of 2 matches FromColumn's reading. Any other stride, and any negated
            // slot, is copied into the level's block.
            if (in.op == CompiledExpression::PushSlot && stride == 2) {
                // Read in place by the operation that uses it.
                operand[sp] = {Operand::Column, src, 0};
                break;
            }
            operand[sp] = {};
            double* v = val(sp);
            if (in.op == CompiledExpression::PushSlot)
                for (std::size_t i = 0; i < n; ++i)
                    v[i] = src[i * stride];
            else
                for (std::size_t i = 0; i < n; ++i)
                    v[i] = -src[i * stride];
            if (masked)
                std::fill_n(val_ok(sp), n, static_cast<unsigned char>(1));
            break;
        }
        case CompiledExpression::Neg: {
            // A negated constant stays a constant, so "-2" needs no block.
            if (operand[sp].kind == Operand::Constant) {
                operand[sp].constant = -operand[sp].constant;
                break;
            }
            asBlock(sp);
            double* v = val(sp);
            for (std::size_t i = 0; i < n; ++i)
                v[i] = -v[i];
            break;
        }
        case CompiledExpression::Func:
            asBlock(sp);
            // Over every value, invalid ones too: their results are never used.
            vectormath::apply(in.arg, val(sp), n);
            break;
        case CompiledExpression::Mul:
        case CompiledExpression::Div:
        case CompiledExpression::Pow:
        case CompiledExpression::Add:
        case CompiledExpression::Sub: {
            --sp;
            Operand& left = operand[sp];
            const Operand& right = operand[sp + 1];
            if (left.kind == Operand::Constant && right.kind == Operand::Constant)
                asBlock(sp);
            double* a = val(sp);
            const double* b = val(sp + 1);
            // This must run before binary. binary turns left into a block, and the left.kind test
            // here would then no longer set the bytes of a column or constant left operand to 1.
            if (masked)
                binaryValidity(left, val_ok(sp), right, b, val_ok(sp + 1), in.op == CompiledExpression::Div, n);
            switch (in.op) {
            case CompiledExpression::Mul:
                binary<MulOp>(left, a, right, b, n);
                break;
            case CompiledExpression::Div:
                binary<DivOp>(left, a, right, b, n);
                break;
            case CompiledExpression::Pow:
                // The same exponent tests as power(), made once for the whole block instead of
                // once per point.
                if (right.kind == Operand::Constant && right.constant == 2.0)
                    binary<SquareOp>(left, a, right, b, n);
                else if (right.kind == Operand::Constant && right.constant == 0.5)
                    binary<RootOp>(left, a, right, b, n);
                else if (right.kind == Operand::Constant)
                    binary<PowConstOp>(left, a, right, b, n);
                else
                    binary<PowOp>(left, a, right, b, n);
                break;
            case CompiledExpression::Add:
                binary<AddOp>(left, a, right, b, n);
                break;
            default:
                binary<SubOp>(left, a, right, b, n);
                break;
            }
            break;
        }
        case CompiledExpression::MulExp:
        case CompiledExpression::DivExp:
        case CompiledExpression::PowExp: {
            sp -= 2;
            // All three levels become blocks, since the loops below read them point by point.
            for (std::ptrdiff_t l = sp; l <= sp + 2; ++l)
                asBlock(l);
            double* a = val(sp);
            const double* base = val(sp + 1);
            const double* exponent = val(sp + 2);
            unsigned char* ka = val_ok(sp);
            const unsigned char* kb = val_ok(sp + 1);
            const unsigned char* kc = val_ok(sp + 2);
            // Without a mask the program has no DivExp (compile marks any DivExp as masked), so
            // only MulExp and PowExp can reach this loop.
            if (!masked) {
                for (std::size_t i = 0; i < n; ++i) {
                    const double right = power(base[i], exponent[i]);
                    if (in.op == CompiledExpression::MulExp)
                        a[i] *= right;
                    else
                        a[i] = power(a[i], right);
                }
                break;
            }
            for (std::size_t i = 0; i < n; ++i) {
                const unsigned char ok = ka[i] & kb[i] & kc[i];
                const double right = ok ? power(base[i], exponent[i]) : 0.0;
                ka[i] = ok;
                if (in.op == CompiledExpression::MulExp) {
                    a[i] *= right;
                } else if (in.op == CompiledExpression::DivExp) {
                    ka[i] &= (right != 0);
                    a[i] /= right;
                } else {
                    a[i] = power(a[i], right);
                }
            }
            break;
        }
        }
    }
    if (sp != 0) {
        // No single value: every point undefined.
        std::fill_n(val_ok(0), n, static_cast<unsigned char>(0));
        *valid = val_ok(0);
        return val(0);
    }
    // The result is returned as a block even when it stayed a column or a constant.
    asBlock(0);
    *valid = masked ? val_ok(0) : nullptr;
    return val(0);
}

} // namespace

// Runs the program over the first n points (at most kBlock) of the columns. The result block lies
// in ev's buffers, so it holds only until ev runs again. *valid receives its validity bytes, or
// nullptr when every point is valid.
const double* CompiledExpression::runBlock(const double* const* columns, std::size_t stride, std::size_t n,
                                           const unsigned char** valid, ExpressionEvaluator& ev,
                                           const std::atomic<bool>* cancel) const
{
    n = std::min(n, kBlock);
    const std::size_t levels = static_cast<std::size_t>(std::max(m_depth, 1));
    // One block of kBlock values and bytes per stack level. The buffers only grow, so a reused
    // evaluator allocates once for its largest program.
    if (ev.m_blockValues.size() < levels * kBlock) {
        ev.m_blockValues.resize(levels * kBlock);
        ev.m_blockValid.resize(levels * kBlock);
    }
    if (ev.m_operands.size() < levels)
        ev.m_operands.resize(levels);
    return runProgram(m_code.data(), m_code.data() + m_code.size(), m_masked, ev.m_blockValues.data(),
                      ev.m_blockValid.data(), ev.m_operands.data(), columns, stride, n, valid, cancel);
}

// Copies the result of the first n points (at most kBlock) into values and ok; invalid points take
// the same 0 or infinity as in evaluate.
void CompiledExpression::evaluateBlock(const double* const* columns, std::size_t stride, std::size_t n,
                                       double* values, unsigned char* ok, ExpressionEvaluator* evaluator) const
{
    // No points: nothing is run.
    if (n == 0)
        return;
    n = std::min(n, kBlock);
    ExpressionEvaluator local;
    ExpressionEvaluator& ev = evaluator ? *evaluator : local;
    const unsigned char* k = nullptr;
    const double* v = runBlock(columns, stride, n, &k, ev);
    if (!k) {
        std::copy_n(v, n, values);
        std::fill_n(ok, n, static_cast<unsigned char>(1));
        return;
    }
    const double invalid = m_strayEnd ? 0.0 : kInf;
    for (std::size_t i = 0; i < n; ++i) {
        ok[i] = k[i];
        values[i] = k[i] ? v[i] : invalid;
    }
}

// Turns the first problem into one sentence that quotes the text around it. head is the text
// before the problem's position and rest is the text from it on, each trimmed and passed through
// show when one is given.
QString describeExpressionProblem(const CompiledExpression& compiled, QString (*show)(const QString&))
{
    const ExpressionProblem& p = compiled.problem();
    if (p.kind == ExpressionProblem::None)
        return {};
    const QString& text = compiled.text();
    auto shown = [show](const QString& piece) { return show ? show(piece) : piece; };
    const QString head = shown(text.left(p.at).trimmed());
    const QString rest = shown(text.mid(p.at).trimmed());
    switch (p.kind) {
    case ExpressionProblem::None:
        return {};
    case ExpressionProblem::UnmatchedClose:
        return QStringLiteral("Unmatched \")\": the expression stops after \"%1\" and \"%2\" is left over.")
            .arg(head, rest);
    case ExpressionProblem::TrailingText:
        return QStringLiteral("Text after the end of the expression: it stops after \"%1\" and \"%2\" is left over.")
            .arg(head, rest);
    case ExpressionProblem::MissingClose:
        return head.isEmpty()
                   ? QStringLiteral("Missing \")\": the \"(\" at the start of the expression is never closed.")
                   : QStringLiteral("Missing \")\": the \"(\" after \"%1\" is never closed.").arg(head);
    case ExpressionProblem::UnknownFunction: {
        const QString name = text.mid(p.at, p.length);
        QStringList names;
        for (const char* f : kFunctionNames)
            names << QLatin1String(f);
        // "Sin(x)" gets the lower-case hint "sin"; "foo(x)" lists every name, with the last joined
        // by "and".
        if (names.contains(name.toLower()))
            return QStringLiteral("Unknown function \"%1\": function names are written in lower case (%2).")
                .arg(name, name.toLower());
        const QString last = names.takeLast();
        return QStringLiteral("Unknown function \"%1\". The functions are %2 and %3.")
            .arg(name, names.join(QStringLiteral(", ")), last);
    }
    case ExpressionProblem::TooDeep:
        return QStringLiteral("The expression is too deeply nested: more than %1 levels of parentheses.")
            .arg(kMaxExpressionNesting);
    case ExpressionProblem::BeyondDoubles:
        return CurveArgPattern::beyondDoublesText(shown(text.mid(p.at, p.length))) + QLatin1Char('.');
    case ExpressionProblem::NotAnOperand:
        // A length of 0 means the operand is missing altogether, as in "1+" with nothing after the
        // operator.
        if (p.length > 0)
            return QStringLiteral("\"%1\" is neither a number nor a curve (\"Cn\", or \"Cnx\" for its x).")
                .arg(shown(text.mid(p.at, p.length)));
        return head.isEmpty() ? QStringLiteral("A number or a curve is missing at the start of the expression.")
                              : QStringLiteral("A number or a curve is missing after \"%1\".").arg(head);
    }
    return {};
}

// A one-off evaluation, compiled without curve keys, so no slot is read and bound can be nullptr.
double evaluateExpression(const QString& text, bool* ok, ExpressionEvaluator* evaluator)
{
    return CompiledExpression::compile(text).evaluate(nullptr, ok, evaluator);
}
