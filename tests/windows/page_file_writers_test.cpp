// Another program at the page file, in a process of its own (Windows, and
// the Windows build under Wine): the page file is opened without write
// sharing, so a program holding it open for writing makes the run fail
// before anything is created, and one that tries to open it for writing
// while the run reads it is refused, so the run converts what it opened.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

#include "conversion_error.h"
#include "conversion_run.h"
#include "japanese_text.h"
#include "scripted_file_system.h"
#include "test_support.h"
#include "thrown.h"

namespace qel {
namespace {

using test::TempFolder;

// The writer program running with pipes for its standard input and output.
class Writer {
  public:
    Writer(const char* mode, const std::string& path) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE out_write = nullptr;
        HANDLE in_read = nullptr;
        if (!CreatePipe(&out_read_, &out_write, &inherit, 0) ||
            !CreatePipe(&in_read, &in_write_, &inherit, 0)) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        SetHandleInformation(out_read_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(in_write_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in_read;
        startup.hStdOutput = out_write;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::string command =
            std::string("\"") + QELCONV_WRITER + "\" " + mode + " \"" + path + "\"";
        PROCESS_INFORMATION started{};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                            &startup, &started))
            ADD_FAILURE() << "cannot start " << command;
        CloseHandle(out_write);
        CloseHandle(in_read);
        CloseHandle(started.hThread);
        process_ = started.hProcess;
    }
    ~Writer() {
        let_go();
        if (process_) WaitForSingleObject(process_, INFINITE);
        for (HANDLE h : {process_, out_read_}) CloseHandle(h);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // The first line it writes, "" when it wrote none.
    std::string line() {
        std::string text;
        char c;
        DWORD n = 0;
        while (ReadFile(out_read_, &c, 1, &n, nullptr) && n == 1 && c != '\n')
            if (c != '\r') text += c;  // its standard output is in text mode
        return text;
    }
    void let_go() {
        if (in_write_) CloseHandle(in_write_);
        in_write_ = nullptr;
    }
    DWORD exit_code() {
        let_go();
        WaitForSingleObject(process_, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        return code;
    }

  private:
    HANDLE process_ = nullptr;
    HANDLE out_read_ = nullptr;
    HANDLE in_write_ = nullptr;
};

const std::string kPageFile = "[Static]\r\nPageName=s\r\n" +
                              test::button_section("StaticButton0", test::sample_button_values(1));

TEST(PageFileWriters, AWriterWhenTheRunStartsMakesItFail) {
    const TempFolder dir;
    const TempFolder out;
    const std::string path = dir.file("pages.qpd");
    test::write_bytes(path, kPageFile);
    test::write_bytes(out.file("qel.dat"), "earlier");
    Writer writer("hold", path);
    ASSERT_EQ(writer.line(), "held");
    const std::string prefix = "ファイル " + path + " を読み込めません (";
    EXPECT_EQ(test::thrown_message<CannotReadFile>([&] {
                  run_conversion(path, out.str());
              }).rfind(prefix, 0),
              0u);
    EXPECT_EQ(test::thrown_message<CannotReadFile>([&] { check_page_file(path); }).rfind(prefix, 0),
              0u);
    EXPECT_EQ(out.names(), std::vector<std::string>{"qel.dat"});
    EXPECT_EQ(test::read_bytes(out.file("qel.dat")), "earlier");
    EXPECT_EQ(writer.exit_code(), 0u);
}

TEST(PageFileWriters, AWriterDuringTheRunIsRefusedAndTheRunConvertsWhatItOpened) {
    const TempFolder dir;
    const TempFolder out;
    const std::string path = dir.file("pages.qpd");
    test::write_bytes(path, kPageFile);
    // Nobody else at the file: the writer can open it.
    EXPECT_EQ(Writer("try", path).exit_code(), 0u);
    test::ScriptedFileSystem files;
    DWORD refused = 0;
    int attempts = 0;
    files.before = [&](test::Step step, const std::string&) {
        if (step != test::Step::Read && step != test::Step::ReadBack) return;
        ++attempts;
        refused = Writer("try", path).exit_code();
    };
    const auto summary = run_conversion(path, out.str(), files);
    EXPECT_GT(attempts, 0);
    EXPECT_EQ(refused, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(summary.buttons, 1);
    EXPECT_EQ(out.names(), std::vector<std::string>{"qel.dat"});
    EXPECT_EQ(test::read_bytes(path), kPageFile);
}

// Attributes and times may change while the run holds the page file (the
// share mode does not keep them), and the run cannot prove the bytes it
// read unchanged then: it fails, and the message says what changed.
TEST(PageFileWriters, AttributesOrTimesChangedWhileReadAreNamed) {
    const TempFolder dir;
    const TempFolder out;
    const std::string path = dir.file("pages.qpd");
    const std::wstring wide = std::filesystem::path(path).wstring();
    struct Case {
        const char* name;
        std::function<bool()> act;
        const char* reason;
    };
    const Case cases[] = {
        {"read-only",
         [&] { return SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY) != 0; },
         test::japanese(kFilePermissionsChanged)},
        {"a new time of last write",
         [&] {
             const HANDLE h = CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
             FILETIME later{};
             GetSystemTimeAsFileTime(&later);
             later.dwHighDateTime += 100;
             const bool done =
                 h != INVALID_HANDLE_VALUE && SetFileTime(h, nullptr, nullptr, &later);
             CloseHandle(h);
             return done;
         },
         test::japanese(kFileTimesChanged)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        test::write_bytes(path, kPageFile);
        test::write_bytes(out.file("qel.dat"), "earlier");
        test::ScriptedFileSystem files;
        bool changed = false;
        // At the first read: a page file this small is held whole and never read back.
        files.before = [&](test::Step step, const std::string&) {
            if (step == test::Step::Read && !changed) changed = c.act();
        };
        EXPECT_EQ(
            test::thrown_message<CannotReadFile>([&] { run_conversion(path, out.str(), files); }),
            "ファイル " + path + " を読み込めません (" + c.reason + ")");
        EXPECT_TRUE(changed);
        EXPECT_EQ(test::read_bytes(out.file("qel.dat")), "earlier");
    }
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace qel
