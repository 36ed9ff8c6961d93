#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qel {

// A page file re-saved by an editor with a byte-order mark (UTF-8 or
// UTF-16) is handed over in code page 932, as the platform's INI functions
// do; every other file is returned byte for byte.
std::string decode_page_file(std::string bytes);

// The longest mark; a file is looked at for one only at its start, as stored.
constexpr std::size_t kLongestByteOrderMark = 3;

enum class ByteOrderMark { None, Utf8, Utf16LittleEndian, Utf16BigEndian };

// The mark of a file whose first bytes are `start` (at least
// kLongestByteOrderMark of them, or the whole file).
ByteOrderMark byte_order_mark(std::string_view start);
std::size_t mark_bytes(ByteOrderMark mark);

// Decodes the next bytes of a marked file's text (after its mark), appending
// code page 932 to `out`, and returns how many were decoded. Those left over
// (at most 3) begin a character that the bytes after them may finish: they are
// handed over again at the front of the next call. With `last` (the file ends
// after `bytes`) every byte is decoded. Decoding a file in pieces this way
// gives exactly the bytes decode_page_file gives for the whole.
std::size_t decode_marked(ByteOrderMark mark, std::string_view bytes, bool last, std::string& out);

}  // namespace qel
