/*
 * Splits the folder off the program's path and joins a folder with a name, without doubling the
 * separator.
 */
#include "platform.h"

namespace qel::platform {

std::string program_folder() {
    const std::string path = program_path();
    const auto slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return std::string(".") + path_separator();
    return path.substr(0, slash + 1);
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string path(folder);
    const char sep = path_separator();
    // An empty folder gets no separator: "/name" would mean the root.
    if (!path.empty() && path.back() != sep && path.back() != '/') path.push_back(sep);
    return path.append(name);
}

}  // namespace qel::platform
