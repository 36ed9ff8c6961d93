// The searches look at many bytes at a time: the boundaries of their words,
// and bytes that differ from the one sought by one bit, are where they could
// go wrong.

#include "byte_search.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qel {
namespace {

using Search = std::size_t (*)(const char*, std::size_t);

// Each byte of `sought` in every place of every text of up to 150 bytes
// (long enough to reach the 64-byte steps) of one filler, with another
// sought byte `gap` places later that must not be taken first: `search` and
// its word-at-a-time fallback `words` both find the first.
void expect_first_found_everywhere(std::string_view sought, std::string_view fillers,
                                   std::size_t gap, Search search, Search words) {
    for (std::size_t size = 0; size <= 150; ++size) {
        for (const char filler : fillers) {
            const std::string text(size, filler);
            EXPECT_EQ(search(text.data(), size), size) << size << " " << int{filler};
            EXPECT_EQ(words(text.data(), size), size);
            for (std::size_t at = 0; at < size; ++at) {
                for (std::size_t k = 0; k < sought.size(); ++k) {
                    std::string hit = text;
                    hit[at] = sought[k];
                    if (at + gap < size) hit[at + gap] = sought[(k + 1) % sought.size()];
                    ASSERT_EQ(hit.find_first_of(sought), at);
                    EXPECT_EQ(search(hit.data(), size), at)
                        << size << " " << at << " " << int{filler} << " " << int{sought[k]};
                    EXPECT_EQ(words(hit.data(), size), at)
                        << size << " " << at << " " << int{filler} << " " << int{sought[k]};
                }
            }
        }
    }
}

TEST(LineEndSearch, FindsTheFirstCrOrLfWhereverItStands) {
    // CR is 0x0D and LF 0x0A: neighbours in value, and the same bytes with
    // the high bit set (0x8D, 0x8A, as in a double-byte character).
    const char fillers[] = {'a', '\x8d', '\x8a', '\x0c', '\x0e', '\x0b', '\x09', '\xff', '\0'};
    expect_first_found_everywhere("\r\n", std::string_view(fillers, sizeof fillers), 3,
                                  find_line_end, detail::find_line_end_words);
}

TEST(LineEndSearch, LooksOnlyWithinTheBytesGiven) {
    const std::string text = "0123456789abcdefghij\nrest";
    for (std::size_t size = 0; size <= 20; ++size) {
        EXPECT_EQ(find_line_end(text.data(), size), size);
        EXPECT_EQ(detail::find_line_end_words(text.data(), size), size);
    }
    EXPECT_EQ(find_line_end(text.data() + 3, text.size() - 3), 17u);
}

// Every mark among fillers one bit away from a mark.
TEST(LineMarkSearch, FindsTheFirstCrLfEqualsOrZeroWhereverItStands) {
    const char fillers[] = {'a', '<', '>', '\x3c', '\xbd', '\x8d', '\x8a', '\x01', '\x80', '\xff'};
    expect_first_found_everywhere(std::string_view("\r\n=\0", 4),
                                  std::string_view(fillers, sizeof fillers), 5, find_line_mark,
                                  detail::find_line_mark_words);
    const std::string text = "0123456789abcdefghij=rest";
    for (std::size_t size = 0; size <= 20; ++size)
        EXPECT_EQ(find_line_mark(text.data(), size), size);  // only within the bytes given
}

TEST(ByteSearch, FindsTheFirstOfThatByteWhereverItStands) {
    // The bytes next to it in value, and it with the high bit flipped.
    const char wanted[] = {'\0', '=', '\x80', '\xff'};
    for (const char c : wanted) {
        const char fillers[] = {static_cast<char>(c + 1), static_cast<char>(c - 1),
                                static_cast<char>(c ^ '\x80'), 'a'};
        for (std::size_t size = 0; size <= 40; ++size) {
            for (const char filler : fillers) {
                const std::string text(size, filler);
                EXPECT_EQ(find_byte(text.data(), size, c), size) << size << " " << int{c};
                EXPECT_EQ(detail::find_byte_words(text.data(), size, c), size);
#if defined(__SSE2__)
                EXPECT_EQ(detail::find_byte_sse2(text.data(), size, c), size);
#endif
                for (std::size_t at = 0; at < size; ++at) {
                    std::string hit = text;
                    hit[at] = c;
                    if (at + 2 < size) hit[at + 2] = c;  // a second one is not taken first
                    EXPECT_EQ(find_byte(hit.data(), size, c), at)
                        << size << " " << at << " " << int{c} << " " << int{filler};
                    EXPECT_EQ(detail::find_byte_words(hit.data(), size, c), at)
                        << size << " " << at << " " << int{c} << " " << int{filler};
#if defined(__SSE2__)
                    EXPECT_EQ(detail::find_byte_sse2(hit.data(), size, c), at)
                        << size << " " << at << " " << int{c} << " " << int{filler};
#endif
                }
            }
        }
    }
}

}  // namespace
}  // namespace qel
