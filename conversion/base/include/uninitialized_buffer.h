#pragma once
// A buffer about to be filled whole, so its bytes are not zeroed first.
// It starts on a page: the system copies a file's bytes into memory several
// times slower where the buffer's start and the file's pages are not
// aligned alike (measured: 50 MB read in 256 KiB blocks, 5 ms into a
// page-aligned buffer, 21 ms into one 16 bytes past a page, as a large
// allocation most often is).

#include <cstddef>
#include <memory>
#include <new>

namespace qel {

inline constexpr std::align_val_t kBufferAlignment{4096};

struct AlignedBufferDelete {
    std::align_val_t alignment = kBufferAlignment;
    void operator()(char* bytes) const noexcept { ::operator delete[](bytes, alignment); }
};

using ByteBuffer = std::unique_ptr<char[], AlignedBufferDelete>;

inline ByteBuffer make_buffer_for_overwrite(std::size_t bytes) {
    return ByteBuffer(static_cast<char*>(::operator new[](bytes, kBufferAlignment)));
}

// The same for a buffer that holds a whole file of a megabyte or more: on
// large pages where the system has them. Reading into fresh memory costs a
// fault for each small page it touches, and on a virtual machine those
// faults, not the copying, made most of the time a file of a megabyte took
// to read (256 KiB in about 0.2 ms). Its size may be rounded up to whole
// large pages; the bytes past `bytes` are never touched.
ByteBuffer make_file_buffer_for_overwrite(std::size_t bytes);

}  // namespace qel
