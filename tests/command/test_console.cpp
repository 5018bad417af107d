// The console: prompt, printing, keys, copy and paste, completion.
#include "command/commandedit.h"

#include "console_probe.h"
#include "support/clipboard.h"
#include "support/files.h"
#include "support/prompts.h"

#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMainWindow>
#include <QScrollBar>
#include <QDir>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

class Console : public ::testing::Test {
protected:
    Console() : console(QStringLiteral("Banner line\n")) {}

    QStringList lines() const { return console.toPlainText().split(QLatin1Char('\n')); }
    QString lastLine() const { return lines().last(); }
    int cursorBlock() const { return console.textCursor().blockNumber(); }
    int cursorIndex() const { return console.textCursor().positionInBlock(); }
    void type(const QString& text) { QTest::keyClicks(&console, text); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&console, k, m); }
    // Moves the cursor (and the selection anchor) to a block and index.
    void place(int block, int index, int toBlock = -1, int toIndex = -1)
    {
        QTextCursor c(console.document()->findBlockByNumber(block));
        c.setPosition(c.block().position() + index);
        if (toBlock >= 0) {
            const QTextBlock b = console.document()->findBlockByNumber(toBlock);
            c.setPosition(b.position() + toIndex, QTextCursor::KeepAnchor);
        }
        console.setTextCursor(c);
    }

    CommandEdit console;
};

} // namespace

TEST_F(Console, StartsWithBannerAndPrompt)
{
    EXPECT_EQ(lines(), (QStringList{"Banner line", "> "}));
    EXPECT_EQ(cursorBlock(), 1);
    EXPECT_EQ(cursorIndex(), 2);
}

TEST_F(Console, MessageStandsAboveTheTypedLine)
{
    type("abc");
    console.transcript("Note");
    EXPECT_EQ(lines(), (QStringList{"Banner line", "> Note", "> abc"}));
    EXPECT_EQ(cursorBlock(), 2);
    EXPECT_EQ(cursorIndex(), 2);
}

TEST_F(Console, MultiLineMessageIsIndentedAndItsFinalLineFeedDropped)
{
    console.transcript("one\ntwo\nthree\n");
    EXPECT_EQ(lines(), (QStringList{"Banner line", "> one", "  two", "  three", "> "}));
    console.transcript(QString());
    console.transcript("");
    EXPECT_EQ(lines().size(), 5);
}

TEST_F(Console, EditingKeysNeverTouchPromptOrOutput)
{
    console.transcript("output");
    // Backspace right after the prompt, Left at index 2.
    key(Qt::Key_Backspace);
    key(Qt::Key_Left);
    EXPECT_EQ(lastLine(), "> ");
    EXPECT_EQ(cursorIndex(), 2);
    // Right at the end of the line.
    type("ab");
    key(Qt::Key_Right);
    EXPECT_EQ(cursorIndex(), 4);
    // Delete and Backspace on an output line.
    place(1, 3);
    key(Qt::Key_Delete);
    key(Qt::Key_Backspace);
    EXPECT_EQ(lines().at(1), "> output");
    // Home goes to the start of the input, not before the prompt.
    place(2, 4);
    key(Qt::Key_Home);
    EXPECT_EQ(cursorIndex(), 2);
    key(Qt::Key_Backspace);
    EXPECT_EQ(lastLine(), "> ab");
    // Deleting a word back stops at the prompt, also over leading blanks.
    console.insertBreak();
    type("  x");
    key(Qt::Key_Backspace, Qt::ControlModifier);
    key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(lastLine(), "> ");
    EXPECT_EQ(cursorIndex(), 2);
}

TEST_F(Console, ASelectionReachingIntoThePromptNeverRemovesIt)
{
    // Deleting or typing over a selection that starts before the input
    // leaves the prompt whole, so the line submitted keeps every character.
    QSignalSpy titles(&console, &CommandEdit::title);
    type("title xyz");
    place(1, 0, 1, 3);
    key(Qt::Key_Backspace);
    EXPECT_EQ(lastLine(), "> itle xyz");
    place(1, 1, 1, 2);
    type("T");
    EXPECT_EQ(lastLine(), "> Title xyz");
    place(1, 0, 1, 8);
    key(Qt::Key_Delete);
    EXPECT_EQ(lastLine(), "> xyz");
    type("title ");
    key(Qt::Key_Return);
    ASSERT_EQ(titles.count(), 1);
    EXPECT_EQ(titles.first().first().toString(), "xyz");

    // Paste from the menu (the slot) over a selection that starts in the
    // output replaces only its part on the input line.
    console.transcript("out");
    type("ab");
    place(2, 4, 3, 3);
    QApplication::clipboard()->setText("Q");
    console.paste();
    EXPECT_EQ(lines(), (QStringList{"Banner line", "> title xyz", "> out", "> Qb"}));
}

