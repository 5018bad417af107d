// Start-up to the first drawn plot: the built program started on a 10-row
// file by a script that plots it, saves the plot as a PNG picture and exits
// ("kro -f file -x 1 -y 2 -jpg", "exit"), timed from the start of the
// process to its end; side by side, gnuplot (Debian's gnuplot-nox, from
// install-deps.sh --bench) drawing the same file into a PNG of the same
// size. 15 runs each, alternating, so that both see the same machine.
// Counters: kro_ms, gnuplot_ms, ratio (ours / gnuplot's; goal <= 2), each
// the best run; kro_median_ms, gnuplot_median_ms, median_ratio, the same for
// the middle run (steadier than the best on a busy machine);
// kro_no_huge_pages_ms (the same start with the huge-page setting off) and
// kro_program_ms (the program started directly rather than through its
// launcher: it starts itself a second time for the huge pages).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include "support/benchfiles.h"

namespace {

void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

// A home folder where the program starts without questions: agreement
// accepted, no quick-start guide, pictures saved into <home>/images.
class Home {
public:
    Home()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("images"));
        writeFile(m_dir.filePath(QStringLiteral("config/KROSoftware/kro.conf")),
                  "[General]\neula=Version (Linux): " KRO_VERSION_TEXT "\nquickstart=false\nimgpath=" +
                      images().toUtf8() + "\n");
        QByteArray rows;
        for (int i = 0; i < 10; ++i)
            rows += QByteArray::number(i) + ", " + QByteArray::number((i * 7) % 10 * 0.5) + "\n";
        writeFile(m_dir.filePath(QStringLiteral("ten.dat")), rows);
        writeFile(m_dir.filePath(QStringLiteral("show.krs")), "kro -f %1 -x 1 -y 2 -jpg\nexit\n");
    }
    QString path() const { return m_dir.path(); }
    QString images() const { return m_dir.filePath(QStringLiteral("images")); }
    int pictures() const { return int(QDir(images()).entryList({QStringLiteral("*.png")}, QDir::Files).size()); }
    void clearPictures() const
    {
        for (const QString& f : QDir(images()).entryList(QDir::Files))
            QFile::remove(QDir(images()).filePath(f));
    }

private:
    QTemporaryDir m_dir;
};

// Runs a program to its end in the home folder; its wall time in ms, or a
// negative number when it failed.
double timedRun(const Home& home, const QString& program, const QStringList& arguments, bool hugePageRestart = true)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home.path()).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home.path()).filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    // The benchmark itself runs in the second start: start the program as a
    // user's shell would, without the marker of that start.
    env.remove(QStringLiteral("KRO_HUGE_PAGES_SET"));
    env.remove(QStringLiteral("GLIBC_TUNABLES"));
    if (!hugePageRestart)
        env.insert(QStringLiteral("KRO_HUGE_PAGES_SET"), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home.path());
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_StartupToFirstPicture(benchmark::State& state)
{
    const QString kro = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../kro"));
    const QString gnuplot = QStandardPaths::findExecutable(QStringLiteral("gnuplot"));
    if (!QFileInfo(kro).isExecutable()) {
        state.SkipWithError("kro is not built next to the benchmarks");
        return;
    }
    Home home;
    const QStringList ours{QStringLiteral("show.krs"), QStringLiteral("ten.dat")};
    const QStringList theirs{QStringLiteral("-e"),
                             QStringLiteral("set terminal png size 1200,800; set output 'g.png'; "
                                            "plot 'ten.dat' using 1:2 with lines")};
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../kro-program"));
    double best = 1e300, noRestart = 1e300, direct = 1e300, peer = 1e300;
    std::vector<double> ourRuns, peerRuns;
    for (auto _ : state) {
        for (int k = 0; k < 15; ++k) {
            home.clearPictures();
            const double t = timedRun(home, kro, ours);
            if (t < 0 || home.pictures() != 1) {
                state.SkipWithError("the program did not save its picture and exit");
                return;
            }
            best = std::min(best, t);
            ourRuns.push_back(t);
            const double u = timedRun(home, kro, ours, false);
            if (u >= 0)
                noRestart = std::min(noRestart, u);
            const double d = timedRun(home, program, ours);
            if (d >= 0)
                direct = std::min(direct, d);
            if (!gnuplot.isEmpty()) {
                const double g = timedRun(home, gnuplot, theirs);
                if (g >= 0) {
                    peer = std::min(peer, g);
                    peerRuns.push_back(g);
                }
            }
        }
        state.SetIterationTime(best / 1e3);
    }
    state.counters["kro_ms"] = best;
    state.counters["kro_median_ms"] = benchfiles::median(ourRuns);
    state.counters["kro_no_huge_pages_ms"] = noRestart;
    state.counters["kro_program_ms"] = direct;
    if (peer < 1e300) {
        state.counters["gnuplot_ms"] = peer;
        state.counters["ratio"] = best / peer;
        state.counters["gnuplot_median_ms"] = benchfiles::median(peerRuns);
        state.counters["median_ratio"] = benchfiles::median(ourRuns) / benchfiles::median(peerRuns);
    } else {
        state.SetLabel("gnuplot not available: run scripts/install-deps.sh --bench");
    }
}
BENCHMARK(BM_StartupToFirstPicture)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
