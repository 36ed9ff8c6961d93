/*
 * Checks that parse_profile_integer reads a whole text as a signed 32-bit number and answers 0
 * when any part of it does not fit the accepted forms. Each row of the table runs as a test of its
 * own, so one wrong reading does not hide the others.
 */
#include "profile_integer.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

struct IntegerCase {
    const char* text;
    std::int32_t value;
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ProfileInteger : public testing::TestWithParam<IntegerCase> {};

TEST_P(ProfileInteger, ReadsAsThePageFileDid) {
    EXPECT_EQ(parse_profile_integer(GetParam().text), GetParam().value)
        << '"' << GetParam().text << '"';
}

// Hexadecimal digits give the 32-bit pattern, so $FFFFFFFF is -1, while decimal must fit the
// signed range. Hexadecimal overflow goes by value, not digit count: $000000001 is 1 but
// $100000000 is 0. Leading spaces are accepted, a leading tab or trailing space is not.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileInteger,
    testing::Values(
        // hexadecimal prefixes, both cases of digits
        IntegerCase{"0x1F", 31}, IntegerCase{"0X1f", 31}, IntegerCase{"x1F", 31},
        IntegerCase{"X1F", 31}, IntegerCase{"$1f", 31}, IntegerCase{"$FFFFFFFF", -1},
        IntegerCase{"$80000000", INT32_MIN}, IntegerCase{"$000000001", 1},
        IntegerCase{"$100000000", 0}, IntegerCase{"$", 0}, IntegerCase{"0x", 0},
        IntegerCase{"$1G", 0}, IntegerCase{"-0x1", 0}, IntegerCase{"+$1", 0},
        // decimal
        IntegerCase{"12", 12}, IntegerCase{"+12", 12}, IntegerCase{"   12", 12},
        IntegerCase{"-5", -5}, IntegerCase{"007", 7}, IntegerCase{"999999999", 999999999},
        IntegerCase{"2147483647", INT32_MAX}, IntegerCase{"-2147483648", INT32_MIN},
        IntegerCase{"2147483648", 0}, IntegerCase{"-2147483649", 0},
        IntegerCase{"99999999999999999999", 0},
        // anything else
        IntegerCase{"", 0}, IntegerCase{" ", 0}, IntegerCase{"12 ", 0}, IntegerCase{"1 2", 0},
        IntegerCase{"\t12", 0}, IntegerCase{"1.5", 0}, IntegerCase{"1e3", 0},
        IntegerCase{"12abc", 0}, IntegerCase{"abc", 0}, IntegerCase{"- 5", 0},
        IntegerCase{"--5", 0}, IntegerCase{"+-5", 0}, IntegerCase{"+", 0}));

}  // namespace
}  // namespace qel
