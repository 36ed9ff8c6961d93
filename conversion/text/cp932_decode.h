#pragma once

#include <cstddef>
#include <string_view>

namespace qel::text {

// One character of code page 932 as the platform's MultiByteToWideChar
// decodes it (taken once from the platform itself: scripts/cp932-table), so
// that every build and every front end names a text the same way.
struct Cp932Char {
    std::size_t length = 0;  // bytes taken: 1 or 2; 0 when the byte at `at` is no character
    char16_t unit = 0;
};

// The character that starts at `at` (which must be inside `bytes`). A lead
// byte whose next byte makes no character is no character by itself.
Cp932Char cp932_char_at(std::string_view bytes, std::size_t at);

}  // namespace qel::text
