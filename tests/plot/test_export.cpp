// Saving curve data as text: number formats, separators, the two layouts of
// the save-data page, the plot's own save, and files that cannot be written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <functional>


#include "core/settings.h"
#include "plot/curvetext.h"
#include "plot_fixture.h"
#include "plot_signals.h"
#include "support/filesizelimit.h"
#include "support/prompts.h"
#include "support/scratchmount.h"
#include "support/plotprobe.h"

using namespace plottest;

namespace {

// Gives back the file's bytes as Latin-1 text, or the marker "<missing>" when the file cannot be
// opened, so a comparison with expected text fails showing that marker rather than an empty
// string.
QString read(const QString& path)
{
    QFile f(path);
    // A path that does not exist ends up here, which lets tests check that a failed save left no
    // file behind.
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return QString::fromLatin1(f.readAll());
}

// Replaces the file's contents with the given bytes; used to plant a "precious" older file that a
// failed save must leave as it was.
void write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test goes
    // on and its later checks will then fail.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Each test starts from the same state: the comma separator, and a plot holding two points at
// index 0 and three at index 2, which the messages call C1 and C3 and writeCurveFiles addresses as
// ids 1 and 3.
struct ExportTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Set before the plot is made, so the plot starts with a comma separator even if an
        // earlier test changed the setting.
        writeSetting("ofs", QString("comma"));
        p = makePlot();
        // Index 1 is left empty, so id 2 names a curve that does not exist, which the
        // missing-curve test relies on.
        p->setCurveData(0, curveOf({{1, 10}, {2, 20}}), false);
        p->setCurveData(2, curveOf({{3, 30}, {4, 40}, {5, 50}}), false);
        // Built last, from the finished plot; members are destroyed in reverse order, so these
        // reports go before the plot and the temporary folder is removed last.
        reports = std::make_unique<Reports>(*p);
    }
    // Puts the separator back so a test that switches it, such as the side-by-side one to tab,
    // does not change the next test's expected text.
    void TearDown() override { writeSetting("ofs", QString("comma")); }
    // Every file a test writes lives in the temporary folder, which is deleted with the fixture.
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::unique_ptr<Plotter> p;
    std::unique_ptr<Reports> reports;
};

// Answers the single/multiple question with a button.
std::function<int(QDialog*)> press(const QString& button)
{
    // The button text is captured by value because the answer runs later, after press has
    // returned.
    return [button](QDialog* d) {
        // Answers for dialogs other than message boxes are ignored and only return 0.
        auto* box = dynamic_cast<QMessageBox*>(d);
        if (!box)
            return 0;
        // Every button whose text matches is clicked; the return value is 0 whatever was found.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button)
                b->click();
        return 0;
    };
}

} // namespace

