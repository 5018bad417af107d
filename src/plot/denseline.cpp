#include "plot/denseline.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "core/parallelfor.h"

namespace denseline {

namespace {

// Segments stepped first, in slices side by side, whose pixels every task
// starts from, and the segments of one task after them.
constexpr std::size_t kSeedSegments = std::size_t(1) << 14;
constexpr std::size_t kSeedSlice = std::size_t(1) << 11;
constexpr std::size_t kSegmentsPerTask = std::size_t(1) << 18;
// Points one task walks from a curve's values.
constexpr std::size_t kPointsPerTask = std::size_t(1) << 18;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) // b > 0
{
    const std::int64_t q = a / b;
    return q * b > a ? q - 1 : q;
}

// The run that holds point k.
std::size_t runOf(const curveraster::Polylines& paths, std::size_t k)
{
    return std::size_t(std::upper_bound(paths.starts.begin(), paths.starts.end(), k) - paths.starts.begin()) - 1;
}

// Calls segment(a, b) for the segments that start at points [first, last),
// and point(a) for runs of one point that begin there.
template <typename Segment, typename Point>
void forEachPiece(const curveraster::Polylines& paths, std::size_t first, std::size_t last, Segment&& segment,
                  Point&& point)
{
    if (first >= last || paths.runCount() == 0)
        return;
    std::size_t r = runOf(paths, first);
    std::size_t end = paths.runEnd(r);
    for (std::size_t k = first; k < last; ++k) {
        while (k >= end) {
            ++r;
            end = paths.runEnd(r);
        }
        if (k + 1 < end)
            segment(paths.points[k], paths.points[k + 1]);
        else if (k == paths.runBegin(r))
            point(paths.points[k]);
    }
}

// Steps the pieces that start at points [first, last) of the paths.
void addPieces(Coverage& c, const curveraster::Polylines& paths, std::size_t first, std::size_t last)
{
    forEachPiece(
        paths, first, last, [&](QPoint a, QPoint b) { c.addSegment(a, b); }, [&](QPoint a) { c.addPoint(a); });
}

// What tasks cover, joined as each ends.
class Union {
public:
    explicit Union(const Coverage& start) : m_all(start) {}
    void add(const Coverage& part)
    {
        const std::lock_guard<std::mutex> lock(m_joining);
        m_all.unite(part);
    }
    Coverage take() { return std::move(m_all); }

private:
    std::mutex m_joining;
    Coverage m_all;
};

// The pixels of the pieces that start at the first `count` points of the
// paths, which fill most tiles: every later task starts from them, so
// that it passes over full tiles from its first segment on. They are
// stepped in slices side by side, each from nothing.
Coverage seedOf(const curveraster::Polylines& paths, std::size_t count, const QRect& clip)
{
    Union seed{Coverage(clip)};
    kro::parallelForRanges(count, kSeedSlice, [&](std::size_t first, std::size_t last) {
        Coverage part(clip);
        addPieces(part, paths, first, last);
        seed.add(part);
    });
    return seed.take();
}

} // namespace

Coverage::Coverage(const QRect& area)
    : m_area(area), m_width(std::max(area.width(), 0)), m_height(std::max(area.height(), 0)),
      m_tilesX((m_width + 7) / 8), m_tilesY((m_height + 7) / 8),
      m_tiles(std::size_t(m_tilesX) * std::size_t(m_tilesY)), m_tileFull(m_tiles.size())
{
    for (int ty = 0; ty < m_tilesY; ++ty)
        for (int tx = 0; tx < m_tilesX; ++tx)
            m_tiles[std::size_t(ty) * std::size_t(m_tilesX) + std::size_t(tx)] = outsideBits(tx, ty);
}

std::uint64_t Coverage::outsideBits(int tx, int ty) const
{
    const int cols = std::min(8, m_width - tx * 8), rows = std::min(8, m_height - ty * 8);
    const std::uint64_t row = cols >= 8 ? 0xFFu : (std::uint64_t(1) << cols) - 1;
    std::uint64_t inside = 0;
    for (int r = 0; r < rows; ++r)
        inside |= row << (8 * r);
    return ~inside;
}

bool Coverage::covers(QPoint p) const
{
    const int x = p.x() - m_area.left(), y = p.y() - m_area.top();
    return unsigned(x) < unsigned(m_width) && unsigned(y) < unsigned(m_height) &&
           (m_tiles[std::size_t(y >> 3) * std::size_t(m_tilesX) + std::size_t(x >> 3)] >> ((y & 7) * 8 + (x & 7)) & 1);
}

void Coverage::addPoint(QPoint a)
{
    set(a.x() - m_area.left(), a.y() - m_area.top());
}

void Coverage::countFullTiles()
{
    const std::size_t w = std::size_t(m_tilesX) + 1;
    m_notFullBefore.assign(w * (std::size_t(m_tilesY) + 1), 0);
    for (int ty = 0; ty < m_tilesY; ++ty) {
        std::int32_t row = 0;
        for (int tx = 0; tx < m_tilesX; ++tx) {
            row += !m_tileFull[std::size_t(ty) * std::size_t(m_tilesX) + std::size_t(tx)];
            m_notFullBefore[(std::size_t(ty) + 1) * w + std::size_t(tx) + 1] =
                m_notFullBefore[std::size_t(ty) * w + std::size_t(tx) + 1] + row;
        }
    }
    m_segmentsSinceCount = 0;
}

