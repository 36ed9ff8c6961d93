#pragma once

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
    // Lays out the whole page after what `out` holds; S and every R are
    // computed from the buttons.
    void build(std::string_view name, std::span<const ButtonRecord> buttons, std::string& out);

  private:
    std::vector<std::uint32_t> record_sizes_;
};

// The data file's header: what comes before its first page.
void write_data_file_header(OutputStream& out);

}  // namespace qel
