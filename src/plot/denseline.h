#pragma once
// The line of a curve whose points are stored out of x order crosses the
// plot again and again: ten million shuffled points make ten million
// segments, each across a good part of the plot, billions of pixels to
// step, nearly all of them over pixels the line already covers. Such a line
// is stepped here instead of by the painter. The pixels it covers are kept
// as bits in tiles of 8 x 8, and the stretches of a segment that lie in
// tiles already full (the whole segment, pieces of 64 pixels, stretches of
// 8) are passed over without stepping them. The segments are cut among the
// pool's threads, each covering tiles of its own; the union is what the
// image gets.
//
// A segment covers, in each column (each row, for a steep one) from one end
// to the other, the pixel nearest the straight line between the centres of
// its end pixels, a tie going to the larger coordinate, both ends included:
// the textbook digital line, the same whichever end it starts from. The
// painter's pixels differ from these by one here and there along a
// segment, so this way is taken only for a line that covers the plot many
// times over (isDense), where no one can tell the two apart.
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "plot/curveraster.h"

namespace denseline {

// The pixels covered within a rectangle.
class Coverage {
public:
    explicit Coverage(const QRect& area);

    // Both ends included; pixels outside the area are left out.
    void addSegment(QPoint a, QPoint b);
    void addPoint(QPoint a);
    // The pixels the other covers, of the same area.
    void unite(const Coverage& other);

    const QRect& area() const { return m_area; }
    bool covers(QPoint p) const;

    // f(x, y) for every covered pixel of the area.
    template <typename F>
    void forEachCovered(F&& f) const
    {
        for (int ty = 0; ty < m_tilesY; ++ty)
            for (int tx = 0; tx < m_tilesX; ++tx) {
                std::uint64_t bits = m_tiles[std::size_t(ty) * std::size_t(m_tilesX) + std::size_t(tx)] &
                                     ~outsideBits(tx, ty);
                while (bits) {
                    const int b = __builtin_ctzll(bits);
                    bits &= bits - 1;
                    f(m_area.left() + tx * 8 + (b & 7), m_area.top() + ty * 8 + (b >> 3));
                }
            }
    }

private:
    template <bool XMajor>
    void step(int major, int minor, int length, int delta);
    std::uint64_t outsideBits(int tx, int ty) const;
    // Whether the box of pixels (area coordinates, both corners included)
    // lies in full tiles or beyond the area, by the counts of tiles not
    // full as they were at the last count.
    bool boxFull(int x0, int y0, int x1, int y1) const
    {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, m_width - 1);
        y1 = std::min(y1, m_height - 1);
        if (x0 > x1 || y0 > y1)
            return true;
        const std::size_t w = std::size_t(m_tilesX) + 1;
        const std::size_t tx0 = std::size_t(x0 >> 3), ty0 = std::size_t(y0 >> 3);
        const std::size_t tx1 = std::size_t(x1 >> 3) + 1, ty1 = std::size_t(y1 >> 3) + 1;
        const std::int32_t* n = m_notFullBefore.data();
        return n[ty1 * w + tx1] - n[ty0 * w + tx1] - n[ty1 * w + tx0] + n[ty0 * w + tx0] == 0;
    }
    void countFullTiles();
    // Whether tile (tx, ty) lies in the area and has every pixel covered.
    bool tileFull(int tx, int ty) const
    {
        return unsigned(tx) < unsigned(m_tilesX) && unsigned(ty) < unsigned(m_tilesY) &&
               m_tileFull[std::size_t(ty) * std::size_t(m_tilesX) + std::size_t(tx)];
    }
    void set(int x, int y)
    {
        if (unsigned(x) >= unsigned(m_width) || unsigned(y) >= unsigned(m_height))
            return;
        const std::size_t t = std::size_t(y >> 3) * std::size_t(m_tilesX) + std::size_t(x >> 3);
        m_tiles[t] |= std::uint64_t(1) << ((y & 7) * 8 + (x & 7));
        m_tileFull[t] = m_tiles[t] == ~std::uint64_t(0);
    }

    QRect m_area;
    int m_width = 0, m_height = 0;
    int m_tilesX = 0, m_tilesY = 0;
    // Bit (y % 8) * 8 + x % 8 of tile (x / 8, y / 8); the bits of a tile
    // that lie beyond the area's right or bottom edge are set from the
    // start, so such a tile fills up too.
    std::vector<std::uint64_t> m_tiles;
    // Which tiles are full.
    std::vector<std::uint8_t> m_tileFull;
    // How many tiles are not full above and left of each tile corner
    // ((m_tilesX + 1) x (m_tilesY + 1)), counted again every
    // kSegmentsPerCount segments: a segment whose box lies in full tiles
    // is passed over whole. Tiles only fill up, so an old count errs only
    // towards stepping.
    std::vector<std::int32_t> m_notFullBefore;
    int m_segmentsSinceCount = 0;
};

inline constexpr int kSegmentsPerCount = 4096;

// Whether the runs' segments step over the pixels of the clip more than
// kCoverings times on average: the line covers the plot many times over.
inline constexpr int kCoverings = 16;
bool isDense(const curveraster::Polylines& paths, const QRect& clip);

// The pixels of every run within the clip, each run a polyline (a run of
// one point is that point), on several threads for many segments.
Coverage cover(const curveraster::Polylines& paths, const QRect& clip);

// The pixels within the clip of a curve's line, walked from its values
// (as curveraster::linePaths walks them) range by range on the pool's
// threads, none of them holding the whole line's paths; only for a curve
// whose first kSeedPoints points already make a dense line, else nothing.
// `info` gets what one walk over every point gives.
inline constexpr std::size_t kSeedPoints = std::size_t(1) << 16;
std::optional<Coverage> coverCurve(const double* xy, std::size_t pointCount, const curveraster::Mapping& m,
                                   const curveraster::Options& o, const QRect& clip,
                                   curveraster::PassInfo* info = nullptr);

} // namespace denseline
