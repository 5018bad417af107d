#include "core/onepass.h"

#include "core/usablecores.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace onepass::detail {

void runStretches(std::size_t count, std::size_t grain, std::size_t perThread, std::size_t threads, StretchFn fn,
                  void* context)
{
    if (count == 0)
        return;
    grain = std::max<std::size_t>(grain, 1);
    const std::size_t stretches = (count + grain - 1) / grain;
    if (threads == 0) {
        const std::size_t cores = std::size_t(std::min(kro::usableCores(), 16));
        threads = std::clamp<std::size_t>(count / std::max<std::size_t>(perThread, 1), 1, cores);
    }
    threads = std::min(threads, stretches);

    // Stretches handed out in turn: a thread that another program slows
    // down takes fewer.
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&] {
        try {
            for (std::size_t s = next.fetch_add(1, std::memory_order_relaxed); s < stretches;
                 s = next.fetch_add(1, std::memory_order_relaxed))
                fn(context, s * grain, std::min(count, (s + 1) * grain));
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            next.store(stretches, std::memory_order_relaxed);
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(run);
        } catch (const std::system_error&) {
            break; // the threads there are do the rest
        }
    }
    run();
    for (std::thread& w : workers)
        w.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace onepass::detail
