#pragma once
// The columns of tables that other tools print for people to read: drawn
// with rules, junctions and frames, or aligned with blanks. Each column's
// extent on the line, so that a row is cut where the table draws it and a
// blank cell stays a missing value of its own column.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kro::import {

// The cells a character takes on a terminal, as the tools that pad tables
// for it count them: East Asian wide and fullwidth characters two,
// combining marks and other characters of no width none, any other one.
int displayWidth(char32_t c);

// How a table's writer counted the characters it padded: by the cells they
// take (`column -t`, psql, R's print(), tabulate) or one each (pandas'
// to_string()). Unknown where no line it was told from holds a character
// of other than one cell: a row is then cut by cells, or else by characters.
enum class Widths : std::uint8_t { Unknown, Cells, Characters };

// Tables printed in a markup of their own, read by their cells: LaTeX's
// tabular (psql's \pset format latex, pandas' to_latex(): cells between '&',
// each row ended by "\\", lines of commands such as "\hline" between),
// and numpy's print of a 2-D array (each row of numbers between brackets,
// the array between another pair: "[[ 1.5 -2. ]" then " [ 3.  4. ]]").
enum class Markup : std::uint8_t { None, Latex, ArrayPrint };

// The columns of a table aligned with blanks whose names stand above a
// rule of dashes, one run of dashes per column (astropy's
// fixed_width_two_line, SQL clients' reports), or above a rule whose runs
// meet at junctions ("----+-----", "├────┼─────┤", "|----|-----|": psql's
// aligned output, sqlite3's table, box and markdown modes, Miller's barred
// output, csvlook), whose rows draw a bar at each junction; or of a table
// whose names and rows line up in columns without a rule (`column -t` of a
// file with empty fields): each column's extent, in characters. A blank
// field of such a table is a missing value of its own column, where
// splitting at blanks would move the values after it.
struct ColumnExtents {
    std::vector<std::pair<std::size_t, std::size_t>> runs; // [begin, end) of each column, in cells
    // Drawn with borders: the rows hold a bar at each of the rule's
    // junctions (and at its ends where they are junctions: framed).
    std::vector<std::size_t> junctions;
    bool framedLeft = false;
    bool framedRight = false;
    // Where a rule of junctions ends (cells): the last column's drawn width
    // where no frame closes it (its run reaches on).
    std::size_t ruleEnd = 0;
    Widths widths = Widths::Unknown;
    // Found from names and rows in line, without a rule: a later row's
    // word may reach past its column into the blanks beside it.
    bool lined = false;
    // Rows framed by bars without a rule line: each row is cut at its bars
    // wherever they stand (runs then only count the columns).
    bool atBars = false;
    // Found from rows in line without names above them: a later row that
    // does not fit them cannot be placed, and is no row to read by position.
    bool unnamed = false;
    // Rows in a markup of their writer's, cut at its cells (runs then only
    // count the columns).
    Markup markup = Markup::None;
    bool empty() const { return runs.empty(); }
    bool bordered() const { return !junctions.empty() || atBars; }
    // A row that does not fit is left out and said, never split at blanks.
    bool leavesOutMisfits() const { return unnamed || markup != Markup::None; }
    friend bool operator==(const ColumnExtents&, const ColumnExtents&) = default;
};

// The extents that the rule line gives where the line of names above it
// holds one name within the extent of each run (a rule needs two runs of
// '-' or '=' and nothing but blanks between), or, for a rule of junctions,
// where the names line draws its bars at them; empty for anything else.
ColumnExtents ruleExtents(std::string_view names, std::string_view rule);
// The extents of a table whose names line and rows line up in columns
// without a rule, as pandas.read_fwf finds them: the spans of cells that are
// no blank in the names line or in some row, spans set apart by blanks in
// all of them. Each column holds one name; a span without a name is the
// rest of the cells of the column its name is aligned to (a name set at
// its cells' right end takes the span on its left: "2026-02-27" before
// "00:00" under "when"), and the first span, with no name above it, is a
// column of its own (R's row names, pandas' index). A cell holds blanks
// only where it holds text besides numbers. Given only where a row reads
// otherwise than split at blanks (a blank cell, or a cell of several words);
// the first column reaches to the row's start, the last to its end. Where
// the names and rows line up but the gaps do not tell which column a span
// belongs to, empty, with that span's first text in unsettled.
ColumnExtents alignedExtents(std::string_view names, std::span<const std::string_view> rows,
                             std::string* unsettled = nullptr);
