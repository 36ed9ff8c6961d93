#include "finding_texts.h"

namespace qel::text::findings {
namespace {

constexpr Sentence kMore{", … ({0} more)", ", …（ほか {0} 個）"};

}  // namespace

std::string name_list(std::span<const std::string> ranges, std::uint64_t more, Language language) {
    std::string out;
    for (const auto& range : ranges) {
        if (!out.empty()) out += ", ";
        out += range;
    }
    if (more > 0) {
        const std::string tail = say(kMore, language, {std::to_string(more)});
        // A list of none shown starts at its ellipsis.
        out += out.empty() ? tail.substr(2) : tail;
    }
    return out;
}

std::string range_text(const std::string& first, const std::string& last, std::uint64_t count) {
    if (count == 1) return first;
    return first + (count == 2 ? ", " : " … ") + last;
}

}  // namespace qel::text::findings
