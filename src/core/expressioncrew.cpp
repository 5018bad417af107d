#include "core/expressioncrew.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace expressioncrew {

namespace {

// The kept threads wait for a run; each run numbers a new round, and the
// first `wanted` threads of the crew take part in it.
class Crew {
public:
    // Never destroyed: its threads wait until the process ends.
    static Crew& instance()
    {
        static Crew* const crew = new Crew;
        return *crew;
    }

    // Runs work on the caller and up to helpers kept threads; false when
    // the crew is busy with another run.
    bool run(int helpers, const std::function<void()>& work)
    {
        std::unique_lock<std::mutex> busy(m_runMutex, std::try_to_lock);
        if (!busy.owns_lock())
            return false;
        const int have = grow(helpers);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_work = &work;
            m_wanted = have;
            m_running = 0;
            m_open = true;
            ++m_round;
        }
        m_start.notify_all();
        work();
        // A helper that has not joined by now (other programs keep its
        // core busy) stays out: the caller's work has left nothing to take,
        // and the run waits only for the helpers still at theirs.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_open = false;
        m_done.wait(lock, [this] { return m_running == 0; });
        m_work = nullptr;
        return true;
    }

private:
    // Starts kept threads until there are `helpers` of them (or no more
    // can be had); returns how many there are.
    int grow(int helpers)
    {
        while (m_threads < helpers) {
            const int index = m_threads;
            try {
                std::thread([this, index] { serve(index); }).detach();
            } catch (const std::system_error&) {
                break;
            }
            ++m_threads;
        }
        return std::min(helpers, m_threads);
    }

    void serve(int index)
    {
        unsigned long long seen = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_start.wait(lock, [&] { return m_round != seen; });
            seen = m_round;
            if (index >= m_wanted || !m_open)
                continue;
            ++m_running;
            const std::function<void()>* work = m_work;
            lock.unlock();
            (*work)();
            lock.lock();
            if (--m_running == 0)
                m_done.notify_one();
        }
    }

    std::mutex m_runMutex; // held for a whole run
    std::mutex m_mutex;    // guards the round
    std::condition_variable m_start, m_done;
    int m_threads = 0; // kept threads started, each waiting for rounds
    const std::function<void()>* m_work = nullptr;
    unsigned long long m_round = 0;
    int m_wanted = 0;
    int m_running = 0;   // helpers at the round's work
    bool m_open = false; // helpers may still join the round
};

} // namespace

void runTogether(int helpers, const std::function<void()>& work)
{
    if (helpers <= 0) {
        work();
        return;
    }
    if (Crew::instance().run(helpers, work))
        return;
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the others do the work
        }
    }
    work();
    for (std::thread& t : threads)
        t.join();
}

} // namespace expressioncrew
