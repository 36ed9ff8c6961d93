// The console tool as a shell runs it, from outside its process: signals in
// the middle of a run, a file-size limit, standard output that cannot be
// written, mistyped page files, hostile names, paths through links.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <iostream>
#include <thread>

#include "test_support.h"

namespace qel {
namespace {

using test::TempFolder;

struct Process {
    pid_t pid;
    std::string out_path;
    std::string err_path;
    int err_pipe = -1;  // the read end, when standard error is a pipe
};

struct Ended {
    int code;  // exit code, or minus the signal that killed it
    std::string out;
    std::string err;
};

struct Launch {
    std::vector<std::string> args;
    std::string cwd;
    std::string stdout_path;  // empty: a file of the test's own; "|" a pipe nobody reads
    rlim_t file_size_limit = RLIM_INFINITY;
    rlim_t memory_limit = RLIM_INFINITY;
    std::string argv0 = QELCONV_CLI;
    bool stderr_pipe = false;  // a pipe the test reads when it chooses
};

Process start(const Launch& launch, const TempFolder& logs) {
    Process p{0, launch.stdout_path.empty() ? logs.file("out") : launch.stdout_path,
              logs.file("err")};
    int err_ends[2] = {-1, -1};
    if (launch.stderr_pipe && pipe(err_ends) != 0) ADD_FAILURE() << "no pipe";
    p.pid = fork();
    if (p.pid == 0) {
        // Folder by folder, so that a folder deeper than PATH_MAX can be reached.
        if (!launch.cwd.empty()) {
            if (launch.cwd[0] == '/' && chdir("/") != 0) _exit(120);
            for (const auto& part : std::filesystem::path(launch.cwd).relative_path())
                if (chdir(part.c_str()) != 0) _exit(120);
        }
        int out = -1;
        if (launch.stdout_path == "|") {
            int ends[2];
            if (pipe(ends) != 0) _exit(123);
            close(ends[0]);
            out = ends[1];
        } else {
            out = open(p.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        const int err = launch.stderr_pipe
                            ? err_ends[1]
                            : open(p.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (launch.stderr_pipe) close(err_ends[0]);
        if (out < 0 || err < 0) _exit(121);
        dup2(out, 1);
        dup2(err, 2);
        const rlimit limit{launch.file_size_limit, launch.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
        const rlimit memory{launch.memory_limit, launch.memory_limit};
        setrlimit(RLIMIT_AS, &memory);
        std::vector<char*> argv{const_cast<char*>(launch.argv0.c_str())};
        for (const auto& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(QELCONV_CLI, argv.data());
        _exit(122);
    }
    if (launch.stderr_pipe) {
        close(err_ends[1]);
        p.err_pipe = err_ends[0];
    }
    return p;
}

Ended wait_for(const Process& p) {
    int status = 0;
    waitpid(p.pid, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    const bool kept = p.out_path != "/dev/full" && p.out_path != "|";
    return {code, kept ? test::read_bytes(p.out_path) : "",
            p.err_pipe >= 0 ? "" : test::read_bytes(p.err_path)};
}

Ended run(const Launch& launch) {
    const TempFolder logs;
    return wait_for(start(launch, logs));
}

// Waits until the process catches `signal` (its handler is installed, as
// /proc/PID/status shows); false when it ended first or never did.
bool wait_for_handler(pid_t pid, int signal) {
    const std::string status_path = "/proc/" + std::to_string(pid) + "/status";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string status = test::read_bytes(status_path);
        const auto at = status.find("SigCgt:");
        if (at == std::string::npos || status.find("State:\tZ") != std::string::npos)
            return false;  // ended
        const unsigned long long caught = std::stoull(status.substr(at + 7), nullptr, 16);
        if (caught & (1ull << (signal - 1))) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// Big enough that reading it takes a good part of a second after the
// working files exist.
std::string slow_page_file() {
    std::string file = "[Static]\nPageName=x\n[Filler]\n";
    const std::string line = "key=" + std::string(200, 'v') + "\n";
    while (file.size() < (60u << 20)) file += line;
    return file;
}

TEST(CliProcess, StopSignalsEndTheRunThroughItsClosingSteps) {
    const TempFolder input;
    test::write_bytes(input.file("pages.qpd"), slow_page_file());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const TempFolder folder;
        const TempFolder logs;
        test::write_bytes(folder.file("qel.dat"), "earlier");
        const Process p =
            start({{"convert", input.file("pages.qpd"), "-o", folder.str()}, "", ""}, logs);
        // Signal once the run holds its files, as a user pressing Ctrl+C would.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(folder.file("qel.dat.tmp")) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        kill(p.pid, signal);
        const Ended e = wait_for(p);
        EXPECT_EQ(e.code, 128 + signal) << e.err;
        EXPECT_EQ(folder.names(), std::vector<std::string>{"qel.dat"});
        EXPECT_EQ(test::read_bytes(folder.file("qel.dat")), "earlier");
    }
}

// Once "qel.dat" is replaced the conversion has succeeded: a stop request
// then only cuts short the report that follows, and the exit says success.
TEST(CliProcess, StopDuringTheReportIsStillSuccess) {
    const TempFolder folder;
    const TempFolder logs;
    // Every button's keys share one name: 19 findings a button, some 50 000
    // lines, far more than a pipe holds while nobody reads it.
    std::string file = "[Static]\nPageName=new\n";
    const auto button = [&](const std::string& section) {
        file += "[" + section + "]\n";
        for (int k = 0; k < 21; ++k) file += "k=" + std::to_string(k) + "\n";
    };
    for (int b = 0; b < 51; ++b) button("StaticButton" + std::to_string(b));
    for (int p = 0; p < 51; ++p) {
        file += "[Page" + std::to_string(p) + "]\nPageName=p\n";
        for (int b = 0; b < 51; ++b)
            button("Page" + std::to_string(p) + "Button" + std::to_string(b));
    }
    test::write_bytes(folder.file("pages.qpd"), file);
    test::write_bytes(folder.file("qel.dat"), "earlier");
    Launch launch{{"convert", folder.file("pages.qpd"), "-o", folder.str()}};
    launch.stderr_pipe = true;
    const Process p = start(launch, logs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (test::read_bytes(folder.file("qel.dat")) == "earlier" &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    int status = 0;
    ASSERT_EQ(waitpid(p.pid, &status, WNOHANG), 0) << "the run ended before it could be stopped";
    kill(p.pid, SIGINT);
    std::string report;
    char buffer[65536];
    for (ssize_t n; (n = read(p.err_pipe, buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    close(p.err_pipe);
    const Ended e = wait_for(p);
    EXPECT_EQ(e.code, 0);
    EXPECT_LT(std::count(report.begin(), report.end(), '\n'), 50000) << "not cut short";
    EXPECT_NE(test::read_bytes(folder.file("qel.dat")), "earlier");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"pages.qpd", "qel.dat"}));
}

// A million button sections of pages that do not exist: a check takes a
// while on them, and a stop request ends it through the usual exit for a
// signal, not only after the work.
TEST(CliProcess, StopEndsACheckWhileItWorks) {
    const TempFolder folder;
    std::string file = "[Static]\nPageName=x\n";
    for (int i = 0; i < 1000000; ++i) file += "[Page" + std::to_string(60 + i) + "Button0]\na=1\n";
    test::write_bytes(folder.file("pages.qpd"), file);
    const std::vector<std::string> commands[] = {
        {"check", "--json", folder.file("pages.qpd")},
        {"check", folder.file("pages.qpd")},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[1]);
        const TempFolder logs;
        const Process p = start({args}, logs);
        ASSERT_TRUE(wait_for_handler(p.pid, SIGINT));
        kill(p.pid, SIGINT);
        const Ended e = wait_for(p);
        EXPECT_EQ(e.code, 128 + SIGINT) << e.err;
    }
}

// Another program rewrites the page file in place, over and over, while it is
// converted: each run converts one version whole or fails with the read
// message, and never writes a mixture of the two.
TEST(CliProcess, PageFileRewrittenDuringTheRunIsNeverConvertedAsAMixture) {
    const TempFolder folder;
    std::string a = "[Static]\nPageName=s\n";
    for (int p = 0; p < 20; ++p) {
        a += "[Page" + std::to_string(p) + "]\nPageName=p\n";
        for (int b = 0; b < 51; ++b)
            a += test::button_section("Page" + std::to_string(p) + "Button" + std::to_string(b),
                                      test::sample_button_values(b));
    }
    std::string b = a;
    for (char& c : b)
        if (c >= '0' && c <= '8') ++c;  // the same length, the same headers, other values
    const auto converted = [&](const std::string& text) {
        const TempFolder out;
        test::write_bytes(out.file("pages.qpd"), text);
        const Ended e = run({{"convert", out.file("pages.qpd"), "-o", out.str()}});
        EXPECT_EQ(e.code, 0) << e.err;
        return test::read_bytes(out.file("qel.dat"));
    };
    const std::string from_a = converted(a);
    const std::string from_b = converted(b);
    test::write_bytes(folder.file("pages.qpd"), a);

    const pid_t writer = fork();
    if (writer == 0) {
        const int fd = open(folder.file("pages.qpd").c_str(), O_WRONLY);
        for (unsigned i = 0;; ++i) {
            const std::string& text = i % 2 ? b : a;
            // Written in pieces, as an editor writes, with pauses between saves.
            for (std::size_t at = 0; at < text.size(); at += 65536)
                if (pwrite(fd, text.data() + at, std::min<std::size_t>(65536, text.size() - at),
                           static_cast<off_t>(at)) < 0)
                    _exit(1);
            usleep(20000 + (i * 7919) % 40000);
        }
    }
    int mixtures = 0, refused = 0, whole = 0;
    for (int i = 0; i < 30; ++i) {
        const TempFolder out;
        test::write_bytes(out.file("qel.dat"), "earlier");
        const Ended e = run({{"convert", folder.file("pages.qpd"), "-o", out.str()}});
        const std::string data_file = test::read_bytes(out.file("qel.dat"));
        if (e.code == 0 && (data_file == from_a || data_file == from_b)) {
            ++whole;
        } else if (e.code == 1 && data_file == "earlier" &&
                   e.err.find("読み込み中にファイルが変更されました") != std::string::npos) {
            ++refused;
        } else {
            ++mixtures;
            ADD_FAILURE() << "exit " << e.code << ": " << e.err;
        }
    }
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(mixtures, 0);
    EXPECT_GT(refused, 0) << "no run met a rewrite: the test proves nothing";
    std::cout << whole << " runs converted one version whole, " << refused << " were refused\n";
}

TEST(CliProcess, FileSizeLimitIsAWriteFailureNotACrash) {
    const TempFolder folder;
    std::string file = "[Static]\nPageName=x\n";
    for (int n = 0; n < 51; ++n)
        file += test::button_section("StaticButton" + std::to_string(n),
                                     std::vector<std::string>(21, std::string(2000, 'a')));
    test::write_bytes(folder.file("pages.qpd"), file);
    test::write_bytes(folder.file("qel.dat"), "earlier");
    const Ended e =
        run({{"convert", folder.file("pages.qpd"), "-o", folder.str()}, "", "", 64 * 1024});
    EXPECT_EQ(e.code, 1) << e.err;
    EXPECT_NE(e.err.find(" に書き込めません (" + std::string(strerror(EFBIG)) + ")"),
              std::string::npos)
        << e.err;
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"pages.qpd", "qel.dat"}));
    EXPECT_EQ(test::read_bytes(folder.file("qel.dat")), "earlier");
}

TEST(CliProcess, StandardOutputThatCannotBeWrittenIsAFailure) {
    const TempFolder folder;
    test::write_bytes(folder.file("pages.qpd"), "[Static]\nPageName=x\n");
    ASSERT_EQ(run({{"convert", folder.file("pages.qpd"), "-o", folder.str()}}).code, 0);
    const std::vector<std::string> commands[] = {
        {"convert", folder.file("pages.qpd"), "-o", folder.str()},
        {"dump", folder.file("qel.dat")},
        {"dump", "--json", folder.file("qel.dat")},
        {"check", folder.file("pages.qpd")},
        {"--help"},
        {"--version"},
    };
    for (const char* where : {"/dev/full", "|"}) {
        for (const auto& args : commands) {
            SCOPED_TRACE(std::string(where) + " " + args[0]);
            const Ended e = run({args, "", where});
            EXPECT_EQ(e.code, 1);
            EXPECT_NE(e.err.find("標準出力に書き込めません"), std::string::npos) << e.err;
        }
    }
}

// What a mistyped name gives: an error, and the good "qel.dat" left alone.
TEST(CliProcess, PageFileThatIsNotThereIsAnError) {
    const TempFolder folder;
    test::write_bytes(folder.file("pages.qpd"), "[Static]\nPageName=x\n");
    test::write_bytes(folder.file("qel.dat"), "earlier");
    mkfifo(folder.file("fifo").c_str(), 0600);
    const std::string names[] = {folder.file("missing.qpd"), folder.file("pages.qpd") + "/",
                                 folder.file("fifo"), "/dev/zero", ""};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        for (const Ended& e :
             {run({{"convert", name, "-o", folder.str()}}), run({{"check", name}})}) {
            EXPECT_EQ(e.code, 1);
            EXPECT_NE(e.err.find("を読み込めません ("), std::string::npos) << e.err;
        }
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"fifo", "pages.qpd", "qel.dat"}));
        EXPECT_EQ(test::read_bytes(folder.file("qel.dat")), "earlier");
    }
}

TEST(CliProcess, ControlBytesInPathsAreShownEscaped) {
    const TempFolder root;
    const std::string hostile = root.file(
        "a\x1b[2J\x9b"
        "b");
    std::filesystem::create_directory(hostile);
    test::write_bytes(root.file("pages.qpd"), "[Static]\nPageName=x\n");
    const Ended failed = run({{"convert", hostile, "-o", root.str()}});
    const Ended done = run({{"convert", root.file("pages.qpd"), "-o", hostile}});
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(done.code, 0);
    for (const std::string& text : {failed.err, done.out}) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_NE(text.find("a\\x1b[2J\\x9bb"), std::string::npos) << text;
    }
}

TEST(CliProcess, HelpShowsTheProgramNameEscaped) {
    Launch launch{{"--help"}};
    launch.argv0 = "qelconv\x1b[2J-cli";
    const Ended e = run(launch);
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.out.find('\x1b'), std::string::npos) << e.out;
    EXPECT_NE(e.out.find("qelconv\\x1b[2J-cli"), std::string::npos) << e.out;
}

