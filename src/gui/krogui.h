#pragma once
// KROGui: the program's main window. It builds the toolbar "Plotter Tools",
// the docks "Toolsets", "Directory Browser", "Command Window" and "Curve
// Identifier", the central pages (plot tabs, default settings, save data),
// the menus and the status bar, connects the command console to the plots,
// runs the script queue, and captures, exports and prints plot pages.
//
// The class is split across files by concern:
//   krogui.cpp          construction, keys, about box, destruction
//   krogui_layout.cpp   window geometry, the dock layout file, panel visibility
//   krogui_script.cpp   the script queue and script calls
//   krogui_commands.cpp command slots on curve data and markers, sync mode
//   krogui_status.cpp   message sink, status bar, window state for a plot
//   krogui_capture.cpp  image capture, export and printing
//   krogui_files.cpp    working directory, listing, programs, chosen files
//   krogui_view.cpp     view and appearance command slots
//   krogui_instruments.cpp the instrument panel and its commands
//   krogui_toolbox.cpp  the toolbox pages, their dispatch and the settings page
#include "command/krseditor.h"
#include "command/optstates.h"
#include "core/idarray.h"
#include "core/messages.h"
#include "core/plotoptions.h"
#include "gui/categorybutton.h"
#include "gui/krosettingsgui.h"
#include "gui/quickstartguide.h"
#include "gui/scriptfile.h"
#include "plot/plottypes.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CategoryInterface;
class CommandEdit;
class DirBrowser;
class Plotter;
class SaveGUI;
class PlotterCtrl;
class PlotterQuad;
class ProgressBar;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QPainter;
class QPrinter;
class QStackedWidget;
class QTimer;
class QToolBar;
class QToolBox;
class RegexBuilder;
class TabWidgetEx;

class MiscIO;
class WebFetch;

class KROGui : public QMainWindow {
    Q_OBJECT

public:
    // arguments: the process's arguments, the program path first. When they
    // parse as a plot command or name a script, the constructor's last act
    // submits them to the command console.
    explicit KROGui(const QStringList& arguments, QWidget* parent = nullptr);
    ~KROGui() override;

    // --- parts of the window ---
    CommandEdit* console() const { return m_console; }
    CommandEdit* debugConsole() const { return m_debugConsole; }
    PlotterCtrl* plotterCtrl() const { return m_plotterCtrl; }
    QToolBar* toolbar() const { return m_toolbar; }
    // The toolbox with every page filled (pages are filled when first raised).
    QToolBox* toolbox();
    QStackedWidget* centralStack() const { return m_centralStack; }
    // The default-settings page (built on first use).
    KROSettingsGUI* settingsPage();
    // The toolbox categories in page order.
    const std::vector<std::unique_ptr<CategoryInterface>>& categories() const { return m_categories; }
    // The quick-start guide shown at start-up (null when it was not shown).
    QuickStartGuide* quickStartGuide() const { return m_quickStart; }
    // The script editor (null until it is first opened).
    KRSEditor* scriptEditor() const { return m_scriptEditor; }
    QLabel* messageLabel() const { return m_msgLabel; }
    QLabel* rightLabel() const { return m_rightLabel; }
    QMenu* viewMenu() const { return m_viewMenu; }
    TabWidgetEx* consoleTabs() const { return m_consoleTabs; }
    // The toggle groups with the buttons of every page.
    MutexBtnGroupHandler& buttonGroups();
    QDockWidget* toolsetsDock() const { return m_toolsetsDock; }
    QDockWidget* dirBrowserDock() const { return m_dirBrowserDock; }
    // The directory browser in the "Directory Browser" dock; it follows the
    // working directory and reports the files the user opens.
    DirBrowser* dirBrowser() const { return m_dirBrowser; }
    QDockWidget* commandDock() const { return m_commandDock; }
    QDockWidget* curveIdDock() const { return m_curveIdDock; }
    CategoryButton* syncButton() const { return m_syncBtn; }
    CategoryButton* undoButton() const { return m_undoBtn; }
    CategoryButton* cacheButton() const { return m_cacheBtn; }
    CategoryButton* trimButton() const { return m_trimBtn; }
    CategoryButton* cropButton() const { return m_cropBtn; }
    CategoryButton* eraserButton() const { return m_eraserBtn; }
    CategoryButton* dataSelButton() const { return m_dataSelBtn; }
    CategoryButton* panButton() const { return m_panBtn; }
    CategoryButton* snapToButton() const { return m_snapToBtn; }
    CategoryButton* zoomInButton() const { return m_zoomInBtn; }
    CategoryButton* zoomOutButton() const { return m_zoomOutBtn; }
    CategoryButton* abortButton() const { return m_abortBtn; }
    // The instrument panel: made hidden with the window, shown from the
    // Tools menu, reached by the "link" and "loaddevices" commands.
    MiscIO* instrumentPanel() const { return m_miscio.get(); }
    // The web-fetch window: made on the first "Web Interface", null before.
    WebFetch* webFetch() const { return m_webFetch.get(); }

