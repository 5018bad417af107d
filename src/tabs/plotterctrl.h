#pragma once
// PlotterCtrl: the plot area of the main window. A tab widget whose pages
// are PlotterQuads of one to four plots; the current plot is the active plot
// of the current page. It creates, finds, renames and closes tabs, forwards
// the plots' signals, keeps the undo button in step with the current plot,
// runs the plot command and takes over the loader's results, keeps the live
// links that feed plots with rows from instruments, web fetches and a host
// program's pipe, and copies and moves curves between plots and tabs.
#include "core/curvedata.h"
#include "core/messages.h"
#include "core/plotoptions.h"
#include "import/fileobject.h"
#include "plot/plottypes.h"
#include "platform/tabwidgetex.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

struct CurveIndexClaims;
class FileSetup;
class LivePlotter;
class ParsingThread;
class RemoteFileFetch;
class ArgumentList;
class PlotOptionParser;
class Plotter;
class PlotterQuad;
class ProgressBar;
namespace kro::live {
struct ParsedCommand;
}

class PlotterCtrl : public TabWidgetEx {
    Q_OBJECT

public:
    PlotterCtrl(QWidget* parent, ProgressBar* progressBar, QWidget* undoButton);
    // Stops running loads and waits for them; the tabs go with the widgets.
    ~PlotterCtrl() override;
    // Stops every running load, waits for it and drops its results. The
    // owner of the progress bar calls this before the bar goes: a loader
    // posts its progress there.
    void stopLoaders();

    // The page of the first tab with this label; null for an empty label or
    // when no tab has it.
    PlotterQuad* findTab(const QString& label) const;
    // The plot of a quadrant (0: active) of the tab; null when absent.
    Plotter* findPlotter(const QString& label, unsigned quadrant) const;
    // The page of the tab, created when absent.
    PlotterQuad* findOrCreateTab(const QString& label);
    // The active plot of the current page (null without tabs).
    Plotter* currentPlotter() const;
    PlotterQuad* currentQuad() const;
    QString tabLabel(const PlotterQuad* page) const;
    // Clears one plot (the "clear" command, and a plot command that does
    // not append); a load still running into it is stopped and dropped.
    void clearPlot(Plotter* plot);
    // Applies an options record to the current plot.
    void applyPlotOptions(PlotOptions options);
    void applyPlotOptions(Plotter* plot, PlotOptions options);
    // The curve styles of a plot command ("-pnts", "-noline" or the settings
    // of those names) on the curves it made.
    static void applyCurveStyles(Plotter* plot, const PlotOptions& options, const std::vector<int>& ids);
    // A label text, or the contents of the label-template file it names.
    QString resolveLabelTemplate(const QString& text) const;
    // Describes data sources as one verbose message.
    void dumpFileObjects(const std::vector<FileObject>& files);

    // --- live links (plotterctrl_live.cpp) ---
    // The map key of a link label: "%1_internal_".
    static QString liveKey(const QString& label);
    // The label of a host-program link: "Live Plotter %1" with %1 the stop
    // descriptor halved, minus 1 ("Live Plotter -1" for the plot command).
    static QString linkedSessionLabel(int stopFd);
    // The link stored under a key; null when there is none.
    LivePlotter* findLivePlotter(const QString& key) const;
    // The first link, in key order, that feeds the plot; null when none.
    LivePlotter* livePlotterOf(const Plotter* plot) const;
    // Ends the link of a plot that is being closed: the host is told
    // ("kro closed"), its reader stopped, the link deleted.
    void releaseLivePlotter(Plotter* plot);
    // Gives the live plots of the current tab a common left margin.
    void alignLiveMargins();
    // Starts or reconfigures a host-program link from the text of a plot
    // command ("-linked" or "-piped"): rows are read from readFd, replies
    // written to replyFd (0: none); stopFd names the link.
    void startLinkedSession(const QString& text, int readFd, int replyFd, int stopFd);
    // The same from the command's words.
    void startLinkedSession(const ArgumentList& args, int readFd, int replyFd, int stopFd);
    const std::map<QString, LivePlotter*>& livePlotters() const { return m_livePlotters; }

