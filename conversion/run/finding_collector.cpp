#include "finding_collector.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <tuple>

#include "page_file_limits.h"
#include "section_name.h"
#include "stop_request.h"

namespace qel {
namespace {

// Where a section not carried over is reported.
enum Slot : std::uint8_t {
    kGap,          // after the gap of a converted list
    kOver,         // numbered over 50 in a converted list
    kUnnamedPage,  // the page that ends the pages, with its buttons
    kAfterEnd,     // pages after it, and buttons of pages after it
    kPagesOver,    // pages numbered over 50, and their buttons
};

std::uint32_t clamp32(std::uint64_t n) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, 0xFFFFFFFFu));
}

// Sections read back at once to tell whether they list keys: few enough
// bytes that memory stays small whatever the page file holds.
constexpr std::size_t kKeyCheckSections = 4096;

}  // namespace

struct FindingCollector::Candidate {
    std::uint32_t page;    // a numbered page's sections; 0 for the static page's
    std::uint32_t number;  // the button's number, or the page's for a page section
    SectionId section;
    std::uint8_t list;  // kGap, kOver: the list
    std::uint8_t slot;
    bool is_button;

    auto key() const { return std::tuple(slot, list, is_button, page, number, section); }
};

Finding& FindingCollector::add(FindingKind kind, SectionId id) {
    if (named_.empty() || named_id_ != id) {
        named_ = {};
        named_.add(file_.name(id), file_.name_size(id));
        named_id_ = id;
    }
    Finding& f = findings_.emplace_back();
    f.kind = kind;
    f.sections = named_;
    return f;
}

Shared<KeptName> FindingCollector::kept_key(const KeptName& kept) {
    const auto found = keys_.find(kept.head);
    if (found != keys_.end() && *found->second == kept) return found->second;
    // The map's key views the kept name it maps to, so an entry is replaced whole.
    if (found != keys_.end()) keys_.erase(found);
    auto shared = Shared<KeptName>::make(kept);
    keys_.emplace(shared->head, shared);
    return shared;
}

void FindingCollector::page_name(SectionId id, const SectionAnswers& section) {
    check_value(section, id, -1, "PageName");
}

void FindingCollector::button(SectionId id, const SectionAnswers& s) {
    converted_[id] = true;
    const std::uint32_t key_lines = s.key_lines();
    if (key_lines > kButtonKeys)
        add(FindingKind::KeysPast21, id).keys_ignored =
            key_lines - static_cast<std::uint32_t>(kButtonKeys);
    if (s.listed_plainly()) return;
    // A lookup by name finds the first line of that name, which need not be
    // the key at this position: its value is the one read, and the one that
    // may be cut.
    const auto keys = s.key_names();
    for (std::size_t position = 0; position < kButtonKeys && position < keys.size(); ++position) {
        if (position == kUnreadButtonPosition) continue;
        const SectionAnswers::Listed own = s.listed(position);
        if (own.value_cut) check_value(s, id, static_cast<int>(position), keys[position]);
        if (own.found_itself) continue;
        Finding& f = add(FindingKind::ValueShadowed, id);
        f.position = static_cast<std::int8_t>(position);
        f.key = kept_key(KeptName(own.name_head, own.name_size));
        f.name_cut = !own.found;
    }
}

void FindingCollector::check_value(const SectionAnswers& s, SectionId id, int position,
                                   std::string_view key) {
    const auto uncut = s.uncut_size(key);
    if (!uncut || *uncut <= kMaxValueBytes) return;
    Finding& f = add(FindingKind::ValueCut, id);
    f.position = static_cast<std::int8_t>(position);
    f.key = kept_key(KeptName(key));
    f.value_bytes = *uncut;
    f.kept_bytes = static_cast<std::uint32_t>(s.value(key)->size());
}

void FindingCollector::list_end(int converted, std::string_view end_section, ListEnd why) {
    lists_.push_back({findings_.size(), static_cast<std::uint64_t>(converted), end_section, why});
}

