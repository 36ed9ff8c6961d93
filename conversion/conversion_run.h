#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qel {

inline constexpr const char* kStaticWorkFileName = "BTN.STATIC.BIN";
inline constexpr const char* kPagesWorkFileName = "BTN.PAGES.BIN";
inline constexpr const char* kDataFileName = "qel.dat";
// The data file is written under this name and renamed over kDataFileName
// only once it is complete and on disk.
inline constexpr const char* kDataTempFileName = "qel.dat.tmp";

struct ConversionSummary {
    std::string data_file_path;
    int numbered_pages = 0;
    int buttons = 0;  // static and numbered pages together
    std::uint64_t data_file_bytes = 0;
};

// Test seam: make writes to one of the run's files fail as on a full disk.
struct WriteFault {
    std::string file_name;  // one of the names above
    std::uint64_t after_bytes = 0;
};

// Converts the page file `source` into "qel.dat" in `folder`, by way of the
// two working files, which are gone when it returns or throws. Throws a
// ConversionError; an earlier "qel.dat" then stays as it was.
ConversionSummary run_conversion(const std::string& source, const std::string& folder,
                                 const std::optional<WriteFault>& fault = std::nullopt);

}  // namespace qel
