/*
 * Tests the command-line grammar and the id-list parser through tables of cases. Small factory
 * functions build grammars element by element, and each check calls its factory, so no grammar
 * state is shared between checks. The tables then hold matches() to accepting or refusing whole
 * lines, hold the number, span and pi-factor readers to their values and faults, and hold
 * argument() to the parts it extracts. The IdList tests run parseIdList with
 * standardIdPattern(options) and check the IdArray it fills, the outcome kind, the words kept as
 * written, and the kroexception text for a malformed line.
 */
#include "core/curveargpattern.h"
#include "core/exceptions.h"

#include "support/kro_printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Two reals added with false, two with true, then a curve list. The table refuses "crop 1" but
// accepts "crop 1 2" and "crop 3. 4.e1 +5 -6E-2", so the first pair is required and the second
// pair may be left out.
CurveArgPattern cropGrammar()
{
    CurveArgPattern p(true);
    p.addReals(false, 2);
    p.addReals(true, 2);
    p.addCurveList();
    return p;
}

// A real, a multiple of pi, then a curve list. "phase 3 C2", "phase 2*pi" and "phase ,C1" all
// match, so each element may be absent. A leading comma is accepted before an id here, although
// "crop ,1 2" and "phase ,0.5" are refused.
CurveArgPattern phaseGrammar()
{
    CurveArgPattern p(true);
    p.addReal();
    p.addPiMultiple();
    p.addCurveList();
    return p;
}

// Each of two slots takes the word "auto" or a real. setMaxArguments(2) caps the non-empty parts
// after the command word at two.
CurveArgPattern granGrammar()
{
    CurveArgPattern p(true);
    p.addWord("auto", true);
    p.addReal();
    p.addWord("auto", true);
    p.addReal();
    p.setMaxArguments(2);
    return p;
}

// With a count of 0 the element takes any number of reals: "mark 1 2 3 -4e-1" matches, while "mark
// 0.5 C1" is refused because nothing follows to take the id.
CurveArgPattern markerGrammar()
{
    CurveArgPattern p(true);
    p.addReals(false, 0);
    return p;
}

// A single function element and no command word: the whole line is a call such as "max(y C1 C2)".
// Text after the closing parenthesis, as in "max(y C1)+min(y C2)", is refused.
CurveArgPattern functionGrammar()
{
    CurveArgPattern p(false);
    p.addFunction(false);
    return p;
}

} // namespace

