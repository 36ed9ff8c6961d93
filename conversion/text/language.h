#pragma once

#include <cstdint>

namespace qel::text {

// The languages a person can be told things in. The window and the page in
// the browser speak Japanese; the console tool speaks the user's.
enum class Language : std::uint8_t { English, Japanese };

}  // namespace qel::text
