/*
 * Reads plot settings from a command's argument words. Each get method looks up an option by its
 * ';'-separated aliases, takes the word or words after it and stores the value in a PlotOptions
 * field, or records a warning and returns a nonzero code. Lookups go through find, which records
 * every alias asked for; getString also marks text options and getRange marks the words it
 * consumed. unknownOptions relies on all three records, so its answer is complete only after parse
 * has run. parse starts from loadPlotOptions, applies the options that may override it, then
 * resets and reads the switches only a command sets.
 */
#include "import/plotoptionparser.h"

#include "core/curveargpattern.h"

#include <QRegularExpression>

PlotOptionParser::PlotOptionParser(const QString& text)
{
    // If splitArguments throws, the parser keeps an empty argument list and the status BAD_TEXT
    // records the failure.
    try {
        m_arguments = splitArguments(text);
    } catch (const std::exception&) {
        m_arguments = ArgumentList();
        m_status = BAD_TEXT;
    }
}

PlotOptionParser::PlotOptionParser(ArgumentList arguments) : m_arguments(std::move(arguments)) {}

// Each warning is kept in m_warnings with a common prefix, and the given code is returned
// unchanged so a getter can return warn(...) directly. Codes used below: 1 missing value, 2 and 3
// a range with no word or one word after it, 4 a bad value, 5 a range that is not two valid
// values, 6 a number no double holds, 7 a descending range.
int PlotOptionParser::warn(const QString& text, int code)
{
    m_warnings << QStringLiteral("Parameter warning: %1").arg(text);
    return code;
}

// Returns the index of the first alias found, trying aliases in their listed order. A result of 0
// means absent to every caller, and an indexOf result of 0 is likewise taken as no match. Every
// alias is added to m_known even when absent, which is what lets unknownOptions accept it.
int PlotOptionParser::find(const QString& aliases)
{
    const QStringList names = aliases.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    m_known << names;
    for (const QString& alias : names)
        if (const int at = m_arguments.indexOf(alias, 0))
            return at;
    return 0;
}

QStringList PlotOptionParser::unknownOptions() const
{
    // Besides the names registered through find, any word the file-option parser accepts is also
    // accepted.
    const QStringList& sourceWords = FileOptionParser::optionWords();
    auto known = [&](const QString& word) {
        return m_known.contains(word, Qt::CaseInsensitive) || sourceWords.contains(word, Qt::CaseInsensitive);
    };
    QStringList unknown;
    for (int i = 1; i < m_arguments.size(); ++i) {
        const QString& word = m_arguments.at(i);
        // The rest of "-script name ..." belongs to the script.
        if (word.compare(QLatin1String("-script"), Qt::CaseInsensitive) == 0)
            break;
        // Words consumed by getRange are values even when they start with '-'.
        if (m_rangeWords.contains(i))
            continue;
        if (known(word)) {
            // A text option takes the next word whatever it holds.
            if (m_textOptions.contains(word, Qt::CaseInsensitive))
                ++i;
            continue;
        }
        // A number no double holds is refused by its option, never named
        // as one.
        if (word.startsWith(QLatin1Char('-')) && CurveArgPattern::readNumber(word).fault == NumberFault::NotNumber)
            unknown << word;
    }
    return unknown;
}

// Only ever sets the field to true, so a flag already true from the loaded settings stays true. It
// always returns 0.
int PlotOptionParser::getFlag(const QString& aliases, bool& field)
{
    if (find(aliases))
        field = true;
    return 0;
}

// Returns a pointer into m_arguments, valid while the list is unchanged. An absent option gives
// nullptr with code 0, and an option that is the last word gives nullptr with the missing message
// and code 1. The next word is taken whatever it holds, so "-title -width" yields "-width".
const QString* PlotOptionParser::wordAfter(const QString& aliases, const QString& missing, int& code)
{
    code = 0;
    const int at = find(aliases);
    if (!at)
        return nullptr;
    if (at + 1 >= m_arguments.size()) {
        code = warn(missing, 1);
        return nullptr;
    }
    return &m_arguments.at(at + 1);
}

int PlotOptionParser::getInt(const QString& aliases, int& field)
{
    int code = 0;
    const QString* word = wordAfter(aliases, QStringLiteral("The %1 parameter is missing a value.").arg(aliases), code);
    if (!word)
        return code;
    bool ok = false;
    // toInt in base 10 refuses words such as "1.5" or "0x10", giving code 4 and leaving the field
    // untouched.
    const int v = word->toInt(&ok, 10);
    if (!ok)
        return warn(QStringLiteral("The %1 parameter requires a valid integer.").arg(aliases), 4);
    field = v;
    return 0;
}

