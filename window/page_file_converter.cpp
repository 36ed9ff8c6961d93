/*
 * Turns the form's wide path into UTF-8 for the conversion and its user findings back into wide
 * lines; an empty result means nothing to report.
 */
#include "page_file_converter.h"

#include "conversion_run.h"
#include "finding_lines.h"
#include "program_paths.h"
#include "wide_text.h"

namespace qel::window {

std::vector<std::wstring> PageFileConverter::convert(const std::wstring& source) {
    const ConversionSummary run = run_conversion(to_utf8(source), platform::program_folder());
    std::vector<std::wstring> lines;
    for (const auto& line : user_finding_lines(run.findings)) lines.push_back(to_wide(line));
    return lines;
}

}  // namespace qel::window
