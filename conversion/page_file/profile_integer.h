#pragma once

#include <cstdint>
#include <string_view>

namespace qel {

// Reads an integer value of the page file: leading blanks, then a decimal
// number with an optional sign, or a hexadecimal one after "$", "x", "X",
// "0x" or "0X" (a 32-bit pattern, so $FFFFFFFF is -1). Anything else is 0.
std::int32_t parse_profile_integer(std::string_view text);

}  // namespace qel
