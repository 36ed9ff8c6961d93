#pragma once

#include <ostream>

#include "data_file_parser.h"

namespace qel::cli {

void print_dump_text(std::ostream& out, const ParsedDataFile& file);
void print_dump_json(std::ostream& out, const ParsedDataFile& file);

}  // namespace qel::cli
