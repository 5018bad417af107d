/*
 * Tests the LogEdit console by feeding it text and codes, then comparing what it shows, what its
 * widget holds, what reaches the log file and standard output, and which signals, prompts and
 * printed pages result. StdoutCapture points file descriptor 1 at a temporary file for a while, so
 * that echoed text and bell characters can be compared byte for byte. Scripted prompts answer the
 * console's dialogs and menus in the order they are queued, and FileSizeLimit makes writes fail
 * partway to stand for a full disk. The print tests call the static layout and paint helpers
 * directly on an image or a PDF writer.
 */
#include <gtest/gtest.h>

#include "miscio/logedit.h"
#include "support/filesizelimit.h"
#include "support/files.h"
#include "support/prompts.h"
#include "support/savetargets.h"
#include "support/test_env.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <cstdio>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Captures what the process writes to its standard output meanwhile.
class StdoutCapture {
public:
    // Any buffered stdio output is flushed first, so earlier output does not land in the capture;
    // the real descriptor 1 is saved with dup, the temporary file is put in its place with dup2,
    // and the now redundant descriptor is closed.
    StdoutCapture() : m_path(m_dir.filePath(QStringLiteral("stdout")))
    {
        std::fflush(stdout);
        m_saved = dup(1);
        const int fd = ::open(m_path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        ::close(fd);
    }
    ~StdoutCapture() { restore(); }
    // Restores first, so every byte written so far has been flushed into the file before it is
    // read; output after this call goes to the real standard output again.
    QByteArray text()
    {
        restore();
        return kro::test::readFile(m_path);
    }

private:
    void restore()
    {
        // m_saved is -1 once restored, so the destructor after text(), or a second text(), does
        // nothing.
        if (m_saved < 0)
            return;
        // Flushing before dup2 sends the bytes still buffered to the capture file rather than to
        // the terminal.
        std::fflush(stdout);
        dup2(m_saved, 1);
        ::close(m_saved);
        m_saved = -1;
    }
    // m_dir is declared before m_path because m_path is initialised from it in the constructor's
    // initialiser list, and members are built in declaration order.
    QTemporaryDir m_dir;
    QString m_path;
    int m_saved = -1;
};

// One table row: the line limit set on the console, the texts appended one call at a time, and the
// tail that must be shown afterwards.
struct AppendCase {
    const char* name;
    int maxLines;
    std::vector<const char*> texts;
    const char* shown;
};

class ConsoleAppend : public ::testing::TestWithParam<AppendCase> {};

// shownText is checked before flushDisplay and toPlainText only after it; both must equal the
// expected tail.
TEST_P(ConsoleAppend, ShowsTheTail)
{
    const AppendCase& c = GetParam();
    LogEdit console(nullptr, QStringLiteral("Log 0"));
    console.setMaxLines(c.maxLines);
    StdoutCapture bells; // keeps BEL characters off the test output
    for (const char* t : c.texts)
        console.append(QString::fromLatin1(t));
    EXPECT_EQ(console.shownText(), QString::fromLatin1(c.shown));
    console.flushDisplay();
    EXPECT_EQ(console.toPlainText(), QString::fromLatin1(c.shown));
}

// Worked rows: with three lines allowed, "a\nb\nc\n" then "d\n" drops "a". With two,
// "1\n2\n3\n4\n5" keeps two line feeds, so the open line "5" follows "3" and "4". "ab\b\bc"
// removes only the "b\b" pair in one pass and leaves "a\bc". After "a\n" the bells replace the
// last character, so the feed opening "\nb" is no longer dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleAppend,
    ::testing::Values(
        AppendCase{"OldestLineGoes", 3, {"a\nb\nc\n", "d\n"}, "b\nc\nd\n"},
        AppendCase{"LongTextKeepsTwoLineFeeds", 2, {"1\n2\n3\n4\n5"}, "3\n4\n5"},
        AppendCase{"BackspacePairsInOnePass", 20, {"ab\b\bc"}, "a\bc"},
        AppendCase{"BackspaceAfterLineBreakStays", 20, {"a\n\bb"}, "a\n\bb"},
        AppendCase{"LeadingFeedsDroppedAfterFeed", 20, {"a\n", "\n\nx"}, "a\nx"},
        AppendCase{"LeadingFeedsKeptAfterText", 20, {"y", "\n\nx"}, "y\n\nx"},
        AppendCase{"LeadingFeedsDroppedAtStart", 20, {"\n\nfirst"}, "first"},
        AppendCase{"BellsOnlyChangeNothingButTheLastCharacter", 20, {"a\n", "\a\a", "\nb"}, "a\n\nb"},
        AppendCase{"BellsRemoved", 20, {"x\ay\a"}, "xy"}));

