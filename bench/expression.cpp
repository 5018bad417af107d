// Expressions over curves: "C1*2+sin(C2)" over two curves of 10^6 points.
// The expression is parsed once and evaluated over blocks of points.
// BM_ExpressionOnePart: one core (goal: at least 20 x 10^6 points/s).
// BM_ExpressionKernel: the kernel alone on every core the process may use,
// the result a new array of points as numpy's is. numpy evaluates the same
// expression with its temporaries in the same run ("numpy_ms", best of
// seven; "vs_numpy" = our time over numpy's); goal for the kernel: at most
// 0.5. BM_ExpressionThreadSixParts: the worker the plot starts, with the
// result's summary for drawing.
#include "analysis/expressionprep.h"
#include "core/expression.h"
#include "core/expressionthread.h"
#include "core/usablecores.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "support/benchfiles.h"

namespace {
constexpr long long kPoints = 1'000'000;

CurveData makeCurve(double scale)
{
    CurveData c;
    c.values.reserve(2 * kPoints);
    for (long long i = 0; i < kPoints; ++i)
        c.append(static_cast<double>(i) * 1e-3, scale * std::sin(static_cast<double>(i) * 1e-4));
    return c;
}

const CurveData& curve1()
{
    static const CurveData c = makeCurve(3.0);
    return c;
}
const CurveData& curve2()
{
    static const CurveData c = makeCurve(-1.5);
    return c;
}
// numpy's best time of seven for C1*2+sin(C2) over the same values, in ms;
// 0 without numpy.
double numpyMilliseconds()
{
    static const double ms = benchfiles::runPython(QStringLiteral(R"(
import time
import numpy as np
i = np.arange(10**6, dtype=np.float64)
c1 = 3.0 * np.sin(i * 1e-4)
c2 = -1.5 * np.sin(i * 1e-4)
best = None
for _ in range(7):
    t0 = time.perf_counter()
    r = c1 * 2 + np.sin(c2)
    dt = time.perf_counter() - t0
    del r
    best = dt if best is None else min(best, dt)
print(best * 1e3)
)"),
                                                   {})
                                 .trimmed()
                                 .toDouble();
    return ms;
}
} // namespace

