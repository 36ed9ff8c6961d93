#include "conversion_report.h"

#include "section_name.h"

namespace qel {

void SectionNames::add(std::string_view name, std::uint32_t whole_size) {
    ++count;
    const KeptName kept(name, whole_size);
    // A cut name's number is not known, so it starts a range of its own.
    if (unnamed == 0 && !ranges.empty() && !kept.is_cut()) {
        SectionRange& range = ranges.back();
        const KeptName& previous = range.count == 1 ? range.first : range.last;
        if (!previous.is_cut() && follows(previous.head, kept.head)) {
            range.last = kept;
            ++range.count;
            return;
        }
    }
    if (unnamed == 0 && ranges.size() < kMaxRanges)
        ranges.push_back({kept, {}, 1});
    else
        ++unnamed;
}

bool holds_user_data(const Finding& finding) { return finding.kind != FindingKind::UnreadSections; }

}  // namespace qel
