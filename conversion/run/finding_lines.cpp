#include "finding_lines.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "display.h"
#include "finding_texts.h"

namespace qel {
namespace {

namespace words = text::findings;
using text::Language;

// Builds a line straight into `out`: every piece is appended where it
// stands, with no string of its own (a report can hold 50 000 lines).
struct Wording {
    Language language;
    std::string& out;
    // Cleared by a name that is not printable ASCII as it stands.
    mutable bool plain = true;

    template <typename Integer>
    void number(Integer n) const {
        // Three numbers a line, mostly of a few digits: written from the
        // last digit back into a buffer of their own and appended in one
        // piece, which costs a third of std::to_chars and a push per digit.
        auto u = static_cast<std::make_unsigned_t<Integer>>(n);
        bool negative = false;
        if constexpr (std::is_signed_v<Integer>) {
            negative = n < 0;
            if (negative) u = 0 - u;
        }
        char digits[24];
        char* const end = digits + sizeof digits;
        char* first = end;
        do {
            *--first = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (negative) *--first = '-';
        out.append(first, static_cast<std::size_t>(end - first));
    }

    void name(std::string_view name) const { shown(name, name.size()); }
    // A name the report keeps only the start of is shown with its whole length.
    void name(const KeptName& name) const { shown(name.head, name.size); }

    void shown(std::string_view kept, std::uint64_t size) const {
        if (size == 0) {
            out += text::form_of(words::kNoName, language, 1);
        } else if (size <= text::kLongNameBytes && kept.size() == size &&
                   text::is_printable_ascii(kept)) {
            // Most names: shown as they stand, copied whole.
            out.append(kept);
        } else {
            plain = false;
            text::append_name_for_display(out, kept, size, language);
        }
    }

    // The ranges kept, at most `limit`, then how many sections are not among them.
    void list(const SectionNames& names, std::size_t limit = SIZE_MAX) const {
        const std::size_t shown = std::min(limit, names.ranges.size());
        std::uint64_t named = 0;
        for (std::size_t i = 0; i < shown; ++i) {
            const SectionRange& r = names.ranges[i];
            words::append_range_start(out, i == 0);
            name(r.first);
            if (r.count > 1) {
                words::append_range_join(out, r.count);
                name(r.last);
            }
            named += r.count;
        }
        const std::uint64_t more = names.count - std::min<std::uint64_t>(named, names.count);
        if (more > 0) words::append_more(out, more, shown == 0, language);
    }

    void with_buttons(const Finding& f) const {
        if (f.button_sections == 0 || f.button_sections == f.sections.count) return;
        const bool one_page = f.sections.count - f.button_sections == 1;
        say(one_page ? words::WithButtons::kOfOnePage : words::WithButtons::kOfPages,
            f.button_sections, [&](std::size_t) { number(f.button_sections); });
    }

    // The sentence with {0} the finding's list of sections and the other
    // places filled by `fill(index)`.
    template <typename Fill>
    void say(const text::Sentence& sentence, std::uint64_t count, Fill&& fill) const {
        text::append_form(out, text::form_of(sentence, language, count), fill);
    }
    template <typename Fill>
    void say_about(const Finding& f, const text::Sentence& sentence, std::uint64_t count,
                   Fill&& fill, std::size_t limit = SIZE_MAX) const {
        say(sentence, count, [&](std::size_t index) {
            if (index == 0)
                list(f.sections, limit);
            else
                fill(index);
        });
    }

    void line(const Finding& f) const {
        switch (f.kind) {
            case FindingKind::ButtonsAfterGap:
                return say_about(f,
                                 f.end == ListEnd::NoKeys ? words::ButtonsAfterGap::kNoKeys
                                                          : words::ButtonsAfterGap::kMissing,
                                 1, [&](std::size_t i) {
                                     if (i == 1) name(f.end_section);
                                 });
            case FindingKind::UnnamedPage:
                return say_about(f,
                                 f.end == ListEnd::NoPageName ? words::UnnamedPage::kNoPageName
                                                              : words::UnnamedPage::kEmptyPageName,
                                 1, [&](std::size_t i) {
                                     if (i == 1) with_buttons(f);
                                 });
            case FindingKind::AfterEndOfPages: {
                const text::Sentence& s =
                    f.end == ListEnd::NoPageName      ? words::AfterEndOfPages::kNoPageName
                    : f.end == ListEnd::EmptyPageName ? words::AfterEndOfPages::kEmptyPageName
                                                      : words::AfterEndOfPages::kMissing;
                return say_about(f, s, 1, [&](std::size_t i) {
                    if (i == 1) with_buttons(f);
                    if (i == 2) name(f.end_section);
                });
            }
            case FindingKind::NumberedOver50:
                return say_about(f, words::NumberedOver50::kLine, 1, [&](std::size_t i) {
                    if (i == 1) with_buttons(f);
                });
            case FindingKind::KeysPast21:
                return say_about(f, words::KeysPast21::kLine, f.keys_ignored, [&](std::size_t i) {
                    if (i == 1) number(f.keys_ignored);
                });
            case FindingKind::ValueCut:
                return say_about(
                    f, f.position < 0 ? words::ValueCut::kPageName : words::ValueCut::kValue, 1,
                    [&](std::size_t i) {
                        if (i == 1) number(f.value_bytes);
                        if (i == 2) number(f.kept_bytes);
                        if (i == 3) number(f.position);
                        if (i == 4) name(*f.key);
                    });
            case FindingKind::ValueShadowed:
                return say_about(f,
                                 f.name_cut ? words::ValueShadowed::kNameCut
                                            : words::ValueShadowed::kEarlierLine,
                                 1, [&](std::size_t i) {
                                     if (i == 1) number(f.position);
                                     if (i == 2) name(*f.key);
                                 });
            case FindingKind::UnreadSections:
            case FindingKind::RepeatedSections:
                return say_about(
                    f,
                    f.kind == FindingKind::UnreadSections ? words::UnreadSections::kLine
                                                          : words::RepeatedSections::kLine,
                    f.sections.count,
                    [&](std::size_t i) {
                        if (i == 1) number(f.sections.count);
                    },
                    words::kShortListRanges);
            case FindingKind::SectionsNotLookedAt:
                return say(words::SectionsNotLookedAt::kLine, f.sections.count, [&](std::size_t i) {
                    if (i == 1) number(f.sections.count);
                    if (i == 2) number(f.looked_at);
                });
        }
        list(f.sections);
    }
};

}  // namespace

bool append_finding_line(std::string& out, const Finding& finding, Language language) {
    Wording wording{language, out};
    wording.line(finding);
    return wording.plain;
}

std::string finding_line(const Finding& finding, Language language) {
    std::string out;
    append_finding_line(out, finding, language);
    return out;
}

std::vector<std::string> user_finding_lines(const Findings& findings, Language language) {
    std::vector<std::string> lines;
    for (const auto& f : findings)
        if (holds_user_data(f)) lines.push_back(finding_line(f, language));
    return lines;
}

}  // namespace qel
