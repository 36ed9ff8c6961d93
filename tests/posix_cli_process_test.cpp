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

#include "cli_process_posix.h"
#include "conversion_error.h"
#include "conversion_run.h"
#include "finding_lines.h"
#include "japanese_text.h"
#include "test_support.h"

namespace qel {
namespace {

using test::Ended;
using test::Launch;
using test::Process;
using test::run;
using test::slow_page_file;
using test::start;
using test::TempFolder;
using test::wait_for;
using test::wait_for_handler;

TEST(CliProcess, StopSignalsEndTheRunThroughItsClosingSteps) {
    const TempFolder input;
    test::write_bytes(input.file("pages.qpd"), slow_page_file());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const TempFolder folder;
        const TempFolder logs;
        // Not a real data file, just a marker: if these bytes are still there at the end, the run
        // did not replace the file.
        test::write_bytes(folder.file("qel.dat"), "earlier");
        Launch launch{{"convert", input.file("pages.qpd"), "-o", folder.str()}};
        launch.traced = true;
        const Process p = start(launch, logs);
        // Signal while the run holds its files and reads, as a user pressing
        // Ctrl+C would: the signal waits while the run is stopped.
        ASSERT_TRUE(test::stopped_after_read(p.pid, input.file("pages.qpd"), [&] {
            // Waiting for the temporary file makes sure that the run has something to clean up
            // when the signal arrives.
            return std::filesystem::exists(folder.file("qel.dat.tmp"));
        }));
        kill(p.pid, signal);
        // SIGCONT has to come second. Sent first, it would let the run go on and perhaps finish
        // before the stop signal reached it.
        kill(p.pid, SIGCONT);
        const Ended e = wait_for(p);
        // The shell's convention for an end by signal: SIGINT, number 2, gives 130, and SIGTERM,
        // number 15, gives 143.
        EXPECT_EQ(e.code, 128 + signal) << e.err;
        // The temporary file must be gone and the old data file still in place.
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
    // 51 static buttons and 51 x 51 page buttons make 2652 sections; at 19 findings each, that is
    // 50 388 lines.
    for (int b = 0; b < 51; ++b) button("StaticButton" + std::to_string(b));
    for (int p = 0; p < 51; ++p) {
        file += "[Page" + std::to_string(p) + "]\nPageName=p\n";
        for (int b = 0; b < 51; ++b)
            button("Page" + std::to_string(p) + "Button" + std::to_string(b));
    }
    test::write_bytes(folder.file("pages.qpd"), file);
    test::write_bytes(folder.file("qel.dat"), "earlier");
    Launch launch{{"convert", folder.file("pages.qpd"), "-o", folder.str()}};
    // The unread pipe is what holds the run in its report: once the pipe is full, the next write
    // blocks, and the process is still alive when the signal is sent.
    launch.stderr_pipe = true;
    const Process p = start(launch, logs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The replaced data file is the sign that the conversion is done. The deadline keeps a run
    // that fails early from hanging the test.
    while (test::read_bytes(folder.file("qel.dat")) == "earlier" &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running. A child that has already
    // ended has nothing left to cut short, so the test stops here.
    ASSERT_EQ(waitpid(p.pid, &status, WNOHANG), 0) << "the run ended before it could be stopped";
    kill(p.pid, SIGINT);
    std::string report;
    char buffer[65536];
    // Reads until the child closes its end of the pipe. This comes before wait_for, since a child
    // blocked on a full pipe could not exit while nobody empties it.
    for (ssize_t n; (n = read(p.err_pipe, buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    close(p.err_pipe);
    const Ended e = wait_for(p);
    EXPECT_EQ(e.code, 0);
    // The full report has 50 388 lines, so a count below 50 000 shows that part of it is missing.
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
        // The second argument is "--json" or the path, which is enough to tell the two commands
        // apart.
        SCOPED_TRACE(args[1]);
        const TempFolder logs;
        Launch launch{args};
        launch.traced = true;
        const Process p = start(launch, logs);
        // The condition is simply true: a check has no output file to wait for, so having read
        // from the page file is enough.
        ASSERT_TRUE(test::stopped_after_read(p.pid, folder.file("pages.qpd"), [] { return true; }));
        // Before the handler is installed, SIGINT would end the process by its default action,
        // with neither the message nor the exit code expected below.
        ASSERT_TRUE(wait_for_handler(p.pid, SIGINT));
        kill(p.pid, SIGINT);
        kill(p.pid, SIGCONT);
        const Ended e = wait_for(p);
        EXPECT_EQ(e.code, 128 + SIGINT) << e.err;
        // A check converts nothing, and says so.
        EXPECT_NE(e.err.find("確認を中断しました (シグナル 2)"), std::string::npos) << e.err;
    }
}

// A dump stopped while it prints says that the dump was stopped, not a conversion.
TEST(CliProcess, StopEndsADumpAndSaysSo) {
    const TempFolder folder;
    const std::vector<std::string> values(21, "value");
    std::string file = "[Static]\nPageName=x\n";
    for (int b = 0; b < 51; ++b)
        file += test::button_section("StaticButton" + std::to_string(b), values);
    for (int p = 0; p < 51; ++p) {
        file += "[Page" + std::to_string(p) + "]\nPageName=p\n";
        for (int b = 0; b < 51; ++b)
            file += test::button_section("Page" + std::to_string(p) + "Button" + std::to_string(b),
                                         values);
    }
    test::write_bytes(folder.file("pages.qpd"), file);
    // Produces the data file to dump, large enough that its listing overfills a pipe.
    ASSERT_EQ(run({{"convert", folder.file("pages.qpd"), "-o", folder.str()}}).code, 0);
    const TempFolder logs;
    Launch launch{{"dump", folder.file("qel.dat")}};
    launch.stdout_pipe = true;
    const Process p = start(launch, logs);
    // Nobody reads yet: the dump waits on the full pipe, its handler in place.
    ASSERT_TRUE(wait_for_handler(p.pid, SIGINT));
    kill(p.pid, SIGINT);
    char buffer[65536];
    // The output is thrown away; reading it to the end lets a dump that is blocked on the pipe go
    // on to its exit. Only then is it waited for.
    while (read(p.out_pipe, buffer, sizeof buffer) > 0) {
    }
    close(p.out_pipe);
    const Ended e = wait_for(p);
    EXPECT_EQ(e.code, 128 + SIGINT) << e.err;
    EXPECT_NE(e.err.find("表示を中断しました (シグナル 2)"), std::string::npos) << e.err;
    // The word for "conversion" must not appear anywhere in what a stopped dump reports.
    EXPECT_EQ(e.err.find("変換"), std::string::npos) << e.err;
}

// Another program saves the page file over and over (truncating and writing
// it in pieces, as cp does, every 5 ms) while it is converted: each run
// converts one version whole or is refused (a save in progress when it
// starts, one that begins while it reads, or without a lease a changed
// file), and never writes a mixture of the two or a half-written file.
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
    // 0 becomes 1 and 8 becomes 9, while 9 stays as it is. As both texts have the same length, the
    // size of the file cannot tell one version from the other.
    for (char& c : b)
        if (c >= '0' && c <= '8') ++c;  // the same length, the same headers, other values
    // Converts a text in a folder of its own, where nobody rewrites it. The two results are the
    // reference that each run under the writer is compared with, byte for byte.
    const auto converted = [&](const std::string& text) {
        const TempFolder out;
        test::write_bytes(out.file("pages.qpd"), text);
        const Ended e = run({{"convert", out.file("pages.qpd"), "-o", out.str()}});
        EXPECT_EQ(e.code, 0) << e.err;
        return test::read_bytes(out.file("qel.dat"));
    };
    const std::string from_a = converted(a);
    const std::string from_b = converted(b);
    // The file must exist before the fork, because the writer opens it without O_CREAT.
    test::write_bytes(folder.file("pages.qpd"), a);

    const pid_t writer = fork();
    // The child loops until it is killed and must not fall through into the rest of the test. On a
    // failed write it leaves by _exit, which skips the exit handlers and the buffered output
    // inherited from the parent.
    if (writer == 0) {
        for (unsigned i = 0;; ++i) {
            const std::string& text = i % 2 ? b : a;
            const int fd = open(folder.file("pages.qpd").c_str(), O_WRONLY | O_TRUNC);
            for (std::size_t at = 0; at < text.size(); at += 65536)
                if (write(fd, text.data() + at, std::min<std::size_t>(65536, text.size() - at)) < 0)
                    _exit(1);
            close(fd);
            usleep(5000);
        }
    }
    int mixtures = 0, refused = 0, whole = 0;
    for (int i = 0; i < 200; ++i) {
        const TempFolder out;
        test::write_bytes(out.file("qel.dat"), "earlier");
        const Ended e = run({{"convert", folder.file("pages.qpd"), "-o", out.str()}});
        const std::string data_file = test::read_bytes(out.file("qel.dat"));
        // Success counts only if the output equals one of the references completely; exit code 0
        // with other bytes is what the test is looking for.
        if (e.code == 0 && (data_file == from_a || data_file == from_b)) {
            ++whole;
        } else if (e.code == 1 && data_file == "earlier" &&
                   (e.err.find(test::japanese(kFileBeingWritten)) != std::string::npos ||
                    e.err.find(test::japanese(kFileOpenedForWriting)) != std::string::npos ||
                    e.err.find(test::japanese(kFileChanged)) != std::string::npos)) {
            ++refused;
        } else {
            ++mixtures;
            // ADD_FAILURE records the failure without returning, so the loop goes on and the
            // writer is still killed afterwards.
            ADD_FAILURE() << "exit " << e.code << ": " << e.err;
        }
    }
    // SIGKILL cannot be caught or ignored, and waitpid then collects the child so that no zombie
    // remains. Both come before the folder is removed at the end of the test.
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(mixtures, 0);
    EXPECT_GT(refused, 0) << "no run met a rewrite: the test proves nothing";
    std::cout << whole << " runs converted one version whole, " << refused << " were refused\n";
}

TEST(CliProcess, FileSizeLimitIsAWriteFailureNotACrash) {
    const TempFolder folder;
    std::string file = "[Static]\nPageName=x\n";
    // 51 buttons with 21 values of 2000 bytes are 2 142 000 bytes of input, meant to push the
    // output past the limit of 65 536 bytes set below.
    for (int n = 0; n < 51; ++n)
        file += test::button_section("StaticButton" + std::to_string(n),
                                     std::vector<std::string>(21, std::string(2000, 'a')));
    test::write_bytes(folder.file("pages.qpd"), file);
    test::write_bytes(folder.file("qel.dat"), "earlier");
    // The fourth field of the launch is the file-size limit. Crossing such a limit raises SIGXFSZ,
    // whose default action kills the process; the run has to get past that and see the write fail
    // with EFBIG.
    const Ended e =
        run({{"convert", folder.file("pages.qpd"), "-o", folder.str()}, "", "", 64 * 1024});
    EXPECT_EQ(e.code, 1) << e.err;
    EXPECT_NE(e.err.find(" に書き込めません (" + std::string(strerror(EFBIG)) + ")"),
              std::string::npos)
        << e.err;
    // No temporary file is left beside the two that were there before.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"pages.qpd", "qel.dat"}));
    EXPECT_EQ(test::read_bytes(folder.file("qel.dat")), "earlier");
}

TEST(CliProcess, StandardOutputThatCannotBeWrittenIsAFailure) {
    const TempFolder folder;
    test::write_bytes(folder.file("pages.qpd"), "[Static]\nPageName=x\n");
    // Writes the data file that the dump commands below read.
    ASSERT_EQ(run({{"convert", folder.file("pages.qpd"), "-o", folder.str()}}).code, 0);
    // Even --help and --version have to notice that their text went nowhere. The conversion exits
    // with 1 as well, although its result goes to a file and not to standard output.
    const std::vector<std::string> commands[] = {
        {"convert", folder.file("pages.qpd"), "-o", folder.str()},
        {"dump", folder.file("qel.dat")},
        {"dump", "--json", folder.file("qel.dat")},
        {"check", folder.file("pages.qpd")},
        {"--help"},
        {"--version"},
    };
    // Writes to /dev/full fail with "no space left on device". The first argument goes into the
    // trace, since each target meets six commands.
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
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, and nobody
    // does here. A tool that just opened it would hang the test.
    mkfifo(folder.file("fifo").c_str(), 0600);
    // In order: no such file, a regular file used as a folder, a FIFO, a device that supplies zero
    // bytes without end, and an empty name.
    const std::string names[] = {folder.file("missing.qpd"), folder.file("pages.qpd") + "/",
                                 folder.file("fifo"), "/dev/zero", ""};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        for (const Ended& e :
             {run({{"convert", name, "-o", folder.str()}}), run({{"check", name}})}) {
            EXPECT_EQ(e.code, 1);
            EXPECT_NE(e.err.find("を読み込めません ("), std::string::npos) << e.err;
        }
        // The list is unchanged, so a failed run leaves no temporary file behind either.
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"fifo", "pages.qpd", "qel.dat"}));
        EXPECT_EQ(test::read_bytes(folder.file("qel.dat")), "earlier");
    }
}

TEST(CliProcess, ControlBytesInPathsAreShownEscaped) {
    const TempFolder root;
    // The literal is split because a hex escape takes as many hex digits as follow: "\x9bb" would
    // be read as one escape instead of the byte 9B and the letter b.
    const std::string hostile = root.file(
        "a\x1b[2J\x9b"
        "b");
    std::filesystem::create_directory(hostile);
    test::write_bytes(root.file("pages.qpd"), "[Static]\nPageName=x\n");
    // The name is tried in both streams. Given as the page file it is a folder that cannot be
    // read, so it shows up in the error; given as the output folder it shows up in the success
    // line.
    const Ended failed = run({{"convert", hostile, "-o", root.str()}});
    const Ended done = run({{"convert", root.file("pages.qpd"), "-o", hostile}});
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(done.code, 0);
    for (const std::string& text : {failed.err, done.out}) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_NE(text.find("a\\x1b[2J\\x9bb"), std::string::npos) << text;
    }
}

