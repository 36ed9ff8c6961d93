// How texts are shown and worded: the code page 932 decoding where Windows
// and JIS-based tables part, the escapes, long names, the full stop, the
// user's language and the sentences' places.

#include <gtest/gtest.h>

#include <string>

#include "cp932_decode.h"
#include "display.h"
#include "error_texts.h"
#include "finding_texts.h"
#include "sentence.h"
#include "user_language.h"

namespace qel::text {
namespace {

struct Decoding {
    const char* bytes;
    const char* shown;
};

class ShiftJisDisplay : public testing::TestWithParam<Decoding> {};

TEST_P(ShiftJisDisplay, AsWindowsDecodesIt) {
    EXPECT_EQ(shift_jis_for_display(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShiftJisDisplay,
    testing::Values(
        // Where Windows and the JIS-based tables part: fullwidth forms, not the JIS ones.
        Decoding{"\x81\x60", "\uFF5E"},  // 〜 FULLWIDTH TILDE, not U+301C
        Decoding{"\x81\x7C", "\uFF0D"},  // − FULLWIDTH HYPHEN-MINUS, not U+2212
        Decoding{"\x81\x61", "\u2225"},  // ∥ PARALLEL TO, not U+2016
        Decoding{"\x81\x91", "\uFFE0"},  // ￠ not U+00A2
        Decoding{"\x81\x50", "\uFFE3"},  // ￣ not U+203E
        Decoding{"\x81\xCA", "\uFFE2"},  // ￢ not U+00AC
        // NEC special characters, NEC-selected IBM extensions, IBM extensions.
        Decoding{"\x87\x40", "\u2460"},        // ①
        Decoding{"\x87\x90", "\u2252"},        // ≒ (NEC row 13)
        Decoding{"\xED\x40", "\u7E8A"},        // 纊
        Decoding{"\xFA\x40", "\u2170"},        // ⅰ
        Decoding{"\xFA\x55", "\uFFE4"},        // ￤
        Decoding{"\xFC\x4B", "\u9ED1"},        // the last IBM extension
        Decoding{"\xF0\x40", "\uE000"},        // user-defined area: private use
        Decoding{"\xB1\xDD", "\uFF71\uFF9D"},  // half-width katakana
        Decoding{"\x96\xBC\x91\x4F"
                 "2",
                 "名前2"},
        // A backslash and a tilde are themselves.
        Decoding{"C:\\\x83\x70\x83\x58\\\x83\x4C\x81\x5B", "C:\\パス\\キー"}, Decoding{"~", "~"},
        // No character: bytes outside the code page, a lead byte without a
        // trail, a trail that is none; the byte after a lone lead is kept.
        Decoding{"\xA0\xFD\xFE\xFF", "\\xa0\\xfd\\xfe\\xff"}, Decoding{"a\x81", "a\\x81"},
        Decoding{"\x81 b", "\\x81 b"},
        // Past eight plain bytes, looked at eight at a time.
        Decoding{"Page0Button1\x83\x4C\x81\x5B", "Page0Button1キー"},
        Decoding{"Page0Button1\x7F\x80", "Page0Button1\\x7f\\x80"},
        Decoding{"\x85\x40", "\\x85@"},  // an empty row of the code page
        // Characters of the code page that would act rather than show.
        Decoding{"\x1B[2J\x7F\x80", "\\x1b[2J\\x7f\\x80"}));

// The display copies runs of printable ASCII as they are: every such byte
// must be itself in the code page, as Windows decodes it.
TEST(Cp932Decode, PrintableAsciiIsItself) {
    for (char c = 0x20; c < 0x7F; ++c) {
        const std::string byte(1, c);
        const Cp932Char decoded = cp932_char_at(byte, 0);
        EXPECT_EQ(decoded.length, 1u) << int{c};
        EXPECT_EQ(decoded.unit, static_cast<char16_t>(c)) << int{c};
    }
    EXPECT_EQ(shift_jis_for_display(" !~\\[\x83\x4C\x81\x5B]"), " !~\\[キー]");
}

TEST(NameForDisplay, ShortOnesWhole) {
    const std::string name(kLongNameBytes, 'a');
    EXPECT_EQ(name_for_display(name, Language::English), name);
}

TEST(NameForDisplay, LongOnesShortenedWithTheirLength) {
    const std::string name(kLongNameBytes + 1, 'a');
    EXPECT_EQ(name_for_display(name, Language::English),
              std::string(kShortenedNameBytes, 'a') + "… (201 bytes)");
    EXPECT_EQ(name_for_display(name, Language::Japanese),
              std::string(kShortenedNameBytes, 'a') + "…（201 バイト）");
}

TEST(NameForDisplay, KeptPrefixOfAGiantNameShowsTheWholeLength) {
    // The run keeps only a name's first bytes; its length is the whole name's.
    EXPECT_EQ(name_for_display(std::string(256, 'x'), 200'000'000, Language::English),
              std::string(kShortenedNameBytes, 'x') + "… (200000000 bytes)");
}

TEST(NameForDisplay, NeverSplitsADoubleByteCharacter) {
    // One byte, then double-byte characters: the last one would end past the cut.
    std::string name = "a";
    while (name.size() < 300) name += "\x83\x4C";  // キ
    const std::string shown = name_for_display(name, Language::English);
    std::string expected = "a";
    for (std::size_t i = 0; i < (kShortenedNameBytes - 1) / 2; ++i) expected += "キ";
    EXPECT_EQ(shown, expected + "… (301 bytes)");
}

TEST(TerminalSafe, EscapesWhatWouldActOnTheTerminal) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"/tmp/パス/pages.qpd", "/tmp/パス/pages.qpd"},
        {"a\x1b[31mb\x7f", "a\\x1b[31mb\\x7f"},
        {"\xC2\x9B", "\\xc2\\x9b"},                   // U+009B, a C1 control
        {"\xFF\xC3(", "\\xff\\xc3("},                 // no UTF-8
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},          // an encoded surrogate
        {"\xE0\x80\xAF", "\\xe0\\x80\\xaf"},          // an overlong form
        {"abc\u202Etxt.exe", "abc\\u{202E}txt.exe"},  // right-to-left override
        {"\u200E\u200F\u061C", "\\u{200E}\\u{200F}\\u{061C}"},
        {"\u202A\u202D\u2066\u2069", "\\u{202A}\\u{202D}\\u{2066}\\u{2069}"},
        {"\u2028\u2029\uFEFF", "\\u{2028}\\u{2029}\\u{FEFF}"},
        {"\u200D\U0001F600", "\u200D\U0001F600"},  // joiners and emoji lay out no line
        {"C:\\x", "C:\\x"},
        // Within a long run of plain characters, looked at eight bytes at a time.
        {"long ascii\x7fline and more", "long ascii\\x7fline and more"},
        {"long ascii\xffline and more", "long ascii\\xffline and more"},
        {"a longer line\x1b[2J of text", "a longer line\\x1b[2J of text"},
        // In the last bytes, after the whole words.
        {"a line that ends\x07.", "a line that ends\\x07."},
        {"nine byte\x9b", "nine byte\\x9b"},
    };
    std::string scratch;
    for (const auto& c : cases) {
        EXPECT_EQ(terminal_safe(c.in), c.out) << c.in;
        // In place, after what a line already holds.
        std::string line = "held\x1b" + c.in;
        make_terminal_safe(line, 5, scratch);
        EXPECT_EQ(line, "held\x1b" + c.out) << c.in;
    }
}

