#pragma once
// The argument grammar of a command line and the id-list parser.
//
// A CurveArgPattern is an ordered list of regular expressions, each anchored
// at the start of what remains of the line, that must consume the whole line
// part by part: "crop 10 20 C1 C3" fits [command word, two reals, optional
// two reals, curve ids, optional "all"]. parseIdList turns the curve ids
// (C1 ...), marker ids (M1 ...) and the words "all", "on" and "off" of a line
// into an IdArray and checks the line against a grammar while doing so.
#include "core/idarray.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

// Options of parseIdList, combined with |.
enum IDLIST_OPTION : int {
    ID_ALL = 1,            // the word "all" is an item
    ID_OFF = 2,            // the word "off" is an item
    ID_ON = 4,             // the word "on" is an item
    ID_MARKERS = 64,       // ids are markers M<n>, numbers kept as typed
    ID_EMPTY_IS_ALL = 128, // a line with no item selects every curve
};

// What parseIdList found.
enum IDLIST_KIND : int {
    IDS_ALL = 1,   // first item "all"
    IDS_OFF = 2,   // first item "off"
    IDS_ON = 4,    // first item "on"
    IDS_NONE = 8,  // no item
    IDS_LIST = 32, // explicit ids
};

// Why a text is no number a command can take: not one in shape, or one
// that no double holds (its size past the largest double, or too small to
// be told from 0 when it is not 0).
enum class NumberFault { None, NotNumber, BeyondDoubles };

// One number of a command as read: its value, or why there is none.
struct NumberReading {
    double value = 0.0;
    NumberFault fault = NumberFault::NotNumber;
    bool ok() const { return fault == NumberFault::None; }
};

// A run of numbers as read: their values, or the fault and the part at
// fault (an empty part between two commas is not a number).
struct NumbersReading {
    std::vector<double> values;
    NumberFault fault = NumberFault::None;
    QString part;
    bool ok() const { return fault == NumberFault::None; }
};

// The two ends of a view range as written at every way in (a span
// command, the plot options, a link's "cmd: domain: ", the Axes Dialog):
// two numbers with a blank or one comma between them, the first below the
// second.
struct SpanReading {
    enum Fault { None, NotTwoNumbers, BeyondDoubles, NotAscending };
    Fault fault = NotTwoNumbers;
    double low = 0.0;
    double high = 0.0;
    // The ends as written; the one a double cannot hold in beyond.
    QString first;
    QString second;
    QString beyond;
    bool ok() const { return fault == None; }
};

class CurveArgPattern {
public:
    // An empty grammar with no argument limit; withCommandWord adds the
    // command-word element first.
    explicit CurveArgPattern(bool withCommandWord = false);

    // Appends any element text, anchored at the start of the remaining line.
    void addPattern(const QString& text);
    // A literal word (itself a regular expression, e.g. "overlay|replace").
    void addWord(const QString& word, bool optional = false);
    // Zero or more curve ids C<digits>; the element is always optional.
    void addCurveIds(bool optional = true);
    // Zero or more curve ids and the word "all" (every curve) in any order,
    // as every command that takes a list reads it.
    void addCurveList();
    // A statistic call such as max(x C1 C2): its list is read as a
    // command's (curveListElement), or is the per-curve word "Cj".
    void addFunction(bool optional = false);
    // An optionally signed whole number.
    void addInteger(bool optional = false);
    // One optional number (numberElement).
    void addReal();
    // Exactly count numbers (count > 0), or a run of numbers of any length,
    // separated by blanks or commas.
    void addReals(bool optional, int count);
    // An optional multiple of pi: pi, -pi, 2pi, 2*pi, .5pi, 12.5pi (the
    // whole number before "pi" is its factor).
    void addPiMultiple();
    // The largest number of non-empty parts after the first (-1: no limit).
    void setMaxArguments(int n) { m_maxArguments = n; }

    // True when the elements, in order, consume the whole line (white space
    // simplified; one blank or comma between parts, the comma only after an
    // argument: the arguments never start with one). An empty grammar and an
    // empty text always match.
    bool matches(const QString& text) const;
    // Argument n: with a command word first, argument 0 is the first
    // non-empty part after it. Empty when an element does not match, null
    // when the line gives no such part.
    QString argument(const QString& text, int n) const;

