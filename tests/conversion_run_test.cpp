#include "conversion_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "small_file_system_posix.h"
#include "unleased_file_system_posix.h"
#endif

#include "conversion_error.h"
#include "data_file_parser.h"
#include "data_file_writer.h"
#include "expected_bytes.h"
#include "japanese_text.h"
#include "memory_output_stream.h"
#include "page_file_reader.h"
#include "page_file_shapes.h"
#include "page_loop.h"
#include "parsed_data_file.h"
#include "scripted_file_system.h"
#include "streamed_page_file.h"
#include "test_support.h"
#include "thrown.h"
#include "whole_text_conversion.h"

namespace qel {
namespace {

using namespace std::string_literals;
using test::button_section;
using test::ScriptedFileSystem;
using test::Step;
using test::TempFolder;

class ConversionRun : public testing::Test {
  protected:
    std::string convert(const std::string& page_file) {
        test::write_bytes(source(), page_file);
        run_conversion(source(), dir.str());
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"pages.qpd", "qel.dat"}));
        return test::read_bytes(dir.file("qel.dat"));
    }
    std::string source() const { return dir.file("pages.qpd"); }

    // Expects the run to fail with exactly `message`, leaving only `left`.
    void expect_failure(const std::string& message, std::vector<std::string> left,
                        FileSystem& files = system_file_system()) {
        EXPECT_EQ(test::thrown_message<ConversionError>(
                      [&] { run_conversion(source(), dir.str(), files); }),
                  message);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(dir.names(), left);
    }

    TempFolder dir;
};

TEST_F(ConversionRun, StaticPageOnlyIsThirtySixBytes) {
    const auto bytes = convert("[Static]\r\nPageName=Top\r\n");
    EXPECT_EQ(bytes.size(), 36u);
    EXPECT_EQ(bytes.substr(16, 8), std::string("PGDT\x0c\0\0\0", 8));
}

TEST_F(ConversionRun, MissingPageFileGivesSmallestDataFile) {
    run_conversion(dir.file("no-such.qpd"), dir.str());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"qel.dat"});
    EXPECT_EQ(test::read_bytes(dir.file("qel.dat")).size(), 33u);
}

// Header, static page, then the numbered pages in order, each page chunk
// sized by what it holds: spelled out here, not rebuilt with the run's code.
TEST_F(ConversionRun, WholeFileIsHeaderStaticPageThenNumberedPages) {
    std::vector<std::string> first(21, "");
    first[0] = "7";       // BIDX
    first[1] = "300";     // BUIC keeps its low byte
    first[2] = "cap";     // BCAP
    first[20] = "C:\\x";  // BPAT
    std::vector<std::string> second(21, "1");
    second[2] = "\x83\x79";
    second[3] = "abcd";
    const std::string file = "[Static]\r\nPageName=S\r\n" + button_section("StaticButton0", first) +
                             "[Page0]\r\nPageName=P\r\n[Page1]\r\nPageName=Q\r\n" +
                             button_section("Page1Button0", second);

    ButtonRecord a;
    a.text(TextField::BCAP) = "cap";
    a.text(TextField::BPAT) = "C:\\x";
    a.integer(IntegerField::BIDX) = 7;
    a.byte(ByteField::BUIC) = 300;
    ButtonRecord b;
    b.texts.fill("1");
    b.text(TextField::BCAP) = "\x83\x79";
    b.text(TextField::BOTH) = "d";  // its first three bytes are dropped
    b.integers.fill(1);
    b.bytes.fill(1);
    const std::string expected =
        "QELD\x01"s + std::string(11, '\0') + test::expected_page("S", test::expected_button(a)) +
        test::expected_page("P", "") + test::expected_page("Q", test::expected_button(b));
    EXPECT_EQ(convert(file), expected);
}

