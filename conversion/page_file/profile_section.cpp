#include "profile_section.h"

#include <algorithm>

#include "profile_lines.h"
#include "section_name.h"
#include "shift_jis.h"

namespace qel {
namespace {}  // namespace

std::string_view unquote_profile_value(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Only the bytes just before the cut are looked at: after any byte outside
// the lead byte ranges a character starts, and the lead-range bytes after it
// pair up.
std::string_view cut_profile_value(std::string_view v) {
    if (v.size() <= kMaxValueBytes) return v;
    constexpr std::size_t last = kMaxValueBytes - 1;
    std::size_t leads = 0;
    while (leads < last && sjis::is_lead_byte(static_cast<unsigned char>(v[last - 1 - leads])))
        ++leads;
    const bool last_starts_character = leads % 2 == 0;
    if (last_starts_character && sjis::char_length(v, last) == 2) return v.substr(0, last);
    return v.substr(0, kMaxValueBytes);
}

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

}  // namespace qel
