#pragma once
// A sentence in every language, with places for what it names: {0}, {1}, …
// stand for the arguments in the order given. English has a second form for
// a count other than one; Japanese needs none.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "language.h"

namespace qel::text {

struct Sentence {
    std::string_view english;
    std::string_view japanese;
    // The English form for a count other than one; empty when it is the same.
    std::string_view english_plural = {};
};

// The form of the sentence in `language`; `count` picks the English one.
std::string_view form_of(const Sentence& sentence, Language language, std::uint64_t count);

namespace detail {

// Where the places of a form stand ("{" digit "}", at most kMost of them):
// found once for the last form seen, since a report prints thousands of
// lines of a few forms. `count` is kMost + 1 for a form with more places.
// It holds no memory of its own: kept per thread, it leaves nothing for a
// thread's end to free (mingw-w64 runs such destructors on a thread's
// storage after it is gone).
struct FormPlaces {
    static constexpr std::size_t kMost = 8;
    // A longer form is looked at each time.
    static constexpr std::size_t kKeptFormBytes = 512;
    char form[kKeptFormBytes] = {};
    std::size_t form_size = 0;  // 0: none kept
    std::size_t count = 0;
    std::size_t at[kMost] = {};
};
const FormPlaces& places_of(std::string_view form);

}  // namespace detail

// Appends the form to `out`, each place filled by `fill(index)`, which appends
// what stands there: a line is built in one buffer, its arguments straight
// into it, with no string of its own for each.
template <typename Fill>
void append_form(std::string& out, std::string_view form, Fill&& fill) {
    // Copied: a place may be filled by a form of its own, which takes over
    // the one kept.
    const detail::FormPlaces& kept = detail::places_of(form);
    const std::size_t count = kept.count;
    std::size_t at[detail::FormPlaces::kMost];
    std::copy_n(kept.at, std::min(count, detail::FormPlaces::kMost), at);
    std::size_t from = 0;
    if (count <= detail::FormPlaces::kMost) {
        for (std::size_t p = 0; p < count; ++p) {
            const std::size_t i = at[p];
            out.append(form.substr(from, i - from));
            fill(static_cast<std::size_t>(form[i + 1] - '0'));
            from = i + 3;
        }
        out.append(form.substr(from));
        return;
    }
    for (std::size_t i = form.find('{'); i != std::string_view::npos; i = form.find('{', i + 1)) {
        // A place is "{" digit "}"; a brace that starts none is kept as it is.
        if (i + 2 < form.size() && form[i + 1] >= '0' && form[i + 1] <= '9' && form[i + 2] == '}') {
            out.append(form.substr(from, i - from));
            fill(static_cast<std::size_t>(form[i + 1] - '0'));
            from = i + 3;
            i += 2;
        }
    }
    out.append(form.substr(from));
}

// The sentence in `language` with its places filled. `count` picks the
// English form; arguments are inserted as they are (already shown for display).
std::string say(const Sentence& sentence, Language language,
                std::initializer_list<std::string_view> args = {}, std::uint64_t count = 1);

}  // namespace qel::text
