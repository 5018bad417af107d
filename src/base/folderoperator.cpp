#include "base/folderoperator.h"

FsOperation::FsOperation(Kind kind, QStringList args, QObject* parent)
    : QObject(parent), m_kind(kind), m_args(std::move(args))
{
}

void FolderOperator::finish(FsOperation* op)
{
    if (!op)
        return;
    if (op->state() == FsOperation::InProgress || op->state() == FsOperation::Waiting)
        op->setState(FsOperation::Done);
    Q_EMIT finished(op);
    op->deleteLater();
}
