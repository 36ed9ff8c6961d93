#include "data_file_writer.h"

#include "data_file_format.h"

namespace qel {

std::uint32_t ChunkWriter::write_page(std::string_view name,
                                      std::span<const ButtonRecord> buttons) {
    page_.build(name, buttons);
    out_.write(page_.bytes());
    return static_cast<std::uint32_t>(page_.bytes().size() - format::kChunkHeadSize);
}

}  // namespace qel
