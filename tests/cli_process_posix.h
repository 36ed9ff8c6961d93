#pragma once
// The console tool started as a shell starts it, in a process of its own, for
// the tests that act on it from outside: signals, limits, other programs
// holding its page file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace qel::test {

struct Process {
    pid_t pid;
    std::string out_path;
    std::string err_path;
    int err_pipe = -1;  // the read end, when standard error is a pipe
    int out_pipe = -1;  // the read end, when standard output is a pipe the test reads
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
    // Started without CAP_LEASE (needs CAP_SETPCAP): another owner's file
    // then grants it no read lease.
    bool without_lease_capability = false;
    bool stdout_pipe = false;  // a pipe the test reads when it chooses, for standard output
    // The locale the tool takes its language from: the messages looked for
    // are Japanese, whatever the machine's own locale.
    std::string lc_all = "ja_JP.UTF-8";
    // Traced from its exec on, for stopped_after_read().
    bool traced = false;
};

inline Process start(const Launch& launch, const TempFolder& logs) {
    Process p{0, launch.stdout_path.empty() ? logs.file("out") : launch.stdout_path,
              logs.file("err")};
    int err_ends[2] = {-1, -1};
    if (launch.stderr_pipe && pipe(err_ends) != 0) ADD_FAILURE() << "no pipe";
    int out_ends[2] = {-1, -1};
    if (launch.stdout_pipe && pipe(out_ends) != 0) ADD_FAILURE() << "no pipe";
    p.pid = fork();
    if (p.pid == 0) {
        // Folder by folder, so that a folder deeper than PATH_MAX can be reached.
        if (!launch.cwd.empty()) {
            if (launch.cwd[0] == '/' && chdir("/") != 0) _exit(120);
            for (const auto& part : std::filesystem::path(launch.cwd).relative_path())
                if (chdir(part.c_str()) != 0) _exit(120);
        }
        int out = -1;
        if (launch.stdout_pipe) {
            close(out_ends[0]);
            out = out_ends[1];
        } else if (launch.stdout_path == "|") {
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
        if (launch.without_lease_capability && prctl(PR_CAPBSET_DROP, CAP_LEASE) != 0) _exit(124);
        std::vector<char*> argv{const_cast<char*>(launch.argv0.c_str())};
        for (const auto& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        setenv("LC_ALL", launch.lc_all.c_str(), 1);
        if (launch.traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
        execv(QELCONV_CLI, argv.data());
        _exit(122);
    }
    if (launch.stderr_pipe) {
        close(err_ends[1]);
        p.err_pipe = err_ends[0];
    }
    if (launch.stdout_pipe) {
        close(out_ends[1]);
        p.out_pipe = out_ends[0];
    }
    return p;
}

inline Ended wait_for(const Process& p) {
    int status = 0;
    waitpid(p.pid, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    const bool kept = p.out_path != "/dev/full" && p.out_path != "|" && p.out_pipe < 0;
    return {code, kept ? test::read_bytes(p.out_path) : "",
            p.err_pipe >= 0 ? "" : test::read_bytes(p.err_path)};
}

inline Ended run(const Launch& launch) {
    const TempFolder logs;
    return wait_for(start(launch, logs));
}

// Waits until the process catches `signal` (its handler is installed, as
// /proc/PID/status shows); false when it ended first or never did.
inline bool wait_for_handler(pid_t pid, int signal) {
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

// Follows a run started with Launch::traced system call by system call, and
// leaves it stopped (SIGSTOP) and no longer traced just after the first read
// of `path` after which `ready()` holds. Whatever the test does next then
// comes between two reads of the file, however loaded the machine: a state
// watched from outside could have come and gone unseen between two looks.
// False when the run ended first.
inline bool stopped_after_read(pid_t pid, const std::string& path,
                               const std::function<bool()>& ready) {
    int status = 0;
    // Its exec stops it first.
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;
    // A later exec (a sanitizer's runtime may start the program again) is
    // an event of its own, not a SIGTRAP to pass on.
    const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
    if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, options) != 0) return false;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
    bool reading_path = false;
    int pass_on = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, pass_on) != 0) return false;
        pass_on = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;
        if ((status >> 16) != 0) continue;  // the exec event
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass_on = WSTOPSIG(status);  // a signal of its own, delivered as usual
            continue;
        }
        __ptrace_syscall_info call{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call) <= 0) return false;
        if (call.op == PTRACE_SYSCALL_INFO_ENTRY) {
            std::error_code error;
            const bool a_read = call.entry.nr == SYS_read || call.entry.nr == SYS_pread64;
            const std::string fd = fds + std::to_string(call.entry.args[0]);
            reading_path = a_read && std::filesystem::read_symlink(fd, error) == path;
        } else if (call.op == PTRACE_SYSCALL_INFO_EXIT && reading_path && ready()) {
            // Queued now, the stop takes it as soon as the read returns.
            kill(pid, SIGSTOP);
            if (ptrace(PTRACE_DETACH, pid, nullptr, 0) != 0) return false;
            return waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
        }
    }
}

// Big enough that reading it takes a good part of a second after the
// working files exist.
inline std::string slow_page_file() {
    std::string file = "[Static]\nPageName=x\n[Filler]\n";
    const std::string line = "key=" + std::string(200, 'v') + "\n";
    while (file.size() < (60u << 20)) file += line;
    return file;
}

}  // namespace qel::test
