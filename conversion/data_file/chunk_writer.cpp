#include "chunk_writer.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "little_endian.h"

namespace qel {
namespace {

void put_tag(std::string& out, const format::Tag& tag) { out.append(tag.data(), tag.size()); }

std::uint32_t checked_u32(std::uint64_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("chunk larger than 4 GiB");
    return static_cast<std::uint32_t>(n);
}

// Head bytes of one button chunk: everything but its eight texts.
constexpr std::size_t kButtonHeadBytes =
    format::kChunkHeadSize + format::kEmptyRecordSize - format::kTextFieldCount;
// Head bytes of a page chunk before its first button: everything but its name.
constexpr std::size_t kPageHeadBytes = format::kEmptyPageChunkSize;

}  // namespace

std::uint32_t ButtonRecord::record_size() const {
    std::size_t r = format::kEmptyRecordSize;
    for (const auto t : texts) r += t.size();
    return checked_u32(r);
}

void PageGather::clear() {
    heads_.clear();
    pieces_.clear();
    slices_.clear();
    size_ = 0;
}

// A text entry: its head, the text where it stands, and its zero byte.
void PageGather::put_text(std::string_view text) {
    put_le32(heads_, checked_u32(text.size() + 1));
    if (!text.empty()) pieces_.push_back({heads_.size(), text});
    heads_.push_back('\0');
}

void PageGather::put_button(const ButtonRecord& button, std::uint32_t record_size) {
    put_tag(heads_, format::kButtonTag);
    put_le32(heads_, record_size);
    for (std::size_t i = 0; i < format::kTextFieldCount; ++i) {
        put_tag(heads_, format::kTextTags[i]);
        put_text(button.texts[i]);
    }
    for (std::size_t i = 0; i < format::kIntegerFieldCount; ++i) {
        put_tag(heads_, format::kIntegerTags[i]);
        put_le32(heads_, 4);
        put_le32(heads_, static_cast<std::uint32_t>(button.integers[i]));
    }
    for (std::size_t i = 0; i < format::kByteFieldCount; ++i) {
        put_tag(heads_, format::kByteTags[i]);
        put_le32(heads_, 1);
        heads_.push_back(static_cast<char>(button.bytes[i] & 0xFF));
    }
    put_tag(heads_, format::kEndTag);
    put_le32(heads_, 1);
    heads_.push_back('\0');
}

// The slices can only point into heads_ once it has stopped growing.
void PageGather::finish() {
    std::size_t from = 0;
    for (const auto& piece : pieces_) {
        if (piece.heads_end > from)
            slices_.push_back(std::string_view(heads_).substr(from, piece.heads_end - from));
        slices_.push_back(piece.text);
        size_ += piece.text.size();
        from = piece.heads_end;
    }
    if (heads_.size() > from) slices_.push_back(std::string_view(heads_).substr(from));
    size_ += heads_.size();
}

void PageGather::build(std::string_view name, std::span<const ButtonRecord> buttons) {
    clear();
    heads_.reserve(kPageHeadBytes + buttons.size() * kButtonHeadBytes);
    std::uint64_t page_size = format::kCaptionOverhead + name.size();
    std::vector<std::uint32_t> record_sizes;
    record_sizes.reserve(buttons.size());
    for (const auto& button : buttons) {
        record_sizes.push_back(button.record_size());
        page_size += format::kChunkHeadSize + record_sizes.back();
    }
    put_tag(heads_, format::kPageTag);
    put_le32(heads_, checked_u32(page_size));
    put_tag(heads_, format::kCaptionTag);
    put_text(name);
    for (std::size_t i = 0; i < buttons.size(); ++i) put_button(buttons[i], record_sizes[i]);
    finish();
    if (size_ != format::kChunkHeadSize + page_size)
        throw std::logic_error("page size disagrees with the bytes laid out for the page");
}

void write_data_file_header(OutputStream& out) {
    out.write({reinterpret_cast<const char*>(format::kHeader.data()), format::kHeader.size()});
}

}  // namespace qel
