// PlotterCtrl: tabs, quadrants, the current plot and the plots' signals.
#include "tabs/plotterctrl.h"

#include "platform/embeddedimages.h"

#include "core/exceptions.h"
#include "core/plotoptions.h"
#include "importsetup/filesetup.h"
#include "import/parsingthread.h"
#include "platform/prompter.h"
#include "plot/plotter.h"
#include "plot/rotlabel.h"
#include "plot/plotdiag.h"
#include "tabs/liveplotter.h"
#include "tabs/plotterquad.h"
#include "tabs/progressbar.h"

#include <QFile>
#include <QIcon>

#include <algorithm>

// Connects the tab bar's new, close, selection and right-click signals. It then adds one plot
// under an empty label, so the widget starts with a tab whose label is generated, as in "Plot 1".
PlotterCtrl::PlotterCtrl(QWidget* parent, ProgressBar* progressBar, QWidget* undoButton)
    : TabWidgetEx(parent, 3), m_progressBar(progressBar), m_undoButton(undoButton)
{
    // The program's picture, decoded once for every window that shows it.
    setWindowIcon(embeddedIconWhenShown(QStringLiteral("kro.png")));
    // Gives the tab labels a cursive family with a cursive style hint and turns italics off; only
    // the font of the tab bar changes.
    QFont font = tabBar()->font();
    font.setFamily(QStringLiteral("cursive"));
    font.setStyleHint(QFont::Cursive);
    font.setItalic(false);
    tabBar()->setFont(font);
    connect(this, &TabWidgetEx::newClicked, this, qOverload<>(&PlotterCtrl::on_addPlotter));
    connect(this, &TabWidgetEx::closeClicked, this, qOverload<>(&PlotterCtrl::on_closeTab));
    connect(this, &QTabWidget::currentChanged, this, &PlotterCtrl::on_showPlotter);
    // The lambda drops the index because on_tabSelect takes a page pointer, not an int; both slots
    // run on every change of tab.
    connect(this, &QTabWidget::currentChanged, this, [this](int) { on_tabSelect(); });
    connect(tabBarEx(), &TabBarEx::tabRightClicked, this, &PlotterCtrl::on_tabRightClicked);
    addPlotter(nullptr, QString());
}

PlotterCtrl::~PlotterCtrl()
{
    // The loader threads stop and are waited for before anything they might post to is torn down.
    stopLoaders();
    // The setup windows have no parent, so nothing else deletes them; a window already gone leaves
    // a null QPointer.
    for (const QPointer<FileSetup>& setup : m_fileSetups)
        delete setup.data();
    releaseAllLinks();
}

void PlotterCtrl::stopLoaders()
{
    // A running thread is never destroyed: stop each loader and wait for it.
    // Events it posted before it ended name no loader any more and are ignored.
    for (auto& [loader, target] : m_loaders) {
        loader->requestStop();
        loader->wait();
        delete loader;
    }
    m_loaders.clear();
    // Clearing m_busy lets the script queue go on, since no loader runs any more.
    m_busy = false;
}

PlotterQuad* PlotterCtrl::findTab(const QString& label) const
{
    if (label.isEmpty())
        return nullptr;
    // Scans the tabs in order and returns the first match; an empty label never matches, even when
    // a tab was renamed to empty text.
    for (int i = 0; i < count(); ++i)
        if (tabText(i) == label)
            return static_cast<PlotterQuad*>(widget(i));
    return nullptr;
}

Plotter* PlotterCtrl::findPlotter(const QString& label, unsigned quadrant) const
{
    const PlotterQuad* page = findTab(label);
    if (!page || quadrant > unsigned(page->plotCount()))
        return nullptr;
    return page->plotter(quadrant);
}

QString PlotterCtrl::tabLabel(const PlotterQuad* page) const
{
    // indexOf takes a non-const widget, hence the cast; a page that is not one of these tabs gives
    // -1 and an empty label.
    const int i = indexOf(const_cast<PlotterQuad*>(page));
    return i < 0 ? QString() : tabText(i);
}

PlotterQuad* PlotterCtrl::currentQuad() const { return static_cast<PlotterQuad*>(currentWidget()); }

Plotter* PlotterCtrl::currentPlotter() const
{
    const PlotterQuad* page = currentQuad();
    return page ? page->plotter(0) : nullptr;
}

QString PlotterCtrl::nextDefaultLabel()
{
    // A generated label never repeats a label in use.
    QString label = tr("Plot %1").arg(m_tabCount);
    // Counts up until no tab has the label. Example: m_tabCount 3 with "Plot 3" already in use
    // gives "Plot 4", and the counter stays at 4.
    while (findTab(label))
        label = tr("Plot %1").arg(++m_tabCount);
    return label;
}

