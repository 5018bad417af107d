// Navigation, history, selection and filters of the browser.
#include "base/dirbrowser.h"

#include "base/dirbrowser_p.h"
#include "base/fileviews.h"
#include "base/ftpfolder.h"
#include "base/localfsoperator.h"
#include "core/filenames.h"
#include "platform/ftpclient.h"
#include "platform/prompter.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// The last element of a path ("" for a path ending in "/").
QString lastElement(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The directory part of a path, ending with "/".
QString directoryPart(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }

} // namespace

// Returns the current directory without its trailing "/": the operator's directory ends in "/", so
// "/home/a/" gives "/home/a", while a one-character directory such as "/" is returned as it is.
QString DirBrowser::dirPath() const
{
    const QString dir = d->url->directory();
    // The root keeps its "/", on a server too.
    if (d->url->isRemote())
        return d->remote->url().path() == QLatin1String("/") ? dir : dir.chopped(1);
    return dir.size() > 1 ? dir.chopped(1) : dir;
}

bool DirBrowser::isRemote() const { return d->url->isRemote(); }

QString DirBrowser::entryPath(const QString& name) const { return d->url->entryPath(name); }

QUrl DirBrowser::urlOf(const QString& location)
{
    if (kro::isFtpAddress(location) || location.startsWith(QLatin1String("file:")))
        return QUrl(location);
    return QUrl::fromLocalFile(location);
}

DirEntry DirBrowser::entryInfo(const QString& name) const { return d->url->entryInfo(name); }

bool DirBrowser::entryExists(const QString& name) const { return d->url->entryExists(name); }

// The filter is read before the switch because the other operator may be chosen; it is then handed
// over, so the new folder is listed with the same name filter.
void DirBrowser::moveTo(const QString& location)
{
    const QString filter = d->url->nameFilter();
    // The operator is chosen by the address alone: an ftp address goes to the remote one, and
    // everything else goes to the local one.
    FolderOperator* next = kro::isFtpAddress(location) ? static_cast<FolderOperator*>(d->remote) : d->local;
    next->setDirectory(location);
    next->setNameFilter(filter);
    d->url = next;
}

void DirBrowser::rememberPrevious()
{
    // A remote folder that has shown nothing yet was never left for.
    if (d->remoteStartPending) {
        d->previousDir = d->shownDir;
        d->previousFilter = d->shownFilter;
    } else {
        d->previousDir = d->url->directory();
        d->previousFilter = d->url->nameFilter();
    }
    // Each navigation starts with an empty status line.
    showStatus(QString());
}

QString DirBrowser::nameAt(const QModelIndex& index) const
{
    // An index past the model's rows, for example one held from before a reread, gives an empty
    // name rather than a bad access.
    if (!index.isValid() || index.row() >= d->model->count())
        return QString();
    return d->model->item(index.row()).info.name;
}

void DirBrowser::setNameEditQuietly(const QString& text)
{
    // blockSignals returns the earlier state, and restoring that state keeps an outer block in
    // place when calls nest.
    const bool blocked = d->nameEdit->blockSignals(true);
    d->nameEdit->setText(text);
    d->nameEdit->blockSignals(blocked);
}

void DirBrowser::rereadDir()
{
    showWaitCursor(true);
    // The file-type lookup will walk only the rows from the current count onward.
    d->nextLookup = d->model->count();
    d->mimeTimer->stop();
    // A listing under way is superseded: nothing more of it is reported.
    if (d->listingOp)
        if (auto* owner = qobject_cast<FolderOperator*>(d->listingOp->parent()))
            owner->cancelListing(d->listingOp);
    d->listingOp = d->url->listChildren();
    // The listing arrives later; its start shows the wait cursor again
    // until it ends.
    showWaitCursor(false);
}

