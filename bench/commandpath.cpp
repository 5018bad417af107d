// Commands on the user's path, beside numpy: the built program started as a
// user starts it ("kro", the launcher) on a file of 10^7 rows ("kro -f file
// -x 1 -y 2"), its command log ("sink") set to a FIFO that this benchmark
// reads, stamping each entry as it arrives. A line takes from its echo in the
// log to the echo of the next line: until the window has taken the next one.
//   script: a script of 8 "mean C1" lines, then 8 "expr C1*2+1" lines each
//           followed by "remove C2", right after the load.
//   typed:  5 of each typed into the Command Window of the program's window
//           on a virtual display (Xvfb, keys by xdotool from install-deps.sh
//           --bench), 3 s apart as a user types them (longer than the memory
//           of a result is kept as it is), each followed at once by "pwd",
//           whose echo ends its time.
// numpy runs the same lines side by side on the same curve, alternating with
// ours: y = y - y.mean(), then y2 = y * 2 + 1 and del y2, each timed, the
// typed ones 3 s apart.
// Counters, for mean and expr: <cmd>_ms and numpy_<cmd>_ms, the median line
// of all runs; vs_numpy_<cmd>, ours over numpy's (goal: at most 1);
// first_<cmd>_ms, the median first line of a run, and later_<cmd>_ms, the
// median of the lines after the first three (which make results of a new
// size: no memory of an earlier one is kept for them); load_avg and
// load_avg_end, the machine's load at the start and the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "support/benchfiles.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long long kRows = 10'000'000;
constexpr int kScriptLines = 8;   // lines of each command in a script run
constexpr int kTypedLines = 5;    // lines of each command in a typed run
constexpr double kTypedGap = 3.0; // seconds between typed lines
constexpr int kRuns = 3;          // runs of each path, alternating with numpy
// The first results of a new size after a load find no memory kept: the
// loaded curve, the undo copy and the result each hold a version.
constexpr std::size_t kFreshLines = 3;
// A guard only: a log silent for this long ends the run as failed.
constexpr auto kSilence = std::chrono::seconds(120);

const QString kMean = QStringLiteral("mean C1");
const QString kExpr = QStringLiteral("expr C1*2+1");
const QString kRemove = QStringLiteral("remove C2");
const QString kPwd = QStringLiteral("pwd");

QString dataFile()
{
    return benchfiles::generate("path.dat", kRows, [](long long i, std::string& s) {
        benchfiles::appendInt(s, i);
        s.push_back(' ');
        benchfiles::appendNumber(s, std::sin(double(i) * 1e-3) + double(i % 7) * 0.01, 9);
        s.push_back('\n');
    });
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

struct Entry {
    Clock::time_point when;
    QString text;
};

// The entries of the command log as they arrive on a FIFO, each with the
// moment it arrived. The FIFO is held open for writing too, so that it
// never reads as ended while the program starts or ends.
class LogFifo {
public:
    explicit LogFifo(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        if (::mkfifo(name.constData(), 0600) == 0)
            m_fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (m_fd >= 0)
            m_reader = std::thread([this] { read(); });
    }
    ~LogFifo()
    {
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }

    // The index of the first entry from `from` on that is `text`; nothing
    // when the log stays silent for kSilence meanwhile.
    std::optional<std::size_t> waitFor(const QString& text, std::size_t from = 0)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (std::size_t i = from;; ++i) {
            if (!m_cv.wait_for(lock, kSilence, [&] { return m_entries.size() > i; }))
                return std::nullopt;
            if (m_entries[i].text == text)
                return i;
        }
    }
    std::vector<Entry> entries()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }

private:
    void read()
    {
        char buffer[65536];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            const Clock::time_point when = Clock::now();
            if (got <= 0)
                continue;
            // Each entry starts with a line break, its time stamp and "> ";
            // further lines of a message are indented.
            // (A write of an entry is never split: it is short.)
            const QList<QByteArray> lines = QByteArray(buffer, int(got)).split('\n');
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                for (const QByteArray& line : lines) {
                    const qsizetype mark = line.indexOf("> ");
                    if (!line.startsWith(' ') && mark > 0)
                        m_entries.push_back({when, QString::fromUtf8(line.mid(mark + 2)).trimmed()});
                }
            }
            m_cv.notify_all();
        }
    }

    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Entry> m_entries;
};

// The time of each line of `measured` kind: from its echo to the echo of
// the next line the run submitted (one of `submitted`), by command word.
using Lines = std::map<QString, std::vector<double>>;
void addLineTimes(const std::vector<Entry>& log, const QStringList& submitted, Lines& lines)
{
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].text != kMean && log[i].text != kExpr)
            continue;
        for (std::size_t j = i + 1; j < log.size(); ++j) {
            if (submitted.contains(log[j].text)) {
                lines[log[i].text.section(' ', 0, 0)].push_back(
                    std::chrono::duration<double, std::milli>(log[j].when - log[i].when).count());
                break;
            }
        }
    }
}

