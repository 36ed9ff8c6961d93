#pragma once
// How a text is shown to a person, the same in every front end: page-file
// bytes decoded as the platform decodes code page 932, and whatever cannot be
// shown as itself spelled so that it is seen rather than acted on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "language.h"

namespace qel::text {

// Shift-JIS (code page 932) bytes as UTF-8. A byte that is part of no
// character, and a control character, is shown as \xNN; everything else,
// a backslash included, as itself.
std::string shift_jis_for_display(std::string_view bytes);
void append_shift_jis_for_display(std::string& out, std::string_view bytes);

// A name longer than this many bytes is shown shortened: the characters of
// its first kShortenedNameBytes bytes, an ellipsis and its length in bytes.
// A few hundred characters still fit a box or a terminal's scroll-back; a
// name of megabytes must not.
inline constexpr std::size_t kLongNameBytes = 200;
inline constexpr std::size_t kShortenedNameBytes = 100;

// A section or key name for display: `kept` is the name or at least its
// first kLongNameBytes bytes, `length` the whole name's length in bytes.
std::string name_for_display(std::string_view kept, std::uint64_t length, Language language);
void append_name_for_display(std::string& out, std::string_view kept, std::uint64_t length,
                             Language language);
inline std::string name_for_display(std::string_view name, Language language) {
    return name_for_display(name, name.size(), language);
}

// UTF-8 text (a path, a message) made safe to print on a terminal: control
// characters (C0, DEL, C1) and bytes that are no valid UTF-8 become \xNN, and
// characters that change how a terminal lays out a line (the bidirectional
// controls U+061C, U+200E, U+200F, U+202A–U+202E, U+2066–U+2069, the line and
// paragraph separators U+2028, U+2029, and U+FEFF) become \u{NNNN}.
std::string terminal_safe(std::string_view utf8);
void append_terminal_safe(std::string& out, std::string_view utf8);
// The bytes of `out` from `from` on made as append_terminal_safe would have
// appended them: a line built in place is copied (through `scratch`) only
// from its first byte that is not printable ASCII, and most have none.
void make_terminal_safe(std::string& out, std::size_t from, std::string& scratch);

// True when every byte is printable ASCII (0x20 to 0x7E): such a text is
// itself in code page 932, in UTF-8 and on a terminal.
bool is_printable_ascii(std::string_view bytes);

// Appends the byte as \xNN (lower-case hexadecimal): how every text shown
// to a person spells a byte it cannot show.
void append_escaped_byte(std::string& out, unsigned char c);

// Lower-case hexadecimal of every byte.
std::string hex_bytes(std::string_view bytes);

}  // namespace qel::text
