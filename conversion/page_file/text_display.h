#pragma once

#include <string>
#include <string_view>

namespace qel {

// Shift-JIS bytes as UTF-8 for reading; a byte that is not part of a valid
// character is shown as \xNN, and a backslash as \\, so nothing is hidden.
std::string shift_jis_for_display(std::string_view bytes);

// Appends the byte as \xNN (lower-case hexadecimal): how every text shown
// to a person spells a byte it cannot show.
void append_escaped_byte(std::string& out, unsigned char c);

// Lower-case hexadecimal of every byte.
std::string hex_bytes(std::string_view bytes);

}  // namespace qel
