#include "page_loop.h"

#include <string>
#include <string_view>
#include <vector>

#include "button_loader.h"
#include "button_section.h"
#include "finding_collector.h"
#include "page_file_limits.h"
#include "stop_request.h"
#include "streamed_page_file.h"

namespace qel {
namespace {

constexpr std::string_view kPageNameKey = "PageName";

}  // namespace

ConversionReport convert_pages(StreamedPageFile& file, PageSink& sink) {
    FindingCollector findings(file);
    int total_buttons = 0;
    int numbered_pages = 0;
    std::vector<ButtonRecord> buttons;
    LoadedSections names;

    // "PageName" of the section, or the empty text; `why` says why it is empty.
    const auto page_name = [&](const std::string& section, ListEnd& why) -> std::string {
        why = ListEnd::Missing;
        const auto id = file.find(section);
        if (!id) return {};
        const StreamedPageFile::SectionId one[] = {*id};
        const std::string_view asked[] = {kPageNameKey};
        file.load(one, asked, names);
        findings.page_name(*id, names[0]);
        const auto value = names[0].value(kPageNameKey);
        why = value ? ListEnd::EmptyPageName : ListEnd::NoPageName;
        // Copied: the next load reuses the bytes it points into.
        return std::string(value.value_or(""));
    };

    // A page's button sections are read back together, up to the first
    // absent one; the next page's, as far as it has any, while they are taken.
    ButtonLoader loader(file);
    const auto page = [&](bool numbered, const std::string& name, const std::string& prefix,
                          const std::string& next_prefix, int next_limit) {
        throw_if_stop_requested();
        const ButtonLoader::Page& parsed = loader.take(next_prefix, next_limit);
        buttons.clear();
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            ButtonRecord button;
            if (!read_button_section(parsed[i], button)) break;
            findings.button(parsed.id(i), parsed[i]);
            buttons.push_back(button);
        }
        sink.page(numbered, name, buttons);
        findings.list_end(static_cast<int>(buttons.size()), prefix + std::to_string(buttons.size()),
                          buttons.size() < parsed.size() ? ListEnd::NoKeys : ListEnd::Missing);
        total_buttons += static_cast<int>(buttons.size());
    };
    const auto button_prefix = [](int number) {
        return "Page" + std::to_string(number) + "Button";
    };

    ListEnd why;
    loader.ask("StaticButton", kMaxStaticButtons);
    page(false, page_name("Static", why), "StaticButton", button_prefix(0), kMaxButtonsPerPage);
    int p = 0;
    for (; p < kMaxPages; ++p) {
        const std::string section = "Page" + std::to_string(p);
        const std::string name = page_name(section, why);
        if (name.empty()) break;  // an unnamed page ends the list
        page(true, name, button_prefix(p), button_prefix(p + 1),
             p + 1 < kMaxPages ? kMaxButtonsPerPage : 0);
        ++numbered_pages;
    }
    sink.pages_done();
    findings.pages_end(p, p < kMaxPages ? why : ListEnd::Missing);
    return findings.finish(numbered_pages, total_buttons);
}

}  // namespace qel
