#pragma once
// DPI look-ups that need Windows 10 (1607); before it, the system has one
// DPI and the old calls give it.

#include <windows.h>

namespace qel::window {

// The DPI of the monitor the window is on.
int window_dpi(HWND window);

// The outer size for a client area at `dpi`. AdjustWindowRectEx measures the
// frame at the system DPI, which is wrong on a monitor with another one.
SIZE frame_size(SIZE client, DWORD style, DWORD ex_style, int dpi);

// A system metric (SM_CXVSCROLL, SM_CXICON...) at `dpi`.
int system_metric(int index, int dpi);

}  // namespace qel::window
