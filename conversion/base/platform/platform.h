#pragma once
// The few operating-system services the conversion needs. Paths are UTF-8;
// failures are thrown as the ConversionError the user should read.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qel::platform {

// The running program's own file, in full.
std::string program_path();
// The folder holding the running program, ending in the path separator.
std::string program_folder();
char path_separator();
// `name` in `folder`: one separator between them, the system's own unless
// the folder ends in one already ('/' is one on every system).
std::string join_path(std::string_view folder, std::string_view name);

// A hint that a large buffer about to be filled once should be backed by
// large pages where the system has them: first touches of fresh memory cost
// more than the copying on some machines.
void prefer_large_pages(void* buffer, std::size_t bytes) noexcept;

// One code page 932 character (1 or 2 bytes) to UTF-16; nullopt when it is not one.
std::optional<std::u16string> cp932_char_to_utf16(std::string_view one_char);

}  // namespace qel::platform