// A home folder where the program starts without questions.
class Home {
public:
    Home()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("config/KROSoftware"));
        QFile conf(filePath(QStringLiteral("config/KROSoftware/kro.conf")));
        if (conf.open(QIODevice::WriteOnly))
            conf.write("[General]\neula=Version (Linux): " KRO_VERSION_TEXT "\nquickstart=false\n");
    }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // The script that sets the log and loads the file, then `lines`.
    void writeScript(const QStringList& lines) const
    {
        const QStringList head{QStringLiteral("sink %1").arg(filePath(QStringLiteral("log.fifo"))),
                               QStringLiteral("kro -f %1 -x 1 -y 2").arg(dataFile()), kPwd};
        QFile f(filePath(QStringLiteral("path.krs")));
        if (f.open(QIODevice::WriteOnly))
            f.write(((head + lines).join('\n') + '\n').toUtf8());
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = benchfiles::peerEnvironment();
        env.insert(QStringLiteral("HOME"), path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path());
        return env;
    }

private:
    QTemporaryDir m_dir;
};

// The built program, or another build's named by KRO_BENCH_PROGRAM (to
// compare two builds on the same machine at the same time).
QString kroProgram()
{
    return qEnvironmentVariable("KRO_BENCH_PROGRAM",
                                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../kro")));
}

// Waits for the program to end, ending it when it does not.
void finish(QProcess& p)
{
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

// One run of the script; false when its log did not show every line.
bool scriptRun(Lines& lines)
{
    Home home;
    LogFifo log(home.filePath(QStringLiteral("log.fifo")));
    QStringList script;
    for (int i = 0; i < kScriptLines; ++i)
        script << kMean;
    for (int i = 0; i < kScriptLines; ++i)
        script << kExpr << kRemove;
    script << QStringLiteral("exit");
    home.writeScript(script);
    QProcess p;
    QProcessEnvironment env = home.environment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home.path());
    p.start(kroProgram(), {QStringLiteral("path.krs")});
    const bool ok = log.isOpen() && log.waitFor(QStringLiteral("exit")).has_value();
    finish(p);
    if (ok)
        addLineTimes(log.entries(), {kMean, kExpr, kRemove, QStringLiteral("exit")}, lines);
    return ok;
}

// xdotool on the program's display: lines typed into the focused window in
// one go, so that the keys of a line wait in the queue while the one
// before runs.
class Keyboard {
public:
    explicit Keyboard(const QProcessEnvironment& display) : m_env(display) {}
    bool run(const QStringList& arguments) const
    {
        QProcess x;
        x.setProcessEnvironment(m_env);
        x.start(QStringLiteral("xdotool"), arguments);
        return x.waitForFinished(30000) && x.exitCode() == 0;
    }
    bool typeLines(const QStringList& lines) const
    {
        QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("1")};
        for (const QString& line : lines) {
            for (const QChar c : line)
                keys << (c == ' '   ? QStringLiteral("space")
                         : c == '*' ? QStringLiteral("asterisk")
                         : c == '+' ? QStringLiteral("plus")
                                    : QString(c));
            keys << QStringLiteral("Return");
        }
        return run(keys);
    }

private:
    QProcessEnvironment m_env;
};

