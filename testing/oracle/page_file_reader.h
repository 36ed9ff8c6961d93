#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "button_record.h"
#include "file_system.h"
#include "page_file_limits.h"
#include "profile_index.h"

namespace qel {

// Answers the conversion's questions about a page file held whole and parsed
// once: the tests' independent answer that the streamed reader is held to.
class PageFileReader {
  public:
    // Reads the file; a file that does not exist reads as one without sections.
    static PageFileReader open(const std::string& path);
    // Reads an opened page file to its end.
    static PageFileReader read(InputFile& file);
    explicit PageFileReader(std::string text);

    // "PageName" of the section, or the empty text.
    std::string page_name(std::string_view section) const;
    // False when the section is missing or has no keys; otherwise fills every
    // field from the keys' positions, the texts as views into this reader's
    // text. Throws ListIndexOutOfRange when a position the record needs has
    // no key.
    bool read_button(std::string_view section, ButtonRecord& button) const;

    // The parsed page file, for reports on what the questions above leave unread.
    const ProfileIndex& index() const { return *index_; }

  private:
    std::unique_ptr<ProfileIndex> index_;
};

}  // namespace qel
