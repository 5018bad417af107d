#pragma once
// FolderOperator: what the directory browser asks of the folder it shows
// (listing, creating, removing, renaming, copying), each request an
// FsOperation whose start, results and end come back by signals, later on
// the GUI thread, never inside the call that asked for it. Two operators
// implement it: LocalFsOperator for folders of this computer
// (localfsoperator.h) and FtpFolderOperator for ftp:// folders
// (ftpfolder.h), which lists only: everything that would change the server
// is refused.
#include "base/direntry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class FsOperation : public QObject {
    Q_OBJECT

public:
    // The kinds and error numbers of the program's network-protocol
    // operations, kept so that the browser's rules read the same.
    enum Kind { ListChildren = 1, MkDir = 2, Remove = 4, Rename = 8, Get = 32, Put = 64 };
    enum State { Waiting, InProgress, Done, Failed, Stopped };
    enum Error {
        NoError = 0,
        ErrValid = 1,
        ErrUnknownProtocol = 2,
        ErrUnsupported = 3,
        ErrParse = 4,
        ErrLoginIncorrect = 5,
        ErrHostNotFound = 6,
        ErrListChildren = 7,
        ErrMkDir = 8,
        ErrRemove = 9,
        ErrRename = 10,
        ErrGet = 11,
        ErrPut = 12,
        ErrFileNotExisting = 13,
        ErrPermissionDenied = 14
    };

    FsOperation(Kind kind, QStringList args, QObject* parent);

    Kind kind() const { return m_kind; }
    State state() const { return m_state; }
    Error errorCode() const { return m_error; }
    // What went wrong, for the user.
    QString protocolDetail() const { return m_detail; }
    // A remark on an operation that succeeded, for the user (what a
    // listing left out); empty when there is none.
    QString note() const { return m_note; }
    void setNote(const QString& note) { m_note = note; }
    // The arguments: listing none; mkdir the name; remove the name; rename
    // the old and the new name; get the source; put the destination.
    QString arg(int i) const { return m_args.value(i); }

    void setState(State s) { m_state = s; }
    void fail(Error code, const QString& detail)
    {
        m_state = Failed;
        m_error = code;
        m_detail = detail;
    }

private:
    Kind m_kind;
    State m_state = Waiting;
    Error m_error = NoError;
    QString m_detail;
    QString m_note;
    QStringList m_args;
};

class FolderOperator : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The folder worked on: an absolute local path, or an ftp:// address;
    // directory() gives it back ending with "/" (an address without its
    // password).
    virtual void setDirectory(const QString& location) = 0;
    virtual QString directory() const = 0;
    // Whether the folder is on another computer.
    virtual bool isRemote() const { return false; }
    // Why nothing can be created, removed, renamed or written in the folder
    // (for the user); empty where it can.
    virtual QString readOnlyReason() const { return QString(); }

    // The name filter of listings ("*" for all); folders always list.
    void setNameFilter(const QString& filter) { m_nameFilter = filter.isEmpty() ? QStringLiteral("*") : filter; }
    QString nameFilter() const { return m_nameFilter; }

    // The entry of that name in the folder ("." the folder itself); isDir,
    // isFile and the rest all false when it is not known to exist.
    virtual DirEntry entryInfo(const QString& name) const = 0;
    // Whether an entry of that name exists in the folder.
    virtual bool entryExists(const QString& name) const = 0;
    // The entry's local path, or its address.
    virtual QString entryPath(const QString& name) const = 0;

    virtual FsOperation* listChildren() = 0;
    // Ends a running listing: nothing more of it is reported, not even
    // its end (the caller has moved on).
    virtual void cancelListing(FsOperation* op) {}
    virtual FsOperation* mkdir(const QString& name) = 0;
    virtual FsOperation* remove(const QString& name) = 0;
    virtual FsOperation* rename(const QString& oldName, const QString& newName) = 0;
    // Copies (or moves) files and folders into a destination folder of
    // this operator's kind: one get and one put operation per source.
    // Returns the get operations.
    virtual QList<FsOperation*> copy(const QStringList& sources, const QString& destinationDir, bool move) = 0;
    // Stops every operation but listings; the ends are reported at once,
    // inside this call (block the signals to hear nothing).
    virtual void stop() = 0;

Q_SIGNALS:
    void start(FsOperation* op);
    void newChildren(const QList<DirEntry>& entries, FsOperation* op);
    void finished(FsOperation* op);
    void removed(FsOperation* op);
    void itemChanged(FsOperation* op);
    void createdDirectory(const DirEntry& entry, FsOperation* op);
    void dataTransferProgress(qint64 done, qint64 total, FsOperation* op);

protected:
    // Starts an operation that waited for the event loop: false, and the
    // operation let go, when it is gone or was stopped meanwhile; else it
    // is marked running and its start reported.
    bool startWaiting(const QPointer<FsOperation>& op);
    // Reports the operation's end (done unless it failed or was stopped)
    // and lets it go.
    void finish(FsOperation* op);

private:
    QString m_nameFilter = QStringLiteral("*");
};
