#pragma once

#include <string>
#include <string_view>

namespace qel::window {

// The application's title: the program's file name without its folder and
// without everything from the first '.', every character after the first
// in lower case (qelConv.exe gives qelconv).
std::wstring application_title(std::wstring_view program_path);

}  // namespace qel::window
