#include "check_command.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "console_texts.h"
#include "conversion_error.h"
#include "conversion_run.h"
#include "display.h"
#include "finding_lines.h"
#include "stop_request.h"

namespace qel::cli {
namespace {

// Each line is built in one buffer kept from one line to the next and made
// safe for a terminal straight into a batch of lines, handed to the stream
// some 64 KiB at a time: printing tens of thousands of findings then costs
// little beside the run that found them.
class FindingPrinter {
  public:
    FindingPrinter(text::Language language, std::ostream& to) : language_(language), to_(to) {}
    FindingPrinter(const FindingPrinter&) = delete;
    FindingPrinter& operator=(const FindingPrinter&) = delete;
    // What was printed reaches the stream, however the printing ended.
    ~FindingPrinter() { hand_over(); }

    void print(const Finding& f) {
        const std::size_t start = batch_.size();
        if (!append_finding_line(batch_, f, language_))
            text::make_terminal_safe(batch_, start, scratch_);
        batch_.push_back('\n');
        if (batch_.size() >= kBatchBytes) hand_over();
    }

  private:
    static constexpr std::size_t kBatchBytes = std::size_t{64} << 10;

    void hand_over() {
        to_.write(batch_.data(), static_cast<std::streamsize>(batch_.size()));
        batch_.clear();
    }

    text::Language language_;
    std::ostream& to_;
    std::string scratch_;
    std::string batch_;
};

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
        case FindingKind::SectionsNotLookedAt:
            return "sections_not_looked_at";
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

// Names in --json as the text shows them (the English form of a long name's length).
std::string json_name(std::string_view name) {
    return text::name_for_display(name, text::Language::English);
}
std::string json_name(const KeptName& name) {
    return text::name_for_display(name.head, name.size, text::Language::English);
}

nlohmann::json finding_json(const Finding& f, text::Language language) {
    nlohmann::json sections = nlohmann::json::array();
    for (const auto& r : f.sections.ranges) {
        if (r.count <= 2) {
            sections.push_back(json_name(r.first));
            if (r.count == 2) sections.push_back(json_name(r.last));
        } else {
            sections.push_back(
                {{"first", json_name(r.first)}, {"last", json_name(r.last)}, {"count", r.count}});
        }
    }
    nlohmann::json j{
        {"kind", kind_name(f.kind)}, {"sections", sections}, {"section_count", f.sections.count}};
    if (f.sections.unnamed > 0) j["sections_not_named"] = f.sections.unnamed;
    switch (f.kind) {
        case FindingKind::ButtonsAfterGap:
        case FindingKind::UnnamedPage:
        case FindingKind::AfterEndOfPages:
            j["ends_at"] = json_name(f.end_section);
            j["because"] = end_name(f.end);
            break;
        case FindingKind::KeysPast21:
            j["keys_ignored"] = f.keys_ignored;
            break;
        case FindingKind::ValueShadowed:
            j["key"] = json_name(*f.key);
            j["position"] = f.position;
            j["name_cut"] = f.name_cut;
            break;
        case FindingKind::ValueCut:
            j["key"] = json_name(*f.key);
            if (f.position >= 0) j["position"] = f.position;
            j["value_bytes"] = f.value_bytes;
            j["kept_bytes"] = f.kept_bytes;
            break;
        case FindingKind::SectionsNotLookedAt:
            j["after_first"] = f.looked_at;
            break;
        default:
            break;
    }
    if (f.kind == FindingKind::UnnamedPage || f.kind == FindingKind::AfterEndOfPages ||
        f.kind == FindingKind::NumberedOver50)
        j["button_sections"] = f.button_sections;
    j["message"] = finding_line(f, language);
    return j;
}

}  // namespace

std::vector<std::string> finding_lines(const Findings& findings, text::Language language) {
    std::vector<std::string> lines;
    lines.reserve(findings.size());
    for (const auto& f : findings) lines.push_back(finding_line(f, language));
    return lines;
}

int check(const std::string& page_file, bool json, text::Language language, std::ostream& out) {
    const ConversionReport report = check_page_file(page_file);
    if (json) {
        // Printed finding by finding, so that a long report is never held twice.
        // Every string in it is shown for display already (bytes that are no
        // UTF-8 as \xNN), so the library never meets one it would replace.
        const auto dump = [](const nlohmann::json& j, int indent) { return j.dump(indent); };
        out << "{\n  \"page_file\": " << dump(text::terminal_safe(page_file), -1)
            << ",\n  \"pages\": " << report.numbered_pages + 1
            << ",\n  \"numbered_pages\": " << report.numbered_pages
            << ",\n  \"buttons\": " << report.buttons << ",\n  \"findings\": [";
        for (std::size_t i = 0; i < report.findings.size(); ++i) {
            throw_if_stop_requested();
            std::string item = dump(finding_json(report.findings[i], language), 2);
            // Indented to its place in the object.
            for (std::size_t at = item.find('\n'); at != std::string::npos;
                 at = item.find('\n', at + 1))
                item.insert(at + 1, "    ");
            out << (i == 0 ? "\n    " : ",\n    ") << item;
        }
        out << (report.findings.empty() ? "]\n}\n" : "\n  ]\n}\n");
    } else {
        out << text::say(
                   text::console::kWouldConvert, language,
                   {text::terminal_safe(page_file), std::to_string(report.numbered_pages),
                    std::to_string(report.numbered_pages + 1), std::to_string(report.buttons)})
            << (report.findings.empty() ? text::say(text::console::kNothingLeftOut, language) : "")
            << "\n";
        FindingPrinter printer(language, out);
        for (const auto& f : report.findings) {
            throw_if_stop_requested();
            printer.print(f);
        }
    }
    return report.findings.empty() ? 0 : kExitLeftOut;
}

void print_findings(const Findings& findings, text::Language language, std::ostream& err) {
    FindingPrinter printer(language, err);
    for (const auto& f : findings) {
        // The conversion is done: a stop request only cuts the report short.
        if (stop_requested()) return;
        printer.print(f);
    }
}

}  // namespace qel::cli
