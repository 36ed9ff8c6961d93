/*
 * Keeps one 64-bit sum for each fixed-size chunk of a byte stream, so that a range read later can
 * be compared with what was fed without keeping the bytes. feed cuts the stream at chunk
 * boundaries however the caller splits it, staging an incomplete tail between calls, and finish
 * sums that tail. matches recomputes the sums of a range and looks them up by chunk index, so a
 * range reaching into the tail can only match once finish has run.
 */
#include "chunk_sums.h"

#include <cstring>

namespace qel {
namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;

std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Four independent lanes keep the multiplier busy: several bytes a cycle.
std::uint64_t round(std::uint64_t acc, std::uint64_t input) {
    return rotl(acc + input * kPrime2, 31) * kPrime1;
}

}  // namespace

std::uint64_t chunk_sum(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    std::uint64_t a = kPrime1 + kPrime2, b = kPrime2, c = 0, d = 0 - kPrime1;
    for (; n >= 32; p += 32, n -= 32) {
        a = round(a, load64(p));
        b = round(b, load64(p + 8));
        c = round(c, load64(p + 16));
        d = round(d, load64(p + 24));
    }
    // Inputs under 32 bytes leave the lanes at their start values; adding the length still gives
    // each size its own starting state.
    std::uint64_t h = rotl(a, 1) + rotl(b, 7) + rotl(c, 12) + rotl(d, 18) + bytes.size();
    for (; n >= 8; p += 8, n -= 8) h = rotl(h ^ round(0, load64(p)), 27) * kPrime1 + kPrime3;
    for (; n > 0; ++p, --n) h = rotl(h ^ (static_cast<unsigned char>(*p) * kPrime3), 11) * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    return h ^ (h >> 32);
}

void ChunkSums::feed(std::string_view bytes) {
    fed_ += bytes.size();
    if (staged_size_ > 0) {
        const std::size_t n = std::min(bytes.size(), kChunkBytes - staged_size_);
        std::memcpy(staged_ + staged_size_, bytes.data(), n);
        staged_size_ += n;
        bytes.remove_prefix(n);
        // Still short of a chunk, so everything passed in is staged already.
        if (staged_size_ < kChunkBytes) return;
        sums_.push_back(chunk_sum(std::string_view(staged_, kChunkBytes)));
        staged_size_ = 0;
    }
    for (; bytes.size() >= kChunkBytes; bytes.remove_prefix(kChunkBytes))
        sums_.push_back(chunk_sum(bytes.substr(0, kChunkBytes)));
    std::memcpy(staged_, bytes.data(), bytes.size());
    staged_size_ = bytes.size();
}

// Closes the list: bytes fed after a short last chunk would no longer line up with chunk offsets.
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
        // With 2.5 chunks fed, a short piece at index 1 is refused (2 < 2.5), while one at index 2
        // may be the tail.
        if (piece.size() < kChunkBytes && (chunk + 1) * std::uint64_t{kChunkBytes} < fed_)
            return false;
        bytes.remove_prefix(piece.size());
    }
    return true;
}

}  // namespace qel