TEST_F(Console, NoDeletingKeyOfThePlatformTouchesOutputOrPrompt)
{
    // Every binding of the deleting actions (on X11 also Ctrl+D and Ctrl+K),
    // pressed on an output line and right before the input.
    console.transcript("out put");
    type("ab cd");
    for (QKeySequence::StandardKey action : {QKeySequence::Delete, QKeySequence::DeleteEndOfWord,
                                             QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine}) {
        for (const QKeySequence& binding : QKeySequence::keyBindings(action)) {
            SCOPED_TRACE(binding.toString().toStdString());
            const QKeyCombination combination = binding[0];
            for (int index : {4, 0}) {
                place(index == 4 ? 1 : 2, index);
                QTest::keyClick(&console, combination.key(), combination.keyboardModifiers());
                EXPECT_EQ(lines(), (QStringList{"Banner line", "> out put", "> ab cd"}));
            }
        }
    }
}

TEST_F(Console, TypingOnAnOutputLineGoesToThePrompt)
{
    console.transcript("output");
    type("ab");
    place(1, 4);
    type("c");
    EXPECT_EQ(lines().at(1), "> output");
    // Typing resumes where the prompt was last written: right after "> ".
    EXPECT_EQ(lastLine(), "> cab");

    // Text composed by an input method (dead keys, compose) goes there too.
    place(1, 4);
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("é"));
    QCoreApplication::sendEvent(&console, &composed);
    EXPECT_EQ(lines().at(1), "> output");
    EXPECT_EQ(lastLine(), "> écab");
    place(2, 0);
    QCoreApplication::sendEvent(&console, &composed);
    EXPECT_EQ(lastLine(), "> éécab");
}

TEST_F(Console, ReturnSubmitsTheTypedLine)
{
    QSignalSpy titles(&console, &CommandEdit::title);
    QSignalSpy executed(&console, &CommandEdit::cmdExecuted);
    type("title Run 1");
    place(2, 4);  // the cursor anywhere on the line: the whole line counts
    key(Qt::Key_Return);
    ASSERT_EQ(titles.count(), 1);
    EXPECT_EQ(titles.first().first().toString(), "Run 1");
    EXPECT_EQ(executed.count(), 1);
    EXPECT_EQ(console.history().entries(), QStringList{"title Run 1"});
    EXPECT_EQ(lines(), (QStringList{"Banner line", "> title Run 1", "> "}));

    // A rejected line is recorded too, and answered with its message.
    type("crop 1");
    key(Qt::Key_Enter);
    EXPECT_EQ(executed.count(), 1);
    EXPECT_EQ(console.history().size(), 2);
    EXPECT_EQ(lines().at(3), "> Command Info: The command \"crop 1\" is not properly formatted.");
}

TEST_F(Console, CommandFromCodeEchoesAndRespectsTheHistoryFlag)
{
    kro::test::ConsoleProbe probe(console);
    type("half typed");
    const auto r = probe.run("title Scripted", false);
    EXPECT_EQ(r.calls, QStringList{R"(title("Scripted"))"});
    EXPECT_EQ(r.executed, 1);
    EXPECT_TRUE(console.history().isEmpty());
    EXPECT_EQ(lines(), (QStringList{"Banner line", "> title Scripted", "> half typed"}));
    EXPECT_EQ(console.textCursor().position(), console.toPlainText().size() - int(strlen("half typed")))
        << "the cursor stands at the start of the input";
    probe.run("rescale", true);
    EXPECT_EQ(console.history().entries(), QStringList{"rescale"});
}

