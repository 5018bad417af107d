// The script editor: what a script runs, editing comments, and the window's
// tabs, files and menus.
#include "command/krseditor.h"
#include "core/appfolders.h"
#include "core/keptscripts.h"
#include "core/settings.h"
#include "platform/recentfilesmenu.h"
#include "platform/tabwidgetex.h"
#include "support/clipboard.h"
#include "support/filesizelimit.h"
#include "support/files.h"
#include "support/prompts.h"
#include "support/qtprinters.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QMimeData>
#include <QTabBar>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(ScriptRunLines, WhatAScriptRunsLastLineFirst)
{
    const QChar nbsp(0x00A0);
    const struct {
        QString text;
        QStringList lastFirst;
    } cases[] = {
        // A blank before the dots stays; the comment between is skipped.
        {"kro -f a.dat ...\n-y 2\n--> plot it\nrescale", {"rescale", "kro -f a.dat -y 2"}},
        {"kro -f a.dat ...\n  --> between\n  \n-y 2", {"kro -f a.dat -y 2"}},
        {"title  two  blanks  \n", {"title  two  blanks"}},
        {QStringLiteral("title%1%1x").arg(nbsp), {"title  x"}},
        {"title a\r\n\r\ntitle b\r\n", {"title b", "title a"}},
        {"...\ntitle c", {"title c"}},
        {"title \"<&>\" --> not a comment", {"title \"<&>\" --> not a comment"}},
        {"rescale ...", {"rescale "}},
        {"-->only\n   --> comments\n\n", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scriptRunLines(c.text), c.lastFirst) << c.text.toStdString();
}

QColor colourAt(const QTextBlock& block)
{
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (r.start == 0 && r.length == block.length() - 1)
            return r.format.foreground().color();
    return Qt::black;
}

bool shownAsComment(const QTextBlock& block) { return colourAt(block) == KRSHighlighter::commentColour(); }

TEST(ScriptEditing, TypingTheMarkerMakesACommentAndBackspaceUndoesIt)
{
    KRSEdit e;
    e.setPlainText(QStringLiteral("title Clock"));
    e.moveCursor(QTextCursor::Start);
    QTest::keyClicks(&e, QStringLiteral("-->"));
    EXPECT_EQ(e.toPlainText(), QStringLiteral("--> title Clock"));
    EXPECT_TRUE(shownAsComment(e.document()->firstBlock()));
    EXPECT_EQ(e.textCursor().position(), 4);
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.toPlainText(), QStringLiteral("title Clock"));
    EXPECT_FALSE(shownAsComment(e.document()->firstBlock()));

    // Return in a comment line: the new line is a normal one.
    e.setPlainText(QStringLiteral("--> plot it rescale"));
    QTextCursor c = e.textCursor();
    c.setPosition(12);
    e.setTextCursor(c);
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_EQ(e.toPlainText(), QStringLiteral("--> plot it \nrescale"));
    EXPECT_TRUE(shownAsComment(e.document()->findBlockByNumber(0)));
    EXPECT_FALSE(shownAsComment(e.document()->findBlockByNumber(1)));

    // Two blanks stay two blanks.
    e.clear();
    QTest::keyClicks(&e, QStringLiteral("title  two"));
    EXPECT_EQ(scriptRunLines(e.toPlainText()), QStringList{"title  two"});
}

TEST(ScriptEditing, CommentAndUncommentTheSelectedLines)
{
    KRSEdit e;
    e.setPlainText(QStringLiteral("first\n  -->-->second\nthird --> kept\nfourth"));
    QTextCursor c(e.document());
    c.setPosition(2);
    c.setPosition(e.document()->findBlockByNumber(2).position() + 1, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
    e.commentSelection(KRSEdit::Comment);
    EXPECT_EQ(e.toPlainText(), QStringLiteral("--> first\n  --> second\n--> third --> kept\nfourth"));
    for (int b = 0; b < 3; ++b)
        EXPECT_TRUE(shownAsComment(e.document()->findBlockByNumber(b))) << b;
    EXPECT_FALSE(shownAsComment(e.document()->findBlockByNumber(3)));

    c.setPosition(0);
    c.setPosition(e.document()->findBlockByNumber(2).position() + 5, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
    e.commentSelection(KRSEdit::Uncomment);
    EXPECT_EQ(e.toPlainText(), QStringLiteral("first\n  second\nthird --> kept\nfourth"));
    EXPECT_FALSE(shownAsComment(e.document()->findBlockByNumber(2)));
    // One undo step takes a whole comment action back.
    e.undo();
    EXPECT_EQ(e.toPlainText(), QStringLiteral("--> first\n  --> second\n--> third --> kept\nfourth"));
}

TEST(ScriptEditing, CommentThenUncommentGivesEachLineBack)
{
    const QStringList lines = {"   indented by three", "\tby a tab", "plain",
                               "-->  a comment with two blanks", "", "  --> indented comment"};
    KRSEdit e;
    e.setPlainText(lines.join('\n'));
    e.selectAll();
    e.commentSelection(KRSEdit::Comment);
    e.selectAll();
    e.commentSelection(KRSEdit::Uncomment);
    QStringList expected = lines;
    expected[3] = " a comment with two blanks";  // the marker and its one blank go
    expected[5] = "  indented comment";
    EXPECT_EQ(e.toPlainText().split('\n'), expected);
}

// ------------------------------------------------------------ the window

class ScriptEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        kro::test::clearSettingsStore();
        ASSERT_TRUE(m_dir.isValid());
        QFile::remove(QDir(getAppPath()).filePath(QStringLiteral("kroscript.ini")));
    }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    static QStringList tabLabels(const KRSEditor& e)
    {
        QStringList labels;
        for (int i = 0; i < e.tabWidget()->count(); ++i)
            labels << e.tabWidget()->tabText(i);
        return labels;
    }
    static void type(KRSEditor& e, const QString& text)
    {
        e.currentEdit()->moveCursor(QTextCursor::End);
        e.currentEdit()->insertPlainText(text);
    }

    QTemporaryDir m_dir;
};

