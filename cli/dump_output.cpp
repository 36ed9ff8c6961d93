#include "dump_output.h"

#include <nlohmann/json.hpp>

#include "text_display.h"

namespace qel::cli {
namespace {

std::size_t button_count(const ParsedDataFile& file) {
    std::size_t n = 0;
    for (const auto& p : file.pages) n += p.buttons.size();
    return n;
}

nlohmann::json text_json(const std::string& bytes) {
    return {
        {"text", shift_jis_for_display(bytes)}, {"hex", hex_bytes(bytes)}, {"bytes", bytes.size()}};
}

}  // namespace

void print_dump_text(std::ostream& out, const ParsedDataFile& file) {
    out << "data file: " << file.size << " bytes, " << file.pages.size() << " pages (static + "
        << file.pages.size() - 1 << "), " << button_count(file) << " buttons\n";
    for (std::size_t p = 0; p < file.pages.size(); ++p) {
        const auto& page = file.pages[p];
        out << (p == 0 ? std::string("static page") : "page " + std::to_string(p - 1)) << " at "
            << page.offset << ", size " << page.page_size << ", name \""
            << shift_jis_for_display(page.name) << "\" (" << page.name.size() << " bytes)\n";
        for (std::size_t b = 0; b < page.buttons.size(); ++b) {
            const auto& button = page.buttons[b];
            out << "  button " << b << " at " << button.offset << ", record size "
                << button.record_size << "\n";
            for (const auto& f : button.fields) {
                out << "    " << tag_text(f.tag) << (f.tag[3] == '\0' ? "  " : "    ");
                if (f.is_text)
                    out << "\"" << shift_jis_for_display(f.value) << "\" (" << f.value.size()
                        << " bytes)\n";
                else
                    out << f.integer << "\n";
            }
        }
    }
}

void print_dump_json(std::ostream& out, const ParsedDataFile& file) {
    nlohmann::json pages = nlohmann::json::array();
    for (const auto& page : file.pages) {
        nlohmann::json buttons = nlohmann::json::array();
        for (const auto& button : page.buttons) {
            nlohmann::json fields = nlohmann::json::object();
            for (const auto& f : button.fields) {
                fields[tag_text(f.tag)] =
                    f.is_text ? text_json(f.value) : nlohmann::json(f.integer);
            }
            buttons.push_back({{"offset", button.offset},
                               {"record_size", button.record_size},
                               {"fields", fields}});
        }
        pages.push_back({{"offset", page.offset},
                         {"page_size", page.page_size},
                         {"name", text_json(page.name)},
                         {"buttons", buttons}});
    }
    const nlohmann::json doc{{"size", file.size},
                             {"page_count", file.pages.size()},
                             {"button_count", button_count(file)},
                             {"pages", pages}};
    out << doc.dump(2) << "\n";
}

}  // namespace qel::cli
