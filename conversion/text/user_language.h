#pragma once

#include <string_view>

#include "language.h"

namespace qel::text {

// The language of a POSIX locale's messages, read as gettext reads them:
// LC_ALL, else LC_MESSAGES, else LANG, the first that is set and not empty
// decides. Japanese for a Japanese locale ("ja", "ja_JP.UTF-8", …),
// English for every other one and when none is set.
Language language_of_locale(const char* lc_all, const char* lc_messages, const char* lang);

// Japanese for a Windows language identifier whose primary language is Japanese.
Language language_of_windows_language(unsigned short language_id);

}  // namespace qel::text