    // --- state ---
    const QString& startupCommand() const { return m_startupCommand; }
    // Why the start-up arguments were not submitted (empty when they were,
    // or when there were none).
    const QString& startupError() const { return m_startupError; }
    // The window was closed (the end has begun); also by a start-up script
    // whose "exit" came before the event loop ran.
    bool hasClosed() const { return m_closed; }
    const ScriptQueue& scriptQueue() const { return m_scriptQueue; }
    bool syncMode() const { return m_syncMode; }

    // The active plot of the current tab.
    Plotter* activePlotter() const;
    // Raises the save-data page, filled from the current plot's curves.
    void showSaveDataPage();
    // The save-data page (built on first use).
    SaveGUI* saveDataPage();
    // The current tab's plots in sync mode (quadrant order), else the active plot.
    std::vector<Plotter*> targetPlotters() const;
    // Calls f on each target plot: every plot of the tab in sync mode.
    void applyToPlotters(const std::function<void(Plotter*)>& f) const;
    // applyToPlotters, then every target plot redraws once.
    void applyThenPlot(const std::function<void(Plotter*)>& f) const;
    // Fits the target plots that show their own view (not zoomed) to their
    // bars again, after a change of bar mode or bar floor.
    void refitBars() const;

    // The options the default-settings page shows as current values.
    PlotOptions currentPlotOptions() const;
    // Sets the process-wide verbose flag and the toolbox's Verbose Mode button.
    void setVerboseFlag(bool on);
    // The curve indices of a selection (empty for none).
    static std::vector<int> toIdVector(const IdArray& ids);
    // The trim pop-up: four items (ids 1-4) for one curve, else the
    // sub-menus "Independent sets..." (ids 1-4) and "Concatenated set..." (5-8).
    static void fillTrimMenu(QMenu& menu, int curveCount);

    // --- layout (krogui_layout.cpp) ---
    // "<apppath>docksettings.ini".
    static QString dockFilePath();
    void restoreLayout(int width, int height);
    void rememberDockVisibility();
    // Sets the widths of the docks beside the plots: the toolbox as wide as
    // its category titles need, the browser as its columns or the width the
    // user gave it, while the plots keep at least half the window's width.
    // At first start the widths are set; otherwise narrower docks (squeezed
    // by a smaller window) grow back.
    void fitSideDocks(bool firstStart);
    // Gives the side docks their widths once, when the window is first laid
    // out (or, at the latest, before its layout is kept).
    void settleSideDocks();
    // The width the toolbox's category titles need, frame included.
    int toolboxTitlesWidth() const;
    // F1: panels hidden and full screen, or both undone.
    void toggleFullScreenPanels();
    // The Command Window's key: its dock shown and raised, the console
    // given the keyboard.
    void focusCommandWindow();
    // Writes the window and dock arrangement to the layout file; false (and
    // *error) when it could not, the file then as it was.
    bool writeLayout(QString* error = nullptr) const;
    // Keeps the dock arrangement of the moment, and the window's size, for
    // writeLayout.
    void recordLayout();
    // The window's size out of full screen and not maximized.
    QSize normalSize() const;
    // The browser hid itself: its dock goes too, remembering its width.
    void closeBrowserDock();
    // The browser's dock shows again: at the width it had when it went.
    void reopenBrowserDock();

    // --- capture and print (krogui_capture.cpp) ---
    // The current page's plots as they appear, without the active-plot
    // indicator; with whiteBorder the area around each plot is white.
    QPixmap grabPlotPixmap(bool whiteBorder);
    // "<folder>/<time stamp>_kroCapture.<type>"; an existing name gets
    // "_1", "_2", ... Sets error (and returns nothing) for a time-stamp
    // format that cannot be used.
    QString captureFileName(const QString& type, const QString& folder, QString* error = nullptr) const;
    // Saves an image of the page into folder: the "imgpath" setting's
    // folder is asked for when it does not exist; another one (a plot
    // command's "-imgpath") is made. imgborder keeps the plots' own border
    // colour; otherwise the border is white.
    void captureImage(const QString& folder, bool imgborder);
    // Prints the page on a printer that is already set up.
    bool printPlotOn(QPrinter& printer);