PlotterQuad* PlotterCtrl::findOrCreateTab(const QString& label)
{
    if (PlotterQuad* page = findTab(label))
        return page;
    // The counter advances for every new tab, named or not, so the first generated label is "Plot
    // 1".
    ++m_tabCount;
    const QString name = label.isEmpty() ? nextDefaultLabel() : label;
    auto* page = new PlotterQuad(this);
    addTab(page, name);
    Q_EMIT verbose(ZEVOVE::INFO, tr("New tab created: \"%1\".").arg(name));
    return page;
}

Plotter* PlotterCtrl::addPlotter(Plotter* plot, const QString& label)
{
    PlotterQuad* page = findOrCreateTab(label);
    // A plot already on the page is only shown: it is not reconnected and its options are not
    // applied again.
    if (plot && page->holds(plot)) {
        showTab(tabLabel(page));
        return plot;
    }
    // The tab made by findOrCreateTab stays even when this refusal is thrown.
    if (page->plotCount() >= PlotterQuad::MAX_PLOTS)
        throw kroexception("Error: Cannot create another plot on \"%s\".", label.toLatin1().constData());
    if (!plot) {
        // The new plot's name is the tab label and the plot's index, e.g. "Plot 1_1" for the
        // second plot of "Plot 1".
        const QByteArray name = tr("%1_%2").arg(tabLabel(page)).arg(page->plotCount()).toUtf8();
        plot = new Plotter(page, name.constData());
    }
    page->appendPlotter(plot);

    // UniqueConnection keeps a plot that is added again, for example after a move, from firing
    // each signal twice.
    connect(plot, &Plotter::adevstarted, this, &PlotterCtrl::adevstarted, Qt::UniqueConnection);
    connect(plot, &Plotter::adevstopped, this, &PlotterCtrl::adevstopped, Qt::UniqueConnection);
    connect(plot, &Plotter::autoCacheAvailable, this, &PlotterCtrl::on_autoCacheAvailable, Qt::UniqueConnection);
    connect(plot, &Plotter::autoCacheEmptied, this, &PlotterCtrl::on_autoCacheEmptied, Qt::UniqueConnection);
    connect(plot, &Plotter::command, this, &PlotterCtrl::command, Qt::UniqueConnection);
    connect(plot, &Plotter::mjdInRange, this, &PlotterCtrl::mjdInRange, Qt::UniqueConnection);
    connect(plot, &Plotter::mousePanEvent, this, &PlotterCtrl::mousePanEvent, Qt::UniqueConnection);
    connect(plot, &Plotter::newPlotterBuilt, this, qOverload<Plotter*>(&PlotterCtrl::on_addPlotter),
            Qt::UniqueConnection);
    connect(plot, &Plotter::transcript, this, &PlotterCtrl::transcript, Qt::UniqueConnection);
    connect(plot, &Plotter::verbose, this, &PlotterCtrl::verbose, Qt::UniqueConnection);
    connect(plot, &Plotter::plotterSettingsChanged, this, &PlotterCtrl::on_plotterChanged, Qt::UniqueConnection);
    connect(plot, &Plotter::plotterClicked, this, &PlotterCtrl::on_plotterClicked, Qt::UniqueConnection);
    connect(plot, &Plotter::plotterRateUpdate, this, &PlotterCtrl::on_plotterRateUpdate, Qt::UniqueConnection);
    connect(plot, &Plotter::zoomBtnChanged, this, &PlotterCtrl::zoomBtnState, Qt::UniqueConnection);
    connect(plot, &Plotter::dropfiles, this, &PlotterCtrl::on_dropfiles, Qt::UniqueConnection);
    connect(plot, &Plotter::reqCurvesMove, this, &PlotterCtrl::on_reqCurvesMove, Qt::UniqueConnection);

    // Showing the tab emits currentChanged, so plotterShown and the undo state follow before the
    // saved options are applied.
    showTab(tabLabel(page));
    PlotOptions options;
    loadPlotOptions(options);
    applyPlotOptions(plot, options);
    return plot;
}

void PlotterCtrl::addPlotterReporting(Plotter* plot, const QString& label)
{
    try {
        addPlotter(plot, label);
    } catch (const kroexception& e) {
        // The exception text is taken as local 8-bit, since kroexception formats it with a C
        // format string.
        Q_EMIT transcript(QString::fromLocal8Bit(e.what()));
    }
}

void PlotterCtrl::on_addPlotter() { addPlotterReporting(nullptr, QString()); }

