/*
 * Feeds small page files to PageFileReader and checks the ButtonRecord fields and page names that
 * come back. Most tests build the text in memory and pass it to the constructor; those about a
 * missing file and byte order marks go through PageFileReader::open and a temporary folder.
 * read_button returns false when there is nothing to read, so the tests assert true before they
 * look at the record. A section with too few keys is a different outcome: it throws
 * ListIndexOutOfRange.
 */
#include "page_file_reader.h"

#include <gtest/gtest.h>

#include "conversion_error.h"
#include "test_support.h"

namespace qel {
namespace {

using test::button_section;

TEST(PageFileReader, KeysMapByPositionNotByName) {
    std::vector<std::string> v;
    for (int i = 0; i < 21; ++i) v.push_back("v" + std::to_string(i));
    // These positions are read as integers or bytes, so they need digits. Adding 100 lets a value
    // name its position and still fit a byte: position 17 holds "117".
    for (const int i : {0, 1, 7, 9, 10, 11, 13, 14, 15, 16, 17, 19}) v[i] = std::to_string(i + 100);
    const PageFileReader reader(button_section("B", v));
    ButtonRecord r;
    ASSERT_TRUE(reader.read_button("B", r));
    EXPECT_EQ(r.integer(IntegerField::BIDX), 100);
    EXPECT_EQ(r.byte(ByteField::BUIC), 101);
    EXPECT_EQ(r.text(TextField::BCAP), "v2");
    EXPECT_EQ(r.text(TextField::BOTH), "v3");  // shorter than three bytes: kept
    EXPECT_EQ(r.text(TextField::BPRM), "v4");
    EXPECT_EQ(r.text(TextField::BWRK), "v5");
    EXPECT_EQ(r.text(TextField::BICP), "v6");
    EXPECT_EQ(r.integer(IntegerField::BICI), 107);
    EXPECT_EQ(r.text(TextField::BHNT), "v8");
    EXPECT_EQ(r.integer(IntegerField::BKND), 109);
    EXPECT_EQ(r.integer(IntegerField::BSFL), 110);
    EXPECT_EQ(r.byte(ByteField::BEF), 111);
    EXPECT_EQ(r.text(TextField::BEFX), "v12");
    EXPECT_EQ(r.byte(ByteField::BEFS), 113);
    EXPECT_EQ(r.byte(ByteField::BEFD), 114);
    EXPECT_EQ(r.integer(IntegerField::BUCN), 115);
    EXPECT_EQ(r.byte(ByteField::BSMH), 116);
    EXPECT_EQ(r.byte(ByteField::BCNF), 117);
    // Position 18 is passed over: BCNF came from 17 and BPRI comes from 19.
    EXPECT_EQ(r.integer(IntegerField::BPRI), 119);
    EXPECT_EQ(r.text(TextField::BPAT), "v20");
}

struct BothCase {
    const char* value;
    const char* kept;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// BothCase. Without it a failing case is shown as the raw bytes of the struct.
void PrintTo(const BothCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

class BothField : public testing::TestWithParam<BothCase> {};

TEST_P(BothField, LosesItsFirstThreeBytes) {
    auto v = test::sample_button_values(1);
    v[3] = GetParam().value;
    const PageFileReader reader(button_section("B", v));
    ButtonRecord r;
    ASSERT_TRUE(reader.read_button("B", r));
    EXPECT_EQ(r.text(TextField::BOTH), GetParam().kept);
}

// Exactly three bytes leave nothing, while two are kept whole. In the last case 61 83 41 goes and
// 83 42 stays; counting three characters would have left nothing.
INSTANTIATE_TEST_SUITE_P(Cases, BothField,
                         testing::Values(BothCase{"abcdef", "def"}, BothCase{"abc", ""},
                                         BothCase{"ab", "ab"}, BothCase{"", ""},
                                         // bytes, not characters: splits a double-byte character
                                         BothCase{"a\x83\x41\x83\x42", "\x83\x42"}));

struct TooFewCase {
    int keys;
    const char* message;
};

void PrintTo(const TooFewCase& c, std::ostream* os) { *os << c.keys << " keys"; }

class TooFewKeys : public testing::TestWithParam<TooFewCase> {};

TEST_P(TooFewKeys, FailAtFirstMissingPositionRead) {
    auto v = test::sample_button_values(1);
    // Cutting the list to n keys leaves positions 0 to n-1, so position n is the first one
    // missing.
    v.resize(static_cast<std::size_t>(GetParam().keys));
    ButtonRecord r;
    try {
        PageFileReader(button_section("B", v)).read_button("B", r);
        FAIL() << "no failure for " << GetParam().keys << " keys";
    } catch (const ListIndexOutOfRange& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

// The number in the message is the position asked for. With 18 keys it is 19, not 18, because
// position 18 is not read.
INSTANTIATE_TEST_SUITE_P(
    Cases, TooFewKeys,
    testing::Values(TooFewCase{1, "リストのインデックスが範囲を超えています (1)"},
                    TooFewCase{5, "リストのインデックスが範囲を超えています (5)"},
                    TooFewCase{18, "リストのインデックスが範囲を超えています (19)"},
                    TooFewCase{20, "リストのインデックスが範囲を超えています (20)"}));

TEST(PageFileReader, PositionEighteenIsNeverRead) {
    auto v = test::sample_button_values(1);
    v[18] = "ignored";
    const PageFileReader first(button_section("B", v));
    v[18] = "other";
    const PageFileReader second(button_section("B", v));
    ButtonRecord a;
    ButtonRecord b;
    ASSERT_TRUE(first.read_button("B", a));
    ASSERT_TRUE(second.read_button("B", b));
    // Comparing the whole containers catches the value of position 18 turning up in any field.
    EXPECT_EQ(a.texts, b.texts);
    EXPECT_EQ(a.integers, b.integers);
    EXPECT_EQ(a.bytes, b.bytes);
}

TEST(PageFileReader, KeysBeyondTwentyOneAreIgnored) {
    auto v = test::sample_button_values(1);
    const PageFileReader first(button_section("B", v));
    ButtonRecord a;
    ASSERT_TRUE(first.read_button("B", a));
    for (int i = 0; i < 4; ++i) v.push_back("extra");
    const PageFileReader second(button_section("B", v));
    ButtonRecord b;
    ASSERT_TRUE(second.read_button("B", b));
    EXPECT_EQ(a.texts, b.texts);
    EXPECT_EQ(a.integers, b.integers);
    // The byte fields come from the last positions: where taking one key too
    // many or too few would show first.
    EXPECT_EQ(a.bytes, b.bytes);
}

TEST(PageFileReader, DuplicateKeyNamesBothReadTheFirstValue) {
    std::string file = "[B]\r\n";
    // Positions 2 and 4 share the name "same" but hold "first" and "second". The repeated key
    // still takes up its position, yet its value is looked up by name, which finds the earlier
    // one.
    for (int i = 0; i < 21; ++i)
        file += (i == 2 || i == 4 ? "same" : "k" + std::to_string(i)) + "=" +
                (i == 4   ? "second"
                 : i == 2 ? "first"
                          : "1") +
                "\r\n";
    const PageFileReader reader(file);
    ButtonRecord r;
    ASSERT_TRUE(reader.read_button("B", r));
    EXPECT_EQ(r.text(TextField::BCAP), "first");
    EXPECT_EQ(r.text(TextField::BPRM), "first");
}

TEST(PageFileReader, AbsentSectionsReadFalse) {
    const PageFileReader reader("[Empty]\r\n[OnlyComment]\r\n;x=1\r\n");
    ButtonRecord r;
    EXPECT_FALSE(reader.read_button("Missing", r));
    // A section without keys counts as absent, and a comment line is not a key.
    EXPECT_FALSE(reader.read_button("Empty", r));
    EXPECT_FALSE(reader.read_button("OnlyComment", r));
}

TEST(PageFileReader, PageNameOfMissingSectionOrKeyIsEmpty) {
    const PageFileReader reader("[Static]\r\nPageName=Top\r\n[Page0]\r\nOther=1\r\n");
    EXPECT_EQ(reader.page_name("Static"), "Top");
    // Page0 exists without the key and Page1 does not exist; the caller gets the same empty string
    // for both.
    EXPECT_EQ(reader.page_name("Page0"), "");
    EXPECT_EQ(reader.page_name("Page1"), "");
}

TEST(PageFileReader, MissingFileReadsAsEmpty) {
    const test::TempFolder folder;
    // A file that cannot be found is no error here: open returns a reader that has no sections.
    const auto reader = PageFileReader::open(folder.file("nothing-here.qpd"));
    ButtonRecord r;
    EXPECT_EQ(reader.page_name("Static"), "");
    EXPECT_FALSE(reader.read_button("StaticButton0", r));
}

struct MarkCase {
    const char* name;
    // A std::string, because UTF-16 text holds zero bytes, at which a C string would end.
    std::string bytes;
};

class ByteOrderMark : public testing::TestWithParam<MarkCase> {};

// "ページ" in Shift-JIS: 83 79 81 5B 83 57
const std::string kPageSjis = "\x83\x79\x81\x5B\x83\x57";

TEST_P(ByteOrderMark, MarkedFileReadsLikeItsShiftJisOriginal) {
    const test::TempFolder folder;
    test::write_bytes(folder.file("p.qpd"), GetParam().bytes);
    const auto reader = PageFileReader::open(folder.file("p.qpd"));
    // é best-fits to e; Thai ก has no form; 😀 is two code units without one.
    EXPECT_EQ(reader.page_name("Static"), kPageSjis + "e???");
}

// Writes the mark, then both bytes of each code unit in the chosen order: U+30DA becomes 30 DA in
// big endian and DA 30 in little endian. The braces in std::string{hi, lo} make a string of two
// characters; parentheses would mean a count and a fill character.
std::string utf16(std::u16string_view s, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t c : s) {
        const char hi = static_cast<char>(c >> 8);
        const char lo = static_cast<char>(c & 0xFF);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// The three cases encode the same text, so one expected value serves them. The lambda turns the
// name into the test's suffix, which must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Marks, ByteOrderMark,
    testing::Values(
        MarkCase{"Utf8",
                 "\xEF\xBB\xBF[Static]\r\nPageName=\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8\xC3\xA9"
                 "\xE0\xB8\x81\xF0\x9F\x98\x80\r\n"},
        MarkCase{"Utf16Le", utf16(u"[Static]\r\nPageName=ページéก😀\r\n", false)},
        MarkCase{"Utf16Be", utf16(u"[Static]\r\nPageName=ページéก😀\r\n", true)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel
