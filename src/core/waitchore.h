#pragma once
// A small piece of work a thread may do early while it waits for other
// threads, instead of after them: the console's echo of the command being
// carried out, laid out while the helpers of an expression the command runs
// at once are at work. It belongs to the thread that sets it.
#include <functional>

namespace kro {

// Runs the calling thread's chore, if one is set and has not run yet, at a
// point where the thread would otherwise only wait. Never throws.
void runWaitChore();

// Sets a chore for the calling thread while the object lives; the one set
// before comes back when it goes (a command carried out inside another).
// The chore runs at most once. It must be harmless to run at any time
// meanwhile, and whoever sets it still does the work itself where it was
// not done yet.
class WaitChore {
public:
    explicit WaitChore(std::function<void()> chore);
    ~WaitChore();
    WaitChore(const WaitChore&) = delete;
    WaitChore& operator=(const WaitChore&) = delete;

private:
    friend void runWaitChore();

    std::function<void()> m_chore;
    WaitChore* m_before;
};

} // namespace kro
