#pragma once
// The line paths of a redraw's long curves, found on the drawing's own
// threads while the painter draws what comes before them. Each curve's walk is cut
// into parts (curveraster::LineParts); a thread takes the next part no one
// has taken yet, and the one that finishes a curve's last part joins the
// curve's paths. The drawing thread takes parts too when it needs a line
// that is not found yet.
//
// Where the curves are drawn in bands of pixel columns, every curve to draw
// has a line here, in the order of drawing, the thread that joins a line
// also keeps what it draws, and the crew's threads stay on for the bands:
// once the drawing thread has drawn what lies under the curves, each band
// draws the lines in order, each as soon as it is found.
#include <QPen>
#include <QRect>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "plot/curveraster.h"
#include "plot/polylinedraw.h"

struct CurveSummary;

namespace drawjobs {

// The drawing's own threads, one fewer than the cores (the drawing thread
// works with them), made on first use and kept, asleep between drawings.
// Waking a sleeping thread costs its waker tens of microseconds, so the
// drawing thread wakes one and each woken thread wakes up to two more
// before it works.
class Crew {
public:
    explicit Crew(int threads);
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    int size() const { return m_size; }
    // Runs job() on `count` of the threads, once on each. A thread that
    // wakes after a later run() runs the later job instead.
    void run(std::shared_ptr<const std::function<void()>> job, int count);

private:
    struct Member;
    void wake(int i);
    void serve(int i);

    int m_size;
    std::unique_ptr<Member[]> m_members;
    std::mutex m_mutex;
    std::shared_ptr<const std::function<void()>> m_job;
    int m_count = 0;
};

// The crew of the drawings (never destroyed).
Crew& crew();
// The threads that work on a drawing: the crew's and the drawing thread.
int workers();

} // namespace drawjobs

class LineJobs : public std::enable_shared_from_this<LineJobs> {
public:
    struct Line {
        // What the paths are for.
        std::size_t place = 0;
        curveraster::Mapping mapping;
        QRect visible;
        int margin = 0;
        // Once found.
        curveraster::Polylines paths;
        curveraster::PassInfo info;
        std::optional<LineDrawing> drawing;
    };

    LineJobs();
    ~LineJobs();
    LineJobs(const LineJobs&) = delete;
    LineJobs& operator=(const LineJobs&) = delete;

    // The lines are drawn into `image` in `bands` bands of the pixel columns
    // of `clip` (its image clip where the curves are drawn), where the
    // bands' painters get at most `limit` times the
    // points of the whole drawing: each line's drawing is kept (see
    // LineDrawing), and every thread of the crew stays on for the bands.
    // Before any add().
    void drawInBands(const DirectImage& image, const QRect& clip, std::size_t bands, double limit);
    // The image clip of the bands; none where the lines are not drawn so.
    const std::optional<QRect>& bandClip() const { return m_bandClip; }

    // The line of the curve at a place, its walk cut into at most `parts`
    // parts, drawn with that pen in bands. The values and summary must
    // stay until all is found.
    void add(std::size_t place, const double* xy, std::size_t count, const curveraster::Mapping& m,
             const curveraster::Options& o, const CurveSummary* summary, std::size_t parts, const QPen& pen);
    // Whether the line at a place is (to be) found for that mapping and
    // those options.
    bool has(std::size_t place, const curveraster::Mapping& m, const curveraster::Options& o) const;
    // Sets the crew's threads to work; after the last add().
    void start();

    // The line at a place found for that mapping and those options, once
    // found, the calling thread taking the parts not taken yet up to the
    // line's last meanwhile; null where there is none or finding it failed
    // (then the paths are found as usual).
    const Line* line(std::size_t place, const curveraster::Mapping& m, const curveraster::Options& o);

    // Draws the lines in order once all are found, the calling thread
    // taking parts meanwhile: in bands on the crew's threads and the calling
    // thread, or, where the bands would give the painters more than the
    // limit (lines of long pieces, which every band they cross draws),
    // whole with `painter` (the calling thread's, clipped to the band
    // clip). Returns whether in bands; throws
    // std::runtime_error, once all bands are done, where a line was not
    // found or a band not drawn. Once, after what lies under the curves.
    bool drawLines(QPainter& painter);
    // There are no bands to draw: the crew's threads go.
    void noBands();
    // Waits until every line is found or has failed; no bands after.
    void waitAll();

private:
    struct Entry;
    struct Task {
        Entry* entry;
        std::size_t part;
    };
    // The entry of the line at a place if it is for that mapping and those
    // options.
    Entry* entry(std::size_t place, const curveraster::Mapping& m, const curveraster::Options& o) const;
    // What a thread of the crew does: parts of lines, then bands.
    void work();
    // Takes parts on the calling thread while any is left before task
    // `upTo`.
    void take(std::size_t upTo);
    void run(const Task& t);
    // Joins a line's parts once all are found.
    void finish(Entry& e);
    static void wait(const Entry& e);
    // Takes bands on the calling thread while any is left.
    void takeBands();
    void drawBand(std::size_t band);

    std::optional<QRect> m_bandClip;
    std::optional<DirectImage> m_image;
    double m_limit = 0.0;
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::vector<Task> m_tasks;
    std::atomic<std::size_t> m_next{0};

    enum BandState { NotYet, Posted, None };
    std::atomic<int> m_bandState{NotYet};
    std::size_t m_bandCount = 0;
    std::atomic<std::size_t> m_nextBand{0};
    std::atomic<std::size_t> m_bandsDone{0};
    std::atomic<bool> m_bandFailed{false};
};