TEST_F(ConversionRun, ListLimitsAndGaps) {
    struct Case {
        const char* name;
        std::string file;
        std::size_t pages;  // static page included
        std::vector<std::size_t> buttons;
    };
    std::string sixty_static;
    for (int n = 0; n < 60; ++n)
        sixty_static +=
            button_section("StaticButton" + std::to_string(n), test::sample_button_values(n));
    std::string sixty_pages;
    for (int p = 0; p < 60; ++p) sixty_pages += "[Page" + std::to_string(p) + "]\nPageName=p\n";
    const auto v = test::sample_button_values(1);
    const Case cases[] = {
        {"SixtyStaticButtonsKeepFiftyOne", sixty_static, 1, {51}},
        {"SixtyPagesKeepFiftyOne", sixty_pages, 52, std::vector<std::size_t>(52, 0)},
        {"PageGapEndsList",
         "[Page0]\nPageName=a\n[Page1]\nPageName=b\n[Page3]\nPageName=d\n",
         3,
         {0, 0, 0}},
        {"ButtonGapEndsList",
         "[Page0]\nPageName=a\n" + button_section("Page0Button0", v) +
             button_section("Page0Button2", v),
         2,
         {0, 1}},
        {"EmptyPageNameEndsPages", "[Page0]\nPageName=\n[Page1]\nPageName=b\n", 1, {0}},
        {"NamedPageWithoutButtons", "[Page0]\nPageName=a\n", 2, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_data_file(convert(c.file));
        ASSERT_EQ(parsed.pages.size(), c.pages);
        for (std::size_t p = 0; p < c.buttons.size(); ++p)
            EXPECT_EQ(parsed.pages[p].buttons.size(), c.buttons[p]) << "page " << p;
    }
}

TEST_F(ConversionRun, TwoRunsGiveIdenticalFiles) {
    const std::string file =
        "[Static]\nPageName=x\n" + button_section("StaticButton0", test::sample_button_values(3));
    EXPECT_EQ(convert(file), convert(file));
}

TEST_F(ConversionRun, TooFewKeysFailsNamingTheMissingPositionAndKeepsEarlierDataFile) {
    struct Case {
        const char* name;
        std::string file;
        int position;
    };
    auto eighteen = test::sample_button_values(1);
    eighteen.resize(18);
    const Case cases[] = {
        {"TwoKeysInAStaticButton", "[StaticButton0]\na=1\nb=2\n", 2},
        {"EighteenKeysInAPageButton",
         "[Page0]\nPageName=a\n" + button_section("Page0Button0", eighteen), 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_bytes(dir.file("qel.dat"), "earlier");
        test::write_bytes(source(), c.file);
        expect_failure(
            "リストのインデックスが範囲を超えています (" + std::to_string(c.position) + ")",
            {"pages.qpd", "qel.dat"});
        EXPECT_EQ(test::read_bytes(dir.file("qel.dat")), "earlier");
    }
}

TEST_F(ConversionRun, FolderThatCannotHoldFilesFailsAtTheFirstWorkingFile) {
    test::write_bytes(source(), "[Static]\nPageName=x\n");
    test::write_bytes(dir.file("a-file"), "");
    const TempFolder read_only;
    std::vector<std::pair<const char*, std::string>> cases = {{"missing", dir.file("missing")},
                                                              {"a file", dir.file("a-file")}};
#ifndef _WIN32
    std::optional<test::SmallFileSystem> mounted;
    if (geteuid() == 0) {
        // Root writes through permissions: only a read-only mount stops it.
        mounted.emplace(read_only.str(), "size=64k");
        if (mounted->mounted() && mounted->make_read_only())
            cases.push_back({"read-only", read_only.str()});
        else
            std::cerr << "read-only folder not tried: " << mounted->reason() << "\n";
    } else {
        std::filesystem::permissions(read_only.path(), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
        cases.push_back({"read-only", read_only.str()});
    }
#endif
    for (const auto& [name, folder] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::thrown_message<CannotCreateFile>([&] { run_conversion(source(), folder); }),
                  "ファイル " + folder + test::kSeparator + "BTN.STATIC.BIN を作成できません");
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"a-file", "pages.qpd"}));
    }
    EXPECT_TRUE(read_only.names().empty());
}

