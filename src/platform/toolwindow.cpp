/*
 * Helpers for the program's small top-level windows: a builder for the bottom button row, fitting
 * a window's geometry to its screen, and a stay-on-top toggle. windowRoom gives the screen's
 * usable rectangle less the window frame, fitIntoRoom clamps a rectangle into it, and keepOnScreen
 * applies both to a window. ScreenFit, used as an application event filter, calls keepOnScreen on
 * a window's first Show and on later resizes the program makes. A dynamic property on the window
 * marks that the first-show placement has run.
 */
#include "platform/toolwindow.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QScreen>
#include <QStyle>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVariant>

namespace kro {

PrintDismissRow makePrintDismissRow(QWidget* window, const QString& dismissText, QWidget* leading)
{
    PrintDismissRow row;
    row.layout = new QHBoxLayout;
    // The buttons and the box are parented to the window, but the layout has no parent; the caller
    // must add it to a layout or widget, which then owns it.
    row.print = new QPushButton(QObject::tr("Print"), window);
    row.dismiss = new QPushButton(dismissText, window);
    row.stayOnTop = new QCheckBox(QObject::tr("Stay on top"), window);
    for (QPushButton* b : {row.print, row.dismiss}) {
        b->setFixedWidth(100);
        b->setMaximumHeight(24);
    }
    row.stayOnTop->setMaximumHeight(24);
    if (leading)
        row.layout->addWidget(leading);
    row.layout->addStretch();
    row.layout->addWidget(row.print);
    row.layout->addWidget(row.dismiss);
    row.layout->addStretch();
    row.layout->addWidget(row.stayOnTop);
    return row;
}

QRect windowRoom(const QWidget* near)
{
    const QScreen* screen = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(0, 0, 1024, 768);
    QRect room = screen->availableGeometry();
    // A title bar above the window and a border around it; where the frame
    // cannot be measured yet, a title bar's height.
    int above = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    int side = 0;
    // The frame is measured only on a visible window whose frame geometry differs from its
    // geometry. Example: a geometry top of 130 with a frame top of 100 gives 30 above; a left of
    // 12 with a frame left of 8 gives 4. The room then shrinks by 30 at the top and by 4 at the
    // left, right and bottom.
    if (near && near->isWindow() && near->isVisible() && near->frameGeometry() != near->geometry()) {
        above = near->geometry().top() - near->frameGeometry().top();
        side = near->geometry().left() - near->frameGeometry().left();
    }
    return room.adjusted(side, above, -side, -side);
}

QRect fitIntoRoom(const QRect& room, QPoint at, QSize size)
{
    // The size is capped first so the clamp bounds stay ordered, as std::clamp needs low <= high.
    // Example: with a room from 0 to 1919, a width of 800 and an x of 1500, the upper bound is
    // 1920 - 800 = 1120, so x becomes 1120.
    size = size.boundedTo(room.size());
    at.setX(std::clamp(at.x(), room.left(), room.right() + 1 - size.width()));
    at.setY(std::clamp(at.y(), room.top(), room.bottom() + 1 - size.height()));
    return QRect(at, size);
}

void keepOnScreen(QWidget* window, bool showing)
{
    const QWidget* opener = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QRect room = windowRoom(opener);
    QRect place = window->geometry();
    // A window about to show that the program did not place is placed by the
    // system, centred over its opener.
    if (showing && !window->testAttribute(Qt::WA_Moved)) {
        // The window is centred on its opener's geometry, or on the room when it has no opener.
        const QPoint centre = opener ? opener->geometry().center() : room.center();
        place.moveCenter(centre);
    }
    if (room.contains(place))
        return;
    // The size is capped to the room and kept at least at the window's minimum size.
    const QSize size = place.size().boundedTo(room.size()).expandedTo(window->minimumSize());
    window->setGeometry(fitIntoRoom(room, place.topLeft(), size));
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    // A window's first showing, and sizes the program gives it while it
    // shows (the user's own resizing is spontaneous).
    const QEvent::Type type = event->type();
    // The filter's parent, the main window, is skipped. Only top-level Window and Dialog types are
    // handled, so popups, tool tips and child widgets pass straight through.
    if ((type == QEvent::Show || (type == QEvent::Resize && !event->spontaneous())) && watched->isWidgetType() &&
        watched != parent()) {
        auto* window = static_cast<QWidget*>(watched);
        const Qt::WindowType kind = window->windowType();
        if (window->isWindow() && (kind == Qt::Window || kind == Qt::Dialog)) {
            // The property outlives hide and show, so only the very first Show places the window.
            // Resizes count only after that first Show and while the window is visible.
            const bool first = !window->property("kroKeptOnScreen").toBool();
            if (type == QEvent::Show && first) {
                window->setProperty("kroKeptOnScreen", true);
                keepOnScreen(window, true);
            } else if (type == QEvent::Resize && !first && window->isVisible()) {
                keepOnScreen(window, false);
            }
        }
    }
    // The event is never consumed; it continues to its target.
    return QObject::eventFilter(watched, event);
}

void toggleStaysOnTop(QWidget* window)
{
    const QPoint at = window->pos();
    // Changing a window flag hides the window, so the old position is restored and the window is
    // shown again.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, !(window->windowFlags() & Qt::WindowStaysOnTopHint));
    window->move(at);
    window->show();
}

} // namespace kro
