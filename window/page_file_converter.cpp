#include "page_file_converter.h"

#include "conversion_run.h"
#include "platform/platform.h"
#include "unicode.h"

namespace qel::window {

void PageFileConverter::convert(const std::wstring& source) {
    const std::u16string source16(source.begin(), source.end());
    run_conversion(utf16_to_utf8(source16), platform::program_folder());
}

}  // namespace qel::window
