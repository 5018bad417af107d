/*
 * Runs one FTP retrieval on the worker thread and collects every delivered block in memory,
 * refusing any block that would push the total past the byte limit. On failure or an exception the
 * partial data is dropped and an error text is set. The worker always ends by signalling
 * Unconnected.
 */
#include "miscio/ftpfetch.h"

#include <QUrl>

#include <exception>

FtpFetch::FtpFetch(const QUrl& file, qint64 maxBytes, int timeoutMs, QObject* parent)
    : FtpTransfer(file, timeoutMs, parent), m_maxBytes(maxBytes)
{
    setSizeLimit(maxBytes);
}

FtpFetch::~FtpFetch()
{
    cancel();
    wait();
}

void FtpFetch::reached(Stage stage) { Q_EMIT stateChanged(int(stage)); }

bool FtpFetch::consume(QByteArrayView block)
{
    // Checked before appending: with a 100-byte limit and 90 bytes held, a 20-byte block is
    // refused, and returning false stops the transfer.
    if (m_data.size() + block.size() > m_maxBytes) {
        setFailure(TooLarge, QString());
        return false;
    }
    m_data.append(block);
    return true;
}

void FtpFetch::run()
{
    try {
        const bool ok = perform(nullptr);
        if (!ok) {
            m_data.clear();
            if (failure() == TooLarge)
                m_error = tr("the file is larger than %1 bytes").arg(m_maxBytes);
            else if (failure() == Cancelled)
                m_error = tr("the transfer was cancelled");
            else
                m_error = errorText();
        }
    } catch (const std::exception& e) {
        m_data.clear();
        m_error = QString::fromUtf8(e.what());
    } catch (...) {
        m_data.clear();
        m_error = tr("unknown failure");
    }
    Q_EMIT stateChanged(Unconnected);
}
