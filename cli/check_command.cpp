#include "check_command.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "file_system.h"
#include "page_file_reader.h"
#include "terminal_text.h"
#include "text_display.h"

namespace qel::cli {
namespace {

// The unread and repeated lists name only this many sections on their line.
constexpr std::size_t kNamesShown = 5;

std::string shown_name(std::string_view name) {
    return name.empty() ? "(no name)" : shift_jis_for_display(name);
}

// A section name split into what precedes its number and the number, so
// that runs such as Page3, Page4, Page5 can be shown as one range.
struct NumberedName {
    std::string family;  // lower case
    std::optional<std::uint64_t> number;
};

NumberedName split_number(std::string_view name) {
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    NumberedName out;
    for (const char c : name.substr(0, digits))
        out.family.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    const std::string_view number = name.substr(digits);
    if (number.empty() || number.size() > 18) return out;
    out.number = std::stoull(std::string(number));
    return out;
}

// Runs of three or more consecutive numbers become "first … last".
std::string name_list(const std::vector<std::string>& names, std::size_t limit = SIZE_MAX) {
    std::string out;
    const std::size_t shown = std::min(names.size(), limit);
    for (std::size_t i = 0; i < shown;) {
        std::size_t j = i + 1;
        const NumberedName first = split_number(names[i]);
        NumberedName last = first;
        while (j < shown && first.number) {
            const NumberedName next = split_number(names[j]);
            if (!next.number || next.family != first.family || *next.number != *last.number + 1)
                break;
            last = next;
            ++j;
        }
        if (!out.empty()) out += ", ";
        if (j - i >= 3) {
            out += shown_name(names[i]) + " … " + shown_name(names[j - 1]);
        } else {
            out += shown_name(names[i]);
            if (j - i == 2) out += ", " + shown_name(names[i + 1]);
        }
        i = j;
    }
    if (shown < names.size()) out += ", …";
    return out;
}

std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string with_buttons(const Finding& f) {
    if (f.button_sections == 0) return "";
    return std::string(" (with ") + (f.sections.size() == 1 ? "its " : "their ") +
           counted(f.button_sections, "button section", "button sections") + ")";
}

std::string page_end_reason(const Finding& f) {
    const std::string page = shown_name(f.end_section);
    switch (f.end) {
        case ListEnd::NoPageName:
            return page + " has no PageName, which ends the pages";
        case ListEnd::EmptyPageName:
            return page + " has an empty PageName, which ends the pages";
        default:
            return page + " is missing, which ends the pages";
    }
}

std::string finding_line(const Finding& f) {
    const std::string names = name_list(f.sections);
    switch (f.kind) {
        case FindingKind::ButtonsAfterGap:
            return names + " not converted: " + shown_name(f.end_section) +
                   (f.end == ListEnd::NoKeys ? " has no keys" : " is missing");
        case FindingKind::UnnamedPage:
            return names + " not converted" + with_buttons(f) + ": " +
                   (f.end == ListEnd::NoPageName ? "it has no PageName" : "its PageName is empty") +
                   ", which ends the pages";
        case FindingKind::AfterEndOfPages:
            return names + " not converted" + with_buttons(f) + ": " + page_end_reason(f);
        case FindingKind::NumberedOver50:
            return names + " not converted" + with_buttons(f) + ": numbered over 50";
        case FindingKind::KeysPast21:
            return names + ": " + counted(f.keys_ignored, "key", "keys") + " past the 21st ignored";
        case FindingKind::ValueCut:
            return names + ": " +
                   (f.position < 0 ? std::string("PageName")
                                   : "value " + std::to_string(f.position) + " (key " +
                                         shown_name(f.key) + ")") +
                   " cut at " + std::to_string(f.kept_bytes) + " bytes (it has " +
                   std::to_string(f.value_bytes) + ")";
        case FindingKind::ValueShadowed:
            return names + ": value " + std::to_string(f.position) + " (key " + shown_name(f.key) +
                   ") not carried over: " +
                   (f.name_cut ? "the key list cuts its name short"
                               : "the first line of that name is read instead");
        case FindingKind::UnreadSections:
            return counted(f.sections.size(), "section", "sections") +
                   " no conversion reads: " + name_list(f.sections, kNamesShown);
        case FindingKind::RepeatedSections:
            return counted(f.sections.size(), "repeated section", "repeated sections") +
                   " never read, only the first copy counts: " + name_list(f.sections, kNamesShown);
    }
    return names;
}

const char* kind_name(FindingKind kind) {
    switch (kind) {
        case FindingKind::ButtonsAfterGap:
            return "buttons_after_gap";
        case FindingKind::UnnamedPage:
            return "unnamed_page";
        case FindingKind::AfterEndOfPages:
            return "after_end_of_pages";
        case FindingKind::NumberedOver50:
            return "numbered_over_50";
        case FindingKind::KeysPast21:
            return "keys_past_21";
        case FindingKind::ValueCut:
            return "value_cut";
        case FindingKind::ValueShadowed:
            return "value_shadowed";
        case FindingKind::UnreadSections:
            return "unread_sections";
        case FindingKind::RepeatedSections:
            return "repeated_sections";
    }
    return "";
}

const char* end_name(ListEnd end) {
    switch (end) {
        case ListEnd::Missing:
            return "missing";
        case ListEnd::NoKeys:
            return "no_keys";
        case ListEnd::NoPageName:
            return "no_page_name";
        case ListEnd::EmptyPageName:
            return "empty_page_name";
    }
    return "";
}

nlohmann::json finding_json(const Finding& f) {
    nlohmann::json sections = nlohmann::json::array();
    for (const auto& s : f.sections) sections.push_back(shift_jis_for_display(s));
    nlohmann::json j{{"kind", kind_name(f.kind)}, {"sections", sections}};
    switch (f.kind) {
        case FindingKind::ButtonsAfterGap:
        case FindingKind::UnnamedPage:
        case FindingKind::AfterEndOfPages:
            j["ends_at"] = f.end_section;
            j["because"] = end_name(f.end);
            break;
        case FindingKind::KeysPast21:
            j["keys_ignored"] = f.keys_ignored;
            break;
        case FindingKind::ValueShadowed:
            j["key"] = shift_jis_for_display(f.key);
            j["position"] = f.position;
            j["name_cut"] = f.name_cut;
            break;
        case FindingKind::ValueCut:
            j["key"] = shift_jis_for_display(f.key);
            if (f.position >= 0) j["position"] = f.position;
            j["value_bytes"] = f.value_bytes;
            j["kept_bytes"] = f.kept_bytes;
            break;
        default:
            break;
    }
    if (f.kind == FindingKind::UnnamedPage || f.kind == FindingKind::AfterEndOfPages ||
        f.kind == FindingKind::NumberedOver50)
        j["button_sections"] = f.button_sections;
    j["message"] = finding_line(f);
    return j;
}

}  // namespace

std::vector<std::string> finding_lines(const ConversionReport& report) {
    std::vector<std::string> lines;
    for (const auto& f : report.findings) lines.push_back(finding_line(f));
    return lines;
}

namespace {

// As the console tool's conversion reads it: a page file that is not there is an error.
ConversionReport report_on(const std::string& page_file) {
    const auto file = system_file_system().open_input(page_file);
    return report_conversion(PageFileReader::read(*file));
}

}  // namespace

int check(const std::string& page_file, bool json, std::ostream& out) {
    const ConversionReport report = report_on(page_file);
    if (json) {
        nlohmann::json findings = nlohmann::json::array();
        for (const auto& f : report.findings) findings.push_back(finding_json(f));
        const nlohmann::json doc{{"page_file", page_file},
                                 {"pages", report.numbered_pages + 1},
                                 {"numbered_pages", report.numbered_pages},
                                 {"buttons", report.buttons},
                                 {"findings", findings}};
        out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        out << terminal_safe(page_file) << ": " << report.numbered_pages + 1 << " pages (static + "
            << report.numbered_pages << "), " << report.buttons << " buttons would be converted"
            << (report.findings.empty() ? "; nothing is left out" : "") << "\n";
        for (const auto& line : finding_lines(report)) out << line << "\n";
    }
    return report.findings.empty() ? 0 : kExitLeftOut;
}

void print_findings(const std::string& page_file, std::ostream& err) {
    try {
        for (const auto& line : finding_lines(report_on(page_file))) err << line << "\n";
    } catch (const std::exception& e) {
        // The conversion is done; the page file changed or went away since.
        err << "qelconv-cli: no report of what was left out: " << terminal_safe(e.what()) << "\n";
    }
}

}  // namespace qel::cli
