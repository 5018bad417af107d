// Expressions over curves: "C1*2+sin(C2)" over two curves of 10^6 points.
// The expression is parsed once and evaluated over blocks of points.
// BM_ExpressionOnePart: one core (goal: at least 20 x 10^6 points/s).
// BM_ExpressionKernel: the kernel alone on every core the process may use,
// the result a new array of points as numpy's is. numpy evaluates the same
// expression with its temporaries in the same run ("numpy_ms", best of
// seven; "vs_numpy" = our time over numpy's); goal for the kernel: at most
// 0.5. BM_ExpressionThreadSixParts: the worker the plot starts, with the
// result's summary for drawing.
#include "core/expression.h"
#include "core/expressionthread.h"
#include "core/usablecores.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <cmath>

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
