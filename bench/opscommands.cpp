// Data operations on a curve of 10^7 points typed in the command window, from
// the command line to the redrawn plot (undo copy, result, rescale, drawing,
// and freeing what the new undo copy replaces),
// with numpy making the same result as a new array side by side in the same
// run ("numpy_ms", the best of several runs; "vs_numpy" = our time over
// numpy's). Goal: "vs_numpy" at most 2 for every operation.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QHash>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>

#include "command/commandedit.h"
#include "core/settings.h"
#include "gui/krogui.h"
#include "plot/plotter.h"
#include "support/benchfiles.h"

namespace {

constexpr std::size_t kPoints = 10'000'000;

double yAt(std::size_t i) { return std::sin(double(i) * 1e-3) + double(i % 7) * 0.01; }

const CurveValues& original()
{
    static const CurveValues values = [] {
        std::vector<double> v(2 * kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            v[2 * i] = double(i);
            v[2 * i + 1] = yAt(i);
        }
        return CurveValues(std::move(v));
    }();
    return values;
}

// The same operations in numpy on x = arange(n), y as above, each making
// its result as a new array: the best time of seven runs in milliseconds, by
// the command's name.
const QHash<QString, double>& numpyTimes()
{
    static const QHash<QString, double> times = [] {
        QHash<QString, double> t;
        const QString out = benchfiles::runPython(QStringLiteral(R"(
import time
import numpy as np
n = 10**7
x = np.arange(n, dtype=np.float64)
y = np.sin(x * 1e-3) + (np.arange(n) % 7) * 0.01
def crop():
    m = (x >= 1e6) & (x <= 9e6)
    return x[m], y[m]
def norm():
    lo, hi = y.min(), y.max()
    return (y - lo) * (1.0 / (hi - lo)) + 0.0
ops = {
    'mul': lambda: y * 2.5,
    'add': lambda: y + 2.5,
    'csum': lambda: np.cumsum(y),
    'diff1': lambda: np.diff(y),
    'diff': lambda: np.gradient(y, x),
    'crop': crop,
    'norm': norm,
    'mean': lambda: y - y.mean(),
}
m = 2 * 10**6
x1 = y[:m].copy()
x2 = np.cos(x[:m] * 1e-3)
ops['expr'] = lambda: x1 * np.sin(x2) + x1**2
ops['expr1'] = lambda: y * 2 + 1
for name, f in ops.items():
    best = None
    for _ in range(7):
        t0 = time.perf_counter()
        r = f()
        dt = time.perf_counter() - t0
        del r
        best = dt if best is None else min(best, dt)
    print(name, best * 1e3)
)"),
                                                  {});
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(' ');
            if (f.size() == 2)
                t.insert(f[0], f[1].toDouble());
        }
        return t;
    }();
    return times;
}

// The main window with its settings and data folders in a temporary home.
struct Window {
    Window()
    {
        for (const char* sub : {"config", "data", "cache"})
            QDir(home.path()).mkpath(QString::fromLatin1(sub));
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + "/config");
        writeSetting(QStringLiteral("quickstart"), QVariant(false));
        gui = std::make_unique<KROGui>(QStringList{QStringLiteral("kro")});
        gui->resize(1400, 1000);
        gui->show();
        plot = gui->activePlotter();
    }
    QTemporaryDir home;
    std::unique_ptr<KROGui> gui;
    Plotter* plot = nullptr;
};

void numpyCounters(benchmark::State& state, const char* name)
{
    const double numpy = numpyTimes().value(QString::fromLatin1(name));
    if (numpy > 0) {
        state.counters["numpy_ms"] = numpy;
        state.counters["vs_numpy"] = benchmark::Counter(numpy * 1e-3, benchmark::Counter::kIsIterationInvariantRate
                                                                          | benchmark::Counter::kInvert);
    } else {
        state.SetLabel("numpy not available: run scripts/install-deps.sh --bench");
    }
}

// The window's plot showing the curve of 10^7 points as C1; false (the
// benchmark skipped) where the window has no plot.
bool showOriginal(benchmark::State& state, Window& w)
{
    if (!w.plot) {
        state.SkipWithError("no plot");
        return false;
    }
    CurveData c;
    c.values = CurveValues(std::vector<double>(original().begin(), original().end()));
    w.plot->setCurveData(0, std::move(c), true);
    QCoreApplication::processEvents();
    return true;
}

