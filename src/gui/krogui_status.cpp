// Message sink, status bar and the window state that follows the plots.
#include "gui/krogui.h"

#include "base/dirbrowser.h"
#include "command/commandedit.h"
#include "core/settings.h"
#include "gui/windowtexts.h"
#include "platform/platform.h"
#include "plot/plotter.h"
#include "tabs/plotterctrl.h"
#include "tabs/savegui.h"
#include "platform/tabwidgetex.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>

// A null text from formatUserMessage means this message is not shown; an empty but non-null text
// is still passed to say.
void KROGui::verbose(ZEVOVE::TYPE type, const QString& text)
{
    const QString shown = formatUserMessage(type, text);
    if (!shown.isNull())
        say(shown);
}

// When the asked state already holds (ON while verbose, OFF while not) the mode is only reported;
// any other case, including a state that is neither ON nor OFF, flips it. For example, OFF while
// verbose says "Verbose mode disabled." and then clears the flag.
void KROGui::on_verbosestate(OPTSTATES::QUADSTATE state)
{
    auto word = [](bool on) { return on ? tr("enabled") : tr("disabled"); };
    const bool now = kro::isVerbose();
    if ((state == OPTSTATES::ON && now) || (state == OPTSTATES::OFF && !now)) {
        say(tr("Verbose mode %1.").arg(word(now)));
        return;
    }
    say(tr("Verbose mode %1.").arg(word(!now)));
    setVerboseFlag(!now);
}

// Location 1 is the right-hand label and any other value the message label. Each branch stops its
// timer and drops every timeout connection before making a new one, so a timer never runs two
// handlers at once.
void KROGui::statusBarMessage(int loc, const QString& text, int seconds)
{
    if (loc == 1) {
        m_rightTimer->stop();
        disconnect(m_rightTimer, &QTimer::timeout, nullptr, nullptr);
        // With no duration the right label goes back to its live readout, redrawn every second and
        // once at once; with a duration the text stays that many seconds, then statusBarMessage()
        // is called with its default arguments.
        if (seconds <= 0) {
            connect(m_rightTimer, &QTimer::timeout, this, &KROGui::updateStatusBarRight);
            m_rightTimer->setSingleShot(false);
            m_rightTimer->start(1000);
            updateStatusBarRight();
        } else {
            m_rightLabel->setText(text);
            connect(m_rightTimer, &QTimer::timeout, this, [this] { statusBarMessage(); });
            m_rightTimer->setSingleShot(true);
            m_rightTimer->start(seconds * 1000);
        }
        return;
    }
    m_msgTimer->stop();
    disconnect(m_msgTimer, &QTimer::timeout, nullptr, nullptr);
    m_msgLabel->setText(text);
    connect(m_msgTimer, &QTimer::timeout, m_msgLabel, &QLabel::clear);
    m_msgTimer->setSingleShot(true);
    // Negative seconds count as zero, so the timer fires at once and clears the text on the next
    // pass of the event loop.
    m_msgTimer->start(std::max(0, seconds) * 1000);
}

void KROGui::updateStatusBarRight()
{
    // The right label shows the last point rate reported by a plotter together with the memory the
    // platform reports as available.
    m_rightLabel->setText(statusBarRightText(m_pointRate, kro::platform::availableMemoryBytes()));
}

void KROGui::resizeEvent(QResizeEvent* event)
{
    // The size is shown only once both timers exist, so a resize that comes earlier never touches
    // a missing timer; e.g. an 800 by 600 window shows "800x600" for 3 seconds.
    if (m_msgTimer && m_rightTimer)
        statusBarMessage(1, QStringLiteral("%1x%2").arg(event->size().width()).arg(event->size().height()), 3);
    QMainWindow::resizeEvent(event);
    m_settledWidth = event->size().width();
    // A window grown again gives its docks back the widths a smaller one
    // squeezed out of them; once the resizing has settled. Not while the
    // window is first laid out: the widths are then those of the layout
    // restored (or of the first start), not the widest the docks could use.
    if (m_trackDockWidths && !m_dockFitPending && event->size().width() > event->oldSize().width()) {
        // Only growth schedules a fit, and the pending flag lets many resize events in one pass
        // queue a single zero-delay fit, which runs after the layout has taken the new size.
        m_dockFitPending = true;
        QTimer::singleShot(0, this, [this] {
            m_dockFitPending = false;
            fitSideDocks(false);
        });
    }
}

void KROGui::on_plotterRateUpdate(double rate) { m_pointRate = rate; }

// After every command the buttons are set again from the active plot, since a command may have
// changed any of its switches.
void KROGui::on_cmdExecuted() { on_plotterShown(activePlotter()); }

void KROGui::setButtonQuietly(QAbstractButton* button, bool on)
{
    if (!button || button->isChecked() == on)
        return;
    // Signals are blocked so the button's toggle slots do not run and send the state back to the
    // plots; a button already in that state is left alone.
    const QSignalBlocker quiet(button);
    button->setChecked(on);
}

