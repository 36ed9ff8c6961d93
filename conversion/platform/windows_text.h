#pragma once
// Text helpers shared by the Win32 files of the platform layer.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace qel::platform {

// UTF-8 to the UTF-16 the wide API takes.
std::wstring wide(const std::string& utf8);
// The system's own text for an error code, without its closing full stop.
std::string system_text(DWORD code);

}  // namespace qel::platform
