// The listing of the directory shown: the operator's reports, the sorted
// listing, the views rebuilt from it and the file-type pictures.
#include "base/dirbrowser.h"

#include "base/dirbrowser_p.h"
#include "base/dirbrowserpictures.h"
#include "base/diriconprovider.h"
#include "base/fdprogressdialog.h"
#include "base/fileviews.h"
#include "base/ftpfolder.h"
#include "base/localfsoperator.h"
#include "platform/backgroundpool.h"
#include "platform/prompter.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

namespace {

// Whether the folder shown is a root: "/" here or on a server.
bool isRootFolder(const FolderOperator* op, const FtpFolderOperator* remote)
{
    return op->isRemote() ? remote->url().path() == QLatin1String("/") : isRootPath(op->directory());
}

// The rows of the views for a sorted listing of the folder dir.
std::deque<DirFileItem> itemsOf(const std::vector<DirEntry>& sorted, const QString& dir, bool remote)
{
    // The listing's records come from the program's own scan of the
    // directory just made, with full 64-bit sizes: no second scan is needed.
    std::deque<DirFileItem> items;
    for (const DirEntry& e : sorted)
        items.push_back(DirFileItem{e, dir, false, {}, remote});
    return items;
}

// A large listing sorted on a worker, with its rows. Moved only: its
// deque's move may throw, and a result that may be copied is copied out of
// the future (10^6 rows on the GUI thread).
struct SortedListing {
    SortedListing() = default;
    SortedListing(SortedListing&&) = default;
    SortedListing& operator=(SortedListing&&) = default;
    SortedListing(const SortedListing&) = delete;
    SortedListing& operator=(const SortedListing&) = delete;
    // The rows in the sorted order, or, when the rows shown are the
    // listing in its order, the row each sorted row is now (no rows: 10^6
    // rows built while the old ones are held doubled their memory).
    std::deque<DirFileItem> items;
    std::vector<quint32> order;
};

// Frees a large container on a worker: 10^6 names are work to free too.
template <typename Container>
void freeElsewhere(Container&& doomed)
{
    auto held = std::make_shared<std::decay_t<Container>>(std::move(doomed));
    kro::platform::backgroundPool()->start([held] { [[maybe_unused]] const auto gone = std::move(*held); });
}

// "1 entry", "2 entries".
QString entriesText(int n)
{
    return n == 1 ? DirBrowser::tr("1 entry") : DirBrowser::tr("%1 entries").arg(n);
}

// The entries of the batches.
qsizetype arrivedCountOf(const std::vector<QList<DirEntry>>& arrived)
{
    qsizetype n = 0;
    for (const QList<DirEntry>& batch : arrived)
        n += batch.size();
    return n;
}

// The entries of a listing but the way up.
int entriesListed(const std::vector<DirEntry>& listing, const std::vector<QList<DirEntry>>& arrived)
{
    const auto notUp = [](const DirEntry& e) { return e.name != QLatin1String(".."); };
    int n = int(std::count_if(listing.begin(), listing.end(), notUp));
    for (const QList<DirEntry>& batch : arrived)
        n += int(std::count_if(batch.begin(), batch.end(), notUp));
    return n;
}

// The listing with the batches that arrived, in their order.
std::vector<DirEntry> joined(std::vector<DirEntry> listing, const std::vector<QList<DirEntry>>& arrived)
{
    std::size_t n = listing.size();
    for (const QList<DirEntry>& batch : arrived)
        n += std::size_t(batch.size());
    listing.reserve(n);
    for (const QList<DirEntry>& batch : arrived)
        listing.insert(listing.end(), batch.begin(), batch.end());
    return listing;
}

// The listing a large sort left in the rows, as entries again (for the
// few changes that need them: a rename, a new entry, a sort).
void takeListingFromRows(DirBrowserPrivate& d)
{
    if (!d.listingInRows)
        return;
    d.listingInRows = false;
    const int n = d.model->itemCount();
    d.sortedList.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        d.sortedList.push_back(d.model->item(i).info);
}

// The entries of the listing but the way up.
int entriesListed(const DirBrowserPrivate& d)
{
    if (!d.listingInRows)
        return entriesListed(d.sortedList, d.arrived);
    // Sorted rows: the way up comes first.
    int n = d.model->itemCount();
    if (n > 0 && d.model->item(0).info.name == QLatin1String(".."))
        --n;
    return n + entriesListed({}, d.arrived);
}

// Moves the batches that arrived into the listing.
void foldArrived(DirBrowserPrivate& d)
{
    takeListingFromRows(d);
    if (d.arrived.empty())
        return;
    d.sortedList = joined(std::move(d.sortedList), d.arrived);
    freeElsewhere(std::exchange(d.arrived, {}));
}

} // namespace

