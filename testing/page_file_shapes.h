#pragma once

#include <ostream>
#include <string>

namespace qel::bench {

// Page files in the shapes the benchmarks measure, the same bytes on every run:
//  "max"       the largest legal page file: 51 static buttons and 51 pages of
//              51 buttons, 21 keys each, values of 5-60 bytes;
//  "huge"      the same shape with values of 1.5-3 KB, many over the 2047-byte cut;
//  "huge-2x"   twice "huge": values of 3-6 KB (about 100 MB; the largest legal
//              page file is about 115 MB);
//  "huge-6.5x" values of 10-20 KB (about 305 MiB): the page in the browser far
//              past any real page file;
//  "sections-N" N sections of a page name each (pages past 50 are never converted):
//              what the index alone costs per section;
//  "orphans-N" N button sections of pages that do not exist (pages 60 and up):
//              nothing converts, and everything is reported;
//  "scaling-N" N numbered pages shaped like "max".
// Returns the empty text for an unknown shape.
std::string make_page_file(const std::string& shape);

// Page files too big to build in memory, written to `out` piece by piece:
//  "giant-header"  one section header line of 200 MB;
//  "key-names"     the largest legal page file whose 2652 buttons all name
//                  their 21 keys with one 740-byte name and cut their first
//                  value (47 MB): every button has 40 findings on one key name;
//  "long-orphans"  a million button sections of pages that do not exist,
//                  numbered with 20 digits;
//  "utf16"         the shape "max" saved as UTF-16 with a byte-order mark and
//                  grown to 500 MB with a section of notes: comment lines of
//                  Japanese text;
//  "giant-section" sections a conversion reads, each bigger than any buffer:
//                  a 50 MB comment before the first header, a PageName of
//                  100 MB, and a button whose third value is 300 MB followed
//                  by a million more key lines (about 470 MB);
//  "tiny-sections" "max", then distinct short section names, one header line
//                  each ("[0]" to "[zzzzz]"), to just under 1 GiB;
//  "tiny-repeated" "max", then "[Page0]" lines to just under 1 GiB;
//  "random-over-50" static button sections numbered at random with nine
//                  digits, each with a key, to just under 1 GiB: as many as
//                  the index takes one by one, with the names that cost it
//                  the most memory (each reported, its number unlike the others).
// False for an unknown shape.
bool write_giant_page_file(const std::string& shape, std::ostream& out);

}  // namespace qel::bench
