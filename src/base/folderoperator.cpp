#include "base/folderoperator.h"

FsOperation::FsOperation(Kind kind, QStringList args, QObject* parent)
    : QObject(parent), m_kind(kind), m_args(std::move(args))
{
}
