// The first expression after a load against the ones after it, on the
// user's path: two files of 10^6 rows whose x values interleave (the second
// half a step after the first) are loaded into a fresh plot tab by "kro -f
// a b -x 1 -y 2 -y 2" and drawn; then "expr C1+C2" (C2 brought onto C1's x
// first) runs six times, each result removed before the next, as
// BM_AlignedExpressionThroughPlot removes its own. Every iteration is one
// such load with its six expressions.
//
// Time: the first expression after the load, from the call on the plot to
// the stored, rescaled result. Counters (medians over the iterations):
// first_ms and later_ms (the five after it), ratio = first_ms / later_ms
// (goal: at most 2), the worker's own time of each (the "Expression
// computation time" the plot reports), and the minor page faults each call
// made (first_faults, later_faults: memory touched for the first time). The
// first iteration is the first expression of the process, which has no
// memory of an earlier result to write into: process_first_ms and
// process_first_faults.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QToolButton>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/benchfiles.h"
#include "plot/plotter.h"
#include "tabs/plotterctrl.h"
#include "tabs/progressbar.h"

namespace {

using namespace benchfiles;

constexpr long long kRows = 1'000'000;

QString curveFile(const char* name, double shift)
{
    return generate(name, kRows, [shift](long long i, std::string& s) {
        appendNumber(s, double(i) * 1e-3 + shift, 6);
        s.push_back(' ');
        appendNumber(s, 3 * std::sin(double(i) * 1e-4) + shift, 6);
        s.push_back('\n');
    });
}

long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_FirstExpressionAfterALoad(benchmark::State& state)
{
    const QString a = curveFile("expr-a.dat", 0), b = curveFile("expr-b.dat", 0.5e-3);
    if (a.isEmpty() || b.isEmpty()) {
        state.SkipWithError("the data files could not be written");
        return;
    }
    std::vector<double> first, later, firstWorker, laterWorker, firstFaults, laterFaults;
    double processFirst = -1, processFirstFaults = -1;
    for (auto _ : state) {
        ProgressBar bar;
        QToolButton undo;
        PlotterCtrl ctrl(nullptr, &bar, &undo);
        ctrl.resize(1200, 800);
        ctrl.show();
        QApplication::processEvents();
        ctrl.on_kroplot(QStringLiteral("kro -f %1 %2 -x 1 -y 2 -y 2").arg(a, b));
        while (ctrl.m_busy)
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        Plotter* p = ctrl.currentPlotter();
        if (!p || p->curves().size() != 2) {
            state.SkipWithError("the load did not give two curves");
            return;
        }
        p->pixmap();
        QApplication::processEvents();
        double worker = -1;
        QObject::connect(p, &Plotter::verbose, [&worker](ZEVOVE::TYPE, const QString& text) {
            const QString lead = QStringLiteral("Expression computation time: ");
            if (text.startsWith(lead))
                worker = text.mid(lead.size()).toDouble() * 1e3;
        });
        for (int call = 0; call < 6; ++call) {
            const long faults = minorFaults();
            QElapsedTimer t;
            t.start();
            p->expression(QStringLiteral("C1+C2"), true);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            const double made = double(minorFaults() - faults);
            if (p->curves().size() != 3 || p->curves().at(2).pointCount() != std::size_t(kRows - 1)) {
                state.SkipWithError("no result");
                return;
            }
            p->removeCurve(2);
            if (call == 0) {
                state.SetIterationTime(ms / 1e3);
                if (processFirst < 0) {
                    processFirst = ms;
                    processFirstFaults = made;
                }
            }
            (call == 0 ? first : later).push_back(ms);
            (call == 0 ? firstWorker : laterWorker).push_back(worker);
            (call == 0 ? firstFaults : laterFaults).push_back(made);
        }
    }
    state.counters["first_ms"] = median(first);
    state.counters["later_ms"] = median(later);
    state.counters["ratio"] = median(first) / median(later);
    state.counters["first_worker_ms"] = median(firstWorker);
    state.counters["later_worker_ms"] = median(laterWorker);
    state.counters["first_faults"] = median(firstFaults);
    state.counters["later_faults"] = median(laterFaults);
    state.counters["process_first_ms"] = processFirst;
    state.counters["process_first_faults"] = processFirstFaults;
}
BENCHMARK(BM_FirstExpressionAfterALoad)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();

} // namespace
