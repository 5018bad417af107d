// The dispatcher of the command language: each line is matched against the
// command patterns in a fixed order; the first pattern that matches decides,
// and its handler either prepares one signal call with the parsed arguments,
// carries the command out inside the console, or reports what is wrong.
#include "command/commandedit.h"
#include "core/curveargpattern.h"
#include "core/exceptions.h"
#include "core/expression.h"
#include "core/messages.h"
#include "core/plotoptions.h"
#include "core/settings.h"
#include "core/statfunctions.h"
#include "core/stringutils.h"

#include <cmath>
#include <limits>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <tuple>

namespace {

// Every pattern built through anchored() carries this option, so "TITLE", "Title" and "title" all
// reach the same row; only caseSensitive() builds a pattern without it.
constexpr auto kCaseInsensitive = QRegularExpression::CaseInsensitiveOption;

// A command pattern as written, anchored at the start of the line whatever
// alternation it holds: "title my gridh on" is a title, never a grid command.
// It is compiled when a line first gets past its leading letters, so a run
// pays only for the commands it uses.
QRegularExpression anchored(const QString& pattern)
{
    // The non-capturing group adds no capture of its own, so captured(1) is still the pattern's
    // first group, normally the command word. Without \A, an alternative without "^" such as
    // "gridh" could match further along the line.
    return QRegularExpression(QStringLiteral("\\A(?:%1)").arg(pattern), kCaseInsensitive);
}

// Used for patterns that must not ignore case. optimize() asks Qt to compile the pattern now, so a
// failure or delay shows at first use of the static, not at a later match.
QRegularExpression caseSensitive(const QString& pattern)
{
    QRegularExpression re(pattern);
    re.optimize();
    return re;
}

// What separates the numbers of a command: blanks or a comma.
const QRegularExpression& valueSeparators()
{
    // The static is built once, on first call. Splitting with Qt::SkipEmptyParts makes "1, 2" and
    // "1 ,2" both give the parts "1" and "2".
    static const QRegularExpression separators(QStringLiteral(R"([\s,])"));
    return separators;
}

// The value of pi the unwrap command uses.
constexpr double kUnwrapPi = 3.14159265358979;

// A usage message of the console, translatable, with the line for %1.
QString usage(const char* text, const QString& line) { return CommandEdit::tr(text).arg(line); }

// The word for an automatic setting. bar floor and gran take it in lower
// case only, as "on" and "off" are taken; spanx and spany in any case.
bool isAuto(const QString& word, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    // compare() returns 0 only for equal strings. With the default case-sensitive compare, "auto"
    // passes and "AUTO" or "Auto" do not. onSpan passes Qt::CaseInsensitive so it accepts any
    // case.
    return word.compare(QLatin1String("auto"), cs) == 0;
}

} // namespace

// One row of the dispatch table. leads is a cheap first-letter filter, re is the anchored pattern,
// and handler is the member function dispatch() calls with the trimmed line and the match. The
// first row that passes both tests decides the line.
struct CommandEdit::CommandPattern {
    // The first letters (lower case) of the lines the pattern can match; a
    // quick test before the expression runs. Empty for the script name, which
    // can start with anything but must contain ".krs".
    QString leads;
    QRegularExpression re;
    Handler handler;

    // first is the lower-cased first character of the trimmed line. For example, "Title x" gives
    // 't', which the title row's leads "t" contains. A row with empty leads looks for ".krs" in
    // any case, so "RUN.KRS" still reaches the script row.
    bool mayMatch(QChar first, const QString& line) const
    {
        return leads.isEmpty() ? line.contains(QLatin1String(".krs"), Qt::CaseInsensitive) : leads.contains(first);
    }
};

// The table is built once by an immediately invoked lambda. Its order decides between overlapping
// rows: the marker form of remove comes before the plain one, so "remove M1 M2" reaches
// onRemoveMarkers. The statistic row has no "^", but anchoring still requires "max(" and the like
// to start the line.
const std::vector<CommandEdit::CommandPattern>& CommandEdit::commandPatterns()
{
    static const std::vector<CommandPattern> table = [] {
        // Every row goes through here, so each pattern gets the \A anchor and the case-insensitive
        // option. The C strings are Latin-1 text.
        const auto p = [](const char* leads, const char* pattern, Handler handler) {
            return CommandPattern{QString::fromLatin1(leads), anchored(QString::fromLatin1(pattern)), handler};
        };
        return std::vector<CommandPattern>{
            p("amsd", R"((^add[xy]?|^mult?[xy]?|^sub[xy]?|^div[xy]?)(?=\s|$))", &CommandEdit::onAddFamily),
            p("b", R"((^bar)(?=\s|$))", &CommandEdit::onBar),
            p("b", R"((^barf)(loor)(?=\s|$))", &CommandEdit::onBarfloor),
            p("c", R"((^cache)(?=\s|$))", &CommandEdit::onCache),
            p("c", R"((^cacher)(etrieve)?(?=\s|$))", &CommandEdit::onCacheRetrieve),
            p("c", R"((^cd)(?=\s|$))", &CommandEdit::onCd),
            p("c", R"((^clear)(?=\s|$))", &CommandEdit::onClear),
            p("c", R"((^closeall)(?=\s|$))", &CommandEdit::onCloseAll),
            p("c", R"((^closetab|^close ?)(?=\s|$))", &CommandEdit::onCloseTab),
            p("c", R"((^copy ?)(?=\s|$))", &CommandEdit::onCopy),
            p("c", R"((^crop)(?=\s|$))", &CommandEdit::onCrop),
            p("c", R"((^csum)(?=\s|$))", &CommandEdit::onCsum),
            p("d", R"((^debug)\s+(on|enable|off|disable)(?=\s|$))", &CommandEdit::onDebug),
            p("d", R"((^diff)(\d+)?(?=\s|$))", &CommandEdit::onDiff),
            p("d", R"((^dmark)(er)?(?=\s|$))", &CommandEdit::onDmark),
            p("e", R"((^exec)(ute)?(?=\s|$))", &CommandEdit::onExec),
            p("e", R"((^exit)(?=\s|$))", &CommandEdit::onExit),
            p("e", R"((^expr)(?=\s|$))", &CommandEdit::onExpr),
            p("k", R"((^kro)(?=\s|$))", &CommandEdit::onKro),
            // A name with blanks is written in double quotes (the start-up
            // command quotes every argument holding a blank).
            p("", R"((^.+\.krs"?)(?=\s|$))", &CommandEdit::onScriptFile),
            p("f", R"((^footnote)(?=\s|$))", &CommandEdit::onFootnote),
            // A statistic call ends at the first closing parenthesis that is
            // followed by white space or the end of the line.
            p("mrsvk", R"((minview\(.*?\)|maxview\(.*?\)|max\(.*?\)|mean\(.*?\)|median\(.*?\)|min\(.*?\)|rms\(.*?\))"
              R"(|stdev\(.*?\)|sum\(.*?\)|var\(.*?\)|kurtosis\(.*?\))(?=\s|$))",
              &CommandEdit::onStatistic),
            p("g", R"((^gran|granh|granv|granx|grany)(?=\s|$))", &CommandEdit::onGran),
            p("g", R"((^grid|gridh|gridv)(?=\s|$))", &CommandEdit::onGrid),
            p("h", R"((^help)(?=\s|$))", &CommandEdit::onHelp),
            p("h", R"((^hist)(ory)?(?=\s|$))", &CommandEdit::onHistory),
            p("h", R"((^hmark)(er)?(?=\s|$))", &CommandEdit::onHmark),
            p("l", R"((^layout)(?=\s|$))", &CommandEdit::onLayout),
            p("l", R"((^legend)(?=\s|$))", &CommandEdit::onLegend),
            p("l", R"((^legendpos|^legenddock)(ition)?(?=\s|$))", &CommandEdit::onLegendPos),
            p("l", R"((^line)(s)?(?=\s|$))", &CommandEdit::onLine),
            p("l", R"((^linew)(idth)?(?=\s|$))", &CommandEdit::onLineWidth),
            p("l", R"((^link)(?=\s|$))", &CommandEdit::onLink),
            p("l", R"((^loaddevices)(?=\s|$))", &CommandEdit::onLoadDevices),
            p("ld", R"((^ls|^dir)(?:(?:\s)+(-l\w*))?(?:(?:\s)+(.*))?(?=\s|$))", &CommandEdit::onLs),
            p("m", R"((^mean)(?=\s|$))", &CommandEdit::onMean),
            p("m", R"((^meanaggr)(?=\s|$))", &CommandEdit::onMeanAggr),
            p("m", R"((^move ?)(?=\s|$))", &CommandEdit::onMove),
            p("n", R"((^newtab)(?=\s|$))", &CommandEdit::onNewTab),
            p("n", R"((^norm)(alize)?(?=\s|$))", &CommandEdit::onNorm),
            p("p", R"((^pntrad)(?=\s|$))", &CommandEdit::onPntRad),
            p("p", R"((^pnts|^pnt|^point|^points)(?=\s|$))", &CommandEdit::onPnts),
            p("p", R"((^poly)(\d+)(?=\s|$))", &CommandEdit::onPoly),
            p("p", R"((^pwd)(?=\s|$))", &CommandEdit::onPwd),
            p("r", R"((^remove)(\s)+(M\d+)+(?=\s|$))", &CommandEdit::onRemoveMarkers),
            p("r", R"((^remove)(?=\s|$))", &CommandEdit::onRemove),
            p("r", R"((^rescale)(?=\s|$))", &CommandEdit::onRescale),
            p("r", R"((^rotl)\s*(\d+)(?=\s|$))", &CommandEdit::onRotl),
            p("r", R"((^rotr)\s*(\d+)(?=\s|$))", &CommandEdit::onRotr),
            p("s", R"((^sink)(.*)?(?=\s|$))", &CommandEdit::onSink),
            p("s", R"((^smooth)(?=\s|$))", &CommandEdit::onSmooth),
            p("s", R"((^sort)(?=\s|$))", &CommandEdit::onSort),
            p("sdr", R"((^spanx|^spany|^domain|^range)(?=\s|$))", &CommandEdit::onSpan),
            p("s", R"((^stats)(?=\s|$))", &CommandEdit::onStats),
            p("t", R"((^tablabel|^tablbl)(?=\s|$))", &CommandEdit::onTabLabel),
            p("t", R"((^title)(?=\s|$))", &CommandEdit::onTitle),
            p("u", R"((^undo)(?=\s|$))", &CommandEdit::onUndo),
            p("u", R"((^unwrap)(?=\s|$))", &CommandEdit::onUnwrap),
            p("u", R"((^using)(tab)?(?=\s|$))", &CommandEdit::onUsingTab),
            p("mv", R"((^mark|^vmark)(er)?(?=\s|$))", &CommandEdit::onVmark),
            p("v", R"((^v)(erbose)?(?=\s|$))", &CommandEdit::onVerbose),
            p("v", R"((^ver)(sion)?(?=\s|$))", &CommandEdit::onVersion),
            p("x", R"((^xlabel|^xlbl)(?=\s|$))", &CommandEdit::onXLabel),
            p("y", R"((^ylabel|^ylbl)(?=\s|$))", &CommandEdit::onYLabel),
        };
    }();
    return table;
}

