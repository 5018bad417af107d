#pragma once
// Where the program's own long work runs.
class QThreadPool;

namespace kro::platform {

// The pool for work of the program's own that may take long or wait on the
// file system (folder listings, regular-expression searches). The toolkit's
// global pool is left to its painter, which hands the rows of large fills
// and images on to it and waits for them: work that waited there would
// hold up the drawing. Never destroyed: its idle threads end on their own.
QThreadPool* backgroundPool();

} // namespace kro::platform
