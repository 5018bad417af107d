// The plot command's data-source options (FileOptionParser) and plot options
// (PlotOptionParser), on real files in a temporary folder.
#include "core/settings.h"
#include "import/fileoptionparser.h"
#include "import/plotoptionparser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

#include "support/qtprinters.h"
#include "support/test_env.h"

namespace {

// Fixture for the parser tests: each test gets its own temporary folder holding a.dat, b.dat,
// c.txt, xdat and a folder named sub.dat, and an empty settings store, so wildcard counts and
// default values depend only on what a test writes itself.
class OptionParsers : public ::testing::Test {
protected:
    // The store is cleared before anything else, because FileObject and PlotOptions take their
    // defaults from it when they are built.
    void SetUp() override
    {
        kro::test::clearSettingsStore();
        // Every path() below points into this folder, so nothing can go on if it could not be
        // made.
        ASSERT_TRUE(m_dir.isValid());
        // Each name is chosen for the wildcard test: "*.dat" matches a.dat and b.dat, "?.txt"
        // matches only c.txt, and "*dat" also matches xdat, which has no dot.
        for (const char* name : {"a.dat", "b.dat", "c.txt", "xdat"})
            touch(name);
        // A folder whose name matches "*.dat", so the pattern tests can show that directories are
        // not taken as sources.
        QDir(m_dir.path()).mkdir(QStringLiteral("sub.dat"));
    }
    // Cleared again on the way out so values written with writeSetting do not reach the defaults
    // of later tests.
    void TearDown() override { kro::test::clearSettingsStore(); }

    // Only joins the name to the folder; the file need not exist, as the "missing.dat" case relies
    // on.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Writes one data line of two columns; an ASSERT here ends only this helper, not the test that
    // called it.
    void touch(const QString& name)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1 2\n");
    }
    // Parses a command, expecting success.
    std::vector<FileObject> files(const QString& command)
    {
        // The status is checked before parse(): it reports whether the command text could be split
        // into words at all, as in TextThatCannotBeTokenised.
        FileOptionParser p(command);
        // The command is streamed into each failure message so a failing case inside a loop names
        // itself.
        EXPECT_EQ(p.status(), FileOptionParser::OK) << command.toStdString();
        EXPECT_TRUE(p.parse()) << command.toStdString() << ": " << p.errorText().toStdString();
        // Returned even when parse() failed, so callers check the size before indexing.
        return p.fileObjects();
    }
    // Expects parse() to fail and hands back its error text, which the tests compare word for
    // word.
    QString error(const QString& command)
    {
        FileOptionParser p(command);
        EXPECT_FALSE(p.parse()) << command.toStdString();
        return p.errorText();
    }

    // Removed together with its files when the fixture is destroyed, so each test starts from the
    // files SetUp made.
    QTemporaryDir m_dir;
};

// The expected text when an option has no usable value; aliases are joined with ';' as the parser
// names them, e.g. "-limitxmin;-xlimitmin".
QString noValidArguments(const char* aliases)
{
    return QStringLiteral("Parameter error: The %1 parameter was specified, but no valid arguments\nwere found. Please "
                          "correct the syntax and try again.")
        .arg(QLatin1String(aliases));
}

// Gathers the stored y columns, which are zero-based: "-y 2 3" gives {1, 2}.
std::vector<int> yColumnsOf(const FileObject& fo)
{
    std::vector<int> v;
    for (const YColumn& y : fo.m_yColumns)
        v.push_back(y.column);
    return v;
}

} // namespace

// indexOf compares without case from the given index and returns 0 for no match, which works
// because index 0, the command word, is never matched: "-x" from 0 finds "-X" at 3, from 4 finds
// nothing since "-xx" is a different word.
TEST(ArgumentList, IndexOfIgnoresCaseAndNeverMatchesTheCommandWord)
{
    const ArgumentList args(QStringList{"-x", "-f", "a", "-X", "-xx"});
    EXPECT_EQ(args.indexOf("-x", 0), 3);
    EXPECT_EQ(args.indexOf("-x", 4), 0);
    EXPECT_EQ(args.indexOf("-F", 1), 1);
    EXPECT_EQ(args.indexOf("-y", 1), 0);
}

