/*
 * Tests the text-producing helpers of the GUI: user messages by kind and verbose mode, the
 * status-bar text, statistic reports, the expansion of "now-" command-line arguments into modified
 * Julian dates, the initial window rectangle and directory listings. Most tests are table-driven.
 * Each row holds the inputs and the exact string or rectangle expected, and a loop checks every
 * row, streaming the row's input as failure context. The verbose flag and the working folder are
 * process-wide state, so the tests set them and restore the earlier values afterwards.
 */
#include <gtest/gtest.h>

#include "support/qtprinters.h"

#include <QDir>
#include <QTemporaryDir>
#include <QDateTime>
#include <QLocale>

#include "core/curvedata.h"
#include "core/messages.h"
#include "gui/startup.h"
#include "gui/windowgeometry.h"
#include "gui/windowtexts.h"
#include "support/files.h"

namespace {
struct VerboseGuard {
    // Member initialisers run before the constructor body, so saved holds the flag as it was
    // before setVerbose(on), and the destructor puts that value back even when an expectation in
    // the loop fails.
    bool saved = kro::isVerbose();
    explicit VerboseGuard(bool on) { kro::setVerbose(on); }
    ~VerboseGuard() { kro::setVerbose(saved); }
};
} // namespace

TEST(MessageSink, PrefixAndIndentByKindAndVerboseMode)
{
    struct Row {
        ZEVOVE::TYPE type;
        bool verbose;
        const char* text;
        const char* shown;  // nullptr: nothing shown
    };
    // With verbose off, INFO and WARNING give a null string, and with it on they get "(verbose)"
    // in the prefix. Continuation lines are indented by the prefix's width: "Error: " is 7
    // characters, so "second" follows 7 spaces, and "Bug: " gives 5. The value cast from 3 is
    // shown as the bare text.
    const Row rows[] = {
        {ZEVOVE::INFO, false, "loaded", nullptr},
        {ZEVOVE::WARNING, false, "careful", nullptr},
        {ZEVOVE::INFO, true, "Plot cleared.", "Info (verbose): Plot cleared."},
        {ZEVOVE::WARNING, true, "a\nb", "Warning (verbose): a\n                   b"},
        {ZEVOVE::ERROR, false, "first\nsecond", "Error: first\n       second"},
        {ZEVOVE::CRITICAL, false, "x", "Critical: x"},
        {ZEVOVE::BUG, false, "x\ny\nz", "Bug: x\n     y\n     z"},
        {ZEVOVE::TYPE(3), false, "odd", "odd"},
    };
    for (const Row& r : rows) {
        VerboseGuard guard(r.verbose);
        // A suppressed message is a null QString, not merely an empty one, so the check uses
        // isNull.
        const QString out = formatUserMessage(r.type, r.text);
        if (r.shown)
            EXPECT_EQ(out, QString::fromUtf8(r.shown)) << r.text;
        else
            EXPECT_TRUE(out.isNull()) << r.text;
    }
}

TEST(StatusBar, RateOnlyForLivePlotsMemoryInMegabytes)
{
    // A negative rate drops the points/second part. Memory is divided by 1024 * 1024 and shown to
    // three decimals: 3 * 1048576 + 524288 bytes is 3.5, giving "3.500".
    EXPECT_EQ(statusBarRightText(-1.0, 3LL * 1024 * 1024 + 512 * 1024), "Avail memory: 3.500 MB");
    EXPECT_EQ(statusBarRightText(0.0, 1024 * 1024), "0.0 points/second   Avail memory: 1.000 MB");
    // The rate has one decimal, so 1234.56 rounds to 1234.6. Zero bytes still prints 0.000, and a
    // negative rate with negative memory gives an empty text.
    EXPECT_EQ(statusBarRightText(1234.56, 0), "1234.6 points/second   Avail memory: 0.000 MB");
    EXPECT_EQ(statusBarRightText(-1.0, -1), "");
}

