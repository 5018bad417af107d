// The label designer: its editor, the markup page, label template files
// (".etm") and the way a plot label opens it.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>

#include <sys/stat.h>

#include "../support/clipboard.h"
#include "../support/filesizelimit.h"
#include "../support/files.h"
#include "../support/peers.h"
#include "../support/prompts.h"
#include "../support/scratchmount.h"
#include "core/settings.h"
#include "core/richtext.h"
#include "platform/recentfilesmenu.h"
#include "plot/actionlabel.h"
#include "plot/labeldesigner.h"
#include "plot/rotlabel.h"
#include "plot_fixture.h"

using kro::ScriptedPrompter;
using kro::test::readFile;
using kro::test::writeFile;

namespace {

// Three characters outside Latin-1, with code points 945, 937 and 8594 in decimal. The template
// tests expect them in a saved file as the character references "&#945;", "&#937;" and "&#8594;".
const QString kAlpha(QChar(0x03B1));
const QString kOmega(QChar(0x03A9));
const QString kArrowRight(QChar(0x2192));

// A designer owned by a plain label, as every plot label owns one.
struct DesignerFixture {
    // The label is handed home and the designer is handed the label, the same chain a plot label
    // uses to hold its designer. All three are made fresh for each fixture.
    QWidget home;
    ActionLabel* label = new ActionLabel("", &home);
    LabelDesigner* designer = new LabelDesigner(label);

