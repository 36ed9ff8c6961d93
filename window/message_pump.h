#pragma once
// The message queue around a run: the run works on a thread of its own while
// the window keeps answering, and no key or click meant for the frozen-looking
// window may end up closing a box that comes after it.

#include <windows.h>

#include <functional>
#include <optional>

namespace qel::window {

// Calls `work` on a thread of its own and dispatches this thread's messages
// until it returns, dropping keyboard and mouse input meanwhile (the window
// is disabled for the run). Rethrows whatever `work` threw.
void run_while_answering(const std::function<void()>& work);

// Removes the keyboard and mouse input still queued for this thread: what was
// typed or clicked before a box existed is not for that box.
void discard_queued_input();

// While it lives, a WM_QUIT read by any message loop of this thread (a
// message box's own included) is held back; it is posted again when the
// object goes, so that a run's boxes are all seen before the program ends.
class QuitHeldBack {
  public:
    QuitHeldBack();
    ~QuitHeldBack();
    QuitHeldBack(const QuitHeldBack&) = delete;
    QuitHeldBack& operator=(const QuitHeldBack&) = delete;

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM removing, LPARAM message);
    HHOOK hook_ = nullptr;
    QuitHeldBack* outer_ = nullptr;
    std::optional<WPARAM> exit_code_;
};

}  // namespace qel::window
