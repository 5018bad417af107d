#include <gtest/gtest.h>

#include <cfloat>

#include "support/qtprinters.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QRegularExpression>
#include <QComboBox>
#include <QTest>
#include <QToolBar>
#include <QDockWidget>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/adevthread.h"
#include "base/dirbrowser.h"
#include "command/commandedit.h"
#include "core/appfolders.h"
#include "core/filenames.h"
#include "core/mjd.h"
#include "core/settings.h"
#include "gui/eula.h"
#include "gui/programrun.h"
#include "gui/startup.h"
#include "gui/krogui.h"
#include "gui/startup.h"
#include "gui/krosettingsgui.h"
#include "plot/plotdiag.h"
#include "plot/plotfits.h"
#include "tabs/savegui.h"
#include "plot/plotter.h"
#include "plot/rotlabel.h"
#include "support/filesizelimit.h"
#include "support/files.h"
#include "support/peers.h"
#include "support/prompts.h"
#include "support/scratchmount.h"
#include "support/test_env.h"
#include "tabs/plotterctrl.h"
#include "tabs/plotterquad.h"
#include "plot/actionlabel.h"
#include "core/messages.h"
#include "platform/tabwidgetex.h"
#include "platform/embeddedimages.h"
#include "platform/printfile.h"
#include "support/plotprobe.h"

namespace {

struct VerboseGuard {
    bool saved = kro::isVerbose();
    explicit VerboseGuard(bool on) { kro::setVerbose(on); }
    ~VerboseGuard() { kro::setVerbose(saved); }
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        kro::test::clearSettingsStore();
        writeSetting(QStringLiteral("quickstart"), QVariant(false));
        ASSERT_TRUE(m_dir.isValid());
        m_savedCwd = QDir::currentPath();
        QFile::remove(KROGui::dockFilePath());
        for (const QString& name : QDir(getAppPath()).entryList({"*.hist"}, QDir::Files))
            QFile::remove(QDir(getAppPath()).filePath(name));
    }
    void TearDown() override { QDir::setCurrent(m_savedCwd); }

    std::unique_ptr<KROGui> make(QStringList args = {})
    {
        args.prepend(QStringLiteral("kro"));
        return std::make_unique<KROGui>(args);
    }
    static QString consoleText(const KROGui& w) { return w.console()->toPlainText(); }
    // The console's lines without the prompt.
    static QStringList consoleLines(const KROGui& w)
    {
        QStringList lines = consoleText(w).split(QLatin1Char('\n'));
        for (QString& l : lines)
            if (l.startsWith(QLatin1String("> ")))
                l.remove(0, 2);
        return lines;
    }
    // Runs a command line and returns the lines it printed.
    static QStringList run(KROGui& w, const QString& line)
    {
        const int before = int(consoleLines(w).size()) - 1;  // the echo replaces the prompt line
        w.console()->command(line, true);
        QStringList lines = consoleLines(w).mid(before);
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    static bool waitLoaded(const KROGui& w)
    {
        return QTest::qWaitFor([&] { return !w.plotterCtrl()->m_busy; }, 10000);
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        return kro::test::writeFile(m_dir.filePath(name), bytes);
    }
    QString dataFile(const QString& name = QStringLiteral("data.dat"))
    {
        QByteArray rows;
        for (int i = 0; i < 50; ++i)
            rows += QByteArray::number(i) + ", " + QByteArray::number(i * i % 17) + ", " +
                    QByteArray::number(100 - i) + "\n";
        return writeFile(name, rows);
    }

    QTemporaryDir m_dir;
    QString m_savedCwd;
};

} // namespace

TEST_F(MainWindow, LooksLikeTheProgram)
{
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2", "3"});
    ASSERT_TRUE(waitLoaded(*w));
    w->resize(1100, 800);
    QTest::qWait(50);
    const QString out = qEnvironmentVariable("KRO_SCREENSHOT");
    if (!out.isEmpty())
        w->grab().save(out);
    ASSERT_NE(w->activePlotter(), nullptr);
    EXPECT_EQ(w->activePlotter()->curves().size(), 2u);
    // The legend and the marker table are parts of the plot, not windows of their own.
    Plotter* p = w->activePlotter();
    ASSERT_NE(p->legend(), nullptr);
    EXPECT_TRUE(p->legend()->isVisible());
    EXPECT_FALSE(p->legend()->isWindow());
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible()) {
            EXPECT_EQ(top, w.get()) << "a visible window besides the main window: " << top->metaObject()->className();
        }
    }
}

// The keyboard reaches the Command Window: its key from any part of the
// window (the Command Window shown again when it was closed), Tab from the
// plot, and Shift+Tab goes back to the plot.
TEST_F(MainWindow, TheKeyboardReachesTheCommandWindow)
{
    auto w = make();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    Plotter* plot = w->activePlotter();
    ASSERT_NE(plot, nullptr);
    QWidget* console = w->console();
    QWidget* pathBox = w->dirBrowser()->pathCombo();
    auto focused = [&](QWidget* wanted) {
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == wanted; }, 2000);
    };
    for (QWidget* from : {static_cast<QWidget*>(plot), pathBox}) {
        SCOPED_TRACE(from->metaObject()->className());
        w->commandDock()->close();
        from->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(focused(from));
        QTest::keyClick(from, Qt::Key_0, Qt::ControlModifier);
        EXPECT_TRUE(focused(console));
        EXPECT_TRUE(w->commandDock()->isVisible());
    }
    plot->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(focused(plot));
    QTest::keyClick(plot, Qt::Key_Tab);
    EXPECT_TRUE(focused(console));
    QTest::keyClick(console, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(focused(plot));
    // The console keeps Tab for completing file names.
    QTest::keyClick(plot, Qt::Key_Tab);
    ASSERT_TRUE(focused(console));
    QTest::keyClick(console, Qt::Key_Tab);
    EXPECT_TRUE(focused(console));
    // From the file list Tab goes on through the window (no widget keeps it)
    // and reaches the Command Window in a few presses.
    QWidget* list = w->dirBrowser()->visibleView();
    list->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(focused(list));
    QStringList passed;
    for (int press = 0; press < 6 && QApplication::focusWidget() != console; ++press) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from, Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_NE(QApplication::focusWidget(), from) << "Tab stays at " << from->metaObject()->className();
        passed << QString::fromLatin1(QApplication::focusWidget()->metaObject()->className());
    }
    EXPECT_EQ(QApplication::focusWidget(), console) << passed.join(QStringLiteral(", ")).toStdString();
    // Each stop on the way shows that it has the focus: the path box, then
    // the console (the console's New and Close Tab buttons, unseen below it
    // with its tab bar hidden, are no stops).
    EXPECT_EQ(passed, QStringList({"QComboBox", "CommandEdit"}));
}

// A tick font size past the largest, written into kro.conf by hand, is drawn
// at the largest size, whether the window starts with it or the settings
// page applies it; the labels still stand inside the plot.
// A hand-edited tick font size past the largest is not used: the labels
// are drawn at the default size, inside the plot, at start and when the
// setting is applied.
TEST_F(MainWindow, AHandEditedTickFontSizePastTheLargestIsDrawnAtTheDefaultSize)
{
    for (const char* written : {"1000000", "2147483647"}) {
        SCOPED_TRACE(written);
        for (bool atStart : {true, false}) {
            SCOPED_TRACE(atStart ? "at start" : "applied");
            kro::test::clearSettingsStore();
            writeSetting(QStringLiteral("quickstart"), QVariant(false));
            if (atStart)
                writeSetting(QStringLiteral("tickfontsize"), QString::fromLatin1(written));
            auto w = make();
            w->resize(1280, 800);
            w->show();
            Plotter* p = w->activePlotter();
            ASSERT_NE(p, nullptr);
            CurveData c;
            for (int i = 0; i <= 10; ++i)
                c.append(i * 1e6, i);
            p->setCurveData(0, c, true);
            if (!atStart) {
                writeSetting(QStringLiteral("tickfontsize"), QString::fromLatin1(written));
                w->on_optionSaved(KROSettingsParam::TICKFONTSIZE);
            }
            p->refreshPixmap();
            QApplication::processEvents();
            EXPECT_EQ(p->tickFontSize(0, GET), 9);
            EXPECT_FALSE(p->drawnTickLabels(0).empty());
            for (int axis : {0, 1})
                for (const Plotter::DrawnTickLabel& label : p->drawnTickLabels(axis))
                    EXPECT_TRUE(p->rect().contains(label.box)) << label.text.toStdString();
        }
    }
}

// Numbers of the settings file that the program cannot use are said once
// at start, with the file, and their defaults work: a history of
// 2147483647 entries (its limit overflowed and every command was dropped),
// an image quality of 2147483648.
TEST_F(MainWindow, TheStartSaysWhichStoredNumbersItIgnoredAndUsesTheirDefaults)
{
    writeSetting(QStringLiteral("history"), QStringLiteral("2147483647"));
    writeSetting(QStringLiteral("imgqual"), QStringLiteral("2147483648"));
    writeSetting(QStringLiteral("pntrad"), QStringLiteral("-5"));
    auto w = make();
    const QString said = QStringLiteral(
                             "Warning: Settings in\n  %1\n  that the program cannot use were ignored:\n"
                             "  history=2147483647 (must be a whole number from 1 to 1000; the default 30 is used)\n"
                             "  imgqual=2147483648 (must be a whole number from 0 to 2; the default 0 is used)\n"
                             "  pntrad=-5 (must be a whole number from 1 to 100; the default 5 is used)")
                             .arg(kro::platform::openProgramSettings()->fileName());
    EXPECT_EQ(consoleText(*w).count(said), 1) << consoleText(*w).toStdString();
    run(*w, QStringLiteral("title one"));
    EXPECT_EQ(run(*w, QStringLiteral("history")), (QStringList{"history", "1: title one"}));
    EXPECT_EQ(w->activePlotter()->pointRadius(0, GET), 5) << "the default radius";

    // Mended, the next start says nothing.
    writeSetting(QStringLiteral("history"), QVariant(30));
    writeSetting(QStringLiteral("imgqual"), QVariant(1));
    writeSetting(QStringLiteral("pntrad"), QVariant(5));
    w.reset();
    EXPECT_FALSE(consoleText(*make()).contains(QStringLiteral("cannot use")));
}

// The settings and save-data pages are built when first wanted: however a
// page is raised, the stack shows the real page in its place, once.
TEST_F(MainWindow, CentralPagesShowWhenRaisedHoweverReached)
{
    auto w = make();
    QStackedWidget* stack = w->centralStack();
    ASSERT_EQ(stack->count(), 3);
    w->show();
    for (int index : {2, 1, 0, 1, 2}) {
        stack->setCurrentIndex(index);
        QApplication::processEvents();
        EXPECT_EQ(stack->currentIndex(), index);
        EXPECT_EQ(stack->count(), 3);
        QWidget* shown = stack->currentWidget();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        if (index == 1)
            EXPECT_EQ(shown, w->settingsPage());
        else if (index == 2)
            EXPECT_EQ(shown, w->saveDataPage());
        else
            EXPECT_EQ(shown, w->plotterCtrl());
    }
    // Asked for before it is shown, a page is already the one in its place.
    auto other = make();
    SaveGUI* save = other->saveDataPage();
    KROSettingsGUI* settings = other->settingsPage();
    EXPECT_EQ(other->centralStack()->widget(1), settings);
    EXPECT_EQ(other->centralStack()->widget(2), save);
    EXPECT_EQ(other->centralStack()->currentIndex(), 0);
}

namespace {
QString versionCaption() { return QStringLiteral("KRO - %1").arg(getVersion()); }
} // namespace

TEST_F(MainWindow, ToolbarButtonsInOrderWithTheirStates)
{
    auto w = make();
    struct Row {
        CategoryButton* button;
        const char* icon;
        bool checkable, hidden, enabled;
        const char* tipStart;
    };
    const Row rows[] = {
        {w->cacheButton(), "cache", false, false, true, "This button allows you to cache the current data set,\n"},
        {nullptr, "stats", false, false, true, "Show data statistics. If multiple data sets exist,\nsuccessive"},
        {w->trimButton(), "2sigma", false, false, true, "Trim data outliers. If multiple data sets exist"},
        {w->syncButton(), "sync_off", false, false, true, "This button toggles sync mode.\nEnable sync mode"},
        {w->cropButton(), "crop", true, false, true, "This button toggles the crop mode on/off enabling you\n"},
        {w->eraserButton(), "eraser", true, false, true, "This button toggles the erase mode on/off"},
        {w->dataSelButton(), "datasel", true, false, true, "This button allows you to move a selection of data\n"},
        {w->panButton(), "pan_grab", true, false, true, "This button toggles pan mode on/off.\nWhen enabled"},
        {w->undoButton(), "undo", false, false, false, "Click this button to undo the last executed data operation."},
        {w->snapToButton(), "snapto", true, true, true, "This button allows you enable the Snap-to mouse pointers."},
        {nullptr, "rescale", false, false, true, "Re-zooms the plot to full scale,\nor to the fixed domain/range"},
        {w->zoomInButton(), "zoomin", false, true, true, "Click and draw a rubberband to zoom in"},
        {w->zoomOutButton(), "zoomout", false, true, true, "Click to zoom out to the previous zoom settings"},
        {w->abortButton(), "kill", false, true, true, "Abort Allan Deviation computation"},
    };
    const QList<CategoryButton*> buttons = w->toolbar()->findChildren<CategoryButton*>();
    ASSERT_EQ(buttons.size(), 14);
    QList<QAction*> actions;
    for (QAction* a : w->toolbar()->actions())
        if (!a->isSeparator())
            actions << a;
    ASSERT_EQ(actions.size(), 14);
    for (int i = 0; i < 14; ++i) {
        const Row& r = rows[i];
        auto* b = qobject_cast<CategoryButton*>(w->toolbar()->widgetForAction(actions[i]));
        ASSERT_NE(b, nullptr);
        if (r.button) {
            EXPECT_EQ(b, r.button) << r.icon;
        }
        EXPECT_EQ(b->objectName(), r.icon);
        EXPECT_EQ(b->exclusiveIndex(), 5);
        EXPECT_EQ(b->isCheckable(), r.checkable) << r.icon;
        EXPECT_EQ(!actions[i]->isVisible(), r.hidden) << r.icon;
        if (!r.hidden) {
            EXPECT_EQ(b->isEnabled(), r.enabled) << r.icon;
        }
        EXPECT_TRUE(b->toolTip().startsWith(QString::fromUtf8(r.tipStart))) << r.icon;
        EXPECT_FALSE(b->icon().isNull()) << r.icon;
    }
    EXPECT_EQ(w->syncButton()->toolTip(),
              "This button toggles sync mode.\nEnable sync mode when you want your actions to affect all\nof the "
              "plotters on the current tab. When there is only one\nplotter, this mode does nothing.\nNote: some "
              "actions (such as setting labels) are excluded.\n\nSync mode is off: commands and tools act on the "
              "active plot only.");
}

