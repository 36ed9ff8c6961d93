/*
 * Classifies a section name by the words and numbers it spells, maps that classification to an
 * index, and tells whether one name continues another's numbering. A name held whole goes through
 * kind_of_section, which takes words and numbers off the front of a view. A name arriving in
 * pieces goes through SectionKindScanner, a state machine that has to reach the same answer, so a
 * change to the accepted spellings belongs in both. Neither applies the limits on numbers;
 * asked_name_index does that.
 */
#include "section_name.h"

#include <limits>
#include <optional>

#include "page_file_limits.h"

namespace qel {
namespace {

// Leaves `rest` untouched on a mismatch, so the caller can try another word on the same view. Only
// `rest` is folded, so `lower_word` has to be lower case already.
bool take_word(std::string_view& rest, std::string_view lower_word) {
    if (rest.size() < lower_word.size()) return false;
    for (std::size_t i = 0; i < lower_word.size(); ++i)
        if (fold_ascii(rest[i]) != lower_word[i]) return false;
    rest.remove_prefix(lower_word.size());
    return true;
}

// The run asks for numbers written by std::to_string: digits, no leading zero.
std::optional<std::uint64_t> take_number(std::string_view& rest) {
    std::size_t n = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    if (n == 0 || (n > 1 && rest[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t i = 0; i < n; ++i) {
        const auto digit = static_cast<std::uint64_t>(rest[i] - '0');
        // The test is made before multiplying, since the product could wrap round. Once at kMax
        // the value stays there, whatever digits follow.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    rest.remove_prefix(n);
    return value;
}

// The name without its trailing number, and the number.
struct Numbered {
    std::string_view stem;
    std::optional<std::uint64_t> number;
};

// "page12" gives the stem "page" and 12; "page012" gives the same stem but no number, because
// take_number refuses the leading zero.
Numbered split_number(std::string_view name) {
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    std::string_view rest = name.substr(digits);
    Numbered out{name.substr(0, digits), std::nullopt};
    // The bound shuts out numbers that were capped at the maximum, which would no longer be exact,
    // and leaves room for the + 1 in follows().
    if (const auto n = take_number(rest); n && rest.empty() && *n < (std::uint64_t{1} << 62))
        out.number = n;
    return out;
}

}  // namespace

SectionKind kind_of_section(std::string_view name) {
    std::string_view rest = name;
    // Has to be tried before "static", which would also match the start of "staticbutton3" and
    // leave "button3" behind.
    if (take_word(rest, "staticbutton")) {
        const auto n = take_number(rest);
        if (n && rest.empty()) return {SectionKind::StaticButton, *n, 0};
        return {};
    }
    if (take_word(rest, "static"))
        return rest.empty() ? SectionKind{SectionKind::Static} : SectionKind{};
    if (!take_word(rest, "page")) return {};
    const auto p = take_number(rest);
    if (!p) return {};
    if (rest.empty()) return {SectionKind::Page, *p, 0};
    if (!take_word(rest, "button")) return {};
    const auto b = take_number(rest);
    if (b && rest.empty()) return {SectionKind::PageButton, *b, *p};
    return {};
}

// The families occupy adjoining ranges: the static page at 0, then static buttons, pages, and page
// buttons grouped by page. Button 3 of page 2 lies 2 * kMaxButtonsPerPage + 3 past the start of
// the last range.
std::optional<std::size_t> asked_name_index(const SectionKind& kind) {
    const auto below = [](std::uint64_t n, int limit) {
        return n < static_cast<std::uint64_t>(limit);
    };
    switch (kind.family) {
        case SectionKind::Other:
            return std::nullopt;
        case SectionKind::Static:
            return 0;
        case SectionKind::StaticButton:
            if (!below(kind.number, kMaxStaticButtons)) return std::nullopt;
            return 1 + static_cast<std::size_t>(kind.number);
        case SectionKind::Page:
            if (!below(kind.number, kMaxPages)) return std::nullopt;
            return 1 + kMaxStaticButtons + static_cast<std::size_t>(kind.number);
        case SectionKind::PageButton:
            // Both numbers need checking: button kMaxButtonsPerPage of page 0 would otherwise
            // share an index with button 0 of page 1.
            if (!below(kind.page, kMaxPages) || !below(kind.number, kMaxButtonsPerPage))
                return std::nullopt;
            return 1 + kMaxStaticButtons + kMaxPages +
                   static_cast<std::size_t>(kind.page) * kMaxButtonsPerPage +
                   static_cast<std::size_t>(kind.number);
    }
    return std::nullopt;
}

// Letters are dealt with inside the switch and return; a break leads to the digit handling below
// it, shared by both numbers.
void SectionKindScanner::step(char raw) {
    const char c = fold_ascii(raw);
    const bool digit = c >= '0' && c <= '9';
    switch (stage_) {
        case Stage::FirstWord:
            if (matched_ == 0) word_ = c == 's' ? "staticbutton" : c == 'p' ? "page" : nullptr;
            // The check for the terminator keeps a zero byte in the name from matching it and
            // moving matched_ past the word's end.
            if (word_ != nullptr && word_[matched_] != '\0' && word_[matched_] == c) {
                ++matched_;
                return;
            }
            // "page" and "staticbutton" go on with their number.
            if (word_ != nullptr && word_[matched_] == '\0' && digit) {
                stage_ = Stage::FirstNumber;
                break;
            }
            stage_ = Stage::Other;
            return;
        case Stage::Button:
            if (matched_ < 6 && "button"[matched_] == c) {
                ++matched_;
                return;
            }
            if (matched_ == 6 && digit) {
                stage_ = Stage::SecondNumber;
                break;
            }
            stage_ = Stage::Other;
            return;
        case Stage::FirstNumber:
            // Only a page's number may be followed by "button".
            if (!digit && c == 'b' && word_[0] == 'p' && number_ok()) {
                page_ = number_;
                stage_ = Stage::Button;
                // The 'b' just read is already the first letter of "button". leading_zero_ needs
                // no reset, as the next number's first digit sets it.
                matched_ = 1;
                digits_ = 0;
                number_ = 0;
                return;
            }
            break;
        case Stage::SecondNumber:
            break;
        case Stage::Other:
            return;
    }
    if (!digit) {
        stage_ = Stage::Other;
        return;
    }
    // Numbers too large to hold are kept as the largest number.
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (digits_ == 0) leading_zero_ = d == 0;
    ++digits_;
    number_ = number_ > (kMax - d) / 10 ? kMax : number_ * 10 + d;
}

SectionKind SectionKindScanner::result() const {
    switch (stage_) {
        case Stage::FirstWord:
            // "static" alone is the static page; any other start of a word is no name asked for.
            if (word_ != nullptr && word_[0] == 's' && matched_ == 6) return {SectionKind::Static};
            return {};
        case Stage::FirstNumber:
            if (!number_ok()) return {};
            if (word_[0] == 's') return {SectionKind::StaticButton, number_, 0};
            return {SectionKind::Page, number_, 0};
        case Stage::SecondNumber:
            if (!number_ok()) return {};
            return {SectionKind::PageButton, number_, page_};
        // The name stopped within "button" or right after it, as in "page3button", so the button's
        // number is absent.
        case Stage::Button:
        case Stage::Other:
            return {};
    }
    return {};
}

// Stems are compared without the digits, so "Page10" follows "page9" although the names differ in
// length.
bool follows(std::string_view previous, std::string_view name) {
    const Numbered a = split_number(previous);
    const Numbered b = split_number(name);
    if (!a.number || !b.number || *b.number != *a.number + 1 || a.stem.size() != b.stem.size())
        return false;
    for (std::size_t i = 0; i < a.stem.size(); ++i)
        if (fold_ascii(a.stem[i]) != fold_ascii(b.stem[i])) return false;
    return true;
}

}  // namespace qel