// x with 15 decimals and y with 15 significant digits as the C library
// writes them ("%.15f", "%.15g") wherever that text reads back as the same
// double; else the shortest text that does.
TEST(CurveText, NumberFormats)
{
    // Each case pairs an x and a y with the exact cell appendCell must write, separator included.
    struct Case {
        double x, y;
        const char* text;
    };
    // E.g. 1e-20 printed with "%.15f" is all zeros and reads back as 0, so the shortest text
    // "1e-20" is written; 1.0/3 with "%.15g" gives fifteen 3s, which reads back as another double,
    // so a sixteenth digit is added.
    const Case cases[] = {
        {12.5, 0.000012345, "12.500000000000000,1.2345e-05"},
        {-1, 1e15, "-1.000000000000000,1e+15"},
        {0, 123456789012345.0, "0.000000000000000,123456789012345"},
        {3, -0.5, "3.000000000000000,-0.5"},
        {2, 0.1, "2.000000000000000,0.1"},
        {-0.0, -0.0, "-0.000000000000000,-0"},
        {59000.123456789, 1e-300, "59000.123456788998737,1e-300"},
        // Digits added where the layout's would read back as another number.
        {1e-20, 0.0001, "1e-20,0.0001"},
        {1.23456789e-10, 1.0 / 3, "1.23456789e-10,0.3333333333333333"},
        {0.10000000000000002, 4.3342700424735715e21, "0.10000000000000002,4.3342700424735715e+21"},
        {-1.0000000000000002, 1.7976931348623157e308, "-1.0000000000000002,1.7976931348623157e+308"},
        {2, 123456789.12345679, "2.000000000000000,123456789.12345679"},
        // A subnormal y keeps 15 digits where they read back, though fewer would.
        {1, 4.1065018653923e-310, "1.000000000000000,4.10650186539232e-310"},
        {5e-324, 5e-324, "5e-324,4.94065645841247e-324"},
    };
    // appendCell writes x, the separator, then y, with no line end.
    for (const Case& c : cases) {
        std::string out;
        curvetext::appendCell(out, c.x, c.y, ",");
        EXPECT_EQ(out, c.text);
    }

    // Random doubles of every magnitude: the C library's text where it reads
    // back as the value, else a text of at most 17 significant digits that
    // does; a y in the layout of the C library's text.
    std::mt19937_64 bits(7);
    // Counts values whose C library text already reads back exactly, to show the exact-match
    // branch below is really exercised.
    int kept = 0;
    for (int i = 0; i < 200000; ++i) {
        // Raw 64-bit patterns taken as doubles cover every exponent, subnormals, both zeros, and
        // also NaNs and infinities.
        const std::uint64_t b = bits();
        double v = 0;
        std::memcpy(&v, &b, sizeof v);
        // On odd steps the value is rebuilt as a 53-bit fraction in [0, 1) scaled by 2 to a power
        // from -32 to 31, the range where fixed notation keeps significant digits.
        if (i % 2)
            v = std::ldexp(double(b >> 11) * 0x1p-53, int(b % 64) - 32); // within 2^-32 ... 2^32
        // NaN and infinity patterns have no text that reads back to the same bits, so they are
        // skipped.
        if (!std::isfinite(v))
            continue;
        // Each value is checked once as an x ("%.15f", appendX) and once as a y ("%.15g",
        // appendY).
        for (const char* format : {"%.15f", "%.15g"}) {
            std::string out;
            (format[4] == 'f' ? curvetext::appendX : curvetext::appendY)(out, v);
            // 400 characters hold "%.15f" of the largest double: 309 integer digits, a point and
            // 15 decimals.
            char printed[400];
            std::snprintf(printed, sizeof printed, format, v);
            // The written text must always read back to exactly the same bits; memcmp also tells
            // -0 from 0, which == would not.
            const double back = std::strtod(out.c_str(), nullptr);
            ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << out << " for " << printed;
            const double printedBack = std::strtod(printed, nullptr);
            // Where the C library's text reads back exactly, the output must be that text
            // character for character.
            if (std::memcmp(&printedBack, &v, sizeof v) == 0) {
                ASSERT_EQ(out, printed);
                ++kept;
            } else {
                // Otherwise only the mantissa before any exponent counts: sign and point are
                // dropped, then leading zeros, so 0.10000000000000002 counts 17 digits.
                std::string digits = out.substr(0, out.find('e'));
                std::erase_if(digits, [](char ch) { return ch < '0' || ch > '9'; });
                digits.erase(0, digits.find_first_not_of('0'));
                ASSERT_LE(digits.size(), 17u) << out << " for " << printed;
                // For y, exponent notation must appear exactly when "%.15g" used it, so a y keeps
                // the C library's layout.
                if (format[4] == 'g') {
                    ASSERT_EQ(std::strchr(printed, 'e') == nullptr, out.find('e') == std::string::npos)
                        << out << " for " << printed;
                }
            }
        }
    }
    // Of 200000 steps at most all are counted, so this demands that more than half take the
    // exact-text branch.
    EXPECT_GT(kept, 100000);
}

// The ofs word picks the column separator, whatever its case: "TAB" and "Tab" both give a tab, "|"
// is used as it stands and an empty word gives a comma.
TEST(CurveText, Separators)
{
    struct Case {
        const char* word;
        const char* sep;
    };
    for (const Case& c : {Case{"comma", ","}, Case{"Semicolon", ";"}, Case{"SPACE", " "}, Case{"TAB", "\t"},
                          Case{"Tab", "\t"}, Case{"|", "|"}, Case{"", ","}})
        EXPECT_EQ(curvetext::separatorFromOfs(c.word), c.sep) << c.word;
}