// A FileObject built with no command takes its date format from the store and fixed defaults for
// the rest: x column 0 and y column 1 (the first two columns), -1 for no header and for -get.
TEST_F(OptionParsers, FileObjectDefaultsComeFromTheSettings)
{
    // Written before the FileObject is built, since the default is read at construction.
    writeSetting(QStringLiteral("dateformat"), "%d.%m.%Y");
    const FileObject fo;
    EXPECT_EQ(fo.m_dateFormat, QStringLiteral("%d.%m.%Y"));
    EXPECT_EQ(fo.m_timeFormat, QStringLiteral("%H:%M:%S%F"));
    EXPECT_EQ(fo.m_datetimeFormat, QStringLiteral("%Y-%m-%d %H:%M:%S%F"));
    EXPECT_EQ(fo.m_xColumn, 0);
    EXPECT_EQ(yColumnsOf(fo), std::vector<int>{1});
    EXPECT_EQ(fo.m_header, -1);
    EXPECT_EQ(fo.m_get, -1);
    EXPECT_TRUE(fo.m_append);
}

// With "-y 2 3 -y 4", each -y group goes to the next file in order, so a gets columns 2 and 3 and
// b gets 4; a single "-mult 10" repeats to every y column of every file.
TEST_F(OptionParsers, PerFileAndPerYValuesAreHandedOutInOrderAndTheLastRepeats)
{
    const QString a = path("a.dat"), b = path("b.dat");
    auto fs = files(QStringLiteral("kro -f %1 %2 -y 2 3 -y 4 -mult 10").arg(a, b));
    ASSERT_EQ(fs.size(), 2u);
    EXPECT_EQ(fs[0].m_file, a);
    EXPECT_EQ(yColumnsOf(fs[0]), (std::vector<int>{1, 2}));
    EXPECT_EQ(yColumnsOf(fs[1]), (std::vector<int>{3}));
    for (const auto& fo : fs)
        for (const YColumn& y : fo.m_yColumns)
            EXPECT_EQ(y.mul, 10);

    // Values within one option go to the y columns in order and the last one repeats: "-add 1 2"
    // over three columns gives 1, 2, 2; column numbers given from 1 are stored from 0 (-k 6 gives
    // 5).
    fs = files(QStringLiteral("kro -f %1 -y 2 3 4 -add 1 2 -div 4 -mody 3 -x 1 -k 6 -pntlbl 7").arg(a));
    std::vector<double> adds, divs, mods;
    for (const YColumn& y : fs[0].m_yColumns) {
        adds.push_back(y.add);
        divs.push_back(y.div);
        mods.push_back(y.mod);
    }
    EXPECT_EQ(adds, (std::vector<double>{1, 2, 2}));
    EXPECT_EQ(divs, (std::vector<double>{4, 4, 4}));
    EXPECT_EQ(mods, (std::vector<double>{3, 3, 3}));
    EXPECT_EQ(fs[0].m_xColumn, 0);
    EXPECT_EQ(fs[0].m_keyColumn, 5);
    EXPECT_EQ(fs[0].m_labelColumn, 6);

    // Two files, single-valued options: the second file takes the last value.
    fs = files(QStringLiteral("kro -f %1 %2 -skip 3 -get 10 20 30 -addx -5 -header").arg(a, b));
    // The one -skip value repeats to both files, while "-get 10 20 30" hands 10 to a and 20 to b
    // and leaves 30 unused.
    EXPECT_EQ(fs[0].m_skip, 3);
    EXPECT_EQ(fs[1].m_skip, 3);
    EXPECT_EQ(fs[0].m_get, 10);
    EXPECT_EQ(fs[1].m_get, 20);
    // "-5" is read as the value of -addx, not as an option; a bare -header stores 0, the first
    // line.
    EXPECT_EQ(fs[1].m_xScale.add, -5);
    EXPECT_EQ(fs[1].m_header, 0);
}

