/*
 * Tests the expression language two ways: `evaluateExpression` reads a text and returns its value
 * with an ok flag, and `CompiledExpression::compile` reads it once, optionally with curve keys, so
 * that `evaluate` can run it over bound values. Most tests are tables of text, expected value and
 * expected ok, run in a loop. A failed parse still yields a value, infinity in most rows but 0 or
 * the leading operand in others, so each row fixes both outputs. Compiled expressions also report
 * a `problem()` with a kind, offset and length, which `describeExpressionProblem` turns into a
 * message, and estimate with `isShortOver` whether a run over some number of points is short.
 */
#include "core/expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

namespace {
// Compared exactly with `EXPECT_EQ`, so an infinity of the wrong sign or a finite value fails.
const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();
// Pi to 14 decimals, the digits `rewritePi` puts into the text, so a product such as 2pi is
// expected to equal 2 * 3.14159265358979 rather than 2 * M_PI.
const double kPi14 = 3.14159265358979;

// One grammar row: the text, the value it must give, and the ok flag it must set.
struct Case {
    const char* text;
    double value;
    bool ok;
};

// NaN never equals itself, so it is checked with isnan; infinities and zero are compared exactly,
// because a tolerance of fabs(want) * 1e-14 would be infinite or zero there; other values may
// differ by a relative 1e-14.
void expectValue(const char* text, double got, double want)
{
    if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << text;
    else if (std::isinf(want) || want == 0)
        EXPECT_EQ(got, want) << text;
    else
        EXPECT_NEAR(got, want, std::fabs(want) * 1e-14) << text;
}
} // namespace

