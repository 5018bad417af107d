// Command slots on curve data, markers and statistics, and sync mode.
#include "gui/krogui.h"

#include "command/commandedit.h"
#include "core/curveargpattern.h"
#include "core/specialsymbols.h"
#include "core/statfunctions.h"
#include "platform/embeddedimages.h"
#include "gui/windowtexts.h"
#include "platform/prompter.h"
#include "plot/plotter.h"
#include "tabs/plotterctrl.h"

#include <QApplication>
#include <QMenu>
#include <QStatusBar>

#include <cmath>
#include <optional>
#include <stdexcept>

void KROGui::addMarkers(const QString& values, bool vertical)
{
    // The console has checked the text: numbers separated by blanks or
    // commas. A number past the largest double is still one: the plot says
    // it is out of bounds, as it does for one just inside.
    const std::optional<std::vector<double>> positions = CurveArgPattern::numberValues(values);
    if (!positions) {
        say(tr("Marker error: \"%1\" is not a list of numbers. No marker was added.").arg(values));
        return;
    }
    const std::vector<Plotter*> plots = targetPlotters();
    for (double v : *positions) {
        for (Plotter* p : plots) {
            if (vertical)
                p->addVMarker(&v, false);
            else
                p->addHMarker(&v, false);
        }
    }
    for (Plotter* p : plots)
        p->plot();
}

void KROGui::on_addhmarker(const QString& values) { addMarkers(values, false); }

void KROGui::on_addvmarker(const QString& values) { addMarkers(values, true); }

void KROGui::on_adddmarker(int first, int second)
{
    applyThenPlot([&](Plotter* p) { p->addMarkerDiff(first, second, false); });
}

void KROGui::on_addmult(const QString& line) { applyToPlotters([&](Plotter* p) { p->arithmeticCommand(line); }); }

// Request 1 caches and 2 retrieves, matching the data of the menu built in cacheReq. Only the
// active plot is touched, even in sync mode.
void KROGui::on_cacheReq(int request)
{
    if (Plotter* p = activePlotter())
        p->cache(request);
}

// The menu opens just below the cache button, at a y offset equal to the button's height. A
// dismissed menu returns no action, so nothing is requested.
void KROGui::cacheReq()
{
    QMenu menu(this);
    menu.addAction(tr("Cache current data set"))->setData(1);
    menu.addAction(tr("Retrieve cached data set"))->setData(2);
    if (QAction* chosen = kro::prompter().execMenu(&menu, m_cacheBtn->mapToGlobal(QPoint(0, m_cacheBtn->height()))))
        on_cacheReq(chosen->data().toInt());
}

// Clearing goes through m_plotterCtrl rather than the plot itself. The message follows the sync
// flag, not the number of plots cleared, so with one plot in sync mode it still says "All plots
// cleared."
void KROGui::on_clear()
{
    for (Plotter* p : targetPlotters())
        m_plotterCtrl->clearPlot(p);
    verbose(ZEVOVE::INFO, m_syncMode ? tr("All plots cleared.") : tr("Plot cleared."));
}

// Each target plot resolves the list on its own, so in sync mode a plot that lacks some ids is
// still cropped on the ones it has.
void KROGui::on_crop(std::vector<double> limits, const IdArray& ids)
{
    // Each plot resolves the list itself: what it lacks is named as written.
    applyToPlotters([&](Plotter* p) { p->crop(limits, p->resolveCurveIds(ids).ids()); });
}

void KROGui::on_csum(const IdArray& ids)
{
    if (Plotter* p = activePlotter())
        p->cumulativeSum(ids);
}

void KROGui::on_differentiate(const IdArray& ids)
{
    if (Plotter* p = activePlotter())
        p->differentiate(ids);
}

void KROGui::on_expr(const QString& expression)
{
    // An expression run while scripts are still queued is flagged to each plot as running from a
    // script.
    const bool running = !m_scriptQueue.isEmpty();
    applyToPlotters([&](Plotter* p) { p->expression(expression, running); });
}