TEST(FullStop, AddedWhenTheLastCharacterSortsAfterTheDot) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"ファイル C:\\x を作成できません", "ファイル C:\\x を作成できません."},
        {"リストのインデックスが範囲を超えています (19)",
         "リストのインデックスが範囲を超えています (19)"},
        {"done.", "done."},  // '.' itself does not sort after '.'
        {"a-", "a-"},        // '-' sorts before it
        {"a/", "a/."},       // '/' right after it
        {"ends in 7", "ends in 7."},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(errors::with_full_stop(c.message), c.shown) << c.message;
}

TEST(UserLanguage, FirstSetVariableDecidesAsGettextReadsThem) {
    const struct {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        Language expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, Language::English},
        {nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},
        {nullptr, nullptr, "ja", Language::Japanese},
        {nullptr, "ja_JP.eucJP", "C", Language::Japanese},
        {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", Language::English},
        {"", "", "ja_JP.UTF-8", Language::Japanese},  // empty is unset
        {"en_US.UTF-8", nullptr, "ja_JP.UTF-8", Language::English},
        {"ja_JP@cjknarrow", nullptr, nullptr, Language::Japanese},
        {nullptr, nullptr, "jam_JM", Language::English},  // not Japanese
        {nullptr, nullptr, "POSIX", Language::English},
    };
    for (const auto& c : cases)
        EXPECT_EQ(language_of_locale(c.lc_all, c.lc_messages, c.lang), c.expected)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " "
            << (c.lang ? c.lang : "-");
    EXPECT_EQ(language_of_windows_language(0x0411), Language::Japanese);  // ja-JP
    EXPECT_EQ(language_of_windows_language(0x0409), Language::English);   // en-US
}