// Each case holds a pointer to a factory rather than a grammar, so every line is matched against a
// freshly built pattern.
TEST(CurveArgPattern, MatchesWholeLinePartByPart)
{
    struct Case {
        const char* line;
        CurveArgPattern (*grammar)();
        bool match;
    } cases[] = {
        {"crop 10 20 C1 C3", cropGrammar, true},
        {"crop   1  2", cropGrammar, true},
        {"  crop 1,2 ", cropGrammar, true},
        {"crop 1 2 3.5 -4e3 all", cropGrammar, true},
        {"crop 1 2 junk", cropGrammar, false},
        {"crop 1", cropGrammar, false},
        {"crop 1 2 C1C2", cropGrammar, false},
        // A number ends at a blank, a comma or the end: "0.5" is one number.
        {"crop 0.5", cropGrammar, false},
        {"crop -1.5e5 C1", cropGrammar, false},
        {"crop 1.0 all", cropGrammar, false},
        {"crop 0.5 0.7 0.9", cropGrammar, false},
        {"crop 1-2", cropGrammar, false},
        {"crop 1+2 3+4", cropGrammar, false},
        {"crop 0.5 0.7", cropGrammar, true},
        {"crop 3. 4.e1 +5 -6E-2", cropGrammar, true},
        {"crop .5 1", cropGrammar, false},
        {"crop 1 -.25e1", cropGrammar, false},
        {"crop 1 2, 3 4, C1", cropGrammar, true},
        {"crop 1 , 2", cropGrammar, true},
        // A comma separates arguments: none starts with one.
        {"crop ,1 2", cropGrammar, false},
        {"crop , 1 2", cropGrammar, false},
        {"crop 1 2 ,3 4", cropGrammar, true},
        // One comma between two arguments: an empty field between two is no
        // argument, among numbers and ids alike.
        {"crop 1,,2", cropGrammar, false},
        {"crop 1, ,2", cropGrammar, false},
        {"crop 1 ,,2", cropGrammar, false},
        {"crop 1 2,,3 4", cropGrammar, false},
        {"crop 1 2,,C1", cropGrammar, false},
        {"crop 1 2 C1,,C2", cropGrammar, false},
        {"crop 1 2 C1, ,C2", cropGrammar, false},
        {"crop 1 2 C1 ,C2", cropGrammar, true},
        {"crop 1 2,", cropGrammar, true},
        {"crop 1 2,,", cropGrammar, false},
        {"crop . 1", cropGrammar, false},
        {"crop 1 ٣", cropGrammar, false},
        {"gran 0.5", granGrammar, true},
        {"gran 0.5,auto", granGrammar, true},
        {"gran auto 0.5", granGrammar, true},
        {"gran ,0.5", granGrammar, false},
        {"gran ,auto", granGrammar, false},
        {"gran 0.5 0.5 0.5", granGrammar, false},
        {"gran 1 ,2", granGrammar, true},
        {"gran 1,,2", granGrammar, false},
        {"gran auto,,2", granGrammar, false},
        {"mark 1.5, 2.5", markerGrammar, true},
        {"mark 1 2 3 -4e-1", markerGrammar, true},
        {"mark 5abc", markerGrammar, false},
        {"mark 0x10", markerGrammar, false},
        {"mark -", markerGrammar, false},
        {"mark +", markerGrammar, false},
        {"mark 1;2", markerGrammar, false},
        {"mark ,1", markerGrammar, false},
        {"mark 0.5 C1", markerGrammar, false},
        {"mark 1,,2", markerGrammar, false},
        {"mark 1 2,,3", markerGrammar, false},
        {"CROP 1 2 c1", cropGrammar, true},
        {"phase 2pi C1", phaseGrammar, true},
        {"phase 2*pi", phaseGrammar, true},
        {"phase -pi all", phaseGrammar, true},
        {"phase .5PI C2", phaseGrammar, true},
        {"phase 3 C2", phaseGrammar, true},
        {"phase 3 x", phaseGrammar, false},
        {"phase ,0.5", phaseGrammar, false},
        {"phase ,C1", phaseGrammar, true},
        {"phase 0.5,C1", phaseGrammar, true},
        {"phase 0.5,,C1", phaseGrammar, false},
        {"phase 12.5pi C1", phaseGrammar, true},
        {"phase 12pi", phaseGrammar, true},
        {"max(y C1 C2)", functionGrammar, true},
        {"max(x c1,c2)", functionGrammar, true},
        {"sum(y Cj)", functionGrammar, true},
        {"mean()", functionGrammar, true},
        {"max( ,C1)", functionGrammar, false},
        {"max(y all)", functionGrammar, true},
        {"max(y C1 ALL)", functionGrammar, true},
        // A list takes "all" anywhere, in a call as in a command, and the
        // words a command's list takes: ids in digits of any script, a
        // comma after the last.
        {"max(y all C1)", functionGrammar, true},
        {"max(y all all)", functionGrammar, true},
        {"max(y all, C1,)", functionGrammar, true},
        {"max(C\u0661)", functionGrammar, true},
        {"max(y C\uFF11 C2)", functionGrammar, true},
        {"max(y C1,)", functionGrammar, true},
        {"max(y C1,,C2)", functionGrammar, false},
        {"max(y C1 ,)", functionGrammar, true},
        {"max(x, Cj)", functionGrammar, true},
        {"max(x ,C1)", functionGrammar, true},
        {"max(x,,C1)", functionGrammar, false},
        {"max(y C1,,)", functionGrammar, false},
        {"max(y,)", functionGrammar, true},
        {"max(yC1)", functionGrammar, false},
        {"max(y allC1)", functionGrammar, false},
        {"crop 1 2 all C1", cropGrammar, true},
        {"crop 1 2 all all", cropGrammar, true},
        {"crop 1 2 C1 all C2,", cropGrammar, true},
        {"crop 1 2 all,,C1", cropGrammar, false},
        {"max(y allx)", functionGrammar, false},
        {"max(y C1)+min(y C2)", functionGrammar, false},
    };
    // Streaming the line into the expectation names the failing case in the output.
    for (const Case& c : cases)
        EXPECT_EQ(c.grammar().matches(c.line), c.match) << c.line;
}

