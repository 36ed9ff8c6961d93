#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

// A section header line read piece by piece as it streams past, so that no
// line is ever held whole: the same name profile::header_name finds in the
// whole line, given as its first kKeptNameBytes bytes, its length, where it
// stands and the ProfileNameHash of the whole name.
class HeaderScan {
  public:
    struct Name {
        std::string_view head;  // the name's first bytes, up to kKeptNameBytes
        std::uint64_t at;       // file offset of its first byte
        std::uint64_t size;
        std::size_t hash;
    };

    // A header line whose '[' stands just before file offset `at`.
    void start(std::uint64_t at);
    // The line's next bytes after the '[', up to (not including) its end.
    void feed(std::string_view bytes);
    // The name, or nullopt when the line has no closing ']' (no header).
    // Valid until the next start.
    std::optional<Name> finish();

  private:
    std::uint64_t next_ = 0;  // file offset of the next byte fed
    bool after_lead_ = false;
    bool begun_ = false;  // a byte other than a blank was seen
    std::uint64_t begin_ = 0;
    std::uint64_t nonblank_end_ = 0;  // just after the last byte that is no blank
    std::size_t hash_ = 0;            // of the bytes since begin_, up to a zero byte
    std::size_t hash_to_nonblank_ = 0;
    bool zero_ = false;
    std::uint64_t zero_at_ = 0;
    std::size_t hash_to_zero_ = 0;
    // At the last ']': where the name, trimmed, ends, and its hash.
    bool closed_ = false;
    bool closed_empty_ = false;
    std::uint64_t end_ = 0;
    std::size_t end_hash_ = 0;
    std::string head_;
};

}  // namespace qel
