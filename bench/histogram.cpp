// Histogram of 10^7 values into 1000 bins: each value's bin is estimated
// from its value and checked against the bin's two edges. numpy.histogram of
// the same number of values runs side by side ("numpy_ms", the best of five;
// "vs_numpy" = our time over numpy's). Goal: "vs_numpy" at most 1.
#include "core/polyfit.h"
#include "support/benchfiles.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

static void BM_Histogram(benchmark::State& state)
{
    const std::size_t n = 10'000'000;
    const int bins = static_cast<int>(state.range(0));
    std::vector<double> points(2 * n);
    std::mt19937_64 rng(42);
    std::normal_distribution<double> dist(0.0, 1.0);
    double lo = 0, hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double y = dist(rng);
        points[2 * i] = static_cast<double>(i);
        points[2 * i + 1] = y;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    std::vector<double> out;
    for (auto _ : state) {
        out.clear();
        histogram({{0, lo}, {0, hi}}, points, out, bins);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
    const QString numpy = benchfiles::runPython(QStringLiteral(R"(
import sys, time
import numpy as np
y = np.random.default_rng(42).standard_normal(10**7)
best = None
for _ in range(5):
    t = time.perf_counter()
    np.histogram(y, bins=int(sys.argv[1]))
    dt = time.perf_counter() - t
    best = dt if best is None else min(best, dt)
print(best * 1e3)
)"),
                                                {QString::number(bins)});
    if (const double ms = numpy.toDouble(); ms > 0) {
        state.counters["numpy_ms"] = ms;
        state.counters["vs_numpy"] =
            benchmark::Counter(ms * 1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    } else {
        state.SetLabel("numpy not available: run scripts/install-deps.sh --bench");
    }
}
BENCHMARK(BM_Histogram)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
