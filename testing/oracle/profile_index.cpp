/*
 * Indexes an INI text so that one section can be found and parsed without parsing the others. The
 * constructor records the headers in file order and a sorted list of their name hashes; section
 * searches that list, confirms the name and parses the lines up to the next header. value and
 * key_names both go through section.
 */
#include "profile_index.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "profile_lines.h"

namespace qel {

using profile::for_each_line;
using profile::header_name;

ProfileIndex::ProfileIndex(std::string text) : text_(std::move(text)) {
    // Checked before any offset is taken, since the casts below would silently cut a larger one.
    if (text_.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("INI text over 4 GiB");
    const std::string_view all = text_;
    const auto offset = [&](std::string_view part) {
        return static_cast<std::uint32_t>(part.data() - all.data());
    };
    // Lines before the first header belong to the section with the empty name.
    headers_.push_back({0, 0, 0, 0});
    for_each_line(all, 0, all.size(),
                  [&](std::string_view line, std::size_t start, std::size_t stop) {
                      const auto name = header_name(line);
                      if (!name) return;
                      // With "a=1", a newline and "[S]", the name begins at 5 and the header line
                      // at 4, which is where the unnamed section ends.
                      headers_.push_back({offset(*name), static_cast<std::uint32_t>(name->size()),
                                          static_cast<std::uint32_t>(start),
                                          static_cast<std::uint32_t>(stop)});
                  });
    by_hash_.reserve(headers_.size());
    const ProfileNameHash hash;
    for (std::uint32_t i = 0; i < headers_.size(); ++i)
        by_hash_.push_back({static_cast<std::uint32_t>(
                                hash(all.substr(headers_[i].name_begin, headers_[i].name_size))),
                            i});
    // Orders by hash, then by header index, which keeps repeated names in file order.
    std::sort(by_hash_.begin(), by_hash_.end());
}

std::optional<ProfileSection> ProfileIndex::section(std::string_view name, bool trim_name) const {
    if (trim_name) name = trim_profile_blanks(name);
    const std::string_view all = text_;
    // Cut to 32 bits just as in the constructor, or the search would miss.
    const auto h = static_cast<std::uint32_t>(ProfileNameHash{}(name));
    const ProfileNameEqual equal;
    // Only a section's first copy counts: the slots of one hash are in file order.
    for (auto it = std::lower_bound(by_hash_.begin(), by_hash_.end(), HashSlot{h, 0});
         it != by_hash_.end() && it->hash == h; ++it) {
        const Header& header = headers_[it->header];
        // Different names can share a hash, so the name itself decides.
        if (!equal(all.substr(header.name_begin, header.name_size), name)) continue;
        const std::size_t end =
            it->header + 1 < headers_.size() ? headers_[it->header + 1].line_begin : all.size();
        return parse_section(header.body_begin, end);
    }
    return std::nullopt;
}

std::vector<std::string_view> ProfileIndex::section_names() const {
    const std::string_view all = text_;
    std::vector<std::string_view> names;
    names.reserve(headers_.size());
    // These views point into text_ and must not outlive the index.
    for (const Header& h : headers_) names.push_back(all.substr(h.name_begin, h.name_size));
    return names;
}

ProfileSection ProfileIndex::parse_section(std::size_t begin, std::size_t end) const {
    return profile::parse_section(std::string_view(text_).substr(begin, end - begin));
}

std::vector<std::string> ProfileIndex::key_names(std::string_view name) const {
    std::vector<std::string> out;
    if (const auto s = section(name, false))
        for (const auto k : s->key_names()) out.emplace_back(k);
    return out;
}

std::string ProfileIndex::value(std::string_view name, std::string_view key) const {
    if (const auto s = section(name))
        if (const auto v = s->value(key)) return std::string(*v);
    // A missing section, a missing key and an empty value all give the same empty text.
    return {};
}

}  // namespace qel
