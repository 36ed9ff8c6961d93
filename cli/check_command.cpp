#include "check_command.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "conversion_error.h"
#include "conversion_run.h"
#include "stop_request.h"
#include "terminal_text.h"
#include "text_display.h"

namespace qel::cli {
namespace {

// The unread and repeated lists name only this many sections on their line.
constexpr std::size_t kNamesShown = 5;

std::string shown_name(std::string_view name) {
    return name.empty() ? "(no name)" : shift_jis_for_display(name);
}

// A name the report keeps only the start of says so, with its whole length.
std::string shown_name(const KeptName& name) {
    if (!name.is_cut()) return shown_name(name.head);
    return shift_jis_for_display(name.head) + "… (" + std::to_string(name.size) + " bytes)";
}

// The names, runs of three or more as "first … last"; at most `limit` ranges.
std::string name_list(const SectionNames& names, std::size_t limit = SIZE_MAX) {
    std::string out;
    const std::size_t shown = std::min(names.ranges.size(), limit);
    for (std::size_t i = 0; i < shown; ++i) {
        if (!out.empty()) out += ", ";
        out += range_text(names.ranges[i], [](const KeptName& n) { return shown_name(n); });
    }
    if (shown < names.ranges.size() || names.unnamed > 0) {
        out += ", …";
        // Only the lists cut short here say their whole count elsewhere.
        if (limit == SIZE_MAX) out += " (" + std::to_string(names.unnamed) + " more)";
    }
    return out;
}

std::string counted(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string with_buttons(const Finding& f) {
    if (f.button_sections == 0 || f.button_sections == f.sections.count) return "";
    const std::uint64_t pages = f.sections.count - f.button_sections;
    return std::string(" (with ") + (pages == 1 ? "its " : "their ") +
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
    std::string names = name_list(f.sections);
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
                                         shown_name(*f.key) + ")") +
                   " cut at " + std::to_string(f.kept_bytes) + " bytes (it has " +
                   std::to_string(f.value_bytes) + ")";
        case FindingKind::ValueShadowed:
            return names + ": value " + std::to_string(f.position) + " (key " + shown_name(*f.key) +
                   ") not carried over: " +
                   (f.name_cut ? "the key list cuts its name short"
                               : "the first line of that name is read instead");
        case FindingKind::UnreadSections:
            return counted(f.sections.count, "section", "sections") +
                   " no conversion reads: " + name_list(f.sections, kNamesShown);
        case FindingKind::RepeatedSections:
            return counted(f.sections.count, "repeated section", "repeated sections") +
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
    for (const auto& r : f.sections.ranges) {
        if (r.count <= 2) {
            sections.push_back(shown_name(r.first));
            if (r.count == 2) sections.push_back(shown_name(r.last));
        } else {
            sections.push_back(
                {{"first", shown_name(r.first)}, {"last", shown_name(r.last)}, {"count", r.count}});
        }
    }
    nlohmann::json j{
        {"kind", kind_name(f.kind)}, {"sections", sections}, {"section_count", f.sections.count}};
    if (f.sections.unnamed > 0) j["sections_not_named"] = f.sections.unnamed;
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
            j["key"] = shown_name(*f.key);
            j["position"] = f.position;
            j["name_cut"] = f.name_cut;
            break;
        case FindingKind::ValueCut:
            j["key"] = shown_name(*f.key);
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

std::vector<std::string> finding_lines(const std::vector<Finding>& findings) {
    std::vector<std::string> lines;
    lines.reserve(findings.size());
    for (const auto& f : findings) lines.push_back(finding_line(f));
    return lines;
}

int check(const std::string& page_file, bool json, std::ostream& out) {
    const ConversionReport report = check_page_file(page_file);
    if (json) {
        // Printed finding by finding, so that a long report is never held twice.
        const auto dump = [](const nlohmann::json& j, int indent) {
            return j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
        };
        out << "{\n  \"page_file\": " << dump(page_file, -1)
            << ",\n  \"pages\": " << report.numbered_pages + 1
            << ",\n  \"numbered_pages\": " << report.numbered_pages
            << ",\n  \"buttons\": " << report.buttons << ",\n  \"findings\": [";
        for (std::size_t i = 0; i < report.findings.size(); ++i) {
            throw_if_stop_requested();
            std::string item = dump(finding_json(report.findings[i]), 2);
            // Indented to its place in the object.
            for (std::size_t at = item.find('\n'); at != std::string::npos;
                 at = item.find('\n', at + 1))
                item.insert(at + 1, "    ");
            out << (i == 0 ? "\n    " : ",\n    ") << item;
        }
        out << (report.findings.empty() ? "]\n}\n" : "\n  ]\n}\n");
    } else {
        out << terminal_safe(page_file) << ": " << report.numbered_pages + 1 << " pages (static + "
            << report.numbered_pages << "), " << report.buttons << " buttons would be converted"
            << (report.findings.empty() ? "; nothing is left out" : "") << "\n";
        for (const auto& f : report.findings) {
            throw_if_stop_requested();
            out << finding_line(f) << "\n";
        }
    }
    return report.findings.empty() ? 0 : kExitLeftOut;
}

void print_findings(const std::vector<Finding>& findings, std::ostream& err) {
    for (const auto& f : findings) {
        // The conversion is done: a stop request only cuts the report short.
        if (stop_requested()) return;
        err << finding_line(f) << "\n";
    }
}

}  // namespace qel::cli
