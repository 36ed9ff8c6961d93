#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "background_worker.h"
#include "platform/platform.h"

namespace qel {
namespace {

// One thread for the BackgroundTask's whole life, so that a task costs a
// wake-up, not a thread's start.
class ThreadWorker final : public BackgroundTask::Worker {
  public:
    ThreadWorker() : thread_(platform::start_thread_without_signals([this] { serve(); })) {}
    ThreadWorker(const ThreadWorker&) = delete;
    ThreadWorker& operator=(const ThreadWorker&) = delete;
    ~ThreadWorker() override {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void start(std::function<void()> task) override {
        {
            const std::lock_guard lock(mutex_);
            task_ = std::move(task);
            done_ = false;
        }
        changed_.notify_all();
    }

    std::exception_ptr wait() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_; });
        return std::exchange(failure_, nullptr);
    }

    bool beside() const override { return true; }

    bool done() override {
        const std::lock_guard lock(mutex_);
        return done_;
    }

  private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return closing_ || task_; });
            if (!task_) return;  // closing, nothing in hand
            const std::function<void()> task = std::exchange(task_, nullptr);
            lock.unlock();
            std::exception_ptr failure;
            try {
                task();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            failure_ = failure;
            done_ = true;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> task_;
    bool done_ = true;
    bool closing_ = false;
    std::exception_ptr failure_;
    std::thread thread_;  // last: it starts once everything it uses is made
};

}  // namespace

// A system out of threads (a process limit) still converts, one step after another.
std::unique_ptr<BackgroundTask::Worker> make_background_worker() {
    try {
        return std::make_unique<ThreadWorker>();
    } catch (const std::system_error&) {
        return make_inline_worker();
    }
}

}  // namespace qel