// With flags 2 and two curves in one file, their rows follow one another and each row ends with
// the curve's name.
TEST_F(ExportTest, CurvesOneAfterAnotherInOneFile)
{
    const QString out = path("both.txt");
    // The empty header string writes no header line.
    p->writeCurveFiles(2, {{1, out}, {3, out}}, QString());
    EXPECT_EQ(read(out), "1.000000000000000,10,C1\n2.000000000000000,20,C1\n"
                         "3.000000000000000,30,C3\n4.000000000000000,40,C3\n5.000000000000000,50,C3\n");
    EXPECT_EQ(reports->lines, (QStringList{QString("Info: C1 data written to: \"%1\"").arg(out),
                                           QString("Info: C3 data written to: \"%1\"").arg(out)}));
    // Beside the text line per curve, a typed INFO report gives the point count, here 3 for C3.
    EXPECT_TRUE(reports->has(ZEVOVE::INFO, QString("3 points from curve C3 data written to: \"%1\"").arg(out)));

    // One curve in one file: no curve column; a header once at the top.
    p->writeCurveFiles(3, {{1, out}}, "my header");
    EXPECT_EQ(read(out), "my header\n1.000000000000000,10\n2.000000000000000,20\n");
    // Two curves with a header still give one header line, so the count of "h\n" is 1.
    p->writeCurveFiles(3, {{1, out}, {3, out}}, "h");
    EXPECT_TRUE(read(out).startsWith("h\n1.000000000000000,10,C1\n"));
    EXPECT_EQ(read(out).count("h\n"), 1);
    // Writing over a file that exists raises a typed warning rather than refusing.
    EXPECT_TRUE(reports->has(ZEVOVE::WARNING, QString("File \"%1\" already exists. It will be overwritten.").arg(out)));
}

// Flags 4 puts the curves in columns, pairing rows by position; where the shorter curve runs out
// its columns are filled with "-----------".
TEST_F(ExportTest, CurvesSideBySide)
{
    writeSetting("ofs", QString("tab"));
    const QString out = path("side.txt");
    // The tab set above separates every cell, and no curve column is written.
    p->writeCurveFiles(4, {{1, out}, {3, out}}, QString());
    EXPECT_EQ(read(out), "1.000000000000000\t10\t3.000000000000000\t30\n"
                         "2.000000000000000\t20\t4.000000000000000\t40\n"
                         "-----------\t-----------\t5.000000000000000\t50\n");
    // One report line per curve, as in the sequential layout.
    EXPECT_EQ(reports->lines.size(), 2);

    // Separate files each hold their own curve's rows.
    p->writeCurveFiles(5, {{1, path("a.txt")}, {3, path("b.txt")}}, "head");
    EXPECT_EQ(read(path("a.txt")), "head\n1.000000000000000\t10\n2.000000000000000\t20\n");
    EXPECT_EQ(read(path("b.txt")).count('\n'), 4);
}

// Asking for a curve that does not exist reports it twice, as a text line and as a typed ERROR,
// and leaves that curve's file untouched while the other curves are still saved.
TEST_F(ExportTest, MissingCurvesAreReportedAndTheirFilesLeftAlone)
{
    const QString kept = path("kept.txt");
    write(kept, "precious\n");
    const QString out = path("out.txt");
    p->writeCurveFiles(2, {{1, out}, {2, kept}}, QString());
    EXPECT_TRUE(reports->lines.contains("Error: Could not save curve C2. Curve does not exist."));
    EXPECT_TRUE(reports->has(ZEVOVE::ERROR, "Invalid parameter. C2 does not exist."));
    EXPECT_EQ(read(kept), "precious\n");
    EXPECT_TRUE(read(out).startsWith("1.000000000000000,10,C1\n"));

    reports->clear();
    // With only missing curves nothing is written at all and a single line is reported.
    p->writeCurveFiles(4, {{9, kept}}, QString());
    EXPECT_EQ(read(kept), "precious\n");
    EXPECT_EQ(reports->lines, QStringList{"Error: Could not save curve C9. Curve does not exist."});
}