// The sync button says what the mode does now: its tool tip, and the
// status line when it is pressed.
TEST_F(MainWindow, TheSyncButtonSaysWhatTheModeDoes)
{
    auto w = make();
    const QString off = "Sync mode is off: commands and tools act on the active plot only.";
    const QString on = "Sync mode is on: commands and tools act on every plot of the current tab.";
    struct Step {
        bool syncAfter;
        QString says;
        const char* icon;
    };
    const Step steps[] = {{true, on, "sync_on.png"}, {false, off, "sync_off.png"}};
    EXPECT_TRUE(w->syncButton()->toolTip().endsWith("\n\n" + off));
    for (const Step& s : steps) {
        Q_EMIT w->syncButton()->pressed();
        EXPECT_EQ(w->syncMode(), s.syncAfter);
        EXPECT_EQ(w->statusBar()->currentMessage(), s.says);
        // The pointer leaving the button leaves the words.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w->syncButton(), &leave);
        EXPECT_EQ(w->statusBar()->currentMessage(), s.says);
        EXPECT_TRUE(w->syncButton()->toolTip().startsWith("This button toggles sync mode.\n"));
        EXPECT_TRUE(w->syncButton()->toolTip().endsWith("\n\n" + s.says));
        EXPECT_EQ(w->syncButton()->icon().pixmap(22).toImage(), embeddedIcon(s.icon).pixmap(22).toImage());
    }
}

TEST_F(MainWindow, DocksMenusCaptionAndStatusBar)
{
    auto w = make();
    EXPECT_EQ(w->windowTitle(), versionCaption());
    EXPECT_EQ(w->toolbar()->windowTitle(), "Plotter Tools");
    struct Dock {
        QDockWidget* dock;
        const char* caption;
        bool shown;
    };
    for (const Dock& d : {Dock{w->toolsetsDock(), "Toolsets", true}, Dock{w->dirBrowserDock(), "Directory Browser", true},
                          Dock{w->commandDock(), "Command Window", true}, Dock{w->curveIdDock(), "Curve Identifier", false}}) {
        EXPECT_EQ(d.dock->windowTitle(), d.caption);
        EXPECT_EQ(!d.dock->isHidden(), d.shown) << d.caption;
    }
    EXPECT_EQ(w->dockWidgetArea(w->commandDock()), Qt::BottomDockWidgetArea);
    EXPECT_EQ(w->consoleTabs()->count(), 1);
    EXPECT_EQ(w->consoleTabs()->tabText(0), "Command");
    EXPECT_TRUE(w->consoleTabs()->tabBar()->isHidden());
    EXPECT_TRUE(consoleText(*w).startsWith("Command Window\n-----------------------------\n"));
    EXPECT_EQ(static_cast<QMainWindow*>(w.get())->createPopupMenu(), nullptr);

    QStringList menus;
    for (QAction* a : w->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({"&File", "&View", "&Tools", "&Info"}));
    QStringList shortcuts;
    for (QAction* a : w->menuBar()->actions().first()->menu()->actions())
        shortcuts << a->text() + "=" + a->shortcut().toString();
    EXPECT_EQ(shortcuts, QStringList({"Workspace &Directory=Ctrl+D", "&Exit=Ctrl+Q"}));

    EXPECT_EQ(w->messageLabel()->text(), "Welcome to KRO!");
    EXPECT_EQ(w->centralStack()->count(), 3);
    EXPECT_EQ(w->centralStack()->currentIndex(), 0);
    EXPECT_TRUE(w->centralStack()->currentWidget() == w->plotterCtrl());
}

TEST_F(MainWindow, FirstStartTakesFourFifthsAndWritesTheLayoutOnClose)
{
    QFile::remove(KROGui::dockFilePath());
    {
        auto w = make();
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(w->width(), int(avail.width() * 4.0 / 5.0));
        EXPECT_EQ(w->height(), int(avail.height() * 4.0 / 5.0));
        EXPECT_EQ(w->dockWidgetArea(w->curveIdDock()), Qt::BottomDockWidgetArea);
        EXPECT_TRUE(w->curveIdDock()->isHidden());
        w->commandDock()->hide();
    }
    ASSERT_TRUE(QFileInfo(KROGui::dockFilePath()).isFile());
    auto again = make();
    EXPECT_TRUE(again->commandDock()->isHidden());  // the saved arrangement is back
}

// A dock shown when the program quits is shown at the next start, floating
// or docked; one closed at quit stays closed.
TEST_F(MainWindow, DocksShownAtQuitComeBackFloatingOrNot)
{
    {
        auto w = make();
        w->toolsetsDock()->setFloating(true);
        w->toolsetsDock()->show();
        w->commandDock()->hide();
        QApplication::processEvents();
        ASSERT_TRUE(w->toolsetsDock()->isVisible());
        // Quitting closes the main window, then the application closes
        // every window left (the floating dock too) before the main window
        // goes and writes its layout.
        w->close();
        w->toolsetsDock()->close();
        QApplication::processEvents();
    }
    auto again = make();
    QApplication::processEvents();
    EXPECT_TRUE(again->toolsetsDock()->isFloating());
    EXPECT_FALSE(again->toolsetsDock()->isHidden()) << "a floating dock shown at quit";
    EXPECT_TRUE(again->commandDock()->isHidden()) << "a dock closed at quit";
}

