/*
 * Derives the title from the path by string work alone, without opening the program file.
 */
#include "app_texts.h"

#include <windows.h>

namespace qel::window {

std::wstring application_title(std::wstring_view program_path) {
    const auto slash = program_path.find_last_of(L"\\/");
    std::wstring name(slash == std::wstring_view::npos ? program_path
                                                       : program_path.substr(slash + 1));
    if (const auto dot = name.find(L'.'); dot != std::wstring::npos) name.erase(dot);
    // For qelConv the call covers six characters, starting at the first e.
    if (name.size() > 1) CharLowerBuffW(name.data() + 1, static_cast<DWORD>(name.size() - 1));
    return name;
}

}  // namespace qel::window
