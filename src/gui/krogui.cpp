// Construction of the main window, its keys, the about box and destruction.
#include "gui/krogui.h"

#include "base/dirbrowser.h"
#include "command/commandedit.h"
#include "command/commandhelp.h"
#include "core/appfolders.h"
#include "core/keptscripts.h"
#include "core/messages.h"
#include "core/mjd.h"
#include "core/ownfiles.h"
#include "core/settingranges.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "platform/embeddedimages.h"
#include "gui/quickstartguide.h"
#include "gui/toolboxcategories.h"
#include "gui/startup.h"
#include "importsetup/regexbuilder.h"
#include "miscio/miscio.h"
#include "miscio/webfetch.h"
#include "platform/prompter.h"
#include "platform/toolwindow.h"
#include "plot/actionlabel.h"
#include "plot/plotter.h"
#include "plot/rotlabel.h"
#include "tabs/plotterctrl.h"
#include "tabs/plotterquad.h"
#include "tabs/progressbar.h"
#include "tabs/savegui.h"
#include "platform/tabwidgetex.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>

#include <csignal>
#include <cstdio>

// The window is built in a fixed order. The status bar comes first and the toolbar second because
// buildCentralStack hands m_progressBar and m_undoBtn to PlotterCtrl. The docks come before
// connectPlotTabs and connectConsole because those connect to m_console and m_debugConsole.
// Console messages appear only after buildDocks, since say writes to m_console.
KROGui::KROGui(const QStringList& arguments, QWidget* parent) : QMainWindow(parent)
{
    // The many settings the window's parts read come from one open store.
    const SettingsSession settingsRead;
    // The first command: relative time stamps, parsed options, working folder.
    QStringList args = arguments;
    kro::expandNowArguments(args, currentMjdHighRes());
    kro::StartupCommand start = kro::buildStartupCommand(args);
    m_startOptions = start.options;
    m_workingDir = start.workingDir;
    // Exactly one of m_startupCommand and m_startupError is filled, chosen by submits(). Both are
    // acted on only at the end of the constructor, once the console and all its connections exist.
    if (start.submits())
        m_startupCommand = start.text;
    else
        m_startupError = start.error;

    kro::printProgressWord("\nkrogui");
    m_version = getVersion();
    m_buildDate = getBuildDate();
    setObjectName(QStringLiteral("KROGui"));
    setWindowTitle(tr("KRO - %1").arg(m_version));
    setWindowIcon(embeddedIconWhenShown(QStringLiteral("kro.png")));
    // The window was made in the font of before; its parts are made in this
    // one at once, not a pass of the event loop later (a layout kept before
    // that would hold sizes measured in the old font).
    QApplication::setFont(QFont(QStringLiteral("Times"), 12));
    QCoreApplication::sendPostedEvents(this, QEvent::ApplicationFontChange);

    // Every window of the program opens inside the screen, however small.
    qApp->installEventFilter(new kro::ScreenFit(this));

    buildStatusBar();
    buildToolbar();
    buildDocks();
    buildCentralStack();
    connectPlotTabs();
    buildInstrumentPanel();
    connectConsole();
    buildMenus();

    // A settings store that cannot be written is said once on the console.
    setSettingsFailureReport([this](const QString& message) { say(message); });
    sayKeptScripts();
    // What the start found in the settings files, and the numbers and flags
    // of the store that cannot be used (read as their defaults).
    for (const QString& notice : kro::takeSettingsFileNotices())
        say(notice);
    {
        // The store is owned by the block and released at its end. With fallbacks off, QSettings
        // reads only this store's own location, so values found in broader scopes do not take part
        // in the check.
        const auto stored = kro::platform::openProgramSettings();
        stored->setFallbacksEnabled(false);
        if (const QString notice = unusableSettingsNotice(*stored); !notice.isEmpty())
            say(notice);
    }
    sayOwnFilesProblems();
    // Written only when the setting does not already read true, so a start where it is already set
    // writes nothing.
    if (!readSettingBool(QStringLiteral("doduvurede"), false))
        writeBoolSetting(QStringLiteral("doduvurede"), true);

    // qOverload picks the (BTNGRPCAT, bool) overload, because exclusiveBtnToggle is overloaded;
    // the toolbar's mode buttons use the one with no arguments.
    connect(&m_btnGroups, &MutexBtnGroupHandler::btnToggled, this,
            qOverload<BTNGRPCAT, bool>(&KROGui::exclusiveBtnToggle));
    statusBarMessage(0, tr("Welcome to KRO!"), 8);

    setCurrentPath(m_workingDir);
    setVerboseFlag(m_startOptions.verbose);
    // The layout is restored only once the toolbar and every dock exist. In compact mode the docks
    // are then hidden for this run.
    restoreLayout(m_startOptions.width, m_startOptions.height);
    if (m_startOptions.compact)
        hideAllDockables();

    if (readSettingBool(QStringLiteral("quickstart"), true)) {
        // The guide has the window as parent. The destructor deletes it through m_quickStart.
        m_quickStart = new QuickStartGuide(this);
        m_quickStart->show();
    }

    if (!m_startupError.isEmpty())
        say(tr("Start-up arguments ignored: %1").arg(m_startupError));
    // The startup command runs last, when every connection from the console to the window and to
    // the plots is in place. It is given the parsed words and the script-call flag from the start
    // command.
    if (!m_startupCommand.isEmpty())
        m_console->commandOfWords(m_startupCommand, start.words, start.scriptCall);
}