TEST_F(MainWindow, CompactStartHidesThePanelsAndKeepsTheLayoutFile)
{
    { make(); }
    const QString path = KROGui::dockFilePath();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    {
        auto w = make({"-f", dataFile(), "-x", "1", "-y", "2", "-compact"});
        EXPECT_TRUE(w->toolbar()->isHidden());
        EXPECT_TRUE(w->statusBar()->isHidden());
        EXPECT_TRUE(w->commandDock()->isHidden());
        waitLoaded(*w);
        w->commandDock()->show();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(MainWindow, VerboseStartAndTheVerboseCommand)
{
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2", "-verbose"});
    waitLoaded(*w);
    EXPECT_TRUE(kro::isVerbose());
    EXPECT_EQ(run(*w, "verbose on"), QStringList({"verbose on", "Verbose mode enabled."}));
    EXPECT_EQ(run(*w, "v"), QStringList({"v", "Verbose mode disabled."}));
    EXPECT_EQ(run(*w, "verbose off"), QStringList({"verbose off", "Verbose mode disabled."}));
    EXPECT_FALSE(kro::isVerbose());
}

TEST_F(MainWindow, F1HidesEveryPanelAndRestoresThoseShownBefore)
{
    auto w = make();
    w->curveIdDock()->hide();
    QTest::keyClick(w->console(), Qt::Key_F1);
    EXPECT_TRUE(w->isFullScreen());
    EXPECT_TRUE(w->toolbar()->isHidden());
    EXPECT_TRUE(w->statusBar()->isHidden());
    EXPECT_TRUE(w->commandDock()->isHidden());
    // The console is hidden now: the second F1 reaches the window from the
    // widget that still shows (the plot), not from the console.
    QTest::keyClick(w->activePlotter(), Qt::Key_F1);
    EXPECT_FALSE(w->isFullScreen());
    EXPECT_FALSE(w->toolbar()->isHidden());
    EXPECT_FALSE(w->statusBar()->isHidden());
    EXPECT_FALSE(w->commandDock()->isHidden());
    EXPECT_TRUE(w->curveIdDock()->isHidden());  // it was hidden before
    // F1 while the plot has the focus hides the panels too.
    w->activePlotter()->setFocus();
    QTest::keyClick(w->activePlotter(), Qt::Key_F1);
    EXPECT_TRUE(w->isFullScreen());
    EXPECT_TRUE(w->commandDock()->isHidden());
    QTest::keyClick(w->activePlotter(), Qt::Key_F1);
    EXPECT_FALSE(w->isFullScreen());
    EXPECT_FALSE(w->commandDock()->isHidden());
}

TEST_F(MainWindow, ExitClosesTheWindow)
{
    auto w = make();
    QSignalSpy closed(w.get(), &KROGui::closed);
    w->console()->command("exit", true);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(w->isVisible());
}

// A script plotting a FIFO waits for the FIFO's writer (within the bound of
// a script's wait) without holding the window; once the writer has sent its
// rows and gone, the script goes on to its "exit".
TEST_F(MainWindow, AScriptPlottingAFifoWaitsForItsWriterWithoutHoldingTheWindow)
{
    const QByteArray fifo = QFile::encodeName(m_dir.filePath("late.fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const QString script =
        writeFile("fifo.krs", ("kro -f " + m_dir.filePath("late.fifo") + " -x 1 -y 2\nexit\n").toUtf8());
    auto w = make();
    // (However slow the machine, the writer comes within it.)
    w->plotterCtrl()->m_scriptWriterWait = std::chrono::minutes(5);
    w->show();
    QSignalSpy closed(w.get(), &KROGui::closed);
    run(*w, script);
    // The console says what the load waits for, once, while the script waits.
    const QString notice = QStringLiteral("The load waits for a writer of the FIFO %1 for at most 300 seconds; then "
                                          "the script goes on. Closing the tab stops it sooner.")
                               .arg(m_dir.filePath("late.fifo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return consoleLines(*w).contains(notice); }, 5000))
        << consoleText(*w).toStdString();
    EXPECT_EQ(closed.count(), 0) << "the script waits for the writer";
    EXPECT_TRUE(w->isVisible());
    kro::test::FifoWriter writer(QFile::decodeName(fifo), {"1 2\n3 4\n"});
    const bool ended = QTest::qWaitFor([&] { return closed.count() == 1; }, 20000);
    writer.finish();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(consoleLines(*w).count(notice), 1);
}

TEST(StartupCommand, ArgumentsBecomeThePlotCommandOrAScriptCall)
{
    struct Row {
        QStringList args;
        const char* text;
        bool valid, script, reported;
    };
    const Row rows[] = {
        {{"-f", "a.dat", "-x", "1", "-y", "2"}, "kro -f a.dat -x 1 -y 2 ", true, false, false},
        {{"Run.KRS", "5", "7"}, "Run.KRS 5 7 ", true, true, false},
        {{"-f", "My file.dat", "-x", "1", "-y", "2"}, "kro -f \"My file.dat\" -x 1 -y 2 ", true, false, false},
        // The console shows words as the command grammar reads them back.
        {{"-f", "q\"uote.dat", "-x", "1"}, R"(kro -f "q\"uote.dat" -x 1 )", true, false, false},
        {{"-f", "two\nlines.dat"}, "kro -f \"two\nlines.dat\" ", true, false, false},
        {{"my\nscript.krs", "a b"}, "\"my\nscript.krs\" \"a b\" ", true, true, false},
        {{"run.krs extra"}, "kro \"run.krs extra\" ", false, false, true},
        {{"-script", "go.krs", "1"}, "kro -script go.krs 1 ", true, false, false},
        {{"-zz"}, "kro -zz ", false, false, true},
        {{"run.krsx"}, "kro run.krsx ", false, false, true},
        {{".krs"}, "kro .krs ", false, false, true},
        {{}, "", false, false, false},
        // Window options alone start the window that way: nothing to run,
        // nothing ignored, so nothing is reported.
        {{"-compact"}, "kro -compact ", false, false, false},
        {{"-verbose", "-width", "800", "-height", "600"}, "kro -verbose -width 800 -height 600 ", false, false, false},
        {{"-width", "wide"}, "kro -width wide ", false, false, true},
        {{"-compact", "-zz"}, "kro -compact -zz ", false, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        QStringList args = r.args;
        args.prepend("/usr/bin/kro");
        const kro::StartupCommand c = kro::buildStartupCommand(args);
        EXPECT_EQ(c.text, r.text);
        EXPECT_EQ(c.valid, r.valid);
        EXPECT_EQ(c.scriptCall, r.script);
        EXPECT_EQ(c.submits(), r.valid && !r.args.isEmpty());
        EXPECT_EQ(c.error.isEmpty(), !r.reported);
        // The words go on whole: "kro" and the arguments, or the script call.
        if (!r.args.isEmpty()) {
            EXPECT_EQ(c.words, r.script ? r.args : QStringList{"kro"} + r.args);
        }
    }
}

TEST(StartupCommand, WorkingFolderFromTheFirstExistingFileAndPathsThatStillResolve)
{
    QTemporaryDir dir;
    const QString saved = QDir::currentPath();
    for (const char* name : {"data/a.dat", "scripts/run.krs"})
        kro::test::writeFile(dir.filePath(name));
    QDir::setCurrent(dir.path());
    kro::StartupCommand c = kro::buildStartupCommand({"kro", "-f", "missing.dat", "data/a.dat", "-x", "1", "-y", "2"});
    EXPECT_EQ(QDir(c.workingDir), QDir(dir.filePath("data")));
    // The command runs in the data folder: the file keeps resolving.
    EXPECT_EQ(c.text, "kro -f missing.dat " + QFileInfo(dir.filePath("data/a.dat")).absoluteFilePath() +
                          " -x 1 -y 2 ");
    c = kro::buildStartupCommand({"kro", "scripts/run.krs", "data/a.dat", "2"});
    EXPECT_EQ(QDir(c.workingDir), QDir(dir.filePath("scripts")));
    EXPECT_EQ(c.text, QFileInfo("scripts/run.krs").absoluteFilePath() + " " +
                          QFileInfo("data/a.dat").absoluteFilePath() + " 2 ");
    // With "-script" the folder stays the default one (the workspace path
    // when one is set): the script and its files still resolve there.
    c = kro::buildStartupCommand({"kro", "-script", "scripts/run.krs", "data/a.dat", "2"});
    EXPECT_TRUE(c.workingDir.isEmpty());
    EXPECT_EQ(c.text, "kro -script " + QFileInfo("scripts/run.krs").absoluteFilePath() + " " +
                          QFileInfo("data/a.dat").absoluteFilePath() + " 2 ");
    c = kro::buildStartupCommand({"kro", "-f", "nothing.dat", "-x", "1", "-y", "2"});
    EXPECT_TRUE(c.workingDir.isEmpty());
    QDir::setCurrent(saved);
}

TEST_F(MainWindow, StartupArgumentsPlotAndEnterTheHistory)
{
    const QString file = dataFile();
    auto w = make({"-f", file, "-x", "1", "-y", "2"});
    ASSERT_TRUE(waitLoaded(*w));
    EXPECT_EQ(w->startupCommand(), "kro -f " + file + " -x 1 -y 2 ");
    EXPECT_TRUE(w->console()->history().entries().contains("kro -f " + file + " -x 1 -y 2"));
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(m_dir.path()));
    EXPECT_EQ(w->activePlotter()->curves().size(), 1u);
    EXPECT_EQ(run(*w, "pwd"), QStringList({"pwd", QDir::currentPath()}));
}

// Start-up arguments read as a typed plot command's: only "now-" and a number
// becomes a date, every other text stays as written, and a word no option
// reads is named and left out while the plot is made, typed or not.
TEST_F(MainWindow, StartupTextsStayAsWrittenAndWordsNoOptionReadsAreNamed)
{
    const QString file = dataFile();
    const QString named = "-titel is no option of the plot command; it was left out.";
    auto w = make({"-f", file, "-x", "1", "-y", "2", "-title", "Snow-depth know-how", "-titel", "Hello", "-png",
                   "-domain", "NOW-2", "now-0.5"});
    ASSERT_TRUE(waitLoaded(*w));
    Plotter* p = w->activePlotter();
    EXPECT_EQ(p->title(), "Snow-depth know-how");
    EXPECT_EQ(p->curves().size(), 1u);
    const QStringList lines = consoleLines(*w);
    EXPECT_EQ(lines.filter("is no option"),
              QStringList({named, "-png is no option of the plot command; it was left out."}))
        << consoleText(*w).toStdString();
    const ViewRect& base = p->views().at(0);
    ASSERT_TRUE(base.userXInForce);
    EXPECT_NEAR(base.userX.min, currentMjd() - 2, 0.01);
    EXPECT_NEAR(base.userX.max, currentMjd() - 0.5, 0.01);

    const QStringList typed = run(*w, "kro -f " + file + " -x 1 -y 3 -titel Hello -title Typed");
    EXPECT_EQ(typed.filter("is no option"), QStringList{named});
    ASSERT_TRUE(waitLoaded(*w));
    EXPECT_EQ(p->title(), "Typed");
    EXPECT_EQ(p->curves().size(), 1u);

    // A script's arguments the same.
    const QString script = writeFile("scripts/stamp.krs", "title %1 %2\n");
    w = make({script, "Snow-depth", "now-1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->scriptQueue().isEmpty(); }, 10000));
    const QStringList words = w->activePlotter()->title().split(' ');
    ASSERT_EQ(words.size(), 2) << w->activePlotter()->title().toStdString();
    EXPECT_EQ(words[0], "Snow-depth");
    EXPECT_NEAR(words[1].toDouble(), currentMjd() - 1, 0.01);

    // "now-" takes a count of days back to a date: no date ahead, no
    // number of 309 digits.
    w = make({"-f", file, "-x", "1", "-y", "2", "-title", "now-1e308", "-xlbl", "now--3"});
    ASSERT_TRUE(waitLoaded(*w));
    EXPECT_EQ(w->activePlotter()->title(), "now-1e308");
    EXPECT_EQ(w->activePlotter()->xLabel(), "now--3");
}

// A command that does nothing says why, also outside verbose mode.
TEST_F(MainWindow, CommandsThatDoNothingSayWhy)
{
    const VerboseGuard quiet(false);
    auto w = make();
    const struct {
        const char* command;
        const char* reply;
    } rows[] = {
        {"closetab nosuchtab", "Warning: Could not close plot tab nosuchtab. Tab not found."},
        {"closetab", "Warning: Cannot close the last remaining plot tab."},
        {"cacher", "Warning: The user data-cache is empty; nothing was restored."},
        {"undo", "Warning: There is nothing to undo; the curves were left as they are."},
    };
    for (const auto& r : rows)
        EXPECT_EQ(run(*w, r.command), QStringList({r.command, r.reply}));
    EXPECT_EQ(w->plotterCtrl()->count(), 1);
}

// Start-up names are resolved before the working folder moves to the data,
// yet titles, legends and "%0" show them as they were written.
TEST_F(MainWindow, StartupNamesShowAsWritten)
{
    dataFile("data/a.dat");
    QDir::setCurrent(m_dir.path());
    auto w = make({"-f", "data/a.dat", "-x", "1", "-y", "2", "3"});
    ASSERT_TRUE(waitLoaded(*w));
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(m_dir.filePath("data")));
    Plotter* p = w->activePlotter();
    EXPECT_EQ(p->title(), "data/a.dat");
    ASSERT_NE(p->legend()->findItem(0), nullptr);
    EXPECT_EQ(p->legend()->findItem(0)->text(), "data/a.dat:2");
    EXPECT_EQ(p->legend()->findItem(1)->text(), "data/a.dat:3");

    // (A line with a word ending in ".krs" would be a script call.)
    writeFile("scripts/show.krs", "kro -f %1 -x 1 -y 2\nfootnote (%0)\n");
    QDir::setCurrent(m_dir.path());
    w = make({"scripts/show.krs", "data/a.dat"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->scriptQueue().isEmpty() && !w->plotterCtrl()->m_busy; }, 10000));
    p = w->activePlotter();
    EXPECT_EQ(p->title(), "data/a.dat");
    EXPECT_EQ(p->footnote(QString(), GET), "(scripts/show.krs)") << consoleText(*w).toStdString();
    EXPECT_EQ(p->curves().size(), 1u) << "the file resolved in the script's folder";
}

// Start-up arguments are words the shell split already: a name holding a
// double quote, a line break or a byte that is not UTF-8 (an old archive's
// Latin-1) names its data file or script as it stands.
TEST_F(MainWindow, StartupNamesAreTakenWholeAsTheShellPassedThem)
{
    const QString plain = dataFile("plain.dat");
    const struct {
        const char* what;
        QByteArray name;
    } names[] = {
        {"a double quote", "q\"uote"},
        {"blanks and quotes", "my \"best\" run"},
        {"a line break", "two\nlines"},
        {"a Latin-1 byte", "caf\xe9"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        const QByteArray base = QFile::encodeName(m_dir.path()) + "/" + n.name;
        QByteArray rows;
        for (int i = 0; i < 20; ++i)
            rows += QByteArray::number(i) + " " + QByteArray::number(2 * i) + "\n";
        kro::test::writeFileAtBytes(base + ".dat", rows);
        const QString data = kro::decodeFileName(base + ".dat");
        auto w = make({"-f", data, "-x", "1", "-y", "2"});
        ASSERT_TRUE(waitLoaded(*w));
        Plotter* p = w->activePlotter();
        ASSERT_EQ(p->curves().size(), 1u) << consoleText(*w).toStdString();
        EXPECT_EQ(p->curves().begin()->second.pointCount(), 20u);
        // Named from the working folder, which became the file's own.
        EXPECT_EQ(p->title(), kro::decodeFileName(n.name + ".dat"));
        // The history keeps what its lines can carry: no line break.
        const bool lineBreak = n.name.contains('\n');
        const QStringList entries = w->console()->history().entries();
        EXPECT_EQ(entries.contains(w->startupCommand().trimmed()), !lineBreak);
        EXPECT_TRUE(entries.filter("lines").isEmpty());

        // A script of such a name runs with its arguments whole.
        kro::test::writeFileAtBytes(base + ".krs", "kro -f %1 -x 1 -y 3\ntitle ran\n");
        w = make({kro::decodeFileName(base + ".krs"), plain});
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->scriptQueue().isEmpty() && !w->plotterCtrl()->m_busy; }, 10000));
        p = w->activePlotter();
        EXPECT_EQ(p->title(), "ran") << consoleText(*w).toStdString();
        ASSERT_EQ(p->curves().size(), 1u);
        EXPECT_EQ(p->curves().begin()->second.y(1), 99.0);
    }
}

TEST_F(MainWindow, BadStartupArgumentsAreReportedAndNothingRuns)
{
    auto w = make({"-zz"});
    EXPECT_TRUE(w->startupCommand().isEmpty());
    EXPECT_FALSE(w->startupError().isEmpty());
    EXPECT_TRUE(consoleText(*w).contains("Start-up arguments ignored: ")) << consoleText(*w).toStdString();
    EXPECT_TRUE(w->console()->history().entries().isEmpty());
}

TEST_F(MainWindow, ScriptFromTheCommandLineRunsAfterEachLoad)
{
    const QString data = dataFile();
    writeFile("scripts/plot.krs", "--> plots its first argument\n"
                                  "kro -f %1 -x 1 ...\n"
                                  "-y 2\n"
                                  "rescale\n"
                                  "title Done %2\n");
    auto w = make({m_dir.filePath("scripts/plot.krs"), data, "two words"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->scriptQueue().isEmpty() && !w->plotterCtrl()->m_busy; }, 10000));
    QTest::qWait(20);
    Plotter* p = w->activePlotter();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->curves().size(), 1u);
    EXPECT_EQ(p->title(), "Done \"two words\"");
    const QStringList lines = consoleLines(*w);
    EXPECT_TRUE(lines.contains("kro -f " + data + " -x 1 -y 2")) << consoleText(*w).toStdString();
    EXPECT_TRUE(lines.contains("rescale"));
    // The call is in the history, the script's lines are not.
    EXPECT_EQ(w->console()->history().entries().size(), 1);

    // A script whose name holds a blank: the start-up command quotes it.
    writeFile("my scripts/set title.krs", "title Set %1\n");
    w = make({m_dir.filePath("my scripts/set title.krs"), "x"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->scriptQueue().isEmpty(); }, 10000));
    EXPECT_EQ(w->activePlotter()->title(), "Set x") << consoleText(*w).toStdString();
}

// A character device as a data file is refused as it is as a script: the
// script goes on at once instead of reading /dev/urandom for ever.
TEST_F(MainWindow, AScriptPlottingADeviceGoesOn)
{
    auto w = make();
    const QString script = writeFile("device.krs", "kro -f /dev/urandom -x 1 -y 2\ntitle after\n");
    run(*w, script);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->scriptQueue().isEmpty() && !w->plotterCtrl()->m_busy; }, 10000));
    EXPECT_EQ(w->activePlotter()->title(), "after");
    EXPECT_TRUE(consoleLines(*w).contains("Error opening file /dev/urandom: it is a device, not a file of data"))
        << consoleText(*w).toStdString();
}

