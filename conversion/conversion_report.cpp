#include "conversion_report.h"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_set>

#include "data_file_format.h"
#include "profile_index.h"

namespace qel {
namespace {

// Which of the names a conversion asks for a section header spells, compared
// as the reader compares names (ASCII letters without regard to case).
struct SectionId {
    enum Family { Other, Static, StaticButton, Page, PageButton };
    Family family = Other;
    std::uint64_t number = 0;  // button number, or page number for Page
    std::uint64_t page = 0;    // PageButton: the page
    auto operator<=>(const SectionId&) const = default;
};

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool take_word(std::string_view& rest, std::string_view lower_word) {
    if (rest.size() < lower_word.size()) return false;
    for (std::size_t i = 0; i < lower_word.size(); ++i)
        if (fold(rest[i]) != lower_word[i]) return false;
    rest.remove_prefix(lower_word.size());
    return true;
}

// The run asks for numbers written by std::to_string: digits, no leading zero.
// Numbers too large to hold are as far past the limit as any other.
std::optional<std::uint64_t> take_number(std::string_view& rest) {
    std::size_t n = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    if (n == 0 || (n > 1 && rest[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t i = 0; i < n; ++i) {
        const auto digit = static_cast<std::uint64_t>(rest[i] - '0');
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    rest.remove_prefix(n);
    return value;
}

SectionId identify(std::string_view name) {
    std::string_view rest = name;
    if (take_word(rest, "staticbutton")) {
        const auto n = take_number(rest);
        if (n && rest.empty()) return {SectionId::StaticButton, *n, 0};
        return {};
    }
    if (take_word(rest, "static")) return rest.empty() ? SectionId{SectionId::Static} : SectionId{};
    if (!take_word(rest, "page")) return {};
    const auto p = take_number(rest);
    if (!p) return {};
    if (rest.empty()) return {SectionId::Page, *p, 0};
    if (!take_word(rest, "button")) return {};
    const auto b = take_number(rest);
    if (b && rest.empty()) return {SectionId::PageButton, *b, *p};
    return {};
}

using Numbered = std::map<std::uint64_t, std::string_view>;

struct PageSections {
    std::optional<std::string_view> header;
    Numbered buttons;
};

// The first copy of every section header, sorted by what it names.
struct Inventory {
    std::optional<std::string_view> static_header;
    Numbered static_buttons;
    std::map<std::uint64_t, PageSections> pages;
    std::vector<std::string_view> unread;    // first copies, file order
    std::vector<std::string_view> repeated;  // later copies of names a conversion asks for
};

bool lists_keys(const ProfileIndex& index, std::string_view section) {
    const auto s = index.section(section, false);
    return s && !s->key_names().empty();
}

Inventory take_inventory(const ProfileIndex& index) {
    Inventory inv;
    const auto names = index.section_names();
    std::set<SectionId> seen;
    std::unordered_set<std::string_view, ProfileNameHash, ProfileNameEqual> seen_other;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view name = names[i];
        const SectionId id = identify(name);
        if (id.family == SectionId::Other) {
            // The lines before the first header only count when they hold keys.
            if (i == 0 && !lists_keys(index, name)) continue;
            if (seen_other.insert(name).second) inv.unread.push_back(name);
            continue;
        }
        if (!seen.insert(id).second) {
            inv.repeated.push_back(name);
            continue;
        }
        switch (id.family) {
            case SectionId::Static:
                inv.static_header = name;
                break;
            case SectionId::StaticButton:
                inv.static_buttons.emplace(id.number, name);
                break;
            case SectionId::Page:
                inv.pages[id.number].header = name;
                break;
            case SectionId::PageButton:
                inv.pages[id.page].buttons.emplace(id.number, name);
                break;
            case SectionId::Other:
                break;
        }
    }
    return inv;
}

// An upper bound of kNoLimit takes in the numbers too large to hold, kept as kNoLimit.
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
bool below(std::uint64_t n, std::uint64_t to) { return to == kNoLimit || n < to; }

// Of the button sections numbered [from, to), those a conversion would read
// as buttons if the list reached them.
std::vector<std::string> buttons_between(const ProfileIndex& index, const Numbered& buttons,
                                         std::uint64_t from, std::uint64_t to) {
    std::vector<std::string> out;
    for (auto it = buttons.lower_bound(from); it != buttons.end() && below(it->first, to); ++it)
        if (lists_keys(index, it->second)) out.emplace_back(it->second);
    return out;
}

Finding finding(FindingKind kind, std::vector<std::string> sections) {
    Finding f;
    f.kind = kind;
    f.sections = std::move(sections);
    return f;
}

class Reporter {
  public:
    explicit Reporter(const PageFileReader& reader)
        : reader_(reader), index_(reader.index()), inv_(take_inventory(index_)) {}

    ConversionReport run() {
        static_page();
        numbered_pages();
        unread_and_repeated();
        return std::move(report_);
    }

  private:
    void static_page() {
        check_page_name("Static", inv_.static_header);
        const int end = button_list("StaticButton", inv_.static_buttons, format::kMaxStaticButtons);
        list_end(inv_.static_buttons, "StaticButton", end, format::kMaxStaticButtons);
    }

    void numbered_pages() {
        int p = 0;
        for (; p < format::kMaxPages; ++p) {
            const std::string page = "Page" + std::to_string(p);
            if (reader_.page_name(page).empty()) break;  // an unnamed page ends the list
            ++report_.numbered_pages;
            const auto found = inv_.pages.find(static_cast<std::uint64_t>(p));
            const PageSections none;
            const PageSections& sections = found == inv_.pages.end() ? none : found->second;
            check_page_name(page, sections.header);
            const Numbered& buttons = sections.buttons;
            const int end = button_list(page + "Button", buttons, format::kMaxButtonsPerPage);
            list_end(buttons, page + "Button", end, format::kMaxButtonsPerPage);
        }
        if (p < format::kMaxPages) pages_end(p);
        lost_pages(format::kMaxPages, kNoLimit, FindingKind::NumberedOver50, "", ListEnd::Missing);
    }

    // Reads the buttons of one list as the run does; returns the first number not converted.
    int button_list(const std::string& prefix, const Numbered& buttons, int limit) {
        int n = 0;
        for (; n < limit; ++n) {
            const std::string section = prefix + std::to_string(n);
            ButtonRecord record;
            if (!reader_.read_button(section, record)) break;
            ++report_.buttons;
            // The page file may spell the name in other letter case.
            check_button(buttons.at(static_cast<std::uint64_t>(n)));
        }
        return n;
    }

    // Buttons after the gap that ended a list, and those numbered past its limit.
    void list_end(const Numbered& buttons, const std::string& prefix, int end, int list_limit) {
        const auto gap = static_cast<std::uint64_t>(end);
        const auto limit = static_cast<std::uint64_t>(list_limit);
        if (gap < limit) {
            auto after = buttons_between(index_, buttons, gap + 1, limit);
            if (!after.empty()) {
                Finding f = finding(FindingKind::ButtonsAfterGap, std::move(after));
                f.end_section = prefix + std::to_string(end);
                f.end = buttons.contains(gap) ? ListEnd::NoKeys : ListEnd::Missing;
                report_.findings.push_back(std::move(f));
            }
        }
        auto over = buttons_between(index_, buttons, limit, kNoLimit);
        if (!over.empty())
            report_.findings.push_back(finding(FindingKind::NumberedOver50, std::move(over)));
    }

    void pages_end(int end) {
        const std::string end_section = "Page" + std::to_string(end);
        ListEnd why = ListEnd::Missing;
        const auto found = inv_.pages.find(static_cast<std::uint64_t>(end));
        if (found != inv_.pages.end() && found->second.header) {
            const auto s = index_.section(*found->second.header);
            why = s && s->value("PageName") ? ListEnd::EmptyPageName : ListEnd::NoPageName;
        }
        lost_pages(static_cast<std::uint64_t>(end), static_cast<std::uint64_t>(end) + 1,
                   FindingKind::UnnamedPage, end_section, why);
        lost_pages(static_cast<std::uint64_t>(end) + 1, format::kMaxPages,
                   FindingKind::AfterEndOfPages, end_section, why);
    }

    // Pages numbered [from, to) that are left out whole: one finding for the
    // page sections with all their buttons, and one for each page whose
    // buttons are there without their page section.
    void lost_pages(std::uint64_t from, std::uint64_t to, FindingKind kind,
                    const std::string& end_section, ListEnd why) {
        Finding headers = finding(kind, {});
        std::vector<Finding> orphans;
        for (auto it = inv_.pages.lower_bound(from); it != inv_.pages.end() && below(it->first, to);
             ++it) {
            auto buttons = buttons_between(index_, it->second.buttons, 0, kNoLimit);
            if (it->second.header) {
                headers.sections.emplace_back(*it->second.header);
                headers.button_sections += buttons.size();
            } else if (!buttons.empty()) {
                // Without its page section a page's buttons are named one by one.
                orphans.push_back(
                    finding(kind == FindingKind::UnnamedPage ? FindingKind::AfterEndOfPages : kind,
                            std::move(buttons)));
            }
        }
        if (!headers.sections.empty()) orphans.insert(orphans.begin(), std::move(headers));
        for (auto& f : orphans) {
            f.end_section = end_section;
            f.end = why;
            report_.findings.push_back(std::move(f));
        }
    }

    void check_page_name(const std::string& section,
                         const std::optional<std::string_view>& spelled) {
        const auto s = index_.section(section);
        if (s) check_value(*s, spelled ? std::string(*spelled) : section, -1, "PageName");
    }

    void check_button(std::string_view spelled) {
        const std::string section(spelled);
        const auto s = index_.section(section, false);
        const auto keys = s->key_names();
        std::size_t key_lines = 0;
        for (const auto& e : s->entries()) key_lines += e.listed ? 1 : 0;
        if (key_lines > kButtonKeys) {
            Finding f = finding(FindingKind::KeysPast21, {section});
            f.keys_ignored = key_lines - kButtonKeys;
            report_.findings.push_back(std::move(f));
        }
        // The key at each position, as listed: up to the first empty name.
        std::vector<const ProfileSection::Entry*> listed;
        for (const auto& e : s->entries()) {
            if (!e.listed) continue;
            if (e.name.empty()) break;
            listed.push_back(&e);
        }
        for (std::size_t position = 0; position < kButtonKeys && position < keys.size();
             ++position) {
            if (position == kUnreadButtonPosition) continue;
            check_value(*s, section, static_cast<int>(position), keys[position]);
            check_shadowed(*s, section, position, keys[position], *listed[position]);
        }
    }

    // A lookup by name finds the first line of that name, which need not be
    // the key at this position.
    void check_shadowed(const ProfileSection& s, const std::string& section, std::size_t position,
                        std::string_view key, const ProfileSection::Entry& own) {
        const std::string_view name = trim_profile_blanks(key);
        const ProfileNameEqual equal;
        const ProfileSection::Entry* found = nullptr;
        for (const auto& e : s.entries()) {
            if (equal(e.name, name)) {
                found = &e;
                break;
            }
        }
        if (found == &own) return;
        Finding f = finding(FindingKind::ValueShadowed, {section});
        f.position = static_cast<int>(position);
        f.key = own.name;
        f.name_cut = found == nullptr;
        report_.findings.push_back(std::move(f));
    }

    void check_value(const ProfileSection& s, const std::string& section, int position,
                     std::string_view key) {
        const auto uncut = s.uncut_value(key);
        if (!uncut || uncut->size() <= kMaxValueBytes) return;
        Finding f = finding(FindingKind::ValueCut, {section});
        f.position = position;
        f.key = key;
        f.value_bytes = uncut->size();
        f.kept_bytes = s.value(key)->size();
        report_.findings.push_back(std::move(f));
    }

    void unread_and_repeated() {
        if (!inv_.unread.empty())
            report_.findings.push_back(
                finding(FindingKind::UnreadSections, {inv_.unread.begin(), inv_.unread.end()}));
        if (!inv_.repeated.empty())
            report_.findings.push_back(finding(FindingKind::RepeatedSections,
                                               {inv_.repeated.begin(), inv_.repeated.end()}));
    }

    const PageFileReader& reader_;
    const ProfileIndex& index_;
    Inventory inv_;
    ConversionReport report_;
};

}  // namespace

ConversionReport report_conversion(const PageFileReader& reader) { return Reporter(reader).run(); }

}  // namespace qel
