// Arbitrary page file bytes, asked every question a conversion asks.

#include <cstddef>
#include <cstdint>
#include <string>

#include "conversion_error.h"
#include "data_file_format.h"
#include "page_file_reader.h"
#include "page_file_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qel::PageFileReader reader(
        qel::decode_page_file(std::string(reinterpret_cast<const char*>(data), size)));
    qel::ButtonRecord record;
    try {
        reader.page_name("Static");
        for (int n = 0; n < 4; ++n) reader.read_button("StaticButton" + std::to_string(n), record);
        for (int p = 0; p < 3; ++p) {
            reader.page_name("Page" + std::to_string(p));
            for (int b = 0; b < 3; ++b)
                reader.read_button("Page" + std::to_string(p) + "Button" + std::to_string(b),
                                   record);
        }
    } catch (const qel::ListIndexOutOfRange&) {
        // too few keys: a failure the run reports, not a fault
    }
    for (const auto& text : record.texts)
        if (text.size() > qel::kMaxValueBytes || text.find('\0') != std::string::npos)
            __builtin_trap();
    return 0;
}
