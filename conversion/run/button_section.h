#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "button_record.h"
#include "conversion_error.h"
#include "page_file_limits.h"
#include "profile_integer.h"

namespace qel {

namespace button_section {

// What the key at each position of a button section supplies: 0-7 a text
// field, 8-13 an integer field, 14-19 a byte field (each by its index in the
// writing order), kSkip a position that is never read.
constexpr std::int16_t kSkip = 255;
constexpr std::array<std::int16_t, 21> kPositionTable{8,  14, 0,  5,  2,  3,  4,  9,     6,  10, 11,
                                                      15, 7,  19, 16, 13, 17, 18, kSkip, 12, 1};
static_assert(kPositionTable.size() == kButtonKeys &&
              kPositionTable[kUnreadButtonPosition] == kSkip);
constexpr std::int16_t kFirstIntegerSlot = 8;
constexpr std::int16_t kFirstByteSlot = 14;

// BOTH keeps what follows its first three bytes (counted in bytes, not characters).
constexpr std::size_t kBothPrefixBytes = 3;

}  // namespace button_section

// The value of the name the key list holds at `position`: read by its place
// where the section answers so (SectionAnswers), else by the name.
template <typename Section>
std::optional<std::string_view> listed_value(const Section& section,
                                             std::span<const std::string_view> keys,
                                             std::size_t position) {
    if constexpr (requires { section.listed_value(position); })
        return section.listed_value(position);
    else
        return section.value(keys[position]);
}

// Fills a button from one button section, as the streamed reader answers
// for it (SectionAnswers) or the whole-text reader (ProfileSection): the key
// at each position supplies one field, whatever its name. False when the
// section lists no keys (it counts as absent). Throws ListIndexOutOfRange
// when a position the record needs has no key.
template <typename Section>
bool read_button_section(const Section& section, ButtonRecord& button) {
    using namespace button_section;
    const auto keys = section.key_names();
    if (keys.empty()) return false;
    for (std::size_t position = 0; position < kPositionTable.size(); ++position) {
        const std::int16_t slot = kPositionTable[position];
        if (slot == kSkip) continue;
        if (position >= keys.size()) throw ListIndexOutOfRange(static_cast<int>(position));
        const std::string_view value = listed_value(section, keys, position).value_or("");
        if (slot < kFirstIntegerSlot) {
            button.texts[static_cast<std::size_t>(slot)] = value;
        } else if (slot < kFirstByteSlot) {
            button.integers[static_cast<std::size_t>(slot - kFirstIntegerSlot)] =
                parse_profile_integer(value);
        } else {
            button.bytes[static_cast<std::size_t>(slot - kFirstByteSlot)] =
                parse_profile_integer(value);
        }
    }
    std::string_view& both = button.text(TextField::BOTH);
    if (both.size() >= kBothPrefixBytes) both.remove_prefix(kBothPrefixBytes);
    return true;
}

}  // namespace qel
