// Plotter: the redraw pipeline into the backing pixmap, the paint event, the
// plot-area background with its optional image, and point annotations.
#include <QFile>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <exception>

#include "core/filenames.h"
#include "core/linecolors.h"
#include "plot/arrowtable.h"
#include "plot/fastlines.h"
#include "plot/plotdiag.h"
#include "plot/plotter.h"

void Plotter::widenFor3D()
{
    if (!m_threeD || m_curves.empty())
        return;
    const double x0 = minX(), x1 = maxX(), y0 = minY(), y1 = maxY();
    const double dx = x1 - x0, dy = y1 - y0;
    ViewRect& base = m_views.at(0);
    base.autoX = AxisRange(x0 - 0.2 * dx / depthX(), x1 + 1.5 * dx / depthX());
    base.autoY = AxisRange(y0 - 0.2 * dy / depthY(), y1 + 1.8 * dy / depthY());
    computeAxisTicks(base, 0);
    computeAxisTicks(base, 1);
}

void Plotter::composeInto(QPainter& p, bool fillOutside)
{
    drawBackground(p, fillOutside);
    drawAxes(p);
    drawCurves(p);
    drawAnnotations(p);
}

namespace {
// The pixmap for a new drawing; one of the widget's size is reused (live
// plots redraw many times a second). It is filled here unless the drawing
// fills it: an opaque colour at one pixel per unit, where the background
// leaves the plot area out rather than filling it twice. Returns whether
// the drawing must fill it.
bool freshPixmap(QPixmap& pm, const QWidget* w, const QColor& fill)
{
    const qreal dpr = w->devicePixelRatioF();
    const QSize size = QSize(std::max(w->width(), 1), std::max(w->height(), 1)) * dpr;
    if (pm.isNull() || pm.size() != size || pm.devicePixelRatio() != dpr) {
        pm = QPixmap(size);
        pm.setDevicePixelRatio(dpr);
    }
    if (dpr == 1.0 && fill.alpha() == 255)
        return true;
    pm.fill(fill);
    return false;
}

// The pixmap's pixels of a region copied over the painter's device, row by
// row, where that gives what drawPixmap gives: an opaque pixmap onto a
// plain 32-bit image that the painter only shifts, with no clip but the
// region. (The painter spreads a large drawPixmap over its thread pool;
// waking those threads costs more than the copy.) False where it does not
// apply, having done nothing.
bool copyOpaquePixels(QPainter& p, const QPixmap& source, const QRegion& region)
{
    QPaintEngine* engine = p.paintEngine();
    const QTransform& t = p.deviceTransform();
    if (!engine || source.devicePixelRatio() != 1.0 || t.type() > QTransform::TxTranslate || p.opacity() != 1.0 ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver || p.hasClipping())
        return false;
    const QPoint offset(int(t.dx()), int(t.dy()));
    if (QPointF(offset) != QPointF(t.dx(), t.dy()))
        return false;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    QImage& target = *static_cast<QImage*>(device);
    if (!target.isDetached() ||
        (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied))
        return false;
    const QImage image = source.toImage(); // shares the pixmap's pixels
    if (image.format() != QImage::Format_RGB32 || engine->systemClip() != region.translated(offset))
        return false;
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (const QRect& r : region) {
        const QRect to = (r & image.rect()).translated(offset) & target.rect();
        if (to.isEmpty())
            continue;
        const QPoint from = to.topLeft() - offset;
        for (int row = 0; row < to.height(); ++row)
            std::memcpy(bits + (to.y() + row) * stride + to.x() * 4,
                        image.constScanLine(from.y() + row) + from.x() * 4, std::size_t(to.width()) * 4);
    }
    return true;
}

void beginLikeWidget(QPainter& p, const QWidget* w)
{
    p.setFont(w->font());
    p.setPen(w->palette().color(QPalette::WindowText));
    p.setBackground(w->palette().brush(QPalette::Window));
}
} // namespace

