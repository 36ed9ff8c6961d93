#pragma once
// Every constant of the data file, in one place so the writer, the dump
// parser and the tests cannot drift apart. The page file's limits are in
// page_file_limits.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qel::format {

using Tag = std::array<char, 4>;

constexpr Tag kPageTag{'P', 'G', 'D', 'T'};
constexpr Tag kCaptionTag{'P', 'C', 'A', 'P'};
constexpr Tag kButtonTag{'P', 'B', 'D', 'T'};
// Two tags are three letters and a zero byte; they must never be padded with a blank.
constexpr Tag kEndTag{'B', 'D', 'T', '\0'};

constexpr std::size_t kTextFieldCount = 8;
constexpr std::size_t kIntegerFieldCount = 6;
constexpr std::size_t kByteFieldCount = 6;

// Writing order inside a button chunk.
constexpr std::array<Tag, kTextFieldCount> kTextTags{{{'B', 'C', 'A', 'P'},
                                                      {'B', 'P', 'A', 'T'},
                                                      {'B', 'P', 'R', 'M'},
                                                      {'B', 'W', 'R', 'K'},
                                                      {'B', 'I', 'C', 'P'},
                                                      {'B', 'O', 'T', 'H'},
                                                      {'B', 'H', 'N', 'T'},
                                                      {'B', 'E', 'F', 'X'}}};
constexpr std::array<Tag, kIntegerFieldCount> kIntegerTags{{{'B', 'I', 'D', 'X'},
                                                            {'B', 'I', 'C', 'I'},
                                                            {'B', 'K', 'N', 'D'},
                                                            {'B', 'S', 'F', 'L'},
                                                            {'B', 'P', 'R', 'I'},
                                                            {'B', 'U', 'C', 'N'}}};
constexpr std::array<Tag, kByteFieldCount> kByteTags{{{'B', 'U', 'I', 'C'},
                                                      {'B', 'E', 'F', '\0'},
                                                      {'B', 'E', 'F', 'D'},
                                                      {'B', 'S', 'M', 'H'},
                                                      {'B', 'C', 'N', 'F'},
                                                      {'B', 'E', 'F', 'S'}}};

constexpr std::size_t kTagSize = 4;
constexpr std::size_t kLengthSize = 4;
constexpr std::size_t kChunkHeadSize = kTagSize + kLengthSize;

constexpr std::array<unsigned char, 16> kHeader{'Q', 'E', 'L', 'D', 0x01, 0, 0, 0,
                                                0,   0,   0,   0,   0,    0, 0, 0};

// A text entry carries its bytes and a terminating zero byte.
constexpr std::size_t kTextEntryOverhead = kChunkHeadSize + 1;
constexpr std::size_t kIntegerEntrySize = kChunkHeadSize + 4;
constexpr std::size_t kByteEntrySize = kChunkHeadSize + 1;
constexpr std::size_t kEndEntrySize = kChunkHeadSize + 1;
constexpr std::size_t kCaptionOverhead = kChunkHeadSize + 1;

// Record size of a button whose texts are all empty.
constexpr std::size_t kEmptyRecordSize = kTextFieldCount * kTextEntryOverhead +
                                         kIntegerFieldCount * kIntegerEntrySize +
                                         kByteFieldCount * kByteEntrySize + kEndEntrySize;
static_assert(kEmptyRecordSize == 207);

constexpr std::size_t kEmptyPageChunkSize = kChunkHeadSize + kCaptionOverhead;
static_assert(kEmptyPageChunkSize == 17);
static_assert(kHeader.size() + kEmptyPageChunkSize == 33);

// A data file of a legal page file stays far below this; dump refuses more.
constexpr std::uint64_t kMaxDataFileBytes = 1ull << 30;

}  // namespace qel::format
