/*
 * Sets this process's soft address-space limit to what it has mapped now plus `room` bytes. A
 * short parallel loop runs first, so the worker threads' stacks and heaps are already mapped and
 * counted.
 */
#include "support/addresslimit.h"

#include "core/parallelfor.h"

#include <QByteArray>
#include <QFile>

#include <chrono>
#include <thread>
#include <vector>

namespace kro::test {

rlim_t mappedBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').value(0).toULongLong()) << 10;
    return 0;
}

bool limitAddressSpace(rlim_t room)
{
    std::vector<double> touched(kro::threadsFor(SIZE_MAX));
    kro::parallelFor(touched.size(), [&](std::size_t t) {
        // A heap allocation gives the thread its heap.
        const std::vector<double> some(1000, double(t));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        touched[t] = some.back();
    });
    const rlim_t mapped = mappedBytes();
    rlimit limit{};
    // Reading the current limits first keeps the hard limit as it is; setrlimit refuses a soft
    // limit above it.
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = mapped + room;
    return mapped != 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}

} // namespace kro::test