// A path whose folder does not exist gives an open error naming the system's reason, and no
// success line, in both layouts, while the other curve is still saved to its own file.
TEST_F(ExportTest, FilesThatCannotBeWrittenReportNoSuccess)
{
    const QString bad = path("no/such/folder/x.txt");
    const QString error1 =
        QString("Error: Could not open \"%1\" for output (No such file or directory). Curve C1 will not be saved.")
            .arg(bad);
    for (int flags : {2, 4}) {
        reports->clear();
        p->writeCurveFiles(flags, {{1, bad}, {3, path("fine.txt")}}, QString());
        EXPECT_TRUE(reports->lines.contains(error1)) << flags;
        EXPECT_FALSE(reports->lines.contains(QString("Info: C1 data written to: \"%1\"").arg(bad))) << flags;
        EXPECT_TRUE(reports->lines.contains(QString("Info: C3 data written to: \"%1\"").arg(path("fine.txt")))) << flags;
    }

    reports->clear();
    // The plot's own save appends ".dat" to the name, so the error names "x.txt.dat".
    p->saveData(bad);
    EXPECT_TRUE(reports->lines.contains(
        QString("Error: Could not open \"%1.dat\" for output (No such file or directory). Curve C1 will not be saved.")
            .arg(bad)));
    EXPECT_FALSE(reports->lines.join('|').contains("Data written"));
    // The failure must not leave the plot's message overlay behind.
    EXPECT_FALSE(p->messageOverlay()) << "the overlay is gone";
}

// A save into a folder where an earlier save was killed midway names what
// it left there, once, and leaves it; the data are saved as always.
TEST_F(ExportTest, ASaveNamesWhatAKilledSaveLeftInItsFolder)
{
    // A file named like an unfinished save of old.dat stands in the folder before any save.
    const QString left = path("old.dat.part-abcDEF");
    write(left, "1.000000000000000,1");
    for (const bool second : {false, true}) {
        reports->clear();
        // The second pass saves under another name into the same folder.
        p->saveData(path(second ? "again" : "out"));
        const QStringList warnings = reports->lines.filter("Unfinished files");
        // Only the first save by this plot warns; the second save into the same folder stays
        // silent.
        ASSERT_EQ(warnings.size(), second ? 0 : 1) << reports->lines.join('|').toStdString();
        if (!second) {
            // The warning ends with the folder, then the leftover names, one per indented line.
            EXPECT_TRUE(warnings[0].endsWith(dir.path() + "\n         Remove them when they are not needed:\n"
                                                          "         old.dat.part-abcDEF"))
                << warnings[0].toStdString();
        }
        // The warning does not stop the save: the last line still reports success.
        EXPECT_TRUE(reports->lines.last().startsWith("Info: Data written to: "));
    }
    // The leftover file is never removed or changed.
    EXPECT_EQ(read(left), "1.000000000000000,1");
}

TEST_F(ExportTest, NothingToSaveOrNoPath)
{
    // An empty list of curves and paths is refused with a single line before anything else.
    p->writeCurveFiles(2, {}, QString());
    EXPECT_EQ(reports->lines, QStringList{"Error: No save path was set."});
    auto empty = makePlot();
    Reports r(*empty);
    // A plot with no curves reports that there is nothing to save, both from writeCurveFiles and
    // from saveData.
    empty->writeCurveFiles(2, {{1, path("x")}}, QString());
    empty->saveData(path("x"));
    EXPECT_EQ(r.lines, (QStringList{"Info: There is no data to save.", "Info: There is no data to save."}));
}

TEST_F(ExportTest, SaveDataToAGivenPath)
{
    const QString base = path("out");
    // saveData writes every curve into one file, adding ".dat", and marks each row with the
    // curve's index, 0 or 2, not its C name.
    p->saveData(base);
    EXPECT_EQ(read(base + ".dat"), "1.000000000000000,10,0\n2.000000000000000,20,0\n"
                                   "3.000000000000000,30,2\n4.000000000000000,40,2\n5.000000000000000,50,2\n");
    EXPECT_EQ(reports->lines, QStringList{QString("Info: Data written to: %1.dat").arg(base)});
    // The file written is also kept as the plot's output path.
    EXPECT_EQ(PlotProbe::outputPath(p), base + ".dat");

    // One curve: no id column; a name already ending in .dat is kept.
    p->removeCurve(2);
    p->saveData(base + ".dat");
    EXPECT_EQ(read(base + ".dat"), "1.000000000000000,10\n2.000000000000000,20\n");
}