// An earlier "qel.dat" that the user protected, or that another program
// holds, is never replaced.
TEST_F(ConversionRun, DataFileThatCannotBeReplacedIsKept) {
    test::write_bytes(source(), "[Static]\nPageName=x\n");
    struct Case {
        const char* name;
        std::function<std::function<void()>(const std::string&)> protect;  // returns the undo
    };
    const Case cases[] = {
        {"ReadOnly",
         [](const std::string& path) {
             std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::others_read);
             return
                 [path] { std::filesystem::permissions(path, std::filesystem::perms::owner_all); };
         }},
#ifdef _WIN32
        {"HeldOpenWithoutDeleteSharing",
         [](const std::string& path) {
             const HANDLE other = CreateFileW(std::filesystem::path(path).wstring().c_str(),
                                              GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
             EXPECT_NE(other, INVALID_HANDLE_VALUE);
             return std::function<void()>([other] { CloseHandle(other); });
         }},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_bytes(dir.file("qel.dat"), "earlier");
        const auto undo = c.protect(dir.file("qel.dat"));
        expect_failure("ファイル " + dir.file("qel.dat") + " を作成できません",
                       {"pages.qpd", "qel.dat"});
        undo();
        EXPECT_EQ(test::read_bytes(dir.file("qel.dat")), "earlier");
        std::filesystem::remove(dir.file("qel.dat"));
    }
}

TEST_F(ConversionRun, WriteFailureLeavesNothingPartial) {
    std::string file = "[Static]\nPageName=x\n[Page0]\nPageName=y\n";
    for (int b = 0; b < 5; ++b)
        file += button_section("Page0Button" + std::to_string(b), test::sample_button_values(b));
    test::write_bytes(source(), file);
    test::write_bytes(dir.file("qel.dat"), "earlier");
    const std::pair<const char*, std::uint64_t> faults[] = {
        {kStaticWorkFileName, 0},  {kStaticWorkFileName, 10}, {kPagesWorkFileName, 0},
        {kPagesWorkFileName, 300}, {kDataTempFileName, 0},    {kDataTempFileName, 20},
        {kDataTempFileName, 1000}};
    for (const auto& [name, after] : faults) {
        SCOPED_TRACE(std::string(name) + " after " + std::to_string(after));
        ScriptedFileSystem files;
        files.fail_writes(name, after);
        const std::string message = test::thrown_message<CannotWriteFile>(
            [&] { run_conversion(source(), dir.str(), files); });
        EXPECT_EQ(message.rfind("ファイル " + dir.file(name) + " に書き込めません", 0), 0u)
            << message;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"pages.qpd", "qel.dat"}));
        ASSERT_EQ(test::read_bytes(dir.file("qel.dat")), "earlier");
    }
}

// A page file that is one of the run's own files would be emptied or
// replaced before it is read: refused before anything is created.
TEST_F(ConversionRun, PageFileThatIsOneOfTheRunsFilesIsRefused) {
    const std::string page_file = "[Static]\nPageName=mine\n";
    for (const char* name : {kStaticWorkFileName, kPagesWorkFileName, kDataTempFileName}) {
        SCOPED_TRACE(name);
        test::write_bytes(dir.file(name), page_file);
        const std::string message = test::thrown_message<PageFileIsOutput>(
            [&] { run_conversion(dir.file(name), dir.str()); });
        EXPECT_EQ(message.rfind("ファイル " + dir.file(name) + " を読み込めません", 0), 0u)
            << message;
        EXPECT_EQ(test::read_bytes(dir.file(name)), page_file);
        EXPECT_EQ(dir.names(), std::vector<std::string>{name});
        std::filesystem::remove(dir.file(name));
    }
    // "qel.dat" as its own page file: the good file must survive.
    test::write_bytes(dir.file("qel.dat"), page_file);
    EXPECT_THROW(run_conversion(dir.file("qel.dat"), dir.str()), PageFileIsOutput);
    EXPECT_EQ(test::read_bytes(dir.file("qel.dat")), page_file);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"qel.dat"});
}

TEST_F(ConversionRun, MissingPageFileFailsWhenTheCallerSaysSo) {
    test::write_bytes(dir.file("qel.dat"), "earlier");
    try {
        run_conversion(source(), dir.str(), system_file_system(), MissingPageFile::Fails);
        FAIL() << "the run did not fail";
    } catch (const FileNotFound& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ファイル " + source() + " を読み込めません (", 0),
                  0u)
            << e.what();
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"qel.dat"});
    EXPECT_EQ(test::read_bytes(dir.file("qel.dat")), "earlier");
}

