// The replaceable prompt interface: scripted answers in order, and an
// unexpected prompt reported instead of blocking.
#include "platform/prompter.h"
#include "platform/scriptedprompter.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

#include "support/markuptraps.h"
#include "support/prompts.h"


using kro::ScriptedPrompter;

// The answers queued through prompts are what kro::prompter() returns. Each of the twelve prompt
// kinds takes the next answer in the order it was queued.
TEST(ScriptedPrompter, AnswersComeInQueueOrder)
{
    kro::test::ScriptedPrompts prompts;
    prompts->answerText(QString("hello"));
    prompts->answerInt(42);
    prompts->answerDouble(std::nullopt);
    prompts->answerItem(QString("two"));
    prompts->answerMessage(QMessageBox::No);
    prompts->answerOpenFile("/tmp/a.dat");
    prompts->answerOpenFiles({"/tmp/a", "/tmp/b"});
    prompts->answerSaveFile("/tmp/out.txt");
    prompts->answerDirectory("/tmp");
    prompts->answerColor(QColor(1, 2, 3));
    prompts->answerFont(std::nullopt);
    prompts->answerPrint(true);

    kro::Prompter& p = kro::prompter();
    EXPECT_EQ(p.getText(nullptr, "T", "Name:"), QString("hello"));
    EXPECT_EQ(p.getInt(nullptr, "T", "Count:"), 42);
    EXPECT_EQ(p.getDouble(nullptr, "T", "Value:"), std::nullopt);
    EXPECT_EQ(p.getItem(nullptr, "T", "Pick:", {"one", "two"}), QString("two"));
    EXPECT_EQ(p.question(nullptr, "Sure?", "Delete it?"), QMessageBox::No);
    EXPECT_EQ(p.getOpenFileName(nullptr, "Open"), "/tmp/a.dat");
    EXPECT_EQ(p.getOpenFileNames(nullptr, "Open"), QStringList({"/tmp/a", "/tmp/b"}));
    EXPECT_EQ(p.getSaveFileName(nullptr, "Save"), "/tmp/out.txt");
    EXPECT_EQ(p.getExistingDirectory(nullptr, "Dir"), "/tmp");
    EXPECT_EQ(p.getColor(Qt::red, nullptr, "Colour"), QColor(1, 2, 3));
    EXPECT_EQ(p.getFont(QFont(), nullptr, "Font"), std::nullopt);
    EXPECT_TRUE(p.execPrintDialog(nullptr, nullptr));

    // Every prompt is recorded. Entry 4 is the question, which is recorded as a message of the
    // Question kind along with its text.
    ASSERT_EQ(prompts->asked().size(), 12u);
    EXPECT_EQ(prompts->asked()[4].kind, ScriptedPrompter::Kind::Message);
    EXPECT_EQ(prompts->asked()[4].messageKind, kro::Prompter::MessageKind::Question);
    EXPECT_EQ(prompts->asked()[4].text, "Delete it?");
}

TEST(ScriptedPrompter, UnexpectedPromptIsReportedAndCancelled)
{
    ScriptedPrompter p;
    QStringList problems;
    p.setFailureHandler([&](const QString& problem) { problems << problem; });

    // With nothing queued, the prompt returns no value and a problem naming its title is reported,
    // instead of the test waiting for input.
    EXPECT_EQ(p.getInt(nullptr, "Smooth", "Points:", 5, 1, 10, 1), std::nullopt);
    p.answerMessage(QMessageBox::Ok);
    // The queued answer is for a message box, so this text prompt is refused and the answer stays
    // queued.
    EXPECT_EQ(p.getText(nullptr, "Title", "Text:", QString(), QLineEdit::Normal), std::nullopt);
    EXPECT_EQ(p.pending(), 1) << "a wrong-kind prompt leaves the queued answer in place";
    // The answer left in the queue is used by the next message box.
    EXPECT_EQ(p.information(nullptr, "Note", "Done"), QMessageBox::Ok);

    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].contains("Unexpected integer input \"Smooth\"")) << problems[0].toStdString();
    EXPECT_TRUE(problems[1].contains("Expected a message box but got a text input")) << problems[1].toStdString();
    // failures() keeps the same list that the handler received.
    EXPECT_EQ(p.failures(), problems);
}

TEST(ScriptedPrompter, MenuAnswerTriggersTheNamedAction)
{
    kro::test::ScriptedPrompts prompts;
    QMenu menu;
    QAction* copy = menu.addAction("&Copy");
    menu.addSeparator();
    menu.addAction("Paste");
    int copied = 0;
    QObject::connect(copy, &QAction::triggered, [&] { ++copied; });

    // Answers name the action by its text without the '&'. An empty answer stands for closing the
    // menu without a choice.
    prompts->answerMenu("Copy");
    prompts->answerMenu("");
    EXPECT_EQ(kro::prompter().execMenu(&menu, QPoint(0, 0)), copy);
    // The chosen action is triggered as well as returned, so its connected slot runs once.
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(kro::prompter().execMenu(&menu, QPoint(0, 0)), nullptr);
}

