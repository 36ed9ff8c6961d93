#pragma once
// Windows speaks UTF-16 (wchar_t); the core speaks UTF-8. For the Windows
// files only: elsewhere wchar_t is not UTF-16.

#include <string>
#include <string_view>

#include "unicode.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t text is UTF-16 only on Windows");

namespace qel {

inline std::wstring to_wide(std::string_view utf8) {
    const std::u16string text = utf8_to_utf16(utf8);
    return std::wstring(text.begin(), text.end());
}

inline std::string to_utf8(std::wstring_view wide) {
    return utf16_to_utf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace qel
