// Window geometry at start, the dock layout file and panel visibility.
#include "gui/krogui.h"

#include "base/dirbrowser.h"
#include "core/ownfiles.h"
#include "core/savefile.h"
#include "core/settings.h"
#include "gui/windowgeometry.h"
#include "platform/tabwidgetex.h"

#include <algorithm>

#include <QAbstractButton>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QStatusBar>
#include <QToolBar>
#include <QToolBox>

namespace {
// Version number of the saved dock arrangement.
constexpr int kLayoutVersion = 1;
} // namespace

QString KROGui::dockFilePath() { return kro::appFilePath(QStringLiteral("docksettings.ini")); }

void KROGui::restoreLayout(int width, int height)
{
    // The toolkit's parser of a saved arrangement is given only the bytes
    // this program wrote (their check matches), and never again after a
    // start that did not get past it; any other file is kept aside, said
    // once, and the window starts with its default layout.
    bool restored = false;
    const QString path = dockFilePath();
    // A chain of links that reaches no file is not read, and is said as
    // the other files of the program's own say it.
    const kro::OwnFileUse use = path.isEmpty() ? kro::OwnFileUse() : kro::ownFileUse(path);
    kro::StoredState saved = path.isEmpty() || !use.reached ? kro::StoredState() : kro::readStoredState(path);

    show();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Without a size asked for, the window has the size its docks were
    // arranged in when they were saved: they come back as they were.
    if ((width < 1 || height < 1) && saved.problem.isEmpty() && saved.windowSize.isValid()) {
        width = saved.windowSize.width();
        height = saved.windowSize.height();
    }
    setGeometry(initialWindowGeometry(pos(), available, width, height));

    if (saved.exists && saved.problem.isEmpty()) {
        const kro::RestoreMark mark(path);
        if (mark.leftBehind()) {
            saved.problem = tr("the last start that restored it ended while doing so");
        } else {
            restored = restoreState(saved.state, kLayoutVersion);
            // (The docks are laid out as the state says before the mark goes.)
            if (layout())
                layout()->activate();
            if (!restored)
                saved.problem = tr("it was saved for another version of the layout");
        }
    }
    // No folder for it, or no file of the program's own there: the layout
    // is not written at the end either.
    m_keepLayoutFile = path.isEmpty() || !saved.standsThere.isEmpty();
    if (!saved.standsThere.isEmpty()) {
        sayOwnFileNotice(tr("Warning: The saved layout in %1 could not be used (%2).\nThe window has its default layout and leaves "
               "the file as it is.")
                .arg(path, saved.problem));
    } else if (!saved.problem.isEmpty()) {
        QString why;
        const QString aside = kro::keepFileAside(path, &why);
        // A file that could not be moved is not overwritten at the end either.
        m_keepLayoutFile = aside.isEmpty();
        sayOwnFileNotice(aside.isEmpty() ? tr("Warning: The saved layout in %1 could not be used (%2).\nThe window has its default "
                                 "layout; the file could not be kept aside (%3), and is left as it is.")
                                  .arg(path, saved.problem, why)
                            : tr("Warning: The saved layout in %1 could not be used (%2).\nThe window has its default "
                                 "layout; the file was kept as\n%3")
                                  .arg(path, saved.problem, aside));
    } else if (const QString problem = use.problem(); !problem.isEmpty()) {
        // Read where it can be, and left as it is: a link that reaches no
        // file, or a file this user may not write.
        m_keepLayoutFile = true;
        sayOwnFileNotice(tr("Warning: The saved layout in %1 %2.\nThe window leaves the file as it is; its layout at its end is not "
               "kept.")
                .arg(path, problem));
    }
    if (!restored) {
        // First start: the Curve Identifier (closed) to the right of the
        // Command Window, which keeps three quarters of its width.
        m_curveIdDock->setFloating(false);
        splitDockWidget(m_commandDock, m_curveIdDock, Qt::Horizontal);
        m_curveIdDock->hide();
        resizeDocks({m_commandDock}, {int(m_commandDock->width() * 0.75)}, Qt::Horizontal);
        resizeDocks({m_commandDock}, {std::max(120, this->height() / 4)}, Qt::Vertical);
    }
    // Panels whose content does not exist stay closed whatever was saved.
    if (!m_dirBrowserDock->widget())
        m_dirBrowserDock->hide();
    rememberDockVisibility();
    m_layoutRestored = restored;
    QTimer::singleShot(0, this, &KROGui::settleSideDocks);
}

void KROGui::settleSideDocks()
{
    if (m_trackDockWidths)
        return;
    // Once the window is laid out, the side docks get their widths: at
    // first start the toolbox the room its titles need and the browser what
    // is left of half the window; a saved arrangement keeps its own. These
    // are the widths they come back to after the window was smaller.
    // (A window that ends before its first pass, such as a start whose
    // script quits at once, gets them here.)
    if (!m_layoutRestored)
        fitSideDocks(true);
    rememberSideDockWidths();
    m_settledWidth = width();
    m_trackDockWidths = true;
}