void FindingCollector::pages_end(int end, ListEnd why) {
    pages_end_ = end;
    pages_end_why_ = why;
}

// Calls f(candidate) for every first copy of a section a conversion could
// ask for that was not carried over.
template <typename F>
void FindingCollector::each_candidate(F&& f) const {
    const auto pages_end = static_cast<std::uint64_t>(pages_end_);
    const bool end_page_named = pages_end_why_ != ListEnd::Missing;
    const auto button_in_list = [&](SectionKind k, std::uint8_t list, SectionId id) {
        const std::uint64_t end = lists_[list].end;
        const auto limit = static_cast<std::uint64_t>(list == kStaticList ? kMaxStaticButtons
                                                                          : kMaxButtonsPerPage);
        if (k.number < end || (k.number == end && end < limit)) return;  // converted, or the gap
        f(Candidate{clamp32(k.page), clamp32(k.number), id, list, k.number < limit ? kGap : kOver,
                    true});
    };
    for (SectionId id = 0; id < file_.section_count(); ++id) {
        if ((id & 0xFFFF) == 0) throw_if_stop_requested();
        if (converted_[id]) continue;  // a button before its list's end: no candidate
        const SectionKind k = file_.kind(id);
        if (k.family == SectionKind::Other || k.family == SectionKind::Static) continue;
        if (!file_.is_first_copy(id)) continue;
        const std::uint64_t page = k.family == SectionKind::Page ? k.number : k.page;
        if (k.family == SectionKind::StaticButton) {
            button_in_list(k, kStaticList, id);
            continue;
        }
        const bool is_button = k.family == SectionKind::PageButton;
        if (page < pages_end) {
            if (is_button) button_in_list(k, static_cast<std::uint8_t>(page + 1), id);
            continue;
        }
        std::uint8_t slot = kAfterEnd;
        if (page >= static_cast<std::uint64_t>(kMaxPages))
            slot = kPagesOver;
        else if (page == pages_end && end_page_named)
            slot = kUnnamedPage;
        f(Candidate{clamp32(page), clamp32(is_button ? k.number : 0), id, 0, slot, is_button});
    }
}

bool FindingCollector::lists_keys(SectionId id) {
    const SectionId ids[] = {id};
    return file_.lists_keys(ids)[0];
}

// A button section that lists no keys holds nothing a conversion could carry over.
void FindingCollector::keep_those_with_keys(std::vector<Candidate>& candidates) {
    std::vector<SectionId> batch;
    std::vector<bool> keep(candidates.size(), true);
    std::vector<std::size_t> batch_at;
    const auto check = [&] {
        throw_if_stop_requested();
        const auto lists = file_.lists_keys(batch);
        for (std::size_t i = 0; i < lists.size(); ++i) keep[batch_at[i]] = lists[i];
        batch.clear();
        batch_at.clear();
    };
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].is_button) continue;
        batch.push_back(candidates[i].section);
        batch_at.push_back(i);
        if (batch.size() == kKeyCheckSections) check();
    }
    if (!batch.empty()) check();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (keep[i]) candidates[kept++] = candidates[i];
    candidates.resize(kept);
}

