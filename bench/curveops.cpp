// Data operations on a plot's curves, measured on the user's path.
//
// Expressions: "20*log10(sqrt(C1^2 + C2^2))" over two curves of 10^6 points,
// from the expr command's call on the plot to the stored, rescaled result;
// "C1-C2" over two such curves on interleaving x values (aligned first).
// Goals: at least as fast as numpy evaluating the same expression with
// temporaries on this machine, and within 2x of numpy writing into
// preallocated arrays on an 8-core machine. numpy runs side by side in the
// same program (python3 with numpy; reported as skipped without it).
//
// Arithmetic, crop, erase, the in-place transforms and the differences of
// 10^7 points: the change of the curve data as the plot makes it after its
// undo copy (the copy-on-write split included), goal under 100 ms each; the
// plot's redraw that follows has its own benchmark (plot_redraw).
//
// The arithmetic command ("mul 2.5 C1", "add 2.5 C1") on a plot's curve of
// 10^7 points, from the line to the stored, rescaled result, beside numpy
// making y * 2.5 and y + 2.5 as new arrays in the same run ("numpy_ms", the
// median of 11 calls timed with time.perf_counter; "vs_numpy" = our time over
// numpy's), with normalisation ("norm 0 1") and mean removal ("mean C1",
// beside numpy's y - y.mean()) as controls, and "mul 1 C1", which changes
// no value (beside numpy's y * 1.0). Goal: "vs_numpy" at most 0.8 for mul
// and add.
#include <QProcess>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "analysis/arithmetic.h"
#include "analysis/cropping.h"
#include "analysis/curvetransforms.h"
#include "plot/plotter.h"
#include "support/benchfiles.h"