// The one number of every command and its value: what the element takes
// reads as Python's float() reads it, unless no double holds it (past the
// largest double, or written other than 0 and rounding to 0): that is
// refused as beyond the doubles. No other text is a number (".5" neither:
// a number has a digit before its point).
TEST(CurveArgPattern, NumberElementAndItsValue)
{
    // Short aliases for the three faults keep the columns of the table narrow.
    constexpr NumberFault no = NumberFault::NotNumber, beyond = NumberFault::BeyondDoubles, ok = NumberFault::None;
    const struct {
        const char* text;
        NumberFault fault;
        double value;
    } cases[] = {
        {"0.5", ok, 0.5},       {"-2", ok, -2.0},       {"+3", ok, 3.0},        {"5.", ok, 5.0},
        {"-2.5e-1", ok, -0.25}, {"1E3", ok, 1000.0},    {"4.e1", ok, 40.0},     {"0.1", ok, 0.1},
        {"4.9e-324", ok, 4.9e-324}, {"-3e-324", ok, -4.9e-324}, {"1.7976931348623157e308", ok, 1.7976931348623157e308},
        {"0e999", ok, 0.0},     {"-0.000e-999", ok, -0.0}, {"0", ok, 0.0},
        {"1e309", beyond, 0},   {"-1e309", beyond, 0},  {"1.8e308", beyond, 0}, {"1e-400", beyond, 0},
        {"-2e-324", beyond, 0}, {"0.0001e-321", beyond, 0},
        {"-.25e1", no, 0},      {"", no, 0},            {",0.5", no, 0},        {"0.5,", no, 0},
        {"5abc", no, 0},        {"0x10", no, 0},        {"0x1p3", no, 0},       {"1_000", no, 0},
        {"2C1", no, 0},         {"pi", no, 0},          {"-", no, 0},           {"+", no, 0},
        {".", no, 0},           {".5", no, 0},          {"1e", no, 0},          {"inf", no, 0},
        {"nan", no, 0},         {" 1", no, 0},          {"1 2", no, 0},         {"1,5", no, 0},
        {"٣", no, 0},           {"١٢", no, 0},
    };
    // For each text, readNumber's fault and value are checked, along with numberValue's optional
    // agreeing with it.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const NumberReading r = CurveArgPattern::readNumber(text);
        EXPECT_EQ(r.fault, c.fault) << c.text;
        // The value is only meaningful when the fault is None; for refused texts the table holds
        // no value to compare.
        if (c.fault == ok) {
            EXPECT_EQ(r.value, c.value) << c.text;
            // EXPECT_EQ counts -0.0 equal to 0.0, so the sign bit is compared separately. For
            // example, "-0.000e-999" must read as -0.0 and "-3e-324" as -4.9e-324.
            EXPECT_EQ(std::signbit(r.value), std::signbit(c.value)) << c.text;
        }
        // numberValue carries a value exactly when readNumber reports no fault, and is nullopt for
        // both NotNumber and BeyondDoubles.
        EXPECT_EQ(CurveArgPattern::numberValue(text), c.fault == ok ? std::optional(c.value) : std::nullopt) << c.text;
    }
}

