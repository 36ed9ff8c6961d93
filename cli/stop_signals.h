#pragma once

namespace qel::cli {

// While it lives, the signals that ask a program to end (SIGINT, SIGTERM,
// SIGHUP; on Windows Ctrl+C, Ctrl+Break and closing the console) stop the
// run between steps instead of killing the process, so its closing steps
// still delete the working files. A file-size limit (SIGXFSZ) and a closed
// pipe (SIGPIPE) no longer kill the process: the write fails with its own
// message instead.
class StopOnSignals {
  public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;
};

// The exit code of a program ended by `signal`, as shells report it.
constexpr int exit_code_for_signal(int signal) { return 128 + signal; }

}  // namespace qel::cli
