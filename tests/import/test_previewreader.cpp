// Reading the first lines of a file for a preview: the fields of a preview
// line, line ends, byte order marks, bounded lines, and files that are no
// text (missing, folders, binary, UTF-16, empty, a large sparse file).
#include "import/previewreader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include "support/files.h"
#include "support/qtprinters.h"

using kro::import::PreviewReader;
using kro::import::TextProblem;

namespace {

std::vector<std::string> linesOf(PreviewReader& reader)
{
    std::vector<std::string> lines;
    std::string line;
    while (reader.next(line))
        lines.push_back(line);
    return lines;
}

class Preview : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString write(const QString& name, const QByteArray& bytes) { return kro::test::writeFile(dir.filePath(name), bytes); }
    QTemporaryDir dir;
};

} // namespace

TEST(PreviewFields, SeparatorsApostrophesAndCarets)
{
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    } cases[] = {
        {"1,2;3 4", {"1", "2", "3", "4"}},
        {"1\t\t2 ,; 3", {"1", "2", "3"}},
        {"  leading and trailing  ", {"leading", "and", "trailing"}},
        {"a'b 7", {"a", "7"}},            // what follows an apostrophe in a field is dropped
        {"'a 2 3", {"", "2", "3"}},       // a field that begins with one stays empty but takes its column
        {"1'234.50 12'3' 4'", {"1'234.50", "12'3", "4"}}, // one between digits groups thousands
        {"x^2 y", {"x", "y"}},
        {"^a,b", {"", "b"}},
        {"1 2\r3", {"1", "2"}},           // a carriage return ends the field
        {"", {}},
        {" ,; ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kro::import::splitPreviewFields(c.line), c.fields) << c.line;
}

TEST(PreviewFields, LongFieldsKeep1023BytesWithoutSplittingACharacter)
{
    const std::string ascii(2000, 'a');
    EXPECT_EQ(kro::import::splitPreviewFields(ascii).at(0), std::string(1023, 'a'));
    // 511 two-byte characters fill 1022 bytes; the next would cross 1023.
    std::string wide;
    for (int i = 0; i < 600; ++i)
        wide += "\xC3\xA9";
    const std::string field = kro::import::splitPreviewFields(wide).at(0);
    EXPECT_EQ(field.size(), 1022u);
    EXPECT_EQ(QString::fromUtf8(field.data(), qsizetype(field.size())), QString(511, QChar(0xE9)));
}

TEST_F(Preview, LineEndsAndByteOrderMarks)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"lf", "a 1\nb 2\n", {"a 1", "b 2"}},
        {"crlf", "a 1\r\nb 2\r\n", {"a 1", "b 2"}},
        {"cr only", "a 1\rb 2\r", {"a 1", "b 2"}},
        {"no final line feed", "a 1\nb 2", {"a 1", "b 2"}},
        {"empty lines stay", "a\n\n\nb\n", {"a", "", "", "b"}},
        {"utf-8 mark", "\xEF\xBB\xBFx 1\n", {"x 1"}},
        // A line break inside quotes belongs to its line, as the loader reads it.
        {"quoted line break", "a,\"line one\nline two\",1.5\nb,plain,2.5\n",
         {"a,\"line one\nline two\",1.5", "b,plain,2.5"}},
        {"quoted CR LF", "a,\"x\r\ny\",1\r\nb,2\r\n", {"a,\"x\ny\",1", "b,2"}},
        {"quoted line breaks, no final line feed", "1,\"a\n\nb\"", {"1,\"a\n\nb\""}},
        {"inch marks", "5\",3\n6\",4\n", {"5\",3", "6\",4"}},
        {"a quote that never closes", "1,\"abc\n2,3\n4,5\n", {"1,\"abc", "2,3", "4,5"}},
        // A line that ends in a backslash of its own goes on with the next.
        {"continued lines", "1 2 \\\n 3 \\ \r\n 4\n5 6\n", {"1 2    3     4", "5 6"}},
        {"a backslash ending a word or a comment", "C:\\data\\\n# a \\\n1 2\n", {"C:\\data\\", "# a \\", "1 2"}},
    };
    for (const Case& c : cases) {
        PreviewReader reader;
        ASSERT_TRUE(reader.open(write(QStringLiteral("f.txt"), c.bytes))) << c.name;
        EXPECT_EQ(linesOf(reader), c.lines) << c.name;
        EXPECT_FALSE(reader.isEmpty()) << c.name;
    }
}

TEST_F(Preview, FilesThatAreNoTextAreRefusedWithAReason)
{
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    struct Case {
        QString path;
        TextProblem problem;
        const char* reasonPart;
    } cases[] = {
        {dir.filePath("missing.dat"), TextProblem::Missing, "does not exist"},
        {dir.filePath("folder"), TextProblem::Folder, "folder"},
        {write("binary.dat", QByteArray("\x01\x02\x00\x03 1 2\n", 9)), TextProblem::Binary, "binary"},
        {write("utf16le.txt", QByteArray("\xFF\xFE" "1\0 \0" "2\0\n\0", 10)), TextProblem::Utf16, "UTF-16"},
        {write("utf16be.txt", QByteArray("\xFE\xFF\0" "1\0 \0" "2\0\n", 10)), TextProblem::Utf16, "UTF-16"},
        // Without a byte order mark, as spreadsheet converters write it too.
        {write("utf16le-nomark.txt", QByteArray("1\0 \0" "2\0\n\0", 8)), TextProblem::Utf16, "UTF-16"},
        {write("utf16be-nomark.txt", QByteArray("\0" "1\0 \0" "2\0\n", 8)), TextProblem::Utf16, "UTF-16"},
    };
    for (const Case& c : cases) {
        PreviewReader reader;
        EXPECT_FALSE(reader.open(c.path)) << c.path.toStdString();
        EXPECT_EQ(reader.problem(), c.problem) << c.path.toStdString();
        EXPECT_TRUE(reader.reason().contains(QLatin1String(c.reasonPart))) << reader.reason().toStdString();
        std::string line;
        EXPECT_FALSE(reader.next(line));
    }

    PreviewReader empty;
    ASSERT_TRUE(empty.open(write("empty.dat", QByteArray())));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(linesOf(empty).empty());
}

