#include <signal.h>

#include "stop_request.h"
#include "stop_signals.h"

namespace qel::cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void on_stop_signal(int signal) { request_stop(signal); }

}  // namespace

StopOnSignals::StopOnSignals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call returns EINTR, and the run looks at the request.
    action.sa_flags = 0;
    for (const int s : kStopSignals) sigaction(s, &action, nullptr);
    signal(SIGXFSZ, SIG_IGN);
    // A closed pipe on standard output is then a failed write, reported as such.
    signal(SIGPIPE, SIG_IGN);
}

StopOnSignals::~StopOnSignals() {
    for (const int s : kStopSignals) signal(s, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
}

}  // namespace qel::cli
