#pragma once
// The conversion's page loop written plainly over the whole-text reader: what
// the streamed run is held to, page by page and byte for byte.

#include <string>
#include <vector>

#include "page_file_limits.h"
#include "page_file_reader.h"
#include "page_loop.h"

namespace qel::test {

inline void convert_whole_text(const PageFileReader& reader, PageSink& sink) {
    std::vector<ButtonRecord> buttons;
    const auto page = [&](bool numbered, const std::string& name, const std::string& prefix,
                          int limit) {
        buttons.clear();
        for (int b = 0; b < limit; ++b) {
            ButtonRecord button;
            if (!reader.read_button(prefix + std::to_string(b), button)) break;
            buttons.push_back(button);
        }
        sink.page(numbered, name, buttons);
    };
    page(false, reader.page_name("Static"), "StaticButton", kMaxStaticButtons);
    for (int p = 0; p < kMaxPages; ++p) {
        const std::string section = "Page" + std::to_string(p);
        const std::string name = reader.page_name(section);
        if (name.empty()) break;
        page(true, name, section + "Button", kMaxButtonsPerPage);
    }
}

}  // namespace qel::test