    // --- settings ---
    static bool writeStringSetting(const QString& key, const QString& text);
    static bool writeBoolSetting(const QString& key, bool flag);

public Q_SLOTS:
    // SIGTERM, SIGHUP or SIGINT: the program ends as an exit that cannot
    // wait for answers. The text of every unsaved script goes to a file of
    // its own, which the next start names; the history and the layout are
    // saved as at any end.
    void endFromOutside(int signalNumber);
    // Working directory (krogui_files.cpp).
    void setCurrentPath(const QString& path = QString());
    void setWorkspacePath();
    void hideAllDockables();
    void unhideDockables();
    // The message sink (krogui_status.cpp).
    void verbose(ZEVOVE::TYPE type, const QString& text);
    void about();

    // Script queue (krogui_script.cpp): the pump, a script call, one line at
    // the head, and the script editor's run.
    void on_kroscript();
    void on_kroscript(const QString& call);
    // A script call of words that came whole (the script first).
    void on_kroscriptWords(const QStringList& words);
    void on_enqueueScriptItem(const QString& line);
    void on_krsrun(const QStringList& lastFirst);

    // Curve data and markers (krogui_commands.cpp).
    void on_addhmarker(const QString& values);
    void on_addvmarker(const QString& values);
    void on_adddmarker(int first, int second);
    void on_addmult(const QString& line);
    void on_cacheReq(int request);
    void cacheReq();
    void on_clear();
    void on_crop(std::vector<double> limits, const IdArray& ids);
    void on_csum(const IdArray& ids);
    void on_differentiate(const IdArray& ids);
    void on_expr(const QString& expression);
    void on_function(const QString& name, char axis, bool perCurve, const IdArray& ids);
    void on_mean(const IdArray& ids);
    void on_meanaggr(const IdArray& ids);
    void on_ndiff(int order, const IdArray& ids);
    void on_norm(double lower, double upper, const IdArray& ids);
    void on_poly(int order, const QString& mode, const IdArray& ids);
    void on_removeCurves(const IdArray& ids);
    void on_removeMarkers(const IdArray& ids);
    void on_rotl(int points, const IdArray& ids);
    void on_rotr(int points, const IdArray& ids);
    void on_smooth(int points, const IdArray& ids, bool replace);
    void on_sort(const IdArray& ids);
    void on_stats();
    void on_trimReq(int id);
    void trimReq();
    void on_undo();
    void on_unwrap(double phase, const IdArray& ids);
    void on_syncmode();
    // What sync mode does now, as the status line and the button say it.
    QString syncModeText() const;
    void on_synchronizePan(int dx, int dy, QPoint origin);

    // Status bar and window state (krogui_status.cpp).
    void on_verbosestate(OPTSTATES::QUADSTATE state);
    // loc 1: the right label (0 seconds: back to the periodic refresh);
    // any other: the left label.
    void statusBarMessage(int loc = 1, const QString& text = QString(), int seconds = 0);
    void updateStatusBarRight();
    void on_plotterRateUpdate(double rate);
    void on_cmdExecuted();
    void on_plotterShown(Plotter* plot);
    void on_plotterCleared(Plotter* plot);
    void on_adevstarted(const Plotter* const plot);
    void on_adevstopped(const Plotter* const plot);
    void on_abortAdev();
    void on_showZoomBtns(ZOOM state);
    void on_enableDateTimeAxisBtn(bool on);
    void exclusiveBtnToggle();
    void exclusiveBtnToggle(BTNGRPCAT group, bool on = false);
    void on_enabledebug(bool on);
    void on_viewmenu();
    void on_saveClose(bool save = false);
    // The default-settings page has just written one setting.
    void on_optionSaved(KROSettingsParam param);

    // The toolbox (krogui_toolbox.cpp): a button's slot name, such as
    // "1plotpsd()"; null only runs the page toggles.
    void emitfuntion(const char* slotName);

    // Capture, export and print (krogui_capture.cpp).
    void on_screenShot();
    void on_plotCommandScreenShot(const QString& imgpath, bool imgborder) { captureImage(imgpath, imgborder); }
    void printPlot();

    // Files and programs (krogui_files.cpp).
    void on_showDir();
    void on_ls(const QString& path, bool longListing);
    void on_exec(const QString& commandLine);
    void on_datafileView(const QString& path);
    void on_fileSelected(const QString& path);
    void on_showKRSEditor();
    void on_kroscriptEdit(const QString& path);
    // A script was saved: the browser lists it when it shows that folder.
    void on_newScriptSaved(const QString& path);
    void on_regextest();
    void on_showmiscio();
    void on_showwget();
    void on_link(const QString& address, uint port, const QString& label);
    void on_loaddevices(const QString& path);

