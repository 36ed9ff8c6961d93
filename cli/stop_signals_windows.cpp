#include <windows.h>

#include <csignal>

#include "stop_request.h"
#include "stop_signals.h"

namespace qel::cli {
namespace {

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            request_stop(SIGINT);
            return TRUE;
        case CTRL_BREAK_EVENT:
            request_stop(SIGBREAK);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // Windows ends the process as soon as this handler returns: wait here
            // while the main thread runs the closing steps and exits.
            request_stop(SIGTERM);
            Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

StopOnSignals::StopOnSignals() { SetConsoleCtrlHandler(on_console_event, TRUE); }

StopOnSignals::~StopOnSignals() { SetConsoleCtrlHandler(on_console_event, FALSE); }

}  // namespace qel::cli
