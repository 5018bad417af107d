#include "core/waitchore.h"

#include <utility>

namespace kro {

namespace {
thread_local WaitChore* t_current = nullptr;
} // namespace

WaitChore::WaitChore(std::function<void()> chore) : m_chore(std::move(chore)), m_before(t_current)
{
    t_current = this;
}

WaitChore::~WaitChore() { t_current = m_before; }

void runWaitChore()
{
    WaitChore* const c = t_current;
    if (!c || !c->m_chore)
        return;
    // Taken first: a wait inside the chore finds none.
    const std::function<void()> chore = std::move(c->m_chore);
    c->m_chore = nullptr;
    try {
        chore();
    } catch (...) {
        // Its owner does the work where the chore did not get it done.
    }
}

} // namespace kro