    // Writes rich text with the editor's own operations: each run is
    // inserted with its format.
    void write(const std::vector<std::pair<QString, QTextCharFormat>>& runs)
    {
        // Clearing first makes the runs replace whatever an earlier setText left, rather than
        // being appended to it.
        designer->editor()->clear();
        // The cursor is on the document, not the editor's own cursor. It starts at position 0 and
        // moves past each insert, so the runs land in the order given, each with exactly its own
        // format.
        QTextCursor c(designer->editor()->document());
        for (const auto& [text, format] : runs)
            c.insertText(text, format);
    }
    // Every comparison and template check in the tests goes through this: the editor's markup
    // passed through stripDoctype.
    QString html() const { return stripDoctype(designer->editor()->toHtml()); }
};

// A default format. A run inserted with it carries no weight, colour or vertical alignment from
// the run before.
QTextCharFormat plain() { return {}; }
// Each helper sets one property on an empty format, so a run differs from plain text in that
// property only.
QTextCharFormat vertical(QTextCharFormat::VerticalAlignment a)
{
    QTextCharFormat f;
    f.setVerticalAlignment(a);
    return f;
}
QTextCharFormat bold()
{
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    return f;
}
QTextCharFormat coloured(const QColor& c)
{
    QTextCharFormat f;
    f.setForeground(c);
    return f;
}

// The leading blanks of each line of a template.
std::vector<int> indents(const QStringList& lines)
{
    // Counts only space characters. A tab ends the count, so a line starting with a tab reports 0.
    // For example, "    <head>" gives 4.
    std::vector<int> out;
    for (const QString& l : lines) {
        int n = 0;
        while (n < l.size() && l.at(n) == ' ')
            ++n;
        out.push_back(n);
    }
    return out;
}

using kro::test::FileSizeLimit;

// Renders a label on its own 400 by 120 widget, so two texts can be compared pixel for pixel.
QImage rendered(const QString& labelText)
{
    QWidget home;
    home.resize(400, 120);
    auto* label = new ActionLabel(labelText, &home);
    label->move(0, 0);
    home.show();
    // Lets the show and layout take effect before the grab.
    QApplication::processEvents();
    // Converting to one pixel format makes QImage equality compare pixels and not the formats.
    return label->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pins down the file layout: four spaces per nesting level, one element or text per line, and a
// single trailing line feed with no carriage returns.
TEST(LabelTemplateFormat, HelloIsAnIndentedTreeThatReadsBack)
{
    DesignerFixture f;
    f.designer->setText("Hello");
    const QByteArray bytes = LabelDesigner::templateBytes(f.html());
    ASSERT_TRUE(bytes.endsWith('\n'));
    EXPECT_FALSE(bytes.endsWith("\n\n"));
    EXPECT_FALSE(bytes.contains('\r'));
    // Dropping the last line feed keeps split from adding an empty final entry.
    const QStringList lines = QString::fromLatin1(bytes).chopped(1).split('\n');
    // Guards the fixed indexes below. The head and the six body lines alone come to at least ten.
    ASSERT_GE(lines.size(), 10);
    const std::vector<int> ind = indents(lines);
    // The document opens with html and head; what the toolkit writes into
    // the head is its own, one level deeper.
    EXPECT_EQ(lines[0], "<html>");
    EXPECT_EQ(lines[1], "    <head>");
    // headEnd must be beyond 2, so at least one line sits inside the head.
    const int headEnd = int(lines.indexOf("    </head>"));
    ASSERT_GT(headEnd, 2);
    // Lines inside the head are two levels deep, which is eight spaces or more.
    for (int i = 2; i < headEnd; ++i)
        EXPECT_GE(ind[size_t(i)], 8) << lines[i].toStdString();
    // The body: one paragraph holding the word.
    const QStringList body = lines.mid(headEnd + 1);
    // After the head come exactly six lines. Their indents are 4, 8, 12, 8, 4 and 0: body, p, the
    // word, closing p, closing body, closing html.
    ASSERT_EQ(body.size(), 6);
    EXPECT_TRUE(body[0].startsWith("    <body style=\"")) << body[0].toStdString();
    EXPECT_TRUE(body[1].startsWith("        <p")) << body[1].toStdString();
    EXPECT_EQ(body[2], "            Hello");
    EXPECT_EQ(body[3], "        </p>");
    EXPECT_EQ(body[4], "    </body>");
    EXPECT_EQ(body[5], "</html>");
    // Reading joins the trimmed lines back into the editor's markup.
    EXPECT_EQ(LabelDesigner::normalizedText(QString::fromLatin1(bytes)), LabelDesigner::normalizedText(f.html()));
}

// The expected results show each line trimmed at both ends, with tabs and carriage returns
// counting as blanks, and the lines joined with nothing between them.
TEST(LabelTemplateFormat, NormalizedTextTrimsEveryLine)
{
    struct Case {
        QString in, out;
    };
    // The first case traced: the lines "  <a>\r", "\t x \t", "</a>" and "" trim to "<a>", "x",
    // "</a>" and "". Joined, they give "<a>x</a>".
    const Case cases[] = {
        {"  <a>\r\n\t x \t\n</a>\n", "<a>x</a>"},
        {"one\ntwo", "onetwo"},
        {" \n\t\r\n  ", ""},
        {"", ""},
        {"inner  blanks stay", "inner  blanks stay"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelDesigner::normalizedText(c.in), c.out) << c.in.toStdString();
}

// Superscript, subscript, bold, a colour, markup characters and non-Latin-1 text must all come
// back from a file unchanged.
TEST(LabelTemplateFiles, RichLabelRoundTripsThroughAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rich.etm");
    DesignerFixture a;
    a.write({{"U" + kAlpha + kOmega, plain()},
             {"2", vertical(QTextCharFormat::AlignSuperScript)},
             {" x", plain()},
             {"i", vertical(QTextCharFormat::AlignSubScript)},
             {" ", plain()},
             {"bold", bold()},
             {" A&B <c> ", coloured(QColor(200, 0, 0))},
             {kArrowRight + " end", plain()}});
    const QString written = a.html();
    // Makes sure the coloured run's '&' and '<' are escaped in the markup, so the saved file has
    // to carry real entities.
    ASSERT_TRUE(written.contains("&amp;") && written.contains("&lt;"));
    a.designer->saveTemplate(path);
    const QByteArray bytes = readFile(path);
    ASSERT_FALSE(bytes.isEmpty());
    // One byte per character: Greek letters and the arrow are written as
    // character references, never as question marks.
    EXPECT_TRUE(bytes.contains("&#945;&#937;")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("&#8594;"));
    // No question mark appears anywhere in the file. None of the runs contains one, so any '?'
    // would be a character lost in conversion.
    EXPECT_FALSE(bytes.contains('?'));
    EXPECT_EQ(QString::fromLatin1(bytes).toLatin1(), bytes);

    DesignerFixture b;
    // A fresh designer loads the file. The load sets templatePath and puts the path last in the
    // recent list, where the newest entry goes.
    b.designer->loadTemplate(path);
    EXPECT_EQ(b.html(), written);
    EXPECT_EQ(b.designer->editor()->toPlainText(), a.designer->editor()->toPlainText());
    EXPECT_EQ(b.designer->templatePath(), path);
    EXPECT_EQ(b.designer->recentTemplates()->paths().last(), path);
    // What a label shows of it is the same, pixel for pixel.
    EXPECT_EQ(rendered(b.html()), rendered(written));
}

TEST(LabelTemplateFiles, BlanksAtTheEdgesOfRunsSurvive)
{
    // A blank between plain text and a formatted word is kept.
    QTemporaryDir dir;
    DesignerFixture a;
    // The blanks sit at the end of the first run and the start of the third. Those are run edges,
    // and reading trims every line of a template.
    a.write({{"speed ", plain()}, {"v", bold()}, {" m/s", plain()}});
    a.designer->saveTemplate(dir.filePath("edges.etm"));
    DesignerFixture b;
    b.designer->loadTemplate(dir.filePath("edges.etm"));
    EXPECT_EQ(b.designer->editor()->toPlainText(), "speed v m/s");
}

// Hand-made files that the reader accepts. Each must load to the given plain text and become the
// template path.
TEST(LabelTemplateFiles, OlderAndHandWrittenFilesLoad)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        QString plainText;
    };
    // The padded case passes the size 32 explicitly, since building from a char pointer alone
    // stops at the first zero. The count is 28 characters of markup, three zeros and the literal's
    // terminator.
    const Case cases[] = {
        // Latin-1 bytes, one per character; a question mark stays one.
        {"latin1.etm", "<html>\n    <body>\n        caf\xE9 ?\n    </body>\n</html>\n", QString::fromUtf8("café ?")},
        // Windows line ends.
        {"crlf.etm", "<html>\r\n<body>\r\nx&#946;y\r\n</body>\r\n</html>\r\n", "x" + QString(QChar(0x03B2)) + "y"},
        // Saved by hand in UTF-8.
        {"utf8.etm", "<html><body>\xCE\xB1 = 1</body></html>\n", kAlpha + " = 1"},
        // A zero byte ends the text.
        {"padded.etm", QByteArray("<html><body>z</body></html>\n\0\0\0", 32), "z"},
        // Only blanks and line ends: an empty label.
        {"blank.etm", "  \n\t\n", ""},
    };
    for (const Case& c : cases) {
        DesignerFixture f;
        // Setting text first shows that each load really replaces it, the blank file included,
        // which leaves "".
        f.designer->setText("before");
        writeFile(dir.filePath(c.name), c.bytes);
        f.designer->loadTemplate(dir.filePath(c.name));
        EXPECT_EQ(f.designer->editor()->toPlainText(), c.plainText) << c.name;
        EXPECT_EQ(f.designer->templatePath(), dir.filePath(c.name)) << c.name;
    }
}

// Every bad file gives one critical "File error" box. The editor's markup, the template path and
// the recent list stay as they were.
TEST(LabelTemplateFiles, BadFilesAreReportedAndChangeNothing)
{
    QTemporaryDir dir;
    const QByteArray good = "<html><body>ok</body></html>\n";
    struct Case {
        const char* name;
        QByteArray bytes;  // null: no such file
        const char* message;
    };
    const Case cases[] = {
        {"missing.etm", QByteArray(), "<b>Error</b>: Could not read file %1.\n\nPlease check that the file is valid, "
                                      "and that you have\nthe appropriate read permissions"},
        {"empty.etm", QByteArray(""), "<b>Error</b>: Empty file: %1.\n\nNo valid content was found."},
        {"binary.etm", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "Not a label template"},
        {"zerofirst.etm", QByteArray("\0<html>", 7), "Not a label template"},
        {"truncated.etm", "<html>\n    <head>\n    </head>\n    <body style=\"\">\n        <p>\n            Hel",
         "Incomplete label template"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        // A null array marks the missing case, where nothing is written. QByteArray("") is empty
        // but not null, so the empty case does get a file.
        if (!c.bytes.isNull())
            writeFile(path, c.bytes);
        DesignerFixture f;
        // Read before any change, so the check after the failed load compares against the
        // designer's starting path.
        const QString before = f.designer->templatePath();
        f.designer->setText("kept " + kAlpha);
        const QString html = f.html();
        kro::test::ScriptedPrompts prompts;
        // Cancel is the scripted answer that closes the critical box.
        prompts->answerMessage(QMessageBox::Cancel);
        f.designer->loadTemplate(path);
        // Exactly one prompt per bad file, not one per failed check.
        ASSERT_EQ(prompts->asked().size(), 1u) << c.name;
        const auto& asked = prompts->asked()[0];
        EXPECT_EQ(asked.messageKind, kro::Prompter::MessageKind::Critical);
        EXPECT_EQ(asked.title, "File error");
        const QString expected = QString::fromLatin1(c.message);
        // Markup around the file's name, which is escaped.
        if (expected.contains("%1"))
            EXPECT_EQ(asked.text, "<qt>" + expected.arg(path) + "</qt>") << c.name;
        else
            EXPECT_TRUE(asked.text.contains(expected) && asked.text.contains(path)) << asked.text.toStdString();
        EXPECT_EQ(f.html(), html) << c.name;
        EXPECT_EQ(f.designer->templatePath(), before) << c.name;
        // The recent list may be empty. If it is not, its newest entry must not be the bad path.
        EXPECT_TRUE(f.designer->recentTemplates()->paths().isEmpty() ||
                    f.designer->recentTemplates()->paths().last() != path);
    }
    // A folder is no template either.
    DesignerFixture f;
    kro::test::ScriptedPrompts prompts;
    prompts->answerMessage(QMessageBox::Cancel);
    // Loading the directory path itself.
    f.designer->loadTemplate(dir.path());
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_TRUE(prompts->asked()[0].text.startsWith("<qt><b>Error</b>: Could not read file"));
    // Nor is a FIFO, which nobody writes: it is refused without waiting.
    const QString fifo = dir.filePath("pipe.etm");
    // mkfifo returns 0 on success. Mode 0600 lets only the owner open the pipe.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The same prompts object is reused, so the count climbs to 2.
    prompts->answerMessage(QMessageBox::Cancel);
    f.designer->loadTemplate(fifo);
    ASSERT_EQ(prompts->asked().size(), 2u);
    EXPECT_TRUE(prompts->asked()[1].text.startsWith("<qt><b>Error</b>: Could not read file"));
    (void)good;
}

TEST(LabelTemplateFiles, FailedSavesLeaveTheOldTemplateWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.etm");
    DesignerFixture f;
    f.designer->setText("old");
    f.designer->saveTemplate(path);
    const QByteArray old = readFile(path);
    ASSERT_FALSE(old.isEmpty());
    const QString savedPath = f.designer->templatePath();

    // A long label over a file system that takes no more than a few bytes
    // per file: the write fails part way.
    f.designer->setText(QString(10000, QChar('x')));
    {
        // The limit equals the old template's size, so the 10000-character label cannot fit. The
        // limit and the prompts end with this block, before the disk is checked.
        const FileSizeLimit limit(old.size());
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::Cancel);
        f.designer->saveTemplate(path);
        ASSERT_EQ(prompts->asked().size(), 1u);
        EXPECT_EQ(prompts->asked()[0].title, "File error");
        // The reason after the blank line is the system's own text, ending in a period.
        EXPECT_EQ(prompts->asked()[0].text,
                  QString("<qt><b>Error</b>: Could not write to file %1.\n\nFile too large.</qt>").arg(path));
    }
    // The old bytes are intact and the folder still holds only old.etm. Nothing partial or
    // temporary is left behind.
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.etm"});
    EXPECT_EQ(f.designer->templatePath(), savedPath);

    // A folder that does not exist, and a folder in place of the file.
    for (const QString& bad : {dir.filePath("no/such/folder/t.etm"), dir.path()}) {
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::Cancel);
        f.designer->saveTemplate(bad);
        ASSERT_EQ(prompts->asked().size(), 1u);
        EXPECT_TRUE(prompts->asked()[0].text.startsWith("<qt><b>Error</b>: Could not write to file"));
        EXPECT_EQ(f.designer->templatePath(), savedPath);
    }
    // The failed saves added nothing, so the first successful save is still newest.
    EXPECT_EQ(f.designer->recentTemplates()->paths().last(), path);
}