TEST_F(ConversionRun, SecondRunCannotTakeFilesHeldByFirst) {
    test::write_bytes(source(), "[Static]\nPageName=x\n");
    for (const char* held : {kStaticWorkFileName, kPagesWorkFileName, kDataTempFileName}) {
        SCOPED_TRACE(held);
        auto folder = system_file_system().open_folder(dir.str());
        auto holder = folder->create(held);
        holder->write("first run's bytes");
        const std::string named =
            std::string(held) == kDataTempFileName ? dir.file("qel.dat") : dir.file(held);
        EXPECT_EQ(
            test::thrown_message<CannotCreateFile>([&] { run_conversion(source(), dir.str()); }),
            "ファイル " + named + " を作成できません");
        EXPECT_EQ(holder->size(), 17u);                        // never truncated
        EXPECT_TRUE(std::filesystem::exists(dir.file(held)));  // never deleted
        holder.reset();
        EXPECT_EQ(dir.names(), std::vector<std::string>{"pages.qpd"});
    }
}

// What a killed run leaves (unlocked files with stale bytes) is taken over,
// emptied and cleaned up by the next run, which writes exactly what a run in
// a clean folder writes.
TEST_F(ConversionRun, LeftoversOfAKilledRunAreTakenOver) {
    const std::string file =
        "[Static]\nPageName=x\n" + button_section("StaticButton0", test::sample_button_values(2));
    const std::string clean = convert(file);
    for (const char* name : {kStaticWorkFileName, kPagesWorkFileName, kDataTempFileName})
        test::write_bytes(dir.file(name), std::string(5000, '\xee'));
    EXPECT_EQ(convert(file), clean);
}

// Each closing step starts while the file is still held: no other run can
// take the name between the run letting go and the name being deleted.
TEST_F(ConversionRun, ClosingStepsInOrderWithEveryFileStillHeld) {
    test::write_bytes(source(), "[Static]\nPageName=x\n");
    ScriptedFileSystem files;
    std::vector<std::string> steps;
    const auto other_run = system_file_system().open_folder(dir.str());
    files.before = [&](Step step, const std::string& name) {
        if (step != Step::Remove && step != Step::Rename && step != Step::Create) return;
        steps.push_back(std::string(test::step_name(step)) + " " + name);
        if (step != Step::Create) EXPECT_THROW(other_run->create(name), CannotCreateFile) << name;
    };
    run_conversion(source(), dir.str(), files);
    EXPECT_EQ(steps, (std::vector<std::string>{"create BTN.STATIC.BIN", "create BTN.PAGES.BIN",
                                               "create qel.dat.tmp", "rename qel.dat.tmp",
                                               "remove BTN.PAGES.BIN", "remove BTN.STATIC.BIN"}));
}

// A comment line before the first header that makes a page file too big to
// be held whole from the first pass: its sections are then read back.
std::string comment_too_big_to_hold() {
    return ";" +
           std::string(StreamedPageFile::kWholeBlocks * StreamedPageFile::kDefaultBlockBytes, 'x') +
           "\r\n";
}

