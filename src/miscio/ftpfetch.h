#pragma once
// One FTP download into memory on a worker thread, through the program's
// FTP client (platform/ftpclient.h): the file is retrieved whole. The
// worker reports the stages the request really reaches as FTP client states
// and ends with the data or an error text. cancel() makes a running
// transfer stop soon; the destructor waits for it.
#include "platform/ftpclient.h"

#include <QByteArray>
#include <QString>

class FtpFetch : public FtpTransfer {
    Q_OBJECT

public:
    // The client states reported through stateChanged: the stages of the
    // request, then Unconnected when the worker is done.
    enum State {
        Unconnected = 0,
        HostLookup = FtpTransfer::HostLookup,
        Connecting = FtpTransfer::Connecting,
        Connected = FtpTransfer::Connected,
        LoggedIn = FtpTransfer::LoggedIn,
        Closing = FtpTransfer::Closing
    };

    // file: the ftp:// address of the file, with the user name and, when
    // given, the password (else a remembered one or an anonymous login); a
    // file larger than maxBytes is refused.
    FtpFetch(const QUrl& file, qint64 maxBytes, int timeoutMs, QObject* parent = nullptr);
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
    void reached(Stage stage) override;

private:
    QByteArray m_data;
    QString m_error;
    qint64 m_maxBytes;
};
