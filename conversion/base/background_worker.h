#pragma once
// What does a BackgroundTask's work: a thread of its own, or the caller
// itself where there are no threads (picked by the build) or none can be
// started.

#include <exception>
#include <functional>
#include <memory>

#include "background_task.h"

namespace qel {

class BackgroundTask::Worker {
  public:
    virtual ~Worker() = default;
    // Called only once the task before has been waited for.
    virtual void start(std::function<void()> task) = 0;
    // Waits for the task started last; what it threw, or nothing.
    virtual std::exception_ptr wait() = 0;
    // Whether the task started last has ended.
    virtual bool done() = 0;
    // Whether a task runs beside the caller, rather than in start().
    virtual bool beside() const = 0;
};

// A thread of its own where one can be started, else the caller.
std::unique_ptr<BackgroundTask::Worker> make_background_worker();
std::unique_ptr<BackgroundTask::Worker> make_inline_worker();

}  // namespace qel
