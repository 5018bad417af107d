#include "gui/startup.h"

#include "core/curveargpattern.h"
#include "core/filenames.h"
#include "core/mjd.h"
#include "core/typednames.h"
#include "import/fileoptionparser.h"
#include "import/plotoptionparser.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLocale>

#include <cmath>

namespace kro {

QString versionString() { return QStringLiteral("Version (Linux): %1").arg(QStringLiteral(KRO_VERSION_TEXT)); }

QString buildDateString() { return QStringLiteral("Build date: " __DATE__ " " __TIME__ "\n"); }

QString expandNowArgument(const QString& argument, double nowMjd)
{
    static const QRegularExpression relative(QStringLiteral("\\Anow-(%1)\\z").arg(CurveArgPattern::numberWord()),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = relative.match(argument);
    if (!m.hasMatch() || kro::pathExists(argument))
        return argument;
    bool ok = false;
    const double days = QLocale::c().toDouble(m.captured(1), &ok);
    const double mjd = nowMjd - days;
    // A count of days back that makes a date the program can show: "now--3"
    // is no date three days ahead, nor "now-1e308" a number of 309 digits.
    if (!ok || !(days >= 0) || !hasCalendarText(mjd))
        return argument;
    return QString::number(mjd, 'f', 6);
}

void expandNowArguments(QStringList& arguments, double nowMjd)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
        arguments[i] = expandNowArgument(arguments[i], nowMjd);
}

namespace {

// Whether the arguments are only the options that shape the main window
// ("-verbose", "-compact", "-width n", "-height n"): a start without data
// that runs nothing and ignores nothing.
bool windowOptionsOnly(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("-verbose") || a == QLatin1String("-compact"))
            continue;
        if ((a == QLatin1String("-width") || a == QLatin1String("-height")) && i + 1 < arguments.size()) {
            bool ok = false;
            arguments.at(i + 1).toInt(&ok, 10);
            if (ok) {
                ++i;
                continue;
            }
        }
        return false;
    }
    return arguments.size() > 1;
}

} // namespace

namespace {

// A word as a command text writes it for the console and the history: in
// double quotes, its own quotes escaped, when it holds a blank or a quote.
QString commandTextWord(const QString& word)
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    if (!word.contains(space) && !word.contains(QLatin1Char('"')))
        return word;
    QString escaped = word;
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

StartupCommand buildStartupCommand(const QStringList& arguments)
{
    StartupCommand start;
    if (arguments.isEmpty())
        return start;
    // The program path stands where a typed plot command has its command
    // word. The shell split the arguments: each is a whole word.
    const ArgumentList list(arguments, true);
    FileOptionParser files(list);
    PlotOptionParser plot(list);
    start.valid = files.parse();
    plot.parse();
    start.options = plot.options();
    // Names are looked at by their bytes: one that is not UTF-8 counts too.
    for (const FileObject& source : files.fileObjects()) {
        if (kro::isRegularFile(source.m_file)) {
            start.workingDir = QFileInfo(source.m_file).absolutePath();
            break;
        }
    }
    if (arguments.size() < 2)
        return start;
    // A first word ending in ".krs" (in any letter case) calls that script,
    // whatever else the name holds.
    const QString& first = arguments.at(1);
    if (first.size() > 4 && first.endsWith(QLatin1String(".krs"), Qt::CaseInsensitive)) {
        start.scriptCall = true;
        start.valid = true;
    }
    if (kro::isRegularFile(first))
        start.workingDir = QFileInfo(first).absolutePath();
    // The command runs in the new working directory: names of existing files
    // given relative to the directory the program started in become
    // absolute (for a plot command: the data files after "-f" and paths
    // holding a separator; for a script call: the script and every argument).
    // A command starting with "-script" runs in the default working
    // directory (the workspace path when one is set), so its names too.
    const bool scriptOption = first == QLatin1String("-script");
    QStringList words = arguments;
    if (scriptOption || (!start.workingDir.isEmpty() && QDir(start.workingDir) != QDir::current())) {
        bool fileValues = false;
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString& a = words.at(i);
            if (a.startsWith(QLatin1Char('-'))) {
                fileValues = a == QLatin1String("-f");
                continue;
            }
            const bool candidate = start.scriptCall || scriptOption || fileValues || a.contains(QLatin1Char('/'));
            if (candidate && QFileInfo(a).isRelative() && kro::isRegularFile(a)) {
                words[i] = QFileInfo(a).absoluteFilePath();
                // Titles, legends and "%0" still show the name as written.
                kro::rememberTypedName(words[i], a);
            }
        }
    }
    QString text = start.scriptCall ? QString() : QStringLiteral("kro ");
    for (qsizetype i = 1; i < words.size(); ++i)
        text += commandTextWord(words.at(i)) + QLatin1Char(' ');
    start.text = text;
    if (start.scriptCall)
        words.removeFirst();
    else
        words.first() = QStringLiteral("kro");
    start.words = words;
    if (!start.valid && !windowOptionsOnly(arguments))
        start.error = files.errorText().isEmpty()
                          ? QStringLiteral("The arguments are neither plot options nor a script call.")
                          : files.errorText();
    return start;
}

bool startsHostLink(const QStringList& arguments)
{
    const QStringList options = arguments.mid(1);
    return options.contains(QStringLiteral("-linked")) || options.contains(QStringLiteral("-piped"));
}

} // namespace kro
