// Dispatching a script of command lines without the script pump's pacing:
// the recogniser alone, and the whole console path (echo, log, dispatch,
// signal). Reported as lines per second. Then a console holding a typed
// line of a million characters: a key typed into it, and the console idle.
#include "command/commandedit.h"

#include <QApplication>
#include <QClipboard>
#include <QStringList>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// A mix of the commands scripts use, with curve ids, numbers and words.
QStringList scriptLines(int count)
{
    static const char* const mix[] = {
        "title Run 1 of the thermal test", "crop 10 20 C1 C3", "csum C1 C2", "smooth 5 C1 overlay",
        "max(x C1 C2)", "gran 5 auto", "grid vertical on", "spanx 0 10", "unwrap 2pi C1", "lines off C2",
        "legend \"First run\" Run2", "mark 1.5, 2.5", "rotl 1000 all", "hmark 3", "poly3 detrend C1",
        "norm 0 1 C1", "xlbl Time (MJD)", "ylbl /sigma_y(/tau)", "diff2 C1", "pntrad 4", "rescale", "undo",
        "mean C1", "remove M1 M2", "dmark M1 M2", "barfloor auto", "layout quad", "legendpos top",
        "addx 53000 C3", "sort",
    };
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << QString::fromLatin1(mix[i % int(std::size(mix))]);
    return lines;
}

void BM_DispatchScript(benchmark::State& state)
{
    CommandEdit console(QStringLiteral("bench\n"));
    const QStringList lines = scriptLines(100000);
    int64_t dispatched = 0;
    for (auto _ : state) {
        for (const QString& line : lines)
            benchmark::DoNotOptimize(console.dispatch(line));
        dispatched += lines.size();
    }
    state.SetItemsProcessed(dispatched);
    state.SetLabel("items/s = lines/s");
}
BENCHMARK(BM_DispatchScript)->Unit(benchmark::kMillisecond);

// Commands whose numbers have thousands of digits, each read and refused as
// no double holds it: crop "1 <digits>" (two limits, so a search for four
// fails first), and spanx, norm and mark with the same number.
void BM_DispatchLongNumbers(benchmark::State& state)
{
    CommandEdit console(QStringLiteral("bench\n"));
    const QString number = QStringLiteral("1") + QString(qsizetype(state.range(0)) - 1, QLatin1Char('0'));
    const QStringList lines = {"crop 1 " + number, "spanx 0 " + number, "norm 0 " + number, "mark " + number};
    for (auto _ : state)
        for (const QString& line : lines)
            benchmark::DoNotOptimize(console.dispatch(line));
    state.SetLabel("digits per number: the argument");
}
BENCHMARK(BM_DispatchLongNumbers)->Arg(1000)->Arg(3000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ConsoleScript(benchmark::State& state)
{
    const QStringList lines = scriptLines(100000);
    int64_t run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CommandEdit console(QStringLiteral("bench\n"));
        state.ResumeTiming();
        for (const QString& line : lines)
            console.command(line, false);
        run += lines.size();
    }
    state.SetItemsProcessed(run);
    state.SetLabel("items/s = lines/s, echoed and emitted");
}
BENCHMARK(BM_ConsoleScript)->Unit(benchmark::kMillisecond)->Iterations(1);

// A shown console whose input line holds a million characters.
struct LongInputConsole {
    LongInputConsole() : console(QStringLiteral("bench\n"))
    {
        console.resize(800, 300);
        console.show();
        console.setFocus();
        QApplication::clipboard()->setText(QStringLiteral("title ") + QString(1000000, QLatin1Char('x')));
        console.paste();
        QApplication::processEvents();
    }
    CommandEdit console;
};

// One key typed at the end of the line and the console repainted.
void BM_KeyIntoALongInputLine(benchmark::State& state)
{
    LongInputConsole c;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
        QApplication::sendEvent(&c.console, &press);
        c.console.viewport()->repaint();
    }
    state.SetLabel("time per key; the line holds 10^6 characters");
}
BENCHMARK(BM_KeyIntoALongInputLine)->Unit(benchmark::kMillisecond);

// The console left alone for 500 ms (the cursor blinks): the CPU column is
// what that costs.
void BM_IdleWithALongInputLine(benchmark::State& state)
{
    LongInputConsole c;
    for (auto _ : state) {
        QEventLoop idle;
        QTimer::singleShot(500, &idle, &QEventLoop::quit);
        idle.exec();
    }
    state.SetLabel("CPU per 500 ms idle; the line holds 10^6 characters");
}
BENCHMARK(BM_IdleWithALongInputLine)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
