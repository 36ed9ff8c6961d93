/*
 * Picks the form of a sentence, finds where its places stand and builds the finished text. say
 * gets the form from form_of and hands it to append_form, which takes the offsets from places_of
 * and calls back for each argument. The offsets sit in one slot per thread, so looking up a
 * different form overwrites what an earlier reference shows.
 */
#include "sentence.h"

#include <algorithm>
#include <type_traits>

namespace qel::text {

std::string_view form_of(const Sentence& sentence, Language language, std::uint64_t count) {
    if (language == Language::Japanese) return sentence.japanese;
    return count != 1 && !sentence.english_plural.empty() ? sentence.english_plural
                                                          : sentence.english;
}

namespace detail {

const FormPlaces& places_of(std::string_view form) {
    // Compared by its bytes, not its address: a form may be built at run time.
    thread_local FormPlaces last;
    static_assert(std::is_trivially_destructible_v<FormPlaces>);
    if (last.form_size != 0 && form == std::string_view(last.form, last.form_size)) return last;
    // A form over 512 bytes gets size 0, which the test above never matches.
    last.form_size = form.size() <= FormPlaces::kKeptFormBytes ? form.size() : 0;
    std::copy_n(form.data(), last.form_size, last.form);
    last.count = 0;
    for (std::size_t i = form.find('{'); i != std::string_view::npos; i = form.find('{', i + 1)) {
        // A place is "{" digit "}"; a brace that starts none is kept as it is.
        if (i + 2 < form.size() && form[i + 1] >= '0' && form[i + 1] <= '9' && form[i + 2] == '}') {
            if (last.count == FormPlaces::kMost) {
                last.count = FormPlaces::kMost + 1;
                break;
            }
            last.at[last.count++] = i;
            // Moves to the closing brace, so "{0}{1}" gives offsets 0 and 3.
            i += 2;
        }
    }
    return last;
}

}  // namespace detail

std::string say(const Sentence& sentence, Language language,
                std::initializer_list<std::string_view> args, std::uint64_t count) {
    const std::string_view form = form_of(sentence, language, count);
    std::string out;
    out.reserve(form.size() + 32);
    append_form(out, form, [&](std::size_t index) {
        // A place without an argument is left empty.
        if (index < args.size()) out += *(args.begin() + index);
    });
    return out;
}

}  // namespace qel::text
