/*
 * Fetches a list of FTP files one at a time into one temporary folder. start makes the folder and
 * calls next, which starts an FtpFileFetch thread for the next address. The thread's finished
 * signal runs fetched, which records a copy or an error and calls next again. When the list runs
 * out or cancel has been called, next emits finished. The progress dialog follows the running
 * fetch, and takeFolder hands the folder over once finished has come.
 */
#include "tabs/remotefetch.h"

#include "core/savefile.h"
#include "platform/ftpclient.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <climits>

RemoteFileFetch::RemoteFileFetch(const QStringList& addresses, QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_addresses(addresses)
{
    m_dialog = new QProgressDialog(dialogParent);
    m_dialog->setObjectName(QStringLiteral("remote fetch progress"));
    m_dialog->setWindowTitle(tr("Fetching from an FTP server"));
    m_dialog->setCancelButtonText(tr("Cancel"));
    // The label names the server's file as written.
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    m_dialog->setLabel(label);
    // Neither closes nor resets on reaching its maximum between files; next resets and hides it
    // once all are done.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // Shown only when a fetch takes a while.
    m_dialog->setMinimumDuration(500);
    m_dialog->reset();
    connect(m_dialog, &QProgressDialog::canceled, this, &RemoteFileFetch::cancel);
}

RemoteFileFetch::~RemoteFileFetch()
{
    // Disconnected first so the thread's end no longer runs fetched on this object; the wait lets
    // the thread end before the folder and its copies are removed.
    if (m_fetch) {
        m_fetch->disconnect(this);
        m_fetch->cancel();
        m_fetch->wait();
    }
    // The dialog's parent is dialogParent, not this object, so it is deleted here; if that parent
    // has already deleted it, the QPointer is null.
    delete m_dialog.data();
}

void RemoteFileFetch::start()
{
    // (Never in the working folder, nor at the root, where TMPDIR names no folder.)
    const QString temporary = kro::temporaryFolder();
    m_folder = std::make_unique<QTemporaryDir>(temporary + QStringLiteral("/kro-remote-XXXXXX"));
    if (temporary.isEmpty() || !m_folder->isValid()) {
        m_errors << tr("The files could not be fetched: no temporary folder (%1).")
                        .arg(temporary.isEmpty() ? kro::checkTemporaryFolder().problem : m_folder->errorString());
        m_folder.reset();
        // finished still comes, with no files and this one error.
        Q_EMIT finished({}, m_errors, false);
        return;
    }
    next();
}

void RemoteFileFetch::cancel()
{
    m_cancelled = true;
    if (m_fetch)
        m_fetch->cancel();
}

QProgressDialog* RemoteFileFetch::progressDialog() const { return m_dialog; }

std::unique_ptr<QTemporaryDir> RemoteFileFetch::takeFolder() { return std::move(m_folder); }

void RemoteFileFetch::next()
{
    if (m_cancelled || m_next >= m_addresses.size()) {
        if (m_dialog) {
            m_dialog->reset();
            m_dialog->hide();
        }
        Q_EMIT finished(m_files, m_errors, m_cancelled);
        return;
    }
    const QUrl address(m_addresses.at(m_next++));
    const QString name = address.fileName(QUrl::FullyDecoded);
    // An address ending in a folder has no file name; it is reported and skipped.
    if (name.isEmpty()) {
        m_errors << tr("%1 is not a file: only files are fetched.").arg(kro::ftpDisplayText(address));
        next();
        return;
    }
    // Each copy under its own name; a name met twice goes into a folder
    // of its own.
    QString destination = QDir(m_folder->path()).filePath(name);
    // Two addresses ending in a.dat give folder/a.dat and folder/2/a.dat; a third gives
    // folder/3/a.dat.
    for (int n = 2; QFileInfo::exists(destination); ++n) {
        const QString sub = QDir(m_folder->path()).filePath(QString::number(n));
        QDir().mkpath(sub);
        destination = QDir(sub).filePath(name);
    }
    auto* fetch = new FtpFileFetch(address, destination, kro::ftpTimeoutMs(), this);
    m_fetch = fetch;
    if (m_dialog) {
        m_dialog->setLabelText(tr("Fetching %1").arg(kro::ftpDisplayText(address)));
        // An empty range shows a busy bar until the fetch reports a total.
        m_dialog->setRange(0, 0);
        m_dialog->setValue(0);
    }
    connect(fetch, &FtpFileFetch::progressed, this, [this, fetch](qint64 done, qint64 total) {
        // Progress from a fetch that is no longer the current one is ignored.
        if (!m_dialog || m_fetch != fetch)
            return;
        // The bar counts kilobytes, so that large files fit its range.
        if (total > 0)
            m_dialog->setRange(0, int(std::min<qint64>(total / 1024 + 1, INT_MAX)));
        // A 5000-byte total gives a range of 0 to 5, and 5000 bytes done give 4.
        m_dialog->setValue(int(std::min<qint64>(done / 1024, INT_MAX)));
    });
    // The thread emits finished from its own thread, so fetched runs in this object's thread once
    // the event loop gets to it.
    connect(fetch, &QThread::finished, this, &RemoteFileFetch::fetched);
    fetch->start();
}

void RemoteFileFetch::fetched()
{
    FtpFileFetch* fetch = m_fetch;
    if (!fetch)
        return;
    // finished can arrive just before run has returned; the wait makes sure the thread is done
    // before it is deleted.
    fetch->wait();
    m_fetch = nullptr;
    fetch->deleteLater();
    // A cancelled fetch adds neither a file nor an error text.
    if (fetch->ok())
        m_files << fetch->destination();
    else if (fetch->failure() != FtpTransfer::Cancelled)
        m_errors << tr("Could not fetch %1: %2").arg(fetch->displayAddress(), fetch->errorText());
    next();
}
