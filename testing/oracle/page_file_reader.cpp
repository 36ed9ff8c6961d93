/*
 * Answers questions about a page file from one ProfileIndex, built once in the constructor that
 * both open and read end in.
 */
#include "page_file_reader.h"

#include "button_section.h"
#include "conversion_error.h"
#include "page_file_text.h"

namespace qel {

PageFileReader PageFileReader::open(const std::string& path) {
    try {
        return read(*system_file_system().open_input(path));
    } catch (const FileNotFound&) {
        // Only a missing file becomes an empty text; other failures reach the caller.
        return PageFileReader(std::string());
    }
}

PageFileReader PageFileReader::read(InputFile& file) {
    return PageFileReader(decode_page_file(read_whole_file(file, kMaxPageFileBytes)));
}

PageFileReader::PageFileReader(std::string text)
    : index_(std::make_unique<ProfileIndex>(std::move(text))) {}

std::string PageFileReader::page_name(std::string_view section) const {
    return index_->value(section, "PageName");
}

bool PageFileReader::read_button(std::string_view section_name, ButtonRecord& button) const {
    // The name is matched untrimmed here, while page_name goes through a lookup that trims it.
    const auto section = index_->section(section_name, false);
    return section && read_button_section(*section, button);
}

}  // namespace qel
