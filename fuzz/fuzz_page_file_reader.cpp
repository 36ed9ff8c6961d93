// Arbitrary page file bytes, asked every question a conversion asks, of the
// reader that holds the whole text (the tests' oracle) and of the streamed one, whose read block
// the input chooses: the two must give the same answers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "conversion_error.h"
#include "data_file_format.h"
#include "page_file_reader.h"
#include "page_file_text.h"
#include "streamed_page_file.h"
#include "streamed_questions.h"

namespace {

template <typename Reader>
std::string answers(Reader& reader) {
    std::string out;
    qel::ButtonRecord record;
    const auto button = [&](const std::string& section) {
        try {
            if (!reader.read_button(section, record)) {
                out.append("absent|");
                return;
            }
        } catch (const qel::ListIndexOutOfRange& e) {
            out.append(e.what()).push_back('|');  // too few keys: a failure the run reports
            return;
        }
        for (const auto& text : record.texts) {
            if (text.size() > qel::kMaxValueBytes || text.find('\0') != std::string::npos)
                __builtin_trap();
            out.append(text).push_back('|');
        }
        for (const auto i : record.integers) out.append(std::to_string(i)).push_back('|');
        for (const auto b : record.bytes) out.append(std::to_string(b & 0xFF)).push_back('|');
    };
    out.append(reader.page_name("Static")).push_back('|');
    for (int n = 0; n < 4; ++n) button("StaticButton" + std::to_string(n));
    for (int p = 0; p < 3; ++p) {
        out.append(reader.page_name("Page" + std::to_string(p))).push_back('|');
        for (int b = 0; b < 3; ++b)
            button("Page" + std::to_string(p) + "Button" + std::to_string(b));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const qel::PageFileReader whole(qel::decode_page_file(bytes));
    const std::size_t block = size > 0 ? 1 + data[size - 1] % 64 : 1;
    qel::MemoryInputFile file("p.qpd", bytes);
    qel::StreamedPageFile streamed(file, block);
    qel::test::StreamedQuestions questions(streamed);
    if (answers(whole) != answers(questions)) __builtin_trap();
    return 0;
}
