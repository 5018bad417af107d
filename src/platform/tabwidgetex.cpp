/*
 * Builds a tab widget whose top-right corner holds New and Close tool buttons and whose tab bar
 * paints its tabs itself. TabWidgetEx installs a TabBarEx and a TabControls in its constructor and
 * re-emits the buttons' clicks as its own newClicked and closeClicked. The corner buttons follow
 * the tab count: tabInserted shows them again while the bar is shown, and the bar's
 * tabRemovedCount signal reaches on_tabRemoved, which hides them once no tab is left. TabBarEx
 * draws each tab's shape through the style, fills the current tab with its fill colour, then draws
 * the icon and text into labelRect.
 */
#include "platform/tabwidgetex.h"

#include <QFile>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolButton>

namespace {

// A named image of the program's image collection at 12 x 12 pixels; a drawn
// plus sign or cross when the collection has none.
QIcon cornerIcon(const QString& name, bool plus)
{
    // Images are looked up in the resources; a missing file falls through to a transparent 12 x 12
    // pixmap drawn here.
    const QString path = QStringLiteral(":/images/") + name;
    if (QFile::exists(path))
        return QIcon(QPixmap(path).scaled(12, 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    if (plus) {
        // With a 2-pixel pen on the 12-pixel square, the plus runs from 2 to 10 through the centre
        // 6 on both axes, and the cross runs corner to corner from 3 to 9.
        p.drawLine(QPointF(6, 2), QPointF(6, 10));
        p.drawLine(QPointF(2, 6), QPointF(10, 6));
    } else {
        p.drawLine(QPointF(3, 3), QPointF(9, 9));
        p.drawLine(QPointF(9, 3), QPointF(3, 9));
    }
    return QIcon(pm);
}

} // namespace

TabControls::TabControls(QWidget* parent, int spacing) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Both buttons are children of this widget, so Qt deletes them with it; autoRaise keeps them
    // flat until the cursor is over them.
    m_new = new QToolButton(this);
    m_new->setIcon(cornerIcon(QStringLiteral("add.png"), true));
    m_new->setIconSize(QSize(12, 12));
    m_new->setToolTip(tr("New Tab"));
    m_new->setAutoRaise(true);
    connect(m_new, &QToolButton::clicked, this, &TabControls::newClicked);
    m_close = new QToolButton(this);
    m_close->setIcon(cornerIcon(QStringLiteral("close.png"), false));
    m_close->setIconSize(QSize(12, 12));
    m_close->setToolTip(tr("Close Tab"));
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, &TabControls::closeClicked);
    layout->addWidget(m_new);
    layout->addWidget(m_close);
    // The caller's spacing keeps the buttons that many pixels away from the right end of the
    // corner widget.
    layout->addSpacing(spacing);
    setFixedHeight(20);
}

TabBarEx::TabBarEx(QTabWidget* parent, const QColor& fill) : QTabBar(parent), m_fillColor(fill) {}

// Walks the label once. "R&&D" gives "R&D" because the second '&' is appended and then skipped.
// "&File" gives "File". A lone '&' at the end is dropped because no character follows it.
QString TabBarEx::shownText(const QString& label)
{
    QString shown;
    shown.reserve(label.size());
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label.at(i) == QLatin1Char('&')) {
            if (i + 1 < label.size() && label.at(i + 1) == QLatin1Char('&')) {
                shown += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        shown += label.at(i);
    }
    return shown;
}

QRect TabBarEx::labelRect(int index) const
{
    const QRect tab = tabRect(index);
    if (m_iconOnly)
        return tab;
    const QFontMetrics fm(font());
    const QIcon icon = tabIcon(index);
    // The width is the shown text plus 4 pixels, plus the icon width and another 4 when there is
    // an icon. The height is the text height plus 4, raised to the icon height when that is
    // taller. Example: text 40 wide and 14 high with a 16 x 16 icon gives 44 + 20 = 64 by max(18,
    // 16) = 18. Measuring shownText keeps the '&' marks from adding width.
    int w = fm.horizontalAdvance(shownText(tabText(index))) + 4;
    int h = fm.height() + 4;
    if (!icon.isNull()) {
        w += iconSize().width() + 4;
        h = std::max(h, iconSize().height());
    }
    QRect r(0, 0, w, h);
    r.moveCenter(tab.center());
    r.translate(-3, 0);
    return r;
}

void TabBarEx::tabRemoved(int index)
{
    // The base class runs first, so count() already leaves out the removed tab; removing the last
    // tab reports 0.
    QTabBar::tabRemoved(index);
    Q_EMIT tabRemovedCount(count());
}

void TabBarEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Only a press over a tab emits tabRightClicked, since tabAt gives -1 elsewhere. The press
        // still goes on to QTabBar afterwards.
        const int index = tabAt(event->position().toPoint());
        if (index >= 0)
            Q_EMIT tabRightClicked(index);
    }
    QTabBar::mousePressEvent(event);
}

