#pragma once
// What a section's name says: which of the names a conversion asks for it
// spells, and whether it is the next in a numbered run.

#include <cstdint>
#include <string_view>

namespace qel {

// Letters compared as the platform compares names: ASCII without regard to case.
inline char fold_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Which section a conversion asks for a name spells. Numbers too large to hold
// are kept as the largest number, as far past every limit as they are.
struct SectionKind {
    enum Family { Other, Static, StaticButton, Page, PageButton };
    Family family = Other;
    std::uint64_t number = 0;  // button number, or page number for Page
    std::uint64_t page = 0;    // PageButton: the page
};

SectionKind kind_of_section(std::string_view name);

// Whether `name` is `previous` with its trailing number one higher (Page4 after page3).
bool follows(std::string_view previous, std::string_view name);

}  // namespace qel
