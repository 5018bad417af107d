#pragma once
// Where the program's own long work runs.
class QThreadPool;

namespace kro::platform {

// Where work of the program's own that may take long or wait on the file
// system goes (folder listings, regular-expression searches): the one
// worker pool (kro::workerPool), never the toolkit's global pool, whose
// painter waits for its own jobs there.
QThreadPool* backgroundPool();

} // namespace kro::platform
