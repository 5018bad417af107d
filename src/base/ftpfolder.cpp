#include "base/ftpfolder.h"

#include "base/ftplisting.h"
#include "platform/backgroundpool.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>

#include <exception>

namespace {

// Lets go of a shared index on a worker: the last holder frees it, and 10^6
// entries are work to free.
void releaseElsewhere(std::shared_ptr<const FtpEntryIndex> index)
{
    // The moved pointer is released inside the pool task, so if that copy is the last hold, the
    // index is freed there; a null index needs no task.
    if (index)
        kro::platform::backgroundPool()->start([index = std::move(index)]() mutable { index.reset(); });
}

// What the status adds to a listing that ended well: the entries left out
// and why, one line each.
QString listingNote(const FtpFolderListing& listing)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("FtpFolderOperator", text); };
    QStringList lines;
    // Example: 3 skipped names and a truncated listing give two lines joined by a line break; with
    // neither, the note is empty.
    if (listing.skipped() == 1)
        lines << tr("1 entry was left out: its name is longer than the %1 bytes a file name may have on this "
                    "computer.")
                     .arg(kMaxEntryNameBytes);
    else if (listing.skipped() > 1)
        lines << tr("%1 entries were left out: their names are longer than the %2 bytes a file name may have on "
                    "this computer.")
                     .arg(listing.skipped())
                     .arg(kMaxEntryNameBytes);
    if (listing.truncated())
        lines << tr("The folder lists more than %1 entries: the first %1 are shown.")
                     .arg(listing.maxEntries());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// ---------------------------------------------------------------------------
// Index

void FtpEntryIndex::insert(const QList<DirEntry>& entries)
{
    const QMutexLocker lock(&m_lock);
    // An entry is located by its batch number in the high 32 bits and its position in the low
    // ones: entry 5 of batch 2 is stored as 2<<32 | 5. A later name overwrites the earlier
    // location, so the last one counts.
    const quint64 batch = quint64(m_batches.size());
    m_batches.push_back(entries);
    for (qsizetype i = 0; i < entries.size(); ++i)
        m_where.insert(entries[i].name, batch << 32 | quint64(i));
}

std::optional<DirEntry> FtpEntryIndex::find(const QString& name) const
{
    const QMutexLocker lock(&m_lock);
    const auto it = m_where.constFind(name);
    if (it == m_where.cend())
        return std::nullopt;
    // The location is split back into batch and position, and the entry is copied out while the
    // lock is held.
    return m_batches[std::size_t(*it >> 32)].at(qsizetype(*it & 0xffffffffu));
}

void FtpEntryIndex::clear()
{
    const QMutexLocker lock(&m_lock);
    m_where.clear();
    m_batches.clear();
}

// ---------------------------------------------------------------------------
// Listing

FtpFolderListing::FtpFolderListing(const QUrl& folder, int timeoutMs, QObject* parent)
    : FtpTransfer(
          [&] {
              QUrl dir = folder;
              if (!dir.path().endsWith(QLatin1Char('/')))
                  dir.setPath(dir.path() + QLatin1Char('/'));
              return dir;
          }(),
          timeoutMs, parent)
{
}

void FtpFolderListing::deliver(const QList<QByteArray>& lines)
{
    QList<DirEntry> batch;
    // As many entries as lines, or a few fewer: a list grown entry by
    // entry held half as much again (the batches are the listing's store).
    batch.reserve(lines.size());
    const QDate today = QDate::currentDate();
    for (const QByteArray& line : lines) {
        std::optional<DirEntry> e = m_parseMlsd ? parseMlsdLine(line) : parseListLine(line, today);
        if (!e)
            continue;
        // Over-long names are counted in m_skipped, which feeds the listing note, instead of being
        // delivered.
        if (remoteNameBytes(*e).size() > kMaxEntryNameBytes) {
            ++m_skipped;
            continue;
        }
        // A link waits until the server has said whether it leads to a
        // folder (filters apply to files only).
        const bool waits = e->isSymLink && m_links.size() < kMaxProbedLinks;
        if (!waits && m_matcher && !e->isDir && !m_matcher->matches(e->name))
            continue;
        // Held links count toward the limit, so delivered, gathered and held entries stay below
        // m_maxEntries. Example: with a limit of 100, 90 delivered, 5 gathered and 5 held, the
        // next entry sets m_truncated and drops the rest of the block.
        if (m_delivered + batch.size() + m_links.size() >= m_maxEntries) {
            m_truncated = true;
            break;
        }
        if (waits)
            m_links.push_back(std::move(*e));
        else
            batch.push_back(std::move(*e));
    }
    // A truncated block still sends what it gathered.
    send(std::move(batch));
}

