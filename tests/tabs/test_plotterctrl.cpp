// Plot tabs and quadrants: creating, finding, renaming and closing tabs,
// the quad and stacked layouts, the active plot and its indicator.
#include "tabs/plotterctrl.h"

#include "analysis/adevprompt.h"
#include "analysis/adevthread.h"
#include "core/exceptions.h"
#include "plot/actionlabel.h"
#include "plot/plotter.h"
#include "platform/scriptedprompter.h"
#include "tabs/plotterquad.h"
#include "tabs/progressbar.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

#include "support/qtprinters.h"

#include "support/test_env.h"

namespace {

// Each test gets a fresh 800 by 600 PlotterCtrl wired to its own progress bar and undo button,
// with a ScriptedPrompter installed so dialogs take scripted answers, and with every transcript
// and verbose message collected in order.
class Tabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings are cleared first so nothing saved by an earlier test reaches this one.
        kro::test::clearSettingsStore();
        prompter = new kro::ScriptedPrompter;
        // Ownership of the prompter passes to installPrompter while the fixture keeps a plain
        // pointer to script it; the prompter it replaces is held in previous so TearDown can put
        // it back.
        previous = kro::installPrompter(std::unique_ptr<kro::Prompter>(prompter));
        ctrl = std::make_unique<PlotterCtrl>(nullptr, &bar, &undo);
        ctrl->resize(800, 600);
        connect();
    }
    void TearDown() override
    {
        // The controller goes first, while the scripted prompter is still installed.
        ctrl.reset();
        // Reinstalling the previous prompter hands back the scripted one, which is dropped here,
        // so prompter must not be used after TearDown.
        kro::installPrompter(std::move(previous));
    }
    void connect()
    {
        // Transcript text keeps its order, so tests can check the last message, a count, or the
        // whole list; verbose messages go to their own list with their type dropped.
        QObject::connect(ctrl.get(), &PlotterCtrl::transcript, [this](const QString& t) { transcripts << t; });
        QObject::connect(ctrl.get(), &PlotterCtrl::verbose,
                         [this](ZEVOVE::TYPE, const QString& t) { verboses << t; });
    }
    // Tab texts from left to right, so a whole tab bar can be compared in one expectation.
    QStringList labels() const
    {
        QStringList l;
        for (int i = 0; i < ctrl->count(); ++i)
            l << ctrl->tabText(i);
        return l;
    }

    // Declared before ctrl, so both outlive the controller that holds their addresses.
    ProgressBar bar;
    QToolButton undo;
    std::unique_ptr<PlotterCtrl> ctrl;
    // Not owning: the installed prompter slot owns this object.
    kro::ScriptedPrompter* prompter = nullptr;
    std::unique_ptr<kro::Prompter> previous;
    QStringList transcripts;
    QStringList verboses;
};

} // namespace

TEST_F(Tabs, StartsWithOneTabOfOnePlot)
{
    EXPECT_EQ(labels(), QStringList{"Plot 1"});
    PlotterQuad* page = ctrl->currentQuad();
    // A single plot shows no active indicator; it only appears once a page holds two plots.
    ASSERT_EQ(page->plotCount(), 1);
    EXPECT_EQ(ctrl->currentPlotter()->objectName(), QStringLiteral("Plot 1_0"));
    EXPECT_FALSE(page->activeIndicator()->isVisibleTo(page));
    // Plot names are the tab label, an underscore and the index; a missing tab or quadrant gives
    // null, while asking the page itself for a missing quadrant throws.
    EXPECT_EQ(ctrl->findPlotter("Plot 1", 0), ctrl->currentPlotter());
    EXPECT_EQ(ctrl->findPlotter("Plot 1", 2), nullptr);
    EXPECT_EQ(ctrl->findPlotter("", 0), nullptr);
    EXPECT_THROW(page->plotter(2), kroexception);
}

