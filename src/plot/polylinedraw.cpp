#include "plot/polylinedraw.h"

#include "plot/denseline.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace {

// Vertical parts shorter than this stay with the painter: splitting the run
// around them costs more than stepping their pixels.
constexpr int kLongVertical = 12;
// Rows of a vertical part that go with the slanted neighbour to the
// painter, so the joint between them is drawn in its context.
constexpr int kStub = 2;

bool plainImageFormat(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// The pixel value the painter writes for an opaque colour into an image of
// that format, found by letting it draw one (colours given other than as
// 8-bit RGB round on the way).
std::uint32_t pixelValue(const QColor& colour, QImage::Format format)
{
    // The last few asked for: a plot's axes use a few colours in turn.
    struct Known {
        QRgba64 colour = QRgba64::fromRgba64(0);
        QImage::Format format = QImage::Format_Invalid;
        std::uint32_t pixel = 0;
    };
    thread_local std::array<Known, 4> known;
    thread_local std::size_t next = 0;
    const QRgba64 c = colour.rgba64();
    for (const Known& k : known)
        if (k.colour == c && k.format == format)
            return k.pixel;
    QImage one(1, 1, format);
    one.fill(0u);
    {
        QPainter q(&one);
        q.setPen(QPen(colour, 0));
        q.drawPoint(0, 0);
    }
    Known& k = known[next];
    next = (next + 1) % known.size();
    k = {c, format, *reinterpret_cast<const std::uint32_t*>(one.constScanLine(0))};
    return k.pixel;
}

int sign(int v) { return (v > 0) - (v < 0); }

// Cuts a run of at least two points that does not end where it began into
// the pieces the painter gets, piece(points, count) for each, and the
// vertical parts written straight, column(x, from, to) for each, as the
// drawer does with a direct image of that clip. `piece` is a buffer for the
// points of a piece.
template <typename DrawPiece, typename FillColumn>
void cutRun(const QPoint* pts, std::size_t n, const QRect& clip, std::vector<QPoint>& piece, DrawPiece&& drawPiece,
            FillColumn&& fillColumn)
{
    auto flushPiece = [&] {
        if (piece.size() >= 2)
            drawPiece(piece.data(), piece.size());
        piece.clear();
    };
    // The painter gets the run piece by piece: the points between two long
    // vertical parts, each with the stubs of those parts. The first
    // and the last segment of the run stay with the painter (its end pixel
    // depends on the segment before).
    piece.clear();
    piece.push_back(pts[0]);
    std::size_t i = 0;
    while (i + 1 < n) {
        const int x = pts[i].x();
        if (pts[i + 1].x() != x || (i == 0 && (n < 3 || pts[2].x() != x))) {
            piece.push_back(pts[++i]);
            continue;
        }
        if (i == 0)
            piece.push_back(pts[++i]);
        std::size_t j = i + 1;
        while (j + 2 < n && pts[j + 1].x() == x)
            ++j;
        // The stubs are cut from segments longer than a stub: the painter
        // draws a segment that ends a polyline one row short in some
        // directions. Shorter segments at the ends stay with the painter.
        std::size_t a = i, b = j;
        while (a < b && std::abs(pts[a + 1].y() - pts[a].y()) <= kStub)
            ++a;
        while (b > a && std::abs(pts[b].y() - pts[b - 1].y()) <= kStub)
            --b;
        int lo = pts[a].y(), hi = lo;
        for (std::size_t k = a + 1; k <= b; ++k) {
            lo = std::min(lo, pts[k].y());
            hi = std::max(hi, pts[k].y());
        }
        const bool inside = x > clip.left() && x < clip.right() && lo > clip.top() && hi < clip.bottom();
        if (j + 1 >= n || b == a || hi - lo < kLongVertical || !inside) {
            for (std::size_t k = i + 1; k <= j; ++k)
                piece.push_back(pts[k]);
            i = j;
            continue;
        }
        for (std::size_t k = i + 1; k <= a; ++k)
            piece.push_back(pts[k]);
        i = a;
        j = b;
        const int firstStep = pts[i + 1].y() - pts[i].y();
        const int lastStep = pts[j].y() - pts[j - 1].y();
        const QPoint head(x, pts[i].y() + sign(firstStep) * kStub);
        const QPoint tail(x, pts[j].y() - sign(lastStep) * kStub);
        // The rows of the vertical part's segments with the stubs taken
        // off: the segments join end to end, so their rows are one
        // interval.
        int from = std::min(head.y(), tail.y()), to = std::max(head.y(), tail.y());
        for (std::size_t k = i + 1; k < j; ++k) {
            from = std::min(from, pts[k].y());
            to = std::max(to, pts[k].y());
        }
        // Nor may a piece start where it ends.
        if (head == piece.front() || tail == pts[n - 1]) {
            for (std::size_t k = i + 1; k <= j; ++k)
                piece.push_back(pts[k]);
            i = j;
            continue;
        }
        piece.push_back(head);
        flushPiece();
        fillColumn(x, from, to);
        piece.push_back(tail);
        piece.push_back(pts[j]);
        i = j;
    }
    flushPiece();
}

// Writes rows [y0, y1] (in either order) of column x.
void fillRows(const DirectImage& image, std::uint32_t pixel, int x, int y0, int y1)
{
    if (y0 > y1)
        std::swap(y0, y1);
    unsigned char* at = image.bits + std::ptrdiff_t(y0) * image.stride + std::ptrdiff_t(x) * 4;
    for (int y = y0; y <= y1; ++y, at += image.stride)
        *reinterpret_cast<std::uint32_t*>(at) = pixel;
}

} // namespace

