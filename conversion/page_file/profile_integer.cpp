#include "profile_integer.h"

#include <cstddef>
#include <optional>

namespace qel {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::int32_t> parse_hex_digits(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (const char c : digits) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        if (significant > 0 || d != 0) ++significant;
        if (significant > 8) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(value);
}

// The length of the hexadecimal prefix the text starts with ("0x", "0X",
// "$", "x" or "X"), 0 for none. Each integer key of every button comes
// through here, so it looks at the first bytes rather than trying each prefix.
std::size_t hex_prefix(std::string_view text) {
    if (text.empty()) return 0;
    if (text[0] == '$' || text[0] == 'x' || text[0] == 'X') return 1;
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? 2 : 0;
}

std::optional<std::int32_t> parse_decimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t parse_profile_integer(std::string_view text) {
    // Most values are a few plain digits, which read the same on every path
    // below: taken at once (nine cannot pass the largest integer).
    if (!text.empty() && text.size() <= 9) {
        std::int32_t value = 0;
        std::size_t i = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            value = value * 10 + (text[i] - '0');
        if (i == text.size()) return value;
    }
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (const std::size_t prefix = hex_prefix(text); prefix > 0) {
        if (auto v = parse_hex_digits(text.substr(prefix))) return *v;
        return 0;  // a hexadecimal prefix never falls back to decimal ("0x" is not 0)
    }
    return parse_decimal(text).value_or(0);
}

}  // namespace qel
