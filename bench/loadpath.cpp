// The user's path of a load: from the plot command to the finished, drawn
// plot with its undo cache, through the plot tabs as a typed command runs.
//   large:  10^7 rows x 3 columns of 10-digit numbers (about 360 MB),
//           "kro -f file -x 1 -y 2 3", measured side by side with
//           pandas.read_csv (C engine) on the same file in a child process
//           (Debian's python3-pandas, installed by install-deps.sh --bench),
//           and the same load with every thread of the process pinned to
//           one CPU (as under `taskset -c 0`).
//           Goals: at least 5 x pandas' MB/s ("speedup" >= 5); on all cores
//           at most 0.3 x the time on one ("vs_one_core" <= 0.3); peak
//           memory below what pandas holds ("memory_ratio" < 1).
//   many:   20,000 curves of 50 rows (a key column), "kro -f file -x 1 -y 2
//           -k 3"; goal: a few seconds.
//   order:  10^7 rows of noisy data "x,y" (support/noisyplot.h) stored in x
//           order, backwards and shuffled, "kro -f file -x 1 -y 2", one
//           after the other in one run; counters median_ms (of five loads)
//           and vs_in_order (the median over that of the rows in order).
//           Goal: vs_in_order at most 2.
// Counters: MB/s, ms and peak_MB (growth of the resident size) of ours, the
// same of pandas (pandas_MB/s, pandas_ms, pandas_peak_MB, pandas_held_MB),
// and one_core_ms. The best of the loads counts; a load after the first
// writes into the memory the curves of the one before left (as loading a
// file again does), so first_ms shows the first load, into new memory.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QToolButton>

#include <algorithm>
#include <vector>

#include "support/benchfiles.h"
#include "support/noisyplot.h"
#include "core/recycledvalues.h"
#include "plot/plotter.h"
#include "tabs/plotterctrl.h"
#include "tabs/progressbar.h"

namespace {

using namespace benchfiles;

// A row of three 10-digit numbers, as a measurement log writes them.
QString largeFile(long long rows)
{
    return generate("large.dat", rows, [](long long i, std::string& s) {
        appendNumber(s, 1000.0 + double(i % 8999999) * 0.001, 6);
        s.push_back(',');
        appendNumber(s, 1234.567891 + double(i % 7777) * 0.0137, 6);
        s.push_back(',');
        appendNumber(s, 9876.543210 - double(i % 3001) * 0.2503, 6);
        s.push_back('\n');
    });
}

struct PathResult {
    double seconds = 0;
    long long peakKb = 0;
    std::size_t curves = 0;
};

// One plot command on a fresh plot tab control, until the loaded curves are
// in the plot, drawn, and cached.
PathResult runCommand(const QString& command)
{
    ProgressBar bar;
    QToolButton undo;
    PathResult r;
    {
        PlotterCtrl ctrl(nullptr, &bar, &undo);
        ctrl.resize(1200, 800);
        ctrl.show();
        QApplication::processEvents();
        // Memory kept from an earlier load, which this one may write into,
        // counts as this load's.
        const long long before = statusKb("VmRSS:") - (long long)(kro::keptValueBytes() / 1024);
        resetPeak();
        QElapsedTimer t;
        t.start();
        ctrl.on_kroplot(command);
        while (ctrl.m_busy)
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // The first drawing of the loaded curves belongs to the load.
        if (Plotter* p = ctrl.currentPlotter())
            p->pixmap();
        r.seconds = double(t.nsecsElapsed()) / 1e9;
        r.peakKb = statusKb("VmHWM:") - before;
        if (Plotter* p = ctrl.currentPlotter())
            r.curves = p->curves().size();
    }
    return r;
}

const char* const kPandas = R"(
import sys, time
import pandas as pd
def kb(key):
    for line in open('/proc/self/status'):
        if line.startswith(key):
            return int(line.split()[1])
base = kb('VmRSS:')
open('/proc/self/clear_refs', 'w').write('5')
best = None
held = 0
for _ in range(int(sys.argv[2])):
    t = time.perf_counter()
    df = pd.read_csv(sys.argv[1], header=None, engine='c')
    dt = time.perf_counter() - t
    best = dt if best is None else min(best, dt)
    held = kb('VmRSS:') - base
    assert df.shape[1] == 3
    del df
print(best, kb('VmHWM:') - base, held)
)";