void DirBrowser::setDir(const QString& dir)
{
    // An empty string changes nothing.
    if (dir.isEmpty())
        return;
    // URLs, including unsupported schemes, go to setUrl, which resolves them or reports the error.
    if (dir.startsWith(QLatin1String("file:")) || kro::isFtpAddress(dir) || kro::isUnsupportedAddress(dir)) {
        setUrl(QUrl(dir));
        return;
    }
    // The trailing "/" is noted first because QDir::cleanPath drops it, and setUrl needs it to
    // treat a path that does not exist as a folder.
    const bool slash = dir.endsWith(QLatin1Char('/'));
    if (isRemote() && !dir.startsWith(QLatin1Char('/'))) {
        // A name or relative path in the folder on the server.
        QUrl url = d->remote->url();
        // The relative part is appended to the server folder's path. For example, "/pub/" plus
        // "x/" cleans to "/pub/x", and the slash is then added back to give "/pub/x/".
        QString path = QDir::cleanPath(url.path(QUrl::FullyDecoded) + dir);
        if (slash && !path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        url.setPath(path, QUrl::DecodedMode);
        setUrl(url);
        return;
    }
    setUrl(QUrl::fromLocalFile(QDir(dirPath()).absoluteFilePath(dir) + (slash ? QStringLiteral("/") : QString())));
}

void DirBrowser::setUrl(const QUrl& given)
{
    QUrl url = given;
    // A relative address on a server is resolved there.
    if (url.isRelative() && isRemote())
        url = d->remote->url().resolved(url);
    if (url.scheme() == QLatin1String("ftp")) {
        // checkForFilter stays set while this navigation runs, so a last element holding "*"
        // becomes a name filter in setSelectionFromUrl instead of a selection.
        rememberPrevious();
        d->checkForFilter = true;
        // An address is a folder, unless it names a file of the folder shown.
        QUrl folder = url;
        const QString name = url.fileName(QUrl::FullyDecoded);
        folder.setPath(url.path(QUrl::FullyDecoded).left(url.path(QUrl::FullyDecoded).size() - name.size()),
                       QUrl::DecodedMode);
        // Only a name the shown folder's listing reports as a file is treated as a file. Anything
        // else, including a file in some other server folder, is entered as a folder.
        const bool knownFile = !name.isEmpty() && isRemote() &&
                               FtpFolderOperator::folderUrl(folder).toString() == d->url->directory() &&
                               entryInfo(name).isFile;
        if (!knownFile) {
            moveTo(url.toString());
            setSelectionFromUrl(true, d->url->directory(), false);
            rereadDir();
            Q_EMIT dirEntered(dirPath());
        } else {
            const QString file = entryPath(name);
            setSelectionFromUrl(false, file, false);
            rereadDir();
            Q_EMIT dirEntered(dirPath());
            d->nameEdit->setText(name);
        }
        d->checkForFilter = false;
        return;
    }
    // Any scheme other than ftp or file is refused here, before rememberPrevious, so the previous
    // folder is left as it was.
    if (!url.isLocalFile() && !url.isRelative()) {
        kro::prompter().critical(this, tr("Error"),
                                 tr("The protocol `%1' is not supported\n%2").arg(url.scheme(), url.toString()));
        return;
    }
    rememberPrevious();
    // A relative URL is resolved against the current directory.
    QString path = url.isRelative() ? QDir(dirPath()).absoluteFilePath(url.path(QUrl::FullyDecoded))
                                    : url.toLocalFile();
    const bool slash = path.endsWith(QLatin1Char('/'));
    path = QDir::cleanPath(path);
    d->checkForFilter = true;
    const QFileInfo fi(path);
    // A path that does not exist is taken as a directory when written as one.
    if (fi.isDir() || (slash && !fi.exists())) {
        moveTo(path);
        setSelectionFromUrl(true, d->url->directory(), false);
        rereadDir();
        Q_EMIT dirEntered(dirPath());
    } else {
        // A file path moves to the folder that contains it and selects the file. For example,
        // "/tmp/a.txt" goes to "/tmp/", selects "/tmp/a.txt", and puts "a.txt" in the edit.
        moveTo(directoryPart(path));
        setSelectionFromUrl(false, path, false);
        rereadDir();
        Q_EMIT dirEntered(dirPath());
        d->nameEdit->setText(lastElement(path));
    }
    d->checkForFilter = false;
}

void DirBrowser::setSelection(const QString& text)
{
    // A remote address is a folder (the server is not asked first).
    if (kro::isFtpAddress(text) || kro::isUnsupportedAddress(text)) {
        setUrl(QUrl(text));
        return;
    }
    rememberPrevious();
    // "file:" URLs are converted, and any other text is resolved against the current directory.
    QString path = text.startsWith(QLatin1String("file:")) ? QUrl(text).toLocalFile()
                                                            : QDir(dirPath()).absoluteFilePath(text);
    if (text.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    d->checkForFilter = true;
    const QFileInfo fi(path);
    // Whether it is a directory; when that cannot be told, a path ending
    // with "/" is one.
    const bool isDir = fi.exists() ? fi.isDir() : path.endsWith(QLatin1Char('/'));
    if (!isDir) {
        moveTo(directoryPart(path));
        setSelectionFromUrl(false, path, true);
        // The selection change the reread causes in the list view is skipped once, so it does not
        // replace the name just put in the edit.
        d->ignoreNextListSelectionChange = true;
        d->nameEdit->selectAll();
        rereadDir();
        Q_EMIT dirEntered(dirPath());
    } else {
        moveTo(path);
        setSelectionFromUrl(true, d->url->directory(), false);
        rereadDir();
        Q_EMIT dirEntered(dirPath());
        // Entering a folder leaves the name edit empty.
        d->nameEdit->clear();
    }
    d->checkForFilter = false;
}

void DirBrowser::cdUpClicked()
{
    // The typed name is restored after the move up, whatever the navigation did to the edit.
    const QString kept = d->nameEdit->text();
    setUrl(urlOf(entryPath(QStringLiteral("../"))));
    if (!kept.isEmpty())
        d->nameEdit->setText(kept);
}

void DirBrowser::goBack()
{
    if (!d->goBack || !d->goBack->isEnabled() || d->history.isEmpty())
        return;
    // removeAll drops every occurrence of the last entry, not just the last one, so the target of
    // Back is never the current folder again.
    d->history.removeAll(d->history.last());
    // Back stays enabled only while at least two entries remain.
    if (d->history.size() < 2)
        d->goBack->setEnabled(false);
    // Nothing left to go back to: stay.
    if (d->history.isEmpty())
        return;
    setUrl(urlOf(d->history.last()));
}

void DirBrowser::browse()
{
    // An empty result means the dialog was cancelled. The "/" added on success makes setUrl treat
    // the choice as a folder.
    const QString dir = kro::prompter().getExistingDirectory(this, tr("Set current directory"), dirPath());
    if (!dir.isEmpty())
        setUrl(QUrl::fromLocalFile(dir + QLatin1Char('/')));
}

bool DirBrowser::setSelectionFromUrl(bool isDir, const QString& path, bool updateNameEdit)
{
    // A path ending in "/" always counts as a folder.
    if (!isDir && path.endsWith(QLatin1Char('/')))
        isDir = true;
    const QString name = lastElement(path);
    if (d->checkForFilter && name.contains(QLatin1Char('*'))) {
        applyFilterText(name);
        d->selection.clear();
        d->nameEdit->clear();
        return false;
    }
    if (d->preview->isVisibleTo(this))
        passToPreviewers(path);
    const QString old = d->selection;
    // Directory mode keeps only folders and the file modes keep only files. An entry of the wrong
    // kind leaves the selection null, and the function then returns false.
    if (isDirectoryMode())
        d->selection = isDir ? path : QString();
    else
        d->selection = isDir ? QString() : path;
    if (updateNameEdit && !d->selection.isEmpty())
        d->nameEdit->setText(name == QLatin1String("..") ? QString() : name);
    // fileHighlighted is sent only when the selection actually changes.
    if (!d->selection.isEmpty() && d->selection != old)
        Q_EMIT fileHighlighted(selectedFile());
    return !d->selection.isNull();
}

QString DirBrowser::selectedFile() const { return d->selection; }

QStringList DirBrowser::selectedFiles() const
{
    QStringList files;
    // Only the ExistingFiles mode returns anything here; every other mode gives an empty list.
    if (d->mode != ExistingFiles)
        return files;
    const QString text = d->nameEdit->text();
    if (text.isEmpty())
        return files;
    QStringList names;
    // Text without quotes is a single name. Quoted text is parsed below; for example, "\"a b\"
    // \"c\"" gives "a b" and then "c".
    if (!text.contains(QLatin1Char('"'))) {
        names << text;
    } else {
        // "name" "name" ...: a name ends at the quote that blanks and the
        // next quote, or the end, follow; blanks inside the quotes belong
        // to the name, at its ends too.
        for (qsizetype open = text.indexOf(QLatin1Char('"')); open >= 0;) {
            qsizetype close = text.indexOf(QLatin1Char('"'), open + 1);
            for (; close >= 0; close = text.indexOf(QLatin1Char('"'), close + 1)) {
                const QStringView after = QStringView(text).mid(close + 1);
                if (after.isEmpty() ||
                    (after.front() == u' ' && (after.trimmed().isEmpty() || after.trimmed().front() == u'"')))
                    break;
            }
            // An opening quote that never gets a closing quote ends the parse, and text before the
            // first quote is ignored.
            if (close < 0)
                break;
            names << text.mid(open + 1, close - open - 1);
            open = text.indexOf(QLatin1Char('"'), close + 1);
        }
    }
    // Every name is made into a path in the current directory.
    for (const QString& name : names)
        files << entryPath(name);
    return files;
}

void DirBrowser::selectDirectoryOrFile(const QModelIndex& index)
{
    // The state is remembered even when the index is invalid.
    rememberState();
    if (!index.isValid())
        return;
    const QString name = nameAt(index);
    const DirFileItem& item = d->model->item(index.row());
    // A link counts as its target: a linked folder is entered, a linked
    // file opened like a file; a dangling link opens nothing.
    const DirEntry entry = entryInfo(name);
    if (entry.isSymLink && !entry.isDir && !entry.isFile)
        return;
    const QString kept = d->nameEdit->text();
    // Scripts and images are run and shown from this computer only.
    if (isRemote() && !item.info.isDir && fileKindOf(name) != FileKind::Other) {
        showStatus(tr("Scripts and images on an FTP server are not run or shown from there: drag them to a folder "
                      "of this computer first."));
        return;
    }
    if (item.info.isDir) {
        // In directory mode, the folder just entered also becomes the selection, provided "."
        // reports it as a folder.
        setUrl(urlOf(entryPath(name) + QLatin1Char('/')));
        if (isDirectoryMode())
            setSelectionFromUrl(entryInfo(QStringLiteral(".")).isDir, d->url->directory(), true);
    } else if ((d->model->flags(index) & Qt::ItemIsSelectable) && setSelectionFromUrl(false, entryPath(name), true)) {
        // ExistingFile reports a file only when the edit names an existing entry. AnyFile and
        // ExistingFiles always report it.
        if (d->mode == ExistingFile) {
            if (entryExists(d->nameEdit->text()))
                Q_EMIT fileSelected(selectedFile());
        } else if (d->mode == AnyFile || d->mode == ExistingFiles) {
            Q_EMIT fileSelected(selectedFile());
        }
    } else if (isDirectoryMode()) {
        d->selection = d->url->directory();
        accept();
    }
    // The typed text is put back in the file modes; in directory mode the edit keeps the entered
    // folder's name.
    if (!kept.isEmpty() && !isDirectoryMode())
        d->nameEdit->setText(kept);
}

void DirBrowser::updateFileNameEdit(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // Column 0 holds the name, so a click in any column maps to its row.
    const QModelIndex row = index.siblingAtColumn(0);
    const DirFileItem& item = d->model->item(row.row());
    // ExistingFiles rebuilds the quoted list in the edit and reports only entries that are not
    // folders. The other modes follow the clicked row only while it is selected.
    if (d->mode == ExistingFiles) {
        detailViewSelectionChanged();
        if (!item.info.isDir)
            Q_EMIT fileHighlighted(entryPath(item.info.name));
    } else if (d->detailView->selectionModel()->isSelected(row)) {
        setSelectionFromUrl(item.info.isDir, entryPath(item.info.name), true);
    }
}

namespace {
// The selected files' names in view order, each in double quotes and
// followed by a blank.
QString quotedSelection(const DirEntryModel* model, const QModelIndexList& rows)
{
    std::vector<int> selected;
    selected.reserve(rows.size());
    for (const QModelIndex& i : rows)
        selected.push_back(i.row());
    // Rows are sorted so that names appear in view order whatever the order of selection. For
    // example, rows {5, 2} list row 2 first. Folders are skipped.
    std::sort(selected.begin(), selected.end());
    QString text;
    for (int r : selected) {
        const DirEntry& e = model->item(r).info;
        if (!e.isDir)
            text += QStringLiteral("\"%1\" ").arg(e.name);
    }
    return text;
}
} // namespace

void DirBrowser::detailViewSelectionChanged()
{
    if (d->mode != ExistingFiles)
        return;
    const QModelIndexList rows = d->detailView->selectionModel()->selectedRows(0);
    d->nameEdit->setText(quotedSelection(d->model, rows));
    const QModelIndex current = d->detailView->currentIndex();
    // The preview follows the current row, not the whole selection.
    if (d->preview->isVisibleTo(this) && current.isValid())
        passToPreviewers(entryPath(nameAt(current)));
}

void DirBrowser::listBoxSelectionChanged()
{
    if (d->mode != ExistingFiles)
        return;
    // This flag is set by setSelection and is consumed by exactly one call.
    if (d->ignoreNextListSelectionChange) {
        d->ignoreNextListSelectionChange = false;
        return;
    }
    const QModelIndexList rows = d->detailView->selectionModel()->selectedRows(0);
    // Each newly selected entry is reported once.
    int first = -1;
    // A row missing from the last call's set is reported as newly selected. first tracks the
    // lowest selected row, which is the one sent to the preview.
    for (const QModelIndex& i : rows) {
        if (first < 0 || i.row() < first)
            first = i.row();
        if (!d->selectionSeen.contains(i.row())) {
            d->lastHighlightedRow = i.row();
            Q_EMIT fileHighlighted(entryPath(nameAt(i)));
        }
    }
    // The set is replaced by the current selection, so a row that was deselected and then
    // reselected is reported again.
    d->selectionSeen.clear();
    for (const QModelIndex& i : rows)
        d->selectionSeen.insert(i.row());
    d->nameEdit->setText(quotedSelection(d->model, rows));
    if (d->preview->isVisibleTo(this) && first >= 0)
        passToPreviewers(entryPath(d->model->item(first).info.name));
}

void DirBrowser::fileNameEditDone()
{
    // In ExistingFiles the edit holds the quoted list, not a single name.
    if (d->mode == ExistingFiles)
        return;
    const QString path = entryPath(d->nameEdit->text());
    // Remote entries are judged from the listing and local ones from the file system.
    const bool isDir = isRemote() ? entryInfo(d->nameEdit->text()).isDir : QFileInfo(path).isDir();
    setSelectionFromUrl(isDir, path, false);
    if (d->preview->isVisibleTo(this))
        passToPreviewers(path);
}

void DirBrowser::fileNameEditReturnPressed()
{
    rememberPrevious();
    // The file modes all go through okClicked.
    if (!isDirectoryMode()) {
        okClicked();
        return;
    }
    d->selection.clear();
    if (d->nameEdit->text().isEmpty()) {
        // With an empty edit, directory mode reports and accepts the selection that was just
        // cleared.
        Q_EMIT fileSelected(selectedFile());
        accept();
    } else {
        const QModelIndex current = d->detailView->currentIndex();
        // A selected current row takes precedence over the typed name. Only a folder is entered,
        // with checkForFilter set so that a wildcard would become a filter.
        const QString name = current.isValid() && d->detailView->selectionModel()->isSelected(current)
                                 ? nameAt(current)
                                 : d->nameEdit->text();
        if (entryInfo(name).isDir) {
            setUrl(urlOf(entryPath(name) + QLatin1Char('/')));
            d->checkForFilter = true;
            setSelectionFromUrl(true, d->url->directory(), true);
            d->checkForFilter = false;
        }
    }
    d->nameEdit->setText(QString());
}

void DirBrowser::fixupNameEdit()
{
    // With several files selectable the edit holds the whole selection.
    if (d->mode == ExistingFiles)
        return;
    const QModelIndex current = d->detailView->currentIndex();
    // Only a file row fills the edit; folders and other entries leave it unchanged.
    if (current.isValid() && d->model->item(current.row()).info.isFile)
        d->nameEdit->setText(nameAt(current));
}

void DirBrowser::okClicked()
{
    QString text = d->nameEdit->text();
    // A local symbolic link is replaced in the edit by its target before any of the checks below.
    if (!isRemote() && QFileInfo(entryPath(text)).isSymLink())
        d->nameEdit->setText(QFileInfo(entryPath(text)).symLinkTarget());
    text = d->nameEdit->text();
    // A wildcard in the edit becomes a filter, and the edit is cleared without sending signals.
    if (text.contains(QLatin1Char('*'))) {
        applyFilterText(text);
        setNameEditQuietly(QString());
        return;
    }
    rememberState();

    if (isDirectoryMode()) {
        // An empty edit stands for the current folder. Otherwise the selection is the directory
        // plus the name; for example, "/tmp/" and "sub" give "/tmp/sub". A name that is not a
        // folder does nothing.
        const QString name = text.isEmpty() ? QStringLiteral(".") : text;
        if (entryInfo(name).isDir) {
            QString selection = d->url->directory();
            if (name != QLatin1String("."))
                selection += name;
            d->selection = selection;
            accept();
        }
        return;
    }
    if (d->mode == ExistingFiles && !text.isEmpty()) {
        const QStringList files = selectedFiles();
        // A single name that is a folder falls through to the navigation below. Several names, or
        // one that is not a folder, are reported as the result.
        const bool oneFolder = files.size() == 1 && (isRemote() ? entryInfo(text).isDir : kro::isDirectory(files.first()));
        if (!oneFolder) {
            Q_EMIT filesSelected(files);
            accept();
            return;
        }
    }
    if (d->mode == AnyFile) {
        const QString path = entryPath(text);
        // AnyFile accepts any name that is not a folder, even one that does not exist yet.
        if (!(isRemote() ? entryInfo(text).isDir : kro::isDirectory(path))) {
            d->selection = path;
            Q_EMIT fileSelected(selectedFile());
            accept();
            return;
        }
    }
    // ExistingFile waits until the edit names an existing entry.
    if (d->mode == ExistingFile && !entryExists(text))
        return;
    // A selection already made, without a wildcard, is accepted as it is.
    if (!d->selection.isNull() && !d->selection.contains(QLatin1Char('*'))) {
        Q_EMIT fileSelected(selectedFile());
        accept();
        return;
    }

    QString name = text;
    // If a view has focus, its current row takes the place of the typed name.
    if (d->stack->currentWidget() == d->detailView && d->detailView->hasFocus() &&
        d->detailView->currentIndex().isValid())
        name = nameAt(d->detailView->currentIndex());
    else if (d->stack->currentWidget() == d->listView && d->listView->hasFocus() &&
             d->listView->currentIndex().isValid())
        name = nameAt(d->listView->currentIndex());
    // A folder is entered. A bare name with no separator and no drive colon becomes a filter. An
    // absolute or drive path goes to setDir. A name such as "../x" contains "/", so it reaches
    // only the last branch and is resolved in the current directory.
    if (!name.isEmpty() && entryInfo(name).isDir) {
        setUrl(urlOf(entryPath(name) + QLatin1Char('/')));
        d->checkForFilter = true;
        setSelectionFromUrl(true, d->url->directory(), true);
        d->checkForFilter = false;
    } else if (!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
               name.mid(1, 1) != QLatin1String(":")) {
        applyFilterText(name);
    } else if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
               name.mid(1, 1) == QLatin1String(":")) {
        setDir(name);
    } else if (name.startsWith(QLatin1String("../")) || name.startsWith(QLatin1String("..\\"))) {
        setDir(entryPath(name));
    }
    d->nameEdit->setText(QString());
}

// ---------------------------------------------------------------------------
// Filters

void DirBrowser::setFilter(const QString& text)
{
    // An empty filter text changes nothing.
    if (text.isEmpty())
        return;
    // The pattern comes out of the parentheses, so "Text (*.txt)" gives "*.txt". Text without that
    // form is used as it is.
    const QString pattern = filterPattern(text);
    d->url->setNameFilter(pattern);
    // A single entry is renamed to the new text. Otherwise the first entry beginning with the text
    // or the pattern becomes current, and with no match the current entry stays.
    if (d->types->count() == 1) {
        d->types->setItemText(0, text);
    } else {
        for (int i = 0; i < d->types->count(); ++i) {
            const QString entry = d->types->itemText(i);
            if (entry.startsWith(text) || entry.startsWith(pattern)) {
                d->types->setCurrentIndex(i);
                break;
            }
        }
    }
    rereadDir();
}

void DirBrowser::setFilters(const QString& text)
{
    // Entries are split on ";;" unless the text has newlines and no ";;". For example, "A (*.a)\nB
    // (*.b)" gives two entries.
    QStringList parts = text.contains(QLatin1String(";;")) || !text.contains(QLatin1Char('\n'))
                            ? text.split(QStringLiteral(";;"), Qt::SkipEmptyParts)
                            : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    setFilters(parts);
}

void DirBrowser::setFilters(const char** filters)
{
    // The array ends at a null pointer, and a null or empty array changes nothing.
    if (!filters || !*filters)
        return;
    QStringList list;
    for (const char** f = filters; *f; ++f)
        list << QString::fromUtf8(*f);
    setFilters(list);
}

void DirBrowser::setFilters(const QStringList& filters)
{
    if (filters.isEmpty())
        return;
    // All existing entries are replaced, and the first new entry is both shown and applied.
    d->types->clear();
    d->types->addItems(filters);
    d->types->setCurrentIndex(0);
    setFilter(filters.first());
}

void DirBrowser::applyFilterText(const QString& text)
{
    if (text.isEmpty())
        return;
    // An entry that stands for the same pattern is chosen, not added again.
    const QString pattern = filterPattern(text);
    // Entries are compared by their patterns, so "*.txt" matches "Text (*.txt)".
    for (int i = 0; i < d->types->count(); ++i) {
        if (filterPattern(d->types->itemText(i)) == pattern) {
            d->types->setCurrentIndex(i);
            setFilter(d->types->itemText(i));
            return;
        }
    }
    // A new pattern is added at the end and selected.
    d->types->addItem(text);
    d->types->setCurrentIndex(d->types->count() - 1);
    setFilter(text);
}

void DirBrowser::setSelectedFilter(int index)
{
    // An index out of range is ignored.
    if (index < 0 || index >= d->types->count())
        return;
    d->types->setCurrentIndex(index);
    d->url->setNameFilter(filterPattern(d->types->itemText(index)));
    rereadDir();
}

void DirBrowser::setSelectedFilter(const QString& text)
{
    // The first entry containing the text, ignoring case, becomes current. If no entry contains
    // it, nothing changes.
    for (int i = 0; i < d->types->count(); ++i) {
        if (d->types->itemText(i).contains(text, Qt::CaseInsensitive)) {
            d->types->setCurrentIndex(i);
            d->url->setNameFilter(filterPattern(text));
            rereadDir();
            return;
        }
    }
}

QString DirBrowser::selectedFilter() const { return d->types->currentText(); }

// The setting is shared by every browser of the process.
bool DirBrowser::showHiddenFiles() const { return dirBrowserShared().showHidden; }

void DirBrowser::setShowHiddenFiles(bool show)
{
    // Setting the same value again does not reread the folder.
    if (show == dirBrowserShared().showHidden)
        return;
    dirBrowserShared().showHidden = show;
    rereadDir();
}
