#include "platform/backgroundpool.h"

#include "core/parallelfor.h"

namespace kro::platform {

QThreadPool* backgroundPool() { return &kro::workerPool(); }

} // namespace kro::platform
