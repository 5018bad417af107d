/*
 * Gives a list view and a detail (tree) view of a DirBrowser the same file behaviour: in-place
 * rename, jumping by first letter, dragging entries out and taking drops in. Each view owns a
 * FileViewCore and forwards its mouse, key and drag events to it. Mouse handlers get the view's
 * base-class handler as a callback, so the core decides whether and when the default handling
 * runs. Renaming goes through a framed RenameEdit laid over the viewport. During a drag, resting
 * on a folder opens it through a 750 ms timer. Drops are checked entry by entry, and any refusal
 * text goes to the browser's status line.
 */
#include "base/fileviews.h"

#include "base/dirbrowser.h"
#include "base/direntrymodel.h"
#include "base/localfsoperator.h"
#include "platform/ftpclient.h"

#include <QApplication>
#include <QDateTime>
#include <QStyle>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------
// RenameEdit

RenameEdit::RenameEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("qt_rename_edit"));
    connect(this, &QLineEdit::returnPressed, this, &RenameEdit::slotReturnPressed);
}

void RenameEdit::slotReturnPressed()
{
    // The flag is set before the signal so that the focus-out which may follow does not emit
    // doRename again.
    m_renameRequested = true;
    Q_EMIT doRename();
}

void RenameEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        Q_EMIT cancelRename();
    else
        QLineEdit::keyPressEvent(event);
    // Every key is accepted, Escape included, so none passes on to the view under the editor.
    event->accept();
}

void RenameEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Return has renamed already: the focus leaving afterwards must not
    // rename a second time.
    if (m_renameRequested)
        m_renameRequested = false;
    else
        Q_EMIT doRename();
}

// ---------------------------------------------------------------------------
// FileViewCore

FileViewCore::DragRunner& FileViewCore::dragRunner()
{
    // A function-local static returned by reference, so the runner can be replaced. The default
    // one runs the drag with Copy as the default action; exec does not return until the drag ends.
    static DragRunner runner = [](QDrag* drag, Qt::DropActions actions) { drag->exec(actions, Qt::CopyAction); };
    return runner;
}

// The core is a child of the view, so it is destroyed with the view.
FileViewCore::FileViewCore(QAbstractItemView* view, DirBrowser* browser, bool detail)
    : QObject(view), m_view(view), m_browser(browser), m_detail(detail)
{
    m_renameTimer = new QTimer(this);
    // Single-shot: one slow second click starts at most one rename.
    m_renameTimer->setSingleShot(true);
    m_changeDirTimer = new QTimer(this);

    // The box is a child of the viewport because beginRename places it with visualRect, which is
    // in viewport coordinates.
    m_box = new QFrame(view->viewport());
    m_box->setObjectName(QStringLiteral("qt_vbox"));
    m_box->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_box->setLineWidth(1);
    m_box->setBackgroundRole(QPalette::Base);
    m_box->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(m_box);
    layout->setContentsMargins(1, 1, 1, 1);
    m_edit = new RenameEdit(m_box);
    m_edit->setFixedHeight(m_edit->sizeHint().height());
    layout->addWidget(m_edit);
    m_box->hide();

    connect(m_edit, &RenameEdit::doRename, this, &FileViewCore::rename);
    connect(m_edit, &RenameEdit::cancelRename, this, &FileViewCore::cancelRename);
    connect(m_renameTimer, &QTimer::timeout, this, &FileViewCore::doubleClickTimeout);
    connect(m_changeDirTimer, &QTimer::timeout, this, &FileViewCore::changeDirDuringDrag);
    // Scrolling moves entries under a resting drag pointer, so contentsMoved drops the pending
    // drop target.
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &FileViewCore::contentsMoved);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &FileViewCore::contentsMoved);
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    // The original focus proxy is saved so cancelRename can restore it after a rename.
    m_viewportProxy = view->viewport()->focusProxy();
}

QWidget* FileViewCore::editorBox() const { return m_box; }

