/*
 * Lays out whole page chunks in memory that the caller provides. Each build makes two passes:
 * measure computes the record sizes and the page size and keeps them in the object, then lay_out
 * writes exactly that many bytes through a Cursor. The two passes must see the same name and
 * buttons, because the sizes written are the ones measured. The Cursor refuses to run past the end
 * and lay_out refuses to stop short of it, so a disagreement throws.
 */
#include "chunk_writer.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "data_file_format.h"

namespace qel {
namespace {

std::uint32_t checked_u32(std::uint64_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("chunk larger than 4 GiB");
    return static_cast<std::uint32_t>(n);
}

// Writes into a buffer sized beforehand, never past its end.
class Cursor {
  public:
    Cursor(char* at, char* end) : at_(at), end_(end) {}
    void tag(const format::Tag& tag) { bytes({tag.data(), tag.size()}); }
    void le32(std::uint32_t v) {
        // Split by shifts, so the result does not depend on the machine's byte order: 0x01020304
        // becomes 04 03 02 01.
        const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF),
                           static_cast<char>((v >> 24) & 0xFF)};
        bytes({b, 4});
    }
    void byte(char c) { bytes({&c, 1}); }
    void bytes(std::string_view s) {
        // Compares with the room left instead of advancing at_ first, since a pointer past the
        // buffer's end is already undefined.
        if (s.size() > static_cast<std::size_t>(end_ - at_))
            throw std::logic_error("page laid out past the size computed for it");
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!s.empty()) std::memcpy(at_, s.data(), s.size());
        at_ += s.size();
    }
    // A text entry's length, the text, and its zero byte.
    void text(std::string_view s) {
        le32(checked_u32(s.size() + 1));
        bytes(s);
        byte('\0');
    }
    bool at_end() const { return at_ == end_; }

  private:
    char* at_;
    char* end_;
};

void put_button(Cursor& out, const ButtonRecord& button, std::uint32_t record_size) {
    out.tag(format::kButtonTag);
    out.le32(record_size);
    for (std::size_t i = 0; i < format::kTextFieldCount; ++i) {
        out.tag(format::kTextTags[i]);
        out.text(button.texts[i]);
    }
    for (std::size_t i = 0; i < format::kIntegerFieldCount; ++i) {
        out.tag(format::kIntegerTags[i]);
        out.le32(4);
        out.le32(static_cast<std::uint32_t>(button.integers[i]));
    }
    for (std::size_t i = 0; i < format::kByteFieldCount; ++i) {
        out.tag(format::kByteTags[i]);
        out.le32(1);
        out.byte(static_cast<char>(button.bytes[i] & 0xFF));
    }
    out.tag(format::kEndTag);
    out.le32(1);
    out.byte('\0');
}

}  // namespace

std::uint32_t ButtonRecord::record_size() const {
    std::size_t r = format::kEmptyRecordSize;
    for (const auto t : texts) r += t.size();
    return checked_u32(r);
}

std::size_t PageBytes::measure(std::string_view name, std::span<const ButtonRecord> buttons) {
    std::uint64_t page_size = format::kCaptionOverhead + name.size();
    // Sizes of the previous page must go, as lay_out matches sizes to buttons by index.
    record_sizes_.clear();
    for (const auto& button : buttons) {
        record_sizes_.push_back(button.record_size());
        page_size += format::kChunkHeadSize + record_sizes_.back();
    }
    page_size_ = checked_u32(page_size);
    // Widened before the sum can wrap: S alone may come close to the 32-bit limit, and the chunk
    // head comes on top.
    return format::kChunkHeadSize + std::size_t{page_size_};
}

void PageBytes::lay_out(std::string_view name, std::span<const ButtonRecord> buttons, char* at,
                        std::size_t bytes) const {
    Cursor page(at, at + bytes);
    page.tag(format::kPageTag);
    page.le32(page_size_);
    page.tag(format::kCaptionTag);
    page.text(name);
    for (std::size_t i = 0; i < buttons.size(); ++i) put_button(page, buttons[i], record_sizes_[i]);
    if (!page.at_end())
        throw std::logic_error("page size disagrees with the bytes laid out for the page");
}

void PageBytes::build(std::string_view name, std::span<const ButtonRecord> buttons,
                      std::string& out) {
    build(name, buttons, [&out](std::size_t bytes) {
        // The old size is taken before the resize and the pointer after it, because growing may
        // move the string's bytes.
        const std::size_t at = out.size();
        out.resize(at + bytes);
        return out.data() + at;
    });
}

void write_data_file_header(OutputStream& out) {
    out.write({reinterpret_cast<const char*>(format::kHeader.data()), format::kHeader.size()});
}

}  // namespace qel
