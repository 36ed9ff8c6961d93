#include <iconv.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>

#include "../conversion_error.h"
#include "platform.h"

namespace qel::platform {
namespace {

struct IconvHandle {
    explicit IconvHandle(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
    // Converts all of `in`; false on the first byte that does not convert.
    bool convert(const char* in, std::size_t in_len, std::string& out) const {
        char buffer[64];
        auto* src = const_cast<char*>(in);
        while (in_len > 0) {
            char* dst = buffer;
            std::size_t room = sizeof buffer;
            const std::size_t r = iconv(cd, &src, &in_len, &dst, &room);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
        }
        return true;
    }
    iconv_t cd;
};

}  // namespace

std::string program_path() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

char path_separator() { return '/'; }

std::string utf16_to_cp932(std::u16string_view text) {
    const IconvHandle to_cp932("CP932", "UTF-16LE");
    if (!to_cp932.ok()) throw ConversionError("文字コード CP932 を利用できません");
    std::string out;
    out.reserve(text.size() * 2);
    static_assert(std::endian::native == std::endian::little, "UTF-16LE in memory");
    if (to_cp932.convert(reinterpret_cast<const char*>(text.data()), text.size() * 2, out))
        return out;
    // Some character has no form in code page 932: go one character at a time.
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        iconv(to_cp932.cd, nullptr, nullptr, nullptr, nullptr);
        std::size_t units = 1;
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) units = 2;
        std::string bytes;
        for (std::size_t k = 0; k < units; ++k) {
            bytes.push_back(static_cast<char>(text[i + k] & 0xFF));
            bytes.push_back(static_cast<char>(text[i + k] >> 8));
        }
        std::string converted;
        if (to_cp932.convert(bytes.data(), bytes.size(), converted) && !converted.empty())
            out += converted;
        else
            out.push_back('?');
        i += units - 1;
    }
    return out;
}

std::optional<std::u16string> cp932_char_to_utf16(std::string_view one_char) {
    static thread_local const IconvHandle from_cp932("UTF-16LE", "CP932");
    if (!from_cp932.ok()) return std::nullopt;
    iconv(from_cp932.cd, nullptr, nullptr, nullptr, nullptr);
    std::string converted;
    if (!from_cp932.convert(one_char.data(), one_char.size(), converted) || converted.empty())
        return std::nullopt;
    std::u16string out;
    for (std::size_t i = 0; i + 1 < converted.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(converted[i]) |
                                            (static_cast<unsigned char>(converted[i + 1]) << 8)));
    return out;
}

}  // namespace qel::platform
