#pragma once
// The system's own decoding of code page 932, for showing names from the page
// file. platform/ implements it per system.

#include <optional>
#include <string>
#include <string_view>

namespace qel::platform {

// One code page 932 character (1 or 2 bytes) to UTF-16; nullopt when it is not one.
std::optional<std::u16string> cp932_char_to_utf16(std::string_view one_char);

}  // namespace qel::platform