TEST_F(Tabs, AddedPlotsBecomeActiveAndKeepQuadrantOrder)
{
    ctrl->show();
    Plotter* first = ctrl->currentPlotter();
    Plotter* second = ctrl->addPlotter(nullptr, "Plot 1");
    PlotterQuad* page = ctrl->currentQuad();
    EXPECT_EQ(second->objectName(), QStringLiteral("Plot 1_1"));
    // Index 0 is the active plot and indices from 1 are the quadrants in order of creation, so the
    // new plot answers to both 0 and 2.
    EXPECT_EQ(page->plotter(0), second);
    EXPECT_EQ(page->plotter(1), first);
    EXPECT_EQ(page->plotter(2), second);
    // Events are run so the layout settles before the indicator's geometry is read.
    QApplication::processEvents();
    ASSERT_TRUE(page->activeIndicator()->isVisible());
    EXPECT_TRUE(page->activeIndicator()->isChecked());
    const QPoint corner = second->mapTo(page, QPoint(0, second->height() - 1));
    EXPECT_EQ(page->activeIndicator()->geometry().left(), corner.x());
    // The indicator sits on the plot's left edge with its bottom three pixels above the plot's
    // last row: for a plot at y0 with height h, bottom is y0 + h - 1 - 3.
    EXPECT_EQ(page->activeIndicator()->geometry().bottom(), corner.y() - 3);

    // Clicking a plot makes it active; clicking the active plot does nothing.
    QSignalSpy shown(ctrl.get(), &PlotterCtrl::plotterShown);
    // The slot is called by name through the meta-object; clicking the plot that is already active
    // emits no plotterShown.
    ctrl->metaObject()->invokeMethod(ctrl.get(), "on_plotterClicked", Q_ARG(Plotter*, second));
    EXPECT_EQ(shown.count(), 0);
    ctrl->metaObject()->invokeMethod(ctrl.get(), "on_plotterClicked", Q_ARG(Plotter*, first));
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(ctrl->currentPlotter(), first);
    QApplication::processEvents();
    const QPoint firstCorner = first->mapTo(page, QPoint(0, first->height() - 1));
    EXPECT_EQ(page->activeIndicator()->geometry().left(), firstCorner.x());

    // A plot already in the tab is only shown.
    ctrl->on_newTab("Other");
    EXPECT_EQ(ctrl->addPlotter(first, "Plot 1"), first);
    EXPECT_EQ(ctrl->tabText(ctrl->currentIndex()), QStringLiteral("Plot 1"));
    EXPECT_EQ(page->plotCount(), 2);
}

