// What the run's files promise at the level of the system calls, watched by
// standing in front of unlinkat, fchmod and fsync for this test program:
// a lock is held until its name is gone, and a failed fchmod or folder fsync
// fails the run with its message.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "conversion_error.h"
#include "conversion_run.h"
#include "test_support.h"
#include "thrown.h"

namespace {

std::atomic<bool> g_probe_locks{false};
std::mutex g_probed_mutex;
std::set<std::string> g_probed;     // names deleted while the test watched
std::set<std::string> g_unlocked;   // of those, names whose lock was free at that moment
std::atomic<int> g_fail_fchmod{0};  // errno to fail fchmod with, 0: no failure
std::atomic<int> g_fail_folder_fsync{0};
std::atomic<int> g_renamed_mode{-1};  // the bits of the last file renamed, -1: none yet

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// A second open of the name asks for the lock, as a run waiting for the
// name would: it must not get it while the name still stands.
extern "C" int unlinkat(int folder, const char* name, int flags) {
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    if (g_probe_locks) {
        const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
            close(fd);
            const std::lock_guard lock(g_probed_mutex);
            g_probed.insert(name);
            if (free) g_unlocked.insert(name);
        }
    }
    return next(folder, name, flags);
}

// The bits a file has at the moment it takes the place of another.
extern "C" int renameat(int from_folder, const char* from, int to_folder, const char* to) {
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    struct stat st {};
    if (fstatat(from_folder, from, &st, AT_SYMLINK_NOFOLLOW) == 0)
        g_renamed_mode = static_cast<int>(st.st_mode & 07777);
    return next(from_folder, from, to_folder, to);
}

extern "C" int fchmod(int fd, mode_t mode) {
    static const auto next = real<int (*)(int, mode_t)>("fchmod");
    if (const int error = g_fail_fchmod) {
        errno = error;
        return -1;
    }
    return next(fd, mode);
}

extern "C" int fsync(int fd) {
    static const auto next = real<int (*)(int)>("fsync");
    struct stat st {};
    if (const int error = g_fail_folder_fsync;
        error && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = error;
        return -1;
    }
    return next(fd);
}

namespace qel {
namespace {

using test::TempFolder;

class SystemCalls : public testing::Test {
  protected:
    void SetUp() override {
        test::write_bytes(source(),
                          "[Static]\nPageName=x\n" +
                              test::button_section("StaticButton0", test::sample_button_values(1)));
        test::write_bytes(out.file("qel.dat"), "earlier");
    }
    void TearDown() override {
        g_probe_locks = false;
        g_fail_fchmod = 0;
        g_fail_folder_fsync = 0;
    }
    std::string source() const { return in.file("pages.qpd"); }

    TempFolder in;
    TempFolder out;
};

TEST_F(SystemCalls, EachNameIsDeletedWhileItsLockIsHeld) {
    // A run that fails after creating all three files deletes all three.
    test::write_bytes(source(), "[StaticButton0]\nk=1\n");
    g_probe_locks = true;
    EXPECT_THROW(run_conversion(source(), out.str()), ListIndexOutOfRange);
    g_probe_locks = false;
    EXPECT_EQ(g_probed,
              (std::set<std::string>{kStaticWorkFileName, kPagesWorkFileName, kDataTempFileName}));
    EXPECT_TRUE(g_unlocked.empty()) << *g_unlocked.begin() << " was deleted with its lock let go";
    EXPECT_EQ(out.names(), std::vector<std::string>{"qel.dat"});
}

// So that a kill just before or just after the rename leaves "qel.dat" with
// the bits the earlier one had.
TEST_F(SystemCalls, NewFileHasTheEarlierBitsBeforeItIsRenamed) {
    for (const mode_t mode : {0640u, 0200u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(chmod(out.file("qel.dat").c_str(), mode), 0);
        g_renamed_mode = -1;
        run_conversion(source(), out.str());
        EXPECT_EQ(g_renamed_mode, static_cast<int>(mode));
    }
}

// A file system that cannot hold permission bits says so (FAT through FUSE:
// ENOSYS; others EOPNOTSUPP or EPERM), and the run goes on without them; any
// other failure fails the run and keeps the earlier data file.
TEST_F(SystemCalls, PermissionBitsThatCannotBeSetFailTheRunUnlessTheFileSystemHasNone) {
    struct Case {
        int error;
        bool fails;
    };
    for (const Case c : {Case{EIO, true}, Case{EROFS, true}, Case{ENOSYS, false},
                         Case{EOPNOTSUPP, false}, Case{EPERM, false}}) {
        SCOPED_TRACE(std::strerror(c.error));
        test::write_bytes(out.file("qel.dat"), "earlier");
        g_fail_fchmod = c.error;
        if (c.fails) {
            EXPECT_EQ(
                test::thrown_message<CannotWriteFile>([&] { run_conversion(source(), out.str()); }),
                "ファイル " + out.file(kDataTempFileName) + " に書き込めません (" +
                    std::strerror(c.error) + ")");
            EXPECT_EQ(test::read_bytes(out.file("qel.dat")), "earlier");
        } else {
            run_conversion(source(), out.str());
            EXPECT_NE(test::read_bytes(out.file("qel.dat")), "earlier");
        }
        EXPECT_EQ(out.names(), std::vector<std::string>{"qel.dat"});
    }
}

// The rename is made; that it is on disk cannot be promised, so the run fails.
TEST_F(SystemCalls, FailedFolderFlushFailsTheRun) {
    g_fail_folder_fsync = EIO;
    EXPECT_EQ(test::thrown_message<CannotWriteFile>([&] { run_conversion(source(), out.str()); }),
              "ファイル " + out.str() + " に書き込めません (" + std::strerror(EIO) + ")");
    EXPECT_EQ(out.names(), std::vector<std::string>{"qel.dat"});
}

}  // namespace
}  // namespace qel
