#pragma once
// What a conversion left out, as lines a person reads, in either language:
// the console tool's lines, the window's box and the page's list. The words
// are the text module's (finding_texts.h); this picks the sentence for each
// finding and fills in the sections and names it concerns.

#include <string>
#include <vector>

#include "conversion_report.h"
#include "language.h"

namespace qel {

// One UTF-8 line for the finding, naming the sections as the page file names
// them (decoded as the platform decodes code page 932, long names shortened).
std::string finding_line(const Finding& finding, text::Language language);
// The same line appended to `out`: a report of many lines builds each into
// one buffer it keeps. True when every name in the line was printable ASCII:
// the line then holds only those and the sentence's own words, and needs no
// pass to make it safe for a terminal.
bool append_finding_line(std::string& out, const Finding& finding, text::Language language);

// One line per finding that holds the user's data: the window's box and the
// page's list. Sections no conversion reads (UnreadSections) are no buttons
// of the user and get no line.
std::vector<std::string> user_finding_lines(const Findings& findings,
                                            text::Language language = text::Language::Japanese);

}  // namespace qel
