// The context menu and the file actions: open, edit, view, rename, delete,
// new folders, sorting, hidden files, and the copy progress.
#include "base/dirbrowser.h"

#include "base/dirbrowser_p.h"
#include "base/fdprogressdialog.h"
#include "base/fileviews.h"
#include "core/markupbounds.h"
#include "base/ftpfolder.h"
#include "base/localfsoperator.h"
#include "platform/ftpclient.h"
#include "platform/prompter.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>

// Builds one of two menus: for a named entry it offers open, edit or view, rename and delete; for
// the empty area (empty name) it offers reload, sorting and hidden files. Edit and view are
// carried out here by signal; every other choice is only returned, for popupContextMenu to act on.
DirBrowser::MenuAction DirBrowser::popupMenu(const QString& name, const QPoint& globalPos)
{
    // A dismissed menu, or a choice matching no action below, leaves this value and so returns
    // PA_Cancel.
    MenuAction result = PA_Cancel;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("file dialog context menu"));

    if (!name.isEmpty()) {
        const DirEntry entry = entryInfo(name);
        const FileKind kind = fileKindOf(name);
        QString openText;
        // The checks run in order, so a directory gets "Plot" in every mode, and AnyFile mode gets
        // "Save" before the file kind is looked at.
        if (entry.isDir)
            openText = tr("&Plot");
        else if (d->mode == AnyFile)
            openText = tr("&Save");
        else if (kind == FileKind::Image)
            openText = tr("&View Image");
        else if (kind == FileKind::Script)
            openText = tr("&Run");
        else
            openText = tr("&Plot");
        QAction* open = menu.addAction(openText);
        menu.addSeparator();
        QAction* edit = nullptr;
        QAction* view = nullptr;
        // Scripts get Edit, images get neither, and other kinds get View/Edit, so edit or view (or
        // both) can stay null.
        if (kind == FileKind::Script)
            edit = menu.addAction(tr("&Edit"));
        else if (kind != FileKind::Image)
            view = menu.addAction(tr("&View/Edit"));
        QAction* rename = menu.addAction(tr("&Rename"));
        QAction* remove = menu.addAction(tr("&Delete"));
        // Renaming and deleting need the entry and its directory writable.
        const bool writable = entry.writable && entryInfo(QStringLiteral(".")).writable;
        // ".." is never renamed or deleted. Open is disabled for an unreadable entry only inside
        // this branch, that is, when the entry is also not writable or is "..".
        if (!writable || name == QLatin1String("..")) {
            rename->setEnabled(false);
            remove->setEnabled(false);
            if (edit)
                edit->setEnabled(false);
            if (view)
                view->setEnabled(false);
            if (!entry.readable)
                open->setEnabled(false);
        }
        // On a server the reason starts as the operator's read-only reason and is replaced for
        // scripts and images. If it stays empty, showStatus hides the status line, and disabled
        // actions get an empty tooltip.
        if (isRemote()) {
            // Opened from a server: data files and folders only.
            QString why = d->url->readOnlyReason();
            if (!entry.isDir && kind != FileKind::Other) {
                open->setEnabled(false);
                why = tr("Scripts and images on an FTP server are not run or shown from there: drag them to a folder "
                         "of this computer first.");
            }
            // The null test skips whichever of edit and view was not added.
            for (QAction* a : {open, edit, view, rename, remove})
                if (a && !a->isEnabled())
                    a->setToolTip(kro::plainTextShown(why));
            menu.setToolTipsVisible(true);
            showStatus(why);
        }
        QAction* chosen = kro::prompter().execMenu(&menu, globalPos);
        if (!chosen)
            return result;
        // The signals carry the full path or address from entryPath, not the bare name.
        if (chosen == open) {
            result = PA_Open;
        } else if (chosen == edit) {
            Q_EMIT fileEditRequest(entryPath(name));
            result = PA_Edit;
        } else if (chosen == view) {
            Q_EMIT fileViewRequest(entryPath(name));
            result = PA_View;
        } else if (chosen == rename) {
            result = PA_Rename;
        } else if (chosen == remove) {
            result = PA_Delete;
        }
        return result;
    }

    // The check marks only mirror the shared sort key and hidden flag; the actions are not
    // grouped, and choosing one changes nothing until the caller applies the result.
    QAction* reload = menu.addAction(tr("R&eload"));
    QMenu* sort = menu.addMenu(tr("Sort"));
    sort->setObjectName(QStringLiteral("sort menu"));
    const DirSortKey key = dirBrowserShared().sortKey;
    auto sortEntry = [&](const QString& text, DirSortKey k) {
        QAction* a = sort->addAction(text);
        a->setCheckable(true);
        a->setChecked(key == k);
        return a;
    };
    QAction* byName = sortEntry(tr("Sort by &Name"), DirSortKey::Name);
    QAction* bySize = sortEntry(tr("Sort by &Size"), DirSortKey::Size);
    QAction* byDate = sortEntry(tr("Sort by &Date"), DirSortKey::Time);
    sort->addSeparator();
    QAction* unsorted = sortEntry(tr("&Unsorted"), DirSortKey::Unsorted);
    menu.addSeparator();
    QAction* hidden = menu.addAction(tr("Show &hidden files"));
    hidden->setCheckable(true);
    hidden->setChecked(dirBrowserShared().showHidden);

    QAction* chosen = kro::prompter().execMenu(&menu, globalPos);
    if (chosen == reload)
        result = PA_Reload;
    else if (chosen == byName)
        result = PA_SortName;
    else if (chosen == bySize)
        result = PA_SortSize;
    else if (chosen == byDate)
        result = PA_SortDate;
    else if (chosen == unsorted)
        result = PA_SortUnsorted;
    else if (chosen == hidden)
        result = PA_Hidden;
    return result;
}