int PlotOptionParser::getInt(const QString& aliases, int& field, int lowest, int highest)
{
    int v = 0;
    // An absent option returns 0 here, so nothing is range-checked. The field is written only
    // after the value passes both the integer and the bounds check, so with bounds 0 to
    // kMaxLineWidth a value above the maximum gives code 4 and keeps the old width.
    if (!find(aliases))
        return 0;
    if (const int code = getInt(aliases, v))
        return code;
    if (v < lowest || v > highest)
        return warn(
            QStringLiteral("The %1 parameter requires an integer from %2 to %3.").arg(aliases).arg(lowest).arg(highest), 4);
    field = v;
    return 0;
}

int PlotOptionParser::getDouble(const QString& aliases, double& field, const QString& description)
{
    int code = 0;
    const QString* word = wordAfter(aliases, QStringLiteral("The %1 parameter is missing a value.").arg(aliases), code);
    if (!word)
        return code;
    const NumberReading r = CurveArgPattern::readNumber(*word);
    // A number too large for a double gets its own message and code 6. Any other fault, such as a
    // word that is no number, gives code 4.
    if (r.fault == NumberFault::BeyondDoubles)
        return warn(QStringLiteral("The %1 parameter requires a finite number: %2.")
                        .arg(aliases, CurveArgPattern::beyondDoublesText(*word)),
                    6);
    if (!r.ok())
        return warn(QStringLiteral("The %1 parameter requires %2").arg(aliases, description), 4);
    field = r.value;
    return 0;
}

int PlotOptionParser::getString(const QString& aliases, QString& field, const QString& description)
{
    // Aliases are registered as text options even when absent, so unknownOptions skips the word
    // after any of them.
    m_textOptions << aliases.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    int code = 0;
    const QString* word = wordAfter(aliases, QStringLiteral("The %1 parameter requires %2").arg(aliases, description), code);
    if (word)
        field = *word;
    return code;
}

int PlotOptionParser::getRange(const QString& aliases, double& min, double& max, bool& given)
{
    given = false;
    const int at = find(aliases);
    if (!at)
        return 0;
    const QString twoValues = QStringLiteral("The %1 parameter requires two values.").arg(aliases);
    const QString twoValid = QStringLiteral("The %1 parameter requires two valid values.").arg(aliases);
    // Nothing after the option gives code 2.
    if (at + 1 >= m_arguments.size())
        return warn(twoValues, 2);
    // The span commands' reader takes the two numbers from the words after
    // the option that hold them: "1,5" is one word, "0.5, 5" two and
    // "1 , 5" three. A number holds no blank.
    static const QRegularExpression blank(QStringLiteral("\\s"));
    SpanReading span;
    QString text;
    int used = 0;
    // Joins up to three following words with single blanks until readSpan reports two numbers or a
    // fault other than NotTwoNumbers. An empty word or one holding a blank ends the search. Per
    // the comment above, "1 , 5" stops at n = 3 with text "1 , 5".
    for (int n = 1; n <= 3 && at + n < m_arguments.size() && !used; ++n) {
        const QString& word = m_arguments.at(at + n);
        if (word.isEmpty() || word.contains(blank))
            break;
        text += (n > 1 ? QStringLiteral(" ") : QString()) + word;
        span = CurveArgPattern::readSpan(text);
        if (span.fault != SpanReading::NotTwoNumbers)
            used = n;
    }
    // With only one word after the option, the message says two values are needed (code 3). With
    // more words, it says two valid values are needed (code 5).
    if (!used)
        return at + 2 >= m_arguments.size() ? warn(twoValues, 3) : warn(twoValid, 5);
    // Consumed words are marked before the checks below, so unknownOptions skips them even when
    // the range is refused.
    for (int n = 1; n <= used; ++n)
        m_rangeWords << at + n;
    // A third number (or a field after a comma) is no part of two.
    if (at + used + 1 < m_arguments.size()) {
        const QString& next = m_arguments.at(at + used + 1);
        // Any word that reads as a number, including one beyond doubles, counts as a third number.
        if (next.startsWith(QLatin1Char(',')) || CurveArgPattern::readNumber(next).fault != NumberFault::NotNumber)
            return warn(twoValid, 5);
    }
    // Beyond doubles (code 6) is checked before not ascending (code 7). min, max and given change
    // only on success.
    if (span.fault == SpanReading::BeyondDoubles)
        return warn(QStringLiteral("The %1 parameter requires two finite numbers: %2.")
                        .arg(aliases, CurveArgPattern::beyondDoublesText(span.beyond)),
                    6);
    if (span.fault == SpanReading::NotAscending)
        return warn(QStringLiteral("The %1 parameter requires two values, the first below the second.").arg(aliases), 7);
    min = span.low;
    max = span.high;
    given = true;
    return 0;
}

