/*
 * Gathers slices by one write() each, in order; a throw skips the rest.
 */
#include "output_stream.h"

namespace qel {

void OutputStream::write_gather(std::span<const std::string_view> slices) {
    for (const auto slice : slices) write(slice);
}

}  // namespace qel
