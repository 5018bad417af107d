#pragma once
// Drawing a curve's line runs (integer polylines) with the painter's pen.
//
// The reduced line of a long curve is mostly vertical stretches, one per
// pixel column, and the painter steps through every pixel of them. Where
// the outcome is known exactly, those stretches are written straight into
// the image: a plain 32-bit image as the device (also the image behind a
// pixmap), an aliased solid pen of width 0 or 1 with square caps and an
// opaque colour, no transform, source-over at full opacity, and a clip that
// is one rectangle. Everything else, and every segment that is not
// vertical, is drawn by the painter.
//
// The pixels are those of QPainter::drawPolyline over the same points:
// - consecutive vertical segments in one column cover every row between
//   their points, both ends included;
// - where such a stretch meets a slanted segment, the painter decides the
//   pixels about the joint (at a turn it may leave the joint out or add the
//   row beyond it), so it is handed the slanted segments together with two
//   rows of each vertical neighbour, which keeps the joint as it was;
// - a stretch that is not wholly inside the clip is left to the painter
//   (at the clip edge its joints come out differently).
#include <QPoint>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <vector>

class QColor;
class QPainter;

// The 32-bit image a painter draws into, where its pixels can be written
// straight: the raster engine on a plain 32-bit image of its own (also the
// image behind a pixmap), no transform, source-over at full opacity, and a
// clip that is one rectangle. Null bits where that does not hold.
struct DirectImage {
    explicit DirectImage(QPainter& p);

    unsigned char* bits = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0, height = 0;
    QRect clip;
    int format = 0; // QImage::Format
    bool antialiased = false;

    // The pixel value the painter writes for an opaque colour.
    std::uint32_t pixel(const QColor& colour) const;
    // QPainter::fillRect(r, colour) for an opaque colour without
    // antialiasing, written straight; false, having done nothing, where it
    // does not apply.
    bool fill(const QRect& r, const QColor& colour) const;
};

class PolylineDrawer {
public:
    // Reads the painter's state once: set the pen and clip first, and keep
    // them while this drawer draws.
    explicit PolylineDrawer(QPainter& p);

    // One run: a point alone is drawn as a point, longer runs as one
    // polyline. Consecutive points should differ.
    void drawRun(const QPoint* points, std::size_t count);

    // Whether vertical stretches are written directly.
    bool direct() const { return m_image.bits != nullptr; }

private:
    QPainter& m_p;
    DirectImage m_image; // null bits: everything goes to the painter
    std::uint32_t m_pixel = 0;
    std::vector<QPoint> m_piece;
};

// What a PolylineDrawer that writes stretches straight draws for a set of
// runs, kept, so that it can be drawn a band of pixel columns at a time
// (the bands on different threads): the pieces the painter gets with the
// pixel columns each spans, and the columns written straight. Within one
// colour the order of these does not matter (every pixel they cover gets
// the pen's colour).
//
// A band is drawn with a painter clipped to the band's columns of the
// recorded clip, on an image of the full size over the same pixels: the
// painter's pixels of a piece so clipped are those of the piece drawn with
// the whole clip, in the band's columns. Pieces that lie more than a
// couple of columns outside a band cannot reach it and are not drawn there.
class LineDrawing {
public:
    // For a drawer whose image clip is `clip` (see PolylineDrawer).
    explicit LineDrawing(const QRect& clip) : m_clip(clip) {}

    // What drawRun draws.
    void addRun(const QPoint* points, std::size_t count);
    // Orders what was drawn by pixel columns, so that each band finds its
    // own pieces and columns at once; after the last addRun().
    void order();

    const QRect& clip() const { return m_clip; }

    // The points the painter gets for the whole drawing, and for the
    // drawing in `bands` even bands of the clip's columns (a piece goes to
    // the painter of every band it can reach).
    std::size_t painterPoints() const;
    std::size_t painterPointsInBands(std::size_t bands) const;

    // The drawing in pixel columns [left, right] of the clip. The painter
    // is clipped to those columns of the clip and has the drawer's pen;
    // `image` holds its pixels, `pixel` the pen colour's value there.
    void drawColumns(QPainter& p, const DirectImage& image, std::uint32_t pixel, int left, int right) const;

private:
    struct Piece {
        int left, right;         // pixel columns of its points
        std::size_t begin, end;  // its points in m_points
    };
    struct Column {
        int x, from, to;
    };
    QRect m_clip;
    std::vector<QPoint> m_points;
    std::vector<Piece> m_pieces;
    std::vector<Column> m_columns;
    std::vector<QPoint> m_piece;
    // Once ordered: the pieces by their left column, with the rightmost
    // column of each and those before it; the columns by x.
    bool m_ordered = false;
    std::vector<int> m_rightmost;
};