// Each case is appended to "kro -f a.dat" and checked by its own predicate, covering stored
// offsets, clamping and which of two conflicting options wins.
TEST_F(OptionParsers, OptionValuesAndTheirRanges)
{
    const QString a = path("a.dat");
    const struct {
        const char* options;
        std::function<bool(const FileObject&)> check;
    } cases[] = {
        {"-x 0", [](const FileObject& f) { return f.m_xColumn == -1; }},
        {"-x -3", [](const FileObject& f) { return f.m_xColumn == 0; }},
        {"-z 4", [](const FileObject& f) { return f.m_zColumn == 3; }},
        {"-header", [](const FileObject& f) { return f.m_header == 0; }},
        {"-header 3", [](const FileObject& f) { return f.m_header == 2; }},
        {"-header 0", [](const FileObject& f) { return f.m_header == -1; }},
        {"-get -1", [](const FileObject& f) { return f.m_get == -1; }},
        {"-get 5 -get -2", [](const FileObject& f) { return f.m_get == 5; }},
        {"-get -2", [](const FileObject& f) { return f.m_get == -1; }},
        {"-get 1e30", [](const FileObject& f) { return f.m_get == INT_MAX; }},
        {"-skip -1", [](const FileObject& f) { return f.m_skip == 0; }},
        {"-add 1 -addy 2", [](const FileObject& f) { return f.m_yColumns[0].add == 1; }},
        {"-addy 2 -add 1", [](const FileObject& f) { return f.m_yColumns[0].add == 1; }},
        {"-muly 3", [](const FileObject& f) { return f.m_yColumns[0].mul == 3; }},
        {"-mulx 3 -divx 2 -subx 1 -xmod 7", [](const FileObject& f) {
             // Mult, div, sub and mod of x land in the scale while add stays 0, as the XScale
             // braces state.
             return f.m_xScale == XScale{0, 1, 3, 2, 7};
         }},
        {"-mean", [](const FileObject& f) { return f.m_mean; }},
        {"-mean false", [](const FileObject& f) { return !f.m_mean; }},
        {"-mean FALSE", [](const FileObject& f) { return !f.m_mean; }},
        {"-mean 0", [](const FileObject& f) { return !f.m_mean; }},
        {"-mean yes", [](const FileObject& f) { return f.m_mean; }},
        {"-regex \"^a b.*$\"", [](const FileObject& f) { return f.m_regex == QStringLiteral("^a\\sb.*$"); }},
        {"-xlimitmin -2.5 -limitymax 7", [](const FileObject& f) {
             // Both spellings of a limit are read, and a limit not given keeps its set flag false.
             return f.m_limitSet[FileObject::X_MIN] && f.m_limits[FileObject::X_MIN] == -2.5
                 && f.m_limitSet[FileObject::Y_MAX] && f.m_limits[FileObject::Y_MAX] == 7
                 && !f.m_limitSet[FileObject::X_MAX];
         }},
        {"-date 1 -t 2 -x 5", [](const FileObject& f) {
             // Giving a date or time column switches x to X_FROM_DATETIME even though -x 5 was
             // written after it.
             return f.m_dateColumn == 0 && f.m_timeColumn == 1 && f.m_xColumn == FileObject::X_FROM_DATETIME;
         }},
        {"-dt 3 -dtformat %Y%m%d%H%M", [](const FileObject& f) {
             return f.m_datetimeColumn == 2 && f.m_datetimeFormat == QStringLiteral("%Y%m%d%H%M")
                 && f.m_xColumn == FileObject::X_FROM_DATETIME;
         }},
        {"-tformat \"%H:%M %p\"", [](const FileObject& f) { return f.m_timeFormat == QStringLiteral("%H:%M %p"); }},
    };
    // An ASSERT in this loop ends the whole test at the first case that yields a different number
    // of sources.
    for (const auto& c : cases) {
        const auto fs = files(QStringLiteral("kro -f %1 %2").arg(a, QLatin1String(c.options)));
        ASSERT_EQ(fs.size(), 1u) << c.options;
        EXPECT_TRUE(c.check(fs[0])) << c.options;
    }
}

// Covers wildcard expansion, names kept as written, "~/" and the unexpanded -F form.
TEST_F(OptionParsers, FileNamePatterns)
{
    // A wildcard expands to the matching regular files in path order;
    // directories are left out; every file takes its share of the options.
    auto fs = files(QStringLiteral("kro -f %1 -x 1 2").arg(path("*.dat")));
    // sub.dat also matches but is a folder, so only the two files remain.
    ASSERT_EQ(fs.size(), 2u);
    EXPECT_EQ(fs[0].m_file, path("a.dat"));
    EXPECT_EQ(fs[1].m_file, path("b.dat"));
    // "-x 1 2" gives a its first value and b its second, each stored from 0.
    EXPECT_EQ(fs[0].m_xColumn, 0);
    EXPECT_EQ(fs[1].m_xColumn, 1);

    // Patterns expand in the order written, so c.txt comes first and xdat, the last "*dat" match
    // in path order, is fourth.
    fs = files(QStringLiteral("kro -f %1 %2").arg(path("?.txt"), path("*dat")));
    ASSERT_EQ(fs.size(), 4u);
    EXPECT_EQ(fs[0].m_file, path("c.txt"));
    EXPECT_EQ(fs[3].m_file, path("xdat"));

    // A name without '*' is kept as written even when it does not exist, so
    // the options of the following files stay with them.
    fs = files(QStringLiteral("kro -f %1 %2 -y 3 4").arg(path("missing.dat"), path("b.dat")));
    ASSERT_EQ(fs.size(), 2u);
    EXPECT_EQ(fs[0].m_file, path("missing.dat"));
    EXPECT_EQ(yColumnsOf(fs[1]), (std::vector<int>{2, 3}));

    // "~/" is the home folder, with or without a wildcard.
    fs = files(QStringLiteral("kro -f ~/kro-none.dat ~/kro-none*.dat"));
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].m_file, QDir::home().filePath("kro-none.dat"));

    // "-F" is the option but its words are not expanded.
    fs = files(QStringLiteral("kro -F %1").arg(path("*.dat")));
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].m_file, path("*.dat"));

    // A pattern that matches nothing leaves -f with no value at all, which is an error rather than
    // an empty list.
    EXPECT_EQ(error(QStringLiteral("kro -f %1 -x 1").arg(path("*.none"))), noValidArguments("-f"));
}