// A command is carried out before its echo is written; whatever the command
// does to the console, the console reads as if the echo had come first.
TEST_F(Console, TheEchoStandsBeforeWhateverTheCommandPrints)
{
    struct Case {
        const char* name;
        std::function<void(CommandEdit&)> action;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"does nothing", [](CommandEdit&) {}, {"Banner line", "> title A", "> typed"}},
        {"prints", [](CommandEdit& c) { c.transcript("printed"); },
         {"Banner line", "> title A", "> printed", "> typed"}},
        {"prints twice", [](CommandEdit& c) { c.transcript("one\ntwo"); c.transcript("three"); },
         {"Banner line", "> title A", "> one", "  two", "> three", "> typed"}},
        {"submits another command", [](CommandEdit& c) { c.command("rescale", false); },
         {"Banner line", "> title A", "> rescale", "> typed"}},
        {"clears the console", [](CommandEdit& c) { c.clear(); }, {"> "}},
        {"breaks the typed line", [](CommandEdit& c) { c.insertBreak(); },
         {"Banner line", "> title A", "> typed", "> "}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CommandEdit c(QStringLiteral("Banner line\n"));
        QTest::keyClicks(&c, "typed");
        bool echoedBefore = true;
        const QMetaObject::Connection link = QObject::connect(&c, &CommandEdit::title, [&](const QString&) {
            echoedBefore = c.toPlainText().contains("title A");
            k.action(c);
        });
        c.command("title A", false);
        QObject::disconnect(link);
        EXPECT_FALSE(echoedBefore) << "the command ran after its echo was laid out";
        EXPECT_EQ(c.toPlainText().split('\n'), k.expected);
        // Nothing more is written later.
        QCoreApplication::processEvents();
        EXPECT_EQ(c.toPlainText().split('\n'), k.expected);
    }
}

// A command that runs an event loop (a dialog it opens) finds its echo written
// when the loop has run.
TEST_F(Console, AnEventLoopTheCommandRunsWritesTheEcho)
{
    bool echoedInLoop = false;
    QObject::connect(&console, &CommandEdit::title, [&](const QString&) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        echoedInLoop = console.toPlainText().contains("title B");
    });
    console.command("title B", false);
    EXPECT_TRUE(echoedInLoop);
    EXPECT_EQ(lines(), (QStringList{"Banner line", "> title B", "> "}));
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted << watched;
        return false;
    }
    QList<QObject*> painted;
};

// A console docked at the bottom of a shown main window.
class ConsoleInADock : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.setCentralWidget(new QWidget);
        dock->setWidget(console);
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        window.resize(600, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QMainWindow window;
    QDockWidget* dock = new QDockWidget(QStringLiteral("Command Window"), &window);
    CommandEdit* console = new CommandEdit(QStringLiteral("Banner line\n"), dock);
};

TEST_F(ConsoleInADock, EchoedLinesRepaintOnlyTheConsoleAndScrollToThePrompt)
{
    // Enough lines for the console to scroll.
    for (int i = 0; i < 40; ++i)
        console->transcript(QStringLiteral("line %1").arg(i));
    QApplication::processEvents();
    QScrollBar* bar = console->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    PaintCounter counter;
    for (QObject* w : {static_cast<QObject*>(&window), static_cast<QObject*>(dock), static_cast<QObject*>(console),
                       static_cast<QObject*>(console->viewport()), static_cast<QObject*>(bar)})
        w->installEventFilter(&counter);
    const int maximum = bar->maximum();
    console->command(QStringLiteral("1+1"), true);
    QApplication::processEvents();

    EXPECT_TRUE(console->toPlainText().endsWith(QStringLiteral("> 1+1\n> 1+1 = 2\n> ")));
    EXPECT_EQ(bar->maximum(), maximum + 2);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(console->textCursor().position(), console->toPlainText().size()) << "at the empty input";
    EXPECT_FALSE(console->textCursor().hasSelection());
    EXPECT_TRUE(counter.painted.contains(console->viewport()));
    EXPECT_TRUE(counter.painted.contains(bar));
    // What lies behind the scroll bar did not change.
    EXPECT_FALSE(counter.painted.contains(&window));
    EXPECT_FALSE(counter.painted.contains(dock));
    EXPECT_FALSE(counter.painted.contains(console));
}