TEST_F(ExportTest, SaveDataAsks)
{
    // Scripted answers are used in order: first the single/multiple question, then one file dialog
    // per curve.
    kro::test::ScriptedPrompts prompts;
    // Multiple files: one dialog per curve; the chosen filter's extension.
    prompts->answerDialog(press("Multiple"));
    // "first" gets the chosen filter's ".dat" added, while "second.dat" keeps its name.
    prompts->answerSaveFile(path("first"));
    prompts->answerSaveFile(path("second.dat"));
    p->saveData();
    EXPECT_EQ(read(path("first.dat")), "1.000000000000000,10\n2.000000000000000,20\n");
    EXPECT_EQ(read(path("second.dat")).count('\n'), 3);
    // These lines give the path without quotes, unlike writeCurveFiles' lines.
    EXPECT_EQ(reports->lines, (QStringList{QString("Info: C1 data written to: %1").arg(path("first.dat")),
                                           QString("Info: C3 data written to: %1").arg(path("second.dat"))}));
    ASSERT_GE(prompts->asked().size(), 3u);
    // Prompt 0 is the question box, so prompt 1 is the file dialog for C1.
    EXPECT_EQ(prompts->asked()[1].title, "Enter filename for C1");

    // Single file, dialog cancelled: nothing written.
    reports->clear();
    prompts->answerDialog(press("Single"));
    // An empty file name means the dialog was cancelled.
    prompts->answerSaveFile(QString());
    p->saveData();
    // The cancel arrives only as a typed INFO report; no text line is added.
    EXPECT_TRUE(reports->has(ZEVOVE::INFO, "Save canceled."));
    EXPECT_TRUE(reports->lines.isEmpty());

    // Closing the question box (Escape, or its window's close button) ends
    // the operation without a file dialog or a message.
    for (const char* how : {"escape", "close"}) {
        reports->clear();
        bool closed = false;
        // This answer shows the real box and closes it as a user would, then returns its result,
        // so the plot sees a rejected question.
        prompts->answerDialog([&](QDialog* d) {
            QObject::connect(d, &QDialog::finished, [&] { closed = true; });
            d->show();
            if (QLatin1String(how) == QLatin1String("escape"))
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
            return d->result();
        });
        const std::size_t asked = prompts->asked().size();
        p->saveData();
        EXPECT_TRUE(closed) << how;
        // Only the question itself is added to the prompts asked: no file dialog follows it.
        EXPECT_EQ(prompts->asked().size(), asked + 1) << how << ": no file dialog after the question";
        // Neither typed reports nor text lines come from closing the question.
        EXPECT_TRUE(reports->typed.empty()) << how;
        EXPECT_TRUE(reports->lines.isEmpty()) << how;
    }
}

using kro::test::FileSizeLimit;