namespace {

constexpr long long kExprPoints = 1'000'000;
constexpr std::size_t kOpPoints = 10'000'000;

std::unique_ptr<Plotter> expressionPlot()
{
    auto p = std::make_unique<Plotter>(nullptr, "bench");
    p->resize(1200, 800);
    p->show();
    CurveData c1, c2;
    std::vector<double>& a = c1.values.mut();
    std::vector<double>& b = c2.values.mut();
    a.resize(2 * kExprPoints);
    b.resize(2 * kExprPoints);
    for (long long i = 0; i < kExprPoints; ++i) {
        const double s = std::sin(double(i) * 1e-4);
        a[std::size_t(2 * i)] = b[std::size_t(2 * i)] = double(i) * 1e-3;
        a[std::size_t(2 * i + 1)] = 3 * s;
        b[std::size_t(2 * i + 1)] = -1.5 * s + 2;
    }
    p->setCurveData(0, std::move(c1), false);
    p->setCurveData(1, std::move(c2), true);
    return p;
}

void BM_ExpressionThroughPlot(benchmark::State& state)
{
    auto p = expressionPlot();
    for (auto _ : state) {
        p->expression(QStringLiteral("20*log10(sqrt(C1^2 + C2^2))"), true);
        state.PauseTiming();
        if (p->curves().size() != 3 || p->curves().at(2).pointCount() != std::size_t(kExprPoints))
            state.SkipWithError("no result");
        p->removeCurve(2);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kExprPoints);
}
BENCHMARK(BM_ExpressionThroughPlot)->Unit(benchmark::kMillisecond)->UseRealTime();

// "C1-C2" over two curves of 10^6 points whose x values interleave (C2 half
// a step after C1), so that C2 is brought onto C1's x by interpolation
// first, from the call on the plot to the stored, rescaled result.
void BM_AlignedExpressionThroughPlot(benchmark::State& state)
{
    auto p = expressionPlot();
    CurveData shifted = *p->curve(1);
    std::vector<double>& b = shifted.values.mut();
    for (long long i = 0; i < kExprPoints; ++i)
        b[std::size_t(2 * i)] += 0.5e-3;
    p->setCurveData(1, std::move(shifted), true);
    for (auto _ : state) {
        p->expression(QStringLiteral("C1-C2"), true);
        state.PauseTiming();
        // C1's first x lies before C2's: the other points are kept.
        if (p->curves().size() != 3 || p->curves().at(2).pointCount() != std::size_t(kExprPoints - 1))
            state.SkipWithError("no result");
        p->removeCurve(2);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kExprPoints);
}
BENCHMARK(BM_AlignedExpressionThroughPlot)->Unit(benchmark::kMillisecond)->UseRealTime();

// numpy on the same data, best of five runs of five, in milliseconds.
void BM_NumpySameExpression(benchmark::State& state)
{
    const QString script = QStringLiteral(
        "import numpy as np, timeit\n"
        "n=10**6\n"
        "s=np.sin(np.arange(n)*1e-4)\n"
        "a=3*s; b=-1.5*s+2\n"
        "f=lambda: 20*np.log10(np.sqrt(a**2+b**2))\n"
        "t1=min(timeit.repeat(f, number=5, repeat=5))/5\n"
        "o=np.empty(n); w=np.empty(n)\n"
        "def g():\n"
        "    np.multiply(a,a,out=o); np.multiply(b,b,out=w); np.add(o,w,out=o)\n"
        "    np.sqrt(o,out=o); np.log10(o,out=o); np.multiply(o,20,out=o)\n"
        "t2=min(timeit.repeat(g, number=5, repeat=5))/5\n"
        "print(t1*1e3, t2*1e3)\n");
    for (auto _ : state) {
        // The first interpreter that has numpy (the system's own one last).
        QString output;
        for (const QString& interpreter : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
            QProcess python;
            python.setProcessEnvironment(benchfiles::peerEnvironment());
            python.start(interpreter, {QStringLiteral("-c"), script});
            if (python.waitForFinished(120000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0) {
                output = QString::fromLatin1(python.readAllStandardOutput()).trimmed();
                break;
            }
        }
        if (output.isEmpty()) {
            state.SkipWithError("python3 with numpy is not available");
            return;
        }
        const QStringList times = output.split(' ');
        if (times.size() != 2) {
            state.SkipWithError("unexpected numpy output");
            return;
        }
        state.counters["temporaries_ms"] = times[0].toDouble();
        state.counters["preallocated_ms"] = times[1].toDouble();
    }
}
BENCHMARK(BM_NumpySameExpression)->Iterations(1)->Unit(benchmark::kMillisecond);

// 10^7 points of noisy data, shared with an undo copy as in the plot.
const CurveValues& bigCurve()
{
    static const CurveValues values = [] {
        std::vector<double> v(2 * kOpPoints);
        for (std::size_t i = 0; i < kOpPoints; ++i) {
            v[2 * i] = double(i);
            v[2 * i + 1] = std::sin(double(i) * 1e-3) + double(i % 7) * 0.01;
        }
        return CurveValues(std::move(v));
    }();
    return values;
}

template <typename Op>
void runOnCopy(benchmark::State& state, Op op)
{
    bigCurve(); // made once, outside the timing
    for (auto _ : state) {
        CurveValues curve = bigCurve(); // the plot's curve, shared with its undo copy
        op(curve);
        benchmark::DoNotOptimize(curve.data());
        state.PauseTiming();
        curve.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kOpPoints));
}

void BM_Arithmetic10M(benchmark::State& state)
{
    runOnCopy(state, [](CurveValues& c) { arith::applyArithmeticToValues(c.mut(), 2.5, arith::MUL, arith::Y_AXIS); });
}
BENCHMARK(BM_Arithmetic10M)->Unit(benchmark::kMillisecond)->UseRealTime();

// numpy's median times in ms for the operations of the plot benchmarks
// below, by name (none when python3 with numpy cannot run).
const std::map<std::string, double>& numpyArithmetic()
{
    static const std::map<std::string, double> times = [] {
        std::map<std::string, double> t;
        const QString out = benchfiles::runPython(QStringLiteral(R"(
import time, statistics
import numpy as np
n = 10**7
y = np.sin(np.arange(n) * 1e-3) + (np.arange(n) % 7) * 0.01
def norm():
    lo, hi = y.min(), y.max()
    return (y - lo) * (1.0 / (hi - lo))
for name, f in (('mul', lambda: y * 2.5), ('add', lambda: y + 2.5), ('norm', norm), ('mean', lambda: y - y.mean()),
                ('mul1', lambda: y * 1.0)):
    times = []
    for _ in range(11):
        t0 = time.perf_counter()
        r = f()
        times.append(time.perf_counter() - t0)
        del r
    print(name, statistics.median(times) * 1e3)
)"),
                                                  {});
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
            if (const QStringList f = line.split(' '); f.size() == 2)
                t[f[0].toStdString()] = f[1].toDouble();
        return t;
    }();
    return times;
}

// A plot holding bigCurve() as C1; `run` changes it as the user's command
// does (undo copy, result, rescale), and every run works on the result of
// the one before, as a repeated command does.
void runOnPlot(benchmark::State& state, const char* name, const std::function<void(Plotter&)>& run)
{
    const auto numpy = numpyArithmetic().find(name);
    auto p = std::make_unique<Plotter>(nullptr, "bench");
    p->resize(1200, 800);
    p->show();
    CurveData c;
    c.values = bigCurve();
    p->setCurveData(0, std::move(c), true);
    for (auto _ : state)
        run(*p);
    if (!p->curve(0) || p->curve(0)->pointCount() != kOpPoints)
        state.SkipWithError("points lost");
    state.SetItemsProcessed(state.iterations() * std::int64_t(kOpPoints));
    if (numpy != numpyArithmetic().end()) {
        state.counters["numpy_ms"] = numpy->second;
        state.counters["vs_numpy"] = benchmark::Counter(
            numpy->second * 1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    } else {
        state.SetLabel("numpy not available: run scripts/install-deps.sh --bench");
    }
}

void BM_MulCommand10M(benchmark::State& state)
{
    runOnPlot(state, "mul", [](Plotter& p) { p.arithmeticCommand(QStringLiteral("mul 2.5 C1")); });
}
BENCHMARK(BM_MulCommand10M)->Unit(benchmark::kMillisecond)->UseRealTime();

// "mul 1 C1" changes no value: its result is compared with the curve, found
// the same and dropped, and the undo copy of the command before stays.
void BM_MulByOneCommand10M(benchmark::State& state)
{
    runOnPlot(state, "mul1", [](Plotter& p) { p.arithmeticCommand(QStringLiteral("mul 1 C1")); });
}
BENCHMARK(BM_MulByOneCommand10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddCommand10M(benchmark::State& state)
{
    runOnPlot(state, "add", [](Plotter& p) { p.arithmeticCommand(QStringLiteral("add 2.5 C1")); });
}
BENCHMARK(BM_AddCommand10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NormCommand10M(benchmark::State& state)
{
    runOnPlot(state, "norm", [](Plotter& p) { p.normalize(0, 1, IdArray{1, 0}); });
}
BENCHMARK(BM_NormCommand10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeanCommand10M(benchmark::State& state)
{
    runOnPlot(state, "mean", [](Plotter& p) { p.removeMean(IdArray{1, 0}); });
}
BENCHMARK(BM_MeanCommand10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Crop10M(benchmark::State& state)
{
    runOnCopy(state, [](CurveValues& c) { c = CurveValues(cropping::keepInside(c, {1e6, 9e6, -0.5, 0.5})); });
}
BENCHMARK(BM_Crop10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Erase10M(benchmark::State& state)
{
    runOnCopy(state, [](CurveValues& c) { c = CurveValues(cropping::removeInside(c, {1e6, 9e6, -0.5, 0.5})); });
}
BENCHMARK(BM_Erase10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CumulativeSum10M(benchmark::State& state)
{
    runOnCopy(state, [](CurveValues& c) { transforms::cumulativeSumY(c.mut()); });
}
BENCHMARK(BM_CumulativeSum10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Differentiate10M(benchmark::State& state)
{
    runOnCopy(state, [](CurveValues& c) { transforms::differentiateY(c.mut()); });
}
BENCHMARK(BM_Differentiate10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Integrate10M(benchmark::State& state)
{
    runOnCopy(state, [](CurveValues& c) { transforms::integrateY(c.mut()); });
}
BENCHMARK(BM_Integrate10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Normalize10M(benchmark::State& state)
{
    runOnCopy(state, [](CurveValues& c) { transforms::normalizeY(c.mut(), 0, 1); });
}
BENCHMARK(BM_Normalize10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstDifference10M(benchmark::State& state)
{
    runOnCopy(state, [](CurveValues& c) { c = CurveValues(transforms::nthDifference(c.vec(), 1)); });
}
BENCHMARK(BM_FirstDifference10M)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plot's diff2: the second difference as new curve values with their
// summary, on several threads.
void BM_SecondDifferenceValues10M(benchmark::State& state)
{
    runOnCopy(state, [](CurveValues& c) { c = transforms::nthDifferenceValues(c, 2); });
}
BENCHMARK(BM_SecondDifferenceValues10M)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plot's diff5, as diff2 above.
void BM_FifthDifferenceValues10M(benchmark::State& state)
{
    runOnCopy(state, [](CurveValues& c) { c = transforms::nthDifferenceValues(c, 5); });
}
BENCHMARK(BM_FifthDifferenceValues10M)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole path of a crop on the plot, redraw included, for reference.
void BM_CropThroughPlot10M(benchmark::State& state)
{
    auto p = std::make_unique<Plotter>(nullptr, "bench");
    p->resize(1200, 800);
    p->show();
    for (auto _ : state) {
        state.PauseTiming();
        CurveData c;
        c.values = bigCurve();
        p->setCurveData(0, std::move(c), true);
        state.ResumeTiming();
        p->crop({1e6, 9e6, -0.5, 0.5}, {ALL_CURVES});
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kOpPoints));
}
BENCHMARK(BM_CropThroughPlot10M)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
