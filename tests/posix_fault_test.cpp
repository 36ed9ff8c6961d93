// Faults a real machine produces: a full file system, a read-only folder,
// a run killed part-way, two runs racing in one folder. The earlier
// "qel.dat" survives whole or the new one is complete, never a mixture.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "conversion_error.h"
#include "conversion_run.h"
#include "fat_volume_posix.h"
#include "small_file_system_posix.h"
#include "test_support.h"

namespace qel {
namespace {

using test::SmallFileSystem;
using test::TempFolder;

std::string big_page_file(int pages) {
    std::string file = "[Static]\nPageName=s\n";
    for (int p = 0; p < pages; ++p) {
        file += "[Page" + std::to_string(p) + "]\nPageName=page" + std::to_string(p) + "\n";
        for (int b = 0; b < 51; ++b) {
            auto values = test::sample_button_values(b);
            values[2] = std::string(1000, static_cast<char>('a' + b % 26));
            file += test::button_section("Page" + std::to_string(p) + "Button" + std::to_string(b),
                                         values);
        }
    }
    return file;
}

TEST(Faults, FullDiskOnARealFileSystem) {
    const TempFolder input;
    const TempFolder folder;
    const SmallFileSystem fs(folder.str(), "size=256k");
    if (!fs.mounted()) GTEST_SKIP() << fs.reason();
    test::write_bytes(input.file("pages.qpd"),
                      big_page_file(3));  // about 160 KB of pages, twice over
    test::write_bytes(folder.file("qel.dat"), "earlier");
    try {
        run_conversion(input.file("pages.qpd"), folder.str());
        FAIL() << "the run did not fail on a full file system";
    } catch (const CannotWriteFile& e) {
        EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos) << e.what();
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"qel.dat"});
    EXPECT_EQ(test::read_bytes(folder.file("qel.dat")), "earlier");
}

// FAT holds no permission bits, and fchmod on it through FUSE answers
// ENOSYS: replacing a qel.dat there works as anywhere else.
TEST(Faults, DataFileReplacedOnAVolumeWithoutPermissionBits) {
    const TempFolder input;
    const TempFolder work;
    const std::string folder = work.file("fat");
    std::filesystem::create_directory(folder);
    const test::FatVolume fat(work.file("fat.img"), folder);
    if (!fat.mounted()) GTEST_SKIP() << fat.reason();
    test::write_bytes(input.file("pages.qpd"), big_page_file(1));
    test::write_bytes(folder + "/qel.dat", "earlier");
    const auto summary = run_conversion(input.file("pages.qpd"), folder);
    EXPECT_EQ(summary.buttons, 51);
    EXPECT_NE(test::read_bytes(folder + "/qel.dat"), "earlier");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"qel.dat"});
}

// Runs a conversion in a child process; its exit code says how it ended.
pid_t start_run(const std::string& source, const std::string& folder) {
    const pid_t child = fork();
    if (child == 0) {
        int code = 0;
        try {
            run_conversion(source, folder);
        } catch (const CannotCreateFile&) {
            code = 3;
        } catch (...) {
            code = 4;
        }
        _exit(code);
    }
    return child;
}

int wait_code(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(Faults, RunKilledAtRandomMomentsNeverLeavesAMixture) {
    const TempFolder input;
    const TempFolder folder;
    test::write_bytes(input.file("pages.qpd"), big_page_file(4));
    run_conversion(input.file("pages.qpd"), folder.str());
    const std::string complete = test::read_bytes(folder.file("qel.dat"));
    const std::string earlier = "earlier";
    std::mt19937 random(20261215);
    int killed = 0;
    for (int round = 0; round < 60; ++round) {
        test::write_bytes(folder.file("qel.dat"), earlier);
        const pid_t child = start_run(input.file("pages.qpd"), folder.str());
        usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(random));
        kill(child, SIGKILL);
        if (wait_code(child) == -SIGKILL) ++killed;
        const std::string now = test::read_bytes(folder.file("qel.dat"));
        ASSERT_TRUE(now == earlier || now == complete)
            << "round " << round << ": " << now.size() << " bytes";
        // The next run takes over whatever the killed one left and succeeds.
        run_conversion(input.file("pages.qpd"), folder.str());
        ASSERT_EQ(test::read_bytes(folder.file("qel.dat")), complete);
        ASSERT_EQ(folder.names(), std::vector<std::string>{"qel.dat"});
    }
    EXPECT_GT(killed, 0);
}

// Real processes racing, each on its own page file: a run that renamed the
// other's file over "qel.dat" would leave bytes no successful run wrote.
TEST(Faults, TwoRunsRacingInOneFolder) {
    const TempFolder input;
    const TempFolder folder;
    const std::string sources[] = {input.file("a.qpd"), input.file("b.qpd")};
    test::write_bytes(sources[0], big_page_file(1));
    test::write_bytes(sources[1], "[Static]\nPageName=b\n" + big_page_file(2).substr(20));
    std::string outputs[2];
    for (int i = 0; i < 2; ++i) {
        run_conversion(sources[i], folder.str());
        outputs[i] = test::read_bytes(folder.file("qel.dat"));
    }
    ASSERT_NE(outputs[0], outputs[1]);
    int refused = 0;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test::write_bytes(folder.file("qel.dat"), "earlier");
        const pid_t a = start_run(sources[0], folder.str());
        const pid_t b = start_run(sources[1], folder.str());
        const int codes[] = {wait_code(a), wait_code(b)};
        ASSERT_TRUE((codes[0] == 0 || codes[0] == 3) && (codes[1] == 0 || codes[1] == 3))
            << "exit codes " << codes[0] << ", " << codes[1];
        // Both take "BTN.STATIC.BIN" first: one of them always gets through.
        ASSERT_TRUE(codes[0] == 0 || codes[1] == 0);
        refused += (codes[0] == 3) + (codes[1] == 3);
        const std::string now = test::read_bytes(folder.file("qel.dat"));
        ASSERT_TRUE((codes[0] == 0 && now == outputs[0]) || (codes[1] == 0 && now == outputs[1]))
            << now.size() << " bytes";
        ASSERT_EQ(folder.names(), std::vector<std::string>{"qel.dat"});
    }
    RecordProperty("refused_runs", refused);
}

}  // namespace
}  // namespace qel
