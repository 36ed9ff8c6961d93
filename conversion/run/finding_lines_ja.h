#pragma once
// What a conversion left out, told in Japanese to the person whose buttons
// they are: the window's box, and any other front end for users.

#include <string>
#include <vector>

#include "conversion_report.h"

namespace qel {

// The line above the findings.
inline constexpr char kLeftOutHeading[] = "一部の項目が変換されませんでした。";

// One UTF-8 line per finding that holds the user's data, naming the sections
// as the page file names them. Sections no conversion reads (UnreadSections)
// are no buttons of the user and get no line.
std::vector<std::string> user_finding_lines(const std::vector<Finding>& findings);

}  // namespace qel
