// Window geometry at start, the dock layout file and panel visibility.
#include "gui/krogui.h"

#include "core/settings.h"
#include "gui/windowgeometry.h"
#include "platform/tabwidgetex.h"

#include <algorithm>

#include <QAbstractButton>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QToolBox>

namespace {
// Version number of the saved dock arrangement.
constexpr int kLayoutVersion = 1;
} // namespace

QString KROGui::dockFilePath() { return getAppPath() + QStringLiteral("docksettings.ini"); }

void KROGui::restoreLayout(int width, int height)
{
    show();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    setGeometry(initialWindowGeometry(pos(), available, width, height));

    bool restored = false;
    const QString path = dockFilePath();
    if (QFileInfo(path).isFile()) {
        QSettings file(path, QSettings::IniFormat);
        const QByteArray state = QByteArray::fromBase64(file.value(QStringLiteral("state")).toByteArray());
        restored = !state.isEmpty() && restoreState(state, kLayoutVersion);
    }
    if (!restored) {
        // First start: the Curve Identifier (closed) to the right of the
        // Command Window, which keeps three quarters of its width.
        m_curveIdDock->setFloating(false);
        splitDockWidget(m_commandDock, m_curveIdDock, Qt::Horizontal);
        m_curveIdDock->hide();
        resizeDocks({m_commandDock}, {int(m_commandDock->width() * 0.75)}, Qt::Horizontal);
        resizeDocks({m_commandDock}, {std::max(120, this->height() / 4)}, Qt::Vertical);
        // The browser opens wide enough for its Name, Size, Type and Date
        // columns, but never over half the window.
        if (m_dirBrowserDock->widget())
            resizeDocks({m_dirBrowserDock},
                        {std::min(m_dirBrowserDock->sizeHint().width(), this->width() / 2)}, Qt::Horizontal);
    }
    // Panels whose content does not exist stay closed whatever was saved.
    if (!m_dirBrowserDock->widget())
        m_dirBrowserDock->hide();
    rememberDockVisibility();
    // Once the window is laid out, the toolbox gets the room its titles need.
    QTimer::singleShot(0, this, &KROGui::fitToolboxTitles);
}

void KROGui::fitToolboxTitles()
{
    if (!m_toolsetsDock || !m_toolbox || m_toolsetsDock->isHidden() || m_toolsetsDock->isFloating())
        return;
    if (layout())
        layout()->activate();
    const QList<QAbstractButton*> titles =
        m_toolbox->findChildren<QAbstractButton*>(QStringLiteral("qt_toolbox_toolboxbutton"));
    if (titles.isEmpty())
        return;
    // A title button draws its icon and text after a margin and keeps about
    // 30 pixels at its right end; the current title is drawn in bold.
    const int icon = m_toolbox->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_toolbox);
    int titleWidth = 0;
    for (const QAbstractButton* title : titles) {
        QFont bold = title->font();
        bold.setBold(true);
        titleWidth = std::max(titleWidth, QFontMetrics(bold).horizontalAdvance(title->text()) + icon + 50);
    }
    // Around the titles: the dock's frame and room for the toolbox's
    // scroll bar, whether it shows now or later.
    const auto* area = qobject_cast<const QScrollArea*>(m_toolsetsDock->widget());
    const int scrollBar = area && !area->verticalScrollBar()->isVisible()
                              ? m_toolbox->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_toolbox)
                              : 0;
    const int needed = titleWidth + (m_toolsetsDock->width() - titles.front()->width()) + scrollBar;
    // Up to half the window, and never more than the plots and a docked
    // directory browser leave (the plots keep a quarter of the window, or
    // the least they can show).
    const int plots = std::max(width() / 4, centralWidget() ? centralWidget()->minimumSizeHint().width() : 0);
    const int separators = 2 * style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    int room = width() - plots - separators;
    if (m_dirBrowserDock && !m_dirBrowserDock->isHidden() && !m_dirBrowserDock->isFloating())
        room -= m_dirBrowserDock->width();
    const int target = std::min({needed, width() / 2, room});
    if (m_toolsetsDock->width() < target) {
        resizeDocks({m_toolsetsDock}, {target}, Qt::Horizontal);
        if (layout())
            layout()->activate();
    }
}

void KROGui::recordLayout() { m_layoutAtClose = saveState(kLayoutVersion); }

bool KROGui::writeLayout() const
{
    const QByteArray state = m_layoutAtClose.isEmpty() ? saveState(kLayoutVersion) : m_layoutAtClose;
    QSettings file(dockFilePath(), QSettings::IniFormat);
    file.setValue(QStringLiteral("state"), QString::fromLatin1(state.toBase64()));
    file.sync();
    return file.status() == QSettings::NoError;
}

void KROGui::rememberDockVisibility()
{
    for (auto& [widget, shown] : m_dockVisibility)
        shown = widget->isHidden() ? 0 : 1;
}

void KROGui::hideAllDockables()
{
    rememberDockVisibility();
    for (auto& [widget, shown] : m_dockVisibility)
        widget->hide();
}

void KROGui::unhideDockables()
{
    for (auto& [widget, shown] : m_dockVisibility)
        widget->setVisible(shown == 1);
}
