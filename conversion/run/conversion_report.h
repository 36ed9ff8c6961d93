#pragma once
// What a conversion of a page file carries over and what it leaves out,
// found by the conversion's own reading of the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "page_file_limits.h"
#include "shared_value.h"

namespace qel {

enum class FindingKind : std::uint8_t {
    ButtonsAfterGap,   // buttons after the first missing one of their list
    UnnamedPage,       // the page whose empty or missing PageName ends the pages, with its buttons
    AfterEndOfPages,   // pages and button sections after the end of the pages
    NumberedOver50,    // sections numbered past the last one a conversion asks for
    KeysPast21,        // a converted button section with more than 21 keys
    ValueCut,          // a value a conversion reads, longer than the platform hands over
    ValueShadowed,     // a key whose own value is never read (an earlier key shares its name)
    UnreadSections,    // sections whose names no conversion ever asks for
    RepeatedSections,  // later copies of a section name; only the first copy is read
    // Sections past what the first pass indexes one by one, only counted:
    // none a conversion asks for, but their names are not known, nor which
    // repeat another.
    SectionsNotLookedAt,
};

// Why a list ends where it does.
enum class ListEnd : std::uint8_t {
    Missing,        // the section is not in the page file
    NoKeys,         // the button section is there but lists no keys
    NoPageName,     // the page section has no PageName key
    EmptyPageName,  // its PageName is empty
};

// A section or key name as a finding keeps it: at most its first
// kKeptNameBytes bytes, and the whole name's length, since a name can run to
// hundreds of megabytes. How a cut name is shown is the front ends' rule.
struct KeptName {
    std::string head;
    std::uint32_t size = 0;  // a name is part of a page file, which is under 1 GiB

    KeptName() = default;
    // `name`: the whole name, or at least its first kKeptNameBytes bytes.
    KeptName(std::string_view name, std::uint32_t whole_size)
        : head(name.substr(0, std::min<std::size_t>(kKeptNameBytes, whole_size))),
          size(whole_size) {}
    explicit KeptName(std::string_view whole)
        : KeptName(whole, static_cast<std::uint32_t>(whole.size())) {}
    bool is_cut() const { return head.size() < size; }
    friend bool operator==(const KeptName&, const KeptName&) = default;
};

// Sections named as the page file spells them, kept short whatever their
// number: a run of consecutive numbers (Page3Button0, Page3Button1, …) is one
// range, and past kMaxRanges ranges the rest is only counted.
struct SectionRange {
    KeptName first;
    KeptName last;  // empty when the range is one section
    std::uint32_t count = 1;
};

// The ranges of a SectionNames. Findings about one section share one list
// (a button full of cut values has dozens), so a copy costs a pointer, and
// a list is copied only when one that is shared grows.
class SectionRanges {
  public:
    std::size_t size() const { return list_ ? list_->size() : 0; }
    bool empty() const { return size() == 0; }
    const SectionRange& operator[](std::size_t i) const { return (*list_)[i]; }
    const SectionRange& back() const { return list_->back(); }
    const SectionRange* begin() const { return list_ ? list_->data() : nullptr; }
    const SectionRange* end() const { return list_ ? list_->data() + list_->size() : nullptr; }
    // The list to change, this finding's own.
    std::vector<SectionRange>& own();

  private:
    std::shared_ptr<std::vector<SectionRange>> list_;
};

struct SectionNames {
    static constexpr std::size_t kMaxRanges = 64;

    SectionRanges ranges;
    // Counts fit 32 bits: a page file holds at most 1 GiB, far fewer sections.
    std::uint32_t count = 0;    // every section, named in a range or not
    std::uint32_t unnamed = 0;  // those after the last range kept

    // The next section, in the order the names are to be shown: `name` is the
    // whole name or at least its first kKeptNameBytes bytes.
    void add(std::string_view name, std::uint32_t whole_size);
    void add(std::string_view whole) { add(whole, static_cast<std::uint32_t>(whole.size())); }
    // The next `n` sections, whose names are not known.
    void add_unnamed(std::uint32_t n) {
        count += n;
        unnamed += n;
    }
    bool empty() const { return count == 0; }
};

// A section name a finding refers to, shared by the findings that name it.
class SharedName {
  public:
    SharedName() = default;
    // NOLINTBEGIN(google-explicit-constructor): it stands where a string did
    SharedName(std::string_view name)
        : text_(name.empty() ? Shared<std::string>()
                             : Shared<std::string>::make(std::string(name))) {}
    SharedName(const char* name) : SharedName(std::string_view(name)) {}
    SharedName(const std::string& name) : SharedName(std::string_view(name)) {}
    operator std::string_view() const {
        return text_ ? std::string_view(*text_) : std::string_view();
    }
    // NOLINTEND(google-explicit-constructor)

  private:
    Shared<std::string> text_;
};

struct Finding {
    FindingKind kind{};
    // ButtonsAfterGap, UnnamedPage, AfterEndOfPages: why the list ends (see end_section).
    ListEnd end = ListEnd::Missing;
    // ValueShadowed: the key list cut the name short, so that no line of the
    // section is found by it (the value reads as empty).
    bool name_cut = false;
    // ValueCut, ValueShadowed: the position of the key (-1 for a PageName).
    // One byte, so that a finding stays 64 bytes: a report can hold 100 000.
    std::int8_t position = -1;
    // SectionsNotLookedAt: how many sections stand before them, each looked at.
    std::uint32_t looked_at = 0;
    // The sections left out (or the one concerned), in number order or else file order.
    SectionNames sections;
    // ButtonsAfterGap, UnnamedPage, AfterEndOfPages: the section ending the list.
    SharedName end_section;
    // ValueCut, ValueShadowed: the key's name. Findings about one name share
    // one copy of it: a page file may repeat a long key name in every button.
    Shared<KeptName> key;
    // UnnamedPage, AfterEndOfPages, NumberedOver50: how many of `sections`
    // are button sections (the rest are page sections).
    std::uint32_t button_sections = 0;
    // KeysPast21: key lines after the 21st.
    std::uint32_t keys_ignored = 0;
    // ValueCut: the value's length in the page file and what a conversion keeps of it.
    std::uint32_t value_bytes = 0;
    std::uint32_t kept_bytes = 0;
};

// A deque, not a vector: a hundred thousand findings are gathered and handed
// on block by block, never held twice while a vector grows or is copied.
using Findings = std::deque<Finding>;

struct ConversionReport {
    int numbered_pages = 0;
    int buttons = 0;  // static and numbered pages together
    Findings findings;
};

// Whether the finding is about the user's own pages and buttons; the others
// (sections no conversion reads at all) are of interest to a closer check only.
bool holds_user_data(const Finding& finding);

}  // namespace qel
