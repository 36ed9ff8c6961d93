#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion_report.h"
#include "file_system.h"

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
    // What the conversion left out, found in its own reading of the page file.
    Findings findings;
};

// What a run does when nothing is found under the page file's name.
enum class MissingPageFile {
    ConvertsAsEmpty,  // a data file holding only an empty static page, as the window has it
    Fails,            // FileNotFound, before anything is created
};

// Converts the page file `source` into "qel.dat" in `folder`, by way of the
// two working files, which are gone when it returns or throws. The page file
// is opened and checked before any file is created. Throws a ConversionError;
// an earlier "qel.dat" then stays as it was.
ConversionSummary run_conversion(const std::string& source, const std::string& folder,
                                 FileSystem& files = system_file_system(),
                                 MissingPageFile missing = MissingPageFile::ConvertsAsEmpty);

// Reads the page file `source` exactly as a conversion does and tells what
// it would carry over and leave out, writing nothing. A page file that is
// not there fails (FileNotFound). Throws what a run would throw while reading.
ConversionReport check_page_file(const std::string& source,
                                 FileSystem& files = system_file_system());

}  // namespace qel