// The page file rewritten in place while the run reads it, as an editor or a
// sync tool saves it: the run fails with the read message instead of
// converting a mixture of the two versions, and the earlier qel.dat stays.
// Under a read lease (Linux) the writer's open breaks it, before any byte
// changes; without one (another owner's file, a network file system) the
// checksums and the file's stamp tell.
TEST_F(ConversionRun, PageFileChangedWhileReadFailsAndKeepsEarlierDataFile) {
    std::string file =
        comment_too_big_to_hold() + "[Static]\r\nPageName=s\r\n[Page0]\r\nPageName=p\r\n";
    for (int b = 0; b < 4; ++b)
        file += button_section("Page0Button" + std::to_string(b), test::sample_button_values(b));
    std::string same_length = file;
    for (char& c : same_length)
        if (c >= '0' && c <= '8') ++c;  // other values, every header where it was
    ASSERT_EQ(same_length.size(), file.size());
    struct Rewrite {
        const char* name;
        Step when;  // the step before which the file is rewritten
        int nth;    // counted from 1
        std::string bytes;
        // Without a lease: the message compares the file with what was read.
        // Rewritten before the first pass read past its start, it holds what
        // was read, and only its times tell.
        const char* unleased_reason = test::japanese(kFileChanged);
    };
    const Rewrite rewrites[] = {
        {"ShortenedBetweenThePasses", Step::ReadBack, 1, file.substr(0, file.size() / 3)},
        {"ShiftedByALineBetweenThePasses", Step::ReadBack, 1, ";\r\n" + file},
        {"SameLengthBetweenThePasses", Step::ReadBack, 1, same_length},
        {"SameLengthAfterTheLastReadBack", Step::ReadBack, 3, same_length},
        {"SameLengthDuringTheFirstPass", Step::Read, 2, same_length,
         test::japanese(kFileTimesChanged)},
        {"SameLengthJustBeforeTheFlush", Step::Flush, 1, same_length},
    };
#ifdef _WIN32
    std::pair<const char*, FileSystem*> systems[] = {{"system", &system_file_system()}};
#else
    test::UnleasedFileSystem unleased;
    std::pair<const char*, FileSystem*> systems[] = {{"leased", &system_file_system()},
                                                     {"unleased", &unleased}};
#endif
    for (const auto& [system, real] : systems) {
        for (const auto& r : rewrites) {
            SCOPED_TRACE(std::string(system) + " " + r.name);
            test::write_bytes(source(), file);
            test::write_bytes(dir.file("qel.dat"), "earlier");
            ScriptedFileSystem files(*real);
            int seen = 0;
            bool rewrote = false;
            files.before = [&](Step step, const std::string&) {
                if (step != r.when || ++seen != r.nth) return;
                // In place, so that the run's handle sees it, as an editor saves.
                const auto keep = r.bytes.size() == file.size() ? std::ios::in : std::ios::trunc;
                std::ofstream out(source(), std::ios::binary | std::ios::out | keep);
                rewrote = out.is_open();
                out << r.bytes;
            };
#ifdef _WIN32
            // The page file is open without write sharing while it is read: the
            // writer is refused, and the run converts the file as it was.
            run_conversion(source(), dir.str(), files);
            EXPECT_FALSE(rewrote);
            EXPECT_EQ(test::read_bytes(dir.file("qel.dat")), convert(file));
#else
            const std::string reason = std::string(system) == "leased"
                                           ? test::japanese(kFileOpenedForWriting)
                                           : r.unleased_reason;
            expect_failure("ファイル " + source() + " を読み込めません (" + reason + ")",
                           {"pages.qpd", "qel.dat"}, files);
            EXPECT_TRUE(rewrote);
            EXPECT_EQ(test::read_bytes(dir.file("qel.dat")), "earlier");
#endif
        }
    }
}

#ifndef _WIN32
// New permission bits, new times set by name and a save by rename over the
// page file while it is read: under a read lease the run converts the
// version it opened; without one it fails, and the message says what
// changed (a rename over it changes the earlier file's change time only).
TEST_F(ConversionRun, HarmlessChangesWhileReadPassUnderALeaseAndAreNamedWithoutOne) {
    const std::string file = comment_too_big_to_hold() + "[Static]\r\nPageName=s\r\n" +
                             button_section("StaticButton0", test::sample_button_values(1));
    const std::string expected = convert(file);
    struct Change {
        const char* name;
        std::function<bool()> act;
        const char* unleased_reason;
    };
    const Change changes[] = {
        {"chmod 600", [&] { return chmod(source().c_str(), 0600) == 0; },
         test::japanese(kFilePermissionsChanged)},
        {"new times", [&] { return utimensat(AT_FDCWD, source().c_str(), nullptr, 0) == 0; },
         test::japanese(kFileTimesChanged)},
        {"a new version renamed over it",
         [&] {
             test::write_bytes(dir.file("pages.new"), "[Static]\r\nPageName=other\r\n");
             return rename(dir.file("pages.new").c_str(), source().c_str()) == 0;
         },
         test::japanese(kFileTimesChanged)},
    };
    test::UnleasedFileSystem unleased;
    for (const bool leased : {true, false}) {
        for (const auto& c : changes) {
            SCOPED_TRACE(std::string(leased ? "leased " : "unleased ") + c.name);
            test::write_bytes(source(), file);
            chmod(source().c_str(), 0644);
            test::write_bytes(dir.file("qel.dat"), "earlier");
            ScriptedFileSystem files(leased ? system_file_system() : unleased);
            bool changed = false;
            files.before = [&](Step step, const std::string&) {
                if (step == Step::ReadBack && !changed) changed = c.act();
            };
            if (leased) {
                run_conversion(source(), dir.str(), files);
                EXPECT_EQ(test::read_bytes(dir.file("qel.dat")), expected);
            } else {
                expect_failure(
                    "ファイル " + source() + " を読み込めません (" + c.unleased_reason + ")",
                    {"pages.qpd", "qel.dat"}, files);
                EXPECT_EQ(test::read_bytes(dir.file("qel.dat")), "earlier");
            }
            EXPECT_TRUE(changed);
        }
    }
}
#endif