// Records the signal and its arguments instead of emitting at once; runPendingCall() makes the
// call later. Because both packs expand in one pattern, the argument count must equal the signal's
// parameter count, or the code does not compile.
template <typename... Params, typename... Args>
bool CommandEdit::prepare(void (CommandEdit::*signal)(Params...), Args&&... args)
{
    // Each argument is converted to the signal's decayed parameter type and stored by value in the
    // tuple. For example, crop's vector and IdArray are held by the lambda, so a reference
    // parameter binds to these stored values, not to the handler's locals.
    m_pendingCall = [this, signal, values = std::make_tuple(std::decay_t<Params>(std::forward<Args>(args))...)]() {
        // std::apply unpacks the stored tuple into the member-signal call, in parameter order.
        std::apply([this, signal](const auto&... a) { (this->*signal)(a...); }, values);
    };
    // true tells dispatch() that a call is waiting; handlers that only write to the console return
    // false instead.
    return true;
}

void CommandEdit::commandOfWords(const QString& text, const QStringList& words, bool scriptCall)
{
    // A word holding '\n' or '\r' makes the flag passed to submit() false. For example, {"a",
    // "b\nc"} gives false, while {"a", "b"} gives true.
    const bool lineBreak = std::any_of(words.begin(), words.end(), [](const QString& w) {
        return w.contains(QLatin1Char('\n')) || w.contains(QLatin1Char('\r'));
    });
    submit(text, !lineBreak, [&] {
        // scriptCall chooses between kroscriptWords and kroplotWords; both receive the same word
        // list.
        return scriptCall ? prepare(&CommandEdit::kroscriptWords, words) : prepare(&CommandEdit::kroplotWords, words);
    });
}

bool CommandEdit::dispatch(const QString& input)
{
    // The patterns and the fallback all see the trimmed line, so leading blanks never hide a
    // command word.
    const QString line = input.trimmed();
    // An empty line matches nothing and is not passed to fallback(): no expression or script
    // lookup runs on it.
    if (line.isEmpty())
        return false;
    // The line is non-empty here, so at(0) is valid.
    const QChar first = line.at(0).toLower();
    for (const CommandPattern& pattern : commandPatterns()) {
        if (!pattern.mayMatch(first, line))
            continue;
        const QRegularExpressionMatch m = pattern.re.match(line);
        if (!m.hasMatch())
            continue;
        // Parsers such as parseIdList and validateCommand throw on bad input; the throw is
        // reported on the console and the line counts as having prepared nothing.
        try {
            return (this->*pattern.handler)(line, m);
        } catch (...) {
            reportThrown();
        }
        // Reached only when the handler threw: the first matching row decides even then, and no
        // later row is tried.
        return false;
    }
    // No row matched: fallback() tries a script name, then an expression, then explains the
    // failure.
    return fallback(line);
}

void CommandEdit::runPendingCall()
{
    // Every line, typed or sent by a script, the plot or a dialog, is carried
    // out here: whatever its receivers throw is said on the console and the
    // program goes on with the next line. A receiver may submit further lines
    // (a script pump, a prompt that lets the event loop run); they replace
    // m_pendingCall, never this copy.
    const std::function<void()> call = m_pendingCall;
    // The call and the cmdExecuted emission sit in separate try blocks, so cmdExecuted is still
    // emitted after a call that threw.
    try {
        if (call)
            call();
    } catch (...) {
        reportThrown();
    }
    try {
        Q_EMIT cmdExecuted();
    } catch (...) {
        reportThrown();
    }
}

