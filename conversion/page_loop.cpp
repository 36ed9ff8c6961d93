/*
 * Pulls page names and buttons from a source and hands each page to a sink, the static page first.
 * Both sources end a page at its first absent button: one reads section by section, the other
 * locates the sections first and loads them together. The button list is reused from page to page,
 * so a sink must finish with it before returning.
 */
#include "page_loop.h"

#include "data_file_format.h"
#include "page_file_reader.h"
#include "stop_request.h"
#include "streamed_page_file.h"

namespace qel {

PageCounts convert_pages(PageSource& source, PageSink& sink) {
    PageCounts counts;
    std::vector<std::string> sections;
    std::vector<ButtonView> buttons;
    const auto page = [&](bool numbered, const std::string& name, const std::string& prefix,
                          int limit) {
        throw_if_stop_requested();
        sections.clear();
        // Names are built up to the limit, such as Page3Button0 and Page3Button1; the source
        // decides where the list really ends.
        for (int b = 0; b < limit; ++b) sections.push_back(prefix + std::to_string(b));
        source.read_buttons(sections, buttons);
        sink.page(numbered, name, buttons);
        counts.buttons += static_cast<int>(buttons.size());
    };
    // This page goes out even without a name or buttons, and only its buttons are counted.
    page(false, source.page_name("Static"), "StaticButton", format::kMaxStaticButtons);
    for (int p = 0; p < format::kMaxPages; ++p) {
        // A gap hides what follows: with Page0 and Page2 named but Page1 unnamed, only Page0 is
        // converted.
        const std::string section = "Page" + std::to_string(p);
        const std::string name = source.page_name(section);
        if (name.empty()) break;  // an unnamed page ends the list
        page(true, name, section + "Button", format::kMaxButtonsPerPage);
        ++counts.numbered_pages;
    }
    return counts;
}

std::string ReaderPageSource::page_name(std::string_view section) {
    return reader_.page_name(section);
}

void ReaderPageSource::read_buttons(std::span<const std::string> sections,
                                    std::vector<ButtonView>& buttons) {
    buttons.clear();
    for (const auto& section : sections) {
        ButtonView button;
        if (!reader_.read_button(section, button)) break;
        buttons.push_back(button);
    }
}

std::string StreamedPageSource::page_name(std::string_view section) {
    return file_.page_name(section);
}

void StreamedPageSource::read_buttons(std::span<const std::string> sections,
                                      std::vector<ButtonView>& buttons) {
    buttons.clear();
    std::vector<StreamedPageFile::SectionId> ids;
    for (const auto& section : sections) {
        const auto id = file_.find(section, false);
        if (!id) break;
        ids.push_back(*id);
    }
    const auto parsed = file_.load(ids);
    for (const auto& section : parsed) {
        ButtonView button;
        // Being found is not enough: a section that yields no button ends the list too, although
        // later ones were loaded.
        if (!read_button_section(section, button)) break;
        buttons.push_back(button);
    }
}

}  // namespace qel
