/*
 * Draws one draggable straight segment as a child widget of a plot, with optional arrow heads, a
 * hover grip and a text label. The same drawShape routine paints the widget and also paints a
 * bitmap mask, so only the pixels actually drawn take mouse input. Press, move and release carry
 * the drag state for either the line or the label, and the line's number goes out through
 * moveEvent and releaseEvent. An event filter on the parent keeps hover up to date while the
 * pointer is over the plot. The marker and arrow subclasses add right-click menus run through
 * kro::prompter().
 */
#include "plot/linewidget.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "core/curvewalks.h"
#include "platform/prompter.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kHeadAngle = 0.34906585039886556; // 20 degrees
// Distance below which the pointer grabs the line.
constexpr double kGrabDistance = 10.0;

// Truncates toward zero rather than rounding, so 2.7 gives 2 and -2.7 gives -2.
int toInt(double v) { return static_cast<int>(v); }

// Angle of the line p2 -> p1 in degrees; 0 for a horizontal line.
double lineAngle(const QPoint& p1, const QPoint& p2)
{
    // atan2 would give 180 for a horizontal line whose p1 lies left of p2; this early return makes
    // both directions 0. A vertical line with p1 above p2 gives -90.
    if (p1.y() == p2.y())
        return 0.0;
    return std::atan2(double(p1.y() - p2.y()), double(p1.x() - p2.x())) * 180.0 / kPi;
}
} // namespace

// Example: from (0,0) to (100,0) gives L=100 and h=min(40,15)=15, so half is about 5.46 and the
// base is at (85,0), with corners (85,5.46) and (85,-5.46). When from equals to, L and h are 0 and
// both corners fall on from.
std::pair<QPointF, QPointF> arrowHeadCorners(const QPointF& from, const QPointF& to)
{
    const QPointF d = to - from;
    const double L = std::hypot(d.x(), d.y());
    const double h = std::min(0.4 * L, 15.0);
    const double half = h * std::tan(kHeadAngle);
    const double theta = std::atan2(d.y(), d.x());
    const double bx = from.x() + (L - h) * std::cos(theta);
    const double by = from.y() + (L - h) * std::sin(theta);
    return {QPointF(bx - half * std::sin(theta), by + half * std::cos(theta)),
            QPointF(bx + half * std::sin(theta), by - half * std::cos(theta))};
}

// ---------------------------------------------------------------------------
// LineWidget

LineWidget::LineWidget(int number, QWidget* parent) : QWidget(parent), m_number(number)
{
    // The widget paints exactly its masked pixels.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setFont(QFont("Times", 10));
    // The mask lets moves over the plot reach the parent instead of this widget, so the parent is
    // watched in order to detect the pointer coming near the line.
    if (parent)
        parent->installEventFilter(this);
}

LineWidget::~LineWidget() = default;

QString LineWidget::labelText() const
{
    if (m_showPosition && !m_nameOnly)
        return m_caption + QStringLiteral(": %1").arg(m_valueText);
    return m_caption;
}

void LineWidget::refresh()
{
    updateMask();
    update();
}

// The distance is measured in global coordinates, and the foot of the perpendicular is mapped back
// into widget coordinates for the grip. While the pointer stays within range, every move refreshes
// so the grip follows it; leaving the range refreshes only once.
void LineWidget::updateHover(const QPoint& globalPos)
{
    const QPoint a = mapToGlobal(m_p1);
    const QPoint b = mapToGlobal(m_p2);
    PointXY foot{0.0, 0.0};
    const double d = distanceToSegment({a.x(), a.y()}, {b.x(), b.y()}, {globalPos.x(), globalPos.y()}, &foot);
    if (d < kGrabDistance && d != -1) {
        m_hover = true;
        m_hoverPoint = mapFromGlobal(QPoint(toInt(foot.first), toInt(foot.second)));
        refresh();
    } else if (m_hover) {
        m_hover = false;
        refresh();
    }
}

bool LineWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the parent still handle its own mouse moves.
    if (watched == parent() && event->type() == QEvent::MouseMove && isVisible()) {
        const auto* me = static_cast<QMouseEvent*>(event);
        updateHover(me->globalPosition().toPoint());
    }
    return false;
}

void LineWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // A press on the grip, or any press while the label cannot move, drags the line. Otherwise the
    // press is taken as a label drag. The owner's placement is folded into the user offset so the
    // label does not jump, and the full text comes back.
    if (m_hover || !m_labelMovable) {
        m_draggingLine = true;
    } else {
        m_draggingLabel = true;
        // From now on the label stays where the user puts it, whole.
        m_labelOffset += m_labelPlace;
        m_labelPlace = QPoint();
        m_labelPlacedByUser = true;
        m_nameOnly = false;
    }
    m_hover = false;
    refresh();
}

void LineWidget::mouseMoveEvent(QMouseEvent* e)
{
    QPoint pt = e->position().toPoint();
    if (m_draggingLine) {
        // std::max keeps the upper bound at or above the lower one. Without it, an empty m_bounds
        // (right < left) would hand std::clamp an inverted range.
        pt.setX(std::clamp(pt.x(), m_bounds.left(), std::max(m_bounds.left(), m_bounds.right())));
        pt.setY(std::clamp(pt.y(), m_bounds.top(), std::max(m_bounds.top(), m_bounds.bottom())));
        if (m_orientation == 0) {
            m_p1.setX(pt.x());
            m_p2.setX(pt.x());
        } else if (m_orientation == 1) {
            m_p1.setY(pt.y());
            m_p2.setY(pt.y());
        } else {
            const double u = std::hypot(double(pt.x() - m_p1.x()), double(pt.y() - m_p1.y()));
            const double a = std::hypot(double(pt.x() - m_p2.x()), double(pt.y() - m_p2.y()));
            const double L = std::hypot(double(m_p1.x() - m_p2.x()), double(m_p1.y() - m_p2.y()));
            if (std::fabs(u - a) < L / 2) {
                const double hx = (m_p1.x() - m_p2.x()) / 2.0;
                const double hy = (m_p1.y() - m_p2.y()) / 2.0;
                m_p1 = QPoint(toInt(pt.x() + hx), toInt(pt.y() + hy));
                m_p2 = QPoint(toInt(pt.x() - hx), toInt(pt.y() - hy));
            } else if (a > u) {
                m_p1 = pt;
            } else {
                m_p2 = pt;
            }
        }
        refresh();
        Q_EMIT moveEvent(m_number);
    } else if (m_draggingLabel) {
        // m_labelRect is the default rectangle saved by drawShape, and m_labelPlace was zeroed on
        // press. This puts the label's centre on the pointer, apart from the right-edge shift of
        // vertical labels.
        m_labelOffset = pt - m_labelRect.center();
        refresh();
    } else {
        updateHover(e->globalPosition().toPoint());
    }
}

void LineWidget::finishLeftRelease(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    refresh();
    // The flag is read before it is cleared so that releaseEvent follows only a line drag, never a
    // label drag.
    const bool lineDragged = m_draggingLine;
    m_draggingLine = false;
    m_draggingLabel = false;
    if (lineDragged)
        Q_EMIT releaseEvent(m_number);
}

void LineWidget::mouseReleaseEvent(QMouseEvent* e) { finishLeftRelease(e); }

void LineWidget::paintEvent(QPaintEvent*)
{
    // The mask is rebuilt on every paint, so changes made straight to members show up in both
    // pixels and hit area.
    updateMask();
    QPainter p(this);
    drawShape(p, false);
}

void LineWidget::resizeEvent(QResizeEvent*) { updateMask(); }

void LineWidget::updateMask()
{
    // A zero-sized QBitmap cannot be painted, so the old mask stays until the widget has a size.
    if (width() <= 0 || height() <= 0)
        return;
    // The bitmap is cleared to colour 0, and drawShape then paints colour 1 wherever the widget
    // draws.
    m_mask = QBitmap(size());
    m_mask.clear();
    {
        QPainter p(&m_mask);
        drawShape(p, true);
    }
    const QRegion before = m_maskRegion;
    m_maskRegion = QRegion(m_mask);
    // Qt reads an empty mask as none: a shape wholly outside the widget (a
    // line beyond the view) would leave the whole widget over the plot,
    // showing pixels it never paints. A pixel outside covers nothing.
    setMask(m_maskRegion.isEmpty() ? QRegion(-1, -1, 1, 1) : m_maskRegion);
    // Pixels the previous shape covered and the new one does not are handed back to the widgets
    // beneath.
    repaintVacated(before - m_maskRegion);
}