void Plotter::refreshPixmap()
{
    // A plot in a tab that is not shown draws when it is shown or painted
    // again (a change to a curve in several plots redraws the one in view).
    if (hiddenInWindow() && window()->isVisible()) {
        m_drawWhenShown = true;
        return;
    }
    // Inside a draw batch, and in a window not shown yet, the plot is laid
    // out at once (margins, labels, markers: what the window's layout and
    // the next command see) and painted once, when it is needed.
    if (m_drawBatchDepth > 0 || hiddenInWindow()) {
        layOutOwingPaint();
        return;
    }
    drawPixmapNow();
}

void Plotter::drawPending()
{
    if (m_drawWhenShown)
        drawPixmapNow();
    else if (m_paintOwed)
        paintNow();
}

void Plotter::paintBeforeNextPaint()
{
    if (m_paintQueued)
        return;
    m_paintQueued = true;
    // Queued behind the events of this pass (a layout's resizes); a paint
    // that comes first paints the plot itself.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_paintQueued = false;
            if (m_paintOwed && isVisible())
                paintNow();
        },
        Qt::QueuedConnection);
}

Plotter::DrawBatch::DrawBatch(Plotter* plot) : m_plot(plot)
{
    if (m_plot)
        ++m_plot->m_drawBatchDepth;
}

Plotter::DrawBatch::~DrawBatch()
{
    if (!m_plot || --m_plot->m_drawBatchDepth > 0 || !m_plot->m_paintOwed)
        return;
    // A plot not shown yet keeps owing it.
    if (!m_plot->hiddenInWindow())
        m_plot->paintNow();
}

const QPixmap& Plotter::pixmap() const
{
    const_cast<Plotter*>(this)->drawPending();
    return m_pixmap;
}

void Plotter::drawPixmapNow()
{
    if (layOut())
        paintNow();
    update();
}

void Plotter::layOutOwingPaint()
{
    if (layOut())
        m_paintOwed = true;
    update();
}

bool Plotter::layOut()
{
    m_drawWhenShown = false;
    // A redraw runs from timers and signals: nothing may escape from it.
    try {
        for (const auto& [id, c] : m_curves) {
            if (LegendItem* item = m_legend->findItem(id))
                item->m_color = QColor::fromRgb(QRgb(c.attributes.lineColor.rgb()));
        }
        m_legend->update();

        if (m_highlightedCurve != -1 && !m_pixmap.isNull()) {
            m_highlightPixmap = m_pixmap;
            {
                QPainter p(&m_highlightPixmap);
                beginLikeWidget(p, this);
                drawHighlightedCurve(p);
            }
            if (m_highlightedCurve != -1 || m_highlightDrawCount != 0)
                return false;
            // The highlighted curve is gone: fall through to a normal redraw.
        }
        m_highlightedCurve = -1;

        updateMarkerTable();
        reshapeLabels();
        if (m_arrowTable) {
            const std::vector<ArrowWidget*> arrows = m_arrowTable->m_arrows;
            for (ArrowWidget* a : arrows)
                arrowInit(a);
        }
        refreshCurveIdPanel();
        widenFor3D();
        m_snapIndex.reset();
        placeMarkers();
    } catch (const std::exception& e) {
        Q_EMIT verbose(ZEVOVE::BUG, tr("A bug was discovered in %1!\n%2").arg("Plotter::refreshPixmap", e.what()));
    }
    return true;
}

void Plotter::paintNow()
{
    m_paintOwed = false;
    try {
        const bool fillOutside = freshPixmap(m_pixmap, this, m_outsideColor);
        QPainter p(&m_pixmap);
        beginLikeWidget(p, this);
        composeInto(p, fillOutside);
        p.end();
        m_snapIndex.reset();
    } catch (const std::exception& e) {
        Q_EMIT verbose(ZEVOVE::BUG, tr("A bug was discovered in %1!\n%2").arg("Plotter::refreshPixmap", e.what()));
    }
    update();
}

void Plotter::redrawCurves()
{
    paintNow();
}

void Plotter::redrawWithNewData()
{
    // The new data may have widened the y labels: the margins and the
    // labels beside them are laid out again first.
    if (yTickLabelWidth() != m_yTickLabelWidth)
        drawPixmapNow();
    else
        paintNow();
}