// With -linked the source is named "...from pipe" whatever -f says, yet its options such as -x 2
// still apply.
TEST_F(OptionParsers, PipesAndScripts)
{
    auto fs = files(QStringLiteral("kro -linked -f %1 -x 2").arg(path("a.dat")));
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].m_file, QStringLiteral("...from pipe"));
    EXPECT_EQ(fs[0].m_xColumn, 1);

    // A script command parses without error and yields no sources; the words after the script name
    // are not taken as files.
    FileOptionParser script(QStringLiteral("kro -script run.krs 5 6"));
    EXPECT_TRUE(script.parse());
    EXPECT_TRUE(script.fileObjects().empty());
}

// Each command must fail with exactly this text; the parser reports one error per command.
TEST_F(OptionParsers, Errors)
{
    // The -mult cases show nan and inf are refused, and that "-mult -x 1" leaves -mult empty
    // because "-x" is read as the next option.
    const QString a = path("a.dat"), b = path("b.dat");
    const struct {
        QString command;
        QString error;
    } cases[] = {
        {"kro -x 1", "Parameter error: No input source (file or pipe) was specified."},
        {"kro -f", noValidArguments("-f")},
        {QStringLiteral("kro -f %1 -limitxmin").arg(a), noValidArguments("-limitxmin;-xlimitmin")},
        {QStringLiteral("kro -f %1 -xlimitmin abc").arg(a), noValidArguments("-limitxmin;-xlimitmin")},
        {QStringLiteral("kro -f %1 -xlimitmin nan").arg(a), noValidArguments("-limitxmin;-xlimitmin")},
        {QStringLiteral("kro -f %1 -mult inf").arg(a), noValidArguments("-mult;-multy;-mul;-muly")},
        {QStringLiteral("kro -f %1 -mult -x 1").arg(a), noValidArguments("-mult;-multy;-mul;-muly")},
        {QStringLiteral("kro -f %1 -y 0").arg(a),
         "Parameter error: The -y parameter was given the column 0. Columns are numbered from 1."},
        {QStringLiteral("kro -f %1 -dt 1 -d 2").arg(a),
         "Parameter error: If you specify a date and/or time column you cannot also specify a date-time column, and "
         "vice-vera.\nPlease use either -dt OR -d and/or -t."},
        // A column past what any data line can hold, in every role.
        {QStringLiteral("kro -f %1 -t 211111111").arg(a),
         "Parameter error: Column 211111111 is past the last column a data line can hold (33554432). Please correct "
         "the column number and try again."},
        {QStringLiteral("kro -f %1 %2 -y 2 -y 2 33554433").arg(a, b),
         "Parameter error: Column 33554433 is past the last column a data line can hold (33554432). Please correct "
         "the column number and try again."},
        {QStringLiteral("kro -f %1 -x 1 -y 2 -k 40000000").arg(a),
         "Parameter error: Column 40000000 is past the last column a data line can hold (33554432). Please correct "
         "the column number and try again."},
        // Every source is checked, not only the first.
        {QStringLiteral("kro -f %1 %2 -dt 0 1 -t 0 2").arg(a, b),
         "Parameter error: If you specify a date and/or time column you cannot also specify a date-time column, and "
         "vice-vera.\nPlease use either -dt OR -d and/or -t."},
    };
    // The column cases check the limit in three roles (-t, a later -y group for the second file,
    // -k); the last case conflicts only in the second file's values, so the check must reach past
    // the first source.
    for (const auto& c : cases)
        EXPECT_EQ(error(c.command), c.error) << c.command.toStdString();
}

// The limit itself is accepted and stored from 0; one more, 33554433, is refused in Errors.
TEST_F(OptionParsers, TheLastColumnALineCanHoldIsAccepted)
{
    const auto fs = files(QStringLiteral("kro -f %1 -x 1 -y 33554432").arg(path("a.dat")));
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].m_yColumns.front().column, 33554431);
}

