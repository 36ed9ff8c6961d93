/*
 * Hands one task at a time to a worker; busy_ holds from start() until the task's end is
 * collected.
 */
#include "background_task.h"

#include <utility>

#include "background_worker.h"

namespace qel {

BackgroundTask::BackgroundTask() : worker_(make_background_worker()) {}

BackgroundTask::~BackgroundTask() {
    if (busy_) worker_->wait();
}

void BackgroundTask::start(std::function<void()> task) {
    wait();
    worker_->start(std::move(task));
    busy_ = true;
}

bool BackgroundTask::done() const { return !busy_ || worker_->done(); }

bool BackgroundTask::beside() const { return worker_->beside(); }

void BackgroundTask::wait() {
    if (!busy_) return;
    // Cleared before a failure is thrown, so it is thrown once and the destructor does not wait
    // again.
    busy_ = false;
    if (const std::exception_ptr failure = worker_->wait()) std::rethrow_exception(failure);
}

}  // namespace qel