    // --- curve copy and move (plotterctrl_transfer.cpp) ---
    // The "copy" and "move" commands: sources [tab:][Qn:]Cn, the destination
    // tab[:Qn] last. The current tab and its active plot stay current, so
    // the next command's curves are still those of the same plot; a
    // destination in another tab becomes that tab's active plot.
    void copyMoveCommand(const QString& arguments, bool move);
    // Copies (or moves) curves of a plot to a quadrant of a tab (0: its
    // active plot; a quadrant it lacks: a new plot; a tab that does not
    // exist: a new tab). numbers: curve numbers from 1, or a first INT_MAX
    // for every curve. The destination's tab is shown with the destination
    // active. Returns the destination plot, null when refused.
    Plotter* copyMoveCurves(Plotter* source, const std::vector<int>& numbers, const QString& tab, int quadrant,
                            bool move);
    // A plot as the copy and move commands name it: "Q2 of tab "Plot 1"".
    QString plotName(const Plotter* plot) const;


    // A loader started by the plot command is running; the script queue
    // waits while it is set.
    bool m_busy = false;
    // Set while a line of the script queue runs. A load it starts waits for
    // a FIFO's first writer at most m_scriptWriterWait: the script's next
    // line waits for the load and could never close its tab.
    bool m_scriptLineRuns = false;
    std::chrono::milliseconds m_scriptWriterWait{10000};
    int m_tabCount = 0;
    ProgressBar* m_progressBar = nullptr;
    QWidget* m_undoButton = nullptr;

public Q_SLOTS:
    void on_autoCacheAvailable();
    void on_autoCacheEmptied();
    void on_kroplot(const QString& text);
    // The plot command of words that came whole (the start-up arguments,
    // "kro" first): each word is taken as it stands, never split again.
    void on_kroplotWords(const QStringList& words);
    void on_tabSelect(QWidget* page = nullptr);
    void on_zoomInClicked();
    void on_zoomOutClicked();
    // The tab commands.
    void on_closeAll();
    void on_closeTab();
    void on_closeTab(const QString& label);
    void on_newTab(const QString& label);
    void on_setTabLabel(const QString& label);
    void on_usingTab(const QString& label);
    // Adds a plot (a new one when null) to the tab of the label (a new tab
    // "Plot n" for a null label); raises kroexception when the tab is full.
    Plotter* addPlotter(Plotter* plot, const QString& label = QString());
    bool showTab(const QString& label);
    void on_addPlotter();
    void on_addPlotter(Plotter* plot);
    // Opens the import setup window for data files (dropped on a plot or
    // chosen elsewhere); on Ok its plot command runs through the console.
    // Files on an FTP server (ftp:// addresses) are fetched first into a
    // temporary folder, which goes when the window closes, or, when its Ok
    // started a load, when that load has ended.
    void on_dropfiles(const QStringList& files);
    void on_fileSetupClosed(FileSetup* setup, bool accepted);
    // Announces (or re-announces) a live link: its column layout, its slide
    // window, and whether a kept unfinished row survives (linked).
    void on_linkStatusChanged(const QString& label, const FileObject& columns, int slide, bool linked);
    // One text of a live link; ready is true on every return.
    void on_newDeviceString(const QString& label, const QString& text, bool& ready);
    // The same for a fetched text; taken is the number of its rows that gave
    // the plot points. ends: the fetched text ends here (a row still waiting
    // for its quote to close is read as written).
    void on_newWebString(const QString& label, const QString& text, bool& ready, qint64& taken, bool ends);
    void on_copycommand(const QString& arguments);
    void on_movecommand(const QString& arguments);
    // Shows the copy-and-move dialog for a plot and runs the transfer chosen.
    void on_reqCurvesMove(Plotter* const plot);

private Q_SLOTS:
    void on_plotterChanged(Plotter* plot);
    void on_plotterClicked(Plotter* plot);
    void on_plotterRateUpdate(Plotter* plot, double rate);
    void on_showPlotter();
    void on_tabRightClicked(int index);

Q_SIGNALS:
    void adevstarted(const Plotter* const);
    void adevstopped(const Plotter* const);
    void command(const QString&);
    void debugmsg(const QString&);
    void exit();
    void kroscript(const QString&);
    // A script call of whole words, the script first.
    void kroscriptWords(const QStringList&);
    void mjdInRange(bool);
    void mousePanEvent(int, int, QPoint);
    void plotterShown(Plotter*);
    void plotterCleared(Plotter*);
    void plotterRateUpdate(double);
    // A plot command's "-jpg": an image of the plot, into the command's
    // image folder, with the border it asks for.
    void screenShotReq(const QString& imgpath, bool imgborder);
    void transcript(const QString&);
    void verbose(ZEVOVE::TYPE, const QString&);
    void zoomBtnState(ZOOM);

protected:
    void customEvent(QEvent* event) override;

private:
    void closePage(int index);
    // Stops the loads into the plots of the tab at index, said; whether
    // there were any.
    bool stopLoadsInto(int index);
    // The words of a plot command's text; false (reported) when the text
    // holds characters the parser refuses.
    bool splitPlotText(const QString& text, ArgumentList& args);
    // The plot command of its words; text is the command's text ("-script"
    // hands on the rest of it), null for words that came whole.
    void runPlotCommand(const ArgumentList& args, const QString& text);
    // Names each word of the parsed command that no option reads.
    void reportUnknownOptions(const PlotOptionParser& parser);
    // addPlotter with its refusal shown in the transcript.
    void addPlotterReporting(Plotter* plot, const QString& label);
    QString nextDefaultLabel();
    // The loader events: the target plot of the loader that sent them.
    Plotter* loaderTarget(ParsingThread* loader) const;
    // The ids the curves of a finished load take in the plot: each its own
    // while the plot has no curve there, else the lowest id neither the plot,
    // the load nor another load into the plot (claims) uses.
    static std::map<int, int> idsAtStore(const Plotter* plot, const CurveMap& loaded, CurveIndexClaims* claims);
    void loadFinished(ParsingThread* loader);
    void endLoad(ParsingThread* loader);
    // The import setup window for local files; folder: the temporary
    // folder of fetched files among them, or null.
    void openFileSetup(const QStringList& files, std::unique_ptr<QTemporaryDir> folder);
    // Reads the waterfall columns of the first source; false (reported) when
    // its file cannot be used.
    bool waterfallColumns(FileObject& source);