void DirBrowser::urlStart(FsOperation* op)
{
    if (!op || op->kind() != FsOperation::ListChildren || op != d->listingOp)
        return;
    showWaitCursor(true);
    d->stopTimer->start();
    d->remoteDelivered = 0;
    // A remote folder is shown when its first entries arrive: one that
    // cannot be listed leaves the folder before on the screen.
    d->remoteStartPending = d->url->isRemote();
    if (d->remoteStartPending) {
        // The entries shown are of the folder before: they wait, greyed,
        // until the new ones come or the listing fails.
        d->stack->setEnabled(false);
        showStatus(tr("Listing %1 ...").arg(dirPath()));
        return;
    }
    beginListingView();
}

void DirBrowser::beginListingView()
{
    d->remoteStartPending = false;
    d->stack->setEnabled(true);
    d->shownDir = d->url->directory();
    d->shownFilter = d->url->nameFilter();
    d->cdToParent->setEnabled(!isRootFolder(d->url, d->remote));
    d->newFolder->setEnabled(!d->url->isRemote());
    d->mimeTimer->stop();
    if (d->sortedList.size() >= std::size_t(backgroundSortFrom))
        freeElsewhere(std::exchange(d->sortedList, {}));
    d->sortedList.clear();
    d->listingInRows = false;
    if (!d->arrived.empty())
        freeElsewhere(std::exchange(d->arrived, {}));
    d->rowStepTimer->stop();
    // A sort of the folder before has nothing more to show.
    ++d->sortSerial;
    ++d->listVersion;
    d->sortPending = false;
    d->renameAfterSort.clear();
    d->nextLookup = 0;
    d->selectionSeen.clear();
    d->listView->core()->cancelRename();
    d->detailView->core()->cancelRename();
    d->detailView->selectionModel()->clear();
    // The rows of a large folder before are freed on a worker.
    std::deque<DirFileItem> before = d->model->swapItems({});
    if (before.size() >= std::size_t(backgroundSortFrom))
        freeElsewhere(std::move(before));
    d->rowsFollowListing = true;

    const QString shown = dirPath();
    int entry = -1;
    for (int i = 0; i < d->paths->count() && entry < 0; ++i)
        if (d->paths->itemText(i).compare(shown, Qt::CaseInsensitive) == 0)
            entry = i;
    if (entry < 0) {
        d->paths->addItem(QIcon(dirBrowserPictures().openFolder), shown);
        entry = d->paths->count() - 1;
    }
    d->paths->setCurrentIndex(entry);
    updateFilterBar();

    d->hadDotDot = false;
    if (d->goBack && (d->history.isEmpty() || d->history.last() != d->url->directory())) {
        d->history << d->url->directory();
        if (d->history.size() > 1)
            d->goBack->setEnabled(true);
    }
}

