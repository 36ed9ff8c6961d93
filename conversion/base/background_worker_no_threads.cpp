#include "background_worker.h"

namespace qel {

// The browser's module is built without threads.
std::unique_ptr<BackgroundTask::Worker> make_background_worker() { return make_inline_worker(); }

}  // namespace qel
