#pragma once

#include <cstdint>
#include <string_view>

#include "button_record.h"
#include "output_stream.h"

namespace qel {

// Appends data file chunks to a stream. A page is written as begin_page,
// any number of write_button, then end_page with the page size S, which is
// patched into the placeholder written by begin_page.
class ChunkWriter {
  public:
    explicit ChunkWriter(OutputStream& out) : out_(out) {}

    void write_header();
    // Returns the caption chunk's size (9 + L), the first term of S.
    std::uint32_t begin_page(std::string_view name);
    // Returns the record size R; the chunk adds 8 + R to the page size.
    std::uint32_t write_button(const ButtonRecord& record);
    // Throws std::logic_error when S disagrees with what was appended since begin_page.
    void end_page(std::uint32_t page_size);

  private:
    OutputStream& out_;
    std::uint64_t size_field_ = 0;
    bool page_open_ = false;
};

}  // namespace qel