void DirBrowser::insertEntry(const QList<DirEntry>& entries, FsOperation* op)
{
    if (op && op->kind() == FsOperation::ListChildren && op != d->listingOp)
        return;
    const bool remote = d->url->isRemote();
    if (remote && op && d->remoteStartPending)
        beginListingView();
    const bool root = isRootFolder(d->url, d->remote);
    const bool showHidden = dirBrowserShared().showHidden;
    const bool directoriesOnly = d->mode == DirectoryOnly;
    const auto dotDot = QLatin1String("..");
    auto shown = [&](const DirEntry& e) {
        if (directoriesOnly && !e.isDir)
            return false;
        if (e.name == dotDot)
            return !root;
        if (e.name == QLatin1String("."))
            return false;
        // Hidden: dot files, as everywhere on this system.
        return showHidden || !e.name.startsWith(QLatin1Char('.'));
    };
    qsizetype accepted = 0;
    for (const DirEntry& e : entries) {
        if (e.name == dotDot && (!directoriesOnly || e.isDir))
            d->hadDotDot = true;
        if (shown(e))
            ++accepted;
    }
    // The batch as it came (shared, not copied) unless entries are left out.
    QList<DirEntry> kept;
    if (accepted == entries.size()) {
        kept = entries;
    } else if (accepted > 0) {
        kept.reserve(accepted);
        for (const DirEntry& e : entries)
            if (shown(e))
                kept.push_back(e);
    }
    if (!kept.isEmpty()) {
        ++d->listVersion;
        // A listing's batch is joined to the rest when sorted. Single
        // entries (the way up, a new folder) join the listing at once,
        // after the batches still waiting when there are any.
        if ((op && op->kind() == FsOperation::ListChildren) || !d->arrived.empty() || d->listingInRows)
            d->arrived.push_back(kept);
        else
            d->sortedList.insert(d->sortedList.end(), kept.begin(), kept.end());
        // A remote listing's rows follow it entry by entry (below); a local
        // one gets its rows when sorted.
        if (!remote)
            d->rowsFollowListing = false;
    }
    if (remote && !kept.isEmpty()) {
        // A remote listing shows its entries as they arrive (sorted when
        // it ends), in steps: the first entries at once, then whenever a
        // quarter more than shown has arrived, or a moment after the last
        // step.
        const QString dir = d->url->directory();
        for (const DirEntry& e : kept)
            d->model->addWaiting(DirFileItem{e, dir, false, {}, true});
        if (d->model->count() == 0 || d->model->waitingCount() >= d->model->count() / 4)
            addPendingRows();
        else if (!d->rowStepTimer->isActive())
            d->rowStepTimer->start();
    }
    if (remote && op) {
        d->remoteDelivered += int(entries.size());
        showStatus(tr("Listing %1: %2 so far ...").arg(dirPath(), entriesText(d->remoteDelivered)));
    }
}

void DirBrowser::addPendingRows()
{
    d->rowStepTimer->stop();
    d->model->showWaiting();
}

void DirBrowser::listingEnded()
{
    d->listingOp = nullptr;
    showWaitCursor(false);
    d->stopTimer->stop();
    d->stop->hide();
    showStatus(d->status->text());
}

void DirBrowser::stopListing()
{
    FsOperation* op = d->listingOp;
    if (!op)
        return;
    d->url->cancelListing(op);
    const QString stopped = dirPath();
    listingEnded();
    if (d->remoteStartPending) {
        // Nothing of it was shown: the folder before is current again.
        backToShownFolder();
        showStatus(tr("Listing %1 stopped before any entry arrived.").arg(stopped));
        return;
    }
    // What arrived stays, sorted, with the way up.
    addPendingRows();
    addWayUp();
    rebuildEntries();
    showStatus(tr("Listing %1 stopped: %2 shown; the folder may hold more.")
                   .arg(stopped, entriesText(entriesListed(*d))));
}

void DirBrowser::backToShownFolder()
{
    d->remoteStartPending = false;
    d->stack->setEnabled(true);
    moveTo(d->shownDir);
    d->url->setNameFilter(d->shownFilter);
    d->paths->setEditText(dirPath());
}

void DirBrowser::addWayUp()
{
    if (d->hadDotDot || isRootFolder(d->url, d->remote))
        return;
    DirEntry up = entryInfo(QStringLiteral(".."));
    up.name = QStringLiteral("..");
    up.isDir = true;
    up.isFile = false;
    up.isSymLink = false;
    up.size = 0;
    insertEntry({up}, nullptr);
}

