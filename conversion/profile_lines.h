#pragma once
// How the platform's INI functions cut a page file into lines, section
// headers and entries. Shared by the reader that holds the whole text and the
// one that streams it, so the two cannot drift apart.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "profile_index.h"
#include "shift_jis.h"

namespace qel::profile {

inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

inline bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// Calls f(line, start, stop) for every line of text[begin, end); CR, LF and
// CRLF all end a line. Line ends are found with memchr: a page file can hold
// lines of many megabytes.
template <typename F>
void for_each_line(std::string_view text, std::size_t begin, std::size_t end, F&& f) {
    const char* const base = text.data();
    const auto next = [&](char c, std::size_t from) {
        const void* hit = std::memchr(base + from, c, end - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base) : end;
    };
    std::size_t lf = begin < end ? next('\n', begin) : end;
    std::size_t cr = begin < end ? next('\r', begin) : end;
    std::size_t pos = begin;
    while (pos < end) {
        if (lf < pos) lf = next('\n', pos);
        if (cr < pos) cr = next('\r', pos);
        const std::size_t stop = std::min(lf, cr);
        f(text.substr(pos, stop - pos), pos, stop);
        pos = stop + 1;
        if (stop == cr && cr + 1 == lf) ++pos;  // CRLF is one line end
    }
}

// A name or value ends at its first zero byte; the line around it is still
// split at '=' as a whole, so "n\0=3" is the key n with the value 3.
inline std::string_view until_zero(std::string_view s) { return s.substr(0, s.find('\0')); }

// The name of a section header line, or nullopt when the line is no header.
// The name runs to the last ']' that is not the trail byte of a double-byte character.
inline std::optional<std::string_view> header_name(std::string_view line) {
    const std::string_view t = trim_profile_blanks(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 1; i < t.size();) {
        const std::size_t n = sjis::char_length(t, i);
        if (n == 1 && t[i] == ']') last = i;
        i += n;
    }
    if (last == std::string_view::npos) return std::nullopt;
    return until_zero(trim_profile_blanks(t.substr(1, last - 1)));
}

// The entries of a section's lines (those after its header line).
ProfileSection parse_section(std::string_view lines);

}  // namespace qel::profile
