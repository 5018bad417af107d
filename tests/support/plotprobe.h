#pragma once
// The plot's own state, for tests that set a scene up without going through
// its methods (fixed margins, a zoom history, a fake clock, a flag alone
// without the redraw its method makes) or look at what no method shows (the
// overlay's timer, the frames of a highlight). Plotter names PlotProbe its
// friend; only tests define it.
//
//   PlotProbe::marginLeft(p) = 80;   // p a Plotter&, Plotter* or smart pointer
#include "plot/plotter.h"

#include <utility>

struct PlotProbe {
#define KRO_PLOT_PROBE(name)                                                                                         \
    static auto& name(Plotter& p) { return p.m_##name; }                                                            \
    template <typename Pointer>                                                                                      \
    static auto& name(const Pointer& p)                                                                              \
    {                                                                                                                \
        return (*p).m_##name;                                                                                        \
    }
    KRO_PLOT_PROBE(curves)
    KRO_PLOT_PROBE(autoCache)
    KRO_PLOT_PROBE(userCache)
    KRO_PLOT_PROBE(userCacheValid)
    KRO_PLOT_PROBE(views)
    KRO_PLOT_PROBE(viewIndex)
    KRO_PLOT_PROBE(xGranularity)
    KRO_PLOT_PROBE(logX)
    KRO_PLOT_PROBE(logY)
    KRO_PLOT_PROBE(logXSign)
    KRO_PLOT_PROBE(logYSign)
    KRO_PLOT_PROBE(xOffset)
    KRO_PLOT_PROBE(tickFont)
    KRO_PLOT_PROBE(xTickDecimals)
    KRO_PLOT_PROBE(marginTop)
    KRO_PLOT_PROBE(marginBottom)
    KRO_PLOT_PROBE(marginRight)
    KRO_PLOT_PROBE(marginLeft)
    KRO_PLOT_PROBE(leftMarginOverride)
    KRO_PLOT_PROBE(insideColor)
    KRO_PLOT_PROBE(outsideColor)
    KRO_PLOT_PROBE(gridColor)
    KRO_PLOT_PROBE(axesMarkersColor)
    KRO_PLOT_PROBE(titleColor)
    KRO_PLOT_PROBE(pointDiameter)
    KRO_PLOT_PROBE(gridHorizontal)
    KRO_PLOT_PROBE(gridVertical)
    KRO_PLOT_PROBE(threeD)
    KRO_PLOT_PROBE(depthX)
    KRO_PLOT_PROBE(depthY)
    KRO_PLOT_PROBE(backgroundImage)
    KRO_PLOT_PROBE(highlightedCurve)
    KRO_PLOT_PROBE(highlightDrawCount)
    KRO_PLOT_PROBE(refreshTimer)
    KRO_PLOT_PROBE(messageTimer)
    KRO_PLOT_PROBE(nextMarkerNumber)
    KRO_PLOT_PROBE(mouseMode)
    KRO_PLOT_PROBE(modeCursors)
    KRO_PLOT_PROBE(rubberBandShown)
    KRO_PLOT_PROBE(modeImageRect)
    KRO_PLOT_PROBE(snapToCurve)
    KRO_PLOT_PROBE(reduceDrawing)
    KRO_PLOT_PROBE(tickLabelStamps)
    KRO_PLOT_PROBE(liveData)
    KRO_PLOT_PROBE(rateClockSource)
    KRO_PLOT_PROBE(ratePointCount)
    KRO_PLOT_PROBE(arithDialog)
    KRO_PLOT_PROBE(adevThreads)
    KRO_PLOT_PROBE(noiseDialog)
    KRO_PLOT_PROBE(outputPath)
#undef KRO_PLOT_PROBE
};
