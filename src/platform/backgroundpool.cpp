#include "platform/backgroundpool.h"

#include <QThreadPool>

namespace kro::platform {

QThreadPool* backgroundPool()
{
    static QThreadPool* const pool = new QThreadPool;
    return pool;
}

} // namespace kro::platform
