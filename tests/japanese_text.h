#pragma once

#include "sentence.h"

namespace qel::test {

// A sentence of the text module as the window (and the console tool in a
// Japanese locale) words it; for sentences without places, such as reasons.
inline const char* japanese(const text::Sentence& sentence) {
    // Every sentence's wording is a string literal, so it ends in a null.
    return sentence.japanese.data();
}

}  // namespace qel::test
