#include "page_loop.h"

#include <string>
#include <string_view>
#include <vector>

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
    std::vector<StreamedPageFile::SectionId> ids;
    std::vector<ButtonRecord> buttons;

    // "PageName" of the section, or the empty text; `why` says why it is empty.
    const auto page_name = [&](const std::string& section, ListEnd& why) -> std::string {
        why = ListEnd::Missing;
        const auto id = file.find(section);
        if (!id) return {};
        const StreamedPageFile::SectionId one[] = {*id};
        const std::string_view asked[] = {kPageNameKey};
        const auto parsed = file.load(one, asked);
        findings.page_name(*id, parsed[0]);
        const auto value = parsed[0].value(kPageNameKey);
        why = value ? ListEnd::EmptyPageName : ListEnd::NoPageName;
        // Copied: the next load reuses the bytes it points into.
        return std::string(value.value_or(""));
    };

    // A page's button sections are read back together, up to the first absent one.
    const auto page = [&](bool numbered, const std::string& name, const std::string& prefix,
                          int limit) {
        throw_if_stop_requested();
        ids.clear();
        for (int b = 0; b < limit; ++b) {
            const auto id = file.find(prefix + std::to_string(b), false);
            if (!id) break;
            ids.push_back(*id);
        }
        const auto parsed = file.load(ids);
        buttons.clear();
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            ButtonRecord button;
            if (!read_button_section(parsed[i], button)) break;
            findings.button(ids[i], parsed[i]);
            buttons.push_back(button);
        }
        sink.page(numbered, name, buttons);
        findings.list_end(static_cast<int>(buttons.size()), prefix + std::to_string(buttons.size()),
                          buttons.size() < ids.size() ? ListEnd::NoKeys : ListEnd::Missing);
        total_buttons += static_cast<int>(buttons.size());
    };

    ListEnd why;
    page(false, page_name("Static", why), "StaticButton", kMaxStaticButtons);
    int p = 0;
    for (; p < kMaxPages; ++p) {
        const std::string section = "Page" + std::to_string(p);
        const std::string name = page_name(section, why);
        if (name.empty()) break;  // an unnamed page ends the list
        page(true, name, section + "Button", kMaxButtonsPerPage);
        ++numbered_pages;
    }
    findings.pages_end(p, p < kMaxPages ? why : ListEnd::Missing);
    return findings.finish(numbered_pages, total_buttons);
}

}  // namespace qel
