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
#include <functional>

namespace kro {

// Runs task(t) for t in [0, tasks) on at most `threads` threads, the
// calling one among them (0: one a usable core).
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

// How many threads parallelFor uses at most: the usable cores.
std::size_t parallelThreads();

} // namespace kro