TEST_F(Preview, ALongLineIsCutAndTheNextLineStillFollows)
{
    QByteArray bytes(int(PreviewReader::kMaxLineBytes) + 5000, 'x');
    bytes += "\nnext 1\n";
    PreviewReader reader;
    ASSERT_TRUE(reader.open(write("long.dat", bytes)));
    const auto lines = linesOf(reader);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(PreviewReader::kMaxLineBytes, 'x'));
    EXPECT_EQ(lines[1], "next 1");
}

TEST_F(Preview, TextBeforeAHoleOfNulBytesIsReadAndTheHoleEndsIt)
{
    // A sparse file of 1 GiB: three lines of text, then a hole. Only the text
    // before the hole is read, not the gigabyte of zeros after it.
    const QString path = write("sparse.dat", "1 10\n2 20\n3 30\n");
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), off_t(1) << 30), 0);
    PreviewReader reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(linesOf(reader), (std::vector<std::string>{"1 10", "2 20", "3 30"}));

    // A file that is all hole is binary.
    const QString hole = write("hole.dat", QByteArray());
    ASSERT_EQ(::truncate(QFile::encodeName(hole).constData(), off_t(1) << 30), 0);
    PreviewReader holeReader;
    EXPECT_FALSE(holeReader.open(hole));
    EXPECT_EQ(holeReader.problem(), TextProblem::Binary);
}

// The first guess of the import setup's Header: the line of the columns'
// names, as pandas (header=0) and R (read.table's header guess) take it for
// these tables, and no line where a title, a note or a row of the data
// stands there.
TEST(NamesLine, IsTheLineOfNamesAboveTheRowsOfNumbers)
{
    struct Case {
        const char* what;
        const char* text;
        long long line;
    };
    const Case cases[] = {
        {"names of a comma file", "name,city,x,y\nAlice,Paris,1.5,2\nBob,Oslo,2.5,3\n", 1},
        {"numbers alone", "1 2\n3 4\n5 6\n", 0},
        {"one column", "value\n1\n2\n", 1},
        {"R's print: no name over the row names", "   x  y\n1  1  2\n2  3  4\n", 1},
        {"names in quotes, decimal commas", "\"\";\"Wind\";\"Temp\"\n\"1\";7,4;67\n\"2\";8;72\n", 1},
        {"units under the names", "t,v\ns,V\n0,1\n1,2\n", 1},
        {"blank lines before the names", "\n\nt v\n0 1\n1 2\n", 3},
        {"a title holding a number above the names", "Sensor 7 log\ntime volts\n1 2\n3 4\n", 2},
        {"a title holding a number above bar rows",
         "Calibration of sensor 7\n| 2.0 | -0.75 | 0.12 |\n| 4.0 | -0.5  |      |\n| 6.0 | -0.25 | 0.14 |\n", 0},
        {"a title above bar rows", "Calibration data\n| 2.0 | -0.75 | 0.12 |\n| 4.0 | -0.5  |      |\n", 0},
        {"a note with more words than columns", "measured on the north bench\n1 2\n3 4\n", 0},
        {"psql's aligned output", " a | b \n---+---\n 1 | 2\n 3 | 4\n(2 rows)\n", 1},
        {"a box drawn above the names",
         "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90\n"
         "\xE2\x94\x82 a \xE2\x94\x82 b \xE2\x94\x82\n"
         "\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xBC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xA4\n"
         "\xE2\x94\x82 1 \xE2\x94\x82 2 \xE2\x94\x82\n"
         "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xB4\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98\n",
         2},
        {"names over rows of other separators", "h1;h2;h3;h4\n1, 2;3\t4\n5, 6;7\t8\n", 1},
        {"names between semicolons over rows between tabs", "time;volts;amps\n0.5\t1.25\t3\n1.0\t1.5\t4\n", 1},
        // As the header, this line would split the rows at blanks, and the
        // empty field of the first would move the 3 into column 2.
        {"names set apart by blanks over comma rows", "a b c\n1,,3\n4,5,6\n", 0},
        {"a text row among the numbers", "1 2\n3 4\nNA NA\n5 6\n", 0},
        {"text alone", "a b\nc d\n", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<long long, std::string>> lines;
        std::string_view rest(c.text);
        for (long long number = 1; !rest.empty(); ++number) {
            const std::size_t end = rest.find('\n');
            lines.emplace_back(number, std::string(rest.substr(0, end)));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        EXPECT_EQ(kro::import::namesLine(lines), c.line) << c.what;
    }
}