void Plotter::paintEvent(QPaintEvent* event)
{
    drawPending();
    QPainter p(this);
    const QPixmap& source = (m_highlightedCurve != -1 && !m_highlightPixmap.isNull()) ? m_highlightPixmap : m_pixmap;
    if (source.isNull()) {
        p.fillRect(rect(), m_outsideColor);
    } else {
        const qreal dpr = source.devicePixelRatio();
        if (!copyOpaquePixels(p, source, event->region())) {
            for (const QRect& r : event->region())
                p.drawPixmap(QRectF(r), source, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
        }
    }
    if (m_rubberBandShown) {
        // Dashes of the axes' colour on white: the band stands out from the
        // grid, the curves and any background.
        const QRect band = cornerNormalized(m_rubberBand).adjusted(0, 0, -1, -1);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 0));
        p.drawRect(band);
        p.setPen(QPen(m_axesColor, 0, Qt::DashLine));
        p.drawRect(band);
        const auto mode = m_modeCursors.find(m_mouseMode);
        if (m_mouseMode != 0 && mode != m_modeCursors.end() && !mode->second.dragImage.isNull())
            p.drawPixmap(m_modeImageRect.topLeft(), mode->second.dragImage);
    }
    // Focus reached by the keyboard is shown by a frame of the highlight
    // colour, two pixels wide, plain to see against any border colour.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void Plotter::resizeEvent(QResizeEvent*)
{
    // A shown plot is painted after a resize anyway; the several resizes of
    // one layout pass draw once, before that paint.
    if (isVisible()) {
        layOutOwingPaint();
        paintBeforeNextPaint();
    } else {
        refreshPixmap();
    }
}

QSize Plotter::sizeHint() const
{
    if (m_marginTop == -1)
        return QWidget::minimumSizeHint();
    return {5 * (m_marginLeft + m_marginRight), 2 * (m_marginTop + m_marginBottom)};
}

QSize Plotter::minimumSizeHint() const
{
    if (m_marginTop == -1)
        return QWidget::minimumSizeHint();
    return {2 * (m_marginLeft + m_marginRight), 2 * (m_marginTop + m_marginBottom)};
}

void Plotter::loadBackgroundImage(const QString& fileName)
{
    if (fileName.isEmpty()) {
        m_backgroundImage = QPixmap();
        return;
    }
    // Read as a regular file only, opened without waiting: a FIFO put at
    // the name would make the toolkit's own opening wait for a writer.
    QFile file;
    if (kro::openRegularFile(file, fileName) == kro::RegularFileOpen::Opened) {
        m_backgroundImage = QPixmap();
        m_backgroundImage.loadFromData(file.readAll());
        return;
    }
    Q_EMIT transcript(tr("Error: Background iamge file \"%1\" not found.").arg(fileName));
    m_backgroundImage = QPixmap();
}

void Plotter::setBackgroundImageStyle(int style) { m_backgroundImageStyle = style; }