// A lone surrogate cannot be turned into 8-bit text: the source parser reports BAD_TEXT, and the
// plot parser reports it too yet still parses, leaving the title at its default.
TEST_F(OptionParsers, TextThatCannotBeTokenised)
{
    // A lone surrogate does not survive the conversion to 8-bit text.
    FileOptionParser p(QStringLiteral("kro -f a") + QChar(0xD800));
    EXPECT_EQ(p.status(), FileOptionParser::BAD_TEXT);
    PlotOptionParser q(QStringLiteral("kro -title ") + QChar(0xD800));
    EXPECT_EQ(q.status(), PlotOptionParser::BAD_TEXT);
    EXPECT_TRUE(q.parse());
    EXPECT_EQ(q.options().title, QStringLiteral("Default Title"));
    // UTF-8 file names are fine.
    touch(QStringLiteral("mesure_été.dat"));
    auto fs = files(QStringLiteral("kro -f %1").arg(path("mesure_*")));
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].m_file, path(QStringLiteral("mesure_été.dat")));
}

// Stored settings give the defaults and the command overrides them, but only where the tests below
// show it.
TEST_F(OptionParsers, PlotOptionsOverrideTheSettings)
{
    writeSetting(QStringLiteral("xoffset"), "true");
    writeSetting(QStringLiteral("yoffset"), "true");
    writeSetting(QStringLiteral("noline"), "true");
    writeSetting(QStringLiteral("title"), "Stored");
    // "-title -x" takes "-x" as the title; "-hmarker 1 2 x 3" stops reading at "x", so 3 is not a
    // marker.
    PlotOptionParser p(QStringLiteral("kro -f a.dat -title -x -pnt -legend a b -legend c -hmarker 1 2 x 3 "
                                      "-domain 1 5 -legendpos TOP -granh 0.5 -o out.txt -merge -1stdiff -3d"));
    ASSERT_TRUE(p.parse());
    const PlotOptions& o = p.options();
    // Nothing in this command draws a warning, so any listed here would show a misread option.
    EXPECT_TRUE(p.warnings().isEmpty()) << p.warnings().join('|').toStdString();
    EXPECT_EQ(o.title, QStringLiteral("-x"));
    EXPECT_TRUE(o.pnts);
    EXPECT_TRUE(o.xoffset) << "a stored xoffset counts";
    EXPECT_FALSE(o.yoffset) << "a stored yoffset does not";
    EXPECT_TRUE(o.noline) << "a command cannot switch a flag off";
    EXPECT_EQ(o.legend, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(o.hmarkers, (std::vector<double>{1, 2}));
    EXPECT_TRUE(o.domainSet);
    EXPECT_EQ(o.domainMin, 1);
    EXPECT_EQ(o.domainMax, 5);
    EXPECT_FALSE(o.rangeSet);
    // The legend position is stored in lower case whatever was typed, and an unset granv stays -1.
    EXPECT_EQ(o.legendpos, QStringLiteral("top"));
    EXPECT_EQ(o.granh, 0.5);
    EXPECT_EQ(o.granv, -1);
    EXPECT_EQ(o.outputFile, QStringLiteral("out.txt"));
    EXPECT_TRUE(o.merge && o.firstDiff && o.threeD);
    EXPECT_FALSE(o.append || o.bar || o.linked);

    // With no -title the stored one is used, and an output file that was not given stays a null
    // string.
    PlotOptionParser plain(QStringLiteral("kro -f a.dat"));
    plain.parse();
    EXPECT_EQ(plain.options().title, QStringLiteral("Stored"));
    EXPECT_TRUE(plain.options().outputFile.isNull());
}

// Plot options never make parse() fail: each problem adds a warning and parsing goes on, so
// several warnings come out in command order.
TEST_F(OptionParsers, PlotOptionWarnings)
{
    const QString w = QStringLiteral("Parameter warning: ");
    const struct {
        const char* command;
        QStringList warnings;
    } cases[] = {
        {"kro -height abc", {w + "The -height parameter requires a valid integer."}},
        {"kro -height", {w + "The -height parameter is missing a value."}},
        {"kro -xlabel", {w + "The -xlbl;-xlabel parameter requires a label."}},
        {"kro -domain 1", {w + "The -domain;-spanx parameter requires two values."}},
        {"kro -spanx", {w + "The -domain;-spanx parameter requires two values."}},
        {"kro -domain 1 x", {w + "The -domain;-spanx parameter requires two valid values."}},
        {"kro -domain nan 5", {w + "The -domain;-spanx parameter requires two valid values."}},
        {"kro -range 5 inf", {w + "The -range;-spany parameter requires two valid values."}},
        // Ends without width between them, or high end first, make no view,
        // as "spanx 3 3" and "spanx 3 -3" make none; ends no double holds
        // neither.
        {"kro -domain 3 3", {w + "The -domain;-spanx parameter requires two values, the first below the second."}},
        {"kro -spany -0 0", {w + "The -range;-spany parameter requires two values, the first below the second."}},
        {"kro -domain 3 -3", {w + "The -domain;-spanx parameter requires two values, the first below the second."}},
        {"kro -domain 1e400 5", {w + "The -domain;-spanx parameter requires two finite numbers: 1e400 is beyond the "
                                     "doubles (a number is 0 or from 4.94066e-324 to 1.79769e+308 in size)."}},
        {"kro -domain 0x10 5", {w + "The -domain;-spanx parameter requires two valid values."}},
        {"kro -domain 1,,5 -title T", {w + "The -domain;-spanx parameter requires two valid values."}},
        {"kro -domain 0.5, 5", {}},
        {"kro -domain 0.5,5 -range 1 , 2", {}},
        {"kro -hmarker nan", {w + "The -hmarker parameter requires a valid value."}},
        {"kro -barfloor -inf", {w + "The -barfloor parameter requires a valid value."}},
        {"kro -barfloor x", {w + "The -barfloor parameter requires a valid value."}},
        {"kro -legendpos middle", {w + "The -legendpos parameter must be followed with top, bottom, left, right, or off."}},
        {"kro -hmarker x", {w + "The -hmarker parameter requires a valid value."}},
        {"kro -vmarker 1 -marker", {}},
        {"kro -marker", {w + "The -vmarker;-marker parameter is missing a value."}},
        {"kro -legend", {w + "The -legend parameter requires at least one legend entry."}},
        {"kro -f a.dat -height abc -domain 1 -legendpos middle",
         {w + "The -height parameter requires a valid integer.",
          w + "The -domain;-spanx parameter requires two valid values.",
          w + "The -legendpos parameter must be followed with top, bottom, left, right, or off."}},
    };
    // Every case must parse and give exactly its warnings, none where the list is empty.
    for (const auto& c : cases) {
        PlotOptionParser p(QString::fromLatin1(c.command));
        EXPECT_TRUE(p.parse());
        EXPECT_EQ(p.warnings(), c.warnings) << c.command;
    }
    // With a cleared store the refused height keeps 0, and the half-read domain is not marked as
    // set.
    PlotOptionParser p(QStringLiteral("kro -height abc -domain 1 x"));
    p.parse();
    EXPECT_EQ(p.options().height, 0) << "a field with a problem keeps its stored value";
    EXPECT_FALSE(p.options().domainSet);
}

// A range option reads its two numbers as the span commands read theirs,
// written in one, two or three words; the words it read are its values.
TEST_F(OptionParsers, RangesAreReadAsTheSpanCommandsReadThem)
{
    // A range is read in one, two or three words: "0.5 5", "0.5, 5", "0.5,5" and "0.5 ,5" all give
    // 0.5 to 5, and a trailing comma is allowed; ".5", a quoted pair, three numbers and high end
    // first are refused.
    const struct {
        const char* command;
        bool given;
        double min;
        double max;
    } cases[] = {
        {"kro -domain 0.5 5 -title T", true, 0.5, 5},     {"kro -domain 0.5, 5 -title T", true, 0.5, 5},
        {"kro -domain 0.5,5 -title T", true, 0.5, 5},     {"kro -domain 0.5 ,5 -title T", true, 0.5, 5},
        {"kro -domain -5 , -1 -title T", true, -5, -1},   {"kro -domain -5, -1,", true, -5, -1},
        {"kro -domain 5, -1 -title T", false, 0, 0},      {"kro -domain 1 -title T", false, 0, 0},
        {"kro -domain 1,5,7 -title T", false, 0, 0},      {"kro -domain .5 5", false, 0, 0},
        {"kro -domain \"1 5\"", false, 0, 0},         {"kro -domain 1 5 7", false, 0, 0},
        {"kro -domain 1 5 ,7", false, 0, 0},
    };
    for (const auto& c : cases) {
        PlotOptionParser p(QString::fromLatin1(c.command));
        p.parse();
        const PlotOptions& o = p.options();
        EXPECT_EQ(o.domainSet, c.given) << c.command;
        // A warning comes exactly when the range is refused, so both checks must agree.
        EXPECT_EQ(p.warnings().isEmpty(), c.given) << c.command;
        if (c.given) {
            EXPECT_EQ(o.domainMin, c.min) << c.command;
            EXPECT_EQ(o.domainMax, c.max) << c.command;
        }
        // Where -title follows, it must still be read, which shows the range took no more words
        // than its own.
        if (QByteArray(c.command).contains("-title")) {
            EXPECT_EQ(o.title, QStringLiteral("T")) << c.command;
        }
        // Words left over by a refused range, such as "7" or ",7", count as its values, so none is
        // named as unknown.
        EXPECT_TRUE(p.unknownOptions().isEmpty()) << c.command << ": " << p.unknownOptions().join(' ').toStdString();
    }
}

// The numbers of the plot options are read as every command reads them: one
// below the smallest normal double as Python's float() reads it (its
// values here), and one no double holds refused in the words of the
// commands ("hmark 1, 1e-400" places no marker), never taken as an option.
TEST_F(OptionParsers, NumbersAreReadAsTheCommandsReadThem)
{
    // The common tail of every message about a number no double holds.
    const QString beyond = QStringLiteral(
        " is beyond the doubles (a number is 0 or from 4.94066e-324 to 1.79769e+308 in size).");
    const QString w = QStringLiteral("Parameter warning: ");
    // The largest double is the barfloor left untouched, so it marks that no floor was given.
    const double autoFloor = std::numeric_limits<double>::max();
    const struct {
        const char* command;
        std::vector<double> hmarkers;
        double barfloor;
        QStringList warnings;
    } cases[] = {
        {"kro -hmarker 1e-310 -barfloor -4.9e-324", {0x0.012688b70e62bp-1022}, -0x0.0000000000001p-1022, {}},
        {"kro -hmarker 1 0.000000001e-300 1e-308",
         {1, 0x0.0b8157268fdafp-1022, 0x0.730d67819e8d2p-1022},
         autoFloor,
         {}},
        {"kro -hmarker 1e-400", {}, autoFloor, {w + "The -hmarker parameter requires finite numbers: 1e-400" + beyond}},
        {"kro -hmarker 1 -1e999 -title T", {}, autoFloor,
         {w + "The -hmarker parameter requires finite numbers: -1e999" + beyond}},
        {"kro -barfloor 1e999", {}, autoFloor,
         {w + "The -barfloor parameter requires a finite number: 1e999" + beyond}},
        {"kro -barfloor -1e-400 -hmarker 2", {2}, autoFloor,
         {w + "The -barfloor parameter requires a finite number: -1e-400" + beyond}},
    };
    // A refused number drops the whole option: "-hmarker 1 -1e999" keeps no marker at all, not
    // even 1.
    for (const auto& c : cases) {
        PlotOptionParser p(QString::fromLatin1(c.command));
        p.parse();
        EXPECT_EQ(p.warnings(), c.warnings) << c.command;
        EXPECT_EQ(p.options().hmarkers, c.hmarkers) << c.command;
        EXPECT_EQ(p.options().barfloor, c.barfloor) << c.command;
        EXPECT_TRUE(p.unknownOptions().isEmpty()) << c.command << ": " << p.unknownOptions().join(' ').toStdString();
    }

    // The numbers of the data sources alike.
    const std::vector<FileObject> read =
        files(QStringLiteral("kro -f %1 -y 2 -mult 1e-310 -addx -4.9e-324").arg(path("a.dat")));
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].m_yColumns.size(), 1u);
    EXPECT_EQ(read[0].m_yColumns[0].mul, 0x0.012688b70e62bp-1022);
    EXPECT_EQ(read[0].m_xScale.add, -0x0.0000000000001p-1022);
    const struct {
        const char* option;
        const char* aliases;
        const char* word;
    } refused[] = {
        {"-mult 2 1e999", "-mult;-multy;-mul;-muly", "1e999"},
        {"-xlimitmin 1e-400", "-limitxmin;-xlimitmin", "1e-400"},
        // Not a bare -header.
        {"-header 1e999", "-header", "1e999"},
    };
    // On the source side such a number is an error, not a warning, and "-header 1e999" is read as
    // a header value rather than as a bare -header.
    for (const auto& r : refused)
        EXPECT_EQ(error(QStringLiteral("kro -f %1 %2").arg(path("a.dat"), r.option)),
                  QStringLiteral("Parameter error: The %1 parameter requires finite numbers: %2")
                          .arg(r.aliases, r.word) + beyond)
            << r.option;
}