    // The element texts as stored (each "(^...)").
    QStringList patternTexts() const;
    int size() const { return static_cast<int>(m_patterns.size()); }

    // Element texts shared with other users of the grammar.
    static QString commandWordElement();
    static QString curveIdsElement();
    static QString curveListElement();
    static QString markerIdsElement();
    static QString functionElement(bool optional);
    static QString integerElement(bool optional);
    static QString realElement();
    static QString realsElement(bool optional, int count);
    static QString piMultipleWord();

    // One number of a command line without what separates it: an optionally
    // signed decimal with digits before its point and an optional exponent
    // ("-2", "1.5", "5.", "3e-4"), never ".5", "1e" or "inf".
    static QString numberWord();
    // The one number of every command: a numberWord ending at a blank, a
    // comma or the end of the text. No other text ("5abc", "0x10", "-",
    // ",0.5", "inf") is a number.
    static QString numberElement();
    // The value of a text that is one such number, or why it is none: a
    // number no double holds ("1e400", "1e-400") is refused as beyond the
    // doubles, never read as infinite or as 0.
    static NumberReading readNumber(QStringView text);
    // The value of readNumber, or none.
    static std::optional<double> numberValue(QStringView text);
    // The values of a run of such numbers with a blank or one comma between
    // two of them (the text of an addReals element): "1, 2 ,3" gives three,
    // and "1,,2" is refused (the empty field between the commas is no
    // number), as is any part readNumber refuses.
    static NumbersReading readNumbers(QStringView text);
    // The values of readNumbers, or none.
    static std::optional<std::vector<double>> numberValues(QStringView text);
    // The two ends of a view range from their text ("1 5", "1,5", "0.5, 5",
    // not "1,,5", "1 5 7" or "6 2").
    static SpanReading readSpan(QStringView text);
    // Why a span is refused, for the axis named ("spanx" or "spany"), in the
    // words of the span commands: "Spanx must be followed by a list of two
    // valid values, ..." or "The range 1e400 to 5 must be two finite
    // numbers; ...". Empty for a span that is taken.
    static QString spanRefusal(const SpanReading& span, bool xAxis);
    // "<word> is beyond the doubles ...": what every command says of a
    // number no double holds.
    static QString beyondDoublesText(QStringView word);
    // The usage refusal of a command line holding such a number, naming
    // the help topic.
    static QString beyondDoublesUsage(const QString& line, QStringView word, const QString& topic);
    // The factor of a multiple of pi that piMultipleWord took: "pi" 1, "-pi"
    // -1, "2*pi" 2, ".5pi" 0.5, "12.5pi" 12.5; NaN (no factor) for one
    // beyond the doubles, as readNumber refuses it.
    static double piFactor(QStringView text);

private:
    struct Element {
        QString text; // "(^...)"
        QRegularExpression re;
    };
    // Feeds each non-empty part the elements take, in order, to part (the
    // command word too) until part returns false; false when an element
    // does not match or the parts are too many.
    template <typename Part>
    bool walk(const QString& text, Part&& part, QString* rest) const;

    QList<Element> m_patterns;
    int m_maxArguments = -1;
    bool m_commandWord = false;
};

// Throws kroexception "Command Info: The command \"<line>\" is not properly
// formatted." when the pattern does not match the line.
void validateCommand(const QString& line, const CurveArgPattern& pattern);

// Builds the id list of text into ids, stores the outcome (IDLIST_KIND) in
// *kind when given, then validates text against pattern (throws as
// validateCommand; ids then already holds the list, which nobody uses).
void parseIdList(const QString& text, IdArray& ids, const CurveArgPattern& pattern, int options,
                 int* kind = nullptr);

// The standard id grammar of a command: command word; marker ids (one or
// more, with ID_MARKERS) or curve ids; then the optional words "all", "on"
// and "off" as the options allow.
CurveArgPattern standardIdPattern(int options);