QString FileViewCore::nameOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return QString();
    // Only the row is used; any column of a row gives the same entry.
    return m_browser->model()->item(index.row()).info.name;
}

bool FileViewCore::isDirectoryAt(const QModelIndex& index) const
{
    return index.isValid() && m_browser->entryInfo(nameOf(index)).isDir;
}

int FileViewCore::nameColumnWidth(const QModelIndex& index) const
{
    // In the detail view the name takes the whole first column; in the list view it takes the
    // item's own cell.
    if (m_detail)
        return static_cast<QTreeView*>(m_view)->columnWidth(0);
    return m_view->visualRect(index).width();
}

void FileViewCore::beginRename(bool check)
{
    const QModelIndex current = m_view->currentIndex();
    // With check set (the timer path), the rename starts only if the current row is still the one
    // the slow second click picked.
    if (check && (!m_renameCandidate.isValid() || m_renameCandidate.row() != current.row()))
        return;
    if (!current.isValid())
        return;
    const QModelIndex name = current.siblingAtColumn(0);
    m_view->selectionModel()->select(name, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QRect r = m_view->visualRect(name);
    const QPixmap picture = m_browser->model()->picture(name.row());
    // The editor starts after the entry's picture, or 16 pixels in when there is none.
    const int b = picture.isNull() ? 16 : picture.width();
    const int h = std::max(m_edit->height() + 2, r.height());
    // For example, with a name cell at (0, 40) of width 200 and height 20, a picture 16 wide and
    // an editor 22 high: h = 24, top = 40 + 10 - 12 = 38, width = 200 - 16 + 6 = 190 in the detail
    // view.
    m_box->setGeometry(r.left() + b, r.top() + r.height() / 2 - h / 2, nameColumnWidth(name) - b + 6, h);
    m_edit->setText(nameOf(name));
    m_edit->selectAll();
    m_edit->setFrame(false);
    m_box->show();
    m_box->raise();
    m_edit->setFocus();
    // While renaming, focus given to the viewport goes to the editor instead.
    m_view->viewport()->setFocusProxy(m_edit);
    m_renaming = true;
}

void FileViewCore::cancelRename()
{
    // Not renaming any more before the editor loses the focus, so that the
    // loss does not rename.
    const bool editorHadFocus = m_edit->hasFocus();
    m_renaming = false;
    m_renameCandidate = QPersistentModelIndex();
    m_view->viewport()->setFocusProxy(m_viewportProxy);
    m_box->hide();
    m_view->viewport()->update();
    if (editorHadFocus)
        m_view->viewport()->setFocus();
}

void FileViewCore::rename()
{
    // Hiding the box in cancelRename makes the editor emit doRename on focus-out. This guard, with
    // m_renaming already false, turns that into a no-op.
    if (!m_renaming)
        return;
    const QModelIndex current = m_view->currentIndex();
    const QString oldName = nameOf(current);
    const QString newName = m_edit->text();
    // An empty or unchanged name only closes the editor.
    if (current.isValid() && !newName.isEmpty() && newName != oldName)
        m_browser->fileOperator()->rename(oldName, newName);
    cancelRename();
}

void FileViewCore::doubleClickTimeout()
{
    // The double-click interval passed with no double click and no move, so this was a slow second
    // click.
    beginRename(true);
    m_renameTimer->stop();
}

void FileViewCore::mousePress(QMouseEvent* event, const std::function<void()>& base)
{
    m_pressPos = event->position().toPoint();
    m_mousePressed = false;
    const bool wasRenaming = m_renaming;
    // A press closes any open editor without renaming, because cancelRename clears m_renaming
    // before the focus leaves.
    cancelRename();
    if (!m_view->hasFocus() && !m_view->viewport()->hasFocus())
        m_view->setFocus();
    // Buttons other than the left one get the default handling and nothing else.
    if (event->button() != Qt::LeftButton) {
        base();
        m_firstPress = false;
        return;
    }
    const QModelIndex before = m_view->currentIndex();
    // Taken before base() runs, because the default press handling changes the current index and
    // selection.
    const bool wasSelected = before.isValid() && m_view->selectionModel()->isSelected(before);
    base();
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid()) {
        const DirBrowser::Mode mode = m_browser->mode();
        const bool directoryMode = mode == DirBrowser::Directory || mode == DirBrowser::DirectoryOnly;
        // Arms a drag for files, and for folders too when the browser is in a directory mode.
        m_mousePressed = !isDirectoryAt(current) || directoryMode;
    }
    const QModelIndex under = m_view->indexAt(m_pressPos);
    // A slow second click needs all of these: a press that is not the first one; no rename open;
    // the same row before the press, under the pointer and current after it; a row already
    // selected in the list view, or, in the detail view, x within the name column (scroll added);
    // a writable current folder; and any entry but "..".
    const bool slowSecondClick =
        !m_firstPress && !wasRenaming && before.isValid() && under.isValid() && under.row() == before.row() &&
        current.isValid() && current.row() == before.row() && (m_detail || wasSelected) &&
        (!m_detail || m_pressPos.x() + m_view->horizontalScrollBar()->value() <= nameColumnWidth(current)) &&
        m_browser->entryInfo(QStringLiteral(".")).writable && nameOf(current) != QLatin1String("..");
    if (slowSecondClick) {
        // mouseDoubleClick and mouseMove stop this timer, so only a click that stays a single
        // click opens the editor.
        m_renameTimer->start(QApplication::doubleClickInterval());
        m_renameCandidate = current;
    }
    m_firstPress = false;
}