TEST(ScriptedPrompter, DialogHandlerFillsTheDialogAndSetsItsResult)
{
    kro::test::ScriptedPrompts prompts;
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    // The handler gets the dialog, can fill its widgets, and returns the result that exec would
    // have returned.
    prompts->answerDialog([edit](QDialog*) {
        edit->setText("42");
        return int(QDialog::Accepted);
    });
    // A plain result code is also accepted as an answer.
    prompts->answerDialog(QDialog::Rejected);

    EXPECT_EQ(kro::prompter().execDialog(&dialog), QDialog::Accepted);
    EXPECT_EQ(edit->text(), "42");
    // The handler's return value is also stored as the dialog's result.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(kro::prompter().execDialog(&dialog), QDialog::Rejected);
}

TEST(Prompter, InstallReturnsThePreviousAndNullRestoresTheQtDialogs)
{
    auto* mine = new ScriptedPrompter;
    // installPrompter takes ownership of the new prompter and hands back the one it replaced.
    std::unique_ptr<kro::Prompter> previous = kro::installPrompter(std::unique_ptr<kro::Prompter>(mine));
    EXPECT_EQ(&kro::prompter(), mine);
    // Putting the previous prompter back returns ownership of mine, so both unique_ptrs free what
    // they hold.
    std::unique_ptr<kro::Prompter> back = kro::installPrompter(std::move(previous));
    EXPECT_EQ(back.get(), mine);
    EXPECT_NE(&kro::prompter(), mine);
}

using kro::test::noteAndCloseNextDialog;
using Shown = kro::test::ShownDialog;

// The Qt dialogs themselves: a message or a prompt that names a pipe in
// any spelling shows the text as written; a message the program wrote as
// markup is shown without the markup that names the pipe.
TEST(QtPrompter, MessagesAndPromptsNeverReadTheMarkupOfNames)
{
    kro::test::PipeTrap trap;
    // The current folder is the trap's folder, so any relative name in the markup would resolve
    // into it.
    kro::test::CurrentFolder inTrapFolder(trap.folder());
    kro::test::RecordingResourceRule recorder;
    std::unique_ptr<kro::Prompter> qt = kro::makeQtPrompter();
    for (const kro::test::HostileMarkup& m : kro::test::hostileMarkups(trap)) {
        SCOPED_TRACE(m.name);
        const QString message = "Cannot read " + m.text;
        Shown shown;
        // The next dialog shown is recorded and then closed, so the blocking call below returns.
        noteAndCloseNextDialog(shown);
        qt->warning(nullptr, "Error", message);
        ASSERT_TRUE(shown.seen);
        EXPECT_EQ(shown.format, Qt::PlainText);
        EXPECT_EQ(shown.text, message);

        shown = {};
        noteAndCloseNextDialog(shown);
        // A prompt closed without acceptance gives no value.
        EXPECT_FALSE(qt->getText(nullptr, "Name", m.text + ":", "x").has_value());
        ASSERT_TRUE(shown.seen);
        EXPECT_EQ(shown.format, Qt::PlainText);
        EXPECT_EQ(shown.text, m.text + ":");

        shown = {};
        noteAndCloseNextDialog(shown);
        qt->information(nullptr, "Own", "<qt><b>Note</b> " + m.text + "</qt>");
        ASSERT_TRUE(shown.seen);
        // Even markup the program wrote itself must lose the parts that name the pipe; no '<' may
        // remain in the shown text.
        EXPECT_FALSE(shown.text.contains('<')) << shown.text.toStdString();
        // The pipe must not have been opened while any of these dialogs was shown.
        EXPECT_EQ(trap.openings(), 0);
    }
    // Nothing may have asked for a resource while the dialogs were shown.
    EXPECT_TRUE(recorder.asked().isEmpty()) << recorder.asked().join(' ').toStdString();

    // The program's own markup within the bounds is still markup.
    Shown shown;
    noteAndCloseNextDialog(shown);
    // Markup that refers to no outside resource (here an escaped '<') must still be shown as rich
    // text.
    qt->question(nullptr, "Delete", "<qt>Are you sure you wish to delete the file \"a&lt;b.dat\"?</qt>");
    ASSERT_TRUE(shown.seen);
    EXPECT_EQ(shown.format, Qt::RichText);
}
