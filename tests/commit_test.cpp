// How a run puts the new "qel.dat" in place: whatever stops it, the folder
// holds the earlier "qel.dat" or the complete new one, and none of the run's
// own files.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#ifdef _WIN32
#include <windows.h>
#endif

#include "conversion_error.h"
#include "conversion_run.h"
#include "fault_injection_file_system.h"
#include "scripted_file_system.h"
#include "stop_request.h"
#include "test_support.h"
#include "thrown.h"

namespace qel {
namespace {

using test::button_section;
using test::FaultInjectionFileSystem;
using test::InjectedCrash;
using test::ScriptedFileSystem;
using test::Step;
using test::TempFolder;

class Commit : public testing::Test {
  protected:
    void SetUp() override {
        std::string file = "[Static]\nPageName=s\n" +
                           button_section("StaticButton0", test::sample_button_values(0)) +
                           "[Page0]\nPageName=p\n";
        for (int b = 0; b < 3; ++b)
            file +=
                button_section("Page0Button" + std::to_string(b), test::sample_button_values(b));
        test::write_bytes(source(), file);
        run_conversion(source(), out.str());
        complete = test::read_bytes(out.file("qel.dat"));
        test::write_bytes(out.file("qel.dat"), "earlier");
    }
    void TearDown() override { request_stop(0); }

    std::string source() const { return in.file("pages.qpd"); }

