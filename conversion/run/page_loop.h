#pragma once

#include <span>
#include <string_view>

#include "button_record.h"
#include "conversion_report.h"

namespace qel {

class StreamedPageFile;

// Where the pages go, each whole.
class PageSink {
  public:
    virtual ~PageSink() = default;
    virtual void page(bool numbered, std::string_view name,
                      std::span<const ButtonRecord> buttons) = 0;
    // Every page has been given; what is left is the report.
    virtual void pages_done() {}
};

// A sink that keeps nothing: a reading that only reports.
class NoPageSink final : public PageSink {
  public:
    void page(bool, std::string_view, std::span<const ButtonRecord>) override {}
};

// The static page, then the numbered pages up to the first unnamed one, each
// with its buttons up to the first absent one and within the format's limits:
// the one place that knows which sections make the data file's pages. Returns
// what was carried over and what was left out. Throws ListIndexOutOfRange for
// a button section with too few keys, CannotReadFile for a page file changed
// since the first pass.
ConversionReport convert_pages(StreamedPageFile& file, PageSink& sink);

}  // namespace qel
