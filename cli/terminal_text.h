#pragma once

#include <string>
#include <string_view>

namespace qel::cli {

// UTF-8 text, such as a message naming a path, made safe to print on a
// terminal: control characters (C0, DEL, C1) and bytes that are no valid
// UTF-8 become \xNN, so a file name cannot move the cursor or clear the screen.
std::string terminal_safe(std::string_view utf8);

}  // namespace qel::cli