// A save that fails says what the system said, as the other saves do,
// not to check permissions the user has; the old template stays.
TEST(LabelTemplateFiles, AFailedSaveGivesTheSystemsReason)
{
    // FillDisk uses the whole mount before the save. MakeReadOnly remounts it read-only. NoFolder
    // aims the save at a subfolder that does not exist.
    enum Spoil { FillDisk, MakeReadOnly, NoFolder };
    struct Case {
        const char* name;
        Spoil spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"full disk", FillDisk, "No space left on device"},
        {"read-only disk", MakeReadOnly, "Read-only file system"},
        {"missing folder", NoFolder, "No such file or directory"},
    };
    QTemporaryDir dir;
    DesignerFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A small scratch file system per case. GTEST_SKIP returns from the whole test, so if
        // mounting fails the later cases are skipped too.
        kro::test::ScratchMount disk(dir.filePath(c.name), QStringLiteral("size=64k"));
        if (!disk.ok())
            GTEST_SKIP() << disk.error().toStdString();
        // Only the target differs in the NoFolder case. The old template is still written at the
        // mount's root in every case.
        const QString path = disk.path() + (c.spoil == NoFolder ? "/gone/t.etm" : "/t.etm");
        const QString oldPath = disk.path() + "/t.etm";
        f.designer->setText("old");
        f.designer->saveTemplate(oldPath);
        const QByteArray old = readFile(oldPath);
        ASSERT_FALSE(old.isEmpty());
        if (c.spoil == FillDisk) {
            // fillLeaving(0) leaves no free space.
            ASSERT_TRUE(disk.fillLeaving(0));
        } else if (c.spoil == MakeReadOnly) {
            ASSERT_TRUE(disk.makeReadOnly());
        }
        f.designer->setText(QString(5000, QChar('x')));
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::Cancel);
        f.designer->saveTemplate(path);
        ASSERT_EQ(prompts->asked().size(), 1u);
        // The message takes the path and the case's reason, followed by a period.
        EXPECT_EQ(prompts->asked()[0].text,
                  QString("<qt><b>Error</b>: Could not write to file %1.\n\n%2.</qt>").arg(path, c.reason));
        EXPECT_EQ(readFile(oldPath), old);
    }
}

