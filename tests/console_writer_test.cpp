// The console tool's output buffer: a long report leaves in a few large
// writes, each ending on a whole character, and an output that failed is
// not written to again.

#include "console_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qel::cli {
namespace {

class RecordingSink final : public ConsoleSink {
  public:
    std::vector<std::string> writes;
    std::size_t refused = 0;
    std::size_t fail_from = SIZE_MAX;  // the first write that fails, counted from 0

    bool write_all(std::string_view bytes) override {
        if (writes.size() >= fail_from) {
            ++refused;
            return false;
        }
        writes.emplace_back(bytes);
        return true;
    }

    std::string joined() const {
        std::string all;
        for (const auto& w : writes) all += w;
        return all;
    }
};

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

TEST(ConsoleWriter, LongOutputTakesOneWritePer64KiB) {
    std::vector<std::string> finding_lines;
    for (int i = 0; i < 30000; ++i)
        finding_lines.push_back("Page" + std::to_string(i % 51) + "Button" + std::to_string(i) +
                                ": value 3 (key ボタン名) cut at 2047 bytes (it has 2950)\n");
    const struct {
        const char* what;
        std::vector<std::string> pieces;
    } cases[] = {
        {"finding lines", finding_lines},
        {"one text longer than the buffer", {std::string(1'000'003, 'x')}},
        // Three-byte characters: the buffer fills in the middle of one.
        {"characters across the buffer's end", {[] {
             std::string s;
             while (s.size() < 600'000) s += "ページ名のない\n";
             return s;
         }()}},
        {"one short line", {"qel.dat: 52 pages\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        ConsoleBuffer buffer(sink);
        std::ostream out(&buffer);
        std::string expected;
        for (const auto& piece : c.pieces) {
            out << piece;
            expected += piece;
        }
        if (expected.size() < ConsoleBuffer::kBytes) EXPECT_TRUE(sink.writes.empty());
        out.flush();
        ASSERT_TRUE(out.good());
        EXPECT_EQ(sink.joined(), expected);
        EXPECT_LE(sink.writes.size(), (expected.size() + 65535) / 65536);
        for (std::size_t i = 1; i < sink.writes.size(); ++i)
            EXPECT_FALSE(is_continuation_byte(sink.writes[i].front()))
                << "write " << i << " starts inside a character";
    }
}

// A closed pipe or a full disk: the stream reports it, and the lines after it
// do not each try the output again.
TEST(ConsoleWriter, FailedOutputIsReportedAndNotRetried) {
    for (const std::size_t fail_from : {0u, 2u}) {
        SCOPED_TRACE(fail_from);
        RecordingSink sink;
        sink.fail_from = fail_from;
        ConsoleBuffer buffer(sink);
        std::ostream out(&buffer);
        for (int i = 0; i < 100000; ++i) out << "line " << i << "\n";
        out.flush();
        EXPECT_TRUE(out.bad());
        // Even for a caller that clears the stream's state and goes on.
        out.clear();
        out << "more\n" << std::flush;
        EXPECT_TRUE(out.bad());
        EXPECT_EQ(sink.writes.size(), fail_from);
        EXPECT_EQ(sink.refused, 1u);
    }
}

}  // namespace
}  // namespace qel::cli