// A page file saved with a byte-order mark converts exactly as its Shift-JIS
// original; the mark is looked for once, so text that decodes to the bytes of
// a mark is just text.
TEST_F(ConversionRun, MarkedPageFilesConvertAsTheirShiftJisOriginal) {
    const std::u16string text =
        u"\uF8F3\uF8F2\r\n[Static]\r\nPageName=\u30DA\u30FC\u30B8\r\n[StaticButton0]\r\n";
    std::u16string keys;
    for (int k = 0; k < 21; ++k) keys += u"k=\u30DC\u30BF\u30F3\r\n";
    const std::u16string all = text + keys;
    const auto utf16 = [&](bool big_endian) {
        std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t c : all) {
            const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
            out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    };
    std::string utf8 = "\xEF\xBB\xBF";
    for (const char16_t c : all) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    const std::pair<const char*, std::string> files[] = {
        {"Utf16LittleEndian", utf16(false)},
        {"Utf16BigEndian", utf16(true)},
        {"Utf8", utf8},
    };
    std::string expected;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string data_file = convert(bytes);
        const auto parsed = parse_data_file(data_file);
        ASSERT_EQ(parsed.pages.size(), 1u);
        EXPECT_EQ(parsed.pages[0].name, "\x83\x79\x81\x5B\x83\x57");  // ページ
        ASSERT_EQ(parsed.pages[0].buttons.size(), 1u);
        if (expected.empty()) expected = data_file;
        EXPECT_TRUE(data_file == expected);
    }
}

// Small pages, then one of about 720 KB: pages gathered for one write,
// then a page that needs more room than a batch has.
std::string small_pages_then_a_big_one() {
    std::string text = "[Static]\r\nPageName=s\r\n" +
                       button_section("StaticButton0", test::sample_button_values(0)) +
                       "[Page0]\r\nPageName=small\r\n[Page1]\r\nPageName=big\r\n";
    for (int b = 0; b < 3; ++b)
        text += button_section("Page0Button" + std::to_string(b), test::sample_button_values(b));
    for (int b = 0; b < 45; ++b) {
        auto values = test::sample_button_values(b);
        for (const int text_position : {2, 3, 4, 5, 6, 8, 12, 20})
            values[text_position] = std::string(2000, static_cast<char>('a' + b % 26));
        text += button_section("Page1Button" + std::to_string(b), values);
    }
    return text;
}

// What the run leaves in its working files, captured as it writes them: the
// header, then the static working file, then the pages working file, is the
// data file, which is what converting the text held whole gives.
TEST_F(ConversionRun, WorkingFilesAfterTheHeaderAreTheDataFile) {
    const std::pair<const char*, std::string> shapes[] = {
        {"max", bench::make_page_file("max")},
        {"huge", bench::make_page_file("huge")},
        {"scaling-5", bench::make_page_file("scaling-5")},
        {"small pages then a big one", small_pages_then_a_big_one()},
    };
    for (const auto& [shape, text] : shapes) {
        SCOPED_TRACE(shape);
        test::write_bytes(source(), text);
        ScriptedFileSystem files;
        files.capture = true;
        run_conversion(source(), dir.str(), files);
        const std::string data_file = test::read_bytes(dir.file("qel.dat"));
        EXPECT_EQ(files.captured[kDataTempFileName], data_file);
        const std::string header(reinterpret_cast<const char*>(format::kHeader.data()),
                                 format::kHeader.size());
        EXPECT_TRUE(data_file == header + files.captured[kStaticWorkFileName] +
                                     files.captured[kPagesWorkFileName]);

        const PageFileReader reader(text);
        MemoryOutputStream whole;
        ChunkWriter(whole).write_header();
        StreamPageSink sink(whole);
        test::convert_whole_text(reader, sink);
        EXPECT_TRUE(data_file == whole.bytes());
    }
}

}  // namespace
}  // namespace qel
