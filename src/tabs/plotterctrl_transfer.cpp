// PlotterCtrl: copying and moving curves between plots, tabs and quadrants,
// from the "copy" and "move" commands and from the plot's dialog.
#include "tabs/plotterctrl.h"

#include "core/curvefqn.h"
#include "core/exceptions.h"
#include "platform/prompter.h"
#include "plot/plotter.h"
#include "tabs/liveplotter.h"
#include "tabs/plotterquad.h"
#include "tabs/sendcurvegui.h"

#include <QPointer>

#include <algorithm>
#include <climits>
#include <stdexcept>

void PlotterCtrl::on_copycommand(const QString& arguments) { copyMoveCommand(arguments, false); }

void PlotterCtrl::on_movecommand(const QString& arguments) { copyMoveCommand(arguments, true); }

// Runs the "copy" and "move" commands. With no source curve named, every curve of the current plot
// is sent. Otherwise each named curve is sent in its own call to copyMoveCurves, and the first
// failure ends the command, leaving the curves before it already sent.
void PlotterCtrl::copyMoveCommand(const QString& arguments, bool move)
{
    const QString name = move ? QStringLiteral("move") : QStringLiteral("copy");
    // The plot the user works on stays current: "C3" in the next command is
    // still its C3, so curves go from one plot into several quadrants or
    // tabs in turn. The tabs shown on the way are not announced.
    const QPointer<PlotterQuad> page = currentQuad();
    // These are QPointers, so if the tab or plot is deleted during the command they read null and
    // Restore skips them.
    const QPointer<Plotter> active = currentPlotter();
    // While m_holdCurrent is above zero, copyMoveCurves does not emit plotterShown; Restore emits
    // it once at the end for whichever plot is current then.
    ++m_holdCurrent;
    // Restore runs on every exit, the early returns and the caught exceptions alike. It holds
    // references to page and active, which works because it is declared after them and so is
    // destroyed before them.
    struct Restore {
        PlotterCtrl* ctrl;
        const QPointer<PlotterQuad>& page;
        const QPointer<Plotter>& active;
        ~Restore()
        {
            if (page) {
                ctrl->setCurrentWidget(page);
                if (active && page->holds(active))
                    page->setActivePlotter(active);
            }
            --ctrl->m_holdCurrent;
            // The current plot's curves may have changed.
            Q_EMIT ctrl->plotterShown(ctrl->currentPlotter());
            ctrl->on_tabSelect();
        }
    } restore{this, page, active};
    try {
        // The current tab's name is passed along with the user's arguments; bad arguments throw
        // and the handlers below turn that into a transcript message.
        const CurveCommandArgs args(tabText(currentIndex()).toStdString(), arguments.toStdString());
        const QString destination = QString::fromStdString(args.destination.tab);
        const int quadrant = args.destination.quadrant;
        if (args.sources.empty()) {
            Plotter* source = currentPlotter();
            if (!source)
                return;
            // Curve ids are 0-based, but copyMoveCurves takes 1-based numbers: ids 0 and 2 go as 1
            // and 3 and come back as 0 and 2.
            std::vector<int> all;
            for (const auto& [id, c] : source->curves())
                all.push_back(id + 1);
            copyMoveCurves(source, all, destination, quadrant, move);
            return;
        }
        for (const CurveSourceFQN& s : args.sources) {
            const QString tab = QString::fromStdString(s.tab);
            // An empty tab name means the current tab.
            PlotterQuad* page = tab.isEmpty() ? currentQuad() : findTab(tab);
            if (!page) {
                Q_EMIT transcript(tr("Error in %1 command. Source tab \"%2\" doesn't exist.").arg(name, tab));
                return;
            }
            if (s.quadrant < 0 || s.quadrant > page->plotCount()) {
                Q_EMIT transcript(tr("Error in %1 command. Source quadrant %2 does not exist in tab \"%3\".")
                                      .arg(name)
                                      .arg(s.quadrant)
                                      .arg(tabLabel(page)));
                return;
            }
            // A null result means the curve was missing or no destination could be had;
            // copyMoveCurves has already written why.
            if (!copyMoveCurves(page->plotter(unsigned(s.quadrant)), {s.curve}, destination, quadrant, move))
                return;
        }
    } catch (const kroexception& e) {
        // A kroexception's text is shown as it stands; any other std::exception is shown with a
        // request to report it.
        Q_EMIT transcript(QString::fromStdString(e.what()));
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error in %1 command: %2\n").arg(name, QString::fromStdString(e.what())) +
                          tr("Please report this error message to: %1").arg(QLatin1String(kro::kSupportAddress)));
    }
}

