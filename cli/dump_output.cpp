/*
 * Prints a data file's structure as text or as JSON, writing each piece as the walk reaches it.
 * Both printers walk the data twice: count() gets the totals that stand at the top, then a local
 * visitor writes to the stream. The visitors keep their state between calls and rely on the order
 * begin_page(), that page's buttons, end_page(). A stop request ends either walk by an exception,
 * so output can break off partway.
 */
#include "dump_output.h"

#include <nlohmann/json.hpp>

#include "console_texts.h"
#include "display.h"
#include "stop_request.h"

namespace qel::cli {
namespace {

struct Totals {
    std::size_t pages = 0;
    std::size_t buttons = 0;
};

// A first walk checks the whole file and counts what the first lines announce.
Totals count(std::string_view data_file) {
    struct Count final : DataFileVisitor {
        void begin_page(const ParsedPage&) override { ++totals.pages; }
        // The low twelve bits are zero at 4096, 8192 and so on, so the stop request is looked at
        // once per 4096 buttons.
        void button(const ParsedButton&) override {
            if ((++totals.buttons & 0xFFF) == 0) throw_if_stop_requested();
        }
        void end_page() override {}
        Totals totals;
    } counter;
    walk_data_file(data_file, counter);
    return counter.totals;
}

// The JSON library's dump() throws on strings that are not valid UTF-8, so the raw bytes go out as
// hex beside a displayable form. "bytes" counts the raw ones.
nlohmann::json text_json(const std::string& bytes) {
    return {{"text", text::shift_jis_for_display(bytes)},
            {"hex", text::hex_bytes(bytes)},
            {"bytes", bytes.size()}};
}

// A value laid out as it would be inside the whole document at that depth,
// so the streamed output is the same text a single dump(2) gives.
std::string nested(const nlohmann::json& value, std::size_t depth) {
    std::string text = value.dump(2);
    const std::string indent(2 * depth, ' ');
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // dump() escapes line breaks inside strings, so a newline here is always layout. The first
    // line gets no indent, as the caller has already written its start. At depth 4 each later line
    // moves right by 8 spaces.
    for (const char c : text) {
        out.push_back(c);
        if (c == '\n') out += indent;
    }
    return out;
}

}  // namespace

void print_dump_text(std::ostream& out, std::string_view data_file, text::Language language) {
    const Totals totals = count(data_file);
    // The first page is the static one and has no number: 5 pages are passed as 4 numbered and 5
    // in all.
    out << text::say(text::console::kDataFile, language,
                     {std::to_string(data_file.size()), std::to_string(totals.pages - 1),
                      std::to_string(totals.pages), std::to_string(totals.buttons)})
        << "\n";
    struct Print final : DataFileVisitor {
        explicit Print(std::ostream& o) : out(o) {}
        void begin_page(const ParsedPage& page) override {
            out << (pages == 0 ? std::string("static page") : "page " + std::to_string(pages - 1))
                << " at " << page.offset << ", size " << page.page_size << ", name \""
                << text::shift_jis_for_display(page.name) << "\" (" << page.name.size()
                << " bytes)\n";
            buttons = 0;
        }
        void button(const ParsedButton& button) override {
            throw_if_stop_requested();  // a data file can hold a great many buttons
            out << "  button " << buttons++ << " at " << button.offset << ", record size "
                << button.record_size << "\n";
            for (const auto& f : button.fields) {
                out << "    " << tag_text(f.tag) << (f.tag[3] == '\0' ? "  " : "    ");
                if (f.is_text)
                    out << "\"" << text::shift_jis_for_display(f.value) << "\" (" << f.value.size()
                        << " bytes)\n";
                else
                    out << f.integer << "\n";
            }
        }
        // Advanced only here, so begin_page() sees 0 for the static page and 1 for the one it
        // labels "page 0".
        void end_page() override { ++pages; }
        std::ostream& out;
        std::size_t pages = 0;
        std::size_t buttons = 0;
    } print(out);
    walk_data_file(data_file, print);
}

void print_dump_json(std::ostream& out, std::string_view data_file) {
    const Totals totals = count(data_file);
    // Keys in the order the JSON library sorts them.
    out << "{\n  \"button_count\": " << totals.buttons << ",\n  \"page_count\": " << totals.pages
        << ",\n  \"pages\": [";
    struct Print final : DataFileVisitor {
        explicit Print(std::ostream& o) : out(o) {}
        void begin_page(const ParsedPage& page) override {
            // "buttons" sorts before the page's other keys, so those are held until end_page().
            // The comma goes before each item but the first, as the walk does not announce the
            // last one.
            out << (pages++ == 0 ? "\n" : ",\n") << "    {\n      \"buttons\": [";
            name = text_json(page.name);
            offset = page.offset;
            size = page.page_size;
            buttons = 0;
        }
        void button(const ParsedButton& button) override {
            throw_if_stop_requested();
            // Keyed by tag: a tag met twice in one button keeps its last value, while the text
            // dump prints both.
            nlohmann::json fields = nlohmann::json::object();
            for (const auto& f : button.fields)
                fields[tag_text(f.tag)] =
                    f.is_text ? text_json(f.value) : nlohmann::json(f.integer);
            const nlohmann::json doc{{"offset", button.offset},
                                     {"record_size", button.record_size},
                                     {"fields", std::move(fields)}};
            out << (buttons++ == 0 ? "\n        " : ",\n        ") << nested(doc, 4);
        }
        void end_page() override {
            // Without buttons the bracket closes on its own line's start, giving [] as dump(2)
            // does.
            out << (buttons == 0 ? "]" : "\n      ]") << ",\n      \"name\": " << nested(name, 3)
                << ",\n      \"offset\": " << offset << ",\n      \"page_size\": " << size
                << "\n    }";
        }
        std::ostream& out;
        std::size_t pages = 0;
        std::size_t buttons = 0;
        nlohmann::json name;
        std::uint64_t offset = 0;
        std::uint32_t size = 0;
    } print(out);
    walk_data_file(data_file, print);
    out << "\n  ],\n  \"size\": " << data_file.size() << "\n}\n";
}

}  // namespace qel::cli
