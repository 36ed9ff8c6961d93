// The decoding table against the platform itself: every single byte and
// every two-byte sequence decodes to what MultiByteToWideChar(932) gives, and
// is no character exactly where the platform refuses it.

#include "cp932_decode.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace qel {
namespace {

// The platform's one code unit for the sequence, or -1 when it is no character.
long platform_unit(const std::string& bytes) {
    wchar_t out[4] = {};
    const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(),
                                      static_cast<int>(bytes.size()), out, 4);
    return n == 1 ? static_cast<long>(static_cast<unsigned short>(out[0])) : -1;
}

long table_unit(const std::string& bytes) {
    const text::Cp932Char c = text::cp932_char_at(bytes, 0);
    return c.length == bytes.size() ? static_cast<long>(c.unit) : -1;
}

TEST(Cp932Decode, EverySequenceAsThePlatformDecodesIt) {
    int differences = 0;
    int characters = 0;
    for (unsigned lead = 0; lead < 0x100; ++lead) {
        const std::string one(1, static_cast<char>(lead));
        const bool is_lead = IsDBCSLeadByteEx(932, static_cast<BYTE>(lead)) != FALSE;
        if (!is_lead) {
            characters += platform_unit(one) >= 0;
            if (table_unit(one) != platform_unit(one) && ++differences < 20)
                ADD_FAILURE() << std::hex << "byte " << lead;
            continue;
        }
        EXPECT_EQ(table_unit(one), -1) << std::hex << "lead byte " << lead << " alone";
        for (unsigned trail = 0; trail < 0x100; ++trail) {
            const std::string two{static_cast<char>(lead), static_cast<char>(trail)};
            const long platform = platform_unit(two);
            characters += platform >= 0;
            if (table_unit(two) != platform && ++differences < 20)
                ADD_FAILURE() << std::hex << "sequence " << lead << " " << trail << ": table "
                              << table_unit(two) << ", platform " << platform;
        }
    }
    EXPECT_EQ(differences, 0);
    // Code page 932 has some 9 800 characters; far fewer means a broken prefix.
    EXPECT_GT(characters, 9000);
}

}  // namespace
}  // namespace qel
