/*
 * Checks ChunkWriter byte for byte: each test writes into a MemoryOutputStream and compares the
 * result with literals or with what the expected-bytes helpers build. The tests go from an empty
 * page to a default button, then filled fields, then pages in a row. write_page returns the page's
 * payload size without the 8 bytes of tag and size before it, so an offset into the output adds
 * those 8, and 16 more once write_header has run.
 */
#include <gtest/gtest.h>

#include "data_file_format.h"
#include "data_file_writer.h"
#include "expected_bytes.h"
#include "memory_output_stream.h"
#include "test_support.h"

namespace qel {
namespace {

using namespace std::string_literals;

using test::expected_button;
using test::le32;

TEST(ChunkWriter, SmallestDataFileIsThirtyThreeBytes) {
    MemoryOutputStream out;
    ChunkWriter w(out);
    w.write_header();
    EXPECT_EQ(w.write_page("", {}), 9u);
    // The s suffix keeps the embedded zero bytes. 16 bytes of file header, 8 of page tag and size
    // and 9 of empty caption make 33.
    const std::string expected =
        "QELD\x01\0\0\0\0\0\0\0\0\0\0\0"s
        "PGDT\x09\0\0\0"s
        "PCAP\x01\0\0\0\0"s;
    EXPECT_EQ(out.bytes(), expected);
    EXPECT_EQ(out.bytes().size(), 33u);
}

TEST(ChunkWriter, EmptyButtonIs215BytesWithRecordSize207) {
    MemoryOutputStream out;
    ChunkWriter w(out);
    const ButtonRecord empty;
    EXPECT_EQ(empty.record_size(), 207u);
    EXPECT_EQ(w.write_page("", {&empty, 1}), 9u + 8u + 207u);
    // No file header was written: 8 bytes of page tag and size and the 9-byte caption entry put
    // the button at 17.
    EXPECT_EQ(out.bytes().substr(17), expected_button(empty));
    EXPECT_EQ(out.bytes().size(), 17u + 215u);
}

TEST(ChunkWriter, FieldValuesAndTagsAreWrittenExactly) {
    ButtonRecord r;
    r.text(TextField::BCAP) = "abcde";
    r.text(TextField::BEFX) = "\x83\x41";  // Shift-JIS bytes pass through untouched
    r.integer(IntegerField::BIDX) = -1;
    r.integer(IntegerField::BUCN) = 258;
    r.byte(ByteField::BUIC) = 300;
    r.byte(ByteField::BEF) = -1;
    r.byte(ByteField::BEFS) = 256;
    EXPECT_EQ(r.record_size(), 207u + 5u + 2u);
    MemoryOutputStream out;
    ChunkWriter w(out);
    w.write_page("P", {&r, 1});
    const std::string chunk = out.bytes().substr(18);
    EXPECT_EQ(chunk, expected_button(r));
    EXPECT_NE(chunk.find("BCAP\x06\0\0\0abcde\0"s), std::string::npos);  // 14-byte text entry
    EXPECT_NE(chunk.find("BIDX\x04\0\0\0\xFF\xFF\xFF\xFF"s), std::string::npos);
    EXPECT_NE(chunk.find("BUCN\x04\0\0\0\x02\x01\0\0"s), std::string::npos);
    // 300 is 0x12C and only its low byte, 0x2C, is stored; 256 likewise becomes 0.
    EXPECT_NE(chunk.find("BUIC\x01\0\0\0\x2C"s), std::string::npos);
    EXPECT_NE(chunk.find("BEF\0\x01\0\0\0\xFF"s), std::string::npos);
    EXPECT_NE(chunk.find("BEFS\x01\0\0\0\0"s), std::string::npos);
    EXPECT_EQ(chunk.substr(chunk.size() - 9), "BDT\0\x01\0\0\0\0"s);
    EXPECT_EQ(chunk.find("BEF "), std::string::npos);
}

TEST(ChunkWriter, PagesFollowOneAnotherWithTheirSizes) {
    MemoryOutputStream out;
    ChunkWriter w(out);
    w.write_header();
    const ButtonRecord buttons[2]{};
    // The caption entry takes 8 + 3 + 1 = 12 bytes, its terminator included.
    EXPECT_EQ(w.write_page("Top", buttons), 12u + 2 * 215u);
    EXPECT_EQ(w.write_page("", {}), 9u);
    const std::string& b = out.bytes();
    EXPECT_EQ(b.substr(16), test::expected_page(
                                "Top", expected_button(buttons[0]) + expected_button(buttons[1])) +
                                test::expected_page("", ""));
    EXPECT_EQ(b.substr(16, 8), "PGDT" + le32(12 + 2 * 215));
    EXPECT_EQ(b.substr(b.size() - 17, 8), "PGDT" + le32(9));
}

}  // namespace
}  // namespace qel
