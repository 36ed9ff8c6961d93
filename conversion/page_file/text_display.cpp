/*
 * Turns raw bytes into text a person can read: one path keeps characters that decode and escapes
 * the rest, the other spells every byte as two digits.
 */
#include "text_display.h"

#include "shift_jis.h"
#include "system_cp932.h"
#include "unicode.h"

namespace qel {
namespace {

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

void append_escaped_byte(std::string& out, unsigned char c) {
    out += "\\x";
    // The high four bits come first: 0x8A gives 8, then a.
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
}

std::string shift_jis_for_display(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
            ++i;
        } else {
            const std::size_t n = sjis::char_length(bytes, i);
            // Control bytes and 0x7F bypass the decoder, which would accept them as characters; a
            // line feed shows as \x0a.
            const auto decoded = c < 0x20 || c == 0x7F
                                     ? std::nullopt
                                     : platform::cp932_char_to_utf16(bytes.substr(i, n));
            if (decoded) {
                out += utf16_to_utf8(*decoded);
                i += n;
            } else {
                // Only one byte is consumed, so the byte after a bad lead is judged afresh: 0x81
                // 0x20 gives \x81 and a space.
                append_escaped_byte(out, c);
                ++i;
            }
        }
    }
    return out;
}

std::string hex_bytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

}  // namespace qel
