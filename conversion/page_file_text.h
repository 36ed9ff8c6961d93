#pragma once

#include <string>
#include <string_view>

namespace qel {

// A page file re-saved by an editor with a byte-order mark (UTF-8 or
// UTF-16) is handed over in code page 932, as the platform's INI functions
// do; every other file is returned byte for byte.
std::string decode_page_file(std::string bytes);

// The longest mark; a file is looked at for one only at its start, as stored.
constexpr std::size_t kLongestByteOrderMark = 3;

// Whether a file whose first bytes are `start` (at least kLongestByteOrderMark
// of them, or the whole file) has a byte-order mark.
bool has_byte_order_mark(std::string_view start);

}  // namespace qel
