#pragma once
// The data file's chunks spelled out byte by byte, independently of the writer.

#include <cstdint>
#include <string>
#include <string_view>

#include "button_record.h"

namespace qel::test {

inline std::string le32(std::uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
            static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

// The exact bytes of a button chunk, spelled out entry by entry.
inline std::string expected_button(const ButtonRecord& r) {
    using namespace std::string_literals;
    std::string body;
    const char* text_tags[] = {"BCAP", "BPAT", "BPRM", "BWRK", "BICP", "BOTH", "BHNT", "BEFX"};
    const char* int_tags[] = {"BIDX", "BICI", "BKND", "BSFL", "BPRI", "BUCN"};
    const std::string byte_tags[] = {"BUIC", "BEF\0"s, "BEFD", "BSMH", "BCNF", "BEFS"};
    for (std::size_t i = 0; i < 8; ++i)
        body += text_tags[i] + le32(static_cast<std::uint32_t>(r.texts[i].size() + 1)) +
                std::string(r.texts[i]) + '\0';
    for (std::size_t i = 0; i < 6; ++i)
        body += int_tags[i] + le32(4) + le32(static_cast<std::uint32_t>(r.integers[i]));
    for (std::size_t i = 0; i < 6; ++i)
        body += byte_tags[i] + le32(1) + static_cast<char>(r.bytes[i] & 0xFF);
    body += "BDT\0"s + le32(1) + '\0';
    return "PBDT" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

// The exact bytes of a page chunk holding the given button chunks.
inline std::string expected_page(std::string_view name, std::string_view buttons) {
    const std::string rest = "PCAP" + le32(static_cast<std::uint32_t>(name.size() + 1)) +
                             std::string(name) + '\0' + std::string(buttons);
    return "PGDT" + le32(static_cast<std::uint32_t>(rest.size())) + rest;
}

}  // namespace qel::test
