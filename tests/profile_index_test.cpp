// How the platform's INI functions answer the two questions a conversion
// asks: the key names of a section in file order, and one value by name.

#include "profile_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profile_rules_cases.h"

namespace qel {
namespace {

using namespace std::string_literals;
using test::KeyListCase;
using test::ValueCase;

class ProfileValue : public testing::TestWithParam<ValueCase> {};

TEST_P(ProfileValue, MatchesThePlatform) {
    const ProfileIndex index(GetParam().file);
    EXPECT_EQ(index.value(GetParam().section, GetParam().key), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, ProfileValue, testing::ValuesIn(test::profile_value_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

class ProfileKeyList : public testing::TestWithParam<KeyListCase> {};

TEST_P(ProfileKeyList, MatchesThePlatform) {
    const ProfileIndex index(GetParam().file);
    EXPECT_EQ(index.key_names(GetParam().section), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, ProfileKeyList, testing::ValuesIn(test::profile_key_list_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileKeyListSize, NamesFillingTheBufferExactlyAreAllListed) {
    // 16383 bytes of names and zeros, plus the closing zero: exactly 16384.
    std::string file = "[s]\n";
    std::vector<std::string> expected;
    for (int i = 0; i < 16383 / 100; ++i) {
        expected.push_back(std::string(99, static_cast<char>('a' + i % 26)));
        file += expected.back() + "=1\n";
    }
    const std::size_t used = expected.size() * 100;
    expected.push_back(std::string(16383 - used - 1, 'z'));
    file += expected.back() + "=1\n";
    EXPECT_EQ(ProfileIndex(file).key_names("s"), expected);
}

TEST(ProfileKeyListSize, OverflowCutsLastNameAt16382Bytes) {
    std::string file = "[s]\n";
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
        names.push_back("key" +
                        std::string(96, static_cast<char>('a' + i % 26)));  // 99 bytes + zero
        file += names.back() + "=1\n";
    }
    const auto listed = ProfileIndex(file).key_names("s");
    ASSERT_EQ(listed.size(), 164u);  // 163 whole names take 16300 bytes, 82 bytes remain
    EXPECT_EQ(listed[162], names[162]);
    EXPECT_EQ(listed[163], names[163].substr(0, 82));
}

}  // namespace
}  // namespace qel