// The command typed again and again on its own result, as a user repeats it:
// each run makes its undo copy and replaces the result of the run before,
// and what that frees (the undo copy it replaces) is timed with it.
// `lineOfRun` gives the command of each run (a crop cuts a point more each
// time, so that it always changes the curve).
void runCommand(benchmark::State& state, const char* name, const std::function<QString(int)>& lineOfRun)
{
    Window w;
    if (!showOriginal(state, w))
        return;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString command = lineOfRun(run++);
        state.ResumeTiming();
        w.gui->console()->command(command, true);
    }
    if (!w.plot->curve(0) || w.plot->curve(0)->pointCount() == 0)
        state.SkipWithError("the command left no curve");
    w.plot->removeCurve(0);
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPoints));
    numpyCounters(state, name);
}

// The expression typed again and again, each run timed until its curve
// (id `result`, of `points` points) is drawn, and removed untimed.
void runExpression(benchmark::State& state, Window& w, const QString& line, int result, std::size_t points)
{
    for (auto _ : state) {
        w.gui->console()->command(line, true);
        while (!w.plot->curve(result))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (w.plot->curve(result)->pointCount() != points)
            state.SkipWithError("wrong number of points");
        w.plot->removeCurve(result);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(points));
}

// An expression over two curves of 2 x 10^6 points sharing their x, typed
// in the command window, until its curve is drawn; numpy evaluates it with
// its temporaries. Goal: "vs_numpy" at most 1.
void BM_CommandExpression(benchmark::State& state)
{
    constexpr std::size_t m = 2'000'000;
    std::vector<double> a(2 * m), b(2 * m);
    for (std::size_t i = 0; i < m; ++i) {
        a[2 * i] = b[2 * i] = double(i);
        a[2 * i + 1] = yAt(i);
        b[2 * i + 1] = std::cos(double(i) * 1e-3);
    }
    Window w;
    if (!w.plot) {
        state.SkipWithError("no plot");
        return;
    }
    CurveData c1, c2;
    c1.values = CurveValues(std::move(a));
    c2.values = CurveValues(std::move(b));
    w.plot->setCurveData(0, std::move(c1), false);
    w.plot->setCurveData(1, std::move(c2), true);
    QCoreApplication::processEvents();
    runExpression(state, w, QStringLiteral("expr C1*sin(C2)+C1^2"), 2, m);
    numpyCounters(state, "expr");
}
BENCHMARK(BM_CommandExpression)->Unit(benchmark::kMillisecond)->UseRealTime();

// "expr C1*2+1" over one curve of 10^7 points typed in the command window,
// until its curve is drawn (its undo copy included); numpy's y*2+1 beside.
// Goal: "vs_numpy" at most 1.
void BM_CommandExpressionOneCurve(benchmark::State& state)
{
    Window w;
    if (!showOriginal(state, w))
        return;
    runExpression(state, w, QStringLiteral("expr C1*2+1"), 1, kPoints);
    numpyCounters(state, "expr1");
}
BENCHMARK(BM_CommandExpressionOneCurve)->Unit(benchmark::kMillisecond)->UseRealTime();

#define KRO_OP_BENCH(fn, name, line)                                                                              \
    void fn(benchmark::State& state)                                                                              \
    {                                                                                                             \
        runCommand(state, name, [](int) { return QStringLiteral(line); });                                        \
    }                                                                                                             \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()

KRO_OP_BENCH(BM_CommandMul, "mul", "mul 2.5 C1");
KRO_OP_BENCH(BM_CommandAdd, "add", "add 2.5 C1");
KRO_OP_BENCH(BM_CommandCsum, "csum", "csum C1");
KRO_OP_BENCH(BM_CommandDiff1, "diff1", "diff1 C1");
KRO_OP_BENCH(BM_CommandDerivative, "diff", "diff C1");
void BM_CommandCrop(benchmark::State& state)
{
    runCommand(state, "crop", [](int run) { return QStringLiteral("crop %1 %2 C1").arg(1'000'000 + run).arg(9'000'000 - run); });
}
BENCHMARK(BM_CommandCrop)->Unit(benchmark::kMillisecond)->UseRealTime();
KRO_OP_BENCH(BM_CommandNorm, "norm", "norm 0 1 C1");
KRO_OP_BENCH(BM_CommandMean, "mean", "mean C1");

} // namespace
