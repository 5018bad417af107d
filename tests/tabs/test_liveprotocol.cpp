// The text side of live links: rows split across texts, link command words
// and their arguments, and the two numbers of "domain: " and "range: ".
#include "tabs/liveprotocol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace kro::live;

namespace {

// The rows of a sequence of texts, each text's rows joined by '|', one
// entry per text.
std::vector<std::string> rowsOf(const std::vector<std::string>& texts, RowCarry carry = {})
{
    Rows rows;
    std::vector<std::string> out;
    for (const std::string& t : texts) {
        splitRows(t, carry, rows);
        std::string joined;
        for (std::size_t i = 0; i < rows.rows.size(); ++i)
            joined += (i ? "|" : "") + std::string(rows.rows[i]);
        out.push_back(joined);
    }
    return out;
}

} // namespace

TEST(LiveRows, UnfinishedRowsWaitForTheirEnd)
{
    struct Case {
        std::vector<std::string> texts;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // The row "3" is completed by the next text.
        {{"1 2\n3", "4\n"}, {"1 2", "34"}},
        // A text starting with a line feed ends the kept row by itself.
        {{"1 2", "\n3 4\n"}, {"", "1 2|3 4"}},
        // Without any line feed nothing is a row yet.
        {{"1", "2", "3", "\n"}, {"", "", "", "123"}},
        // Empty pieces give no rows; a CR of CR LF text stays with its row.
        {{"\n\n1 2\r\n\n3 4\n"}, {"1 2\r|3 4"}},
        {{"a\nb\n", "c"}, {"a|b", ""}},
        {{"\n"}, {""}},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& t : c.texts)
            name += "[" + t + "]";
        EXPECT_EQ(rowsOf(c.texts), c.rows) << name;
    }
}

TEST(LiveRows, ALongRowArrivingInPiecesGrowsInPlace)
{
    RowCarry carry;
    Rows rows;
    const std::string piece(64 * 1024, '7');
    for (int i = 0; i < 160; ++i) {
        splitRows(piece, carry, rows);
        ASSERT_TRUE(rows.rows.empty());
    }
    splitRows(" 1\n", carry, rows);
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0].size(), 160 * piece.size() + 2);
    EXPECT_EQ(rows.rows[0].substr(rows.rows[0].size() - 3), "7 1");
}

namespace {

// The rows of a whole byte stream by the plain definition: the pieces
// between line feeds, empty ones and those longer than maxRow dropped, the
// piece after the last line feed still unfinished.
struct Reference {
    std::vector<std::string> rows;
    std::vector<std::uint64_t> tooLong;
};
Reference referenceRows(const std::string& stream, std::size_t maxRow)
{
    Reference out;
    std::string piece;
    std::uint64_t line = 1;
    for (char c : stream) {
        if (c != '\n') {
            piece += c;
            continue;
        }
        if (piece.size() > maxRow)
            out.tooLong.push_back(line);
        else if (!piece.empty())
            out.rows.push_back(piece);
        piece.clear();
        ++line;
    }
    if (piece.size() > maxRow)
        out.tooLong.push_back(line);
    return out;
}

// Feeds the stream in the given pieces and gathers every row.
Reference splitAt(const std::string& stream, const std::vector<std::size_t>& cuts, std::size_t maxRow)
{
    RowCarry carry;
    carry.maxRow = maxRow;
    Rows rows;
    Reference out;
    std::size_t from = 0;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(stream.size());
    for (std::size_t end : ends) {
        splitRows(std::string_view(stream).substr(from, end - from), carry, rows);
        for (std::string_view r : rows.rows)
            out.rows.emplace_back(r);
        out.tooLong.insert(out.tooLong.end(), rows.tooLong.begin(), rows.tooLong.end());
        // The carry never holds a row past the cap.
        EXPECT_LE(carry.partial.size(), maxRow);
        from = end;
    }
    return out;
}

} // namespace