void Coverage::addSegment(QPoint a, QPoint b)
{
    a -= m_area.topLeft();
    b -= m_area.topLeft();
    if (m_notFullBefore.empty() || ++m_segmentsSinceCount >= kSegmentsPerCount)
        countFullTiles();
    if (boxFull(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())))
        return;
    const int dx = b.x() - a.x(), dy = b.y() - a.y();
    if (std::abs(dx) >= std::abs(dy)) {
        if (dx < 0)
            std::swap(a, b);
        step<true>(a.x(), a.y(), std::abs(dx), dx < 0 ? -dy : dy);
    } else {
        if (dy < 0)
            std::swap(a, b);
        step<false>(a.y(), a.x(), std::abs(dy), dy < 0 ? -dx : dx);
    }
}

// From (major, minor) on, `length` steps along the major axis, the minor
// coordinate going `delta` (|delta| <= length) in all. The minor coordinate
// of step i is minor + floor((2 i delta + length) / (2 length)), kept as
// that quotient's remainder. The segment is taken in pieces of kPiece
// pixels: a piece whose box lies in full tiles is passed over, the others
// in stretches of 8 along a tile, passed over where their tiles are full,
// else pixel by pixel.
template <bool XMajor>
void Coverage::step(int major, int minor, int length, int delta)
{
    constexpr int kPiece = 64;
    const auto plot = [this](int ma, int mi) { XMajor ? set(ma, mi) : set(mi, ma); };
    const auto tileFullAt = [this](int ma, int mi) {
        return XMajor ? tileFull(ma >> 3, mi >> 3) : tileFull(mi >> 3, ma >> 3);
    };
    const auto boxFullAt = [this](int ma0, int mi0, int ma1, int mi1) {
        if (mi0 > mi1)
            std::swap(mi0, mi1);
        return XMajor ? boxFull(ma0, mi0, ma1, mi1) : boxFull(mi0, ma0, mi1, ma1);
    };
    if (length == 0) {
        plot(major, minor);
        return;
    }
    const std::int64_t twoLength = 2 * std::int64_t(length), twoDelta = 2 * std::int64_t(delta);
    std::int64_t rem = length;
    // n steps at once: the minor coordinate goes by `by` or by + 1, the
    // latter where the remainder passes 2 length.
    struct Jump {
        int by;
        std::int64_t rem;
    };
    // One division per segment: a piece is kPiece / 8 times eight steps,
    // its last pixel one step less.
    const auto reduce = [&](std::int64_t by, std::int64_t r) {
        while (r >= twoLength) {
            r -= twoLength;
            ++by;
        }
        while (r < 0) {
            r += twoLength;
            --by;
        }
        return Jump{int(by), r};
    };
    const std::int64_t by8 = floorDiv(8 * twoDelta, twoLength);
    const Jump jump8 = reduce(by8, 8 * twoDelta - by8 * twoLength);
    static_assert(kPiece % 8 == 0);
    const Jump jumpPiece = reduce(kPiece / 8 * std::int64_t(jump8.by), kPiece / 8 * jump8.rem);
    const Jump jumpInPiece = reduce(jumpPiece.by, jumpPiece.rem - twoDelta);
    const auto pass = [&](int n, const Jump& j) {
        major += n;
        minor += j.by;
        rem += j.rem;
        if (rem >= twoLength) {
            rem -= twoLength;
            ++minor;
        }
    };
    // Within eight steps the minor coordinate moves at most seven pixels.
    const int reach = delta >= 0 ? 7 : -7;
    const auto plotAndStep = [&] {
        plot(major, minor);
        ++major;
        rem += twoDelta;
        if (rem >= twoLength) {
            rem -= twoLength;
            ++minor;
        } else if (rem < 0) {
            rem += twoLength;
            --minor;
        }
    };
    int left = length + 1; // pixels still to cover
    // The pixels before the first column of tiles one by one: the pieces
    // and stretches after them begin on a column of tiles.
    for (int head = std::min(left, (8 - (major & 7)) & 7); head > 0; --head, --left)
        plotAndStep();
    while (left > 0) {
        if (left >= kPiece) {
            const int lastMinor = minor + jumpInPiece.by + (rem + jumpInPiece.rem >= twoLength);
            if (boxFullAt(major, minor, major + kPiece - 1, lastMinor)) {
                pass(kPiece, jumpPiece);
                left -= kPiece;
                continue;
            }
        }
        int inPiece = std::min(left, kPiece);
        left -= inPiece;
        while (inPiece > 0) {
            if (inPiece >= 8 && tileFullAt(major, minor) && tileFullAt(major, minor + reach)) {
                pass(8, jump8);
                inPiece -= 8;
                continue;
            }
            for (int k = std::min(8, inPiece); k > 0; --k, --inPiece)
                plotAndStep();
        }
    }
}

