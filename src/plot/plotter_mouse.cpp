// Plotter: the mouse modes and their cursors, the rubber band with zoom,
// crop, erase and data selection, panning, the coordinate readout and the
// snap-to-curve pointer, the right-button menu, a floating legend that
// follows the plot, and dropped files.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QTimer>
#include <QUrl>

#include <cmath>

#include "platform/prompter.h"
#include "plot/actionlabel.h"
#include "plot/nearestpoint.h"
#include "plot/plotdiag.h"
#include "plot/plotter.h"

namespace {
// The mode numbers are the keys of m_modeCursors and the values of m_mouseMode; mode 0 has no
// constant and is the plain zoom mode, which mouseReleaseEvent handles as case 0.
constexpr int kPanMode = 8;
constexpr int kDataSelectMode = 4;
constexpr int kEraserMode = 2;
constexpr int kCropMode = 1;

// A named image of the program's embedded collection; null when it has none.
QImage namedImage(const QString& name)
{
    // An empty name returns a null image at once, without a resource lookup, so callers can pass
    // an empty name to mean "no image".
    if (name.isEmpty())
        return {};
    return QImage(QStringLiteral(":/images/") + name);
}

// A cursor paired with the name of the image to show while dragging in that state; an empty name
// means no drag image.
struct CursorSpec {
    QString image;
    QCursor cursor;
};

// A mode's entry: the two cursors, and the pressed cursor's image as
// the 32 x 32 drag image.
ModeCursor makeCursorPixmaps(const CursorSpec& normal, const CursorSpec& pressed)
{
    // Only the pressed spec's image is used, as the drag image; the normal spec's image name is
    // ignored. The 32 x 32 size matches the square that drawRubberBand repaints at the moving
    // corner.
    ModeCursor c;
    c.normal = normal.cursor;
    c.pressed = pressed.cursor;
    const QImage img = namedImage(pressed.image);
    if (!img.isNull())
        c.dragImage = QPixmap::fromImage(img.convertToFormat(QImage::Format_ARGB32)
                                             .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return c;
}

// A bitmap cursor from a named image with its hot spot in the centre; the
// hand shapes of the toolkit when the image is missing.
QCursor bitmapCursor(const QString& name, Qt::CursorShape fallback)
{
    const QImage img = namedImage(name);
    if (img.isNull())
        return QCursor(fallback);
    // A hot spot of -1, -1 puts it at the centre of the pixmap.
    return QCursor(QPixmap::fromImage(img), -1, -1);
}
} // namespace

void Plotter::buildModeCursors()
{
    // Exactly five entries are built: keys 0, 1, 2, 4 and 8. The crop, eraser and data-select
    // modes get an arrow normally and a cross with a drag image while pressed. Pan gets two hand
    // cursors and no drag image, because both of its specs have empty image names. Callers build
    // this lazily whenever the table is empty.
    m_modeCursors.clear();
    m_modeCursors[0] = ModeCursor{QCursor(Qt::ArrowCursor), QCursor(Qt::ArrowCursor), QPixmap()};
    const CursorSpec arrow{QString(), QCursor(Qt::ArrowCursor)};
    m_modeCursors[kCropMode] = makeCursorPixmaps(arrow, {QStringLiteral("crop.png"), QCursor(Qt::CrossCursor)});
    m_modeCursors[kEraserMode] = makeCursorPixmaps(arrow, {QStringLiteral("eraser.png"), QCursor(Qt::CrossCursor)});
    m_modeCursors[kDataSelectMode] =
        makeCursorPixmaps(arrow, {QStringLiteral("datasel.png"), QCursor(Qt::CrossCursor)});
    m_modeCursors[kPanMode] =
        makeCursorPixmaps({QString(), bitmapCursor(QStringLiteral("pan_open.png"), Qt::OpenHandCursor)},
                          {QString(), bitmapCursor(QStringLiteral("pan_grab.png"), Qt::ClosedHandCursor)});
}

// ---------------------------------------------------------------------------
// Modes

bool Plotter::mouseMode(int which, bool on, SETGET mode)
{
    if (mode == SET) {
        // Turning any mode off returns to mode 0, even when a different mode was active. For
        // example, setEraserMode(false, SET) while crop is on also turns crop off.
        m_mouseMode = on ? which : 0;
        if (m_modeCursors.empty())
            buildModeCursors();
        setCursor(m_modeCursors[m_mouseMode].normal);
    }
    // For SET and GET alike, this reports whether the given mode is now the active one.
    return m_mouseMode == which;
}

bool Plotter::setCropMode(bool on, SETGET mode) { return mouseMode(kCropMode, on, mode); }

bool Plotter::setEraserMode(bool on, SETGET mode) { return mouseMode(kEraserMode, on, mode); }

bool Plotter::setDataSelectMode(bool on, SETGET mode) { return mouseMode(kDataSelectMode, on, mode); }

bool Plotter::setPanMode(bool on, SETGET mode) { return mouseMode(kPanMode, on, mode); }

// ---------------------------------------------------------------------------
// Snap to a curve

bool Plotter::snapTo(bool on, SETGET mode)
{
    if (mode == GET)
        return m_snapToCurve;
    // The curve prompt appears only when snapping is being switched on from off. If snapping is
    // already on, the current curve is kept and no prompt is shown.
    if (on && !m_snapToCurve) {
        bool accepted = false;
        const IdArray ids = promptCurves(false, &accepted, tr("Snap to a curve"));
        // On cancel or an empty choice, m_snapToCurve keeps its old value (off here) and no curve
        // is remembered.
        if (!accepted || ids.isEmpty()) {
            m_snapCurveId = -1;
            return m_snapToCurve;
        }
        // Only the first chosen curve is used. The index is dropped so that nearestPoint builds a
        // new one for this curve.
        m_snapCurveId = ids.id(0);
        m_snapIndex.reset();
    }
    m_snapToCurve = on;
    if (on) {
        m_snapCircle->show();
        m_snapCircle->raise();
    } else {
        m_snapCircle->hide();
        // Clearing m_running as well lets nearestPoint start the circle's animation again the next
        // time snapping is used.
        m_snapCircle->m_timer->stop();
        m_snapCircle->m_running = false;
    }
    return m_snapToCurve;
}

QPointF Plotter::nearestPoint(const QPoint& pos)
{
    const auto it = m_curves.find(m_snapCurveId);
    if (it == m_curves.end()) {
        // The curve snapped to was removed: the snap ends.
        if (m_snapToCurve)
            snapTo(false, SET);
        m_snapCurveId = -1;
        return {0.0, 0.0};
    }
    const std::vector<double>& values = it->second.values;
    // Values alternate x, y, so fewer than two doubles means there is no point. Every failure in
    // this method returns (0, 0), and the readout then shows that.
    if (values.size() < 2)
        return {0.0, 0.0};

    // The pixels of the drawing (without a 3-D shift).
    curveraster::Mapping m;
    if (!curveMapping(m, 0, 0))
        return {0.0, 0.0};
    if (!m_snapIndex)
        m_snapIndex = std::make_shared<NearestPointIndex>();
    // The index is rebuilt only when it was not built for these values and this mapping, so a
    // change of curve data or axes triggers a rebuild on the next mouse move.
    if (!m_snapIndex->builtFor(values, m))
        m_snapIndex->build(values, m);
    const long long i = m_snapIndex->nearest(pos.x(), pos.y());
    if (i < 0)
        return {0.0, 0.0}; // no point can be shown (e.g. all on the wrong side of a log axis)

    // The index counts points, not doubles. For example, i = 3 reads values[6] and values[7].
    const double x = values[std::size_t(2 * i)];
    const double y = values[std::size_t(2 * i + 1)];
    const QPoint pixel = dataToPixel(x, y);
    if (!m_snapCircle->m_running)
        m_snapCircle->start();
    // Subtracting half the circle's size centres the circle on the data point's pixel. It is moved
    // only when that position differs from the current one.
    const QPoint topLeft = pixel - QPoint(m_snapCircle->width() / 2, m_snapCircle->height() / 2);
    if (m_snapCircle->pos() != topLeft)
        m_snapCircle->move(topLeft);
    return {x, y};
}

// ---------------------------------------------------------------------------
// Zoom and pan

void Plotter::zoomToRect(const QRect& rect, bool forward)
{
    QRect r = cornerNormalized(rect);
    // A band under 4 pixels wide or high is ignored, so a plain click does not zoom.
    if (r.width() < 4 || r.height() < 4)
        return;
    r.translate(-m_marginLeft, -m_marginTop);
    const ViewRect& v = view();
    const double x0 = v.xRange().min, x1 = v.xRange().max;
    const double y0 = v.yRange().min, y1 = v.yRange().max;
    const QRect area = plotArea();
    const double W = area.width();
    const double H = area.height();
    const double sx = (x1 - x0) / W;
    // Data units per pixel. For example, an x range of 0..100 over a width of 200 gives sx = 0.5,
    // so a band left edge at pixel 50 becomes x = 25.
    const double sy = (y1 - y0) / H;
    AxisRange nx(x0 + r.left() * sx, x0 + r.right() * sx);
    // Pixel y grows downwards, so the band's bottom gives the new minimum and its top the new
    // maximum.
    AxisRange ny(y1 - r.bottom() * sy, y1 - r.top() * sy);
    if (m_logX)
        nx = AxisRange(std::floor(nx.min), std::ceil(nx.max));
    if (m_logY)
        ny = AxisRange(std::floor(ny.min), std::ceil(ny.max));

    ViewRect nv;
    nv.autoX = nx;
    nv.autoY = ny;
    nv.userXInForce = false;
    nv.userYInForce = false;
    nv.xGranularity = m_xGranularity;
    nv.yGranularity = m_yGranularity;
    computeAxisTicks(nv, 0);
    computeAxisTicks(nv, 1);
    // Any views after the current one are discarded before the new view is appended. forward then
    // chooses between zoomIn and zoomOut.
    m_views.resize(std::size_t(m_viewIndex) + 1);
    m_views.push_back(nv);
    if (forward)
        zoomIn();
    else
        zoomOut();
}

void Plotter::panBy(int dx, int dy, const QPoint& origin)
{
    // At the base view, a copy of the base is made and becomes current, so panning changes the
    // copy and view 0 stays as it was.
    if (m_viewIndex == 0) {
        const ViewRect base = m_views.at(0);
        m_views = {base, base};
        m_viewIndex = 1;
        emitZoomState(ZOOM_OUT);
    }
    // The displacement in axis coordinates (decades on a logarithmic axis),
    // applied to the range in force so a fixed domain or range moves too.
    ViewRect& v = view();
    const QRect area = plotArea();
    const double W = area.width();
    const double H = area.height();
    AxisRange& xr = v.xRange();
    AxisRange& yr = v.yRange();
    if (W > 1) {
        // With a range of 0..10 and W = 101, a drag of dx = 10 gives d = 1 and a new range of
        // -1..9. The data follow the pointer to the right.
        const double d = dx * (xr.max - xr.min) / (W - 1);
        xr = AxisRange(xr.min - d, xr.max - d);
    }
    if (H > 1) {
        // dy is negated because pixel y points down while data y points up.
        const double d = -dy * (yr.max - yr.min) / (H - 1);
        yr = AxisRange(yr.min - d, yr.max - d);
    }
    computeAxisTicks(v, 0);
    computeAxisTicks(v, 1);
    // The new origin makes the next dx, dy relative to this position, so successive pans add up
    // instead of repeating the whole drag.
    m_panOrigin = origin;
}

// ---------------------------------------------------------------------------
// Rubber band

void Plotter::drawRubberBand()
{
    const QRect r = cornerNormalized(m_rubberBand);
    // Only the four 1-pixel edges are invalidated, not the band's whole interior.
    update(r.left(), r.top(), r.width(), 1);
    update(r.left(), r.top(), 1, r.height());
    update(r.left(), r.bottom(), r.width(), 1);
    update(r.right(), r.top(), 1, r.height());
    // The 32-pixel square is put inside the band at the moving corner. For a band from (10,10)
    // dragged to (100,80), the corner is the right and bottom edge, so the square starts at
    // (68,48). When dragging left or up, it extends from the corner into the band.
    const int left = m_rubberBand.right() >= r.right() ? m_rubberBand.right() - 32 : m_rubberBand.right();
    const int top = m_rubberBand.bottom() >= r.bottom() ? m_rubberBand.bottom() - 32 : m_rubberBand.bottom();
    m_modeImageRect = QRect(QPoint(left, top), QPoint(left + 32, top + 32));
    update(m_modeImageRect);
}

void Plotter::selectDataInRect(const QRect& band)
{
    // Because the top-left pixel maps to the smallest x but the largest y, the test below uses yb
    // <= y <= ya.
    cache(0);
    const QRect r = cornerNormalized(band);
    const QPointF a = pixelToData(r.topLeft());
    const QPointF b = pixelToData(r.bottomRight());
    const double xa = a.x(), ya = a.y(), xb = b.x(), yb = b.y();
    CurveData selection;
    std::vector<int> emptied;
    // Each point inside the band is moved out of whichever curve holds it and into one new curve.
    // A curve's values are replaced only when something was taken from it.
    for (auto& [id, c] : m_curves) {
        std::vector<double> kept;
        kept.reserve(c.values.size());
        const std::vector<double>& v = c.values;
        for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
            const double x = v[i], y = v[i + 1];
            if (xa <= x && x <= xb && yb <= y && y <= ya)
                selection.append(x, y);
            else {
                kept.push_back(x);
                kept.push_back(y);
            }
        }
        if (kept.size() != v.size())
            c.values = std::move(kept);
        if (c.values.empty())
            emptied.push_back(id);
    }
    // Emptied curves are removed after the loop, since removing them during it would disturb the
    // iteration. A curve that already had no values is removed as well.
    for (int id : emptied)
        removeCurve(id);
    if (selection.values.empty())
        return;
    // The id is taken after the removals, so it may reuse one that has just been freed. No new
    // curve is made when nothing was inside the band.
    const int id = nextFreeCurveId();
    setCurveTitle(id, QStringLiteral("UserData"));
    setCurveData(id, std::move(selection), true);
}

