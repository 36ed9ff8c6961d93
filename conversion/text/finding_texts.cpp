/*
 * Builds a list of sections onto the end of the caller's line, keeping nothing between calls.
 */
#include "finding_texts.h"

#include <charconv>

namespace qel::text::findings {
namespace {

// Both wordings must open with the two bytes ", ", which append_more may strip.
constexpr Sentence kMore{", … ({0} more)", ", …（ほか {0} 個）"};

}  // namespace

void append_range_start(std::string& out, bool first) {
    if (!first) out += ", ";
}

void append_range_join(std::string& out, std::uint64_t count) { out += count == 2 ? ", " : " … "; }

void append_more(std::string& out, std::uint64_t more, bool none_shown, Language language) {
    std::string_view form = form_of(kMore, language, more);
    if (none_shown) form.remove_prefix(2);  // the ", " that would follow a range
    append_form(out, form, [&](std::size_t index) {
        if (index != 0) return;
        // A 64-bit count has at most 20 digits, so to_chars cannot run out.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, more).ptr;
        out.append(digits, end);
    });
}

}  // namespace qel::text::findings
