#include "data_file_writer.h"

#include "data_file_format.h"

namespace qel {

std::uint32_t ChunkWriter::write_page(std::string_view name,
                                      std::span<const ButtonRecord> buttons) {
    gather_.build(name, buttons);
    out_.write_gather(gather_.slices());
    return static_cast<std::uint32_t>(gather_.size() - format::kChunkHeadSize);
}

}  // namespace qel
