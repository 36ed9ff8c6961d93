/*
 * Collects section names into ranges of successive names; once one finds no room, the rest are
 * only counted.
 */
#include "conversion_report.h"

#include "section_name.h"

namespace qel {

void SectionNames::add(std::string_view name) {
    ++count;
    if (unnamed == 0 && !ranges.empty()) {
        SectionRange& last = ranges.back();
        // A range of one name has an empty last, so its first is compared instead.
        if (follows(last.last.empty() ? last.first : last.last, name)) {
            last.last = name;
            ++last.count;
            return;
        }
    }
    if (unnamed == 0 && ranges.size() < kMaxRanges)
        ranges.push_back({std::string(name), {}, 1});
    else
        ++unnamed;
}

bool holds_user_data(const Finding& finding) { return finding.kind != FindingKind::UnreadSections; }

}  // namespace qel
