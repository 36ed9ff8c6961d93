#pragma once
// What a section's name says: which of the names a conversion asks for it
// spells, and whether it is the next in a numbered run.

#include <cstddef>
#include <cstdint>
#include <optional>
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

// Where a section stands among the kAskedSectionNames names a conversion
// asks for; nullopt for one it never asks for (another name, or numbered
// past the last one asked). Two names of one place are one name to the
// platform: the words are compared without regard to case, and a number has
// one spelling.
std::optional<std::size_t> asked_name_index(const SectionKind& kind);

// The same answer as kind_of_section for a name handed over in pieces, as a
// name too long to hold is read back: fed in order, then asked once.
class SectionKindScanner {
  public:
    void feed(std::string_view piece) {
        for (const char c : piece) step(c);
    }
    SectionKind result() const;

  private:
    void step(char raw);
    bool number_ok() const { return digits_ > 0 && !(digits_ > 1 && leading_zero_); }
    // The first word ("staticbutton", of which "static" is a name on its
    // own, or "page"), a number, "button" after a page's number, its number.
    enum class Stage : std::uint8_t { FirstWord, FirstNumber, Button, SecondNumber, Other };
    Stage stage_ = Stage::FirstWord;
    const char* word_ = nullptr;  // lower case, being matched
    std::size_t matched_ = 0;
    std::uint64_t digits_ = 0;
    bool leading_zero_ = false;
    std::uint64_t number_ = 0;
    std::uint64_t page_ = 0;
};

// Whether `name` is `previous` with its trailing number one higher (Page4 after page3).
bool follows(std::string_view previous, std::string_view name);

}  // namespace qel