TEST(Console, CodesApplyBeforeTheText)
{
    LogEdit console(nullptr, QStringLiteral("Log 0"));
    console.append(QStringLiteral("old\n"));
    // The erase code is applied before its text, so "old\n" is gone and only "new" remains, with
    // 'w' as the last character.
    console.appendLog(QStringLiteral("new"), {Vt100Code{{}, 3, Vt100Parser::ERASE_SCREEN}});
    EXPECT_EQ(console.shownText(), QStringLiteral("new"));
    EXPECT_EQ(console.lastCharacter(), 'w');

    struct Case {
        std::vector<int> params;
        QColor text, background;
    };
    // Codes in one list apply left to right and colours carry over between cases: 99 leaves the
    // red on blue of the case before, and in {32, 0, 36} the 0 cancels the 32, so only the 36
    // counts against the reset white background.
    const std::vector<Case> cases{
        {{31, 44}, QColor(255, 0, 0), QColor(0, 0, 255)},
        {{99}, QColor(255, 0, 0), QColor(0, 0, 255)}, // unknown parameters change nothing
        {{37, 40}, QColor(255, 255, 255), QColor(0, 0, 0)},
        {{0}, QColor(0, 0, 0), QColor(255, 255, 255)},
        {{32, 0, 36}, QColor(0, 255, 255), QColor(255, 255, 255)},
    };
    for (const Case& c : cases) {
        console.appendLog(QStringLiteral("."), {Vt100Code{c.params, 0, Vt100Parser::GRAPHIC_RENDITION}});
        EXPECT_EQ(console.textColor(), c.text);
        EXPECT_EQ(console.backgroundColor(), c.background);
        // The widget palette's Base colour must follow the background colour too.
        EXPECT_EQ(console.palette().color(QPalette::Base), c.background);
    }
}

TEST(Console, StaysBoundedWhateverArrives)
{
    LogEdit console(nullptr, QStringLiteral("Log 0"));
    for (int i = 0; i < 10000; ++i)
        console.append(QStringLiteral("%1 %2\n").arg(i).arg(i * 2));
    EXPECT_EQ(console.shownText().count(QLatin1Char('\n')), 20);
    EXPECT_TRUE(console.shownText().startsWith(QStringLiteral("9980 19960\n")));
    // A flood without line breaks keeps only its end.
    const QString flood(3 * LogEdit::MAX_SHOWN_CHARS, QLatin1Char('z'));
    console.append(flood + QStringLiteral("END"));
    EXPECT_EQ(console.shownText().size(), LogEdit::MAX_SHOWN_CHARS);
    EXPECT_TRUE(console.shownText().endsWith(QStringLiteral("zEND")));
}

TEST(Console, LogFileAndEchoGoOnWhileDisabled)
{
    kro::test::ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QString log = kro::test::writeFile(dir.filePath(QStringLiteral("run.log")), "old content");
    LogEdit console(nullptr, QStringLiteral("Log 0"));
    prompts->answerSaveFile(log);
    // Choosing a file that already holds text empties it at once.
    console.setLogFile();
    EXPECT_EQ(console.logFileName(), log);
    EXPECT_TRUE(kro::test::readFile(log).isEmpty()); // emptied when chosen

    StdoutCapture out;
    console.toggleStdOut();
    console.append(QStringLiteral("\nshown\n"));
    // While disabled, text still reaches the log and the echo but is not shown, so "hidden" is
    // missing from shownText.
    console.setEnabled(false);
    console.append(QStringLiteral("\nhidden\a\b\n"));
    console.setEnabled(true);
    // The é arrives as UTF-8 but is written to both outputs as the single byte 0xE9; the bell
    // reaches standard output only, never the log.
    console.append(QString::fromUtf8("back\xC3\xA9\n"));
    // The leading line feed after "shown\n" goes; the bell goes out alone.
    EXPECT_EQ(out.text(), QByteArray("shown\n\ahidden\b\nback\xE9\n"));
    EXPECT_EQ(kro::test::readFile(log), QByteArray("shown\nhidden\b\nback\xE9\n"));
    EXPECT_EQ(console.shownText(), QString::fromUtf8("shown\nback\xC3\xA9\n"));

    console.toggleStdOut();
    EXPECT_FALSE(console.echo());
    // resetLogFile empties the file, and after stopLogFile nothing more is written to it.
    console.resetLogFile();
    EXPECT_TRUE(kro::test::readFile(log).isEmpty());
    console.stopLogFile();
    console.append(QStringLiteral("more\n"));
    EXPECT_TRUE(kro::test::readFile(log).isEmpty());

    // Cancelling the dialog keeps the name.
    console.setLogFileName(log);
    prompts->answerSaveFile(QString());
    console.setLogFile();
    EXPECT_EQ(console.logFileName(), log);
}

