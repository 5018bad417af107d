// View and appearance command slots: ranges, ticks, grid, bars, lines and
// points, layout, legend, labels, fonts, background and pointer modes.
#include "gui/krogui.h"

#include "command/commandedit.h"
#include "core/curveargpattern.h"
#include "core/filenames.h"
#include "core/savefile.h"
#include "core/settings.h"
#include "gui/windowtexts.h"
#include "plot/plotter.h"
#include "tabs/plotterctrl.h"
#include "tabs/plotterquad.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cfloat>

namespace {
// A queried bar floor equal to DBL_MAX is taken as the automatic floor.
constexpr double kAutoFloor = DBL_MAX;
}

void KROGui::on_autoScale() { applyToPlotters([](Plotter* p) { p->rescale(); }); }

void KROGui::on_rescale() { on_autoScale(); }

void KROGui::on_span(std::pair<double, double> limits, bool xAxis)
{
    applyToPlotters([&](Plotter* p) {
        // Equal limits ask for the automatic domain or range, e.g. "3 3" on x; the plots are
        // rescaled in a second pass, after each has its limits.
        if (limits.first == limits.second)
            xAxis ? p->autoDomain() : p->autoRange();
        else if (xAxis)
            p->setDomain(AxisRange(limits.first, limits.second));
        else
            p->setRange(AxisRange(limits.first, limits.second));
    });
    applyToPlotters([](Plotter* p) { p->rescale(); });
}

void KROGui::on_gran(double x, double y, OPTSTATES::DIMENSION_QUERY flags)
{
    Plotter* active = activePlotter();
    if (!active)
        return;
    // A granularity of zero or less is shown as "auto"; queries read the active plot and run
    // before any setting, so a query together with a set reports the old value.
    auto shown = [](double g) { return g > 0 ? generalNumber(g, 6) : QStringLiteral("auto"); };
    if (flags & OPTSTATES::X_QUERY)
        say(tr("V Granularity: %1").arg(shown(active->xTickGranularity())));
    if (flags & OPTSTATES::Y_QUERY)
        say(tr("H Granularity: %1").arg(shown(active->yTickGranularity())));
    if (flags & OPTSTATES::X_SET)
        applyToPlotters([x](Plotter* p) { p->setXTickGranularity(x); });
    if (flags & OPTSTATES::Y_SET)
        applyToPlotters([y](Plotter* p) { p->setYTickGranularity(y); });
}

void KROGui::on_grid(PDESIGN::GRIDLINES lines, bool on)
{
    applyToPlotters([&](Plotter* p) {
        const int current = p->gridLines();
        // Grid lines are bit flags: on ORs them in, off clears them, e.g. 01 with 10 turned on
        // gives 11; a plot is redrawn only when its flags change.
        const int next = on ? (current | lines) : (current & ~int(lines));
        if (next == current)
            return;
        p->setGridLines(next);
        p->plot();
    });
}

void KROGui::on_bar(OPTSTATES::QUADSTATE state)
{
    Plotter* active = activePlotter();
    if (!active)
        return;
    // A state other than ON or OFF toggles the active plot's mode, and that one result goes to
    // every plot.
    const bool mode = state == OPTSTATES::ON ? true : state == OPTSTATES::OFF ? false : !active->barMode(false, GET);
    applyThenPlot([&](Plotter* p) { p->barMode(mode, SET); });
    refitBars();
}