ConversionReport FindingCollector::finish(int numbered_pages, int buttons) {
    // Counted first, so that the list is allocated once at its size.
    std::size_t count = 0;
    each_candidate([&](const Candidate&) { ++count; });
    std::vector<Candidate> candidates;
    candidates.reserve(count);
    each_candidate([&](const Candidate& c) { candidates.push_back(c); });
    keep_those_with_keys(candidates);
    throw_if_stop_requested();
    // A stop request is looked at now and then even while a million are sorted.
    std::uint32_t compared = 0;
    std::sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        if ((++compared & 0x3FFFF) == 0) throw_if_stop_requested();
        return a.key() < b.key();
    });

    // One finding for each slot (and list) that has sections, in sorted order.
    std::vector<std::vector<Finding>> per_list(lists_.size());
    std::vector<Finding> pages;
    const SharedName end_page = "Page" + std::to_string(pages_end_);
    for (std::size_t i = 0; i < candidates.size();) {
        const Candidate& first = candidates[i];
        Finding f;
        if (first.slot == kGap || first.slot == kOver) {
            const ListEnding& list = lists_[first.list];
            f.kind =
                first.slot == kGap ? FindingKind::ButtonsAfterGap : FindingKind::NumberedOver50;
            if (first.slot == kGap) {
                f.end_section = list.end_section;
                f.end = list.why;
            }
        } else {
            f.kind = first.slot == kUnnamedPage ? FindingKind::UnnamedPage
                     : first.slot == kAfterEnd  ? FindingKind::AfterEndOfPages
                                                : FindingKind::NumberedOver50;
            if (first.slot != kPagesOver) {
                f.end_section = end_page;
                f.end = pages_end_why_;
            }
        }
        for (; i < candidates.size() && candidates[i].slot == first.slot &&
               candidates[i].list == first.list;
             ++i) {
            if ((i & 0xFFFF) == 0) throw_if_stop_requested();
            f.sections.add(file_.name(candidates[i].section),
                           file_.name_size(candidates[i].section));
            if (candidates[i].is_button && first.slot != kGap && first.slot != kOver)
                ++f.button_sections;
        }
        if (first.slot == kGap || first.slot == kOver)
            per_list[first.list].push_back(std::move(f));
        else
            pages.push_back(std::move(f));
    }
    candidates = {};

    // Sections no conversion reads, and later copies of those it does.
    Finding unread;
    unread.kind = FindingKind::UnreadSections;
    Finding repeated;
    repeated.kind = FindingKind::RepeatedSections;
    for (SectionId id = 0; id < file_.section_count(); ++id) {
        if ((id & 0xFFFF) == 0) throw_if_stop_requested();
        if (converted_[id]) continue;  // a first copy, and a button
        const bool other = file_.kind(id).family == SectionKind::Other;
        if (!file_.is_first_copy(id)) {
            if (!other) repeated.sections.add(file_.name(id), file_.name_size(id));
            continue;
        }
        // The lines before the first header only count when they hold keys.
        if (other && (id != 0 || lists_keys(id)))
            unread.sections.add(file_.name(id), file_.name_size(id));
    }
    // Past the index's budget, later copies of the names a conversion asks
    // for are known but not kept; they come after every copy named above.
    repeated.sections.add_unnamed(file_.repeats_not_indexed());
    Finding not_looked_at;
    not_looked_at.kind = FindingKind::SectionsNotLookedAt;
    not_looked_at.sections.add_unnamed(file_.sections_not_indexed());
    not_looked_at.looked_at = file_.indexed_before_budget();
    // Each list's own findings go in after its buttons' findings. They are
    // moved into the report's list as the collector's gives them up, block by
    // block, so that the findings of a page file full of cut values are held
    // only once.
    ConversionReport report;
    report.numbered_pages = numbered_pages;
    report.buttons = buttons;
    std::size_t taken = 0;  // of findings_, in the order they were found
    for (std::size_t l = 0; l <= lists_.size(); ++l) {
        const std::size_t upto = l < lists_.size() ? lists_[l].at : taken + findings_.size();
        for (; taken < upto; ++taken) {
            report.findings.push_back(std::move(findings_.front()));
            findings_.pop_front();
        }
        if (l < lists_.size())
            for (auto& f : per_list[l]) report.findings.push_back(std::move(f));
    }
    for (auto& f : pages) report.findings.push_back(std::move(f));
    if (!unread.sections.empty()) report.findings.push_back(std::move(unread));
    if (!repeated.sections.empty()) report.findings.push_back(std::move(repeated));
    if (!not_looked_at.sections.empty()) report.findings.push_back(std::move(not_looked_at));
    return report;
}

}  // namespace qel