void DirBrowser::urlFinished(FsOperation* op)
{
    if (!op)
        return;
    const bool listing = op->kind() == FsOperation::ListChildren;
    // A listing that a newer one replaced has nothing to say any more.
    if (listing && op != d->listingOp)
        return;
    if (listing)
        listingEnded();

    if (op->state() == FsOperation::Failed && listing && d->url->isRemote()) {
        // The reason goes to the status line; the folder before is shown.
        if (d->paths->hasFocus() || d->paths->lineEdit()->hasFocus())
            d->ignoreNextKey = true;
        const QString failed = dirPath();
        if (d->remoteStartPending) {
            // Its views are still there: it is current again.
            backToShownFolder();
        } else if (d->url->directory() != d->previousDir) {
            moveTo(d->previousDir);
            d->url->setNameFilter(d->previousFilter);
            rereadDir();
        }
        showStatus(tr("Listing %1 failed: %2").arg(failed, op->protocolDetail()));
        return;
    }

    if (op->state() == FsOperation::Failed) {
        if (d->paths->hasFocus() || d->paths->lineEdit()->hasFocus())
            d->ignoreNextKey = true;
        if (d->progressDialog) {
            d->ignoreStop = true;
            d->progressDialog->close();
            delete d->progressDialog.data();
        }
        kro::prompter().critical(this, tr("Error"), op->protocolDetail());
        static const int backCodes[] = {FsOperation::ErrValid,         FsOperation::ErrUnknownProtocol,
                                        FsOperation::ErrParse,         FsOperation::ErrLoginIncorrect,
                                        FsOperation::ErrHostNotFound,  FsOperation::ErrListChildren,
                                        FsOperation::ErrFileNotExisting};
        // Only a listing that failed leaves its folder: a failed copy, removal
        // or rename keeps the folder shown.
        const bool goesBack = listing && std::find(std::begin(backCodes), std::end(backCodes), op->errorCode()) !=
                                             std::end(backCodes);
        if (goesBack && d->url->directory() != d->previousDir) {
            moveTo(d->previousDir);
            d->url->setNameFilter(d->previousFilter);
            rereadDir();
        }
        return;
    }

    if (listing && op->state() == FsOperation::Done) {
        // An empty remote folder shows when its listing ends.
        if (d->remoteStartPending)
            beginListingView();
        // Every entry that arrived shows while the listing is sorted.
        addPendingRows();
        addWayUp();
        rebuildEntries();
        if (d->url->isRemote())
            showStatus(tr("%1: %2. %3")
                           .arg(dirPath(), entriesText(entriesListed(*d)),
                                d->url->readOnlyReason()));
        // What the listing left out, on a line of its own.
        if (d->url->isRemote() && !op->note().isEmpty())
            showStatus(d->status->text() + QLatin1Char('\n') + op->note());
    } else if (op->kind() == FsOperation::Put && op->state() == FsOperation::Done) {
        rereadDir();
        if (d->progressDialog) {
            d->ignoreStop = true;
            d->progressDialog->close();
        }
        delete d->progressDialog.data();
    }
}