// ---------------------------------------------------------------------------
// Readout

QString Plotter::readoutText(const QPointF& p) const
{
    // Shown x includes m_xOffset and has one more decimal than the tick labels; y has six
    // significant digits.
    const QString x = QString::number(p.x() + m_xOffset, 'f', m_xTickDecimals + 1);
    const QString y = QString::number(p.y(), 'g', 6);
    if (m_readoutXY)
        return QStringLiteral("(%1, %2)").arg(x, y);
    // Date readouts convert the offset x with mjdDateText and label it UTC.
    if (m_readoutDateY)
        return tr("(%1 UTC, %2)").arg(mjdDateText(p.x() + m_xOffset), y);
    if (m_readoutDateXY) {
        QString text = tr("(%1, %2)\\n(%3 UTC, %4)").arg(x, y, mjdDateText(p.x() + m_xOffset), y);
        return toHtmlBreaks(text).replace(QStringLiteral("<br />"), QStringLiteral("\n"));
    }
    // An empty string is returned when no readout is switched on.
    return QString();
}

namespace {
void flipReadout(Plotter* plot, bool& own, bool& other1, bool& other2)
{
    // The three readouts are exclusive: toggling one clears the other two. The label is visible
    // only when the toggled readout has just been switched on.
    own = !own;
    other1 = false;
    other2 = false;
    QLabel* label = plot->coordLabel();
    // Plain text format keeps the readout from being taken for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setVisible(own);
}
} // namespace