// Most echoes move the slider, held at its least length, by less than a
// pixel: the bar is then not repainted. What the screen shows of it stays
// what painting it afresh gives, and it stays at the prompt, whether the
// line came from a message, a command or the Return key.
TEST_F(ConsoleInADock, ScrollBarShowsItsRangeAfterEchoesThatDoNotRepaintIt)
{
    QScrollBar* bar = console->verticalScrollBar();
    PaintCounter counter;
    bar->installEventFilter(&counter);

    // The bar as the screen shows it: its part of the window's backing store.
    auto shown = [&] {
        QPaintDevice* device = window.backingStore()->paintDevice();
        if (!device || device->devType() != QInternal::Image)
            return QImage();
        const QRect place(bar->mapTo(&window, QPoint(0, 0)), bar->size());
        return static_cast<QImage*>(device)->copy(place).convertToFormat(QImage::Format_RGB32);
    };
    const int echoes = 150;
    for (int i = 0; i < echoes; ++i) {
        if (i % 3 == 0) {
            console->transcript(QStringLiteral("line %1").arg(i));
        } else if (i % 3 == 1) {
            console->command(QStringLiteral("rem %1").arg(i), false);
        } else {
            QTest::keyClicks(console, QStringLiteral("rem typed"));
            QTest::keyClick(console, Qt::Key_Return);
        }
        QApplication::processEvents();
        ASSERT_EQ(bar->value(), bar->maximum()) << "after echo " << i;
        if (!bar->isVisible())
            continue; // until the lines fill the console
        const QImage screen = shown();
        ASSERT_FALSE(screen.isNull());
        const qsizetype counted = counter.painted.size();
        ASSERT_EQ(screen, bar->grab().toImage().convertToFormat(QImage::Format_RGB32)) << "after echo " << i;
        counter.painted.resize(counted); // the fresh painting is not the screen's
    }
    EXPECT_GT(bar->maximum(), 100);
    const qsizetype paints = counter.painted.count(bar);
    EXPECT_GT(paints, 10);
    EXPECT_LT(paints, echoes / 2) << "most echoes leave the bar as it is";
}

// A reply longer than the console is wide wraps at blanks onto further
// rows, and again at a new width; every row of it fits. A drawn table keeps
// each row whole on one line and the console scrolls sideways to it; a
// copy of it has plain blanks.
TEST_F(ConsoleInADock, RepliesWrapAtTheWidthAndTableRowsStayWhole)
{
    const QString refusal = QStringLiteral(
        "Invalid command (barfloor 400) usage: on a logarithmic y axis the bar floor is a power of ten: 10^400 "
        "is beyond the doubles, from 4.94066e-324 to 1.79769e+308.\nType \"help barfloor\" for proper syntax.");
    QString table = QStringLiteral("+") + QString(20, '-') + "+" + QString(100, '-') + "+\n";
    table += QStringLiteral("| Curve") + QString(14, ' ') + "| Pk-Pk of the values, and a long header" +
             QString(61, ' ') + "|\n";
    table += QStringLiteral("| All 2") + QString(14, ' ') + "| -1.5e-05" + QString(91, ' ') + "|\n";
    console->transcript(refusal);
    const int firstTableBlock = console->document()->blockCount() - 1;
    console->transcript(table);
    QApplication::processEvents();

    auto rows = [&](int block) {
        const QTextBlock b = console->document()->findBlockByNumber(block);
        console->document()->documentLayout()->blockBoundingRect(b);  // laid out
        QStringList texts;
        for (int i = 0; i < b.layout()->lineCount(); ++i) {
            const QTextLine line = b.layout()->lineAt(i);
            EXPECT_LE(line.naturalTextWidth(), console->viewport()->width()) << b.text().toStdString();
            texts << b.text().mid(line.textStart(), line.textLength());
        }
        return texts;
    };
    const int narrow = int(rows(1).size());
    EXPECT_GE(narrow, 3) << "the console is about 70 characters wide";
    EXPECT_EQ(rows(1).join(QString()), "> " + refusal.section('\n', 0, 0));
    EXPECT_TRUE(rows(1).last().endsWith("1.79769e+308.")) << rows(1).join('|').toStdString();

    // Each table row is one line, wider than the console: it scrolls.
    for (int block = firstTableBlock; block < firstTableBlock + 3; ++block) {
        const QTextBlock b = console->document()->findBlockByNumber(block);
        console->document()->documentLayout()->blockBoundingRect(b);
        EXPECT_EQ(b.layout()->lineCount(), 1) << block;
        EXPECT_GT(b.layout()->lineAt(0).naturalTextWidth(), console->viewport()->width());
    }
    EXPECT_GT(console->horizontalScrollBar()->maximum(), 0);
    // What shows is the table as given (the joiners between its characters
    // have no width).
    EXPECT_EQ(console->toPlainText().remove(QChar(0x2060)).split('\n').mid(firstTableBlock, 3).join('\n') + '\n',
              "> " + QString(table).replace("\n", "\n  ").chopped(2));

    QTextCursor c(console->document()->findBlockByNumber(firstTableBlock + 1));
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    console->setTextCursor(c);
    console->copy();
    EXPECT_EQ(QApplication::clipboard()->text(),
              "| Curve" + QString(14, ' ') + "| Pk-Pk of the values, and a long header" + QString(61, ' ') + "|");

    // Wider, the reply takes fewer rows.
    window.resize(1200, 400);
    QApplication::processEvents();
    EXPECT_LT(rows(1).size(), narrow);
}