// A script's load of a FIFO that no program writes into waits for a writer
// at most the bound, then the script goes on: its next line closes the tab
// the load went to, and nobody reads the FIFO any more. A FIFO whose writer
// has sent rows is read until the writer leaves, however long that takes,
// and the script's next line waits for it. A plot command typed in the
// window waits for a writer until the tab is closed.
TEST_F(MainWindow, AScriptsLoadOfAFifoNoProgramWritesEndsAndTheScriptGoesOn)
{
    auto w = make();
    PlotterCtrl* tabs = w->plotterCtrl();
    const std::chrono::milliseconds bound(2000);
    tabs->m_scriptWriterWait = bound;
    const QString first = tabs->tabText(0);
    const auto idle = [&] {
        return QTest::qWaitFor([&] { return w->scriptQueue().isEmpty() && !tabs->m_busy; }, 60000);
    };
    const auto stillRead = [](const QString& fifo) {
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        return writer >= 0;
    };
    const QString silent = m_dir.filePath("silent.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(silent).constData(), 0600), 0);
    const QString waits = writeFile("waits.krs", "newtab Waiting\nkro -f %1\nclosetab Waiting\ntitle after\n");
    run(*w, waits + " " + silent);
    ASSERT_TRUE(idle()) << consoleText(*w).toStdString();
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), first);
    EXPECT_EQ(w->activePlotter()->title(), "after");
    const QStringList lines = consoleLines(*w);
    EXPECT_TRUE(lines.contains(QStringLiteral("The load waits for a writer of the FIFO %1 for at most 2 seconds; then "
                                              "the script goes on. Closing the tab stops it sooner.")
                                   .arg(silent)))
        << consoleText(*w).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Warning: No program wrote into the FIFO %1 within 2 seconds; its load "
                                              "was stopped and the script goes on.")
                                   .arg(silent)));
    EXPECT_FALSE(stillRead(silent));

    // Rows came: the bound is spent, and the script waits for the writer.
    const QString fed = m_dir.filePath("fed.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fed).constData(), 0600), 0);
    const int writer = ::open(QFile::encodeName(fed).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "1 2\n3 4\n", 8), 8);
    run(*w, writeFile("fed.krs", "kro -f %1\ntitle fed\n") + " " + fed);
    QTest::qWait(int(2 * bound.count()));
    EXPECT_TRUE(tabs->m_busy);
    EXPECT_EQ(w->scriptQueue().pending(), QStringList{"title fed"});
    ::close(writer);
    ASSERT_TRUE(idle());
    EXPECT_EQ(w->activePlotter()->title(), "fed");
    ASSERT_EQ(w->activePlotter()->curves().size(), 1u);
    EXPECT_EQ(w->activePlotter()->curves().begin()->second.y(1), 4.0);
    EXPECT_EQ(consoleText(*w).count("No program wrote"), 1);

    // Typed in the window, the load waits on.
    run(*w, "kro -f " + silent);
    QTest::qWait(int(2 * bound.count()));
    EXPECT_TRUE(tabs->m_busy);
    EXPECT_TRUE(consoleLines(*w).contains(
        QStringLiteral("The load waits for a writer of the FIFO %1. Closing the tab or a new plot command stops it.")
            .arg(silent)));
    EXPECT_EQ(run(*w, "closetab").filter("was stopped"),
              QStringList{QStringLiteral("The load into tab \"%1\" was stopped.").arg(first)});
    ASSERT_TRUE(idle());
    EXPECT_FALSE(stillRead(silent));
    EXPECT_EQ(consoleText(*w).count("No program wrote"), 1);
}

TEST_F(MainWindow, ScriptFromTheCommandWindowReportsBadCallsAndGoesOnAfterABadLine)
{
    auto w = make();
    EXPECT_EQ(run(*w, "nofile.krs 1").last(), "KroScript file " + QDir(getScriptsPath()).filePath("nofile.krs") +
                                                  " does not exist");
    const QString script = writeFile("bad.krs", "title first\nnosuchcommand 12\ntitle %1\n");
    EXPECT_EQ(run(*w, script).last(), "KroScript Error: Parameter 1 was not found on input.");
    EXPECT_TRUE(w->console()->history().entries().contains(script));
    run(*w, script + " last");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->scriptQueue().isEmpty(); }, 5000));
    EXPECT_EQ(w->activePlotter()->title(), "last");
    EXPECT_TRUE(consoleLines(*w).contains("nosuchcommand 12"));
}

TEST_F(MainWindow, PasteDuringAScriptRunsNextAndTheEditorRunReplacesTheQueue)
{
    auto w = make();
    writeFile("long.krs", "title a\ntitle b\ntitle c\n");
    // Load without pumping: the queue is filled, then a paste arrives.
    w->on_kroscript(m_dir.filePath("long.krs"));  // "title a" runs at once
    w->on_enqueueScriptItem("footnote p2");
    w->on_enqueueScriptItem("footnote p1");
    EXPECT_EQ(w->scriptQueue().pending(), QStringList({"footnote p1", "footnote p2", "title b", "title c"}));
    w->on_krsrun({"title e2", "title e1"});
    EXPECT_EQ(w->scriptQueue().pending(), QStringList({"title e2"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->scriptQueue().isEmpty(); }, 5000));
    EXPECT_EQ(w->activePlotter()->title(), "e2");
}

// A fit large enough for a worker: the script's next line waits for it in the
// pump, the window handling events meanwhile, and then takes the fitted curve.
TEST_F(MainWindow, AScriptWaitsForItsPolynomialFitWithoutHoldingTheWindow)
{
    auto w = make();
    Plotter* p = w->activePlotter();
    ASSERT_NE(p, nullptr);
    CurveData c;
    for (int i = 0; i < 200000; ++i) {
        const double x = i / 1000.0;
        c.append(x, 2 * x + 1);
    }
    p->setCurveData(0, c, true);
    const QString script = writeFile("fit.krs", "poly1 replace\ntitle fitted\n");
    run(*w, script);
    // The fit runs on; the call came back with the next line still queued.
    EXPECT_EQ(runningFits(*p), 1);
    EXPECT_EQ(w->scriptQueue().pending(), QStringList{"title fitted"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->scriptQueue().isEmpty(); }, 60000));
    EXPECT_EQ(runningFits(*p), 0);
    EXPECT_EQ(p->title(), "fitted");
    const QStringList lines = consoleLines(*w);
    const auto equation = std::find_if(lines.begin(), lines.end(),
                                       [](const QString& l) { return l.startsWith("C1: Polynomial equation"); });
    ASSERT_NE(equation, lines.end()) << consoleText(*w).toStdString();
    EXPECT_LT(equation - lines.begin(), lines.indexOf("title fitted")) << "the fit is reported before the next line";
}

TEST_F(MainWindow, ScriptsNestUpToALimitAndASelfCallingScriptStops)
{
    auto w = make();
    // Two levels run as usual.
    const QString inner = writeFile("inner.krs", "footnote from inner\n");
    const QString outer = writeFile("outer.krs", ("title from outer\n" + inner + "\n").toUtf8());
    run(*w, outer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->scriptQueue().isEmpty(); }, 5000));
    EXPECT_EQ(w->activePlotter()->title(), "from outer");
    EXPECT_EQ(w->activePlotter()->footnote(QString(), GET), "from inner");

    // A script that calls itself runs to the limit, says so once and ends.
    const QString self = m_dir.filePath("self.krs");
    writeFile("self.krs", ("rescale\n" + self + "\n").toUtf8());
    run(*w, self);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->scriptQueue().isEmpty(); }, 10000));
    const QStringList lines = consoleLines(*w);
    const QString refusal = "KroScript Error: Scripts may call scripts at most " + QString::number(kMaxScriptNesting) +
                            " levels deep; " + self + " was not run.";
    EXPECT_EQ(lines.count(refusal), 1) << consoleText(*w).toStdString();
    EXPECT_EQ(lines.count(self), kMaxScriptNesting + 1);
    // The window takes commands again.
    EXPECT_EQ(run(*w, "title after").first(), "title after");
    EXPECT_EQ(w->activePlotter()->title(), "after");
}

// A script that calls itself with its argument doubled grew a line to
// gigabytes before the nesting limit and ended the program: it stops at the
// longest command with a message, and the window goes on.
TEST_F(MainWindow, AScriptDoublingItsArgumentStopsAtTheLongestCommand)
{
    auto w = make();
    const QString rec = m_dir.filePath("rec.krs");
    writeFile("rec.krs", ("title %1\n" + rec + " %1%1\n").toUtf8());
    run(*w, rec + " ab");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->scriptQueue().isEmpty(); }, 60000));
    const QStringList lines = consoleLines(*w);
    const QString refusal =
        "KroScript Error: A command of " + rec + " is longer than 1048576 characters; the script was not run.";
    EXPECT_EQ(lines.count(refusal), 1) << lines.filter("KroScript").join('\n').toStdString();
    // The call with an argument of 2^19 characters was the first whose
    // second line would pass 2^20: 19 calls ran, the 19th refused.
    const auto calls =
        std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(rec + " ab"); });
    EXPECT_EQ(calls, 19);
    EXPECT_TRUE(lines.filter("levels deep").isEmpty());
    EXPECT_EQ(run(*w, "title after").first(), "title after");
    EXPECT_EQ(w->activePlotter()->title(), "after");
}

// Lines that reach the queue from the editor or a paste are held to the same
// bound: the first one too long stops what is queued.
TEST_F(MainWindow, AQueuedLineTooLongStopsTheRun)
{
    auto w = make();
    run(*w, "title before");
    const QString tooLong = "title " + QString(kMaxScriptLineLength, QLatin1Char('x'));
    // The editor's lines come last line first.
    w->on_krsrun({"footnote not run", tooLong});
    EXPECT_TRUE(w->scriptQueue().isEmpty());
    EXPECT_TRUE(consoleLines(*w).contains(
        "KroScript Error: A command of 1048582 characters is longer than 1048576; the script was stopped."));
    EXPECT_EQ(w->activePlotter()->title(), "before");
    EXPECT_NE(w->activePlotter()->footnote(QString(), GET), "not run");
}

// Numbers at and past the ends of the double range, and sizes past what a
// plot can show: each is refused with a message and the plot stays as it was.
TEST_F(MainWindow, ArgumentsPastTheirRangesAreRefusedWithAMessage)
{
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2"});
    // The load may not have started yet when the window is made: wait for
    // its rows.
    Plotter* p = w->activePlotter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return waitLoaded(*w) && pointCountOfAllCurves(p->curves()) == 50; }, 10000));
    const AxisRange x = p->view().xRange(), y = p->view().yRange();
    const struct {
        const char* line;
        const char* said;
    } cases[] = {
        {"linew 2147483647", "Invalid command (linew 2147483647) usage: Linewidth must be followed by a valid integer"},
        {"spanx -1e309 1e309", "Error (spanx): The range -1e309 to 1e309 must be two finite numbers: -1e309 is beyond "
                               "the doubles (a number is 0 or from 4.94066e-324 to 1.79769e+308 in size). The view was "
                               "not changed."},
        {"vmark 1e999", "Invalid command (vmark 1e999) usage: 1e999 is beyond the doubles (a number is 0 or from "
                        "4.94066e-324 to 1.79769e+308 in size)."},
        {"vmark 1e308", "Marker error: Vertical marker position 1e+308 is out of bounds."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QStringList out = run(*w, c.line);
        EXPECT_TRUE(out.contains(c.said)) << out.join('\n').toStdString();
    }
    EXPECT_EQ(p->lineWidth(0, GET), 0);
    EXPECT_EQ(p->view().xRange(), x);
    EXPECT_EQ(p->view().yRange(), y);
    EXPECT_TRUE(p->markers().empty());
    // A crop limit of thousands of digits is read at once, and refused as
    // no double holds it.
    run(*w, "crop 1 1" + QString(3000, QLatin1Char('0')));
    ASSERT_EQ(p->curves().size(), 1u);
    EXPECT_EQ(p->curves().begin()->second.pointCount(), 50u);
}

TEST_F(MainWindow, SyncModeReachesEveryPlotOfTheTabOnlyForSyncCommands)
{
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2"});
    ASSERT_TRUE(waitLoaded(*w));
    PlotterCtrl* ctrl = w->plotterCtrl();
    const QString label = ctrl->tabLabel(ctrl->currentQuad());
    ctrl->addPlotter(nullptr, label);
    ctrl->addPlotter(nullptr, label);
    const std::vector<Plotter*> plots = ctrl->currentQuad()->m_plotters;
    ASSERT_EQ(plots.size(), 3u);
    Plotter* active = w->activePlotter();

    run(*w, "gridh off");  // not in sync: the active plot only
    for (Plotter* p : plots)
        EXPECT_EQ(((p->gridLines() & 2) != 0), p != active);

    w->syncButton()->pressed();
    EXPECT_TRUE(w->syncMode());
    EXPECT_EQ(w->targetPlotters(), plots);
    run(*w, "gridv off");
    for (Plotter* p : plots)
        EXPECT_FALSE(((p->gridLines() & 1) != 0));
    run(*w, "title Only the active plot");
    for (Plotter* p : plots)
        EXPECT_EQ(p->title() == "Only the active plot", p == active);

    VerboseGuard verbose(true);
    EXPECT_EQ(run(*w, "clear").last(), "Info (verbose): All plots cleared.");
    EXPECT_TRUE(active->curves().empty());

    w->syncButton()->pressed();
    EXPECT_FALSE(w->syncMode());
    EXPECT_EQ(w->targetPlotters(), std::vector<Plotter*>{active});
    EXPECT_EQ(run(*w, "clear").last(), "Info (verbose): Plot cleared.");
}

// Bars from a floor beyond the data: the plot's own view takes the floor
// in as soon as it is set, so every bar shows its whole length; a view the
// user zoomed into stays as chosen.
TEST_F(MainWindow, ABarFloorBeyondTheDataIsTakenInByTheViewAtOnce)
{
    const QString data = writeFile(QStringLiteral("bars.dat"), "1 1\n2 4\n3 7\n4 7.3\n");
    auto w = make({"-f", data, "-x", "1", "-y", "2"});
    ASSERT_TRUE(waitLoaded(*w));
    Plotter* p = w->activePlotter();
    run(*w, "bar on");
    run(*w, "barfloor 10");
    EXPECT_GE(p->view().yRange().max, 10.0);
    EXPECT_LE(p->view().yRange().min, 1.0);

    run(*w, "barfloor -5");
    EXPECT_LE(p->view().yRange().min, -5.0);
    EXPECT_LT(p->view().yRange().max, 10.0) << "the floor left behind is no longer taken in";

    const QRect area = p->plotArea();
    p->zoomToRect(QRect(area.center(), area.size() / 3), true);
    ASSERT_GT(p->viewIndex(), 0);
    const AxisRange zoomed = p->view().yRange();
    run(*w, "barfloor 20");
    EXPECT_EQ(p->view().yRange().min, zoomed.min);
    EXPECT_EQ(p->view().yRange().max, zoomed.max);
}