TEST(LabelTemplateFiles, UnusableTemplateFolders)
{
    QTemporaryDir dir;
    // The setting is saved so that it can be restored below.
    const QString before = getLabelTemplatePath();
    // A template folder that cannot be made (a file stands in its path):
    // the designer opens all the same and its dialogs start there.
    writeFile(dir.filePath("plain"), "x");
    const QString unmade = dir.filePath("plain/templates/");
    writeSetting(QStringLiteral("labeltemplatepath"), unmade);
    {
        DesignerFixture f;
        EXPECT_EQ(f.designer->templatePath(), unmade);
        f.designer->setText("kept");
        kro::test::ScriptedPrompts prompts;
        // Two prompts follow: first the save dialog, answered with a name inside the unmade
        // folder, then the error box, which is the second entry.
        prompts->answerSaveFile(unmade + "t");
        prompts->answerMessage(QMessageBox::Cancel);
        // Invoking by name runs the slot reached from the menu, including the save dialog, rather
        // than saveTemplate directly.
        QMetaObject::invokeMethod(f.designer, "on_save");
        ASSERT_EQ(prompts->asked().size(), 2u);
        EXPECT_TRUE(prompts->asked()[1].text.startsWith("<qt><b>Error</b>: Could not write to file")) << prompts->asked()[1].text.toStdString();
        EXPECT_EQ(f.designer->templatePath(), unmade);
    }
    // Restored before the mount part, which may skip and return early.
    writeSetting(QStringLiteral("labeltemplatepath"), before);

    // A folder that cannot be written, which even root cannot: the template
    // in it stays as it was.
    kro::test::ScratchMount mount(dir.filePath("readonly"), QStringLiteral("size=1m"));
    if (!mount.ok())
        GTEST_SKIP() << mount.error().toStdString();
    const QString path = dir.filePath("readonly/old.etm");
    DesignerFixture f;
    f.designer->setText("old");
    f.designer->saveTemplate(path);
    const QByteArray old = readFile(path);
    ASSERT_FALSE(old.isEmpty());
    // Made read-only only after the old template was written, so there is something to keep.
    ASSERT_TRUE(mount.makeReadOnly());
    f.designer->setText("new");
    kro::test::ScriptedPrompts prompts;
    prompts->answerMessage(QMessageBox::Cancel);
    f.designer->saveTemplate(path);
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_TRUE(prompts->asked()[0].text.startsWith("<qt><b>Error</b>: Could not write to file"));
    EXPECT_EQ(readFile(path), old);
}

