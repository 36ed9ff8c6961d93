// Page files nobody should write, and what a run makes of each: a clear
// message or a well-formed data file, never a crash, a hang or a leftover.

#include <gtest/gtest.h>

#include "conversion_error.h"
#include "conversion_run.h"
#include "data_file_parser.h"
#include "page_file_reader.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace qel {
namespace {

using test::TempFolder;

class HostileInput : public testing::Test {
  protected:
    // Runs a conversion; returns the data file's pages, or rethrows the failure.
    ParsedDataFile convert() {
        run_conversion(source(), dir.str());
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"pages.qpd", "qel.dat"}));
        return parse_data_file(test::read_bytes(dir.file("qel.dat")));
    }
    void write(const std::string& bytes) { test::write_bytes(source(), bytes); }
    std::string source() const { return dir.file("pages.qpd"); }
    TempFolder dir;
};

TEST_F(HostileInput, EmptyAndBinaryFilesGiveTheEmptyStaticPage) {
    std::string garbage;
    for (int i = 0; i < 100000; ++i) garbage.push_back(static_cast<char>((i * 7919) % 251));
    for (const std::string& bytes : {std::string(), std::string(4096, '\0'), garbage}) {
        write(bytes);
        const auto parsed = convert();
        EXPECT_EQ(parsed.pages.size(), 1u);
        EXPECT_TRUE(parsed.pages[0].buttons.empty());
    }
}

TEST_F(HostileInput, HundredMegabyteSingleLine) {
    std::string line = "[Static]\nPageName=";
    line.append(100u << 20, 'x');
    write(line);
    const auto parsed = convert();
    EXPECT_EQ(parsed.pages[0].name.size(), kMaxValueBytes);
}

TEST_F(HostileInput, MillionSectionsStayLinear) {
    std::string file;
    file.reserve(30u << 20);
    for (int i = 0; i < 1000000; ++i) file += "[Page" + std::to_string(i) + "]\nPageName=p\n";
    write(file);
    EXPECT_EQ(convert().pages.size(), 52u);  // the static page and pages 0 to 50
}

TEST_F(HostileInput, HundredThousandKeysInOneSection) {
    std::string file = "[StaticButton0]\n";
    for (int i = 0; i < 100000; ++i)
        file += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    write(file);
    const auto parsed = convert();
    ASSERT_EQ(parsed.pages[0].buttons.size(), 1u);
    EXPECT_EQ(parsed.pages[0].buttons[0].fields[0].value, "2");  // BCAP from position 2
}

TEST_F(HostileInput, BrokenShiftJisIsCarriedAsBytes) {
    write(
        "[Static]\nPageName=\x83\n[Page0]\nPageName=a\x81\x0b"
        "b\xfd\xfe\n");
    const auto parsed = convert();
    EXPECT_EQ(parsed.pages[0].name, "\x83");
    EXPECT_EQ(parsed.pages[1].name,
              "a\x81\x0b"
              "b\xfd\xfe");
}

TEST_F(HostileInput, TooFewKeysFailsWithItsMessage) {
    write("[StaticButton0]\na=1\nb=2\n");
    try {
        convert();
        FAIL() << "no failure";
    } catch (const ListIndexOutOfRange& e) {
        EXPECT_STREQ(e.what(), "リストのインデックスが範囲を超えています (2)");
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"pages.qpd"});
}

TEST_F(HostileInput, FileOverTheLimitIsRefusedBeforeReading) {
    write("");
    std::filesystem::resize_file(source(), 3ull << 30);  // sparse: several GB, nothing on disk
    try {
        convert();
        FAIL() << "no failure";
    } catch (const FileTooLarge& e) {
        EXPECT_NE(std::string(e.what()).find(source() + " は大きすぎます"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"pages.qpd"});
}

TEST_F(HostileInput, UnreadableFileFailsNamingIt) {
    write("[Static]\nPageName=x\n");
#ifdef _WIN32
    // Held open without sharing by another program: the file cannot be read.
    const std::wstring path = std::filesystem::path(source()).wstring();
    const HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_THROW(convert(), CannotReadFile);
    CloseHandle(holder);
#else
    if (geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its permissions say";
    std::filesystem::permissions(source(), std::filesystem::perms::none);
    EXPECT_THROW(convert(), CannotReadFile);
    std::filesystem::permissions(source(), std::filesystem::perms::owner_all);
#endif
    EXPECT_EQ(dir.names(), std::vector<std::string>{"pages.qpd"});
}

}  // namespace
}  // namespace qel