void Plotter::drawBackground(QPainter& p, bool fillOutside)
{
    const int L = m_marginLeft, T = m_marginTop;
    const int R = width() - 1 - m_marginRight, B = height() - 1 - m_marginBottom;
    const int w = R - L + 1, h = B - T + 1;
    const bool filled = m_fillPlotArea && w >= 2 && h >= 2;
    // A plain area of opaque colours covers every pixel of its rectangle
    // with the same colours whatever lay below: it is filled once, as the
    // painter's outline and fill would leave it.
    const bool plain = filled && w >= 3 && h >= 3 && m_backgroundImage.width() < 3 && m_insideColor.alpha() == 255 &&
                       p.pen().color().alpha() == 255 && p.brush().style() == Qt::NoBrush &&
                       fastlines::thinPenFillable(p);
    if (fillOutside) {
        const QRect whole(0, 0, width(), height());
        if (!plain) {
            p.fillRect(whole, m_outsideColor);
        } else {
            const QRect around[] = {QRect(QPoint(0, 0), QPoint(whole.right(), T - 1)),
                                    QRect(QPoint(0, B + 1), whole.bottomRight()),
                                    QRect(QPoint(0, T), QPoint(L - 1, B)),
                                    QRect(QPoint(R + 1, T), QPoint(whole.right(), B))};
            for (const QRect& r : around)
                if (const QRect in = r & whole; !in.isEmpty())
                    p.fillRect(in, m_outsideColor);
        }
    }
    if (!filled)
        return;
    if (plain) {
        p.fillRect(QRect(L + 1, T + 1, w - 2, h - 2), m_insideColor);
        fastlines::outline(p, true, QRect(L, T, w - 1, h - 1));
        return;
    }
    const QBrush oldBrush = p.brush();
    if (m_backgroundImage.width() < 3) {
        p.setBrush(m_insideColor);
        p.drawRect(L, T, w - 1, h - 1);
    } else if (m_backgroundImageStyle == CENTERED) {
        QPixmap area(w, h);
        area.fill(m_insideColor);
        const int iw = m_backgroundImage.width(), ih = m_backgroundImage.height();
        const int cw = std::min(w, iw), ch = std::min(h, ih);
        const int sx = iw > w ? (iw - w) / 2 : 0;
        const int sy = ih > h ? (ih - h) / 2 : 0;
        {
            QPainter ap(&area);
            ap.drawPixmap(QPoint(w / 2 - cw / 2, h / 2 - ch / 2), m_backgroundImage, QRect(sx, sy, cw, ch));
        }
        p.drawPixmap(L, T, area);
    } else {
        QBrush tiled(m_insideColor);
        tiled.setTexture(m_backgroundImage);
        p.setBrush(tiled);
        p.drawRect(L, T, w - 1, h - 1);
    }
    p.setBrush(oldBrush);
}

void Plotter::addAnnotation(const PointAnnotation& a)
{
    const auto pos = std::upper_bound(m_annotations.begin(), m_annotations.end(), a,
                                      [](const PointAnnotation& lhs, const PointAnnotation& rhs) {
                                          return lhs.x < rhs.x || (lhs.x == rhs.x && lhs.y < rhs.y);
                                      });
    m_annotations.insert(pos, a);
}

void Plotter::drawAnnotations(QPainter& p)
{
    if (m_annotations.empty())
        return;
    p.save();
    const QFontMetrics fm = p.fontMetrics();
    const int comma = fm.horizontalAdvance(QLatin1Char(',')) + 2;
    auto colourOf = [&](int curveId) {
        if (const CurveData* c = curve(curveId))
            return QColor::fromRgb(QRgb(c->attributes.lineColor.rgb()));
        if (curveId < 0)
            return QColor(Qt::black);
        return QColor::fromRgb(QRgb(paletteColor(curveId).rgb()));
    };
    std::size_t i = 0;
    while (i < m_annotations.size()) {
        const PointAnnotation& first = m_annotations[i];
        const QPoint px = dataToPixel(first.x, first.y, false);
        const int textWidth = fm.horizontalAdvance(first.text);
        int tx = px.x(), ty = px.y();
        if (m_barMode) {
            tx = px.x() - textWidth / 2;
            // Compared on the screen: the floor is an axis coordinate, the
            // point a data value.
            const std::optional<int> floorRow = barFloorRow();
            const bool floorAbove = floorRow && *floorRow < px.y();
            ty = floorAbove ? px.y() + fm.height() / 2 + 5 : px.y() - fm.height() / 2;
        }
        p.setPen(colourOf(first.curveId));
        p.drawText(QPoint(tx, ty), first.text);
        tx += textWidth;
        std::size_t j = i + 1;
        for (; j < m_annotations.size() && m_annotations[j].x == first.x && m_annotations[j].y == first.y; ++j) {
            p.setPen(Qt::black);
            p.drawText(QPoint(tx, ty), QStringLiteral(","));
            p.setPen(colourOf(m_annotations[j].curveId));
            p.drawText(QPoint(tx + comma, ty), m_annotations[j].text);
            tx += comma + fm.horizontalAdvance(m_annotations[j].text);
        }
        i = j;
    }
    p.restore();
}
