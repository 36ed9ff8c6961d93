#include "sentence.h"

namespace qel::text {

std::string_view form_of(const Sentence& sentence, Language language, std::uint64_t count) {
    if (language == Language::Japanese) return sentence.japanese;
    return count != 1 && !sentence.english_plural.empty() ? sentence.english_plural
                                                          : sentence.english;
}

std::string say(const Sentence& sentence, Language language,
                std::initializer_list<std::string_view> args, std::uint64_t count) {
    const std::string_view form = form_of(sentence, language, count);
    std::string out;
    out.reserve(form.size() + 32);
    append_form(out, form, [&](std::size_t index) {
        if (index < args.size()) out += *(args.begin() + index);
    });
    return out;
}

}  // namespace qel::text
