// Parts of a page file too big to hold: header lines and names of any length,
// findings about them, and stop requests while such parts are read.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "conversion_error.h"
#include "conversion_report.h"
#include "header_scan.h"
#include "page_file_limits.h"
#include "page_loop.h"
#include "profile_lines.h"
#include "section_name.h"
#include "stop_request.h"
#include "streamed_page_file.h"

namespace qel {
namespace {

using namespace std::string_literals;

// The name header_name finds in the whole line (after its '['), against the
// one HeaderScan takes from the line cut into pieces.
void expect_scan_finds(const std::string& line, const std::vector<std::size_t>& cuts) {
    HeaderScan scan;
    scan.start(1);
    std::size_t from = 1;
    for (const std::size_t cut : cuts) {
        scan.feed(std::string_view(line).substr(from, cut - from));
        from = cut;
    }
    scan.feed(std::string_view(line).substr(from));
    const auto found = scan.finish();
    const auto expected = profile::header_name(line);
    ASSERT_EQ(found.has_value(), expected.has_value());
    if (!expected) return;
    EXPECT_EQ(found->head, *expected);
    EXPECT_EQ(found->size, expected->size());
    EXPECT_EQ(found->hash, ProfileNameHash{}(*expected));
    if (!expected->empty())
        EXPECT_EQ(line.substr(static_cast<std::size_t>(found->at), expected->size()), *expected);
}

TEST(HeaderScan, FindsTheNameOfTheWholeLineHoweverTheLineIsCut) {
    const std::string lines[] = {
        "[Page1]",
        "[ \tPage1Button2 \x1a] junk",
        "[]",
        "[ ]",
        "[ ]x]",
        "[a]b]c",
        "[a]b] ]",
        "[no end",
        "[ab \0cd]"s,
        "[\0ab]"s,
        "[ab]\0]"s,
        "[\x83]]",             // ']' as a trail byte is no end
        "[\x83]x]",            // ... so the name runs to the last ']'
        "[\x83\x41\x83\x61]",  // trail bytes in the range of letters: compared exactly
        "[PaGe\x83]",          // a lead byte without its trail before the end
        "[\x83 ]",
        "[ \x83\x5D ]",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        expect_scan_finds(line, {});
        for (std::size_t cut = 1; cut <= line.size(); ++cut) expect_scan_finds(line, {cut});
        std::vector<std::size_t> every;
        for (std::size_t cut = 1; cut <= line.size(); ++cut) every.push_back(cut);
        expect_scan_finds(line, every);
    }
}

// Only the start of a long name is held; it is read back to be compared whole.
TEST(HeaderScan, KeepsOnlyTheStartOfALongName) {
    const std::string name = std::string(100000, 'n') + "\x83\x41";
    HeaderScan scan;
    scan.start(1);
    scan.feed(name + "]");
    const auto found = scan.finish();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->head, name.substr(0, kKeptNameBytes));
    EXPECT_EQ(found->size, name.size());
    EXPECT_EQ(found->hash, ProfileNameHash{}(name));
}

// A long name's kind is found from its pieces as it is read back.
TEST(SectionKindScanner, AnswersAsTheWholeNameDoesInAnyPieces) {
    const char* const parts[] = {"static",
                                 "Static",
                                 "button",
                                 "BUTTON",
                                 "page",
                                 "Page",
                                 "0",
                                 "1",
                                 "01",
                                 "9",
                                 "18446744073709551615",
                                 "18446744073709551616",
                                 "b",
                                 "x",
                                 "5",
                                 "stati",
                                 "butto",
                                 "pag"};
    std::mt19937 random(22);
    for (int round = 0; round < 200000; ++round) {
        std::string name;
        for (auto n = random() % 5; n > 0; --n) name += parts[random() % std::size(parts)];
        const std::size_t cut = name.empty() ? 0 : random() % (name.size() + 1);
        SectionKindScanner scanner;
        scanner.feed(std::string_view(name).substr(0, cut));
        scanner.feed(std::string_view(name).substr(cut));
        const SectionKind whole = kind_of_section(name);
        const SectionKind pieces = scanner.result();
        ASSERT_EQ(pieces.family, whole.family) << name;
        ASSERT_EQ(pieces.number, whole.number) << name;
        ASSERT_EQ(pieces.page, whole.page) << name;
    }
}

const std::size_t kBlocks[] = {1, 1024, StreamedPageFile::kDefaultBlockBytes};

TEST(StreamedPageFile, LongNamesAreComparedWholeButHeldShort) {
    const std::string stem(300, 'x');
    // A double-byte character across the end of what is held.
    const std::string across = std::string(kKeptNameBytes - 1, 'y') + "\x83\x41" + "tail";
    const std::string digits(300, '7');
    const std::string text = "[" + stem +
                             "A]\r\nk=1\r\n"  // 1
                             "[" +
                             stem +
                             "a]\r\nk=2\r\n"  // 2: a later copy of 1
                             "[" +
                             stem +
                             "B]\r\nk=3\r\n"  // 3
                             "[" +
                             across +
                             "]\r\n"  // 4
                             "[" +
                             across.substr(0, across.size() - 1) +
                             "L]\r\n"  // 5: a later copy of 4
                             "[Page1" +
                             digits +
                             "Button2]\r\n"  // 6
                             "[Page1" +
                             digits +
                             "]\r\n"  // 7
                             "[Page1" +
                             digits + "Button]\r\n";  // 8
    for (const std::size_t block : kBlocks) {
        SCOPED_TRACE("block " + std::to_string(block));
        MemoryInputFile file("p.qpd", text);
        StreamedPageFile streamed(file, block);
        ASSERT_EQ(streamed.section_count(), 9u);
        for (StreamedPageFile::SectionId id = 1; id < 9; ++id) {
            EXPECT_LE(streamed.name(id).size(), kKeptNameBytes);
            EXPECT_GT(streamed.name_size(id), kKeptNameBytes);
        }
        EXPECT_EQ(streamed.name(1), (stem + "A").substr(0, kKeptNameBytes));
        EXPECT_EQ(streamed.name_size(1), stem.size() + 1);
        EXPECT_TRUE(streamed.is_first_copy(1));
        EXPECT_FALSE(streamed.is_first_copy(2));
        EXPECT_TRUE(streamed.is_first_copy(3));
        EXPECT_FALSE(streamed.is_first_copy(5));
        EXPECT_EQ(streamed.find(stem + "a"), 1u);
        EXPECT_EQ(streamed.find(" " + stem + "b"), 3u);
        EXPECT_EQ(streamed.find(stem + "C"), std::nullopt);
        EXPECT_EQ(streamed.find(stem), std::nullopt);
        EXPECT_EQ(streamed.find(across), 4u);
        // A trail byte is compared exactly: "\x83\x61" is another character.
        std::string other = across;
        other[kKeptNameBytes] = '\x61';
        EXPECT_EQ(streamed.find(other), std::nullopt);

        const SectionKind button = streamed.kind(6);
        EXPECT_EQ(button.family, SectionKind::PageButton);
        EXPECT_EQ(button.number, 2u);
        EXPECT_EQ(button.page, std::numeric_limits<std::uint64_t>::max());
        EXPECT_EQ(streamed.kind(7).family, SectionKind::Page);
        EXPECT_EQ(streamed.kind(8).family, SectionKind::Other);
    }
}

// A finding holds at most the start of a name and its length, and findings
// about one key name share one copy of it.
TEST(Findings, HoldLongNamesShortAndShareKeyNames) {
    const std::string section(1 << 20, 's');
    const std::string key(740, 'k');
    std::string text = "[" + section + "]\r\na=1\r\n[StaticButton0]\r\n";
    text += key + "=" + std::string(2100, 'v') + "\r\n";
    for (int k = 1; k < 21; ++k) text += key + "=" + std::to_string(k) + "\r\n";
    MemoryInputFile file("p.qpd", text);
    StreamedPageFile streamed(file);
    NoPageSink nothing;
    const ConversionReport report = convert_pages(streamed, nothing);

    const KeptName* shared_key = nullptr;
    int keyed = 0;
    bool unread_seen = false;
    for (const Finding& f : report.findings) {
        for (const SectionRange& r : f.sections.ranges) {
            EXPECT_LE(r.first.head.size(), kKeptNameBytes);
            EXPECT_LE(r.last.head.size(), kKeptNameBytes);
        }
        if (f.kind == FindingKind::UnreadSections) {
            unread_seen = true;
            ASSERT_EQ(f.sections.ranges.size(), 1u);
            EXPECT_EQ(f.sections.ranges[0].first.head, section.substr(0, kKeptNameBytes));
            EXPECT_EQ(f.sections.ranges[0].first.size, section.size());
        }
        if (f.kind != FindingKind::ValueCut && f.kind != FindingKind::ValueShadowed) continue;
        ++keyed;
        ASSERT_TRUE(f.key);
        EXPECT_EQ(f.key->head, key.substr(0, kKeptNameBytes));
        EXPECT_EQ(f.key->size, key.size());
        if (shared_key == nullptr) shared_key = f.key.get();
        EXPECT_EQ(f.key.get(), shared_key) << "each finding holds its own copy of the key name";
    }
    EXPECT_TRUE(unread_seen);
    // Every position but the unread one is cut, and all but the first are shadowed.
    EXPECT_EQ(keyed, 20 + 19);
}

// What the findings say of sections bigger than the reader holds at once:
// the whole length of a cut value, every key line past the 21st, and the
// lines before the first header when they list a key. The same whatever the
// block, down to one byte.
TEST(Findings, OfSectionsBiggerThanWhatIsHeldCountEveryByteAndLine) {
    constexpr std::uint32_t kBig = 40000;
    std::string button;
    for (int k = 0; k < 21; ++k) {
        button += "k" + std::to_string(k) + "=";
        if (k == 2)
            button += std::string(kBig, 'v');
        else if (k == 4)
            button += "\"" + std::string(3000, 'q') + "\"";
        else
            button += std::to_string(k);
        button += "\r\n";
    }
    for (int k = 21; k < 5021; ++k) button += "k" + std::to_string(k) + "=x\r\n";
    const std::string pages =
        "[Static]\r\nPageName=" + std::string(kBig, 'p') + "\r\n[StaticButton0]\r\n" + button;
    struct Case {
        const char* name;
        std::string text;
        bool unread_start;  // the lines before the first header are reported
    } cases[] = {
        {"a long comment first", ";" + std::string(kBig, 'c') + "=c\r\n" + pages, false},
        {"a long key line first", "k=" + std::string(kBig, 'c') + "\r\n" + pages, true},
        {"a long comment, then a key", ";" + std::string(kBig, 'c') + "\r\nk=1\r\n" + pages, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t block : kBlocks) {
            SCOPED_TRACE("block " + std::to_string(block));
            MemoryInputFile file("p.qpd", c.text);
            StreamedPageFile streamed(file, block);
            NoPageSink nothing;
            const ConversionReport report = convert_pages(streamed, nothing);
            std::vector<std::string> seen;
            for (const Finding& f : report.findings) {
                std::string line =
                    std::to_string(static_cast<int>(f.kind)) + " at " + std::to_string(f.position);
                if (f.kind == FindingKind::ValueCut)
                    line += " " + std::to_string(f.value_bytes) + " kept " +
                            std::to_string(f.kept_bytes);
                if (f.kind == FindingKind::KeysPast21)
                    line += " ignored " + std::to_string(f.keys_ignored);
                if (f.kind == FindingKind::UnreadSections && !f.sections.ranges.empty())
                    line += " first \"" + f.sections.ranges[0].first.head + "\"";
                seen.push_back(line);
            }
            std::vector<std::string> expected = {
                std::to_string(static_cast<int>(FindingKind::ValueCut)) + " at -1 40000 kept 2047",
                std::to_string(static_cast<int>(FindingKind::KeysPast21)) + " at -1 ignored 5000",
                std::to_string(static_cast<int>(FindingKind::ValueCut)) + " at 2 40000 kept 2047",
                std::to_string(static_cast<int>(FindingKind::ValueCut)) + " at 4 3000 kept 2047",
            };
            if (c.unread_start)
                expected.push_back(std::to_string(static_cast<int>(FindingKind::UnreadSections)) +
                                   " at -1 first \"\"");
            EXPECT_EQ(seen, expected);
        }
    }
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Bytes the heap holds now, blocks mapped on their own included.
std::size_t heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// An input file that notes the most the heap held at any of its reads.
class HeapAtReads final : public InputFile {
  public:
    explicit HeapAtReads(std::string bytes) : real_("p.qpd", std::move(bytes)) {}
    const std::string& path() const override { return real_.path(); }
    FileIdentity identity() const override { return {}; }
    std::uint64_t size() const override { return real_.size(); }
    FileStamp stamp() const override { return real_.stamp(); }
    std::size_t read(char* buffer, std::size_t capacity) override {
        note();
        return real_.read(buffer, capacity);
    }
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t capacity) override {
        note();
        return real_.read_at(offset, buffer, capacity);
    }
    std::size_t peak = 0;

  private:
    void note() { peak = std::max(peak, heap_in_use()); }
    MemoryInputFile real_;
};

// Sections of 32 MB, each far more than the reader holds at once, take no
// more memory than a small page file does: they are read a block at a time.
TEST(GiantSections, AreReadBackInMemoryThatDoesNotGrowWithThem) {
    constexpr std::size_t kGiant = 32u << 20;
    std::string text = "[Static]\r\nPageName=s\r\n[Page0]\r\nPageName=";
    text.append(kGiant, 'p');
    text += "\r\n[Page0Button0]\r\n";
    for (int k = 0; k < 21; ++k) {
        text += "k" + std::to_string(k) + "=";
        if (k == 2)
            text.append(kGiant, 'v');
        else
            text += std::to_string(k);
        text += "\r\n";
    }
    const std::size_t before = heap_in_use();
    HeapAtReads file(std::move(text));
    {
        StreamedPageFile streamed(file);
        NoPageSink nothing;
        const ConversionReport report = convert_pages(streamed, nothing);
        EXPECT_EQ(report.buttons, 1);
    }
    // The reader's buffers, a few MiB, and nothing of the size of a section.
    EXPECT_LT(file.peak - before, std::size_t{12} << 20);
}
#endif

// An input file that asks the run to stop at its n-th read (counted over read
// and read_at), as a signal arriving then would, and counts the reads after.
class StopAtRead final : public InputFile {
  public:
    StopAtRead(std::string bytes, int stop_at)
        : real_("p.qpd", std::move(bytes)), stop_at_(stop_at) {}
    const std::string& path() const override { return real_.path(); }
    FileIdentity identity() const override { return {}; }
    std::uint64_t size() const override { return real_.size(); }
    FileStamp stamp() const override { return real_.stamp(); }
    std::size_t read(char* buffer, std::size_t capacity) override {
        count();
        return real_.read(buffer, capacity);
    }
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t capacity) override {
        count();
        return real_.read_at(offset, buffer, capacity);
    }
    int reads = 0;
    int reads_after_stop = 0;

  private:
    void count() {
        if (stop_requested() != 0) ++reads_after_stop;
        if (++reads == stop_at_) request_stop(SIGINT);
    }
    MemoryInputFile real_;
    int stop_at_;
};

class StopRequest : public testing::Test {
  protected:
    void TearDown() override { request_stop(0); }
};

std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// However long the part being read, a stop request is honoured before the next block.
TEST_F(StopRequest, IsHonouredBeforeTheNextBlockOfAnyPart) {
    constexpr std::size_t kBlock = 1024;
    const std::string giant_header = "[" + std::string(64 * kBlock, 'h') + "]\r\nk=v\r\n";
    const std::string giant_name = "[Page1" + std::string(64 * kBlock, '7') + "Button0]\r\nk=v\r\n";
    struct Case {
        const char* where;
        std::string bytes;
    } cases[] = {
        {"inside a giant header line", giant_header},
        {"reading a giant name back", giant_name},
        {"decoding a marked file", utf16le(giant_header)},
        {"inside a giant section read back",
         "[Static]\r\nPageName=" + std::string(64 * kBlock, 'p') + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // The reads the whole reading takes, then a stop at each tenth of them.
        StopAtRead all(c.bytes, 0);
        {
            StreamedPageFile streamed(all, kBlock);
            NoPageSink nothing;
            convert_pages(streamed, nothing);
        }
        for (int at = 2; at < all.reads; at += all.reads / 10 + 1) {
            StopAtRead file(c.bytes, at);
            EXPECT_THROW(
                {
                    StreamedPageFile streamed(file, kBlock);
                    NoPageSink nothing;
                    convert_pages(streamed, nothing);
                },
                RunInterrupted)
                << "stop at read " << at;
            EXPECT_EQ(file.reads_after_stop, 0) << "stop at read " << at;
            request_stop(0);
        }
    }
}

}  // namespace
}  // namespace qel
