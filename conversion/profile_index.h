#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// Largest value the platform's INI functions hand back, and the size of
// the buffer the key names of one section are fetched into.
constexpr std::size_t kMaxValueBytes = 2047;
constexpr std::size_t kKeyListBufferBytes = 16384;

// Compares section and key names the way the platform's INI functions do:
// ASCII letters without regard to case, the trail byte of a double-byte
// character always exactly.
struct ProfileNameHash {
    std::size_t operator()(std::string_view name) const;
};
struct ProfileNameEqual {
    bool operator()(std::string_view a, std::string_view b) const;
};

// One section's lines, parsed.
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

// An INI text indexed once: sections by name, each located by its byte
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

// Trims what the INI functions treat as white space.
std::string_view trim_profile_blanks(std::string_view s);

}  // namespace qel