// A typed line wrapped onto several rows: Home and End go to its start and
// its end, not to those of a row.
TEST_F(ConsoleInADock, HomeAndEndTakeTheWholeWrappedTypedLine)
{
    QString typed;
    for (int i = 0; i < 30; ++i)
        typed += QStringLiteral("word%1 ").arg(i);
    QTest::keyClicks(console, typed);
    QApplication::processEvents();
    const QTextBlock prompt = console->textCursor().block();
    ASSERT_GT(prompt.layout()->lineCount(), 1);
    QTest::keyClick(console, Qt::Key_Home);
    EXPECT_EQ(console->textCursor().positionInBlock(), 2);
    QTest::keyClick(console, Qt::Key_End);
    EXPECT_EQ(console->textCursor().positionInBlock(), typed.size() + 2);
    QTest::keyClick(console, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(console->textCursor().selectedText(), typed);
}

TEST_F(Console, UpAndDownRecallTheHistory)
{
    for (const char* l : {"one", "two", "three"})
        console.command(l, true);
    type("partial");
    key(Qt::Key_Up);
    EXPECT_EQ(lastLine(), "> three");
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(lastLine(), "> one");
    key(Qt::Key_Up);  // from the oldest to the newest
    EXPECT_EQ(lastLine(), "> three");
    key(Qt::Key_Down);  // past the newest to the oldest
    EXPECT_EQ(lastLine(), "> one");
    EXPECT_EQ(cursorIndex(), 5);
}

TEST_F(Console, CtrlCWithoutSelectionBreaksTheLineAndCtrlXRemovesNothing)
{
    type("abandoned");
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(lines(), (QStringList{"Banner line", "> abandoned", "> "}));
    EXPECT_TRUE(console.history().isEmpty());

    type("keep me");
    place(2, 2, 2, 6);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(lastLine(), "> keep me");
    EXPECT_EQ(QApplication::clipboard()->text(), "keep");
}

TEST_F(Console, CopyDropsPromptsAndCollapsesBlanks)
{
    console.command("title a b", false);
    console.command("xlabel c   d", false);
    // From the start of the first entry to the end of the second.
    place(1, 0, 2, int(QString("> xlabel c   d").size()));
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "title a b\nxlabel c d\n");
    // Ending inside the second line: no final line feed.
    place(1, 0, 2, 8);
    console.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "title a b\nxlabel");
    // Within one line the prompt is never copied.
    place(1, 0, 1, 7);
    console.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "title");
    // A selection of prompt characters only copies nothing.
    place(1, 0, 1, 1);
    console.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "");
    // Nothing before the first input line is cleaned: the banner copies as is.
    place(0, 0, 0, 6);
    console.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "Banner");
}

TEST_F(Console, PasteRunsCompleteLinesAsAScript)
{
    QSignalSpy items(&console, &CommandEdit::scriptItem);
    QSignalSpy ready(&console, &CommandEdit::scriptReady);
    type("x ");
    QApplication::clipboard()->setText("first\r\nsecond\nthird");
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(lastLine(), "> x third");
    ASSERT_EQ(items.count(), 2);
    EXPECT_EQ(items.at(0).first().toString(), "second");  // last line first
    EXPECT_EQ(items.at(1).first().toString(), "first");
    EXPECT_EQ(ready.count(), 1);

    items.clear();
    ready.clear();
    QApplication::clipboard()->setText("word");
    console.paste();
    EXPECT_EQ(lastLine(), "> x thirdword");
    EXPECT_EQ(items.count(), 0);
    EXPECT_EQ(ready.count(), 0);

    QApplication::clipboard()->setText("\nmore");
    console.paste();
    EXPECT_EQ(lastLine(), "> x thirdwordmore");
    ASSERT_EQ(items.count(), 1);
    EXPECT_EQ(items.at(0).first().toString(), "");
    EXPECT_EQ(ready.count(), 1);

    // Only line breaks split the text: any other characters paste as they are.
    items.clear();
    console.insertBreak();
    QApplication::clipboard()->setText("title a<cmdend>b\nx<cmdend>y");
    console.paste();
    EXPECT_EQ(lastLine(), "> x<cmdend>y");
    ASSERT_EQ(items.count(), 1);
    EXPECT_EQ(items.at(0).first().toString(), "title a<cmdend>b");
}

