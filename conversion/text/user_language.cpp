#include "user_language.h"

namespace qel::text {
namespace {

bool japanese(std::string_view locale) {
    // "ja" alone or followed by a territory, codeset or modifier; not "jam" or "jv".
    return locale.substr(0, 2) == "ja" &&
           (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
}

}  // namespace

Language language_of_locale(const char* lc_all, const char* lc_messages, const char* lang) {
    for (const char* value : {lc_all, lc_messages, lang})
        if (value != nullptr && *value != '\0')
            return japanese(value) ? Language::Japanese : Language::English;
    return Language::English;
}

Language language_of_windows_language(unsigned short language_id) {
    // The primary language is the low ten bits; LANG_JAPANESE is 0x11.
    return (language_id & 0x3FF) == 0x11 ? Language::Japanese : Language::English;
}

}  // namespace qel::text
