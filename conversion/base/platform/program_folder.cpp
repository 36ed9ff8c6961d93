/*
 * Keeps the program's path up to its last slash, or gives "." when it has none.
 */
#include "platform.h"

namespace qel::platform {

std::string program_folder() {
    const std::string path = program_path();
    const auto slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return std::string(".") + path_separator();
    return path.substr(0, slash + 1);
}

}  // namespace qel::platform