// Characters that would reorder the rest of the line, and bytes that are no
// UTF-8, are shown escaped in the text and in --json alike.
TEST(CliProcess, LayoutCharactersAndNoUtf8AreEscapedInTextAndJson) {
    const TempFolder root;
    const std::string folder = root.file("a\xff\u202Eb");
    std::filesystem::create_directory(folder);
    test::write_bytes(folder + "/pages.qpd", "[Static]\nPageName=x\n");
    const Ended text = run({{"check", folder + "/pages.qpd"}});
    const Ended json = run({{"check", "--json", folder + "/pages.qpd"}});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_NE(text.out.find("a\\xff\\u{202E}b/pages.qpd"), std::string::npos) << text.out;
    // The same escapes, with JSON's own backslash before each.
    EXPECT_NE(json.out.find("a\\\\xff\\\\u{202E}b/pages.qpd"), std::string::npos) << json.out;
    for (const std::string& out : {text.out, json.out}) {
        EXPECT_EQ(out.find("\u202E"), std::string::npos) << out;
        // U+FFFD in its place would hide which byte the name really holds.
        EXPECT_EQ(out.find("\uFFFD"), std::string::npos) << out;
    }
}

// Every line in the language of the locale: English unless it is Japanese,
// and in Japanese the window's own lines.
TEST(CliProcess, SpeaksTheLanguageOfTheLocale) {
    const TempFolder folder;
    // A key named in Japanese with a byte that is no character, holding a
    // value longer than a conversion keeps; a gap; a section nobody reads.
    const std::string key = "\x96\xbc\x91\x4f\x81\x60\xa0";  // 名前〜 and 0xA0
    std::string button = "[StaticButton0]\n";
    for (int k = 0; k < 21; ++k)
        button += (k == 3 ? key : "k" + std::to_string(k)) + "=" +
                  (k == 3 ? std::string(3000, 'v') : "1") + "\n";
    // StaticButton1 is missing, so StaticButton2 lies beyond the gap and the summaries below count
    // one button, not two.
    test::write_bytes(folder.file("pages.qpd"),
                      "[Static]\nPageName=x\n" + button + "[StaticButton2]\na=1\n[Settings]\n");
    // The findings are computed in this process and carry no language of their own; finding_line
    // later words the same list for each locale.
    const Findings findings = check_page_file(folder.file("pages.qpd")).findings;
    const std::vector<std::string> window_lines = user_finding_lines(findings);
    ASSERT_EQ(window_lines.size(), 2u);
    // The bytes 81 60 are decoded to U+FF5E, and the stray byte A0 appears as the escape \xa0.
    EXPECT_NE(window_lines[0].find("キー 名前\uFF5E\\xa0"), std::string::npos) << window_lines[0];

    const struct {
        const char* lc_all;
        std::string summary;
        std::string unread;
        std::string missing;
    } cases[] = {
        {"C", ": 1 pages (static + 0), 1 buttons would be converted",
         "1 section no conversion reads: Settings", "cannot read file "},
        {"en_US.UTF-8", ": 1 pages (static + 0), 1 buttons would be converted",
         "1 section no conversion reads: Settings", "cannot read file "},
        {"ja_JP.UTF-8", ": ページ 1 個 (固定 + 0)、ボタン 1 個が変換されます",
         "変換で読まれないセクション 1 個: Settings", "ファイル "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lc_all);
        const text::Language language = std::string(c.lc_all) == "ja_JP.UTF-8"
                                            ? text::Language::Japanese
                                            : text::Language::English;
        Launch launch{{"check", folder.file("pages.qpd")}};
        launch.lc_all = c.lc_all;
        const Ended e = run(launch);
        // 3 means that the check ran and has something to report. A check without findings exits
        // with 0, a file that cannot be read gives 1 and wrong usage gives 2.
        EXPECT_EQ(e.code, 3) << e.err;
        // The whole output is fixed: the summary, then one line for each finding in the order of
        // the list.
        std::string expected = folder.file("pages.qpd") + c.summary + "\n";
        for (const auto& f : findings) expected += finding_line(f, language) + "\n";
        EXPECT_EQ(e.out, expected);
        EXPECT_NE(e.out.find(c.unread), std::string::npos) << e.out;
        // The two lines of the window must also stand next to each other and in the same order.
        if (language == text::Language::Japanese)
            EXPECT_NE(e.out.find(window_lines[0] + "\n" + window_lines[1] + "\n"),
                      std::string::npos)
                << "not the window's lines";

        launch.args = {"check", "--json", folder.file("pages.qpd")};
        const Ended json = run(launch);
        EXPECT_NE(json.out.find("\"message\": \"" + finding_line(findings.back(), language)),
                  std::string::npos)
            << json.out;
        // The kind is the same word in the three locales; only the message is translated.
        EXPECT_NE(json.out.find("\"kind\": \"value_cut\""), std::string::npos) << json.out;

        launch.args = {"check", folder.file("missing.qpd")};
        const Ended missing = run(launch);
        EXPECT_EQ(missing.code, 1);
        // rfind with position 0 looks at the start of the text only, so this asks whether the
        // error begins with the expected words.
        EXPECT_EQ(missing.err.rfind(c.missing, 0), 0u) << missing.err;

        launch.args = {"check"};
        const Ended usage = run(launch);
        EXPECT_EQ(usage.code, 2);
        EXPECT_NE(usage.err.find(language == text::Language::Japanese ? "使い方: " : "usage: "),
                  std::string::npos)
            << usage.err;
    }
}