TEST(LabelTemplateFiles, SaveDialogAppendsTheExtension)
{
    QTemporaryDir dir;
    struct Case {
        QString chosen, saved;
    };
    // The cases show ".etm" added unless the name already ends in it, whatever the case.
    // "two.etm.bak" ends in ".bak", so it gets another ".etm".
    const Case cases[] = {
        {"plain", "plain.etm"},
        {"CAPS.ETM", "CAPS.ETM"},
        {"mixed.Etm", "mixed.Etm"},
        {"two.etm.bak", "two.etm.bak.etm"},
    };
    DesignerFixture f;
    f.designer->setText("t");
    for (const Case& c : cases) {
        kro::test::ScriptedPrompts prompts;
        prompts->answerSaveFile(dir.filePath(c.chosen));
        QMetaObject::invokeMethod(f.designer, "on_save");
        EXPECT_TRUE(QFile::exists(dir.filePath(c.saved))) << c.chosen.toStdString();
        // Each successful save becomes the template path, which is where the next dialog starts.
        EXPECT_EQ(f.designer->templatePath(), dir.filePath(c.saved));
    }
    // A cancelled dialog writes nothing.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    kro::test::ScriptedPrompts prompts;
    // An empty answer stands for a dialog the user cancelled.
    prompts->answerSaveFile(QString());
    QMetaObject::invokeMethod(f.designer, "on_save");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    // The open dialog starts where the last save went and loads the choice.
    kro::test::ScriptedPrompts open;
    // plain.etm was the first save and holds "t", so "t" replacing "other" shows the chosen file
    // was loaded.
    open->answerOpenFile(dir.filePath("plain.etm"));
    f.designer->setText("other");
    QMetaObject::invokeMethod(f.designer, "on_load");
    EXPECT_EQ(f.designer->editor()->toPlainText(), "t");
}

TEST(LabelTemplateFiles, LongLabelsSaveAndLoad)
{
    QTemporaryDir dir;
    DesignerFixture a;
    QString text;
    // Each piece is 7 characters, such as "w3 " with alpha and "<&>", so 1000 pieces make 7000
    // characters. Most of them must be escaped or referenced in the file.
    for (int i = 0; i < 1000; ++i)
        text += QString("w%1 ").arg(i % 10) + kAlpha + "<&>";
    text.truncate(10000);
    a.write({{text, plain()}});
    a.designer->saveTemplate(dir.filePath("long.etm"));
    DesignerFixture b;
    b.designer->loadTemplate(dir.filePath("long.etm"));
    EXPECT_EQ(b.designer->editor()->toPlainText(), a.designer->editor()->toPlainText());
}

// Return and Enter must add a line break inside the paragraph, never a new block. The cursor ends
// up after what was inserted.
TEST(LabelEditor, ReturnPutsALineBreakIntoTheParagraph)
{
    struct Case {
        const char* name;
        QString html;  // the document before
        int cursor;    // position of the cursor
        int returns;
        QString plainAfter;
        int paragraphs;
    };
    // toRawText keeps these two separators as they are, while toPlainText would turn both into
    // '\n'. That is why the expected texts tell a line break from a paragraph.
    const QString ls(QChar::LineSeparator);
    const QString ps(QChar::ParagraphSeparator);
    const Case cases[] = {
        {"end of one line", "one line", 8, 1, "one line" + ls, 1},
        {"twice", "one line", 8, 2, "one line" + ls + ls, 1},
        {"middle", "ab", 1, 1, "a" + ls + "b", 1},
        // A document of several paragraphs (pasted, loaded or edited as
        // markup) keeps every character.
        {"several paragraphs", "<p>first</p><p>second</p><p>third</p>", 9, 1, "first" + ps + "sec" + ls + "ond" + ps + "third",
         3},
    };
    for (const Case& c : cases) {
        DesignerFixture f;
        f.designer->setText(c.html);
        QTextCursor cur = f.designer->editor()->textCursor();
        cur.setPosition(c.cursor);
        f.designer->editor()->setTextCursor(cur);
        for (int i = 0; i < c.returns; ++i)
            QTest::keyClick(f.designer->editor(), i % 2 ? Qt::Key_Enter : Qt::Key_Return);
        EXPECT_EQ(f.designer->editor()->document()->toRawText(), c.plainAfter) << c.name;
        EXPECT_EQ(f.designer->editor()->document()->blockCount(), c.paragraphs) << c.name;
        // One position per key, since each break is a single character.
        EXPECT_EQ(f.designer->editor()->textCursor().position(), c.cursor + c.returns) << c.name;
    }
}

