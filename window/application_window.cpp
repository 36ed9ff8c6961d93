#include "application_window.h"

#include <stdexcept>

namespace qel::window {
namespace {

constexpr wchar_t kApplicationClass[] = L"TApplication";

}  // namespace

TApplication::TApplication(HINSTANCE instance, const std::wstring& title, HICON icon,
                           HICON small_icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hIconSm = small_icon;
    wc.lpszClassName = kApplicationClass;
    RegisterClassExW(&wc);
    // Visible, so that it has the task-bar button, but of no size, so that
    // nothing of it is seen on the desktop.
    handle_ = CreateWindowExW(0, kApplicationClass, title.c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                              GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2,
                              0, 0, nullptr, nullptr, instance, this);
    if (!handle_) throw std::runtime_error("the application window could not be created");
    // Task bars ask the window first, then its class.
    SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

TApplication::~TApplication() {
    if (handle_) DestroyWindow(handle_);
}

LRESULT CALLBACK TApplication::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* app =
            static_cast<TApplication*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(app));
    }
    auto* app = reinterpret_cast<TApplication*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!app) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        case WM_ACTIVATE:
            // Pressing the task-bar button activates this window: the user
            // means the main window, or the box it is showing.
            if (LOWORD(wparam) != WA_INACTIVE && app->main_form_) {
                HWND target = GetLastActivePopup(window);
                if (target == window) target = app->main_form_;
                if (IsWindowVisible(target) && IsWindowEnabled(target)) SetActiveWindow(target);
            }
            return 0;
        case WM_CLOSE:
            if (app->main_form_) PostMessageW(app->main_form_, WM_CLOSE, 0, 0);
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            app->handle_ = nullptr;
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace qel::window