int PlotOptionParser::getStringList(const QString& aliases, QStringList& field, const QString& description)
{
    const int first = find(aliases);
    if (!first)
        return 0;
    // Only the spelling found first is searched again. Later occurrences of that exact word are
    // followed, but a different alias spelling is not.
    const QString word = m_arguments.at(first);
    for (int at = first; at; at = m_arguments.indexOf(word, at + 1)) {
        if (at + 1 >= m_arguments.size())
            return warn(QStringLiteral("The %1 parameter requires %2").arg(aliases, description), 1);
        // Words are taken up to the next one starting with '-', so a negative number ends the
        // list. The field is appended to, not replaced, and an occurrence followed directly by an
        // option adds nothing.
        for (int i = at + 1; i < m_arguments.size() && !m_arguments.at(i).startsWith(QLatin1Char('-')); ++i)
            field << m_arguments.at(i);
    }
    return 0;
}

int PlotOptionParser::getDoubleList(const QString& aliases, std::vector<double>& field)
{
    const int first = find(aliases);
    if (!first)
        return 0;
    const QString word = m_arguments.at(first);
    // In this first pass, every occurrence must be followed by a word that reads as a number, even
    // one beyond doubles, before anything is collected. Failures give codes 1 and 4.
    for (int at = first; at; at = m_arguments.indexOf(word, at + 1)) {
        if (at + 1 >= m_arguments.size())
            return warn(QStringLiteral("The %1 parameter is missing a value.").arg(aliases), 1);
        if (CurveArgPattern::readNumber(m_arguments.at(at + 1)).fault == NumberFault::NotNumber)
            return warn(QStringLiteral("The %1 parameter requires a valid value.").arg(aliases), 4);
    }
    // The numbers after each occurrence, up to the first word that is none;
    // one no double holds refuses them all, as a command refuses its line.
    std::vector<double> values;
    for (int at = first; at; at = m_arguments.indexOf(word, at + 1)) {
        for (int i = at + 1; i < m_arguments.size(); ++i) {
            const NumberReading r = CurveArgPattern::readNumber(m_arguments.at(i));
            if (r.fault == NumberFault::BeyondDoubles)
                return warn(QStringLiteral("The %1 parameter requires finite numbers: %2.")
                                .arg(aliases, CurveArgPattern::beyondDoublesText(m_arguments.at(i))),
                            6);
            if (!r.ok())
                break;
            values.push_back(r.value);
        }
    }
    // Values reach the field only after every occurrence is read, so a refusal leaves it
    // unchanged. Example: "-hmarker 1 2 x -hmarker 3" appends 1, 2 and 3.
    field.insert(field.end(), values.begin(), values.end());
    return 0;
}

