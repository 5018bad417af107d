#include "base/ftpfolder.h"

#include "base/ftplisting.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTimer>

#include <exception>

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
    const QDate today = QDate::currentDate();
    for (const QByteArray& line : lines) {
        const std::optional<DirEntry> e = m_parseMlsd ? parseMlsdLine(line) : parseListLine(line, today);
        if (!e)
            continue;
        if (e->rawName.size() > kMaxEntryNameBytes)
            ++m_skipped;
        else
            batch.push_back(*e);
    }
    if (!batch.isEmpty())
        Q_EMIT entriesArrived(batch);
}

bool FtpFolderListing::consume(QByteArrayView block)
{
    m_sawData = true;
    QList<QByteArray> lines;
    const bool more = m_lines.take(block, lines);
    deliver(lines);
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
            m_lines = ListingLines();
            m_skipped = 0;
            m_sawData = false;
            if (perform(command)) {
                // A last line without its line break.
                const QByteArray last = m_lines.finish();
                if (!last.isEmpty())
                    deliver({last});
                m_skipped += m_lines.dropped();
                m_mlsd = m_parseMlsd;
                return;
            }
            // A server that does not know MLSD refuses it after the folder
            // was entered: LIST gives the entries then. Other failures stand.
            if (m_sawData || isCancelled() || (failure() != OtherFailure && failure() != NotFound))
                return;
        }
    } catch (const std::exception& e) {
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
    if (name == QLatin1String(".") || name == QLatin1String("..")) {
        e.isDir = true;
        e.readable = true;
        e.executable = true;
        return e;
    }
    if (m_cacheDir != directory())
        return e;
    return m_cache.value(name, e);
}

bool FtpFolderOperator::entryExists(const QString& name) const
{
    return !name.isEmpty() && m_cacheDir == directory() && m_cache.contains(name);
}

QString FtpFolderOperator::entryPath(const QString& name) const
{
    QUrl u = m_url;
    const QByteArray raw = m_cacheDir == directory() ? m_cache.value(name).rawName : QByteArray();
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
    m_latest = op;
    const QPointer<FsOperation> guard(op);
    const QUrl folder = m_url;
    const QString dir = directory();
    const QStringList filters = nameFilterList(nameFilter());
    QTimer::singleShot(0, this, [this, guard, folder, dir, filters] {
        if (!startWaiting(guard))
            return;
        if (!guard || guard->state() == FsOperation::Stopped)
            return;
        auto* listing = new FtpFolderListing(folder, kro::ftpTimeoutMs(), this);
        FsOperation* key = guard.data();
        m_listings.insert(key, listing);
        const auto matcher = std::make_shared<NameMatcher>(filters);
        connect(listing, &FtpFolderListing::entriesArrived, this,
                [this, guard, dir, matcher](const QList<DirEntry>& entries) {
                    if (!guard || guard != m_latest || guard->state() == FsOperation::Stopped)
                        return;
                    if (m_cacheDir != dir) {
                        m_cache.clear();
                        m_cacheDir = dir;
                    }
                    QList<DirEntry> accepted;
                    accepted.reserve(entries.size());
                    for (const DirEntry& e : entries) {
                        if (!e.isDir && !matcher->matches(e.name))
                            continue;
                        m_cache.insert(e.name, e);
                        accepted.push_back(e);
                    }
                    if (!accepted.isEmpty())
                        Q_EMIT newChildren(accepted, guard);
                });
        connect(listing, &QThread::finished, this, [this, guard, key, listing, dir] {
            listing->wait();
            listing->deleteLater();
            m_listings.remove(key);
            if (!guard)
                return;
            if (guard->state() == FsOperation::Stopped) {
                guard->deleteLater();
                return;
            }
            switch (listing->failure()) {
            case FtpTransfer::NoFailure:
                // An empty folder is listed too.
                if (guard == m_latest && m_cacheDir != dir) {
                    m_cache.clear();
                    m_cacheDir = dir;
                }
                if (listing->skipped() == 1)
                    guard->setNote(tr("1 entry was left out: its name is longer than the %1 bytes a file name may "
                                      "have on this computer.")
                                       .arg(kMaxEntryNameBytes));
                else if (listing->skipped() > 1)
                    guard->setNote(tr("%1 entries were left out: their names are longer than the %2 bytes a file "
                                      "name may have on this computer.")
                                       .arg(listing->skipped())
                                       .arg(kMaxEntryNameBytes));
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
        listing->start();
    });
    return op;
}

void FtpFolderOperator::cancelListing(FsOperation* op)
{
    if (!op || op->kind() != FsOperation::ListChildren)
        return;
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