void FileViewCore::mouseRelease(QMouseEvent*, const std::function<void()>& base)
{
    // Clears the drag candidate so the next press picks its own.
    m_dragItem = QPersistentModelIndex();
    base();
    m_mousePressed = false;
}

void FileViewCore::mouseDoubleClick(QMouseEvent*, const std::function<void()>& base)
{
    // A double click stops the pending rename so it does not also start the editor.
    m_renameTimer->stop();
    base();
}

QMimeData* FileViewCore::dragPayload() const
{
    // In ExistingFiles mode the drag carries every selected file; otherwise it carries the one
    // selected file. Empty names are skipped.
    const QStringList files = m_browser->mode() == DirBrowser::ExistingFiles
                                  ? m_browser->selectedFiles()
                                  : QStringList{m_browser->selectedFile()};
    QList<QUrl> urls;
    for (const QString& f : files)
        if (!f.isEmpty())
            urls << DirBrowser::urlOf(f);
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void FileViewCore::mouseMove(QMouseEvent* event, const std::function<void()>& base)
{
    const QPoint pos = event->position().toPoint();
    // The drag candidate is the first item under the pointer since the press.
    if (!m_dragItem.isValid())
        m_dragItem = m_view->indexAt(pos);
    m_renameTimer->stop();
    // A drag starts only once the pointer has moved further than the platform's drag distance
    // after an armed press.
    if ((pos - m_pressPos).manhattanLength() > QApplication::startDragDistance() && m_mousePressed) {
        // The candidate is cleared here, so one press gives at most one drag.
        const QPersistentModelIndex item = std::exchange(m_dragItem, QPersistentModelIndex());
        if (!item.isValid())
            return;
        // In the list view the pointer must still be over the item's own cell.
        if (!m_detail && !m_view->visualRect(item).contains(pos))
            return;
        auto* drag = new QDrag(m_view->viewport());
        drag->setMimeData(dragPayload());
        if (m_renaming)
            cancelRename();
        connect(drag, &QObject::destroyed, this, &FileViewCore::dragObjDestroyed);
        m_dragging = true;
        m_dragStartDir = m_browser->dirPath();
        // exec runs its own event loop, and the view can be destroyed during it. The core is the
        // view's child, so if the view is gone no member is touched.
        const QPointer<QAbstractItemView> alive(m_view);
        // Nothing is moved off a server.
        dragRunner()(drag, m_browser->isRemote() ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction);
        if (!alive)
            return;
        m_dragging = false;
        m_mousePressed = false;
        return;
    }
    // The detail view never gets the default move handling; the list view gets it only when no
    // drag started.
    if (!m_detail)
        base();
}

bool FileViewCore::keyPress(QKeyEvent* event)
{
    // The editor handles Return and Enter itself; here they are consumed so the view's default key
    // handling does not act on them.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_renaming)
        return true;
    const QString text = event->text();
    const QChar c = text.isEmpty() ? QChar() : text.at(0).toLower();
    // Keys that are not letters or digits close the editor and get the view's default handling.
    if (!c.isLetterOrNumber()) {
        cancelRename();
        return false;
    }
    const int rows = m_browser->model()->count();
    bool taken = false;
    if (rows > 0) {
        const QModelIndex current = m_view->currentIndex();
        const int start = current.isValid() ? current.row() : 0;
        // The search starts after the current row, wraps, and checks the current row last. With 5
        // rows and row 3 current it checks 4, 0, 1, 2, 3, so pressing the same letter again moves
        // through the matches.
        for (int step = 1; step <= rows; ++step) {
            const int row = (start + step) % rows;
            if (m_browser->model()->item(row).info.name.toLower().startsWith(c)) {
                const QModelIndex found = m_browser->model()->index(row, 0);
                m_view->selectionModel()->clearSelection();
                // NoUpdate, after clearing the selection, moves the current row without selecting
                // it.
                m_view->selectionModel()->setCurrentIndex(found, QItemSelectionModel::NoUpdate);
                if (m_detail)
                    m_view->scrollTo(found);
                taken = true;
                break;
            }
        }
    }
    if (!m_detail) {
        cancelRename();
        return taken;
    }
    // The detail view takes every letter and digit, found or not.
    return rows > 0 || taken;
}

// An empty refusal text means a drop is allowed.
bool FileViewCore::canDropAt(const QPoint& pos, bool ownDrag) const { return dropRefusal(pos, ownDrag).isEmpty(); }

QString FileViewCore::dropRefusal(const QPoint& pos, bool ownDrag) const
{
    const QModelIndex index = m_view->indexAt(pos);
    // Over an entry, folders take drops and files refuse them.
    if (index.isValid() && m_view->visualRect(index).contains(pos)) {
        if (isDirectoryAt(index))
            return QString();
        return DirBrowser::tr("Nothing is dropped on \"%1\": it is not a folder. Drop on a folder or on the empty "
                              "part of the list.")
            .arg(nameOf(index));
    }
    // The empty area stands for the directory shown: not where the drag
    // came from, and not a folder on a server.
    if (m_browser->isRemote())
        return m_browser->fileOperator()->readOnlyReason();
    if (ownDrag && m_browser->dirPath() == m_dragStartDir)
        return DirBrowser::tr("The dragged entries are in %1 already: drop them on a folder to copy them there.")
            .arg(m_browser->dirPath());
    return QString();
}

void FileViewCore::showDropRefusal(const QString& why)
{
    // Said once while the drag stays where it is refused; taken back when
    // it moves where it may drop.
    if (why == m_refusalShown)
        return;
    if (why.isEmpty()) {
        // The status is cleared only while it still shows this refusal, so a newer message from
        // elsewhere stays.
        if (m_browser->statusText() == m_refusalShown)
            m_browser->showStatus(QString());
    } else {
        m_browser->showStatus(why);
    }
    m_refusalShown = why;
}

void FileViewCore::setDropTarget(const QPoint& pos)
{
    m_changeDirTimer->stop();
    QModelIndex target;
    // QPoint(-1, -1) stands for "no position": the target is cleared.
    if (pos != QPoint(-1, -1)) {
        const QModelIndex index = m_view->indexAt(pos);
        if (index.isValid() && isDirectoryAt(index) && m_view->visualRect(index).contains(pos))
            target = index.siblingAtColumn(0);
    }
    m_dropTarget = target;
    if (target.isValid())
        m_view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    // Every call restarts the timer, but dragMove calls only when the pointer moves. A folder
    // therefore opens after the pointer has rested on it for 750 ms; without a target the timeout
    // does nothing.
    m_changeDirTimer->start(750);
}

void FileViewCore::changeDirDuringDrag()
{
    if (!m_dropTarget.isValid())
        return;
    m_changeDirTimer->stop();
    const QString target = m_browser->entryPath(nameOf(m_dropTarget));
    m_dropTarget = QPersistentModelIndex();
    // The trailing "/" makes the address name the folder itself.
    if (!target.isEmpty())
        m_browser->setUrl(DirBrowser::urlOf(target + QLatin1Char('/')));
}

void FileViewCore::contentsMoved()
{
    m_changeDirTimer->stop();
    setDropTarget(QPoint(-1, -1));
}

void FileViewCore::dragEnter(QDragEnterEvent* event)
{
    // A drag is this view's own if this core started it or it comes from this viewport.
    const bool own = m_dragging || event->source() == m_view->viewport();
    // A drag of this view knows its folder from its start: it may have
    // gone to another folder since (held over a folder or over Back).
    if (!own)
        m_dragStartDir = m_browser->dirPath();
    m_dropTarget = QPersistentModelIndex();
    m_refusalShown.clear();
    const QPoint pos = event->position().toPoint();
    // Only drags that carry URLs are taken.
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // The view takes every drag of files, wherever it enters: a drag that
    // comes in over a file (or over its own folder) must still be told
    // about the folders it moves onto. Where it cannot drop, it enters
    // with no action, so the toolkit shows it refused there.
    const QString why = dropRefusal(pos, own);
    showDropRefusal(why);
    if (why.isEmpty()) {
        event->acceptProposedAction();
        setDropTarget(pos);
    } else {
        event->setDropAction(Qt::IgnoreAction);
        // Accepting with IgnoreAction keeps move events coming, so the drag can become droppable
        // further on.
        event->accept();
        setDropTarget(QPoint(-1, -1));
    }
    m_lastDragPos = pos;
}

void FileViewCore::dragMove(QDragMoveEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const bool own = m_dragging || event->source() == m_view->viewport();
    const QString why = event->mimeData()->hasUrls() ? dropRefusal(pos, own) : QString();
    showDropRefusal(why);
    // Besides passing dropRefusal, only copy and move actions are accepted.
    if (event->mimeData()->hasUrls() && why.isEmpty() &&
        (event->proposedAction() == Qt::CopyAction || event->proposedAction() == Qt::MoveAction)) {
        event->acceptProposedAction();
        // Resetting the target only on a real move lets the folder timer run out while the pointer
        // is still.
        if (pos != m_lastDragPos)
            setDropTarget(pos);
    } else {
        m_changeDirTimer->stop();
        event->ignore();
        setDropTarget(QPoint(-1, -1));
    }
    m_lastDragPos = pos;
}

void FileViewCore::dragLeave(QDragLeaveEvent*)
{
    m_changeDirTimer->stop();
    setDropTarget(QPoint(-1, -1));
    m_changeDirTimer->stop();
}

void FileViewCore::drop(QDropEvent* event)
{
    m_changeDirTimer->stop();
    m_refusalShown.clear();
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // The drop is checked again here, since the pointer may not be where the last move event was.
    const bool own = m_dragging || event->source() == m_view->viewport();
    const QString refused = dropRefusal(event->position().toPoint(), own);
    if (!refused.isEmpty()) {
        // The toolkit delivers drops only where the drag was accepted; one
        // that comes anyway copies nothing, and says why.
        m_browser->showStatus(refused);
        event->ignore();
        m_dropTarget = QPersistentModelIndex();
        return;
    }
    if (m_browser->isRemote()) {
        // Nothing is written to a server: said, not tried.
        m_browser->showStatus(m_browser->fileOperator()->readOnlyReason());
        event->accept();
        m_dropTarget = QPersistentModelIndex();
        return;
    }
    const QString targetName = m_dropTarget.isValid() ? nameOf(m_dropTarget) : QString();
    // With no folder target the drop goes into the folder shown, whose entry is ".".
    const QString destination = targetName.isEmpty() ? m_browser->dirPath() : m_browser->entryPath(targetName);
    const DirEntry targetDir = m_browser->entryInfo(targetName.isEmpty() ? QStringLiteral(".") : targetName);
    m_dropTarget = QPersistentModelIndex();
    event->accept();
    // The target must be a writable folder before anything is copied.
    if (!targetDir.isDir || !targetDir.writable) {
        m_browser->showStatus(DirBrowser::tr("Nothing was copied: %1 cannot be written.").arg(destination));
        return;
    }

    // Each entry copied or refused on its own: local paths straight from
    // the URLs, so names with "%" or "#" stay the names they are; files on
    // a server keep their addresses.
    QStringList files;
    QStringList refusals;
    QSet<QString> names;
    bool allRemote = true;
    for (const QUrl& url : event->mimeData()->urls()) {
        const bool local = url.isLocalFile();
        const bool remote = url.scheme() == QLatin1String("ftp");
        // The password is removed from a server address before it is shown.
        const QString shown = local ? url.toLocalFile() : url.toDisplayString(QUrl::RemovePassword);
        auto refuse = [&](const QString& why) { refusals << QStringLiteral("\"%1\" (%2)").arg(shown, why); };
        if (!local && !remote) {
            refuse(DirBrowser::tr("neither a file of this computer nor one on an FTP server"));
            continue;
        }
        // The name the copy gets: the last part of the path, which must be
        // a name (not "..", ".", nor nothing after a final "/").
        const QString name = local ? QFileInfo(shown).fileName() : kro::ftpFileName(url);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
            refuse(DirBrowser::tr("it does not end in the name of a file or folder"));
            continue;
        }
        const QFileInfo at(destination + QLatin1Char('/') + name);
        // isSymLink also catches a symlink whose target is missing, for which QFileInfo::exists()
        // is false.
        if (at.exists() || at.isSymLink()) {
            refuse(DirBrowser::tr("%1 holds an entry of that name").arg(destination));
            continue;
        }
        // Two dropped entries with the same last name (say /a/x and /b/x) would collide; the
        // second is refused.
        if (names.contains(name)) {
            refuse(DirBrowser::tr("another dropped entry has that name"));
            continue;
        }
        names.insert(name);
        // Local entries are passed as paths and server entries as their full address strings.
        files << (local ? shown : url.toString());
        allRemote = allRemote && remote;
    }
    // Files of a server are copied, never moved.
    const bool move = event->dropAction() == Qt::MoveAction && !allRemote;
    // Accepted entries are copied even when others are refused.
    if (!files.isEmpty())
        m_browser->fileOperator()->copy(files, destination, move);
    if (refusals.isEmpty())
        return;
    if (files.isEmpty())
        m_browser->showStatus(DirBrowser::tr("Nothing was copied: %1.").arg(refusals.join(QStringLiteral("; "))));
    else
        m_browser->showStatus(DirBrowser::tr("Copying %1 of %2 entries into %3; not copied: %4.")
                                  .arg(files.size())
                                  .arg(files.size() + refusals.size())
                                  .arg(destination, refusals.join(QStringLiteral("; "))));
}

