// An FTP folder's listing text taken apart as it arrives, in the 16 KB blocks
// the FTP client hands on: a line that never ends (a server sending 16 MB
// without a line break, up to where the listing is ended), a 10 MB name
// followed by entries, and 10^5 ordinary MLSD lines read into entries.
// Goals: the endless line and the long name go at memory speed (well over
// 1 GB/s: each block is searched once, whatever the line's length so far),
// and the unfinished line held stays at most 64 KB ("kept_bytes").
#include "base/ftplisting.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr qsizetype block = 16 * 1024;

void BM_EndlessLine(benchmark::State& state)
{
    const QByteArray data(block, 'x');
    qsizetype kept = 0;
    for (auto _ : state) {
        ListingLines lines;
        QList<QByteArray> out;
        qint64 taken = 0;
        while (lines.take(data, out)) {
            taken += block;
            kept = std::max(kept, lines.kept());
        }
        benchmark::DoNotOptimize(taken);
    }
    state.SetBytesProcessed(state.iterations() * ListingLines::kEndlessLineBytes);
    state.counters["kept_bytes"] = double(kept);
}

void BM_LongNameThenEntries(benchmark::State& state)
{
    QByteArray text = "type=file;size=1; " + QByteArray(10 << 20, 'n') + "\r\n";
    for (int i = 0; i < 1000; ++i)
        text += "type=file;size=1; entry" + QByteArray::number(i) + ".dat\r\n";
    qsizetype kept = 0;
    for (auto _ : state) {
        ListingLines lines;
        QList<QByteArray> out;
        for (qsizetype at = 0; at < text.size(); at += block) {
            lines.take(QByteArrayView(text).sliced(at, std::min(block, text.size() - at)), out);
            kept = std::max(kept, lines.kept());
        }
        benchmark::DoNotOptimize(out.size());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["kept_bytes"] = double(kept);
}

void BM_MlsdEntries(benchmark::State& state)
{
    QByteArray text;
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        text += "type=file;size=" + QByteArray::number(i) +
                ";modify=20240101120000;unix.mode=0644;unique=803g2a; entry" + QByteArray::number(i) + ".dat\r\n";
    for (auto _ : state) {
        ListingLines lines;
        QList<QByteArray> out;
        qsizetype entries = 0;
        for (qsizetype at = 0; at < text.size(); at += block) {
            out.clear();
            lines.take(QByteArrayView(text).sliced(at, std::min(block, text.size() - at)), out);
            for (const QByteArray& line : out)
                entries += parseMlsdLine(line).has_value();
        }
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_EndlessLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongNameThenEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MlsdEntries)->Unit(benchmark::kMillisecond);
