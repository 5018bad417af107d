#pragma once
// The text side of live links: splitting the texts of a link into rows (an
// unfinished last row waits for the next text), and reading the link
// commands that a row beginning with "cmd:" may carry.
#include "import/linereader.h"

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace kro::live {

// The most lines one row of a live link may span, when a quoted field holds
// line breaks. A link cannot wait for the end of its text as a file does: a
// quote that has not closed within them, or before a "cmd:" line, was an
// ordinary character.
inline constexpr std::size_t kMaxJoinedLines = 8;

// What a link keeps between its texts.
struct RowCarry {
    // The unfinished line: the bytes after the last line feed so far.
    std::string partial;
    // The unfinished line grew past maxRow: its bytes are dropped up to its
    // line feed.
    bool dropping = false;
    // Line feeds seen so far (the unfinished line is line lines + 1).
    std::uint64_t lines = 0;
    // The longest row kept, in bytes (that of the file reader).
    std::size_t maxRow = import::kMaxLineLength;
    // The most lines one row may span.
    std::size_t maxJoined = kMaxJoinedLines;
    // The complete lines of a row whose quote is still open, each with its
    // line feed: they wait for the line that closes the quote.
    std::string held;
    std::size_t heldLines = 0;
    // The line number of the first of them.
    std::uint64_t heldFrom = 0;
    // The quotes at the end of held.
    import::QuoteScan quotes;

    bool holding() const { return heldLines > 0; }
    // Forgets the unfinished row and the line count (the caps stay).
    void clear()
    {
        partial.clear();
        partial.shrink_to_fit();
        dropping = false;
        lines = 0;
        std::string().swap(held);
        heldLines = 0;
        heldFrom = 0;
        quotes.reset();
    }
};

// The complete rows of one text, in order. A row points into the text or
// into kept (rows made of bytes the carry held).
struct Rows {
    std::vector<std::string_view> rows;
    std::list<std::string> kept;
    // The line numbers (from 1, counted over all texts of the carry) of
    // lines longer than the carry's maxRow, dropped.
    std::vector<std::uint64_t> tooLong;
    // The line numbers of lines that open a quote which did not close in
    // time: the quote was read as an ordinary character.
    std::vector<std::uint64_t> unclosed;
};

// Splits a text into rows at line feeds; empty lines give no row. The
// unfinished line of the previous texts is completed by the first line of
// this one, and a line that ends inside a quoted field goes on with the
// next lines until the quote closes (the field holds line breaks), as long
// as the row stays within carry.maxJoined lines and carry.maxRow bytes and
// no line beginning with "cmd:" comes first: a link command is always a
// row of its own. Where the quote does not close in time, it was an
// ordinary character: its line is a row as written (named in
// out.unclosed) and the lines after it are read again as rows of their
// own. A last line without line feed is not returned: it waits in the
// carry, as do the lines of a row whose quote is still open, until
// streamEnds says that no more text follows. The same bytes give the same
// rows however they are split into texts. A line longer than carry.maxRow
// is dropped (named in out.tooLong once): the carry never holds more than
// maxRow bytes of an unfinished line, nor of lines waiting for a quote.
void splitRows(std::string_view text, RowCarry& carry, Rows& out, bool streamEnds = false);

// What a link says of a line longer than maxRow bytes, which it dropped:
// "Error: Line N of the link "<label>" is longer than M MB. The line was
// dropped; the lines after it are read."
QString droppedLineText(std::uint64_t line, const QString& label, std::size_t maxRow);

enum class LinkCommand {
    None, // not a command: the row is a data row
    AddinDone,
    Arguments,
    Clear,
    Exit,
    Title,
    TitleQuery,
    XLabel,
    YLabel,
    Domain,
    Range,
    SizeQuery,
    Message,
};

struct ParsedCommand {
    LinkCommand command = LinkCommand::None;
    // The rest of the row after the command word, leading blanks and tabs
    // skipped.
    std::string_view argument;
};

// A row that begins with "cmd:": "cmd:", blanks and tabs, then the first
// command word (case-sensitive, tried in a fixed order) that begins the
// rest decides, whatever follows it.
ParsedCommand parseLinkCommand(std::string_view row);

} // namespace kro::live
