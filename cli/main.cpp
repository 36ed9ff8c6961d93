// qelconv-cli: converts a page file into "qel.dat", tells what a conversion
// leaves out, and shows a data file's structure. Exit codes: 0 success, 1 a
// failed conversion or a damaged data file, 2 wrong usage, 3 (check) something
// would be left out.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "check_command.h"
#include "console.h"
#include "console_texts.h"
#include "console_writer.h"
#include "conversion_error.h"
#include "conversion_run.h"
#include "data_file_parser.h"
#include "display.h"
#include "dump_output.h"
#include "file_system.h"
#include "stop_request.h"
#include "stop_signals.h"
#include "version.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "wide_text.h"
#else
#include <climits>
#endif

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

using qel::text::say;
namespace words = qel::text::console;

// The language of every line printed, chosen once at the start.
qel::text::Language language = qel::text::Language::English;

// An error of the console tool itself, shown as it stands.
class ToolError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

#ifdef _WIN32
// A path made full as Windows itself makes it: ".." resolved by the letters
// of the path, and network (\\server\share) and \\?\ paths kept as they are.
std::string absolute_path(const std::string& utf8) {
    const std::wstring wide = qel::to_wide(utf8);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return utf8;  // opening it gives the reason
        if (n < full.size()) return qel::to_utf8(std::wstring_view(full.data(), n));
        full.resize(n);
    }
}
#else
// A relative path made absolute the way the system resolves it: the current
// folder put in front, never ".." removed by hand (through a link to a folder,
// "lnk/.." is not the folder holding "lnk"). Under a current folder too deep
// to be named in full, the path is used as given, relative to it.
std::string absolute_path(const std::string& utf8) {
    const std::filesystem::path p(std::u8string(utf8.begin(), utf8.end()));
    if (p.is_absolute()) return utf8;
    std::error_code error;
    const auto cwd = std::filesystem::current_path(error);
    if (error) return utf8;
    const auto u8 = (p == "." ? cwd : cwd / p).u8string();
    if (u8.size() >= PATH_MAX) return utf8;
    return std::string(u8.begin(), u8.end());
}
#endif

// Standard output that cannot be written (a full disk, /dev/full, a closed
// pipe) is a failure, not a success with nothing to show.
void check_standard_output() {
    std::cout.flush();
    if (!std::cout) throw ToolError(say(words::kCannotWriteOutput, language));
}

int convert(const std::string& page_file, const std::string& folder) {
    const auto summary =
        qel::run_conversion(absolute_path(page_file), absolute_path(folder),
                            qel::system_file_system(), qel::MissingPageFile::Fails);
    std::cout << say(words::kConverted, language,
                     {qel::text::terminal_safe(summary.data_file_path),
                      std::to_string(summary.numbered_pages),
                      std::to_string(summary.numbered_pages + 1), std::to_string(summary.buttons),
                      std::to_string(summary.data_file_bytes)})
              << "\n";
    check_standard_output();
    // The new qel.dat is in place: a stop request from here on only cuts the report short.
    try {
        qel::cli::print_findings(summary.findings, language, std::cerr);
    } catch (const std::bad_alloc&) {
        // The conversion is done and stays done: only its report is missing.
        std::cerr << say(words::kNoReport, language, {qel::OutOfMemory().message(language)})
                  << "\n";
    }
    return 0;
}

int dump(const std::string& data_file, bool json) {
    const std::string path = absolute_path(data_file);
    const auto bytes = qel::read_whole_file(*qel::system_file_system().open_input(path),
                                            qel::format::kMaxDataFileBytes);
    try {
        if (json)
            qel::cli::print_dump_json(std::cout, bytes);
        else
            qel::cli::print_dump_text(std::cout, bytes, language);
    } catch (const qel::DataFileFormatError& e) {
        throw qel::ConversionError(qel::text::errors::kDamagedDataFile, {path, e.what()});
    }
    check_standard_output();
    return 0;
}

int fail(const std::string& message) {
    std::cout.flush();
    std::cerr << qel::text::terminal_safe(message) << "\n";
    return kExitFailure;
}

// For what is printed outside a command (help, version).
int finish_output() {
    try {
        check_standard_output();
        return 0;
    } catch (const ToolError& e) {
        return fail(e.what());
    }
}

