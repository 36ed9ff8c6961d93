/*
 * Brings a page file to code page 932 according to its opening mark: the mark is cut off and the
 * rest goes through UTF-16, while unmarked bytes pass unchanged.
 */
#include "page_file_text.h"

#include <string_view>

#include "cp932.h"
#include "unicode.h"

namespace qel {
namespace {

std::u16string utf16_from_bytes(std::string_view bytes, bool big_endian) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    // An odd last byte is dropped, as it is only half a code unit.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        // Little-endian 0x42 0x30 and big-endian 0x30 0x42 both give 0x3042.
        out.push_back(static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a));
    }
    return out;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

}  // namespace

bool has_byte_order_mark(std::string_view start) {
    return start.starts_with(kUtf8Mark) || start.starts_with(kUtf16LittleEndianMark) ||
           start.starts_with(kUtf16BigEndianMark);
}

std::string decode_page_file(std::string bytes) {
    const std::string_view v = bytes;
    if (v.starts_with(kUtf8Mark)) return utf16_to_cp932(utf8_to_utf16(v.substr(kUtf8Mark.size())));
    if (v.starts_with(kUtf16LittleEndianMark))
        return utf16_to_cp932(utf16_from_bytes(v.substr(kUtf16LittleEndianMark.size()), false));
    if (v.starts_with(kUtf16BigEndianMark))
        return utf16_to_cp932(utf16_from_bytes(v.substr(kUtf16BigEndianMark.size()), true));
    // The parameter is moved out, so a large unmarked file is not copied here.
    return bytes;
}

}  // namespace qel
