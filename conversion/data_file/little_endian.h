/*
 * Writes and reads 32-bit integers low byte first by shifting, whatever the machine's own byte
 * order.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

inline void put_le32(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>((v >> 16) & 0xFF));
    out.push_back(static_cast<char>((v >> 24) & 0xFF));
}

inline std::uint32_t get_le32(std::string_view in, std::size_t at) {
    const auto b = [&](std::size_t i) {
        // Without the unsigned char step, bytes from 0x80 up could sign-extend and spoil the
        // higher bits.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i]));
    };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

}  // namespace qel
