/*
 * Collects the callbacks of one walk_data_file pass into a ParsedDataFile, putting each button
 * under the page begun last.
 */
#include "parsed_data_file.h"

#include <utility>

namespace qel {

ParsedDataFile parse_data_file(std::string_view bytes) {
    struct Collect final : DataFileVisitor {
        void begin_page(const ParsedPage& page) override { file.pages.push_back(page); }
        void button(const ParsedButton& button) override {
            file.pages.back().buttons.push_back(button);
        }
        void end_page() override {}
        ParsedDataFile file;
    } collect;
    collect.file.size = bytes.size();
    walk_data_file(bytes, collect);
    // Returning a member does not move it implicitly: without std::move the pages would be copied.
    return std::move(collect.file);
}

}  // namespace qel