KROGui::~KROGui()
{
    // Cleared first, so no settings failure during teardown is sent to say while the window and
    // its console are going.
    setSettingsFailureReport(nullptr);
    // The instrument panel and the web-fetch window close their links
    // before the plot tabs go; the web-fetch window writes its history.
    m_miscio.reset();
    m_webFetch.reset();
    // Loads end before the window's parts go: a loader posts its progress to
    // the status bar's progress bar, which may be deleted before the tabs.
    if (m_plotterCtrl)
        m_plotterCtrl->stopLoaders();
    // Written as the window goes: the log is left to say why it failed.
    QString why;
    // settleSideDocks runs only when m_layoutAtClose holds nothing.
    if (m_layoutAtClose.isEmpty())
        settleSideDocks();
    // Skipped in compact mode and when m_keepLayoutFile is set. On failure, writeLayout fills why,
    // and the message goes to stderr together with the layout file's path.
    if (!m_startOptions.compact && !m_keepLayoutFile && !writeLayout(&why))
        std::fprintf(stderr, "kro: the window layout could not be saved to %s (%s)\n", qPrintable(dockFilePath()),
                     qPrintable(why));
    delete m_quickStart.data();
    // The script editor asks about unsaved scripts while the window still stands.
    delete m_scriptEditor.data();
    // The curve identifier panel belongs to its plot; give it back before
    // the dock goes.
    if (m_curveIdWidget && m_curveIdDock && m_curveIdDock->widget() == m_curveIdWidget) {
        // Taking the panel out of the dock and then away from its Qt parent keeps it alive when
        // the dock is deleted together with the window.
        m_curveIdDock->setWidget(nullptr);
        m_curveIdWidget->setParent(nullptr);
    }
    delete m_regexTool;
}

// ------------------------------------------------------------ construction

void KROGui::buildStatusBar()
{
    // Created here so that buildCentralStack can pass it to PlotterCtrl; it starts hidden (see
    // below).
    m_progressBar = new ProgressBar(this);
    m_msgTimer = new QTimer(this);
    m_rightTimer = new QTimer(this);
    m_msgLabel = new QLabel(this);
    m_rightLabel = new QLabel(this);
    // Status messages carry file and curve names and hosts' messages.
    m_msgLabel->setTextFormat(Qt::PlainText);
    m_rightLabel->setTextFormat(Qt::PlainText);
    // The message label has a fixed 200 pixels and stretch 1, and the progress bar stretch 2. The
    // right label is permanent, so it stays at the far right.
    m_msgLabel->setFixedWidth(200);
    statusBar()->addWidget(m_msgLabel, 1);
    statusBar()->addWidget(m_progressBar, 2);
    statusBar()->addPermanentWidget(m_rightLabel, 0);
    m_progressBar->hide();
    // Entered in m_dockVisibility with the value 2, as the toolbar and each dock are.
    m_dockVisibility[statusBar()] = 2;
}