TEST_F(ExportTest, AFailedWriteKeepsWhatTheFileHeld)
{
    // 20000 points give far more text than the limit lets through.
    CurveData many;
    // 20000 rows of text far exceed the 64 KB limit set below, so each save fails midway.
    for (int i = 0; i < 20000; ++i)
        many.append(i, i * 0.5);
    // Replaces C1 for every case below; C3 keeps its three points.
    p->setCurveData(0, std::move(many), false);
    const QString out = path("precious.txt");
    struct Case {
        const char* what;
        std::function<void()> save;
        QString error;
    };
    const Case cases[] = {
        {"one after another", [&] { p->writeCurveFiles(2, {{1, out}, {3, out}}, QString()); },
         QString("Error: Could not write \"%1\" (File too large). Curve C1 was not saved.").arg(out)},
        {"side by side", [&] { p->writeCurveFiles(4, {{1, out}, {3, out}}, QString()); },
         QString("Error: Could not write \"%1\" (File too large). Curve C3 was not saved.").arg(out)},
        {"the plot's own save", [&] { p->saveData(out); },
         QString("Error: Could not write \"%1.dat\" (File too large). The data were not saved.").arg(out)},
        {"the plot's own save, one file per curve",
         [&] {
             kro::test::ScriptedPrompts prompts;
             prompts->answerDialog(press("Multiple"));
             prompts->answerSaveFile(out);
             // The empty name cancels C3's file, so only C1's write meets the limit.
             prompts->answerSaveFile(QString()); // C3 not saved
             p->saveData();
         },
         QString("Error: Could not write \"%1.dat\" (File too large). Curve C1 was not saved.").arg(out)},
    };
    for (const Case& c : cases) {
        // Both possible targets are reset to the same older text before each case.
        write(out, "precious\n");
        write(out + ".dat", "precious\n");
        reports->clear();
        {
            // The limit lasts only for this block, so the checks below read and list files without
            // it.
            FileSizeLimit limit(64 * 1024);
            c.save();
        }
        EXPECT_EQ(read(out), "precious\n") << c.what;
        EXPECT_EQ(read(out + ".dat"), "precious\n") << c.what;
        // The error names the curve that was being written when the limit was hit, C1 in the
        // sequential layout and C3 side by side.
        EXPECT_TRUE(reports->lines.contains(c.error)) << c.what << ": " << reports->lines.join('|').toStdString();
        EXPECT_FALSE(reports->lines.join('|').contains("written to")) << c.what;
        // Only out and out.dat may be in the folder: a failed save leaves no temporary file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << c.what << ": no temporary file is left";
    }
}

// Two spellings of one path are taken as one file, so the curves share it as columns instead of
// the second overwriting the first.
TEST_F(ExportTest, TwoPathsOfOneFileShareIt)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const QString plain = path("one.txt");
    const QString roundabout = path("sub/../one.txt");
    p->writeCurveFiles(4, {{1, plain}, {3, roundabout}}, QString());
    EXPECT_EQ(read(plain), "1.000000000000000,10,3.000000000000000,30\n"
                           "2.000000000000000,20,4.000000000000000,40\n"
                           "-----------,-----------,5.000000000000000,50\n");
    p->writeCurveFiles(2, {{1, plain}, {3, roundabout}}, "h");
    // With flags 2 and a header the shared file holds 1 header line plus 2 and 3 rows, 6 lines.
    EXPECT_EQ(read(plain).count('\n'), 6) << "one header and both curves";
    EXPECT_TRUE(read(plain).startsWith("h\n1.000000000000000,10,C1\n"));
}

TEST_F(ExportTest, AReplacedFileKeepsItsPermissionsAndLinksAndAReadOnlyFileIsNotReplaced)
{
    const QString shared = path("shared.txt");
    write(shared, "old\n");
    // Permissions other than the usual ones let the check tell kept permissions from a fresh
    // file's.
    const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup |
                       QFile::ReadOther;
    QFile::setPermissions(shared, perms);
    p->writeCurveFiles(2, {{1, shared}}, QString());
    EXPECT_TRUE(read(shared).startsWith("1.000000000000000,10\n"));
    // Replacing the contents keeps the permissions the file had.
    EXPECT_EQ(QFile::permissions(shared), perms);

    // A link stays a link; the file it points to receives the data.
    const QString link = path("link.txt");
    ASSERT_TRUE(QFile::link(shared, link));
    // Writing through the link keeps the link and puts C3's rows into the file it points to.
    p->writeCurveFiles(2, {{3, link}}, QString());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(read(shared).startsWith("3.000000000000000,30\n"));

    // Read-only for whoever runs the test: root too (an immutable file, or
    // a read-only mount of it).
    const QString locked = path("locked.txt");
    write(locked, "precious\n");
    // The test is skipped when this process cannot make the file read-only.
    kro::test::LockedFile lock(locked);
    if (!lock.ok())
        GTEST_SKIP() << "cannot make a file read-only for this process: " << lock.error().toStdString();
    p->writeCurveFiles(2, {{1, locked}}, QString());
    EXPECT_EQ(read(locked), "precious\n");
    // The error gives the system's reason that the lock reports, and the file keeps its contents.
    EXPECT_TRUE(reports->lines.contains(
        QString("Error: Could not open \"%1\" for output (%2). Curve C1 will not be saved.").arg(locked, lock.reason())))
        << reports->lines.join('|').toStdString();
}