void KROGui::on_barfloor(double value, bool query)
{
    Plotter* active = activePlotter();
    if (!active)
        return;
    if (query) {
        const double floor = active->barFloor(0.0, GET);
        if (floor != kAutoFloor) {
            say(tr("barfloor = %1").arg(generalNumber(floor, 6)));
            return;
        }
        // The automatic floor is named by what it is now; on a log axis the
        // y value beside the power of ten a "barfloor" would take.
        const std::optional<double> inForce = active->barFloorInForce();
        const std::optional<double> level = active->barFloorLevel();
        if (!inForce || !level)
            say(tr("barfloor = auto"));
        else if (active->switches().logY)
            say(tr("barfloor = auto (%1, y = %2)").arg(generalNumber(*inForce, 6), generalNumber(*level, 6)));
        else
            say(tr("barfloor = auto (%1)").arg(generalNumber(*inForce, 6)));
        return;
    }
    // On a log axis the floor is a power of ten: one beyond the doubles is
    // refused, on every plot it would go to.
    for (Plotter* p : targetPlotters()) {
        // Every target plot is checked before any is changed, so a refusal on one leaves all plots
        // as they were.
        const QString power = p->barFloorBeyondDoubles(value);
        if (!power.isEmpty()) {
            say(tr("Invalid command (barfloor %1) usage: on a logarithmic y axis the bar floor is a power of ten: "
                   "%2.\nType \"help barfloor\" for proper syntax.")
                    .arg(QString::number(value, 'g', 15), CurveArgPattern::beyondDoublesText(power)));
            return;
        }
    }
    applyThenPlot([&](Plotter* p) { p->barFloor(value, SET); });
    refitBars();
}

void KROGui::refitBars() const
{
    // The bars' bins and floor are part of what a plot's own view takes in;
    // a view the user zoomed into stays as chosen.
    applyToPlotters([](Plotter* p) {
        // Only plots at view index 0 are rescaled; the others keep the view they are at.
        if (p->viewIndex() == 0)
            p->rescale();
    });
}

void KROGui::on_linewidth(int width)
{
    Plotter* active = activePlotter();
    if (!active)
        return;
    // A negative width is a query of the active plot's line width, and nothing is changed.
    if (width < 0) {
        say(tr("Linewidth = %1").arg(active->lineWidth(0, GET)));
        return;
    }
    applyThenPlot([&](Plotter* p) { p->lineWidth(width, SET); });
}

void KROGui::on_pntrad(int radius)
{
    Plotter* active = activePlotter();
    if (!active)
        return;
    // A negative radius is a query of the active plot's point radius, and nothing is changed.
    if (radius < 0) {
        say(tr("Pntrad = %1").arg(active->pointRadius(0, GET)));
        return;
    }
    applyThenPlot([&](Plotter* p) { p->pointRadius(radius, SET); });
}

void KROGui::on_lines(const IdArray& ids, OPTSTATES::QUADSTATE state)
{
    // The curve ids are resolved by each plot on its own, since the same ids can name different
    // curves on different plots.
    applyToPlotters([&](Plotter* p) { p->setLines(p->resolveCurveIds(ids).ids(), state); });
}

void KROGui::on_pnts(const IdArray& ids, OPTSTATES::QUADSTATE state)
{
    applyToPlotters([&](Plotter* p) { p->setPoints(p->resolveCurveIds(ids).ids(), state); });
}

void KROGui::on_layout(const QString& word)
{
    PlotterQuad* quad = m_plotterCtrl->currentQuad();
    if (!quad)
        return;
    // A null word reports the layout; any word other than "stacked", an empty one too, gives the
    // quad layout.
    if (word.isNull()) {
        say(quad->m_quadLayout ? tr("Layout = quad") : tr("Layout = stacked"));
    } else if (word == QLatin1String("stacked")) {
        quad->m_quadLayout = 0;
        quad->layoutStacked();
    } else {
        quad->m_quadLayout = 1;
        quad->layoutQuad();
    }
}

void KROGui::on_legend(const std::vector<std::string>& texts)
{
    // An empty list of texts leaves the legend unchanged.
    if (texts.empty())
        return;
    if (Plotter* p = activePlotter())
        p->setLegendTexts(texts);
}

void KROGui::on_legendpos(const QString& position)
{
    applyToPlotters([&](Plotter* p) { p->setLegendPosition(position, 0, true); });
}

