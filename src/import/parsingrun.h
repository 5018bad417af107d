#pragma once
// The state of the loader while it reads one file; shared by the files of
// ParsingThread (reading in order, and in pieces on several cores).
#include "import/fieldsplit.h"
#include "import/linereader.h"
#include "import/lineregex.h"
#include "import/readnotes.h"
#include "import/parsingthread.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Lines of NaN or infinite values listed in verbose mode, for each kind: a
// column of them (log(0) of a whole series) would write a line each. The
// rest are counted.
inline constexpr long long kListedValueErrors = 5;

inline bool isValueError(int kind)
{
    return kind == LineParserException::NAN_VALUE || kind == LineParserException::INF_VALUE;
}

// A line of nothing but blanks, tabs and its line end, just parsed: no row.
// -get does not count it, and it takes no number where points are numbered
// by row. (A row with a number is none: most lines are told at once.)
inline bool isBlankRow(const LineParser& lp, const char* begin, const char* end)
{
    return !lp.numberRead() && kro::import::isBlankLine(std::string_view(begin, std::size_t(end - begin)));
}

struct ParsingThread::FileRun {
    explicit FileRun(const FileObject& source) : fo(source), ny(source.m_yColumns.size()) {}

    const FileObject& fo;
    QString name;
    kro::import::LineReader reader;
    int base = 0;
    std::size_t ny;
    bool keyed = false;
    std::int64_t size = 0;

    // Without a key column: the curve of each y column.
    std::vector<int> yIds;
    std::vector<long long> counters;
    std::vector<CurveData*> yCurves;
    std::vector<int> usedOrder; // y columns in the order of their first point

    // With a key column: the ids given in this file, and the keys in the
    // order of their first point.
    std::unordered_map<std::string, int> fileKeys;
    std::vector<std::string> keyOrder;

    long long linesRead = 0; // every line read after the header lines, skipped lines excepted
    long long dataLines = 0; // rows: no comment, line of a drawing, blank line or line that failed
    std::int64_t bytesRead = 0;
    std::int64_t progressTotal = 0;
    int progressCounter = 0;
    bool errorShown[LineParserException::NO_NUMBER + 1] = {}; // by failure kind
    long long errorCount[LineParserException::NO_NUMBER + 1] = {}; // lines of each failure kind
    bool hasRegex = false;
    kro::import::LineRegex regex;
    bool stop = false;
    bool outOfMemory = false; // the memory ran out: the rows before were kept
    bool cut = false; // the file became shorter while it was read
    bool tailLeftOut = false; // the file changed while it was read; its unfinished last line was left out
    bool styleDecided = false; // the separator style of the file is known
    // A row of the table gave a number: a line after it may end the table.
    // firstName: the first word of that row (a row's name in R's print).
    bool tableBegun = false;
    std::string firstName;
    // What the lines read in parts left out or read doubtfully.
    kro::import::ReadNotes notes;
};

