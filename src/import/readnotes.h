#pragma once
// What a reading of data rows left out or read doubtfully, counted per
// column, and the one note in plain words that says it: missing values
// (empty fields, NA and the like), fields of text without a number, fields
// of text after a number (read as that number: instruments may write a unit
// after it, but a date such as 19-Sep-03 is no number), numbers whose
// thousands separators or decimal mark are unclear (left out), comment
// lines, and columns asked for that no line reaches.
#include "import/fieldsplit.h"
#include "import/textcodec.h"

#include <QString>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kro::import {

// What a column's dates of two numbers before the year (02/01/2026,
// 01-13-2026) show of their order: a first number above 12 is a day, a
// second one above 12 is.
struct DayMonthOrder {
    bool dayFirst = false;
    bool monthFirst = false;
};

// The orders the first rows of a file show, by zero-based column of its
// separator style; columns without such dates are absent.
std::map<int, DayMonthOrder> dayMonthOrders(std::span<const std::string_view> firstRows, FieldStyle style);

// The way a date or time text can be read: the column role ("d", "t" or
// "dt") and its format, when the text has the shape of a common one. A date
// of two numbers before the year takes its order from the text itself, or
// else from what its column's first rows show; where neither tells (or the
// rows show both), the format reads the day first and otherFormat the month.
struct DateHint {
    const char* role = "";
    std::string format;
    std::string otherFormat; // empty: the format is the only one
};
std::optional<DateHint> dateHintFor(std::string_view text, DayMonthOrder rows = {});

struct ColumnNote {
    long long missing = 0;       // empty fields and missing-value words, left out
    long long text = 0;          // text without a number, left out
    long long leading = 0;       // text after a number, read as that number
    long long unclear = 0;       // digits and marks that are no clear number, left out
    long long infinite = 0;      // infinite values (inf, 1e999), left out with their rows
    std::string firstText;       // the first text without a number
    std::string firstLeading;    // the first text after a number
    double firstLeadingValue = 0; // what it was read as
    // Date or time texts ending in a time-zone offset that the format does
    // not read: read as the clock shows them.
    long long unreadOffset = 0;
    std::string firstUnreadOffset;
    DateHint offsetHint; // the role and its format with %z
    // Date or time texts with digits below what their x holds, read as the
    // nearest x; the step of x at the first (seconds).
    long long rounded = 0;
    std::string firstRounded;
    double roundedStep = 0;
    // Date or time texts that go on past what their format reads: read as
    // far as it reads. The first text, where its format stopped, and the
    // role its hint names ("": none).
    long long unreadText = 0;
    std::string firstUnreadText;
    std::size_t firstUnreadAt = 0;
    std::string unreadRole;
    // Times of a second of 60 or more (a leap second), read into the next
    // minute.
    long long leapSeconds = 0;
    std::string firstLeapSecond;
    std::string firstUnclear;    // the first unclear number
    long long continued = 0;     // numbers whose text goes on past them, left out
    std::string firstContinued;
    std::string firstInfinite;   // the first infinite value
    // Numbers with a point before three digits read with the point as the
    // decimal mark (a semicolon file whose first rows show no decimal
    // comma): said when other rows write decimal commas.
    long long pointOrThousands = 0;
    std::string firstPointOrThousands;
    // Quoted numbers whose one comma stands before three digits ("22,625"),
    // read with the comma between thousands where nothing decided the
    // column's decimal mark.
    long long commaThousands = 0;
    std::string firstCommaThousands;
    // Rows that end before the column (a short row, or an empty last field
    // after a separator): missing values too, unless no row reaches it.
    long long unreached = 0;
};

// A column that an option of the reading asks for ("-y" and column 3).
struct AskedColumn {
    const char* option;
    int column; // zero-based
};