TEST_F(ScriptEditor, MenusToolbarsAndShortcuts)
{
    KRSEditor e;
    EXPECT_EQ(e.windowTitle(), QStringLiteral("KroScript Editor"));
    EXPECT_EQ(e.minimumWidth(), 800);
    EXPECT_EQ(tabLabels(e), QStringList{"new 1"});
    QStringList menus;
    for (QAction* a : e.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Edit", "C&omment", "&Run"}));
    const struct {
        const char* text;
        const char* shortcut;
        const char* objectName;
    } actions[] = {
        {"&New", "Ctrl+N", ""},           {"&Open", "Ctrl+O", ""},         {"&Save", "Ctrl+S", ""},
        {"Save &As...", "", ""},          {"&Close Script", "Ctrl+K", ""}, {"&Exit", "", ""},
        {"&Undo", "Ctrl+Z", "editUndo"},  {"&Redo", "Ctrl+Y", "editRedo"}, {"&Copy", "Ctrl+C", "editCopy"},
        {"Cu&t", "Ctrl+X", "editCut"},    {"&Paste", "Ctrl+V", "editPaste"},
        {"&Comment Line", "Ctrl+R", "commentAdd"}, {"&Uncomment Line", "Ctrl+T", "commentDelete"},
        {"&Run", "F5", ""},
    };
    for (const auto& a : actions) {
        QAction* found = e.action(QString::fromUtf8(a.text));
        ASSERT_NE(found, nullptr) << a.text;
        EXPECT_EQ(found->shortcut().toString(), QString::fromUtf8(a.shortcut)) << a.text;
        EXPECT_EQ(found->objectName(), QString::fromUtf8(a.objectName)) << a.text;
    }
    QStringList bars;
    for (QToolBar* b : e.findChildren<QToolBar*>())
        bars << b->windowTitle();
    EXPECT_EQ(bars, QStringList({"File Actions", "Edit Actions", "Comment Actions", "Run"}));
    // The File menu holds its five items, then Exit; recent scripts go between.
    QStringList fileItems;
    for (QAction* a : e.recentMenu()->actions())
        fileItems << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(fileItems, QStringList({"&New", "&Open", "&Save", "Save &As...", "&Close Script", "&Exit"}));
}

TEST_F(ScriptEditor, NewTabsAreNumberedPastTheHighest)
{
    kro::test::ScriptedPrompts prompts;
    prompts->answerMessage(QMessageBox::No);  // "new 3" when the editor goes
    KRSEditor e;
    e.action(QStringLiteral("&New"))->trigger();
    e.action(QStringLiteral("&New"))->trigger();
    type(e, QStringLiteral("x"));  // "new 3*"
    e.tabWidget()->setCurrentIndex(1);
    e.action(QStringLiteral("&Close Script"))->trigger();  // new 2 goes
    EXPECT_EQ(tabLabels(e), QStringList({"new 1", "new 3*"}));
    e.action(QStringLiteral("&New"))->trigger();
    EXPECT_EQ(tabLabels(e).last(), QStringLiteral("new 4"));

    // Closing the only tab opens a new one, numbered 1.
    KRSEditor single;
    single.action(QStringLiteral("&Close Script"))->trigger();
    EXPECT_EQ(tabLabels(single), QStringList{"new 1"});
}

TEST_F(ScriptEditor, LoadsScriptsWhateverTheirLineEndsAndEncoding)
{
    const QString lf = kro::test::writeFile(file("lf.krs"), "title a\n\nrescale\n");
    const QString crlf = kro::test::writeFile(file("crlf.krs"), "title \"x\" <&>\r\n\r\n--> c\r\n");
    const QString latin1 = kro::test::writeFile(file("latin1.krs"), "title caf\xe9\n");
    KRSEditor e(lf);
    EXPECT_EQ(tabLabels(e), QStringList{"lf.krs"});
    EXPECT_EQ(e.currentEdit()->toPlainText(), QStringLiteral("title a\n\nrescale\n"));
    EXPECT_EQ(e.pathOf(e.currentEdit()), lf);
    EXPECT_FALSE(e.isModified(e.currentEdit()));
    e.loadFileContents(crlf);
    EXPECT_EQ(e.currentEdit()->toPlainText(), QStringLiteral("title \"x\" <&>\n\n--> c\n"));
    EXPECT_TRUE(shownAsComment(e.currentEdit()->document()->findBlockByNumber(2)));
    e.loadFileContents(latin1);
    EXPECT_EQ(e.currentEdit()->toPlainText(), QStringLiteral("title caf\u00e9\n"));
    EXPECT_TRUE(e.statusBar()->currentMessage().contains(QStringLiteral("Latin-1")));
    EXPECT_EQ(tabLabels(e), QStringList({"lf.krs", "crlf.krs", "latin1.krs"}));

    // An empty current tab takes the file.
    KRSEditor fresh;
    fresh.loadFileContents(lf);
    EXPECT_EQ(tabLabels(fresh), QStringList{"lf.krs"});
    // A file that cannot be read says so in its tab.
    fresh.loadFileContents(file("missing.krs"));
    EXPECT_EQ(fresh.currentEdit()->toPlainText(), QStringLiteral("Error. Could not read file %1").arg(file("missing.krs")));
}

TEST_F(ScriptEditor, AHugeScriptIsRefusedWithAMessage)
{
    const QString huge = file("huge.krs");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(KRSEditor::kMaxScriptBytes + 1));
    }
    KRSEditor e;
    kro::test::ScriptedPrompts prompts;
    prompts->answerMessage(QMessageBox::Ok);
    e.loadFileContents(huge);
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_TRUE(prompts->asked()[0].text.contains(huge));
    EXPECT_EQ(tabLabels(e), QStringList{"new 1"});
}

TEST_F(ScriptEditor, SavesEveryCharacterAndAddsTheExtension)
{
    KRSEditor e;
    QSignalSpy saved(&e, &KRSEditor::newFileSaved);
    type(e, QStringLiteral("title \"a < b & c\"\n--> note\nexpr C1 > 2"));
    EXPECT_EQ(tabLabels(e), QStringList{"new 1*"});
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerSaveFile(QString());  // cancelled: nothing happens
        e.action(QStringLiteral("&Save"))->trigger();
        prompts->answerSaveFile(file("first"));
        e.action(QStringLiteral("&Save"))->trigger();  // untitled: Save As
    }
    EXPECT_EQ(kro::test::readFile(file("first.krs")), QByteArray("title \"a < b & c\"\n--> note\nexpr C1 > 2"));
    EXPECT_EQ(tabLabels(e), QStringList{"first.krs"});
    EXPECT_FALSE(e.isModified(e.currentEdit()));
    EXPECT_FALSE(e.isUntitled(e.currentEdit()));
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved[0][0].toString(), file("first.krs"));

    // A name ending in the extension in capitals is taken as it is.
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerSaveFile(file("SECOND.KRS"));
        e.action(QStringLiteral("Save &As..."))->trigger();
    }
    EXPECT_TRUE(QFileInfo(file("SECOND.KRS")).isFile());
    EXPECT_EQ(e.pathOf(e.currentEdit()), file("SECOND.KRS"));

    // A titled tab saves to its file without asking; load gives it back.
    type(e, QStringLiteral("\nrescale"));
    e.action(QStringLiteral("&Save"))->trigger();
    KRSEditor again(file("SECOND.KRS"));
    EXPECT_EQ(again.currentEdit()->toPlainText(), e.currentEdit()->toPlainText());
    EXPECT_EQ(scriptRunLines(again.currentEdit()->toPlainText()),
              QStringList({"rescale", "expr C1 > 2", "title \"a < b & c\""}));
}

