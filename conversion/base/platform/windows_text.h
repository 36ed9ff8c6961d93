#pragma once
// Text helpers shared by the Win32 files of the platform layer.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "wide_text.h"

namespace qel::platform {

// The system's own text for an error code, without its closing full stop.
std::string system_text(DWORD code);

}  // namespace qel::platform
