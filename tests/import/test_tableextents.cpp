// The columns of tables printed for people to read: rules of dashes under
// the names, rules of junctions with bars in the rows, and names and rows
// that line up with blank cells between them.
#include "import/tableextents.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Each row is cut at the extents as its entry says: nullptr, not cut; "", a
// frame; else the row as cut.
void expectRowsCut(const std::vector<std::string_view>& rows, const kro::import::ColumnExtents& x,
                   const std::vector<const char*>& cuts)
{
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        if (cuts[i] && !*cuts[i]) {
            EXPECT_TRUE(kro::import::isTableFrame(rows[i], x));
            continue;
        }
        EXPECT_FALSE(kro::import::isTableFrame(rows[i], x));
        EXPECT_EQ(kro::import::cutAtExtents(rows[i], x, out), cuts[i] != nullptr);
        if (cuts[i]) {
            EXPECT_EQ(out, cuts[i]);
        }
    }
}

} // namespace

// A rule of dashes under the names of an aligned table gives each column's
// extent where each name stands within one run of it; rows are cut at the
// extents (a blank field is an empty one in its own column), and a row whose
// text crosses the blanks between columns is left to the splitting at blanks.
TEST(ColumnExtents, ARuleUnderTheNamesCutsTheRowsAtItsRuns)
{
    using kro::import::ColumnExtents;
    using Runs = std::vector<std::pair<std::size_t, std::size_t>>;
    const struct {
        const char* what;
        const char* names;
        const char* rule;
        Runs runs; // empty: no extents
    } rules[] = {
        {"astropy's fixed_width_two_line", "id   t    rate  temp flag\n", "-- --- ------- ----- ----\n",
         {{0, 2}, {3, 6}, {7, 14}, {15, 20}, {21, 25}}},
        {"names left-aligned, CR LF", "name    value\r\n", "====== =======\r\n", {{0, 6}, {7, 14}}},
        {"a name of two words", "flux err  snr\n", "-------- ----\n", {{0, 8}, {9, 13}}},
        {"a name of another script", "\xCE\xBB  \xCE\xBC\xCE\xBC\n", "-- ---\n", {{0, 2}, {3, 6}}},
        {"a name beyond its run", "id  rate\n", "-- --\n", {}},
        {"a run without a name", "id\n", "-- --\n", {}},
        {"a name between runs", "id t\n", "--   ---\n", {}},
        {"one run", "value\n", "-----\n", {}},
        {"mixed rule characters", "a b\n", "- =\n", {}},
        {"a rule of numbers", "a b\n", "-1 -2\n", {}},
        {"a tab in the rule", "a\tb\n", "-\t-\n", {}},
    };
    for (const auto& r : rules) {
        SCOPED_TRACE(r.what);
        const ColumnExtents x = kro::import::ruleExtents(r.names, r.rule);
        EXPECT_EQ(x.runs, r.runs);
        EXPECT_EQ(kro::import::isTableFrame(r.rule, x), !r.runs.empty());
    }

    const ColumnExtents x = kro::import::ruleExtents("id   t    rate  temp flag", "-- --- ------- ----- ----");
    const struct {
        const char* row;
        const char* cut; // nullptr: not cut
    } rows[] = {
        {" 1 0.5 0.00325  21.5    a\n", "1\t0.5\t0.00325\t21.5\ta"},
        {" 3 1.5          22.0    c\n", "3\t1.5\t\t22.0\tc"},
        {" 4 2.0    4.75\r\n", "4\t2.0\t4.75\t\t"},
        {"       -1e-3\n", "\t\t-1e-3\t\t"},
        {"\n", nullptr}, // blank: no field at all
        {"12 \xCE\xBC\xCE\xBC  1 2 3   4.5   \xC3\xA9t\xC3\xA9\n", "12\t\xCE\xBC\xCE\xBC\t1 2 3\t4.5\t\xC3\xA9t\xC3\xA9"},
        {" 5 2.5 123.4567 21.5    e\n", nullptr}, // runs over into the blanks after its column
        {" 6 3.0 1.5 21.5 f\n", nullptr},
        {" 7 3.5 0.1    21.5    g extra\n", nullptr},
        {" 8\t4.0\n", nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        std::string out = "left over";
        EXPECT_EQ(kro::import::cutAtExtents(r.row, x, out), r.cut != nullptr);
        if (r.cut) {
            EXPECT_EQ(out, r.cut);
        }
    }
    EXPECT_FALSE(kro::import::isTableFrame("-- --- ------- ----- ---\n", x));
    EXPECT_FALSE(kro::import::isTableFrame("-- --- ------- ----- ----\n", ColumnExtents{}));
}

// The rule of a table drawn with borders marks its columns between its
// junctions: the rows are cut there, a NULL an empty field of its own
// column, and a bar inside a text stays text where the bars line up. Rows
// that do not line up with the rule (markdown written unpadded) are split at
// their bars when they hold a field for each column. Frames above and below
// the table and psql's count of rows hold no data.
TEST(ColumnExtents, ARuleOfJunctionsCutsTheRowsAtTheirBars)
{
    using kro::import::ColumnExtents;
    const struct {
        const char* what;
        const char* names;
        const char* rule;
        const char* namesCut; // nullptr: no table
        const char* row;
        const char* rowCut;   // nullptr: not cut
        std::vector<const char*> frames;
    } tables[] = {
        {"psql", " id |   v   |  w   \n", "----+-------+------\n", "id\tv\tw", "  2 |       | 20.0\n", "2\t\t20.0",
         {"(3 rows)\n", "(1 row)"}},
        {"sqlite3 .mode table", "| id |   v   |  w   |", "+----+-------+------+", "id\tv\tw", "| 2  |       | 20.0 |",
         "2\t\t20.0", {"+----+-------+------+"}},
        {"sqlite3 .mode box", "\xE2\x94\x82 id \xE2\x94\x82 v \xE2\x94\x82",
         "\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xBC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
         "\xE2\x94\xA4",
         "id\tv", "\xE2\x94\x82 2  \xE2\x94\x82   \xE2\x94\x82", "2\t",
         {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
          "\xE2\x94\x90",
          "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xB4\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
          "\xE2\x94\x98"}},
        {"markdown", "| id |   v   |\r\n", "|----|-------|\r\n", "id\tv", "| 1  | -0.5  |\r\n", "1\t-0.5", {}},
        {"csvlook", "|  id |     v |", "| --- | ----- |", "id\tv", "|   1 |   2.5 |", "1\t2.5", {}},
        {"markdown, unpadded", "| id | v | w |", "| --- | --- | --- |", "id\tv\tw", "| 2 |  | 20.0 |", "2\t\t20.0", {}},
        {"markdown's alignment", "| a | b |", "|:--|--:|", "a\tb", "| x | 2 |", "x\t2", {}},
        {"a bar in a text", " k | note | v", "---+------+---", "k\tnote\tv", " 1 | a|b  | 2", "1\ta|b\t2", {}},
        {"bars that do not line up, one short", " k | note | v", "---+------+---", "k\tnote\tv", " 1  | 2", nullptr, {}},
        {"text where a bar stands, one bar short", " k | v", "---+---", "k\tv", " 1 x 2", nullptr, {}},
        {"names without bars", " id   v", "----+----", nullptr, "", nullptr, {}},
        {"one column", "| id |", "|----|", nullptr, "", nullptr, {}},
        {"a top frame as names", "+----+----+", "+----+----+", nullptr, "", nullptr, {}},
        {"text in the rule", "a | b", "--+-x", nullptr, "", nullptr, {}},
        {"a piece of no dash", "a | | b", "--++--", nullptr, "", nullptr, {}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.what);
        const ColumnExtents x = kro::import::ruleExtents(t.names, t.rule);
        ASSERT_EQ(x.empty(), t.namesCut == nullptr);
        if (x.empty())
            continue;
        EXPECT_TRUE(x.bordered());
        std::string out;
        ASSERT_TRUE(kro::import::cutAtExtents(t.names, x, out));
        EXPECT_EQ(out, t.namesCut);
        EXPECT_EQ(kro::import::cutAtExtents(t.row, x, out), t.rowCut != nullptr);
        if (t.rowCut) {
            EXPECT_EQ(out, t.rowCut);
        }
        EXPECT_TRUE(kro::import::isTableFrame(t.rule, x));
        for (const char* frame : t.frames)
            EXPECT_TRUE(kro::import::isTableFrame(frame, x)) << frame;
        EXPECT_FALSE(kro::import::isTableFrame(t.names, x));
        EXPECT_FALSE(kro::import::isTableFrame(t.row, x));
    }
    const ColumnExtents psql = kro::import::ruleExtents(" a | b", "---+---");
    for (const char* notFrame : {"(3 rows) left", "(rows)", "(-3 rows)", "----+---", "---+---+---", "   -7 |  2"})
        EXPECT_FALSE(kro::import::isTableFrame(notFrame, psql)) << notFrame;
}

// psql's wrapped format marks a cell it cut with a '.' in the blank after
// it and the rest below with a '.' in the blank before it (psql 15, \pset
// format wrapped, \pset columns 32): every marked cell is told, whatever
// the number it cut ("-276543." reads as a number), and a line of rests
// alone is no row. Other tables keep those blanks, or draw no blank there.
TEST(ColumnExtents, PsqlsWrapMarksTellTheCellsItCut)
{
    const kro::import::ColumnExtents psql =
        kro::import::ruleExtents(" id |    v    |   w   |  site   ", "----+---------+-------+---------");
    const kro::import::ColumnExtents markdown = kro::import::ruleExtents("| a | b |", "|---|---|");
    const kro::import::ColumnExtents narrow = kro::import::ruleExtents(" t | v ", "---+---");
    const struct {
        const char* row;
        const kro::import::ColumnExtents& table;
        const char* cut;
        std::uint64_t wrapped;
        bool rest;
    } rows[] = {
        {"  1 | -276543.| 113.6.| Ciudad .", psql, "1\t-276543.\t113.6.\tCiudad .", 0b1110, false},
        {"    |..210988 |.   25 |.de M\xC3\xA9xi.", psql, "\t..210988\t.   25\t.de M\xC3\xA9xi.", 0b1110, true},
        {"    |         |       |.co", psql, "\t\t\t.co", 0b1000, true},
        {"  3 | 1234567.| -9.12.| Lyon", psql, "3\t1234567.\t-9.12.\tLyon", 0b110, false},
        {"    |.     .5 |.    5 | ", psql, "\t.     .5\t.    5\t", 0b110, true},
        {"  2 |     0.5 | -2.25 | Oslo", psql, "2\t0.5\t-2.25\tOslo", 0, false},
        {"  4 |  etc.   |   12. | a.b.", psql, "4\tetc.\t12.\ta.b.", 0, false},
        // Cells drawn without their blanks.
        {"|12.|.25|", markdown, "12.\t.25", 0, false},
        {" 0 | 0.25", narrow, "0\t0.25", 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        std::string out;
        std::uint64_t wrapped = 99;
        ASSERT_TRUE(kro::import::cutAtExtents(r.row, r.table, out, &wrapped));
        EXPECT_EQ(out, r.cut);
        EXPECT_EQ(wrapped, r.wrapped);
        EXPECT_EQ(kro::import::onlyWrappedRest(out, wrapped), r.rest);
    }
}

// A table without a rule whose names and rows line up (`column -t` of a
// file with empty fields, R's print(), pandas' to_string(), tabulate's plain
// format) is cut at the gaps every row leaves blank, as pandas' read_fwf
// cuts it: a blank cell is empty in its own column, and a text or a date
// and time holding blanks is one cell. A span no name stands above joins
// the column whose name is set at the end it adjoins; the first is the
// rows' names (R) or the index (pandas). Wide characters take two cells
// where the writer padded so (R, `column -t`), one where it counted
// characters (pandas). Where the rows split at blanks read alike, or the
// names and rows do not line up, no extents are given and the rows are
// split at blanks; where the gaps do not place a span, its first text is
// given too.
TEST(ColumnExtents, NamesAndRowsInLineGiveTheColumnsOfBlankCells)
{
    using kro::import::ColumnExtents;
    using kro::import::Widths;
    const struct {
        const char* what;
        const char* names;
        std::vector<std::string_view> rows;
        std::vector<const char*> cuts; // of each row; empty: no extents
        const char* namesCut = nullptr;
        Widths widths = Widths::Unknown;
        const char* unsettled = "";
    } tables[] = {
        {"column -t, most rows short", "id  a     b     c",
         {"1   2.5         7", "2         3.25  8", "3   4.75  5     ", "4   1e-3  -2    9"},
         {"1\t2.5\t\t7", "2\t\t3.25\t8", "3\t4.75\t5\t", "4\t1e-3\t-2\t9"}, "id\ta\tb\tc"},
        {"numbers right-aligned", "id   t    rate  temp flag\n",
         {" 1 0.5 0.00325  21.5    a\n", " 3 1.5          22.0    c\n"},
         {"1\t0.5\t0.00325\t21.5\ta", "3\t1.5\t\t22.0\tc"}},
        {"a name of another script", "\xCE\xBB  \xCE\xBC\xCE\xBC  n", {"1       3", "2   5   6"}, {"1\t\t3", "2\t5\t6"}},
        {"texts, date-times, a name beside its values", "       a  station          n         v  when\n",
         {"  1.5     S\xC3\xA3o Paulo       -3    2.5e-08  2026-02-27 00:00\n",
          " -2.25    Krak\xC3\xB3w          44   -0.125    2026-02-27 17:00\n",
          "  3       Z\xC3\xBCrich HB      -50    7         2026-02-28 10:00\n"},
         {"1.5\tS\xC3\xA3o Paulo\t-3\t2.5e-08\t2026-02-27 00:00", "-2.25\tKrak\xC3\xB3w\t44\t-0.125\t2026-02-27 17:00",
          "3\tZ\xC3\xBCrich HB\t-50\t7\t2026-02-28 10:00"},
         "a\tstation\tn\tv\twhen"},
        {"the same with a blank cell", "       a  station          n         v  when\n",
         {"  1.5     S\xC3\xA3o Paulo       -3    2.5e-08  2026-02-27 00:00\n",
          " -2.25    Krak\xC3\xB3w          44             2026-02-27 17:00\n",
          "  3       Z\xC3\xBCrich HB      -50    7         2026-02-28 10:00\n"},
         {"1.5\tS\xC3\xA3o Paulo\t-3\t2.5e-08\t2026-02-27 00:00", "-2.25\tKrak\xC3\xB3w\t44\t\t2026-02-27 17:00",
          "3\tZ\xC3\xBCrich HB\t-50\t7\t2026-02-28 10:00"},
         "a\tstation\tn\tv\twhen"},
        {"R's print(): row names, wide characters in two cells", "          a          site      n             when\n",
         {"1        NA \xC3\x85lesund fjord -18345 2026-02-27 00:00\n",
          "2 -1516.553   \xE6\x9D\xB1\xE4\xBA\xAC \xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC  41629 2026-02-28 10:00\n",
          "3  1178.489          <NA> -36735 2026-03-01 20:00\n"},
         {"1\tNA\t\xC3\x85lesund fjord\t-18345\t2026-02-27 00:00",
          "2\t-1516.553\t\xE6\x9D\xB1\xE4\xBA\xAC \xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC\t41629\t2026-02-28 10:00",
          "3\t1178.489\t<NA>\t-36735\t2026-03-01 20:00"},
         "\ta\tsite\tn\twhen", Widths::Cells},
        {"pandas' to_string(): the index, wide characters one each", "         a       station      n             when\n",
         {"0      NaN \xC3\x85lesund fjord -38092 2026-02-27 00:00\n",
          "1 -274.138        \xE6\x9D\xB1\xE4\xBA\xAC \xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC  31646 2026-02-28 10:00\n",
          "2 -454.671     Z\xC3\xBCrich HB -15840 2026-03-01 20:00\n"},
         {"0\tNaN\t\xC3\x85lesund fjord\t-38092\t2026-02-27 00:00",
          "1\t-274.138\t\xE6\x9D\xB1\xE4\xBA\xAC \xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC\t31646\t2026-02-28 10:00",
          "2\t-454.671\tZ\xC3\xBCrich HB\t-15840\t2026-03-01 20:00"},
         "\ta\tstation\tn\twhen", Widths::Characters},
        {"texts set left, their second words in line", "  st        n\n", {"1 New York  1\n", "2 San Jose  2\n"},
         {"1\tNew York\t1", "2\tSan Jose\t2"}, "\tst\tn"},
        {"names of wide characters padded by cells (column -t)",
         "id  \xE6\xB8\xA9\xE5\xBA\xA6  \xE5\x8E\x8B\xE5\x8A\x9B\n", {"1   20.5  101.3\n", "2         102.0\n"},
         {"1\t20.5\t101.3", "2\t\t102.0"}, "id\t\xE6\xB8\xA9\xE5\xBA\xA6\t\xE5\x8E\x8B\xE5\x8A\x9B", Widths::Cells},
        {"no blank cell", "a b", {"1 2", "3 4"}, {}},
        {"every row split at blanks alike", "x  label  y\n", {"1  one    2\n", "3  two    4\n"}, {}},
        {"values between the names", "x y z", {"10 20", "1 2 3"}, {}},
        {"a value joining two columns", "a    b", {"1    2", "12345678"}, {}},
        {"two values in one column", "abcdef  g", {"1 2     3", "4"}, {}},
        {"numbers set apart by blanks are no cell", "ab     c\n", {"1 234  5\n", "6\n"}, {}},
        {"a column without a name", "a       b", {"1   2   3", "4"}, {}, nullptr, Widths::Unknown, "2"},
        {"words between two names, no name set at their end", " k      v\n", {" 1  a b 2\n", " 2  c d 3\n", " 3      4\n"},
         {}, nullptr, Widths::Unknown, "a"},
        {"a name above no value between two spans of values", "     b      c\n", {"1  2    3   4\n", "5  6        8\n"},
         {}, nullptr, Widths::Unknown, "2"},
        {"a tab", "a  b", {"1\t2", "3"}, {}},
        {"one name", "value", {"1", ""}, {}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.what);
        std::string unsettled = "left over";
        const ColumnExtents x = kro::import::alignedExtents(t.names, t.rows, &unsettled);
        EXPECT_EQ(unsettled, t.unsettled);
        ASSERT_EQ(x.empty(), t.cuts.empty());
        if (x.empty())
            continue;
        EXPECT_EQ(x.widths, t.widths);
        std::string out;
        if (t.namesCut) {
            ASSERT_TRUE(kro::import::cutAtExtents(t.names, x, out));
            EXPECT_EQ(out, t.namesCut);
        }
        for (std::size_t i = 0; i < t.cuts.size(); ++i) {
            EXPECT_TRUE(kro::import::cutAtExtents(t.rows[i], x, out)) << t.rows[i];
            EXPECT_EQ(out, t.cuts[i]);
        }
    }
    // Later rows: a longer value in the last column, or before the first,
    // is its own; one that reaches into the blanks between is split at
    // blanks.
    const std::string_view rows[] = {"1   2.5         7", "2         3.25  8"};
    const ColumnExtents x = kro::import::alignedExtents("id  a     b     c", rows);
    std::string out;
    EXPECT_TRUE(kro::import::cutAtExtents("10  2.5         7.125e-05", x, out));
    EXPECT_EQ(out, "10\t2.5\t\t7.125e-05");
    EXPECT_FALSE(kro::import::cutAtExtents("5   12345678    1", x, out));
    // Later rows: a word that reaches past its column into the blanks
    // beside (R's row name 10 under 1) is its column's; one between two
    // columns alone, or reaching into the next, is not cut.
    const std::string_view texts[] = {"1 New York  1\n", "2 San Jose  2\n"};
    const ColumnExtents lined = kro::import::alignedExtents("  st        n\n", texts);
    const struct {
        const char* row;
        const char* cut; // nullptr: not cut
    } later[] = {
        {"10 Oslo     3", "10\tOslo\t3"},
        {"11 Rio Janeiro   4", nullptr},
        {"12 Lima    x  5", nullptr},
    };
    for (const auto& r : later) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(kro::import::cutAtExtents(r.row, lined, out), r.cut != nullptr);
        if (r.cut) {
            EXPECT_EQ(out, r.cut);
        }
    }
}

// Rows that line up without names above them (sqlite3's column mode with
// its headers off) give their columns where a cell holds blanks or is
// blank, counted by screen cells or, where those do not line the rows up,
// by characters; rows split at blanks alike, or whose spans would hold
// numbers set apart by blanks or a word beside a number, give none.
TEST(ColumnExtents, RowsInLineWithoutNamesGiveTheirColumns)
{
    using kro::import::ColumnExtents;
    using kro::import::Widths;
    const std::string tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC \xE9\x83\xBD\xE5\xBA\x81"; // 東京 都庁
    const std::string osaka = "\xC5\x8Csaka \xE5\xB8\x82";                            // Ōsaka 市
    const struct {
        const char* what;
        std::vector<std::string> rows;
        std::vector<const char*> cuts; // of each row; empty: no extents
        Widths widths = Widths::Unknown;
    } tables[] = {
        {"sqlite3, padded one place per character",
         {"Berlin   1  12.5    -250000000.0  3.75e-05", tokyo + "    2  13.25   1.5           0.5     ",
          osaka + "  3  -14.75  22.125        0.001   "},
         {"Berlin\t1\t12.5\t-250000000.0\t3.75e-05",
          "\xE6\x9D\xB1\xE4\xBA\xAC \xE9\x83\xBD\xE5\xBA\x81\t2\t13.25\t1.5\t0.5",
          "\xC5\x8Csaka \xE5\xB8\x82\t3\t-14.75\t22.125\t0.001"},
         Widths::Characters},
        {"padded by cells", {"Berlin     1  12.5", tokyo + "  2  13.25", osaka + "   3  -14.75"},
         {"Berlin\t1\t12.5", "\xE6\x9D\xB1\xE4\xBA\xAC \xE9\x83\xBD\xE5\xBA\x81\t2\t13.25",
          "\xC5\x8Csaka \xE5\xB8\x82\t3\t-14.75"},
         Widths::Cells},
        {"a blank cell", {"1  2.5   7", "2        8", "3  4.75  9"}, {"1\t2.5\t7", "2\t\t8", "3\t4.75\t9"}},
        {"every row split at blanks alike", {"1  one  2", "3  two  4"}, {}},
        {"a word beside a number", {"12:00 sensor A 1.5", "12:01 sensor BB 2.5"}, {}},
        {"numbers set apart by blanks", {"1 2 3", "10 20 30"}, {}},
        {"blank cells only where rows end", {"1 2 7", "3 4", "5 6 8 9"}, {}},
        {"a line of no number among the rows", {"2021-08-01 1", "date value", "2021-08-03 3"}, {}},
        {"a tab", {"1  a b\t2", "3  c   4"}, {}},
        {"one row", {"1  New York  2"}, {}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.what);
        const std::vector<std::string_view> rows(t.rows.begin(), t.rows.end());
        const ColumnExtents x = kro::import::alignedRows(rows);
        ASSERT_EQ(x.empty(), t.cuts.empty());
        if (x.empty())
            continue;
        EXPECT_TRUE(x.leavesOutMisfits());
        EXPECT_EQ(x.widths, t.widths);
        expectRowsCut(rows, x, t.cuts);
    }
    // Later rows of a table whose first rows held no wide character: cut
    // the one way that lines them up; a row that both ways cut differently,
    // or neither, is not.
    const std::string_view first[] = {"1   Berlin     12.5    -2.5", "2   Sao Paulo  13.25   1.5",
                                      "3   Lima       -14.75"};
    const ColumnExtents x = kro::import::alignedRows(first);
    ASSERT_EQ(x.runs.size(), 4u);
    EXPECT_EQ(x.widths, Widths::Unknown);
    const std::string later[] = {"9   " + tokyo + "      20.25   -9.0", "10  " + tokyo + "  -21.5   10.5",
                                 "11  " + tokyo + "          7", "12  Quito  7     22.75"};
    expectRowsCut(std::vector<std::string_view>(std::begin(later), std::end(later)), x,
                  {"9\t\xE6\x9D\xB1\xE4\xBA\xAC \xE9\x83\xBD\xE5\xBA\x81\t20.25\t-9.0",
                   "10\t\xE6\x9D\xB1\xE4\xBA\xAC \xE9\x83\xBD\xE5\xBA\x81\t-21.5\t10.5", nullptr, nullptr});
}

// Tables in a markup of their writer's are cut at their cells: a LaTeX
// tabular (psql's latex format) at its '&', its commands, braces and the
// "\\" that ends a row no text, its lines of commands no rows; numpy's print
// of a 2-D array (and its repr()) between the brackets of each row. A line
// that is no whole row (a row numpy wrapped or shortened) is not cut.
TEST(ColumnExtents, TablesInAMarkupAreCutAtTheirCells)
{
    using kro::import::ColumnExtents;
    using kro::import::Markup;
    const struct {
        const char* what;
        std::vector<std::string_view> firstRows;
        Markup markup;
        std::size_t columns;
        std::vector<std::string_view> rows;
        std::vector<const char*> cuts; // of each row: nullptr, not cut; "", a frame
    } tables[] = {
        {"psql's latex",
         {"\\hline", "Berlin & 1 & 12.5 & a \\& b \\\\", "Lima & 4 &  & x\\_1 \\\\", "\\end{tabular}"},
         Markup::Latex,
         4,
         {"\\textit{station} & \\textit{k} & \\textit{n} & \\textit{note} \\\\", "Berlin & 1 & 12.5 & a \\& b \\\\",
          "Lima & 4 &  & 50\\% \\\\", "\\hline", "\\begin{tabular}{| l | r | r | l |}", "\\noindent (5 rows) \\\\",
          "Quito & 5 & -16.125 & x \\\\ \\hline", "Station readings 2026", "a \\backslash{}b & $-1.5$ & 2 & 3\\\\[2pt]",
          "Rio & 6 & 7 \\\\ 8"},
         {"station\tk\tn\tnote", "Berlin\t1\t12.5\ta & b", "Lima\t4\t\t50%", "", "", "", "Quito\t5\t-16.125\tx",
          nullptr, "a \\b\t-1.5\t2\t3", nullptr}},
        {"a LaTeX table of one column", {"\\hline", "12.5 \\\\", "-3 \\\\"}, Markup::Latex, 1, {"7 \\\\"}, {"7"}},
        {"numpy's print",
         {"[[ 1.0000e+00 -2.5000e+00  3.7500e-05]", " [ 2.0000e+00  1.3250e+01         nan]]"}, Markup::ArrayPrint, 3,
         {"[[ 1.0000e+00 -2.5000e+00  3.7500e-05]", " [ 2.0000e+00  1.3250e+01         nan]]", " [ 4. -5.  6.]",
          "[[-7.  -5.5 -4.  -2.5 -1.   0.5  2.", "   3.5  5.   6.5]", " [   0    1 ...  998  999]", " ...",
          "[[[1 2]"},
         {"1.0000e+00\t-2.5000e+00\t3.7500e-05", "2.0000e+00\t1.3250e+01\tnan", "4.\t-5.\t6.", nullptr, nullptr,
          nullptr, "", nullptr}},
        {"numpy's repr()", {"array([[   1,   -2,    3],", "       [  40,    5, -600]])"}, Markup::ArrayPrint, 3,
         {"       [  40,    5, -600]])"}, {"40\t5\t-600"}},
        {"an array whose every row wraps", {"[[ 1.000e+00 -2.500e+00", "  -8.000e+00]", " [ 2.000e+00  1.325e+01",
                                             "   8.125e+00]]"},
         Markup::ArrayPrint, 1, {"  -8.000e+00]"}, {nullptr}},
        {"rows that end in \\\\ with no command beside", {"1 \\\\", "2 \\\\"}, Markup::None, 0, {}, {}},
        {"a LaTeX line among the rows that is none", {"a & 1 \\\\", "b & 2", "c & 3 \\\\"}, Markup::None, 0, {}, {}},
        {"an array of three dimensions", {"[[[1 2]", "  [3 4]]]"}, Markup::None, 0, {}, {}},
        {"a table of blanks", {"1 2", "3 4"}, Markup::None, 0, {}, {}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.what);
        const ColumnExtents x = kro::import::markupColumns(t.firstRows);
        EXPECT_EQ(x.markup, t.markup);
        EXPECT_EQ(x.runs.size(), t.columns);
        if (x.empty())
            continue;
        EXPECT_TRUE(x.leavesOutMisfits());
        expectRowsCut(t.rows, x, t.cuts);
    }
}

// A character takes the cells it shows in, under a rule of dashes or of
// junctions as in a table without a rule: one of four UTF-8 bytes (beyond
// U+FFFF) one, as one of two or three bytes does; the Chinese and Japanese
// names and texts psql pads by their cells two. The fields after them stay
// in their columns, and a text that reaches past its column does not fit.
TEST(ColumnExtents, ACharacterTakesTheCellsItShowsIn)
{
    const std::string thermometer = "\xF0\x9F\x8C\xA1"; // U+1F321
    const std::string mathDigit = "\xF0\x9D\x9F\x90";   // U+1D7D0
    const std::string temp = "\xE6\xB8\xA9\xE5\xBA\xA6"; // 温度
    const std::string tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC"; // 東京
    const struct {
        const char* what;
        std::string names, rule, row;
        const char* cut; // nullptr: not cut
    } tables[] = {
        {"four bytes under dashes", "k  mark v    w", "-- ---- ---- ---", "1  " + thermometer + "         7",
         "1\t\xF0\x9F\x8C\xA1\t\t7"},
        {"a name of four bytes", "k  " + thermometer + "x  v", "-- --- ---", " 2  " + mathDigit + "   3",
         "2\t\xF0\x9D\x9F\x90\t3"},
        {"psql, padded by cells", " id | " + temp + " | v", "----+------+-----", "  2 | " + tokyo + " | 3.5",
         "2\t\xE6\x9D\xB1\xE4\xBA\xAC\t3.5"},
        {"wide names over dashes", "id " + temp + " v", "-- ---- --", " 1 " + tokyo + " -2",
         "1\t\xE6\x9D\xB1\xE4\xBA\xAC\t-2"},
        {"a wide text past its column", "id " + temp + " v", "-- ---- --", " 1 a" + tokyo + "-2", nullptr},
    };
    std::string out;
    for (const auto& t : tables) {
        SCOPED_TRACE(t.what);
        const kro::import::ColumnExtents x = kro::import::ruleExtents(t.names, t.rule);
        ASSERT_FALSE(x.empty());
        EXPECT_EQ(kro::import::cutAtExtents(t.row, x, out), t.cut != nullptr);
        if (t.cut) {
            EXPECT_EQ(out, t.cut);
        }
    }
    const std::string rows[] = {"1  " + thermometer + "   7", "2"};
    const std::string_view views[] = {rows[0], rows[1]};
    const kro::import::ColumnExtents lined = kro::import::alignedExtents("k  m   v", views);
    ASSERT_FALSE(lined.empty());
    ASSERT_TRUE(kro::import::cutAtExtents(rows[0], lined, out));
    EXPECT_EQ(out, "1\t" + thermometer + "\t7");
}

// The cells a character takes on a terminal, as the C library's wcwidth()
// gives them in C.UTF-8: East Asian wide and fullwidth characters two,
// marks and format characters none (a prepended number sign is seen: one).
TEST(DisplayWidth, WideAndFullwidthCharactersTakeTwoCellsMarksNone)
{
    const struct {
        char32_t c;
        int cells;
    } cases[] = {
        {U'a', 1},          {U'\u00E9', 1},     {U'\u0416', 1},     {U'\u2502', 1}, {U'\u00A0', 1},
        {U'\uFF76', 1},     {U'\U0001F321', 1}, {U'\u303F', 1},     {U'\u0600', 1}, {U'\u0301', 0},
        {U'\u200B', 0},     {U'\u1160', 0},     {U'\uFE0F', 0},     {U'\uD7B0', 0}, {U'\u6771', 2},
        {U'\u30BF', 2},     {U'\u3000', 2},     {U'\uFF21', 2},     {U'\uAC00', 2}, {U'\u1100', 2},
        {U'\U0001F600', 2}, {U'\U00020000', 2}, {U'\U0003134A', 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kro::import::displayWidth(c.c), c.cells) << std::hex << std::uint32_t(c.c);
}

// Rows framed by bars without a rule line (tables made by hand, astropy's
// fixed_width writer, Jira's and YouTrack's markup with its names between
// doubled bars) are cut at their bars: the frame's bars are no columns, a
// blank cell is an empty field of its own column, and a bar inside a quoted
// text is text. Rows that are not all framed, or do not agree on their
// fields, give no columns.
TEST(ColumnExtents, RowsFramedByBarsWithoutARuleAreCutAtTheirBars)
{
    const struct {
        const char* what;
        std::optional<std::string_view> header;
        std::vector<std::string_view> rows;
        const char* namesCut;          // the header's, or the first row's
        std::vector<const char*> cuts; // of each row; empty: no columns
    } tables[] = {
        {"numbers", "|     a |     b |     c |\n", {"|   1.5 |  -3.0 |   100 |\n", "| -2.25 |  44.5 |   200 |\r\n"},
         "a\tb\tc", {"1.5\t-3.0\t100", "-2.25\t44.5\t200"}},
        {"the names as a row", std::nullopt, {"| a | b |", "| 1 | 2 |", "|3|4|"}, "a\tb", {"a\tb", "1\t2", "3\t4"}},
        {"Jira's names", "||a||b||c||", {"|1.5|-3.0|100|", "|-2.25| 44.5 |200|"}, "a\tb\tc",
         {"1.5\t-3.0\t100", "-2.25\t44.5\t200"}},
        {"Jira's names as a row", std::nullopt, {"||  a  ||  b  ||", "|  1  |  2  |", "|  3  |  4  |"}, "a\tb",
         {"a\tb", "1\t2", "3\t4"}},
        {"blank cells", "|     a | note |   n |", {"|       | x    |   2 |", "|   1.5 |      |     |"}, "a\tnote\tn",
         {"\tx\t2", "1.5\t\t"}},
        {"box drawing bars", "\xE2\x94\x82 a \xE2\x94\x82 b \xE2\x94\x82", {"\xE2\x94\x82 1 \xE2\x94\x82 2 \xE2\x94\x82"},
         "a\tb", {"1\t2"}},
        {"a quoted bar", "| k | note | v |", {"| 1 | \"a|b\" | 2 |", "| 2 | \"say \"\"|\"\"\" | 3 |"}, "k\tnote\tv",
         {"1\t\"a|b\"\t2", "2\t\"say \"\"|\"\"\"\t3"}},
        {"frames and psql's count aside", "| a | b |", {"+---+---+", "| 1 | 2 |", "+---+---+", "(1 row)"}, "a\tb",
         {"", "1\t2", "", ""}},
        {"most rows agree", "| a | b |", {"| 1 | 2 |", "| 3 | 4 |", "| 5 | x|y |"}, "a\tb", {"1\t2", "3\t4", nullptr}},
        {"a list of bars", "a|b|c", {"1|2|3"}, nullptr, {}},
        // A bar opens each cell (psql's asciidoc): no frame on the right,
        // a bar that ends a row opens its empty last cell.
        {"no frame on the right", "| a | b", {"| 1 | 2", "| 3 |"}, "a\tb", {"1\t2", "3\t"}},
        {"a row not framed", "| a | b |", {"| 1 | 2 |", "3 | 4"}, nullptr, {}},
        {"one column", "| a |", {"| 1 |"}, nullptr, {}},
        {"rows that do not agree", std::nullopt, {"| a | b |", "| 1 | 2 | 3 |"}, nullptr, {}},
        {"a tab", "| a | b |", {"| 1\t| 2 |"}, nullptr, {}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.what);
        const kro::import::ColumnExtents x = kro::import::framedRows(t.header, t.rows);
        ASSERT_EQ(x.empty(), t.cuts.empty());
        if (x.empty())
            continue;
        EXPECT_TRUE(x.bordered());
        std::string out;
        EXPECT_TRUE(kro::import::cutAtExtents(t.header ? *t.header : t.rows[0], x, out));
        EXPECT_EQ(out, t.namesCut);
        expectRowsCut(t.rows, x, t.cuts);
    }
}

// The columns of a table drawn with a rule and frames stay those of its rule
// whatever -skip passes over: the names and the rule among the lines passed
// over still give them where the rows after them fit, a drawing passed over
// above rows of another shape does not.
TEST(ColumnExtents, TheRuleOfADrawnTableHoldsWhateverSkipPassesOver)
{
    using kro::import::ColumnExtents;
    const std::vector<std::string_view> grid = {
        "+----------+--------+", "|        a |      n |", "+==========+========+", "|      nan | -38092 |",
        "+----------+--------+", "|  298.746 |  -3207 |", "+----------+--------+", "| -274.138 |  31646 |",
        "+----------+--------+"};
    const ColumnExtents rule = kro::import::ruleExtents(grid[1], grid[2]);
    ASSERT_TRUE(rule.bordered());
    const auto span = [&](std::size_t from, std::size_t to) {
        return std::span<const std::string_view>(grid).subspan(from, to - from);
    };
    for (std::size_t skip = 0; skip <= 4; ++skip) {
        SCOPED_TRACE(skip);
        // The names are the header (line 2), or one of the lines.
        const ColumnExtents named = kro::import::drawnColumns(grid[1], span(2 + skip, grid.size()), span(2, 2 + skip));
        EXPECT_EQ(named.junctions, rule.junctions);
        EXPECT_EQ(named.runs.size(), 2u);
        const ColumnExtents unnamed = kro::import::drawnColumns(std::nullopt, span(skip, grid.size()), span(0, skip));
        EXPECT_EQ(unnamed.junctions, rule.junctions);
    }
    std::string out;
    ASSERT_TRUE(kro::import::cutAtExtents(grid[5], rule, out));
    EXPECT_EQ(out, "298.746\t-3207");
    // A table passed over above rows of another shape.
    const std::string_view csv[] = {"t,v", "1,2", "3,4"};
    EXPECT_TRUE(kro::import::drawnColumns(std::nullopt, csv, span(0, 4)).empty());
    EXPECT_TRUE(kro::import::drawnColumns(grid[1], csv, span(2, 4)).empty());
}

// A header row given on a line of the table's drawing: the names stand on
// the line above a rule under them (psql, a grid's "+===+", a rule of
// dashes), or on the line below a frame or a rule above them (sqlite3's box,
// a grid's top frame, a simple table of reStructuredText); none where
// neither line holds them.
TEST(ColumnExtents, TheNamesOfADrawnTableStandBesideItsRule)
{
    const struct {
        const char* what;
        std::optional<std::string_view> above;
        std::string_view header;
        std::optional<std::string_view> below;
        std::optional<int> names;
    } cases[] = {
        {"psql's rule", " id |   v   ", "----+-------", "  1 |   0.5", -1},
        {"a grid's rule under the names", "| a | b |", "+===+===+", "| 1 | 2 |", -1},
        {"a rule of dashes", "   t   rate", "----- ------", "  0.5  0.25", -1},
        {"a grid's top frame", std::nullopt, "+---+---+", "| a | b |", 1},
        {"sqlite3's box", "Result:",
         "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90",
         "\xE2\x94\x82 a \xE2\x94\x82 b \xE2\x94\x82", 1},
        {"reStructuredText's simple table", std::nullopt, "=====  =====", "  a      b", 1},
        {"a line of names", std::nullopt, " id |   v", "----+----", 0},
        {"a frame between frames", "+---+---+", "+---+---+", "+---+---+", std::nullopt},
        {"a frame beside rows of other columns", "| 1 | 2 | 3 |", "+---+---+", "| 4 | 5 | 6 |", std::nullopt},
        {"a frame at the end", "x", "+---+---+", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kro::import::namesBesideHeader(c.above, c.header, c.below), c.names);
    }
}

// Double lines and rounded corners are junctions as single ones are: the
// double-lined rule under the names ("╞═══╪═══╡"), the frames above and
// below ("╒═══╤═══╕", "╘═══╧═══╛", tabulate's fancy_grid) and rounded
// corners ("╭───┬───╮", "╰───┴───╯", its rounded_grid).
TEST(ColumnExtents, DoubleLinesAndRoundedCornersAreJunctions)
{
    const std::string names = "\xE2\x94\x82 a   \xE2\x94\x82   n \xE2\x94\x82";
    const std::string row = "\xE2\x94\x82 1.5 \xE2\x94\x82  -3 \xE2\x94\x82";
    const auto drawn = [](const char* left, const char* dash, const char* middle, const char* right) {
        std::string line = left;
        for (int i = 0; i < 5; ++i)
            line += dash;
        line += middle;
        for (int i = 0; i < 5; ++i)
            line += dash;
        return line + right;
    };
    const char* const single = "\xE2\x94\x80";  // ─
    const char* const doubled = "\xE2\x95\x90"; // ═
    const std::string rules[] = {
        drawn("\xE2\x95\x9E", doubled, "\xE2\x95\xAA", "\xE2\x95\xA1"), // ╞═╪═╡
        drawn("\xE2\x94\x9C", single, "\xE2\x94\xBC", "\xE2\x94\xA4"),  // ├─┼─┤
    };
    const std::string frames[] = {
        drawn("\xE2\x95\x92", doubled, "\xE2\x95\xA4", "\xE2\x95\x95"), // ╒═╤═╕
        drawn("\xE2\x95\x98", doubled, "\xE2\x95\xA7", "\xE2\x95\x9B"), // ╘═╧═╛
        drawn("\xE2\x95\xAD", single, "\xE2\x94\xAC", "\xE2\x95\xAE"),  // ╭─┬─╮
        drawn("\xE2\x95\xB0", single, "\xE2\x94\xB4", "\xE2\x95\xAF"),  // ╰─┴─╯
    };
    for (const std::string& rule : rules) {
        SCOPED_TRACE(rule);
        const kro::import::ColumnExtents x = kro::import::ruleExtents(names, rule);
        ASSERT_TRUE(x.bordered());
        std::string out;
        ASSERT_TRUE(kro::import::cutAtExtents(row, x, out));
        EXPECT_EQ(out, "1.5\t-3");
        for (const std::string& frame : frames)
            EXPECT_TRUE(kro::import::isTableFrame(frame, x)) << frame;
    }
    for (const std::string& frame : frames) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(kro::import::namesBesideHeader(std::nullopt, frame, names), 1);
    }
}

// A writer that pads one place per character (tabulate without its width
// library) draws the rule under a wide name shorter in cells than the name:
// where the cells do not fit the rule, the characters do, and the rows are
// cut one place per character; a header row given on that rule takes the
// names above it.
TEST(ColumnExtents, ARuleDrawnOnePlacePerCharacterUnderWideNamesCountsCharacters)
{
    // tabulate's "simple" format, written without wcwidth.
    const std::string_view names = "  t  \xEC\xB8\xA1\xEC\xA0\x95 \xEC\x9C\x84\xEC\xB9\x98            k         w";
    const std::string_view rule = "---  -------------  ---  --------";
    const kro::import::ColumnExtents x = kro::import::ruleExtents(names, rule);
    ASSERT_EQ(x.runs.size(), 4u);
    EXPECT_EQ(x.widths, kro::import::Widths::Characters);
    const struct {
        std::string_view row;
        const char* cut;
    } rows[] = {
        {"0.5  Seoul station   12   3.5e-05", "0.5\tSeoul station\t12\t3.5e-05"},
        {"1    Busan           -7  -0.5", "1\tBusan\t-7\t-0.5"},
        {"1.5  Daegu north     30   9", "1.5\tDaegu north\t30\t9"},
        {names, "t\t\xEC\xB8\xA1\xEC\xA0\x95 \xEC\x9C\x84\xEC\xB9\x98\tk\tw"},
    };
    std::string out;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        ASSERT_TRUE(kro::import::cutAtExtents(r.row, x, out));
        EXPECT_EQ(out, r.cut);
    }
    EXPECT_TRUE(kro::import::isTableFrame(rule, x));
    EXPECT_EQ(kro::import::namesBesideHeader(names, rule, rows[0].row), -1);
    // Names padded by their cells fit by cells, and are cut so.
    const kro::import::ColumnExtents cells =
        kro::import::ruleExtents("  t  \xEC\xB8\xA1\xEC\xA0\x95 \xEC\x9C\x84\xEC\xB9\x98        k", "---  -------------  ---");
    ASSERT_EQ(cells.runs.size(), 3u);
    EXPECT_NE(cells.widths, kro::import::Widths::Characters);
    // Names that fit neither way give no columns.
    EXPECT_TRUE(kro::import::ruleExtents("  t  \xEC\xB8\xA1\xEC\xA0\x95\xEC\x9C\x84\xEC\xB9\x98\xEC\xB8\xA1\xEC\xA0\x95"
                                         "\xEC\x9C\x84\xEC\xB9\x98 k", "---  ---  ---")
                    .empty());
}