TEST_F(ScriptEditor, AFailedSaveKeepsTheEdits)
{
    KRSEditor e;
    type(e, QStringLiteral("title kept"));
    const QString nowhere = file("no/such/folder/x.krs");
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerSaveFile(nowhere);
        prompts->answerMessage(QMessageBox::Ok);
        e.action(QStringLiteral("&Save"))->trigger();
        ASSERT_EQ(prompts->asked().size(), 2u);
        EXPECT_TRUE(prompts->asked()[1].text.contains(nowhere));
    }
    EXPECT_EQ(tabLabels(e), QStringList{"new 1*"});
    EXPECT_TRUE(e.isUntitled(e.currentEdit()));
    EXPECT_TRUE(e.pathOf(e.currentEdit()).isEmpty());

    // Close, Yes, and the save fails: the tab stays with its text.
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::Yes);
        prompts->answerSaveFile(nowhere);
        prompts->answerMessage(QMessageBox::Ok);
        e.action(QStringLiteral("&Close Script"))->trigger();
        EXPECT_EQ(prompts->asked()[0].text, QStringLiteral("Save changes to new 1?"));
        // Close, Yes, Save As cancelled: it stays as well.
        prompts->answerMessage(QMessageBox::Yes);
        prompts->answerSaveFile(QString());
        e.action(QStringLiteral("&Close Script"))->trigger();
    }
    EXPECT_EQ(e.currentEdit()->toPlainText(), QStringLiteral("title kept"));
    EXPECT_EQ(tabLabels(e), QStringList{"new 1*"});

    // A titled script whose file became unwritable: the same. (Its folder
    // is gone: Save asks where, and the answer is where it was.)
    const QString path = kro::test::writeFile(file("gone/y.krs"), "title y");
    KRSEditor titled(path);
    type(titled, QStringLiteral("\nrescale"));
    QFile::remove(path);
    QDir().rmdir(file("gone"));
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerSaveFile(path);
        prompts->answerMessage(QMessageBox::Ok);
        titled.action(QStringLiteral("&Save"))->trigger();
    }
    EXPECT_EQ(tabLabels(titled), QStringList{"y.krs*"});
    EXPECT_TRUE(titled.isModified(titled.currentEdit()));

    // No: the tab closes without saving.
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::No);
        titled.action(QStringLiteral("&Close Script"))->trigger();
        prompts->answerMessage(QMessageBox::No);
        e.action(QStringLiteral("&Close Script"))->trigger();
    }
    EXPECT_EQ(tabLabels(titled), QStringList{"new 1"});
}

// A save the disk cannot take whole (here a file-size limit) keeps the
// file as it was, says why, and keeps the edits.
TEST_F(ScriptEditor, ASaveOntoAFullDiskKeepsTheOldFileAndSaysWhy)
{
    const QString path = kro::test::writeFile(file("kept.krs"), "title old");
    KRSEditor e(path);
    type(e, QStringLiteral("\n") + QString(200, QLatin1Char('x')));
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::Ok);
        kro::test::FileSizeLimit limit(64);
        e.action(QStringLiteral("&Save"))->trigger();
        ASSERT_EQ(prompts->asked().size(), 1u);
        EXPECT_TRUE(prompts->asked()[0].text.startsWith(
            QStringLiteral("The script was not saved: %1 cannot be written (File too large).").arg(path)))
            << prompts->asked()[0].text.toStdString();
    }
    EXPECT_EQ(kro::test::readFile(path), "title old");
    EXPECT_EQ(tabLabels(e), QStringList{"kept.krs*"});
    // With room again the same save writes it.
    e.action(QStringLiteral("&Save"))->trigger();
    EXPECT_EQ(tabLabels(e), QStringList{"kept.krs"});
    EXPECT_TRUE(kro::test::readFile(path).endsWith("xxx"));
}

// Answers the question a save asks about a file changed on disk with the
// button of that text, after checking that the file still holds what
// another writer put there: nothing is written before the answer.
std::function<int(QDialog*)> answerDiskChange(const QString& button, const QString& path, const QByteArray& onDisk)
{
    return [=](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        EXPECT_NE(box, nullptr);
        if (!box)
            return int(QDialog::Rejected);
        EXPECT_TRUE(box->text().startsWith(
            QStringLiteral("%1 was changed on disk since the editor read or saved it.").arg(path)))
            << box->text().toStdString();
        EXPECT_EQ(kro::test::readFile(path), onDisk) << "written before the answer";
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove(QLatin1Char('&')) == button)
                b->click();
        EXPECT_NE(box->clickedButton(), nullptr) << button.toStdString();
        return box->result();
    };
}

// Two windows hold one script (or another program writes it): a save over
// a change made on disk since the editor read or wrote the file asks
// first, and does what the answer says.
TEST_F(ScriptEditor, ASaveOverAChangeMadeOnDiskAsksFirst)
{
    const QByteArray original = "title original\nrescale";
    const QString mine = QStringLiteral("title original\nrescale\ntitle mine");
    const QString theirs = QStringLiteral("title theirs\nrescale");
    const struct {
        const char* button;
        QString fileAfter;  // what the file then holds
        QString tabAfter;   // and the tab
        bool modifiedAfter;
    } answers[] = {
        {"Replace", mine, mine, false},
        {"Reload", theirs, theirs, false},
        {"Cancel", theirs, mine, true},
    };
    const struct {
        const char* who;
        std::function<void(const QString& path)> change;
    } writers[] = {
        {"another window saves",
         [&](const QString& path) {
             KRSEditor other(path);
             other.currentEdit()->setPlainText(theirs);
             other.action(QStringLiteral("&Save"))->trigger();
         }},
        // The same file, the same length: only the bytes differ.
        {"another program writes in place",
         [&](const QString& path) {
             const QByteArray replaced = "title replaced\nrescale";
             ASSERT_EQ(replaced.size(), original.size());
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_EQ(f.write(replaced), replaced.size());
         }},
    };
    for (const auto& w : writers)
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(w.who) + ", " + a.button);
            const QString path = kro::test::writeFile(file("shared.krs"), original);
            KRSEditor e(path);
            type(e, QStringLiteral("\ntitle mine"));
            w.change(path);
            const QByteArray onDisk = kro::test::readFile(path);
            QString fileAfter = a.fileAfter, tabAfter = a.tabAfter;
            if (fileAfter == theirs)
                fileAfter = QString::fromUtf8(onDisk);
            if (tabAfter == theirs)
                tabAfter = QString::fromUtf8(onDisk);
            kro::test::ScriptedPrompts prompts;
            prompts->answerDialog(answerDiskChange(QString::fromLatin1(a.button), path, onDisk));
            e.action(QStringLiteral("&Save"))->trigger();
            EXPECT_EQ(QString::fromUtf8(kro::test::readFile(path)), fileAfter);
            EXPECT_EQ(e.currentEdit()->toPlainText(), tabAfter);
            EXPECT_EQ(e.isModified(e.currentEdit()), a.modifiedAfter);
            EXPECT_EQ(tabLabels(e), QStringList{a.modifiedAfter ? "shared.krs*" : "shared.krs"});
            if (QLatin1String(a.button) == QLatin1String("Reload")) {
                // Undo brings the editor's text back, unsaved.
                e.action(QStringLiteral("editUndo"))->trigger();
                EXPECT_EQ(e.currentEdit()->toPlainText(), mine);
                EXPECT_TRUE(e.isModified(e.currentEdit()));
            }
            if (QLatin1String(a.button) == QLatin1String("Cancel")) {
                // Asked again at the next save.
                prompts->answerDialog(answerDiskChange(QStringLiteral("Replace"), path, onDisk));
            }
            // The editor's own write is no change on disk: the next save
            // (of what the tab now holds) asks nothing more.
            e.action(QStringLiteral("&Save"))->trigger();
            EXPECT_EQ(kro::test::readFile(path), e.currentEdit()->toPlainText().toUtf8());
            type(e, QStringLiteral("\nrescale"));
            e.action(QStringLiteral("&Save"))->trigger();
            EXPECT_EQ(kro::test::readFile(path), e.currentEdit()->toPlainText().toUtf8());
            EXPECT_EQ(prompts->pending(), 0);
        }
}

