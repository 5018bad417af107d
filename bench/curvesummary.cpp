// The summary of a curve's values on one thread: 2^20 points of increasing
// x with a smooth or a noisy y, all finite (the usual data), and the same
// with a non-number every 1000 points (blocks read point by point).
//   BM_SummaryScan: CurveSummary::Builder over points already in memory,
//                   as a curve's first drawing or rescale reads them;
//   BM_SummaryWriteAndScan: a loader's worker writing columns of x and y
//                   as pairs and reading them on the way (Run::writeAndScan).
// Argument: data (0 smooth, 1 noisy, 2 with gaps).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/curvesummary.h"

namespace {

constexpr std::size_t kPoints = std::size_t(1) << 20;

std::vector<double> pairs(int kind)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> noise(-0.25, 0.25);
    std::vector<double> v(2 * kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        const double x = 1e-3 * double(i) + 1.0;
        v[2 * i] = x;
        v[2 * i + 1] = std::sin(x / 5.0) + (kind >= 1 ? noise(rng) : 0.0);
        if (kind == 2 && i % 1000 == 999)
            v[2 * i + 1] = std::nan("");
    }
    return v;
}

void BM_SummaryScan(benchmark::State& state)
{
    const std::vector<double> xy = pairs(int(state.range(0)));
    for (auto _ : state) {
        CurveSummary::Builder b(xy.data(), kPoints);
        b.scan(0, kPoints);
        CurveSummary s = b.finish();
        benchmark::DoNotOptimize(s.levels.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPoints));
    state.SetBytesProcessed(state.iterations() * std::int64_t(kPoints * 16));
}

void BM_SummaryWriteAndScan(benchmark::State& state)
{
    const std::vector<double> xy = pairs(int(state.range(0)));
    std::vector<double> x(kPoints), y(kPoints), out(2 * kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        x[i] = xy[2 * i];
        y[i] = xy[2 * i + 1];
    }
    // A loader's pieces: 4096 points each.
    constexpr std::size_t kPiece = 4096;
    for (auto _ : state) {
        CurveSummary::Builder b(out.data(), kPoints);
        {
            CurveSummary::Builder::Run run(b);
            for (std::size_t f = 0; f < kPoints; f += kPiece)
                run.writeAndScan(out.data() + 2 * f, x.data() + f, 1, y.data() + f, f, f + kPiece);
        }
        CurveSummary s = b.finish();
        benchmark::DoNotOptimize(s.levels.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPoints));
}

BENCHMARK(BM_SummaryScan)->ArgName("data")->DenseRange(0, 2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SummaryWriteAndScan)->ArgName("data")->DenseRange(0, 2)
    ->Unit(benchmark::kMicrosecond);

} // namespace
