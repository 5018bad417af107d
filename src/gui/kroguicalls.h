#pragma once
// The main window's commands applied to its plots.
#include "gui/krogui.h"
#include "plot/plotter.h"

template <typename Change>
void KROGui::changeTargets(Change change)
{
    for (Plotter* p : targetPlotters())
        change(*p);
}

template <typename Change>
void KROGui::changeTargetsThenPlot(Change change)
{
    // Every plot changes first, then each redraws once.
    changeTargets(change);
    applyToPlotters([](Plotter* p) { p->plot(); });
}

template <typename Change>
void KROGui::changeActive(Change change)
{
    if (Plotter* p = activePlotter())
        change(*p);
}