TEST_F(Tabs, QuadAndStackedLayouts)
{
    ctrl->show();
    std::vector<Plotter*> p{ctrl->currentPlotter()};
    for (int i = 0; i < 3; ++i)
        p.push_back(ctrl->addPlotter(nullptr, "Plot 1"));
    PlotterQuad* page = ctrl->currentQuad();
    QApplication::processEvents();
    // The top-left corner of p[i] in page coordinates; comparing corners tells rows from columns.
    auto pos = [&](int i) { return p[std::size_t(i)]->mapTo(page, QPoint(0, 0)); };
    // Quad: quadrants 1 and 3 share the top row, 2 and 4 the bottom row.
    EXPECT_EQ(pos(0).y(), pos(2).y());
    EXPECT_EQ(pos(1).y(), pos(3).y());
    EXPECT_LT(pos(0).y(), pos(1).y());
    EXPECT_LT(pos(0).x(), pos(2).x());
    EXPECT_EQ(page->mainSplitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(page->m_firstSplitter->orientation(), Qt::Horizontal);

    // Setting the layout flag to 0 before layoutStacked puts the four plots one under another in
    // the first splitter.
    page->m_quadLayout = 0;
    page->layoutStacked();
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(pos(i).y(), pos(i + 1).y()) << i;
    EXPECT_EQ(page->m_firstSplitter->orientation(), Qt::Vertical);
    // In the stacked layout each plot's minimum height is a quarter of the page height less 5; a
    // page 600 high would give 145.
    EXPECT_EQ(p[0]->minimumHeight(), page->height() / 4 - 5);

    // A fifth plot is refused.
    try {
        ctrl->addPlotter(nullptr, "Plot 1");
        ADD_FAILURE() << "no exception";
    } catch (const kroexception& e) {
        EXPECT_STREQ(e.what(), "Error: Cannot create another plot on \"Plot 1\".");
    }
    EXPECT_EQ(page->plotCount(), 4);
}

TEST_F(Tabs, ThreePlotsInQuadLayoutPutTheSecondAcrossTheBottom)
{
    ctrl->show();
    Plotter* p1 = ctrl->currentPlotter();
    Plotter* p2 = ctrl->addPlotter(nullptr, "Plot 1");
    Plotter* p3 = ctrl->addPlotter(nullptr, "Plot 1");
    QApplication::processEvents();
    PlotterQuad* page = ctrl->currentQuad();
    EXPECT_EQ(p1->mapTo(page, QPoint()).y(), p3->mapTo(page, QPoint()).y());
    EXPECT_GT(p2->mapTo(page, QPoint()).y(), p1->mapTo(page, QPoint()).y());
    // The second plot spans the bottom row, so it is wider than the first plot plus half of the
    // third.
    EXPECT_GT(p2->width(), p1->width() + p3->width() / 2);
}

TEST_F(Tabs, TabLabelsAndCounters)
{
    ctrl->on_newTab("Data");
    ctrl->on_addPlotter();
    // The generated label carries the new tab count, so the third tab is "Plot 3".
    EXPECT_EQ(labels(), (QStringList{"Plot 1", "Data", "Plot 3"}));
    // A generated label never repeats a label in use.
    ctrl->on_newTab("Plot 5");
    // With four tabs, "Plot 5" is already taken, so the next generated label is "Plot 6".
    ctrl->on_addPlotter();
    EXPECT_EQ(labels(), (QStringList{"Plot 1", "Data", "Plot 3", "Plot 5", "Plot 6"}));

    ctrl->on_newTab("Data");
    EXPECT_EQ(transcripts.last(), QStringLiteral("Error: \"Data\" already exists. Tab labels must be unique."));
    // A refused duplicate still makes the existing tab with that label current.
    EXPECT_EQ(ctrl->tabText(ctrl->currentIndex()), QStringLiteral("Data"));

    ctrl->on_setTabLabel("Data");
    EXPECT_EQ(verboses.last(), QStringLiteral("Current tabel label already matches \"Data\""));
    ctrl->on_usingTab("Plot 1");
    ctrl->on_setTabLabel("Data");
    EXPECT_EQ(transcripts.last(), QStringLiteral("Error: \"Data\" already exists. Tab labels must be unique."));
    ctrl->on_setTabLabel("Raw");
    EXPECT_EQ(verboses.last(), QStringLiteral("Tab label changed from \"Plot 1\" to \"Raw\"."));
    EXPECT_EQ(ctrl->tabText(0), QStringLiteral("Raw"));

    // Renaming through the dialog: its own label is refused silently, a
    // cancelled dialog changes nothing, a new label is taken.
    const int before = transcripts.size();
    prompter->answerText(QStringLiteral("Raw"));
    ctrl->metaObject()->invokeMethod(ctrl.get(), "on_tabRightClicked", Q_ARG(int, 0));
    prompter->answerText(std::nullopt);
    ctrl->metaObject()->invokeMethod(ctrl.get(), "on_tabRightClicked", Q_ARG(int, 0));
    prompter->answerText(QStringLiteral("Data"));
    ctrl->metaObject()->invokeMethod(ctrl.get(), "on_tabRightClicked", Q_ARG(int, 0));
    // Of the four dialog answers only "Data" reports an error: the tab's own label and a cancelled
    // dialog add no transcript line.
    EXPECT_EQ(transcripts.size(), before + 1);
    prompter->answerText(QStringLiteral("Cooked"));
    ctrl->metaObject()->invokeMethod(ctrl.get(), "on_tabRightClicked", Q_ARG(int, 0));
    EXPECT_EQ(ctrl->tabText(0), QStringLiteral("Cooked"));
    // Every right-click opens the dialog once, whatever the answer, so four questions were asked.
    EXPECT_EQ(prompter->asked().size(), 4u);
    EXPECT_EQ(prompter->asked()[0].title, QStringLiteral("Set Tab Label"));

    // usingTab opens a tab that does not exist.
    ctrl->on_usingTab("Fresh");
    EXPECT_EQ(ctrl->tabText(ctrl->currentIndex()), QStringLiteral("Fresh"));
}

TEST_F(Tabs, ClosingTheTabOfARunningAllanDeviationStopsItsEngine)
{
    // An all-tau run over 200000 points takes minutes.
    Plotter* source = ctrl->currentPlotter();
    CurveData c;
    for (int i = 0; i < 200000; ++i)
        c.append(i, std::sin(i * 0.37) + 1e-3 * i);
    source->setCurveData(0, std::move(c), false);
    // The scripted dialog ticks the overlapping type and the all-tau interval on the first page,
    // then accepts.
    prompter->answerDialog([](QDialog* d) {
        ADevPromptPage* page = static_cast<ADevPrompt*>(d)->page(0);
        page->m_typeBoxes.at(OVERLAPPING)->setState(2);
        page->m_intervalButtons.at(ALL_TAU)->setState(2);
        return int(QDialog::Accepted);
    });
    QPointer<Plotter> result;
    // The result plot is taken from newPlotterBuilt; the QPointer turns null if that plot is
    // deleted.
    QObject::connect(source, &Plotter::newPlotterBuilt, [&](Plotter* r) { result = r; });
    source->plotAdev();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->adevRuns().size(), 1u);
    // The engine is also held through a QPointer so the test can see it deleted when the tab
    // closes.
    QPointer<AdevThread> engine = result->adevRuns()[0];
    EXPECT_TRUE(engine->isRunning());
    // The tab holding the result is found by widget ancestry, since the result plot may land in a
    // tab of its own.
    int index = -1;
    for (int i = 0; i < ctrl->count(); ++i)
        if (ctrl->widget(i)->isAncestorOf(result))
            index = i;
    ASSERT_GE(index, 0);
    ctrl->on_closeTab(ctrl->tabText(index));
    EXPECT_FALSE(result);
    // Closing the tab deletes both the plot and its running engine right away, not after the event
    // loop runs.
    EXPECT_FALSE(engine);
    QApplication::processEvents();  // events still posted to the plot are dropped
    EXPECT_TRUE(ctrl->currentPlotter());
}

