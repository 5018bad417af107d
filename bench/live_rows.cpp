// A live link's row splitting: 10^6 rows arriving in texts of 64 KB (as the
// pipe reader hands them over), each text's rows found and the unfinished
// last row carried to the next text.
//   Plain:  "i 0.123" rows, no quote anywhere.
//   Quoted: "\"2024-03-01 12:00:00\",i,0.123" rows, a quoted field that
//           closes on its line in every row.
#include "tabs/liveprotocol.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 1000000;
constexpr std::size_t kText = 64 * 1024;

std::vector<std::string> texts(bool quoted)
{
    std::string all;
    char row[96];
    for (int i = 0; i < kRows; ++i) {
        const int n = quoted ? std::snprintf(row, sizeof row, "\"2024-03-01 12:%02d:%02d\",%d,%.3f\n", i / 60 % 60,
                                             i % 60, i, (i * 37) % 1000 * 0.001)
                             : std::snprintf(row, sizeof row, "%d %.3f\n", i, (i * 37) % 1000 * 0.001);
        all.append(row, std::size_t(n));
    }
    std::vector<std::string> out;
    for (std::size_t at = 0; at < all.size(); at += kText)
        out.push_back(all.substr(at, kText));
    return out;
}

void splitAll(benchmark::State& state, const std::vector<std::string>& input)
{
    for (auto _ : state) {
        kro::live::RowCarry carry;
        std::size_t rows = 0;
        for (const std::string& text : input) {
            kro::live::Rows split;
            kro::live::splitRows(text, carry, split);
            rows += split.rows.size();
        }
        if (rows != std::size_t(kRows))
            state.SkipWithError("rows were lost");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_LiveRowsPlain(benchmark::State& state)
{
    static const std::vector<std::string> input = texts(false);
    splitAll(state, input);
}
BENCHMARK(BM_LiveRowsPlain)->Unit(benchmark::kMillisecond);

void BM_LiveRowsQuoted(benchmark::State& state)
{
    static const std::vector<std::string> input = texts(true);
    splitAll(state, input);
}
BENCHMARK(BM_LiveRowsQuoted)->Unit(benchmark::kMillisecond);

} // namespace