// Column 0 is taken so that a click in any detail column names the same entry. In the detail view
// the row is made current and selected, so that the rename editor started below works on it; an
// invalid index stays an invalid row.
void DirBrowser::popupContextMenu(QAbstractItemView* view, const QModelIndex& index, const QPoint& globalPos)
{
    const QModelIndex row = index.isValid() ? index.siblingAtColumn(0) : QModelIndex();
    if (view == d->detailView && row.isValid()) {
        d->detailView->selectionModel()->setCurrentIndex(
            row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    const QString name = nameAt(row);
    const MenuAction action = popupMenu(name, globalPos);
    switch (action) {
    case PA_Open:
        if (row.isValid())
            selectDirectoryOrFile(row);
        break;
    case PA_Delete:
        deleteFile(name);
        break;
    case PA_Rename:
        beginRenameIn(view);
        break;
    case PA_SortName:
    case PA_SortSize:
    case PA_SortDate:
    case PA_SortUnsorted:
        // A sort chosen from the menu is always ascending. rebuildEntries sorts the listing
        // already held and fills both views again without reading the directory.
        setSort(action == PA_SortName   ? DirSortKey::Name
                : action == PA_SortSize ? DirSortKey::Size
                : action == PA_SortDate ? DirSortKey::Time
                                        : DirSortKey::Unsorted,
                true);
        rebuildEntries();
        break;
    case PA_Hidden:
        // The hidden flag is shared by every browser; the directory is read again because the
        // current listing does not hold the hidden entries.
        dirBrowserShared().showHidden = !dirBrowserShared().showHidden;
        rereadDir();
        break;
    case PA_Reload:
        rereadDir();
        break;
    default:
        break;
    }
}

// Only a request from the list view renames there; any other view renames in the detail view.
void DirBrowser::beginRenameIn(QAbstractItemView* view)
{
    if (view == d->listView)
        d->listView->core()->beginRename(false);
    else
        d->detailView->core()->beginRename(false);
}

// An empty name does nothing, and a read-only folder shows its reason instead of asking. The
// question defaults to No.
void DirBrowser::deleteFile(const QString& name)
{
    if (name.isEmpty())
        return;
    if (!d->url->readOnlyReason().isEmpty()) {
        showStatus(d->url->readOnlyReason());
        return;
    }
    const DirEntry entry = entryInfo(name);
    QString word = tr("the file");
    if (entry.isDir)
        word = tr("the directory");
    // Tested last, so a symlink to a directory is called a symlink.
    if (entry.isSymLink)
        word = tr("the symlink");
    // The name is HTML-escaped because the <qt> text is shown as rich text.
    const QMessageBox::StandardButton answer = kro::prompter().warning(
        this, tr("Delete %1").arg(word),
        tr("<qt>Are you sure you wish to delete %1 \"%2\"?</qt>").arg(word, name.toHtmlEscaped()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        d->url->remove(name);
}

// A read-only folder shows its reason and creates nothing.
void DirBrowser::newFolderClicked()
{
    if (!d->url->readOnlyReason().isEmpty()) {
        showStatus(d->url->readOnlyReason());
        return;
    }
    const QString series = tr("New Folder");
    QString candidate = tr("New Folder 1");
    QSet<QString> taken;
    // Every name containing the series text counts as taken, wherever the text appears in it.
    for (int r = 0; r < d->model->count(); ++r) {
        const QString& n = d->model->item(r).info.name;
        if (n.contains(series))
            taken.insert(n);
    }
    // The first name is tried twice: "New Folder 1", then 1, 2, 3, ...
    int counter = 0;
    // Example: with "New Folder 1" and "New Folder 2" taken, the loop tries 1, 1, 2 and 3, and the
    // folder made is "New Folder 3".
    while (taken.contains(candidate))
        candidate = tr("New Folder %1").arg(++counter);
    d->url->mkdir(candidate);
}

void DirBrowser::createdDirectory(const DirEntry& info, FsOperation* op)
{
    if (!op)
        return;
    // The listing is sorted again first, so that the new entry has a row before beginRenameOf
    // looks it up.
    rebuildEntries();
    // In a large folder the sort ends later: the rename begins then.
    if (d->sortPending)
        d->renameAfterSort = info.name;
    else
        beginRenameOf(info.name);
}

// A name with no row in the model (rowOf below zero) starts no rename.
void DirBrowser::beginRenameOf(const QString& name)
{
    const int row = d->model->rowOf(name);
    if (row < 0)
        return;
    const QModelIndex index = d->model->index(row, 0);
    if (d->stack->currentWidget() == d->listView) {
        // NoUpdate makes the entry current without changing the list view's selection; the detail
        // view instead selects the whole row.
        d->listView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        d->listView->core()->beginRename(false);
    } else {
        d->detailView->selectionModel()->setCurrentIndex(index,
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        d->detailView->core()->beginRename(false);
    }
}

void DirBrowser::stopCopy()
{
    // After a stop that scheduled the dialog's removal, further stops are ignored until a new
    // dialog is opened.
    if (d->ignoreStop)
        return;
    // A copy runs where it writes: in a local folder, whichever is shown.
    const bool localBlocked = d->local->blockSignals(true);
    // Both operators are stopped with their signals blocked, so the stop sends no reports to this
    // browser while it runs; the earlier blocked states are restored afterwards rather than set to
    // false.
    const bool remoteBlocked = d->remote->blockSignals(true);
    d->local->stop();
    d->remote->stop();
    if (d->progressDialog) {
        d->ignoreStop = true;
        // The dialog is deleted a moment later rather than here, since this slot can be running
        // inside its own cancelled signal. Without a dialog, ignoreStop stays false.
        QTimer::singleShot(100, this, &DirBrowser::removeProgressDia);
    }
    d->local->blockSignals(localBlocked);
    d->remote->blockSignals(remoteBlocked);
}

void DirBrowser::removeProgressDia()
{
    // Deleting through a null QPointer does nothing; clearing it lets the next transfer open a
    // fresh dialog.
    delete d->progressDialog.data();
    d->progressDialog = nullptr;
}

void DirBrowser::dataTransferProgress(qint64 done, qint64 total, FsOperation* op)
{
    if (!op)
        return;
    QString label = op->arg(0);
    if (kro::isFtpAddress(label)) {
        const QUrl url(label);
        label = tr("%1 (on %2)").arg(url.path(QUrl::FullyDecoded), url.host());
    }
    if (!d->progressDialog) {
        // A transfer complete in its first report opens no dialog; one of
        // unknown size (total -1) may never end, so it always shows one,
        // with Cancel.
        if (total >= 0 && done >= total)
            return;
        // Cleared so that Cancel in the new dialog reaches stopCopy.
        d->ignoreStop = false;
        d->progressDialog = new FDProgressDialog(this, label, total);
        connect(d->progressDialog, &FDProgressDialog::cancelled, this, &DirBrowser::stopCopy);
        d->progressDialog->show();
    }
    // Get reports set the read progress; Put reports also set the write label. Other kinds only
    // keep the dialog open.
    if (op->kind() == FsOperation::Get) {
        d->progressDialog->setReadProgress(done);
    } else if (op->kind() == FsOperation::Put) {
        d->progressDialog->setWriteLabel(label);
        d->progressDialog->setWriteProgress(done);
    }
}
