/*
 * Places the text in movable global memory and offers it to the clipboard, freeing the block
 * itself when the clipboard does not take it.
 */
#include "clipboard.h"

#include <cstring>

namespace qel::window {

bool copy_to_clipboard(HWND owner, const std::wstring& text) {
    // The extra character is the terminating null that CF_UNICODETEXT needs.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return false;
    if (void* target = GlobalLock(memory)) {
        std::memcpy(target, text.c_str(), bytes);
        GlobalUnlock(memory);
    }
    if (!OpenClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    // The clipboard owns the memory once it has taken it.
    const bool taken = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!taken) GlobalFree(memory);
    return taken;
}

}  // namespace qel::window
