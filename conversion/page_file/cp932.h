#pragma once

#include <string>
#include <string_view>

namespace qel {

// UTF-16 to code page 932 as the platform's WideCharToMultiByte converts
// with its default flags: one character per code unit, best-fit forms
// included ("é" becomes "e"), '?' where the platform has none (so a
// character outside the BMP becomes "??"). The same answer in every build.
std::string utf16_to_cp932(std::u16string_view text);

}  // namespace qel
