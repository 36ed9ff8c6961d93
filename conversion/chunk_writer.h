#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "button_record.h"
#include "output_stream.h"

namespace qel {

// One page chunk as a list of slices to write in order: the chunk and entry
// heads laid out in a buffer of its own, the texts left where they are. Both
// buffers are kept from one page to the next.
class PageGather {
  public:
    // Lays out the whole page; S and every R are computed from the buttons.
    void build(std::string_view name, std::span<const ButtonView> buttons);
    // Valid until the next build, and as long as the texts it was built from.
    std::span<const std::string_view> slices() const { return slices_; }
    std::uint64_t size() const { return size_; }

  private:
    friend class ChunkWriter;
    void clear();
    void put_text(std::string_view text);
    void put_button(const ButtonView& button, std::uint32_t record_size);
    void finish();

    struct Piece {
        std::size_t heads_end;  // head bytes up to here come before the text
        std::string_view text;
    };
    std::string heads_;
    std::vector<Piece> pieces_;
    std::vector<std::string_view> slices_;
    std::uint64_t size_ = 0;
};

// Appends data file chunks to a stream. A page is written whole with
// write_page, or as begin_page, any number of write_button, then end_page
// with the page size S, which is patched into the placeholder written by
// begin_page.
class ChunkWriter {
  public:
    explicit ChunkWriter(OutputStream& out) : out_(out) {}

    void write_header();
    // One page chunk in one gather write; returns its S.
    std::uint32_t write_page(std::string_view name, std::span<const ButtonView> buttons);
    // Returns the caption chunk's size (9 + L), the first term of S.
    std::uint32_t begin_page(std::string_view name);
    // Returns the record size R; the chunk adds 8 + R to the page size.
    std::uint32_t write_button(const ButtonRecord& record);
    // Throws std::logic_error when S disagrees with what was appended since begin_page.
    void end_page(std::uint32_t page_size);

  private:
    OutputStream& out_;
    PageGather gather_;
    std::uint64_t size_field_ = 0;
    bool page_open_ = false;
};

}  // namespace qel
