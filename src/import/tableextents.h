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
    Widths widths = Widths::Unknown;
    // Found from names and rows in line, without a rule: a later row's
    // word may reach past its column into the blanks beside it.
    bool lined = false;
    // Rows framed by bars without a rule line: each row is cut at its bars
    // wherever they stand (runs then only count the columns).
    bool atBars = false;
    bool empty() const { return runs.empty(); }
    bool bordered() const { return !junctions.empty() || atBars; }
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
// A line of the table's drawing that holds no data: its rule (the rule
// itself, or a line of the same junctions above or below the table), or
// the count of rows psql writes under a table ("(3 rows)").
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
bool cutAtExtents(std::string_view row, const ColumnExtents& extents, std::string& out);

// The columns a rule under the names gives: under the header, or, without
// one, under one of the first rows (a table drawn with a frame above its
// names, as sqlite3's box mode draws it, holds its rule third).
ColumnExtents ruleUnderNames(std::optional<std::string_view> header, std::span<const std::string_view> firstRows);
// The columns of rows framed by bars without a rule line ("| a | b |" on
// every line: tables made by hand, astropy's fixed_width writer, Jira's and
// YouTrack's markup, whose names stand between doubled bars "||a||b||"):
// the frame's bars are no columns, and a blank cell is an empty field of its
// own column. Given where each of the first rows (lines of the drawing and
// psql's count of rows aside) opens and ends with a bar, and most hold the
// same number of fields between them, two or more; empty otherwise.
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
// without one the first row when it holds no number (see alignedExtents).
ColumnExtents columnsUnderNames(std::optional<std::string_view> header, std::span<const std::string_view> firstRows,
                                std::string* unsettled = nullptr);
// The bar ("|", "│") that stands alone between blanks in the header or the
// first rows, as tables drawn with borders set their fields apart; empty
// for none.
std::string barBetweenBlanks(std::optional<std::string_view> header, std::span<const std::string_view> firstRows);

} // namespace kro::import
