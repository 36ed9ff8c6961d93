#include "header_scan.h"

#include <algorithm>

#include "page_file_limits.h"
#include "profile_lines.h"
#include "section_name.h"
#include "shift_jis.h"

namespace qel {
namespace {

// ProfileNameHash's seed and step, so that a name hashed here finds the same
// slot as the name hashed whole.
std::size_t hash_seed() { return static_cast<std::size_t>(1469598103934665603ull); }
std::size_t hash_step(std::size_t h, unsigned char c) {
    return static_cast<std::size_t>((h ^ c) * 1099511628211ull);
}

}  // namespace

void HeaderScan::start(std::uint64_t at) {
    std::string head = std::move(head_);  // its room is kept from header to header
    head.clear();
    *this = HeaderScan();
    head_ = std::move(head);
    next_ = at;
    hash_ = hash_seed();
    hash_to_nonblank_ = hash_;
}

// The name runs from its first byte that is no blank to the last ']' that is
// no trail byte, less the blanks before that ']', and ends early at a zero
// byte; which ']' is the last is known only at the line's end, so what the
// name would be at each ']' is kept.
void HeaderScan::feed(std::string_view bytes) {
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const std::uint64_t at = next_++;
        const bool trail = after_lead_ && sjis::is_trail_byte(c);
        after_lead_ = !trail && sjis::is_lead_byte(c);
        if (!trail && ch == ']') {
            closed_ = true;
            closed_empty_ = !begun_;
            end_ = nonblank_end_;
            end_hash_ = hash_to_nonblank_;
        }
        if (profile::is_blank(ch)) {
            if (begun_ && !zero_) hash_ = hash_step(hash_, c);
        } else {
            if (!begun_) {
                begun_ = true;
                begin_ = at;
            }
            if (!zero_ && ch == '\0') {
                zero_ = true;
                zero_at_ = at;
                hash_to_zero_ = hash_;
            }
            // Only a character of one byte is compared without regard to case.
            if (!zero_)
                hash_ = hash_step(hash_, trail ? c : static_cast<unsigned char>(fold_ascii(ch)));
            nonblank_end_ = at + 1;
            hash_to_nonblank_ = hash_;
        }
        if (begun_ && at - begin_ < kKeptNameBytes) head_.push_back(ch);
    }
}

std::optional<HeaderScan::Name> HeaderScan::finish() {
    if (!closed_) return std::nullopt;
    if (closed_empty_) return Name{{}, begin_, 0, hash_seed()};
    std::uint64_t end = end_;
    std::size_t hash = end_hash_;
    if (zero_ && zero_at_ < end) {
        end = zero_at_;
        hash = hash_to_zero_;
    }
    const std::uint64_t size = end - begin_;
    const auto kept = static_cast<std::size_t>(std::min<std::uint64_t>(size, head_.size()));
    return Name{std::string_view(head_).substr(0, kept), begin_, size, hash};
}

}  // namespace qel
