#include "chunk_sums.h"

#include <cstring>

// Header-only: the hash is compiled here, with no library to link.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace qel {

std::uint64_t detail::chunk_sum_portable(std::string_view bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

#ifdef QELCONV_CHUNK_SUM_AVX2
namespace detail {
unsigned long long chunk_sum_avx2(const void* bytes, unsigned long long size);
}  // namespace detail

std::uint64_t chunk_sum(std::string_view bytes) {
    // Half the instructions of the SSE2 code on a processor that has AVX2
    // (libgcc's check includes the system saving the AVX registers).
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    if (avx2) return detail::chunk_sum_avx2(bytes.data(), bytes.size());
    return detail::chunk_sum_portable(bytes);
}
#else
std::uint64_t chunk_sum(std::string_view bytes) { return detail::chunk_sum_portable(bytes); }
#endif

void ChunkSums::feed(std::string_view bytes) {
    fed_ += bytes.size();
    if (staged_size_ > 0) {
        const std::size_t n = std::min(bytes.size(), kChunkBytes - staged_size_);
        std::memcpy(staged_ + staged_size_, bytes.data(), n);
        staged_size_ += n;
        bytes.remove_prefix(n);
        if (staged_size_ < kChunkBytes) return;
        sums_.push_back(chunk_sum(std::string_view(staged_, kChunkBytes)));
        staged_size_ = 0;
    }
    for (; bytes.size() >= kChunkBytes; bytes.remove_prefix(kChunkBytes))
        sums_.push_back(chunk_sum(bytes.substr(0, kChunkBytes)));
    std::memcpy(staged_, bytes.data(), bytes.size());
    staged_size_ = bytes.size();
}

void ChunkSums::finish() {
    if (staged_size_ > 0) sums_.push_back(chunk_sum(std::string_view(staged_, staged_size_)));
    staged_size_ = 0;
}

bool ChunkSums::matches(std::uint64_t offset, std::string_view bytes) const {
    if (offset % kChunkBytes != 0) return false;
    for (std::size_t chunk = static_cast<std::size_t>(offset / kChunkBytes); !bytes.empty();
         ++chunk) {
        const std::string_view piece = bytes.substr(0, kChunkBytes);
        // A piece shorter than a chunk must be the file's last one.
        if (chunk >= sums_.size() || sums_[chunk] != chunk_sum(piece)) return false;
        if (piece.size() < kChunkBytes && (chunk + 1) * std::uint64_t{kChunkBytes} < fed_)
            return false;
        bytes.remove_prefix(piece.size());
    }
    return true;
}

}  // namespace qel
