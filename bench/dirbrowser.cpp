// The main window's Directory Browser dock on a folder of 10^5 entries:
// from the user's command (entering the folder, Refresh, a click on a column
// header) to the drawn dock, and the file-type pictures filling in, with the
// longest time the window went without handling events meanwhile. Then
// folders of 10^6 entries, on an FTP server and on this computer: the
// window's longest stall while they are listed and sorted, the peak memory
// of the process and how much it grew above what the process held before.
#include "base/dirbrowser.h"
#include "base/direntrymodel.h"
#include "base/fileviews.h"
#include "command/commandedit.h"
#include "core/settings.h"
#include "gui/krogui.h"
#include "../tests/support/fakeftp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QDockWidget>
#include <QHeaderView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int entryCount = 100000;

// Runs the event loop until the condition holds (at most a minute).
template <typename Condition>
void waitUntil(Condition done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// 10^5 files of a few kinds and sizes, and some folders, made once.
QString bigFolder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        static const char* const ext[] = {"dat", "txt", "csv", "krs", "png", "bin", ""};
        for (int i = 0; i < entryCount; ++i) {
            QString name;
            if (i % 1000 == 0) {
                QDir(dir.path()).mkdir(QStringLiteral("folder %1").arg(i));
                continue;
            }
            name = QStringLiteral("Entry_%1.%2").arg((i * 7919) % entryCount, 6, 10, QLatin1Char('0')).arg(ext[i % 7]);
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(i % 97, 'x'));
        }
        return true;
    }();
    (void)made;
    return dir.path();
}

// The processor time this thread has used, in ms.
double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Measures the longest gap between two turns of the event loop (a timer
// that asks for a turn every millisecond, as an idle window would get one),
// and the most processor time the window's thread spent between two turns:
// on a machine busy with other work the gap also holds the time the thread
// waited for a processor.
class StallMeter {
public:
    StallMeter()
    {
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
            const double cpu = threadCpuMs();
            m_longestCpu = std::max(m_longestCpu, cpu - m_cpu);
            m_cpu = cpu;
        });
        m_tick.start(1);
        m_clock.start();
        m_cpu = threadCpuMs();
    }
    double longestMs() const { return double(m_longest); }
    double longestCpuMs() const { return m_longestCpu; }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    double m_cpu = 0;
    double m_longestCpu = 0;
};

// The main window as the user starts it in an empty folder, with its
// settings and data folders in a temporary home.
class Program {
public:
    Program()
    {
        for (const char* sub : {"config", "data", "cache", "empty"})
            QDir(m_home.path()).mkpath(QString::fromLatin1(sub));
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (m_home.path() + "/cache").toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.path() + "/config");
        writeSetting(QStringLiteral("quickstart"), QVariant(false));
        QDir::setCurrent(emptyFolder());
        window = std::make_unique<KROGui>(QStringList{QStringLiteral("kro")});
        window->resize(1200, 800);
        window->show();
        waitUntil([&] { return !browser().isListing(); });
    }
    ~Program()
    {
        window.reset();
        QDir::setCurrent(QDir::tempPath());
    }
    DirBrowser& browser() const { return *window->dirBrowser(); }
    QString emptyFolder() const { return m_home.path() + "/empty"; }
    // The user's "cd" command in the console.
    void cd(const QString& dir) { window->console()->command("cd \"" + dir + "\"", true); }
    void waitListedIn(const QString& dir)
    {
        waitUntil([&] { return !browser().isListing() && QDir(browser().dirPath()) == QDir(dir); });
    }
    // The dock as the screen shows it.
    void draw() { benchmark::DoNotOptimize(window->dirBrowserDock()->grab()); }

    std::unique_ptr<KROGui> window;

private:
    QTemporaryDir m_home;
};