// A run of numbers: a blank or one comma between two of them; an empty
// field between commas is no number, and a part at fault is named.
TEST(CurveArgPattern, RunsOfNumbers)
{
    // part holds the text blamed for a fault and is empty otherwise. In "1 1e400 x" the blame
    // falls on "1e400", not on the later "x".
    const struct {
        const char* text;
        NumberFault fault;
        std::vector<double> values;
        const char* part;
    } cases[] = {
        {"1, 2 ,3 , 4 5", NumberFault::None, {1, 2, 3, 4, 5}, ""},
        {"1,2,", NumberFault::None, {1, 2}, ""},
        {"", NumberFault::None, {}, ""},
        {"1,,2", NumberFault::NotNumber, {}, ""},
        {"1, ,2", NumberFault::NotNumber, {}, ""},
        {",1 2", NumberFault::NotNumber, {}, ""},
        {"1 2,,", NumberFault::NotNumber, {}, ""},
        {"1 C1", NumberFault::NotNumber, {}, "C1"},
        {"1 1e400 x", NumberFault::BeyondDoubles, {}, "1e400"},
        {"1e-400", NumberFault::BeyondDoubles, {}, "1e-400"},
    };
    for (const auto& c : cases) {
        // On a fault the table expects an empty values vector, not the numbers read before it.
        const NumbersReading r = CurveArgPattern::readNumbers(QString::fromUtf8(c.text));
        EXPECT_EQ(r.fault, c.fault) << c.text;
        EXPECT_EQ(r.values, c.values) << c.text;
        EXPECT_EQ(r.part, QString::fromUtf8(c.part)) << c.text;
        // numberValues has a value exactly when readNumbers finds no fault, including the empty
        // text, which reads as no numbers.
        EXPECT_EQ(CurveArgPattern::numberValues(QString::fromUtf8(c.text)).has_value(), c.fault == NumberFault::None)
            << c.text;
    }
}

// The two ends of a view range, read by the one reader of every way in,
// and the words of a refusal.
TEST(CurveArgPattern, SpanOfTwoNumbers)
{
    // Blanks, tabs, a carriage return and one trailing comma around the two numbers are tolerated.
    // Any count other than two, or a non-number, gives NotTwoNumbers.
    const struct {
        const char* text;
        SpanReading::Fault fault;
        double low;
        double high;
    } cases[] = {
        {"1 5", SpanReading::None, 1, 5},
        {"0.5, 5", SpanReading::None, 0.5, 5},
        {"0.5,5", SpanReading::None, 0.5, 5},
        {" 1 , 5\r", SpanReading::None, 1, 5},
        {"-2.5e1\t3.", SpanReading::None, -25, 3},
        {"1 5,", SpanReading::None, 1, 5},
        {"4.9e-324 1e308", SpanReading::None, 4.9e-324, 1e308},
        {"6 2", SpanReading::NotAscending, 6, 2},
        {"3 3", SpanReading::NotAscending, 3, 3},
        {"0 -0", SpanReading::NotAscending, 0, 0},
        {"1e400 5", SpanReading::BeyondDoubles, 0, 0},
        {"0 1e-400", SpanReading::BeyondDoubles, 0, 0},
        {"5", SpanReading::NotTwoNumbers, 0, 0},
        {"", SpanReading::NotTwoNumbers, 0, 0},
        {"1 2 3", SpanReading::NotTwoNumbers, 0, 0},
        {"1,,2", SpanReading::NotTwoNumbers, 0, 0},
        {"abc,50", SpanReading::NotTwoNumbers, 0, 0},
        {"0x10 5", SpanReading::NotTwoNumbers, 0, 0},
        {"1e400 x", SpanReading::NotTwoNumbers, 0, 0},
        {"nan nan", SpanReading::NotTwoNumbers, 0, 0},
    };
    for (const auto& c : cases) {
        const SpanReading s = CurveArgPattern::readSpan(QString::fromUtf8(c.text));
        EXPECT_EQ(s.fault, c.fault) << c.text;
        // Only these two outcomes carry the ends as read. "6 2" keeps low 6 and high 2. "0 -0" is
        // refused because 0 is not strictly below -0.
        if (c.fault == SpanReading::None || c.fault == SpanReading::NotAscending) {
            EXPECT_EQ(s.low, c.low) << c.text;
            EXPECT_EQ(s.high, c.high) << c.text;
        }
        EXPECT_EQ(s.ok(), c.fault == SpanReading::None) << c.text;
        // spanRefusal gives an empty text exactly when the span is accepted, whichever wording is
        // asked for.
        EXPECT_EQ(CurveArgPattern::spanRefusal(s, true).isEmpty(), s.ok()) << c.text;
    }
    // With true, the refusal quotes the range, names the number beyond the doubles and gives the
    // smallest and largest magnitudes.
    EXPECT_EQ(CurveArgPattern::spanRefusal(CurveArgPattern::readSpan(u"1e-400, 5"), true),
              "The range 1e-400 to 5 must be two finite numbers: 1e-400 is beyond the doubles (a number is 0 or from "
              "4.94066e-324 to 1.79769e+308 in size).");
    // With false, the refusal is the fixed help text for spany, whatever the fault.
    EXPECT_EQ(CurveArgPattern::spanRefusal(CurveArgPattern::readSpan(u"6 2"), false),
              "Spany must be followed by a list of two valid values,\nwith value1 < value2. Type \"help spany\" for "
              "help.");
}

