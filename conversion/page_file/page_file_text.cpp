#include "page_file_text.h"

#include "cp932.h"
#include "unicode.h"

namespace qel {
namespace {

std::u16string utf16_from_bytes(std::string_view bytes, bool big_endian) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        out.push_back(static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a));
    }
    return out;
}

// How many bytes to decode now: all but a last character that the next bytes
// may still finish. A sequence cut there is decoded whole once they come; any
// earlier sequence reaching over the cut would take the lead byte at the cut as
// one of its continuation bytes, which it is not, so it decodes alike either way.
std::size_t whole_utf8_characters(std::string_view b) {
    for (std::size_t back = 1; back <= 3 && back <= b.size(); ++back) {
        const auto c = static_cast<unsigned char>(b[b.size() - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
        return extra >= back ? b.size() - back : b.size();
    }
    return b.size();
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

}  // namespace

ByteOrderMark byte_order_mark(std::string_view start) {
    if (start.starts_with(kUtf8Mark)) return ByteOrderMark::Utf8;
    if (start.starts_with(kUtf16LittleEndianMark)) return ByteOrderMark::Utf16LittleEndian;
    if (start.starts_with(kUtf16BigEndianMark)) return ByteOrderMark::Utf16BigEndian;
    return ByteOrderMark::None;
}

std::size_t mark_bytes(ByteOrderMark mark) {
    switch (mark) {
        case ByteOrderMark::Utf8:
            return kUtf8Mark.size();
        case ByteOrderMark::Utf16LittleEndian:
        case ByteOrderMark::Utf16BigEndian:
            return kUtf16LittleEndianMark.size();
        case ByteOrderMark::None:
            break;
    }
    return 0;
}

// Every code unit is converted on its own (a surrogate pair becomes "??"), so
// UTF-16 is cut anywhere between two units.
std::size_t decode_marked(ByteOrderMark mark, std::string_view bytes, bool last, std::string& out) {
    switch (mark) {
        case ByteOrderMark::Utf8: {
            const std::size_t n = last ? bytes.size() : whole_utf8_characters(bytes);
            out += utf16_to_cp932(utf8_to_utf16(bytes.substr(0, n)));
            return n;
        }
        case ByteOrderMark::Utf16LittleEndian:
        case ByteOrderMark::Utf16BigEndian: {
            // An odd last byte of the file is no character and is dropped.
            const std::size_t n = last ? bytes.size() : bytes.size() / 2 * 2;
            out += utf16_to_cp932(
                utf16_from_bytes(bytes.substr(0, n), mark == ByteOrderMark::Utf16BigEndian));
            return n;
        }
        case ByteOrderMark::None:
            break;
    }
    out.append(bytes);
    return bytes.size();
}

std::string decode_page_file(std::string bytes) {
    const ByteOrderMark mark = byte_order_mark(bytes);
    if (mark == ByteOrderMark::None) return bytes;
    std::string out;
    decode_marked(mark, std::string_view(bytes).substr(mark_bytes(mark)), true, out);
    return out;
}

}  // namespace qel
