#include "cp932.h"

#include <array>
#include <cstdint>
#include <memory>

namespace qel {
namespace {

// Taken once from the platform itself (scripts/cp932-table), so that both
// builds convert as the platform's INI functions do.
constexpr std::uint16_t kRuns[] = {
#include "cp932_table.inc"
};

// No code page 932 character is FFFF, and U+0000 has a form (00).
constexpr std::uint16_t kNoForm = 0xFFFF;

using FormTable = std::array<std::uint16_t, 0x10000>;

const FormTable& forms() {
    static const std::unique_ptr<const FormTable> table = [] {
        auto t = std::make_unique<FormTable>();
        t->fill(kNoForm);
        for (std::size_t i = 0; i + 1 < std::size(kRuns);) {
            const std::size_t first = kRuns[i];
            const std::size_t count = kRuns[i + 1];
            for (std::size_t k = 0; k < count; ++k) (*t)[first + k] = kRuns[i + 2 + k];
            i += 2 + count;
        }
        return std::unique_ptr<const FormTable>(std::move(t));
    }();
    return *table;
}

}  // namespace

std::string utf16_to_cp932(std::u16string_view text) {
    const FormTable& table = forms();
    std::string out;
    out.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        const std::uint16_t form = table[unit];
        if (form == kNoForm) {
            out.push_back('?');
        } else if (form > 0xFF) {
            out.push_back(static_cast<char>(form >> 8));
            out.push_back(static_cast<char>(form & 0xFF));
        } else {
            out.push_back(static_cast<char>(form));
        }
    }
    return out;
}

}  // namespace qel