TEST(LabelEditor, FormatActionsFollowTheCursorAndSetTheFormat)
{
    DesignerFixture f;
    // The runs are "ab" at positions 0 to 2, the superscript "2" at 2 to 3 and the bold "c" at 3
    // to 4.
    f.write({{"ab", plain()}, {"2", vertical(QTextCharFormat::AlignSuperScript)}, {"c", bold()}});
    LabelEdit* ed = f.designer->editor();
    QTextCursor cur = ed->textCursor();
    // A cursor's char format is the character before it, so position 3 reads the superscript "2".
    cur.setPosition(3);  // after the superscript 2
    ed->setTextCursor(cur);
    EXPECT_TRUE(f.designer->m_actionSuperscript->isChecked());
    EXPECT_FALSE(f.designer->m_actionSubscript->isChecked());
    cur.setPosition(4);  // after the bold c
    ed->setTextCursor(cur);
    EXPECT_FALSE(f.designer->m_actionSuperscript->isChecked());
    EXPECT_TRUE(f.designer->m_actionTextBold->isChecked());

    // Subscript switches superscript off, and back to normal.
    cur.setPosition(0);
    // Selects "ab", which the format actions below change.
    cur.setPosition(2, QTextCursor::KeepAnchor);
    ed->setTextCursor(cur);
    // Superscript is set, then subscript replaces it, and a second subscript toggles back to
    // normal.
    f.designer->m_actionSuperscript->trigger();
    EXPECT_EQ(ed->textCursor().charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
    f.designer->m_actionSubscript->trigger();
    EXPECT_FALSE(f.designer->m_actionSuperscript->isChecked());
    EXPECT_EQ(ed->textCursor().charFormat().verticalAlignment(), QTextCharFormat::AlignSubScript);
    f.designer->m_actionSubscript->trigger();
    EXPECT_EQ(ed->textCursor().charFormat().verticalAlignment(), QTextCharFormat::AlignNormal);

    // Alignment: one action at a time, and the paragraph takes it.
    const std::pair<QAction*, Qt::Alignment> aligns[] = {{f.designer->m_actionAlignCenter, Qt::AlignHCenter},
                                                         {f.designer->m_actionAlignRight, Qt::AlignRight},
                                                         {f.designer->m_actionAlignJustify, Qt::AlignJustify},
                                                         {f.designer->m_actionAlignLeft, Qt::AlignLeft}};
    // Each action in turn must become the checked one and set the paragraph's alignment. The loop
    // ends on left alignment.
    for (const auto& [action, alignment] : aligns) {
        action->trigger();
        EXPECT_TRUE(ed->alignment() & alignment) << action->objectName().toStdString();
        EXPECT_TRUE(action->isChecked());
    }
}

TEST(LabelEditor, ColourDialogNeverGivesPureBlack)
{
    DesignerFixture f;
    f.designer->setText("abc");
    LabelEdit* ed = f.designer->editor();
    ed->selectAll();
    const QColor before = ed->textColor();
    kro::test::ScriptedPrompts prompts;
    // nullopt is a cancelled colour dialog: the colour stays.
    prompts->answerColor(std::nullopt);
    f.designer->m_actionTextColor->trigger();
    EXPECT_EQ(ed->textColor(), before);
    prompts->answerColor(QColor(0, 0, 0));
    f.designer->m_actionTextColor->trigger();
    // Pure black from the dialog is stored as (0, 0, 1), while any other colour passes through
    // unchanged.
    EXPECT_EQ(ed->textColor(), QColor(0, 0, 1));
    prompts->answerColor(QColor(10, 120, 30));
    f.designer->m_actionTextColor->trigger();
    EXPECT_EQ(ed->textColor(), QColor(10, 120, 30));
    // The swatch of the action shows the colour inside a grey frame.
    const QImage icon = f.designer->m_actionTextColor->icon().pixmap(16, 16).toImage();
    // Pixel (0, 0) on the 16 by 16 icon is the grey frame, and (8, 8) is the swatch.
    EXPECT_EQ(QColor(icon.pixel(0, 0)), QColor(180, 180, 180));
    EXPECT_EQ(QColor(icon.pixel(8, 8)), QColor(10, 120, 30));
}

TEST(LabelDesignerWindow, AcceptAndCancel)
{
    DesignerFixture f;
    f.designer->show();
    f.designer->activateWindow();
    // Key clicks need the window active, or the shortcuts would not reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.designer));
    f.designer->setText("first");
    QSignalSpy closed(f.designer, &LabelDesigner::closed);
    // Cancel and Escape hide the window and announce nothing.
    QMetaObject::invokeMethod(f.designer, "on_cancel");
    EXPECT_FALSE(f.designer->isVisible());
    f.designer->show();
    f.designer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.designer));
    QTest::keyClick(f.designer->editor(), Qt::Key_Escape);
    EXPECT_FALSE(f.designer->isVisible());
    EXPECT_EQ(closed.count(), 0);
    // Accept (Ctrl+Return) announces the text once and hides the window.
    f.designer->show();
    f.designer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.designer));
    // Ctrl+Return accepts. closed carries the markup once.
    QTest::keyClick(f.designer->editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(f.designer->isVisible());
    ASSERT_EQ(closed.count(), 1);
    // Normalized on both sides, since the signal's markup need not keep the editor's layout. It
    // must not start with a doctype either.
    EXPECT_EQ(LabelDesigner::normalizedText(closed[0][0].toString()), LabelDesigner::normalizedText(f.html()));
    EXPECT_FALSE(closed[0][0].toString().startsWith("<!DOCTYPE"));
}

TEST(LabelDesignerWindow, MarkupPage)
{
    QTemporaryDir dir;
    DesignerFixture f;
    f.designer->setText("one");
    QAction* markup = f.designer->findChild<QAction*>("viewmarkup");
    QAction* richtext = f.designer->findChild<QAction*>("viewrichtext");
    ASSERT_TRUE(markup && richtext);
    markup->trigger();
    // The markup page replaces the editor in the stack, and the rich-text actions such as bold are
    // disabled while it shows.
    EXPECT_EQ(f.designer->stack()->currentWidget(), f.designer->markupView());
    EXPECT_FALSE(f.designer->m_actionTextBold->isEnabled());
    // The page shows indentedMarkup of the editor's markup, the same layout a template file has.
    EXPECT_EQ(f.designer->markupView()->toPlainText(), LabelDesigner::indentedMarkup(f.html()));

    // Edits on the markup page: a save writes the editor's document, not
    // the edits; Accept takes the edits.
    QString edited = f.designer->markupView()->toPlainText();
    edited.replace("one", "two");
    f.designer->markupView()->setPlainText(edited);
    // Saving while on the markup page writes the editor's document, which still says "one".
    f.designer->saveTemplate(dir.filePath("m.etm"));
    EXPECT_TRUE(readFile(dir.filePath("m.etm")).contains("one"));
    QSignalSpy closed(f.designer, &LabelDesigner::closed);
    // on_done takes the page's edits into the editor and emits closed once.
    QMetaObject::invokeMethod(f.designer, "on_done");
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(f.designer->editor()->toPlainText(), "two");

    // Back to the editor: the markup page's text becomes the document.
    f.designer->markupView()->setPlainText(edited.replace("two", "three"));
    richtext->trigger();
    EXPECT_EQ(f.designer->stack()->currentWidget(), f.designer->editor());
    EXPECT_TRUE(f.designer->m_actionTextBold->isEnabled());
    EXPECT_EQ(f.designer->editor()->toPlainText(), "three");
}

