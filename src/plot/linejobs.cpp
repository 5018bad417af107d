/*
 * Finds the paths of a redraw's curves on a pool of detached threads plus the drawing thread, and
 * can then draw the curves in bands of columns. Crew wakes its threads as a binary tree and hands
 * each of them the same job. add() cuts each curve into part tasks and appends them to m_tasks in
 * order. Every worker claims the next task through the shared m_next counter. The thread that
 * finishes a curve's last part joins the curve and publishes its state. m_bandState then moves
 * from NotYet to Posted (draw bands) or to None (threads leave), and workers first spin and then
 * sleep until it changes.
 */
#include "plot/linejobs.h"

#include <QImage>
#include <QPainter>

#include <chrono>
#include <stdexcept>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/usablecores.h"

namespace drawjobs {

struct Crew::Member {
    // Each thread compares this counter with the last value it saw, so a raise made before the
    // thread sleeps is not lost.
    std::atomic<int> generation{0}; // raised to wake the thread
};

// A negative count gives no threads. The threads are detached and use this object, which is why
// crew() never destroys it.
Crew::Crew(int threads) : m_size(std::max(threads, 0)), m_members(std::make_unique<Member[]>(std::size_t(m_size)))
{
    for (int i = 0; i < m_size; ++i)
        std::thread([this, i] { serve(i); }).detach();
}

void Crew::wake(int i)
{
    m_members[std::size_t(i)].generation.fetch_add(1, std::memory_order_release);
    m_members[std::size_t(i)].generation.notify_one();
}

void Crew::serve(int i)
{
    std::atomic<int>& generation = m_members[std::size_t(i)].generation;
    int seen = 0;
    for (;;) {
        generation.wait(seen, std::memory_order_acquire);
        // Takes the current value, so raises made while this round runs lead to exactly one more
        // round.
        seen = generation.load(std::memory_order_acquire);
        std::shared_ptr<const std::function<void()>> job;
        int count = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            job = m_job;
            count = m_count;
        }
        // Wakes a binary tree: with count 5, thread 0 wakes 1 and 2, thread 1 wakes 3 and 4, and
        // thread 2 wakes nobody (5 and 6 are not below 5).
        for (const int child : {2 * i + 1, 2 * i + 2})
            if (child < count)
                wake(child);
        // The job was copied out under the lock, so it stays alive even if run() replaces m_job in
        // the meantime.
        if (job)
            (*job)();
    }
}

void Crew::run(std::shared_ptr<const std::function<void()>> job, int count)
{
    // With 8 threads, a count of 20 becomes 8; zero or fewer wakes no thread.
    count = std::min(count, m_size);
    if (count <= 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = std::move(job);
        m_count = count;
    }
    wake(0);
}

Crew& crew()
{
    // With one usable core the count is 0 and the constructor makes no threads, so workers() is 1.
    static Crew* const threads = new Crew(kro::usableCores() - 1);
    return *threads;
}

int workers() { return crew().size() + 1; }

} // namespace drawjobs