void LineWidget::repaintVacated(const QRegion& vacated)
{
    QWidget* parent = parentWidget();
    if (vacated.isEmpty() || !parent || !isVisible())
        return;
    // The pixels the shape left are repainted by every widget beneath
    // them, the plot and the labels on it alike.
    const QRegion inParent = vacated.translated(pos());
    parent->update(inParent);
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w == this || w->isWindow() || !w->isVisible())
            continue;
        const QRegion own = inParent.translated(-w->pos()) & w->rect();
        if (!own.isEmpty())
            w->update(own);
    }
}

QPointF LineWidget::headOffset() const
{
    // Points from p2 toward p1 with a length of 1.4 line widths. For width 3 and p1 directly right
    // of p2 this is (4.2, 0), and drawnEnds moves each headed end 4 pixels inward after
    // truncation.
    const double theta = std::atan2(double(m_p1.y() - m_p2.y()), double(m_p1.x() - m_p2.x()));
    const double D = 1.4 * m_lineWidth;
    return QPointF(D * std::cos(theta), D * std::sin(theta));
}

std::pair<QPoint, QPoint> LineWidget::drawnEnds() const
{
    // Ends with a head are pulled back so the line stops inside the head.
    const QPointF offset = headOffset();
    QPoint a = m_p1, b = m_p2;
    if (m_headAtP1)
        a = QPoint(toInt(a.x() - offset.x()), toInt(a.y() - offset.y()));
    if (m_headAtP2)
        b = QPoint(toInt(b.x() + offset.x()), toInt(b.y() + offset.y()));
    return {a, b};
}

QRect LineWidget::defaultLabelRect() const
{
    const QFontMetrics fm(font());
    const auto [a, b] = drawnEnds();
    // Integer halving: widths 3 and 2 both give 1.
    const int halfWidth = m_lineWidth / 2;
    int x = 0, y = 0, w = fm.horizontalAdvance(labelText()), h = fm.height();
    // Vertical marker: right of the b end and h+8 above it. Vertical difference: beside the
    // midpoint height. Horizontal marker: 8 right of b and just below the line. Horizontal
    // difference: centred under the midpoint. Free: centred on the midpoint, padded 10 by 8 to
    // suit the 4-pixel text inset and frame. Example: b.x=100, width 3 gives x=toInt(104.5)=104.
    if (m_orientation == 0 && !m_isDifference) {
        x = toInt(b.x() + halfWidth + 3.5);
        y = b.y() - h - 8;
    } else if (m_orientation == 0) {
        x = toInt(b.x() + halfWidth - 1.5);
        y = (a.y() + b.y()) / 2;
    } else if (m_orientation == 1 && !m_isDifference) {
        x = b.x() + 8;
        y = toInt(b.y() + halfWidth + 5.5);
        // Without room below the line (at the bottom of the view) the label
        // goes above it.
        if (!m_bounds.isEmpty() && y + h - 1 > m_bounds.bottom())
            y = toInt(b.y() - halfWidth - 5.5) - h;
    } else if (m_orientation == 1) {
        x = (a.x() + b.x()) / 2 - w / 2 - 4;
        y = toInt(a.y() + halfWidth + 6.5);
    } else {
        x = (a.x() + b.x()) / 2 - w / 2 - 4;
        y = a.y() + 8;
        w += 10;
        h += 8;
    }
    return QRect(x, y, w, h);
}

QRect LineWidget::shownLabelRect() const
{
    QRect r = defaultLabelRect().translated(m_labelPlace + m_labelOffset);
    // Only vertical labels are pulled back. Example: bounds.right 499 and r.right 510 give excess
    // 14, so the label's right edge ends at 496.
    if (m_orientation == 0) {
        const int excess = r.right() - (m_bounds.right() - 3);
        if (excess > 0)
            r.translate(-excess, 0);
    }
    return r;
}

