// The data loader end to end (file to curves) on files generated at run time
// in a temporary folder:
//   numeric:  10^7 rows of three numeric columns (about 250 MB); goal at least
//             200 MB/s, peak memory under 1.5 x the 16 bytes per point of the
//             result plus one read buffer;
//   datetime: 10^6 rows with a date and a time column; goal 10^6 rows/s;
//   regex:    10^6 rows selected by a regular expression; rows/s reported;
//   wide:     10^6 rows of 40 columns (comma- or blank-separated) read for
//             two of them: the rest of each row is only counted;
//   aligned:  10^6 rows of a table printed for reading under a line of
//             names: numbers right-aligned (split at blanks), or as R's
//             print() writes a data frame with texts holding blanks and a
//             date and time column (cut at the gaps every row leaves);
//   grouped:  1.6 x 10^6 tab-separated rows (about 83 MB) whose numbers are
//             grouped with the narrow no-break space U+202F and written with
//             decimal commas and the minus sign U+2212, as the C library's
//             printf("%'.3f") and spreadsheets write them under fr_FR; every
//             value is checked, and the file is read side by side by pandas
//             with the same options (which leaves these columns as text) or,
//             where pandas is missing, by numpy.loadtxt with a converter that
//             removes the marks ("peer_ms", "vs_peer": its time over ours).
// The counters "peak_ratio" (peak memory growth over the result's 16 bytes
// per point plus the read buffer) and "MB/s" / "rows/s" carry the goals.
#include <benchmark/benchmark.h>

#include "import/fileoptionparser.h"
#include "import/parsingthread.h"
#include "support/benchfiles.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace {

using benchfiles::appendInt;
using benchfiles::appendNumber;
using benchfiles::generate;
using benchfiles::resetPeak;
using benchfiles::runPython;
using benchfiles::statusKb;

std::unique_ptr<ParsingThread> runLoader(const QString& command)
{
    FileOptionParser parser(command);
    if (!parser.parse())
        return nullptr;
    auto t = std::make_unique<ParsingThread>(nullptr, nullptr);
    t->setFileObjects(parser.fileObjects());
    t->start();
    t->wait();
    return t;
}

void report(benchmark::State& state, std::int64_t bytes, long long rows, std::int64_t points, long long growthKb)
{
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["rows/s"] = benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
    const double result = 16.0 * double(points);
    const double buffer = double(1 << 20);
    state.counters["peak_MB"] = double(growthKb) / 1024.0;
    state.counters["peak_ratio"] = double(growthKb) * 1024.0 / (result + buffer);
}