// What is not a change to lose saves without a question: the same bytes
// written again. (A file that is gone: Save asks where to write, below.)
TEST_F(ScriptEditor, NoQuestionWhenNothingOnDiskWouldBeLost)
{
    const QString path = kro::test::writeFile(file("a.krs"), "title a");
    KRSEditor e(path);
    type(e, QStringLiteral("\nrescale"));
    kro::test::writeFile(path, "title a");  // rewritten, the same text
    e.action(QStringLiteral("&Save"))->trigger();
    EXPECT_EQ(kro::test::readFile(path), "title a\nrescale");
    EXPECT_EQ(tabLabels(e), QStringList{"a.krs"});
}

// What the editor last wrote is what it compares the disk with: a change
// made after its own Save or Save As is asked about at the next save.
TEST_F(ScriptEditor, AChangeOnDiskAfterTheEditorsOwnSaveIsAskedAbout)
{
    const struct {
        const char* how;
        std::function<QString(KRSEditor&)> save;  // returns the file saved to
    } saves[] = {
        {"Save",
         [](KRSEditor& e) {
             e.action(QStringLiteral("&Save"))->trigger();
             return e.pathOf(e.currentEdit());
         }},
        {"Save As",
         [this](KRSEditor& e) {
             kro::test::ScriptedPrompts prompts;
             prompts->answerSaveFile(file("other.krs"));
             e.action(QStringLiteral("Save &As..."))->trigger();
             return file("other.krs");
         }},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.how);
        kro::test::ScriptedPrompts prompts;
        KRSEditor e(kro::test::writeFile(file("c.krs"), "title a"));
        type(e, QStringLiteral("\ntitle saved"));
        const QString path = s.save(e);
        ASSERT_EQ(kro::test::readFile(path), "title a\ntitle saved");
        kro::test::writeFile(path, "title theirs");
        type(e, QStringLiteral("\ntitle mine"));
        prompts->answerDialog(answerDiskChange(QStringLiteral("Cancel"), path, "title theirs"));
        e.action(QStringLiteral("&Save"))->trigger();
        EXPECT_EQ(kro::test::readFile(path), "title theirs");
        EXPECT_TRUE(e.isModified(e.currentEdit()));
        prompts->answerMessage(QMessageBox::No);  // not saved as the editor goes
    }
}