int KROGui::toolboxTitlesWidth() const
{
    if (!m_toolsetsDock || !m_toolbox)
        return 0;
    const QList<QAbstractButton*> titles =
        m_toolbox->findChildren<QAbstractButton*>(QStringLiteral("qt_toolbox_toolboxbutton"));
    if (titles.isEmpty())
        return 0;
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
    return titleWidth + (m_toolsetsDock->width() - titles.front()->width()) + scrollBar;
}

int KROGui::readableDockWidth(QDockWidget* dock) const
{
    const auto kept = m_sideDockWidths.find(dock);
    if (kept != m_sideDockWidths.end())
        return kept->second;
    if (dock == m_toolsetsDock)
        return toolboxTitlesWidth();
    // The browser wide enough for its Name, Size, Type and Date columns.
    return dock->sizeHint().width();
}

void KROGui::fitSideDocks(bool firstStart)
{
    if (layout())
        layout()->activate();
    // The docks beside the plots, one per column: the toolbox's titles come
    // first (a cut title cannot be read), the browser scrolls its columns.
    std::vector<std::pair<QDockWidget*, int>> columns;
    for (QDockWidget* dock : {m_toolsetsDock, m_dirBrowserDock}) {
        if (!dock || !dock->widget() || dock->isHidden() || dock->isFloating())
            continue;
        const Qt::DockWidgetArea area = dockWidgetArea(dock);
        if (area != Qt::LeftDockWidgetArea && area != Qt::RightDockWidgetArea)
            continue;
        const auto same = std::find_if(columns.begin(), columns.end(),
                                       [&](const auto& c) { return dockWidgetArea(c.first) == area; });
        const int wanted = readableDockWidth(dock);
        if (same == columns.end())
            columns.emplace_back(dock, wanted);
        else
            same->second = std::max(same->second, wanted);
    }
    if (columns.empty())
        return;
    // The plots keep at least half the window (or the least they can show).
    const int plots = std::max(width() - width() / 2, centralWidget() ? centralWidget()->minimumSizeHint().width() : 0);
    const int separators =
        int(columns.size()) * style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    int room = width() - plots - separators;
    QList<QDockWidget*> docks;
    QList<int> widths;
    for (const auto& [dock, wanted] : columns) {
        const int least = dock->minimumSizeHint().width();
        const int target = std::max(least, std::min(wanted, room));
        room -= target;
        // After a resize a dock only grows back: the plots keep what the
        // user gave them.
        if (firstStart ? dock->width() != target : dock->width() < target) {
            docks << dock;
            widths << target;
        }
    }
    if (docks.isEmpty())
        return;
    m_fittingDocks = true;
    resizeDocks(docks, widths, Qt::Horizontal);
    if (layout())
        layout()->activate();
    m_fittingDocks = false;
}

void KROGui::rememberSideDockWidths()
{
    for (QDockWidget* dock : {m_toolsetsDock, m_dirBrowserDock})
        if (dock && dock->widget() && dock->isVisible() && !dock->isFloating())
            m_sideDockWidths[dock] = dock->width();
}

void KROGui::recordLayout()
{
    settleSideDocks();
    m_layoutAtClose = saveState(kLayoutVersion);
    m_sizeAtClose = normalSize();
}

QSize KROGui::normalSize() const
{
    // (Full screen, from F1, or maximized: the size it comes back to.)
    return isFullScreen() || isMaximized() ? normalGeometry().size() : size();
}

bool KROGui::writeLayout(QString* error) const
{
    const QByteArray state = m_layoutAtClose.isEmpty() ? saveState(kLayoutVersion) : m_layoutAtClose;
    return kro::writeStoredState(dockFilePath(), state, error,
                                 m_layoutAtClose.isEmpty() ? normalSize() : m_sizeAtClose);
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

void KROGui::closeBrowserDock()
{
    // The browser hid itself (Escape): an empty dock would stay as a stub.
    if (!m_dirBrowserDock || m_dirBrowserDock->widget() != m_dirBrowser || m_dirBrowserDock->isHidden())
        return;
    m_browserDockWidth = m_dirBrowserDock->width();
    m_dirBrowserDock->hide();
    m_dirBrowser->show();
}

void KROGui::reopenBrowserDock()
{
    const int width = std::exchange(m_browserDockWidth, 0);
    if (width <= 0 || !m_dirBrowserDock || m_dirBrowserDock->isHidden() || m_dirBrowserDock->isFloating())
        return;
    m_dirBrowser->show();
    resizeDocks({m_dirBrowserDock}, {width}, Qt::Horizontal);
}
