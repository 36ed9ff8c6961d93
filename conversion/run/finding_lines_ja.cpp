#include "finding_lines_ja.h"

#include <string_view>

#include "text_display.h"

namespace qel {
namespace {

std::string shown_name(std::string_view name) {
    return name.empty() ? "(名前なし)" : shift_jis_for_display(name);
}

// A name the report keeps only the start of says so, with its whole length.
std::string shown_name(const KeptName& name) {
    if (!name.is_cut()) return shown_name(name.head);
    return shift_jis_for_display(name.head) + "…（" + std::to_string(name.size) + " バイト）";
}

// Every range kept ("first … last" for three or more), then how many more
// there are: a long list is shortened, never cut without a word.
std::string name_list(const SectionNames& names) {
    std::string out;
    for (const auto& r : names.ranges) {
        if (!out.empty()) out += ", ";
        out += range_text(r, [](const KeptName& n) { return shown_name(n); });
    }
    if (names.unnamed > 0)
        out += (out.empty() ? "" : ", ") + std::string("ほか ") + std::to_string(names.unnamed) +
               " 個";
    return out;
}

std::string with_buttons(const Finding& f) {
    if (f.button_sections == 0 || f.button_sections == f.sections.count) return "";
    return "（ボタンのセクション " + std::to_string(f.button_sections) + " 個を含む）";
}

std::string page_end_reason(const Finding& f) {
    const std::string page = shown_name(f.end_section);
    switch (f.end) {
        case ListEnd::NoPageName:
            return page + " に PageName がなく、そこでページが終わるため";
        case ListEnd::EmptyPageName:
            return page + " の PageName が空で、そこでページが終わるため";
        default:
            return page + " がなく、そこでページが終わるため";
    }
}

std::string key_named(const Finding& f) {
    return "値 " + std::to_string(f.position) + "（キー " + shown_name(*f.key) + "）";
}

std::string finding_line(const Finding& f) {
    std::string names = name_list(f.sections);
    switch (f.kind) {
        case FindingKind::ButtonsAfterGap:
            return names + ": " + shown_name(f.end_section) +
                   (f.end == ListEnd::NoKeys ? " にキーがない" : " がない") +
                   "ため、変換されませんでした";
        case FindingKind::UnnamedPage:
            return names + with_buttons(f) + ": " +
                   (f.end == ListEnd::NoPageName ? "PageName がなく" : "PageName が空で") +
                   "、そこでページが終わるため、変換されませんでした";
        case FindingKind::AfterEndOfPages:
            return names + with_buttons(f) + ": " + page_end_reason(f) + "、変換されませんでした";
        case FindingKind::NumberedOver50:
            return names + with_buttons(f) + ": 番号が 50 を超えているため、変換されませんでした";
        case FindingKind::KeysPast21:
            return names + ": 21 番目より後のキー " + std::to_string(f.keys_ignored) +
                   " 個は変換されませんでした";
        case FindingKind::ValueCut:
            return names + ": " +
                   (f.position < 0 ? std::string("PageName は ") : key_named(f) + "は ") +
                   std::to_string(f.value_bytes) + " バイトのうち " + std::to_string(f.kept_bytes) +
                   " バイトまでしか変換されませんでした";
        case FindingKind::ValueShadowed:
            return names + ": " + key_named(f) + "は変換されませんでした（" +
                   (f.name_cut ? "キーの一覧で名前が途中で切れるため、空になります"
                               : "同じ名前の前の行の値が使われます") +
                   "）";
        case FindingKind::RepeatedSections:
            return "同じ名前のセクションの 2 つ目以降 " + std::to_string(f.sections.count) +
                   " 個は変換されませんでした（最初のものだけが使われます）: " + names;
        case FindingKind::UnreadSections:
            break;
    }
    return names;
}

}  // namespace

std::vector<std::string> user_finding_lines(const std::vector<Finding>& findings) {
    std::vector<std::string> lines;
    for (const auto& f : findings)
        if (holds_user_data(f)) lines.push_back(finding_line(f));
    return lines;
}

}  // namespace qel
