#pragma once

#include <ostream>
#include <string_view>

#include "data_file_parser.h"
#include "language.h"

namespace qel::cli {

// Both print as they walk the data file: memory stays near the file's own
// size whatever its shape. The file is checked whole before the first line,
// so a damaged file prints only its DataFileFormatError.
// The text's summary line is in `language`; the structure below it keeps the
// data file's own tags and English labels, in every language.
void print_dump_text(std::ostream& out, std::string_view data_file, text::Language language);
void print_dump_json(std::ostream& out, std::string_view data_file);

}  // namespace qel::cli
