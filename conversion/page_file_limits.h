#pragma once
// The limits of a page file as the platform's INI functions and the old
// program read it, in one place. The data file's own limits (pages, buttons)
// are in data_file_format.h.

#include <cstddef>
#include <cstdint>

namespace qel {

// Largest value the platform's INI functions hand back, and the size of
// the buffer the key names of one section are fetched into.
constexpr std::size_t kMaxValueBytes = 2047;
constexpr std::size_t kKeyListBufferBytes = 16384;

// A button section supplies its fields from its first 21 keys, by position;
// the key at kUnreadButtonPosition is never read.
constexpr std::size_t kButtonKeys = 21;
constexpr std::size_t kUnreadButtonPosition = 18;

// Largest page file the reader accepts; a legal page file is far smaller.
constexpr std::uint64_t kMaxPageFileBytes = 1ull << 30;

}  // namespace qel