// A log file that stops taking text (a full disk; here a file-size limit)
// is said once on the console, and again only after it took text.
TEST(Console, ALogFileThatCannotTakeTheTextIsSaidOnce)
{
    QTemporaryDir dir;
    const QString log = kro::test::writeFile(dir.filePath(QStringLiteral("run.log")));
    LogEdit console(nullptr, QStringLiteral("Log 0"));
    console.setLogFileName(log);
    console.append(QStringLiteral("first\n"));
    // The reason in parentheses is the system's text for the failed write under the size limit.
    const QString error = QStringLiteral("Error: The log file %1 could not be written (File too large).").arg(log);
    {
        // The limit equals the log's current size, so no further byte fits and both "second" and
        // "third" fail while only one error line appears.
        kro::test::FileSizeLimit limit(kro::test::readFile(log).size());
        console.append(QStringLiteral("second\n"));
        console.append(QStringLiteral("third\n"));
    }
    EXPECT_EQ(console.shownText().count(error), 1) << console.shownText().toStdString();
    EXPECT_EQ(kro::test::readFile(log), "first\n");
    // "fourth" is written once the limit is gone, so the next failure with "fifth" is reported
    // again, giving two error lines in all.
    console.append(QStringLiteral("fourth\n"));
    EXPECT_TRUE(kro::test::readFile(log).endsWith("fourth\n"));
    {
        kro::test::FileSizeLimit limit(kro::test::readFile(log).size());
        console.append(QStringLiteral("fifth\n"));
    }
    EXPECT_EQ(console.shownText().count(error), 2);
}

