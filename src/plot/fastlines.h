#pragma once
// Horizontal and vertical lines of a thin solid pen, filled as rectangles.
// The painter's line drawing visits such a line pixel by pixel; a filled
// rectangle of the same pixels is one fast fill. Used for the grid, the tick
// marks and the frame, which a live plot redraws many times a second.
// Outlines of wide pens are filled from the pixels the painter itself gave
// for the same rectangle and pen, kept while they stay the same.
#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <vector>

#include "plot/polylinedraw.h"

namespace fastlines {

// p.fillRect(r, colour), written straight into the image where direct
// allows.
inline void fill(QPainter& p, const QRect& r, const QColor& colour, const DirectImage* direct)
{
    if (!direct || !direct->fill(r, colour))
        p.fillRect(r, colour);
}

// Whether the painter draws a line of its pen exactly over the pixels from
// one end to the other inclusive, one pixel wide, each pixel once: a solid
// pen at most one pixel wide, no antialiasing, pixels mapped one to one.
inline bool thinPenFillable(const QPainter& p)
{
    const QPen& pen = p.pen();
    return p.deviceTransform().type() == QTransform::TxNone && !p.testRenderHint(QPainter::Antialiasing) &&
           pen.style() == Qt::SolidLine && pen.widthF() <= 1.0 && pen.brush().style() == Qt::SolidPattern &&
           p.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// QPainter::drawLine(x1, y1, x2, y2) with the painter's pen; a horizontal or
// vertical line is filled when fillable says the pixels are the same.
inline void line(QPainter& p, bool fillable, int x1, int y1, int x2, int y2, const DirectImage* direct = nullptr)
{
    if (fillable && (x1 == x2 || y1 == y2))
        fill(p, QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))),
             p.pen().color(), direct);
    else
        p.drawLine(x1, y1, x2, y2);
}

// QPainter::drawRect(r) with the painter's pen and no brush: the outline
// from r's top-left corner to r's bottom-right corner plus one. Rectangles
// narrower than two pixels are drawn (the painter treats them apart).
inline void outline(QPainter& p, bool fillable, const QRect& r, const DirectImage* direct = nullptr)
{
    if (!fillable || p.brush().style() != Qt::NoBrush || r.width() < 2 || r.height() < 2) {
        p.drawRect(r);
        return;
    }
    const QColor c = p.pen().color();
    const int x0 = r.left(), y0 = r.top(), x1 = r.left() + r.width(), y1 = r.top() + r.height();
    fill(p, QRect(QPoint(x0, y0), QPoint(x1, y0)), c, direct);
    fill(p, QRect(QPoint(x0, y1), QPoint(x1, y1)), c, direct);
    fill(p, QRect(QPoint(x0, y0 + 1), QPoint(x0, y1 - 1)), c, direct);
    fill(p, QRect(QPoint(x1, y0 + 1), QPoint(x1, y1 - 1)), c, direct);
}

// QPainter::drawRect(r) with the painter's pen (any width) and no brush,
// for a frame drawn again and again at the same place. The pixels of the
// stroke are taken once from the painter, drawing the same outline into
// small images around the rectangle's edges, and kept as rectangles; each
// drawing fills those. A pen that is not one solid colour, or a painter
// that transforms, antialiases or composes otherwise, is drawn as it is.
class WideOutline {
public:
    void draw(QPainter& p, const QRect& r, const DirectImage* direct = nullptr)
    {
        const QPen& pen = p.pen();
        if (p.deviceTransform().type() != QTransform::TxNone || p.testRenderHint(QPainter::Antialiasing) ||
            pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern ||
            p.brush().style() != Qt::NoBrush || p.compositionMode() != QPainter::CompositionMode_SourceOver ||
            !(pen.widthF() >= 0.0 && pen.widthF() <= 64.0) || r.width() < 2 || r.height() < 2) {
            p.drawRect(r);
            return;
        }
        if (r != m_rect || pen.widthF() != m_width || pen.capStyle() != m_cap || pen.joinStyle() != m_join ||
            pen.miterLimit() != m_miter || pen.isCosmetic() != m_cosmetic) {
            m_rect = r;
            m_width = pen.widthF();
            m_cap = pen.capStyle();
            m_join = pen.joinStyle();
            m_miter = pen.miterLimit();
            m_cosmetic = pen.isCosmetic();
            m_fills.clear();
            collect(pen);
        }
        const QColor c = pen.color();
        for (const QRect& f : m_fills)
            fill(p, f, c, direct);
    }

private:
    // The stroke lies within m pixels of the edges: bands along the top and
    // bottom edge over the whole width, and along the sides between them.
    void collect(const QPen& pen)
    {
        const int m = int(std::ceil(m_width)) + 2;
        const int x0 = m_rect.left(), y0 = m_rect.top();
        const int x1 = x0 + m_rect.width(), y1 = y0 + m_rect.height(); // the painter's far edges
        const QRect bounds(QPoint(x0 - m, y0 - m), QPoint(x1 + m, y1 + m));
        if (y1 - y0 <= 2 * m + 1) {
            band(pen, bounds);
            return;
        }
        band(pen, QRect(QPoint(bounds.left(), y0 - m), QPoint(bounds.right(), y0 + m)));
        const int top = y0 + m + 1, bottom = y1 - m - 1;
        if (x1 - x0 <= 2 * m + 1) {
            band(pen, QRect(QPoint(bounds.left(), top), QPoint(bounds.right(), bottom)));
        } else {
            band(pen, QRect(QPoint(x0 - m, top), QPoint(x0 + m, bottom)));
            band(pen, QRect(QPoint(x1 - m, top), QPoint(x1 + m, bottom)));
        }
        band(pen, QRect(QPoint(bounds.left(), y1 - m), QPoint(bounds.right(), y1 + m)));
    }

    // The pixels of the outline within one band, as runs of each row, the
    // runs of equal rows merged into one rectangle.
    void band(const QPen& pen, const QRect& area)
    {
        QImage img(area.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter q(&img);
            QPen solid = pen;
            solid.setColor(Qt::black);
            q.setPen(solid);
            q.setBrush(Qt::NoBrush);
            q.drawRect(m_rect.translated(-area.topLeft()));
        }
        std::vector<QRect> open; // runs of the rows above, still growing
        auto close = [&] {
            for (const QRect& o : open)
                m_fills.push_back(o.translated(area.topLeft()));
            open.clear();
        };
        std::vector<std::pair<int, int>> runs;
        for (int y = 0; y < img.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            runs.clear();
            for (int x = 0; x < img.width();) {
                if (qAlpha(row[x]) == 0) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < img.width() && qAlpha(row[x]) != 0)
                    ++x;
                runs.emplace_back(start, x - start);
            }
            bool same = runs.size() == open.size();
            for (std::size_t i = 0; same && i < runs.size(); ++i)
                same = open[i].left() == runs[i].first && open[i].width() == runs[i].second;
            if (same) {
                for (QRect& o : open)
                    o.setBottom(y);
                continue;
            }
            close();
            for (const auto& [x, w] : runs)
                open.emplace_back(x, y, w, 1);
        }
        close();
    }

    QRect m_rect;
    qreal m_width = -1.0; // no pen's: nothing collected yet
    Qt::PenCapStyle m_cap = Qt::SquareCap;
    Qt::PenJoinStyle m_join = Qt::BevelJoin;
    qreal m_miter = 0.0;
    bool m_cosmetic = false;
    std::vector<QRect> m_fills;
};

} // namespace fastlines
