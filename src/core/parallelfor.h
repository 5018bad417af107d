#pragma once
// The one way the program runs a loop on several cores: parallelFor hands
// the tasks 0 .. tasks-1 out in order, from a shared counter, to the
// calling thread and to the workers of one pool, and returns when every
// task has run. How the work is cut into tasks is the caller's: cut it
// without looking at the number of cores (ranges of a fixed size), and
// combine per-task results by task number, so that a result is the same
// on one core and on many.
//
// A cancel flag that turns true stops the handing out of tasks: the tasks
// running finish, the rest are skipped, and parallelFor returns. The first
// exception a task throws skips the tasks not begun and is thrown again by
// parallelFor once the running ones have ended.
//
// The caller never waits for a worker to start, only for the tasks taken
// to end: a loop inside a task cannot wait for workers busy with the
// outer one. The pool's workers exit after half a minute without work.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

class QThreadPool;

namespace kro {

// The program's one pool of threads: the workers of parallel loops and the
// program's own work that may take long or wait (folder listings, searches,
// the sweep of kept memory). It has room for the loops' workers and two
// more, so that work that waits does not take a loop's worker. (The
// toolkit's global pool is left to its painter, which hands the rows of
// large fills and images to it and waits for them.) Never destroyed.
QThreadPool& workerPool();

// Hands a job to the worker pool so that everything the caller did before
// is seen by the job, also by ThreadSanitizer (which cannot see the hand-over
// inside the toolkit's pool).
void startInPool(std::function<void()> job);

inline constexpr std::size_t kNoLimit = SIZE_MAX;
// Loops that stream through memory gain nothing from more threads.
inline constexpr std::size_t kStreamingThreads = 16;

// How many threads a parallel loop uses: one for every `perThread` of its
// `count` items (at least one), at most `most` and the usable cores.
std::size_t threadsFor(std::size_t count, std::size_t perThread = 1, std::size_t most = kNoLimit);

// Runs task(t) for t in [0, tasks) on threadsFor(tasks, 1, threads)
// threads, the calling one among them (0: no limit but the cores).
void parallelFor(std::size_t tasks, const std::function<void(std::size_t)>& task,
                 const std::atomic<bool>* cancel = nullptr, std::size_t threads = 0);

// Runs range(first, last) over [0, count) cut into ranges of `grain` items
// (the last shorter), as parallelFor runs tasks.
template <typename Range>
void parallelForRanges(std::size_t count, std::size_t grain, Range&& range, const std::atomic<bool>* cancel = nullptr,
                       std::size_t threads = 0)
{
    grain = std::max<std::size_t>(grain, 1);
    parallelFor(
        (count + grain - 1) / grain,
        [&](std::size_t t) { range(t * grain, std::min(count, (t + 1) * grain)); }, cancel, threads);
}

// How many threads a loop uses at most: the usable cores.
std::size_t parallelThreads();

} // namespace kro