TEST(Say, FillsPlacesAndPicksTheEnglishForm) {
    constexpr Sentence s{"{0}: {1} key", "{0}: キー {1} 個", "{0}: {1} keys"};
    EXPECT_EQ(say(s, Language::English, {"A", "1"}, 1), "A: 1 key");
    EXPECT_EQ(say(s, Language::English, {"A", "2"}, 2), "A: 2 keys");
    EXPECT_EQ(say(s, Language::Japanese, {"A", "2"}, 2), "A: キー 2 個");
    // An argument is inserted as it is, even when it looks like a place.
    EXPECT_EQ(say(s, Language::English, {"{1}", "1"}, 1), "{1}: 1 key");
}

TEST(Say, FormsBuiltAtRunTimeInOneBufferEachFindTheirOwnPlaces) {
    const auto filled = [](std::string_view form) {
        std::string out;
        append_form(out, form, [&](std::size_t index) { out += static_cast<char>('a' + index); });
        return out;
    };
    // The same bytes at the same address, rewritten between the lines.
    std::string form = "x{0}y{1}z";
    EXPECT_EQ(filled(form), "xaybz");
    form = "{1}{0}{2}";
    EXPECT_EQ(filled(form), "bac");
    form = "{0}{0}{0}{0}{0}{0}{0}{0}{1}";  // more places than are kept
    EXPECT_EQ(filled(form), "aaaaaaaab");
    form = "{x}{0}{";
    EXPECT_EQ(filled(form), "{x}a{");
}

TEST(NameList, EndsWithHowManyAreNotNamedInEitherLanguage) {
    // "Page1", then "Page3 … Page9", then `more` not named.
    const auto list = [](std::uint64_t more, Language language) {
        std::string out;
        findings::append_range_start(out, true);
        out += "Page1";
        findings::append_range_start(out, false);
        out += "Page3";
        findings::append_range_join(out, 7);
        out += "Page9";
        if (more > 0) findings::append_more(out, more, false, language);
        return out;
    };
    EXPECT_EQ(list(0, Language::English), "Page1, Page3 … Page9");
    EXPECT_EQ(list(4, Language::English), "Page1, Page3 … Page9, … (4 more)");
    EXPECT_EQ(list(4, Language::Japanese), "Page1, Page3 … Page9, …（ほか 4 個）");
    std::string pair = "Page1";
    findings::append_range_join(pair, 2);
    EXPECT_EQ(pair + "Page2", "Page1, Page2");
    std::string none;
    findings::append_more(none, 12, true, Language::English);
    EXPECT_EQ(none, "… (12 more)");
}

}  // namespace
}  // namespace qel::text
