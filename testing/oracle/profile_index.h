#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "whole_section.h"

namespace qel {

// The page file held whole, as the tests' independent answer: an INI text
// indexed once: sections by name, each located by its byte
// range, so a lookup touches only the lines of its own section.
class ProfileIndex {
  public:
    // Plain bytes, no encoding conversion (see decode_page_file for marked files).
    explicit ProfileIndex(std::string text);
    ProfileIndex(const ProfileIndex&) = delete;
    ProfileIndex& operator=(const ProfileIndex&) = delete;

    // A value lookup trims the section name first; a key list fetch does not.
    std::optional<ProfileSection> section(std::string_view name, bool trim_name = true) const;

    // Conveniences for single questions, answered as the platform answers them.
    std::vector<std::string> key_names(std::string_view section) const;
    std::string value(std::string_view section, std::string_view key) const;

    // Every section header's name in file order, repeats included; [0] is the
    // unnamed section that holds the lines before the first header.
    std::vector<std::string_view> section_names() const;

  private:
    ProfileSection parse_section(std::size_t begin, std::size_t end) const;

    // Offsets into text_; a page file is far below 4 GiB (see kMaxPageFileBytes).
    struct Header {
        std::uint32_t name_begin;
        std::uint32_t name_size;
        std::uint32_t line_begin;  // where the previous section's lines end
        std::uint32_t body_begin;
    };
    struct HashSlot {
        std::uint32_t hash;
        std::uint32_t header;  // index into headers_
        auto operator<=>(const HashSlot&) const = default;
    };
    std::string text_;
    std::vector<Header> headers_;  // file order; [0] is the unnamed section before the first header
    std::vector<HashSlot> by_hash_;  // sorted, so equal names sit together in file order
};

}  // namespace qel
