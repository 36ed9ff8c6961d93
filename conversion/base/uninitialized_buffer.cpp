/*
 * Hands out uninitialized file buffers: ordinary ones for small requests, aligned ones in whole
 * large pages from half a large page up.
 */
#include "uninitialized_buffer.h"

#include "platform/platform.h"

namespace qel {

ByteBuffer make_file_buffer_for_overwrite(std::size_t bytes) {
    const std::size_t large = platform::large_page_bytes();
    if (large == 0 || bytes < large / 2) return make_buffer_for_overwrite(bytes);
    // Rounds up to whole pages: with 2 MiB pages, 3 MiB becomes 4 MiB.
    const std::size_t rounded = (bytes + large - 1) / large * large;
    const std::align_val_t alignment{large};
    ByteBuffer buffer(static_cast<char*>(::operator new[](rounded, alignment)),
                      AlignedBufferDelete{alignment});
    platform::prefer_large_pages(buffer.get(), rounded);
    return buffer;
}

}  // namespace qel