TEST(LiveRows, TheSameBytesGiveTheSameRowsHoweverTheyAreSplit)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string stream;
        std::size_t maxRow;
    };
    const Case cases[] = {
        {"plain rows", "1 2\n3 4\n\n5 6\r\n7", 64},
        // A NUL byte may end a piece: the carried row goes on after it.
        {"NUL bytes", "1 2\0\n3\0 4\n\0\n5 6\n\0"s, 64},
        {"only NULs", "\0\0\n\0"s, 64},
        // Rows past the cap are dropped whole, wherever the cut falls.
        {"rows past the cap", "1 2\n123456789\n3 4\n12345678\nabcdefghij"s, 8},
        {"cap at a NUL row", "\0\0\0\0\0\0\0\0\0\n1 2\n"s, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reference expected = referenceRows(c.stream, c.maxRow);
        const Reference whole = splitAt(c.stream, {}, c.maxRow);
        EXPECT_EQ(whole.rows, expected.rows);
        EXPECT_EQ(whole.tooLong, expected.tooLong);
        for (std::size_t i = 0; i <= c.stream.size(); ++i) {
            for (std::size_t j = i; j <= c.stream.size(); ++j) {
                const Reference got = splitAt(c.stream, {i, j}, c.maxRow);
                ASSERT_EQ(got.rows, expected.rows) << "cut at " << i << " and " << j;
                ASSERT_EQ(got.tooLong, expected.tooLong) << "cut at " << i << " and " << j;
            }
        }
        // One byte at a time.
        std::vector<std::size_t> every;
        for (std::size_t i = 1; i < c.stream.size(); ++i)
            every.push_back(i);
        const Reference bytes = splitAt(c.stream, every, c.maxRow);
        EXPECT_EQ(bytes.rows, expected.rows);
        EXPECT_EQ(bytes.tooLong, expected.tooLong);
    }
}

TEST(LiveRows, AnEndlessRowIsDroppedAndItsMemoryFreed)
{
    RowCarry carry;
    carry.maxRow = 1000;
    Rows rows;
    const std::string digits(300, '7');
    std::size_t reported = 0;
    for (int i = 0; i < 100; ++i) {
        splitRows(digits, carry, rows);
        EXPECT_TRUE(rows.rows.empty());
        reported += rows.tooLong.size();
        ASSERT_LE(carry.partial.capacity(), 2 * carry.maxRow);
    }
    EXPECT_EQ(reported, 1u); // named once, when it passed the cap
    splitRows("77\n1 2\n", carry, rows);
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0], "1 2");
    EXPECT_TRUE(rows.tooLong.empty());
    // The file reader's cap is the default.
    EXPECT_EQ(RowCarry().maxRow, std::size_t(64) << 20);
}

// A quoted field that holds a line break keeps its row whole, however the
// text is cut into pieces (every cut tried); a quote inside a field opens
// nothing.
TEST(LiveRows, AQuotedLineBreakStaysInItsRow)
{
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"a note over two lines", "a,\"line one\nline two\",1.5\nb,plain,2.5\n",
         {"a,\"line one\nline two\",1.5", "b,plain,2.5"}},
        {"doubled quotes and CR LF", "\"x \"\"y\"\"\r\nz\",1\r\n2,3\r\n", {"\"x \"\"y\"\"\r\nz\",1\r", "2,3\r"}},
        {"blank-separated", "\"r\n1\" 1 2\n3 4\n", {"\"r\n1\" 1 2", "3 4"}},
        {"inch marks", "5\",3\n6\",4\n", {"5\",3", "6\",4"}},
        {"a quote after text", "ab\"c,1\nd,2\n", {"ab\"c,1", "d,2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i <= c.stream.size(); ++i) {
            for (std::size_t j = i; j <= c.stream.size(); ++j) {
                const std::vector<std::string> texts{c.stream.substr(0, i), c.stream.substr(i, j - i), c.stream.substr(j)};
                std::vector<std::string> got;
                RowCarry carry;
                Rows rows;
                for (const std::string& t : texts) {
                    splitRows(t, carry, rows);
                    for (const std::string_view r : rows.rows)
                        got.emplace_back(r);
                }
                ASSERT_EQ(got, c.rows) << "cut at " << i << " and " << j;
            }
        }
    }
}

// A quote that never closes holds its row only up to the cap: the line that
// would pass it is dropped, named, and the quote's line is a row as written.
TEST(LiveRows, AQuoteThatNeverClosesCostsOneRowAtTheCap)
{
    RowCarry carry;
    carry.maxRow = 64;
    Rows rows;
    std::vector<std::uint64_t> tooLong, unclosed;
    std::vector<std::string> got;
    for (const std::string& t : std::vector<std::string>{"1,\"open\n", std::string(80, '2') + "\n", "3,4\n5,6\n"}) {
        splitRows(t, carry, rows);
        tooLong.insert(tooLong.end(), rows.tooLong.begin(), rows.tooLong.end());
        unclosed.insert(unclosed.end(), rows.unclosed.begin(), rows.unclosed.end());
        for (const std::string_view r : rows.rows)
            got.emplace_back(r);
    }
    EXPECT_EQ(tooLong, std::vector<std::uint64_t>{2});
    EXPECT_EQ(unclosed, std::vector<std::uint64_t>{1});
    EXPECT_EQ(got, (std::vector<std::string>{"1,\"open", "3,4", "5,6"}));
}

