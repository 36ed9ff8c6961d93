// Our page file reader against the platform's own GetPrivateProfileStringA,
// on page files written to exercise each rule of the INI functions. The two
// must agree on every key list and every value.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "page_file_text.h"
#include "profile_corpus.h"
#include "profile_index.h"
#include "streamed_page_file.h"
#include "streamed_questions.h"
#include "test_support.h"

namespace qel {
namespace {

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

void compare(const test::CorpusFile& file) {
    SCOPED_TRACE(file.name);
    const test::TempFolder folder;
    const std::string path = folder.file("corpus.qpd");
    test::write_bytes(path, file.text);
    const ProfileIndex ours(decode_page_file(file.text));
    // The streamed reader, on the file itself, through the system's reads.
    const auto input = system_file_system().open_input(path);
    StreamedPageFile streamed_file(*input, 1024);
    test::StreamedQuestions streamed(streamed_file);
    for (const auto& section : file.sections) {
        SCOPED_TRACE("section [" + section + "]");
        const auto keys = ours.key_names(section);
        EXPECT_EQ(keys, platform_key_names(path, section));
        EXPECT_EQ(streamed.key_names(section), keys);
        std::vector<std::string> lookups = keys;
        lookups.insert(lookups.end(), file.extra_keys.begin(), file.extra_keys.end());
        for (const auto& key : lookups) {
            SCOPED_TRACE("key " + key);
            const std::string expected = platform_value(path, section, key);
            EXPECT_EQ(ours.value(section, key), expected);
            EXPECT_EQ(streamed.value(section, key), expected);
        }
    }
}

TEST(ProfileDifferential, SingleByteRules) {
    for (const auto& file : test::single_byte_corpus()) compare(file);
}

bool under_wine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The double-byte names are the reason this comparison exists, so on Windows
// it never skips: the manifest gives the process code page 932 (Windows
// Server 2022, Windows 11), and a system that ignores it fails here rather than
// passing untested. Under Wine the prefix's locale decides (scripts/wine
// starts it in ja_JP.UTF-8).
TEST(ProfileDifferential, DoubleByteRules) {
    if (GetACP() != 932) {
        if (under_wine()) GTEST_SKIP() << "the Wine prefix's code page is not 932";
        FAIL() << "the process runs in code page " << GetACP()
               << ", not 932: this Windows ignored the manifest's activeCodePage";
    }
    for (const auto& file : test::double_byte_corpus()) compare(file);
}

}  // namespace
}  // namespace qel
