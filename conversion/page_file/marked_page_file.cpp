/*
 * Turns reads at offsets of the decoded text into block-wise decoding of the marked source. Both
 * read calls end in hand_over, which pulls blocks through decode_next until the one held covers
 * the offset. They share one decoding state, which read_at may first move to a noted block start.
 */
#include "marked_page_file.h"

#include <algorithm>
#include <cstring>

#include "stop_request.h"
#include "uninitialized_buffer.h"

namespace qel {
namespace {

// A character is at most four bytes: at most three are carried over.
constexpr std::size_t kMostCarried = 3;

}  // namespace

// A block is at least one byte, since a read of zero bytes would pass for the end of the file.
MarkedPageFile::MarkedPageFile(InputFile& source, ByteOrderMark mark, std::size_t block_bytes)
    : source_(source),
      mark_(mark),
      block_bytes_(std::max<std::size_t>(block_bytes, 1)),
      raw_(make_buffer_for_overwrite(block_bytes_ + kMostCarried)),
      source_at_(mark_bytes(mark)) {}

bool MarkedPageFile::decode_next() {
    if (ended_) return false;
    throw_if_stop_requested();
    decoded_at_ += decoded_.size();
    decoded_.clear();
    // Carried bytes were read but not decoded, so the block starts before source_at_: with 7 read
    // and 2 carried, at 5.
    const std::uint64_t undecoded = source_at_ - carried_;
    if (notes_.empty() || notes_.back().decoded < decoded_at_)
        notes_.push_back({decoded_at_, undecoded});
    const std::size_t n = source_.read_at(source_at_, raw_.get() + carried_, block_bytes_);
    source_at_ += n;
    // Only an empty read ends the file, not a short one; that last pass still decodes the carried
    // bytes.
    ended_ = n == 0;
    const std::string_view bytes(raw_.get(), carried_ + n);
    const std::size_t used = decode_marked(mark_, bytes, ended_, decoded_);
    carried_ = bytes.size() - used;
    if (carried_ > 0) std::memmove(raw_.get(), raw_.get() + used, carried_);
    return true;
}

std::size_t MarkedPageFile::hand_over(std::uint64_t offset, char* buffer, std::size_t capacity) {
    // A block may decode to nothing, when it holds only part of a character, hence the loop.
    while (offset >= decoded_at_ + decoded_.size()) {
        if (!decode_next()) return 0;
    }
    const auto from = static_cast<std::size_t>(offset - decoded_at_);
    // Stops at the end of the block held, so a short count does not mean the end of the text; 0
    // for a nonzero capacity does.
    const std::size_t n = std::min(capacity, decoded_.size() - from);
    std::memcpy(buffer, decoded_.data() + from, n);
    return n;
}

std::size_t MarkedPageFile::read(char* buffer, std::size_t capacity) {
    const std::size_t n = read_at(position_, buffer, capacity);
    position_ += n;
    return n;
}

std::size_t MarkedPageFile::read_at(std::uint64_t offset, char* buffer, std::size_t capacity) {
    // Decoding starts again from the last note at or before the offset when
    // the offset lies behind the block held, or a note lies nearer to it.
    const auto note =
        std::upper_bound(notes_.begin(), notes_.end(), offset,
                         [](std::uint64_t at, const Note& n) { return at < n.decoded; });
    if (note != notes_.begin()) {
        const Note& from = *std::prev(note);
        if (offset < decoded_at_ || from.decoded > decoded_at_ + decoded_.size()) {
            decoded_at_ = from.decoded;
            decoded_.clear();
            source_at_ = from.source;
            // The note's source offset already counts the bytes carried then, so they are read
            // again.
            carried_ = 0;
            ended_ = false;
        }
    }
    return hand_over(offset, buffer, capacity);
}

}  // namespace qel