// A word where an option would stand that no option of the plot command
// reads is named; the values of options are not, however they look.
TEST_F(OptionParsers, WordsNoOptionReadsAreNamed)
{
    // Only words standing where an option should are named: option names are matched without case,
    // values that look like options are not named, and a repeated unknown word is named each time.
    const struct {
        const char* command;
        QStringList unknown;
    } cases[] = {
        {"kro -f a.dat -x 1 -y 2 -titel Hello -png", {"-titel", "-png"}},
        {"kro -F a.dat -X 1 -Y 2 -TITLE T -Bar -LOGXY", {}},
        {"kro -f a.dat -title -png -xlbl -x -ylabel -q -o -out.txt -legendpos -left", {}},
        {"kro -f a.dat -domain -5 -1e3 -hmarker -1 -2.5 -add -3 -mult -0.5 -divx -2", {}},
        {"kro -f a.dat -3d -bluescale -1stdiff -expr_only -h -? -dt 1 -dtformat %Y -k 2 -pntlbl 3", {}},
        {"kro -f a.dat -expr C1*2 -C1 -legend a b -c", {"-C1", "-c"}},
        {"kro -f a.dat -nan -inf -- -", {"-nan", "-inf", "--", "-"}},
        {"kro -f a.dat -titel A -titel B", {"-titel", "-titel"}},
        {"kro -linked -x 1 -y 2 -slide 5 -merge -pnts", {}},
        {"kro -script run.krs -anything -goes", {}},
    };
    // The list must match in order; after -script every word belongs to the script and none is
    // named.
    for (const auto& c : cases) {
        PlotOptionParser p(QString::fromLatin1(c.command));
        p.parse();
        EXPECT_EQ(p.unknownOptions(), c.unknown) << c.command;
    }
}

