#pragma once
// RemoteFileFetch: data files on an FTP server fetched for the import setup
// window, one after another, into a temporary folder, each under its own
// name, so that the window (and the load its Ok starts) reads them like
// files of this computer. A progress dialog shows a fetch that takes a
// while and cancels it. The folder, and the copies in it, go when the
// object that took it (takeFolder) deletes it.
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class FtpFileFetch;
class QProgressDialog;
class QTemporaryDir;
class QWidget;

class RemoteFileFetch : public QObject {
    Q_OBJECT

public:
    // addresses: ftp:// addresses of files; the dialog's parent may be null.
    RemoteFileFetch(const QStringList& addresses, QWidget* dialogParent, QObject* parent = nullptr);
    // A fetch under way stops; its copies go with the folder.
    ~RemoteFileFetch() override;

    void start();
    void cancel();
    // The folder of the copies, once finished; the caller owns it.
    std::unique_ptr<QTemporaryDir> takeFolder();
    QProgressDialog* progressDialog() const;

Q_SIGNALS:
    // files: the local copies of the addresses fetched, in their order;
    // errors: one text for each address that could not be fetched.
    void finished(const QStringList& files, const QStringList& errors, bool cancelled);

private:
    void next();
    void fetched();

    QStringList m_addresses;
    int m_next = 0;
    QStringList m_files;
    QStringList m_errors;
    bool m_cancelled = false;
    std::unique_ptr<QTemporaryDir> m_folder;
    QPointer<FtpFileFetch> m_fetch;
    QPointer<QProgressDialog> m_dialog;
};
