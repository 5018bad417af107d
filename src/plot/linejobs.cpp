#include "plot/linejobs.h"

#include <QThreadPool>

#include <stdexcept>

#include "core/usablecores.h"

namespace drawjobs {

QThreadPool& pool()
{
    static QThreadPool* const threads = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, kro::usableCores() - 1));
        return p;
    }();
    return *threads;
}

int workers() { return pool().maxThreadCount() + 1; }

void runShared(std::size_t count, const std::function<void(std::size_t)>& task)
{
    if (count == 0)
        return;
    // Kept by the pool's takers: one may start after all is done (and then
    // finds nothing to take).
    struct Shared {
        std::function<void(std::size_t)> task;
        std::size_t count = 0;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
        std::atomic<bool> failed{false};
    };
    auto shared = std::make_shared<Shared>();
    shared->task = task;
    shared->count = count;
    auto take = [](Shared& s) {
        for (;;) {
            const std::size_t i = s.next.fetch_add(1, std::memory_order_relaxed);
            if (i >= s.count)
                return;
            try {
                s.task(i);
            } catch (...) {
                s.failed.store(true, std::memory_order_relaxed);
            }
            if (s.done.fetch_add(1, std::memory_order_acq_rel) + 1 == s.count)
                s.done.notify_all();
        }
    };
    const std::size_t helpers = std::min<std::size_t>(std::size_t(pool().maxThreadCount()), count - 1);
    for (std::size_t h = 0; h < helpers; ++h)
        pool().start([shared, take] { take(*shared); });
    take(*shared);
    for (std::size_t d = shared->done.load(std::memory_order_acquire); d < count;
         d = shared->done.load(std::memory_order_acquire))
        shared->done.wait(d, std::memory_order_acquire);
    if (shared->failed.load(std::memory_order_relaxed))
        throw std::runtime_error("a drawing task failed");
}

} // namespace drawjobs

struct LineJobs::Entry {
    Line line;
    const double* xy = nullptr;
    std::size_t count = 0;
    curveraster::Options options;
    const CurveSummary* summary = nullptr;
    std::atomic<int> state{0}; // 0 being found, 1 found, 2 failed
};

LineJobs::LineJobs() = default;
LineJobs::~LineJobs() = default;

void LineJobs::add(std::size_t place, const double* xy, std::size_t count, const curveraster::Mapping& m,
                   const curveraster::Options& o, const CurveSummary* summary)
{
    auto e = std::make_unique<Entry>();
    e->line.place = place;
    e->line.mapping = m;
    e->line.visible = o.visible;
    e->line.margin = o.margin;
    e->xy = xy;
    e->count = count;
    e->options = o;
    e->summary = summary;
    m_entries.push_back(std::move(e));
}

void LineJobs::start()
{
    const std::size_t takers = std::min<std::size_t>(std::size_t(drawjobs::pool().maxThreadCount()), m_entries.size());
    std::shared_ptr<LineJobs> self = shared_from_this();
    for (std::size_t t = 0; t < takers; ++t)
        drawjobs::pool().start([self] { self->take(); });
}

void LineJobs::take()
{
    for (;;) {
        const std::size_t t = m_next.fetch_add(1, std::memory_order_relaxed);
        if (t >= m_entries.size())
            return;
        find(*m_entries[t]);
    }
}

void LineJobs::find(Entry& e)
{
    int state = 2;
    try {
        Line& l = e.line;
        curveraster::linePaths(e.xy, e.count, l.mapping, e.options, l.paths, &l.info, e.summary);
        if (m_drawingClip) {
            l.drawing.emplace(*m_drawingClip);
            for (std::size_t r = 0; r < l.paths.runCount(); ++r) {
                const std::size_t b = l.paths.runBegin(r), end = l.paths.runEnd(r);
                l.drawing->addRun(l.paths.points.data() + b, end - b);
            }
        }
        state = 1;
    } catch (...) {
    }
    e.state.store(state, std::memory_order_release);
    e.state.notify_all();
}

void LineJobs::wait(const Entry& e)
{
    for (int s = e.state.load(std::memory_order_acquire); s == 0; s = e.state.load(std::memory_order_acquire))
        e.state.wait(s, std::memory_order_acquire);
}

const LineJobs::Line* LineJobs::line(std::size_t place, const curveraster::Mapping& m, const curveraster::Options& o)
{
    for (const std::unique_ptr<Entry>& e : m_entries) {
        const Line& l = e->line;
        if (l.place != place)
            continue;
        if (!(l.mapping == m && l.visible == o.visible && l.margin == o.margin))
            return nullptr;
        wait(*e);
        return e->state.load(std::memory_order_acquire) == 1 ? &l : nullptr;
    }
    return nullptr;
}

void LineJobs::waitAll()
{
    for (const std::unique_ptr<Entry>& e : m_entries)
        wait(*e);
}
