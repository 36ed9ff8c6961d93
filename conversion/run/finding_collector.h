#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
    explicit FindingCollector(StreamedPageFile& file)
        : file_(file), converted_(file.section_count(), false) {}

    // A page section whose PageName was read.
    void page_name(SectionId id, const SectionAnswers& section);
    // A button section converted.
    void button(SectionId id, const SectionAnswers& section);
    // The next list of buttons (the static page's first, then numbered page
    // p's) ended at the section `end_section`, numbered as many as it converted.
    void list_end(int converted, std::string_view end_section, ListEnd why);
    // The numbered pages ended at page `end` (kMaxPages when none ended them).
    void pages_end(int end, ListEnd why);

    ConversionReport finish(int numbered_pages, int buttons);

  private:
    struct Candidate;
    void check_value(const SectionAnswers& s, SectionId id, int position, std::string_view key);
    Finding& add(FindingKind kind, SectionId id);
    template <typename F>
    void each_candidate(F&& f) const;
    static constexpr std::uint8_t kStaticList = 0;
    void keep_those_with_keys(std::vector<Candidate>& candidates);
    bool lists_keys(SectionId id);
    Shared<KeptName> kept_key(const KeptName& kept);

    StreamedPageFile& file_;
    // Every key name a finding holds, once; by the name's kept bytes.
    std::unordered_map<std::string_view, Shared<KeptName>> keys_;
    Findings findings_;
    // The names of the section the last findings were about, which the next
    // findings about it share.
    SectionId named_id_ = 0;
    SectionNames named_;
    // Each list's end, in the order the lists were read: the static page's
    // at 0, numbered page p's at p + 1. Its gap and over-50 findings go after
    // its buttons' own findings.
    struct ListEnding {
        std::size_t at;     // in findings_
        std::uint64_t end;  // the buttons converted
        SharedName end_section;
        ListEnd why;
    };
    std::vector<ListEnding> lists_;
    // The button sections converted, a bit each: finish() passes them by
    // without spelling out their names again to learn what they are (their
    // kinds, found three times for each section, had been most of its time).
    std::vector<bool> converted_;
    int pages_end_ = 0;
    ListEnd pages_end_why_ = ListEnd::Missing;
};

}  // namespace qel
