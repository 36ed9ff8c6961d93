// The searches look at many bytes at a time: the boundaries of their words,
// and bytes that differ from the one sought by one bit, are where they could
// go wrong.

#include "byte_search.h"

#include <gtest/gtest.h>

#include <string>

namespace qel {
namespace {

std::size_t first_line_end(const std::string& s) {
    const std::size_t at = s.find_first_of("\r\n");
    return at == std::string::npos ? s.size() : at;
}

TEST(LineEndSearch, FindsTheFirstCrOrLfWhereverItStands) {
    // CR is 0x0D and LF 0x0A: neighbours in value, and the same bytes with
    // the high bit set (0x8D, 0x8A, as in a double-byte character).
    const char fillers[] = {'a', '\x8d', '\x8a', '\x0c', '\x0e', '\x0b', '\x09', '\xff', '\0'};
    const char ends[] = {'\r', '\n'};
    for (std::size_t size = 0; size <= 150; ++size) {
        for (const char filler : fillers) {
            std::string text(size, filler);
            EXPECT_EQ(find_line_end(text.data(), size), size) << size << " " << int{filler};
            EXPECT_EQ(detail::find_line_end_words(text.data(), size), size);
            for (std::size_t at = 0; at < size; ++at) {
                for (const char end : ends) {
                    std::string hit = text;
                    hit[at] = end;
                    // A later end of the other kind must not be taken first.
                    if (at + 3 < size) hit[at + 3] = end == '\r' ? '\n' : '\r';
                    const std::size_t expected = first_line_end(hit);
                    ASSERT_EQ(expected, at);
                    EXPECT_EQ(find_line_end(hit.data(), size), expected)
                        << size << " " << at << " " << int{filler} << " " << int{end};
                    EXPECT_EQ(detail::find_line_end_words(hit.data(), size), expected)
                        << size << " " << at << " " << int{filler} << " " << int{end};
                }
            }
        }
    }
}

TEST(LineEndSearch, LooksOnlyWithinTheBytesGiven) {
    const std::string text = "0123456789abcdefghij\nrest";
    for (std::size_t size = 0; size <= 20; ++size) {
        EXPECT_EQ(find_line_end(text.data(), size), size);
        EXPECT_EQ(detail::find_line_end_words(text.data(), size), size);
    }
    EXPECT_EQ(find_line_end(text.data() + 3, text.size() - 3), 17u);
}

// Every mark in every place of texts long enough to reach the 64-byte steps,
// among fillers one bit away from a mark, with another mark later that must
// not be taken first.
TEST(LineMarkSearch, FindsTheFirstCrLfEqualsOrZeroWhereverItStands) {
    const char marks[] = {'\r', '\n', '=', '\0'};
    const char fillers[] = {'a', '<', '>', '\x3c', '\xbd', '\x8d', '\x8a', '\x01', '\x80', '\xff'};
    const auto first_mark = [](const std::string& s) {
        const std::size_t at = s.find_first_of(std::string("\r\n=\0", 4));
        return at == std::string::npos ? s.size() : at;
    };
    for (std::size_t size = 0; size <= 150; ++size) {
        for (const char filler : fillers) {
            const std::string text(size, filler);
            EXPECT_EQ(find_line_mark(text.data(), size), size) << size << " " << int{filler};
            EXPECT_EQ(detail::find_line_mark_words(text.data(), size), size);
            for (std::size_t at = 0; at < size; ++at) {
                for (const char mark : marks) {
                    std::string hit = text;
                    hit[at] = mark;
                    if (at + 5 < size) hit[at + 5] = mark == '=' ? '\0' : '=';
                    ASSERT_EQ(first_mark(hit), at);
                    EXPECT_EQ(find_line_mark(hit.data(), size), at)
                        << size << " " << at << " " << int{filler} << " " << int{mark};
                    EXPECT_EQ(detail::find_line_mark_words(hit.data(), size), at)
                        << size << " " << at << " " << int{filler} << " " << int{mark};
                }
            }
        }
    }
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
