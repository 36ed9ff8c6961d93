#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "button_record.h"

namespace qel::test {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// A fresh folder, removed with everything in it when the test ends.
class TempFolder {
  public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("qelconv-test-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    std::filesystem::path path_;
};

inline void write_bytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
                r.texts[i] + '\0';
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

// A button section whose keys k0..k{n-1} hold the given values in order.
inline std::string button_section(std::string_view name, const std::vector<std::string>& values) {
    std::string s = "[" + std::string(name) + "]\r\n";
    for (std::size_t i = 0; i < values.size(); ++i)
        s += "k" + std::to_string(i) + "=" + values[i] + "\r\n";
    return s;
}

// 21 plausible values for a button section.
inline std::vector<std::string> sample_button_values(int seed) {
    std::vector<std::string> v;
    for (int i = 0; i < 21; ++i) v.push_back(std::to_string(seed * 100 + i));
    v[2] = "caption" + std::to_string(seed);
    v[3] = "xx-other" + std::to_string(seed);
    v[20] = "C:\\path\\" + std::to_string(seed);
    return v;
}

}  // namespace qel::test