TEST(StatisticReport, CurvePartAndTwentyDigits)
{
    // ALL_CURVES leaves out the "of" part. One index prints as C plus index + 1, and several are
    // braced and comma-separated.
    EXPECT_EQ(statisticReport("Max", 'y', {ALL_CURVES}, 2.5), "Max(y): 2.5");
    EXPECT_EQ(statisticReport("Max", 'y', {1}, 2.5), "Max(y) of C2: 2.5");
    // Values are printed with 20 significant digits and no trailing zeros, so 2.5 stays "2.5"
    // while 0.1 shows its binary double's digits. The per-curve form writes one newline-terminated
    // line per pair.
    EXPECT_EQ(statisticReport("Mean", 'x', {0, 1, 2}, 0.1), "Mean(x) of {C1, C2, C3}: 0.10000000000000000555");
    EXPECT_EQ(perCurveStatisticReport("Stdev", 'y', {{0, 1.0}, {3, 0.5}}), "Stdev(y) of C1: 1\nStdev(y) of C4: 0.5\n");
}

TEST(Startup, NowArgumentsBecomeModifiedJulianDates)
{
    // With this value each expected result is now minus the argument's number at six decimals,
    // e.g. now-1.5 gives 60000.25 - 1.5 = 59998.750000.
    const double now = 60000.25;
    struct Row {
        const char* arg;
        const char* out;
    };
    // Only "now-" followed by a number, as a command line reads numbers,
    // is a time stamp, and only a count of days back to a date with a
    // calendar text (0001-01-01 is MJD -678575); every other text stays as
    // written.
    const Row rows[] = {
        {"now-1.5", "59998.750000"},
        {"NOW-2", "59998.250000"},
        {"Now-1e1", "59990.250000"},
        {"now-0", "60000.250000"},
        {"now-1.", "59999.250000"},
        {"now-738575.25", "-678575.000000"},
        {"now-738575.5", "now-738575.5"},
        {"now--0.75", "now--0.75"},
        {"now--3", "now--3"},
        {"now-1e308", "now-1e308"},
        {"now-1e6", "now-1e6"},
        {"xnow-2", "xnow-2"},
        {"now-abc", "now-abc"},
        {"now-", "now-"},
        {"now-2x", "now-2x"},
        {"now-1 ", "now-1 "},
        {"now-1,5", "now-1,5"},
        {"now-.5", "now-.5"},
        {"now-inf", "now-inf"},
        {"now-1e400", "now-1e400"},
        {"now-now-1", "now-now-1"},
        {"Snow-depth know-how", "Snow-depth know-how"},
        {"snow-1", "snow-1"},
        {"-f", "-f"},
        {"Data.DAT", "Data.DAT"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(kro::expandNowArgument(r.arg, now), r.out) << r.arg;

    // expandNowArguments rewrites the list in place. Only the element that is a whole now-
    // argument changes, and the path and the file name with a blank are kept.
    QStringList args{"/usr/bin/now-1", "-f", "now-1", "My File.dat"};
    kro::expandNowArguments(args, now);
    EXPECT_EQ(args, QStringList({"/usr/bin/now-1", "-f", "59999.250000", "My File.dat"}));
}

// An argument naming an existing file is kept as written, even one whose text would otherwise
// expand.
TEST(Startup, ArgumentsNamingExistingFilesAreNotTimeStamps)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("snow-depth.dat");
    kro::test::writeFile(file);
    EXPECT_EQ(kro::expandNowArgument(file, 60000.0), file);
    const QString named = dir.filePath("now-1");
    kro::test::writeFile(named);
    EXPECT_EQ(kro::expandNowArgument(named, 60000.0), named);
    const QString saved = QDir::currentPath();
    // The working folder is process-wide, so it is set here to make the bare name "now-1" resolve
    // to the file and is restored at the end.
    QDir::setCurrent(dir.path());
    EXPECT_EQ(kro::expandNowArgument("now-1", 60000.0), "now-1") << "a file of that name in the working folder";
    // No file is named now-2, so it expands: 60000 - 2 = 59998.000000.
    EXPECT_EQ(kro::expandNowArgument("now-2", 60000.0), "59998.000000");
    QDir::setCurrent(saved);
}

TEST(Startup, VersionTexts)
{
    // Only the fixed prefixes and the newline are checked, since the rest depends on the build.
    EXPECT_TRUE(kro::versionString().startsWith("Version (Linux): "));
    EXPECT_TRUE(kro::buildDateString().startsWith("Build date: "));
    EXPECT_TRUE(kro::buildDateString().endsWith("\n"));
}

TEST(WindowGeometry, RequestedSizeKeptInsideTheDesktop)
{
    const QRect desk(0, 0, 1280, 1024);
    struct Row {
        QPoint pos;
        int w0, h0;
        QRect out;
    };
    // In the first row 700 + 800 = 1500 passes 1280, so x becomes 1280 - 800 = 470. A zero width
    // or height gives 4/5 of the desktop both ways: 1024 and 819 (819.2 truncated). In the last
    // row y becomes 714, 10 less than 1024 - 300.
    const Row rows[] = {
        {{700, 100}, 800, 600, {470, 100, 800, 600}},  // moved left to fit
        {{50, 60}, 2000, 600, {5, 60, 1280, 600}},     // too wide: full width at x 5
        {{50, 60}, 0, 600, {50, 60, 1024, 819}},       // 4/5 of the desktop both ways
        {{50, 60}, 700, 0, {50, 60, 1024, 819}},
        {{0, 0}, 400, 300, {5, 30, 400, 300}},         // never above 5, 30
        {{100, 800}, 400, 300, {100, 714, 400, 300}},  // moved up to fit
    };
    for (const Row& r : rows)
        EXPECT_EQ(initialWindowGeometry(r.pos, desk, r.w0, r.h0), r.out) << r.w0 << "x" << r.h0;
}

TEST(DirectoryListing, ShortFormInRowsOfThreeLongFormWithSizes)
{
    std::vector<SCUtilities::FileInfo> entries;
    for (const char* name : {"a", "bb", "ccc", "d", "e", "f", "g"}) {
        SCUtilities::FileInfo e;
        e.name = name;
        e.permissions = 0644;
        e.size = 12;
        e.lastWriteTime = 315626635;  // 1980-01-02 02:03:55 UTC
        entries.push_back(e);
    }
    // In the short form each name is padded to five characters here, except the third of a row.
    // Rows of three are joined by newlines, and the last, incomplete row keeps its padding.
    EXPECT_EQ(directoryListing(entries, false), "a    bb   ccc\nd    e    f\ng    ");
    entries.resize(2);
    entries[1].isDirectory = true;
    entries[1].permissions = 0755;
    entries[1].size = 0;
    // An entry with error set shows question marks for its permissions and its error text,
    // left-justified to 24, where the time would be.
    entries[0].permissions = 0xFFFF;
    entries[0].error = true;
    entries[0].errorText = "Permission denied";
    const QStringList lines = directoryListing(entries, true).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "?????????? " + QString(" 12 ") + QString("Permission denied").leftJustified(24) + " a");
    // The time is local time in the C locale, so the expected text does not depend on the
    // machine's language settings.
    const QString time = QLocale::c().toString(QDateTime::fromSecsSinceEpoch(315626635).toLocalTime(),
                                               "ddd MMM dd hh:mm:ss yyyy");
    EXPECT_EQ(lines[1], "drwxr-xr-x   0 " + time + " bb");
    EXPECT_EQ(time.size(), 24);
    // The listing ends each entry with a newline, so two entries split into three parts, the last
    // one empty.
    EXPECT_EQ(lines[2], "");
}
