#include "terminal_text.h"

#include "text_display.h"

namespace qel::cli {
namespace {

// Length of the valid UTF-8 sequence at `at`, or 0.
std::size_t sequence_length(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    std::size_t n = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4;
    else
        return 0;
    // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    if (at + n > s.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return n;
}

bool is_control(std::string_view s, std::size_t at, std::size_t n) {
    const auto lead = static_cast<unsigned char>(s[at]);
    if (n == 1) return lead < 0x20 || lead == 0x7F;
    // U+0080..U+009F: a terminal may take U+009B as the start of a command.
    return n == 2 && lead == 0xC2 && static_cast<unsigned char>(s[at + 1]) < 0xA0;
}

}  // namespace

std::string terminal_safe(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = sequence_length(utf8, i);
        if (n == 0 || is_control(utf8, i, n)) {
            const std::size_t bad = n == 0 ? 1 : n;
            for (std::size_t k = 0; k < bad; ++k)
                append_escaped_byte(out, static_cast<unsigned char>(utf8[i + k]));
            i += bad;
        } else {
            out.append(utf8.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace qel::cli
