#include "core/parallelfor.h"

#include "core/usablecores.h"

#include <QThreadPool>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace kro {

QThreadPool& workerPool()
{
    // Left to the end of the process: workers may still be leaving when
    // static objects are destroyed.
    static QThreadPool* const workers = [] {
        auto* p = new QThreadPool;
        // The loops' workers (the caller is a loop's other thread) and two
        // for work that waits.
        p->setMaxThreadCount(int(parallelThreads()) - 1 + 2);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *workers;
}

namespace {

// The pool hands a job to a worker under its own lock, which
// ThreadSanitizer cannot see (the toolkit is not built with it): the caller
// publishes each job here before handing it over, and the worker acquires
// it before it reads the job, so the hand-over is one the sanitizer sees.
std::atomic<unsigned> g_published{0};

// What the threads of one loop share. Workers hold it by a shared pointer,
// so a worker that starts after the loop has ended finds no task left and
// touches nothing of the caller's.
struct Loop {
    Loop(std::size_t count, const std::function<void(std::size_t)>* fn, const std::atomic<bool>* stop)
        : tasks(count), task(fn), cancel(stop)
    {
    }

    // Takes tasks until none is left; each task taken is counted once as
    // ended, whether it ran, was skipped or threw.
    void work()
    {
        for (std::size_t t = next.fetch_add(1, std::memory_order_relaxed); t < tasks;
             t = next.fetch_add(1, std::memory_order_relaxed)) {
            if (!failed.load(std::memory_order_relaxed) && !(cancel && cancel->load(std::memory_order_relaxed))) {
                try {
                    (*task)(t);
                } catch (...) {
                    const std::lock_guard<std::mutex> lock(mutex);
                    if (!failure)
                        failure = std::current_exception();
                    failed.store(true, std::memory_order_relaxed);
                }
            }
            if (ended.fetch_add(1, std::memory_order_acq_rel) + 1 == tasks) {
                const std::lock_guard<std::mutex> lock(mutex);
                done.notify_all();
            }
        }
    }

    void waitForAll()
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return ended.load(std::memory_order_acquire) == tasks; });
    }

    const std::size_t tasks;
    const std::function<void(std::size_t)>* const task;
    const std::atomic<bool>* const cancel;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> ended{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable done;
};

} // namespace

void startInPool(std::function<void()> job)
{
    // Made whole before it is published: the worker reads all of it.
    std::function<void()> handed = [job = std::move(job)] {
        g_published.load(std::memory_order_acquire);
        job();
    };
    g_published.fetch_add(1, std::memory_order_release);
    workerPool().start(std::move(handed));
}

std::size_t parallelThreads()
{
    // The cores the calling thread may use now: a mask changed while the
    // program runs (taskset -p) sizes the loops begun after it. (A loop
    // wider than the pool, sized at its start, has its extra jobs queued;
    // they find no task left.)
    return std::size_t(usableCores());
}

std::size_t threadsFor(std::size_t count, std::size_t perThread, std::size_t most)
{
    const std::size_t cap = std::max<std::size_t>(1, std::min(most, parallelThreads()));
    return std::clamp<std::size_t>(count / std::max<std::size_t>(perThread, 1), 1, cap);
}

void parallelFor(std::size_t tasks, const std::function<void(std::size_t)>& task, const std::atomic<bool>* cancel,
                 std::size_t threads)
{
    if (tasks == 0)
        return;
    threads = threadsFor(tasks, 1, threads == 0 ? kNoLimit : threads);
    auto loop = std::make_shared<Loop>(tasks, &task, cancel);
    for (std::size_t w = 1; w < threads; ++w)
        startInPool([loop] { loop->work(); });
    loop->work();
    loop->waitForAll();
    // Taken out of the loop, so that the caller frees the exception: a
    // worker may hold the loop a little longer.
    std::exception_ptr failure;
    {
        const std::lock_guard<std::mutex> lock(loop->mutex);
        failure = std::move(loop->failure);
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kro