void Plotter::toggleMouseXY() { flipReadout(this, m_readoutXY, m_readoutDateY, m_readoutDateXY); }
void Plotter::toggleMouseDateY() { flipReadout(this, m_readoutDateY, m_readoutXY, m_readoutDateXY); }
void Plotter::toggleMouseDateXY() { flipReadout(this, m_readoutDateXY, m_readoutXY, m_readoutDateY); }

// ---------------------------------------------------------------------------
// Mouse events

void Plotter::mousePressEvent(QMouseEvent* event)
{
    if (m_modeCursors.empty())
        buildModeCursors();
    // The pressed cursor is set for any button, even when there are no curves.
    setCursor(m_modeCursors[m_mouseMode].pressed);
    if (event->button() != Qt::LeftButton || m_curves.empty())
        return;
    const QPoint pos = event->position().toPoint();
    if (m_mouseMode == kPanMode) {
        m_panOrigin = pos;
        return;
    }
    // The band starts with zero size at the press point; mouse moves then drag its bottom-right
    // corner.
    m_rubberBandShown = true;
    m_rubberBand = QRect(pos, pos);
    drawRubberBand();
}

void Plotter::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        if (m_mouseMode != kPanMode) {
            if (m_rubberBandShown) {
                // The first call repaints the old edges and the second the new ones, so no trace
                // of the previous band is left.
                drawRubberBand();
                m_rubberBand.setBottomRight(pos);
                drawRubberBand();
            }
        } else if (!m_curves.empty()) {
            // The delta is measured from m_panOrigin. pos is passed along so that a receiver such
            // as panBy can reset the origin.
            Q_EMIT mousePanEvent(pos.x() - m_panOrigin.x(), pos.y() - m_panOrigin.y(), pos);
        }
    }
    if (m_readoutXY || m_readoutDateY || m_readoutDateXY) {
        const QPointF p = m_snapToCurve ? nearestPoint(pos) : pixelToData(pos);
        m_coordLabel->setText(readoutText(p));
        m_coordLabel->adjustSize();
        const int w = m_coordLabel->width();
        // The label flips to the left of the pointer when it would cross the right edge. For
        // example, with a width of 500, x = 450 and a label 80 wide, 80 > 49, so it moves to x =
        // 355.
        if (w > width() - 1 - pos.x())
            m_coordLabel->move(pos.x() - w - 15, pos.y() - 10);
        else
            m_coordLabel->move(pos.x() + 15, pos.y() - 10);
        m_coordLabel->raise();
        if (m_snapToCurve)
            m_snapCircle->raise(); // the marked point stays visible over the label
    }
}

