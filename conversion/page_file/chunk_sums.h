#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qel {

// A checksum of every kChunkBytes-long piece of a file, taken as the file is
// read front to back, so that bytes read again later can be shown to be the
// bytes read the first time: a file rewritten in between, even with the same
// length and the same section headers in the same places, is caught.
class ChunkSums {
  public:
    static constexpr std::size_t kChunkBytes = 4096;

    // The next bytes of the file, in order; split anywhere.
    void feed(std::string_view bytes);
    // The file's last, shorter piece; no feed after it.
    void finish();

    // True when `bytes`, read from `offset` (a multiple of kChunkBytes), are the
    // bytes fed there: whole chunks, or a chunk cut short only at the file's end.
    bool matches(std::uint64_t offset, std::string_view bytes) const;

    std::uint64_t fed() const { return fed_; }

  private:
    std::vector<std::uint64_t> sums_;
    char staged_[kChunkBytes];
    std::size_t staged_size_ = 0;
    std::uint64_t fed_ = 0;
};

// XXH3, 64 bits, seed 0: a fast checksum with published reference values (it
// catches changes, not forgery).
std::uint64_t chunk_sum(std::string_view bytes);

namespace detail {
// The same for any processor (SSE2 on x86-64); chunk_sum takes an AVX2 build
// of it where the processor has one.
std::uint64_t chunk_sum_portable(std::string_view bytes);
}  // namespace detail

}  // namespace qel