void PlotterCtrl::on_addPlotter(Plotter* plot) { addPlotterReporting(plot, QString()); }

bool PlotterCtrl::showTab(const QString& label)
{
    if (label.isEmpty())
        return false;
    if (PlotterQuad* page = findTab(label)) {
        setCurrentWidget(page);
        return true;
    }
    return false;
}

void PlotterCtrl::on_newTab(const QString& label)
{
    // A label already in use is refused, but that tab is still shown, as "using" would show it.
    if (findTab(label)) {
        Q_EMIT transcript(tr("Error: \"%1\" already exists. Tab labels must be unique.").arg(label));
        on_usingTab(label);
        return;
    }
    addPlotterReporting(nullptr, label);
}

void PlotterCtrl::on_usingTab(const QString& label)
{
    if (!showTab(label))
        addPlotterReporting(nullptr, label);
}

bool PlotterCtrl::stopLoadsInto(int index)
{
    const auto* page = static_cast<PlotterQuad*>(widget(index));
    bool stopped = false;
    // The loader stops reading (also a wait for a FIFO's writer) and what
    // it read is dropped when it ends.
    for (auto& [loader, target] : m_loaders) {
        // Skips loaders that were already abandoned; their plot pointer was reset and matches
        // nothing.
        if (!target.abandoned && std::find(page->m_plotters.begin(), page->m_plotters.end(), target.plot.data()) !=
                                     page->m_plotters.end()) {
            loader->requestStop();
            // The entry stays in m_loaders so the stopped thread can still be ended and waited
            // for. Only its target is reset, so its results reach no plot.
            target = LoadTarget{};
            target.abandoned = true;
            stopped = true;
        }
    }
    if (stopped)
        Q_EMIT transcript(tr("The load into tab \"%1\" was stopped.").arg(tabText(index)));
    return stopped;
}

void PlotterCtrl::closePage(int index)
{
    auto* page = static_cast<PlotterQuad*>(widget(index));
    // Loads into its plots stop; live links end with their plots.
    stopLoadsInto(index);
    for (Plotter* plot : page->m_plotters)
        releaseLivePlotter(plot);
    // removeTab does not delete the page, hence the explicit delete.
    removeTab(index);
    delete page;
}

void PlotterCtrl::on_closeTab() { on_closeTab(QString()); }

void PlotterCtrl::on_closeTab(const QString& label)
{
    int index = currentIndex();
    QString name = label;
    if (!label.isEmpty()) {
        PlotterQuad* page = findTab(label);
        // A close that closes nothing says so whatever the verbose mode.
        if (!page) {
            Q_EMIT transcript(tr("Warning: Could not close plot tab %1. Tab not found.").arg(label));
            return;
        }
        index = indexOf(page);
    } else {
        name = tabText(index);
    }
    // With one tab left, nothing is closed. Its loads still stop, so a load waiting for a FIFO
    // writer cannot hold the script queue.
    if (count() <= 1) {
        // The tab stays, but what closing it is to end does end: a load
        // into it (one waiting for a FIFO's writer too) stops.
        stopLoadsInto(index);
        Q_EMIT transcript(tr("Warning: Cannot close the last remaining plot tab."));
        return;
    }
    Q_EMIT verbose(ZEVOVE::INFO, tr("Tab \"%1\" closed.").arg(name));
    closePage(index);
}

void PlotterCtrl::on_closeAll()
{
    // Closes from the last tab down, so the remaining indices stay valid. The last-tab rule of
    // on_closeTab is bypassed, and a fresh "New Tab" follows.
    while (count() > 0) {
        const int last = count() - 1;
        Q_EMIT verbose(ZEVOVE::INFO, tr("Tab \"%1\" closed.").arg(tabText(last)));
        closePage(last);
    }
    on_newTab(QStringLiteral("New Tab"));
}

void PlotterCtrl::on_setTabLabel(const QString& label)
{
    // A label held by the current tab only gets an info message. One held by another tab is
    // refused, and an empty label is always accepted because findTab ignores it.
    if (PlotterQuad* page = findTab(label)) {
        if (page == currentQuad())
            Q_EMIT verbose(ZEVOVE::INFO, tr("Current tabel label already matches \"%1\"").arg(label));
        else
            Q_EMIT transcript(tr("Error: \"%1\" already exists. Tab labels must be unique.").arg(label));
        return;
    }
    Q_EMIT verbose(ZEVOVE::INFO, tr("Tab label changed from \"%1\" to \"%2\".").arg(tabText(currentIndex()), label));
    setTabText(currentIndex(), label);
}