void LineWidget::drawShape(QPainter& p, bool maskPass)
{
    auto colour = [maskPass](const QColor& c) { return maskPass ? QColor(Qt::color1) : c; };
    p.setFont(font());
    p.setRenderHint(QPainter::Antialiasing, false);
    const QString text = labelText();
    const QFontMetrics fm(font());
    const int textHeight = fm.height();
    const int descent = fm.descent();

    // Cached in m_headOffset on every pass, the mask pass included.
    m_headOffset = headOffset();
    const auto [a, b] = drawnEnds();

    auto pen = [&](const QColor& c, int w) {
        QPen pn(colour(c), w);
        pn.setCapStyle(Qt::FlatCap);
        return pn;
    };
    p.setBrush(Qt::NoBrush);
    // Thick plain lines get a 70% darker outline at full width and a core 2 pixels narrower in the
    // true colour. The mask pass skips the core because the outline already covers it.
    if (m_isDifference || m_lineWidth < 3) {
        p.setPen(pen(m_color, m_lineWidth));
        p.drawLine(b, a);
    } else {
        const QColor dark(int(m_color.red() * 0.7), int(m_color.green() * 0.7), int(m_color.blue() * 0.7));
        p.setPen(pen(dark, m_lineWidth));
        p.drawLine(b, a);
        if (!maskPass) {
            p.setPen(pen(m_color, m_lineWidth - 2));
            p.drawLine(b, a);
        }
    }

    // The heads use the pen left by the line drawing and the brush set to NoBrush above.
    auto head = [&](const QPoint& from, const QPoint& tip) {
        const auto [c1, c2] = arrowHeadCorners(QPointF(from), QPointF(tip));
        const QPoint poly[3] = {QPoint(toInt(c1.x()), toInt(c1.y())), tip, QPoint(toInt(c2.x()), toInt(c2.y()))};
        p.drawPolygon(poly, 3);
    };
    if (m_headAtP1)
        head(b, a);
    if (m_headAtP2)
        head(a, b);

    const double g = lineAngle(a, b);
    if (m_hover) {
        const int hx = m_hoverPoint.x(), hy = m_hoverPoint.y();
        // Odd widths round up to even: width 3 gives m=4 and k=10, a 19 by 9 body centred on the
        // foot with 3 by 11 end caps, all rotated to the line's angle.
        const int m = m_lineWidth + (m_lineWidth % 2 != 0 ? 1 : 0);
        const int k = m + 6;
        p.save();
        p.translate(hx, hy);
        p.rotate(g);
        p.translate(-hx, -hy);
        p.setPen(QPen(colour(Qt::black), 0));
        p.setBrush(colour(Qt::darkGray));
        p.drawRect(hx - k, hy - k / 2, 2 * k - 1, k - 1);
        p.setBrush(colour(Qt::gray));
        p.drawRect(hx - k - 2, hy - k / 2 - 1, 3, m + 7);
        p.drawRect(hx + k, hy - k / 2 - 1, 3, m + 7);
        p.restore();
        p.setPen(QPen(colour(Qt::black), 0));
    }

    if (m_caption.isEmpty())
        return;
    // Saved here for mouseMoveEvent's label drag.
    m_labelRect = defaultLabelRect();
    QRect r = m_labelRect.translated(m_labelPlace + m_labelOffset);
    p.save();
    if (m_rotateText) {
        const QPoint c = r.center();
        p.translate(c);
        // Horizontal lines keep the text unrotated. Any other angle is turned by the line angle
        // plus a half turn about the label's centre.
        p.rotate(g == 0.0 ? 0.0 : g + 180.0);
        p.translate(-c);
    }
    if (m_orientation == 0)
        r = shownLabelRect();
    // The text colour is whatever pen is current: black after the grip, otherwise the line's last
    // pen colour.
    const QColor textColour = p.pen().color();
    // The white fill makes the whole label box part of the mask, so it can be grabbed anywhere.
    p.fillRect(r, colour(Qt::white));
    p.setPen(QPen(maskPass ? QColor(Qt::color1) : textColour, 0));
    if (m_orientation == 2)
        p.drawText(QPoint(r.left() + 4, r.top() + textHeight - descent + 3), text);
    else
        p.drawText(QPoint(r.left(), r.top() + r.height() - descent - 1), text);
    if (m_textFrame) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour(Qt::black), 1));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(QPen(colour(Qt::gray), 1));
        p.drawRect(r.adjusted(1, 1, -2, -2));
    }
    p.restore();
}