void Plotter::mouseReleaseEvent(QMouseEvent* event)
{
    // The click is emitted for every release, whatever the button or mode.
    Q_EMIT plotterClicked(this);
    if (m_modeCursors.empty())
        buildModeCursors();
    setCursor(m_modeCursors[m_mouseMode].normal);
    if (event->button() == Qt::LeftButton) {
        if (m_curves.empty())
            return;
        if (m_mouseMode == kPanMode) {
            refreshPixmap();
            return;
        }
        if (!m_rubberBandShown)
            return;
        // The flag is cleared before the last drawRubberBand, so the band's area is repainted one
        // last time after the band is no longer marked as shown.
        m_rubberBandShown = false;
        drawRubberBand();
        const QRect r = cornerNormalized(m_rubberBand);
        switch (m_mouseMode) {
        case 0:
            // zoomToRect gets the raw band and normalizes it itself.
            zoomToRect(m_rubberBand, true);
            break;
        case kDataSelectMode:
            selectDataInRect(m_rubberBand);
            break;
        case kEraserMode:
            // The corners are passed as top-left and bottom-right in data, so the first point
            // holds the smallest x and the largest y.
            erasePointsInRect(pixelToData(r.topLeft()), pixelToData(r.bottomRight()));
            break;
        case kCropMode:
            cropToRect(pixelToData(r.topLeft()), pixelToData(r.bottomRight()), {ALL_CURVES});
            break;
        default:
            break;
        }
    } else if (event->button() == Qt::RightButton) {
        if (m_curves.empty())
            return;
        QMenu menu(this);
        menu.addAction(tr("Move/copy curve..."));
        // The action is run only when execMenu reports a chosen entry; the menu has just this one.
        if (kro::prompter().execMenu(&menu, event->globalPosition().toPoint()))
            moveCopyCurve();
    }
}