// ---------------------------------------------------------------------------
// The two views

namespace {

void setUpView(QAbstractItemView* v)
{
    // No built-in editing: renaming goes only through FileViewCore's editor.
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A press on a selected entry keeps the selection, so that a drag takes
    // all of it; the drag itself is the views' own (startDrag does nothing).
    v->setDragEnabled(true);
    v->setDropIndicatorShown(false);
    v->setContextMenuPolicy(Qt::CustomContextMenu);
}

} // namespace

DirListBox::DirListBox(DirBrowser* browser, QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("filelistbox"));
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    // Entries run top to bottom in columns that wrap, and are laid out in batches of 1000.
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::Batched);
    setBatchSize(1000);
    setUniformItemSizes(false);
    setUpView(this);
    // false selects the list behaviour of the core.
    m_core = new FileViewCore(this, browser, false);
}

void DirListBox::keyPressEvent(QKeyEvent* event)
{
    if (!m_core->keyPress(event))
        QListView::keyPressEvent(event);
}

void DirListBox::mousePressEvent(QMouseEvent* e)
{
    // The lambda is called, if at all, inside the core's handler while e is still alive, so
    // capturing by reference is enough.
    m_core->mousePress(e, [&] { QListView::mousePressEvent(e); });
}

void DirListBox::mouseReleaseEvent(QMouseEvent* e)
{
    m_core->mouseRelease(e, [&] { QListView::mouseReleaseEvent(e); });
}

void DirListBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    m_core->mouseDoubleClick(e, [&] { QListView::mouseDoubleClickEvent(e); });
}

void DirListBox::mouseMoveEvent(QMouseEvent* e)
{
    m_core->mouseMove(e, [&] { QListView::mouseMoveEvent(e); });
}

void DirListBox::dragEnterEvent(QDragEnterEvent* e) { m_core->dragEnter(e); }
void DirListBox::dragMoveEvent(QDragMoveEvent* e) { m_core->dragMove(e); }
void DirListBox::dragLeaveEvent(QDragLeaveEvent* e) { m_core->dragLeave(e); }
void DirListBox::dropEvent(QDropEvent* e) { m_core->drop(e); }

DirBrowserDirListView::DirBrowserDirListView(DirBrowser* browser, QWidget* parent)
    : QTreeView(parent), m_browser(browser)
{
    setObjectName(QStringLiteral("qt_filedlg_listview"));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUpView(this);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    // A header click goes to changeSortColumn2, which toggles or sets the sort order.
    connect(header(), &QHeaderView::sectionClicked, this, &DirBrowserDirListView::changeSortColumn2);
    // true selects the detail behaviour: the name is column 0, and keys and moves are handled as
    // for the detail view.
    m_core = new FileViewCore(this, browser, true);
}

