#pragma once
// A sentence in every language, with places for what it names: {0}, {1}, …
// stand for the arguments in the order given. English has a second form for
// a count other than one; Japanese needs none.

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

// The sentence in `language` with its places filled. `count` picks the
// English form; arguments are inserted as they are (already shown for display).
std::string say(const Sentence& sentence, Language language,
                std::initializer_list<std::string_view> args = {}, std::uint64_t count = 1);

}  // namespace qel::text