TEST(LabelDesignerWindow, PlotTitleOpensTheDesignerAndTakesItsText)
{
    auto plot = plottest::makePlot(600, 400);
    ActionLabel* title = plot->titleLabel();
    ASSERT_NE(title, nullptr);
    // A "/alpha" in the label's text shows as α in the designer.
    title->setText("Old /alpha");
    title->openDesigner();
    auto* d = qobject_cast<LabelDesigner*>(title->designer());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->editor()->toPlainText(), "Old " + kAlpha);
    // The designer opens with all of its text selected.
    EXPECT_EQ(d->editor()->textCursor().selectedText(), "Old " + kAlpha);
    // One designer per label.
    title->openDesigner();
    EXPECT_EQ(title->designer(), d);
    EXPECT_EQ(title->findChildren<LabelDesigner*>().size(), 1);

    QSignalSpy textSet(title, &ActionLabel::textSet);
    // On accept, "/beta" becomes β in the label, and textSet is emitted once.
    d->editor()->setPlainText("New /beta");
    QMetaObject::invokeMethod(d, "on_done");
    EXPECT_EQ(textSet.count(), 1);
    EXPECT_EQ(title->plainText(), "New " + QString(QChar(0x03B2)));
}

TEST(LabelDesignerWindow, DoubleClickOnAPlotLabelOpensItsDesigner)
{
    auto plot = plottest::makePlot(600, 400);
    // Each label is given its text before any designer exists.
    plot->title("Title", SET);
    plot->xLabel("Time", SET);
    plot->yLabel("Volts", SET);
    QApplication::processEvents();
    struct Case {
        const char* name;
        ActionLabel* label;
        QString text;
    };
    const Case cases[] = {
        {"title", plot->titleLabel(), "Title"},
        {"x label", plot->xLabelWidget(), "Time"},
        {"y label", plot->yLabelWidget(), "Volts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.label->isVisible());
        // No designer exists until the label is double-clicked.
        ASSERT_EQ(c.label->findChild<LabelDesigner*>(), nullptr);
        // A double click as the window system delivers it: press, release,
        // press, double click, release.
        const QPoint at = c.label->rect().center();
        QTest::mousePress(c.label, Qt::LeftButton, {}, at);
        QTest::mouseRelease(c.label, Qt::LeftButton, {}, at);
        QTest::mousePress(c.label, Qt::LeftButton, {}, at);
        // The double click is sent as a real event between the presses and releases, in the order
        // the window system uses.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), c.label->mapToGlobal(QPointF(at)), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c.label, &dbl);
        QTest::mouseRelease(c.label, Qt::LeftButton, {}, at);
        // The designer may only appear after events are processed, so the wait allows up to 3000
        // ms.
        ASSERT_TRUE(kro::test::waitUntil([&] { return c.label->findChild<LabelDesigner*>() != nullptr; }, 3000));
        LabelDesigner* d = c.label->designer();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->editor()->toPlainText(), c.text);
        // " /mu" must come back in the label as " μ".
        d->editor()->setPlainText(c.text + " /mu");
        QMetaObject::invokeMethod(d, "on_done");
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(c.label->plainText(), c.text + " " + QString(QChar(0x03BC)));
    }
}

} // namespace

TEST(LabelTemplateFiles, ATemplateBeyondTheMarkupBoundsLoadsWithoutItsMarkup)
{
    QTemporaryDir dir;
    // 100 nested bold elements, well past the 32 levels the warning names.
    QByteArray deep = "<html><body>";
    for (int i = 0; i < 100; ++i)
        deep += "<b>";
    deep += "deep";
    for (int i = 0; i < 100; ++i)
        deep += "</b>";
    deep += "</body></html>\n";
    const QString path = writeFile(dir.filePath("deep.etm"), deep);
    DesignerFixture f;
    kro::test::ScriptedPrompts prompts;
    // The warning is answered with Ok. The file still loads, as plain text without its markup.
    prompts->answerMessage(QMessageBox::Ok);
    f.designer->loadTemplate(path);
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].messageKind, kro::Prompter::MessageKind::Warning);
    EXPECT_TRUE(prompts->asked()[0].text.startsWith("The markup is nested more than 32 levels deep"))
        << prompts->asked()[0].text.toStdString();
    EXPECT_EQ(f.designer->editor()->toPlainText(), "deep");
    // The editor can still paint what was loaded.
    EXPECT_FALSE(f.designer->editor()->grab().isNull());
}

namespace {

// A plot title's designer, open and active, its editor holding "ab" with
// the cursor at the end.
struct OpenTitleDesigner {
    // Each fixture builds its own plot, so no designer or clipboard effect carries over between
    // cases.
    std::unique_ptr<Plotter> plot = plottest::makePlot(600, 400);
    LabelDesigner* designer = nullptr;