void DirBrowserDirListView::fitColumns(const DirDisplayTexts& texts)
{
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    const QFontMetrics fm(font());
    // What the item delegate adds around a text: the focus frame margins.
    const int pad = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 8;
    auto widest = [&](const QStringList& candidates) {
        int w = 0;
        for (const QString& c : candidates)
            w = std::max(w, fm.horizontalAdvance(c));
        return w + pad;
    };
    // A date with wide digits in every place, in the user's short format.
    DirEntry sample;
    sample.timeValid = true;
    sample.lastModified = QDateTime(QDate(2088, 12, 28), QTime(20, 58, 58)).toSecsSinceEpoch();
    const int columns[] = {DirEntryModel::SizeColumn, DirEntryModel::TypeColumn, DirEntryModel::DateColumn,
                           DirEntryModel::AttributesColumn};
    const QStringList contents[] = {
        {QStringLiteral("8888888888888")},
        {texts.file, texts.dir, texts.special, texts.symlinkToFile, texts.symlinkToDir, texts.symlinkToSpecial},
        {dateText(sample)},
        {texts.readWrite, texts.readOnly, texts.writeOnly, texts.inaccessible}};
    // Each of the four columns gets the wider of its widest possible text and the header's own
    // size hint.
    for (int i = 0; i < 4; ++i)
        header()->resizeSection(columns[i], std::max(widest(contents[i]), header()->sectionSizeHint(columns[i])));
    // The name column is set to its minimum first, so fitNameColumn can then give it the space
    // that is left.
    header()->resizeSection(DirEntryModel::NameColumn, minimumNameWidth);
    fitNameColumn();
}

