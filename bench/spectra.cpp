// The signal-processing analyses on the user's path, from the plot's slot to
// the drawn result plot: the power spectral density of 10^7 points in 8
// slices, cross-correlation and convolution of two curves of 2^20 points,
// and smoothing 10^7 points over 101 points (with the kernel alone beside
// it, in ns per point).
// Peers in the same run (Debian's python3-scipy and python3-numpy, from
// install-deps.sh --bench), best of three on 10^7 values: scipy.signal.welch
// with the same slices (8 of 1.25 x 10^6 values, no overlap, no detrending,
// Hamming window) and numpy's cumulative-sum moving average over 101 values.
// Counters "peer_ms" and "ratio" (our time / the peer's); goal: ratio <= 1
// for the command paths.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <chrono>
#include <memory>

#include "analysis/fftdialog.h"
#include "analysis/smoothing.h"
#include "analysis/spectrum.h"
#include "platform/scriptedprompter.h"
#include "support/benchfiles.h"
#include "support/noisyplot.h"

namespace {

// Installs a prompter for the run and puts the previous one back after.
struct Prompts {
    kro::ScriptedPrompter* p = new kro::ScriptedPrompter;
    std::unique_ptr<kro::Prompter> previous = kro::installPrompter(std::unique_ptr<kro::Prompter>(p));
    ~Prompts() { kro::installPrompter(std::move(previous)); }
};

// Deletes the result plots the analysis makes.
struct ResultPlots {
    explicit ResultPlots(Plotter& p)
        : link(QObject::connect(&p, &Plotter::newPlotterBuilt, [this](Plotter* r) { made.emplace_back(r); }))
    {
    }
    ~ResultPlots() { QObject::disconnect(link); }
    QMetaObject::Connection link;
    std::vector<std::unique_ptr<Plotter>> made;
};

// The wall time per point, shown in seconds with an SI prefix ("85.2ns").
benchmark::Counter timePerPoint(const benchmark::State& state, double points)
{
    return benchmark::Counter(static_cast<double>(state.iterations()) * points,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The peers' best times in ms, measured once per run: welch, moving average.
const std::vector<double>& peerTimes()
{
    static const std::vector<double> times = [] {
        static const char* const program = R"(
import time, numpy as np, scipy.signal as ss
rng = np.random.default_rng(7)
x = 1000.0 * np.arange(10_000_000) / 10_000_000
y = np.sin(x / 50.0) + 0.5 * (rng.random(10_000_000) - 0.5)
def best(f):
    t = []
    for _ in range(3):
        s = time.perf_counter(); f(); t.append(time.perf_counter() - s)
    return 1e3 * min(t)
def welch():
    ss.welch(y, fs=1e4, window='hamming', nperseg=1_250_000, noverlap=0, detrend=False)
def moving():
    c = np.cumsum(np.insert(y, 0, 0.0))
    m = (c[101:] - c[:-101]) / 101
    return m
print(best(welch), best(moving))
)";
        std::vector<double> t;
        for (const QString& v : benchfiles::runPython(QString::fromLatin1(program), {}).split(' '))
            t.push_back(v.toDouble());
        return t.size() == 2 ? t : std::vector<double>();
    }();
    return times;
}

// Our best time per iteration beside the peer's.
void comparePeer(benchmark::State& state, double bestMs, std::size_t which)
{
    const std::vector<double>& peer = peerTimes();
    if (peer.empty()) {
        state.SetLabel("scipy/numpy not available: run scripts/install-deps.sh --bench");
        return;
    }
    state.counters["peer_ms"] = peer[which];
    state.counters["ratio"] = bestMs / peer[which];
}

// Wall time of a call in seconds.
template <typename Body>
double secondsOf(Body body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

static void BM_PsdOfTenMillionPointsInEightSlices(benchmark::State& state)
{
    auto plot = noisyPlot(10'000'000);
    Prompts prompts;
    double best = 1e300;
    for (auto _ : state) {
        prompts.p->answerDialog([](QDialog* d) {
            static_cast<FFTInputDialog*>(d)->m_slicesSpin->setValue(8);
            return int(QDialog::Accepted);
        });
        ResultPlots results(*plot);
        const double t = secondsOf([&] {
            plot->plotpsd();
            QApplication::processEvents();
        });
        benchmark::DoNotOptimize(results.made.size());
        state.SetIterationTime(t);
        best = std::min(best, t);
        results.made.clear();
    }
    state.SetItemsProcessed(state.iterations() * 10'000'000LL);
    comparePeer(state, best * 1e3, 0);
}
BENCHMARK(BM_PsdOfTenMillionPointsInEightSlices)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

static void BM_PsdKernelTenMillionPoints(benchmark::State& state)
{
    auto plot = noisyPlot(10'000'000);
    const CurveData& c = plot->curves().at(0);
    SpectrumSettings s;
    s.sampleRate = 1e4;
    s.slices = 8;
    s.pointsPerSlice = 1'250'000;
    s.window = 3;
    double best = 1e300;
    for (auto _ : state) {
        const double t = secondsOf([&] {
            SpectrumEstimator e(s);
            benchmark::DoNotOptimize(e.run(c.values.data() + 1, c.pointCount(), 2).points.data());
        });
        state.SetIterationTime(t);
        best = std::min(best, t);
    }
    state.SetItemsProcessed(state.iterations() * 10'000'000LL);
    comparePeer(state, best * 1e3, 0);
}
BENCHMARK(BM_PsdKernelTenMillionPoints)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

static void BM_TwoCurveAnalysisOfTwoToTheTwenty(benchmark::State& state)
{
    auto plot = noisyPlot(1 << 20);
    CurveData second = plot->curves().at(0);
    std::vector<double>& v = second.values.mut();
    for (std::size_t i = 1; i < v.size(); i += 2)
        v[i] = std::cos(v[i]);
    plot->setCurveData(1, std::move(second), false);
    const bool convolve = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        ResultPlots results(*plot);
        state.ResumeTiming();
        if (convolve)
            plot->plotconv();
        else
            plot->plotxcf();
        QApplication::processEvents();
        state.PauseTiming();
        results.made.clear();
        state.ResumeTiming();
    }
    state.SetLabel(convolve ? "convolution" : "cross-correlation");
}
BENCHMARK(BM_TwoCurveAnalysisOfTwoToTheTwenty)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_SmoothTenMillionPointsBy101(benchmark::State& state)
{
    auto plot = noisyPlot(10'000'000);
    const std::vector<double> points = plot->curves().at(0).values;
    double best = 1e300;
    for (auto _ : state) {
        const double t = secondsOf([&] { benchmark::DoNotOptimize(centredMovingAverage(points, 101).data()); });
        state.SetIterationTime(t);
        best = std::min(best, t);
    }
    state.counters["per_point"] = timePerPoint(state, 10'000'000);
    comparePeer(state, best * 1e3, 1);
}
BENCHMARK(BM_SmoothTenMillionPointsBy101)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

static void BM_SmoothCommandTenMillionPointsBy101(benchmark::State& state)
{
    double best = 1e300;
    for (auto _ : state) {
        auto plot = noisyPlot(10'000'000);
        const double t = secondsOf([&] {
            plot->smoothData(101, IdArray::all(), false);
            QApplication::processEvents();
        });
        state.SetIterationTime(t);
        best = std::min(best, t);
    }
    state.counters["per_point"] = timePerPoint(state, 10'000'000);
    comparePeer(state, best * 1e3, 1);
}
BENCHMARK(BM_SmoothCommandTenMillionPointsBy101)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