int run(int argc, char** argv) {
    const auto help = [](const qel::text::Sentence& s) { return say(s, language); };
    CLI::App app{say(words::kAbout, language, {QELCONV_VERSION_STRING})};
    app.set_help_flag("-h,--help", help(words::kHelpHelp));
    app.set_version_flag("--version", "qelconv-cli " QELCONV_VERSION_STRING,
                         help(words::kVersionHelp));
    app.get_formatter()->label("Usage", help(words::kUsageLabel));
    app.get_formatter()->label("OPTIONS", help(words::kOptionsLabel));
    app.get_formatter()->label("SUBCOMMANDS", help(words::kSubcommandsLabel));
    // Help names the program as it was started, escaped like every path.
    if (argc > 0) app.name(qel::text::terminal_safe(argv[0]));
    app.require_subcommand(1);
    app.allow_windows_style_options(false);  // "/path" is a path, not an option

    std::string page_file;
    std::string folder = ".";
    auto* convert_cmd = app.add_subcommand("convert", help(words::kConvertHelp));
    auto* convert_file = convert_cmd->add_option("PAGEFILE", page_file, help(words::kPageFileHelp));
    convert_cmd->add_option("-o,--output", folder, help(words::kOutputHelp))->type_name("DIR");

    std::string data_file;
    bool json = false;
    auto* dump_cmd = app.add_subcommand("dump", help(words::kDumpHelp));
    dump_cmd->add_flag("--json", json, help(words::kDumpJsonHelp));
    auto* dump_file = dump_cmd->add_option("DATAFILE", data_file, help(words::kDataFileHelp));

    bool check_json = false;
    auto* check_cmd = app.add_subcommand("check", help(words::kCheckHelp));
    check_cmd->add_flag("--json", check_json, help(words::kCheckJsonHelp));
    auto* check_file = check_cmd->add_option("PAGEFILE", page_file, help(words::kPageFileHelp));

    try {
        app.parse(argc, argv);
        // Checked here rather than by required(): CLI11 checks required
        // arguments before unknown ones, so "convert -x.qpd" would only say
        // that PAGEFILE is missing instead of naming -x.qpd.
        const std::pair<const CLI::App*, const CLI::Option*> files[] = {
            {convert_cmd, convert_file}, {check_cmd, check_file}, {dump_cmd, dump_file}};
        for (const auto& [command, file] : files)
            if (*command && file->count() == 0) throw CLI::RequiredError(file->get_name());
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return finish_output();
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        return finish_output();
    } catch (const CLI::ParseError& e) {
        std::cerr << say(words::kUsageError, language, {qel::text::terminal_safe(e.what())})
                  << "\n";
        return kExitUsage;
    }

    try {
        int code = 0;
        if (*convert_cmd)
            code = convert(page_file, folder);
        else if (*check_cmd) {
            code = qel::cli::check(absolute_path(page_file), check_json, language, std::cout);
            check_standard_output();
        } else
            code = dump(data_file, json);
        // A conversion that returned has replaced qel.dat: it reports success whatever came after.
        if (const int signal = qel::stop_requested(); signal && !*convert_cmd)
            return qel::cli::exit_code_for_signal(signal);
        return code;
    } catch (const qel::RunInterrupted& e) {
        // Only convert converts: the others say that they were stopped.
        const std::string signal = std::to_string(e.signal());
        fail(*convert_cmd ? e.message(language)
             : *check_cmd ? say(qel::text::errors::kCheckStopped, language, {signal})
                          : say(qel::text::errors::kDumpStopped, language, {signal}));
        return qel::cli::exit_code_for_signal(e.signal());
    } catch (const std::bad_alloc&) {
        return fail(qel::OutOfMemory().message(language));
    } catch (const qel::ConversionError& e) {
        return fail(e.message(language));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

// What fails before a command's own handling (memory running out while the
// arguments are read or the options set up) still ends as a message and an
// exit code, never as an abort.
template <typename Body>
int reporting_failures(Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return fail(qel::OutOfMemory().message(language));
    } catch (const qel::ConversionError& e) {
        return fail(e.message(language));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace

#ifdef _WIN32
// Wide arguments: a narrow main would receive Japanese paths mangled.
int wmain(int argc, wchar_t** wargv) {
    const qel::cli::Utf8Console console;
    const qel::cli::StopOnSignals stop_on_signals;
    const qel::cli::BufferedConsole output;
    language = qel::cli::console_language();
    return reporting_failures([&] {
        std::vector<std::string> args;
        for (int i = 0; i < argc; ++i) args.push_back(qel::to_utf8(wargv[i]));
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return run(argc, argv.data());
    });
}
#else
int main(int argc, char** argv) {
    const qel::cli::Utf8Console console;
    // Before the buffered console: its last flush, as it ends, still meets a
    // closed pipe as a failed write, not as SIGPIPE.
    const qel::cli::StopOnSignals stop_on_signals;
    const qel::cli::BufferedConsole output;
    language = qel::cli::console_language();
    return reporting_failures([&] { return run(argc, argv); });
}
#endif