void PlotterCtrl::on_tabRightClicked(int index)
{
    const QString old = tabText(index);
    const auto text = kro::prompter().getText(this, tr("Set Tab Label"), tr("Label:"), old, QLineEdit::Normal);
    // A null optional means the dialog was cancelled.
    if (!text)
        return;
    // Unchanged text finds its own tab and returns silently; an error is reported only for another
    // tab's label.
    if (!text->isEmpty() && findTab(*text)) {
        if (*text != old)
            Q_EMIT transcript(tr("Error: \"%1\" already exists. Tab labels must be unique.").arg(*text));
        return;
    }
    Q_EMIT verbose(ZEVOVE::INFO, tr("Tab label changed from \"%1\" to \"%2\".").arg(old, *text));
    setTabText(index, *text);
}

void PlotterCtrl::on_showPlotter()
{
    // m_holdCurrent mutes tab announcements while a copy or move command runs; a negative index
    // occurs while all tabs are being closed.
    if (currentIndex() < 0 || m_holdCurrent)
        return;
    Q_EMIT verbose(ZEVOVE::INFO, tr("Tab changed to \"%1\".").arg(tabText(currentIndex())));
    Q_EMIT plotterShown(currentPlotter());
    // A rate of -1 tells the listeners that the shown plot has no live link.
    if (!livePlotterOf(currentPlotter()))
        Q_EMIT plotterRateUpdate(-1);
}

void PlotterCtrl::on_tabSelect(QWidget*)
{
    if (m_holdCurrent)
        return;
    const Plotter* plot = currentPlotter();
    if (m_undoButton)
        m_undoButton->setEnabled(plot && plot->autoCacheFilled());
}

void PlotterCtrl::on_autoCacheAvailable()
{
    if (m_undoButton)
        m_undoButton->setEnabled(true);
}

void PlotterCtrl::on_autoCacheEmptied()
{
    if (m_undoButton)
        m_undoButton->setEnabled(false);
}

void PlotterCtrl::on_plotterChanged(Plotter* plot)
{
    // Only a change to the current plot is re-announced.
    if (plot == currentPlotter())
        Q_EMIT plotterShown(plot);
}

void PlotterCtrl::on_plotterClicked(Plotter* plot)
{
    if (plot == currentPlotter())
        return;
    PlotterQuad* page = currentQuad();
    // Only a plot on the current page can become its active plot by a click.
    if (!page || !page->holds(plot))
        return;
    page->setActivePlotter(plot);
    Q_EMIT plotterShown(plot);
    if (!livePlotterOf(plot))
        Q_EMIT plotterRateUpdate(-1);
}

void PlotterCtrl::on_plotterRateUpdate(Plotter* plot, double rate)
{
    // Any plot without a link resets the rate to -1, current or not; a live plot's rate is passed
    // on only when it is the current one.
    if (!livePlotterOf(plot))
        Q_EMIT plotterRateUpdate(-1);
    else if (plot == currentPlotter())
        Q_EMIT plotterRateUpdate(rate);
}

void PlotterCtrl::on_zoomInClicked()
{
    if (Plotter* plot = currentPlotter())
        plot->zoomIn();
}

void PlotterCtrl::on_zoomOutClicked()
{
    if (Plotter* plot = currentPlotter())
        plot->zoomOut();
}

void PlotterCtrl::clearPlot(Plotter* plot)
{
    if (!plot)
        return;
    // A load still running into the plot would bring back what was cleared
    // (or land over a new plot command's data): it is stopped and its
    // results are dropped.
    for (auto& [running, target] : m_loaders) {
        // Unlike stopLoadsInto, this also matches an abandoned entry only if its reset pointer
        // equals the plot, which a non-null plot never does.
        if (target.plot == plot) {
            running->requestStop();
            target = LoadTarget{};
            target.abandoned = true;
        }
    }
    LivePlotter* link = livePlotterOf(plot);
    if (!link) {
        plot->clearAll();
        return;
    }
    // A live plot keeps its curves, titles and colours; only the points go.
    plot->clearCurvePoints();
    // Left margin from the rotated y label, the tick labels and 15 pixels. Example: 20 + 40 + 15 =
    // 75, and a visible left-docked legend 100 wide adds 105, giving 180.
    int margin = plot->yLabelWidget()->rotatedWidth() + plot->laidOutYTickLabelWidth() + 15;
    if (plot->legend() && plot->legend()->dockState() == DOCK_LEFT && !plot->legend()->isHidden())
        margin += plot->legend()->width() + 5;
    // Redraws only when the margin changed, and the link records the margin either way.
    if (margin != plot->marginLeft()) {
        plot->setLeftMarginOverride(margin);
        plot->plot();
    }
    link->m_leftMargin = margin;
}
