#pragma once
// A whole data file written to one stream, page after page, through the
// run's own header and page layout: what tests, fuzzers and benchmarks build
// the expected data file with. The run itself writes each page to two files
// at once (conversion_run.cpp).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "button_record.h"
#include "chunk_writer.h"
#include "output_stream.h"
#include "page_loop.h"

namespace qel {

// Appends data file chunks to a stream: the header, then each page whole.
class ChunkWriter {
  public:
    explicit ChunkWriter(OutputStream& out) : out_(out) {}

    void write_header() { write_data_file_header(out_); }
    // One page chunk in one write; returns its S.
    std::uint32_t write_page(std::string_view name, std::span<const ButtonRecord> buttons);

  private:
    OutputStream& out_;
    PageBytes page_;
    std::string bytes_;
};

// Every page as a page chunk on one stream, in order: the data file after its header.
class StreamPageSink final : public PageSink {
  public:
    explicit StreamPageSink(OutputStream& out) : writer_(out) {}
    void page(bool, std::string_view name, std::span<const ButtonRecord> buttons) override {
        writer_.write_page(name, buttons);
    }

  private:
    ChunkWriter writer_;
};

}  // namespace qel
