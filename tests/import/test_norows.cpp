// Why a file gave no row, told from its lines: the lines -header and -skip
// pass over are all it has, it is empty, it holds only comments or the rules
// of a drawn table, or the regular expression matches none of its lines;
// nothing where its lines do not tell.
#include "import/norows.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/files.h"
#include "support/qtprinters.h"

namespace {

QByteArray numberedLines(int n)
{
    QByteArray text;
    for (int i = 1; i <= n; ++i)
        text += QByteArray::number(i) + " " + QByteArray::number(i * i) + "\n";
    return text;
}

} // namespace

TEST(NoRowReason, SaysWhyAFileGaveNoRowWhereItsLinesTell)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray text;
        int header; // as written: the header row's line, 0 for none
        int skip;
        const char* regex;
        const char* reason; // %1: the name shown
    } cases[] = {
        {"empty", "", 0, 0, "", "%1 is empty."},
        {"skip beyond the end", numberedLines(50), 0, 60, "", "-skip 60 passes over all 50 lines of %1."},
        {"skip to the end", numberedLines(50), 0, 50, "", "-skip 50 passes over all 50 lines of %1."},
        {"header beyond the end", numberedLines(50), 60, 0, "", "-header 60 passes over all 50 lines of %1."},
        {"header row last", numberedLines(50), 50, 0, "", "-header 50 passes over all 50 lines of %1."},
        {"header and skip", numberedLines(50), 10, 40, "", "-header 10 and -skip 40 pass over all 50 lines of %1."},
        {"one line", "1 2\n", 0, 3, "", "-skip 3 passes over the one line of %1."},
        {"rules", "+----+----+\n|---|---|\n-----\n=====\n", 0, 0, "", "%1 holds only the rules of a drawn table."},
        {"rules and comments", "# made by hand\n\n+----+----+\n", 0, 0, "",
         "%1 holds only the rules of a drawn table, comments and blank lines."},
        {"comments", "# a\n\n  \t\n# b\n", 0, 0, "", "%1 holds only comments and blank lines."},
        {"comments after skipped rows", "1 2\n3 4\n# end\n\n", 0, 2, "",
         "%1 holds only comments and blank lines after line 2."},
        {"a regex that matches no line", numberedLines(50), 0, 0, "(zzz)",
         "The regular expression \"(zzz)\" matches no line of %1."},
        {"a regex that matches only the header", "t v\n1 2\n3 4\n", 1, 0, "t.*",
         "The regular expression \"t.*\" matches no line of %1 after line 1."},
        // The parser's errors say why these gave no row.
        {"words", "no numbers\nat all\n", 0, 0, "", ""},
        {"rows", "1 2\n", 0, 0, "", ""},
        {"rules and a word", "+----+\nword\n", 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileObject source;
        source.m_file = kro::test::writeFile(dir.filePath(QString::fromLatin1(c.name) + ".dat"), c.text);
        source.m_header = c.header - 1;
        source.m_skip = c.skip;
        source.m_regex = QString::fromLatin1(c.regex);
        const QString reason = QString::fromLatin1(c.reason);
        EXPECT_EQ(kro::import::noRowReason(source, "shown.dat"),
                  reason.isEmpty() ? reason : reason.arg("shown.dat"));
    }
}

// A FIFO cannot be read a second time, nor a missing file at all: nothing
// is said of them, and a set stop flag ends the reading.
TEST(NoRowReason, OnlyARegularFileIsReadAgain)
{
    QTemporaryDir dir;
    FileObject source;
    source.m_file = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(source.m_file).constData(), 0600), 0);
    EXPECT_EQ(kro::import::noRowReason(source, "fifo"), QString());
    source.m_file = dir.filePath("missing.dat");
    EXPECT_EQ(kro::import::noRowReason(source, "missing.dat"), QString());
    source.m_file = kro::test::writeFile(dir.filePath("empty.dat"), "");
    const std::atomic<bool> stop{true};
    EXPECT_EQ(kro::import::noRowReason(source, "empty.dat", &stop), QString());
}
