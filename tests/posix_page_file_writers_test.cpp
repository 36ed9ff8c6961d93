// Other programs at the page file while the console tool converts it, each a
// real process: one saving it (truncated and half written), one keeping it
// mapped writable, one opening it for writing or truncating it in the middle
// of a run, and the harmless ones (new permission bits, new times, a save by
// rename over it). The run is stopped between two of its reads of the file,
// and every step waits for a sign (the run's read lease in /proc/locks, the
// run stopped), never for a time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "cli_process_posix.h"
#include "conversion_error.h"
#include "japanese_text.h"
#include "test_support.h"

namespace qel {
namespace {

using test::Ended;
using test::Launch;
using test::Process;
using test::TempFolder;

// Another program: it does `act` on the page file, says so with one byte on a
// pipe, and keeps what it holds (a descriptor, a mapping) until let go.
class OtherProgram {
  public:
    explicit OtherProgram(const std::function<void()>& act) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) ADD_FAILURE() << "no pipe";
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            act();
            if (write(ready[1], "r", 1) != 1) _exit(1);
            char c;
            while (read(release[0], &c, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        ready_ = ready[0];
        release_ = release[1];
    }
    ~OtherProgram() {
        close(release_);
        close(ready_);
        waitpid(pid_, nullptr, 0);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // False when it ended without doing what it was to do.
    bool wait_until_done() {
        char c;
        return read(ready_, &c, 1) == 1;
    }

  private:
    pid_t pid_ = -1;
    int ready_ = -1;
    int release_ = -1;
};

// The state of the read lease `pid` holds ("ACTIVE", "BREAKING"), "" for none.
std::string lease_of(pid_t pid) {
    std::istringstream locks(test::read_bytes("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, kind, state, type, holder;
        words >> number >> kind >> state >> type >> holder;
        if (kind == "LEASE" && holder == std::to_string(pid)) return state;
    }
    return "";
}

// Bytes the process has read so far (its own program and libraries included).
std::uint64_t bytes_read(pid_t pid) {
    const std::string io = test::read_bytes("/proc/" + std::to_string(pid) + "/io");
    const auto at = io.find("rchar:");
    return at == std::string::npos ? 0 : std::stoull(io.substr(at + 6));
}

// Starts the run and stops it just after one of its reads of the page file,
// once it holds its lease (when `leased`) and has read its first megabyte,
// not all of it: whatever the test does next happens after the run read the
// file's start and before its next look at the file.
std::optional<Process> stopped_while_reading(Launch launch, const TempFolder& logs,
                                             const std::string& page_file, bool leased) {
    launch.traced = true;
    const Process p = test::start(launch, logs);
    const auto reading = [&] {
        return (!leased || lease_of(p.pid) == "ACTIVE") && bytes_read(p.pid) > (1u << 20);
    };
    if (test::stopped_after_read(p.pid, page_file, reading) &&
        bytes_read(p.pid) < std::filesystem::file_size(page_file))
        return p;
    ADD_FAILURE() << "the run was never caught reading its page file"
                  << (leased ? " under a read lease" : "");
    kill(p.pid, SIGKILL);
    test::wait_for(p);
    return std::nullopt;
}

Ended go_on(const Process& p) {
    kill(p.pid, SIGCONT);
    return test::wait_for(p);
}

std::string reason_in(const std::string& path, const char* reason) {
    return "ファイル " + path + " を読み込めません (" + reason + ")";
}

// Some 300 KB of pages and buttons.
std::string page_file_of_300_kb() {
    std::string file = "[Static]\r\nPageName=s\r\n";
    for (int p = 0; file.size() < 300000; ++p) {
        file += "[Page" + std::to_string(p) + "]\r\nPageName=p" + std::to_string(p) + "\r\n";
        for (int b = 0; b < 51 && file.size() < 300000; ++b)
            file += test::button_section("Page" + std::to_string(p) + "Button" + std::to_string(b),
                                         test::sample_button_values(b));
    }
    return file;
}

// What the console tool writes from `bytes` when nobody else is at the file.
std::string converted(const std::string& bytes) {
    const TempFolder out;
    test::write_bytes(out.file("pages.qpd"), bytes);
    const Ended e = test::run({{"convert", out.file("pages.qpd"), "-o", out.str()}});
    EXPECT_EQ(e.code, 0) << e.err;
    return test::read_bytes(out.file("qel.dat"));
}

// A program that has the page file open for writing when the run starts (a
// save in progress, a writable mapping whose pages it has dirtied) could
// change it unseen: the run is refused before it creates anything, and the
// earlier qel.dat stays. A program that only reads it is no reason to refuse.
TEST(PageFileWriters, AWriterWhenTheRunStartsIsRefused) {
    const TempFolder input;
    const std::string path = input.file("pages.qpd");
    const std::string file = page_file_of_300_kb();
    struct Case {
        const char* name;
        std::function<void()> act;  // run in the other program
        bool refused;
    };
    const Case cases[] = {
        {"a save that truncated the file and wrote 100 000 bytes",
         [&] {
             const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
             if (fd < 0 || write(fd, file.data(), 100000) != 100000) _exit(2);
         },
         true},
        {"a writable shared mapping with a dirtied page, its descriptor closed",
         [&] {
             const int fd = open(path.c_str(), O_RDWR);
             void* map = mmap(nullptr, file.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
             if (fd < 0 || map == MAP_FAILED) _exit(2);
             static_cast<char*>(map)[file.size() - 3] = ';';
             close(fd);
         },
         true},
        {"a reader",
         [&] {
             if (open(path.c_str(), O_RDONLY) < 0) _exit(2);
         },
         false},
    };
    for (const auto& c : cases) {
        for (const char* command : {"convert", "check"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            test::write_bytes(path, file);
            const TempFolder out;
            test::write_bytes(out.file("qel.dat"), "earlier");
            OtherProgram other(c.act);
            ASSERT_TRUE(other.wait_until_done());
            const std::vector<std::string> args =
                std::string(command) == "convert"
                    ? std::vector<std::string>{"convert", path, "-o", out.str()}
                    : std::vector<std::string>{"check", path};
            const Ended e = test::run({args});
            if (c.refused) {
                EXPECT_EQ(e.code, 1);
                EXPECT_NE(e.err.find(reason_in(path, test::japanese(kFileBeingWritten))),
                          std::string::npos)
                    << e.err;
                EXPECT_EQ(test::read_bytes(out.file("qel.dat")), "earlier");
            } else {
                EXPECT_NE(e.code, 1) << e.err;
            }
            EXPECT_EQ(out.names(), std::vector<std::string>{"qel.dat"});
        }
    }
}

// A program that opens the page file for writing, truncates it or maps it
// writable while the run reads it ends the run as a failure, before any byte
// it writes can be read, and the earlier qel.dat stays.
TEST(PageFileWriters, AWriterDuringTheRunEndsIt) {
    const TempFolder input;
    const std::string path = input.file("pages.qpd");
    const std::string file = test::slow_page_file();
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a save: truncated, then the first 100 000 bytes written",
         [&] {
             const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
             if (fd < 0 || write(fd, file.data(), 100000) != 100000) _exit(2);
         }},
        {"truncated by name",
         [&] {
             if (truncate(path.c_str(), 100000) != 0) _exit(2);
         }},
        {"mapped writable, a new page written into the filler",
         [&] {
             const int fd = open(path.c_str(), O_RDWR);
             void* map = mmap(nullptr, file.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
             if (fd < 0 || map == MAP_FAILED) _exit(2);
             const std::string page = "\n[Page0]\nPageName=new\n";
             std::copy(page.begin(), page.end(), static_cast<char*>(map) + file.size() / 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_bytes(path, file);
        const TempFolder out;
        const TempFolder logs;
        test::write_bytes(out.file("qel.dat"), "earlier");
        const auto run =
            stopped_while_reading({{"convert", path, "-o", out.str()}}, logs, path, true);
        ASSERT_TRUE(run);
        OtherProgram other(c.act);
        // Its open (or truncate) waits on the lease, and the lease is breaking.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (lease_of(run->pid) != "BREAKING" && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        EXPECT_EQ(lease_of(run->pid), "BREAKING");
        const Ended e = go_on(*run);
        EXPECT_TRUE(other.wait_until_done());
        EXPECT_EQ(e.code, 1);
        EXPECT_NE(e.err.find(reason_in(path, test::japanese(kFileOpenedForWriting))),
                  std::string::npos)
            << e.err;
        EXPECT_EQ(out.names(), std::vector<std::string>{"qel.dat"});
        EXPECT_EQ(test::read_bytes(out.file("qel.dat")), "earlier");
    }
}

// New permission bits, new times (set by name, as a backup tool does) and a
// save by rename over the page file change nothing the run reads: under its
// unbroken lease the run converts the version it opened.
TEST(PageFileWriters, HarmlessChangesDuringTheRunDoNotFailIt) {
    const TempFolder input;
    const std::string path = input.file("pages.qpd");
    const std::string file = test::slow_page_file();
    const std::string expected = converted(file);
    struct Case {
        const char* name;
        std::function<bool()> act;
    };
    const Case cases[] = {
        {"chmod 600", [&] { return chmod(path.c_str(), 0600) == 0; }},
        {"new times", [&] { return utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0; }},
        {"a new version renamed over it",
         [&] {
             test::write_bytes(input.file("pages.new"), "[Static]\nPageName=other\n");
             return rename(input.file("pages.new").c_str(), path.c_str()) == 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_bytes(path, file);
        chmod(path.c_str(), 0644);
        const TempFolder out;
        const TempFolder logs;
        test::write_bytes(out.file("qel.dat"), "earlier");
        const auto run =
            stopped_while_reading({{"convert", path, "-o", out.str()}}, logs, path, true);
        ASSERT_TRUE(run);
        EXPECT_TRUE(c.act());
        const Ended e = go_on(*run);
        EXPECT_EQ(e.code, 0) << e.err;
        EXPECT_EQ(test::read_bytes(out.file("qel.dat")), expected);
    }
}

// Where no lease can be had (here: another owner's file, read without
// CAP_LEASE) the run still fails on any change to the file's stamp, and the
// message says what changed: the contents, or only its times or permissions.
TEST(PageFileWriters, WithoutALeaseAChangeFailsTheRunSayingWhatChanged) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: another owner's file, and CAP_LEASE dropped";
    const TempFolder input;
    const std::string path = input.file("pages.qpd");
    const std::string file = test::slow_page_file();
    struct Case {
        const char* name;
        std::function<bool()> act;
        const char* reason;
    };
    const auto save_in_place = [&](const std::string& bytes) {
        const int fd = open(path.c_str(), O_WRONLY);
        const bool done = fd >= 0 && pwrite(fd, bytes.data(), bytes.size(), 0) ==
                                         static_cast<ssize_t>(bytes.size());
        close(fd);
        return done;
    };
    const Case cases[] = {
        {"chmod 600", [&] { return chmod(path.c_str(), 0600) == 0; },
         test::japanese(kFilePermissionsChanged)},
        {"new times", [&] { return utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0; },
         test::japanese(kFileTimesChanged)},
        {"the same bytes saved in place", [&] { return save_in_place(file.substr(0, 4096)); },
         test::japanese(kFileTimesChanged)},
        {"other bytes saved in place", [&] { return save_in_place("[Static]\nPageName=y\n"); },
         test::japanese(kFileChanged)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_bytes(path, file);
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        chmod(path.c_str(), 0644);
        const TempFolder out;
        const TempFolder logs;
        test::write_bytes(out.file("qel.dat"), "earlier");
        Launch launch{{"convert", path, "-o", out.str()}};
        launch.without_lease_capability = true;
        const auto run = stopped_while_reading(launch, logs, path, false);
        ASSERT_TRUE(run);
        EXPECT_EQ(lease_of(run->pid), "") << "a lease was granted: the test proves nothing";
        EXPECT_TRUE(c.act());
        const Ended e = go_on(*run);
        EXPECT_EQ(e.code, 1);
        EXPECT_NE(e.err.find(reason_in(path, c.reason)), std::string::npos) << e.err;
        EXPECT_EQ(test::read_bytes(out.file("qel.dat")), "earlier");
    }
}

}  // namespace
}  // namespace qel
