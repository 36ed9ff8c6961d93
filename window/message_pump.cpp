#include "message_pump.h"

#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>

namespace qel::window {
namespace {

bool is_input(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

// The event the run's thread sets when it is done.
class Event {
  public:
    Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (!handle_) throw std::runtime_error("the run could not be started (no event)");
    }
    ~Event() { CloseHandle(handle_); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

thread_local QuitHeldBack* innermost_quit_hold = nullptr;

}  // namespace

void run_while_answering(const std::function<void()>& work) {
    const Event finished;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        SetEvent(finished.get());
    });
    const HANDLE wait_for = finished.get();
    for (;;) {
        // Woken by the run's end or by any message: a modal loop elsewhere
        // cannot swallow the wake-up as it could a posted one.
        const DWORD woken =
            MsgWaitForMultipleObjectsEx(1, &wait_for, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0) break;
        if (woken == WAIT_FAILED) {
            // Nothing can be waited for: the run is still awaited, unanswered.
            WaitForSingleObject(wait_for, INFINITE);
            break;
        }
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (is_input(message.message)) continue;
            if (message.message == WM_QUIT) {
                // Held for after the run's boxes (see QuitHeldBack), or, with
                // no holder, for the loop outside.
                PostQuitMessage(static_cast<int>(message.wParam));
                WaitForSingleObject(wait_for, INFINITE);
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (message.message == WM_QUIT) break;
    }
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

void discard_queued_input() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    while (PeekMessageW(&message, nullptr, WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK, PM_REMOVE)) {
    }
}

QuitHeldBack::QuitHeldBack()
    : hook_(SetWindowsHookExW(WH_GETMESSAGE, Hook, nullptr, GetCurrentThreadId())),
      outer_(innermost_quit_hold) {
    innermost_quit_hold = this;
}

QuitHeldBack::~QuitHeldBack() {
    innermost_quit_hold = outer_;
    if (hook_) UnhookWindowsHookEx(hook_);
    if (!exit_code_) return;
    if (outer_) {
        outer_->exit_code_ = exit_code_;
    } else {
        PostQuitMessage(static_cast<int>(*exit_code_));
    }
}

LRESULT CALLBACK QuitHeldBack::Hook(int code, WPARAM removing, LPARAM message) {
    auto* read = reinterpret_cast<MSG*>(message);
    if (code == HC_ACTION && read->message == WM_QUIT && innermost_quit_hold) {
        // The loop that reads it sees nothing: a quit ends a message box's
        // loop at once, before the box was seen.
        innermost_quit_hold->exit_code_ = read->wParam;
        read->message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, removing, message);
}

}  // namespace qel::window