// The plot's own save (the "-o" export) on a disk that is full or cannot be
// written: the message gives the system's reason, the older file stays as
// it was and no temporary file is left. A little text stays in the write
// buffer until the end, where only the final flush meets the full disk.
TEST_F(ExportTest, ASaveThatFailsSaysWhyAndKeepsTheOlderFile)
{
    CurveData many;
    for (int i = 0; i < 20000; ++i)
        many.append(i, i * 0.5);
    // The negative values cannot be byte counts, so they mark the two disks that are not filled to
    // a size.
    enum : qint64 { ReadOnly = -1, Thin = -2 };
    struct Case {
        const char* what;
        // A Thin disk takes every write and refuses only the final flush.
        qint64 bytesFree; // or ReadOnly, or Thin: a disk that takes every write and refuses the flush
        bool manyPoints;
        const char* error;
    };
    const Case cases[] = {
        {"full, little text", 0, false, "Error: Could not write \"%1\" (No space left on device). The data were not saved."},
        {"full, much text", 0, true, "Error: Could not write \"%1\" (No space left on device). The data were not saved."},
        {"8 KB free", 8192, true, "Error: Could not write \"%1\" (No space left on device). The data were not saved."},
        {"read-only", ReadOnly, false,
         "Error: Could not open \"%1\" for output (Read-only file system). Curve C1 will not be saved."},
        {"the flush refused", Thin, false,
         "Error: Could not write \"%1\" (No space left on device). The data were not saved."},
    };
    // Thin disks that cannot be made are gathered here, so the other cases still run and the skip
    // is reported at the end.
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop, so each case's disk is removed before the next case makes its
        // own.
        std::unique_ptr<kro::test::ScratchMount> disk;
        std::unique_ptr<kro::test::ThinDisk> thin;
        QString folder;
        if (c.bytesFree == Thin) {
            thin = std::make_unique<kro::test::ThinDisk>(path("thin"));
            if (!thin->ok()) {
                skipped += std::string(c.what) + ": " + thin->error().toStdString() + "\n";
                continue;
            }
            folder = thin->path();
        } else {
            disk = std::make_unique<kro::test::ScratchMount>(path("disk"), QStringLiteral("size=256k"));
            // A scratch disk that cannot be made skips the whole test at once.
            if (!disk->ok())
                GTEST_SKIP() << disk->error().toStdString();
            folder = disk->path();
        }
        const QString out = QDir(folder).filePath("out.dat");
        write(out, "precious\n");
        // Small or large data per case: "full, little text" checks a failure that only the final
        // flush meets.
        p->setCurveData(0, c.manyPoints ? many : curveOf({{1, 10}, {2, 20}}), false);
        // Fills the disk, leaves the given bytes free, or makes it read-only, after the older file
        // was written.
        ASSERT_TRUE(thin                      ? thin->exhaust()
                    : c.bytesFree == ReadOnly ? disk->makeReadOnly()
                                              : disk->fillLeaving(c.bytesFree));
        reports->clear();
        p->saveData(out);
        // The path fills %1 in the expected message.
        const QString said = QString(c.error).arg(out);
        // Older kernels give a refused flush as an I/O error.
        EXPECT_TRUE(reports->lines.contains(said) ||
                    (thin && reports->lines.contains(QString(said).replace("No space left on device",
                                                                           "Input/output error"))))
            << reports->lines.join('|').toStdString();
        EXPECT_FALSE(reports->lines.join('|').contains("written to")) << reports->lines.join('|').toStdString();
        EXPECT_EQ(read(out), "precious\n");
        // Hidden files are listed too, so a dot-named temporary file would be found; .filler is
        // not counted.
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(".filler");
        EXPECT_EQ(left, QStringList{"out.dat"}) << "no temporary file is left";
    }
    // Skipped cases are reported only after every other case has passed its checks.
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}
