// Benchmark main: an offscreen application object, so benchmarks may use
// widgets, pixmaps and events.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "core/messages.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    // Measured as the program runs: large buffers on huge pages.
    kro::platform::restartWithHugePages(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kro::platform::setUpApplication();
    // The report is written to standard output: the program's words of
    // progress ("processthread" at each load) go to standard error, as under
    // a host link, so that no report line starts in the middle of one.
    kro::setStandardOutputForHost(true);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