    // Live links.
    // The link of a label, created (with its plot) when missing.
    LivePlotter* liveLinkFor(const QString& label);
    // Gives a link without plot the plot of its label's tab (a new tab
    // when there is none); a refusal is reported.
    void bindLivePlot(LivePlotter* link);
    // Splits, interprets and plots one text of a link, in the steps below;
    // the number of its rows whose points reached the plot. ends: no text
    // follows it for now (the stream ended or the link goes off), so rows
    // waiting for a quote to close are read as written.
    qint64 processLiveText(LivePlotter* link, const char* data, std::size_t size, bool ends = false);
    // A text of the link of that label (an exception said in the transcript).
    qint64 takeLiveText(const QString& label, const QString& text, bool ends = false);
    struct LiveText;
    struct LiveRows;
    // Stores the points gathered so far in the plot (without redrawing).
    void storeLiveText(LivePlotter* link, Plotter* plot, LiveText& text);
    // What follows a link command: the next row, the rest of the text read
    // with a new layout, or nothing more of the text.
    enum class LiveStep { Next, Restart, Stop };
    LiveStep runLinkCommand(LivePlotter* link, Plotter* plot, const kro::live::ParsedCommand& command, LiveText& text);
    // A row after the title and skipped rows.
    // later: the rows of the same text after this one (they help to decide
    // how the link's fields are separated).
    void readLiveRow(LivePlotter* link, Plotter* plot, LiveRows& layout, std::string_view row,
                     std::span<const std::string_view> later, LiveText& text);
    void readLiveTitleRow(Plotter* plot, LiveRows& layout, const std::string& row, std::size_t dataFields,
                          LiveText& text);
    void readLiveDataRow(LivePlotter* link, Plotter* plot, LiveRows& layout, std::string_view row,
                         std::span<const std::string_view> later, LiveText& text);
    void stdinEvent(QEvent* event);
    // Stops every pipe reader, tells the hosts, deletes the links.
    void releaseAllLinks();

    // A running loader's plot; an abandoned loader's plot was cleared by a
    // later command: the loader is stopped and its results are dropped.
    struct LoadTarget {
        QPointer<Plotter> plot;
        bool abandoned = false;
        // The load replaces the plot's curves (no -append).
        bool replaces = false;
        // Curve titles of the load by the loader's curve ids, given to the
        // plot with the curves.
        std::vector<std::pair<int, QString>> titles;
        bool titlesRedraw = false;
    };
    std::map<ParsingThread*, LoadTarget> m_loaders;
    // Import setup windows still open (they have no parent).
    std::vector<QPointer<FileSetup>> m_fileSetups;
    // The temporary folders of fetched files: by the window that shows
    // them, then, after its Ok, until a load of them has ended.
    std::map<FileSetup*, std::unique_ptr<QTemporaryDir>> m_setupFolders;
    std::vector<std::unique_ptr<QTemporaryDir>> m_loadFolders;
    // Fetches under way.
    std::vector<QPointer<RemoteFileFetch>> m_fetches;
    // The live links by key; owned.
    std::map<QString, LivePlotter*> m_livePlotters;
    // Set while a copy or move command runs: the tabs it shows on its way
    // are not announced, the plot current before it is current after it.
    int m_holdCurrent = 0;
};