// ---------------------------------------------------------------------------
// MarkerWidget

MarkerWidget::MarkerWidget(int number, QWidget* parent) : LineWidget(number, parent) {}

void MarkerWidget::setDifferenceMarker(bool on)
{
    m_isDifference = on;
    // Turning the flag on leaves the caption as it was.
    if (!on)
        m_caption = QStringLiteral("M%1").arg(m_number);
}

void MarkerWidget::runMenu(const std::vector<std::pair<QString, int>>& entries, const QPoint& globalPos)
{
    QMenu menu(this);
    for (const auto& [text, id] : entries) {
        QAction* a = menu.addAction(text);
        a->setData(id);
        // Entry 12 is a toggle and shows the current state of m_showPosition.
        if (id == 12) {
            a->setCheckable(true);
            a->setChecked(m_showPosition);
        }
    }
    // Nothing is done when the menu is dismissed without a choice.
    if (QAction* chosen = kro::prompter().execMenu(&menu, globalPos))
        menuSelection(chosen->data().toInt());
}

void MarkerWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton && m_menuEnabled) {
        std::vector<std::pair<QString, int>> entries = {
            {tr("Show position"), 12}, {tr("Set position"), SET_POSITION}, {tr("Move to mean"), MOVE_TO_MEAN},
            {tr("Move to median"), MOVE_TO_MEDIAN}, {tr("Find peak"), FIND_PEAK}, {tr("Find min"), FIND_MIN},
        };
        // Vertical markers offer Find value, and the others offer Find rms in its place.
        if (m_orientation == 0)
            entries.emplace_back(tr("Find value"), FIND_VALUE);
        else
            entries.emplace_back(tr("Find rms"), FIND_RMS);
        entries.emplace_back(tr("Change color"), 10);
        entries.emplace_back(tr("Set weight"), 11);
        runMenu(entries, e->globalPosition().toPoint());
    }
    // For a right button this returns at once, so it only ends left-button drags.
    finishLeftRelease(e);
}

void MarkerWidget::menuSelection(int id)
{
    // Ids 0 to 9 are passed on as SearchType values for the owner to work out.
    if (id >= 0 && id <= 9) {
        Q_EMIT searchReq(m_number, static_cast<SearchType>(id));
    } else if (id == 10) {
        const auto c = kro::prompter().getColor(m_color, this, QString());
        // A cancelled or invalid colour leaves the marker unchanged.
        if (c && c->isValid()) {
            m_color = *c;
            refresh();
        }
    } else if (id == 11) {
        const auto w = kro::prompter().getInt(this, tr("Marker Weight"), tr("Enter the marker's line weight: "),
                                              m_lineWidth, 1, 30, 2);
        // With no value from the prompt the weight stays as it was.
        if (w) {
            m_lineWidth = *w;
            refresh();
        }
    } else if (id == 12) {
        m_showPosition = !m_showPosition;
        // Showing the value changes the label's width, so the mask is rebuilt before the immediate
        // repaint.
        updateMask();
        repaint();
    }
}

// ---------------------------------------------------------------------------
// MarkerDiffWidget

MarkerDiffWidget::MarkerDiffWidget(int number, QWidget* parent) : MarkerWidget(number, parent) {}

void MarkerDiffWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // Unlike MarkerWidget, this menu ignores m_menuEnabled and offers only colour and weight.
    if (e->button() == Qt::RightButton)
        runMenu({{MarkerWidget::tr("Change color"), 10}, {MarkerWidget::tr("Set weight"), 11}},
                e->globalPosition().toPoint());
    finishLeftRelease(e);
}

// ---------------------------------------------------------------------------
// ArrowWidget

ArrowWidget::ArrowWidget(int number, QWidget* parent) : LineWidget(number, parent) {}

// The id is ignored; any choice asks the owner to customize the arrow.
void ArrowWidget::menuSelection(int) { Q_EMIT customize(m_number); }

void ArrowWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        QMenu menu(this);
        menu.addAction(tr("Customize..."));
        // The single entry needs no id, so menuSelection gets 0.
        if (kro::prompter().execMenu(&menu, e->globalPosition().toPoint()))
            menuSelection(0);
    }
    finishLeftRelease(e);
}
