/*
 * Saves the console's output code page before switching it to UTF-8, so that the destructor can
 * put it back.
 */
#include <windows.h>

#include "console.h"
#include "user_language.h"

namespace qel::cli {

Utf8Console::Utf8Console() noexcept : previous_(GetConsoleOutputCP()) {
    SetConsoleOutputCP(CP_UTF8);
}

Utf8Console::~Utf8Console() {
    // Zero means the old code page could not be read.
    if (previous_ != 0) SetConsoleOutputCP(previous_);
}

text::Language console_language() {
    return text::language_of_windows_language(GetUserDefaultUILanguage());
}

}  // namespace qel::cli
