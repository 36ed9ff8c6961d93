#include "whole_section.h"

#include <algorithm>

#include "page_file_limits.h"
#include "profile_lines.h"
#include "section_name.h"

namespace qel {
namespace {

using profile::for_each_line;
using profile::until_zero;

constexpr std::size_t kSectionEntriesReserved = 32;

}  // namespace

std::vector<std::string_view> ProfileSection::key_names() const {
    std::vector<std::string_view> names;
    // One allocation, not one per doubling: this runs twice for every button.
    names.reserve(entries_.size());
    // The platform hands the names over as one buffer of zero-terminated
    // names closed by one more zero; what does not fit is cut at 16382 bytes.
    std::size_t used = 0;
    for (const auto& e : entries_) {
        if (!e.listed) continue;
        if (e.name.empty()) break;  // an empty name ends the list
        used += e.name.size() + 1;
        names.push_back(e.name);
    }
    if (used + 1 <= kKeyListBufferBytes) return names;
    constexpr std::size_t kKept = kKeyListBufferBytes - 2;
    std::size_t kept = 0;
    std::vector<std::string_view> cut;
    for (const auto name : names) {
        if (kept >= kKept) break;
        const std::size_t room = kKept - kept;
        if (name.size() >= room) {
            cut.push_back(name.substr(0, room));
            break;
        }
        cut.push_back(name);
        kept += name.size() + 1;
    }
    return cut;
}

std::optional<std::string_view> ProfileSection::value(std::string_view key) const {
    const auto v = uncut_value(key);
    if (!v) return std::nullopt;
    return cut_profile_value(*v);
}

std::optional<std::string_view> ProfileSection::uncut_value(std::string_view key) const {
    key = trim_profile_blanks(key);
    const ProfileNameEqual equal;
    // The length and the last byte first (the comparison's own first test),
    // here rather than in the call: most names of a section differ in one of
    // them (Key1, Key10, Key2), and this runs for every key.
    const char last = key.empty() ? '\0' : fold_ascii(key.back());
    for (const auto& e : entries_)
        if (e.name.size() == key.size() && (key.empty() || fold_ascii(e.name.back()) == last) &&
            equal(e.name, key))
            return unquote_profile_value(e.value);
    return std::nullopt;
}

ProfileSection profile::parse_section(std::string_view lines) {
    std::vector<ProfileSection::Entry> entries;
    // A button's section is its 21 keys and rarely more: one allocation for
    // most sections instead of six (allocating is slow under Wine's heap).
    // Never more than the lines can hold (two bytes each at least): a million
    // one-line sections must not each take room for 32.
    entries.reserve(std::min(kSectionEntriesReserved, lines.size() / 2 + 1));
    for_each_line(lines, 0, lines.size(), [&](std::string_view line, std::size_t, std::size_t) {
        line = trim_profile_blanks(line);
        if (line.empty()) return;
        const bool comment = line.front() == ';';
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            entries.push_back({until_zero(line), {}, false});
            return;
        }
        entries.push_back({until_zero(trim_profile_blanks(line.substr(0, eq))),
                           until_zero(trim_profile_blanks(line.substr(eq + 1))), !comment});
    });
    return ProfileSection(std::move(entries));
}

}  // namespace qel
