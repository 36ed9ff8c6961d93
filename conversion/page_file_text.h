#pragma once

#include <string>

namespace qel {

// A page file re-saved by an editor with a byte-order mark (UTF-8 or
// UTF-16) is handed over in code page 932, as the platform's INI functions
// do; every other file is returned byte for byte.
std::string decode_page_file(std::string bytes);

}  // namespace qel
