// The script editor as the main window opens and uses it.
#include "command/krseditor.h"
#include "command/commandedit.h"
#include "core/keptscripts.h"
#include "core/settings.h"
#include "gui/krogui.h"
#include "platform/tabwidgetex.h"
#include "plot/plotter.h"
#include "plot/rotlabel.h"
#include "support/files.h"
#include "support/qtprinters.h"
#include "support/prompts.h"
#include "support/test_env.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// Each test starts from an empty settings store with quickstart set to false and gets a fresh
// temporary folder. The window is built only after those settings are written.
class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        kro::test::clearSettingsStore();
        writeSetting(QStringLiteral("quickstart"), QVariant(false));
        ASSERT_TRUE(m_dir.isValid());
        m_window = std::make_unique<KROGui>(QStringList{QStringLiteral("kro")});
    }
    // Looks only in the top-level menu whose text is exactly "&Tools" and returns the first entry
    // there with the given text. It returns nullptr when no such entry exists.
    QAction* toolsEntry(const QString& text) const
    {
        for (QAction* menu : m_window->menuBar()->actions())
            if (menu->text() == QLatin1String("&Tools"))
                for (QAction* a : menu->menu()->actions())
                    if (a->text() == text)
                        return a;
        return nullptr;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<KROGui> m_window;
};