// One typed run: the program in a window of its own virtual display; false
// when it could not be typed into.
bool typedRun(Lines& lines)
{
    Home home;
    LogFifo log(home.filePath(QStringLiteral("log.fifo")));
    home.writeScript({});
    QProcess p;
    QProcessEnvironment env = home.environment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home.path());
    // The display's name and key, for the keyboard.
    p.start(QStringLiteral("xvfb-run"), {QStringLiteral("-a"), QStringLiteral("-s"),
                                         QStringLiteral("-screen 0 1280x800x24"), QStringLiteral("sh"),
                                         QStringLiteral("-c"),
                                         QStringLiteral("printf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > display; "
                                                        "exec \"$0\" path.krs"),
                                         kroProgram()});
    const std::optional<std::size_t> loaded = log.isOpen() ? log.waitFor(kPwd) : std::nullopt;
    bool ok = loaded.has_value();
    QFile display(home.filePath(QStringLiteral("display")));
    const QStringList names = ok && display.open(QIODevice::ReadOnly)
                                  ? QString::fromLocal8Bit(display.readAll()).split('\n')
                                  : QStringList();
    QProcessEnvironment x = benchfiles::peerEnvironment();
    x.insert(QStringLiteral("DISPLAY"), names.value(0));
    x.insert(QStringLiteral("XAUTHORITY"), names.value(1));
    const Keyboard keyboard(x);
    // The window focused, and the Command Window by its key; a first line
    // shows that the keys arrive.
    QProcess search;
    search.setProcessEnvironment(x);
    if (ok) {
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                 QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                                 QStringLiteral("^KRO")});
        ok = search.waitForFinished(60000);
    }
    const QString window = QString::fromLocal8Bit(search.readAllStandardOutput()).split('\n').value(0);
    ok = ok && !window.isEmpty() && keyboard.run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}) &&
         keyboard.run({QStringLiteral("key"), QStringLiteral("ctrl+0")}) && keyboard.typeLines({kPwd});
    std::size_t at = 0;
    if (ok) {
        const auto first = log.waitFor(kPwd, *loaded + 1);
        ok = first.has_value();
        at = first.value_or(0);
    }
    QStringList typed;
    for (int i = 0; i < kTypedLines; ++i)
        typed << kMean;
    for (int i = 0; i < kTypedLines; ++i)
        typed << kExpr << kRemove;
    for (const QString& line : typed) {
        if (!ok)
            break;
        QThread::msleep(static_cast<unsigned long>(kTypedGap * 1000));
        ok = keyboard.typeLines({line, kPwd});
        const auto echo = ok ? log.waitFor(line, at + 1) : std::nullopt;
        const auto next = echo ? log.waitFor(kPwd, *echo + 1) : std::nullopt;
        ok = next.has_value();
        at = next.value_or(0);
    }
    if (ok)
        keyboard.typeLines({QStringLiteral("exit")});
    finish(p);
    if (ok)
        addLineTimes(log.entries(), {kMean, kExpr, kRemove, kPwd, QStringLiteral("exit")}, lines);
    return ok;
}

// numpy's lines on the same curve: each line's time in ms, by command word,
// `gap` seconds before each.
bool numpyRun(double gap, int count, Lines& lines)
{
    const QString out = benchfiles::runPython(QStringLiteral(R"(
import sys, time
import numpy as np
gap, count = float(sys.argv[1]), int(sys.argv[2])
n = 10**7
x = np.arange(n, dtype=np.float64)
y = np.sin(x * 1e-3) + (np.arange(n) % 7) * 0.01
def line(name, statement):
    time.sleep(gap)
    t0 = time.perf_counter()
    exec(statement, globals())
    print(name, (time.perf_counter() - t0) * 1e3)
for _ in range(count):
    line('mean', 'y = y - y.mean()')
for _ in range(count):
    line('expr', 'y2 = y * 2 + 1')
    line('del', 'del y2')
)"),
                                              {QString::number(gap), QString::number(count)});
    for (const QString& row : out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = row.split(' ');
        if (f.size() == 2 && f[0] != QLatin1String("del"))
            lines[f[0]].push_back(f[1].toDouble());
    }
    return !lines.empty();
}

// The runs of one path and of numpy in turn; the counters of both.
void compare(benchmark::State& state, const std::function<bool(Lines&)>& ours, double gap, int count)
{
    if (!QFileInfo(kroProgram()).isExecutable()) {
        state.SkipWithError("kro is not built next to the benchmarks");
        return;
    }
    if (dataFile().isEmpty()) {
        state.SkipWithError("the data file could not be written");
        return;
    }
    state.counters["load_avg"] = loadAverage();
    Lines mine, later, first, theirs;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            Lines one;
            if (!ours(one)) {
                state.SkipWithError("the program did not take every line (see the log of a run by hand)");
                return;
            }
            for (auto& [command, times] : one) {
                first[command].push_back(times.front());
                mine[command].insert(mine[command].end(), times.begin(), times.end());
                if (times.size() > kFreshLines)
                    later[command].insert(later[command].end(), times.begin() + kFreshLines, times.end());
            }
            if (!numpyRun(gap, count, theirs))
                state.SetLabel("numpy not available: run scripts/install-deps.sh --bench");
        }
    }
    state.counters["load_avg_end"] = loadAverage();
    for (const QString& command : {QStringLiteral("mean"), QStringLiteral("expr")}) {
        const std::string c = command.toStdString();
        const double ms = benchfiles::median(mine[command]), numpy = benchfiles::median(theirs[command]);
        state.counters[c + "_ms"] = ms;
        state.counters["first_" + c + "_ms"] = benchfiles::median(first[command]);
        state.counters["later_" + c + "_ms"] = benchfiles::median(later[command]);
        if (numpy > 0) {
            state.counters["numpy_" + c + "_ms"] = numpy;
            state.counters["vs_numpy_" + c] = ms / numpy;
        }
    }
}

void BM_ScriptLines(benchmark::State& state) { compare(state, scriptRun, 0.0, kScriptLines); }
BENCHMARK(BM_ScriptLines)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_TypedCommands(benchmark::State& state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        state.SkipWithError("xvfb-run and xdotool are needed: run scripts/install-deps.sh --bench");
        return;
    }
    compare(state, typedRun, kTypedGap, kTypedLines);
}
BENCHMARK(BM_TypedCommands)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
