// Our page file reader against the platform's own GetPrivateProfileStringA,
// on page files written to exercise each rule of the INI functions. The two
// must agree on every key list and every value.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "page_file_text.h"
#include "profile_index.h"
#include "test_support.h"

namespace qel {
namespace {

using namespace std::string_literals;

struct CorpusFile {
    const char* name;
    std::string text;
    std::vector<std::string> sections;
    std::vector<std::string> extra_keys;  // looked up besides the listed ones
};

std::vector<std::string> platform_key_names(const std::string& path, const std::string& section) {
    std::vector<char> buffer(kKeyListBufferBytes);
    const DWORD n = GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(),
                                             static_cast<DWORD>(buffer.size()), path.c_str());
    std::vector<std::string> names;
    for (DWORD i = 0; i < n && buffer[i] != '\0';) {
        std::string name(buffer.data() + i);
        i += static_cast<DWORD>(name.size()) + 1;
        names.push_back(std::move(name));
    }
    return names;
}

std::string platform_value(const std::string& path, const std::string& section,
                           const std::string& key) {
    std::vector<char> buffer(kMaxValueBytes + 1);
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(),
                                             static_cast<DWORD>(buffer.size()), path.c_str());
    // Wine may count a zero byte it wrote at the cut; the value ends there.
    return std::string(buffer.data(), strnlen(buffer.data(), n));
}

void compare(const CorpusFile& file) {
    SCOPED_TRACE(file.name);
    const test::TempFolder folder;
    const std::string path = folder.file("corpus.qpd");
    test::write_bytes(path, file.text);
    const ProfileIndex ours(decode_page_file(file.text));
    for (const auto& section : file.sections) {
        SCOPED_TRACE("section [" + section + "]");
        const auto keys = ours.key_names(section);
        EXPECT_EQ(keys, platform_key_names(path, section));
        std::vector<std::string> lookups = keys;
        lookups.insert(lookups.end(), file.extra_keys.begin(), file.extra_keys.end());
        for (const auto& key : lookups) {
            SCOPED_TRACE("key " + key);
            EXPECT_EQ(ours.value(section, key), platform_value(path, section, key));
        }
    }
}