// The factor of a multiple of pi as the pi word takes it: the whole number
// before "pi", which may start at its point; NaN for one no double holds.
TEST(CurveArgPattern, PiFactor)
{
    // NaN marks factors that no double holds. Because NaN never equals NaN, those cases are
    // checked with isnan.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* text;
        double factor;
    } cases[] = {
        {"pi", 1.0},      {"PI", 1.0},      {"+pi", 1.0},     {"-pi", -1.0},    {"2pi", 2.0},
        {"2*pi", 2.0},    {".5PI", 0.5},    {"-.5pi", -0.5},  {"3e-2pi", 0.03}, {"-2.*pi", -2.0},
        {"2.5pi", 2.5},   {"12pi", 12.0},   {"12.5pi", 12.5}, {"10.5pi", 10.5}, {"-125.25*pi", -125.25},
        {"1e999pi", nan}, {"1e-999pi", nan}, {"0pi", 0.0},
    };
    for (const auto& c : cases) {
        // Every text piFactor reads must also be accepted by the phase grammar's pi element, so
        // the reader and the grammar agree.
        EXPECT_TRUE(phaseGrammar().matches(QStringLiteral("phase ") + QString::fromUtf8(c.text))) << c.text;
        const double f = CurveArgPattern::piFactor(QString::fromUtf8(c.text));
        if (std::isnan(c.factor)) {
            EXPECT_TRUE(std::isnan(f)) << c.text;
        } else {
            EXPECT_EQ(f, c.factor) << c.text;
        }
    }
}

// A grammar with no elements accepts any line, and a grammar with elements accepts both an empty
// and a null line.
TEST(CurveArgPattern, EmptyGrammarOrTextMatches)
{
    EXPECT_TRUE(CurveArgPattern(false).matches("anything at all"));
    EXPECT_TRUE(cropGrammar().matches(""));
    EXPECT_TRUE(cropGrammar().matches(QString()));
}

TEST(CurveArgPattern, ElementsAnchorAtStartOfRemainingText)
{
    // An alternation in a caller's element must still match only at the start.
    CurveArgPattern p(true);
    // The stored pattern wraps the caller's text in parentheses with ^ placed before it, as the
    // last expectation shows. The two matches checks expect "b" to be taken only at the start of
    // the remaining text.
    p.addPattern("a|b");
    EXPECT_TRUE(p.matches("cmd b"));
    EXPECT_FALSE(p.matches("cmd xb"));
    EXPECT_EQ(p.patternTexts().last(), "(^a|b)");
}

TEST(CurveArgPattern, ArgumentLimitCountsNonEmptyPartsAfterTheFirst)
{
    CurveArgPattern p(true);
    p.addWord("stacked", true);
    p.addWord("quad", true);
    // A limit of 1 counts the non-empty parts after the command word, so "stacked quad" is refused
    // even though each word alone matches.
    p.setMaxArguments(1);
    EXPECT_TRUE(p.matches("layout quad"));
    EXPECT_TRUE(p.matches("layout stacked"));
    EXPECT_FALSE(p.matches("layout stacked quad"));
    // -1 lifts the limit, and the same line is accepted again.
    p.setMaxArguments(-1);
    EXPECT_TRUE(p.matches("layout stacked quad"));
}