TEST(CliProcess, HelpShowsTheProgramNameEscaped) {
    Launch launch{{"--help"}};
    // The program name comes from whoever starts the process, so it can hold an escape sequence
    // just as a path can.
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
    // Goes down one level at a time, naming each folder relative to the descriptor of its parent;
    // the full path would be refused as too long. A level adds 201 characters, so with a PATH_MAX
    // of 4096 and a base of 20 characters 21 levels are made. The path grows only once a level is
    // open, so after a failure it stays short, which the test checks for.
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
    // Works from the bottom up, since a folder must be empty before it can be removed. Names that
    // do not exist are ignored. The loop stops above index 0: the base folder belongs to the
    // caller and is only closed.
    ~DeepFolder() {
        for (const char* name : {"pages.qpd", "qel.dat"}) unlinkat(folders_.back(), name, 0);
        for (std::size_t i = folders_.size() - 1; i > 0; --i) {
            close(folders_[i]);
            unlinkat(folders_[i - 1], name_.c_str(), AT_REMOVEDIR);
        }
        close(folders_[0]);
    }
    // A copy would close the same descriptors and remove the same folders a second time.
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    const std::string& path() const { return path_; }
    // Looks for a fixed list of names in the deepest folder and returns those present, in the
    // order of the list. A file under another name is not reported, so a new output or temporary
    // name has to be added here. A link counts as present even if its target is missing.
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
    // Each name has to fit the limit for a single component, 255 bytes on common file systems;
    // only their sum goes over the limit for a path.
    const std::string name_ = std::string(200, 'd');
    std::string path_;
    std::vector<int> folders_;
};

