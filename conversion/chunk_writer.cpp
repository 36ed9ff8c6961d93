/*
 * Lays out page and button chunks and writes them to a stream, gathering heads in one buffer and
 * leaving texts in place. Each text is remembered by its offset among the head bytes, and finish
 * turns those offsets into slices in writing order. A page goes out in one of two ways: write_page
 * computes all sizes first and writes once, while begin_page, write_button and end_page write as
 * they go and patch the page size last. Both ways share one gather buffer, so slices must be
 * written before the next layout starts.
 */
#include "chunk_writer.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "little_endian.h"

namespace qel {
namespace {

void put_tag(std::string& out, const format::Tag& tag) { out.append(tag.data(), tag.size()); }

// Sizes are summed in 64 bits and narrowed here, so a chunk too big for its 32-bit length field
// throws instead of wrapping.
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

// The empty record size already counts each text's zero byte, so only the characters are added:
// texts of 4 and 1 bytes add 5.
std::uint32_t ButtonRecord::record_size() const {
    std::size_t r = format::kEmptyRecordSize;
    for (const auto& t : texts) r += t.size();
    return checked_u32(r);
}

std::uint32_t ButtonView::record_size() const {
    std::size_t r = format::kEmptyRecordSize;
    for (const auto t : texts) r += t.size();
    return checked_u32(r);
}

ButtonRecord ButtonView::record() const {
    ButtonRecord r;
    for (std::size_t i = 0; i < texts.size(); ++i) r.texts[i] = texts[i];
    r.integers = integers;
    r.bytes = bytes;
    return r;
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
    // Stores an offset, not a pointer, because heads_ may still move as it grows. An empty text
    // adds no piece; its length of 1 and its zero byte simply join the surrounding head bytes.
    if (!text.empty()) pieces_.push_back({heads_.size(), text});
    heads_.push_back('\0');
}

void PageGather::put_button(const ButtonView& button, std::uint32_t record_size) {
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
        // Only the low 8 bits survive: 300 is written as 44, and -1 as 255.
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
    // The bytes after the last text, at least its zero byte, belong to no piece and need a slice
    // of their own.
    if (heads_.size() > from) slices_.push_back(std::string_view(heads_).substr(from));
    size_ += heads_.size();
}

void PageGather::build(std::string_view name, std::span<const ButtonView> buttons) {
    clear();
    heads_.reserve(kPageHeadBytes + buttons.size() * kButtonHeadBytes);
    // The sizes come before the bytes they describe, so they are computed in a first pass over the
    // buttons and reused in the second.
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
    // Compares the computed size with the bytes gathered before anything reaches the stream, so a
    // mismatch leaves the output untouched.
    if (size_ != format::kChunkHeadSize + page_size)
        throw std::logic_error("page size disagrees with the bytes laid out for the page");
}

void ChunkWriter::write_header() {
    out_.write({reinterpret_cast<const char*>(format::kHeader.data()), format::kHeader.size()});
}

std::uint32_t ChunkWriter::write_page(std::string_view name, std::span<const ButtonView> buttons) {
    if (page_open_) throw std::logic_error("write_page inside an open page");
    gather_.build(name, buttons);
    out_.write_gather(gather_.slices());
    // build has checked that the total is S plus one chunk head, and that S fits 32 bits, so the
    // cast loses nothing.
    return static_cast<std::uint32_t>(gather_.size() - format::kChunkHeadSize);
}

std::uint32_t ChunkWriter::begin_page(std::string_view name) {
    if (page_open_) throw std::logic_error("begin_page inside an open page");
    // Taken before the write moves the position: the size field sits right behind the page tag.
    size_field_ = out_.position() + format::kTagSize;
    gather_.clear();
    put_tag(gather_.heads_, format::kPageTag);
    put_le32(gather_.heads_, 0);  // placeholder for S, patched by end_page
    put_tag(gather_.heads_, format::kCaptionTag);
    gather_.put_text(name);
    gather_.finish();
    out_.write_gather(gather_.slices());
    // Set only after the write succeeded, so a failed begin_page does not count as an open page.
    page_open_ = true;
    return checked_u32(format::kCaptionOverhead + name.size());
}

std::uint32_t ChunkWriter::write_button(const ButtonRecord& record) {
    if (!page_open_) throw std::logic_error("write_button outside a page");
    // The view borrows the record's texts, which must stay put until the gather write below is
    // done.
    ButtonView button;
    for (std::size_t i = 0; i < button.texts.size(); ++i) button.texts[i] = record.texts[i];
    button.integers = record.integers;
    button.bytes = record.bytes;
    const std::uint32_t r = button.record_size();
    gather_.clear();
    gather_.put_button(button, r);
    gather_.finish();
    if (gather_.size() != format::kChunkHeadSize + r)
        throw std::logic_error("button chunk size disagrees with its record size");
    out_.write_gather(gather_.slices());
    return r;
}

void ChunkWriter::end_page(std::uint32_t page_size) {
    if (!page_open_) throw std::logic_error("end_page without begin_page");
    const std::uint64_t end = out_.position();
    // A page named "Main" at offset 0 with no buttons has S = 9 + 4 = 13; its size field is at 4,
    // and the stream must stand at 4 + 4 + 13 = 21.
    if (end != size_field_ + format::kLengthSize + page_size)
        throw std::logic_error("page size disagrees with the bytes written for the page");
    std::string field;
    put_le32(field, page_size);
    out_.seek(size_field_);
    out_.write(field);
    // Returns to the end of the page; otherwise the next chunk would overwrite this one from its
    // caption on.
    out_.seek(end);
    page_open_ = false;
}

}  // namespace qel
