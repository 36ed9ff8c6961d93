// Leases through fcntl(F_SETLEASE). The kernel tells the holder of a broken
// lease by a signal and holds the writer's open() until the lease is let go
// (for /proc/sys/fs/lease-break-time, 45 s by default), so the signal is one
// of our own, whose handler lets the lease go at once: a writer is not held
// up. Whether the lease was broken is then asked of the descriptor
// (F_GETLEASE), which answers so from the moment of the break, before the
// handler has run. The handler is installed once, only where the process has
// not claimed that signal itself; otherwise no lease is taken.

#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <mutex>

#include "read_lease.h"

namespace qel::platform {
namespace {

int lease_signal() { return SIGRTMIN + 7; }

extern "C" void on_lease_broken(int, siginfo_t* info, void*) {
    const int saved = errno;
    fcntl(info->si_fd, F_SETLEASE, F_UNLCK);
    errno = saved;
}

bool handler_installed() {
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        struct sigaction before {};
        if (sigaction(lease_signal(), nullptr, &before) != 0) return;
        if ((before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL) return;
        struct sigaction action {};
        action.sa_sigaction = on_lease_broken;
        sigemptyset(&action.sa_mask);
        // A writer in this very process waits in open() for the lease to go:
        // its open resumes after the handler instead of failing with EINTR.
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        installed = sigaction(lease_signal(), &action, nullptr) == 0;
    });
    return installed;
}

}  // namespace

ReadLease::ReadLease(int fd) noexcept : fd_(fd), outcome_(Outcome::Unavailable) {
    if (!handler_installed()) return;
    // The signal is chosen before the lease exists, so that no break can
    // ever raise the default SIGIO, which would end the process.
    if (fcntl(fd, F_SETSIG, lease_signal()) != 0) return;
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        outcome_ = Outcome::Held;
        return;
    }
    // EACCES: another owner's file, without CAP_LEASE; EINVAL: a file system
    // without leases (network file systems, some FUSE ones). Both leave the
    // run to the file's stamp and the checksums.
    if (errno == EAGAIN) outcome_ = Outcome::Refused;
}

bool ReadLease::unbroken() const noexcept {
    return outcome_ == Outcome::Held && fcntl(fd_, F_GETLEASE) == F_RDLCK;
}

}  // namespace qel::platform