// Whatever stands at the log file chosen, choosing it returns at once and
// leaves it as it was: a regular file (or a link to one) is emptied, a
// device or a FIFO that a program reads is written into, and a FIFO that no
// program reads is refused on the console with the reason while the log
// before goes on.
TEST(Console, ALogFileIsWrittenIntoADeviceOrAFifoAndRefusedWhereNoProgramReads)
{
    using kro::test::Target;
    kro::test::ScriptedPrompts prompts;
    QString skipped;
    // Kinds the harness cannot set up are passed over and their reason kept; the skip comes only
    // after every kind that can be set up has been checked.
    for (const kro::test::TargetKind& target : kro::test::kTargetKinds) {
        SCOPED_TRACE(target.name);
        QTemporaryDir dir;
        const QString before = dir.filePath(QStringLiteral("before.log"));
        const QString file = dir.filePath(QStringLiteral("chosen.log"));
        kro::test::TargetAt at(target.target, file);
        if (!at.ready()) {
            skipped = at.skipReason();
            continue;
        }
        LogEdit console(nullptr, QStringLiteral("Log 0"));
        console.setLogFileName(before);
        // Only the FIFO that no program reads is refused; for every other kind the chosen file
        // becomes the log.
        const bool refused = target.target == Target::UnreadFifo;
        {
            // The watch exists only in the refused case and ends with this block; rescued() false
            // means setLogFile returned without waiting on the FIFO.
            std::optional<kro::test::FifoWatch> watch;
            if (refused)
                watch.emplace(file);
            prompts->answerSaveFile(file);
            console.setLogFile();
            if (watch) {
                EXPECT_FALSE(watch->rescued()) << "the console waited for a program to read the FIFO";
            }
        }
        const QString refusal =
            QStringLiteral("Error: The log file %1 could not be opened (it is a FIFO that no program reads).")
                .arg(file);
        EXPECT_EQ(console.shownText().contains(refusal), refused) << console.shownText().toStdString();
        // On refusal the earlier log stays in use, so "received" and, after the reset empties it,
        // "after reset" go to before.log.
        EXPECT_EQ(console.logFileName(), refused ? before : file);
        console.append(QStringLiteral("received\n"));
        console.resetLogFile();
        console.append(QStringLiteral("after reset\n"));
        // A program reading a FIFO sees its end.
        console.stopLogFile();

        // Only the missing target changes kind, becoming a regular file; every other target stands
        // as it was.
        EXPECT_EQ(at.standing(), target.target == Target::Missing ? "regular file" : at.before());
        switch (target.target) {
        case Target::Regular:
        case Target::LinkToRegular:
        case Target::Missing:
            EXPECT_EQ(at.received(), "after reset\n");
            break;
        // A reset empties a regular file, but what a FIFO reader has taken already cannot be taken
        // back, so it sees both lines.
        case Target::ReadFifo:
            EXPECT_EQ(at.received(), "received\nafter reset\n");
            break;
        default:
            EXPECT_EQ(at.received(), "");
            break;
        }
        // When the new log was taken, before.log was never written and stays empty.
        EXPECT_EQ(kro::test::readFile(before), refused ? QByteArray("after reset\n") : QByteArray());
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "the devices were left out: " << skipped.toStdString();
}

TEST(Console, KeysGoToTheInstrument)
{
    LogEdit console(nullptr, QStringLiteral("Log 0"));
    console.append(QStringLiteral("text"));
    console.flushDisplay();
    QSignalSpy keys(&console, &LogEdit::userKey);
    // Typed characters are sent as their codes on userKey, one signal each.
    QTest::keyClicks(&console, QStringLiteral("aZ"));
    for (const char16_t c : {u'\u00e9', u'\u20ac'}) { // Latin-1 goes, the euro sign cannot
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(&console, &press);
    }
    // Three signals for four keys: the euro sign sends none.
    ASSERT_EQ(keys.count(), 3);
    EXPECT_EQ(keys.at(0).at(0).toInt(), 'a');
    EXPECT_EQ(keys.at(1).at(0).toInt(), 'Z');
    EXPECT_EQ(keys.at(2).at(0).toInt(), 0xE9);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int code; // 0: nothing sent
    };
    // Each row gives the single code expected for a key, or 0 where no signal may come at all;
    // arrow keys send one int each, with the value the row gives.
    const std::vector<Case> cases{
        {Qt::Key_Return, Qt::NoModifier, 13},    {Qt::Key_Backspace, Qt::NoModifier, 8},
        {Qt::Key_C, Qt::ControlModifier, 3},     {Qt::Key_Left, Qt::NoModifier, 0x445B1B},
        {Qt::Key_Up, Qt::NoModifier, 0x415B1B},  {Qt::Key_Right, Qt::NoModifier, 0x435B1B},
        {Qt::Key_Down, Qt::NoModifier, 0x425B1B}, {Qt::Key_F5, Qt::NoModifier, 0},
        {Qt::Key_Home, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        keys.clear();
        QTest::keyClick(&console, c.key, c.modifiers);
        if (c.code == 0) {
            EXPECT_EQ(keys.count(), 0) << c.key;
        } else {
            ASSERT_EQ(keys.count(), 1) << c.key;
            EXPECT_EQ(keys.at(0).at(0).toInt(), c.code) << c.key;
        }
    }
    // Keys only leave as signals; the shown text does not change.
    EXPECT_EQ(console.toPlainText(), QStringLiteral("text"));
}

TEST(Console, ContextMenuActions)
{
    kro::test::ScriptedPrompts prompts;
    LogEdit console(nullptr, QStringLiteral("Log 0"));
    console.append(QStringLiteral("a\nb\nc\n"));
    auto openMenu = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), console.viewport()->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(console.viewport(), &event);
    };

    // The scripted answer picks a menu entry by its text while the menu is open.
    prompts->answerMenu(QStringLiteral("Copy all"));
    openMenu();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a\nb\nc\n"));

    // The menu entry shows the current limit in its text, so the later answer must name "(2)" once
    // the limit is 2.
    prompts->answerMenu(QStringLiteral("Set maximum lines (20)..."));
    prompts->answerInt(2);
    openMenu();
    EXPECT_EQ(console.maxLines(), 2);
    ASSERT_GE(prompts->asked().size(), 3u);
    // The third prompt recorded is the number dialog, after the two menus.
    const auto& asked = prompts->asked()[2];
    EXPECT_EQ(asked.title, QStringLiteral("Maximum Visible Lines"));
    EXPECT_EQ(asked.text, QStringLiteral("Lines: "));
    EXPECT_EQ(asked.minimum, 1);
    EXPECT_EQ(asked.maximum, 2000);
    EXPECT_EQ(asked.initial, 20);

    prompts->answerMenu(QStringLiteral("Set maximum lines (2)..."));
    prompts->answerInt(std::nullopt); // cancelled: stays
    openMenu();
    EXPECT_EQ(console.maxLines(), 2);

    // Clearing empties both the kept text and the widget.
    prompts->answerMenu(QStringLiteral("Clear screen"));
    openMenu();
    EXPECT_TRUE(console.shownText().isEmpty());
    EXPECT_TRUE(console.toPlainText().isEmpty());
}