void runCase(benchmark::State& state, const QString& command, const QString& path, long long rows)
{
    if (path.isEmpty()) {
        state.SkipWithError("the data file could not be written");
        return;
    }
    const std::int64_t bytes = QFileInfo(path).size();
    long long rssBefore = 0, growth = 0;
    std::int64_t points = 0;
    for (auto _ : state) {
        rssBefore = statusKb("VmRSS:");
        resetPeak();
        auto t = runLoader(command);
        // Memory the allocator kept from an earlier iteration hides growth:
        // keep the largest growth seen.
        growth = std::max(growth, statusKb("VmHWM:") - rssBefore);
        points = 0;
        for (const auto& [id, c] : t->curves())
            points += std::int64_t(c.values.size() / 2);
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    report(state, bytes, rows, points, growth);
}

void BM_LoadNumeric(benchmark::State& state)
{
    const long long rows = state.range(0);
    const QString path = generate("numeric.dat", rows, [](long long i, std::string& s) {
        appendInt(s, 1600000000 + i);
        s.push_back(',');
        appendNumber(s, double(i % 100000) * 0.0173);
        s.push_back(',');
        appendNumber(s, 1234.5 - double(i % 777) * 0.25);
        s.push_back('\n');
    });
    runCase(state, QStringLiteral("kro -f %1 -x 1 -y 2 3").arg(path), path, rows);
}
BENCHMARK(BM_LoadNumeric)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LoadDateTime(benchmark::State& state)
{
    const long long rows = state.range(0);
    const QString path = generate("datetime.dat", rows, [](long long i, std::string& s) {
        const long long day = 1 + (i / 86400) % 28, secs = i % 86400;
        s.append("2021-08-");
        appendInt(s, day, 2);
        s.push_back(',');
        appendInt(s, secs / 3600, 2);
        s.push_back(':');
        appendInt(s, secs / 60 % 60, 2);
        s.push_back(':');
        appendInt(s, secs % 60, 2);
        s.push_back('.');
        appendInt(s, i % 1000, 3);
        s.push_back(',');
        appendNumber(s, double(i % 1000) * 0.5);
        s.push_back('\n');
    });
    runCase(state, QStringLiteral("kro -f %1 -d 1 -t 2 -y 3").arg(path), path, rows);
}
BENCHMARK(BM_LoadDateTime)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LoadRegex(benchmark::State& state)
{
    const long long rows = state.range(0);
    const QString path = generate("regex.dat", rows, [](long long i, std::string& s) {
        s.append(i % 10 == 0 ? "STATUS ok " : "MEAS ch1 ");
        appendInt(s, i);
        s.push_back(' ');
        appendNumber(s, double(i % 1000) * 0.001);
        s.push_back('\n');
    });
    runCase(state, QStringLiteral("kro -f %1 -x 3 -y 4 -regex \"MEAS ch[0-9]+ .*\"").arg(path), path, rows);
}
BENCHMARK(BM_LoadRegex)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LoadWideFewColumns(benchmark::State& state)
{
    const long long rows = 1000000;
    const char separator = state.range(0) ? ' ' : ',';
    const QString path = generate(separator == ' ' ? "wide_blank.dat" : "wide_comma.dat", rows,
                                  [separator](long long i, std::string& s) {
                                      appendInt(s, i);
                                      for (int c = 1; c < 40; ++c) {
                                          s.push_back(separator);
                                          appendNumber(s, double((i + c) % 1000) * 0.125, 3);
                                      }
                                      s.push_back('\n');
                                  });
    runCase(state, QStringLiteral("kro -f %1 -x 1 -y 2").arg(path), path, rows);
}
BENCHMARK(BM_LoadWideFewColumns)->ArgName("blank")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LoadAlignedTable(benchmark::State& state)
{
    const long long rows = 1000000;
    const bool texts = state.range(0) != 0;
    static constexpr const char* kSites[] = {" S\xC3\xA3o Paulo", "  New York", "      Oslo", "   a b c d"};
    const QString path = generate(texts ? "aligned_texts.txt" : "aligned_numbers.txt", rows,
                                  [texts](long long i, std::string& s) {
                                      if (i == 0)
                                          s.append(texts ? "                       a       site             when           v\n"
                                                         : "                       a            v\n");
                                      const std::size_t at = s.size();
                                      appendInt(s, i + 1);
                                      s.append(std::size_t(8) - (s.size() - at), ' ');
                                      const std::string a = std::to_string(double(i % 100000) * 0.0625 - 3000);
                                      s.append(std::size_t(16) - a.size(), ' ').append(a);
                                      if (texts) {
                                          s.append(" ").append(kSites[i % 4]);
                                          s.append(" 2026-03-01 ");
                                          appendInt(s, i % 24, 2);
                                          s.append(":00");
                                      }
                                      const std::string v = std::to_string(1234.5 - double(i % 777) * 0.25);
                                      s.append(std::size_t(12) - v.size(), ' ').append(v);
                                      s.push_back('\n');
                                  });
    runCase(state, QStringLiteral("kro -f %1 -header 1 -x 1 -y 2 %2").arg(path, texts ? "5" : "3"), path, rows);
}
BENCHMARK(BM_LoadAlignedTable)->ArgName("texts")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The digits of v with a group mark between thousands.
void appendGrouped(std::string& s, long long v, std::string_view mark)
{
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    const int n = int(r.ptr - digits);
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            s.append(mark);
        s.push_back(digits[i]);
    }
}