    // View and appearance (krogui_view.cpp).
    void on_autoScale();
    void on_rescale();
    void on_span(std::pair<double, double> limits, bool xAxis);
    void on_gran(double x, double y, OPTSTATES::DIMENSION_QUERY flags);
    void on_grid(PDESIGN::GRIDLINES lines, bool on);
    void on_bar(OPTSTATES::QUADSTATE state);
    void on_barfloor(double value, bool query);
    void on_linewidth(int width);
    void on_pntrad(int radius);
    void on_lines(const IdArray& ids, OPTSTATES::QUADSTATE state);
    void on_pnts(const IdArray& ids, OPTSTATES::QUADSTATE state);
    void on_layout(const QString& word);
    void on_legend(const std::vector<std::string>& texts);
    void on_legendpos(const QString& position);
    void on_title(const QString& text);
    void on_xlabel(const QString& text);
    void on_ylabel(const QString& text);
    void on_footnote(const QString& text);
    void on_tickfontfamily(const QString& family);
    void on_tickfontsize(int size);
    void on_backgroundimage(const QString& path);
    void on_backgroundimagestyle(int style);
    void on_setCrop(bool on);
    void on_setEraser(bool on);
    void on_setDataSel(bool on);
    void on_setPan(bool on);
    void on_snapTo(bool on);

Q_SIGNALS:
    void zoomInClicked();
    void zoomOutClicked();
    // The window was closed: the program ends.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Docks and the toolbar have no context menu.
    QMenu* createPopupMenu() override { return nullptr; }

private:
    // Loads the script of a call (its text, null for whole words, and its
    // words) and queues its lines; the text of a call goes into the history
    // once the file was opened.
    void runScriptCall(const QString& call, const QStringList& tokens);
    void buildStatusBar();
    void buildToolbar();
    // The sync button's icon and tool tip for the mode in force.
    void showSyncMode();
    void buildDocks();
    void buildCentralStack();
    // Puts a page built on first use in its place in the central stack.
    void placeCentralPage(int index, QWidget* page);
    void connectPlotTabs();
    void connectConsole();
    void buildMenus();
    void buildInstrumentPanel();
    // One toolbox page of a category: its buttons in a column.
    QWidget* buildToolbox(CategoryInterface* category);
    void buildToolboxPages();
    void fillToolboxPage(int index);
    // Creates the script editor (on a file, or with a new tab) and connects it.
    KRSEditor* makeScriptEditor(const QString& file);

    // The width a side dock keeps when the window has the room.
    int readableDockWidth(QDockWidget* dock) const;
    // The side docks' widths of the moment become the ones they keep.
    void rememberSideDockWidths();

    // Writes a console line.
    void say(const QString& text);
    // Names on the console the scripts whose text an earlier run kept as
    // it ended without asking.
    void sayKeptScripts();
    // Says at start what keeps the program's own files from being used: an
    // application folder that cannot be, histories read only in part.
    void sayOwnFilesProblems();
    // Says what a start found in one of the program's own files, in the
    // window and on the terminal (standard error), as every such notice.
    void sayOwnFileNotice(const QString& notice);
    // Switches the toggle of a group's button with that exclusive index.
    void setGroupButton(BTNGRPCAT group, int exclusiveIndex, bool on);
    // The toolbox toggles that follow the plot's state, set without a signal.
    void showPlotToggles(Plotter* plot);
    void setButtonQuietly(QAbstractButton* button, bool on);
    // Shows or hides a toolbar button (through its toolbar action).
    void setToolVisible(QWidget* button, bool visible);
    // Adds a marker (vertical: at an x) per number of the list on the
    // targets, then redraws.
    void addMarkers(const QString& values, bool vertical);

    // Parts of the window.
    QToolBar* m_toolbar = nullptr;
    QToolBox* m_toolbox = nullptr;
    // Whether "MJD -> Date/Time" shows: once the current plot holds MJD values.
    bool m_dateTimeButtonShown = false;
    QMenu* m_viewMenu = nullptr;
    PlotterCtrl* m_plotterCtrl = nullptr;
    QStackedWidget* m_centralStack = nullptr;
    KROSettingsGUI* m_settingsPage = nullptr;
    SaveGUI* m_saveData = nullptr;
    CategoryButton* m_syncBtn = nullptr;
    CategoryButton* m_cacheBtn = nullptr;
    CategoryButton* m_undoBtn = nullptr;
    CategoryButton* m_trimBtn = nullptr;
    CategoryButton* m_cropBtn = nullptr;
    CategoryButton* m_eraserBtn = nullptr;
    CategoryButton* m_dataSelBtn = nullptr;
    CategoryButton* m_panBtn = nullptr;
    CategoryButton* m_snapToBtn = nullptr;
    CategoryButton* m_zoomInBtn = nullptr;
    CategoryButton* m_zoomOutBtn = nullptr;
    CategoryButton* m_abortBtn = nullptr;
    QTimer* m_msgTimer = nullptr;
    QTimer* m_rightTimer = nullptr;
    QLabel* m_msgLabel = nullptr;
    QLabel* m_rightLabel = nullptr;
    TabWidgetEx* m_consoleTabs = nullptr;
    CommandEdit* m_console = nullptr;
    CommandEdit* m_debugConsole = nullptr;
    bool m_debugPageAdded = false;
    MutexBtnGroupHandler m_btnGroups;
    ProgressBar* m_progressBar = nullptr;
    QDockWidget* m_toolsetsDock = nullptr;
    QByteArray m_layoutAtClose;  // the arrangement when the window closed
    QSize m_sizeAtClose;         // and the window's size then
    // A layout file that could not be used nor kept aside is left alone.
    bool m_keepLayoutFile = false;
    bool m_endingFromOutside = false;
    bool m_closed = false;
    QDockWidget* m_dirBrowserDock = nullptr;
    int m_browserDockWidth = 0;  // its width when Escape closed it
    // The widths the user gave the side docks (dragging a separator).
    std::map<QDockWidget*, int> m_sideDockWidths;
    bool m_dockFitPending = false;
    bool m_trackDockWidths = false;  // from the first fit on
    bool m_layoutRestored = false;   // the docks came as a saved layout had them
    bool m_fittingDocks = false;     // the program sets the widths
    int m_settledWidth = 0;          // the window's width once resized
    DirBrowser* m_dirBrowser = nullptr;
    QDockWidget* m_commandDock = nullptr;
    QDockWidget* m_curveIdDock = nullptr;
    QPointer<QWidget> m_curveIdWidget;
    std::unique_ptr<MiscIO> m_miscio;
    std::unique_ptr<WebFetch> m_webFetch;
    std::map<QWidget*, QAction*> m_toolActions;
    std::vector<std::unique_ptr<CategoryInterface>> m_categories;
    QPointer<QuickStartGuide> m_quickStart;
    // The regular-expression tool: made on first use, deleted with the window.
    RegexBuilder* m_regexTool = nullptr;
    QPointer<KRSEditor> m_scriptEditor;

    // State.
    std::map<QWidget*, int> m_dockVisibility;
    ScriptQueue m_scriptQueue;
    int m_runningLineDepth = 0; // nesting depth of the queued line running now
    // The plot whose polynomial fits a queued line started: the next line
    // waits for them (it takes the fitted curves).
    QPointer<Plotter> m_scriptFitPlot;
    QString m_version;
    QString m_buildDate;
    PlotOptions m_startOptions;
    QString m_workingDir;
    QString m_startupCommand;
    QString m_startupError;
    double m_pointRate = -1.0;
    bool m_syncMode = false;
};

// Copies a background image into the background-template folder and stores
// it as the setting "backgroundimage" (nothing when the copy exists already).
// False (and *error, the reason) when it could not be copied; no part of a
// copy is left then.
bool importBackgroundImage(const QString& path, QString* error = nullptr);
// Creates every folder of the path; true when the folder exists at the end.
// Otherwise *why (when given) is the system's reason.
bool createPath(const QString& path, QString* why = nullptr);
// Where a printed picture goes: below and right of the margin, as wide as
// the page allows with its own proportions, shortened (keeping them) when
// it would run into the bottom margin and the room kept below it.
QRect printTargetRect(const QSize& page, int margin, const QSize& picture, int below);
// Prints a picture on the painter's page: 2 cm margins, the picture as wide
// as the page allows in its own proportions (printTargetRect), the page
// number 1 right-aligned 5 pixels below it. Returns where the picture went.
QRect printPictureWithPageNumber(QPainter& painter, const QPixmap& picture);
// Where a picture goes in an area: as large as it fits in its own
// proportions with `below` pixels kept under it, centred across, at the top.
QRect fitPictureRect(const QRect& area, const QSize& picture, int below);
// Prints a picture so that it fills the area (fitPictureRect), with the
// page number 1 right-aligned below it. Returns where the picture went.
QRect printPictureWithPageNumber(QPainter& painter, const QPixmap& picture, const QRect& area);
