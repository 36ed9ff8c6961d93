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
    void build(std::string_view name, std::span<const ButtonRecord> buttons);
    // Valid until the next build, and as long as the texts it was built from.
    std::span<const std::string_view> slices() const { return slices_; }
    std::uint64_t size() const { return size_; }

  private:
    void clear();
    void put_text(std::string_view text);
    void put_button(const ButtonRecord& button, std::uint32_t record_size);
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

// The data file's header: what comes before its first page.
void write_data_file_header(OutputStream& out);

}  // namespace qel
