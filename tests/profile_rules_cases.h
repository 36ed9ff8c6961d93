/*
 * Two tables pair the text of a page file with the answer expected from it: one value looked up by
 * section and key, or the list of a section's key names. They are plain data, built afresh on each
 * call and tied to no reader, so a parameterized test can run them against its own. Texts are
 * bytes, not characters, and several rows turn on which byte is the lead or trail half of a
 * Shift-JIS pair.
 */
#pragma once
// How the platform's INI functions answer the two questions a conversion
// asks, case by case: every reader of page files is held to these.

#include <ostream>
#include <string>
#include <vector>

namespace qel::test {

struct ValueCase {
    // Used as the suffix of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* name;
    // A std::string because some files contain a zero byte. Such literals need the s suffix: built
    // from a plain literal, the string would stop at the first zero and the row would test a
    // shorter file.
    std::string file;
    std::string section;
    std::string key;
    // Empty for a missing section or key as well as for a bare line, so these rows cannot tell the
    // three apart.
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup; printing the name keeps a 70000-byte file
// out of the failure message.
inline void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

// n double-byte characters (katakana A, 83 41).
inline std::string pairs(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\x83\x41";
    return s;
}

// Bytes that look like ASCII do not count as such in the trail half of a pair: 83 41 and 83 61
// stay different names although 41 and 61 are A and a, and the 5D in "[\x83\x5d" closes no header,
// so j=2 still belongs to section s. A line feed after a lone lead byte does end the line.
inline std::vector<ValueCase> profile_value_cases() {
    using namespace std::string_literals;
    // The longest value returned, in bytes. A cut that would split a pair moves back one byte:
    // 1024 pairs take 2048 bytes, the 2047th is a lead byte, so 1023 pairs (2046 bytes) remain.
    // With one v in front, 1023 pairs end exactly at 2047 and all stay. A lead byte followed by 01
    // is no pair and is kept. Quotes come off first, so a quoted value of 2047 bytes survives
    // whole.
    const std::string k2047(2047, 'v');
    return {
        ValueCase{"LfEndsLines", "[s]\nk=1\n", "s", "k", "1"},
        ValueCase{"CrEndsLines", "[s]\rk=1\r", "s", "k", "1"},
        ValueCase{"MixedLineEnds", "[s]\r\na=1\rk=2\nz=3", "s", "k", "2"},
        ValueCase{"LastLineNeedsNoEnd", "[s]\nk=1", "s", "k", "1"},
        ValueCase{"EmptyFileHasNoSections", "", "s", "k", ""},
        ValueCase{"BlanksTrimmedAroundNameAndValue", "[s]\n \t k \v= \f1 2\x1a\n", "s", "k", "1 2"},
        ValueCase{"EofByteBeforeHeaderStillAHeader", "\x1a[Page0]\nk=12\x1a", "page0", "k", "12"},
        ValueCase{"FullWidthSpaceIsNotTrimmed", "[s]\nk=\x81\x40v\x81\x40\n", "s", "k",
                  "\x81\x40v\x81\x40"},
        ValueCase{"ByteA0IsNotTrimmed", "[s]\nk=\xA0v\n", "s", "k", "\xA0v"},
        ValueCase{"ZeroByteEndsValue", "[s]\nk=ab\0cd\nj=2\n"s, "s", "k", "ab"},
        ValueCase{"ZeroByteLineStillReadOn", "[s]\nk=ab\0cd\nj=2\n"s, "s", "j", "2"},
        ValueCase{"ZeroByteEndsNameNotLine", "[s]\nn\0x=3\n"s, "s", "n", "3"},
        ValueCase{"VeryLongLineReadNormally", "[s]\nx=" + std::string(70000, 'a') + "\nk=1\n", "s",
                  "k", "1"},
        ValueCase{"HeaderRunsToLastBracket", "[a]b]\nk=1\n", "a]b", "k", "1"},
        ValueCase{"TextAfterHeaderIgnored", "[s]x=9\nk=1\n", "s", "x", ""},
        ValueCase{"SemicolonInsideBracketsIsName", "[;s]\nk=1\n", ";s", "k", "1"},
        ValueCase{"NoClosingBracketIsKeyLine", "[x=2\n", "", "[x", "2"},
        ValueCase{"KeysBeforeFirstHeaderInEmptySection", "k=0\n[s]\nk=1\n", "", "k", "0"},
        ValueCase{"FirstSectionCopyWins", "[s]\nk=1\n[S]\nk=2\nj=3\n", "s", "j", ""},
        ValueCase{"SectionNamesIgnoreAsciiCase", "[PaGe0]\nPageName=x\n", "page0", "PAGENAME", "x"},
        ValueCase{"TrailByteNeverFolded", "[\x83\x41]\nk=1\n", "\x83\x61", "k", ""},
        ValueCase{"TrailByteExactMatch", "[\x83\x41]\nk=1\n", "\x83\x41", "k", "1"},
        ValueCase{"FullWidthLettersCompareExactly", "[\x82\x60]\nk=1\n", "\x82\x81", "k", ""},
        ValueCase{"AccentedLettersCompareExactly", "[\xC9]\nk=1\n", "\xE9", "k", ""},
        ValueCase{"LaterEqualsSignsBelongToValue", "[s]\nk=a=b\n", "s", "k", "a=b"},
        ValueCase{"BareLineHidesLaterKey", "[s]\nPageName\nPageName=x\n", "s", "PageName", ""},
        ValueCase{"BareLineAfterKeyChangesNothing", "[s]\nPageName=x\nPageName\n", "s", "PageName",
                  "x"},
        ValueCase{"CommentFoundByExactName", "[s]\n;k=1\n", "s", ";k", "1"},
        ValueCase{"HashIsNotAComment", "[s]\n#k=1\n", "s", "#k", "1"},
        ValueCase{"SemicolonAfterValueIsValue", "[s]\nk=1 ;c\n", "s", "k", "1 ;c"},
        ValueCase{"DuplicateKeyFirstCopyWins", "[s]\nk=1\nK=2\n", "s", "k", "1"},
        ValueCase{"QuotesRemoved", "[s]\nk=\"a b\"\n", "s", "k", "a b"},
        ValueCase{"SingleQuotesRemoved", "[s]\nk='a'\n", "s", "k", "a"},
        ValueCase{"OnlyOnePairRemoved", "[s]\nk=\"\"\"\"\n", "s", "k", "\"\""},
        ValueCase{"InnerQuoteKept", "[s]\nk=\"a\"b\"\n", "s", "k", "a\"b"},
        ValueCase{"InsideQuotesNotTrimmed", "[s]\nk=\" 12\"\n", "s", "k", " 12"},
        ValueCase{"UnbalancedQuoteStays", "[s]\nk=\"a\n", "s", "k", "\"a"},
        ValueCase{"MixedQuotesStay", "[s]\nk=\"a'\n", "s", "k", "\"a'"},
        ValueCase{"LoneQuoteStays", "[s]\nk=\"\n", "s", "k", "\""},
        ValueCase{"ValueOf2047Kept", "[s]\nk=" + k2047 + "\n", "s", "k", k2047},
        ValueCase{"ValueCutTo2047", "[s]\nk=" + k2047 + "xyz\n", "s", "k", k2047},
        ValueCase{"CutNeverSplitsDoubleByte", "[s]\nk=" + std::string(2046, 'v') + "\x83\x41z\n",
                  "s", "k", std::string(2046, 'v')},
        ValueCase{"CutAfterPairsEndingAtTheCut", "[s]\nk=v" + pairs(1023) + "z\n", "s", "k",
                  "v" + pairs(1023)},
        ValueCase{"CutBeforePairStraddlingTheCut", "[s]\nk=" + pairs(1024) + "\n", "s", "k",
                  pairs(1023)},
        ValueCase{"CutCountsLeadBytesAsPairs", "[s]\nk=" + std::string(2048, '\x81') + "\n", "s",
                  "k", std::string(2046, '\x81')},
        ValueCase{"CutKeepsLoneLeadBeforeInvalidTrail",
                  "[s]\nk=" + std::string(2046, 'v') + "\x83\x01\n", "s", "k",
                  std::string(2046, 'v') + "\x83"},
        ValueCase{"QuotesRemovedBeforeCut", "[s]\nk=\"" + k2047 + "\"\n", "s", "k", k2047},
        ValueCase{"LookupNamesTrimmed", "[s]\nk=1\n", " s\t", " k ", "1"},
        ValueCase{"MissingSection", "[s]\nk=1\n", "t", "k", ""},
        ValueCase{"MissingKey", "[s]\nk=1\n", "s", "j", ""},
        ValueCase{"BrokenShiftJisKeptAsBytes", "[s]\nk=\x83\x0a\nj=\x83\n", "s", "j", "\x83"},
        ValueCase{"BracketAsTrailByteIsNoHeaderEnd", "[s]\nk=1\n[\x83\x5d\nj=2\n", "s", "j", "2"}};
}

struct KeyListCase {
    const char* name;
    std::string file;
    std::string section;
    // In file order, with repeated names kept as each was spelled.
    std::vector<std::string> expected;
};

inline void PrintTo(const KeyListCase& c, std::ostream* os) { *os << c.name; }

// Listing differs from looking up a value. The section name is not trimmed here, so " s" finds
// nothing, while the value table finds " s\t". Lines starting with a semicolon and lines without
// an equals sign are left out, though a lookup finds ";k" by its exact name and a bare line hides
// a later key of that name.
inline std::vector<KeyListCase> profile_key_list_cases() {
    using namespace std::string_literals;
    // An empty key name ends the list, so a=1, =2, b=3 gives only a; " = 2" as the first line
    // trims to an empty name and leaves nothing.
    return {
        KeyListCase{"FileOrderUnsorted", "[s]\nz=1\na=2\nm=3\n", "s", {"z", "a", "m"}},
        KeyListCase{"DuplicatesKeptWithOwnSpelling", "[s]\nk=1\nK=2\nk=3\n", "s", {"k", "K", "k"}},
        KeyListCase{"CommentsAndBareLinesNotListed", "[s]\n;c=1\nbare\n#h=2\n", "s", {"#h"}},
        KeyListCase{"EmptyKeyNameEndsList", "[s]\na=1\n=2\nb=3\n", "s", {"a"}},
        KeyListCase{"EmptyFirstKeyNameEmptiesList", "[s]\n = 2\nb=3\n", "s", {}},
        KeyListCase{"FirstCopyOfSectionOnly", "[s]\na=1\n[s]\nb=2\n", "s", {"a"}},
        KeyListCase{"FirstCopyWithoutKeysHasNone", "[s]\n[s]\nb=2\n", "s", {}},
        KeyListCase{"SectionEndsAtNextHeader", "[s]\na=1\n[t]\nb=2\n", "s", {"a"}},
        KeyListCase{"KeyNamesNeverUnquoted", "[s]\n\"a\"=1\n", "s", {"\"a\""}},
        KeyListCase{"NamesTrimmed", "[s]\n  a \t=1\n", "s", {"a"}},
        KeyListCase{"MissingSectionHasNone", "[s]\na=1\n", "t", {}},
        KeyListCase{"ZeroByteEndsName", "[s]\na\0x=1\nb=2\n"s, "s", {"a", "b"}},
        KeyListCase{"SectionNameNotTrimmedForKeyList", "[s]\na=1\n", " s", {}}};
}

}  // namespace qel::test
