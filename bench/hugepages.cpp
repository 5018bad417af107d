// What the start with the C library's huge pages (the program starts itself
// once more with GLIBC_TUNABLES=glibc.malloc.hugetlb=1) gains on the paths
// it is there for: a crop of 10^7 points, a transform of 10^7 points (the
// cumulative sum) and a cross-correlation of 2^20 points, each making its
// result in fresh memory. This program runs them as started (with huge
// pages, like the program), then runs itself once more without the second
// start (the loader's own advice on its buffers is all that is left) and
// sets the times side by side: counters with_ms, without_ms and gain
// (without / with) on BM_HugePageGain.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "analysis/cropping.h"
#include "analysis/curvetransforms.h"
#include "core/curvedata.h"
#include "core/fft.h"

namespace {

constexpr std::size_t kPoints = 10'000'000;

const CurveValues& bigCurve()
{
    static const CurveValues values = [] {
        std::vector<double> v(2 * kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            v[2 * i] = double(i);
            v[2 * i + 1] = std::sin(double(i) * 1e-3) + double(i % 7) * 0.01;
        }
        return CurveValues(std::move(v));
    }();
    return values;
}

// Best wall time in ms of each case run in this process.
std::map<std::string, double>& bestTimes()
{
    static std::map<std::string, double> times;
    return times;
}

template <typename Body>
void timed(benchmark::State& state, const char* name, Body body)
{
    double best = 1e300;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        best = std::min(best, s * 1e3);
    }
    bestTimes()[name] = best;
    state.counters["best_ms"] = best;
    state.counters["huge_pages"] = qEnvironmentVariable("GLIBC_TUNABLES").contains(
                                       QLatin1String("glibc.malloc.hugetlb=1"))
                                       ? 1
                                       : 0;
}

void BM_Crop(benchmark::State& state)
{
    bigCurve();
    timed(state, "BM_Crop", [] {
        CurveValues c = bigCurve();
        c = CurveValues(cropping::keepInside(c, {1e6, 9e6, -0.5, 0.5}));
        benchmark::DoNotOptimize(c.data());
    });
}
BENCHMARK(BM_Crop)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Transform(benchmark::State& state)
{
    bigCurve();
    timed(state, "BM_Transform", [] {
        CurveValues c = bigCurve();
        transforms::cumulativeSumY(c.mut());
        benchmark::DoNotOptimize(c.data());
    });
}
BENCHMARK(BM_Transform)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Correlation(benchmark::State& state)
{
    const std::size_t n = std::size_t(1) << 20;
    std::vector<double> a(n), b(n);
    for (std::size_t i = 0; i < n; ++i) {
        a[i] = std::sin(0.001 * double(i));
        b[i] = std::cos(0.0013 * double(i));
    }
    timed(state, "BM_Correlation", [&] {
        std::vector<double> out;
        crossCorrelation(a, b, out);
        benchmark::DoNotOptimize(out.data());
    });
}
BENCHMARK(BM_Correlation)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The cases above once more in a child without the huge-page start.
void BM_HugePageGain(benchmark::State& state)
{
    std::map<std::string, double> without;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KRO_HUGE_PAGES_SET"), QStringLiteral("1"));
        env.remove(QStringLiteral("GLIBC_TUNABLES"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--benchmark_filter=^BM_(Crop|Transform|Correlation)/"),
                     QStringLiteral("--benchmark_format=json")});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            state.SkipWithError("the run without huge pages failed");
            return;
        }
        const QJsonArray runs = QJsonDocument::fromJson(child.readAllStandardOutput())
                                    .object()
                                    .value(QStringLiteral("benchmarks"))
                                    .toArray();
        for (const QJsonValue& r : runs) {
            const QJsonObject o = r.toObject();
            std::string name = o.value(QStringLiteral("run_name")).toString().toStdString();
            name = name.substr(0, name.find('/'));
            without[name] = o.value(QStringLiteral("best_ms")).toDouble();
        }
    }
    for (const auto& [name, with] : bestTimes()) {
        const auto it = without.find(name);
        if (it == without.end())
            continue;
        const std::string key = name.substr(3); // without "BM_"
        state.counters[key + "_with_ms"] = with;
        state.counters[key + "_without_ms"] = it->second;
        state.counters[key + "_gain"] = it->second / with;
    }
}
BENCHMARK(BM_HugePageGain)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