void Coverage::unite(const Coverage& other)
{
    for (std::size_t i = 0; i < m_tiles.size() && i < other.m_tiles.size(); ++i) {
        m_tiles[i] |= other.m_tiles[i];
        m_tileFull[i] = m_tiles[i] == ~std::uint64_t(0);
    }
}

bool isDense(const curveraster::Polylines& paths, const QRect& clip)
{
    const std::uint64_t area = std::uint64_t(std::max(clip.width(), 0)) * std::uint64_t(std::max(clip.height(), 0));
    const std::uint64_t enough = area * kCoverings;
    std::uint64_t stepped = 0;
    for (std::size_t r = 0; r < paths.runCount(); ++r) {
        const std::size_t e = paths.runEnd(r);
        for (std::size_t k = paths.runBegin(r); k + 1 < e; ++k) {
            const QPoint d = paths.points[k + 1] - paths.points[k];
            stepped += std::uint64_t(std::max(std::abs(d.x()), std::abs(d.y())));
        }
        if (stepped > enough)
            return area > 0;
    }
    return false;
}

Coverage cover(const curveraster::Polylines& paths, const QRect& clip)
{
    const std::size_t seeded = std::min(paths.points.size(), kSeedSegments);
    const Coverage seed = seedOf(paths, seeded, clip);
    Union all(seed);
    kro::parallelForRanges(paths.points.size() - seeded, kSegmentsPerTask, [&](std::size_t first, std::size_t last) {
        Coverage part = seed;
        addPieces(part, paths, seeded + first, seeded + last);
        all.add(part);
    });
    return all.take();
}

std::optional<Coverage> coverCurve(const double* xy, std::size_t n, const curveraster::Mapping& m,
                                   const curveraster::Options& o, const QRect& clip, curveraster::PassInfo* info)
{
    if (n < 2 * kSeedPoints)
        return std::nullopt;
    // A curve whose x only falls there (stored backwards) is reduced to a
    // few rows per column, never dense: its first points are not walked
    // twice.
    bool falling = true;
    for (std::size_t i = 1; i < kSeedPoints && falling; ++i)
        falling = !(xy[2 * i] > xy[2 * i - 2]);
    if (falling)
        return std::nullopt;
    curveraster::Polylines seedPaths;
    curveraster::PassInfo seedInfo;
    curveraster::linePaths(xy, kSeedPoints, m, o, seedPaths, &seedInfo);
    if (!isDense(seedPaths, clip))
        return std::nullopt;
    // As in cover(), the rest of the seed's paths a task of its own.
    const std::size_t seeded = std::min(seedPaths.points.size(), kSeedSegments);
    const Coverage seed = seedOf(seedPaths, seeded, clip);
    Union all(seed);

    // A range's walk begins at the last point before it that the walk acts
    // on (one it draws to, or one a logarithmic axis leaves out, where the
    // line breaks); points that are no numbers are passed over, so that
    // point may lie ranges back.
    const auto actsOn = [&](std::size_t i) {
        double px, py;
        return m.leftOut(xy[2 * i], xy[2 * i + 1]) || m.map(xy[2 * i], xy[2 * i + 1], px, py);
    };
    const std::size_t ranges = (n - kSeedPoints + kPointsPerTask - 1) / kPointsPerTask;
    const auto rangeBegin = [&](std::size_t r) { return kSeedPoints + r * kPointsPerTask; };
    constexpr std::size_t kNone = std::size_t(-1);
    // The last point acted on before each range: within the range before
    // it, else further back.
    std::vector<std::size_t> lastActedOn(ranges, kNone);
    kro::parallelFor(ranges, [&](std::size_t r) {
        const std::size_t from = r == 0 ? 0 : rangeBegin(r - 1), to = rangeBegin(r);
        for (std::size_t i = to; i-- > from;)
            if (actsOn(i)) {
                lastActedOn[r] = i;
                return;
            }
    });
    for (std::size_t r = 1; r < ranges; ++r)
        if (lastActedOn[r] == kNone)
            lastActedOn[r] = lastActedOn[r - 1];

    std::atomic<bool> allMjd = seedInfo.allMjd;
    kro::parallelFor(ranges + 1, [&](std::size_t t) {
        Coverage part = seed;
        if (t == 0) {
            addPieces(part, seedPaths, seeded, seedPaths.points.size());
        } else {
            const std::size_t r = t - 1;
            const std::size_t last = std::min(n, rangeBegin(r + 1));
            const std::size_t first = lastActedOn[r] == kNone ? rangeBegin(r) : lastActedOn[r];
            curveraster::Polylines paths;
            curveraster::PassInfo rangeInfo;
            curveraster::linePaths(xy + 2 * first, last - first, m, o, paths, &rangeInfo);
            addPieces(part, paths, 0, paths.points.size());
            if (!rangeInfo.allMjd)
                allMjd = false;
        }
        all.add(part);
    });
    if (info) {
        info->examined += n;
        info->allMjd = info->allMjd && allMjd;
    }
    return all.take();
}

} // namespace denseline
