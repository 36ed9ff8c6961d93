#include "page_file_converter.h"

#include "conversion_run.h"
#include "platform/platform.h"
#include "platform/wide_text.h"

namespace qel::window {

std::vector<std::wstring> PageFileConverter::convert(const std::wstring& source) {
    run_conversion(to_utf8(source), platform::program_folder());
    return {};
}

}  // namespace qel::window