// ---------------------------------------------------------------------------
// A floating legend follows the plot

void Plotter::moveEvent(QMoveEvent* event)
{
    // Only a floating legend is shifted, by the plot's own displacement; a docked legend is left
    // in place.
    if (m_legend && m_legend->dockState() == DOCK_FLOAT)
        m_legend->move(m_legend->pos() + (event->pos() - event->oldPos()));
    QWidget::moveEvent(event);
}

void Plotter::showEvent(QShowEvent* event)
{
    // A plot inside a window moves on the screen when that window moves,
    // without a move event of its own: watch the window.
    QWidget* w = window();
    // When the plot is shown in a different top-level window, the filter moves from the old window
    // to the new one, so at most one window is watched at a time.
    if (w != this && w != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = w;
        w->installEventFilter(this);
    }
    QWidget::showEvent(event);
    // The layout of a newly shown window may still resize the plot: it is
    // painted once, after that.
    if (m_drawWhenShown)
        layOutOwingPaint();
    if (m_paintOwed)
        paintBeforeNextPaint();
}

// Window moves shift a floating legend in the same way moveEvent does.
bool Plotter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Move && m_legend &&
        m_legend->dockState() == DOCK_FLOAT) {
        const auto* e = static_cast<QMoveEvent*>(event);
        m_legend->move(m_legend->pos() + (e->pos() - e->oldPos()));
    }
    // Returning the base result leaves the window's move event unconsumed.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Dropped files

void Plotter::dragEnterEvent(QDragEnterEvent* event)
{
    // Only URI lists are accepted; other drags are refused at entry.
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void Plotter::dropEvent(QDropEvent* event)
{
    // Local files by their paths, other addresses as they are: files on an
    // FTP server are fetched for loading, other schemes are refused.
    QStringList files;
    // URLs without a scheme are skipped.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
        else if (!url.scheme().isEmpty())
            files << url.toString();
    }
    // The drop is accepted even when no usable URL was found, but the signal is emitted only when
    // there is at least one.
    event->acceptProposedAction();
    if (!files.isEmpty())
        Q_EMIT dropfiles(files);
}
