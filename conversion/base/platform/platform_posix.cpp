#include <iconv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "conversion_error.h"
#include "platform.h"

namespace qel::platform {
namespace {

struct IconvHandle {
    explicit IconvHandle(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (ok()) iconv_close(cd);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    // iconv_open's own failure value is (iconv_t)-1.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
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

void prefer_large_pages(void* buffer, std::size_t bytes) noexcept {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(buffer) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(buffer) + bytes) & ~(page - 1);
    // The range is rounded to whole pages inside the buffer, so only as an integer.
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin),  // NOLINT(performance-no-int-to-ptr)
                end - begin, MADV_HUGEPAGE);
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
