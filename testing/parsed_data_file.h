#pragma once
// A whole data file read into memory: what tests and fuzzers compare. The
// console tool walks a data file one button at a time instead.

#include <cstdint>
#include <string_view>
#include <vector>

#include "data_file_parser.h"

namespace qel {

struct ParsedDataFile {
    std::uint64_t size = 0;
    std::vector<ParsedPage> pages;  // the static page first
};

// Checked as walk_data_file checks it: throws DataFileFormatError.
ParsedDataFile parse_data_file(std::string_view bytes);

}  // namespace qel