void FtpFolderListing::send(QList<DirEntry> batch)
{
    if (batch.isEmpty())
        return;
    m_delivered += int(batch.size());
    // The index takes the batch before the signal, so a receiver that looks a name up finds it.
    if (m_index)
        m_index->insert(batch);
    Q_EMIT entriesArrived(batch);
}

void FtpFolderListing::deliverLinks()
{
    if (m_links.isEmpty())
        return;
    QList<QByteArray> names;
    names.reserve(m_links.size());
    for (const DirEntry& e : std::as_const(m_links))
        names.push_back(remoteNameBytes(e));
    // probeFolders gives one result per name in the same order; 1 marks a folder, and any other
    // value leaves the link as a file.
    const std::vector<int> folders = probeFolders(names, kLinkProbeMs);
    QList<DirEntry> batch;
    for (qsizetype i = 0; i < m_links.size(); ++i) {
        DirEntry& e = m_links[i];
        if (folders[std::size_t(i)] == 1) {
            e.isDir = true;
            e.isFile = false;
            e.size = 0;
            e.readable = true;
            e.executable = true;
        }
        // The name filter is applied only now, because a link found to be a folder passes whatever
        // its name.
        if (m_matcher && !e.isDir && !m_matcher->matches(e.name))
            continue;
        batch.push_back(std::move(e));
    }
    m_links.clear();
    send(std::move(batch));
}

bool FtpFolderListing::consume(QByteArrayView block)
{
    // Any data marks that the server answered, which rules out the LIST fallback in run.
    m_sawData = true;
    QList<QByteArray> lines;
    // take keeps an unfinished tail for the next block; false means a line ran past
    // ListingLines::kEndlessLineBytes.
    const bool more = m_lines.take(block, lines);
    deliver(lines);
    // At the entry limit, returning false stops the transfer; run then clears the failure this
    // causes.
    if (m_truncated)
        return false;
    if (!more)
        setFailure(OtherFailure, tr("A line of the listing runs on for more than %1 MB without a line break: "
                                    "the server sends no listing, and it was ended.")
                                     .arg(ListingLines::kEndlessLineBytes >> 20));
    return more;
}