// The second trigger, after the editor is hidden, must return the same editor and show it again.
// So the window keeps one editor and never builds a second.
TEST_F(EditorWindow, ToolsMenuOpensOneEditor)
{
    QAction* entry = toolsEntry(QStringLiteral("KroScript Editor"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_EQ(m_window->scriptEditor(), nullptr);
    entry->trigger();
    KRSEditor* editor = m_window->scriptEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    editor->hide();
    entry->trigger();
    EXPECT_EQ(m_window->scriptEditor(), editor);
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(EditorWindow, EditingAFileFindsItsTabOrLoadsIt)
{
    const QString a = kro::test::writeFile(m_dir.filePath("a.krs"), "title a");
    const QString b = kro::test::writeFile(m_dir.filePath("b.krs"), "title b");
    m_window->on_kroscriptEdit(a);
    KRSEditor* editor = m_window->scriptEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->tabWidget()->count(), 1);
    EXPECT_EQ(editor->currentEdit()->toPlainText(), QStringLiteral("title a"));
    // Opening b and then a again leaves two tabs, with a's tab current. A file already open is
    // found and brought forward, not loaded a second time.
    m_window->on_kroscriptEdit(b);
    m_window->on_kroscriptEdit(a);
    EXPECT_EQ(editor->tabWidget()->count(), 2);
    EXPECT_EQ(editor->pathOf(editor->currentEdit()), a);
}

TEST_F(EditorWindow, RunFeedsTheScriptQueue)
{
    m_window->on_showKRSEditor();
    KRSEditor* editor = m_window->scriptEditor();
    // The expected title ">From the editor<" comes from the title line and the indented line after
    // it. It is matched as it sits between markup in the label's text.
    editor->currentEdit()->setPlainText(QStringLiteral("--> a title\ntitle From ...\n the editor\n"));
    editor->action(QStringLiteral("&Run"))->trigger();
    Plotter* plot = m_window->activePlotter();
    // The run is asynchronous, so the check polls for up to 10000 ms. On failure it prints the
    // label and the console to show how far the script got.
    EXPECT_TRUE(QTest::qWaitFor([&] { return plot->titleLabel()->text().contains(QLatin1String(">From the editor<")); }, 10000))
        << plot->titleLabel()->text().toStdString() << "\n" << m_window->console()->toPlainText().toStdString();
    // The window asks about the unsaved script when it goes.
    kro::test::ScriptedPrompts prompts;
    // Destroying the window with the script still unsaved must ask exactly once. The scripted No
    // lets it go without saving.
    prompts->answerMessage(QMessageBox::No);
    m_window.reset();
    EXPECT_EQ(prompts->asked().size(), 1u);
}

// Ctrl+Q with an unsaved script: Yes opens Save As; a Save As cancelled or a
// save that failed keeps the program, and the editor with its text, open.
TEST_F(EditorWindow, AnExitWhoseScriptWasNotSavedStopsAndKeepsTheText)
{
    const QString saved = m_dir.filePath("kept.krs");
    // Each case gives the answers queued after the first Yes, and whether the program should end.
    const struct {
        const char* what;
        std::function<void(kro::ScriptedPrompter&)> answer;
        bool exits;
    } cases[] = {
        {"Save As cancelled", [](kro::ScriptedPrompter& p) { p.answerSaveFile(QString()); }, false},
        {"the save fails",
         [&](kro::ScriptedPrompter& p) {
             // The folder does not exist, so the save fails. The queued Ok answers the error
             // message that follows.
             p.answerSaveFile(m_dir.filePath("no/such/folder/x.krs"));
             p.answerMessage(QMessageBox::Ok);
         },
         false},
        {"saved", [&](kro::ScriptedPrompter& p) { p.answerSaveFile(saved); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own window, so a window left open by one case cannot affect the
        // next.
        auto window = std::make_unique<KROGui>(QStringList{QStringLiteral("kro")});
        window->show();
        window->on_showKRSEditor();
        KRSEditor* editor = window->scriptEditor();
        editor->currentEdit()->setPlainText(QStringLiteral("title typed"));
        // The editor is hidden so the test can check that a stopped exit brings it back.
        editor->hide();
        QAction* exit = nullptr;
        // The exit action is found by its Ctrl+Q shortcut; if several match, the last one wins.
        for (QAction* a : window->findChildren<QAction*>())
            if (a->shortcut() == QKeySequence(QStringLiteral("Ctrl+Q")))
                exit = a;
        ASSERT_NE(exit, nullptr);
        QSignalSpy closed(window.get(), &KROGui::closed);
        {
            // These prompts live only for this block, so the second exit below is answered by a
            // fresh set.
            kro::test::ScriptedPrompts prompts;
            prompts->answerMessage(QMessageBox::Yes);
            c.answer(*prompts);
            exit->trigger();
            ASSERT_GE(prompts->asked().size(), 1u);
            // The first question names the untitled tab "new 1" and offers only Yes and No.
            EXPECT_EQ(prompts->asked()[0].text, QStringLiteral("Save changes to new 1?"));
            EXPECT_EQ(prompts->asked()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        }
        EXPECT_EQ(closed.count(), c.exits ? 1 : 0);
        if (c.exits) {
            EXPECT_EQ(kro::test::readFile(saved), "title typed");
            // Nothing more is asked as the window goes.
            window.reset();
            continue;
        }
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(editor->isVisible()) << "the editor is brought back with its text";
        EXPECT_EQ(editor->currentEdit()->toPlainText(), QStringLiteral("title typed"));
        EXPECT_TRUE(editor->isModified(editor->currentEdit()));
        // No ends the program without saving, and nothing more is asked.
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::No);
        exit->trigger();
        EXPECT_EQ(closed.count(), 1);
        window.reset();
        EXPECT_EQ(prompts->asked().size(), 1u);
    }
}

// SIGTERM or SIGHUP (endFromOutside): nothing is asked, now or as the
// window goes; the text of every unsaved script goes to a file of its own,
// recorded for the next start; a saved script is not kept again.
TEST_F(EditorWindow, AnEndFromOutsideAsksNothingAndKeepsEveryUnsavedScript)
{
    // Leftover kept files in the application folder are removed first, so that the count of two
    // below is exact.
    const QString app = getAppPath();
    const QString saved = kro::test::writeFile(m_dir.filePath("saved.krs"), "title saved");
    for (const QString& old : QDir(app).entryList({"*.unsaved-*.krs"}, QDir::Files))
        QFile::remove(QDir(app).filePath(old));
    // Taking the records clears any left by earlier runs.
    kro::takeKeptScriptRecords(kro::keptScriptFolders());

    m_window->show();
    m_window->on_showKRSEditor();
    KRSEditor* editor = m_window->scriptEditor();
    editor->currentEdit()->setPlainText(QStringLiteral("title one"));
    // New makes a second untitled tab, "new 2". The file opened after it is unmodified and must
    // not be kept.
    editor->action(QStringLiteral("&New"))->trigger();
    editor->currentEdit()->setPlainText(QStringLiteral("title two"));
    m_window->on_kroscriptEdit(saved);
    QSignalSpy closed(m_window.get(), &KROGui::closed);
    kro::test::ScriptedPrompts prompts;
    m_window->endFromOutside(SIGHUP);
    EXPECT_EQ(closed.count(), 1);
    m_window.reset();
    // The streamed text reads asked()[0] only when the expectation fails, which means the list is
    // not empty.
    EXPECT_TRUE(prompts->asked().empty()) << prompts->asked()[0].text.toStdString();

    // The list is sorted by name, so new_1 comes before new_2. File names use an underscore where
    // the tab label has a space.
    QStringList kept = QDir(app).entryList({"*.unsaved-*.krs"}, QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_TRUE(kept[0].startsWith("new_1.unsaved-"));
    EXPECT_TRUE(kept[1].startsWith("new_2.unsaved-"));
    EXPECT_EQ(kro::test::readFile(QDir(app).filePath(kept[0])), "title one");
    EXPECT_EQ(kro::test::readFile(QDir(app).filePath(kept[1])), "title two");
    // The records come back in tab order. Their reason is HungUp because the end came from SIGHUP.
    const std::vector<kro::KeptRecord> records = kro::takeKeptScriptRecords(kro::keptScriptFolders());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].why == kro::AbruptEnd::HungUp);
    EXPECT_EQ(records[0].label, QStringLiteral("new 1"));
    EXPECT_EQ(records[1].path, QDir(app).filePath(kept[1]));
    // The kept files are removed so later runs start clean.
    for (const QString& name : kept)
        QFile::remove(QDir(app).filePath(name));
}

} // namespace
