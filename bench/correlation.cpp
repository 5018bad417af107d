// Cross-correlation, convolution and autocorrelation of 10^5 and 2^20
// points through FFTW (estimate planning, one plan per transform). Reports
// the time per call.
// Peer in the same run (Debian's python3-scipy, from install-deps.sh
// --bench), best of 20 calls on the same signals:
// scipy.signal.fftconvolve(a, b[::-1]), the correlation of a with b at every
// lag (linear, so twice the length of ours, which is circular). Counters
// "peer_ms" and "ratio" (our best time / the peer's) on the
// cross-correlation; goal: ratio <= 1.
#include "core/fft.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <vector>

#include "support/benchfiles.h"

namespace {
std::vector<double> signal(std::size_t n, double f)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = std::sin(f * static_cast<double>(i)) + 0.25 * std::cos(3.1 * f * static_cast<double>(i));
    return v;
}

// scipy's best time in ms for n points, measured once per run and size;
// empty where scipy is not there.
const std::map<long long, double>& peerTimes()
{
    static const std::map<long long, double> times = [] {
        static const char* const program = R"(
import sys, time, numpy as np, scipy.signal as ss
out = []
for n in map(int, sys.argv[1:]):
    i = np.arange(n, dtype=float)
    def signal(f):
        return np.sin(f * i) + 0.25 * np.cos(3.1 * f * i)
    a, b = signal(0.001), signal(0.0013)
    t = []
    for _ in range(20):
        s = time.perf_counter(); ss.fftconvolve(a, b[::-1]); t.append(time.perf_counter() - s)
    out.append(1e3 * min(t))
print(*out)
)";
        const QStringList sizes{QStringLiteral("100000"), QString::number(1 << 20)};
        const QStringList values = benchfiles::runPython(QString::fromLatin1(program), sizes).split(' ');
        std::map<long long, double> t;
        if (values.size() == sizes.size())
            for (qsizetype k = 0; k < sizes.size(); ++k)
                t[sizes[k].toLongLong()] = values[k].toDouble();
        return t;
    }();
    return times;
}

// Runs body once per iteration, timed by hand so that the best call can be
// set beside the peer's best.
template <typename Body>
double bestOf(benchmark::State& state, Body body)
{
    double best = 1e300;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(t);
        best = std::min(best, t);
    }
    state.counters["best_ms"] = best * 1e3;
    return best * 1e3;
}
} // namespace

static void BM_CrossCorrelation(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> a = signal(n, 0.001), b = signal(n, 0.0013);
    std::vector<double> out;
    const double best = bestOf(state, [&] {
        crossCorrelation(a, b, out);
        benchmark::DoNotOptimize(out.data());
    });
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
    const auto peer = peerTimes().find(state.range(0));
    if (peer == peerTimes().end()) {
        state.SetLabel("scipy not available: run scripts/install-deps.sh --bench");
        return;
    }
    state.counters["peer_ms"] = peer->second;
    state.counters["ratio"] = best / peer->second;
}
BENCHMARK(BM_CrossCorrelation)->Arg(100000)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseManualTime();

static void BM_Convolution(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> a = signal(n, 0.001), b = signal(n, 0.0013);
    std::vector<double> out;
    bestOf(state, [&] {
        convolution(a, b, out);
        benchmark::DoNotOptimize(out.data());
    });
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}
BENCHMARK(BM_Convolution)->Arg(100000)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseManualTime();

static void BM_Autocorrelation(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> a = signal(n, 0.001);
    std::vector<double> out;
    bestOf(state, [&] {
        autocorrelation(a, out);
        benchmark::DoNotOptimize(out.data());
    });
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}
BENCHMARK(BM_Autocorrelation)->Arg(100000)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseManualTime();
