/*
 * Checks a data file strictly from front to back and hands its parts to a visitor as they prove
 * sound. One cursor moves over the whole file; each page chunk yields a nested cursor bounded to
 * its content, and each button chunk another inside that, so a length field cannot carry a read
 * past its container. Entries must come in the order of the format's tag tables. A fault at any
 * depth throws, after earlier pages and buttons have already reached the visitor.
 */
#include "data_file_parser.h"

#include <cstring>

#include "little_endian.h"

namespace qel {
namespace {

// Positions count from the start of the file even in a nested cursor, so error offsets need no
// adjusting. The bytes are only viewed and must outlive the cursor.
class Cursor {
  public:
    Cursor(std::string_view bytes, std::size_t begin, std::size_t end)
        : bytes_(bytes), at_(begin), end_(end) {}

    std::size_t at() const { return at_; }
    std::size_t left() const { return end_ - at_; }

    [[noreturn]] void fail(std::size_t offset, const std::string& what) const {
        throw DataFileFormatError(offset, what);
    }

    // Every advance is checked here or in chunk first, which keeps at_ <= end_ and left() from
    // wrapping around.
    void need(std::size_t n, const char* what) const {
        if (left() < n)
            fail(at_, std::string(what) + " needs " + std::to_string(n) + " bytes, " +
                          std::to_string(left()) + " left");
    }

    void expect_tag(const format::Tag& tag) {
        need(format::kTagSize, ("tag " + tag_text(tag)).c_str());
        if (std::memcmp(bytes_.data() + at_, tag.data(), tag.size()) != 0)
            fail(at_, "expected tag " + tag_text(tag));
        at_ += format::kTagSize;
    }

    std::uint32_t le32(const char* what) {
        need(4, what);
        const std::uint32_t v = get_le32(bytes_, at_);
        at_ += 4;
        return v;
    }

    std::string_view take(std::size_t n, const char* what) {
        need(n, what);
        const auto v = bytes_.substr(at_, n);
        at_ += n;
        return v;
    }

    // A chunk's tag and size, checked to fit in what is left; returns a
    // cursor over its content and moves past the chunk.
    Cursor chunk(const format::Tag& tag, const char* size_name, const char* container,
                 std::uint32_t& size) {
        expect_tag(tag);
        const std::size_t size_at = at_;
        size = le32(size_name);
        // The size counts content only, not the eight bytes of tag and size: a page with an empty
        // name and no buttons has size 9.
        if (size > left())
            fail(size_at,
                 std::string(size_name) + " " + std::to_string(size) + " runs past " + container);
        Cursor content(bytes_, at_, at_ + size);
        at_ += size;
        return content;
    }

    // A zero-terminated text value of length field n.
    std::string text(std::uint32_t n, std::size_t entry_at) {
        if (n == 0) fail(entry_at, "text length 0 leaves no room for its closing zero byte");
        const auto v = take(n, "text");
        const auto zero = v.find('\0');
        // With n = 4, "abc" and its zero gives zero = 3 and passes; a zero at index 1 fails there.
        // With no zero at all, the last byte is blamed. take has already moved at_, hence the
        // subtraction of n.
        if (zero != n - 1)
            fail(at_ - n + (zero == std::string_view::npos ? n - 1 : zero),
                 "text must end in its only zero byte");
        return std::string(v.substr(0, n - 1));
    }

  private:
    std::string_view bytes_;
    std::size_t at_;
    std::size_t end_;
};

// kind is 't' for text, 'i' for a four-byte integer, 'b' for one byte and 'e' for the end entry,
// one byte that must be zero.
ParsedField read_field(Cursor& c, const format::Tag& tag, char kind) {
    ParsedField f{tag, c.at(), {}, kind == 't', 0};
    c.expect_tag(tag);
    const std::size_t length_at = c.at();
    const std::uint32_t n = c.le32("value length");
    if (kind == 't') {
        f.value = c.text(n, static_cast<std::size_t>(f.offset));
    } else {
        const std::uint32_t want = kind == 'i' ? 4 : 1;
        if (n != want)
            c.fail(length_at, "value length " + std::to_string(n) + " of " + tag_text(tag) +
                                  ", expected " + std::to_string(want));
        const auto v = c.take(n, "value");
        f.value = std::string(v);
        // Integers are signed, so FF FF FF FF reads as -1, while a single byte FF reads as 255.
        f.integer = kind == 'i' ? static_cast<std::int32_t>(get_le32(v, 0))
                                : static_cast<unsigned char>(v[0]);
        if (kind == 'e' && v[0] != '\0') c.fail(c.at() - 1, "end entry value must be 00");
    }
    return f;
}

ParsedButton read_button(Cursor& page) {
    ParsedButton b{page.at(), 0, {}};
    // This moves page past the whole record before its fields are read, so surplus bytes inside
    // the record show up only in the left() check below.
    Cursor c = page.chunk(format::kButtonTag, "record size", "its page", b.record_size);
    for (const auto& t : format::kTextTags) b.fields.push_back(read_field(c, t, 't'));
    for (const auto& t : format::kIntegerTags) b.fields.push_back(read_field(c, t, 'i'));
    for (const auto& t : format::kByteTags) b.fields.push_back(read_field(c, t, 'b'));
    b.fields.push_back(read_field(c, format::kEndTag, 'e'));
    if (c.left() != 0) c.fail(c.at(), "bytes left in the button after its end entry");
    return b;
}

}  // namespace

std::string tag_text(const format::Tag& tag) {
    std::string s;
    for (const char c : tag) {
        if (c == '\0')
            s += "\\0";
        else
            s.push_back(c);
    }
    return s;
}

DataFileFormatError::DataFileFormatError(std::uint64_t offset, const std::string& what)
    : std::runtime_error("not a well-formed data file: at byte " + std::to_string(offset) + ": " +
                         what),
      offset_(offset) {}

void walk_data_file(std::string_view bytes, DataFileVisitor& visitor) {
    Cursor c(bytes, 0, bytes.size());
    const auto header = c.take(format::kHeader.size(), "header");
    for (std::size_t i = 0; i < header.size(); ++i)
        if (static_cast<unsigned char>(header[i]) != format::kHeader[i])
            c.fail(i, "header differs from QELD 01 00..00");
    // A bare 16-byte header is refused; the smallest file accepted is 33 bytes.
    if (c.left() == 0) c.fail(c.at(), "no static page after the header");
    while (c.left() > 0) {
        ParsedPage p{c.at(), 0, {}, {}};
        Cursor page = c.chunk(format::kPageTag, "page size", "the file", p.page_size);
        const std::size_t caption_at = page.at();
        page.expect_tag(format::kCaptionTag);
        p.name = page.text(page.le32("caption length"), caption_at);
        // The page is announced before its buttons are read, so a bad button leaves the visitor
        // with no matching end_page.
        visitor.begin_page(p);
        while (page.left() > 0) visitor.button(read_button(page));
        visitor.end_page();
    }
}

}  // namespace qel