TEST(CurveArgPattern, Arguments)
{
    CurveArgPattern p(true);
    p.addReal();
    p.addCurveIds();
    // Index 0 names the first part after the command word; when the line holds no such part, the
    // result is a null text.
    const QString absent = p.argument("barfloor", 0);
    EXPECT_TRUE(absent.isNull());

    EXPECT_EQ(p.argument("barfloor   3.5 C1", 0), "3.5");
    EXPECT_EQ(p.argument("barfloor 3.5,C1", 0), "3.5");
    EXPECT_EQ(p.argument("barfloor 3.5,C1", 1), "C1");
    // Without a real, the first part is the rest of the line with its leading comma kept.
    EXPECT_EQ(p.argument("barfloor ,C1", 0), ",C1");
    // The curve-id part spans every remaining id, blanks included.
    EXPECT_EQ(p.argument("barfloor 3.5 C1 C2", 1), "C1 C2");
    // Index -1 gives the command word itself.
    EXPECT_EQ(p.argument("barfloor 3.5", -1), "barfloor");

    // A line an element refuses yields an empty, not null, text.
    const QString refused = CurveArgPattern(true).argument("+++", 0);
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_FALSE(refused.isNull());
    EXPECT_FALSE(p.argument("", 0).isNull());
    // An index past the parts yields an empty, non-null text rather than null.
    EXPECT_FALSE(p.argument("barfloor 1", 5).isNull());
}

// The expected IdArray starts with its count, followed by zero-based curve indices: C1 becomes 0
// and C0 becomes -1. Duplicates are kept in order. "all" collapses the list to ALL_CURVES. An
// empty line gives {1, ALL_CURVES} with ID_EMPTY_IS_ALL and {0} without it.
TEST(IdList, ParsesIdsWordsAndOutcome)
{
    struct Case {
        const char* line;
        int options;
        IdArray ids;
        int kind;
    } cases[] = {
        {"csum C1 C2", ID_ALL | ID_EMPTY_IS_ALL, {2, 0, 1}, IDS_LIST},
        {"csum C1,C2", ID_ALL | ID_EMPTY_IS_ALL, {2, 0, 1}, IDS_LIST},
        {"csum C1, C2", ID_ALL | ID_EMPTY_IS_ALL, {2, 0, 1}, IDS_LIST},
        {"csum c3", ID_ALL, {1, 2}, IDS_LIST},
        {"csum C0", ID_ALL, {1, -1}, IDS_LIST},
        {"csum C3 C1 C3", ID_ALL, {3, 2, 0, 2}, IDS_LIST},
        // "all" in any case and anywhere in the list names every curve.
        {"csum C1 all", ID_ALL, {1, ALL_CURVES}, IDS_ALL},
        {"csum all", ID_ALL, {1, ALL_CURVES}, IDS_ALL},
        {"csum ALL", ID_ALL | ID_EMPTY_IS_ALL, {1, ALL_CURVES}, IDS_ALL},
        {"csum ALL", ID_ALL, {1, ALL_CURVES}, IDS_ALL},
        {"csum C2 All", ID_ALL, {1, ALL_CURVES}, IDS_ALL},
        {"csum all C1", ID_ALL, {1, ALL_CURVES}, IDS_ALL},
        {"csum all all", ID_ALL | ID_EMPTY_IS_ALL, {1, ALL_CURVES}, IDS_ALL},
        {"csum All, C3,", ID_ALL, {1, ALL_CURVES}, IDS_ALL},
        {"csum", ID_EMPTY_IS_ALL, {1, ALL_CURVES}, IDS_NONE},
        {"csum", 0, {0}, IDS_NONE},
        {"dmark M2 M5", ID_MARKERS, {2, 2, 5}, IDS_LIST},
        {"legend on", ID_ON | ID_OFF, {1, ALL_CURVES}, IDS_ON},
        {"legend off", ID_ON | ID_OFF, {0}, IDS_OFF},
        // Too large for an int: an id no curve has, never "every curve".
        {"csum C99999999999", ID_ALL | ID_EMPTY_IS_ALL, {1, ALL_CURVES - 1}, IDS_LIST},
        {"csum C2 C99999999999", ID_ALL | ID_EMPTY_IS_ALL, {2, 1, ALL_CURVES - 1}, IDS_LIST},
        {"dmark M99999999999", ID_MARKERS, {1, ALL_CURVES - 1}, IDS_LIST},
    };
    for (const Case& c : cases) {
        // ids and kind are seeded with other values, so the checks show that parseIdList
        // overwrites both.
        IdArray ids{7, 7};
        int kind = -1;
        parseIdList(c.line, ids, standardIdPattern(c.options), c.options, &kind);
        EXPECT_EQ(ids, c.ids) << c.line;
        EXPECT_EQ(kind, c.kind) << c.line;
    }
}