TEST(Expression, GrammarTable)
{
    // The rows fix several reading rules. A space after an operand ends the expression, so "3 4"
    // is 3 with ok true and "3)" is 3, while "3 + 4" fails. The minus of "-2^2" is taken before
    // the power, giving 4. Powers group from the right: 2^3^2 = 2^9 = 512.
    const Case cases[] = {
        {"1+2*3", 7, true},
        {"(1+2)*3", 9, true},
        {"2^-1", 0.5, true},
        {"-2^2", 4, true},
        {"10/4/2", 1.25, true},
        {"3 +4", 7, true},
        {"3 + 4", 0, false},
        {"(3 )", 3, true},
        {"( 3)", 0, false},
        {"3 4", 3, true},
        {"3)", 3, true},
        {"x 3", 0, false},
        {"", kInf, false},
        {"1/0", kInf, false},
        {"1/(1-1)", kInf, false},
        {"1/-0", kInf, false},
        {"log(0)", -kInf, true},
        {"acosh(0)", kInf, true},
        {"2*3^x", kInf, false},
        {"2*pi", 2 * kPi14, true},
        {"2PI", 2 * kPi14, true},
        {"2*Pi", 2 * kPi14, true},
        {"pi/2", kPi14 / 2, true},
        {"pi+pi", 2 * kPi14, true},
        {"inf", kInf, true},
        {"nan", kNan, true},
        {"1e999", kInf, false},
        {"cos(0)", 1, true},
        {"COS(0)", 0, false},
        {"sqrt(4)+", kInf, false},
        {"2*3^2", 18, true},
        {"2^3*4", 32, true},
        {"2^3^2", 512, true},
        {"2^3^2^2", 262144, true},
        {"2*3^2^2", 324, true},
        {"-(3)", -3, true},
        {"--3", 3, true},
        {"---3", kInf, false},
        {"cos-1", std::cos(-1.0), true},
        {"cos.5", std::cos(0.5), true},
        {"cos 1", 0, false},
        {"cos+1", kInf, false},
        {"-cos(0)", 0, false},
        {"cosh(0)", 1, true},
        {"log10(100)", 2, true},
        {"erfc(0)", 1, true},
        {"gammaln(1)", 0, true},
        {"gamma(5)", 24, true},
        {"acos(2)", kNan, true},
        {"sqrt(-1)", kNan, true},
        {"1e-5*2E+4", 0.2, true},
        {"2x", kInf, false},
        {"1.2.3", kInf, false},
        {"e5", kInf, false},
        {"-", kInf, false},
        {"(1+2", kInf, false},
        {"2*(3", kInf, false},
        {"7 ", 7, true},
        {"1 /0 ", kInf, false},
        {"1/0 )", 0, false},
        {"abs(-2)", 2, true},
        {"cos", kInf, false},
        {"3\t+1", 3, true},
        {"0x10", 16, true},
    };
    for (const Case& c : cases) {
        // `ok` starts at the opposite of the expected flag, so a call that never writes it fails
        // the check below.
        bool ok = !c.ok;
        const double v = evaluateExpression(c.text, &ok);
        expectValue(c.text, v, c.value);
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

// Numbers as Python's float() reads them (its values in the table): one
// below the smallest normal double is the subnormal nearest it, in a
// product as alone. One that no double holds, past the largest or too
// small to be told from 0, is unreadable and named in the words of every
// command (Python gives inf and 0.0: a value the user did not write).
TEST(Expression, NumbersAreReadAsPythonReadsThem)
{
    using K = ExpressionProblem::Kind;
    // Besides the value and flag, each row names the problem kind that `compile` must report for
    // the same text.
    const struct {
        const char* text;
        double value;
        bool ok;
        K problem;
    } cases[] = {
        {"1e-308", 0x0.730d67819e8d2p-1022, true, K::None},
        {"0.000000001e-300", 0x0.0b8157268fdafp-1022, true, K::None},
        {"1e-310", 0x0.012688b70e62bp-1022, true, K::None},
        {"-1e-310", -0x0.012688b70e62bp-1022, true, K::None},
        {"2*1e-310", 2e-310, true, K::None},
        {"4.9e-324", 0x0.0000000000001p-1022, true, K::None},
        // Half the smallest subnormal and a little more rounds up to it.
        {"2.4703282292062328e-324", 0x0.0000000000001p-1022, true, K::None},
        {"2.2250738585072014e-308", 0x1p-1022, true, K::None},
        {"0e-400", 0.0, true, K::None},
        {"1e-400", kInf, false, K::BeyondDoubles},
        {"1e999", kInf, false, K::BeyondDoubles},
        {"2*-1e999", kInf, false, K::BeyondDoubles},
        {"1.7976931348623159e308", kInf, false, K::BeyondDoubles},
        {"1.7976931348623157e308", 1.7976931348623157e308, true, K::None},
        // The factor of pi too (the pi rewrite has 14 decimals).
        {"1e999pi", kInf, false, K::BeyondDoubles},
        {"1e-400pi", kInf, false, K::BeyondDoubles},
        {"1e-3pi", 0.00314159265359, true, K::None},
    };
    // Each text is checked three ways: its exact value, its ok flag, and the problem kind from a
    // separate compile.
    for (const auto& c : cases) {
        bool ok = !c.ok;
        const double v = evaluateExpression(c.text, &ok);
        EXPECT_EQ(v, c.value) << c.text << " gave " << v;
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(CompiledExpression::compile(c.text).problem().kind, c.problem) << c.text;
    }
    // With C1 as a key, the unreadable number begins after "C1*-", which is four characters, so it
    // sits at offset 4 and "1e999" spans 5 characters.
    const CompiledExpression over = CompiledExpression::compile("C1*-1e999+1", {"C1"});
    EXPECT_EQ(over.problem().at, 4);
    EXPECT_EQ(over.problem().length, 5);
    EXPECT_EQ(describeExpressionProblem(over).toStdString(),
              "1e999 is beyond the doubles (a number is 0 or from 4.94066e-324 to 1.79769e+308 in size).");
}

// Every text here must give +infinity with ok true instead of an error.
TEST(Expression, SpecialFunctionErrorsBecomeInfinity)
{
    // Domain, pole and overflow errors never escape, in any thread.
    for (const char* text : {"gamma(200)", "gamma(0)", "gamma(-2)", "atanh(1)", "atanh(-1)", "acosh(nan)",
                             "cbrt(inf)", "gammaln(inf)", "asinh(inf)", "gammaln(-3)"}) {
        bool ok = false;
        double v = 0;
        // Each evaluation runs on a new thread. The lambda captures v and ok by reference, and
        // join() finishes before they are read.
        std::thread([&] { v = evaluateExpression(text, &ok); }).join();
        EXPECT_EQ(v, kInf) << text;
        EXPECT_TRUE(ok) << text;
    }
}

// The expected values come from std::tgamma and std::lgamma at run time. Only integer arguments
// and arguments too far out are fixed to infinity.
TEST(Expression, GammaFarOutOnTheNegativeAxisIsAPoleOrASignedZero)
{
    // The C library's tgamma and lgamma give the expected values: a zero
    // with the sign of its stretch between the poles, and the logarithm.
    struct Far {
        const char* text;
        double expected;
    };
    const Far cases[] = {
        {"gamma(-1000000.5)", std::tgamma(-1000000.5)},
        {"gamma(-2147483647.5)", std::tgamma(-2147483647.5)},
        {"gamma(-3000000000.5)", std::tgamma(-3000000000.5)},
        {"gamma(-3000000001.25)", std::tgamma(-3000000001.25)},
        {"gamma(-3000000000)", kInf},
        {"gamma(-1e300)", kInf},
        {"gammaln(-3000000000.5)", std::lgamma(-3000000000.5)},
        {"gammaln(-3000000000.9375)", std::lgamma(-3000000000.9375)},
        {"gammaln(-1000000000000000.5)", std::lgamma(-1000000000000000.5)},
        {"gammaln(-4e9)", kInf},
        {"gammaln(-1e300)", kInf},
    };
    for (const Far& c : cases) {
        bool ok = false;
        const double v = evaluateExpression(c.text, &ok);
        EXPECT_TRUE(ok) << c.text;
        // -0.0 == 0.0 holds, so `EXPECT_EQ` alone cannot tell the zeros apart; signbit checks the
        // sign as well.
        if (c.expected == 0.0) {
            EXPECT_EQ(v, 0.0) << c.text;
            EXPECT_EQ(std::signbit(v), std::signbit(c.expected)) << c.text;
        } else if (std::isinf(c.expected)) {
            EXPECT_EQ(v, c.expected) << c.text;
        } else {
            // Finite nonzero results may differ from the library value by a relative 1e-14.
            EXPECT_NEAR(v, c.expected, 1e-14 * std::fabs(c.expected)) << c.text;
        }
    }
}

// A number written right before pi is multiplied as a whole: "10.5pi" is 10.5 times pi, and "-2pi"
// keeps its sign.
TEST(Expression, PiRewriteTakesTheWholeNumber)
{
    // Expected values use kPi14, since the rewrite inserts pi to 14 decimals.
    const Case cases[] = {
        {"10.5pi", 10.5 * kPi14, true},
        {"2pi+12pi", 14 * kPi14, true},
        {"2pi+3pi", 5 * kPi14, true},
        {"-2pi", -2 * kPi14, true},
        {".5PI", 0.5 * kPi14, true},
        {"1.5e3*Pi", 1500 * kPi14, true},
        {"2*3pi", 6 * kPi14, true},
        {"pI", kInf, false}, // the mixed form alone starts no rewrite
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        const double v = evaluateExpression(c.text, &ok);
        expectValue(c.text, v, c.value);
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // `rewritePi` turns number-and-pi into one decimal text holding their product. It leaves a
    // reference such as C1 in place and leaves text without pi unchanged.
    EXPECT_EQ(rewritePi("2pi"), "6.28318530717958");
    EXPECT_EQ(rewritePi("pi"), "3.14159265358979");
    EXPECT_EQ(rewritePi("-2pi"), "-6.28318530717958");
    EXPECT_EQ(rewritePi("10.5pi"), "32.98672286269279");
    EXPECT_EQ(rewritePi("C1*pi"), "C1*3.14159265358979");
    EXPECT_EQ(rewritePi("2+3"), "2+3");
}

TEST(Expression, DeepNestingIsInvalidNotACrash)
{
    bool ok = true;
    // 200000 open parentheses are rejected with infinity and ok false; the case must end without a
    // crash.
    EXPECT_EQ(evaluateExpression(QString(200000, '(') + "1", &ok), kInf);
    EXPECT_FALSE(ok);
    // 500 balanced levels stay under kMaxExpressionNesting, which the problem test below shows is
    // 2000, so they evaluate normally.
    EXPECT_EQ(evaluateExpression(QString(500, '(') + "2" + QString(500, ')'), &ok), 2);
    EXPECT_TRUE(ok);
}

TEST(Expression, EvaluatorIsReusable)
{
    // One evaluator is passed to several calls in turn. Each call must give the same result it
    // would give alone, and a null ok pointer is accepted.
    ExpressionEvaluator ev;
    bool ok = false;
    EXPECT_EQ(evaluateExpression("((1+2)*(3+4))^2", &ok, &ev), 441);
    EXPECT_TRUE(ok);
    EXPECT_EQ(evaluateExpression("1+1", &ok, &ev), 2);
    EXPECT_EQ(evaluateExpression("x", nullptr, &ev), kInf);
    EXPECT_EQ(evaluateExpression("x+1 y", nullptr, &ev), 0);
}

namespace {
// The value as the expression text would have held it, every reference
// replaced (x forms first) with 32 significant digits.
QString substituted(QString text, const QStringList& keys, const std::vector<double>& bound)
{
    // Each key's pair in `bound` is laid out x first: bound[2 * i] is "Cnx" and bound[2 * i + 1]
    // is "Cn". "%.32g" writes more digits than a double needs to round-trip, so 0.1 becomes
    // 0.10000000000000000555111512312578.
    for (int i = 0; i < keys.size(); ++i) {
        char xs[64], ys[64];
        std::snprintf(xs, sizeof xs, "%.32g", bound[2 * i]);
        std::snprintf(ys, sizeof ys, "%.32g", bound[2 * i + 1]);
        // "Cnx" is replaced first. If the plain pass ran first it would put a number where the
        // "C1" of "C1x" was and leave a stray x.
        text.replace(keys[i] + "x", xs);
        QString out;
        for (qsizetype p = 0; p < text.size();) {
            // A match followed by a digit belongs to a longer key, so replacing "C1" never touches
            // "C10".
            if (text.mid(p).startsWith(keys[i])
                && !(p + keys[i].size() < text.size() && text.at(p + keys[i].size()).isDigit())) {
                out += ys;
                p += keys[i].size();
            } else {
                out += text.at(p++);
            }
        }
        text = out;
    }
    return text;
}
} // namespace

// The keys give slots 0 to 5: C1x, C1, C10x, C10, C2x, C2. In the first row of values C1 = 0.1,
// C10 = 3 and C2 = 7.25, so "C10-C1" is 3 - 0.1.
TEST(CompiledExpression, BoundValuesMatchSubstitutedText)
{
    const QStringList keys = {"C1", "C10", "C2"};
    const char* texts[] = {"C1*2+sin(C2)",         "C10-C1",         "C1x*C2",        "20*log10(sqrt(C1^2 + C2^2))",
                           "C1/C2",                "2^C1",           "exp(C1)-C10x", "C1*(9/5)+32",
                           "gamma(C2)",            "(C1+C10)/C2^2", "C1 +C2",        "C1x"};
    const std::vector<std::vector<double>> values = {
        {0.5, 0.1, 1e-5, 3, 2, 7.25},
        {1.0 / 3, 2.5, 123456.789, 0.001, 1e300, 5},
        {0, 0, 0, 0, 0, 0},
        {2, 4, 6, 1e-9, 8, 1.5},
    };
    for (const char* text : texts) {
        const CompiledExpression e = CompiledExpression::compile(text, keys);
        for (const auto& v : values) {
            bool okBound = false, okText = false;
            const double bound = e.evaluate(v.data(), &okBound, nullptr);
            const QString s = substituted(text, keys, v);
            // The compiled result must equal, bit for bit, the result of evaluating the text with
            // every reference replaced by its number, and the ok flags must agree.
            const double fromText = evaluateExpression(s, &okText);
            EXPECT_EQ(okBound, okText) << text << " -> " << s.toStdString();
            // NaN is compared with isnan, since NaN never equals itself.
            if (std::isnan(fromText))
                EXPECT_TRUE(std::isnan(bound)) << text;
            else
                EXPECT_EQ(bound, fromText) << text << " -> " << s.toStdString();
        }
    }
}

// Which runs are short enough for the plot's thread: one function over
// 2^22 points, a power the C library computes point by point over 2^18,
// a long program over fewer.
TEST(CompiledExpression, ShortRunsByTheWorkOfTheirPoints)
{
    // "many" is a sum of 200 sine terms, a long program.
    const QStringList keys = {"C1", "C2"};
    QStringList terms;
    for (int k = 0; k < 200; ++k)
        terms << QStringLiteral("sin(C1+%1)").arg(k);
    const QString many = terms.join(QLatin1Char('+'));
    struct Case {
        QString text;
        std::size_t points;
        bool shortRun;
    };
    // Each case sits on a boundary: a single sine is short at 2^22 points and not at one point
    // more. gamma is short up to 2^14 points, and gammaln is not short at 2^15.
    const Case cases[] = {
        {"C1", std::size_t(1) << 22, true},
        {"sin(C1)", std::size_t(1) << 22, true},
        {"sin(C1)", (std::size_t(1) << 22) + 1, false},
        // Point by point in long double on the negative axis: up to about
        // a microsecond a point.
        {"gamma(C1)", std::size_t(1) << 14, true},
        {"gamma(C1)", (std::size_t(1) << 14) + 1, false},
        {"gammaln(C1)", std::size_t(1) << 15, false},
        {"C1*sin(C2)+C1^2", std::size_t(3) << 20, true},
        {"C1*sin(C2)+C1^2", std::size_t(1) << 22, false},
        {"sqrt(abs(C1))/C2+C1^0.5", std::size_t(1) << 20, true},
        {"C1^3", std::size_t(1) << 18, true},
        {"C1^3", std::size_t(1) << 19, false},
        {"2*C1^C2", std::size_t(1) << 19, false},
        {many, std::size_t(1) << 14, true},
        {many, std::size_t(1) << 15, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompiledExpression::compile(c.text, keys).isShortOver(c.points), c.shortRun)
            << c.text.left(40).toStdString() << " over " << c.points;
}

TEST(CompiledExpression, ReferencesAreWholeTokens)
{
    // With these keys the bound array is {C1x, C1, C10x, C10}, in that order.
    const QStringList keys = {"C1", "C10"};
    struct RefCase {
        const char* text;
        double c1x, c1, c10x, c10;
        double value;
        bool ok;
    } cases[] = {
        // C1 never reads into C10.
        {"C10-C1", 0, 2, 0, 30, 28, true},
        {"C10x+C1x", 1, 0, 5, 0, 6, true},
        // A negative value is one operand.
        {"C1^2", 0, -3, 0, 0, 9, true},
        {"-C1", 0, -3, 0, 0, 3, true},
        {"2*C1", 0, -3, 0, 0, -6, true},
        {"C10-C1", 0, -3, 0, 1, 4, true},
        {"C10 C1", 0, -3, 0, 5, 5, true},
        {"--C1", 0, -3, 0, 0, -3, true},
        {"cos-C1", 0, -0.5, 0, 0, std::cos(0.5), true},
        // A reference glued to other characters is no number.
        {"2C1", 0, 3, 0, 0, kInf, false},
        {"C1e2", 0, 3, 0, 0, kInf, false},
        {"C1X", 0, 3, 0, 0, kInf, false},
        // A subnormal value is a number, not an unreadable text.
        {"C1*2", 0, 4e-320, 0, 0, 8e-320, true},
    };
    for (const RefCase& c : cases) {
        const double bound[] = {c.c1x, c.c1, c.c10x, c.c10};
        bool ok = !c.ok;
        const double v = CompiledExpression::compile(c.text, keys).evaluate(bound, &ok, nullptr);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    // "C10x" is slot 2 in this layout, so the expression reads slot 2 and not slot 1, which is C1.
    const CompiledExpression e = CompiledExpression::compile("C10x*2", keys);
    EXPECT_TRUE(e.readsSlot(2));
    EXPECT_FALSE(e.readsSlot(1));
}

// `at` is the offset where the problem starts. For "1+1)*2" that is 3, the stray ")"; for "2*(1+3"
// it is 2, the unclosed "(". A null message means only the kind and offset are checked.
TEST(Expression, ProblemsNameWhereTheExpressionStops)
{
    using K = ExpressionProblem::Kind;
    struct Case {
        const char* text;
        K kind;
        qsizetype at;
        const char* message;
    };
    // One level past kMaxExpressionNesting, with balanced parentheses, so only the depth is wrong.
    const QString nesting = QString(kMaxExpressionNesting + 1, '(') + "1" + QString(kMaxExpressionNesting + 1, ')');
    const Case cases[] = {
        {"1+2*(3-4)", K::None, 0, ""},
        {"3 +4", K::None, 0, ""},
        {"3)", K::UnmatchedClose, 1, R"~(Unmatched ")": the expression stops after "3" and ")" is left over.)~"},
        {"1+1)*2", K::UnmatchedClose, 3, R"~(Unmatched ")": the expression stops after "1+1" and ")*2" is left over.)~"},
        {"3 4", K::TrailingText, 2,
         R"~(Text after the end of the expression: it stops after "3" and "4" is left over.)~"},
        {"2(3)", K::TrailingText, 1,
         R"~(Text after the end of the expression: it stops after "2" and "(3)" is left over.)~"},
        // A stray character inside parentheses.
        {"(1 2)", K::TrailingText, 3,
         R"~(Text after the end of the expression: it stops after "(1" and "2)" is left over.)~"},
        {"2*(1+3", K::MissingClose, 2, R"~(Missing ")": the "(" after "2*" is never closed.)~"},
        {"(1+3", K::MissingClose, 0, R"~(Missing ")": the "(" at the start of the expression is never closed.)~"},
        {"foo(1)", K::UnknownFunction, 0, nullptr},
        {"2*sinx(1)", K::UnknownFunction, 2, nullptr},
        {"COS(0)", K::UnknownFunction, 0,
         R"~(Unknown function "COS": function names are written in lower case (cos).)~"},
        // The first problem wins.
        {"foo(1))", K::UnknownFunction, 0, nullptr},
        // An operand that is no number, or none at all.
        {"2*abc+1", K::NotAnOperand, 2, R"~("abc" is neither a number nor a curve ("Cn", or "Cnx" for its x).)~"},
        {"1.2.3", K::NotAnOperand, 0, R"~("1.2.3" is neither a number nor a curve ("Cn", or "Cnx" for its x).)~"},
        {"1+", K::NotAnOperand, 2, R"~(A number or a curve is missing after "1+".)~"},
        {"2*()", K::NotAnOperand, 3, R"~(A number or a curve is missing after "2*(".)~"},
        {"", K::NotAnOperand, 0, "A number or a curve is missing at the start of the expression."},
        {"1e999)", K::BeyondDoubles, 0, nullptr},
    };
    for (const Case& c : cases) {
        const CompiledExpression e = CompiledExpression::compile(c.text);
        EXPECT_EQ(e.problem().kind, c.kind) << c.text;
        EXPECT_EQ(e.problem().at, c.at) << c.text;
        if (c.message) {
            EXPECT_EQ(describeExpressionProblem(e).toStdString(), c.message) << c.text;
        }
    }
    const CompiledExpression sinx = CompiledExpression::compile("2*sinx(1)");
    // The length covers the unknown name "sinx", 4 characters.
    EXPECT_EQ(sinx.problem().length, 4);
    const QString unknown = describeExpressionProblem(sinx);
    EXPECT_TRUE(unknown.startsWith(R"~(Unknown function "sinx". The functions are cos, sin, tan,)~")) << unknown.toStdString();
    EXPECT_TRUE(unknown.endsWith("gamma and gammaln.")) << unknown.toStdString();

    const CompiledExpression deep = CompiledExpression::compile(nesting);
    EXPECT_EQ(deep.problem().kind, K::TooDeep);
    EXPECT_EQ(describeExpressionProblem(deep).toStdString(),
              "The expression is too deeply nested: more than 2000 levels of parentheses.");
    // Exactly kMaxExpressionNesting levels are still accepted.
    const QString deepest = QString(kMaxExpressionNesting, '(') + "1" + QString(kMaxExpressionNesting, ')');
    EXPECT_EQ(CompiledExpression::compile(deepest).problem().kind, K::None);

    // A key glued to other characters is no operand.
    const CompiledExpression glued = CompiledExpression::compile("2C1+C1", {"C1"});
    EXPECT_EQ(glued.problem().kind, K::NotAnOperand);
    EXPECT_EQ(describeExpressionProblem(glued).toStdString(),
              R"~("2C1" is neither a number nor a curve ("Cn", or "Cnx" for its x).)~");

    // Keys are references, not unknown names; a piece is shown as asked.
    const CompiledExpression refs = CompiledExpression::compile("C1x*2)", {"C1"});
    EXPECT_EQ(refs.problem().kind, K::UnmatchedClose);
    // The function passed in changes only the quoted pieces of text, so the piece "C1x*2" is shown
    // as "c1x*2" while the rest of the message is unchanged.
    EXPECT_EQ(describeExpressionProblem(refs, [](const QString& s) { return s.toLower(); }).toStdString(),
              R"~(Unmatched ")": the expression stops after "c1x*2" and ")" is left over.)~");
}
