/*
 * Looks up the per-monitor DPI calls in user32.dll at run time, so the program still loads where
 * they don't exist, and falls back to the system DPI.
 */
#include "window_dpi.h"

namespace qel::window {
namespace {

template <typename Function>
Function user32_function(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

int system_dpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // Keeps the result above zero, since system_metric divides by it.
    return dpi > 0 ? dpi : 96;
}

}  // namespace

int window_dpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up on the first call only; a null result is kept too.
    static const auto get_dpi = user32_function<GetDpiForWindowFn>("GetDpiForWindow");
    if (get_dpi && window) return static_cast<int>(get_dpi(window));
    return system_dpi();
}

SIZE frame_size(SIZE client, DWORD style, DWORD ex_style, int dpi) {
    using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust_for_dpi = user32_function<AdjustForDpiFn>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, client.cx, client.cy};
    if (!adjust_for_dpi || !adjust_for_dpi(&frame, style, FALSE, ex_style, dpi))
        AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    // The frame grows outwards from 0,0, so left and top can be negative: -8 to 808 gives 816.
    return {frame.right - frame.left, frame.bottom - frame.top};
}

int system_metric(int index, int dpi) {
    using MetricForDpiFn = int(WINAPI*)(int, UINT);
    static const auto metric_for_dpi = user32_function<MetricForDpiFn>("GetSystemMetricsForDpi");
    if (metric_for_dpi) return metric_for_dpi(index, static_cast<UINT>(dpi));
    // Scales with rounding: 17 at 96 DPI becomes 26 at 144.
    return MulDiv(GetSystemMetrics(index), dpi, system_dpi());
}

}  // namespace qel::window
