#pragma once

#include <cstddef>
#include <string_view>

namespace qel::sjis {

constexpr bool is_lead_byte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

constexpr bool is_trail_byte(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Length of the character starting at `at`: 2 for a lead byte followed by a
// valid trail byte, else 1. A lead byte without a valid trail counts as one
// byte of its own, so broken text is kept as it is and never swallows what follows.
inline std::size_t char_length(std::string_view s, std::size_t at) {
    const auto c = static_cast<unsigned char>(s[at]);
    if (is_lead_byte(c) && at + 1 < s.size() &&
        is_trail_byte(static_cast<unsigned char>(s[at + 1])))
        return 2;
    return 1;
}

}  // namespace qel::sjis
