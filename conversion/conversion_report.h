#pragma once
// What a conversion of a page file carries over and what it silently leaves
// out. The conversion itself never looks at this: a report reads the page
// file again, asking the reader the same questions in the same order, and
// then looks at everything the answers did not touch.

#include <cstddef>
#include <string>
#include <vector>

#include "page_file_reader.h"

namespace qel {

enum class FindingKind {
    ButtonsAfterGap,   // buttons after the first missing one of their list
    UnnamedPage,       // the page whose empty or missing PageName ends the pages
    AfterEndOfPages,   // pages (or orphan buttons) after the end of the pages
    NumberedOver50,    // sections numbered past the last one a conversion asks for
    KeysPast21,        // a converted button section with more than 21 keys
    ValueCut,          // a value a conversion reads, longer than the platform hands over
    ValueShadowed,     // a key whose own value is never read (an earlier key shares its name)
    UnreadSections,    // sections whose names no conversion ever asks for
    RepeatedSections,  // later copies of a section name; only the first copy is read
};

// Why a list ends where it does.
enum class ListEnd {
    Missing,        // the section is not in the page file
    NoKeys,         // the button section is there but lists no keys
    NoPageName,     // the page section has no PageName key
    EmptyPageName,  // its PageName is empty
};

struct Finding {
    FindingKind kind;
    // The sections left out (or the one concerned), as the page file spells
    // them, in number order or else file order.
    std::vector<std::string> sections;
    // ButtonsAfterGap, UnnamedPage, AfterEndOfPages: the section ending the list.
    std::string end_section;
    ListEnd end = ListEnd::Missing;
    // UnnamedPage, AfterEndOfPages, NumberedOver50: button sections of the pages named.
    std::size_t button_sections = 0;
    // KeysPast21: key lines after the 21st.
    std::size_t keys_ignored = 0;
    // ValueCut, ValueShadowed: the position of the key (-1 for a PageName)
    // and its name. ValueCut: the value's length in the page file and what a
    // conversion keeps of it.
    int position = -1;
    std::string key;
    std::size_t value_bytes = 0;
    std::size_t kept_bytes = 0;
    // ValueShadowed: the key list cut the name short, so that no line of the
    // section is found by it (the value reads as empty).
    bool name_cut = false;
};

struct ConversionReport {
    int numbered_pages = 0;
    int buttons = 0;  // static and numbered pages together
    std::vector<Finding> findings;
};

// Reads the page file as a conversion run does and reports what it would
// leave out. Throws what the run would throw while reading (a button
// section with too few keys: ListIndexOutOfRange).
ConversionReport report_conversion(const PageFileReader& reader);

}  // namespace qel
