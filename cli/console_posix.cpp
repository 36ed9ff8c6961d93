/*
 * Console output needs no setup here; the language comes from three locale variables, each null
 * when unset.
 */
#include <cstdlib>

#include "console.h"
#include "user_language.h"

namespace qel::cli {

Utf8Console::Utf8Console() noexcept = default;
Utf8Console::~Utf8Console() = default;

text::Language console_language() {
    return text::language_of_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                    std::getenv("LANG"));
}

}  // namespace qel::cli