DirectImage::DirectImage(QPainter& p)
{
    QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return;
    if (p.deviceTransform().type() != QTransform::TxNone || p.opacity() != 1.0 ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return;
    QImage& image = *static_cast<QImage*>(device);
    if (!image.isDetached() || !plainImageFormat(image.format()))
        return;
    QRegion region(image.rect());
    if (p.hasClipping())
        region &= p.clipRegion();
    if (!engine->systemClip().isEmpty())
        region &= engine->systemClip();
    if (region.rectCount() != 1)
        return;
    clip = region.boundingRect();
    format = int(image.format());
    antialiased = p.testRenderHint(QPainter::Antialiasing);
    stride = image.bytesPerLine();
    width = image.width();
    height = image.height();
    bits = image.bits();
}

std::uint32_t DirectImage::pixel(const QColor& colour) const
{
    return pixelValue(colour, QImage::Format(format));
}

bool DirectImage::fill(const QRect& r, const QColor& colour) const
{
    if (!bits || antialiased || colour.alpha() != 255)
        return false;
    const QRect in = r.normalized() & clip;
    if (in.isEmpty())
        return true;
    const std::uint32_t value = pixel(colour);
    unsigned char* row = bits + std::ptrdiff_t(in.top()) * stride + std::ptrdiff_t(in.left()) * 4;
    if (in.width() == 1) { // a vertical line
        for (int y = in.top(); y <= in.bottom(); ++y, row += stride)
            *reinterpret_cast<std::uint32_t*>(row) = value;
        return true;
    }
    for (int y = in.top(); y <= in.bottom(); ++y, row += stride)
        std::fill_n(reinterpret_cast<std::uint32_t*>(row), in.width(), value);
    return true;
}

PolylineDrawer::PolylineDrawer(QPainter& p) : m_p(p), m_image(p)
{
    const QPen pen = p.pen();
    if (!m_image.bits || m_image.antialiased || pen.style() != Qt::SolidLine || pen.capStyle() != Qt::SquareCap ||
        (pen.widthF() != 0.0 && pen.widthF() != 1.0) || pen.brush().style() != Qt::SolidPattern ||
        pen.color().alpha() != 255) {
        m_image.bits = nullptr; // everything to the painter
        return;
    }
    m_pixel = m_image.pixel(pen.color());
}

void PolylineDrawer::drawPaths(const curveraster::Polylines& paths, bool dense)
{
    if (dense && m_image.bits && denseline::isDense(paths, m_image.clip)) {
        draw(denseline::cover(paths, m_image.clip));
        return;
    }
    for (std::size_t r = 0; r < paths.runCount(); ++r) {
        const std::size_t b = paths.runBegin(r), e = paths.runEnd(r);
        drawRun(paths.points.data() + b, e - b);
    }
}

void PolylineDrawer::draw(const denseline::Coverage& line)
{
    if (!m_image.bits)
        return;
    line.forEachCovered([&](int x, int y) {
        if (m_image.clip.contains(x, y))
            *reinterpret_cast<std::uint32_t*>(m_image.bits + std::ptrdiff_t(y) * m_image.stride +
                                              std::ptrdiff_t(x) * 4) = m_pixel;
    });
}

void PolylineDrawer::drawRun(const QPoint* pts, std::size_t n)
{
    if (n == 0)
        return;
    if (n == 1) {
        m_p.drawPoint(pts[0]);
        return;
    }
    // A run that ends where it began is closed by the painter: a joint
    // there instead of two ends.
    if (!m_image.bits || pts[0] == pts[n - 1]) {
        m_p.drawPolyline(pts, int(n));
        return;
    }
    cutRun(
        pts, n, m_image.clip, m_piece, [&](const QPoint* q, std::size_t k) { m_p.drawPolyline(q, int(k)); },
        [&](int x, int y0, int y1) { fillRows(m_image, m_pixel, x, y0, y1); });
}
