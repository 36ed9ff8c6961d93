#include "sentence.h"

namespace qel::text {

std::string say(const Sentence& sentence, Language language,
                std::initializer_list<std::string_view> args, std::uint64_t count) {
    std::string_view form = sentence.japanese;
    if (language == Language::English)
        form = count != 1 && !sentence.english_plural.empty() ? sentence.english_plural
                                                              : sentence.english;
    std::string out;
    out.reserve(form.size() + 32);
    for (std::size_t i = 0; i < form.size(); ++i) {
        // A place is "{" digit "}"; a brace that starts none is kept as it is.
        if (form[i] == '{' && i + 2 < form.size() && form[i + 1] >= '0' && form[i + 1] <= '9' &&
            form[i + 2] == '}') {
            const auto index = static_cast<std::size_t>(form[i + 1] - '0');
            if (index < args.size()) out += *(args.begin() + index);
            i += 2;
        } else {
            out.push_back(form[i]);
        }
    }
    return out;
}

}  // namespace qel::text
