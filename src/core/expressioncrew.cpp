#include "core/expressioncrew.h"

#include "core/waitchore.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace expressioncrew {

namespace {

// How long helpers woken by standBy() wait awake for the run, and how long
// a run's caller waits awake for its last helpers before it sleeps.
constexpr std::int64_t kStandByNs = 1'000'000;
constexpr std::int64_t kAwaitNs = 500'000;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A short pause in a loop that waits for another thread; now and then
// the core goes to whatever else waits for it (another program, or a
// thread of this run that is not at work yet).
inline void relax(int spins)
{
#if defined(__x86_64__) || defined(__i386__)
    if (spins % 16 != 15) {
        for (int i = 0; i < 16; ++i)
            _mm_pause();
        return;
    }
#endif
    (void)spins;
    std::this_thread::yield();
}

// The kept threads wait for a run, awake for a while after standBy(),
// else asleep, each on a word of its own: waking them one by one costs
// the caller less than waking them all on one condition, and none of them
// waits for a lock the others hold. Each run numbers a new round, and the
// first `wanted` threads of the crew take part in it while it is open.
class Crew {
public:
    // Never destroyed: its threads wait until the process ends.
    static Crew& instance()
    {
        static Crew* const crew = new Crew;
        return *crew;
    }

    void standBy(int helpers)
    {
        m_awakeUntil.store(nowNs() + kStandByNs);
        // Woken without a lock: that takes a while, and a run that starts
        // meanwhile must not wait for it.
        const int have = grow(helpers);
        for (int i = 0; i < have; ++i)
            wake(*m_seats[std::size_t(i)]);
    }

    // Runs work on the caller and up to helpers kept threads; false when
    // the crew is busy with another run.
    bool run(int helpers, const std::function<void()>& work)
    {
        std::unique_lock<std::mutex> busy(m_runMutex, std::try_to_lock);
        if (!busy.owns_lock())
            return false;
        const std::uint64_t round = ++m_round;
        const int have = grow(helpers);
        m_work.store(&work, std::memory_order_relaxed);
        m_wanted.store(have, std::memory_order_relaxed);
        m_state.store(round << 1 | 1); // open
        for (int i = 0; i < have; ++i)
            wake(*m_seats[std::size_t(i)]);
        // The helpers take a while to wake: the caller's chore goes first.
        kro::runWaitChore();
        work();
        // A helper that has not joined by now (other programs keep its
        // core busy) stays out: the caller's work has left nothing to take,
        // and the run waits only for the helpers still at theirs, awake at
        // first (they end about together), asleep when they take long.
        // Helpers woken ahead for this run sleep again as soon as they are
        // done, rather than wait awake for another.
        m_state.store(round << 1);
        m_awakeUntil.store(0, std::memory_order_relaxed);
        const std::int64_t until = nowNs() + kAwaitNs;
        for (int spins = 0; m_running.load() != 0; ++spins) {
            if (spins % 64 == 63 && nowNs() > until) {
                m_callerAsleep.store(true);
                for (std::uint32_t left; (left = m_running.load()) != 0;)
                    m_running.wait(left);
                m_callerAsleep.store(false, std::memory_order_relaxed);
                break;
            }
            relax(spins);
        }
        return true;
    }

private:
    struct alignas(64) Seat {
        std::atomic<std::uint32_t> signal{0}; // changed to wake the thread
        std::atomic<bool> asleep{false};
    };

    // Wakes the thread of a seat if it sleeps (after the round or the
    // stand-by it should wake for was published).
    static void wake(Seat& seat)
    {
        if (seat.asleep.load()) {
            seat.signal.fetch_add(1);
            seat.signal.notify_one();
        }
    }

    // Starts kept threads until there are `helpers` of them (or no more
    // can be had, or kMaxSeats); returns how many there are. The seats of
    // those counted stay where they are until the process ends.
    int grow(int helpers)
    {
        helpers = std::min(helpers, kMaxSeats);
        if (m_seatCount.load(std::memory_order_acquire) < helpers) {
            const std::lock_guard<std::mutex> lock(m_growMutex);
            for (int index = m_seatCount.load(); index < helpers; ++index) {
                auto seat = std::make_unique<Seat>();
                Seat* const mine = seat.get();
                try {
                    std::thread([this, index, mine] { serve(index, *mine); }).detach();
                } catch (const std::system_error&) {
                    break;
                }
                m_seats[std::size_t(index)] = std::move(seat);
                m_seatCount.store(index + 1, std::memory_order_release);
            }
        }
        return std::min(helpers, m_seatCount.load(std::memory_order_acquire));
    }

    // The open round the thread at index should join (its state), or 0.
    std::uint64_t roundFor(int index, std::uint64_t last) const
    {
        const std::uint64_t s = m_state.load();
        if ((s & 1) == 0 || s >> 1 == last || index >= m_wanted.load(std::memory_order_relaxed))
            return 0;
        return s;
    }

    void serve(int index, Seat& seat)
    {
        std::uint64_t last = 0; // the last round joined
        std::uint32_t signal = seat.signal.load();
        for (;;) {
            if (const std::uint64_t s = roundFor(index, last)) {
                // Counted first, then checked: the caller that closes the
                // round either sees the count or is seen to have closed it.
                m_running.fetch_add(1);
                if (m_state.load() == s) {
                    last = s >> 1;
                    (*m_work.load(std::memory_order_relaxed))();
                }
                if (m_running.fetch_sub(1) == 1 && m_callerAsleep.load())
                    m_running.notify_all();
                continue;
            }
            if (nowNs() < m_awakeUntil.load(std::memory_order_relaxed)) {
                for (int i = 0; i < 64 && !roundFor(index, last); ++i)
                    relax(i);
                continue;
            }
            // Asleep, unless a round or a stand-by came meanwhile.
            seat.asleep.store(true);
            if (!roundFor(index, last) && nowNs() >= m_awakeUntil.load())
                seat.signal.wait(signal);
            seat.asleep.store(false, std::memory_order_relaxed);
            signal = seat.signal.load();
        }
    }

    static constexpr int kMaxSeats = 256;
    std::mutex m_runMutex;  // held for a whole run
    std::mutex m_growMutex; // held while threads are added
    std::array<std::unique_ptr<Seat>, kMaxSeats> m_seats;
    std::atomic<int> m_seatCount{0};
    std::uint64_t m_round = 0; // of the run holding m_runMutex
    // The round number (shifted by one) and whether it is open (bit 0).
    std::atomic<std::uint64_t> m_state{0};
    std::atomic<const std::function<void()>*> m_work{nullptr};
    std::atomic<int> m_wanted{0};
    std::atomic<std::uint32_t> m_running{0}; // helpers at a round's work, or about to check it
    std::atomic<bool> m_callerAsleep{false};
    std::atomic<std::int64_t> m_awakeUntil{0};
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

void standBy(int helpers)
{
    if (helpers > 0)
        Crew::instance().standBy(helpers);
}

} // namespace expressioncrew
