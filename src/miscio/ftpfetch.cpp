#include "miscio/ftpfetch.h"

#include <QUrl>

#include <exception>

FtpFetch::FtpFetch(const QString& host, int port, const QString& directory, const QString& file, qint64 maxBytes,
                   int timeoutMs, QObject* parent)
    : FtpTransfer(address(host, port, directory, file), timeoutMs, parent), m_maxBytes(maxBytes)
{
    setSizeLimit(maxBytes);
}

FtpFetch::~FtpFetch()
{
    cancel();
    wait();
}

QUrl FtpFetch::address(const QString& host, int port, const QString& directory, const QString& file)
{
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(directory + QLatin1Char('/') + file);
    return url;
}

bool FtpFetch::consume(QByteArrayView block)
{
    if (!m_sawData) {
        m_sawData = true;
        Q_EMIT stateChanged(LoggedIn);
    }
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
        Q_EMIT stateChanged(HostLookup);
        Q_EMIT stateChanged(Connecting);
        const bool ok = perform(nullptr);
        Q_EMIT stateChanged(Closing);
        if (!ok) {
            m_data.clear();
            if (failure() == TooLarge)
                m_error = tr("the file is larger than %1 bytes").arg(m_maxBytes);
            else if (failure() == Cancelled)
                m_error = tr("the transfer was cancelled");
            else
                m_error = errorText();
        }
        Q_EMIT stateChanged(Unconnected);
    } catch (const std::exception& e) {
        m_data.clear();
        m_error = QString::fromUtf8(e.what());
    } catch (...) {
        m_data.clear();
        m_error = tr("unknown failure");
    }
}
