#pragma once
// Page files written to exercise each rule of the platform's INI functions,
// with the sections and keys to ask about: the platform judges our reader on
// them, and our readers are held to each other on them.

#include <string>
#include <string_view>
#include <vector>

namespace qel::test {

struct CorpusFile {
    const char* name;
    std::string text;
    std::vector<std::string> sections;
    std::vector<std::string> extra_keys;  // looked up besides the listed ones
};

inline std::string utf16le(std::u16string_view text) {
    std::string out = "\xFF\xFE";
    for (const char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

inline std::string long_name_section() {
    std::string s = "[s]\r\n";
    for (int i = 0; i < 200; ++i)
        s += "key" + std::to_string(1000 + i) + std::string(92, 'n') + "=" + std::to_string(i) +
             "\r\n";
    return s;
}

// Files whose answers do not depend on the system code page.
inline std::vector<CorpusFile> single_byte_corpus() {
    using namespace std::string_literals;
    const std::string v2047(2047, 'v');
    return {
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
}

// Files whose answers need code page 932 as the system code page.
inline std::vector<CorpusFile> double_byte_corpus() {
    return {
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
}

}  // namespace qel::test