// An over-long unfinished row that holds an open quote is dropped, and the
// rows of the texts after it arrive.
TEST(LiveRows, TheTextsAfterAnOverLongRowWithAnOpenQuoteArrive)
{
    RowCarry carry;
    carry.maxRow = 64;
    EXPECT_EQ(rowsOf({"1,2\n7,\"" + std::string(100, 'a'), "\n3,4\n", "5,6\n"}, carry),
              (std::vector<std::string>{"1,2", "3,4", "5,6"}));
}

namespace {

// The rows, the lines named as dropped and those whose quote did not close,
// of a stream fed in the given pieces; the stream ends with the last piece
// when ends is set.
struct Split {
    std::vector<std::string> rows;
    std::vector<std::uint64_t> tooLong;
    std::vector<std::uint64_t> unclosed;
    bool operator==(const Split&) const = default;
};
Split splitPieces(const std::vector<std::string>& pieces, RowCarry carry, bool ends)
{
    Rows rows;
    Split out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        splitRows(pieces[i], carry, rows, ends && i + 1 == pieces.size());
        for (std::string_view r : rows.rows)
            out.rows.emplace_back(r);
        out.tooLong.insert(out.tooLong.end(), rows.tooLong.begin(), rows.tooLong.end());
        out.unclosed.insert(out.unclosed.end(), rows.unclosed.begin(), rows.unclosed.end());
        EXPECT_LE(carry.partial.size(), carry.maxRow);
        EXPECT_LE(carry.held.size(), carry.maxRow);
        EXPECT_LT(carry.heldLines, carry.maxJoined);
    }
    return out;
}

std::string show(const std::vector<std::string>& rows)
{
    std::string out;
    for (const std::string& r : rows)
        out += "[" + r + "]";
    return out;
}

void PrintTo(const Split& s, std::ostream* os)
{
    *os << "rows " << show(s.rows) << ", too long " << ::testing::PrintToString(s.tooLong) << ", unclosed "
        << ::testing::PrintToString(s.unclosed);
}

} // namespace