// Rows framed by bars are read by their cells whatever lines stand above
// them (a title, org-mode's "#+RESULTS:" and source block, asciidoc's block
// attributes, psql's asciidoc names whose cells open with "^l|"); a line
// that is not framed below the first framed row still leaves the table
// without columns.
TEST(ColumnExtents, RowsFramedByBarsAreFoundBelowTheLinesAboveThem)
{
    const struct {
        const char* what;
        std::optional<std::string_view> header;
        std::vector<std::string_view> rows;
        std::vector<const char*> cuts; // of each row (nullptr: not cut; "": a frame); empty: no columns
    } tables[] = {
        {"a title", std::nullopt,
         {"Calibration of sensor 7", "| 2.0 | -0.75 | 0.12 |", "| 4.0 | -0.5  |      |", "| 6.0 | -0.25 | 0.14 |"},
         {nullptr, "2.0\t-0.75\t0.12", "4.0\t-0.5\t", "6.0\t-0.25\t0.14"}},
        {"org-mode's result", std::nullopt,
         {"* Calibration", "return [[0, 1.5, 20.1], [10, 2.25, 20.4], [20, 3.0, None]]", "|  0 |  1.5 | 20.1 |",
          "| 10 | 2.25 | 20.4 |", "| 20 |  3.0 |      |"},
         {nullptr, nullptr, "0\t1.5\t20.1", "10\t2.25\t20.4", "20\t3.0\t"}},
        {"psql's asciidoc", std::nullopt,
         {"[options=\"header\",cols=\"<l,>l,>l\",frame=\"none\"]", "|====", "^l|k ^l|n ^l|w",
          "|113.625 |-5331 |-9.25", "|2.5 |17 |", "|-0.125 | |4", "|===="},
         {nullptr, "", "k\tn\tw", "113.625\t-5331\t-9.25", "2.5\t17\t", "-0.125\t\t4", ""}},
        {"a line not framed among the rows", std::nullopt, {"title", "| 1 | 2 |", "note", "| 3 | 4 |"}, {}},
        {"lines above alone", std::nullopt, {"title", "x y"}, {}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.what);
        const kro::import::ColumnExtents x = kro::import::framedRows(t.header, t.rows);
        ASSERT_EQ(x.empty(), t.cuts.empty());
        if (x.empty())
            continue;
        EXPECT_EQ(x.runs.size(), 3u);
        expectRowsCut(t.rows, x, t.cuts);
    }
}