const char* const kGroupedPeer = R"(
import sys, time
path, runs = sys.argv[1], int(sys.argv[2])
try:
    import pandas as pd
    peer = 'pandas'
    def read():
        d = pd.read_csv(path, sep='\t', header=None, decimal=',', engine='c')
        assert d.shape == (int(sys.argv[3]), 3)
except ImportError:
    import numpy as np
    peer = 'numpy.loadtxt'
    def number(t):
        return float(t.replace('\u202f', '').replace('\u2212', '-').replace(',', '.'))
    def read():
        d = np.loadtxt(path, delimiter='\t', converters=number, encoding='utf-8')
        assert d.shape == (int(sys.argv[3]), 3)
best = None
for _ in range(runs):
    t = time.perf_counter()
    read()
    dt = time.perf_counter() - t
    best = dt if best is None else min(best, dt)
print(peer, best)
)";

void BM_LoadGroupedThousands(benchmark::State& state)
{
    const long long rows = state.range(0);
    static constexpr std::string_view kNarrowSpace = "\xE2\x80\xAF";
    // Row i: i, a / 1000 and -b, a and b whole numbers of up to 11 and 10
    // digits; a / 1000 is the double nearest the decimal written.
    const auto a = [](long long i) { return (i * 62497) % 100000000000LL; };
    const auto b = [](long long i) { return (i * 104729) % 10000000000LL; };
    const QString path = generate("grouped.txt", rows, [&](long long i, std::string& s) {
        appendGrouped(s, i, kNarrowSpace);
        s.push_back('\t');
        appendGrouped(s, a(i) / 1000, kNarrowSpace);
        s.push_back(',');
        appendInt(s, a(i) % 1000, 3);
        s.push_back('\t');
        if (b(i) != 0)
            s.append("\xE2\x88\x92");
        appendGrouped(s, b(i), kNarrowSpace);
        s.push_back('\n');
    });
    if (path.isEmpty()) {
        state.SkipWithError("the data file could not be written");
        return;
    }
    const QString command = QStringLiteral("kro -f %1 -x 1 -y 2 3").arg(path);
    double best = 1e300;
    std::unique_ptr<ParsingThread> last;
    for (auto _ : state) {
        last.reset();
        const auto start = std::chrono::steady_clock::now();
        last = runLoader(command);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    // Every value as written.
    long long wrong = 0, points = 0;
    for (const auto& [id, c] : last->curves()) {
        for (std::size_t k = 0; k < c.pointCount(); ++k, ++points) {
            const auto i = static_cast<long long>(c.x(k));
            const double y = id == 0 ? double(a(i)) / 1000 : -double(b(i));
            wrong += c.x(k) != double(i) || c.y(k) != y;
        }
    }
    if (wrong > 0 || points != 2 * rows)
        state.SkipWithError("the values read are not the values written");
    const std::int64_t bytes = QFileInfo(path).size();
    state.counters["MB/s"] = double(bytes) / 1e6 / best;
    state.counters["ms"] = best * 1e3;
    const QStringList peer =
        runPython(QString::fromLatin1(kGroupedPeer), {path, QStringLiteral("1"), QString::number(rows)}).split(' ');
    if (peer.size() == 2) {
        state.counters["peer_ms"] = peer[1].toDouble() * 1e3;
        state.counters["vs_peer"] = peer[1].toDouble() / best;
        state.SetLabel(peer[0].toStdString());
    } else {
        state.SetLabel("neither pandas nor numpy available: run scripts/install-deps.sh --bench");
    }
}
BENCHMARK(BM_LoadGroupedThousands)->Arg(1600000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace
