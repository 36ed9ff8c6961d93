#include "section_name.h"

#include <limits>
#include <optional>

namespace qel {
namespace {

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

Numbered split_number(std::string_view name) {
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    std::string_view rest = name.substr(digits);
    Numbered out{name.substr(0, digits), std::nullopt};
    if (const auto n = take_number(rest); n && rest.empty() && *n < (std::uint64_t{1} << 62))
        out.number = n;
    return out;
}

}  // namespace

SectionKind kind_of_section(std::string_view name) {
    std::string_view rest = name;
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