    TempFolder in;
    TempFolder out;
    std::string complete;
};

// A power cut before any step of the run, the crash point walked from the
// first step to past the last: the disk then holds the earlier "qel.dat" or
// the complete new one. A run that returned has its "qel.dat" on disk.
TEST_F(Commit, CrashAtAnyStepLeavesTheEarlierOrTheCompleteDataFile) {
    bool saw_earlier = false;
    bool saw_new = false;
    for (long at = 0;; ++at) {
        SCOPED_TRACE("crash before step " + std::to_string(at));
        test::write_bytes(out.file("qel.dat"), "earlier");
        FaultInjectionFileSystem files(out.str());
        files.crash_before = at;
        try {
            run_conversion(source(), out.str(), files);
        } catch (const InjectedCrash&) {
        }
        const auto disk = files.after_crash();
        const auto data_file = disk.find("qel.dat");
        ASSERT_NE(data_file, disk.end());
        if (data_file->second == "earlier")
            saw_earlier = true;
        else if (data_file->second == complete)
            saw_new = true;
        else
            FAIL() << "qel.dat on disk holds " << data_file->second.size() << " bytes, the new one "
                   << complete.size();
        if (!files.crashed()) {
            EXPECT_EQ(data_file->second, complete) << "the run returned";
            break;
        }
        EXPECT_EQ(out.names(), std::vector<std::string>{"qel.dat"});
    }
    EXPECT_TRUE(saw_earlier && saw_new);
}

// A rename that fails forgets nothing: the new file is deleted with the
// working files, the earlier "qel.dat" stays.
TEST_F(Commit, FailedRenameLeavesTheEarlierDataFileAndNoNewOne) {
    ScriptedFileSystem files;
    files.before = [&](Step step, const std::string&) {
        if (step != Step::Rename) return;
        // A folder that is not empty cannot be replaced by a file.
        std::filesystem::remove(out.file("qel.dat"));
        std::filesystem::create_directory(out.file("qel.dat"));
        test::write_bytes(out.file("qel.dat") + test::kSeparator + "inside", "earlier");
    };
    EXPECT_EQ(
        test::thrown_message<CannotCreateFile>([&] { run_conversion(source(), out.str(), files); }),
        "ファイル " + out.file("qel.dat") + " を作成できません");
    EXPECT_EQ(out.names(), std::vector<std::string>{"qel.dat"});
    EXPECT_EQ(test::read_bytes(out.file("qel.dat") + test::kSeparator + "inside"), "earlier");
}

// A stop asked for while the new file is flushed is honoured before the
// rename, however long the flush took.
TEST_F(Commit, StopRequestedDuringTheFinalFlushKeepsTheEarlierDataFile) {
    ScriptedFileSystem files;
    files.before = [](Step step, const std::string& name) {
        if (step == Step::Flush && name == kDataTempFileName) request_stop(15);
    };
    const auto stopped =
        test::thrown<RunInterrupted>([&] { run_conversion(source(), out.str(), files); });
    EXPECT_TRUE(stopped && stopped->signal() == 15);
    EXPECT_EQ(out.names(), std::vector<std::string>{"qel.dat"});
    EXPECT_EQ(test::read_bytes(out.file("qel.dat")), "earlier");
}

// A page file whose data file is written in several batches: six pages of
// about 200 KB.
std::string several_batches() {
    std::string file = "[Static]\nPageName=s\n";
    for (int p = 0; p < 6; ++p) {
        file += "[Page" + std::to_string(p) + "]\nPageName=p\n";
        for (int b = 0; b < 20; ++b) {
            auto values = test::sample_button_values(b);
            for (const int text_position : {2, 3, 4, 5, 6})
                values[text_position] = std::string(2000, 'v');
            file +=
                button_section("Page" + std::to_string(p) + "Button" + std::to_string(b), values);
        }
    }
    return file;
}

// A flush of the new file that fails fails the run: nothing is renamed.
// For a small file the flushes are the one done beside the report and the
// one just before the rename; a file written in several batches is first
// flushed after its first batch, while the rest is still to be written.
TEST_F(Commit, FailedFlushOfTheNewFileKeepsTheEarlierDataFile) {
    for (const bool big : {false, true}) {
        if (big) test::write_bytes(source(), several_batches());
        for (const int failing : {1, 2}) {
            SCOPED_TRACE((big ? "several batches, flush " : "flush ") + std::to_string(failing));
            test::write_bytes(out.file("qel.dat"), "earlier");
            ScriptedFileSystem files;
            int flushes = 0;
            int writes = 0;
            int writes_before_failure = -1;
            files.before = [&](Step step, const std::string& name) {
                if (name != kDataTempFileName) return;
                if (step == Step::Write) ++writes;
                if (step == Step::Flush && ++flushes == failing) {
                    writes_before_failure = writes;
                    throw CannotWriteFile(name, "no room left on the disk");
                }
            };
            const auto failed =
                test::thrown<CannotWriteFile>([&] { run_conversion(source(), out.str(), files); });
            ASSERT_TRUE(failed);
            EXPECT_NE(std::string(failed->what()).find("no room left on the disk"),
                      std::string::npos);
            EXPECT_EQ(out.names(), std::vector<std::string>{"qel.dat"});
            EXPECT_EQ(test::read_bytes(out.file("qel.dat")), "earlier");
            // The header, then the first batch: the rest was never written.
            if (big && failing == 1) EXPECT_EQ(writes_before_failure, 2);
        }
    }
}

#ifdef _WIN32
bool under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
#endif

// The run's folder renamed while the run holds its files: each file is
// deleted or renamed where it is, never looked up again by the old path.
TEST_F(Commit, FolderRenamedDuringTheRunLeavesNoWorkingFile) {
#ifdef _WIN32
    if (under_wine()) GTEST_SKIP() << "Wine deletes a file on close by the path it was opened with";
#endif
    const std::string moved = out.str() + "-moved";
    bool renamed = false;
    ScriptedFileSystem files;
    files.before = [&](Step step, const std::string&) {
        if (step != Step::Write || renamed) return;
        std::error_code error;
        std::filesystem::rename(out.path(), moved, error);
        // Windows may refuse to rename a folder holding open files.
        renamed = !error;
    };
    try {
        run_conversion(source(), out.str(), files);
    } catch (const ConversionError& e) {
        // Where the folder's path is looked up again, the run fails.
        std::cerr << "the run in a renamed folder failed: " << e.what() << "\n";
    }
    if (!renamed) return;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(moved))
        left.push_back(entry.path().filename().string());
    std::filesystem::rename(moved, out.path());
    EXPECT_TRUE(left == std::vector<std::string>{"qel.dat"}) << testing::PrintToString(left);
}

}  // namespace
}  // namespace qel
