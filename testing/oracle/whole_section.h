#pragma once
// A section's lines parsed whole, every line kept: how the whole-text reader
// answers the questions the streamed reader is held to.

#include <optional>
#include <string_view>
#include <vector>

#include "profile_section.h"

namespace qel {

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

  private:
    std::vector<Entry> entries_;
};

namespace profile {

// The entries of a section's lines (those after its header line).
ProfileSection parse_section(std::string_view lines);

}  // namespace profile
}  // namespace qel
