#pragma once
// One conversion as the page runs it: the page file read through whatever the
// caller hands in, every file of the run in memory, and what the person at the
// page is shown in the end.

#include <memory>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "file_system.h"
#include "memory_file_system.h"

namespace qel::web {

struct WebConversion {
    bool succeeded = false;
    // The new qel.dat when it succeeded, in blocks (see MemoryFileSystem);
    // empty when it went to a sink.
    std::vector<std::string> data_file;
    // When it failed: the run's own message, with the window's full stop.
    std::string message;
    // What the conversion left out, one line each, as the window lists it.
    std::vector<std::string> findings;
};

// `sink`, when given, takes qel.dat block by block as the run writes it; what
// it took is the result only when the conversion succeeded.
WebConversion convert_in_memory(std::unique_ptr<InputFile> page_file, BlockSink* sink = nullptr);

// The lines the page lists for what a run left out. The single place where a
// run's summary becomes those lines.
std::vector<std::string> finding_lines(const ConversionSummary& summary);

}  // namespace qel::web