struct ReadNotes {
    std::map<int, ColumnNote> columns; // by zero-based column
    long long comments = 0;            // comment lines passed over
    long long frames = 0;              // lines of a table's drawing passed over (nothing to say)
    // The columns the reading asks for, and the most fields a data line
    // held (-1: no data line yet) in the file's separator style: a column
    // beyond every line reads nothing, as an old command on a file now split
    // differently may ask.
    std::vector<AskedColumn> asked;
    int widest = -1;
    FieldStyle style = FieldStyle::Blank;
    // Numbers written with a decimal comma or points between thousands in a
    // semicolon file whose first rows show no decimal comma.
    long long commaMarks = 0;
    std::string firstCommaMarks;
    // The fields a row holds (0: unknown), named by the header row or held
    // by most of the first rows; the rows that hold more, and the first.
    int rowFields = 0;
    bool rowFieldsNamed = false;
    long long widerRows = 0;
    std::string firstWiderRow;
    // What most of the first rows hold (0: unknown), and the rows split at
    // blanks that hold fewer, and the first: a blank field moves the values
    // after it.
    int usualFields = 0;
    long long shorterRows = 0;
    std::string firstShorterRow;
    // The bar ("|", "│") the rows draw between their fields where no rule
    // marks the columns of the table: each bar is read as a field.
    std::string borders;
    // Where the names and rows line up in columns whose cells hold blanks
    // but the gaps do not tell the columns: the first text of the piece
    // they leave unplaced (the rows are split at blanks).
    std::string unsettled;
    // The header row given is a line of a table's drawing, and no line
    // beside it holds the names: the columns have none.
    bool drawnHeader = false;
    // Rows of dots that stand for rows a print left out (pandas' ".." row),
    // passed over, and the first.
    long long leftOutRows = 0;
    std::string firstLeftOutRow;
    // Lines above a table framed by bars (a title, org-mode's
    // "#+RESULTS:"), passed over, and the first.
    long long linesAbove = 0;
    std::string firstLineAbove;
    // A title above the names of a table and its rule, passed over.
    std::string title;
    // Rows that do not fit the columns of a table none of whose rows is
    // read by position (see ColumnExtents::leavesOutMisfits), left out, and
    // the first; the markup of the table, for the words of the note (None:
    // rows in line without names, or framed by bars above their lines).
    long long misfits = 0;
    std::string firstMisfit;
    Markup markup = Markup::None;
    // Where the next table or block of columns begins, when the rows read
    // end before the end of the file.
    struct NextTable {
        long long line = 0; // 0: the rows read reach the end
        bool isBlock = false;
        std::string text;
        // The header row and the lines to skip that read it (header 0:
        // none; skip then passes over the lines before it).
        long long header = 0;
        long long skip = 0;
        // The rows of a link's text are counted, not its lines (blank
        // lines are no rows of a link).
        bool inRows = false;
    };
    NextTable next;
    // What the first rows showed of the decimal mark: the note says by it
    // why a number's marks were unclear.
    MarkEvidence marks;
    // What the first rows showed of the order of day and month in each
    // column's dates, for the hint of a column of dates.
    std::map<int, DayMonthOrder> dayMonth;

    // The asked columns that no data line reaches.
    std::vector<AskedColumn> beyondEveryLine() const;
    // Both readings of a point before three digits in one file.
    bool mixedMarks() const;
    bool empty() const;
    void clear() { *this = ReadNotes(); }
    // Adds the notes of rows read after these (of the same reading); the
    // first texts stay these'.
    void merge(const ReadNotes& later);

    void noteMissing(int column) { ++columns[column].missing; }
    void noteUnreached(int column) { ++columns[column].unreached; }
    void noteWiderRow(std::string_view row);
    void noteShorterRow(std::string_view row);
    void noteLeftOutRows(std::string_view row);
    void noteLineAbove(std::string_view line, Markup in = Markup::None);
    void noteTitle(std::string_view line);
    void noteMisfit(std::string_view row, Markup markup);
    // The next table (or block) begins at `line`, read with those options.
    void noteNextTable(long long line, bool block, std::string_view text, long long header, long long skip);
    void noteText(int column, std::string_view text);
    void noteLeading(int column, std::string_view text, double value);
    // role: "d", "t" or "dt", and format the one given for it.
    void noteUnreadOffset(int column, std::string_view text, const char* role, std::string_view format);
    // step: what x steps by at that time, in seconds.
    void noteRoundedTime(int column, std::string_view text, double step);
    void noteUnclear(int column, std::string_view text);
    // at: where the format stopped reading the text; role: "d", "t", "dt",
    // or "" where no one format reads it.
    void noteUnreadText(int column, std::string_view text, std::size_t at, const char* role);
    void noteLeapSecond(int column, std::string_view text);
    void noteContinued(int column, std::string_view text);
    void noteInfinite(int column, std::string_view text);
    void notePointOrThousands(int column, std::string_view text);
    void noteCommaThousands(int column, std::string_view text);
    void noteCommaMarks(std::string_view text);
    // Notes a field of a number role of the given kind (Number: nothing).
    void noteField(int column, FieldKind kind, std::string_view text, double value);
};

// Where the note is shown: the Command Window names options (-d 1 -dformat
// %d-%b-%y); the import setup names column roles.
enum class NoteFor { Command, ImportSetup };

// The note of one source ("File data.csv", "The link \"Scope\"", "The
// lines shown"); empty when there is nothing to say. The texts of the
// source that it quotes are read in the source's character set.
QString describeNotes(const ReadNotes& notes, const QString& source, NoteFor target = NoteFor::Command,
                      const TextCodec& codec = TextCodec());

// The note of a source with the character set its names and texts were read
// in (UTF-8: nothing to say), and what to do where the set is a guess.
QString withTextSet(const QString& note, const TextCodec& codec, const QString& source);

} // namespace kro::import