// A live link cannot wait for the end of its text to learn that a quote
// never closes: a row spans at most maxJoined lines and never takes in a
// "cmd:" line. A quote that has not closed by then was an ordinary
// character: its line is a row as written (as the file reader reads it at
// the end of a file), named, and the lines after it are rows again. A
// quoted field that closes in time keeps its line breaks. Every cut of the
// stream into three pieces gives the same rows.
TEST(LiveRows, AQuoteThatDoesNotCloseInTimeCostsAtMostItsRow)
{
    struct Case {
        const char* name;
        std::string stream;
        std::size_t maxJoined;
        std::size_t maxRow;
        bool ends;
        Split expected;
    };
    std::string twelve = "1,10\n5,\"never closed,50\n";
    std::vector<std::string> twelveRows{"1,10", "5,\"never closed,50"};
    for (int i = 6; i <= 15; ++i) {
        twelve += std::to_string(i) + "," + std::to_string(10 * i) + "\n";
        twelveRows.push_back(std::to_string(i) + "," + std::to_string(10 * i));
    }
    const Case cases[] = {
        {"the rows after an open quote", twelve, 8, 1024, false, {twelveRows, {}, {2}}},
        {"commands after an open quote", "5,\"never closed,50\ncmd: size?\ncmd: title?\ncmd: exit\n", 8, 64, false,
         {{"5,\"never closed,50", "cmd: size?", "cmd: title?", "cmd: exit"}, {}, {1}}},
        {"a command closes nothing", "a,\"x\ncmd: title: y\" z\nb,\"c\nd\",2\n", 8, 64, false,
         {{"a,\"x", "cmd: title: y\" z", "b,\"c\nd\",2"}, {}, {1}}},
        {"a command opens nothing", "cmd: message: \"hi\n1,2\n", 8, 64, false,
         {{"cmd: message: \"hi", "1,2"}, {}, {}}},
        {"seven quoted line breaks", "a,\"1\n2\n\n4\n5\n6\n7\n8\",1\nb,2\n", 8, 64, false,
         {{"a,\"1\n2\n\n4\n5\n6\n7\n8\",1", "b,2"}, {}, {}}},
        {"one line too many", "a,\"1\n2\n3\n4\n5\n6\n\n8\n9\",1\nb,2\n", 8, 64, false,
         {{"a,\"1", "2", "3", "4", "5", "6", "8", "9\",1", "b,2"}, {}, {1}}},
        // The lines after a quote that did not close are read again: one
        // of them may open a quote that closes.
        {"read again", "1,\"a\n2\n3\n4,\"b\n5\",50\n6\n", 3, 64, false,
         {{"1,\"a", "2", "3", "4,\"b\n5\",50", "6"}, {}, {1}}},
        {"the end of the stream", "1,10\n2,\"a\n3,30\n", 8, 64, true, {{"1,10", "2,\"a", "3,30"}, {}, {2}}},
        {"held until the stream ends", "1,10\n2,\"a\n3,30\n", 8, 64, false, {{"1,10"}, {}, {}}},
        // A row never passes the cap: the held lines go before it would.
        {"the cap", "1,\"abcdefgh\n2,20\n3\",3\n", 8, 16, false, {{"1,\"abcdefgh", "2,20", "3\",3"}, {}, {1}}},
        {"a line past the cap", "1,\"a\n2,20\n1234567890123456789\n3,30\n", 8, 16, false,
         {{"1,\"a", "2,20", "3,30"}, {3}, {1}}},
        {"joined within the cap", "1,\"abcdefgh\n2\",2\n", 8, 16, false, {{"1,\"abcdefgh\n2\",2"}, {}, {}}},
        {"never joined", "1,\"a\n2\",2\n", 1, 64, false, {{"1,\"a", "2\",2"}, {}, {1}}},
        {"a line as long as the cap", "1,\"abcdefghijklm\n2\",2\n", 8, 16, false,
         {{"1,\"abcdefghijklm", "2\",2"}, {}, {1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowCarry carry;
        carry.maxJoined = c.maxJoined;
        carry.maxRow = c.maxRow;
        const Split whole = splitPieces({c.stream}, carry, c.ends);
        EXPECT_EQ(whole.rows, c.expected.rows) << show(whole.rows);
        EXPECT_EQ(whole.tooLong, c.expected.tooLong);
        EXPECT_EQ(whole.unclosed, c.expected.unclosed);
        for (std::size_t i = 0; i <= c.stream.size(); ++i)
            for (std::size_t j = i; j <= c.stream.size(); ++j) {
                const Split got = splitPieces(
                    {c.stream.substr(0, i), c.stream.substr(i, j - i), c.stream.substr(j)}, carry, c.ends);
                ASSERT_EQ(got, c.expected) << "cut at " << i << " and " << j;
            }
    }
}

TEST(LiveCommands, WordsArgumentsAndDataRows)
{
    struct Case {
        const char* row;
        LinkCommand command;
        const char* argument;
    };
    const Case cases[] = {
        {"cmd:title? now", LinkCommand::TitleQuery, "now"},
        {"cmd: title: A \\n B", LinkCommand::Title, "A \\n B"},
        {"cmd: title:x", LinkCommand::None, ""},
        {"cmd:\t \tsize?", LinkCommand::SizeQuery, ""},
        {"cmd: clear everything", LinkCommand::Clear, "everything"},
        {"cmd: exit later", LinkCommand::Exit, "later"},
        {"cmd: addin: done", LinkCommand::AddinDone, ""},
        {"cmd: arguments: -x 1 -y 2", LinkCommand::Arguments, "-x 1 -y 2"},
        {"cmd: xlbl: Time", LinkCommand::XLabel, "Time"},
        {"cmd: ylbl:   Volts\r", LinkCommand::YLabel, "Volts\r"},
        {"cmd: domain: 1 2", LinkCommand::Domain, "1 2"},
        {"cmd: range: -1 1", LinkCommand::Range, "-1 1"},
        {"cmd: message: hello there", LinkCommand::Message, "hello there"},
        {"cmd: Clear", LinkCommand::None, ""},
        {"cmd: titles", LinkCommand::None, ""},
        {"CMD: clear", LinkCommand::None, ""},
        {"1 2", LinkCommand::None, ""},
    };
    for (const Case& c : cases) {
        const ParsedCommand p = parseLinkCommand(c.row);
        EXPECT_EQ(p.command, c.command) << c.row;
        if (c.command != LinkCommand::None) {
            EXPECT_EQ(p.argument, c.argument) << c.row;
        }
    }
}
