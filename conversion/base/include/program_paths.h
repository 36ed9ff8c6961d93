#pragma once
// Where the running program is, and how a path is joined on this system.
// Paths are UTF-8. platform/ implements them per system.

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

}  // namespace qel::platform