// An id no int holds, or written in digits of another script, is kept as
// it was written, to be named so; ids that read are named by their number.
TEST(IdList, KeepsTheWordOfAnIdThatNamesNoCurve)
{
    // written(i) keeps the id as typed only where it does not read as an int, as for overflowing
    // or non-ASCII digits; otherwise it is empty. "C007" reads as index 6 with nothing written.
    const struct {
        QString line;
        IdArray ids;
        QStringList written;
    } cases[] = {
        {"csum C99999999999", {1, ALL_CURVES - 1}, {"C99999999999"}},
        {"csum C2 c99999999999 C3", {3, 1, ALL_CURVES - 1, 2}, {"", "c99999999999", ""}},
        {QString::fromUtf8("csum C١"), {1, ALL_CURVES - 1}, {QString::fromUtf8("C١")}},
        {QString::fromUtf8("csum C１ C1"), {2, ALL_CURVES - 1, 0}, {QString::fromUtf8("C１"), ""}},
        {"csum C007", {1, 6}, {""}},
    };
    for (const auto& c : cases) {
        // The QString line is converted so that every failure in the loop is tagged with it.
        SCOPED_TRACE(c.line.toStdString());
        IdArray ids;
        // The outcome pointer is left out here, so parseIdList works without it.
        parseIdList(c.line, ids, standardIdPattern(ID_ALL), ID_ALL);
        EXPECT_EQ(ids, c.ids);
        for (int i = 0; i < int(c.written.size()); ++i)
            EXPECT_EQ(ids.written(i), c.written.at(i)) << i;
    }
}

TEST(IdList, MalformedLineThrowsAfterBuildingTheList)
{
    // The three lines are ids run together, trailing junk, and a curve id where marker ids are
    // wanted. The message quotes each line in full.
    for (const char* line : {"csum C1C2", "csum C1 junk", "dmark C1"}) {
        const int options = QString(line).startsWith("dmark") ? ID_MARKERS : ID_ALL;
        IdArray ids;
        try {
            parseIdList(line, ids, standardIdPattern(options), options);
            // Reaching this point means parseIdList returned without throwing.
            ADD_FAILURE() << line;
        } catch (const kroexception& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Command Info: The command \"") + line + "\" is not properly formatted.");
        }
    }
    IdArray ids;
    EXPECT_THROW(parseIdList("csum C1 junk", ids, standardIdPattern(ID_ALL), ID_ALL), kroexception);
    // The throw comes after the list is built: "csum C1 junk" still leaves {1, 0} in ids.
    EXPECT_EQ(ids, (IdArray{1, 0}));
}

TEST(IdList, ValidateCommandKeepsLineExactly)
{
    try {
        validateCommand("  crop  x ", cropGrammar());
        FAIL();
    } catch (const kroexception& e) {
        // The quoted command keeps its leading, inner and trailing blanks exactly as given.
        EXPECT_STREQ(e.what(), "Command Info: The command \"  crop  x \" is not properly formatted.");
    }
    // A line the grammar accepts passes validation without an exception.
    EXPECT_NO_THROW(validateCommand("crop 1 2", cropGrammar()));
}
