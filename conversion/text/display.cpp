#include "display.h"

#include <cstdio>
#include <cstring>

#include "cp932_decode.h"
#include "sentence.h"

namespace qel::text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

constexpr Sentence kNameLength{" ({0} bytes)", "（{0} バイト）"};

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

bool changes_layout(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The code point of the valid UTF-8 sequence at `at` and its length; length 0
// when the bytes there are no valid UTF-8 (overlong forms, surrogates and
// values past U+10FFFF included).
std::pair<char32_t, std::size_t> utf8_at(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    std::size_t n = 0;
    char32_t c = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        c = lead & 0x07;
    } else {
        return {0, 0};
    }
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    if (at + n > s.size() || byte(at + 1) < low || byte(at + 1) > high) return {0, 0};
    for (std::size_t i = 1; i < n; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return {0, 0};
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    return {c, n};
}

// Appends the display of the character at `at`; returns the bytes it took.
std::size_t append_shift_jis_char(std::string& out, std::string_view bytes, std::size_t at) {
    const Cp932Char c = cp932_char_at(bytes, at);
    if (c.length == 0) {
        append_escaped_byte(out, static_cast<unsigned char>(bytes[at]));
        return 1;
    }
    if (is_control(c.unit)) {
        for (std::size_t k = 0; k < c.length; ++k)
            append_escaped_byte(out, static_cast<unsigned char>(bytes[at + k]));
    } else {
        // Code page 932 decodes to the basic plane only, and never to a surrogate.
        append_utf8(out, c.unit);
    }
    return c.length;
}

// Printable ASCII is itself in code page 932 and needs no escape in UTF-8 or
// on a terminal: most of a finding line, copied a run at a time.
std::size_t printable_ascii_run(std::string_view s, std::size_t at) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    // A byte under 0x20, or over 0x7E, sets its high bit in one of the two words.
    const auto printable = [&](std::size_t from) {
        std::uint64_t w = 0;
        std::memcpy(&w, s.data() + from, 8);
        const std::uint64_t below = (w - kOnes * 0x20) & ~w & kHighs;
        const std::uint64_t above = ((w + kOnes * (0x7F - 0x7E)) | w) & kHighs;
        return (below | above) == 0;
    };
    std::size_t end = at;
    for (; end + 8 <= s.size(); end += 8)
        if (!printable(end)) break;
    // The last bytes as one word that overlaps those already looked at:
    // most names and lines end in printable ASCII.
    if (end + 8 > s.size() && s.size() - at >= 8 && printable(s.size() - 8)) return s.size() - at;
    while (end < s.size() && s[end] >= 0x20 && s[end] < 0x7F) ++end;
    return end - at;
}

}  // namespace

bool is_printable_ascii(std::string_view bytes) {
    return printable_ascii_run(bytes, 0) == bytes.size();
}

void append_escaped_byte(std::string& out, unsigned char c) {
    out += "\\x";
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
}

void append_shift_jis_for_display(std::string& out, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t run = printable_ascii_run(bytes, i);
        out.append(bytes.substr(i, run));
        i += run;
        if (i < bytes.size()) i += append_shift_jis_char(out, bytes, i);
    }
}

std::string shift_jis_for_display(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    append_shift_jis_for_display(out, bytes);
    return out;
}

void append_name_for_display(std::string& out, std::string_view kept, std::uint64_t length,
                             Language language) {
    if (length <= kLongNameBytes && kept.size() >= length) {
        append_shift_jis_for_display(out, kept);
        return;
    }
    // Whole characters only: a double-byte character that would end past the
    // cut is left out with the rest.
    const std::string_view head = kept.substr(0, kShortenedNameBytes);
    for (std::size_t i = 0; i < head.size();) {
        if (cp932_char_at(kept, i).length > head.size() - i) break;
        i += append_shift_jis_char(out, head, i);
    }
    out += "…";
    out += say(kNameLength, language, {std::to_string(length)});
}

std::string name_for_display(std::string_view kept, std::uint64_t length, Language language) {
    std::string out;
    append_name_for_display(out, kept, length, language);
    return out;
}

void append_terminal_safe(std::string& out, std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t run = printable_ascii_run(utf8, i);
        out.append(utf8.substr(i, run));
        i += run;
        if (i == utf8.size()) break;
        const auto [c, n] = utf8_at(utf8, i);
        if (n == 0 || is_control(c)) {
            const std::size_t bad = n == 0 ? 1 : n;
            for (std::size_t k = 0; k < bad; ++k)
                append_escaped_byte(out, static_cast<unsigned char>(utf8[i + k]));
            i += bad;
        } else if (changes_layout(c)) {
            char code[16];
            std::snprintf(code, sizeof code, "\\u{%04X}", static_cast<unsigned>(c));
            out += code;
            i += n;
        } else {
            out.append(utf8.substr(i, n));
            i += n;
        }
    }
}

void make_terminal_safe(std::string& out, std::size_t from, std::string& scratch) {
    const std::size_t clean = from + printable_ascii_run(out, from);
    if (clean == out.size()) return;
    scratch.assign(out, clean);
    out.resize(clean);
    append_terminal_safe(out, scratch);
}

std::string terminal_safe(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    append_terminal_safe(out, utf8);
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

}  // namespace qel::text