// The input line takes no more than the longest command, whatever puts text
// into it; what it refuses it says, and leaves the line as it was.
TEST_F(Console, TheInputLineTakesNoMoreThanTheLongestCommand)
{
    QSignalSpy items(&console, &CommandEdit::scriptItem);
    const qsizetype room = kMaxCommandLength - 6;  // after "title "
    const QString fill(room, QLatin1Char('x'));
    const auto clip = [](const QString& text) { QApplication::clipboard()->setText(text); };
    const struct {
        const char* what;
        std::function<void()> put;
        QString inputAfter;  // null: refused, the line stays "title "
        qsizetype length;    // the length refused
    } cases[] = {
        {"a paste that fills it",
         [&] {
             clip(fill);
             key(Qt::Key_V, Qt::ControlModifier);
         },
         "title " + fill, 0},
        {"a paste one character longer",
         [&] {
             clip(fill + "x");
             key(Qt::Key_V, Qt::ControlModifier);
         },
         QString(), kMaxCommandLength + 1},
        {"a paste of ten megabytes from the menu",
         [&] {
             clip(QString(10 << 20, QLatin1Char('y')));
             console.paste();
         },
         QString(), 6 + (10 << 20)},
        {"a paste over a selection of the line",
         [&] {
             place(0, 2, 0, 8);
             clip(QString(kMaxCommandLength, QLatin1Char('z')));
             key(Qt::Key_V, Qt::ControlModifier);
         },
         QString(kMaxCommandLength, QLatin1Char('z')), 0},
        {"a key typed into a full line",
         [&] {
             clip(fill);
             console.paste();
             type("x");
         },
         "title " + fill, kMaxCommandLength + 1},
        {"an input method's text into a full line",
         [&] {
             clip(fill);
             console.paste();
             QInputMethodEvent event;
             event.setCommitString("x");
             QApplication::sendEvent(&console, &event);
         },
         "title " + fill, kMaxCommandLength + 1},
        {"a drop",
         [&] {
             QMimeData data;
             data.setText(fill + "x");
             const QPoint at = console.cursorRect().center();
             QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(console.viewport(), &enter);
             QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(console.viewport(), &drop);
         },
         QString(), kMaxCommandLength + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console.clear();
        type("title ");
        c.put();
        // (A line this long keeps its start out of view, and says so.)
        QStringList now = lines();
        now.removeIf([](const QString& l) { return l.startsWith("> Note: The typed line is longer than"); });
        EXPECT_EQ(console.inputLine(), c.inputAfter.isNull() ? QStringLiteral("title ") : c.inputAfter);
        if (c.length == 0) {
            EXPECT_EQ(now.size(), 1);
            continue;
        }
        ASSERT_EQ(now.size(), 2);
        EXPECT_EQ(now[0], QStringLiteral("> Error: The input line would be %1 characters long, and a command is at "
                                         "most %2: nothing was added to it.")
                              .arg(c.length)
                              .arg(kMaxCommandLength));
    }

    // A paste of lines is taken whole or not at all.
    console.clear();
    clip("rescale\n" + QString(kMaxCommandLength + 1, QLatin1Char('x')) + "\ntitle a\n");
    console.paste();
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("> Error: Line 2 of the text pasted is %1 characters long, and a "
                                                   "command is at most %2: nothing was pasted.")
                                        .arg(kMaxCommandLength + 1)
                                        .arg(kMaxCommandLength),
                                    "> "}));
    EXPECT_EQ(items.count(), 0);
}

