#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <utility>

#include "platform.h"

namespace qel::platform {

std::string program_path() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

char path_separator() { return '/'; }

void prefer_large_pages(void* buffer, std::size_t bytes) noexcept {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(buffer) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(buffer) + bytes) & ~(page - 1);
    // The range is rounded to whole pages inside the buffer, so only as an integer.
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin),  // NOLINT(performance-no-int-to-ptr)
                end - begin, MADV_HUGEPAGE);
}

std::size_t large_page_bytes() noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    return std::size_t{2} << 20;
#else
    return 0;
#endif
}

// A new thread starts with its creator's signal mask: every signal is held
// while it is made, then let through again in the creator.
std::thread start_thread_without_signals(std::function<void()> body) {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    struct Restore {
        const sigset_t& mask;
        ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{before};
    return std::thread(std::move(body));
}

}  // namespace qel::platform
