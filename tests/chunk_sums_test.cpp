// The first pass's checksums: XXH3 as published (the reference values of
// xxHash's own sanity check), and a change anywhere in a chunk caught.

#include "chunk_sums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qel {
namespace {

// xxHash's sanity-check input: the top byte of a multiplicative sequence.
std::string sanity_buffer(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint64_t generator = 2654435761u;
    for (auto& b : bytes) {
        b = static_cast<char>(generator >> 56);
        generator *= 11400714785074694797ull;
    }
    return bytes;
}

TEST(ChunkSums, ChunkSumIsXxh3WithItsPublishedValues) {
    // One input length for each of XXH3's code paths, up to several blocks.
    const struct {
        std::size_t size;
        std::uint64_t sum;
    } cases[] = {
        {0, 0x2D06800538D394C2ull},    {1, 0xC44BDFF4074EECDBull},    {6, 0x27B56A84CD2D7325ull},
        {12, 0xA713DAF0DFBB77E7ull},   {24, 0xA3FE70BF9D3510EBull},   {48, 0x397DA259ECBA1F11ull},
        {80, 0xBCDEFBBB2C47C90Aull},   {195, 0xCD94217EE362EC3Aull},  {403, 0xCDEB804D65C6DEA4ull},
        {512, 0x617E49599013CB6Bull},  {2048, 0xDD59E2C3A5F038E0ull}, {2240, 0x6E73A90539CF2948ull},
        {2367, 0xCB37AEB9E5D361EDull},
    };
    const std::string buffer = sanity_buffer(2367);
    // chunk_sum runs the AVX2 build where the processor has AVX2.
    for (const auto& c : cases) {
        const std::string_view bytes = std::string_view(buffer).substr(0, c.size);
        EXPECT_EQ(chunk_sum(bytes), c.sum) << c.size;
        EXPECT_EQ(detail::chunk_sum_portable(bytes), c.sum) << c.size;
    }
}

TEST(ChunkSums, BytesReadAgainMatchOnlyWhenUnchanged) {
    const std::string file = sanity_buffer(3 * ChunkSums::kChunkBytes + 100);
    ChunkSums sums;
    // Fed in uneven pieces, as reads of any size deliver them.
    for (std::size_t at = 0; at < file.size(); at += 1000)
        sums.feed(std::string_view(file).substr(at, 1000));
    sums.finish();
    EXPECT_TRUE(sums.matches(0, file));
    EXPECT_TRUE(sums.matches(ChunkSums::kChunkBytes, std::string_view(file).substr(4096)));
    EXPECT_TRUE(sums.matches(3 * ChunkSums::kChunkBytes, std::string_view(file).substr(12288)));
    for (const std::size_t changed :
         {std::size_t{0}, std::size_t{4095}, std::size_t{5000}, file.size() - 1}) {
        std::string other = file;
        other[changed] = static_cast<char>(other[changed] ^ 1);
        EXPECT_FALSE(sums.matches(0, other)) << changed;
    }
    // Cut short inside the file, or not starting on a chunk.
    EXPECT_FALSE(sums.matches(0, std::string_view(file).substr(0, 5000)));
    EXPECT_FALSE(sums.matches(100, std::string_view(file).substr(100, 4096)));
}

}  // namespace
}  // namespace qel