void KROGui::on_title(const QString& text)
{
    Plotter* p = activePlotter();
    if (!p)
        return;
    // A template is a file of the template folder itself: a text holding a
    // path separator never reads a file elsewhere.
    const bool mayNameTemplate = !text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\\'));
    // A text without separators goes through resolveLabelTemplate; a text with one is used as
    // given.
    p->title(mayNameTemplate ? m_plotterCtrl->resolveLabelTemplate(text) : text, SET, true, false);
}

void KROGui::on_xlabel(const QString& text)
{
    if (Plotter* p = activePlotter())
        p->xLabel(text, SET, true, false);
}

void KROGui::on_ylabel(const QString& text)
{
    if (Plotter* p = activePlotter())
        p->yLabel(text, SET, true, false);
}

void KROGui::on_footnote(const QString& text)
{
    if (Plotter* p = activePlotter())
        p->footnote(text, SET, true);
}

void KROGui::on_tickfontfamily(const QString& family)
{
    applyThenPlot([&](Plotter* p) { p->tickFontFamily(family, SET); });
}

void KROGui::on_tickfontsize(int size)
{
    applyThenPlot([&](Plotter* p) { p->tickFontSize(size, SET); });
}

// An empty path succeeds without doing anything. The copy in the template folder keeps only the
// source's file name, and an existing file of that name is kept: nothing is copied and the setting
// is not written.
bool importBackgroundImage(const QString& path, QString* error)
{
    if (path.isEmpty())
        return true;
    const QString folder = getBackgroundTemplatePath();
    const QString target = QDir(folder).filePath(QFileInfo(path).fileName());
    if (QFileInfo::exists(target))
        return true;
    QDir().mkpath(folder);
    // The copy is written whole or not at all: a cut-off picture would be
    // taken as the template next time.
    QFile source;
    QString why;
    // A read error is caught before anything is written, and its message becomes the reason; the
    // setting changes only after a successful write.
    bool ok = kro::openRegularFile(source, path, &why) == kro::RegularFileOpen::Opened;
    if (ok) {
        const QByteArray bytes = source.readAll();
        ok = source.error() == QFileDevice::NoError;
        if (!ok)
            why = source.errorString();
        ok = ok && kro::writeFileReplacing(target, bytes, &why);
    }
    if (!ok) {
        if (error)
            *error = why;
        return false;
    }
    writeSetting(QStringLiteral("backgroundimage"), target);
    return true;
}

void KROGui::on_backgroundimage(const QString& path)
{
    QString why;
    if (!importBackgroundImage(path, &why))
        say(tr("Error: The background image %1 could not be copied into %2 (%3).")
                .arg(path, getBackgroundTemplatePath(), why));
    // Even after a failed copy the stored setting is loaded into every plot, so the plots show
    // whatever image the setting names.
    const QString stored = getBackgroundImage();
    applyThenPlot([&](Plotter* p) { p->loadBackgroundImage(stored); });
}

void KROGui::on_backgroundimagestyle(int style)
{
    applyThenPlot([style](Plotter* p) { p->setBackgroundImageStyle(style); });
}

// Each mouse mode goes to every target plot, so the plots stay in the same mode as the exclusive
// toolbar buttons.
void KROGui::on_setCrop(bool on) { applyToPlotters([on](Plotter* p) { p->setCropMode(on); }); }

void KROGui::on_setEraser(bool on) { applyToPlotters([on](Plotter* p) { p->setEraserMode(on); }); }

void KROGui::on_setDataSel(bool on)
{
    applyToPlotters([on](Plotter* p) { p->setDataSelectMode(on); });
}

void KROGui::on_setPan(bool on) { applyToPlotters([on](Plotter* p) { p->setPanMode(on); }); }

void KROGui::on_snapTo(bool on) { applyToPlotters([on](Plotter* p) { p->snapTo(on); }); }
