#include "profile_section.h"

#include <algorithm>

#include "profile_lines.h"
#include "section_name.h"
#include "shift_jis.h"

namespace qel {
namespace {

using profile::for_each_line;
using profile::until_zero;

std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Cuts to kMaxValueBytes without splitting a double-byte character. Only the
// bytes just before the cut are looked at: after any byte outside the lead
// byte ranges a character starts, and the lead-range bytes after it pair up.
std::string_view cut_value(std::string_view v) {
    if (v.size() <= kMaxValueBytes) return v;
    constexpr std::size_t last = kMaxValueBytes - 1;
    std::size_t leads = 0;
    while (leads < last && sjis::is_lead_byte(static_cast<unsigned char>(v[last - 1 - leads])))
        ++leads;
    const bool last_starts_character = leads % 2 == 0;
    if (last_starts_character && sjis::char_length(v, last) == 2) return v.substr(0, last);
    return v.substr(0, kMaxValueBytes);
}

constexpr std::size_t kSectionEntriesReserved = 32;

}  // namespace

std::string_view trim_profile_blanks(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && profile::is_blank(s[b])) ++b;
    while (e > b && profile::is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::size_t ProfileNameHash::operator()(std::string_view name) const {
    // FNV-1a; on a 32-bit size_t (wasm32) the seed and product are cut to its width.
    std::size_t h = static_cast<std::size_t>(1469598103934665603ull);
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = sjis::char_length(name, i);
        const char c = n == 1 ? fold_ascii(name[i]) : name[i];
        h = static_cast<std::size_t>((h ^ static_cast<unsigned char>(c)) * 1099511628211ull);
        if (n == 2)
            h = static_cast<std::size_t>((h ^ static_cast<unsigned char>(name[i + 1])) *
                                         1099511628211ull);
        i += n;
    }
    return h;
}

bool ProfileNameEqual::operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    // Names of one section often differ only at their end (k1, k2): a last
    // byte that differs even folded cannot match, whatever character it ends.
    if (!a.empty() && fold_ascii(a.back()) != fold_ascii(b.back())) return false;
    for (std::size_t i = 0; i < a.size();) {
        const std::size_t n = sjis::char_length(a, i);
        if (n != sjis::char_length(b, i)) return false;
        if (n == 2) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
        } else if (fold_ascii(a[i]) != fold_ascii(b[i])) {
            return false;
        }
        i += n;
    }
    return true;
}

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
    return cut_value(*v);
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
            return unquote(e.value);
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