    OpenTitleDesigner()
    {
        plot->titleLabel()->setText("ab");
        plot->titleLabel()->openDesigner();
        designer = qobject_cast<LabelDesigner*>(plot->titleLabel()->designer());
        designer->activateWindow();
        // The constructor cannot use ASSERT, so a window that fails to activate is only recorded
        // as a failure.
        EXPECT_TRUE(QTest::qWaitForWindowActive(designer));
        // The cursor goes to the end, so pasted text lands after "ab" at position 2.
        editor()->moveCursor(QTextCursor::End);
    }
    LabelEdit* editor() const { return designer->editor(); }
    // Reads the weight of the character before the position, which is the format typing there
    // would take.
    int weightBefore(int position) const
    {
        QTextCursor c(editor()->document());
        c.setPosition(position);
        return c.charFormat().fontWeight();
    }
    QAction* action(const char* name) const { return designer->findChild<QAction*>(name); }
    // The Edit toolbar's button of an action.
    QWidget* button(const char* name) const
    {
        // Only the toolbar titled "Edit Actions" is searched. The result is null if no such bar
        // exists or it has no button for the action.
        for (QToolBar* bar : designer->findChildren<QToolBar*>())
            if (bar->windowTitle() == "Edit Actions")
                return bar->widgetForAction(action(name));
        return nullptr;
    }
};

} // namespace

TEST(LabelDesignerWindow, PasteInsertsTheClipboardsTextAndNothingWhenItHoldsNone)
{
    struct Way {
        const char* name;
        std::function<void(OpenTitleDesigner&)> paste;
    };
    const Way ways[] = {
        {"Edit menu", [](OpenTitleDesigner& f) {
             QMenu* edit = nullptr;
             for (QAction* a : f.designer->menuBar()->actions())
                 if (a->text() == "&Edit")
                     edit = a->menu();
             ASSERT_TRUE(edit && edit->actions().contains(f.action("editPaste")));
             f.action("editPaste")->trigger();
         }},
        {"toolbar button", [](OpenTitleDesigner& f) {
             ASSERT_NE(f.button("editPaste"), nullptr);
             QTest::mouseClick(f.button("editPaste"), Qt::LeftButton);
         }},
        {"Ctrl+V", [](OpenTitleDesigner& f) { QTest::keyClick(f.editor(), Qt::Key_V, Qt::ControlModifier); }},
    };
    // Every clipboard case is tried with each way of pasting, each on a fresh designer.
    for (const auto& clip : kro::test::kClipboardCases) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(clip.name) + ", " + way.name);
            OpenTitleDesigner f;
            kro::test::fillClipboard(clip.holds);
            way.paste(f);
            EXPECT_EQ(f.editor()->toPlainText(), "ab" + clip.pastedText);
            // The cursor ends after the pasted text, at 2 plus its length.
            EXPECT_EQ(f.editor()->textCursor().position(), 2 + clip.pastedText.size());
            // Text only: it takes the format at the cursor, not the
            // markup of what was copied.
            EXPECT_EQ(f.weightBefore(f.editor()->toPlainText().size()), f.weightBefore(2));
        }
        // The markup page pastes the same way.
        SCOPED_TRACE(std::string(clip.name) + ", markup page");
        OpenTitleDesigner f;
        f.action("viewmarkup")->trigger();
        QTextEdit* markup = f.designer->markupView();
        // "<p>" is left unclosed so that the pasted text is inserted as text on the page.
        markup->setPlainText("<p>");
        markup->moveCursor(QTextCursor::End);
        kro::test::fillClipboard(clip.holds);
        QTest::keyClick(markup, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(markup->toPlainText(), "<p>" + clip.pastedText);
    }
}

TEST(LabelDesignerWindow, CopyAndCutTakeTheSelection)
{
    struct Case {
        const char* name;
        bool selected;   // "ab" selected, else nothing
        std::function<void(OpenTitleDesigner&)> act;
        QString left;    // in the editor
        QString clipped; // on the clipboard
    };
    // Builders for the three routes: the action itself, its Edit toolbar button, and a Ctrl
    // shortcut in the editor.
    const auto trigger = [](const char* name) { return [name](OpenTitleDesigner& f) { f.action(name)->trigger(); }; };
    const auto click = [](const char* name) {
        return [name](OpenTitleDesigner& f) { QTest::mouseClick(f.button(name), Qt::LeftButton); };
    };
    const auto key = [](Qt::Key k) {
        return [k](OpenTitleDesigner& f) { QTest::keyClick(f.editor(), k, Qt::ControlModifier); };
    };
    const Case cases[] = {
        {"Copy", true, trigger("editCopy"), "ab", "ab"},
        {"Copy button", true, click("editCopy"), "ab", "ab"},
        {"Ctrl+C", true, key(Qt::Key_C), "ab", "ab"},
        {"Cut", true, trigger("editCut"), "", "ab"},
        {"Cut button", true, click("editCut"), "", "ab"},
        {"Ctrl+X", true, key(Qt::Key_X), "", "ab"},
        {"Copy without selection", false, trigger("editCopy"), "ab", "before"},
        {"Cut without selection", false, trigger("editCut"), "ab", "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenTitleDesigner f;
        if (c.selected)
            f.editor()->selectAll();
        // "before" is on the clipboard, so the no-selection cases show that copy and cut leave it
        // alone.
        QApplication::clipboard()->setText("before");
        c.act(f);
        EXPECT_EQ(f.editor()->toPlainText(), c.left);
        EXPECT_EQ(QApplication::clipboard()->text(), c.clipped);
    }
}
