/*
 * Gives tests a scratch folder, byte-exact file reading and writing, and builders for button
 * section text. A TempFolder owns its folder on disk, so paths taken from it are good only while
 * it lives. The values from sample_button_values go through button_section to become the lines k0
 * to k20.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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
        // Restores the owner's rights first, since a test may have taken them from the folder; the
        // error code keeps the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same folder a second time, or while the other still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        // Directory iteration has no set order, so sorting makes the list comparable.
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    std::filesystem::path path_;
};

inline void write_bytes(const std::string& path, std::string_view bytes) {
    // Binary mode keeps CR, LF and 0x1A bytes as given on Windows.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators keep whitespace; a file that can't be opened reads as empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
    v.reserve(21);
    // Seed 1 gives k5=105; indexes 2, 3 and 20 then become texts.
    for (int i = 0; i < 21; ++i) v.push_back(std::to_string(seed * 100 + i));
    v[2] = "caption" + std::to_string(seed);
    v[3] = "xx-other" + std::to_string(seed);
    v[20] = "C:\\path\\" + std::to_string(seed);
    return v;
}

}  // namespace qel::test
