#pragma once

#include <windows.h>

#include <string>

namespace qel::window {

// The application's own hidden window, as the form library's application
// object has one: it carries the task-bar button (the application's title
// and the program's icon), owns the main window and the error box, and
// hands activation and closing on to the main window.
class TApplication {
  public:
    TApplication(HINSTANCE instance, const std::wstring& title, HICON icon, HICON small_icon);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    HWND Handle() const { return handle_; }
    void SetMainForm(HWND form) { main_form_ = form; }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  private:
    HWND handle_ = nullptr;
    HWND main_form_ = nullptr;
};

}  // namespace qel::window
