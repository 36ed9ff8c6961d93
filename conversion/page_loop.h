#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "button_record.h"
#include "chunk_writer.h"

namespace qel {

class PageFileReader;
class StreamedPageFile;

// What the page loop asks of a page file.
class PageSource {
  public:
    virtual ~PageSource() = default;
    // "PageName" of the section, or the empty text.
    virtual std::string page_name(std::string_view section) = 0;
    // The buttons of `sections`, in order, up to the first absent one (missing,
    // or without keys); their texts stay valid until the next call. Throws
    // ListIndexOutOfRange as PageFileReader::read_button does.
    virtual void read_buttons(std::span<const std::string> sections,
                              std::vector<ButtonView>& buttons) = 0;
};

// Where the pages go, each whole.
class PageSink {
  public:
    virtual ~PageSink() = default;
    virtual void page(bool numbered, std::string_view name,
                      std::span<const ButtonView> buttons) = 0;
};

// Every page as a page chunk on one stream, in order: the data file after its header.
class StreamPageSink final : public PageSink {
  public:
    explicit StreamPageSink(OutputStream& out) : writer_(out) {}
    void page(bool, std::string_view name, std::span<const ButtonView> buttons) override {
        writer_.write_page(name, buttons);
    }

  private:
    ChunkWriter writer_;
};

struct PageCounts {
    int numbered_pages = 0;
    int buttons = 0;
};

// The static page, then the numbered pages up to the first unnamed one, each
// with its buttons up to the first absent one and within the format's limits:
// the one place that knows which sections make the data file's pages.
PageCounts convert_pages(PageSource& source, PageSink& sink);

// The page file held in memory as a source.
class ReaderPageSource final : public PageSource {
  public:
    explicit ReaderPageSource(const PageFileReader& reader) : reader_(reader) {}
    std::string page_name(std::string_view section) override;
    void read_buttons(std::span<const std::string> sections,
                      std::vector<ButtonView>& buttons) override;

  private:
    const PageFileReader& reader_;
};

// The streamed page file as a source: a page's button sections are read back together.
class StreamedPageSource final : public PageSource {
  public:
    explicit StreamedPageSource(StreamedPageFile& file) : file_(file) {}
    std::string page_name(std::string_view section) override;
    void read_buttons(std::span<const std::string> sections,
                      std::vector<ButtonView>& buttons) override;

  private:
    StreamedPageFile& file_;
};

}  // namespace qel