// On a log axis the bar floor is a power of ten: one beyond the doubles
// is refused in the words every command uses for such a number, and
// nothing changes; the axis keeps its labels and grid lines through the
// refusal, a floor far above the data, "rescale" and "spany".
TEST_F(MainWindow, ABarFloorBeyondTheDoublesOnALogAxisIsRefused)
{
    const QString data = writeFile(QStringLiteral("bars.dat"), "1 1\n2 4\n3 7\n4 7.3\n");
    auto w = make({"-f", data, "-x", "1", "-y", "2", "-logy"});
    ASSERT_TRUE(waitLoaded(*w));
    Plotter* p = w->activePlotter();
    const QRgb grid = qRgb(1, 200, 3);
    PlotProbe::gridColor(p) = QColor(grid);
    run(*w, "bar on");
    auto labelledAndGridded = [&](const char* after) {
        p->refreshPixmap();
        EXPECT_FALSE(p->drawnTickLabels(1).empty()) << "no y label after " << after;
        const QImage img = p->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect area = p->plotArea();
        // Between the bars of x = 1 and x = 2.
        const int column = p->dataToPixel(1.5, 1).x();
        int gridPixels = 0;
        for (int y = area.top() + 1; y < area.bottom(); ++y)
            gridPixels += (img.pixel(column, y) & 0xFFFFFF) == (grid & 0xFFFFFF);
        EXPECT_GT(gridPixels, 0) << "no grid line after " << after;
        EXPECT_LT(gridPixels, area.height() / 2) << "the grid lines merge after " << after;
    };
    const AxisRange before = p->view().yRange();
    for (const char* floor : {"400", "1000", "-400"}) {
        const QString line = QStringLiteral("barfloor %1").arg(floor);
        const QString power = QStringLiteral("10^%1").arg(floor);
        EXPECT_EQ(run(*w, line).mid(1),
                  QStringList({QStringLiteral("Invalid command (%1) usage: on a logarithmic y axis the bar floor is a "
                                              "power of ten: %2 is beyond the doubles (a number is 0 or from "
                                              "4.94066e-324 to 1.79769e+308 in size).")
                                   .arg(line, power),
                               QStringLiteral("  Type \"help barfloor\" for proper syntax.")}));
        EXPECT_EQ(p->barFloor(0, GET), DBL_MAX) << floor;
        EXPECT_EQ(p->view().yRange(), before) << floor;
        labelledAndGridded(floor);
    }
    run(*w, "barfloor 300");
    EXPECT_EQ(p->barFloor(0, GET), 300.0);
    EXPECT_EQ(p->view().yRange().max, 300.0);
    labelledAndGridded("barfloor 300");
    run(*w, "rescale");
    labelledAndGridded("rescale");
    run(*w, "spany 0 2");
    labelledAndGridded("spany 0 2");
    run(*w, "spany auto");
    labelledAndGridded("spany auto");
}

TEST_F(MainWindow, QueriesAndStatisticReports)
{
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2", "3"});
    ASSERT_TRUE(waitLoaded(*w));
    Plotter* p = w->activePlotter();
    EXPECT_EQ(run(*w, "gran").mid(1), QStringList({"V Granularity: auto", "H Granularity: auto"}));
    PlotProbe::xGranularity(p) = 2.5;
    EXPECT_EQ(run(*w, "granx").mid(1), QStringList({"V Granularity: 2.5"}));
    // The automatic floor is named by the level in use: 0 on a linear axis;
    // on a log one the decade below the lowest bar (C1's 1: 10^-1).
    EXPECT_EQ(run(*w, "barfloor").mid(1), QStringList({"barfloor = auto (0)"}));
    p->on_togLogScaleY();
    EXPECT_EQ(run(*w, "barfloor").mid(1), QStringList({"barfloor = auto (-1, y = 0.1)"}));
    p->on_togLogScaleY();
    p->barFloor(0.25, SET);
    EXPECT_EQ(run(*w, "barfloor").mid(1), QStringList({"barfloor = 0.25"}));
    PlotProbe::pointDiameter(p) = 11;
    EXPECT_EQ(run(*w, "pntrad").mid(1), QStringList({"Pntrad = 5"}));
    p->lineWidth(3, SET);
    EXPECT_EQ(run(*w, "linewidth").mid(1), QStringList({"Linewidth = 3"}));

    EXPECT_EQ(run(*w, "layout").mid(1), QStringList({"Layout = quad"}));
    run(*w, "layout stacked");
    EXPECT_EQ(run(*w, "layout").mid(1), QStringList({"Layout = stacked"}));
    run(*w, "layout quad");
    EXPECT_EQ(run(*w, "layout").mid(1), QStringList({"Layout = quad"}));

    EXPECT_EQ(run(*w, "max(C1)").last(), "Max(y) of C1: 16");
    EXPECT_EQ(run(*w, "max(x C1 C2)").last(), "Max(x) of {C1, C2}: 49");
    EXPECT_EQ(run(*w, "min()").last(), "Min(y): 0");
    EXPECT_EQ(run(*w, "MAX(C1)").last(),
              "Error: MAX was reported as undefined. Please report this to the KRO issue tracker.");
    // A list of the statistics follows the rule of every list.
    EXPECT_EQ(run(*w, "max(C9)").last(), "Warning: C9 does not exist and was left out.");
}

TEST_F(MainWindow, CurveOperationsRunThroughThePlot)
{
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2"});
    ASSERT_TRUE(waitLoaded(*w));
    for (const char* command : {"diff", "csum", "mul 2", "crop 0 1000", "expr C1*2", "diff2", "unwrap 100", "stats"}) {
        const QStringList out = run(*w, command);
        EXPECT_TRUE(out.filter("not available yet").isEmpty()) << command << ": " << out.join('\n').toStdString();
    }
}

// A plot command typed in the Command Window that empties the plot and then
// loads nothing says that Undo brings the plot back, and the Undo button and
// the command "undo" bring back its curves, titles and view. A command
// refused before it changes anything leaves the plot as it was.
TEST_F(MainWindow, UndoBringsBackThePlotThatAFailedPlotCommandEmptied)
{
    const QString data = dataFile();
    const QString four = writeFile("four.dat", "t a b c\n1 2 3 4\n2 3 4 5\n3 4 5 6\n");
    const QString words = writeFile("words.dat", "time volts\nnone here\n");
    QDir(m_dir.path()).mkdir("folder.dat");
    auto w = make({"-f", data, "-x", "1", "-y", "2", "3"});
    ASSERT_TRUE(waitLoaded(*w));
    Plotter* p = w->activePlotter();
    for (const char* command : {"title Oscillator", "xlbl Seconds", "ylbl Metres", "legend first second", "spanx 5 15"})
        run(*w, command);

    struct Look {
        std::map<int, std::vector<double>> ys;
        std::map<int, QString> curveTitles;
        QString title, xLabel, yLabel;
        AxisRange x, y;
        std::size_t views = 0;
    };
    auto lookOf = [](const Plotter* plot) {
        Look l;
        for (const auto& [id, c] : plot->curves())
            for (std::size_t i = 0; i < c.pointCount(); ++i)
                l.ys[id].push_back(c.y(i));
        l.curveTitles = plot->curveTitles();
        l.title = plot->titleLabel()->plainText();
        l.xLabel = plot->xLabelWidget()->plainText();
        l.yLabel = plot->yLabelWidget()->plainText();
        l.x = plot->view().xRange();
        l.y = plot->view().yRange();
        l.views = plot->views().size();
        return l;
    };
    auto expectLook = [](const Look& got, const Look& want) {
        EXPECT_EQ(got.ys, want.ys);
        EXPECT_EQ(got.curveTitles, want.curveTitles);
        EXPECT_EQ(got.title, want.title);
        EXPECT_EQ(got.xLabel, want.xLabel);
        EXPECT_EQ(got.yLabel, want.yLabel);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.views, want.views);
    };
    const Look before = lookOf(p);
    ASSERT_EQ(before.ys.size(), 2u);
    ASSERT_EQ(before.title, QStringLiteral("Oscillator"));
    ASSERT_EQ(before.x, AxisRange(5, 15));

    const QString undoLine = QStringLiteral("Error: No data was loaded, and the plot was emptied. Undo (the Undo button "
                                            "or the command \"undo\") brings back its curves, titles and view.");
    const struct {
        QString command;
        const char* error;
        bool emptied;
    } cases[] = {
        {"kro -f " + four + " -x 1 -y 9", "Parsing Error: No number read in x or y columns.", true},
        {"kro -f " + words + " -x 1 -y 2", "Parsing Error: No number read in x or y columns.", true},
        {"kro -f " + four + " -regex \"([\"", "Error: The regular expression \"([\" is invalid", true},
        {"kro -f " + m_dir.filePath("folder.dat"), "Error opening file", true},
        {"kro -f " + m_dir.filePath("missing.dat"), "Error: The file", false},
        {"kro -f " + four + " -limitxmin", "Parameter error: The -limitxmin", false},
    };
    bool byButton = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        const int from = int(consoleLines(*w).size()) - 1;
        run(*w, c.command);
        ASSERT_TRUE(waitLoaded(*w));
        const QStringList out = consoleLines(*w).mid(from);
        EXPECT_FALSE(out.filter(QLatin1String(c.error)).isEmpty()) << out.join('\n').toStdString();
        if (!c.emptied) {
            EXPECT_FALSE(out.contains(undoLine));
            expectLook(lookOf(p), before);
            continue;
        }
        EXPECT_TRUE(p->curves().empty());
        EXPECT_TRUE(out.contains(undoLine)) << out.join('\n').toStdString();
        ASSERT_TRUE(w->undoButton()->isEnabled());
        if (byButton)
            w->undoButton()->click();
        else
            run(*w, "undo");
        byButton = !byButton;
        expectLook(lookOf(p), before);
        EXPECT_FALSE(w->undoButton()->isEnabled()) << "undone";
    }
}

TEST_F(MainWindow, TypedAndStartupCommandsChangeThePlot)
{
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2", "-hmarker", "1", "-vmarker", "2"});
    ASSERT_TRUE(waitLoaded(*w));
    Plotter* p = w->activePlotter();
    ASSERT_EQ(p->markers().size(), 2u) << "the plot command's markers";
    EXPECT_EQ(p->markers().at(1).orientation, 1);
    EXPECT_EQ(p->markers().at(1).position, 1.0);
    EXPECT_EQ(p->markers().at(2).orientation, 0);
    EXPECT_EQ(p->markers().at(2).position, 2.0);

    QStringList out;
    out << run(*w, "vmarker 2.5") << run(*w, "hmarker 0.5");
    ASSERT_EQ(p->markers().size(), 4u);
    EXPECT_EQ(p->markers().at(3).position, 2.5);
    EXPECT_EQ(p->markers().at(4).position, 0.5);
    EXPECT_EQ(p->markerWidgets().size(), 4u) << "drawn after the command";

    out << run(*w, "linewidth 2") << run(*w, "pntrad 3");
    EXPECT_EQ(p->lineWidth(0, GET), 2);
    EXPECT_EQ(p->pointDiameter(), 7);
    out << run(*w, "legend right") << run(*w, "title X");
    ASSERT_FALSE(p->curveTitles().empty());
    EXPECT_EQ(p->curveTitles().begin()->second, "right");
    EXPECT_EQ(p->title(), "X");
    out << run(*w, "legendpos right");
    EXPECT_EQ(p->legend()->dockState(), DOCK_RIGHT);
    EXPECT_EQ(w->currentPlotOptions().legendpos, "right");
    out << run(*w, "legendpos off");
    EXPECT_EQ(w->currentPlotOptions().legendpos, "off");
}

// A footnote typed in the Command Window that the legend hides is said
// there once, without verbose mode, and not again at the next commands (the
// example script's footnote never showed in a window of 1024 x 640 pixels,
// and only verbose mode said why).
TEST_F(MainWindow, ATypedFootnoteTheLegendHidesIsSaidOnce)
{
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2"});
    w->resize(1024, 640);
    w->show();
    ASSERT_TRUE(waitLoaded(*w));
    Plotter* p = w->activePlotter();
    run(*w, "legend a legend entry");
    // The legend held over the footnote's corner.
    PlotDiag* legend = p->legend();
    legend->setDockState(DOCK_EMBED);
    legend->show();
    legend->move(p->width() - legend->width() - 4, p->height() - legend->height() - 4);
    QStringList out = run(*w, "footnote Example data shipped with KRO");
    EXPECT_TRUE(p->footnoteLabel()->isHidden());
    out << run(*w, "title Damped oscillation") << run(*w, "rescale");
    EXPECT_EQ(out.filter("The footnote is hidden because it meets the legend").size(), 1) << out.join('|').toStdString();
}

TEST_F(MainWindow, TitleTemplatesComeOnlyFromTheTemplateFolder)
{
    const QString folder = m_dir.filePath("templates");
    QDir().mkpath(folder);
    writeSetting(QStringLiteral("labeltemplatepath"), folder + "/");
    writeFile("templates/bold", "  <b>Bold</b>  \r\n  title\n");
    writeFile("outside", "<i>secret</i>\n");
    auto w = make();
    Plotter* p = w->activePlotter();
    run(*w, "title bold");
    EXPECT_EQ(p->titleLabel()->storedText(), "<b>Bold</b>title");
    run(*w, "title ../outside");
    EXPECT_EQ(p->title(), "../outside");
    run(*w, "title templates");  // a folder is no template
    EXPECT_EQ(p->title(), "templates");
}

