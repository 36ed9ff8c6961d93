// A whole conversion of arbitrary page file bytes, on disk. Afterwards the
// folder holds the page file and a well-formed qel.dat, or, when the run
// failed, the page file alone: never a working or temporary file. The data
// file is what the whole-text reader reads; a check of the same file finds
// what the run found, or fails as it failed.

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
#include "data_file_writer.h"
#include "memory_output_stream.h"
#include "page_file_reader.h"
#include "page_file_text.h"
#include "page_loop.h"
#include "parsed_data_file.h"
#include "whole_text_conversion.h"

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

bool same_findings(const qel::Findings& a, const qel::Findings& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].sections.count != b[i].sections.count ||
            a[i].sections.ranges.size() != b[i].sections.ranges.size() ||
            a[i].button_sections != b[i].button_sections ||
            (a[i].key ? !b[i].key || *a[i].key != *b[i].key : b[i].key != nullptr))
            return false;
        for (std::size_t r = 0; r < a[i].sections.ranges.size(); ++r)
            if (a[i].sections.ranges[r].first != b[i].sections.ranges[r].first ||
                a[i].sections.ranges[r].count != b[i].sections.ranges[r].count)
                return false;
    }
    return true;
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
    // `check` is the run's own reading with nothing written: it must tell
    // exactly what the run found.
    const auto report = [&] { return qel::check_page_file(source.string()); };
    try {
        const auto summary = qel::run_conversion(source.string(), folder().string());
        const auto reported = report();
        if (reported.numbered_pages != summary.numbered_pages ||
            reported.buttons != summary.buttons ||
            same_findings(reported.findings, summary.findings) == false)
            __builtin_trap();
        std::ifstream in(data_file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        if (bytes.size() != summary.data_file_bytes) __builtin_trap();
        // And the streamed run writes what the whole-text reader reads.
        const std::string text(reinterpret_cast<const char*>(data), size);
        const qel::PageFileReader whole(qel::decode_page_file(text));
        qel::MemoryOutputStream expected;
        qel::ChunkWriter(expected).write_header();
        qel::StreamPageSink sink(expected);
        qel::test::convert_whole_text(whole, sink);
        if (expected.bytes() != bytes) __builtin_trap();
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