TEST_F(Tabs, ClosingTabs)
{
    // A close that closes nothing says why, also outside verbose mode.
    ctrl->on_closeTab();
    // This warning reaches the transcript, not only the verbose list, and the last tab stays open.
    EXPECT_EQ(transcripts.last(), QStringLiteral("Warning: Cannot close the last remaining plot tab."));
    EXPECT_EQ(ctrl->count(), 1);
    ctrl->on_newTab("A");
    ctrl->on_newTab("B");
    ctrl->on_closeTab("nope");
    EXPECT_EQ(transcripts.last(), QStringLiteral("Warning: Could not close plot tab nope. Tab not found."));
    EXPECT_EQ(ctrl->count(), 3);
    ctrl->on_closeTab("A");
    EXPECT_EQ(verboses.filter("closed").last(), QStringLiteral("Tab \"A\" closed."));
    EXPECT_EQ(labels(), (QStringList{"Plot 1", "B"}));
    ctrl->on_newTab("C");
    verboses.clear();
    ctrl->on_closeAll();
    // Closing all tabs goes from the last to the first and leaves a single fresh "New Tab".
    EXPECT_EQ(labels(), QStringList{"New Tab"});
    EXPECT_EQ(verboses.filter("closed"),
              (QStringList{"Tab \"C\" closed.", "Tab \"B\" closed.", "Tab \"Plot 1\" closed."}));
    // The close button closes the current tab.
    ctrl->on_newTab("D");
    // The buttons act on the tab bar: close removes the current tab, new adds a tab.
    ctrl->tabControls()->closeButton()->click();
    EXPECT_EQ(labels(), QStringList{"New Tab"});
    ctrl->tabControls()->newButton()->click();
    EXPECT_EQ(ctrl->count(), 2);
}

TEST_F(Tabs, ResultPlotsGetTabsOfTheirOwnAndTheUndoButtonFollowsTheCurrentPlot)
{
    auto* result = new Plotter(nullptr, "result");
    ctrl->on_addPlotter(result);
    EXPECT_EQ(ctrl->currentPlotter(), result);
    // A plot passed to on_addPlotter gets a new tab with a generated label and becomes the current
    // plot.
    EXPECT_EQ(ctrl->tabText(ctrl->currentIndex()), QStringLiteral("Plot 2"));
    EXPECT_EQ(result->parentWidget()->parentWidget() ? result->parentWidget() : result->parentWidget(),
              static_cast<QWidget*>(ctrl->currentQuad()));

    CurveData c;
    c.append(1, 2);
    c.append(2, 3);
    result->setCurveData(0, c);
    // Caching a curve enables undo, and the button then tracks whether the current plot has
    // something cached as tabs change.
    result->cache(0);
    EXPECT_TRUE(undo.isEnabled());
    ctrl->on_usingTab("Plot 1");
    EXPECT_FALSE(undo.isEnabled());
    ctrl->on_usingTab("Plot 2");
    EXPECT_TRUE(undo.isEnabled());

    // clearPlot removes every curve from the plot it is given.
    ctrl->clearPlot(result);
    EXPECT_TRUE(result->curves().empty());
}