void KROGui::setToolVisible(QWidget* button, bool visible)
{
    // A widget placed on a toolbar is shown or hidden through the action the toolbar holds for it;
    // a widget without one is set directly.
    const auto it = m_toolActions.find(button);
    if (it != m_toolActions.end())
        it->second->setVisible(visible);
    else if (button)
        button->setVisible(visible);
}

void KROGui::setGroupButton(BTNGRPCAT group, int exclusiveIndex, bool on)
{
    setButtonQuietly(m_btnGroups.button(group, exclusiveIndex), on);
}

void KROGui::showPlotToggles(Plotter* plot)
{
    if (!plot)
        return;
    // With no curves the line and point buttons are unchecked whatever allLinesShown or
    // allPointsShown report.
    const bool anyCurve = !plot->curves().empty();
    const Plotter::Switches s = plot->switches();
    setGroupButton(TOGGLE_GRID, 5, s.grid);
    setGroupButton(LOG_X, 5, s.logX);
    setGroupButton(LOG_Y, 5, s.logY);
    setGroupButton(POINTER_MODE, 2, s.readoutXY);
    setGroupButton(POINTER_MODE, 3, s.readoutDateY);
    setGroupButton(POINTER_MODE, 4, s.readoutDateXY);
    setGroupButton(CURVE_LINE, 5, anyCurve && plot->allLinesShown());
    setGroupButton(REDUCED_INTENSITY, 5, s.lineIntensity);
    setGroupButton(BAR_PLOT, 5, s.barMode);
    setGroupButton(DATA_POINTS, 5, anyCurve && plot->allPointsShown());
    setGroupButton(MJD_DATETIME, 5, s.dateTimeAxis);
}

void KROGui::on_plotterShown(Plotter* plot)
{
    if (!plot)
        return;
    showPlotToggles(plot);

    const Plotter::Switches s = plot->switches();
    setButtonQuietly(m_snapToBtn, s.snapToCurve);
    // Mouse modes 1, 2, 4 and 8 check crop, eraser, data selection and pan; any other value leaves
    // all four unchecked.
    setButtonQuietly(m_cropBtn, s.mouseMode == 1);
    setButtonQuietly(m_eraserBtn, s.mouseMode == 2);
    setButtonQuietly(m_dataSelBtn, s.mouseMode == 4);
    setButtonQuietly(m_panBtn, s.mouseMode == 8);
    // The zoom buttons follow the zoom history of the plot shown: the plot
    // announces changes of its own history only.
    on_showZoomBtns(ZOOM(plot->zoomState()));

    // The abort button follows the Allan deviation runs of the plot shown, so switching plots
    // shows or hides it.
    setToolVisible(m_abortBtn, plot->adevRunning());
    on_enableDateTimeAxisBtn(s.mjdInRange);

    // The Curve Identifier shows the panel of the plot shown.
    if (plot->curveIdPanel() && plot->curveIdPanel() != m_curveIdWidget) {
        // The earlier panel is taken out of the dock, hidden and given no parent, so it leaves the
        // dock's widget tree before the new plot's panel is put in.
        if (m_curveIdWidget && m_curveIdDock->widget() == m_curveIdWidget) {
            m_curveIdDock->setWidget(nullptr);
            m_curveIdWidget->hide();
            m_curveIdWidget->setParent(nullptr);
        }
        m_curveIdWidget = plot->curveIdPanel();
        m_curveIdDock->setWidget(m_curveIdWidget);
        m_curveIdWidget->show();
    }
}

void KROGui::on_plotterCleared(Plotter*)
{
    // Unlike setButtonQuietly, this setChecked emits the button's toggle signals.
    if (m_snapToBtn->isChecked())
        m_snapToBtn->setChecked(false);
}

void KROGui::on_adevstarted(const Plotter* const plot)
{
    // Only the active plot's runs change the button; a run of another plot is picked up by
    // on_plotterShown when that plot is shown.
    if (plot && plot == activePlotter())
        setToolVisible(m_abortBtn, true);
}

void KROGui::on_adevstopped(const Plotter* const plot)
{
    if (plot && plot == activePlotter())
        setToolVisible(m_abortBtn, false);
}

void KROGui::on_abortAdev()
{
    Plotter* plot = activePlotter();
    if (!plot)
        return;
    // The stop signal is emitted here after the runs are cancelled, which makes on_adevstopped
    // hide the abort button.
    plot->cancelAdevRuns();
    Q_EMIT plot->adevstopped(plot);
}

void KROGui::on_showZoomBtns(ZOOM state)
{
    // Both buttons show when either direction is open, and each is enabled on its own bit: with
    // only ZOOM_IN set, both are visible and zoom-out is disabled.
    const bool any = (state & (ZOOM_IN | ZOOM_OUT)) != 0;
    setToolVisible(m_zoomInBtn, any);
    setToolVisible(m_zoomOutBtn, any);
    m_zoomInBtn->setEnabled(state & ZOOM_IN);
    m_zoomOutBtn->setEnabled(state & ZOOM_OUT);
}

