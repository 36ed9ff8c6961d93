#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "data_file_format.h"

namespace qel {

// Field indices within each group, in the data file's writing order.
enum class TextField { BCAP, BPAT, BPRM, BWRK, BICP, BOTH, BHNT, BEFX };
enum class IntegerField { BIDX, BICI, BKND, BSFL, BPRI, BUCN };
enum class ByteField { BUIC, BEF, BEFD, BSMH, BCNF, BEFS };

// One button, always complete: a field the page file does not supply is empty
// or 0. Byte fields hold the full integer; the writer keeps its low 8 bits.
// The texts are views into the page file's bytes, valid as long as those bytes
// are: the run carries these, so no text is copied on the way from the page
// file to the data file.
struct ButtonRecord {
    std::array<std::string_view, format::kTextFieldCount> texts{};
    std::array<std::int32_t, format::kIntegerFieldCount> integers{};
    std::array<std::int32_t, format::kByteFieldCount> bytes{};

    std::string_view& text(TextField f) { return texts[static_cast<std::size_t>(f)]; }
    std::string_view text(TextField f) const { return texts[static_cast<std::size_t>(f)]; }
    std::int32_t& integer(IntegerField f) { return integers[static_cast<std::size_t>(f)]; }
    std::int32_t& byte(ByteField f) { return bytes[static_cast<std::size_t>(f)]; }

    // The record size R of this button's chunk.
    std::uint32_t record_size() const;
};

}  // namespace qel