TEST_F(MainWindow, DebugPageViewMenuAndStatusBar)
{
    auto w = make();
    run(*w, "debug on");
    run(*w, "debug on");
    EXPECT_EQ(w->consoleTabs()->count(), 2);
    EXPECT_EQ(w->consoleTabs()->tabText(1), "Debug Log");
    EXPECT_FALSE(w->consoleTabs()->tabBar()->isHidden());
    run(*w, "debug off");
    EXPECT_EQ(w->consoleTabs()->count(), 1);
    EXPECT_TRUE(w->consoleTabs()->tabBar()->isHidden());

    auto entry = [&](const QString& text) -> QAction* {
        Q_EMIT w->viewMenu()->aboutToShow();
        for (QAction* a : w->viewMenu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    QAction* bar = entry("Status bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isChecked());
    bar->trigger();
    EXPECT_TRUE(w->statusBar()->isHidden());
    EXPECT_FALSE(entry("Status bar")->isChecked());
    ASSERT_NE(entry("Toolbar"), nullptr);
    ASSERT_NE(entry("Hide all panels"), nullptr);
    entry("Hide all panels")->trigger();
    EXPECT_TRUE(w->commandDock()->isHidden());
    ASSERT_NE(entry("Restore panels"), nullptr);
    entry("Restore panels")->trigger();
    EXPECT_FALSE(w->commandDock()->isHidden());

    w->resize(700, 500);
    QTest::qWait(10);
    EXPECT_EQ(w->rightLabel()->text(), "700x500");
    w->statusBarMessage();
    EXPECT_TRUE(w->rightLabel()->text().startsWith("Avail memory: ")) << w->rightLabel()->text().toStdString();
    w->on_plotterRateUpdate(12.5);
    w->updateStatusBarRight();
    EXPECT_TRUE(w->rightLabel()->text().startsWith("12.5 points/second   Avail memory: "));
}

namespace {
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files); }
} // namespace

TEST_F(MainWindow, CaptureNamesTheFileByTimeStampAndNeverOverwrites)
{
    const QString images = m_dir.filePath("images");
    QDir().mkpath(images);
    writeSetting(QStringLiteral("imgpath"), images);
    writeSetting(QStringLiteral("imgtype"), QStringLiteral("jpg"));
    writeSetting(QStringLiteral("imgtimestamp"), QStringLiteral("%Y%m%d%H%M%S"));
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2"});
    ASSERT_TRUE(waitLoaded(*w));
    w->resize(900, 700);
    QTest::qWait(10);
    const QStringList first = run(*w, "kro -f " + m_dir.filePath("data.dat") + " -x 1 -y 2 -jpg");
    ASSERT_TRUE(waitLoaded(*w));
    w->on_screenShot();
    const QStringList names = filesIn(images);
    ASSERT_EQ(names.size(), 2) << consoleText(*w).toStdString();
    static const QRegularExpression pattern(QStringLiteral("^\\d{14}_kroCapture(_1)?\\.jpg$"));
    for (const QString& n : names)
        EXPECT_TRUE(pattern.match(n).hasMatch()) << n.toStdString();
    EXPECT_TRUE(consoleLines(*w).filter(QRegularExpression("^Image saved to " + QRegularExpression::escape(images) +
                                                           "/\\d{14}_kroCapture")).size() == 2);
    QFile jpeg(QDir(images).filePath(names.first()));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    EXPECT_EQ(jpeg.read(2), QByteArray("\xFF\xD8"));
    const QImage image(jpeg.fileName());
    EXPECT_EQ(image.size(), w->plotterCtrl()->currentQuad()->size());

    // A PNG is lossless at every quality step; "high" must not mean an
    // uncompressed file (several MB for one plot).
    writeSetting(QStringLiteral("imgtype"), QStringLiteral("png"));
    for (int step : {0, 1, 2}) {
        writeSetting(QStringLiteral("imgqual"), step);
        writeSetting(QStringLiteral("imgtimestamp"), QStringLiteral("png%1").arg(step));
        w->on_screenShot();
        const QFileInfo png(QDir(images).filePath(QStringLiteral("png%1_kroCapture.png").arg(step)));
        ASSERT_TRUE(png.isFile()) << step;
        EXPECT_LT(png.size(), image.width() * image.height() / 4) << step;
        // The file holds the plot's very pixels.
        const QImage grabbed = w->grabPlotPixmap(true).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_TRUE(QImage(png.filePath()).convertToFormat(QImage::Format_ARGB32) == grabbed) << step;
    }
}

TEST_F(MainWindow, CaptureHasWhiteBordersInTheFileOnlyAndNoIndicator)
{
    const QString images = m_dir.filePath("images");
    QDir().mkpath(images);
    writeSetting(QStringLiteral("imgpath"), images);
    writeSetting(QStringLiteral("imgborder"), QVariant(false));
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2"});
    ASSERT_TRUE(waitLoaded(*w));
    Plotter* p = w->activePlotter();
    PlotProbe::outsideColor(p) = QColor(0x80, 0x10, 0x10);
    p->refreshPixmap();
    const QPixmap white = w->grabPlotPixmap(true);
    const QPixmap own = w->grabPlotPixmap(false);
    const QPoint corner = p->mapTo(w->plotterCtrl()->currentQuad(), QPoint(2, p->height() - 3));
    EXPECT_EQ(white.toImage().pixelColor(corner), QColor(Qt::white));
    EXPECT_EQ(own.toImage().pixelColor(corner), QColor(0x80, 0x10, 0x10));
    EXPECT_EQ(p->colours().outside, QColor(0x80, 0x10, 0x10));  // the screen keeps its colour
    auto* indicator = w->plotterCtrl()->currentQuad()->activeIndicator();
    if (indicator) {
        EXPECT_EQ(indicator->isHidden(), !indicator->isChecked());
    }
}

// A plot command's "-jpg" saves into the folder its "-imgpath" names (made
// when missing; the setting stays), with the border its "-imgborder" asks
// for.
TEST_F(MainWindow, APlotCommandsImageFolderAndBorderAreUsed)
{
    const QString images = m_dir.filePath("images");
    QDir().mkpath(images);
    writeSetting(QStringLiteral("imgpath"), images);
    writeSetting(QStringLiteral("imgtype"), QStringLiteral("png"));
    writeSetting(QStringLiteral("imgborder"), QVariant(false));
    writeSetting(QStringLiteral("bordercolor"), QVariant(0x801010));
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2"});
    ASSERT_TRUE(waitLoaded(*w));
    const struct {
        const char* options;
        const char* folder;
        QColor border;
    } cases[] = {
        {"-jpg -imgpath %1", "shots/white", Qt::white},
        {"-imgpath %1 -imgborder -jpg", "shots/own", QColor(0x80, 0x10, 0x10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const QString folder = m_dir.filePath(c.folder);
        run(*w, "kro -f " + m_dir.filePath("data.dat") + " -x 1 -y 2 " + QString(c.options).arg(folder));
        ASSERT_TRUE(waitLoaded(*w));
        const QStringList saved = filesIn(folder);
        ASSERT_EQ(saved.size(), 1) << consoleText(*w).right(300).toStdString();
        EXPECT_TRUE(filesIn(images).isEmpty());
        EXPECT_EQ(readSettingText(QStringLiteral("imgpath"), QString()), images);
        Plotter* p = w->activePlotter();
        const QPoint corner = p->mapTo(w->plotterCtrl()->currentQuad(), QPoint(2, p->height() - 3));
        EXPECT_EQ(QImage(QDir(folder).filePath(saved.first())).pixelColor(corner), c.border);
    }
}

TEST_F(MainWindow, CaptureFolderIsAskedForAndCreatedWhereverItIs)
{
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2"});
    ASSERT_TRUE(waitLoaded(*w));
    const QString absolute = m_dir.filePath("new/deeper/images");  // not below the working folder
    QDir::setCurrent(QDir::tempPath());
    writeSetting(QStringLiteral("imgpath"), absolute);
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerText(std::nullopt);
        run(*w, "kro -f " + m_dir.filePath("data.dat") + " -x 1 -y 2 -jpg");
        ASSERT_TRUE(waitLoaded(*w));
        EXPECT_TRUE(consoleLines(*w).contains("Save cancelled.")) << consoleText(*w).toStdString();
        ASSERT_EQ(prompts->asked().size(), 1u);
        EXPECT_EQ(prompts->asked()[0].title, "Image path...");
    }
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerText(absolute);
        w->on_screenShot();
        EXPECT_TRUE(QFileInfo(absolute).isDir());
        EXPECT_EQ(filesIn(absolute).size(), 1);
        EXPECT_EQ(readSettingText(QStringLiteral("imgpath"), QString()), absolute);
        EXPECT_TRUE(consoleLines(*w).contains("Image path default set to " + absolute));
    }
    {
        // A folder that cannot be made says why: under a regular file, or
        // on a read-only disk, asked for or named by the plot command.
        struct Case {
            QString folder;
            bool asked; // through the prompt, else named by the plot command
            const char* reason;
        };
        std::vector<Case> cases = {{m_dir.filePath("data.dat") + "/images", true, "Not a directory"}};
        // Where no disk can be mounted, the read-only rows are left out.
        kro::test::ScratchMount readOnly(m_dir.filePath("ro"), QStringLiteral("size=64k"));
        if (readOnly.ok() && readOnly.makeReadOnly()) {
            cases.push_back({readOnly.path() + "/newimg", true, "Read-only file system"});
            cases.push_back({readOnly.path() + "/newimg", false, "Read-only file system"});
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.folder.toStdString());
            // The plot command's folder is made as named, the setting aside.
            const QString setting = c.asked ? c.folder : m_dir.path();
            writeSetting(QStringLiteral("imgpath"), setting);
            kro::test::ScriptedPrompts prompts;
            if (c.asked) {
                prompts->answerText(c.folder);
                w->on_screenShot();
            } else {
                w->on_plotCommandScreenShot(c.folder, false);
            }
            EXPECT_EQ(prompts->asked().size(), c.asked ? 1u : 0u);
            EXPECT_TRUE(consoleLines(*w).contains("Error: Unable to make path " + c.folder + "! (" + c.reason + ")"))
                << consoleText(*w).right(300).toStdString();
            EXPECT_EQ(readSettingText(QStringLiteral("imgpath"), QString()), setting);
        }
    }
    {
        // "~" is the home folder, typed in the prompt or stored in the
        // setting; no folder named "~" appears in the working folder.
        const QString home = QDir::homePath();
        // The home folder outlives the test: a run before left its pictures.
        QDir(home + "/pics").removeRecursively();
        const QString work = m_dir.filePath("work");
        QDir().mkpath(work);
        QDir::setCurrent(work);
        writeSetting(QStringLiteral("imgpath"), QString());
        kro::test::ScriptedPrompts prompts;
        prompts->answerText(QStringLiteral("~/pics"));
        w->on_screenShot();
        EXPECT_EQ(filesIn(home + "/pics").size(), 1) << consoleText(*w).toStdString();
        EXPECT_EQ(readSettingText(QStringLiteral("imgpath"), QString()), home + "/pics");
        writeSetting(QStringLiteral("imgpath"), QStringLiteral("~/pics"));
        w->on_screenShot();
        EXPECT_EQ(prompts->asked().size(), 1u);
        EXPECT_EQ(filesIn(home + "/pics").size(), 2);
        EXPECT_FALSE(QFileInfo::exists(work + "/~"));
        QDir(home + "/pics").removeRecursively();
    }
}

TEST_F(MainWindow, FailedCapturesLeaveNoFile)
{
    const QString images = m_dir.filePath("images");
    QDir().mkpath(images);
    writeSetting(QStringLiteral("imgpath"), images);
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2"});
    ASSERT_TRUE(waitLoaded(*w));

    writeSetting(QStringLiteral("imgtype"), QStringLiteral("nosuchformat"));
    w->on_screenShot();
    EXPECT_EQ(consoleLines(*w).filter("Unable to save").size(), 1);
    EXPECT_TRUE(filesIn(images).isEmpty());

    writeSetting(QStringLiteral("imgtype"), QStringLiteral("png"));
    writeSetting(QStringLiteral("imgtimestamp"), QStringLiteral("%Q/%Y"));
    w->on_screenShot();
    EXPECT_EQ(consoleLines(*w).filter("time-stamp format").size(), 1);
    EXPECT_TRUE(filesIn(images).isEmpty());
}

