#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data_file_format.h"

namespace qel {

// A data file that breaks the format; offset is where the first fault starts.
class DataFileFormatError : public std::runtime_error {
  public:
    DataFileFormatError(std::uint64_t offset, const std::string& what);
    std::uint64_t offset() const { return offset_; }

  private:
    std::uint64_t offset_;
};

struct ParsedField {
    format::Tag tag;
    std::uint64_t offset;  // of the entry's tag
    std::string value;     // texts without their closing zero byte
    bool is_text = false;
    std::int32_t integer = 0;  // integer and byte entries
};

struct ParsedButton {
    std::uint64_t offset;
    std::uint32_t record_size;
    std::vector<ParsedField> fields;  // the 20 fields in writing order, then the end entry
};

struct ParsedPage {
    std::uint64_t offset;
    std::uint32_t page_size;
    std::string name;
    std::vector<ParsedButton> buttons;
};

// A tag as it reads, its zero byte shown as \0 ("BEF\0").
std::string tag_text(const format::Tag& tag);

// Receives a data file's parts in file order, each once it is checked; a
// fault anywhere stops the walk with DataFileFormatError.
class DataFileVisitor {
  public:
    virtual ~DataFileVisitor() = default;
    // `page` holds no buttons: they follow one by one.
    virtual void begin_page(const ParsedPage& page) = 0;
    virtual void button(const ParsedButton& button) = 0;
    virtual void end_page() = 0;
};

// Walks a whole data file, checking every tag, length and size against the
// format, holding no more than one button at a time.
void walk_data_file(std::string_view bytes, DataFileVisitor& visitor);

}  // namespace qel
