#include "conversion_run.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "chunk_writer.h"
#include "conversion_error.h"
#include "data_file_parser.h"
#include "page_file_reader.h"
#include "platform/platform.h"
#include "test_support.h"

namespace qel {
namespace {

using test::button_section;
using test::TempFolder;

// What a run must write, built from the reader and writer alone.
std::string expected_data_file(const std::string& page_file) {
    const PageFileReader reader(page_file);
    MemoryOutputStream out;
    ChunkWriter w(out);
    w.write_header();
    std::uint32_t size = w.begin_page(reader.page_name("Static"));
    for (int n = 0; n < 51; ++n) {
        ButtonRecord r;
        if (!reader.read_button("StaticButton" + std::to_string(n), r)) break;
        size += 8 + w.write_button(r);
    }
    w.end_page(size);
    for (int p = 0; p < 51; ++p) {
        const auto name = reader.page_name("Page" + std::to_string(p));
        if (name.empty()) break;
        size = w.begin_page(name);
        for (int b = 0; b < 51; ++b) {
            ButtonRecord r;
            if (!reader.read_button("Page" + std::to_string(p) + "Button" + std::to_string(b), r))
                break;
            size += 8 + w.write_button(r);
        }
        w.end_page(size);
    }
    return out.bytes();
}

class ConversionRun : public testing::Test {
  protected:
    std::string convert(const std::string& page_file) {
        test::write_bytes(source(), page_file);
        run_conversion(source(), dir.str());
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"pages.qpd", "qel.dat"}));
        return test::read_bytes(dir.file("qel.dat"));
    }
    std::string source() const { return dir.file("pages.qpd"); }

    // Expects the run to fail with exactly `message`, leaving only `left`.
    void expect_failure(const std::string& message, std::vector<std::string> left,
                        const std::optional<WriteFault>& fault = std::nullopt) {
        try {
            run_conversion(source(), dir.str(), fault);
            ADD_FAILURE() << "the run did not fail";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(dir.names(), left);
    }

    TempFolder dir;
};

TEST_F(ConversionRun, StaticPageOnlyIsThirtySixBytes) {
    const auto bytes = convert("[Static]\r\nPageName=Top\r\n");
    EXPECT_EQ(bytes.size(), 36u);
    EXPECT_EQ(bytes.substr(16, 8), std::string("PGDT\x0c\0\0\0", 8));
}

TEST_F(ConversionRun, MissingPageFileGivesSmallestDataFile) {
    run_conversion(dir.file("no-such.qpd"), dir.str());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"qel.dat"});
    EXPECT_EQ(test::read_bytes(dir.file("qel.dat")).size(), 33u);
}

TEST_F(ConversionRun, WholeFileMatchesReaderAndWriter) {
    std::string file = "[Static]\r\nPageName=S\r\n";
    for (int n = 0; n < 3; ++n)
        file += button_section("StaticButton" + std::to_string(n), test::sample_button_values(n));
    for (int p = 0; p < 3; ++p) {
        file += "[Page" + std::to_string(p) + "]\r\nPageName=\x83\x79" + std::to_string(p) + "\r\n";
        for (int b = 0; b < p + 1; ++b)
            file += button_section("Page" + std::to_string(p) + "Button" + std::to_string(b),
                                   test::sample_button_values(10 * p + b));
    }
    const auto bytes = convert(file);
    EXPECT_EQ(bytes, expected_data_file(file));
    const auto parsed = parse_data_file(bytes);
    ASSERT_EQ(parsed.pages.size(), 4u);
    EXPECT_EQ(parsed.pages[0].buttons.size(), 3u);
    EXPECT_EQ(parsed.pages[3].name,
              "\x83\x79"
              "2");
    EXPECT_EQ(parsed.pages[3].buttons.size(), 3u);
}

