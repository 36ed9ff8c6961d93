#include <windows.h>

#include "console.h"

namespace qel::cli {

Utf8Console::Utf8Console() noexcept : previous_(GetConsoleOutputCP()) {
    SetConsoleOutputCP(CP_UTF8);
}

Utf8Console::~Utf8Console() {
    if (previous_ != 0) SetConsoleOutputCP(previous_);
}

}  // namespace qel::cli
