#pragma once
// Drawing a curve's line runs (integer polylines) with the painter's pen.
//
// The reduced line of a long curve is mostly vertical parts, one per pixel
// column, and the painter steps through every pixel of them. Where the
// outcome is known exactly, those vertical parts are written straight into
// the image: a plain 32-bit image as the device (also the image behind a
// pixmap), an aliased solid pen of width 0 or 1 with square caps and an
// opaque colour, no transform, source-over at full opacity, and a clip that
// is one rectangle. Everything else, and every segment that is not
// vertical, is drawn by the painter.
//
// The pixels are those of QPainter::drawPolyline over the same points:
// - consecutive vertical segments in one column cover every row between
//   their points, both ends included;
// - where such a vertical part meets a slanted segment, the painter decides
//   the pixels about the joint (at a turn it may leave the joint out or add
//   the row beyond it), so it is handed the slanted segments together with
//   two rows of each vertical neighbour, which keeps the joint as it was;
// - a vertical part that is not wholly inside the clip is left to the
//   painter (at the clip edge its joints come out differently).
#include <QPoint>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plot/curveraster.h"

class QColor;
namespace denseline {
class Coverage;
}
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

    // Every run of the paths; with `dense`, a line that covers the clip
    // many times over is stepped by denseline and written straight.
    void drawPaths(const curveraster::Polylines& paths, bool dense = true);

    // The pixels of a dense line written straight (direct() only).
    void draw(const denseline::Coverage& line);
    // The clip the drawer writes within.
    const QRect& clip() const { return m_image.clip; }

    // Whether vertical parts are written directly.
    bool direct() const { return m_image.bits != nullptr; }

private:
    QPainter& m_p;
    DirectImage m_image; // null bits: everything goes to the painter
    std::uint32_t m_pixel = 0;
    std::vector<QPoint> m_piece;
};
