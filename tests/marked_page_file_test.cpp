// A byte-order-marked page file decoded a block at a time gives exactly the
// bytes it gives decoded whole, wherever a block ends: inside a character, a
// surrogate pair or a line end, and read back from any offset.

#include "marked_page_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

#include "conversion_error.h"
#include "forwarding_input_file.h"
#include "page_file_text.h"
#include "stop_request.h"

namespace qel {
namespace {

using test::ForwardingInputFile;

using namespace std::string_literals;

std::string utf16(std::u16string_view text, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : text) {
        const auto hi = static_cast<char>(u >> 8);
        const auto lo = static_cast<char>(u & 0xFF);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

struct MarkedText {
    const char* name;
    std::string bytes;
};

const MarkedText kTexts[] = {
    {"Utf8", "\xEF\xBB\xBF[Static]\r\nPageName=\xE3\x83\x9A\xC3\xA9\xF0\x9F\x98\x80x\r\n"},
    // Broken sequences: a lead byte without its continuation, a stray
    // continuation byte, an overlong form, and a sequence the file cuts short.
    {"Utf8Broken", "\xEF\xBB\xBF[s]\r\nk=\xE3\x83x\x80\xC0\xAF\xF0\x9F\x98\r\n\xE3\x83"},
    {"Utf16Le", utf16(u"[Static]\r\nPageName=ページé😀\r\n\xD800x\xDC00", false)},
    {"Utf16Be", utf16(u"[Static]\r\nPageName=ページé😀\r\n", true)},
    {"Utf16OddEnd", utf16(u"[s]\r\nk=v", false) + "\x41"},
};

// Up to `bytes` bytes from `at`: a read may hand over fewer than asked.
std::string read_at(InputFile& file, std::size_t at, std::size_t bytes) {
    std::string out(bytes, '\0');
    std::size_t have = 0;
    for (std::size_t n;
         have < bytes && (n = file.read_at(at + have, out.data() + have, bytes - have)) > 0;)
        have += n;
    out.resize(have);
    return out;
}

class MarkedPageFileTest : public testing::TestWithParam<MarkedText> {};

TEST_P(MarkedPageFileTest, DecodesInPiecesAsWhole) {
    const std::string& bytes = GetParam().bytes;
    const std::string whole = decode_page_file(bytes);
    const ByteOrderMark mark = byte_order_mark(bytes);
    const std::string_view text = std::string_view(bytes).substr(mark_bytes(mark));
    // Cut once anywhere: the bytes left over go again at the front of what follows.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        std::string out;
        const std::size_t used = decode_marked(mark, text.substr(0, cut), false, out);
        EXPECT_LE(cut - used, 3u);
        decode_marked(mark, text.substr(used), true, out);
        EXPECT_EQ(out, whole) << "cut at " << cut;
    }
}

TEST_P(MarkedPageFileTest, ReadsEveryBlockSizeAndEveryOffsetAsTheWholeText) {
    const std::string& bytes = GetParam().bytes;
    const std::string whole = decode_page_file(bytes);
    for (std::size_t block = 1; block <= 9; ++block) {
        SCOPED_TRACE("block " + std::to_string(block));
        MemoryInputFile source("p.qpd", bytes);
        MarkedPageFile file(source, byte_order_mark(bytes), block);
        std::string read;
        char buffer[5];
        for (std::size_t n; (n = file.read(buffer, sizeof buffer)) > 0;) read.append(buffer, n);
        EXPECT_EQ(read, whole);
        // Back to every offset, from behind and from ahead of the block held.
        for (std::size_t at = whole.size() + 1; at-- > 0;)
            EXPECT_EQ(read_at(file, at, 5), whole.substr(at, 5)) << "at " << at;
        for (std::size_t at = 0; at <= whole.size(); at += 3)
            EXPECT_EQ(read_at(file, at, 5), whole.substr(at, 5)) << "at " << at;
    }
}

// A read far into the text decodes every block before it, and looks at a
// stop request before each.
TEST(MarkedPageFile, StopRequestIsHonouredBetweenBlocksOfOneRead) {
    const std::string bytes = utf16(std::u16string(4096, u'x'), false);
    struct CountingFile final : ForwardingInputFile {
        using ForwardingInputFile::ForwardingInputFile;
        std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t capacity) override {
            if (stop_requested() != 0) ++reads_after_stop;
            if (++reads == 10) request_stop(SIGTERM);
            return ForwardingInputFile::read_at(offset, buffer, capacity);
        }
        int reads = 0;
        int reads_after_stop = 0;
    } source(std::make_unique<MemoryInputFile>("p.qpd", bytes));
    MarkedPageFile file(source, ByteOrderMark::Utf16LittleEndian, 16);
    char buffer[4];
    EXPECT_THROW(file.read_at(4000, buffer, sizeof buffer), RunInterrupted);
    request_stop(0);
    EXPECT_EQ(source.reads, 10);
    EXPECT_EQ(source.reads_after_stop, 0);
}

INSTANTIATE_TEST_SUITE_P(Marks, MarkedPageFileTest, testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel
