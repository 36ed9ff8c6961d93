// The streamed reader against the reader that holds the whole text: every
// question, on every file, gets the same answer whatever the read block, down
// to one byte, and a file that changes between the two passes is refused.

#include "streamed_page_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "conversion_error.h"
#include "data_file_writer.h"
#include "finding_lines.h"
#include "forwarding_input_file.h"
#include "memory_output_stream.h"
#include "page_file_reader.h"
#include "page_file_text.h"
#include "page_loop.h"
#include "profile_corpus.h"
#include "profile_rules_cases.h"
#include "streamed_questions.h"
#include "test_support.h"
#include "whole_text_conversion.h"

namespace qel {
namespace {

using namespace std::string_literals;

const std::size_t kBlocks[] = {1, 11, 1024, StreamedPageFile::kDefaultBlockBytes};

// Every answer a run can get from a reader, as one text to compare.
template <typename Reader>
std::string transcript(Reader& reader, int pages, int buttons) {
    std::ostringstream out;
    const auto button = [&](const std::string& section) {
        out << section << ": ";
        try {
            ButtonRecord r;
            if (!reader.read_button(section, r)) {
                out << "absent\n";
                return;
            }
            for (const auto& t : r.texts) out << '<' << t << '>';
            for (const auto i : r.integers) out << i << ',';
            for (const auto b : r.bytes) out << (b & 0xFF) << ',';
        } catch (const ListIndexOutOfRange& e) {
            out << e.what();
        }
        out << '\n';
    };
    out << "Static: " << reader.page_name("Static") << '\n';
    for (int b = 0; b < buttons; ++b) button("StaticButton" + std::to_string(b));
    for (int p = 0; p < pages; ++p) {
        const std::string page = "Page" + std::to_string(p);
        out << page << ": " << reader.page_name(page) << '\n';
        for (int b = 0; b < buttons; ++b) button(page + "Button" + std::to_string(b));
    }
    return out.str();
}

// The pages a run writes, or the message it fails with.
template <typename Convert>
std::string converted(Convert&& convert) {
    MemoryOutputStream out;
    StreamPageSink sink(out);
    try {
        convert(sink);
    } catch (const ConversionError& e) {
        return e.what();
    }
    return out.bytes();
}

std::string converted(StreamedPageFile& streamed) {
    return converted([&](PageSink& sink) { convert_pages(streamed, sink); });
}

std::string converted_in_memory(const std::string& text) {
    const PageFileReader reader(decode_page_file(text));
    return converted([&](PageSink& sink) { test::convert_whole_text(reader, sink); });
}

std::string converted_streamed(const std::string& text, std::size_t block,
                               IndexBudget budget = {}) {
    MemoryInputFile file("p.qpd", text);
    StreamedPageFile streamed(file, block, budget);
    return converted(streamed);
}

// Every finding of a run, one line each, or the message the run fails with.
std::string findings_streamed(const std::string& text, std::size_t block, IndexBudget budget) {
    MemoryInputFile file("p.qpd", text);
    StreamedPageFile streamed(file, block, budget);
    NoPageSink nothing;
    std::string lines;
    try {
        for (const Finding& f : convert_pages(streamed, nothing).findings)
            lines += finding_line(f, text::Language::English) + '\n';
    } catch (const ConversionError& e) {
        return e.what();
    }
    return lines;
}

// Both readers, every block size: the run's pages and every single answer;
// and the run's findings alike whether the file is held whole, its sections
// read back together or a block at a time.
void expect_same_answers(const std::string& text, int pages, int buttons, IndexBudget budget = {}) {
    const PageFileReader whole(decode_page_file(text));
    const std::string expected = transcript(whole, pages, buttons);
    const std::string expected_pages = converted_in_memory(text);
    const std::string expected_findings = findings_streamed(text, 1, budget);
    for (const std::size_t block : kBlocks) {
        SCOPED_TRACE("block " + std::to_string(block));
        MemoryInputFile file("p.qpd", text);
        StreamedPageFile streamed(file, block, budget);
        test::StreamedQuestions questions(streamed);
        EXPECT_EQ(transcript(questions, pages, buttons), expected);
        EXPECT_EQ(converted_streamed(text, block, budget), expected_pages);
        EXPECT_EQ(findings_streamed(text, block, budget), expected_findings);
    }
}

// An index that takes only the section before the first header and one
// more: everything past it that a conversion asks for answers the same.
constexpr IndexBudget kTwoSections{2, std::size_t{1} << 20};

TEST(StreamedPageFile, AnswersTheRulesAsThePlatformDoes) {
    for (const auto& c : test::profile_value_cases()) {
        SCOPED_TRACE(c.name);
        for (const std::size_t block : kBlocks) {
            SCOPED_TRACE("block " + std::to_string(block));
            MemoryInputFile file("p.qpd", c.file);
            StreamedPageFile streamed(file, block);
            EXPECT_EQ(test::StreamedQuestions(streamed).value(c.section, c.key), c.expected);
        }
    }
    for (const auto& c : test::profile_key_list_cases()) {
        SCOPED_TRACE(c.name);
        for (const std::size_t block : kBlocks) {
            SCOPED_TRACE("block " + std::to_string(block));
            MemoryInputFile file("p.qpd", c.file);
            StreamedPageFile streamed(file, block);
            EXPECT_EQ(test::StreamedQuestions(streamed).key_names(c.section), c.expected);
        }
    }
}

TEST(StreamedPageFile, AnswersTheDifferentialCorpusAsTheWholeTextDoes) {
    auto corpus = test::single_byte_corpus();
    for (auto& file : test::double_byte_corpus()) corpus.push_back(std::move(file));
    for (const auto& c : corpus) {
        SCOPED_TRACE(c.name);
        const ProfileIndex whole(decode_page_file(c.text));
        for (const std::size_t block : kBlocks) {
            SCOPED_TRACE("block " + std::to_string(block));
            MemoryInputFile file("p.qpd", c.text);
            StreamedPageFile file_read(file, block);
            test::StreamedQuestions streamed(file_read);
            for (const auto& section : c.sections) {
                SCOPED_TRACE("section [" + section + "]");
                const auto keys = whole.key_names(section);
                EXPECT_EQ(streamed.key_names(section), keys);
                std::vector<std::string> lookups = keys;
                lookups.insert(lookups.end(), c.extra_keys.begin(), c.extra_keys.end());
                for (const auto& key : lookups)
                    EXPECT_EQ(streamed.value(section, key), whole.value(section, key)) << key;
            }
        }
    }
}

// A button section moved across a 1 KiB block boundary one byte at a time:
// the boundary falls in a CRLF, in the header, in a key name and in a value.
TEST(StreamedPageFile, EverySplitOfASectionAcrossBlocks) {
    auto values = test::sample_button_values(7);
    values[2] = "\x83\x41\x83\x42 caption";
    values[4] = "\"quoted ; value\"";
    const std::string tail = "[Static]\r\nPageName=Top\r\n" +
                             test::button_section("StaticButton0", values) +
                             "[Page0]\rPageName=p\n";
    for (std::size_t pad = 0; pad <= tail.size() + 2; ++pad) {
        SCOPED_TRACE("boundary at " + std::to_string(pad) + " bytes into the sections");
        const std::string text =
            ";" + std::string(1024 - 3 - std::min<std::size_t>(pad, 1021), 'c') + "\r\n" + tail;
        expect_same_answers(text, 2, 2);
        if (HasFailure()) break;
    }
}

std::string random_page_file(std::mt19937& random) {
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* ends[] = {"\n", "\r", "\r\n", "\n\r"};
    const auto end = [&] { return std::string(ends[pick(4)]); };
    const auto blanks = [&] {
        return std::string(static_cast<std::size_t>(pick(3)), " \t\x1a"[pick(3)]);
    };
    const auto section = [&] {
        std::string name;
        switch (pick(4)) {
            case 0:
                name = "Static";
                break;
            case 1:
                name = "StaticButton" + std::to_string(pick(3));
                break;
            case 2:
                name = "Page" + std::to_string(pick(3));
                break;
            default:
                name = "Page" + std::to_string(pick(3)) + "Button" + std::to_string(pick(3));
        }
        if (pick(4) == 0) name[0] = static_cast<char>(name[0] ^ 0x20);  // another case
        return name;
    };
    const auto value = [&] {
        static const std::string pieces[] = {"12",   "-5",  "0x1F", "$FFFFFFFF", " ",   "\"",
                                             "'",    "=",   ";",    "[",         "]",   "\x83\x41",
                                             "\x83", "abc", "\0"s,  "\xA0",      "C:\\"};
        std::string v;
        if (pick(20) == 0) v.assign(2040 + static_cast<std::size_t>(pick(20)), 'v');
        for (int i = pick(6); i > 0; --i) v += pieces[pick(17)];
        return v;
    };
    std::string text = pick(10) == 0 ? "\x1a" : "";
    for (int s = pick(12); s > 0; --s) {
        const int kind = pick(10);
        if (kind == 0) {
            text += "[x=2" + end();  // no header
        } else {
            text += blanks() + "[" + blanks() + section() + blanks() + "]" +
                    (pick(6) == 0 ? "junk" : "") + end();
        }
        for (int k = pick(4) == 0 ? pick(4) : 17 + pick(8); k > 0; --k) {
            switch (pick(14)) {
                case 0:
                    text += ";comment=1";
                    break;
                case 1:
                    text += "bare";
                    break;
                case 2:
                    text += "=empty";
                    break;
                case 3:
                    text += "PageName=" + value();
                    break;
                default:
                    text += blanks() + "k" + std::to_string(pick(30)) + blanks() + "=" + value();
            }
            text += end();
        }
    }
    if (pick(2) == 0 && !text.empty()) text.pop_back();  // no line end at the end
    return text;
}

TEST(StreamedPageFile, RandomPageFilesAndFuzzSeedsAnswerAsTheWholeText) {
    std::mt19937 random(20261216);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("random file " + std::to_string(round));
        const std::string text = random_page_file(random);
        expect_same_answers(text, 3, 3);
        expect_same_answers(text, 3, 3, kTwoSections);
        if (HasFailure()) return;
    }
    for (const auto& seed : std::filesystem::directory_iterator(
             std::filesystem::path(QELCONV_SOURCE_DIR) / "fuzz/corpus/page_file_reader")) {
        SCOPED_TRACE(seed.path().filename().string());
        const std::string text = test::read_bytes(seed.path().string());
        expect_same_answers(text, 52, 52);
        expect_same_answers(text, 52, 52, kTwoSections);
    }
}

// The lines of a button section (after its header) whose keys k0..k20 hold
// sample values but for those given.
std::string button_lines(const std::vector<std::pair<int, std::string>>& values, int seed = 1) {
    auto v = test::sample_button_values(seed);
    for (const auto& [at, value] : values) v[static_cast<std::size_t>(at)] = value;
    const std::string section = test::button_section("x", v);
    return section.substr(section.find('\n') + 1);
}

std::string lines_of(int count, const std::string& line) {
    std::string out;
    for (int i = 0; i < count; ++i) out += line + "\r\n";
    return out;
}

// Sections bigger than the reader holds at once (at 1 KiB blocks, 16 KiB) are
// read back a block at a time, in pieces that cut lines, names and values
// anywhere; lookups the first lines of a section do not answer read it again.
TEST(StreamedPageFile, SectionsBiggerThanWhatIsHeldAnswerAsTheWholeText) {
    constexpr std::size_t kBig = 40000;
    // Double-byte characters from an odd start: the cut at 2047 bytes falls
    // inside one of them.
    std::string double_byte = "x";
    while (double_byte.size() < kBig) double_byte += "\x83\x41";
    const std::string big(kBig, 'v');
    std::string many_keys;
    for (int k = 0; k < 3000; ++k)
        many_keys += "key" + std::to_string(k) + "=" + std::to_string(k) + "\r\n";
    const std::string long_name(20000, 'n');
    const std::string cut_name = long_name.substr(0, 16382);
    const std::string top = "[Static]\r\nPageName=top\r\n";
    const std::pair<const char*, std::string> cases[] = {
        {"LongValues", top + "[StaticButton0]\r\n" +
                           button_lines({{2, double_byte},
                                         {4, "\"" + big + "\""},
                                         {5, "'" + big + "\""},
                                         {6, big + " \t"},
                                         {7, "\"" + big.substr(0, 2046) + "\""}}) +
                           "[StaticButton1]\r\n" +
                           button_lines({{0, big + "\0tail"}, {20, "  " + big}})},
        {"LongPageNames", "[Static]\r\nPageName=" + double_byte + "\r\n[Page0]\r\nPageName=\"" +
                              big + "\"\r\n[Page0Button0]\r\n" + button_lines({}) +
                              // Past the lines held at first: found by reading the section again.
                              "[Page1]\r\n" + lines_of(40, ";" + big.substr(0, 900)) +
                              "PageName=deep\r\n" + "[Page2]\r\n" + lines_of(40, "x=1") +
                              "PAGENAME\r\nPageName=hidden\r\n"},
        {"ManyKeys", top + "[StaticButton0]\r\n" + many_keys + "KEY3=later\r\n" +
                         "[StaticButton1]\r\n" + lines_of(40, "; a comment of no weight") +
                         "k5\r\n" + button_lines({}, 2) + "[StaticButton2]\r\n" +
                         many_keys.substr(0, many_keys.size() / 2) + "=\r\n" + many_keys},
        {"KeyListCutShort", top + "[StaticButton0]\r\n" + long_name + "=first\r\n" +
                                button_lines({}) + "[StaticButton1]\r\n" +
                                lines_of(21, std::string(900, 'w') + "=v") + "[StaticButton2]\r\n" +
                                long_name + "=first\r\n" + cut_name + "=found\r\n"},
        {"LongLineBeforeTheFirstHeader",
         ";" + big + "\r\nk=" + big + "\r\n" + top + "[StaticButton0]\r\n" + button_lines({})},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        expect_same_answers(text, 3, 3);
        SCOPED_TRACE("with a byte-order mark");
        expect_same_answers("\xEF\xBB\xBF" + text, 3, 3);
    }
}

// A listed name that ends in a blank is looked up without it: one whose
// zero byte came after a blank, and one the key list cut just after a blank.
// The line it names is then not the one found.
TEST(StreamedPageFile, ListedNamesEndingInABlankAreLookedUpTrimmed) {
    using namespace std::string_literals;
    const std::string top = "[Static]\r\nPageName=top\r\n[StaticButton0]\r\n";
    const std::string lines = button_lines({});
    const auto first = [&](int count) {
        std::size_t at = 0;
        for (int line = 0; line < count; ++line) at = lines.find('\n', at) + 1;
        return lines.substr(0, at);
    };
    // The 21st name is cut where the key list is full: after the first 20
    // names ("k0".."k19", 70 bytes with their zeros), at 16312 bytes.
    const std::string stem(16311, 'n');
    const std::pair<const char*, std::string> cases[] = {
        // The third key holds a text.
        {"BlankBeforeZero", top + first(2) + "k2 \0x=listed\r\nk2=found\r\n"s + lines},
        {"CutAfterBlank", top + first(20) + stem + " tail=listed\r\n" + stem + "=found\r\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        expect_same_answers(text, 1, 1);
    }
}

// A page file that becomes another once the first pass is over, as if
// rewritten in place between the passes.
class ChangingFile final : public InputFile {
  public:
    ChangingFile(std::string before, std::string after)
        : before_("p.qpd", std::move(before)), after_("p.qpd", std::move(after)) {}
    const std::string& path() const override { return before_.path(); }
    FileIdentity identity() const override { return {}; }
    std::uint64_t size() const override { return before_.size(); }
    FileStamp stamp() const override { return before_.stamp(); }
    std::size_t read(char* buffer, std::size_t capacity) override {
        return before_.read(buffer, capacity);
    }
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t capacity) override {
        return after_.read_at(offset, buffer, capacity);
    }

  private:
    MemoryInputFile before_;
    MemoryInputFile after_;
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

const char kChangedRefusal[] =
    "ファイル p.qpd を読み込めません (読み込み中にファイルが変更されました)";

std::string page_file_to_change() {
    std::string base = "[Static]\r\nPageName=s\r\n[Page0]\r\nPageName=p\r\n";
    for (int b = 0; b < 3; ++b)
        base +=
            test::button_section("Page0Button" + std::to_string(b), test::sample_button_values(b));
    return base + "[Page1]\r\nPageName=q\r\n" +
           test::button_section("Page1Button0", test::sample_button_values(5));
}

// Read a byte at a time, the file is far bigger than what is held whole, so
// every section is read back.
TEST(StreamedPageFile, FileChangedBetweenThePassesIsRefused) {
    const std::string base = page_file_to_change();
    const std::pair<const char*, std::string> changes[] = {
        {"Shortened", base.substr(0, base.size() / 2)},
        {"LineInsertedAtTheStart", ";x\r\n" + base},
        {"HeaderRenamedInPlace", replaced(base, "[Page0Button1]", "[Page0Button7]")},
        {"HeaderWrittenInsideASection", replaced(base, "k5=105", "[k5_1]")},
        // Same length, headers where they were: only the bytes tell.
        {"ValueRewrittenInPlace", replaced(base, "k5=105", "k5=999")},
        {"EmptiedAfterThePass", std::string()},
    };
    for (const auto& [name, after] : changes) {
        SCOPED_TRACE(name);
        ChangingFile file(base, after);
        StreamedPageFile streamed(file, 1);
        EXPECT_EQ(converted(streamed), kChangedRefusal);
    }
    // Bytes after the last section the first pass saw are never read: the
    // run converts the file as it was.
    ChangingFile grown(base, base + "[Page2]\r\nPageName=r\r\n");
    StreamedPageFile streamed(grown, 1);
    EXPECT_EQ(converted(streamed), converted_in_memory(base));
}

// Past the index's budget every section no conversion asks for is only
// counted, yet each section asked for still ends where the next header
// stands, counted or not: a counted one's lines never join the section before
// it. The pages and the report are those of the whole text, but for the
// counted sections, which the report counts instead of naming.
TEST(StreamedPageFile, SectionsPastTheBudgetAreCountedAndTheRunIsExact) {
    const auto keys = [](const std::string& stem) {
        std::string lines;
        for (int k = 0; k < 21; ++k) lines += "k" + std::to_string(k) + "=" + stem + "\r\n";
        return lines;
    };
    const std::string text =
        "[Static]\r\nPageName=Top\r\n"
        "[Notes]\r\nx=1\r\n" +  // the budget's last section
        test::button_section("StaticButton0", test::sample_button_values(0)) +
        "[Junk1]\r\n" + keys("j1") +
        "[StaticButton1]\r\n"  // no keys: it ends the static page's buttons
        "[Junk2]\r\n" +
        keys("j2") +
        "[Page0]\r\n"  // no PageName: it ends the pages
        "[Junk3]\r\nPageName=Oops\r\n"
        "[staticbutton0]\r\nk=1\r\n"      // later copies of names asked for, indexed
        "[STATIC]\r\nPageName=Again\r\n"  // after the budget and before it
        "[Page60]\r\nPageName=Far\r\n";
    const IndexBudget budget{3, std::size_t{1} << 20};  // the unnamed section, Static, Notes
    for (const std::size_t block : kBlocks) {
        SCOPED_TRACE("block " + std::to_string(block));
        MemoryInputFile file("p.qpd", text);
        StreamedPageFile streamed(file, block, budget);
        EXPECT_EQ(streamed.sections_not_indexed(), 4u);  // Junk1, Junk2, Junk3, Page60
        EXPECT_EQ(streamed.repeats_not_indexed(), 2u);
        EXPECT_EQ(streamed.indexed_before_budget(), 3u);  // StaticButton0 is asked for
        EXPECT_EQ(converted(streamed), converted_in_memory(text));

        MemoryInputFile again("p.qpd", text);
        StreamedPageFile counted(again, block, budget);
        NoPageSink nothing;
        std::vector<std::string> lines;
        for (const Finding& f : convert_pages(counted, nothing).findings)
            lines.push_back(finding_line(f, text::Language::English));
        EXPECT_EQ(lines,
                  (std::vector<std::string>{
                      "Page0 not converted: it has no PageName, which ends the pages",
                      "1 section no conversion reads: Notes",
                      "2 repeated sections never read, only the first copy counts: … (2 more)",
                      "4 sections after the first 3 not looked at one by one, as no conversion "
                      "reads them: their names are not listed, nor repeats among them told "
                      "apart"}));
    }
}

// A file of at most kWholeBlocks blocks is held whole from the first pass
// and never read back: a change after that pass is not seen here
// (the run's own look at the file before its rename tells), and the
// conversion is of the version read. One byte more and it is read back, and
// the change refused.
TEST(StreamedPageFile, FileHeldWholeUpToItsBoundIsReadBackOneBytePast) {
    constexpr std::size_t kBlock = 1024;
    const std::string base = page_file_to_change();
    for (const std::size_t over : {0, 1}) {
        SCOPED_TRACE(over);
        // Padded by a comment before the first header, which no conversion reads.
        const std::size_t size = StreamedPageFile::kWholeBlocks * kBlock + over;
        ASSERT_GT(size, base.size() + 3);
        const std::string text = ";" + std::string(size - base.size() - 3, 'x') + "\r\n" + base;
        ASSERT_EQ(text.size(), size);
        ChangingFile file(text, replaced(text, "k5=105", "k5=999"));
        StreamedPageFile streamed(file, kBlock);
        EXPECT_EQ(converted(streamed), over == 0 ? converted_in_memory(text) : kChangedRefusal);
    }
}

// A file of a megabyte or more is held in a buffer rounded up to whole large
// pages: every size up to the bound converts as the whole text does.
TEST(StreamedPageFile, FilesHeldWholeOnLargePagesAnswerAsTheWholeText) {
    const std::string base = page_file_to_change();
    constexpr std::size_t kBound =
        StreamedPageFile::kWholeBlocks * StreamedPageFile::kDefaultBlockBytes;
    for (const std::size_t size : {kBound / 2 - 1, kBound / 2, kBound / 2 + 4097, kBound}) {
        SCOPED_TRACE(size);
        const std::string text = ";" + std::string(size - base.size() - 3, 'x') + "\r\n" + base;
        ASSERT_EQ(text.size(), size);
        EXPECT_EQ(converted_streamed(text, StreamedPageFile::kDefaultBlockBytes),
                  converted_in_memory(text));
    }
}

// A file held whole that turns out bigger than it was when opened is read on
// a block at a time, and answers as the whole text does.
TEST(StreamedPageFile, FileGrownSinceOpenedIsReadOnABlockAtATime) {
    class SmallerWhenOpened final : public test::ForwardingInputFile {
      public:
        SmallerWhenOpened(std::string bytes, std::uint64_t size)
            : ForwardingInputFile(std::make_unique<MemoryInputFile>("p.qpd", std::move(bytes))),
              size_(size) {}
        std::uint64_t size() const override { return size_; }

      private:
        std::uint64_t size_;
    };
    const std::string text = page_file_to_change();
    for (const std::size_t block : {std::size_t{16}, std::size_t{256}}) {
        for (const std::uint64_t opened :
             {std::uint64_t{0}, std::uint64_t{block}, std::uint64_t{text.size() - 1}}) {
            SCOPED_TRACE(std::to_string(block) + " " + std::to_string(opened));
            ASSERT_GT(text.size(), std::max<std::uint64_t>(block, opened));
            SmallerWhenOpened file(text, opened);
            StreamedPageFile streamed(file, block);
            EXPECT_EQ(converted(streamed), converted_in_memory(text));
        }
    }
}

// Names are kept by what each adds to the one before it: every name reads
// back whole in any order, whether it shares nothing, all of a shorter name,
// or more bytes than a count of shared bytes can hold.
TEST(StreamedPageFile, EveryNameReadsBackInAnyOrder) {
    const std::string long_stem(300, 'L');
    std::vector<std::string> names;
    for (int n = 0; n < 3; ++n) {
        for (int b = 0; b < 12; ++b)
            names.push_back("Page" + std::to_string(n) + "Button" + std::to_string(b * 7));
        names.push_back("Page" + std::to_string(n));
        names.push_back("P");  // all of it shared with the name before
        names.push_back("Settings");
        names.push_back(long_stem + std::to_string(n));   // 256 bytes kept, cut
        names.push_back(long_stem.substr(0, 256) + "x");  // the same 256 bytes kept
        names.push_back(long_stem.substr(0, 255) + "M");
        names.push_back("page" + std::to_string(n) + "button1");
    }
    std::string text = "k=0\r\n";
    for (const auto& name : names) text += "[" + name + "]\r\nk=1\r\n";
    MemoryInputFile file("p.qpd", text);
    StreamedPageFile streamed(file);
    const auto n = static_cast<StreamedPageFile::SectionId>(names.size());
    ASSERT_EQ(streamed.section_count(), n + 1);
    const auto expect_name = [&](StreamedPageFile::SectionId id) {
        const std::string& whole = names[id - 1];
        EXPECT_EQ(streamed.name(id), whole.substr(0, kKeptNameBytes)) << "section " << id;
        EXPECT_EQ(streamed.name_size(id), whole.size()) << "section " << id;
    };
    for (StreamedPageFile::SectionId id = 1; id <= n; ++id) expect_name(id);
    for (StreamedPageFile::SectionId id = n; id >= 1; --id) expect_name(id);
    for (StreamedPageFile::SectionId step = 0; step < n; ++step) expect_name(1 + step * 37 % n);
    EXPECT_EQ(streamed.name(0), "");
    // A lookup compares names whole: it finds the first copy of each.
    const auto folded = [](std::string name) {
        for (char& c : name) c = fold_ascii(c);
        return name;
    };
    for (StreamedPageFile::SectionId id = 1; id <= n; ++id) {
        StreamedPageFile::SectionId first = 1;
        while (folded(names[first - 1]) != folded(names[id - 1])) ++first;
        EXPECT_EQ(streamed.find(names[id - 1]), first) << names[id - 1];
    }
}

}  // namespace
}  // namespace qel