TEST_F(ConversionRun, ListLimitsAndGaps) {
    struct Case {
        const char* name;
        std::string file;
        std::size_t pages;  // static page included
        std::vector<std::size_t> buttons;
    };
    std::string sixty_static;
    for (int n = 0; n < 60; ++n)
        sixty_static +=
            button_section("StaticButton" + std::to_string(n), test::sample_button_values(n));
    std::string sixty_pages;
    for (int p = 0; p < 60; ++p) sixty_pages += "[Page" + std::to_string(p) + "]\nPageName=p\n";
    const auto v = test::sample_button_values(1);
    const Case cases[] = {
        {"SixtyStaticButtonsKeepFiftyOne", sixty_static, 1, {51}},
        {"SixtyPagesKeepFiftyOne", sixty_pages, 52, std::vector<std::size_t>(52, 0)},
        {"PageGapEndsList",
         "[Page0]\nPageName=a\n[Page1]\nPageName=b\n[Page3]\nPageName=d\n",
         3,
         {0, 0, 0}},
        {"ButtonGapEndsList",
         "[Page0]\nPageName=a\n" + button_section("Page0Button0", v) +
             button_section("Page0Button2", v),
         2,
         {0, 1}},
        {"EmptyPageNameEndsPages", "[Page0]\nPageName=\n[Page1]\nPageName=b\n", 1, {0}},
        {"NamedPageWithoutButtons", "[Page0]\nPageName=a\n", 2, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_data_file(convert(c.file));
        ASSERT_EQ(parsed.pages.size(), c.pages);
        for (std::size_t p = 0; p < c.buttons.size(); ++p)
            EXPECT_EQ(parsed.pages[p].buttons.size(), c.buttons[p]) << "page " << p;
    }
}

TEST_F(ConversionRun, TwoRunsGiveIdenticalFiles) {
    const std::string file =
        "[Static]\nPageName=x\n" + button_section("StaticButton0", test::sample_button_values(3));
    EXPECT_EQ(convert(file), convert(file));
}

TEST_F(ConversionRun, TooFewKeysFailsAndKeepsEarlierDataFile) {
    test::write_bytes(dir.file("qel.dat"), "earlier");
    auto v = test::sample_button_values(1);
    v.resize(18);
    test::write_bytes(source(), "[Page0]\nPageName=a\n" + button_section("Page0Button0", v));
    expect_failure("リストのインデックスが範囲を超えています (19)", {"pages.qpd", "qel.dat"});
    EXPECT_EQ(test::read_bytes(dir.file("qel.dat")), "earlier");
}

TEST_F(ConversionRun, MissingFolderFailsCreatingStaticWorkFile) {
    const std::string missing = dir.file("missing");
    try {
        run_conversion(source(), missing);
        FAIL() << "the run did not fail";
    } catch (const CannotCreateFile& e) {
        EXPECT_EQ(std::string(e.what()), "ファイル " + missing + platform::path_separator() +
                                             "BTN.STATIC.BIN を作成できません");
    }
}

TEST_F(ConversionRun, ReadOnlyDataFileIsNotReplaced) {
    test::write_bytes(source(), "[Static]\nPageName=x\n");
    test::write_bytes(dir.file("qel.dat"), "earlier");
    std::filesystem::permissions(dir.file("qel.dat"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
    expect_failure("ファイル " + dir.file("qel.dat") + " を作成できません",
                   {"pages.qpd", "qel.dat"});
    EXPECT_EQ(test::read_bytes(dir.file("qel.dat")), "earlier");
}

#ifdef _WIN32
TEST_F(ConversionRun, DataFileHeldOpenElsewhereIsNotReplaced) {
    test::write_bytes(source(), "[Static]\nPageName=x\n");
    test::write_bytes(dir.file("qel.dat"), "earlier");
    const std::wstring path = std::filesystem::path(dir.file("qel.dat")).wstring();
    const HANDLE other = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    expect_failure("ファイル " + dir.file("qel.dat") + " を作成できません",
                   {"pages.qpd", "qel.dat"});
    CloseHandle(other);
    EXPECT_EQ(test::read_bytes(dir.file("qel.dat")), "earlier");
}
#endif

TEST_F(ConversionRun, WriteFailureLeavesNothingPartial) {
    std::string file = "[Static]\nPageName=x\n[Page0]\nPageName=y\n";
    for (int b = 0; b < 5; ++b)
        file += button_section("Page0Button" + std::to_string(b), test::sample_button_values(b));
    test::write_bytes(source(), file);
    test::write_bytes(dir.file("qel.dat"), "earlier");
    const WriteFault faults[] = {{kStaticWorkFileName, 0}, {kStaticWorkFileName, 20},
                                 {kPagesWorkFileName, 0},  {kPagesWorkFileName, 300},
                                 {kDataTempFileName, 0},   {kDataTempFileName, 20},
                                 {kDataTempFileName, 1000}};
    for (const auto& fault : faults) {
        {
            const std::string name = fault.file_name;
            SCOPED_TRACE(name + " after " + std::to_string(fault.after_bytes));
            try {
                run_conversion(source(), dir.str(), fault);
                ADD_FAILURE() << "the run did not fail";
            } catch (const CannotWriteFile& e) {
                EXPECT_NE(std::string(e.what()).find(dir.file(name) + " に書き込めません"),
                          std::string::npos)
                    << e.what();
            }
            EXPECT_EQ(dir.names(), (std::vector<std::string>{"pages.qpd", "qel.dat"}));
            ASSERT_EQ(test::read_bytes(dir.file("qel.dat")), "earlier");
        }
    }
}

TEST_F(ConversionRun, UnreadablePageFileFailsNamingIt) {
    std::filesystem::create_directory(source());  // a folder where the page file should be
    try {
        run_conversion(source(), dir.str());
        FAIL() << "the run did not fail";
    } catch (const CannotReadFile& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ファイル " + source() + " を読み込めません", 0), 0u)
            << e.what();
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"pages.qpd"});
}

TEST_F(ConversionRun, SecondRunCannotTakeFilesHeldByFirst) {
    test::write_bytes(source(), "[Static]\nPageName=x\n");
    for (const char* held : {kStaticWorkFileName, kPagesWorkFileName, kDataTempFileName}) {
        SCOPED_TRACE(held);
        auto holder = platform::WorkFile::create(dir.file(held));
        holder.write("first run's bytes");
        const std::string named =
            std::string(held) == kDataTempFileName ? dir.file("qel.dat") : dir.file(held);
        try {
            run_conversion(source(), dir.str());
            ADD_FAILURE() << "the second run did not fail";
        } catch (const CannotCreateFile& e) {
            EXPECT_EQ(std::string(e.what()), "ファイル " + named + " を作成できません");
        }
        EXPECT_EQ(holder.size(), 17u);                         // never truncated
        EXPECT_TRUE(std::filesystem::exists(dir.file(held)));  // never deleted
        holder.close();
        platform::remove_file(dir.file(held));
        EXPECT_EQ(dir.names(), std::vector<std::string>{"pages.qpd"});
    }
}

}  // namespace
}  // namespace qel