void FtpFolderListing::run()
{
    try {
        for (const char* command : {"MLSD", "LIST"}) {
            m_parseMlsd = qstrcmp(command, "MLSD") == 0;
            // All per-attempt state, the index included, is reset so nothing from a failed MLSD
            // attempt mixes into the LIST entries.
            m_lines = ListingLines();
            m_skipped = 0;
            m_delivered = 0;
            m_truncated = false;
            m_sawData = false;
            m_links.clear();
            if (m_index)
                m_index->clear();
            const bool done = perform(command);
            // A stop at the entry limit counts as a finished listing even though perform did not
            // succeed.
            if (done || m_truncated) {
                if (m_truncated) {
                    // Ended here, not by the server: what came is the listing.
                    setFailure(NoFailure, QString());
                } else {
                    // A last line without its line break.
                    const QByteArray last = m_lines.finish();
                    if (!last.isEmpty())
                        deliver({last});
                }
                // Links are probed only once the text is all read, so they arrive after every
                // other batch.
                deliverLinks();
                m_skipped += m_lines.dropped();
                // Records which command produced the entries, for usedMlsd.
                m_mlsd = m_parseMlsd;
                return;
            }
            // A server that does not know MLSD refuses it after the folder
            // was entered: LIST gives the entries then. Other failures stand.
            if (m_sawData || isCancelled() || (failure() != OtherFailure && failure() != NotFound))
                return;
        }
    } catch (const std::exception& e) {
        // An exception on the worker becomes a failure, which the operator reports as a listing
        // error.
        setFailure(OtherFailure, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        setFailure(OtherFailure, tr("The listing failed."));
    }
}

// ---------------------------------------------------------------------------
// Operator

FtpFolderOperator::FtpFolderOperator(QObject* parent) : FolderOperator(parent) {}

FtpFolderOperator::~FtpFolderOperator()
{
    // The workers are children: each waits for its thread as it goes.
    for (const QPointer<FtpFolderListing>& l : std::as_const(m_listings))
        if (l)
            l->cancel();
}

QUrl FtpFolderOperator::folderUrl(const QUrl& address)
{
    QUrl url = address;
    url.setPassword(QString());
    url.setQuery(QString());
    url.setFragment(QString());
    QString path = QDir::cleanPath(QLatin1Char('/') + url.path(QUrl::FullyDecoded));
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

void FtpFolderOperator::setDirectory(const QString& address)
{
    const QUrl url(address);
    // The password is remembered before folderUrl drops it, so directory() and entry paths never
    // carry it.
    kro::rememberFtpPassword(url);
    m_url = folderUrl(url);
}

QString FtpFolderOperator::directory() const { return m_url.toString(); }

QString FtpFolderOperator::readOnlyReason() const
{
    return tr("Folders on an FTP server are read-only here: files can be opened or copied to a folder of this "
              "computer; nothing is renamed, deleted, created or written on the server.");
}

DirEntry FtpFolderOperator::entryInfo(const QString& name) const
{
    DirEntry e;
    e.name = name;
    // The folder and its parent are answered as readable folders without the cache.
    if (name == QLatin1String(".") || name == QLatin1String("..")) {
        e.isDir = true;
        e.readable = true;
        e.executable = true;
        return e;
    }
    return cached(name).value_or(e);
}

bool FtpFolderOperator::entryExists(const QString& name) const
{
    return !name.isEmpty() && cached(name).has_value();
}

std::optional<DirEntry> FtpFolderOperator::cached(const QString& name) const
{
    // The cache answers only for the folder it was built from; after setDirectory moves elsewhere,
    // every lookup misses until a new listing delivers.
    if (m_cacheDir != directory() || !m_cache)
        return std::nullopt;
    return m_cache->find(name);
}

void FtpFolderOperator::setCache(const QString& dir, std::shared_ptr<const FtpEntryIndex> index)
{
    m_cacheDir = dir;
    releaseElsewhere(std::exchange(m_cache, std::move(index)));
}

QString FtpFolderOperator::entryPath(const QString& name) const
{
    QUrl u = m_url;
    const std::optional<DirEntry> listed = cached(name);
    // A listed entry is addressed by the server's raw name bytes; an unlisted name or ".." falls
    // back to the decoded name appended to the path.
    const QByteArray raw = listed ? remoteNameBytes(*listed) : QByteArray();
    if (raw.isEmpty() || raw == "..") {
        u.setPath(m_url.path(QUrl::FullyDecoded) + name, QUrl::DecodedMode);
    } else {
        // The name's bytes, escaped: they need not be UTF-8, and blanks at
        // either end are part of the name.
        u.setPath(m_url.path(QUrl::FullyEncoded) + QString::fromLatin1(raw.toPercentEncoding()), QUrl::StrictMode);
    }
    return u.toString();
}

FsOperation* FtpFolderOperator::listChildren()
{
    // A newer listing supersedes an older one.
    for (const QPointer<FtpFolderListing>& l : std::as_const(m_listings))
        if (l)
            l->cancel();
    auto* op = new FsOperation(FsOperation::ListChildren, {}, this);
    // m_latest decides which listing may fill the cache and emit newChildren.
    m_latest = op;
    const QPointer<FsOperation> guard(op);
    const QUrl folder = m_url;
    const QString dir = directory();
    const QStringList filters = nameFilterList(nameFilter());
    // Deferred to the event loop so the caller holds the operation before its start signal; the
    // guard notices deletion meanwhile.
    QTimer::singleShot(0, this, [this, guard, folder, dir, filters] {
        if (!startWaiting(guard))
            return;
        // A receiver of the start signal may have deleted or stopped the operation, so it is
        // checked again.
        if (!guard || guard->state() == FsOperation::Stopped)
            return;
        auto* listing = new FtpFolderListing(folder, kro::ftpTimeoutMs(), this);
        FsOperation* key = guard.data();
        m_listings.insert(key, listing);
        // The worker filters the entries and indexes them by name: per-entry
        // work for 10^6 entries stays off the GUI thread.
        listing->setNameMatcher(std::make_shared<NameMatcher>(filters));
        listing->setKeepIndex(true);
        listing->setMaxEntries(m_entryLimit);
        connect(listing, &FtpFolderListing::entriesArrived, this,
                [this, guard, dir, listing](const QList<DirEntry>& entries) {
                    // Batches of an older, deleted or stopped listing are dropped.
                    if (!guard || guard != m_latest || guard->state() == FsOperation::Stopped)
                        return;
                    // The first batch of a listing installs its index as the cache; later batches
                    // find it already there.
                    if (m_cacheDir != dir || m_cache != listing->index())
                        setCache(dir, listing->index());
                    Q_EMIT newChildren(entries, guard);
                });
        connect(listing, &QThread::finished, this, [this, guard, key, listing, dir] {
            // wait makes sure run has returned before the listing's results and index are read.
            listing->wait();
            listing->deleteLater();
            m_listings.remove(key);
            // Taking the index keeps the listing's deletion from freeing it here; the scope guard
            // releases the local hold on every return path.
            std::shared_ptr<const FtpEntryIndex> index = listing->takeIndex();
            // Whoever holds it last frees it, on a worker.
            const auto release = qScopeGuard([&index] { releaseElsewhere(std::move(index)); });
            if (!guard)
                return;
            // A stopped operation gets no end report, as cancelListing promises; it is only
            // deleted.
            if (guard->state() == FsOperation::Stopped) {
                guard->deleteLater();
                return;
            }
            // Example: a refused login gives LoginRefused, so the operation fails with
            // ErrLoginIncorrect and the listing's error text.
            switch (listing->failure()) {
            case FtpTransfer::NoFailure:
                // An empty folder is listed too.
                if (guard == m_latest && (m_cacheDir != dir || m_cache != index))
                    setCache(dir, index);
                guard->setNote(listingNote(*listing));
                guard->setState(FsOperation::Done);
                break;
            case FtpTransfer::Cancelled:
                guard->setState(FsOperation::Stopped);
                break;
            case FtpTransfer::UnknownHost:
            case FtpTransfer::Refused:
                guard->fail(FsOperation::ErrHostNotFound, listing->errorText());
                break;
            case FtpTransfer::LoginRefused:
                guard->fail(FsOperation::ErrLoginIncorrect, listing->errorText());
                break;
            default:
                guard->fail(FsOperation::ErrListChildren, listing->errorText());
                break;
            }
            finish(guard);
        });
        // The worker emits entriesArrived on its own thread; the lambdas run on this operator's
        // thread, since it is their context object.
        listing->start();
    });
    return op;
}

void FtpFolderOperator::cancelListing(FsOperation* op)
{
    if (!op || op->kind() != FsOperation::ListChildren)
        return;
    // Marking it stopped first makes the batch and end handlers drop it even if the worker still
    // sends.
    op->setState(FsOperation::Stopped);
    if (FtpFolderListing* l = m_listings.value(op))
        l->cancel();
}

FsOperation* FtpFolderOperator::refuse(FsOperation::Kind kind, const QStringList& args, FsOperation::Error code)
{
    auto* op = new FsOperation(kind, args, this);
    const QPointer<FsOperation> guard(op);
    const QString why = readOnlyReason();
    QTimer::singleShot(0, this, [this, guard, code, why] {
        if (!guard)
            return;
        guard->setState(FsOperation::InProgress);
        Q_EMIT start(guard);
        // A receiver of start may delete the operation, so it is checked again before failing.
        if (!guard)
            return;
        guard->fail(code, why);
        finish(guard);
    });
    return op;
}

FsOperation* FtpFolderOperator::mkdir(const QString& name)
{
    return refuse(FsOperation::MkDir, {name}, FsOperation::ErrUnsupported);
}

FsOperation* FtpFolderOperator::remove(const QString& name)
{
    return refuse(FsOperation::Remove, {name}, FsOperation::ErrUnsupported);
}

FsOperation* FtpFolderOperator::rename(const QString& oldName, const QString& newName)
{
    return refuse(FsOperation::Rename, {oldName, newName}, FsOperation::ErrUnsupported);
}

QList<FsOperation*> FtpFolderOperator::copy(const QStringList& sources, const QString& destinationDir, bool)
{
    QList<FsOperation*> gets;
    for (const QString& source : sources)
        gets << refuse(FsOperation::Put, {destinationDir + QUrl(source).fileName()}, FsOperation::ErrUnsupported);
    return gets;
}