std::string utf16le(std::u16string_view text) {
    std::string out = "\xFF\xFE";
    for (const char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::string long_name_section() {
    std::string s = "[s]\r\n";
    for (int i = 0; i < 200; ++i)
        s += "key" + std::to_string(1000 + i) + std::string(92, 'n') + "=" + std::to_string(i) +
             "\r\n";
    return s;
}

TEST(ProfileDifferential, SingleByteRules) {
    const std::string v2047(2047, 'v');
    const std::vector<CorpusFile> corpus = {
        {"LineEnds", "[a]\nk=1\r[b]\r\nk=2\n\n[c]\rk=3", {"a", "b", "c"}, {}},
        {"WhiteSpace",
         " [s] \r\n \t k \v= \f1 2\x1a\r\n\x1a[t]\r\nk=12\x1a\r\n",
         {"s", "t"},
         {"k"}},
        {"ZeroBytes", "[s]\r\nk=ab\0cd\r\nj=2\r\nn\0=3\r\nm=4\r\n"s, {"s"}, {"n"}},
        {"LongLine", "[s]\r\nx=" + std::string(70000, 'a') + "\r\nk=1\r\n", {"s"}, {}},
        {"Headers",
         "[a]b]\r\nk=1\r\n[s]x=9\r\nk=2\r\n[;s]\r\nk=3\r\n[#s]\r\nk=4\r\n[x=5\r\n",
         {"a]b", "s", ";s", "#s"},
         {"x", "[x"}},
        {"KeysBeforeHeader", "k=0\r\n[s]\r\nk=1\r\n", {"s"}, {}},
        {"RepeatedSection",
         "[s]\r\nk=1\r\n[t]\r\nj=1\r\n[S]\r\nk=2\r\nj=3\r\n[e]\r\n[e]\r\nk=1\r\n",
         {"s", "S", "t", "e"},
         {"j"}},
        {"Case",
         "[PaGe0]\r\nPageName=x\r\npagename=y\r\n",
         {"page0", "PAGE0", "Page0"},
         {"PAGENAME"}},
        {"EqualsInValue", "[s]\r\nk=a=b\r\n", {"s"}, {}},
        {"BareLines",
         "[s]\r\nPageName\r\nPageName=x\r\n[t]\r\nPageName=x\r\nPageName\r\n",
         {"s", "t"},
         {"PageName"}},
        {"Comments", "[s]\r\n;k=1\r\n#h=2\r\nk=1 ;c\r\n ; j=5\r\n", {"s"}, {";k", "#h"}},
        {"EmptyKeyName", "[s]\r\na=1\r\n=2\r\nb=3\r\n[t]\r\n = 2\r\nb=3\r\n", {"s", "t"}, {"b"}},
        {"DuplicateKeys", "[s]\r\nk=1\r\nK=2\r\nk=3\r\n", {"s"}, {}},
        {"Quotes",
         "[s]\r\na=\"a b\"\r\nb='a'\r\nc=\"\"\"\"\r\nd=\"a\"b\"\r\ne=\" "
         "12\"\r\nf=\"a\r\ng=\"a'\r\nh=\"\r\ni=''\r\n\"q\"=1\r\n",
         {"s"},
         {}},
        {"ValueLength",
         "[s]\r\na=" + v2047 + "\r\nb=" + v2047 + "xyz\r\nc=\"" + v2047 + "x\"\r\n",
         {"s"},
         {}},
        {"KeyListOverflow", long_name_section(), {"s"}, {}},
        {"LookupTrimmed", "[s]\r\nk=1\r\n", {" s\t"}, {" k "}},
        {"Missing", "[s]\r\nk=1\r\n", {"t"}, {"k"}},
    };
    for (const auto& file : corpus) compare(file);
}

TEST(ProfileDifferential, DoubleByteRules) {
    if (GetACP() != 932) GTEST_SKIP() << "needs code page 932 as the system code page";
    const std::vector<CorpusFile> corpus = {
        {"TrailByteNotFolded",
         "[\x83\x41]\r\nk=1\r\n[\x83\x61]\r\nk=2\r\n",
         {"\x83\x41", "\x83\x61"},
         {}},
        {"FullWidthExact", "[\x82\x60]\r\nk=1\r\n", {"\x82\x60", "\x82\x81"}, {}},
        {"FullWidthSpaceNotTrimmed", "[s]\r\nk=\x81\x40v\x81\x40\r\n", {"s"}, {}},
        {"BracketAsTrailByte",
         "[s]\r\nk=1\r\n[\x83\x5d\r\nj=2\r\n[\x83\x5d]\r\nm=3\r\n",
         {"s", "\x83\x5d"},
         {"j"}},
        {"JapaneseKeysAndValues",
         "[\x83\x79\x81\x5B\x83\x57]\r\n\x96\xBC\x91\x4F=\x92\x6C\r\n",
         {"\x83\x79\x81\x5B\x83\x57"},
         {}},
        {"CutKeepsWholeCharacter",
         "[s]\r\nk=" + std::string(2046, 'v') + "\x83\x41z\r\n",
         {"s"},
         {}},
        {"Utf8Mark", "\xEF\xBB\xBF[s]\r\nk=\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8\r\n", {"s"}, {}},
        // Values of a marked file: é © ü À ¥ ～ ∥ take a look-alike or their Shift-JIS
        // form; Ā ก ‖ 〜 and 😀 (two code units) have none and become '?'. Names stay
        // ASCII: the platform looks names up before its conversion to code page 932.
        {"Utf8MarkBestFit",
         "\xEF\xBB\xBF[s]\r\nk=\xC3\xA9\xC2\xA9\xC3\xBC\xC3\x80\xC2\xA5\xEF\xBD\x9E\xE2\x88\xA5\r\n"
         "q=\xC4\x80\xE0\xB8\x81\xE2\x80\x96\xE3\x80\x9C\xF0\x9F\x98\x80\r\n",
         {"s"},
         {}},
        {"Utf16MarkBestFit",
         utf16le(u"[s]\r\nk=\u00E9\u00A9\u2225\r\nq=\u0100\u2016\U0001F600\r\n"),
         {"s"},
         {}},
    };
    for (const auto& file : corpus) compare(file);
}

}  // namespace
}  // namespace qel
