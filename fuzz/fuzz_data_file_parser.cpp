// Arbitrary bytes as a data file. Whatever parses must write back to the
// same bytes: the parser accepts exactly what the writer produces.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "data_file_parser.h"
#include "data_file_writer.h"
#include "memory_output_stream.h"
#include "parsed_data_file.h"

// Parses the input, turns each parsed button back into a record and writes the pages out again for
// comparison. Only DataFileFormatError counts as a refusal; another exception would escape and end
// the run as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qel::ParsedDataFile file;
    try {
        file = qel::parse_data_file(bytes);
    } catch (const qel::DataFileFormatError& e) {
        // An offset equal to size, just past the last byte, is still allowed.
        if (e.offset() > size) __builtin_trap();
        return 0;
    }
    qel::MemoryOutputStream out;
    qel::ChunkWriter writer(out);
    writer.write_header();
    std::vector<qel::ButtonRecord> records;
    for (const auto& page : file.pages) {
        records.clear();
        for (const auto& button : page.buttons) {
            qel::ButtonRecord& record = records.emplace_back();
            for (std::size_t i = 0; i < record.texts.size(); ++i)
                record.texts[i] = button.fields[i].value;
            // A button's fields are one row: texts from 0, integers from 8, bytes from 14, so
            // integer 2 comes from field 10.
            for (std::size_t i = 0; i < record.integers.size(); ++i)
                record.integers[i] = button.fields[8 + i].integer;
            for (std::size_t i = 0; i < record.bytes.size(); ++i)
                record.bytes[i] = button.fields[14 + i].integer;
        }
        writer.write_page(page.name, records);
    }
    if (out.bytes() != bytes) __builtin_trap();
    return 0;
}
