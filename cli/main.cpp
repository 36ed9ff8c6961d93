// qelconv-cli: converts a page file into "qel.dat", tells what a conversion
// leaves out, and shows a data file's structure. Exit codes: 0 success, 1 a
// failed conversion or a damaged data file, 2 wrong usage, 3 (check) something
// would be left out.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "check_command.h"
#include "console.h"
#include "conversion_error.h"
#include "conversion_run.h"
#include "data_file_parser.h"
#include "dump_output.h"
#include "platform/platform.h"
#include "version.h"

#ifdef _WIN32
#include "platform/wide_text.h"
#endif

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

std::string absolute_path(const std::string& utf8) {
    const std::filesystem::path p(std::u8string(utf8.begin(), utf8.end()));
    const auto u8 = std::filesystem::absolute(p).lexically_normal().u8string();
    return std::string(u8.begin(), u8.end());
}

int convert(const std::string& page_file, const std::string& folder) {
    const auto summary = qel::run_conversion(absolute_path(page_file), absolute_path(folder));
    std::cout << summary.data_file_path << ": " << summary.numbered_pages + 1 << " pages (static + "
              << summary.numbered_pages << "), " << summary.buttons << " buttons, "
              << summary.data_file_bytes << " bytes\n";
    std::cout.flush();
    qel::cli::print_findings(absolute_path(page_file), std::cerr);
    return 0;
}

int dump(const std::string& data_file, bool json) {
    const std::string path = absolute_path(data_file);
    const auto bytes = qel::platform::read_file(path, qel::format::kMaxDataFileBytes);
    if (!bytes) throw qel::CannotReadFile(path, "no such file");
    try {
        const auto parsed = qel::parse_data_file(*bytes);
        if (json)
            qel::cli::print_dump_json(std::cout, parsed);
        else
            qel::cli::print_dump_text(std::cout, parsed);
    } catch (const qel::DataFileFormatError& e) {
        throw qel::ConversionError(path + ": " + e.what());
    }
    return 0;
}

int run(int argc, char** argv) {
    CLI::App app{"qelconv-cli " QELCONV_VERSION_STRING
                 ": converts a 1.26 page file (pages.qpd) into the 2.0.2 data file qel.dat"};
    app.set_version_flag("--version", "qelconv-cli " QELCONV_VERSION_STRING);
    app.require_subcommand(1);
    app.allow_windows_style_options(false);  // "/path" is a path, not an option

    std::string page_file;
    std::string folder = ".";
    auto* convert_cmd = app.add_subcommand(
        "convert", "Convert PAGEFILE into qel.dat in DIR (working files go there too)");
    auto* convert_file = convert_cmd->add_option("PAGEFILE", page_file,
                                                 "the page file, normally pages.qpd (required)");
    convert_cmd->add_option("-o,--output", folder, "folder for qel.dat (default: current folder)")
        ->type_name("DIR");

    std::string data_file;
    bool json = false;
    auto* dump_cmd = app.add_subcommand("dump", "Show the pages and buttons of a data file");
    dump_cmd->add_flag("--json", json, "print JSON, texts also as exact hex");
    auto* dump_file =
        dump_cmd->add_option("DATAFILE", data_file, "the data file, normally qel.dat (required)");

    bool check_json = false;
    auto* check_cmd = app.add_subcommand(
        "check", "Tell what converting PAGEFILE would carry over and leave out; writes nothing");
    check_cmd->add_flag("--json", check_json, "print one JSON object");
    auto* check_file = check_cmd->add_option("PAGEFILE", page_file,
                                             "the page file, normally pages.qpd (required)");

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
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "qelconv-cli: " << e.what() << "\n"
                  << "usage: qelconv-cli convert PAGEFILE [-o DIR] | check [--json] PAGEFILE"
                     " | dump [--json] DATAFILE"
                     " | --help | --version\n";
        return kExitUsage;
    }

    try {
        if (*convert_cmd) return convert(page_file, folder);
        if (*check_cmd) return qel::cli::check(absolute_path(page_file), check_json, std::cout);
        return dump(data_file, json);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << e.what() << "\n";
        return kExitFailure;
    }
}

}  // namespace

#ifdef _WIN32
// Wide arguments: a narrow main would receive Japanese paths mangled.
int wmain(int argc, wchar_t** wargv) {
    const qel::cli::Utf8Console console;
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(qel::to_utf8(wargv[i]));
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return run(argc, argv.data());
}
#else
int main(int argc, char** argv) {
    const qel::cli::Utf8Console console;
    return run(argc, argv);
}
#endif
