/*
 * Serves reads from bytes held in memory, and reads an input file whole under a size limit.
 */
#include "file_system.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "conversion_error.h"
#include "platform/platform.h"

namespace qel {

std::size_t MemoryInputFile::read(char* buffer, std::size_t capacity) {
    const std::size_t n = read_at(position_, buffer, capacity);
    position_ += n;
    return n;
}

std::size_t MemoryInputFile::read_at(std::uint64_t offset, char* buffer, std::size_t capacity) {
    // Also keeps the subtraction below from wrapping. With 10 bytes, offset 8 and capacity 4 give
    // 2.
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min(capacity, bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
}

std::string read_whole_file(InputFile& file, std::uint64_t limit) {
    if (file.size() > limit) throw FileTooLarge(file.path(), limit);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(file.size()));
    // Must follow reserve(), which settles where the buffer lies; appends within that capacity do
    // not move it.
    platform::prefer_large_pages(bytes.data(), bytes.capacity());
    std::array<char, 1 << 16> buffer;
    // The file may grow after it was opened: the limit holds for what is read.
    while (const std::size_t n = file.read(buffer.data(), buffer.size())) {
        // Checked before appending, so bytes never holds more than the limit.
        if (bytes.size() + n > limit) throw FileTooLarge(file.path(), limit);
        bytes.append(buffer.data(), n);
    }
    return bytes;
}

}  // namespace qel