// The ends of the program and of the editor over a file changed on disk:
// one that can ask asks; one that cannot (a signal's) keeps the editor's
// text in a file of its own and leaves the change on disk alone; a save
// the user cancelled keeps the text as any save that did not happen.
TEST_F(ScriptEditor, TheEndsOfTheProgramNeverReplaceAChangeOnDiskUnasked)
{
    const QByteArray theirs = "title theirs";
    const QString mine = QStringLiteral("title a\ntitle mine");
    const struct {
        const char* what;
        // Ends the editor with the prompts given; the texts kept for it.
        std::function<void(std::unique_ptr<KRSEditor>&, kro::ScriptedPrompter&, const QString& path)> end;
        bool stays;  // the program stays open, the text in the editor
    } cases[] = {
        {"the program closed: Save, then Cancel",
         [](std::unique_ptr<KRSEditor>& e, kro::ScriptedPrompter& p, const QString& path) {
             p.answerMessage(QMessageBox::Yes);
             p.answerDialog(answerDiskChange(QStringLiteral("Cancel"), path, "title theirs"));
             EXPECT_FALSE(e->askToSaveAll());
         },
         true},
        {"the editor goes: Save, Cancel, then Save As cancelled",
         [](std::unique_ptr<KRSEditor>& e, kro::ScriptedPrompter& p, const QString& path) {
             p.answerMessage(QMessageBox::Yes);
             p.answerDialog(answerDiskChange(QStringLiteral("Cancel"), path, "title theirs"));
             p.answerSaveFile(QString());
             p.answerMessage(QMessageBox::Ok);  // where the text was kept
             e.reset();
         },
         false},
        {"ended by a signal",
         [](std::unique_ptr<KRSEditor>& e, kro::ScriptedPrompter&, const QString&) {
             e->keepAllUnsaved(kro::AbruptEnd::Terminated);
             e.reset();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = kro::test::writeFile(file("b.krs"), "title a");
        const QStringList keptBefore = QDir(getAppPath()).entryList({"b.unsaved-*.krs"}, QDir::Files);
        auto e = std::make_unique<KRSEditor>(path);
        type(*e, QStringLiteral("\ntitle mine"));
        kro::test::writeFile(path, theirs);
        {
            kro::test::ScriptedPrompts prompts;
            c.end(e, *prompts, path);
        }
        EXPECT_EQ(kro::test::readFile(path), theirs);
        QStringList kept = QDir(getAppPath()).entryList({"b.unsaved-*.krs"}, QDir::Files);
        for (const QString& name : keptBefore)
            kept.removeAll(name);
        if (c.stays) {
            EXPECT_EQ(e->currentEdit()->toPlainText(), mine);
            EXPECT_TRUE(kept.isEmpty());
            kro::test::ScriptedPrompts prompts;
            prompts->answerMessage(QMessageBox::No);
            e.reset();
            continue;
        }
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(QString::fromUtf8(kro::test::readFile(QDir(getAppPath()).filePath(kept[0]))), mine);
        QFile::remove(QDir(getAppPath()).filePath(kept[0]));
        kro::takeKeptScriptRecords(kro::keptScriptFolders());
    }
}

// A script is a file of command lines: one with a line the editor would
// take minutes to lay out is not opened, and the user is told why.
TEST_F(ScriptEditor, AScriptWithALineTooLongIsRefusedWithItsReason)
{
    const qsizetype limit = KRSEditor::kMaxLineLength;
    const QString tooLong = kro::test::writeFile(file("long.krs"), "title a\n" + QByteArray(limit + 1, 'x') + "\nrescale\n");
    const QString longest = kro::test::writeFile(file("longest.krs"), "title a\r\n" + QByteArray(limit, 'y') + "\r\n");
    const QString reason = QStringLiteral("%1 is not opened: its line 2 holds %2 characters, more than the editor takes "
                                          "in one line (%3). A script holds one command per line.")
                               .arg(tooLong)
                               .arg(limit + 1)
                               .arg(limit);
    {
        KRSEditor e;
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::Ok);
        e.loadFileContents(tooLong);
        ASSERT_EQ(prompts->asked().size(), 1u);
        EXPECT_EQ(prompts->asked()[0].text, reason);
        EXPECT_EQ(tabLabels(e), QStringList{"new 1"});
        // A line of the longest length taken opens.
        e.loadFileContents(longest);
        EXPECT_EQ(tabLabels(e), QStringList{"longest.krs"});
        EXPECT_EQ(e.currentEdit()->document()->findBlockByNumber(1).length(), limit + 1);
    }
    // An editor made for the file opens empty instead.
    kro::test::ScriptedPrompts prompts;
    prompts->answerMessage(QMessageBox::Ok);
    KRSEditor made(tooLong);
    EXPECT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(tabLabels(made), QStringList{"new 1"});
}

TEST_F(ScriptEditor, RunSendsTheCurrentTabsLines)
{
    kro::test::ScriptedPrompts prompts;
    prompts->answerMessage(QMessageBox::No);  // unsaved when the editor goes
    KRSEditor e;
    QSignalSpy run(&e, &KRSEditor::run);
    type(e, QStringLiteral("kro -f a.dat ...\n-y 2\n--> comment\ntitle %1"));
    e.action(QStringLiteral("&Run"))->trigger();
    ASSERT_EQ(run.count(), 1);
    EXPECT_EQ(run[0][0].toStringList(), QStringList({"title %1", "kro -f a.dat -y 2"}));
}

TEST_F(ScriptEditor, OpenedScriptsJoinTheRecentList)
{
    const QString a = kro::test::writeFile(file("a.krs"), "title a");
    const QString b = kro::test::writeFile(file("b.krs"), "title b");
    {
        KRSEditor e;
        kro::test::ScriptedPrompts prompts;
        prompts->answerOpenFile(a);
        e.action(QStringLiteral("&Open"))->trigger();
        prompts->answerOpenFile(b);
        e.action(QStringLiteral("&Open"))->trigger();
        EXPECT_EQ(tabLabels(e), QStringList({"a.krs", "b.krs"}));
        // Loading for others does not touch the list.
        e.loadFileContents(a);
        EXPECT_EQ(e.recentMenu()->paths(), QStringList({a, b}));
    }
    KRSEditor e;
    EXPECT_EQ(e.recentMenu()->entryAction(2)->text(), QStringLiteral("&2 a.krs"));
    e.recentMenu()->entryAction(2)->trigger();
    EXPECT_EQ(tabLabels(e), QStringList{"a.krs"});
    EXPECT_EQ(e.currentEdit()->toPlainText(), QStringLiteral("title a"));
}

// As the editor goes with the program, a save the user asked for and that
// did not happen keeps the text in a file of its own, which the user is
// told of: in the application folder, or in the temporary folder where the
// application folder cannot be written.
TEST_F(ScriptEditor, ClosingTheProgramAsksAboutUnsavedScriptsAndKeepsWhatWasNotSaved)
{
    const QString nowhere = file("no/such/folder/x.krs");
    const auto cancelTwice = [](kro::ScriptedPrompter& p) {
        p.answerSaveFile(QString());
        p.answerSaveFile(QString());
    };
    const struct {
        const char* what;
        std::function<void(kro::ScriptedPrompter&)> answer;
        const char* savedAs;  // the file written at the user's choice, if any
        bool kept;            // the text went to a file of its own
        bool appFolderLocked = false;
    } cases[] = {
        {"Yes, saved", [&](kro::ScriptedPrompter& p) { p.answerSaveFile(file("last.krs")); }, "last.krs", false},
        {"Save As cancelled twice", cancelTwice, nullptr, true},
        {"the save fails, then Save As cancelled",
         [&](kro::ScriptedPrompter& p) {
             p.answerSaveFile(nowhere);
             p.answerMessage(QMessageBox::Ok);
             p.answerSaveFile(QString());
         },
         nullptr, true},
        {"the save fails, then succeeds under another name",
         [&](kro::ScriptedPrompter& p) {
             p.answerSaveFile(nowhere);
             p.answerMessage(QMessageBox::Ok);
             p.answerSaveFile(file("second.krs"));
         },
         "second.krs", false},
        {"Save As cancelled twice, the application folder cannot be written", cancelTwice, nullptr, true, true},
    };
    const bool hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.appFolderLocked) {
            // The folder's path goes through a plain file: nobody can write there.
            kro::test::writeFile(file("plain"), "a file\n");
            writeSetting(QStringLiteral("apppath"), file("plain/app/"));
            QDir().mkpath(file("tmp"));
            qputenv("TMPDIR", file("tmp").toUtf8());
        }
        const QString keptIn = c.appFolderLocked ? file("tmp") : getAppPath();
        const QStringList keptBefore = QDir(keptIn).entryList({"*.unsaved-*.krs"}, QDir::Files);
        auto e = std::make_unique<KRSEditor>();
        type(*e, QStringLiteral("title last\n  two  blanks"));
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::Yes);
        c.answer(*prompts);
        if (c.kept)
            prompts->answerMessage(QMessageBox::Ok);
        e.reset();
        EXPECT_EQ(prompts->asked()[0].text, QStringLiteral("Save changes to new 1?"));
        if (c.savedAs) {
            EXPECT_EQ(kro::test::readFile(file(c.savedAs)), QByteArray("title last\n  two  blanks"));
        }
        QStringList kept = QDir(keptIn).entryList({"*.unsaved-*.krs"}, QDir::Files);
        for (const QString& name : keptBefore)
            kept.removeAll(name);
        if (c.appFolderLocked) {
            closeSettings();
            kro::platform::openProgramSettings()->remove(QStringLiteral("apppath"));
            if (hadTmpdir)
                qputenv("TMPDIR", tmpdir);
            else
                qunsetenv("TMPDIR");
        }
        if (!c.kept) {
            EXPECT_TRUE(kept.isEmpty());
            continue;
        }
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(kept[0].startsWith("new_1.unsaved-")) << kept[0].toStdString();
        const QString path = QDir(keptIn).filePath(kept[0]);
        EXPECT_EQ(kro::test::readFile(path), QByteArray("title last\n  two  blanks"));
        EXPECT_EQ(prompts->asked().back().text,
                  QStringLiteral("The script new 1 was not saved. Its text was kept in %1.").arg(path));
        QFile::remove(path);
    }
}

