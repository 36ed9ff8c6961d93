#include "stop_request.h"

#include <atomic>

#include "conversion_error.h"

namespace qel {
namespace {

// Lock-free, so that a signal handler may store into it.
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void request_stop(int signal) noexcept { g_stop_signal.store(signal, std::memory_order_relaxed); }

int stop_requested() noexcept { return g_stop_signal.load(std::memory_order_relaxed); }

void throw_if_stop_requested() {
    if (const int signal = stop_requested()) throw RunInterrupted(signal);
}

}  // namespace qel
