#pragma once
// `check`: what a conversion of a page file would carry over and what it
// would leave out, without writing anything; and the same findings after `convert`.

#include <ostream>
#include <string>
#include <vector>

#include "conversion_report.h"
#include "language.h"

namespace qel::cli {

// Exit code of `check` when a conversion would leave something out.
constexpr int kExitLeftOut = 3;

// One line for each finding, UTF-8, page file texts shown as `dump` shows them.
std::vector<std::string> finding_lines(const Findings& findings, text::Language language);

// Prints the report on `page_file` (text or one JSON object) and returns 0
// when nothing would be left out, kExitLeftOut otherwise. Throws the
// conversion's own failure when a conversion would fail.
int check(const std::string& page_file, bool json, text::Language language, std::ostream& out);

// After a successful conversion: its findings, if any, one a line.
void print_findings(const Findings& findings, text::Language language, std::ostream& err);

}  // namespace qel::cli