// The extents of a table whose rows line up in columns without names above
// them (sqlite3's column mode with its headers off, pandas' to_string()
// without its header): the spans of cells that are no blank in some row,
// set apart by blanks in all of them, a column each, counted by cells or,
// where they do not line the rows up, by characters (widths says which).
// Given only where a row reads otherwise than split at blanks (a blank
// cell, or a cell of several words), and no cell of several words holds a
// number; empty otherwise. A later row that fits them neither way is left
// out (unnamed).
ColumnExtents alignedRows(std::span<const std::string_view> rows);
// The columns of a table printed in a markup of its own (see Markup): a
// LaTeX tabular where each of its first rows, from the first that ends a
// row on, is a row ("a & 1.5 \\") or a line of commands ("\hline"), and
// most rows hold the same number of cells (of one cell only where lines of
// commands show the markup); numpy's print of a 2-D array from the line
// that opens it ("[[") on, its columns what most whole rows hold. The lines
// above the first row are no rows. Empty for anything else.
ColumnExtents markupColumns(std::span<const std::string_view> firstRows);
// A line of the table's drawing that holds no data: its rule (the rule
// itself, or a line of the same junctions above or below the table), or
// the count of rows psql writes under a table ("(3 rows)"); in a markup, a
// line of commands ("\hline", "\end{tabular}") or numpy's line of dots
// for rows it left out.
bool isTableFrame(std::string_view line, const ColumnExtents& extents);
// A line drawn of rule characters alone: dashes ('-', '=', box drawing)
// with junctions or bars between them, and blanks ("+----+----+",
// "┌────┬────┐"); a top frame holds no names.
bool isDrawnLine(std::string_view line);
// psql's count of the rows above it: "(1 row)", "(25 rows)".
bool isRowCountLine(std::string_view line);
// In a file split at bars, a line of the table's drawing that holds no
// data: a rule ("----+----", "|---|---|") or psql's count of rows.
bool isBarTableFrame(std::string_view line);
// The row cut at the extents, its fields between tabs and their blanks
// trimmed, in out. False where the row's text crosses the blanks between
// two columns or holds a tab, or is blank: such a row is split at blanks as
// any other.
// A row of a table drawn with borders holds bars at the junctions, or,
// where it does not line up with them (markdown tables written unpadded),
// as many fields between its bars as the table has columns. Characters
// count as the extents' widths say (Unknown: by cells, and where that does
// not fit, one each).
// wrapped (where given): bit k set for each column k (of the first 64) whose
// cell psql's wrapped format marks as cut, a '.' in the blank after its text
// ("-276543." over "..210988": the number goes on below), or as the rest of
// a cell cut above, a '.' in the blank before it; other tables keep those
// blanks.
bool cutAtExtents(std::string_view row, const ColumnExtents& extents, std::string& out,
                  std::uint64_t* wrapped = nullptr);
// A row cut at its columns (fields between tabs) whose every cell that
// holds text is the rest of a cell cut above (marked wrapped, opening with
// the mark): a line of that row's drawing, no row.
bool onlyWrappedRest(std::string_view cut, std::uint64_t wrapped);

// The columns a rule under the names gives: under the header, or, without
// one, under one of the first rows (a table drawn with a frame above its
// names, as sqlite3's box mode draws it, holds its rule third).
ColumnExtents ruleUnderNames(std::optional<std::string_view> header, std::span<const std::string_view> firstRows);
// The columns of rows framed by bars without a rule line ("| a | b |" on
// every line: tables made by hand, astropy's fixed_width writer, Jira's and
// YouTrack's markup, whose names stand between doubled bars "||a||b||"):
// the frame's bars are no columns, and a blank cell is an empty field of its
// own column; or of rows whose every cell opens with a bar (psql's asciidoc:
// "|113.625 |-5331 |-9.25", its names "^l|k ^l|n"). Given where each of the
// first rows from the first that opens with a bar on (lines of the drawing,
// of dots and psql's count of rows aside; the lines above it, a title or
// org-mode's "#+RESULTS:", are no rows) opens with a bar, and ends with one
// in a framed table, and most hold the same number of fields, two or more;
// empty otherwise. The header row, whatever it holds, decides nothing.
ColumnExtents framedRows(std::optional<std::string_view> header, std::span<const std::string_view> firstRows);
// The columns of a table drawn for people: the rule under its names, also
// where -skip passed over the names or the rule (passedOver: the first lines
// it passed over, whose rule is taken where the rows after them fit it), or
// else its rows framed by bars. Empty for anything else.
ColumnExtents drawnColumns(std::optional<std::string_view> header, std::span<const std::string_view> firstRows,
                           std::span<const std::string_view> passedOver = {});
