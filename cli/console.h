#pragma once

#include <string_view>

#include "language.h"

namespace qel::cli {

// Makes the console show UTF-8 for as long as the object lives (on Windows
// the console's code page is switched and restored; elsewhere nothing to do).
class Utf8Console {
  public:
    Utf8Console() noexcept;
    // Restores the code page on Windows, so not defaulted here.
    ~Utf8Console();  // NOLINT(performance-trivially-destructible)
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

  private:
    [[maybe_unused]] unsigned previous_ = 0;  // the code page to restore, on Windows
};

// The language the user reads: on POSIX systems that of the locale's
// messages (LC_ALL, LC_MESSAGES, LANG), on Windows the user's display language.
text::Language console_language();

}  // namespace qel::cli