void KROGui::buildToolbar()
{
    m_toolbar = addToolBar(tr("Plotter Tools"));
    m_toolbar->setObjectName(QStringLiteral("Plotter Tools"));
    m_toolbar->setMovable(true);
    m_toolbar->setIconSize(QSize(22, 22));
    // add makes one CategoryButton and sets its tooltip, embedded icon, auto-raise and
    // checkability. It names the button after the icon file without its extension, so "2sigma.png"
    // becomes "2sigma". It keeps the QAction returned by addWidget in m_toolActions, because a
    // button in a toolbar is shown and hidden through that action.
    auto add = [&](const QString& tip, const char* icon, bool toggle) {
        auto* b = new CategoryButton(m_toolbar, 5);
        b->setToolTip(tip);
        b->setIcon(embeddedIcon(QString::fromLatin1(icon)));
        b->setAutoRaise(true);
        b->setCheckable(toggle);
        b->setObjectName(QString::fromLatin1(icon).section(QLatin1Char('.'), 0, 0));
        m_toolActions[b] = m_toolbar->addWidget(b);
        return b;
    };

    m_cacheBtn = add(tr("This button allows you to cache the current data set,\nor retrieve the previous cache. KRO "
                        "automatically caches\nthe first data set(s) plotted on cleared plotters, and\nnew sets which "
                        "completely replace existing sets."),
                     "cache.png", false);
    connect(m_cacheBtn, &QToolButton::clicked, this, &KROGui::cacheReq);
    auto* stats = add(tr("Show data statistics. If multiple data sets exist,\nsuccessive clicks of this button cycles "
                         "through each plot."),
                      "stats.png", false);
    connect(stats, &QToolButton::clicked, this, &KROGui::on_stats);
    m_trimBtn = add(tr("Trim data outliers. If multiple data sets exist, the data sets may\nbe operated on "
                       "independently or treated as a concatenated set."),
                    "2sigma.png", false);
    connect(m_trimBtn, &QToolButton::clicked, this, &KROGui::trimReq);
    m_toolbar->addSeparator();

    // Created with no tooltip; showSyncMode is called at once. Its slot is connected to pressed,
    // not clicked, so it runs on mouse press.
    m_syncBtn = add(QString(), "sync_off.png", false);
    showSyncMode();
    connect(m_syncBtn, &QToolButton::pressed, this, &KROGui::on_syncmode);
    m_cropBtn = add(tr("This button toggles the crop mode on/off enabling you\nto discard data outside the "
                       "rubberband. It may be useful\nto set the cache prior to using this function."),
                    "crop.png", true);
    m_eraserBtn = add(tr("This button toggles the erase mode on/off enabling you\nto discard data inside the "
                         "rubberband. It may be useful\nto set the cache prior to using this function."),
                      "eraser.png", true);
    m_dataSelBtn = add(tr("This button allows you to move a selection of data\nto its own curve."), "datasel.png", true);
    m_panBtn = add(tr("This button toggles pan mode on/off.\nWhen enabled, use the mouse to \"grab\"\nthe plot to "
                      "scroll through your data."),
                   "pan_grab.png", true);
    // The four mode buttons are checkable. Each press goes to the exclusiveBtnToggle with no
    // arguments, and toggled carries the new state to the mode's own slot. Qt emits pressed on
    // mouse press and toggled on release, so the press handler runs first.
    for (CategoryButton* b : {m_cropBtn, m_eraserBtn, m_dataSelBtn, m_panBtn})
        connect(b, &QToolButton::pressed, this, qOverload<>(&KROGui::exclusiveBtnToggle));
    connect(m_cropBtn, &QToolButton::toggled, this, &KROGui::on_setCrop);
    connect(m_eraserBtn, &QToolButton::toggled, this, &KROGui::on_setEraser);
    connect(m_dataSelBtn, &QToolButton::toggled, this, &KROGui::on_setDataSel);
    connect(m_panBtn, &QToolButton::toggled, this, &KROGui::on_setPan);
    m_toolbar->addSeparator();

    m_undoBtn = add(tr("Click this button to undo the last executed data operation.\nFor example, this will undo "
                       "smoothing, fit removals, etc, but\nnot marker placements, label changes, etc."),
                    "undo.png", false);
    // Undo starts disabled. This same button is handed to PlotterCtrl in buildCentralStack.
    m_undoBtn->setEnabled(false);
    connect(m_undoBtn, &QToolButton::clicked, this, &KROGui::on_undo);
    m_snapToBtn = add(tr("This button allows you enable the Snap-to mouse pointers.\nIf more than one curve is "
                         "plotted, a list is presented to\nchoose the focus curve."),
                      "snapto.png", true);
    connect(m_snapToBtn, &QToolButton::toggled, this, &KROGui::on_snapTo);
    m_toolbar->addSeparator();

    auto* rescale = add(tr("Re-zooms the plot to full scale,\nor to the fixed domain/range settings."), "rescale.png",
                        false);
    connect(rescale, &QToolButton::clicked, this, &KROGui::on_autoScale);
    m_zoomInBtn = add(tr("Click and draw a rubberband to zoom in"), "zoomin.png", false);
    connect(m_zoomInBtn, &QToolButton::clicked, this, &KROGui::zoomInClicked);
    m_zoomOutBtn = add(tr("Click to zoom out to the previous zoom settings"), "zoomout.png", false);
    connect(m_zoomOutBtn, &QToolButton::clicked, this, &KROGui::zoomOutClicked);
    m_abortBtn = add(tr("Abort Allan Deviation computation"), "kill.png", false);
    connect(m_abortBtn, &QToolButton::clicked, this, &KROGui::on_abortAdev);

    // Buttons hidden until the plots ask for them. A button inside a tool
    // bar is shown and hidden through its action.
    for (CategoryButton* b : {m_snapToBtn, m_zoomInBtn, m_zoomOutBtn, m_abortBtn})
        setToolVisible(b, false);
    m_dockVisibility[m_toolbar] = 2;
}

