// Plotter: auto- and cross-correlation, convolution and histograms of the
// plot's curves in result plots.
#include <exception>

#include "analysis/correlation.h"
#include "core/fft.h"
#include "core/polyfit.h"
#include "platform/prompter.h"
#include "plot/plotdiag.h"
#include "plot/plotter.h"

void Plotter::plotacf()
{
    try {
        // Nothing is plotted when the curves fail this check.
        if (!usableForAnalysis(1, true))
            return;
        ResultPlotSetup spec;
        spec.name = "ACF";
        spec.copyLegend = true;
        spec.takeUndo = true;
        spec.refreshLegend = true;
        // The result plot copies this plot's legend, and each result curve keeps its source
        // curve's id, so the legend titles set below line up with the right curves.
        runResultAnalysis(spec, [&](Plotter& result, ResultPlotTexts& texts) {
            for (const auto& [id, c] : m_curves) {
                std::vector<double> acf;
                autocorrelation(yValues(c), acf);
                result.setCurveData(id, CurveData(centredLagPoints(acf)), false);
                QString title;
                // A lone curve needs no qualifier; otherwise the title names the source by its
                // legend text, or by its C number when it has no legend item (id 0 reads as C1).
                if (m_curves.size() == 1)
                    title = tr("Auto-Correlation");
                else if (m_legend->findItem(id))
                    title = tr("Auto-Correlation (%1)").arg(m_legend->itemText(id));
                else
                    title = tr("Auto-Correlation (of C%1)").arg(id + 1);
                texts.legend[id] = title;
            }
            texts.title = QStringLiteral("ACF");
            texts.yLabel = QStringLiteral("Normalized Auto-Correlation");
            texts.xLabel = QStringLiteral("Lag");
        });
    } catch (const std::exception& e) {
        // Any std::exception thrown during the analysis ends up as one error line in the
        // transcript rather than leaving the command.
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

// Cross-correlation and convolution share one path and differ only in this flag.
void Plotter::plotxcf() { correlateTwoCurves(false); }

void Plotter::plotconv() { correlateTwoCurves(true); }

void Plotter::correlateTwoCurves(bool convolve)
{
    try {
        bool accepted = false;
        // Exactly two curves are asked for; a dismissed prompt or any other count ends with the
        // cancel message and no error.
        const IdArray ids = promptExactCurves(2, 2, &accepted,
                                             convolve ? tr("Convolution (CONV)") : tr("Cross-correlation (XCF)"));
        if (!accepted || ids.count() != 2) {
            Q_EMIT verbose(ZEVOVE::INFO, convolve ? tr("Convolution function canceled.")
                                                  : tr("Cross-correlation function canceled."));
            return;
        }
        if (!usableForAnalysis(1, true, ids.ids()))
            return;
        // The y values are taken before the result plot is built, with the prompt's first curve as
        // a and its second as b.
        const std::vector<double> a = yValues(m_curves.at(ids.id(0)));
        const std::vector<double> b = yValues(m_curves.at(ids.id(1)));
        ResultPlotSetup spec;
        spec.name = convolve ? "CONV" : "XCF";
        spec.takeUndo = true;
        spec.refreshLegend = true;
        runResultAnalysis(spec, [&](Plotter& result, ResultPlotTexts& texts) {
            std::vector<double> out;
            if (convolve) {
                convolution(a, b, out);
                // The convolution is laid out by indexedPoints, while the cross-correlation uses
                // centredLagPoints, as the ACF does.
                result.setCurveData(0, CurveData(indexedPoints(out)), false);
            } else {
                crossCorrelation(a, b, out);
                result.setCurveData(0, CurveData(centredLagPoints(out)), false);
            }
            texts.title = convolve ? QStringLiteral("Convolution") : QStringLiteral("XCF");
            texts.yLabel = convolve ? QStringLiteral("Normalized Convolution")
                                    : QStringLiteral("Normalized Cross-correlation");
            texts.xLabel = QStringLiteral("Lag");
            texts.legend[0] = convolve ? tr("Convolution") : tr("Cross-Correlation");
        });
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

void Plotter::plothist()
{
    // An empty plot returns before any prompt is shown.
    if (m_curves.empty())
        return;
    try {
        // The default is 25 bins, and the prompt accepts anything from 0 to the largest int, so
        // the upper bound is checked against kMaxHistogramBins below.
        const std::optional<int> bins =
            kro::prompter().getInt(this, tr("Number of bins"), tr("# of bins:"), 25, 0, 2147483647, 1);
        if (!bins)
            return;
        if (*bins > kMaxHistogramBins) {
            Q_EMIT transcript(tr("Error: A histogram may have at most %1 bins; %2 were asked for.")
                                  .arg(kMaxHistogramBins)
                                  .arg(*bins));
            return;
        }
        for (const auto& [id, c] : m_curves)
            c.pointCount();  // an odd number of values is reported before any plot is made
        double lowest = 0, highest = 0;
        // One y range covers all curves, so every histogram shares the same bin edges. The range
        // and bin count are checked before any result plot exists.
        commonYRange(m_curves, lowest, highest);
        requireEqualBins(lowest, highest, *bins);
        ResultPlotSetup spec;
        spec.name = "Histogram";
        spec.copyLegend = true;
        runResultAnalysis(spec, [&](Plotter& result, ResultPlotTexts& texts) {
            for (const auto& [id, c] : m_curves) {
                std::vector<double> out;
                // The range is passed as two points with x at 0 and y at the lowest and highest
                // values.
                histogram({{0.0, lowest}, {0.0, highest}}, c.values, out, *bins);
                result.setCurveData(id, CurveData(std::move(out)), false);
            }
            // The bars start at 0 and are one bin wide, with the width taken from the same range
            // and count as the histograms.
            result.barMode(true, SET);
            result.barFloor(0.0, SET);
            result.barSpan(histogramBinWidth(lowest, highest, *bins), SET);
            texts.title = QStringLiteral("Histogram");
        });
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}