// Must run inside a catch handler: "throw;" rethrows the exception being handled, and outside a
// handler it would call std::terminate.
void CommandEdit::reportThrown()
{
    try {
        // The catch clauses are tried in order, so the specific types come before std::exception,
        // and std::bad_alloc (a std::exception) gets its own text.
        throw;
    } catch (const kroexception& e) {
        // The program's own texts say what they are; any other gets the
        // word every error starts with.
        const QString text = QString::fromUtf8(e.what());
        // For example, "Error: bad id" is written unchanged, while "bad id" is written as "Error:
        // bad id".
        if (text.startsWith(QLatin1String("Error")) || text.startsWith(QLatin1String("Command Info:")))
            transcript(text);
        else
            transcript(tr("Error: %1").arg(text));
    } catch (const SCUtilities::scexception& e) {
        transcript(tr("Error: An error has occurred attempting to parse. Please check your syntax "
                      "and try again.\nErrMsg: %1\n")
                       .arg(QString::fromUtf8(e.what())));
    } catch (const std::bad_alloc&) {
        transcript(kro::notEnoughMemoryText());
    } catch (const std::exception& e) {
        transcript(tr("Error: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        transcript(tr("Error: The command failed for a reason it did not name."));
    }
}

bool CommandEdit::fallback(const QString& line)
{
    if (line.isEmpty())
        return false;

    // A script named by the first word, here or in the scripts folder.
    static const QRegularExpression blanks(QStringLiteral("[ \t]"));
    // simplified() folds runs of whitespace into single blanks before the split. For example, "
    // plotall   3  4" gives the parts plotall, 3 and 4.
    const QStringList parts = line.simplified().split(blanks, Qt::SkipEmptyParts);
    // The first word gets the extension, so "plotall 3 4" tests "plotall.krs" relative to the
    // current directory first.
    const QString candidate = parts.first() + QStringLiteral(".krs");
    bool found = QFileInfo(candidate).isFile();
    // The scripts folder is searched only for a bare file name. "sub/plotall.krs" differs from its
    // fileName() and is looked for only where it stands.
    if (!found && QFileInfo(candidate).fileName() == candidate)
        found = QFileInfo(QDir(getScriptsPath()).filePath(candidate)).isFile();
    if (found) {
        // The call is rebuilt from the parts with single blanks, e.g. "plotall.krs 3 4", and
        // handed to kroscript like a typed script line.
        QString call = candidate;
        for (qsizetype i = 1; i < parts.size(); ++i)
            call += QLatin1Char(' ') + parts.at(i);
        return prepare(&CommandEdit::kroscript, call);
    }

    // Only a line that is neither a command nor a script name is tried as an expression.
    // evaluate() gets null for its other inputs and reports success through ok.
    const CompiledExpression compiled = CompiledExpression::compile(line);
    bool ok = false;
    const double value = compiled.evaluate(nullptr, &ok, nullptr);
    // A number no double holds is refused in the words of every command.
    if (ok || compiled.problem().kind == ExpressionProblem::BeyondDoubles) {
        // A number followed by more text is no answer to the line.
        const QString problem = describeExpressionProblem(compiled);
        // For example, "1/3" evaluates cleanly and is written as "1/3 = 0.333333333333333", with
        // 15 significant digits.
        if (!problem.isEmpty())
            transcript(tr("Error: %1").arg(problem));
        else
            transcript(tr("%1 = %2").arg(line, QString::number(value, 'g', 15)));
        // An answered expression prepares no call, so false is returned whether the value was
        // written or refused.
        return false;
    }

    // A first word that names a help entry means a known command was mistyped, so the reply points
    // at its help. Any other word gets the plain not-found text.
    const QString first = parts.first().toLower();
    if (findCommandHelp(programCommandHelp(), first.toStdString()))
        transcript(tr("Invalid use of command \"%1\". Try \"help %1\" for proper usage.").arg(first));
    else
        transcript(tr("Command not found."));
    return false;
}

// ---------------------------------------------------------------------------
// Shared operations

QString CommandEdit::stripCommandWord(const QString& line, const QRegularExpressionMatch& m)
{
    // mid() at the match end can give an empty string that is not null. Returning QString() makes
    // "no argument" null, and callers such as checkArguments and switchWord test isNull() to tell
    // it apart.
    const QString rest = line.mid(m.capturedEnd(0)).trimmed();
    return rest.isEmpty() ? QString() : rest;
}

bool CommandEdit::checkArguments(const QString& line, const QRegularExpressionMatch& m, const QString& name)
{
    // Any non-blank text after the command word counts as an argument; only its absence gets the
    // missing-parameters message, which names the help word given.
    if (!stripCommandWord(line, m).isNull())
        return true;
    transcript(tr("Invalid command usage (%1): Missing parameters. Type \"help %2\" for proper syntax.")
                   .arg(line, name));
    return false;
}

// The word must be followed by a blank or the line's end. So "gran 1" and "GRAN" match "gran",
// while "granx 1" does not.
bool CommandEdit::isCommandWord(const QString& line, const QString& word)
{
    return line.startsWith(word, Qt::CaseInsensitive) && (line.size() == word.size() || line.at(word.size()).isSpace());
}

// Only kroexception is caught and reported here; any other throw reaches dispatch()'s catch. kind
// receives the parser's verdict on what the list held, for callers such as removeIds.
bool CommandEdit::parseIdArgs(const QString& line, IdArray& ids, int options, int* kind)
{
    // The standard grammars, built once for each set of options used.
    static std::map<int, CurveArgPattern> grammars;
    // Each distinct options value builds its grammar once, on first use, and later calls reuse the
    // map entry.
    auto it = grammars.find(options);
    if (it == grammars.end())
        it = grammars.emplace(options, standardIdPattern(options)).first;
    try {
        parseIdList(line, ids, it->second, options, kind);
    } catch (const kroexception& e) {
        transcript(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool CommandEdit::parseIdArgsWithPattern(const QString& line, IdArray& ids, const CurveArgPattern& pattern)
{
    try {
        // Here the options are fixed to ID_ALL | ID_EMPTY_IS_ALL, and no kind is reported back.
        parseIdList(line, ids, pattern, ID_ALL | ID_EMPTY_IS_ALL);
    } catch (const kroexception& e) {
        transcript(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// The shared form for commands whose only arguments are curve ids: csum, mean, meanaggr and sort.
bool CommandEdit::idCommand(const QString& line, void (CommandEdit::*signal)(const IdArray&))
{
    IdArray ids;
    if (!parseIdArgs(line, ids, ID_ALL | ID_EMPTY_IS_ALL))
        return false;
    return prepare(signal, ids);
}

// ---------------------------------------------------------------------------
// Curve data commands

bool CommandEdit::onAddFamily(const QString& line, const QRegularExpressionMatch& m)
{
    // The captured word, e.g. "addx" or "mult", names the help entry in the missing-parameters
    // text. The whole line goes to addmult, which reads the operation and axis from it.
    if (!checkArguments(line, m, m.captured(1)))
        return false;
    return prepare(&CommandEdit::addmult, line);
}

// A bare "cache" passes 1; "cacher" and "cacheretrieve" pass 2 through onCacheRetrieve.
bool CommandEdit::onCache(const QString&, const QRegularExpressionMatch&) { return prepare(&CommandEdit::cache, 1); }

bool CommandEdit::onCacheRetrieve(const QString&, const QRegularExpressionMatch&)
{
    return prepare(&CommandEdit::cache, 2);
}

bool CommandEdit::onClear(const QString&, const QRegularExpressionMatch&) { return prepare(&CommandEdit::clearplot); }

bool CommandEdit::onCrop(const QString& line, const QRegularExpressionMatch& m)
{
    static const CurveArgPattern grammar = [] {
        CurveArgPattern g(true);
        g.addReals(false, 2);
        g.addReals(true, 2);
        g.addCurveList();
        return g;
    }();
    IdArray ids;
    // A line the grammar refuses throws here, and dispatch() reports it before any number is read.
    parseIdList(line, ids, grammar, ID_ALL | ID_EMPTY_IS_ALL);
    // The grammar has let through two or four numbers right after the
    // command word, then curve ids or "all": they are read in one pass, as
    // the other commands read theirs (a search for the numbers anywhere in
    // the line would backtrack for minutes over a long one). A limit no
    // double holds is refused, never cropped to as an infinite one.
    std::vector<double> limits;
    // Numbers are read until the first part that is not a number, normally the first curve id. For
    // example, "crop 0 10 C1,C2" gives the limits 0 and 10 and stops at C1.
    for (const QString& part : stripCommandWord(line, m).split(valueSeparators(), Qt::SkipEmptyParts)) {
        const NumberReading v = CurveArgPattern::readNumber(part);
        if (v.fault == NumberFault::BeyondDoubles) {
            transcript(CurveArgPattern::beyondDoublesUsage(line, part, QStringLiteral("crop")));
            return false;
        }
        if (!v.ok())
            break;
        limits.push_back(v.value);
    }
    // Only two or four limits are passed on. Five numbers keep the first four, three keep two, and
    // one or none stay as read.
    limits.resize(limits.size() >= 4 ? 4 : std::min<std::size_t>(limits.size(), 2));
    return prepare(&CommandEdit::crop, limits, ids);
}

bool CommandEdit::onCsum(const QString& line, const QRegularExpressionMatch&)
{
    return idCommand(line, &CommandEdit::csum);
}

bool CommandEdit::onDiff(const QString& line, const QRegularExpressionMatch& m)
{
    // The ids are parsed first, so a bad id list is reported before the order is checked.
    IdArray ids;
    if (!parseIdArgs(line, ids, ID_ALL | ID_EMPTY_IS_ALL))
        return false;
    // captured(2) holds the digits glued to the word. "diff" has none and differentiates, while
    // "diff2" asks ndiff for order 2.
    const QString orderText = m.captured(2).trimmed();
    if (orderText.isEmpty())
        return prepare(&CommandEdit::differentiate, ids);
    bool ok = false;
    int order = orderText.toInt(&ok, 10);
    // Digits too many for an int fail to read and become 0, so "diff0" and an overlong order both
    // get the invalid-order message.
    if (!ok)
        order = 0;
    if (order == 0) {
        transcript(tr("Invalid command (%1) usage: Difference order of %2 is not valid.\n"
                                  "Type \"help diff\" for proper syntax.")
                       .arg(line, orderText));
        return false;
    }
    return prepare(&CommandEdit::ndiff, order, ids);
}

bool CommandEdit::onExpr(const QString& line, const QRegularExpressionMatch& m)
{
    if (!checkArguments(line, m, QStringLiteral("expr")))
        return false;
    return prepare(&CommandEdit::expr, stripCommandWord(line, m));
}

bool CommandEdit::onStatistic(const QString& line, const QRegularExpressionMatch& m)
{
    // A per-curve call with explicit curve ids is refused; axis 0 is passed on as 'x' and any
    // other value as 'y'.
    const StatisticCall call = readStatisticCall(m.captured(1));
    if (call.perCurve && !call.ids.isAll()) {
        transcript(tr("Invalid function usage (%1): You cannot mix Cn with curve IDs.\n"
                                  "Type \"help function\" for more information.")
                       .arg(line));
        return false;
    }
    return prepare(&CommandEdit::function, call.name, call.axis == 0 ? 'x' : 'y', call.perCurve, call.ids);
}

bool CommandEdit::onMean(const QString& line, const QRegularExpressionMatch&)
{
    return idCommand(line, &CommandEdit::mean);
}

bool CommandEdit::onMeanAggr(const QString& line, const QRegularExpressionMatch&)
{
    return idCommand(line, &CommandEdit::meanaggr);
}

bool CommandEdit::onNorm(const QString& line, const QRegularExpressionMatch& m)
{
    static const CurveArgPattern grammar = [] {
        CurveArgPattern g(true);
        g.addReals(true, 2);
        g.addCurveList();
        return g;
    }();
    IdArray ids;
    if (!parseIdArgsWithPattern(line, ids, grammar))
        return false;
    // With no bounds on the line, the range is -1 to 1.
    double lower = -1.0;
    double upper = 1.0;
    // The first argument is the two bounds when the line gives them (else
    // the curve ids). A bound no double holds is refused: never the default
    // in its place.
    const NumbersReading bounds = CurveArgPattern::readNumbers(grammar.argument(line, 0));
    if (bounds.fault == NumberFault::BeyondDoubles) {
        transcript(CurveArgPattern::beyondDoublesUsage(line, bounds.part, QStringLiteral("norm")));
        return false;
    }
    // Only exactly two numbers replace the defaults; any other count keeps -1 and 1.
    if (bounds.values.size() == 2) {
        lower = bounds.values.at(0);
        upper = bounds.values.at(1);
    }
    return prepare(&CommandEdit::norm, lower, upper, ids);
}

bool CommandEdit::onPoly(const QString& line, const QRegularExpressionMatch& m)
{
    static const CurveArgPattern grammar = [] {
        CurveArgPattern g(true);
        for (const char* word : {"model", "overlay", "replace", "detrend"})
            g.addWord(QString::fromLatin1(word), true);
        g.addCurveList();
        return g;
    }();
    IdArray ids;
    // A refused id list throws here, before the order is read.
    parseIdList(line, ids, grammar, ID_ALL | ID_EMPTY_IS_ALL);
    bool ok = false;
    int order = m.captured(2).toInt(&ok, 10);
    // The pattern takes digits only: an order that does not read is too
    // large, and the plot says how large one may be.
    if (!ok)
        order = std::numeric_limits<int>::max();
    QString mode = QStringLiteral("overlay");
    // The first of these words found anywhere in the line, in any case, wins in this order. So
    // "poly3 replace C1" gives mode "replace", and a line holding both "model" and "replace" gives
    // "model".
    for (const char* word : {"model", "replace", "detrend"}) {
        if (line.contains(QLatin1String(word), Qt::CaseInsensitive)) {
            mode = QString::fromLatin1(word);
            break;
        }
    }
    // Only "poly0" can reach here, since the pattern takes digits and overflow became INT_MAX. It
    // is refused before any call is prepared.
    if (order <= 0) {
        transcript(usage("Invalid command (%1) usage: Polynomial order must be larger than 0.\n"
                         "Type \"help poly\" for proper syntax.",
                         line));
        return false;
    }
    return prepare(&CommandEdit::poly, order, mode, ids);
}

// Shared by both remove forms. options decides which ids the parser accepts, and a list the parser
// finds empty of ids is refused instead of passed on.
bool CommandEdit::removeIds(const QString& line, int options, void (CommandEdit::*signal)(const IdArray&))
{
    IdArray ids;
    int kind = 0;
    if (!parseIdArgs(line, ids, options, &kind))
        return false;
    if (kind == IDS_NONE) {
        transcript(usage("Invalid command usage (%1): Remove must be followed by one or more curve or marker "
                         "identifiers. Type \"help remove\" for proper syntax.",
                         line));
        return false;
    }
    return prepare(signal, ids);
}

bool CommandEdit::onRemove(const QString& line, const QRegularExpressionMatch&)
{
    // Unlike the other id commands, this passes ID_ALL without ID_EMPTY_IS_ALL.
    return removeIds(line, ID_ALL, &CommandEdit::removeCurves);
}

bool CommandEdit::rotate(const QString& line, const QRegularExpressionMatch& m, bool left)
{
    static const CurveArgPattern grammar = [] {
        CurveArgPattern g(true);
        g.addInteger(false);
        g.addCurveList();
        return g;
    }();
    IdArray ids;
    parseIdList(line, ids, grammar, ID_ALL | ID_EMPTY_IS_ALL);
    bool ok = false;
    // The pattern's \s* lets the count follow the word directly or after blanks, so "rotl5" and
    // "rotl 5" both give 5.
    const int points = m.captured(2).toInt(&ok, 10);
    const QString name = left ? QStringLiteral("rotl") : QStringLiteral("rotr");
    if (!ok) {
        // The pattern takes digits only: a count that does not read is too large.
        transcript(tr("Invalid command (%1) usage: Rotation points must be at most %2.\n"
                      "Type \"help %3\" for proper syntax.")
                       .arg(line)
                       .arg(std::numeric_limits<int>::max())
                       .arg(name));
        return false;
    }
    // Only a count of 0 gets here, since the pattern takes no sign, e.g. "rotr 0".
    if (points <= 0) {
        transcript(tr("Invalid command (%1) usage: Rotation points must be greater than 0.\n"
                                  "Type \"help %2\" for proper syntax.")
                       .arg(line, name));
        return false;
    }
    // rotl and rotr share this body; left chooses which signal receives the count and the ids.
    return prepare(left ? &CommandEdit::rotl : &CommandEdit::rotr, points, ids);
}

bool CommandEdit::onRotl(const QString& line, const QRegularExpressionMatch& m) { return rotate(line, m, true); }

bool CommandEdit::onRotr(const QString& line, const QRegularExpressionMatch& m) { return rotate(line, m, false); }

bool CommandEdit::onSmooth(const QString& line, const QRegularExpressionMatch& m)
{
    static const CurveArgPattern grammar = [] {
        CurveArgPattern g(true);
        g.addInteger(false);
        g.addCurveList();
        g.addWord(QStringLiteral("overlay|replace"), true);
        return g;
    }();
    // Finds the first blank followed by digits anywhere in the line. For example, "smooth C12 5"
    // skips "C12" and reads " 5".
    static const QRegularExpression number = caseSensitive(QStringLiteral(R"((\s+\d+))"));
    if (!checkArguments(line, m, QStringLiteral("smooth")))
        return false;
    bool ok = false;
    const QRegularExpressionMatch found = number.match(line);
    // When no number is found, points is 0 and ok stays false, so the check below refuses the
    // line.
    const int points = found.hasMatch() ? found.captured(1).trimmed().toInt(&ok, 10) : 0;
    IdArray ids;
    parseIdList(line, ids, grammar, ID_ALL | ID_EMPTY_IS_ALL);
    // The window must be at least 3 points: "smooth 2" and a count too large for an int are both
    // refused.
    if (!ok || points <= 2) {
        transcript(usage("Invalid command usage (%1): Type \"help smooth\" for proper syntax.", line));
        return false;
    }
    // The curves are replaced unless "overlay" appears anywhere in the line, in any case.
    const bool replace = !line.contains(QLatin1String("overlay"), Qt::CaseInsensitive);
    return prepare(&CommandEdit::smooth, points, ids, replace);
}

bool CommandEdit::onSort(const QString& line, const QRegularExpressionMatch&)
{
    return idCommand(line, &CommandEdit::sort);
}

bool CommandEdit::onStats(const QString&, const QRegularExpressionMatch&) { return prepare(&CommandEdit::stats); }

bool CommandEdit::onUndo(const QString&, const QRegularExpressionMatch&) { return prepare(&CommandEdit::undo); }

bool CommandEdit::onUnwrap(const QString& line, const QRegularExpressionMatch& m)
{
    static const CurveArgPattern grammar = [] {
        CurveArgPattern g(true);
        g.addReal();
        g.addPiMultiple();
        g.addCurveList();
        return g;
    }();
    IdArray ids;
    parseIdList(line, ids, grammar, ID_ALL | ID_EMPTY_IS_ALL);

    // A bare "unwrap" leaves the phase at 0.
    double phase = 0.0;
    const QString rest = stripCommandWord(line, m);
    if (!rest.isNull()) {
        // The phase ends at the first blank or comma (the grammar's separators).
        // A size no double holds, or a factor of pi none holds, is refused:
        // as 0 it would ask for the rollover, and a script would wait.
        const QString token = rest.section(valueSeparators(), 0, 0);
        const NumberReading value = CurveArgPattern::readNumber(token);
        const bool pi = !value.ok() && token.contains(QLatin1String("pi"), Qt::CaseInsensitive);
        const double factor = pi ? CurveArgPattern::piFactor(token) : 1.0;
        if (value.fault == NumberFault::BeyondDoubles || std::isnan(factor)) {
            transcript(CurveArgPattern::beyondDoublesUsage(line, token, QStringLiteral("unwrap")));
            return false;
        }
        if (value.ok())
            phase = value.value;
        else if (pi)
            phase = factor * kUnwrapPi;
    }
    // A factor that is finite can still overflow once multiplied by pi. For example, 1e308 times
    // pi is infinite and is refused here with the range text.
    if (!std::isfinite(phase)) {
        transcript(usage("Invalid command (%1) usage: The rollover size is a number from -1.79769e+308 to "
                         "1.79769e+308 or a multiple of pi.\nType \"help unwrap\" for proper syntax.",
                         line));
        return false;
    }
    return prepare(&CommandEdit::unwrap, phase, ids);
}

// ---------------------------------------------------------------------------
// Plot appearance and annotation commands

namespace {
// "on" and "off" compared exactly; TOGGLE when nothing follows the word.
std::optional<OPTSTATES::QUADSTATE> switchWord(const QString& rest)
{
    // A null rest, i.e. no argument, toggles. Only exact lower-case "on" and "off" set a state, so
    // "ON" yields nullopt and the caller's usage message.
    if (rest.isNull())
        return OPTSTATES::TOGGLE;
    if (rest == QLatin1String("on"))
        return OPTSTATES::ON;
    if (rest == QLatin1String("off"))
        return OPTSTATES::OFF;
    return std::nullopt;
}
} // namespace

bool CommandEdit::onBar(const QString& line, const QRegularExpressionMatch& m)
{
    // "bar" toggles, while "bar on" and "bar off" set the state; anything else is refused.
    const std::optional<OPTSTATES::QUADSTATE> state = switchWord(stripCommandWord(line, m));
    if (!state) {
        transcript(usage("Invalid command (%1) usage: Type \"help bar\" for proper syntax.", line));
        return false;
    }
    return prepare(&CommandEdit::bar, *state);
}

bool CommandEdit::onBarfloor(const QString& line, const QRegularExpressionMatch&)
{
    static const CurveArgPattern grammar = [] {
        CurveArgPattern g(true);
        g.addReal();
        g.addWord(QStringLiteral("auto"), true);
        return g;
    }();
    // A line the grammar refuses throws here, and dispatch() reports it.
    validateCommand(line, grammar);
    const QString value = grammar.argument(line, 0);
    // A bare "barfloor" prepares barfloor(0.0, true); every value set from the line passes false
    // instead.
    if (value.isNull())
        return prepare(&CommandEdit::barfloor, 0.0, true);
    // The grammar lets through a number or the word, the word in any case:
    // "AUTO" is refused, never read as 0.
    const NumberReading read = CurveArgPattern::readNumber(value);
    if (read.fault == NumberFault::BeyondDoubles) {
        transcript(CurveArgPattern::beyondDoublesUsage(line, value, QStringLiteral("barfloor")));
        return false;
    }
    const bool automatic = isAuto(value);
    if (!automatic && !read.ok()) {
        transcript(usage("Invalid command (%1) usage: A bar floor is a number from -1.79769e+308 to 1.79769e+308, "
                         "or auto.\nType \"help barfloor\" for proper syntax.",
                         line));
        return false;
    }
    // "auto" is passed on as DBL_MAX, while a number is passed on as read.
    return prepare(&CommandEdit::barfloor, automatic ? DBL_MAX : read.value, false);
}

bool CommandEdit::onDmark(const QString& line, const QRegularExpressionMatch&)
{
    IdArray ids;
    int kind = 0;
    // Only marker ids are accepted, and the count check below needs exactly two. So "dmark M1 M2"
    // passes and three markers are refused.
    if (!parseIdArgs(line, ids, ID_MARKERS, &kind))
        return false;
    if (ids.count() != 2) {
        transcript(usage("Invalid command usage (%1): Dmarker must be followed by two valid marker identifiers. "
                         "Type \"help dmarker\" for proper syntax.",
                         line));
        return false;
    }
    return prepare(&CommandEdit::adddmarker, ids.id(0), ids.id(1));
}

bool CommandEdit::onFootnote(const QString& line, const QRegularExpressionMatch& m)
{
    // With no text after the word, the string passed on is null.
    return prepare(&CommandEdit::footnote, stripCommandWord(line, m));
}

bool CommandEdit::onGran(const QString& line, const QRegularExpressionMatch& m)
{
    // The exact word "gran" gets the two-argument grammar, one spacing for each axis. granh,
    // granv, granx and grany get the one-argument grammar.
    const auto build = [](bool twoAxes) {
        CurveArgPattern g(true);
        g.setMaxArguments(1);
        g.addWord(QStringLiteral("auto"), true);
        g.addReal();
        if (twoAxes) {
            g.addWord(QStringLiteral("auto"), true);
            g.addReal();
            g.setMaxArguments(2);
        }
        return g;
    };
    static const CurveArgPattern oneAxis = build(false);
    static const CurveArgPattern bothAxes = build(true);
    const bool gran = isCommandWord(line, QStringLiteral("gran"));
    const CurveArgPattern& grammar = gran ? bothAxes : oneAxis;
    validateCommand(line, grammar);

    const QString a0 = grammar.argument(line, 0);
    const QString a1 = grammar.argument(line, 1);
    // A spacing is a finite number, 0 asking for one; automatic spacing is
    // the word "auto" (-1), never a negative number. A spacing no double
    // holds is refused: as 0 it would ask, and a script would wait. The
    // grammar lets through the word in any case: "AUTO" is no spacing.
    double spacing[2] = {0.0, 0.0};
    // Both arguments are checked before any state is set, so one bad spacing refuses the whole
    // line. "auto" (lower case only) becomes -1.
    for (int i = 0; i < 2; ++i) {
        const QString& a = i == 0 ? a0 : a1;
        if (a.isEmpty())
            continue;
        if (isAuto(a)) {
            spacing[i] = -1.0;
            continue;
        }
        const NumberReading r = CurveArgPattern::readNumber(a);
        if (r.fault == NumberFault::BeyondDoubles) {
            transcript(CurveArgPattern::beyondDoublesUsage(line, a, QStringLiteral("gran")));
            return false;
        }
        spacing[i] = r.value;
        // "!(value >= 0)" refuses NaN as well as negative numbers; a number that failed to read is
        // refused too.
        if (!r.ok() || !(r.value >= 0.0)) {
            transcript(tr("Invalid command (%1) usage: A granularity is a number from 0 (which asks for it) to %2, "
                          "or auto.\nType \"help gran\" for proper syntax.")
                           .arg(line)
                           .arg(DBL_MAX));
            return false;
        }
    }
    // The axis bits start as NONE and are switched to QUERY or SET below. Worked examples: "gran"
    // alone gives X_QUERY|Y_QUERY; "gran 2" gives X_SET with x 2 and leaves Y at NONE; "gran 2
    // auto" adds Y_SET with y -1; "granh 5" gives Y_SET with y 5.
    int state = OPTSTATES::X_NONE | OPTSTATES::Y_NONE;
    double x = 0.0;
    double y = 0.0;
    const QString word = m.captured(1).toLower();
    // granv and granx act on x, and granh and grany on y; gran takes its first argument for x.
    if (word == QLatin1String("gran") || word == QLatin1String("granv") || word == QLatin1String("granx")) {
        state &= ~OPTSTATES::X_NONE;
        if (a0.isEmpty()) {
            state |= OPTSTATES::X_QUERY;
        } else {
            state |= OPTSTATES::X_SET;
            x = spacing[0];
        }
    }
    if (word == QLatin1String("granh") || word == QLatin1String("grany")) {
        state &= ~OPTSTATES::Y_NONE;
        if (a0.isEmpty()) {
            state |= OPTSTATES::Y_QUERY;
        } else {
            state |= OPTSTATES::Y_SET;
            y = spacing[0];
        }
    }
    // gran with no argument queries y as well as x. With two arguments, the second sets y.
    if (word == QLatin1String("gran")) {
        if (a0.isEmpty()) {
            state &= ~OPTSTATES::Y_NONE;
            state |= OPTSTATES::Y_QUERY;
        } else if (!a1.isEmpty()) {
            state &= ~OPTSTATES::Y_NONE;
            state |= OPTSTATES::Y_SET;
            y = spacing[1];
        }
    }
    return prepare(&CommandEdit::gran, x, y, OPTSTATES::DIMENSION_QUERY(state));
}

bool CommandEdit::onGrid(const QString& line, const QRegularExpressionMatch&)
{
    // The table's pattern matched the word only; this fuller pattern requires "on" or "off", after
    // an optional direction. For example, "grid vertical on" gives vertical and true, while "grid"
    // alone gets the usage message.
    static const QRegularExpression full =
        anchored(QStringLiteral(R"((^grid|gridh|gridv)(?:\s+)(horiz(?:ontal)?|vert(?:ical)?)?(?:\s*)(on|off)(?=\s|$))"));
    const QRegularExpressionMatch m = full.match(line);
    if (!m.hasMatch()) {
        transcript(usage("Invalid function usage (%1).\nType \"help grid\" for more information.", line));
        return false;
    }
    const QString word = m.captured(1).toLower();
    PDESIGN::GRIDLINES lines = PDESIGN::GRID_BOTH;
    // gridv and gridh fix the lines and ignore any direction word. Plain grid uses the direction,
    // or both when none is given.
    if (word == QLatin1String("gridv")) {
        lines = PDESIGN::GRID_VERTICAL;
    } else if (word == QLatin1String("gridh")) {
        lines = PDESIGN::GRID_HORIZONTAL;
    } else {
        const QString direction = m.captured(2).toLower();
        if (direction.startsWith(QLatin1String("vert")))
            lines = PDESIGN::GRID_VERTICAL;
        else if (direction.startsWith(QLatin1String("horiz")))
            lines = PDESIGN::GRID_HORIZONTAL;
    }
    return prepare(&CommandEdit::grid, lines, m.captured(3).toLower() == QLatin1String("on"));
}

bool CommandEdit::onHmark(const QString& line, const QRegularExpressionMatch& m)
{
    return markerCommand(line, m, &CommandEdit::addhmarker, QStringLiteral("hmarker"));
}

// hmark and vmark share this body and its one static grammar. The numbers are only checked for
// values beyond doubles; the text itself is passed to the signal unparsed.
bool CommandEdit::markerCommand(const QString& line, const QRegularExpressionMatch& m,
                                void (CommandEdit::*signal)(const QString&), const QString& name)
{
    static const CurveArgPattern grammar = [] {
        CurveArgPattern g(true);
        g.addReals(false, 0);
        return g;
    }();
    if (!checkArguments(line, m, name))
        return false;
    validateCommand(line, grammar);
    const QString values = grammar.argument(line, 0);
    if (const NumbersReading read = CurveArgPattern::readNumbers(values); read.fault == NumberFault::BeyondDoubles) {
        transcript(CurveArgPattern::beyondDoublesUsage(line, read.part, name));
        return false;
    }
    return prepare(signal, values);
}

bool CommandEdit::onLayout(const QString& line, const QRegularExpressionMatch&)
{
    static const CurveArgPattern grammar = [] {
        CurveArgPattern g(true);
        g.addWord(QStringLiteral("stacked"), true);
        g.addWord(QStringLiteral("quad"), true);
        g.setMaxArguments(1);
        return g;
    }();
    validateCommand(line, grammar);
    // With no argument, argument() gives the value passed on as it stands.
    return prepare(&CommandEdit::layout, grammar.argument(line, 0));
}

bool CommandEdit::onLegend(const QString& line, const QRegularExpressionMatch& m)
{
    if (!checkArguments(line, m, QStringLiteral("legend")))
        return false;
    // The whole line is split, so its first piece, the command word, is dropped before the rest is
    // passed as the entries.
    std::vector<std::string> entries = SCUtilities::splitQuoted(line.toStdString());
    if (!entries.empty())
        entries.erase(entries.begin());
    return prepare(&CommandEdit::legend, entries);
}

bool CommandEdit::onLegendPos(const QString& line, const QRegularExpressionMatch& m)
{
    // The argument is lower-cased before the compare, so "legendpos Top" passes "top". legenddock
    // and legendposition arrive here too.
    const QString position = stripCommandWord(line, m).toLower();
    for (const char* word : {"off", "top", "bottom", "left", "right"})
        if (position == QLatin1String(word))
            return prepare(&CommandEdit::legendpos, position);
    transcript(usage("Invalid command usage (%1): Type \"help legendpos\" for proper syntax.", line));
    return false;
}

bool CommandEdit::linesOrPoints(const QString& line, bool points)
{
    static const CurveArgPattern grammar = [] {
        CurveArgPattern g(true);
        g.addWord(QStringLiteral("on"), true);
        g.addWord(QStringLiteral("off"), true);
        g.addCurveList();
        return g;
    }();
    IdArray ids;
    parseIdList(line, ids, grammar, ID_ALL | ID_EMPTY_IS_ALL);
    OPTSTATES::QUADSTATE state = OPTSTATES::TOGGLE;
    // The whole line is searched, case-sensitively, with "on" tested before "off"; with neither
    // present the lines or points toggle.
    if (line.contains(QLatin1String("on")))
        state = OPTSTATES::ON;
    else if (line.contains(QLatin1String("off")))
        state = OPTSTATES::OFF;
    return prepare(points ? &CommandEdit::pnts : &CommandEdit::lines, ids, state);
}

bool CommandEdit::onLine(const QString& line, const QRegularExpressionMatch&) { return linesOrPoints(line, false); }

bool CommandEdit::onPnts(const QString& line, const QRegularExpressionMatch&) { return linesOrPoints(line, true); }

bool CommandEdit::intSettingCommand(const QString& line, const QRegularExpressionMatch& m,
                                    void (CommandEdit::*signal)(int), int lowest, int highest, const char* usageText)
{
    static const CurveArgPattern grammar = [] {
        CurveArgPattern g(true);
        g.addInteger(true);
        return g;
    }();
    validateCommand(line, grammar);
    const QString rest = stripCommandWord(line, m);
    // With no argument, -1 is passed on; it lies below every range allowed here, since lowest is 0
    // or 1.
    if (rest.isNull())
        return prepare(signal, -1);
    bool ok = false;
    const int value = rest.toInt(&ok, 10);
    // Both ends are inclusive: "linewidth 0" and "linewidth 80" pass, while "linewidth 81" and
    // "pntrad 0" get the usage text.
    if (ok && value >= lowest && value <= highest)
        return prepare(signal, value);
    transcript(usage(usageText, line));
    return false;
}

bool CommandEdit::onLineWidth(const QString& line, const QRegularExpressionMatch& m)
{
    // The usage texts spell out 80, 1 and 100. If a constant changes, this fails to compile until
    // the texts are changed too.
    static_assert(kMaxLineWidth == 80 && kMinPointRadius == 1 && kMaxPointRadius == 100, "the usage texts name them");
    // QT_TR_NOOP only marks the text for translation; usage() translates it when the message is
    // written.
    return intSettingCommand(line, m, &CommandEdit::linewidth, 0, kMaxLineWidth,
                             QT_TR_NOOP("Invalid command (%1) usage: Linewidth must be followed by a valid integer\n"
                                        "between 0 and 80 inclusive. Type \"help linewidth\" for proper syntax."));
}

bool CommandEdit::onPntRad(const QString& line, const QRegularExpressionMatch& m)
{
    return intSettingCommand(line, m, &CommandEdit::pntrad, kMinPointRadius, kMaxPointRadius,
                             QT_TR_NOOP("Invalid command (%1) usage: Pntrad must be followed by a valid integer\n"
                                        "between 1 and 100 inclusive. Type \"help pntrad\" for proper syntax."));
}

bool CommandEdit::onRemoveMarkers(const QString& line, const QRegularExpressionMatch&)
{
    return removeIds(line, ID_MARKERS, &CommandEdit::removeMarkers);
}

bool CommandEdit::onRescale(const QString&, const QRegularExpressionMatch&) { return prepare(&CommandEdit::rescale); }

bool CommandEdit::onSpan(const QString& line, const QRegularExpressionMatch& m)
{
    const QString word = m.captured(1).toLower();
    // domain and spanx set the x view, while range and spany set the y view.
    const bool xAxis = word == QLatin1String("domain") || word == QLatin1String("spanx");
    // "auto", or two numbers by the one reader of view ranges, as the plot
    // options, a link and the Axes Dialog read them; whatever else is
    // refused with the same words everywhere.
    const QString range = stripCommandWord(line, m);
    // One trailing comma is dropped before the test, so "spanx auto," and "spany AUTO" both ask
    // for an automatic range, passed on as the pair (-1, -1).
    if (isAuto(range.endsWith(QLatin1Char(',')) ? range.chopped(1).trimmed() : range, Qt::CaseInsensitive))
        return prepare(&CommandEdit::span, std::make_pair(-1.0, -1.0), xAxis);
    const SpanReading span = CurveArgPattern::readSpan(range);
    if (span.ok())
        return prepare(&CommandEdit::span, std::make_pair(span.low, span.high), xAxis);
    // A value beyond doubles names only the command word and says the view is unchanged. Other
    // faults quote the whole line as a usage error.
    if (span.fault == SpanReading::BeyondDoubles)
        transcript(tr("Error (%1): %2 The view was not changed.").arg(word, CurveArgPattern::spanRefusal(span, xAxis)));
    else
        transcript(tr("Invalid command (%1) usage: %2").arg(line, CurveArgPattern::spanRefusal(span, xAxis)));
    return false;
}

bool CommandEdit::onTitle(const QString& line, const QRegularExpressionMatch& m)
{
    return prepare(&CommandEdit::title, stripCommandWord(line, m));
}

bool CommandEdit::onVmark(const QString& line, const QRegularExpressionMatch& m)
{
    return markerCommand(line, m, &CommandEdit::addvmarker, QStringLiteral("vmarker"));
}

bool CommandEdit::onXLabel(const QString& line, const QRegularExpressionMatch& m)
{
    return prepare(&CommandEdit::xlabel, stripCommandWord(line, m));
}

bool CommandEdit::onYLabel(const QString& line, const QRegularExpressionMatch& m)
{
    return prepare(&CommandEdit::ylabel, stripCommandWord(line, m));
}

// ---------------------------------------------------------------------------
// Tab, file and system commands

bool CommandEdit::onCd(const QString& line, const QRegularExpressionMatch& m)
{
    return prepare(&CommandEdit::cd, stripCommandWord(line, m));
}

bool CommandEdit::onCloseAll(const QString&, const QRegularExpressionMatch&) { return prepare(&CommandEdit::closeall); }

bool CommandEdit::onCloseTab(const QString& line, const QRegularExpressionMatch& m)
{
    return prepare(&CommandEdit::closetab, stripCommandWord(line, m));
}

bool CommandEdit::onCopy(const QString& line, const QRegularExpressionMatch& m)
{
    if (!checkArguments(line, m, QStringLiteral("copy")))
        return false;
    return prepare(&CommandEdit::copycurves, stripCommandWord(line, m));
}

bool CommandEdit::onDebug(const QString&, const QRegularExpressionMatch& m)
{
    // The pattern allows only on, enable, off or disable, in any case; off and disable give false.
    const QString word = m.captured(2).toLower();
    const bool on = word == QLatin1String("on") || word == QLatin1String("enable");
    // The debug mode changes when the line is dispatched, before the prepared debug signal runs.
    kro::setDebugMode(on);
    return prepare(&CommandEdit::debug, on);
}

bool CommandEdit::onExec(const QString& line, const QRegularExpressionMatch& m)
{
    if (!checkArguments(line, m, QStringLiteral("exec")))
        return false;
    return prepare(&CommandEdit::exec, stripCommandWord(line, m));
}

bool CommandEdit::onExit(const QString&, const QRegularExpressionMatch&) { return prepare(&CommandEdit::exit); }

bool CommandEdit::onKro(const QString& line, const QRegularExpressionMatch& m)
{
    if (!checkArguments(line, m, QStringLiteral("kro")))
        return false;
    // The whole line, "kro" included, is passed to kroplot.
    return prepare(&CommandEdit::kroplot, line);
}

bool CommandEdit::onScriptFile(const QString& line, const QRegularExpressionMatch&)
{
    // The script name and any arguments after it reach kroscript exactly as the line holds them.
    return prepare(&CommandEdit::kroscript, line);
}

bool CommandEdit::onHelp(const QString& line, const QRegularExpressionMatch& m)
{
    // Help is written to the console at once, so no call is prepared and false is returned.
    const QString rest = stripCommandWord(line, m);
    if (rest.isNull())
        showHelpList();
    else
        showCommandHelp(rest.toStdString());
    return false;
}

void CommandEdit::showHelpList() { transcript(commandHelpList(programCommandHelp())); }

void CommandEdit::showCommandHelp(const std::string& word)
{
    if (const CommandHelp* entry = findCommandHelp(programCommandHelp(), word))
        transcript(entry->text);
    else
        transcript(tr("No help available - command is invalid."));
}

bool CommandEdit::onHistory(const QString& line, const QRegularExpressionMatch&)
{
    static const CurveArgPattern grammar = [] {
        CurveArgPattern g(true);
        g.addWord(QStringLiteral("clear"), true);
        return g;
    }();
    validateCommand(line, grammar);
    // After "history clear", the list holds that one line alone.
    if (grammar.argument(line, 0) == QLatin1String("clear")) {
        m_history.clear();
        m_history.add(line);
        return false;
    }
    // A typed "history" was recorded before it ran: it leaves the list. A
    // line run from a script was not recorded, and the entry before it stays.
    m_history.removeLastIf(line);
    if (m_history.isEmpty()) {
        transcript(tr("The command history is empty."));
        return false;
    }
    QString text;
    int number = 1;
    // Entries are numbered from 1, one per line, e.g. "1: cd data" then "2: kro a.dat".
    for (const QString& entry : m_history.entries())
        text += QStringLiteral("%1: %2\n").arg(number++).arg(entry);
    transcript(text);
    return false;
}

bool CommandEdit::onLink(const QString& line, const QRegularExpressionMatch&)
{
    static const CurveArgPattern grammar = [] {
        CurveArgPattern g(true);
        g.addWord(QStringLiteral(R"((\d{1,3}\.){3}\d{1,3})"), false);
        g.addInteger(false);
        g.addWord(QStringLiteral(".+"), false);
        g.setMaxArguments(3);
        return g;
    }();
    validateCommand(line, grammar);
    bool ok = false;
    // A port that does not read as an int fails, as does one outside 1 to 65535; "0" and "70000"
    // are both refused.
    const int port = grammar.argument(line, 1).trimmed().toInt(&ok, 10);
    if (!ok || port < 1 || port > 65535) {
        transcript(usage("Invalid command (%1) usage: The port must be a number from 1 to 65535. "
                         "Type \"help link\" for proper syntax.",
                         line));
        return false;
    }
    // After the range check, the cast to uint keeps the port's value. The first argument is passed
    // as matched, while the third is trimmed.
    return prepare(&CommandEdit::link, grammar.argument(line, 0), uint(port), grammar.argument(line, 2).trimmed());
}

bool CommandEdit::onLoadDevices(const QString& line, const QRegularExpressionMatch&)
{
    static const CurveArgPattern grammar = [] {
        CurveArgPattern g(true);
        g.addWord(QStringLiteral(R"(.*\.json(\s|$))"), false);
        g.setMaxArguments(1);
        return g;
    }();
    validateCommand(line, grammar);
    // The .json name is passed with its blanks trimmed.
    return prepare(&CommandEdit::loaddevices, grammar.argument(line, 0).trimmed());
}

bool CommandEdit::onLs(const QString& line, const QRegularExpressionMatch& m)
{
    const QString option = m.captured(2);
    // Only the exact option "-l" is taken: "-la" matches the pattern's "-l\w*" but is refused with
    // the suggestion.
    if (!option.isEmpty() && option != QLatin1String("-l")) {
        transcript(tr("Invalid command (%1) usage: argument %2 is unrecognized. Did you mean \"-l\"?")
                       .arg(line, option));
        return false;
    }
    const QString path = m.captured(3).trimmed();
    // An absent path is passed as an empty string; the flag is true whenever "-l" was given.
    return prepare(&CommandEdit::ls, path.isNull() ? QStringLiteral("") : path, !option.isEmpty());
}

bool CommandEdit::onMove(const QString& line, const QRegularExpressionMatch& m)
{
    if (!checkArguments(line, m, QStringLiteral("move")))
        return false;
    return prepare(&CommandEdit::movecurves, stripCommandWord(line, m));
}

bool CommandEdit::onNewTab(const QString& line, const QRegularExpressionMatch& m)
{
    return prepare(&CommandEdit::newtab, stripCommandWord(line, m));
}

bool CommandEdit::onPwd(const QString&, const QRegularExpressionMatch&) { return prepare(&CommandEdit::pwd); }

bool CommandEdit::onSink(const QString&, const QRegularExpressionMatch& m)
{
    // Case is ignored only for the keywords: a file name is passed to setLogFile as typed. A bare
    // "sink" reports the log's state.
    const QString argument = m.captured(2).trimmed();
    const QString word = argument.toLower();
    if (argument.isEmpty())
        reportLogState();
    else if (word == QLatin1String("on") || word == QLatin1String("enable"))
        enableLogFile(true);
    else if (word == QLatin1String("off") || word == QLatin1String("disable"))
        enableLogFile(false);
    else
        setLogFile(argument);
    // Each branch acts on the log directly, so nothing is prepared.
    return false;
}

bool CommandEdit::onTabLabel(const QString& line, const QRegularExpressionMatch& m)
{
    if (!checkArguments(line, m, QStringLiteral("tablabel")))
        return false;
    return prepare(&CommandEdit::tablabel, stripCommandWord(line, m));
}

bool CommandEdit::onUsingTab(const QString& line, const QRegularExpressionMatch& m)
{
    if (!checkArguments(line, m, QStringLiteral("usingtab")))
        return false;
    return prepare(&CommandEdit::usingtab, stripCommandWord(line, m));
}

bool CommandEdit::onVerbose(const QString& line, const QRegularExpressionMatch& m)
{
    // Takes the same words as bar: none toggles, and exact "on" or "off" sets the state.
    const std::optional<OPTSTATES::QUADSTATE> state = switchWord(stripCommandWord(line, m));
    if (!state) {
        transcript(usage("Invalid command (%1) usage: Type \"help verbose\" for proper syntax.", line));
        return false;
    }
    return prepare(&CommandEdit::verbosestate, *state);
}

bool CommandEdit::onVersion(const QString&, const QRegularExpressionMatch&)
{
    // Written at once with the build date on its own line; no call is prepared.
    transcript(getVersion() + QLatin1Char('\n') + getBuildDate());
    return false;
}
