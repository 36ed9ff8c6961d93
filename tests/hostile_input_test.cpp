// Page files nobody should write, and what a run makes of each: a clear
// message or a well-formed data file, never a crash, a hang or a leftover.

#include <gtest/gtest.h>

#include <functional>

#include "conversion_error.h"
#include "conversion_run.h"
#include "data_file_parser.h"
#include "page_file_limits.h"
#include "parsed_data_file.h"
#include "scripted_file_system.h"
#include "test_support.h"
#include "thrown.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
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
    const std::pair<const char*, std::string> inputs[] = {
        {"empty", std::string()}, {"zero bytes", std::string(4096, '\0')}, {"garbage", garbage}};
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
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

// How the index time grows with the section count is measured by the benchmark.
TEST_F(HostileInput, MillionSectionsConvertTheFirstFiftyOnePages) {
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

// One byte past the limit: refused by its size alone. Every read is counted,
// so that reading the file and refusing it afterwards fails the test too.
TEST_F(HostileInput, FileOverTheLimitIsRefusedBeforeReading) {
    write("");
    std::filesystem::resize_file(source(), kMaxPageFileBytes + 1);  // sparse: nothing on disk
    test::ScriptedFileSystem files;
    int reads = 0;
    files.before = [&](test::Step step, const std::string&) {
        if (step == test::Step::Read || step == test::Step::ReadBack) ++reads;
    };
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"convert", [&] { run_conversion(source(), dir.str(), files); }},
        {"check", [&] { check_page_file(source(), files); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        EXPECT_NE(test::thrown_message<FileTooLarge>(command).find(source() + " は大きすぎます"),
                  std::string::npos);
        EXPECT_EQ(reads, 0);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"pages.qpd"});
    }
}

// A page file that is there but is no file that can be read: refused with a
// message naming it before any file is created, never converted as empty and
// never waited on.
TEST_F(HostileInput, UnreadablePageFileFailsNamingIt) {
    struct Case {
        const char* name;
        std::function<std::string()> make;  // returns the page file's path
        std::function<void()> undo = [] {};
    };
    std::vector<Case> cases;
    cases.push_back({"a folder", [&] {
                         std::filesystem::create_directory(source());
                         return source();
                     }});
#ifdef _WIN32
    HANDLE holder = INVALID_HANDLE_VALUE;
    cases.push_back({"held open without sharing",
                     [&] {
                         write("[Static]\nPageName=x\n");
                         holder = CreateFileW(std::filesystem::path(source()).wstring().c_str(),
                                              GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
                         EXPECT_NE(holder, INVALID_HANDLE_VALUE);
                         return source();
                     },
                     [&] { CloseHandle(holder); }});
    cases.push_back({"a device", [] { return std::string("NUL"); }});
#else
    if (geteuid() != 0)  // root reads a file whatever its permissions say
        cases.push_back({"no permission", [&] {
                             write("[Static]\nPageName=x\n");
                             std::filesystem::permissions(source(), std::filesystem::perms::none);
                             return source();
                         }});
    cases.push_back({"a FIFO nobody writes to", [&] {
                         EXPECT_EQ(mkfifo(source().c_str(), 0600), 0);
                         return source();
                     }});
    cases.push_back({"an endless device", [] { return std::string("/dev/zero"); }});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make();
        const std::string message =
            test::thrown_message<CannotReadFile>([&] { run_conversion(path, dir.str()); });
        EXPECT_EQ(message.rfind("ファイル " + path + " を読み込めません (", 0), 0u) << message;
        c.undo();
        std::filesystem::remove(source());
        EXPECT_TRUE(dir.names().empty());
    }
}

}  // namespace
}  // namespace qel
