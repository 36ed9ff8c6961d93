#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion_report.h"
#include "streamed_page_file.h"

namespace qel {

// Gathers what a conversion leaves out as the page loop reads the page file:
// the loop hands over each section it reads and where each list ends, and
// `finish` looks at the sections it never asked for in the first pass's
// index. Memory stays near the index's: names are kept as ranges, and a
// section is read back only to tell whether it lists keys.
class FindingCollector {
  public:
    using SectionId = StreamedPageFile::SectionId;
    // The static page's list; numbered page p's is p + 1.
    static constexpr int kStaticList = 0;

    explicit FindingCollector(StreamedPageFile& file) : file_(file) {}

    // A page section whose PageName was read.
    void page_name(SectionId id, const ProfileSection& section);
    // A button section converted.
    void button(SectionId id, const ProfileSection& section);
    // A list of buttons ended at `end` (the number of buttons converted).
    void list_end(int list, int end, ListEnd why);
    // The numbered pages ended at page `end` (kMaxPages when none ended them).
    void pages_end(int end, ListEnd why);

    ConversionReport finish(int numbered_pages, int buttons);

  private:
    struct Candidate;
    void check_value(const ProfileSection& s, SectionId id, int position, std::string_view key);
    Finding& add(FindingKind kind, SectionId id);
    template <typename F>
    void each_candidate(F&& f) const;
    void keep_those_with_keys(std::vector<Candidate>& candidates);
    bool lists_keys(SectionId id);

    StreamedPageFile& file_;
    std::vector<std::size_t> hashes_;  // of one button section's line names
    std::vector<Finding> findings_;
    // Where each list's gap and over-50 findings go: after its buttons' own.
    struct ListPlace {
        int list;
        std::size_t at;  // in findings_
        int end;
        ListEnd why;
    };
    std::vector<ListPlace> lists_;
    int pages_end_ = 0;
    ListEnd pages_end_why_ = ListEnd::Missing;
};

}  // namespace qel
