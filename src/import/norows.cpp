/*
 * Reads a regular file a second time to say why it gave no row of data. It counts the lines that
 * the header and skip options pass over and the lines the regular expression keeps, then sorts
 * those kept into blank or comment lines and table rules. The first case that fits becomes a
 * sentence naming the file as shown. Any other line, a stop, a read error or an over-long line
 * gives the empty text.
 */
#include "import/norows.h"

#include "core/filenames.h"
#include "import/fieldsplit.h"
#include "import/linereader.h"
#include "import/lineregex.h"
#include "import/tableextents.h"

#include <string_view>

namespace kro::import {

namespace {

// "-skip 60 passes over", "-header 3 and -skip 45 pass over".
QString passingOptions(const FileObject& source)
{
    // m_header is the index of the header row (negative: none), so it and the lines before it
    // number m_header + 1, the figure printed: an index of 2 prints as "-header 3".
    const bool header = source.m_header >= 0, skip = source.m_skip > 0;
    if (header && skip)
        return QStringLiteral("-header %1 and -skip %2 pass over").arg(source.m_header + 1).arg(source.m_skip);
    if (header)
        return QStringLiteral("-header %1 passes over").arg(source.m_header + 1);
    return QStringLiteral("-skip %1 passes over").arg(source.m_skip);
}

// A rule of a drawn table: junctions and dashes ("+----+", "|---|"), or a
// run of dashes or equals signs alone ("-----", "===  ===").
bool isRule(std::string_view line)
{
    if (isDrawnLine(line) || isBarTableFrame(line))
        return true;
    // A line counts only if it holds at least one dash or equals sign and, besides those, nothing
    // but blanks, tabs and line ends; a line of blanks alone stays no rule, since dash stays
    // false.
    bool dash = false;
    for (const char c : line) {
        if (c == '-' || c == '=')
            dash = true;
        else if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return dash;
}

} // namespace

QString noRowReason(const FileObject& source, const QString& shown, const std::atomic<bool>* stop)
{
    if (!kro::isRegularFile(source.m_file))
        return {};
    LineRegex regex;
    if (!source.m_regex.isEmpty() && !regex.compile(source.m_regex.toStdString()))
        return {};
    // A 64 KiB buffer is enough to start with: the reader grows it for longer lines, up to its
    // longest line.
    LineReader reader(std::size_t(1) << 16);
    if (!reader.open(source.m_file))
        return {};
    // The header lines, the header row and the skipped lines come first.
    const long long passed = (source.m_header >= 0 ? source.m_header + 1LL : 0LL) + source.m_skip;
    long long lines = 0, matched = 0, comments = 0, rules = 0;
    const char* b = nullptr;
    const char* e = nullptr;
    while (reader.next(b, e)) {
        // The flag is looked at only once every 65536 lines, before the count rises, so the first
        // look comes before the first line.
        if (stop && (lines & 0xFFFF) == 0 && stop->load())
            return {};
        if (++lines <= passed)
            continue;
        try {
            if (regex.isValid() && !regex.matchesLine(b, e))
                continue;
        } catch (const std::exception&) {
            return {}; // the loader said why
        }
        ++matched;
        const std::string_view line(b, std::size_t(e - b));
        // The first line that is neither blank, a comment nor a rule ends the search: the parser
        // had such a line and refused it.
        if (isBlankLine(line) || isCommentLine(line))
            ++comments;
        else if (isRule(line))
            ++rules;
        else
            return {}; // a line the parser refused: its errors say why
    }
    // A stop, a read error or an over-long line leaves the counts unfinished, so no sentence is
    // given.
    if ((stop && stop->load()) || !reader.error().isEmpty() || reader.lineTooLong())
        return {};
    if (lines == 0)
        return QStringLiteral("%1 is empty.").arg(shown);
    // Example: a header index of 2 and -skip 3 make passed 6, and a file of 5 lines gives "-header
    // 3 and -skip 3 pass over all 5 lines of <shown>."
    if (lines <= passed)
        return QStringLiteral("%1 %2 of %3.")
            .arg(passingOptions(source), lines == 1 ? QStringLiteral("the one line") : QStringLiteral("all %1 lines").arg(lines), shown);
    const QString after = passed > 0 ? QStringLiteral(" after line %1").arg(passed) : QString();
    // Without a regular expression every line after those passed over counts as matched, so this
    // sentence comes only when an expression was given.
    if (matched == 0)
        return QStringLiteral("The regular expression \"%1\" matches no line of %2%3.").arg(source.m_regex, shown, after);
    if (rules == 0)
        return QStringLiteral("%1 holds only comments and blank lines%2.").arg(shown, after);
    return QStringLiteral("%1 holds only the rules of a drawn table%2%3.")
        .arg(shown, comments > 0 ? QStringLiteral(", comments and blank lines") : QString(), after);
}

} // namespace kro::import