// Any axis character other than 'x' counts as y. For example, 'z' gives index 1 and is reported as
// 'y'.
void KROGui::on_function(const QString& name, char axis, bool perCurve, const IdArray& ids)
{
    const int function = statisticFromName(name);
    // NONE means the name passed the console but the statistics table does not know it, so the
    // message asks for a bug report instead of blaming the user.
    if (function == StatisticFunction::NONE) {
        say(tr("Error: %1 was reported as undefined. Please report this to the KRO issue tracker.").arg(name));
        return;
    }
    Plotter* plot = activePlotter();
    if (!plot)
        return;
    const int axisIndex = axis == 'x' ? 0 : 1;
    const char axisChar = axis == 'x' ? 'x' : 'y';
    try {
        // In per-curve mode ids are ignored: every curve of the plot gets a value, and the map
        // keys sort the report by curve id. Because say comes after the loop, an exception on any
        // curve leaves no partial report.
        if (perCurve) {
            std::map<int, double> values;
            for (const auto& [id, curve] : plot->curves())
                values[id] = evaluateStatistic(plot->curves(), function, axisIndex, plot->view(), {id});
            say(perCurveStatisticReport(name, axisChar, values));
        } else if (ids.namesIds()) {
            // The list rule of every command: the curves the plot holds, each
            // once; those it lacks are named, and a list naming none of its
            // curves gives no value.
            const std::vector<int> curves = plot->resolveCurveIds(ids).ids();
            // An empty result returns without a message here, because the ids that were not found
            // have already been named while resolving.
            if (curves.empty())
                return;
            const double v = evaluateStatistic(plot->curves(), function, axisIndex, plot->view(), curves);
            say(statisticReport(name, axisChar, curves, v));
        } else {
            // An empty id list asks evaluateStatistic for all curves, and the report names
            // ALL_CURVES in place of a list.
            const double v = evaluateStatistic(plot->curves(), function, axisIndex, plot->view(), {});
            say(statisticReport(name, axisChar, {ALL_CURVES}, v));
        }
    } catch (const std::exception& e) {
        say(QString::fromLocal8Bit(e.what()));
    }
}

void KROGui::on_mean(const IdArray& ids)
{
    if (Plotter* p = activePlotter())
        p->removeMean(ids);
}

void KROGui::on_meanaggr(const IdArray& ids)
{
    if (Plotter* p = activePlotter())
        p->removeMeanAggr(ids);
}

void KROGui::on_ndiff(int order, const IdArray& ids)
{
    if (Plotter* p = activePlotter())
        p->ndiff(order, ids);
}

void KROGui::on_norm(double lower, double upper, const IdArray& ids)
{
    if (Plotter* p = activePlotter())
        p->normalize(lower, upper, ids);
}

void KROGui::on_poly(int order, const QString& mode, const IdArray& ids)
{
    if (Plotter* p = activePlotter()) {
        // m_scriptFitPlot is set only while scripts are queued; for a command typed by hand,
        // nothing waits for the fit.
        p->poly(order, mode, ids);
        // A script goes on with the fitted curves: its pump waits for them.
        if (!m_scriptQueue.isEmpty())
            m_scriptFitPlot = p;
    }
}

void KROGui::on_removeCurves(const IdArray& ids)
{
    if (Plotter* p = activePlotter())
        p->removeCurves(ids);
}

void KROGui::on_removeMarkers(const IdArray& ids)
{
    if (Plotter* p = activePlotter())
        p->removeMarkers(ids);
}

void KROGui::on_rotl(int points, const IdArray& ids)
{
    if (Plotter* p = activePlotter())
        p->rotateCurves(points, ids, true);
}

void KROGui::on_rotr(int points, const IdArray& ids)
{
    if (Plotter* p = activePlotter())
        p->rotateCurves(points, ids, false);
}

void KROGui::on_smooth(int points, const IdArray& ids, bool replace)
{
    // The plotter's flag is the inverse of replace: replace=true passes false.
    if (Plotter* p = activePlotter())
        p->smoothData(points, ids, !replace);
}

void KROGui::on_sort(const IdArray& ids)
{
    if (Plotter* p = activePlotter())
        p->sort(ids);
}

