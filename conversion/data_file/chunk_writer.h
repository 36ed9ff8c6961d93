#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "button_record.h"
#include "output_stream.h"

namespace qel {

// Page chunks laid out whole, each after what the caller's buffer holds, so
// that pages gathered together go to the working file and the data file in
// one write each.
class PageBytes {
  public:
    // Lays out the whole page into the room `room(n)` hands over for its n
    // bytes, every one of which it writes; S and every R are computed from
    // the buttons.
    template <typename Room>
    void build(std::string_view name, std::span<const ButtonRecord> buttons, Room&& room) {
        const std::size_t bytes = measure(name, buttons);
        lay_out(name, buttons, room(bytes), bytes);
    }
    // Lays out the whole page after what `out` holds.
    void build(std::string_view name, std::span<const ButtonRecord> buttons, std::string& out);

  private:
    std::size_t measure(std::string_view name, std::span<const ButtonRecord> buttons);
    void lay_out(std::string_view name, std::span<const ButtonRecord> buttons, char* at,
                 std::size_t bytes) const;

    std::vector<std::uint32_t> record_sizes_;  // of the buttons measured last
    std::uint32_t page_size_ = 0;              // S of the page measured last
};

// The data file's header: what comes before its first page.
void write_data_file_header(OutputStream& out);

}  // namespace qel
