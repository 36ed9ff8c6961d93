#include <utility>

#include "background_worker.h"

namespace qel {
namespace {

// Without a thread: the task is done when it is started, and what it threw is
// thrown when it is waited for, as with a thread.
class InlineWorker final : public BackgroundTask::Worker {
  public:
    void start(std::function<void()> task) override {
        try {
            task();
        } catch (...) {
            failure_ = std::current_exception();
        }
    }
    std::exception_ptr wait() override { return std::exchange(failure_, nullptr); }
    bool done() override { return true; }
    bool beside() const override { return false; }

  private:
    std::exception_ptr failure_;
};

}  // namespace

std::unique_ptr<BackgroundTask::Worker> make_inline_worker() {
    return std::make_unique<InlineWorker>();
}

}  // namespace qel
