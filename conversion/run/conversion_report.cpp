/*
 * Builds the short section lists that findings carry, merging consecutively numbered names into
 * ranges and only counting what goes past the limit. Lists are shared between findings and copied
 * on the first change.
 */
#include "conversion_report.h"

#include "section_name.h"

namespace qel {

std::vector<SectionRange>& SectionRanges::own() {
    // An absent list is created and a shared one copied, so a change here does not show in other
    // findings.
    if (!list_)
        list_ = std::make_shared<std::vector<SectionRange>>();
    else if (list_.use_count() > 1)
        list_ = std::make_shared<std::vector<SectionRange>>(*list_);
    return *list_;
}

void SectionNames::add(std::string_view name, std::uint32_t whole_size) {
    ++count;
    // Once one section goes unnamed, so do all later ones; the ranges kept stay an unbroken start
    // of the list.
    if (unnamed > 0) {
        ++unnamed;
        return;
    }
    const KeptName kept(name, whole_size);
    // A cut name's number is not known, so it starts a range of its own.
    if (!ranges.empty() && !kept.is_cut()) {
        const SectionRange& range = ranges.back();
        const KeptName& previous = range.count == 1 ? range.first : range.last;
        if (!previous.is_cut() && follows(previous.head, kept.head)) {
            // Fetched anew through own(), which may have replaced the list that range refers to.
            SectionRange& grown = ranges.own().back();
            grown.last = kept;
            ++grown.count;
            return;
        }
    }
    if (ranges.size() < kMaxRanges)
        ranges.own().push_back({kept, {}, 1});
    else
        ++unnamed;
}

bool holds_user_data(const Finding& finding) { return finding.kind != FindingKind::UnreadSections; }

}  // namespace qel
