// Keyboard and focus handling of the browser: its event filter on the
// views, the path combo and the name edit, and its own key handler.
#include "base/dirbrowser.h"

#include "base/dirbrowser_p.h"
#include "base/fileviews.h"
#include "base/folderoperator.h"

#include <QApplication>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QTimer>

// Completes the name being typed from the listing. The key must be a printable character, and the
// cursor must be at the end of the text or a selection must exist. The text before the cut plus
// the typed character forms the prefix. The first row whose name starts with that prefix, ignoring
// case, fills the edit. The key is consumed only on a match; otherwise the edit types it normally.
bool DirBrowser::completeName(QKeyEvent* event)
{
    QLineEdit* edit = d->nameEdit;
    const QString typed = event->text();
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    if (!(edit->cursorPosition() == edit->text().size() || edit->hasSelectedText()))
        return false;
    // The selection start is used so the key replaces a completed tail left selected by the
    // previous completion.
    const int cut = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const QString prefix = (edit->text().left(cut) + typed).toLower();
    for (int r = 0; r < d->model->count(); ++r) {
        const QString& name = d->model->item(r).info.name;
        if (name.left(prefix.size()).toLower() == prefix) {
            edit->setText(name);
            // A negative length selects backwards from the end. Example: prefix "re" and name
            // "readme" give setSelection(6, -4): "adme" is selected and the cursor sits at 2, so
            // the next key continues from "re".
            edit->setSelection(name.size(), prefix.size() - name.size());
            return true;
        }
    }
    return false;
}

// Handles drags over the back button, and key presses and focus changes on the views, their
// viewports and the name edit, before those widgets see them.
bool DirBrowser::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* detail = d->detailView;
    QWidget* detailPort = d->detailView->viewport();
    QWidget* list = d->listView;
    QWidget* listPort = d->listView->viewport();
    FileViewCore* listCore = d->listView->core();
    FileViewCore* detailCore = d->detailView->core();

    if (watched == d->goBack) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Taken, with no action: nothing is dropped on the button.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!drag->mimeData()->hasUrls() || !d->goBack->isEnabled()) {
                drag->ignore();
                return true;
            }
            drag->setDropAction(Qt::IgnoreAction);
            drag->accept();
            // The timer starts only on DragEnter, so repeated DragMove events do not restart it.
            if (event->type() == QEvent::DragEnter)
                d->backHover->start();
            return true;
        }
        case QEvent::DragLeave:
        case QEvent::Drop:
            d->backHover->stop();
            event->ignore();
            return true;
        default:
            break;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F5) {
            rereadDir();
            return true;
        }
        // Returning false lets F1 and F2 reach the watched widget unchanged.
        if (key->key() == Qt::Key_F1 || key->key() == Qt::Key_F2)
            return false;
        // While either view is renaming in place, every key is re-sent as a copy to its editor
        // after focusing it. This keeps it from moving or acting in the view.
        for (FileViewCore* core : {listCore, detailCore}) {
            if (core->isRenaming()) {
                core->editor()->setFocus();
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                               static_cast<ushort>(key->count()));
                QApplication::sendEvent(core->editor(), &copy);
                return true;
            }
        }
        const bool onDetail = watched == detail || watched == detailPort;
        const bool onList = watched == list || watched == listPort;
        // Backspace and Delete count only on a view or its viewport, not in the name edit, where
        // they edit text.
        if (key->key() == Qt::Key_Backspace && (onDetail || onList)) {
            cdUpClicked();
            return true;
        }
        if (key->key() == Qt::Key_Delete && (onDetail || onList)) {
            // Uses the current row of the view that got the key; with no current row, the key is
            // still consumed.
            const QModelIndex current = onDetail ? d->detailView->currentIndex() : d->listView->currentIndex();
            if (current.isValid())
                deleteFile(nameAt(current));
            return true;
        }
        if (watched == detail)
            QTimer::singleShot(0, this, &DirBrowser::fixupNameEdit);
        if (watched == d->nameEdit && d->mode != AnyFile && completeName(key))
            return true;
    } else if (event->type() == QEvent::FocusIn) {
        if (watched == d->nameEdit) {
            fileNameEditDone();
        } else {
            for (FileViewCore* core : {listCore, detailCore}) {
                // Focus landing anywhere but the rename editor is sent back to it and the event
                // eaten, so a rename is not left half done.
                if (core->isRenaming() && watched != core->editor()) {
                    core->editor()->setFocus();
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DirBrowser::keyPressEvent(QKeyEvent* event)
{
    bool taken = false;
    const int key = event->key();
    // ignoreNextKey drops one Return or Enter. It is cleared below after every key, so it lasts
    // exactly one press.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !d->ignoreNextKey) {
        if (d->paths->hasFocus() || d->paths->lineEdit()->hasFocus()) {
            taken = true;
            const QString typed = d->paths->currentText();
            // Only a path that names the folder shown, after cleanPath, moves focus on. Any other
            // path is consumed here without effect.
            if (QDir::cleanPath(typed) == dirPath())
                d->nameEdit->setFocus();
        } else if (d->types->hasFocus()) {
            taken = true;
            d->nameEdit->setFocus();
        } else if (d->nameEdit->hasFocus()) {
            // Acts only when no entry is selected.
            if (d->selection.isNull()) {
                taken = true;
                const QString name = d->nameEdit->text();
                const DirEntry entry = entryInfo(name);
                if (!name.isEmpty() && entry.isDir) {
                    d->nameEdit->clear();
                    // A folder name opens that folder; the trailing slash marks it as a directory
                    // URL.
                    setUrl(urlOf(entryPath(name) + QLatin1Char('/')));
                } else if (d->mode == ExistingFiles && entry.isFile) {
                    const int row = d->model->rowOf(name);
                    if (row >= 0)
                        d->detailView->selectionModel()->select(d->model->index(row, 0),
                                                                QItemSelectionModel::Select |
                                                                    QItemSelectionModel::Rows);
                }
            }
        } else if (d->detailView->hasFocus() || d->listView->hasFocus() || d->detailView->viewport()->hasFocus() ||
                   d->listView->viewport()->hasFocus()) {
            // Enter in a view is consumed so QDialog does not press its default button.
            taken = true;
        }
    }
    // Escape in the path box first puts back the folder shown, so that a
    // path typed over by mistake costs nothing; a second Escape hides.
    const bool inPathBox = d->paths->hasFocus() || d->paths->lineEdit()->hasFocus();
    if (key == Qt::Key_Escape && inPathBox && d->paths->currentText() != dirPath()) {
        taken = true;
        d->paths->setEditText(dirPath());
        d->paths->lineEdit()->selectAll();
    }
    d->ignoreNextKey = false;
    if (taken) {
        event->accept();
        return;
    }
    // Escape rejects the dialog, which hides it, docked or not.
    QDialog::keyPressEvent(event);
}
