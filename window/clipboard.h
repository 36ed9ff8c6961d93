#pragma once

#include <windows.h>

#include <string>

namespace qel::window {

// Puts `text` on the clipboard as Unicode text; false when the clipboard
// could not be had (another program holding it open, say).
bool copy_to_clipboard(HWND owner, const std::wstring& text);

}  // namespace qel::window
