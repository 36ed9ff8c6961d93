#include "web_conversion.h"

#include <exception>
#include <new>

#include "conversion_error.h"
#include "error_texts.h"
#include "finding_lines.h"
#include "memory_file_system.h"

namespace qel::web {
namespace {

// The page's own folder: no path, so that messages name the files as the
// person knows them (the chosen page file's name, qel.dat).
constexpr const char* kFolder = "";

}  // namespace

// What the run left out, as the window lists it: the run's own findings.
std::vector<std::string> finding_lines(const ConversionSummary& summary) {
    return user_finding_lines(summary.findings);
}

WebConversion convert_in_memory(std::unique_ptr<InputFile> page_file, BlockSink* sink) {
    WebConversion result;
    try {
        const std::string source = page_file->path();
        MemoryFileSystem files(std::move(page_file), kDataTempFileName, sink);
        const ConversionSummary summary =
            run_conversion(source, kFolder, files, MissingPageFile::Fails);
        result.data_file = files.take_blocks(kDataFileName).value_or(std::vector<std::string>());
        result.findings = finding_lines(summary);
        result.succeeded = true;
    } catch (const std::bad_alloc&) {
        result.data_file.clear();
        result.message = text::errors::with_full_stop(OutOfMemory().what());
    } catch (const std::exception& e) {
        result.data_file.clear();
        result.message = text::errors::with_full_stop(e.what());
    }
    return result;
}

}  // namespace qel::web