TEST(CliProcess, RelativePathsWorkUnderACurrentFolderOfAnyDepth) {
    // Declared before the deep folder and so destroyed after it: the chain is gone by the time the
    // base is removed.
    const TempFolder base;
    const DeepFolder deep(base.str(), "[Static]\nPageName=x\n");
    ASSERT_GT(deep.path().size(), static_cast<std::size_t>(PATH_MAX));
    // The second field of the launch is its current folder. Both paths are relative to it, and
    // turning either into an absolute path would make it too long to open.
    const Ended e = run({{"convert", "pages.qpd", "-o", "."}, deep.path()});
    EXPECT_EQ(e.code, 0) << e.err;
    // The output path is shown as it was given, starting with "./", not expanded.
    EXPECT_EQ(e.out.rfind("./qel.dat: ページ 1 個", 0), 0u) << e.out;
    EXPECT_EQ(deep.names(), (std::vector<std::string>{"pages.qpd", "qel.dat"}));
}

TEST(CliProcess, OutOfMemoryIsAMessageNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    const TempFolder folder;
    // Four bytes and 200 MiB of zeros, 209 715 204 bytes in all, against the 128 MiB of address
    // space that the dump gets.
    test::write_bytes(folder.file("qel.dat"), "QELD" + std::string(200u << 20, '\0'));
    // The file size stays unlimited here; the last field limits memory. An allocation that fails
    // must end in a message and exit code 1, not in an uncaught exception.
    const Ended e = run({{"dump", folder.file("qel.dat")}, "", "", RLIM_INFINITY, 128u << 20});
    EXPECT_EQ(e.code, 1);
    EXPECT_NE(e.err.find("メモリが足りません"), std::string::npos) << e.err;
}

