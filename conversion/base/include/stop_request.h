#pragma once
// A request to stop the run, made from a signal handler (or a console control
// handler thread) and honoured between steps, so that the run still ends
// through its closing steps.

namespace qel {

// Safe to call from a signal handler.
void request_stop(int signal) noexcept;
// The signal that asked to stop, or 0.
int stop_requested() noexcept;
// Throws RunInterrupted once a stop was requested.
void throw_if_stop_requested();

}  // namespace qel