// Entering the folder with "cd": listed, sorted, the views filled and the
// dock drawn.
void BM_EnterFolder(benchmark::State& state)
{
    const QString big = bigFolder();
    Program p;
    StallMeter stalls;
    for (auto _ : state) {
        state.PauseTiming();
        p.cd(p.emptyFolder());
        p.waitListedIn(p.emptyFolder());
        state.ResumeTiming();
        p.cd(big);
        p.waitListedIn(big);
        p.draw();
    }
    state.counters["entries"] = p.browser().model()->count();
    state.counters["longest stall ms"] = stalls.longestMs();
}
BENCHMARK(BM_EnterFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The Refresh button in the dock: the folder read again and drawn.
void BM_Refresh(benchmark::State& state)
{
    const QString big = bigFolder();
    Program p;
    p.cd(big);
    p.waitListedIn(big);
    StallMeter stalls;
    for (auto _ : state) {
        p.browser().refreshButton()->click();
        p.waitListedIn(big);
        p.draw();
    }
    state.counters["longest stall ms"] = stalls.longestMs();
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Clicking the Size header and then the Name header: each re-sorts the
// listing and redraws, without reading the folder again.
void BM_Resort(benchmark::State& state)
{
    const QString big = bigFolder();
    Program p;
    p.cd(big);
    p.waitListedIn(big);
    QHeaderView* header = p.browser().detailView()->header();
    for (auto _ : state) {
        Q_EMIT header->sectionClicked(DirEntryModel::SizeColumn);
        p.draw();
        Q_EMIT header->sectionClicked(DirEntryModel::NameColumn);
        p.draw();
    }
    state.counters["sorts/iteration"] = 2;
}
BENCHMARK(BM_Resort)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The list view: its layout of 10^5 items of different widths.
void BM_ListViewLayout(benchmark::State& state)
{
    const QString big = bigFolder();
    Program p;
    p.cd(big);
    p.waitListedIn(big);
    DirBrowser& b = p.browser();
    for (auto _ : state) {
        b.listViewButton()->click();
        b.listView()->doItemsLayout();
        p.draw();
        b.detailViewButton()->click();
    }
}
BENCHMARK(BM_ListViewLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// From the listing to the last file-type picture, while the event loop runs.
void BM_FileTypePictures(benchmark::State& state)
{
    const QString big = bigFolder();
    Program p;
    p.cd(big);
    p.waitListedIn(big);
    DirBrowser& b = p.browser();
    StallMeter stalls;
    for (auto _ : state) {
        b.refreshButton()->click();
        p.waitListedIn(big);
        waitUntil([&] { return b.pendingIconLookups() == 0; });
    }
    state.counters["longest stall ms"] = stalls.longestMs();
}
BENCHMARK(BM_FileTypePictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A memory figure of the process in MB: "VmHWM:" (the peak resident
// memory since the last reset) or "VmRSS:" (resident now).
double memoryMb(const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}
double peakMemoryMb() { return memoryMb("VmHWM:"); }
void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

constexpr int millionEntries = 1000000;

// 10^6 empty files, made once per run; in KRO_BENCH_MILLION_DIR, when set,
// made once and kept for later runs (making them takes minutes on a busy
// disk).
QString millionFolder()
{
    static const QString path = [] {
        const QString kept = qEnvironmentVariable("KRO_BENCH_MILLION_DIR");
        if (kept.isEmpty()) {
            static QTemporaryDir temporary;
            return temporary.path();
        }
        QDir().mkpath(kept);
        return kept;
    }();
    static const bool made = [] {
        // A kept folder that is complete is used as it is (counted unsorted:
        // a sorted list of 10^6 names would cost seconds and stay in the
        // memory the benchmark reports).
        if (QDir(path, QString(), QDir::NoSort, QDir::Files).count() == uint(millionEntries))
            return true;
        for (int i = 0; i < millionEntries; ++i) {
            const QByteArray name =
                QFile::encodeName(path) + "/entry" + QByteArray::number((qint64(i) * 7919) % millionEntries) + ".dat";
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        return true;
    }();
    (void)made;
    return path;
}

// Opens a folder of 10^6 entries from an empty one, until its entries are
// sorted and shown; the stall is the window's longest time without handling
// events from the request to the sorted views.
template <typename Open>
void listMillion(benchmark::State& state, Program& p, Open open)
{
    double stall = 0, busy = 0, peak = 0, growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.cd(p.emptyFolder());
        p.waitListedIn(p.emptyFolder());
        resetPeakMemory();
        const double before = memoryMb("VmRSS:");
        state.ResumeTiming();
        StallMeter stalls;
        open();
        p.draw();
        stall = std::max(stall, stalls.longestMs());
        busy = std::max(busy, stalls.longestCpuMs());
        const double top = peakMemoryMb();
        peak = std::max(peak, top);
        growth = std::max(growth, top - before);
    }
    state.counters["entries"] = p.browser().model()->count();
    state.counters["longest stall ms"] = stall;
    state.counters["longest stall cpu ms"] = busy;
    state.counters["peak MB"] = peak;
    // The memory the listing took above what the program held before it.
    state.counters["growth MB"] = growth;
    // What the program keeps once the user has left the folder.
    p.cd(p.emptyFolder());
    p.waitListedIn(p.emptyFolder());
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    state.counters["MB after leaving"] = memoryMb("VmRSS:");
}

// A folder on a loopback FTP server.
void BM_RemoteMillionEntries(benchmark::State& state)
{
    kro::test::FakeFtpServer server(kro::test::FakeFtpServer::Huge, millionEntries);
    if (!server.ready()) {
        state.SkipWithError("no FTP server (python3 with pyftpdlib)");
        return;
    }
    Program p;
    listMillion(state, p, [&] {
        p.browser().setDir(server.address());
        waitUntil([&] { return !p.browser().isListing() && p.browser().dirPath() == server.address(); });
    });
}
BENCHMARK(BM_RemoteMillionEntries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A folder of this computer.
void BM_LocalMillionEntries(benchmark::State& state)
{
    const QString big = millionFolder();
    Program p;
    listMillion(state, p, [&] {
        p.cd(big);
        p.waitListedIn(big);
    });
}
BENCHMARK(BM_LocalMillionEntries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