// Where the names of a table stand when the header row given is a line of
// its drawing (a rule or a frame): -1 on the line above it (the rule under
// the names), 1 on the line below (a frame above the names), 0 on the
// header row itself where it is no drawing; nullopt where no line beside it
// holds them.
std::optional<int> namesBesideHeader(std::optional<std::string_view> above, std::string_view header,
                                     std::optional<std::string_view> below);

// The columns of a table whose names and rows line up, where its rows
// hold blank cells or cells of several words: the names are the header, or
// without one the first row when it holds no number (see alignedExtents);
// else the rows alone (see alignedRows).
ColumnExtents columnsUnderNames(std::optional<std::string_view> header, std::span<const std::string_view> firstRows,
                                std::string* unsettled = nullptr);
// A line of pieces of dots alone between blanks: the number of its pieces
// (0: it holds anything else). A line of one (asciidoc's "....", around
// psql's count of rows) is a line of a table's drawing; the row of many
// that pandas prints ("..   ...   ...") stands for rows it left out.
std::size_t dotPieces(std::string_view line);
// A count under a table: psql's "(3 rows)", pandas' "[14 rows x 7
// columns]". The table ends with it.
bool isTableFooter(std::string_view line);
// A line that may name the columns of a table: words, none of which begins
// with a number, not all of them missing-value words.
bool mayHoldNames(std::string_view line);
// The first word of a row between blanks: the name of a row of R's and
// pandas' prints.
std::string_view firstWord(std::string_view row);

// What begins at a line after rows of a table (after: the lines that follow
// it, blank ones included): nothing (a row of the table, or another line),
// the next table (names over a rule of their own, or the top frame above
// them), or the next block of columns of a wide table printed in blocks
// (pandas' and R's print(), or a second print): names over rows whose names
// (their first words) begin again as the table's rows began, with
// firstName.
enum class NextTable : std::uint8_t { None, Table, Block };
NextTable nextTableAt(std::string_view line, std::span<const std::string_view> after, std::string_view firstName);
// Whether a line (no comment, nor a line of a table's drawing) begins the
// rows of the first table: it holds a number, in whichever column, and is
// no count under a table.
bool beginsRows(std::string_view line);
// A title above a table: a line of no drawing right above the names of a
// table and the rule under them (after: the lines that follow it, blank and
// comment lines aside), whatever it holds (psql's \pset title, centred
// over the names; a caption above an aligned table). No row of the table.
bool isTitleAbove(std::string_view line, std::span<const std::string_view> after);
// How the options read a table that begins at a line: its names as the
// header row (named), and the lines between them and its rows that hold no
// number and are no rule (a tibble's types) passed over with -skip; or,
// where the line holds a number, the rows from there on without a header.
struct TableStart {
    bool named = false;
    int skip = 0;
};
TableStart tableStartAt(std::string_view line, std::span<const std::string_view> after);
// Where the first table of lines ends (the lines above it, those before
// the first that holds a number, are its; a title above its names, the
// first of the lines, begins no rows): after its footer, or before the
// next table or block of columns (rows), and the line where the next table
// begins (next: lines.size() where none does among them; block: it is
// the next block of columns).
struct TableEnd {
    std::size_t rows = 0;
    std::size_t next = 0;
    bool block = false;
};
TableEnd firstTableEnd(std::span<const std::string_view> lines);
inline std::size_t firstTableRows(std::span<const std::string_view> rows) { return firstTableEnd(rows).rows; }

// The bar ("|", "│") that stands alone between blanks in the header or the
// first rows, as tables drawn with borders set their fields apart; empty
// for none.
std::string barBetweenBlanks(std::optional<std::string_view> header, std::span<const std::string_view> firstRows);

} // namespace kro::import