// A typed line of a million characters keeps its start out of the
// document, which lays a block out whole at every key and paint: the
// document holds at most twice kShownInput characters of it whatever comes
// in (typing, a paste, the history, completion), and the line is still the
// command whole: carried out, copied, completed and replaced whole.
TEST_F(Console, ALongTypedLineKeepsItsStartOutOfTheDocument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kro::test::writeFile(dir.filePath("data2.txt"));
    QSignalSpy titles(&console, &CommandEdit::title);
    const int bound = 2 * CommandEdit::kShownInput;
    const auto shownLength = [&] { return int(lastLine().size()) - 2; };
    const auto notes = [&] { return lines().filter("> Note: The typed line is longer than").size(); };
    const QString body(1000000, QLatin1Char('b'));
    const auto clip = [](const QString& text) { QApplication::clipboard()->setText(text); };

    type("title ");
    clip(body);
    console.paste();
    EXPECT_EQ(console.inputLine(), "title " + body);
    EXPECT_LE(shownLength(), bound);
    EXPECT_TRUE(lastLine().endsWith("bbb"));
    EXPECT_EQ(cursorIndex(), lastLine().size()) << "the cursor stays at the end";
    EXPECT_EQ(notes(), 1);
    // Filled up to the bound, the next key typed folds the line again.
    const int room = bound - shownLength();
    clip(QString(room, QLatin1Char('c')));
    console.paste();
    EXPECT_EQ(shownLength(), bound);
    type("d");
    EXPECT_EQ(shownLength(), CommandEdit::kShownInput);
    type(" " + dir.path() + "/da");
    const QString typed = "title " + body + QString(room, QLatin1Char('c')) + "d " + dir.path();
    EXPECT_EQ(console.inputLine(), typed + "/da");
    EXPECT_EQ(notes(), 1) << "said once for the line";
    key(Qt::Key_Tab);
    const QString completed = typed + "/data2.txt";
    EXPECT_EQ(console.inputLine(), completed);
    EXPECT_LE(shownLength(), bound);
    // Copying from the start of the line takes the whole of it.
    key(Qt::Key_Home);
    key(Qt::Key_End, Qt::ShiftModifier);
    console.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), completed);
    key(Qt::Key_End);
    key(Qt::Key_Return);
    ASSERT_EQ(titles.count(), 1);
    EXPECT_EQ(titles.at(0).at(0).toString(), completed.mid(6));
    EXPECT_TRUE(lines().at(lines().size() - 2).startsWith(QStringLiteral("> \u2026"))) << "the echo shows the fold";
    EXPECT_EQ(console.inputLine(), "");
    EXPECT_EQ(lastLine(), "> ");

    // The history gives it back the same way.
    key(Qt::Key_Up);
    EXPECT_EQ(console.inputLine(), completed);
    EXPECT_LE(shownLength(), bound);
    // Deleting takes the start back into view as the line shrinks.
    const int cut = CommandEdit::kShownInput - 100;
    const qsizetype at = completed.size() - shownLength() + 50;
    place(cursorBlock(), 52, cursorBlock(), 52 + cut);
    key(Qt::Key_Delete);
    EXPECT_EQ(console.inputLine(), completed.left(at) + completed.mid(at + cut));
    EXPECT_EQ(shownLength(), CommandEdit::kShownInput);
    // A selection from the start of the line replaced by a key replaces all of it.
    key(Qt::Key_Home);
    key(Qt::Key_End, Qt::ShiftModifier);
    type("x");
    EXPECT_EQ(console.inputLine(), "x");
    EXPECT_EQ(lastLine(), "> x");
    // A break abandons the whole line.
    key(Qt::Key_Up);
    console.insertBreak();
    EXPECT_EQ(console.inputLine(), "");
    key(Qt::Key_Return);
    EXPECT_EQ(titles.count(), 1);
}

// A command longer than a command may be (from a script, the program, or
// an input line that grew past the bound) is said and left: it is not
// carried out, echoed, logged or kept in the history.
TEST_F(Console, ACommandTooLongIsNotCarriedOut)
{
    kro::test::ConsoleProbe probe(console);
    const auto said = [](qsizetype length) {
        return QStringLiteral("Error: The command \"title %1...\" is %2 characters long, and a command is at most "
                              "%3: it was not carried out.")
            .arg(QString(34, QLatin1Char('t')))
            .arg(length)
            .arg(kMaxCommandLength);
    };
    // Not echoed: the message names its start.
    console.clear();
    const auto r = probe.run("title " + QString(2000000, QLatin1Char('t')), true);
    EXPECT_TRUE(r.calls.isEmpty());
    EXPECT_EQ(r.executed, 0);
    EXPECT_EQ(lines(), (QStringList{"> " + said(2000006), "> "}));
    EXPECT_TRUE(console.history().isEmpty());

    // Typed: the line grew past the bound by a way that is not checked
    // (here the document itself).
    QSignalSpy titles(&console, &CommandEdit::title);
    console.clear();
    QTextCursor end(console.document());
    end.movePosition(QTextCursor::End);
    end.insertText("title " + QString(kMaxCommandLength - 5, QLatin1Char('t')));
    key(Qt::Key_Return);
    EXPECT_EQ(titles.count(), 0);
    EXPECT_TRUE(console.history().isEmpty());
    EXPECT_EQ(lines().at(1), "> " + said(kMaxCommandLength + 1));
    // The longest command is carried out.
    console.clear();
    const QString longest = "title " + QString(kMaxCommandLength - 6, QLatin1Char('t'));
    EXPECT_EQ(probe.run(longest, true).calls.size(), 1);
    EXPECT_EQ(console.history().entries(), QStringList{longest});
}