void KROGui::on_enableDateTimeAxisBtn(bool on)
{
    // The flag is kept because the button exists only once its toolbox page has been built;
    // fillToolboxPage applies it to a page built later.
    m_dateTimeButtonShown = on;
    if (CategoryButton* mjd = m_btnGroups.button(MJD_DATETIME, 5))
        mjd->setVisible(on);
}

void KROGui::exclusiveBtnToggle()
{
    QObject* source = sender();
    // The sender is the mode button just toggled; the other checked mode buttons are unchecked so
    // only one mouse mode stays on.
    for (CategoryButton* b : {m_cropBtn, m_eraserBtn, m_dataSelBtn, m_panBtn})
        if (b != source && b->isChecked())
            b->setChecked(false);  // reports its toggle, so the plots leave that mode
}

void KROGui::exclusiveBtnToggle(BTNGRPCAT group, bool on)
{
    if (group == NO_GROUP)
        exclusiveBtnToggle();
    else if (group == POINTER_MODE)
        setToolVisible(m_snapToBtn, on);
}

void KROGui::on_enabledebug(bool on)
{
    if (on) {
        m_consoleTabs->showTabBar(true);
        // The flag keeps the debug tab from being added twice and lets it be removed by its index
        // only when present.
        if (!m_debugPageAdded) {
            m_consoleTabs->addTab(m_debugConsole, tr("Debug Log"));
            m_debugPageAdded = true;
        }
        m_debugConsole->show();
    } else {
        if (m_debugPageAdded) {
            m_consoleTabs->removeTab(m_consoleTabs->indexOf(m_debugConsole));
            m_consoleTabs->showTabBar(false);
            m_debugPageAdded = false;
        }
        m_debugConsole->hide();
    }
}

void KROGui::on_viewmenu()
{
    // The menu is cleared and rebuilt on each call, so every check mark shows the visibility at
    // that moment.
    m_viewMenu->clear();
    auto addToggle = [&](QWidget* w, const QString& label) {
        QAction* a = m_viewMenu->addAction(label);
        a->setCheckable(true);
        a->setChecked(!w->isHidden());
        connect(a, &QAction::triggered, w, [w](bool on) { w->setVisible(on); });
        return a;
    };
    addToggle(m_toolbar, tr("Toolbar"));
    m_viewMenu->addSeparator();
    for (QDockWidget* dock : {m_toolsetsDock, m_dirBrowserDock, m_commandDock, m_curveIdDock}) {
        QAction* a = addToggle(dock, dock->windowTitle());
        // A panel whose content is not part of the program yet stays closed.
        a->setEnabled(dock->widget() != nullptr);
        // The browser hides itself on Escape inside its dock; showing the
        // dock shows it again.
        if (dock == m_dirBrowserDock && m_dirBrowser) {
            DirBrowser* browser = m_dirBrowser;
            // The browser entry is checked only when the dock and the browser are both shown,
            // since the browser can hide itself while its dock stays; checking it shows both.
            a->setChecked(!dock->isHidden() && !browser->isHidden());
            connect(a, &QAction::triggered, browser, [browser](bool on) {
                if (on)
                    browser->show();
            });
        }
    }
    m_viewMenu->addSeparator();
    addToggle(statusBar(), tr("Status bar"));

    // "Hide all panels" is offered while a recorded panel exists and any panel shows, and "Restore
    // panels" once none shows; with nothing recorded as shown neither is offered.
    bool anyRecorded = false, anyShown = false;
    for (const auto& [w, shown] : m_dockVisibility) {
        anyRecorded = anyRecorded || shown == 1;
        anyShown = anyShown || !w->isHidden();
    }
    if (anyRecorded) {
        m_viewMenu->addSeparator();
        if (anyShown)
            m_viewMenu->addAction(tr("Hide all panels"), this, &KROGui::hideAllDockables);
        else
            m_viewMenu->addAction(tr("Restore panels"), this, &KROGui::unhideDockables);
    }
}

void KROGui::showSaveDataPage()
{
    SaveGUI* page = saveDataPage();
    // Page 2 of the central stack is the save page; with no active plot it gets an empty colour
    // map.
    m_centralStack->setCurrentIndex(2);
    const Plotter* plot = activePlotter();
    page->setCurves(plot ? lineColorById(plot->curves()) : std::map<int, Rgb>{});
}

void KROGui::on_saveClose(bool save)
{
    setGroupButton(PAGE_TOGGLE, 0, false);
    m_centralStack->setCurrentIndex(0);
    // Events are processed so the switch back to the plot page is handled before the files are
    // written.
    QCoreApplication::processEvents();
    if (!save)
        return;
    if (Plotter* plot = activePlotter()) {
        try {
            SaveGUI* page = saveDataPage();
            plot->writeCurveFiles(page->styleFlags(), page->fileNames(), page->headerText());
        } catch (const std::exception& e) {
            // A failure while writing is reported in the console instead of leaving the slot as an
            // exception.
            say(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
        }
    }
}
