#include "data_file_parser.h"

#include <gtest/gtest.h>

#include "data_file_writer.h"
#include "memory_output_stream.h"
#include "parsed_data_file.h"
#include "thrown.h"

namespace qel {
namespace {

using namespace std::string_literals;

std::string sample_file() {
    MemoryOutputStream out;
    ChunkWriter w(out);
    w.write_header();
    ButtonRecord r;
    r.text(TextField::BCAP) = "cap";
    r.integer(IntegerField::BIDX) = -7;
    r.byte(ByteField::BEF) = 300;
    w.write_page("Top", {&r, 1});
    w.write_page("p0", {});
    return out.bytes();
}

TEST(DataFileParser, ReadsBackWhatTheWriterWrote) {
    const auto f = parse_data_file(sample_file());
    ASSERT_EQ(f.pages.size(), 2u);
    EXPECT_EQ(f.pages[0].name, "Top");
    ASSERT_EQ(f.pages[0].buttons.size(), 1u);
    const auto& fields = f.pages[0].buttons[0].fields;
    ASSERT_EQ(fields.size(), 21u);
    EXPECT_EQ(fields[0].value, "cap");
    EXPECT_EQ(fields[8].integer, -7);
    EXPECT_EQ(fields[15].integer, 0x2C);
    EXPECT_EQ(f.pages[1].name, "p0");
    EXPECT_EQ(f.pages[1].offset, f.size - 19);
}

TEST(DataFileParser, NamesTheOffsetWhereTheFileBreaks) {
    const std::string good = sample_file();
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t offset;
    };
    std::string bad_tag = good;
    bad_tag[16 + 8] = 'X';  // PCAP of the static page
    std::string big_page = good;
    big_page[16 + 7] = '\x7F';
    std::string bad_length = good;
    const auto bidx = good.find("BIDX");
    bad_length[bidx + 4] = 5;
    std::string no_zero = good;
    const auto cap = good.find("BCAP") + 8 + 3;
    no_zero[cap] = 'x';
    const Case cases[] = {
        {"Empty", "", 0},
        {"HeaderOnly", good.substr(0, 16), 16},
        {"WrongHeader", "QELD\x02" + good.substr(5), 4},
        {"WrongCaptionTag", bad_tag, 24},
        {"PageSizePastEnd", big_page, 20},
        {"IntegerLengthNotFour", bad_length, bidx + 4},
        {"TextWithoutClosingZero", no_zero, cap},
        {"Truncated", good.substr(0, good.size() - 1), good.size() - 19 + 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = test::thrown<DataFileFormatError>([&] { parse_data_file(c.bytes); });
        if (!e) continue;
        EXPECT_EQ(e->offset(), c.offset) << e->what();
        EXPECT_NE(std::string(e->what()).find("at byte " + std::to_string(c.offset)),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace qel
