#pragma once
// What a reading of data rows left out or read doubtfully, counted per
// column, and the one note in plain words that says it: missing values
// (empty fields, NA and the like), fields of text without a number, fields
// of text after a number (read as that number: instruments may write a unit
// after it, but a date such as 19-Sep-03 is no number), and comment lines.
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kro::import {

struct ColumnNote {
    long long missing = 0;       // empty fields and missing-value words, left out
    long long text = 0;          // text without a number, left out
    long long leading = 0;       // text after a number, read as that number
    std::string firstText;       // the first text without a number
    std::string firstLeading;    // the first text after a number
    double firstLeadingValue = 0; // what it was read as
};

struct ReadNotes {
    std::map<int, ColumnNote> columns; // by zero-based column
    long long comments = 0;            // comment lines passed over

    bool empty() const { return columns.empty() && comments == 0; }
    void clear()
    {
        columns.clear();
        comments = 0;
    }
    // Adds the notes of rows read after these; the first texts stay these'.
    void merge(const ReadNotes& later);

    void noteMissing(int column) { ++columns[column].missing; }
    void noteText(int column, std::string_view text);
    void noteLeading(int column, std::string_view text, double value);
};

// The way a date or time text can be read: the column role ("d", "t" or
// "dt") and its format, when the text has the shape of a common one.
struct DateHint {
    const char* role;
    std::string format;
};
std::optional<DateHint> dateHintFor(std::string_view text);

// Where the note is shown: the Command Window names options (-d 1 -dformat
// %d-%b-%y); the import setup names column roles.
enum class NoteFor { Command, ImportSetup };

// The note of one source ("File data.csv", "The link \"Scope\"", "The
// lines shown"); empty when there is nothing to say.
QString describeNotes(const ReadNotes& notes, const QString& source, NoteFor target = NoteFor::Command);

} // namespace kro::import
