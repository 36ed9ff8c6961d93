#include "finding_lines.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "display.h"
#include "finding_texts.h"

namespace qel {
namespace {

namespace words = text::findings;
using text::Language;
using text::say;

struct Wording {
    Language language;

    std::string name(std::string_view name) const {
        return name.empty() ? say(words::kNoName, language)
                            : text::name_for_display(name, language);
    }
    // A name the report keeps only the start of is shown with its whole length.
    std::string name(const KeptName& name) const {
        return name.size == 0 ? say(words::kNoName, language)
                              : text::name_for_display(name.head, name.size, language);
    }

    // The ranges kept, at most `limit`, then how many sections are not among them.
    std::string list(const SectionNames& names, std::size_t limit = SIZE_MAX) const {
        std::vector<std::string> shown;
        std::uint64_t named = 0;
        for (std::size_t i = 0; i < std::min(limit, names.ranges.size()); ++i) {
            const SectionRange& r = names.ranges[i];
            shown.push_back(
                words::range_text(name(r.first), r.count > 1 ? name(r.last) : "", r.count));
            named += r.count;
        }
        return words::name_list(shown, names.count - std::min<std::uint64_t>(named, names.count),
                                language);
    }

    std::string with_buttons(const Finding& f) const {
        if (f.button_sections == 0 || f.button_sections == f.sections.count) return "";
        const bool one_page = f.sections.count - f.button_sections == 1;
        return say(one_page ? words::WithButtons::kOfOnePage : words::WithButtons::kOfPages,
                   language, {std::to_string(f.button_sections)}, f.button_sections);
    }

    std::string line(const Finding& f) const {
        switch (f.kind) {
            case FindingKind::ButtonsAfterGap:
                return say(f.end == ListEnd::NoKeys ? words::ButtonsAfterGap::kNoKeys
                                                    : words::ButtonsAfterGap::kMissing,
                           language, {list(f.sections), name(f.end_section)});
            case FindingKind::UnnamedPage:
                return say(f.end == ListEnd::NoPageName ? words::UnnamedPage::kNoPageName
                                                        : words::UnnamedPage::kEmptyPageName,
                           language, {list(f.sections), with_buttons(f)});
            case FindingKind::AfterEndOfPages: {
                const text::Sentence& s =
                    f.end == ListEnd::NoPageName      ? words::AfterEndOfPages::kNoPageName
                    : f.end == ListEnd::EmptyPageName ? words::AfterEndOfPages::kEmptyPageName
                                                      : words::AfterEndOfPages::kMissing;
                return say(s, language, {list(f.sections), with_buttons(f), name(f.end_section)});
            }
            case FindingKind::NumberedOver50:
                return say(words::NumberedOver50::kLine, language,
                           {list(f.sections), with_buttons(f)});
            case FindingKind::KeysPast21:
                return say(words::KeysPast21::kLine, language,
                           {list(f.sections), std::to_string(f.keys_ignored)}, f.keys_ignored);
            case FindingKind::ValueCut:
                return say(
                    f.position < 0 ? words::ValueCut::kPageName : words::ValueCut::kValue, language,
                    {list(f.sections), std::to_string(f.value_bytes), std::to_string(f.kept_bytes),
                     std::to_string(f.position), name(*f.key)});
            case FindingKind::ValueShadowed:
                return say(f.name_cut ? words::ValueShadowed::kNameCut
                                      : words::ValueShadowed::kEarlierLine,
                           language, {list(f.sections), std::to_string(f.position), name(*f.key)});
            case FindingKind::UnreadSections:
                return say(
                    words::UnreadSections::kLine, language,
                    {list(f.sections, words::kShortListRanges), std::to_string(f.sections.count)},
                    f.sections.count);
            case FindingKind::RepeatedSections:
                return say(
                    words::RepeatedSections::kLine, language,
                    {list(f.sections, words::kShortListRanges), std::to_string(f.sections.count)},
                    f.sections.count);
        }
        return list(f.sections);
    }
};

}  // namespace

std::string finding_line(const Finding& finding, Language language) {
    return Wording{language}.line(finding);
}

std::vector<std::string> user_finding_lines(const std::vector<Finding>& findings,
                                            Language language) {
    std::vector<std::string> lines;
    for (const auto& f : findings)
        if (holds_user_data(f)) lines.push_back(finding_line(f, language));
    return lines;
}

}  // namespace qel