// numbers holds 1-based curve numbers, or INT_MAX as its first element for every curve of source.
// Returns the plot the curves went to, or null when nothing was changed because a number named no
// curve or no destination could be made.
Plotter* PlotterCtrl::copyMoveCurves(Plotter* source, const std::vector<int>& numbers, const QString& tab,
                                     int quadrant, bool move)
{
    if (!source)
        return nullptr;
    // Every curve is checked before anything changes.
    std::vector<int> ids;
    if (!numbers.empty() && numbers.front() == INT_MAX) {
        for (const auto& [id, c] : source->curves())
            ids.push_back(id);
    } else {
        for (const int n : numbers) {
            const int id = n - 1;
            // A slip of the user's, said as such.
            if (!source->curve(id)) {
                Q_EMIT transcript(tr("Error in %1 command. C%2 does not exist in plot %3.")
                                      .arg(move ? QStringLiteral("move") : QStringLiteral("copy"))
                                      .arg(n)
                                      .arg(plotName(source)));
                return nullptr;
            }
            // Duplicates are dropped and the order is kept: {2, 2, 1} gives ids {1, 0}.
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
    }

    Plotter* destination = nullptr;
    bool fresh = false;
    try {
        // An unknown tab name gets a new plot, with " (New)" cut from the name to match the entry
        // on_reqCurvesMove offers. A known tab whose quadrant is out of range gets a new plot
        // named after that tab instead.
        PlotterQuad* page = findTab(tab);
        if (!page) {
            QString label = tab;
            label.remove(QStringLiteral(" (New)"));
            destination = addPlotter(nullptr, label);
            fresh = true;
        } else if (quadrant >= 0 && quadrant <= page->plotCount()) {
            destination = page->plotter(unsigned(quadrant));
            destination->cache(0);
        } else {
            destination = addPlotter(nullptr, tab);
            fresh = true;
        }
    } catch (const kroexception& e) {
        Q_EMIT transcript(QString::fromStdString(e.what()));
        return nullptr;
    }
    // A new plot takes the source's title, axis labels, footnote and log scales.
    if (fresh) {
        destination->title(source->title(QString(), GET, false, true), SET, false, true);
        destination->yLabel(source->yLabel(QString(), GET, false, true), SET, false, true);
        destination->xLabel(source->xLabel(QString(), GET, false, true), SET, false, true);
        destination->footnote(source->footnote(), SET);
        destination->logScaleX(source->logScaleX(), SET);
        destination->logScaleY(source->logScaleY(), SET);
    }
    // Curves that arrive in a plot of none read as they did where they came
    // from: dates stay dates.
    if (fresh || destination->curves().empty())
        destination->setDateTimeAxis(source->switches().dateTimeAxis);
    // On a move, the LivePlotter that livePlotterOf finds for the source is pointed at the
    // destination.
    if (move)
        if (LivePlotter* link = livePlotterOf(source))
            link->m_plotter = destination;

    // Titles are read once before the loop, so a clash is judged against the destination's titles
    // before this transfer, not against the curves added here.
    const std::map<int, QString> sourceTitles = source->curveTitles();
    const std::map<int, QString> destinationTitles = destination->curveTitles();
    auto titleTaken = [&](const QString& title) {
        for (const auto& [id, t] : destinationTitles)
            if (t == title)
                return true;
        return false;
    };
    for (const int id : ids) {
        // Asked for anew on each pass, since the previous curve's id is taken by now.
        const int newId = destination->nextFreeCurveId();
        // The copy shares the source's values until one of them changes.
        destination->setCurveData(newId, *source->curve(id), false);
        const auto found = sourceTitles.find(id);
        const QString title = found == sourceTitles.end() ? QString() : found->second;
        // A title the destination already has gets " (copy)" added, as "Flux" becoming "Flux
        // (copy)". An untitled curve is named from its new id, so id 3 reads "C4 (Copy)" or "C4
        // (Moved)".
        if (titleTaken(title))
            destination->setCurveTitle(newId, tr("%1 (copy)").arg(title));
        else if (!title.isEmpty())
            destination->setCurveTitle(newId, title);
        else
            destination->setCurveTitle(newId, (move ? tr("C%1 (Moved)") : tr("C%1 (Copy)")).arg(newId + 1));
        // The source curve is removed only after its copy is in; when source and destination are
        // the same plot, a move thus gives the curve a new id.
        if (move)
            source->removeCurve(id);
    }
    destination->rescale();
    // The destination was already rescaled above, so the source is rescaled only when it is
    // another plot.
    if (move && source != destination)
        source->rescale();

    for (int i = 0; i < count(); ++i) {
        // Every tab page is taken to be a PlotterQuad.
        auto* page = static_cast<PlotterQuad*>(widget(i));
        if (page->holds(destination)) {
            setCurrentWidget(page);
            page->setActivePlotter(destination);
            break;
        }
    }
    // Inside copyMoveCommand this stays quiet, and the command's Restore emits once at its end.
    if (!m_holdCurrent)
        Q_EMIT plotterShown(destination);
    return destination;
}

// For the second plotter of tab Plot 1 this reads Q2 of tab "Plot 1"; a plot found in no tab gives
// an empty string.
QString PlotterCtrl::plotName(const Plotter* plot) const
{
    for (int i = 0; i < count(); ++i) {
        const auto* page = static_cast<const PlotterQuad*>(widget(i));
        const auto at = std::find(page->m_plotters.begin(), page->m_plotters.end(), plot);
        if (at != page->m_plotters.end())
            return tr("Q%1 of tab \"%2\"").arg(at - page->m_plotters.begin() + 1).arg(tabText(i));
    }
    return QString();
}

// Offers SendCurveGUI the plot's curves and every tab by label and plot count, plus one new tab
// numbered m_tabCount + 1 with no plots. That name is not found as a tab, so copyMoveCurves strips
// its " (New)" and makes the plot.
void PlotterCtrl::on_reqCurvesMove(Plotter* const plot)
{
    if (!plot)
        return;
    try {
        std::map<QString, int> tabs;
        for (int i = 0; i < count(); ++i)
            tabs[tabText(i)] = static_cast<PlotterQuad*>(widget(i))->plotCount();
        tabs[tr("Plot %1 (New)").arg(m_tabCount + 1)] = 0;
        SendCurveGUI dialog(this, lineColorById(plot->curves()), tabs);
        // Cancel only logs; nothing changes.
        if (kro::prompter().execDialog(&dialog) != QDialog::Accepted) {
            Q_EMIT verbose(ZEVOVE::INFO, tr("Move/Copy canceled."));
            return;
        }
        copyMoveCurves(plot, dialog.selectedCurves(), dialog.destinationTab(), dialog.quadrantNumber(),
                       dialog.moveChosen());
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromStdString(e.what())));
    }
}