// A chain of folders whose path is longer than PATH_MAX, reached and removed
// through descriptors only.
class DeepFolder {
  public:
    DeepFolder(const std::string& base, const std::string& page_file) : path_(base) {
        folders_.push_back(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        while (path_.size() <= PATH_MAX) {
            if (mkdirat(folders_.back(), name_.c_str(), 0700) != 0) break;
            folders_.push_back(openat(folders_.back(), name_.c_str(), O_RDONLY | O_DIRECTORY));
            if (folders_.back() < 0) break;
            path_ += "/" + name_;
        }
        const int fd = openat(folders_.back(), "pages.qpd", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            EXPECT_EQ(write(fd, page_file.data(), page_file.size()),
                      static_cast<ssize_t>(page_file.size()));
            close(fd);
        }
    }
    ~DeepFolder() {
        for (const char* name : {"pages.qpd", "qel.dat"}) unlinkat(folders_.back(), name, 0);
        for (std::size_t i = folders_.size() - 1; i > 0; --i) {
            close(folders_[i]);
            unlinkat(folders_[i - 1], name_.c_str(), AT_REMOVEDIR);
        }
        close(folders_[0]);
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    const std::string& path() const { return path_; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const char* name :
             {"pages.qpd", "qel.dat", "qel.dat.tmp", "BTN.STATIC.BIN", "BTN.PAGES.BIN"}) {
            struct stat st {};
            if (fstatat(folders_.back(), name, &st, AT_SYMLINK_NOFOLLOW) == 0) out.push_back(name);
        }
        return out;
    }

  private:
    const std::string name_ = std::string(200, 'd');
    std::string path_;
    std::vector<int> folders_;
};

TEST(CliProcess, RelativePathsWorkUnderACurrentFolderOfAnyDepth) {
    const TempFolder base;
    const DeepFolder deep(base.str(), "[Static]\nPageName=x\n");
    ASSERT_GT(deep.path().size(), static_cast<std::size_t>(PATH_MAX));
    const Ended e = run({{"convert", "pages.qpd", "-o", "."}, deep.path()});
    EXPECT_EQ(e.code, 0) << e.err;
    EXPECT_EQ(e.out.rfind("./qel.dat: 1 pages", 0), 0u) << e.out;
    EXPECT_EQ(deep.names(), (std::vector<std::string>{"pages.qpd", "qel.dat"}));
}

TEST(CliProcess, OutOfMemoryIsAMessageNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    const TempFolder folder;
    test::write_bytes(folder.file("qel.dat"), "QELD" + std::string(200u << 20, '\0'));
    const Ended e = run({{"dump", folder.file("qel.dat")}, "", "", RLIM_INFINITY, 128u << 20});
    EXPECT_EQ(e.code, 1);
    EXPECT_NE(e.err.find("メモリが足りません"), std::string::npos) << e.err;
}

// "lnk/.." is the parent of the folder the link points to, as the system sees
// it, not the folder that holds the link.
TEST(CliProcess, RelativePathsResolveAsTheSystemResolvesThem) {
    const TempFolder root;
    std::filesystem::create_directories(root.path() / "other" / "deep");
    std::filesystem::create_directory_symlink(root.path() / "other" / "deep", root.path() / "lnk");
    test::write_bytes(root.file("other/pages.qpd"), "[Static]\nPageName=other\n");
    test::write_bytes(root.file("pages.qpd"), "[Static]\nPageName=root\n");
    const Ended e = run({{"convert", "lnk/../pages.qpd", "-o", "lnk/.."}, root.str()});
    ASSERT_EQ(e.code, 0) << e.err;
    EXPECT_TRUE(std::filesystem::exists(root.file("other/qel.dat")));
    EXPECT_FALSE(std::filesystem::exists(root.file("qel.dat")));
    EXPECT_NE(test::read_bytes(root.file("other/qel.dat")).find("other"), std::string::npos);
}

}  // namespace
}  // namespace qel
