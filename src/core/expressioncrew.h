#pragma once
// Threads kept for the expression kernel, so that a run over a long curve
// starts its helpers without creating threads (and without the memory work
// of their stacks coming and going each time).
#include <functional>

namespace expressioncrew {

// Runs work on the calling thread and on up to `helpers` kept threads at
// once, and returns when every call of it has returned. work is called at
// most helpers + 1 times and must not throw; it must leave nothing undone
// when it returns on the calling thread (work handed out from a shared
// queue), since helpers that start later than that are not called. When
// another run holds the kept threads, this one starts threads of its own
// instead.
void runTogether(int helpers, const std::function<void()>& work);

// Wakes up to `helpers` kept threads for a run that is about to start, so
// that they are up when it hands out its work: a sleeping thread takes
// long to wake (most of all on a virtual machine), a waiting one does not.
// They wait awake for a millisecond at most, or until the next run ends,
// then sleep again.
void standBy(int helpers);

} // namespace expressioncrew
