#pragma once
// Single questions put to the streamed reader, in the shape the whole-text
// reader answers them, so that tests can compare the two answer by answer.

#include <string>
#include <string_view>
#include <vector>

#include "button_section.h"
#include "streamed_page_file.h"

namespace qel::test {

class StreamedQuestions {
  public:
    explicit StreamedQuestions(StreamedPageFile& file) : file_(file) {}

    std::vector<std::string> key_names(std::string_view section) {
        std::vector<std::string> out;
        if (const auto id = file_.find(section, false)) {
            const StreamedPageFile::SectionId ids[] = {*id};
            for (const auto k : hold(file_.load(ids)).key_names()) out.emplace_back(k);
        }
        return out;
    }
    std::string value(std::string_view section, std::string_view key) {
        if (const auto id = file_.find(section)) {
            const StreamedPageFile::SectionId ids[] = {*id};
            const std::string_view asked[] = {key};
            if (const auto v = hold(file_.load(ids, asked)).value(key)) return std::string(*v);
        }
        return {};
    }
    std::string page_name(std::string_view section) { return value(section, "PageName"); }
    // The texts are views into what the last question read: valid until the next one.
    bool read_button(std::string_view section, ButtonRecord& record) {
        const auto id = file_.find(section, false);
        if (!id) return false;
        const StreamedPageFile::SectionId ids[] = {*id};
        return read_button_section(hold(file_.load(ids)), record);
    }

  private:
    const SectionAnswers& hold(std::vector<SectionAnswers> answers) {
        last_ = std::move(answers);
        return last_[0];
    }

    StreamedPageFile& file_;
    std::vector<SectionAnswers> last_;
};

}  // namespace qel::test
