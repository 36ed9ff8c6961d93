/*
 * Builds each page chunk in a reused buffer, writes it out whole and returns its size without the
 * head.
 */
#include "data_file_writer.h"

#include "data_file_format.h"

namespace qel {

std::uint32_t ChunkWriter::write_page(std::string_view name,
                                      std::span<const ButtonRecord> buttons) {
    bytes_.clear();
    page_.build(name, buttons, bytes_);
    out_.write(bytes_);
    return static_cast<std::uint32_t>(bytes_.size() - format::kChunkHeadSize);
}

}  // namespace qel
