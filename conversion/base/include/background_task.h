#pragma once
// One task at a time done beside the caller: a page written while the next
// is read, a block read while the one before is scanned. Where the system
// has no threads (the browser's module) the task is done at once, in the
// caller, and everything works the same, only not side by side.

#include <exception>
#include <functional>
#include <memory>

namespace qel {

class BackgroundTask {
  public:
    BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;
    // Waits for the task in hand; what it threw is dropped, as the caller
    // is already on its way out or has asked.
    ~BackgroundTask();

    // Starts `task` once the one before it has ended. Throws what the one
    // before threw, without starting `task`.
    void start(std::function<void()> task);
    // Waits until the task in hand has ended, and throws what it threw.
    void wait();
    // Whether wait() would return at once: no task in hand, or it has ended.
    bool done() const;
    // Whether tasks run beside the caller: a task that waits for the caller
    // would otherwise never end.
    bool beside() const;

    class Worker;  // a thread, or the caller (background_worker.h)

  private:
    std::unique_ptr<Worker> worker_;
    bool busy_ = false;
};

}  // namespace qel
