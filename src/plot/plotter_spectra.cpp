// Plotter: spectra of the plot's curves in a result plot (power spectral
// density, oscillation power, phase noise) and the inverse transform.
#include <algorithm>
#include <exception>
#include <limits>

#include "analysis/fftdialog.h"
#include "analysis/sampleinterval.h"
#include "analysis/spectrum.h"
#include "plot/plotter.h"

namespace {

// Holds the words for one spectrum type: the title (marked for translation and translated where it
// is used) and the x and y axis labels. The table is indexed by the type value, so its rows must
// stay in the order SPECTRUM_PSD through SPECTRUM_PHASE_NOISE.
struct SpectrumTexts {
    const char* word;
    const char* xLabel;
    const char* yLabel;
};
const SpectrumTexts kSpectrumTexts[] = {
    {QT_TRANSLATE_NOOP("Plotter", "Power Spectral Density"), "Frequency (Hz)", "dB/Hz"},
    {QT_TRANSLATE_NOOP("Plotter", "Oscillation Power"), "Period (s)", "dB/Period"},
    {QT_TRANSLATE_NOOP("Plotter", "Phase Noise /scriptl(f)"), "Frequency (Hz)", "dBc/Hz"},
};

} // namespace

void Plotter::plotpsd() { plotfft(SPECTRUM_PSD); }
void Plotter::plotoscpwr() { plotfft(SPECTRUM_OSCILLATION_POWER); }
void Plotter::plotphasenoise() { plotfft(SPECTRUM_PHASE_NOISE); }

void Plotter::plotfft(int type)
{
    // Types outside that range are ignored, which keeps kSpectrumTexts[type] in bounds.
    if (type < SPECTRUM_PSD || type > SPECTRUM_PHASE_NOISE)
        return;
    try {
        if (!usableForAnalysis(2))
            return;
        // The fewest points held by any curve bound what the settings prompt may offer, since one
        // estimator runs on every curve.
        int fewest = std::numeric_limits<int>::max();
        for (const auto& [id, c] : m_curves)
            fewest = std::min<long long>(fewest, static_cast<long long>(c.pointCount()));
        // The sample interval, the evenness of each curve and where its
        // values stop being numbers, from one reading of the points.
        const CurvesSurvey survey = surveyCurves(m_curves);
        warnUnevenSpacing(survey.uneven);
        bool ok = false;
        const FftSettings s = promptFftSettings(fewest, secondsOfSpacing(survey.spacing),
                                                type == SPECTRUM_PHASE_NOISE, &ok, this);
        if (!ok)
            return;
        // One plan for every slice of every curve.
        SpectrumEstimator estimator(SpectrumSettings{.type = type,
                                                     .sampleRate = s.sampleRate,
                                                     .carrier = s.carrier,
                                                     .slices = s.slices,
                                                     .pointsPerSlice = s.pointsPerSlice,
                                                     .window = s.window});
        // Slices times points per slice is computed in size_t so it cannot overflow an int. For
        // example, 4 slices of 1024 points use 4096 points, and only that many are checked for
        // non-finite values.
        const std::size_t used = static_cast<std::size_t>(s.slices) * static_cast<std::size_t>(s.pointsPerSlice);
        for (const auto& [id, c] : m_curves) {
            if (!survey.finiteY(id, c, used)) {
                Q_EMIT transcript(tr("Error: Curve C%1 holds values that are not finite numbers; no spectrum was "
                                     "computed.")
                                      .arg(id + 1));
                // One bad curve stops the whole analysis before any result plot is made.
                return;
            }
        }
        const SpectrumTexts& t = kSpectrumTexts[type];
        ResultPlotSetup spec;
        spec.name = "Fourier Transform";
        // Oscillation power and phase noise get a logarithmic x axis; the power spectral density
        // keeps a linear one.
        spec.logX = type != SPECTRUM_PSD;
        spec.copyLegend = true;
        spec.takeUndo = true;
        runResultAnalysis(spec, [&](Plotter& result, ResultPlotTexts& texts) {
            for (const auto& [id, c] : m_curves) {
                // The points are stored as x, y pairs, so starting at the second double with a
                // stride of 2 hands the estimator only the y values.
                SpectrumResult r = estimator.run(c.values.data() + 1, c.pointCount(), 2);
                const QString note = zeroPowerMessage(id, r);
                CurveData curve(std::move(r.points));
                if (r.summary)
                    curve.values.adoptSummary(std::move(*r.summary));
                result.setCurveData(id, std::move(curve), false);
                // A note about zero power goes to the verbose channel when verbose output is on,
                // and to the transcript otherwise.
                if (!note.isEmpty()) {
                    if (kro::isVerbose())
                        Q_EMIT verbose(ZEVOVE::WARNING, note);
                    else
                        Q_EMIT transcript(note);
                }
            }
            const QString word = tr(t.word);
            // With 4 slices the title reads "Power Spectral Density - Avg factor: 4".
            texts.title = s.slices == 1 ? word : tr("%1 - Avg factor: %2").arg(word).arg(s.slices);
            texts.xLabel = QString::fromLatin1(t.xLabel);
            texts.yLabel = QString::fromLatin1(t.yLabel);
            texts.footnote = tr("FFT Window: %1").arg(s.windowName);
        });
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

void Plotter::plotifft()
{
    if (m_curves.empty())
        return;
    try {
        if (!usableForAnalysis(1))
            return;
        ResultPlotSetup spec;
        spec.name = "Inverse Fourier Transform";
        runResultAnalysis(spec, [&](Plotter& result, ResultPlotTexts& texts) {
            // The results are numbered afresh: each takes its source's text.
            int i = 0;
            for (const auto& [id, c] : m_curves) {
                result.setCurveData(i, CurveData(inverseTransformPoints(c.values)), false);
                texts.legend[i++] = legendTextOf(id);
            }
            texts.title = tr("Inverse FFT");
            texts.xLabel = tr("points");
        });
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}
