#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "page_file_limits.h"

namespace qel {

// Compares section and key names the way the platform's INI functions do:
// ASCII letters without regard to case, the trail byte of a double-byte
// character always exactly.
struct ProfileNameHash {
    std::size_t operator()(std::string_view name) const;
};
struct ProfileNameEqual {
    bool operator()(std::string_view a, std::string_view b) const;
};

// One section's lines, parsed; the names and values are views into the lines.
class ProfileSection {
  public:
    struct Entry {
        std::string_view name;
        std::string_view value;  // trimmed, still quoted
        bool listed;             // false for comments and lines without '='
    };

    explicit ProfileSection(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    // Key names in file order, duplicates kept, cut as the platform's
    // fixed-size key list buffer cuts them.
    std::vector<std::string_view> key_names() const;
    // The value of the first entry with that name, unquoted and cut to
    // kMaxValueBytes; nullopt when no entry has that name.
    std::optional<std::string_view> value(std::string_view key) const;
    // The same value before the cut: what the page file holds, unquoted.
    std::optional<std::string_view> uncut_value(std::string_view key) const;

    // Every line of the section that is not blank, in file order.
    const std::vector<Entry>& entries() const { return entries_; }

  private:
    std::vector<Entry> entries_;
};

// Trims what the INI functions treat as white space.
std::string_view trim_profile_blanks(std::string_view s);

}  // namespace qel
