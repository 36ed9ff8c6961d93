#pragma once
// The window speaks UTF-16 (wchar_t on Windows); the core speaks UTF-8.

#include <string>
#include <string_view>

#include "unicode.h"

namespace qel::window {

inline std::wstring to_wide(std::string_view utf8) {
    const std::u16string text = utf8_to_utf16(utf8);
    return std::wstring(text.begin(), text.end());
}

inline std::string to_utf8(std::wstring_view wide) {
    return utf16_to_utf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace qel::window