namespace {

// How long a thread done with the lines looks for the bands before it
// sleeps: about as long as the drawing thread takes for the plot's
// background and axes. Waking a sleeping thread costs tens of
// microseconds, with several of them up to a tenth of a millisecond.
constexpr auto kBandLookout = std::chrono::microseconds(300);

void relax()
{
#ifdef __SSE2__
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

struct LineJobs::Entry {
    Line line;
    QPen pen;
    // Set only when drawInBands ran first and gave an image.
    std::uint32_t pixel = 0; // the pen colour's in the image
    std::unique_ptr<curveraster::LineParts> parts;
    // A curve's tasks sit next to each other in m_tasks, so line() needs to take tasks only up to
    // here.
    std::size_t lastTask = 0; // one past its last task
    std::atomic<std::size_t> left{0}; // parts not found yet
    std::atomic<bool> failed{false};
    std::atomic<int> state{0}; // 0 being found, 1 found, 2 failed
};

LineJobs::LineJobs() = default;
LineJobs::~LineJobs() = default;

void LineJobs::drawInBands(const DirectImage& image, const QRect& clip, std::size_t bands, double limit)
{
    m_limit = limit;
    m_image = image;
    m_bandClip = clip;
    m_bandCount = bands;
}

void LineJobs::add(std::size_t place, const double* xy, std::size_t count, const curveraster::Mapping& m,
                   const curveraster::Options& o, const CurveSummary* summary, std::size_t parts, const QPen& pen)
{
    auto e = std::make_unique<Entry>();
    e->pen = pen;
    if (m_image)
        e->pixel = m_image->pixel(pen.color());
    e->line.place = place;
    e->line.mapping = m;
    e->line.visible = o.visible;
    e->line.margin = o.margin;
    e->parts = std::make_unique<curveraster::LineParts>(xy, count, m, o, summary, parts);
    e->left.store(e->parts->count(), std::memory_order_relaxed);
    for (std::size_t i = 0; i < e->parts->count(); ++i)
        m_tasks.push_back({e.get(), i});
    e->lastTask = m_tasks.size();
    m_entries.push_back(std::move(e));
}

void LineJobs::start()
{
    const std::size_t threads = std::size_t(drawjobs::crew().size());
    // With bands, every thread is woken even when there are few tasks, because every thread also
    // draws bands.
    const std::size_t workers = m_bandClip ? threads : std::min(threads, m_tasks.size());
    // A thread that comes after the drawing finds nothing left to do.
    std::weak_ptr<LineJobs> jobs = weak_from_this();
    drawjobs::crew().run(std::make_shared<const std::function<void()>>([jobs] {
                             if (const std::shared_ptr<LineJobs> self = jobs.lock())
                                 self->work();
                         }),
                         int(workers));
}

void LineJobs::work()
{
    take(m_tasks.size());
    if (!m_bandClip)
        return;
    // Spins for kBandLookout, checking the clock every 64 pauses, then sleeps on the atomic until
    // the state leaves NotYet.
    const auto until = std::chrono::steady_clock::now() + kBandLookout;
    for (int i = 1; m_bandState.load(std::memory_order_acquire) == NotYet; ++i) {
        relax();
        if (i % 64 == 0 && std::chrono::steady_clock::now() > until)
            break;
    }
    for (int s = m_bandState.load(std::memory_order_acquire); s == NotYet;
         s = m_bandState.load(std::memory_order_acquire))
        m_bandState.wait(s, std::memory_order_acquire);
    if (m_bandState.load(std::memory_order_acquire) == Posted)
        takeBands();
}

void LineJobs::take(std::size_t upTo)
{
    while (m_next.load(std::memory_order_relaxed) < upTo) {
        // Each task index goes to exactly one thread; a thread that overshoots the end returns.
        const std::size_t t = m_next.fetch_add(1, std::memory_order_relaxed);
        if (t >= m_tasks.size())
            return;
        run(m_tasks[t]);
    }
}

void LineJobs::run(const Task& t)
{
    Entry& e = *t.entry;
    try {
        e.parts->find(t.part);
    } catch (...) {
        e.failed.store(true, std::memory_order_relaxed);
    }
    // Getting 1 back means this was the last part; acq_rel lets finish see what the other threads
    // found.
    if (e.left.fetch_sub(1, std::memory_order_acq_rel) == 1)
        finish(e);
}

void LineJobs::finish(Entry& e)
{
    // The state stays failed (2) unless joining, and the band drawing if any, succeeds.
    int state = 2;
    try {
        if (e.failed.load(std::memory_order_relaxed))
            throw std::runtime_error("a part of a line was not found");
        Line& l = e.line;
        e.parts->join(l.paths, &l.info);
        if (m_bandClip) {
            l.drawing.emplace(*m_bandClip);
            for (std::size_t r = 0; r < l.paths.runCount(); ++r) {
                const std::size_t b = l.paths.runBegin(r), end = l.paths.runEnd(r);
                l.drawing->addRun(l.paths.points.data() + b, end - b);
            }
            l.drawing->order();
        }
        state = 1;
    } catch (...) {
    }
    // The parts are freed on success and on failure; then waiters are woken with release ordering.
    e.parts.reset();
    e.state.store(state, std::memory_order_release);
    e.state.notify_all();
}

void LineJobs::wait(const Entry& e)
{
    for (int s = e.state.load(std::memory_order_acquire); s == 0; s = e.state.load(std::memory_order_acquire))
        e.state.wait(s, std::memory_order_acquire);
}

LineJobs::Entry* LineJobs::entry(std::size_t place, const curveraster::Mapping& m,
                                 const curveraster::Options& o) const
{
    for (const std::unique_ptr<Entry>& e : m_entries) {
        const Line& l = e->line;
        // The first entry at this place decides: if it does not match, null is returned with no
        // further search.
        if (l.place == place)
            return l.mapping == m && l.visible == o.visible && l.margin == o.margin ? e.get() : nullptr;
    }
    return nullptr;
}

const LineJobs::Line* LineJobs::line(std::size_t place, const curveraster::Mapping& m, const curveraster::Options& o)
{
    Entry* const e = entry(place, m, o);
    if (!e)
        return nullptr;
    // Tasks before this line's last belong to earlier curves, so the caller may end up finding
    // those too.
    take(e->lastTask);
    wait(*e);
    return e->state.load(std::memory_order_acquire) == 1 ? &e->line : nullptr;
}

bool LineJobs::has(std::size_t place, const curveraster::Mapping& m, const curveraster::Options& o) const
{
    return entry(place, m, o) != nullptr;
}

void LineJobs::drawBand(std::size_t b)
{
    const QRect& area = *m_bandClip;
    const DirectImage& image = *m_image;
    // With a width of 100 and 3 bands, the bands cover columns +0..32, +33..65 and +66..99.
    const int left = area.left() + int(std::size_t(area.width()) * b / m_bandCount);
    const int right = area.left() + int(std::size_t(area.width()) * (b + 1) / m_bandCount) - 1;
    // A painter of its own on an image of the full size over the same
    // pixels, clipped to the band's columns.
    QImage band(image.bits, image.width, image.height, image.stride, QImage::Format(image.format));
    QPainter p(&band);
    p.setClipRect(QRect(QPoint(left, area.top()), QPoint(right, area.bottom())));
    for (const std::unique_ptr<Entry>& e : m_entries) {
        // Lines are drawn in order, each waited for, so a band starts while later lines are still
        // being found.
        wait(*e);
        if (e->state.load(std::memory_order_acquire) != 1)
            throw std::runtime_error("a line of the curves was not found");
        p.setPen(e->pen);
        e->line.drawing->drawColumns(p, image, e->pixel, left, right);
    }
}

void LineJobs::takeBands()
{
    for (;;) {
        const std::size_t i = m_nextBand.fetch_add(1, std::memory_order_relaxed);
        if (i >= m_bandCount)
            return;
        try {
            drawBand(i);
        } catch (...) {
            // A failed band still counts as done below, so nobody waits for it forever.
            m_bandFailed.store(true, std::memory_order_relaxed);
        }
        if (m_bandsDone.fetch_add(1, std::memory_order_acq_rel) + 1 == m_bandCount)
            m_bandsDone.notify_all();
    }
}

bool LineJobs::drawLines(QPainter& painter)
{
    take(m_tasks.size());
    std::size_t whole = 0, banded = 0;
    for (const std::unique_ptr<Entry>& e : m_entries) {
        wait(*e);
        if (e->state.load(std::memory_order_acquire) != 1) {
            // Releases the crew's threads waiting for bands before throwing.
            noBands();
            throw std::runtime_error("a line of the curves was not found");
        }
        whole += e->line.drawing->painterPoints();
        banded += e->line.drawing->painterPointsInBands(m_bandCount);
    }
    // With a limit of 1.5, whole 1000 and banded 1600, the lines are drawn whole on the caller's
    // painter.
    if (double(banded) > m_limit * double(whole)) {
        noBands();
        const QRect& clip = *m_bandClip;
        for (const std::unique_ptr<Entry>& e : m_entries) {
            painter.setPen(e->pen);
            e->line.drawing->drawColumns(painter, *m_image, e->pixel, clip.left(), clip.right());
        }
        return false;
    }
    // Wakes the waiting workers; the caller then draws bands itself and waits until all of them
    // are done.
    m_bandState.store(Posted, std::memory_order_release);
    m_bandState.notify_all();
    takeBands();
    for (std::size_t d = m_bandsDone.load(std::memory_order_acquire); d < m_bandCount;
         d = m_bandsDone.load(std::memory_order_acquire))
        m_bandsDone.wait(d, std::memory_order_acquire);
    if (m_bandFailed.load(std::memory_order_relaxed))
        throw std::runtime_error("a band of the curves was not drawn");
    return true;
}

void LineJobs::noBands()
{
    int expected = NotYet;
    // Only NotYet changes, so an earlier Posted is kept and repeated calls do nothing.
    if (m_bandState.compare_exchange_strong(expected, None, std::memory_order_acq_rel))
        m_bandState.notify_all();
}

void LineJobs::waitAll()
{
    // Releases band waiters first, so crew threads that are done with their parts leave instead of
    // waiting.
    noBands();
    take(m_tasks.size());
    for (const std::unique_ptr<Entry>& e : m_entries)
        wait(*e);
}
