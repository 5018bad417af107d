#pragma once
// What rescaling and drawing need to know of a curve's values without
// reading them all again: the extremes of each axis, whether x only
// increases, and a level-of-detail pyramid of blocks of consecutive points
// with the extremes of their drawable points and where those lie.
//
// A summary belongs to one version of the values: CurveValues builds it on
// first use and drops it when the values change, so a curve that did not
// change is never read again for its extremes or its drawing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct CurveSummary {
    // The smallest and largest of a set of values; any is false for none.
    struct Extent {
        double min = 0.0;
        double max = 0.0;
        bool any = false;
        bool operator==(const Extent&) const = default;
    };

    // Blocks of consecutive points. Extremes and positions cover the
    // points whose x and y are both finite (the "usable" points; the others
    // never draw), positions counted from the block's first point. A block
    // without usable point has firstUsable == kNone and no extremes.
    struct Block {
        // Unset: the room for a level's blocks is made without clearing
        // it (whoever makes the level writes every block), so that it is
        // faulted in by the threads that write it.
        Block() {}
        Block(double xLo, double xHi, double yLo, double yHi, std::uint32_t yLoAt, std::uint32_t yHiAt,
              std::uint32_t first, std::uint32_t last)
            : xMin(xLo), xMax(xHi), yMin(yLo), yMax(yHi), yMinAt(yLoAt), yMaxAt(yHiAt), firstUsable(first),
              lastUsable(last)
        {
        }
        double xMin, xMax, yMin, yMax;
        std::uint32_t yMinAt, yMaxAt;          // first point of the smallest and of the largest y
        std::uint32_t firstUsable, lastUsable; // first and last usable point
        bool operator==(const Block&) const = default;
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // Level l holds the whole blocks of 64^(l + 1) points from the first
    // point on; a block of level l + 1 is 64 blocks of level l.
    static constexpr int kLevelShift = 6;
    static constexpr std::size_t kFanOut = std::size_t(1) << kLevelShift;
    // Curves with fewer points get no levels (reading them is as quick).
    static constexpr std::size_t kLevelsFrom = 4096;

    std::size_t points = 0;
    // Extremes of the finite values of each axis, each axis on its own
    // (a point with a finite x and an undefined y counts for x).
    Extent x, y;
    // Smallest and largest magnitude of the finite values other than zero.
    Extent absX, absY;
    // Every x is a finite number.
    bool allXFinite = true;
    // Every x is finite and none is smaller than the one before it.
    bool xAscending = true;
    std::vector<std::vector<Block>> levels;
    // Blocks of 8 blocks of a level (halfLevels[l] holds the whole blocks
    // of 8 * 64^(l + 1) points): with them and the levels, blocks grow
    // eightfold from one size to the next, so that a range of points is
    // covered by few blocks.
    std::vector<std::vector<Block>> halfLevels;
    // Below the levels, groups of 16 consecutive points with only the
    // extremes of their y: a range shorter than a block (the points of a
    // pixel column when zoomed in) is read a group at a time. groups[g]
    // covers points [16 g, 16 g + 16) of the whole blocks of level 0. A
    // group with a value that is not finite, in x or in y, holds
    // yMin = +inf, yMax = -inf: its points are read one by one.
    struct Group {
        Group() {} // unset, as a Block
        Group(double lo, double hi) : yMin(lo), yMax(hi) {}
        double yMin, yMax;
        bool allFinite() const { return yMin <= yMax; }
        bool operator==(const Group&) const = default;
    };
    static constexpr int kGroupShift = 4;
    static constexpr std::size_t kGroupPoints = std::size_t(1) << kGroupShift;
    static constexpr std::size_t kGroupsPerBlock = kFanOut / kGroupPoints;
    std::vector<Group> groups;

    bool operator==(const CurveSummary&) const = default;

    static constexpr std::size_t blockPoints(std::size_t level)
    {
        return std::size_t(1) << (kLevelShift * (level + 1));
    }
    static constexpr std::size_t halfBlockPoints(std::size_t level) { return blockPoints(level) << 3; }

    // The summary of `points` interleaved points (x0, y0, x1, y1, ...).
    // Large curves are read on several threads.
    static CurveSummary of(const double* xy, std::size_t points);

    class Builder;
};

// A summary made range by range by whoever has the points at hand (each
// worker of a loader sums up the points it has just written), in any order
// and at once. finish() reads what no range covered and makes the upper
// levels; the result is the one CurveSummary::of gives.
class CurveSummary::Builder {
public:
    Builder(const double* xy, std::size_t points);
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // Reads the whole blocks inside points [first, last), and the points
    // after the last whole block when last is the end. Ranges given by
    // several calls must not overlap; calls from several threads are safe.
    void scan(std::size_t first, std::size_t last);
    CurveSummary finish();

    struct Range;
    class Run;

private:
    // Makes the blocks above those of points [first, last), a range whose
    // blocks are all read, that end after point from (read last).
    void makeAbove(std::size_t first, std::size_t last, std::size_t from);

    const double* m_xy;
    std::size_t m_points;
    std::vector<Block> m_blocks;
    std::vector<Group> m_groups;
    // The blocks of level 1 and of half level 0 (when there are levels),
    // each made (and marked) by the range that holds all its points, the
    // others by finish().
    std::vector<Block> m_above, m_half;
    std::vector<unsigned char> m_aboveMade, m_halfMade;
    std::mutex m_mutex;
    std::vector<Range> m_ranges;
};

// One thread's reading of points as it writes them, piece by piece (each
// piece read while it is still in the core's cache, or before it leaves
// for memory): scan(piece, first, last) reads the whole blocks inside
// points [first, last), and the points after the last whole block when
// last is the end, from piece, where point first lies (x at piece[0], y
// at piece[1]). Pieces that go on where the one before ended make one
// range; what was read goes to the builder by close() or at the end of
// the run. Pieces must not overlap those of other runs or scan().
class CurveSummary::Builder::Run {
public:
    explicit Run(Builder& builder);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void scan(const double* piece, std::size_t first, std::size_t last);
    // Writes the points [first, last) to piece as pairs, (x[k * xStride],
    // y[k]) for point first + k (xStride 1 or 2), and reads them as
    // scan(piece, first, last) does, while they are at hand: the same
    // summary as writing them first and scanning them afterwards.
    void writeAndScan(double* piece, const double* x, std::size_t xStride, const double* y, std::size_t first,
                      std::size_t last);
    void close();

private:
    // The open range, for points read from `from` on: a new one unless
    // they go on where it ended.
    Range& rangeFrom(std::size_t from);

    Builder& m_builder;
    std::unique_ptr<Range> m_open;
    double m_lastX; // the open range's last x so far
};