void KROGui::buildDocks()
{
    // makeDock also uses the caption as the dock's object name. Every dock may be closed, moved
    // and floated, and each is entered in m_dockVisibility with 2.
    auto makeDock = [&](const QString& caption, Qt::DockWidgetAreas allowed) {
        auto* dock = new QDockWidget(caption, this);
        dock->setObjectName(caption);
        dock->setAllowedAreas(allowed);
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        m_dockVisibility[dock] = 2;
        return dock;
    };

    // Toolsets: one toolbox page per category.
    m_toolsetsDock = makeDock(tr("Toolsets"), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // The toolbox scrolls as a whole when the dock is shorter than its page
    // titles, so it never holds the window's height up.
    auto* toolboxArea = new QScrollArea(m_toolsetsDock);
    toolboxArea->setFrameShape(QFrame::NoFrame);
    toolboxArea->setWidgetResizable(true);
    // With horizontal scrolling off, the toolbox takes the dock's width, and only vertical
    // scrolling remains.
    toolboxArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_toolbox = new QToolBox(toolboxArea);
    toolboxArea->setWidget(m_toolbox);
    m_toolsetsDock->setWidget(toolboxArea);
    addDockWidget(Qt::RightDockWidgetArea, m_toolsetsDock);
    buildToolboxPages();

    // Directory Browser: the browser in the working directory, detail view,
    // several files selectable; what the user opens there comes here.
    m_dirBrowserDock = makeDock(tr("Directory Browser"), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // The browser opens in m_workingDir, which the constructor took from the start command before
    // calling buildDocks. It is made without a parent and then reparented into the dock.
    m_dirBrowser = new DirBrowser(m_workingDir);
    m_dirBrowser->setMode(DirBrowser::ExistingFiles);
    m_dirBrowser->setModal(false);
    m_dirBrowser->setSizeGripEnabled(false);
    m_dirBrowser->setViewMode(DirBrowser::Detail);
    m_dirBrowser->reparent(m_dirBrowserDock, Qt::Widget, QPoint(), false);
    m_dirBrowser->installEventFilter(this);
    connect(m_dirBrowser, &DirBrowser::fileSelected, this, &KROGui::on_fileSelected);
    connect(m_dirBrowser, &DirBrowser::dirEntered, this, &KROGui::setCurrentPath);
    connect(m_dirBrowser, &DirBrowser::fileEditRequest, this, &KROGui::on_kroscriptEdit);
    connect(m_dirBrowser, &DirBrowser::fileViewRequest, this, &KROGui::on_datafileView);
    m_dirBrowserDock->setWidget(m_dirBrowser);
    addDockWidget(Qt::LeftDockWidgetArea, m_dirBrowserDock);
    // Escape hides the browser: its whole dock goes with it, and comes back
    // at the width it had.
    connect(m_dirBrowser, &QDialog::rejected, this, &KROGui::closeBrowserDock);
    // The two side docks are watched for Resize, to remember widths the user drags, and the
    // browser dock also for Show. Key presses on every watched object go through the F1 and F2
    // handling in eventFilter.
    m_dirBrowserDock->installEventFilter(this);
    m_toolsetsDock->installEventFilter(this);

    // Command Window: the console and, in debug mode, the debug log.
    m_commandDock = makeDock(tr("Command Window"),
                             Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    m_consoleTabs = new TabWidgetEx(m_commandDock, 0);
    m_consoleTabs->setTabPosition(QTabWidget::South);
    const QString dashes = QStringLiteral("-----------------------------\n");
    m_console = new CommandEdit(QStringLiteral("Command Window\n") + dashes, m_consoleTabs);
    m_console->setConsoleKind(CommandEdit::CommandConsole);
    m_debugConsole = new CommandEdit(tr("Debug Window\n%1").arg(dashes), m_consoleTabs);
    m_debugConsole->setConsoleKind(CommandEdit::DebugConsole);
    // The debug console is created hidden and is not added as a tab here. With the single Command
    // tab, the tab bar is hidden.
    m_debugConsole->hide();
    m_consoleTabs->addTab(m_console, tr("Command"));
    m_consoleTabs->showTabBar(false);
    m_commandDock->setWidget(m_consoleTabs);
    addDockWidget(Qt::BottomDockWidgetArea, m_commandDock);
    m_console->installEventFilter(this);
    m_debugConsole->installEventFilter(this);

    // Curve Identifier: floating and closed; it shows the current plot's panel.
    m_curveIdDock = makeDock(tr("Curve Identifier"), Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, m_curveIdDock);
    // Added to the bottom area, then floated and hidden. It has no widget of its own at this
    // point.
    m_curveIdDock->setFloating(true);
    m_curveIdDock->hide();
}

void KROGui::buildCentralStack()
{
    m_centralStack = new QStackedWidget(this);
    m_plotterCtrl = new PlotterCtrl(this, m_progressBar, m_undoBtn);
    // Page 1 the default-settings page, page 2 the save-data page: most runs
    // never show them, so each is built when it is first asked for or shown
    // and holds an empty place until then.
    m_centralStack->addWidget(m_plotterCtrl);
    m_centralStack->addWidget(new QWidget(m_centralStack));
    m_centralStack->addWidget(new QWidget(m_centralStack));
    m_centralStack->setCurrentIndex(0);
    // Showing index 1 or 2 builds the real page the first time. Later switches find the member
    // already set, and the accessor just returns it.
    connect(m_centralStack, &QStackedWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            settingsPage();
        else if (index == 2)
            saveDataPage();
    });
    setCentralWidget(m_centralStack);
}

// Swaps the placeholder at index for page without moving the other pages. For example, with index
// 1: inserting at 1 pushes the placeholder to 2, and removing it brings the count back to 3. shown
// is read before the swap, because removing the current widget changes the current index; it is
// set back afterwards.
void KROGui::placeCentralPage(int index, QWidget* page)
{
    QWidget* place = m_centralStack->widget(index);
    const bool shown = m_centralStack->currentIndex() == index;
    m_centralStack->insertWidget(index, page);
    m_centralStack->removeWidget(place);
    delete place;
    if (shown)
        m_centralStack->setCurrentIndex(index);
}

KROSettingsGUI* KROGui::settingsPage()
{
    // Built at most once. The first call from anywhere, not only from showing page 1, puts the
    // real page in place.
    if (!m_settingsPage) {
        m_settingsPage = new KROSettingsGUI(m_centralStack, this);
        connect(m_settingsPage, &KROSettingsGUI::saved, this, &KROGui::on_optionSaved);
        placeCentralPage(1, m_settingsPage);
    }
    return m_settingsPage;
}

SaveGUI* KROGui::saveDataPage()
{
    if (!m_saveData) {
        m_saveData = new SaveGUI(m_centralStack);
        // qOverload<bool> picks the bool overload of on_saveClose.
        connect(m_saveData, &SaveGUI::closeClicked, this, qOverload<bool>(&KROGui::on_saveClose));
        placeCentralPage(2, m_saveData);
    }
    return m_saveData;
}

void KROGui::connectPlotTabs()
{
    PlotterCtrl* c = m_plotterCtrl;
    connect(this, &KROGui::zoomInClicked, c, &PlotterCtrl::on_zoomInClicked);
    connect(this, &KROGui::zoomOutClicked, c, &PlotterCtrl::on_zoomOutClicked);
    connect(c, &PlotterCtrl::adevstarted, this, &KROGui::on_adevstarted);
    connect(c, &PlotterCtrl::adevstopped, this, &KROGui::on_adevstopped);
    // m_console is the context object, so the connection is dropped if the console is deleted.
    // Each command from the plot control goes to the console with the flag true.
    connect(c, &PlotterCtrl::command, m_console, [this](const QString& text) { m_console->command(text, true); });
    connect(c, &PlotterCtrl::debugmsg, m_debugConsole, &CommandEdit::transcript);
    // The plot control's exit closes the window, the same way the Exit menu does, so closeEvent's
    // checks still run.
    connect(c, &PlotterCtrl::exit, this, &QWidget::close);
    connect(c, &PlotterCtrl::kroscript, this, qOverload<const QString&>(&KROGui::on_kroscript));
    connect(c, &PlotterCtrl::kroscriptWords, this, &KROGui::on_kroscriptWords);
    connect(c, &PlotterCtrl::mjdInRange, this, &KROGui::on_enableDateTimeAxisBtn);
    connect(c, &PlotterCtrl::mousePanEvent, this, &KROGui::on_synchronizePan);
    connect(c, &PlotterCtrl::plotterCleared, this, &KROGui::on_plotterCleared);
    connect(c, &PlotterCtrl::plotterRateUpdate, this, &KROGui::on_plotterRateUpdate);
    connect(c, &PlotterCtrl::plotterShown, this, &KROGui::on_plotterShown);
    connect(c, &PlotterCtrl::screenShotReq, this, &KROGui::on_plotCommandScreenShot);
    connect(c, &PlotterCtrl::transcript, m_console, &CommandEdit::transcript);
    connect(c, &PlotterCtrl::verbose, this, &KROGui::verbose);
    connect(c, &PlotterCtrl::zoomBtnState, this, &KROGui::on_showZoomBtns);
}

void KROGui::connectConsole()
{
    CommandEdit* e = m_console;
    PlotterCtrl* c = m_plotterCtrl;
    connect(e, &CommandEdit::cache, this, &KROGui::on_cacheReq);
    connect(e, &CommandEdit::cd, this, [this](const QString& p) { setCurrentPath(p); });
    connect(e, &CommandEdit::clearplot, this, &KROGui::on_clear);
    connect(e, &CommandEdit::debug, this, &KROGui::on_enabledebug);
    connect(e, &CommandEdit::exit, this, &QWidget::close);
    connect(e, &CommandEdit::pwd, this, &KROGui::on_showDir);
    connect(e, &CommandEdit::scriptItem, this, &KROGui::on_enqueueScriptItem);
    // The overload with no arguments runs the script the console has ready. The QString overload,
    // connected below, takes a named script.
    connect(e, &CommandEdit::scriptReady, this, qOverload<>(&KROGui::on_kroscript));
    connect(e, &CommandEdit::closeall, c, &PlotterCtrl::on_closeAll);
    connect(e, &CommandEdit::closetab, c, qOverload<const QString&>(&PlotterCtrl::on_closeTab));
    connect(e, &CommandEdit::kroplot, c, &PlotterCtrl::on_kroplot);
    connect(e, &CommandEdit::kroplotWords, c, &PlotterCtrl::on_kroplotWords);
    connect(e, &CommandEdit::newtab, c, &PlotterCtrl::on_newTab);
    connect(e, &CommandEdit::tablabel, c, &PlotterCtrl::on_setTabLabel);
    connect(e, &CommandEdit::usingtab, c, &PlotterCtrl::on_usingTab);
    connect(e, &CommandEdit::copycurves, c, &PlotterCtrl::on_copycommand);
    connect(e, &CommandEdit::movecurves, c, &PlotterCtrl::on_movecommand);

    // Every other command X goes to the slot on_X.
    connect(e, &CommandEdit::addhmarker, this, &KROGui::on_addhmarker);
    connect(e, &CommandEdit::adddmarker, this, &KROGui::on_adddmarker);
    connect(e, &CommandEdit::addmult, this, &KROGui::on_addmult);
    connect(e, &CommandEdit::addvmarker, this, &KROGui::on_addvmarker);
    connect(e, &CommandEdit::bar, this, &KROGui::on_bar);
    connect(e, &CommandEdit::barfloor, this, &KROGui::on_barfloor);
    connect(e, &CommandEdit::cmdExecuted, this, &KROGui::on_cmdExecuted);
    connect(e, &CommandEdit::crop, this, &KROGui::on_crop);
    connect(e, &CommandEdit::csum, this, &KROGui::on_csum);
    connect(e, &CommandEdit::differentiate, this, &KROGui::on_differentiate);
    connect(e, &CommandEdit::exec, this, &KROGui::on_exec);
    connect(e, &CommandEdit::expr, this, &KROGui::on_expr);
    connect(e, &CommandEdit::kroscript, this, qOverload<const QString&>(&KROGui::on_kroscript));
    connect(e, &CommandEdit::kroscriptWords, this, &KROGui::on_kroscriptWords);
    connect(e, &CommandEdit::footnote, this, &KROGui::on_footnote);
    connect(e, &CommandEdit::function, this, &KROGui::on_function);
    connect(e, &CommandEdit::gran, this, &KROGui::on_gran);
    connect(e, &CommandEdit::grid, this, &KROGui::on_grid);
    connect(e, &CommandEdit::layout, this, &KROGui::on_layout);
    connect(e, &CommandEdit::legend, this, &KROGui::on_legend);
    connect(e, &CommandEdit::legendpos, this, &KROGui::on_legendpos);
    connect(e, &CommandEdit::lines, this, &KROGui::on_lines);
    connect(e, &CommandEdit::linewidth, this, &KROGui::on_linewidth);
    connect(e, &CommandEdit::link, this, &KROGui::on_link);
    connect(e, &CommandEdit::loaddevices, this, &KROGui::on_loaddevices);
    connect(e, &CommandEdit::ls, this, &KROGui::on_ls);
    connect(e, &CommandEdit::mean, this, &KROGui::on_mean);
    connect(e, &CommandEdit::meanaggr, this, &KROGui::on_meanaggr);
    connect(e, &CommandEdit::ndiff, this, &KROGui::on_ndiff);
    connect(e, &CommandEdit::norm, this, &KROGui::on_norm);
    connect(e, &CommandEdit::pntrad, this, &KROGui::on_pntrad);
    connect(e, &CommandEdit::pnts, this, &KROGui::on_pnts);
    connect(e, &CommandEdit::poly, this, &KROGui::on_poly);
    connect(e, &CommandEdit::removeCurves, this, &KROGui::on_removeCurves);
    connect(e, &CommandEdit::removeMarkers, this, &KROGui::on_removeMarkers);
    connect(e, &CommandEdit::rescale, this, &KROGui::on_rescale);
    connect(e, &CommandEdit::rotl, this, &KROGui::on_rotl);
    connect(e, &CommandEdit::rotr, this, &KROGui::on_rotr);
    connect(e, &CommandEdit::smooth, this, &KROGui::on_smooth);
    connect(e, &CommandEdit::sort, this, &KROGui::on_sort);
    connect(e, &CommandEdit::span, this, &KROGui::on_span);
    connect(e, &CommandEdit::stats, this, &KROGui::on_stats);
    connect(e, &CommandEdit::title, this, &KROGui::on_title);
    connect(e, &CommandEdit::undo, this, &KROGui::on_undo);
    connect(e, &CommandEdit::unwrap, this, &KROGui::on_unwrap);
    connect(e, &CommandEdit::verbosestate, this, &KROGui::on_verbosestate);
    connect(e, &CommandEdit::xlabel, this, &KROGui::on_xlabel);
    connect(e, &CommandEdit::ylabel, this, &KROGui::on_ylabel);
}

void KROGui::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    // The shortcut text goes through tr, so a translation can change the key.
    QAction* workspace = file->addAction(tr("Workspace &Directory"), this, &KROGui::setWorkspacePath);
    workspace->setShortcut(QKeySequence(tr("Ctrl+D")));
    QAction* exit = file->addAction(tr("&Exit"), this, &QWidget::close);
    exit->setShortcut(QKeySequence(tr("Ctrl+Q")));

    m_viewMenu = menuBar()->addMenu(tr("&View"));
    connect(m_viewMenu, &QMenu::aboutToShow, this, &KROGui::on_viewmenu);

    // The Command Window by key from anywhere in the window: the console
    // keeps Tab for completing file names, so Tab alone cannot leave it.
    auto* toConsole = new QAction(tr("Command Window"), this);
    toConsole->setObjectName(QStringLiteral("commandWindowKey"));
    toConsole->setShortcut(QKeySequence(QString::fromLatin1(kCommandWindowKey)));
    // A window shortcut fires while focus is anywhere in this window, including inside the
    // console, which keeps Tab for itself.
    toConsole->setShortcutContext(Qt::WindowShortcut);
    connect(toConsole, &QAction::triggered, this, &KROGui::focusCommandWindow);
    // Added to the window itself, not to a menu; an action must belong to a widget for its
    // shortcut to work.
    addAction(toConsole);

    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    tools->addAction(tr("KroScript Editor"), this, &KROGui::on_showKRSEditor);
    tools->addAction(tr("Device Interface"), this, &KROGui::on_showmiscio);
    tools->addAction(tr("Web Interface"), this, &KROGui::on_showwget);
    tools->addAction(tr("Regex Testing"), this, &KROGui::on_regextest);

    QMenu* info = menuBar()->addMenu(tr("&Info"));
    info->addAction(tr("About"), this, &KROGui::about);
}

// ------------------------------------------------------------ keys

void KROGui::focusCommandWindow()
{
    // show and raise bring the dock back when it is closed or tabbed behind another dock. A
    // floating dock is a window of its own, so it is activated before the console takes focus.
    m_commandDock->show();
    m_commandDock->raise();
    if (m_commandDock->isFloating())
        m_commandDock->activateWindow();
    // The Command tab is selected in case the debug tab is current.
    m_consoleTabs->setCurrentWidget(m_console);
    m_console->setFocus(Qt::ShortcutFocusReason);
}

bool KROGui::focusNextPrevChild(bool next)
{
    // Tab goes from the plot to the Command Window, and Shift+Tab from the
    // Command Window back to the plot; elsewhere the usual order holds.
    QWidget* focus = QApplication::focusWidget();
    Plotter* plot = activePlotter();
    // Both jumps apply only while the target is visible. Returning true tells Qt focus has moved
    // and skips the default chain.
    if (next && plot && focus == plot && m_console->isVisible()) {
        m_console->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (!next && focus == m_console && plot && plot->isVisible()) {
        plot->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return QMainWindow::focusNextPrevChild(next);
}

bool KROGui::eventFilter(QObject* watched, QEvent* event)
{
    // A side dock resized while the window keeps its width: the user
    // dragged a separator, and the dock keeps the width chosen.
    if (event->type() == QEvent::Resize && (watched == m_toolsetsDock || watched == m_dirBrowserDock) &&
        m_trackDockWidths && !m_fittingDocks && width() == m_settledWidth)
        rememberSideDockWidths();
    if (watched == m_dirBrowserDock && event->type() == QEvent::Show)
        QTimer::singleShot(0, this, &KROGui::reopenBrowserDock);
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // F1 and F2 are taken here for every watched object, so the consoles and the browser never
    // receive them.
    if (key == Qt::Key_F1) {
        toggleFullScreenPanels();
        return true;
    }
    if (key == Qt::Key_F2) {
        // Calls cycleCurveColors on each target plot: every plot of the current quad when sync
        // mode is on, otherwise only the active plot.
        applyToPlotters([](Plotter* p) { p->cycleCurveColors(); });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void KROGui::toggleFullScreenPanels()
{
    // The full-screen state picks the direction. In full screen the panels come back and the
    // window returns to normal; otherwise the panels are hidden and the window goes full screen.
    if (isFullScreen()) {
        unhideDockables();
        showNormal();
    } else {
        hideAllDockables();
        showFullScreen();
    }
}

void KROGui::keyPressEvent(QKeyEvent* event)
{
    // F1 from a widget that leaves it to the window (the plot, also in full
    // screen, where the consoles are hidden with the other panels) hides or
    // restores the panels as from the consoles.
    if (event->key() == Qt::Key_F1) {
        toggleFullScreenPanels();
        // Accepting the event stops it from going on to the base class and the parent.
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void KROGui::closeEvent(QCloseEvent* event)
{
    // A script the user chose to save and that was not saved keeps the
    // program open, its text in the editor.
    if (!m_endingFromOutside && m_scriptEditor && !m_scriptEditor->askToSaveAll()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // Only an accepted close records the layout, sets m_closed and emits closed. An ignored close
    // changes none of them.
    if (event->isAccepted()) {
        // The layout as the user leaves it: quitting closes the floating
        // docks too before the window goes.
        recordLayout();
        m_closed = true;
        Q_EMIT closed();
    }
}

void KROGui::endFromOutside(int signalNumber)
{
    // Guards against re-entry: a second signal while the window is already ending does nothing.
    if (m_endingFromOutside)
        return;
    m_endingFromOutside = true;
    // SIGHUP maps to HungUp and SIGINT to Interrupted; any other number, such as SIGTERM, maps to
    // Terminated.
    if (m_scriptEditor)
        m_scriptEditor->keepAllUnsaved(signalNumber == SIGHUP   ? kro::AbruptEnd::HungUp
                                       : signalNumber == SIGINT ? kro::AbruptEnd::Interrupted
                                                                : kro::AbruptEnd::Terminated);
    // close goes through closeEvent, which now skips the question about unsaved scripts.
    close();
}

void KROGui::sayKeptScripts()
{
    std::vector<kro::KeptRecordsLeftOut> leftOut;
    // The call fills leftOut with each record that held more scripts than a start reads. Those get
    // their own notices after the loop.
    for (const kro::KeptRecord& kept : kro::takeKeptScriptRecords(kro::keptScriptFolders(), &leftOut)) {
        QString when;
        switch (kept.why) {
        case kro::AbruptEnd::DisplayLost: when = tr("when the program lost its display"); break;
        case kro::AbruptEnd::HungUp: when = tr("when the program was ended by SIGHUP"); break;
        case kro::AbruptEnd::Interrupted: when = tr("when the program was ended by Ctrl+C (SIGINT)"); break;
        case kro::AbruptEnd::Terminated: when = tr("when the program was ended by SIGTERM"); break;
        }
        // The path goes on a line of its own, whole (to be copied), under
        // the sentence.
        if (kept.path.isEmpty())
            say(tr("Warning: The script %1 was not saved %2.\nIts text could not be kept (%3).")
                    .arg(kept.label, when, kept.error));
        else
            say(tr("Warning: The script %1 was not saved %2.\nIts text was kept in\n%3")
                    .arg(kept.label, when, kept.path));
    }
    for (const kro::KeptRecordsLeftOut& left : leftOut)
        sayOwnFileNotice(tr("Warning: The record of unsaved scripts\n%1\nholds more than a start reads (%2 scripts): the %3 "
               "after those listed were not read.\nThe record was kept as\n%4")
                .arg(left.record)
                .arg(kro::kMaxKeptRecords)
                .arg(kro::counted(left.bytes, "byte", "bytes"), left.keptAs));
}

void KROGui::sayOwnFileNotice(const QString& notice)
{
    // Notices about the program's own files go to the console and to the terminal.
    say(notice);
    kro::sayOnTerminal(notice);
}

void KROGui::sayOwnFilesProblems()
{
    const QString appFolder = getAppPath();
    const QString problem = kro::appFolderProblem(appFolder);
    if (!problem.isEmpty())
        sayOwnFileNotice(tr("Warning: The application folder (the setting \"apppath\")\n%1\ncannot be used: %2.\nThe command "
               "history, the window layout and the other files kept there %3.")
                .arg(appFolder, problem,
                     kro::appFilePath(QString()).isEmpty() ? tr("are neither read nor saved, there or anywhere else")
                                                           : tr("may be read but not saved")));
    // Each console reports its own history notice, if it has one.
    for (const CommandEdit* console : {m_console, m_debugConsole})
        if (const QString notice = console->historyNotice(); !notice.isEmpty())
            sayOwnFileNotice(notice);
}

// ------------------------------------------------------------ about and options

void KROGui::about()
{
    // The version and the trimmed build date are HTML-escaped, because the box shows rich text.
    kro::prompter().information(this, tr("KRO Contact Information"),
                                tr("<qt><h2>%1 (64-bit)</h2>"
                                   "<p>KRO, a program for plotting and analysing data series.<br>"
                                   "Questions and problem reports: the KRO issue tracker.</p>"
                                   "<p><small><i>%2</i></small></p></qt>")
                                    .arg(m_version.toHtmlEscaped(), m_buildDate.trimmed().toHtmlEscaped()));
}

// Null when there is no plot control or it has no current plot.
Plotter* KROGui::activePlotter() const { return m_plotterCtrl ? m_plotterCtrl->currentPlotter() : nullptr; }

// With sync mode on, collects every non-null plot of the current quad. It falls back to the active
// plot alone when sync is off or the quad gives none, and it is empty when neither exists.
std::vector<Plotter*> KROGui::targetPlotters() const
{
    std::vector<Plotter*> plots;
    if (m_syncMode) {
        if (PlotterQuad* quad = m_plotterCtrl->currentQuad())
            for (Plotter* p : quad->m_plotters)
                if (p)
                    plots.push_back(p);
    }
    if (plots.empty())
        if (Plotter* p = activePlotter())
            plots.push_back(p);
    return plots;
}

void KROGui::applyToPlotters(const std::function<void(Plotter*)>& f) const
{
    for (Plotter* p : targetPlotters())
        f(p);
}

// For example, with two plots in sync mode, f changes both, and then plot() runs once on each.
void KROGui::applyThenPlot(const std::function<void(Plotter*)>& f) const
{
    // Every plot changes first, then each redraws once.
    applyToPlotters(f);
    applyToPlotters([](Plotter* p) { p->plot(); });
}

// Later writes win: the stored defaults come first, then the current folder and window size, then
// the active plot's view values, and last the verbose flag.
PlotOptions KROGui::currentPlotOptions() const
{
    PlotOptions o;
    loadPlotOptions(o);
    o.workspacepath = QDir::currentPath();
    o.height = height();
    o.width = width();
    if (const Plotter* p = activePlotter())
        p->readViewOptions(o);
    o.verbose = kro::isVerbose();
    return o;
}

// Keeps the verbose flag and its group button in step, both set from one call.
void KROGui::setVerboseFlag(bool on)
{
    kro::setVerbose(on);
    setGroupButton(VERBOSE_MODE, 5, on);
}

std::vector<int> KROGui::toIdVector(const IdArray& ids) { return ids.ids(); }

bool KROGui::writeStringSetting(const QString& key, const QString& text) { return writeSetting(key, text); }

bool KROGui::writeBoolSetting(const QString& key, bool flag) { return writeSetting(key, QVariant(flag)); }

// Every console message of the window goes through here to m_console. That member exists only
// after buildDocks, so say cannot be used before it.
void KROGui::say(const QString& text) { m_console->transcript(text); }
