#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "file_system.h"
#include "page_file_text.h"
#include "uninitialized_buffer.h"

namespace qel {

// A page file that starts with a byte-order mark, read as the code page 932
// text it decodes to (offsets count bytes of that text). It is never decoded
// whole: one block of the file at a time, with a stop request looked at
// before each. The first reading notes where each block began in both texts,
// so that a read from an offset decodes again from the nearest note before it.
class MarkedPageFile final : public InputFile {
  public:
    MarkedPageFile(InputFile& source, ByteOrderMark mark, std::size_t block_bytes);

    const std::string& path() const override { return source_.path(); }
    FileIdentity identity() const override { return source_.identity(); }
    std::uint64_t size() const override { return source_.size(); }
    FileStamp stamp() const override { return source_.stamp(); }
    std::size_t read(char* buffer, std::size_t capacity) override;
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t capacity) override;

  private:
    // Decodes the block after the one held; false at the end of the file.
    bool decode_next();
    std::size_t hand_over(std::uint64_t offset, char* buffer, std::size_t capacity);

    struct Note {
        std::uint64_t decoded;  // offset in the decoded text
        std::uint64_t source;   // of the first byte of the file decoded there
    };

    InputFile& source_;
    ByteOrderMark mark_;
    std::size_t block_bytes_;
    std::vector<Note> notes_;
    ByteBuffer raw_;           // a block of the file, behind the bytes carried over
    std::uint64_t source_at_;  // the next byte of the file to read
    std::size_t carried_ = 0;  // at raw_[0]: the start of a character cut by the last block
    bool ended_ = false;
    std::string decoded_;  // the decoded block held
    std::uint64_t decoded_at_ = 0;
    std::uint64_t position_ = 0;  // where read() goes on
};

}  // namespace qel