TEST_F(Console, PasteInsertsTheClipboardsTextAndNothingWhenItHoldsNone)
{
    QSignalSpy items(&console, &CommandEdit::scriptItem);
    const auto menu = [this] {
        const QPoint at = console.viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, console.viewport()->mapToGlobal(at));
        QApplication::sendEvent(console.viewport(), &event);
    };
    for (const auto& clip : kro::test::kClipboardCases) {
        SCOPED_TRACE(clip.name);
        console.clear();
        type("x ");
        kro::test::fillClipboard(clip.holds);
        key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(lines(), QStringList{"> x " + clip.pastedText});

        // The context menu offers Paste only when there is text to paste.
        kro::test::ScriptedPrompts prompts;
        prompts->answerMenu(clip.pastedText.isEmpty() ? QString() : QStringLiteral("Paste"));
        menu();
        ASSERT_EQ(prompts->asked().size(), 1u);
        EXPECT_TRUE(prompts->asked()[0].text.split('\n').contains(clip.pastedText.isEmpty() ? "(Paste)" : "Paste"))
            << prompts->asked()[0].text.toStdString();
        EXPECT_EQ(lines(), QStringList{"> x " + clip.pastedText + clip.pastedText});
    }
    EXPECT_EQ(items.count(), 0);
}

TEST_F(Console, ContextMenuCopiesTheSelection)
{
    type("title a");
    place(1, 2, 1, 7);
    QApplication::clipboard()->setText("before");
    kro::test::ScriptedPrompts prompts;
    prompts->answerMenu(QStringLiteral("Copy"));
    prompts->answerMenu(QString());
    const auto menu = [this] {
        const QPoint at = console.viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, console.viewport()->mapToGlobal(at));
        QApplication::sendEvent(console.viewport(), &event);
    };
    menu();
    EXPECT_EQ(QApplication::clipboard()->text(), "title");
    EXPECT_EQ(lastLine(), "> title a");
    // Nothing selected: Copy is not offered.
    place(1, 4);
    menu();
    ASSERT_EQ(prompts->asked().size(), 2u);
    EXPECT_TRUE(prompts->asked()[1].text.split('\n').contains("(Copy)")) << prompts->asked()[1].text.toStdString();
}

TEST_F(Console, UndoKeyUndoesOnThePlot)
{
    QSignalSpy undo(&console, &CommandEdit::undo);
    type("abc");
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(lastLine(), "> abc");
}

TEST_F(Console, ClearLeavesOnlyAPrompt)
{
    console.transcript("something");
    console.clear();
    EXPECT_EQ(console.toPlainText(), "> ");
    console.transcript("after");
    EXPECT_EQ(lines(), (QStringList{"> after", "> "}));
}

TEST_F(Console, TabCompletesFileNamesCyclingThroughMatches)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"data2.txt", "Data1.txt", "other.txt", ".hidden"})
        kro::test::writeFile(dir.filePath(name));
    const QString base = dir.path() + "/";

    // Slashes elsewhere on the line stay as typed.
    type("title /alpha " + base + "da");
    key(Qt::Key_Tab);
    EXPECT_EQ(lastLine(), "> title /alpha " + base + "Data1.txt");
    EXPECT_EQ(cursorIndex(), lastLine().size());
    key(Qt::Key_Tab);
    EXPECT_EQ(lastLine(), "> title /alpha " + base + "data2.txt");
    key(Qt::Key_Tab);
    EXPECT_EQ(lastLine(), "> title /alpha " + base + "Data1.txt");
    // Any other key ends the run and keeps the completion.
    type(" ");
    EXPECT_EQ(lastLine(), "> title /alpha " + base + "Data1.txt ");
    // Tab right after a blank does nothing.
    key(Qt::Key_Tab);
    EXPECT_EQ(lastLine(), "> title /alpha " + base + "Data1.txt ");

    // A word that ends with a separator completes only dot names.
    console.insertBreak();
    type("cd " + base);
    key(Qt::Key_Tab);
    EXPECT_EQ(lastLine(), "> cd " + base + ".hidden");

    // Completion inside a quoted word, text after the cursor kept.
    console.insertBreak();
    type("kro -f \"" + base + "oth -x 1");
    place(cursorBlock(), int(QString("> kro -f \"" + base + "oth").size()));
    key(Qt::Key_Tab);
    EXPECT_EQ(lastLine(), "> kro -f \"" + base + "other.txt -x 1");

    // After a closed quoted word the word starts at the last blank again.
    console.insertBreak();
    type("legend \"a b\" " + base + "oth");
    key(Qt::Key_Tab);
    EXPECT_EQ(lastLine(), "> legend \"a b\" " + base + "other.txt");
}