// A file's first table ends at its footer (psql's "(2 rows)", pandas'
// "[14 rows x 7 columns]"), or before the names of the next table (names
// over a rule of their own) or of the next block of columns of a wide print
// (pandas' and R's: names over rows whose names begin again); a table's own
// closing rule, a names line repeated over rows that do not begin again and
// a tibble's types line end nothing.
TEST(TableEnd, TheFirstTableEndsAtItsFooterOrWhereTheNextBegins)
{
    const struct {
        const char* what;
        std::vector<std::string_view> lines;
        std::size_t rows, next;
        bool block;
    } cases[] = {
        {"two psql results",
         {" sensor | reading ", "--------+---------", " a1     |   12.75", " b2     |    -3.5", "(2 rows)", "",
          " sensor | offset ", "--------+--------", " a1     |  0.125", "(1 row)"},
         5, 6, false},
        {"one psql result", {" a | b ", "---+---", " 1 | 2", "(1 row)", ""}, 4, 5, false},
        {"a psql result under a title that holds a number",
         {"          Readings, 2026", "  t  | v ", "-----+---", " 0.5 | 1", "(1 row)"}, 5, 5, false},
        {"psql's asciidoc", {"|====", "|1 |2", "|====", "", "....", "(1 row)", "...."}, 6, 7, false},
        {"a second names line with its rule",
         {"  t      v", "---  -----", "0.5   1.25", "1.0   2.5", "  a   b", "---  ---", "  1   2"}, 4, 4, false},
        {"a second box",
         {"\xE2\x94\x82 1 \xE2\x94\x82 2 \xE2\x94\x82",
          "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90",
          "\xE2\x94\x82 a \xE2\x94\x82 b \xE2\x94\x82",
          "\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xBC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xA4",
          "\xE2\x94\x82 3 \xE2\x94\x82 4 \xE2\x94\x82"},
         1, 1, false},
        {"pandas' print in blocks",
         {"    time_s   volts  \\", "0      0.0  1.2004  ", "1      0.5     NaN  ", "..     ...     ...  ", "", "    amps  ",
          "0  -0.02015  ", "1  -0.01652  ", "", "[2 rows x 3 columns]"},
         5, 5, true},
        {"R's print in blocks", {"  time_s  volts", "1    0.0 1.2004", "2    0.5     NA", "     amps", "1 -0.0201", "2 -0.0165"},
         3, 3, true},
        {"two tibbles",
         {"      x     y", "  <int> <dbl>", "1     1   2.5", "2     2   3  ", "      a     b", "  <int> <dbl>", "1     7   1.5"},
         4, 4, true},
        {"a closing rule", {"=====  =====", "  a      b", "=====  =====", "  1      2", "  x      y", "=====  ====="},
         6, 6, false},
        {"a names line repeated", {"time volts", "0 1.2", "1 1.3", "time volts", "0 1.5", "1 1.6"}, 6, 6, false},
        {"rows of no number", {"t v", "1 2", "NA NA", "x y", "3 4"}, 5, 5, false},
        {"no row of numbers", {"a b", "c d"}, 2, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kro::import::TableEnd end = kro::import::firstTableEnd(c.lines);
        EXPECT_EQ(end.rows, c.rows);
        EXPECT_EQ(end.next, c.next);
        EXPECT_EQ(end.block, c.block);
    }
    // The options that read a table that begins at a line: its names (and
    // a tibble's types skipped), or the lines before a row of numbers.
    const struct {
        std::string_view line;
        std::vector<std::string_view> after;
        bool named;
        int skip;
    } starts[] = {
        {" sensor | offset ", {"--------+--------", " a1     |  0.125"}, true, 0},
        {"      a     b", {"  <int> <dbl>", "1     7   1.5"}, true, 1},
        {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x90",
         {"\xE2\x94\x82" "a\xE2\x94\x82" "b\xE2\x94\x82", "\xE2\x94\x9C\xE2\x94\x80\xE2\x94\xBC\xE2\x94\x80\xE2\x94\xA4",
          "\xE2\x94\x82 1 \xE2\x94\x82 2 \xE2\x94\x82"},
         true, 0},
        {"1 2", {"3 4"}, false, 0},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.line);
        const kro::import::TableStart start = kro::import::tableStartAt(s.line, s.after);
        EXPECT_EQ(start.named, s.named);
        EXPECT_EQ(start.skip, s.skip);
    }
}

// The lines that tell where a table ends or what its rows stand for: its
// footers, and lines of dots (one piece: a line of the drawing; several:
// pandas' row of the rows it left out).
TEST(TableEnd, FootersAndLinesOfDots)
{
    for (const std::string_view footer : {"(2 rows)", "(1 row)", "[14 rows x 7 columns]", "  (12 rows)", "[1 row x 1 column]"})
        EXPECT_TRUE(kro::import::isTableFooter(footer)) << footer;
    for (const std::string_view other : {"(2 rows", "[14 rows x 7]", "[rows x 7 columns]", "(two rows)", "[14 rows x 7 columns] x", ""})
        EXPECT_FALSE(kro::import::isTableFooter(other)) << other;
    const struct {
        std::string_view line;
        std::size_t pieces;
    } dots[] = {{"....", 1}, {"..     ...     ...   ", 3}, {"..\t...", 2}, {".", 0}, {".. 1", 0}, {"...x", 0}, {"", 0}};
    for (const auto& d : dots)
        EXPECT_EQ(kro::import::dotPieces(d.line), d.pieces) << d.line;
}