bool PlotOptionParser::parse()
{
    PlotOptions& o = m_options;
    // Settings loaded here survive unless the first group of options overrides them. The getters'
    // return codes are ignored, so problems remain only as warnings.
    loadPlotOptions(o);
    const QString validValue = QStringLiteral("a valid value.");
    const QString label = QStringLiteral("a label.");

    getDouble(QStringLiteral("-barfloor"), o.barfloor, validValue);
    getString(QStringLiteral("-legendpos"), o.legendpos, QStringLiteral("top, bottom, left, right, or off."));
    getInt(QStringLiteral("-height"), o.height);
    getFlag(QStringLiteral("-imgborder"), o.imgborder);
    getString(QStringLiteral("-imgpath"), o.imgpath, QStringLiteral("a path name."));
    getInt(QStringLiteral("-linewidth"), o.linewidth, 0, kMaxLineWidth);
    getFlag(QStringLiteral("-noline"), o.noline);
    getFlag(QStringLiteral("-nooverlay"), o.nooverlay);
    getInt(QStringLiteral("-pntrad"), o.pntrad, kMinPointRadius, kMaxPointRadius);
    getFlag(QStringLiteral("-pnt;-pnts"), o.pnts);
    getInt(QStringLiteral("-slide"), o.slide);
    getInt(QStringLiteral("-smooth"), o.smooth);
    getFlag(QStringLiteral("-sort"), o.sort);
    getInt(QStringLiteral("-tickfontsize"), o.tickfontsize, kMinFontSize, kMaxFontSize);
    getString(QStringLiteral("-title"), o.title, QStringLiteral("a title string."));
    getInt(QStringLiteral("-titlefontsize"), o.titlefontsize, kMinFontSize, kMaxFontSize);
    getFlag(QStringLiteral("-v;-verbose"), o.verbose);
    getInt(QStringLiteral("-width"), o.width);
    getInt(QStringLiteral("-xaxisfontsize"), o.xaxisfontsize, kMinFontSize, kMaxFontSize);
    getString(QStringLiteral("-xlbl;-xlabel"), o.xlbl, label);
    getFlag(QStringLiteral("-xoffset"), o.xoffset);
    getInt(QStringLiteral("-yaxisfontsize"), o.yaxisfontsize, kMinFontSize, kMaxFontSize);
    getString(QStringLiteral("-ylbl;-ylabel"), o.ylbl, label);
    // Unlike "-xoffset", the stored "yoffset" setting does not count here.
    o.yoffset = false;
    getFlag(QStringLiteral("-yoffset"), o.yoffset);

    // Switches that only a command sets.
    o.firstDiff = o.threeD = o.append = o.bar = o.blueScale = o.build = o.defaults = false;
    o.exprOnly = o.compact = o.help = o.jpg = o.linked = o.logx = o.logy = o.logxy = false;
    o.merge = o.piped = o.script = false;
    // The value -1 for granh and granv remains when their options are absent.
    o.granh = o.granv = -1;
    o.expressions.clear();
    o.legend.clear();
    o.hmarkers.clear();
    o.vmarkers.clear();
    o.outputFile = QString();

    getFlag(QStringLiteral("-1stdiff"), o.firstDiff);
    getFlag(QStringLiteral("-3d"), o.threeD);
    getFlag(QStringLiteral("-append"), o.append);
    getFlag(QStringLiteral("-bar"), o.bar);
    getFlag(QStringLiteral("-bluescale"), o.blueScale);
    getFlag(QStringLiteral("-build;-version"), o.build);
    getFlag(QStringLiteral("-defaults"), o.defaults);
    getRange(QStringLiteral("-domain;-spanx"), o.domainMin, o.domainMax, o.domainSet);
    getStringList(QStringLiteral("-expr"), o.expressions, QStringLiteral("at least one equation."));
    getFlag(QStringLiteral("-expr_only"), o.exprOnly);
    getFlag(QStringLiteral("-compact"), o.compact);
    getDouble(QStringLiteral("-granh"), o.granh, validValue);
    getDouble(QStringLiteral("-granv"), o.granv, validValue);
    getFlag(QStringLiteral("-h;-help;-?"), o.help);
    getDoubleList(QStringLiteral("-hmarker"), o.hmarkers);
    getFlag(QStringLiteral("-jpg"), o.jpg);
    getStringList(QStringLiteral("-legend"), o.legend, QStringLiteral("at least one legend entry."));
    getFlag(QStringLiteral("-linked"), o.linked);
    getFlag(QStringLiteral("-logx"), o.logx);
    getFlag(QStringLiteral("-logy"), o.logy);
    getFlag(QStringLiteral("-logxy"), o.logxy);
    getFlag(QStringLiteral("-merge"), o.merge);
    getString(QStringLiteral("-o"), o.outputFile, QStringLiteral("an output file name."));
    getFlag(QStringLiteral("-piped"), o.piped);
    getRange(QStringLiteral("-range;-spany"), o.rangeMin, o.rangeMax, o.rangeSet);
    getFlag(QStringLiteral("-script"), o.script);
    getDoubleList(QStringLiteral("-vmarker;-marker"), o.vmarkers);

    // Lowercasing first lets "Top" pass. An unlisted position is warned about but kept in
    // o.legendpos.
    o.legendpos = o.legendpos.toLower();
    static const QStringList positions = {QStringLiteral("top"), QStringLiteral("bottom"), QStringLiteral("left"),
                                          QStringLiteral("right"), QStringLiteral("off")};
    if (!positions.contains(o.legendpos))
        warn(QStringLiteral("The -legendpos parameter must be followed with top, bottom, left, right, or off."));
    // parse returns true in every case, so callers learn of problems only from the warnings.
    return true;
}
