#pragma once
// How the platform's INI functions cut a page file into lines, section
// headers and entries: the one place that knows it, for the streamed reader
// and for the whole-text reader the tests hold it to.

#include <optional>
#include <string_view>

#include "byte_search.h"
#include "profile_section.h"
#include "shift_jis.h"

namespace qel::profile {

inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

inline bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// The next CR or LF at or after `from` in base[0, end), or `end`. A page
// file can hold lines of many megabytes, and blocks of short ones: each byte
// is looked at once, many at a time.
class LineEnds {
  public:
    LineEnds(const char* base, std::size_t end) : base_(base), end_(end) {}
    std::size_t next(std::size_t from) const {
        if (from >= end_) return end_;
        return from + find_line_end(base_ + from, end_ - from);
    }

  private:
    const char* base_;
    std::size_t end_;
};

// Calls f(line, start, stop) for every line of text[begin, end); CR, LF and
// CRLF all end a line.
template <typename F>
void for_each_line(std::string_view text, std::size_t begin, std::size_t end, F&& f) {
    LineEnds ends(text.data(), end);
    std::size_t pos = begin;
    while (pos < end) {
        const std::size_t stop = ends.next(pos);
        f(text.substr(pos, stop - pos), pos, stop);
        pos = stop + 1;
        if (stop + 1 < end && text[stop] == '\r' && text[stop + 1] == '\n')
            ++pos;  // CRLF is one line end
    }
}

// A name or value ends at its first zero byte; the line around it is still
// split at '=' as a whole, so "n\0=3" is the key n with the value 3.
inline std::string_view until_zero(std::string_view s) {
    return s.substr(0, find_byte(s.data(), s.size(), '\0'));
}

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

}  // namespace qel::profile
