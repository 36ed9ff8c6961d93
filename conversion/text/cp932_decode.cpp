#include "cp932_decode.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>

namespace qel::text {
namespace {

constexpr std::uint16_t kRuns[] = {
#include "cp932_decode_table.inc"
};

// No sequence of code page 932 decodes to U+FFFF (a noncharacter).
constexpr std::uint16_t kNoCharacter = 0xFFFF;

// Indexed by the sequence: a single byte as itself, two bytes as lead * 256 + trail.
using UnitTable = std::array<std::uint16_t, 0x10000>;

const UnitTable& units() {
    static const std::unique_ptr<const UnitTable> table = [] {
        auto t = std::make_unique<UnitTable>();
        t->fill(kNoCharacter);
        for (std::size_t i = 0; i + 1 < std::size(kRuns);) {
            const std::size_t first = kRuns[i];
            const std::size_t count = kRuns[i + 1];
            for (std::size_t k = 0; k < count; ++k) (*t)[first + k] = kRuns[i + 2 + k];
            i += 2 + count;
        }
        return std::unique_ptr<const UnitTable>(std::move(t));
    }();
    return *table;
}

}  // namespace

Cp932Char cp932_char_at(std::string_view bytes, std::size_t at) {
    const UnitTable& table = units();
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // A lead byte is never a character alone, and no single byte reaches 0x100:
    // the two kinds of index never meet.
    if (table[lead] != kNoCharacter) return {1, static_cast<char16_t>(table[lead])};
    if (at + 1 < bytes.size()) {
        const auto trail = static_cast<unsigned char>(bytes[at + 1]);
        const std::uint16_t unit = table[(lead << 8) | trail];
        if (lead >= 0x80 && unit != kNoCharacter) return {2, static_cast<char16_t>(unit)};
    }
    return {};
}

}  // namespace qel::text