// "lnk/.." is the parent of the folder the link points to, as the system sees
// it, not the folder that holds the link.
TEST(CliProcess, RelativePathsResolveAsTheSystemResolvesThem) {
    const TempFolder root;
    // "lnk" points to other/deep, so "lnk/.." is "other". Removing "lnk/.." from the text of the
    // path would give the root folder instead.
    std::filesystem::create_directories(root.path() / "other" / "deep");
    std::filesystem::create_directory_symlink(root.path() / "other" / "deep", root.path() / "lnk");
    // The two page files differ in their page name, so the result shows which of them was read.
    test::write_bytes(root.file("other/pages.qpd"), "[Static]\nPageName=other\n");
    test::write_bytes(root.file("pages.qpd"), "[Static]\nPageName=root\n");
    // Both the input and the output folder go through the link, because each is resolved
    // separately and could go wrong alone.
    const Ended e = run({{"convert", "lnk/../pages.qpd", "-o", "lnk/.."}, root.str()});
    ASSERT_EQ(e.code, 0) << e.err;
    EXPECT_TRUE(std::filesystem::exists(root.file("other/qel.dat")));
    EXPECT_FALSE(std::filesystem::exists(root.file("qel.dat")));
    EXPECT_NE(test::read_bytes(root.file("other/qel.dat")).find("other"), std::string::npos);
}

}  // namespace
}  // namespace qel
