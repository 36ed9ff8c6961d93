/*
 * Writes gathered slices one after another, and keeps a memory stream that overwrites at its
 * position and grows at its end.
 */
#include "output_stream.h"

#include <stdexcept>

namespace qel {

void OutputStream::write_gather(std::span<const std::string_view> slices) {
    for (const auto slice : slices) write(slice);
}

void MemoryOutputStream::write(std::string_view bytes) {
    // position_ never passes size(), so it fits in a size_t.
    const auto at = static_cast<std::size_t>(position_);
    const std::size_t end = at + bytes.size();
    // Writing 4 bytes at 3 into 5 gives end 7; a shorter write keeps the tail.
    if (end > bytes_.size()) bytes_.resize(end);
    bytes_.replace(at, bytes.size(), bytes);
    position_ = end;
}

void MemoryOutputStream::seek(std::uint64_t offset) {
    if (offset > bytes_.size()) throw std::out_of_range("seek past the end of a memory stream");
    position_ = offset;
}

}  // namespace qel