void DirBrowser::rebuildEntries()
{
    d->mimeTimer->stop();
    const DirSortKey key = dirBrowserShared().sortKey;
    const bool ascending = dirBrowserShared().ascending;
    const std::size_t total = (d->listingInRows ? std::size_t(d->model->itemCount()) : d->sortedList.size()) +
                              std::size_t(arrivedCountOf(d->arrived));
    if (total < std::size_t(backgroundSortFrom)) {
        foldArrived(*d);
        // Descending reverses the order within the folders and within the
        // files: ".." and the folders stay above the files either way.
        sortDirEntries(d->sortedList, key, ascending);
        d->sortPending = false;
        ++d->sortSerial;
        showSortedEntries();
        return;
    }
    // A large listing is sorted on a copy, on a worker: the views keep
    // what they show (a remote listing its entries as they came) and the
    // window answers meanwhile. The listing joins the batches as one more
    // shared list (moved, not copied), so that the worker's copy of them
    // costs nothing here; the copy, made there, shares the names' text.
    if (d->listingInRows) {
        // The rows hold the listing: their entries are copied (as the
        // toolkit copies, sharing the names' text) for the worker.
        QList<DirEntry> listed;
        listed.reserve(d->model->itemCount());
        for (int i = 0; i < d->model->itemCount(); ++i)
            listed.push_back(d->model->item(i).info);
        d->listingInRows = false;
        d->arrived.insert(d->arrived.begin(), std::move(listed));
    } else if (!d->sortedList.empty()) {
        QList<DirEntry> listed;
        listed.reserve(qsizetype(d->sortedList.size()));
        std::move(d->sortedList.begin(), d->sortedList.end(), std::back_inserter(listed));
        freeElsewhere(std::exchange(d->sortedList, {}));
        d->arrived.insert(d->arrived.begin(), std::move(listed));
    }
    d->sortPending = true;
    const quint64 serial = ++d->sortSerial;
    const quint64 version = d->listVersion;
    // Rows that hold the listing in its order are put in the sorted order
    // where they are; others are built anew.
    const bool reorderRows = d->rowsFollowListing && std::size_t(d->model->itemCount()) == total;
    auto* watcher = new QFutureWatcher<SortedListing>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, version, reorderRows] {
        watcher->deleteLater();
        if (serial != d->sortSerial) {
            freeElsewhere(watcher->future().takeResult());
            return;  // another folder, or a newer sort
        }
        SortedListing sorted = watcher->future().takeResult();
        if (version != d->listVersion ||
            (reorderRows &&
             !(d->rowsFollowListing && std::size_t(d->model->itemCount()) == sorted.order.size()))) {
            // The listing changed meanwhile: its new state is sorted.
            freeElsewhere(std::move(sorted));
            rebuildEntries();
            return;
        }
        // The sorted rows hold the listing from now on: no second copy of
        // 10^6 entries beside them.
        if (!d->sortedList.empty())
            freeElsewhere(std::exchange(d->sortedList, {}));
        if (!d->arrived.empty())
            freeElsewhere(std::exchange(d->arrived, {}));
        d->sortPending = false;
        if (reorderRows)
            showSortedRows(sorted.order);
        else
            showSortedItems(std::move(sorted.items));
        d->listingInRows = true;
    });
    const QString dir = d->url->directory();
    const bool remote = d->url->isRemote();
    watcher->setFuture(QtConcurrent::run(
        kro::platform::backgroundPool(), [arrived = d->arrived, key, ascending, dir, remote, reorderRows]() mutable {
            // The entries are read where they are, in the batches (no copy
            // of the listing to sort), and copied once, in their order.
            std::vector<const DirEntry*> all;
            all.reserve(std::size_t(arrivedCountOf(arrived)));
            for (const QList<DirEntry>& batch : std::as_const(arrived))
                for (const DirEntry& e : batch)
                    all.push_back(&e);
            std::vector<quint32> order = dirSortOrder(
                all.size(), [&all](std::size_t i) -> const DirEntry& { return *all[i]; }, key, ascending);
            SortedListing out;
            if (reorderRows) {
                out.order = std::move(order);
            } else {
                for (const quint32 i : order)
                    out.items.push_back(DirFileItem{*all[i], dir, false, {}, remote});
            }
            return out;
        }));
    if (d->url->isRemote() || d->model->count() == 0)
        showStatus(tr("Sorting %1 entries ...").arg(total));
}

void DirBrowser::showSortedEntries()
{
    foldArrived(*d);
    showSortedItems(itemsOf(d->sortedList, d->url->directory(), d->url->isRemote()));
}

void DirBrowser::showSortedRows(const std::vector<quint32>& order)
{
    showSorted([&] { d->model->reorder(order); });
}

void DirBrowser::showSortedItems(std::deque<DirFileItem> items)
{
    showSorted([&] {
        std::deque<DirFileItem> old = d->model->swapItems(std::move(items));
        if (old.size() >= std::size_t(backgroundSortFrom))
            freeElsewhere(std::move(old));
    });
}

