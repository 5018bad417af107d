#pragma once
// One anonymous FTP download into memory on a worker thread, through the
// program's FTP client (platform/ftpclient.h): the file is retrieved whole.
// The worker reports its progress as FTP client states and ends with the
// data or an error text. cancel() makes a running transfer stop soon; the
// destructor waits for it.
#include "platform/ftpclient.h"

#include <QByteArray>
#include <QString>

class FtpFetch : public FtpTransfer {
    Q_OBJECT

public:
    // The client states reported through stateChanged.
    enum State { Unconnected = 0, HostLookup = 1, Connecting = 2, Connected = 3, LoggedIn = 4, Closing = 5 };

    // host and port of the server, the directory to change to and the file
    // name; a file larger than maxBytes is refused.
    FtpFetch(const QString& host, int port, const QString& directory, const QString& file, qint64 maxBytes,
             int timeoutMs, QObject* parent = nullptr);
    ~FtpFetch() override;

    // After the thread finished: the file's bytes, or the error text (empty
    // on success).
    const QByteArray& data() const { return m_data; }
    const QString& error() const { return m_error; }

Q_SIGNALS:
    void stateChanged(int state);

protected:
    void run() override;
    bool consume(QByteArrayView block) override;

private:
    static QUrl address(const QString& host, int port, const QString& directory, const QString& file);

    QByteArray m_data;
    QString m_error;
    qint64 m_maxBytes;
    bool m_sawData = false;
};