void DirBrowserDirListView::fitNameColumn()
{
    int others = 0;
    for (int c = 1; c < header()->count(); ++c)
        others += header()->sectionSize(c);
    // The name column takes the viewport's width minus the other columns, but never less than
    // minimumNameWidth. With a 600-pixel viewport and 350 for the others it gets 250, if the
    // minimum is lower than that; when the minimum wins, the columns overflow the viewport.
    header()->resizeSection(DirEntryModel::NameColumn,
                            std::max(minimumNameWidth, viewport()->width() - others));
}

QSize DirBrowserDirListView::sizeHint() const
{
    QSize hint = QTreeView::sizeHint();
    int width = 0;
    // Adds the columns from NameColumn through DateColumn, with the name counted at its minimum
    // width.
    for (int c = DirEntryModel::NameColumn; c <= DirEntryModel::DateColumn; ++c)
        width += c == DirEntryModel::NameColumn ? minimumNameWidth : header()->sectionSize(c);
    // Adds the frame on both sides and room for a vertical scroll bar.
    width += 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    hint.setWidth(std::max(hint.width(), width));
    return hint;
}

void DirBrowserDirListView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // Runs after the base resize, so the viewport already has its new width.
    fitNameColumn();
}

void DirBrowserDirListView::changeSortColumn2(int section)
{
    const int column = header()->logicalIndex(header()->visualIndex(section));
    // Clicking the same column again reverses the order; a new column starts ascending.
    setSorting(column, column == m_sortColumn ? !m_ascending : true);
}

