#pragma once
// The first lines of a text file, read for a preview (the import setup
// window and the regular-expression tool): whatever the file's size, only
// the lines asked for are read, no line is kept longer than a bound, and a
// file that is not text is refused before anything of it is shown.
#include "import/fieldsplit.h"

#include <QFile>
#include <QString>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kro::import {

// Why a file cannot be previewed as text.
enum class TextProblem { None, Missing, Folder, Unreadable, Binary, Utf16 };

class PreviewReader {
public:
    // Bytes kept of one line; the rest of a longer line is passed over.
    static constexpr std::size_t kMaxLineBytes = std::size_t(1) << 20;

    PreviewReader();
    // Opens the file and looks at its first bytes; false when it cannot be
    // read as text (see problem() and reason()).
    bool open(const QString& path);
    TextProblem problem() const { return m_problem; }
    // A sentence for the user saying why the file cannot be shown.
    const QString& reason() const { return m_reason; }
    // True when the file holds nothing but perhaps a byte order mark.
    bool isEmpty() const { return m_empty; }

    // The next line without its line feed (and without a carriage return
    // before it). Lines end in a line feed, or in a carriage return in a
    // file whose first block holds no line feed; a line break inside a
    // quoted field belongs to the line (as a line feed), and a line that
    // ends in a continuation mark goes on with the next (the mark and the
    // line break read as blanks), as the loader reads them. False at the
    // end of the file, on a read error, and at a NUL byte: binary data
    // after the text ends it.
    bool next(std::string& line);
    // Hands the line out once more with the next call to next(): lines
    // handed back are handed out again last one first.
    void unread(std::string line) { m_unread.push_back(std::move(line)); }

private:
    bool fill();
    // The next line with the lines its quotes hold.
    bool nextRecord(std::string& line);
    bool nextLine(std::string& line);

    QFile m_file;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_len = 0;
    bool m_eof = false;
    bool m_empty = false;
    char m_terminator = '\n';
    bool m_records = true; // false after a quote that did not close
    std::vector<std::string> m_unread;
    TextProblem m_problem = TextProblem::None;
    QString m_reason;
};

// The fields of a preview line, in column order, split as the loader splits
// them in the file's separator style. The text shown of an unquoted field
// ends at a carriage return, a line feed, an apostrophe (but one between two
// digits, which groups thousands) or a caret, and what follows inside the
// field is dropped; a field that begins with an apostrophe or a caret is
// empty but still takes its column. A quoted field shows its whole text. A
// text keeps at most 1023 bytes (cut at a character boundary).
std::vector<std::string> splitPreviewFields(std::string_view line, FieldStyle style = FieldStyle::Blank);

// The line that holds the names of a file's columns, as a load with -header
// on that line reads them: among the first lines (numbered, comment lines
// left out) that come before the rows of numbers, the first that holds no
// number and whose names fit the fields of the rows below it (as many, or
// one fewer where the rows begin with row names), in the style the loader
// decides with it as the header, which must be the rows' own. Lines of a
// table's drawing (a rule or a frame) and psql's count of rows hold no
// names. 0 where no line does: the rows have no names line, or a title or
// a note stands where it would.
long long namesLine(std::span<const std::pair<long long, std::string>> lines);

} // namespace kro::import
