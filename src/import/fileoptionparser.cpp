/*
 * Turns an import command's words into one FileObject per input source, each holding its columns,
 * formats, limits, scaling and line-selection settings. Command text is split into quoted words,
 * or ready words are taken whole, and words after "-f" that are not existing paths are expanded as
 * wildcard patterns into regular files. parse() first creates the sources, one per "-f" value or a
 * single pipe source for "-linked"/"-piped". It then walks the option table in order:
 * collectValues gathers each option's values into m_values and sets m_status and m_error, which
 * the caller of that step reads before handing values out to the files. Final checks reject a
 * missing source, a date-time column mixed with date or time columns, and columns past
 * kMaxColumns.
 */
#include "import/fileoptionparser.h"

#include "core/appfolders.h"
#include "core/curveargpattern.h"
#include "core/exceptions.h"
#include "core/filenames.h"
#include "core/settings.h"
#include "core/stringutils.h"
#include "core/fileutils.h"
#include "core/typednames.h"
#include "import/linereader.h"
#include "import/lineregex.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>

// Index 0 holds the command word, so a search never starts below 1, and 0 can mean "not found";
// callers test the result as a bool.
int ArgumentList::indexOf(const QString& word, int start) const
{
    // Matching is case-insensitive on whole words, so "-d" does not match "-dt".
    for (int i = std::max(start, 1); i < m_words.size(); ++i)
        if (m_words.at(i).compare(word, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

namespace {

// The command's text as bytes: UTF-8, with the bytes of a file name that is
// not UTF-8 kept as they are.
std::string localBytes(const QString& s) { return kro::encodeFileName(s).toStdString(); }
QString fromLocalBytes(const std::string& s) { return kro::decodeFileName(s.data(), qsizetype(s.size())); }

// The regular files a file-name pattern names: the pattern's matches when
// it holds a wildcard ('*' or '?'), else the name itself.
QStringList expandFilePattern(const QString& typed)
{
    // Only '*' and '?' make a word a pattern; any other name is returned unchecked, even if no
    // such file exists.
    const QString word = kro::platform::expandHome(typed);
    if (!word.contains(QLatin1Char('*')) && !word.contains(QLatin1Char('?')))
        return {word};
    QStringList files;
    // Matches are listed from the encoded bytes so names that are not valid UTF-8 can still be
    // matched and then decoded back.
    for (const auto& info : SCUtilities::listMatching(localBytes(word), 1)) {
        if (!info.isRegularFile)
            continue;
        // Each match becomes a cleaned absolute path, so a relative pattern yields absolute file
        // names; a pattern that matches nothing yields no files at all.
        files << QDir::cleanPath(QFileInfo(fromLocalBytes(info.path)).absoluteFilePath());
    }
    return files;
}

// A word that is not a number gives 0, since readsAsNumber leaves v untouched on failure.
double numberOf(const QString& word)
{
    double v = 0;
    readsAsNumber(word, &v);
    return v;
}

// A column number given 1-based: v >= 1 gives v - 1, 0 gives -1 (none);
// negative, non-finite and huge values are ignored.
bool columnOf(double v, int& column)
{
    if (!std::isfinite(v) || v < 0 || v > double(INT_MAX))
        return false;
    // The cast truncates, so 2.7 gives column 1, the same as 2.
    column = static_cast<int>(v) - 1;
    return true;
}

// A count option: values below the minimum are ignored; huge values are held
// at the largest int.
bool countOf(double v, int minimum, int& count)
{
    if (std::isnan(v) || v < minimum)
        return false;
    // NaN is refused, but +infinity passes the minimum test and is held at INT_MAX, as is any
    // value at or past it.
    count = v >= double(INT_MAX) ? INT_MAX : static_cast<int>(v);
    return true;
}

} // namespace

bool readsAsNumber(const QString& word, double* value)
{
    // The one number of every command.
    const NumberReading r = CurveArgPattern::readNumber(word);
    // The output is written only on success, so a caller's preset value survives a failed reading.
    if (r.ok() && value)
        *value = r.value;
    return r.ok();
}

namespace {

// The words in order, those after an exact "-f" up to the next word
// beginning with '-' read as file names or patterns.
ArgumentList expandFileWords(const QStringList& words, bool whole)
{
    // whole marks words that came ready-made; when false, collectValues strips leftover quote
    // characters from values.
    ArgumentList args({}, whole);
    bool inFiles = false;
    for (const QString& word : words) {
        if (word.startsWith(QLatin1Char('-'))) {
            args.append(word);
            // Any other option word ends the file list, so patterns are expanded only between an
            // exact lowercase "-f" and the next option.
            inFiles = word == QLatin1String("-f");
            continue;
        }
        // A name that stands as written is that file, '*' or '?' in it or not.
        if (!inFiles || kro::pathExists(word)) {
            args.append(word);
            continue;
        }
        // Errors from pattern listing are rethrown as kroexception so every caller catches a
        // single exception type.
        try {
            for (const QString& file : expandFilePattern(word))
                args.append(file);
        } catch (const std::exception& e) {
            throw kroexception(std::string(e.what()));
        }
    }
    return args;
}

} // namespace

ArgumentList wholeArguments(const QStringList& words) { return expandFileWords(words, true); }

ArgumentList splitArguments(const QString& text)
{
    const QByteArray bytes = kro::encodeFileName(text);
    // The text must survive an encode/decode round trip; otherwise splitting the bytes would give
    // words that differ from what was typed.
    if (kro::decodeFileName(bytes) != text)
        throw kroexception("The command text holds characters that cannot be represented.");
    std::vector<std::string> tokens;
    try {
        tokens = SCUtilities::splitQuoted(bytes.toStdString());
    } catch (const std::exception& e) {
        throw kroexception(std::string(e.what()));
    }
    QStringList words;
    words.reserve(qsizetype(tokens.size()));
    for (const std::string& token : tokens)
        words << fromLocalBytes(token);
    // Tokens are decoded back to strings before expansion, so file patterns are matched with the
    // user's original bytes.
    return expandFileWords(words, false);
}

// One row per option: aliases are ';'-separated words, and only the first alias found in the
// command is read. The "-y" row carries neither function, which marks it for parseYColumns.
struct FileOptionParser::OptionRow {
    const char* aliases;
    Kind kind;
    // Column, Number and Text options: the value handed to one FileObject.
    std::function<void(FileObject&, const QString&)> apply;
    // PerY options: the value handed to one y column.
    std::function<void(YColumn&, double)> applyY;
};

// A text that cannot be split leaves an empty argument list and BAD_TEXT instead of throwing.
FileOptionParser::FileOptionParser(const QString& text)
{
    try {
        m_arguments = splitArguments(text);
    } catch (const std::exception&) {
        m_arguments = ArgumentList();
        m_status = BAD_TEXT;
    }
}

FileOptionParser::FileOptionParser(ArgumentList arguments) : m_arguments(std::move(arguments)) {}

void FileOptionParser::addFile(const QString& name)
{
    FileObject fo;
    fo.m_file = name;
    m_files.push_back(fo);
}

QString FileOptionParser::noValidArguments(const QString& aliases) const
{
    return QStringLiteral("Parameter error: %1")
        .arg(QStringLiteral("The %1 parameter was specified, but no valid arguments\nwere found. Please correct the "
                            "syntax and try again.")
                 .arg(aliases));
}

bool FileOptionParser::collectValues(const QString& aliases, bool perOccurrence, bool numeric)
{
    m_values.clear();
    m_beyondDoubles = false;
    // With none of the aliases present, the last alias is used, which is also absent and so gives
    // ABSENT.
    const QStringList names = aliases.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QString word = names.isEmpty() ? QString() : names.last();
    for (const QString& name : names) {
        // Aliases are tried in table order, not by position in the command; occurrences under
        // other aliases of the same option are ignored.
        if (m_arguments.indexOf(name, 1)) {
            word = name;
            break;
        }
    }
    int at = m_arguments.indexOf(word, 1);
    if (!at) {
        m_status = ABSENT;
        return true;
    }
    // Each occurrence's values are the words right after it, up to the first word that is not a
    // value. Numeric options accept negative numbers this way, while text options stop at any word
    // beginning with '-'.
    for (; at; at = m_arguments.indexOf(word, at + 1)) {
        QStringList occurrence;
        for (int i = at + 1; i < m_arguments.size(); ++i) {
            const QString& w = m_arguments.at(i);
            // A number no double holds refuses the option, as a command
            // refuses its line.
            if (numeric && CurveArgPattern::readNumber(w).fault == NumberFault::BeyondDoubles) {
                m_error = QStringLiteral("Parameter error: The %1 parameter requires finite numbers: %2.")
                              .arg(aliases, CurveArgPattern::beyondDoublesText(w));
                m_status = FAILED;
                m_beyondDoubles = true;
                return false;
            }
            // For example, "-x 2 -y" reads only "2": "-y" is not a number and ends the run.
            const bool isValue = numeric ? readsAsNumber(w) : !w.startsWith(QLatin1Char('-'));
            if (!isValue)
                break;
            QString value = w;
            // Quotes a command text leaves in a word are no part of it.
            if (!m_arguments.wordsAreWhole())
                value.remove(QLatin1Char('"'));
            // Per occurrence, "-y 2 3 -y 4" gives [[2,3],[4]]; otherwise "-f a b -f c" gives
            // [[a],[b],[c]], one list per value.
            if (perOccurrence)
                occurrence << value;
            else
                m_values.push_back(QStringList{value});
        }
        if (perOccurrence && !occurrence.isEmpty())
            m_values.push_back(occurrence);
    }
    // An option that is present but has no readable value fails with FAILED, which differs from
    // ABSENT.
    if (m_values.empty()) {
        m_error = noValidArguments(aliases);
        m_status = FAILED;
        return false;
    }
    m_status = OK;
    return true;
}

bool FileOptionParser::parseOption(const OptionRow& row)
{
    const bool numeric = row.kind != Kind::Text;
    const bool perY = row.kind == Kind::PerY;
    const QString aliases = QString::fromLatin1(row.aliases);
    // Only these two options may stand without a value, and only when spelled with exactly these
    // aliases.
    const bool bareAllowed = aliases == QLatin1String("-header") || aliases == QLatin1String("-mean");
    if (!collectValues(aliases, perY, numeric)) {
        if (!bareAllowed || m_beyondDoubles)
            return false;
        // A bare "-header" or "-mean" stands for its one default value.
        m_error.clear();
        m_status = OK;
        // A bare "-header" becomes "1", stored as header row 0, and a bare "-mean" becomes "true".
        m_values = {QStringList{aliases == QLatin1String("-header") ? QStringLiteral("1") : QStringLiteral("true")}};
    }
    // An absent option leaves every file at its prototype value.
    if (m_status == ABSENT)
        return true;
    const std::size_t n = m_values.size();
    for (std::size_t f = 0; f < m_files.size(); ++f) {
        // Values go to files in order, and the last one repeats: with 3 files, "-x 1 2" gives
        // columns 0, 1, 1. Non-per-y units hold one value each, so first() is that value.
        const QStringList& unit = m_values[std::min(f, n - 1)];
        FileObject& fo = m_files[f];
        if (!perY) {
            row.apply(fo, unit.first());
            continue;
        }
        // Within a file's list, the last value also repeats over the remaining y columns: "-mult
        // 2" with three y columns scales all three by 2.
        for (std::size_t i = 0; i < fo.m_yColumns.size(); ++i)
            row.applyY(fo.m_yColumns[i], numberOf(unit.at(qsizetype(std::min<std::size_t>(i, unit.size() - 1)))));
    }
    return true;
}

bool FileOptionParser::parseYColumns()
{
    // Per file one list: the first value sets the existing y column, each
    // further value appends one.
    if (!collectValues(QStringLiteral("-y"), true, true))
        return false;
    if (m_status == ABSENT)
        return true;
    for (const QStringList& occurrence : m_values) {
        for (const QString& w : occurrence) {
            const double v = numberOf(w);
            // Every value in every occurrence is checked before any file is changed, so a bad
            // column leaves all y columns as they were.
            if (!(v >= 1 && v <= double(INT_MAX))) {
                m_error = QStringLiteral("Parameter error: %1")
                              .arg(QStringLiteral("The -y parameter was given the column %1. Columns are numbered "
                                                  "from 1.")
                                       .arg(w));
                m_status = FAILED;
                return false;
            }
        }
    }
    for (std::size_t f = 0; f < m_files.size(); ++f) {
        // Files past the last "-y" occurrence reuse that last occurrence's list.
        const QStringList& unit = m_values[std::min(f, m_values.size() - 1)];
        auto& ys = m_files[f].m_yColumns;
        for (qsizetype i = 0; i < unit.size(); ++i) {
            // The value is converted to a 0-based column: "-y 2 3" sets the existing first y
            // column to 1 and appends a y column for column 2.
            const int c = static_cast<int>(numberOf(unit.at(i))) - 1;
            if (i == 0) {
                // This assumes each file already holds at least one y column, which the first
                // value overwrites.
                ys.front().column = c;
            } else {
                YColumn y;
                y.column = c;
                ys.push_back(y);
            }
        }
    }
    return true;
}

const std::vector<FileOptionParser::OptionRow>& FileOptionParser::optionTable()
{
    // Column setters silently keep the default when columnOf refuses a value, such as a negative
    // column.
    auto column = [](int FileObject::*field) {
        return [field](FileObject& fo, const QString& v) {
            int c;
            if (columnOf(numberOf(v), c))
                fo.*field = c;
        };
    };
    auto text = [](QString FileObject::*field) {
        return [field](FileObject& fo, const QString& v) { fo.*field = v; };
    };
    auto limit = [](FileObject::Limit which) {
        return [which](FileObject& fo, const QString& v) {
            fo.m_limits[which] = numberOf(v);
            fo.m_limitSet[which] = true;
        };
    };
    auto xScale = [](double XScale::*field) {
        return [field](FileObject& fo, const QString& v) { fo.m_xScale.*field = numberOf(v); };
    };
    auto yScale = [](double YColumn::*field) {
        return [field](YColumn& y, double v) { y.*field = v; };
    };

    // parse applies the rows in this order, so "-y" must stay ahead of the per-y rows, or "-add"
    // and the other per-y options would miss the y columns "-y" appends.
    static const std::vector<OptionRow> rows = {
        {"-x", Kind::Column, column(&FileObject::m_xColumn), {}},
        {"-y", Kind::PerY, {}, {}},
        {"-z", Kind::Column, column(&FileObject::m_zColumn), {}},
        {"-d;-date", Kind::Column, column(&FileObject::m_dateColumn), {}},
        {"-t;-time", Kind::Column, column(&FileObject::m_timeColumn), {}},
        {"-dt;-datetime", Kind::Column, column(&FileObject::m_datetimeColumn), {}},
        {"-dformat;-dateformat", Kind::Text, text(&FileObject::m_dateFormat), {}},
        {"-dtformat;-datetimeformat", Kind::Text, text(&FileObject::m_datetimeFormat), {}},
        {"-tformat;-timeformat", Kind::Text, text(&FileObject::m_timeFormat), {}},
        {"-limitxmin;-xlimitmin", Kind::Number, limit(FileObject::X_MIN), {}},
        {"-limitxmax;-xlimitmax", Kind::Number, limit(FileObject::X_MAX), {}},
        {"-limitymin;-ylimitmin", Kind::Number, limit(FileObject::Y_MIN), {}},
        {"-limitymax;-ylimitmax", Kind::Number, limit(FileObject::Y_MAX), {}},
        {"-limitzmin;-zlimitmin", Kind::Number, limit(FileObject::Z_MIN), {}},
        {"-limitzmax;-zlimitmax", Kind::Number, limit(FileObject::Z_MAX), {}},
        {"-regex", Kind::Text,
         [](FileObject& fo, const QString& v) {
             fo.m_regex = kro::import::blanksAsWhitespace(v);
         },
         {}},
        {"-get", Kind::Number, [](FileObject& fo, const QString& v) { countOf(numberOf(v), -1, fo.m_get); }, {}},
        {"-skip", Kind::Number, [](FileObject& fo, const QString& v) { countOf(numberOf(v), 0, fo.m_skip); }, {}},
        {"-header", Kind::Number,
         [](FileObject& fo, const QString& v) {
             // Header is 1-based in the command: "-header 1" stores 0, and "-header 0" stores -1.
             int n;
             if (countOf(numberOf(v), 0, n))
                 fo.m_header = n - 1;
         },
         {}},
        {"-k;-key", Kind::Column, column(&FileObject::m_keyColumn), {}},
        {"-pntlbl", Kind::Column, column(&FileObject::m_labelColumn), {}},
        {"-add;-addy", Kind::PerY, {}, yScale(&YColumn::add)},
        {"-addx", Kind::Number, xScale(&XScale::add), {}},
        {"-sub;-suby", Kind::PerY, {}, yScale(&YColumn::sub)},
        {"-subx", Kind::Number, xScale(&XScale::sub), {}},
        {"-mult;-multy;-mul;-muly", Kind::PerY, {}, yScale(&YColumn::mul)},
        {"-multx;-mulx", Kind::Number, xScale(&XScale::mul), {}},
        {"-div;-divy", Kind::PerY, {}, yScale(&YColumn::div)},
        {"-divx", Kind::Number, xScale(&XScale::div), {}},
        {"-mean", Kind::Text,
         [](FileObject& fo, const QString& v) {
             // Only an empty value, "0", or "false" in any case turns the mean off; any other word
             // turns it on.
             fo.m_mean = !(v.isEmpty() || v == QLatin1String("0")
                           || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
         },
         {}},
        {"-modx;-xmod", Kind::Number, xScale(&XScale::mod), {}},
        {"-mody;-ymod", Kind::PerY, {}, yScale(&YColumn::mod)},
    };
    return rows;
}

QStringList FileOptionParser::optionWords()
{
    // Built once from the table, so the list always matches the aliases parse reads.
    static const QStringList words = [] {
        QStringList w{QStringLiteral("-f"), QStringLiteral("-linked"), QStringLiteral("-piped"),
                      QStringLiteral("-script")};
        for (const OptionRow& row : optionTable())
            w << QString::fromLatin1(row.aliases).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        return w;
    }();
    return words;
}

bool FileOptionParser::parse()
{
    m_error.clear();
    m_files.clear();
    // A "-script" command carries no file options: parsing succeeds with no files and leaves
    // m_status unchanged.
    if (m_arguments.size() > 1 && m_arguments.at(1).compare(QLatin1String("-script"), Qt::CaseInsensitive) == 0)
        return true;

    // Every new FileObject takes the stored formats; read them once.
    const FileObject prototype;
    // The file name is stored as given, and the typed form is kept in m_name only when it differs.
    auto addSource = [&](const QString& name) {
        FileObject fo = prototype;
        fo.m_file = name;
        if (const QString written = kro::typedName(name); written != name)
            fo.m_name = written;
        m_files.push_back(fo);
    };

    // "-linked" or "-piped" anywhere makes the pipe the only source, and any "-f" values are
    // ignored.
    if (m_arguments.indexOf(QStringLiteral("-linked"), 1) || m_arguments.indexOf(QStringLiteral("-piped"), 1)) {
        addSource(FileObject::pipeName());
    } else {
        // An absent "-f" returns true with no files, which is rejected below; a "-f" whose pattern
        // matched nothing has no values and fails here.
        if (!collectValues(QStringLiteral("-f"), false, false))
            return false;
        for (const QStringList& v : m_values)
            addSource(v.first());
    }

    for (const OptionRow& row : optionTable()) {
        // The one row with neither setter is "-y".
        if (!row.apply && !row.applyY) {
            if (!parseYColumns())
                return false;
            continue;
        }
        if (!parseOption(row))
            return false;
    }

    if (m_files.empty()) {
        m_error = QStringLiteral("Parameter error: %1").arg(QStringLiteral("No input source (file or pipe) was specified."));
        m_status = FAILED;
        return false;
    }
    for (const FileObject& fo : m_files) {
        // Columns are 0-based here, so -1 means "not given".
        if (fo.m_datetimeColumn >= 0 && (fo.m_dateColumn >= 0 || fo.m_timeColumn >= 0)) {
            m_error = QStringLiteral("Parameter error: %1")
                          .arg(QStringLiteral("If you specify a date and/or time column you cannot also specify a "
                                              "date-time column, and vice-vera.\nPlease use either -dt OR -d and/or "
                                              "-t."));
            m_status = FAILED;
            return false;
        }
    }
    // A column no line can reach would only size tables and scan lines for
    // nothing.
    for (const FileObject& fo : m_files) {
        std::vector<int> columns = {fo.m_xColumn,        fo.m_zColumn,   fo.m_dateColumn, fo.m_timeColumn,
                                    fo.m_datetimeColumn, fo.m_keyColumn, fo.m_labelColumn};
        for (const YColumn& y : fo.m_yColumns)
            columns.push_back(y.column);
        // Unset columns are -1, so they never win; the error reports the widest column 1-based, as
        // it was typed.
        const int widest = *std::max_element(columns.begin(), columns.end());
        if (widest >= kro::import::kMaxColumns) {
            m_error = QStringLiteral("Parameter error: %1")
                          .arg(QStringLiteral("Column %1 is past the last column a data line can hold (%2). Please "
                                              "correct the column number and try again.")
                                   .arg(qlonglong(widest) + 1)
                                   .arg(kro::import::kMaxColumns));
            m_status = FAILED;
            return false;
        }
    }
    // A date or time column overrides any "-x" and makes x come from the date-time.
    for (FileObject& fo : m_files)
        if (fo.hasDateOrTime())
            fo.m_xColumn = FileObject::X_FROM_DATETIME;
    m_status = OK;
    return true;
}