void DirBrowserDirListView::setSorting(int column, bool ascending)
{
    // A negative column changes nothing.
    if (column < 0)
        return;
    m_sortColumn = column;
    m_ascending = ascending;
    // Only size and date have their own keys; every other column sorts by name.
    const DirSortKey key = column == DirEntryModel::SizeColumn   ? DirSortKey::Size
                           : column == DirEntryModel::DateColumn ? DirSortKey::Time
                                                                 : DirSortKey::Name;
    // The sort is set through DirBrowser's static setSort, and then the browser's entries are
    // rebuilt to show it.
    DirBrowser::setSort(key, ascending);
    m_browser->rebuildEntries();
}

void DirBrowserDirListView::keyPressEvent(QKeyEvent* event)
{
    if (!m_core->keyPress(event))
        QTreeView::keyPressEvent(event);
}

void DirBrowserDirListView::mousePressEvent(QMouseEvent* e)
{
    m_core->mousePress(e, [&] { QTreeView::mousePressEvent(e); });
}

void DirBrowserDirListView::mouseReleaseEvent(QMouseEvent* e)
{
    m_core->mouseRelease(e, [&] { QTreeView::mouseReleaseEvent(e); });
}

void DirBrowserDirListView::mouseDoubleClickEvent(QMouseEvent* e)
{
    m_core->mouseDoubleClick(e, [&] { QTreeView::mouseDoubleClickEvent(e); });
}

void DirBrowserDirListView::mouseMoveEvent(QMouseEvent* e)
{
    m_core->mouseMove(e, [&] { QTreeView::mouseMoveEvent(e); });
}

void DirBrowserDirListView::dragEnterEvent(QDragEnterEvent* e) { m_core->dragEnter(e); }
void DirBrowserDirListView::dragMoveEvent(QDragMoveEvent* e) { m_core->dragMove(e); }
void DirBrowserDirListView::dragLeaveEvent(QDragLeaveEvent* e) { m_core->dragLeave(e); }
void DirBrowserDirListView::dropEvent(QDropEvent* e) { m_core->drop(e); }