// An end that cannot use the toolkit (a lost display ends the program
// through exit()) keeps the texts held for it: every unsaved text as it
// stands after the last keystroke, and no text that was saved or that an
// opened file replaced.
TEST_F(ScriptEditor, AnEndWithoutTheToolkitKeepsEveryUnsavedTextAsItStandsNow)
{
    const QString saved = kro::test::writeFile(file("saved.krs"), "title saved");
    const struct {
        const char* what;
        std::function<void(KRSEditor&)> edit;
        QStringList kept;  // "label: text"
    } cases[] = {
        {"typed, the end at once", [](KRSEditor& e) { type(e, QStringLiteral("title a\nrescale")); },
         {"new 1: title a\nrescale"}},
        {"typed key by key, the end at once",
         [](KRSEditor& e) { QTest::keyClicks(e.currentEdit(), QStringLiteral("title b")); },
         {"new 1: title b"}},
        {"an opened script edited, then saved",
         [&](KRSEditor& e) {
             e.loadFileContents(saved);
             type(e, QStringLiteral("\nrescale"));
             e.action(QStringLiteral("&Save"))->trigger();
         },
         {}},
        {"typed, emptied, then a script opened into the tab",
         [&](KRSEditor& e) {
             type(e, QStringLiteral("title c"));
             e.currentEdit()->clear();
             e.loadFileContents(saved);
         },
         {}},
        {"two tabs, the second saved as a file",
         [&](KRSEditor& e) {
             type(e, QStringLiteral("one"));
             e.action(QStringLiteral("&New"))->trigger();
             type(e, QStringLiteral("two"));
             kro::test::ScriptedPrompts prompts;
             prompts->answerSaveFile(file("two.krs"));
             e.action(QStringLiteral("Save &As..."))->trigger();
         },
         {"new 1: one"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = std::make_unique<KRSEditor>();
        c.edit(*e);
        QStringList kept;
        for (const kro::KeptScript& k : kro::keepHeldScripts(kro::AbruptEnd::DisplayLost)) {
            kept << k.label + ": " + QString::fromUtf8(kro::test::readFile(k.path));
            QFile::remove(k.path);
        }
        EXPECT_EQ(kept, c.kept);
        kro::takeKeptScriptRecords(kro::keptScriptFolders());
        kro::test::writeFile(saved, "title saved");
        // The editor goes as the user closes it, nothing saved.
        kro::test::ScriptedPrompts prompts;
        for (int i = 0; i < e->tabWidget()->count(); ++i)
            if (e->isModified(e->edit(i)))
                prompts->answerMessage(QMessageBox::No);
        e.reset();
    }
}

// The text held for such an end follows every kind of edit, anywhere in
// the script, character for character as Save would write it.
TEST_F(ScriptEditor, TheHeldTextFollowsEveryKindOfEdit)
{
    const QString start = QStringLiteral("title a\nkro -f x.dat -x 1 -y 2\nrescale\n");
    const auto at = [](KRSEditor& e, int position) {
        QTextCursor c = e.currentEdit()->textCursor();
        c.setPosition(position);
        e.currentEdit()->setTextCursor(c);
    };
    const struct {
        const char* what;
        std::function<void(KRSEditor&)> edit;
    } cases[] = {
        {"typed in the middle", [&](KRSEditor& e) { at(e, 5), QTest::keyClicks(e.currentEdit(), "d b"); }},
        {"a line broken and joined",
         [&](KRSEditor& e) {
             at(e, 8);
             QTest::keyClick(e.currentEdit(), Qt::Key_Return);
             QTest::keyClick(e.currentEdit(), Qt::Key_Backspace);
             QTest::keyClick(e.currentEdit(), Qt::Key_Backspace);
         }},
        {"a selection replaced",
         [&](KRSEditor& e) {
             QTextCursor c = e.currentEdit()->textCursor();
             c.setPosition(2);
             c.setPosition(20, QTextCursor::KeepAnchor);
             e.currentEdit()->setTextCursor(c);
             e.currentEdit()->insertPlainText(QStringLiteral("\u00e9\U0001F600"));
         }},
        {"everything deleted", [](KRSEditor& e) { e.currentEdit()->selectAll(), e.currentEdit()->cut(); }},
        {"comment and uncomment",
         [](KRSEditor& e) {
             e.currentEdit()->selectAll();
             e.action(QStringLiteral("commentAdd"))->trigger();
             e.currentEdit()->moveCursor(QTextCursor::Start);
             e.action(QStringLiteral("commentDelete"))->trigger();
         }},
        {"undone and redone",
         [&](KRSEditor& e) {
             at(e, 0);
             QTest::keyClicks(e.currentEdit(), "--> ");
             e.action(QStringLiteral("editUndo"))->trigger();
             e.action(QStringLiteral("editRedo"))->trigger();
             e.action(QStringLiteral("editUndo"))->trigger();
         }},
        {"a no-break space and a line at the end",
         [](KRSEditor& e) {
             e.currentEdit()->moveCursor(QTextCursor::End);
             e.currentEdit()->insertPlainText(QStringLiteral("title\u00a0end\nlast"));
         }},
        {"the whole text set", [](KRSEditor& e) { e.currentEdit()->setPlainText(QStringLiteral("one\ntwo")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = std::make_unique<KRSEditor>();
        type(*e, start);
        c.edit(*e);
        QString expected = e->currentEdit()->toPlainText();
        expected.replace(QChar(0x00A0), QLatin1Char(' '));
        const std::vector<kro::KeptScript> kept = kro::keepHeldScripts(kro::AbruptEnd::DisplayLost);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(QString::fromUtf8(kro::test::readFile(kept[0].path)), expected);
        QFile::remove(kept[0].path);
        kro::takeKeptScriptRecords(kro::keptScriptFolders());
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::No);
        e.reset();
    }
}

// The ways a user pastes, copies and cuts in the script editor: the Edit
// menu's actions, their toolbar buttons and the keys.
struct EditWay {
    const char* name;
    std::function<void(KRSEditor&)> act;
};

EditWay byAction(const char* name)
{
    return {name, [name](KRSEditor& e) { e.action(QString::fromLatin1(name))->trigger(); }};
}

EditWay byButton(const char* name)
{
    return {name, [name](KRSEditor& e) {
                for (QToolBar* bar : e.findChildren<QToolBar*>())
                    if (bar->windowTitle() == "Edit Actions")
                        QTest::mouseClick(bar->widgetForAction(e.action(QString::fromLatin1(name))), Qt::LeftButton);
            }};
}

EditWay byKey(const char* name, Qt::Key key)
{
    return {name, [key](KRSEditor& e) { QTest::keyClick(e.currentEdit(), key, Qt::ControlModifier); }};
}

void showActive(KRSEditor& e)
{
    e.show();
    e.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    e.currentEdit()->setFocus();
}

TEST_F(ScriptEditor, PasteInsertsTheClipboardsTextAndNothingWhenItHoldsNone)
{
    const EditWay ways[] = {byAction("editPaste"), byButton("editPaste"), byKey("Ctrl+V", Qt::Key_V)};
    for (const auto& clip : kro::test::kClipboardCases) {
        for (const EditWay& way : ways) {
            SCOPED_TRACE(std::string(clip.name) + ", " + way.name);
            kro::test::ScriptedPrompts prompts;
            if (!clip.pastedText.isEmpty())
                prompts->answerMessage(QMessageBox::No); // the pasted script is not kept
            KRSEditor e;
            showActive(e);
            kro::test::fillClipboard(clip.holds);
            way.act(e);
            EXPECT_EQ(e.currentEdit()->toPlainText(), clip.pastedText);
            // A paste of nothing leaves the script unchanged.
            EXPECT_EQ(e.isModified(e.currentEdit()), !clip.pastedText.isEmpty());
        }
    }
}

TEST_F(ScriptEditor, CopyAndCutTakeTheSelection)
{
    struct Case {
        EditWay way;
        QString left;    // in the script
        QString clipped; // on the clipboard
    };
    const Case cases[] = {
        {byAction("editCopy"), "title a", "title a"}, {byButton("editCopy"), "title a", "title a"},
        {byKey("Ctrl+C", Qt::Key_C), "title a", "title a"}, {byAction("editCut"), "", "title a"},
        {byButton("editCut"), "", "title a"},         {byKey("Ctrl+X", Qt::Key_X), "", "title a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way.name);
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::No);
        KRSEditor e;
        showActive(e);
        type(e, "title a");
        QApplication::clipboard()->setText("before");
        e.currentEdit()->selectAll();
        c.way.act(e);
        EXPECT_EQ(e.currentEdit()->toPlainText(), c.left);
        EXPECT_EQ(QApplication::clipboard()->text(), c.clipped);
        // Nothing selected: the clipboard stays.
        e.currentEdit()->setPlainText("x");
        QApplication::clipboard()->setText("before");
        c.way.act(e);
        EXPECT_EQ(e.currentEdit()->toPlainText(), "x");
        EXPECT_EQ(QApplication::clipboard()->text(), "before");
    }
}

// A paste the editor would lay out for minutes (one line far longer than
// it takes from a file) is refused with the reason such a file gets, and
// the script stays as it was.
TEST_F(ScriptEditor, APasteThatWouldMakeALineTooLongIsRefusedWithItsReason)
{
    const qsizetype limit = KRSEditor::kMaxLineLength;
    const QString x(limit, QLatin1Char('x'));
    const struct {
        const char* what;
        QString script;
        int from, to;  // the cursor (and its selection's anchor)
        QString pasted;
        QString after;  // the script after the paste; null: refused
        int line;
        qsizetype length;
    } cases[] = {
        {"a line of the length taken", "", 0, 0, x, x, 0, 0},
        {"one character more", "", 0, 0, x + "x", QString(), 1, limit + 1},
        {"the line before the cursor counts", "title a\nab", 10, 10, x.left(limit - 1), QString(), 2, limit + 1},
        {"the line after the cursor counts", "ab\ncd", 3, 3, "new\n" + x.left(limit - 1), QString(), 3, limit + 1},
        {"the selection is replaced", "title a", 0, 7, x, x, 0, 0},
        {"a selection over two lines", "abc\ndef", 1, 5, x.left(limit - 2), QString(), 1, limit + 1},
        // Every break the editor makes a new line of ends one here.
        {"CR LF, CR, LF and paragraph breaks", "", 0, 0, "a\r\n" + x + "\r" + x + "\n" + x + QChar(0x2029) + "b",
         "a\n" + x + "\n" + x + "\n" + x + "\nb", 0, 0},
        // A refusal names the line the editor would make: CR LF ends one.
        {"lines ended by CR LF", "title a\n", 8, 8, "b\r\nc\r\n\r\n" + x + "x\r\nd", QString(), 5, limit + 1},
        {"lines ended by CR LF, CR and LF", "", 0, 0, "b\r\nc\rd\n" + x + "x", QString(), 4, limit + 1},
        {"a line of ten megabytes", "title a\n", 8, 8, QString(10 << 20, QLatin1Char('y')), QString(), 2, 10 << 20},
    };
    const EditWay ways[] = {byAction("editPaste"), byKey("Ctrl+V", Qt::Key_V)};
    for (const auto& c : cases)
        for (const EditWay& way : ways) {
            SCOPED_TRACE(std::string(c.what) + ", " + way.name);
            kro::test::ScriptedPrompts prompts;
            KRSEditor e(kro::test::writeFile(file("paste.krs"), c.script.toUtf8()));
            showActive(e);
            QTextCursor cursor(e.currentEdit()->document());
            cursor.setPosition(c.from);
            cursor.setPosition(c.to, QTextCursor::KeepAnchor);
            e.currentEdit()->setTextCursor(cursor);
            QApplication::clipboard()->setText(c.pasted);
            if (c.after.isNull())
                prompts->answerMessage(QMessageBox::Ok);
            way.act(e);
            if (!c.after.isNull()) {
                EXPECT_EQ(e.currentEdit()->toPlainText(), c.after);
                EXPECT_TRUE(prompts->asked().empty());
                prompts->answerMessage(QMessageBox::No);  // not saved as the editor goes
                continue;
            }
            EXPECT_EQ(e.currentEdit()->toPlainText(), c.script);
            EXPECT_FALSE(e.isModified(e.currentEdit()));
            ASSERT_EQ(prompts->asked().size(), 1u);
            EXPECT_EQ(prompts->asked()[0].messageKind, kro::Prompter::MessageKind::Warning);
            EXPECT_EQ(prompts->asked()[0].text,
                      QStringLiteral("The text is not pasted: line %1 of the script would hold %2 characters, more "
                                     "than the editor takes in one line (%3). A script holds one command per line.")
                          .arg(c.line)
                          .arg(c.length)
                          .arg(limit));
        }

    // A drop from another program is held to the same bound.
    for (const bool tooLong : {false, true}) {
        SCOPED_TRACE(tooLong ? "a drop too long" : "a drop");
        kro::test::ScriptedPrompts prompts;
        if (tooLong)
            prompts->answerMessage(QMessageBox::Ok);
        KRSEditor e;
        showActive(e);
        QMimeData data;
        data.setText(tooLong ? x + "x" : x);
        const QPoint at = e.currentEdit()->cursorRect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e.currentEdit()->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e.currentEdit()->viewport(), &drop);
        QCoreApplication::processEvents();
        EXPECT_EQ(e.currentEdit()->toPlainText(), tooLong ? QString() : x);
        EXPECT_EQ(prompts->asked().size(), tooLong ? 1u : 0u);
        if (!tooLong)
            prompts->answerMessage(QMessageBox::No);
    }
}

// The editor and the disk: when the window or a tab is shown again, a file
// changed on disk is read again into a tab without unsaved edits (and the
// editor says so), asked about as Save asks in one with them; a file
// deleted or moved away is said, its text becomes unsaved, and Save asks
// where to write it.
TEST_F(ScriptEditor, AScriptShownAgainFollowsItsFileOnDisk)
{
    const QByteArray original = "title original";
    const QString mine = QStringLiteral("title original\ntitle mine");
    const QByteArray theirs = "title theirs";
    const struct {
        const char* what;
        bool edited;
        std::function<void(const QString& path)> change;
        const char* answer;  // the question asked on showing, or null
        QString tabAfter;
        bool modifiedAfter;
        const char* said;  // the start of the status bar's message, or null
    } cases[] = {
        {"changed, no edits", false, [&](const QString& p) { kro::test::writeFile(p, theirs); }, nullptr,
         QString::fromUtf8(theirs), false, "was changed on disk and was read again"},
        {"changed, edits, Reload", true, [&](const QString& p) { kro::test::writeFile(p, theirs); }, "Reload",
         QString::fromUtf8(theirs), false, nullptr},
        {"changed, edits, Replace", true, [&](const QString& p) { kro::test::writeFile(p, theirs); }, "Replace", mine,
         false, nullptr},
        {"changed, edits, Cancel", true, [&](const QString& p) { kro::test::writeFile(p, theirs); }, "Cancel", mine,
         true, nullptr},
        {"deleted", false, [](const QString& p) { QFile::remove(p); }, nullptr, QString::fromUtf8(original), true,
         "is no longer on disk (deleted, moved or renamed)"},
        {"renamed", true, [](const QString& p) { QFile::rename(p, p + ".old"); }, nullptr, mine, true,
         "is no longer on disk (deleted, moved or renamed)"},
    };
    const struct {
        const char* how;
        std::function<void(KRSEditor&, const std::function<void()>& change)> showAgain;
    } showings[] = {
        {"the window",
         [](KRSEditor& e, const std::function<void()>& change) {
             e.hide();
             change();
             showActive(e);
         }},
        {"the tab",
         [](KRSEditor& e, const std::function<void()>& change) {
             e.action(QStringLiteral("&New"))->trigger();
             change();
             QTabBar* bar = e.tabWidget()->tabBar();
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
             ASSERT_EQ(e.tabWidget()->currentIndex(), 0);
         }},
        // The window stays shown: another window takes the keyboard while
        // the file changes, then the editor's window is activated again.
        {"the window activated again",
         [](KRSEditor& e, const std::function<void()>& change) {
             QWidget other;
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
             ASSERT_FALSE(e.isActiveWindow());
             change();
             e.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
         }},
    };
    for (const auto& sh : showings)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(sh.how) + ", " + c.what);
            const QString path = kro::test::writeFile(file("d.krs"), original);
            QFile::remove(path + ".old");
            auto prompts = std::make_unique<kro::test::ScriptedPrompts>();
            auto e = std::make_unique<KRSEditor>(path);
            KRSEdit* tab = e->currentEdit();
            showActive(*e);
            if (c.edited)
                type(*e, QStringLiteral("\ntitle mine"));
            if (c.answer)
                (*prompts)->answerDialog(answerDiskChange(QString::fromLatin1(c.answer), path, theirs));
            sh.showAgain(*e, [&] { c.change(path); });
            EXPECT_EQ(tab->toPlainText(), c.tabAfter);
            EXPECT_EQ(e->isModified(tab), c.modifiedAfter);
            EXPECT_EQ(e->tabWidget()->tabText(0), c.modifiedAfter ? "d.krs*" : "d.krs");
            EXPECT_EQ((*prompts)->pending(), 0);
            if (c.said) {
                EXPECT_TRUE(e->statusBar()->currentMessage().startsWith(path + " " + c.said))
                    << e->statusBar()->currentMessage().toStdString();
            }
            if (QLatin1String(c.what).startsWith(QLatin1String("changed, edits"))) {
                EXPECT_EQ(kro::test::readFile(path),
                          QLatin1String(c.answer) == QLatin1String("Replace") ? mine.toUtf8() : theirs);
            }
            // Each change is told once: shown again, nothing more happens.
            const QString message = e->statusBar()->currentMessage();
            e->statusBar()->clearMessage();
            sh.showAgain(*e, [] {});
            EXPECT_EQ(tab->toPlainText(), c.tabAfter);
            EXPECT_TRUE(e->statusBar()->currentMessage().isEmpty());
            EXPECT_EQ((*prompts)->asked().size(), c.answer ? 1u : 0u);

            e->tabWidget()->setCurrentWidget(tab);
            if (QLatin1String(c.what) == QLatin1String("changed, no edits")) {
                // Undo brings back what the editor had, unsaved.
                e->action(QStringLiteral("editUndo"))->trigger();
                EXPECT_EQ(tab->toPlainText(), QString::fromUtf8(original));
                EXPECT_TRUE(e->isModified(tab));
            }
            if (QLatin1String(c.what) == QLatin1String("changed, edits, Cancel")) {
                // The next save asks again.
                (*prompts)->answerDialog(answerDiskChange(QStringLiteral("Replace"), path, theirs));
                e->action(QStringLiteral("&Save"))->trigger();
                EXPECT_EQ(kro::test::readFile(path), mine.toUtf8());
            }
            if (c.said && message.contains(QLatin1String("no longer on disk"))) {
                // The file is not made again unasked: Save asks where, from
                // where it was; a Save As cancelled writes nothing.
                (*prompts)->answerSaveFile(QString());
                e->action(QStringLiteral("&Save"))->trigger();
                EXPECT_FALSE(QFileInfo::exists(path));
                EXPECT_EQ((*prompts)->asked().back().kind, kro::ScriptedPrompter::Kind::SaveFile);
                const QString elsewhere = file("elsewhere.krs");
                (*prompts)->answerSaveFile(elsewhere);
                e->action(QStringLiteral("&Save"))->trigger();
                EXPECT_FALSE(QFileInfo::exists(path));
                EXPECT_EQ(QString::fromUtf8(kro::test::readFile(elsewhere)), c.tabAfter);
                EXPECT_EQ(e->tabWidget()->tabText(0), "elsewhere.krs");
                QFile::remove(elsewhere);
            }
            EXPECT_EQ((*prompts)->pending(), 0);
            // Closing asks about what is still unsaved.
            for (int i = 0; i < e->tabWidget()->count(); ++i)
                if (e->isModified(e->edit(i)))
                    (*prompts)->answerMessage(QMessageBox::No);
            e.reset();
            prompts.reset();
        }
}

// A Reload takes the file's bytes as what the disk holds, whatever their
// line ends or character set: the editor goes on following the file (shown
// again, nothing more happens; a later change is read again) and a Save of
// the tab asks nothing.
TEST_F(ScriptEditor, AReloadFollowsTheFileWhateverItsLineEndsOrCharacterSet)
{
    const struct {
        const char* what;
        QByteArray theirs; // what another program writes
        QString shown;     // what the tab then shows
    } files[] = {
        {"CR LF", "title theirs\r\nrescale\r\n", QStringLiteral("title theirs\nrescale\n")},
        {"Latin-1", "title caf\xe9\n", QStringLiteral("title caf\u00e9\n")},
        {"UTF-8 and LF", "title caf\xc3\xa9\n", QStringLiteral("title caf\u00e9\n")},
    };
    const struct {
        const char* how;
        bool edited; // the tab has edits: a Save asks, answered Reload
    } reloads[] = {{"shown again", false}, {"a Save answered Reload", true}};
    for (const auto& f : files)
        for (const auto& r : reloads) {
            SCOPED_TRACE(std::string(f.what) + ", " + r.how);
            QString shown = f.shown;
            const QString path = kro::test::writeFile(file("r.krs"), "title original\n");
            auto prompts = std::make_unique<kro::test::ScriptedPrompts>();
            auto e = std::make_unique<KRSEditor>(path);
            KRSEdit* tab = e->currentEdit();
            showActive(*e);
            if (r.edited) {
                type(*e, QStringLiteral("title mine\n"));
                kro::test::writeFile(path, f.theirs);
                (*prompts)->answerDialog(answerDiskChange(QStringLiteral("Reload"), path, f.theirs));
                e->action(QStringLiteral("&Save"))->trigger();
            } else {
                e->hide();
                kro::test::writeFile(path, f.theirs);
                showActive(*e);
            }
            ASSERT_EQ(tab->toPlainText(), shown);
            ASSERT_FALSE(e->isModified(tab));
            EXPECT_EQ((*prompts)->pending(), 0);

            // Shown again: the file is as the tab read it.
            e->statusBar()->clearMessage();
            e->hide();
            showActive(*e);
            EXPECT_EQ(tab->toPlainText(), shown);
            EXPECT_TRUE(e->statusBar()->currentMessage().isEmpty())
                << e->statusBar()->currentMessage().toStdString();

            // A later change on disk is still followed, and the tab then
            // holds the file as it is.
            e->hide();
            kro::test::writeFile(path, f.theirs + "rescale\n");
            showActive(*e);
            EXPECT_EQ(tab->toPlainText(), shown + "rescale\n");
            EXPECT_FALSE(e->isModified(tab));
            shown += "rescale\n";

            // A Save of an edit asks nothing and writes the tab.
            type(*e, QStringLiteral("title next\n"));
            e->action(QStringLiteral("&Save"))->trigger();
            EXPECT_EQ(kro::test::readFile(path), (shown + "title next\n").toUtf8());
            EXPECT_FALSE(e->isModified(tab));
            EXPECT_EQ((*prompts)->asked().size(), r.edited ? 1u : 0u);
            EXPECT_EQ((*prompts)->pending(), 0);
            e.reset();
            prompts.reset();
        }
}

} // namespace