static void BM_ExpressionOnePart(benchmark::State& state)
{
    const CompiledExpression e = CompiledExpression::compile("C1*2+sin(C2)", {"C1", "C2"});
    std::vector<double> out(2 * kPoints);
    for (auto _ : state) {
        int errors = 0;
        std::atomic<bool> allZero{true};
        const std::size_t n = evaluateExpressionPart(
            e, {ExpressionInput::over(curve1()), ExpressionInput::over(curve2())}, out.data(), out.size(), errors,
            allZero);
        if (n != out.size())
            state.SkipWithError("points lost");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["Mpoints/s (goal >= 20)"] =
        benchmark::Counter(static_cast<double>(kPoints) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    if (const double numpy = numpyMilliseconds(); numpy > 0) {
        state.counters["numpy_ms"] = numpy;
        state.counters["vs_numpy"] = benchmark::Counter(numpy * 1e-3, benchmark::Counter::kIsIterationInvariantRate
                                                                          | benchmark::Counter::kInvert);
    } else {
        state.SetLabel("numpy not available: run scripts/install-deps.sh --bench");
    }
}
BENCHMARK(BM_ExpressionOnePart)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ExpressionKernel(benchmark::State& state)
{
    const CompiledExpression e = CompiledExpression::compile("C1*2+sin(C2)", {"C1", "C2"});
    const std::vector<ExpressionInput> inputs = {ExpressionInput::over(curve1()), ExpressionInput::over(curve2())};
    const int threads = kro::usableCores();
    for (auto _ : state) {
        ExpressionOutcome o = evaluateExpressionOver(e, inputs, false, threads, false);
        if (o.result.pointCount() != std::size_t(kPoints))
            state.SkipWithError("points lost");
        benchmark::DoNotOptimize(o.result.values.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["threads"] = threads;
    if (const double numpy = numpyMilliseconds(); numpy > 0) {
        state.counters["numpy_ms"] = numpy;
        state.counters["vs_numpy"] = benchmark::Counter(numpy * 1e-3, benchmark::Counter::kIsIterationInvariantRate
                                                                          | benchmark::Counter::kInvert);
    }
}
BENCHMARK(BM_ExpressionKernel)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ExpressionThreadSixParts(benchmark::State& state)
{
    for (auto _ : state) {
        ExpressionThread t(nullptr, "C1*2+sin(C2)", "C1*2+sin(C2)", false);
        state.PauseTiming();
        t.addInput("C1", curve1());
        t.addInput("C2", curve2());
        state.ResumeTiming();
        t.setNotify(false);
        t.start();
        t.wait();
        if (t.result().pointCount() != static_cast<std::size_t>(kPoints))
            state.SkipWithError("wrong number of points");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ExpressionThreadSixParts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The one-off path: parse and evaluate a text, as the command fallback does.
static void BM_EvaluateText(benchmark::State& state)
{
    ExpressionEvaluator ev;
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluateExpression("20*log10(sqrt(3.5^2 + 1.25^2))", nullptr, &ev));
}
BENCHMARK(BM_EvaluateText);

// What the expr command evaluates: C1*sin(C2)+C1^2 over two curves of
// 2 x 10^6 points on the same x, checked for the shared x and summed up
// for drawing, on the given number of threads.
static void BM_ExpressionSharedX(benchmark::State& state)
{
    constexpr std::size_t m = 2'000'000;
    static const std::pair<CurveData, CurveData> curves = [] {
        std::vector<double> a(2 * m), b(2 * m);
        for (std::size_t i = 0; i < m; ++i) {
            a[2 * i] = b[2 * i] = double(i);
            a[2 * i + 1] = std::sin(double(i) * 1e-3) + double(i % 7) * 0.01;
            b[2 * i + 1] = std::cos(double(i) * 1e-3);
        }
        CurveData c1, c2;
        c1.values = CurveValues(std::move(a));
        c2.values = CurveValues(std::move(b));
        return std::make_pair(std::move(c1), std::move(c2));
    }();
    const CompiledExpression e = CompiledExpression::compile("C1*sin(C2)+C1^2", {"C1", "C2"});
    const std::vector<ExpressionInput> inputs = {ExpressionInput::over(curves.first),
                                                 ExpressionInput::over(curves.second)};
    const int threads = int(state.range(0));
    for (auto _ : state) {
        ExpressionOutcome o = evaluateExpressionOver(e, inputs, true, threads, true);
        if (o.result.pointCount() != m)
            state.SkipWithError("points lost");
        benchmark::DoNotOptimize(o.result.values.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m));
}
BENCHMARK(BM_ExpressionSharedX)->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every function of the expression language over one curve of 4 x 10^6
// points, through the path the plot's expr command takes (compile, the
// worker evaluating on every usable core, the result summed up for
// drawing), beside numpy / scipy.special making a new array from the same
// values in the same run ("peer_ms": median of seven calls after one
// warm-up; "vs_peer" = our time over the peer's; goal at most 1.5, and at
// most 2 for the copy "C1"). BM_FunctionOneCore is a second view for a
// loaded machine: the kernel with its summary on one thread, the process
// pinned to one CPU and the peer started on it.
namespace {

constexpr std::size_t kFunctionPoints = 4'000'000;

struct FunctionCase {
    const char* name;       // the benchmark's name
    const char* expression; // ours, over C1
    const char* peer;       // numpy's, over the array a
    double low, high;       // the values of C1 spread over [low, high]
};

const FunctionCase kFunctionCases[] = {
    {"copy", "C1", "a.copy()", -10, 10},
    {"cos", "cos(C1)", "np.cos(a)", -10, 10},
    {"sin", "sin(C1)", "np.sin(a)", -10, 10},
    {"tan", "tan(C1)", "np.tan(a)", -10, 10},
    {"acos", "acos(C1)", "np.arccos(a)", -1, 1},
    {"asin", "asin(C1)", "np.arcsin(a)", -1, 1},
    {"atan", "atan(C1)", "np.arctan(a)", -100, 100},
    {"cosh", "cosh(C1)", "np.cosh(a)", -10, 10},
    {"sinh", "sinh(C1)", "np.sinh(a)", -10, 10},
    {"tanh", "tanh(C1)", "np.tanh(a)", -5, 5},
    {"acosh", "acosh(C1)", "np.arccosh(a)", 1, 100},
    {"asinh", "asinh(C1)", "np.arcsinh(a)", -100, 100},
    {"atanh", "atanh(C1)", "np.arctanh(a)", -0.999, 0.999},
    {"abs", "abs(C1)", "np.abs(a)", -10, 10},
    {"exp", "exp(C1)", "np.exp(a)", -10, 10},
    {"log", "log(C1)", "np.log(a)", 1e-3, 1e3},
    {"log10", "log10(C1)", "np.log10(a)", 1e-3, 1e3},
    {"sqrt", "sqrt(C1)", "np.sqrt(a)", 0, 1e3},
    {"cbrt", "cbrt(C1)", "np.cbrt(a)", -1e3, 1e3},
    {"erf", "erf(C1)", "sp.erf(a)", -4, 4},
    {"erfc", "erfc(C1)", "sp.erfc(a)", -2, 10},
    {"gamma", "gamma(C1)", "sp.gamma(a)", 0.05, 20},
    {"gamma(C1+1)", "gamma(C1+1)", "sp.gamma(a+1)", 0, 20},
    {"gammaln", "gammaln(C1)", "sp.gammaln(a)", 0.05, 100},
};

// The curve of a case: x = 0, 1, 2 ..., y spread evenly over [low, high]
// in an order that never repeats (the golden ratio's multiples), written
// once to a file for the peer.
struct FunctionInput {
    CurveData curve;
    QString file;
};

const FunctionInput& functionInput(const FunctionCase& c)
{
    static std::map<std::string, FunctionInput> made;
    const std::string key = std::to_string(c.low) + "," + std::to_string(c.high);
    auto it = made.find(key);
    if (it != made.end())
        return it->second;
    std::vector<double> v(2 * kFunctionPoints), y(kFunctionPoints);
    const double phi = 0.6180339887498949;
    for (std::size_t i = 0; i < kFunctionPoints; ++i) {
        const double u = std::fmod(double(i) * phi, 1.0);
        y[i] = c.low + (c.high - c.low) * u;
        v[2 * i] = double(i);
        v[2 * i + 1] = y[i];
    }
    FunctionInput in;
    in.curve.values = CurveValues(std::move(v));
    in.file = benchfiles::folder().filePath(QStringLiteral("function-%1.f64").arg(made.size()));
    QFile f(in.file);
    if (!f.open(QIODevice::WriteOnly)
        || f.write(reinterpret_cast<const char*>(y.data()), qint64(y.size() * sizeof(double)))
               != qint64(y.size() * sizeof(double)))
        in.file.clear();
    return made.emplace(key, std::move(in)).first->second;
}

// The peer's median time of seven calls in ms; 0 when it cannot run.
double peerMilliseconds(const FunctionCase& c, const QString& file)
{
    if (file.isEmpty())
        return 0;
    const QString program = QStringLiteral(R"(
import sys, time, statistics
import numpy as np
import scipy.special as sp
a = np.fromfile(sys.argv[1], dtype=np.float64)
f = eval('lambda a: ' + sys.argv[2])
r = f(a)
del r
times = []
for _ in range(7):
    t0 = time.perf_counter()
    r = f(a)
    times.append(time.perf_counter() - t0)
    del r
print(statistics.median(times) * 1e3)
)");
    return benchfiles::runPython(program, {file, QString::fromLatin1(c.peer)}).toDouble();
}

void setPeerCounters(benchmark::State& state, double peer)
{
    if (peer > 0) {
        state.counters["peer_ms"] = peer;
        state.counters["vs_peer"] = benchmark::Counter(peer * 1e-3, benchmark::Counter::kIsIterationInvariantRate
                                                                        | benchmark::Counter::kInvert);
    } else {
        state.SetLabel("numpy/scipy not available: run scripts/install-deps.sh --bench");
    }
}

void BM_Function(benchmark::State& state, const FunctionCase& c)
{
    const FunctionInput& in = functionInput(c);
    const double peer = peerMilliseconds(c, in.file);
    for (auto _ : state) {
        // As the plot runs it: compiled and checked first, then run here
        // when short, else on a thread of its own.
        CompiledExpression compiled = CompiledExpression::compile(QString::fromLatin1(c.expression), {"C1"});
        ExpressionThread t(nullptr, QString::fromLatin1(c.expression), QString::fromLatin1(c.expression), false);
        t.addInput("C1", in.curve);
        t.setAligner(&expressions::alignInputs);
        t.setCompiled(std::move(compiled));
        t.setNotify(false);
        if (!t.runHereIfShort()) {
            t.start();
            t.wait();
        }
        if (t.result().pointCount() != kFunctionPoints)
            state.SkipWithError("points lost");
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kFunctionPoints));
    setPeerCounters(state, peer);
}

void BM_FunctionOneCore(benchmark::State& state, const FunctionCase& c)
{
    const FunctionInput& in = functionInput(c);
    const CompiledExpression e = CompiledExpression::compile(QString::fromLatin1(c.expression), {"C1"});
    const std::vector<ExpressionInput> inputs = {ExpressionInput::over(in.curve)};
    const benchfiles::PinnedProcess pinned(true);
    const double peer = peerMilliseconds(c, in.file);
    for (auto _ : state) {
        ExpressionOutcome o = evaluateExpressionOver(e, inputs, true, 1, true);
        if (o.result.pointCount() != kFunctionPoints)
            state.SkipWithError("points lost");
        benchmark::DoNotOptimize(o.result.values.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kFunctionPoints));
    setPeerCounters(state, peer);
}

const bool kFunctionBenchmarks = [] {
    for (const FunctionCase& c : kFunctionCases)
        benchmark::RegisterBenchmark((std::string("BM_Function/") + c.name).c_str(), BM_Function, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    for (const FunctionCase& c : kFunctionCases)
        benchmark::RegisterBenchmark((std::string("BM_FunctionOneCore/") + c.name).c_str(), BM_FunctionOneCore, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

} // namespace

// A cancelled expression (its plot closed): the time from the cancel to the
// end of the run, the run well under way on every usable core over 4 x 10^6
// points. "powers": 100 powers per point (a block of 512 points takes about
// a millisecond per core); "long": 20000 powers per point (a block takes a
// quarter of a second). Goal: at most 50 ms whatever the expression.
namespace {

QString sumOfPowers(int terms)
{
    QStringList t;
    t.reserve(terms);
    for (int k = 0; k < terms; ++k)
        t << QStringLiteral("C1^1.%1").arg(k % 1000 + 1, 3, 10, QLatin1Char('0'));
    return t.join(QLatin1Char('+'));
}

void BM_CancelExpression(benchmark::State& state, int terms)
{
    const FunctionInput& in = functionInput(kFunctionCases[1]);
    const QString text = sumOfPowers(terms);
    std::vector<double> ms;
    for (auto _ : state) {
        ExpressionThread t(nullptr, text, QStringLiteral("powers"), false);
        t.addInput("C1", in.curve);
        t.setNotify(false);
        t.start();
        QThread::msleep(300); // well under way
        QElapsedTimer took;
        took.start();
        t.cancel();
        t.wait();
        const double elapsed = double(took.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1e3);
        if (!t.cancelled() || !t.result().empty())
            state.SkipWithError("the run was not cancelled");
    }
    std::sort(ms.begin(), ms.end());
    state.counters["cancel_ms_max"] = ms.empty() ? 0.0 : ms.back();
    state.SetLabel("goal: at most 50 ms");
}

const bool kCancelBenchmarks = [] {
    benchmark::RegisterBenchmark("BM_CancelExpression/powers", BM_CancelExpression, 100)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CancelExpression/long", BM_CancelExpression, 20000)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
