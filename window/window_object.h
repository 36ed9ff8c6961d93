#pragma once
// The object behind a window of our own. Its pointer travels in WM_NCCREATE
// and lives in GWLP_USERDATA until WM_NCDESTROY; every message goes to its
// member `Handle`, and its member `handle` holds the window while it exists.

#include <windows.h>

namespace qel::window {

template <typename T, HWND T::*handle, LRESULT (T::*Handle)(UINT, WPARAM, LPARAM)>
LRESULT route_to_object(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* object = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        object->*handle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    }
    auto* object = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!object) return DefWindowProcW(window, message, wparam, lparam);
    const LRESULT result = (object->*Handle)(message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        object->*handle = nullptr;
    }
    return result;
}

}  // namespace qel::window