// The line width, point radius and font sizes keep to the ranges the settings
// page gives them: a value past them is refused with a warning, and the
// stored one stays (a width near the largest int wrapped the drawing's
// arithmetic, a radius of 2^30 wrapped to 1, a font of a million points took
// half a minute to lay out).
TEST_F(OptionParsers, SizesOutsideTheirRangesAreRefused)
{
    // Values set apart from the defaults so that a refused option shows that the stored value was
    // kept.
    writeSetting(QStringLiteral("linewidth"), QVariant(3));
    writeSetting(QStringLiteral("pntrad"), QVariant(7));
    for (const char* key : {"tickfontsize", "titlefontsize", "xaxisfontsize", "yaxisfontsize"})
        writeSetting(QString::fromLatin1(key), QVariant(12));
    // Filled with the option and its range; each case expects exactly this one warning.
    const QString w = QStringLiteral("Parameter warning: The %1 parameter requires an integer from %2 to %3.");
    struct Case {
        const char* option;
        const char* value;
        // A pointer to the member lets one loop read whichever field the case is about.
        int PlotOptions::*field;
        int lowest, highest;
        int stored;
    };
    const Case cases[] = {
        {"-linewidth", "2147483647", &PlotOptions::linewidth, 0, 80, 3},
        {"-linewidth", "81", &PlotOptions::linewidth, 0, 80, 3},
        {"-linewidth", "-1", &PlotOptions::linewidth, 0, 80, 3},
        {"-pntrad", "1073741824", &PlotOptions::pntrad, 1, 100, 7},
        {"-pntrad", "101", &PlotOptions::pntrad, 1, 100, 7},
        {"-pntrad", "0", &PlotOptions::pntrad, 1, 100, 7},
        {"-tickfontsize", "1000000", &PlotOptions::tickfontsize, 4, 100, 12},
        {"-tickfontsize", "3", &PlotOptions::tickfontsize, 4, 100, 12},
        {"-titlefontsize", "101", &PlotOptions::titlefontsize, 4, 100, 12},
        {"-xaxisfontsize", "2147483647", &PlotOptions::xaxisfontsize, 4, 100, 12},
        {"-yaxisfontsize", "0", &PlotOptions::yaxisfontsize, 4, 100, 12},
    };
    // For each case the value past the range is refused and both ends of the range are then
    // accepted.
    for (const Case& c : cases) {
        const QString command = QStringLiteral("kro -f a.dat %1 %2").arg(QLatin1String(c.option), QLatin1String(c.value));
        SCOPED_TRACE(command.toStdString());
        PlotOptionParser refused(command);
        refused.parse();
        EXPECT_EQ(refused.warnings(), QStringList{w.arg(QLatin1String(c.option)).arg(c.lowest).arg(c.highest)});
        // The stored value stays when the command's value is refused.
        EXPECT_EQ(refused.options().*c.field, c.stored);
        // Both ends of the range are taken.
        for (const int edge : {c.lowest, c.highest}) {
            PlotOptionParser taken(QStringLiteral("kro -f a.dat %1 %2").arg(QLatin1String(c.option)).arg(edge));
            taken.parse();
            EXPECT_TRUE(taken.warnings().isEmpty()) << taken.warnings().join('|').toStdString();
            // Each end of the range is stored exactly as given, with no warning.
            EXPECT_EQ(taken.options().*c.field, edge);
        }
    }
}