// A capture onto a disk with no room, or with 8 KB: asked for by the plot
// command's "-jpg" or by the capture itself, in each image type. The
// failure is reported and no file is left, neither the part that fitted nor
// a temporary one.
TEST_F(MainWindow, CapturesOntoAFullDiskReportTheFailureAndLeaveNoFile)
{
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2"});
    ASSERT_TRUE(waitLoaded(*w));
    w->resize(900, 700);
    QTest::qWait(10);
    for (const char* type : {"png", "jpg", "bmp"}) {
        // On a roomy disk the picture takes more than 8 KB.
        const QString roomy = m_dir.filePath(QStringLiteral("roomy_%1").arg(type));
        QDir().mkpath(roomy);
        writeSetting(QStringLiteral("imgpath"), roomy);
        writeSetting(QStringLiteral("imgtype"), QString::fromLatin1(type));
        w->on_screenShot();
        ASSERT_EQ(filesIn(roomy).size(), 1) << type;
        ASSERT_GT(QFileInfo(QDir(roomy).filePath(filesIn(roomy).first())).size(), 8192) << type;

        for (qint64 bytesFree : {qint64(0), qint64(8192)}) {
            for (bool byPlotCommand : {false, true}) {
                SCOPED_TRACE(std::string(type) + ", " + std::to_string(bytesFree) + " bytes free" +
                             (byPlotCommand ? ", -jpg" : ""));
                kro::test::ScratchMount disk(m_dir.filePath("disk"), QStringLiteral("size=1m"));
                if (!disk.ok())
                    GTEST_SKIP() << disk.error().toStdString();
                ASSERT_TRUE(disk.fillLeaving(bytesFree));
                writeSetting(QStringLiteral("imgpath"), disk.path());
                const QRegularExpression failed("^Error: Unable to save " + QRegularExpression::escape(disk.path()) +
                                                ".*No space left on device.*Save aborted\\.$");
                const auto count = [&](const QRegularExpression& line) {
                    return consoleLines(*w).filter(line).size();
                };
                const QRegularExpression saved("^Image saved to");
                const auto failedBefore = count(failed), savedBefore = count(saved);
                if (byPlotCommand) {
                    run(*w, "kro -f " + m_dir.filePath("data.dat") + " -x 1 -y 2 -jpg");
                    ASSERT_TRUE(waitLoaded(*w));
                } else {
                    w->on_screenShot();
                }
                EXPECT_EQ(count(failed), failedBefore + 1) << consoleText(*w).right(400).toStdString();
                EXPECT_EQ(count(saved), savedBefore);
                QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
                left.removeAll(QStringLiteral(".filler"));
                EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
            }
        }
    }
}

TEST(Printing, PictureKeepsItsProportionsWithinTheMargins)
{
    struct Row {
        QSize page;
        int margin;
        QSize picture;
        QRect out;
    };
    const Row rows[] = {
        {{1100, 850}, 50, {800, 400}, {50, 50, 1000, 500}},  // wide picture: full width
        {{1100, 850}, 50, {400, 400}, {50, 50, 730, 730}},   // square: limited by the height left
        {{1100, 850}, 50, {0, 0}, {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(printTargetRect(r.page, r.margin, r.picture, 20), r.out);
}

TEST_F(MainWindow, PrintsOneLandscapePageOrReportsCancel)
{
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2"});
    ASSERT_TRUE(waitLoaded(*w));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir.filePath("page.pdf");
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setFullPage(true);
    EXPECT_TRUE(w->printPlotOn(printer));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
    EXPECT_EQ(consoleLines(*w).filter("Printing...").size(), 1);

    kro::test::ScriptedPrompts prompts;
    prompts->answerPrint(false);
    w->printPlot();
    EXPECT_EQ(consoleLines(*w).filter("Print canceled.").size(), 1);
}

// Print > Print to File says when the file is written and where it is,
// after "Printing...": also through a link, whose name it says.
TEST_F(MainWindow, PrintToFileSaysWhenItFinishedAndWhere)
{
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2"});
    ASSERT_TRUE(waitLoaded(*w));
    QDir().mkpath(m_dir.filePath("out"));
    const QString pdf = m_dir.filePath("out/plot.pdf");
    const QString link = m_dir.filePath("plot-link.pdf");
    ASSERT_TRUE(QFile::link(pdf, link));
    for (const QString& target : {pdf, link}) {
        SCOPED_TRACE(target.toStdString());
        QFile::remove(pdf);
        {
            kro::test::ScriptedPrompts prompts;
            prompts->answerPrintToPdf(target);
            w->printPlot();
        }
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kro::platform::isWholePdf(f.readAll()));
        const QStringList lines = consoleLines(*w);
        const qsizetype printing = lines.lastIndexOf("Printing...");
        ASSERT_GE(printing, 0);
        EXPECT_EQ(lines.mid(printing + 1, 1), QStringList{"The plot was printed to " + target + "."});
    }
}

// Print to a PDF file that already exists, onto a disk that fills up (the
// printer's engine says nothing) or past a file-size limit: the old file
// stays whole and the console says why.
TEST_F(MainWindow, PrintToAFileThatCannotBeWrittenKeepsTheOldFileAndSaysWhy)
{
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2"});
    ASSERT_TRUE(waitLoaded(*w));
    const struct {
        const char* what;
        qint64 bytesFree; // -1: a file-size limit instead of a small disk
        const char* reason;
    } cases[] = {
        {"4 KB of room", 4096, "No space left on device"},
        {"a file-size limit", -1, "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<kro::test::ScratchMount> disk;
        QString folder = m_dir.filePath("plain");
        if (c.bytesFree >= 0) {
            disk = std::make_unique<kro::test::ScratchMount>(m_dir.filePath("disk"), QStringLiteral("size=1m"));
            if (!disk->ok())
                GTEST_SKIP() << disk->error().toStdString();
            folder = disk->path();
        }
        const QString keep = kro::test::writeFile(QDir(folder).filePath("keep.pdf"), "%PDF-1.4 kept\n");
        std::unique_ptr<kro::test::FileSizeLimit> limit;
        if (disk)
            ASSERT_TRUE(disk->fillLeaving(c.bytesFree));
        else
            limit = std::make_unique<kro::test::FileSizeLimit>(4096);
        {
            kro::test::ScriptedPrompts prompts;
            prompts->answerPrintToPdf(keep);
            w->printPlot();
        }
        limit.reset();
        EXPECT_EQ(kro::test::readFile(keep), "%PDF-1.4 kept\n");
        EXPECT_TRUE(consoleLines(*w).contains(QString("Error: Unable to print to %1 (%2). Print aborted.").arg(keep, c.reason)))
            << consoleText(*w).right(300).toStdString();
        EXPECT_TRUE(consoleLines(*w).filter("The plot was printed").isEmpty());
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(".filler");
        EXPECT_EQ(left, QStringList{"keep.pdf"});
    }
}

// A settings store the disk cannot take is said on the console, once.
TEST_F(MainWindow, ASettingsStoreThatCannotBeWrittenIsSaidOnce)
{
    auto w = make();
    const QString file = kro::platform::openProgramSettings()->fileName();
    const qint64 size = QFileInfo(file).size();
    {
        kro::test::FileSizeLimit limit(size + 64);
        EXPECT_FALSE(writeSetting(QStringLiteral("title"), QString(6000, QLatin1Char('t'))));
        EXPECT_FALSE(writeSetting(QStringLiteral("xlbl"), QString(6000, QLatin1Char('x'))));
    }
    EXPECT_EQ(consoleLines(*w).filter("Error: The settings could not be saved to " + file + " (File too large).").size(),
              1);
}

TEST_F(MainWindow, WorkingFolderListingAndPrograms)
{
    auto w = make();
    const QString sub = m_dir.filePath("with space");
    QDir().mkpath(sub);
    run(*w, "cd \"" + sub + "\"");
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(sub));
    {
        VerboseGuard verbose(true);
        EXPECT_EQ(run(*w, "cd " + m_dir.path()).mid(1),
                  QStringList({"Info (verbose): Working directory set to " + m_dir.path() + "."}));
        EXPECT_EQ(run(*w, "cd " + m_dir.path()).size(), 1);  // no change, no message
    }
    EXPECT_EQ(run(*w, "cd " + m_dir.filePath("nowhere")).last(),
              "Error: Working directory could not be changed to " + m_dir.filePath("nowhere") +
                  " (No such file or directory).");
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(m_dir.path()));
    // "~" is the home folder, as in a shell.
    run(*w, "cd ~");
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(QDir::homePath()));
    run(*w, "cd " + m_dir.path());

    for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"})
        writeFile(QString("list/") + n, "0123456789ab");
    const QStringList shortList = run(*w, "ls " + m_dir.filePath("list")).mid(1);
    // The console indents continuation lines by two blanks.
    EXPECT_EQ(shortList, QStringList({"a.txt  b.txt  c.txt", "  d.txt  "}));
    const QStringList longList = run(*w, "ls -l " + m_dir.filePath("list/*.txt")).mid(1);
    ASSERT_EQ(longList.size(), 4);
    EXPECT_TRUE(longList[0].startsWith("-rw")) << longList[0].toStdString();
    EXPECT_TRUE(longList[0].contains(" 12 ")) << longList[0].toStdString();
    // Nothing to list is said, not printed as an empty line.
    EXPECT_EQ(run(*w, "ls nosuch*").mid(1), QStringList({"No file matches nosuch*."}));
    QDir().mkpath(m_dir.filePath("empty"));
    EXPECT_EQ(run(*w, "ls empty").mid(1), QStringList({"No file matches empty."}));
    writeFile("home.txt", "x");
    QFile::remove(QDir::home().filePath("home-listed.txt"));
    QFile::copy(m_dir.filePath("home.txt"), QDir::home().filePath("home-listed.txt"));
    EXPECT_EQ(run(*w, "ls ~/home-listed.txt").mid(1).join("").trimmed(), "home-listed.txt");
    QFile::remove(QDir::home().filePath("home-listed.txt"));

    EXPECT_EQ(run(*w, "exec nosuchprogram-kro --x").last(), "Error: Failed to start: nosuchprogram-kro");
    const QString touched = m_dir.filePath("touched");
    run(*w, "exec sh -c \"touch '" + touched + "'\"");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(touched); }, 5000));
    EXPECT_EQ(run(*w, "exec echo max(cj)").mid(1),
              QStringList({"The exec command must not include compound functions.",
                           "  Functions must not include the \"cj\" operator."}));
}

TEST_F(MainWindow, ViewerSettingTakesItsOwnOptionsAndTheFileAsArguments)
{
    const QString target = m_dir.filePath("viewed file.dat");
    writeFile("viewed file.dat", "1 2\n");
    const QString marker = m_dir.filePath("viewer-ran");
    writeSetting(QStringLiteral("datafileviewer"), "sh -c \"cp \\\"$0\\\" '" + marker + "'\"");
    auto w = make();
    w->on_datafileView(target);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(marker); }, 5000)) << consoleText(*w).toStdString();
    writeSetting(QStringLiteral("datafileviewer"), QStringLiteral("no-such-viewer-kro"));
    w->on_datafileView(target);
    EXPECT_EQ(consoleLines(*w).filter("Failed to start").last(),
              "Error: Failed to start: no-such-viewer-kro " + target);
}

TEST_F(MainWindow, ChosenScriptFilesRun)
{
    auto w = make();
    const QString script = writeFile("Chosen.KRS", "title chosen\n");
    w->on_fileSelected(script);
    EXPECT_TRUE(consoleLines(*w).contains("Running KroScript: " + script));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->scriptQueue().isEmpty(); }, 5000));
    EXPECT_EQ(w->activePlotter()->title(), "chosen");
}

TEST(AgreementDialog, TwelveArticlesAcceptAndDecline)
{
    EULA eula;
    EXPECT_EQ(eula.windowTitle(), "End User License Agreement");
    EXPECT_TRUE(eula.textView()->isReadOnly());
    EXPECT_GE(eula.textView()->minimumWidth(), 600);
    EXPECT_GE(eula.textView()->minimumHeight(), 480);
    const QString text = eula.textView()->toPlainText();
    for (const char* heading : {"1. Grant of licence", "4. Reverse engineering", "7. Refund policy",
                                "11. Governing law and entire agreement", "12. Contact information"})
        EXPECT_TRUE(text.contains(heading)) << heading;
    EXPECT_FALSE(text.contains("13."));
    eula.acceptButton()->click();
    EXPECT_EQ(eula.result(), QDialog::Accepted);
    eula.declineButton()->click();
    EXPECT_EQ(eula.result(), QDialog::Rejected);
}

