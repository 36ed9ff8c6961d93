#pragma once

#include <cstddef>
#include <string_view>

#include "page_file_limits.h"

namespace qel {

// Compares section and key names the way the platform's INI functions do:
// ASCII letters without regard to case, the trail byte of a double-byte
// character always exactly.
struct ProfileNameHash {
    std::size_t operator()(std::string_view name) const;
};
struct ProfileNameEqual {
    bool operator()(std::string_view a, std::string_view b) const;
};

// Trims what the INI functions treat as white space.
std::string_view trim_profile_blanks(std::string_view s);

// A trimmed value as the platform hands it over: one pair of like quotes
// around it removed, then cut to kMaxValueBytes without splitting a
// double-byte character. The cut looks at no byte past the first
// kMaxValueBytes + 1, so the start of a longer value answers as the whole.
std::string_view unquote_profile_value(std::string_view v);
std::string_view cut_profile_value(std::string_view v);

}  // namespace qel
