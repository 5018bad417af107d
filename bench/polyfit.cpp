// Least-squares polynomial fits of 10^6 points, degrees 1, 3 and 5: the
// first call of each degree in this process and the calls after it, side by
// side with numpy.polyfit of the same points in the same run (its first
// call and its best later one). Goal: every call no slower than numpy
// ("first_vs_numpy" and "vs_numpy" <= 1).
#include "analysis/polymodel.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include "support/benchfiles.h"

#include <chrono>
#include <cmath>
#include <map>

namespace {

constexpr int kPoints = 1000000;

// x 0 .. 999999 and y a slow wave with noise, interleaved as a curve holds
// them.
const std::vector<double>& points()
{
    static const std::vector<double> p = [] {
        std::vector<double> v;
        v.reserve(2 * kPoints);
        unsigned state = 12345;
        for (int i = 0; i < kPoints; ++i) {
            state = state * 1664525u + 1013904223u;
            v.push_back(i);
            v.push_back(1000 + std::sin(i * 1e-5) + (state >> 8) * 1e-8);
        }
        return v;
    }();
    return p;
}

struct NumpyTimes {
    double first = 0;  // seconds of the first call
    double best = 0;   // the best of the calls after it
};

// numpy.polyfit of the same points, in a python of its own: the first
// call of the degree and the best of five more.
NumpyTimes numpyPolyfit(int degree)
{
    static std::map<int, NumpyTimes> done;
    if (done.count(degree))
        return done[degree];
    const QString path = benchfiles::folder().filePath(QStringLiteral("polyfit.f64"));
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(reinterpret_cast<const char*>(points().data()), qint64(points().size() * sizeof(double)));
    }
    const QString out = benchfiles::runPython(QStringLiteral(R"(
import sys, time
import numpy as np
a = np.fromfile(sys.argv[1], dtype=np.float64)
x, y = a[0::2].copy(), a[1::2].copy()
d = int(sys.argv[2])
times = []
for _ in range(6):
    t = time.perf_counter()
    np.polyfit(x, y, d)
    times.append(time.perf_counter() - t)
print(times[0], min(times[1:]))
)"),
                                              {path, QString::number(degree)});
    const QStringList parts = out.split(' ');
    NumpyTimes t;
    if (parts.size() == 2) {
        t.first = parts[0].toDouble();
        t.best = parts[1].toDouble();
    }
    done[degree] = t;
    return t;
}

void BM_PolynomialFit(benchmark::State& state)
{
    const int degree = static_cast<int>(state.range(0));
    points();
    // The first call of this degree, timed on its own.
    static std::map<int, double> firstSeconds;
    if (!firstSeconds.count(degree)) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fitPolynomial(points(), degree));
        firstSeconds[degree] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(fitPolynomial(points(), degree));
    state.counters["first_ms"] = firstSeconds[degree] * 1e3;
    const NumpyTimes numpy = numpyPolyfit(degree);
    if (numpy.best > 0) {
        state.counters["numpy_first_ms"] = numpy.first * 1e3;
        state.counters["numpy_ms"] = numpy.best * 1e3;
        state.counters["first_vs_numpy"] = firstSeconds[degree] / numpy.first;
        // Our time per call over numpy's best.
        state.counters["vs_numpy"] =
            benchmark::Counter(numpy.best, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    } else {
        state.SetLabel("numpy not available: run scripts/install-deps.sh --bench");
    }
}
BENCHMARK(BM_PolynomialFit)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
