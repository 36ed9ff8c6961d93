#include "chunk_writer.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "little_endian.h"

namespace qel {
namespace {

void put_tag(std::string& out, const format::Tag& tag) { out.append(tag.data(), tag.size()); }

std::uint32_t checked_u32(std::size_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("chunk larger than 4 GiB");
    return static_cast<std::uint32_t>(n);
}

void put_text_entry(std::string& out, const format::Tag& tag, std::string_view text) {
    put_tag(out, tag);
    put_le32(out, checked_u32(text.size() + 1));
    out.append(text);
    out.push_back('\0');
}

}  // namespace

std::uint32_t ButtonRecord::record_size() const {
    std::size_t r = format::kEmptyRecordSize;
    for (const auto& t : texts) r += t.size();
    return checked_u32(r);
}

void ChunkWriter::write_header() {
    out_.write({reinterpret_cast<const char*>(format::kHeader.data()), format::kHeader.size()});
}

std::uint32_t ChunkWriter::begin_page(std::string_view name) {
    if (page_open_) throw std::logic_error("begin_page inside an open page");
    size_field_ = out_.position() + format::kTagSize;
    std::string chunk;
    chunk.reserve(format::kEmptyPageChunkSize + name.size());
    put_tag(chunk, format::kPageTag);
    put_le32(chunk, 0);  // placeholder for S, patched by end_page
    put_text_entry(chunk, format::kCaptionTag, name);
    out_.write(chunk);
    page_open_ = true;
    return checked_u32(format::kCaptionOverhead + name.size());
}

std::uint32_t ChunkWriter::write_button(const ButtonRecord& record) {
    if (!page_open_) throw std::logic_error("write_button outside a page");
    const std::uint32_t r = record.record_size();
    std::string chunk;
    chunk.reserve(format::kChunkHeadSize + r);
    put_tag(chunk, format::kButtonTag);
    put_le32(chunk, r);
    for (std::size_t i = 0; i < format::kTextFieldCount; ++i)
        put_text_entry(chunk, format::kTextTags[i], record.texts[i]);
    for (std::size_t i = 0; i < format::kIntegerFieldCount; ++i) {
        put_tag(chunk, format::kIntegerTags[i]);
        put_le32(chunk, 4);
        put_le32(chunk, static_cast<std::uint32_t>(record.integers[i]));
    }
    for (std::size_t i = 0; i < format::kByteFieldCount; ++i) {
        put_tag(chunk, format::kByteTags[i]);
        put_le32(chunk, 1);
        chunk.push_back(static_cast<char>(record.bytes[i] & 0xFF));
    }
    put_tag(chunk, format::kEndTag);
    put_le32(chunk, 1);
    chunk.push_back('\0');
    if (chunk.size() != format::kChunkHeadSize + r)
        throw std::logic_error("button chunk size disagrees with its record size");
    out_.write(chunk);
    return r;
}

void ChunkWriter::end_page(std::uint32_t page_size) {
    if (!page_open_) throw std::logic_error("end_page without begin_page");
    const std::uint64_t end = out_.position();
    if (end != size_field_ + format::kLengthSize + page_size)
        throw std::logic_error("page size disagrees with the bytes written for the page");
    std::string field;
    put_le32(field, page_size);
    out_.seek(size_field_);
    out_.write(field);
    out_.seek(end);
    page_open_ = false;
}

}  // namespace qel