void BM_LoadPathLarge(benchmark::State& state)
{
    const long long rows = state.range(0);
    const QString path = largeFile(rows);
    if (path.isEmpty()) {
        state.SkipWithError("the data file could not be written");
        return;
    }
    const double megabytes = double(QFileInfo(path).size()) / 1e6;
    double best = 1e300;
    double first = 0;
    long long peak = 0;
    for (auto _ : state) {
        const PathResult r = runCommand(QStringLiteral("kro -f %1 -x 1 -y 2 3").arg(path));
        state.SetIterationTime(r.seconds);
        if (first == 0)
            first = r.seconds;
        best = std::min(best, r.seconds);
        peak = std::max(peak, r.peakKb);
        if (r.curves != 2)
            state.SkipWithError("the load did not give two curves");
    }
    state.counters["MB/s"] = megabytes / best;
    state.counters["ms"] = best * 1e3;
    state.counters["first_ms"] = first * 1e3;
    state.counters["peak_MB"] = double(peak) / 1024.0;
    double oneCore = 1e300;
    {
        const PinnedProcess pinned(true);
        for (int k = 0; k < 2; ++k)
            oneCore = std::min(oneCore, runCommand(QStringLiteral("kro -f %1 -x 1 -y 2 3").arg(path)).seconds);
    }
    state.counters["one_core_ms"] = oneCore * 1e3;
    state.counters["vs_one_core"] = best / oneCore;
    const QStringList peer =
        runPython(QString::fromLatin1(kPandas), {path, QString::number(state.iterations())}).split(' ');
    if (peer.size() == 3) {
        const double seconds = peer[0].toDouble();
        state.counters["pandas_MB/s"] = megabytes / seconds;
        state.counters["pandas_ms"] = seconds * 1e3;
        state.counters["pandas_peak_MB"] = peer[1].toDouble() / 1024.0;
        state.counters["pandas_held_MB"] = peer[2].toDouble() / 1024.0;
        state.counters["speedup"] = seconds / best;
        state.counters["memory_ratio"] = double(peak) / peer[2].toDouble();
    } else {
        state.SetLabel("pandas not available: run scripts/install-deps.sh --bench");
    }
}
BENCHMARK(BM_LoadPathLarge)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_LoadPathManyCurves(benchmark::State& state)
{
    const long long curves = state.range(0);
    const QString path = generate("many.dat", curves * 50, [](long long i, std::string& s) {
        appendInt(s, i % 50);
        s.push_back(' ');
        appendNumber(s, double(i % 977) * 0.01, 2);
        s.append(" key");
        appendInt(s, i / 50);
        s.push_back('\n');
    });
    if (path.isEmpty()) {
        state.SkipWithError("the data file could not be written");
        return;
    }
    for (auto _ : state) {
        const PathResult r = runCommand(QStringLiteral("kro -f %1 -x 1 -y 2 -k 3").arg(path));
        state.SetIterationTime(r.seconds);
        if (r.curves != std::size_t(curves))
            state.SkipWithError("not every key gave its curve");
    }
    state.SetItemsProcessed(state.iterations() * curves);
}
BENCHMARK(BM_LoadPathManyCurves)->Arg(3000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The median load of the rows in x order, for the other orders to compare.
double g_inOrderMedian = 0;

void BM_LoadPathPointOrder(benchmark::State& state)
{
    constexpr long long kRows = 10'000'000;
    const auto order = PointOrder(state.range(0));
    const char* const names[] = {"inorder.dat", "backwards.dat", "shuffled.dat"};
    const std::vector<double> points = noisyPoints(std::size_t(kRows), order);
    const QString path = generate(names[state.range(0)], kRows, [&](long long i, std::string& s) {
        appendNumber(s, points[std::size_t(2 * i)], 6);
        s.push_back(',');
        appendNumber(s, points[std::size_t(2 * i + 1)], 6);
        s.push_back('\n');
    });
    if (path.isEmpty()) {
        state.SkipWithError("the data file could not be written");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const PathResult r = runCommand(QStringLiteral("kro -f %1 -x 1 -y 2").arg(path));
        state.SetIterationTime(r.seconds);
        times.push_back(r.seconds);
        if (r.curves != 1)
            state.SkipWithError("the load did not give one curve");
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    state.counters["median_ms"] = median * 1e3;
    if (order == PointOrder::InOrder)
        g_inOrderMedian = median;
    else if (g_inOrderMedian > 0)
        state.counters["vs_in_order"] = median / g_inOrderMedian;
}
BENCHMARK(BM_LoadPathPointOrder)
    ->Arg(int(PointOrder::InOrder))
    ->Arg(int(PointOrder::Backwards))
    ->Arg(int(PointOrder::Shuffled))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

} // namespace