void DirBrowser::showSorted(const std::function<void()>& setRows)
{
    d->mimeTimer->stop();
    d->nextLookup = d->model->count();
    d->listView->core()->cancelRename();
    d->detailView->core()->cancelRename();
    d->selectionSeen.clear();
    d->rowStepTimer->stop();
    const bool remote = d->url->isRemote();
    // The entries selected (a remote listing's rows can be selected while
    // they arrive) stay selected in the new order.
    QItemSelectionModel* selection = d->detailView->selectionModel();
    QSet<QString> selected;
    for (const QItemSelectionRange& range : selection->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            selected.insert(nameAt(d->model->index(row, 0)));
    const QString current = nameAt(selection->currentIndex());
    setRows();
    d->rowsFollowListing = true;
    applySelectability();
    if (!selected.isEmpty() || !current.isEmpty())
        reselect(selected, current);
    // File-type pictures are looked up for local folders: a remote entry
    // keeps the folder or file picture.
    d->nextLookup = remote ? d->model->count() : 0;
    if (!remote)
        d->mimeTimer->start(0);
    if (statusText().startsWith(tr("Sorting %1 entries ...").arg(d->model->count())))
        showStatus(QString());
    if (!d->renameAfterSort.isEmpty())
        beginRenameOf(std::exchange(d->renameAfterSort, QString()));
}

void DirBrowser::reselect(const QSet<QString>& names, const QString& current)
{
    QItemSelection rows;
    QModelIndex currentIndex;
    const int lastColumn = d->model->columnCount() - 1;
    // Neighbouring rows make one range.
    int first = -1;
    auto endRange = [&](int last) {
        if (first >= 0)
            rows.select(d->model->index(first, 0), d->model->index(last, lastColumn));
        first = -1;
    };
    const int count = d->model->count();
    for (int r = 0; r < count; ++r) {
        const QString& name = d->model->item(r).info.name;
        if (!currentIndex.isValid() && !current.isEmpty() && name == current)
            currentIndex = d->model->index(r, 0);
        if (!names.contains(name))
            endRange(r - 1);
        else if (first < 0)
            first = r;
    }
    endRange(count - 1);
    QItemSelectionModel* selection = d->detailView->selectionModel();
    if (currentIndex.isValid())
        selection->setCurrentIndex(currentIndex, QItemSelectionModel::NoUpdate);
    if (!rows.isEmpty())
        selection->select(rows, QItemSelectionModel::Select);
}

void DirBrowser::removeEntry(FsOperation* op)
{
    if (!op)
        return;
    const QString name = op->arg(0);
    if (d->listingInRows && d->arrived.empty()) {
        // The rows are the listing.
        const int row = d->model->rowOf(name);
        if (row >= 0) {
            if (row < d->nextLookup)
                --d->nextLookup;
            d->model->removeItem(row);
            ++d->listVersion;
        }
        return;
    }
    foldArrived(*d);
    const int row = d->model->rowOf(name);
    if (row >= 0) {
        if (row < d->nextLookup)
            --d->nextLookup;
        d->model->removeItem(row);
    }
    const auto it = std::find_if(d->sortedList.begin(), d->sortedList.end(),
                                 [&](const DirEntry& e) { return e.name == name; });
    const bool listed = it != d->sortedList.end();
    if (listed) {
        d->sortedList.erase(it);
        ++d->listVersion;
    }
    if ((row >= 0) != listed)
        d->rowsFollowListing = false;
}

void DirBrowser::itemChanged(FsOperation* op)
{
    if (!op)
        return;
    const QString oldName = op->arg(0), newName = op->arg(1);
    foldArrived(*d);
    // An entry that had the new name is replaced by the renamed one.
    ++d->listVersion;
    d->rowsFollowListing = false;
    std::erase_if(d->sortedList, [&](const DirEntry& e) { return e.name == newName; });
    for (DirEntry& e : d->sortedList) {
        if (e.name == oldName) {
            e.name = newName;
            break;
        }
    }
    rebuildEntries();
}

void DirBrowser::doMimeTypeLookup()
{
    DirIconProvider* provider = dirIconProvider();
    if (!provider) {
        d->nextLookup = d->model->count();
        d->mimeTimer->stop();
        return;
    }
    d->mimeTimer->stop();
    const int count = d->model->count();
    if (d->nextLookup >= count)
        return;
    // Entries in view order, a few milliseconds' worth per pass, so the
    // window stays responsive while the pictures fill in.
    QElapsedTimer clock;
    clock.start();
    const qint64 strip = dirBrowserPictures().transparentStrip.cacheKey();
    int first = -1, last = -1, processed = 0;
    while (d->nextLookup < count && (processed == 0 || clock.elapsed() < 5)) {
        const int row = d->nextLookup++;
        ++processed;
        const DirFileItem& item = d->model->item(row);
        const QPixmap picture = provider->pixmap(item.info, item.dirPath + item.info.name);
        if (!picture.isNull() && picture.cacheKey() != d->model->picture(row).cacheKey() &&
            picture.cacheKey() != strip) {
            d->model->setTypeIcon(row, picture, false);
            if (first < 0)
                first = row;
            last = row;
        }
    }
    // One repaint of the rows that changed.
    if (first >= 0)
        d->model->notifyIconsChanged(first, last);
    if (d->nextLookup < count)
        d->mimeTimer->start(0);
    else if (d->stack->currentWidget() == d->listView)
        d->listView->doItemsLayout();
}
