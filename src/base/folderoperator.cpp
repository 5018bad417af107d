/*
 * Holds the operation's constructor and the operator's shared helpers: startWaiting runs when a
 * deferred request reaches the event loop, and finish reports the end.
 */
#include "base/folderoperator.h"

FsOperation::FsOperation(Kind kind, QStringList args, QObject* parent)
    : QObject(parent), m_kind(kind), m_args(std::move(args))
{
}

bool FolderOperator::startWaiting(const QPointer<FsOperation>& op)
{
    if (!op)
        return false;
    if (op->state() == FsOperation::Stopped) {
        op->deleteLater();
        return false;
    }
    op->setState(FsOperation::InProgress);
    Q_EMIT start(op);
    return true;
}

void FolderOperator::finish(FsOperation* op)
{
    if (!op)
        return;
    // Failed and Stopped states are kept as set.
    if (op->state() == FsOperation::InProgress || op->state() == FsOperation::Waiting)
        op->setState(FsOperation::Done);
    Q_EMIT finished(op);
    op->deleteLater();
}
