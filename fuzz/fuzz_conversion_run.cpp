// A whole conversion of arbitrary page file bytes, on disk. Afterwards the
// folder holds the page file and a well-formed qel.dat, or, when the run
// failed, the page file alone: never a working or temporary file. The report
// on the same file counts what the run converted, or fails as it failed.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "conversion_error.h"
#include "conversion_report.h"
#include "conversion_run.h"
#include "data_file_parser.h"

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        // scripts/fuzz names a folder it removes afterwards; libFuzzer's exits
        // do not always run destructors or atexit handlers.
        const char* chosen = std::getenv("QELCONV_FUZZ_DIR");
        const char* shm = "/dev/shm";
        auto base = chosen                         ? std::filesystem::path(chosen)
                    : std::filesystem::exists(shm) ? std::filesystem::path(shm)
                                                   : std::filesystem::temp_directory_path();
        auto d = base / ("qelconv-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

std::size_t entries() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder()),
                                                  std::filesystem::directory_iterator()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto source = folder() / "pages.qpd";
    const auto data_file = folder() / "qel.dat";
    std::filesystem::remove(data_file);
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    bool converted = true;
    const auto report = [&] { return qel::report_conversion(qel::PageFileReader::open(source)); };
    try {
        const auto summary = qel::run_conversion(source.string(), folder().string());
        const auto reported = report();
        if (reported.numbered_pages != summary.numbered_pages ||
            reported.buttons != summary.buttons)
            __builtin_trap();
        std::ifstream in(data_file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        if (bytes.size() != summary.data_file_bytes) __builtin_trap();
        const auto parsed = qel::parse_data_file(bytes);  // throws, and so crashes, if malformed
        if (parsed.pages.size() != static_cast<std::size_t>(summary.numbered_pages) + 1)
            __builtin_trap();
    } catch (const qel::ListIndexOutOfRange& run_failure) {
        converted = false;
        try {
            report();
            __builtin_trap();
        } catch (const qel::ListIndexOutOfRange& e) {
            if (std::string(e.what()) != run_failure.what()) __builtin_trap();
        }
    }
    if (entries() != (converted ? 2u : 1u)) __builtin_trap();
    return 0;
}