// The start of the program: a declined agreement stores nothing and ends
// the start; an accepted one is stored and not asked again.
TEST(AgreementDialog, DeclineStoresNothingAndAcceptanceIsAskedOnce)
{
    kro::test::clearSettingsStore();
    const QString version = QStringLiteral("Version (Linux): 9.9");
    kro::test::ScriptedPrompts prompts;
    prompts->answerDialog([](QDialog* d) {
        EXPECT_NE(dynamic_cast<EULA*>(d), nullptr);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(EULA::acceptedOnce(version));
    EXPECT_TRUE(getEula().isEmpty()) << getEula().toStdString();

    prompts->answerDialog(QDialog::Accepted);
    EXPECT_TRUE(EULA::acceptedOnce(version));
    EXPECT_EQ(getEula(), version);
    EXPECT_TRUE(EULA::acceptedOnce(version)) << "no second question";
    EXPECT_EQ(prompts->pending(), 0);
    EXPECT_EQ(prompts->asked().size(), 2u);
    kro::test::clearSettingsStore();
}

// Declining at the start of the program ends it with -1 before any main
// window exists, and stores no acceptance.
TEST(AgreementDialog, DecliningEndsTheProgramWithMinusOne)
{
    kro::test::clearSettingsStore();
    kro::test::ScriptedPrompts prompts;
    prompts->answerDialog([](QDialog* d) {
        EXPECT_NE(dynamic_cast<EULA*>(d), nullptr);
        return int(QDialog::Rejected);
    });
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(kro::runProgram(*app, {QStringLiteral("kro"), QStringLiteral("-f"), QStringLiteral("none.dat")}), -1);
    EXPECT_EQ(prompts->pending(), 0);
    EXPECT_TRUE(getEula().isEmpty()) << getEula().toStdString();
    EXPECT_EQ(readSettingText(QStringLiteral("version"), QString()), kro::versionString());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<KROGui*>(w), nullptr);
    kro::test::clearSettingsStore();
}

TEST(MainWindowParts, IdListsAndTrimMenus)
{
    EXPECT_EQ(KROGui::toIdVector(IdArray{2, 4, 7}), (std::vector<int>{4, 7}));
    EXPECT_TRUE(KROGui::toIdVector(IdArray{0}).empty());

    QMenu one;
    KROGui::fillTrimMenu(one, 1);
    QStringList texts;
    QList<int> ids;
    for (QAction* a : one.actions()) {
        texts << a->text();
        ids << a->data().toInt();
    }
    EXPECT_EQ(texts, QStringList({"1\u03c3", "2\u03c3", "3\u03c3", "n\u03c3"}));
    EXPECT_EQ(ids, QList<int>({1, 2, 3, 4}));
    QMenu two;
    KROGui::fillTrimMenu(two, 2);
    ASSERT_EQ(two.actions().size(), 2);
    EXPECT_EQ(two.actions()[0]->text(), "Independent sets...");
    EXPECT_EQ(two.actions()[1]->text(), "Concatenated set...");
    EXPECT_EQ(two.actions()[1]->menu()->actions()[1]->data().toInt(), 6);
}

TEST_F(MainWindow, BackgroundImagesAreCopiedOnceIntoTheTemplateFolder)
{
    const QString folder = m_dir.filePath("backgrounds");
    writeSetting(QStringLiteral("backgroundtemplatepath"), folder + "/");
    writeSetting(QStringLiteral("backgroundimage"), QString());
    importBackgroundImage(QString());
    EXPECT_FALSE(QFileInfo::exists(folder));
    const QString source = writeFile("pics/sky.png", "not really a picture");
    importBackgroundImage(source);
    EXPECT_TRUE(QFileInfo(folder + "/sky.png").isFile());
    EXPECT_EQ(getBackgroundImage(), folder + "/sky.png");
    writeSetting(QStringLiteral("backgroundimage"), QString());
    importBackgroundImage(source);  // already there: nothing stored
    EXPECT_EQ(getBackgroundImage(), QString());
}

// The window layout and an imported background picture, written onto a
// disk that cannot take them whole (here a file-size limit): no file is
// changed or left in part, and the reason is given.
TEST_F(MainWindow, LayoutAndBackgroundFilesThatCannotBeWrittenWholeAreNotChanged)
{
    auto w = make();
    const QString layout = kro::test::writeFile(KROGui::dockFilePath(), "[General]\nstate=old\n");
    QString why;
    {
        kro::test::FileSizeLimit limit(64);
        EXPECT_FALSE(w->writeLayout(&why));
    }
    EXPECT_EQ(why, "File too large");
    EXPECT_EQ(kro::test::readFile(layout), "[General]\nstate=old\n");
    EXPECT_EQ(QDir(QFileInfo(layout).path()).entryList({"docksettings.ini*"}, QDir::Files),
              QStringList{"docksettings.ini"});

    const QString folder = m_dir.filePath("backgrounds");
    writeSetting(QStringLiteral("backgroundtemplatepath"), folder + "/");
    writeSetting(QStringLiteral("backgroundimage"), QString());
    const QString source = writeFile("pics/sky.png", QByteArray(4096, 's'));
    {
        kro::test::FileSizeLimit limit(64);
        EXPECT_FALSE(importBackgroundImage(source, &why));
    }
    EXPECT_EQ(why, "File too large");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(getBackgroundImage(), QString());
}

TEST_F(MainWindow, AbortCancelsTheRunsOfThePlotShown)
{
    auto w = make();
    Plotter* p = w->activePlotter();
    ASSERT_TRUE(p);
    // An all-tau run over 200000 points takes minutes.
    CurveMap curves;
    for (int i = 0; i < 200000; ++i)
        curves[0].append(i, std::sin(i * 0.37) + 1e-3 * i);
    auto* engine = new AdevThread(p, curves, {{0, 0, OVERLAPPING, ALL_TAU, 1.0, "A"}}, 1.0);
    PlotProbe::adevThreads(p).push_back(engine);
    engine->start();
    QSignalSpy stopped(p, &Plotter::adevstopped);
    w->on_abortAdev();
    EXPECT_TRUE(engine->cancelled());
    EXPECT_EQ(stopped.size(), 1);
    // The engine ends with its partial curve and DONE, and the plot drops it.
    QElapsedTimer t;
    t.start();
    while (!p->adevRuns().empty() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(p->adevRuns().empty());
    EXPECT_EQ(p->curves().size(), 1u);
}

// "exit" typed, or the plot's tab closed, while an expression of many
// seconds runs in the background (2^20 points, each through two hundred
// library calls: some 20 s on eight cores, 80 s on two): the expression is
// cancelled and the window or the tab goes at once, not when the expression
// would have ended. "At once" leaves room for a busy machine: leaving
// writes the settings and the command history through to the disk, and
// the run's threads each end the block of 512 points they are on.
TEST_F(MainWindow, ExitOrClosingTheTabCancelsARunningExpression)
{
    CurveData input;
    for (int i = 0; i < (1 << 20); ++i)
        input.append(i, (i % 1000) * 1e-3);
    QStringList terms;
    for (int k = 0; k < 200; ++k)
        terms << QStringLiteral("C1^1.%1").arg(k, 3, 10, QLatin1Char('0'));
    for (const char* how : {"exit", "closetab Slow"}) {
        SCOPED_TRACE(how);
        auto w = make();
        run(*w, "newtab Slow");
        Plotter* p = w->activePlotter();
        ASSERT_TRUE(p);
        p->setCurveData(0, input, false);
        run(*w, "expr " + terms.join('+'));
        ASSERT_EQ(p->expressionWorkers().size(), 1u) << consoleText(*w).toStdString();
        QTest::qWait(300); // the run is well under way
        QElapsedTimer gone;
        gone.start();
        run(*w, how);
        if (QByteArray(how) == "exit")
            w.reset();
        else
            EXPECT_FALSE(w->plotterCtrl()->findTab("Slow"));
        EXPECT_LT(gone.elapsed(), 10000);
    }
}

TEST_F(MainWindow, ToolbarStateFollowsThePlots)
{
    auto w = make();
    w->on_showZoomBtns(ZOOM_OUT);
    auto visible = [&](QWidget* b) {
        for (QAction* a : w->toolbar()->actions())
            if (w->toolbar()->widgetForAction(a) == b)
                return a->isVisible();
        return false;
    };
    EXPECT_TRUE(visible(w->zoomInButton()));
    EXPECT_TRUE(visible(w->zoomOutButton()));
    EXPECT_FALSE(w->zoomInButton()->isEnabled());
    EXPECT_TRUE(w->zoomOutButton()->isEnabled());
    w->on_showZoomBtns(ZOOM(0));
    EXPECT_FALSE(visible(w->zoomInButton()));

    Plotter* p = w->activePlotter();
    PlotProbe::mouseMode(p) = 8;
    PlotProbe::snapToCurve(p) = true;
    w->on_plotterShown(p);
    EXPECT_TRUE(w->panButton()->isChecked());
    EXPECT_FALSE(w->cropButton()->isChecked());
    EXPECT_TRUE(w->snapToButton()->isChecked());
    EXPECT_FALSE(visible(w->abortButton()));
    w->on_adevstarted(p);
    EXPECT_TRUE(visible(w->abortButton()));
    w->on_adevstopped(p);
    EXPECT_FALSE(visible(w->abortButton()));

    // The zoom buttons show the zoom history of the plot shown, also after a
    // change of tab (the plot of the other tab has a history of its own).
    run(*w, "kro -f " + dataFile() + " -x 1 -y 2");
    ASSERT_TRUE(waitLoaded(*w));
    p = w->activePlotter();
    p->zoomToRect(QRect(p->plotArea().center() - QPoint(60, 40), QSize(120, 80)), true);
    EXPECT_TRUE(visible(w->zoomOutButton()));
    run(*w, "newtab Other");
    EXPECT_FALSE(visible(w->zoomOutButton()));
    EXPECT_FALSE(w->zoomOutButton()->isEnabled());
    run(*w, "using Plot 1");
    EXPECT_TRUE(visible(w->zoomOutButton()));
    EXPECT_TRUE(w->zoomOutButton()->isEnabled());
}

TEST_F(MainWindow, MarkerCommandsAndMouseModesReachThePlot)
{
    auto w = make({"-f", dataFile(), "-x", "1", "-y", "2"});
    ASSERT_TRUE(waitLoaded(*w));
    Plotter* p = w->activePlotter();
    run(*w, "vmarker 10 20 30");
    run(*w, "hmarker 5");
    ASSERT_EQ(p->markers().size(), 4u);
    EXPECT_EQ(p->markers().at(4).orientation, 1);
    run(*w, "dmarker M1 M3");
    EXPECT_EQ(p->markerDiffs().size(), 1u);
    EXPECT_EQ(p->markerWidgets().size(), 4u); // drawn once after the command
    run(*w, "remove M1");
    EXPECT_EQ(p->markers().count(1), 0u);
    EXPECT_TRUE(p->markerDiffs().empty());
    run(*w, "remove M0");
    EXPECT_TRUE(p->markers().empty());

    w->cropButton()->setChecked(true);
    EXPECT_EQ(p->mouseMode(), 1);
    w->cropButton()->setChecked(false);
    EXPECT_EQ(p->mouseMode(), 0);
}

namespace {
QString examplesFolder() { return QDir(QStringLiteral(KRO_TEST_DATA_DIR "/../../../examples")).absolutePath(); }
bool waitIdle(const KROGui& w)
{
    return QTest::qWaitFor([&] { return !w.plotterCtrl()->m_busy && w.scriptQueue().isEmpty(); }, 20000);
}
} // namespace

TEST_F(MainWindow, TheReadmeWalkThroughAndTheExampleScript)
{
    // What a new user types after `make run`, as the README lists it.
    const QString images = m_dir.filePath("images");
    QDir().mkpath(images);
    writeSetting(QStringLiteral("imgpath"), images);
    auto w = make({"-f", examplesFolder() + "/oscillator.dat", "-x", "1", "-y", "2"});
    ASSERT_TRUE(waitLoaded(*w));
    Plotter* p = w->activePlotter();
    run(*w, "kro -f oscillator.dat -x 1 -y 3 -append");
    ASSERT_TRUE(waitLoaded(*w));
    EXPECT_EQ(p->curves().size(), 2u);
    run(*w, "title Test mass and temperature");
    EXPECT_EQ(p->title(), "Test mass and temperature");
    EXPECT_TRUE(run(*w, "stdev(C1)").last().startsWith("Stdev(y) of C1: 1.26"));
    run(*w, "spanx 5 15");
    EXPECT_EQ(p->view().xRange(), AxisRange(5, 15));

    // The example script: titles, markers, a footnote, the second column and
    // an image; everything it sets is still there when it has run.
    run(*w, "demo.krs oscillator.dat");
    ASSERT_TRUE(waitIdle(*w));
    EXPECT_EQ(p->curves().size(), 2u);
    EXPECT_EQ(p->title(), "Oscillation and temperature");
    EXPECT_EQ(p->xLabel(), "Time (s)");
    EXPECT_EQ(p->markers().size(), 2u);
    EXPECT_EQ(p->footnote(), "Example data shipped with KRO");
    EXPECT_EQ(filesIn(images).size(), 1);
    EXPECT_TRUE(consoleLines(*w).filter("Error").isEmpty()) << consoleText(*w).toStdString();
}

TEST_F(MainWindow, ClosingTheWindowDuringALoadStopsTheLoaderFirst)
{
    // The loader reports progress to the status bar's progress bar, which
    // goes with the window: the load must end before any part of it goes.
    QByteArray rows;
    rows.reserve(40 << 20);
    for (int i = 0; i < 2'000'000; ++i)
        rows += QByteArray::number(i) + ",0.123456789," + QByteArray::number(i % 977) + "\n";
    const QString big = writeFile("big.dat", rows);
    for (int round = 0; round < 3; ++round) {
        auto w = make({"-f", big, "-x", "1", "-y", "2", "3"});
        QTest::qWait(20 * round);
        EXPECT_TRUE(w->plotterCtrl()->m_busy) << "the load is still running when the window goes";
        w.reset();  // crashed or hung while the loader posted to the deleted progress bar
    }
}

TEST_F(MainWindow, TheToolsMenuOpensOneRegularExpressionToolThatGoesWithTheWindow)
{
    auto w = make();
    QMenu* tools = nullptr;
    for (QAction* a : w->menuBar()->actions())
        if (a->text() == QLatin1String("&Tools"))
            tools = a->menu();
    ASSERT_TRUE(tools);
    QAction* regex = nullptr;
    for (QAction* a : tools->actions())
        if (a->text() == QLatin1String("Regex Testing"))
            regex = a;
    ASSERT_TRUE(regex);
    EXPECT_TRUE(regex->isEnabled());

    auto openTools = [] {
        std::vector<QMainWindow*> found;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowTitle() == QLatin1String("KRO - Regular-Expression Testing Ground"))
                found.push_back(qobject_cast<QMainWindow*>(top));
        return found;
    };
    regex->trigger();
    ASSERT_EQ(openTools().size(), 1u);
    QPointer<QMainWindow> tool = openTools().front();
    EXPECT_TRUE(tool->isVisible());
    tool->close();
    EXPECT_FALSE(tool->isVisible());
    regex->trigger();
    EXPECT_EQ(openTools().size(), 1u) << "the same window shows again";
    EXPECT_TRUE(tool->isVisible());
    w.reset();
    EXPECT_FALSE(tool);
}
