#include "finding_lines.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "conversion_run.h"
#include "display.h"
#include "test_support.h"

namespace qel {
namespace {

SectionNames named(const std::vector<std::string>& names) {
    SectionNames out;
    for (const auto& name : names) out.add(name);
    return out;
}

Finding finding(FindingKind kind, const std::vector<std::string>& sections) {
    Finding f;
    f.kind = kind;
    f.sections = named(sections);
    return f;
}

struct LineCase {
    const char* name;
    Finding finding;
    std::string line;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class UserFindingLine : public testing::TestWithParam<LineCase> {};

TEST_P(UserFindingLine, TellsWhatWasLeftOutInJapanese) {
    EXPECT_EQ(user_finding_lines({GetParam().finding}), std::vector<std::string>{GetParam().line});
}

// Every name in the finding is shown as it stands: printable ASCII, not shortened.
bool names_printable_ascii(const Finding& f) {
    const auto plain = [](std::string_view name, std::uint64_t size) {
        return size == 0 || (size <= text::kLongNameBytes && name.size() == size &&
                             std::all_of(name.begin(), name.end(),
                                         [](char c) { return c >= 0x20 && c < 0x7F; }));
    };
    bool all = plain(f.end_section, std::string_view(f.end_section).size());
    if (f.key) all = all && plain(f.key->head, f.key->size);
    for (const SectionRange& r : f.sections.ranges)
        all = all && plain(r.first.head, r.first.size) && plain(r.last.head, r.last.size);
    return all;
}

// The console prints a line without its terminal-safe pass when the line says
// it needs none: it may say so only when every name in it is printable ASCII,
// and must then be right in either language.
TEST_P(UserFindingLine, NeedsATerminalPassOnlyForNamesNotPrintableAscii) {
    const Finding& f = GetParam().finding;
    for (const auto language : {text::Language::English, text::Language::Japanese}) {
        std::string line = "before: ";
        const bool plain = append_finding_line(line, f, language);
        EXPECT_EQ(plain, names_printable_ascii(f));
        if (plain) EXPECT_EQ(text::terminal_safe(line), line);
    }
}

LineCase gap(const char* name, ListEnd end, std::vector<std::string> sections, std::string line) {
    Finding f = finding(FindingKind::ButtonsAfterGap, sections);
    f.end_section = "StaticButton3";
    f.end = end;
    return {name, f, std::move(line)};
}

LineCase page_end(const char* name, FindingKind kind, ListEnd end, std::uint64_t buttons,
                  std::vector<std::string> sections, std::string line) {
    Finding f = finding(kind, sections);
    f.end_section = "Page2";
    f.end = end;
    f.button_sections = buttons;
    return {name, f, std::move(line)};
}

LineCase keyed(const char* name, FindingKind kind, int position, std::string key, bool name_cut,
               std::string line) {
    Finding f = finding(kind, {"Page0Button1"});
    f.position = static_cast<std::int8_t>(position);
    f.key = Shared<KeptName>::make(KeptName(key));
    f.value_bytes = 2111;
    f.kept_bytes = 2047;
    f.name_cut = name_cut;
    f.keys_ignored = 2;
    return {name, f, std::move(line)};
}

// "ツール1" in Shift-JIS, as a page file spells a section name.
const std::string kToolSection =
    "\x83\x63\x81\x5B\x83\x8B"
    "1";

INSTANTIATE_TEST_SUITE_P(
    Kinds, UserFindingLine,
    testing::Values(
        gap("TwoAfterAGap", ListEnd::Missing, {"StaticButton4", "StaticButton5"},
            "StaticButton4, StaticButton5: StaticButton3 がないため、変換されませんでした"),
        gap("ARunAfterAButtonWithoutKeys", ListEnd::NoKeys,
            {"StaticButton4", "StaticButton5", "StaticButton6", "StaticButton9"},
            "StaticButton4 … StaticButton6, StaticButton9: StaticButton3 "
            "にキーがないため、変換されませんでした"),
        page_end("EmptyPageName", FindingKind::UnnamedPage, ListEnd::EmptyPageName, 1,
                 {"Page2", "Page2Button0"},
                 "Page2, Page2Button0（ボタンのセクション 1 個を含む）: PageName "
                 "が空で、そこでページが終わるため、変換されませんでした"),
        page_end("NoPageName", FindingKind::UnnamedPage, ListEnd::NoPageName, 0, {"Page2"},
                 "Page2: PageName がなく、そこでページが終わるため、変換されませんでした"),
        page_end("AfterAMissingPage", FindingKind::AfterEndOfPages, ListEnd::Missing, 2,
                 {"Page3", "Page3Button0", "Page3Button1"},
                 "Page3, Page3Button0, Page3Button1（ボタンのセクション 2 個を含む）: Page2 "
                 "がなく、そこでページが終わるため、変換されませんでした"),
        page_end("OnlyButtonsAfterAnEmptyName", FindingKind::AfterEndOfPages,
                 ListEnd::EmptyPageName, 1, {"Page4Button0"},
                 "Page4Button0: Page2 の PageName "
                 "が空で、そこでページが終わるため、変換されませんでした"),
        page_end("NumberedOver50", FindingKind::NumberedOver50, ListEnd::Missing, 0, {"Page51"},
                 "Page51: 番号が 50 を超えているため、変換されませんでした"),
        keyed("KeysPast21", FindingKind::KeysPast21, -1, "", false,
              "Page0Button1: 21 番目より後のキー 2 個は変換されませんでした"),
        keyed("ValueCut", FindingKind::ValueCut, 4, "Param", false,
              "Page0Button1: 値 4（キー Param）は 2111 バイトのうち 2047 "
              "バイトまでしか変換されませんでした"),
        keyed(
            "PageNameCut", FindingKind::ValueCut, -1, "PageName", false,
            "Page0Button1: PageName は 2111 バイトのうち 2047 バイトまでしか変換されませんでした"),
        keyed("ValueShadowed", FindingKind::ValueShadowed, 7, "Path", false,
              "Page0Button1: 値 7（キー "
              "Path）は変換されませんでした（同じ名前の前の行の値が使われます）"),
        keyed("NameCutShort", FindingKind::ValueShadowed, 20, "\x83\x4c\x81\x5b", true,
              "Page0Button1: 値 20（キー "
              "キー）は変換されませんでした（キーの一覧で名前が途中で切れるため、空になります）"),
        LineCase{"RepeatedSections",
                 finding(FindingKind::RepeatedSections, {"Page0", "", kToolSection}),
                 "同じ名前のセクションの 2 つ目以降 3 "
                 "個は変換されませんでした（最初のものだけが使われます）: "
                 "Page0, (名前なし), ツール1"},
        LineCase{"BrokenShiftJisShown", finding(FindingKind::NumberedOver50, {"Page\x83"}),
                 "Page\\x83: 番号が 50 を超えているため、変換されませんでした"},
        // A backslash is itself, never doubled (a Japanese font draws each as ¥).
        keyed("BackslashesAsSpelled", FindingKind::ValueCut, 4,
              "C:\\\x83\x70\x83\x58\\\x83\x4c\x81\x5b", false,
              "Page0Button1: 値 4（キー C:\\パス\\キー）は 2111 バイトのうち 2047 "
              "バイトまでしか変換されませんでした"),
        keyed("LongKeyShortened", FindingKind::ValueShadowed, 3, std::string(300, 'k'), false,
              "Page0Button1: 値 3（キー " + std::string(100, 'k') +
                  "…（300 バイト））は変換されませんでした（同じ名前の前の行の値が使われます）"),
        LineCase{"SectionsNotLookedAt",
                 [] {
                     Finding f;
                     f.kind = FindingKind::SectionsNotLookedAt;
                     f.sections.add_unnamed(300000000);
                     f.looked_at = 1045871;
                     return f;
                 }(),
                 "最初の 1045871 個より後のセクション 300000000 個は、変換で読まれないため 1 "
                 "つずつは調べられませんでした（名前は一覧になく、同じ名前のものがあっても区別され"
                 "ません）"},
        LineCase{"ManyRepeatedNamesFive",
                 finding(FindingKind::RepeatedSections, {"A", "B", "C", "D", "E", "F", "G"}),
                 "同じ名前のセクションの 2 つ目以降 7 "
                 "個は変換されませんでした（最初のものだけが使われます）: "
                 "A, B, C, D, E, …（ほか 2 個）"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// More sections than a finding names: the line says how many more there are.
TEST(UserFindingLines, SayHowManyMoreThanTheNamedRanges) {
    std::vector<std::string> every_other;
    for (int n = 0; n < 2 * static_cast<int>(SectionNames::kMaxRanges) + 20; n += 2)
        every_other.push_back("Page0Button" + std::to_string(n));
    const Finding f = finding(FindingKind::NumberedOver50, every_other);
    ASSERT_EQ(f.sections.unnamed, 10u);
    const auto lines = user_finding_lines({f});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Page0Button126, …（ほか 10 個）: 番号が 50 を超えている"),
              std::string::npos)
        << lines[0];
}

// Sections no conversion reads are no buttons of the user: no line for them.
TEST(UserFindingLines, LeaveOutSectionsNoConversionReads) {
    const auto lines = user_finding_lines({finding(FindingKind::UnreadSections, {"Settings"}),
                                           finding(FindingKind::NumberedOver50, {"Page60"})});
    EXPECT_EQ(lines,
              std::vector<std::string>{"Page60: 番号が 50 を超えているため、変換されませんでした"});
    EXPECT_TRUE(user_finding_lines({finding(FindingKind::UnreadSections, {"History"})}).empty());
}

// What a run returns, told: a gap in the static buttons and a missing page.
TEST(UserFindingLines, OfARealRun) {
    const test::TempFolder dir;
    std::string file = "[Static]\r\nPageName=Top\r\n";
    for (const char* name :
         {"StaticButton0", "StaticButton1", "StaticButton2", "StaticButton4", "StaticButton5"})
        file += test::button_section(name, test::sample_button_values(1));
    file += "[Page0]\r\nPageName=P\r\n[Page2]\r\nPageName=R\r\n" +
            test::button_section("Page2Button0", test::sample_button_values(2)) +
            "[Settings]\r\nx=1\r\n";
    test::write_bytes(dir.file("pages.qpd"), file);
    const ConversionSummary run = run_conversion(dir.file("pages.qpd"), dir.str());
    EXPECT_EQ(user_finding_lines(run.findings),
              (std::vector<std::string>{
                  "StaticButton4, StaticButton5: StaticButton3 がないため、変換されませんでした",
                  "Page2, Page2Button0（ボタンのセクション 1 個を含む）: Page1 "
                  "がなく、そこでページが終わるため、変換されませんでした"}));
}

// Keys named where the systems' code page 932 tables part, and a byte that is
// no character: the window's lines (and the page's) name them as Windows
// decodes them, as written by hand beside the page file. Run in the native
// build and in the Windows build under Wine alike.
TEST(UserFindingLines, NameJapaneseKeysAsWindowsDecodesThem) {
    const std::string fixtures = std::string(QELCONV_SOURCE_DIR) + "/web/tests/fixtures/";
    const test::TempFolder dir;
    test::write_bytes(dir.file("pages.qpd"), test::read_bytes(fixtures + "japanese-keys.qpd"));
    const ConversionSummary run = run_conversion(dir.file("pages.qpd"), dir.str());
    std::string lines;
    for (const auto& line : user_finding_lines(run.findings)) lines += line + "\n";
    EXPECT_EQ(lines, test::read_bytes(fixtures + "japanese-keys.lines"));
}

}  // namespace
}  // namespace qel
