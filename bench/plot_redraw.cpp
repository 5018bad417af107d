// Full redraw of a 1200 x 800 plot holding one curve of noisy data.
// Goals: 10^6 points under 30 ms, 10^7 points under 300 ms, one core.
#include <benchmark/benchmark.h>

#include "support/noisyplot.h"

namespace {

void BM_RedrawLine(benchmark::State& state)
{
    auto p = noisyPlot(std::size_t(state.range(0)), true, false);
    for (auto _ : state)
        p->refreshPixmap();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RedrawLine)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// The same points stored backwards (range 1) or shuffled (range 2): goal,
// at most twice the time of the curve in order.
void BM_RedrawLineOutOfOrder(benchmark::State& state)
{
    auto p = noisyPlot(std::size_t(state.range(0)), true, false, PointOrder(state.range(1)));
    for (auto _ : state)
        p->refreshPixmap();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RedrawLineOutOfOrder)
    ->Args({1000000, 1})
    ->Args({1000000, 2})
    ->Args({10000000, 1})
    ->Args({10000000, 2})
    ->Unit(benchmark::kMillisecond);

void BM_RedrawSymbols(benchmark::State& state)
{
    auto p = noisyPlot(std::size_t(state.range(0)), false, true);
    for (auto _ : state)
        p->refreshPixmap();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RedrawSymbols)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_RedrawEmpty(benchmark::State& state)
{
    auto p = noisyPlot(2, true, false);
    for (auto _ : state)
        p->refreshPixmap();
}
BENCHMARK(BM_RedrawEmpty)->Unit(benchmark::kMillisecond);

// Markers close together, half of them horizontal and half vertical, over
// a curve of 1000 points: each redraw places their labels apart. Goal: 100
// markers under 40 ms (most of it the marker widgets' own repaints).
void BM_RedrawMarkers(benchmark::State& state)
{
    auto p = noisyPlot(1000, true, false);
    for (int i = 0; i < state.range(0); ++i) {
        double v = i % 2 ? 0.01 * i : 500.0 + i;
        i % 2 ? p->addHMarker(&v, false) : p->addVMarker(&v, false);
    }
    p->refreshPixmap();
    for (auto _ : state)
        p->refreshPixmap();
}
BENCHMARK(BM_RedrawMarkers)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
