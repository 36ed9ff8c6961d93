/*
 * Checks what a conversion tells about the parts of a page file it leaves out. Small page files
 * are built from text by button, buttons and page, written to a temporary folder, and given to
 * run_conversion and check_page_file, which have to agree on the counts and on the findings. The
 * findings are compared as the English lines that finding_lines makes of them. Further tests cover
 * the names held inside a finding, files with more sections than the index budget, a file that
 * cannot be converted, and a file rewritten while it is being checked.
 */
#include "conversion_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "check_command.h"
#include "conversion_error.h"
#include "conversion_run.h"
#include "japanese_text.h"
#include "scripted_file_system.h"
#include "streamed_page_file.h"
#include "test_support.h"
#include "thrown.h"
#ifndef _WIN32
#include "unleased_file_system_posix.h"
#endif

namespace qel {
namespace {

using test::TempFolder;

// A button section of `keys` keys k0, k1, … holding plain numbers.
std::string button(const std::string& name, int keys = 21) {
    // 21 keys is the most a button section can have without a finding, so the default gives a
    // clean button. A caller passes 22 or 23 to get keys past the 21st, or fewer to make the
    // conversion fail, as FailsAsTheRunFails does with 5.
    std::vector<std::string> values;
    for (int i = 0; i < keys; ++i) values.push_back(std::to_string(i));
    return test::button_section(name, values);
}

// `from` is included and `to` is not: 2 and 5 give the sections numbered 2, 3 and 4. Joining two
// calls with a number left out between them makes a gap.
std::string buttons(const std::string& prefix, int from, int to) {
    std::string s;
    for (int n = from; n < to; ++n) s += button(prefix + std::to_string(n));
    return s;
}

// page_name goes in as it stands, so a caller can pass an empty name, one in quotes or one too
// long. Only the header and the name line are made; the page's buttons are sections of their own,
// appended by the caller.
std::string page(const std::string& name, const std::string& page_name) {
    return "[" + name + "]\r\nPageName=" + page_name + "\r\n";
}

// One page file with all that both the run and the check have to tell about it. The two are held
// to the same expected values, so a difference between them fails the case even when one of them
// is right.
struct ReportCase {
    const char* name;
    std::string page_file;
    // The Static page is not counted: the Clean case holds Static, Page0 and Page1 and expects 2.
    int numbered_pages;
    // Static buttons count here as well as those of the numbered pages, so the Clean case expects
    // 2 + 2 = 4.
    int buttons;
    // The whole vector is compared, so the order of the findings matters too, and an empty one
    // means that nothing may be reported.
    std::vector<std::string> lines;
};

// A failing case is named, not shown as the bytes of the struct.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class Report : public testing::TestWithParam<ReportCase> {};

// The run names each thing it left out, and a check finds the same without writing.
TEST_P(Report, NamesWhatIsLeftOut) {
    const ReportCase& c = GetParam();
    const TempFolder dir;
    test::write_bytes(dir.file("pages.qpd"), c.page_file);
    const ConversionSummary run = run_conversion(dir.file("pages.qpd"), dir.str());
    EXPECT_EQ(run.numbered_pages, c.numbered_pages);
    EXPECT_EQ(run.buttons, c.buttons);
    // The language is passed explicitly, so the expected lines hold whatever the locale of the
    // machine running the test.
    EXPECT_EQ(cli::finding_lines(run.findings, text::Language::English), c.lines);

    // The same file is read again after the run. The run's output went into the same folder, but
    // pages.qpd itself has to be unchanged for the two results to be comparable.
    const ConversionReport check = check_page_file(dir.file("pages.qpd"));
    EXPECT_EQ(check.numbered_pages, c.numbered_pages);
    EXPECT_EQ(check.buttons, c.buttons);
    EXPECT_EQ(cli::finding_lines(check.findings, text::Language::English), c.lines);
}

// The longest value kept whole. LongestValuesKept expects no finding at this length, and ValuesCut
// expects one at a single byte more.
const std::string k2047(2047, 'v');

// A list of buttons ends at its first missing number, and the pages end at the first page that is
// missing or has no usable name; what follows is lost and has to be named. Numbers run from 0 to
// 50: in NumberedOver50, 53 static buttons and 51 buttons of Page0 give 51 + 51 = 102 converted.
// Sections that would have had nothing to convert, such as the keyless ones after a gap, produce
// no finding. Section names match whatever their case, so in UnreadSections the second [settings]
// adds nothing to the count of 7.
INSTANTIATE_TEST_SUITE_P(
    PageFiles, Report,
    testing::Values(
        ReportCase{"Clean",
                   page("Static", "Top") + buttons("StaticButton", 0, 2) + page("Page0", "P") +
                       buttons("Page0Button", 0, 2) + page("Page1", "Q"),
                   2,
                   4,
                   {}},
        ReportCase{"EmptyFile", "", 0, 0, {}},
        ReportCase{"LongestValuesKept",
                   page("Static", k2047) + test::button_section("StaticButton0",
                                                                [] {
                                                                    std::vector<std::string> v(
                                                                        21, k2047);
                                                                    // Value 18 is longer than the limit here and still
                                                                    // gives no finding, because nothing is lost by
                                                                    // cutting a value that is not read.
                                                                    v[18] = k2047 + "never read";
                                                                    return v;
                                                                }()),
                   0,
                   1,
                   {}},
        ReportCase{
            "StaticGap",
            button("StaticButton0") + buttons("StaticButton", 2, 5) + button("StaticButton7"),
            0,
            1,
            {"StaticButton2 … StaticButton4, StaticButton7 not converted: StaticButton1 "
             "is missing"}},
        ReportCase{"GapSectionWithoutKeys",
                   button("StaticButton0") + "[StaticButton1]\r\n;k=1\r\n" +
                       button("StaticButton2") + button("StaticButton3"),
                   0,
                   1,
                   {"StaticButton2, StaticButton3 not converted: StaticButton1 has no keys"}},
        ReportCase{"KeylessSectionsAfterGapLoseNothing",
                   button("StaticButton0") + "[StaticButton2]\r\n[StaticButton3]\r\n=1\r\nk=2\r\n",
                   0,
                   1,
                   {}},
        ReportCase{"PageButtonGap",
                   page("Page0", "P") + button("Page0Button0") + button("Page0Button1") +
                       button("Page0Button3") + page("Page1", "Q") + button("Page1Button1"),
                   2,
                   2,
                   {"Page0Button3 not converted: Page0Button2 is missing",
                    "Page1Button1 not converted: Page1Button0 is missing"}},
        ReportCase{"MissingPageEndsThePages",
                   page("Page0", "P") + page("Page1", "Q") + page("Page3", "S") +
                       buttons("Page3Button", 0, 2) + page("Page4", "T") + page("Page5", "U") +
                       button("Page5Button0"),
                   2,
                   0,
                   {"Page3 … Page5, Page3Button0, Page3Button1, Page5Button0 not converted "
                    "(with their 3 button sections): Page2 is missing, which ends the pages"}},
        ReportCase{"EmptyPageNameEndsThePages",
                   page("Page0", "P") + page("Page1", "") + buttons("Page1Button", 0, 2) +
                       page("Page2", "R") + button("Page2Button0"),
                   1,
                   0,
                   {"Page1, Page1Button0, Page1Button1 not converted (with its 2 button "
                    "sections): its PageName is empty, which ends the pages",
                    "Page2, Page2Button0 not converted (with its 1 button section): Page1 has an "
                    "empty PageName, which ends the pages"}},
        ReportCase{"QuotedEmptyPageName",
                   page("Page0", "\"\"") + page("Page1", "Q"),
                   0,
                   0,
                   {"Page0 not converted: its PageName is empty, which ends the pages",
                    "Page1 not converted: Page0 has an empty PageName, which ends the pages"}},
        ReportCase{"NoPageNameKey",
                   "[Page0]\r\nName=P\r\n" + button("Page0Button0"),
                   0,
                   0,
                   {"Page0, Page0Button0 not converted (with its 1 button section): it has no "
                    "PageName, which ends the pages"}},
        ReportCase{"ButtonsWithoutTheirPage",
                   page("Page0", "P") + button("Page1Button0") + button("Page2Button4") +
                       page("Page3", "S"),
                   1,
                   0,
                   {"Page3, Page1Button0, Page2Button4 not converted (with its 2 button "
                    "sections): Page1 is missing, which ends the pages"}},
        // Sections left out in great numbers are named as runs, and past a
        // limit only counted: the report stays small whatever the file holds.
        ReportCase{"LongRunsOfLostSections",
                   page("Page0", "P") + buttons("Page2Button", 0, 500) +
                       [] {
                           // One button on each of the pages 100 to 199. The page number differs
                           // each time, so these names do not join into a run such as
                           // "Page2Button0 … Page2Button499". Each takes a place of its own: the
                           // 64 from Page100 to Page163 are listed, and the other 36 are only
                           // counted.
                           std::string s;
                           for (int p = 100; p < 200; ++p)
                               s += button("Page" + std::to_string(p) + "Button7");
                           return s;
                       }(),
                   1,
                   0,
                   {"Page2Button0 … Page2Button499 not converted: Page1 is missing, which ends "
                    "the pages",
                    "Page100Button7, Page101Button7, Page102Button7, Page103Button7, "
                    "Page104Button7, Page105Button7, Page106Button7, Page107Button7, "
                    "Page108Button7, Page109Button7, Page110Button7, Page111Button7, "
                    "Page112Button7, Page113Button7, Page114Button7, Page115Button7, "
                    "Page116Button7, Page117Button7, Page118Button7, Page119Button7, "
                    "Page120Button7, Page121Button7, Page122Button7, Page123Button7, "
                    "Page124Button7, Page125Button7, Page126Button7, Page127Button7, "
                    "Page128Button7, Page129Button7, Page130Button7, Page131Button7, "
                    "Page132Button7, Page133Button7, Page134Button7, Page135Button7, "
                    "Page136Button7, Page137Button7, Page138Button7, Page139Button7, "
                    "Page140Button7, Page141Button7, Page142Button7, Page143Button7, "
                    "Page144Button7, Page145Button7, Page146Button7, Page147Button7, "
                    "Page148Button7, Page149Button7, Page150Button7, Page151Button7, "
                    "Page152Button7, Page153Button7, Page154Button7, Page155Button7, "
                    "Page156Button7, Page157Button7, Page158Button7, Page159Button7, "
                    "Page160Button7, Page161Button7, Page162Button7, Page163Button7, … (36 "
                    "more) not converted: numbered over 50"}},
        ReportCase{"NumberedOver50",
                   buttons("StaticButton", 0, 53) + page("Page0", "P") +
                       buttons("Page0Button", 0, 51) + button("Page0Button60") +
                       page("Page51", "X") + buttons("Page51Button", 0, 2) +
                       button("Page99999999999999999999999Button0"),
                   1,
                   102,
                   {"StaticButton51, StaticButton52 not converted: numbered over 50",
                    "Page0Button60 not converted: numbered over 50",
                    "Page51, Page51Button0, Page51Button1, Page99999999999999999999999Button0 "
                    "not converted (with its 3 button sections): numbered over 50"}},
        ReportCase{"KeysPast21",
                   button("StaticButton0", 23) + button("StaticButton1", 22) +
                       "[StaticButton2]\r\n" + std::string(button("x")).substr(5) +
                       "=empty name\r\nlast=1\r\n;comment=1\r\nbare line\r\n",
                   0,
                   3,
                   {"StaticButton0: 2 keys past the 21st ignored",
                    "StaticButton1: 1 key past the 21st ignored",
                    "StaticButton2: 2 keys past the 21st ignored"}},
        ReportCase{"ValuesCut",
                   page("Static", k2047 + "x") + page("Page0", "\"" + k2047 + "\"") +
                       test::button_section("Page0Button0",
                                            [] {
                                                std::vector<std::string> v(21, "1");
                                                // 3000 single-byte characters can be cut anywhere,
                                                // so this value keeps the full 2047 bytes.
                                                v[4] = std::string(3000, 'a');
                                                // 2046 letters and one two-byte Shift-JIS character
                                                // make 2048 bytes. A cut at 2047 would keep half of
                                                // that character, so the value is expected to end
                                                // before it, at 2046.
                                                v[6] = std::string(2046, 'a') + "\x83\x41";
                                                // As long as value 4, but no line is expected for
                                                // it, since value 18 is not read.
                                                v[18] = std::string(3000, 'a');
                                                return v;
                                            }()),
                   1,
                   1,
                   {"Static: PageName cut at 2047 bytes (it has 2048)",
                    "Page0Button0: value 4 (key k4) cut at 2047 bytes (it has 3000)",
                    "Page0Button0: value 6 (key k6) cut at 2046 bytes (it has 2048)"}},
        // Each list's gap is told after what its own buttons left out, before the next list's.
        ReportCase{"GapsFollowTheirListsButtons",
                   button("StaticButton0", 22) + button("StaticButton2") + page("Page0", "P") +
                       button("Page0Button0", 23) + button("Page0Button2"),
                   1,
                   2,
                   {"StaticButton0: 1 key past the 21st ignored",
                    "StaticButton2 not converted: StaticButton1 is missing",
                    "Page0Button0: 2 keys past the 21st ignored",
                    "Page0Button2 not converted: Page0Button1 is missing"}},
        ReportCase{"SharedKeyNames",
                   "[StaticButton0]\r\nk4\r\n" + std::string(button("x")).substr(5) +
                       "K3=dropped\r\n[StaticButton1]\r\n" +
                       [] {
                           // The name k2 stands at positions 2, 7 and 18. A value is looked up by
                           // its key's name, and the first line of that name answers, so position
                           // 7 gets the value of position 2 and is reported. Position 18 has the
                           // same clash but gives no finding, as its value is not read.
                           std::string keys;
                           for (int i = 0; i < 21; ++i)
                               keys += (i == 7 || i == 18 ? "k2" : "k" + std::to_string(i)) + "=" +
                                       std::to_string(i) + "\r\n";
                           return keys;
                       }(),
                   0,
                   2,
                   {"StaticButton0: 1 key past the 21st ignored",
                    "StaticButton0: value 4 (key k4) not carried over: the first line of that "
                    "name is read instead",
                    "StaticButton1: value 7 (key k2) not carried over: the first line of that "
                    "name is read instead"}},
        // 21 names of 800 bytes overflow the 16 KB key list: the last one is cut
        // short and then finds no line. The report keeps the start of a long
        // name and its length.
        ReportCase{"KeyListCutsAName",
                   "[StaticButton0]\r\n" +
                       [] {
                           // The names run from k10 to k30, each 3 + 797 = 800 bytes. The first 20
                           // take 16,000 bytes, which leaves fewer than 400 of the 16 KB for the
                           // last, so value 20 (k30) is the one reported. Its message shows the
                           // first 100 bytes of the name, "k30" and 97 times "n".
                           std::string keys;
                           for (int i = 10; i < 31; ++i)
                               keys += "k" + std::to_string(i) + std::string(797, 'n') + "=1\r\n";
                           return keys;
                       }(),
                   0,
                   1,
                   // An 800-byte name, shown shortened with its length.
                   {"StaticButton0: value 20 (key k30" + std::string(97, 'n') +
                    "… (800 bytes)) not carried over: the key list cuts its name short"}},
        ReportCase{"NamesMatchedAsTheReaderMatchesThem",
                   page("STATIC", "Top") + button("staticbutton0") + button("StaticButton1") +
                       button("StaticButton01") + page("pAgE0", "P") + button("PAGE0BUTTON0") +
                       "[StaticButton0]\r\nk=1\r\n" + page("Page0", "again"),
                   1,
                   3,
                   {"1 section no conversion reads: StaticButton01",
                    "2 repeated sections never read, only the first copy counts: "
                    "StaticButton0, Page0"}},
        ReportCase{"UnreadSections",
                   "k=before any header\r\n" + page("Static", "Top") +
                       "[Settings]\r\n[Window]\r\nx=1\r\n[\x83\x79\x81\x5B\x83\x57]\r\n[Page]\r\n"
                       "[Page0Button]\r\n[StaticButton-1]\r\n[settings]\r\n",
                   0,
                   0,
                   {"7 sections no conversion reads: (no name), Settings, Window, ページ, Page, "
                    "… (2 more)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a run would fail, the report fails the same way.
// Findings about one section share its names: a copy that grows (a range
// extended, a range added, one past the last kept) leaves the others as they were.
TEST(SectionNames, ACopyGrowsApartFromTheOneItCameFrom) {
    SectionNames first;
    first.add("Page1Button1");
    for (int grown = 0; grown < 3; ++grown) {
        // Taken afresh from `first` in each round, so every way of growing starts from the single
        // name Page1Button1 and a change that leaked back into `first` would show in the checks
        // below.
        SectionNames copy = first;
        // The next number after Page1Button1, which extends the existing range instead of starting
        // another.
        if (grown == 0) copy.add("Page1Button2");
        if (grown == 1) copy.add("Settings");
        // Even numbers only, so that no name follows directly on the one before and each needs a
        // range of its own. With the range already there, that goes past kMaxRanges.
        if (grown == 2)
            for (int n = 0; n < static_cast<int>(SectionNames::kMaxRanges) + 1; ++n)
                copy.add("Other" + std::to_string(2 * n));
        EXPECT_GT(copy.count, 1u);
        EXPECT_EQ(first.count, 1u);
        ASSERT_EQ(first.ranges.size(), 1u);
        // Looked at apart from the total: a shared range extended through the copy would change
        // this count even if the count of `first` itself stayed at 1.
        EXPECT_EQ(first.ranges[0].count, 1u);
        EXPECT_EQ(first.ranges[0].first.head, "Page1Button1");
    }
}

// A page file of more tiny sections than the first pass indexes one by one:
// those past the budget are counted, in the text and in --json, and the pages
// after them are converted all the same.
TEST(Report, CountsTheSectionsPastTheIndexBudget) {
    // Taken from IndexBudget's own default, so the test still crosses the limit by `past` sections
    // when the budget is changed.
    const std::uint32_t indexed = IndexBudget{}.sections - 1;  // the named ones
    const std::uint32_t past = 1000;
    std::string file;
    for (std::uint32_t n = 0; n < indexed + past; ++n) file += "[a]\r\n";
    // These come after the budget is used up, so converting them shows that the sections a
    // conversion reads are still found there. They are also not part of the expected 1000, which
    // covers the [a] sections alone.
    file += page("Static", "Top") + buttons("StaticButton", 0, 2) + page("Page0", "P");
    const TempFolder dir;
    test::write_bytes(dir.file("pages.qpd"), file);
    const ConversionSummary run = run_conversion(dir.file("pages.qpd"), dir.str());
    EXPECT_EQ(run.numbered_pages, 1);
    EXPECT_EQ(run.buttons, 2);
    const std::string counted = std::to_string(past) + " sections after the first " +
                                std::to_string(indexed) +
                                " not looked at one by one, as no conversion reads them: their "
                                "names are not listed, nor repeats among them told apart";
    // All the indexed [a] sections come out as one name, not as repeats: a repeat is told only for
    // a section that a conversion would read.
    EXPECT_EQ(cli::finding_lines(run.findings, text::Language::English),
              (std::vector<std::string>{"1 section no conversion reads: a", counted}));

    std::ostringstream json;
    // Findings alone make the exit code kExitLeftOut, though the file can be converted.
    EXPECT_EQ(cli::check(dir.file("pages.qpd"), true, text::Language::English, json),
              cli::kExitLeftOut);
    const std::string out = json.str();
    const auto at = out.find("\"kind\": \"sections_not_looked_at\"");
    ASSERT_NE(at, std::string::npos) << out;
    // Cuts out the one JSON object around the kind found above, from the last opening brace before
    // it to the first closing brace after it. This works as long as the object has no braces
    // inside, and it keeps a field of another finding from satisfying the checks below.
    const std::string item = out.substr(out.rfind('{', at), out.find('}', at) - out.rfind('{', at));
    for (const std::string& field :
         std::vector<std::string>{"\"after_first\": " + std::to_string(indexed),
                                  "\"section_count\": " + std::to_string(past), "\"sections\": []",
                                  "\"message\": \"" + counted + "\""})
        EXPECT_NE(item.find(field), std::string::npos) << field << " in " << item;
}

TEST(Report, FailsAsTheRunFails) {
    // The first button is complete and the second has 5 keys of the 21, too few for a button. This
    // fails the conversion as a whole instead of giving a finding.
    const std::string file = button("StaticButton0") + button("StaticButton1", 5);
    const TempFolder dir;
    test::write_bytes(dir.file("pages.qpd"), file);
    std::string run_message;
    try {
        run_conversion(dir.file("pages.qpd"), dir.str());
    } catch (const ConversionError& e) {
        run_message = e.what();
    }
    // Without this, a run that did not throw would leave an empty message, and the test would go
    // on with nothing to compare the check against.
    ASSERT_FALSE(run_message.empty());
    try {
        check_page_file(dir.file("pages.qpd"));
        FAIL() << "no failure";
    } catch (const ListIndexOutOfRange& e) {
        // The catch accepts only this exception type, and any other escapes and fails the test.
        // The text has to be the run's own, so a user reads the same message from either.
        EXPECT_EQ(e.what(), run_message);
    }
}

// A page file rewritten in place while it is checked, with the same length
// and every byte the check reads back matching what it indexed (the write
// lands before the first pass reads past the start): only the writer's open
// (which breaks the read lease) or, without a lease, the file's stamp tells,
// and the check says so rather than report on a mixture. Without a lease the
// file then holds what was read: only its times changed since.
TEST(Report, PageFileRewrittenWhileCheckedIsRefused) {
    const std::string file = page("Static", "Top") + buttons("StaticButton", 0, 2);
    // Each digit from 0 to 8 goes up by one and 9 stays, so "10" becomes "21" and no number gains
    // a digit. The length therefore cannot give the change away.
    std::string same_length = file;
    for (char& c : same_length)
        if (c >= '0' && c <= '8') ++c;
    const TempFolder dir;
    const std::string path = dir.file("pages.qpd");
#ifdef _WIN32
    std::pair<const char*, FileSystem*> systems[] = {{"system", &system_file_system()}};
#else
    test::UnleasedFileSystem unleased;
    // Both ways of noticing a writer are tried on the same file: the real file system, which can
    // hold a read lease, and one that works without it.
    std::pair<const char*, FileSystem*> systems[] = {{"leased", &system_file_system()},
                                                     {"unleased", &unleased}};
#endif
    for (const auto& [system, real] : systems) {
        SCOPED_TRACE(system);
        // Restored in each round, since the round before may have left the rewritten text in the
        // file.
        test::write_bytes(path, file);
        test::ScriptedFileSystem files(*real);
        int reads = 0;
        bool rewrote = false;
        files.before = [&](test::Step step, const std::string&) {
            // The left side is tested first, so only reads are counted, and the count equals 2
            // just once: the file is rewritten a single time, before the second read is carried
            // out.
            if (step != test::Step::Read || ++reads != 2) return;
            // Opening for both input and output keeps the file's contents and writes over them
            // from the start; output alone would truncate it first. The stream closes at the end
            // of this hook, so the new bytes are in the file before the read goes on.
            std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
            rewrote = out.is_open();
            out << same_length;
        };
#ifdef _WIN32
        // Opened without write sharing: the writer is refused, the file checked as it was.
        EXPECT_EQ(check_page_file(path, files).buttons, 2);
        EXPECT_FALSE(rewrote);
#else
        // `system` is a plain character pointer, so it is made a string to compare the text and
        // not the address. The two cases differ only in the reason given: the writer's open is
        // noticed through the lease, the changed times without it.
        const std::string reason = std::string(system) == "leased"
                                       ? test::japanese(kFileOpenedForWriting)
                                       : test::japanese(kFileTimesChanged);
        EXPECT_EQ(test::thrown_message<CannotReadFile>([&] { check_page_file(path, files); }),
                  "ファイル " + path + " を読み込めません (" + reason + ")");
        // Confirms that the hook really opened the file, so that the refusal comes from the
        // rewrite.
        EXPECT_TRUE(rewrote);
#endif
    }
}

}  // namespace
}  // namespace qel
