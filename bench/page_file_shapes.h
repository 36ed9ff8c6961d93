#pragma once

#include <string>

namespace qel::bench {

// Page files in the shapes the benchmarks measure, the same bytes on every run:
//  "max"       the largest legal page file: 51 static buttons and 51 pages of
//              51 buttons, 21 keys each, values of 5-60 bytes;
//  "huge"      the same shape with values of 1.5-3 KB, many over the 2047-byte cut;
//  "scaling-N" N numbered pages shaped like "max".
// Returns the empty text for an unknown shape.
std::string make_page_file(const std::string& shape);

}  // namespace qel::bench