void KROGui::on_stats()
{
    if (Plotter* p = activePlotter())
        p->showStatistics();
}

// Ids 1–3 trim at that many sigma on each set independently, and 4 uses n sigma. Ids 5–7 map to
// 1–3 on the concatenated set, and 8 or more to n. For example, id 6 gives trimOutliers(2, true).
// Zero or negative ids do nothing.
void KROGui::on_trimReq(int id)
{
    for (Plotter* p : targetPlotters()) {
        if (id >= 1 && id <= 3)
            p->trimOutliers(id, false);
        else if (id == 4)
            p->trimOutliers_n(false);
        else if (id >= 5 && id <= 7)
            p->trimOutliers(id - 4, true);
        else if (id >= 8)
            p->trimOutliers_n(true);
    }
}

// With one curve the menu is flat, with ids 1–4; otherwise it has two submenus, with ids 1–4 and
// 5–8, which are the ids on_trimReq expects. Each label goes through replaceSpecialSymbols before
// display.
void KROGui::fillTrimMenu(QMenu& menu, int curveCount)
{
    auto fill = [](QMenu* m, int firstId) {
        const char* items[] = {"1/sigma", "2/sigma", "3/sigma", "n/sigma"};
        for (int i = 0; i < 4; ++i)
            m->addAction(replaceSpecialSymbols(QString::fromLatin1(items[i])))->setData(firstId + i);
    };
    if (curveCount == 1) {
        fill(&menu, 1);
    } else {
        fill(menu.addMenu(tr("Independent sets...")), 1);
        fill(menu.addMenu(tr("Concatenated set...")), 5);
    }
}

void KROGui::trimReq()
{
    Plotter* plot = activePlotter();
    if (!plot)
        return;
    QMenu menu(this);
    // The menu layout depends on the active plot's curve count, yet on_trimReq then trims every
    // target plot.
    fillTrimMenu(menu, int(plot->curves().size()));
    if (QAction* chosen = kro::prompter().execMenu(&menu, m_trimBtn->mapToGlobal(QPoint(0, m_trimBtn->height()))))
        on_trimReq(chosen->data().toInt());
}

void KROGui::on_undo()
{
    for (Plotter* p : targetPlotters())
        p->undo();
}

void KROGui::on_unwrap(double phase, const IdArray& ids)
{
    if (Plotter* p = activePlotter())
        p->unwrap(phase, ids);
}

void KROGui::on_syncmode()
{
    // After the flag is toggled, the icon, the tooltip and the status line are all refreshed from
    // its new value; the message stays for 8000 ms.
    m_syncMode = !m_syncMode;
    showSyncMode();
    // The icon alone changes little: the status line says what the mode now
    // does (for a while, also when the pointer leaves the button).
    statusBar()->showMessage(syncModeText(), 8000);
}

QString KROGui::syncModeText() const
{
    return m_syncMode ? tr("Sync mode is on: commands and tools act on every plot of the current tab.")
                      : tr("Sync mode is off: commands and tools act on the active plot only.");
}

void KROGui::showSyncMode()
{
    // The icon and tooltip read m_syncMode, so this must run after every change to the flag.
    m_syncBtn->setIcon(embeddedIcon(m_syncMode ? QStringLiteral("sync_on.png") : QStringLiteral("sync_off.png")));
    m_syncBtn->setToolTip(tr("This button toggles sync mode.\nEnable sync mode when you want your actions to affect "
                             "all\nof the plotters on the current tab. When there is only one\nplotter, this mode "
                             "does nothing.\nNote: some actions (such as setting labels) are excluded.") +
                          QStringLiteral("\n\n") + syncModeText());
}

void KROGui::on_synchronizePan(int dx, int dy, QPoint origin)
{
    const std::vector<Plotter*> plots = targetPlotters();
    for (Plotter* p : plots)
        p->panBy(dx, dy, origin);
    // Events raised by the pans are handled before any plot redraws its curves, so each plot is
    // shifted once and then redrawn once.
    QApplication::processEvents();
    for (Plotter* p : plots)
        p->redrawCurves();
}
