#pragma once
// What a conversion left out, as the user reads it: one table per kind of
// finding, each sentence in English and in Japanese. {0} is always the list
// of sections concerned (see append_range_start); the other places are named beside
// each sentence. The console tool, the window and the page all take their
// lines from here, so a finding is worded once.

#include <cstdint>
#include <string>

#include "sentence.h"

namespace qel::text::findings {

// The line above the findings in the window's box and on the page.
inline constexpr Sentence kLeftOutHeading{"Some items were not converted.",
                                          "一部の項目が変換されませんでした。"};

// A section whose name is empty.
inline constexpr Sentence kNoName{"(no name)", "(名前なし)"};

// Buttons after a gap in their numbering. {1}: the section that is missing or has no keys.
struct ButtonsAfterGap {
    static constexpr Sentence kMissing{"{0} not converted: {1} is missing",
                                       "{0}: {1} がないため、変換されませんでした"};
    static constexpr Sentence kNoKeys{"{0} not converted: {1} has no keys",
                                      "{0}: {1} にキーがないため、変換されませんでした"};
};

// The page whose PageName ends the pages, and its buttons. {1}: WithButtons.
struct UnnamedPage {
    static constexpr Sentence kNoPageName{
        "{0} not converted{1}: it has no PageName, which ends the pages",
        "{0}{1}: PageName がなく、そこでページが終わるため、変換されませんでした"};
    static constexpr Sentence kEmptyPageName{
        "{0} not converted{1}: its PageName is empty, which ends the pages",
        "{0}{1}: PageName が空で、そこでページが終わるため、変換されませんでした"};
};

// Pages after the end of the pages. {1}: WithButtons, {2}: the page that ends them.
struct AfterEndOfPages {
    static constexpr Sentence kMissing{
        "{0} not converted{1}: {2} is missing, which ends the pages",
        "{0}{1}: {2} がなく、そこでページが終わるため、変換されませんでした"};
    static constexpr Sentence kNoPageName{
        "{0} not converted{1}: {2} has no PageName, which ends the pages",
        "{0}{1}: {2} に PageName がなく、そこでページが終わるため、変換されませんでした"};
    static constexpr Sentence kEmptyPageName{
        "{0} not converted{1}: {2} has an empty PageName, which ends the pages",
        "{0}{1}: {2} の PageName が空で、そこでページが終わるため、変換されませんでした"};
};

// Of the sections listed, how many are button sections, when some are pages.
// {0}: the number. English says "its" for one page, "their" for more.
struct WithButtons {
    static constexpr Sentence kOfOnePage{" (with its {0} button section)",
                                         "（ボタンのセクション {0} 個を含む）",
                                         " (with its {0} button sections)"};
    static constexpr Sentence kOfPages{" (with their {0} button section)",
                                       "（ボタンのセクション {0} 個を含む）",
                                       " (with their {0} button sections)"};
};

struct NumberedOver50 {
    // {1}: WithButtons.
    static constexpr Sentence kLine{"{0} not converted{1}: numbered over 50",
                                    "{0}{1}: 番号が 50 を超えているため、変換されませんでした"};
};

struct KeysPast21 {
    // {1}: the number of key lines after the 21st.
    static constexpr Sentence kLine{"{0}: {1} key past the 21st ignored",
                                    "{0}: 21 番目より後のキー {1} 個は変換されませんでした",
                                    "{0}: {1} keys past the 21st ignored"};
};

struct ValueCut {
    // {1}: the value's length, {2}: what is kept of it.
    static constexpr Sentence kPageName{
        "{0}: PageName cut at {2} bytes (it has {1})",
        "{0}: PageName は {1} バイトのうち {2} バイトまでしか変換されませんでした"};
    // {3}: the key's position, {4}: its name.
    static constexpr Sentence kValue{
        "{0}: value {3} (key {4}) cut at {2} bytes (it has {1})",
        "{0}: 値 {3}（キー {4}）は {1} バイトのうち {2} バイトまでしか変換されませんでした"};
};

struct ValueShadowed {
    // {1}: the key's position, {2}: its name.
    static constexpr Sentence kNameCut{
        "{0}: value {1} (key {2}) not carried over: the key list cuts its name short",
        "{0}: 値 {1}（キー {2}）は変換されませんでした（キーの一覧で名前が途中で切れるため、"
        "空になります）"};
    static constexpr Sentence kEarlierLine{
        "{0}: value {1} (key {2}) not carried over: the first line of that name is read instead",
        "{0}: 値 {1}（キー {2}）は変換されませんでした（同じ名前の前の行の値が使われます）"};
};

// The two lists that can be long without being the user's buttons name only
// kShortListRanges ranges; their line says the whole count.
inline constexpr std::size_t kShortListRanges = 5;

struct UnreadSections {
    // {1}: the number of sections.
    static constexpr Sentence kLine{"{1} section no conversion reads: {0}",
                                    "変換で読まれないセクション {1} 個: {0}",
                                    "{1} sections no conversion reads: {0}"};
};

struct RepeatedSections {
    // {1}: the number of later copies.
    static constexpr Sentence kLine{
        "{1} repeated section never read, only the first copy counts: {0}",
        "同じ名前のセクションの 2 つ目以降 {1} 個は変換されませんでした"
        "（最初のものだけが使われます）: {0}",
        "{1} repeated sections never read, only the first copy counts: {0}"};
};

// Sections the reading only counted, past the most it looks at one by one:
// no list of them, since their names were not kept. {1}: how many, {2}: how
// many sections stand before them.
struct SectionsNotLookedAt {
    static constexpr Sentence kLine{
        "{1} section after the first {2} not looked at one by one, as no conversion reads it: "
        "its name is not listed",
        "最初の {2} 個より後のセクション {1} 個は、変換で読まれないため 1 "
        "つずつは調べられませんでした（名前は一覧になく、同じ名前のものがあっても区別されません）",
        "{1} sections after the first {2} not looked at one by one, as no conversion reads them: "
        "their names are not listed, nor repeats among them told apart"};
};

// A list of sections as a person reads it: ranges of sections one after
// another, each "first", "first, last", or "first … last" for a run of three
// or more, then, when some sections are not among them, an ellipsis that
// says how many. Built into the line it is part of, a piece at a time.
//
// Before a range: nothing before the first.
void append_range_start(std::string& out, bool first);
// Between the first and the last name of a range of `count` (two or more) sections.
void append_range_join(std::string& out, std::uint64_t count);
// After the ranges shown, how many sections are not among them (`more` > 0);
// a list of none shown starts at its ellipsis.
void append_more(std::string& out, std::uint64_t more, bool none_shown, Language language);

}  // namespace qel::text::findings