TEST(ConsolePrint, PagesStayInsideTheirFrame)
{
    QString text;
    for (int i = 1; i <= 150; ++i)
        text += QStringLiteral("line %1 of the instrument log\n").arg(i);
    QImage page(600, 800, QImage::Format_RGB32);
    page.setDotsPerMeterX(3780); // 96 dpi
    page.setDotsPerMeterY(3780);
    QTextDocument document;
    const LogEdit::PrintLayout layout = LogEdit::layoutForPrint(document, text, QFont(), page.size(), page);
    // The margin is two centimetres in pixels at 96 dpi: 96 * 2 / 2.54 is about 75.6, cut to 75.
    EXPECT_EQ(layout.margin, static_cast<int>(96 * 2 / 2.54));
    ASSERT_GE(layout.pageCount, 2);

    const QFontMetrics metrics(document.defaultFont(), &page);
    // The page number strip runs under the body, one pixel below its bottom edge, with the body's
    // width and a height of 5 pixels plus a line of the document font.
    const QRect numberStrip(layout.body.left(), layout.body.bottom() + 1, layout.body.width(), 5 + metrics.height());
    for (int p = 0; p < layout.pageCount; ++p) {
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            LogEdit::paintPrintPage(painter, document, layout, p);
        }
        int inside = 0;
        int numberInk = 0;
        // Every non-white pixel must lie in the body or in the number strip; each page also needs
        // ink in both, so an empty page or a missing number fails.
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (page.pixel(x, y) == qRgb(255, 255, 255))
                    continue;
                const QPoint at(x, y);
                if (layout.body.contains(at))
                    ++inside;
                else if (numberStrip.contains(at))
                    ++numberInk;
                else
                    ADD_FAILURE() << "ink outside the frame at " << x << "," << y << " on page " << p;
            }
        }
        EXPECT_GT(inside, 0) << p;
        EXPECT_GT(numberInk, 0) << p;
    }
}

// A print into a PDF file the disk cannot take whole (here a file-size
// limit) keeps the old file and says why.
TEST(ConsolePrint, APrintThatCannotBeWrittenWholeKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString pdf = kro::test::writeFile(dir.filePath(QStringLiteral("keep.pdf")), "%PDF-1.4 kept\n");
    LogEdit console(nullptr, QStringLiteral("Log 0"));
    for (int i = 1; i <= 200; ++i)
        console.append(QStringLiteral("line %1\n").arg(i));
    console.flushDisplay();
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerPrintToPdf(pdf);
        prompts->answerMessage(QMessageBox::Ok);
        // 200 lines do not fit into 4096 bytes, so the PDF cannot be written whole.
        kro::test::FileSizeLimit limit(4096);
        console.filePrint();
        // Two prompts are expected: the print dialog answer, then the error message.
        ASSERT_EQ(prompts->asked().size(), 2u);
        EXPECT_EQ(prompts->asked()[1].text,
                  QStringLiteral("Unable to print to %1 (File too large). Print aborted.").arg(pdf));
    }
    EXPECT_EQ(kro::test::readFile(pdf), "%PDF-1.4 kept\n");
    // Only keep.pdf remains in the folder, so no partial or temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.pdf"});
}

TEST(ConsolePrint, PrintsEveryPage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.pdf"));
    QString text;
    for (int i = 1; i <= 400; ++i)
        text += QStringLiteral("%1\n").arg(i);
    {
        QPdfWriter pdf(path);
        pdf.setResolution(300);
        LogEdit::printText(pdf, text, QFont());
    }
    const QByteArray bytes = kro::test::readFile(path);
    // Counting "/Type /Page" only when a line break follows leaves out "/Type /Pages", so each
    // page object counts once.
    const int pages = static_cast<int>(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"));
    QTextDocument document;
    QPdfWriter probe(dir.filePath(QStringLiteral("probe.pdf")));
    probe.setResolution(300);
    QPainter painter(&probe);
    // A second layout on a probe writer with the same resolution gives the page count the printed
    // file must match.
    const auto layout = LogEdit::layoutForPrint(document, text, QFont(), painter.viewport().size(), probe);
    EXPECT_GE(layout.pageCount, 2);
    EXPECT_EQ(pages, layout.pageCount);
}

} // namespace