void TabBarEx::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    // On each repaint, the cursor position mapped into the bar decides which tab is drawn with
    // State_MouseOver.
    const QPoint mouse = mapFromGlobal(QCursor::pos());
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        const bool selected = i == currentIndex();
        if (opt.rect.contains(mouse))
            opt.state |= QStyle::State_MouseOver;
        painter.drawControl(QStyle::CE_TabBarTabShape, opt);
        if (selected && !m_iconOnly) {
            const QRect r = opt.rect;
            // Only the current tab in text mode is filled, inset 2 pixels at the top and left and
            // 1 at the right. The label is painted after the fill, so it stays visible.
            painter.fillRect(QRect(r.x() + 2, r.y() + 2, r.width() - 3, r.height() - 2), m_fillColor);
        }
        // Here hasFocus means the tab is the current one, not that it has keyboard focus.
        paintLabel(painter, i, labelRect(i), i == currentIndex());
    }
}

void TabBarEx::paintLabel(QPainter& painter, int index, const QRect& rect, bool hasFocus)
{
    const bool enabled = isEnabled() && isTabEnabled(index);
    QRect textRect = rect;
    const QIcon icon = tabIcon(index);
    if (!icon.isNull()) {
        // The icon mode is Disabled when the bar or the tab is disabled, Active for the current
        // tab, and Normal otherwise.
        const QIcon::Mode mode = !enabled ? QIcon::Disabled : hasFocus ? QIcon::Active : QIcon::Normal;
        const QPixmap pm = icon.pixmap(iconSize(), mode);
        // The device-independent size keeps the placement in logical pixels when the pixmap holds
        // more device pixels on a high-DPI screen.
        const QSize size = pm.deviceIndependentSize().toSize();
        QPoint at;
        if (m_iconOnly) {
            at = rect.center() - QPoint(size.width() / 2, size.height() / 2);
        } else {
            // Tabs that are not current take the style's tab shift, so the icon moves with the
            // shape the style drew; the current tab is not shifted.
            const int shiftX = hasFocus ? 0 : style()->pixelMetric(QStyle::PM_TabBarTabShiftHorizontal, nullptr, this);
            const int shiftY = hasFocus ? 0 : style()->pixelMetric(QStyle::PM_TabBarTabShiftVertical, nullptr, this);
            at = QPoint(rect.left() + shiftX + 2, rect.center().y() - size.height() / 2 + shiftY);
        }
        painter.drawPixmap(at, pm);
        // With an icon, the text starts 4 pixels after the icon and sits 2 pixels lower.
        textRect.setLeft(rect.left() + size.width() + 4);
        textRect.translate(0, 2);
    }
    if (m_iconOnly)
        return;
    painter.setPen(enabled ? m_labelColor : palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.setFont(font());
    // TextShowMnemonic turns "&&" into one '&' and draws a single '&' as an underline, in line
    // with shownText, which labelRect measures.
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, tabText(index));
}

TabWidgetEx::TabWidgetEx(QWidget* parent, int spacing) : QTabWidget(parent)
{
    // The fill colour is taken once here, from the parent's window colour or this widget's own
    // when there is no parent. Later palette changes do not reach m_fillColor.
    const QColor background = (parent ? parent->palette() : palette()).color(QPalette::Window);
    m_tabBar = new TabBarEx(this, background);
    // The tab bar is replaced in the constructor, before any tab exists, because setTabBar must be
    // called before tabs are added.
    setTabBar(m_tabBar);
    m_controls = new TabControls(this, spacing);
    connect(m_controls, &TabControls::newClicked, this, &TabWidgetEx::newClicked);
    connect(m_controls, &TabControls::closeClicked, this, &TabWidgetEx::closeClicked);
    connect(m_tabBar, &TabBarEx::tabRemovedCount, this, &TabWidgetEx::on_tabRemoved);
    setCornerWidget(m_controls, Qt::TopRightCorner);
}

std::string TabWidgetEx::currentLabel() const
{
    if (currentIndex() < 0)
        return std::string();
    // toLatin1 turns characters outside Latin-1 into '?'.
    return tabText(currentIndex()).toLatin1().toStdString();
}

void TabWidgetEx::showTabBar(bool show)
{
    m_tabBar->setVisible(show);
    // The bar takes the focus for the whole widget: hidden, it cannot, and
    // Tab would stop at it for ever.
    m_tabBar->setFocusPolicy(show ? Qt::TabFocus : Qt::NoFocus);
    // The New and Close buttons stand in the bar's row: without the bar
    // they sat unseen under the next widget, and Tab stopped at them.
    m_barShown = show;
    // The buttons show only while the bar is shown and a tab exists; m_barShown lets tabInserted
    // respect a hidden bar later.
    m_controls->setVisible(show && count() > 0);
}

void TabWidgetEx::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    // isHidden reads the explicit hide flag, so the buttons come back only after an earlier hide,
    // and only while the bar is shown.
    if (m_controls->isHidden() && m_barShown)
        m_controls->show();
}

void TabWidgetEx::on_tabRemoved(int tabsLeft)
{
    // Only hiding happens here; showing again is left to tabInserted.
    if (tabsLeft == 0)
        m_controls->hide();
}
